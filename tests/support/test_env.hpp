#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <optional>
#include <string>

namespace Ostrel::Test {

// The value of an environment variable set by scripts/test, or nothing.
std::optional<std::string> env(const char* name);

// The failure message for a variable that is missing.
std::string missing_env_message(const char* name);

// A text unique to this process and call, for names and markers that must
// not collide between parallel test runs.
std::string unique_name(const std::string& prefix);

// Reads a whole file; empty when it cannot be read.
std::string read_file(const std::string& path);

// Polls a condition until it holds or the time is up.
bool wait_until(const std::function<bool()>& condition,
                std::chrono::milliseconds timeout = std::chrono::seconds(10));

} // namespace Ostrel::Test

// Declares `var` with the value of environment variable `name`, or fails the
// test (a missing server is a failure, never a skip).
#define OSTREL_REQUIRE_ENV(var, name)                                             \
    std::string var;                                                              \
    do {                                                                          \
        auto ostrel_env_value_ = ::Ostrel::Test::env(name);                       \
        if (!ostrel_env_value_) {                                                 \
            GTEST_FAIL() << ::Ostrel::Test::missing_env_message(name);            \
        }                                                                         \
        var = *ostrel_env_value_;                                                 \
    } while (0)
