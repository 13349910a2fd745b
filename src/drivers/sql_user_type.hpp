#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace Ostrel {

// One label of an enum type or one attribute of a composite type, with its
// staged edits.
class SQLUserTypeElement {
public:
    SQLUserTypeElement(std::string name, std::string data_type, bool is_new);
    SQLUserTypeElement(const SQLUserTypeElement&) = delete;
    SQLUserTypeElement& operator=(const SQLUserTypeElement&) = delete;

    static std::shared_ptr<SQLUserTypeElement> create(std::string name, std::string data_type, bool is_new);

    // The staged name, else the committed one.
    std::string last_name() const { return edited_name ? *edited_name : name; }
    // The staged data type, else the committed one.
    std::string last_data_type() const { return edited_data_type ? *edited_data_type : data_type; }
    // Stages a name: always for a new element; for an existing one only when
    // it differs from the committed name (else the staged name is cleared).
    void update_name(const std::string& val);
    // The same for the data type.
    void update_data_type(const std::string& val);
    // New, to be dropped, or a name or data type is staged.
    bool is_modified() const;

    std::string name;
    std::string data_type;
    std::optional<std::string> edited_name;
    std::optional<std::string> edited_data_type;
    // The element does not exist in the database yet.
    bool is_new = false;
    // Staged removal of an existing element.
    bool will_drop = false;
};

using SQLUserTypeElementList = std::vector<std::shared_ptr<SQLUserTypeElement>>;

// The definition of a user-defined type: its kind, owner and elements.
class SQLUserType {
public:
    SQLUserType(std::string kind, std::string owner);
    SQLUserType(const SQLUserType&) = delete;
    SQLUserType& operator=(const SQLUserType&) = delete;

    // A type without elements.
    static std::shared_ptr<SQLUserType> create(std::string kind, std::string owner);

    // `kind` is "ENUM".
    bool is_enum() const { return kind == "ENUM"; }
    // `kind` is "ENUM" or "COMPOSITE".
    bool has_elements() const { return kind == "ENUM" || kind == "COMPOSITE"; }
    // "DOMAIN" for a domain, else "TYPE".
    std::string keyword() const { return kind == "DOMAIN" ? "DOMAIN" : "TYPE"; }
    // Any element is modified.
    bool is_modified() const;
    // Appends a new element with an empty name and data type and returns it.
    std::shared_ptr<SQLUserTypeElement> add_element();
    // Takes a new element out of the list, or stages the removal of an
    // existing one (which stays listed).
    void remove_element(const std::shared_ptr<SQLUserTypeElement>& element);
    // Drops new elements and clears the staged state of the others.
    void discard();
    // Drops removed elements and unnamed new ones; the others take their
    // staged name and data type as committed values and are no longer new.
    void approve();

    // "ENUM", "COMPOSITE", "DOMAIN", or another kind the driver reports.
    std::string kind;
    std::string owner;
    // Labels or attributes in definition order.
    SQLUserTypeElementList elements;
};

} // namespace Ostrel
