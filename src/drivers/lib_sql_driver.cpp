#include "drivers/lib_sql_driver.hpp"

#include "drivers/sql_check.hpp"
#include "drivers/sql_column.hpp"
#include "drivers/sql_database.hpp"
#include "drivers/sql_field.hpp"
#include "drivers/sql_foreign_key.hpp"
#include "drivers/sql_helper_conversions.hpp"
#include "drivers/sql_helper_foreign_keys.hpp"
#include "drivers/sql_helper_filters.hpp"
#include "drivers/sql_helper_names.hpp"
#include "drivers/sql_helper_quoting.hpp"
#include "drivers/sql_helper_structure_order.hpp"
#include "drivers/sql_helper_urls.hpp"
#include "drivers/sql_item.hpp"
#include "drivers/sql_primary.hpp"
#include "drivers/sql_query_param.hpp"
#include "drivers/sql_result.hpp"
#include "drivers/sql_schema.hpp"
#include "drivers/sqlite_dialect.hpp"
#include "drivers/sqlite_driver.hpp"
#include "models/connection_model.hpp"
#include "models/connection_params.hpp"
#include "models/driver_model.hpp"

#include <glib.h>

#include <algorithm>

namespace Ostrel::Drivers {

namespace {

const char* const could_not_connect = "Could not connect to the server.";

bool starts_with(const std::string& text, const char* start)
{
    return text.rfind(start, 0) == 0;
}

std::string lower(const std::string& text)
{
    gchar* down = g_ascii_strdown(text.c_str(), -1);
    std::string out = down;
    g_free(down);
    return out;
}

// A name as an identifier: between double quotes, inner ones doubled.
std::string dq(const std::string& name)
{
    return SQLHelper::add_double_quote(std::string_view(name));
}

std::string sq(const std::string& text)
{
    return SQLHelper::add_single_quote(std::string_view(text));
}

// The SQLite driver's statement builders, their few database reads sent
// through the libSQL driver.
class Builders final : public SQLiteDriver {
public:
    explicit Builders(LibSQLDriver& owner) : owner_(owner) {}

