#include "layouts/safe_mode_confirm_dialog.hpp"


namespace Ostrel::Layouts {

namespace {

constexpr const char* flagged_background = "rgba(255,163,72,0.45)";
constexpr const char* note_colour = "#c64600";

void init_source_view()
{
    static bool done = false;
    if (!done) {
        Gsv::init();
        done = true;
    }
}

} // namespace

SafeModeConfirmDialog::SafeModeConfirmDialog(Gtk::Window* parent, const std::string& title,
                                             const std::string& message, const std::string& query,
                                             SafeModeConfirmDialogConfirmType type)
    : type_(type)
{
    init_source_view();
    set_title(title);
    set_modal(true);
    set_resizable(true);
    set_deletable(false);
    if (parent)
        set_transient_for(*parent);
    const bool unlock = type == SafeModeConfirmDialogConfirmType::UNLOCK_SAFE_MODE;
    set_default_size(500, unlock ? 100 : 400);

    content_.set_border_width(12);
    message_.set_text(message);
    message_.set_line_wrap(true);
    message_.set_xalign(0.0f);
    message_.set_selectable(false);
    content_.pack_start(message_, Gtk::PACK_SHRINK);

    note_.set_line_wrap(true);
    note_.set_xalign(0.0f);
    note_.set_no_show_all(true);
    content_.pack_start(note_, Gtk::PACK_SHRINK);

    const bool blank = query.find_first_not_of(" \t\r\n") == std::string::npos;
    if (!unlock && !blank) {
        buffer_ = Gsv::Buffer::create();
        auto language = Gsv::LanguageManager::get_default()->get_language("sql");
        if (language)
            buffer_->set_language(language);
        buffer_->set_highlight_syntax(true);
        buffer_->set_text(query);
        flagged_tag_ = buffer_->create_tag("flagged");
        flagged_tag_->property_background() = flagged_background;
        view_ = std::make_unique<Gsv::View>(buffer_);
        view_->set_editable(false);
        view_->set_cursor_visible(false);
        view_->set_monospace(true);
        view_->set_wrap_mode(Gtk::WRAP_WORD_CHAR);
        view_->set_left_margin(6);
        view_->set_top_margin(6);
        scroller_.add(*view_);
        scroller_.set_shadow_type(Gtk::SHADOW_IN);
        scroller_.set_policy(Gtk::POLICY_AUTOMATIC, Gtk::POLICY_AUTOMATIC);
        content_.pack_start(scroller_, Gtk::PACK_EXPAND_WIDGET);
    }

    footnote_.set_line_wrap(true);
    footnote_.set_xalign(0.0f);
    footnote_.get_style_context()->add_class("dim-label");
    footnote_.set_no_show_all(true);
    if (type == SafeModeConfirmDialogConfirmType::NO_WHERE)
        content_.pack_start(footnote_, Gtk::PACK_SHRINK);

    if (unlock || type == SafeModeConfirmDialogConfirmType::SAFE_MODE) {
        password_ = std::make_unique<Gtk::Entry>();
        password_->set_visibility(false);
        password_->set_placeholder_text("Database's password");
        password_->set_tooltip_text("Enter your database password to unlock");
        password_->set_icon_from_icon_name("view-reveal-symbolic", Gtk::ENTRY_ICON_SECONDARY);
        password_->signal_icon_press().connect([this](Gtk::EntryIconPosition, const GdkEventButton*) {
            const bool visible = !password_->get_visibility();
            password_->set_visibility(visible);
            password_->set_icon_from_icon_name(visible ? "view-conceal-symbolic" : "view-reveal-symbolic",
                                               Gtk::ENTRY_ICON_SECONDARY);
        });
        password_->set_activates_default(true);
        content_.pack_start(*password_, Gtk::PACK_SHRINK);
    }

    get_content_area()->pack_start(content_, Gtk::PACK_EXPAND_WIDGET);

    cancel_button_ = add_button("Cancel", 0);
    send_button_ = add_button(unlock ? "Unlock" : "Send", 1);
    send_button_->get_style_context()->add_class(type == SafeModeConfirmDialogConfirmType::NO_WHERE
                                                     ? "destructive-action"
                                                     : "suggested-action");
    if (type == SafeModeConfirmDialogConfirmType::NO_WHERE) {
        set_default_response(0);
        cancel_button_->grab_focus();
    } else {
        set_default_response(1);
    }
    if (password_)
        password_->grab_focus();
}

void SafeModeConfirmDialog::set_send_title(const std::string& title)
{
    send_button_->set_label(title);
}

void SafeModeConfirmDialog::set_footnote(const std::string& text)
{
    footnote_.set_markup("<small>" + Glib::Markup::escape_text(text) + "</small>");
    footnote_.set_visible(!text.empty());
}

void SafeModeConfirmDialog::point_out(const std::string& note, const std::vector<int>& ranges)
{
    if (!view_)
        return;
    note_.set_markup("<span foreground=\"" + std::string(note_colour) + "\">" + Glib::Markup::escape_text(note) +
                     "</span>");
    note_.set_visible(!note.empty());
    highlight(ranges);
}

void SafeModeConfirmDialog::highlight(const std::vector<int>& ranges)
{
    if (!view_ || ranges.size() < 2)
        return;
    const int chars = buffer_->get_char_count();
    int first = -1;
    for (size_t i = 0; i + 1 < ranges.size(); i += 2) {
        const int start = ranges[i];
        const int end = ranges[i + 1];
        if (start < 0 || start >= end || end > chars)
            continue;
        buffer_->apply_tag(flagged_tag_, buffer_->get_iter_at_offset(start), buffer_->get_iter_at_offset(end));
        if (first < 0)
            first = start;
    }
    if (first < 0)
        first = ranges[0] >= 0 && ranges[0] <= chars ? ranges[0] : 0;
    auto mark = buffer_->create_mark(buffer_->get_iter_at_offset(first));
    Glib::signal_idle().connect_once([this, mark] {
        if (view_ && !dismissed_flag_)
            view_->scroll_to(mark, 0.1);
    });
}

std::vector<int> SafeModeConfirmDialog::highlighted_ranges() const
{
    std::vector<int> ranges;
    if (!buffer_)
        return ranges;
    auto iter = buffer_->begin();
    if (!iter.has_tag(flagged_tag_) && !iter.forward_to_tag_toggle(flagged_tag_))
        return ranges;
    while (true) {
        const int start = iter.get_offset();
        iter.forward_to_tag_toggle(flagged_tag_);
        ranges.push_back(start);
        ranges.push_back(iter.get_offset());
        if (!iter.forward_to_tag_toggle(flagged_tag_))
            break;
    }
    return ranges;
}

void SafeModeConfirmDialog::on_response(int response_id)
{
    if (response_id == 1) {
        const std::string entered = password_ ? std::string(password_->get_text()) : std::string();
        if (unlock_safe_mode_.emit(entered))
            dismiss();
        else if (password_)
            password_->grab_focus();
        return;
    }
    if (response_id == 0)
        dismiss();
}

bool SafeModeConfirmDialog::on_delete_event(GdkEventAny*)
{
    if (type_ == SafeModeConfirmDialogConfirmType::UNLOCK_SAFE_MODE)
        dismiss();
    return true;
}

void SafeModeConfirmDialog::dismiss()
{
    if (dismissed_flag_)
        return;
    dismissed_flag_ = true;
    hide();
    dismissed_.emit();
    unlock_safe_mode_.clear();
    dismissed_.clear();
    Glib::signal_idle().connect_once([this] { delete this; });
}

// ---- the service's prompter ----

Services::SafeModeConfirmPromptPtr SafeModeDialogPrompter::create_confirm_dialog(const std::string& title,
                                                                                 const std::string& message,
                                                                                 const std::string& query,
                                                                                 Services::SafeModeConfirmType type)
{
    auto* dialog = new SafeModeConfirmDialog(parent_, title, message, query, type);
    dialog->show_all();
    auto prompt = std::make_shared<SafeModeDialogPrompt>(dialog);
    prompt->keep_alive_ = prompt;
    return prompt;
}

SafeModeDialogPrompt::SafeModeDialogPrompt(SafeModeConfirmDialog* dialog) : dialog_(dialog)
{
    dialog_->signal_unlock_safe_mode().connect(
        [this](const std::string& entered) -> bool { return unlock_safe_mode_.emit(entered); });
    dialog_->signal_dismissed().connect([this] {
        auto self = std::move(keep_alive_);
        dialog_ = nullptr;
        destroy_.emit();
        unlock_safe_mode_.clear();
        destroy_.clear();
    });
}

void SafeModeDialogPrompt::set_send_title(const std::string& title)
{
    if (dialog_)
        dialog_->set_send_title(title);
}

void SafeModeDialogPrompt::set_footnote(const std::string& text)
{
    if (dialog_)
        dialog_->set_footnote(text);
}

void SafeModeDialogPrompt::point_out(const std::string& note, const std::vector<int>& ranges)
{
    if (dialog_)
        dialog_->point_out(note, ranges);
}

void SafeModeDialogPrompt::highlight(const std::vector<int>& ranges)
{
    if (dialog_)
        dialog_->highlight(ranges);
}

void SafeModeDialogPrompt::present()
{
    if (dialog_)
        dialog_->present();
}

void SafeModeDialogPrompt::close()
{
    if (dialog_)
        dialog_->dismiss();
}

} // namespace Ostrel::Layouts
