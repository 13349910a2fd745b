#include "models/item_option_model.hpp"

#include "drivers/json_glib_ptr.hpp"
#include "models/json_object_reader.hpp"

namespace Ostrel::Models {

std::shared_ptr<ItemOptionModel> ItemOptionModel::create()
{
    return std::make_shared<ItemOptionModel>();
}

std::shared_ptr<ItemOptionModel> ItemOptionModel::from_json_object(JsonObject* object)
{
    auto option = create();
    if (object)
        JsonObjectReader::read_int(object, "is-showing-filter", option->is_showing_filter_);
    return option;
}

std::shared_ptr<ItemOptionModel> ItemOptionModel::from_json_string(const std::string& text,
                                                                   std::string* error)
{
    return JsonObjectReader::read_model<ItemOptionModel>(text, error);
}

std::string ItemOptionModel::to_json_string() const
{
    JsonGlib::BuilderPtr builder(json_builder_new());
    json_builder_begin_object(builder.get());
    JsonObjectReader::write_int(builder.get(), "is-showing-filter", is_showing_filter_);
    json_builder_end_object(builder.get());
    JsonGlib::NodePtr root = JsonGlib::builder_root(builder.get());
    return JsonGlib::to_compact_string(root.get());
}

void ItemOptionModel::set_is_showing_filter(int32_t value)
{
    if (is_showing_filter_ == value)
        return;
    is_showing_filter_ = value;
    signal_notify_.emit("is-showing-filter");
}

} // namespace Ostrel::Models
