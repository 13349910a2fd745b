#include "layouts/sidebar_host.hpp"

#include "layouts/item_tree_view.hpp"
#include "layouts/query_tree_view.hpp"
#include "ui_utils.hpp"

namespace Ostrel::Layouts {

namespace {

// A modal message over `window`, destroyed by any response.
void show_message(Gtk::Window* window, Gtk::MessageType type, const std::string& message)
{
    auto* dialog = new Gtk::MessageDialog(message, false, type, Gtk::BUTTONS_OK, true);
    if (window)
        dialog->set_transient_for(*window);
    dialog->signal_response().connect([dialog](int) { delete dialog; });
    dialog->show();
}

} // namespace

void SidebarHost::update_sidebar_item(const ItemPtr& item, bool invalidate)
{
    if (auto* tabs = get_sidebar_tabs())
        if (auto* tree = tabs->get_item_tree_view())
            tree->update_sidebar_item(item, invalidate);
    refresh_change_actions();
}

void SidebarHost::reload_queries_lists()
{
    if (auto* tabs = get_sidebar_tabs())
        if (auto* tree = tabs->get_query_tree_view())
            tree->reload_items();
}

void SidebarHost::choose_sql_save(std::function<void(const std::string& path)> save)
{
    Gtk::FileChooserDialog chooser("Save As", Gtk::FILE_CHOOSER_ACTION_SAVE);
    if (auto* window = get_window())
        chooser.set_transient_for(*window);
    chooser.set_modal(true);
    chooser.add_button("Cancel", Gtk::RESPONSE_CANCEL);
    chooser.add_button("Save", Gtk::RESPONSE_ACCEPT)->grab_default();
    chooser.set_do_overwrite_confirmation(true);
    chooser.set_create_folders(true);
    auto sql = Gtk::FileFilter::create();
    sql->set_name("SQL files (*.sql)");
    sql->add_pattern("*.sql");
    auto txt = Gtk::FileFilter::create();
    txt->set_name("Txt files (*.txt)");
    txt->add_pattern("*.txt");
    chooser.add_filter(sql);
    chooser.add_filter(txt);
    chooser.set_filter(sql);
    chooser.set_current_name("Untitled");
    if (chooser.run() == Gtk::RESPONSE_ACCEPT && save)
        save(chooser.get_filename());
}

void SidebarHost::show_warning(const std::string& message)
{
    show_message(get_window(), Gtk::MESSAGE_WARNING, message);
}

void SidebarHost::show_error(const std::string& message)
{
    show_message(get_window(), Gtk::MESSAGE_ERROR, message);
}

void SidebarHost::show_info(const std::string& message)
{
    show_message(get_window(), Gtk::MESSAGE_INFO, message);
}

void SidebarHost::show_reconnect_if_needed()
{
    auto* dialog = new Gtk::MessageDialog("Database is disconnected.", false, Gtk::MESSAGE_QUESTION,
                                          Gtk::BUTTONS_OK_CANCEL, true);
    dialog->set_secondary_text("Would you like to reconnect?");
    if (auto* window = get_window())
        dialog->set_transient_for(*window);
    dialog->signal_response().connect([this, dialog](int response) {
        delete dialog;
        if (response == Gtk::RESPONSE_OK)
            request_reconnect();
    });
    dialog->show();
}

void SidebarHost::show_blocking_error(const std::string& message)
{
    show_dialog(message, Gtk::BUTTONS_OK);
}

Gtk::Overlay* SidebarHost::get_popup_layer()
{
    auto* window = dynamic_cast<Ostrel::Window*>(get_window());
    return window ? &window->get_popup_layer() : nullptr;
}

int SidebarHost::get_header_bar_height()
{
    auto* window = dynamic_cast<Ostrel::Window*>(get_window());
    return window ? window->headerbar.get_allocated_height() : 0;
}

sigc::signal<void(bool)>* SidebarHost::get_application_focus_signal()
{
    auto* window = dynamic_cast<Ostrel::Window*>(get_window());
    return window ? &window->signal_application_focus_changed() : nullptr;
}

} // namespace Ostrel::Layouts
