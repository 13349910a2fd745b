// New tables, views, materialized views and routines staged in the facade's
// tree, and the new schema created at once.
#include "layouts/item_tree_view.hpp"

#include "drivers/sql_helper.hpp"
#include "drivers/sql_result.hpp"
#include "drivers/sql_schema.hpp"
#include "layouts/name_input_dialog.hpp"
#include "layouts/sql_expandable_tree_item.hpp"
#include "models/connection_model.hpp"
#include "models/driver_model.hpp"

namespace Ostrel::Layouts {

void ItemTreeView::stage_new(SQLItemType section_type, const char* missing_message, const char* prefix,
                             ItemPtr (SQLProtocol::*make)(const SQLProtocol::DriverPtr&, const std::string&,
                                                          const std::string&))
{
    auto driver = workspace_->get_driver();
    auto section = get_driver_section(section_type);
    if (!section) {
        workspace_->show_warning(missing_message);
        return;
    }
    const auto count = static_cast<unsigned>(section->children.size());
    if (!driver || !driver->connection || !driver->selected_schema)
        return;
    const std::string name = prefix + std::to_string(count + 1);
    auto item = ((*driver->connection).*make)(driver, driver->selected_schema->name, name);
    if (!item) {
        workspace_->show_warning("This feature is not available for this driver");
        return;
    }
    section->children.push_back(item);
    reload_items();
    if (section_type == SQL_ITEM_TYPE_FUNCTION_SECTION && connection_hides_function_section()) {
        workspace_->open_item(item);
        return;
    }
    select_last_sidebar_item_in_section(section_type);
}

void ItemTreeView::add_new_item()
{
    stage_new(SQL_ITEM_TYPE_TABLE_SECTION, "Could not find table section", "untitled_table_",
              &SQLProtocol::get_new_item);
}

void ItemTreeView::add_new_view()
{
    stage_new(SQL_ITEM_TYPE_TABLE_SECTION, "Could not find table section", "untitled_view_",
              &SQLProtocol::get_new_view);
}

void ItemTreeView::add_new_materialized_view()
{
    stage_new(SQL_ITEM_TYPE_TABLE_SECTION, "Could not find table section", "untitled_view_",
              &SQLProtocol::get_new_materialized_view);
}

void ItemTreeView::add_new_function_or_procedure()
{
    stage_new(SQL_ITEM_TYPE_FUNCTION_SECTION, "Could not find function section", "untitled_function_",
              &SQLProtocol::get_new_function_or_procedure);
}

void ItemTreeView::add_new_schema()
{
    auto driver = workspace_->get_driver();
    if (!driver)
        return;
    if (!driver->connection) {
        workspace_->show_reconnect_if_needed();
        return;
    }
    auto* dialog = new NameInputDialog(workspace_->get_window(), "New Schema", "", false);
    dialog->set_placeholder_text("");
    dialog->details_label().set_no_show_all(true);
    dialog->details_label().hide();
    dialog->entry().set_has_tooltip(false);
    auto life = std::weak_ptr<void>(life_);
    dialog->signal_input_name().connect([this, life](const std::string& name) {
        if (!life.expired())
            create_schema(name);
        return true;
    });
    dialog->show();
    dialog->present();
}

void ItemTreeView::create_schema(const std::string& name)
{
    auto driver = workspace_->get_driver();
    if (!driver)
        return;
    if (name.empty()) {
        auto* warning =
            new Gtk::MessageDialog("Invalid name", false, Gtk::MESSAGE_WARNING, Gtk::BUTTONS_OK, true);
        warning->set_secondary_text("Please enter another name");
        if (auto* window = workspace_->get_window())
            warning->set_transient_for(*window);
        warning->signal_response().connect([warning](int) { delete warning; });
        warning->show();
        return;
    }
    const auto db_driver = driver->conn ? driver->conn->get_db_driver().value_or("") : std::string();
    if (db_driver == "Cockroach") {
        schema_created(name);
        return;
    }
    if (!driver->connection) {
        workspace_->show_reconnect_if_needed();
        return;
    }
    // The name is always one quoted identifier: the quoting doubles every
    // closing quote inside it, so no text of the name can end the statement.
    const std::string quoted =
        db_driver == "MicrosoftSQLServer" ? SQLHelper::add_bracket(name) : SQLHelper::add_double_quote(name);
    const std::string statement = "CREATE SCHEMA " + quoted + ";";
    auto life = std::weak_ptr<void>(life_);
    workspace_->validate_statements({statement}, [this, life, driver, statement, name](bool ok) {
        if (!ok || life.expired())
            return;
        driver->execute_query(statement, [this, life, name](const std::shared_ptr<SQLResult>& result) {
            if (life.expired())
                return;
            if (!result || result->status == SQL_RESULT_STATUS_DISCONNECTED) {
                workspace_->show_reconnect_if_needed();
                return;
            }
            if (result->status == SQL_RESULT_STATUS_ERROR) {
                workspace_->show_error(result->message.value_or(""));
                return;
            }
            schema_created(name);
        });
    });
}

void ItemTreeView::schema_created(const std::string& name)
{
    auto driver = workspace_->get_driver();
    if (!driver)
        return;
    driver->schemas.push_back(SQLSchema::create(name));
    reload_schemas();
}

} // namespace Ostrel::Layouts
