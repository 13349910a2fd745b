#include "drivers/clickhouse_driver.hpp"
#include "drivers/cockroach_driver.hpp"
#include "drivers/duckdb_driver.hpp"
#include "drivers/greenplum_driver.hpp"
#include "drivers/mariadb_driver.hpp"
#include "drivers/mysql_driver.hpp"
#include "drivers/postgresql_driver.hpp"
#include "drivers/redshift_driver.hpp"
#include "drivers/sql_helper_bind.hpp"
#include "drivers/sql_schema.hpp"
#include "drivers/sqlite_driver.hpp"
#include "drivers/vertica_driver.hpp"
#include "models/connection_model.hpp"
#include "models/driver_model.hpp"
#include "sql_item_fixture.hpp"
#include "stub_driver.hpp"
#include "warning_capture.hpp"

#include <gtest/gtest.h>

namespace {

using namespace Ostrel;
namespace H = Ostrel::SQLHelper;
namespace T = Ostrel::Test;
using Ostrel::Test::StubDriver;

// A facade of `connection` whose tree holds `tables` (schema, name, catalog).
struct Facade {
    std::shared_ptr<Models::DriverModel> model = Models::DriverModel::create(Models::ConnectionModel::create());
    SQLItemList tables;

    Facade(std::shared_ptr<SQLProtocol> connection,
        const std::vector<std::tuple<std::string, std::string, std::string>>& names)
    {
        model->connection = std::move(connection);
        model->root = SQLItem::create("", "root", SQL_ITEM_TYPE_CONNECTION, true, model);
        auto section = SQLItem::create("", "Tables", SQL_ITEM_TYPE_TABLE_SECTION, true, model);
        model->root->children.push_back(section);
        for (const auto& [schema, name, catalog] : names) {
            auto item = SQLItem::create(schema, name, SQL_ITEM_TYPE_TABLE, false, model);
            item->oid = catalog;
            section->children.push_back(item);
            tables.push_back(item);
        }
    }
};

// A result of one row whose columns come from the tables `origins`.
std::shared_ptr<SQLResult> result_of(const std::vector<std::string>& origins)
{
    auto result = SQLResult::create();
    result->columns = std::make_shared<SQLColumnList>();
    for (size_t i = 0; i < origins.size(); ++i)
        result->columns->push_back(SQLColumn::create("c" + std::to_string(i), static_cast<int32_t>(i), 0, 0,
            "text", "", origins[i]));
    result->rows = SQLRowList{T::make_row(result->columns, std::vector<std::optional<std::string>>(origins.size(), "v"))};
    return result;
}

TEST(SQLHelperBind, SnapshotOfTheFacade)
{
    auto duck = std::make_shared<StubDriver<Drivers::DuckDBDriver>>();
    Facade facade(duck, {{"main", "a", "lake"}, {"main", "b", ""}});
    auto loaded = H::loaded_tables(*facade.model);
    ASSERT_EQ(loaded.tables.size(), 2u);
    EXPECT_EQ(loaded.tables[0].item, facade.tables[0]);
    EXPECT_EQ(loaded.tables[0].catalog, "lake");
    EXPECT_EQ(loaded.tables[1].name, "b");
    EXPECT_EQ(loaded.tables[1].catalog, "");
    EXPECT_EQ(loaded.selected_schema, std::nullopt);

    facade.model->selected_schema = SQLSchema::create("main");
    // Later changes of the tree do not reach a copy already taken.
    loaded = H::loaded_tables(*facade.model);
    facade.tables[0]->name = "renamed";
    facade.model->root->children.clear();
    EXPECT_EQ(loaded.selected_schema, "main");
    EXPECT_EQ(loaded.tables[0].name, "a");
}

TEST(SQLHelperBind, PopulateItemFromTheQueryText)
{
    StubDriver<Drivers::MySQLDriver> mysql;
    Facade facade(nullptr, {{"public", "orders", ""}, {"shop", "orders", ""}, {"shop", "orders", ""}});
    auto loaded = H::loaded_tables(*facade.model);

    struct Case {
        std::string query;
        std::optional<std::string> selected;
        std::shared_ptr<SQLItem> item;
    };
    const Case cases[] = {
        {"select * from shop.orders", std::nullopt, facade.tables[1]}, // the first match
        {"select * from orders", "public", facade.tables[0]},
        {"select * from orders", std::nullopt, nullptr},
        {"select * from orders o join shop.orders p on o.id = p.id", "public", nullptr},
        {"select * from shop.missing", "public", nullptr},
        {"update orders set a = 1", "public", nullptr},
    };
    for (const auto& c : cases) {
        loaded.selected_schema = c.selected;
        auto result = result_of({"orders"});
        H::populate_item(mysql, loaded, result, c.query);
        EXPECT_EQ(result->item, c.item) << c.query;
        EXPECT_FALSE(result->columns->front()->is_read_only);
    }

    // No rows, or no columns: nothing is bound.
    auto no_rows = result_of({"orders"});
    no_rows->rows->clear();
    H::populate_item(mysql, loaded, no_rows, "select * from shop.orders");
    EXPECT_EQ(no_rows->item, nullptr);
}

TEST(SQLHelperBind, PopulateItemOnSQLiteMarksForeignColumnsReadOnly)
{
    StubDriver<Drivers::SQLiteDriver> sqlite;
    Facade facade(nullptr, {{"main", "Orders", ""}});
    auto loaded = H::loaded_tables(*facade.model);
    loaded.selected_schema = "main";
    auto result = result_of({"orders", "", "ORDERS", "other"});
    H::populate_item(sqlite, loaded, result, "select id, 1 + 1, name, other from Orders");
    EXPECT_EQ(result->item, facade.tables[0]);
    const auto& cols = *result->columns;
    EXPECT_FALSE(cols[0]->is_read_only);
    EXPECT_TRUE(cols[1]->is_read_only);
    EXPECT_FALSE(cols[2]->is_read_only);
    EXPECT_TRUE(cols[3]->is_read_only);
}

TEST(SQLHelperBind, PopulateItemWithDuckDBCatalogs)
{
    auto duck = std::make_shared<StubDriver<Drivers::DuckDBDriver>>();
    Facade facade(duck, {{"main", "t", "one"}, {"main", "t", "two"}, {"main", "u", "one"}, {"main", "v", "one"},
                            {"main", "v", ""}});
    auto loaded = H::loaded_tables(*facade.model);
    loaded.selected_schema = "main";
    const std::pair<std::string, std::shared_ptr<SQLItem>> cases[] = {
        {"select * from t", nullptr},           // two catalogs
        {"select * from u", facade.tables[2]},  // one catalog
        {"select * from v", facade.tables[4]},  // the table without catalog wins
    };
    for (const auto& [query, item] : cases) {
        auto result = result_of({""});
        H::populate_item(*duck, loaded, result, query);
        EXPECT_EQ(result->item, item) << query;
    }
}

TEST(SQLHelperBind, WhichDriversCheckTheResultKey)
{
    EXPECT_TRUE(H::checks_result_key(StubDriver<Drivers::SQLiteDriver>()));
    EXPECT_TRUE(H::checks_result_key(StubDriver<Drivers::PostgreSQLDriver>()));
    EXPECT_TRUE(H::checks_result_key(StubDriver<Drivers::GreenplumDriver>()));
    EXPECT_TRUE(H::checks_result_key(StubDriver<Drivers::CockroachDriver>()));
    EXPECT_TRUE(H::checks_result_key(StubDriver<Drivers::RedshiftDriver>()));
    EXPECT_FALSE(H::checks_result_key(StubDriver<Drivers::MySQLDriver>()));
    EXPECT_FALSE(H::checks_result_key(StubDriver<Drivers::MariaDBDriver>()));
    EXPECT_FALSE(H::checks_result_key(StubDriver<Drivers::DuckDBDriver>()));
    EXPECT_FALSE(H::checks_result_key(StubDriver<Drivers::ClickhouseDriver>()));
    EXPECT_FALSE(H::checks_result_key(StubDriver<Drivers::VerticaDriver>()));
}

TEST(SQLHelperBind, MissingArgumentsAreReported)
{
    StubDriver<Drivers::SQLiteDriver> sqlite;
    T::WarningCapture warnings;
    H::populate_item(sqlite, {}, nullptr, "select * from t");
    H::bind_pg_result({}, result_of({"t"}), nullptr, [](const std::string&) { return nullptr; });
    EXPECT_EQ(warnings.messages().size(), 2u);
}

} // namespace
