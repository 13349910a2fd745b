#include "drivers/sql_helper.hpp"

#include "logger.hpp"

#include <gio/gio.h>
#include <giomm/error.h>
#include <gtest/gtest.h>

namespace {

using namespace Ostrel;
using Text = std::optional<std::string>;

TEST(SQLHelperConversionsTest, HexFromBytesAndText)
{
    const unsigned char bytes[] = {0x00, 0xAB, 0x7F};
    EXPECT_EQ(SQLHelper::get_hex_from_byte(bytes, 3), Text("00AB7F"));
    EXPECT_EQ(SQLHelper::get_hex_from_byte(bytes, 0), Text(""));
    EXPECT_FALSE(SQLHelper::get_hex_from_byte(nullptr, 3).has_value());
    EXPECT_EQ(SQLHelper::hex_from_text("abc"), "616263");
    EXPECT_EQ(SQLHelper::hex_from_text(""), "");
}

TEST(SQLHelperConversionsTest, BytesFromHex)
{
    EXPECT_EQ(SQLHelper::get_byte_from_hex("ABC"), std::vector<uint8_t>({0xAB}));
    EXPECT_EQ(SQLHelper::get_byte_from_hex("zz"), std::vector<uint8_t>({0x00}));
    EXPECT_EQ(SQLHelper::get_byte_from_hex("0aFf"), std::vector<uint8_t>({0x0A, 0xFF}));
    EXPECT_TRUE(SQLHelper::get_byte_from_hex("").empty());
    EXPECT_EQ(SQLHelper::decode_nibble('f'), 15);
    EXPECT_EQ(SQLHelper::decode_nibble('A'), 10);
    EXPECT_EQ(SQLHelper::decode_nibble('g'), 0);
    EXPECT_EQ(SQLHelper::decode_nibble(0x0661), 0); // an Arabic-Indic digit is not a hex digit
}

TEST(SQLHelperConversionsTest, TextFromHex)
{
    EXPECT_EQ(SQLHelper::text_from_hex("616263"), Text("abc"));
    EXPECT_EQ(SQLHelper::text_from_hex("c3a4"), Text("\xC3\xA4"));
    EXPECT_FALSE(SQLHelper::text_from_hex("610062").has_value()); // zero byte
    EXPECT_FALSE(SQLHelper::text_from_hex("FF").has_value());     // not UTF-8
    EXPECT_FALSE(SQLHelper::text_from_hex("ABC").has_value());    // odd length
    EXPECT_FALSE(SQLHelper::text_from_hex("6G").has_value());
    EXPECT_EQ(SQLHelper::text_from_hex(""), Text(""));
}

TEST(SQLHelperConversionsTest, EscapedBinaryText)
{
    const char bytes[] = {'a', '\0', '\\', 'b'};
    const auto escaped = SQLHelper::mysql_binary_text(bytes, 4);
    EXPECT_EQ(escaped, Text(std::string("a\\0\\\\b")));
    EXPECT_EQ(SQLHelper::hex_from_escaped(*escaped), "61005C62");
    EXPECT_EQ(SQLHelper::hex_from_escaped("\\"), "5C");
    EXPECT_EQ(SQLHelper::hex_from_escaped("\\n"), "5C6E");
    EXPECT_FALSE(SQLHelper::mysql_binary_text(nullptr, 2).has_value());
    EXPECT_EQ(SQLHelper::mysql_binary_text(bytes, 0), Text(""));
}

TEST(SQLHelperConversionsTest, ValidHex)
{
    EXPECT_TRUE(SQLHelper::valid_hex(""));
    EXPECT_TRUE(SQLHelper::valid_hex("0aF9"));
    EXPECT_FALSE(SQLHelper::valid_hex("0aF"));
    EXPECT_FALSE(SQLHelper::valid_hex("0g"));
    EXPECT_FALSE(SQLHelper::valid_hex(" 0"));
}

TEST(SQLHelperConversionsTest, BinaryImport)
{
    EXPECT_EQ(SQLHelper::mysql_import_binary_hex("X'0a1B'"), "0a1B");
    EXPECT_EQ(SQLHelper::mysql_import_binary_hex("x''"), "");
    EXPECT_EQ(SQLHelper::mysql_import_binary_hex("hello"), "68656C6C6F");
    EXPECT_EQ(SQLHelper::mysql_import_binary_hex("X"), "58");

    const std::pair<const char*, const char*> failures[] = {
        {"X'0A", "A binary import cell has malformed X'hex' syntax."},
        {"X'", "A binary import cell has malformed X'hex' syntax."},
        {"X'0G'", "A binary import cell contains invalid hex."},
        {"X'0'", "A binary import cell contains invalid hex."},
    };
    for (const auto& [input, message] : failures) {
        SCOPED_TRACE(input);
        try {
            SQLHelper::mysql_import_binary_hex(input);
            ADD_FAILURE() << "no error";
        } catch (const Gio::Error& error) {
            EXPECT_EQ(error.domain(), G_IO_ERROR);
            EXPECT_EQ(error.code(), Gio::Error::INVALID_DATA);
            EXPECT_EQ(error.what(), std::string(message));
        }
    }

    auto field = SQLHelper::mysql_import_binary_field(std::string("X'FF'"));
    EXPECT_EQ(field->data, Text("FF"));
    EXPECT_EQ(field->type, SQL_FIELD_TYPE_HEX);
    EXPECT_TRUE(field->mysql_binary);
    auto null_field = SQLHelper::mysql_import_binary_field(std::nullopt);
    EXPECT_FALSE(null_field->data.has_value());
    EXPECT_TRUE(null_field->mysql_binary);
    EXPECT_THROW(SQLHelper::mysql_import_binary_field(std::string("X'1")), Gio::Error);
}

TEST(SQLHelperConversionsTest, BinaryTypesAndMarks)
{
    for (const char* type : {"VARBINARY(16)", "LongBlob", "blob", "binary", "tinyblob", "MEDIUMBLOB"}) {
        EXPECT_TRUE(SQLHelper::mysql_import_binary_type(type)) << type;
    }
    for (const char* type : {"blobs", "bit", "varchar", "longtext", ""}) {
        EXPECT_FALSE(SQLHelper::mysql_import_binary_type(type)) << type;
    }
    EXPECT_TRUE(SQLHelper::mysql_binary_marked("x'"));
    EXPECT_FALSE(SQLHelper::mysql_binary_marked("X"));
    EXPECT_FALSE(SQLHelper::mysql_binary_marked("Y'00'"));
}

TEST(SQLHelperConversionsTest, CharArrays)
{
    const char bytes[] = {'a', 'b', '\0', 'c', 'd', 'e'};
    EXPECT_EQ(SQLHelper::char_array_to_string_null_terminating(bytes, 6), Text("ab "));
    EXPECT_EQ(SQLHelper::char_array_to_string_null_terminating(bytes, 2), Text("ab"));
    EXPECT_EQ(SQLHelper::char_array_to_string(bytes, 6), Text("ab cde"));
    EXPECT_FALSE(SQLHelper::char_array_to_string(nullptr, 1).has_value());
    EXPECT_FALSE(SQLHelper::char_array_to_string_null_terminating(nullptr, 1).has_value());
}

TEST(SQLHelperConversionsTest, MssqlDates)
{
    auto midnight = SQLHelper::parse_mssql_date_string("Jan 5 2024 12:00:00:500AM");
    ASSERT_TRUE(midnight);
    EXPECT_EQ(midnight.format_iso8601(), "2024-01-05T00:00:00.500000Z");
    auto noon = SQLHelper::parse_mssql_date_string("Jan 5 2024 12:00:00:000PM");
    ASSERT_TRUE(noon);
    EXPECT_EQ(noon.format_iso8601(), "2024-01-05T12:00:00Z");
    auto afternoon = SQLHelper::parse_mssql_date_string("dec 31 1999 1:02:03:004PM");
    ASSERT_TRUE(afternoon);
    EXPECT_EQ(afternoon.format_iso8601(), "1999-12-31T13:02:03.004000Z");

    for (const char* bad : {"Foo 5 2024 1:00:00:000PM", "Apr 31 2024 1:00:00:000PM",
             "Jan 5 2024 23:00:00:000PM", "", "Jan 5 2024 1:00:00:000"}) {
        SCOPED_TRACE(bad);
        EXPECT_FALSE(SQLHelper::parse_mssql_date_string(bad));
    }
}

TEST(SQLHelperConversionsTest, MssqlDateScanFailureIsLogged)
{
    const bool was = enable_debug_log;
    enable_debug_log = true;
    ::testing::internal::CaptureStdout();
    EXPECT_FALSE(SQLHelper::parse_mssql_date_string("Jan 5 2024 1:00:00:000"));
    const std::string out = ::testing::internal::GetCapturedStdout();
    enable_debug_log = was;
    EXPECT_NE(out.find("Didn't scan the correct number of items"), std::string::npos) << out;
}

TEST(SQLHelperConversionsTest, MonthNames)
{
    EXPECT_EQ(SQLHelper::month_from_string("jan"), G_DATE_JANUARY);
    EXPECT_EQ(SQLHelper::month_from_string("DEC"), G_DATE_DECEMBER);
    EXPECT_EQ(SQLHelper::month_from_string("Sep"), G_DATE_SEPTEMBER);
    EXPECT_EQ(SQLHelper::month_from_string("sept"), G_DATE_BAD_MONTH);
    EXPECT_EQ(SQLHelper::month_from_string("ja"), G_DATE_BAD_MONTH);
    EXPECT_EQ(SQLHelper::month_from_string(""), G_DATE_BAD_MONTH);
}

TEST(SQLHelperConversionsTest, WholeIntegers)
{
    const std::pair<Text, int32_t> ints[] = {
        {"12", 12}, {"12 ", 0}, {" 12", 12}, {"010", 8}, {"0x1F", 31}, {"-0x10", -16},
        {"2147483648", 0}, {"-2147483648", -2147483648}, {"", 0}, {std::nullopt, 0}, {"abc", 0},
        {"1.5", 0}};
    for (const auto& [text, value] : ints) {
        SCOPED_TRACE(text.value_or("(absent)"));
        EXPECT_EQ(SQLHelper::str_to_int(text), value);
    }
    EXPECT_EQ(SQLHelper::str_to_long("2147483648"), 2147483648LL);
    EXPECT_EQ(SQLHelper::str_to_long("9223372036854775807"), INT64_MAX);
    EXPECT_EQ(SQLHelper::str_to_long("9223372036854775808"), 0);
    EXPECT_EQ(SQLHelper::str_to_long(std::string("1\0" "2", 3)), 0);
}

TEST(SQLHelperConversionsTest, NumericTextOrder)
{
    struct Case {
        const char* l;
        const char* r;
        int expected;
    };
    const Case cases[] = {
        {"9", "10", -1}, {"10", "9", 1}, {"-10", "-9", -1}, {"-9", "-10", 1}, {"-1", "0", -1},
        {"0", "-1", 1}, {"1.5", "1.55", -1}, {"1.55", "1.5", 1}, {"1", "1.5", -1}, {"$5", "5", 0},
        {"5", "$5", 0}, {"", "7", 1}, {"7", "", -1}, {"3", "3", 0}, {"-$5", "-$4", -1},
        {"1.20", "1.3", -1}, {"-1.5", "-1.55", 1}, {"ab", "b", 1}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.l) + " vs " + c.r);
        EXPECT_EQ(SQLHelper::compare_num_str(c.l, c.r), c.expected);
    }
    EXPECT_EQ(SQLHelper::get_pure_num("-$12"), "12");
    EXPECT_EQ(SQLHelper::get_pure_num("$$1"), "1");
    EXPECT_EQ(SQLHelper::get_pure_num("--1"), "-1");
    EXPECT_EQ(SQLHelper::get_num_int_length("12.5"), 2u);
    EXPECT_EQ(SQLHelper::get_num_int_length("125"), 3u);
    EXPECT_EQ(SQLHelper::get_compare_result(true, true, true), -1);
    EXPECT_EQ(SQLHelper::get_compare_result(true, false, false), 1);
}

