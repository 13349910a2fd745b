#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace Ostrel {
class SQLDatabase;
}

namespace Ostrel::Models {

class ConnectionModel;
class DriverModel;

// Splits a user's extra tool options into separate arguments by shell
// quoting rules, without running a shell: quotes and backslashes group and
// escape, nothing is expanded or substituted. A text of only blanks gives no
// argument. Absent when the text cannot be split (an unmatched quote, say);
// `error` then receives a sentence saying why.
std::optional<std::vector<std::string>> split_extra_arguments(const std::string& text,
                                                              std::string* error = nullptr);

// What a driver needs to build the command of its dump tool. Filled by the
// caller for one run and passed by value; copies share the three objects and
// own their texts.
class BackupParamsModel {
public:
    std::shared_ptr<DriverModel> driver;          // its driver builds the command
    std::shared_ptr<ConnectionModel> conn_model;  // TLS settings are read from it
    std::shared_ptr<SQLDatabase> database;        // the database to dump
    std::string host;         // where the tool connects (127.0.0.1 through a tunnel)
    std::string port;         // decimal digits
    std::string password;     // never put on the tool's command line
    std::string outfile_path; // the dump file to write
    std::string extra_args;   // the user's extra options, one text
    int32_t ssl_mode = 0;     // always 0 as filled by init()
    bool use_ssh = false;     // host and port are the local end of an SSH tunnel
    std::string client_version; // chooses the tool's version
    bool gzip = false;          // the dump file is gzip-compressed

    // Resets the record and fills it. Every object and text is required:
    // when one is missing, a warning names the first missing argument, the
    // record is left untouched and the answer is false.
    bool init(std::shared_ptr<DriverModel> driver, std::shared_ptr<ConnectionModel> conn_model,
              std::shared_ptr<SQLDatabase> database, const std::optional<std::string>& host,
              const std::optional<std::string>& port, const std::optional<std::string>& password,
              const std::optional<std::string>& outfile_path,
              const std::optional<std::string>& extra_args, bool use_ssh,
              const std::optional<std::string>& client_version, bool gzip);

    // extra_args as separate arguments (see split_extra_arguments).
    std::optional<std::vector<std::string>> extra_arguments(std::string* error = nullptr) const
    {
        return split_extra_arguments(extra_args, error);
    }
};

} // namespace Ostrel::Models
