#include "tokenizer/stream_statement_scanner.hpp"

#include <cstring>

namespace Ostrel {

namespace {

bool is_letter(int c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }
bool is_digit(int c) { return c >= '0' && c <= '9'; }
char upper(int c) { return static_cast<char>((c >= 'a' && c <= 'z') ? c - 32 : c); }

} // namespace

std::optional<std::size_t> StreamStatementScanner::next_end(std::string_view piece, std::size_t& pos)
{
    const char* data = piece.data();
    const std::size_t size = piece.size();
    const std::size_t start = pos;
    while (pos < size) {
        // Long runs that only look for one byte.
        int target = -1;
        switch (mode_) {
        case Mode::LINE_COMMENT:
            target = '\n';
            break;
        case Mode::BRACKET:
            target = ']';
            break;
        case Mode::BLOCK_COMMENT:
            target = '*';
            break;
        case Mode::DOLLAR_BODY:
            target = '$';
            break;
        case Mode::QUOTED:
            if (!escapes_)
                target = quote_;
            break;
        default:
            break;
        }
        if (target >= 0) {
            const void* hit = std::memchr(data + pos, target, size - pos);
            if (hit == nullptr) {
                pos = size;
                break;
            }
            pos = static_cast<std::size_t>(static_cast<const char*>(hit) - data);
        }

        bool ended = false;
        if (read(static_cast<unsigned char>(data[pos]), ended)) {
            ++pos;
            if (ended) {
                scanned_ += pos - start;
                return pos - 1;
            }
        }
    }
    scanned_ += pos - start;
    return std::nullopt;
}

void StreamStatementScanner::finish()
{
    bool ended = false;
    while (!read(-1, ended)) {
    }
    mode_ = Mode::NORMAL;
}

void StreamStatementScanner::add_word_byte(unsigned char c)
{
    if (word_size_ < word_keep)
        word_[word_size_] = upper(c);
    ++word_size_;
}

bool StreamStatementScanner::word_is(std::string_view upper_word) const
{
    return word_size_ == upper_word.size() && std::memcmp(word_, upper_word.data(), upper_word.size()) == 0;
}

bool StreamStatementScanner::semicolon()
{
    if (previous_word_ == Word::BEGIN || transaction_begin_)
        --skip_symbol_; // "BEGIN;" starts a transaction, not a block
    transaction_begin_ = false;
    previous_word_ = Word::NONE;
    if (skip_symbol_ == 0) {
        code_ = false;
        return true;
    }
    code_ = true;
    return false;
}

bool StreamStatementScanner::end_word(int c)
{
    const char first = word_[0];
    if (first == 'B' || first == 'C' || first == 'E') {
        const bool begin = word_is("BEGIN");
        previous_word_ = begin ? Word::BEGIN : Word::OTHER;
        transaction_begin_ = begin;
        mode_ = Mode::NORMAL;
        if (word_size_ == 1 && first == 'E' && c == '\'') {
            // E'...': a backslash escapes the next byte.
            quote_ = '\'';
            escapes_ = true;
            mode_ = Mode::QUOTED;
            return true;
        }
        if (begin || word_is("CASE")) {
            ++skip_symbol_;
            return false;
        }
        if (word_is("END") && skip_symbol_ > 0)
            mode_ = Mode::END_BLANKS;
        return false;
    }
    const bool transaction = word_is("TRANSACTION");
    previous_word_ = transaction ? Word::TRANSACTION : Word::OTHER;
    transaction_begin_ = transaction_begin_ && transaction;
    mode_ = Mode::NORMAL;
    return false;
}

bool StreamStatementScanner::read(int c, bool& ended)
{
    switch (mode_) {
    case Mode::NORMAL:
        switch (c) {
        case -1:
        case ' ':
        case '\t':
        case '\n':
        case '\r':
        case '\v':
        case '\f':
            return true;
        case '\'':
        case '"':
        case '`':
            code_ = true;
            quote_ = static_cast<unsigned char>(c);
            escapes_ = false;
            mode_ = Mode::QUOTED;
            return true;
        case '[':
            code_ = true;
            mode_ = Mode::BRACKET;
            return true;
        case '#':
            mode_ = Mode::LINE_COMMENT;
            return true;
        case '-':
            mode_ = Mode::DASH;
            return true;
        case '/':
            mode_ = Mode::SLASH;
            return true;
        case '$':
            code_ = true;
            tag_.clear();
            mode_ = Mode::DOLLAR_TAG;
            return true;
        case ';':
            ended = semicolon();
            return true;
        default:
            code_ = true;
            if (is_letter(c)) {
                word_size_ = 0;
                add_word_byte(static_cast<unsigned char>(c));
                mode_ = Mode::WORD;
            }
            return true;
        }

    case Mode::DASH:
        if (c == '-') {
            mode_ = Mode::LINE_COMMENT;
            return true;
        }
        code_ = true;
        mode_ = Mode::NORMAL;
        return false;

    case Mode::SLASH:
        if (c == '*') {
            mode_ = Mode::BLOCK_COMMENT;
            return true;
        }
        code_ = true;
        mode_ = Mode::NORMAL;
        return false;

    case Mode::LINE_COMMENT:
        if (c == '\n')
            mode_ = Mode::NORMAL;
        return true;

    case Mode::BRACKET:
        if (c == ']')
            mode_ = Mode::NORMAL;
        return true;

    case Mode::QUOTED:
        if (c == quote_)
            mode_ = Mode::QUOTE_END;
        else if (escapes_ && c == '\\')
            mode_ = Mode::QUOTED_ESCAPE;
        return true;

    case Mode::QUOTED_ESCAPE:
        mode_ = Mode::QUOTED;
        return true;

    case Mode::QUOTE_END:
        if (c == quote_) {
            mode_ = Mode::QUOTED; // a doubled quote stands for one quote
            return true;
        }
        mode_ = Mode::NORMAL;
        return false;

    case Mode::BLOCK_COMMENT:
        if (c == '*')
            mode_ = Mode::BLOCK_STAR;
        return true;

    case Mode::BLOCK_STAR:
        if (c == '/')
            mode_ = Mode::NORMAL;
        else if (c != '*')
            mode_ = Mode::BLOCK_COMMENT;
        return true;

    case Mode::WORD:
        if (is_letter(c) || is_digit(c) || c == '_') {
            add_word_byte(static_cast<unsigned char>(c));
            return true;
        }
        if (c == '-') {
            mode_ = Mode::WORD_DASH;
            return true;
        }
        return end_word(c);

    case Mode::WORD_DASH:
        if (c == '-') {
            // "--" starts a comment: the word ended before the first dash,
            // which is read now in the mode that the word left.
            end_word('-');
            bool dash_ended = false;
            while (!read('-', dash_ended)) {
            }
            return false;
        }
        add_word_byte('-');
        mode_ = Mode::WORD;
        return false;

    case Mode::END_BLANKS:
        if (c == ' ' || c == '\n' || c == '\t')
            return true;
        mode_ = Mode::NORMAL;
        switch (upper(c)) {
        case 'I':
        case 'F':
        case 'W':
        case 'R':
            return false; // END IF, END FOR, END WHILE, END REPEAT close no block
        default:
            break;
        }
        --skip_symbol_;
        if (c == ';' && skip_symbol_ == 0) {
            code_ = false;
            ended = true;
            return true;
        }
        return c < 0;

    case Mode::DOLLAR_TAG:
        if (c == '$') {
            mode_ = Mode::DOLLAR_BODY;
            return true;
        }
        if (c == '-') {
            mode_ = Mode::DOLLAR_TAG_DASH;
            return true;
        }
        if (is_letter(c) || c == '_' || (is_digit(c) && !tag_.empty())) {
            tag_ += upper(c);
            return true;
        }
        mode_ = Mode::NORMAL; // "$1", "$name": no body
        return false;

    case Mode::DOLLAR_TAG_DASH:
        if (c == '-') {
            mode_ = Mode::DASH; // the tag ended before "--"
            return false;
        }
        tag_ += '-';
        mode_ = Mode::DOLLAR_TAG;
        return false;

    case Mode::DOLLAR_BODY:
        if (c == '$') {
            candidate_size_ = 0;
            candidate_matches_ = true;
            mode_ = Mode::DOLLAR_CANDIDATE;
        }
        return true;

    case Mode::DOLLAR_CANDIDATE:
        if (c < 0)
            return true;
        if (c == '-') {
            mode_ = Mode::DOLLAR_CANDIDATE_DASH;
            return true;
        }
        if (is_letter(c) || c == '_' || (is_digit(c) && candidate_size_ > 0)) {
            candidate_matches_ = candidate_matches_ && candidate_size_ < tag_.size() && tag_[candidate_size_] == upper(c);
            ++candidate_size_;
            return true;
        }
        if (c == '$') {
            if (candidate_matches_ && candidate_size_ == tag_.size()) {
                mode_ = Mode::NORMAL; // the body is closed
            } else {
                candidate_size_ = 0; // this "$" may open the closing tag
                candidate_matches_ = true;
            }
            return true;
        }
        mode_ = Mode::DOLLAR_BODY;
        return true;

    case Mode::DOLLAR_CANDIDATE_DASH:
        if (c < 0)
            return true;
        if (c == '-') {
            mode_ = Mode::DOLLAR_BODY;
            return true;
        }
        candidate_matches_ = candidate_matches_ && candidate_size_ < tag_.size() && tag_[candidate_size_] == '-';
        ++candidate_size_;
        mode_ = Mode::DOLLAR_CANDIDATE;
        return false;
    }
    return true;
}

} // namespace Ostrel
