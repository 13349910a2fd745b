#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace Ostrel::Models {

// Kinds of node in the trees of saved query files and of the query history.
enum FileType {
    OSTREL_MODELS_FILE_TYPE_FILE = 0,
    OSTREL_MODELS_FILE_TYPE_FOLDER = 1,
    OSTREL_MODELS_FILE_TYPE_ROOT = 2,
};

class FileModel;
using FileModelPtr = std::shared_ptr<FileModel>;
using FileModelList = std::vector<FileModelPtr>;

// One node of a file tree shown beside a connection: a root, a folder or a
// file on disk. Folders list their children lazily through the process-wide
// query service (Services::QueryService::get_default()).
class FileModel {
public:
    FileModel(FileType kind, std::string path, std::string date, std::string name,
              std::string prefix, uint64_t creation);

    static FileModelPtr create(FileType kind, std::string path, std::string date,
                               std::string name, std::string prefix, uint64_t creation);

    FileType get_kind() const { return kind_; }
    const std::string& get_path() const { return path_; }
    const std::string& get_date() const { return date_; }
    const std::string& get_name() const { return name_; }
    const std::string& get_prefix() const { return prefix_; }
    uint64_t get_creation() const { return creation_; }
    void set_path(std::string path) { path_ = std::move(path); }
    void set_name(std::string name) { name_ = std::move(name); }

    bool is_virtual = false;  // stands for a whole top folder; never trashed
    bool is_shared = false;   // lies inside a shared folder
    bool is_expanded = false; // its row is expanded in its tree
    bool is_saved = true;     // false while a page holds unsaved changes of the file
    // Unset until the node's folder was listed.
    std::optional<FileModelList> children;

    // Replaces `children` with a fresh listing of this node's folder.
    void load_children(bool load_prefix, const std::string& sort_key);
    // Lists the children when unset (without previews), hands `is_shared`
    // down and descends into every folder child.
    void load_tree(const std::string& sort_key);

private:
    FileType kind_;
    std::string path_;
    std::string date_;
    std::string name_;
    std::string prefix_;
    uint64_t creation_;
};

} // namespace Ostrel::Models
