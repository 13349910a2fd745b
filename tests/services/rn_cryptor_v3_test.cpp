#include "services/rn_cryptor_v3.hpp"

#include <gtest/gtest.h>

#include <cctype>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

namespace {

using Ostrel::Services::RNCryptorV3;
using Bytes = RNCryptorV3::Bytes;

// The published vector files of the format, copied next to this test.
std::filesystem::path vector_file(const char* name) {
    return std::filesystem::path(OSTREL_TESTS_SOURCE_DIR) / "services" / "data" / "rncryptor-v3" / name;
}

using Vector = std::map<std::string, std::string>;

std::string trim(const std::string& text) {
    std::size_t begin = 0;
    std::size_t end = text.size();
    while (begin < end && std::isspace(static_cast<unsigned char>(text[begin]))) {
        ++begin;
    }
    while (end > begin && std::isspace(static_cast<unsigned char>(text[end - 1]))) {
        --end;
    }
    return text.substr(begin, end - begin);
}

// Reads "key: value" blocks separated by blank lines; "#" lines are comments.
std::vector<Vector> read_vectors(const char* name) {
    std::ifstream input(vector_file(name));
    EXPECT_TRUE(input.good()) << "cannot read " << vector_file(name);
    std::vector<Vector> vectors;
    Vector current;
    std::string line;
    auto flush = [&] {
        if (!current.empty()) {
            vectors.push_back(current);
            current.clear();
        }
    };
    while (std::getline(input, line)) {
        if (!line.empty() && line[0] == '#') {
            continue;
        }
        if (trim(line).empty()) {
            flush();
            continue;
        }
        auto colon = line.find(':');
        if (colon == std::string::npos) {
            ADD_FAILURE() << "unreadable vector line: " << line;
            continue;
        }
        current[trim(line.substr(0, colon))] = trim(line.substr(colon + 1));
    }
    flush();
    return vectors;
}

Bytes hex(const std::string& text) {
    std::string digits;
    for (char c : text) {
        if (!std::isspace(static_cast<unsigned char>(c))) {
            digits += c;
        }
    }
    Bytes bytes;
    for (std::size_t i = 0; i + 1 < digits.size(); i += 2) {
        bytes.push_back(static_cast<std::uint8_t>(std::stoi(digits.substr(i, 2), nullptr, 16)));
    }
    EXPECT_EQ(digits.size() % 2, 0u) << text;
    return bytes;
}

Bytes bytes_of(const std::string& text) {
    return Bytes(text.begin(), text.end());
}

TEST(RNCryptorV3Vectors, KeyDerivationMatchesEveryPublishedVector) {
    auto vectors = read_vectors("kdf_short");
    ASSERT_EQ(vectors.size(), 6u);
    for (const auto& v : vectors) {
        SCOPED_TRACE(v.at("title"));
        ASSERT_EQ(v.at("version"), "3");
        Bytes key = RNCryptorV3::derive_key(v.at("password"), hex(v.at("salt_hex")),
                                            std::stoi(v.at("iterations")));
        EXPECT_EQ(key, hex(v.at("key_hex")));
    }
}

TEST(RNCryptorV3Vectors, PasswordMessagesMatchInBothDirections) {
    auto vectors = read_vectors("password");
    ASSERT_EQ(vectors.size(), 5u);
    for (const auto& v : vectors) {
        SCOPED_TRACE(v.at("title"));
        ASSERT_EQ(v.at("version"), "3");
        const Bytes plaintext = hex(v.at("plaintext_hex"));
        const Bytes message = hex(v.at("ciphertext_hex"));

        std::string error;
        Bytes made = RNCryptorV3::encrypt_with(plaintext, v.at("password"),
                                               hex(v.at("enc_salt_hex")),
                                               hex(v.at("hmac_salt_hex")), hex(v.at("iv_hex")),
                                               &error);
        EXPECT_EQ(made, message) << error;

        error.clear();
        EXPECT_EQ(RNCryptorV3::decrypt(message, v.at("password"), &error), plaintext);
        EXPECT_EQ(error, "");
    }
}

TEST(RNCryptorV3, MessageSizeFollowsThePadding) {
    struct Case {
        std::size_t plaintext_size;
        std::size_t message_size;
    };
    for (auto c : {Case{0, 82}, Case{1, 82}, Case{15, 82}, Case{16, 98}, Case{17, 98},
                   Case{100, 178}}) {
        SCOPED_TRACE(c.plaintext_size);
        Bytes plaintext(c.plaintext_size, 'x');
        Bytes message = RNCryptorV3::encrypt(plaintext, "secret");
        ASSERT_EQ(message.size(), c.message_size);
        EXPECT_EQ(message[0], 3);
        EXPECT_EQ(message[1], 1);
        EXPECT_EQ(RNCryptorV3::decrypt(message, "secret"), plaintext);
    }
}

TEST(RNCryptorV3, FreshSaltsAndIvMakeEveryMessageDifferent) {
    const Bytes plaintext = bytes_of("[{\"name\":\"production\"}]");
    Bytes first = RNCryptorV3::encrypt(plaintext, "pässword");
    Bytes second = RNCryptorV3::encrypt(plaintext, "pässword");
    ASSERT_FALSE(first.empty());
    EXPECT_NE(first, second);
    // Salts and IV (bytes 2 to 33) all differ.
    EXPECT_NE(Bytes(first.begin() + 2, first.begin() + 10), Bytes(second.begin() + 2, second.begin() + 10));
    EXPECT_NE(Bytes(first.begin() + 10, first.begin() + 18), Bytes(second.begin() + 10, second.begin() + 18));
    EXPECT_NE(Bytes(first.begin() + 18, first.begin() + 34), Bytes(second.begin() + 18, second.begin() + 34));
    EXPECT_EQ(RNCryptorV3::decrypt(first, "pässword"), plaintext);
    EXPECT_EQ(RNCryptorV3::decrypt(second, "pässword"), plaintext);
}

TEST(RNCryptorV3, EmptyPasswordAndBinaryPlaintextRoundTrip) {
    Bytes plaintext;
    for (int i = 0; i < 256; ++i) {
        plaintext.push_back(static_cast<std::uint8_t>(i));
    }
    Bytes message = RNCryptorV3::encrypt(plaintext, "");
    ASSERT_EQ(message.size(), 66u + 272u);
    EXPECT_EQ(RNCryptorV3::decrypt(message, ""), plaintext);
    std::string error;
    EXPECT_TRUE(RNCryptorV3::decrypt(message, " ", &error).empty());
    EXPECT_EQ(error, "Wrong password, or the encrypted data was altered or damaged.");
}

TEST(RNCryptorV3, WrongPasswordIsReported) {
    Bytes message = RNCryptorV3::encrypt(bytes_of("data"), "right");
    for (const char* wrong : {"Right", "right ", "", "righ"}) {
        SCOPED_TRACE(wrong);
        std::string error;
        EXPECT_TRUE(RNCryptorV3::decrypt(message, wrong, &error).empty());
        EXPECT_EQ(error, "Wrong password, or the encrypted data was altered or damaged.");
    }
}

TEST(RNCryptorV3, EveryAlteredByteFailsTheCheck) {
    // A fixed message from the published vectors: 17 bytes of plaintext.
    const Bytes original = RNCryptorV3::encrypt_with(
        bytes_of("seventeen bytes!!"), "thepassword", hex("0001020304050607"),
        hex("0102030405060708"), hex("02030405060708090a0b0c0d0e0f0001"));
    ASSERT_EQ(original.size(), 98u);
    for (std::size_t i = 0; i < original.size(); ++i) {
        SCOPED_TRACE(i);
        Bytes altered = original;
        altered[i] ^= 0x01;
        std::string error;
        EXPECT_TRUE(RNCryptorV3::decrypt(altered, "thepassword", &error).empty());
        if (i < 2) {
            EXPECT_EQ(error, "The data is not in the supported encrypted format "
                             "(version 3, protected by a password).");
        } else {
            EXPECT_EQ(error, "Wrong password, or the encrypted data was altered or damaged.");
        }
    }
}

TEST(RNCryptorV3, TruncatedAndForeignMessagesAreRefused) {
    const Bytes message = RNCryptorV3::encrypt(bytes_of("payload"), "pw");
    ASSERT_EQ(message.size(), 82u);
    const std::string too_short =
        "The encrypted data is too short: it is truncated or not encrypted.";
    const std::string foreign =
        "The data is not in the supported encrypted format (version 3, protected by a password).";
    const std::string altered = "Wrong password, or the encrypted data was altered or damaged.";

    struct Case {
        const char* what;
        Bytes input;
        std::string error;
    };
    Bytes version2 = message;
    version2[0] = 2;
    Bytes raw_key = message;
    raw_key[1] = 0;
    std::vector<Case> cases = {
        {"empty", {}, too_short},
        {"65 bytes", Bytes(message.begin(), message.begin() + 65), too_short},
        {"header only", Bytes(message.begin(), message.begin() + 34), too_short},
        {"last byte cut", Bytes(message.begin(), message.end() - 1), altered},
        {"HMAC cut off", Bytes(message.begin(), message.end() - 32), too_short},
        {"trailing byte", [&] { Bytes b = message; b.push_back(0); return b; }(), altered},
        {"version 2", version2, foreign},
        {"raw key message", raw_key, foreign},
        {"plain text", bytes_of(std::string(100, 'a')), foreign},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        std::string error;
        EXPECT_TRUE(RNCryptorV3::decrypt(c.input, "pw", &error).empty());
        EXPECT_EQ(error, c.error);
    }
}

TEST(RNCryptorV3, AuthenticMessageWithoutValidCiphertextFailsAtTheCipher) {
    const Bytes hmac_salt = hex("0102030405060708");
    const Bytes hmac_key = RNCryptorV3::derive_key("pw", hmac_salt);

    // 66 bytes: a correct HMAC over a header with no ciphertext at all.
    Bytes header = {3, 1};
    Bytes enc_salt = hex("0807060504030201");
    header.insert(header.end(), enc_salt.begin(), enc_salt.end());
    header.insert(header.end(), hmac_salt.begin(), hmac_salt.end());
    Bytes iv(16, 7);
    header.insert(header.end(), iv.begin(), iv.end());

    auto sign = [&](Bytes body) {
        Bytes mac = RNCryptorV3::hmac_sha256(body, hmac_key);
        body.insert(body.end(), mac.begin(), mac.end());
        return body;
    };
    const std::string damaged = "The encrypted data is damaged: its content does not decrypt.";

    std::string error;
    Bytes empty_body = sign(header);
    ASSERT_EQ(empty_body.size(), 66u);
    EXPECT_TRUE(RNCryptorV3::decrypt(empty_body, "pw", &error).empty());
    EXPECT_EQ(error, damaged);

    // A ciphertext that is no multiple of the block size.
    Bytes odd = header;
    odd.insert(odd.end(), 5, 0xAB);
    error.clear();
    EXPECT_TRUE(RNCryptorV3::decrypt(sign(odd), "pw", &error).empty());
    EXPECT_EQ(error, damaged);

    // A full block whose padding is wrong: a plaintext block ending in 0x00.
    const Bytes enc_key = RNCryptorV3::derive_key("pw", enc_salt);
    Bytes two_blocks = RNCryptorV3::aes_encrypt(Bytes(16, 0), enc_key, iv);
    ASSERT_EQ(two_blocks.size(), 32u);
    Bytes bad_padding = header;
    bad_padding.insert(bad_padding.end(), two_blocks.begin(), two_blocks.begin() + 16);
    error.clear();
    EXPECT_TRUE(RNCryptorV3::decrypt(sign(bad_padding), "pw", &error).empty());
    EXPECT_EQ(error, damaged);
}

TEST(RNCryptorV3, SecureEqualComparesLengthAndEveryByte) {
    const Bytes a(32, 0x5A);
    Bytes first_differs = a;
    first_differs[0] = 0;
    Bytes last_differs = a;
    last_differs[31] = 0;
    EXPECT_TRUE(RNCryptorV3::secure_equal(a, a));
    EXPECT_TRUE(RNCryptorV3::secure_equal({}, {}));
    EXPECT_FALSE(RNCryptorV3::secure_equal(a, first_differs));
    EXPECT_FALSE(RNCryptorV3::secure_equal(a, last_differs));
    EXPECT_FALSE(RNCryptorV3::secure_equal(a, Bytes(a.begin(), a.end() - 1)));
    EXPECT_FALSE(RNCryptorV3::secure_equal({}, a));
}

TEST(RNCryptorV3, AesRefusesBadSizes) {
    const Bytes key(32, 1);
    const Bytes iv(16, 2);
    EXPECT_TRUE(RNCryptorV3::aes_encrypt(bytes_of("x"), Bytes(31, 1), iv).empty());
    EXPECT_TRUE(RNCryptorV3::aes_encrypt(bytes_of("x"), key, Bytes(15, 2)).empty());
    EXPECT_TRUE(RNCryptorV3::aes_decrypt({}, key, iv).empty());
    EXPECT_TRUE(RNCryptorV3::aes_decrypt(Bytes(17, 0), key, iv).empty());
    EXPECT_EQ(RNCryptorV3::aes_decrypt(RNCryptorV3::aes_encrypt(bytes_of("x"), key, iv), key, iv),
              bytes_of("x"));
    EXPECT_EQ(RNCryptorV3::random_bytes(24).size(), 24u);
    EXPECT_NE(RNCryptorV3::random_bytes(16), RNCryptorV3::random_bytes(16));
}

} // namespace
