#include "drivers/sql_helper_conversions.hpp"

#include "logger.hpp"

#include <giomm/error.h>

#include <array>
#include <cerrno>
#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>

namespace Ostrel::SQLHelper {

namespace {

constexpr char upper_digits[] = "0123456789ABCDEF";

bool is_hex_digit(char c)
{
    return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'F') || (c >= 'a' && c <= 'f');
}

void append_hex(std::string& out, unsigned char byte)
{
    out.push_back(upper_digits[byte >> 4]);
    out.push_back(upper_digits[byte & 0x0F]);
}

// strtoll with base 0 over the whole text; nothing when any of it is left over
// or the value does not fit.
std::optional<long long> read_whole_integer(const std::optional<std::string>& str)
{
    if (!str || str->empty()) {
        return std::nullopt;
    }
    const char* begin = str->c_str();
    char* end = nullptr;
    errno = 0;
    const long long value = std::strtoll(begin, &end, 0);
    if (errno == ERANGE || end == begin || end != begin + str->size()) {
        return std::nullopt;
    }
    return value;
}

bool is_leap_year(int year)
{
    return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
}

int days_in_month(int year, int month)
{
    static constexpr std::array<int, 12> days = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    return month == 2 && is_leap_year(year) ? 29 : days[static_cast<size_t>(month - 1)];
}

} // namespace

// ---------------------------------------------------------------------------
// Hexadecimal and bytes

uint8_t decode_nibble(uint16_t u)
{
    if (u >= '0' && u <= '9') {
        return static_cast<uint8_t>(u - '0');
    }
    if (u >= 'A' && u <= 'F') {
        return static_cast<uint8_t>(u - 'A' + 10);
    }
    if (u >= 'a' && u <= 'f') {
        return static_cast<uint8_t>(u - 'a' + 10);
    }
    return 0;
}

std::vector<uint8_t> get_byte_from_hex(std::string_view hex)
{
    std::vector<uint8_t> bytes(hex.size() / 2);
    for (size_t i = 0; i < bytes.size(); ++i) {
        const auto high = decode_nibble(static_cast<unsigned char>(hex[2 * i]));
        const auto low = decode_nibble(static_cast<unsigned char>(hex[2 * i + 1]));
        bytes[i] = static_cast<uint8_t>((high << 4) | low);
    }
    return bytes;
}

std::optional<std::string> get_hex_from_byte(const void* bytes, size_t count)
{
    if (bytes == nullptr) {
        return std::nullopt;
    }
    std::string hex;
    append_hex(hex, std::string_view(static_cast<const char*>(bytes), count));
    return hex;
}

void append_hex(std::string& out, std::string_view bytes)
{
    const size_t start = out.size();
    out.resize(start + bytes.size() * 2);
    char* to = out.data() + start;
    for (const unsigned char byte : bytes) {
        *to++ = upper_digits[byte >> 4];
        *to++ = upper_digits[byte & 0x0F];
    }
}

std::string hex_from_text(std::string_view value)
{
    return *get_hex_from_byte(value.data() ? value.data() : "", value.size());
}

std::optional<std::string> text_from_hex(std::string_view hex)
{
    if (!valid_hex(hex)) {
        return std::nullopt;
    }
    const auto bytes = get_byte_from_hex(hex);
    std::string text(bytes.begin(), bytes.end());
    if (text.find('\0') != std::string::npos
        || !g_utf8_validate(text.data(), static_cast<gssize>(text.size()), nullptr)) {
        return std::nullopt;
    }
    return text;
}

std::string hex_from_escaped(std::string_view value)
{
    std::string hex;
    hex.reserve(value.size() * 2);
    for (size_t i = 0; i < value.size(); ++i) {
        const auto byte = static_cast<unsigned char>(value[i]);
        if (byte == '\\' && i + 1 < value.size()) {
            if (value[i + 1] == '0') {
                append_hex(hex, 0);
                ++i;
                continue;
            }
            if (value[i + 1] == '\\') {
                append_hex(hex, '\\');
                ++i;
                continue;
            }
        }
        append_hex(hex, byte);
    }
    return hex;
}

bool valid_hex(std::string_view value)
{
    if (value.size() % 2 != 0) {
        return false;
    }
    for (char c : value) {
        if (!is_hex_digit(c)) {
            return false;
        }
    }
    return true;
}

// ---------------------------------------------------------------------------
// Binary values of the MySQL family

