// Catalog lists, tree lookups, the foreign-key table cache and the memory of
// the schema last used in each database.

#include "models/driver_model.hpp"

#include "drivers/duckdb_driver.hpp"
#include "drivers/sql_database.hpp"
#include "drivers/sql_result.hpp"
#include "drivers/sql_schema.hpp"
#include "models/connection_model.hpp"
#include "models/main_loop.hpp"

#include <utility>

namespace Ostrel::Models {

namespace {

bool starts_with(const std::string& text, const std::string& prefix)
{
    return text.compare(0, prefix.size(), prefix) == 0;
}

bool ends_with(const std::string& text, const std::string& suffix)
{
    return text.size() >= suffix.size() &&
           text.compare(text.size() - suffix.size(), suffix.size(), suffix) == 0;
}

} // namespace

// ---- Loading on worker threads ----------------------------------------------------

void DriverModel::load_schemas(DoneCallback done)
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
    auto slot = std::make_shared<std::vector<std::shared_ptr<SQLSchema>>>();
    start_worker([slot, driver, self]() { *slot = driver->get_schemas(self); },
                 [slot, self, done]() {
                     self->end_database_task();
                     self->schemas = std::move(*slot);
                     if (done)
                         done();
                 });
}

void DriverModel::load_databases(DoneCallback done)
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
    auto slot = std::make_shared<std::vector<std::shared_ptr<SQLDatabase>>>();
    start_worker([slot, driver, self]() { *slot = driver->get_databases(self); },
                 [slot, self, done]() {
                     self->end_database_task();
                     self->databases = std::move(*slot);
                     if (done)
                         done();
                 });
}

void DriverModel::load_table_items_for_schema(const std::string& schema, ItemsCallback done)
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
    auto slot = std::make_shared<SQLItemList>();
    start_worker([slot, driver, self, schema]() { *slot = driver->get_table_items_for_schema(self, schema); },
                 [slot, self, done]() {
                     self->end_database_task();
                     SQLItemList canonical;
                     for (const auto& item : *slot)
                         if (item)
                             canonical.push_back(self->cache_foreign_key_table(item));
                     if (done)
                         done(canonical);
                 });
}

void DriverModel::load_table_names_for_schema(const std::string& schema, TextsCallback done)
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
    auto slot = std::make_shared<std::vector<std::string>>();
    start_worker(
        [slot, driver, self, schema]() {
            for (const auto& item : driver->get_table_items_for_schema(self, schema))
                if (item && !item->name.empty())
                    slot->push_back(item->name);
        },
        [slot, self, done]() {
            self->end_database_task();
            if (done)
                done(*slot);
        });
}

void DriverModel::create_database(const std::string& name, ResultCallback done)
{
    run_result_operation(
        [name](const auto& driver, const auto& self) { return driver->create_database(self, name); },
        std::move(done));
}

void DriverModel::drop_database(const std::string& name, ResultCallback done)
{
    run_result_operation(
        [name](const auto& driver, const auto& self) { return driver->drop_database(self, name); },
        std::move(done));
}

DriverModel::ItemPtr DriverModel::working_copy(const ItemPtr& item)
{
    auto copy = SQLItem::create(item->schema, item->name, item->type, item->has_child,
                                shared_from_this());
    copy->oid = item->oid;
    return copy;
}

void DriverModel::reload_children(const ItemPtr& item, DoneCallback done)
{
    auto driver = connection;
    if (!driver || !item) {
        if (!item)
            g_warning("DriverModel::reload_children: assertion 'item != NULL' failed");
        run_on_main_loop([done]() {
            if (done)
                done();
        });
        return;
    }
    auto self = shared_from_this();
    const auto old_root = root;
    const auto old_schema = selected_schema;
    auto copy = working_copy(item);
    copy->children = item->children;
    start_worker([driver, self, copy]() { driver->load_children(self, copy); },
                 [driver, self, copy, item, old_root, old_schema, done]() {
                     self->end_database_task();
                     if (self->connection == driver && self->root == old_root &&
                         self->selected_schema == old_schema)
                         item->children = copy->children;
                     if (done)
                         done();
                 });
}

// ---- Tree lookups --------------------------------------------------------------

SQLItemList DriverModel::walk_sections(SQLItemList (SQLItem::*collect)()) const
{
    SQLItemList items;
    if (!root)
        return items;
    for (const std::shared_ptr<SQLItem>& section : root->children) {
        if (!section)
            continue;
        SQLItemList found = (section.get()->*collect)();
        items.insert(items.end(), found.begin(), found.end());
    }
    return items;
}

SQLItemList DriverModel::get_tables() const
{
    return walk_sections(&SQLItem::get_tables);
}

SQLItemList DriverModel::get_functions() const
{
    return walk_sections(&SQLItem::get_functions);
}

SQLItemList DriverModel::get_user_types() const
{
    return walk_sections(&SQLItem::get_user_types);
}

SQLItemList DriverModel::get_sequences() const
{
    return walk_sections(&SQLItem::get_sequences);
}

SQLItemList DriverModel::get_tables_with_name(const std::string& name) const
{
    SQLItemList out;
    for (const auto& table : get_tables())
        if (table->name == name)
            out.push_back(table);
    return out;
}

SQLItemList DriverModel::get_tables_for_schema(const std::string& schema) const
{
    SQLItemList out;
    for (const auto& table : get_tables())
        if (table->schema == schema)
            out.push_back(table);
    return out;
}

