#pragma once

#include "partials/connection_group_row.hpp"

namespace Ostrel::Partials {

// The group row of the connection list of the welcome window and the
// sidebar. Activating one of its connection rows (double click or Enter)
// opens that connection in the list's workspace.
class ConnectionGroupItem : public ConnectionGroupRow {
public:
    // What the row needs of the connection list that hosts it. The list
    // outlives its rows (it owns them through the widget tree).
    class Host {
    public:
        virtual ~Host() = default;
        // The list's search text; empty shows every connection.
        virtual std::string get_keyword() const = 0;
        // A managed connection row with the list's handlers, or null.
        virtual ConnectionItem* create_connection_item(const ConnectionPtr& connection) = 0;
        // A managed group row (ConnectionGroupItem with this host and
        // `parent`) with the list's handlers, or null.
        virtual ConnectionGroupItem* create_group_item(const GroupPtr& group, ConnectionGroupItem* parent) = 0;
        // Opens the connection in the list's workspace.
        virtual void init_connection(const ConnectionPtr& connection) = 0;
    };

    ConnectionGroupItem(const GroupPtr& data, Host& connection_view, ConnectionGroupItem* parent_group_item);

    // A managed row; null (with a warning) without a group or a host.
    static ConnectionGroupItem* create(const GroupPtr& data, Host* connection_view,
                                       ConnectionGroupItem* parent_group_item);

    Host& get_connection_view() const { return connection_view_; }
    ConnectionGroupItem* get_parent_group_item() const;
    // The same row; kept for the hosts' code.
    ConnectionGroupItem* get_parent_group_widget() const { return get_parent_group_item(); }

protected:
    std::string keyword() const override;
    Gtk::Widget* create_connection_row(const ConnectionPtr& connection) override;
    Gtk::Widget* create_group_row(const GroupPtr& group) override;
    void on_connection_activated(const ConnectionPtr& connection) override;
    const ConnectionGroupRow* as_same_class(const Gtk::Widget& widget) const override;

private:
    Host& connection_view_;
};

} // namespace Ostrel::Partials
