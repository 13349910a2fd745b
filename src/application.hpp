#pragma once

#include <gtkmm.h>

#include <memory>
#include <vector>

namespace Ostrel {

namespace Services {
class BellService;
class PasswordService;
class QueryService;
class SettingService;
} // namespace Services

class Window;

// The GTK application object. No application id is set, so every launch is
// its own process with its own windows; the command line is handled here.
class Application : public Gtk::Application {
public:
    static Glib::RefPtr<Application> create(std::vector<std::string> args);

    const std::vector<std::string>& get_args() const { return args_; }

    // Creates a main window, adds it to the application and returns it.
    Window* add_new_window();

    // Main windows in the order they were added.
    const std::vector<Window*>& windows() const { return windows_; }

protected:
    explicit Application(std::vector<std::string> args);

    void on_activate() override;
    int on_command_line(const Glib::RefPtr<Gio::ApplicationCommandLine>& command_line) override;
    void on_window_added(Gtk::Window* window) override;
    void on_window_removed(Gtk::Window* window) override;

    // The process-wide services, created before any window.
    const std::shared_ptr<Services::SettingService>& setting_service() const { return setting_service_; }
    const std::shared_ptr<Services::PasswordService>& password_service() const { return password_service_; }
    const std::shared_ptr<Services::QueryService>& query_service() const { return query_service_; }
    const std::shared_ptr<Services::BellService>& bell_service() const { return bell_service_; }

private:
    void create_services();
    void wait_for_keyring();

    std::vector<std::string> args_;
    std::shared_ptr<Services::PasswordService> password_service_;
    std::shared_ptr<Services::SettingService> setting_service_;
    std::shared_ptr<Services::QueryService> query_service_;
    std::shared_ptr<Services::BellService> bell_service_;
    std::vector<Window*> windows_;
};

} // namespace Ostrel
