#pragma once

#include <giomm/converter.h>
#include <giomm/error.h>

namespace Ostrel::SQLImportConverterResult {

// The answer of the import converters to their driving stream once a call has
// read `bytes_read` of `input_size` bytes and written `bytes_written`: finished
// at the end of the input, else a request for more room or more input when
// nothing moved, else flushed or converted.
inline Gio::ConverterResult finish(gsize input_size, Gio::ConverterFlags flags, gsize output_size,
                                   gsize bytes_read, gsize bytes_written) {
    const bool all_read = bytes_read == input_size;
    if (all_read && (flags & Gio::CONVERTER_INPUT_AT_END)) {
        return Gio::CONVERTER_FINISHED;
    }
    if (bytes_read == 0 && bytes_written == 0) {
        if (output_size < 8) {
            throw Gio::Error(Gio::Error::NO_SPACE, "Not enough space");
        }
        throw Gio::Error(Gio::Error::PARTIAL_INPUT, "Incomplete character");
    }
    if (all_read && (flags & Gio::CONVERTER_FLUSH)) {
        return Gio::CONVERTER_FLUSHED;
    }
    return Gio::CONVERTER_CONVERTED;
}

} // namespace Ostrel::SQLImportConverterResult
