#include "partials/database_item.hpp"

#include "drivers/sql_database.hpp"
#include "partials/widget_support.hpp"

#include <glib/gi18n.h>

namespace Ostrel::Partials {

DatabaseItem::DatabaseItem(Host& database_dialog, const DatabasePtr& data, double score)
    : Glib::ObjectBase("OstrelPartialsDatabaseItem")
    , database_dialog_(database_dialog)
    , data_(data)
    , score_(score)
{
    icon_.set_from_icon_name("zv-database-symbolic", Gtk::ICON_SIZE_MENU);
    icon_.property_margin() = 5;

    title.set_text(data_ ? data_->name : std::string());
    title.set_ellipsize(Pango::ELLIPSIZE_END);
    title.set_halign(Gtk::ALIGN_START);
    title.set_line_wrap(false);
    title.set_hexpand(true);
    title.set_margin_end(5);
    title.set_margin_top(5);
    title.set_margin_bottom(5);

    grid_.attach(icon_, 0, 0, 1, 1);
    grid_.attach(title, 1, 0, 1, 1);
    event_box_.add(grid_);
    add(event_box_);
    WidgetSupport::track_hover(event_box_, grid_, false);
    show_all();
}

DatabaseItem* DatabaseItem::create(Host* database_dialog, const DatabasePtr& data, double score)
{
    if (!database_dialog || !data) {
        g_warning("A database tile needs its dialog and a database");
        return nullptr;
    }
    return Gtk::manage(new DatabaseItem(*database_dialog, data, score));
}

void DatabaseItem::set_data(const DatabasePtr& data)
{
    if (data == data_)
        return;
    data_ = data;
    signal_notify_.emit("data");
}

std::unique_ptr<Gtk::Menu> DatabaseItem::create_context_menu(GdkEventButton*)
{
    auto menu = std::make_unique<Gtk::Menu>();
    auto add_item = [&menu](const char* label, const std::function<void()>& action) {
        auto* item = Gtk::manage(new Gtk::MenuItem(_(label)));
        item->signal_activate().connect(action);
        menu->append(*item);
    };
    auto add_separator = [&menu] { menu->append(*Gtk::manage(new Gtk::SeparatorMenuItem())); };

    Host& dialog = database_dialog_;
    DatabasePtr database = data_;
    add_item("Open", [&dialog, database] { dialog.open_database(database); });
    if (dialog.get_can_create_and_drop()) {
        add_separator();
        add_item("New...", [&dialog] { dialog.add_database(); });
        add_separator();
        add_item("Drop...", [&dialog, database] { dialog.drop_database(database); });
    }
    menu->show_all();
    Gtk::Menu* shown = menu.get();
    menu->signal_realize().connect([shown] {
        if (auto window = shown->get_toplevel()->get_window())
            window->set_type_hint(Gdk::WINDOW_TYPE_HINT_POPUP_MENU);
    });
    return menu;
}

bool DatabaseItem::on_button_press_event(GdkEventButton* event)
{
    if (event && event->type == GDK_BUTTON_PRESS && event->button == 3) {
        context_menu_ = create_context_menu(event);
        context_menu_->popup_at_pointer(reinterpret_cast<GdkEvent*>(event));
        return true;
    }
    return Gtk::FlowBoxChild::on_button_press_event(event);
}

} // namespace Ostrel::Partials
