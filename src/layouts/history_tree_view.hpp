#pragma once

#include <gtkmm.h>

namespace Ostrel::Layouts {

class ItemTabView;
class Workspace;

// The query history of the left sidebar. Until the history list arrives the
// page says where the history will be listed.
class HistoryTreeView : public Gtk::Box {
public:
    HistoryTreeView(Workspace& workspace, ItemTabView& tab_view);

    void reload_items() { ++reload_count_; }
    // Loads the first time only.
    void load_if_needed() { ++load_requests_; }
    int get_reload_count() const { return reload_count_; }
    int get_load_requests() const { return load_requests_; }

private:
    int reload_count_ = 0;
    int load_requests_ = 0;
};

} // namespace Ostrel::Layouts
