#include "layouts/history_tree_view.hpp"

#include "ui_utils.hpp"

namespace Ostrel::Layouts {

HistoryTreeView::HistoryTreeView(Workspace&, ItemTabView&) : Gtk::Box(Gtk::ORIENTATION_VERTICAL)
{
    pack_start(*UIUtils::sidebar_placeholder("The queries you run appear here."), true, true);
}

} // namespace Ostrel::Layouts
