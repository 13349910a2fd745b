#include "layouts/main_tab_header.hpp"

#include "layouts/life_guard.hpp"
#include "layouts/main_tab_item.hpp"
#include "layouts/main_tab_view.hpp"
#include "layouts/query_view.hpp"

#include <algorithm>

namespace Ostrel::Layouts {

MainTabHeader::MainTabHeader(Gtk::Widget& tab, Gtk::Notebook& notebook, const std::string& title)
    : tab_(&tab), notebook_(&notebook)
{
    property_expand() = false;
    set_visible_window(false);
    add_events(Gdk::POINTER_MOTION_MASK | Gdk::BUTTON_PRESS_MASK | Gdk::BUTTON_RELEASE_MASK |
               Gdk::LEAVE_NOTIFY_MASK);

    close_image_.set_from_icon_name("zv-window-close-symbolic", Gtk::ICON_SIZE_MENU);
    close_image_.set_pixel_size(12);
    close_button_.set_image(close_image_);
    close_button_.get_style_context()->add_class("flat");
    close_button_.set_valign(Gtk::ALIGN_CENTER);
    close_button_.set_focus_on_click(false);
    close_button_.signal_clicked().connect([this] { close(); });

    label_.set_halign(Gtk::ALIGN_CENTER);
    label_.set_hexpand(true);
    label_.set_ellipsize(Pango::ELLIPSIZE_MIDDLE);

    box_.set_center_widget(label_);
    box_.pack_end(close_button_, false, false, 0);
    add(box_);
    show_all();

    set_size_request(-1, 20);
    set_hexpand(true);
    update_title(title);
    set_tab_header_markup();
}

void MainTabHeader::update_title(const std::string& title)
{
    label_.set_text(title);
    const auto length = static_cast<int>(g_utf8_strlen(title.c_str(), -1));
    label_.set_width_chars(std::min(length, max_title_chars));
    if (length > max_title_chars)
        set_tooltip_text(title);
    else
        set_has_tooltip(false);
}

std::string MainTabHeader::get_title() const
{
    return label_.get_text();
}

void MainTabHeader::set_tab_header_markup()
{
    const std::string escaped = Glib::Markup::escape_text(label_.get_text());
    auto* item = dynamic_cast<MainTabItem*>(tab_);
    const bool strong = !item || item->get_is_strong();
    label_.set_markup(strong ? escaped : "<i>" + escaped + "</i>");
}

void MainTabHeader::close()
{
    auto* query = dynamic_cast<QueryView*>(tab_);
    if (query && query->has_unsaved_changes()) {
        auto* parent = dynamic_cast<Gtk::Window*>(get_toplevel());
        // The header lives as long as its page is in the notebook.
        QueryView::confirm_discard_changes(parent, while_alive(life_, [this] {
                                               if (notebook_ && notebook_->page_num(*tab_) >= 0)
                                                   close_now();
                                           }));
        return;
    }
    close_now();
}

void MainTabHeader::close_now()
{
    if (auto* query = dynamic_cast<QueryView*>(tab_)) {
        query->auto_save();
        query->prepare_for_destroy();
    }
    Gtk::Notebook* notebook = notebook_;
    Gtk::Widget* tab = tab_;
    notebook->set_show_tabs(false);
    // Removing the page destroys it together with this header.
    notebook->remove_page(*tab);
    notebook->set_show_tabs(notebook->get_n_pages() > 0);
}

bool MainTabHeader::on_button_press_event(GdkEventButton* event)
{
    if (event->type == GDK_BUTTON_PRESS && event->button == 3 && notebook_) {
        for (Gtk::Widget* widget = notebook_->get_parent(); widget; widget = widget->get_parent()) {
            if (auto* view = dynamic_cast<MainTabView*>(widget)) {
                view->show_tab_context_menu(*notebook_, *tab_, *this, event);
                return true;
            }
        }
        return false;
    }
    if (event->type == GDK_2BUTTON_PRESS) {
        if (auto* item = dynamic_cast<MainTabItem*>(tab_))
            item->set_is_strong(true);
        set_tab_header_markup();
        return true;
    }
    return false;
}

bool MainTabHeader::on_button_release_event(GdkEventButton* event)
{
    // The emission holds the widget, so it outlives a close from here.
    if (event->button == 2)
        close();
    return false;
}

bool MainTabHeader::on_leave_notify_event(GdkEventCrossing* event)
{
    gboolean handled = FALSE;
    if (notebook_)
        g_signal_emit_by_name(notebook_->gobj(), "leave-notify-event", event, &handled);
    return handled;
}

} // namespace Ostrel::Layouts
