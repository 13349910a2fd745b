#pragma once

// Every part of the SQL helper toolbox.
#include "drivers/sql_helper_conversions.hpp"
