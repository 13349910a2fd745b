#include "tokenizer/sql_import_charset_converter.hpp"
#include "tokenizer/sql_import_japanese_decoder.hpp"

#include "sql_import_converter_driver.hpp"

#include <glibmm/convert.h>

namespace {

using Ostrel::SQLImportCharsetConverter;
using Ostrel::SQLImportJapaneseDecoder;
using Ostrel::Test::bytes;
using Ostrel::Test::convert_in_chunks;
using Ostrel::Test::convert_through_stream;
using Ostrel::Test::utf8;

class SQLImportCharsetConverterTest : public ::testing::Test {
protected:
    void SetUp() override { Gio::init(); }

    static std::string decode(const std::string& charset, const std::string& input,
                              std::size_t chunk = 4096) {
        return convert_in_chunks(SQLImportCharsetConverter::create(charset), input, chunk);
    }
};

const std::string fffd = "\xEF\xBF\xBD";

// Every character set the SQL import offers, and the one that a byte-order
// mark adds, with a text that the set can hold.
TEST_F(SQLImportCharsetConverterTest, EveryOfferedCharacterSetDecodesToTheSameText) {
    struct Case {
        const char* charset;
        std::string text;
    };
    const std::vector<Case> cases = {
        {"UTF-8", "INSERT INTO t VALUES ('héllo €😀 日本');\n"},
        {"ASCII", "SELECT 1 FROM dual; -- plain\n"},
        {"ISO-2022-JP", "INSERT INTO t VALUES ('日本語のテキスト、カタカナ');\n"},
        {"CSISOLATIN1", "INSERT INTO t VALUES ('café ÿ ß');\n"},
        {"CSISOLATIN2", "INSERT INTO t VALUES ('Łódź žluťoučký');\n"},
        {"EUCJP", "INSERT INTO t VALUES ('日本語のテキスト ｶﾀｶﾅ');\n"},
        {"MACINTOSH", "INSERT INTO t VALUES ('café ™ ∞ π');\n"},
        {"SHIFT-JIS", "INSERT INTO t VALUES ('日本語のテキスト ｶﾀｶﾅ');\n"},
        {"UTF-16LE", "INSERT INTO t VALUES ('héllo 😀 日本');\n"},
        {"UTF-16BE", "INSERT INTO t VALUES ('héllo 😀 日本');\n"},
        {"UTF-32LE", "INSERT INTO t VALUES ('héllo 😀 日本');\n"},
        {"UTF-32BE", "INSERT INTO t VALUES ('héllo 😀 日本');\n"},
        {"WINDOWS-1250", "INSERT INTO t VALUES ('Łódź žluťoučký');\n"},
        {"WINDOWS-1251", "INSERT INTO t VALUES ('Привет, мир');\n"},
        {"WINDOWS-1252", "INSERT INTO t VALUES ('café € “quotes”');\n"},
        {"WINDOWS-1253", "INSERT INTO t VALUES ('Καλημέρα κόσμε');\n"},
        {"WINDOWS-1254", "INSERT INTO t VALUES ('Günaydın İstanbul şğ');\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.charset);
        const std::string encoded = Glib::convert(c.text, c.charset, "UTF-8");
        ASSERT_FALSE(encoded.empty());
        auto converter = SQLImportJapaneseDecoder::for_charset(c.charset);
        EXPECT_EQ(convert_through_stream(converter, encoded), c.text);
        converter->reset();
        // One byte at a time, into an output buffer that has to grow.
        EXPECT_EQ(convert_in_chunks(converter, encoded, 1, 1), c.text);
    }
}

TEST_F(SQLImportCharsetConverterTest, Utf8IsValidatedAndRepairedPerSequence) {
    struct Case {
        const char* what;
        std::string input;
        std::string expected;
    };
    const std::vector<Case> cases = {
        {"valid two bytes", bytes({0xC3, 0xA9}), "é"},
        {"valid four bytes", "a😀b", "a😀b"},
        {"lone FF", bytes({0xFF}), fffd},
        {"overlong E0 80 is one sequence", bytes({0xE0, 0x80, 0x41}), fffd + "A"},
        {"C3 then a letter", bytes({0xC3, 0x41}), fffd + "A"},
        {"surrogate ED A0 80", bytes({0xED, 0xA0, 0x80}), fffd + fffd},
        {"above U+10FFFF", bytes({0xF4, 0x90, 0x80, 0x80}), fffd + fffd + fffd},
        {"overlong C0 AF", bytes({0xC0, 0xAF}), fffd + fffd},
        {"three-byte sequence cut by a letter", bytes({0xE2, 0x82, 0x41}), fffd + "A"},
        {"lone continuation", bytes({0x80, 0x41}), fffd + "A"},
        {"cut at the end of the file", "ab" + bytes({0xE2, 0x82}), "ab"},
        {"lead at the end of the file", "ab" + bytes({0xF0}), "ab"},
        {"zero byte kept", std::string("a\0b", 3), std::string("a\0b", 3)},
        {"empty", "", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        for (std::size_t chunk : {std::size_t{4096}, std::size_t{1}, std::size_t{2}}) {
            SCOPED_TRACE(chunk);
            EXPECT_EQ(decode("UTF-8", c.input, chunk), c.expected);
        }
        EXPECT_EQ(convert_through_stream(SQLImportCharsetConverter::create("utf-8"), c.input),
                  c.expected);
    }
}

TEST_F(SQLImportCharsetConverterTest, UndecodableBytesGetTheReplacementOfTheirSet) {
    struct Case {
        const char* charset;
        std::string input;
        std::string expected;
    };
    const std::vector<Case> cases = {
        {"WINDOWS-1253", bytes({0x41, 0xAA, 0x42}), "A" + utf8(0xF8F9) + "B"},
        {"WINDOWS-1253", bytes({0xD2, 0xFF}), utf8(0xF8FA) + utf8(0xF8FB)},
        {"windows-1253", bytes({0xAA}), utf8(0xF8F9)},
        {"WINDOWS-1252", bytes({0x81, 0x8D, 0x41}), utf8(0x81) + utf8(0x8D) + "A"},
        {"WINDOWS-1251", bytes({0x98}), utf8(0x98)},
        {"ASCII", bytes({0x41, 0xE9, 0x42}), "A?B"},
        {"UTF-16LE", bytes({0x41, 0x00, 0x42}), "A"},                      // odd byte dropped
        {"UTF-16LE", bytes({0x00, 0xDC, 0x41, 0x00}), fffd + "A"},         // lone low surrogate
        {"UTF-16BE", bytes({0xDC, 0x00, 0x00, 0x41}), fffd + "A"},
        {"UTF-32LE", bytes({0x00, 0x00, 0x11, 0x00, 0x41, 0, 0, 0}), fffd + "A"},
        {"UTF-32BE", bytes({0, 0, 0, 0x41, 0, 0}), "A"},                   // cut unit dropped
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.charset) + " " + c.input);
        EXPECT_EQ(decode(c.charset, c.input), c.expected);
        EXPECT_EQ(decode(c.charset, c.input, 1), c.expected);
    }
}

TEST_F(SQLImportCharsetConverterTest, UnknownCharacterSetIsNotSupported) {
    try {
        SQLImportCharsetConverter::create("No-Such-Set");
        FAIL() << "an unknown set was accepted";
    } catch (const Gio::Error& error) {
        EXPECT_EQ(error.code(), Gio::Error::NOT_SUPPORTED);
        EXPECT_EQ(error.what(), std::string("The encoding No-Such-Set is not supported"));
    }
    EXPECT_THROW(SQLImportJapaneseDecoder::for_charset("KLINGON"), Gio::Error);
}

TEST_F(SQLImportCharsetConverterTest, AsksForRoomOrInputWhenNothingMoves) {
    auto utf8_converter = SQLImportCharsetConverter::create("UTF-8");
    char out[16];
    gsize read = 0;
    gsize written = 0;
    auto code_of = [&](const Glib::RefPtr<Gio::Converter>& converter, const std::string& input,
                       gsize room, Gio::ConverterFlags flags) -> std::string {
        try {
            converter->convert(input.data(), input.size(), out, room, flags, read, written);
            return "no error";
        } catch (const Gio::Error& error) {
            return std::string(error.code() == Gio::Error::NO_SPACE        ? "no-space: "
                               : error.code() == Gio::Error::PARTIAL_INPUT ? "partial: "
                                                                           : "other: ") +
                   error.what();
        }
    };
    EXPECT_EQ(code_of(utf8_converter, bytes({0xFF}), 2, Gio::CONVERTER_NO_FLAGS),
              "no-space: Not enough space");
    EXPECT_EQ(code_of(utf8_converter, bytes({0xE2, 0x82}), 16, Gio::CONVERTER_NO_FLAGS),
              "partial: Incomplete character");

    auto latin = SQLImportCharsetConverter::create("CSISOLATIN1");
    EXPECT_EQ(code_of(latin, bytes({0xE9}), 1, Gio::CONVERTER_NO_FLAGS),
              "no-space: Not enough space");
    auto utf16 = SQLImportCharsetConverter::create("UTF-16LE");
    EXPECT_EQ(code_of(utf16, bytes({0x41}), 16, Gio::CONVERTER_NO_FLAGS),
              "partial: Incomplete character");

    // Results when something moved.
    auto result_of = [&](const Glib::RefPtr<Gio::Converter>& converter, const std::string& input,
                         Gio::ConverterFlags flags) {
        return converter->convert(input.data(), input.size(), out, sizeof out, flags, read,
                                  written);
    };
    EXPECT_EQ(result_of(latin, "ab", Gio::CONVERTER_NO_FLAGS), Gio::CONVERTER_CONVERTED);
    EXPECT_EQ(result_of(latin, "ab", Gio::CONVERTER_FLUSH), Gio::CONVERTER_FLUSHED);
    EXPECT_EQ(result_of(latin, "ab", Gio::CONVERTER_INPUT_AT_END), Gio::CONVERTER_FINISHED);
    EXPECT_EQ(result_of(utf8_converter, "ab", Gio::CONVERTER_FLUSH), Gio::CONVERTER_FLUSHED);
    EXPECT_EQ(result_of(utf8_converter, "ab" + bytes({0xE2}), Gio::CONVERTER_NO_FLAGS),
              Gio::CONVERTER_CONVERTED);
    EXPECT_EQ(read, 2u);
}

} // namespace
