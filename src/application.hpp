#pragma once

#include <gtkmm.h>

#include <chrono>
#include <functional>
#include <future>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace Ostrel {

namespace Services {
class BellService;
class DefaultConnectionColors;
class PasswordService;
class QueryService;
class ConnectionDataFiles;
class ConnectionExchange;
class SettingService;
class ThemeScreen;
} // namespace Services

class Window;

// The MCP side of the program as the application drives it: the bridge
// program, the server's lazy start and shutdown, and client pairing. This
// build has no MCP server: the defaults report it as not available.
class McpIntegration {
public:
    enum State {
        OSTREL_SERVICES_MCP_MCP_SERVER_STATE_STOPPED = 0,
        OSTREL_SERVICES_MCP_MCP_SERVER_STATE_STARTING = 1,
        OSTREL_SERVICES_MCP_MCP_SERVER_STATE_RUNNING = 2,
        OSTREL_SERVICES_MCP_MCP_SERVER_STATE_FAILED = 3,
        OSTREL_SERVICES_MCP_MCP_SERVER_STATE_HOSTED_ELSEWHERE = 4,
    };

    virtual ~McpIntegration() = default;

    // The process-wide instance; replaceable (tests, a real server).
    static std::shared_ptr<McpIntegration>& shared();

    virtual void prepare_bridge() {}
    // Starts the server when it can; `done` (may be empty) runs later on the
    // main loop.
    virtual void lazy_start(std::function<void()> done);
    virtual bool get_is_running() const { return false; }
    virtual State get_state() const { return OSTREL_SERVICES_MCP_MCP_SERVER_STATE_STOPPED; }
    // Pairs the client of the URL; `done` gets whether this process's server
    // runs at the end.
    virtual void start_pairing_from_url(const std::string& url, std::function<void(bool)> done);
    virtual void shutdown() {}
    // Another process of the program runs for this user.
    virtual bool another_app_process_running() const;

    // Integration URLs: scheme "ostrel" (any case, anything after a "+"
    // ignored), host "integrations" (any case), path "/start-mcp" or "/pair".
    static bool is_integration_url(const std::string& url);
    static bool is_start_mcp_url(const std::string& url);
};

// The scheduled backups and syncs as the application drives them: the lock
// of the scheduled-task launch, the window-less task session, the scheduler
// and its run queue. This build has no scheduler: nothing is ever due or
// busy, and a task launch ends at once.
class TaskScheduler {
public:
    virtual ~TaskScheduler() = default;

    static std::shared_ptr<TaskScheduler>& shared();

    // Set by the entry point for "--started-for-tasks".
    static bool started_for_tasks;

    // The scheduler lock: "scheduler.lock" in the schedules folder of the
    // user's settings.
    static std::string lock_file_path();
    // False when another process holds the scheduler lock (the file exists
    // and cannot be locked at once); a lock taken here is released again.
    virtual bool prepare_launch();
    // Started for tasks and nobody asked for a window yet.
    virtual bool is_quiet() const { return started_for_tasks && !touched_; }
    // Keeps `app` running while due tasks run; without a scheduler nothing
    // is due, so nothing is held and the launch ends.
    virtual void start_session(Gtk::Application& app);
    // Ends the quiet state and emits "touched".
    virtual void touch();
    virtual void start() {}
    virtual void stop() {}
    virtual void update_launcher() {}
    virtual bool is_busy() const { return false; }
    // Interrupts every run; `done` runs when they stopped.
    virtual void interrupt_all(std::function<void()> done)
    {
        if (done)
            done();
    }

    sigc::signal<void()>& signal_touched() { return touched_signal_; }
    sigc::signal<void(const std::string&, const std::optional<std::string>&)>& signal_show_run_requested()
    {
        return show_run_requested_;
    }
    sigc::signal<void()>& signal_schedules_changed() { return schedules_changed_; }

protected:
    bool touched_ = false;
    sigc::signal<void()> touched_signal_;
    sigc::signal<void(const std::string&, const std::optional<std::string>&)> show_run_requested_;
    sigc::signal<void()> schedules_changed_;
};

// The GTK application object. No application id is set, so every launch is
// its own process with its own windows; the command line is handled here.
class Application : public Gtk::Application {
public:
    static Glib::RefPtr<Application> create(std::vector<std::string> args);
    ~Application() override;

    const std::vector<std::string>& get_args() const { return args_; }

    // Creates a main window (opening `connection_url` in it when given),
    // adds it to the application and returns it.
    Window* add_new_window(const std::optional<std::string>& connection_url = std::nullopt);
    // Stores the active window's geometry first, so that the new window
    // opens with it.
    void new_window();

