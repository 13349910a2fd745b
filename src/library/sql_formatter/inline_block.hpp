#pragma once

#include "tokenizer/token.hpp"

#include <memory>
#include <vector>

namespace Ostrel {

// Decides at an opening parenthesis whether the group it opens is short and
// plain enough to stay on one line, and counts nesting while such a group is
// written.
//
// The length of a group is the number of bytes of its tokens that are not
// white space. White space is left out so that the decision does not depend
// on the layout of the text: formatting an already formatted text keeps
// every group inline or broken as it was.
class InlineBlock {
public:
    explicit InlineBlock(int max_column_length) : max_column_length_(max_column_length) {}
    static std::shared_ptr<InlineBlock> create(int max_column_length)
    {
        return std::make_shared<InlineBlock>(max_column_length);
    }

    // At the open-parenthesis token at `index`: starts an inline group when
    // none is active and the group is inline, or goes one level deeper
    // inside an active one.
    void begin_if_possible(const std::vector<TokenPtr>& tokens, std::size_t index);
    // One level up (called at a close parenthesis while active).
    void end();
    bool is_active() const { return level_ > 0; }
    int get_level() const { return level_; }
    void reset() { level_ = 0; }

    // Whether the group opened at `index` closes within the length limit
    // without a clause keyword, a new-line keyword or ";" inside.
    bool is_inline_block(const std::vector<TokenPtr>& tokens, std::size_t index) const;

private:
    static bool is_forbidden_token(const Token& token);

    int level_ = 0;
    int max_column_length_;
};

} // namespace Ostrel
