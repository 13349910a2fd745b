#include "services/sql_command_service.hpp"

#include "drivers/sql_database.hpp"
#include "drivers/sql_protocol.hpp"
#include "logger.hpp"
#include "models/backup_params_model.hpp"
#include "models/connection_model.hpp"
#include "models/driver_model.hpp"
#include "models/main_loop.hpp"
#include "models/restore_params_model.hpp"
#include "services/file_compression.hpp"
#include "services/password_service.hpp"
#include "services/ssh_service.hpp"

#include <gio/gio.h>
#include <giomm/unixoutputstream.h>
#include <glib.h>
#include <glib/gstdio.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <thread>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace Ostrel::Services {

namespace {

std::string base_name(const std::string& path)
{
    gchar* base = g_path_get_basename(path.c_str());
    std::string result = base;
    g_free(base);
    return result;
}

std::string lower_ascii(std::string text)
{
    for (auto& c : text)
        c = static_cast<char>(g_ascii_tolower(c));
    return text;
}

std::string joined(const std::vector<std::string>& argv)
{
    std::string text;
    for (const auto& arg : argv) {
        if (!text.empty())
            text += ' ';
        gchar* quoted = g_shell_quote(arg.c_str());
        text += quoted;
        g_free(quoted);
    }
    return text;
}

enum class SecretKind { NONE, PGPASS, MYSQL_OPTIONS };

// How the tool of `program` reads a password, falling back to the driver.
SecretKind secret_kind(const std::string& program, const std::string& driver_name)
{
    const std::string tool = base_name(program);
    if (tool.rfind("pg_", 0) == 0 || tool == "psql")
        return SecretKind::PGPASS;
    if (tool == "mysqldump" || tool == "mysql" || tool == "mariadb-dump" || tool == "mariadb")
        return SecretKind::MYSQL_OPTIONS;
    const std::string driver = lower_ascii(driver_name);
    if (driver == "postgresql")
        return SecretKind::PGPASS;
    if (driver == "mysql" || driver == "mariadb")
        return SecretKind::MYSQL_OPTIONS;
    return SecretKind::NONE;
}

// "*:*:*:*:" and the password with ":" and "\" escaped (libpq's format).
std::string pgpass_line(const std::string& password)
{
    std::string line = "*:*:*:*:";
    for (char c : password) {
        if (c == ':' || c == '\\')
            line += '\\';
        line += c;
    }
    return line + "\n";
}

// A [client] group whose password is quoted, with the escapes the MySQL
// option-file reader undoes.
std::string mysql_options(const std::string& password)
{
    std::string value;
    for (char c : password) {
        switch (c) {
        case '\\': value += "\\\\"; break;
        case '"': value += "\\\""; break;
        case '\n': value += "\\n"; break;
        case '\r': value += "\\r"; break;
        case '\t': value += "\\t"; break;
        default: value += c;
        }
    }
    return "[client]\npassword=\"" + value + "\"\n";
}

// Creates a folder of mode 0700 in the user's runtime folder (or the
// temporary folder) with one file of mode 0600 holding `content`. Returns
// the file's path; empty with `error` set on failure.
std::string write_secret_file(const std::string& file_name, const std::string& content,
                              std::string& folder, std::string& error)
{
    std::string base = g_get_user_runtime_dir();
    if (base.empty() || !g_file_test(base.c_str(), G_FILE_TEST_IS_DIR))
        base = g_get_tmp_dir();
    std::string pattern = base + "/ostrel-tool-XXXXXX";
    if (!g_mkdtemp_full(pattern.data(), 0700)) {
        error = g_strerror(errno);
        return {};
    }
    folder = pattern;
    const std::string path = folder + "/" + file_name;
    const int fd = g_open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0) {
        error = g_strerror(errno);
        return {};
    }
    size_t written = 0;
    while (written < content.size()) {
        const ssize_t n = write(fd, content.data() + written, content.size() - written);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0) {
            error = g_strerror(errno);
            close(fd);
            return {};
        }
        written += static_cast<size_t>(n);
    }
    close(fd);
    return path;
}

// Creates a file of mode 0600 next to `path` under a hidden unique name for
// a dump that replaces `path` once it is complete. Returns its descriptor
// and sets `partial`; -1 with `error` set on failure.
int create_partial_file(const std::string& path, std::string& partial, std::string& error)
{
    gchar* folder = g_path_get_dirname(path.c_str());
    std::string pattern = std::string(folder) + "/." + base_name(path) + ".XXXXXX";
    g_free(folder);
    const int fd = g_mkstemp_full(pattern.data(), O_WRONLY | O_CLOEXEC, 0600);
    if (fd < 0) {
        error = g_strerror(errno);
        return -1;
    }
    partial = pattern;
    return fd;
}

