#include "tokenizer/sql_import_charset_converter.hpp"
#include "tokenizer/sql_import_japanese_decoder.hpp"

#include "sql_import_converter_driver.hpp"

namespace {

using namespace Ostrel;
using Ostrel::Test::bytes;
using Ostrel::Test::convert_in_chunks;
using Ostrel::Test::convert_through_stream;
using Ostrel::Test::utf8;

const std::string dot = utf8(0x30FB);
const std::string a_hiragana = "あ";

class SQLImportJapaneseDecoderTest : public ::testing::Test {
protected:
    void SetUp() override { Gio::init(); }
};

struct Case {
    const char* what;
    std::string input;
    std::string expected;
};

void check(SQLImportJapaneseDecoderKind kind, const std::vector<Case>& cases) {
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(convert_in_chunks(SQLImportJapaneseDecoder::create(kind), c.input, 4096),
                  c.expected);
        // Split everywhere, into a buffer that starts too small.
        EXPECT_EQ(convert_in_chunks(SQLImportJapaneseDecoder::create(kind), c.input, 1, 1),
                  c.expected);
        EXPECT_EQ(convert_through_stream(SQLImportJapaneseDecoder::create(kind), c.input),
                  c.expected);
    }
}

TEST_F(SQLImportJapaneseDecoderTest, ShiftJis) {
    check(SQL_IMPORT_JAPANESE_DECODER_KIND_SHIFT_JIS,
          {
              {"hiragana pair", bytes({0x82, 0xA0}), a_hiragana},
              {"ascii around", "x" + bytes({0x82, 0xA0}) + "y", "x" + a_hiragana + "y"},
              {"lead eats the line feed", bytes({0x82, 0x0A, 0x41}), dot + "A"},
              {"A0", bytes({0xA0}), utf8(0xF8F0)},
              {"half-width katakana", bytes({0xB1, 0xDF}), utf8(0xFF71) + utf8(0xFF9F)},
              {"80 and FD..FF", bytes({0x80, 0xFD, 0xFE, 0xFF}),
               utf8(0x80) + utf8(0xF8F1) + utf8(0xF8F2) + utf8(0xF8F3)},
              {"CP932 extension (NEC row 13)", bytes({0x87, 0x40}), "①"},
              {"lead at the end of the file", "ab" + bytes({0x88}), "ab"},
              {"zero byte", std::string("\0", 1), std::string("\0", 1)},
          });
}

TEST_F(SQLImportJapaneseDecoderTest, EucJp) {
    check(SQL_IMPORT_JAPANESE_DECODER_KIND_EUC_JP,
          {
              {"half-width katakana", bytes({0x8E, 0xB1}), utf8(0xFF71)},
              {"same as Shift_JIS 82 A0", bytes({0xA4, 0xA2}), a_hiragana},
              {"kanji", bytes({0xC6, 0xFC, 0xCB, 0xDC}), "日本"},
              {"8E with a bad second byte takes both", bytes({0x8E, 0x41, 0x42}), dot + "B"},
              {"pair with a bad second byte", bytes({0xA4, 0x41, 0x42}), dot + "B"},
              {"JIS X 0212 prefix is not decoded", bytes({0x8F, 0xA1, 0xA1}), dot + "\u3000"},
              {"single bytes", bytes({0x80, 0x90, 0xA0, 0xFF}),
               utf8(0x80) + dot + utf8(0xF8F0) + utf8(0xF8F3)},
              {"cut at the end", "a" + bytes({0xA4}), "a"},
          });
}

TEST_F(SQLImportJapaneseDecoderTest, Iso2022Jp) {
    const std::string to_jis = bytes({0x1B, 0x24, 0x42});
    const std::string to_ascii = bytes({0x1B, 0x28, 0x42});
    check(SQL_IMPORT_JAPANESE_DECODER_KIND_ISO_2022_JP,
          {
              {"two-byte mode", to_jis + bytes({0x24, 0x22}) + to_ascii + "x", a_hiragana + "x"},
              {"old JIS designation", bytes({0x1B, 0x24, 0x40, 0x24, 0x22}), a_hiragana},
              {"roman designation", to_jis + bytes({0x1B, 0x28, 0x4A}) + "ok", "ok"},
              {"line feed in two-byte mode takes the next byte",
               to_jis + bytes({0x0A, 0x41, 0x24, 0x22}), dot + a_hiragana},
              {"half-width row in two-byte mode", to_jis + bytes({0x2A, 0x31}), utf8(0xFF71)},
              {"katakana mode", bytes({0x1B, 0x28, 0x49, 0x31, 0xB1, 0x0A}),
               utf8(0xFF71) + utf8(0xFF71) + dot},
              {"shift out and in", bytes({0x0E, 0x31, 0x0F, 0x41}), utf8(0xFF71) + "A"},
              {"JIS X 0212 read as JIS X 0208", bytes({0x1B, 0x24, 0x28, 0x44, 0x30, 0x21}), "亜"},
              {"ignored escape", bytes({0x1B, 0x26, 0x40}) + "a", "a"},
              {"unknown escape is written", bytes({0x1B, 0x28, 0x5A}), "\x1B(Z"},
              {"escape cut at the end", "a" + bytes({0x1B, 0x24}), "a"},
              {"pair cut at the end", to_jis + bytes({0x24}), ""},
              {"ascii mode bytes", bytes({0xB1, 0x41}), utf8(0xFF71) + "A"},
          });
}

TEST_F(SQLImportJapaneseDecoderTest, ResetReturnsToAscii) {
    auto decoder = SQLImportJapaneseDecoder::create(SQL_IMPORT_JAPANESE_DECODER_KIND_ISO_2022_JP);
    const std::string input = bytes({0x1B, 0x24, 0x42, 0x0E});
    char out[16];
    gsize read = 0;
    gsize written = 0;
    decoder->convert(input.data(), input.size(), out, sizeof out, Gio::CONVERTER_NO_FLAGS, read,
                     written);
    EXPECT_EQ(read, 4u);
    decoder->reset();
    EXPECT_EQ(convert_in_chunks(decoder, "$\"", 16), "$\"");
}

TEST_F(SQLImportJapaneseDecoderTest, KindAndConverterForACharacterSetName) {
    struct NameCase {
        const char* name;
        int kind;
    };
    for (auto c : {NameCase{"SHIFT-JIS", 0}, NameCase{"shift_jis", 0}, NameCase{"Cp932", 0},
                   NameCase{"EUCJP", 1}, NameCase{"euc-jp", 1}, NameCase{"ISO-2022-JP", 2},
                   NameCase{"iso-2022-jp", 2}, NameCase{"SJIS", -1}, NameCase{"UTF-8", -1},
                   NameCase{"", -1}}) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(SQLImportJapaneseDecoder::kind_for(c.name), c.kind);
        if (c.kind >= 0) {
            EXPECT_TRUE(Glib::RefPtr<SQLImportJapaneseDecoder>::cast_dynamic(
                SQLImportJapaneseDecoder::for_charset(c.name)));
        }
    }
    EXPECT_TRUE(Glib::RefPtr<SQLImportCharsetConverter>::cast_dynamic(
        SQLImportJapaneseDecoder::for_charset("WINDOWS-1252")));
}

} // namespace
