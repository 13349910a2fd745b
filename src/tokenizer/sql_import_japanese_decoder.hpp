#pragma once

#include <giomm/converter.h>
#include <glib.h>
#include <glibmm/object.h>

#include <string>

namespace Ostrel {

enum SQLImportJapaneseDecoderKind {
    SQL_IMPORT_JAPANESE_DECODER_KIND_SHIFT_JIS = 0,
    SQL_IMPORT_JAPANESE_DECODER_KIND_EUC_JP = 1,
    SQL_IMPORT_JAPANESE_DECODER_KIND_ISO_2022_JP = 2,
};

enum SQLImportJapaneseDecoderMode {
    SQL_IMPORT_JAPANESE_DECODER_MODE_ASCII = 0,
    SQL_IMPORT_JAPANESE_DECODER_MODE_JIS0208 = 1,
    SQL_IMPORT_JAPANESE_DECODER_MODE_KATAKANA = 2,
};

// Decodes Shift_JIS (CP932), EUC-JP and ISO-2022-JP into UTF-8 character by
// character, for a Gio::ConverterInputStream; only single double-byte
// characters go through the platform's CP932 table. Never fails on bad input:
// an undecodable character becomes U+30FB (KATAKANA MIDDLE DOT).
//
// The interface comes first among the bases: GObject must learn of it before
// the instance of the custom type is created.
class SQLImportJapaneseDecoder : public Gio::Converter, public Glib::Object {
public:
    static constexpr gunichar REPLACEMENT = 0x30FB;

    // Throws Gio::Error NOT_SUPPORTED ("The encoding CP932 is not supported")
    // when the platform lacks the CP932 table.
    static Glib::RefPtr<SQLImportJapaneseDecoder> create(SQLImportJapaneseDecoderKind kind);

    // The kind (0 to 2) for a Japanese character-set name, or -1.
    static int kind_for(const std::string& charset);

    // A new converter for the character-set name: this decoder for the
    // Japanese names, the iconv-based SQLImportCharsetConverter for the rest.
    // Throws the constructors' Gio::Error.
    static Glib::RefPtr<Gio::Converter> for_charset(const std::string& charset);

    ~SQLImportJapaneseDecoder() override;

protected:
    explicit SQLImportJapaneseDecoder(SQLImportJapaneseDecoderKind kind);

    Gio::ConverterResult convert_vfunc(const void* inbuf, gsize inbuf_size, void* outbuf,
                                       gsize outbuf_size, Gio::ConverterFlags flags,
                                       gsize& bytes_read, gsize& bytes_written) override;
    void reset_vfunc() override;

private:
    struct Character {
        gsize taken = 0; // 0: more input is needed
        std::string text;
    };

    Character read_character(const guint8* input, gsize available);
    Character read_shift_jis(const guint8* input, gsize available);
    Character read_euc_jp(const guint8* input, gsize available);
    Character read_iso_2022_jp(const guint8* input, gsize available);

    std::string single(guint8 byte) const;
    std::string pair(guint8 lead, guint8 trail);
    std::string jis_pair(guint8 row, guint8 cell);

    SQLImportJapaneseDecoderKind kind_;
    GIConv iconv_ = reinterpret_cast<GIConv>(-1);
    SQLImportJapaneseDecoderMode mode_ = SQL_IMPORT_JAPANESE_DECODER_MODE_ASCII;
    bool shifted_out_ = false;
};

} // namespace Ostrel
