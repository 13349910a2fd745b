#pragma once

// The MariaDB server of the test set-up as the MySQL-family tests use it: a
// private database per test (so tests run in parallel), reached both
// through a plain client connection (to set up and to read back) and
// through the drivers themselves.

#include "drivers/sql_helper_quoting.hpp"
#include "drivers/sql_result.hpp"
#include "models/connection_model.hpp"
#include "models/connection_params.hpp"
#include "models/driver_model.hpp"
#include "mysql_test_driver.hpp"
#include "support/test_env.hpp"

#include <mysql.h>

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace Ostrel::Test {

using Text = std::optional<std::string>;
using Table = std::vector<std::vector<Text>>;

// The server's address and account from the environment of the test set-up.
struct MySQLServerEnv {
    std::string host;
    std::string port;
    std::string user;
    std::string password;
    std::string ca;
    std::string socket;

    // Absent, with `message` naming the variables, when one is missing.
    static std::optional<MySQLServerEnv> read(std::string& message)
    {
        MySQLServerEnv e;
        const std::pair<const char*, std::string*> wanted[] = {
            {"OSTREL_TEST_MYSQL_HOST", &e.host},         {"OSTREL_TEST_MYSQL_PORT", &e.port},
            {"OSTREL_TEST_MYSQL_USER", &e.user},         {"OSTREL_TEST_MYSQL_PASSWORD", &e.password},
            {"OSTREL_TEST_MYSQL_SSL_CA", &e.ca},         {"OSTREL_TEST_MYSQL_SOCKET", &e.socket},
        };
        for (const auto& [name, target] : wanted) {
            auto value = env(name);
            if (!value) {
                message = missing_env_message(name);
                return std::nullopt;
            }
            *target = *value;
        }
        return e;
    }

    // Parameters of a driver connection: TCP with `ssl_mode` (the CA given),
    // logging into `database`.
    Models::ConnectionParams params(int32_t ssl_mode, const std::string& database) const
    {
        Models::ConnectionParams p;
        p.host = host;
        p.tls_server_name = host;
        p.port = std::stoi(port);
        p.user = user;
        p.pass = password;
        p.name = database;
        p.ssl_mode = ssl_mode;
        p.ssl_key_path_3 = ca;
        return p;
    }
};

// A database of its own on the test server, dropped at the end, with a
// plain client connection into it.
class MariaDB {
public:
    MariaDB() : conn_(mysql_init(nullptr), &mysql_close) {}
    ~MariaDB()
    {
        for (const auto& name : created_)
            mysql_query(conn_.get(), ("DROP DATABASE IF EXISTS " + SQLHelper::add_backtick(name)).c_str());
    }

    bool open(std::string& message, const std::string& prefix = "my test")
    {
        auto e = MySQLServerEnv::read(message);
        if (!e)
            return false;
        server = *e;
        mysql_options(conn_.get(), MYSQL_OPT_SSL_CA, server.ca.c_str());
        mysql_options(conn_.get(), MYSQL_SET_CHARSET_NAME, "utf8mb4");
        if (!mysql_real_connect(conn_.get(), server.host.c_str(), server.user.c_str(), server.password.c_str(), nullptr,
                                static_cast<unsigned>(std::stoul(server.port)), nullptr, CLIENT_MULTI_STATEMENTS)) {
            message = mysql_error(conn_.get());
            return false;
        }
        name = create_database(prefix, message);
        if (name.empty())
            return false;
        if (mysql_select_db(conn_.get(), name.c_str()) != 0) {
            message = mysql_error(conn_.get());
            return false;
        }
        return true;
    }

    // A further private database, dropped at the end; empty on failure.
    std::string create_database(const std::string& prefix, std::string& message)
    {
        const std::string wanted = unique_name(prefix);
        if (mysql_query(conn_.get(), ("CREATE DATABASE " + SQLHelper::add_backtick(wanted)).c_str()) != 0) {
            message = mysql_error(conn_.get());
            return {};
        }
        created_.push_back(wanted);
        return wanted;
    }

    // The server version as the drivers write it: "MariaDB 10.11.6".
    std::string version()
    {
        auto v = *query("SELECT VERSION()").at(0).at(0);
        return "MariaDB " + v.substr(0, v.find('-'));
    }

    void exec(const std::string& sql)
    {
        EXPECT_EQ(mysql_real_query(conn_.get(), sql.c_str(), sql.size()), 0) << sql << "\n" << mysql_error(conn_.get());
        // Statements of a multi-statement text each leave an answer.
        do {
            if (MYSQL_RES* res = mysql_store_result(conn_.get()))
                mysql_free_result(res);
        } while (mysql_next_result(conn_.get()) == 0);
    }

    void exec_all(const std::vector<std::string>& statements)
    {
        for (const auto& sql : statements)
            exec(sql);
    }

    // Every row of the answer as texts (NULL absent).
    Table query(const std::string& sql)
    {
        Table table;
        if (mysql_real_query(conn_.get(), sql.c_str(), sql.size()) != 0) {
            ADD_FAILURE() << sql << "\n" << mysql_error(conn_.get());
            return table;
        }
        std::unique_ptr<MYSQL_RES, decltype(&mysql_free_result)> res(mysql_store_result(conn_.get()),
                                                                      &mysql_free_result);
        if (!res)
            return table;
        const unsigned count = mysql_num_fields(res.get());
        while (MYSQL_ROW r = mysql_fetch_row(res.get())) {
            const unsigned long* lengths = mysql_fetch_lengths(res.get());
            std::vector<Text> record;
            for (unsigned i = 0; i < count; ++i)
                record.push_back(r[i] ? Text(std::string(r[i], lengths[i])) : Text());
            table.push_back(std::move(record));
        }
        return table;
    }

    // `text` as a string literal of this server.
    static std::string literal(const std::string& text) { return SQLHelper::add_single_quote_and_escape_slash(text); }

    MySQLServerEnv server;
    std::string name;

private:
    std::unique_ptr<MYSQL, decltype(&mysql_close)> conn_;
    std::vector<std::string> created_;
};

// The first row of `result` whose `column` holds `value` (an empty row and
// a failure when there is none).
inline std::shared_ptr<SQLRow> row_where(const SQLResult& result, const std::string& column, const std::string& value)
{
    if (result.rows)
        for (const auto& row : *result.rows)
            if (row->raw_name(column) == value)
                return row;
    ADD_FAILURE() << "no row with " << column << " = " << value;
    return SQLRow::create();
}

#define OPEN_MARIADB(db)                                                                                   \
    ::Ostrel::Test::MariaDB db;                                                                            \
    {                                                                                                      \
        std::string ostrel_open_message_;                                                                  \
        ASSERT_TRUE(db.open(ostrel_open_message_)) << ostrel_open_message_;                                \
    }

// A driver of the class `Driver` connected to a database through a facade
// of its own, as a workspace would have it.
template <class Driver>
struct Connected {
    std::shared_ptr<MySQLFamilyTestDriver<Driver>> driver;
    std::shared_ptr<Models::DriverModel> facade;
};

template <class Driver>
Connected<Driver> connect_driver(const MySQLServerEnv& server, const std::string& database,
                                 int32_t ssl_mode = 4 /* VERIFY-IDENTITY */)
{
    Connected<Driver> c;
    c.driver = std::make_shared<MySQLFamilyTestDriver<Driver>>();
    auto conn = Models::ConnectionModel::create();
    conn->set_name(std::string("test connection"));
    conn->set_db_driver(std::is_same_v<Driver, Drivers::MariaDBDriver> ? std::string("MariaDB")
                                                                         : std::string("MySQL"));
    conn->set_db_user(server.user);
    c.facade = Models::DriverModel::create(conn);
    c.facade->set_connection(c.driver);
    c.driver->init_connection(server.params(ssl_mode, database));
    return c;
}

#define CONNECT_DRIVER(var, Driver, db)                                                                    \
    auto var = ::Ostrel::Test::connect_driver<Driver>((db).server, (db).name);                             \
    ASSERT_EQ(var.driver->get_status(), SQL_DRIVER_STATUS_ACTIVE) << var.driver->get_message();

} // namespace Ostrel::Test
