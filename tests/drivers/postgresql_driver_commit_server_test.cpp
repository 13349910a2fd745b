// Staged structure changes of a PostgreSQL connection committed through the
// facade and read back from the catalog; what the server received is read
// from its statement log.

#include "drivers/sql_item.hpp"
#include "drivers/sql_primary.hpp"
#include "drivers/sql_result.hpp"
#include "drivers/sql_schema.hpp"
#include "drivers/sql_sequence.hpp"
#include "drivers/sql_user_type.hpp"
#include "models/connection_model.hpp"
#include "models/driver_model.hpp"
#include "models/driver_model_facade_support.hpp"
#include "postgresql_test_driver.hpp"
#include "support/test_env.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

namespace {

using namespace Ostrel;
using Ostrel::Test::pg_test_params;
using Ostrel::Test::PostgreSQLTestDriver;

class PgFacadeCommit : public ::testing::Test {
protected:
    std::shared_ptr<PostgreSQLTestDriver> driver = std::make_shared<PostgreSQLTestDriver>();
    std::shared_ptr<Models::ConnectionModel> conn = Models::ConnectionModel::create();
    std::shared_ptr<Models::DriverModel> facade;
    Ostrel::Test::RecordingWorkspace workspace;
    std::string schema = Ostrel::Test::unique_name("ost_commit");
    std::string qs = "\"" + schema + "\"";
    std::string log_path;
    std::string pid;

    void SetUp() override
    {
        OSTREL_REQUIRE_ENV(log, "OSTREL_TEST_PG_LOG");
        log_path = log;
        driver->init_connection(*pg_test_params());
        ASSERT_EQ(driver->get_status(), SQL_DRIVER_STATUS_ACTIVE) << driver->get_message();
        pid = value("SELECT pg_backend_pid()");
        conn->set_db_driver(std::string("PostgreSQL"));
        conn->set_show_sequence_section(1);
        conn->set_show_user_define_section(1);
        facade = Models::DriverModel::create(conn);
        facade->set_connection(driver);
        facade->status = SQL_DRIVER_STATUS_ACTIVE;
        facade->workspace = &workspace;
        facade->selected_schema = SQLSchema::create(schema);
        exec("CREATE SCHEMA " + qs + "; SET search_path = " + qs +
             "; CREATE TABLE t (id int PRIMARY KEY, score int4 DEFAULT 0, label text);"
             "INSERT INTO t VALUES (1, 1, 'a');"
             "CREATE SEQUENCE counter; CREATE TYPE mood AS ENUM ('sad', 'happy');"
             "CREATE TYPE pair AS (a int, b text); RESET search_path");
        facade->root = driver->get_item(facade);
        for (const auto& section : facade->root->children)
            driver->load_children(facade, section);
    }
    void TearDown() override
    {
        facade->workspace = nullptr;
        if (driver->get_status() == SQL_DRIVER_STATUS_ACTIVE)
            driver->run(nullptr, "DROP SCHEMA " + qs + " CASCADE");
    }

