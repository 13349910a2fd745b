#include "layouts/view_view.hpp"

#include "layouts/item_result_page.hpp"
#include "layouts/table_view.hpp"
#include "models/connection_model.hpp"
#include "models/driver_model.hpp"

namespace Ostrel::Layouts {

ViewView::ViewView(Workspace& workspace, bool is_strong) : MainTabItem(is_strong), workspace_(workspace)
{
    data_view = Gtk::manage(new TableDataView(workspace));
    data_view->view_view = this;
    structure_view = Gtk::manage(new ItemResultPage(workspace, ItemResultPage::STRUCTURE));
    structure_view->view_view = this;
    ddl_view = Gtk::manage(new ItemResultPage(workspace, ItemResultPage::DDL));
    ddl_view->view_view = this;
    add(*data_view, "data_view");
    add(*structure_view, "structure_view");
    add(*ddl_view, "ddl_view");

    const std::vector<std::string> labels{"Data", "Structure", "DDL"};
    const std::vector<std::function<void()>> actions{[this] { show_data(); }, [this] { show_structure(); },
                                                     [this] { show_ddl(); }};
    data_view->get_switcher().setup(labels, actions, 0);
    structure_view->get_switcher().setup(labels, actions, 1);
    ddl_view->get_switcher().setup(labels, actions, 2);
}

void ViewView::set_item(const ItemPtr& target)
{
    if (!target)
        return;
    item = target;
    data_view->item = target;
    structure_view->item = target;
    ddl_view->item = target;
}

bool ViewView::can_show_structure() const
{
    auto facade = item ? item->driver.lock() : nullptr;
    return facade && facade->conn && item_driver_name(item) != "Redis";
}

void ViewView::show_data()
{
    if (!item)
        return;
    set_visible_child("data_view");
    if (data_loaded_)
        return;
    data_loaded_ = true;
    data_view->load_item(item);
    option_ = remember_filter_state(workspace_, *data_view, item);
    if (filter_shown_at_first_load(option_))
        data_view->show_advanced_filter();
}

void ViewView::add_filter_then_show_data(const FilterPtr& filter)
{
    if (!item)
        return;
    set_visible_child("data_view");
    if (data_loaded_)
        return;
    data_loaded_ = true;
    data_view->set_initial_filter(item, filter);
    data_view->load_item(item);
    option_ = remember_filter_state(workspace_, *data_view, item);
    data_view->show_advanced_filter();
}

void ViewView::add_and_apply_filter(const FilterPtr& filter)
{
    if (!filter)
        return;
    set_visible_child("data_view");
    data_view->add_and_apply_filter(filter);
}

void ViewView::show_structure()
{
    if (!can_show_structure())
        return;
    set_visible_child("structure_view");
    if (!structure_loaded_) {
        structure_loaded_ = true;
        structure_view->load_item(item);
    }
}

void ViewView::show_ddl()
{
    if (!can_show_structure())
        return;
    set_visible_child("ddl_view");
    if (!ddl_loaded_) {
        ddl_loaded_ = true;
        ddl_view->load_item(item);
    }
}

void ViewView::show_filter()
{
    data_view->show_advanced_filter();
}

void ViewView::reload_item()
{
    if (!item)
        return;
    data_view->reload_item();
    structure_view->reload_item();
    ddl_view->reload_item();
}

void ViewView::reload_data_structure()
{
    if (!item)
        return;
    data_view->reload_data();
    structure_view->reload_data();
    ddl_view->reload_data();
}

void ViewView::set_focus_state(bool is_focused)
{
    data_view->set_focus_state(is_focused);
}

} // namespace Ostrel::Layouts
