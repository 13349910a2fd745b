#pragma once

#include <memory>
#include <optional>
#include <string>

namespace Ostrel {

// The settings of a sequence as the driver read them, with the values staged
// by the sequence editor beside them.
class SQLSequence {
public:
    SQLSequence(std::string start, std::string min, std::string max, std::string increment,
        std::string current, std::string cache, std::string owner);
    SQLSequence(const SQLSequence&) = delete;
    SQLSequence& operator=(const SQLSequence&) = delete;

    static std::shared_ptr<SQLSequence> create(std::string start, std::string min, std::string max,
        std::string increment, std::string current, std::string cache, std::string owner);

    // The value to stage when `val` is typed over the committed `original`:
    // `val` trimmed and read as a 64-bit integer (sign, decimal, 0x hex or
    // leading-0 octal; blank reads as 0) and written in decimal. Absent when
    // the text is no such integer or the number is `original` itself.
    static std::optional<std::string> edit_for(const std::string& original, const std::string& val);

    // Any of the five staged values is set.
    bool is_modified() const;
    // Clears the staged values.
    void discard();
    // Makes each staged value the committed one, then clears them.
    void approve();

    std::string start;
    std::string min;
    std::string max;
    std::string increment;
    std::string current;
    std::string cache; // never edited
    std::string owner; // never edited
    std::optional<std::string> edited_start;
    std::optional<std::string> edited_min;
    std::optional<std::string> edited_max;
    std::optional<std::string> edited_increment;
    std::optional<std::string> edited_current;
};

} // namespace Ostrel