// The line that ends a restore whose gzip file `path` failed to read;
// `outcome` says what became of the restore.
std::string input_failure(const std::string& path, const Glib::Error& error, const char* outcome)
{
    const bool corrupt = error.domain() == G_IO_ERROR &&
                         (error.code() == G_IO_ERROR_INVALID_DATA || error.code() == G_IO_ERROR_PARTIAL_INPUT);
    return "Error: " + path + (corrupt ? " is not valid gzip data, so " : " cannot be read, so ") + outcome + ": " +
           error.what() + "\n";
}

void child_setup(gpointer)
{
    setpgid(0, 0);
    // The runner ignores SIGPIPE while it writes to a tool; the tool gets the
    // usual behaviour back.
    signal(SIGPIPE, SIG_DFL);
}

} // namespace

// One tool run: its child, token and private files.
struct SQLCommandService::Run {
    Glib::RefPtr<Gio::Cancellable> cancellable;
    GSubprocess* process = nullptr;
    pid_t pid = 0;
    gulong cancel_handler = 0;
    int open_streams = 0;
    std::string secret_folder;
    std::string secret_file;
    // The files of a piped run, and the temporary file a piped dump writes
    // first.
    ToolFiles files;
    std::string partial_path;
    // The error line of a failed pipe; the run fails with it.
    std::string pipe_error;
    Done done;
    bool finished = false;

    ~Run()
    {
        remove_partial();
        if (process)
            g_object_unref(process);
    }
    void remove_partial()
    {
        if (!partial_path.empty())
            g_unlink(partial_path.c_str());
        partial_path.clear();
    }
    void kill_group() const
    {
        if (pid > 0) {
            killpg(pid, SIGKILL);
            kill(pid, SIGKILL);
        }
    }
    void remove_secret()
    {
        if (!secret_file.empty())
            g_unlink(secret_file.c_str());
        if (!secret_folder.empty())
            g_rmdir(secret_folder.c_str());
        secret_file.clear();
        secret_folder.clear();
    }
};

// One run through an SSH tunnel. Its parts are the tunnel's thread and, once
// the tunnel is ready, the tool; the run is over when both have ended.
struct SQLCommandService::TunnelRun {
    std::shared_ptr<Models::DriverModel> driver;
    std::shared_ptr<SQLDatabase> database;
    std::string path;
    std::string options;
    std::string client_version;
    bool gzip = false;
    bool restore = false;
    std::shared_ptr<SSHService> tunnel;
    int outstanding = 1;
    // The tool has been handed to run_command, which reports the outcome.
    bool command_started = false;
    // The run was ended before its tool started (its -1 is out).
    bool ended = false;
    Done done;
};

SQLCommandService::SQLCommandService(std::shared_ptr<PasswordService> passwords)
    : passwords_(passwords ? std::move(passwords) : std::make_shared<PasswordService>()),
      alive_(std::make_shared<bool>(true))
{
    Gio::init();
}

SQLCommandService::~SQLCommandService()
{
    *alive_ = false;
    if (current_cancellable_)
        current_cancellable_->cancel();
    for (const auto& weak : open_tunnels_)
        if (auto tunnel = weak.lock())
            tunnel->tunnel_close();
}

std::string SQLCommandService::database_password(const std::shared_ptr<Models::DriverModel>& driver)
{
    const auto& id = driver->conn->get_id();
    if (!id)
        return {};
    return passwords_->get_password_sync(*id, OSTREL_SERVICES_PASSWORD_SERVICE_KEY_TYPE_DB_PASS);
}

std::optional<std::string> SQLCommandService::secret(const std::shared_ptr<Models::DriverModel>& driver,
                                                    int key_type)
{
    const auto& id = driver->conn->get_id();
    if (!id)
        return std::nullopt;
    std::string text = passwords_->get_password_sync(*id, static_cast<PasswordServiceKeyType>(key_type));
    if (text.empty())
        return std::nullopt;
    return text;
}

void SQLCommandService::refuse(const std::string& line, const Done& done)
{
    signal_command_output_.emit(line);
    signal_command_completed_.emit(-1);
    if (done)
        done();
}