std::optional<std::string> mysql_binary_text(const void* data, size_t length)
{
    if (data == nullptr) {
        return std::nullopt;
    }
    const auto* bytes = static_cast<const char*>(data);
    std::string text;
    text.reserve(length);
    for (size_t i = 0; i < length; ++i) {
        if (bytes[i] == '\0') {
            text += "\\0";
        } else if (bytes[i] == '\\') {
            text += "\\\\";
        } else {
            text.push_back(bytes[i]);
        }
    }
    return text;
}

bool mysql_import_binary_type(std::string_view type_name)
{
    std::string lower(type_name);
    for (auto& c : lower) {
        c = g_ascii_tolower(c);
    }
    if (lower == "blob" || lower == "tinyblob" || lower == "mediumblob" || lower == "longblob") {
        return true;
    }
    const std::string_view view = lower;
    return view.substr(0, 6) == "binary" || view.substr(0, 9) == "varbinary";
}

bool mysql_binary_marked(std::string_view value)
{
    return value.size() >= 2 && (value[0] == 'X' || value[0] == 'x') && value[1] == '\'';
}

std::string mysql_import_binary_hex(std::string_view value)
{
    if (!mysql_binary_marked(value)) {
        return hex_from_text(value);
    }
    if (value.size() <= 2 || value.back() != '\'') {
        throw Gio::Error(Gio::Error::INVALID_DATA, "A binary import cell has malformed X'hex' syntax.");
    }
    const auto inner = value.substr(2, value.size() - 3);
    if (!valid_hex(inner)) {
        throw Gio::Error(Gio::Error::INVALID_DATA, "A binary import cell contains invalid hex.");
    }
    return std::string(inner);
}

std::shared_ptr<SQLField> mysql_import_binary_field(const std::optional<std::string>& value)
{
    std::optional<std::string> hex;
    if (value) {
        hex = mysql_import_binary_hex(*value);
    }
    auto field = SQLField::create(std::move(hex));
    field->type = SQL_FIELD_TYPE_HEX;
    field->mysql_binary = true;
    return field;
}

// ---------------------------------------------------------------------------
// Fixed-size character buffers

std::optional<std::string> char_array_to_string(const char* data, size_t length)
{
    if (data == nullptr) {
        return std::nullopt;
    }
    std::string text(data, length);
    for (auto& c : text) {
        if (c == '\0') {
            c = ' ';
        }
    }
    return text;
}

std::optional<std::string> char_array_to_string_null_terminating(const char* data, size_t length)
{
    if (data == nullptr) {
        return std::nullopt;
    }
    const auto* zero = static_cast<const char*>(std::memchr(data, '\0', length));
    if (zero == nullptr) {
        return std::string(data, length);
    }
    std::string text(data, static_cast<size_t>(zero - data));
    text.push_back(' ');
    return text;
}

// ---------------------------------------------------------------------------
// Dates of SQL Server

Glib::DateTime parse_mssql_date_string(const std::string& sdate)
{
    if (sdate.empty()) {
        return Glib::DateTime();
    }
    char month_name[4] = {};
    char meridiem[3] = {};
    int day = 0;
    int year = 0;
    int hour = 0;
    int minute = 0;
    int second = 0;
    int millisecond = 0;
    const int scanned = std::sscanf(sdate.c_str(), "%3s %d %d %d:%d:%d:%d%2s", month_name, &day, &year,
        &hour, &minute, &second, &millisecond, meridiem);
    if (scanned != 8) {
        Logger::log_debug("Didn't scan the correct number of items");
        return Glib::DateTime();
    }
    const std::string_view letters = meridiem;
    if (letters == "PM" && hour != 12) {
        hour += 12;
    } else if (letters == "AM" && hour == 12) {
        hour = 0;
    }
    const int month = month_from_string(month_name);
    if (month < 1 || month > 12 || year < 1 || year > 9999 || day < 1 || day > days_in_month(year, month)
        || hour < 0 || hour > 23 || minute < 0 || minute > 59 || second < 0 || second > 59) {
        return Glib::DateTime();
    }
    const auto time = Glib::DateTime::create_utc(year, month, day, hour, minute, second);
    if (!time) {
        return time;
    }
    return time.add(static_cast<Glib::TimeSpan>(millisecond) * 1000);
}

GDateMonth month_from_string(std::string_view s)
{
    static constexpr std::array<std::string_view, 12> names = {
        "jan", "feb", "mar", "apr", "may", "jun", "jul", "aug", "sep", "oct", "nov", "dec"};
    if (s.size() != 3) {
        return G_DATE_BAD_MONTH;
    }
    for (size_t i = 0; i < names.size(); ++i) {
        if (g_ascii_strncasecmp(s.data(), names[i].data(), 3) == 0) {
            return static_cast<GDateMonth>(i + 1);
        }
    }
    return G_DATE_BAD_MONTH;
}

