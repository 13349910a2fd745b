#pragma once

#include <gtkmm.h>

#include <memory>
#include <mutex>
#include <string>

namespace Gsv {
class Buffer;
class View;
} // namespace Gsv

namespace Ostrel::Layouts {

class Workspace;

// The console under the notebooks of a workspace: a read-only, highlighted
// log of every statement the connection sends, each headed by a timestamp
// comment, with a placeholder while empty and a button that clears it.
//
// log_query may be called from any thread: entries gather in a pending text
// and one high-priority idle callback moves them into the view. Neither the
// pending text nor the view holds more than max_chars characters.
class ConsoleView : public Gtk::Grid {
public:
    static constexpr long max_chars = 200000;
    static constexpr std::size_t max_query_bytes = 30000;
    static constexpr const char* too_big_text = "-- Can't log this query because it's too big!";
    static constexpr const char* placeholder_text =
        "Console log, please execute a query\n or select a table to see the console log";

    explicit ConsoleView(Workspace& workspace);
    ~ConsoleView() override;

    Workspace& get_workspace() const { return workspace_; }

    void log_query(const std::string& query);
    void clear();
    void clean();
    void reload() { update_layout(); }

    // The text shown in the log.
    std::string get_text() const;
    Gtk::Label& get_placeholder_label() { return placeholder_label_; }
    Gtk::Frame& get_frame() { return frame_; }
    Gtk::Button& get_clear_button() { return *clear_button_; }

    // One log entry: "--" timestamp, the trimmed statement and two empty lines.
    static std::string format_entry(const std::string& timestamp, const std::string& query);
    // The local time with four decimals of the second.
    static std::string timestamp_now();

private:
    void flush();
    void update_layout();
    void update_console_style();
    void scroll_to_end();
    bool can_scroll_to_end();

    Workspace& workspace_;
    Glib::RefPtr<Gsv::Buffer> buffer_;
    std::unique_ptr<Gsv::View> editor_;
    Gtk::ScrolledWindow scroll_;
    Gtk::Frame frame_;
    Gtk::Label placeholder_label_;
    Gtk::Grid toolbar_;
    Gtk::Button* clear_button_ = nullptr;
    sigc::connection scroll_to_end_;

    // Shared with other threads: the pending text and whether a flush is
    // queued. Held through a pointer so that a queued flush keeps it alive.
    struct Pending {
        std::mutex mutex;
        std::string text;
        long chars = 0;
        bool queued = false;
        ConsoleView* view = nullptr;
    };
    std::shared_ptr<Pending> pending_ = std::make_shared<Pending>();
};

} // namespace Ostrel::Layouts
