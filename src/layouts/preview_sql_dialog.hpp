#pragma once

#include "services/ui/source_languages.hpp"

#include <gtkmm.h>

#include <cstdint>

namespace Ostrel::Layouts {

class Workspace;

// The responses of the preview: the button each stands for.
enum PreviewSQLDialogAction : int32_t {
    OSTREL_LAYOUTS_PREVIEW_SQL_DIALOG_ACTION_CLOSE = 0,
    OSTREL_LAYOUTS_PREVIEW_SQL_DIALOG_ACTION_COMMIT = 1,
    OSTREL_LAYOUTS_PREVIEW_SQL_DIALOG_ACTION_DISCARD = 2,
};

const char* nick(PreviewSQLDialogAction action);

// Shows, read-only, the statements a commit of the workspace's pending
// changes would send, with Commit, Discard and Close. The statements are
// made once, when the dialog is built. Commit runs the window's commit and
// the dialog stays until the window's safe-mode service reports the
// statements sent; Discard throws the pending changes away and closes.
class PreviewSQLDialog : public Gtk::Dialog {
public:
    // A modal dialog titled "Preview SQL" over the workspace's window; the
    // caller shows and presents it.
    explicit PreviewSQLDialog(Workspace& workspace);
    ~PreviewSQLDialog() override;

    Workspace& get_workspace() const { return workspace_; }
    // The statements shown, one per line.
    std::string get_text() const;
    Gtk::Button& get_commit_button() { return commit_; }
    Gtk::Button& get_discard_button() { return discard_; }
    Gtk::Button& get_close_button() { return close_; }
    Gsv::View& get_editor() { return editor_; }

    // Closes the dialog: emits signal_dismissed() once, hides it and deletes
    // it from an idle callback.
    void dismiss();
    sigc::signal<void()>& signal_dismissed() { return dismissed_; }

private:
    void delete_self() { delete this; }
    void build_ui();
    void build_content();
    void on_dialog_response(int response);
    void update_editor_style();

    Workspace& workspace_;
    Glib::RefPtr<Gsv::Buffer> buffer_;
    Gsv::View editor_;
    Gtk::ScrolledWindow scroll_;
    Gtk::Button close_;
    Gtk::Button commit_;
    Gtk::Button discard_;
    Gtk::Box commit_group_;
    Gtk::Box bottom_bar_;
    Gtk::ButtonBox close_box_;
    Gtk::Grid grid_;
    sigc::connection commit_handler_;
    sigc::connection theme_handler_;
    sigc::signal<void()> dismissed_;
    bool is_dismissed_ = false;
};

} // namespace Ostrel::Layouts
