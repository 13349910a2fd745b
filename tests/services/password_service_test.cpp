#include "services/password_service.hpp"

#include "support/test_env.hpp"

#include <giomm/init.h>
#include <glibmm/main.h>
#include <glibmm/spawn.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <thread>
#include <vector>

namespace {

using namespace Ostrel::Services;

constexpr auto DB_PASS = OSTREL_SERVICES_PASSWORD_SERVICE_KEY_TYPE_DB_PASS;
constexpr auto SSH_USER_PASS = OSTREL_SERVICES_PASSWORD_SERVICE_KEY_TYPE_SSH_USER_PASS;
constexpr auto SAFE_MODE_LEVEL = OSTREL_SERVICES_PASSWORD_SERVICE_KEY_TYPE_SAFE_MODE_LEVEL;

TEST(PasswordServiceKeyType, AttributeTexts) {
    struct Case {
        int value;
        const char* text;
    };
    for (auto c : {Case{0, "ostrel"}, Case{1, "db_password"}, Case{2, "ssh_user_password"},
                   Case{3, "ssh_key_password"}, Case{4, "safe_mode_level"},
                   Case{5, "advanced_safe_mode_level"}, Case{6, "vendor_api_key"},
                   Case{7, "agent_environment"}, Case{8, "ostrel"}, Case{-1, "ostrel"}}) {
        EXPECT_EQ(PasswordService::key_type_to_string(static_cast<PasswordServiceKeyType>(c.value)),
                  c.text)
            << c.value;
    }
}

// Without any reachable keyring a read fails; it must not look like a missing
// secret, or callers would read "no safe-mode level".
TEST(PasswordServiceDeathTest, UnreachableKeyringIsAFailureNotAMissingSecret) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            g_setenv("DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent/ostrel-no-bus", TRUE);
            Gio::init();
            PasswordService service;
            PasswordLookup blocking = service.find_password_blocking("any", SAFE_MODE_LEVEL);
            PasswordLookup nested = service.find_password_sync("any", SAFE_MODE_LEVEL);
            bool as_expected = blocking.status == PasswordLookup::FAILED &&
                               nested.status == PasswordLookup::FAILED &&
                               !blocking.error.empty() && !nested.error.empty() &&
                               service.get_password_sync("any", SAFE_MODE_LEVEL).empty();
            fprintf(stderr, "%s|%s\n", blocking.error.c_str(), nested.error.c_str());
            std::exit(as_expected ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "Unable to read the secret from the keyring: ");
}

class PasswordServiceKeyringTest : public ::testing::Test {
protected:
    void SetUp() override { Gio::init(); }

    // Runs the main loop until an asynchronous operation has called back.
    template <typename Start, typename Finish>
    static auto run(Start start, Finish finish) {
        auto loop = Glib::MainLoop::create();
        Glib::RefPtr<Gio::AsyncResult> result;
        start([&](const Glib::RefPtr<Gio::AsyncResult>& r) {
            result = r;
            loop->quit();
        });
        loop->run();
        return finish(result);
    }

    void store(const std::string& id, PasswordServiceKeyType type, const std::string& secret) {
        run([&](auto slot) { service_.store_password_async(id, type, secret, slot); },
            [&](auto result) {
                service_.store_password_finish(result);
                return 0;
            });
    }

    std::optional<std::string> get(const std::string& id, PasswordServiceKeyType type) {
        return run([&](auto slot) { service_.get_password_async(id, type, slot); },
                   [&](auto result) { return service_.get_password_finish(result); });
    }

