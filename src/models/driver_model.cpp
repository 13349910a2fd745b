#include "models/driver_model.hpp"

#include "drivers/sql_helper_bind.hpp"

#include "drivers/cloudflare_d1_driver.hpp"
#include "drivers/greenplum_driver.hpp"
#include "drivers/lib_sql_driver.hpp"
#include "drivers/mariadb_driver.hpp"
#include "drivers/mysql_driver.hpp"
#include "drivers/postgresql_driver.hpp"
#include "drivers/sql_database.hpp"
#include "drivers/sql_helper_names.hpp"
#include "drivers/sql_result.hpp"
#include "drivers/sql_schema.hpp"
#include "drivers/sqlite_driver.hpp"
#include "drivers/unavailable_driver.hpp"
#include "models/connection_model.hpp"
#include "models/main_loop.hpp"
#include "models/workspace_host.hpp"

#include <glib.h>

#include <array>
#include <thread>
#include <utility>

namespace Ostrel::Models {

namespace {

void on_main_loop(std::function<void()> step)
{
    run_on_main_loop(std::move(step));
}

// Words that PostgreSQL-like, Oracle and Snowflake names are quoted for;
// a name is a keyword when it occurs anywhere in this text.
constexpr const char* keyword_text =
    "abort abs absent absolute access according action ada add admin after aggregate all "
    "allocate also alter keywordB always analyse analyze and any are array array_agg "
    "array_max_cardinality as asc asensitive assertion assignment asymmetric at atomic "
    "attribute attributes authorization avg backward base64 before begin begin_frame "
    "begin_partition bernoulli between bigint binary bit bit_length blob blocked bom "
    "boolean both breadth by cache call called cardinality cascade cascaded case cast "
    "catalog catalog_name ceil ceiling chain char character characteristics characters "
    "character_length character_set_catalog character_set_name character_set_schema "
    "char_length change check checkpoint class class_origin clob close cluster coalesce "
    "cobol collate collation collation_catalog collation_name collation_schema collect "
    "column columns column_name command_function command_function_code comment comments "
    "commit committed concurrently condition condition_number configuration conflict "
    "connect connection connection_name constraint constraints constraint_catalog "
    "constraint_name constraint_schema constructor contains content continue control "
    "conversion convert copy corr corresponding cost count covar_pop covar_samp create "
    "cross csv cube cume_dist current current_catalog current_date "
    "current_default_transform_group current_path current_role current_row current_schema "
    "current_time current_timestamp current_transform_group_for_type current_user cursor "
    "cursor_name cycle data database datalink date datetime_interval_code "
    "datetime_interval_precision day db deallocate dec decimal declare default defaults "
    "deferrable deferred defined definer degree delete delimiter delimiters dense_rank "
    "depends depth deref derived desc describe descriptor deterministic diagnostics "
    "dictionary disable discard disconnect dispatch distinct dlnewcopy dlpreviouscopy "
    "dlurlcomplete dlurlcompleteonly dlurlcompletewrite dlurlpath dlurlpathonly "
    "dlurlpathwrite dlurlscheme dlurlserver dlvalue do document domain double drop "
    "dynamic dynamic_function dynamic_function_code each element else empty enable "
    "encoding encrypted end end end_frame end_partition enforced enum equals escape event "
    "every except exception exclude excluding exclusive exec execute exists exp explain "
    "expression extension external extract false family fetch file filter final first "
    "first_value flag float floor following for force foreign fortran forward found from "
    "fs full function functions fusion general generated get global go goto grant granted "
    "greatest group grouping groups handler having header hex hierarchy hold hour "
    "identity if ignore ilike immediate immediately immutable implementation implicit "
    "import in including increment indent index indexes indicator inherit inherits "
    "initially inline inner inout input insensitive insert instance instantiable instead "
    "int integer integrity intersect intersection interval into invoker is isnull "
    "isolation join key key_member key_type label lag language large last last_value "
    "lateral lead leading leakproof least left length level library like like_regex limit "
    "link listen ln load local localtime localtimestamp location locator lock locked "
    "logged lower map mapping match matched materialized max maxvalue max_cardinality "
    "member merge message_length message_octet_length message_text method min minute "
    "minvalue mod mode modifies module month more move multiset mumps name names "
    "namespace national natural nchar nclob nesting new next nfc nfd nfkc nfkd nil no "
    "none normalize normalized not nothing notify notnull nowait nth_value ntile null "
    "nullable nullif nulls number numeric object occurrences_regex octets octet_length of "
    "off offset oids old on only open operator option options or order ordering "
    "ordinality others out outer output over overlaps overlay overriding owned owner pad "
    "parallel parameter parameter_mode parameter_name parameter_ordinal_position "
    "parameter_specific_catalog parameter_specific_name parameter_specific_schema parser "
    "partial partition pascal passing passthrough password path percent percentile_cont "
    "percentile_disc percent_rank period permission placing plans pli policy portion "
    "position position_regex power precedes preceding precision prepare prepared preserve "
    "primary prior privileges procedural procedure program public quote range rank read "
    "reads real reassign recheck recovery recursive ref references referencing refresh "
    "regr_avgx regr_avgy regr_count regr_intercept regr_r2 regr_slope regr_sxx regr_sxy "
    "regr_syy reindex relative release rename repeatable replace replica requiring reset "
    "respect restart restore restrict result return returned_cardinality returned_length "
    "returned_octet_length returned_sqlstate returning returns revoke right role rollback "
    "rollup routine routine_catalog routine_name routine_schema row rows row_count "
    "row_number rule savepoint scale schema schema_name scope scope_catalog scope_name "
    "scope_schema scroll search second section security select selective self sensitive "
    "sequence sequences serializable server server_name session session_user set setof "
    "sets share show similar simple size skip smallint snapshot some source space "
    "specific specifictype specific_name sql sqlcode sqlerror sqlexception sqlstate "
    "sqlwarning sqrt stable standalone start state statement static statistics stddev_pop "
    "stddev_samp stdin stdout storage strict strip structure style subclass_origin "
    "submultiset substring substring_regex succeeds sum symmetric sysid system "
    "system_time system_user table tables tablesample tablespace table_name temp template "
    "temporary text then ties time timestamp timezone_hour timezone_minute to token "
    "top_level_count trailing transaction transactions_committed transactions_rolled_back "
    "transaction_active transform transforms translate translate_regex translation treat "
    "trigger trigger_catalog trigger_name trigger_schema trim trim_array true truncate "
    "trusted type types uescape unbounded uncommitted under unencrypted union unique "
    "unknown unlink unlisten unlogged unnamed unnest until untyped update upper uri usage "
    "user user_defined_type_catalog user_defined_type_code user_defined_type_name "
    "user_defined_type_schema using vacuum valid validate validator value values value_of "
    "varbinary varchar variadic varying var_pop var_samp verbose version versioning view "
    "views volatile when whenever where whitespace width_bucket window with within "
    "without work wrapper write xml xmlagg xmlattributes xmlbinary xmlcast xmlcomment "
    "xmlconcat xmldeclaration xmldocument xmlelement xmlexists xmlforest xmliterate "
    "xmlnamespaces xmlparse xmlpi xmlquery xmlroot xmlschema xmlserialize xmltable "
    "xmltext xmlvalidate year yes zone";

std::string lower(const std::string& text)
{
    gchar* down = g_utf8_strdown(text.c_str(), static_cast<gssize>(text.size()));
    std::string out = down ? down : text;
    g_free(down);
    return out;
}

std::string upper(const std::string& text)
{
    gchar* up = g_utf8_strup(text.c_str(), static_cast<gssize>(text.size()));
    std::string out = up ? up : text;
    g_free(up);
    return out;
}

bool is_keyword(const std::string& name)
{
    return std::string_view(keyword_text).find(name) != std::string_view::npos;
}

bool contains_any(const std::string& text, const char* characters)
{
    return text.find_first_of(characters) != std::string::npos;
}

// The last component of `path`.
std::string base_name(const std::string& path)
{
    gchar* base = g_path_get_basename(path.c_str());
    std::string out = base;
    g_free(base);
    return out;
}

// A MotherDuck database: after trimming blanks and lowering case the path
// starts with "md:".
bool is_motherduck_path(const std::optional<std::string>& path)
{
    if (!path)
        return false;
    gchar* copy = g_strstrip(g_ascii_strdown(path->c_str(), -1));
    const bool md = g_str_has_prefix(copy, "md:");
    g_free(copy);
    return md;
}

// The SQLite database in use: the file named `db_name` in the folder of
// `db_path` when such a regular file exists, else `db_path` itself.
std::string sqlite_database_path(const std::string& db_path, const std::string& db_name)
{
    if (db_name.empty())
        return db_path;
    gchar* folder = g_path_get_dirname(db_path.c_str());
    gchar* candidate = g_build_filename(folder, db_name.c_str(), nullptr);
    std::string out = g_file_test(candidate, G_FILE_TEST_IS_REGULAR) ? candidate : db_path;
    g_free(candidate);
    g_free(folder);
    return out;
}

using DriverFactory = std::shared_ptr<SQLProtocol> (*)(const char* kind);

std::shared_ptr<SQLProtocol> unavailable(const char* kind)
{
    return std::make_shared<Drivers::UnavailableDriver>(kind);
}

std::shared_ptr<SQLProtocol> libsql(const char*)
{
    return std::make_shared<Drivers::LibSQLDriver>();
}

std::shared_ptr<SQLProtocol> cloudflare_d1(const char*)
{
    return std::make_shared<Drivers::CloudflareD1Driver>();
}

std::shared_ptr<SQLProtocol> sqlite_driver(const char*)
{
    return std::make_shared<Drivers::SQLiteDriver>();
}

std::shared_ptr<SQLProtocol> mysql_driver(const char*)
{
    return std::make_shared<Drivers::MySQLDriver>();
}

std::shared_ptr<SQLProtocol> mariadb_driver(const char*)
{
    return std::make_shared<Drivers::MariaDBDriver>();
}

std::shared_ptr<SQLProtocol> postgresql(const char*)
{
    return std::make_shared<Drivers::PostgreSQLDriver>();
}

std::shared_ptr<SQLProtocol> greenplum(const char*)
{
    return std::make_shared<Drivers::GreenplumDriver>();
}

struct DriverChoice {
    const char* name;
    DriverFactory factory;
};

// The database kinds in the order in which a saved driver name is matched.
// A kind whose driver class cannot reach a server yet gets the stand-in.
constexpr std::array<DriverChoice, 23> driver_choices = {{
    {"MySQL", mysql_driver},
    {"MariaDB", mariadb_driver},
    {"PostgreSQL", postgresql},
    {"Greenplum", greenplum},
    {"Vertica", unavailable},
    {"DynamoDB", unavailable},
    {"BigQuery", unavailable},
    {"Redshift", unavailable},
    {"Cockroach", unavailable},
    {"SQLite", sqlite_driver},
    {"Cassandra", unavailable},
    {"MicrosoftSQLServer", unavailable},
    {"MongoDB", unavailable},
    {"LibSQL", libsql},
    {"CloudflareD1", cloudflare_d1},
    {"DuckDB", unavailable},
    {"ClickHouse", unavailable},
    {"Redis", unavailable},
    {"ElasticSearch", unavailable},
    {"Athena", unavailable},
    {"InfluxDB", unavailable},
    {"Oracle", unavailable},
    {"Snowflake", unavailable},
}};

const std::string empty_text;

DriverModel::DriverFactory& driver_factory()
{
    static DriverModel::DriverFactory factory;
    return factory;
}

} // namespace

void DriverModel::set_driver_factory(DriverFactory factory)
{
    driver_factory() = std::move(factory);
}

// ---- Construction and the driver ------------------------------------------------

DriverModel::DriverModel(std::shared_ptr<ConnectionModel> conn_) : conn(std::move(conn_)) {}

DriverModel::~DriverModel()
{
    relay_.disconnect();
}

std::shared_ptr<DriverModel> DriverModel::create(std::shared_ptr<ConnectionModel> conn)
{
    auto facade = std::make_shared<DriverModel>(std::move(conn));
    if (!facade->conn)
        return facade;
    const auto& name = facade->conn->get_db_driver();
    std::shared_ptr<SQLProtocol> driver;
    if (name && driver_factory())
        driver = driver_factory()(*name);
    if (!driver && name)
        driver = create_driver(*name);
    if (!driver)
        facade->message = unknown_driver_message;
    facade->set_connection(std::move(driver));
    return facade;
}

std::shared_ptr<SQLProtocol> DriverModel::create_driver(const std::string& db_driver)
{
    for (const auto& choice : driver_choices) {
        if (db_driver == choice.name)
            return choice.factory(choice.name);
    }
    return nullptr;
}

void DriverModel::set_connection(std::shared_ptr<SQLProtocol> driver)
{
    relay_.disconnect();
    connection = std::move(driver);
    if (!connection)
        return;
    // Drivers announce statements on the thread that ran them; the console
    // hears of them on the main loop.
    std::weak_ptr<DriverModel> weak = weak_from_this();
    relay_ = connection->signal_query_executed().connect([weak](const std::string& query) {
        on_main_loop([weak, text = query]() {
            auto self = weak.lock();
            if (self && self->workspace)
                self->workspace->log_to_console(text);
        });
    });
}

const std::string& DriverModel::db_driver() const
{
    if (!conn || !conn->get_db_driver())
        return empty_text;
    return *conn->get_db_driver();
}

// ---- Names, titles and quoting ------------------------------------------------------

std::string DriverModel::get_db_name() const
{
    std::lock_guard<std::mutex> guard(db_name_lock_);
    return db_name_;
}

void DriverModel::set_db_name(const std::string& name)
{
    {
        std::lock_guard<std::mutex> guard(db_name_lock_);
        if (name == db_name_)
            return;
        db_name_ = name;
    }
    std::weak_ptr<DriverModel> weak = weak_from_this();
    on_main_loop([weak]() {
        auto self = weak.lock();
        if (self && self->workspace)
            self->workspace->update_title();
    });
}

std::string DriverModel::get_file_name() const
{
    if (!conn)
        return {};
    const auto& path = conn->get_db_path();
    if (db_driver() == "DuckDB" && is_motherduck_path(path))
        return get_db_name();
    if (db_driver() == "SQLite" && path && !path->empty())
        return base_name(sqlite_database_path(*path, get_db_name()));
    return conn->get_file_name();
}

std::string DriverModel::get_connection_title() const
{
    if (!connection)
        return {};
    const std::string info = connection->get_server_info();
    if (info.empty())
        return "Collecting database information...";
    std::string title;
    const auto& tag = conn ? conn->get_tag() : std::nullopt;
    if (tag && !tag->empty())
        title += upper(*tag) + " | ";
    title += info;
    if (conn && conn->get_use_ssh_tunnel() == 1)
        title += "  :  SSH";
    title += "  :  ";
    if (conn && conn->get_name())
        title += *conn->get_name();
    const std::string& kind = db_driver();
    if (kind == "SQLite" || kind == "DuckDB")
        title += "  :  " + get_file_name();
    else if (kind != "LibSQL")
        title += "  :  " + get_db_name();
    return title;
}

std::string DriverModel::get_connection_summary() const
{
    const std::string info = connection ? connection->get_server_info() : std::string();
    std::string driver_name;
    if (info.empty()) {
        driver_name = db_driver();
    } else {
        const auto separator = info.find("  :  ");
        driver_name = separator == std::string::npos ? info : info.substr(0, separator);
    }
    const std::string& kind = db_driver();
    const std::string database =
        (kind == "SQLite" || kind == "DuckDB") ? get_file_name() : get_db_name();
    const std::string name = conn && conn->get_name() ? *conn->get_name() : std::string();
    return "- Driver: " + driver_name + "\n- Name: " + name + "\n- Database: " + database;
}

std::string DriverModel::quote_item_if_needed(const std::string& name) const
{
    const std::string& kind = db_driver();
    const bool has_upper = lower(name) != name;
    const bool has_lower = upper(name) != name;
    const bool blank = contains_any(name, " ");
    const bool blank_or_hyphen = contains_any(name, " -");
    if (kind == "MySQL" || kind == "MariaDB")
        return blank_or_hyphen ? "`" + name + "`" : name;
    if (kind == "PostgreSQL" || kind == "Greenplum" || kind == "Redshift" || kind == "Cockroach" ||
        kind == "Vertica" || kind == "DynamoDB")
        return (blank_or_hyphen || has_upper || is_keyword(name)) ? "\"" + name + "\"" : name;
    if (kind == "SQLite" || kind == "LibSQL" || kind == "Cassandra")
        return (blank || has_upper) ? "\"" + name + "\"" : name;
    if (kind == "MicrosoftSQLServer")
        return (blank || has_upper) ? "[" + name + "]" : name;
    if (kind == "Oracle" || kind == "Snowflake") {
        if (!(blank_or_hyphen || has_lower || is_keyword(lower(name))))
            return name;
        std::string quoted = "\"";
        for (char c : name) {
            quoted += c;
            if (c == '"')
                quoted += '"';
        }
        return quoted + "\"";
    }
    return name;
}

// ---- Lifecycle ----------------------------------------------------------------

void DriverModel::shutdown()
{
    shutdown_tunnel();
    if (held_report_timeout_) {
        g_source_remove(held_report_timeout_);
        held_report_timeout_ = 0;
    }
    held_report_ = nullptr;
    if (connection) {
        relay_.disconnect();
        auto driver = std::move(connection);
        connection = nullptr;
        // An open in progress closes its driver itself when its result
        // finds the facade's driver changed.
        if (status != SQL_DRIVER_STATUS_CONNECTING)
            std::thread([driver = std::move(driver)]() mutable {
                driver->close();
                driver.reset();
            }).detach();
    }
    workspace = nullptr;
}

void DriverModel::is_alive(BoolCallback done)
{
    auto complete = [done](bool alive) {
        on_main_loop([done, alive]() {
            if (done)
                done(alive);
        });
    };
    if (!connection) {
        complete(false);
        return;
    }
    if (status == SQL_DRIVER_STATUS_CONNECTING) {
        complete(true);
        return;
    }
    auto driver = connection;
    auto alive = std::make_shared<bool>(false);
    std::thread([driver, alive, done, self = shared_from_this()]() mutable {
        {
            std::shared_lock<std::shared_mutex> gate(self->session_gate_);
            *alive = driver->get_status() != SQL_DRIVER_STATUS_DISCONNECTED;
        }
        on_main_loop([self = std::move(self), driver = std::move(driver), alive, done]() {
            if (done)
                done(*alive);
        });
    }).detach();
}

void DriverModel::begin_database_task()
{
    if (workspace)
        workspace->begin_database_task();
}

void DriverModel::end_database_task()
{
    on_main_loop([self = shared_from_this()]() {
        if (self->workspace)
            self->workspace->end_database_task();
    });
}

void DriverModel::set_is_reloading(bool value)
{
    if (is_reloading_ == value)
        return;
    is_reloading_ = value;
    signal_is_reloading_changed_.emit();
}

// ---- The worker pattern --------------------------------------------------------------

void DriverModel::start_worker(std::function<void()> work, std::function<void()> resume, bool binds_results)
{
    begin_database_task();
    std::shared_ptr<const SQLHelper::LoadedTables> tables;
    if (binds_results)
        tables = std::make_shared<const SQLHelper::LoadedTables>(SQLHelper::loaded_tables(*this));
    std::thread([self = shared_from_this(), work = std::move(work), resume = std::move(resume),
                 tables = std::move(tables)]() mutable {
        {
            SQLHelper::LoadedTablesScope scope(std::move(tables));
            std::shared_lock<std::shared_mutex> gate(self->session_gate_);
            work();
        }
        // Everything the operation holds is let go on the main loop.
        on_main_loop([self = std::move(self), work = std::move(work),
                      resume = std::move(resume)]() { resume(); });
    }).detach();
}

void DriverModel::run_result_operation(
    std::function<ResultPtr(const std::shared_ptr<SQLProtocol>&, const std::shared_ptr<DriverModel>&)>
        work,
    ResultCallback done)
{
    auto self = shared_from_this();
    auto driver = connection;
    if (!driver) {
        auto result = disconnected_result("");
        on_main_loop([done, result]() {
            if (done)
                done(result);
        });
        return;
    }
    auto slot = std::make_shared<ResultPtr>();
    start_worker([slot, driver, self, work]() { *slot = work(driver, self); },
                 [slot, self, done]() {
                     self->end_database_task();
                     if (done)
                         done(*slot);
                 });
}

void DriverModel::mark_disconnected_result(const ResultPtr& result, const std::string& query)
{
    if (!result)
        return;
    result->status = SQL_RESULT_STATUS_DISCONNECTED;
    result->message = connection_closed_message;
    result->query = query;
    result->columns = std::make_shared<SQLColumnList>();
    result->rows = SQLRowList{};
}

DriverModel::ResultPtr DriverModel::disconnected_result(const std::string& query)
{
    auto result = SQLResult::create(shared_from_this());
    mark_disconnected_result(result, query);
    return result;
}

// ---- Queries ------------------------------------------------------------------------

void DriverModel::set_default_error_pos(const ResultPtr& result) const
{
    if (!result || result->status != SQL_RESULT_STATUS_ERROR || result->error_position >= 0)
        return;
    const auto kind = SQLHelper::driver_from_string(lower(db_driver()));
    if (!kind)
        return;
    switch (*kind) {
    case SQL_DRIVER_MYSQL:
    case SQL_DRIVER_MARIADB:
    case SQL_DRIVER_MICROSOFT_SQL_SERVER:
    case SQL_DRIVER_LIBSQL:
    case SQL_DRIVER_CLOUDFLARED1:
        result->error_position = 1;
        break;
    default:
        break;
    }
}

void DriverModel::load_chain_meta(const std::shared_ptr<SQLProtocol>& driver,
                                  const ResultPtr& current, DoneCallback done)
{
    // Stops at the end of the chain, and as soon as the connection is no
    // longer the one the query ran on.
    ResultPtr result = current;
    while (result && connection == driver && !result->item)
        result = result->next_result;
    if (!result || connection != driver) {
        done();
        return;
    }
    auto self = shared_from_this();
    load_item_meta(result->item, [self, driver, next = result->next_result, done]() {
        self->load_chain_meta(driver, next, done);
    });
}

void DriverModel::execute_query(const std::string& query, ResultCallback done)
{
    auto driver = connection;
    if (!driver) {
        auto result = disconnected_result(query);
        on_main_loop([done, result]() {
            if (done)
                done(result);
        });
        return;
    }
    auto self = shared_from_this();
    auto slot = std::make_shared<ResultPtr>();
    start_worker([slot, driver, self, query]() { *slot = driver->execute_query(self, query); },
                 [slot, driver, self, done]() {
                     const ResultPtr result = *slot;
                     self->set_default_error_pos(result);
                     self->load_chain_meta(driver, result, [self, result, done]() {
                         self->end_database_task();
                         if (done)
                             done(result);
                     });
                 },
                 true);
}

void DriverModel::execute_query_stream(const ResultPtr& result, const std::string& query,
                                       DoneCallback done)
{
    if (!result) {
        g_warning("DriverModel::execute_query_stream: assertion 'result != NULL' failed");
        return;
    }
    auto driver = connection;
    if (!driver) {
        mark_disconnected_result(result, query);
        result->signal_on_query_complete().emit();
        on_main_loop([done]() {
            if (done)
                done();
        });
        return;
    }
    auto self = shared_from_this();
    start_worker([driver, self, query, result]() { driver->execute_query_async(self, query, result); },
                 [driver, self, result, done]() {
                     self->set_default_error_pos(result);
                     self->load_chain_meta(driver, result, [self, result, done]() {
                         self->end_database_task();
                         result->signal_on_query_complete().emit();
                         if (done)
                             done();
                     });
                 },
                 true);
}

} // namespace Ostrel::Models