    // Main windows in the order they were added.
    const std::vector<Window*>& windows() const { return windows_; }

    void handle_integration_url(const std::string& url);
    // Starts the scheduler, once per process.
    void start_schedules();
    bool get_schedules_started() const { return schedules_started_; }

    // The installation folder for a program started as `program` from `cwd`
    // whose executable file is `executable` (the target of /proc/self/exe):
    // the program's folder when it holds "resource", else `fallback` when
    // that exists, else the program's folder. A bare name (no "/") was found
    // through the search path, so its folder is the executable's, never the
    // working folder.
    static std::string find_app_path(const std::string& program, const std::string& cwd,
                                     const std::string& executable, const std::string& fallback = "/opt/ostrel");

    // How long start-up waits for the keyring to answer its unlock probe.
    static constexpr std::chrono::milliseconds keyring_wait_limit{std::chrono::seconds(30)};
    // Stores the keyring placeholder and waits for the keyring's answer, at
    // most `limit`, running the default main context meanwhile. False when
    // the keyring did not answer in time (a refused or failed store is an
    // answer).
    static bool probe_keyring(Services::PasswordService& service, std::chrono::milliseconds limit);
    // The two halves of probe_keyring(): the store starts at once; waiting
    // for its answer runs the default main context.
    struct KeyringProbe;
    static std::shared_ptr<KeyringProbe> start_keyring_probe(Services::PasswordService& service);
    static bool wait_for_keyring_probe(const std::shared_ptr<KeyringProbe>& probe, std::chrono::milliseconds limit);
    // The sentence a main window shows once when start-up gave up waiting for
    // the keyring.
    static const char* keyring_timeout_notice();
    const std::optional<std::string>& get_startup_notice() const { return startup_notice_; }
    // The connection URL of a command line: the first argument after the
    // program that does not begin with "-" and contains "://".
    static std::optional<std::string> find_url_argument(const std::vector<std::string>& arguments);

    // The process-wide services, created before any window.
    const std::shared_ptr<Services::SettingService>& setting_service() const { return setting_service_; }
    const std::shared_ptr<Services::PasswordService>& password_service() const { return password_service_; }
    const std::shared_ptr<Services::QueryService>& query_service() const { return query_service_; }
    const std::shared_ptr<Services::BellService>& bell_service() const { return bell_service_; }
    // The per-connection data files and the connection exchange files, beside
    // the setting service whose folders they use.
    const std::shared_ptr<Services::ConnectionDataFiles>& data_files() const { return data_files_; }
    const std::shared_ptr<Services::ConnectionExchange>& connection_exchange() const
    {
        return connection_exchange_;
    }

protected:
    explicit Application(std::vector<std::string> args);

    void on_startup() override;
    void on_activate() override;
    int on_command_line(const Glib::RefPtr<Gio::ApplicationCommandLine>& command_line) override;
    void on_window_added(Gtk::Window* window) override;
    void on_window_removed(Gtk::Window* window) override;

private:
    // Starts loading the process-wide services (the settings load on a
    // thread); finish_services() waits for them and makes the rest. Start-up
    // finishes them after loading the toolkit's theme, before anything uses
    // them.
    void start_services();
    void finish_services();
    struct LoadedSettings {
        std::shared_ptr<Services::SettingService> service;
        std::shared_ptr<KeyringProbe> keyring_probe;
    };
    std::future<LoadedSettings> loading_settings_;
    void wire_services();
    void wait_for_keyring();
    // Started by the loading thread when there are saved connections; waited
    // for at the end of start-up, before any window.
    std::shared_ptr<KeyringProbe> keyring_probe_;
    void shut_down_services();
    void show_requested_run(const std::string& schedule_id, const std::optional<std::string>& run_id);

    std::vector<std::string> args_;
    std::shared_ptr<Services::PasswordService> password_service_;
    std::shared_ptr<Services::SettingService> setting_service_;
    std::shared_ptr<Services::QueryService> query_service_;
    std::shared_ptr<Services::BellService> bell_service_;
    std::shared_ptr<Services::ConnectionDataFiles> data_files_;
    std::shared_ptr<Services::ConnectionExchange> connection_exchange_;
    std::unique_ptr<Services::DefaultConnectionColors> default_connection_colors_;
    std::unique_ptr<Services::ThemeScreen> theme_screen_;
    Glib::RefPtr<Gtk::CssProvider> style_provider_;
    std::vector<Window*> windows_;
    // Shown by the first main window, then cleared.
    std::optional<std::string> startup_notice_;
    bool did_request_mcp_start_from_url_ = false;
    bool schedules_started_ = false;
};

} // namespace Ostrel
