// "Copy Script As": the CREATE, DROP, TRUNCATE and SELECT statements of an
// object copied to the clipboard, confirmed by a fading notice.
#include "layouts/sql_tree_item.hpp"

#include "drivers/sql_helper.hpp"
#include "drivers/sql_primary.hpp"
#include "drivers/sql_query_param.hpp"
#include "drivers/sql_result.hpp"
#include "models/connection_model.hpp"
#include "models/driver_model.hpp"
#include "services/setting_service.hpp"
#include "utils.hpp"

namespace Ostrel::Layouts {

namespace {

constexpr const char* NOTICES_KEY = "qx-copy-script-notices";
constexpr const char* NOT_SUPPORTED = "Not support!";

std::string driver_name(const SQLItem& item)
{
    auto driver = item.get_driver();
    return driver && driver->conn ? driver->conn->get_db_driver().value_or("") : std::string();
}

// An object id of the PostgreSQL catalogue: unsigned decimal digits only.
bool is_object_id(const std::string& oid)
{
    if (oid.empty() || oid.size() > 10)
        return false;
    for (char c : oid)
        if (c < '0' || c > '9')
            return false;
    return std::stoull(oid) <= 0xFFFFFFFFull;
}

} // namespace

void SQLTreeItem::copy_script_to_clipboard(SidebarHost& workspace, const std::string& script, const std::string& kind,
                                           const std::string& name)
{
    auto* window = workspace.get_window();
    auto clipboard = window ? Gtk::Clipboard::get_for_display(window->get_display(), GDK_SELECTION_CLIPBOARD)
                            : Gtk::Clipboard::get();
    clipboard->set_text(script);
    show_copied_notice(workspace, "Copy " + kind, name + " " + kind + " statement is copied!");
}

void SQLTreeItem::copy_first_script_or_warn(SidebarHost& workspace, const SQLStatementList& scripts,
                                            const std::string& kind, const std::string& name)
{
    if (scripts.empty()) {
        workspace.show_warning(NOT_SUPPORTED);
        return;
    }
    copy_script_to_clipboard(workspace, scripts.front(), kind, name);
}

void SQLTreeItem::copy_script_as_creation()
{
    auto driver = item_->get_driver();
    if (!driver) {
        workspace_->show_warning(NOT_SUPPORTED);
        return;
    }
    auto self = std::static_pointer_cast<SQLTreeItem>(shared_from_this());
    auto item = item_;
    driver->load_item_meta(item, [self, driver, item]() {
        driver->fetch_item_definition(item, [self, item](const std::vector<std::string>& parts) {
            if (parts.empty()) {
                self->workspace_->show_warning(NOT_SUPPORTED);
                return;
            }
            copy_script_to_clipboard(*self->workspace_, Utils::join(parts, "\n"), "creation", item->name);
        });
    });
}

void SQLTreeItem::copy_script_as_drop()
{
    auto driver = item_->get_driver();
    if (!driver || !driver->connection) {
        workspace_->show_warning(NOT_SUPPORTED);
        return;
    }
    const std::string kind = driver_name(*item_);
    if ((kind == "PostgreSQL" || kind == "Greenplum") &&
        (item_->type == SQL_ITEM_TYPE_FUNCTION || item_->type == SQL_ITEM_TYPE_PROCEDURE) && !item_->oid.empty()) {
        copy_script_as_drop_routine();
        return;
    }
    copy_first_script_or_warn(*workspace_, driver->connection->get_drop_item_query(item_), "drop", item_->name);
}

void SQLTreeItem::copy_script_as_drop_routine()
{
    auto driver = item_->get_driver();
    auto item = item_;
    auto self = std::static_pointer_cast<SQLTreeItem>(shared_from_this());
    auto fallback = [self, item]() {
        auto current = item->get_driver();
        if (!current || !current->connection) {
            self->workspace_->show_warning(NOT_SUPPORTED);
            return;
        }
        copy_first_script_or_warn(*self->workspace_, current->connection->get_drop_item_query(item), "drop",
                                  item->name);
    };
    // The object id goes into the statement only as a checked number, quoted
    // as a literal of type oid; anything else uses the driver's statement.
    if (!driver || !is_object_id(item->oid)) {
        fallback();
        return;
    }
    const std::string query =
        "SELECT pg_get_function_identity_arguments(" + SQLHelper::add_single_quote(item->oid) + "::oid) AS args;";
    workspace_->validate_statements({query}, [self, driver, item, query, fallback](bool ok) {
        if (!ok)
            return;
        driver->execute_query(query, [self, item, fallback](const std::shared_ptr<SQLResult>& result) {
            if (!result || result->status != SQL_RESULT_STATUS_OK || !result->rows || result->rows->empty()) {
                fallback();
                return;
            }
            const std::string arguments = result->rows->front()->raw(0).value_or("");
            const std::string statement = "DROP " + item->type_string() + " " + SQLHelper::add_double_quote(item->schema) +
                                          "." + SQLHelper::add_double_quote(item->name) + "(" + arguments + ");";
            copy_script_to_clipboard(*self->workspace_, statement, "drop", item->name);
        });
    });
}

void SQLTreeItem::copy_script_as_truncate()
{
    auto driver = item_->get_driver();
    if (!driver || !driver->connection) {
        workspace_->show_warning(NOT_SUPPORTED);
        return;
    }
    copy_first_script_or_warn(*workspace_, copy_script_truncate_query(item_), "truncate", item_->name);
}

SQLStatementList SQLTreeItem::copy_script_truncate_query(const ItemPtr& item)
{
    if (!item)
        return {};
    const std::string kind = driver_name(*item);
    // The table as it is named now: a staged rename is not committed yet.
    const std::string name = item->name;
    const std::string& schema = item->schema;
    using namespace SQLHelper;
    if (kind == "SQLite" || kind == "LibSQL" || kind == "CloudflareD1")
        return {"DELETE FROM " + add_double_quote(name) + ";"};
    if (kind == "DuckDB")
        return {schema.empty() ? "DELETE FROM " + add_double_quote(name) + ";"
                               : "DELETE FROM " + add_double_quote(schema) + "." + add_double_quote(name) + ";"};
    if (kind == "Athena" || kind == "Oracle")
        return {"DELETE FROM " + add_double_quote(schema) + "." + add_double_quote(item->name) + ";"};
    if (kind == "MySQL" || kind == "MariaDB")
        return {"TRUNCATE TABLE " + add_backtick(schema) + "." + add_backtick(name) + ";"};
    if (kind == "MicrosoftSQLServer")
        return {"TRUNCATE TABLE " + add_bracket(schema) + "." + add_bracket(name) + ";"};
    if (kind == "PostgreSQL" || kind == "Greenplum" || kind == "Redshift" || kind == "Cockroach" ||
        kind == "Vertica" || kind == "ClickHouse" || kind == "Cassandra" || kind == "Snowflake")
        return {"TRUNCATE TABLE " + add_double_quote(schema) + "." + add_double_quote(name) + ";"};
    if (kind == "MongoDB")
        return {"{\n    \"delete\": " + add_double_quote_escaped(item->name) +
                ",\n    \"deletes\":  [ { \"q\": { }, \"limit\": 0 } ]\n}\n"};
    if (kind == "Redis" || kind == "InfluxDB" || kind == "ElasticSearch")
        return {};
    auto driver = item->get_driver();
    if (!driver || !driver->connection)
        return {};
    return driver->connection->get_truncate_item_query(item);
}

void SQLTreeItem::copy_script_as_top_100()
{
    auto driver = item_->get_driver();
    if (!driver) {
        workspace_->show_warning(NOT_SUPPORTED);
        return;
    }
    auto self = std::static_pointer_cast<SQLTreeItem>(shared_from_this());
    auto item = item_;
    driver->load_item_meta(item, [self, driver, item]() {
        auto param = SQLQueryParam::create();
        param->skip = 0;
        param->limit = 100;
        int sort = 0;
        if (auto service = Services::SettingService::instance(); service && service->settings)
            sort = service->settings->get_default_table_sort();
        if (sort != 0 && item->primary && !item->primary->val().empty()) {
            param->sort_columns = item->primary->val();
            param->sort_direction = sort == 1 ? 1 : 0;
        }
        const std::string query = driver->fetch_rows_query(item, param);
        if (Utils::trim_ascii(query).empty()) {
            self->workspace_->show_warning(NOT_SUPPORTED);
            return;
        }
        copy_script_to_clipboard(*self->workspace_, query, "select", item->name);
    });
}

// ---- The copied notice ---------------------------------------------------------

void SQLTreeItem::show_copied_notice(SidebarHost& workspace, const std::string& title, const std::string& message)
{
    auto* window = workspace.get_window();
    auto* layer = workspace.get_popup_layer();
    if (!window || !layer)
        return;
    auto* column = static_cast<GtkWidget*>(g_object_get_data(G_OBJECT(window->gobj()), NOTICES_KEY));
    Gtk::Box* box = nullptr;
    if (column) {
        box = dynamic_cast<Gtk::Box*>(Glib::wrap(column));
    } else {
        box = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_VERTICAL, 5));
        box->set_halign(Gtk::ALIGN_END);
        box->set_valign(Gtk::ALIGN_START);
        box->set_margin_end(10);
        layer->add_overlay(*box);
        layer->set_overlay_pass_through(*box, true);
        g_object_set_data_full(G_OBJECT(window->gobj()), NOTICES_KEY, g_object_ref(box->gobj()), g_object_unref);
    }
    if (!box)
        return;
    box->set_margin_top(std::max(0, 75 - workspace.get_header_bar_height()));
    auto* notice = Gtk::manage(new SQLTreeItemCopiedNotice(title, message));
    box->pack_start(*notice, false, false);
    notice->show_all();
    box->show();
}

