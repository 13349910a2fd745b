#pragma once

#include <giomm.h>
#include <sigc++/sigc++.h>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace Ostrel {
class SQLDatabase;
class SQLProtocol;
}
namespace Ostrel::Models {
class DriverModel;
}

namespace Ostrel::Services {

class PasswordService;
class SSHService;

// Runs a database vendor's dump or restore tool for an open connection and
// streams its messages line by line. The tool is started from the argument
// vector its driver builds, never through a shell, in a process group of its
// own that a cancellation kills as a whole. The password reaches the tool
// only through a private file (a PostgreSQL password file named by
// PGPASSFILE, or a MySQL option file named with "--defaults-file="), mode
// 0600 in a folder of mode 0700, removed when the run ends however it ends.
//
// A connection that uses an SSH tunnel gets a fresh tunnel for every run:
// the tool connects to the tunnel's local port on 127.0.0.1, and the tunnel
// is closed when the tool has ended, however it ended.
//
// A gzip dump or restore of a driver whose tool cannot handle gzip itself
// (see SQLProtocol::dump_to_standard_output) is piped by the runner: the
// tool's standard output is compressed into a private temporary file next to
// the dump file, which replaces the dump file only when the tool succeeds;
// a restore's file is first read through once, so that a file that is not
// valid gzip data fails the run before the tool starts, and then
// decompressed into the tool's standard input.
//
// Every run that starts ends with exactly one "command-completed": the
// tool's exit status, or -1 when the run failed before or instead of one.
class SQLCommandService {
public:
    using Done = std::function<void()>;
    using TunnelFactory = std::function<std::shared_ptr<SSHService>()>;

    // Makes the tunnel of each run through SSH; SSHService::create() when
    // empty or when it gives nothing.
    TunnelFactory tunnel_factory;

    explicit SQLCommandService(std::shared_ptr<PasswordService> passwords = nullptr);
    ~SQLCommandService();
    SQLCommandService(const SQLCommandService&) = delete;
    SQLCommandService& operator=(const SQLCommandService&) = delete;

    // "command-output": one line, always ending in "\n".
    sigc::signal<void(const std::string&)>& signal_command_output() { return signal_command_output_; }
    // "command-completed": the exit status, or -1.
    sigc::signal<void(int)>& signal_command_completed() { return signal_command_completed_; }

    // `done` runs on the main loop once the run has finished.
    void dump_database(const std::shared_ptr<Models::DriverModel>& driver,
                       const std::shared_ptr<SQLDatabase>& database, const std::string& outfile_path,
                       const std::string& extra_args, const std::string& client_version, bool gzip,
                       Done done = {});
    void restore_database(const std::shared_ptr<Models::DriverModel>& driver,
                          const std::shared_ptr<SQLDatabase>& database,
                          const std::string& infile_path, const std::string& extra_args,
                          const std::string& client_version, Done done = {});
    // The same runs through a new SSH tunnel; dump_database and
    // restore_database use them for a connection with a tunnel. `extra_args`
    // are used as given (the callers add the verbose flag).
    void ssh_tunnel_dump(const std::shared_ptr<Models::DriverModel>& driver,
                         const std::shared_ptr<SQLDatabase>& database, const std::string& outfile_path,
                         const std::string& extra_args, const std::string& client_version, bool gzip,
                         Done done = {});
    void ssh_tunnel_restore(const std::shared_ptr<Models::DriverModel>& driver,
                            const std::shared_ptr<SQLDatabase>& database,
                            const std::string& infile_path, const std::string& extra_args,
                            const std::string& client_version, bool gzip, Done done = {});
    // Files joined to a tool's standard streams, both in gzip.
    struct ToolFiles {
        // Receives the tool's standard output, compressed, instead of the
        // command output; written only when the tool exits with 0.
        std::string gzip_output;
        // Decompressed, the tool's standard input.
        std::string gzip_input;
    };
    // Runs one tool from its argument vector and streams it.
    void run_command(std::vector<std::string> command,
                     const std::shared_ptr<Models::DriverModel>& driver, const std::string& password,
                     Done done = {}, const ToolFiles& files = {});
    void cancel_current_command();

