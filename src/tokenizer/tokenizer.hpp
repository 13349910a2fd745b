#pragma once

#include "tokenizer/query_tokenizer.hpp"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace Ostrel {

// Cuts SQL text into statements by the rules of the connection's database
// kind. Each call scans the text afresh, so a Tokenizer can be asked any
// number of times and from any thread.
class Tokenizer {
public:
    // `driver_name` is the connection's driver name ("Oracle", "Snowflake",
    // "MySQL", ...), compared byte for byte; none for the general rules.
    explicit Tokenizer(std::string text, std::optional<std::string> driver_name = std::nullopt);

    const std::string& original_string() const { return original_string_; }

    // The statements in order, each with the white space and comments before
    // it and ending with its semicolon; a blank tail is dropped. Without any
    // statement end the whole text is the one statement.
    std::vector<std::string> split_string_into_queries() const;

    // Byte offset of the first / last statement-ending semicolon, or -1.
    std::int32_t first_query_position() const;
    std::int32_t last_query_position() const;

private:
    QueryTokenizer scanner() const;

    std::string original_string_;
    QueryTokenizer::Rules rules_;
};

} // namespace Ostrel
