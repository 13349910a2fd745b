#include "history_fixture.hpp"

#include <vector>

namespace Ostrel::Test {
namespace {

using Services::HistoryRetention;

class HistoryRetentionTest : public HistoryHome {
protected:
    void SetUp() override
    {
        HistoryHome::SetUp();
        retention->settings.get_keep_years = [this] { return years; };
        retention->settings.set_keep_years = [this](int value) { years = value; };
        retention->settings.get_prompted = [this] { return prompted; };
        retention->settings.set_prompted = [this](bool value) { prompted = value; };
        retention->settings.save = [this] { ++saves; return save_ok; };
        retention->settings.show_error = [this](const std::string& message) { errors.push_back(message); };
        retention->signal_changed().connect([this](const std::string& id) { changed.push_back(id); });
    }

    // Writes `count` entries of `size` bytes into one day folder, the first
    // at `first` seconds.
    void day(const std::string& id, const std::string& name, int64_t first, int count = 1, size_t size = 1)
    {
        for (int i = 0; i < count; ++i)
            put(history() + "/" + id + "/" + name + "/" + std::to_string((first + i) * 1000) + ".sql",
                std::string(size, 'x'));
    }

    std::string clear(const std::optional<std::string>& id, int64_t cutoff)
    {
        std::optional<std::string> result;
        retention->clear_before(id, cutoff, [&](std::string message) { result = message; });
        EXPECT_TRUE(run_until([&] { return result.has_value(); }));
        return result.value_or("timed out");
    }

    std::shared_ptr<Services::HistoryPromptPlan> check(const std::string& id)
    {
        bool done = false;
        std::shared_ptr<Services::HistoryPromptPlan> plan;
        retention->check_prompt(id, [&](std::shared_ptr<Services::HistoryPromptPlan> p) {
            plan = p;
            done = true;
        });
        EXPECT_TRUE(run_until([&] { return done; }));
        return plan;
    }

