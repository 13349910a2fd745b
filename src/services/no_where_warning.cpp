#include "services/no_where_warning.hpp"

#include <glib.h>

#include <cstdio>

namespace Ostrel::Services {

NoWhereWarningPtr NoWhereWarning::check(const std::vector<std::string>& statements,
                                        const std::optional<std::string>& db_driver,
                                        const std::string& action_title)
{
    auto warning = std::make_shared<NoWhereWarning>(action_title);
    NoWhereWarningFlaggedPtr current;
    for (auto& finding : UnconditionalWriteDetector::check(statements, db_driver)) {
        if (finding->statement < 0 || static_cast<size_t>(finding->statement) >= statements.size())
            continue;
        if (!current || current->index != finding->statement) {
            current = std::make_shared<NoWhereWarningFlagged>(
                finding->statement, statements[static_cast<size_t>(finding->statement)]);
            warning->flagged.push_back(current);
        }
        current->findings.push_back(std::move(finding));
    }
    return warning;
}

std::string NoWhereWarning::message() const
{
    int count = 0;
    UnconditionalWritePtr last;
    for (const auto& entry : flagged) {
        for (const auto& finding : entry->findings) {
            ++count;
            last = finding;
        }
    }
    if (count == 1) {
        if (last->is_update) {
            return last->is_limited
                ? "This UPDATE has no WHERE clause, so it changes rows in no particular order, up to its limit."
                : "This UPDATE has no WHERE clause, so it changes every row in the table.";
        }
        return last->is_limited
            ? "This DELETE has no WHERE clause, so it deletes rows in no particular order, up to its limit."
            : "This DELETE has no WHERE clause, so it deletes every row in the table.";
    }
    char text[200];
    std::snprintf(text, sizeof text,
                  "%d statements have no WHERE clause, so they change or delete every row of their tables. They "
                  "are highlighted below.",
                  count);
    return text;
}

std::vector<int> NoWhereWarning::ranges(const std::string& text) const
{
    std::vector<size_t> bytes;
    size_t cursor = 0;
    for (const auto& entry : flagged) {
        if (entry->statement.empty())
            continue;
        const size_t loc = text.find(entry->statement, cursor);
        if (loc == std::string::npos)
            continue;
        const size_t len = entry->statement.size();
        cursor = loc + len;
        for (const auto& finding : entry->findings) {
            if (finding->start < 0 || finding->end < finding->start || static_cast<size_t>(finding->end) > len)
                continue;
            bytes.push_back(loc + static_cast<size_t>(finding->start));
            bytes.push_back(loc + static_cast<size_t>(finding->end));
        }
    }

    std::vector<int> chars;
    chars.reserve(bytes.size());
    size_t previous = 0;
    long count = 0;
    for (size_t offset : bytes) {
        if (offset < previous) {
            previous = 0;
            count = 0;
        }
        count += g_utf8_pointer_to_offset(text.data() + previous, text.data() + offset);
        previous = offset;
        chars.push_back(static_cast<int>(count));
    }
    return chars;
}

std::string NoWhereWarning::silent_mode_footnote()
{
    return "This connection is in Silent Mode. Ostrel asks because \"Warn before UPDATE or DELETE without "
           "WHERE\" is on in Settings > Security.";
}

} // namespace Ostrel::Services
