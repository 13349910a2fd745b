// The schema chooser of the item tree's toolbar: filled from the facade's
// schema list, switching the facade's schema after the running tasks are
// confirmed, undone when the user refuses.
#include "layouts/item_tree_view.hpp"

#include "drivers/sql_schema.hpp"
#include "models/connection_model.hpp"
#include "models/driver_model.hpp"

namespace Ostrel::Layouts {

bool ItemTreeView::should_show_schema_selector() const
{
    auto driver = workspace_->get_driver();
    if (!driver)
        return true;
    if (driver->conn && driver->conn->get_db_driver() == std::optional<std::string>("Redis"))
        return false;
    return driver->connection ? driver->connection->has_schema() : true;
}

void ItemTreeView::update_schema_selector_visibility()
{
    schema_list_.set_visible(should_show_schema_selector());
    auto driver = workspace_->get_driver();
    const bool redis = driver && driver->conn && driver->conn->get_db_driver() == std::optional<std::string>("Redis");
    new_menu_button_->set_visible(!redis);
}

void ItemTreeView::reload_schemas()
{
    auto driver = workspace_->get_driver();
    if (!driver)
        return;
    update_schema_selector_visibility();
    schema_changed_.block();
    schema_source_->clear();
    schema_changed_.unblock();
    for (const auto& schema : driver->schemas)
        (*schema_source_->append())[schema_name_column_] = schema->name;
    const int index = driver->preferred_schema_index();
    if (index >= 0)
        schema_list_.set_active(index);
}

void ItemTreeView::on_schema_list_changed()
{
    const int index = schema_list_.get_active_row_number();
    int previous = -1;
    auto driver = workspace_->get_driver();
    if (driver && driver->selected_schema) {
        for (size_t i = 0; i < driver->schemas.size(); ++i)
            if (driver->schemas[i]->name == driver->selected_schema->name)
                previous = static_cast<int>(i);
    }
    if (index == previous)
        return;
    auto life = std::weak_ptr<void>(life_);
    workspace_->confirm_stop_tasks(
        OSTREL_TASK_STOP_ACTION_SWITCH,
        [this, life, index]() {
            if (!life.expired())
                change_schema_index(index);
        },
        [this, life, previous]() {
            if (life.expired())
                return;
            schema_changed_.block();
            schema_list_.set_active(previous);
            schema_changed_.unblock();
        });
}

void ItemTreeView::change_schema_index(int index)
{
    auto driver = workspace_->get_driver();
    if (!driver || index < 0 || index >= static_cast<int>(driver->schemas.size()))
        return;
    auto schema = driver->schemas[static_cast<size_t>(index)];
    if (driver->selected_schema && driver->selected_schema->name == schema->name)
        return;
    const bool has_schema = driver->connection && driver->connection->has_schema();
    if (!has_schema)
        workspace_->set_name(schema->name);
    driver->selected_schema = schema;
    driver->change_schema([driver, schema]() {
        driver->reload_sections();
        if (driver->connection && driver->connection->has_schema())
            driver->record_recent_schema(schema->name);
        if (driver->conn)
            driver->conn->set_selected_schema(schema->name);
    });
}

void ItemTreeView::change_schema(const std::shared_ptr<SQLSchema>& schema)
{
    auto driver = workspace_->get_driver();
    if (!driver || !schema)
        return;
    for (size_t i = 0; i < driver->schemas.size(); ++i) {
        if (driver->schemas[i] == schema) {
            schema_list_.set_active(static_cast<int>(i));
            return;
        }
    }
}

} // namespace Ostrel::Layouts
