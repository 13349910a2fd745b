#include "tokenizer/stream_tokenizer.hpp"

#include "services/file_compression.hpp"
#include "tokenizer/query_tokenizer.hpp"
#include "tokenizer/stream_statement_scanner.hpp"

#include "support/test_env.hpp"

#include <giomm/init.h>
#include <giomm/memoryinputstream.h>
#include <glib.h>
#include <glibmm/convert.h>
#include <glibmm/fileutils.h>
#include <glibmm/miscutils.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <random>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include <unistd.h>

namespace {

using Ostrel::QueryTokenizer;
using Ostrel::SQLImportCountingInputStream;
using Ostrel::StreamStatementScanner;
using Ostrel::StreamTokenizer;

using Emitted = std::vector<std::pair<std::string, bool>>;

// Statement ends of the splitter over the whole text, by its general rules.
std::vector<std::size_t> splitter_ends(const std::string& text)
{
    QueryTokenizer scan(text, QueryTokenizer::Rules{});
    std::vector<std::size_t> ends;
    for (const auto& token : scan.get_tokens())
        ends.push_back(static_cast<std::size_t>(token->pos));
    return ends;
}

// Statement ends found by the streaming scanner with the text cut at `cuts`.
std::vector<std::size_t> scanner_ends(const std::string& text, const std::vector<std::size_t>& cuts)
{
    StreamStatementScanner scanner;
    std::vector<std::size_t> ends;
    std::size_t begin = 0;
    auto feed = [&](std::size_t stop) {
        const std::string_view piece(text.data() + begin, stop - begin);
        std::size_t pos = 0;
        while (auto end = scanner.next_end(piece, pos))
            ends.push_back(begin + *end);
        EXPECT_EQ(pos, piece.size());
        begin = stop;
    };
    for (const std::size_t cut : cuts)
        feed(cut);
    feed(text.size());
    scanner.finish();
    EXPECT_EQ(scanner.scanned_bytes(), text.size());
    return ends;
}

// Inputs where a cut in the wrong place changes the answer.
const std::vector<std::string>& tricky_inputs()
{
    static const std::vector<std::string> inputs = {
        "SELECT 'a;b', \"c;d\", `e;f`; SELECT 2;",
        "SELECT 'it''s; here'; SELECT 'x''''' ; SELECT \"q\"\"\"; ",
        "SELECT E'a\\';b'; SELECT e'\\\\'; SELECT 'c\\'; SELECT 1;",
        "SELECT 1 -- c;\n; SELECT 2 # x;\n; /* a; * / ;*/ SELECT 3; /**/;/*/;*/;/***/;",
        "SELECT [a;b]; SELECT 2 - 1; SELECT 3 / 2;",
        "CREATE FUNCTION f() RETURNS int AS $body$ SELECT 1; $BODY$ LANGUAGE sql; SELECT $$a;$$;",
        "SELECT $a-b$ x; $a-b$; SELECT $1; SELECT $tag--c\n; SELECT $$ $x$ ; $$; SELECT $_1$;$_1$;",
        "BEGIN; SELECT 1; COMMIT; BEGIN TRANSACTION; SELECT 2; END; begin transaction;",
        "CREATE PROCEDURE p() BEGIN IF x THEN SELECT 1; END IF; SELECT CASE WHEN a THEN 1 END; END; SELECT 2;",
        "BEGIN WORK; x; END; y; CASE END\t\n; begin\n end\n;",
        "BEGIN x; END\tIF; y; END \n\t For; z; END\r\nIF; w; END;",
        "SELECT END-1; a-b--c;\nSELECT x-;\nSELECT e'x'; SELECT E;",
        "INSERT INTO t VALUES ('h\xC3\xA9llo; \xE6\x97\xA5\xE6\x9C\xAC'); SELECT '\xF0\x9F\x98\x80';",
        ";;; x ; \r\n;",
        "SELECT 'unterminated; string",
    };
    return inputs;
}

TEST(StreamTokenizerScannerTest, EveryCutOfTrickyInputsFindsTheSplitterEnds)
{
    for (const auto& text : tricky_inputs()) {
        SCOPED_TRACE(text);
        const auto expected = splitter_ends(text);
        for (std::size_t cut = 0; cut <= text.size(); ++cut) {
            SCOPED_TRACE(cut);
            ASSERT_EQ(scanner_ends(text, {cut}), expected);
        }
        std::vector<std::size_t> every_byte;
        for (std::size_t cut = 1; cut < text.size(); ++cut)
            every_byte.push_back(cut);
        EXPECT_EQ(scanner_ends(text, every_byte), expected);
    }
}

// Random texts from pieces that open and close quotes, comments, bodies and
// blocks, cut at random places, one byte at a time and at every place.
TEST(StreamTokenizerScannerTest, RandomTextsAgreeWithTheSplitter)
{
    static const std::vector<std::string> pieces = {
        "'", "\"", "`", "[", "]", "-", "--", "/", "*", "/*", "*/", "#", "\n", " ", "\t", ";", ";",
        "$", "$$", "$a$", "$A$", "$a-", "a", "E", "e'", "\\", "BEGIN", "begin", "END", "end", "CASE",
        "TRANSACTION", "IF", "x", "1", "_", "\xC3\xA9", "\r",
    };
    std::mt19937 random(20240611);
    for (int round = 0; round < 1500; ++round) {
        std::string text;
        const int count = static_cast<int>(random() % 24);
        for (int i = 0; i < count; ++i) {
            text += pieces[random() % pieces.size()];
            if (random() % 3 == 0)
                text += ' ';
        }
        SCOPED_TRACE(text);
        const auto expected = splitter_ends(text);
        for (std::size_t cut = 0; cut <= text.size(); ++cut)
            ASSERT_EQ(scanner_ends(text, {cut}), expected) << "cut at " << cut;
        std::vector<std::size_t> every_byte;
        for (std::size_t cut = 1; cut < text.size(); ++cut)
            every_byte.push_back(cut);
        ASSERT_EQ(scanner_ends(text, every_byte), expected);
    }
}

class StreamTokenizerTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        Gio::init();
        gchar* folder = g_dir_make_tmp("ostrel-stream-XXXXXX", nullptr);
        ASSERT_NE(folder, nullptr);
        folder_ = folder;
        g_free(folder);
    }

    void TearDown() override
    {
        for (const auto& name : written_)
            std::remove(name.c_str());
        if (!folder_.empty())
            ::rmdir(folder_.c_str());
    }

    std::string write(const std::string& name, const std::string& bytes)
    {
        const std::string path = Glib::build_filename(folder_, name);
        Glib::file_set_contents(path, bytes);
        written_.push_back(path);
        return path;
    }

    std::string write_gzip(const std::string& name, const std::string& text)
    {
        const std::string path = Glib::build_filename(folder_, name);
        std::remove(path.c_str());
        auto out = Ostrel::Services::FileCompression::create_output(Gio::File::create_for_path(path), true);
        gsize written = 0;
        out->write_all(text.data(), text.size(), written);
        out->close();
        written_.push_back(path);
        return path;
    }

    struct Run {
        Emitted emitted;
        std::optional<std::string> error;
        std::vector<std::int64_t> progress; // bytes read, at each emission
        std::shared_ptr<StreamTokenizer> tokenizer;
    };

    static Run stream(const std::string& path, const std::string& charset = "UTF-8",
                      std::size_t read_size = StreamTokenizer::default_read_size)
    {
        Run run;
        run.tokenizer = StreamTokenizer::create(Gio::File::create_for_path(path), charset);
        run.tokenizer->set_read_size(read_size);
        auto* tokenizer = run.tokenizer.get();
        run.tokenizer->signal_on_query().connect([&run, tokenizer](const std::string& text, bool final) {
            run.emitted.emplace_back(text, final);
            run.progress.push_back(tokenizer->get_bytes_read_from_file());
        });
        run.tokenizer->start();
        run.error = run.tokenizer->error_message;
        return run;
    }

    static std::string joined(const Emitted& emitted)
    {
        std::string text;
        for (const auto& [statement, final] : emitted)
            text += statement;
        return text;
    }

    // What any streaming of `text` must give, whatever the read sizes: the
    // statements in order with nothing lost or repeated, each but the last
    // ending where the splitter ends one over the whole text, and only the
    // last marked final.
    static void expect_agrees_with_splitter(const std::string& text, const Emitted& emitted)
    {
        const auto ends = splitter_ends(text);
        std::size_t keep = text.size();
        if (!ends.empty()) {
            const std::size_t tail = ends.back() + 1;
            const std::string rest = text.substr(tail);
            if (rest.find_first_not_of(" \t\n\r\v\f") == std::string::npos)
                keep = tail;
        } else if (text.find_first_not_of(" \t\n\r\v\f") == std::string::npos) {
            keep = 0;
        }
        EXPECT_EQ(joined(emitted), text.substr(0, keep));
        if (emitted.empty())
            return;
        std::size_t offset = 0;
        for (std::size_t i = 0; i + 1 < emitted.size(); ++i) {
            offset += emitted[i].first.size();
            ASSERT_LT(i, ends.size());
            EXPECT_EQ(offset, ends[i] + 1) << "statement " << i;
            EXPECT_FALSE(emitted[i].second);
        }
        EXPECT_TRUE(emitted.back().second);
        const std::size_t before_final = emitted.size() - 1;
        EXPECT_TRUE(before_final == ends.size() || before_final + 1 == ends.size());
    }

    std::string folder_;
    std::vector<std::string> written_;
};

