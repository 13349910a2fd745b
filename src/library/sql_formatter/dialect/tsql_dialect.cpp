#include "library/sql_formatter/dialect/tsql_dialect.hpp"

namespace Ostrel {

std::vector<std::string> TSQLDialect::line_comment_types() const
{
    return make_list({
        "--",
    });
}

std::vector<std::string> TSQLDialect::reserved_select() const
{
    return make_list({
        "SELECT ALL", "SELECT DISTINCT",
    });
}

std::vector<std::string> TSQLDialect::reserved_top_level_words() const
{
    return make_list({
        "ADD", "ALTER COLUMN", "ALTER TABLE", "CASE", "DELETE FROM", "END", "EXCEPT", "FROM", "GROUP BY",
        "HAVING", "INSERT INTO", "INSERT", "LIMIT", "ORDER BY", "SELECT", "SET CURRENT SCHEMA", "SET SCHEMA",
        "SET", "UPDATE", "VALUES", "WHERE",
    });
}

std::vector<std::string> TSQLDialect::reserved_top_level_words_no_indent() const
{
    return make_list({
        "INTERSECT", "INTERSECT ALL", "MINUS", "UNION", "UNION ALL",
    });
}

std::vector<std::string> TSQLDialect::reserved_new_line_words() const
{
    return make_list({
        "AND", "ELSE", "OR", "OUTER APPLY", "WHEN", "VACUUM", "COPY", "UNLOAD", "ANALYZE", "ANALYSE",
        "DISTKEY", "SORTKEY", "COMPOUND", "INTERLEAVED", "JOIN", "INNER JOIN", "LEFT JOIN", "LEFT OUTER JOIN",
        "RIGHT JOIN", "RIGHT OUTER JOIN", "FULL JOIN", "FULL OUTER JOIN", "CROSS JOIN", "NATURAL JOIN",
    });
}

std::vector<std::string> TSQLDialect::reserved_words() const
{
    return make_list({
        "ADD", "EXTERNAL", "PROCEDURE", "ALL", "FETCH", "PUBLIC", "ALTER", "FILE", "RAISERROR", "AND",
        "FILLFACTOR", "READ", "ANY", "FOR", "READTEXT", "AS", "FOREIGN", "RECONFIGURE", "ASC", "FREETEXT",
        "REFERENCES", "AUTHORIZATION", "FREETEXTTABLE", "REPLICATION", "BACKUP", "FROM", "RESTORE", "BEGIN",
        "FULL", "RESTRICT", "BETWEEN", "FUNCTION", "RETURN", "BREAK", "GOTO", "REVERT", "BROWSE", "GRANT",
        "REVOKE", "BULK", "GROUP", "RIGHT", "BY", "HAVING", "ROLLBACK", "CASCADE", "HOLDLOCK", "ROWCOUNT",
        "CASE", "IDENTITY", "ROWGUIDCOL", "CHECK", "IDENTITY_INSERT", "RULE", "CHECKPOINT", "IDENTITYCOL",
        "SAVE", "CLOSE", "IF", "SCHEMA", "CLUSTERED", "IN", "SECURITYAUDIT", "COALESCE", "INDEX", "SELECT",
        "COLLATE", "INNER", "SEMANTICKEYPHRASETABLE", "COLUMN", "INSERT", "SEMANTICSIMILARITYDETAILSTABLE",
        "COMMIT", "INTERSECT", "SEMANTICSIMILARITYTABLE", "COMPUTE", "INTO", "SESSION_USER", "CONSTRAINT",
        "IS", "SET", "CONTAINS", "JOIN", "SETUSER", "CONTAINSTABLE", "KEY", "SHUTDOWN", "CONTINUE", "KILL",
        "SOME", "CONVERT", "LEFT", "STATISTICS", "CREATE", "LIKE", "SYSTEM_USER", "CROSS", "LINENO", "TABLE",
        "CURRENT", "LOAD", "TABLESAMPLE", "CURRENT_DATE", "MERGE", "TEXTSIZE", "CURRENT_TIME", "NATIONAL",
        "THEN", "CURRENT_TIMESTAMP", "NOCHECK", "TO", "CURRENT_USER", "NONCLUSTERED", "TOP", "CURSOR", "NOT",
        "TRAN", "DATABASE", "NULL", "TRANSACTION", "DBCC", "NULLIF", "TRIGGER", "DEALLOCATE", "OF",
        "TRUNCATE", "DECLARE", "OFF", "TRY_CONVERT", "DEFAULT", "OFFSETS", "TSEQUAL", "DELETE", "ON", "UNION",
        "DENY", "OPEN", "UNIQUE", "DESC", "OPENDATASOURCE", "UNPIVOT", "DISK", "OPENQUERY", "UPDATE",
        "DISTINCT", "OPENROWSET", "UPDATETEXT", "DISTRIBUTED", "OPENXML", "USE", "DOUBLE", "OPTION", "USER",
        "DROP", "OR", "VALUES", "DUMP", "ORDER", "VARYING", "ELSE", "OUTER", "VIEW", "END", "OVER", "WAITFOR",
        "ERRLVL", "PERCENT", "WHEN", "ESCAPE", "PIVOT", "WHERE", "EXCEPT", "PLAN", "WHILE", "EXEC",
        "PRECISION", "WITH", "EXECUTE", "PRIMARY", "WITHIN GROUP", "EXISTS", "PRINT", "WRITETEXT", "EXIT",
        "PROC",
    });
}

std::vector<std::string> TSQLDialect::special_word_chars() const
{
    return make_list({
        "@", "#",
    });
}

std::vector<std::string> TSQLDialect::string_types() const
{
    return {};
}

std::vector<std::string> TSQLDialect::open_parens() const
{
    return make_list({
        "(", "CASE",
    });
}

std::vector<std::string> TSQLDialect::close_parens() const
{
    return make_list({
        ")", "END",
    });
}

std::vector<std::string> TSQLDialect::indexed_placeholder_types() const
{
    return make_list({
        "?",
    });
}

std::vector<std::string> TSQLDialect::named_placeholder_types() const
{
    return make_list({
        "@",
    });
}

std::vector<std::string> TSQLDialect::operators() const
{
    return make_list({
        ">=", "<=", "<>", "!=", "!<", "!>", "+=", "-=", "*=", "/=", "%=", "|=", "&=", "^=", "::",
    });
}

std::vector<std::string> TSQLDialect::dense_operators() const
{
    return make_list({
        "::",
    });
}

} // namespace Ostrel
