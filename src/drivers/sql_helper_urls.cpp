#include "drivers/sql_helper_urls.hpp"

#include "utils.hpp"

#include <vector>

namespace Ostrel::SQLHelper {

namespace {

std::string trim_text(const std::string& text)
{
    return std::string(Utils::trim_ascii(text));
}

const char* const default_mongodb_port = "27017";

// Splits at every separator, keeping empty parts; the empty text has no part.
std::vector<std::string> split(const std::string& text, char separator)
{
    std::vector<std::string> parts;
    if (text.empty())
        return parts;
    size_t begin = 0;
    while (true) {
        const size_t at = text.find(separator, begin);
        if (at == std::string::npos) {
            parts.push_back(text.substr(begin));
            break;
        }
        parts.push_back(text.substr(begin, at - begin));
        begin = at + 1;
    }
    return parts;
}

bool starts_with(const std::string& text, const char* prefix)
{
    return text.rfind(prefix, 0) == 0;
}

std::string name_from_url(const std::string& url)
{
    const std::vector<std::string> parts = split(url, '/');
    if (parts.size() < 2)
        return {};
    const std::string& last = parts.back();
    if (last.empty())
        return {};
    return last.substr(0, last.find('?'));
}

// The first host of the URL's host list, with its port but without user
// name and password.
std::string mongodb_first_host(const std::string& url)
{
    const std::vector<std::string> parts = split(url, '/');
    if (parts.empty())
        return {};
    std::string host = parts.size() >= 3 ? parts[2] : parts[0];
    const size_t at = host.rfind('@');
    if (at != std::string::npos)
        host = host.substr(at + 1);
    // "h1:27018,h2:27019": only the first entry of the host list counts.
    return host.substr(0, host.find(','));
}

bool starts_line_comment(const std::string& text)
{
    return starts_with(text, "--") || starts_with(text, "#");
}

} // namespace

std::string get_libsql_name(const std::string& url)
{
    return name_from_url(url);
}

std::string get_clickhouse_name(const std::string& /*url*/)
{
    return {};
}

std::string get_mongodb_name(const std::string& url)
{
    if (url.empty())
        return {};
    return name_from_url(url);
}

std::string get_mongodb_host(const std::string& url)
{
    if (url.empty())
        return {};
    const std::string host = mongodb_first_host(url);
    return host.substr(0, host.find(':'));
}

std::string get_mongodb_port(const std::string& url)
{
    if (url.empty())
        return default_mongodb_port;
    const std::vector<std::string> parts = split(mongodb_first_host(url), ':');
    if (parts.size() >= 2)
        return parts[1];
    return default_mongodb_port;
}

std::string remove_comment(const std::string& text)
{
    std::string result = trim_text(text);
    while (true) {
        const std::string before = result;

        if (starts_line_comment(result)) {
            const std::vector<std::string> lines = split(result, '\n');
            size_t kept = 0;
            while (kept < lines.size()) {
                const std::string line = trim_text(lines[kept]);
                if (!line.empty() && !starts_line_comment(line))
                    break;
                ++kept;
            }
            std::string joined;
            for (size_t i = kept; i < lines.size(); ++i) {
                if (i > kept)
                    joined += '\n';
                joined += lines[i];
            }
            result = trim_text(joined);
        }

        // MySQL and MariaDB run the text of "/*!" and "/*M!" comments: it is
        // part of the statement and must stay.
        if (starts_with(result, "/*") && !starts_with(result, "/*!")
            && !starts_with(result, "/*M!")) {
            // The closing "*/" must start after the opening "/*", so "/*/"
            // does not close itself.
            const size_t close = result.find("*/", 2);
            const size_t nested = result.find("/*", 2);
            const bool is_nested = nested != std::string::npos && nested < close;
            if (close != std::string::npos && !is_nested)
                result = trim_text(result.substr(close + 2));
        }

        if (result == before)
            return result;
    }
}

} // namespace Ostrel::SQLHelper
