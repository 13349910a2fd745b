#include "partials/connection_group_row.hpp"

#include "application.hpp"
#include "models/connection_group_model.hpp"
#include "models/connection_model.hpp"
#include "partials/connection_item.hpp"
#include "partials/widget_support.hpp"
#include "services/connection_data_files.hpp"
#include "services/setting_service.hpp"
#include "tokenizer/string_score.hpp"

#include <algorithm>
#include <cstdio>
#include <set>

namespace Ostrel::Partials {

namespace {

std::string text_of(const std::optional<std::string>& text)
{
    return text.value_or(std::string());
}

std::size_t count_of(const std::optional<std::vector<std::string>>& ids)
{
    return ids ? ids->size() : 0;
}

std::optional<ConnectionGroupRow::IconBytes> load_from_application(const ConnectionGroupRow::GroupPtr& group)
{
    auto* app = dynamic_cast<Application*>(Gio::Application::get_default().get());
    if (!app || !app->data_files())
        return std::nullopt;
    return app->data_files()->load_group_icon(group);
}

ConnectionGroupRow::GroupIconLoader& group_icon_loader()
{
    static ConnectionGroupRow::GroupIconLoader loader = load_from_application;
    return loader;
}

// The group that holds `group`, or null for a top-level group (or one whose
// parent id names no group).
ConnectionGroupRow::GroupPtr parent_of(const Services::SettingService& settings,
                                       const ConnectionGroupRow::GroupPtr& group)
{
    const std::string id = text_of(group->get_group_id());
    return id.empty() ? nullptr : settings.get_group(id);
}

void make_indicator(Gtk::Grid& indicator, Gtk::Revealer& revealer)
{
    indicator.property_margin() = 6;
    indicator.set_size_request(-1, 18);
    indicator.get_style_context()->add_class("grid-motion");
    revealer.set_transition_type(Gtk::REVEALER_TRANSITION_TYPE_SLIDE_DOWN);
    revealer.set_reveal_child(false);
    revealer.add(indicator);
}

} // namespace

ConnectionGroupRow::ConnectionGroupRow(const GroupPtr& data, ConnectionGroupRow* parent, int icon_margin_y)
    : data_(data)
    , parent_(parent)
{
    WidgetSupport::register_row(*this);
    if (!data_) {
        g_warning("A group row needs a group");
        return;
    }
    expand_icon_.set_from_icon_name("zv-chevron-right-symbolic", Gtk::ICON_SIZE_MENU);
    expand_icon_.set_pixel_size(16);
    set_selectable(false);
    set_activatable(false);
    set_can_focus(false);

    group_icon_.set_pixel_size(ICON_SIZE);
    group_icon_.set_margin_start(6);
    group_icon_.set_margin_end(9);
    group_icon_.set_margin_top(icon_margin_y);
    group_icon_.set_margin_bottom(icon_margin_y);
    if (auto bytes = group_icon_loader() ? group_icon_loader()(data_) : std::nullopt) {
        try {
            auto loader = Gdk::PixbufLoader::create();
            loader->write(bytes->data(), bytes->size());
            loader->close();
            custom_icon_ = loader->get_pixbuf();
        } catch (const Glib::Error& error) {
            std::printf("Error while loading group icon: %s\n", error.what().c_str());
            custom_icon_.reset();
        }
    }
    if (custom_icon_) {
        load_custom_icon();
        group_icon_.property_scale_factor().signal_changed().connect(
            sigc::mem_fun(*this, &ConnectionGroupRow::load_custom_icon));
    } else {
        group_icon_.set_from_icon_name("zv-group", Gtk::ICON_SIZE_DIALOG);
    }

    const std::string name = text_of(data_->get_name());
    title_.set_text(name.empty() ? "Untitled group" : name);
    title_.set_ellipsize(Pango::ELLIPSIZE_END);
    title_.set_halign(Gtk::ALIGN_START);
    title_.set_line_wrap(false);
    title_.set_hexpand(false);
    title_.get_style_context()->add_class("connection-group-title");
    label_container_.attach(title_, 0, 0, 1, 1);
    title_grid_.set_valign(Gtk::ALIGN_CENTER);
    title_grid_.attach(label_container_, 0, 0, 1, 1);

    make_indicator(into_indicator_, motion_revealer_);
    make_indicator(after_indicator_, group_revealer_);
    main_revealer_.set_transition_type(Gtk::REVEALER_TRANSITION_TYPE_SLIDE_DOWN);
    main_revealer_.set_reveal_child(true);

    child_area_.set_hexpand(true);
    child_area_.set_margin_start(10);

    listbox.get_style_context()->add_class("connection-listbox");
    listbox.set_selection_mode(Gtk::SELECTION_SINGLE);
    listbox.set_activate_on_single_click(false);
    listbox.set_valign(Gtk::ALIGN_START);
    listbox.set_hexpand(true);
    listbox.signal_row_activated().connect(sigc::mem_fun(*this, &ConnectionGroupRow::on_row_activated));

    listbox_revealer_.set_transition_type(Gtk::REVEALER_TRANSITION_TYPE_SLIDE_DOWN);
    listbox_revealer_.set_reveal_child(false);
    listbox_revealer_.add(listbox);
}

ConnectionGroupRow::~ConnectionGroupRow()
{
    WidgetSupport::unregister_row(*this);
}

void ConnectionGroupRow::build()
{
    if (!data_)
        return;
    const std::string search = keyword();
    auto settings = Services::SettingService::instance();
    for (const auto& id : data_->get_connections().value_or(std::vector<std::string>())) {
        auto connection = settings ? settings->get_connection(id) : nullptr;
        if (!connection)
            continue;
        if (search.empty() || StringScore::score(text_of(connection->get_name()), search, 0) > 0)
            add_connection(id);
    }
    for (const auto& id : data_->get_groups().value_or(std::vector<std::string>()))
        add_group(id);

    set_expanded(data_->get_is_expanded() != 0);

    header_content_.pack_start(group_icon_, false, false, 0);
    header_content_.pack_start(title_grid_, true, true, 0);
    header_event_box_.add(header_content_);
    chevron_box_.add(expand_icon_);
    header_line_.pack_start(chevron_box_, false, false, 0);
    header_line_.pack_start(header_event_box_, true, true, 0);

    child_area_.attach(motion_revealer_, 0, 0, 1, 1);
    child_area_.attach(listbox_revealer_, 0, 1, 1, 1);
    box_.attach(header_line_, 0, 0, 1, 1);
    box_.attach(child_area_, 0, 1, 1, 1);
    box_.attach(group_revealer_, 0, 4, 1, 1);
    top_eventbox_.add(box_);
    main_revealer_.add(top_eventbox_);
    add(main_revealer_);

    chevron_box_.add_events(Gdk::BUTTON_PRESS_MASK);
    chevron_box_.signal_button_press_event().connect(sigc::mem_fun(*this, &ConnectionGroupRow::on_chevron_press),
                                                     false);
    header_event_box_.add_events(Gdk::BUTTON_PRESS_MASK | Gdk::BUTTON_RELEASE_MASK | Gdk::BUTTON1_MOTION_MASK);
    header_event_box_.signal_button_press_event().connect(
        sigc::mem_fun(*this, &ConnectionGroupRow::on_header_press), false);
    top_eventbox_.add_events(Gdk::ENTER_NOTIFY_MASK | Gdk::LEAVE_NOTIFY_MASK);
    WidgetSupport::track_hover(top_eventbox_, box_, false);

    is_adding_as_child_ = false;
    build_drag_and_drop();
    show_all();
    motion_revealer_.set_reveal_child(false);
    group_revealer_.set_reveal_child(false);
}

void ConnectionGroupRow::set_data(const GroupPtr& data)
{
    if (data == data_)
        return;
    data_ = data;
    signal_notify_.emit("data");
}

void ConnectionGroupRow::set_expanded(bool value)
{
    expanded_ = value;
    expand_icon_.property_icon_name() = value ? "zv-chevron-down-symbolic" : "zv-chevron-right-symbolic";
    listbox_revealer_.set_reveal_child(value);
    signal_notify_.emit("expanded");
}

void ConnectionGroupRow::toggle_expand()
{
    set_expanded(!expanded_);
    if (!data_)
        return;
    data_->set_is_expanded(expanded_ ? 1 : 0);
    data_->save();
}

void ConnectionGroupRow::set_has_child_connection()
{
    for (ConnectionGroupRow* row = this; row; row = row->parent_)
        row->has_child_connection = true;
}

bool ConnectionGroupRow::is_within(const GroupPtr& group, const GroupPtr& ancestor)
{
    if (!group || !ancestor)
        return false;
    auto settings = Services::SettingService::instance();
    std::set<std::string> seen;
    for (GroupPtr current = group; current; current = settings ? parent_of(*settings, current) : nullptr) {
        if (current == ancestor || current->equals(*ancestor))
            return true;
        if (!seen.insert(text_of(current->get_id())).second)
            break;
    }
    return false;
}

void ConnectionGroupRow::set_group_icon_loader(GroupIconLoader loader)
{
    group_icon_loader() = loader ? std::move(loader) : GroupIconLoader(load_from_application);
}

void ConnectionGroupRow::add_connection(const std::string& id)
{
    auto settings = Services::SettingService::instance();
    auto connection = settings ? settings->get_connection(id) : nullptr;
    if (!connection)
        return;
    Gtk::Widget* row = create_connection_row(connection);
    if (!row)
        return;
    set_has_child_connection();
    listbox.insert(*row, -1);
}

void ConnectionGroupRow::add_group(const std::string& id)
{
    auto settings = Services::SettingService::instance();
    auto group = settings ? settings->get_group(id) : nullptr;
    if (!group)
        return;
    if (Gtk::Widget* row = create_group_row(group))
        listbox.insert(*row, -1);
}

Cairo::RefPtr<Cairo::Surface> ConnectionGroupRow::custom_icon_surface(const Glib::RefPtr<Gdk::Pixbuf>& icon,
                                                                      int scale)
{
    if (!icon)
        return {};
    scale = std::max(scale, 1);
    auto scaled = icon->scale_simple(ICON_SIZE * scale, ICON_SIZE * scale, Gdk::INTERP_BILINEAR);
    cairo_surface_t* surface = gdk_cairo_surface_create_from_pixbuf(scaled->gobj(), scale, nullptr);
    return Cairo::RefPtr<Cairo::Surface>(new Cairo::Surface(surface, true));
}

void ConnectionGroupRow::load_custom_icon()
{
    if (auto surface = custom_icon_surface(custom_icon_, group_icon_.get_scale_factor()))
        group_icon_.set(surface);
}

bool ConnectionGroupRow::on_chevron_press(GdkEventButton* event)
{
    if (event->type == GDK_BUTTON_PRESS && event->button == 1) {
        toggle_expand();
        return false;
    }
    return true;
}

bool ConnectionGroupRow::on_header_press(GdkEventButton* event)
{
    if (event->type == GDK_2BUTTON_PRESS && event->button == 1) {
        toggle_expand();
        return true;
    }
    return false;
}

void ConnectionGroupRow::on_row_activated(Gtk::ListBoxRow* row)
{
    if (auto* item = dynamic_cast<ConnectionItem*>(row))
        if (item->get_data())
            on_connection_activated(item->get_data());
}

// ---- Drag and drop ---------------------------------------------------------------

void ConnectionGroupRow::build_drag_and_drop()
{
    const auto targets = WidgetSupport::connection_and_group_targets();
    header_event_box_.drag_source_set(targets, Gdk::BUTTON1_MASK, Gdk::ACTION_MOVE);
    header_event_box_.signal_drag_begin().connect(sigc::mem_fun(*this, &ConnectionGroupRow::on_header_drag_begin));
    header_event_box_.signal_drag_data_get().connect(
        sigc::mem_fun(*this, &ConnectionGroupRow::on_header_drag_data_get));
    header_event_box_.signal_drag_end().connect(sigc::mem_fun(*this, &ConnectionGroupRow::on_header_drag_end));
    drag_dest_set(targets, Gtk::DEST_DEFAULT_MOTION | Gtk::DEST_DEFAULT_DROP, Gdk::ACTION_MOVE);
}

void ConnectionGroupRow::on_header_drag_begin(const Glib::RefPtr<Gdk::DragContext>& context)
{
    g_signal_emit_by_name(gobj(), "drag-begin", context ? context->gobj() : nullptr);
    auto icon = WidgetSupport::drag_icon(*this);
    if (context)
        context->set_icon(icon);
    main_revealer_.set_reveal_child(false);
}

void ConnectionGroupRow::on_header_drag_data_get(const Glib::RefPtr<Gdk::DragContext>&,
                                                 Gtk::SelectionData& selection, guint, guint)
{
    WidgetSupport::set_payload(selection, WidgetSupport::GROUP_TARGET, *this);
}

void ConnectionGroupRow::on_header_drag_end(const Glib::RefPtr<Gdk::DragContext>& context)
{
    g_signal_emit_by_name(gobj(), "drag-end", context ? context->gobj() : nullptr);
}

bool ConnectionGroupRow::on_drag_motion(const Glib::RefPtr<Gdk::DragContext>&, int, int y, guint)
{
    const Gtk::Allocation allocation = box_.get_allocation();
    if (!expanded_)
        toggle_expand();
    const int mid = allocation.get_y() + allocation.get_height() / 2;
    is_adding_as_child_ = y < mid;
    motion_revealer_.set_reveal_child(is_adding_as_child_);
    group_revealer_.set_reveal_child(!is_adding_as_child_);
    return false;
}

void ConnectionGroupRow::on_drag_leave(const Glib::RefPtr<Gdk::DragContext>&, guint)
{
    motion_revealer_.set_reveal_child(false);
    group_revealer_.set_reveal_child(false);
}

void ConnectionGroupRow::on_drag_end(const Glib::RefPtr<Gdk::DragContext>&)
{
    main_revealer_.set_reveal_child(true);
}

void ConnectionGroupRow::on_drag_data_received(const Glib::RefPtr<Gdk::DragContext>&, int, int,
                                               const Gtk::SelectionData& selection, guint, guint)
{
    if (!data_)
        return;
    WidgetSupport::receive_row_drop(*this, selection, [this](Gtk::Widget* source) {
        if (auto* row = dynamic_cast<ConnectionItem*>(source))
            drop_connection(*row);
        else if (const ConnectionGroupRow* group_row = source ? as_same_class(*source) : nullptr)
            drop_group(*group_row);
    });
}

void ConnectionGroupRow::drop_connection(const ConnectionItem& source)
{
    const ConnectionPtr& moved = source.get_data();
    if (!moved)
        return;
    auto settings = Services::SettingService::instance();
    if (is_adding_as_child_) {
        settings->move_connection(0, moved, data_);
        return;
    }
    const GroupPtr parent = parent_of(*settings, data_);
    const std::string source_group_id = text_of(moved->get_group_id());
    const GroupPtr source_group = source_group_id.empty() ? nullptr : settings->get_group(source_group_id);
    if (!parent) {
        settings->move_connection(0, moved, nullptr);
    } else if (parent == source_group) {
        settings->move_connection(static_cast<int>(count_of(parent->get_connections())) - 1, moved, parent);
    } else if (source_group_id == text_of(data_->get_id())) {
        settings->move_connection(0, moved, nullptr);
    } else {
        settings->move_connection(static_cast<int>(count_of(parent->get_connections())), moved, parent);
    }
}

void ConnectionGroupRow::drop_group(const ConnectionGroupRow& source)
{
    const GroupPtr& moved = source.get_data();
    if (!moved || is_within(data_, moved))
        return;
    auto settings = Services::SettingService::instance();
    if (is_adding_as_child_) {
        settings->move_group(0, moved, data_);
        return;
    }
    const GroupPtr parent = parent_of(*settings, data_);
    const GroupPtr source_parent = parent_of(*settings, moved);
    const int target_index = settings->get_index_of_group(data_);
    int position = 0;
    if (parent == source_parent) {
        const int source_index = settings->get_index_of_group(moved);
        position = source_index < target_index ? target_index : target_index + 1;
    } else {
        position = target_index + 1;
        if (parent)
            position = std::min(position, static_cast<int>(count_of(parent->get_groups())));
    }
    settings->move_group(position, moved, parent);
}

} // namespace Ostrel::Partials