    ResultPtr execute_query(const DriverPtr& driver, const std::string& query) override
    {
        return owner_.execute_query(driver, query);
    }

private:
    LibSQLDriver& owner_;
};

} // namespace

LibSQLDriver::LibSQLDriver() : builders_(std::make_unique<Builders>(*this)) {}

LibSQLDriver::~LibSQLDriver() = default;

// ---- The connection ------------------------------------------------------

void LibSQLDriver::init_connection(const Models::ConnectionParams& params)
{
    const std::string token = params.pass.value_or("");
    connect_failed_ = false;
    if (!params.host || params.host->empty() || token.empty()) {
        std::lock_guard<std::mutex> lock(mutex_);
        connection_.reset();
        in_transaction_ = false;
        return;
    }
    std::string url = params.url.value_or("");
    for (size_t at = url.find("libsql://"); at != std::string::npos; at = url.find("libsql://", at))
        url.replace(at, 9, "https://");
    is_using_https_ = starts_with(url, "https://");
    // The token never travels in the clear unless the saved URL asks for it.
    if (!is_using_https_ && !starts_with(url, "http://")) {
        url = "https://" + url;
        is_using_https_ = true;
    }
    auto client = std::make_unique<LibSQLClient>(url, token);
    client->set_timeout(request_timeout);
    const std::string ca = params.ssl_key_path_3 && !params.ssl_key_path_3->empty()
                               ? *params.ssl_key_path_3
                               : tls_ca_file;
    client->set_tls_ca_file(ca);
    {
        std::lock_guard<std::mutex> lock(mutex_);
        connection_ = std::move(client);
        in_transaction_ = false;
    }
    version = load_version();
}

std::string LibSQLDriver::load_version()
{
    {
        std::lock_guard<std::mutex> lock(mutex_);
        if (!connection_)
            return "LibSQL";
    }
    const auto result = execute(nullptr, "select sqlite_version();");
    if (result->rows && result->rows->size() == 1)
        return "LibSQL " + result->rows->front()->raw(0).value_or("");
    if (result->status != SQL_RESULT_STATUS_OK)
        connect_failed_ = true;
    return "LibSQL";
}

void LibSQLDriver::close()
{
    std::lock_guard<std::mutex> lock(mutex_);
    if (connection_ && connection_->has_stream())
        connection_->close_stream();
    connection_.reset();
    in_transaction_ = false;
}

bool LibSQLDriver::has_schema() { return false; }
bool LibSQLDriver::has_table_column() { return true; }

std::vector<std::string> LibSQLDriver::get_operators()
{
    return SQLHelper::sql_operators();
}

SQLDriverStatus LibSQLDriver::get_status()
{
    {
        std::lock_guard<std::mutex> lock(mutex_);
        if (!connection_ || connection_->needs_refresh_token)
            return SQL_DRIVER_STATUS_DISCONNECTED;
    }
    const auto result = execute(nullptr, "SELECT 1;");
    return result->status == SQL_RESULT_STATUS_OK && result->rows && result->rows->size() == 1
               ? SQL_DRIVER_STATUS_ACTIVE
               : SQL_DRIVER_STATUS_DISCONNECTED;
}

std::string LibSQLDriver::get_server_info() { return version; }

std::string LibSQLDriver::get_message()
{
    std::lock_guard<std::mutex> lock(mutex_);
    return !connection_ || connect_failed_ ? could_not_connect : "";
}

// ---- Execution --------------------------------------------------------------

void LibSQLDriver::run(const std::string& query, const ResultPtr& result, bool keep_stream,
                       std::shared_ptr<LibSQLQueryResponse>* answer)
{
    result->query = query;
    result->columns = std::make_shared<SQLColumnList>();
    result->rows = SQLRowList{};
    std::shared_ptr<LibSQLQueryResponse> response;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        if (!connection_) {
            result->status = SQL_RESULT_STATUS_ERROR;
            result->message = "No connection";
            return;
        }
        const gint64 start = g_get_real_time();
        response = connection_->query({query}, keep_stream || in_transaction_);
        signal_query_executed().emit(query);
        result->duration = SQLHelper::get_pretty_timer(g_get_real_time() - start);
    }
    if (auto* success = dynamic_cast<LibSQLQueryResponseSuccess*>(response.get())) {
        result->status = SQL_RESULT_STATUS_OK;
        *result->columns = get_columns(*success);
        result->rows = get_rows(*success, result->columns);
        result->rows_affected = static_cast<unsigned long>(std::max<int64_t>(0, success->affected_row_count));
    } else if (auto* error = dynamic_cast<LibSQLQueryResponseError*>(response.get())) {
        result->status = SQL_RESULT_STATUS_ERROR;
        result->message = error->error_message;
    } else {
        result->status = SQL_RESULT_STATUS_OK;
    }
    if (answer)
        *answer = response;
}

SQLProtocol::ResultPtr LibSQLDriver::execute(const DriverPtr& driver, const std::string& query)
{
    auto result = SQLResult::create(driver);
    run(query, result, false, nullptr);
    return result;
}

SQLProtocol::ResultPtr LibSQLDriver::execute_query(const DriverPtr& driver, const std::string& query)
{
    if (!driver) {
        g_warning("LibSQLDriver::execute_query: driver != NULL");
        return nullptr;
    }
    return execute(driver, query);
}

void LibSQLDriver::execute_query_async(const DriverPtr& driver, const std::string& query,
                                       const ResultPtr& result)
{
    if (!driver || !result) {
        g_warning("LibSQLDriver::execute_query_async: %s", !driver ? "driver != NULL" : "result != NULL");
        return;
    }
    std::shared_ptr<LibSQLQueryResponse> answer;
    run(query, result, false, &answer);
    if (result->status != SQL_RESULT_STATUS_OK)
        return;
    if (dynamic_cast<LibSQLQueryResponseEmpty*>(answer.get())) {
        result->status = SQL_RESULT_STATUS_ERROR;
        result->message = "Empty";
        return;
    }
    const SQLRowList rows = result->rows.value_or(SQLRowList{});
    for (size_t i = 0; i < rows.size(); ++i)
        result->signal_on_receive_row().emit(rows[i], i + 1 == rows.size());
}