// The checks both runs start with: a facade with its saved connection and a
// database, a driver that is still the facade's after the keyring read of
// the password, and a driver that can use the vendor's tools. Null (the run
// already ended through `done`) when one fails.
std::shared_ptr<SQLProtocol> SQLCommandService::prepare_run(const char* operation, const char* done_word,
                                                            const std::shared_ptr<Models::DriverModel>& driver,
                                                            const std::shared_ptr<SQLDatabase>& database,
                                                            const std::string& client_version,
                                                            std::string& password, const Done& done)
{
    if (!driver || !driver->conn || !database) {
        g_warning("SQLCommandService: %s needs a driver, its connection and a database", operation);
        refuse("Connection closed\n", done);
        return nullptr;
    }
    auto connection = driver->connection;
    if (!connection) {
        refuse("Connection closed\n", done);
        return nullptr;
    }
    password = database_password(driver);
    if (driver->connection != connection) {
        refuse("Connection closed\n", done);
        return nullptr;
    }
    Logger::log_debug("SQLCommandService: %s called with client version: %s", operation, client_version.c_str());
    if (!connection->can_dump_and_restore()) {
        refuse(std::string("Error: This connection cannot be ") + done_word + " with a vendor's tool\n", done);
        return nullptr;
    }
    return connection;
}

void SQLCommandService::dump_database(const std::shared_ptr<Models::DriverModel>& driver,
                                      const std::shared_ptr<SQLDatabase>& database,
                                      const std::string& outfile_path, const std::string& extra_args,
                                      const std::string& client_version, bool gzip, Done done)
{
    std::string password;
    auto connection = prepare_run("dump_database", "dumped", driver, database, client_version, password, done);
    if (!connection) {
        return;
    }
    auto conn = driver->conn;
    const std::string base = connection->get_base_backup_command();
    const std::string options =
        (base == "pg_dump" || base == "mysqldump") ? with_verbose(extra_args) : extra_args;
    if (conn->get_use_ssh_tunnel() == 1) {
        ssh_tunnel_dump(driver, database, outfile_path, options, client_version, gzip, std::move(done));
        return;
    }
    Models::BackupParamsModel params;
    params.init(driver, conn, database, conn->get_db_host().value_or(""),
                conn->get_db_port().value_or(""), password, outfile_path, options, false,
                client_version, gzip);
    Logger::log_debug("SQLCommandService: BackupParamsModel created with version: %s",
                      client_version.c_str());
    auto command = connection->dump_command(params);
    Logger::log_debug("SQLCommandService: Dump command: %s", joined(command).c_str());
    ToolFiles files;
    if (connection->dump_to_standard_output(params))
        files.gzip_output = outfile_path;
    run_command(std::move(command), driver, password, std::move(done), files);
}

void SQLCommandService::restore_database(const std::shared_ptr<Models::DriverModel>& driver,
                                         const std::shared_ptr<SQLDatabase>& database,
                                         const std::string& infile_path,
                                         const std::string& extra_args,
                                         const std::string& client_version, Done done)
{
    std::string password;
    auto connection =
        prepare_run("restore_database", "restored", driver, database, client_version, password, done);
    if (!connection) {
        return;
    }
    auto conn = driver->conn;
    bool gzip = false;
    try {
        gzip = FileCompression::is_gzip(Gio::File::create_for_path(infile_path));
    } catch (const Glib::Error&) {
        gzip = false;
    }
    const std::string options =
        connection->get_base_restore_command() == "pg_restore" ? with_verbose(extra_args) : extra_args;
    if (conn->get_use_ssh_tunnel() == 1) {
        ssh_tunnel_restore(driver, database, infile_path, options, client_version, gzip, std::move(done));
        return;
    }
    Models::RestoreParamsModel params;
    params.init(driver, conn, database, conn->get_db_host().value_or(""),
                conn->get_db_port().value_or(""), password, infile_path, options, false,
                client_version, gzip);
    Logger::log_debug("SQLCommandService: RestoreParamsModel created with version: %s",
                      client_version.c_str());
    auto command = connection->restore_command(params);
    Logger::log_debug("SQLCommandService: Restore command: %s", joined(command).c_str());
    ToolFiles files;
    if (connection->restore_from_standard_input(params))
        files.gzip_input = infile_path;
    run_command(std::move(command), driver, password, std::move(done), files);
}

void SQLCommandService::ssh_tunnel_dump(const std::shared_ptr<Models::DriverModel>& driver,
                                        const std::shared_ptr<SQLDatabase>& database,
                                        const std::string& outfile_path, const std::string& extra_args,
                                        const std::string& client_version, bool gzip, Done done)
{
    if (!driver || !driver->conn || !database) {
        g_warning("SQLCommandService: ssh_tunnel_dump needs a driver, its connection and a database");
        refuse("Connection closed\n", done);
        return;
    }
    auto run = std::make_shared<TunnelRun>();
    run->driver = driver;
    run->database = database;
    run->path = outfile_path;
    run->options = extra_args;
    run->client_version = client_version;
    run->gzip = gzip;
    run->done = std::move(done);
    ssh_tunnel_start(run);
}

