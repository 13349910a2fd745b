#include "services/connection_data_files.hpp"

#include "drivers/sql_item.hpp"
#include "drivers/sql_schema.hpp"
#include "models/connection_group_model.hpp"
#include "models/connection_model.hpp"
#include "models/driver_model.hpp"
#include "models/filter_model.hpp"
#include "models/item_option_model.hpp"
#include "models/query_params_model.hpp"
#include "models/setting_model.hpp"
#include "support/test_env.hpp"

#include <gio/gio.h>
#include <giomm/init.h>
#include <glib.h>
#include <glib/gstdio.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

namespace {

namespace fs = std::filesystem;
using Ostrel::SQLItem;
using Ostrel::Services::ConnectionDataFiles;
using namespace Ostrel::Models;

// Every file below one folder, as paths relative to it.
std::set<std::string> files_below(const fs::path& root)
{
    std::set<std::string> out;
    for (const auto& entry : fs::recursive_directory_iterator(root))
        if (entry.is_regular_file())
            out.insert(fs::relative(entry.path(), root).string());
    return out;
}

bool is_inside(const fs::path& path, const fs::path& folder)
{
    fs::path canonical = fs::weakly_canonical(path);
    fs::path base = fs::weakly_canonical(folder);
    auto mismatch = std::mismatch(base.begin(), base.end(), canonical.begin(), canonical.end());
    return mismatch.first == base.end();
}

void write_raw(const std::string& path, const std::string& bytes)
{
    fs::create_directories(fs::path(path).parent_path());
    std::ofstream out(path, std::ios::binary);
    out << bytes;
}

class ConnectionDataFilesTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        Gio::init();
        gchar* tmp = g_dir_make_tmp("ostrel-data-files-XXXXXX", nullptr);
        ASSERT_NE(tmp, nullptr);
        root_ = tmp;
        g_free(tmp);
        // A sibling folder that no file may ever reach.
        fs::create_directories(root_ / "outside");
        files_ = std::make_unique<ConnectionDataFiles>((root_ / "app/data").string(),
                                                       (root_ / "app/settings").string(),
                                                       (root_ / "cache/ostrel").string());
    }
    void TearDown() override { fs::remove_all(root_); }

    std::shared_ptr<DriverModel> driver(const std::string& id)
    {
        auto conn = ConnectionModel::create();
        conn->set_id(id);
        return DriverModel::create(conn);
    }
    std::shared_ptr<SQLItem> table(const std::shared_ptr<DriverModel>& facade,
                                   const std::string& schema, const std::string& name)
    {
        return SQLItem::create(schema, name, Ostrel::SQL_ITEM_TYPE_TABLE, false, facade);
    }
    fs::path data() const { return root_ / "app/data"; }

    fs::path root_;
    std::unique_ptr<ConnectionDataFiles> files_;
};

TEST(ConnectionDataFileNames, EncodingIsReversibleAndLeavesOrdinaryNamesAlone)
{
    struct Case {
        std::string raw;
        std::string encoded;
    };
    const Case cases[] = {
        {"public", "public"},
        {"my.schema", "my.schema"},
        {"Kunden ä €", "Kunden ä €"},
        {"..", "%2E."},
        {".", "%2E"},
        {".hidden", "%2Ehidden"},
        {"../../etc/passwd", "%2E.%2F..%2Fetc%2Fpasswd"},
        {"a/b", "a%2Fb"},
        {"a\\b", "a%5Cb"},
        {"100%", "100%25"},
        {"%2F", "%252F"},
        {std::string("nul\0byte", 8), "nul%00byte"},
        {"", ""},
    };
    for (const auto& c : cases) {
        std::string encoded = ConnectionDataFiles::encode_name_part(c.raw);
        EXPECT_EQ(encoded, c.encoded) << c.raw;
        EXPECT_EQ(ConnectionDataFiles::decode_name_part(encoded), c.raw) << c.raw;
        EXPECT_EQ(encoded.find('/'), std::string::npos);
        EXPECT_EQ(encoded.find('\0'), std::string::npos);
        EXPECT_NE(encoded, "..");
        EXPECT_NE(encoded, ".");
    }
    // Lower-case escapes decode too, and a stray "%" stays.
    EXPECT_EQ(ConnectionDataFiles::decode_name_part("a%2fb%zz%"), "a/b%zz%");
}

