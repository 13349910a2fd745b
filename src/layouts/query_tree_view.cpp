#include "layouts/query_tree_view.hpp"

#include "ui_utils.hpp"

namespace Ostrel::Layouts {

QueryTreeView::QueryTreeView(Workspace&, ItemTabView&) : Gtk::Box(Gtk::ORIENTATION_VERTICAL)
{
    pack_start(*UIUtils::sidebar_placeholder("Saved queries appear here."), true, true);
}

} // namespace Ostrel::Layouts
