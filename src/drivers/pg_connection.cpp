#include "drivers/pg_connection.hpp"

#include "drivers/geometry_data.hpp"
#include "drivers/pg_sql_text.hpp"
#include "drivers/pg_string_escape.hpp"
#include "drivers/sql_helper_conversions.hpp"
#include "drivers/sql_helper_names.hpp"
#include "drivers/sql_helper_quoting.hpp"
#include "drivers/sql_item_meta_batch.hpp"
#include "drivers/sql_result.hpp"
#include "drivers/sql_row_builder.hpp"
#include "models/connection_params.hpp"
#include "models/setting_model.hpp"
#include "services/setting_service.hpp"
#include "utils.hpp"

#include <gio/gio.h>
#include <glib.h>

#include <cstdlib>

namespace Ostrel::Drivers {

namespace {

bool existing_file(const std::optional<std::string>& path)
{
    return path && !path->empty() && g_file_test(path->c_str(), G_FILE_TEST_EXISTS);
}

bool is_ip_address(const std::string& text)
{
    return g_hostname_is_ip_address(text.c_str());
}

// How a column's text becomes a field.
enum class CellKind : uint8_t { TEXT, BOOL, GEOMETRY };

std::vector<CellKind> cell_kinds(const SQLColumnList& columns)
{
    bool decode_spatial = true;
    if (auto service = Services::SettingService::instance(); service && service->settings)
        decode_spatial = !service->settings->get_disable_auto_decode_spatial_data();
    std::vector<CellKind> kinds;
    kinds.reserve(columns.size());
    for (const auto& column : columns) {
        const std::string& type = column->type_string;
        if (type == "bool")
            kinds.push_back(CellKind::BOOL);
        else if (decode_spatial && (type == "geometry" || type == "geography"))
            kinds.push_back(CellKind::GEOMETRY);
        else
            kinds.push_back(CellKind::TEXT);
    }
    return kinds;
}

// Adds row `row` of `res` to `builder` and finishes it.
std::shared_ptr<SQLRow> convert_row(const PGresult* res, int row, const std::vector<CellKind>& kinds,
                                    SQLRowBuilder& builder)
{
    const int count = static_cast<int>(kinds.size());
    for (int c = 0; c < count; ++c) {
        if (PQgetisnull(res, row, c)) {
            builder.add_null();
            continue;
        }
        const char* value = PQgetvalue(res, row, c);
        const auto length = static_cast<size_t>(PQgetlength(res, row, c));
        switch (kinds[static_cast<size_t>(c)]) {
        case CellKind::BOOL:
            builder.add_text(length == 1 && value[0] == 't' ? "TRUE" : "FALSE");
            break;
        case CellKind::GEOMETRY: {
            const auto bytes = SQLHelper::get_byte_from_hex(std::string_view(value, length));
            auto geometry = GeometryData::create(bytes.data(), bytes.size(), GEOMETRY_DATA_GEO_DECODER_POSTGIS);
            if (auto wkt = geometry->get_wkt_string())
                builder.add_text(*wkt);
            else
                builder.add_null();
            break;
        }
        case CellKind::TEXT:
            builder.add_text(std::string_view(value, length));
            break;
        }
    }
    return builder.finish_row();
}

int64_t now_us()
{
    return g_get_monotonic_time();
}

unsigned long affected_rows(const PGresult* res)
{
    const char* tuples = PQcmdTuples(const_cast<PGresult*>(res));
    if (!tuples || !*tuples)
        return 0;
    return std::strtoul(tuples, nullptr, 10);
}

// Ends a COPY that a statement started, so that the connection can go on.
void end_copy(PGconn* conn, ExecStatusType status)
{
    if (status == PGRES_COPY_IN) {
        PQputCopyEnd(conn, "COPY FROM STDIN is not supported here");
    } else if (status == PGRES_COPY_OUT) {
        char* buffer = nullptr;
        while (PQgetCopyData(conn, &buffer, 0) > 0) {
            PQfreemem(buffer);
            buffer = nullptr;
        }
    }
}

} // namespace

// ---- Settings ------------------------------------------------------------------

const char* pg_ssl_mode_name(int32_t mode)
{
    switch (mode) {
    case 0: return "prefer";
    case 1: return "disable";
    case 2: return "require";
    case 3: return "allow";
    case 4: return "verify-ca";
    case 5: return "verify-full";
    default: return nullptr;
    }
}

bool pg_knows_keyword(const char* keyword)
{
    PQconninfoOption* options = PQconndefaults();
    bool known = false;
    for (PQconninfoOption* option = options; option && option->keyword; ++option) {
        if (std::string_view(option->keyword) == keyword) {
            known = true;
            break;
        }
    }
    PQconninfoFree(options);
    return known;
}

PGConnectSettings PGConnectSettings::from_params(const Models::ConnectionParams& params,
                                                 const std::string& default_user)
{
    PGConnectSettings settings;
    if (params.host && !params.host->empty())
        settings.host = params.host;
    // Through a tunnel the address is the tunnel's local end, while TLS must
    // verify the server's own name.
    if (settings.host && params.tls_server_name && !params.tls_server_name->empty() &&
        *params.tls_server_name != *settings.host && is_ip_address(*settings.host) &&
        !is_ip_address(*params.tls_server_name)) {
        settings.hostaddr = settings.host;
        settings.host = params.tls_server_name;
    }
    if (params.port > 0)
        settings.port = std::to_string(params.port);
    settings.user = params.user && !params.user->empty() ? *params.user : default_user;
    settings.password = params.pass.value_or("");
    settings.dbname = params.name.value_or("");
    settings.ssl_mode = params.ssl_mode;
    settings.direct_tls = params.ssl_negotiation == 1;
    if (params.ssl_mode != 1) {
        if (existing_file(params.ssl_key_path_1))
            settings.ssl_key = params.ssl_key_path_1;
        if (existing_file(params.ssl_key_path_2))
            settings.ssl_cert = params.ssl_key_path_2;
        if (existing_file(params.ssl_key_path_3))
            settings.ssl_root_cert = params.ssl_key_path_3;
    }
    return settings;
}

std::vector<std::pair<std::string, std::string>> PGConnectSettings::keywords() const
{
    std::vector<std::pair<std::string, std::string>> out;
    if (host)
        out.emplace_back("host", *host);
    if (hostaddr)
        out.emplace_back("hostaddr", *hostaddr);
    if (!port.empty())
        out.emplace_back("port", port);
    if (!user.empty())
        out.emplace_back("user", user);
    if (!password.empty())
        out.emplace_back("password", password);
    if (!dbname.empty())
        out.emplace_back("dbname", dbname);
    if (const char* mode = pg_ssl_mode_name(ssl_mode))
        out.emplace_back("sslmode", mode);
    // Client libraries without direct TLS negotiation only speak the
    // PostgreSQL one; the setting then has no effect.
    if (direct_tls && pg_knows_keyword("sslnegotiation"))
        out.emplace_back("sslnegotiation", "direct");
    if (ssl_key)
        out.emplace_back("sslkey", *ssl_key);
    if (ssl_cert)
        out.emplace_back("sslcert", *ssl_cert);
    if (ssl_root_cert)
        out.emplace_back("sslrootcert", *ssl_root_cert);
    if (!application_name.empty())
        out.emplace_back("application_name", application_name);
    out.emplace_back("client_encoding", "UTF8");
    return out;
}

// ---- The connection ----------------------------------------------------------------

PGConnection::PGConnection(Announce announce) : announce_(std::move(announce)) {}

PGConnection::~PGConnection()
{
    if (conn_)
        PQfinish(conn_);
}

void PGConnection::connect(const PGConnectSettings& settings)
{
    const auto pairs = settings.keywords();
    std::vector<const char*> keys;
    std::vector<const char*> values;
    for (const auto& pair : pairs) {
        keys.push_back(pair.first.c_str());
        values.push_back(pair.second.c_str());
    }
    keys.push_back(nullptr);
    values.push_back(nullptr);
    PGconn* fresh = PQconnectdbParams(keys.data(), values.data(), 0);
    PGconn* old = nullptr;
    {
        std::lock_guard<std::recursive_mutex> guard(lock_);
        old = conn_;
        conn_ = fresh;
    }
    if (old)
        PQfinish(old);
}

void PGConnection::open_conninfo(const std::string& conninfo)
{
    std::lock_guard<std::recursive_mutex> guard(lock_);
    PGconn* fresh = PQconnectdb(conninfo.c_str());
    if (conn_)
        PQfinish(conn_);
    conn_ = fresh;
}

void PGConnection::close()
{
    std::lock_guard<std::recursive_mutex> guard(lock_);
    if (conn_)
        PQfinish(conn_);
    conn_ = nullptr;
}

SQLDriverStatus PGConnection::status_unlocked() const
{
    return conn_ && PQstatus(conn_) != CONNECTION_BAD ? SQL_DRIVER_STATUS_ACTIVE : SQL_DRIVER_STATUS_DISCONNECTED;
}

SQLDriverStatus PGConnection::status()
{
    std::lock_guard<std::recursive_mutex> guard(lock_);
    return status_unlocked();
}

std::string PGConnection::message()
{
    std::lock_guard<std::recursive_mutex> guard(lock_);
    if (!conn_)
        return "Connection is closed";
    const char* text = PQerrorMessage(conn_);
    return text && *text ? text : "Unknown error";
}

std::string PGConnection::tls_protocol()
{
    std::lock_guard<std::recursive_mutex> guard(lock_);
    if (!conn_)
        return {};
    const char* protocol = PQsslAttribute(conn_, "protocol");
    return protocol ? std::string(Utils::trim_ascii(protocol)) : std::string();
}

std::string PGConnection::version() const
{
    std::lock_guard<std::mutex> guard(info_lock_);
    return version_;
}

void PGConnection::set_version(std::string version)
{
    std::lock_guard<std::mutex> guard(info_lock_);
    version_ = std::move(version);
}

std::string PGConnection::tls() const
{
    std::lock_guard<std::mutex> guard(info_lock_);
    return tls_;
}

void PGConnection::set_tls(std::string tls)
{
    std::lock_guard<std::mutex> guard(info_lock_);
    tls_ = std::move(tls);
}

void PGConnection::add_types(const SQLRowList& rows)
{
    std::lock_guard<std::mutex> guard(info_lock_);
    for (const auto& row : rows) {
        const auto oid = row->raw(0);
        const auto name = row->raw(1);
        if (oid && name)
            types_[static_cast<Oid>(std::strtoul(oid->c_str(), nullptr, 10))] = *name;
    }
}

std::string PGConnection::type_text(Oid oid) const
{
    switch (oid) {
    case 20: case 21: case 23: case 700: case 701: case 1700:
        return "number";
    case 16:
        return "bool";
    default:
        break;
    }
    std::lock_guard<std::mutex> guard(info_lock_);
    const auto found = types_.find(oid);
    if (found == types_.end())
        return "unknown";
    gchar* lowered = g_utf8_strdown(found->second.c_str(), -1);
    std::string out = lowered;
    g_free(lowered);
    return out;
}

// ---- Results ---------------------------------------------------------------------------

std::shared_ptr<SQLColumnList> PGConnection::columns_of(const PGresult* res) const
{
    auto columns = std::make_shared<SQLColumnList>();
    const int count = PQnfields(res);
    columns->reserve(static_cast<size_t>(count));
    for (int c = 0; c < count; ++c) {
        const Oid oid = PQftype(res, c);
        columns->push_back(SQLColumn::create(PQfname(res, c), c, 0, static_cast<int32_t>(oid), type_text(oid), "", ""));
    }
    return columns;
}

void PGConnection::mark_disconnected(const ResultPtr& result, const std::string& sql)
{
    result->status = SQL_RESULT_STATUS_DISCONNECTED;
    result->message = "Connection is closed";
    result->query = sql;
    result->columns = std::make_shared<SQLColumnList>();
    result->rows = SQLRowList{};
}

void PGConnection::announce(const std::string& sql)
{
    if (announce_)
        announce_(PGSQLText::redact_passwords(sql));
}

void PGConnection::populate(const DriverPtr& facade, const ResultPtr& result, const PGresult* res)
{
    if (!facade || !res)
        return;
    // The facade's own tree on the main thread, a copy on a worker.
    SQLHelper::bind_pg_result(SQLHelper::tables_for_binding(*facade), result, res,
                              [this, facade](const std::string& query) { return execute(facade, query, false); });
}

// The reading of one statement text's answers in single-row mode. Rows of
// each result set are converted as they arrive; like PQexec, the answer of
// the last statement is the one kept.
struct PGConnection::Reader {
    Reader(PGConnection& owner, const ResultPtr& result, bool stream) : owner(owner), result(result), stream(stream) {}

