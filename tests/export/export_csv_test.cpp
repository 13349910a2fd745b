// CSV and JSON text of rows, as the grid's copy formats use them.

#include "drivers/sql_column.hpp"
#include "drivers/sql_row_builder.hpp"
#include "export/export_csv.hpp"
#include "export/export_json.hpp"

#include <gtest/gtest.h>

namespace Ostrel::Test {
namespace {

using Export::CSVEncoder;
using Export::CSVOptions;

struct Table {
    std::shared_ptr<SQLColumnList> columns = std::make_shared<SQLColumnList>();
    SQLRowList rows;

    Table(std::vector<std::pair<std::string, std::string>> specs,
          const std::vector<std::vector<std::optional<std::string>>>& values)
    {
        for (size_t i = 0; i < specs.size(); ++i)
            columns->push_back(SQLColumn::create(specs[i].first, static_cast<int32_t>(i), 0, 0, specs[i].second,
                                                 specs[i].first, ""));
        SQLRowBuilder builder(columns);
        for (const auto& line : values) {
            for (const auto& value : line) {
                if (value)
                    builder.add_text(*value);
                else
                    builder.add_null();
            }
            rows.push_back(builder.finish_row());
        }
    }
};

CSVOptions options(gunichar delimiter, gunichar quote, bool always)
{
    CSVOptions o;
    o.delimiter = delimiter;
    o.quote_char = quote;
    o.quote_string = Export::unichar_to_string(quote);
    o.quote_doubled = o.quote_string + o.quote_string;
    o.quote_always = always;
    return o;
}

TEST(ExportCSV, FieldsAreQuotedDoubledAndConvertedAsTheOptionsSay)
{
    Table table({{"n.x", "number"}, {"text", "text"}},
                {{"1.5", "a,b"}, {std::nullopt, "a\"b"}, {"2", "one\r\ntwo"}, {"3", "1.5"}});
    auto o = options(',', '"', false);
    EXPECT_EQ(CSVEncoder::to_string(o, table.rows, *table.columns),
              "1.5,\"a,b\"\nNULL,\"a\"\"b\"\n2,\"one\r\ntwo\"\n3,1.5\n");
    o.bare_null = true;
    o.quote_always = true;
    o.use_space = true;
    EXPECT_EQ(CSVEncoder::to_string(o, {table.rows[1], table.rows[2]}, *table.columns),
              "NULL,\"a\"\"b\"\n\"2\",\"one two\"\n");
    o = options(';', '"', false);
    o.decimal_mark_char = ',';
    o.decimal_mark_string = ",";
    o.use_header = true;
    EXPECT_EQ(CSVEncoder::to_string(o, {table.rows[0], table.rows[3]}, *table.columns),
              "n,x;text\n1,5;a,b\n3;1.5\n");
    o.use_empty = true;
    o.use_header = false;
    EXPECT_EQ(CSVEncoder::to_string(o, {table.rows[1]}, *table.columns), ";\"a\"\"b\"\n");
    o = options(',', ' ', true);
    EXPECT_EQ(CSVEncoder::to_string(o, {table.rows[0]}, *table.columns), " 1.5 , a,b \n");
    EXPECT_EQ(CSVEncoder::to_string(o, {}, *table.columns), "");
    EXPECT_EQ(CSVEncoder::with_decimal_mark(CSVOptions{}, "1.5", *(*table.columns)[0]), "1.5");
}

TEST(ExportCSV, SavedSettingsWithoutServiceAreTabQuoteIfNeededAndPoint)
{
    const auto o = CSVEncoder::get_setting_options();
    EXPECT_EQ(o.delimiter, static_cast<gunichar>('\t'));
    EXPECT_EQ(o.quote_char, static_cast<gunichar>('"'));
    EXPECT_FALSE(o.quote_always);
    EXPECT_TRUE(o.bare_null);
    EXPECT_EQ(o.line_break, "\n");
    EXPECT_EQ(o.decimal_mark_char, static_cast<gunichar>('.'));
}

TEST(ExportJson, RowsBecomeObjectsTypedByColumn)
{
    Table table({{"id", "number"}, {"ok", "bool"}, {"name", "text"}},
                {{"007", "f", "a\"b\x1f"}, {std::nullopt, "yes", std::nullopt}});
    EXPECT_EQ(Export::ExportJson::get_json_line(table.rows[0], *table.columns),
              "  {\n    \"id\": 7,\n    \"ok\": false,\n    \"name\": \"a\\\"b\\u001f\"\n  }");
    EXPECT_EQ(Export::ExportJson::get_json_lines(table.rows, *table.columns),
              "[\n  {\n    \"id\": 7,\n    \"ok\": false,\n    \"name\": \"a\\\"b\\u001f\"\n  },\n"
              "  {\n    \"id\": null,\n    \"ok\": true,\n    \"name\": null\n  }\n]");
    EXPECT_EQ(Export::ExportJson::get_json_lines({}, *table.columns), "[\n\n]");
}

} // namespace
} // namespace Ostrel::Test
