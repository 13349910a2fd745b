#include "library/sql_formatter/formatter.hpp"

#include "models/setting_model.hpp"

#include <glib.h>

#include <cstring>

namespace Ostrel {

namespace {

using TT = TokenType;

bool is_blank(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v';
}

std::string strip(const std::string& text, bool keep_end)
{
    std::size_t begin = 0;
    while (begin < text.size() && is_blank(text[begin]))
        ++begin;
    std::size_t end = text.size();
    if (!keep_end) {
        while (end > begin && is_blank(text[end - 1]))
            --end;
    }
    return text.substr(begin, end - begin);
}

bool is_quoted(TT type)
{
    return type == TT::TOKEN_TYPE_STRING || type == TT::TOKEN_TYPE_SINGLE_QUOTED_STRING ||
           type == TT::TOKEN_TYPE_DOUBLE_QUOTED_STRING || type == TT::TOKEN_TYPE_BACKTICK_QUOTED_STRING ||
           type == TT::TOKEN_TYPE_BRACKET_QUOTED_STRING;
}

bool is_word_byte(char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' || c == '$' ||
           c == '@' || c == '#' || static_cast<unsigned char>(c) >= 0x80;
}

bool is_operator_byte(char c)
{
    return c != 0 && std::strchr("+-*/<>=~!@#%^&|?:", c) != nullptr;
}

} // namespace

const char* formatter_keyword_case_nick(FormatterKeywordCase value)
{
    switch (value) {
    case FORMATTER_KEYWORD_CASE_PRESERVE:
        return "preserve";
    case FORMATTER_KEYWORD_CASE_UPPER:
        return "upper";
    case FORMATTER_KEYWORD_CASE_LOWER:
        return "lower";
    }
    return "";
}

FormatterOptions FormatterOptions::from_settings(const Models::SettingModel& settings)
{
    FormatterOptions options;
    options.keyword_case =
        settings.get_disable_auto_uppercase_keyword() ? FORMATTER_KEYWORD_CASE_LOWER : FORMATTER_KEYWORD_CASE_UPPER;
    if (settings.get_indent_with() == Models::OSTREL_MODELS_INDENT_TYPE_TAB)
        options.indent = "\t";
    else
        options.indent = std::string(static_cast<std::size_t>(settings.get_sql_editor_tab_width_spaces()), ' ');
    options.indent_style = settings.get_indent_style();
    return options;
}

std::shared_ptr<Formatter> Formatter::create(std::shared_ptr<SQLDialect> dialect)
{
    if (!dialect) {
        g_warning("Formatter: a dialect is required");
        return nullptr;
    }
    return std::make_shared<Formatter>(std::move(dialect));
}

Formatter::Formatter(std::shared_ptr<SQLDialect> dialect)
    : indentation_(Indentation::create("    ")), inline_block_(InlineBlock::create(200))
{
    if (!dialect) {
        g_warning("Formatter: a dialect is required");
        return;
    }
    tokenizer = SQLTokenizer::create(dialect);
    rules_ = rules_for(*dialect);
    set_dialect(std::move(dialect));
}

void Formatter::set_indent_options(const std::string& indent, Models::IndentStyle style)
{
    indent_style_ = style;
    indentation_ = Indentation::create(is_tabular() ? std::string(10, ' ') : indent);
}

void Formatter::set_default_indentation(const std::string& unit)
{
    indentation_ = Indentation::create(unit);
}

void Formatter::set_dialect(std::shared_ptr<SQLDialect> dialect)
{
    if (!dialect) {
        g_warning("Formatter: a dialect is required");
        return;
    }
    dialect_ = std::move(dialect);
    dense_operators_.clear();
    for (auto& op : dialect_->dense_operators())
        dense_operators_.insert(std::move(op));
}

void Formatter::apply(const FormatterOptions& options)
{
    set_keyword_case(options.keyword_case);
    set_indent_options(options.indent, options.indent_style);
}

void Formatter::begin_run()
{
    indentation_->reset_indentation();
    inline_block_->reset();
    previous_reserved_token.reset();
}

std::string Formatter::format(std::string_view sql)
{
    if (is_tabular())
        choose_tabular_pad(sql);
    begin_run();
    std::string text = layout(tokenize(sql));
    // COPY data that ends the text keeps its last line as typed.
    bool data_last = false;
    for (std::size_t i = tokens_.size(); i-- > 0;) {
        if (tokens_[i]->type == TT::TOKEN_TYPE_WHITESPACE)
            continue;
        data_last = (flags_[i] & FLAG_DATA) != 0;
        break;
    }
    if (!is_tabular())
        return strip(text, data_last);
    return finish_tabular(std::move(text), data_last);
}

std::string Formatter::format_with_indent(std::string_view sql, const std::string& unit)
{
    begin_run();
    indentation_->indent = unit;
    return strip(layout(tokenize(sql)), false);
}

// ---- primitives -------------------------------------------------------------

void Formatter::trim()
{
    while (!out_.empty() && (out_.back() == ' ' || out_.back() == '\t'))
        out_.pop_back();
}

void Formatter::add_newline()
{
    trim();
    if (out_.empty() || out_.back() != '\n')
        out_ += '\n';
    out_ += indentation_->get_indentation();
}

bool Formatter::touches_previous(std::size_t index) const
{
    return index > 0 && index <= tokens_.size() && tokens_[index - 1]->type != TT::TOKEN_TYPE_WHITESPACE;
}

bool Formatter::joins(char last, char first)
{
    if (is_word_byte(last) && is_word_byte(first))
        return true;
    if (is_operator_byte(last) && is_operator_byte(first))
        return true;
    if ((last >= '0' && last <= '9' && first == '.') || (last == '.' && first >= '0' && first <= '9'))
        return true;
    return (last == '\'' || last == '"' || last == '`') && first == last;
}

void Formatter::write(const std::string& text)
{
    if (text.empty())
        return;
    if (!out_.empty() && !touches_previous(static_cast<std::size_t>(index_)) && joins(out_.back(), text.front()))
        out_ += ' ';
    out_ += text;
}

std::string Formatter::equalize_whitespace(const std::string& text)
{
    std::string result;
    result.reserve(text.size());
    bool in_space = false;
    for (const char c : text) {
        if (is_blank(c)) {
            if (!in_space)
                result += ' ';
            in_space = true;
        } else {
            result += c;
            in_space = false;
        }
    }
    return result;
}

// ---- layout -----------------------------------------------------------------

std::string Formatter::layout(std::vector<TokenPtr> tokens)
{
    tokens_ = std::move(tokens);
    out_.clear();
    out_.reserve(tokens_.size() * 8);
    clause_pad_index_ = -1;
    const int count = static_cast<int>(tokens_.size());
    for (index_ = 0; index_ < count; ++index_) {
        const Token& token = *tokens_[static_cast<std::size_t>(index_)];
        if (token.type == TT::TOKEN_TYPE_WHITESPACE)
            continue;
        if (is_tabular())
            begin_tabular_statement_clause(token);
        const std::uint8_t flags = flags_[static_cast<std::size_t>(index_)];
        if (flags != FLAG_NONE) {
            format_line(token, flags);
        } else {
            switch (token.type) {
            case TT::TOKEN_TYPE_LINE_COMMENT:
                write(show_token(token));
                add_newline();
                break;
            case TT::TOKEN_TYPE_BLOCK_COMMENT:
                format_block_comment(token);
                break;
            case TT::TOKEN_TYPE_RESERVED_TOP_LEVEL:
                format_top_level(token);
                previous_reserved_token = tokens_[static_cast<std::size_t>(index_)];
                break;
            case TT::TOKEN_TYPE_RESERVED_TOP_LEVEL_NO_INDENT:
                format_top_level_no_indent(token);
                previous_reserved_token = tokens_[static_cast<std::size_t>(index_)];
                break;
            case TT::TOKEN_TYPE_RESERVED_NEWLINE:
                format_newline_reserved_word(token);
                previous_reserved_token = tokens_[static_cast<std::size_t>(index_)];
                break;
            case TT::TOKEN_TYPE_RESERVED:
                format_with_spaces(token);
                previous_reserved_token = tokens_[static_cast<std::size_t>(index_)];
                break;
            case TT::TOKEN_TYPE_OPEN_PAREN:
                format_open_parentheses(token);
                break;
            case TT::TOKEN_TYPE_CLOSE_PAREN:
                format_close_parentheses(token);
                break;
            case TT::TOKEN_TYPE_PLACEHOLDER:
                write(show_token(token));
                out_ += ' ';
                break;
            case TT::TOKEN_TYPE_OPERATOR:
                if (is_dense_operator(token.val)) {
                    trim();
                    write(show_token(token));
                } else {
                    write(show_token(token));
                    out_ += ' ';
                }
                break;
            default:
                if (token.val == ",") {
                    format_comma(token);
                } else if (token.val == ":" || token.val == ".") {
                    trim();
                    write(show_token(token));
                } else if (token.type == TT::TOKEN_TYPE_SEMICOLON || token.val == ";") {
                    indentation_->reset_indentation();
                    trim();
                    write(token.val);
                    out_.append(static_cast<std::size_t>(line_between_queries_ + 1), '\n');
                } else {
                    format_with_spaces(token);
                }
                break;
            }
        }
        if (index_ == clause_pad_index_) {
            trim();
            out_ += tabular_padding(clause_pad_length_);
            out_ += ' ';
            clause_pad_index_ = -1;
        }
    }
    return std::move(out_);
}

void Formatter::format_top_level(const Token& token)
{
    indentation_->decrease_top_level();
    add_newline();
    indentation_->increase_top_level();
    write(to_tabular_format(equalize_whitespace(show_token(token))));
    if (is_tabular())
        out_ += ' ';
    else
        add_newline();
}

void Formatter::format_top_level_no_indent(const Token& token)
{
    indentation_->decrease_top_level();
    add_newline();
    write(to_tabular_format(equalize_whitespace(show_token(token))));
}

void Formatter::format_newline_reserved_word(const Token& token)
{
    if (token.is_and()) {
        int before = significant_index(index_, -1);
        if (before >= 0)
            before = significant_index(before, -1);
        if (before >= 0 && tokens_[static_cast<std::size_t>(before)]->is_between()) {
            format_with_spaces(token);
            return;
        }
    }
    if (is_tabular() && is_tabular_newline_word(token)) {
        indentation_->decrease_top_level();
        add_newline();
        write(to_tabular_format(equalize_whitespace(show_token(token))));
        out_ += ' ';
        indentation_->increase_top_level();
        return;
    }
    add_newline();
    write(equalize_whitespace(show_token(token)));
    out_ += ' ';
}

void Formatter::format_with_spaces(const Token& token)
{
    // Two string literals on separate lines are one string in PostgreSQL;
    // on one line they would be an error.
    const auto i = static_cast<std::size_t>(index_);
    if (token.type == TT::TOKEN_TYPE_SINGLE_QUOTED_STRING && i >= 2 &&
        tokens_[i - 1]->type == TT::TOKEN_TYPE_WHITESPACE && tokens_[i - 1]->val.find('\n') != std::string::npos &&
        tokens_[i - 2]->type == TT::TOKEN_TYPE_SINGLE_QUOTED_STRING)
        add_newline();
    write(show_token(token));
    out_ += ' ';
}

void Formatter::format_open_parentheses(const Token& token)
{
    const auto i = static_cast<std::size_t>(index_);
    if (i > 0) {
        const Token& previous = *tokens_[i - 1];
        // The indentation of a line that an outer parenthesis has just
        // broken stays: the layout must not depend on the input's white space.
        std::size_t last = out_.find_last_not_of(" \t");
        const bool fresh_line = last != std::string::npos && out_[last] == '\n';
        switch (previous.type) {
        case TT::TOKEN_TYPE_OPEN_PAREN:
        case TT::TOKEN_TYPE_COMMENT:
        case TT::TOKEN_TYPE_OPERATOR:
        case TT::TOKEN_TYPE_RESERVED_NEWLINE:
        case TT::TOKEN_TYPE_WORD:
            if (!fresh_line)
                trim();
            break;
        case TT::TOKEN_TYPE_RESERVED:
            // MySQL reads a built-in function name followed by a space as a name.
            if (rules_.attached_reserved_calls && !fresh_line)
                trim();
            break;
        default:
            break;
        }
    }
    write(show_token(token));
    inline_block_->begin_if_possible(tokens_, i);
    if (!inline_block_->is_active()) {
        bool width = true;
        if (is_tabular()) {
            gchar* upper = g_utf8_strup(token.val.c_str(), static_cast<gssize>(token.val.size()));
            width = std::strcmp(upper, "CASE") == 0;
            g_free(upper);
        }
        indentation_->increase_block_level(width);
        add_newline();
    }
}

void Formatter::format_close_parentheses(const Token& token)
{
    if (inline_block_->is_active()) {
        inline_block_->end();
        trim();
    } else {
        indentation_->decrease_block_level();
        add_newline();
    }
    write(show_token(token));
    out_ += ' ';
}

void Formatter::format_comma(const Token& token)
{
    trim();
    write(show_token(token));
    out_ += ' ';
    const bool after_limit = previous_reserved_token && previous_reserved_token->is_limit();
    if (!inline_block_->is_active() && !after_limit)
        add_newline();
}

void Formatter::format_block_comment(const Token& token)
{
    add_newline();
    out_ += indent_comment(token.val);
    add_newline();
}

// Client command lines start a line of their own; COPY data follows the
// line of its statement directly, exactly as typed.
void Formatter::format_line(const Token& token, std::uint8_t flags)
{
    if (flags & FLAG_DATA) {
        while (!out_.empty() && is_blank(out_.back()))
            out_.pop_back();
        out_ += '\n';
        out_ += token.val;
        if (out_.back() != '\n')
            out_ += '\n';
        return;
    }
    trim();
    if (!out_.empty() && out_.back() != '\n')
        out_ += '\n';
    out_ += token.val;
    if (out_.back() != '\n')
        out_ += '\n';
    out_ += indentation_->get_indentation();
}

// The inner lines of a block comment move to the current indentation, with
// their indentation relative to each other kept; blank lines stay empty.
// Hint and version comments (/*+ */, /*! */) are left as they are.
std::string Formatter::indent_comment(const std::string& comment) const
{
    if (comment.find('\n') == std::string::npos || comment.rfind("/*!", 0) == 0 || comment.rfind("/*+", 0) == 0)
        return comment;
    std::vector<std::string_view> lines;
    std::string_view rest(comment);
    while (true) {
        const std::size_t nl = rest.find('\n');
        if (nl == std::string_view::npos) {
            lines.push_back(rest);
            break;
        }
        lines.push_back(rest.substr(0, nl));
        rest.remove_prefix(nl + 1);
    }
    std::size_t common = std::string::npos;
    for (std::size_t i = 1; i < lines.size(); ++i) {
        const std::size_t lead = lines[i].find_first_not_of(" \t");
        if (lead == std::string_view::npos || lines[i].find_first_not_of(" \t\r") == std::string_view::npos)
            continue;
        common = std::min(common, lead);
    }
    const std::string unit = indentation_->get_indentation();
    std::string result(lines[0]);
    for (std::size_t i = 1; i < lines.size(); ++i) {
        result += '\n';
        if (lines[i].find_first_not_of(" \t\r") == std::string_view::npos)
            continue;
        result += unit;
        result += lines[i].substr(common);
    }
    return result;
}

// ---- uglify -----------------------------------------------------------------

std::string Formatter::uglify(std::string_view sql)
{
    begin_run();
    tokens_ = tokenize(sql);
    out_.clear();
    out_.reserve(sql.size());
    int previous = -1;
    const int count = static_cast<int>(tokens_.size());
    for (index_ = 0; index_ < count; ++index_) {
        const auto i = static_cast<std::size_t>(index_);
        const Token& token = *tokens_[i];
        const std::uint8_t flags = flags_[i];
        if (flags != FLAG_NONE) {
            format_line(token, flags);
            trim();
        } else if (token.type == TT::TOKEN_TYPE_LINE_COMMENT || token.type == TT::TOKEN_TYPE_BLOCK_COMMENT) {
            write(token.val);
            if (out_.back() != '\n')
                out_ += '\n';
        } else if (token.type == TT::TOKEN_TYPE_WHITESPACE) {
            const bool string_lines = token.val.find('\n') != std::string::npos && previous >= 0 &&
                                      tokens_[static_cast<std::size_t>(previous)]->type ==
                                          TT::TOKEN_TYPE_SINGLE_QUOTED_STRING &&
                                      i + 1 < tokens_.size() &&
                                      tokens_[i + 1]->type == TT::TOKEN_TYPE_SINGLE_QUOTED_STRING;
            out_ += string_lines ? '\n' : ' ';
        } else {
            const Token* before = previous >= 0 ? tokens_[static_cast<std::size_t>(previous)].get() : nullptr;
            const bool is_operator = token.type == TT::TOKEN_TYPE_OPERATOR || token.val == "=" || token.val == "*";
            const bool after_operator = before && (before->type == TT::TOKEN_TYPE_OPERATOR || before->val == "*" ||
                                                   before->val == "=");
            if (is_operator || after_operator)
                trim();
            write(is_quoted(token.type) ? token.val : equalize_whitespace(token.val));
        }
        if (token.type != TT::TOKEN_TYPE_WHITESPACE)
            previous = index_;
    }
    const bool data_last = previous >= 0 && (flags_[static_cast<std::size_t>(previous)] & FLAG_DATA) != 0;
    return strip(out_, data_last);
}

} // namespace Ostrel
