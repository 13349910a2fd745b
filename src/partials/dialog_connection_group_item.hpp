#pragma once

#include "partials/connection_group_row.hpp"

namespace Ostrel::Partials {

// The group row of the connection picker used in dialogs: the twin of
// ConnectionGroupItem with a slimmer header (icon margins 5) and no action
// of its own when a connection row is activated (the picker reacts to its
// rows' own clicks). Only rows of this class move as groups when dropped on
// it.
class DialogConnectionGroupItem : public ConnectionGroupRow {
public:
    // What the row needs of the picker that hosts it.
    class Host {
    public:
        virtual ~Host() = default;
        virtual std::string get_keyword() const = 0;
        virtual ConnectionItem* create_connection_item(const ConnectionPtr& connection) = 0;
        virtual DialogConnectionGroupItem* create_group_item(const GroupPtr& group,
                                                             DialogConnectionGroupItem* parent) = 0;
    };

    DialogConnectionGroupItem(const GroupPtr& data, Host& dialog_connection_view,
                              DialogConnectionGroupItem* parent_group_item);

    // A managed row; null (with a warning) without a group or a host.
    static DialogConnectionGroupItem* create(const GroupPtr& data, Host* dialog_connection_view,
                                             DialogConnectionGroupItem* parent_group_item);

    Host& get_dialog_connection_view() const { return dialog_connection_view_; }
    DialogConnectionGroupItem* get_parent_group_item() const;
    DialogConnectionGroupItem* get_parent_group_widget() const { return get_parent_group_item(); }

protected:
    std::string keyword() const override;
    Gtk::Widget* create_connection_row(const ConnectionPtr& connection) override;
    Gtk::Widget* create_group_row(const GroupPtr& group) override;
    const ConnectionGroupRow* as_same_class(const Gtk::Widget& widget) const override;

private:
    Host& dialog_connection_view_;
};

} // namespace Ostrel::Partials
