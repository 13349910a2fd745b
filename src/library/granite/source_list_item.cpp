#include "library/granite/source_list_item.hpp"

#include "library/granite/source_list_expandable_item.hpp"

#include <gtkmm/menu.h>

#include <algorithm>

namespace Ostrel {

namespace {

template <typename T>
bool assign(T& field, const T& value)
{
    if (field == value) {
        return false;
    }
    field = value;
    return true;
}

} // namespace

SourceListItem::SourceListItem(const Glib::ustring& name) : name_(name) {}

SourceListItem::~SourceListItem() = default;

std::shared_ptr<SourceListItem> SourceListItem::create(const Glib::ustring& name)
{
    return std::make_shared<SourceListItem>(name);
}

void SourceListItem::notify(std::string_view property)
{
    signal_notify_.emit(property);
    if (watcher_) {
        watcher_->item_notified(*this, property);
    }
    if (more_watchers_) {
        // A copy: a watcher may stop watching while it is told.
        const auto watchers = *more_watchers_;
        for (Watcher* watcher : watchers) {
            watcher->item_notified(*this, property);
        }
    }
}

void SourceListItem::add_watcher(Watcher* watcher)
{
    if (!watcher_) {
        watcher_ = watcher;
        return;
    }
    if (!more_watchers_) {
        more_watchers_ = std::make_unique<std::vector<Watcher*>>();
    }
    more_watchers_->push_back(watcher);
}

void SourceListItem::remove_watcher(Watcher* watcher)
{
    if (watcher_ == watcher) {
        watcher_ = nullptr;
        if (more_watchers_ && !more_watchers_->empty()) {
            watcher_ = more_watchers_->front();
            more_watchers_->erase(more_watchers_->begin());
        }
        return;
    }
    if (more_watchers_) {
        auto found = std::find(more_watchers_->begin(), more_watchers_->end(), watcher);
        if (found != more_watchers_->end()) {
            more_watchers_->erase(found);
        }
    }
}

void SourceListItem::set_parent(const std::shared_ptr<SourceListExpandableItem>& parent)
{
    if (assign(parent_, parent)) {
        notify("parent");
    }
}

void SourceListItem::set_name(const Glib::ustring& name)
{
    if (assign(name_, name)) {
        notify("name");
    }
}

void SourceListItem::set_tooltip(const std::optional<Glib::ustring>& tooltip)
{
    if (assign(tooltip_, tooltip)) {
        notify("tooltip");
    }
}

void SourceListItem::set_markup(const std::optional<Glib::ustring>& markup)
{
    if (assign(markup_, markup)) {
        notify("markup");
    }
}

void SourceListItem::set_badge(const Glib::ustring& badge)
{
    if (assign(badge_, badge)) {
        notify("badge");
    }
}

void SourceListItem::set_editable(bool editable)
{
    if (assign(editable_, editable)) {
        notify("editable");
    }
}

void SourceListItem::set_visible(bool visible)
{
    if (assign(visible_, visible)) {
        notify("visible");
    }
}

void SourceListItem::set_selectable(bool selectable)
{
    if (assign(selectable_, selectable)) {
        notify("selectable");
    }
}

void SourceListItem::set_icon(const Glib::RefPtr<Gio::Icon>& icon)
{
    if (assign(icon_, icon)) {
        notify("icon");
    }
}

void SourceListItem::set_reserve_icon_space(bool reserve)
{
    if (assign(reserve_icon_space_, reserve)) {
        notify("reserve-icon-space");
    }
}

void SourceListItem::set_icon_pixel_size(int size)
{
    if (assign(icon_pixel_size_, size)) {
        notify("icon-pixel-size");
    }
}

void SourceListItem::set_indent_level_adjustment(int adjustment)
{
    if (assign(indent_level_adjustment_, adjustment)) {
        notify("indent-level-adjustment");
    }
}

void SourceListItem::set_activatable(const Glib::RefPtr<Gio::Icon>& icon)
{
    if (assign(activatable_, icon)) {
        notify("activatable");
    }
}

void SourceListItem::set_activatable_tooltip(const Glib::ustring& tooltip)
{
    if (assign(activatable_tooltip_, tooltip)) {
        notify("activatable-tooltip");
    }
}

void SourceListItem::set_text_background_color(const Glib::ustring& color)
{
    if (assign(text_background_color_, color)) {
        notify("text-background-color");
    }
}

void SourceListItem::emit_edited(const Glib::ustring& new_name)
{
    signal_edited_.emit(new_name);
    edited(new_name);
}

void SourceListItem::emit_action_activated()
{
    signal_action_activated_.emit();
    action_activated();
}

void SourceListItem::emit_activated()
{
    signal_activated_.emit();
    activated();
}

std::unique_ptr<Gtk::Menu> SourceListItem::get_context_menu()
{
    return nullptr;
}

SourceListExpandableItem* SourceListItem::as_expandable()
{
    return is_expandable_ ? static_cast<SourceListExpandableItem*>(this) : nullptr;
}

void SourceListItem::edited(const Glib::ustring& new_name)
{
    if (!editable_) {
        return;
    }
    const std::string& text = new_name.raw();
    if (text.find_first_not_of(" \t\n\r\f\v") == std::string::npos) {
        return;
    }
    set_name(new_name);
}

} // namespace Ostrel
