#include "tokenizer/query_tokenizer.hpp"

#include <cstring>
#include <limits>

namespace Ostrel {

namespace {

bool is_ascii_letter(unsigned char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }
bool is_ascii_digit(unsigned char c) { return c >= '0' && c <= '9'; }

unsigned char ascii_upper(unsigned char c) { return (c >= 'a' && c <= 'z') ? static_cast<unsigned char>(c - 32) : c; }

// ASCII case-insensitive equality with an upper-case word.
bool is_word(std::string_view text, std::string_view upper)
{
    if (text.size() != upper.size())
        return false;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (ascii_upper(static_cast<unsigned char>(text[i])) != static_cast<unsigned char>(upper[i]))
            return false;
    }
    return true;
}

bool same_tag(std::string_view a, std::string_view b)
{
    if (a.size() != b.size())
        return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (ascii_upper(static_cast<unsigned char>(a[i])) != ascii_upper(static_cast<unsigned char>(b[i])))
            return false;
    }
    return true;
}

std::int32_t to_pos(std::size_t offset)
{
    constexpr auto max = static_cast<std::size_t>(std::numeric_limits<std::int32_t>::max());
    return static_cast<std::int32_t>(offset > max ? max : offset);
}

TokenPtr end_token(std::size_t offset) { return Token::create(TokenType::TOKEN_TYPE_SYMBOL, std::string(), to_pos(offset)); }

} // namespace

QueryTokenizer::Rules QueryTokenizer::Rules::for_driver(const std::optional<std::string>& driver_name)
{
    Rules rules;
    if (!driver_name)
        return rules;
    const std::string& name = *driver_name;
    rules.oracle = name == "Oracle";
    rules.snowflake = name == "Snowflake";
    rules.backslash_escapes = name == "MySQL" || name == "MariaDB";
    rules.hash_comments = !(name == "PostgreSQL" || name == "Greenplum" || name == "Cockroach" || name == "Redshift");
    return rules;
}

QueryTokenizer::QueryTokenizer(std::string text, bool oracle, bool snowflake)
    : QueryTokenizer(std::move(text), Rules{oracle, snowflake, false, true})
{
}

QueryTokenizer::QueryTokenizer(std::string text, Rules rules) : owned_(std::move(text)), rules_(rules)
{
    data_ = owned_.data();
    size_ = owned_.size();
}

QueryTokenizer::QueryTokenizer(std::string_view view, Rules rules, std::nullptr_t)
    : data_(view.data()), size_(view.size()), rules_(rules)
{
}

std::vector<TokenPtr> QueryTokenizer::get_tokens()
{
    std::vector<TokenPtr> tokens;
    while (auto end = next_end())
        tokens.push_back(end_token(*end));
    return tokens;
}

TokenPtr QueryTokenizer::get_first_token()
{
    if (auto end = next_end())
        return end_token(*end);
    return nullptr;
}

TokenPtr QueryTokenizer::get_last_token()
{
    std::optional<std::size_t> last;
    while (auto end = next_end())
        last = end;
    return last ? end_token(*last) : nullptr;
}

std::optional<std::size_t> QueryTokenizer::next_end()
{
    while (!at_end()) {
        const std::size_t before = pos_;
        auto end = rules_.oracle ? read_oracle() : read();
        if (end)
            return end;
        if (pos_ == before)
            step(); // every read consumes at least one byte
    }
    return std::nullopt;
}

// ---- moves shared by the rule sets ------------------------------------------

void QueryTokenizer::skip_quoted(unsigned char quote, bool escapes)
{
    step(); // the opening quote
    while (!at_end()) {
        if (!escapes) {
            const void* hit = std::memchr(data_ + pos_, quote, size_ - pos_);
            if (hit == nullptr) {
                pos_ = size_;
                return;
            }
            pos_ = static_cast<std::size_t>(static_cast<const char*>(hit) - data_);
        }
        const unsigned char c = cur();
        if (c == quote) {
            step();
            if (!at_end() && cur() == quote) {
                step(); // a doubled quote stands for one quote inside the string
                continue;
            }
            return;
        }
        if (escapes && c == '\\') {
            step();
            step(); // the escaped byte, whatever it is
            continue;
        }
        step();
    }
}

void QueryTokenizer::skip_to(char byte)
{
    step(); // the opening byte
    if (at_end())
        return;
    const void* hit = std::memchr(data_ + pos_, byte, size_ - pos_);
    pos_ = hit == nullptr ? size_ : static_cast<std::size_t>(static_cast<const char*>(hit) - data_) + 1;
}

void QueryTokenizer::skip_block_comment()
{
    step(); // the "*" of "/*"
    while (!at_end()) {
        const void* hit = std::memchr(data_ + pos_, '*', size_ - pos_);
        if (hit == nullptr) {
            pos_ = size_;
            return;
        }
        pos_ = static_cast<std::size_t>(static_cast<const char*>(hit) - data_) + 1;
        if (cur() == '/' && !at_end()) {
            step();
            return;
        }
    }
}

