#include "models/backup_params_model.hpp"
#include "models/restore_params_model.hpp"

#include "drivers/sql_database.hpp"
#include "drivers/warning_capture.hpp"
#include "models/connection_model.hpp"
#include "models/driver_model.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace Ostrel::Models {
namespace {

using Test::WarningCapture;

TEST(SplitExtraArguments, SplitsByQuotingRulesWithoutAShell)
{
    struct Case {
        const char* text;
        std::vector<std::string> arguments;
    };
    const std::vector<Case> cases = {
        {"", {}},
        {"   \t ", {}},
        {"--no-owner --clean", {"--no-owner", "--clean"}},
        {"  --table   users ", {"--table", "users"}},
        {"--table \"my table\"", {"--table", "my table"}},
        {"--exclude-table='a b'", {"--exclude-table=a b"}},
        {"--file=a\\ b", {"--file=a b"}},
        // Nothing reaches a shell: these are plain arguments for the tool.
        {"--where=1; rm -rf ~", {"--where=1;", "rm", "-rf", "~"}},
        {"$(touch /tmp/x) `id` $HOME", {"$(touch", "/tmp/x)", "`id`", "$HOME"}},
        {"a | b && c > out", {"a", "|", "b", "&&", "c", ">", "out"}},
    };
    for (const Case& c : cases) {
        std::string error;
        auto arguments = split_extra_arguments(c.text, &error);
        ASSERT_TRUE(arguments.has_value()) << c.text << ": " << error;
        EXPECT_EQ(*arguments, c.arguments) << c.text;
    }
}

TEST(SplitExtraArguments, AnUnmatchedQuoteIsAnErrorSentence)
{
    for (const char* text : {"--table \"users", "--x='a", "trailing\\"}) {
        std::string error;
        EXPECT_FALSE(split_extra_arguments(text, &error).has_value()) << text;
        EXPECT_NE(error.find("cannot be split"), std::string::npos) << text << ": " << error;
    }
}

class ToolParams : public ::testing::Test {
protected:
    std::shared_ptr<ConnectionModel> conn = ConnectionModel::create();
    std::shared_ptr<DriverModel> facade = DriverModel::create(conn);
    std::shared_ptr<SQLDatabase> database = SQLDatabase::create("shop");
};

TEST_F(ToolParams, InitFillsEveryFieldAndCopiesOutliveTheSource)
{
    BackupParamsModel copy;
    {
        BackupParamsModel params;
        params.ssl_mode = 3;
        ASSERT_TRUE(params.init(facade, conn, database, "127.0.0.1", "15432", "secret",
                                "/tmp/shop.dump", "--no-owner", true, "16", true));
        EXPECT_EQ(params.driver, facade);
        EXPECT_EQ(params.conn_model, conn);
        EXPECT_EQ(params.database, database);
        EXPECT_EQ(params.host, "127.0.0.1");
        EXPECT_EQ(params.port, "15432");
        EXPECT_EQ(params.password, "secret");
        EXPECT_EQ(params.outfile_path, "/tmp/shop.dump");
        EXPECT_EQ(params.extra_args, "--no-owner");
        EXPECT_EQ(params.ssl_mode, 0);
        EXPECT_TRUE(params.use_ssh);
        EXPECT_EQ(params.client_version, "16");
        EXPECT_TRUE(params.gzip);
        copy = params;
    }
    EXPECT_EQ(copy.database->name, "shop");
    EXPECT_EQ(copy.outfile_path, "/tmp/shop.dump");
    EXPECT_EQ(copy.extra_arguments(), (std::vector<std::string>{"--no-owner"}));
}

TEST_F(ToolParams, AMissingArgumentLeavesTheRecordUntouched)
{
    RestoreParamsModel params;
    ASSERT_TRUE(params.init(facade, conn, database, "db.example", "5432", "old", "/tmp/in.dump",
                            "", false, "15", false));

    WarningCapture warnings;
    EXPECT_FALSE(params.init(facade, conn, database, "other", "1", std::nullopt, "/tmp/x", "",
                             true, "16", true));
    EXPECT_TRUE(warnings.single_message_contains("password != nullptr"));
    EXPECT_EQ(params.host, "db.example");
    EXPECT_EQ(params.password, "old");
    EXPECT_EQ(params.infile_path, "/tmp/in.dump");
    EXPECT_FALSE(params.use_ssh);

    WarningCapture first;
    EXPECT_FALSE(params.init(facade, nullptr, nullptr, std::nullopt, "1", "p", std::nullopt, "",
                             true, "16", true));
    EXPECT_TRUE(first.single_message_contains("conn_model != nullptr"));
}

} // namespace
} // namespace Ostrel::Models
