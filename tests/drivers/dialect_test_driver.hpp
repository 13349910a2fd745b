#pragma once

#include "drivers/sql_check.hpp"
#include "drivers/sql_helper_quoting.hpp"
#include "drivers/sql_item.hpp"
#include "drivers/sql_trigger.hpp"
#include "fake_sql_driver.hpp"

#include <string>

namespace Ostrel::Test {

// A test driver that writes CHECK and trigger statements the way the
// MySQL, MariaDB and PostgreSQL drivers do, through the shared builders.
class DialectTestDriver : public FakeSQLDriver {
public:
    enum Dialect { MYSQL, MARIADB, POSTGRESQL, CLICKHOUSE };

    explicit DialectTestDriver(Dialect dialect_)
        : dialect(dialect_)
    {
    }

    Dialect dialect;
    SQLCheckSupport support = SQL_CHECK_SUPPORT_EDITABLE;
    bool triggers = true;

    std::string quote(const std::string& name) const
    {
        return dialect == MYSQL || dialect == MARIADB ? SQLHelper::add_backtick(name)
                                                      : SQLHelper::add_double_quote(name);
    }

    std::string table_of(const ItemPtr& item) const
    {
        if (dialect == CLICKHOUSE) {
            return quote(item->name);
        }
        return quote(item->schema) + "." + quote(item->name);
    }

    SQLCheckQuote check_quote() const
    {
        return [this](const std::string& name) { return quote(name); };
    }

    SQLCheckSupport check_support() override { return support; }

    std::string alter_table_insert_check_query(const ItemPtr& item, const RowPtr& row) override
    {
        const std::string default_name = dialect == CLICKHOUSE ? item->last_name() + "_check" : "";
        return SQLCheck::add_query(row, table_of(item), default_name, check_quote());
    }

    std::string alter_table_delete_check_query(const ItemPtr& item, const RowPtr& row) override
    {
        return SQLCheck::drop_query(row, table_of(item), dialect == MYSQL ? "CHECK" : "CONSTRAINT",
                                    check_quote());
    }

    bool has_trigger() override { return triggers; }

    std::string trigger_drop(const ItemPtr& item, const RowPtr& row) const
    {
        const std::string name = row->raw_name("name").value_or("");
        if (dialect == POSTGRESQL) {
            return "DROP TRIGGER " + quote(name) + " ON " + table_of(item) + ";";
        }
        return "DROP TRIGGER " + quote(item->schema) + "." + quote(name) + ";";
    }

    SQLStatementList alter_table_insert_trigger_query(const ItemPtr& item, const RowPtr& row) override
    {
        return SQLTrigger::insert_queries(row, table_of(item), check_quote());
    }

    SQLStatementList alter_table_update_trigger_query(const ItemPtr& item, const RowPtr& row) override
    {
        return SQLTrigger::update_queries(row, table_of(item), trigger_drop(item, row), check_quote());
    }
};

} // namespace Ostrel::Test
