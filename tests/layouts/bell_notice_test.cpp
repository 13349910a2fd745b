#include "layouts/bell_notice_board.hpp"

#include "support/test_env.hpp"
#include "support/ui_env.hpp"

#include <glib/gstdio.h>
#include <gtest/gtest.h>

namespace Ostrel::Test {
namespace {

using Layouts::BellNotice;
using Layouts::BellNoticeBoard;
using Services::BellTask;

class StubWorkspace : public Services::BellWorkspace {
public:
    bool deliver_notice(const std::shared_ptr<BellTask>&) override { return false; }
    sigc::connection connect_window_destroyed(const sigc::slot<void()>&) override { return {}; }
};

std::shared_ptr<BellTask> finished_task(const std::string& title, Services::BellTaskState state,
                                        const std::string& file_name = "orders.csv",
                                        const std::string& status = "Exported 120 rows")
{
    auto task = BellTask::create(Services::OSTREL_SERVICES_BELL_TASK_KIND_EXPORT, title.c_str(), "", 0,
                                 file_name.c_str());
    task->set_status(status);
    task->set_state(state);
    return task;
}

int slot_y(BellNoticeBoard& board, BellNotice* notice)
{
    int y = -1;
    gtk_container_child_get(GTK_CONTAINER(board.get_layer().gobj()), GTK_WIDGET(notice->gobj()), "y", &y, nullptr);
    return y;
}

bool has_class(Gtk::Widget& widget, const char* name) { return widget.get_style_context()->has_class(name); }

// A stand-in main window: an overlay over the content with the board's
// layer in the top right corner, and a title bar of a chosen height.
class BellNoticeTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        OSTREL_REQUIRE_DISPLAY();
        static bool styled = false;
        if (!styled) {
            auto css = Gtk::CssProvider::create();
            css->load_from_data(BellNotice::style_sheet());
            Gtk::StyleContext::add_provider_for_screen(Gdk::Screen::get_default(), css,
                                                       GTK_STYLE_PROVIDER_PRIORITY_APPLICATION);
            styled = true;
        }
        window = std::make_unique<Gtk::ApplicationWindow>();
        window->set_default_size(900, 500);
        content = std::make_unique<Gtk::Label>("workspace");
        overlay = std::make_unique<Gtk::Overlay>();
        overlay->add(*content);
        window->add(*overlay);
        BellNoticeBoard::Host host;
        host.is_active = [this] { return active; };
        host.notifications_visible = [this] { return list_open; };
        host.show_notifications = [this] { ++list_opened; };
        host.title_bar_height = [this] { return title_bar; };
        board = BellNoticeBoard::create(*window, host);
        overlay->add_overlay(board->get_layer());
        window->show_all();
        ASSERT_TRUE(run_until([&] { return window->get_mapped(); }));
    }

    void TearDown() override
    {
        board.reset();
        window.reset();
        overlay.reset();
        content.reset();
    }

    BellNotice* show(const std::shared_ptr<BellTask>& task)
    {
        const auto before = board->get_notices().size();
        board->show_bell_notice(task);
        if (board->get_notices().size() == before)
            return nullptr;
        return board->get_notices().back();
    }

    void settle() { run_until([] { return false; }, std::chrono::milliseconds(150)); }

    bool active = true;
    bool list_open = false;
    int list_opened = 0;
    int title_bar = 54;
    std::unique_ptr<Gtk::ApplicationWindow> window;
    std::unique_ptr<Gtk::Overlay> overlay;
    std::unique_ptr<Gtk::Label> content;
    std::shared_ptr<BellNoticeBoard> board;
};

