// What the MySQL-family drivers decide without a server: version texts,
// TLS options, the tool commands, account statements, types, literals and
// the answers of a driver that is not connected. Exact texts stand in for
// the MySQL servers that cannot run here.

#include "drivers/mysql_statements.hpp"
#include "drivers/mysql_tls_options.hpp"
#include "drivers/mysql_user_sql.hpp"
#include "drivers/sql_database.hpp"
#include "drivers/sql_primary.hpp"
#include "drivers/sql_result.hpp"
#include "models/backup_params_model.hpp"
#include "models/connection_model.hpp"
#include "models/connection_params.hpp"
#include "models/driver_model.hpp"
#include "models/restore_params_model.hpp"
#include "models/sql_user.hpp"
#include "mysql_test_driver.hpp"
#include "sql_item_fixture.hpp"

#include <glib.h>
#include <gtest/gtest.h>

#include <fstream>

namespace {

using namespace Ostrel;
using Drivers::MariaDBDriver;
using Drivers::MySQLDriver;
using Drivers::MySQLFamilyDriver;
using Drivers::MySQLTlsOptions;
using Drivers::MySQLUserSQL;
namespace M = Drivers::MySQLStatements;
namespace T = Ostrel::Test;
using Text = std::optional<std::string>;
using Args = std::vector<std::string>;

TEST(MySQLFamilyDriver, VersionTextsAndAccountSyntax)
{
    const std::pair<std::string, std::string> versions[] = {
        {"10.11.6-MariaDB-0+deb12u1", "MariaDB 10.11.6"},
        {"11.4.2-MariaDB", "MariaDB 11.4.2"},
        {"MariaDB-nodots", "MariaDB MariaDB-nodots"},
        {"8.0.36-0ubuntu0.22.04.1", "MySQL 8.0.36"},
        {"8.4.0", "MySQL 8.4.0"},
    };
    for (const auto& [server, kept] : versions)
        EXPECT_EQ(MySQLFamilyDriver::version_from_server(server), kept) << server;

    struct Case {
        std::string version;
        int major;
        bool legacy;
    };
    const Case cases[] = {
        {"MariaDB 10.11.6", 10, true}, {"MySQL 5.7.44", 5, true}, {"MySQL 8.0.36", 8, false},
        {"MySQL 9.1.0", 9, false},     {"", 0, false},            {"MySQL x.1", 0, false},
    };
    for (const auto& c : cases) {
        T::MySQLTestDriver driver(c.version);
        EXPECT_EQ(driver.get_mysql_major_version(), c.major) << c.version;
        EXPECT_EQ(driver.uses_legacy_password_syntax(), c.legacy) << c.version;
    }
}

TEST(MySQLFamilyDriver, TlsModesBecomeLibraryOptions)
{
    const std::string key = "/k.pem", cert = "/c.pem", ca = "/ca.pem";
    auto exists = [](const std::optional<std::string>& path) { return path && *path != "/missing.pem"; };
    struct Case {
        int32_t mode;
        std::optional<std::string> ca_path;
        std::optional<std::string> server_name;
        bool use_tls, required, verify;
        Text expected_ca, expected_capath, check_name;
    };
    const Case cases[] = {
        {Drivers::MYSQL_TLS_MODE_DISABLED, ca, {}, false, false, false, {}, {}, {}},
        {Drivers::MYSQL_TLS_MODE_PREFERRED, ca, {}, true, false, false, {}, {}, {}},
        {Drivers::MYSQL_TLS_MODE_REQUIRED, ca, {}, true, true, false, {}, {}, {}},
        {Drivers::MYSQL_TLS_MODE_VERIFY_CA, ca, {}, true, true, false, ca, {}, {}},
        {Drivers::MYSQL_TLS_MODE_VERIFY_CA, std::string("/missing.pem"), {}, true, true, false, {}, "/etc/ssl/certs", {}},
        {Drivers::MYSQL_TLS_MODE_VERIFY_IDENTITY, ca, std::string("db.host"), true, true, true, ca, {}, {}},
        {Drivers::MYSQL_TLS_MODE_VERIFY_IDENTITY, ca, std::string("real.host"), true, true, false, ca, {}, "real.host"},
        {7, ca, {}, true, false, false, ca, {}, {}},
    };
    for (const auto& c : cases) {
        const auto options = MySQLTlsOptions::plan(c.mode, key, cert, c.ca_path, "db.host", c.server_name, exists);
        SCOPED_TRACE(c.mode);
        EXPECT_EQ(options.use_tls, c.use_tls);
        EXPECT_EQ(options.required, c.required);
        EXPECT_EQ(options.verify_server_cert, c.verify);
        EXPECT_EQ(options.ca, c.expected_ca);
        EXPECT_EQ(options.capath, c.expected_capath);
        EXPECT_EQ(options.check_name, c.check_name);
        const bool files = c.mode != Drivers::MYSQL_TLS_MODE_DISABLED;
        EXPECT_EQ(options.key, files ? Text(key) : Text());
        EXPECT_EQ(options.cert, files ? Text(cert) : Text());
    }
    // A missing client key is left out, the certificate still passed.
    const auto partial = MySQLTlsOptions::plan(Drivers::MYSQL_TLS_MODE_REQUIRED, std::string("/missing.pem"), cert,
                                               std::nullopt, "h", std::nullopt, exists);
    EXPECT_EQ(partial.key, Text());
    EXPECT_EQ(partial.cert, Text(cert));
}

// Dump and restore parameters of a connection named in the test.
struct ToolSetup {
    std::shared_ptr<Models::ConnectionModel> conn = Models::ConnectionModel::create();
    std::shared_ptr<Models::DriverModel> facade;
    std::string folder;

