#include "layouts/safe_mode_confirm_dialog.hpp"

#include "services/safe_mode_fakes.hpp"
#include "services/safe_mode_service.hpp"
#include "support/test_env.hpp"
#include "support/ui_env.hpp"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

using namespace Ostrel;
using namespace Ostrel::Services;
using Layouts::SafeModeConfirmDialog;
using Layouts::SafeModeDialogPrompt;
using Layouts::SafeModeDialogPrompter;

constexpr auto LEVEL = OSTREL_SERVICES_PASSWORD_SERVICE_KEY_TYPE_SAFE_MODE_LEVEL;
constexpr auto ADVANCED = OSTREL_SERVICES_PASSWORD_SERVICE_KEY_TYPE_ADVANCED_SAFE_MODE_LEVEL;
constexpr auto DB_PASS = OSTREL_SERVICES_PASSWORD_SERVICE_KEY_TYPE_DB_PASS;

SafeModeConfirmDialog* dialog_of(const SafeModeConfirmPromptPtr& prompt)
{
    auto* gtk_prompt = dynamic_cast<SafeModeDialogPrompt*>(prompt.get());
    return gtk_prompt ? gtk_prompt->dialog() : nullptr;
}

void shoot(SafeModeConfirmDialog& dialog, const std::string& name)
{
    Ostrel::Test::run_until([&dialog] { return dialog.get_mapped(); });
    // Let the window draw before it is captured.
    Ostrel::Test::run_until([] { return false; }, std::chrono::milliseconds(400));
    const std::string path = Ostrel::Test::save_screenshot(dialog, name);
    EXPECT_FALSE(path.empty()) << name;
}

class SafeModeDialogTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        OSTREL_REQUIRE_DISPLAY();
        parent = std::make_unique<Gtk::Window>();
        parent->set_default_size(640, 480);
        parent->show();
        prompter = std::make_shared<SafeModeDialogPrompter>(parent.get());
    }

    std::unique_ptr<Gtk::Window> parent;
    std::shared_ptr<SafeModeDialogPrompter> prompter;
};

TEST_F(SafeModeDialogTest, EachTypeHasItsButtonsAndFields)
{
    struct Case {
        SafeModeConfirmType type;
        const char* title;
        const char* send;
        bool password;
        int default_height;
        const char* screenshot;
    };
    const std::vector<Case> cases = {
        {SafeModeConfirmType::UNLOCK_SAFE_MODE, "Unlock Safe Mode", "Unlock", true, 100, "safe-mode-unlock"},
        {SafeModeConfirmType::ALERT_MODE, "Alert Mode is enabled", "Send", false, 400, "safe-mode-alert"},
        {SafeModeConfirmType::SAFE_MODE, "Safe Mode is enabled", "Send", true, 400, "safe-mode-safe"},
        {SafeModeConfirmType::NO_WHERE, "No WHERE clause", "Send", false, 400, "safe-mode-no-where"},
    };
    for (const auto& c : cases) {
        auto prompt = prompter->create_confirm_dialog(c.title, "Are you want to send these statements to the server?",
                                                      "SELECT * FROM orders;\nUPDATE orders SET paid = 1;", c.type);
        auto* dialog = dialog_of(prompt);
        ASSERT_NE(nullptr, dialog);
        EXPECT_EQ(c.title, dialog->get_title());
        EXPECT_TRUE(dialog->get_modal());
        EXPECT_FALSE(dialog->get_deletable());
        EXPECT_EQ(parent.get(), dialog->get_transient_for());
        EXPECT_EQ(std::string(c.send), dialog->send_button()->get_label());
        EXPECT_EQ("Cancel", dialog->cancel_button()->get_label());
        EXPECT_EQ(c.password, dialog->password_entry() != nullptr);
        EXPECT_EQ(c.type != SafeModeConfirmType::UNLOCK_SAFE_MODE, dialog->query_view() != nullptr);
        int width = 0, height = 0;
        dialog->get_default_size(width, height);
        EXPECT_EQ(500, width);
        EXPECT_EQ(c.default_height, height);
        if (auto* entry = dialog->password_entry()) {
            EXPECT_EQ("Database's password", entry->get_placeholder_text());
            EXPECT_FALSE(entry->get_visibility());
        }
        prompt->present();
        shoot(*dialog, c.screenshot);
        prompt->close();
        EXPECT_EQ(nullptr, dialog_of(prompt));
    }
}

