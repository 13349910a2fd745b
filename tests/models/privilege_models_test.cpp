#include "models/mysql_user_privilege_info.hpp"
#include "models/pg_privilege_node.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

using namespace Ostrel::Models;

namespace {

const std::string US = "\x1f";

struct KeyCase {
    std::string key;
    bool has_node;
    PGPrivilegeNodeKind kind;
    std::string schema;
    std::string table;
    std::string column;
};

bool has_column(const std::vector<MySQLPrivilegeDescriptor>& table, const std::string& column)
{
    return std::any_of(table.begin(), table.end(),
                       [&](const MySQLPrivilegeDescriptor& d) { return d.column == column; });
}

} // namespace

TEST(PGPrivilegeNode, Keys)
{
    const auto table = PGPrivilegeNode::create(OSTREL_MODELS_PG_PRIVILEGE_NODE_KIND_TABLE, "public",
                                               "orders", "ignored");
    EXPECT_EQ(table->key(), "table" + US + "public" + US + "orders");
    EXPECT_EQ(table->key().size(), 19u);

    EXPECT_EQ(PGPrivilegeNode(OSTREL_MODELS_PG_PRIVILEGE_NODE_KIND_SCHEMA, "s", "t", "c").key(),
              "schema" + US + "s");
    EXPECT_EQ(PGPrivilegeNode(OSTREL_MODELS_PG_PRIVILEGE_NODE_KIND_COLUMN, "s", "t", "c").key(),
              "column" + US + "s" + US + "t" + US + "c");
    EXPECT_EQ(PGPrivilegeNode(static_cast<PGPrivilegeNodeKind>(3), "s", "t", "c").key(), "");
    EXPECT_EQ(PGPrivilegeNode(static_cast<PGPrivilegeNodeKind>(-1), "s", "t", "c").key(), "");
}

TEST(PGPrivilegeNode, NodeFromKey)
{
    const auto S = OSTREL_MODELS_PG_PRIVILEGE_NODE_KIND_SCHEMA;
    const auto T = OSTREL_MODELS_PG_PRIVILEGE_NODE_KIND_TABLE;
    const auto C = OSTREL_MODELS_PG_PRIVILEGE_NODE_KIND_COLUMN;
    const std::vector<KeyCase> cases = {
        {"schema" + US + "s", true, S, "s", "", ""},
        {"schema" + US, true, S, "", "", ""},
        {"schema" + US + "s" + US + "x", true, S, "s", "", ""},
        {"table" + US + "public" + US + "orders", true, T, "public", "orders", ""},
        {"column" + US + "s" + US + "t" + US + "c" + US + "extra", true, C, "s", "t", "c"},
        {"column" + US + "s" + US + "t" + US, true, C, "s", "t", ""},
        {"schema", false, S, "", "", ""},
        {"", false, S, "", "", ""},
        {"table" + US + "public", false, S, "", "", ""},
        {"column" + US + "s" + US + "t", false, S, "", "", ""},
        {"Schema" + US + "s", false, S, "", "", ""},
        {"view" + US + "s" + US + "v", false, S, "", "", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.key);
        const auto node = PGPrivilegeNode::from_key(c.key);
        ASSERT_EQ(node != nullptr, c.has_node);
        if (!node)
            continue;
        EXPECT_EQ(node->kind, c.kind);
        EXPECT_EQ(node->schema, c.schema);
        EXPECT_EQ(node->table, c.table);
        EXPECT_EQ(node->column, c.column);
    }
}

TEST(PGPrivilegeNode, KeyRoundTrip)
{
    for (const auto& node :
         {PGPrivilegeNode(OSTREL_MODELS_PG_PRIVILEGE_NODE_KIND_SCHEMA, "my schema", "", ""),
          PGPrivilegeNode(OSTREL_MODELS_PG_PRIVILEGE_NODE_KIND_TABLE, "s", "Ordërs", ""),
          PGPrivilegeNode(OSTREL_MODELS_PG_PRIVILEGE_NODE_KIND_COLUMN, "", "", "")}) {
        const auto back = PGPrivilegeNode::from_key(node.key());
        ASSERT_TRUE(back) << node.key();
        EXPECT_EQ(back->kind, node.kind);
        EXPECT_EQ(back->schema, node.schema);
        EXPECT_EQ(back->table, node.table);
        EXPECT_EQ(back->column, node.column);
        EXPECT_EQ(back->key(), node.key());
    }
}

TEST(MySQLUserPrivilegeInfo, GlobalTable)
{
    const auto global = MySQLUserPrivilegeInfo::global_privileges();
    ASSERT_EQ(global.size(), 29u);

    const std::vector<std::string> sections = {"Database and Tables", "Replication",
                                               "Views and Procedures", "Admin"};
    std::vector<std::string> seen;
    for (const auto& d : global) {
        EXPECT_FALSE(d.label.empty() || d.column.empty() || d.keyword.empty());
        if (seen.empty() || seen.back() != d.section)
            seen.push_back(d.section);
    }
    EXPECT_EQ(seen, sections); // each section is one contiguous run, in this order

    EXPECT_EQ(global[0].label, "Select");
    EXPECT_EQ(global[10].column, "Repl_client_priv");
    EXPECT_EQ(global[10].keyword, "REPLICATION CLIENT");
    EXPECT_EQ(global[22].label, "Create temp table");
    EXPECT_EQ(global[22].keyword, "CREATE TEMPORARY TABLES");
    EXPECT_EQ(global[26].label, "Grant");
    EXPECT_EQ(global[26].keyword, "GRANT OPTION");
    EXPECT_EQ(global[28].column, "Create_tablespace_priv");
    EXPECT_EQ(global[28].section, "Admin");
}

TEST(MySQLUserPrivilegeInfo, DatabaseTable)
{
    const auto db = MySQLUserPrivilegeInfo::database_privileges();
    ASSERT_EQ(db.size(), 19u);
    for (const auto& d : db)
        EXPECT_EQ(d.section, "") << d.label;

    EXPECT_EQ(db[6].label, "Grant option");
    EXPECT_EQ(db[6].column, "Grant_priv");
    EXPECT_EQ(db[10].label, "Create temporary tables");
    EXPECT_EQ(db[18].keyword, "TRIGGER");

    const auto global = MySQLUserPrivilegeInfo::global_privileges();
    for (const char* only_global : {"Repl_client_priv", "Super_priv", "Create_tablespace_priv"}) {
        EXPECT_TRUE(has_column(global, only_global));
        EXPECT_FALSE(has_column(db, only_global));
    }
    // Every database-level privilege exists globally under the same keyword.
    for (const auto& d : db) {
        const auto it = std::find_if(global.begin(), global.end(),
                                     [&](const auto& g) { return g.column == d.column; });
        ASSERT_NE(it, global.end()) << d.column;
        EXPECT_EQ(it->keyword, d.keyword);
    }
}