    PGConnection& owner;
    const ResultPtr& result;
    bool stream = false;

    std::shared_ptr<SQLColumnList> columns;
    std::vector<CellKind> kinds;
    std::unique_ptr<SQLRowBuilder> builder;
    SQLRowList rows;
    bool set_open = false;
    // A row read but not yet announced: whether it is the last is known
    // only when the next answer arrives.
    std::shared_ptr<SQLRow> held;

    bool failed = false;
    std::string error;
    int32_t error_position = -1;
    std::string command_status;
    unsigned long affected = 0;
    // The column descriptions of the last result set, for binding.
    PGresult* description = nullptr;

    ~Reader()
    {
        if (description)
            PQclear(description);
    }

    void open_set(const PGresult* res)
    {
        columns = owner.columns_of(res);
        kinds = cell_kinds(*columns);
        builder = std::make_unique<SQLRowBuilder>(columns);
        rows.clear();
        set_open = true;
        if (stream) {
            result->columns = columns;
            result->rows = SQLRowList{};
        }
    }

    void announce_row(const std::shared_ptr<SQLRow>& row, bool last)
    {
        result->signal_on_receive_row().emit(row, last);
        if (result->cache_row)
            result->rows->push_back(row);
    }

    void add(PGresult* res)
    {
        if (!set_open)
            open_set(res);
        auto row = convert_row(res, 0, kinds, *builder);
        if (!stream) {
            rows.push_back(std::move(row));
            return;
        }
        if (held)
            announce_row(held, false);
        held = std::move(row);
    }

