#pragma once

#include "services/ui/keymap_service.hpp"

#include <giomm.h>
#include <gtkmm.h>

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace Ostrel::Services {

class SettingService;

// The actions of one main window: the "win" action group with its fifty
// parameterless actions, their accelerators (registered on the application
// for the detailed names, so one registration serves every window) and the
// user's shortcut overrides through a keymap service.
//
// The window gives the actions their work with set_handler(); an action
// without a handler does nothing. The editor zoom and the "cancel all
// queries" notice are handled here.
//
// Main thread only.
class ActionService : public std::enable_shared_from_this<ActionService> {
public:
    using AccelMap = KeymapService::AccelMap;
    using AliasMap = KeymapService::AliasMap;
    using ActionSet = KeymapService::ActionSet;

    // Builds the window's action group, inserts it into the window under
    // "win", loads the keymap, registers every accelerator and disables the
    // change actions. `settings` is where the keymap and the editor font size
    // are kept; null means the process-wide setting service at each use.
    // Null when the application or the window is missing (with a warning).
    static std::shared_ptr<ActionService> create(const Glib::RefPtr<Gtk::Application>& app,
                                                 Gtk::ApplicationWindow* window,
                                                 std::shared_ptr<SettingService> settings = {});
    ~ActionService();

    ActionService(const ActionService&) = delete;
    ActionService& operator=(const ActionService&) = delete;

    Glib::RefPtr<Gtk::Application> get_app() const { return app_.get(); }
    Gtk::ApplicationWindow* get_window() const { return window_; }
    const Glib::RefPtr<Gio::SimpleActionGroup>& get_actions() const { return actions_; }

    // Gives an action its work (replacing an earlier handler); an empty
    // function or an unknown action name leaves the action doing nothing.
    void set_handler(const std::string& action, std::function<void()> handler);

    // Enables commit, discard and preview SQL together; save query gets the
    // opposite state, so commit and save can share their keys.
    void set_change_actions_enabled(bool enabled);

    // ---- Shortcuts ----

    // Reads the stored overrides, builds a new keymap service from them and
    // registers every accelerator.
    void load_keymap();
    // Deletes the stored overrides and goes back to the defaults.
    void restore_keymap_defaults();
    std::optional<std::string> current_accel(const std::string& action) const;
    // Edits of an editable action: change, re-register and save the
    // overrides. Other actions are ignored.
    void set_accel(const std::string& action, const std::string& accelerator);
    void clear_accel(const std::string& action);
    void reset_accel(const std::string& action);
    bool is_customized(const std::string& action) const;
    bool has_customized_shortcuts() const;
    bool is_reserved(const std::string& accelerator) const;
    std::optional<std::string> conflicting_action(const std::string& accelerator,
                                                  const std::optional<std::string>& ignored) const;
    const std::shared_ptr<KeymapService>& get_keymap_service() const { return keymap_service_; }

    // ---- Class-level ----

    // The names of the window's actions, in the order they are added.
    static const std::vector<std::string>& action_names();
    // The first default accelerator of an action, or absent.
    static std::optional<std::string> default_accel(const std::string& action);
    static const AccelMap& primary_action_accelerators();
    static const AliasMap& fixed_action_accelerators();
    // The accelerators currently registered for each action (rewritten by
    // every registration); menus print an action's accelerator from it.
    static const AliasMap& action_accelerators();
    // The actions whose shortcut the user may change, in catalogue order.
    static const std::vector<std::shared_ptr<const KeymapShortcut>>& keymap_catalog();
    static bool is_keymap_action(const std::string& action);
    // The catalogue's display name of an action, else the action name.
    static std::string action_display_name(const std::string& action);

    // The readable label of an accelerator; absent when it is empty or does
    // not parse.
    static std::optional<std::string> accelerator_label(const std::optional<std::string>& accelerator);
    // The first label of the accelerators registered for the action.
    static std::optional<std::string> action_accelerator_label(const std::string& action);
    // Activates the named action of the group with no parameter.
    static void action_from_group(const std::string& action, const Glib::RefPtr<Gio::ActionGroup>& group);

    // Opens the URI with the desktop's default handler; a failure is printed.
    static void show_uri(const std::string& uri);
    // What show_uri runs instead of the desktop's handler when set (an
    // embedding program or a test may divert the launches).
    static std::function<void(const std::string& uri)>& uri_handler();
    // Shows the file selected in the desktop file manager; without a file
    // manager service, opens its folder (or the file itself when it has no
    // parent) instead.
    static void show_item_in_file_manager(const Glib::RefPtr<Gio::File>& file);

    // Presents the dialog held in `slot`, or makes one with `make`, keeps it
    // in the slot until it is destroyed, shows and presents it. For the
    // window's single-instance dialogs; `make` may return null to open none.
    static void open_single_instance_dialog(Gtk::Window*& slot, const std::function<Gtk::Window*()>& make);
    // The modal warning that a feature is not offered for the connection's
    // driver; it destroys itself on any response. Returns it.
    static Gtk::MessageDialog* show_driver_unsupported_warning(Gtk::Window* parent);

    // The editor zoom: one point up or down within 9..100, stored and
    // announced through the setting service when it changes.
    void zooming(bool up);
    // Resets the editor font size to its default (12).
    void zoom_default();

    ActionService(const Glib::RefPtr<Gtk::Application>& app, Gtk::ApplicationWindow* window,
                  std::shared_ptr<SettingService> settings);

private:
    void construct();
    void activate(const std::string& action);
    void set_action_enabled(const std::string& action, bool enabled);
    void register_all_accelerators();
    void register_action_accelerators(const std::string& action);
    void replace_keymap(std::shared_ptr<AccelMap> overrides);
    void save_overrides();
    void show_cancel_all_queries_notice();
    std::shared_ptr<SettingService> settings() const;

    Glib::WeakRef<Gtk::Application> app_;
    Gtk::ApplicationWindow* window_ = nullptr;
    std::shared_ptr<SettingService> settings_;
    Glib::RefPtr<Gio::SimpleActionGroup> actions_;
    std::shared_ptr<KeymapService> keymap_service_;
    std::map<std::string, std::function<void()>> handlers_;
};

} // namespace Ostrel::Services