void SQLCommandService::ssh_tunnel_restore(const std::shared_ptr<Models::DriverModel>& driver,
                                           const std::shared_ptr<SQLDatabase>& database,
                                           const std::string& infile_path,
                                           const std::string& extra_args,
                                           const std::string& client_version, bool gzip, Done done)
{
    if (!driver || !driver->conn || !database) {
        g_warning("SQLCommandService: ssh_tunnel_restore needs a driver, its connection and a database");
        refuse("Connection closed\n", done);
        return;
    }
    auto run = std::make_shared<TunnelRun>();
    run->driver = driver;
    run->database = database;
    run->path = infile_path;
    run->options = extra_args;
    run->client_version = client_version;
    run->gzip = gzip;
    run->restore = true;
    run->done = std::move(done);
    ssh_tunnel_start(run);
}

void SQLCommandService::ssh_tunnel_start(const std::shared_ptr<TunnelRun>& run)
{
    // A new run replaces the tunnel of the previous one.
    if (ssh_service_)
        ssh_service_->tunnel_close();
    if (auto previous = connecting_run_)
        end_tunnel_run(previous, "Command was cancelled\n");

    std::shared_ptr<SSHService> tunnel;
    if (tunnel_factory)
        tunnel = tunnel_factory();
    if (!tunnel)
        tunnel = SSHService::create();
    run->tunnel = tunnel;
    ssh_service_ = tunnel;
    connecting_run_ = run;
    open_tunnels_.erase(std::remove_if(open_tunnels_.begin(), open_tunnels_.end(),
                                       [](const std::weak_ptr<SSHService>& weak) { return weak.expired(); }),
                        open_tunnels_.end());
    open_tunnels_.push_back(tunnel);

    auto alive = alive_;
    // The port arrives on the tunnel's thread; the run goes on on the main loop.
    sigc::connection ready = tunnel->signal_tunnel_ready().connect([this, alive, run](unsigned port) {
        Models::run_on_main_loop([this, alive, run, port]() {
            if (!*alive) {
                run->tunnel->tunnel_close();
                return;
            }
            tunnel_ready(run, port);
        });
    });

    // The keyring may wait in a nested main loop, during which the run can
    // be cancelled or replaced.
    const auto ssh_pass = secret(run->driver, OSTREL_SERVICES_PASSWORD_SERVICE_KEY_TYPE_SSH_USER_PASS);
    const auto key_pass = secret(run->driver, OSTREL_SERVICES_PASSWORD_SERVICE_KEY_TYPE_SSH_KEY_PASS);
    if (!*alive)
        return;
    if (run->ended || ssh_service_ != tunnel) {
        ready.disconnect();
        tunnel->tunnel_close();
        tunnel_part_done(run);
        return;
    }

    auto conn = run->driver->conn;
    std::thread([this, alive, run, tunnel, conn, ssh_pass, key_pass, ready]() mutable {
        std::optional<std::string> failure;
        try {
            tunnel->tunnel_init(conn, ssh_pass, key_pass);
        } catch (const Glib::Error& error) {
            failure = error.what();
        } catch (const std::exception& error) {
            failure = error.what();
        }
        ready.disconnect();
        Models::run_on_main_loop([this, alive, run, failure]() {
            if (!*alive)
                return;
            if (failure && ssh_service_ == run->tunnel) {
                const std::string line = "SSH Error: " + *failure + "\n";
                // A tool that runs already reports its own outcome.
                if (run->command_started)
                    signal_command_output_.emit(line);
                else
                    end_tunnel_run(run, line);
            }
            tunnel_part_done(run);
        });
    }).detach();
}

void SQLCommandService::tunnel_ready(const std::shared_ptr<TunnelRun>& run, unsigned port)
{
    auto connection = run->driver->connection;
    if (run->ended || ssh_service_ != run->tunnel || !connection) {
        run->tunnel->tunnel_close();
        if (ssh_service_ == run->tunnel)
            end_tunnel_run(run, "Connection closed\n");
        return;
    }
    auto alive = alive_;
    const std::string password = database_password(run->driver);
    if (!*alive)
        return;
    if (run->ended || ssh_service_ != run->tunnel || run->driver->connection != connection) {
        run->tunnel->tunnel_close();
        if (ssh_service_ == run->tunnel)
            end_tunnel_run(run, "Connection closed\n");
        return;
    }

    std::vector<std::string> command;
    ToolFiles files;
    const std::string host = "127.0.0.1";
    const std::string local_port = std::to_string(port);
    if (run->restore) {
        Models::RestoreParamsModel params;
        params.init(run->driver, run->driver->conn, run->database, host, local_port, password, run->path,
                    run->options, true, run->client_version, run->gzip);
        Logger::log_debug("SQLCommandService: RestoreParamsModel created with version: %s",
                          run->client_version.c_str());
        command = connection->restore_command(params);
        Logger::log_debug("SQLCommandService: Restore command: %s", joined(command).c_str());
        if (connection->restore_from_standard_input(params))
            files.gzip_input = run->path;
    } else {
        Models::BackupParamsModel params;
        params.init(run->driver, run->driver->conn, run->database, host, local_port, password, run->path,
                    run->options, true, run->client_version, run->gzip);
        Logger::log_debug("SQLCommandService: BackupParamsModel created with version: %s",
                          run->client_version.c_str());
        command = connection->dump_command(params);
        Logger::log_debug("SQLCommandService: Dump command: %s", joined(command).c_str());
        if (connection->dump_to_standard_output(params))
            files.gzip_output = run->path;
    }

    run->command_started = true;
    if (connecting_run_ == run)
        connecting_run_.reset();
    ++run->outstanding;
    run_command(
        std::move(command), run->driver, password,
        [this, alive, run]() {
            run->tunnel->tunnel_close();
            if (*alive)
                tunnel_part_done(run);
        },
        files);
}

