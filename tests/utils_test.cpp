#include "utils.hpp"

#include <gtest/gtest.h>

namespace {

using Ostrel::Utils;

TEST(UtilsTest, NullOrEmptyTreatsAbsentAndEmptyAlike)
{
    EXPECT_TRUE(Utils::is_string_null_or_empty(std::optional<std::string>()));
    EXPECT_TRUE(Utils::is_string_null_or_empty(std::optional<std::string>("")));
    EXPECT_FALSE(Utils::is_string_null_or_empty(std::optional<std::string>(" ")));
    EXPECT_TRUE(Utils::is_string_null_or_empty(static_cast<const char*>(nullptr)));
    EXPECT_TRUE(Utils::is_string_null_or_empty(""));
    EXPECT_FALSE(Utils::is_string_null_or_empty("x"));
    EXPECT_TRUE(Utils::is_string_null_or_empty(std::string()));
    EXPECT_FALSE(Utils::is_string_null_or_empty(std::string(1, '\0')));
}

} // namespace
