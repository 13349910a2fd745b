#include "partials/open_anything_item.hpp"

#include "drivers/sql_database.hpp"
#include "drivers/sql_item.hpp"
#include "drivers/sql_schema.hpp"
#include "models/file_model.hpp"
#include "partials/widget_support.hpp"
#include "services/ui/action_service.hpp"
#include "utils.hpp"

namespace Ostrel::Partials {

namespace {

// The base name of the folder that holds the file: "." for a path without
// a folder part and for no path at all.
std::string folder_name(const std::string& path)
{
    gchar* dir = g_path_get_dirname(path.c_str());
    gchar* base = g_path_get_basename(dir);
    std::string name = base;
    g_free(base);
    g_free(dir);
    return name;
}

template <typename T>
const std::shared_ptr<T>* subject_as(const OpenAnythingItem::Subject& data)
{
    const auto* held = std::get_if<std::shared_ptr<T>>(&data);
    return held && *held ? held : nullptr;
}

} // namespace

const char* OpenAnythingItem::item_type_nick(ItemType kind)
{
    static const char* const nicks[] = {"database", "schema", "table", "mview", "view",
                                        "file", "feature", "sequence", "user-defined"};
    const int index = static_cast<int>(kind);
    return index >= 0 && index < 9 ? nicks[index] : "";
}

OpenAnythingItem::OpenAnythingItem(const Subject& data, ItemType kind, double score)
    : Glib::ObjectBase("OstrelPartialsOpenAnythingItem")
    , data_(data)
    , kind_(kind)
    , score_(score)
{
    auto object_row = [this](const char* icon) {
        const auto* item = subject_as<SQLItem>(data_);
        if (!item)
            return false;
        title_ = make_title((*item)->name);
        icon_name_ = icon;
        description_ = (*item)->schema;
        return true;
    };
    bool known = true;
    switch (kind) {
    case OSTREL_PARTIALS_OPEN_ANYTHING_ITEM_ITEM_TYPE_DATABASE:
        if (const auto* database = subject_as<SQLDatabase>(data_)) {
            title_ = make_title((*database)->name);
            icon_name_ = "zv-database-symbolic";
            description_ = "Database";
        } else {
            known = false;
        }
        break;
    case OSTREL_PARTIALS_OPEN_ANYTHING_ITEM_ITEM_TYPE_SCHEMA:
        if (const auto* schema = subject_as<SQLSchema>(data_)) {
            title_ = make_title((*schema)->name);
            icon_name_ = "zv-schema";
            description_ = "Schema";
        } else {
            known = false;
        }
        break;
    case OSTREL_PARTIALS_OPEN_ANYTHING_ITEM_ITEM_TYPE_TABLE:
        known = object_row("zv-table");
        break;
    case OSTREL_PARTIALS_OPEN_ANYTHING_ITEM_ITEM_TYPE_MVIEW:
        known = object_row("zv-mview");
        break;
    case OSTREL_PARTIALS_OPEN_ANYTHING_ITEM_ITEM_TYPE_VIEW:
        known = object_row("zv-view");
        break;
    case OSTREL_PARTIALS_OPEN_ANYTHING_ITEM_ITEM_TYPE_FILE:
        if (const auto* file = subject_as<Models::FileModel>(data_)) {
            title_ = make_title((*file)->get_name());
            icon_name_ = "zv-file-symbolic";
            description_ = folder_name((*file)->get_path());
        } else {
            known = false;
        }
        break;
    case OSTREL_PARTIALS_OPEN_ANYTHING_ITEM_ITEM_TYPE_SEQUENCE:
        known = object_row(is_dark_theme() ? "zv-sequence-dark" : "zv-sequence");
        break;
    case OSTREL_PARTIALS_OPEN_ANYTHING_ITEM_ITEM_TYPE_USER_DEFINED:
        known = object_row(is_dark_theme() ? "zv-userdefined-dark" : "zv-userdefined");
        break;
    default:
        icon_name_ = "zv-warning-1";
        break;
    }
    if (!known) {
        g_warning("An Open Anything row of kind \"%s\" needs a subject of that kind", item_type_nick(kind));
        icon_name_ = "zv-warning-1";
    }
    logo_.set_from_icon_name(icon_name_, Gtk::ICON_SIZE_MENU);
    build_layout();
}

OpenAnythingItem::OpenAnythingItem(const std::string& title, const std::string& action, const std::string& icon_name,
                                   double score)
    : Glib::ObjectBase("OstrelPartialsOpenAnythingItem")
    , kind_(OSTREL_PARTIALS_OPEN_ANYTHING_ITEM_ITEM_TYPE_FEATURE)
    , score_(score)
{
    action_name = action;
    title_ = make_title(title);
    icon_name_ = icon_name;
    logo_.set_from_icon_name(icon_name_, Gtk::ICON_SIZE_MENU);
    build_layout();
}

OpenAnythingItem* OpenAnythingItem::create(const Subject& data, ItemType kind, double score)
{
    if (std::holds_alternative<std::monostate>(data)) {
        g_warning("An Open Anything row needs its subject");
        return nullptr;
    }
    return Gtk::manage(new OpenAnythingItem(data, kind, score));
}

OpenAnythingItem* OpenAnythingItem::create_feature(const std::string& title, const std::string& action,
                                                   const std::string& icon_name, double score)
{
    return Gtk::manage(new OpenAnythingItem(title, action, icon_name, score));
}

std::string OpenAnythingItem::get_title_text() const
{
    return title_ ? std::string(title_->get_text()) : std::string();
}

Gtk::Label* OpenAnythingItem::make_title(const std::string& text)
{
    return Gtk::manage(new Gtk::Label(text));
}

void OpenAnythingItem::build_layout()
{
    set_size_request(-1, 34);
    logo_.property_margin() = 3;
    logo_.set_margin_end(10);
    if (title_) {
        title_->set_ellipsize(Pango::ELLIPSIZE_END);
        title_->set_halign(Gtk::ALIGN_START);
        title_->set_line_wrap(false);
        title_->set_hexpand(true);
        title_->set_margin_end(5);
        title_->set_margin_top(3);
        title_->set_margin_bottom(3);
    }
    grid_.set_valign(Gtk::ALIGN_CENTER);
    grid_.attach(logo_, 0, 0, 1, 1);
    if (title_)
        grid_.attach(*title_, 1, 0, 1, 1);
    if (kind_ == OSTREL_PARTIALS_OPEN_ANYTHING_ITEM_ITEM_TYPE_FEATURE) {
        auto label = Services::ActionService::action_accelerator_label(action_name);
        if (label && !label->empty()) {
            shortcut_ = Gtk::manage(new Gtk::Label(*label));
            shortcut_->set_halign(Gtk::ALIGN_END);
            shortcut_->set_valign(Gtk::ALIGN_CENTER);
            shortcut_->set_margin_start(20);
            shortcut_->set_margin_end(5);
            shortcut_->get_style_context()->add_class("open-anything-shortcut");
            grid_.attach(*shortcut_, 2, 0, 1, 1);
        }
    }
    event_box_.add(grid_);
    add(event_box_);
    WidgetSupport::track_hover(event_box_, grid_, false);
    show_all();
}

} // namespace Ostrel::Partials
