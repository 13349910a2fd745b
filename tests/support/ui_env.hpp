#pragma once

#include <gtkmm.h>

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <string>

namespace Ostrel::Models {
class ConnectionModel;
}

namespace Ostrel::Test {

// Initialises GTK once on the display that scripts/test starts. Returns
// false, with a failure recorded, when there is no display.
bool init_gtk();

// Runs the main loop until the condition holds or the time is up.
bool run_until(const std::function<bool()>& condition,
               std::chrono::milliseconds timeout = std::chrono::seconds(10));

// Saves a PNG of a realised window under the run's folder (or the build
// folder) for a person to look at; returns the file path or "".
std::string save_screenshot(Gtk::Window& window, const std::string& name);

// Stores the connection's database password in the test keyring, as the
// connection form does; false (with a failure recorded) when it cannot.
bool store_db_password(const Models::ConnectionModel& conn, const std::string& password);

} // namespace Ostrel::Test

#define OSTREL_REQUIRE_DISPLAY()                 \
    do {                                         \
        if (!::Ostrel::Test::init_gtk()) {       \
            GTEST_FAIL() << "no display";        \
        }                                        \
    } while (0)
