#pragma once

#include "library/sql_formatter/dialect/dialect.hpp"

#include <memory>

namespace Ostrel {

// The vocabulary of MariaDB: the MySQL lists with its own reserved words.
class MariaDBDialect : public SQLDialect {
public:
    MariaDBDialect() = default;
    static std::shared_ptr<MariaDBDialect> create() { return std::make_shared<MariaDBDialect>(); }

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
