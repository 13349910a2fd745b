#include "support/ui_env.hpp"

#include "models/connection_model.hpp"
#include "services/password_service.hpp"
#include "support/test_env.hpp"

#include <thread>

namespace Ostrel::Test {

bool init_gtk()
{
    static int state = 0; // 0 untried, 1 ready, 2 failed
    if (state == 0) {
        if (!env("DISPLAY")) {
            ADD_FAILURE() << missing_env_message("DISPLAY");
            return false;
        }
        state = gtk_init_check(nullptr, nullptr) ? 1 : 2;
        if (state == 1) {
            Gtk::Main::init_gtkmm_internals();
        }
    }
    if (state != 1) {
        ADD_FAILURE() << "GTK cannot open the display " << env("DISPLAY").value_or("");
    }
    return state == 1;
}

bool run_until(const std::function<bool()>& condition, std::chrono::milliseconds timeout)
{
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    while (!condition()) {
        if (std::chrono::steady_clock::now() >= deadline) {
            return false;
        }
        if (!g_main_context_iteration(nullptr, FALSE)) {
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
    }
    return true;
}

std::string save_screenshot(Gtk::Window& window, const std::string& name)
{
    auto gdk_window = window.get_window();
    if (!gdk_window) {
        return {};
    }
    auto pixbuf = Gdk::Pixbuf::create(gdk_window, 0, 0, gdk_window->get_width(), gdk_window->get_height());
    if (!pixbuf) {
        return {};
    }
    const std::string folder = env("OSTREL_TEST_SERVERS_DIR").value_or(".");
    const std::string path = folder + "/" + name + ".png";
    try {
        pixbuf->save(path, "png");
    } catch (const Glib::Error&) {
        return {};
    }
    return path;
}

} // namespace Ostrel::Test

namespace Ostrel::Test {

bool store_db_password(const Models::ConnectionModel& conn, const std::string& password)
{
    Services::PasswordService keyring;
    bool stored = false;
    keyring.store_password_async(conn.get_id().value_or(""), Services::OSTREL_SERVICES_PASSWORD_SERVICE_KEY_TYPE_DB_PASS,
                                 password, [&](Glib::RefPtr<Gio::AsyncResult>& result) {
                                     keyring.store_password_finish(result);
                                     stored = true;
                                 });
    if (!run_until([&] { return stored; })) {
        ADD_FAILURE() << "the keyring did not store the password";
        return false;
    }
    return true;
}

} // namespace Ostrel::Test
