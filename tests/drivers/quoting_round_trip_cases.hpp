#pragma once

#include <optional>
#include <string>
#include <vector>

namespace Ostrel::Test {

// Awkward names and values sent through the quoting helpers to real SQL
// engines and compared with what comes back. Names are valid UTF-8, at most
// 63 bytes and never empty (no engine here accepts an empty identifier);
// an absent value stands for SQL NULL.
struct QuotingRoundTrip {
    std::string name;
    std::optional<std::string> value;
};

inline std::vector<QuotingRoundTrip> quoting_round_trips()
{
    return {
        {"plain", "plain"},
        {"with space", "with space"},
        {"dq\"in\"side", "dq\"in\"side"},
        {"\"", "\""},
        {"\"\"", "\"\"\""},
        {"bq`in`side", "bq`in`side"},
        {"ap'in'side", "O'Brien"},
        {"''", "''"},
        {"back\\slash", "back\\slash"},
        {"trailing\\", "trailing\\"},
        {"\\'mix\\\"", "\\'"},
        {"escape-n \\n", "a\\nb \\0 \\Z \\x41 \\u0041"},
        {"line\nbreak", "line\nbreak\r\nand\ttab"},
        {"ünïcödé 名前", "ünïcödé 名前 😀"},
        {"UPPER lower", "UPPER lower"},
        {"semi;colon --", "'; DROP TABLE t; --"},
        {"[br]]ack]et]", "[br]]ack]et]"},
        {"percent %_", "%_*?"},
        {"empty value", std::string()},
        {"null value", std::nullopt},
    };
}

} // namespace Ostrel::Test