// Names that a server (or a hand-edited connections file) supplies must not
// leave the connection's own folder, and what was written reads back.
TEST_F(ConnectionDataFilesTest, HostileNamesStayInsideTheConnectionFolderAndRoundTrip)
{
    const std::string hostile[] = {"..", "../../outside/x", "/etc", ".", "a\\..\\b",
                                   std::string("x\0y", 3), "%2E%2E", "normal"};
    for (const auto& id : {std::string("C1"), std::string(".."), std::string("../outside")}) {
        auto facade = driver(id);
        std::string conn_dir = files_->connection_data_dir(id);
        ASSERT_FALSE(conn_dir.empty());
        EXPECT_TRUE(is_inside(conn_dir, data())) << conn_dir;
        EXPECT_NE(fs::weakly_canonical(conn_dir), fs::weakly_canonical(data())) << id;
        for (const auto& schema : hostile) {
            for (const auto& name : hostile) {
                auto item = table(facade, schema, name);
                std::string path = files_->item_file_path(item, "filter");
                EXPECT_TRUE(is_inside(path, conn_dir)) << path;
                EXPECT_EQ(fs::path(path).parent_path(), fs::path(conn_dir)) << path;

                auto filter = FilterModel::create("col", "=");
                // The content marks which pair wrote the file (names may hold NUL).
                std::string mark = ConnectionDataFiles::encode_name_part(schema) + "|" +
                                   ConnectionDataFiles::encode_name_part(name);
                filter->set_content(mark);
                files_->save_filters({filter}, item);
                auto option = ItemOptionModel::create();
                option->set_is_showing_filter(1);
                files_->save_item_option(option, item);

                auto back = files_->load_filters(item);
                ASSERT_EQ(back.size(), 1u) << path;
                EXPECT_EQ(back[0]->get_content(), mark);
                auto option_back = files_->load_item_option(item);
                ASSERT_TRUE(option_back);
                EXPECT_EQ(option_back->get_is_showing_filter(), 1);
            }
        }
        facade->selected_schema = Ostrel::SQLSchema::create("../../outside/schema");
        files_->save_tmp_sql(facade, "select 1;");
        EXPECT_TRUE(is_inside(files_->tmp_sql_path(facade), conn_dir));
        EXPECT_EQ(files_->load_tmp_sql(facade), "select 1;");
    }
    // Distinct names never share a file.
    auto facade = driver("C2");
    EXPECT_NE(files_->item_file_path(table(facade, "a/b", "c"), "filter"),
              files_->item_file_path(table(facade, "a%2Fb", "c"), "filter"));
    // Nothing was written outside the data folder.
    EXPECT_TRUE(fs::is_empty(root_ / "outside"));
    for (const auto& entry : fs::recursive_directory_iterator(root_))
        EXPECT_TRUE(is_inside(entry.path(), root_ / "app") || is_inside(entry.path(), root_ / "cache") ||
                    is_inside(entry.path(), root_ / "outside"))
            << entry.path();

    auto group = ConnectionGroupModel::create("g");
    group->set_id("../../outside/evil");
    std::vector<std::uint8_t> png = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n',
                                     0, 0, 0, 13, 'I', 'H', 'D', 'R', 1, 2, 3};
    EXPECT_TRUE(files_->save_group_icon(group, png));
    EXPECT_TRUE(is_inside(files_->group_icon_path(*group), root_ / "app/settings"));
    EXPECT_TRUE(fs::is_empty(root_ / "outside"));
    EXPECT_EQ(files_->load_group_icon(group), png);
}

TEST_F(ConnectionDataFilesTest, EmptyConnectionIdGivesNoFolder)
{
    EXPECT_EQ(files_->connection_data_dir(""), "");
    auto facade = driver("");
    EXPECT_EQ(files_->tmp_sql_path(facade), "");
    files_->save_tmp_sql(facade, "lost on purpose");
    EXPECT_EQ(files_->load_tmp_sql(facade), "");
    EXPECT_FALSE(fs::exists(root_ / "app"));
}

TEST_F(ConnectionDataFilesTest, QueryParamsEnvelopeRoundTrip)
{
    EXPECT_TRUE(files_->load_query_params().empty());
    auto a = QueryParamsModel::create();
    a->set_name("id");
    a->set_value("42");
    a->set_count(2);
    auto b = QueryParamsModel::create();
    b->set_name("name");
    b->set_value("it's \"quoted\"");
    files_->save_query_params({a, b});
    std::string text = Ostrel::Test::read_file((data() / "query_params.json").string());
    EXPECT_EQ(text, "{\"objects\":[" + a->to_json_string() + "," + b->to_json_string() + "]}");
    auto back = files_->load_query_params();
    ASSERT_EQ(back.size(), 2u);
    EXPECT_EQ(back[0]->get_name(), "id");
    EXPECT_EQ(back[0]->get_count(), 2);
    EXPECT_EQ(back[1]->get_value(), "it's \"quoted\"");

    files_->save_query_params({});
    EXPECT_EQ(Ostrel::Test::read_file((data() / "query_params.json").string()), "{\"objects\":[]}");
}

