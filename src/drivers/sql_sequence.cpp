#include "drivers/sql_sequence.hpp"

#include <glib.h>

#include <cerrno>
#include <cinttypes>
#include <cstdio>
#include <utility>

namespace Ostrel {

SQLSequence::SQLSequence(std::string start, std::string min, std::string max, std::string increment,
    std::string current, std::string cache, std::string owner)
    : start(std::move(start))
    , min(std::move(min))
    , max(std::move(max))
    , increment(std::move(increment))
    , current(std::move(current))
    , cache(std::move(cache))
    , owner(std::move(owner))
{
}

std::shared_ptr<SQLSequence> SQLSequence::create(std::string start, std::string min, std::string max,
    std::string increment, std::string current, std::string cache, std::string owner)
{
    return std::make_shared<SQLSequence>(std::move(start), std::move(min), std::move(max), std::move(increment),
        std::move(current), std::move(cache), std::move(owner));
}

std::optional<std::string> SQLSequence::edit_for(const std::string& original, const std::string& val)
{
    size_t begin = 0;
    size_t end = val.size();
    while (begin < end && g_ascii_isspace(val[begin])) {
        ++begin;
    }
    while (end > begin && g_ascii_isspace(val[end - 1])) {
        --end;
    }
    const std::string trimmed = val.substr(begin, end - begin);

    gint64 number = 0;
    if (!trimmed.empty()) {
        // A zero byte inside the text ends the number early and so fails below.
        gchar* stop = nullptr;
        errno = 0;
        number = g_ascii_strtoll(trimmed.c_str(), &stop, 0);
        if (errno != 0 || stop != trimmed.c_str() + trimmed.size()) {
            return std::nullopt;
        }
    }
    char buffer[32];
    std::snprintf(buffer, sizeof buffer, "%" PRId64, static_cast<int64_t>(number));
    if (original == buffer) {
        return std::nullopt;
    }
    return std::string(buffer);
}

bool SQLSequence::is_modified() const
{
    return edited_start || edited_min || edited_max || edited_increment || edited_current;
}

void SQLSequence::discard()
{
    edited_start.reset();
    edited_min.reset();
    edited_max.reset();
    edited_increment.reset();
    edited_current.reset();
}

void SQLSequence::approve()
{
    const auto promote = [](std::string& committed, std::optional<std::string>& staged) {
        if (staged) {
            committed = std::move(*staged);
        }
        staged.reset();
    };
    promote(start, edited_start);
    promote(min, edited_min);
    promote(max, edited_max);
    promote(increment, edited_increment);
    promote(current, edited_current);
}

} // namespace Ostrel
