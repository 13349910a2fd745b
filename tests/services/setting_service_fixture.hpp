#pragma once

#include "models/connection_secret_store.hpp"
#include "services/setting_service.hpp"
#include "support/test_env.hpp"

#include <giomm/init.h>
#include <glib/gstdio.h>
#include <glibmm/fileutils.h>
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace Ostrel::Test {

// Records what the setting service asks of the keyring instead of talking to one.
class RecordingSecretStore : public Models::ConnectionSecretStore {
public:
    void store_secret_async(const std::string& id, int key_type, const std::string&, Done done) override
    {
        stored.push_back(id + "#" + std::to_string(key_type));
        if (done)
            done(std::nullopt);
    }
    void clear_secret_async(const std::string& id, int key_type, Done done) override
    {
        cleared.push_back(id + "#" + std::to_string(key_type));
        if (done)
            done(std::nullopt);
    }
    void clear_all_secrets_async(const std::string& id) override { cleared_all.push_back(id); }
    std::string lookup_secret_blocking(const std::string&, int) override { return {}; }

    std::vector<std::string> stored;
    std::vector<std::string> cleared;
    std::vector<std::string> cleared_all;
};

// A private home folder per test; the service is made on demand and the
// process-wide instance is cleared afterwards.
class SettingServiceTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        Gio::init();
        gchar* dir = g_dir_make_tmp("ostrel-settings-XXXXXX", nullptr);
        ASSERT_NE(dir, nullptr);
        home = dir;
        g_free(dir);
        settings_dir = home + "/.ostrel/settings";
        store = std::make_shared<RecordingSecretStore>();
    }

    void TearDown() override
    {
        service.reset();
        Services::SettingService::set_instance(nullptr);
        Models::ConnectionModel::set_secret_store(nullptr);
        remove_tree(home);
    }

    static void remove_tree(const std::string& path)
    {
        if (Glib::file_test(path, Glib::FILE_TEST_IS_DIR) && !Glib::file_test(path, Glib::FILE_TEST_IS_SYMLINK)) {
            Glib::Dir dir(path);
            for (const auto& name : dir)
                remove_tree(path + "/" + name);
            g_rmdir(path.c_str());
        } else {
            g_unlink(path.c_str());
        }
    }

    Services::SettingService::Options options()
    {
        Services::SettingService::Options o;
        o.cache_dir = home + "/cache";
        o.secret_store = store;
        o.remove_connection_history = [this](const std::string& id) { removed_history.push_back(id); };
        return o;
    }

    // Starts (or restarts) the service on the home folder.
    Services::SettingService& start()
    {
        service.reset();
        Services::SettingService::set_instance(nullptr);
        service = Services::SettingService::create(home, options());
        return *service;
    }

    void put(const std::string& name, const std::string& text)
    {
        Services::SettingService::create_dir(settings_dir);
        ASSERT_TRUE(g_file_set_contents((settings_dir + "/" + name).c_str(), text.data(),
                                        static_cast<gssize>(text.size()), nullptr));
    }
    std::string file(const std::string& name) const { return read_file(settings_dir + "/" + name); }
    bool exists(const std::string& name) const
    {
        return Glib::file_test(settings_dir + "/" + name, Glib::FILE_TEST_EXISTS);
    }
    // Names in the settings folder that begin with `prefix`.
    std::vector<std::string> names_starting(const std::string& prefix) const
    {
        std::vector<std::string> names;
        Glib::Dir dir(settings_dir);
        for (const auto& name : dir)
            if (name.rfind(prefix, 0) == 0)
                names.push_back(name);
        return names;
    }

    std::string home;
    std::string settings_dir;
    std::shared_ptr<RecordingSecretStore> store;
    std::vector<std::string> removed_history;
    std::shared_ptr<Services::SettingService> service;
};

} // namespace Ostrel::Test
