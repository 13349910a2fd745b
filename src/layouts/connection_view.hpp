#pragma once

#include <gtkmm.h>

#include <memory>
#include <vector>

namespace Ostrel::Models {
class ConnectionModel;
}

namespace Ostrel::Layouts {

class Workspace;

// The saved connections of a workspace without a connection, with a search
// entry. Activating a connection opens it in the workspace. Groups, tags,
// drag and drop and the exchange files arrive with the full connection list.
class ConnectionView : public Gtk::Box {
public:
    using ConnectionPtr = std::shared_ptr<Models::ConnectionModel>;

    explicit ConnectionView(Workspace& workspace);
    ~ConnectionView() override;

    // Empties the search entry and focuses it.
    void focus_search_bar();
    // Lists the saved connections again. The first listing happens by
    // itself once the view is on the screen.
    void reload();
    // The connections listed, in order.
    const std::vector<ConnectionPtr>& get_connections() const { return shown_; }
    ConnectionPtr get_selected_connection() const;
    // Opens the listed connection at `index` in the workspace.
    void open_at(int index);

    Gtk::ListBox& get_list() { return list_; }
    sigc::signal<void(ConnectionPtr)>& signal_selection_changed() { return selection_changed_; }

private:
    void fill_once();

    Workspace& workspace_;
    Gtk::SearchEntry search_;
    Gtk::ScrolledWindow scroll_;
    Gtk::ListBox list_;
    std::vector<ConnectionPtr> shown_;
    std::vector<sigc::connection> watches_;
    bool reloading_ = false;
    // The list was built at least once.
    bool filled_ = false;
    sigc::signal<void(ConnectionPtr)> selection_changed_;
};

} // namespace Ostrel::Layouts
