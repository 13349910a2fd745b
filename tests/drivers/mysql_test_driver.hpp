#pragma once

#include "drivers/mariadb_driver.hpp"
#include "drivers/mysql_driver.hpp"
#include "drivers/sql_result.hpp"

#include <string>

namespace Ostrel::Test {

// The MySQL or MariaDB driver with its server version text set by the test
// (what a connection would report; there is no MySQL server to connect to)
// and the pieces of its reading operations within reach.
template <class Base>
class MySQLFamilyTestDriver : public Base {
public:
    explicit MySQLFamilyTestDriver(std::string version = {}) { this->set_version(std::move(version)); }
    using Base::set_version;

    using Base::apply_primary;
    using Base::apply_table_foreign_key;
    using Base::checks_from_results;
    using Base::definition_from_result;
    using Base::definition_query;
    using Base::primary_query;
    using Base::run_query;
    using Base::table_indexes_query;
};

using MySQLTestDriver = MySQLFamilyTestDriver<Drivers::MySQLDriver>;
using MariaDBTestDriver = MySQLFamilyTestDriver<Drivers::MariaDBDriver>;

} // namespace Ostrel::Test
