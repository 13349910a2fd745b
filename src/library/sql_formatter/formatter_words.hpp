#pragma once

#include <string>
#include <unordered_set>

namespace Ostrel::FormatterWords {

// Fixed word lists of the SQL formatter, upper case, one space inside a
// phrase; built once.

// Words that take the keyword case.
const std::unordered_set<std::string>& case_keywords();

// Two-word phrases: a word that forms one with its neighbour takes the keyword case.
const std::unordered_set<std::string>& case_phrases();

// A case keyword after the first word of one of these pairs is a name.
const std::unordered_set<std::string>& name_phrases();

// Words after which BEGIN is a keyword although it follows a case keyword.
const std::unordered_set<std::string>& keywords_before_begin();

// Words after which END is a keyword although it follows a case keyword.
const std::unordered_set<std::string>& keywords_before_end();

// Words that show that ROWS or RANGE BETWEEN starts a window frame.
const std::unordered_set<std::string>& frame_bounds();

// Statement phrases whose first words go into the keyword column of the tabular styles.
const std::unordered_set<std::string>& tabular_statement_clauses();

} // namespace Ostrel::FormatterWords
