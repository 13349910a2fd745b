#pragma once

#include <memory>
#include <string>
#include <vector>

namespace Ostrel {

// One schema of a database, as a driver lists it.
class SQLSchema {
public:
    explicit SQLSchema(std::string name);

    static std::shared_ptr<SQLSchema> create(std::string name);

    // A new list with the same entries, stably ordered by the lower-cased name.
    static std::vector<std::shared_ptr<SQLSchema>> sort(const std::vector<std::shared_ptr<SQLSchema>>& array);

    std::string name;
};

} // namespace Ostrel
