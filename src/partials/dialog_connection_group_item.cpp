#include "partials/dialog_connection_group_item.hpp"

#include "partials/connection_item.hpp"

namespace Ostrel::Partials {

DialogConnectionGroupItem::DialogConnectionGroupItem(const GroupPtr& data, Host& dialog_connection_view,
                                                     DialogConnectionGroupItem* parent_group_item)
    : Glib::ObjectBase("OstrelPartialsDialogConnectionGroupItem")
    , ConnectionGroupRow(data, parent_group_item, 5)
    , dialog_connection_view_(dialog_connection_view)
{
    build();
}

DialogConnectionGroupItem* DialogConnectionGroupItem::create(const GroupPtr& data, Host* dialog_connection_view,
                                                             DialogConnectionGroupItem* parent_group_item)
{
    if (!data || !dialog_connection_view) {
        g_warning("A group row needs a group and its connection picker");
        return nullptr;
    }
    return Gtk::manage(new DialogConnectionGroupItem(data, *dialog_connection_view, parent_group_item));
}

DialogConnectionGroupItem* DialogConnectionGroupItem::get_parent_group_item() const
{
    return static_cast<DialogConnectionGroupItem*>(get_parent_row());
}

std::string DialogConnectionGroupItem::keyword() const
{
    return dialog_connection_view_.get_keyword();
}

Gtk::Widget* DialogConnectionGroupItem::create_connection_row(const ConnectionPtr& connection)
{
    return dialog_connection_view_.create_connection_item(connection);
}

Gtk::Widget* DialogConnectionGroupItem::create_group_row(const GroupPtr& group)
{
    return dialog_connection_view_.create_group_item(group, this);
}

const ConnectionGroupRow* DialogConnectionGroupItem::as_same_class(const Gtk::Widget& widget) const
{
    return dynamic_cast<const DialogConnectionGroupItem*>(&widget);
}

} // namespace Ostrel::Partials
