#include "logger.hpp"

#include <gtest/gtest.h>

#include <ctime>
#include <regex>
#include <string>
#include <vector>

namespace {

std::vector<std::string>* captured = nullptr;

void capture_print(const gchar* text)
{
    captured->emplace_back(text);
}

// Captures everything printed through g_print while alive and restores the
// debug switch afterwards.
class LoggerTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        captured = &lines;
        previous_handler = g_set_print_handler(capture_print);
        previous_switch = Ostrel::enable_debug_log;
    }
    void TearDown() override
    {
        g_set_print_handler(previous_handler);
        Ostrel::enable_debug_log = previous_switch;
        captured = nullptr;
    }

    std::vector<std::string> lines;
    GPrintFunc previous_handler = nullptr;
    bool previous_switch = false;
};

std::string local_stamp(std::time_t when)
{
    std::tm local{};
    localtime_r(&when, &local);
    char text[32];
    std::strftime(text, sizeof text, "%Y-%m-%d %H:%M:%S", &local);
    return text;
}

TEST_F(LoggerTest, PrintsNothingWithoutDebugSwitch)
{
    Ostrel::enable_debug_log = false;
    Ostrel::Logger::log_debug("x=%d", 5);
    Ostrel::Logger::log_error("failed: %s", "boom");
    EXPECT_TRUE(lines.empty());
}

TEST_F(LoggerTest, LinesCarryLevelLocalTimestampMessageAndTrailingSpace)
{
    Ostrel::enable_debug_log = true;
    const std::time_t before = std::time(nullptr);
    Ostrel::Logger::log_debug("x=%d", 5);
    Ostrel::Logger::log_error("failed: %s", "boom");
    const std::time_t after = std::time(nullptr);

    ASSERT_EQ(lines.size(), 2u);
    const std::regex debug_line(R"(^\[DEBUG\] \[(\d{4}-\d{2}-\d{2} \d{2}:\d{2}:\d{2})\] x=5 \n$)");
    const std::regex error_line(R"(^\[ERROR\] \[(\d{4}-\d{2}-\d{2} \d{2}:\d{2}:\d{2})\] failed: boom \n$)");
    std::smatch match;
    ASSERT_TRUE(std::regex_match(lines[0], match, debug_line)) << lines[0];
    const std::string stamp = match[1];
    EXPECT_TRUE(stamp == local_stamp(before) || stamp == local_stamp(after)) << stamp;
    EXPECT_TRUE(std::regex_match(lines[1], match, error_line)) << lines[1];
}

TEST_F(LoggerTest, MessageEndingInLineBreakLeavesALineWithOneSpace)
{
    Ostrel::enable_debug_log = true;
    Ostrel::Logger::log_debug("done\n");
    ASSERT_EQ(lines.size(), 1u);
    const std::string& line = lines[0];
    ASSERT_GE(line.size(), 7u);
    EXPECT_EQ(line.substr(line.size() - 7), "done\n \n");
}

TEST_F(LoggerTest, LongMessagesAreNotCut)
{
    Ostrel::enable_debug_log = true;
    const std::string long_text(10000, 'q');
    Ostrel::Logger::log_debug("%s|%s", long_text.c_str(), "end");
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_NE(lines[0].find(long_text + "|end \n"), std::string::npos);
}

} // namespace