    void exec(const std::string& sql)
    {
        auto result = driver->run(nullptr, sql);
        ASSERT_EQ(result->status, SQL_RESULT_STATUS_OK) << sql << "\n" << result->message.value_or("");
    }
    std::string value(const std::string& sql)
    {
        auto result = driver->run(nullptr, sql);
        if (!result->rows || result->rows->size() != 1)
            return "<" + result->message.value_or("") + ">";
        return result->rows->front()->raw(0).value_or("<null>");
    }
    std::shared_ptr<SQLItem> find(const std::string& name)
    {
        for (const auto& section : facade->root->children)
            for (const auto& item : section->children)
                if (item->name == name)
                    return item;
        ADD_FAILURE() << "no item " << name;
        return nullptr;
    }
    // The statements this connection's backend logged, in order.
    std::vector<std::string> logged()
    {
        std::vector<std::string> statements;
        std::istringstream lines(Ostrel::Test::read_file(log_path));
        const std::string mine = "[" + pid + "] LOG:  statement: ";
        std::string line;
        while (std::getline(lines, line)) {
            const auto at = line.find(mine);
            if (at != std::string::npos)
                statements.push_back(line.substr(at + mine.size()));
        }
        return statements;
    }
    static long position(const std::vector<std::string>& statements, const std::string& start)
    {
        for (size_t i = 0; i < statements.size(); ++i)
            if (statements[i].rfind(start, 0) == 0)
                return static_cast<long>(i);
        return -1;
    }
};

TEST_F(PgFacadeCommit, ColumnsIndexSequenceTypesAndRenameAreSavedAndReadBack)
{
    auto table = find("t");
    driver->load_meta(facade, table);
    auto structure = driver->fetch_structure(facade, table);
    for (const auto& row : *structure->rows) {
        if (row->raw_name("column_name") == "score") {
            // A default that tries to end the statement is written as a value.
            row->update_name("column_default", "0; DROP TABLE " + qs + ".t; --");
            table->add_update(row, SQL_ROW_TYPE_STRUCTURE);
        }
    }
    auto added = SQLRow::create_empty_row(structure->columns);
    added->update_name("column_name", "created");
    added->update_name("data_type", "timestamptz");
    added->update_name("column_default", "now()");
    table->add_insert(added, SQL_ROW_TYPE_STRUCTURE);
    auto indexes = driver->fetch_index(facade, table);
    auto index = SQLRow::create_empty_row(indexes->columns);
    index->update_name("column_name", "label");
    index->update_name("condition", "score > 0");
    table->add_insert(index, SQL_ROW_TYPE_INDEX);
    table->update_name("renamed");

    auto counter = find("counter");
    ASSERT_TRUE(counter->sequence);
    counter->sequence->edited_increment = "3";
    counter->sequence->edited_current = "100";

    auto mood = find("mood");
    mood->user_type->elements[0]->update_name("blue");
    auto added_label = mood->user_type->add_element();
    added_label->update_name("calm");
    auto pair = find("pair");
    auto attribute = pair->user_type->add_element();
    attribute->update_name("c");
    attribute->update_data_type("numeric(5,1)");

    facade->commit();
    Ostrel::Test::drain(100);

    // The typed default is a value the server refused: nothing was saved.
    EXPECT_EQ(value("SELECT count(*) FROM " + qs + ".t"), "1");
    ASSERT_FALSE(workspace.errors.empty());
    EXPECT_NE(workspace.errors[0].find("invalid input syntax for type integer"), std::string::npos)
        << workspace.errors[0];
    workspace.errors.clear();

    for (const auto& row : table->will_update_columns)
        row->update_name("column_default", "7");
    facade->commit();
    Ostrel::Test::drain(300);
    ASSERT_TRUE(workspace.errors.empty()) << ::testing::PrintToString(workspace.errors);

    EXPECT_EQ(value("SELECT column_default FROM information_schema.columns WHERE table_schema = '" + schema +
                    "' AND table_name = 'renamed' AND column_name = 'score'"),
              "7");
    EXPECT_EQ(value("SELECT column_default FROM information_schema.columns WHERE table_schema = '" + schema +
                    "' AND table_name = 'renamed' AND column_name = 'created'"),
              "now()");
    EXPECT_EQ(value("SELECT pg_get_indexdef(indexrelid) LIKE '%WHERE (score > 0)' FROM pg_index WHERE indrelid = '" +
                    qs + ".renamed'::regclass AND NOT indisprimary"),
              "TRUE");
    EXPECT_EQ(value("SELECT increment_by FROM pg_sequences WHERE schemaname = '" + schema + "'"), "3");
    EXPECT_EQ(value("SELECT nextval('" + qs + ".counter')"), "100");
    EXPECT_EQ(value("SELECT string_agg(enumlabel, ',' ORDER BY enumsortorder) FROM pg_enum WHERE enumtypid = '" +
                    qs + ".mood'::regtype"),
              "blue,happy,calm");
    EXPECT_EQ(value("SELECT format_type(atttypid, atttypmod) FROM pg_attribute WHERE attrelid = (SELECT typrelid "
                    "FROM pg_type WHERE oid = '" + qs + ".pair'::regtype) AND attname = 'c'"),
              "numeric(5,1)");

    // The table's rename ran after its other changes, inside the transaction
    // of the second attempt.
    const auto statements = logged();
    const long rename = position(statements, "ALTER TABLE \"" + schema + "\".\"t\" RENAME TO \"renamed\"");
    ASSERT_GE(rename, 1);
    EXPECT_EQ(statements[static_cast<size_t>(rename - 1)].rfind("CREATE INDEX", 0), 0u);
    long commit = rename;
    while (commit + 1 < static_cast<long>(statements.size()) && statements[static_cast<size_t>(commit)] != "COMMIT;")
        ++commit;
    EXPECT_EQ(statements[static_cast<size_t>(commit)], "COMMIT;");
    long begin = rename;
    while (begin > 0 && statements[static_cast<size_t>(begin)] != "BEGIN;")
        --begin;
    EXPECT_EQ(statements[static_cast<size_t>(begin)], "BEGIN;");
    // The refused default went in as a literal.
    EXPECT_GE(position(statements, "ALTER TABLE \"" + schema +
                                       "\".\"t\" ALTER COLUMN \"score\" SET DEFAULT '0; DROP TABLE"),
              0);
}

// On a server before 12 the added enum labels run before the transaction;
// before 10 a renamed label stops the save before anything is sent.
TEST_F(PgFacadeCommit, EnumEditsFollowTheServersVersion)
{
    auto mood = find("mood");
    auto added = mood->user_type->add_element();
    added->update_name("calm");
    driver->set_version("PostgreSQL 11.22");
    facade->commit();
    Ostrel::Test::drain(300);
    ASSERT_TRUE(workspace.errors.empty()) << ::testing::PrintToString(workspace.errors);
    auto statements = logged();
    const std::string add = "ALTER TYPE \"" + schema + "\".\"mood\" ADD VALUE 'calm';";
    const long at = position(statements, add);
    ASSERT_GE(at, 0);
    ASSERT_LT(static_cast<size_t>(at + 1), statements.size());
    EXPECT_EQ(statements[static_cast<size_t>(at + 1)], "BEGIN;");
    EXPECT_EQ(std::count(statements.begin(), statements.end(), add), 1);
    EXPECT_EQ(value("SELECT count(*) FROM pg_enum WHERE enumtypid = '" + qs + ".mood'::regtype"), "3");

    // The commit reloaded the tree.
    mood = find("mood");
    ASSERT_EQ(mood->user_type->elements.size(), 3u);
    mood->user_type->elements[0]->update_name("blue");
    driver->set_version("PostgreSQL 9.6.24");
    const size_t before = logged().size();
    facade->commit();
    Ostrel::Test::drain(100);
    ASSERT_EQ(workspace.errors.size(), 1u);
    EXPECT_EQ(workspace.errors[0], "Renaming the value \"sad\" of mood needs PostgreSQL 10 or later.");
    EXPECT_EQ(logged().size(), before) << "nothing may be sent";
}

} // namespace
