#pragma once

#include "drivers/sql_protocol.hpp"

namespace Ostrel::Drivers {

// The driver of ClickHouse databases.
class ClickhouseDriver : public SQLProtocol {
public:
    ClickhouseDriver() = default;
    ~ClickhouseDriver() override;
};

} // namespace Ostrel::Drivers
