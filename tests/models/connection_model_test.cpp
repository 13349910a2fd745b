#include "models/connection_model.hpp"

#include <gtest/gtest.h>

#include <regex>
#include <string>
#include <vector>

namespace Ostrel::Models {
namespace {

// The seven texts that are empty, not absent, in a connection read from JSON.
const std::string bare_members =
    "\"server-name-indication\":\"\",\"db-authenticator\":\"\",\"db-warehouse\":\"\","
    "\"db-user-role\":\"\",\"startup-commands\":\"\",\"startup-bash-script\":\"\","
    "\"database-type\":\"\"";

std::shared_ptr<ConnectionModel> read(const std::string& text)
{
    std::string error;
    auto connection = ConnectionModel::from_json_string(text, &error);
    EXPECT_TRUE(connection) << error;
    return connection;
}

TEST(ConnectionModel, ANewConnectionWritesItsFifteenMembers)
{
    auto connection = ConnectionModel::create();
    ASSERT_TRUE(connection->get_id().has_value());
    EXPECT_TRUE(std::regex_match(
        *connection->get_id(),
        std::regex("[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}")));
    EXPECT_NE(connection->get_id(), ConnectionModel::create()->get_id());
    EXPECT_EQ(connection->get_db_driver(), "MySQL");
    EXPECT_EQ(connection->get_limit_query_rows_returned(), 0);
    EXPECT_EQ(connection->to_json_string(),
              "{\"id\":\"" + *connection->get_id() +
                  "\",\"name\":\"\",\"db-driver\":\"MySQL\",\"server-name-indication\":\"\","
                  "\"recent-schemas\":[],\"favorites\":[],\"db-authenticator\":\"\","
                  "\"db-warehouse\":\"\",\"db-user-role\":\"\",\"db-other-options\":[],"
                  "\"startup-commands\":\"\",\"startup-bash-script\":\"\","
                  "\"database-type\":\"\",\"group-id\":\"\",\"recent-ai-chat-history\":\"\"}");
}

TEST(ConnectionModel, JsonLeavesOutDefaultsAndKeepsPropertyOrder)
{
    ConnectionModel bare;
    EXPECT_EQ(bare.to_json_string(), "{" + bare_members + "}");

    bare.set_limit_query_rows_returned(500);
    bare.set_db_driver(std::string("PostgreSQL"));
    bare.set_use_ssh_tunnel(1);
    bare.set_num_rows_per_page(250);
    bare.set_db_user_role(std::nullopt);
    EXPECT_EQ(bare.to_json_string(),
              "{\"db-driver\":\"PostgreSQL\",\"use-ssh-tunnel\":1,"
              "\"server-name-indication\":\"\",\"limit-query-rows-returned\":500,"
              "\"num-rows-per-page\":250,\"db-authenticator\":\"\",\"db-warehouse\":\"\","
              "\"startup-commands\":\"\",\"startup-bash-script\":\"\",\"database-type\":\"\"}");

    bare.set_limit_query_rows_returned(-1);
    EXPECT_NE(bare.to_json_string().find("\"limit-query-rows-returned\":-1"), std::string::npos);
}

TEST(ConnectionModel, EveryPropertyRoundTripsThroughJson)
{
    auto connection = ConnectionModel::create();
    connection->set_name(std::string("Prod \"main\""));
    connection->set_color(std::string("rgb(104,107,111)"));
    connection->set_tag(std::string("production"));
    connection->set_db_driver(std::string("PostgreSQL"));
    connection->set_db_url(std::string("postgres://db"));
    connection->set_db_host(std::string("db.example.org"));
    connection->set_db_port(std::string("6432"));
    connection->set_db_user(std::string("app"));
    connection->set_db_name(std::string("shop"));
    connection->set_db_path(std::string("/tmp/x.db"));
    connection->set_driver_version(2);
    connection->set_use_ssh_tunnel(1);
    connection->set_ssh_host(std::string("bastion"));
    connection->set_ssh_port(std::string("22"));
    connection->set_ssh_user(std::string("me"));
    connection->set_ssh_key_path(std::string("/home/me/.ssh/id"));
    connection->set_server_name_indication(std::string("sni"));
    connection->set_ssl_mode(4);
    connection->set_ssl_negotiation(1);
    connection->set_ssl_key_path_1(std::string("/k"));
    connection->set_ssl_key_path_2(std::string("/c"));
    connection->set_ssl_key_path_3(std::string("/ca"));
    connection->set_limit_query_rows_returned(1000);
    connection->set_query_syntax(1);
    connection->set_selected_schema(std::string("public"));
    connection->set_recent_schemas(ConnectionModel::TextList{"shop.public", "x.y"});
    connection->set_num_rows_per_page(UINT64_MAX);
    connection->set_favorites(ConnectionModel::TextList{"t1"});
    connection->set_enable_cleartext_plugin(1);
    connection->set_enable_load_local_infile(1);
    connection->set_db_use_command_line_password(3);
    connection->set_db_command_line_password(std::string("pass show db"));
    connection->set_db_authenticator(std::string("auth"));
    connection->set_db_warehouse(std::string("wh"));
    connection->set_db_user_role(std::string("role"));
    connection->set_db_other_options(ConnectionModel::TextList{"A", "B"});
    connection->set_startup_commands(std::string("SET x = 1;"));
    connection->set_startup_bash_script(std::string("echo hi"));
    connection->set_database_type(std::string("SID"));
    connection->set_hide_function_section(1);
    connection->set_show_sequence_section(1);
    connection->set_show_system_schemas(1);
    connection->set_show_user_define_section(1);
    connection->set_group_id(std::string("g1"));
    connection->set_recent_ai_chat_history(std::string("/chat.json"));

    std::string text = connection->to_json_string();
    auto copy = read(text);
    ASSERT_TRUE(copy);
    EXPECT_EQ(copy->to_json_string(), text);
    EXPECT_EQ(copy->get_num_rows_per_page(), UINT64_MAX);
    EXPECT_EQ(copy->get_recent_schemas(), (ConnectionModel::TextList{"shop.public", "x.y"}));
    EXPECT_EQ(copy->get_name(), "Prod \"main\"");
    EXPECT_TRUE(copy->equals(*connection));
}

TEST(ConnectionModel, ReadingSetsKnownMembersAndSkipsForeignOrIllTypedOnes)
{
    auto connection = read(
        "{\"id\":\"abc\",\"db-driver\":\"DuckDB\",\"limit-query-rows-returned\":\"100\","
        "\"name\":7,\"colour\":\"red\",\"ssl-mode\":2.0,\"query-syntax\":4294967296,"
        "\"favorites\":[\"a\",1,null,\"b\"],\"recent-schemas\":\"x\",\"db-user-role\":null}");
    ASSERT_TRUE(connection);
    EXPECT_EQ(connection->get_id(), "abc");
    EXPECT_EQ(connection->get_db_driver(), "DuckDB");
    EXPECT_EQ(connection->get_name(), std::nullopt);
    EXPECT_EQ(connection->get_limit_query_rows_returned(), 0);
    EXPECT_EQ(connection->get_ssl_mode(), 0);
    EXPECT_EQ(connection->get_query_syntax(), 0);
    EXPECT_EQ(connection->get_favorites(), (ConnectionModel::TextList{"a", "b"}));
    EXPECT_EQ(connection->get_recent_schemas(), std::nullopt);
    EXPECT_EQ(connection->get_db_user_role(), std::nullopt);
    EXPECT_EQ(connection->get_db_warehouse(), "");
    EXPECT_EQ(connection->get_group_id(), std::nullopt);

    auto limited = read("{\"limit-query-rows-returned\":1000}");
    ASSERT_TRUE(limited);
    EXPECT_EQ(limited->get_limit_query_rows_returned(), 1000);
    EXPECT_EQ(limited->get_db_driver(), std::nullopt);
    EXPECT_EQ(limited->get_id(), std::nullopt);

    std::string error;
    for (const char* bad : {"[1,2]", "{\"id\":", "", "null"}) {
        error.clear();
        EXPECT_FALSE(ConnectionModel::from_json_string(bad, &error)) << bad;
        EXPECT_FALSE(error.empty()) << bad;
    }
}

TEST(ConnectionModel, TheOldMongoNameIsReadAsMongoDBAndWrittenBack)
{
    auto connection = read("{\"db-driver\":\"Mongo\"}");
    ASSERT_TRUE(connection);
    EXPECT_EQ(connection->get_db_driver(), "MongoDB");
    EXPECT_EQ(connection->to_json_string(), "{\"db-driver\":\"Mongo\"," + bare_members + "}");

    connection->set_db_driver(std::string("MongoDB"));
    EXPECT_EQ(connection->stored_db_driver(), "Mongo");

    // A session copy reports the current name only.
    auto session = connection->session_copy();
    EXPECT_EQ(session->stored_db_driver(), "MongoDB");
    EXPECT_EQ(connection->clone()->stored_db_driver(), "Mongo");

    connection->set_db_driver(std::string("PostgreSQL"));
    connection->set_db_driver(std::string("MongoDB"));
    EXPECT_EQ(connection->to_json_string(), "{\"db-driver\":\"MongoDB\"," + bare_members + "}");
}

TEST(ConnectionModel, AMongoUrlWithAPasswordStaysOutOfTheFile)
{
    struct Case {
        const char* driver;
        const char* url;
        bool written;
    };
    const Case cases[] = {
        {"MongoDB", "mongodb://user:secret@db.example.org:27017/app", false},
        {"MongoDB", "mongodb+srv://user:p%40ss@cluster.example.org/?retryWrites=true", false},
        {"MongoDB", "mongodb://user@db.example.org/app", true},
        {"MongoDB", "mongodb://db.example.org:27017/app", true},
        {"MongoDB", "db.example.org", true},
        {"LibSQL", "libsql://user:secret@db.example.org", true},
    };
    for (const Case& c : cases) {
        ConnectionModel connection;
        connection.set_db_driver(std::string(c.driver));
        connection.set_db_url(std::string(c.url));
        bool written = connection.to_json_string().find("\"db-url\"") != std::string::npos;
        EXPECT_EQ(written, c.written) << c.url;
    }
}

TEST(ConnectionModel, SqlServerAlwaysCarriesItsProtocolVersion)
{
    ConnectionModel connection;
    connection.set_db_driver(std::string("MicrosoftSQLServer"));
    connection.set_db_user_role(std::nullopt);
    EXPECT_EQ(connection.to_json_string(),
              "{\"db-driver\":\"MicrosoftSQLServer\",\"server-name-indication\":\"\","
              "\"db-authenticator\":\"\",\"db-warehouse\":\"\",\"startup-commands\":\"\","
              "\"startup-bash-script\":\"\",\"database-type\":\"\",\"driver-version\":0}");
    connection.set_driver_version(6);
    EXPECT_EQ(connection.to_json_string(),
              "{\"db-driver\":\"MicrosoftSQLServer\",\"driver-version\":6,"
              "\"server-name-indication\":\"\",\"db-authenticator\":\"\",\"db-warehouse\":\"\","
              "\"startup-commands\":\"\",\"startup-bash-script\":\"\",\"database-type\":\"\"}");

    ConnectionModel mysql;
    mysql.set_db_driver(std::string("MySQL"));
    EXPECT_EQ(mysql.to_json_string().find("driver-version"), std::string::npos);
}

TEST(ConnectionModel, PassphrasesAreNeverWritten)
{
    auto connection = read("{\"ssh-key-pass\":\"old\",\"ssl-key-path-1-pass\":\"older\"}");
    ASSERT_TRUE(connection);
    EXPECT_EQ(connection->get_ssh_key_pass(), "old");
    EXPECT_EQ(connection->get_ssl_key_path_1_pass(), "older");
    std::string text = connection->to_json_string();
    EXPECT_EQ(text.find("ssh-key-pass"), std::string::npos);
    EXPECT_EQ(text.find("ssl-key-path-1-pass"), std::string::npos);
}

TEST(ConnectionModel, SettersNotifyOnlyOnChangeExceptTheDriverName)
{
    auto connection = ConnectionModel::create();
    std::vector<std::string> notified;
    connection->signal_notify().connect([&](const std::string& p) { notified.push_back(p); });

    connection->set_limit_query_rows_returned(0);
    connection->set_ssl_mode(0);
    connection->set_num_rows_per_page(0);
    connection->set_name(std::string());
    connection->set_favorites(connection->get_favorites()); // the stored list itself
    EXPECT_TRUE(notified.empty());

    connection->set_db_driver(std::string("MySQL"));
    connection->set_limit_query_rows_returned(50);
    connection->set_name(std::nullopt); // absent differs from empty
    connection->set_favorites(ConnectionModel::TextList()); // equal but another list
    connection->set_db_other_options(std::nullopt);

    EXPECT_EQ(notified, (std::vector<std::string>{"db-driver", "limit-query-rows-returned", "name",
                                                  "favorites", "db-other-options"}));
}

TEST(ConnectionModel, EqualsComparesIds)
{
    auto a = ConnectionModel::create();
    auto b = read(a->to_json_string());
    ASSERT_TRUE(b);
    b->set_name(std::string("other"));
    EXPECT_TRUE(a->equals(*b));
    EXPECT_FALSE(a->equals(*ConnectionModel::create()));
    EXPECT_TRUE(ConnectionModel().equals(ConnectionModel()));
}

TEST(ConnectionModel, CloneGetsANewIdAndANameWithCopy)
{
    auto source = ConnectionModel::create();
    source->set_name(std::string("Prod"));
    source->set_db_driver(std::string("MicrosoftSQLServer"));
    source->set_driver_version(0);
    source->set_db_host(std::string("sql.example.org"));
    source->set_ssl_key_path_1_pass(std::string("secret"));
    source->new_safe_mode = OSTREL_MODELS_DEFAULT_SAFE_MODE_SAFE_1;

    auto copy = source->clone();
    EXPECT_EQ(copy->get_name(), "Prod copy");
    ASSERT_TRUE(copy->get_id());
    EXPECT_NE(copy->get_id(), source->get_id());
    EXPECT_FALSE(copy->equals(*source));
    EXPECT_EQ(copy->get_db_host(), "sql.example.org");
    EXPECT_EQ(copy->get_ssl_key_path_1_pass(), std::nullopt);
    EXPECT_FALSE(copy->new_safe_mode);

    // Apart from id and name, the JSON members are the same.
    copy->set_id(source->get_id());
    copy->set_name(source->get_name());
    EXPECT_EQ(copy->to_json_string(), source->to_json_string());
}

TEST(ConnectionModel, SessionCopyKeepsTheIdAndThePassphrase)
{
    auto source = read("{\"id\":\"c1\",\"db-driver\":\"Mongo\",\"db-url\":\"mongodb://u:p@h\"}");
    ASSERT_TRUE(source);
    source->set_ssl_key_path_1_pass(std::string("tls-pass"));
    source->pending_safe_mode = OSTREL_MODELS_DEFAULT_SAFE_MODE_ALERT_1;

    auto copy = source->session_copy();
    EXPECT_EQ(copy->get_id(), "c1");
    EXPECT_TRUE(copy->equals(*source));
    EXPECT_EQ(copy->get_db_url(), "mongodb://u:p@h");
    EXPECT_EQ(copy->get_ssl_key_path_1_pass(), "tls-pass");
    EXPECT_FALSE(copy->pending_safe_mode);

    source->set_db_user_role(std::nullopt);
    EXPECT_EQ(source->session_copy()->get_db_user_role(), "");
}

TEST(ConnectionModel, SaveAndDestroyGoThroughTheSettingService)
{
    std::vector<std::shared_ptr<ConnectionModel>> saved;
    std::vector<std::shared_ptr<ConnectionModel>> destroyed;
    sigc::connection save_hook = ConnectionModel::signal_save_requested().connect(
        [&](const std::shared_ptr<ConnectionModel>& c) { saved.push_back(c); });
    sigc::connection destroy_hook = ConnectionModel::signal_destroyed().connect(
        [&](const std::shared_ptr<ConnectionModel>& c) { destroyed.push_back(c); });

    auto connection = ConnectionModel::create();
    connection->save();
    connection->destroy();
    save_hook.disconnect();
    destroy_hook.disconnect();

    ASSERT_EQ(saved.size(), 1u);
    EXPECT_EQ(saved[0], connection);
    ASSERT_EQ(destroyed.size(), 1u);
    EXPECT_EQ(destroyed[0], connection);
}

TEST(ConnectionModel, Enumerations)
{
    EXPECT_STREQ(g_type_name(password_input_type_get_type()), "PasswordInputType");
    EXPECT_STREQ(g_type_name(connection_sort_get_type()), "ConnectionSort");
    EXPECT_STREQ(g_type_name(mssql_auth_get_type()), "OstrelModelsMSSQLAuth");
    auto* klass = static_cast<GEnumClass*>(g_type_class_ref(mssql_auth_get_type()));
    EXPECT_STREQ(g_enum_get_value(klass, -1)->value_nick, "unsupported");
    EXPECT_STREQ(g_enum_get_value(klass, 3)->value_nick, "entra-token");
    g_type_class_unref(klass);

    EXPECT_EQ(password_input_type_to_string(PASSWORD_INPUT_TYPE_STORE_IN_KEYRING), "Store in keyring");
    EXPECT_EQ(password_input_type_to_string(PASSWORD_INPUT_TYPE_ASK_EVERY_TIME), "Ask every time");
    EXPECT_EQ(password_input_type_to_string(PASSWORD_INPUT_TYPE_NO_PASSWORD), "No password");
    EXPECT_EQ(password_input_type_to_string(PASSWORD_INPUT_TYPE_COMMAND_LINE), "Command line");
    EXPECT_EQ(password_input_type_to_string(9), "Store in keyring");

    EXPECT_FALSE(mssql_auth_is_interactive(OSTREL_MODELS_MSSQL_AUTH_PASSWORD));
    EXPECT_TRUE(mssql_auth_is_interactive(OSTREL_MODELS_MSSQL_AUTH_ENTRA));
    EXPECT_TRUE(mssql_auth_is_interactive(OSTREL_MODELS_MSSQL_AUTH_ENTRA_DEVICE));
    EXPECT_FALSE(mssql_auth_is_interactive(OSTREL_MODELS_MSSQL_AUTH_ENTRA_TOKEN));
    EXPECT_FALSE(mssql_auth_is_interactive(OSTREL_MODELS_MSSQL_AUTH_UNSUPPORTED));
}

} // namespace
} // namespace Ostrel::Models
