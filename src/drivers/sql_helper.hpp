#pragma once

// Every part of the SQL helper toolbox.
#include "drivers/sql_helper_auto_limit.hpp"
#include "drivers/sql_helper_bind.hpp"
#include "drivers/sql_helper_comments.hpp"
#include "drivers/sql_helper_conversions.hpp"
#include "drivers/sql_helper_document_filters.hpp"
#include "drivers/sql_helper_filters.hpp"
#include "drivers/sql_helper_foreign_keys.hpp"
#include "drivers/sql_helper_generate.hpp"
#include "drivers/sql_helper_names.hpp"
#include "drivers/sql_helper_new_tables.hpp"
#include "drivers/sql_helper_quoting.hpp"
#include "drivers/sql_helper_structure_order.hpp"
#include "drivers/sql_helper_urls.hpp"
#include "drivers/sql_helper_views.hpp"
