#pragma once

// Test-only helpers for building and reading geometry bytes.

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace Ostrel::Test {

using Bytes = std::vector<std::uint8_t>;

// Hexadecimal digits (either case) to bytes; test data is always well formed.
inline Bytes bytes_from_hex(const std::string& hex)
{
    auto nibble = [](char c) -> std::uint8_t {
        if (c >= '0' && c <= '9') {
            return static_cast<std::uint8_t>(c - '0');
        }
        if (c >= 'a' && c <= 'f') {
            return static_cast<std::uint8_t>(c - 'a' + 10);
        }
        return static_cast<std::uint8_t>(c - 'A' + 10);
    };
    Bytes out;
    for (std::size_t i = 0; i + 1 < hex.size(); i += 2) {
        out.push_back(static_cast<std::uint8_t>(nibble(hex[i]) << 4 | nibble(hex[i + 1])));
    }
    return out;
}

// Little-endian WKB writer.
struct Wkb {
    Bytes bytes;

    Wkb& u8(std::uint8_t v)
    {
        bytes.push_back(v);
        return *this;
    }
    Wkb& u32(std::uint32_t v)
    {
        for (int i = 0; i < 4; ++i) {
            bytes.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
        }
        return *this;
    }
    Wkb& f64(double v)
    {
        std::uint64_t bits = 0;
        std::memcpy(&bits, &v, sizeof bits);
        for (int i = 0; i < 8; ++i) {
            bytes.push_back(static_cast<std::uint8_t>(bits >> (8 * i)));
        }
        return *this;
    }
    // Byte order 1 and a type word whose low byte is `kind` and top byte `flags`.
    Wkb& header(std::uint8_t kind, std::uint8_t flags = 0)
    {
        return u8(1).u8(kind).u8(0).u8(0).u8(flags);
    }
    Wkb& points(std::initializer_list<double> ordinates)
    {
        for (double v : ordinates) {
            f64(v);
        }
        return *this;
    }
    Wkb& append(const Bytes& more)
    {
        bytes.insert(bytes.end(), more.begin(), more.end());
        return *this;
    }
};

} // namespace Ostrel::Test
