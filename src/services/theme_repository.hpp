#pragma once

#include "services/theme_file.hpp"

#include <map>
#include <memory>
#include <string>
#include <vector>

namespace Ostrel::Services {

// Where the theme files of a repository came from.
enum ThemeSource : int {
    OSTREL_SERVICES_THEME_SOURCE_GIT = 0,
    OSTREL_SERVICES_THEME_SOURCE_FOLDER = 1,
};

// How the git reference of a repository was chosen.
enum ThemeGitReference : int {
    OSTREL_SERVICES_THEME_GIT_REFERENCE_DEFAULT_BRANCH = 0,
    OSTREL_SERVICES_THEME_GIT_REFERENCE_BRANCH = 1,
    OSTREL_SERVICES_THEME_GIT_REFERENCE_TAG = 2,
};

// A named set of theme files installed into a folder of its own inside the
// theme repositories folder, beside "repository.json", which remembers the
// source. Installing validates everything first and replaces an earlier
// copy all-or-nothing; loading is forgiving (bad files are skipped).
// Blocking file operations; main loop only.
class ThemeRepository {
public:
    // Theme file name to its text (byte-order mark removed), sorted.
    using FileMap = std::map<std::string, std::string>;
    using Ptr = std::shared_ptr<ThemeRepository>;

    static constexpr const char* REFERENCE_KINDS[] = {"default-branch", "branch", "tag"};

    static Ptr create(const std::string& name, ThemeSource source, const std::string& location,
                      ThemeGitReference reference_kind, const std::string& reference, const std::string& revision);

    const std::string& get_name() const { return name_; }
    ThemeSource get_source() const { return source_; }
    const std::string& get_location() const { return location_; }
    ThemeGitReference get_reference_kind() const { return reference_kind_; }
    const std::string& get_reference() const { return reference_; }
    const std::string& get_revision() const { return revision_; }
    const ThemeRecordList& get_themes() const { return themes_; }
    // The repository's folder; empty until installed or loaded.
    const std::string& get_path() const { return path_; }

    // "repo:" + repository + "/" + theme name.
    static std::string theme_id(const std::string& repository, const std::string& theme_name);

    // Every installed repository of the folder, sorted by case-folded name.
    // Never fails: problems are logged as warnings.
    static std::vector<Ptr> load_all(const std::string& dir);

    // Validates the files, then writes them with the info file into a
    // folder of `dir` (created when missing) named after the repository,
    // replacing an earlier install of the same source. Throws Glib::Error
    // (theme-file errors, file-system errors); a failed install leaves the
    // earlier state.
    void install(const std::string& dir, const FileMap& files);

    // Moves the repository's folder to the desktop trash; throws Glib::Error.
    void trash();

    // The themes of the files, in file-name order; throws on the first bad
    // file, on more than 128 themes and on an empty map.
    static ThemeRecordList parse_files(const FileMap& files);
    // The theme files (".json" in any case) directly in `folder`, within the
    // import limits; throws Glib::Error.
    static FileMap read_files(const std::string& folder);
    // The repository name made safe as a folder name.
    static std::string clean_name(const std::string& value);

private:
    ThemeRepository() = default;

    static void parse_file(const std::string& name, const std::string& text, ThemeRecordList& themes);
    static Ptr read_info(const std::string& dir, const std::string& name);
    static Ptr load(const std::string& dir, const std::string& name);
    std::string pick_name(const std::string& dir) const;
    std::string info_json() const;
    static void replace(const std::string& root, const std::string& staging, const std::string& target);

    std::string name_;
    ThemeSource source_ = OSTREL_SERVICES_THEME_SOURCE_FOLDER;
    std::string location_;
    ThemeGitReference reference_kind_ = OSTREL_SERVICES_THEME_GIT_REFERENCE_DEFAULT_BRANCH;
    std::string reference_;
    std::string revision_;
    ThemeRecordList themes_;
    std::string path_;
};

} // namespace Ostrel::Services
