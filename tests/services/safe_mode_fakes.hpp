#pragma once

#include "services/safe_mode_prompt.hpp"
#include "services/safe_mode_service.hpp"

#include <glibmm/main.h>

#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace Ostrel::Test {

// A keyring in memory. Reads answer at once (sync) or from an idle callback
// (async); stores complete from an idle callback, or wait for release() when
// `hold_stores` is set. Keys listed in `failing` fail every read.
class FakeSafeModeSecrets : public Services::SafeModeSecrets {
public:
    using Key = std::pair<std::string, Services::PasswordServiceKeyType>;

    Services::PasswordLookup find(const std::string& id, Services::PasswordServiceKeyType type) override
    {
        ++reads;
        return lookup({id, type});
    }

    void find_async(const std::string& id, Services::PasswordServiceKeyType type,
                    std::function<void(const Services::PasswordLookup&)> done) override
    {
        ++reads;
        auto result = lookup({id, type});
        Glib::signal_idle().connect_once([done, result] { done(result); });
    }

    void store_async(const std::string& id, Services::PasswordServiceKeyType type, const std::string& text,
                     std::function<void(const std::optional<std::string>&)> done) override
    {
        writes.push_back({type, text});
        auto finish = [this, id, type, text, done] {
            if (failing_stores.count(type)) {
                done(std::string("store refused"));
                return;
            }
            items[{id, type}] = text;
            done(std::nullopt);
        };
        if (hold_stores) {
            held.push_back(finish);
            return;
        }
        Glib::signal_idle().connect_once(finish);
    }

    // Completes the oldest held store.
    bool release()
    {
        if (held.empty())
            return false;
        auto next = std::move(held.front());
        held.pop_front();
        next();
        return true;
    }

    Services::PasswordLookup lookup(const Key& key) const
    {
        Services::PasswordLookup result;
        if (failing.count(key.second)) {
            result.status = Services::PasswordLookup::FAILED;
            result.error = "The keyring is locked.";
            return result;
        }
        auto found = items.find(key);
        if (found == items.end())
            return result;
        result.status = Services::PasswordLookup::FOUND;
        result.text = found->second;
        return result;
    }

    std::map<Key, std::string> items;
    std::set<Services::PasswordServiceKeyType> failing;
    std::set<Services::PasswordServiceKeyType> failing_stores;
    bool hold_stores = false;
    std::deque<std::function<void()>> held;
    std::vector<std::pair<Services::PasswordServiceKeyType, std::string>> writes;
    int reads = 0;
};

// A dialog driven by the test: press() is the send button, cancel() the
// Cancel button.
class FakeConfirmPrompt : public Services::SafeModeConfirmPrompt {
public:
    FakeConfirmPrompt(std::string title, std::string message, std::string query, Services::SafeModeConfirmType type)
        : title(std::move(title)), message(std::move(message)), query(std::move(query)), type(type)
    {
    }

    void set_send_title(const std::string& value) override { send_title = value; }
    void set_footnote(const std::string& value) override { footnote = value; }
    void point_out(const std::string& value, const std::vector<int>& ranges) override
    {
        note = value;
        highlighted = ranges;
    }
    void highlight(const std::vector<int>& ranges) override { highlighted = ranges; }
    void present() override { presented = true; }
    void close() override { destroy(); }

    // True when the dialog closed.
    bool press(const std::string& entered = "")
    {
        if (destroyed)
            return true;
        if (signal_unlock_safe_mode().emit(entered)) {
            destroy();
            return true;
        }
        return false;
    }
    void cancel() { destroy(); }

    std::string title, message, query;
    Services::SafeModeConfirmType type;
    std::string send_title, footnote, note;
    std::vector<int> highlighted;
    bool presented = false;
    bool destroyed = false;

private:
    void destroy()
    {
        if (destroyed)
            return;
        destroyed = true;
        destroy_.emit();
        unlock_safe_mode_.clear();
        destroy_.clear();
    }
};

class FakePrompter : public Services::SafeModePrompter {
public:
    Services::SafeModeConfirmPromptPtr create_confirm_dialog(const std::string& title, const std::string& message,
                                                             const std::string& query,
                                                             Services::SafeModeConfirmType type) override
    {
        auto dialog = std::make_shared<FakeConfirmPrompt>(title, message, query, type);
        dialogs.push_back(dialog);
        return dialog;
    }

    std::shared_ptr<FakeConfirmPrompt> last() const { return dialogs.empty() ? nullptr : dialogs.back(); }

    std::vector<std::shared_ptr<FakeConfirmPrompt>> dialogs;
};

} // namespace Ostrel::Test
