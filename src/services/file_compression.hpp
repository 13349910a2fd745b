#pragma once

#include <giomm/file.h>
#include <giomm/fileinputstream.h>
#include <giomm/inputstream.h>
#include <giomm/outputstream.h>

#include <cstddef>
#include <string>

namespace Ostrel::Services {

// Plain or gzip-compressed user files, told apart by their first two bytes
// (0x1f 0x8b) and never by their names. Compression goes through GIO's zlib
// converters in the gzip format.
//
// Failures are GIO's own errors, thrown as Glib::Error (file not found,
// permission denied, file exists, invalid gzip data); the streams returned
// belong to the caller, and closing one closes the file stream beneath it.
class FileCompression {
public:
    FileCompression() = delete;

    // What a compressed file may expand to in read_text before it is refused.
    static constexpr std::size_t default_text_limit = std::size_t{256} * 1024 * 1024;

    // True when the file starts with the gzip signature. A file shorter than
    // two bytes is not compressed. Opens and closes the file.
    static bool is_gzip(const Glib::RefPtr<Gio::File>& file);

    // The file's content, decompressed when it is gzip.
    static Glib::RefPtr<Gio::InputStream> open_input(const Glib::RefPtr<Gio::File>& file);

    // Rewinds an open file stream to its first byte and returns it, wrapped in
    // a decompressor when the content is gzip. The stream may have been read
    // before.
    static Glib::RefPtr<Gio::InputStream> decompress(const Glib::RefPtr<Gio::FileInputStream>& stream);

    // A newly created file (an existing one is an error), compressing at the
    // default level when `gzip` is set. Closing the stream finishes the gzip
    // trailer.
    static Glib::RefPtr<Gio::OutputStream> create_output(const Glib::RefPtr<Gio::File>& file,
                                                         bool gzip);

    // `stream` wrapped in a gzip compressor at the default level. Closing the
    // result finishes the gzip trailer and closes `stream`.
    static Glib::RefPtr<Gio::OutputStream> compress(const Glib::RefPtr<Gio::OutputStream>& stream);

    // The whole content as text, decompressed when gzip, up to the first zero
    // byte. A compressed file that expands to more than `compressed_limit`
    // bytes is refused with Gio::Error::MESSAGE_TOO_LARGE.
    static std::string read_text(const Glib::RefPtr<Gio::File>& file,
                                 std::size_t compressed_limit = default_text_limit);

private:
    // Reads up to two bytes; true when exactly two were read and they are the
    // signature.
    static bool read_gzip_header(const Glib::RefPtr<Gio::InputStream>& stream);

    // The stream itself, or the stream wrapped in a gzip decompressor.
    static Glib::RefPtr<Gio::InputStream> maybe_decompress(const Glib::RefPtr<Gio::InputStream>& stream,
                                                           bool gzip);
};

} // namespace Ostrel::Services
