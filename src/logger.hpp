#pragma once

#include <glib.h>

#include <string>

namespace Ostrel {

// True when the program was started with "-d" or "--debug". Set once by the
// entry point before any window or thread exists; only read afterwards.
extern bool enable_debug_log;

// The program's diagnostic output: one timestamped line per call on standard
// output, and only in debug mode. Stateless, so safe from any thread.
class Logger {
public:
    Logger() = delete;

    // Prints "[DEBUG] [timestamp] message \n" in debug mode. Outside debug mode
    // the message is not even formatted.
    static void log_debug(const char* format, ...) G_GNUC_PRINTF(1, 2);

    // Prints "[ERROR] [timestamp] message \n" in debug mode; dropped otherwise.
    static void log_error(const char* format, ...) G_GNUC_PRINTF(1, 2);

    // The line as printed: "[<level>] [<local time %Y-%m-%d %H:%M:%S>] <message> \n".
    static std::string format_line(const char* level, const std::string& message);
};

} // namespace Ostrel
