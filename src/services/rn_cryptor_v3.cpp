#include "services/rn_cryptor_v3.hpp"

#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/hmac.h>
#include <openssl/rand.h>

#include <algorithm>
#include <memory>
#include <optional>

namespace Ostrel::Services {

namespace {

using Bytes = RNCryptorV3::Bytes;

// A key that is wiped when it goes out of scope.
struct SecretBytes {
    Bytes bytes;
    explicit SecretBytes(Bytes value) : bytes(std::move(value)) {}
    SecretBytes(const SecretBytes&) = delete;
    SecretBytes& operator=(const SecretBytes&) = delete;
    ~SecretBytes() {
        if (!bytes.empty()) {
            OPENSSL_cleanse(bytes.data(), bytes.size());
        }
    }
    bool empty() const { return bytes.empty(); }
};

struct CipherContextDeleter {
    void operator()(EVP_CIPHER_CTX* context) const { EVP_CIPHER_CTX_free(context); }
};
using CipherContext = std::unique_ptr<EVP_CIPHER_CTX, CipherContextDeleter>;

void set_error(std::string* error, const char* message) {
    if (error) {
        *error = message;
    }
}

Bytes slice(const Bytes& bytes, std::size_t offset, std::size_t length) {
    return Bytes(bytes.begin() + static_cast<std::ptrdiff_t>(offset),
                 bytes.begin() + static_cast<std::ptrdiff_t>(offset + length));
}

// Runs the whole AES-256-CBC pass in one direction; nothing on any failure
// (an empty plaintext is a valid result).
std::optional<Bytes> aes_run(bool encrypting, const Bytes& input, const Bytes& key, const Bytes& iv) {
    if (key.size() != RNCryptorV3::key_size || iv.size() != RNCryptorV3::iv_size) {
        return std::nullopt;
    }
    if (!encrypting && (input.empty() || input.size() % 16 != 0)) {
        return std::nullopt;
    }
    CipherContext context(EVP_CIPHER_CTX_new());
    if (!context) {
        return std::nullopt;
    }
    if (EVP_CipherInit_ex(context.get(), EVP_aes_256_cbc(), nullptr, key.data(), iv.data(),
                          encrypting ? 1 : 0) != 1) {
        return std::nullopt;
    }
    Bytes output(input.size() + 16);
    int written = 0;
    if (EVP_CipherUpdate(context.get(), output.data(), &written, input.data(),
                         static_cast<int>(input.size())) != 1) {
        OPENSSL_cleanse(output.data(), output.size());
        return std::nullopt;
    }
    int final_written = 0;
    if (EVP_CipherFinal_ex(context.get(), output.data() + written, &final_written) != 1) {
        OPENSSL_cleanse(output.data(), output.size());
        return std::nullopt;
    }
    output.resize(static_cast<std::size_t>(written) + static_cast<std::size_t>(final_written));
    return output;
}

} // namespace

Bytes RNCryptorV3::random_bytes(std::size_t count) {
    Bytes bytes(count);
    if (count == 0) {
        return bytes;
    }
    if (RAND_bytes(bytes.data(), static_cast<int>(count)) != 1) {
        return {};
    }
    return bytes;
}

Bytes RNCryptorV3::derive_key(const std::string& password, const Bytes& salt, int iterations) {
    Bytes key(key_size);
    if (PKCS5_PBKDF2_HMAC(password.data(), static_cast<int>(password.size()), salt.data(),
                          static_cast<int>(salt.size()), iterations, EVP_sha1(),
                          static_cast<int>(key.size()), key.data()) != 1) {
        return {};
    }
    return key;
}

Bytes RNCryptorV3::hmac_sha256(const Bytes& data, const Bytes& key) {
    Bytes mac(EVP_MAX_MD_SIZE);
    unsigned int length = 0;
    if (!HMAC(EVP_sha256(), key.data(), static_cast<int>(key.size()), data.data(), data.size(),
              mac.data(), &length)) {
        return {};
    }
    mac.resize(length);
    return mac;
}

Bytes RNCryptorV3::aes_encrypt(const Bytes& plaintext, const Bytes& key, const Bytes& iv) {
    return aes_run(true, plaintext, key, iv).value_or(Bytes{});
}

Bytes RNCryptorV3::aes_decrypt(const Bytes& ciphertext, const Bytes& key, const Bytes& iv) {
    return aes_run(false, ciphertext, key, iv).value_or(Bytes{});
}

bool RNCryptorV3::secure_equal(const Bytes& a, const Bytes& b) {
    if (a.size() != b.size()) {
        return false;
    }
    return a.empty() || CRYPTO_memcmp(a.data(), b.data(), a.size()) == 0;
}

Bytes RNCryptorV3::encrypt(const Bytes& plaintext, const std::string& password,
                           std::string* error) {
    // The order of the draws is fixed: encryption salt, HMAC salt, IV.
    Bytes encryption_salt = random_bytes(salt_size);
    Bytes hmac_salt = random_bytes(salt_size);
    Bytes iv = random_bytes(iv_size);
    if (encryption_salt.empty() || hmac_salt.empty() || iv.empty()) {
        set_error(error, "Unable to draw random bytes for the encryption.");
        return {};
    }
    return encrypt_with(plaintext, password, encryption_salt, hmac_salt, iv, error);
}

Bytes RNCryptorV3::encrypt_with(const Bytes& plaintext, const std::string& password,
                                const Bytes& encryption_salt, const Bytes& hmac_salt,
                                const Bytes& iv, std::string* error) {
    if (encryption_salt.size() != salt_size || hmac_salt.size() != salt_size ||
        iv.size() != iv_size) {
        set_error(error, "The salts must be 8 bytes and the IV 16 bytes long.");
        return {};
    }
    SecretBytes encryption_key(derive_key(password, encryption_salt));
    SecretBytes hmac_key(derive_key(password, hmac_salt));
    if (encryption_key.empty() || hmac_key.empty()) {
        set_error(error, "Unable to derive the keys from the password.");
        return {};
    }
    Bytes ciphertext = aes_encrypt(plaintext, encryption_key.bytes, iv);
    if (ciphertext.empty()) {
        set_error(error, "Unable to encrypt the data.");
        return {};
    }

    Bytes message;
    message.reserve(header_size + ciphertext.size() + hmac_size);
    message.push_back(version);
    message.push_back(options_password);
    message.insert(message.end(), encryption_salt.begin(), encryption_salt.end());
    message.insert(message.end(), hmac_salt.begin(), hmac_salt.end());
    message.insert(message.end(), iv.begin(), iv.end());
    message.insert(message.end(), ciphertext.begin(), ciphertext.end());

    Bytes mac = hmac_sha256(message, hmac_key.bytes);
    if (mac.size() != hmac_size) {
        set_error(error, "Unable to compute the authentication code of the data.");
        return {};
    }
    message.insert(message.end(), mac.begin(), mac.end());
    return message;
}

Bytes RNCryptorV3::decrypt(const Bytes& message, const std::string& password,
                           std::string* error) {
    if (message.size() < minimum_message_size) {
        set_error(error, "The encrypted data is too short: it is truncated or not encrypted.");
        return {};
    }
    if (message[0] != version || message[1] != options_password) {
        set_error(error, "The data is not in the supported encrypted format "
                         "(version 3, protected by a password).");
        return {};
    }

    const std::size_t ciphertext_size = message.size() - minimum_message_size;
    const std::size_t signed_size = header_size + ciphertext_size;
    Bytes encryption_salt = slice(message, 2, salt_size);
    Bytes hmac_salt = slice(message, 2 + salt_size, salt_size);
    Bytes iv = slice(message, 2 + 2 * salt_size, iv_size);
    Bytes ciphertext = slice(message, header_size, ciphertext_size);
    Bytes stored_mac = slice(message, signed_size, hmac_size);

    SecretBytes hmac_key(derive_key(password, hmac_salt));
    if (hmac_key.empty()) {
        set_error(error, "Unable to derive the keys from the password.");
        return {};
    }
    Bytes mac = hmac_sha256(slice(message, 0, signed_size), hmac_key.bytes);
    if (!secure_equal(mac, stored_mac)) {
        set_error(error, "Wrong password, or the encrypted data was altered or damaged.");
        return {};
    }

    SecretBytes encryption_key(derive_key(password, encryption_salt));
    if (encryption_key.empty()) {
        set_error(error, "Unable to derive the keys from the password.");
        return {};
    }
    std::optional<Bytes> plaintext = aes_run(false, ciphertext, encryption_key.bytes, iv);
    if (!plaintext) {
        set_error(error, "The encrypted data is damaged: its content does not decrypt.");
        return {};
    }
    return std::move(*plaintext);
}

} // namespace Ostrel::Services