SQLTreeItemCopiedNotice::SQLTreeItemCopiedNotice(const std::string& title, const std::string& message)
{
    set_transition_type(Gtk::REVEALER_TRANSITION_TYPE_CROSSFADE);
    set_transition_duration(400);
    title_.set_text(title);
    title_.set_xalign(0);
    title_.set_ellipsize(Pango::ELLIPSIZE_END);
    title_.set_max_width_chars(35);
    title_.get_style_context()->add_class("bell-notice-title");
    message_.set_text(std::string(Utils::trim_ascii(message)));
    message_.set_xalign(0);
    message_.set_ellipsize(Pango::ELLIPSIZE_END);
    message_.set_max_width_chars(35);
    box_.pack_start(title_, false, false);
    box_.pack_start(message_, false, false);
    button_.add(box_);
    button_.get_style_context()->add_class("flat");
    button_.get_style_context()->add_class("bell-notice");
    button_.set_can_focus(false);
    button_.set_focus_on_click(false);
    button_.set_size_request(320, 45);
    if (auto accessible = button_.get_accessible())
        accessible->set_name(title + " - " + message);
    add(button_);
    set_reveal_child(true);
    timeout_id_ = g_timeout_add(
        5000,
        [](gpointer data) -> gboolean {
            auto* self = static_cast<SQLTreeItemCopiedNotice*>(data);
            self->timeout_id_ = 0;
            self->set_reveal_child(false);
            return G_SOURCE_REMOVE;
        },
        this);
    property_child_revealed().signal_changed().connect([this]() {
        if (!get_reveal_child() && !get_child_revealed())
            Glib::signal_idle().connect_once(sigc::mem_fun(*this, &SQLTreeItemCopiedNotice::remove_self));
    });
}

SQLTreeItemCopiedNotice::~SQLTreeItemCopiedNotice()
{
    if (timeout_id_ != 0) {
        g_source_remove(timeout_id_);
        timeout_id_ = 0;
    }
}

void SQLTreeItemCopiedNotice::remove_self()
{
    delete this;
}

} // namespace Ostrel::Layouts
