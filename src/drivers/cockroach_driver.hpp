#pragma once

#include "drivers/sql_protocol.hpp"

namespace Ostrel::Drivers {

// The driver of CockroachDB databases.
class CockroachDriver : public SQLProtocol {
public:
    CockroachDriver() = default;
    ~CockroachDriver() override;
};

} // namespace Ostrel::Drivers