void SQLCommandService::end_tunnel_run(const std::shared_ptr<TunnelRun>& run, const std::string& line)
{
    if (run->ended || run->command_started)
        return;
    run->ended = true;
    if (connecting_run_ == run)
        connecting_run_.reset();
    run->tunnel->tunnel_close();
    signal_command_output_.emit(line);
    signal_command_completed_.emit(-1);
}

void SQLCommandService::tunnel_part_done(const std::shared_ptr<TunnelRun>& run)
{
    if (--run->outstanding > 0)
        return;
    if (auto done = std::move(run->done)) {
        run->done = nullptr;
        done();
    }
}

void SQLCommandService::run_command(std::vector<std::string> command,
                                    const std::shared_ptr<Models::DriverModel>& driver,
                                    const std::string& password, Done done, const ToolFiles& files)
{
    if (files.gzip_input.empty()) {
        start_command(std::move(command), driver, password, std::move(done), files, {});
        return;
    }
    // The whole file is decompressed once before the tool starts: a damaged
    // or cut-off file is refused before any of its statements has run. The
    // file stays open, and the tool is fed from that same file.
    auto check = std::make_shared<InputCheck>();
    check->command = std::move(command);
    check->driver = driver;
    check->password = password;
    check->done = std::move(done);
    check->files = files;
    check->cancellable = Gio::Cancellable::create();
    current_cancellable_ = check->cancellable;
    try {
        check->file = Gio::File::create_for_path(files.gzip_input)->read();
        check->input = FileCompression::decompress(check->file);
    } catch (const Glib::Error& error) {
        end_input_check(check, "Error: " + files.gzip_input + " cannot be read: " + error.what() + "\n");
        return;
    }
    if (auto decompressing = Glib::RefPtr<Gio::FilterInputStream>::cast_dynamic(check->input))
        decompressing->set_close_base_stream(false);
    read_input(check);
}

void SQLCommandService::read_input(const std::shared_ptr<InputCheck>& check)
{
    constexpr gsize block_size = 64 * 1024;
    auto alive = alive_;
    check->input->read_bytes_async(
        block_size,
        [this, alive, check](Glib::RefPtr<Gio::AsyncResult>& result) {
            Glib::RefPtr<Glib::Bytes> bytes;
            std::string failure;
            try {
                bytes = check->input->read_bytes_finish(result);
            } catch (const Glib::Error& error) {
                failure = input_failure(check->files.gzip_input, error, "nothing was restored");
            }
            if (!*alive)
                return;
            if (check->cancellable->is_cancelled()) {
                end_input_check(check, "Command was cancelled\n");
                return;
            }
            if (!failure.empty()) {
                end_input_check(check, failure);
                return;
            }
            gsize size = 0;
            if (bytes)
                bytes->get_data(size);
            if (size > 0) {
                read_input(check);
                return;
            }
            check->input.reset();
            if (current_cancellable_ == check->cancellable)
                current_cancellable_.reset();
            start_command(std::move(check->command), check->driver, check->password, std::move(check->done),
                          check->files, check->file);
        },
        check->cancellable);
}

void SQLCommandService::end_input_check(const std::shared_ptr<InputCheck>& check, const std::string& line)
{
    if (current_cancellable_ == check->cancellable)
        current_cancellable_.reset();
    refuse(line, check->done);
}

