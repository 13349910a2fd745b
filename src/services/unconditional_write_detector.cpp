#include "services/unconditional_write_detector.hpp"

#include <glib.h>

#include <cstring>
#include <iterator>
#include <string_view>
#include <unordered_map>

namespace Ostrel::Services {

namespace {

const char* const clause_words[] = {"ON", "FOR", "OF", "AFTER", "BEFORE", "OR",
                                    "GRANT", "REVOKE", "DENY", "DO", "KEY", "INSTEAD"};
const char* const statement_words[] = {"SELECT", "INSERT", "UPDATE", "DELETE", "MERGE", "TRUNCATE", "DECLARE",
                                       "EXEC", "EXECUTE", "PRINT", "BEGIN", "END", "ELSE", "GO", "RETURN",
                                       "COMMIT", "ROLLBACK", "CREATE", "ALTER", "DROP", "USE", "WHILE", "IF",
                                       "CALL", "RAISERROR", "THROW"};
const char* const routine_words[] = {"PROC", "PROCEDURE", "FUNCTION", "TRIGGER", "VIEW"};
const char* const rule_words[] = {"EXPLAIN", "DESCRIBE", "DESC", "ANALYZE", "ANALYSE", "THEN",
                                  "STATISTICS", "CASE", "WHERE", "LIMIT", "TOP", "SHARE",
                                  "EXCLUSIVE", "MODE", "SET", "BY", "NULL", "DEFAULT"};

struct KeywordEntry {
    const char* word;
    unsigned lists; // bit per WordList
};

// Built once on first use (thread-safe static initialisation), never changed.
const std::unordered_map<std::string_view, KeywordEntry>& keyword_table()
{
    static const std::unordered_map<std::string_view, KeywordEntry> table = [] {
        std::unordered_map<std::string_view, KeywordEntry> built;
        auto add_keywords = [&built](const char* const* words, size_t count, unsigned list) {
            for (size_t i = 0; i < count; ++i) {
                auto& entry = built[std::string_view(words[i])];
                entry.word = words[i];
                entry.lists |= 1u << list;
            }
        };
        add_keywords(clause_words, std::size(clause_words), UnconditionalWriteDetector::CLAUSE_WORDS);
        add_keywords(statement_words, std::size(statement_words), UnconditionalWriteDetector::STATEMENT_WORDS);
        add_keywords(routine_words, std::size(routine_words), UnconditionalWriteDetector::ROUTINE_WORDS);
        add_keywords(rule_words, std::size(rule_words), UnconditionalWriteDetector::RULE_WORDS);
        return built;
    }();
    return table;
}

bool same(const char* a, const char* b)
{
    return a == b || (a && b && std::strcmp(a, b) == 0);
}

const UnconditionalWriteDetectorAtom* atom_at(const UnconditionalWriteAtomList& atoms, int32_t i)
{
    if (i < 0 || static_cast<size_t>(i) >= atoms.size())
        return nullptr;
    return &atoms[static_cast<size_t>(i)];
}

} // namespace

int UnconditionalWriteDetectorAtom::verb() const
{
    if (!word)
        return 0;
    if (std::strcmp(word, "UPDATE") == 0)
        return 1;
    if (std::strcmp(word, "DELETE") == 0)
        return 2;
    return 0;
}

bool UnconditionalWriteDetectorAtom::is_word(const char* other) const
{
    if (!other) {
        g_critical("UnconditionalWriteDetectorAtom::is_word: assertion 'other != NULL' failed");
        return false;
    }
    return word && std::strcmp(word, other) == 0;
}

bool UnconditionalWriteDetector::dialect_for(const std::optional<std::string>& db_driver,
                                             UnconditionalWriteDetectorDialect& dialect)
{
    static const std::unordered_map<std::string_view, UnconditionalWriteDetectorDialect> dialects = {
        {"MySQL", OSTREL_SERVICES_UNCONDITIONAL_WRITE_DETECTOR_DIALECT_MYSQL},
        {"MariaDB", OSTREL_SERVICES_UNCONDITIONAL_WRITE_DETECTOR_DIALECT_MYSQL},
        {"PostgreSQL", OSTREL_SERVICES_UNCONDITIONAL_WRITE_DETECTOR_DIALECT_POSTGRESQL},
        {"Greenplum", OSTREL_SERVICES_UNCONDITIONAL_WRITE_DETECTOR_DIALECT_POSTGRESQL},
        {"Redshift", OSTREL_SERVICES_UNCONDITIONAL_WRITE_DETECTOR_DIALECT_POSTGRESQL},
        {"Cockroach", OSTREL_SERVICES_UNCONDITIONAL_WRITE_DETECTOR_DIALECT_POSTGRESQL},
        {"Vertica", OSTREL_SERVICES_UNCONDITIONAL_WRITE_DETECTOR_DIALECT_POSTGRESQL},
        {"MicrosoftSQLServer", OSTREL_SERVICES_UNCONDITIONAL_WRITE_DETECTOR_DIALECT_SQL_SERVER},
        {"SQLite", OSTREL_SERVICES_UNCONDITIONAL_WRITE_DETECTOR_DIALECT_SQLITE},
        {"LibSQL", OSTREL_SERVICES_UNCONDITIONAL_WRITE_DETECTOR_DIALECT_SQLITE},
        {"CloudflareD1", OSTREL_SERVICES_UNCONDITIONAL_WRITE_DETECTOR_DIALECT_SQLITE},
        {"Oracle", OSTREL_SERVICES_UNCONDITIONAL_WRITE_DETECTOR_DIALECT_SQLITE},
        {"Snowflake", OSTREL_SERVICES_UNCONDITIONAL_WRITE_DETECTOR_DIALECT_SQLITE},
        {"DuckDB", OSTREL_SERVICES_UNCONDITIONAL_WRITE_DETECTOR_DIALECT_DUCKDB},
        {"Athena", OSTREL_SERVICES_UNCONDITIONAL_WRITE_DETECTOR_DIALECT_ATHENA},
    };
    dialect = OSTREL_SERVICES_UNCONDITIONAL_WRITE_DETECTOR_DIALECT_SQLITE;
    if (!db_driver)
        return false;
    auto found = dialects.find(*db_driver);
    if (found == dialects.end())
        return false;
    dialect = found->second;
    return true;
}

UnconditionalWriteList UnconditionalWriteDetector::check(const std::vector<std::string>& statements,
                                                         const std::optional<std::string>& db_driver)
{
    UnconditionalWriteList result;
    UnconditionalWriteDetectorDialect dialect;
    if (!dialect_for(db_driver, dialect))
        return result;
    const bool is_batch = dialect == OSTREL_SERVICES_UNCONDITIONAL_WRITE_DETECTOR_DIALECT_SQL_SERVER;
    for (size_t i = 0; i < statements.size(); ++i) {
        const std::string& text = statements[i];
        if (!may_write(text))
            continue;
        const auto tokens = UnconditionalWriteLexer::tokenize(text, dialect);
        append_findings(text, tokens, is_batch, static_cast<int32_t>(i), result);
    }
    return result;
}

bool UnconditionalWriteDetector::may_write(std::string_view statement)
{
    return contains_ascii_ci(statement, "update") || contains_ascii_ci(statement, "delete");
}

bool UnconditionalWriteDetector::contains_ascii_ci(std::string_view text, std::string_view lower)
{
    if (lower.empty())
        return true;
    if (text.size() < lower.size())
        return false;
    // Look for the first byte in either case, then compare the rest.
    const char first_lower = lower[0];
    const char first_upper = g_ascii_toupper(first_lower);
    const size_t last = text.size() - lower.size();
    const char* data = text.data();
    for (size_t p = 0; p <= last; ++p) {
        const char c = data[p];
        if (c != first_lower && c != first_upper)
            continue;
        size_t k = 1;
        while (k < lower.size() && g_ascii_tolower(data[p + k]) == lower[k])
            ++k;
        if (k == lower.size())
            return true;
    }
    return false;
}

const char* UnconditionalWriteDetector::keyword(std::string_view text, int32_t start, int32_t end)
{
    const int32_t length = end - start;
    if (length < 2 || length > 10 || start < 0 || static_cast<size_t>(end) > text.size())
        return nullptr;
    char upper[10];
    for (int32_t i = 0; i < length; ++i)
        upper[i] = g_ascii_toupper(text[static_cast<size_t>(start + i)]);
    const auto& table = keyword_table();
    auto found = table.find(std::string_view(upper, static_cast<size_t>(length)));
    return found == table.end() ? nullptr : found->second.word;
}

bool UnconditionalWriteDetector::contains(WordList list, const char* word)
{
    if (!word)
        return false;
    const auto& table = keyword_table();
    auto found = table.find(std::string_view(word));
    return found != table.end() && (found->second.lists & (1u << list)) != 0;
}

void UnconditionalWriteDetector::append_findings(std::string_view text, const UnconditionalWriteTokenList& tokens,
                                                 bool is_batch, int32_t statement, UnconditionalWriteList& result)
{
    UnconditionalWriteAtomList atoms;
    atoms.reserve(tokens.size());
    for (const auto& token : tokens) {
        if (token.start < 0 || token.end <= token.start || static_cast<size_t>(token.end) > text.size())
            continue;
        UnconditionalWriteDetectorAtom atom;
        atom.kind = token.kind;
        atom.start = token.start;
        atom.end = token.end;
        if (token.kind == OSTREL_SERVICES_UNCONDITIONAL_WRITE_TOKEN_KIND_WORD)
            atom.word = keyword(text, token.start, token.end);
        if (token.kind == OSTREL_SERVICES_UNCONDITIONAL_WRITE_TOKEN_KIND_OTHER && token.end - token.start == 1)
            atom.symbol = text[static_cast<size_t>(token.start)];
        atoms.push_back(atom);
    }
    if (atoms.empty())
        return;
    if (!is_batch && never_runs(atoms))
        return;

    int32_t first_merge = -1;
    for (size_t k = 0; k < atoms.size(); ++k) {
        if (atoms[k].word && std::strcmp(atoms[k].word, "MERGE") == 0) {
            first_merge = static_cast<int32_t>(k);
            break;
        }
    }

    const auto count = static_cast<int32_t>(atoms.size());
    int32_t i = 0;
    while (i < count) {
        if (is_batch) {
            const int32_t e = routine_end(atoms, i);
            if (e >= 0) {
                i = e;
                continue;
            }
        }
        if (atoms[static_cast<size_t>(i)].verb() != 0 && is_statement_verb(atoms, i, first_merge)) {
            if (auto finding = unconditional(atoms, i, statement))
                result.push_back(std::move(finding));
        }
        i += 1;
    }
}

bool UnconditionalWriteDetector::never_runs(const UnconditionalWriteAtomList& atoms)
{
    if (atoms.empty())
        return false;
    const char* first = atoms.front().word;
    if (!first)
        return false;
    if (same(first, "CREATE") || same(first, "ALTER"))
        return true;
    if (same(first, "EXPLAIN") || same(first, "DESCRIBE") || same(first, "DESC")) {
        for (const auto& atom : atoms) {
            if (atom.word && (std::strcmp(atom.word, "ANALYZE") == 0 || std::strcmp(atom.word, "ANALYSE") == 0))
                return false;
        }
        return true;
    }
    return false;
}

int32_t UnconditionalWriteDetector::routine_end(const UnconditionalWriteAtomList& atoms, int32_t index)
{
    const auto* atom = atom_at(atoms, index);
    if (!atom || !(atom->is_word("CREATE") || atom->is_word("ALTER")))
        return -1;
    bool routine = false;
    for (int32_t k = index + 1; k <= index + 4; ++k) {
        const auto* next = atom_at(atoms, k);
        if (!next)
            break;
        if (contains(ROUTINE_WORDS, next->word)) {
            routine = true;
            break;
        }
    }
    if (!routine)
        return -1;
    const auto count = static_cast<int32_t>(atoms.size());
    for (int32_t k = index + 1; k < count; ++k) {
        if (atoms[static_cast<size_t>(k)].is_word("GO"))
            return k;
    }
    return count;
}

bool UnconditionalWriteDetector::is_statement_verb(const UnconditionalWriteAtomList& atoms, int32_t i,
                                                   int32_t first_merge)
{
    const auto& atom = atoms[static_cast<size_t>(i)];
    if (i > 0) {
        const auto& p = atoms[static_cast<size_t>(i - 1)];
        if (p.symbol == ',')
            return false;
        if (p.word) {
            if (contains(CLAUSE_WORDS, p.word) && !ends_option(atoms, i - 1))
                return false;
            if (std::strcmp(p.word, "THEN") == 0 && first_merge >= 0 && first_merge < i)
                return false;
        }
    }
    if (is_name(atoms, i))
        return false;
    const auto* next = atom_at(atoms, i + 1);
    const bool update = atom.verb() == 1;
    if (update && next && next->is_word("STATISTICS"))
        return false;
    if (update && i > 0 && atoms[static_cast<size_t>(i - 1)].is_word("SHARE") && next &&
        (next->is_word("EXCLUSIVE") || next->is_word("MODE")))
        return false;
    return true;
}

bool UnconditionalWriteDetector::ends_option(const UnconditionalWriteAtomList& atoms, int32_t i)
{
    const auto* on = atom_at(atoms, i);
    if (!on || !on->is_word("ON"))
        return false;
    for (int32_t j = i - 1; j >= i - 8 && j >= 0; --j) {
        const auto& a = atoms[static_cast<size_t>(j)];
        if (a.symbol == ';' || a.symbol == '(' || a.symbol == ')' || a.symbol == '=')
            return false;
        if (a.is_word("SET")) {
            if (j + 1 == i)
                return true;
            const auto& after = atoms[static_cast<size_t>(j + 1)];
            return !(after.is_word("NULL") || after.is_word("DEFAULT"));
        }
        if (contains(STATEMENT_WORDS, a.word))
            return false;
    }
    return false;
}

bool UnconditionalWriteDetector::is_name(const UnconditionalWriteAtomList& atoms, int32_t i)
{
    if (i > 0) {
        const auto& before = atoms[static_cast<size_t>(i - 1)];
        if (before.symbol == ',' || before.symbol == '=' || before.is_word("SET") || before.is_word("BY"))
            return true;
    }
    const auto* next = atom_at(atoms, i + 1);
    return next && next->symbol == '=';
}

bool UnconditionalWriteDetector::begins_statement(const UnconditionalWriteAtomList& atoms, int32_t j)
{
    const auto& atom = atoms[static_cast<size_t>(j)];
    if (!contains(STATEMENT_WORDS, atom.word))
        return false;
    if (atom.is_word("IF")) {
        const auto* next = atom_at(atoms, j + 1);
        if (next && next->symbol == '(')
            return false;
    }
    return true;
}

UnconditionalWritePtr UnconditionalWriteDetector::unconditional(const UnconditionalWriteAtomList& atoms, int32_t i,
                                                                int32_t statement)
{
    int depth = 0;
    int case_depth = 0;
    bool limited = false;
    int32_t last_end = atoms[static_cast<size_t>(i)].end;
    const auto count = static_cast<int32_t>(atoms.size());
    for (int32_t j = i + 1; j < count; ++j) {
        const auto& a = atoms[static_cast<size_t>(j)];
        if (a.kind == OSTREL_SERVICES_UNCONDITIONAL_WRITE_TOKEN_KIND_FUNCTION)
            break;
        if (a.symbol == '(') {
            depth += 1;
        } else if (a.symbol == ')') {
            if (depth == 0)
                break;
            depth -= 1;
        } else if (depth == 0) {
            if (a.symbol == ';')
                break;
            if (a.word) {
                if (std::strcmp(a.word, "CASE") == 0) {
                    case_depth += 1;
                } else if (case_depth > 0) {
                    if (std::strcmp(a.word, "END") == 0)
                        case_depth -= 1;
                } else {
                    if (std::strcmp(a.word, "WHERE") == 0)
                        return nullptr;
                    if (!is_name(atoms, j)) {
                        if (std::strcmp(a.word, "LIMIT") == 0 || std::strcmp(a.word, "TOP") == 0)
                            limited = true;
                        else if (begins_statement(atoms, j))
                            break;
                    }
                }
            }
        }
        last_end = a.end;
    }
    return std::make_shared<UnconditionalWrite>(statement, atoms[static_cast<size_t>(i)].verb() == 1,
                                                atoms[static_cast<size_t>(i)].start, last_end, limited);
}

} // namespace Ostrel::Services
