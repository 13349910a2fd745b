// Item metadata, structure and the other fetches of one item; processes and
// users.

#include "models/driver_model.hpp"

#include "drivers/sql_check.hpp"
#include "drivers/sql_item_meta_batch.hpp"
#include "drivers/sql_query_param.hpp"
#include "drivers/sql_result.hpp"
#include "models/main_loop.hpp"

#include <utility>

namespace Ostrel::Models {

void DriverModel::load_item_meta(const ItemPtr& item, DoneCallback done)
{
    auto complete_later = [done]() {
        run_on_main_loop([done]() {
            if (done)
                done();
        });
    };
    if (!item) {
        g_warning("DriverModel::load_item_meta: assertion 'item != NULL' failed");
        complete_later();
        return;
    }
    auto driver = connection;
    if (!driver || item->is_meta_loaded) {
        complete_later();
        return;
    }
    if (!loading_meta_.insert(item).second) {
        // Another load of this item runs: complete when it has been handled.
        auto waiter = std::make_shared<sigc::connection>();
        *waiter = signal_meta_loaded_.connect([waiter, item, done](const ItemPtr& handled) {
            if (handled != item)
                return;
            waiter->disconnect();
            if (done)
                done();
        });
        return;
    }
    auto self = shared_from_this();
    auto copy = working_copy(item);
    // The load counts as failed when the connection is gone by its end: the
    // driver's statements then read nothing, and merging the empty copy
    // would give the item an empty key that looks loaded.
    auto failed = std::make_shared<bool>(false);
    start_worker(
        [driver, self, copy, failed]() {
            driver->load_meta(self, copy);
            *failed = driver->get_status() != SQL_DRIVER_STATUS_ACTIVE;
        },
        [driver, self, copy, item, failed, done]() {
            self->end_database_task();
            if (self->connection == driver && !*failed)
                self->apply_loaded_meta(item, copy);
            self->loading_meta_.erase(item);
            self->signal_meta_loaded_.emit(item);
            if (done)
                done();
        });
}

void DriverModel::apply_loaded_meta(const ItemPtr& item, const ItemPtr& loaded)
{
    if (!item || !loaded) {
        g_warning("DriverModel::apply_loaded_meta: assertion 'item != NULL && loaded != NULL' failed");
        return;
    }
    if (!loaded->primary)
        loaded->primary = SQLPrimary::create({}, "");
    if (item->primary && item->primary->is_modified())
        loaded->primary->update(item->primary->last());
    item->primary = loaded->primary;
    if (!item->has_foreign_key_changes())
        item->foreign_keys = loaded->foreign_keys;
    item->oid = loaded->oid;
    if (!loaded->cached_columns.empty())
        item->cached_columns = loaded->cached_columns;
    item->is_meta_loaded = true;
}

void DriverModel::load_items_meta_and_structure(const SQLItemList& items, StructureMapCallback done)
{
    auto complete_later = [done](std::optional<StructureMap> map) {
        run_on_main_loop([done, map = std::move(map)]() {
            if (done)
                done(map);
        });
    };
    auto driver = connection;
    if (!driver) {
        complete_later(std::nullopt);
        return;
    }
    auto self = shared_from_this();
    SQLItemMetaBatchEntryList entries;
    for (const auto& item : items) {
        if (!item || loading_meta_.count(item))
            continue;
        const std::string structure_query = driver->item_structure_query(item);
        if (structure_query.empty())
            continue;
        auto copy = working_copy(item);
        std::optional<SQLMetaStatementList> statements;
        if (!item->is_meta_loaded) {
            statements = driver->item_meta_statements(self, copy);
            if (!statements || statements->empty())
                continue;
        }
        if (auto entry = SQLItemMetaBatchEntry::create(item, copy, std::move(statements), structure_query))
            entries.push_back(std::move(entry));
    }
    if (entries.empty()) {
        complete_later(std::nullopt);
        return;
    }
    auto loaded = std::make_shared<SQLItemMetaBatchEntryList>();
    start_worker(
        [driver, self, entries, loaded]() {
            if (auto list = SQLItemMetaBatch::load(driver, self, entries))
                *loaded = std::move(*list);
        },
        [driver, self, loaded, done]() {
            self->end_database_task();
            StructureMap map;
            if (self->connection == driver) {
                for (const auto& entry : *loaded) {
                    const bool has_meta = entry->meta_statements && !entry->meta_statements->empty();
                    if (has_meta && (entry->item->is_meta_loaded || self->loading_meta_.count(entry->item)))
                        continue;
                    if (has_meta)
                        self->apply_loaded_meta(entry->item, entry->loaded_item);
                    map[entry->item] = driver->format_structure(self, entry->item, entry->structure);
                }
            }
            if (done)
                done(map);
        });
}

// The driver records the columns of the fetched rows in the item it reads
// from, on the worker thread, while the main thread may be reading the
// item's columns. So the driver reads a copy that carries everything a row
// fetch needs, and the columns it records are published on the main loop.
void DriverModel::fetch_item_data(const ItemPtr& item, const std::shared_ptr<SQLQueryParam>& param,
                                  ResultCallback done)
{
    auto driver = connection;
    if (!driver || !item) {
        if (!item)
            g_warning("DriverModel::fetch_item_data: assertion 'item != NULL' failed");
        run_result_operation([](const auto&, const auto&) { return ResultPtr(); }, std::move(done));
        return;
    }
    auto self = shared_from_this();
    auto copy = working_copy(item);
    copy->primary = item->primary;
    copy->foreign_keys = item->foreign_keys;
    copy->cached_columns = item->cached_columns;
    copy->comment = item->comment;
    copy->is_meta_loaded = item->is_meta_loaded;
    copy->will_insert = item->will_insert;
    auto slot = std::make_shared<ResultPtr>();
    start_worker([slot, driver, self, copy, param]() { *slot = driver->fetch_rows(self, copy, param); },
                 [slot, self, item, copy, done]() {
                     self->end_database_task();
                     if (copy->cached_columns != item->cached_columns && !copy->cached_columns.empty())
                         item->cached_columns = copy->cached_columns;
                     for (auto result = *slot; result; result = result->next_result)
                         if (result->item == copy)
                             result->item = item;
                     if (done)
                         done(*slot);
                 });
}

void DriverModel::count_item_rows(const ItemPtr& item, const std::shared_ptr<SQLQueryParam>& param,
                                  ResultCallback done)
{
    run_result_operation(
        [item, param](const auto& driver, const auto& self) { return driver->count_rows(self, item, param); },
        std::move(done));
}

void DriverModel::fetch_structure_rows(const ItemPtr& item, bool with_checks, ResultCallback done)
{
    run_result_operation(
        [item, with_checks](const auto& driver, const auto& self) {
            auto result = driver->fetch_structure(self, item);
            if (with_checks && item && item->type == SQL_ITEM_TYPE_TABLE && !item->will_insert &&
                result && result->status == SQL_RESULT_STATUS_OK &&
                driver->check_support() != SQL_CHECK_SUPPORT_UNSUPPORTED)
                SQLCheck::add_check_column(result, driver->table_checks(self, item));
            return result;
        },
        std::move(done));
}

void DriverModel::fetch_item_structure(const ItemPtr& item, ResultCallback done)
{
    fetch_structure_rows(item, false, std::move(done));
}

void DriverModel::fetch_item_structure_with_checks(const ItemPtr& item, ResultCallback done)
{
    fetch_structure_rows(item, true, std::move(done));
}

void DriverModel::fetch_item_index(const ItemPtr& item, ResultCallback done)
{
    run_result_operation(
        [item](const auto& driver, const auto& self) { return driver->fetch_index(self, item); },
        std::move(done));
}

void DriverModel::fetch_item_checks(const ItemPtr& item, ResultCallback done)
{
    run_result_operation(
        [item](const auto& driver, const auto& self) {
            std::vector<std::shared_ptr<SQLCheck>> checks;
            if (driver->check_support() != SQL_CHECK_SUPPORT_UNSUPPORTED)
                checks = driver->table_checks(self, item);
            auto result = SQLCheck::checks_result(checks, self);
            if (result)
                result->item = item;
            return result;
        },
        std::move(done));
}

void DriverModel::fetch_item_triggers(const ItemPtr& item, ResultCallback done)
{
    run_result_operation(
        [item](const auto& driver, const auto& self) {
            auto result = driver->execute_query(self, driver->table_triggers_query(item));
            if (result)
                result->item = item;
            return result;
        },
        std::move(done));
}

void DriverModel::fetch_item_definition(const ItemPtr& item, TextsCallback done)
{
    auto driver = connection;
    if (!driver) {
        run_on_main_loop([done]() {
            if (done)
                done({});
        });
        return;
    }
    auto self = shared_from_this();
    auto slot = std::make_shared<SQLStatementList>();
    start_worker([slot, driver, item]() { *slot = driver->fetch_definition(item); },
                 [slot, self, done]() {
                     self->end_database_task();
                     if (done)
                         done(*slot);
                 });
}

std::string DriverModel::fetch_rows_query(const ItemPtr& item, const std::shared_ptr<SQLQueryParam>& param)
{
    if (!connection)
        return {};
    return connection->fetch_rows_query(shared_from_this(), item, param);
}

std::vector<std::string> DriverModel::get_column_names(const ItemPtr& table)
{
    std::vector<std::string> names;
    if (!table) {
        g_warning("DriverModel::get_column_names: assertion 'table != NULL' failed");
        return names;
    }
    if (table->cached_columns.empty()) {
        auto param = SQLQueryParam::create();
        param->limit = 1;
        fetch_item_data(table, param, nullptr);
    }
    for (const auto& column : table->cached_columns)
        if (column)
            names.push_back(column->name);
    return names;
}

// ---- Processes and users -------------------------------------------------------------

void DriverModel::get_process_list(const std::vector<std::string>& names, ResultCallback done)
{
    run_result_operation(
        [names](const auto& driver, const auto& self) { return driver->get_process_list(self, names); },
        std::move(done));
}

void DriverModel::kill_processes(const SQLRowList& rows, DoneCallback done)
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
    start_worker([driver, self, rows]() { driver->kill_processes(self, rows); },
                 [self, done]() {
                     self->end_database_task();
                     if (done)
                         done();
                 });
}

void DriverModel::fetch_users(ResultCallback done)
{
    run_result_operation([](const auto& driver, const auto& self) { return driver->get_users(self); },
                         std::move(done));
}

void DriverModel::fetch_user_detail(const std::shared_ptr<SQLUser>& user, ResultCallback done)
{
    run_result_operation(
        [user](const auto& driver, const auto& self) { return driver->get_user_detail(self, user); },
        std::move(done));
}

void DriverModel::fetch_user_privileges(const std::shared_ptr<SQLUser>& user,
                                        const std::string& node_key, ResultCallback done)
{
    run_result_operation(
        [user, node_key](const auto& driver, const auto& self) {
            return driver->get_user_privileges(self, user, node_key);
        },
        std::move(done));
}

void DriverModel::fetch_privilege_tree(ResultCallback done)
{
    run_result_operation([](const auto& driver, const auto& self) { return driver->get_privilege_tree(self); },
                         std::move(done));
}

} // namespace Ostrel::Models
