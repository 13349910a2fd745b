#pragma once

#include "drivers/sql_check.hpp"
#include "drivers/sql_column.hpp"
#include "drivers/sql_field.hpp"
#include "drivers/sql_item.hpp"
#include "drivers/sql_result.hpp"
#include "drivers/sql_row.hpp"
#include "export/export_csv.hpp"
#include "models/ui/data_view_tree_model.hpp"
#include "partials/cell_clipboard.hpp"
#include "partials/cell_range.hpp"
#include "partials/data_view_host.hpp"

#include <gtkmm.h>

#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace Ostrel {
namespace Models {
class DriverModel;
class FilterModel;
} // namespace Models
namespace Layouts {
class TableDataView;
}
} // namespace Ostrel

namespace Ostrel::Partials {

// Foreground colour class of a cell.
enum CellTextKind {
    OSTREL_PARTIALS_CELL_TEXT_KIND_TEXT = 0,
    OSTREL_PARTIALS_CELL_TEXT_KIND_NUMBER = 1,
    OSTREL_PARTIALS_CELL_TEXT_KIND_DATE_TIME = 2,
    OSTREL_PARTIALS_CELL_TEXT_KIND_LINK = 3,
};

// The number kind of a column for pasting.
enum PastedNumberKind {
    OSTREL_PARTIALS_PASTED_NUMBER_KIND_UNKNOWN = 0,
    OSTREL_PARTIALS_PASTED_NUMBER_KIND_INTEGER = 1,
    OSTREL_PARTIALS_PASTED_NUMBER_KIND_DECIMAL = 2,
};

// Per-row result of the in-result search.
enum DataViewRowVisibility : uint8_t {
    OSTREL_PARTIALS_DATA_VIEW_ROW_VISIBILITY_HIDDEN = 0,
    OSTREL_PARTIALS_DATA_VIEW_ROW_VISIBILITY_VISIBLE = 1,
};

// What the bytes of a binary cell are.
enum DataViewBinaryKind {
    OSTREL_PARTIALS_DATA_VIEW_BINARY_KIND_PNG = 0,
    OSTREL_PARTIALS_DATA_VIEW_BINARY_KIND_PDF = 1,
    OSTREL_PARTIALS_DATA_VIEW_BINARY_KIND_OTHER = 2,
};

// Behaviour switches of a grid; set after construction, before loading data.
struct DataViewOptions {
    bool allow_column_resize = true;
    bool allow_column_sorting = true;
    // Cells are editable; adding, cloning, deleting, cutting, pasting and
    // replacing are refused when off.
    bool allow_editing = true;
    bool has_cell_context_menu = true;
    bool clipboard_only_context_menu = false;
    // Selection changes update the workspace's row-detail sidebar.
    bool update_right_sidebar = true;
    bool truncate_text = true;
    bool always_reload_columns = false;
    // Sample data: no pending-change signals and no sidebar updates.
    bool is_using_fake_data = false;
    // Upper bound of a measured column width, in pixels.
    int max_column_size = 500;
    bool allow_column_reorder = false;
    bool allow_quick_look = true;
};

// The column order of a result as the user arranged it.
class DataViewColumnOrderSnapshot {
public:
    // Null (with a warning) when the columns or the order are missing.
    static std::shared_ptr<DataViewColumnOrderSnapshot> create(const std::string& query,
                                                               std::shared_ptr<SQLColumnList> columns,
                                                               std::shared_ptr<std::vector<int>> visual_order);
    std::string query;
    std::shared_ptr<SQLColumnList> columns;
    // For each tree-view column in visual order, its position in data_columns.
    std::shared_ptr<std::vector<int>> visual_order;
};

// The one grid of the program: shows the rows of a result (table data,
// query results, structure, index, check and trigger rows, previews) and
// stages the user's edits on the shown item as pending changes; it never
// writes to a database. Main loop only.
class DataView : public Gtk::TreeView {
public:
    using LeadingIconFunc = std::function<std::string(int row_index)>;
    using DetachedEditableFunc = std::function<bool(int row_index)>;

    // A grid for `host` (required): null with a warning without one. The
    // grid is managed: its container owns it.
    static DataView* create(DataViewHost* host);
    ~DataView() override;

