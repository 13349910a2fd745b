#include "models/query_params_model.hpp"

#include "drivers/json_glib_ptr.hpp"
#include "logger.hpp"
#include "models/json_object_reader.hpp"

#include <utility>

namespace Ostrel::Models {

std::shared_ptr<QueryParamsModel> QueryParamsModel::create()
{
    auto param = std::make_shared<QueryParamsModel>();
    param->name_ = std::string();
    param->value_ = std::string();
    return param;
}

std::shared_ptr<QueryParamsModel> QueryParamsModel::from_json_object(JsonObject* object)
{
    auto param = std::make_shared<QueryParamsModel>();
    if (!object)
        return param;
    JsonObjectReader::read_text(object, "name", param->name_);
    JsonObjectReader::read_text(object, "value", param->value_);
    JsonObjectReader::read_int(object, "count", param->count_);
    return param;
}

std::shared_ptr<QueryParamsModel> QueryParamsModel::from_json_string(const std::string& text,
                                                                     std::string* error)
{
    return JsonObjectReader::read_model<QueryParamsModel>(text, error);
}

std::shared_ptr<QueryParamsModel> QueryParamsModel::clone() const
{
    std::string error;
    std::shared_ptr<QueryParamsModel> copy = from_json_string(to_json_string(), &error);
    if (!copy) {
        Logger::log_error("Error when cloning QueryParamsModel: %s\n", error.c_str());
        return create();
    }
    return copy;
}

std::string QueryParamsModel::to_json_string() const
{
    JsonGlib::BuilderPtr builder(json_builder_new());
    json_builder_begin_object(builder.get());
    JsonObjectReader::write_text(builder.get(), "name", name_);
    JsonObjectReader::write_text(builder.get(), "value", value_);
    JsonObjectReader::write_int(builder.get(), "count", count_);
    json_builder_end_object(builder.get());
    JsonGlib::NodePtr root = JsonGlib::builder_root(builder.get());
    return JsonGlib::to_compact_string(root.get());
}

void QueryParamsModel::set_name(std::optional<std::string> value)
{
    if (name_ == value)
        return;
    name_ = std::move(value);
    signal_notify_.emit("name");
}

void QueryParamsModel::set_value(std::optional<std::string> value)
{
    if (value_ == value)
        return;
    value_ = std::move(value);
    signal_notify_.emit("value");
}

void QueryParamsModel::set_count(int32_t value)
{
    if (count_ == value)
        return;
    count_ = value;
    signal_notify_.emit("count");
}

} // namespace Ostrel::Models
