#include "logger.hpp"

#include <cstdarg>
#include <cstdio>
#include <ctime>

namespace Ostrel {

bool enable_debug_log = false;

namespace {

std::string vformat(const char* format, va_list args)
{
    // Most messages fit the stack buffer, so they are formatted once.
    char buffer[512];
    va_list copy;
    va_copy(copy, args);
    const int length = std::vsnprintf(buffer, sizeof buffer, format, copy);
    va_end(copy);
    if (length <= 0) {
        return {};
    }
    if (static_cast<size_t>(length) < sizeof buffer) {
        return std::string(buffer, static_cast<size_t>(length));
    }
    std::string text(static_cast<size_t>(length), '\0');
    std::vsnprintf(text.data(), text.size() + 1, format, args);
    return text;
}

void print_line(const char* level, const std::string& message)
{
    const std::string line = Logger::format_line(level, message);
    // One print call per line, so lines from several threads never interleave.
    g_print("%s", line.c_str());
}

} // namespace

std::string Logger::format_line(const char* level, const std::string& message)
{
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    char stamp[32];
    std::strftime(stamp, sizeof stamp, "%Y-%m-%d %H:%M:%S", &local);

    std::string line;
    line.reserve(message.size() + 40);
    line.append("[").append(level).append("] [").append(stamp).append("] ");
    line.append(message).append(" \n");
    return line;
}

void Logger::log_debug(const char* format, ...)
{
    if (!enable_debug_log) {
        return;
    }
    va_list args;
    va_start(args, format);
    const std::string message = vformat(format, args);
    va_end(args);
    print_line("DEBUG", message);
}

void Logger::log_error(const char* format, ...)
{
    va_list args;
    va_start(args, format);
    const std::string message = vformat(format, args);
    va_end(args);
    if (enable_debug_log) {
        print_line("ERROR", message);
    }
}

} // namespace Ostrel
