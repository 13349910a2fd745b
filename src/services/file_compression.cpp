#include "services/file_compression.hpp"

#include <giomm/converterinputstream.h>
#include <giomm/converteroutputstream.h>
#include <giomm/error.h>
#include <giomm/zlibcompressor.h>
#include <giomm/zlibdecompressor.h>
#include <glib.h>

#include <array>
#include <cstring>

namespace Ostrel::Services {

namespace {

constexpr std::uint8_t gzip_magic_0 = 0x1f;
constexpr std::uint8_t gzip_magic_1 = 0x8b;
constexpr gsize read_block_size = 8192;

std::string format_size(std::size_t bytes) {
    char* text = g_format_size_full(bytes, G_FORMAT_SIZE_IEC_UNITS);
    std::string result(text);
    g_free(text);
    return result;
}

} // namespace

bool FileCompression::read_gzip_header(const Glib::RefPtr<Gio::InputStream>& stream) {
    std::array<std::uint8_t, 2> header{};
    gsize total = 0;
    while (total < header.size()) {
        gssize got = stream->read(header.data() + total, header.size() - total);
        if (got <= 0) {
            break;
        }
        total += static_cast<gsize>(got);
    }
    return total == header.size() && header[0] == gzip_magic_0 && header[1] == gzip_magic_1;
}

Glib::RefPtr<Gio::InputStream> FileCompression::maybe_decompress(
    const Glib::RefPtr<Gio::InputStream>& stream, bool gzip) {
    if (!gzip) {
        return stream;
    }
    return Gio::ConverterInputStream::create(
        stream, Gio::ZlibDecompressor::create(Gio::ZLIB_COMPRESSOR_FORMAT_GZIP));
}

bool FileCompression::is_gzip(const Glib::RefPtr<Gio::File>& file) {
    if (!file) {
        g_warning("FileCompression::is_gzip: no file given");
        return false;
    }
    Glib::RefPtr<Gio::FileInputStream> stream = file->read();
    bool gzip = read_gzip_header(stream);
    stream->close();
    return gzip;
}

Glib::RefPtr<Gio::InputStream> FileCompression::open_input(const Glib::RefPtr<Gio::File>& file) {
    if (!file) {
        g_warning("FileCompression::open_input: no file given");
        return {};
    }
    bool gzip = is_gzip(file);
    return maybe_decompress(file->read(), gzip);
}

Glib::RefPtr<Gio::InputStream> FileCompression::decompress(
    const Glib::RefPtr<Gio::FileInputStream>& stream) {
    if (!stream) {
        g_warning("FileCompression::decompress: no stream given");
        return {};
    }
    // The signature is read from the first byte even when the caller has
    // already read the stream: at its end it would read nothing and take a
    // compressed file for a plain one.
    stream->seek(0, Glib::SEEK_TYPE_SET);
    bool gzip = read_gzip_header(stream);
    stream->seek(0, Glib::SEEK_TYPE_SET);
    return maybe_decompress(stream, gzip);
}

Glib::RefPtr<Gio::OutputStream> FileCompression::create_output(const Glib::RefPtr<Gio::File>& file,
                                                               bool gzip) {
    if (!file) {
        g_warning("FileCompression::create_output: no file given");
        return {};
    }
    Glib::RefPtr<Gio::FileOutputStream> stream = file->create_file(Gio::FILE_CREATE_NONE);
    if (!gzip) {
        return stream;
    }
    return compress(stream);
}

Glib::RefPtr<Gio::OutputStream> FileCompression::compress(const Glib::RefPtr<Gio::OutputStream>& stream) {
    return Gio::ConverterOutputStream::create(
        stream, Gio::ZlibCompressor::create(Gio::ZLIB_COMPRESSOR_FORMAT_GZIP, -1));
}

std::string FileCompression::read_text(const Glib::RefPtr<Gio::File>& file,
                                       std::size_t compressed_limit) {
    if (!file) {
        g_warning("FileCompression::read_text: no file given");
        return {};
    }
    bool gzip = is_gzip(file);
    Glib::RefPtr<Gio::InputStream> stream = maybe_decompress(file->read(), gzip);

    std::string text;
    std::array<char, read_block_size> block{};
    while (true) {
        gssize got = stream->read(block.data(), block.size());
        if (got <= 0) {
            break;
        }
        text.append(block.data(), static_cast<std::size_t>(got));
        // A small compressed file may expand without bound: stop reading as
        // soon as the content passes the limit.
        if (gzip && text.size() > compressed_limit) {
            stream->close();
            throw Gio::Error(Gio::Error::MESSAGE_TOO_LARGE,
                             "The compressed file \"" + file->get_parse_name() +
                                 "\" expands to more than " + format_size(compressed_limit) +
                                 " and was not read.");
        }
    }
    stream->close();

    // The text ends at the first zero byte.
    auto zero = text.find('\0');
    if (zero != std::string::npos) {
        text.resize(zero);
    }
    return text;
}

} // namespace Ostrel::Services
