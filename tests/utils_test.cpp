#include "utils.hpp"

#include "support/test_env.hpp"

#include <glib/gstdio.h>
#include <gtest/gtest.h>

#include <cstdint>

namespace {

using Ostrel::Utils;

TEST(UtilsTest, NullOrEmptyTreatsAbsentAndEmptyAlike)
{
    EXPECT_TRUE(Utils::is_string_null_or_empty(std::optional<std::string>()));
    EXPECT_TRUE(Utils::is_string_null_or_empty(std::optional<std::string>("")));
    EXPECT_FALSE(Utils::is_string_null_or_empty(std::optional<std::string>(" ")));
    EXPECT_TRUE(Utils::is_string_null_or_empty(static_cast<const char*>(nullptr)));
    EXPECT_TRUE(Utils::is_string_null_or_empty(""));
    EXPECT_FALSE(Utils::is_string_null_or_empty("x"));
    EXPECT_TRUE(Utils::is_string_null_or_empty(std::string()));
    EXPECT_FALSE(Utils::is_string_null_or_empty(std::string(1, '\0')));
}

} // namespace

namespace {

using Ostrel::Utils;

TEST(UtilsEnvironmentTest, AppImageFollowsThePresenceOfTheVariable)
{
    const char* saved = g_getenv("APPIMAGE");
    std::string kept = saved ? saved : "";
    g_unsetenv("APPIMAGE");
    EXPECT_FALSE(Utils::is_running_in_appimage());
    g_setenv("APPIMAGE", "", TRUE);
    EXPECT_TRUE(Utils::is_running_in_appimage());
    if (saved) {
        g_setenv("APPIMAGE", kept.c_str(), TRUE);
    } else {
        g_unsetenv("APPIMAGE");
    }
}

TEST(UtilsEnvironmentTest, ArchitectureIsTheMachineName)
{
    std::string arch = Utils::get_architecture();
    EXPECT_FALSE(arch.empty());
    EXPECT_EQ(arch.find(' '), std::string::npos);
}

TEST(UtilsEnvironmentTest, DistroFromOsReleaseText)
{
    struct Case {
        const char* text;
        const char* distro;
    };
    const Case cases[] = {
        {"NAME=\"Debian GNU/Linux\"\nID=debian\n", "debian"},
        {"ID=ubuntu\nID_LIKE=debian\n", "debian"},
        {"ID=linuxmint\nID_LIKE=debian\n", "debian"},
        {"ID=fedora\nVERSION_ID=39\n", "fedora"},
        {"ID=\"rocky\"\nID_LIKE=fedora\n", "fedora"},
        {"ID=\"centos\"\n", "centos"},
        {"ID=centos\n", "centos"},
        // A quoted ID_LIKE list matches none of the tests.
        {"ID=pop\nID_LIKE=\"ubuntu debian\"\n", "unknown"},
        {"ID=arch\n", "unknown"},
        {"", "unknown"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(Utils::distro_of_os_release(c.text), c.distro) << c.text;
    }
    std::string current = Utils::get_current_distro();
    EXPECT_TRUE(current == "debian" || current == "fedora" || current == "centos" || current == "unknown");
}

TEST(UtilsProcessTest, ReturnOutputPrefersStandardOutput)
{
    EXPECT_EQ(Utils::return_output("echo 'a b'"), std::optional<std::string>("a b\n"));
    // Only standard error: that text is the answer.
    EXPECT_EQ(Utils::return_output("sh -c 'echo oops >&2'"), std::optional<std::string>("oops\n"));
    // Both: standard output wins.
    EXPECT_EQ(Utils::return_output("sh -c 'echo out; echo err >&2; exit 3'"), std::optional<std::string>("out\n"));
    EXPECT_EQ(Utils::return_output("true"), std::optional<std::string>(""));
    EXPECT_EQ(Utils::return_output("ostrel-no-such-program-here"), std::nullopt);
    // The line is split by quoting rules; no shell interprets it.
    EXPECT_EQ(Utils::return_output("echo $HOME;"), std::optional<std::string>("$HOME;\n"));
}

TEST(UtilsProcessTest, ExistsProbesOnlyTheFirstWord)
{
    EXPECT_FALSE(Utils::exists(std::nullopt));
    EXPECT_FALSE(Utils::exists(std::string()));
    EXPECT_TRUE(Utils::exists(std::string("sh")));
    EXPECT_TRUE(Utils::exists(std::string("sh --wait --")));
    EXPECT_FALSE(Utils::exists(std::string("ostrel-no-such-program-here")));
}

TEST(UtilsProcessTest, ExistsHandsTheWordToTheShellQuoted)
{
    std::string marker = std::string(g_get_tmp_dir()) + "/" + Ostrel::Test::unique_name("ostrel_exists");
    std::string probe = "true;touch${IFS}" + marker;
    EXPECT_FALSE(Utils::exists(probe));
    EXPECT_FALSE(g_file_test(marker.c_str(), G_FILE_TEST_EXISTS));
    g_unlink(marker.c_str());
}

TEST(UtilsProcessTest, AvailableTakesTheFirstPresentEntryWhole)
{
    EXPECT_EQ(Utils::get_available({"ostrel-missing-one", "sh -c true", "ls"}, "fallback"), "sh -c true");
    EXPECT_EQ(Utils::get_available({"ostrel-missing-one", "ostrel-missing-two"}, "fallback"), "fallback");
    EXPECT_EQ(Utils::get_available({}, "fallback"), "fallback");
    EXPECT_FALSE(Utils::determine_terminal().empty());
}

TEST(UtilsProcessTest, TerminalCommandPrefixes)
{
    EXPECT_EQ(Utils::get_terminal_command("gnome-terminal"), "gnome-terminal --wait --");
    EXPECT_EQ(Utils::get_terminal_command("ptyxis"), "ptyxis --");
    EXPECT_EQ(Utils::get_terminal_command("konsole"), "konsole -e");
    EXPECT_EQ(Utils::get_terminal_command("xterm"), "xterm -e");
    EXPECT_EQ(Utils::get_terminal_command("mate-terminal"), "");
    EXPECT_EQ(Utils::get_terminal_command("XTerm"), "");
}

TEST(UtilsProcessTest, MysqldumpFlavourFollowsItsVersionText)
{
    auto version = Utils::return_output("mysqldump --version");
    bool mariadb = Utils::is_mysqldump_mariadb_based();
    if (version) {
        EXPECT_EQ(mariadb, version->find("MariaDB") != std::string::npos) << *version;
    } else {
        EXPECT_FALSE(mariadb);
    }
}

TEST(UtilsBytesTest, HexRoundTrips)
{
    EXPECT_EQ(Utils::binary_to_hex({0x00, 0xAB}), std::optional<std::string>("00AB"));
    EXPECT_EQ(Utils::binary_to_hex({0xFF, 0x10, 0x7f}), std::optional<std::string>("FF107F"));
    EXPECT_EQ(Utils::binary_to_hex({}), std::nullopt);

    EXPECT_EQ(Utils::hex_to_binary("0aFfz"), (std::vector<uint8_t>{0x0A, 0xFF}));
    EXPECT_EQ(Utils::hex_to_binary("zz"), (std::vector<uint8_t>{0x00}));
    EXPECT_EQ(Utils::hex_to_binary("g1"), (std::vector<uint8_t>{0x01}));
    EXPECT_EQ(Utils::hex_to_binary(""), std::vector<uint8_t>{});
    EXPECT_EQ(Utils::hex_to_binary("7"), std::vector<uint8_t>{});

    std::vector<uint8_t> all(256);
    for (int i = 0; i < 256; ++i) {
        all[i] = static_cast<uint8_t>(i);
    }
    EXPECT_EQ(Utils::hex_to_binary(*Utils::binary_to_hex(all)), all);
}

TEST(UtilsBytesTest, ValidUtf8FromBytes)
{
    struct Case {
        std::string bytes;
        std::string text;
    };
    const Case cases[] = {
        {"ab\xFF" "c", "abc"},
        {std::string("a\0b", 3), "a"},
        {"a\xE2\x82", "a"},                      // truncated three-byte sequence
        {"\xE2\x82\xAC!", "\xE2\x82\xAC!"},       // euro sign kept
        {"x\xED\xA0\x80y", "xy"},                 // surrogate dropped
        {"x\xF4\x90\x80\x80y", "xy"},             // above U+10FFFF dropped
        {"\xC3\xA9t\xC3\xA9", "\xC3\xA9t\xC3\xA9"}, // été
        {"\x80\xBF" "ok", "ok"},                  // stray continuation bytes
        {"\xC3(z", "z"},                          // bad continuation drops the pair
        {"", ""},
    };
    for (const auto& c : cases) {
        auto data = reinterpret_cast<const uint8_t*>(c.bytes.data());
        std::string got = Utils::get_valid_utf8_string_from_bytes(data, c.bytes.size());
        EXPECT_EQ(got, c.text);
        EXPECT_TRUE(g_utf8_validate(got.data(), static_cast<gssize>(got.size()), nullptr));
    }
    EXPECT_EQ(Utils::get_valid_utf8_string_from_bytes(nullptr, 5), "");
}

TEST(UtilsTextTest, StripCharAndString)
{
    for (gunichar dropped : {'"', '\'', '(', ')', '[', ']', '`'}) {
        EXPECT_EQ(Utils::strip_char(dropped), 0u) << static_cast<char>(dropped);
    }
    EXPECT_EQ(Utils::strip_char('A'), static_cast<gunichar>('a'));
    EXPECT_EQ(Utils::strip_char(0x00C9), 0x00E9u); // É -> é
    EXPECT_EQ(Utils::strip_char('{'), static_cast<gunichar>('{'));

    EXPECT_EQ(Utils::strip_string("`Order Items`"), "order items");
    EXPECT_EQ(Utils::strip_string("[dbo].[Users]"), "dbo.users");
    EXPECT_EQ(Utils::strip_string("\"Ünïcode\"('x')"), "ünïcodex");
    EXPECT_EQ(Utils::strip_string(""), "");
}

TEST(UtilsTextTest, TrimSpacesEndAndLeadingZeroes)
{
    EXPECT_EQ(Utils::trim_spaces_end("abc \t \t"), "abc");
    EXPECT_EQ(Utils::trim_spaces_end("abc\t \n"), "abc\t \n");
    EXPECT_EQ(Utils::trim_spaces_end("   "), "");
    EXPECT_EQ(Utils::trim_spaces_end("  a"), "  a");

    struct Case {
        const char* in;
        const char* out;
    };
    const Case cases[] = {
        {"007", "7"}, {"000", "0"}, {"00.5", "0.5"}, {"0.25", "0.25"},
        {"-007", "-007"}, {"0", "0"}, {"", ""}, {"100", "100"}, {"0x1", "x1"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(Utils::remove_leading_zeroes(c.in), c.out) << c.in;
    }
}

TEST(UtilsTextTest, DeduplicateAndReverse)
{
    EXPECT_EQ(Utils::deduplicate_array({"b", "a", "b", "A", "a", ""}),
              (std::vector<std::string>{"b", "a", "A", ""}));
    EXPECT_EQ(Utils::array_reverse({"1", "2", "3"}), (std::vector<std::string>{"3", "2", "1"}));
    EXPECT_TRUE(Utils::array_reverse({}).empty());
}

TEST(UtilsTextTest, SizesAndBytes)
{
    EXPECT_EQ(Utils::get_formatted_size_string(1536.0f), "  1.50  KB");
    EXPECT_EQ(Utils::get_formatted_size_string(0.0f), "  0.00  B");
    EXPECT_EQ(Utils::get_formatted_size_string(1023.0f), "  1023.00  B");
    EXPECT_EQ(Utils::get_formatted_size_string(1099511627776.0f), "  1.00  TB");
    EXPECT_EQ(Utils::get_formatted_size_string(1125899906842624.0f), "  1024.00  TB");

    struct Case {
        int64_t bytes;
        const char* text;
    };
    const Case cases[] = {
        {0, "0 B"}, {1023, "1023 B"}, {1024, "1.0 KB"}, {1536, "1.5 KB"},
        {1048575, "1024.0 KB"}, {1048576, "1.0 MB"}, {1073741824, "1.0 GB"},
        {-5, "-5 B"}, {INT64_C(5) * 1073741824 * 1024, "5120.0 GB"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(Utils::format_bytes(c.bytes), c.text) << c.bytes;
    }
}

TEST(UtilsTextTest, MonthNames)
{
    EXPECT_EQ(Utils::month_to_string(1), "January");
    EXPECT_EQ(Utils::month_to_string(12), "December");
    EXPECT_EQ(Utils::month_to_string(0), "");
    EXPECT_EQ(Utils::month_to_string(13), "");
    for (int m = 1; m <= 12; ++m) {
        EXPECT_EQ(Utils::month_from_string(Utils::month_to_string(m)), m);
    }
    EXPECT_EQ(Utils::month_from_string("january"), 0);
    EXPECT_EQ(Utils::month_from_string(""), 0);
}

TEST(UtilsValuesTest, OrDefaultString)
{
    EXPECT_EQ(Ostrel::get_or_default_string(std::nullopt, "d"), "d");
    EXPECT_EQ(Ostrel::get_or_default_string(std::string(), "d"), "d");
    EXPECT_EQ(Ostrel::get_or_default_string(std::string(" "), "d"), " ");
    EXPECT_EQ(Ostrel::get_or_default_string(std::string("v"), "d"), "v");
}

TEST(UtilsValuesTest, OrDefaultIntReadsWholeTextOnly)
{
    struct Case {
        std::optional<std::string> text;
        int value;
    };
    const Case cases[] = {
        {std::nullopt, -1}, {"", -1}, {"8080", 8080}, {"0x1F90", -1}, {"0X1f90", -1},
        {"010", 10}, {"0080", 80}, {" 42", 42}, {"-17", -17}, {"+5", 5}, {"42 ", -1}, {"4e3", -1},
        {"80a", -1}, {"99999999999", -1}, {"2147483647", 2147483647}, {"-2147483648", INT32_MIN},
        {"2147483648", -1}, {"08", 8}, {"-", -1}, {std::string("80\0" "1", 4), -1},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(Ostrel::get_or_default_int(c.text, -1), c.value) << c.text.value_or("(absent)");
    }
}

TEST(UtilsValuesTest, IntcmpReversesWithAsc)
{
    EXPECT_EQ(Ostrel::intcmp(1, 2, false), -1);
    EXPECT_EQ(Ostrel::intcmp(1, 2, true), 1);
    EXPECT_EQ(Ostrel::intcmp(2, 1, false), 1);
    EXPECT_EQ(Ostrel::intcmp(2, 1, true), -1);
    EXPECT_EQ(Ostrel::intcmp(3, 3, false), 0);
    EXPECT_EQ(Ostrel::intcmp(3, 3, true), 0);
    EXPECT_EQ(Ostrel::intcmp(INT32_MIN, INT32_MAX, false), -1);
}

TEST(UtilsColorTest, PresetsAndDefaults)
{
    EXPECT_EQ(Utils::get_preset_connection_colors(false),
              (std::vector<std::string>{"rgb(218,235,194)", "rgb(194,194,194)", "rgb(189,204,244)",
                                        "rgb(248,247,189)", "rgb(255,215,212)"}));
    EXPECT_EQ(Utils::get_preset_connection_colors(true),
              (std::vector<std::string>{"rgb(0,127,61)", "rgb(104,107,111)", "rgb(0,83,146)",
                                        "rgb(163,121,62)", "rgb(109,0,0)"}));
    // No setting service: the light look.
    EXPECT_FALSE(Ostrel::is_dark_theme());
    EXPECT_EQ(Utils::get_default_connection_color(), "rgb(248,248,248)");
}

TEST(UtilsColorTest, SwapPresetPairsRowsExactly)
{
    struct Case {
        std::optional<std::string> color;
        bool to_dark;
        std::optional<std::string> swapped;
    };
    const Case cases[] = {
        {"rgb(248,247,194)", true, "rgb(156,123,69)"},  // legacy row
        {"rgb(156,123,69)", false, "rgb(248,247,194)"},
        {"rgb(104,107,111)", false, "rgb(194,194,194)"},
        {"rgb(194,194,194)", true, "rgb(104,107,111)"},
        {"rgb(218,235,194)", true, "rgb(0,127,61)"},
        {"rgb(99,17,7)", false, "rgb(248,217,213)"},
        {"rgb(248,248,248)", true, std::nullopt},
        {"rgb(248,248,248)", false, std::nullopt},
        {"rgb(0,127,61)", true, std::nullopt},           // already dark
        {"rgb(218, 235, 194)", true, std::nullopt},      // blanks: not the preset text
        {"", true, std::nullopt},
        {std::nullopt, false, std::nullopt},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(Utils::swap_preset_connection_color(c.color, c.to_dark), c.swapped)
            << c.color.value_or("(absent)") << " to_dark=" << c.to_dark;
    }
}

TEST(UtilsColorTest, RgbaTextToUrlHex)
{
    struct Case {
        std::optional<std::string> text;
        const char* hex;
    };
    const Case cases[] = {
        {"rgb(255,0,16)", "ff0010"},
        {"rgb(104,107,111)", "686b6f"},
        {"rgb(300,0,0)", "12c0000"},
        {"rgb(1,2)", "010200"},
        {"rgb(1, 2, 3)", "010203"},
        {"rgba(1,2,3,0.5)", "000203"},  // the red text starts with "("
        {"", "000000"},
        {"rgb", "000000"},
        {"rgb(", "000000"},
        {std::nullopt, ""},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(Utils::convert_rgba_to_hex(c.text), c.hex) << c.text.value_or("(absent)");
    }
}

} // namespace
