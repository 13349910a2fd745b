#include "drivers/cloudflare_d1_driver.hpp"

#include "drivers/sql_check.hpp"
#include "drivers/sql_column.hpp"
#include "drivers/sql_database.hpp"
#include "drivers/sql_field.hpp"
#include "drivers/sql_helper_conversions.hpp"
#include "drivers/sql_helper_filters.hpp"
#include "drivers/sql_helper_foreign_keys.hpp"
#include "drivers/sql_helper_names.hpp"
#include "drivers/sql_helper_quoting.hpp"
#include "drivers/sql_helper_structure_order.hpp"
#include "drivers/sql_item.hpp"
#include "drivers/sql_precondition.hpp"
#include "drivers/sql_primary.hpp"
#include "drivers/sql_query_param.hpp"
#include "drivers/sql_result.hpp"
#include "drivers/sql_schema.hpp"
#include "drivers/sqlite_dialect.hpp"
#include "drivers/sqlite_driver.hpp"
#include "models/connection_model.hpp"
#include "models/connection_params.hpp"
#include "models/driver_model.hpp"
#include "utils.hpp"

#include <glib.h>
#include <glib/gi18n.h>

#include <cstdlib>

namespace Ostrel::Drivers {

namespace {

std::string sq(const std::optional<std::string>& value)
{
    if (!value)
        return SQLHelper::add_single_quote(std::nullopt);
    return SQLHelper::add_single_quote(std::string_view(*value));
}

std::string dq(const std::string& value) { return SQLHelper::add_double_quote(std::string_view(value)); }

std::string error_message(const CloudflareD1QueryResponseData& data)
{
    std::string message;
    for (const auto& error : data.errors)
        message += (error ? error->message : std::string()) + "\n";
    return message;
}

// The SQLite driver's row statement builders with the D1 driver's own hex
// test, blob literal, column names and row condition. The declared default
// that stands for the constant DEFAULT is read through the D1 driver.
class Builders final : public SQLiteDriver {
public:
    explicit Builders(CloudflareD1Driver& owner) : owner_(owner) {}

