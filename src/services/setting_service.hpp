#pragma once

#include "drivers/json_glib_ptr.hpp"
#include "models/connection_group_model.hpp"
#include "models/connection_model.hpp"
#include "models/connection_secret_store.hpp"
#include "models/connection_tag_model.hpp"
#include "models/setting_model.hpp"
#include "services/color_scheme_service.hpp"
#include "services/theme_catalog.hpp"
#include "services/theme_repository.hpp"
#include "services/theme_service.hpp"

#include <glib.h>
#include <sigc++/sigc++.h>

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace Ostrel::Services {

// Owning handle of a read-only file mapping.
struct MappedFileUnref {
    void operator()(GMappedFile* file) const { g_mapped_file_unref(file); }
};
using MappedFilePtr = std::unique_ptr<GMappedFile, MappedFileUnref>;

// The one store of everything the user keeps between runs: the settings, the
// saved connections and groups, the keymap overrides and the folders under
// the dot-folder ".ostrel" of the home folder that hold them.
//
// Construction loads the settings, the groups and the connections, repairs
// the links between them and writes all three files once. Every file is
// replaced atomically (a complete temporary file renamed over the old one),
// and a file that exists but cannot be read or parsed is kept aside under a
// time-stamped name before anything new is written in its place.
//
// Main loop only, except the static file primitives, which touch no state.
class SettingService : public std::enable_shared_from_this<SettingService> {
public:
    using ConnectionPtr = std::shared_ptr<Models::ConnectionModel>;
    using GroupPtr = std::shared_ptr<Models::ConnectionGroupModel>;
    using ConnectionList = std::vector<ConnectionPtr>;
    using GroupList = std::vector<GroupPtr>;
    using Keymap = std::map<std::string, std::optional<std::string>>;
    using ProgressCallback = std::function<void(std::size_t chunk_size)>;
    // One change of the theme settings in memory (no save, no apply).
    using ThemeEdit = std::function<void()>;

    // What the application may give besides the home folder; every member
    // has a working default, so tests pass only what they need.
    struct Options {
        // The user's cache folder; empty: "XDG_CACHE_HOME", else ".cache" in
        // the home folder.
        std::string cache_dir;
        // Normalises a stored connection colour while loading (the
        // application installs the colour parser of the toolkit). Default:
        // an absent or empty colour and the two stored default colours
        // become the default colour of the current theme, anything else
        // stays.
        std::function<std::string(const std::optional<std::string>& color)> normalize_color;
        // Removes the query history of a removed connection; empty while the
        // program runs without a query service.
        std::function<void(const std::string& connection_id)> remove_connection_history;
        // The keyring behind the connections' secrets, installed with
        // ConnectionModel::set_secret_store(); null: one over a new
        // PasswordService.
        std::shared_ptr<Models::ConnectionSecretStore> secret_store;
        // Calls its argument whenever the toolkit's theme name changes (the
        // application connects it to the toolkit's settings); empty: the
        // toolkit's theme is not followed.
        std::function<void(std::function<void()> changed)> watch_toolkit_theme;
    };

    // Reads and parses the connections and groups files of the home folder
    // `dir` on a thread of its own, so that a service made later for that
    // folder finds them parsed (a file that changed in between is parsed
    // again). For the start of the program, before the toolkit starts.
    static void preload_store_files(const std::string& dir);
    // A loaded service for the home folder `dir`. While loading (after the
    // settings file, before the groups and connections) it makes itself the
    // process-wide instance (set_instance).
    static std::shared_ptr<SettingService> create(const std::string& dir, Options options = {});
    ~SettingService();

    SettingService(const SettingService&) = delete;
    SettingService& operator=(const SettingService&) = delete;

    // The process-wide service, or null before the application made one.
    static std::shared_ptr<SettingService> instance();
    // Replaces the process-wide service (null clears it).
    static void set_instance(std::shared_ptr<SettingService> service);

    // ---- Public state (read and replaced by the rest of the program) ----

    // Replaced as a whole by restore_defaults(): read the field again
    // instead of keeping the object.
    std::shared_ptr<Models::SettingModel> settings;
    // Every saved connection and group, nested ones included, in one flat
    // ordered list each; identity by id.
    ConnectionList connections;
    GroupList groups;
    // What the connection list selects at its next reload.
    ConnectionPtr last_edited_connection;
    std::shared_ptr<ThemeService> theme_service;
    // Made once the connections are read; null before.
    std::shared_ptr<ColorSchemeService> color_scheme_service;

    // ---- Folders ----
    const std::string& get_app_dir() const { return app_dir_; }
    const std::string& get_setting_dir() const { return setting_dir_; }
    const std::string& get_data_dir() const { return data_dir_; }
    const std::string& get_theme_repository_dir() const { return theme_repository_dir_; }
    const std::string& get_fold_state_dir() const { return fold_state_dir_; }
    bool get_is_loaded() const { return is_loaded_; }
    // The theme id of an older settings file's "theme" member, if any.
    const std::optional<std::string>& get_legacy_theme_id() const { return legacy_theme_id_; }

    // ---- Properties ----
    int32_t get_limit_results() const { return limit_results_; }
    void set_limit_results(int32_t value);
    const std::optional<std::string>& get_theme_name() const { return theme_name_; }
    void set_theme_name(std::optional<std::string> value);
    int32_t get_schema_level() const { return schema_level_; }
    void set_schema_level(int32_t value);
    // Emitted with "limit-results", "theme-name" or "schema-level" after a change.
    sigc::signal<void(const std::string&)>& signal_notify() { return signal_notify_; }

    // ---- Lookups ----
    ConnectionPtr get_connection(const std::string& id) const;
    GroupPtr get_group(const std::string& id) const;
    // Position among its siblings (root list or its group's id list); -1
    // when not found or when its group does not exist.
    int get_index_of_connection(const ConnectionPtr& connection) const;
    int get_index_of_group(const GroupPtr& group) const;

    // ---- Settings ----

    // Default settings that keep the user themes, the MCP server settings,
    // the tags and the history retention; deletes "keymap.json" and writes
    // "settings.json" only.
    void restore_defaults();

    // ---- Files of the settings folder ----

    // When loaded: writes "settings.json", sorts root entries first, writes
    // "connections.json", then "connection_groups.json". Before loading
    // has finished: nothing.
    void save();
    // Emits "before-settings-save", then replaces "settings.json"; true
    // when the write succeeded.
    bool save_settings();
    std::string settings_file_path() const;
    // The theme id of an older settings file's "theme" member: "1"/"light"
    // give "Light", "2"/"dark" "Dark", any other plain value "Auto"; none
    // without a plain "theme" member.
    static std::optional<std::string> read_legacy_theme(JsonNode* root);
    // Stable reordering of both lists: root entries first.
    void sort_root_groups_and_connections();

    // ---- Keymap overrides ("keymap.json") ----
    // An entry without text comes from a number or boolean member.
    Keymap load_keymap();
    void save_keymap(const std::map<std::string, std::string>& keymap);
    void delete_keymap();

    // ---- File primitives ----

    // Creates `folder` when missing and reads folder + "/" + name as
    // read_file_path does.
    std::string read_file(const std::string& folder, const std::string& name) const;
    // The file's text; empty when it is missing (silently) or cannot be read
    // as text (warning "Unable to read %s: %s").
    static std::string read_file_path(const std::string& path, const ProgressCallback& progress = {});
    // The file's text; throws Gio::Error (Gio::Error::INVALID_DATA
    // "Unsupported text format" for content that is not UTF-8 text).
    static std::string read_text_file(const std::string& path, const ProgressCallback& progress = {});
    // A read-only mapping of a text file below 2 GiB; throws Gio::Error as
    // read_text_file does.
    static MappedFilePtr map_text_file(const std::string& path);
    // Replaces folder + "/" + name with `text` (atomically; the folder is
    // created when missing). A failure prints "Error: %s".
    static void write_file(const std::string& folder, const std::string& name, const std::string& text);
    // The same replacement; false and the error log "Unable to write %s: %s"
    // on failure, the previous file left whole.
    static bool write_file_atomic(const std::string& folder, const std::string& name,
                                  const std::string& text);
    // write_file_atomic of the path's folder and last component.
    static bool write_file_path(const std::string& path, const std::string& text);
    // True when the regular file at `path` holds exactly `text`. Files that
    // already do are not written again: every write is synced to disk, and
    // every start saves the files it has just read.
    static bool file_holds(const std::string& path, const std::string& text);
    // Creates the folder and its parents when nothing exists at the path.
    static void create_dir(const std::string& path);
    // False for an empty path; true when a file or folder exists there.
    static bool file_exists(const std::optional<std::string>& path);

    // ---- JSON helpers ----
    static std::string json_to_string(JsonNode* node);
    // The root object of the text; an empty object for anything else.
    static JsonGlib::ObjectPtr string_to_json(const std::string& text);

    // ---- Encryption of the connection exchange file ----
    // The whole encrypted message; empty for an empty password or a failure.
    static std::vector<uint8_t> encrypt_data(const std::vector<uint8_t>& data, const std::string& password);
    // The plaintext up to its first zero byte; empty for an empty password,
    // a wrong password or a damaged message.
    static std::string decrypt_data(const std::vector<uint8_t>& message, const std::string& password);

    // ---- Connection tree ----
    GroupList get_root_groups() const;
    ConnectionList get_root_connections() const;
    // Inserts into `connections` (position clamped to 0..count), makes it
    // the last edited connection, saves and emits "connection-updated".
    void append_connection(const ConnectionPtr& connection);
    void insert_connection(int position, const ConnectionPtr& connection);
    // Inserts into `groups` and saves.
    void append_group(const GroupPtr& group);
    void insert_group(int position, const GroupPtr& group);
    // Removes the connection, its keyring items and its history; saves and
    // emits "connection-changed".
    void remove_connection(const ConnectionPtr& connection);
    // Removes the group with everything below it, depth first; saves and
    // emits "connection-changed" per removed entry.
    void remove_group(const GroupPtr& group);
    // Moves a connection into `target` (null: the root) at `position`.
    void move_connection(int position, const ConnectionPtr& connection, const GroupPtr& target);
    // Moves a group under `parent` (null: the root). Refused (false, nothing
    // changes) when `parent` is the group itself or lies below it.
    bool move_group(int position, const GroupPtr& group, const GroupPtr& parent);
    // Sorting neither saves nor signals.
    void sort_connections(ConnectionSort sort);
    void sort_group(const GroupPtr& group, ConnectionSort sort);
    // Deletes the group's icon file in the settings folder, if any.
    void clear_group_icon(const std::string& group_id);

    // ---- Connection tags ----
    static bool is_default_connection_tag(const std::string& name);
    static std::string connection_tag_color(const std::string& name, const std::string& color);
    std::vector<std::shared_ptr<Models::ConnectionTagModel>> get_connection_tags() const;
    bool has_connection_tag(const std::string& name) const;
    bool has_connection_tag_ignore_case(const std::string& name,
                                        const std::optional<std::string>& except = std::nullopt) const;
    std::optional<std::string> get_connection_tag_color(const std::string& name) const;
    std::string new_connection_tag_name() const;
    void set_connection_tag_color(const std::string& name, const std::string& color);
    void reset_default_connection_tag_colors();
    void rename_connection_tag(const std::string& name, const std::string& new_name);
    void remove_connection_tag(const std::string& name);

    // ---- Shared and expanded folders ----
    void add_shared_folder(const std::string& path);
    void remove_shared_folder(const std::string& path);
    void rename_shared_folder(const std::string& old_path, const std::string& new_path);
    // remove_shared_folder; the result is an error text to show (always empty).
    std::string delete_reference(const std::string& path);
    void add_expanded_folder(const std::string& path);
    void remove_expanded_folder(const std::string& path);
    // Keeps only the expanded entries equal to one of the paths (absent
    // paths ignored); saves.
    void cleanup_expanded_folders(const std::vector<std::optional<std::string>>& folder_paths);
    bool is_expanded_folder(const std::string& path) const;

    // ---- Theme settings ----
    // Copies the editor's language definitions into the data folder, then
    // runs the one-time migration of older theme settings (legacy theme id,
    // "theme-color-key-version" 1). Called by construction.
    void init_color_schemes();
    // The first half of init_color_schemes(): "custom-sql.lang", "def.lang",
    // "qx-document-json.lang", "language.rng" and "language2.rng" from the
    // resource bundle into the data folder, replacing what differs; stops at
    // the first that fails ("Couldn't initialize custom SQL highlighting").
    void install_language_files() const;
    // Follows the theme service's "system-appearance-changed".
    void setup_theme_change_listener();
    // Emits "theme-changed" when the theme service installed a new look.
    void apply_theme(ThemeRefresh refresh);
    // False only when saving failed (the previous id is then put back).
    bool select_theme(const std::string& theme_id);
    bool restore_theme_defaults();
    bool set_sidebar_font(const std::string& family, const std::string& face, int32_t size);
    bool set_console_font(const std::string& family, const std::string& face, int32_t size);
    void update_progress_bar_style(Models::ProgressBarStyle style);
    // The colour edits act on the theme in effect (for "Auto" the default
    // light or dark theme that shows). Each of these, down to
    // delete_theme(), is one edit transaction (below); false only when the
    // settings file could not be written, in which case nothing changed.
    bool set_theme_color(const std::string& key, const ThemeColor& color);
    bool reset_theme_color(const std::string& key);
    bool rename_theme(const std::string& theme_id, const std::string& name);
    bool duplicate_theme(const std::string& theme_id);
    bool delete_theme(const std::string& theme_id);
    // Adds the themes read from theme files as custom themes (replacing
    // custom themes of the same name); an empty list changes nothing.
    bool import_themes(const ThemeRecordList& themes);
    bool set_auto_default_theme(const std::string& theme_id);
    // Installs the files as a theme repository, reloads the installed
    // repositories, emits "theme-list-changed" and applies the theme again
    // (forced). The settings file is not written. Throws Glib::Error with
    // nothing changed when the install fails.
    void install_theme_repository(const ThemeRepository::Ptr& repository, const ThemeRepository::FileMap& files);
    // Moves the installed repository of that name to the trash, reloads the
    // repositories and forgets its colour changes and choices; nothing for
    // an unknown name. Throws Glib::Error when the trash fails.
    void delete_theme_repository(const std::string& name);
    // Re-reads the repositories folder and hands the result to the catalogue.
    void reload_theme_repositories();
    // A change of the toolkit's theme name: one forced apply from an idle
    // callback, unless a theme is being applied or one is already pending.
    void on_toolkit_theme_changed();
    bool get_theme_apply_pending() const { return system_theme_apply_id_ != 0; }

    // Snapshot, edit, save settings, apply; on a failed save the snapshot is
    // written back and false returned.
    bool edit_themes(const ThemeEdit& edit);
    // edit_themes, then "theme-list-changed" when it succeeded.
    bool edit_theme_list(const ThemeEdit& edit);

    // ---- Signals ----
    sigc::signal<void()>& signal_connection_changed() { return signal_connection_changed_; }
    sigc::signal<void(const ConnectionPtr&)>& signal_connection_updated() { return signal_connection_updated_; }
    sigc::signal<void()>& signal_connection_tags_changed() { return signal_connection_tags_changed_; }
    sigc::signal<void()>& signal_editor_font_changed() { return signal_editor_font_changed_; }
    sigc::signal<void()>& signal_editor_font_size_changed() { return signal_editor_font_size_changed_; }
    sigc::signal<void()>& signal_editor_line_height_changed() { return signal_editor_line_height_changed_; }
    sigc::signal<void()>& signal_editor_show_invisibles_changed() { return signal_editor_show_invisibles_changed_; }
    sigc::signal<void()>& signal_run_button_default_changed() { return signal_run_button_default_changed_; }
    sigc::signal<void()>& signal_data_table_font_changed() { return signal_data_table_font_changed_; }
    sigc::signal<void()>& signal_data_table_font_size_changed() { return signal_data_table_font_size_changed_; }
    sigc::signal<void()>& signal_data_table_padding_changed() { return signal_data_table_padding_changed_; }
    sigc::signal<void()>& signal_show_row_number_in_data_table_changed() { return signal_show_row_number_in_data_table_changed_; }
    sigc::signal<void()>& signal_show_row_number_in_query_result_changed() { return signal_show_row_number_in_query_result_changed_; }
    sigc::signal<void()>& signal_estimated_row_count_settings_changed() { return signal_estimated_row_count_settings_changed_; }
    sigc::signal<void()>& signal_alternating_rows_changed() { return signal_alternating_rows_changed_; }
    sigc::signal<void()>& signal_table_scrollers_changed() { return signal_table_scrollers_changed_; }
    sigc::signal<void()>& signal_assistant_enabled_changed() { return signal_assistant_enabled_changed_; }
    sigc::signal<void()>& signal_theme_changed() { return signal_theme_changed_; }
    sigc::signal<void()>& signal_theme_list_changed() { return signal_theme_list_changed_; }
    sigc::signal<void()>& signal_progress_bar_style_changed() { return signal_progress_bar_style_changed_; }
    sigc::signal<void()>& signal_settings_changed() { return signal_settings_changed_; }
    sigc::signal<void()>& signal_before_settings_save() { return signal_before_settings_save_; }

    // The file name under which an unreadable file `name` is kept aside:
    // name + ".unreadable-" + local time "%Y%m%d-%H%M%S" (plus "-N" when
    // taken).
    static std::string kept_aside_name(const std::string& folder, const std::string& name);

private:
    SettingService(const std::string& dir, Options options);
    void load();
    void connect_model_hooks();

    // Reads one of the three files; text that exists but cannot be read is
    // kept aside and reads as empty.
    std::string read_store_file(const std::string& name);
    // Moves an unusable file aside; false when it could not be moved (the
    // file is then protected from being overwritten in this run).
    bool keep_aside(const std::string& name, const std::string& reason);

    void parse_setting_data(const std::string& text);
    void parse_group_data(const std::string& text);
    void parse_connection_data(const std::string& text);
    void cleanup_data();
    void break_group_cycles();

    // False (logged, nothing written, nothing announced) when no saved
    // connection has the connection's id.
    bool on_connection_save_requested(const ConnectionPtr& connection);
    void on_connection_destroyed(const ConnectionPtr& connection);
    void on_group_save_requested(const GroupPtr& group);

    void remove_group_walk(const GroupPtr& group, std::vector<std::string>& visiting);
    bool is_group_below(const GroupPtr& candidate, const GroupPtr& ancestor) const;

    std::vector<std::string> custom_connection_tag_names() const;
    void set_custom_connection_tag_order(const std::vector<std::string>& names);
    void save_connection_tags();
    void store_expanded_set(const std::vector<std::string>& entries);

    std::string default_connection_color() const;

    Options options_;
    bool is_loaded_ = false;
    std::string app_dir_;
    std::string setting_dir_;
    std::string data_dir_;
    std::string theme_repository_dir_;
    std::string fold_state_dir_;
    std::optional<std::string> legacy_theme_id_;
    // Names of files that were unusable and could not be moved aside: never
    // overwritten in this run.
    std::vector<std::string> protected_files_;

    int32_t limit_results_ = 0;
    std::optional<std::string> theme_name_;
    int32_t schema_level_ = 0;

    std::vector<sigc::connection> model_hooks_;
    sigc::connection appearance_connection_;
    guint system_theme_apply_id_ = 0;

    sigc::signal<void(const std::string&)> signal_notify_;
    sigc::signal<void()> signal_connection_changed_;
    sigc::signal<void(const ConnectionPtr&)> signal_connection_updated_;
    sigc::signal<void()> signal_connection_tags_changed_;
    sigc::signal<void()> signal_editor_font_changed_;
    sigc::signal<void()> signal_editor_font_size_changed_;
    sigc::signal<void()> signal_editor_line_height_changed_;
    sigc::signal<void()> signal_editor_show_invisibles_changed_;
    sigc::signal<void()> signal_run_button_default_changed_;
    sigc::signal<void()> signal_data_table_font_changed_;
    sigc::signal<void()> signal_data_table_font_size_changed_;
    sigc::signal<void()> signal_data_table_padding_changed_;
    sigc::signal<void()> signal_show_row_number_in_data_table_changed_;
    sigc::signal<void()> signal_show_row_number_in_query_result_changed_;
    sigc::signal<void()> signal_estimated_row_count_settings_changed_;
    sigc::signal<void()> signal_alternating_rows_changed_;
    sigc::signal<void()> signal_table_scrollers_changed_;
    sigc::signal<void()> signal_assistant_enabled_changed_;
    sigc::signal<void()> signal_theme_changed_;
    sigc::signal<void()> signal_theme_list_changed_;
    sigc::signal<void()> signal_progress_bar_style_changed_;
    sigc::signal<void()> signal_settings_changed_;
    sigc::signal<void()> signal_before_settings_save_;
};

} // namespace Ostrel::Services
