#include "models/filter_model.hpp"

#include "drivers/json_glib_ptr.hpp"
#include "models/json_object_reader.hpp"

#include <cstdio>
#include <utility>

namespace Ostrel::Models {

std::shared_ptr<FilterModel> FilterModel::create(std::optional<std::string> column,
                                                 std::optional<std::string> op)
{
    auto filter = std::make_shared<FilterModel>();
    filter->enabled_ = 1;
    filter->applied_ = 0;
    filter->column_ = std::move(column);
    filter->operator_ = std::move(op);
    filter->content_ = std::string();
    return filter;
}

std::shared_ptr<FilterModel> FilterModel::from_json_object(JsonObject* object)
{
    auto filter = std::make_shared<FilterModel>();
    if (!object)
        return filter;
    JsonObjectReader::read_int(object, "enabled", filter->enabled_);
    JsonObjectReader::read_int(object, "applied", filter->applied_);
    JsonObjectReader::read_text(object, "column", filter->column_);
    JsonObjectReader::read_text(object, "operator", filter->operator_);
    JsonObjectReader::read_text(object, "content", filter->content_);
    return filter;
}

std::shared_ptr<FilterModel> FilterModel::from_json_string(const std::string& text,
                                                           std::string* error)
{
    return JsonObjectReader::read_model<FilterModel>(text, error);
}

std::shared_ptr<FilterModel> FilterModel::clone() const
{
    std::string error;
    std::shared_ptr<FilterModel> copy = from_json_string(to_json_string(), &error);
    if (!copy) {
        std::printf("Error: %s\n", error.c_str());
        return create();
    }
    copy->set_content(std::string());
    return copy;
}

std::string FilterModel::to_json_string() const
{
    JsonGlib::BuilderPtr builder(json_builder_new());
    json_builder_begin_object(builder.get());
    JsonObjectReader::write_int(builder.get(), "enabled", enabled_);
    JsonObjectReader::write_int(builder.get(), "applied", applied_);
    JsonObjectReader::write_text(builder.get(), "column", column_);
    JsonObjectReader::write_text(builder.get(), "operator", operator_);
    JsonObjectReader::write_text(builder.get(), "content", content_);
    json_builder_end_object(builder.get());
    JsonGlib::NodePtr root = JsonGlib::builder_root(builder.get());
    return JsonGlib::to_compact_string(root.get());
}

void FilterModel::set_enabled(int32_t value)
{
    if (enabled_ == value)
        return;
    enabled_ = value;
    signal_notify_.emit("enabled");
}

void FilterModel::set_applied(int32_t value)
{
    if (applied_ == value)
        return;
    applied_ = value;
    signal_notify_.emit("applied");
}

void FilterModel::set_column(std::optional<std::string> value)
{
    if (column_ == value)
        return;
    column_ = std::move(value);
    signal_notify_.emit("column");
}

void FilterModel::set_operator(std::optional<std::string> value)
{
    if (operator_ == value)
        return;
    operator_ = std::move(value);
    signal_notify_.emit("operator");
}

void FilterModel::set_content(std::optional<std::string> value)
{
    if (content_ == value)
        return;
    content_ = std::move(value);
    signal_notify_.emit("content");
}

} // namespace Ostrel::Models
