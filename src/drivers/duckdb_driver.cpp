#include "drivers/duckdb_driver.hpp"

#include "drivers/sql_helper_conversions.hpp"
#include "drivers/sql_helper_quoting.hpp"
#include "drivers/sql_precondition.hpp"
#include "models/driver_model.hpp"

#include <glib.h>


namespace Ostrel::Drivers {

namespace {

// The wire type id of a byte string.
constexpr int32_t bytea_type_id = 17;

std::string trimmed(const std::string& text)
{
    const auto begin = text.find_first_not_of(" \t\n\r\f\v");
    if (begin == std::string::npos)
        return {};
    const auto end = text.find_last_not_of(" \t\n\r\f\v");
    return text.substr(begin, end - begin + 1);
}

// Upper-case hexadecimal digits of the bytes a BLOB filter value stands for.
std::string hex_digits_of(const std::string& val)
{
    const std::string value = trimmed(val);
    std::string digits;
    if (SQLHelper::is_hex_literal(value)) {
        for (size_t i = 2; i + 1 < value.size(); ++i)
            digits += g_ascii_toupper(value[i]);
        return digits;
    }
    SQLHelper::append_hex(digits, val);
    return digits;
}

} // namespace

DuckDBDriver::~DuckDBDriver() = default;

std::optional<std::string> DuckDBDriver::catalog_of(const std::shared_ptr<SQLItem>& item)
{
    if (!item) {
        OSTREL_PRECONDITION_FAILED("DuckDBDriver::catalog_of", "item != NULL");
        return std::nullopt;
    }
    const auto facade = item->get_driver();
    if (!facade || !dynamic_cast<const DuckDBDriver*>(facade->connection.get()))
        return std::nullopt;
    return item->oid;
}

bool DuckDBDriver::is_blob_column(const SQLColumn& column)
{
    return column.type_string == "blob" || column.type_id == bytea_type_id;
}

std::optional<std::string> DuckDBDriver::blob_condition(const std::string& quoted_column,
                                                        const std::string& op,
                                                        const std::string& val)
{
    const std::string hex = "hex(" + quoted_column + ")";
    if (op == "Contains")
        return "regexp_matches(" + hex + ", '^(?:..)*" + hex_digits_of(val) + "')";
    if (op == "Not contains")
        return "NOT regexp_matches(" + hex + ", '^(?:..)*" + hex_digits_of(val) + "')";
    if (op == "Has prefix")
        return hex + " LIKE '" + hex_digits_of(val) + "%'";
    if (op == "Has suffix")
        return hex + " LIKE '%" + hex_digits_of(val) + "'";
    return std::nullopt;
}

std::optional<std::string> DuckDBDriver::any_column_condition(const SQLColumnList& columns,
                                                              const std::string& op,
                                                              const std::string& val)
{
    std::string tail;
    if (op == "Contains")
        tail = "LIKE " + SQLHelper::add_single_quote("%" + val + "%");
    else if (op == "Not contains")
        tail = "NOT LIKE " + SQLHelper::add_single_quote("%" + val + "%");
    else if (op == "Has prefix")
        tail = "LIKE " + SQLHelper::add_single_quote(val + "%");
    else if (op == "Has suffix")
        tail = "LIKE " + SQLHelper::add_single_quote("%" + val);
    else
        return std::nullopt;

    std::string conditions;
    for (const auto& column : columns) {
        if (!column)
            continue;
        const std::string quoted = SQLHelper::add_double_quote(column->name);
        std::string condition;
        if (is_blob_column(*column))
            condition = "(" + *blob_condition(quoted, op, val) + ")";
        else
            condition = "(CAST(" + quoted + " AS VARCHAR) " + tail + ")";
        if (!conditions.empty())
            conditions += " OR ";
        conditions += condition;
    }
    if (conditions.empty())
        return std::nullopt;
    return "(" + conditions + ")";
}

} // namespace Ostrel::Drivers
