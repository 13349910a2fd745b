#include "services/safe_mode_service.hpp"

#include "services/safe_mode_fakes.hpp"
#include "support/test_env.hpp"

#include <glibmm/init.h>
#include <glibmm/main.h>
#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <string>
#include <thread>
#include <tuple>
#include <vector>

namespace {

using namespace Ostrel;
using namespace Ostrel::Services;
using Test::FakeConfirmPrompt;
using Test::FakePrompter;
using Test::FakeSafeModeSecrets;

constexpr auto LEVEL = OSTREL_SERVICES_PASSWORD_SERVICE_KEY_TYPE_SAFE_MODE_LEVEL;
constexpr auto ADVANCED = OSTREL_SERVICES_PASSWORD_SERVICE_KEY_TYPE_ADVANCED_SAFE_MODE_LEVEL;
constexpr auto DB_PASS = OSTREL_SERVICES_PASSWORD_SERVICE_KEY_TYPE_DB_PASS;

bool pump_until(const std::function<bool()>& condition, std::chrono::milliseconds timeout = std::chrono::seconds(5))
{
    const auto end = std::chrono::steady_clock::now() + timeout;
    while (!condition()) {
        if (std::chrono::steady_clock::now() > end)
            return false;
        g_main_context_iteration(nullptr, FALSE);
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

void pump_idle()
{
    while (g_main_context_iteration(nullptr, FALSE)) {
    }
}

struct Sent {
    SafeModeStatementsPtr queries;
    std::string message;
    bool ok;
};

class SafeModeGateTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        Glib::init();
        SafeModeService::forget_known_levels();
        secrets = std::make_shared<FakeSafeModeSecrets>();
        settings = Models::SettingModel::create();
        service = SafeModeService::create(secrets, settings);
        prompter = std::make_shared<FakePrompter>();
        conn = Models::ConnectionModel::create();
        conn->set_name(std::string("orders"));
        conn->set_db_driver(std::string("MySQL"));
        id = conn->get_id().value_or("");
        service->signal_on_send_statements().connect(
            [this](const SafeModeStatementsPtr& queries, const std::string& message, bool ok) {
                sent.push_back({queries, message, ok});
            });
        service->signal_on_cancelled().connect([this] { ++cancelled; });
        service->signal_on_validated().connect(
            [this](const std::string& message, bool ok) { validated.emplace_back(message, ok); });
        service->signal_on_keyring_error().connect([this](const std::string& message) { errors.push_back(message); });
    }

    void set_mode(int level, int advanced, const char* password = nullptr)
    {
        secrets->items[std::make_pair(id, LEVEL)] = std::to_string(level);
        secrets->items[std::make_pair(id, ADVANCED)] = std::to_string(advanced);
        if (password)
            secrets->items[std::make_pair(id, DB_PASS)] = password;
    }

    SafeModeStatementsPtr batch(std::vector<std::string> statements)
    {
        return std::make_shared<const SafeModeStatements>(std::move(statements));
    }

    void run(const SafeModeStatementsPtr& queries, bool with_warning = true,
             const std::optional<std::string>& display = std::nullopt)
    {
        NoWhereWarningPtr warning;
        if (with_warning)
            warning = NoWhereWarning::check(*queries, conn->get_db_driver(), "Run");
        service->execute_queries(prompter, conn, queries, warning, display);
    }

    std::shared_ptr<FakeSafeModeSecrets> secrets;
    std::shared_ptr<Models::SettingModel> settings;
    SafeModeServicePtr service;
    std::shared_ptr<FakePrompter> prompter;
    ConnectionModelPtr conn;
    std::string id;
    std::vector<Sent> sent;
    int cancelled = 0;
    std::vector<std::pair<std::string, bool>> validated;
    std::vector<std::string> errors;
};

TEST_F(SafeModeGateTest, SilentModeSendsAtOnceOrWarnsAboutMissingWhere)
{
    settings->set_warn_writes_without_where(false);
    auto update = batch({"UPDATE t SET a = 1"});
    run(update);
    ASSERT_EQ(1u, sent.size());
    EXPECT_EQ(update, sent[0].queries);
    EXPECT_TRUE(sent[0].ok);
    EXPECT_EQ("", sent[0].message);
    EXPECT_TRUE(prompter->dialogs.empty());

    settings->set_warn_writes_without_where(true);
    run(batch({"SELECT 1;", "UPDATE t SET a = 1"}));
    ASSERT_EQ(1u, prompter->dialogs.size());
    auto dialog = prompter->last();
    EXPECT_EQ("No WHERE clause", dialog->title);
    EXPECT_EQ(SafeModeConfirmType::NO_WHERE, dialog->type);
    EXPECT_EQ("This UPDATE has no WHERE clause, so it changes every row in the table.", dialog->message);
    EXPECT_EQ("Run", dialog->send_title);
    EXPECT_EQ(NoWhereWarning::silent_mode_footnote(), dialog->footnote);
    EXPECT_EQ("SELECT 1;UPDATE t SET a = 1", dialog->query);
    EXPECT_EQ((std::vector<int>{9, 27}), dialog->highlighted);
    EXPECT_TRUE(dialog->presented);
    EXPECT_EQ(1u, sent.size());
    dialog->cancel();
    EXPECT_EQ(1, cancelled);

    run(batch({"DELETE FROM t"}), true, std::string("-- shown\nDELETE FROM t"));
    EXPECT_EQ((std::vector<int>{9, 22}), prompter->last()->highlighted);
    EXPECT_TRUE(prompter->last()->press());
    ASSERT_EQ(2u, sent.size());
    EXPECT_TRUE(sent[1].ok);
    EXPECT_EQ(1, cancelled);

    // A stored level outside 0 to 2 behaves like Silent Mode.
    secrets->items[std::make_pair(id, LEVEL)] = "5";
    settings->set_warn_writes_without_where(false);
    run(batch({"DELETE FROM t"}));
    EXPECT_EQ(3u, sent.size());
    EXPECT_EQ(2u, prompter->dialogs.size());
}

TEST_F(SafeModeGateTest, AdvancedLevelLetsReadsPassAndCatchesDisguisedWrites)
{
    set_mode(1, 1);
    run(batch({"-- note\n   SELECT * FROM t", "SHOW TABLES", ";", "# only a comment",
               "WITH x AS (SELECT 1) SELECT * FROM x", "EXPLAIN SELECT 1"}));
    EXPECT_EQ(1u, sent.size());
    EXPECT_TRUE(prompter->dialogs.empty());

    run(batch({}));
    EXPECT_EQ(2u, sent.size());
    EXPECT_TRUE(prompter->dialogs.empty());

    // Each of these writes (or cannot be told from a write) and needs consent.
    const std::vector<std::pair<const char*, std::string>> writes = {
        {"PostgreSQL", "EXPLAIN ANALYZE DELETE FROM t"},
        {"PostgreSQL", "explain analyze update t set a = 1 where id = 2"},
        {"PostgreSQL", "WITH x AS (DELETE FROM t WHERE id = 1 RETURNING *) SELECT * FROM x"},
        {"PostgreSQL", "SELECT * INTO backup FROM t"},
        {"MySQL", "SELECT a INTO OUTFILE '/tmp/x' FROM t"},
        {"PostgreSQL", "SELECT nextval('orders_id_seq')"},
        {"PostgreSQL", "SELECT set_config('search_path', 'x', false)"},
        {"PostgreSQL", "SELECT * FROM t FOR UPDATE"},
        {"MySQL", "SELECT 'a\\'; DELETE FROM t WHERE id = 1; -- '"},
        {"MySQL", "SELECT 1 /*!50000 ; DELETE FROM t WHERE id = 1 */"},
        {"MySQL", "SELECT 1; DELETE FROM t WHERE id = 1"},
        {"MySQL", "SELECT 1 -- x\rDELETE FROM t WHERE id = 1"},
        {"MySQL", "select\x0b" "delete from t where id = 1"},
        {"PostgreSQL", "WITH x AS (SELECT 1) SELECT * FROM x; UPDATE t SET a = 1 WHERE id = 2"},
        {"PostgreSQL", "selectivity"},
        {"PostgreSQL", "VALUES (1)"},
        {"PostgreSQL", "CALL p()"},
    };
    for (const auto& [driver, text] : writes) {
        conn->set_db_driver(std::string(driver));
        const size_t before = prompter->dialogs.size();
        run(batch({"SELECT 1", text}), false);
        EXPECT_EQ(before + 1, prompter->dialogs.size()) << driver << ": " << text;
        if (prompter->last())
            prompter->last()->cancel();
    }
}

TEST_F(SafeModeGateTest, StatementsTheSplitterCutsDifferentlyAreCheckedPiecewise)
{
    // The splitter of MySQL texts and the server may disagree about where a
    // statement ends; every way of cutting must read.
    EXPECT_TRUE(SafeModeService::is_all_Select({"SELECT 1; SELECT 2"}, std::string("MySQL")));
    EXPECT_FALSE(SafeModeService::is_all_Select({"SELECT 1; DELETE FROM t WHERE a = 1"}, std::string("MySQL")));
    EXPECT_FALSE(SafeModeService::is_all_Select({"SELECT '\\'; UPDATE t SET a = 1; #'"}, std::string("MySQL")));
    EXPECT_FALSE(
        SafeModeService::is_all_Select({"SELECT \"a\\\"; DROP TABLE t; -- \""}, std::string("MariaDB")));
    EXPECT_FALSE(SafeModeService::is_all_Select({"DELIMITER ;;\nSELECT 1;;"}, std::string("MySQL")));
    EXPECT_TRUE(SafeModeService::is_all_Select({"SELECT 'a;b'", "SELECT `x;y` FROM t"}, std::string("MySQL")));
    EXPECT_TRUE(SafeModeService::is_all_Select({}, std::string("MySQL")));
    EXPECT_TRUE(SafeModeService::is_all_Select({"", ";", "-- c\n"}, std::string("PostgreSQL")));
}

TEST_F(SafeModeGateTest, LevelsWithoutTheAdvancedFlagAlwaysAsk)
{
    set_mode(1, 0);
    run(batch({}));
    ASSERT_EQ(1u, prompter->dialogs.size());
    EXPECT_EQ("Alert Mode is enabled", prompter->last()->title);
    EXPECT_EQ(SafeModeConfirmType::ALERT_MODE, prompter->last()->type);
    EXPECT_EQ("Are you want to send these statements to the server?", prompter->last()->message);
    EXPECT_EQ("", prompter->last()->query);
    EXPECT_TRUE(prompter->last()->press("anything"));
    ASSERT_EQ(1u, sent.size());
    EXPECT_TRUE(sent[0].ok);

    set_mode(2, 0);
    run(batch({"SELECT 1"}));
    EXPECT_EQ("Safe Mode is enabled", prompter->last()->title);
    EXPECT_EQ(SafeModeConfirmType::SAFE_MODE, prompter->last()->type);
    // No password stored: the empty entry is the right one.
    EXPECT_TRUE(prompter->last()->press(""));
    EXPECT_EQ(2u, sent.size());
    EXPECT_EQ(0, cancelled);
}

TEST_F(SafeModeGateTest, SafeModePasswordCheck)
{
    set_mode(2, 1, "s3cret");
    auto queries = batch({"UPDATE t SET a = 1 WHERE id = 1"});
    run(queries);
    auto dialog = prompter->last();
    ASSERT_TRUE(dialog);
    EXPECT_FALSE(dialog->press("wrong"));
    EXPECT_TRUE(dialog->press("s3cret"));
    ASSERT_EQ(2u, sent.size());
    EXPECT_EQ(queries, sent[0].queries);
    EXPECT_EQ("Incorrect password", sent[0].message);
    EXPECT_FALSE(sent[0].ok);
    EXPECT_TRUE(sent[1].ok);
    EXPECT_EQ(0, cancelled);

    run(queries);
    EXPECT_FALSE(prompter->last()->press("nope"));
    prompter->last()->cancel();
    EXPECT_EQ(3u, sent.size());
    EXPECT_EQ(1, cancelled);

    // Switching to Alert Mode while the dialog is open: the next press passes.
    run(queries);
    secrets->items[std::make_pair(id, LEVEL)] = "1";
    EXPECT_TRUE(prompter->last()->press("whatever"));
    EXPECT_TRUE(sent.back().ok);
}

TEST_F(SafeModeGateTest, FlaggedBatchUnderAlertModeGetsTheNoteInTheConfirmation)
{
    set_mode(1, 1);
    run(batch({"SELECT 1;", "DELETE FROM t"}));
    auto dialog = prompter->last();
    ASSERT_TRUE(dialog);
    EXPECT_EQ(SafeModeConfirmType::ALERT_MODE, dialog->type);
    EXPECT_EQ("This DELETE has no WHERE clause, so it deletes every row in the table.", dialog->note);
    EXPECT_EQ((std::vector<int>{9, 22}), dialog->highlighted);
}

TEST_F(SafeModeGateTest, KeyringFailureNeverReadsAsSilentMode)
{
    // Nothing known about the connection: Safe Mode, and the password cannot
    // be checked, so nothing passes.
    secrets->failing = {LEVEL, ADVANCED, DB_PASS};
    run(batch({"SELECT 1"}));
    ASSERT_EQ(1u, prompter->dialogs.size());
    EXPECT_EQ(SafeModeConfirmType::SAFE_MODE, prompter->last()->type);
    EXPECT_FALSE(errors.empty());
    EXPECT_FALSE(prompter->last()->press(""));
    ASSERT_EQ(1u, sent.size());
    EXPECT_FALSE(sent[0].ok);
    EXPECT_NE(std::string::npos, sent[0].message.find("keyring")) << sent[0].message;
    prompter->last()->cancel();

    // A level read before the failure is kept.
    secrets->failing.clear();
    set_mode(1, 1);
    EXPECT_EQ(1, service->load_safe_mode(conn, LEVEL));
    EXPECT_EQ(1, service->load_safe_mode(conn, ADVANCED));
    secrets->failing = {LEVEL, ADVANCED};
    std::string error;
    EXPECT_EQ(1, service->load_safe_mode(conn, LEVEL, &error));
    EXPECT_FALSE(error.empty());
    EXPECT_EQ(1, service->load_safe_mode(conn, ADVANCED));
    run(batch({"SELECT 1"}));
    EXPECT_EQ(1u, prompter->dialogs.size());
    EXPECT_EQ(2u, sent.size());

    // A known Silent Mode becomes Alert Mode while the keyring fails.
    secrets->failing.clear();
    set_mode(0, 0);
    EXPECT_EQ(0, service->load_safe_mode(conn, LEVEL));
    secrets->failing = {LEVEL, ADVANCED};
    settings->set_warn_writes_without_where(false);
    run(batch({"DELETE FROM t"}));
    EXPECT_EQ(2u, prompter->dialogs.size());
    EXPECT_EQ(SafeModeConfirmType::ALERT_MODE, prompter->last()->type);
}

TEST_F(SafeModeGateTest, ValidateQueriesCompletesOnceAfterTheDialog)
{
    set_mode(2, 1, "pw");
    std::vector<bool> answers;
    // check_select false: even reads need the password.
    service->validate_queries(prompter, conn, batch({"SELECT 1"}), false,
                              [&answers](bool ok) { answers.push_back(ok); });
    ASSERT_EQ(1u, prompter->dialogs.size());
    EXPECT_FALSE(prompter->last()->press("bad"));
    EXPECT_TRUE(sent.empty());
    EXPECT_TRUE(prompter->last()->press("pw"));
    EXPECT_TRUE(answers.empty()) << "completes from an idle callback";
    ASSERT_TRUE(pump_until([&] { return !answers.empty(); }));
    EXPECT_EQ(std::vector<bool>{true}, answers);

    // Reads under Safe Mode 2 with check_select: no dialog, yes.
    service->validate_queries(prompter, conn, batch({"SELECT 1"}), true,
                              [&answers](bool ok) { answers.push_back(ok); });
    EXPECT_TRUE(pump_until([&] { return answers.size() == 2; }));
    EXPECT_TRUE(answers[1]);
    EXPECT_EQ(1u, prompter->dialogs.size());

    service->validate_queries(prompter, conn, batch({"DELETE FROM t WHERE a = 1"}), true,
                              [&answers](bool ok) { answers.push_back(ok); });
    prompter->last()->cancel();
    prompter->last()->cancel();
    EXPECT_TRUE(pump_until([&] { return answers.size() == 3; }));
    pump_idle();
    EXPECT_EQ((std::vector<bool>{true, true, false}), answers);
}

TEST_F(SafeModeGateTest, ConfirmQueriesAsyncAndCancellation)
{
    secrets->items[std::make_pair(id, DB_PASS)] = "pw";
    std::vector<bool> answers;
    auto record = [&answers](bool ok) { answers.push_back(ok); };

    service->confirm_queries_async(prompter, conn, batch({"SELECT 1"}), 2, {}, record);
    ASSERT_TRUE(pump_until([&] { return prompter->dialogs.size() == 1; }));
    EXPECT_EQ("Safe Mode is enabled", prompter->last()->title);
    EXPECT_FALSE(prompter->last()->press(""));
    EXPECT_TRUE(prompter->last()->press("pw"));
    ASSERT_TRUE(pump_until([&] { return answers.size() == 1; }));
    EXPECT_TRUE(answers[0]);

    service->confirm_queries_async(prompter, conn, batch({"SELECT 1"}), 1, {}, record);
    EXPECT_EQ(SafeModeConfirmType::ALERT_MODE, prompter->last()->type);
    EXPECT_TRUE(prompter->last()->press(""));
    ASSERT_TRUE(pump_until([&] { return answers.size() == 2; }));
    EXPECT_TRUE(answers[1]);

    // Cancelled from another thread while the dialog is open.
    auto cancellable = Gio::Cancellable::create();
    service->confirm_queries_async(prompter, conn, batch({"SELECT 1"}), 1, cancellable, record);
    auto open = prompter->last();
    std::thread([cancellable] { cancellable->cancel(); }).join();
    ASSERT_TRUE(pump_until([&] { return answers.size() == 3; }));
    EXPECT_TRUE(open->destroyed);
    EXPECT_FALSE(answers[2]);

    // Cancelled before the call: no dialog.
    const size_t dialogs = prompter->dialogs.size();
    service->confirm_queries_async(prompter, conn, batch({"SELECT 1"}), 1, cancellable, record);
    ASSERT_TRUE(pump_until([&] { return answers.size() == 4; }));
    EXPECT_FALSE(answers[3]);
    EXPECT_EQ(dialogs, prompter->dialogs.size());

    // The password cannot be read: no entry is accepted, not even the empty one.
    secrets->failing = {DB_PASS};
    service->confirm_queries_async(prompter, conn, batch({"SELECT 1"}), 2, {}, record);
    ASSERT_TRUE(pump_until([&] { return prompter->dialogs.size() == dialogs + 1; }));
    EXPECT_FALSE(prompter->last()->press(""));
    EXPECT_FALSE(prompter->last()->press("pw"));
    EXPECT_FALSE(errors.empty());
    prompter->last()->cancel();
    ASSERT_TRUE(pump_until([&] { return answers.size() == 5; }));
    EXPECT_FALSE(answers[4]);
}

class SafeModeLevelsTest : public SafeModeGateTest {};

TEST_F(SafeModeLevelsTest, ReadsLevelsAndModes)
{
    auto read_mode = [this] {
        std::optional<SafeModeService::ModeResult> result;
        SafeModeService::read_connection_mode(secrets, conn,
                                              [&result](const SafeModeService::ModeResult& r) { result = r; });
        EXPECT_FALSE(result) << "never completes inside the call";
        EXPECT_TRUE(pump_until([&] { return result.has_value(); }));
        return result.value_or(SafeModeService::ModeResult{});
    };
    EXPECT_EQ(0, service->load_safe_mode(conn, LEVEL));
    EXPECT_EQ(0, service->load_safe_mode(conn, ADVANCED));
    EXPECT_EQ(Models::OSTREL_MODELS_DEFAULT_SAFE_MODE_SILENT, read_mode().mode);

    secrets->items[std::make_pair(id, LEVEL)] = "1";
    EXPECT_EQ(Models::OSTREL_MODELS_DEFAULT_SAFE_MODE_ALERT_1, read_mode().mode);
    secrets->items[std::make_pair(id, ADVANCED)] = "1";
    secrets->items[std::make_pair(id, LEVEL)] = "2";
    EXPECT_EQ(Models::OSTREL_MODELS_DEFAULT_SAFE_MODE_SAFE_2, read_mode().mode);
    secrets->items[std::make_pair(id, LEVEL)] = "5";
    EXPECT_EQ(5, service->load_safe_mode(conn, LEVEL));
    EXPECT_EQ(Models::OSTREL_MODELS_DEFAULT_SAFE_MODE_SILENT, read_mode().mode);
    secrets->items[std::make_pair(id, LEVEL)] = "two";
    EXPECT_EQ(0, service->load_safe_mode(conn, LEVEL));

    secrets->failing = {LEVEL};
    auto failed = read_mode();
    ASSERT_TRUE(failed.error);

    EXPECT_EQ(Models::OSTREL_MODELS_DEFAULT_SAFE_MODE_ALERT_2, SafeModeService::mode_of(1, 1));
    EXPECT_EQ(Models::OSTREL_MODELS_DEFAULT_SAFE_MODE_SAFE_1, SafeModeService::mode_of(2, 0));
    EXPECT_EQ(Models::OSTREL_MODELS_DEFAULT_SAFE_MODE_SILENT, SafeModeService::mode_of(3, 1));
}

TEST_F(SafeModeLevelsTest, QueuedModesCoalesceAndAnswerReadsAtOnce)
{
    secrets->hold_stores = true;
    SafeModeService::store_connection_mode(secrets, conn, Models::OSTREL_MODELS_DEFAULT_SAFE_MODE_ALERT_1);
    EXPECT_EQ(1, service->load_safe_mode(conn, LEVEL));
    SafeModeService::store_connection_mode(secrets, conn, Models::OSTREL_MODELS_DEFAULT_SAFE_MODE_SAFE_1);
    SafeModeService::store_connection_mode(secrets, conn, Models::OSTREL_MODELS_DEFAULT_SAFE_MODE_SAFE_2);
    EXPECT_EQ(2, service->load_safe_mode(conn, LEVEL));
    EXPECT_EQ(1, service->load_safe_mode(conn, ADVANCED));
    EXPECT_EQ(0, secrets->reads) << "pending reads never touch the keyring";
    while (secrets->release()) {
    }
    using W = std::pair<PasswordServiceKeyType, std::string>;
    EXPECT_EQ((std::vector<W>{{ADVANCED, "0"}, {LEVEL, "1"}, {ADVANCED, "1"}, {LEVEL, "2"}}), secrets->writes);
    EXPECT_FALSE(conn->pending_safe_mode);
    EXPECT_EQ(2, service->load_safe_mode(conn, LEVEL));

    // A failed first store skips the second and still clears the queue.
    secrets->hold_stores = false;
    secrets->writes.clear();
    secrets->failing_stores = {ADVANCED};
    SafeModeService::store_connection_mode(secrets, conn, Models::OSTREL_MODELS_DEFAULT_SAFE_MODE_ALERT_1);
    ASSERT_TRUE(pump_until([&] { return !conn->pending_safe_mode; }));
    EXPECT_EQ((std::vector<W>{{ADVANCED, "0"}}), secrets->writes);
}

TEST_F(SafeModeLevelsTest, DefaultModeForNewConnections)
{
    service->apply_default_safe_mode(conn);
    EXPECT_EQ(Models::OSTREL_MODELS_DEFAULT_SAFE_MODE_SILENT, conn->new_safe_mode);
    EXPECT_TRUE(secrets->writes.empty());

    settings->set_default_safe_mode(Models::OSTREL_MODELS_DEFAULT_SAFE_MODE_ALERT_2);
    service->apply_default_safe_mode(conn);
    EXPECT_EQ(Models::OSTREL_MODELS_DEFAULT_SAFE_MODE_ALERT_2, conn->new_safe_mode);
    ASSERT_TRUE(pump_until([&] { return !conn->pending_safe_mode; }));
    EXPECT_EQ("1", secrets->items[std::make_pair(id, LEVEL)]);
    EXPECT_EQ("1", secrets->items[std::make_pair(id, ADVANCED)]);
}

TEST_F(SafeModeLevelsTest, ChangingTheLevel)
{
    service->change_safe_mode(prompter, conn, 0, 0);
    EXPECT_TRUE(validated.empty());

    service->change_safe_mode(prompter, conn, 2, 0);
    EXPECT_TRUE(prompter->dialogs.empty());
    ASSERT_EQ(1u, validated.size());
    EXPECT_EQ(std::make_pair(std::string(), true), validated[0]);
    EXPECT_EQ("2", secrets->items[std::make_pair(id, LEVEL)]);
    EXPECT_EQ("0", secrets->items[std::make_pair(id, ADVANCED)]);

    secrets->items[std::make_pair(id, DB_PASS)] = "pw";
    secrets->items[std::make_pair(id, ADVANCED)] = "1";
    secrets->writes.clear();
    service->change_safe_mode(prompter, conn, 2, 0);
    auto dialog = prompter->last();
    ASSERT_TRUE(dialog);
    EXPECT_EQ("Unlock Safe Mode", dialog->title);
    EXPECT_EQ("Please enter database password to unlock \"orders\"", dialog->message);
    EXPECT_EQ(SafeModeConfirmType::UNLOCK_SAFE_MODE, dialog->type);
    EXPECT_FALSE(dialog->press("bad"));
    EXPECT_EQ(std::make_pair(std::string("Incorrect password"), false), validated.back());
    EXPECT_TRUE(dialog->press("pw"));
    EXPECT_EQ(std::make_pair(std::string(), true), validated.back());
    using W = std::pair<PasswordServiceKeyType, std::string>;
    EXPECT_EQ((std::vector<W>{{LEVEL, "2"}, {ADVANCED, "0"}}), secrets->writes);

    // Closing the unlock dialog changes nothing.
    const size_t before = validated.size();
    service->change_safe_mode(prompter, conn, 0, 0);
    prompter->last()->cancel();
    EXPECT_EQ(before, validated.size());
    EXPECT_EQ("2", secrets->items[std::make_pair(id, LEVEL)]);

    // The password cannot be read: the level stays.
    secrets->failing = {DB_PASS};
    service->change_safe_mode(prompter, conn, 0, 0);
    EXPECT_FALSE(prompter->last()->press("pw"));
    EXPECT_FALSE(validated.back().second);
    EXPECT_EQ("2", secrets->items[std::make_pair(id, LEVEL)]);
}

TEST(SafeModeKeyringTest, LevelsRoundTripThroughTheDesktopKeyring)
{
    OSTREL_REQUIRE_ENV(keyring, "OSTREL_TEST_KEYRING");
    Glib::init();
    auto secrets = std::make_shared<KeyringSafeModeSecrets>(std::make_shared<PasswordService>());
    auto service = SafeModeService::create(secrets, nullptr);
    auto conn = Models::ConnectionModel::create();
    conn->set_id(Ostrel::Test::unique_name("safe-mode"));

    EXPECT_EQ(0, service->load_safe_mode(conn, LEVEL));
    service->save_safe_mode(conn, LEVEL, 2);
    service->save_safe_mode(conn, ADVANCED, 1);
    EXPECT_EQ(2, service->load_safe_mode(conn, LEVEL));
    EXPECT_EQ(1, service->load_safe_mode(conn, ADVANCED));

    std::optional<SafeModeService::ModeResult> result;
    SafeModeService::read_connection_mode(secrets, conn,
                                          [&result](const SafeModeService::ModeResult& r) { result = r; });
    ASSERT_TRUE(pump_until([&] { return result.has_value(); }, std::chrono::seconds(20)));
    EXPECT_FALSE(result->error);
    EXPECT_EQ(Models::OSTREL_MODELS_DEFAULT_SAFE_MODE_SAFE_2, result->mode);

    SafeModeService::store_connection_mode(secrets, conn, Models::OSTREL_MODELS_DEFAULT_SAFE_MODE_ALERT_1);
    ASSERT_TRUE(pump_until([&] { return !conn->pending_safe_mode; }, std::chrono::seconds(20)));
    EXPECT_EQ(1, service->load_safe_mode(conn, LEVEL));
    EXPECT_EQ(0, service->load_safe_mode(conn, ADVANCED));

    bool cleared = false;
    auto password = std::make_shared<PasswordService>();
    password->clear_password_async(*conn->get_id(), [&](const Glib::RefPtr<Gio::AsyncResult>& r) {
        password->clear_password_finish(r);
        cleared = true;
    });
    EXPECT_TRUE(pump_until([&] { return cleared; }, std::chrono::seconds(20)));
}

} // namespace
