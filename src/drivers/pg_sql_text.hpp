#pragma once

#include <string>
#include <string_view>

// Reading pieces of SQL text the way a PostgreSQL-protocol server reads
// them, for the drivers that write values and expressions into statements.
namespace Ostrel::Drivers::PGSQLText {

// A decimal number as SQL writes it bare: an optional sign, digits with an
// optional fraction, an optional exponent. Nothing else.
bool is_plain_number(std::string_view text);

// Whether `text` is at most one SQL expression: not blank, every string
// literal, quoted identifier and dollar-quoted text closed, parentheses
// balanced, and outside those no ";" and no comment. Such a text can stand
// in a statement without ending it or hiding the rest of it.
bool is_single_expression(std::string_view text);

// A data type typed in a structure editor: one expression such as
// varchar(20) or numeric(10,2) stands as typed; anything else is quoted as
// a name, so the server rejects it instead of running it.
std::string data_type_text(const std::string& type);

// A time expression typed for a date or time column ("now()",
// "now() - interval '1 day'"): mentions now and is a single expression
// without a list separator.
bool is_now_expression(std::string_view text);

// `sql` with the value of every PASSWORD clause (the string literal after
// the keyword, outside literals and quoted names) replaced by '********'.
// Statements that create or change a role carry their password this way;
// nothing else of the text changes.
std::string redact_passwords(const std::string& sql);

} // namespace Ostrel::Drivers::PGSQLText