// Letters, "_" and "-", and digits after the first byte. A "-" that starts
// "--" ends the word: the comment that follows is no part of it.
std::string_view QueryTokenizer::read_word()
{
    const std::size_t start = pos_;
    while (!at_end()) {
        const unsigned char c = cur();
        if (is_ascii_letter(c) || c == '_' || (is_ascii_digit(c) && pos_ > start)) {
            step();
        } else if (c == '-' && !(pos_ + 1 < size_ && data_[pos_ + 1] == '-')) {
            step();
        } else {
            break;
        }
    }
    return std::string_view(data_ + start, pos_ - start);
}

// ---- general rules ----------------------------------------------------------

std::optional<std::size_t> QueryTokenizer::read()
{
    const unsigned char c = cur();
    if (rules_.snowflake && c == '$') {
        snowflake_dollar();
        return std::nullopt;
    }
    switch (c) {
    case '\'':
    case '"':
        skip_quoted(c, rules_.backslash_escapes);
        return std::nullopt;
    case '`':
        skip_quoted(c, false);
        return std::nullopt;
    case '[':
        skip_to(']');
        return std::nullopt;
    case '#':
        if (rules_.hash_comments)
            skip_to('\n');
        else
            step();
        return std::nullopt;
    case '-':
        step();
        if (!at_end() && cur() == '-')
            skip_to('\n');
        return std::nullopt;
    case '/':
        step();
        if (!at_end() && cur() == '*')
            skip_block_comment();
        return std::nullopt;
    case '$':
        dollar_tag();
        return std::nullopt;
    case ';':
        return semicolon();
    case 'B':
    case 'C':
    case 'E':
    case 'b':
    case 'c':
    case 'e':
        return block_word();
    default:
        if (is_ascii_letter(c))
            plain_word();
        else
            step();
        return std::nullopt;
    }
}

std::optional<std::size_t> QueryTokenizer::semicolon()
{
    if (previous_word_ == Word::BEGIN || transaction_begin_)
        --skip_symbol_; // "BEGIN;" starts a transaction, not a block
    transaction_begin_ = false;
    previous_word_ = Word::NONE;
    const std::size_t at = pos_;
    step();
    if (skip_symbol_ == 0)
        return at;
    return std::nullopt;
}

void QueryTokenizer::plain_word()
{
    const auto word = read_word();
    const bool transaction = is_word(word, "TRANSACTION");
    previous_word_ = transaction ? Word::TRANSACTION : Word::OTHER;
    transaction_begin_ = transaction_begin_ && transaction;
}

std::optional<std::size_t> QueryTokenizer::block_word()
{
    const auto word = read_word();
    const bool begin = is_word(word, "BEGIN");
    previous_word_ = begin ? Word::BEGIN : (is_word(word, "TRANSACTION") ? Word::TRANSACTION : Word::OTHER);
    transaction_begin_ = begin;

    // E'...' strings: a backslash escapes the next byte.
    if (word.size() == 1 && (word[0] == 'E' || word[0] == 'e') && cur() == '\'' && !at_end()) {
        skip_quoted('\'', true);
        return std::nullopt;
    }
    if (begin || is_word(word, "CASE")) {
        ++skip_symbol_;
        return std::nullopt;
    }
    if (!is_word(word, "END") || skip_symbol_ <= 0)
        return std::nullopt;

    while (!at_end() && (cur() == ' ' || cur() == '\n' || cur() == '\t'))
        step();
    switch (ascii_upper(cur())) {
    case 'I':
    case 'F':
    case 'W':
    case 'R':
        return std::nullopt; // END IF, END FOR, END WHILE, END REPEAT close no block
    default:
        break;
    }
    --skip_symbol_;
    if (!at_end() && cur() == ';' && skip_symbol_ == 0) {
        const std::size_t at = pos_;
        step();
        return at;
    }
    return std::nullopt;
}

// "$tag$" opens a body that runs to the same tag (compared without regard to
// case): nothing inside it is read. "$1" or "$name" without a closing "$"
// changes nothing, and the byte after it is read normally.
void QueryTokenizer::dollar_tag()
{
    step(); // "$"
    const auto tag = read_word();
    if (at_end() || cur() != '$')
        return;
    step();
    while (!at_end()) {
        const void* hit = std::memchr(data_ + pos_, '$', size_ - pos_);
        if (hit == nullptr) {
            pos_ = size_;
            return;
        }
        pos_ = static_cast<std::size_t>(static_cast<const char*>(hit) - data_) + 1;
        const std::size_t after_dollar = pos_;
        const auto candidate = read_word();
        if (!at_end() && cur() == '$' && same_tag(candidate, tag)) {
            step();
            return;
        }
        pos_ = after_dollar;
    }
}

