#pragma once

#include <gtkmm.h>

#include <memory>

namespace Ostrel::Models {
class ConnectionModel;
}

namespace Ostrel::Layouts {

class Workspace;

// The right side of a workspace without a connection: the connection chosen
// in the list, with a button that opens it. Creating and editing
// connections arrives with the full connection form.
class ConnectionForm : public Gtk::Box {
public:
    using ConnectionPtr = std::shared_ptr<Models::ConnectionModel>;

    explicit ConnectionForm(Workspace& workspace);

    // Shows the connection that the Connect button opens (none: a hint).
    void show_connection(const ConnectionPtr& conn);
    // Marks a running form action (a test) as cancelled; none runs here.
    void cancel_pending_action() {}

    Gtk::Button& get_connect_button() { return connect_; }
    Gtk::Label& get_title() { return title_; }

private:
    Workspace& workspace_;
    ConnectionPtr conn_;
    Gtk::Label title_;
    Gtk::Label details_;
    Gtk::Button connect_{"Connect"};
};

} // namespace Ostrel::Layouts
