#pragma once

#include <gtkmm.h>

#include <vector>

namespace Ostrel {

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

private:
    std::vector<std::string> args_;
    std::vector<Window*> windows_;
};

} // namespace Ostrel
