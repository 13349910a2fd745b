#pragma once

#include "drivers/sql_result.hpp"
#include "layouts/column_order.hpp"

#include <gtkmm.h>

#include <memory>
#include <string>
#include <vector>

namespace Ostrel::Layouts {

class ResultView;
class Workspace;

// The label of one result tab ("Result 1", ...); result tabs have no close
// button.
class ResultTabHeader : public Gtk::EventBox {
public:
    ResultTabHeader(ResultView& tab, Gtk::Notebook& notebook);

    void set_label(const std::string& text) { label_.set_text(text); }
    std::string get_label() const { return label_.get_text(); }
    ResultView& get_tab() const { return tab_; }
    Gtk::Notebook& get_tab_view() const { return notebook_; }

private:
    ResultView& tab_;
    Gtk::Notebook& notebook_;
    Gtk::Box box_{Gtk::ORIENTATION_HORIZONTAL};
    Gtk::Label label_;
};

// The results area of a query tab: one tab per result of the last run, the
// newest current.
class ResultTabView : public Gtk::Grid {
public:
    explicit ResultTabView(Workspace& workspace);

    Workspace& get_workspace() const { return workspace_; }
    Gtk::Notebook& get_notebook() { return notebook_; }

    // The sub-view ("data_view", "message", "chart_view") last chosen with a
    // toggle in any of the results; new results open on it.
    std::string current_tab = "data_view";

    // Adds a tab for the result and loads it from an idle callback.
    ResultView* add_tab(const std::shared_ptr<SQLResult>& result, const ColumnOrderSnapshotPtr& column_order);
    void clear_tabs();
    // One snapshot per tab, in tab order (null where none fits).
    std::vector<ColumnOrderSnapshotPtr> capture_column_orders() const;
    void update_selected_rows();
    void show_result_search();
    void reload_data(bool approve);
    void set_focus_state(bool is_focused);
    std::vector<ResultView*> get_result_views() const;

private:
    Workspace& workspace_;
    Gtk::Notebook notebook_;
};

} // namespace Ostrel::Layouts
