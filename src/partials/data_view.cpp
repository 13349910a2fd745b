#include "partials/data_view.hpp"

#include "drivers/sql_helper_structure_order.hpp"
#include "models/connection_model.hpp"
#include "models/driver_model.hpp"
#include "services/setting_service.hpp"

#include <algorithm>
#include <unordered_map>

namespace Ostrel::Partials {

// One tree-view column of the grid and what it shows.
struct DataView::ColumnBinding {
    DataView* grid = nullptr;
    // Null for the row-number column.
    std::shared_ptr<SQLColumn> column;
    Gtk::TreeViewColumn* tree_column = nullptr;
    Gtk::CellRendererText* renderer = nullptr;
    CellTextKind kind = OSTREL_PARTIALS_CELL_TEXT_KIND_TEXT;
};

// The cell data function of every grid column: reads the row straight from
// the result (no copy of the text) and picks the colours of its state.
struct DataViewCellData {
    static constexpr size_t DISPLAY_LIMIT = 1024;

    static int model_index(DataView& grid, GtkTreeModel* model, GtkTreeIter* iter, int& view_index)
    {
        GtkTreeIter child;
        GtkTreeIter* grid_iter = iter;
        if (grid.store_filter_ && model == GTK_TREE_MODEL(grid.store_filter_->gobj())) {
            gtk_tree_model_filter_convert_iter_to_child_iter(GTK_TREE_MODEL_FILTER(model), &child, iter);
            grid_iter = &child;
            GtkTreePath* path = gtk_tree_model_get_path(model, iter);
            view_index = path ? gtk_tree_path_get_indices(path)[0] : 0;
            gtk_tree_path_free(path);
            const int index = grid.custom_tree_model_->row_index_of(grid_iter);
            return index;
        }
        const int index = grid.custom_tree_model_->row_index_of(grid_iter);
        view_index = index;
        return index;
    }

    static void set_display_text(GtkCellRenderer* cell, std::string_view text, bool truncate)
    {
        static thread_local std::string buffer;
        if (truncate && text.size() > DISPLAY_LIMIT) {
            const char* start = text.data();
            const char* cut = g_utf8_find_prev_char(start, start + DISPLAY_LIMIT);
            buffer.assign(start, cut ? static_cast<size_t>(cut - start) : DISPLAY_LIMIT);
            buffer += "…";
        } else {
            buffer.assign(text.data(), text.size());
        }
        if (truncate) {
            std::replace(buffer.begin(), buffer.end(), '\n', ' ');
        }
        g_object_set(cell, "text", buffer.c_str(), nullptr);
    }

