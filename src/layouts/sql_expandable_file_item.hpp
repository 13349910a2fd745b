#pragma once

#include "library/granite/source_list_expandable_item.hpp"
#include "models/file_model.hpp"

#include <memory>
#include <string>

namespace Ostrel::Layouts {

class QueryTreeView;
class SidebarHost;

// A folder row of the saved-query tree. The row over the query root builds
// the whole visible tree: the "Local" row over the queries folder, the rows
// of the shared folders below it and, recursively, the rows of subfolders,
// filtered by the search keyword; collapsed folders are read when first
// opened. Folder rows remember their expansion in "expanded-folders".
class SQLExpandableFileItem : public SourceListExpandableItem {
public:
    using FilePtr = Models::FileModelPtr;

    SQLExpandableFileItem(const FilePtr& file, SidebarHost& workspace, QueryTreeView& tree_view);
    static std::shared_ptr<SQLExpandableFileItem> create(const FilePtr& file, SidebarHost& workspace,
                                                         QueryTreeView& tree_view);

    const FilePtr& get_file() const { return file_; }
    SidebarHost& get_workspace() const { return *workspace_; }
    QueryTreeView& get_tree_view() const { return *tree_view_; }
    bool get_contents_pending() const { return contents_pending_; }
    // A shared folder that cannot be read (unmounted, removed, no access):
    // listed, greyed and marked, and kept in the settings.
    bool get_unavailable() const { return unavailable_; }

    // Fills the row for `keyword` ("" shows everything).
    void expand(const std::string& keyword);
    // A collapsed row whose contents are read when it is first opened.
    void defer_contents();
    // Opens or closes the row and records the choice.
    void toggle();

    std::unique_ptr<Gtk::Menu> get_context_menu() override;

    // Only on the row over the query root: the "Local" node and row.
    FilePtr root_file;
    std::shared_ptr<SQLExpandableFileItem> root_item;

    // Whether a file anywhere below `node` (or `node` itself) matches the
    // keyword; unread folders are read on the way.
    static bool has_file(const FilePtr& node, const std::string& keyword);
    // Whether the folder at `path` can be listed.
    static bool is_readable_folder(const std::string& path);

private:
    void set_folder_icon();
    void mark_unavailable();

    FilePtr file_;
    SidebarHost* workspace_;
    QueryTreeView* tree_view_;
    bool contents_pending_ = false;
    bool unavailable_ = false;
};

// A saved query file; activating it opens the file in the workspace.
class SQLFileItem : public SourceListItem {
public:
    using FilePtr = Models::FileModelPtr;

    SQLFileItem(const FilePtr& file, SidebarHost& workspace, QueryTreeView& tree_view);
    const FilePtr& get_file() const { return file_; }
    std::unique_ptr<Gtk::Menu> get_context_menu() override;

private:
    FilePtr file_;
    SidebarHost* workspace_;
    QueryTreeView* tree_view_;
};

// The row of a queries folder with nothing to show, and the supplier of the
// empty page's menu.
class SQLFileEmptyItem : public SourceListItem {
public:
    using FilePtr = Models::FileModelPtr;

    SQLFileEmptyItem(const FilePtr& file, SidebarHost& workspace, QueryTreeView& tree_view);
    const FilePtr& get_file() const { return file_; }
    std::unique_ptr<Gtk::Menu> get_context_menu() override;

private:
    FilePtr file_;
    SidebarHost* workspace_;
    QueryTreeView* tree_view_;
};

// The file operations behind the saved-query menus. Each reloads the view
// after a success and shows the query service's message otherwise.
class QueryFileOperations {
public:
    QueryFileOperations() = delete;
    using FilePtr = Models::FileModelPtr;

    static void create_folder(SidebarHost& workspace, QueryTreeView& view, const FilePtr& folder);
    static void create_file(SidebarHost& workspace, QueryTreeView& view, const FilePtr& folder);
    static void rename_folder(SidebarHost& workspace, QueryTreeView& view, const FilePtr& node);
    static void rename_file(SidebarHost& workspace, QueryTreeView& view, const FilePtr& node);
    static void delete_folder(SidebarHost& workspace, QueryTreeView& view, const FilePtr& node);
    static void delete_file(SidebarHost& workspace, QueryTreeView& view, const FilePtr& node);
    static void show_in_file_manager(const FilePtr& node);
    // Whether the name ends in ".sql" (any case).
    static bool has_sql_extension(const std::string& name);
    // The name offered when renaming a file: the name without a trailing
    // ".sql" extension (any case); other ".sql" inside the name stay.
    static std::string rename_prefill(const std::string& name);
    // The path with its last component replaced by `name`.
    static std::string sibling_path(const std::string& path, const std::string& old_name, const std::string& name);
    // The three create/add entries of every folder menu.
    static void append_create_items(Gtk::Menu& menu, SidebarHost& workspace, QueryTreeView& view,
                                    const FilePtr& folder);
};

} // namespace Ostrel::Layouts
