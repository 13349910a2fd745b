#pragma once

#include <gtkmm.h>

namespace Ostrel::Layouts {

class ItemTabView;
class Workspace;

// The saved query files of the left sidebar. Until the file tree arrives the
// page says where saved queries will be listed.
class QueryTreeView : public Gtk::Box {
public:
    QueryTreeView(Workspace& workspace, ItemTabView& tab_view);

    void reload_items() { ++reload_count_; }
    int get_reload_count() const { return reload_count_; }

private:
    int reload_count_ = 0;
};

} // namespace Ostrel::Layouts
