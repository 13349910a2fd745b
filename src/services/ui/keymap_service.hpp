#pragma once

#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace Ostrel::Services {

// One editable window action as the Keymap page lists it.
class KeymapShortcut {
public:
    KeymapShortcut(std::string section, std::string display_name, std::string action)
        : section(std::move(section))
        , display_name(std::move(display_name))
        , action(std::move(action))
    {
    }

    // "Navigate", "Table grid" or "SQL Editor".
    const std::string section;
    // The name shown to the user, e.g. "Select Next Tab".
    const std::string display_name;
    // The plain action name, e.g. "action_next_tab".
    const std::string action;
};

// The shortcut rules of one window: from the default accelerators, the set
// of editable actions and the user's overrides it answers which accelerator
// each action has now, which accelerators may not be given to an editable
// action and which editable action already uses an accelerator. It changes
// the overrides in memory only; its owner saves them.
//
// Accelerators are in the toolkit's syntax ("<Control><Shift>bracketright").
// An override entry of "" means the user removed the shortcut. The aliases
// (every default after the first) are never overridden.
//
// Main thread only.
class KeymapService {
public:
    using AccelMap = std::map<std::string, std::string>;
    using AliasMap = std::multimap<std::string, std::string>;
    using ActionSet = std::set<std::string>;

    // Copies the two default tables, shares the editable set and the
    // overrides (the very map, handed out again by current_overrides()), and
    // drops stored overrides that are explicitly reserved. Null (with a
    // warning) when the set or the map is null.
    static std::shared_ptr<KeymapService> create(const AccelMap& primary_accelerators,
                                                 const AliasMap& fixed_accelerators,
                                                 std::shared_ptr<const ActionSet> editable_actions,
                                                 std::shared_ptr<AccelMap> overrides);

    // The action's current primary accelerator, or absent when it has none.
    std::optional<std::string> current_accel(const std::string& action) const;
    // Every accelerator to register for the action: the current primary one
    // (when it is set and not empty), then the aliases.
    std::vector<std::string> active_accels(const std::string& action) const;
    // The overrides map itself.
    std::shared_ptr<AccelMap> current_overrides() const { return overrides_; }

    // Edits of an editable action; other actions are ignored. Setting the
    // action's own default removes its override.
    void set_accel(const std::string& action, const std::string& accelerator);
    // Removes the shortcut ("" override) when the action has a default,
    // else drops its override.
    void clear_accel(const std::string& action);
    void reset_accel(const std::string& action);

    // Whether the accelerator may not be given to an editable action: one of
    // the explicitly reserved ones, the current accelerator of a fixed action
    // or an alias of a fixed action.
    bool is_reserved(const std::string& accelerator) const;
    // The editable action (other than `ignored`) whose current accelerator
    // equals the given one, or absent.
    std::optional<std::string> conflicting_action(const std::string& accelerator,
                                                  const std::optional<std::string>& ignored) const;

    // Whether two accelerator texts denote the same key press (ISO left tab
    // is tab; only the default modifiers count). Texts that do not parse are
    // equal only when identical; absent equals only absent.
    static bool accelerators_equal(const std::optional<std::string>& left, const std::optional<std::string>& right);
    // The accelerators that no editable action may take.
    static const std::vector<std::string>& explicitly_reserved();

    KeymapService(const AccelMap& primary_accelerators, const AliasMap& fixed_accelerators,
                  std::shared_ptr<const ActionSet> editable_actions, std::shared_ptr<AccelMap> overrides);

private:
    bool is_editable(const std::string& action) const { return editable_actions_->count(action) > 0; }
    std::optional<std::string> primary_of(const std::string& action) const;
    static bool is_explicitly_reserved(const std::string& accelerator);

    AliasMap fixed_accelerators_;
    AccelMap primary_accelerators_;
    std::shared_ptr<const ActionSet> editable_actions_;
    std::shared_ptr<AccelMap> overrides_;
};

} // namespace Ostrel::Services
