#include "partials/connection_item.hpp"

#include "drivers/sql_helper_names.hpp"
#include "globals.hpp"
#include "models/connection_group_model.hpp"
#include "models/connection_model.hpp"
#include "partials/connection_group_item.hpp"
#include "partials/connection_tag_label.hpp"
#include "partials/widget_support.hpp"
#include "services/setting_service.hpp"
#include "utils.hpp"

#include <algorithm>
#include <array>
#include <utility>

namespace Ostrel::Partials {

namespace {

std::string text_of(const std::optional<std::string>& text)
{
    return text.value_or(std::string());
}

} // namespace

// ---- Title row ---------------------------------------------------------------

ConnectionItemTitleRow::ConnectionItemTitleRow(Gtk::Label& name_label)
    : Glib::ObjectBase("OstrelPartialsConnectionItemTitleRow")
    , Gtk::Box(Gtk::ORIENTATION_HORIZONTAL, 0)
    , name_label_(&name_label)
{
    pack_start(name_label, false, false, 0);
}

void ConnectionItemTitleRow::set_pill(Gtk::Label* pill_label)
{
    if (pill_label_)
        remove(*pill_label_);
    pill_label_ = pill_label;
    if (pill_label_)
        pack_start(*pill_label_, false, false, 0);
}

void ConnectionItemTitleRow::on_size_allocate(Gtk::Allocation& allocation)
{
    Gtk::Box::on_size_allocate(allocation);
    if (!pill_label_)
        return;
    int minimum = 0;
    int name_natural = 0;
    int pill_natural = 0;
    name_label_->get_preferred_width(minimum, name_natural);
    pill_label_->get_preferred_width(minimum, pill_natural);
    const int width = allocation.get_width();
    const int pill_width = std::clamp(pill_natural, 0, std::max(width, 0));
    const int name_width = std::clamp(name_natural, 0, std::max(width - pill_width, 0));

    Gtk::Allocation name_rect(allocation.get_x(), allocation.get_y(), name_width, allocation.get_height());
    Gtk::Allocation pill_rect(allocation.get_x() + name_width, allocation.get_y(), pill_width,
                              allocation.get_height());
    if (get_direction() == Gtk::TEXT_DIR_RTL) {
        name_rect.set_x(allocation.get_x() + width - name_width);
        pill_rect.set_x(name_rect.get_x() - pill_width);
    }
    name_label_->size_allocate(name_rect);
    pill_label_->size_allocate(pill_rect);
}

// ---- Row -------------------------------------------------------------------------

ConnectionItem::ConnectionItem(const ConnectionPtr& data)
    : Glib::ObjectBase("OstrelPartialsConnectionItem")
    , data_(data)
{
    WidgetSupport::register_row(*this);
    if (!data_) {
        g_warning("A connection row needs a connection");
        return;
    }
    const auto& connection = *data_;

    main_revealer.set_transition_type(Gtk::REVEALER_TRANSITION_TYPE_SLIDE_DOWN);
    main_revealer.set_reveal_child(true);
    motion_revealer_.set_transition_type(Gtk::REVEALER_TRANSITION_TYPE_SLIDE_DOWN);
    motion_revealer_.set_reveal_child(false);

    logo_path_ = logo_path_for(text_of(connection.get_db_driver()));
    logo_.set_pixel_size(LOGO_SIZE);
    logo_.set_margin_start(22);
    logo_.set_margin_end(6);
    logo_.set_margin_top(5);
    logo_.set_margin_bottom(5);
    logo_.set_valign(Gtk::ALIGN_CENTER);
    load_logo();
    property_scale_factor().signal_changed().connect(sigc::mem_fun(*this, &ConnectionItem::load_logo));

    const std::string name = text_of(connection.get_name());
    title.set_text(name.empty() ? "Untitled connection" : name);
    title.set_ellipsize(Pango::ELLIPSIZE_END);
    title.set_halign(Gtk::ALIGN_START);
    title.set_xalign(0);
    title.set_line_wrap(false);

    if (!Utils::is_string_null_or_empty(connection.get_tag())) {
        tag = Gtk::manage(new ConnectionTagLabel(*connection.get_tag()));
        tag->set_valign(Gtk::ALIGN_CENTER);
        tag->set_margin_start(5);
        tag->set_ellipsize(Pango::ELLIPSIZE_END);
        title_row_.set_pill(tag);
    }

    detail.set_text(detail_text(connection));
    detail.set_ellipsize(Pango::ELLIPSIZE_END);
    detail.set_halign(Gtk::ALIGN_START);
    detail.set_xalign(0);
    detail.set_line_wrap(false);
    detail.get_style_context()->add_class("connection-detail");
    detail.get_style_context()->add_class("dim-label");

    text_box_.set_valign(Gtk::ALIGN_CENTER);
    text_box_.set_hexpand(true);
    text_box_.set_margin_end(6);
    text_box_.pack_start(title_row_, false, false, 0);
    text_box_.pack_start(detail, false, false, 0);

    indicator_.property_margin() = 6;
    indicator_.set_size_request(-1, 18);
    indicator_.get_style_context()->add_class("grid-motion");
    motion_revealer_.add(indicator_);

    grid_.attach(logo_, 0, 0, 1, 1);
    grid_.attach(text_box_, 1, 0, 1, 1);
    grid_.attach(motion_revealer_, 0, 1, 4, 1);
    event_box_.add(grid_);
    main_revealer.add(event_box_);
    add(main_revealer);

    WidgetSupport::track_hover(event_box_, grid_, true);
    build_drag_and_drop();
    show_all();
    motion_revealer_.set_reveal_child(false);
}

ConnectionItem::~ConnectionItem()
{
    WidgetSupport::unregister_row(*this);
}

ConnectionItem* ConnectionItem::create(const ConnectionPtr& data)
{
    if (!data) {
        g_warning("A connection row needs a connection");
        return nullptr;
    }
    return Gtk::manage(new ConnectionItem(data));
}

void ConnectionItem::use_standard_cell()
{
    logo_.property_margin() = 8;
    text_box_.set_margin_end(8);
    if (tag)
        tag->set_margin_start(4);
}

void ConnectionItem::use_welcome_cell()
{
    get_style_context()->add_class("qx-welcome-row");
    use_standard_cell();
}

std::string ConnectionItem::get_logo_resource(const std::string& db_driver)
{
    static const std::array<std::pair<const char*, const char*>, 24> stems = {{
        {"Cassandra", "cassandra"},
        {"MariaDB", "mariadb"},
        {"MySQL", "mysql"},
        {"PostgreSQL", "postgres"},
        {"SQLite", "sqlite"},
        {"Cockroach", "cockroach"},
        {"Greenplum", "greenplum"},
        {"Mongo", "mongodb"},
        {"Oracle", "oracle"},
        {"Redis", "redis"},
        {"Redshift", "redshift"},
        {"Snowflake", "snowflake"},
        {"MicrosoftSQLServer", "sqlserver"},
        {"Vertica", "vertica"},
        {"MongoDB", "mongodb"},
        {"LibSQL", "libsql"},
        {"CloudflareD1", "cloudflared1"},
        {"DuckDB", "duckdb"},
        {"ClickHouse", "clickhouse"},
        {"ElasticSearch", "elasticsearch"},
        {"Athena", "athena"},
        {"InfluxDB", "influxdb"},
        {"DynamoDB", "dynamodb"},
        {"BigQuery", "bigquery"},
    }};
    for (const auto& [driver, stem] : stems)
        if (db_driver == driver)
            return stem;
    return std::string();
}

std::string ConnectionItem::logo_path_for(const std::string& db_driver)
{
    return std::string(resource_base_path) + "/logos/zv-" + get_logo_resource(db_driver) + "-type.svg";
}

std::string ConnectionItem::detail_text(const Models::ConnectionModel& connection)
{
    gchar* lowered = g_utf8_strdown(text_of(connection.get_db_driver()).c_str(), -1);
    const SQLDriver driver = SQLHelper::driver_from_string(lowered).value_or(SQL_DRIVER_MYSQL);
    g_free(lowered);

    if (driver == SQL_DRIVER_LIBSQL)
        return text_of(connection.get_db_url());
    std::string text;
    if (driver == SQL_DRIVER_SQLITE || driver == SQL_DRIVER_DUCKDB)
        text = text_of(connection.get_db_path());
    else
        text = get_or_default_string(connection.get_db_host(), "127.0.0.1");
    if (connection.get_use_ssh_tunnel() == 1)
        text = "SSH : " + text;
    if (!Utils::is_string_null_or_empty(connection.get_db_name()))
        text += " : " + *connection.get_db_name();
    return text;
}

Cairo::RefPtr<Cairo::Surface> ConnectionItem::logo_surface(const std::string& resource_path, int scale)
{
    scale = std::max(scale, 1);
    try {
        auto pixbuf =
            Gdk::Pixbuf::create_from_resource(resource_path, LOGO_SIZE * scale, LOGO_SIZE * scale, true);
        cairo_surface_t* surface = gdk_cairo_surface_create_from_pixbuf(pixbuf->gobj(), scale, nullptr);
        return Cairo::RefPtr<Cairo::Surface>(new Cairo::Surface(surface, true));
    } catch (const Glib::Error&) {
        return {};
    }
}

void ConnectionItem::load_logo()
{
    if (auto surface = logo_surface(logo_path_, logo_.get_scale_factor())) {
        logo_.set(surface);
    } else {
        logo_.set_from_icon_name("image-missing", Gtk::ICON_SIZE_DND);
        logo_.set_pixel_size(LOGO_SIZE);
    }
}

void ConnectionItem::set_data(const ConnectionPtr& data)
{
    if (data == data_)
        return;
    data_ = data;
    signal_notify_.emit("data");
}

// ---- Drag and drop ---------------------------------------------------------------

void ConnectionItem::build_drag_and_drop()
{
    const auto targets = WidgetSupport::connection_targets();
    drag_source_set(targets, Gdk::BUTTON1_MASK, Gdk::ACTION_MOVE);
    drag_dest_set(targets, Gtk::DEST_DEFAULT_MOTION | Gtk::DEST_DEFAULT_DROP, Gdk::ACTION_MOVE);
}

void ConnectionItem::on_drag_begin(const Glib::RefPtr<Gdk::DragContext>& context)
{
    auto icon = WidgetSupport::drag_icon(*this);
    if (context)
        context->set_icon(icon);
    main_revealer.set_reveal_child(false);
}

void ConnectionItem::on_drag_data_get(const Glib::RefPtr<Gdk::DragContext>&, Gtk::SelectionData& selection, guint,
                                      guint)
{
    WidgetSupport::set_payload(selection, WidgetSupport::CONNECTION_TARGET, *this);
}

bool ConnectionItem::on_drag_motion(const Glib::RefPtr<Gdk::DragContext>&, int, int, guint)
{
    motion_revealer_.set_reveal_child(true);
    return true;
}

void ConnectionItem::on_drag_leave(const Glib::RefPtr<Gdk::DragContext>&, guint)
{
    motion_revealer_.set_reveal_child(false);
}

void ConnectionItem::on_drag_end(const Glib::RefPtr<Gdk::DragContext>&)
{
    main_revealer.set_reveal_child(true);
}

void ConnectionItem::on_drag_data_received(const Glib::RefPtr<Gdk::DragContext>&, int, int,
                                           const Gtk::SelectionData& selection, guint, guint)
{
    if (!data_)
        return;
    WidgetSupport::receive_row_drop(*this, selection, [this](Gtk::Widget* source) {
        if (auto* row = dynamic_cast<ConnectionItem*>(source))
            drop_connection(*row);
        else if (source)
            drop_group(*source);
    });
}

void ConnectionItem::drop_connection(const ConnectionItem& source)
{
    auto settings = Services::SettingService::instance();
    const ConnectionPtr& moved = source.get_data();
    // A row dropped on itself stays where it is.
    if (!moved || moved == data_ || moved->equals(*data_))
        return;
    const std::string target_group_id = text_of(data_->get_group_id());
    auto target_group = target_group_id.empty() ? nullptr : settings->get_group(target_group_id);

    int position = 0;
    if (text_of(moved->get_group_id()) != target_group_id) {
        position = settings->get_index_of_connection(data_) + 1;
        if (target_group) {
            const int count = static_cast<int>(target_group->get_connections().value_or(std::vector<std::string>()).size());
            position = std::min(position, count);
        }
    } else {
        const int s = settings->get_index_of_connection(moved);
        const int t = settings->get_index_of_connection(data_);
        position = s >= t ? t + 1 : t;
    }
    settings->move_connection(position, moved, target_group);
}

void ConnectionItem::drop_group(const Gtk::Widget& source)
{
    auto* group_row = dynamic_cast<const ConnectionGroupItem*>(&source);
    if (!group_row || !group_row->get_data())
        return;
    auto settings = Services::SettingService::instance();
    const auto& moved = group_row->get_data();
    const std::string target_group_id = text_of(data_->get_group_id());
    auto target_group = target_group_id.empty() ? nullptr : settings->get_group(target_group_id);
    if (target_group && ConnectionGroupRow::is_within(target_group, moved))
        return;
    const int position = target_group ? 0 : static_cast<int>(settings->get_root_groups().size());
    settings->move_group(position, moved, target_group);
}

} // namespace Ostrel::Partials