SQLItemList DriverModel::get_items() const
{
    SQLItemList items = get_tables();
    for (auto collect : {&SQLItem::get_functions, &SQLItem::get_sequences, &SQLItem::get_user_types}) {
        SQLItemList found = walk_sections(collect);
        items.insert(items.end(), found.begin(), found.end());
    }
    for (const auto& [key, table] : foreign_key_table_cache_) {
        if (table && table->has_foreign_key_changes() && !contains_item_reference(items, table))
            items.push_back(table);
    }
    return items;
}

bool DriverModel::contains_item_reference(const SQLItemList& items, const ItemPtr& candidate)
{
    return SQLItem::index_of(items, candidate) >= 0;
}

std::string DriverModel::foreign_key_table_key(const std::string& schema, const std::string& name,
                                               const std::optional<std::string>& catalog)
{
    std::string key = schema + "\n" + name;
    if (catalog && !catalog->empty())
        key += "\n" + *catalog;
    return key;
}

DriverModel::ItemPtr DriverModel::find_child(const std::function<bool(const SQLItem&)>& match) const
{
    if (!root)
        return nullptr;
    for (const auto& section : root->children) {
        if (!section)
            continue;
        for (const auto& child : section->children)
            if (child && match(*child))
                return child;
    }
    return nullptr;
}

DriverModel::ItemPtr DriverModel::find_root_table(const std::string& schema, const std::string& name,
                                                  const std::optional<std::string>& catalog) const
{
    return find_child([&](const SQLItem& child) {
        return child.type == SQL_ITEM_TYPE_TABLE && child.schema == schema && child.name == name &&
               (!catalog || child.oid == *catalog);
    });
}

DriverModel::ItemPtr DriverModel::cache_foreign_key_table(const ItemPtr& loaded)
{
    if (!loaded) {
        g_warning("DriverModel::cache_foreign_key_table: assertion 'loaded != NULL' failed");
        return nullptr;
    }
    const auto catalog = Drivers::DuckDBDriver::catalog_of(loaded);
    const std::string key = foreign_key_table_key(loaded->schema, loaded->name, catalog);
    if (auto tree = find_root_table(loaded->schema, loaded->name, catalog);
        tree && tree->type == loaded->type) {
        foreign_key_table_cache_[key] = tree;
        return tree;
    }
    if (auto it = foreign_key_table_cache_.find(key);
        it != foreign_key_table_cache_.end() && it->second && it->second->type == loaded->type)
        return it->second;
    foreign_key_table_cache_[key] = loaded;
    return loaded;
}

// ---- Schema memory ---------------------------------------------------------------

int DriverModel::find_schema_index(const std::string& name) const
{
    if (name.empty())
        return -1;
    for (size_t i = 0; i < schemas.size(); ++i)
        if (schemas[i] && schemas[i]->name == name)
            return static_cast<int>(i);
    return -1;
}

std::string DriverModel::recent_schema_prefix() const
{
    const std::string name = get_db_name();
    if (!name.empty())
        return name + ".";
    if (conn && conn->get_db_path() && !conn->get_db_path()->empty())
        return *conn->get_db_path() + ".";
    return ".";
}

std::optional<std::string> DriverModel::recent_schema_for_db() const
{
    if (!conn || !conn->get_recent_schemas())
        return std::nullopt;
    const std::string prefix = recent_schema_prefix();
    for (const auto& entry : *conn->get_recent_schemas())
        if (starts_with(entry, prefix) && entry.size() > prefix.size())
            return entry.substr(prefix.size());
    return std::nullopt;
}

bool DriverModel::saved_by_other_database(const std::string& saved) const
{
    if (saved.empty() || !conn || !conn->get_recent_schemas() || conn->get_recent_schemas()->empty())
        return false;
    const std::string& first = conn->get_recent_schemas()->front();
    return ends_with(first, "." + saved) && !starts_with(first, recent_schema_prefix());
}

void DriverModel::record_recent_schema(const std::string& name)
{
    if (!conn || name.empty())
        return;
    const std::string prefix = recent_schema_prefix();
    ConnectionModel::TextList list{prefix + name};
    if (conn->get_recent_schemas())
        for (const auto& entry : *conn->get_recent_schemas())
            if (!starts_with(entry, prefix))
                list.push_back(entry);
    conn->set_recent_schemas(list);
}

int DriverModel::preferred_schema_index() const
{
    if (schemas.empty())
        return -1;
    bool fall_back = false;
    if (selected_schema) {
        const int index = find_schema_index(selected_schema->name);
        if (index >= 0)
            return index;
        fall_back = true;
    }
    if (!fall_back) {
        const bool knows_schemas = connection && connection->has_schema();
        if (knows_schemas) {
            const auto recent = recent_schema_for_db();
            if (recent) {
                const int index = find_schema_index(*recent);
                if (index >= 0)
                    return index;
            }
        }
        std::string saved =
            conn && conn->get_selected_schema() ? *conn->get_selected_schema() : std::string();
        if (knows_schemas && saved_by_other_database(saved) && !connection->default_schema().empty())
            saved.clear();
        const int index = find_schema_index(saved);
        if (index >= 0)
            return index;
    }
    if (!connection)
        return 0;
    if (const int index = find_schema_index(connection->default_schema()); index >= 0)
        return index;
    for (size_t i = 0; i < schemas.size(); ++i)
        if (schemas[i] && !connection->is_system_schema(schemas[i]->name))
            return static_cast<int>(i);
    return 0;
}

} // namespace Ostrel::Models
