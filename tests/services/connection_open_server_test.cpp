// Opening a PostgreSQL connection for real: the password from the keyring and
// the connection through an SSH tunnel of the test sshd.

#include "models/driver_model_facade_support.hpp"

#include "drivers/postgresql_test_driver.hpp"
#include "models/connection_params.hpp"
#include "services/connection_service.hpp"
#include "services/password_service.hpp"
#include "services/ssh_service.hpp"

#include <glib/gstdio.h>
#include <giomm/init.h>
#include <glibmm/main.h>

#include <cstdio>

namespace Ostrel::Test {
namespace {

using Models::DriverModel;
using Services::ConnectionService;
using Services::PasswordService;

// The PostgreSQL driver, noting the parameters of each open.
class OpeningPostgreSQLDriver : public PostgreSQLTestDriver {
public:
    std::mutex lock;
    std::vector<Models::ConnectionParams> opened;
    std::string message;
    bool ok = false;

    void init_connection(const Models::ConnectionParams& params) override
    {
        {
            std::lock_guard<std::mutex> guard(lock);
            opened.push_back(params);
        }
        PostgreSQLTestDriver::init_connection(params);
        ok = get_status() == SQL_DRIVER_STATUS_ACTIVE;
        message = ok ? std::string() : get_message();
    }
};

struct ServerOpen : ::testing::Test {
    RecordingWorkspace workspace;
    std::shared_ptr<ConnectionService> service = ConnectionService::create(&workspace, false);
    std::shared_ptr<Models::ConnectionModel> conn = Models::ConnectionModel::create();
    std::shared_ptr<OpeningPostgreSQLDriver> driver;
    std::shared_ptr<PasswordService> passwords = std::make_shared<PasswordService>();
    std::string config_file;

    void SetUp() override
    {
        Gio::init();
        DriverModel::set_driver_factory([this](const std::string& kind) -> std::shared_ptr<SQLProtocol> {
            if (kind != "PostgreSQL")
                return nullptr;
            driver = std::make_shared<OpeningPostgreSQLDriver>();
            return driver;
        });
        DriverModel::set_password_service(passwords);
        conn->set_db_driver(std::string("PostgreSQL"));
        conn->set_name(std::string("server"));
        conn->set_db_use_command_line_password(0);
    }
    void TearDown() override
    {
        service->shutdown();
        drain(100);
        clear_secrets();
        DriverModel::set_driver_factory(nullptr);
        DriverModel::set_tunnel_factory(nullptr);
        DriverModel::set_password_service(nullptr);
        if (!config_file.empty())
            g_remove(config_file.c_str());
    }

    void store(Services::PasswordServiceKeyType type, const std::string& value)
    {
        bool done = false;
        passwords->store_password_async(*conn->get_id(), type, value,
                                        [&](const Glib::RefPtr<Gio::AsyncResult>& r) {
                                            passwords->store_password_finish(r);
                                            done = true;
                                        });
        while (!done)
            Glib::MainContext::get_default()->iteration(true);
    }
    void clear_secrets()
    {
        bool done = false;
        passwords->clear_password_async(*conn->get_id(), [&](const Glib::RefPtr<Gio::AsyncResult>& r) {
            try {
                passwords->clear_password_finish(r);
            } catch (const Glib::Error&) {
            }
            done = true;
        });
        while (!done)
            Glib::MainContext::get_default()->iteration(true);
    }

    std::vector<SQLDriverStatus> open_and_wait()
    {
        auto outcomes = std::make_shared<std::vector<SQLDriverStatus>>();
        service->open(conn, std::nullopt, [outcomes](const auto&, SQLDriverStatus status) {
            outcomes->push_back(status);
        });
        const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        while (outcomes->empty() && std::chrono::steady_clock::now() < limit)
            g_main_context_iteration(nullptr, TRUE);
        drain(700);
        return *outcomes;
    }

    void use_tunnel(const std::string& ssh_port)
    {
        OSTREL_REQUIRE_ENV(host, "OSTREL_TEST_SSH_HOST");
        OSTREL_REQUIRE_ENV(user, "OSTREL_TEST_SSH_USER");
        OSTREL_REQUIRE_ENV(key, "OSTREL_TEST_SSH_KEY");
        OSTREL_REQUIRE_ENV(known_hosts, "OSTREL_TEST_SSH_KNOWN_HOSTS");
        conn->set_use_ssh_tunnel(1);
        conn->set_ssh_host(std::string(host));
        conn->set_ssh_port(ssh_port);
        conn->set_ssh_user(std::string(user));
        conn->set_ssh_key_path(std::string(key));
        char* dir = g_dir_make_tmp("ostrel-open-ssh-XXXXXX", nullptr);
        config_file = std::string(dir) + "/config";
        g_file_set_contents(config_file.c_str(), "", 0, nullptr);
        g_free(dir);
        DriverModel::set_tunnel_factory([known = std::string(known_hosts), config = config_file]() {
            auto tunnel = Services::SSHService::create();
            tunnel->is_unattended = true;
            tunnel->known_hosts_file = known;
            tunnel->config_file = config;
            tunnel->global_known_hosts_file = config + ".none";
            return tunnel;
        });
    }

