#pragma once

#include <memory>
#include <string>

namespace Ostrel::Models {

// Scope of a node of the PostgreSQL privilege tree.
enum PGPrivilegeNodeKind : int {
    OSTREL_MODELS_PG_PRIVILEGE_NODE_KIND_SCHEMA = 0,
    OSTREL_MODELS_PG_PRIVILEGE_NODE_KIND_TABLE = 1,
    OSTREL_MODELS_PG_PRIVILEGE_NODE_KIND_COLUMN = 2,
};

// One node of the PostgreSQL privilege tree: a schema, a table or a column.
// Its key names it wherever a node travels as text.
class PGPrivilegeNode {
public:
    PGPrivilegeNodeKind kind;
    std::string schema;
    std::string table;  // empty for a schema node made from a key
    std::string column; // empty for schema and table nodes made from a key

    PGPrivilegeNode(PGPrivilegeNodeKind kind, std::string schema, std::string table,
                    std::string column);

    static std::shared_ptr<PGPrivilegeNode> create(PGPrivilegeNodeKind kind, std::string schema,
                                                   std::string table, std::string column);

    // The kind word and the names the kind needs, joined by the byte 0x1F:
    // "schema␟s", "table␟s␟t", "column␟s␟t␟c"; empty for an unknown kind.
    std::string key() const;

    // The node a key names, or null when it names none. Parts beyond those
    // the kind needs are ignored.
    static std::shared_ptr<PGPrivilegeNode> from_key(const std::string& key);

    // The separator of the parts of a key.
    static constexpr char key_separator = '\x1f';
};

} // namespace Ostrel::Models