    ResultPtr execute_query(const DriverPtr& driver, const std::string& query) override
    {
        return owner_.execute_internal(driver, query);
    }
    std::string get_condition_row(const RowPtr& row, const SQLColumnList& primary) override
    {
        return owner_.get_condition_row(row, primary);
    }
    bool is_hex_value(const RowPtr& row, int32_t index) override
    {
        return row && row->last_raw(static_cast<uint32_t>(index)) && owner_.last_is_hex(row, index);
    }

protected:
    std::string hex_literal(const std::string& hex) override { return CloudflareD1Driver::blob_literal(hex); }
    // D1 results name their columns by the name the service reports.
    const std::string& statement_column_name(const std::shared_ptr<SQLColumn>& column) override
    {
        return column->name;
    }
    // D1 results have no read-only columns: every column is written.
    bool is_written(const std::shared_ptr<SQLColumn>&) override { return true; }
    bool inserts_defaults_for_copied_row() override { return true; }

private:
    CloudflareD1Driver& owner_;
};

} // namespace

CloudflareD1Driver::CloudflareD1Driver(std::string api_base, CloudflareD1Client::Options options)
    : api_base_(std::move(api_base)), options_(std::move(options)), builders_(std::make_unique<Builders>(*this))
{
    if (api_base_.find("://") == std::string::npos)
        api_base_ = "https://" + api_base_;
    while (!api_base_.empty() && api_base_.back() == '/')
        api_base_.pop_back();
}

CloudflareD1Driver::~CloudflareD1Driver() = default;

std::string CloudflareD1Driver::endpoint(const std::string& api_base, const std::string& account,
                                         const std::string& database)
{
    auto escape = [](const std::string& text) {
        gchar* escaped = g_uri_escape_string(text.c_str(), nullptr, FALSE);
        std::string out = escaped ? escaped : "";
        g_free(escaped);
        return out;
    };
    return api_base + "/client/v4/accounts/" + escape(account) + "/d1/database/" + escape(database) +
           "/raw";
}

// ---- The connection -------------------------------------------------------------------

void CloudflareD1Driver::close()
{
    std::lock_guard<std::mutex> lock(mutex_);
    connection_.reset();
    pending_.reset();
}

void CloudflareD1Driver::init_connection(const Models::ConnectionParams& params)
{
    const std::string url = endpoint(api_base_, params.host.value_or(""), params.name.value_or(""));
    auto client = CloudflareD1Client::create(url, params.pass.value_or(""), options_);
    std::lock_guard<std::mutex> lock(mutex_);
    connection_ = std::move(client);
    pending_.reset();
    version = "Cloudflare D1";
}

bool CloudflareD1Driver::has_schema() { return false; }
bool CloudflareD1Driver::has_table_column() { return true; }

std::vector<std::string> CloudflareD1Driver::get_operators()
{
    return SQLHelper::sql_operators();
}

SQLDriverStatus CloudflareD1Driver::get_status()
{
    std::lock_guard<std::mutex> lock(mutex_);
    if (!connection_ || connection_->needs_refresh_token)
        return SQL_DRIVER_STATUS_DISCONNECTED;
    return SQL_DRIVER_STATUS_ACTIVE;
}

std::string CloudflareD1Driver::get_server_info() { return version; }
std::string CloudflareD1Driver::get_message() { return {}; }

// ---- Execution ---------------------------------------------------------------------------

void CloudflareD1Driver::run(const std::string& query, const ResultPtr& result)
{
    result->columns = std::make_shared<SQLColumnList>();
    result->rows = SQLRowList{};
    result->query = query;
    CloudflareD1ResponsePtr answer;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        if (!connection_) {
            result->status = SQL_RESULT_STATUS_ERROR;
            result->message = "No connection";
            return;
        }
        const gint64 start = g_get_monotonic_time();
        answer = connection_->query({query});
        signal_query_executed().emit(query);
        result->duration = SQLHelper::get_pretty_timer(g_get_monotonic_time() - start);
    }
    auto* data = dynamic_cast<CloudflareD1QueryResponseData*>(answer.get());
    if (!data) {
        result->status = SQL_RESULT_STATUS_ERROR;
        result->message = std::string();
        return;
    }
    if (!data->success) {
        result->status = SQL_RESULT_STATUS_ERROR;
        result->message = error_message(*data);
        return;
    }
    result->status = SQL_RESULT_STATUS_OK;
    if (!data->result.empty()) {
        result->columns = get_columns(*data);
        result->rows = get_rows(*data, result->columns);
        const auto& first = data->result.front();
        if (first && first->meta && first->meta->changes > 0)
            result->rows_affected = static_cast<unsigned long>(first->meta->changes);
    }
}

SQLProtocol::ResultPtr CloudflareD1Driver::execute_internal(const DriverPtr& driver,
                                                            const std::string& query)
{
    auto result = SQLResult::create(driver);
    run(query, result);
    return result;
}

SQLProtocol::ResultPtr CloudflareD1Driver::execute_query(const DriverPtr& driver,
                                                         const std::string& query)
{
    {
        std::lock_guard<std::mutex> lock(mutex_);
        if (pending_ && connection_) {
            // Inside a transaction: the statement runs with the others at
            // the commit. Its row count is not known yet.
            pending_->push_back(query);
            auto result = SQLResult::create(driver);
            result->query = query;
            result->status = SQL_RESULT_STATUS_OK;
            result->rows_affected = static_cast<unsigned long>(-1);
            return result;
        }
    }
    return execute_internal(driver, query);
}

void CloudflareD1Driver::execute_query_async(const DriverPtr& driver, const std::string& query,
                                             const ResultPtr& result)
{
    if (!result) {
        OSTREL_PRECONDITION_FAILED("CloudflareD1Driver::execute_query_async", "result != NULL");
        return;
    }
    (void)driver;
    run(query, result);
    if (result->status != SQL_RESULT_STATUS_OK || !result->rows)
        return;
    const SQLRowList rows = *result->rows;
    for (size_t i = 0; i < rows.size(); ++i)
        result->signal_on_receive_row().emit(rows[i], i + 1 == rows.size());
}

