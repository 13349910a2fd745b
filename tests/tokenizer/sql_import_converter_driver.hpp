#pragma once

#include <giomm/converter.h>
#include <giomm/converterinputstream.h>
#include <giomm/error.h>
#include <giomm/init.h>
#include <giomm/memoryinputstream.h>
#include <glib.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace Ostrel::Test {

// Drives a converter the way Gio::ConverterInputStream does, but with the
// input handed over `chunk` bytes at a time and an output buffer that starts
// at `room` bytes: unconsumed input is kept for the next call, a no-space
// error doubles the room and a partial-input error adds the next chunk.
inline std::string convert_in_chunks(const Glib::RefPtr<Gio::Converter>& converter,
                                     const std::string& input, std::size_t chunk,
                                     std::size_t room = 4096) {
    std::string pending;
    std::string output;
    std::size_t next = 0;
    auto add_chunk = [&] {
        pending += input.substr(next, chunk);
        next = std::min(input.size(), next + chunk);
    };
    add_chunk();
    for (int guard = 0; guard < 100000; ++guard) {
        const bool at_end = next >= input.size();
        std::vector<char> buffer(room);
        gsize read = 0;
        gsize written = 0;
        Gio::ConverterResult result;
        try {
            result = converter->convert(pending.data(), pending.size(), buffer.data(),
                                        buffer.size(),
                                        at_end ? Gio::CONVERTER_INPUT_AT_END
                                               : Gio::CONVERTER_NO_FLAGS,
                                        read, written);
        } catch (const Gio::Error& error) {
            if (error.code() == Gio::Error::NO_SPACE) {
                room *= 2;
                continue;
            }
            if (error.code() == Gio::Error::PARTIAL_INPUT && !at_end) {
                add_chunk();
                continue;
            }
            ADD_FAILURE() << "conversion failed: " << error.what();
            return output;
        }
        output.append(buffer.data(), written);
        pending.erase(0, read);
        if (result == Gio::CONVERTER_FINISHED) {
            return output;
        }
        if (pending.empty() && !at_end) {
            add_chunk();
        }
    }
    ADD_FAILURE() << "the converter made no progress";
    return output;
}

// Reads the whole input through a real converter stream.
inline std::string convert_through_stream(const Glib::RefPtr<Gio::Converter>& converter,
                                          const std::string& input) {
    auto memory = Gio::MemoryInputStream::create();
    if (!input.empty()) {
        char* copy = static_cast<char*>(g_memdup2(input.data(), input.size()));
        memory->add_data(copy, static_cast<gssize>(input.size()), g_free);
    }
    auto stream = Gio::ConverterInputStream::create(memory, converter);
    std::string output;
    char block[97];
    gssize got;
    while ((got = stream->read(block, sizeof block)) > 0) {
        output.append(block, static_cast<std::size_t>(got));
    }
    stream->close();
    return output;
}

inline std::string bytes(std::initializer_list<int> values) {
    std::string text;
    for (int v : values) {
        text += static_cast<char>(v);
    }
    return text;
}

inline std::string utf8(gunichar c) {
    char buffer[6];
    return std::string(buffer, static_cast<std::size_t>(g_unichar_to_utf8(c, buffer)));
}

} // namespace Ostrel::Test