    static void render(GtkTreeViewColumn*, GtkCellRenderer* cell, GtkTreeModel* model, GtkTreeIter* iter,
                       gpointer data)
    {
        auto* binding = static_cast<DataView::ColumnBinding*>(data);
        DataView& grid = *binding->grid;
        if (!grid.custom_tree_model_) {
            return;
        }
        int view_index = 0;
        const int index = model_index(grid, model, iter, view_index);
        auto row = grid.custom_tree_model_->get_row_at(index);
        const Gdk::RGBA& base = !grid.alternating_rows ? grid.cell_bg_plain
                                : (view_index % 2 == 0) ? grid.cell_bg
                                                        : grid.cell_bg_alternating;
        if (!binding->column) {
            char number[16];
            snprintf(number, sizeof number, "%d", index + 1);
            g_object_set(cell, "text", number, "cell-background-rgba", grid.cell_bg.gobj(), "foreground-rgba",
                         grid.cell_fg_row_number.gobj(), nullptr);
            return;
        }
        if (!row) {
            g_object_set(cell, "text", "", nullptr);
            return;
        }
        const auto col = static_cast<uint32_t>(binding->column->index);
        const Gdk::RGBA* background = &base;
        // Only cells that exist as field objects can hold an edit; reading the
        // others must not turn them into objects.
        const SQLField* field = row->fields.existing(col);
        if (row->will_delete) {
            background = &grid.cell_bg_red;
        } else if (row->will_insert) {
            background = &grid.cell_bg_green;
        } else if (field && field->is_modified) {
            background = &grid.cell_bg_yellow;
        }
        const Gdk::RGBA* foreground = &grid.cell_fg;
        switch (binding->kind) {
        case OSTREL_PARTIALS_CELL_TEXT_KIND_NUMBER:
            foreground = &grid.cell_fg_number;
            break;
        case OSTREL_PARTIALS_CELL_TEXT_KIND_DATE_TIME:
            foreground = &grid.cell_fg_date_time;
            break;
        case OSTREL_PARTIALS_CELL_TEXT_KIND_LINK:
            foreground = &grid.cell_fg_link;
            break;
        default:
            break;
        }
        std::optional<std::string_view> text;
        std::optional<std::string> staged;
        SQLFieldType form = SQL_FIELD_TYPE_TEXT;
        std::optional<std::string> constant;
        if (field && field->is_modified) {
            constant = field->constant();
            if (!constant) {
                staged = field->edited_data();
                form = field->edited_type.value_or(field->type);
                if (staged) {
                    text = *staged;
                }
            }
        } else {
            text = row->stored_view(col);
            form = row->stored_type(col);
        }
        if (constant) {
            set_display_text(cell, *constant, false);
            foreground = &grid.cell_fg_secondary;
        } else if (!text) {
            g_object_set(cell, "text", "NULL", nullptr);
            foreground = &grid.cell_fg_secondary;
        } else if (form == SQL_FIELD_TYPE_HEX) {
            const std::string label = DataView::binary_label(std::string(*text));
            g_object_set(cell, "text", label.c_str(), nullptr);
            foreground = &grid.cell_fg_secondary;
        } else if (text->empty() && grid.show_empty_placeholder) {
            g_object_set(cell, "text", "EMPTY", nullptr);
            foreground = &grid.cell_fg_secondary;
        } else {
            set_display_text(cell, *text, grid.options.truncate_text);
        }
        g_object_set(cell, "cell-background-rgba", background->gobj(), "foreground-rgba", foreground->gobj(),
                     nullptr);
    }
};

namespace {

// The provider every grid shares: one screen-wide provider while any grid
// exists, removed with the last one.
Glib::RefPtr<Gtk::CssProvider> shared_provider;
int shared_provider_users = 0;

long utf8_length(std::string_view text)
{
    return g_utf8_strlen(text.data(), static_cast<gssize>(text.size()));
}

} // namespace

std::shared_ptr<DataViewColumnOrderSnapshot> DataViewColumnOrderSnapshot::create(
    const std::string& query, std::shared_ptr<SQLColumnList> columns, std::shared_ptr<std::vector<int>> visual_order)
{
    if (!columns) {
        g_warning("DataViewColumnOrderSnapshot::create: assertion '%s' failed", "columns != NULL");
        return nullptr;
    }
    if (!visual_order) {
        g_warning("DataViewColumnOrderSnapshot::create: assertion '%s' failed", "visual_order != NULL");
        return nullptr;
    }
    auto snapshot = std::make_shared<DataViewColumnOrderSnapshot>();
    snapshot->query = query;
    snapshot->columns = std::move(columns);
    snapshot->visual_order = std::move(visual_order);
    return snapshot;
}

// ---- Construction ----

DataView* DataView::create(DataViewHost* host)
{
    if (host == nullptr) {
        g_warning("DataView::create: assertion '%s' failed", "workspace != NULL");
        return nullptr;
    }
    return Gtk::manage(new DataView(host));
}

DataView::DataView(DataViewHost* host)
    : Glib::ObjectBase("OstrelPartialsDataView")
    , Gtk::TreeView()
    , cell_bg(parse_rgba("rgb(255,255,255)"))
    , cell_bg_alternating(parse_rgba("rgb(240,240,240)"))
    , cell_bg_plain(parse_rgba("rgb(255,255,255)"))
    , cell_bg_red(parse_rgba("rgb(255,137,137)"))
    , cell_bg_yellow(parse_rgba("rgb(255,255,117)"))
    , cell_bg_green(parse_rgba("rgb(114,242,114)"))
    , cell_fg(parse_rgba("rgb(64,64,64)"))
    , cell_fg_secondary(parse_rgba("rgb(162,162,162)"))
    , cell_fg_row_number(parse_rgba("rgb(162,162,162)"))
    , cell_fg_number(parse_rgba("rgb(64,64,64)"))
    , cell_fg_date_time(parse_rgba("rgb(64,64,64)"))
    , cell_fg_link(parse_rgba("rgb(64,64,64)"))
    , cell_range_color(parse_rgba("rgb(10,98,248)"))
    , workspace_(host)
    , can_replace_(*this, "can-replace", false, "can-replace", "The grid can replace search matches",
                   Glib::PARAM_READABLE)
    , search_visible_(*this, "search-visible", false)
{
    build_ui();
}

DataView::~DataView()
{
    selection_sync_.disconnect();
    for (auto& connection : setting_connections_) {
        connection.disconnect();
    }
    if (css_provider_) {
        css_provider_.reset();
        if (--shared_provider_users == 0 && shared_provider) {
            if (auto screen = Gdk::Screen::get_default()) {
                Gtk::StyleContext::remove_provider_for_screen(screen, shared_provider);
            }
            shared_provider.reset();
        }
    }
}

Glib::RefPtr<Gtk::CssProvider> DataView::shared_style_provider()
{
    return shared_provider;
}

void DataView::build_ui()
{
    set_name("data-view");
    // One provider for all grids: the generated sheet is the same for every
    // grid, so adding one per grid would only pile providers up on the screen.
    if (!shared_provider) {
        shared_provider = Gtk::CssProvider::create();
        if (auto screen = Gdk::Screen::get_default()) {
            Gtk::StyleContext::add_provider_for_screen(screen, shared_provider, GTK_STYLE_PROVIDER_PRIORITY_USER);
        }
    }
    ++shared_provider_users;
    css_provider_ = shared_provider;

    set_grid_lines(Gtk::TREE_VIEW_GRID_LINES_BOTH);
    columns_to_show.clear();
    current_columns_.clear();
    set_enable_search(false);
    set_fixed_height_mode(true);
    get_selection()->set_mode(Gtk::SELECTION_MULTIPLE);
    get_selection()->signal_changed().connect(sigc::mem_fun(*this, &DataView::queue_selection_sync));
    set_rubber_banding(true);

    update_style();

    if (auto service = Services::SettingService::instance()) {
        auto restyle = sigc::mem_fun(*this, &DataView::update_style);
        setting_connections_.push_back(service->signal_theme_changed().connect(restyle));
        setting_connections_.push_back(service->signal_data_table_font_changed().connect(restyle));
        setting_connections_.push_back(service->signal_data_table_font_size_changed().connect(restyle));
        setting_connections_.push_back(service->signal_data_table_padding_changed().connect(restyle));
        setting_connections_.push_back(
            service->signal_alternating_rows_changed().connect(sigc::mem_fun(*this, &DataView::sync_table_settings)));
        setting_connections_.push_back(
            service->signal_table_scrollers_changed().connect(sigc::mem_fun(*this, &DataView::apply_scroller_style)));
        setting_connections_.push_back(
            service->signal_settings_changed().connect(sigc::mem_fun(*this, &DataView::sync_table_settings)));
    }
    sync_table_settings();
    signal_parent_changed().connect([this](Gtk::Widget*) { apply_scroller_style(); });
    // The tree view moves its focus column only after "cursor-changed": the
    // follower reads the cursor once the move is complete.
    signal_cursor_changed().connect([this]() {
        Glib::signal_idle().connect_once(sigc::mem_fun(*this, &DataView::quick_look_follow));
    });
}

// ---- Selection ----

void DataView::queue_selection_sync()
{
    if (suspend_selection_sync_ || selection_sync_.connected()) {
        return;
    }
    selection_sync_ =
        Glib::signal_idle().connect(sigc::mem_fun(*this, &DataView::run_selection_sync), Glib::PRIORITY_DEFAULT_IDLE);
}

bool DataView::run_selection_sync()
{
    selection_sync_.disconnect();
    on_selection();
    return false;
}

std::vector<int> DataView::get_selected_model_indexes() const
{
    std::vector<int> indexes;
    auto selection = const_cast<DataView*>(this)->get_selection();
    for (const auto& path : selection->get_selected_rows()) {
        const auto model_path = get_original_path(path);
        if (!model_path.empty()) {
            indexes.push_back(model_path[0]);
        }
    }
    return indexes;
}

void DataView::on_selection()
{
    auto item = get_item();
    const SQLRowList rows = get_selected_rows_data();
    if (options.update_right_sidebar && workspace_) {
        workspace_->update_right_sidebar(rows, item, type);
    }
    if (type == SQL_ROW_TYPE_TRIGGER) {
        trigger_rows_selected_.emit(rows);
    }
}

void DataView::update_selected_rows()
{
    auto item = get_item();
    if (!item) {
        return;
    }
    const auto indexes = get_selected_model_indexes();
    for (int index : indexes) {
        if (custom_tree_model_) {
            custom_tree_model_->row_changed_at(index);
        }
    }
    if (!indexes.empty()) {
        update_pending_change_state(item, false);
    }
}

// ---- Columns and scrolling ----

SQLColumnList DataView::get_columns_to_show() const
{
    if (!result || !result->columns) {
        return {};
    }
    const SQLColumnList& all = *result->columns;
    if (columns_to_show.empty()) {
        return all;
    }
    std::set<std::string> retained;
    for (const auto& requested : columns_to_show) {
        std::string name = requested;
        const auto first = name.find_first_not_of(" \t\n\r\f\v");
        const auto last = name.find_last_not_of(" \t\n\r\f\v");
        name = first == std::string::npos ? std::string() : name.substr(first, last - first + 1);
        for (const auto& column : all) {
            if (column && column->name == name) {
                retained.insert(name);
                break;
            }
        }
    }
    if (retained.empty()) {
        return all;
    }
    SQLColumnList shown;
    for (const auto& column : all) {
        if (column && retained.count(column->name) > 0) {
            shown.push_back(column);
        }
    }
    return shown;
}

bool DataView::scroll_to_start()
{
    if (auto adjustment = get_vadjustment()) {
        adjustment->set_value(0);
    }
    return false;
}

bool DataView::scroll_to_end()
{
    if (auto adjustment = get_vadjustment()) {
        adjustment->set_value(adjustment->get_upper() - adjustment->get_page_size());
    }
    return false;
}

void DataView::scroll_to_end_later()
{
    Glib::signal_timeout().connect_once([this]() { scroll_to_end(); }, 100);
}

void DataView::refresh_visible_rows()
{
    if (!custom_tree_model_ || !get_model()) {
        return;
    }
    Gtk::TreeModel::Path first;
    Gtk::TreeModel::Path last;
    if (!get_visible_range(first, last) || first.empty() || last.empty()) {
        return;
    }
    int from = first[0];
    int to = last[0];
    if (from > to) {
        std::swap(from, to);
    }
    for (int position = from; position <= to; ++position) {
        Gtk::TreeModel::Path path;
        path.push_back(position);
        const auto model_path = get_original_path(path);
        if (!model_path.empty()) {
            custom_tree_model_->row_changed_at(model_path[0]);
        }
    }
}

// ---- In-result search state ----

void DataView::refresh_search_terms()
{
    if (result_search_match_case_) {
        search_needle_ = result_search_content_;
    } else {
        search_needle_ = Glib::ustring(result_search_content_).lowercase();
    }
    search_operator_ = Glib::ustring(result_search_operator_).lowercase();
}

void DataView::update_search_keyword(const std::string& keyword)
{
    column_search_keyword_ = keyword;
}

void DataView::update_search_result_options(const std::string& column, const std::string& op,
                                            const std::string& content)
{
    result_search_column_ = column;
    result_search_operator_ = op;
    result_search_content_ = content;
    refresh_search_terms();
}

void DataView::update_search_column(const std::string& keyword)
{
    result_search_column_ = keyword;
}

void DataView::update_search_operator(const std::string& keyword)
{
    result_search_operator_ = keyword;
    refresh_search_terms();
}

void DataView::update_search_content(const std::string& keyword)
{
    result_search_content_ = keyword;
    refresh_search_terms();
}

void DataView::update_search_match_case(bool match_case)
{
    result_search_match_case_ = match_case;
    refresh_search_terms();
}

void DataView::update_search_replace_content(const std::string& keyword)
{
    result_replace_content_ = keyword;
}

void DataView::reset_search_result_options()
{
    result_search_column_.clear();
    result_search_operator_.clear();
    result_search_content_.clear();
    result_search_match_case_ = false;
    refresh_search_terms();
}

void DataView::refilter()
{
    if (!custom_tree_model_) {
        return;
    }
    suspend_selection_sync_ = true;
    const int count = custom_tree_model_->get_total_row_count();
    if (search_needle_.empty()) {
        row_visibility_.assign(static_cast<size_t>(count), OSTREL_PARTIALS_DATA_VIEW_ROW_VISIBILITY_VISIBLE);
        if (store_filter_) {
            store_filter_.reset();
            set_model(custom_tree_model_);
        }
        suspend_selection_sync_ = false;
        return;
    }
    SQLColumnList columns;
    for (const auto& column : get_columns_to_show()) {
        if (result_search_column_.empty() || column->name == result_search_column_) {
            columns.push_back(column);
        }
    }
    row_visibility_.assign(static_cast<size_t>(count), OSTREL_PARTIALS_DATA_VIEW_ROW_VISIBILITY_HIDDEN);
    for (int index = 0; index < count; ++index) {
        auto row = custom_tree_model_->get_row_at(index);
        if (!row) {
            continue;
        }
        for (const auto& column : columns) {
            auto text = row->last_raw(static_cast<uint32_t>(column->index));
            if (!text) {
                continue;
            }
            const std::string hay = result_search_match_case_ ? *text : std::string(Glib::ustring(*text).lowercase());
            if (hay.find(search_needle_) != std::string::npos) {
                row_visibility_[static_cast<size_t>(index)] = OSTREL_PARTIALS_DATA_VIEW_ROW_VISIBILITY_VISIBLE;
                break;
            }
        }
    }
    store_filter_ = Gtk::TreeModelFilter::create(custom_tree_model_);
    store_filter_->set_visible_func([this](const Gtk::TreeModel::const_iterator& iter) {
        const int index = custom_tree_model_->row_index_of(iter.gobj());
        return index >= 0 && static_cast<size_t>(index) < row_visibility_.size() &&
               row_visibility_[static_cast<size_t>(index)] == OSTREL_PARTIALS_DATA_VIEW_ROW_VISIBILITY_VISIBLE;
    });
    set_model(store_filter_);
    suspend_selection_sync_ = false;
}

// ---- Loading and mapping ----

std::shared_ptr<SQLItem> DataView::get_item() const
{
    if (!result || result->missing_key) {
        return nullptr;
    }
    return result->item;
}

std::shared_ptr<SQLRow> DataView::get_row_at(int index) const
{
    if (!custom_tree_model_) {
        return nullptr;
    }
    return custom_tree_model_->get_row_at(index);
}

Gtk::TreeModel::Path DataView::get_original_path(const Gtk::TreeModel::Path& path) const
{
    if (store_filter_) {
        return store_filter_->convert_path_to_child_path(path);
    }
    return path;
}

Gtk::TreeModel::Path DataView::get_view_path(int model_index) const
{
    Gtk::TreeModel::Path path;
    path.push_back(model_index);
    if (store_filter_) {
        return store_filter_->convert_child_path_to_path(path);
    }
    return path;
}

int DataView::measure_column_width(const SQLColumn& column) const
{
    if (fixed_column_width) {
        return *fixed_column_width;
    }
    long longest = utf8_length(column.name);
    if (result && result->rows) {
        // A sample is enough to size a column; the user widens it at will.
        const size_t sample = std::min<size_t>(result->rows->size(), 500);
        for (size_t i = 0; i < sample; ++i) {
            const auto& row = (*result->rows)[i];
            if (auto text = row ? row->stored_view(static_cast<uint32_t>(column.index)) : std::nullopt) {
                longest = std::max(longest, utf8_length(*text));
            }
        }
    }
    const long width = 7 * longest + 25;
    return static_cast<int>(std::min<long>(width, options.max_column_size));
}

void DataView::build_columns(const SQLColumnList& columns)
{
    remove_all_columns();
    bindings_.clear();
    data_columns_.clear();
    row_number_column_ = nullptr;
    const int padding = [] {
        auto service = Services::SettingService::instance();
        return service && service->settings ? static_cast<int>(service->settings->get_data_table_padding()) : 12;
    }();
    auto add = [&](const std::shared_ptr<SQLColumn>& column) {
        auto binding = std::make_unique<ColumnBinding>();
        binding->grid = this;
        binding->column = column;
        auto* renderer = Gtk::make_managed<Gtk::CellRendererText>();
        auto* tree_column = Gtk::make_managed<Gtk::TreeViewColumn>(column ? column->name : std::string());
        // The header shows the name as it is: the column's own title would
        // take an underscore ("customer_id") for a mnemonic mark.
        auto* header = Gtk::make_managed<Gtk::Label>(column ? column->name : std::string());
        header->show();
        tree_column->set_widget(*header);
        tree_column->pack_start(*renderer, true);
        tree_column->set_sizing(Gtk::TREE_VIEW_COLUMN_FIXED);
        gtk_tree_view_column_set_cell_data_func(tree_column->gobj(), GTK_CELL_RENDERER(renderer->gobj()),
                                                &DataViewCellData::render, binding.get(), nullptr);
        binding->tree_column = tree_column;
        binding->renderer = renderer;
        if (column) {
            tree_column->set_fixed_width(measure_column_width(*column));
            tree_column->set_resizable(options.allow_column_resize);
            tree_column->set_reorderable(options.allow_column_reorder);
            renderer->set_fixed_size(-1, 2 * padding);
            renderer->property_ellipsize() = Pango::ELLIPSIZE_END;
            if (column->is_numeric() || column->is_money()) {
                binding->kind = OSTREL_PARTIALS_CELL_TEXT_KIND_NUMBER;
            } else if (column->is_date_time()) {
                binding->kind = OSTREL_PARTIALS_CELL_TEXT_KIND_DATE_TIME;
            } else if (foreign_key_columns_.count(column->name) > 0) {
                binding->kind = OSTREL_PARTIALS_CELL_TEXT_KIND_LINK;
            }
            if (binding->kind == OSTREL_PARTIALS_CELL_TEXT_KIND_NUMBER || right_aligned_columns.count(column->name)) {
                renderer->property_xalign() = 1.0f;
            }
            const bool editable = options.allow_editing && !column->is_read_only && !is_read_only_check_column(column);
            renderer->property_editable() = editable;
            const int col_index = column->index;
            renderer->signal_edited().connect([this, col_index](const Glib::ustring& path, const Glib::ustring& text) {
                on_cell_edited(path, text, col_index);
            });
            renderer->signal_editing_started().connect(
                [this, col_index](Gtk::CellEditable* editable_cell, const Glib::ustring& path) {
                    on_editing_started(editable_cell, path, col_index);
                });
            renderer->signal_editing_canceled().connect([this]() {
                current_editing_entry_ = nullptr;
                current_editing_row_ = -1;
                current_editing_col_ = -1;
            });
            data_columns_.push_back(tree_column);
        } else {
            tree_column->set_fixed_width(options.allow_column_reorder ? 40 : 30);
            renderer->property_xalign() = 1.0f;
            renderer->set_fixed_size(-1, 2 * padding);
            row_number_column_ = tree_column;
        }
        append_column(*tree_column);
        bindings_.push_back(std::move(binding));
    };
    if (show_row_number) {
        add(nullptr);
    }
    for (const auto& column : columns) {
        if (column) {
            add(column);
        }
    }
    // An empty last column takes the spare width, so that the last data
    // column keeps its own.
    if (!data_columns_.empty()) {
        auto* filler = Gtk::make_managed<Gtk::TreeViewColumn>("");
        auto* renderer = Gtk::make_managed<Gtk::CellRendererText>();
        renderer->set_fixed_size(-1, 2 * padding);
        filler->pack_start(*renderer, true);
        filler->set_sizing(Gtk::TREE_VIEW_COLUMN_FIXED);
        filler->set_fixed_width(1);
        filler->set_expand(true);
        append_column(*filler);
    }
    current_columns_.clear();
    for (const auto& column : columns) {
        if (column) {
            current_columns_.push_back(column->name);
        }
    }
    show_row_number_setting_changed = false;
}

void DataView::set_grid_model(Glib::RefPtr<Models::DataViewTreeModel> model)
{
    store_filter_.reset();
    custom_tree_model_ = std::move(model);
    row_visibility_.assign(custom_tree_model_ ? static_cast<size_t>(custom_tree_model_->get_total_row_count()) : 0,
                           OSTREL_PARTIALS_DATA_VIEW_ROW_VISIBILITY_VISIBLE);
    if (custom_tree_model_) {
        set_model(custom_tree_model_);
    } else {
        unset_model();
    }
}

void DataView::load_data()
{
    suspend_selection_sync_ = true;
    cancel_active_editing();
    clear_cell_range();
    unset_model();
    custom_tree_model_.reset();
    store_filter_.reset();

    const SQLColumnList shown = get_columns_to_show();
    std::vector<std::string> names;
    for (const auto& column : shown) {
        if (column) {
            names.push_back(column->name);
        }
    }
    if (options.always_reload_columns || show_row_number_setting_changed || names != current_columns_ ||
        data_columns_.size() != names.size()) {
        build_columns(shown);
    } else {
        // The same columns: keep widths and order, and point every binding
        // at the column objects of the result now shown.
        size_t next = 0;
        for (auto& binding : bindings_) {
            if (binding->column && next < shown.size()) {
                binding->column = shown[next++];
            }
        }
    }
    reload_data(false, false);
    suspend_selection_sync_ = false;
}

void DataView::reload_data(bool approve, bool rows_moved)
{
    (void)rows_moved;
    const bool was_suspended = suspend_selection_sync_;
    suspend_selection_sync_ = true;
    if (!result || !result->columns) {
        set_grid_model({});
        suspend_selection_sync_ = was_suspended;
        return;
    }
    if (!result->rows) {
        result->rows.emplace();
    }
    if (approve) {
        for (auto& row : *result->rows) {
            if (row) {
                row->approve();
            }
        }
    }
    std::shared_ptr<SQLRowList> rows(result, &*result->rows);
    auto shown = std::make_shared<const SQLColumnList>(get_columns_to_show());
    set_grid_model(Models::DataViewTreeModel::create(rows, shown, false, get_item(), type));
    if (type == SQL_ROW_TYPE_STRUCTURE) {
        original_structure_row_order_ = *result->rows;
    }
    // An open Quick Look on this grid follows the new rows.
    if (workspace_) {
        if (auto* quick_look = workspace_->get_quick_look(); quick_look && quick_look->get_origin() == this) {
            quick_look->origin_reloaded(quick_look->get_is_detached() ? reloaded_row(quick_look->get_row())
                                                                      : nullptr);
        }
    }
    suspend_selection_sync_ = was_suspended;
}

SQLColumnList DataView::get_columns_in_visual_order() const
{
    const SQLColumnList shown = get_columns_to_show();
    SQLColumnList ordered;
    for (auto* column : const_cast<DataView*>(this)->get_columns()) {
        if (auto sql_column = get_sql_column_for_treeview_column(column)) {
            ordered.push_back(sql_column);
        }
    }
    if (ordered.size() != shown.size()) {
        return shown;
    }
    return ordered;
}

std::vector<Gtk::TreeViewColumn*> DataView::get_visible_data_columns() const
{
    std::vector<Gtk::TreeViewColumn*> visible;
    for (auto* column : const_cast<DataView*>(this)->get_columns()) {
        if (column->get_visible() &&
            std::find(data_columns_.begin(), data_columns_.end(), column) != data_columns_.end()) {
            visible.push_back(column);
        }
    }
    return visible;
}

std::shared_ptr<SQLColumn> DataView::get_sql_column_for_treeview_column(Gtk::TreeViewColumn* column) const
{
    for (const auto& binding : bindings_) {
        if (binding->tree_column == column) {
            return binding->column;
        }
    }
    return nullptr;
}

int DataView::visual_index_of_column(Gtk::TreeViewColumn* column) const
{
    const auto visible = get_visible_data_columns();
    const auto found = std::find(visible.begin(), visible.end(), column);
    return found == visible.end() ? -1 : static_cast<int>(found - visible.begin());
}

void DataView::set_cell_range(std::shared_ptr<CellRange> range)
{
    if (range && range->equals(cell_range_)) {
        return;
    }
    cell_range_ = std::move(range);
    queue_draw();
}

void DataView::clear_cell_range()
{
    if (cell_range_) {
        cell_range_.reset();
        queue_draw();
    }
}

bool DataView::get_cell_range_selection(std::vector<int>& row_indexes, SQLColumnList& columns) const
{
    row_indexes.clear();
    columns.clear();
    if (!result || !custom_tree_model_ || !cell_range_ || !get_model()) {
        return false;
    }
    const int view_rows = get_model()->children().size();
    if (view_rows == 0) {
        return false;
    }
    const auto visible = get_visible_data_columns();
    for (int position = std::max(0, cell_range_->get_left());
         position <= cell_range_->get_right() && position < static_cast<int>(visible.size()); ++position) {
        if (auto column = get_sql_column_for_treeview_column(visible[static_cast<size_t>(position)])) {
            columns.push_back(column);
        }
    }
    for (int row = std::max(0, cell_range_->get_top()); row <= cell_range_->get_bottom() && row < view_rows; ++row) {
        Gtk::TreeModel::Path path;
        path.push_back(row);
        const auto model_path = get_original_path(path);
        if (!model_path.empty()) {
            row_indexes.push_back(model_path[0]);
        }
    }
    if (row_indexes.empty() || columns.empty()) {
        row_indexes.clear();
        columns.clear();
        return false;
    }
    return true;
}

bool DataView::get_active_cell(int& view_row, int& position) const
{
    view_row = -1;
    position = -1;
    if (!get_model() || get_visible_data_columns().empty()) {
        return false;
    }
    Gtk::TreeModel::Path path;
    Gtk::TreeViewColumn* column = nullptr;
    const_cast<DataView*>(this)->get_cursor(path, column);
    if (!path.empty() && column != nullptr && visual_index_of_column(column) >= 0) {
        view_row = path[0];
        position = visual_index_of_column(column);
        return true;
    }
    if (cell_range_) {
        view_row = cell_range_->active_row;
        position = cell_range_->active_column;
        return true;
    }
    return false;
}

void DataView::on_editing_started(Gtk::CellEditable* editable, const Glib::ustring& path, int col_index)
{
    current_editing_entry_ = editable;
    const auto model_path = get_original_path(Gtk::TreeModel::Path(path));
    current_editing_row_ = model_path.empty() ? -1 : model_path[0];
    current_editing_col_ = col_index;
    if (auto* entry = dynamic_cast<Gtk::Entry*>(editable)) {
        // The editor starts from the full value, not from the shortened display.
        if (auto row = get_row_at(current_editing_row_)) {
            entry->set_text(inline_value(get_item(), row, col_index).value_or(""));
        }
    }
}

void DataView::on_cell_edited(const Glib::ustring& path, const Glib::ustring& text, int col_index)
{
    current_editing_entry_ = nullptr;
    current_editing_row_ = -1;
    current_editing_col_ = -1;
    const auto model_path = get_original_path(Gtk::TreeModel::Path(path));
    if (model_path.empty()) {
        return;
    }
    row_edited(model_path[0], col_index, text);
}

void DataView::cancel_active_editing()
{
    if (auto* editable = current_editing_entry_) {
        current_editing_entry_ = nullptr;
        g_object_set(editable->gobj(), "editing-canceled", TRUE, nullptr);
        editable->editing_done();
        editable->remove_widget();
    }
    current_editing_row_ = -1;
    current_editing_col_ = -1;
}

void DataView::commit_active_editing()
{
    if (auto* editable = current_editing_entry_) {
        editable->editing_done();
        if (current_editing_entry_ == editable) {
            current_editing_entry_ = nullptr;
        }
        editable->remove_widget();
    }
}

bool DataView::supports_structure_row_reorder() const
{
    if (type != SQL_ROW_TYPE_STRUCTURE || !result) {
        return false;
    }
    auto item = get_item();
    if (!item || item->type != SQL_ITEM_TYPE_TABLE) {
        return false;
    }
    auto driver = result_driver();
    return driver && driver->support_reordering_columns();
}

void DataView::apply_structure_row_move(const std::shared_ptr<SQLRow>& row, int target)
{
    if (!supports_structure_row_reorder() || !row || !result || !result->rows) {
        return;
    }
    SQLRowList order = SQLHelper::get_structure_rows_in_pending_order(*result->rows);
    const auto found = std::find(order.begin(), order.end(), row);
    if (found == order.end()) {
        return;
    }
    order.erase(found);
    target = std::clamp(target, 0, static_cast<int>(order.size()));
    order.insert(order.begin() + target, row);
    const SQLRowList& base = original_structure_row_order_.empty() ? *result->rows : original_structure_row_order_;
    auto item = get_item();
    for (const auto& changed : SQLHelper::sync_structure_after_column_to_final_order(order, base, row)) {
        if (item) {
            item->add_update(changed, SQL_ROW_TYPE_STRUCTURE);
        }
    }
    *result->rows = order;
    suspend_selection_sync_ = true;
    reload_data(false, true);
    suspend_selection_sync_ = false;
    if (item) {
        update_pending_change_state(item, true);
    }
}

void DataView::retarget_deleted_columns(const std::shared_ptr<SQLItem>& item)
{
    if (type != SQL_ROW_TYPE_STRUCTURE || !result || !result->rows || !item) {
        return;
    }
    const SQLRowList& base = *result->rows;
    SQLHelper::retarget_deleted_columns(base, base);
    SQLHelper::retarget_deleted_columns(base, item->will_update_columns);
    SQLHelper::retarget_deleted_columns(base, item->will_insert_columns);
}

std::optional<std::string> DataView::inline_value(const std::shared_ptr<SQLItem>& item,
                                                  const std::shared_ptr<SQLRow>& row, int col_index) const
{
    if (!row) {
        return std::nullopt;
    }
    if (type == SQL_ROW_TYPE_DATA && item) {
        if (auto field = item->pending_data_field(row, col_index)) {
            return field->edited_data();
        }
    }
    return row->last_raw(static_cast<uint32_t>(col_index));
}

std::string DataView::get_db_driver() const
{
    if (!result || !result->driver || !result->driver->conn) {
        return {};
    }
    return result->driver->conn->get_db_driver().value_or("");
}

std::shared_ptr<SQLProtocol> DataView::result_driver() const
{
    if (!result || !result->driver) {
        return nullptr;
    }
    return result->driver->connection;
}

Gtk::Window* DataView::host_window() const
{
    return workspace_ ? workspace_->get_window() : nullptr;
}

// ---- Keys, pointer and drawing ----

bool DataView::on_key_press_event(GdkEventKey* event)
{
    const auto modifiers = event->state & gtk_accelerator_get_default_mod_mask();
    const bool ctrl = modifiers == GDK_CONTROL_MASK;
    const bool ctrl_shift = modifiers == (GDK_CONTROL_MASK | GDK_SHIFT_MASK);
    const guint key = gdk_keyval_to_lower(event->keyval);
    if (current_editing_entry_ == nullptr) {
        if (ctrl && key == GDK_KEY_c) {
            copy_selected_rows();
            return true;
        }
        if (ctrl_shift && key == GDK_KEY_c) {
            copy_selected_cells();
            return true;
        }
        if (ctrl && key == GDK_KEY_v) {
            paste_rows();
            return true;
        }
        if (ctrl_shift && key == GDK_KEY_v) {
            paste_to_selected_cells();
            return true;
        }
        if (ctrl && key == GDK_KEY_x) {
            cut_selected_rows();
            return true;
        }
        if (modifiers == 0 && (key == GDK_KEY_Delete || key == GDK_KEY_KP_Delete || key == GDK_KEY_BackSpace)) {
            delete_rows();
            return true;
        }
        if (ctrl && (key == GDK_KEY_Return || key == GDK_KEY_KP_Enter || key == GDK_KEY_ISO_Enter) &&
            open_quick_look_from_keyboard()) {
            return true;
        }
    }
    return Gtk::TreeView::on_key_press_event(event);
}

bool DataView::on_button_press_event(GdkEventButton* event)
{
    if (event->type == GDK_BUTTON_PRESS && event->button == 2) {
        show_quick_look(event);
        return true;
    }
    Gtk::TreeModel::Path path;
    Gtk::TreeViewColumn* column = nullptr;
    int cell_x = 0;
    int cell_y = 0;
    const bool on_cell = get_path_at_pos(static_cast<int>(event->x), static_cast<int>(event->y), path, column,
                                         cell_x, cell_y);
    const int position = on_cell ? visual_index_of_column(column) : -1;
    if (event->type == GDK_2BUTTON_PRESS && event->button == 1 && on_cell && position >= 0) {
        auto sql_column = get_sql_column_for_treeview_column(column);
        if (sql_column && is_binary_column(sql_column)) {
            open_quick_look(path, column, OSTREL_LAYOUTS_QUICK_LOOK_DIALOG_MODE_AUTO);
            return true;
        }
        if (sql_column && is_structure_check_column(sql_column)) {
            show_check_message(check_edit_message());
            return true;
        }
    }
    if (event->type == GDK_BUTTON_PRESS && event->button == 1 && on_cell && position >= 0) {
        // A click starts a cell range at the cell; a Shift click extends it.
        if ((event->state & GDK_SHIFT_MASK) && cell_range_) {
            auto range = std::make_shared<CellRange>(*cell_range_);
            range->move_active(path[0], position);
            set_cell_range(range);
        } else if ((event->state & (GDK_CONTROL_MASK | GDK_SHIFT_MASK)) == 0) {
            set_cell_range(CellRange::create(path[0], position));
        }
    }
    return Gtk::TreeView::on_button_press_event(event);
}

bool DataView::on_draw(const Cairo::RefPtr<Cairo::Context>& cr)
{
    const bool handled = Gtk::TreeView::on_draw(cr);
    draw_cell_range(cr);
    return handled;
}

void DataView::draw_cell_range(const Cairo::RefPtr<Cairo::Context>& cr)
{
    if (!cell_range_ || !get_model()) {
        return;
    }
    const auto visible = get_visible_data_columns();
    const int left = cell_range_->get_left();
    const int right = std::min(cell_range_->get_right(), static_cast<int>(visible.size()) - 1);
    if (left < 0 || left > right) {
        return;
    }
    const int rows = get_model()->children().size();
    const int top = cell_range_->get_top();
    const int bottom = std::min(cell_range_->get_bottom(), rows - 1);
    if (top < 0 || top > bottom) {
        return;
    }
    Gtk::TreeModel::Path top_path;
    top_path.push_back(top);
    Gtk::TreeModel::Path bottom_path;
    bottom_path.push_back(bottom);
    Gdk::Rectangle first;
    Gdk::Rectangle last;
    get_background_area(top_path, *visible[static_cast<size_t>(left)], first);
    get_background_area(bottom_path, *visible[static_cast<size_t>(right)], last);
    int x0 = 0;
    int y0 = 0;
    int x1 = 0;
    int y1 = 0;
    convert_bin_window_to_widget_coords(first.get_x(), first.get_y(), x0, y0);
    convert_bin_window_to_widget_coords(last.get_x() + last.get_width(), last.get_y() + last.get_height(), x1, y1);
    cr->save();
    Gdk::Cairo::set_source_rgba(cr, cell_range_color);
    cr->set_line_width(2);
    cr->rectangle(x0 + 1, y0 + 1, x1 - x0 - 2, y1 - y0 - 2);
    cr->stroke();
    cr->restore();
}

} // namespace Ostrel::Partials