    // ---- Public fields, set by the owning views ----
    DataViewOptions options;
    Layouts::TableDataView* table_data = nullptr;
    std::vector<std::string> columns_to_show;
    std::shared_ptr<SQLResult> result;
    SQLRowType type = SQL_ROW_TYPE_UNKNOWN;
    std::optional<int> fixed_column_width;
    std::optional<std::string> leading_icon_column;
    LeadingIconFunc leading_icon_for_row;
    std::set<std::string> right_aligned_columns;
    std::shared_ptr<SQLItem> copy_sql_item;
    bool show_empty_placeholder = true;
    bool quick_look_shortcut = false;
    std::optional<std::string> detached_editable_column;
    DetachedEditableFunc detached_editable_for_row;
    bool show_row_number = false;
    bool show_row_number_setting_changed = false;
    bool is_focused = true;
    Gtk::Overlay* jump_host = nullptr;
    bool allows_jump = false;

    // ---- Signals ----
    sigc::signal<void()>& signal_data_modified() { return data_modified_; }
    sigc::signal<void()>& signal_row_data_changed() { return row_data_changed_; }
    sigc::signal<void(const SQLRowList&)>& signal_trigger_rows_selected() { return trigger_rows_selected_; }
    sigc::signal<void(const std::shared_ptr<Models::FilterModel>&)>& signal_quick_filter_applied()
    {
        return quick_filter_applied_;
    }
    sigc::signal<void(const std::shared_ptr<Models::FilterModel>&)>& signal_filter_with_column_requested()
    {
        return filter_with_column_requested_;
    }
    sigc::signal<void(const std::string&, const std::string&)>& signal_structure_column_renamed()
    {
        return structure_column_renamed_;
    }
    sigc::signal<void(const std::shared_ptr<SQLRow>&, const std::string&, const Gdk::Rectangle&, GdkEvent*)>&
    signal_foreign_key_arrow_clicked()
    {
        return foreign_key_arrow_clicked_;
    }
    sigc::signal<void(int, int, const std::string&)>& signal_detached_cell_edited() { return detached_cell_edited_; }

    // ---- Properties ----
    DataViewHost* get_workspace() const { return workspace_; }
    Glib::PropertyProxy_ReadOnly<bool> property_can_replace() const { return can_replace_.get_proxy(); }
    bool get_can_replace() const { return can_replace_.get_value(); }
    Glib::PropertyProxy<bool> property_search_visible() { return search_visible_.get_proxy(); }
    bool get_search_visible() const { return search_visible_.get_value(); }
    void set_search_visible(bool visible) { search_visible_.set_value(visible); }

    // ---- Construction and selection ----
    void queue_selection_sync();
    void on_selection();
    void update_selected_rows();
    bool get_suspend_selection_sync() const { return suspend_selection_sync_; }
    void set_suspend_selection_sync(bool suspend) { suspend_selection_sync_ = suspend; }

    // ---- Columns and scrolling ----
    SQLColumnList get_columns_to_show() const;
    bool scroll_to_start();
    bool scroll_to_end();
    void refresh_visible_rows();

    // ---- In-result search state ----
    void update_search_keyword(const std::string& keyword);
    void update_search_result_options(const std::string& column, const std::string& op, const std::string& content);
    void update_search_column(const std::string& keyword);
    void update_search_operator(const std::string& keyword);
    void update_search_content(const std::string& keyword);
    std::string get_search_content() const { return result_search_content_; }
    void update_search_match_case(bool match_case);
    void update_search_replace_content(const std::string& keyword);
    void reset_search_result_options();
    const std::string& get_column_search_keyword() const { return column_search_keyword_; }
    const std::string& get_search_needle() const { return search_needle_; }
    const std::string& get_search_operator() const { return search_operator_; }
    const std::string& get_result_search_column() const { return result_search_column_; }
    const std::string& get_result_replace_content() const { return result_replace_content_; }
    bool get_result_search_match_case() const { return result_search_match_case_; }
    // Hides the rows that fail the search content ("contains", case as the
    // match-case switch says, in the search column or any shown column);
    // shows every row when the content is empty.
    void refilter();