std::shared_ptr<SQLColumnList> CloudflareD1Driver::get_columns(const CloudflareD1QueryResponseData& response)
{
    auto columns = std::make_shared<SQLColumnList>();
    if (response.result.empty() || !response.result.front() || !response.result.front()->results)
        return columns;
    const auto& names = response.result.front()->results->columns;
    for (size_t i = 0; i < names.size(); ++i)
        columns->push_back(SQLColumn::create(names[i], static_cast<int32_t>(i),
                                             static_cast<unsigned long>(-1), -1, "unknown", names[i], ""));
    return columns;
}

SQLRowList CloudflareD1Driver::get_rows(const CloudflareD1QueryResponseData& response,
                                        const std::shared_ptr<SQLColumnList>& columns)
{
    SQLRowList rows;
    if (response.result.empty() || !response.result.front() || !response.result.front()->results)
        return rows;
    for (const auto& values : response.result.front()->results->rows)
        rows.push_back(remote_sqlite_row(values, columns));
    return rows;
}

// ---- Transactions ---------------------------------------------------------------------

SQLTransactionResult CloudflareD1Driver::begin_transaction(const DriverPtr&)
{
    std::lock_guard<std::mutex> lock(mutex_);
    if (!connection_)
        return SQLTransactionResult::failure("No connection");
    pending_ = std::vector<std::string>{};
    return SQLTransactionResult::success();
}

SQLTransactionResult CloudflareD1Driver::abort_transaction(const DriverPtr&)
{
    std::lock_guard<std::mutex> lock(mutex_);
    pending_.reset();
    return SQLTransactionResult::success();
}

SQLTransactionResult CloudflareD1Driver::commit_transaction(const DriverPtr& driver)
{
    std::vector<std::string> statements;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        if (!pending_)
            return SQLTransactionResult::failure(_("No transaction is open."));
        statements = std::move(*pending_);
        pending_.reset();
    }
    if (statements.empty())
        return SQLTransactionResult::success();
    // One request: the service runs its statements as one batch, all or none.
    return SQLTransactionResult::of(execute_internal(driver, Utils::join(statements, "\n")));
}

// ---- Catalog -------------------------------------------------------------------------------

SQLProtocol::ItemPtr CloudflareD1Driver::get_item(const DriverPtr& driver)
{
    if (!driver) {
        OSTREL_PRECONDITION_FAILED("CloudflareD1Driver::get_item", "driver != NULL");
        return nullptr;
    }
    auto function_section = SQLItem::create("", "Function", SQL_ITEM_TYPE_FUNCTION_SECTION, true, driver);
    auto table_section = SQLItem::create("", "Table", SQL_ITEM_TYPE_TABLE_SECTION, true, driver);
    const std::string name = driver->conn ? driver->conn->get_name().value_or("") : "";
    auto root = SQLItem::create("", name, SQL_ITEM_TYPE_CONNECTION, true, driver);
    root->children = {function_section, table_section};
    root->loaded = true;
    return root;
}

std::vector<std::shared_ptr<SQLDatabase>> CloudflareD1Driver::get_databases(const DriverPtr&) { return {}; }

SQLProtocol::ResultPtr CloudflareD1Driver::create_database(const DriverPtr& driver, const std::string&)
{
    // A D1 database is made in the service's dashboard, not by SQL.
    auto result = SQLResult::create(driver);
    result->status = SQL_RESULT_STATUS_ERROR;
    result->message = _("Not supported: create D1 databases in the Cloudflare dashboard.");
    return result;
}

SQLProtocol::ResultPtr CloudflareD1Driver::drop_database(const DriverPtr& driver, const std::string&)
{
    auto result = SQLResult::create(driver);
    result->status = SQL_RESULT_STATUS_ERROR;
    result->message = "Not supported";
    return result;
}

std::vector<std::shared_ptr<SQLSchema>> CloudflareD1Driver::get_schemas(const DriverPtr& driver)
{
    if (!driver) {
        OSTREL_PRECONDITION_FAILED("CloudflareD1Driver::get_schemas", "driver != NULL");
        return {};
    }
    return {SQLSchema::create(driver->get_db_name())};
}

