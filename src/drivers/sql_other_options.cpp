#include "drivers/sql_other_options.hpp"

namespace Ostrel {

GType sql_other_options_get_type()
{
    static gsize type_id = 0;
    if (g_once_init_enter(&type_id)) {
        static const GEnumValue values[] = {
            {SQL_OTHER_OPTIONS_ENABLE_LOAD_LOCAL_DATA_INFILE, "SQL_OTHER_OPTIONS_ENABLE_LOAD_LOCAL_DATA_INFILE",
             "enable-load-local-data-infile"},
            {SQL_OTHER_OPTIONS_ENABLE_CLEARTEXT_PLUGIN, "SQL_OTHER_OPTIONS_ENABLE_CLEARTEXT_PLUGIN",
             "enable-cleartext-plugin"},
            {SQL_OTHER_OPTIONS_ENABLE_REPLICA_LOGIN, "SQL_OTHER_OPTIONS_ENABLE_REPLICA_LOGIN", "enable-replica-login"},
            {SQL_OTHER_OPTIONS_ENABLE_ENCRYPTION, "SQL_OTHER_OPTIONS_ENABLE_ENCRYPTION", "enable-encryption"},
            {SQL_OTHER_OPTIONS_LOAD_SYSTEM_SCHEMAS, "SQL_OTHER_OPTIONS_LOAD_SYSTEM_SCHEMAS", "load-system-schemas"},
            {0, nullptr, nullptr},
        };
        GType type = g_enum_register_static(g_intern_static_string("SQLOtherOptions"), values);
        g_once_init_leave(&type_id, type);
    }
    return type_id;
}

std::string sql_other_options_get_title(SQLOtherOptions option)
{
    switch (option) {
    case SQL_OTHER_OPTIONS_ENABLE_LOAD_LOCAL_DATA_INFILE:
        return "Enable LOAD LOCAL DATA INFILE";
    case SQL_OTHER_OPTIONS_ENABLE_CLEARTEXT_PLUGIN:
        return "Enable CLEARTEXT_PLUGIN";
    case SQL_OTHER_OPTIONS_ENABLE_REPLICA_LOGIN:
        return "Enable replica login";
    case SQL_OTHER_OPTIONS_ENABLE_ENCRYPTION:
        return "Enable Network Password Encryption";
    case SQL_OTHER_OPTIONS_LOAD_SYSTEM_SCHEMAS:
        return "Load system schemas";
    }
    return "";
}

} // namespace Ostrel
