#include "drivers/mysql_family_driver.hpp"

#include "drivers/mysql_result_reader.hpp"
#include "drivers/mysql_tls_options.hpp"
#include "drivers/sql_helper_bind.hpp"
#include "drivers/sql_helper_conversions.hpp"
#include "drivers/sql_item_meta_batch.hpp"
#include "drivers/sql_precondition.hpp"
#include "drivers/sql_result.hpp"
#include "logger.hpp"
#include "models/connection_params.hpp"
#include "models/driver_model.hpp"
#include "services/setting_service.hpp"
#include "utils.hpp"

#include <mysql.h>
// The TLS session of a connection, to read the server's certificate. The
// library's TLS header expects the byte type of its own sources.
typedef unsigned char uchar;
#define HAVE_TLS
#include <ma_pvio.h>
#undef HAVE_TLS
#include <openssl/ssl.h>
#include <openssl/x509v3.h>

#include <glib.h>

#include <cstring>

namespace Ostrel::Drivers {

namespace {

// The client library is set up once per process, by whichever driver
// connects first; the outcome is kept.
bool init_library()
{
    static std::once_flag once;
    static bool initialised = false;
    std::call_once(once, [] { initialised = mysql_library_init(0, nullptr, nullptr) == 0; });
    return initialised;
}

void run_and_discard(MYSQL* handle, const char* statement)
{
    if (mysql_real_query(handle, statement, std::strlen(statement)) != 0)
        return;
    if (MYSQL_RES* res = mysql_store_result(handle))
        mysql_free_result(res);
}

// Whether the certificate the server presented on `handle` is for `name`
// (a host name or an IP address).
bool peer_certificate_names(MYSQL* handle, const std::string& name)
{
    if (!handle->net.pvio || !handle->net.pvio->ctls || !handle->net.pvio->ctls->ssl)
        return false;
    X509* certificate = SSL_get1_peer_certificate(static_cast<SSL*>(handle->net.pvio->ctls->ssl));
    if (!certificate)
        return false;
    int matched = X509_check_ip_asc(certificate, name.c_str(), 0);
    if (matched < 0 || matched == 0) {
        // Not an address (or not this one): the name itself.
        matched = X509_check_host(certificate, name.c_str(), name.size(), 0, nullptr);
    }
    X509_free(certificate);
    return matched == 1;
}

// Reads and drops the result sets still waiting on the connection, which
// would otherwise block its next command.
void discard_pending_results(MYSQL* handle)
{
    while (mysql_more_results(handle) && mysql_next_result(handle) == 0) {
        if (MYSQL_RES* res = mysql_use_result(handle))
            mysql_free_result(res);
    }
}

std::string duration_since(int64_t start)
{
    return SQLHelper::get_pretty_timer(g_get_real_time() - start);
}

} // namespace

MySQLFamilyDriver::MySQLFamilyDriver(MySQLStatements::Flavor flavor) : flavor_(flavor) {}

bool MySQLFamilyDriver::is_socket_path(const std::string& host)
{
    return host.size() >= 5 && host.front() == '/' && host.compare(host.size() - 5, 5, ".sock") == 0;
}

MySQLFamilyDriver::~MySQLFamilyDriver()
{
    if (connection_)
        mysql_close(connection_);
}

// ---- The connection ---------------------------------------------------------------

void MySQLFamilyDriver::set_init_error(const std::string& text)
{
    std::lock_guard<std::mutex> guard(info_lock_);
    init_error_ = text;
}

void MySQLFamilyDriver::init_connection(const Models::ConnectionParams& params)
{
    if (!init_library()) {
        set_init_error("Unable to initialize the MySQL client library");
        return;
    }
    MYSQL* handle = mysql_init(nullptr);
    if (!handle) {
        set_init_error("Unable to initialize the MySQL connection");
        return;
    }

    const std::optional<std::string> host = params.host;
    const unsigned port = static_cast<unsigned>(params.port);
    const std::string password = params.pass.value_or("");
    const std::string user = get_or_default_string(params.user, "root");
    const std::string database = params.name.value_or("");
    const bool socket = host && is_socket_path(*host);

    const auto tls = MySQLTlsOptions::plan(
        params.ssl_mode, params.ssl_key_path_1, params.ssl_key_path_2, params.ssl_key_path_3,
        socket ? std::string("localhost") : host.value_or(""), socket ? std::nullopt : params.tls_server_name,
        [](const std::optional<std::string>& path) { return Services::SettingService::file_exists(path); });
    auto text_or_null = [](const std::optional<std::string>& text) { return text ? text->c_str() : nullptr; };
    if (tls.use_tls)
        mysql_ssl_set(handle, text_or_null(tls.key), text_or_null(tls.cert), text_or_null(tls.ca),
                      text_or_null(tls.capath), nullptr);
    if (tls.required) {
        my_bool enforce = 1;
        mysql_options(handle, MYSQL_OPT_SSL_ENFORCE, &enforce);
    }
    my_bool verify = tls.verify_server_cert ? 1 : 0;
    mysql_options(handle, MYSQL_OPT_SSL_VERIFY_SERVER_CERT, &verify);

    if (params.enable_cleartext_plugin) {
        if (flavor_ == MySQLStatements::Flavor::MYSQL)
            Logger::log_debug("Enabling MySQL cleartext plugin for authentication");
        my_bool enable = 1;
        mysql_options(handle, MYSQL_ENABLE_CLEARTEXT_PLUGIN, &enable);
        if (flavor_ == MySQLStatements::Flavor::MYSQL)
            Logger::log_debug("MySQL cleartext plugin enabled successfully");
    }
    // The library lets a server read local files unless told otherwise:
    // only a connection that allows it gets LOAD DATA LOCAL INFILE.
    unsigned int local_infile = params.enable_load_local_infile ? 1 : 0;
    mysql_options(handle, MYSQL_OPT_LOCAL_INFILE, &local_infile);

    const unsigned long flags = CLIENT_MULTI_STATEMENTS | CLIENT_FOUND_ROWS;
    MYSQL* connected = socket ? mysql_real_connect(handle, nullptr, user.c_str(), password.c_str(),
                                                   database.c_str(), 0, host->c_str(), flags)
                              : mysql_real_connect(handle, text_or_null(host), user.c_str(), password.c_str(),
                                                   database.c_str(), port, nullptr, flags);
    if (!connected) {
        set_init_error(mysql_error(handle));
        mysql_close(handle);
        return;
    }

    // A Unix socket never leaves the machine: the modes that require TLS
    // accept it unencrypted, as the servers themselves do.
    std::optional<std::string> refusal;
    if (tls.required && !socket && !mysql_get_ssl_cipher(handle))
        refusal = "The server did not encrypt the connection, which its TLS mode requires.";
    else if (tls.check_name && !peer_certificate_names(handle, *tls.check_name))
        refusal = "TLS/SSL error: the server's certificate is not valid for " + *tls.check_name + ".";
    if (refusal) {
        set_init_error(*refusal);
        mysql_close(handle);
        return;
    }

    if (mysql_set_character_set(handle, "utf8mb4") != 0)
        mysql_set_character_set(handle, "utf8");
    run_and_discard(handle, "SET interactive_timeout=28800");
    run_and_discard(handle, "SET wait_timeout=28800");

    {
        std::lock_guard<std::recursive_mutex> lock(mutex_);
        if (connection_)
            mysql_close(connection_);
        connection_ = handle;
    }
    load_version();
}

std::string MySQLFamilyDriver::version_from_server(const std::string& text)
{
    auto first_with_dot = [](const std::string& remainder, char separator) -> std::optional<std::string> {
        size_t start = 0;
        while (true) {
            const size_t end = remainder.find(separator, start);
            const std::string part = remainder.substr(start, end == std::string::npos ? std::string::npos : end - start);
            if (part.find('.') != std::string::npos)
                return part;
            if (end == std::string::npos)
                return std::nullopt;
            start = end + 1;
        }
    };
    if (text.find("MariaDB") != std::string::npos) {
        std::string remainder;
        size_t at = 0;
        while (at < text.size()) {
            if (text.compare(at, 8, "MariaDB-") == 0) {
                at += 8;
                continue;
            }
            remainder += text[at++];
        }
        if (auto part = first_with_dot(remainder, '-'))
            return "MariaDB " + *part;
        if (auto part = first_with_dot(remainder, '+'))
            return "MariaDB " + *part;
        return "MariaDB " + text;
    }
    const size_t dash = text.find('-');
    if (dash != std::string::npos)
        return "MySQL " + text.substr(0, dash);
    return "MySQL " + text;
}

void MySQLFamilyDriver::load_version()
{
    const auto version = run_query(nullptr, "select version();");
    if (version->rows && version->rows->size() == 1) {
        const std::string text = version->rows->front()->raw(0).value_or("");
        set_version(version_from_server(text));
    }
    const auto tls = run_query(nullptr, "show session status like 'ssl_version';");
    if (tls->rows && tls->rows->size() == 1) {
        const std::string text(Utils::trim_ascii(tls->rows->front()->raw(1).value_or("")));
        {
            std::lock_guard<std::mutex> guard(info_lock_);
            tls_ = text;
        }
        Logger::log_debug("TLS protocol of the connection: %s", text.empty() ? "none" : text.c_str());
    }
}

std::string MySQLFamilyDriver::version() const
{
    std::lock_guard<std::mutex> guard(info_lock_);
    return version_;
}

void MySQLFamilyDriver::set_version(std::string version)
{
    std::lock_guard<std::mutex> guard(info_lock_);
    version_ = std::move(version);
}

MySQLStatements::Dialect MySQLFamilyDriver::dialect() const
{
    return {flavor_, version()};
}

std::string MySQLFamilyDriver::get_server_info()
{
    std::lock_guard<std::mutex> guard(info_lock_);
    if (tls_.empty())
        return version_;
    return version_ + "  :  " + tls_;
}

SQLDriverStatus MySQLFamilyDriver::get_status()
{
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    if (!connection_)
        return SQL_DRIVER_STATUS_DISCONNECTED;
    return mysql_ping(connection_) == 0 ? SQL_DRIVER_STATUS_ACTIVE : SQL_DRIVER_STATUS_DISCONNECTED;
}

std::string MySQLFamilyDriver::get_message()
{
    {
        std::lock_guard<std::recursive_mutex> lock(mutex_);
        if (connection_) {
            const char* error = mysql_error(connection_);
            return error ? std::string(error) : std::string("Unknown error");
        }
    }
    std::lock_guard<std::mutex> guard(info_lock_);
    return init_error_.empty() ? std::string("Disconnected") : init_error_;
}

void MySQLFamilyDriver::close()
{
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    if (connection_) {
        mysql_close(connection_);
        connection_ = nullptr;
    }
}

void MySQLFamilyDriver::lock_session()
{
    mutex_.lock();
}

void MySQLFamilyDriver::unlock_session()
{
    mutex_.unlock();
}

// ---- Fixed answers ----------------------------------------------------------------

bool MySQLFamilyDriver::has_schema() { return false; }
bool MySQLFamilyDriver::has_table_column() { return true; }
bool MySQLFamilyDriver::can_create_function_or_procedure() { return true; }
bool MySQLFamilyDriver::can_create_index() { return true; }
bool MySQLFamilyDriver::has_index() { return true; }
bool MySQLFamilyDriver::can_edit_foreign_keys() { return true; }
bool MySQLFamilyDriver::can_create_view() { return true; }
bool MySQLFamilyDriver::can_create_materialized_view() { return false; }
bool MySQLFamilyDriver::has_process_list() { return true; }
bool MySQLFamilyDriver::has_process_list_in_schema() { return true; }
bool MySQLFamilyDriver::has_user_management() { return true; }
bool MySQLFamilyDriver::support_limit_query_rows_returned() { return true; }
bool MySQLFamilyDriver::support_reordering_columns() { return true; }

std::optional<std::string> MySQLFamilyDriver::get_foreign_key_checks_query(bool enabled)
{
    return MySQLStatements::foreign_key_checks_query(enabled);
}

std::vector<SQLOtherOptions> MySQLFamilyDriver::get_other_options()
{
    return {SQL_OTHER_OPTIONS_ENABLE_CLEARTEXT_PLUGIN, SQL_OTHER_OPTIONS_ENABLE_LOAD_LOCAL_DATA_INFILE};
}

// ---- Execution --------------------------------------------------------------------

SQLProtocol::ResultPtr MySQLFamilyDriver::run_query(const DriverPtr& driver, const std::string& query,
                                                    bool populate)
{
    auto result = SQLResult::create(driver);
    exchange(driver, query, result, populate, false);
    return result;
}

SQLProtocol::ResultPtr MySQLFamilyDriver::execute_query(const DriverPtr& driver, const std::string& query)
{
    return run_query(driver, query, true);
}

void MySQLFamilyDriver::execute_query_async(const DriverPtr& driver, const std::string& query,
                                            const ResultPtr& result)
{
    if (!result) {
        OSTREL_PRECONDITION_FAILED("MySQLFamilyDriver::execute_query_async", "_result_ != NULL");
        return;
    }
    exchange(driver, query, result, true, true);
}

void MySQLFamilyDriver::exchange(const DriverPtr& driver, const std::string& query, const ResultPtr& result,
                                 bool populate, bool streamed)
{
    result->columns = std::make_shared<SQLColumnList>();
    result->rows = SQLRowList{};
    unsigned int errcode = 0;
    std::string message;
    std::optional<std::pair<std::string, std::string>> source;
    bool last_set_read = false;
    {
        std::lock_guard<std::recursive_mutex> lock(mutex_);
        if (!connection_) {
            result->status = SQL_RESULT_STATUS_DISCONNECTED;
            return;
        }
        const int64_t start = g_get_real_time();
        mysql_real_query(connection_, query.data(), query.size());
        signal_query_executed().emit(query);
        errcode = mysql_errno(connection_);
        message = mysql_error(connection_);
        const my_ulonglong affected = mysql_affected_rows(connection_);
        result->rows_affected = affected == static_cast<my_ulonglong>(-1) ? 0 : static_cast<unsigned long>(affected);

        // Reads the result set waiting on the connection, if any; false when
        // reading it failed. The result shows the columns of the first set
        // that has columns (streamed: of the set whose rows arrive).
        bool have_columns = false;
        auto read_set = [&]() -> bool {
            MYSQL_RES* res = mysql_use_result(connection_);
            if (!res) {
                last_set_read = false;
                return mysql_errno(connection_) == 0;
            }
            {
                MySQLResultReader reader(res);
                if (!have_columns || streamed)
                    result->columns = reader.columns();
                have_columns = true;
                auto row = reader.next();
                while (row) {
                    auto following = reader.next();
                    if (streamed) {
                        if (result->cache_row)
                            result->rows->push_back(row);
                        result->signal_on_receive_row().emit(row, following == nullptr);
                    } else {
                        result->rows->push_back(std::move(row));
                    }
                    row = std::move(following);
                }
                source = reader.source_table();
            }
            mysql_free_result(res);
            last_set_read = true;
            return mysql_errno(connection_) == 0;
        };

        if (errcode == 0) {
            if (!read_set()) {
                errcode = mysql_errno(connection_);
                message = mysql_error(connection_);
            }
            int next_status = 0;
            while (errcode == 0 && (next_status = mysql_next_result(connection_)) == 0) {
                if (!read_set()) {
                    errcode = mysql_errno(connection_);
                    message = mysql_error(connection_);
                }
            }
            if (errcode == 0 && next_status > 0) {
                errcode = mysql_errno(connection_);
                message = mysql_error(connection_);
            }
        }
        if (errcode != 0)
            discard_pending_results(connection_);
        result->duration = duration_since(start);
        result->query = query;
        result->message = message;
    }

    if (errcode != 0) {
        if (streamed)
            result->status = SQL_RESULT_STATUS_ERROR;
        else
            result->status =
                get_status() == SQL_DRIVER_STATUS_DISCONNECTED ? SQL_RESULT_STATUS_DISCONNECTED : SQL_RESULT_STATUS_ERROR;
        return;
    }
    result->status = SQL_RESULT_STATUS_OK;
    if (populate && last_set_read && source && driver)
        bind_source(driver, result, *source);
}

void MySQLFamilyDriver::bind_source(const DriverPtr& driver, const ResultPtr& result,
                                    const std::pair<std::string, std::string>& source)
{
    // The facade's tables as the operation may read them: its own on the
    // main thread, the copy it took for a worker thread.
    for (const auto& table : SQLHelper::tables_for_binding(*driver).tables) {
        if (table.item && table.schema == source.first && table.name == source.second) {
            result->item = table.item;
            return;
        }
    }
}

std::optional<SQLProtocol::ResultList> MySQLFamilyDriver::execute_multiple(const DriverPtr& driver,
                                                                          const std::vector<std::string>& queries)
{
    const std::string joined = SQLItemMetaBatch::joined(queries);
    ResultList results;
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    if (!connection_)
        return std::nullopt;
    const int64_t start = g_get_real_time();
    const int sent = mysql_real_query(connection_, joined.data(), joined.size());
    signal_query_executed().emit(joined);
    if (sent != 0) {
        results.push_back(multiple_error_result(driver, queries, 0));
        return results;
    }
    while (true) {
        const size_t n = results.size();
        MYSQL_RES* res = mysql_use_result(connection_);
        if (!res && mysql_errno(connection_) != 0) {
            results.push_back(multiple_error_result(driver, queries, n));
            break;
        }
        auto result = SQLResult::create(driver);
        result->status = SQL_RESULT_STATUS_OK;
        result->columns = std::make_shared<SQLColumnList>();
        result->rows = SQLRowList{};
        if (res) {
            {
                MySQLResultReader reader(res);
                result->columns = reader.columns();
                while (auto row = reader.next())
                    result->rows->push_back(std::move(row));
            }
            mysql_free_result(res);
            if (mysql_errno(connection_) != 0) {
                results.push_back(multiple_error_result(driver, queries, n));
                break;
            }
        }
        result->query = n < queries.size() ? queries[n] : joined;
        results.push_back(result);
        const int next = mysql_next_result(connection_);
        if (next < 0)
            break;
        if (next > 0) {
            results.push_back(multiple_error_result(driver, queries, n + 1));
            break;
        }
    }
    discard_pending_results(connection_);
    const std::string duration = duration_since(start);
    for (auto& result : results)
        result->duration = duration;
    return results;
}

SQLProtocol::ResultPtr MySQLFamilyDriver::multiple_error_result(const DriverPtr& driver,
                                                                const std::vector<std::string>& queries,
                                                                size_t index)
{
    auto result = SQLResult::create(driver);
    result->status = SQL_RESULT_STATUS_ERROR;
    result->message = std::string(mysql_error(connection_));
    result->query = index < queries.size() ? queries[index] : std::string();
    result->columns = std::make_shared<SQLColumnList>();
    result->rows = SQLRowList{};
    return result;
}

SQLTransactionResult MySQLFamilyDriver::transaction_statement(const DriverPtr& driver, const char* statement)
{
    const auto result = run_query(driver, statement);
    if (result->status == SQL_RESULT_STATUS_DISCONNECTED && !result->message)
        return SQLTransactionResult::failure("Disconnected");
    return SQLTransactionResult::of(result);
}

SQLTransactionResult MySQLFamilyDriver::begin_transaction(const DriverPtr& driver)
{
    return transaction_statement(driver, "START TRANSACTION;");
}

SQLTransactionResult MySQLFamilyDriver::abort_transaction(const DriverPtr& driver)
{
    return transaction_statement(driver, "ROLLBACK;");
}

SQLTransactionResult MySQLFamilyDriver::commit_transaction(const DriverPtr& driver)
{
    return transaction_statement(driver, "COMMIT;");
}

} // namespace Ostrel::Drivers
