#include "library/sql_formatter/indentation.hpp"

namespace Ostrel {

std::string Indentation::get_indentation() const
{
    std::string text;
    text.reserve(indent.size() * width_);
    for (std::size_t i = 0; i < width_; ++i)
        text += indent;
    return text;
}

void Indentation::increase_top_level()
{
    stack_.push_back(INDENTATION_INDENT_TYPE_TOP_LEVEL);
    ++width_;
}

void Indentation::increase_block_level(bool has_width)
{
    stack_.push_back(has_width ? INDENTATION_INDENT_TYPE_BLOCK_LEVEL : INDENTATION_INDENT_TYPE_BLOCK_LEVEL_NO_WIDTH);
    if (has_width)
        ++width_;
}

void Indentation::decrease_top_level()
{
    if (!stack_.empty() && stack_.back() == INDENTATION_INDENT_TYPE_TOP_LEVEL) {
        stack_.pop_back();
        --width_;
    }
}

void Indentation::decrease_block_level()
{
    while (!stack_.empty()) {
        const IndentationIndentType type = stack_.back();
        stack_.pop_back();
        if (type != INDENTATION_INDENT_TYPE_BLOCK_LEVEL_NO_WIDTH)
            --width_;
        if (type != INDENTATION_INDENT_TYPE_TOP_LEVEL)
            break;
    }
}

void Indentation::reset_indentation()
{
    stack_.clear();
    width_ = 0;
}

} // namespace Ostrel