    // ---- Loading and mapping (the rest of the grid builds on these) ----
    // Fills the grid from `result`: columns (rebuilt when the shown columns
    // changed), model, pending rows of the item.
    void load_data();
    // Refills the rows from `result`, keeping the columns.
    void reload_data(bool approve, bool rows_moved);
    std::shared_ptr<SQLItem> get_item() const;
    std::shared_ptr<SQLRow> get_row_at(int index) const;
    Glib::RefPtr<Models::DataViewTreeModel> get_tree_model() const { return custom_tree_model_; }
    // The grid-model path of a view path (identity while no search hides rows).
    Gtk::TreeModel::Path get_original_path(const Gtk::TreeModel::Path& path) const;
    // The view path of a grid-model row, empty when hidden.
    Gtk::TreeModel::Path get_view_path(int model_index) const;
    SQLColumnList get_columns_in_visual_order() const;
    std::vector<Gtk::TreeViewColumn*> get_visible_data_columns() const;
    std::shared_ptr<SQLColumn> get_sql_column_for_treeview_column(Gtk::TreeViewColumn* column) const;
    int visual_index_of_column(Gtk::TreeViewColumn* column) const;
    // The model row indexes of the range (top to bottom) and its columns
    // (left to right); false without a result, model, range or visible rows.
    bool get_cell_range_selection(std::vector<int>& row_indexes, SQLColumnList& columns) const;
    std::shared_ptr<CellRange> get_cell_range() const { return cell_range_; }
    void set_cell_range(std::shared_ptr<CellRange> range);
    void clear_cell_range();
    // The cursor's cell (view row, position among the visible data columns),
    // else the range's active corner.
    bool get_active_cell(int& view_row, int& position) const;
    void cancel_active_editing();
    void commit_active_editing();
    bool supports_structure_row_reorder() const;
    void apply_structure_row_move(const std::shared_ptr<SQLRow>& row, int target);
    void retarget_deleted_columns(const std::shared_ptr<SQLItem>& item);
    std::optional<std::string> inline_value(const std::shared_ptr<SQLItem>& item, const std::shared_ptr<SQLRow>& row,
                                            int col_index) const;
    // Model indexes of the selected rows, in view order.
    std::vector<int> get_selected_model_indexes() const;

    // ---- Rows and staging of edits ----
    void update_pending_change_state(const std::shared_ptr<SQLItem>& item, bool invalidate_structure);
    bool uses_mysql_insert_defaults(const std::shared_ptr<SQLItem>& item) const;
    std::shared_ptr<SQLRow> new_grid_row(const SQLColumnList& columns, bool mysql_defaults) const;
    void add_empty_row();
    void clone_row(const std::shared_ptr<SQLRow>& row);
    void row_edited(int row_index, int col_index, const std::string& text);
    void delete_rows();
    void cut_selected_rows();
    void remove_pending_rows(std::vector<int> indexes);

    // ---- Copy formats ----
    void copy_selected_rows();
    void copy_selected_rows_plain_text();
    void copy_selected_rows_as(CellClipboard::Format format);
    void copy_rows_csv(bool include_header);
    void copy_rows_sql();
    void copy_selected_cells();
    void copy_selected_cells_plain_text();
    void copy_selected_cells_as(CellClipboard::Format format);
    void copy_selected_cells_csv(bool include_header);
    void copy_selected_cells_sql();
    void copy_all_column_values(const Gtk::TreeModel::Path& clicked, Gtk::TreeViewColumn* column);
    static std::string encode_clipboard_csv(const Export::CSVOptions& options, const SQLRowList& rows,
                                            const SQLColumnList& columns);
    void copy_csv(const SQLRowList& rows, const SQLColumnList& columns, bool include_header);
    void copy_sql(const SQLRowList& rows, const SQLColumnList& columns);
    SQLRowList get_selected_rows_data() const;
    SQLRowList get_cell_range_rows(const std::vector<int>& row_indexes) const;
    CellValues get_cell_range_values(const std::vector<int>& row_indexes, const SQLColumnList& columns,
                                     bool uses_decimal_setting, bool export_binary) const;
    CellValues get_cell_range_binary_hex(const std::vector<int>& row_indexes, const SQLColumnList& columns) const;
    std::string encode_cell_range(const std::vector<int>& row_indexes, const SQLColumnList& columns,
                                  bool uses_decimal_setting) const;
    // The clipboard of the workspace window's display.
    Glib::RefPtr<Gtk::Clipboard> get_clipboard() const;

    // ---- Style ----
    void update_style();
    static Gdk::RGBA theme_color(const std::string& key, const Gdk::RGBA& fallback);
    static Gdk::RGBA parse_rgba(const std::string& text);
    void set_focus_state(bool focused);
    void sync_table_settings();
    void apply_scroller_style();
    // The style provider every grid shares, or null while no grid exists.
    static Glib::RefPtr<Gtk::CssProvider> shared_style_provider();
    // The style sheet the last update_style loaded.
    const std::string& get_style_sheet() const { return style_sheet_; }