TEST_F(SafeModeDialogTest, SafeModeGateThroughTheDialog)
{
    auto secrets = std::make_shared<Ostrel::Test::FakeSafeModeSecrets>();
    auto service = SafeModeService::create(secrets, nullptr);
    auto conn = Models::ConnectionModel::create();
    conn->set_db_driver(std::string("PostgreSQL"));
    const std::string id = conn->get_id().value_or("");
    secrets->items[{id, LEVEL}] = "2";
    secrets->items[{id, ADVANCED}] = "1";
    secrets->items[{id, DB_PASS}] = "pw";

    std::vector<std::pair<std::string, bool>> sent;
    int cancelled = 0;
    service->signal_on_send_statements().connect(
        [&sent](const SafeModeStatementsPtr&, const std::string& message, bool ok) { sent.emplace_back(message, ok); });
    service->signal_on_cancelled().connect([&cancelled] { ++cancelled; });

    // Keep the prompt the service creates, to reach its dialog.
    struct Spy : SafeModeDialogPrompter {
        using SafeModeDialogPrompter::SafeModeDialogPrompter;
        SafeModeConfirmPromptPtr create_confirm_dialog(const std::string& title, const std::string& message,
                                                       const std::string& query, SafeModeConfirmType type) override
        {
            last = SafeModeDialogPrompter::create_confirm_dialog(title, message, query, type);
            return last;
        }
        SafeModeConfirmPromptPtr last;
    };
    auto spy = std::make_shared<Spy>(parent.get());

    const std::string text = "SELECT 1;\nUPDATE orders SET paid = 1;\nDELETE FROM orders;";
    auto queries = std::make_shared<const SafeModeStatements>(
        SafeModeStatements{"SELECT 1;", "\nUPDATE orders SET paid = 1;", "\nDELETE FROM orders;"});
    service->execute_queries(spy, conn, queries, NoWhereWarning::check(*queries, conn->get_db_driver(), "Run"),
                             std::nullopt);
    auto* dialog = dialog_of(spy->last);
    ASSERT_NE(nullptr, dialog);
    EXPECT_EQ("Safe Mode is enabled", dialog->get_title());
    EXPECT_TRUE(dialog->note_label().get_visible());
    EXPECT_EQ("2 statements have no WHERE clause, so they change or delete every row of their tables. They are "
              "highlighted below.",
              dialog->note_label().get_text());
    EXPECT_EQ((std::vector<int>{10, 36, 38, 56}), dialog->highlighted_ranges());
    dialog->password_entry()->set_text("wrong");
    shoot(*dialog, "safe-mode-flagged");
    dialog->send_button()->clicked();
    ASSERT_EQ(1u, sent.size());
    EXPECT_EQ(std::make_pair(std::string("Incorrect password"), false), sent[0]);
    EXPECT_EQ(dialog, dialog_of(spy->last)) << "a wrong password keeps the dialog open";

    dialog->password_entry()->set_text("pw");
    dialog->send_button()->clicked();
    ASSERT_EQ(2u, sent.size());
    EXPECT_TRUE(sent[1].second);
    EXPECT_EQ(nullptr, dialog_of(spy->last));
    EXPECT_EQ(0, cancelled);

    // Silent Mode: the "No WHERE clause" dialog, Cancel by default; the
    // window manager's close leaves it open, Cancel answers on-cancelled.
    secrets->items[{id, LEVEL}] = "0";
    service->execute_queries(spy, conn, queries, NoWhereWarning::check(*queries, conn->get_db_driver(), "Save"),
                             std::string(text));
    dialog = dialog_of(spy->last);
    ASSERT_NE(nullptr, dialog);
    EXPECT_EQ("No WHERE clause", dialog->get_title());
    EXPECT_EQ("Save", dialog->send_button()->get_label());
    EXPECT_TRUE(dialog->footnote_label().get_visible());
    EXPECT_EQ(NoWhereWarning::silent_mode_footnote(), dialog->footnote_label().get_text());
    EXPECT_EQ((std::vector<int>{10, 36, 38, 56}), dialog->highlighted_ranges());
    shoot(*dialog, "safe-mode-no-where-warning");
    EXPECT_TRUE(dialog->cancel_button()->has_focus() || dialog->cancel_button()->has_default() ||
                dialog->get_widget_for_response(0) == dialog->cancel_button());
    GdkEventAny event{};
    event.type = GDK_DELETE;
    dialog->event(reinterpret_cast<GdkEvent*>(&event));
    EXPECT_EQ(dialog, dialog_of(spy->last));
    dialog->cancel_button()->clicked();
    EXPECT_EQ(1, cancelled);
    EXPECT_EQ(2u, sent.size());
    Ostrel::Test::run_until([] { return false; }, std::chrono::milliseconds(50));
}

TEST_F(SafeModeDialogTest, UnlockDialogClosesFromTheWindowManager)
{
    auto prompt = prompter->create_confirm_dialog("Unlock Safe Mode", "Please enter database password to unlock \"x\"",
                                                  "", SafeModeConfirmType::UNLOCK_SAFE_MODE);
    bool destroyed = false;
    prompt->signal_destroy().connect([&destroyed] { destroyed = true; });
    auto* dialog = dialog_of(prompt);
    ASSERT_NE(nullptr, dialog);
    auto* entry = dialog->password_entry();
    ASSERT_NE(nullptr, entry);
    // The eye icon reveals the password.
    entry->set_text("secret");
    GdkEventButton click{};
    click.type = GDK_BUTTON_PRESS;
    g_signal_emit_by_name(entry->gobj(), "icon-press", GTK_ENTRY_ICON_SECONDARY, &click);
    EXPECT_TRUE(entry->get_visibility());
    GdkEventAny event{};
    event.type = GDK_DELETE;
    dialog->event(reinterpret_cast<GdkEvent*>(&event));
    EXPECT_TRUE(destroyed);
    Ostrel::Test::run_until([] { return false; }, std::chrono::milliseconds(50));
}

} // namespace
