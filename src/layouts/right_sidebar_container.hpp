#pragma once

#include "drivers/sql_item.hpp"
#include "drivers/sql_row.hpp"

#include <gtkmm.h>

#include <memory>
#include <string>

namespace Ostrel::Layouts {

class RowDetailView;
class Workspace;

// The right sidebar beside the main tab area: the selected row's details
// and the assistant, with a switch between them that shows only while the
// assistant is enabled in the settings.
class RightSidebarContainer : public Gtk::Grid {
public:
    explicit RightSidebarContainer(Workspace& workspace);
    ~RightSidebarContainer() override;

    Workspace& get_workspace() const { return workspace_; }

    void load_data();
    void update_row_detail(const SQLRowList& rows, const std::shared_ptr<SQLItem>& item, SQLRowType type,
                           bool reload_data);
    void focus_row_detail_column(const std::string& column_name);
    void clean_row_detail();

    RowDetailView& get_row_detail() { return *row_detail_; }
    Gtk::Stack& get_stack() { return stack_; }
    Gtk::ButtonBox& get_segment_buttons() { return segment_buttons_; }
    Gtk::ToggleButton& get_detail_button() { return detail_button_; }
    Gtk::ToggleButton& get_assistant_button() { return assistant_button_; }

private:
    void set_current_sidebar_page(int page_num);
    void sync_segment_state(int page_num);
    void update_segment_buttons_visibility();
    static bool assistant_enabled();

    Workspace& workspace_;
    RowDetailView* row_detail_ = nullptr;
    Gtk::Grid main_layout_;
    Gtk::Stack stack_;
    Gtk::ButtonBox segment_buttons_{Gtk::ORIENTATION_HORIZONTAL};
    Gtk::ToggleButton detail_button_{"Details"};
    Gtk::ToggleButton assistant_button_{"Assistant"};
    bool syncing_segment_state_ = false;
    sigc::connection assistant_changed_;
};

} // namespace Ostrel::Layouts