void CloudflareD1Driver::change_schema(const DriverPtr&) {}

void CloudflareD1Driver::load_children(const DriverPtr& driver, const ItemPtr& item)
{
    if (!driver || !item) {
        OSTREL_PRECONDITION_FAILED("CloudflareD1Driver::load_children",
                                   !driver ? "driver != NULL" : "item != NULL");
        return;
    }
    if (item->type != SQL_ITEM_TYPE_TABLE_SECTION)
        return;
    item->children = get_table_items_for_schema(
        driver, driver->selected_schema ? driver->selected_schema->name : std::string());
}

std::vector<SQLProtocol::ItemPtr> CloudflareD1Driver::get_table_items_for_schema(const DriverPtr& driver,
                                                                                 const std::string&)
{
    if (!driver) {
        OSTREL_PRECONDITION_FAILED("CloudflareD1Driver::get_table_items_for_schema", "driver != NULL");
        return {};
    }
    const auto result = execute_internal(driver, SQLiteDialect::relations_query());
    return SQLItem::sort(SQLiteDialect::relation_items(result, driver->get_db_name(), driver));
}

void CloudflareD1Driver::load_meta(const DriverPtr& driver, const ItemPtr& item)
{
    if (!driver || !item) {
        OSTREL_PRECONDITION_FAILED("CloudflareD1Driver::load_meta", !driver ? "driver != NULL" : "item != NULL");
        return;
    }
    SQLiteDialect::apply_primary_key(item,
                                     execute_internal(driver, SQLiteDialect::primary_key_query(dq(item->name))));
    load_table_foreign_key(item);
}

std::string CloudflareD1Driver::load_table_foreign_key_query(const ItemPtr& item)
{
    if (!item) {
        OSTREL_PRECONDITION_FAILED("CloudflareD1Driver::load_table_foreign_key_query", "item != NULL");
        return {};
    }
    return SQLiteDialect::foreign_key_list_query(item);
}

void CloudflareD1Driver::load_table_foreign_key(const ItemPtr& item)
{
    if (!item) {
        OSTREL_PRECONDITION_FAILED("CloudflareD1Driver::load_table_foreign_key", "item != NULL");
        return;
    }
    const auto result = execute_internal(item->get_driver(), load_table_foreign_key_query(item));
    item->foreign_keys = result->status == SQL_RESULT_STATUS_OK
                             ? SQLHelper::foreign_keys_from_result(item, result)
                             : SQLForeignKeyList{};
}

std::string CloudflareD1Driver::fetch_rows_query(const DriverPtr&, const ItemPtr& item, const ParamPtr& param)
{
    if (!item || !param) {
        OSTREL_PRECONDITION_FAILED("CloudflareD1Driver::fetch_rows_query",
                                   !item ? "item != NULL" : "param != NULL");
        return {};
    }
    return SQLiteDialect::rows_query(item, param);
}

SQLProtocol::ResultPtr CloudflareD1Driver::fetch_rows(const DriverPtr& driver, const ItemPtr& item,
                                                      const ParamPtr& param)
{
    if (!driver || !item || !param) {
        OSTREL_PRECONDITION_FAILED("CloudflareD1Driver::fetch_rows", !driver ? "driver != NULL"
                                                                     : !item ? "item != NULL"
                                                                             : "param != NULL");
        return nullptr;
    }
    auto result = execute_internal(driver, fetch_rows_query(driver, item, param));
    result->item = item;
    if (result->status == SQL_RESULT_STATUS_OK && result->columns && !result->columns->empty())
        item->cached_columns = *result->columns;
    return result;
}

std::string CloudflareD1Driver::fetch_all_rows_query(const ItemPtr& item)
{
    if (!item) {
        OSTREL_PRECONDITION_FAILED("CloudflareD1Driver::fetch_all_rows_query", "item != NULL");
        return {};
    }
    return "SELECT * FROM " + name_for_query(item) + ";";
}

