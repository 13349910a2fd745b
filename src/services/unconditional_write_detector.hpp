#pragma once

#include "services/unconditional_write_lexer.hpp"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace Ostrel::Services {

// One UPDATE or DELETE that changes rows without a top-level WHERE.
class UnconditionalWrite {
public:
    UnconditionalWrite(int32_t statement, bool is_update, int32_t start, int32_t end, bool is_limited)
        : statement(statement), is_update(is_update), start(start), end(end), is_limited(is_limited)
    {
    }

    // Position of the statement in the batch, from 0.
    int32_t statement;
    // An UPDATE, else a DELETE.
    bool is_update;
    // Byte offset of the verb in the statement's text.
    int32_t start;
    // Byte offset just past the statement's last token.
    int32_t end;
    // A LIMIT or TOP was seen at the top level of the statement.
    bool is_limited;
};

using UnconditionalWritePtr = std::shared_ptr<UnconditionalWrite>;
using UnconditionalWriteList = std::vector<UnconditionalWritePtr>;

// One token as the detector reads it.
struct UnconditionalWriteDetectorAtom {
    UnconditionalWriteTokenKind kind = OSTREL_SERVICES_UNCONDITIONAL_WRITE_TOKEN_KIND_OTHER;
    int32_t start = 0;
    int32_t end = 0;
    // The keyword in upper case (shared with the keyword table), or null.
    const char* word = nullptr;
    // The byte of a one-byte OTHER token, else 0.
    char symbol = 0;

    // 1 for UPDATE, 2 for DELETE, 0 otherwise.
    int verb() const;
    // The atom is the keyword `other`.
    bool is_word(const char* other) const;
};

using UnconditionalWriteAtomList = std::vector<UnconditionalWriteDetectorAtom>;

// Finds the UPDATE and DELETE statements of a batch that have no WHERE at
// their top level, without parsing SQL: the statements are lexed per dialect,
// the verbs that begin a statement are told apart from those that belong to
// other syntax (ON DELETE, FOR UPDATE, GRANT UPDATE, MERGE actions...), and
// each verb's statement is scanned to its end. Definitions (CREATE, ALTER,
// EXPLAIN without ANALYZE) never run and are skipped.
class UnconditionalWriteDetector {
public:
    UnconditionalWriteDetector() = delete;

    // The findings of the batch, ordered by statement and verb position;
    // empty when the driver has no dialect.
    static UnconditionalWriteList check(const std::vector<std::string>& statements,
                                        const std::optional<std::string>& db_driver);

    // Whether the driver has a dialect; `dialect` is set in every case
    // (SQLITE when there is none).
    static bool dialect_for(const std::optional<std::string>& db_driver, UnconditionalWriteDetectorDialect& dialect);

    // Cheap pre-filter: the raw text contains "update" or "delete" (any case).
    static bool may_write(std::string_view statement);
    static bool contains_ascii_ci(std::string_view text, std::string_view lower);

    // Appends the findings of one statement (position `statement` in the batch).
    static void append_findings(std::string_view text, const UnconditionalWriteTokenList& tokens, bool is_batch,
                                int32_t statement, UnconditionalWriteList& result);

    // The canonical keyword of text[start, end), or null.
    static const char* keyword(std::string_view text, int32_t start, int32_t end);

    static bool never_runs(const UnconditionalWriteAtomList& atoms);
    static int32_t routine_end(const UnconditionalWriteAtomList& atoms, int32_t index);
    static bool is_statement_verb(const UnconditionalWriteAtomList& atoms, int32_t i, int32_t first_merge);
    static UnconditionalWritePtr unconditional(const UnconditionalWriteAtomList& atoms, int32_t i,
                                               int32_t statement);
    static bool is_name(const UnconditionalWriteAtomList& atoms, int32_t i);
    static bool ends_option(const UnconditionalWriteAtomList& atoms, int32_t i);
    static bool begins_statement(const UnconditionalWriteAtomList& atoms, int32_t j);

    enum WordList { CLAUSE_WORDS, STATEMENT_WORDS, ROUTINE_WORDS, RULE_WORDS };
    // The word is in the list (null is in none).
    static bool contains(WordList list, const char* word);
};

} // namespace Ostrel::Services
