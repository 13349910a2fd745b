#pragma once

#include "drivers/stub_driver.hpp"

#include <memory>
#include <string>
#include <vector>

namespace Ostrel::Test {

// A driver for tests: every operation the interface leaves to drivers gets a
// trivial answer, and the operations with a default body keep it. A few
// answers can be set to see that defaults consult them.
class FakeSQLDriver : public StubDriver<SQLProtocol> {
public:
    bool process_list = false;
    int has_process_list_calls = 0;
    std::vector<std::string> sent;

    FakeSQLDriver() { edit_foreign_keys = false; }

    bool has_process_list() override
    {
        ++has_process_list_calls;
        return process_list;
    }

    // Records the statement and announces it, as a driver does after sending.
    ResultPtr execute_query(const DriverPtr& driver, const std::string& query) override
    {
        sent.push_back(query);
        signal_query_executed().emit(query);
        return SQLResult::create(driver);
    }

    SQLStatementList get_insert_data_query(const ItemPtr&, const SQLRowList&, bool) override { return {}; }
    std::string get_insert_foreign_key_query(const std::shared_ptr<SQLForeignKey>&) override { return {}; }
    std::string get_delete_foreign_key_query(const std::shared_ptr<SQLForeignKey>&) override { return {}; }
};

} // namespace Ostrel::Test
