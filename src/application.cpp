#include "application.hpp"
#include "resource_bundle.hpp"

#include "globals.hpp"
#include "layouts/ssh_prompt_dialogs.hpp"
#include "logger.hpp"
#include "models/driver_model.hpp"
#include "services/bell_service.hpp"
#include "services/connection_data_files.hpp"
#include "services/connection_exchange.hpp"
#include "services/connection_service.hpp"
#include "services/default_connection_colors.hpp"
#include "services/history_retention.hpp"
#include "services/password_secret_store.hpp"
#include "services/password_service.hpp"
#include "services/query_service.hpp"
#include "services/setting_service.hpp"
#include "services/ssh_service.hpp"
#include "services/theme_catalog.hpp"
#include "services/theme_service.hpp"
#include "services/ui/theme_screen.hpp"
#include "ui_utils.hpp"
#include "utils.hpp"
#include "window.hpp"

#include <glib.h>
#include <glib/gstdio.h>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <atomic>
#include <exception>
#include <cerrno>
#include <thread>

#include <algorithm>
#include <cctype>
#include <fstream>

namespace Ostrel {

// ---- MCP integration ---------------------------------------------------------

std::shared_ptr<McpIntegration>& McpIntegration::shared()
{
    static std::shared_ptr<McpIntegration> instance = std::make_shared<McpIntegration>();
    return instance;
}

void McpIntegration::lazy_start(std::function<void()> done)
{
    Logger::log_debug("The MCP server is not available in this build");
    if (done)
        Glib::signal_idle().connect_once(std::move(done));
}

void McpIntegration::start_pairing_from_url(const std::string&, std::function<void(bool)> done)
{
    Logger::log_debug("MCP pairing is not available in this build");
    if (done)
        Glib::signal_idle().connect_once([done] { done(false); });
}

bool McpIntegration::another_app_process_running() const
{
    GError* error = nullptr;
    GDir* dir = g_dir_open("/proc", 0, &error);
    if (!dir) {
        Logger::log_error("Cannot read the process table: %s", error->message);
        g_error_free(error);
        return false;
    }
    const std::string self = std::to_string(getpid());
    bool found = false;
    while (const char* name = g_dir_read_name(dir)) {
        if (!std::isdigit(static_cast<unsigned char>(name[0])) || self == name)
            continue;
        const std::string base = std::string("/proc/") + name;
        GStatBuf info;
        if (g_stat(base.c_str(), &info) != 0 || info.st_uid != getuid())
            continue;
        std::ifstream comm(base + "/comm");
        std::string command;
        std::getline(comm, command);
        if (Utils::trim_ascii(command) == "ostrel") {
            found = true;
            break;
        }
    }
    g_dir_close(dir);
    return found;
}

namespace {

std::string ascii_lower(std::string text)
{
    for (char& c : text)
        c = static_cast<char>(g_ascii_tolower(c));
    return text;
}

// The path of an integration URL, or nothing when the URL is not one.
std::optional<std::string> integration_path(const std::string& url)
{
    const auto separator = url.find("://");
    if (separator == std::string::npos)
        return std::nullopt;
    std::string scheme = ascii_lower(url.substr(0, separator));
    scheme = scheme.substr(0, scheme.find('+'));
    if (scheme != "ostrel")
        return std::nullopt;
    std::string rest = url.substr(separator + 3);
    rest = rest.substr(0, rest.find('#'));
    rest = rest.substr(0, rest.find('?'));
    const auto slash = rest.find('/');
    const std::string host = ascii_lower(rest.substr(0, slash));
    const std::string path = slash == std::string::npos ? std::string() : rest.substr(slash);
    if (host != "integrations" || (path != "/start-mcp" && path != "/pair"))
        return std::nullopt;
    return path;
}

} // namespace

bool McpIntegration::is_integration_url(const std::string& url)
{
    return integration_path(url).has_value();
}

bool McpIntegration::is_start_mcp_url(const std::string& url)
{
    return integration_path(url) == "/start-mcp";
}

// ---- Scheduled tasks ---------------------------------------------------------

bool TaskScheduler::started_for_tasks = false;

std::shared_ptr<TaskScheduler>& TaskScheduler::shared()
{
    static std::shared_ptr<TaskScheduler> instance = std::make_shared<TaskScheduler>();
    return instance;
}

std::string TaskScheduler::lock_file_path()
{
    return Glib::build_filename(g_get_home_dir(), ".ostrel", "settings", "Schedules", "scheduler.lock");
}

bool TaskScheduler::prepare_launch()
{
    // The lock file exists once some process ran the scheduler; without it
    // nobody can hold the lock.
    const int fd = ::open(lock_file_path().c_str(), O_RDWR | O_CLOEXEC);
    if (fd < 0)
        return true;
    bool free = true;
    if (::flock(fd, LOCK_EX | LOCK_NB) == 0) {
        ::flock(fd, LOCK_UN);
    } else if (errno == EWOULDBLOCK) {
        free = false;
    }
    ::close(fd);
    return free;
}

void TaskScheduler::start_session(Gtk::Application&)
{
    Logger::log_debug("Scheduled tasks are not available in this build; nothing is due");
}

void TaskScheduler::touch()
{
    if (!is_quiet())
        return;
    touched_ = true;
    touched_signal_.emit();
}

// ---- Application -------------------------------------------------------------

Glib::RefPtr<Application> Application::create(std::vector<std::string> args)
{
    return Glib::RefPtr<Application>(new Application(std::move(args)));
}

Application::Application(std::vector<std::string> args)
    : Gtk::Application(Glib::ustring(), Gio::APPLICATION_HANDLES_COMMAND_LINE)
    , args_(std::move(args))
{
    // The entry point acts on these flags itself; registering them lets the
    // option parser accept them and list them in --help.
    add_main_option_entry(OPTION_TYPE_BOOL, "debug", 'd', "Print debug messages");
    add_main_option_entry(OPTION_TYPE_BOOL, "no-proxy-jump", '\0',
                          "Ignore ProxyJump/ProxyCommand from ~/.ssh/config for SSH tunnels");
    add_main_option_entry(OPTION_TYPE_BOOL, "started-for-tasks", '\0',
                          "Run the scheduled backups and syncs that are due, without a window");
    // Runs before the base class's own shutdown.
    signal_shutdown().connect(sigc::mem_fun(*this, &Application::shut_down_services));
    // The font map reads the system's font configuration on a thread of its
    // own; made now, that runs while the services load instead of holding up
    // the first window's text.
    pango_cairo_font_map_get_default();
    std::string executable;
    GError* link_error = nullptr;
    if (gchar* target = g_file_read_link("/proc/self/exe", &link_error)) {
        executable = target;
        g_free(target);
    } else {
        Logger::log_error("Cannot find the program's own file: %s", link_error->message);
        g_error_free(link_error);
    }
    app_path = find_app_path(args_.empty() ? std::string() : args_.front(), Glib::get_current_dir(), executable);
}

Application::~Application() = default;

void Application::start_services()
{
    // The compiled-in resources register themselves on first use, and a use
    // on another thread during that registration finds no bundle yet: make
    // the first use here, before the loading thread reads shipped themes.
    resource_bundle();
    const std::string home = Glib::get_home_dir();
    password_service_ = std::make_shared<Services::PasswordService>();

    // Colours are read with the toolkit's parser everywhere.
    Services::ThemeCatalog::set_color_parser([](const std::string& text) -> std::optional<Services::ThemeColor> {
        GdkRGBA rgba;
        if (!gdk_rgba_parse(&rgba, text.c_str()))
            return std::nullopt;
        return Services::ThemeColor{rgba.red, rgba.green, rgba.blue, rgba.alpha};
    });

    Services::ThemeScreen::install_process_hooks();
    Services::SettingService::Options options;
    options.secret_store = std::make_shared<Services::PasswordSecretStore>(password_service_);
    options.remove_connection_history = [](const std::string& id) {
        Services::HistoryRetention::shared()->remove_connection_history(id);
    };
    options.normalize_color = UIUtils::normalize_default_connection_color;
    options.watch_toolkit_theme = [](std::function<void()> changed) {
        if (auto settings = Gtk::Settings::get_default())
            settings->property_gtk_theme_name().signal_changed().connect(std::move(changed));
    };
    // The settings and saved connections load on a thread of their own while
    // start-up loads the toolkit's theme (GLib, GIO and json-glib work, and
    // the source view's scheme manager, which nothing else touches before
    // the services are finished). With saved connections, the keyring is
    // asked before the first window (so that a locked keyring is unlocked
    // now rather than in the middle of opening a connection); the answer is
    // awaited at the end of start-up.
    loading_settings_ = std::async(std::launch::async, [home, options, password = password_service_] {
        LoadedSettings loaded;
        loaded.service = Services::SettingService::create(home, options);
        if (!loaded.service->connections.empty())
            loaded.keyring_probe = start_keyring_probe(*password);
        return loaded;
    });
}

void Application::finish_services()
{
    if (!loading_settings_.valid())
        return;
    LoadedSettings loaded;
    try {
        loaded = loading_settings_.get();
    } catch (const std::exception& error) {
        // Nothing can go on without the settings.
        Logger::log_error("Unable to load the settings: %s", error.what());
        std::terminate();
    } catch (const Glib::Error& error) {
        Logger::log_error("Unable to load the settings: %s", error.what().c_str());
        std::terminate();
    }
    setting_service_ = std::move(loaded.service);
    keyring_probe_ = std::move(loaded.keyring_probe);
    const std::string home = Glib::get_home_dir();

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
    data_files_ = std::make_shared<Services::ConnectionDataFiles>(
        setting_service_->get_data_dir(), setting_service_->get_setting_dir(), setting_service_->get_fold_state_dir());
    connection_exchange_ =
        std::make_shared<Services::ConnectionExchange>(*setting_service_, *password_service_, *data_files_);

    wire_services();
}

// Hands the services the keyring, the dialogs and the checks that only the
// application can give them.
void Application::wire_services()
{
    Models::DriverModel::set_password_service(password_service_);
    Services::SSHService::set_password_service(password_service_);
    auto ssh_prompts = std::make_shared<Layouts::SSHPromptDialogs>();
    Services::SSHService::set_default_prompters(ssh_prompts, ssh_prompts);
    Services::SSHService::set_saved_connection_check([](const std::string& id) {
        auto service = Services::SettingService::instance();
        if (!service)
            return false;
        return std::any_of(service->connections.begin(), service->connections.end(),
                           [&](const auto& connection) { return connection && connection->get_id() == id; });
    });
    Services::ConnectionService::dark_theme = [] { return is_dark_theme(); };
    Services::ConnectionService::color_normalizer = UIUtils::normalize_default_connection_color;
    Services::BellService::app_is_active_check() = [] {
        for (Gtk::Window* window : Gtk::Window::list_toplevels()) {
            if (window->property_is_active())
                return true;
        }
        return false;
    };
}

// A refused or failed store of the keyring placeholder is ignored; a keyring
// that does not answer at all is given up on after a while so that start-up
// goes on, and the first window says so.
void Application::wait_for_keyring()
{
    auto probe = std::move(keyring_probe_);
    if (!probe || wait_for_keyring_probe(probe, keyring_wait_limit))
        return;
    Logger::log_error("The keyring did not answer within %lld seconds; starting without it",
                      static_cast<long long>(std::chrono::duration_cast<std::chrono::seconds>(keyring_wait_limit).count()));
    startup_notice_ = keyring_timeout_notice();
}

const char* Application::keyring_timeout_notice()
{
    return "The keyring did not answer in time. Saved passwords cannot be read or stored until it is "
           "unlocked and responding.";
}

// One keyring probe. The store runs on a thread of its own with its own main
// context, so the keyring's round trips go on while start-up does its work;
// its answer may also arrive on the default context (a keyring that answers
// from there). Shared with both, which may outlive a wait that gave up.
struct Application::KeyringProbe {
    std::atomic<bool> answered{false};
    // Set by a wait that gave up: a late answer is then only noted.
    std::atomic<bool> abandoned{false};
    GMainContext* context = g_main_context_new();
    ~KeyringProbe() { g_main_context_unref(context); }

