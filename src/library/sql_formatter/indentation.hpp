#pragma once

#include <memory>
#include <string>
#include <vector>

namespace Ostrel {

// Kinds of indentation level; only BLOCK_LEVEL_NO_WIDTH adds no unit.
enum IndentationIndentType : int {
    INDENTATION_INDENT_TYPE_TOP_LEVEL = 0,
    INDENTATION_INDENT_TYPE_BLOCK_LEVEL = 1,
    INDENTATION_INDENT_TYPE_BLOCK_LEVEL_NO_WIDTH = 2,
};

// The indentation stack of the SQL formatter: clause levels and block
// levels, most recent on top, with one indentation unit.
class Indentation {
public:
    explicit Indentation(std::string unit = "    ") : indent(std::move(unit)) {}
    static std::shared_ptr<Indentation> create(std::string unit)
    {
        return std::make_shared<Indentation>(std::move(unit));
    }

    // The unit, repeated once per level that has width.
    std::string indent;

    // The text that starts a new line: the unit once for every level that is
    // not BLOCK_LEVEL_NO_WIDTH; empty for an empty stack.
    std::string get_indentation() const;
    void increase_top_level();
    void increase_block_level(bool has_width);
    // Pops the top level only when it is a TOP_LEVEL.
    void decrease_top_level();
    // Pops levels until one that is not TOP_LEVEL has gone, or the stack is empty.
    void decrease_block_level();
    void reset_indentation();

    const std::vector<IndentationIndentType>& stack() const { return stack_; }

private:
    std::vector<IndentationIndentType> stack_;
    std::size_t width_ = 0; // levels that add a unit
};

} // namespace Ostrel
