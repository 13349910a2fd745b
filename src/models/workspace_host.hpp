#pragma once

#include "drivers/sql_driver_status.hpp"

#include <cstdint>
#include <functional>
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

    // The questions and notices below have quiet defaults so that a host
    // without the matching widget (a dialog-less job, a test) still works.

    // Shows a start-up problem (a script's warning, failed start-up
    // statements) in a dialog titled `title`; `closed` runs once the user has
    // closed it (at once when nothing is shown).
    virtual void show_bootstrap_error(const std::string& title, const std::string& text,
                                      std::function<void()> closed)
    {
        (void)title;
        (void)text;
        if (closed)
            closed();
    }
    // Shows `message` as information ("Connection is OK").
    virtual void show_info(const std::string& message) { (void)message; }
    // A Test run of the connection form has ended: its button is usable
    // again and reads "Test".
    virtual void test_finished() {}
    // Bytes moved through the SSH tunnel since the last report.
    virtual void report_traffic(int64_t bytes_in, int64_t bytes_out)
    {
        (void)bytes_in;
        (void)bytes_out;
    }
    // The commit, discard and preview actions follow the staged edits again.
    virtual void refresh_change_actions() {}
    // The history list shows the latest entries again.
    virtual void reload_history() {}
    // Unsaved drafts of the document views are dropped.
    virtual void discard_document_drafts() {}
    // Tabs of objects that no longer exist close; the others update.
    virtual void cleanup_tabs() {}
    virtual void update_tabs() {}
    // The modal "Nothing was saved" message with `details` as its secondary
    // text; with `offer_row_identity` it also offers "Save Again with Row
    // Identity". True when the user chose that button.
    virtual bool show_nothing_saved(const std::string& details, bool offer_row_identity)
    {
        (void)details;
        (void)offer_row_identity;
        return false;
    }
};

} // namespace Ostrel::Models