    ToolSetup()
    {
        gchar* dir = g_dir_make_tmp("ostrel-mytool-XXXXXX", nullptr);
        folder = dir;
        g_free(dir);
        conn->set_db_driver(std::string("MySQL"));
        facade = Models::DriverModel::create(conn);
    }
    ~ToolSetup() { g_spawn_command_line_sync(("rm -rf '" + folder + "'").c_str(), nullptr, nullptr, nullptr, nullptr); }

    std::string file(const std::string& name)
    {
        const std::string path = folder + "/" + name;
        std::ofstream(path) << "x";
        return path;
    }

    Models::BackupParamsModel backup(const std::string& host, const std::string& extra, bool gzip = false)
    {
        Models::BackupParamsModel p;
        EXPECT_TRUE(p.init(facade, conn, SQLDatabase::create("shop db"), host, std::string("3306"),
                           std::string("se'cret \"pw"), std::string("/tmp/out $HOME.sql"), extra, false,
                           std::string(""), gzip));
        return p;
    }
    Models::RestoreParamsModel restore(const std::string& path, bool gzip = false)
    {
        Models::RestoreParamsModel p;
        EXPECT_TRUE(p.init(facade, conn, SQLDatabase::create("-dash"), std::string("/run/mysqld/mysqld.sock"),
                           std::string("3306"), std::string("pw"), path, std::string("--force"), false,
                           std::string(""), gzip));
        return p;
    }
};

TEST(MySQLFamilyDriver, DumpAndRestoreCommandsAreArgumentVectors)
{
    ToolSetup s;
    MySQLDriver driver;
    driver.tools_are_mariadb = [] { return false; };
    s.conn->set_db_user(std::string("app"));
    s.conn->set_ssl_mode(Drivers::MYSQL_TLS_MODE_REQUIRED);
    const std::string key = s.file("key.pem");
    const std::string ca = s.file("ca.pem");
    s.conn->set_ssl_key_path_1(key);
    s.conn->set_ssl_key_path_2(s.folder + "/missing.pem");
    s.conn->set_ssl_key_path_3(ca);

    EXPECT_EQ(driver.dump_command(s.backup("db.example", "--no-data --routines --column-statistics=0")),
              (Args{"mysqldump", "--ssl-mode=REQUIRED", "--ssl-key=" + key, "-h", "db.example", "-P", "3306", "-u",
                    "app", "--no-data", "--routines", "--column-statistics=0", "--result-file=/tmp/out $HOME.sql",
                    "--", "shop db"}));
    // The password is never an argument, the file name one argument.
    for (const auto& argument : driver.dump_command(s.backup("h", "")))
        EXPECT_EQ(argument.find("se'cret"), std::string::npos);

    // MariaDB's tools: the mode in their own options, MySQL-only options
    // left out.
    driver.tools_are_mariadb = [] { return true; };
    s.conn->set_ssl_mode(Drivers::MYSQL_TLS_MODE_VERIFY_IDENTITY);
    s.conn->set_db_user(std::string(""));
    EXPECT_EQ(driver.dump_command(s.backup("db.example", "--column-statistics=0 --enable-cleartext-plugin "
                                                         "--ssl-mode=REQUIRED --single-transaction")),
              (Args{"mysqldump", "--ssl", "--ssl-verify-server-cert", "--ssl-key=" + key, "--ssl-ca=" + ca, "-h",
                    "db.example", "-P", "3306", "-u", "root", "--single-transaction",
                    "--result-file=/tmp/out $HOME.sql", "--", "shop db"}));
    s.conn->set_ssl_mode(Drivers::MYSQL_TLS_MODE_DISABLED);
    EXPECT_EQ(driver.restore_command(s.restore("/dumps/a b.sql")),
              (Args{"mysql", "--skip-ssl", "--protocol=socket", "-S", "/run/mysqld/mysqld.sock", "-u", "root",
                    "--force", "--execute=source /dumps/a b.sql", "--", "-dash"}));

    // A gzip file never reaches the tools: the dump goes to standard output
    // and the restore reads standard input, which the runner pipes. A name
    // the client's "source" could not take is no obstacle then.
    const auto gzip_dump = s.backup("db.example", "--single-transaction", true);
    EXPECT_EQ(driver.dump_command(gzip_dump), (Args{"mysqldump", "--skip-ssl", "-h", "db.example", "-P", "3306", "-u",
                                                    "root", "--single-transaction", "--", "shop db"}));
    const auto gzip_restore = s.restore("/dumps/it's; a.sql.gz", true);
    EXPECT_EQ(driver.restore_command(gzip_restore),
              (Args{"mysql", "--skip-ssl", "--protocol=socket", "-S", "/run/mysqld/mysqld.sock", "-u", "root",
                    "--force", "--", "-dash"}));
    EXPECT_TRUE(driver.dump_to_standard_output(gzip_dump));
    EXPECT_TRUE(driver.restore_from_standard_input(gzip_restore));
    EXPECT_FALSE(driver.dump_to_standard_output(s.backup("h", "")));
    EXPECT_FALSE(driver.restore_from_standard_input(s.restore("/dumps/a.sql")));

    // What the tools cannot do get no command at all.
    EXPECT_TRUE(driver.dump_command(s.backup("h", "--unclosed 'quote", true)).empty());
    EXPECT_TRUE(driver.dump_command(s.backup("h", "--unclosed 'quote")).empty());
    for (const std::string path : {"/d/it's.sql", "/d/a;b.sql", "/d/new\nline.sql", " /d/lead.sql", "/d/q\".sql"})
        EXPECT_TRUE(driver.restore_command(s.restore(path)).empty()) << path;

    EXPECT_EQ(driver.get_backup_options().size(), 11u);
    EXPECT_EQ(driver.get_restore_options(), (Args{"--compress", "--force", "--enable-cleartext-plugin"}));
    EXPECT_EQ(driver.get_default_backup_options(), "--compress --routines --lock-tables=false");
    EXPECT_TRUE(driver.can_dump_and_restore());

    MariaDBDriver maria;
    EXPECT_FALSE(maria.can_dump_and_restore());
    EXPECT_TRUE(maria.dump_command(s.backup("h", "")).empty());
    EXPECT_TRUE(maria.get_backup_options().empty());
    EXPECT_EQ(maria.get_base_backup_command(), "");
}

TEST(MySQLFamilyDriver, TlsOptionsOfTheToolsByMode)
{
    ToolSetup s;
    const std::string ca = s.file("ca.pem");
    s.conn->set_ssl_key_path_3(ca);
    struct Case {
        int32_t mode;
        Args mysql_tools;
        Args mariadb_tools;
    };
    const Case cases[] = {
        {0, {"--ssl-mode=PREFERRED"}, {"--ssl"}},
        {1, {"--ssl-mode=DISABLED"}, {"--skip-ssl"}},
        {2, {"--ssl-mode=REQUIRED"}, {"--ssl"}},
        {3, {"--ssl-mode=VERIFY_CA", "--ssl-ca=" + ca}, {"--ssl", "--ssl-ca=" + ca}},
        {4, {"--ssl-mode=VERIFY_IDENTITY", "--ssl-ca=" + ca}, {"--ssl", "--ssl-verify-server-cert", "--ssl-ca=" + ca}},
        {9, {"--ssl-ca=" + ca}, {"--ssl-ca=" + ca}},
    };
    for (const auto& c : cases) {
        s.conn->set_ssl_mode(c.mode);
        EXPECT_EQ(MySQLDriver::get_ssl_mode(*s.conn, false), c.mysql_tools) << c.mode;
        EXPECT_EQ(MySQLDriver::get_ssl_mode(*s.conn, true), c.mariadb_tools) << c.mode;
    }
}

std::shared_ptr<Models::SQLUser> loaded_user(const std::string& name, const std::string& host)
{
    auto user = Models::SQLUser::create();
    user->name = Models::TrackedString::create(name);
    user->host = Models::TrackedString::create(host);
    return user;
}

TEST(MySQLFamilyDriver, AccountStatements)
{
    // Renamed, a database privilege gained and one lost.
    auto app = loaded_user("app", "%");
    app->name->edited_value = "api";
    app->host->edited_value = " 10.0.% ";
    app->db["shop"] = {"INSERT"};
    app->db_edited["shop"] = {"select"};
    EXPECT_EQ(MySQLUserSQL::update_user_queries(*app, false),
              (Args{"RENAME USER 'app'@'%' TO 'api'@'10.0.%';", "GRANT SELECT ON `shop`.* TO 'api'@'10.0.%';",
                    "REVOKE INSERT ON `shop`.* FROM 'api'@'10.0.%';"}));

    // New account with a password that needs escapes: no SET PASSWORD.
    auto fresh = Models::SQLUser::create();
    fresh->will_create = true;
    fresh->name->edited_value = "o'neil";
    fresh->host->edited_value = "%";
    fresh->password->edited_value = "a'b\\c\nd\"e\x1a";
    fresh->get_mysql_privilege("Update_priv")->edited_value = true;
    fresh->get_mysql_privilege("Select_priv")->edited_value = true;
    fresh->get_mysql_privilege("Insert_priv")->edited_value = true;
    EXPECT_EQ(MySQLUserSQL::update_user_queries(*fresh, false),
              (Args{"CREATE USER 'o\\'neil'@'%' IDENTIFIED BY 'a\\'b\\\\c\\nd\\\"e\\Z';",
                    "GRANT SELECT, INSERT, UPDATE ON *.* TO 'o\\'neil'@'%';"}));

    // Limits and the password of an existing account, current and legacy.
    auto limited = loaded_user("app", "localhost");
    limited->resource_max_questions->edited_value = 50;
    limited->password->edited_value = "new";
    EXPECT_EQ(MySQLUserSQL::update_user_queries(*limited, false),
              (Args{"ALTER USER 'app'@'localhost' WITH MAX_QUERIES_PER_HOUR 50 MAX_UPDATES_PER_HOUR 0 "
                    "MAX_CONNECTIONS_PER_HOUR 0;",
                    "SET PASSWORD FOR 'app'@'localhost' = 'new';"}));
    EXPECT_EQ(MySQLUserSQL::update_user_queries(*limited, true),
              (Args{"GRANT USAGE ON *.* TO 'app'@'localhost' WITH MAX_QUERIES_PER_HOUR 50 MAX_UPDATES_PER_HOUR 0 "
                    "MAX_CONNECTIONS_PER_HOUR 0;",
                    "SET PASSWORD FOR 'app'@'localhost' = PASSWORD('new');"}));

    // Deleted: one DROP naming the loaded account, whatever was edited.
    auto gone = loaded_user("old", "h");
    gone->name->edited_value = "";
    gone->will_delete = true;
    EXPECT_EQ(MySQLUserSQL::update_user_queries(*gone, false), (Args{"DROP USER 'old'@'h';"}));
    gone->will_create = true;
    EXPECT_TRUE(MySQLUserSQL::update_user_queries(*gone, false).empty());

    // Nothing for a blank name, for a flag switched back, for a case change.
    auto blank = loaded_user("x", "h");
    blank->name->edited_value = "  ";
    blank->get_mysql_privilege("Select_priv")->edited_value = true;
    EXPECT_TRUE(MySQLUserSQL::update_user_queries(*blank, false).empty());
    auto same = loaded_user("x", "h");
    same->db["d`b"] = {"select"};
    same->db_edited["d`b"] = {"SELECT", "delete", "insert"};
    EXPECT_EQ(MySQLUserSQL::update_user_queries(*same, false),
              (Args{"GRANT DELETE, INSERT ON `d``b`.* TO 'x'@'h';"}));

    // The driver writes for the server it is connected to.
    T::MySQLTestDriver mysql8("MySQL 8.0.36");
    T::MariaDBTestDriver mariadb("MariaDB 10.11.6");
    EXPECT_EQ(mysql8.get_update_user_queries(limited).front().rfind("ALTER USER", 0), 0u);
    EXPECT_EQ(mariadb.get_update_user_queries(limited).front().rfind("GRANT USAGE", 0), 0u);
}

TEST(MySQLFamilyDriver, TypesLiteralsAndEncodings)
{
    MySQLDriver driver;
    const auto types = driver.data_types();
    ASSERT_EQ(types.size(), 36u);
    EXPECT_EQ(types.front(), "tinyint");
    EXPECT_EQ(types[13], "varchar(255)");
    EXPECT_EQ(types.back(), "year");
    EXPECT_EQ(MariaDBDriver().data_types(), types);
    EXPECT_EQ(driver.default_data_type(), "text");
    const std::pair<std::string, std::string> strings[] = {
        {"int", "number"},         {"decimal", "number"},     {"INT", "int"},
        {"int(11)", "int(11)"},    {"varchar(255)", "varchar(255)"}, {"DATETIME(6)", "datetime(6)"},
        {"Json", "json"},          {"mediumtext", "mediumtext"},
    };
    for (const auto& [name, expected] : strings)
        EXPECT_EQ(driver.get_type_string(name), expected) << name;

    for (const std::string number : {"5", "-1.5", "+.5", "1e10", "2.5E-3", "007"})
        EXPECT_TRUE(M::is_number_literal(number)) << number;
    for (const std::string text : {"", "NaN", "1 ", "1;", "0x1F", "1e", "--1", "1); DROP TABLE t; --"})
        EXPECT_FALSE(M::is_number_literal(text)) << text;
    for (const std::string call : {"now()", " NOW( ) ", "now(6)"})
        EXPECT_TRUE(M::is_now_call(call)) << call;
    for (const std::string text : {"now", "now(); DROP TABLE t", "'now()'", "snow()", "now(a)"})
        EXPECT_FALSE(M::is_now_call(text)) << text;
    EXPECT_EQ(M::bit_value("0101"), "b'0101'");
    EXPECT_EQ(M::bit_value("2"), "'2'");
    EXPECT_EQ(M::geometry_value(std::string("POINT(1 2),4326"), {M::Flavor::MYSQL, "MySQL 8.0.36"}),
              "ST_GeomFromText('POINT(1 2)',4326,'axis-order=long-lat')");
    EXPECT_EQ(M::geometry_value(std::string("POINT(1 2),4326"), {M::Flavor::MYSQL, "MariaDB 10.11.6"}),
              "ST_GeomFromText('POINT(1 2)',4326)");
    EXPECT_EQ(M::geometry_value(std::string("POINT(1 2),4326"), {M::Flavor::MARIADB, ""}),
              "ST_GeomFromText('POINT(1 2)',4326)");

    // A numeric cell that is no number, a date cell that is more than NOW().
    auto item = T::make_item("t", SQL_ITEM_TYPE_TABLE, false, "s");
    item->primary = SQLPrimary::create({"id"}, "PRIMARY");
    auto cols = std::make_shared<SQLColumnList>(
        SQLColumnList{SQLColumn::create("id", 0, 0, 3, "number", "", "t"),
                      SQLColumn::create("at", 1, 0, 12, "datetime", "", "t")});
    auto row = T::make_row(cols, {"1", "2020-01-01 00:00:00"});
    row->update(0, "1; DROP TABLE t");
    row->update(1, "now(); DROP TABLE t");
    EXPECT_EQ(driver.get_update_data_query(item, {row}),
              (SQLStatementList{"UPDATE `s`.`t` SET `id` = '1; DROP TABLE t',`at` = 'now(); DROP TABLE t' WHERE "
                                "`id` = 1;"}));

    // The encoding of a character column goes with its definition.
    auto structure = std::make_shared<SQLColumnList>();
    for (const char* name : {"column_name", "data_type", "character_set", "collation"})
        structure->push_back(SQLColumn::create(name, static_cast<int32_t>(structure->size()), 0, 253, "varchar", "", ""));
    const struct {
        Text type, charset, collation;
        std::string expected;
    } encodings[] = {
        {"varchar(255)", "utf8mb4", "utf8mb4_bin", "CHARACTER SET utf8mb4 COLLATE utf8mb4_bin"},
        {"enum('a')", "latin1", Text(), "CHARACTER SET latin1"},
        {"int(11)", "utf8mb4", "utf8mb4_bin", ""},
        {"text", Text(), Text(), ""},
        {"char(2)", "utf8mb4; DROP TABLE t", Text(), ""},
    };
    for (const auto& e : encodings) {
        auto r = T::make_row(structure, {"c", e.type, e.charset, e.collation});
        EXPECT_EQ(M::get_encoding(*r), e.expected) << e.type.value_or("");
    }
}

TEST(MySQLFamilyDriver, WithoutAConnection)
{
    MariaDBDriver driver;
    EXPECT_EQ(driver.get_status(), SQL_DRIVER_STATUS_DISCONNECTED);
    EXPECT_EQ(driver.get_message(), "Disconnected");
    EXPECT_EQ(driver.get_server_info(), "");
    bool executed = false;
    driver.signal_query_executed().connect([&](const std::string&) { executed = true; });
    auto result = driver.execute_query(nullptr, "SELECT 1");
    EXPECT_EQ(result->status, SQL_RESULT_STATUS_DISCONNECTED);
    EXPECT_FALSE(result->message);
    EXPECT_EQ(result->duration, "");
    EXPECT_FALSE(executed);
    EXPECT_FALSE(driver.execute_multiple(nullptr, {"SELECT 1"}));
    const auto commit = driver.commit_transaction(nullptr);
    EXPECT_FALSE(commit.ok);
    EXPECT_FALSE(commit.message.empty());
    driver.close();

    // A server that is not there: the library's sentence, kept after close.
    Models::ConnectionParams params;
    params.host = "127.0.0.1";
    params.port = 1;
    params.ssl_mode = Drivers::MYSQL_TLS_MODE_DISABLED;
    driver.init_connection(params);
    EXPECT_EQ(driver.get_status(), SQL_DRIVER_STATUS_DISCONNECTED);
    EXPECT_NE(driver.get_message().find("127.0.0.1"), std::string::npos) << driver.get_message();
    driver.close();
    EXPECT_NE(driver.get_message(), "Disconnected");

    EXPECT_EQ(driver.get_other_options(), (std::vector<SQLOtherOptions>{SQL_OTHER_OPTIONS_ENABLE_CLEARTEXT_PLUGIN,
                                                                       SQL_OTHER_OPTIONS_ENABLE_LOAD_LOCAL_DATA_INFILE}));
    EXPECT_EQ(driver.get_foreign_key_checks_query(false), Text("SET FOREIGN_KEY_CHECKS=0;"));
}

} // namespace
