#include "layouts/bell_notice_board.hpp"

#include <algorithm>

namespace Ostrel::Layouts {

namespace {

constexpr int kFirstNoticeTop = 75;
constexpr int kSlotHeight = 50;
constexpr int kDialogContentDrop = 130;
constexpr int kNoticeWidth = 320;
constexpr int kNoticeEndMargin = 10;

} // namespace

std::shared_ptr<BellNoticeBoard> BellNoticeBoard::create(Gtk::Window& window, Host host)
{
    return std::make_shared<BellNoticeBoard>(window, std::move(host));
}

BellNoticeBoard::BellNoticeBoard(Gtk::Window& window, Host host)
    : window_(window)
    , host_(std::move(host))
{
    layer_.set_halign(Gtk::ALIGN_END);
    layer_.set_valign(Gtk::ALIGN_START);
    layer_.set_no_show_all(true);
}

BellNoticeBoard::~BellNoticeBoard()
{
    bell_finished_.disconnect();
    clear_bell_notice();
}

void BellNoticeBoard::connect_bell_service(Services::BellService& bell)
{
    bell_finished_.disconnect();
    bell_finished_ = bell.signal_task_finished().connect([this](const TaskPtr& task) { show_bell_notice(task); });
}

void BellNoticeBoard::show_bell_notice(const TaskPtr& task)
{
    if (!task) {
        g_critical("BellNoticeBoard::show_bell_notice: assertion '%s' failed", "task != NULL");
        return;
    }
    const bool active = host_.is_active ? host_.is_active() : window_.is_active();
    if (!active)
        return;
    if (host_.notifications_visible && host_.notifications_visible())
        return;
    if (task->get_state() == Services::OSTREL_SERVICES_BELL_TASK_STATE_CANCELLED)
        return;

    int title_bar = 0;
    if (host_.title_bar_height) {
        title_bar = host_.title_bar_height();
    } else if (auto* bar = window_.get_titlebar()) {
        title_bar = bar->get_allocated_height();
    }
    layer_.set_margin_top(std::max(0, kFirstNoticeTop - title_bar));

    auto* notice = BellNotice::create(shared_from_this(), task);
    notices_.push_back(notice);
    notice->signal_destroyed().connect([this, notice] { remove_notice(notice); });
    layer_.put(*notice, 0, notice_slot_ * kSlotHeight);
    ++notice_slot_;
    layer_.set_no_show_all(false);
    layer_.show_all();
}

void BellNoticeBoard::remove_notice(BellNotice* notice)
{
    auto found = std::find(notices_.begin(), notices_.end(), notice);
    if (found == notices_.end())
        return;
    notices_.erase(found);
    if (notices_.empty())
        notice_slot_ = 0;
}

bool BellNoticeBoard::move_bell_notice_to_error_dialog(const std::shared_ptr<Services::BellWorkspace>& workspace,
                                                       Gtk::Dialog& dialog,
                                                       const std::shared_ptr<BellNoticeBoard>& workspace_board)
{
    if (!workspace || !workspace_board) {
        g_critical("BellNoticeBoard::move_bell_notice_to_error_dialog: assertion '%s' failed",
                   "workspace != NULL && workspace_board != NULL");
        return false;
    }
    BellNotice* notice = nullptr;
    for (auto* candidate : notices_) {
        if (candidate->get_can_move_to_error() && candidate->get_task()->get_workspace() == workspace) {
            notice = candidate;
            break;
        }
    }
    if (!notice)
        return false;
    notice->set_can_move_to_error(false);

    auto* overlay = Gtk::make_managed<Gtk::Overlay>();
    if (auto* content = dialog.get_child()) {
        content->reference();
        dialog.remove();
        content->set_margin_top(content->get_margin_top() + kDialogContentDrop);
        overlay->add(*content);
        content->unreference();
    }
    dialog.add(*overlay);

    notice->reference();
    if (auto* parent = notice->get_parent())
        parent->remove(*notice);
    notice->set_margin_top(kFirstNoticeTop);
    notice->set_margin_end(kNoticeEndMargin);
    overlay->add_overlay(*notice);
    notice->unreference();

    // Overlay children take no room of their own: keep the dialog wide
    // enough for the whole toast.
    overlay->set_size_request(kNoticeWidth + 2 * kNoticeEndMargin, -1);

    notice->set_owner(workspace_board);
    overlay->show_all();
    return true;
}

void BellNoticeBoard::clear_bell_notice()
{
    auto copy = notices_;
    notices_.clear();
    notice_slot_ = 0;
    for (auto* notice : copy)
        notice->destroy_notice();
}

void BellNoticeBoard::show_notifications()
{
    if (host_.show_notifications)
        host_.show_notifications();
}

} // namespace Ostrel::Layouts
