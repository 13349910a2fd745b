#pragma once

#include "drivers/sql_protocol.hpp"

namespace Ostrel::Drivers {

// The driver of SQLite database files.
class SQLiteDriver : public SQLProtocol {
public:
    SQLiteDriver() = default;
    ~SQLiteDriver() override;
};

} // namespace Ostrel::Drivers