SQLColumnList LibSQLDriver::get_columns(const LibSQLQueryResponseSuccess& answer)
{
    SQLColumnList columns;
    for (size_t i = 0; i < answer.columns.size(); ++i)
        columns.push_back(SQLColumn::create(answer.columns[i], static_cast<int32_t>(i),
                                            static_cast<unsigned long>(-1), -1, "unknown", "", ""));
    return columns;
}

SQLRowList LibSQLDriver::get_rows(const LibSQLQueryResponseSuccess& answer,
                                  const std::shared_ptr<SQLColumnList>& cols)
{
    SQLRowList rows;
    for (const auto& cells : answer.rows)
        rows.push_back(remote_sqlite_row(cells, cols));
    return rows;
}

// ---- Transactions -------------------------------------------------------------

SQLTransactionResult LibSQLDriver::begin_transaction(const DriverPtr& driver)
{
    auto result = SQLResult::create(driver);
    run("BEGIN;", result, true, nullptr);
    std::lock_guard<std::mutex> lock(mutex_);
    if (result->status != SQL_RESULT_STATUS_OK) {
        if (connection_)
            connection_->close_stream();
        return SQLTransactionResult::failure(result->message.value_or(""));
    }
    if (!connection_ || !connection_->has_stream()) {
        // Without a stream the statements would run one by one, each
        // committed on its own.
        return SQLTransactionResult::failure(
            "The server did not keep a session open for the transaction, so the changes "
            "could not be saved all together.");
    }
    in_transaction_ = true;
    return SQLTransactionResult::success();
}

SQLTransactionResult LibSQLDriver::end_transaction(const DriverPtr& driver, const char* statement)
{
    bool streaming;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        streaming = in_transaction_;
        in_transaction_ = false;
    }
    if (!streaming)
        return SQLTransactionResult::failure("No transaction is open.");
    // Sent on the transaction's stream, which the same request closes.
    auto result = SQLResult::create(driver);
    run(statement, result, false, nullptr);
    return SQLTransactionResult::of(result);
}

SQLTransactionResult LibSQLDriver::abort_transaction(const DriverPtr& driver)
{
    return end_transaction(driver, "ROLLBACK;");
}

SQLTransactionResult LibSQLDriver::commit_transaction(const DriverPtr& driver)
{
    return end_transaction(driver, "COMMIT;");
}

// ---- Catalog --------------------------------------------------------------------

std::string LibSQLDriver::schema_name(const DriverPtr& driver) const
{
    if (!driver || !driver->conn)
        return {};
    return SQLHelper::get_libsql_name(driver->conn->get_db_url().value_or(""));
}

SQLProtocol::ItemPtr LibSQLDriver::get_item(const DriverPtr& driver)
{
    auto tables = SQLItem::create("", "Table", SQL_ITEM_TYPE_TABLE_SECTION, true, driver);
    auto functions = SQLItem::create("", "Function", SQL_ITEM_TYPE_FUNCTION_SECTION, true, driver);
    const std::string name = driver && driver->conn ? driver->conn->get_name().value_or("") : "";
    auto root = SQLItem::create("", name, SQL_ITEM_TYPE_CONNECTION, true, driver);
    root->children = {functions, tables};
    root->loaded = true;
    return root;
}

std::vector<std::shared_ptr<SQLDatabase>> LibSQLDriver::get_databases(const DriverPtr&) { return {}; }

SQLProtocol::ResultPtr LibSQLDriver::create_database(const DriverPtr& driver, const std::string&)
{
    auto result = SQLResult::create(driver);
    result->status = SQL_RESULT_STATUS_ERROR;
    result->message = "A libSQL connection holds one database: another one cannot be created from here.";
    return result;
}