    void use_postgresql()
    {
        OSTREL_REQUIRE_ENV(host, "OSTREL_TEST_PG_HOST");
        OSTREL_REQUIRE_ENV(port, "OSTREL_TEST_PG_PORT");
        OSTREL_REQUIRE_ENV(user, "OSTREL_TEST_PG_USER");
        OSTREL_REQUIRE_ENV(password, "OSTREL_TEST_PG_PASSWORD");
        OSTREL_REQUIRE_ENV(keyring, "OSTREL_TEST_KEYRING");
        conn->set_db_host(std::string(host));
        conn->set_db_port(std::string(port));
        conn->set_db_user(std::string(user));
        conn->set_db_name(std::string("postgres"));
        store(Services::OSTREL_SERVICES_PASSWORD_SERVICE_KEY_TYPE_DB_PASS, password);
    }
};

TEST_F(ServerOpen, KeyringPasswordOpensPostgreSQL)
{
    use_postgresql();
    conn->set_startup_commands(std::string("SET application_name = 'ostrel-open-test';"));
    EXPECT_EQ(open_and_wait(), std::vector<SQLDriverStatus>{SQL_DRIVER_STATUS_ACTIVE});
    ASSERT_TRUE(driver);
    EXPECT_TRUE(driver->ok) << driver->message;
    EXPECT_TRUE(workspace.errors.empty());
    auto result = driver->run(nullptr, "SHOW application_name");
    ASSERT_EQ(result->rows->size(), 1u);
    EXPECT_EQ((*result->rows)[0]->raw(0), "ostrel-open-test");
}

TEST_F(ServerOpen, WrongKeyringPasswordIsTheServersRefusal)
{
    use_postgresql();
    store(Services::OSTREL_SERVICES_PASSWORD_SERVICE_KEY_TYPE_DB_PASS, "not-the-password");
    EXPECT_EQ(open_and_wait(), std::vector<SQLDriverStatus>{SQL_DRIVER_STATUS_DISCONNECTED});
    ASSERT_EQ(workspace.errors.size(), 1u);
    EXPECT_NE(workspace.errors[0].find("password authentication failed"), std::string::npos) << workspace.errors[0];
}

TEST_F(ServerOpen, TunnelReachesPostgreSQL)
{
    use_postgresql();
    OSTREL_REQUIRE_ENV(ssh_port, "OSTREL_TEST_SSH_PORT");
    OSTREL_REQUIRE_ENV(pg_port, "OSTREL_TEST_PG_PORT");
    use_tunnel(ssh_port);
    EXPECT_EQ(open_and_wait(), std::vector<SQLDriverStatus>{SQL_DRIVER_STATUS_ACTIVE});
    ASSERT_TRUE(driver);
    EXPECT_TRUE(driver->ok) << driver->message;
    {
        std::lock_guard<std::mutex> guard(driver->lock);
        ASSERT_EQ(driver->opened.size(), 1u);
        EXPECT_EQ(driver->opened[0].host, "127.0.0.1");
        EXPECT_NE(driver->opened[0].port, std::stoi(pg_port));
        ASSERT_TRUE(service->get_driver()->get_ssh());
        EXPECT_EQ(driver->opened[0].port, service->get_driver()->get_ssh()->get_local_listenport());
    }
    auto result = driver->run(nullptr, "SELECT 40 + 2");
    ASSERT_EQ(result->rows->size(), 1u);
    EXPECT_EQ((*result->rows)[0]->raw(0), "42");
    EXPECT_EQ(workspace.ready, std::vector<SQLDriverStatus>{SQL_DRIVER_STATUS_ACTIVE});
}

TEST_F(ServerOpen, RefusedLoginThroughALiveTunnelIsReportedOnce)
{
    use_postgresql();
    store(Services::OSTREL_SERVICES_PASSWORD_SERVICE_KEY_TYPE_DB_PASS, "not-the-password");
    OSTREL_REQUIRE_ENV(ssh_port, "OSTREL_TEST_SSH_PORT");
    use_tunnel(ssh_port);
    const auto started = std::chrono::steady_clock::now();
    EXPECT_EQ(open_and_wait(), std::vector<SQLDriverStatus>{SQL_DRIVER_STATUS_DISCONNECTED});
    EXPECT_GE(std::chrono::steady_clock::now() - started, std::chrono::milliseconds(500));
    ASSERT_EQ(workspace.errors.size(), 1u);
    EXPECT_NE(workspace.errors[0].find("password authentication failed"), std::string::npos) << workspace.errors[0];
    EXPECT_EQ(workspace.ready, std::vector<SQLDriverStatus>{SQL_DRIVER_STATUS_DISCONNECTED});
}

TEST_F(ServerOpen, TunnelFailureIsReportedOnceAsSSHError)
{
    use_postgresql();
    use_tunnel("1"); // nothing listens there
    EXPECT_EQ(open_and_wait(), std::vector<SQLDriverStatus>{SQL_DRIVER_STATUS_DISCONNECTED});
    ASSERT_EQ(workspace.errors.size(), 1u);
    EXPECT_EQ(workspace.errors[0].rfind("SSH Error: ", 0), 0u) << workspace.errors[0];
    EXPECT_EQ(workspace.ready, std::vector<SQLDriverStatus>{SQL_DRIVER_STATUS_DISCONNECTED});
    std::lock_guard<std::mutex> guard(driver->lock);
    EXPECT_TRUE(driver->opened.empty());
}

} // namespace
} // namespace Ostrel::Test
