#include "services/unconditional_write_lexer.hpp"

#include <glib.h>

#include <climits>
#include <cstring>

namespace Ostrel::Services {

namespace {

GType register_enum(const char* name, const GEnumValue* values)
{
    static_assert(sizeof(GType) >= sizeof(gsize));
    return g_enum_register_static(name, values);
}

} // namespace

GType unconditional_write_detector_dialect_get_type()
{
    static gsize type_id = 0;
    if (g_once_init_enter(&type_id)) {
        static const GEnumValue values[] = {
            {OSTREL_SERVICES_UNCONDITIONAL_WRITE_DETECTOR_DIALECT_MYSQL,
             "OSTREL_SERVICES_UNCONDITIONAL_WRITE_DETECTOR_DIALECT_MYSQL", "mysql"},
            {OSTREL_SERVICES_UNCONDITIONAL_WRITE_DETECTOR_DIALECT_POSTGRESQL,
             "OSTREL_SERVICES_UNCONDITIONAL_WRITE_DETECTOR_DIALECT_POSTGRESQL", "postgresql"},
            {OSTREL_SERVICES_UNCONDITIONAL_WRITE_DETECTOR_DIALECT_SQL_SERVER,
             "OSTREL_SERVICES_UNCONDITIONAL_WRITE_DETECTOR_DIALECT_SQL_SERVER", "sql-server"},
            {OSTREL_SERVICES_UNCONDITIONAL_WRITE_DETECTOR_DIALECT_SQLITE,
             "OSTREL_SERVICES_UNCONDITIONAL_WRITE_DETECTOR_DIALECT_SQLITE", "sqlite"},
            {OSTREL_SERVICES_UNCONDITIONAL_WRITE_DETECTOR_DIALECT_DUCKDB,
             "OSTREL_SERVICES_UNCONDITIONAL_WRITE_DETECTOR_DIALECT_DUCKDB", "duckdb"},
            {OSTREL_SERVICES_UNCONDITIONAL_WRITE_DETECTOR_DIALECT_ATHENA,
             "OSTREL_SERVICES_UNCONDITIONAL_WRITE_DETECTOR_DIALECT_ATHENA", "athena"},
            {0, nullptr, nullptr},
        };
        g_once_init_leave(&type_id, register_enum("OstrelServicesUnconditionalWriteDetectorDialect", values));
    }
    return type_id;
}

GType unconditional_write_token_kind_get_type()
{
    static gsize type_id = 0;
    if (g_once_init_enter(&type_id)) {
        static const GEnumValue values[] = {
            {OSTREL_SERVICES_UNCONDITIONAL_WRITE_TOKEN_KIND_QUOTED,
             "OSTREL_SERVICES_UNCONDITIONAL_WRITE_TOKEN_KIND_QUOTED", "quoted"},
            {OSTREL_SERVICES_UNCONDITIONAL_WRITE_TOKEN_KIND_VARIABLE,
             "OSTREL_SERVICES_UNCONDITIONAL_WRITE_TOKEN_KIND_VARIABLE", "variable"},
            {OSTREL_SERVICES_UNCONDITIONAL_WRITE_TOKEN_KIND_WORD, "OSTREL_SERVICES_UNCONDITIONAL_WRITE_TOKEN_KIND_WORD",
             "word"},
            {OSTREL_SERVICES_UNCONDITIONAL_WRITE_TOKEN_KIND_FUNCTION,
             "OSTREL_SERVICES_UNCONDITIONAL_WRITE_TOKEN_KIND_FUNCTION", "function"},
            {OSTREL_SERVICES_UNCONDITIONAL_WRITE_TOKEN_KIND_OTHER, "OSTREL_SERVICES_UNCONDITIONAL_WRITE_TOKEN_KIND_OTHER",
             "other"},
            {0, nullptr, nullptr},
        };
        g_once_init_leave(&type_id, register_enum("OstrelServicesUnconditionalWriteTokenKind", values));
    }
    return type_id;
}

UnconditionalWriteTokenList UnconditionalWriteLexer::tokenize(std::string_view text,
                                                              UnconditionalWriteDetectorDialect dialect)
{
    UnconditionalWriteLexer lexer(text, dialect);
    lexer.scan();
    return lexer.take_tokens();
}

UnconditionalWriteLexer::UnconditionalWriteLexer(std::string_view text, UnconditionalWriteDetectorDialect dialect)
    : dialect_(dialect)
    , text_(text)
    , dollar_in_words_(dialect == OSTREL_SERVICES_UNCONDITIONAL_WRITE_DETECTOR_DIALECT_POSTGRESQL ||
                       dialect == OSTREL_SERVICES_UNCONDITIONAL_WRITE_DETECTOR_DIALECT_DUCKDB)
{
    if (text_.size() > static_cast<size_t>(INT32_MAX)) {
        g_warning("UnconditionalWriteLexer: text longer than 2 GiB, reading only its first 2 GiB");
        text_ = text_.substr(0, static_cast<size_t>(INT32_MAX));
    }
    length_ = static_cast<int32_t>(text_.size());
    tokens_.reserve(4);
}

void UnconditionalWriteLexer::add(UnconditionalWriteTokenKind kind, int32_t start, int32_t end)
{
    tokens_.push_back({kind, start, end});
    if (dialect_ == OSTREL_SERVICES_UNCONDITIONAL_WRITE_DETECTOR_DIALECT_POSTGRESQL) {
        bool body_keyword = false;
        if (kind == OSTREL_SERVICES_UNCONDITIONAL_WRITE_TOKEN_KIND_WORD && end - start == 2) {
            const unsigned char a = static_cast<unsigned char>(g_ascii_tolower(static_cast<char>(at(start))));
            const unsigned char b = static_cast<unsigned char>(g_ascii_tolower(static_cast<char>(at(start + 1))));
            body_keyword = (a == 'a' && b == 's') || (a == 'd' && b == 'o');
        }
        after_body_keyword_ = body_keyword;
    }
}

void UnconditionalWriteLexer::add_quoted(int32_t start, int32_t end)
{
    add(OSTREL_SERVICES_UNCONDITIONAL_WRITE_TOKEN_KIND_QUOTED, start, end);
    position_ = end;
}

int32_t UnconditionalWriteLexer::skip_quoted(int32_t start, unsigned char quote, bool escapes, bool doubling) const
{
    int32_t i = start + 1;
    if (!escapes) {
        // Fast path: jump from quote to quote.
        while (i < length_) {
            const void* hit = std::memchr(text_.data() + i, quote, static_cast<size_t>(length_ - i));
            if (!hit)
                return length_;
            i = static_cast<int32_t>(static_cast<const char*>(hit) - text_.data());
            if (doubling && i + 1 < length_ && at(i + 1) == quote) {
                i += 2;
                continue;
            }
            return i + 1;
        }
        return length_;
    }
    while (i < length_) {
        const unsigned char b = at(i);
        if (b == '\\') {
            i += 2;
        } else if (b == quote) {
            if (doubling && i + 1 < length_ && at(i + 1) == quote)
                i += 2;
            else
                return i + 1;
        } else {
            i += 1;
        }
    }
    return length_;
}

bool UnconditionalWriteLexer::starts_dash_comment() const
{
    if (!is_mysql())
        return true;
    return position_ + 2 < length_ && is_space(at(position_ + 2));
}

void UnconditionalWriteLexer::skip_line_comment()
{
    while (position_ < length_ && at(position_) != '\n' && at(position_) != '\r')
        position_ += 1;
}

void UnconditionalWriteLexer::skip_block_comment()
{
    const bool nesting = dialect_ == OSTREL_SERVICES_UNCONDITIONAL_WRITE_DETECTOR_DIALECT_POSTGRESQL ||
        dialect_ == OSTREL_SERVICES_UNCONDITIONAL_WRITE_DETECTOR_DIALECT_SQL_SERVER;
    int depth = 1;
    int32_t i = position_ + 2;
    while (i < length_) {
        const unsigned char b = at(i);
        if (b == '*' && i + 1 < length_ && at(i + 1) == '/') {
            if (depth == 1) {
                position_ = i + 2;
                return;
            }
            depth -= 1;
            i += 2;
        } else if (nesting && b == '/' && i + 1 < length_ && at(i + 1) == '*') {
            depth += 1;
            i += 2;
        } else {
            i += 1;
        }
    }
    position_ = length_;
}

void UnconditionalWriteLexer::read_word()
{
    const int32_t start = position_;

    // A variable: @name or @@name.
    int32_t v = start;
    if (at(start) == '@') {
        const int32_t name_start = (start + 1 < length_ && at(start + 1) == '@') ? start + 2 : start + 1;
        int32_t n = name_start;
        while (n < length_ && ((is_word_char(at(n)) && at(n) != '@') || at(n) == '$'))
            n += 1;
        if (n > name_start)
            v = n;
    }

    int32_t w = start;
    while (w < length_ && is_word_part(at(w)))
        w += 1;

    if (v > start && v >= w) {
        add(OSTREL_SERVICES_UNCONDITIONAL_WRITE_TOKEN_KIND_VARIABLE, start, v);
        position_ = v;
        return;
    }

    position_ = w;
    const int32_t run = w - start;

    // E'...': a PostgreSQL string with backslash escapes.
    if (dialect_ == OSTREL_SERVICES_UNCONDITIONAL_WRITE_DETECTOR_DIALECT_POSTGRESQL && run == 1 &&
        (at(start) == 'E' || at(start) == 'e') && w < length_ && at(w) == '\'') {
        add(OSTREL_SERVICES_UNCONDITIONAL_WRITE_TOKEN_KIND_WORD, start, w);
        add_quoted(w, skip_quoted(w, '\'', true, true));
        return;
    }

    // DELIMITER directive of the MySQL client.
    if (is_mysql() && run == 9 && w < length_ && is_space(at(w)) &&
        g_ascii_strncasecmp(text_.data() + start, "delimiter", 9) == 0) {
        int32_t e = w;
        while (e < length_ && is_space(at(e)))
            e += 1;
        add(OSTREL_SERVICES_UNCONDITIONAL_WRITE_TOKEN_KIND_FUNCTION, start, e);
        position_ = e;
        return;
    }

    add(OSTREL_SERVICES_UNCONDITIONAL_WRITE_TOKEN_KIND_WORD, start, w);
}

bool UnconditionalWriteLexer::read_dollar()
{
    if (dialect_ == OSTREL_SERVICES_UNCONDITIONAL_WRITE_DETECTOR_DIALECT_ATHENA) {
        int32_t i = position_ + 1;
        while (i < length_ && is_word_char(at(i)))
            i += 1;
        if (i < length_ && at(i) == '$') {
            add(OSTREL_SERVICES_UNCONDITIONAL_WRITE_TOKEN_KIND_FUNCTION, position_, i + 1);
            position_ = i + 1;
            return true;
        }
        return false;
    }
    if (!dollar_in_words_)
        return false;

    int32_t i = position_ + 1;
    if (i < length_ && is_tag_start(at(i))) {
        while (i < length_ && (is_tag_start(at(i)) || (at(i) >= '0' && at(i) <= '9')))
            i += 1;
    }
    if (!(i < length_ && at(i) == '$'))
        return false;

    const int32_t start = position_;
    const std::string_view tag = text_.substr(static_cast<size_t>(start), static_cast<size_t>(i + 1 - start));
    position_ = i + 1;

    if (dialect_ == OSTREL_SERVICES_UNCONDITIONAL_WRITE_DETECTOR_DIALECT_POSTGRESQL) {
        if (!body_tag_.empty() && tag == body_tag_) {
            body_tag_.clear();
            add(OSTREL_SERVICES_UNCONDITIONAL_WRITE_TOKEN_KIND_FUNCTION, start, position_);
            return true;
        }
        if (body_tag_.empty() && after_body_keyword_) {
            body_tag_.assign(tag);
            add(OSTREL_SERVICES_UNCONDITIONAL_WRITE_TOKEN_KIND_FUNCTION, start, position_);
            return true;
        }
    }

    const size_t close = text_.find(tag, static_cast<size_t>(position_));
    position_ = close == std::string_view::npos ? length_ : static_cast<int32_t>(close + tag.size());
    add(OSTREL_SERVICES_UNCONDITIONAL_WRITE_TOKEN_KIND_QUOTED, start, position_);
    return true;
}

void UnconditionalWriteLexer::scan()
{
    const bool mysql = is_mysql();
    const bool backtick = mysql || dialect_ == OSTREL_SERVICES_UNCONDITIONAL_WRITE_DETECTOR_DIALECT_SQLITE;
    const bool brackets = dialect_ == OSTREL_SERVICES_UNCONDITIONAL_WRITE_DETECTOR_DIALECT_SQL_SERVER ||
        dialect_ == OSTREL_SERVICES_UNCONDITIONAL_WRITE_DETECTOR_DIALECT_SQLITE;

    while (position_ < length_) {
        const unsigned char c = at(position_);
        const unsigned char next = position_ + 1 < length_ ? at(position_ + 1) : 0;

        if (is_space(c)) {
            position_ += 1;
        } else if (c == '/' && next == '*') {
            skip_block_comment();
        } else if (c == '-' && next == '-' && starts_dash_comment()) {
            skip_line_comment();
        } else if (c == '#' && mysql) {
            skip_line_comment();
        } else if (c == '\'' || c == '"') {
            add_quoted(position_, skip_quoted(position_, c, mysql, !mysql));
        } else if (c == '`' && backtick) {
            add_quoted(position_, skip_quoted(position_, '`', false, true));
        } else if (c == '[' && brackets) {
            add_quoted(position_,
                       skip_quoted(position_, ']', false,
                                   dialect_ == OSTREL_SERVICES_UNCONDITIONAL_WRITE_DETECTOR_DIALECT_SQL_SERVER));
        } else if (c == '$' && read_dollar()) {
            // read_dollar added its token.
        } else if (c == '@' || is_word_char(c)) {
            read_word();
        } else {
            add(OSTREL_SERVICES_UNCONDITIONAL_WRITE_TOKEN_KIND_OTHER, position_, position_ + 1);
            position_ += 1;
        }
    }
}

} // namespace Ostrel::Services
