#include "application.hpp"

#include "logger.hpp"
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
    if (auto* main_window = dynamic_cast<Window*>(window)) {
        windows_.push_back(main_window);
    }
    Gtk::Application::on_window_added(window);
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