TEST(SQLHelperConversionsTest, PrettyTimer)
{
    const std::pair<int64_t, const char*> cases[] = {{999, "999 \u00B5s"}, {-5, "-5 \u00B5s"},
        {1000, "1 ms"}, {1999, "1 ms"}, {999999, "999 ms"}, {1000000, "1 s"}, {2500000, "2 s"}};
    for (const auto& [tick, text] : cases) {
        EXPECT_EQ(SQLHelper::get_pretty_timer(tick), text);
    }
}

TEST(SQLHelperConversionsTest, ApproveRowsDropsDeletedRowsAndKeepsTheirEdits)
{
    auto make = [](const char* value) {
        auto row = SQLRow::create();
        row->fields.set(0, SQLField::create(value));
        return row;
    };
    auto kept = make("a");
    auto deleted = make("b");
    auto clean = make("c");
    kept->update(0, "a2");
    deleted->update(0, "b2");
    deleted->will_delete = true;

    const auto approved = SQLHelper::approve_rows({kept, deleted, clean});
    ASSERT_EQ(approved.size(), 2u);
    EXPECT_EQ(approved[0], kept);
    EXPECT_EQ(approved[1], clean);
    EXPECT_EQ(kept->raw(0), Text("a2"));
    EXPECT_FALSE(kept->is_modified());
    EXPECT_TRUE(deleted->is_modified_field(0));
    EXPECT_TRUE(deleted->will_delete);
}

TEST(SQLHelperConversionsTest, FilterColumns)
{
    const SQLColumnList cols = {SQLColumn::create("a", 0, 0, 0, "t", "", ""),
        SQLColumn::create("B", 1, 0, 0, "t", "", ""), SQLColumn::create("c", 2, 0, 0, "t", "", "")};
    const auto kept = SQLHelper::filter_columns(cols, {"b", "c"});
    ASSERT_EQ(kept.size(), 2u);
    EXPECT_EQ(kept[0], cols[0]);
    EXPECT_EQ(kept[1], cols[1]);
    EXPECT_EQ(SQLHelper::filter_columns(cols, {}).size(), 3u);
}

} // namespace
