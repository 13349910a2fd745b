// PostgreSQL driver pieces that need no server: connection parameters,
// SQL text reading, statements from typed values, tool commands, role,
// sequence and type statements.

#include "drivers/pg_connection.hpp"
#include "drivers/pg_sql_text.hpp"
#include "drivers/postgresql_user_sql.hpp"
#include "drivers/sql_database.hpp"
#include "drivers/sql_item.hpp"
#include "drivers/sql_primary.hpp"
#include "drivers/sql_result.hpp"
#include "drivers/sql_sequence.hpp"
#include "drivers/sql_user_type.hpp"
#include "models/backup_params_model.hpp"
#include "models/connection_model.hpp"
#include "models/connection_params.hpp"
#include "models/driver_model.hpp"
#include "models/pg_privilege_node.hpp"
#include "models/restore_params_model.hpp"
#include "models/sql_user.hpp"
#include "postgresql_test_driver.hpp"

#include <gtest/gtest.h>
#include <glib.h>
#include <glib/gstdio.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

namespace {

using namespace Ostrel;
using Drivers::PGConnectSettings;
using Ostrel::Test::PostgreSQLTestDriver;
namespace Text = Drivers::PGSQLText;

using Keywords = std::map<std::string, std::string>;

Keywords keywords_of(const PGConnectSettings& settings)
{
    Keywords out;
    for (const auto& [key, value] : settings.keywords())
        out[key] = value;
    return out;
}

struct TempFile {
    std::string path;
    TempFile()
    {
        gchar* name = nullptr;
        const int fd = g_file_open_tmp("ost-pg-XXXXXX.pem", &name, nullptr);
        close(fd);
        path = name;
        g_free(name);
    }
    ~TempFile() { g_remove(path.c_str()); }
};

TEST(PostgreSQLConnectSettings, EachConnectionCarriesItsOwnTlsFiles)
{
    TempFile key, cert, root;
    Models::ConnectionParams params;
    params.host = std::string("db.example");
    params.port = 6543;
    params.pass = std::string("secret");
    params.name = std::string("shop");
    params.ssl_mode = 4;
    params.ssl_key_path_1 = key.path;
    params.ssl_key_path_2 = cert.path;
    params.ssl_key_path_3 = root.path;
    auto keys = keywords_of(PGConnectSettings::from_params(params, "postgres"));
    EXPECT_EQ(keys["host"], "db.example");
    EXPECT_EQ(keys["port"], "6543");
    EXPECT_EQ(keys["user"], "postgres");
    EXPECT_EQ(keys["password"], "secret");
    EXPECT_EQ(keys["dbname"], "shop");
    EXPECT_EQ(keys["sslmode"], "verify-ca");
    EXPECT_EQ(keys["sslkey"], key.path);
    EXPECT_EQ(keys["sslcert"], cert.path);
    EXPECT_EQ(keys["sslrootcert"], root.path);
    EXPECT_EQ(keys.count("hostaddr"), 0u);

    // disable: no file at all; a missing file is left out.
    params.ssl_mode = 1;
    keys = keywords_of(PGConnectSettings::from_params(params, "postgres"));
    EXPECT_EQ(keys["sslmode"], "disable");
    EXPECT_EQ(keys.count("sslkey") + keys.count("sslcert") + keys.count("sslrootcert"), 0u);
    params.ssl_mode = 0;
    params.ssl_key_path_2 = key.path + ".missing";
    keys = keywords_of(PGConnectSettings::from_params(params, "postgres"));
    EXPECT_EQ(keys["sslmode"], "prefer");
    EXPECT_EQ(keys.count("sslcert"), 0u);

    // Direct TLS only where the client library knows it.
    params.ssl_negotiation = 1;
    keys = keywords_of(PGConnectSettings::from_params(params, "postgres"));
    EXPECT_EQ(keys.count("sslnegotiation"), Drivers::pg_knows_keyword("sslnegotiation") ? 1u : 0u);
    EXPECT_TRUE(Drivers::pg_knows_keyword("sslrootcert"));

    // An empty user stays empty where the caller gives no default.
    params.user = std::string();
    EXPECT_EQ(keywords_of(PGConnectSettings::from_params(params, "")).count("user"), 0u);

    // Through a tunnel the address is the local end; TLS checks the name.
    params.host = std::string("127.0.0.1");
    params.tls_server_name = std::string("db.example");
    keys = keywords_of(PGConnectSettings::from_params(params, "postgres"));
    EXPECT_EQ(keys["host"], "db.example");
    EXPECT_EQ(keys["hostaddr"], "127.0.0.1");
}

TEST(PostgreSQLText, SingleExpressionsNumbersAndNow)
{
    const std::map<std::string, bool> expressions = {
        {"score > 0", true},
        {"lower(name) = 'a;b'", true},
        {"$$x;y$$ <> ''", true},
        {"\"we;ird\" IS NULL", true},
        {"E'it\\'s' = x", true},
        {"nextval('s'::regclass)", true},
        {"", false},
        {"  ", false},
        {"a > 0; DROP TABLE t", false},
        {"a > 0 -- rest", false},
        {"a /* c */ > 0", false},
        {"a > 0) OR (1=1", false},
        {"(a > 0", false},
        {"'open", false},
        {"$$open", false},
    };
    for (const auto& [text, single] : expressions)
        EXPECT_EQ(Text::is_single_expression(text), single) << text;

    for (const char* number : {"0", "-12", "+3.5", ".5", "1e10", "2.5E-3"})
        EXPECT_TRUE(Text::is_plain_number(number)) << number;
    for (const char* other : {"", "-", "1.2.3", "1e", "0x10", "1; DROP", "NaN", " 1"})
        EXPECT_FALSE(Text::is_plain_number(other)) << other;

    EXPECT_TRUE(Text::is_now_expression("now()"));
    EXPECT_TRUE(Text::is_now_expression("NOW() - interval '1 day'"));
    EXPECT_FALSE(Text::is_now_expression("now()); DROP TABLE t; --"));
    EXPECT_FALSE(Text::is_now_expression("date_trunc('day', now())"));
    EXPECT_FALSE(Text::is_now_expression("today"));
}

TEST(PostgreSQLText, PasswordsAreReplacedInAnnouncedStatements)
{
    const std::map<std::string, std::string> cases = {
        {"CREATE USER \"a\" WITH  PASSWORD 'x''y';", "CREATE USER \"a\" WITH  PASSWORD '********';"},
        {"ALTER ROLE a ENCRYPTED PASSWORD E'p\\'q' VALID UNTIL 'infinity'",
         "ALTER ROLE a ENCRYPTED PASSWORD '********' VALID UNTIL 'infinity'"},
        {"alter user a password $$s$$", "alter user a password '********'"},
        {"CREATE USER a PASSWORD NULL", "CREATE USER a PASSWORD NULL"},
        {"SELECT 'PASSWORD ''x''' AS password", "SELECT 'PASSWORD ''x''' AS password"},
        {"UPDATE t SET password = 'x'", "UPDATE t SET password = 'x'"},
        {"CREATE USER \"password\" PASSWORD 'a'; CREATE USER b PASSWORD 'c'",
         "CREATE USER \"password\" PASSWORD '********'; CREATE USER b PASSWORD '********'"},
        {"ALTER USER a PASSWORD 'unterminated", "ALTER USER a PASSWORD '********'"},
    };
    for (const auto& [sql, shown] : cases)
        EXPECT_EQ(Text::redact_passwords(sql), shown) << sql;
}

std::shared_ptr<SQLItem> table_item(const std::string& name)
{
    auto item = SQLItem::create("s", name, SQL_ITEM_TYPE_TABLE, false, Models::DriverModel::create(nullptr));
    item->primary = SQLPrimary::create({}, "");
    return item;
}

std::shared_ptr<SQLColumnList> columns(const std::vector<std::string>& names)
{
    auto list = std::make_shared<SQLColumnList>();
    for (const auto& name : names)
        list->push_back(SQLColumn::create(name, static_cast<int32_t>(list->size()), 0, 0, "string", "", ""));
    return list;
}

std::shared_ptr<SQLRow> staged(const std::shared_ptr<SQLColumnList>& cols, const std::map<std::string, std::string>& values)
{
    auto row = SQLRow::create_empty_row(cols);
    for (const auto& [name, value] : values)
        row->update_name(name, value);
    return row;
}

// Typed values and SQL pieces go into statements as typed only when they
// are what their place takes; anything that could end the statement or add
// another becomes a literal or a quoted name, which the server refuses.
TEST(PostgreSQLStatementsFromTypedText, NoCellOrFilterTextBecomesExtraSQL)
{
    PostgreSQLTestDriver d;
    d.set_version("PostgreSQL 15.4");
    const std::string evil = "0); DROP TABLE s.t; --";

    auto structure = columns({"column_name", "data_type", "is_nullable", "column_default", "check"});
    auto table = table_item("t");
    table->will_insert = true;
    table->add_insert(staged(structure, {{"column_name", "a"}, {"data_type", "int4"}, {"column_default", "42"}}),
                      SQL_ROW_TYPE_STRUCTURE);
    table->add_insert(staged(structure, {{"column_name", "b"}, {"data_type", "int4"}, {"column_default", evil}}),
                      SQL_ROW_TYPE_STRUCTURE);
    table->add_insert(staged(structure, {{"column_name", "c"}, {"data_type", "timestamptz"},
                                         {"column_default", "now()"}, {"check", "c > now()) OR (true"}}),
                      SQL_ROW_TYPE_STRUCTURE);
    table->add_insert(staged(structure, {{"column_name", "d"}, {"data_type", "int8; DROP TABLE x"},
                                         {"column_default", "nextval('s.q'::regclass)"}}),
                      SQL_ROW_TYPE_STRUCTURE);
    EXPECT_EQ(d.get_new_item_query(table).at(0),
              "CREATE TABLE \"s\".\"t\" (\"a\" int4 DEFAULT 42,\"b\" int4 DEFAULT '0); DROP TABLE s.t; --',"
              "\"c\" timestamptz DEFAULT now() CHECK ('c > now()) OR (true'),"
              "\"d\" \"int8; DROP TABLE x\" DEFAULT nextval('s.q'::regclass));");

    auto existing = table_item("t");
    auto score = staged(structure, {{"data_type", "numeric"}});
    score->set_data("column_name", "score");
    score->update_name("column_default", evil);
    EXPECT_EQ(d.statements().alter_column_set_default_query(existing, score),
              "ALTER TABLE \"s\".\"t\" ALTER COLUMN \"score\" SET DEFAULT '0); DROP TABLE s.t; --';");
    score->update_name("column_default", "-1.5");
    EXPECT_EQ(d.statements().alter_column_set_default_query(existing, score),
              "ALTER TABLE \"s\".\"t\" ALTER COLUMN \"score\" SET DEFAULT -1.5;");
    auto added = staged(structure, {{"column_name", "e"}, {"data_type", "int4"}, {"column_default", evil}});
    EXPECT_EQ(d.statements().get_insert_column_query(existing, added),
              "ALTER TABLE \"s\".\"t\" ADD COLUMN \"e\" int4 DEFAULT '0); DROP TABLE s.t; --';");

    auto index_columns = columns({"index_name", "index_algorithm", "is_unique", "column_name", "condition"});
    auto index = staged(index_columns, {{"column_name", "a"}, {"condition", "a > 0; DROP TABLE s.t"}});
    EXPECT_EQ(d.statements().alter_item_insert_index(existing, index).at(0),
              "CREATE INDEX \"t_a_idx\" ON \"s\".\"t\" USING BTREE (\"a\") WHERE 'a > 0; DROP TABLE s.t';");
    index->update_name("condition", "a > 0");
    EXPECT_EQ(d.statements().alter_item_insert_index(existing, index).at(0),
              "CREATE INDEX \"t_a_idx\" ON \"s\".\"t\" USING BTREE (\"a\") WHERE a > 0;");

    auto checks = columns({"check_name", "definition"});
    EXPECT_EQ(d.alter_table_insert_check_query(existing, staged(checks, {{"definition", "a > 0); DROP TABLE s.t; --"}})),
              "ALTER TABLE \"s\".\"t\" ADD CHECK ('a > 0); DROP TABLE s.t; --');");
    auto triggers = columns({"name", "event", "timing", "statement"});
    EXPECT_EQ(d.alter_table_insert_trigger_query(
                   existing, staged(triggers, {{"name", "g"}, {"event", "INSERT"}, {"timing", "BEFORE"},
                                               {"statement", "EXECUTE FUNCTION f(); DROP TABLE s.t"}}))
                  .at(0),
              "CREATE TRIGGER \"g\" BEFORE INSERT ON \"s\".\"t\" FOR EACH ROW 'EXECUTE FUNCTION f(); DROP TABLE s.t';");

    EXPECT_EQ(d.get_condition(nullptr, "n", "IN", "1, 2"), "\"n\" IN (1, 2)");
    EXPECT_EQ(d.get_condition(nullptr, "n", "NOT IN", "(1); DROP TABLE t; --"),
              "\"n\" NOT IN ('(1); DROP TABLE t; --')");
    EXPECT_EQ(d.get_condition(nullptr, "n", "BETWEEN", "1 AND 5"), "\"n\" BETWEEN 1 AND 5");
    EXPECT_EQ(d.get_condition(nullptr, "n", "BETWEEN", "1 AND 5; DROP TABLE t"),
              "\"n\" BETWEEN '1 AND 5; DROP TABLE t'");

    // Grid cells: numbers bare only when they are numbers; time expressions
    // bare only when they are one expression.
    auto data = std::make_shared<SQLColumnList>(SQLColumnList{
        SQLColumn::create("id", 0, 0, 23, "number", "", ""), SQLColumn::create("n", 1, 0, 23, "number", "", ""),
        SQLColumn::create("at", 2, 0, 1184, "timestamptz", "", "")});
    auto row = SQLRow::create_empty_row(data);
    row->will_insert = false;
    row->set_data("id", "7");
    row->update(1, "1; DROP TABLE s.t");
    row->update(2, "now()); DROP TABLE s.t; --");
    existing->primary = SQLPrimary::create({"id"}, "t_pkey");
    EXPECT_EQ(d.get_update_data_query(existing, {row}).at(0),
              "UPDATE \"s\".\"t\" SET \"n\" = '1; DROP TABLE s.t',\"at\" = 'now()); DROP TABLE s.t; --' WHERE \"id\" = 7;");
    row->update(1, "12");
    row->update(2, "now() - interval '1 day'");
    EXPECT_EQ(d.get_update_data_query(existing, {row}).at(0),
              "UPDATE \"s\".\"t\" SET \"n\" = 12,\"at\" = now() - interval '1 day' WHERE \"id\" = 7;");
}

TEST(PostgreSQLServerVersion, MajorNumberFromTheVersionText)
{
    PostgreSQLTestDriver d;
    const std::map<std::string, int> cases = {{"PostgreSQL 16.2", 16}, {"PostgreSQL 9.6.24", 9}, {"12.4", 12},
                                               {"", 10},           {"PostgreSQL 15beta1", 15}, {"PostgreSQL x", 10}};
    for (const auto& [text, number] : cases) {
        d.set_version(text);
        EXPECT_EQ(d.get_version_number(), number) << text;
    }
}

class PgToolCommands : public ::testing::Test {
protected:
    PostgreSQLTestDriver driver;
    std::shared_ptr<Models::ConnectionModel> conn = Models::ConnectionModel::create();
    TempFile root;