TEST(ConnectionDataFileParsers, EnvelopesSkipNonObjectsAndIgnoreOtherMembers)
{
    auto filters = ConnectionDataFiles::parse_filter_data(
        R"({"updated_at":"x","objects":[{"column":"a","enabled":1},5,null,[],{"column":"b"}],"other":1})");
    ASSERT_EQ(filters.size(), 2u);
    EXPECT_EQ(filters[0]->get_column(), "a");
    EXPECT_EQ(filters[1]->get_column(), "b");
    EXPECT_TRUE(ConnectionDataFiles::parse_filter_data("").empty());
    EXPECT_TRUE(ConnectionDataFiles::parse_filter_data("{broken").empty());
    EXPECT_TRUE(ConnectionDataFiles::parse_filter_data("[1,2]").empty());
    EXPECT_TRUE(ConnectionDataFiles::parse_filter_data(R"({"objects":{}})").empty());
    EXPECT_TRUE(ConnectionDataFiles::parse_query_params_data("{broken").empty());
    EXPECT_EQ(ConnectionDataFiles::parse_query_params_data(R"({"objects":[{"name":"p"},true]})").size(), 1u);

    EXPECT_FALSE(ConnectionDataFiles::parse_item_option_data(""));
    EXPECT_FALSE(ConnectionDataFiles::parse_item_option_data("not json"));
    EXPECT_FALSE(ConnectionDataFiles::parse_item_option_data("[1]"));
    auto option = ConnectionDataFiles::parse_item_option_data(R"({"is-showing-filter":1})");
    ASSERT_TRUE(option);
    EXPECT_EQ(option->get_is_showing_filter(), 1);
}

TEST_F(ConnectionDataFilesTest, MainEditorTextUsesLowerCaseFileAndSchemaFallback)
{
    auto facade = driver("AbC-1");
    std::string dir = files_->connection_data_dir("AbC-1");
    EXPECT_EQ(fs::path(dir).filename(), "AbC-1");
    EXPECT_EQ(files_->tmp_sql_path(facade), dir + "/abc-1.query.sql");

    // No file at all, no schema: empty.
    EXPECT_EQ(files_->load_tmp_sql(facade), "");
    // The older file named after the selected schema is the fallback.
    write_raw(dir + "/sales.query.sql", "select * from orders;");
    EXPECT_EQ(files_->load_tmp_sql(facade), "");
    facade->selected_schema = Ostrel::SQLSchema::create("sales");
    EXPECT_EQ(files_->load_tmp_sql(facade), "select * from orders;");
    // An empty main file still falls back.
    write_raw(dir + "/abc-1.query.sql", "");
    EXPECT_EQ(files_->load_tmp_sql(facade), "select * from orders;");

    files_->save_tmp_sql(facade, "select 2;");
    EXPECT_EQ(files_->load_tmp_sql(facade), "select 2;");
    EXPECT_EQ(Ostrel::Test::read_file(dir + "/sales.query.sql"), "select * from orders;");
    EXPECT_EQ(files_below(dir), (std::set<std::string>{"abc-1.query.sql", "sales.query.sql"}));
}

TEST_F(ConnectionDataFilesTest, UnreadableFilesReadAsEmpty)
{
    std::string dir = files_->connection_data_dir("C");
    auto facade = driver("C");
    auto item = table(facade, "s", "t");
    // A NUL byte or bytes that are not UTF-8 make the file unreadable as text.
    write_raw(files_->item_file_path(item, "filter"), std::string("{\"objects\":[]}\0", 15));
    EXPECT_TRUE(files_->load_filters(item).empty());
    write_raw(files_->item_file_path(item, "option"), "{\"is-showing-filter\":\xff}");
    EXPECT_FALSE(files_->load_item_option(item));
    // A folder where a file is expected.
    fs::create_directories(dir + "/c.query.sql");
    EXPECT_EQ(files_->load_tmp_sql(facade), "");
}

