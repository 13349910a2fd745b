#pragma once

#include <initializer_list>
#include <string>
#include <vector>

namespace Ostrel {

// The vocabulary of one SQL dialect: keyword, parenthesis and operator lists
// with which the SQL tokenizer classifies words and symbols and the formatter
// writes operators. A dialect is stateless; every call returns a new list of
// its own (words upper case, one space inside a phrase; operators as written
// in SQL). Shared through std::shared_ptr.
class SQLDialect {
public:
    virtual ~SQLDialect() = default;

    // Texts that open a comment to the end of the line.
    virtual std::vector<std::string> line_comment_types() const = 0;
    // SELECT forms that act as top-level clause keywords.
    virtual std::vector<std::string> reserved_select() const = 0;
    // Keywords that begin a clause.
    virtual std::vector<std::string> reserved_top_level_words() const = 0;
    // Clause keywords that join two statements and indent nothing.
    virtual std::vector<std::string> reserved_top_level_words_no_indent() const = 0;
    // Keywords that begin a new line inside a clause.
    virtual std::vector<std::string> reserved_new_line_words() const = 0;
    // All other reserved words.
    virtual std::vector<std::string> reserved_words() const = 0;
    // Characters besides letters, digits and "_" that may occur in a word.
    virtual std::vector<std::string> special_word_chars() const = 0;
    virtual std::vector<std::string> string_types() const = 0;
    // Texts that open / close a block.
    virtual std::vector<std::string> open_parens() const = 0;
    virtual std::vector<std::string> close_parens() const = 0;
    // Prefixes of numbered or anonymous, and of named placeholders.
    virtual std::vector<std::string> indexed_placeholder_types() const = 0;
    virtual std::vector<std::string> named_placeholder_types() const = 0;
    // Multi-character operators, and single characters that count as operators.
    virtual std::vector<std::string> operators() const = 0;
    // Operators written with no space before or after them.
    virtual std::vector<std::string> dense_operators() const = 0;

protected:
    SQLDialect() = default;

    static std::vector<std::string> make_list(std::initializer_list<const char*> items)
    {
        return std::vector<std::string>(items.begin(), items.end());
    }
};

} // namespace Ostrel