TEST_F(BellNoticeTest, ShowsFinishedTasksOnlyInTheWindowInUse)
{
    EXPECT_FALSE(show(finished_task("Export cancelled", Services::OSTREL_SERVICES_BELL_TASK_STATE_CANCELLED)));
    active = false;
    EXPECT_FALSE(show(finished_task("Export", Services::OSTREL_SERVICES_BELL_TASK_STATE_COMPLETED)));
    active = true;
    list_open = true;
    EXPECT_FALSE(show(finished_task("Export", Services::OSTREL_SERVICES_BELL_TASK_STATE_COMPLETED)));
    list_open = false;

    auto* done = show(finished_task("Export orders", Services::OSTREL_SERVICES_BELL_TASK_STATE_COMPLETED));
    ASSERT_TRUE(done);
    EXPECT_EQ(done->get_title_label().get_text(), "Export orders");
    EXPECT_EQ(done->get_detail_label().get_text(), "orders.csv - Exported 120 rows");
    EXPECT_TRUE(has_class(done->get_button(), "bell-notice"));
    EXPECT_FALSE(has_class(done->get_button(), "bell-notice-error"));
    EXPECT_FALSE(done->get_can_move_to_error());
    EXPECT_EQ(board->get_layer().get_margin_top(), 21);

    title_bar = 80;
    auto* failed = show(finished_task(std::string(60, 'T'), Services::OSTREL_SERVICES_BELL_TASK_STATE_FAILED,
                                      std::string(40, 'a') + std::string(40, 'z') + ".csv", "Failed: disk full"));
    ASSERT_TRUE(failed);
    EXPECT_TRUE(has_class(failed->get_button(), "bell-notice-error"));
    EXPECT_TRUE(failed->get_can_move_to_error());
    EXPECT_EQ(board->get_layer().get_margin_top(), 0);
    settle();
    // Long titles are cut at the end, long file names in the middle.
    EXPECT_TRUE(failed->get_title_label().get_layout()->is_ellipsized());
    EXPECT_TRUE(failed->get_detail_label().get_layout()->is_ellipsized());
    EXPECT_EQ(failed->get_detail_label().get_ellipsize(), Pango::ELLIPSIZE_MIDDLE);
    EXPECT_EQ(failed->get_title_label().get_ellipsize(), Pango::ELLIPSIZE_END);
    EXPECT_LE(failed->get_allocated_width(), 330);

    auto* plain = show(finished_task("Download", Services::OSTREL_SERVICES_BELL_TASK_STATE_COMPLETED, "", "Done"));
    ASSERT_TRUE(plain);
    EXPECT_EQ(plain->get_detail_label().get_text(), "Done");
    settle();
    save_screenshot(*window, "bell-notices");
}

TEST_F(BellNoticeTest, ToastsStackInSlotsUntilAllHaveGone)
{
    auto task = [] { return finished_task("Export", Services::OSTREL_SERVICES_BELL_TASK_STATE_COMPLETED); };
    auto* first = show(task());
    auto* second = show(task());
    auto* third = show(task());
    ASSERT_TRUE(first && second && third);
    EXPECT_EQ(slot_y(*board, first), 0);
    EXPECT_EQ(slot_y(*board, second), 50);
    EXPECT_EQ(slot_y(*board, third), 100);

    first->destroy_notice();
    second->destroy_notice();
    ASSERT_EQ(board->get_notices().size(), 1u);
    auto* fourth = show(task());
    EXPECT_EQ(slot_y(*board, fourth), 150);

    third->destroy_notice();
    fourth->destroy_notice();
    EXPECT_TRUE(board->get_notices().empty());
    auto* fifth = show(task());
    EXPECT_EQ(slot_y(*board, fifth), 0);

    board->clear_bell_notice();
    EXPECT_TRUE(board->get_notices().empty());
    EXPECT_EQ(board->get_notice_slot(), 0);
}

TEST_F(BellNoticeTest, FadesOutAfterFiveSecondsAndDestroysItself)
{
    auto* notice = show(finished_task("Export", Services::OSTREL_SERVICES_BELL_TASK_STATE_COMPLETED));
    ASSERT_TRUE(notice);
    const auto started = std::chrono::steady_clock::now();
    ASSERT_TRUE(run_until([&] { return !notice->get_reveal_child(); }, std::chrono::seconds(8)));
    const auto shown = std::chrono::steady_clock::now() - started;
    EXPECT_GE(shown, std::chrono::milliseconds(4900));
    EXPECT_FALSE(notice->has_pending_timeout());
    // Half-way through the cross-fade.
    run_until([] { return false; }, std::chrono::milliseconds(500));
    ASSERT_EQ(board->get_notices().size(), 1u);
    save_screenshot(*window, "bell-notice-fading");
    EXPECT_TRUE(run_until([&] { return board->get_notices().empty(); }, std::chrono::seconds(3)));
}

