#pragma once

#include "drivers/sql_driver_status.hpp"

#include <string>

namespace Ostrel::Models {

// What the driver facade asks of the workspace that shows its connection.
// The workspace window implements it; the facade holds it without owning
// it and calls it on the main thread only.
class WorkspaceHost {
public:
    virtual ~WorkspaceHost() = default;

    // The count of running database tasks goes up, respectively down; the
    // loading indicator shows while it is above zero.
    virtual void begin_database_task() = 0;
    virtual void end_database_task() = 0;
    // The window title follows the connection title again.
    virtual void update_title() = 0;
    // A statement text the driver sent, for the console.
    virtual void log_to_console(const std::string& text) = 0;
    // The schema chooser lists the facade's schemas again.
    virtual void reload_sidebar_schemas() = 0;
    // The sidebar shows the facade's tree again.
    virtual void reload_sidebar_items() = 0;
    // The open tabs re-read their objects.
    virtual void reload_tabs() = 0;
    // An open attempt or a reload of the tree has ended with `status`.
    virtual void connection_ready(SQLDriverStatus status) = 0;
    // Shows `message` as a connection error.
    virtual void show_error(const std::string& message) = 0;
    // Shows the buttons that retry or edit the connection.
    virtual void show_action_buttons() = 0;
};

} // namespace Ostrel::Models