void SQLCommandService::start_command(std::vector<std::string> command,
                                      const std::shared_ptr<Models::DriverModel>& driver,
                                      const std::string& password, Done done, const ToolFiles& files,
                                      const Glib::RefPtr<Gio::FileInputStream>& checked_input)
{
    auto run = std::make_shared<Run>();
    run->cancellable = Gio::Cancellable::create();
    run->done = std::move(done);
    run->files = files;
    current_cancellable_ = run->cancellable;

    if (command.empty() || command[0].empty()) {
        fail(run, "Error: The driver gave no command to run\n");
        return;
    }

    // The environment of the program without any password in it, PATH as
    // the program's own, and the private password file for PostgreSQL.
    std::vector<std::string> environment;
    for (const auto& name : Glib::listenv()) {
        if (name == "PGPASSWORD" || name == "PGPASSFILE" || name == "MYSQL_PWD" || name == "PATH")
            continue;
        environment.push_back(name + "=" + Glib::getenv(name));
    }
    environment.push_back("PATH=" + Glib::getenv("PATH"));

    const std::string driver_name =
        driver && driver->conn ? driver->conn->get_db_driver().value_or("") : std::string();
    const SecretKind kind = secret_kind(command[0], driver_name);
    if (!password.empty() && kind != SecretKind::NONE) {
        std::string error;
        if (kind == SecretKind::PGPASS) {
            run->secret_file = write_secret_file("pgpass", pgpass_line(password), run->secret_folder, error);
            if (!run->secret_file.empty())
                environment.push_back("PGPASSFILE=" + run->secret_file);
        } else {
            run->secret_file = write_secret_file("client.cnf", mysql_options(password), run->secret_folder, error);
            if (!run->secret_file.empty()) {
                // The option file must be the tool's first option.
                const std::string option = "--defaults-file=" + run->secret_file;
                if (command.size() > 1 && command[1].rfind("--defaults-file=", 0) == 0)
                    command[1] = option;
                else
                    command.insert(command.begin() + 1, option);
            }
        }
        if (run->secret_file.empty()) {
            fail(run, "Error: " + error + "\n");
            return;
        }
    }

    // The files of a piped run, opened before the tool starts.
    Glib::RefPtr<Gio::OutputStream> output_file;
    Glib::RefPtr<Gio::InputStream> input_file;
    if (!files.gzip_output.empty()) {
        std::string error;
        const int fd = create_partial_file(files.gzip_output, run->partial_path, error);
        if (fd < 0) {
            fail(run, "Error: The dump file " + files.gzip_output + " cannot be written: " + error + "\n");
            return;
        }
        output_file = FileCompression::compress(Gio::UnixOutputStream::create(fd, true));
    }
    if (checked_input) {
        try {
            input_file = FileCompression::decompress(checked_input);
        } catch (const Glib::Error& error) {
            fail(run, "Error: " + files.gzip_input + " cannot be read: " + error.what() + "\n");
            return;
        }
        // A tool that ends before it has read everything must not take the
        // runner down with it.
        std::signal(SIGPIPE, SIG_IGN);
    }

    std::vector<const gchar*> argv;
    for (const auto& arg : command)
        argv.push_back(arg.c_str());
    argv.push_back(nullptr);
    std::vector<const gchar*> envp;
    for (const auto& entry : environment)
        envp.push_back(entry.c_str());
    envp.push_back(nullptr);

    GSubprocessLauncher* launcher = g_subprocess_launcher_new(static_cast<GSubprocessFlags>(
        G_SUBPROCESS_FLAGS_STDOUT_PIPE | G_SUBPROCESS_FLAGS_STDERR_PIPE |
        (input_file ? G_SUBPROCESS_FLAGS_STDIN_PIPE : G_SUBPROCESS_FLAGS_NONE)));
    g_subprocess_launcher_set_environ(launcher, const_cast<gchar**>(envp.data()));
    g_subprocess_launcher_set_child_setup(launcher, child_setup, nullptr, nullptr);
    GError* error = nullptr;
    run->process = g_subprocess_launcher_spawnv(launcher, argv.data(), &error);
    g_object_unref(launcher);
    if (!run->process) {
        const std::string message = error ? error->message : "The tool could not be started";
        if (error)
            g_error_free(error);
        fail(run, "Error: " + message + "\n");
        return;
    }
    if (const gchar* identifier = g_subprocess_get_identifier(run->process))
        run->pid = static_cast<pid_t>(std::atoi(identifier));

    std::weak_ptr<Run> weak = run;
    run->cancel_handler = g_cancellable_connect(
        run->cancellable->gobj(), G_CALLBACK(+[](GCancellable*, gpointer data) {
            if (auto* target = static_cast<std::weak_ptr<Run>*>(data); auto locked = target->lock())
                locked->kill_group();
        }),
        new std::weak_ptr<Run>(weak), [](gpointer data) { delete static_cast<std::weak_ptr<Run>*>(data); });

    // The run ends once its tool's pipes (and the feeding of its input)
    // have all ended.
    run->open_streams = input_file ? 3 : 2;
    for (GInputStream* pipe : {g_subprocess_get_stdout_pipe(run->process),
                               g_subprocess_get_stderr_pipe(run->process)}) {
        if (output_file && pipe == g_subprocess_get_stdout_pipe(run->process)) {
            write_output(run, Glib::wrap(pipe, true), output_file);
            continue;
        }
        auto stream = Gio::DataInputStream::create(Glib::wrap(pipe, true));
        stream->set_newline_type(Gio::DATA_STREAM_NEWLINE_TYPE_LF);
        stream_lines(run, stream);
    }
    if (input_file)
        feed_input(run, input_file, Glib::wrap(g_subprocess_get_stdin_pipe(run->process), true));
}

