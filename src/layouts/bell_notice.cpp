#include "layouts/bell_notice.hpp"

#include "layouts/bell_notice_board.hpp"

#include <cstdio>

namespace Ostrel::Layouts {

namespace {

constexpr unsigned kShownMs = 5000;
constexpr unsigned kFadeMs = 1000;
constexpr int kMaxChars = 35;

} // namespace

BellNotice* BellNotice::create(const std::shared_ptr<BellNoticeBoard>& owner, const TaskPtr& task)
{
    if (!owner) {
        g_critical("BellNotice::create: assertion '%s' failed", "owner != NULL");
        return nullptr;
    }
    if (!task) {
        g_critical("BellNotice::create: assertion '%s' failed", "task != NULL");
        return nullptr;
    }
    return Gtk::make_managed<BellNotice>(owner, task);
}

BellNotice::BellNotice(const std::shared_ptr<BellNoticeBoard>& owner, const TaskPtr& task)
    : task_(task)
    , can_move_to_error_(task->get_state() == Services::OSTREL_SERVICES_BELL_TASK_STATE_FAILED)
    , owner_(owner)
{
    set_halign(Gtk::ALIGN_END);
    set_valign(Gtk::ALIGN_START);
    set_transition_type(Gtk::REVEALER_TRANSITION_TYPE_CROSSFADE);
    set_transition_duration(kFadeMs);

    title_label_.set_text(task->get_title());
    title_label_.set_xalign(0);
    title_label_.set_ellipsize(Pango::ELLIPSIZE_END);
    title_label_.set_max_width_chars(kMaxChars);
    title_label_.get_style_context()->add_class("bell-notice-title");

    const std::string detail = task->get_file_name().empty()
        ? task->get_status()
        : task->get_file_name() + " - " + task->get_status();
    detail_label_.set_text(detail);
    detail_label_.set_xalign(0);
    detail_label_.set_ellipsize(Pango::ELLIPSIZE_MIDDLE);
    detail_label_.set_max_width_chars(kMaxChars);

    box_.pack_start(title_label_, false, false);
    box_.pack_start(detail_label_, false, false);

    button_.set_focus_on_click(false);
    button_.set_size_request(320, 45);
    button_.get_accessible()->set_name(task->get_title() + " - " + detail);
    auto style = button_.get_style_context();
    style->add_class("flat");
    style->add_class("bell-notice");
    if (can_move_to_error_)
        style->add_class("bell-notice-error");
    button_.add(box_);
    button_.signal_clicked().connect(sigc::mem_fun(*this, &BellNotice::on_clicked));

    add(button_);
    set_reveal_child(true);

    property_child_revealed().signal_changed().connect(sigc::mem_fun(*this, &BellNotice::on_child_revealed_changed));
    g_signal_connect(gobj(), "destroy", G_CALLBACK(+[](GtkWidget*, gpointer self) {
                         static_cast<BellNotice*>(self)->on_destroy();
                     }),
                     this);

    timeout_ = Glib::signal_timeout().connect(
        [this] {
            fade_out();
            return false;
        },
        kShownMs);
}

BellNotice::~BellNotice()
{
    timeout_.disconnect();
    if (!destroyed_) {
        destroyed_ = true;
        signal_destroyed_.emit();
    }
}

void BellNotice::on_destroy()
{
    timeout_.disconnect();
    if (destroyed_)
        return;
    destroyed_ = true;
    signal_destroyed_.emit();
}

void BellNotice::set_can_move_to_error(bool value)
{
    if (can_move_to_error_ == value)
        return;
    can_move_to_error_ = value;
    signal_notify_.emit("can-move-to-error");
}

void BellNotice::set_owner(const std::shared_ptr<BellNoticeBoard>& owner)
{
    if (!owner) {
        g_critical("BellNotice::set_owner: assertion '%s' failed", "owner != NULL");
        return;
    }
    owner_ = owner;
}

void BellNotice::fade_out()
{
    timeout_.disconnect();
    set_reveal_child(false);
}

void BellNotice::destroy_notice()
{
    if (!destroyed_)
        gtk_widget_destroy(GTK_WIDGET(gobj()));
}

void BellNotice::on_child_revealed_changed()
{
    if (!get_reveal_child() && !get_child_revealed())
        destroy_notice();
}

void BellNotice::on_clicked()
{
    auto owner = owner_.lock();
    if (!owner)
        return;
    destroy_notice();
    owner->show_notifications();
}

const char* BellNotice::style_sheet()
{
    return "button.bell-notice, button.bell-notice:hover, button.bell-notice:active {"
           " background-image: none; background-color: #558C3A; color: white; border: none;"
           " border-radius: 22px; box-shadow: 0 2px 3px rgba(0,0,0,0.15);"
           " padding: 6px 14px; min-height: 0; }\n"
           "button.bell-notice-error, button.bell-notice-error:hover, button.bell-notice-error:active {"
           " background-color: #8F2F31; }\n"
           "button.bell-notice label { color: white; font-size: 12px; }\n"
           "button.bell-notice label.bell-notice-title { font-weight: bold; }\n";
}

} // namespace Ostrel::Layouts
