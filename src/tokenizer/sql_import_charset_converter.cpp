#include "tokenizer/sql_import_charset_converter.hpp"

#include "tokenizer/sql_import_converter_result.hpp"

#include <giomm/error.h>
#include <glibmm/ustring.h>

#include <cerrno>
#include <cstring>

namespace Ostrel {

namespace {

bool starts_with(const std::string& text, const char* prefix) {
    return text.rfind(prefix, 0) == 0;
}

std::string utf8_of(gunichar c) {
    char buffer[6];
    int length = g_unichar_to_utf8(c, buffer);
    return std::string(buffer, static_cast<std::size_t>(length));
}

bool is_continuation(guint8 byte) {
    return byte >= 0x80 && byte <= 0xBF;
}

} // namespace

SQLImportCharsetConverter::SQLImportCharsetConverter(const std::string& charset)
    : Glib::ObjectBase(typeid(SQLImportCharsetConverter)), Gio::Converter(), Glib::Object() {
    const std::string upper = Glib::ustring(charset).uppercase();
    if (starts_with(upper, "UTF-16") || starts_with(upper, "UCS-2")) {
        unit_ = 2;
    } else if (starts_with(upper, "UTF-32") || starts_with(upper, "UCS-4")) {
        unit_ = 4;
    }
    unicode_ = starts_with(upper, "UTF-") || starts_with(upper, "UCS-");
    windows_code_page_ = starts_with(upper, "WINDOWS-125");
    windows_1253_ = upper == "WINDOWS-1253";
    utf8_ = upper == "UTF-8";

    iconv_ = g_iconv_open("UTF-8", charset.c_str());
    if (iconv_ == reinterpret_cast<GIConv>(-1)) {
        throw Gio::Error(Gio::Error::NOT_SUPPORTED,
                         "The encoding " + charset + " is not supported");
    }
}

SQLImportCharsetConverter::~SQLImportCharsetConverter() {
    if (iconv_ != reinterpret_cast<GIConv>(-1)) {
        g_iconv_close(iconv_);
    }
}

Glib::RefPtr<SQLImportCharsetConverter> SQLImportCharsetConverter::create(
    const std::string& charset) {
    return Glib::RefPtr<SQLImportCharsetConverter>(new SQLImportCharsetConverter(charset));
}

void SQLImportCharsetConverter::reset_vfunc() {
    g_iconv(iconv_, nullptr, nullptr, nullptr, nullptr);
}

std::string SQLImportCharsetConverter::replacement_for(guint8 byte) const {
    if (unicode_) {
        return REPLACEMENT;
    }
    if (windows_code_page_ && windows_1253_) {
        if (byte == 0xAA) {
            return utf8_of(0xF8F9);
        }
        if (byte == 0xD2) {
            return utf8_of(0xF8FA);
        }
        if (byte == 0xFF) {
            return utf8_of(0xF8FB);
        }
    }
    if (windows_code_page_ && byte >= 0x80 && byte <= 0x9F) {
        return utf8_of(byte);
    }
    return QUESTION_MARK;
}

Gio::ConverterResult SQLImportCharsetConverter::convert_vfunc(const void* inbuf, gsize inbuf_size,
                                                              void* outbuf, gsize outbuf_size,
                                                              Gio::ConverterFlags flags,
                                                              gsize& bytes_read,
                                                              gsize& bytes_written) {
    auto input = static_cast<const guint8*>(inbuf);
    auto output = static_cast<guint8*>(outbuf);
    if (utf8_) {
        return convert_utf8(input, inbuf_size, output, outbuf_size, flags, bytes_read,
                            bytes_written);
    }
    return convert_iconv(input, inbuf_size, output, outbuf_size, flags, bytes_read,
                         bytes_written);
}

Gio::ConverterResult SQLImportCharsetConverter::convert_utf8(const guint8* input, gsize input_size,
                                                             guint8* output, gsize output_size,
                                                             Gio::ConverterFlags flags,
                                                             gsize& bytes_read,
                                                             gsize& bytes_written) {
    gsize in = 0;
    gsize out = 0;
    while (in < input_size) {
        const guint8 lead = input[in];
        gsize expected = 0;
        if (lead <= 0x7F) {
            expected = 1;
        } else if (lead >= 0xC2 && lead <= 0xDF) {
            expected = 2;
        } else if (lead >= 0xE0 && lead <= 0xEF) {
            expected = 3;
        } else if (lead >= 0xF0 && lead <= 0xF4) {
            expected = 4;
        }

        gsize length = 1;   // bytes that form this sequence, valid or not
        bool valid = expected != 0;
        bool incomplete = false;
        if (expected > 1) {
            gsize j = 1;
            for (; j < expected; ++j) {
                if (in + j >= input_size) {
                    incomplete = true;
                    break;
                }
                const guint8 next = input[in + j];
                if (!is_continuation(next)) {
                    valid = false;
                    break;
                }
                if (j == 1) {
                    const bool narrow_ok = (lead == 0xE0)   ? next >= 0xA0
                                           : (lead == 0xED) ? next <= 0x9F
                                           : (lead == 0xF0) ? next >= 0x90
                                           : (lead == 0xF4) ? next <= 0x8F
                                                            : true;
                    if (!narrow_ok) {
                        valid = false;
                        j = 2;
                        break;
                    }
                }
            }
            length = j;
        }

        if (incomplete) {
            if (flags & Gio::CONVERTER_INPUT_AT_END) {
                in = input_size; // dropped without a replacement
            }
            break;
        }

        const gsize needed = valid ? length : 3;
        if (output_size - out < needed) {
            break;
        }
        if (valid) {
            std::memcpy(output + out, input + in, length);
        } else {
            std::memcpy(output + out, REPLACEMENT, 3);
        }
        out += needed;
        in += length;
    }
    bytes_read = in;
    bytes_written = out;
    return SQLImportConverterResult::finish(input_size, flags, output_size, bytes_read, bytes_written);
}

Gio::ConverterResult SQLImportCharsetConverter::convert_iconv(const guint8* input,
                                                              gsize input_size, guint8* output,
                                                              gsize output_size,
                                                              Gio::ConverterFlags flags,
                                                              gsize& bytes_read,
                                                              gsize& bytes_written) {
    auto in = reinterpret_cast<gchar*>(const_cast<guint8*>(input));
    gsize in_left = input_size;
    auto out = reinterpret_cast<gchar*>(output);
    gsize out_left = output_size;
    const bool at_end = (flags & Gio::CONVERTER_INPUT_AT_END) != 0;

    while (in_left > 0) {
        if (g_iconv(iconv_, &in, &in_left, &out, &out_left) != static_cast<gsize>(-1)) {
            break;
        }
        const int failure = errno;
        if (failure == EILSEQ && in_left >= unit_) {
            const std::string replacement = replacement_for(static_cast<guint8>(*in));
            if (replacement.size() > out_left) {
                break;
            }
            std::memcpy(out, replacement.data(), replacement.size());
            out += replacement.size();
            out_left -= replacement.size();
            in += unit_;
            in_left -= unit_;
            continue;
        }
        if (failure == EINVAL || failure == EILSEQ) {
            // An incomplete sequence (or a unit cut short) at the end of the input.
            if (at_end) {
                in += in_left;
                in_left = 0;
            }
        }
        // E2BIG and anything else: stop here.
        break;
    }

    bytes_read = input_size - in_left;
    bytes_written = output_size - out_left;

    if (in_left == 0 && at_end) {
        if (g_iconv(iconv_, nullptr, nullptr, &out, &out_left) == static_cast<gsize>(-1)) {
            if (bytes_read == 0 && bytes_written == 0) {
                throw Gio::Error(Gio::Error::NO_SPACE, "Not enough space");
            }
            return Gio::CONVERTER_CONVERTED;
        }
        bytes_written = output_size - out_left;
        return Gio::CONVERTER_FINISHED;
    }
    if (bytes_read == 0 && bytes_written == 0) {
        if (in_left > 0 && out_left > 5) {
            throw Gio::Error(Gio::Error::PARTIAL_INPUT, "Incomplete character");
        }
        throw Gio::Error(Gio::Error::NO_SPACE, "Not enough space");
    }
    if (in_left == 0 && (flags & Gio::CONVERTER_FLUSH)) {
        return Gio::CONVERTER_FLUSHED;
    }
    return Gio::CONVERTER_CONVERTED;
}

} // namespace Ostrel