    void close_set(PGresult* res)
    {
        if (!set_open)
            open_set(res);
        set_open = false;
        if (stream && held) {
            announce_row(held, true);
            held.reset();
        }
        command_status = PQcmdStatus(res);
        affected = affected_rows(res);
        if (description)
            PQclear(description);
        description = res;
    }

    void command(PGresult* res)
    {
        columns = std::make_shared<SQLColumnList>();
        rows.clear();
        set_open = false;
        held.reset();
        if (stream) {
            result->columns = columns;
            result->rows = SQLRowList{};
        }
        command_status = PQcmdStatus(res);
        affected = affected_rows(res);
        if (description) {
            PQclear(description);
            description = nullptr;
        }
        PQclear(res);
    }

    void fail(PGresult* res)
    {
        // Only the first error counts; the server skips what follows it.
        if (!failed) {
            failed = true;
            const char* message = PQresultErrorMessage(res);
            error = message ? message : "";
            error_position = SQLHelper::postgres_error_pos(res);
        }
        rows.clear();
        held.reset();
        set_open = false;
        if (description) {
            PQclear(description);
            description = nullptr;
        }
        PQclear(res);
    }

    // Reads every answer until libpq has no more.
    void read(PGconn* conn)
    {
        while (PGresult* res = PQgetResult(conn)) {
            const ExecStatusType status = PQresultStatus(res);
            switch (status) {
            case PGRES_SINGLE_TUPLE:
                add(res);
                PQclear(res);
                break;
            case PGRES_TUPLES_OK:
                close_set(res);
                break;
            case PGRES_FATAL_ERROR:
            case PGRES_BAD_RESPONSE:
                fail(res);
                break;
            case PGRES_COPY_IN:
            case PGRES_COPY_OUT:
                end_copy(conn, status);
                command(res);
                break;
            default:
                command(res);
                break;
            }
        }
    }
};

SQLProtocol::ResultPtr PGConnection::execute(const DriverPtr& facade, const std::string& sql, bool populate_result)
{
    auto result = SQLResult::create(facade);
    std::unique_lock<std::recursive_mutex> guard(lock_);
    if (!conn_) {
        mark_disconnected(result, sql);
        return result;
    }
    const int64_t start = now_us();
    Reader reader(*this, result, false);
    if (!PQsendQuery(conn_, sql.c_str())) {
        announce(sql);
        result->status = status_unlocked() == SQL_DRIVER_STATUS_DISCONNECTED ? SQL_RESULT_STATUS_DISCONNECTED
                                                                             : SQL_RESULT_STATUS_ERROR;
        result->message = PQerrorMessage(conn_);
        result->columns = std::make_shared<SQLColumnList>();
        result->rows = SQLRowList{};
        result->query = sql;
        result->duration = SQLHelper::get_pretty_timer(now_us() - start);
        return result;
    }
    PQsetSingleRowMode(conn_);
    announce(sql);
    reader.read(conn_);

    if (reader.failed) {
        result->status = status_unlocked() == SQL_DRIVER_STATUS_DISCONNECTED ? SQL_RESULT_STATUS_DISCONNECTED
                                                                             : SQL_RESULT_STATUS_ERROR;
        result->message = reader.error;
        result->error_position = reader.error_position;
        result->columns = std::make_shared<SQLColumnList>();
        result->rows = SQLRowList{};
    } else {
        result->status = SQL_RESULT_STATUS_OK;
        result->message = reader.command_status;
        result->rows_affected = reader.affected;
        result->columns = reader.columns ? reader.columns : std::make_shared<SQLColumnList>();
        result->rows = std::move(reader.rows);
    }
    result->query = sql;
    result->duration = SQLHelper::get_pretty_timer(now_us() - start);
    guard.unlock();

    if (result->status == SQL_RESULT_STATUS_OK && populate_result && reader.description)
        populate(facade, result, reader.description);
    return result;
}

void PGConnection::execute_streamed(const DriverPtr& facade, const std::string& sql, const ResultPtr& result,
                                    bool populate_result)
{
    std::unique_lock<std::recursive_mutex> guard(lock_);
    if (!conn_) {
        mark_disconnected(result, sql);
        return;
    }
    const int64_t start = now_us();
    Reader reader(*this, result, true);
    const bool sent = PQsendQuery(conn_, sql.c_str()) != 0;
    if (sent)
        PQsetSingleRowMode(conn_);
    announce(sql);
    result->rows = SQLRowList{};
    if (!sent) {
        result->status = SQL_RESULT_STATUS_ERROR;
        result->message = PQerrorMessage(conn_);
        result->columns = std::make_shared<SQLColumnList>();
    } else {
        reader.read(conn_);
        if (reader.failed) {
            result->status = SQL_RESULT_STATUS_ERROR;
            result->message = reader.error;
            result->error_position = reader.error_position;
            result->columns = std::make_shared<SQLColumnList>();
        } else {
            result->status = SQL_RESULT_STATUS_OK;
            result->message = reader.command_status;
            if (!result->columns)
                result->columns = std::make_shared<SQLColumnList>();
        }
    }
    result->query = sql;
    result->duration = SQLHelper::get_pretty_timer(now_us() - start);
    guard.unlock();

    if (result->status == SQL_RESULT_STATUS_OK && populate_result && reader.description)
        populate(facade, result, reader.description);
}

std::optional<SQLProtocol::ResultList> PGConnection::execute_multiple(const DriverPtr& facade,
                                                                      const std::vector<std::string>& statements)
{
    const std::string joined = SQLItemMetaBatch::joined(statements);
    SQLProtocol::ResultList results;
    std::lock_guard<std::recursive_mutex> guard(lock_);
    if (!conn_)
        return std::nullopt;
    const int64_t start = now_us();
    if (!PQsendQuery(conn_, joined.c_str())) {
        auto failed = SQLResult::create(facade);
        failed->status = SQL_RESULT_STATUS_ERROR;
        failed->message = PQerrorMessage(conn_);
        failed->query = joined;
        failed->columns = std::make_shared<SQLColumnList>();
        failed->rows = SQLRowList{};
        results.push_back(failed);
        return results;
    }
    announce(joined);
    while (PGresult* res = PQgetResult(conn_)) {
        auto result = SQLResult::create(facade);
        const ExecStatusType status = PQresultStatus(res);
        if (status == PGRES_FATAL_ERROR || status == PGRES_BAD_RESPONSE) {
            result->status = SQL_RESULT_STATUS_ERROR;
            const char* message = PQresultErrorMessage(res);
            result->message = message ? message : "";
            result->columns = std::make_shared<SQLColumnList>();
            result->rows = SQLRowList{};
        } else {
            end_copy(conn_, status);
            result->status = SQL_RESULT_STATUS_OK;
            result->message = PQcmdStatus(res);
            result->columns = columns_of(res);
            const auto kinds = cell_kinds(*result->columns);
            SQLRowBuilder builder(result->columns);
            SQLRowList rows;
            const int count = PQntuples(res);
            rows.reserve(static_cast<size_t>(count));
            for (int r = 0; r < count; ++r)
                rows.push_back(convert_row(res, r, kinds, builder));
            result->rows = std::move(rows);
        }
        PQclear(res);
        const size_t position = results.size();
        result->query = position < statements.size() ? statements[position] : joined;
        results.push_back(result);
    }
    const std::string duration = SQLHelper::get_pretty_timer(now_us() - start);
    for (const auto& result : results)
        result->duration = duration;
    return results;
}

// ---- Literals --------------------------------------------------------------------------

std::optional<std::string> PGConnection::quote_literal(const std::string& value,
                                                       std::optional<SQLLiteralError>* error)
{
    std::unique_lock<std::recursive_mutex> guard(lock_, std::try_to_lock);
    if (!guard.owns_lock()) {
        if (error)
            *error = SQLLiteralError::not_connected(SQLLiteralError::busy_message);
        return std::nullopt;
    }
    if (status_unlocked() == SQL_DRIVER_STATUS_DISCONNECTED) {
        if (error)
            *error = SQLLiteralError::not_connected();
        return std::nullopt;
    }
    auto escaped = escape_string_conn(conn_, value, error);
    if (!escaped)
        return std::nullopt;
    return "'" + *escaped + "'";
}

std::string PGConnection::escape_string_literal(const std::string& value)
{
    std::string out = "E'";
    out.reserve(value.size() + 4);
    for (char c : value) {
        if (c == '\\' || c == '\'')
            out += c;
        out += c;
    }
    out += '\'';
    return out;
}

std::string PGConnection::literal(const std::optional<std::string>& value)
{
    if (!value)
        return "NULL";
    if (value->find('\\') == std::string::npos)
        return SQLHelper::add_single_quote(*value);
    if (auto quoted = quote_literal(*value, nullptr))
        return *quoted;
    return escape_string_literal(*value);
}

std::string PGConnection::portable_literal(const std::string& value)
{
    if (value.find('\\') == std::string::npos)
        return SQLHelper::add_single_quote(value);
    return escape_string_literal(value);
}

} // namespace Ostrel::Drivers
