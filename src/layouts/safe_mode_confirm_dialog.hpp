#pragma once

#include "services/safe_mode_prompt.hpp"
#include "services/ui/source_languages.hpp"

#include <gtkmm.h>

#include <memory>
#include <string>
#include <vector>

namespace Ostrel::Layouts {

using SafeModeConfirmDialogConfirmType = Services::SafeModeConfirmType;

// The dialog that asks before statements are sent, or for the database
// password that unlocks Safe Mode: a message, an optional orange note, the
// statements in a read-only coloured view, an optional footnote, a password
// field for the types that check the password, and Cancel and a send button.
// Pressing the send button emits signal_unlock_safe_mode(); a true answer
// destroys the dialog. Cancel destroys it; the window manager's close and
// Escape destroy only the unlock dialog.
class SafeModeConfirmDialog : public Gtk::Dialog {
public:
    SafeModeConfirmDialog(Gtk::Window* parent, const std::string& title, const std::string& message,
                          const std::string& query, SafeModeConfirmDialogConfirmType type);

    void set_send_title(const std::string& title);
    void set_footnote(const std::string& text);
    void point_out(const std::string& note, const std::vector<int>& ranges);
    void highlight(const std::vector<int>& ranges);

    // The password field's text (empty when there is none), on the send button.
    sigc::signal<bool(const std::string&)>& signal_unlock_safe_mode() { return unlock_safe_mode_; }
    // Emitted once when the dialog goes away; it is then hidden and deleted
    // from an idle callback.
    sigc::signal<void()>& signal_dismissed() { return dismissed_; }

    // Destroys the dialog as Cancel does.
    void dismiss();

    SafeModeConfirmDialogConfirmType confirm_type() const { return type_; }
    Gtk::Button* send_button() { return send_button_; }
    Gtk::Button* cancel_button() { return cancel_button_; }
    Gtk::Entry* password_entry() { return password_ ? password_.get() : nullptr; }
    Gtk::Label& note_label() { return note_; }
    Gtk::Label& footnote_label() { return footnote_; }
    Gsv::View* query_view() { return view_ ? view_.get() : nullptr; }
    // The highlighted ranges currently shown, as character offsets.
    std::vector<int> highlighted_ranges() const;

protected:
    void on_response(int response_id) override;
    bool on_delete_event(GdkEventAny* event) override;

private:
    SafeModeConfirmDialogConfirmType type_;
    Gtk::Box content_{Gtk::ORIENTATION_VERTICAL, 8};
    Gtk::Label message_;
    Gtk::Label note_;
    Gtk::Label footnote_;
    Gtk::ScrolledWindow scroller_;
    Glib::RefPtr<Gsv::Buffer> buffer_;
    std::unique_ptr<Gsv::View> view_;
    Glib::RefPtr<Gtk::TextTag> flagged_tag_;
    std::unique_ptr<Gtk::Entry> password_;
    Gtk::Button* cancel_button_ = nullptr;
    Gtk::Button* send_button_ = nullptr;
    bool dismissed_flag_ = false;
    sigc::signal<bool(const std::string&)> unlock_safe_mode_;
    sigc::signal<void()> dismissed_;
};

// Makes the safe-mode service's dialogs as SafeModeConfirmDialogs transient
// for one window.
class SafeModeDialogPrompter : public Services::SafeModePrompter {
public:
    explicit SafeModeDialogPrompter(Gtk::Window* parent) : parent_(parent) {}

    Services::SafeModeConfirmPromptPtr create_confirm_dialog(const std::string& title, const std::string& message,
                                                             const std::string& query,
                                                             Services::SafeModeConfirmType type) override;

private:
    Gtk::Window* parent_;
};

// The service's view of one SafeModeConfirmDialog; it keeps itself alive
// until the dialog is gone.
class SafeModeDialogPrompt : public Services::SafeModeConfirmPrompt,
                             public std::enable_shared_from_this<SafeModeDialogPrompt> {
public:
    explicit SafeModeDialogPrompt(SafeModeConfirmDialog* dialog);

    void set_send_title(const std::string& title) override;
    void set_footnote(const std::string& text) override;
    void point_out(const std::string& note, const std::vector<int>& ranges) override;
    void highlight(const std::vector<int>& ranges) override;
    void present() override;
    void close() override;

    // The dialog while it is open, else null.
    SafeModeConfirmDialog* dialog() const { return dialog_; }

private:
    friend class SafeModeDialogPrompter;
    SafeModeConfirmDialog* dialog_;
    std::shared_ptr<SafeModeDialogPrompt> keep_alive_;
};

} // namespace Ostrel::Layouts
