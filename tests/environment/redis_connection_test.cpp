#include "support/test_env.hpp"

#include <hiredis/hiredis.h>

#include <gtest/gtest.h>

#include <memory>

namespace {

using Context = std::unique_ptr<redisContext, decltype(&redisFree)>;
using Reply = std::unique_ptr<redisReply, decltype(&freeReplyObject)>;

Reply command(redisContext* context, const char* format, const std::string& a = {}, const std::string& b = {})
{
    return Reply(static_cast<redisReply*>(redisCommand(context, format, a.c_str(), b.c_str())), &freeReplyObject);
}

TEST(RedisServer, RequiresThePasswordThenStoresValues)
{
    OSTREL_REQUIRE_ENV(host, "OSTREL_TEST_REDIS_HOST");
    OSTREL_REQUIRE_ENV(port, "OSTREL_TEST_REDIS_PORT");
    OSTREL_REQUIRE_ENV(password, "OSTREL_TEST_REDIS_PASSWORD");

    Context context(redisConnect(host.c_str(), std::stoi(port)), &redisFree);
    ASSERT_TRUE(context);
    ASSERT_EQ(context->err, 0) << context->errstr;

    auto denied = command(context.get(), "PING");
    ASSERT_TRUE(denied);
    ASSERT_EQ(denied->type, REDIS_REPLY_ERROR);
    EXPECT_EQ(std::string(denied->str).rfind("NOAUTH", 0), 0u) << denied->str;

    auto auth = command(context.get(), "AUTH %s", password);
    ASSERT_TRUE(auth);
    ASSERT_EQ(auth->type, REDIS_REPLY_STATUS) << (auth->str ? auth->str : "");

    const std::string key = Ostrel::Test::unique_name("ostrel:test");
    auto set = command(context.get(), "SET %s %s", key, "value \xE2\x9C\x93");
    ASSERT_EQ(set->type, REDIS_REPLY_STATUS);
    auto get = command(context.get(), "GET %s", key);
    ASSERT_EQ(get->type, REDIS_REPLY_STRING);
    EXPECT_EQ(std::string(get->str, get->len), "value \xE2\x9C\x93");
    command(context.get(), "DEL %s", key);
}

} // namespace
