// A MySQL connection's database dumped with the real dump tool and restored
// with the real client into a fresh database, through the tool runner, with
// the MySQL driver's own commands. Debian's mysqldump and mysql are
// MariaDB's tools: the MySQL-only options must not reach them.

#include "drivers/mysql_driver.hpp"
#include "drivers/mysql_tls_options.hpp"
#include "drivers/sql_database.hpp"
#include "models/connection_model.hpp"
#include "models/driver_model.hpp"
#include "mysql_server_fixture.hpp"
#include "services/sql_command_service.hpp"
#include "services/tool_run_fixture.hpp"

#include <glib.h>

namespace Ostrel::Test {
namespace {

using Services::SQLCommandService;

// The dump and restore runs of a MySQL connection.
class MySQLDumpServer : public ToolRunHome {};

TEST_F(MySQLDumpServer, DumpRestoredIntoAFreshDatabaseMatchesTheSource)
{
    OPEN_MARIADB(db);
    std::string message;
    const std::string target = db.create_database("my restored", message);
    ASSERT_FALSE(target.empty()) << message;
    db.exec("CREATE TABLE t (id int PRIMARY KEY, name text, note varchar(20), bits bit(4), data blob)"
            " CHARACTER SET utf8mb4");
    db.exec("INSERT INTO t VALUES (1, 'ä ß 😀', NULL, b'1010', X'00FF'), (2, 'it\\'s; DROP', 'x', NULL, NULL),"
            " (3, '', 'line\\nbreak', b'0001', '')");
    db.exec("CREATE FUNCTION twice(x int) RETURNS int RETURN x * 2");

    auto conn = Models::ConnectionModel::create();
    conn->set_id(unique_name("myconn"));
    conn->set_db_driver(std::string("MySQL"));
    conn->set_db_host(db.server.host);
    conn->set_db_port(db.server.port);
    conn->set_db_user(db.server.user);
    conn->set_ssl_mode(Drivers::MYSQL_TLS_MODE_VERIFY_IDENTITY);
    conn->set_ssl_key_path_3(db.server.ca);
    store_password(*conn->get_id(), db.server.password);
    auto facade = Models::DriverModel::create(conn);
    ASSERT_NE(dynamic_cast<Drivers::MySQLDriver*>(facade->connection.get()), nullptr);
    const auto folders_before = private_folders();

    // A file name with blanks and a dollar sign reaches the tool unchanged.
    const std::string dump_file = home + "/dump $HOME file.sql";
    auto dumped = run([&](SQLCommandService& service, auto done) {
        service.dump_database(facade, SQLDatabase::create(db.name), dump_file,
                              facade->connection->get_default_backup_options() + " --column-statistics=0", "",
                              false, done);
    });
    EXPECT_EQ(dumped.completions, std::vector<int>{0}) << dumped.output;
    EXPECT_EQ(dumped.output.find(db.server.password), std::string::npos);
    const std::string dump = read_file(dump_file);
    EXPECT_NE(dump.find("INSERT INTO `t`"), std::string::npos);
    EXPECT_NE(dump.find("FUNCTION `twice`"), std::string::npos) << "routines are dumped";

    auto restored = run([&](SQLCommandService& service, auto done) {
        service.restore_database(facade, SQLDatabase::create(target), dump_file, "", "", done);
    });
    EXPECT_EQ(restored.completions, std::vector<int>{0}) << restored.output;
    auto in = [&](const std::string& database) {
        const std::string t = "`" + database + "`.t";
        return db.query("SELECT id, name, note, BIN(bits), HEX(data) FROM " + t + " ORDER BY id");
    };
    EXPECT_FALSE(in(db.name).empty());
    EXPECT_EQ(in(target), in(db.name));
    EXPECT_EQ(db.query("SELECT `" + target + "`.twice(21)"), (Table{{"42"}}));
    EXPECT_EQ(private_folders(), folders_before) << "the option file with the password is gone";

    // A wrong password: the tool's own failure, and still no option file left.
    store_password(*conn->get_id(), "wrong");
    auto refused = run([&](SQLCommandService& service, auto done) {
        service.dump_database(facade, SQLDatabase::create(db.name), home + "/no.sql", "", "", false, done);
    });
    ASSERT_EQ(refused.completions.size(), 1u);
    EXPECT_GT(refused.completions.front(), 0) << refused.output;
    EXPECT_EQ(private_folders(), folders_before);

    // A gzip dump and restore with the driver's own commands: the tools
    // get no file, the runner pipes it.
    store_password(*conn->get_id(), db.server.password);
    const std::string gzip_file = home + "/dump.sql.gz";
    auto compressed = run([&](SQLCommandService& service, auto done) {
        service.dump_database(facade, SQLDatabase::create(db.name), gzip_file, "", "", true, done);
    });
    EXPECT_EQ(compressed.completions, std::vector<int>{0}) << compressed.output;
    EXPECT_EQ(read_file(gzip_file).substr(0, 2), "\x1f\x8b");
    const std::string gzip_target = db.create_database("my gzip restored", message);
    ASSERT_FALSE(gzip_target.empty()) << message;
    auto decompressed = run([&](SQLCommandService& service, auto done) {
        service.restore_database(facade, SQLDatabase::create(gzip_target), gzip_file, "", "", done);
    });
    EXPECT_EQ(decompressed.completions, std::vector<int>{0}) << decompressed.output;
    EXPECT_EQ(in(gzip_target), in(db.name));
    EXPECT_EQ(private_folders(), folders_before);
}

} // namespace
} // namespace Ostrel::Test
