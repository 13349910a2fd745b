#include "models/pg_privilege_node.hpp"

#include <utility>
#include <vector>

namespace Ostrel::Models {

PGPrivilegeNode::PGPrivilegeNode(PGPrivilegeNodeKind kind_, std::string schema_,
                                 std::string table_, std::string column_)
    : kind(kind_), schema(std::move(schema_)), table(std::move(table_)),
      column(std::move(column_))
{
}

std::shared_ptr<PGPrivilegeNode> PGPrivilegeNode::create(PGPrivilegeNodeKind kind,
                                                         std::string schema, std::string table,
                                                         std::string column)
{
    return std::make_shared<PGPrivilegeNode>(kind, std::move(schema), std::move(table),
                                             std::move(column));
}

std::string PGPrivilegeNode::key() const
{
    const std::string sep(1, key_separator);
    switch (kind) {
    case OSTREL_MODELS_PG_PRIVILEGE_NODE_KIND_SCHEMA:
        return "schema" + sep + schema;
    case OSTREL_MODELS_PG_PRIVILEGE_NODE_KIND_TABLE:
        return "table" + sep + schema + sep + table;
    case OSTREL_MODELS_PG_PRIVILEGE_NODE_KIND_COLUMN:
        return "column" + sep + schema + sep + table + sep + column;
    }
    return {};
}

std::shared_ptr<PGPrivilegeNode> PGPrivilegeNode::from_key(const std::string& key)
{
    std::vector<std::string> parts;
    size_t begin = 0;
    while (true) {
        const size_t at = key.find(key_separator, begin);
        if (at == std::string::npos) {
            parts.push_back(key.substr(begin));
            break;
        }
        parts.push_back(key.substr(begin, at - begin));
        begin = at + 1;
    }
    if (parts.size() < 2)
        return nullptr;

    const std::string& word = parts[0];
    if (word == "schema")
        return create(OSTREL_MODELS_PG_PRIVILEGE_NODE_KIND_SCHEMA, parts[1], {}, {});
    if (word == "table" && parts.size() >= 3)
        return create(OSTREL_MODELS_PG_PRIVILEGE_NODE_KIND_TABLE, parts[1], parts[2], {});
    if (word == "column" && parts.size() >= 4)
        return create(OSTREL_MODELS_PG_PRIVILEGE_NODE_KIND_COLUMN, parts[1], parts[2], parts[3]);
    return nullptr;
}

} // namespace Ostrel::Models
