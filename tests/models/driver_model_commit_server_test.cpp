// Commit of staged edits on the test PostgreSQL: a grid edit of a row that
// has a duplicate changes nothing, and saving again with row identity
// changes that one row.

#include "models/driver_model_facade_support.hpp"

#include "drivers/postgresql_test_driver.hpp"
#include "drivers/sql_helper_quoting.hpp"
#include "drivers/sql_row.hpp"

namespace Ostrel::Test {
namespace {

class AskingWorkspace : public RecordingWorkspace {
public:
    std::vector<std::pair<std::string, bool>> asked;
    bool accept = false;
    bool show_nothing_saved(const std::string& details, bool offer) override
    {
        asked.emplace_back(details, offer);
        return offer && accept;
    }
};

TEST(DriverModelCommitServer, PostgreSQLDuplicateRowAsksAndSavesAgainWithRowIdentity)
{
    OSTREL_REQUIRE_ENV(conninfo, "OSTREL_TEST_PG");
    auto conn = Models::ConnectionModel::create();
    conn->set_db_driver(std::string("PostgreSQL"));
    auto facade = Models::DriverModel::create(conn);
    auto driver = std::make_shared<PostgreSQLTestDriver>();
    driver->init_connection(*pg_test_params());
    ASSERT_EQ(driver->get_status(), SQL_DRIVER_STATUS_ACTIVE) << driver->error();
    facade->set_connection(driver);
    facade->status = SQL_DRIVER_STATUS_ACTIVE;
    AskingWorkspace workspace;
    facade->workspace = &workspace;

    const std::string name = unique_name("dup");
    const std::string table = "public." + SQLHelper::add_double_quote(name);
    driver->run(nullptr, "CREATE TABLE " + table + " (a int, b text)");
    driver->run(nullptr, "INSERT INTO " + table + " VALUES (1, 'x'), (1, 'x'), (2, 'y')");

    auto item = SQLItem::create("public", name, SQL_ITEM_TYPE_TABLE, false, facade);
    facade->root = SQLItem::create("", "", SQL_ITEM_TYPE_CONNECTION, true, facade);
    auto section = SQLItem::create("", "Table", SQL_ITEM_TYPE_TABLE_SECTION, true, facade);
    section->children.push_back(item);
    facade->root->children.push_back(section);

    auto page = driver->run(facade, "SELECT * FROM " + table + " ORDER BY a, b");
    for (auto& column : *page->columns)
        column->org_name = column->name;
    item->cached_columns = *page->columns;
    auto first = (*page->rows)[0];
    first->update_name("b", "z");
    item->add_update(first, SQL_ROW_TYPE_DATA);

    auto contents = [&]() {
        std::string out;
        const auto result = driver->run(nullptr, "SELECT a, b FROM " + table + " ORDER BY a, b");
        for (const auto& row : *result->rows)
            out += row->raw(0).value_or("") + row->raw(1).value_or("") + ";";
        return out;
    };

    facade->commit();
    ASSERT_EQ(workspace.asked.size(), 1u);
    EXPECT_NE(workspace.asked[0].first.find("2 rows"), std::string::npos) << workspace.asked[0].first;
    EXPECT_TRUE(workspace.asked[0].second) << "saving again with row identity was not offered";
    EXPECT_EQ(contents(), "1x;1x;2y;");
    EXPECT_TRUE(facade->has_pending_changes());

    workspace.accept = true;
    facade->commit();
    EXPECT_EQ(workspace.asked.size(), 2u);
    EXPECT_TRUE(workspace.errors.empty()) << workspace.errors.front();
    EXPECT_EQ(contents(), "1x;1z;2y;");
    EXPECT_FALSE(facade->has_pending_changes());

    driver->run(nullptr, "DROP TABLE " + table);
    facade->workspace = nullptr;
    drain(50);
}

} // namespace
} // namespace Ostrel::Test