    // ---- Edit rules ----
    SQLCheckSupport check_support() const;
    std::string check_edit_message() const;
    bool is_structure_check_column(const std::shared_ptr<SQLColumn>& column) const;
    bool is_read_only_check_column(const std::shared_ptr<SQLColumn>& column) const;
    void show_check_message(const std::string& message);
    bool check_edit_refused(const SQLRowList* rows);
    bool read_only_refused();
    SQLRowList rows_at_paths(const std::vector<Gtk::TreeModel::Path>& paths) const;
    std::shared_ptr<SQLColumn> column_with_index(int index) const;
    bool can_set_check_cells(const std::shared_ptr<SQLColumn>& column, const SQLRowList& rows);
    bool can_edit_check_cell(const std::shared_ptr<SQLRow>& row, int col_index);
    std::vector<std::string> trigger_choices(const std::shared_ptr<SQLColumn>& column) const;
    bool can_edit_trigger_cell(int col_index, const std::optional<std::string>& text) const;
    Gtk::MessageDialog* get_check_message_dialog() const { return check_message_dialog_.get(); }

    // ---- Paste ----
    void paste_rows();
    void paste_to_selected_cells();
    std::optional<std::string> pasted_value(const std::shared_ptr<SQLColumn>& column,
                                            const std::optional<std::string>& value, gunichar decimal_mark) const;
    static PastedNumberKind pasted_number_kind(const std::shared_ptr<Models::DriverModel>& driver,
                                               const std::shared_ptr<SQLColumn>& column);

    // ---- Cell value commands ----
    static constexpr int64_t MAX_FILE_BYTES = 16 * 1024 * 1024;
    void set_cell_value(const Gtk::TreeModel::Path& clicked, Gtk::TreeViewColumn* column,
                        const std::optional<std::string>& val, const std::optional<std::string>& constant,
                        bool binary);
    bool set_range_cell_values(const Gtk::TreeModel::Path& clicked, Gtk::TreeViewColumn* column,
                               const std::optional<std::string>& val, const std::optional<std::string>& constant,
                               bool binary);
    void set_now_value(const Gtk::TreeModel::Path& clicked, Gtk::TreeViewColumn* column);
    bool resolve_now_edit(const std::shared_ptr<SQLColumn>& column, bool& is_constant) const;
    bool is_moment_column(const std::shared_ptr<SQLColumn>& column) const;
    std::optional<std::string> read_file_for_cell();
    std::optional<std::string> read_file_hex(const std::string& file_name);
    void duplicate_rows();
    void export_current_page();

    // ---- Quick Look and binary cells ----
    void show_quick_look(GdkEventButton* event);
    bool open_quick_look_from_keyboard();
    void open_quick_look(const Gtk::TreeModel::Path& path, Gtk::TreeViewColumn* column, QuickLookMode mode);
    void quick_look_follow();
    bool quick_look_writable(const std::shared_ptr<SQLRow>& row, const std::shared_ptr<SQLColumn>& col) const;
    int writable_row_index(const std::shared_ptr<SQLRow>& row, const std::shared_ptr<SQLColumn>& col) const;
    bool column_belongs_to_item(const std::shared_ptr<SQLItem>& item, const std::shared_ptr<SQLColumn>& col) const;
    void stage_quick_look(const std::shared_ptr<SQLRow>& row, const std::shared_ptr<SQLColumn>& col,
                          const std::optional<std::string>& value, SQLFieldType kind,
                          const std::optional<std::string>& constant);
    void finish_cell_edit(const std::shared_ptr<SQLRow>& row, int row_index);
    int row_index_of(const std::shared_ptr<SQLRow>& row) const;
    std::shared_ptr<SQLRow> reloaded_row(const std::shared_ptr<SQLRow>& old) const;
    bool writes_binary(const std::shared_ptr<SQLColumn>& col) const;
    bool is_binary_column(const std::shared_ptr<SQLColumn>& col) const;
    bool is_bytea_column(const std::shared_ptr<SQLColumn>& col) const;
    bool accepts_file(const std::shared_ptr<SQLColumn>& col) const;
    void stage_file_hex(const std::shared_ptr<SQLRow>& row, const std::shared_ptr<SQLColumn>& col,
                        const std::string& hex);
    static DataViewBinaryKind classify_binary(const std::string& hex);
    static std::string binary_label(const std::string& hex);

    // The driver name of the result's connection ("" without one).
    std::string get_db_driver() const;

