#include "services/theme_repository.hpp"

#include "drivers/json_glib_ptr.hpp"
#include "utils.hpp"

#include <gio/gio.h>
#include <glib.h>
#include <glib/gstdio.h>
#include <json-glib/json-glib.h>

#include <algorithm>
#include <cstdio>

namespace Ostrel::Services {

namespace {

constexpr std::size_t max_files = 128;
constexpr std::size_t max_themes = 128;
constexpr goffset max_file_size = 524288;
constexpr std::size_t max_total_size = 8388608;
constexpr const char* info_file = "repository.json";

struct ObjectUnref {
    void operator()(gpointer object) const { g_object_unref(object); }
};
using FilePtr = std::unique_ptr<GFile, ObjectUnref>;
using EnumeratorPtr = std::unique_ptr<GFileEnumerator, ObjectUnref>;
using InfoPtr = std::unique_ptr<GFileInfo, ObjectUnref>;

std::string format(const char* pattern, const std::string& a, const std::string& b = {})
{
    int size = std::snprintf(nullptr, 0, pattern, a.c_str(), b.c_str());
    std::string out(static_cast<std::size_t>(size) + 1, '\0');
    std::snprintf(out.data(), out.size(), pattern, a.c_str(), b.c_str());
    out.resize(static_cast<std::size_t>(size));
    return out;
}

[[noreturn]] void throw_error(GError* error)
{
    throw Glib::Error(error);
}

FilePtr file_of(const std::string& path)
{
    return FilePtr(g_file_new_for_path(path.c_str()));
}

std::string join(const std::string& dir, const std::string& name)
{
    gchar* path = g_build_filename(dir.c_str(), name.c_str(), nullptr);
    std::string result = path;
    g_free(path);
    return result;
}

// True when anything, a dangling link included, stands at the path.
bool exists(const std::string& path)
{
    GStatBuf buf;
    return g_lstat(path.c_str(), &buf) == 0;
}

std::string random_name(const char* prefix)
{
    gchar* uuid = g_uuid_string_random();
    std::string name = std::string(prefix) + uuid;
    g_free(uuid);
    return name;
}

std::string casefold(const std::string& text)
{
    gchar* folded = g_utf8_casefold(text.c_str(), -1);
    std::string result = folded ? folded : "";
    g_free(folded);
    return result;
}

void move_entry(const std::string& from, const std::string& to)
{
    GError* error = nullptr;
    if (!g_file_move(file_of(from).get(), file_of(to).get(), G_FILE_COPY_NOFOLLOW_SYMLINKS, nullptr, nullptr,
                     nullptr, &error))
        throw_error(error);
}

// Deletes a file or a whole folder; links are deleted, never followed.
void delete_tree(const std::string& path)
{
    GStatBuf buf;
    if (g_lstat(path.c_str(), &buf) == 0 && S_ISDIR(buf.st_mode)) {
        GError* error = nullptr;
        GDir* dir = g_dir_open(path.c_str(), 0, &error);
        if (!dir)
            throw_error(error);
        std::vector<std::string> children;
        while (const char* name = g_dir_read_name(dir))
            children.push_back(name);
        g_dir_close(dir);
        for (const auto& child : children)
            delete_tree(join(path, child));
    }
    GError* error = nullptr;
    if (!g_file_delete(file_of(path).get(), nullptr, &error))
        throw_error(error);
}

void delete_quietly(const std::string& path)
{
    try {
        delete_tree(path);
    } catch (const Glib::Error& e) {
        if (e.domain() == G_IO_ERROR && e.code() == G_IO_ERROR_NOT_FOUND)
            return;
        g_warning("Unable to remove %s: %s", path.c_str(), e.what().c_str());
    }
}

std::optional<std::string> string_member(JsonObject* object, const char* name)
{
    JsonNode* node = json_object_get_member(object, name);
    if (!node || !JSON_NODE_HOLDS_VALUE(node) || json_node_get_value_type(node) != G_TYPE_STRING)
        return std::nullopt;
    return std::string(json_node_get_string(node));
}

// A map key must name a file directly in the staging folder.
bool is_plain_file_name(const std::string& name)
{
    return !name.empty() && name != "." && name != ".." && name.find('/') == std::string::npos &&
           name.find('\0') == std::string::npos;
}

} // namespace

ThemeRepository::Ptr ThemeRepository::create(const std::string& name, ThemeSource source,
                                             const std::string& location, ThemeGitReference reference_kind,
                                             const std::string& reference, const std::string& revision)
{
    Ptr repository(new ThemeRepository());
    repository->name_ = name;
    repository->source_ = source;
    repository->location_ = location;
    repository->reference_kind_ = reference_kind;
    repository->reference_ = reference;
    repository->revision_ = revision;
    return repository;
}

std::string ThemeRepository::theme_id(const std::string& repository, const std::string& theme_name)
{
    return "repo:" + repository + "/" + theme_name;
}

std::string ThemeRepository::clean_name(const std::string& value)
{
    gchar* valid = g_utf8_make_valid(value.c_str(), static_cast<gssize>(value.size()));
    std::string cleaned;
    for (const gchar* p = valid; *p; p = g_utf8_next_char(p)) {
        gunichar c = g_utf8_get_char(p);
        if (c == '/' || c == '\\' || g_unichar_iscntrl(c))
            cleaned += '_';
        else
            cleaned.append(p, static_cast<std::size_t>(g_utf8_next_char(p) - p));
    }
    g_free(valid);
    cleaned = std::string(Utils::trim_ascii(cleaned));
    std::size_t dots = cleaned.find_first_not_of('.');
    cleaned = dots == std::string::npos ? std::string() : cleaned.substr(dots);
    return cleaned.empty() ? "Themes" : cleaned;
}

ThemeRepository::FileMap ThemeRepository::read_files(const std::string& folder)
{
    GError* error = nullptr;
    EnumeratorPtr entries(g_file_enumerate_children(file_of(folder).get(),
                                                    G_FILE_ATTRIBUTE_STANDARD_NAME "," G_FILE_ATTRIBUTE_STANDARD_TYPE
                                                    "," G_FILE_ATTRIBUTE_STANDARD_SIZE,
                                                    G_FILE_QUERY_INFO_NONE, nullptr, &error));
    if (!entries)
        throw_error(error);
    FileMap files;
    std::size_t total = 0;
    for (;;) {
        InfoPtr info(g_file_enumerator_next_file(entries.get(), nullptr, &error));
        if (!info) {
            if (error)
                throw_error(error);
            break;
        }
        if (g_file_info_get_file_type(info.get()) != G_FILE_TYPE_REGULAR)
            continue;
        std::string name = g_file_info_get_name(info.get());
        if (!g_utf8_validate(name.c_str(), -1, nullptr))
            continue;
        gchar* lower = g_utf8_strdown(name.c_str(), -1);
        std::string lowered = lower;
        g_free(lower);
        if (lowered.size() < 5 || lowered.compare(lowered.size() - 5, 5, ".json") != 0)
            continue;
        if (files.size() >= max_files)
            throw ThemeFile::invalid("A repository can contain at most 128 theme files per import.");
        if (g_file_info_get_size(info.get()) > max_file_size)
            throw ThemeFile::invalid(format("Theme file %s is larger than the 512 KB import limit.", name));
        gchar* data = nullptr;
        gsize length = 0;
        if (!g_file_get_contents(join(folder, name).c_str(), &data, &length, &error))
            throw_error(error);
        std::string text(data, length);
        g_free(data);
        total += length;
        if (total > max_total_size)
            throw ThemeFile::invalid("The theme files exceed the 8 MB total import limit.");
        if (!g_utf8_validate(text.data(), static_cast<gssize>(text.size()), nullptr))
            throw ThemeFile::invalid(format("Theme file %s is not valid UTF-8 text.", name));
        if (text.compare(0, 3, "\xEF\xBB\xBF") == 0)
            text.erase(0, 3);
        files[name] = std::move(text);
    }
    if (files.empty()) {
        gchar* display = g_filename_display_name(folder.c_str());
        std::string shown = display;
        g_free(display);
        throw ThemeFile::invalid(format("No JSON theme files were found in %s.", shown));
    }
    return files;
}

void ThemeRepository::parse_file(const std::string& name, const std::string& text, ThemeRecordList& themes)
{
    ThemeRecordList parsed;
    try {
        parsed = ThemeFile::parse_import(text);
    } catch (const Glib::Error& e) {
        throw ThemeFile::invalid(format("Could not read theme file %s: %s", name, e.what()));
    }
    if (parsed.empty())
        throw ThemeFile::invalid(format("Theme file %s does not contain an importable theme.", name));
    for (const auto& theme : parsed)
        ThemeFile::put_theme(themes, theme);
}

ThemeRecordList ThemeRepository::parse_files(const FileMap& files)
{
    ThemeRecordList themes;
    for (const auto& [name, text] : files) {
        parse_file(name, text, themes);
        if (themes.size() > max_themes)
            throw ThemeFile::invalid("A repository can contain at most 128 themes per import.");
    }
    if (themes.empty())
        throw ThemeFile::invalid("No JSON theme files were found in the repository.");
    return themes;
}

ThemeRepository::Ptr ThemeRepository::read_info(const std::string& dir, const std::string& name)
{
    Ptr repository = create(name, OSTREL_SERVICES_THEME_SOURCE_FOLDER, "",
                            OSTREL_SERVICES_THEME_GIT_REFERENCE_DEFAULT_BRANCH, "", "");
    repository->path_ = join(dir, name);
    gchar* data = nullptr;
    gsize length = 0;
    if (!g_file_get_contents(join(repository->path_, info_file).c_str(), &data, &length, nullptr))
        return repository;
    std::string text(data, length);
    g_free(data);
    auto parser = JsonGlib::parse(text);
    JsonNode* root = parser ? json_parser_get_root(parser.get()) : nullptr;
    if (!root || !JSON_NODE_HOLDS_OBJECT(root))
        return repository;
    JsonObject* object = json_node_get_object(root);
    if (string_member(object, "source") == std::optional<std::string>("git"))
        repository->source_ = OSTREL_SERVICES_THEME_SOURCE_GIT;
    repository->location_ = string_member(object, "location").value_or("");
    auto kind = string_member(object, "reference-kind").value_or("");
    for (int i = 0; i < 3; ++i)
        if (kind == REFERENCE_KINDS[i])
            repository->reference_kind_ = static_cast<ThemeGitReference>(i);
    repository->reference_ = string_member(object, "reference").value_or("");
    repository->revision_ = string_member(object, "revision").value_or("");
    return repository;
}

ThemeRepository::Ptr ThemeRepository::load(const std::string& dir, const std::string& name)
{
    Ptr repository = read_info(dir, name);
    try {
        FileMap files = read_files(join(repository->path_, "themes"));
        for (const auto& [file, text] : files) {
            try {
                parse_file(file, text, repository->themes_);
            } catch (const Glib::Error& e) {
                g_warning("Skipping theme file %s in %s: %s", file.c_str(), name.c_str(), e.what().c_str());
            }
        }
    } catch (const Glib::Error& e) {
        g_warning("Unable to load theme repository %s: %s", name.c_str(), e.what().c_str());
    }
    return repository->themes_.empty() ? nullptr : repository;
}

std::vector<ThemeRepository::Ptr> ThemeRepository::load_all(const std::string& dir)
{
    std::vector<Ptr> repositories;
    GError* error = nullptr;
    EnumeratorPtr entries(g_file_enumerate_children(file_of(dir).get(),
                                                    G_FILE_ATTRIBUTE_STANDARD_NAME "," G_FILE_ATTRIBUTE_STANDARD_TYPE,
                                                    G_FILE_QUERY_INFO_NONE, nullptr, &error));
    if (entries) {
        for (;;) {
            InfoPtr info(g_file_enumerator_next_file(entries.get(), nullptr, &error));
            if (!info)
                break;
            std::string name = g_file_info_get_name(info.get());
            if (name.empty() || name[0] == '.' || !g_utf8_validate(name.c_str(), -1, nullptr) ||
                g_file_info_get_file_type(info.get()) != G_FILE_TYPE_DIRECTORY)
                continue;
            if (Ptr repository = load(dir, name))
                repositories.push_back(std::move(repository));
        }
    }
    if (error) {
        if (!g_error_matches(error, G_IO_ERROR, G_IO_ERROR_NOT_FOUND))
            g_warning("Unable to read theme repositories: %s", error->message);
        g_error_free(error);
    }
    std::stable_sort(repositories.begin(), repositories.end(), [](const Ptr& a, const Ptr& b) {
        return casefold(a->get_name()) < casefold(b->get_name());
    });
    return repositories;
}

std::string ThemeRepository::pick_name(const std::string& dir) const
{
    std::string stem = clean_name(name_);
    std::string candidate = stem;
    for (int number = 2; exists(join(dir, candidate)); ++number) {
        Ptr installed = read_info(dir, candidate);
        bool same_location = source_ == OSTREL_SERVICES_THEME_SOURCE_GIT
                                 ? casefold(installed->location_) == casefold(location_)
                                 : installed->location_ == location_;
        if (installed->source_ == source_ && same_location)
            break;
        candidate = stem + " " + std::to_string(number);
    }
    return candidate;
}

std::string ThemeRepository::info_json() const
{
    JsonGlib::BuilderPtr builder(json_builder_new());
    json_builder_begin_object(builder.get());
    json_builder_set_member_name(builder.get(), "source");
    json_builder_add_string_value(builder.get(), source_ == OSTREL_SERVICES_THEME_SOURCE_GIT ? "git" : "folder");
    json_builder_set_member_name(builder.get(), "location");
    json_builder_add_string_value(builder.get(), location_.c_str());
    if (source_ == OSTREL_SERVICES_THEME_SOURCE_GIT) {
        json_builder_set_member_name(builder.get(), "reference-kind");
        json_builder_add_string_value(builder.get(), REFERENCE_KINDS[reference_kind_]);
        json_builder_set_member_name(builder.get(), "reference");
        json_builder_add_string_value(builder.get(), reference_.c_str());
        json_builder_set_member_name(builder.get(), "revision");
        json_builder_add_string_value(builder.get(), revision_.c_str());
    }
    json_builder_end_object(builder.get());
    auto root = JsonGlib::builder_root(builder.get());
    JsonGlib::GeneratorPtr generator(json_generator_new());
    json_generator_set_pretty(generator.get(), TRUE);
    json_generator_set_root(generator.get(), root.get());
    gchar* data = json_generator_to_data(generator.get(), nullptr);
    std::string text = data ? data : "";
    g_free(data);
    return text;
}

void ThemeRepository::replace(const std::string& root, const std::string& staging, const std::string& target)
{
    std::string old_copy;
    if (exists(target)) {
        old_copy = join(root, random_name(".remove-"));
        move_entry(target, old_copy);
    }
    try {
        move_entry(staging, target);
    } catch (const Glib::Error&) {
        if (!old_copy.empty()) {
            try {
                move_entry(old_copy, target);
            } catch (const Glib::Error& back) {
                g_warning("Unable to restore theme repository %s: %s", target.c_str(), back.what().c_str());
            }
        }
        throw;
    }
    if (!old_copy.empty())
        delete_quietly(old_copy);
}

void ThemeRepository::install(const std::string& dir, const FileMap& files)
{
    for (const auto& [name, text] : files)
        if (!is_plain_file_name(name))
            throw ThemeFile::invalid(format("The theme file name %s is not a plain file name.", name));
    ThemeRecordList parsed = parse_files(files);
    themes_ = std::move(parsed);

    GError* error = nullptr;
    if (!g_file_make_directory_with_parents(file_of(dir).get(), nullptr, &error)) {
        if (!g_error_matches(error, G_IO_ERROR, G_IO_ERROR_EXISTS))
            throw_error(error);
        g_clear_error(&error);
    }
    name_ = pick_name(dir);
    path_ = join(dir, name_);

    std::string staging = join(dir, random_name(".install-"));
    try {
        std::string themes_dir = join(staging, "themes");
        if (!g_file_make_directory_with_parents(file_of(themes_dir).get(), nullptr, &error))
            throw_error(error);
        for (const auto& [name, text] : files)
            if (!g_file_set_contents(join(themes_dir, name).c_str(), text.data(),
                                     static_cast<gssize>(text.size()), &error))
                throw_error(error);
        std::string info = info_json();
        if (!g_file_set_contents(join(staging, info_file).c_str(), info.data(), static_cast<gssize>(info.size()),
                                 &error))
            throw_error(error);
        replace(dir, staging, path_);
    } catch (const Glib::Error&) {
        delete_quietly(staging);
        throw;
    }
}

void ThemeRepository::trash()
{
    if (path_.empty())
        throw ThemeFile::invalid("The theme repository " + name_ + " is not installed.");
    GError* error = nullptr;
    if (!g_file_trash(file_of(path_).get(), nullptr, &error))
        throw_error(error);
}

} // namespace Ostrel::Services
