#include "partials/connection_group_item.hpp"

#include "partials/connection_item.hpp"

namespace Ostrel::Partials {

ConnectionGroupItem::ConnectionGroupItem(const GroupPtr& data, Host& connection_view,
                                         ConnectionGroupItem* parent_group_item)
    : Glib::ObjectBase("OstrelPartialsConnectionGroupItem")
    , ConnectionGroupRow(data, parent_group_item, 8)
    , connection_view_(connection_view)
{
    build();
}

ConnectionGroupItem* ConnectionGroupItem::create(const GroupPtr& data, Host* connection_view,
                                                 ConnectionGroupItem* parent_group_item)
{
    if (!data || !connection_view) {
        g_warning("A group row needs a group and its connection list");
        return nullptr;
    }
    return Gtk::manage(new ConnectionGroupItem(data, *connection_view, parent_group_item));
}

ConnectionGroupItem* ConnectionGroupItem::get_parent_group_item() const
{
    return static_cast<ConnectionGroupItem*>(get_parent_row());
}

std::string ConnectionGroupItem::keyword() const
{
    return connection_view_.get_keyword();
}

Gtk::Widget* ConnectionGroupItem::create_connection_row(const ConnectionPtr& connection)
{
    return connection_view_.create_connection_item(connection);
}

Gtk::Widget* ConnectionGroupItem::create_group_row(const GroupPtr& group)
{
    return connection_view_.create_group_item(group, this);
}

void ConnectionGroupItem::on_connection_activated(const ConnectionPtr& connection)
{
    connection_view_.init_connection(connection);
}

const ConnectionGroupRow* ConnectionGroupItem::as_same_class(const Gtk::Widget& widget) const
{
    return dynamic_cast<const ConnectionGroupItem*>(&widget);
}

} // namespace Ostrel::Partials
