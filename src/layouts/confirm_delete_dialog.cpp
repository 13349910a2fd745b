#include "layouts/confirm_delete_dialog.hpp"

namespace Ostrel::Layouts {

ConfirmDeleteDialog::ConfirmDeleteDialog(Gtk::Window* parent, const std::string& folder_name)
{
    set_title("Warning");
    set_modal(true);
    set_resizable(false);
    set_deletable(false);
    if (parent)
        set_transient_for(*parent);
    text_.set_text("Do you want to move '" + folder_name + "' to the trash, or only remove the references to it?");
    text_.set_line_wrap(true);
    text_.set_max_width_chars(50);
    text_.set_ellipsize(Pango::ELLIPSIZE_MIDDLE);
    text_.property_margin() = 12;
    get_content_area()->add(text_);
    const std::pair<const char*, int> buttons[] = {{"Move to Trash", CONFIRM_DELETE_ACTION_MOVE_TO_TRASH},
                                                   {"Delete Reference", CONFIRM_DELETE_ACTION_DELETE_REFERENCE},
                                                   {"Close", CONFIRM_DELETE_ACTION_CANCEL}};
    for (const auto& [label, response] : buttons)
        add_button(label, response)->set_size_request(100, -1);
    text_.show();
}

} // namespace Ostrel::Layouts
