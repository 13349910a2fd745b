#include "drivers/sql_user_type.hpp"

#include "drivers/sql_precondition.hpp"

#include <algorithm>
#include <utility>

namespace Ostrel {

SQLUserTypeElement::SQLUserTypeElement(std::string name, std::string data_type, bool is_new)
    : name(std::move(name))
    , data_type(std::move(data_type))
    , is_new(is_new)
{
}

std::shared_ptr<SQLUserTypeElement> SQLUserTypeElement::create(std::string name, std::string data_type,
    bool is_new)
{
    return std::make_shared<SQLUserTypeElement>(std::move(name), std::move(data_type), is_new);
}

void SQLUserTypeElement::update_name(const std::string& val)
{
    if (is_new || val != name) {
        edited_name = val;
    } else {
        edited_name.reset();
    }
}

void SQLUserTypeElement::update_data_type(const std::string& val)
{
    if (is_new || val != data_type) {
        edited_data_type = val;
    } else {
        edited_data_type.reset();
    }
}

bool SQLUserTypeElement::is_modified() const
{
    return is_new || will_drop || edited_name || edited_data_type;
}

SQLUserType::SQLUserType(std::string kind, std::string owner)
    : kind(std::move(kind))
    , owner(std::move(owner))
{
}

std::shared_ptr<SQLUserType> SQLUserType::create(std::string kind, std::string owner)
{
    return std::make_shared<SQLUserType>(std::move(kind), std::move(owner));
}

bool SQLUserType::is_modified() const
{
    return std::any_of(elements.begin(), elements.end(),
        [](const auto& element) { return element && element->is_modified(); });
}

std::shared_ptr<SQLUserTypeElement> SQLUserType::add_element()
{
    auto element = SQLUserTypeElement::create("", "", true);
    elements.push_back(element);
    return element;
}

void SQLUserType::remove_element(const std::shared_ptr<SQLUserTypeElement>& element)
{
    if (!element) {
        OSTREL_PRECONDITION_FAILED("SQLUserType::remove_element", "element != NULL");
        return;
    }
    if (!element->is_new) {
        element->will_drop = true;
        return;
    }
    const auto found = std::find(elements.begin(), elements.end(), element);
    if (found != elements.end()) {
        elements.erase(found);
    }
}

void SQLUserType::discard()
{
    SQLUserTypeElementList kept;
    for (const auto& element : elements) {
        if (!element || element->is_new) {
            continue;
        }
        element->edited_name.reset();
        element->edited_data_type.reset();
        element->will_drop = false;
        kept.push_back(element);
    }
    elements = std::move(kept);
}

void SQLUserType::approve()
{
    SQLUserTypeElementList kept;
    for (const auto& element : elements) {
        if (!element || element->will_drop) {
            continue;
        }
        if (element->is_new && element->last_name().empty()) {
            continue;
        }
        element->name = element->last_name();
        element->data_type = element->last_data_type();
        element->edited_name.reset();
        element->edited_data_type.reset();
        element->is_new = false;
        kept.push_back(element);
    }
    elements = std::move(kept);
}

} // namespace Ostrel