SQLProtocol::ResultPtr CloudflareD1Driver::count_rows(const DriverPtr& driver, const ItemPtr& item,
                                                      const ParamPtr& param)
{
    if (!driver || !item || !param) {
        OSTREL_PRECONDITION_FAILED("CloudflareD1Driver::count_rows", !driver ? "driver != NULL"
                                                                     : !item ? "item != NULL"
                                                                             : "param != NULL");
        return nullptr;
    }
    auto result = execute_internal(driver, SQLiteDialect::count_query(item, param->condition));
    result->rows_count = 0;
    if (result->status == SQL_RESULT_STATUS_OK && result->rows && result->rows->size() == 1) {
        const auto text = result->rows->front()->raw(0).value_or("0");
        result->rows_count = std::strtol(text.c_str(), nullptr, 10);
    }
    return result;
}

SQLProtocol::ResultPtr CloudflareD1Driver::fetch_structure(const DriverPtr& driver, const ItemPtr& item)
{
    if (!driver || !item) {
        OSTREL_PRECONDITION_FAILED("CloudflareD1Driver::fetch_structure",
                                   !driver ? "driver != NULL" : "item != NULL");
        return nullptr;
    }
    if (item->will_insert)
        return SQLHelper::get_create_structure_result(driver, item);
    auto result = execute_internal(driver, item->type == SQL_ITEM_TYPE_TABLE
                                               ? SQLiteDialect::table_columns_query(dq(item->name))
                                               : SQLiteDialect::view_columns_query(dq(item->name)));
    result->item = item;
    return result;
}

SQLProtocol::ResultPtr CloudflareD1Driver::fetch_index(const DriverPtr& driver, const ItemPtr& item)
{
    if (!driver || !item) {
        OSTREL_PRECONDITION_FAILED("CloudflareD1Driver::fetch_index", !driver ? "driver != NULL" : "item != NULL");
        return nullptr;
    }
    auto result = execute_internal(driver, SQLiteDialect::index_query(dq(item->name)));
    result->item = item;
    return result;
}

SQLCheckSupport CloudflareD1Driver::check_support() { return SQL_CHECK_SUPPORT_READ_ONLY; }

std::vector<std::shared_ptr<SQLCheck>> CloudflareD1Driver::table_checks(const DriverPtr& driver,
                                                                        const ItemPtr& item)
{
    if (!driver || !item) {
        OSTREL_PRECONDITION_FAILED("CloudflareD1Driver::table_checks", !driver ? "driver != NULL" : "item != NULL");
        return {};
    }
    return SQLiteDialect::checks_from(execute_internal(driver, SQLiteDialect::create_statement_query(item)));
}

SQLStatementList CloudflareD1Driver::fetch_definition(const ItemPtr& item)
{
    if (!item) {
        OSTREL_PRECONDITION_FAILED("CloudflareD1Driver::fetch_definition", "item != NULL");
        return {};
    }
    const auto result = execute_internal(item->get_driver(), SQLiteDialect::definition_query(item));
    // An object without a statement of its own has no definition.
    const auto& rows = SQLiteDialect::answer_rows(result);
    if (rows.size() == 1 && !rows.front()->raw(0))
        return {};
    return SQLiteDialect::definition_from(result);
}

// ---- Capabilities ------------------------------------------------------------------------

bool CloudflareD1Driver::can_create_function_or_procedure() { return false; }
bool CloudflareD1Driver::can_create_index() { return true; }
bool CloudflareD1Driver::has_index() { return true; }
bool CloudflareD1Driver::can_edit_foreign_keys() { return false; }
bool CloudflareD1Driver::can_create_view() { return true; }
bool CloudflareD1Driver::can_create_materialized_view() { return false; }
bool CloudflareD1Driver::has_process_list() { return false; }
bool CloudflareD1Driver::has_process_list_in_schema() { return false; }
SQLProtocol::ResultPtr CloudflareD1Driver::get_process_list(const DriverPtr&, const std::vector<std::string>&) { return nullptr; }
void CloudflareD1Driver::kill_processes(const DriverPtr&, const SQLRowList&) {}
bool CloudflareD1Driver::has_user_management() { return false; }
SQLProtocol::ResultPtr CloudflareD1Driver::get_users(const DriverPtr&) { return nullptr; }
SQLProtocol::ResultPtr CloudflareD1Driver::get_user_detail(const DriverPtr&, const UserPtr&) { return nullptr; }
SQLProtocol::ResultPtr CloudflareD1Driver::get_user_privileges(const DriverPtr&, const UserPtr&, const std::string&) { return nullptr; }
SQLProtocol::ResultPtr CloudflareD1Driver::get_privilege_tree(const DriverPtr&) { return nullptr; }
SQLStatementList CloudflareD1Driver::get_update_user_queries(const UserPtr&) { return {}; }
bool CloudflareD1Driver::support_limit_query_rows_returned() { return true; }
bool CloudflareD1Driver::support_reordering_columns() { return false; }

