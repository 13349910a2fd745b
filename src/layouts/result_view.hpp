#pragma once

#include "drivers/sql_column.hpp"
#include "drivers/sql_result.hpp"
#include "layouts/column_order.hpp"

#include <gtkmm.h>

#include <array>
#include <memory>
#include <string>
#include <vector>

namespace Ostrel::Partials {
class DataView;
}

namespace Ostrel::Layouts {

class ResultChart;
class ResultTabView;
class ResultView;
class Workspace;

// The find bar above a result grid: the grid shows the rows that contain
// its text.
class ResultSearch : public Gtk::Box {
public:
    ResultSearch(ResultView& result_view, Partials::DataView& data_view);

    void load_data(const std::shared_ptr<SQLResult>& result) { result_ = result; }
    void focus_on_search_entry() { entry_.grab_focus(); }
    bool entry_is_focused() const { return entry_.has_focus(); }
    // Empties a non-empty entry and answers true; false when it was empty.
    bool clear_search();
    Gtk::SearchEntry& get_entry() { return entry_; }

private:
    ResultView& result_view_;
    Gtk::SearchEntry entry_;
    Gtk::Button close_button_;
    std::shared_ptr<SQLResult> result_;
};

// What a chart comment at the head of a statement asks for.
struct ChartInfo {
    std::string x;
    std::vector<std::string> y;
    std::string value;
    std::string label;
};

// One result of a query run: its rows in a grid under a find bar, its
// message, or a chart; below them the sub-view toggles, the run's duration,
// the row count, the find button and the export button.
class ResultView : public Gtk::Grid {
public:
    // Tried in this order; "//" replaces "--" for MongoDB shell results.
    static const std::array<const char*, 8> chart_comment_prefixes;

    ResultView(Workspace& workspace, ResultTabView& tab_view);
    ~ResultView() override;

    Workspace& get_workspace() const { return workspace_; }
    ResultTabView& get_tab_view() const { return tab_view_; }

    // Shows the result, with the column order of the last run's result at
    // the same place when it still fits.
    void reload_data(const std::shared_ptr<SQLResult>& result, const ColumnOrderSnapshotPtr& column_order);
    // The settings of the comment that starts with `prefix` in `query`. The
    // comment is recognised whatever its case; column names keep theirs.
    static ChartInfo get_chart_info_from_comment(const std::string& query, const std::string& prefix);
    // The prefix a statement starts with, or "" when it carries no chart
    // comment.
    static std::string find_chart_prefix(const std::string& query, bool is_mongo_shell);
    // The result column that a name of a chart comment stands for: the one
    // of exactly that name, else the only one equal to it ignoring case,
    // else the name as written.
    static std::string resolve_chart_column(const std::string& name, const SQLColumnList& columns);
    // The row count text: "1,234 rows", or with "(auto limit 500 rows)".
    static std::string row_count_text(const SQLResult& result);

    void show_tab(const std::string& tab_name);
    void toggle_search();
    void show_search();
    void hide_search();
    void handle_escape();
    void update_selected_rows();
    void reload_data_with_approval(bool approve);
    ColumnOrderSnapshotPtr capture_column_order() const;
    void set_focus_state(bool is_focused);

    Gtk::Stack& get_stack() { return stack_; }
    Partials::DataView& get_data_view() { return *data_view_; }
    ResultChart& get_chart_view() { return *chart_view_; }
    ResultSearch& get_result_search() { return *result_search_; }
    Gtk::Label& get_message() { return message_; }
    Gtk::Label& get_counter_label() { return counter_label_; }
    Gtk::ToggleButton& get_data_button() { return data_button_; }
    Gtk::ToggleButton& get_message_button() { return message_button_; }

private:
    void configure_chart(const std::string& prefix, const std::shared_ptr<SQLResult>& result);
    void on_toggle(const std::string& name);

    Workspace& workspace_;
    ResultTabView& tab_view_;
    Gtk::Stack stack_;
    Gtk::Label message_;
    Partials::DataView* data_view_ = nullptr;
    ResultChart* chart_view_ = nullptr;
    ResultSearch* result_search_ = nullptr;
    Gtk::ScrolledWindow scroll_;
    Gtk::ScrolledWindow chart_scroll_;
    Gtk::Overlay overlay_;
    Gtk::Grid data_grid_;
    Gtk::Frame frame_;
    Gtk::Label counter_label_{"Fetching..."};
    Gtk::Label timestamp_label_;
    Gtk::ButtonBox toggles_{Gtk::ORIENTATION_HORIZONTAL};
    Gtk::ToggleButton data_button_{"Data"};
    Gtk::ToggleButton message_button_{"Message"};
    Gtk::ToggleButton chart_button_{"Chart"};
    Gtk::Button search_button_;
    Gtk::Button export_button_{"Export..."};
    Gtk::Grid bar_;
    bool disable_event_ = false;
    sigc::connection data_button_clicked_;
    sigc::connection message_button_clicked_;
    sigc::connection chart_button_clicked_;
    sigc::connection escape_;
    sigc::connection row_number_changed_;
};

} // namespace Ostrel::Layouts
