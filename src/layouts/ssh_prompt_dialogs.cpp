#include "layouts/ssh_prompt_dialogs.hpp"

namespace Ostrel::Layouts {

namespace {

Gtk::Window* published_parent = nullptr;

std::unique_ptr<Gtk::MessageDialog> make_message_dialog(const Glib::ustring& primary,
                                                        Gtk::Window* parent)
{
    std::unique_ptr<Gtk::MessageDialog> dialog;
    if (parent) {
        dialog = std::make_unique<Gtk::MessageDialog>(*parent, primary, false, Gtk::MESSAGE_WARNING,
                                                      Gtk::BUTTONS_NONE, true);
    } else {
        dialog = std::make_unique<Gtk::MessageDialog>(primary, false, Gtk::MESSAGE_WARNING,
                                                      Gtk::BUTTONS_NONE, true);
    }
    return dialog;
}

} // namespace

void SSHPromptDialogs::set_prompt_parent(Gtk::Window* window)
{
    published_parent = window;
}

Gtk::Window* SSHPromptDialogs::prompt_parent()
{
    if (published_parent) {
        return published_parent;
    }
    auto app = Glib::RefPtr<Gtk::Application>::cast_dynamic(Gio::Application::get_default());
    if (app) {
        return app->get_active_window();
    }
    return nullptr;
}

std::unique_ptr<Gtk::MessageDialog> SSHPromptDialogs::make_host_key_dialog(
    const Services::HostKeyQuestion& question, Gtk::Window* parent)
{
    auto dialog = make_message_dialog("Warning", parent);
    dialog->set_secondary_text(question.message);
    Gtk::Button* accept = dialog->add_button("Continue & Update known hosts", Gtk::RESPONSE_ACCEPT);
    Gtk::Button* cancel = dialog->add_button("Cancel", Gtk::RESPONSE_CANCEL);
    if (question.changed) {
        // Accepting a changed key must be a deliberate click: Cancel is the
        // default and has the focus, so Enter or Space refuses.
        dialog->set_default_response(Gtk::RESPONSE_CANCEL);
        accept->get_style_context()->add_class("destructive-action");
        dialog->signal_show().connect([cancel] { cancel->grab_focus(); });
    } else {
        dialog->set_default_response(Gtk::RESPONSE_ACCEPT);
        accept->get_style_context()->add_class("suggested-action");
    }
    return dialog;
}

bool SSHPromptDialogs::confirm_host_key(const Services::HostKeyQuestion& question)
{
    auto dialog = make_host_key_dialog(question, prompt_parent());
    const int response = dialog->run();
    dialog->hide();
    return response == Gtk::RESPONSE_ACCEPT;
}

void SSHPromptDialogs::warn_known_hosts_not_written()
{
    auto* dialog = make_message_dialog("Error", prompt_parent()).release();
    dialog->set_secondary_text("Couldn't write known hosts");
    dialog->add_button("OK", Gtk::RESPONSE_OK);
    dialog->signal_response().connect([dialog](int) { delete dialog; });
    dialog->show();
}

std::unique_ptr<Gtk::MessageDialog> SSHPromptDialogs::make_passphrase_dialog(bool is_retry,
                                                                              Gtk::Window* parent,
                                                                              Gtk::Entry*& entry)
{
    auto dialog = make_message_dialog(is_retry ? "Error" : "Info", parent);
    dialog->set_secondary_text(is_retry
                                   ? "The passphrase was wrong or unsupported private key. Re-enter the passphrase"
                                   : "Please enter SSH private key password");
    entry = Gtk::make_managed<Gtk::Entry>();
    entry->set_visibility(false);
    entry->set_placeholder_text("password");
    entry->set_activates_default(true);
    entry->show();
    dialog->get_message_area()->pack_start(*entry, false, false);
    dialog->add_button("OK", Gtk::RESPONSE_OK);
    dialog->add_button("Cancel", Gtk::RESPONSE_CANCEL);
    dialog->set_default_response(Gtk::RESPONSE_OK);
    return dialog;
}

std::optional<std::string> SSHPromptDialogs::ask_key_passphrase(bool is_retry)
{
    Gtk::Entry* entry = nullptr;
    auto dialog = make_passphrase_dialog(is_retry, prompt_parent(), entry);
    entry->grab_focus();
    const int response = dialog->run();
    std::optional<std::string> text;
    if (response == Gtk::RESPONSE_OK) {
        text = entry->get_text();
    }
    dialog->hide();
    return text;
}

} // namespace Ostrel::Layouts