// ---- Conditions and row statements ----------------------------------------------------------

std::string CloudflareD1Driver::get_condition(const std::shared_ptr<SQLColumn>& col, const std::string& column,
                                              const std::string& op, const std::optional<std::string>& val)
{
    if (!val) {
        OSTREL_PRECONDITION_FAILED("CloudflareD1Driver::get_condition", "val != NULL");
        return {};
    }
    return SQLiteDialect::filter_condition(col, column, op, val, false);
}

SQLStatementList CloudflareD1Driver::get_drop_item_query(const ItemPtr& item) { return SQLiteDialect::drop_item_query(item); }
SQLStatementList CloudflareD1Driver::get_truncate_item_query(const ItemPtr& item) { return SQLiteDialect::truncate_item_query(item); }

SQLStatementList CloudflareD1Driver::get_clone_item_query(const ItemPtr& item)
{
    if (!item)
        OSTREL_PRECONDITION_FAILED("CloudflareD1Driver::get_clone_item_query", "item != NULL");
    return {};
}

std::string CloudflareD1Driver::name_for_query(const ItemPtr& item) { return SQLiteDialect::name_for_query(item); }
std::string CloudflareD1Driver::edited_name_for_query(const ItemPtr& item) { return SQLiteDialect::edited_name_for_query(item); }

std::string CloudflareD1Driver::get_condition_row(const RowPtr& row, const SQLColumnList& primary)
{
    if (!row) {
        OSTREL_PRECONDITION_FAILED("CloudflareD1Driver::get_condition_row", "row != NULL");
        return {};
    }
    SQLiteDialect::RowConditionStyle style;
    style.by_origin_name = false;
    style.skip_read_only = false;
    return SQLiteDialect::row_condition(row, primary, style);
}

bool CloudflareD1Driver::last_is_hex(const RowPtr& row, int32_t index)
{
    if (!row) {
        OSTREL_PRECONDITION_FAILED("CloudflareD1Driver::last_is_hex", "row != NULL");
        return false;
    }
    const auto field = row->field(static_cast<uint32_t>(index));
    if (!field)
        return false;
    if (field->is_modified && field->edited_type)
        return *field->edited_type == SQL_FIELD_TYPE_HEX;
    return field->type == SQL_FIELD_TYPE_HEX;
}

std::string CloudflareD1Driver::blob_literal(const std::string& hex)
{
    // Only hex digits make a blob literal; anything else stays text.
    if (hex.find_first_not_of("0123456789abcdefABCDEF") != std::string::npos || hex.size() % 2)
        return sq(hex);
    return "X'" + hex + "'";
}
std::string CloudflareD1Driver::get_update_row(const ItemPtr& item, const RowPtr& row, const SQLColumnList& primary)
{
    return builders_->get_update_row(item, row, primary);
}

std::string CloudflareD1Driver::get_deletion_row(const ItemPtr& item, const RowPtr& row, const SQLColumnList& primary)
{
    return builders_->get_deletion_row(item, row, primary);
}

SQLStatementList CloudflareD1Driver::get_update_data_query(const ItemPtr& item, const SQLRowList& rows)
{
    return builders_->get_update_data_query(item, rows);
}

std::string CloudflareD1Driver::get_insert_row(const ItemPtr& item, const RowPtr& row)
{
    return builders_->get_insert_row(item, row);
}

std::string CloudflareD1Driver::get_insert_rows(const ItemPtr& item, const SQLRowList& rows)
{
    return builders_->get_insert_rows(item, rows);
}