void SQLCommandService::write_output(const std::shared_ptr<Run>& run,
                                     const Glib::RefPtr<Gio::InputStream>& tool_output,
                                     const Glib::RefPtr<Gio::OutputStream>& file)
{
    // No cancellable: a cancellation kills the tool, which ends its output,
    // and the temporary file is removed with the run.
    auto alive = alive_;
    file->splice_async(
        tool_output,
        [this, alive, run, file](Glib::RefPtr<Gio::AsyncResult>& result) {
            try {
                file->splice_finish(result);
            } catch (const Glib::Error& error) {
                if (run->pipe_error.empty())
                    run->pipe_error = "Error: The dump file " + run->files.gzip_output +
                                      " cannot be written: " + error.what() + "\n";
                run->kill_group();
            }
            if (!*alive) {
                run->remove_partial();
                return;
            }
            stream_ended(run);
        },
        Gio::OUTPUT_STREAM_SPLICE_CLOSE_SOURCE | Gio::OUTPUT_STREAM_SPLICE_CLOSE_TARGET);
}

void SQLCommandService::feed_input(const std::shared_ptr<Run>& run, const Glib::RefPtr<Gio::InputStream>& file,
                                   const Glib::RefPtr<Gio::OutputStream>& tool_input)
{
    // The tool's input is closed here rather than by the splice: after bad
    // data the tool is stopped first, so it never runs a statement cut short.
    auto alive = alive_;
    tool_input->splice_async(
        file,
        [this, alive, run, tool_input](Glib::RefPtr<Gio::AsyncResult>& result) {
            try {
                tool_input->splice_finish(result);
            } catch (const Glib::Error& error) {
                // A tool that has ended reports its own outcome; a
                // cancellation reports itself.
                const bool ignored = error.domain() == G_IO_ERROR &&
                                     (error.code() == G_IO_ERROR_BROKEN_PIPE || error.code() == G_IO_ERROR_CANCELLED);
                if (!ignored) {
                    run->pipe_error = input_failure(run->files.gzip_input, error, "the restore was stopped");
                    run->kill_group();
                }
            }
            try {
                tool_input->close();
            } catch (const Glib::Error&) {
            }
            if (*alive)
                stream_ended(run);
        },
        run->cancellable, Gio::OUTPUT_STREAM_SPLICE_CLOSE_SOURCE);
}

void SQLCommandService::stream_lines(const std::shared_ptr<Run>& run,
                                     Glib::RefPtr<Gio::DataInputStream> stream)
{
    auto alive = alive_;
    stream->read_line_async(
        [this, alive, run, stream](Glib::RefPtr<Gio::AsyncResult>& result) {
            std::string line;
            bool more = false;
            try {
                more = stream->read_line_finish(result, line);
            } catch (const Glib::Error&) {
                more = false;
            }
            if (!*alive)
                return;
            if (!more) {
                stream_ended(run);
                return;
            }
            gchar* valid = g_utf8_make_valid(line.data(), static_cast<gssize>(line.size()));
            signal_command_output_.emit(std::string(valid) + "\n");
            g_free(valid);
            stream_lines(run, stream);
        },
        run->cancellable);
}

void SQLCommandService::stream_ended(const std::shared_ptr<Run>& run)
{
    if (--run->open_streams > 0)
        return;
    auto alive = alive_;
    struct Wait {
        SQLCommandService* self;
        std::shared_ptr<bool> alive;
        std::shared_ptr<Run> run;
    };
    g_subprocess_wait_async(
        run->process, run->cancellable->gobj(),
        [](GObject*, GAsyncResult* result, gpointer data) {
            std::unique_ptr<Wait> wait(static_cast<Wait*>(data));
            GError* error = nullptr;
            g_subprocess_wait_finish(wait->run->process, result, &error);
            if (error)
                g_error_free(error);
            if (!*wait->alive) {
                wait->run->kill_group();
                wait->run->remove_secret();
                wait->run->remove_partial();
                return;
            }
            auto& run = wait->run;
            g_cancellable_disconnect(run->cancellable->gobj(), run->cancel_handler);
            run->cancel_handler = 0;
            if (run->cancellable->is_cancelled()) {
                wait->self->fail(run, "Command was cancelled\n");
                return;
            }
            if (!run->pipe_error.empty()) {
                wait->self->fail(run, run->pipe_error);
                return;
            }
            int status = 1;
            if (g_subprocess_get_if_exited(run->process))
                status = g_subprocess_get_exit_status(run->process);
            if (status == 0 && !run->partial_path.empty()) {
                if (g_rename(run->partial_path.c_str(), run->files.gzip_output.c_str()) != 0) {
                    const int err = errno;
                    wait->self->fail(run, "Error: The dump cannot be saved as " + run->files.gzip_output + ": " +
                                              g_strerror(err) + "\n");
                    return;
                }
                run->partial_path.clear();
            }
            run->remove_partial();
            run->remove_secret();
            wait->self->signal_command_completed_.emit(status);
            wait->self->finish(run);
        },
        new Wait{this, alive, run});
}

