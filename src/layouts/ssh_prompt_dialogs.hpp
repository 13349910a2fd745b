#pragma once

#include "services/ssh_prompts.hpp"

#include <gtkmm.h>

#include <memory>

namespace Ostrel::Layouts {

// The SSH questions as modal message dialogs: whether to trust a server's
// host key, and the passphrase of a private key. Install an instance with
// Services::SSHService::set_default_prompters at start-up; every call comes
// on the main loop.
class SSHPromptDialogs : public Services::HostKeyPrompter, public Services::PassphrasePrompter {
public:
    // Warning dialog with "Continue & Update known hosts" (accept) and
    // "Cancel". For a changed key Cancel is the default, so Enter refuses.
    bool confirm_host_key(const Services::HostKeyQuestion& question) override;
    // Shows "Couldn't write known hosts" without waiting for it.
    void warn_known_hosts_not_written() override;
    // Dialog with a hidden entry; OK (the default, also Enter in the
    // entry) gives its text, anything else nothing.
    std::optional<std::string> ask_key_passphrase(bool is_retry) override;

    // The dialogs, built but not shown; the callers run them.
    static std::unique_ptr<Gtk::MessageDialog> make_host_key_dialog(
        const Services::HostKeyQuestion& question, Gtk::Window* parent);
    static std::unique_ptr<Gtk::MessageDialog> make_passphrase_dialog(bool is_retry,
                                                                      Gtk::Window* parent,
                                                                      Gtk::Entry*& entry);

    // The window over which the dialogs appear: the one set here when there
    // is one (a window that shows SSH prompts of its own), else the active
    // window of the running GTK application, else none.
    static void set_prompt_parent(Gtk::Window* window);
    static Gtk::Window* prompt_parent();
};

} // namespace Ostrel::Layouts
