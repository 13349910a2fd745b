#include "layouts/right_sidebar_container.hpp"

#include "layouts/row_detail_view.hpp"
#include "logger.hpp"
#include "models/setting_model.hpp"
#include "services/setting_service.hpp"
#include "ui_utils.hpp"

namespace Ostrel::Layouts {

RightSidebarContainer::RightSidebarContainer(Workspace& workspace) : workspace_(workspace)
{
    set_size_request(275, -1);
    get_style_context()->add_class("qx-sidebar-pane");

    main_layout_.set_orientation(Gtk::ORIENTATION_VERTICAL);
    add(main_layout_);
    segment_buttons_.get_style_context()->add_class("sidebar-segment");
    UIUtils::sidebar_segment(segment_buttons_);
    segment_buttons_.set_valign(Gtk::ALIGN_CENTER);
    segment_buttons_.set_layout(Gtk::BUTTONBOX_EXPAND);
    segment_buttons_.set_margin_start(8);
    segment_buttons_.set_margin_end(8);
    segment_buttons_.set_no_show_all(true);
    for (Gtk::ToggleButton* button : {&detail_button_, &assistant_button_}) {
        button->set_focus_on_click(false);
        button->set_size_request(50, -1);
        button->set_no_show_all(true);
        segment_buttons_.add(*button);
    }
    detail_button_.set_active(true);
    assistant_button_.set_active(false);
    detail_button_.signal_clicked().connect([this] {
        if (!syncing_segment_state_)
            set_current_sidebar_page(0);
    });
    assistant_button_.signal_clicked().connect([this] {
        if (!syncing_segment_state_)
            set_current_sidebar_page(assistant_enabled() ? 1 : 0);
    });
    main_layout_.attach(segment_buttons_, 0, 0, 1, 1);
    stack_.set_vexpand(true);
    stack_.set_hexpand(true);
    main_layout_.attach(stack_, 0, 1, 1, 1);

    row_detail_ = Gtk::manage(new RowDetailView(workspace));
    stack_.add(*row_detail_, "detail");
    // The assistant panel takes this place once the assistant exists.
    stack_.add(*UIUtils::sidebar_placeholder("The assistant is not available in this build."), "assistant");

    update_segment_buttons_visibility();
    set_current_sidebar_page(0);
    stack_.show_all();
    show_all();
    update_segment_buttons_visibility();

    if (auto service = Services::SettingService::instance()) {
        assistant_changed_ = service->signal_assistant_enabled_changed().connect([this] {
            Logger::log_debug("Assistant enabled changed: %d", assistant_enabled() ? 1 : 0);
            update_segment_buttons_visibility();
            set_current_sidebar_page(0);
        });
    }
}

RightSidebarContainer::~RightSidebarContainer()
{
    assistant_changed_.disconnect();
}

bool RightSidebarContainer::assistant_enabled()
{
    auto service = Services::SettingService::instance();
    return service && service->settings && service->settings->get_assistant_enabled() != 0;
}

void RightSidebarContainer::set_current_sidebar_page(int page_num)
{
    if (page_num == 1 && !assistant_enabled())
        page_num = 0;
    stack_.set_visible_child(page_num == 1 ? "assistant" : "detail", Gtk::STACK_TRANSITION_TYPE_NONE);
    sync_segment_state(page_num);
}

void RightSidebarContainer::sync_segment_state(int page_num)
{
    syncing_segment_state_ = true;
    detail_button_.set_active(page_num == 0);
    assistant_button_.set_active(page_num == 1 && assistant_enabled());
    syncing_segment_state_ = false;
}

void RightSidebarContainer::update_segment_buttons_visibility()
{
    const bool shown = assistant_enabled();
    segment_buttons_.set_visible(shown);
    detail_button_.set_visible(shown);
    assistant_button_.set_visible(shown);
}

void RightSidebarContainer::load_data()
{
    row_detail_->load_data();
}

void RightSidebarContainer::update_row_detail(const SQLRowList& rows, const std::shared_ptr<SQLItem>& item,
                                              SQLRowType type, bool reload_data)
{
    row_detail_->rows = rows;
    row_detail_->item = item;
    row_detail_->type = type;
    if (reload_data)
        row_detail_->load_data();
}

void RightSidebarContainer::focus_row_detail_column(const std::string& column_name)
{
    set_current_sidebar_page(0);
    row_detail_->focus_column(column_name);
}

void RightSidebarContainer::clean_row_detail()
{
    row_detail_->clean();
}

} // namespace Ostrel::Layouts
