#pragma once

#include "drivers/sql_driver_status.hpp"
#include "drivers/sql_item.hpp"

#include <map>
#include <memory>
#include <string>
#include <vector>

namespace Ostrel {
class SQLProtocol;
class SQLDatabase;
class SQLSchema;
} // namespace Ostrel

namespace Ostrel::Layouts {
class Workspace;
}

namespace Ostrel::Services {
class ConnectionService;
}

namespace Ostrel::Models {

class ConnectionModel;

// The facade of one open connection: owns the driver object for the saved
// connection's database kind and keeps what the rest of the program knows of
// the live connection (status, message, databases, schemas, the object tree
// and the selected schema). Results and items of the connection keep a
// reference to it, and most driver operations receive it as their `driver`.
class DriverModel : public std::enable_shared_from_this<DriverModel> {
public:
    // A facade for the saved connection `conn`, DISCONNECTED, with empty
    // lists and no driver object yet.
    explicit DriverModel(std::shared_ptr<ConnectionModel> conn);
    virtual ~DriverModel();
    DriverModel(const DriverModel&) = delete;
    DriverModel& operator=(const DriverModel&) = delete;

    static std::shared_ptr<DriverModel> create(std::shared_ptr<ConnectionModel> conn);

    // The workspace showing the connection; not owned, null without one.
    Layouts::Workspace* workspace = nullptr;
    // The service that created the facade; not owned, null when made elsewhere.
    Services::ConnectionService* connection_service = nullptr;
    std::shared_ptr<ConnectionModel> conn;
    SQLDriverStatus status = SQL_DRIVER_STATUS_DISCONNECTED;
    // Last connection message shown to the user.
    std::string message;
    // The driver object; null when no driver serves the kind.
    std::shared_ptr<SQLProtocol> connection;
    std::vector<std::shared_ptr<SQLDatabase>> databases;
    std::vector<std::shared_ptr<SQLSchema>> schemas;
    // Root of the object tree; its children are the sections.
    std::shared_ptr<SQLItem> root;
    // The schema the user works in; may be null.
    std::shared_ptr<SQLSchema> selected_schema;

    // The tables, views and materialized views loaded under the root item,
    // section by section in tree order; empty when nothing is loaded.
    SQLItemList get_tables() const;

    // Every item that can carry staged edits, in commit order: the tables,
    // then the functions and procedures, the sequences and the user-defined
    // types of the tree, and last each cached foreign-key table that has
    // staged foreign-key changes and is not already listed (by identity).
    SQLItemList get_items() const;

protected:
    // Canonical objects of tables loaded outside the tree for foreign-key
    // display and editing, by schema, table and catalog.
    std::map<std::string, std::shared_ptr<SQLItem>> foreign_key_table_cache_;

private:
    // What `collect` gives for each section of the root, joined in order.
    SQLItemList walk_sections(SQLItemList (SQLItem::*collect)()) const;
};

} // namespace Ostrel::Models
