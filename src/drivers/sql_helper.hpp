#pragma once

// Every static SQL utility of Ostrel::SQLHelper.
#include "drivers/sql_helper_names.hpp"
#include "drivers/sql_helper_quoting.hpp"
