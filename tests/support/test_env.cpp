#include "support/test_env.hpp"

#include <atomic>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <thread>

#include <unistd.h>

namespace Ostrel::Test {

std::optional<std::string> env(const char* name)
{
    const char* value = std::getenv(name);
    if (value == nullptr || *value == '\0') {
        return std::nullopt;
    }
    return std::string(value);
}

std::string missing_env_message(const char* name)
{
    return std::string(name) +
           " is not set: this test needs a test server. Run the tests with scripts/test, "
           "or wrap ctest in scripts/with-test-servers, which start the servers and set it.";
}

std::string unique_name(const std::string& prefix)
{
    static std::atomic<unsigned> counter{0};
    std::ostringstream out;
    out << prefix << '_' << ::getpid() << '_'
        << std::chrono::steady_clock::now().time_since_epoch().count() % 1000000007 << '_'
        << counter++;
    return out.str();
}

std::string read_file(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

bool wait_until(const std::function<bool()>& condition, std::chrono::milliseconds timeout)
{
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    while (true) {
        if (condition()) {
            return true;
        }
        if (std::chrono::steady_clock::now() >= deadline) {
            return false;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
}

} // namespace Ostrel::Test