void SQLCommandService::fail(const std::shared_ptr<Run>& run, const std::string& line)
{
    if (run->process)
        run->kill_group();
    if (run->cancel_handler) {
        g_cancellable_disconnect(run->cancellable->gobj(), run->cancel_handler);
        run->cancel_handler = 0;
    }
    run->remove_secret();
    run->remove_partial();
    signal_command_output_.emit(line);
    signal_command_completed_.emit(-1);
    finish(run);
}

void SQLCommandService::finish(const std::shared_ptr<Run>& run)
{
    if (run->finished)
        return;
    run->finished = true;
    run->remove_secret();
    if (current_cancellable_ == run->cancellable)
        current_cancellable_.reset();
    if (run->done)
        run->done();
}

void SQLCommandService::cancel_current_command()
{
    // A tunnel that is still connecting is closed now; one whose tool runs
    // is closed by its run once the tool has been killed.
    ssh_service_.reset();
    if (auto run = connecting_run_)
        end_tunnel_run(run, "Command was cancelled\n");
    if (auto cancellable = current_cancellable_) {
        current_cancellable_.reset();
        cancellable->cancel();
    }
}

bool SQLCommandService::is_command_available(const std::string& command)
{
    gchar** argv = nullptr;
    if (!g_shell_parse_argv(("which " + command).c_str(), nullptr, &argv, nullptr))
        return false;
    gchar* out = nullptr;
    GError* error = nullptr;
    const gboolean started = g_spawn_sync(nullptr, argv, nullptr,
                                          static_cast<GSpawnFlags>(G_SPAWN_SEARCH_PATH | G_SPAWN_STDERR_TO_DEV_NULL),
                                          nullptr, nullptr, &out, nullptr, nullptr, &error);
    g_strfreev(argv);
    if (!started) {
        printf("Error: %s \n", error->message);
        g_error_free(error);
        return false;
    }
    const bool found = out && *out;
    g_free(out);
    return found;
}

std::string SQLCommandService::with_verbose(const std::string& args)
{
    bool blank = true;
    std::string piece;
    auto is_flag = [](const std::string& p) { return p == "--verbose" || p == "-v"; };
    for (char c : args + " ") {
        if (c == ' ' || c == '\t' || c == '\n') {
            if (is_flag(piece))
                return args;
            piece.clear();
        } else {
            blank = false;
            piece += c;
        }
    }
    return blank ? "--verbose" : args + " --verbose";
}

std::optional<std::string> SQLCommandService::postgresql_tool_version(
    const std::string& server_info, const std::vector<std::string>& versions)
{
    GRegex* regex = g_regex_new("PostgreSQL (\\d+)(?:\\.(\\d+))?", G_REGEX_OPTIMIZE, GRegexMatchFlags(0), nullptr);
    GMatchInfo* match = nullptr;
    const bool found = g_regex_match(regex, server_info.c_str(), GRegexMatchFlags(0), &match);
    long major = 0, minor = 0;
    if (found) {
        gchar* first = g_match_info_fetch(match, 1);
        gchar* second = g_match_info_fetch(match, 2);
        major = std::strtol(first, nullptr, 10);
        minor = second && *second ? std::strtol(second, nullptr, 10) : 0;
        g_free(first);
        g_free(second);
    }
    g_match_info_free(match);
    g_regex_unref(regex);
    if (!found)
        return std::nullopt;

    long limit = -1; // no limit
    if (major <= 8 || (major == 9 && minor <= 1))
        limit = 14;
    else if (major <= 16)
        limit = 16;
    std::optional<std::string> best;
    long best_major = -1;
    for (const auto& version : versions) {
        const long candidate = std::strtol(version.c_str(), nullptr, 10);
        if (candidate > best_major && (limit < 0 || candidate <= limit)) {
            best = version;
            best_major = candidate;
        }
    }
    return best;
}

} // namespace Ostrel::Services