SQLProtocol::ResultPtr LibSQLDriver::drop_database(const DriverPtr& driver, const std::string&)
{
    auto result = SQLResult::create(driver);
    result->status = SQL_RESULT_STATUS_ERROR;
    result->message = "Not supported";
    return result;
}

std::vector<std::shared_ptr<SQLSchema>> LibSQLDriver::get_schemas(const DriverPtr& driver)
{
    return {SQLSchema::create(schema_name(driver))};
}

void LibSQLDriver::change_schema(const DriverPtr&) {}

void LibSQLDriver::load_children(const DriverPtr& driver, const ItemPtr& item)
{
    if (!item) {
        g_warning("LibSQLDriver::load_children: item != NULL");
        return;
    }
    if (item->type == SQL_ITEM_TYPE_TABLE_SECTION)
        item->children = get_table_items_for_schema(driver, "");
}

std::vector<SQLProtocol::ItemPtr> LibSQLDriver::get_table_items_for_schema(const DriverPtr& driver,
                                                                           const std::string&)
{
    auto items =
        SQLiteDialect::relation_items(execute(nullptr, SQLiteDialect::relations_query()), schema_name(driver), driver);
    std::stable_sort(items.begin(), items.end(),
                     [](const ItemPtr& a, const ItemPtr& b) { return lower(a->name) < lower(b->name); });
    return items;
}

void LibSQLDriver::load_meta(const DriverPtr&, const ItemPtr& item)
{
    if (!item) {
        g_warning("LibSQLDriver::load_meta: item != NULL");
        return;
    }
    SQLiteDialect::apply_primary_key(item, execute(nullptr, SQLiteDialect::primary_key_query(sq(item->name))));
    load_table_foreign_key(item);
}

std::string LibSQLDriver::load_table_foreign_key_query(const ItemPtr& item)
{
    if (!item) {
        g_warning("LibSQLDriver::load_table_foreign_key_query: item != NULL");
        return {};
    }
    return SQLiteDialect::foreign_key_list_query(item);
}

void LibSQLDriver::load_table_foreign_key(const ItemPtr& item)
{
    if (!item) {
        g_warning("LibSQLDriver::load_table_foreign_key: item != NULL");
        return;
    }
    const auto result = execute(item->driver.lock(), load_table_foreign_key_query(item));
    item->foreign_keys = SQLHelper::foreign_keys_from_result(item, result);
}

std::string LibSQLDriver::fetch_rows_query(const DriverPtr&, const ItemPtr& item, const ParamPtr& param)
{
    if (!item || !param) {
        g_warning("LibSQLDriver::fetch_rows_query: %s", !item ? "item != NULL" : "param != NULL");
        return {};
    }
    return SQLiteDialect::rows_query(item, param);
}

SQLProtocol::ResultPtr LibSQLDriver::fetch_rows(const DriverPtr& driver, const ItemPtr& item,
                                                const ParamPtr& param)
{
    const std::string query = fetch_rows_query(driver, item, param);
    if (query.empty())
        return nullptr;
    auto result = execute(driver, query);
    result->item = item;
    if (result->columns && !result->columns->empty())
        item->cached_columns = *result->columns;
    return result;
}

std::string LibSQLDriver::fetch_all_rows_query(const ItemPtr& item)
{
    if (!item) {
        g_warning("LibSQLDriver::fetch_all_rows_query: item != NULL");
        return {};
    }
    return "SELECT * FROM " + SQLiteDialect::name_for_query(item) + ";";
}

SQLProtocol::ResultPtr LibSQLDriver::count_rows(const DriverPtr& driver, const ItemPtr& item,
                                                const ParamPtr& param)
{
    if (!item) {
        g_warning("LibSQLDriver::count_rows: item != NULL");
        return nullptr;
    }
    auto result = execute(driver, SQLiteDialect::count_query(item, param ? param->condition : std::string()));
    result->rows_count = 0;
    if (result->status == SQL_RESULT_STATUS_OK && result->rows && result->rows->size() == 1)
        result->rows_count = static_cast<long>(SQLHelper::str_to_long(result->rows->front()->raw(0)));
    return result;
}