    void answer()
    {
        answered = true;
        g_main_context_wakeup(context);
        g_main_context_wakeup(nullptr);
    }
};

bool Application::probe_keyring(Services::PasswordService& service, std::chrono::milliseconds limit)
{
    return wait_for_keyring_probe(start_keyring_probe(service), limit);
}

std::shared_ptr<Application::KeyringProbe> Application::start_keyring_probe(Services::PasswordService& service)
{
    auto probe = std::make_shared<KeyringProbe>();
    std::thread([probe, &service] {
        g_main_context_push_thread_default(probe->context);
        service.store_password_async(
            "com", Services::OSTREL_SERVICES_PASSWORD_SERVICE_KEY_TYPE_OSTREL, "Ostrel",
            [probe, &service](const Glib::RefPtr<Gio::AsyncResult>& result) {
                if (!probe->abandoned) {
                    try {
                        service.store_password_finish(result);
                    } catch (const Glib::Error& error) {
                        Logger::log_debug("Keyring probe: %s", error.what().c_str());
                    }
                }
                probe->answer();
            });
        while (!probe->answered)
            g_main_context_iteration(probe->context, TRUE);
        g_main_context_pop_thread_default(probe->context);
    }).detach();
    return probe;
}

bool Application::wait_for_keyring_probe(const std::shared_ptr<KeyringProbe>& probe, std::chrono::milliseconds limit)
{
    // The default context keeps running meanwhile.
    const gint64 deadline = g_get_monotonic_time() + std::chrono::microseconds(limit).count();
    const guint timer = g_timeout_add_full(
        G_PRIORITY_DEFAULT, static_cast<guint>(limit.count()), [](gpointer) { return G_SOURCE_REMOVE; }, nullptr,
        nullptr);
    while (!probe->answered && g_get_monotonic_time() < deadline)
        g_main_context_iteration(nullptr, TRUE);
    if (g_main_context_find_source_by_id(nullptr, timer))
        g_source_remove(timer);
    if (probe->answered)
        return true;
    probe->abandoned = true;
    return false;
}

std::string Application::find_app_path(const std::string& program, const std::string& cwd,
                                       const std::string& executable, const std::string& fallback)
{
    std::string candidate;
    if (!program.empty() && program.front() == '/') {
        candidate = Glib::path_get_dirname(program);
    } else if (program.find('/') != std::string::npos) {
        candidate = Glib::path_get_dirname(cwd + "/" + program);
    } else if (!executable.empty()) {
        candidate = Glib::path_get_dirname(executable);
    }
    if (!candidate.empty() && Glib::file_test(Glib::build_filename(candidate, "resource"), Glib::FILE_TEST_EXISTS))
        return candidate;
    if (!fallback.empty() && Glib::file_test(fallback, Glib::FILE_TEST_EXISTS))
        return fallback;
    return candidate;
}

std::optional<std::string> Application::find_url_argument(const std::vector<std::string>& arguments)
{
    for (size_t i = 1; i < arguments.size(); ++i) {
        const std::string& argument = arguments[i];
        if (!argument.empty() && argument.front() != '-' && argument.find("://") != std::string::npos)
            return argument;
    }
    return std::nullopt;
}

void Application::on_startup()
{
    // Started here, not at construction: only the primary instance gets
    // here, after the command line was read (--help ends the process from
    // inside the option parser, which must not race a loading thread).
    start_services();
    Gtk::Application::on_startup();
    auto screen = Gdk::Screen::get_default();

    // The fixed style sheet, at user priority; the theme's palette style
    // sheet comes after it at the same priority.
    style_provider_ = Gtk::CssProvider::create();
    try {
        style_provider_->load_from_resource(std::string(resource_base_path) + "/gtk-style.css");
    } catch (const Glib::Error& error) {
        Logger::log_error("Unable to load the style sheet: %s", error.what().c_str());
    }
    if (screen)
        Gtk::StyleContext::add_provider_for_screen(screen, style_provider_, GTK_STYLE_PROVIDER_PRIORITY_USER);
    finish_services();

    theme_screen_ = std::make_unique<Services::ThemeScreen>();
    theme_screen_->install(*setting_service_->theme_service);
    setting_service_->setup_theme_change_listener();
    setting_service_->apply_theme(Services::OSTREL_SERVICES_THEME_REFRESH_FORCE);
    default_connection_colors_ = std::make_unique<Services::DefaultConnectionColors>(setting_service_, [this] {
        for (Window* window : windows_)
            window->update_title();
    });
    default_connection_colors_->start();

    // The program's own icons ("zv-..."), looked up by name when first drawn.
    if (auto icons = Gtk::IconTheme::get_default())
        icons->add_resource_path(std::string(resource_base_path) + "/icons");

    wait_for_keyring();

    Glib::RefPtr<Application> self(this);
    self->reference();
    Glib::signal_idle().connect_once([self] {
        McpIntegration::shared()->prepare_bridge();
        if (!self->did_request_mcp_start_from_url_)
            McpIntegration::shared()->lazy_start(nullptr);
    });
}

void Application::shut_down_services()
{
    if (schedules_started_)
        TaskScheduler::shared()->stop();
    McpIntegration::shared()->shutdown();
    if (setting_service_ && setting_service_->theme_service)
        setting_service_->theme_service->stop_dconf_monitoring();
}

Window* Application::add_new_window(const std::optional<std::string>& connection_url)
{
    return new Window(*this, connection_url);
}

void Application::new_window()
{
    if (auto* active = dynamic_cast<Window*>(get_active_window()))
        active->update_setting();
    add_new_window()->present();
}

void Application::on_activate()
{
    add_new_window();
}

int Application::on_command_line(const Glib::RefPtr<Gio::ApplicationCommandLine>& command_line)
{
    auto scheduler = TaskScheduler::shared();
    if (scheduler->is_quiet()) {
        scheduler->start_session(*this);
        start_schedules();
        return 0;
    }
    int argc = 0;
    char** argv = command_line->get_arguments(argc);
    std::vector<std::string> arguments(argv, argv + argc);
    g_strfreev(argv);
    Logger::log_debug("Starting with %zu arguments", arguments.size());

    const auto url = find_url_argument(arguments);
    if (url && McpIntegration::is_integration_url(*url)) {
        handle_integration_url(*url);
        return 0;
    }
    hold();
    add_new_window(url);
    release();
    return 0;
}

void Application::handle_integration_url(const std::string& url)
{
    auto mcp = McpIntegration::shared();
    Glib::RefPtr<Application> self(this);
    self->reference();
    if (McpIntegration::is_start_mcp_url(url)) {
        did_request_mcp_start_from_url_ = true;
        if (!windows_.empty() || !mcp->another_app_process_running()) {
            mcp->lazy_start(nullptr);
            if (windows_.empty())
                add_new_window();
            return;
        }
        hold();
        mcp->lazy_start([self, mcp] {
            const bool hosting = mcp->get_is_running() ||
                                 mcp->get_state() == McpIntegration::OSTREL_SERVICES_MCP_MCP_SERVER_STATE_STARTING;
            if (hosting && self->windows_.empty())
                self->add_new_window();
            self->release();
        });
        return;
    }
    hold();
    mcp->start_pairing_from_url(url, [self](bool running) {
        if (running && self->windows_.empty())
            self->add_new_window();
        self->release();
    });
}

void Application::start_schedules()
{
    if (schedules_started_)
        return;
    schedules_started_ = true;
    Glib::RefPtr<Application> self(this);
    self->reference();
    Glib::signal_idle().connect_once([self] {
        auto scheduler = TaskScheduler::shared();
        scheduler->start();
        scheduler->update_launcher();
        scheduler->signal_schedules_changed().connect([scheduler] { scheduler->update_launcher(); });
        Application* app = self.get();
        scheduler->signal_touched().connect([app] {
            if (app->windows_.empty())
                app->add_new_window();
        });
        scheduler->signal_show_run_requested().connect(sigc::mem_fun(*app, &Application::show_requested_run));
    });
}

void Application::show_requested_run(const std::string& schedule_id, const std::optional<std::string>& run_id)
{
    auto scheduler = TaskScheduler::shared();
    if (scheduler->is_quiet()) {
        scheduler->touch();
        Glib::signal_idle().connect_once([scheduler, schedule_id, run_id] {
            scheduler->signal_show_run_requested().emit(schedule_id, run_id);
        });
        return;
    }
    Window* window = dynamic_cast<Window*>(get_active_window());
    if (!window && !windows_.empty())
        window = windows_.front();
    if (!window)
        return;
    window->present();
    // The backups panel of the connection list shows runs; until it exists
    // the window is only brought to the front.
}

void Application::on_window_added(Gtk::Window* window)
{
    auto* main_window = dynamic_cast<Window*>(window);
    if (main_window) {
        windows_.push_back(main_window);
    }
    Gtk::Application::on_window_added(window);
    if (main_window) {
        start_schedules();
        Services::HistoryRetention::shared()->schedule_startup();
        if (startup_notice_) {
            const std::string notice = *startup_notice_;
            startup_notice_.reset();
            Glib::signal_idle().connect_once([this, main_window, notice] {
                if (std::find(windows_.begin(), windows_.end(), main_window) != windows_.end())
                    main_window->show_error_message(notice);
            });
        }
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
