// The column rows under a table, view or materialized view of the
// schema-object tree and the controller that loads them, mirrors the staged
// column changes into them, and stages column moves and deletions.
#include "layouts/item_tree_structure_dropdown.hpp"

#include "drivers/sql_helper.hpp"
#include "drivers/sql_primary.hpp"
#include "drivers/sql_result.hpp"
#include "layouts/item_source_list.hpp"
#include "layouts/sidebar_host.hpp"
#include "layouts/sql_tree_item.hpp"
#include "models/connection_model.hpp"
#include "models/driver_model.hpp"
#include "utils.hpp"

#include <giomm/themedicon.h>

#include <algorithm>
#include <climits>

namespace Ostrel::Layouts {

// ---- SQLColumnItem ---------------------------------------------------------------

SQLColumnItem::SQLColumnItem(const std::string& column_name, const std::string& data_type, const RowPtr& row,
                             ItemSourceList& item_list, bool is_primary_key)
    : SourceListItem(column_name), column_name_(column_name), data_type_(data_type), row_data_(row),
      item_list_(&item_list), is_primary_key_(is_primary_key)
{
    set_reserve_icon_space(true);
    set_icon_pixel_size(12);
    set_indent_level_adjustment(-1);
    update_display_state(column_name, data_type, row, is_primary_key);
}

std::shared_ptr<SQLColumnItem> SQLColumnItem::create(const std::string& column_name, const std::string& data_type,
                                                     const RowPtr& row, ItemSourceList& item_list,
                                                     bool is_primary_key)
{
    return std::make_shared<SQLColumnItem>(column_name, data_type, row, item_list, is_primary_key);
}

Glib::RefPtr<Gio::Icon> SQLColumnItem::get_primary_key_icon()
{
    static Glib::RefPtr<Gio::Icon> icon = Gio::ThemedIcon::create("zv-key-fill-symbolic");
    return icon;
}

void SQLColumnItem::update_display_state(const std::string& column_name, const std::string& data_type,
                                         const RowPtr& row, bool is_primary_key)
{
    column_name_ = column_name;
    data_type_ = data_type;
    row_data_ = row;
    is_primary_key_ = is_primary_key;
    set_name(column_name);
    set_badge(data_type);
    set_icon(is_primary_key ? get_primary_key_icon() : Glib::RefPtr<Gio::Icon>());
    update_row_background_color();
    update_display_name_markup();
}

void SQLColumnItem::update_row_background_color()
{
    if (!row_data_)
        set_text_background_color("");
    else if (row_data_->will_delete)
        set_text_background_color(SQLTreeItem::get_cell_bg_red());
    else if (row_data_->will_insert)
        set_text_background_color(SQLTreeItem::get_cell_bg_green());
    else if (row_data_->is_modified())
        set_text_background_color(SQLTreeItem::get_cell_bg_yellow());
    else
        set_text_background_color("");
}

void SQLColumnItem::update_display_name_markup()
{
    if (column_name_.empty())
        set_markup(Glib::ustring("<span foreground=\"#9e9e9e\">EMPTY</span>"));
    else
        set_markup(std::nullopt);
}

void SQLColumnItem::prepare_selection_data(Gtk::SelectionData& selection_data)
{
    selection_data.set_text(get_dragged_column_text(true));
}

std::string SQLColumnItem::get_dragged_column_text(bool quote)
{
    auto self = std::static_pointer_cast<SQLColumnItem>(shared_from_this());
    const auto set = item_list_->get_drag_column_items(self);
    if (set.size() > 1 && includes_this_column(set)) {
        std::vector<std::string> names;
        for (const auto& column : set)
            names.push_back(quote ? format_column_name_for_query(column->column_name_) : column->column_name_);
        return Utils::join(names, ", ");
    }
    return quote ? format_column_name_for_query(column_name_) : column_name_;
}

std::string SQLColumnItem::format_column_name_for_query(const std::string& name) const
{
    auto parent = get_parent_structure_item();
    auto driver = parent ? parent->get_item()->get_driver() : nullptr;
    if (!driver)
        return name;
    const std::string kind = driver->conn ? Utils::ascii_lower(driver->conn->get_db_driver().value_or("")) : "";
    switch (SQLHelper::driver_from_string(kind).value_or(SQL_DRIVER_MYSQL)) {
    case SQL_DRIVER_MYSQL:
    case SQL_DRIVER_MARIADB:
        return SQLHelper::add_backtick(name);
    case SQL_DRIVER_MICROSOFT_SQL_SERVER:
        return SQLHelper::add_bracket(name);
    case SQL_DRIVER_MONGODB:
        return name;
    default:
        return SQLHelper::add_double_quote(name);
    }
}

std::shared_ptr<SQLTreeItem> SQLColumnItem::get_parent_structure_item() const
{
    return std::dynamic_pointer_cast<SQLTreeItem>(std::static_pointer_cast<SourceListItem>(get_parent()));
}

SQLColumnItem::ColumnList SQLColumnItem::get_selected_column_items_in_same_parent_table()
{
    ColumnList columns;
    auto parent = get_parent_structure_item();
    if (!parent)
        return columns;
    for (const auto& column : item_list_->get_selected_column_items())
        if (column->get_parent_structure_item() == parent)
            columns.push_back(column);
    return columns;
}

bool SQLColumnItem::includes_this_column(const ColumnList& columns) const
{
    for (const auto& column : columns)
        if (column.get() == this)
            return true;
    return false;
}

void SQLColumnItem::delete_selected_columns()
{
    auto parent = get_parent_structure_item();
    if (!parent)
        return;
    auto targets = get_selected_column_items_in_same_parent_table();
    if (targets.empty() || !includes_this_column(targets))
        targets = {std::static_pointer_cast<SQLColumnItem>(shared_from_this())};
    parent->delete_column_items(targets);
}

// ---- ItemTreeStructureDropdown: structure row values --------------------------------

std::optional<std::string> ItemTreeStructureDropdown::get_structure_row_value(const RowPtr& row,
                                                                              const std::string& field,
                                                                              uint32_t fallback, bool prefer_edited)
{
    if (!row)
        return std::nullopt;
    if (prefer_edited) {
        auto value = row->last_raw_name(field);
        if (!value)
            value = row->last_raw(fallback);
        if (value)
            return value;
    }
    auto value = row->raw_name(field);
    if (!value)
        value = row->raw(fallback);
    return value;
}

bool ItemTreeStructureDropdown::has_structure_row_value_slot(const RowPtr& row, const std::string& field,
                                                             uint32_t fallback)
{
    return row && (row->column_by_name(field) || fallback < row->columns().size());
}

std::optional<std::string> ItemTreeStructureDropdown::get_structure_column_name(const RowPtr& row, bool prefer_edited)
{
    return get_structure_row_value(row, "column_name", 0, prefer_edited);
}

std::optional<std::string> ItemTreeStructureDropdown::get_structure_column_display_name(const RowPtr& row,
                                                                                        bool prefer_edited)
{
    auto value = get_structure_column_name(row, prefer_edited);
    if (value)
        return value;
    if (has_structure_row_value_slot(row, "column_name", 0))
        return std::string();
    return std::nullopt;
}

std::string ItemTreeStructureDropdown::get_structure_data_type(const RowPtr& row, bool prefer_edited)
{
    return get_structure_row_value(row, "data_type", 1, prefer_edited).value_or("");
}

bool ItemTreeStructureDropdown::is_primary_key_value(const std::optional<std::string>& text)
{
    if (!text || text->empty())
        return false;
    const std::string value = Utils::ascii_lower(std::string(Utils::trim_ascii(*text)));
    static const char* const markers[] = {"1",   "true",    "t",           "yes",           "y",
                                          "pri", "primary", "primary key", "partition_key", "clustering"};
    for (const char* marker : markers)
        if (value == marker)
            return true;
    return false;
}

bool ItemTreeStructureDropdown::is_primary_column_name(const std::string& name) const
{
    auto target = item();
    if (!target || !target->primary)
        return false;
    if (target->is_primary(name))
        return true;
    const auto& last = target->primary->last();
    return std::find(last.begin(), last.end(), name) != last.end();
}

bool ItemTreeStructureDropdown::is_primary_column_row(const std::string& name, const RowPtr& row) const
{
    if (is_primary_column_name(name))
        return true;
    if (!row)
        return false;
    for (const char* field : {"column_key", "is_primary", "pk", "kind"}) {
        if (is_primary_key_value(row->last_raw_name(field)) || is_primary_key_value(row->raw_name(field)))
            return true;
    }
    return false;
}

// ---- Lifecycle and loading -------------------------------------------------------------

ItemTreeStructureDropdown::ItemTreeStructureDropdown(SQLTreeItem& owner) : owner_(&owner) {}

ItemTreeStructureDropdown::~ItemTreeStructureDropdown()
{
    toggled_.disconnect();
    moved_.disconnect();
}

std::shared_ptr<SQLItem> ItemTreeStructureDropdown::item() const
{
    return owner_->get_item();
}

void ItemTreeStructureDropdown::initialize()
{
    ensure_placeholder_child();
    toggled_ = owner_->signal_toggled().connect([this]() {
        auto target = item();
        target->structure_expanded = owner_->get_expanded();
        if (owner_->get_expanded() && (!columns_loaded_ || !target->structure_loaded || columns_stale_))
            load_columns();
    });
    moved_ = owner_->signal_user_moved_item().connect([this](const std::shared_ptr<SourceListItem>& moved) {
        auto self = shared_from_this();
        Glib::signal_idle().connect_once([self, moved]() { self->handle_row_moved(moved); });
    });
}

void ItemTreeStructureDropdown::replace_children(const std::vector<std::shared_ptr<SourceListItem>>& rows)
{
    owner_->clear();
    for (const auto& row : rows)
        owner_->add(row);
}

void ItemTreeStructureDropdown::show_placeholder(const char* text)
{
    auto row = SourceListItem::create(text);
    row->set_selectable(false);
    row->set_indent_level_adjustment(-1);
    replace_children({row});
}

void ItemTreeStructureDropdown::ensure_placeholder_child()
{
    if (owner_->get_n_children() == 0) {
        auto row = SourceListItem::create("Loading...");
        row->set_selectable(false);
        row->set_indent_level_adjustment(-1);
        owner_->add(row);
    }
}

void ItemTreeStructureDropdown::show_structure_load_failed_placeholder()
{
    show_placeholder("Could not load columns");
}

void ItemTreeStructureDropdown::show_empty_structure_placeholder()
{
    show_placeholder("No columns");
}

std::optional<SQLRowList> ItemTreeStructureDropdown::get_structure_rows_from_loaded_table_view() const
{
    auto rows = owner_->get_workspace().get_loaded_table_structure_rows(item());
    if (!rows || rows->empty())
        return std::nullopt;
    return rows;
}

bool ItemTreeStructureDropdown::request_wanted(uint32_t request) const
{
    return request == load_request_id_ && owner_->get_parent() && owner_->get_item_list().get_parent();
}

void ItemTreeStructureDropdown::load_columns()
{
    auto target = item();
    if (target->structure_loaded && get_structure_rows_from_loaded_table_view()) {
        loading_columns_ = false;
        columns_loaded_ = true;
        target->structure_loaded = true;
        columns_stale_ = false;
        rebuild_columns_from_pending_structure_changes(std::nullopt);
        return;
    }
    if (target->will_insert) {
        loading_columns_ = false;
        columns_loaded_ = true;
        target->structure_loaded = true;
        columns_stale_ = false;
        rebuild_columns_from_pending_structure_changes(SQLRowList{});
        return;
    }
    if (loading_columns_)
        return;
    loading_columns_ = true;
    const uint32_t request = ++load_request_id_;
    auto driver = target->get_driver();
    if (!driver) {
        fetch_and_render_columns(request);
        return;
    }
    if (target->type == SQL_ITEM_TYPE_TABLE && !target->is_meta_loaded) {
        auto self = shared_from_this();
        auto owner = std::static_pointer_cast<SQLTreeItem>(owner_->shared_from_this());
        auto life = owner_->get_item_list().life();
        driver->load_item_meta(target, [self, owner, life, request]() {
            if (life.expired() || !self->request_wanted(request))
                return;
            self->fetch_and_render_columns(request);
        });
        return;
    }
    fetch_and_render_columns(request);
}

void ItemTreeStructureDropdown::fetch_and_render_columns(uint32_t request)
{
    auto target = item();
    auto self = shared_from_this();
    auto owner = std::static_pointer_cast<SQLTreeItem>(owner_->shared_from_this());
    auto life = owner_->get_item_list().life();
    auto handle = [self, owner, life, request](const std::shared_ptr<SQLResult>& result) {
        if (life.expired() || !self->request_wanted(request))
            return;
        self->loading_columns_ = false;
        auto target = self->item();
        if (!result || result->status != SQL_RESULT_STATUS_OK) {
            self->show_structure_load_failed_placeholder();
            self->columns_loaded_ = false;
            target->structure_loaded = false;
            self->columns_stale_ = false;
            auto& workspace = owner->get_workspace();
            if (!result)
                workspace.show_error("Could not load table structure.");
            else if (result->status == SQL_RESULT_STATUS_DISCONNECTED)
                workspace.show_reconnect_if_needed();
            else
                workspace.show_error(result->message.value_or(""));
            return;
        }
        self->columns_loaded_ = true;
        target->structure_loaded = true;
        self->columns_stale_ = false;
        self->rebuild_columns_from_pending_structure_changes(result->rows ? *result->rows : SQLRowList{});
    };
    auto driver = target->get_driver();
    if (!driver) {
        Glib::signal_idle().connect_once([handle]() { handle(nullptr); });
        return;
    }
    driver->fetch_item_structure(target, handle);
}

// ---- Building the column states --------------------------------------------------------

std::shared_ptr<SQLColumnItem> ItemTreeStructureDropdown::create_structure_column_item(const std::string& name,
                                                                                       const std::string& type,
                                                                                       const RowPtr& row)
{
    return SQLColumnItem::create(name, type, row, owner_->get_item_list(), is_primary_column_row(name, row));
}

bool ItemTreeStructureDropdown::is_tracked_inserted_structure_row(const RowPtr& row) const
{
    if (!row || !row->will_insert)
        return false;
    const auto& inserted = item()->will_insert_columns;
    return std::find(inserted.begin(), inserted.end(), row) != inserted.end();
}

std::shared_ptr<SQLColumnItem> ItemTreeStructureDropdown::find_column_state_by_name(
    const ColumnList& states, const std::optional<std::string>& name)
{
    if (!name)
        return nullptr;
    for (const auto& state : states)
        if (state->get_column_name() == *name)
            return state;
    return nullptr;
}

std::shared_ptr<SQLColumnItem> ItemTreeStructureDropdown::find_column_state_by_row(const ColumnList& states,
                                                                                   const RowPtr& row,
                                                                                   bool value_match)
{
    if (!row)
        return nullptr;
    for (const auto& state : states) {
        const auto& own = state->get_row_data();
        if (own == row)
            return state;
        if (value_match && own && own->compare(row, row->columns()))
            return state;
    }
    return nullptr;
}

std::shared_ptr<SQLColumnItem> ItemTreeStructureDropdown::find_column_state_for_update(
    const ColumnList& states, const RowPtr& row, const std::optional<std::string>& loaded_name,
    const std::optional<std::string>& edited_name)
{
    if (auto found = find_column_state_by_row(states, row, true))
        return found;
    if (auto found = find_column_state_by_name(states, loaded_name))
        return found;
    return find_column_state_by_name(states, edited_name);
}

ItemTreeStructureDropdown::ColumnList ItemTreeStructureDropdown::build_column_states(
    const std::optional<SQLRowList>& fetched)
{
    auto target = item();
    ColumnList reusable;
    for (const auto& child : owner_->children()) {
        auto column = std::dynamic_pointer_cast<SQLColumnItem>(child);
        if (!column)
            continue;
        const auto& row = column->get_row_data();
        if (row && row->will_insert && !is_tracked_inserted_structure_row(row))
            continue;
        reusable.push_back(column);
    }

    ColumnList states;
    if (!fetched) {
        if (auto page_rows = get_structure_rows_from_loaded_table_view()) {
            for (const auto& row : *page_rows) {
                auto name = get_structure_column_display_name(row, true);
                if (!name)
                    continue;
                const std::string type = get_structure_data_type(row, true);
                const bool primary = is_primary_column_row(*name, row);
                if (auto found = find_column_state_by_row(reusable, row, true)) {
                    found->update_display_state(*name, type, row, primary);
                    states.push_back(found);
                } else {
                    states.push_back(SQLColumnItem::create(*name, type, row, owner_->get_item_list(), primary));
                }
            }
            return states;
        }
        states = reusable;
    } else {
        for (const auto& row : *fetched) {
            auto name = get_structure_column_display_name(row, false);
            if (!name)
                continue;
            states.push_back(create_structure_column_item(*name, get_structure_data_type(row, false), row));
        }
    }

    for (const auto& row : target->will_update_columns) {
        const auto loaded_name = get_structure_column_name(row, false);
        const auto edited_name = get_structure_column_display_name(row, true);
        const auto shown = edited_name ? edited_name : loaded_name;
        if (!shown)
            continue;
        const std::string type = get_structure_data_type(row, true);
        if (auto found = find_column_state_for_update(states, row, loaded_name, edited_name))
            found->update_display_state(*shown, type, row, is_primary_column_row(*shown, row));
        else
            states.push_back(create_structure_column_item(*shown, type, row));
    }
    for (const auto& row : target->will_insert_columns) {
        if (row->will_delete)
            continue;
        const auto name = get_structure_column_display_name(row, true);
        if (!name)
            continue;
        const std::string type = get_structure_data_type(row, true);
        if (auto found = find_column_state_by_row(states, row, false))
            found->update_display_state(*name, type, row, is_primary_column_row(*name, row));
        else
            states.push_back(create_structure_column_item(*name, type, row));
    }

    // The pending order of drivers that move columns.
    auto driver = target->get_driver();
    if (states.size() < 2 || target->type != SQL_ITEM_TYPE_TABLE || !driver || !driver->connection ||
        !driver->connection->support_reordering_columns())
        return states;
    SQLRowList base;
    for (const auto& state : states) {
        if (!state->get_row_data())
            return states;
        base.push_back(state->get_row_data());
    }
    ColumnList ordered;
    for (const auto& row : SQLHelper::get_structure_rows_in_pending_order(base)) {
        auto found = find_column_state_by_row(states, row, false);
        if (!found)
            return states;
        ordered.push_back(found);
    }
    if (ordered.size() == states.size())
        states = ordered;
    return states;
}

bool ItemTreeStructureDropdown::column_states_match_children(const ColumnList& states) const
{
    const auto& children = owner_->children();
    if (children.size() != states.size())
        return false;
    for (size_t i = 0; i < states.size(); ++i)
        if (children[i] != states[i])
            return false;
    return true;
}

void ItemTreeStructureDropdown::rebuild_columns_from_pending_structure_changes(const std::optional<SQLRowList>& fetched)
{
    const auto states = build_column_states(fetched);
    if (!fetched && column_states_match_children(states))
        return;
    if (states.empty() && fetched) {
        show_empty_structure_placeholder();
        return;
    }
    replace_children(std::vector<std::shared_ptr<SourceListItem>>(states.begin(), states.end()));
}

void ItemTreeStructureDropdown::invalidate_loaded_columns()
{
    ++load_request_id_;
    loading_columns_ = false;
    columns_stale_ = true;
    columns_loaded_ = false;
    auto target = item();
    target->structure_loaded = false;
    if (!owner_->get_expanded()) {
        show_placeholder("Loading...");
        return;
    }
    if (get_structure_rows_from_loaded_table_view()) {
        columns_loaded_ = true;
        target->structure_loaded = true;
        columns_stale_ = false;
        rebuild_columns_from_pending_structure_changes(std::nullopt);
        return;
    }
    if (target->will_insert) {
        columns_loaded_ = true;
        target->structure_loaded = true;
        columns_stale_ = false;
        rebuild_columns_from_pending_structure_changes(SQLRowList{});
        return;
    }
    load_columns();
}

void ItemTreeStructureDropdown::sync_from_item_changes()
{
    if (columns_loaded_)
        rebuild_columns_from_pending_structure_changes(std::nullopt);
}

// ---- Moving and deleting ----------------------------------------------------------------

bool ItemTreeStructureDropdown::can_reorder_columns() const
{
    auto target = item();
    auto driver = target->get_driver();
    return columns_loaded_ && target->type == SQL_ITEM_TYPE_TABLE && driver && driver->connection &&
           driver->connection->support_reordering_columns();
}

SQLRowList ItemTreeStructureDropdown::get_visible_structure_row_order() const
{
    SQLRowList rows;
    auto& list = owner_->get_item_list();
    auto owner = std::static_pointer_cast<SourceListExpandableItem>(owner_->shared_from_this());
    for (auto row = list.get_first_child(owner); row; row = list.get_next_item(row)) {
        auto column = std::dynamic_pointer_cast<SQLColumnItem>(row);
        if (column && column->get_row_data())
            rows.push_back(column->get_row_data());
    }
    return rows;
}

int32_t ItemTreeStructureDropdown::get_structure_row_original_position(const RowPtr& row)
{
    if (!row)
        return INT32_MAX;
    auto text = row->raw_name("ordinal_position");
    if (!text)
        text = row->raw_name("#");
    if (!text)
        text = row->raw(0);
    if (!text)
        return INT32_MAX;
    // Positions are decimal: "007" is 7, and text that is no whole number
    // (for example "abc" or "7a") sorts after every numbered row.
    std::string value(text->begin(), text->end());
    value.erase(0, value.find_first_not_of(" \t\n\r\f\v"));
    gint64 number = 0;
    if (value.empty() || !g_ascii_string_to_signed(value.c_str(), 10, INT32_MIN, INT32_MAX, &number, nullptr))
        return INT32_MAX;
    return static_cast<int32_t>(number);
}

SQLRowList ItemTreeStructureDropdown::get_base_structure_row_order_for_reorder() const
{
    SQLRowList rows;
    for (const auto& child : owner_->children()) {
        auto column = std::dynamic_pointer_cast<SQLColumnItem>(child);
        if (column && column->get_row_data() && !column->get_row_data()->will_insert)
            rows.push_back(column->get_row_data());
    }
    std::stable_sort(rows.begin(), rows.end(), [](const RowPtr& a, const RowPtr& b) {
        return get_structure_row_original_position(a) < get_structure_row_original_position(b);
    });
    for (const auto& row : item()->will_insert_columns)
        if (!row->will_delete)
            rows.push_back(row);
    return rows;
}

void ItemTreeStructureDropdown::refresh_visible_column_display_states()
{
    for (const auto& child : owner_->children()) {
        auto column = std::dynamic_pointer_cast<SQLColumnItem>(child);
        if (!column || !column->get_row_data())
            continue;
        const auto& row = column->get_row_data();
        auto name = get_structure_column_display_name(row, true);
        if (name)
            column->update_display_state(*name, get_structure_data_type(row, true), row,
                                         is_primary_column_row(*name, row));
    }
}

void ItemTreeStructureDropdown::after_structure_change(bool invalidate)
{
    auto& workspace = owner_->get_workspace();
    auto target = item();
    workspace.reload_loaded_table_structure(target);
    workspace.make_tab_with_item_strong(target);
    workspace.update_sidebar_item(target, invalidate);
}

void ItemTreeStructureDropdown::handle_row_moved(const std::shared_ptr<SourceListItem>& moved)
{
    if (!can_reorder_columns())
        return;
    auto column = std::dynamic_pointer_cast<SQLColumnItem>(moved);
    if (!column || !column->get_row_data())
        return;
    const auto final_order = get_visible_structure_row_order();
    if (final_order.empty())
        return;
    const auto base = get_base_structure_row_order_for_reorder();
    const auto changed = SQLHelper::sync_structure_after_column_to_final_order(final_order, base, column->get_row_data());
    if (changed.empty())
        return;
    auto target = item();
    for (const auto& row : changed)
        if (!row->will_insert)
            target->add_update(row, SQL_ROW_TYPE_STRUCTURE);
    refresh_visible_column_display_states();
    after_structure_change(false);
}

void ItemTreeStructureDropdown::delete_columns(const ColumnList& columns)
{
    auto target = item();
    bool changed = false;
    for (const auto& column : columns) {
        const auto& row = column->get_row_data();
        if (!row)
            continue;
        if (row->will_insert) {
            target->remove_insert(row, SQL_ROW_TYPE_STRUCTURE);
        } else {
            row->will_delete = true;
            target->add_update(row, SQL_ROW_TYPE_STRUCTURE);
        }
        changed = true;
    }
    if (!changed)
        return;
    const auto base = get_base_structure_row_order_for_reorder();
    SQLHelper::retarget_deleted_columns(base, base);
    SQLHelper::retarget_deleted_columns(base, target->will_update_columns);
    SQLHelper::retarget_deleted_columns(base, target->will_insert_columns);
    after_structure_change(true);
}

} // namespace Ostrel::Layouts