    // What a user sees with secret-tool (both of its output streams).
    static std::string secret_tool(const std::vector<std::string>& args) {
        std::vector<std::string> argv = {"secret-tool"};
        argv.insert(argv.end(), args.begin(), args.end());
        std::string out;
        std::string err;
        int status = 0;
        Glib::spawn_sync("", argv, Glib::SPAWN_SEARCH_PATH, {}, &out, &err, &status);
        return out + err;
    }
    static std::string tool_lookup(const std::string& id, const char* type) {
        return secret_tool({"lookup", "id", id, "type", type, "schema", PasswordService::schema_name});
    }
    static int count_items(const std::string& search_output) {
        int count = 0;
        for (std::size_t at = 0; (at = search_output.find("label = ", at)) != std::string::npos; ++at) {
            ++count;
        }
        return count;
    }
    static std::string tool_search(const std::string& id) {
        return secret_tool({"search", "--all", "--unlock", "id", id});
    }

    PasswordService service_;
};

TEST_F(PasswordServiceKeyringTest, StoreReplacesAndKeepsOneItemPerKeyType) {
    OSTREL_REQUIRE_ENV(keyring, "OSTREL_TEST_KEYRING");
    const std::string id = Ostrel::Test::unique_name("conn");

    store(id, DB_PASS, "first");
    store(id, DB_PASS, "sëcond pass");
    store(id, SSH_USER_PASS, "tunnel");
    store(id, static_cast<PasswordServiceKeyType>(42), "odd type");

    EXPECT_EQ(tool_lookup(id, "db_password"), "sëcond pass");
    EXPECT_EQ(tool_lookup(id, "ssh_user_password"), "tunnel");
    EXPECT_EQ(tool_lookup(id, "ostrel"), "odd type");
    const std::string items = tool_search(id);
    EXPECT_EQ(count_items(items), 3) << items;
    EXPECT_EQ(count_items(items),
              static_cast<int>([&] {
                  int n = 0;
                  const std::string label = "label = " + std::string(PasswordService::schema_name) + "." + id;
                  for (std::size_t at = 0; (at = items.find(label, at)) != std::string::npos; ++at) {
                      ++n;
                  }
                  return n;
              }()))
        << "every item of an id carries the same label";
    EXPECT_NE(items.find("attribute.schema = " + std::string(PasswordService::schema_name)),
              std::string::npos);

    EXPECT_EQ(get(id, DB_PASS), "sëcond pass");
    EXPECT_EQ(get(id, static_cast<PasswordServiceKeyType>(0)), "odd type");
}

TEST_F(PasswordServiceKeyringTest, MissingSecretIsNoneAsyncAndEmptySync) {
    OSTREL_REQUIRE_ENV(keyring, "OSTREL_TEST_KEYRING");
    const std::string id = Ostrel::Test::unique_name("absent");

    EXPECT_EQ(get(id, DB_PASS), std::nullopt);
    EXPECT_EQ(service_.get_password_sync(id, DB_PASS), "");
    EXPECT_EQ(service_.lookup_password_blocking(id, DB_PASS), "");
    EXPECT_EQ(service_.find_password_sync(id, DB_PASS).status, PasswordLookup::MISSING);
    EXPECT_EQ(service_.find_password_blocking(id, DB_PASS).status, PasswordLookup::MISSING);

    // An empty secret is stored and found as such.
    store(id, SAFE_MODE_LEVEL, "");
    PasswordLookup empty = service_.find_password_sync(id, SAFE_MODE_LEVEL);
    EXPECT_EQ(empty.status, PasswordLookup::FOUND);
    EXPECT_EQ(empty.text, "");
    EXPECT_EQ(get(id, SAFE_MODE_LEVEL), "");
}

TEST_F(PasswordServiceKeyringTest, SynchronousReadsOnTheMainThreadAndOnWorkers) {
    OSTREL_REQUIRE_ENV(keyring, "OSTREL_TEST_KEYRING");
    const std::string id = Ostrel::Test::unique_name("sync");
    store(id, DB_PASS, "pw-1");

    // Other main-loop callbacks run while the nested loop waits.
    bool idle_ran = false;
    Glib::signal_idle().connect_once([&] { idle_ran = true; });
    PasswordLookup found = service_.find_password_sync(id, DB_PASS);
    EXPECT_EQ(found.status, PasswordLookup::FOUND);
    EXPECT_EQ(found.text, "pw-1");
    EXPECT_TRUE(idle_ran);
    EXPECT_EQ(service_.get_password_sync(id, DB_PASS), "pw-1");

    std::string from_worker;
    std::thread worker([&] { from_worker = service_.lookup_password_blocking(id, DB_PASS); });
    worker.join();
    EXPECT_EQ(from_worker, "pw-1");
}

