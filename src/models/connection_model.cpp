#include "models/connection_model.hpp"

#include "drivers/json_glib_ptr.hpp"
#include "models/json_object_reader.hpp"

#include <glib.h>

#include <utility>

namespace Ostrel::Models {

std::shared_ptr<ConnectionModel> ConnectionModel::create()
{
    auto connection = std::make_shared<ConnectionModel>();
    gchar* uuid = g_uuid_string_random();
    connection->id_ = std::string(uuid);
    g_free(uuid);
    connection->name_ = std::string();
    connection->db_driver_ = std::string("MySQL");
    return connection;
}

std::shared_ptr<ConnectionModel> ConnectionModel::from_json_object(JsonObject* object)
{
    auto connection = std::make_shared<ConnectionModel>();
    if (!object)
        return connection;

    // Members go through the setters, so the driver's old name is read as
    // the new one.
    auto read_text = [&](const char* member,
                         void (ConnectionModel::*setter)(std::optional<std::string>)) {
        JsonNode* node = json_object_get_member(object, member);
        if (!node)
            return;
        if (JSON_NODE_HOLDS_NULL(node)) {
            (connection.get()->*setter)(std::nullopt);
        } else if (JSON_NODE_HOLDS_VALUE(node) && json_node_get_value_type(node) == G_TYPE_STRING) {
            const gchar* value = json_node_get_string(node);
            (connection.get()->*setter)(std::string(value ? value : ""));
        }
    };
    read_text("id", &ConnectionModel::set_id);
    read_text("name", &ConnectionModel::set_name);
    read_text("db-driver", &ConnectionModel::set_db_driver);

    int32_t limit = connection->limit_query_rows_returned_;
    JsonObjectReader::read_int(object, "limit-query-rows-returned", limit);
    connection->set_limit_query_rows_returned(limit);
    return connection;
}

std::shared_ptr<ConnectionModel> ConnectionModel::from_json_string(const std::string& text,
                                                                   std::string* error)
{
    JsonObject* object = nullptr;
    JsonGlib::ParserPtr parser = JsonObjectReader::parse_object(text, object, error);
    if (!parser)
        return nullptr;
    return from_json_object(object);
}

std::string ConnectionModel::to_json_string() const
{
    JsonGlib::BuilderPtr builder(json_builder_new());
    json_builder_begin_object(builder.get());
    JsonObjectReader::write_text(builder.get(), "id", id_);
    JsonObjectReader::write_text(builder.get(), "name", name_);
    JsonObjectReader::write_text(builder.get(), "db-driver", stored_db_driver());
    JsonObjectReader::write_int(builder.get(), "limit-query-rows-returned",
                                limit_query_rows_returned_);
    json_builder_end_object(builder.get());
    JsonGlib::NodePtr root = JsonGlib::builder_root(builder.get());
    return JsonGlib::to_compact_string(root.get());
}

std::optional<std::string> ConnectionModel::stored_db_driver() const
{
    if (saved_as_mongo_ && db_driver_ == mongo_driver)
        return std::string(legacy_mongo_driver);
    return db_driver_;
}

void ConnectionModel::set_text(std::optional<std::string>& field, std::optional<std::string> value,
                               const char* property)
{
    if (field == value)
        return;
    field = std::move(value);
    signal_notify_.emit(property);
}

void ConnectionModel::set_id(std::optional<std::string> value)
{
    set_text(id_, std::move(value), "id");
}

void ConnectionModel::set_name(std::optional<std::string> value)
{
    set_text(name_, std::move(value), "name");
}

void ConnectionModel::set_db_driver(std::optional<std::string> value)
{
    if (value == legacy_mongo_driver) {
        db_driver_ = std::string(mongo_driver);
        saved_as_mongo_ = true;
    } else if (value == mongo_driver) {
        db_driver_ = std::move(value);
    } else {
        db_driver_ = std::move(value);
        saved_as_mongo_ = false;
    }
    signal_notify_.emit("db-driver");
}

void ConnectionModel::set_limit_query_rows_returned(int32_t value)
{
    if (limit_query_rows_returned_ == value)
        return;
    limit_query_rows_returned_ = value;
    signal_notify_.emit("limit-query-rows-returned");
}

} // namespace Ostrel::Models
