#include "application.hpp"

#include "logger.hpp"
#include "services/bell_service.hpp"
#include "services/history_retention.hpp"
#include "services/password_secret_store.hpp"
#include "services/password_service.hpp"
#include "services/query_service.hpp"
#include "services/setting_service.hpp"
#include "window.hpp"

#include <algorithm>

namespace Ostrel {

Glib::RefPtr<Application> Application::create(std::vector<std::string> args)
{
    return Glib::RefPtr<Application>(new Application(std::move(args)));
}

Application::Application(std::vector<std::string> args)
    : Gtk::Application(Glib::ustring(), Gio::APPLICATION_HANDLES_COMMAND_LINE)
    , args_(std::move(args))
{
    create_services();
}

void Application::create_services()
{
    const std::string home = Glib::get_home_dir();
    password_service_ = std::make_shared<Services::PasswordService>();

    Services::SettingService::Options options;
    options.secret_store = std::make_shared<Services::PasswordSecretStore>(password_service_);
    options.remove_connection_history = [](const std::string& id) {
        Services::HistoryRetention::shared()->remove_connection_history(id);
    };
    setting_service_ = Services::SettingService::create(home, options);

    // History retention follows the user's settings; the service is read
    // again each time because restoring defaults replaces the settings.
    auto& retention = Services::HistoryRetention::shared()->settings;
    retention.get_keep_years = [] { return Services::SettingService::instance()->settings->get_history_keep_years(); };
    retention.set_keep_years = [](int years) {
        Services::SettingService::instance()->settings->set_history_keep_years(years);
    };
    retention.get_prompted = [] {
        return Services::SettingService::instance()->settings->get_history_retention_prompted();
    };
    retention.set_prompted = [](bool prompted) {
        Services::SettingService::instance()->settings->set_history_retention_prompted(prompted);
    };
    retention.save = [] { return Services::SettingService::instance()->save_settings(); };

    query_service_ = std::make_shared<Services::QueryService>(home);
    Services::QueryService::set_default(query_service_);
    bell_service_ = std::make_shared<Services::BellService>();

    if (!setting_service_->connections.empty()) {
        wait_for_keyring();
    }
}

// With saved connections, a placeholder item is stored before the first
// window so that a locked keyring asks to be unlocked now rather than in the
// middle of opening a connection. A refused or failed store is ignored.
void Application::wait_for_keyring()
{
    struct Wait {
        Glib::RefPtr<Glib::MainLoop> loop = Glib::MainLoop::create();
        bool done = false;
    };
    auto wait = std::make_shared<Wait>();
    auto service = password_service_;
    service->store_password_async(
        "com", Services::OSTREL_SERVICES_PASSWORD_SERVICE_KEY_TYPE_OSTREL, "Ostrel",
        [wait, service](const Glib::RefPtr<Gio::AsyncResult>& result) {
            try {
                service->store_password_finish(result);
            } catch (const Glib::Error& error) {
                Logger::log_debug("Keyring probe: %s", error.what().c_str());
            }
            wait->done = true;
            wait->loop->quit();
        });
    if (!wait->done) {
        wait->loop->run();
    }
}

Window* Application::add_new_window()
{
    auto* window = new Window();
    add_window(*window);
    return window;
}

void Application::on_activate()
{
    add_new_window()->present();
}

int Application::on_command_line(const Glib::RefPtr<Gio::ApplicationCommandLine>&)
{
    Logger::log_debug("Starting with %zu arguments", args_.size());
    add_new_window()->present();
    return 0;
}

void Application::on_window_added(Gtk::Window* window)
{
    auto* main_window = dynamic_cast<Window*>(window);
    if (main_window) {
        windows_.push_back(main_window);
    }
    Gtk::Application::on_window_added(window);
    if (main_window) {
        Services::HistoryRetention::shared()->schedule_startup();
    }
}

void Application::on_window_removed(Gtk::Window* window)
{
    auto it = std::find(windows_.begin(), windows_.end(), window);
    const bool ours = it != windows_.end();
    if (ours) {
        windows_.erase(it);
    }
    Gtk::Application::on_window_removed(window);
    if (ours) {
        // The application owns its main windows; free one once GTK is done
        // with it.
        Glib::signal_idle().connect_once([window] { delete window; });
    }
}

} // namespace Ostrel
