#pragma once

#include <giomm/icon.h>
#include <glibmm/ustring.h>
#include <sigc++/signal.h>

#include <memory>
#include <optional>
#include <string_view>
#include <vector>

namespace Gtk {
class Menu;
}

namespace Ostrel {

class SourceListExpandableItem;

// One row of a source list: a plain data object with properties and signals
// that knows nothing of tree models. The list's data model mirrors an item
// tree into rows and refreshes a row whenever signal_notify() names one of
// its item's properties.
//
// Items are shared: create them with std::make_shared (or create()), since
// an expandable item's add() hands itself to the child as its parent. A
// child holds its parent and a parent holds its children; remove() (or
// clear()) breaks that cycle.
//
// Setters compare first and change and notify nothing when the value is the
// same: strings by content (absent and "" differ), icons by identity.
//
// Main thread only; signals run synchronously inside the call that emits them.
class SourceListItem : public std::enable_shared_from_this<SourceListItem> {
public:
    using Ptr = std::shared_ptr<SourceListItem>;

    explicit SourceListItem(const Glib::ustring& name = "");
    virtual ~SourceListItem();
    SourceListItem(const SourceListItem&) = delete;
    SourceListItem& operator=(const SourceListItem&) = delete;

    static std::shared_ptr<SourceListItem> create(const Glib::ustring& name = "");

    // ---- Properties ----

    // "parent": the expandable item whose child list holds this item;
    // maintained by add() and remove() of the parent.
    const std::shared_ptr<SourceListExpandableItem>& get_parent() const { return parent_; }
    void set_parent(const std::shared_ptr<SourceListExpandableItem>& parent);
    // "name": the row's text and the text put in the in-place editor.
    const Glib::ustring& get_name() const { return name_; }
    void set_name(const Glib::ustring& name);
    // "tooltip": Pango markup; absent: the name is the tooltip; "": none.
    const std::optional<Glib::ustring>& get_tooltip() const { return tooltip_; }
    void set_tooltip(const std::optional<Glib::ustring>& tooltip);
    // "markup": when set (even empty), shown as Pango markup in place of the name.
    const std::optional<Glib::ustring>& get_markup() const { return markup_; }
    void set_markup(const std::optional<Glib::ustring>& markup);
    // "badge": text at the row's end; shown when not blank (not on categories).
    const Glib::ustring& get_badge() const { return badge_; }
    void set_badge(const Glib::ustring& badge);
    // "editable": the user may rename the item in place.
    bool get_editable() const { return editable_; }
    void set_editable(bool editable);
    // "visible": false hides the row and its subtree.
    bool get_visible() const { return visible_; }
    void set_visible(bool visible);
    // "selectable": the row may be selected.
    bool get_selectable() const { return selectable_; }
    void set_selectable(bool selectable);
    // "icon": the row's icon (not shown for categories).
    const Glib::RefPtr<Gio::Icon>& get_icon() const { return icon_; }
    void set_icon(const Glib::RefPtr<Gio::Icon>& icon);
    // "reserve-icon-space": keep the icon cell when there is no icon.
    bool get_reserve_icon_space() const { return reserve_icon_space_; }
    void set_reserve_icon_space(bool reserve);
    // "icon-pixel-size": above 0, the icon is drawn in its own colours from
    // the program's SVG resources; otherwise from the icon theme.
    int get_icon_pixel_size() const { return icon_pixel_size_; }
    void set_icon_pixel_size(int size);
    // "indent-level-adjustment": added to the row's depth for indentation.
    int get_indent_level_adjustment() const { return indent_level_adjustment_; }
    void set_indent_level_adjustment(int adjustment);
    // "activatable": a clickable icon at the row's end ("action-activated").
    const Glib::RefPtr<Gio::Icon>& get_activatable() const { return activatable_; }
    void set_activatable(const Glib::RefPtr<Gio::Icon>& icon);
    // "activatable-tooltip": Pango markup; empty: none.
    const Glib::ustring& get_activatable_tooltip() const { return activatable_tooltip_; }
    void set_activatable_tooltip(const Glib::ustring& tooltip);
    // "text-background-color": any colour GDK parses; painted behind the name.
    const Glib::ustring& get_text_background_color() const { return text_background_color_; }
    void set_text_background_color(const Glib::ustring& color);

    // Emitted with the property's name after every change of a property
    // (subclasses call notify() for their own properties, which refreshes
    // the row as well).
    sigc::signal<void(std::string_view)>& signal_notify() { return signal_notify_; }
    void notify(std::string_view property);

    // A light observer of every property notification, called after the
    // signal's handlers; the list's data models watch their items this way
    // (a hundred thousand rows cost no connection each).
    class Watcher {
    public:
        virtual void item_notified(SourceListItem& item, std::string_view property) = 0;

    protected:
        ~Watcher() = default;
    };
    void add_watcher(Watcher* watcher);
    void remove_watcher(Watcher* watcher);

    // ---- Signals and their class handlers ----

    // "edited" (new text): the user ended in-place editing; class handler edited().
    sigc::signal<void(const Glib::ustring&)>& signal_edited() { return signal_edited_; }
    // "action-activated": the activatable icon was clicked; class handler action_activated().
    sigc::signal<void()>& signal_action_activated() { return signal_action_activated_; }
    // "activated": the row was activated; class handler activated().
    sigc::signal<void()>& signal_activated() { return signal_activated_; }
    // Run the handlers, then the class handler.
    void emit_edited(const Glib::ustring& new_name);
    void emit_action_activated();
    void emit_activated();

    // The item's own context menu, or null (default). The caller owns it.
    virtual std::unique_ptr<Gtk::Menu> get_context_menu();

    // Faster than a dynamic_cast on hot paths of the list.
    bool is_expandable() const { return is_expandable_; }
    SourceListExpandableItem* as_expandable();

protected:
    // Default: an editable item takes the text as its name when the text is
    // not blank (the name keeps the text's spaces).
    virtual void edited(const Glib::ustring& new_name);
    virtual void action_activated() {}
    virtual void activated() {}

    bool is_expandable_ = false;

private:
    std::shared_ptr<SourceListExpandableItem> parent_;
    Glib::ustring name_;
    std::optional<Glib::ustring> tooltip_;
    std::optional<Glib::ustring> markup_;
    Glib::ustring badge_;
    Glib::ustring activatable_tooltip_;
    Glib::ustring text_background_color_;
    Glib::RefPtr<Gio::Icon> icon_;
    Glib::RefPtr<Gio::Icon> activatable_;
    int icon_pixel_size_ = 0;
    int indent_level_adjustment_ = 0;
    bool editable_ = false;
    bool visible_ = true;
    bool selectable_ = true;
    bool reserve_icon_space_ = false;

    // The first watcher, then any others.
    Watcher* watcher_ = nullptr;
    std::unique_ptr<std::vector<Watcher*>> more_watchers_;
    sigc::signal<void(std::string_view)> signal_notify_;
    sigc::signal<void(const Glib::ustring&)> signal_edited_;
    sigc::signal<void()> signal_action_activated_;
    sigc::signal<void()> signal_activated_;
};

} // namespace Ostrel
