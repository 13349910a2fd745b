#pragma once

#include <gtkmm.h>

#include <string>

namespace Ostrel::Layouts {

// The answers of ConfirmDeleteDialog.
enum ConfirmDeleteAction {
    CONFIRM_DELETE_ACTION_DELETE_REFERENCE = 0,
    CONFIRM_DELETE_ACTION_MOVE_TO_TRASH = 1,
    CONFIRM_DELETE_ACTION_CANCEL = 2,
};

// "Warning": whether a shared folder moves to the trash or only its
// reference is forgotten. The caller destroys it.
class ConfirmDeleteDialog : public Gtk::Dialog {
public:
    ConfirmDeleteDialog(Gtk::Window* parent, const std::string& folder_name);

    const Gtk::Label& text_label() const { return text_; }

private:
    Gtk::Label text_;
};

} // namespace Ostrel::Layouts
