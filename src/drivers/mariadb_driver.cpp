#include "drivers/mariadb_driver.hpp"

#include "drivers/sql_precondition.hpp"

namespace Ostrel::Drivers {

MariaDBDriver::~MariaDBDriver() = default;

SQLStatementList MariaDBDriver::get_grid_insert_queries(const ItemPtr& item, const SQLRowList& rows,
                                             bool include_schema)
{
    SQLStatementList queries;
    if (!item) {
        OSTREL_PRECONDITION_FAILED("MariaDBDriver::get_grid_insert_queries", "item != NULL");
        return queries;
    }
    for (const auto& row : rows) {
        if (!row || row->will_delete)
            continue;
        auto statements = get_insert_data_query(item, SQLRowList{row}, include_schema);
        queries.insert(queries.end(), std::make_move_iterator(statements.begin()),
                       std::make_move_iterator(statements.end()));
    }
    return queries;
}

} // namespace Ostrel::Drivers
