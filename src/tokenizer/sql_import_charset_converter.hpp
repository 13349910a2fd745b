#pragma once

#include <giomm/converter.h>
#include <glib.h>
#include <glibmm/object.h>

#include <string>

namespace Ostrel {

// Turns the bytes of an imported SQL script in any character set that the
// platform's iconv knows into UTF-8, for a Gio::ConverterInputStream. UTF-8
// input is validated here instead. Bad input never fails the conversion: an
// undecodable unit is replaced (U+FFFD for Unicode sets, the C1 control or a
// private-use character for the Windows code pages, "?" otherwise) and
// reading goes on; an incomplete sequence at the very end is dropped.
//
// The interface comes first among the bases: GObject must learn of it before
// the instance of the custom type is created.
class SQLImportCharsetConverter : public Gio::Converter, public Glib::Object {
public:
    // The UTF-8 bytes of U+FFFD, and the fallback replacement.
    static constexpr const char* REPLACEMENT = "\xEF\xBF\xBD";
    static constexpr const char* QUESTION_MARK = "?";

    // Throws Gio::Error NOT_SUPPORTED ("The encoding <name> is not
    // supported") when the platform cannot convert from `charset`.
    static Glib::RefPtr<SQLImportCharsetConverter> create(const std::string& charset);

    ~SQLImportCharsetConverter() override;

protected:
    explicit SQLImportCharsetConverter(const std::string& charset);

    Gio::ConverterResult convert_vfunc(const void* inbuf, gsize inbuf_size, void* outbuf,
                                       gsize outbuf_size, Gio::ConverterFlags flags,
                                       gsize& bytes_read, gsize& bytes_written) override;
    void reset_vfunc() override;

private:
    Gio::ConverterResult convert_utf8(const guint8* input, gsize input_size, guint8* output,
                                      gsize output_size, Gio::ConverterFlags flags,
                                      gsize& bytes_read, gsize& bytes_written);
    Gio::ConverterResult convert_iconv(const guint8* input, gsize input_size, guint8* output,
                                       gsize output_size, Gio::ConverterFlags flags,
                                       gsize& bytes_read, gsize& bytes_written);
    // The UTF-8 replacement for an undecodable unit that starts with `byte`.
    std::string replacement_for(guint8 byte) const;

    GIConv iconv_ = reinterpret_cast<GIConv>(-1);
    gsize unit_ = 1;
    bool unicode_ = false;
    bool windows_code_page_ = false;
    bool windows_1253_ = false;
    bool utf8_ = false;
};

} // namespace Ostrel
