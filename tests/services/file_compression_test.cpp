#include "services/file_compression.hpp"

#include "support/test_env.hpp"

#include <giomm/error.h>
#include <giomm/init.h>
#include <glib.h>
#include <glib/gstdio.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

namespace {

using Ostrel::Services::FileCompression;

class FileCompressionTest : public ::testing::Test {
protected:
    void SetUp() override {
        Gio::init();
        dir_ = std::filesystem::temp_directory_path() / Ostrel::Test::unique_name("ostrel-gzip");
        std::filesystem::create_directories(dir_);
    }
    void TearDown() override {
        std::error_code ignored;
        std::filesystem::remove_all(dir_, ignored);
    }

    Glib::RefPtr<Gio::File> file(const std::string& name) const {
        return Gio::File::create_for_path((dir_ / name).string());
    }

    Glib::RefPtr<Gio::File> write_plain(const std::string& name, const std::string& bytes) const {
        std::ofstream out(dir_ / name, std::ios::binary);
        out << bytes;
        return file(name);
    }

    Glib::RefPtr<Gio::File> write_gzip(const std::string& name, const std::string& bytes) const {
        auto target = file(name);
        auto stream = FileCompression::create_output(target, true);
        gsize written = 0;
        stream->write_all(bytes.data(), bytes.size(), written);
        stream->close();
        return target;
    }

    static std::string read_all(const Glib::RefPtr<Gio::InputStream>& stream) {
        std::string text;
        char block[1000];
        gssize got;
        while ((got = stream->read(block, sizeof block)) > 0) {
            text.append(block, static_cast<std::size_t>(got));
        }
        return text;
    }

    std::filesystem::path dir_;
};

TEST_F(FileCompressionTest, SignatureDecidesAndNamesDoNot) {
    struct Case {
        const char* name;
        std::string content;
        bool gzip;
    };
    for (const auto& c : {Case{"empty.gz", "", false}, Case{"one.gz", "\x1f", false},
                          Case{"plain.sql.gz", "SELECT 1;", false},
                          Case{"magic-only", "\x1f\x8b", true},
                          Case{"reversed", "\x8b\x1f rest", false}}) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(FileCompression::is_gzip(write_plain(c.name, c.content)), c.gzip);
    }
    // A gzip file without the ".gz" ending.
    EXPECT_TRUE(FileCompression::is_gzip(write_gzip("dump.sql", "SELECT 2;")));
}

TEST_F(FileCompressionTest, ReadTextGivesTheSameTextForPlainAndCompressed) {
    std::string content;
    for (int i = 0; i < 5000; ++i) {
        content += "INSERT INTO t VALUES (" + std::to_string(i) + ", 'é');\n";
    }
    EXPECT_EQ(FileCompression::read_text(write_plain("plain.gz", content)), content);
    EXPECT_EQ(FileCompression::read_text(write_gzip("packed.sql", content)), content);
    EXPECT_EQ(read_all(FileCompression::open_input(file("packed.sql"))), content);
    EXPECT_EQ(read_all(FileCompression::open_input(file("plain.gz"))), content);
    EXPECT_EQ(FileCompression::read_text(write_plain("empty", "")), "");
    EXPECT_EQ(FileCompression::read_text(write_gzip("empty-packed", "")), "");
}

TEST_F(FileCompressionTest, ReadTextEndsAtTheFirstZeroByte) {
    const std::string content("before\0after", 12);
    EXPECT_EQ(FileCompression::read_text(write_plain("zero.txt", content)), "before");
    EXPECT_EQ(FileCompression::read_text(write_gzip("zero.gz", content)), "before");
}

TEST_F(FileCompressionTest, CompressedOutputHasNoNameOrTime) {
    auto target = write_gzip("header.out", "data");
    std::string raw = Ostrel::Test::read_file((dir_ / "header.out").string());
    ASSERT_GE(raw.size(), 10u);
    EXPECT_EQ(static_cast<unsigned char>(raw[0]), 0x1f);
    EXPECT_EQ(static_cast<unsigned char>(raw[1]), 0x8b);
    EXPECT_EQ(raw[3], 0) << "no flags: no file name or comment stored";
    EXPECT_EQ(raw.substr(4, 4), std::string(4, '\0')) << "no modification time stored";
}

