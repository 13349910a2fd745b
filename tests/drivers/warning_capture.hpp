#pragma once

#include <glib.h>

#include <string>
#include <vector>

namespace Ostrel::Test {

// Collects the messages GLib's default log handler would print while it
// lives, so a test can check which precondition warnings were reported.
class WarningCapture {
public:
    WarningCapture() { previous_ = g_log_set_default_handler(&WarningCapture::handle, this); }
    ~WarningCapture() { g_log_set_default_handler(previous_, nullptr); }
    WarningCapture(const WarningCapture&) = delete;
    WarningCapture& operator=(const WarningCapture&) = delete;

    const std::vector<std::string>& messages() const { return messages_; }

    // True when exactly one message was logged and it contains `part`.
    bool single_message_contains(const std::string& part) const
    {
        return messages_.size() == 1 && messages_.front().find(part) != std::string::npos;
    }

private:
    static void handle(const gchar*, GLogLevelFlags, const gchar* message, gpointer data)
    {
        static_cast<WarningCapture*>(data)->messages_.emplace_back(message ? message : "");
    }

    GLogFunc previous_ = nullptr;
    std::vector<std::string> messages_;
};

} // namespace Ostrel::Test
