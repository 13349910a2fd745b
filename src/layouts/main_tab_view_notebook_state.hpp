#pragma once

#include "drivers/sql_item.hpp"

#include <gtkmm.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace Ostrel::Models {
class FileModel;
}

namespace Ostrel::Layouts {

// How a notebook's history treats its page switches.
enum MainTabViewTabNavMode {
    // Visits are recorded.
    OSTREL_LAYOUTS_MAIN_TAB_VIEW_TAB_NAV_MODE_RECORD = 0,
    // A visit only moves `current` (history steps, next and previous tab).
    OSTREL_LAYOUTS_MAIN_TAB_VIEW_TAB_NAV_MODE_FOLLOW = 1,
    // Visits are not looked at (a preview tab is being replaced).
    OSTREL_LAYOUTS_MAIN_TAB_VIEW_TAB_NAV_MODE_IGNORE = 2,
};

// What showing a history entry came to.
enum MainTabViewTabShowResult {
    OSTREL_LAYOUTS_MAIN_TAB_VIEW_TAB_SHOW_RESULT_SHOWN = 0,
    OSTREL_LAYOUTS_MAIN_TAB_VIEW_TAB_SHOW_RESULT_MISSING = 1,
    OSTREL_LAYOUTS_MAIN_TAB_VIEW_TAB_SHOW_RESULT_NOT_READY = 2,
};

// Which tabs of a notebook a close command from the tab menu takes.
enum MainTabViewTabCloseScope {
    OSTREL_LAYOUTS_MAIN_TAB_VIEW_TAB_CLOSE_SCOPE_CURRENT = 0,
    OSTREL_LAYOUTS_MAIN_TAB_VIEW_TAB_CLOSE_SCOPE_OTHERS = 1,
    OSTREL_LAYOUTS_MAIN_TAB_VIEW_TAB_CLOSE_SCOPE_RIGHT = 2,
    OSTREL_LAYOUTS_MAIN_TAB_VIEW_TAB_CLOSE_SCOPE_ALL = 3,
};

// One step of a notebook's visit history: the page while it exists, and
// enough of what it showed (an object of the connection, or a query file)
// to open it again after it was closed.
class MainTabViewTabEntry {
public:
    // `item` may be null (a query tab, an overview).
    MainTabViewTabEntry(Gtk::Widget* page, const std::shared_ptr<SQLItem>& item);

    // The two entries stand for the same tab.
    bool same(const MainTabViewTabEntry& other) const;
    // The tab can be opened again once its page is gone.
    bool can_restore() const;

    // Not owned; cleared when the page leaves its notebook.
    Gtk::Widget* page = nullptr;
    std::optional<std::string> schema;
    std::optional<std::string> name;
    // The item's catalog, kept for DuckDB connections only.
    std::optional<std::string> catalog;
    SQLItemType item_type = SQL_ITEM_TYPE_TABLE;
    // A query tab's file path, or its tab id without a file.
    std::optional<std::string> query_key;
    std::shared_ptr<Models::FileModel> file;
};

using MainTabViewTabEntryPtr = std::shared_ptr<MainTabViewTabEntry>;
using MainTabViewTabEntryList = std::vector<MainTabViewTabEntryPtr>;

// The visit history of one notebook with its back and forward buttons.
class MainTabViewNotebookState {
public:
    MainTabViewTabEntryList back;
    MainTabViewTabEntryList forward;
    MainTabViewTabEntryPtr current;
    MainTabViewTabNavMode mode = OSTREL_LAYOUTS_MAIN_TAB_VIEW_TAB_NAV_MODE_RECORD;
    Gtk::Button* back_button = nullptr;
    Gtk::Button* forward_button = nullptr;
    Gtk::Button* close_button = nullptr;

    // Trims both lists (in RECORD mode) and sets the buttons' sensitivity.
    void sync();
    void clear();
    // Forgets a page that left the notebook.
    void release(Gtk::Widget* page);
    // Drops trailing entries that would lead to the tab shown now.
    void trim(MainTabViewTabEntryList& entries);
    static void release_from(MainTabViewTabEntryList& entries, Gtk::Widget* page);
};

} // namespace Ostrel::Layouts
