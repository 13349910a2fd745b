#pragma once

#include "drivers/sql_protocol.hpp"

namespace Ostrel::Drivers {

// The driver of Greenplum databases.
class GreenplumDriver : public SQLProtocol {
public:
    GreenplumDriver() = default;
    ~GreenplumDriver() override;
};

} // namespace Ostrel::Drivers
