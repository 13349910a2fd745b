#include "drivers/sql_field.hpp"

#include <array>

namespace Ostrel {

namespace {

constexpr std::array<const char*, 3> field_type_nicks = {"text", "hex", "escaped"};
constexpr std::array<const char*, 8> json_kind_nicks = {
    "unknown", "null", "bool", "number", "string", "array", "object", "missing"};

const std::optional<std::string> no_text;

} // namespace

const char* nick(SQLFieldType type)
{
    const auto value = static_cast<size_t>(type);
    return value < field_type_nicks.size() ? field_type_nicks[value] : "";
}

const char* nick(SQLJsonKind kind)
{
    const auto value = static_cast<size_t>(kind);
    return value < json_kind_nicks.size() ? json_kind_nicks[value] : "";
}

std::optional<SQLFieldType> sql_field_type_from_nick(std::string_view name)
{
    for (size_t i = 0; i < field_type_nicks.size(); ++i) {
        if (name == field_type_nicks[i]) {
            return static_cast<SQLFieldType>(i);
        }
    }
    return std::nullopt;
}

std::optional<SQLJsonKind> sql_json_kind_from_nick(std::string_view name)
{
    for (size_t i = 0; i < json_kind_nicks.size(); ++i) {
        if (name == json_kind_nicks[i]) {
            return static_cast<SQLJsonKind>(i);
        }
    }
    return std::nullopt;
}

SQLField::SQLField(std::optional<std::string> value) : data(std::move(value)) {}

std::shared_ptr<SQLField> SQLField::create(std::optional<std::string> value)
{
    return std::make_shared<SQLField>(std::move(value));
}

const std::optional<std::string>& SQLField::edited_data() const
{
    return extra_ ? extra_->edited_data : no_text;
}

void SQLField::set_edited_data(std::optional<std::string> value)
{
    if (!value && !extra_) {
        return;
    }
    extra().edited_data = std::move(value);
    release_extra_if_empty();
}

const std::optional<std::string>& SQLField::constant() const
{
    return extra_ ? extra_->constant : no_text;
}

void SQLField::set_constant(std::optional<std::string> value)
{
    if (!value && !extra_) {
        return;
    }
    extra().constant = std::move(value);
    release_extra_if_empty();
}

const std::optional<std::string>& SQLField::doc_key() const
{
    return extra_ ? extra_->doc_key : no_text;
}

void SQLField::set_doc_key(std::optional<std::string> value)
{
    if (!value && !extra_) {
        return;
    }
    extra().doc_key = std::move(value);
    release_extra_if_empty();
}

void SQLField::clear_edit()
{
    if (extra_) {
        extra_->edited_data.reset();
        extra_->constant.reset();
        release_extra_if_empty();
    }
    edited_type.reset();
    edited_json_kind = SQL_JSON_KIND_UNKNOWN;
    is_modified = false;
    touched = false;
}

SQLField::Extra& SQLField::extra()
{
    if (!extra_) {
        extra_ = std::make_unique<Extra>();
    }
    return *extra_;
}

void SQLField::release_extra_if_empty()
{
    if (extra_ && !extra_->edited_data && !extra_->constant && !extra_->doc_key) {
        extra_.reset();
    }
}

} // namespace Ostrel
