#include "layouts/console_view.hpp"

#include "workspace_test_env.hpp"

#include <thread>

namespace Ostrel::Test {
namespace {

using Layouts::ConsoleView;

class ConsoleViewTest : public ConnectedWorkspace {
protected:
    ConsoleView& console() { return workspace->tab_view().get_console(); }
    static long chars(const std::string& text) { return static_cast<long>(g_utf8_strlen(text.c_str(), -1)); }
    // Runs exactly one main-loop iteration that has work.
    static void one_iteration() { g_main_context_iteration(nullptr, FALSE); }
};

TEST_F(ConsoleViewTest, EntriesAreTrimmedAndHeadedByTheirTime)
{
    EXPECT_EQ(ConsoleView::format_entry("2024-05-01 09:30:15.1234", "  SELECT 1;\n"),
              "--2024-05-01 09:30:15.1234\nSELECT 1;\n\n\n");
    const std::string fits(ConsoleView::max_query_bytes, 'x');
    EXPECT_NE(ConsoleView::format_entry("t", fits).find(fits), std::string::npos);
    EXPECT_EQ(ConsoleView::format_entry("t", fits + "x"), "--t\n" + std::string(ConsoleView::too_big_text) + "\n\n\n");
    // Four decimals of the second.
    const std::string stamp = ConsoleView::timestamp_now();
    ASSERT_EQ(stamp.size(), std::string("2024-05-01 09:30:15.1234").size()) << stamp;
    EXPECT_EQ(stamp[19], '.');
}

TEST_F(ConsoleViewTest, ABurstOfStatementsIsAppendedInOneStepAndInOrder)
{
    settle();
    console().clear();
    EXPECT_TRUE(console().get_placeholder_label().get_visible());
    EXPECT_FALSE(console().get_frame().get_visible());
    console().log_query("");
    settle(50);
    EXPECT_EQ(console().get_text(), "");

    for (int i = 0; i < 10; ++i)
        console().log_query("SELECT " + std::to_string(i) + ";");
    EXPECT_EQ(console().get_text(), "");
    one_iteration();
    const std::string text = console().get_text();
    std::size_t at = 0;
    for (int i = 0; i < 10; ++i) {
        at = text.find("SELECT " + std::to_string(i) + ";", at);
        ASSERT_NE(at, std::string::npos) << i;
    }
    EXPECT_FALSE(console().get_placeholder_label().get_visible());
    EXPECT_TRUE(console().get_frame().get_visible());

    console().get_clear_button().clicked();
    EXPECT_EQ(console().get_text(), "");
    EXPECT_TRUE(console().get_placeholder_label().get_visible());
}

TEST_F(ConsoleViewTest, TheLogKeepsTheNewestTwoHundredThousandCharacters)
{
    console().clear();
    // Nine entries of about 25,000 characters (29,000 bytes: some are two
    // bytes wide) make more than 200,000 characters: the oldest go.
    std::string last;
    for (int i = 0; i < 9; ++i) {
        last = "-- " + std::to_string(i) + " " + std::string(14000, 'a') + std::string(7490, 'b') + "é";
        for (int k = 0; k < 3750; ++k)
            last += "ü";
        console().log_query(last);
    }
    settle(50);
    const std::string text = console().get_text();
    EXPECT_EQ(chars(text), ConsoleView::max_chars);
    EXPECT_NE(text.rfind(last), std::string::npos);
    EXPECT_EQ(text.find("-- 0 "), std::string::npos);

    // One more entry: the buffer drops exactly what the new text needs.
    console().log_query("SELECT 'newest';");
    settle(50);
    const std::string after = console().get_text();
    EXPECT_EQ(chars(after), ConsoleView::max_chars);
    EXPECT_NE(after.find("SELECT 'newest';"), std::string::npos);
}

TEST_F(ConsoleViewTest, StatementsMayBeLoggedFromAnotherThread)
{
    console().clear();
    std::thread worker([this] {
        for (int i = 0; i < 50; ++i)
            console().log_query("SELECT " + std::to_string(i) + " FROM worker;");
    });
    worker.join();
    ASSERT_TRUE(run_until([&] { return console().get_text().find("SELECT 49 FROM worker;") != std::string::npos; }));
    EXPECT_NE(console().get_text().find("SELECT 0 FROM worker;"), std::string::npos);
}

} // namespace
} // namespace Ostrel::Test
