#include "support/test_env.hpp"

#include <libsecret/secret.h>

#include <gtest/gtest.h>

namespace {

const SecretSchema* probe_schema()
{
    static const SecretSchema schema = {
        "org.ostrel.TestProbe",
        SECRET_SCHEMA_NONE,
        {{"probe", SECRET_SCHEMA_ATTRIBUTE_STRING}, {nullptr, SECRET_SCHEMA_ATTRIBUTE_STRING}},
        0, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr};
    return &schema;
}

std::string run(const std::string& command_line, int* status)
{
    gchar* out = nullptr;
    GError* error = nullptr;
    g_spawn_command_line_sync(command_line.c_str(), &out, nullptr, status, &error);
    std::string text = out ? out : "";
    g_free(out);
    if (error) {
        text = error->message;
        g_error_free(error);
    }
    return text;
}

// The secret goes through libsecret and is then seen by secret-tool, as a
// user would look it up, so both talk to the same unlocked Secret Service.
TEST(KeyringServer, StoresLooksUpAndClearsASecret)
{
    OSTREL_REQUIRE_ENV(marker, "OSTREL_TEST_KEYRING");
    const std::string probe = Ostrel::Test::unique_name("probe");
    const std::string value = "s3cret \xC3\xA9";

    GError* error = nullptr;
    ASSERT_TRUE(secret_password_store_sync(probe_schema(), SECRET_COLLECTION_DEFAULT, "Ostrel test probe",
                                           value.c_str(), nullptr, &error, "probe", probe.c_str(), nullptr))
        << (error ? error->message : "");

    gchar* found = secret_password_lookup_sync(probe_schema(), nullptr, &error, "probe", probe.c_str(), nullptr);
    ASSERT_NE(found, nullptr) << (error ? error->message : "not found");
    EXPECT_EQ(std::string(found), value);
    secret_password_free(found);

    int status = 0;
    EXPECT_EQ(run("secret-tool lookup probe " + probe, &status), value);

    EXPECT_TRUE(secret_password_clear_sync(probe_schema(), nullptr, &error, "probe", probe.c_str(), nullptr));
    EXPECT_EQ(run("secret-tool lookup probe " + probe, &status), "");
}

} // namespace
