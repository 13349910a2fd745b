#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace Ostrel::Services {

// Password-based authenticated encryption in the RNCryptor v3 message format:
//
//   version (3) | options (1) | encryption salt (8) | HMAC salt (8) | IV (16)
//   | AES-256-CBC ciphertext with PKCS#7 padding (n) | HMAC-SHA256 (32)
//
// Both keys come from PBKDF2-HMAC-SHA1 over the UTF-8 bytes of the password
// (10000 iterations, 32 bytes); the HMAC covers every byte before it.
//
// Every operation is static and keeps no state, so any thread may use them at
// the same time. A failure gives the empty result; callers that want to tell
// the user why pass `error`, which then receives one sentence.
class RNCryptorV3 {
public:
    using Bytes = std::vector<std::uint8_t>;

    static constexpr std::uint8_t version = 3;
    static constexpr std::uint8_t options_password = 1;
    static constexpr int default_iterations = 10000;
    static constexpr std::size_t salt_size = 8;
    static constexpr std::size_t iv_size = 16;
    static constexpr std::size_t key_size = 32;
    static constexpr std::size_t hmac_size = 32;
    static constexpr std::size_t header_size = 2 + salt_size + salt_size + iv_size; // 34
    static constexpr std::size_t minimum_message_size = header_size + hmac_size;     // 66

    // Never needed by callers: every operation is static.
    RNCryptorV3() = default;

    // The whole message for `plaintext` (which may be empty) under `password`
    // (which may be empty), with fresh random salts and IV; empty on failure.
    static Bytes encrypt(const Bytes& plaintext, const std::string& password,
                         std::string* error = nullptr);

    // The same message built from the given salts and IV instead of random
    // ones (8, 8 and 16 bytes); empty when a size is wrong or a step fails.
    static Bytes encrypt_with(const Bytes& plaintext, const std::string& password,
                              const Bytes& encryption_salt, const Bytes& hmac_salt,
                              const Bytes& iv, std::string* error = nullptr);

    // The plaintext of `message`; empty when the message is too short, is not
    // a password message of version 3, fails its HMAC check (wrong password or
    // altered bytes) or does not decrypt. The encryption key is derived only
    // after the HMAC has matched.
    static Bytes decrypt(const Bytes& message, const std::string& password,
                         std::string* error = nullptr);

    // `count` bytes from the OpenSSL generator; empty when it reports failure.
    static Bytes random_bytes(std::size_t count);

    // The 32-byte PBKDF2-HMAC-SHA1 key of the password's bytes and `salt`;
    // empty when the derivation fails.
    static Bytes derive_key(const std::string& password, const Bytes& salt,
                            int iterations = default_iterations);

    // The 32-byte HMAC-SHA256 of `data` under `key`; empty on failure.
    static Bytes hmac_sha256(const Bytes& data, const Bytes& key);

    // AES-256-CBC with PKCS#7 padding; empty on any failure (wrong key or IV
    // size, a ciphertext whose length is zero or no multiple of 16, bad
    // padding).
    static Bytes aes_encrypt(const Bytes& plaintext, const Bytes& key, const Bytes& iv);
    static Bytes aes_decrypt(const Bytes& ciphertext, const Bytes& key, const Bytes& iv);

    // Equal length and equal bytes, compared in time that depends only on the
    // length.
    static bool secure_equal(const Bytes& a, const Bytes& b);
};

} // namespace Ostrel::Services