SQLProtocol::ResultPtr LibSQLDriver::fetch_structure(const DriverPtr& driver, const ItemPtr& item)
{
    if (!item) {
        g_warning("LibSQLDriver::fetch_structure: item != NULL");
        return nullptr;
    }
    if (item->will_insert)
        return SQLHelper::get_create_structure_result(driver, item);
    auto result = execute(driver, item->type == SQL_ITEM_TYPE_TABLE
                                      ? SQLiteDialect::table_columns_query(sq(item->name))
                                      : SQLiteDialect::view_columns_query(dq(item->name)));
    result->item = item;
    return result;
}

SQLProtocol::ResultPtr LibSQLDriver::fetch_index(const DriverPtr& driver, const ItemPtr& item)
{
    if (!item) {
        g_warning("LibSQLDriver::fetch_index: item != NULL");
        return nullptr;
    }
    auto result = execute(driver, SQLiteDialect::index_query(sq(item->name)));
    result->item = item;
    return result;
}

SQLCheckSupport LibSQLDriver::check_support() { return SQL_CHECK_SUPPORT_READ_ONLY; }

std::vector<std::shared_ptr<SQLCheck>> LibSQLDriver::table_checks(const DriverPtr& driver, const ItemPtr& item)
{
    if (!item) {
        g_warning("LibSQLDriver::table_checks: item != NULL");
        return {};
    }
    return SQLiteDialect::checks_from(execute(driver, SQLiteDialect::create_statement_query(item)));
}

SQLStatementList LibSQLDriver::fetch_definition(const ItemPtr& item)
{
    if (!item) {
        g_warning("LibSQLDriver::fetch_definition: item != NULL");
        return {};
    }
    return SQLiteDialect::definition_from(execute(item->driver.lock(), SQLiteDialect::definition_query(item)));
}

// ---- Capabilities -----------------------------------------------------------------

bool LibSQLDriver::can_create_function_or_procedure() { return false; }
bool LibSQLDriver::can_create_index() { return true; }
bool LibSQLDriver::has_index() { return true; }
bool LibSQLDriver::can_edit_foreign_keys() { return false; }
bool LibSQLDriver::can_create_view() { return true; }
bool LibSQLDriver::can_create_materialized_view() { return false; }
bool LibSQLDriver::has_process_list() { return false; }
bool LibSQLDriver::has_process_list_in_schema() { return false; }
SQLProtocol::ResultPtr LibSQLDriver::get_process_list(const DriverPtr&, const std::vector<std::string>&)
{
    return nullptr;
}
void LibSQLDriver::kill_processes(const DriverPtr&, const SQLRowList&) {}
bool LibSQLDriver::has_user_management() { return false; }
SQLProtocol::ResultPtr LibSQLDriver::get_users(const DriverPtr&) { return nullptr; }
SQLProtocol::ResultPtr LibSQLDriver::get_user_detail(const DriverPtr&, const UserPtr&) { return nullptr; }
SQLProtocol::ResultPtr LibSQLDriver::get_user_privileges(const DriverPtr&, const UserPtr&, const std::string&)
{
    return nullptr;
}
SQLProtocol::ResultPtr LibSQLDriver::get_privilege_tree(const DriverPtr&) { return nullptr; }
SQLStatementList LibSQLDriver::get_update_user_queries(const UserPtr&) { return {}; }
bool LibSQLDriver::support_limit_query_rows_returned() { return true; }
bool LibSQLDriver::support_reordering_columns() { return false; }

// ---- Statements ---------------------------------------------------------------------

