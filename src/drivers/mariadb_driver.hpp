#pragma once

#include "drivers/sql_protocol.hpp"

namespace Ostrel::Drivers {

// The driver of MariaDB servers.
class MariaDBDriver : public SQLProtocol {
public:
    MariaDBDriver() = default;
    ~MariaDBDriver() override;

    // One INSERT per row of `rows` not marked will_delete, in row order,
    // each built by get_insert_data_query() for that row alone (the table
    // qualified by its schema when `include_schema` is true). A null item
    // is reported with a warning and gives no statement.
    SQLStatementList get_grid_insert_queries(const ItemPtr& item, const SQLRowList& rows,
                                             bool include_schema);
};

} // namespace Ostrel::Drivers