TEST_F(FileCompressionTest, DamagedGzipFailsWhenRead) {
    auto fake = write_plain("fake.txt", "\x1f\x8b this is not compressed at all");
    EXPECT_TRUE(FileCompression::is_gzip(fake));
    try {
        FileCompression::read_text(fake);
        FAIL() << "damaged data was read";
    } catch (const Gio::Error& error) {
        EXPECT_EQ(error.code(), Gio::Error::INVALID_DATA) << error.what();
    }

    // A truncated compressed file.
    std::string packed = Ostrel::Test::read_file(
        write_gzip("whole.gz", std::string(100000, 'q'))->get_path());
    auto cut = write_plain("cut.gz", packed.substr(0, packed.size() / 2));
    EXPECT_THROW(FileCompression::read_text(cut), Glib::Error);
}

TEST_F(FileCompressionTest, CompressionBombIsRefusedPastTheLimit) {
    // 8 MiB of zeros pack into a few kilobytes.
    const std::string zeros(8 * 1024 * 1024, '0');
    auto bomb = write_gzip("bomb.json", zeros);
    ASSERT_LT(std::filesystem::file_size(dir_ / "bomb.json"), 64u * 1024u);

    try {
        FileCompression::read_text(bomb, 1024 * 1024);
        FAIL() << "the bomb was read";
    } catch (const Gio::Error& error) {
        EXPECT_EQ(error.code(), Gio::Error::MESSAGE_TOO_LARGE);
        EXPECT_EQ(error.what(), "The compressed file \"" + bomb->get_parse_name() +
                                    "\" expands to more than 1.0 MiB and was not read.");
    }

    // Right at the limit it is still read; plain files are not limited.
    EXPECT_EQ(FileCompression::read_text(bomb, zeros.size()).size(), zeros.size());
    EXPECT_EQ(FileCompression::read_text(write_plain("big.txt", zeros), 1024).size(), zeros.size());
    EXPECT_GE(FileCompression::default_text_limit, std::size_t{64} * 1024 * 1024);
}

TEST_F(FileCompressionTest, CreateOutputRefusesAnExistingFile) {
    auto existing = write_plain("keep.csv", "original");
    for (bool gzip : {false, true}) {
        try {
            FileCompression::create_output(existing, gzip);
            FAIL() << "an existing file was replaced";
        } catch (const Gio::Error& error) {
            EXPECT_EQ(error.code(), Gio::Error::EXISTS);
        }
    }
    EXPECT_EQ(Ostrel::Test::read_file(existing->get_path()), "original");

    auto plain = FileCompression::create_output(file("new.csv"), false);
    gsize written = 0;
    plain->write_all("a,b\n", 4, written);
    plain->close();
    EXPECT_EQ(Ostrel::Test::read_file(file("new.csv")->get_path()), "a,b\n");
}

TEST_F(FileCompressionTest, DecompressRewindsAStreamThatWasRead) {
    const std::string content = "line one\nline two\n";
    for (auto target : {write_plain("plain.csv", content), write_gzip("packed.csv", content)}) {
        SCOPED_TRACE(target->get_basename());
        auto stream = target->read();
        read_all(stream); // to its end
        EXPECT_EQ(read_all(FileCompression::decompress(stream)), content);
        // And again, from a stream at its start.
        auto fresh = target->read();
        EXPECT_EQ(read_all(FileCompression::decompress(fresh)), content);
    }
}

TEST_F(FileCompressionTest, MissingFileIsGiosNotFound) {
    auto missing = file("absent.sql");
    for (int operation = 0; operation < 3; ++operation) {
        SCOPED_TRACE(operation);
        try {
            if (operation == 0) {
                FileCompression::is_gzip(missing);
            } else if (operation == 1) {
                FileCompression::open_input(missing);
            } else {
                FileCompression::read_text(missing);
            }
            FAIL() << "a missing file was opened";
        } catch (const Gio::Error& error) {
            EXPECT_EQ(error.code(), Gio::Error::NOT_FOUND);
        }
    }
}

} // namespace
