#include "layouts/ssh_prompt_dialogs.hpp"

#include "support/ui_env.hpp"

#include <gtest/gtest.h>

#include <functional>

namespace {

using Ostrel::Layouts::SSHPromptDialogs;
using Ostrel::Services::HostKeyQuestion;

// The visible message dialog, or null.
Gtk::MessageDialog* shown_dialog()
{
    for (Gtk::Window* window : Gtk::Window::list_toplevels()) {
        auto* dialog = dynamic_cast<Gtk::MessageDialog*>(window);
        if (dialog && dialog->get_visible() && dialog->get_mapped()) {
            return dialog;
        }
    }
    return nullptr;
}

// Runs `ask` (which runs a dialog modally) and, once the dialog is on
// screen, hands it to `act`, which must answer it.
void answer_when_shown(const std::function<void()>& ask,
                       const std::function<void(Gtk::MessageDialog&)>& act)
{
    bool acted = false;
    auto poll = Glib::signal_timeout().connect(
        [&] {
            Gtk::MessageDialog* dialog = shown_dialog();
            if (!dialog) {
                return true;
            }
            // Let the dialog draw before it is looked at.
            while (Gtk::Main::events_pending()) {
                Gtk::Main::iteration(false);
            }
            acted = true;
            act(*dialog);
            return false;
        },
        50);
    ask();
    poll.disconnect();
    EXPECT_TRUE(acted);
}

std::string text_of(Gtk::MessageDialog& dialog, const char* property)
{
    Glib::ustring value;
    dialog.get_property(property, value);
    return value;
}

TEST(SSHPromptDialogs, EnterAcceptsAnUnknownKeyButRefusesAChangedOne)
{
    OSTREL_REQUIRE_DISPLAY();
    SSHPromptDialogs dialogs;
    struct Case {
        bool changed;
        const char* message;
        bool enter_accepts;
        const char* screenshot;
    };
    const Case cases[] = {
        {false, "The server is unknown.\nPublic key hash: SHA256:abc\nAre you sure you want to continue connecting?",
         true, "ssh-host-key-unknown"},
        {true, "REMOTE HOST IDENTIFICATION HAS CHANGED.\nNew public key hash: SHA256:abc\nAre you sure you want to continue connecting?",
         false, "ssh-host-key-changed"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.screenshot);
        bool accepted = !c.enter_accepts;
        answer_when_shown(
            [&] { accepted = dialogs.confirm_host_key(HostKeyQuestion{c.message, "SHA256:abc", c.changed}); },
            [&](Gtk::MessageDialog& dialog) {
                EXPECT_EQ(text_of(dialog, "text"), "Warning");
                EXPECT_EQ(text_of(dialog, "secondary-text"), c.message);
                auto* accept = dialog.get_widget_for_response(Gtk::RESPONSE_ACCEPT);
                auto* cancel = dialog.get_widget_for_response(Gtk::RESPONSE_CANCEL);
                ASSERT_TRUE(accept && cancel);
                EXPECT_EQ(static_cast<Gtk::Button*>(accept)->get_label(), "Continue & Update known hosts");
                // Enter on the focused button, or on the default one.
                Gtk::Widget* focus = dialog.get_focus();
                if (c.changed) {
                    EXPECT_EQ(focus, cancel);
                }
                EXPECT_FALSE(Ostrel::Test::save_screenshot(dialog, c.screenshot).empty());
                if (focus == accept || focus == cancel) {
                    focus->activate();
                } else {
                    dialog.activate_default();
                }
            });
        EXPECT_EQ(accepted, c.enter_accepts);
    }
}

TEST(SSHPromptDialogs, PassphraseDialogGivesTheEnteredTextOrNothing)
{
    OSTREL_REQUIRE_DISPLAY();
    SSHPromptDialogs dialogs;
    auto entry_of = [](Gtk::MessageDialog& dialog) -> Gtk::Entry* {
        for (Gtk::Widget* child : dialog.get_message_area()->get_children()) {
            if (auto* entry = dynamic_cast<Gtk::Entry*>(child)) {
                return entry;
            }
        }
        return nullptr;
    };
    // First form: Enter in the entry gives its text.
    std::optional<std::string> answer;
    answer_when_shown([&] { answer = dialogs.ask_key_passphrase(false); },
                      [&](Gtk::MessageDialog& dialog) {
                          EXPECT_EQ(text_of(dialog, "text"), "Info");
                          EXPECT_EQ(text_of(dialog, "secondary-text"), "Please enter SSH private key password");
                          Gtk::Entry* entry = entry_of(dialog);
                          ASSERT_TRUE(entry);
                          EXPECT_FALSE(entry->get_visibility());
                          EXPECT_EQ(entry->get_placeholder_text(), "password");
                          EXPECT_FALSE(Ostrel::Test::save_screenshot(dialog, "ssh-passphrase").empty());
                          entry->set_text("s3cret phrase");
                          entry->activate();
                      });
    EXPECT_EQ(answer, std::optional<std::string>("s3cret phrase"));

    // Retry form: OK on an empty entry gives the empty text.
    answer_when_shown([&] { answer = dialogs.ask_key_passphrase(true); },
                      [&](Gtk::MessageDialog& dialog) {
                          EXPECT_EQ(text_of(dialog, "text"), "Error");
                          EXPECT_EQ(text_of(dialog, "secondary-text"),
                                    "The passphrase was wrong or unsupported private key. Re-enter the passphrase");
                          EXPECT_FALSE(Ostrel::Test::save_screenshot(dialog, "ssh-passphrase-retry").empty());
                          dialog.get_widget_for_response(Gtk::RESPONSE_OK)->activate();
                      });
    EXPECT_EQ(answer, std::optional<std::string>(""));

    // Cancel, and closing the window, give nothing.
    for (int response : {int(Gtk::RESPONSE_CANCEL), int(Gtk::RESPONSE_DELETE_EVENT)}) {
        answer = std::string("unset");
        answer_when_shown([&] { answer = dialogs.ask_key_passphrase(false); },
                          [&](Gtk::MessageDialog& dialog) {
                              entry_of(dialog)->set_text("typed");
                              dialog.response(response);
                          });
        EXPECT_EQ(answer, std::nullopt);
    }
}

TEST(SSHPromptDialogs, KnownHostsWarningDoesNotWait)
{
    OSTREL_REQUIRE_DISPLAY();
    SSHPromptDialogs dialogs;
    dialogs.warn_known_hosts_not_written();
    ASSERT_TRUE(Ostrel::Test::run_until([] { return shown_dialog() != nullptr; }));
    Gtk::MessageDialog* dialog = shown_dialog();
    EXPECT_EQ(text_of(*dialog, "text"), "Error");
    EXPECT_EQ(text_of(*dialog, "secondary-text"), "Couldn't write known hosts");
    Ostrel::Test::run_until([] { return false; }, std::chrono::milliseconds(200));
    EXPECT_FALSE(Ostrel::Test::save_screenshot(*dialog, "ssh-known-hosts-warning").empty());
    dialog->response(Gtk::RESPONSE_OK);
    EXPECT_TRUE(Ostrel::Test::run_until([] { return shown_dialog() == nullptr; }));
}

} // namespace
