#include "support/ui_env.hpp"

#include <gtest/gtest.h>

namespace {

// The test display has a window manager: a shown window is mapped and
// receives the focus.
TEST(DisplayServer, ShownWindowIsMappedAndFocused)
{
    OSTREL_REQUIRE_DISPLAY();
    Gtk::Window window;
    window.set_title("display probe");
    window.set_default_size(200, 100);
    window.show_all();
    window.present();
    EXPECT_TRUE(Ostrel::Test::run_until([&] { return window.get_mapped(); }));
    EXPECT_TRUE(Ostrel::Test::run_until([&] { return window.property_is_active().get_value(); }))
        << "the window manager did not give the window the focus";
    window.hide();
}

} // namespace
