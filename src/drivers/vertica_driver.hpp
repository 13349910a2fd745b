#pragma once

#include "drivers/sql_protocol.hpp"

namespace Ostrel::Drivers {

// The driver of Vertica databases.
class VerticaDriver : public SQLProtocol {
public:
    VerticaDriver() = default;
    ~VerticaDriver() override;
};

} // namespace Ostrel::Drivers
