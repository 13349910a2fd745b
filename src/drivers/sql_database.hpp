#pragma once

#include <memory>
#include <string>
#include <vector>

namespace Ostrel {

// One database of a server, as a driver lists it.
class SQLDatabase {
public:
    explicit SQLDatabase(std::string name);

    static std::shared_ptr<SQLDatabase> create(std::string name);

    // A new list with the same entries, stably ordered by the lower-cased name.
    static std::vector<std::shared_ptr<SQLDatabase>> sort(const std::vector<std::shared_ptr<SQLDatabase>>& array);

    std::string name;
};

} // namespace Ostrel
