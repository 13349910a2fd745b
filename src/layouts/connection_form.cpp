#include "layouts/connection_form.hpp"

#include "layouts/workspace.hpp"
#include "models/connection_model.hpp"

namespace Ostrel::Layouts {

ConnectionForm::ConnectionForm(Workspace& workspace) : Gtk::Box(Gtk::ORIENTATION_VERTICAL, 12), workspace_(workspace)
{
    set_valign(Gtk::ALIGN_CENTER);
    set_halign(Gtk::ALIGN_CENTER);
    title_.get_style_context()->add_class("title");
    details_.get_style_context()->add_class("dim-label");
    details_.set_justify(Gtk::JUSTIFY_CENTER);
    connect_.get_style_context()->add_class("suggested-action");
    connect_.set_halign(Gtk::ALIGN_CENTER);
    connect_.signal_clicked().connect([this] {
        if (conn_)
            workspace_.init_connection(conn_, std::nullopt);
    });
    pack_start(title_, false, false);
    pack_start(details_, false, false);
    pack_start(connect_, false, false);
    show_connection(nullptr);
}

void ConnectionForm::show_connection(const ConnectionPtr& conn)
{
    conn_ = conn;
    if (!conn) {
        title_.set_markup("<big>Open a connection</big>");
        details_.set_text("Choose a saved connection on the left.");
        connect_.set_sensitive(false);
        return;
    }
    title_.set_markup("<big>" + Glib::Markup::escape_text(conn->get_name().value_or("")) + "</big>");
    std::string details = conn->get_db_driver().value_or("");
    if (const auto path = conn->get_db_path(); path && !path->empty())
        details += "\n" + *path;
    else if (const auto host = conn->get_db_host(); host && !host->empty())
        details += "\n" + *host;
    details_.set_text(details);
    connect_.set_sensitive(true);
}

} // namespace Ostrel::Layouts
