#include "tokenizer/sql_import_japanese_decoder.hpp"

#include "tokenizer/sql_import_charset_converter.hpp"
#include "tokenizer/sql_import_converter_result.hpp"

#include <giomm/error.h>
#include <glibmm/ustring.h>

#include <cstring>

namespace Ostrel {

namespace {

std::string utf8_of(gunichar c) {
    char buffer[6];
    int length = g_unichar_to_utf8(c, buffer);
    return std::string(buffer, static_cast<std::size_t>(length));
}

const std::string& replacement() {
    static const std::string text = utf8_of(SQLImportJapaneseDecoder::REPLACEMENT);
    return text;
}

bool is_shift_jis_lead(guint8 byte) {
    return (byte >= 0x81 && byte <= 0x9F) || (byte >= 0xE0 && byte <= 0xFC);
}

bool in_range(guint8 byte, guint8 low, guint8 high) {
    return byte >= low && byte <= high;
}

} // namespace

SQLImportJapaneseDecoder::SQLImportJapaneseDecoder(SQLImportJapaneseDecoderKind kind)
    : Glib::ObjectBase(typeid(SQLImportJapaneseDecoder)), Gio::Converter(), Glib::Object(),
      kind_(kind) {
    iconv_ = g_iconv_open("UTF-8", "CP932");
    if (iconv_ == reinterpret_cast<GIConv>(-1)) {
        throw Gio::Error(Gio::Error::NOT_SUPPORTED, "The encoding CP932 is not supported");
    }
}

SQLImportJapaneseDecoder::~SQLImportJapaneseDecoder() {
    if (iconv_ != reinterpret_cast<GIConv>(-1)) {
        g_iconv_close(iconv_);
    }
}

Glib::RefPtr<SQLImportJapaneseDecoder> SQLImportJapaneseDecoder::create(
    SQLImportJapaneseDecoderKind kind) {
    return Glib::RefPtr<SQLImportJapaneseDecoder>(new SQLImportJapaneseDecoder(kind));
}

int SQLImportJapaneseDecoder::kind_for(const std::string& charset) {
    const std::string upper = Glib::ustring(charset).uppercase();
    if (upper == "SHIFT-JIS" || upper == "SHIFT_JIS" || upper == "CP932") {
        return SQL_IMPORT_JAPANESE_DECODER_KIND_SHIFT_JIS;
    }
    if (upper == "EUCJP" || upper == "EUC-JP") {
        return SQL_IMPORT_JAPANESE_DECODER_KIND_EUC_JP;
    }
    if (upper == "ISO-2022-JP") {
        return SQL_IMPORT_JAPANESE_DECODER_KIND_ISO_2022_JP;
    }
    return -1;
}

Glib::RefPtr<Gio::Converter> SQLImportJapaneseDecoder::for_charset(const std::string& charset) {
    const int kind = kind_for(charset);
    if (kind >= 0) {
        return create(static_cast<SQLImportJapaneseDecoderKind>(kind));
    }
    return SQLImportCharsetConverter::create(charset);
}

void SQLImportJapaneseDecoder::reset_vfunc() {
    mode_ = SQL_IMPORT_JAPANESE_DECODER_MODE_ASCII;
    shifted_out_ = false;
}

std::string SQLImportJapaneseDecoder::single(guint8 byte) const {
    if (byte <= 0x7F) {
        return std::string(1, static_cast<char>(byte));
    }
    if (byte == 0x80) {
        return utf8_of(0x0080);
    }
    if (byte == 0xA0) {
        return utf8_of(0xF8F0);
    }
    if (byte >= 0xA1 && byte <= 0xDF) {
        return utf8_of(byte + 0xFEC0u);
    }
    if (byte >= 0xFD) {
        return utf8_of(byte + 0xF7F4u);
    }
    return replacement();
}

std::string SQLImportJapaneseDecoder::pair(guint8 lead, guint8 trail) {
    g_iconv(iconv_, nullptr, nullptr, nullptr, nullptr);
    gchar input[2] = {static_cast<gchar>(lead), static_cast<gchar>(trail)};
    gchar output[8];
    gchar* in = input;
    gsize in_left = sizeof input;
    gchar* out = output;
    gsize out_left = sizeof output;
    if (g_iconv(iconv_, &in, &in_left, &out, &out_left) == static_cast<gsize>(-1) || in_left != 0) {
        return replacement();
    }
    const gsize produced = sizeof output - out_left;
    const gchar* end = nullptr;
    if (produced == 0 || !g_utf8_validate(output, static_cast<gssize>(produced), &end) ||
        g_utf8_strlen(output, static_cast<gssize>(produced)) != 1) {
        return replacement();
    }
    return std::string(output, produced);
}

std::string SQLImportJapaneseDecoder::jis_pair(guint8 row, guint8 cell) {
    unsigned lead = ((static_cast<unsigned>(row) - 0x21u) >> 1) + 0x81u;
    if (lead > 0x9F) {
        lead += 0x40;
    }
    unsigned trail;
    if (row & 1) {
        trail = cell + 0x1Fu;
        if (trail > 0x7E) {
            trail += 1;
        }
    } else {
        trail = cell + 0x7Eu;
    }
    return pair(static_cast<guint8>(lead & 0xFF), static_cast<guint8>(trail & 0xFF));
}

SQLImportJapaneseDecoder::Character SQLImportJapaneseDecoder::read_shift_jis(const guint8* input,
                                                                             gsize available) {
    const guint8 byte = input[0];
    if (!is_shift_jis_lead(byte)) {
        return {1, single(byte)};
    }
    if (available < 2) {
        return {0, {}};
    }
    return {2, pair(byte, input[1])};
}

SQLImportJapaneseDecoder::Character SQLImportJapaneseDecoder::read_euc_jp(const guint8* input,
                                                                          gsize available) {
    const guint8 byte = input[0];
    if (byte == 0x8E || in_range(byte, 0xA1, 0xFE)) {
        if (available < 2) {
            return {0, {}};
        }
        const guint8 second = input[1];
        if (byte == 0x8E) {
            return {2, in_range(second, 0xA1, 0xDF) ? single(second) : replacement()};
        }
        if (in_range(second, 0xA1, 0xFE)) {
            return {2, jis_pair(byte & 0x7F, second & 0x7F)};
        }
        return {2, replacement()};
    }
    if (byte <= 0x7F) {
        return {1, std::string(1, static_cast<char>(byte))};
    }
    if (byte == 0x80) {
        return {1, utf8_of(0x0080)};
    }
    if (byte == 0xA0) {
        return {1, utf8_of(0xF8F0)};
    }
    if (byte == 0xFF) {
        return {1, utf8_of(0xF8F3)};
    }
    return {1, replacement()}; // 81..9F, the three-byte form behind 8F included
}

SQLImportJapaneseDecoder::Character SQLImportJapaneseDecoder::read_iso_2022_jp(const guint8* input,
                                                                               gsize available) {
    const guint8 byte = input[0];
    if (byte == 0x1B) {
        if (available < 3) {
            return {0, {}};
        }
        const guint8 b1 = input[1];
        const guint8 b2 = input[2];
        if (b1 == 0x28 && (b2 == 0x42 || b2 == 0x4A)) {
            mode_ = SQL_IMPORT_JAPANESE_DECODER_MODE_ASCII;
            return {3, {}};
        }
        if (b1 == 0x28 && b2 == 0x49) {
            mode_ = SQL_IMPORT_JAPANESE_DECODER_MODE_KATAKANA;
            return {3, {}};
        }
        if (b1 == 0x24 && (b2 == 0x40 || b2 == 0x42)) {
            mode_ = SQL_IMPORT_JAPANESE_DECODER_MODE_JIS0208;
            return {3, {}};
        }
        if (b1 == 0x26 && b2 == 0x40) {
            return {3, {}};
        }
        if (b1 == 0x24 && b2 == 0x28) {
            if (available < 4) {
                return {0, {}};
            }
            if (input[3] == 0x44) {
                // JIS X 0212 is read as JIS X 0208 codes.
                mode_ = SQL_IMPORT_JAPANESE_DECODER_MODE_JIS0208;
                return {4, {}};
            }
        }
        return {1, std::string(1, '\x1B')};
    }
    if (byte == 0x0E) {
        shifted_out_ = true;
        return {1, {}};
    }
    if (byte == 0x0F) {
        shifted_out_ = false;
        return {1, {}};
    }

    const SQLImportJapaneseDecoderMode mode =
        shifted_out_ ? SQL_IMPORT_JAPANESE_DECODER_MODE_KATAKANA : mode_;
    switch (mode) {
    case SQL_IMPORT_JAPANESE_DECODER_MODE_JIS0208: {
        if (available < 2) {
            return {0, {}};
        }
        const guint8 second = input[1];
        if (byte == 0x2A && in_range(second, 0x21, 0x5F)) {
            return {2, utf8_of(0xFF40u + second)};
        }
        if (in_range(byte, 0x21, 0x7E) && in_range(second, 0x21, 0x7E)) {
            return {2, jis_pair(byte, second)};
        }
        return {2, replacement()};
    }
    case SQL_IMPORT_JAPANESE_DECODER_MODE_KATAKANA:
        if (in_range(byte, 0x21, 0x5F)) {
            return {1, utf8_of(0xFF40u + byte)};
        }
        if (in_range(byte, 0xA1, 0xDF)) {
            return {1, single(byte)};
        }
        return {1, replacement()};
    case SQL_IMPORT_JAPANESE_DECODER_MODE_ASCII:
    default:
        return {1, single(byte)};
    }
}

SQLImportJapaneseDecoder::Character SQLImportJapaneseDecoder::read_character(const guint8* input,
                                                                             gsize available) {
    switch (kind_) {
    case SQL_IMPORT_JAPANESE_DECODER_KIND_EUC_JP:
        return read_euc_jp(input, available);
    case SQL_IMPORT_JAPANESE_DECODER_KIND_ISO_2022_JP:
        return read_iso_2022_jp(input, available);
    case SQL_IMPORT_JAPANESE_DECODER_KIND_SHIFT_JIS:
    default:
        return read_shift_jis(input, available);
    }
}

Gio::ConverterResult SQLImportJapaneseDecoder::convert_vfunc(const void* inbuf, gsize inbuf_size,
                                                             void* outbuf, gsize outbuf_size,
                                                             Gio::ConverterFlags flags,
                                                             gsize& bytes_read,
                                                             gsize& bytes_written) {
    auto input = static_cast<const guint8*>(inbuf);
    auto output = static_cast<guint8*>(outbuf);
    gsize in = 0;
    gsize out = 0;
    while (in < inbuf_size) {
        const SQLImportJapaneseDecoderMode saved_mode = mode_;
        const bool saved_shifted_out = shifted_out_;
        Character character = read_character(input + in, inbuf_size - in);
        if (character.taken == 0) {
            if (flags & Gio::CONVERTER_INPUT_AT_END) {
                in = inbuf_size;
            }
            break;
        }
        if (outbuf_size - out < character.text.size()) {
            // Read again on the next call, in the state it was read in.
            mode_ = saved_mode;
            shifted_out_ = saved_shifted_out;
            break;
        }
        std::memcpy(output + out, character.text.data(), character.text.size());
        out += character.text.size();
        in += character.taken;
    }
    bytes_read = in;
    bytes_written = out;
    return SQLImportConverterResult::finish(inbuf_size, flags, outbuf_size, bytes_read,
                                            bytes_written);
}

} // namespace Ostrel
