#pragma once

#include <glib-object.h>
#include <glibmm/value.h>

#include <string>

namespace Ostrel {

// Optional connection switches a driver can offer in the connection form.
enum SQLOtherOptions : int {
    SQL_OTHER_OPTIONS_ENABLE_LOAD_LOCAL_DATA_INFILE = 0,
    SQL_OTHER_OPTIONS_ENABLE_CLEARTEXT_PLUGIN = 1,
    SQL_OTHER_OPTIONS_ENABLE_REPLICA_LOGIN = 2,
    SQL_OTHER_OPTIONS_ENABLE_ENCRYPTION = 3,
    SQL_OTHER_OPTIONS_LOAD_SYSTEM_SCHEMAS = 4,
};

// The enumeration type "SQLOtherOptions", registered once on the first call.
GType sql_other_options_get_type();

// The fixed English menu label of an option ("Load system schemas", ...).
// The connection form also matches saved check items by these labels, so they
// are identifiers too and are never translated. Any number outside the
// enumeration gives the empty text.
std::string sql_other_options_get_title(SQLOtherOptions option);

} // namespace Ostrel

namespace Glib {

template <>
class Value<Ostrel::SQLOtherOptions> : public Glib::Value_Enum<Ostrel::SQLOtherOptions> {
public:
    static GType value_type() { return Ostrel::sql_other_options_get_type(); }
};

} // namespace Glib