    // True when "which" finds the command.
    static bool is_command_available(const std::string& command);
    // `args` with "--verbose" added unless it holds "--verbose" or "-v".
    static std::string with_verbose(const std::string& args);
    // The highest tool version in `versions` that suits the server.
    static std::optional<std::string> postgresql_tool_version(const std::string& server_info,
                                                              const std::vector<std::string>& versions);

private:
    struct Run;
    struct TunnelRun;
    // A restore's gzip file being read through before its tool starts.
    struct InputCheck {
        std::vector<std::string> command;
        std::shared_ptr<Models::DriverModel> driver;
        std::string password;
        Done done;
        ToolFiles files;
        Glib::RefPtr<Gio::Cancellable> cancellable;
        // The file, opened once, and its content as it is read through.
        Glib::RefPtr<Gio::FileInputStream> file;
        Glib::RefPtr<Gio::InputStream> input;
    };
    void read_input(const std::shared_ptr<InputCheck>& check);
    // Ends a run whose file was refused (or that was cancelled) with `line`
    // and -1.
    void end_input_check(const std::shared_ptr<InputCheck>& check, const std::string& line);
    // Starts the tool; a piped restore's tool is fed from `checked_input`,
    // the file that was read through.
    void start_command(std::vector<std::string> command, const std::shared_ptr<Models::DriverModel>& driver,
                       const std::string& password, Done done, const ToolFiles& files,
                       const Glib::RefPtr<Gio::FileInputStream>& checked_input);
    void ssh_tunnel_start(const std::shared_ptr<TunnelRun>& run);
    void tunnel_ready(const std::shared_ptr<TunnelRun>& run, unsigned port);
    // Ends a tunnel run that has not started its tool with `line` and -1,
    // once.
    void end_tunnel_run(const std::shared_ptr<TunnelRun>& run, const std::string& line);
    void tunnel_part_done(const std::shared_ptr<TunnelRun>& run);
    void stream_lines(const std::shared_ptr<Run>& run, Glib::RefPtr<Gio::DataInputStream> stream);
    void stream_ended(const std::shared_ptr<Run>& run);
    // Compresses the tool's standard output into the run's temporary file.
    void write_output(const std::shared_ptr<Run>& run, const Glib::RefPtr<Gio::InputStream>& tool_output,
                      const Glib::RefPtr<Gio::OutputStream>& file);
    // Feeds the decompressed file into the tool's standard input.
    void feed_input(const std::shared_ptr<Run>& run, const Glib::RefPtr<Gio::InputStream>& file,
                    const Glib::RefPtr<Gio::OutputStream>& tool_input);
    void fail(const std::shared_ptr<Run>& run, const std::string& line);
    void finish(const std::shared_ptr<Run>& run);
    // Output and -1 for a run that cannot start, then `done`.
    void refuse(const std::string& line, const Done& done);
    std::shared_ptr<SQLProtocol> prepare_run(const char* operation, const char* done_word,
                                             const std::shared_ptr<Models::DriverModel>& driver,
                                             const std::shared_ptr<SQLDatabase>& database,
                                             const std::string& client_version, std::string& password,
                                             const Done& done);
    std::string database_password(const std::shared_ptr<Models::DriverModel>& driver);
    std::optional<std::string> secret(const std::shared_ptr<Models::DriverModel>& driver, int key_type);

    std::shared_ptr<PasswordService> passwords_;
    Glib::RefPtr<Gio::Cancellable> current_cancellable_;
    // The tunnel of the latest run through SSH; dropped by a cancellation.
    std::shared_ptr<SSHService> ssh_service_;
    // The run through SSH whose tunnel is still connecting.
    std::shared_ptr<TunnelRun> connecting_run_;
    // Every tunnel made by this service, closed when it goes away.
    std::vector<std::weak_ptr<SSHService>> open_tunnels_;
    std::shared_ptr<bool> alive_;
    sigc::signal<void(const std::string&)> signal_command_output_;
    sigc::signal<void(int)> signal_command_completed_;
};

} // namespace Ostrel::Services
