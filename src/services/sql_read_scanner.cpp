#include "services/sql_read_scanner.hpp"

#include <glib.h>

#include <algorithm>
#include <cstring>
#include <unordered_map>

namespace Ostrel::Services {

namespace {

bool is_ascii_digit(unsigned char c)
{
    return c >= '0' && c <= '9';
}

bool is_ascii_alpha(unsigned char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

bool is_blank(unsigned char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v';
}

std::string_view trim(std::string_view text)
{
    size_t begin = 0;
    size_t end = text.size();
    while (begin < end && is_blank(static_cast<unsigned char>(text[begin])))
        ++begin;
    while (end > begin && is_blank(static_cast<unsigned char>(text[end - 1])))
        --end;
    return text.substr(begin, end - begin);
}

// Reads one character at `i` (advancing it): its lower-cased code point and
// whether it belongs to a word. Invalid UTF-8 counts as one non-word byte.
gunichar next_char(std::string_view text, size_t& i, bool& word_char, bool letters_only)
{
    const auto c = static_cast<unsigned char>(text[i]);
    if (c < 0x80) {
        ++i;
        word_char = is_ascii_alpha(c) || (!letters_only && (is_ascii_digit(c) || c == '_'));
        return static_cast<gunichar>(g_ascii_tolower(static_cast<char>(c)));
    }
    const char* p = text.data() + i;
    const gunichar u = g_utf8_get_char_validated(p, static_cast<gssize>(text.size() - i));
    if (u == static_cast<gunichar>(-1) || u == static_cast<gunichar>(-2)) {
        ++i;
        word_char = false;
        return 0xFFFD;
    }
    i = static_cast<size_t>(g_utf8_next_char(p) - text.data());
    word_char = letters_only ? g_unichar_isalpha(u) : (g_unichar_isalnum(u) || u == '_');
    return g_unichar_tolower(u);
}

// Calls `each` with every word of the text, lower-cased; stops when it
// answers true and gives that answer.
template <typename Each>
bool for_each_word(std::string_view text, bool letters_only, Each&& each)
{
    std::string word;
    size_t i = 0;
    while (i < text.size()) {
        bool word_char = false;
        const gunichar u = next_char(text, i, word_char, letters_only);
        if (word_char) {
            if (u < 0x80) {
                word.push_back(static_cast<char>(u));
            } else {
                char buffer[6];
                word.append(buffer, static_cast<size_t>(g_unichar_to_utf8(u, buffer)));
            }
            continue;
        }
        if (!word.empty()) {
            if (each(word))
                return true;
            word.clear();
        }
    }
    return !word.empty() && each(word);
}

// The first word: the longest run of letters at the very start, lower-cased.
std::string first_word(std::string_view query)
{
    std::string word;
    size_t i = 0;
    while (i < query.size()) {
        bool word_char = false;
        const gunichar u = next_char(query, i, word_char, true);
        if (!word_char)
            break;
        char buffer[6];
        word.append(buffer, static_cast<size_t>(g_unichar_to_utf8(u, buffer)));
    }
    return word;
}

bool contains_ci(std::string_view text, std::string_view lower)
{
    if (text.size() < lower.size())
        return false;
    for (size_t p = 0; p + lower.size() <= text.size(); ++p) {
        size_t k = 0;
        while (k < lower.size() && g_ascii_tolower(text[p + k]) == lower[k])
            ++k;
        if (k == lower.size())
            return true;
    }
    return false;
}

} // namespace

GType sql_read_scanner_dialect_get_type()
{
    static gsize type_id = 0;
    if (g_once_init_enter(&type_id)) {
        static const GEnumValue values[] = {
            {OSTREL_SERVICES_SQL_READ_SCANNER_DIALECT_POSTGRESQL, "OSTREL_SERVICES_SQL_READ_SCANNER_DIALECT_POSTGRESQL",
             "postgresql"},
            {OSTREL_SERVICES_SQL_READ_SCANNER_DIALECT_MYSQL, "OSTREL_SERVICES_SQL_READ_SCANNER_DIALECT_MYSQL", "mysql"},
            {OSTREL_SERVICES_SQL_READ_SCANNER_DIALECT_SQL_SERVER, "OSTREL_SERVICES_SQL_READ_SCANNER_DIALECT_SQL_SERVER",
             "sql-server"},
            {OSTREL_SERVICES_SQL_READ_SCANNER_DIALECT_SQLITE, "OSTREL_SERVICES_SQL_READ_SCANNER_DIALECT_SQLITE",
             "sqlite"},
            {OSTREL_SERVICES_SQL_READ_SCANNER_DIALECT_CLICKHOUSE, "OSTREL_SERVICES_SQL_READ_SCANNER_DIALECT_CLICKHOUSE",
             "clickhouse"},
            {OSTREL_SERVICES_SQL_READ_SCANNER_DIALECT_CASSANDRA, "OSTREL_SERVICES_SQL_READ_SCANNER_DIALECT_CASSANDRA",
             "cassandra"},
            {OSTREL_SERVICES_SQL_READ_SCANNER_DIALECT_GENERIC, "OSTREL_SERVICES_SQL_READ_SCANNER_DIALECT_GENERIC",
             "generic"},
            {0, nullptr, nullptr},
        };
        g_once_init_leave(&type_id, g_enum_register_static("OstrelServicesSQLReadScannerDialect", values));
    }
    return type_id;
}

const std::vector<std::string_view>& SQLReadScanner::write_keywords()
{
    static const std::vector<std::string_view> words = {"insert", "update", "delete", "create", "alter", "drop",
                                                        "truncate", "grant", "revoke", "set", "merge", "into"};
    return words;
}

const std::vector<std::string_view>& SQLReadScanner::sql_server_write_keywords()
{
    static const std::vector<std::string_view> words = {
        "exec", "execute", "deny", "backup", "restore", "dbcc", "kill", "shutdown", "reconfigure",
        "bulk", "enable", "disable", "updatetext", "writetext", "receive", "send"};
    return words;
}

const std::vector<std::string_view>& SQLReadScanner::data_changing_words()
{
    static const std::vector<std::string_view> words = {"insert", "update", "delete", "merge", "truncate",
                                                        "drop", "alter", "create", "into", "call",
                                                        "exec", "execute", "grant", "revoke"};
    return words;
}

bool SQLReadScanner::has_any_word(std::string_view text, const std::vector<std::string_view>& words)
{
    return for_each_word(text, false, [&words](const std::string& word) {
        return std::find(words.begin(), words.end(), std::string_view(word)) != words.end();
    });
}

std::string SQLReadScanner::trim_with_clause(std::string_view query)
{
    int depth = 0;
    for (size_t i = 0; i < query.size(); ++i) {
        const char c = query[i];
        if (c == '(') {
            ++depth;
        } else if (c == ')') {
            --depth;
            if (depth == 0) {
                size_t k = i + 1;
                while (k < query.size() && is_blank(static_cast<unsigned char>(query[k])))
                    ++k;
                if (k < query.size() && query[k] == ',')
                    continue;
                return std::string(trim(query.substr(i + 1)));
            }
        }
    }
    return std::string(query);
}

bool SQLReadScanner::statement_is_read(std::string_view query)
{
    std::string word = first_word(query);
    if (word == "with") {
        if (has_any_word(query, data_changing_words()))
            return false;
        word = first_word(trim_with_clause(query));
    }
    if (word == "explain" && (contains_ci(query, "analyze") || contains_ci(query, "analyse")) &&
        has_any_word(query, data_changing_words()))
        return false;
    return word == "select" || word == "explain" || word == "show";
}

bool SQLReadScanner::calls_writing_function(std::string_view normalised)
{
    // Built-in functions that change data, sequences, settings, files or the
    // server's state, or that run SQL text of their own.
    static const std::vector<std::string_view> functions = {
        // sequences and settings
        "nextval", "setval", "set_config",
        // sessions and the server
        "pg_terminate_backend", "pg_cancel_backend", "pg_reload_conf", "pg_rotate_logfile", "pg_switch_wal",
        "pg_switch_xlog", "pg_create_restore_point", "pg_promote", "pg_start_backup", "pg_stop_backup",
        "pg_backup_start", "pg_backup_stop", "pg_wal_replay_pause", "pg_wal_replay_resume", "pg_notify",
        "pg_logical_emit_message", "pg_create_physical_replication_slot", "pg_create_logical_replication_slot",
        "pg_drop_replication_slot", "pg_copy_physical_replication_slot", "pg_copy_logical_replication_slot",
        "pg_replication_slot_advance", "pg_replication_origin_create", "pg_replication_origin_drop",
        "pg_import_system_collations", "pg_stat_reset", "pg_stat_reset_shared",
        "pg_stat_reset_single_table_counters", "pg_stat_reset_single_function_counters", "pg_stat_reset_slru",
        "pg_stat_reset_replication_slot", "pg_stat_reset_subscription_stats", "pg_stat_statements_reset",
        // large objects and files
        "lo_create", "lo_creat", "lo_import", "lo_export", "lo_unlink", "lo_put", "lo_from_bytea", "lo_truncate",
        "lo_truncate64", "lowrite", "pg_file_write", "pg_file_rename", "pg_file_unlink", "pg_file_sync",
        "writefile", "load_extension", "fts3_tokenizer",
        // SQL run from a text
        "dblink", "dblink_exec", "dblink_send_query", "dblink_open", "query_to_xml", "query_to_xmlschema",
        "query_to_xml_and_xmlschema", "cursor_to_xml",
    };
    size_t i = 0;
    const size_t n = normalised.size();
    while (i < n) {
        const auto c = static_cast<unsigned char>(normalised[i]);
        const bool quoted_name = c == '"' && i + 1 < n && normalised[i + 1] == '"';
        size_t end = i;
        std::string word;
        if (quoted_name) {
            end = i + 2;
        } else if (is_ascii_alpha(c) || c == '_' || c >= 0x80) {
            while (end < n) {
                const auto b = static_cast<unsigned char>(normalised[end]);
                if (!(is_ascii_alpha(b) || is_ascii_digit(b) || b == '_' || b == '$' || b >= 0x80))
                    break;
                word.push_back(g_ascii_tolower(static_cast<char>(b)));
                ++end;
            }
        } else {
            ++i;
            continue;
        }
        size_t k = end;
        while (k < n && is_blank(static_cast<unsigned char>(normalised[k])))
            ++k;
        if (k < n && normalised[k] == '(') {
            if (quoted_name)
                return true;
            if (std::find(functions.begin(), functions.end(), std::string_view(word)) != functions.end())
                return true;
        }
        i = end;
    }
    return false;
}

SQLReadScannerDialect SQLReadScanner::dialect_for(const std::optional<std::string>& db_driver)
{
    static const std::unordered_map<std::string_view, SQLReadScannerDialect> dialects = {
        {"PostgreSQL", OSTREL_SERVICES_SQL_READ_SCANNER_DIALECT_POSTGRESQL},
        {"Greenplum", OSTREL_SERVICES_SQL_READ_SCANNER_DIALECT_POSTGRESQL},
        {"Redshift", OSTREL_SERVICES_SQL_READ_SCANNER_DIALECT_POSTGRESQL},
        {"Cockroach", OSTREL_SERVICES_SQL_READ_SCANNER_DIALECT_POSTGRESQL},
        {"Vertica", OSTREL_SERVICES_SQL_READ_SCANNER_DIALECT_POSTGRESQL},
        {"DuckDB", OSTREL_SERVICES_SQL_READ_SCANNER_DIALECT_POSTGRESQL},
        {"MySQL", OSTREL_SERVICES_SQL_READ_SCANNER_DIALECT_MYSQL},
        {"MariaDB", OSTREL_SERVICES_SQL_READ_SCANNER_DIALECT_MYSQL},
        {"MicrosoftSQLServer", OSTREL_SERVICES_SQL_READ_SCANNER_DIALECT_SQL_SERVER},
        {"SQLite", OSTREL_SERVICES_SQL_READ_SCANNER_DIALECT_SQLITE},
        {"LibSQL", OSTREL_SERVICES_SQL_READ_SCANNER_DIALECT_SQLITE},
        {"CloudflareD1", OSTREL_SERVICES_SQL_READ_SCANNER_DIALECT_SQLITE},
        {"ClickHouse", OSTREL_SERVICES_SQL_READ_SCANNER_DIALECT_CLICKHOUSE},
        {"Cassandra", OSTREL_SERVICES_SQL_READ_SCANNER_DIALECT_CASSANDRA},
    };
    if (!db_driver)
        return OSTREL_SERVICES_SQL_READ_SCANNER_DIALECT_GENERIC;
    auto found = dialects.find(*db_driver);
    return found == dialects.end() ? OSTREL_SERVICES_SQL_READ_SCANNER_DIALECT_GENERIC : found->second;
}

std::vector<bool> SQLReadScanner::backslash_modes(SQLReadScannerDialect dialect)
{
    switch (dialect) {
    case OSTREL_SERVICES_SQL_READ_SCANNER_DIALECT_POSTGRESQL:
    case OSTREL_SERVICES_SQL_READ_SCANNER_DIALECT_MYSQL:
    case OSTREL_SERVICES_SQL_READ_SCANNER_DIALECT_GENERIC:
        return {false, true};
    case OSTREL_SERVICES_SQL_READ_SCANNER_DIALECT_CLICKHOUSE:
        return {true};
    default:
        return {false};
    }
}

bool SQLReadScanner::is_read_only(const std::optional<std::string>& db_driver, std::string_view piece)
{
    const SQLReadScannerDialect dialect = dialect_for(db_driver);
    for (bool mode : backslash_modes(dialect)) {
        SQLReadScanner scanner(dialect, mode, piece);
        if (!scanner.scan() || !scanner.statements_read())
            return false;
    }
    return true;
}

SQLReadScanner::SQLReadScanner(SQLReadScannerDialect dialect, bool backslash_escapes, std::string_view text)
    : dialect_(dialect), backslash_escapes_(backslash_escapes), text_(text), length_(text.size())
{
}

void SQLReadScanner::end_statement()
{
    statements_.push_back(std::move(current_));
    current_.clear();
}

bool SQLReadScanner::starts_dash_comment() const
{
    if (dialect_ != OSTREL_SERVICES_SQL_READ_SCANNER_DIALECT_MYSQL)
        return true;
    if (position_ + 2 >= length_)
        return true;
    const auto after = static_cast<unsigned char>(text_[position_ + 2]);
    return after <= 32 || after == 127;
}

bool SQLReadScanner::skip_line_comment(size_t start)
{
    for (size_t i = start; i < length_; ++i) {
        const char c = text_[i];
        if (c == '\n') {
            position_ = i + 1;
            current_.push_back(' ');
            return true;
        }
        if (c == '\r') {
            if (dialect_ == OSTREL_SERVICES_SQL_READ_SCANNER_DIALECT_POSTGRESQL) {
                position_ = i + 1;
                current_.push_back(' ');
                return true;
            }
            if (i + 1 < length_ && text_[i + 1] == '\n') {
                position_ = i + 2;
                current_.push_back(' ');
                return true;
            }
            position_ = i;
            return false;
        }
    }
    position_ = length_;
    return true;
}

bool SQLReadScanner::is_executable_comment() const
{
    const size_t after = position_ + 2;
    if (after < length_ && text_[after] == '!')
        return true;
    return after + 1 < length_ && (text_[after] == 'M' || text_[after] == 'm') && text_[after + 1] == '!';
}

bool SQLReadScanner::skip_block_comment()
{
    const bool nests = dialect_ == OSTREL_SERVICES_SQL_READ_SCANNER_DIALECT_POSTGRESQL ||
        dialect_ == OSTREL_SERVICES_SQL_READ_SCANNER_DIALECT_SQL_SERVER;
    int depth = 1;
    size_t i = position_ + 2;
    while (i < length_) {
        if (text_[i] == '*' && i + 1 < length_ && text_[i + 1] == '/') {
            depth -= 1;
            i += 2;
            if (depth == 0) {
                position_ = i;
                current_.push_back(' ');
                return true;
            }
        } else if (text_[i] == '/' && i + 1 < length_ && text_[i + 1] == '*') {
            if (!nests) {
                position_ = i;
                return false;
            }
            depth += 1;
            i += 2;
        } else {
            ++i;
        }
    }
    position_ = length_;
    return false;
}

bool SQLReadScanner::single_quote_escapes() const
{
    switch (dialect_) {
    case OSTREL_SERVICES_SQL_READ_SCANNER_DIALECT_POSTGRESQL:
    case OSTREL_SERVICES_SQL_READ_SCANNER_DIALECT_MYSQL:
    case OSTREL_SERVICES_SQL_READ_SCANNER_DIALECT_GENERIC:
        return backslash_escapes_;
    case OSTREL_SERVICES_SQL_READ_SCANNER_DIALECT_CLICKHOUSE:
        return true;
    default:
        return false;
    }
}

bool SQLReadScanner::double_quote_escapes() const
{
    switch (dialect_) {
    case OSTREL_SERVICES_SQL_READ_SCANNER_DIALECT_MYSQL:
    case OSTREL_SERVICES_SQL_READ_SCANNER_DIALECT_GENERIC:
        return backslash_escapes_;
    case OSTREL_SERVICES_SQL_READ_SCANNER_DIALECT_CLICKHOUSE:
        return true;
    default:
        return false;
    }
}

bool SQLReadScanner::skip_quoted(char quote, bool escapes, bool doubling)
{
    size_t i = position_ + 1;
    while (i < length_) {
        const char c = text_[i];
        if (escapes && c == '\\') {
            i += 2;
        } else if (c == quote) {
            if (doubling && i + 1 < length_ && text_[i + 1] == quote) {
                i += 2;
            } else {
                position_ = i + 1;
                return true;
            }
        } else {
            ++i;
        }
    }
    position_ = length_;
    return false;
}

bool SQLReadScanner::is_dollar_tag_start(unsigned char c)
{
    return is_ascii_alpha(c) || c == '_' || c >= 0x80;
}

bool SQLReadScanner::is_dollar_tag_part(unsigned char c)
{
    return is_dollar_tag_start(c) || is_ascii_digit(c);
}

int SQLReadScanner::skip_dollar_quote()
{
    size_t i = position_ + 1;
    if (i < length_ && is_dollar_tag_start(static_cast<unsigned char>(text_[i]))) {
        ++i;
        while (i < length_ && is_dollar_tag_part(static_cast<unsigned char>(text_[i])))
            ++i;
    }
    if (i >= length_ || text_[i] != '$')
        return 0;
    const std::string_view tag = text_.substr(position_, i + 1 - position_);
    const size_t close = text_.find(tag, i + 1);
    if (close == std::string_view::npos)
        return -1;
    position_ = close + tag.size();
    return 1;
}

bool SQLReadScanner::is_identifier_start(unsigned char c)
{
    return is_ascii_alpha(c) || c == '_' || c >= 0x80;
}

bool SQLReadScanner::is_identifier_part(unsigned char c) const
{
    if (is_identifier_start(c) || is_ascii_digit(c))
        return true;
    return c == '$' && dialect_ != OSTREL_SERVICES_SQL_READ_SCANNER_DIALECT_CLICKHOUSE &&
        dialect_ != OSTREL_SERVICES_SQL_READ_SCANNER_DIALECT_CASSANDRA;
}

bool SQLReadScanner::read_identifier()
{
    const size_t start = position_;
    size_t end = start + 1;
    while (end < length_ && is_identifier_part(static_cast<unsigned char>(text_[end])))
        ++end;
    if (dialect_ == OSTREL_SERVICES_SQL_READ_SCANNER_DIALECT_POSTGRESQL && end - start == 1 &&
        (text_[start] == 'E' || text_[start] == 'e') && end < length_ && text_[end] == '\'') {
        position_ = end;
        if (!skip_quoted('\'', true, true))
            return false;
        current_ += " ''";
        return true;
    }
    if (!current_.empty() && is_ascii_digit(static_cast<unsigned char>(current_.back())))
        current_.push_back(' ');
    current_.append(text_.substr(start, end - start));
    position_ = end;
    return true;
}

bool SQLReadScanner::scan()
{
    while (position_ < length_) {
        const char c = text_[position_];
        const char next = position_ + 1 < length_ ? text_[position_ + 1] : '\0';

        if (c == ';') {
            end_statement();
            ++position_;
            continue;
        }
        if (c == '-' && next == '-' && starts_dash_comment()) {
            if (!skip_line_comment(position_ + 2))
                return false;
            continue;
        }
        if (c == '#') {
            if (dialect_ == OSTREL_SERVICES_SQL_READ_SCANNER_DIALECT_MYSQL) {
                if (!skip_line_comment(position_ + 1))
                    return false;
                continue;
            }
            if (dialect_ == OSTREL_SERVICES_SQL_READ_SCANNER_DIALECT_CLICKHOUSE)
                return false;
        }
        if (c == '/' && next == '/' && dialect_ == OSTREL_SERVICES_SQL_READ_SCANNER_DIALECT_CASSANDRA) {
            if (!skip_line_comment(position_ + 2))
                return false;
            continue;
        }
        if (c == '/' && next == '*') {
            if (dialect_ == OSTREL_SERVICES_SQL_READ_SCANNER_DIALECT_MYSQL && is_executable_comment())
                return false;
            if (!skip_block_comment())
                return false;
            continue;
        }
        if (c == '\'') {
            if (!skip_quoted('\'', single_quote_escapes(), true))
                return false;
            current_ += "''";
            continue;
        }
        if (c == '"') {
            if (!skip_quoted('"', double_quote_escapes(), true))
                return false;
            current_ += "\"\"";
            continue;
        }
        if (c == '`' &&
            (dialect_ == OSTREL_SERVICES_SQL_READ_SCANNER_DIALECT_MYSQL ||
             dialect_ == OSTREL_SERVICES_SQL_READ_SCANNER_DIALECT_SQLITE ||
             dialect_ == OSTREL_SERVICES_SQL_READ_SCANNER_DIALECT_CLICKHOUSE ||
             dialect_ == OSTREL_SERVICES_SQL_READ_SCANNER_DIALECT_GENERIC)) {
            const bool escapes = dialect_ == OSTREL_SERVICES_SQL_READ_SCANNER_DIALECT_CLICKHOUSE ||
                (dialect_ == OSTREL_SERVICES_SQL_READ_SCANNER_DIALECT_GENERIC && backslash_escapes_);
            if (!skip_quoted('`', escapes, true))
                return false;
            current_ += "\"\"";
            continue;
        }
        if (c == '[' &&
            (dialect_ == OSTREL_SERVICES_SQL_READ_SCANNER_DIALECT_SQL_SERVER ||
             dialect_ == OSTREL_SERVICES_SQL_READ_SCANNER_DIALECT_SQLITE)) {
            if (!skip_quoted(']', false, dialect_ == OSTREL_SERVICES_SQL_READ_SCANNER_DIALECT_SQL_SERVER))
                return false;
            current_ += "\"\"";
            continue;
        }
        if (c == '$') {
            if (dialect_ == OSTREL_SERVICES_SQL_READ_SCANNER_DIALECT_POSTGRESQL) {
                const int result = skip_dollar_quote();
                if (result < 0)
                    return false;
                if (result > 0) {
                    current_ += "''";
                    continue;
                }
            } else if (dialect_ == OSTREL_SERVICES_SQL_READ_SCANNER_DIALECT_CASSANDRA && next == '$') {
                const size_t close = text_.find("$$", position_ + 2);
                if (close == std::string_view::npos)
                    return false;
                position_ = close + 2;
                current_ += "''";
                continue;
            } else if (dialect_ == OSTREL_SERVICES_SQL_READ_SCANNER_DIALECT_CLICKHOUSE) {
                return false;
            }
        }
        if (is_identifier_start(static_cast<unsigned char>(c))) {
            if (!read_identifier())
                return false;
            continue;
        }
        current_.push_back(c);
        ++position_;
    }
    end_statement();
    return true;
}

bool SQLReadScanner::statements_read() const
{
    for (const auto& statement : statements_) {
        const std::string_view text = trim(statement);
        if (text.empty())
            continue;
        if (has_any_word(text, write_keywords()))
            return false;
        if (dialect_ == OSTREL_SERVICES_SQL_READ_SCANNER_DIALECT_SQL_SERVER &&
            has_any_word(text, sql_server_write_keywords()))
            return false;
        if (!statement_is_read(text))
            return false;
        if (calls_writing_function(text))
            return false;
    }
    return true;
}

} // namespace Ostrel::Services
