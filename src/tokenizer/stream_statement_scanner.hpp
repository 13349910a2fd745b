#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace Ostrel {

// Finds statement-ending semicolons in SQL text that arrives in pieces, by
// the general rules of the statement splitter (Tokenizer without a driver
// name): quoted strings and names, "--", "#" and "/* */" comments, [names],
// dollar-quoted bodies, E'...' strings, BEGIN ... END and CASE ... END blocks
// and "BEGIN [TRANSACTION];".
//
// The whole state lives in the scanner, so a piece may end anywhere (inside a
// string, a word, a comment or a multi-byte character) and the next piece
// goes on from there: every byte is read exactly once, whatever the sizes of
// the pieces. For any text and any way of cutting it, the ends found are
// those the splitter finds in the whole text.
class StreamStatementScanner {
public:
    // Reads `piece` from `pos` on. Stops after the next statement end and
    // returns the offset of its ";" in `piece`, with `pos` just after it; or
    // reads the rest of the piece and returns nothing, with `pos` at its end.
    std::optional<std::size_t> next_end(std::string_view piece, std::size_t& pos);

    // The text has ended: settles what was waiting for the next byte. No
    // statement can end here.
    void finish();

    // True when something other than white space and comments has been read
    // since the last statement end (or the start).
    bool code_since_end() const { return code_; }

    // Bytes read so far, over all pieces.
    std::uint64_t scanned_bytes() const { return scanned_; }

private:
    enum class Mode : std::uint8_t {
        NORMAL,
        DASH,               // after "-": a comment if another "-" follows
        SLASH,              // after "/": a comment if "*" follows
        LINE_COMMENT,       // to the next line feed
        BRACKET,            // [name] to the next "]"
        QUOTED,             // inside '...', "..." or `...`
        QUOTED_ESCAPE,      // after a backslash inside E'...'
        QUOTE_END,          // after a closing quote: a doubled quote continues
        BLOCK_COMMENT,      // inside /* */
        BLOCK_STAR,         // after a "*" inside /* */
        WORD,               // letters, digits, "_" and "-"
        WORD_DASH,          // a "-" inside a word: not the word's if "-" follows
        END_BLANKS,         // white space after END inside a block
        DOLLAR_TAG,         // "$" and the tag word
        DOLLAR_TAG_DASH,    // a "-" inside the tag
        DOLLAR_BODY,        // the body, up to a "$"
        DOLLAR_CANDIDATE,   // after a "$" in the body: the closing tag?
        DOLLAR_CANDIDATE_DASH,
    };

    enum class Word : std::uint8_t { NONE, BEGIN, TRANSACTION, OTHER };

    // Reads one byte (`c` < 0: the end of the text). Returns true when the
    // byte was consumed; false when the mode changed and the same byte must
    // be read again in the new mode.
    bool read(int c, bool& ended);
    // The word has ended before `c`; true when `c` was consumed with it.
    bool end_word(int c);
    bool semicolon();
    void add_word_byte(unsigned char c);
    bool word_is(std::string_view upper) const;

    Mode mode_ = Mode::NORMAL;
    int skip_symbol_ = 0;
    bool transaction_begin_ = false;
    Word previous_word_ = Word::NONE;
    bool code_ = false;

    unsigned char quote_ = 0;
    bool escapes_ = false;

    // The longest keyword looked for is TRANSACTION: longer words only need
    // their length.
    static constexpr std::size_t word_keep = 12;
    char word_[word_keep] = {};
    std::size_t word_size_ = 0;

    std::string tag_; // upper case
    std::size_t candidate_size_ = 0;
    bool candidate_matches_ = true;

    std::uint64_t scanned_ = 0;
};

} // namespace Ostrel