TEST_F(ConnectionDataFilesTest, FoldStatesPersistPerEditorAndSurviveReload)
{
    files_->save_query_folds("/q/one.sql", {"fold-1", "fold-9"});
    files_->save_query_folds("/q/two.sql", {"x"});
    files_->save_query_folds("/q/empty.sql", {});
    EXPECT_EQ(files_->load_query_folds("/q/one.sql"), (std::set<std::string>{"fold-1", "fold-9"}));
    EXPECT_TRUE(files_->load_query_folds("/q/unknown.sql").empty());

    ConnectionDataFiles reloaded(data().string(), (root_ / "app/settings").string(),
                                 (root_ / "cache/ostrel").string());
    EXPECT_EQ(reloaded.load_query_folds("/q/one.sql"), (std::set<std::string>{"fold-1", "fold-9"}));
    EXPECT_EQ(reloaded.load_query_folds("/q/two.sql"), (std::set<std::string>{"x"}));
    EXPECT_TRUE(reloaded.load_query_folds("/q/empty.sql").empty());

    std::string text = Ostrel::Test::read_file((root_ / "cache/ostrel/query_fold_states.json").string());
    auto parser = Ostrel::JsonGlib::parse(text);
    ASSERT_TRUE(parser);
    JsonObject* doc = json_node_get_object(json_parser_get_root(parser.get()));
    JsonObject* empty = json_object_get_object_member(doc, "/q/empty.sql");
    ASSERT_NE(empty, nullptr);
    EXPECT_EQ(json_object_get_size(json_object_get_object_member(empty, "folds")), 0u);
    EXPECT_NEAR(json_object_get_double_member(empty, "last_access"),
                static_cast<double>(g_get_real_time()) / 1e6, 60.0);

    // Entries whose folds are not true are not collapsed; a broken file is
    // an empty document.
    write_raw((root_ / "cache/ostrel/query_fold_states.json").string(),
              R"({"/a":{"folds":{"k":true,"f":false,"n":1}},"/b":{"folds":[1]}})");
    ConnectionDataFiles odd(data().string(), (root_ / "app/settings").string(),
                            (root_ / "cache/ostrel").string());
    EXPECT_EQ(odd.load_query_folds("/a"), (std::set<std::string>{"k"}));
    EXPECT_TRUE(odd.load_query_folds("/b").empty());
}

TEST_F(ConnectionDataFilesTest, GroupIconsSaveLoadAndClearWhateverTheCase)
{
    auto group = ConnectionGroupModel::create("g");
    group->set_id("ab-cd");
    EXPECT_FALSE(files_->load_group_icon(group));
    std::vector<std::uint8_t> png = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n',
                                     0, 0, 0, 13, 'I', 'H', 'D', 'R', 9};
    ASSERT_TRUE(files_->save_group_icon(group, png));
    EXPECT_TRUE(fs::exists(root_ / "app/settings/AB-CD.png"));
    EXPECT_EQ(files_->load_group_icon(group), png);

    // Bytes that are no PNG image are refused and keep the old icon.
    EXPECT_FALSE(files_->save_group_icon(group, {'G', 'I', 'F', '8', '9', 'a'}));
    EXPECT_EQ(files_->load_group_icon(group), png);

    files_->clear_group_icon(group);
    EXPECT_FALSE(fs::exists(root_ / "app/settings/AB-CD.png"));
    EXPECT_FALSE(files_->load_group_icon(group));
    files_->clear_group_icon(group); // nothing to clear
}

TEST(ConnectionDataFileQueryStates, AddOnceRemoveKeepsOrderAndAlwaysSaves)
{
    auto settings = SettingModel::get_defaults();
    int saves = 0;
    auto save = [&] { ++saves; };
    ConnectionDataFiles::save_query_state(*settings, "/a", true, save);
    ConnectionDataFiles::save_query_state(*settings, "/b", true, save);
    ConnectionDataFiles::save_query_state(*settings, "/c", true, save);
    ConnectionDataFiles::save_query_state(*settings, "/b", true, save);
    EXPECT_EQ(settings->get_query_states(), (std::vector<std::string>{"/a", "/b", "/c"}));
    ConnectionDataFiles::save_query_state(*settings, "/b", false, save);
    EXPECT_EQ(settings->get_query_states(), (std::vector<std::string>{"/a", "/c"}));
    EXPECT_EQ(saves, 5);
}

TEST_F(ConnectionDataFilesTest, QueryFilesAreReplacedWhole)
{
    std::string path = (root_ / "app/queries/new/report.sql").string();
    EXPECT_EQ(ConnectionDataFiles::load_file(path), "");
    EXPECT_TRUE(ConnectionDataFiles::save_file(path, "select 1;\nselect 2;"));
    EXPECT_TRUE(ConnectionDataFiles::save_file(path, "x"));
    EXPECT_EQ(ConnectionDataFiles::load_file(path), "x");
    // A folder in the way: the write fails and says so.
    fs::create_directories(root_ / "app/queries/dir.sql");
    EXPECT_FALSE(ConnectionDataFiles::save_file((root_ / "app/queries/dir.sql").string(), "y"));
}

} // namespace
