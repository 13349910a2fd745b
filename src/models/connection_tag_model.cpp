#include "models/connection_tag_model.hpp"

#include <utility>

namespace Ostrel::Models {

std::shared_ptr<ConnectionTagModel> ConnectionTagModel::create(std::string name, std::string color)
{
    return std::make_shared<ConnectionTagModel>(std::move(name), std::move(color));
}

void ConnectionTagModel::set_name(std::string value)
{
    if (name_ == value)
        return;
    name_ = std::move(value);
    signal_notify_.emit("name");
}

void ConnectionTagModel::set_color(std::string value)
{
    if (color_ == value)
        return;
    color_ = std::move(value);
    signal_notify_.emit("color");
}

} // namespace Ostrel::Models