    // ---- Colours (read by the drawing) ----
    Gdk::RGBA cell_bg, cell_bg_alternating, cell_bg_plain, cell_bg_red, cell_bg_yellow, cell_bg_green;
    Gdk::RGBA cell_fg, cell_fg_secondary, cell_fg_row_number, cell_fg_number, cell_fg_date_time, cell_fg_link;
    Gdk::RGBA cell_range_color;
    std::optional<Gdk::RGBA> cell_selection_fill;
    std::string cell_border = "rgb(229,229,229)";
    bool alternating_rows = true;

protected:
    explicit DataView(DataViewHost* host);
    bool on_key_press_event(GdkEventKey* event) override;
    bool on_button_press_event(GdkEventButton* event) override;
    bool on_draw(const Cairo::RefPtr<Cairo::Context>& cr) override;

private:
    struct ColumnBinding;
    friend struct DataViewCellData;

    void build_ui();
    void build_columns(const SQLColumnList& columns);
    void set_grid_model(Glib::RefPtr<Models::DataViewTreeModel> model);
    int measure_column_width(const SQLColumn& column) const;
    void on_cell_edited(const Glib::ustring& path, const Glib::ustring& text, int col_index);
    void on_editing_started(Gtk::CellEditable* editable, const Glib::ustring& path, int col_index);
    void refresh_search_terms();
    bool run_selection_sync();
    void scroll_to_end_later();
    bool staging_refused(const SQLRowList* rows);
    // Marks the selected loaded rows for deletion (adding them to `marked`
    // when given) and answers the model indexes of selected pending inserts.
    std::vector<int> mark_selected_for_deletion(const std::shared_ptr<SQLItem>& item, SQLRowList* marked);
    void drop_pending_rows(const std::shared_ptr<SQLItem>& item, const std::vector<int>& indexes);
    // Tells the view a pending insert was appended.
    void announce_appended_row();
    void put_text_on_clipboard(const std::string& text);
    bool has_window_for_copy();
    std::shared_ptr<SQLProtocol> result_driver() const;
    Gtk::Window* host_window() const;
    std::vector<std::shared_ptr<SQLRow>> target_rows(const Gtk::TreeModel::Path& clicked, int& clicked_index) const;
    bool click_in_range(const Gtk::TreeModel::Path& clicked, Gtk::TreeViewColumn* column) const;
    void draw_cell_range(const Cairo::RefPtr<Cairo::Context>& cr);
    std::optional<long long> read_position(const std::string& text) const;

    DataViewHost* workspace_ = nullptr;
    Glib::Property<bool> can_replace_;
    Glib::Property<bool> search_visible_;

    std::vector<std::string> current_columns_;
    std::vector<Gtk::TreeViewColumn*> data_columns_;
    std::vector<std::unique_ptr<ColumnBinding>> bindings_;
    std::set<std::string> foreign_key_columns_;
    Gtk::TreeViewColumn* row_number_column_ = nullptr;

    Glib::RefPtr<Models::DataViewTreeModel> custom_tree_model_;
    Glib::RefPtr<Gtk::TreeModelFilter> store_filter_;
    std::vector<DataViewRowVisibility> row_visibility_;
    SQLRowList original_structure_row_order_;

    std::string column_search_keyword_;
    std::string result_search_column_;
    std::string result_search_operator_;
    std::string result_search_content_;
    std::string result_replace_content_;
    bool result_search_match_case_ = false;
    std::string search_needle_;
    std::string search_operator_;

    Glib::RefPtr<Gtk::CssProvider> css_provider_;
    std::string style_sheet_;

    int current_editing_row_ = -1;
    int current_editing_col_ = -1;
    Gtk::CellEditable* current_editing_entry_ = nullptr;

    sigc::connection selection_sync_;
    bool suspend_selection_sync_ = false;

    std::shared_ptr<CellRange> cell_range_;

    std::unique_ptr<Gtk::MessageDialog> check_message_dialog_;
    std::vector<sigc::connection> setting_connections_;

    sigc::signal<void()> data_modified_;
    sigc::signal<void()> row_data_changed_;
    sigc::signal<void(const SQLRowList&)> trigger_rows_selected_;
    sigc::signal<void(const std::shared_ptr<Models::FilterModel>&)> quick_filter_applied_;
    sigc::signal<void(const std::shared_ptr<Models::FilterModel>&)> filter_with_column_requested_;
    sigc::signal<void(const std::string&, const std::string&)> structure_column_renamed_;
    sigc::signal<void(const std::shared_ptr<SQLRow>&, const std::string&, const Gdk::Rectangle&, GdkEvent*)>
        foreign_key_arrow_clicked_;
    sigc::signal<void(int, int, const std::string&)> detached_cell_edited_;
};

} // namespace Ostrel::Partials