TEST_F(BellNoticeTest, ClickOpensTheTaskListAndDestroysTheToast)
{
    auto* notice = show(finished_task("Export", Services::OSTREL_SERVICES_BELL_TASK_STATE_COMPLETED));
    ASSERT_TRUE(notice);
    settle();
    notice->get_button().clicked();
    EXPECT_EQ(list_opened, 1);
    EXPECT_TRUE(board->get_notices().empty());
}

TEST_F(BellNoticeTest, FailedToastMovesOnceIntoTheWorkspaceErrorDialog)
{
    auto workspace = std::make_shared<StubWorkspace>();
    auto other_workspace = std::make_shared<StubWorkspace>();
    auto other_task = finished_task("Import users", Services::OSTREL_SERVICES_BELL_TASK_STATE_FAILED);
    other_task->set_workspace(other_workspace);
    auto task = finished_task("Export orders", Services::OSTREL_SERVICES_BELL_TASK_STATE_FAILED, "orders.csv",
                              "Failed: permission denied");
    task->set_workspace(workspace);
    ASSERT_TRUE(show(other_task));
    auto* notice = show(task);
    ASSERT_TRUE(notice);

    // The workspace lives in another window, with its own board.
    Gtk::ApplicationWindow workspace_window;
    int workspace_list_opened = 0;
    BellNoticeBoard::Host host;
    host.show_notifications = [&] { ++workspace_list_opened; };
    auto workspace_board = BellNoticeBoard::create(workspace_window, host);

    Gtk::MessageDialog dialog(workspace_window, "Unable to export", false, Gtk::MESSAGE_ERROR, Gtk::BUTTONS_CLOSE);
    dialog.set_secondary_text("permission denied");
    ASSERT_TRUE(board->move_bell_notice_to_error_dialog(workspace, dialog, workspace_board));
    auto* overlay = dynamic_cast<Gtk::Overlay*>(dialog.get_child());
    ASSERT_TRUE(overlay);
    EXPECT_EQ(notice->get_parent(), overlay);
    EXPECT_EQ(notice->get_margin_top(), 75);
    EXPECT_EQ(notice->get_margin_end(), 10);
    EXPECT_EQ(overlay->get_child()->get_margin_top(), 130);
    EXPECT_FALSE(notice->get_can_move_to_error());
    // Still this window's toast.
    EXPECT_EQ(board->get_notices().size(), 2u);

    dialog.show();
    ASSERT_TRUE(run_until([&] { return dialog.get_mapped(); }));
    settle();
    save_screenshot(dialog, "bell-notice-error-dialog");
    // The whole toast is inside the dialog.
    EXPECT_GE(notice->get_allocation().get_x(), 0);
    EXPECT_GE(dialog.get_allocated_width(), 340);

    // A second error dialog of the workspace finds nothing to move.
    Gtk::MessageDialog second(workspace_window, "Unable to export", false, Gtk::MESSAGE_ERROR, Gtk::BUTTONS_CLOSE);
    EXPECT_FALSE(board->move_bell_notice_to_error_dialog(workspace, second, workspace_board));
    EXPECT_FALSE(dynamic_cast<Gtk::Overlay*>(second.get_child()));

    // A click opens the task list of the workspace's window.
    notice->get_button().clicked();
    EXPECT_EQ(workspace_list_opened, 1);
    EXPECT_EQ(list_opened, 0);
    EXPECT_EQ(board->get_notices().size(), 1u);
    dialog.hide();
}

TEST_F(BellNoticeTest, FinishedTasksOfTheBellServiceShowUp)
{
    gchar* dir = g_dir_make_tmp("ostrel-bell-XXXXXX", nullptr);
    ASSERT_NE(dir, nullptr);
    {
        Services::BellService bell(dir);
        board->connect_bell_service(bell);
        bell.signal_task_finished().emit(finished_task("Export", Services::OSTREL_SERVICES_BELL_TASK_STATE_COMPLETED));
        EXPECT_EQ(board->get_notices().size(), 1u);
        board.reset();
        // The board is gone: no handler is left behind.
        bell.signal_task_finished().emit(finished_task("Export", Services::OSTREL_SERVICES_BELL_TASK_STATE_COMPLETED));
    }
    g_unlink((std::string(dir) + "/notifications.json").c_str());
    g_rmdir(dir);
    g_free(dir);
}

} // namespace
} // namespace Ostrel::Test