TEST_F(StreamTokenizerTest, EmitsStatementsAsTheFileGivesThem)
{
    struct Case {
        const char* name;
        std::string text;
        Emitted expected;
    };
    const std::vector<Case> cases = {
        {"empty file", "", {}},
        {"blank file", "  \n\t\r\n", {}},
        {"two lines", "SELECT 1;\nSELECT 2;\n", {{"SELECT 1;", false}, {"\nSELECT 2;", true}}},
        {"last without terminator", "SELECT 1;\nSELECT 2",
         {{"SELECT 1;", false}, {"\nSELECT 2", true}}},
        {"comment after the last", "SELECT 1;\n-- done\n\n", {{"SELECT 1;\n-- done\n\n", true}}},
        {"blank lines after the last", "SELECT 1;\n\n\n", {{"SELECT 1;", true}}},
        {"no terminator at all", "SELECT 1\nFROM t\n", {{"SELECT 1\nFROM t\n", true}}},
        {"only a comment", "-- nothing to run\n", {{"-- nothing to run\n", true}}},
        {"two on one line", "SELECT 1; SELECT 2;\n", {{"SELECT 1;", false}, {" SELECT 2;", true}}},
        {"a dash at the very end", "SELECT 1; -", {{"SELECT 1;", false}, {" -", true}}},
        {"a slash at the very end", "SELECT 1;\n/", {{"SELECT 1;", false}, {"\n/", true}}},
        {"unclosed block comment", "SELECT 1; /* never closed ;",
         {{"SELECT 1; /* never closed ;", true}}},
        {"semicolons in a function body",
         "CREATE FUNCTION f() RETURNS int AS $$\nBEGIN\n  RETURN 1;\nEND;\n$$ LANGUAGE plpgsql;\nSELECT f();\n",
         {{"CREATE FUNCTION f() RETURNS int AS $$\nBEGIN\n  RETURN 1;\nEND;\n$$ LANGUAGE plpgsql;", false},
          {"\nSELECT f();", true}}},
        {"semicolons in strings and comments", "INSERT INTO t VALUES ('a;b'); -- x;y\nSELECT \"c;d\";",
         {{"INSERT INTO t VALUES ('a;b');", false}, {" -- x;y\nSELECT \"c;d\";", true}}},
        {"a block with inner statements", "BEGIN\n SELECT 1;\n SELECT 2;\nEND;\nBEGIN;\nCOMMIT;",
         {{"BEGIN\n SELECT 1;\n SELECT 2;\nEND;", false}, {"\nBEGIN;", false}, {"\nCOMMIT;", true}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = write("case.sql", c.text);
        for (const std::size_t read_size : {std::size_t{1}, std::size_t{2}, std::size_t{5}, StreamTokenizer::default_read_size}) {
            SCOPED_TRACE(read_size);
            const Run run = stream(path, "UTF-8", read_size);
            EXPECT_FALSE(run.error.has_value()) << *run.error;
            EXPECT_EQ(run.emitted, c.expected);
            expect_agrees_with_splitter(c.text, run.emitted);
        }
    }
}

// Reads of every size put a read boundary at every byte of the text, in each
// encoding and compressed; the statements never change.
TEST_F(StreamTokenizerTest, ReadBoundaryAtEveryByteInEveryEncoding)
{
    const std::string text =
        "INSERT INTO t VALUES ('caf\xC3\xA9; \xE2\x82\xAC', 'it''s');\n"
        "/* block; */ SELECT $f$ a; $F$; -- tail;\n"
        "CREATE FUNCTION g() AS $body$\nBEGIN\n  PERFORM 1;\nEND;\n$body$;\n"
        "SELECT E'\\';' , \"x;y\", [a;b];\n"
        "SELECT 1";
    const std::string japanese = "INSERT INTO t VALUES ('\xE6\x97\xA5\xE6\x9C\xAC\xE8\xAA\x9E;\xE3\x83\x86');\nSELECT '\xEF\xBD\xB6\xEF\xBE\x80;';\nSELECT 2;";

    struct Variant {
        const char* name;
        std::string bytes;
        std::string charset;
        std::string decoded;
        bool gzip = false;
    };
    const std::vector<Variant> variants = {
        {"utf-8", text, "UTF-8", text},
        {"utf-8 with mark", "\xEF\xBB\xBF" + text, "WINDOWS-1252", text},
        {"windows-1252", Glib::convert(text, "WINDOWS-1252", "UTF-8"), "WINDOWS-1252", text},
        {"utf-16le with mark", "\xFF\xFE" + Glib::convert(text, "UTF-16LE", "UTF-8"), "UTF-8", text},
        {"utf-32be with mark", std::string("\x00\x00\xFE\xFF", 4) + Glib::convert(text, "UTF-32BE", "UTF-8"),
         "UTF-8", text},
        {"shift_jis", Glib::convert(japanese, "SHIFT_JIS", "UTF-8"), "SHIFT_JIS", japanese},
        {"euc-jp", Glib::convert(japanese, "EUC-JP", "UTF-8"), "EUC-JP", japanese},
        {"gzip", text, "UTF-8", text, true},
        {"gzip utf-16be", "\xFE\xFF" + Glib::convert(text, "UTF-16BE", "UTF-8"), "UTF-8", text, true},
    };
    for (const auto& v : variants) {
        SCOPED_TRACE(v.name);
        const std::string path = v.gzip ? write_gzip("v.sql.gz", v.bytes) : write("v.sql", v.bytes);
        const Run whole = stream(path, v.charset);
        ASSERT_FALSE(whole.error.has_value()) << *whole.error;
        expect_agrees_with_splitter(v.decoded, whole.emitted);
        for (std::size_t read_size = 1; read_size <= v.decoded.size() + 1; ++read_size) {
            const Run run = stream(path, v.charset, read_size);
            ASSERT_EQ(run.emitted, whole.emitted) << "read size " << read_size;
        }
    }
}

TEST_F(StreamTokenizerTest, RandomFilesAgreeWithTheSplitter)
{
    static const std::vector<std::string> pieces = {
        "SELECT 1", ";", ";\n", "'a;b'", "'", "\"x\"", "-- c;\n", "/* ; */", "/*", "*/", "$$", "$t$",
        "BEGIN", "END", "CASE", " ", "\n", "\xE6\x97\xA5", "E'\\''", "#;\n", "[;]",
    };
    std::mt19937 random(7);
    for (int round = 0; round < 200; ++round) {
        std::string text;
        const int count = static_cast<int>(random() % 30);
        for (int i = 0; i < count; ++i)
            text += pieces[random() % pieces.size()];
        SCOPED_TRACE(text);
        const std::string path = write("random.sql", text);
        const Run whole = stream(path);
        expect_agrees_with_splitter(text, whole.emitted);
        for (const std::size_t read_size : {std::size_t{1}, std::size_t{3}, std::size_t{11}})
            ASSERT_EQ(stream(path, "UTF-8", read_size).emitted, whole.emitted);
    }
}

TEST_F(StreamTokenizerTest, StopsWhenCancelled)
{
    std::string text;
    for (int i = 0; i < 50; ++i)
        text += "INSERT INTO t VALUES (" + std::to_string(i) + ");\n";
    const std::string path = write("many.sql", text);

    // Set before start: the file is opened, nothing is emitted.
    auto before = StreamTokenizer::create(Gio::File::create_for_path(path), "UTF-8");
    int emitted = 0;
    before->signal_on_query().connect([&](const std::string&, bool) { ++emitted; });
    before->is_cancelled = true;
    before->start();
    EXPECT_EQ(emitted, 0);
    EXPECT_FALSE(before->error_message.has_value());
    EXPECT_GT(before->get_bytes_read_from_file(), 0);

    // Set by a handler: the emission in progress is the last one.
    auto during = StreamTokenizer::create(Gio::File::create_for_path(path), "UTF-8");
    std::vector<std::string> seen;
    during->signal_on_query().connect([&](const std::string& statement, bool) {
        seen.push_back(statement);
        if (seen.size() == 3)
            during->is_cancelled = true;
    });
    during->start();
    ASSERT_EQ(seen.size(), 3u);
    EXPECT_EQ(seen[2], "\nINSERT INTO t VALUES (2);");
    EXPECT_FALSE(during->error_message.has_value());
}

TEST_F(StreamTokenizerTest, StopsWhenCancelledFromAnotherThread)
{
    std::string text;
    for (int i = 0; i < 200000; ++i)
        text += "INSERT INTO t VALUES (" + std::to_string(i) + ", 'row');\n";
    const std::string path = write("big.sql", text);

    auto tokenizer = StreamTokenizer::create(Gio::File::create_for_path(path), "UTF-8");
    std::atomic<int> emitted{0};
    std::atomic<bool> release{false};
    tokenizer->signal_on_query().connect([&](const std::string&, bool) {
        if (++emitted == 10) {
            while (!release.load())
                std::this_thread::yield();
        }
    });
    std::thread reader([&] { tokenizer->start(); });
    ASSERT_TRUE(Ostrel::Test::wait_until([&] { return emitted.load() >= 10; }));
    tokenizer->is_cancelled = true;
    release = true;
    reader.join();
    EXPECT_EQ(emitted.load(), 10);
    EXPECT_FALSE(tokenizer->error_message.has_value());
}

TEST_F(StreamTokenizerTest, CountsFileBytesForProgress)
{
    std::string text;
    for (int i = 0; i < 20000; ++i)
        text += "INSERT INTO t VALUES (" + std::to_string(i) + ", 'some text to fill the line');\n";

    for (const bool gzip : {false, true}) {
        SCOPED_TRACE(gzip ? "gzip" : "plain");
        const std::string path = gzip ? write_gzip("p.sql.gz", text) : write("p.sql", text);
        const auto file_size = static_cast<std::int64_t>(Gio::File::create_for_path(path)->query_info()->get_size());
        auto idle = StreamTokenizer::create(Gio::File::create_for_path(path), "UTF-8");
        EXPECT_EQ(idle->get_bytes_read_from_file(), 0);

        const Run run = stream(path, "UTF-8", 4096);
        ASSERT_FALSE(run.error.has_value());
        ASSERT_EQ(run.emitted.size(), 20000u);
        EXPECT_LT(run.progress.front(), file_size / 2);
        for (std::size_t i = 1; i < run.progress.size(); ++i)
            ASSERT_LE(run.progress[i - 1], run.progress[i]);
        EXPECT_LE(run.progress.back(), file_size);
        EXPECT_EQ(run.tokenizer->get_bytes_read_from_file(), file_size);
        if (gzip) { // compressed bytes run out while statements still come from buffered text
            const auto at_end = std::count(run.progress.begin(), run.progress.end(), file_size);
            EXPECT_GT(at_end, 1);
        }
    }
}

TEST_F(StreamTokenizerTest, ReportsFailuresInErrorMessage)
{
    const Run missing = stream(Glib::build_filename(folder_, "missing.sql"));
    EXPECT_TRUE(missing.emitted.empty());
    ASSERT_TRUE(missing.error.has_value());
    EXPECT_NE(missing.error->find("No such file"), std::string::npos) << *missing.error;

    const std::string plain = write("plain.sql", "SELECT 1;\nSELECT 2;\n");
    const Run unknown = stream(plain, "NO-SUCH-CHARSET-42");
    EXPECT_TRUE(unknown.emitted.empty());
    EXPECT_EQ(unknown.error, std::optional<std::string>("The encoding NO-SUCH-CHARSET-42 is not supported"));

    // A gzip signature followed by garbage: reading fails, nothing is held
    // back as a statement.
    const std::string broken = write("broken.sql.gz", std::string("\x1f\x8b\x08\x00", 4) + "garbage garbage garbage");
    const Run corrupt = stream(broken);
    EXPECT_TRUE(corrupt.emitted.empty());
    EXPECT_TRUE(corrupt.error.has_value());

    // The same tokenizer started again after a good run clears the error.
    const Run good = stream(plain);
    EXPECT_FALSE(good.error.has_value());
    EXPECT_EQ(good.emitted.size(), 2u);
}

TEST_F(StreamTokenizerTest, ByteOrderMarkChoosesTheCharacterSet)
{
    const std::string statement = "SELECT '\xC3\xA9';";
    struct Case {
        const char* name;
        std::string bytes;
    };
    const std::vector<Case> cases = {
        {"utf-8", "\xEF\xBB\xBF" + statement},
        {"utf-32le", std::string("\xFF\xFE\x00\x00", 4) + Glib::convert(statement, "UTF-32LE", "UTF-8")},
        {"utf-32be", std::string("\x00\x00\xFE\xFF", 4) + Glib::convert(statement, "UTF-32BE", "UTF-8")},
        {"utf-16le", "\xFF\xFE" + Glib::convert(statement, "UTF-16LE", "UTF-8")},
        {"utf-16be", "\xFE\xFF" + Glib::convert(statement, "UTF-16BE", "UTF-8")},
        {"none", Glib::convert(statement, "WINDOWS-1252", "UTF-8")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = write("bom.sql", c.bytes);
        for (const bool counted : {false, true}) {
            auto file = Gio::File::create_for_path(path);
            Glib::RefPtr<SQLImportCountingInputStream> counter;
            if (counted)
                counter = SQLImportCountingInputStream::create(file->read());
            auto input = StreamTokenizer::open_text_input(file, "WINDOWS-1252", counter);
            std::string got;
            char buffer[7];
            gssize n;
            while ((n = input->read(buffer, sizeof buffer)) > 0)
                got.append(buffer, static_cast<std::size_t>(n));
            input->close();
            EXPECT_EQ(got, statement);
            if (counted) {
                EXPECT_EQ(counter->get_position(), static_cast<gint64>(c.bytes.size()));
                EXPECT_TRUE(counter->is_closed());
            }
        }
    }

    // Fewer bytes than a mark can hold: read in the chosen set.
    const std::string one = write("one.sql", "\xE9");
    auto input = StreamTokenizer::open_text_input(Gio::File::create_for_path(one), "WINDOWS-1252", {});
    char buffer[8];
    const gssize n = input->read(buffer, sizeof buffer);
    EXPECT_EQ(std::string(buffer, static_cast<std::size_t>(n)), "\xC3\xA9");
}

TEST_F(StreamTokenizerTest, CountingStreamCountsAndClosesItsBase)
{
    auto base = Gio::MemoryInputStream::create();
    base->add_data(std::string("0123456789"));
    auto counter = SQLImportCountingInputStream::create(base);
    char buffer[4];
    EXPECT_EQ(counter->read(buffer, 4), 4);
    EXPECT_EQ(counter->read(buffer, 4), 4);
    EXPECT_EQ(counter->get_position(), 8);
    gint64 position = -1;
    g_object_get(counter->gobj(), "position", &position, nullptr);
    EXPECT_EQ(position, 8);
    EXPECT_EQ(counter->property_position().get_value(), 8);
    EXPECT_EQ(counter->read(buffer, 4), 2);
    EXPECT_EQ(counter->read(buffer, 4), 0);
    EXPECT_EQ(counter->get_position(), 10);
    counter->close();
    EXPECT_TRUE(base->is_closed());
}

// A function whose body runs over many lines without a statement end: every
// byte is scanned once, and the text held never exceeds the statement.
TEST_F(StreamTokenizerTest, LongStatementsCostLinearWork)
{
    std::vector<std::uint64_t> per_byte;
    for (const int lines : {1000, 10000, 100000}) {
        SCOPED_TRACE(lines);
        std::string body = "CREATE FUNCTION long_body() RETURNS void AS $$\nBEGIN\n";
        for (int i = 0; i < lines; ++i)
            body += "  PERFORM " + std::to_string(i) + ";\n";
        body += "END;\n$$ LANGUAGE plpgsql;";
        const std::string text = "SELECT 1;\n" + body + "\nSELECT 2;\n";
        const std::string path = write("long.sql", text);

        const Run run = stream(path, "UTF-8", 4096);
        ASSERT_FALSE(run.error.has_value());
        ASSERT_EQ(run.emitted.size(), 3u);
        EXPECT_EQ(run.emitted[1].first, "\n" + body);
        EXPECT_EQ(run.tokenizer->scanned_bytes(), text.size());
        EXPECT_LE(run.tokenizer->peak_held_bytes(), body.size() + 32);
        per_byte.push_back(run.tokenizer->scanned_bytes() / text.size());
    }
    EXPECT_EQ(per_byte, (std::vector<std::uint64_t>{1, 1, 1}));
}

TEST_F(StreamTokenizerTest, ManyStatementsHoldOnlyTheCurrentOne)
{
    std::string text;
    for (int i = 0; i < 100000; ++i)
        text += "INSERT INTO t VALUES (" + std::to_string(i) + ", 'abc');\n";
    const std::string path = write("many.sql", text);
    const Run run = stream(path);
    ASSERT_EQ(run.emitted.size(), 100000u);
    EXPECT_EQ(run.tokenizer->scanned_bytes(), text.size());
    // Two statements at most: the one held until the next begins, and the
    // next.
    EXPECT_LT(run.tokenizer->peak_held_bytes(), 100u);
}

} // namespace
