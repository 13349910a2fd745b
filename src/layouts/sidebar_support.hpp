#pragma once

#include "services/query_service.hpp"

#include <gtkmm.h>

#include <string>

namespace Ostrel::Layouts {

class SidebarTabs;

// What the three sidebar trees share: the segment bar that switches their
// page, the search field with its match options, the name matching of
// their search, the small square buttons and the look of their lists.
class SidebarSupport {
public:
    SidebarSupport() = delete;

    // The "Items", "Queries" and "History" toggle buttons (managed); the
    // button of `active` (0, 1 or 2) stays pressed, the others switch the
    // stack's page and fall back.
    static Gtk::ButtonBox* segment_buttons(SidebarTabs* tabs, int active);
    // A flat 26 by 26 button holding a themed icon (managed).
    static Gtk::Button* square_button(const std::string& icon_name, const std::string& tooltip);
    // The classes and the inset selection look of a list's tree view.
    static void style_list_tree(Gtk::TreeView& tree, double radius);

    // The saved match options of the sidebar searches.
    using SearchOptions = Services::HistorySearchOptions;
    static SearchOptions saved_search_options();
    // Whether `name` matches the search `keyword`: with any saved option on,
    // the expression the options make of the keyword decides (an unusable
    // regular expression is searched as plain text); otherwise a
    // case-insensitive substring test.
    static bool filter_name(const std::string& name, const std::string& keyword);
};

// A search entry with a menu of its match options (match case, whole word,
// regular expression), kept in the settings. Changing an option emits
// "options-changed".
class SidebarSearchField : public Gtk::Box {
public:
    SidebarSearchField(const std::string& placeholder);

    Gtk::Entry& entry() { return entry_; }
    sigc::signal<void()>& signal_options_changed() { return signal_options_changed_; }

private:
    void show_options(GdkEventButton* event);

    Gtk::Entry entry_;
    std::unique_ptr<Gtk::Menu> menu_;
    sigc::signal<void()> signal_options_changed_;
};

} // namespace Ostrel::Layouts
