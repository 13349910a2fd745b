#include "layouts/table_data_view.hpp"

#include "drivers/sql_helper_filters.hpp"
#include "drivers/sql_helper_names.hpp"
#include "drivers/sql_query_param.hpp"
#include "drivers/sql_result.hpp"
#include "layouts/life_guard.hpp"
#include "layouts/result_view.hpp"
#include "models/driver_model.hpp"
#include "layouts/workspace.hpp"
#include "models/filter_model.hpp"
#include "models/setting_model.hpp"
#include "partials/data_view.hpp"
#include "services/setting_service.hpp"

namespace Ostrel::Layouts {

TableDataView::TableDataView(Workspace& workspace)
    : Gtk::Box(Gtk::ORIENTATION_VERTICAL), workspace_(workspace),
      grid_(Partials::DataView::create(workspace.grid_host()))
{
    filter_label_.set_xalign(0);
    filter_label_.set_ellipsize(Pango::ELLIPSIZE_END);
    filter_label_.set_hexpand(true);
    auto* icon = Gtk::manage(new Gtk::Image());
    icon->set_from_icon_name("zv-window-close-symbolic", Gtk::ICON_SIZE_MENU);
    filter_close_.set_image(*icon);
    filter_close_.set_relief(Gtk::RELIEF_NONE);
    filter_close_.set_tooltip_text("Hide the filter");
    filter_close_.signal_clicked().connect([this] { hide_advanced_filter(); });
    filter_bar_.property_margin() = 4;
    filter_bar_.pack_start(filter_label_, true, true);
    filter_bar_.pack_start(filter_close_, false, false);
    filter_bar_.show_all_children();
    filter_bar_.set_no_show_all(true);

    grid_->table_data = this;
    grid_->type = SQL_ROW_TYPE_DATA;
    if (auto service = Services::SettingService::instance(); service && service->settings)
        grid_->show_row_number = service->settings->get_show_row_number_in_data_table() == 1;
    scroll_.set_policy(Gtk::POLICY_AUTOMATIC, Gtk::POLICY_AUTOMATIC);
    scroll_.set_vexpand(true);
    scroll_.add(*grid_);

    counter_.set_xalign(0);
    counter_.property_margin() = 6;

    pack_start(switcher_, false, false);
    pack_start(filter_bar_, false, false);
    pack_start(scroll_, true, true);
    pack_start(counter_, false, false);
}

void TableDataView::load_item(const ItemPtr& target)
{
    item = target;
    if (initial_filter_) {
        filter_ = initial_filter_;
        initial_filter_.reset();
    }
    fetch();
}

void TableDataView::reload_item()
{
    if (item)
        fetch();
}

void TableDataView::reload_data()
{
    grid_->reload_data(false, false);
}

void TableDataView::set_focus_state(bool is_focused)
{
    grid_->set_focus_state(is_focused);
}

void TableDataView::update_selected_rows()
{
    grid_->update_selected_rows();
}

void TableDataView::fetch()
{
    auto facade = item ? item->driver.lock() : nullptr;
    if (!facade)
        return;
    const unsigned serial = ++fetch_serial_;
    counter_.set_text("Loading rows...");
    auto param = SQLQueryParam::create();
    condition_.clear();
    if (filter_) {
        condition_ = SQLHelper::get_condition(item, filter_).value_or("");
        param->condition = condition_;
    }
    filter_label_.set_text(condition_.empty() ? std::string("No filter") : "Filter: " + condition_);
    const ItemPtr target = item;
    facade->load_item_meta(target, while_alive(life_, [this, facade, target, param, serial] {
                               if (serial != fetch_serial_)
                                   return;
                               facade->fetch_item_data(
                                   target, param,
                                   while_alive(life_, [this, serial](const std::shared_ptr<SQLResult>& result) {
                                       if (serial != fetch_serial_ || !result)
                                           return;
                                       if (result->status == SQL_RESULT_STATUS_OK) {
                                           grid_->result = result;
                                           grid_->load_data();
                                           counter_.set_text(ResultView::row_count_text(*result));
                                       } else {
                                           counter_.set_text(result->message.value_or("Error"));
                                       }
                                   }));
                           }));
}

void TableDataView::show_advanced_filter()
{
    if (filter_shown_)
        return;
    filter_shown_ = true;
    filter_bar_.show();
    filter_state_changed_.emit(true);
}

void TableDataView::hide_advanced_filter()
{
    if (!filter_shown_)
        return;
    filter_shown_ = false;
    filter_bar_.hide();
    filter_state_changed_.emit(false);
}

void TableDataView::add_and_apply_filter(const FilterPtr& filter)
{
    show_advanced_filter();
    filter_ = filter;
    if (filter_)
        filter_->set_applied(1);
    fetch();
}

void TableDataView::set_initial_filter(const FilterPtr& filter)
{
    initial_filter_ = filter;
    if (initial_filter_)
        initial_filter_->set_applied(1);
}

} // namespace Ostrel::Layouts
