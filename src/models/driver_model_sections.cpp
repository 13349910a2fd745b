// Rebuilding the tree, the schema switch, section reloads, item lookups and
// explicit transactions.

#include "models/driver_model.hpp"

#include "drivers/sql_database.hpp"
#include "drivers/sql_schema.hpp"
#include "models/connection_model.hpp"
#include "models/main_loop.hpp"
#include "models/workspace_host.hpp"

#include <utility>

namespace Ostrel::Models {

void DriverModel::reload()
{
    if (connection && !is_reloading_ && status != SQL_DRIVER_STATUS_CONNECTING)
        reload_items();
}

void DriverModel::reload_items()
{
    foreign_key_table_cache_.clear();
    const bool had_schema = selected_schema != nullptr;
    auto self = shared_from_this();
    root = connection ? connection->get_item(self) : nullptr;
    if (status == SQL_DRIVER_STATUS_ACTIVE) {
        set_is_reloading(true);
        load_schemas([self, had_schema]() {
            if (!self->connection || !self->workspace) {
                self->set_is_reloading(false);
                return;
            }
            self->workspace->reload_sidebar_schemas();
            if (had_schema)
                self->reload_sections();
            self->set_is_reloading(false);
            if (self->connection && self->workspace) {
                self->workspace->connection_ready(self->status);
                self->signal_on_connection_ready_.emit(self->status);
            }
        });
        return;
    }
    set_is_reloading(false);
    if (workspace) {
        workspace->show_error(message);
        workspace->show_action_buttons();
        workspace->connection_ready(status);
    }
    signal_on_connection_ready_.emit(status);
}

void DriverModel::change_schema(DoneCallback done)
{
    auto driver = connection;
    if (!driver) {
        run_on_main_loop([done]() {
            if (done)
                done();
        });
        return;
    }
    auto self = shared_from_this();
    auto schema = selected_schema;
    start_worker(
        [driver, self, schema]() {
            if (!driver->has_schema() && schema)
                self->set_db_name(schema->name);
            driver->change_schema(self);
        },
        [self, done]() {
            self->end_database_task();
            if (done)
                done();
        });
}

void DriverModel::load_sections()
{
    const auto driver = connection;
    const auto tree = root;
    if (!driver || !tree)
        return;
    const SQLItemList sections = tree->children;
    for (const auto& section : sections) {
        if (connection != driver || root != tree)
            return;
        if (!section)
            continue;
        bool finished = false;
        reload_children(section, [&finished]() { finished = true; });
        run_main_loop_until([&finished]() { return finished; });
    }
}

void DriverModel::reload_sections()
{
    const auto driver = connection;
    const auto tree = root;
    load_sections();
    if (driver && connection == driver && root == tree && workspace) {
        workspace->reload_sidebar_items();
        workspace->reload_tabs();
    }
}

std::vector<std::string> DriverModel::get_operators() const
{
    return connection ? connection->get_operators() : std::vector<std::string>{};
}

DriverModel::ItemPtr DriverModel::find_item(const ItemPtr& item) const
{
    if (!item)
        return nullptr;
    const bool duckdb = conn && conn->get_db_driver() && *conn->get_db_driver() == "DuckDB";
    return find_child([&](const SQLItem& child) {
        if (child.schema != item->schema || child.name != item->name || child.type != item->type)
            return false;
        const bool routine = child.type == SQL_ITEM_TYPE_PROCEDURE || child.type == SQL_ITEM_TYPE_FUNCTION;
        return !(routine || duckdb) || child.oid == item->oid;
    });
}

DriverModel::ItemPtr DriverModel::find_item_named(const std::string& name) const
{
    return find_child([&](const SQLItem& child) { return child.name == name; });
}

DriverModel::ItemPtr DriverModel::find_item_for_name(const std::string& schema, const std::string& name,
                                                     const std::optional<std::string>& catalog) const
{
    ItemPtr cached;
    if (auto it = foreign_key_table_cache_.find(foreign_key_table_key(schema, name, catalog));
        it != foreign_key_table_cache_.end())
        cached = it->second;
    if (cached && catalog && cached->oid != *catalog)
        cached = nullptr;
    if (cached && cached->has_foreign_key_changes())
        return cached;
    if (auto found = find_child([&](const SQLItem& child) {
            return child.name == name && child.schema == schema && (!catalog || child.oid == *catalog);
        }))
        return found;
    return cached;
}

std::shared_ptr<SQLDatabase> DriverModel::find_database_for_name(const std::string& name)
{
    bool finished = false;
    load_databases([&finished]() { finished = true; });
    run_main_loop_until([&finished]() { return finished; });
    for (const auto& database : databases)
        if (database && database->name == name)
            return database;
    return nullptr;
}

SQLTransactionResult DriverModel::begin_transaction()
{
    auto driver = connection;
    if (!driver)
        return SQLTransactionResult::failure(connection_closed_message);
    return driver->begin_transaction(shared_from_this());
}

SQLTransactionResult DriverModel::commit_transaction()
{
    auto driver = connection;
    if (!driver)
        return SQLTransactionResult::failure(connection_closed_message);
    return driver->commit_transaction(shared_from_this());
}

SQLTransactionResult DriverModel::abort_transaction()
{
    auto driver = connection;
    if (!driver)
        return SQLTransactionResult::failure(connection_closed_message);
    return driver->abort_transaction(shared_from_this());
}

} // namespace Ostrel::Models
