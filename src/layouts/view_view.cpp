#include "layouts/view_view.hpp"

#include "layouts/item_result_page.hpp"

namespace Ostrel::Layouts {

ViewView::ViewView(Workspace& workspace, bool is_strong) : ItemTab(workspace, is_strong)
{
    structure_view = Gtk::manage(new ItemResultPage(workspace, ItemResultPage::STRUCTURE));
    ddl_view = Gtk::manage(new ItemResultPage(workspace, ItemResultPage::DDL));
    add(*data_view, "data_view");
    add(*structure_view, "structure_view");
    add(*ddl_view, "ddl_view");
    setup_switchers({"Data", "Structure", "DDL"},
                    {[this] { show_data(); }, [this] { show_structure(); }, [this] { show_ddl(); }},
                    {{&data_view->get_switcher(), 0}, {&structure_view->get_switcher(), 1},
                     {&ddl_view->get_switcher(), 2}});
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

void ViewView::add_and_apply_filter(const FilterPtr& filter)
{
    if (!filter)
        return;
    set_visible_child("data_view");
    data_view->add_and_apply_filter(filter);
}

void ViewView::show_structure()
{
    if (can_show_structure())
        show_page_once("structure_view", *structure_view, structure_loaded_);
}

void ViewView::show_ddl()
{
    if (can_show_structure())
        show_page_once("ddl_view", *ddl_view, ddl_loaded_);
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

} // namespace Ostrel::Layouts