    int years = 0;
    bool prompted = false;
    bool save_ok = true;
    int saves = 0;
    std::vector<std::string> errors;
    std::vector<std::string> changed;
};

TEST_F(HistoryRetentionTest, SmallRulesOfIdsTimesAndPhrases)
{
    for (const auto& id : {"", ".", "..", "a/b", "../x"})
        EXPECT_FALSE(HistoryRetention::is_valid_id(id)) << id;
    EXPECT_FALSE(HistoryRetention::is_valid_id(std::string("a\0b", 3)));
    EXPECT_TRUE(HistoryRetention::is_valid_id("3f2a-..-x"));

    EXPECT_EQ(HistoryRetention::entry_time("1700000000123.sql"), 1700000000);
    EXPECT_EQ(HistoryRetention::entry_time("1700000000.sql"), 1700000000);
    EXPECT_EQ(HistoryRetention::entry_time("0123456789.sql"), -1);
    EXPECT_EQ(HistoryRetention::entry_time("1700000000123.SQL"), -1);
    EXPECT_EQ(HistoryRetention::entry_time("170000000.sql"), -1);
    EXPECT_EQ(HistoryRetention::entry_time("17000000001234.sql"), -1);

    EXPECT_EQ(HistoryRetention::query_phrase(0), "0 queries");
    EXPECT_EQ(HistoryRetention::query_phrase(1), "1 query");
    EXPECT_EQ(HistoryRetention::query_phrase(2), "2 queries");
    EXPECT_EQ(HistoryRetention::query_phrase(999), "999 queries");
    EXPECT_EQ(HistoryRetention::query_phrase(1000), "1,000 queries");
    EXPECT_EQ(HistoryRetention::query_phrase(1234567), "1,234,567 queries");

    for (int stored : {5, -1, 0}) {
        years = stored;
        EXPECT_EQ(retention->get_years(), 0) << stored;
        EXPECT_TRUE(retention->can_ask());
    }
    years = 2;
    EXPECT_EQ(retention->get_years(), 2);
    EXPECT_FALSE(retention->can_ask());
}

TEST_F(HistoryRetentionTest, DayScansCountEntriesAndDistrustForeignFiles)
{
    const std::string id = unique_name("conn");
    day(id, "plain", 1600000000, 3, 10);
    auto scan = HistoryRetention::scan_day(history() + "/" + id + "/plain");
    EXPECT_EQ(scan.queries, 3);
    EXPECT_EQ(scan.bytes, 30u);
    EXPECT_EQ(scan.newest, 1600000002);

    day(id, "notes", 1600000000, 2, 5);
    put(history() + "/" + id + "/notes/notes.txt", "mine");
    scan = HistoryRetention::scan_day(history() + "/" + id + "/notes");
    EXPECT_EQ(scan.queries, 2);
    EXPECT_EQ(scan.bytes, 10u);
    EXPECT_EQ(scan.newest, -1);
    EXPECT_FALSE(HistoryRetention::day_scan_is_old(scan, INT64_MAX));

    put(history() + "/" + id + "/dsstore/.DS_Store", "");
    set_mtime(history() + "/" + id + "/dsstore", 1500000000);
    scan = HistoryRetention::scan_day(history() + "/" + id + "/dsstore");
    EXPECT_EQ(scan.queries, 0);
    EXPECT_EQ(scan.newest, 1500000000);

    put(history() + "/" + id + "/octal/0123456789.sql", "");
    EXPECT_EQ(HistoryRetention::scan_day(history() + "/" + id + "/octal").newest, -1);
}

TEST_F(HistoryRetentionTest, ClearBeforeTrashesOnlyOldSafeDays)
{
    const std::string a = unique_name("conn");
    const std::string b = unique_name("conn");
    const int64_t cutoff = 1600000000;
    day(a, "old", cutoff - 10, 2);         // newest cutoff - 9: old
    day(a, "edge", cutoff, 1);             // newest equals the cutoff: kept
    day(a, "older by one", cutoff - 1, 1); // one second older: moved
    day(a, "new", cutoff + 100, 1);
    day(a, "foreign", cutoff - 1000, 1);
    put(history() + "/" + a + "/foreign/notes.txt", "x");
    day(b, "old", cutoff - 500, 1);

    EXPECT_EQ(clear(a, cutoff), "");
    EXPECT_FALSE(exists(history() + "/" + a + "/old"));
    EXPECT_FALSE(exists(history() + "/" + a + "/older by one"));
    EXPECT_TRUE(exists(history() + "/" + a + "/edge"));
    EXPECT_TRUE(exists(history() + "/" + a + "/new"));
    EXPECT_TRUE(exists(history() + "/" + a + "/foreign"));
    EXPECT_TRUE(exists(history() + "/" + b + "/old"));
    EXPECT_EQ(changed, std::vector<std::string>{a});
    // Moved to the home's Trash, from where it can be put back.
    EXPECT_TRUE(g_file_test((std::string(g_get_user_data_dir()) + "/Trash/info").c_str(), G_FILE_TEST_IS_DIR));

    changed.clear();
    EXPECT_EQ(clear(std::nullopt, cutoff), "");
    EXPECT_FALSE(exists(history() + "/" + b + "/old"));
    EXPECT_EQ(changed, std::vector<std::string>{b});

    for (const auto& bad : {"..", "a/b", ""}) {
        EXPECT_EQ(clear(std::string(bad), INT64_MAX), "This connection has no history.");
    }
    EXPECT_TRUE(exists(history() + "/" + a + "/new"));
}

TEST_F(HistoryRetentionTest, PlanCountsWhatAClearWouldMove)
{
    const std::string id = unique_name("conn");
    day(id, "old", 1500000000, 4);
    day(id, "new", 1700000000, 3);
    std::shared_ptr<Services::HistoryClearPlan> plan;
    bool done = false;
    retention->plan_clear(id, 1600000000, [&](auto p) { plan = p; done = true; });
    ASSERT_TRUE(run_until([&] { return done; }));
    ASSERT_TRUE(plan);
    EXPECT_EQ(plan->count, 4);
    EXPECT_EQ(plan->cutoff, 1600000000);
    EXPECT_NE(plan->label.find("2020"), std::string::npos) << plan->label;
    done = false;
    retention->plan_clear(std::string(".."), 1600000000, [&](auto p) { plan = p; done = true; });
    EXPECT_TRUE(done);
    EXPECT_FALSE(plan);
}

TEST_F(HistoryRetentionTest, RunsAreOncePerDayUnlessForcedAndForcedOnesQueue)
{
    const std::string id = unique_name("conn");
    years = 0;
    day(id, "ancient", 1000000000, 1);
    retention->request(Services::OSTREL_SERVICES_HISTORY_TRIM_FORCED, 0);
    EXPECT_FALSE(retention->is_truncating());

    years = 1;
    // Last run 23 hours ago: an unforced request does nothing...
    retention->set_last_run(g_get_real_time() - 23LL * 3600 * 1000000);
    retention->request(Services::OSTREL_SERVICES_HISTORY_TRIM_UNFORCED, 0);
    EXPECT_FALSE(retention->is_truncating());
    EXPECT_TRUE(exists(history() + "/" + id + "/ancient"));
    // ...a forced one runs at once.
    day(id, "mid", 1100000000, 1);
    day(id, "late", 1200000000, 1);
    retention->request(Services::OSTREL_SERVICES_HISTORY_TRIM_FORCED, 1050000000);
    EXPECT_TRUE(retention->is_truncating());
    // Three forced requests during the run: one more run, with the last cutoff.
    retention->request(Services::OSTREL_SERVICES_HISTORY_TRIM_FORCED, 1050000000);
    retention->request(Services::OSTREL_SERVICES_HISTORY_TRIM_FORCED, 1300000000);
    retention->request(Services::OSTREL_SERVICES_HISTORY_TRIM_FORCED, 1150000000);
    ASSERT_TRUE(run_until([&] { return !retention->is_truncating() && !exists(history() + "/" + id + "/mid"); }));
    ASSERT_TRUE(run_until([&] { return !retention->is_truncating(); }));
    EXPECT_FALSE(exists(history() + "/" + id + "/ancient"));
    EXPECT_TRUE(exists(history() + "/" + id + "/late"));
    EXPECT_TRUE(errors.empty());
    // A forced run without a cutoff takes it from the setting (one year).
    retention->request(Services::OSTREL_SERVICES_HISTORY_TRIM_FORCED, 0);
    ASSERT_TRUE(run_until([&] { return !retention->is_truncating(); }));
    EXPECT_FALSE(exists(history() + "/" + id + "/late"));
}

TEST_F(HistoryRetentionTest, LargeHistoryOffersThePromptOnce)
{
    const std::string id = unique_name("conn");
    // 9,999 entries and 104,857,599 bytes: no prompt, and no new check until a write.
    day(id, "2001-01-01", 1000000000, 9998, 1);
    put(history() + "/" + id + "/2001-01-01/1200000000.sql", std::string(104857599 - 9998, 'x'));
    EXPECT_FALSE(check(id));
    EXPECT_FALSE(check(id));
    // One more entry: a plan whose "forever" count is 0.
    service->save_history(id, "SELECT 1");
    auto plan = check(id);
    ASSERT_TRUE(plan);
    EXPECT_EQ(plan->queries, 10000);
    EXPECT_EQ(plan->counts[0], 9999);
    EXPECT_EQ(plan->counts[3], 0);
    EXPECT_EQ(plan->cutoffs[3], 0);
    EXPECT_LT(plan->cutoffs[2], plan->cutoffs[1]);
    EXPECT_TRUE(retention->begin_ask(id));
    EXPECT_FALSE(retention->begin_ask(id));
    retention->mark_asked();
    EXPECT_TRUE(prompted);
    EXPECT_FALSE(retention->can_ask());
    EXPECT_FALSE(check(id));
}

TEST_F(HistoryRetentionTest, StoringTheYearsRollsBackWhenSavingFails)
{
    int policy = 0;
    retention->signal_policy_changed().connect([&] { ++policy; });
    save_ok = false;
    EXPECT_EQ(retention->set_years_before(2, 0), "Could not save how long to keep query history.");
    EXPECT_EQ(years, 0);
    EXPECT_FALSE(prompted);
    EXPECT_EQ(policy, 1);
    save_ok = true;
    EXPECT_EQ(retention->set_years_before(3, 1), "");
    EXPECT_EQ(years, 3);
    EXPECT_TRUE(prompted);
    EXPECT_EQ(policy, 2);
    ASSERT_TRUE(run_until([&] { return !retention->is_truncating(); }));
}

TEST_F(HistoryRetentionTest, ClearingAndRemovingAConnectionsHistory)
{
    const std::string id = unique_name("conn");
    g_mkdir_with_parents((history() + "/" + id).c_str(), 0700);
    EXPECT_EQ(retention->clear_all(id), "");
    EXPECT_TRUE(exists(history() + "/" + id));
    EXPECT_TRUE(changed.empty());
    EXPECT_EQ(retention->clear_all(".."), "This connection has no history.");

    day(id, "2020-01-01", 1577836800, 2);
    EXPECT_EQ(retention->clear_all(id), "");
    EXPECT_FALSE(exists(history() + "/" + id));
    EXPECT_EQ(changed, std::vector<std::string>{id});

    put(history() + "/file-not-folder", "x");
    EXPECT_EQ(retention->clear_all("file-not-folder"),
              "This connection's history is not a folder, so it was not moved to the Trash.");

    const std::string empty = unique_name("conn");
    g_mkdir_with_parents((history() + "/" + empty).c_str(), 0700);
    changed.clear();
    retention->remove_connection_history(empty);
    EXPECT_FALSE(exists(history() + "/" + empty));
    const std::string missing = unique_name("conn");
    retention->remove_connection_history(missing);
    EXPECT_EQ(changed, (std::vector<std::string>{empty, missing}));
    service->save_history(missing, "SELECT 1");
    EXPECT_FALSE(exists(history() + "/" + missing));
    EXPECT_TRUE(retention->is_deleted(missing));
}

} // namespace
} // namespace Ostrel::Test
