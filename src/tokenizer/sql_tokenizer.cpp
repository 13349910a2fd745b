#include "tokenizer/sql_tokenizer.hpp"

#include <array>

namespace Ostrel {

namespace {

std::string upper_case(const std::string& text)
{
    bool ascii = true;
    for (const char c : text) {
        if (static_cast<unsigned char>(c) >= 0x80) {
            ascii = false;
            break;
        }
    }
    if (ascii) {
        std::string upper = text;
        for (char& c : upper) {
            if (c >= 'a' && c <= 'z')
                c = static_cast<char>(c - 32);
        }
        return upper;
    }
    gchar* upper = g_utf8_strup(text.data(), static_cast<gssize>(text.size()));
    std::string result = upper ? upper : text;
    g_free(upper);
    return result;
}

// Operators in every dialect.
constexpr std::array<std::string_view, 4> comparison_operators = {"<=", ">=", "<>", "!="};

} // namespace

std::shared_ptr<SQLTokenizer> SQLTokenizer::create(std::shared_ptr<SQLDialect> dialect)
{
    if (!dialect) {
        g_warning("SQLTokenizer: a dialect is required");
        return nullptr;
    }
    return std::make_shared<SQLTokenizer>(std::move(dialect));
}

SQLTokenizer::SQLTokenizer(std::shared_ptr<SQLDialect> dialect) : dialect_(std::move(dialect))
{
    if (!dialect_) {
        g_warning("SQLTokenizer: a dialect is required");
        return;
    }
    // The lists in the order they are asked: the first that holds a text
    // gives its kind.
    const std::pair<std::vector<std::string>, TokenType> lists[] = {
        {dialect_->open_parens(), TokenType::TOKEN_TYPE_OPEN_PAREN},
        {dialect_->close_parens(), TokenType::TOKEN_TYPE_CLOSE_PAREN},
        {dialect_->reserved_select(), TokenType::TOKEN_TYPE_RESERVED_TOP_LEVEL},
        {dialect_->reserved_top_level_words(), TokenType::TOKEN_TYPE_RESERVED_TOP_LEVEL},
        {dialect_->reserved_new_line_words(), TokenType::TOKEN_TYPE_RESERVED_NEWLINE},
        {dialect_->reserved_top_level_words_no_indent(), TokenType::TOKEN_TYPE_RESERVED_TOP_LEVEL_NO_INDENT},
        {dialect_->reserved_words(), TokenType::TOKEN_TYPE_RESERVED},
    };
    for (const auto& [entries, kind] : lists) {
        for (const auto& entry : entries) {
            reserved_.emplace(entry, kind);
            const auto space = entry.find(' ');
            if (space != std::string::npos)
                phrase_starts_.insert(entry.substr(0, space));
        }
    }
    for (auto& op : dialect_->operators()) {
        longest_operator_ = std::max(longest_operator_, op.size());
        operators_.insert(std::move(op));
    }
}

bool SQLTokenizer::reserved_kind(const std::string& text, TokenType* kind) const
{
    const auto found = reserved_.find(upper_case(text));
    if (found == reserved_.end())
        return false;
    *kind = found->second;
    return true;
}

TokenPtr SQLTokenizer::read_word(gunichar)
{
    read_while(is_word_char);
    const std::string word = string_builder_;
    const std::int32_t word_end = current_pos_;

    // Phrases of up to four words: the longest reserved one wins.
    if (phrase_starts_.count(upper_case(word)) != 0) {
        std::array<std::string, 3> ahead;
        std::array<std::int32_t, 3> ahead_end{};
        for (std::size_t i = 0; i < ahead.size(); ++i) {
            string_builder_.clear();
            read_while(is_blank_run);
            string_builder_.clear();
            read_while(is_word_char);
            ahead[i] = string_builder_;
            ahead_end[i] = current_pos_;
        }
        move_to(word_end);
        for (std::size_t n = ahead.size(); n >= 1; --n) {
            std::string phrase = word;
            for (std::size_t i = 0; i < n; ++i) {
                phrase += ' ';
                phrase += ahead[i];
            }
            TokenType kind;
            if (reserved_kind(phrase, &kind)) {
                move_to(ahead_end[n - 1]);
                return Token::create(kind, phrase, word_end);
            }
        }
        string_builder_ = word;
    }

    TokenType kind;
    if (reserved_kind(word, &kind))
        return Token::create(kind, word, word_end);
    return Token::create(TokenType::TOKEN_TYPE_WORD, word, word_end);
}

TokenPtr SQLTokenizer::read_dollar(gunichar)
{
    read_while(is_word_char);
    return make_token(TokenType::TOKEN_TYPE_PLACEHOLDER);
}

TokenPtr SQLTokenizer::read_other(gunichar c)
{
    const std::int32_t start = current_pos_;
    std::int32_t first_length = 1;
    char_at(start, &first_length);

    read_while([](gunichar n) { return !(is_letter(n) || is_digit(n) || is_mark(n) || n == '_' || is_white_space(n)); });
    const std::string run = string_builder_;
    move_to(start);

    // Longest first; nothing longer than the longest operator can match.
    std::size_t candidate = std::min(run.size(), longest_operator_);
    for (; candidate > static_cast<std::size_t>(first_length); --candidate) {
        const std::string text = run.substr(0, candidate);
        if (!g_utf8_validate(text.data(), static_cast<gssize>(text.size()), nullptr))
            continue;
        bool known = operators_.count(text) != 0;
        for (const auto op : comparison_operators)
            known = known || text == op;
        if (known) {
            move_to(start + static_cast<std::int32_t>(candidate) - first_length);
            return Token::create(TokenType::TOKEN_TYPE_OPERATOR, text, current_pos_);
        }
    }
    const std::string single = run.substr(0, static_cast<std::size_t>(first_length));
    (void)c;
    const auto type = operators_.count(single) != 0 ? TokenType::TOKEN_TYPE_OPERATOR : TokenType::TOKEN_TYPE_OTHER;
    return Token::create(type, single, start);
}

} // namespace Ostrel
