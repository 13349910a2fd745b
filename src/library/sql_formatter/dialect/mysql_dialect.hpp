#pragma once

#include "library/sql_formatter/dialect/dialect.hpp"

#include <memory>

namespace Ostrel {

// The vocabulary of MySQL: its clause keywords, reserved words and operators.
class MySQLDialect : public SQLDialect {
public:
    MySQLDialect() = default;
    static std::shared_ptr<MySQLDialect> create() { return std::make_shared<MySQLDialect>(); }

    std::vector<std::string> line_comment_types() const override;
    std::vector<std::string> reserved_select() const override;
    std::vector<std::string> reserved_top_level_words() const override;
    std::vector<std::string> reserved_top_level_words_no_indent() const override;
    std::vector<std::string> reserved_new_line_words() const override;
    std::vector<std::string> reserved_words() const override;
    std::vector<std::string> special_word_chars() const override;
    std::vector<std::string> string_types() const override;
    std::vector<std::string> open_parens() const override;
    std::vector<std::string> close_parens() const override;
    std::vector<std::string> indexed_placeholder_types() const override;
    std::vector<std::string> named_placeholder_types() const override;
    std::vector<std::string> operators() const override;
    std::vector<std::string> dense_operators() const override;
};

} // namespace Ostrel
