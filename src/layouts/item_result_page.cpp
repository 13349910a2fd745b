#include "layouts/item_result_page.hpp"

#include "drivers/sql_result.hpp"
#include "layouts/life_guard.hpp"
#include "layouts/workspace.hpp"
#include "models/driver_model.hpp"
#include "partials/data_view.hpp"
#include "utils.hpp"

namespace Ostrel::Layouts {

ItemResultPage::ItemResultPage(Workspace& workspace, Kind kind)
    : Gtk::Box(Gtk::ORIENTATION_VERTICAL), workspace_(workspace), kind_(kind),
      grid_(Partials::DataView::create(workspace.grid_host()))
{
    grid_->type = kind == INDEX ? SQL_ROW_TYPE_INDEX
                  : kind == CHECK ? SQL_ROW_TYPE_CHECK
                                  : SQL_ROW_TYPE_STRUCTURE;
    // Shown as the connection reports it; editing comes with the editors.
    grid_->options.allow_editing = false;
    definition_.set_editable(false);
    definition_.set_monospace(true);
    definition_.set_left_margin(6);
    definition_.set_top_margin(4);
    scroll_.set_policy(Gtk::POLICY_AUTOMATIC, Gtk::POLICY_AUTOMATIC);
    scroll_.set_vexpand(true);
    if (kind == DDL)
        scroll_.add(definition_);
    else
        scroll_.add(*grid_);
    pack_start(switcher_, false, false);
    pack_start(scroll_, true, true);
}

void ItemResultPage::load_item(const ItemPtr& target)
{
    item = target;
    auto facade = item ? item->driver.lock() : nullptr;
    if (!facade)
        return;
    const unsigned serial = ++serial_;
    if (kind_ == DDL) {
        facade->fetch_item_definition(item, while_alive(life_, [this, serial](const std::vector<std::string>& statements) {
                                          if (serial == serial_)
                                              definition_.get_buffer()->set_text(Utils::join(statements, "\n\n"));
                                      }));
        return;
    }
    auto show = while_alive(life_, [this, serial](const std::shared_ptr<SQLResult>& result) {
        if (serial == serial_ && result) {
            grid_->result = result;
            grid_->load_data();
        }
    });
    switch (kind_) {
    case STRUCTURE:
        facade->fetch_item_structure(item, show);
        break;
    case INDEX:
        facade->fetch_item_index(item, show);
        break;
    case CHECK:
        facade->fetch_item_checks(item, show);
        break;
    case DDL:
        break;
    }
}

void ItemResultPage::update_selected_rows()
{
    grid_->update_selected_rows();
}

void ItemResultPage::reload_item()
{
    if (item)
        load_item(item);
}

void ItemResultPage::reload_data()
{
    if (kind_ == DDL)
        reload_item();
    else
        grid_->reload_data(false, false);
}

std::optional<SQLRowList> ItemResultPage::get_current_structure_rows() const
{
    if (kind_ != STRUCTURE || !grid_->result || !grid_->result->rows)
        return std::nullopt;
    return *grid_->result->rows;
}

} // namespace Ostrel::Layouts