    Models::BackupParamsModel backup(const std::string& host, const std::string& extra)
    {
        auto facade = Models::DriverModel::create(conn);
        Models::BackupParamsModel params;
        params.init(facade, conn, SQLDatabase::create("shop db"), host, std::string("5433"), std::string("pw"),
                    std::string("/tmp/out put \"x\".dump"), extra, false, std::string("15"), false);
        return params;
    }
    Models::RestoreParamsModel restore(const std::string& host)
    {
        auto facade = Models::DriverModel::create(conn);
        Models::RestoreParamsModel params;
        params.init(facade, conn, SQLDatabase::create("shop db"), host, std::string("5433"), std::string("pw"),
                    std::string("/tmp/in.dump"), std::string("--no-owner"), false, std::string("15"), false);
        return params;
    }
};

TEST_F(PgToolCommands, UriFormWithTlsAndNoPassword)
{
    conn->set_db_user(std::string("ann@shop"));
    conn->set_ssl_mode(2);
    conn->set_ssl_negotiation(1);
    conn->set_ssl_key_path_3(root.path);
    gchar* escaped = g_uri_escape_string(root.path.c_str(), nullptr, TRUE);
    const std::string tls = "sslmode=require&sslnegotiation=direct&sslrootcert=" + std::string(escaped);
    g_free(escaped);
    EXPECT_EQ(Drivers::PostgreSQLDriver::get_ssl_mode(*conn), tls);

    const auto dump = driver.dump_command(backup("db.example", "--format=custom --schema 'a b'"));
    ASSERT_FALSE(dump.empty());
    EXPECT_EQ(dump[0].find("pg_dump"), dump[0].size() - 7) << dump[0];
    EXPECT_EQ(std::vector<std::string>(dump.begin() + 1, dump.end()),
              (std::vector<std::string>{"--format=custom", "--schema", "a b", "--file=/tmp/out put \"x\".dump", "--blobs",
                                        "postgresql://ann%40shop@db.example:5433/shop%20db?" + tls}));
    for (const auto& arg : dump)
        EXPECT_EQ(arg.find("pw"), std::string::npos) << arg;

    const auto restored = driver.restore_command(restore("db.example"));
    EXPECT_EQ(std::vector<std::string>(restored.begin() + 1, restored.end()),
              (std::vector<std::string>{"--no-owner", "-d", "postgresql://ann%40shop@db.example:5433/shop%20db?" + tls,
                                        "/tmp/in.dump"}));

    conn->set_ssl_mode(1);
    conn->set_ssl_negotiation(0);
    EXPECT_EQ(Drivers::PostgreSQLDriver::get_ssl_mode(*conn), "sslmode=disable");
}

TEST_F(PgToolCommands, SocketFormAndNoBuiltInUser)
{
    const auto dump = driver.dump_command(backup("/run/pg sockets", ""));
    // No user set: the tool's own default, never a made-up one.
    EXPECT_EQ(std::vector<std::string>(dump.begin() + 1, dump.end()),
              (std::vector<std::string>{"--host=/run/pg sockets", "--port=5433", "--file=/tmp/out put \"x\".dump",
                                        "--blobs", "shop db"}));
    EXPECT_EQ(driver.dump_command(backup("db.example", "")).back(), "postgresql://db.example:5433/shop%20db?sslmode=prefer");
    conn->set_db_user(std::string("ann@shop"));
    const auto restored = driver.restore_command(restore("/run/pg sockets"));
    EXPECT_EQ(std::vector<std::string>(restored.begin() + 1, restored.end()),
              (std::vector<std::string>{"--no-owner", "--host=/run/pg sockets", "--port=5433", "-U", "ann@shop", "-d",
                                        "shop db", "/tmp/in.dump"}));
    EXPECT_TRUE(driver.dump_command(backup("db.example", "--schema 'open")).empty());

    EXPECT_EQ(driver.get_backup_options().size(), 6u);
    EXPECT_EQ(driver.get_restore_options().size(), 7u);
    EXPECT_EQ(driver.get_default_backup_options(), "--format=custom");
    EXPECT_EQ(driver.get_default_restore_options(), "--no-owner --no-privileges");
}

TEST(PostgreSQLRoleStatements, CreateAlterDropGrantRevoke)
{
    PostgreSQLTestDriver d;
    auto user = Models::SQLUser::create();
    user->will_create = true;
    user->name->edited_value = " new\"role ";
    EXPECT_EQ(d.get_update_user_queries(user), SQLStatementList{"CREATE USER \"new\"\"role\" WITH ;"});
    user->password->edited_value = "it's";
    EXPECT_EQ(d.get_update_user_queries(user), SQLStatementList{"CREATE USER \"new\"\"role\" WITH  PASSWORD 'it''s';"});
    user->will_delete = true;
    EXPECT_TRUE(d.get_update_user_queries(user).empty());

    auto stored = Models::SQLUser::create();
    stored->name = Models::TrackedString::create("r");
    stored->will_delete = true;
    EXPECT_EQ(d.get_update_user_queries(stored), SQLStatementList{"DROP USER IF EXISTS \"r\";"});
    stored->will_delete = false;
    const Models::PGPrivilegeNode column(Models::OSTREL_MODELS_PG_PRIVILEGE_NODE_KIND_COLUMN, "s", "t", "c");
    stored->db[column.key()] = {"select"};
    stored->db_edited[column.key()] = {"SELECT", "UPDATE"};
    EXPECT_EQ(d.get_update_user_queries(stored), SQLStatementList{"GRANT UPDATE (\"c\") ON TABLE \"s\".\"t\" TO \"r\";"});
    stored->db_edited[column.key()] = {"SELECT"};
    EXPECT_TRUE(d.get_update_user_queries(stored).empty());

    d.set_version("PostgreSQL 17.1");
    EXPECT_EQ(d.pg_available_privileges(Models::OSTREL_MODELS_PG_PRIVILEGE_NODE_KIND_TABLE).back(), "MAINTAIN");
    EXPECT_EQ(d.pg_available_privileges(Models::OSTREL_MODELS_PG_PRIVILEGE_NODE_KIND_COLUMN).size(), 4u);
}

TEST(PostgreSQLSequenceStatements, EditsInAFixedOrderAndNumbers)
{
    PostgreSQLTestDriver d;
    auto item = SQLItem::create("Sales", "s\"q", SQL_ITEM_TYPE_SEQUENCE, false, Models::DriverModel::create(nullptr));
    item->sequence = SQLSequence::create("1", "1", "100", "1", "0", "1", "");
    item->sequence->edited_increment = "5";
    item->sequence->edited_current = "10";
    item->sequence->edited_max = "10; DROP TABLE t";
    SQLStatementList statements;
    d.append_sequence_alter_queries(statements, item);
    EXPECT_EQ(statements, (SQLStatementList{"ALTER SEQUENCE \"Sales\".\"s\"\"q\" RESTART WITH 10;",
                                            "ALTER SEQUENCE \"Sales\".\"s\"\"q\" INCREMENT BY 5;"}));
    EXPECT_EQ(Drivers::PostgreSQLDriver::sequence_number(std::nullopt), "0");
    EXPECT_EQ(Drivers::PostgreSQLDriver::sequence_number(" 0x10 "), "16");
    EXPECT_EQ(Drivers::PostgreSQLDriver::sequence_number("12abc"), "0");
    EXPECT_EQ(Drivers::PostgreSQLDriver::quote_identifier_if_needed("Sales"), "\"Sales\"");
    EXPECT_EQ(Drivers::PostgreSQLDriver::quote_identifier_if_needed("my-seq"), "my-seq");
    EXPECT_TRUE(Drivers::PostgreSQLDriver::is_sequence_default("Sales", "s", "NEXTVAL('\"Sales\".S'::REGCLASS)"));
    EXPECT_FALSE(Drivers::PostgreSQLDriver::is_sequence_default("x", "my-seq", "nextval('\"my-seq\"'::regclass)"));
}

TEST(PostgreSQLTypeStatements, EnumAndCompositeEditsAndProblems)
{
    PostgreSQLTestDriver d;
    d.set_version("PostgreSQL 15.1");
    auto facade = Models::DriverModel::create(nullptr);
    auto composite = SQLItem::create("s", "pair", SQL_ITEM_TYPE_USER_DEFINED, false, facade);
    composite->user_type = SQLUserType::create("COMPOSITE", "me");
    Drivers::PostgreSQLDriver::add_user_type_elements(composite->user_type,
                                                      "[[\"a\",\"integer\"],[\"b\",\"text\"],[\"c\",\"date\"],7]");
    ASSERT_EQ(composite->user_type->elements.size(), 3u);
    composite->user_type->elements[0]->will_drop = true;
    composite->user_type->elements[1]->update_name("b2");
    composite->user_type->elements[1]->update_data_type("varchar(5)");
    auto added = composite->user_type->add_element();
    added->update_name("d");
    added->update_data_type("int");
    SQLStatementList statements;
    d.append_user_type_alter_queries(statements, composite);
    EXPECT_EQ(statements, (SQLStatementList{"ALTER TYPE \"s\".\"pair\"\nDROP ATTRIBUTE \"a\";",
                                            "ALTER TYPE \"s\".\"pair\" RENAME ATTRIBUTE \"b\" TO \"b2\";",
                                            "ALTER TYPE \"s\".\"pair\"\nALTER ATTRIBUTE \"b2\" TYPE varchar(5),\n"
                                            "ADD ATTRIBUTE \"d\" int;"}));
    // A typed type that would end the statement becomes a quoted name the
    // server refuses.
    added->update_data_type("int; DROP TABLE t");
    statements.clear();
    d.append_user_type_alter_queries(statements, composite);
    ASSERT_EQ(statements.size(), 3u);
    EXPECT_EQ(statements[2], "ALTER TYPE \"s\".\"pair\"\nALTER ATTRIBUTE \"b2\" TYPE varchar(5),\n"
                             "ADD ATTRIBUTE \"d\" \"int; DROP TABLE t\";");
    added->update_data_type("  ");
    EXPECT_EQ(d.save_problems(composite), std::vector<std::string>{"Choose a type for the new attribute \"d\" of pair."});

    auto mood = SQLItem::create("s", "mood", SQL_ITEM_TYPE_USER_DEFINED, false, facade);
    mood->user_type = SQLUserType::create("ENUM", "me");
    Drivers::PostgreSQLDriver::add_user_type_elements(mood->user_type, "[[\"sad\"],[\"ok\"]]");
    mood->user_type->elements[0]->update_name("blue");
    mood->user_type->elements[1]->update_name("ok");
    mood->user_type->add_element()->update_name("it's");
    statements.clear();
    d.append_user_type_alter_queries(statements, mood);
    EXPECT_EQ(statements, (SQLStatementList{"ALTER TYPE \"s\".\"mood\" RENAME VALUE 'sad' TO 'blue';",
                                            "ALTER TYPE \"s\".\"mood\" ADD VALUE 'it''s';"}));
    EXPECT_TRUE(d.queries_outside_transaction(mood).empty());
    d.set_version("PostgreSQL 11.9");
    EXPECT_EQ(d.queries_outside_transaction(mood), SQLStatementList{"ALTER TYPE \"s\".\"mood\" ADD VALUE 'it''s';"});
    EXPECT_TRUE(d.save_problems(mood).empty());
    d.set_version("PostgreSQL 9.6");
    EXPECT_EQ(d.save_problems(mood),
              std::vector<std::string>{"Renaming the value \"sad\" of mood needs PostgreSQL 10 or later."});

    EXPECT_EQ(Drivers::PostgreSQLDriver::user_type_creation("COMPOSITE", "s.e", "", ""),
              "\n-- TYPE: s.e;\n\n-- DROP TYPE IF EXISTS s.e;\n\nCREATE TYPE s.e AS ();");
    EXPECT_EQ(Drivers::PostgreSQLDriver::user_type_creation("ENUM", "s.m", "", "a\\b"),
              "\n-- TYPE: s.m;\n\n-- DROP TYPE IF EXISTS s.m;\n\nCREATE TYPE s.m AS ENUM (\n    \n);\n\n"
              "COMMENT ON TYPE s.m IS E'a\\\\b';");
}

} // namespace
