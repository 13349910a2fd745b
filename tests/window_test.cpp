#include "window.hpp"

#include "support/ui_env.hpp"

#include <gtest/gtest.h>

namespace {

TEST(Window, ShowsTitledOstrel)
{
    OSTREL_REQUIRE_DISPLAY();
    Ostrel::Window window;
    window.show_all();
    ASSERT_TRUE(Ostrel::Test::run_until([&] { return window.get_mapped(); }));
    EXPECT_EQ(window.get_title(), "Ostrel");
    EXPECT_GE(window.get_allocated_width(), 800);
    Ostrel::Test::save_screenshot(window, "main-window");
    window.hide();
}

} // namespace
