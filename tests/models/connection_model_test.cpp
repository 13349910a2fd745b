#include "models/connection_model.hpp"

#include <gtest/gtest.h>

#include <regex>
#include <string>
#include <vector>

namespace Ostrel::Models {
namespace {

TEST(ConnectionModel, ANewConnectionHasAnIdAnEmptyNameAndTheDefaultDriver)
{
    auto connection = ConnectionModel::create();
    ASSERT_TRUE(connection->get_id().has_value());
    EXPECT_TRUE(std::regex_match(
        *connection->get_id(),
        std::regex("[0-9a-f]{8}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{12}")));
    EXPECT_NE(connection->get_id(), ConnectionModel::create()->get_id());
    EXPECT_EQ(connection->get_db_driver(), "MySQL");
    EXPECT_EQ(connection->get_limit_query_rows_returned(), 0);
    EXPECT_EQ(connection->to_json_string(),
              "{\"id\":\"" + *connection->get_id() + "\",\"name\":\"\",\"db-driver\":\"MySQL\"}");
}

TEST(ConnectionModel, JsonLeavesOutDefaultsAndKeepsPropertyOrder)
{
    ConnectionModel bare;
    EXPECT_EQ(bare.to_json_string(), "{}");

    bare.set_limit_query_rows_returned(500);
    bare.set_db_driver(std::string("PostgreSQL"));
    EXPECT_EQ(bare.to_json_string(), "{\"db-driver\":\"PostgreSQL\",\"limit-query-rows-returned\":500}");

    bare.set_limit_query_rows_returned(-1);
    EXPECT_EQ(bare.to_json_string(), "{\"db-driver\":\"PostgreSQL\",\"limit-query-rows-returned\":-1}");
}

TEST(ConnectionModel, ReadingSetsKnownMembersAndSkipsForeignOrIllTypedOnes)
{
    std::string error;
    auto connection = ConnectionModel::from_json_string(
        "{\"id\":\"abc\",\"db-driver\":\"DuckDB\",\"limit-query-rows-returned\":\"100\","
        "\"name\":7,\"colour\":\"red\"}",
        &error);
    ASSERT_TRUE(connection) << error;
    EXPECT_EQ(connection->get_id(), "abc");
    EXPECT_EQ(connection->get_db_driver(), "DuckDB");
    EXPECT_EQ(connection->get_name(), std::nullopt);
    EXPECT_EQ(connection->get_limit_query_rows_returned(), 0);

    auto limited = ConnectionModel::from_json_string("{\"limit-query-rows-returned\":1000}");
    ASSERT_TRUE(limited);
    EXPECT_EQ(limited->get_limit_query_rows_returned(), 1000);
    EXPECT_EQ(limited->get_db_driver(), std::nullopt);

    EXPECT_FALSE(ConnectionModel::from_json_string("[1,2]", &error));
    EXPECT_FALSE(error.empty());
    EXPECT_FALSE(ConnectionModel::from_json_string("{\"id\":", &error));
}

TEST(ConnectionModel, TheOldMongoNameIsReadAsMongoDBAndWrittenBack)
{
    auto connection = ConnectionModel::from_json_string("{\"db-driver\":\"Mongo\"}");
    ASSERT_TRUE(connection);
    EXPECT_EQ(connection->get_db_driver(), "MongoDB");
    EXPECT_EQ(connection->to_json_string(), "{\"db-driver\":\"Mongo\"}");

    connection->set_db_driver(std::string("MongoDB"));
    EXPECT_EQ(connection->stored_db_driver(), "Mongo");

    connection->set_db_driver(std::string("PostgreSQL"));
    connection->set_db_driver(std::string("MongoDB"));
    EXPECT_EQ(connection->to_json_string(), "{\"db-driver\":\"MongoDB\"}");
}

TEST(ConnectionModel, SettersNotifyOnlyOnChangeExceptTheDriverName)
{
    auto connection = ConnectionModel::create();
    std::vector<std::string> notified;
    connection->signal_notify().connect([&](const std::string& p) { notified.push_back(p); });

    connection->set_limit_query_rows_returned(0);
    connection->set_name(std::string());
    connection->set_db_driver(std::string("MySQL"));
    connection->set_limit_query_rows_returned(50);
    connection->set_name(std::nullopt); // absent differs from empty

    EXPECT_EQ(notified,
              (std::vector<std::string>{"db-driver", "limit-query-rows-returned", "name"}));
}

TEST(ConnectionModel, EqualsComparesIds)
{
    auto a = ConnectionModel::create();
    auto b = ConnectionModel::from_json_string(a->to_json_string());
    ASSERT_TRUE(b);
    b->set_name(std::string("other"));
    EXPECT_TRUE(a->equals(*b));
    EXPECT_FALSE(a->equals(*ConnectionModel::create()));
    EXPECT_TRUE(ConnectionModel().equals(ConnectionModel()));
}

} // namespace
} // namespace Ostrel::Models