SQLStatementList CloudflareD1Driver::get_insert_data_query(const ItemPtr& item, const SQLRowList& rows,
                                                           bool include_schema)
{
    return builders_->get_insert_data_query(item, rows, include_schema);
}

// ---- Structure -----------------------------------------------------------------------------

SQLStatementList CloudflareD1Driver::get_alter_item_query(const ItemPtr& item) { return SQLiteDialect::alter_item_query(item); }

std::string CloudflareD1Driver::get_insert_foreign_key_query(const std::shared_ptr<SQLForeignKey>& foreign_key)
{
    if (!foreign_key)
        OSTREL_PRECONDITION_FAILED("CloudflareD1Driver::get_insert_foreign_key_query", "foreign_key != NULL");
    return {};
}

std::string CloudflareD1Driver::get_delete_foreign_key_query(const std::shared_ptr<SQLForeignKey>& foreign_key)
{
    if (!foreign_key)
        OSTREL_PRECONDITION_FAILED("CloudflareD1Driver::get_delete_foreign_key_query", "foreign_key != NULL");
    return {};
}

SQLStatementList CloudflareD1Driver::get_update_routine_query(const ItemPtr&) { return {}; }
SQLStatementList CloudflareD1Driver::get_update_view_query(const ItemPtr& item) { return SQLiteDialect::update_view_query(item); }
SQLStatementList CloudflareD1Driver::get_new_materialized_view_query(const ItemPtr&) { return {}; }
SQLStatementList CloudflareD1Driver::get_new_view_query(const ItemPtr& item) { return SQLiteDialect::new_view_query(item); }
SQLStatementList CloudflareD1Driver::get_new_item_query(const ItemPtr& item) { return SQLiteDialect::new_item_query(item); }

SQLProtocol::ItemPtr CloudflareD1Driver::get_new_item(const DriverPtr& driver, const std::string& schema,
                                                      const std::string& name)
{
    return SQLiteDialect::new_item(driver, schema, name, check_support());
}

SQLProtocol::ItemPtr CloudflareD1Driver::get_new_view(const DriverPtr& driver, const std::string& schema,
                                                      const std::string& name)
{
    return SQLiteDialect::new_object(driver, schema, name, SQL_ITEM_TYPE_VIEW);
}

SQLProtocol::ItemPtr CloudflareD1Driver::get_new_materialized_view(const DriverPtr& driver, const std::string&,
                                                                   const std::string&)
{
    if (!driver)
        OSTREL_PRECONDITION_FAILED("CloudflareD1Driver::get_new_materialized_view", "driver != NULL");
    return nullptr;
}

SQLProtocol::ItemPtr CloudflareD1Driver::get_new_function_or_procedure(const DriverPtr& driver, const std::string&,
                                                                       const std::string&)
{
    if (!driver)
        OSTREL_PRECONDITION_FAILED("CloudflareD1Driver::get_new_function_or_procedure", "driver != NULL");
    return nullptr;
}

std::vector<std::string> CloudflareD1Driver::data_types() { return SQLiteDialect::data_types(); }
std::string CloudflareD1Driver::get_type_string(const std::string& type_name) { return SQLiteDialect::type_string(type_name); }
std::string CloudflareD1Driver::default_data_type() { return "text"; }
std::vector<SQLOtherOptions> CloudflareD1Driver::get_other_options() { return {}; }

bool CloudflareD1Driver::can_dump_and_restore() { return false; }
std::string CloudflareD1Driver::get_base_backup_command() { return {}; }
std::string CloudflareD1Driver::get_base_restore_command() { return {}; }
std::vector<std::string> CloudflareD1Driver::dump_command(const Models::BackupParamsModel&) { return {}; }
std::vector<std::string> CloudflareD1Driver::restore_command(const Models::RestoreParamsModel&) { return {}; }
std::string CloudflareD1Driver::get_default_backup_options() { return {}; }
std::string CloudflareD1Driver::get_default_restore_options() { return {}; }
std::vector<std::string> CloudflareD1Driver::get_backup_options() { return {}; }
std::vector<std::string> CloudflareD1Driver::get_restore_options() { return {}; }

} // namespace Ostrel::Drivers
