#include "services/ui/keymap_service.hpp"

#include <gtk/gtk.h>

namespace Ostrel::Services {

std::shared_ptr<KeymapService> KeymapService::create(const AccelMap& primary_accelerators,
                                                     const AliasMap& fixed_accelerators,
                                                     std::shared_ptr<const ActionSet> editable_actions,
                                                     std::shared_ptr<AccelMap> overrides)
{
    if (!editable_actions) {
        g_critical("KeymapService::create: assertion '%s' failed", "editable_actions != NULL");
        return nullptr;
    }
    if (!overrides) {
        g_critical("KeymapService::create: assertion '%s' failed", "overrides != NULL");
        return nullptr;
    }
    return std::make_shared<KeymapService>(primary_accelerators, fixed_accelerators, std::move(editable_actions),
                                           std::move(overrides));
}

KeymapService::KeymapService(const AccelMap& primary_accelerators, const AliasMap& fixed_accelerators,
                             std::shared_ptr<const ActionSet> editable_actions, std::shared_ptr<AccelMap> overrides)
    : fixed_accelerators_(fixed_accelerators)
    , primary_accelerators_(primary_accelerators)
    , editable_actions_(std::move(editable_actions))
    , overrides_(std::move(overrides))
{
    std::vector<std::string> dropped;
    for (const auto& [action, accelerator] : *overrides_) {
        if (!accelerator.empty() && is_explicitly_reserved(accelerator)) {
            dropped.push_back(action);
        }
    }
    for (const auto& action : dropped) {
        overrides_->erase(action);
    }
}

const std::vector<std::string>& KeymapService::explicitly_reserved()
{
    static const std::vector<std::string> reserved = {
        "<Control>c", "<Control><Shift>c", "<Control>v", "<Control><Shift>v", "<Control>x",
        "<Control>a", "<Control>z", "<Control><Shift>z", "<Control>y", "<Control>q",
        "<Control>w", "<Control>n", "<Control>t", "<Control>f", "<Control>s",
        "<Control>Tab", "<Control>KP_Tab", "<Control><Shift>Tab", "<Control><Shift>KP_Tab",
        "<Control><Shift>ISO_Left_Tab",
    };
    return reserved;
}

bool KeymapService::is_explicitly_reserved(const std::string& accelerator)
{
    for (const auto& reserved : explicitly_reserved()) {
        if (accelerators_equal(accelerator, reserved)) {
            return true;
        }
    }
    return false;
}

std::optional<std::string> KeymapService::primary_of(const std::string& action) const
{
    auto found = primary_accelerators_.find(action);
    if (found == primary_accelerators_.end()) {
        return std::nullopt;
    }
    return found->second;
}

std::optional<std::string> KeymapService::current_accel(const std::string& action) const
{
    auto override_entry = overrides_->find(action);
    if (override_entry != overrides_->end()) {
        if (override_entry->second.empty()) {
            return std::nullopt;
        }
        return override_entry->second;
    }
    auto primary = primary_of(action);
    if (!primary) {
        return std::nullopt;
    }
    if (!is_editable(action)) {
        return primary;
    }
    for (const auto& [other, accelerator] : *overrides_) {
        if (other != action && !accelerator.empty() && accelerators_equal(accelerator, primary)) {
            return std::nullopt;
        }
    }
    return primary;
}

std::vector<std::string> KeymapService::active_accels(const std::string& action) const
{
    std::vector<std::string> accels;
    auto current = current_accel(action);
    if (current && !current->empty()) {
        accels.push_back(*current);
    }
    auto range = fixed_accelerators_.equal_range(action);
    for (auto it = range.first; it != range.second; ++it) {
        accels.push_back(it->second);
    }
    return accels;
}

void KeymapService::set_accel(const std::string& action, const std::string& accelerator)
{
    if (!is_editable(action)) {
        return;
    }
    auto primary = primary_of(action);
    if (accelerators_equal(accelerator, primary)) {
        overrides_->erase(action);
    } else {
        (*overrides_)[action] = accelerator;
    }
}

void KeymapService::clear_accel(const std::string& action)
{
    if (!is_editable(action)) {
        return;
    }
    if (primary_of(action)) {
        (*overrides_)[action] = "";
    } else {
        overrides_->erase(action);
    }
}

void KeymapService::reset_accel(const std::string& action)
{
    if (is_editable(action)) {
        overrides_->erase(action);
    }
}

bool KeymapService::is_reserved(const std::string& accelerator) const
{
    if (is_explicitly_reserved(accelerator)) {
        return true;
    }
    for (const auto& [action, primary] : primary_accelerators_) {
        if (!is_editable(action) && accelerators_equal(accelerator, current_accel(action))) {
            return true;
        }
    }
    for (const auto& [action, alias] : fixed_accelerators_) {
        if (!is_editable(action) && accelerators_equal(accelerator, alias)) {
            return true;
        }
    }
    return false;
}

std::optional<std::string> KeymapService::conflicting_action(const std::string& accelerator,
                                                             const std::optional<std::string>& ignored) const
{
    for (const auto& action : *editable_actions_) {
        if (ignored && action == *ignored) {
            continue;
        }
        auto current = current_accel(action);
        if (current && !current->empty() && accelerators_equal(current, accelerator)) {
            return action;
        }
    }
    return std::nullopt;
}

bool KeymapService::accelerators_equal(const std::optional<std::string>& left, const std::optional<std::string>& right)
{
    if (!left || !right) {
        return !left && !right;
    }
    guint left_key = 0;
    guint right_key = 0;
    GdkModifierType left_mods = static_cast<GdkModifierType>(0);
    GdkModifierType right_mods = static_cast<GdkModifierType>(0);
    gtk_accelerator_parse(left->c_str(), &left_key, &left_mods);
    gtk_accelerator_parse(right->c_str(), &right_key, &right_mods);
    if (left_key == 0 || right_key == 0) {
        return *left == *right;
    }
    auto normalise = [](guint key) { return key == GDK_KEY_ISO_Left_Tab ? GDK_KEY_Tab : key; };
    const guint mask = gtk_accelerator_get_default_mod_mask();
    return normalise(left_key) == normalise(right_key) && (left_mods & mask) == (right_mods & mask);
}

} // namespace Ostrel::Services