TEST_F(PasswordServiceKeyringTest, LookupPastItsTimeLimitFailsAndIsCancelled) {
    OSTREL_REQUIRE_ENV(keyring, "OSTREL_TEST_KEYRING");
    const std::string id = Ostrel::Test::unique_name("slow");
    store(id, SAFE_MODE_LEVEL, "2");

    PasswordLookup late = service_.find_password_sync(id, SAFE_MODE_LEVEL, std::chrono::milliseconds(0));
    EXPECT_EQ(late.status, PasswordLookup::FAILED);
    EXPECT_EQ(late.text, "");
    EXPECT_EQ(late.error, "The keyring did not answer within 0.0 seconds.");

    // The cancelled lookup leaves nothing behind: the next one answers.
    PasswordLookup next = service_.find_password_sync(id, SAFE_MODE_LEVEL);
    EXPECT_EQ(next.status, PasswordLookup::FOUND);
    EXPECT_EQ(next.text, "2");
    // Let the cancelled lookup finish while nobody waits for it.
    auto context = Glib::MainContext::get_default();
    while (context->iteration(false)) {
    }
}

TEST_F(PasswordServiceKeyringTest, ClearingOneSecretOrEverySecretOfAnId) {
    OSTREL_REQUIRE_ENV(keyring, "OSTREL_TEST_KEYRING");
    const std::string id = Ostrel::Test::unique_name("gone");
    const std::string other = Ostrel::Test::unique_name("kept");
    for (int type = 1; type <= 5; ++type) {
        store(id, static_cast<PasswordServiceKeyType>(type), "secret " + std::to_string(type));
    }
    store(other, DB_PASS, "stays");

    run([&](auto slot) { service_.clear_secret_async(id, SSH_USER_PASS, slot); },
        [&](auto result) {
            service_.clear_secret_finish(result);
            return 0;
        });
    EXPECT_EQ(count_items(tool_search(id)), 4);
    EXPECT_EQ(tool_lookup(id, "ssh_user_password"), "");
    EXPECT_EQ(tool_lookup(id, "db_password"), "secret 1");

    run([&](auto slot) { service_.clear_password_async(id, slot); },
        [&](auto result) {
            service_.clear_password_finish(result);
            return 0;
        });
    EXPECT_EQ(count_items(tool_search(id)), 0);
    EXPECT_EQ(tool_lookup(other, "db_password"), "stays");

    // Nothing left to clear is no error.
    EXPECT_NO_THROW(run([&](auto slot) { service_.clear_password_async(id, slot); },
                        [&](auto result) {
                            service_.clear_password_finish(result);
                            return 0;
                        }));
    EXPECT_NO_THROW(run([&](auto slot) { service_.clear_secret_async(id, DB_PASS, slot); },
                        [&](auto result) {
                            service_.clear_secret_finish(result);
                            return 0;
                        }));
    run([&](auto slot) { service_.clear_password_async(other, slot); },
        [&](auto result) {
            service_.clear_password_finish(result);
            return 0;
        });
}

TEST_F(PasswordServiceKeyringTest, UnlockingAnUnlockedDefaultCollectionAnswersTrue) {
    OSTREL_REQUIRE_ENV(keyring, "OSTREL_TEST_KEYRING");
    bool unlocked = run([&](auto slot) { service_.unlock_default_collection(slot); },
                        [&](auto result) { return service_.unlock_default_collection_finish(result); });
    EXPECT_TRUE(unlocked);
}

} // namespace
