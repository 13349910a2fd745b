#include "layouts/table_view.hpp"

#include "application.hpp"
#include "drivers/sql_check.hpp"
#include "drivers/sql_protocol.hpp"
#include "layouts/item_result_page.hpp"
#include "layouts/workspace.hpp"
#include "models/connection_model.hpp"
#include "models/driver_model.hpp"
#include "models/item_option_model.hpp"
#include "models/setting_model.hpp"
#include "services/connection_data_files.hpp"
#include "services/setting_service.hpp"
#include "window.hpp"

namespace Ostrel::Layouts {

std::string item_driver_name(const std::shared_ptr<SQLItem>& item)
{
    auto facade = item ? item->driver.lock() : nullptr;
    if (!facade || !facade->conn)
        return {};
    return facade->conn->get_db_driver().value_or("");
}

bool filter_shown_at_first_load(const std::shared_ptr<Models::ItemOptionModel>& option)
{
    auto service = Services::SettingService::instance();
    const std::string state =
        service && service->settings ? service->settings->get_default_filter_state().value_or("") : "";
    if (state == "hide")
        return false;
    if (state == "show")
        return true;
    return option && option->get_is_showing_filter() == 1;
}

// ---- Shared by table and view tabs -------------------------------------------------

ItemTab::ItemTab(Workspace& workspace, bool is_strong) : MainTabItem(is_strong), workspace_(workspace)
{
    data_view = Gtk::manage(new TableDataView(workspace));
}

void ItemTab::remember_filter_state()
{
    const auto files = workspace_.get_window().get_app().data_files();
    option_ = files ? files->load_item_option(item) : nullptr;
    if (!option_)
        option_ = Models::ItemOptionModel::create();
    std::weak_ptr<Models::ItemOptionModel> weak = option_;
    const ItemPtr target = item;
    data_view->signal_filter_state_changed().connect([weak, files, target](bool active) {
        auto held = weak.lock();
        if (!held)
            return;
        held->set_is_showing_filter(active ? 1 : 0);
        if (files)
            files->save_item_option(held, target);
    });
}

bool ItemTab::show_data_page()
{
    if (!item)
        return false;
    set_visible_child("data_view");
    if (data_loaded_)
        return false;
    data_loaded_ = true;
    data_view->load_item(item);
    remember_filter_state();
    if (filter_shown_at_first_load(option_))
        data_view->show_advanced_filter();
    return true;
}

void ItemTab::add_filter_then_show_data(const FilterPtr& filter)
{
    if (!item)
        return;
    set_visible_child("data_view");
    if (data_loaded_)
        return;
    data_loaded_ = true;
    data_view->set_initial_filter(filter);
    data_view->load_item(item);
    remember_filter_state();
    data_view->show_advanced_filter();
}

void ItemTab::show_page_once(const char* name, ItemResultPage& page, bool& loaded)
{
    set_visible_child(name);
    if (!loaded) {
        loaded = true;
        page.load_item(item);
    }
}

bool ItemTab::can_show_structure() const
{
    auto facade = item ? item->driver.lock() : nullptr;
    return facade && facade->conn && item_driver_name(item) != "Redis";
}

void ItemTab::setup_switchers(const std::vector<std::string>& labels,
                              const std::vector<std::function<void()>>& actions,
                              const std::vector<std::pair<PageSwitchBar*, int>>& bars)
{
    for (const auto& [bar, active] : bars)
        bar->setup(labels, actions, active);
}

// ---- Table tabs -----------------------------------------------------------------------

TableView::TableView(Workspace& workspace, bool is_strong) : ItemTab(workspace, is_strong)
{
    structure_view = Gtk::manage(new ItemResultPage(workspace, ItemResultPage::STRUCTURE));
    index_view = Gtk::manage(new ItemResultPage(workspace, ItemResultPage::INDEX));
    check_view = Gtk::manage(new ItemResultPage(workspace, ItemResultPage::CHECK));
    add(*data_view, "data_view");
    add(*structure_view, "structure_view");
    add(*index_view, "index_view");
    add(*check_view, "check_view");
    setup_table_switchers();
}

void TableView::setup_table_switchers()
{
    const bool checks_instead = shows_checks_in_place_of_index(item);
    setup_switchers({"Data", "Structure", checks_instead ? "Check" : "Index"},
                    {[this] { show_data(); }, [this] { show_structure(); }, [this] { show_index(); }},
                    {{&data_view->get_switcher(), 0},
                     {&structure_view->get_switcher(), 1},
                     {&index_view->get_switcher(), 2},
                     {&check_view->get_switcher(), 2}});
    const bool index_tab = has_index_tab(item);
    const bool structure = can_show_structure();
    for (PageSwitchBar* bar : {&data_view->get_switcher(), &structure_view->get_switcher(),
                               &index_view->get_switcher(), &check_view->get_switcher()}) {
        bar->set_button_sensitive(1, structure);
        bar->set_button_sensitive(2, structure && index_tab);
    }
}

void TableView::set_item(const ItemPtr& target)
{
    if (!target)
        return;
    sync_pending_column_renames();
    if (item && !item->compare(target))
        data_view->reset_document_mode();
    item = target;
    data_view->item = target;
    structure_view->item = target;
    index_view->item = target;
    check_view->item = target;
    setup_table_switchers();
}

bool TableView::has_checks() const
{
    if (!can_show_structure() || item->type != SQL_ITEM_TYPE_TABLE)
        return false;
    auto facade = item->driver.lock();
    return facade && facade->connection && facade->connection->check_support() != SQL_CHECK_SUPPORT_UNSUPPORTED;
}

bool TableView::shows_checks_in_place_of_index(const ItemPtr& target)
{
    auto facade = target ? target->driver.lock() : nullptr;
    if (!facade || !facade->conn || !facade->connection)
        return false;
    return item_driver_name(target) == "ClickHouse" &&
           facade->connection->check_support() != SQL_CHECK_SUPPORT_UNSUPPORTED;
}

bool TableView::has_index_tab(const ItemPtr& target)
{
    auto facade = target ? target->driver.lock() : nullptr;
    if (!facade || !facade->conn)
        return true;
    return item_driver_name(target) != "InfluxDB";
}

void TableView::show_data()
{
    if (!item)
        return;
    if (!show_data_page()) {
        data_view->select_document_mode(OSTREL_PARTIALS_DOCUMENT_VIEWS_DOCUMENT_MODE_DATA);
        return;
    }
    if (has_pending_document_mode_) {
        has_pending_document_mode_ = false;
        data_view->select_document_mode(pending_document_mode_);
    }
}

void TableView::show_structure()
{
    if (!can_show_structure())
        return;
    if (data_view->has_document_modes()) {
        show_document_mode(OSTREL_PARTIALS_DOCUMENT_VIEWS_DOCUMENT_MODE_JSON);
        return;
    }
    show_page_once("structure_view", *structure_view, structure_loaded_);
}

void TableView::show_index()
{
    if (!can_show_structure())
        return;
    if (shows_checks_in_place_of_index(item)) {
        show_check();
        return;
    }
    show_page_once("index_view", *index_view, index_loaded_);
}

void TableView::show_check()
{
    if (!has_checks() || !shows_checks_in_place_of_index(item))
        return;
    show_page_once("check_view", *check_view, check_loaded_);
}

void TableView::show_document_mode(DocumentMode mode)
{
    if (!item)
        return;
    if (data_loaded_) {
        set_visible_child("data_view");
        data_view->select_document_mode(mode);
        return;
    }
    pending_document_mode_ = mode;
    has_pending_document_mode_ = true;
    Glib::signal_idle().connect_once(sigc::track_obj(
        [this] {
            if (!data_loaded_ && item)
                show_data();
        },
        *this));
}

void TableView::show_filter()
{
    if (!data_view->focus_document_search())
        data_view->show_advanced_filter();
}

void TableView::add_and_apply_filter(const FilterPtr& filter)
{
    if (filter)
        data_view->add_and_apply_filter(filter);
}

void TableView::sync_pending_column_renames()
{
    if (!item)
        return;
    for (const auto& row : item->will_update_columns) {
        if (!row || !row->is_modified_field_name("column_name"))
            continue;
        const auto old_name = row->raw_name("column_name");
        const auto new_name = row->last_raw_name("column_name");
        if (old_name && new_name && !old_name->empty() && !new_name->empty() && *old_name != *new_name)
            data_view->rename_sort_column(*old_name, *new_name);
    }
}

void TableView::reload_item()
{
    data_view->reload_item();
    structure_view->reload_item();
    index_view->reload_item();
    if (check_loaded_)
        check_view->reload_item();
}

void TableView::reload_data_structure()
{
    data_view->reload_data();
    structure_view->reload_data();
    index_view->reload_data();
    check_view->reload_data();
}

void TableView::update_selected_rows(SQLRowType type)
{
    switch (type) {
    case SQL_ROW_TYPE_STRUCTURE:
        structure_view->update_selected_rows();
        break;
    case SQL_ROW_TYPE_INDEX:
        index_view->update_selected_rows();
        break;
    case SQL_ROW_TYPE_CHECK:
        check_view->update_selected_rows();
        break;
    default:
        data_view->update_selected_rows();
        break;
    }
}

} // namespace Ostrel::Layouts