void QueryTokenizer::snowflake_dollar()
{
    step(); // "$"
    if (!at_end() && cur() == '$') {
        step();
        while (!at_end()) {
            const void* hit = std::memchr(data_ + pos_, '$', size_ - pos_);
            if (hit == nullptr) {
                pos_ = size_;
                return;
            }
            pos_ = static_cast<std::size_t>(static_cast<const char*>(hit) - data_) + 1;
            if (!at_end() && cur() == '$') {
                step();
                return;
            }
        }
        return;
    }
    while (!at_end() && (is_ascii_letter(cur()) || is_ascii_digit(cur()) || cur() == '_'))
        step();
}

// ---- Oracle rules -----------------------------------------------------------

std::string_view QueryTokenizer::read_oracle_word()
{
    const std::size_t start = pos_;
    while (!at_end()) {
        const unsigned char c = cur();
        if (!(is_ascii_letter(c) || is_ascii_digit(c) || c == '_' || c == '$' || c == '#'))
            break;
        step();
    }
    return std::string_view(data_ + start, pos_ - start);
}

void QueryTokenizer::end_oracle_statement()
{
    skip_symbol_ = 0;
    oracle_words_ = 0;
    oracle_create_ = false;
    oracle_pending_block_ = false;
    oracle_package_ = false;
}

std::optional<std::size_t> QueryTokenizer::read_oracle()
{
    const unsigned char c = cur();
    if (c == '\'' || c == '"') {
        skip_quoted(c, false);
    } else if (c == '-') {
        step();
        if (!at_end() && cur() == '-')
            skip_to('\n');
    } else if (c == '/') {
        step();
        if (!at_end() && cur() == '*')
            skip_block_comment();
    } else if (c == ';') {
        const std::size_t at = pos_;
        step();
        if (skip_symbol_ <= 0 && !oracle_pending_block_) {
            end_oracle_statement();
            return at;
        }
    } else if (is_ascii_letter(c)) {
        const auto word = read_oracle_word();
        if ((is_word(word, "Q") || is_word(word, "NQ")) && !at_end() && cur() == '\'')
            skip_alternative_quote();
        else
            note_oracle_word(word);
    } else if (is_ascii_digit(c) || c == '_' || c == '$' || c == '#') {
        read_oracle_word();
    } else {
        step();
    }
    return std::nullopt;
}

void QueryTokenizer::skip_alternative_quote()
{
    step(); // the quote
    if (at_end())
        return;
    const unsigned char open = cur();
    unsigned char close = open;
    switch (open) {
    case '(':
        close = ')';
        break;
    case '<':
        close = '>';
        break;
    case '[':
        close = ']';
        break;
    case '{':
        close = '}';
        break;
    default:
        break;
    }
    step();
    while (!at_end()) {
        if (cur() == close) {
            step();
            if (!at_end() && cur() == '\'') {
                step();
                return;
            }
            continue;
        }
        step();
    }
}

void QueryTokenizer::note_oracle_word(std::string_view word)
{
    // A loop rather than recursion: the name after END is noted as a word of
    // its own, and that name may itself be END.
    while (true) {
        if (oracle_words_ == 0) {
            oracle_create_ = is_word(word, "CREATE");
            if (is_word(word, "DECLARE"))
                oracle_pending_block_ = true;
        } else if (oracle_create_ && oracle_words_ <= 5 && !oracle_pending_block_) {
            if (is_word(word, "FUNCTION") || is_word(word, "PROCEDURE") || is_word(word, "TRIGGER")) {
                oracle_pending_block_ = true;
            } else if (is_word(word, "PACKAGE") || is_word(word, "BODY")) {
                oracle_pending_block_ = true;
                oracle_package_ = true;
            }
        }
        if (oracle_words_ < std::numeric_limits<int>::max())
            ++oracle_words_;

        if (is_word(word, "BEGIN")) {
            if (oracle_pending_block_ && !oracle_package_ && skip_symbol_ == 0)
                oracle_pending_block_ = false; // the body has begun
            ++skip_symbol_;
            return;
        }
        if (is_word(word, "CASE")) {
            ++skip_symbol_;
            return;
        }
        if (!is_word(word, "END"))
            return;

        while (!at_end() && (cur() == ' ' || cur() == '\n' || cur() == '\t' || cur() == '\r'))
            step();
        std::string_view follower;
        if (!at_end() && is_ascii_letter(cur()))
            follower = read_oracle_word();
        if (is_word(follower, "IF") || is_word(follower, "LOOP") || is_word(follower, "WHILE")
            || is_word(follower, "REPEAT"))
            return;
        if (skip_symbol_ >= 1)
            --skip_symbol_;
        else if (oracle_pending_block_ && oracle_package_)
            oracle_pending_block_ = false; // the END of a package or body
        if (follower.empty() || is_word(follower, "CASE"))
            return;
        if ((is_word(follower, "Q") || is_word(follower, "NQ")) && !at_end() && cur() == '\'') {
            skip_alternative_quote();
            return;
        }
        word = follower;
    }
}

} // namespace Ostrel