// ---------------------------------------------------------------------------
// Numbers and durations

int32_t str_to_int(const std::optional<std::string>& str)
{
    const auto value = read_whole_integer(str);
    if (!value || *value < std::numeric_limits<int32_t>::min() || *value > std::numeric_limits<int32_t>::max()) {
        return 0;
    }
    return static_cast<int32_t>(*value);
}

int64_t str_to_long(const std::optional<std::string>& str)
{
    const auto value = read_whole_integer(str);
    return value ? static_cast<int64_t>(*value) : 0;
}

int get_compare_result(bool res, bool l_negative, bool r_negative)
{
    if (l_negative && r_negative) {
        return res ? -1 : 1;
    }
    return res ? 1 : -1;
}

size_t get_num_int_length(std::string_view val)
{
    const auto stop = val.find('.');
    return stop == std::string_view::npos ? val.size() : stop;
}

std::string get_pure_num(std::string_view val)
{
    if (val.empty() || (val.front() != '-' && val.front() != '$')) {
        return std::string(val);
    }
    val.remove_prefix(1);
    if (!val.empty() && val.front() == '$') {
        val.remove_prefix(1);
    }
    return std::string(val);
}

int compare_num_str(std::string_view l, std::string_view r)
{
    if (l == r) {
        return 0;
    }
    if (l.empty()) {
        return 1;
    }
    if (r.empty()) {
        return -1;
    }
    const bool l_negative = l.front() == '-';
    const bool r_negative = r.front() == '-';
    if (l_negative && !r_negative) {
        return -1;
    }
    if (!l_negative && r_negative) {
        return 1;
    }
    const std::string l_pure = get_pure_num(l);
    const std::string r_pure = get_pure_num(r);
    const std::string_view l_view = l_pure;
    const std::string_view r_view = r_pure;
    const size_t l_int_length = get_num_int_length(l_view);
    const size_t r_int_length = get_num_int_length(r_view);
    if (l_int_length != r_int_length) {
        return get_compare_result(l_int_length > r_int_length, l_negative, r_negative);
    }
    const auto l_int = l_view.substr(0, l_int_length);
    const auto r_int = r_view.substr(0, r_int_length);
    if (l_int != r_int) {
        return get_compare_result(l_int > r_int, l_negative, r_negative);
    }
    const auto l_fraction = l_int_length < l_view.size() ? l_view.substr(l_int_length + 1) : std::string_view();
    const auto r_fraction = r_int_length < r_view.size() ? r_view.substr(r_int_length + 1) : std::string_view();
    const size_t common = std::min(l_fraction.size(), r_fraction.size());
    const auto l_head = l_fraction.substr(0, common);
    const auto r_head = r_fraction.substr(0, common);
    if (l_head != r_head) {
        return get_compare_result(l_head > r_head, l_negative, r_negative);
    }
    if (l_fraction.size() == r_fraction.size()) {
        return 0;
    }
    return get_compare_result(l_fraction.size() > r_fraction.size(), l_negative, r_negative);
}

std::string get_pretty_timer(int64_t tick)
{
    char text[64];
    if (tick <= 999) {
        std::snprintf(text, sizeof text, "%lld \u00B5s", static_cast<long long>(tick));
    } else if (tick <= 999999) {
        std::snprintf(text, sizeof text, "%lld ms", static_cast<long long>(tick / 1000));
    } else {
        std::snprintf(text, sizeof text, "%lld s", static_cast<long long>(tick / 1000000));
    }
    return text;
}

// ---------------------------------------------------------------------------
// Rows and columns

SQLRowList approve_rows(const SQLRowList& rows)
{
    SQLRowList kept;
    kept.reserve(rows.size());
    for (const auto& row : rows) {
        if (!row || row->will_delete) {
            continue;
        }
        if (row->is_modified()) {
            row->approve();
        }
        kept.push_back(row);
    }
    return kept;
}

SQLColumnList filter_columns(const SQLColumnList& cols, const std::vector<std::string>& names)
{
    SQLColumnList kept;
    for (const auto& column : cols) {
        if (!column) {
            continue;
        }
        if (std::find(names.begin(), names.end(), column->name) == names.end()) {
            kept.push_back(column);
        }
    }
    return kept;
}

} // namespace Ostrel::SQLHelper