std::string LibSQLDriver::get_condition(const std::shared_ptr<SQLColumn>& col, const std::string& column,
                                        const std::string& op, const std::optional<std::string>& val)
{
    return builders_->get_condition(col, column, op, val);
}
SQLStatementList LibSQLDriver::get_drop_item_query(const ItemPtr& item)
{
    return builders_->get_drop_item_query(item);
}
SQLStatementList LibSQLDriver::get_truncate_item_query(const ItemPtr& item)
{
    return builders_->get_truncate_item_query(item);
}
SQLStatementList LibSQLDriver::get_clone_item_query(const ItemPtr& item)
{
    return builders_->get_clone_item_query(item);
}
SQLStatementList LibSQLDriver::get_update_data_query(const ItemPtr& item, const SQLRowList& rows)
{
    return builders_->get_update_data_query(item, rows);
}
SQLStatementList LibSQLDriver::get_insert_data_query(const ItemPtr& item, const SQLRowList& rows,
                                                     bool include_schema)
{
    return builders_->get_insert_data_query(item, rows, include_schema);
}
SQLStatementList LibSQLDriver::get_update_routine_query(const ItemPtr& item)
{
    return builders_->get_update_routine_query(item);
}
SQLStatementList LibSQLDriver::get_alter_item_query(const ItemPtr& item)
{
    return builders_->get_alter_item_query(item);
}
std::string LibSQLDriver::get_insert_foreign_key_query(const std::shared_ptr<SQLForeignKey>& foreign_key)
{
    return builders_->get_insert_foreign_key_query(foreign_key);
}
std::string LibSQLDriver::get_delete_foreign_key_query(const std::shared_ptr<SQLForeignKey>& foreign_key)
{
    return builders_->get_delete_foreign_key_query(foreign_key);
}
SQLStatementList LibSQLDriver::get_update_view_query(const ItemPtr& item)
{
    return builders_->get_update_view_query(item);
}
SQLStatementList LibSQLDriver::get_new_materialized_view_query(const ItemPtr& item)
{
    return builders_->get_new_materialized_view_query(item);
}
SQLStatementList LibSQLDriver::get_new_view_query(const ItemPtr& item)
{
    return builders_->get_new_view_query(item);
}
SQLStatementList LibSQLDriver::get_new_item_query(const ItemPtr& item)
{
    return builders_->get_new_item_query(item);
}
SQLProtocol::ItemPtr LibSQLDriver::get_new_item(const DriverPtr& driver, const std::string& schema,
                                                const std::string& name)
{
    return builders_->get_new_item(driver, schema, name);
}
SQLProtocol::ItemPtr LibSQLDriver::get_new_view(const DriverPtr& driver, const std::string& schema,
                                                const std::string& name)
{
    return builders_->get_new_view(driver, schema, name);
}
SQLProtocol::ItemPtr LibSQLDriver::get_new_materialized_view(const DriverPtr& driver,
                                                             const std::string& schema,
                                                             const std::string& name)
{
    return builders_->get_new_materialized_view(driver, schema, name);
}
SQLProtocol::ItemPtr LibSQLDriver::get_new_function_or_procedure(const DriverPtr& driver,
                                                                 const std::string& schema,
                                                                 const std::string& name)
{
    return builders_->get_new_function_or_procedure(driver, schema, name);
}
std::vector<std::string> LibSQLDriver::data_types() { return builders_->data_types(); }
std::string LibSQLDriver::get_type_string(const std::string& type_name)
{
    return builders_->get_type_string(type_name);
}
std::string LibSQLDriver::default_data_type() { return builders_->default_data_type(); }
std::vector<SQLOtherOptions> LibSQLDriver::get_other_options() { return {}; }
bool LibSQLDriver::can_dump_and_restore() { return false; }
std::string LibSQLDriver::get_base_backup_command() { return {}; }
std::string LibSQLDriver::get_base_restore_command() { return {}; }
std::vector<std::string> LibSQLDriver::dump_command(const Models::BackupParamsModel&) { return {}; }
std::vector<std::string> LibSQLDriver::restore_command(const Models::RestoreParamsModel&) { return {}; }
std::string LibSQLDriver::get_default_backup_options() { return {}; }
std::string LibSQLDriver::get_default_restore_options() { return {}; }
std::vector<std::string> LibSQLDriver::get_backup_options() { return {}; }
std::vector<std::string> LibSQLDriver::get_restore_options() { return {}; }

} // namespace Ostrel::Drivers
