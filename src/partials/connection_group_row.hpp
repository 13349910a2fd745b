#pragma once

#include <gtkmm.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace Ostrel::Models {
class ConnectionGroupModel;
class ConnectionModel;
} // namespace Ostrel::Models

namespace Ostrel::Partials {

class ConnectionItem;

// What the group rows of the connection list (ConnectionGroupItem) and of
// the connection picker (DialogConnectionGroupItem) share: a chevron, the
// group's icon and name, and under them, indented, a list box with one row
// per connection of the group and then one nested group row per sub-group.
// The chevron (single click) and the header (double click) fold and unfold
// the group; each fold is saved in the group model at once.
//
// Groups and connections are dragged onto group rows (targets
// "CONNECTIONITEM" and "CONNECTIONGROUP", header as the drag source): the
// upper half of the row drops into the group, the lower half after it. Every
// move goes through the setting service, which saves, and the row then has
// the service announce "connection-changed".
//
// A row is built once from the models as they are then; the hosting list
// throws all rows away and builds new ones after every change.
class ConnectionGroupRow : public Gtk::ListBoxRow {
public:
    using GroupPtr = std::shared_ptr<Models::ConnectionGroupModel>;
    using ConnectionPtr = std::shared_ptr<Models::ConnectionModel>;
    using IconBytes = std::vector<std::uint8_t>;
    // Reads the PNG bytes of a group's own icon; nothing without one.
    using GroupIconLoader = std::function<std::optional<IconBytes>(const GroupPtr& group)>;

    static constexpr int ICON_SIZE = 27;

    ~ConnectionGroupRow() override;

    const GroupPtr& get_data() const { return data_; }
    // Replaces the group (the content is not rebuilt); notifies "data"
    // unless it is the same object.
    void set_data(const GroupPtr& data);

    bool get_expanded() const { return expanded_; }
    // Shows the state (chevron, child list) and notifies "expanded"; saves
    // nothing.
    void set_expanded(bool value);
    // Folds or unfolds and saves the new state in the group model.
    void toggle_expand();

    bool get_has_child_connection() const { return has_child_connection; }
    // Marks this row and every row up to the top-level group.
    void set_has_child_connection();

    bool get_is_adding_as_child() const { return is_adding_as_child_; }
    void set_is_adding_as_child(bool value) { is_adding_as_child_ = value; }

    sigc::signal<void(const std::string&)>& signal_notify() { return signal_notify_; }

    // True when `group` is `ancestor` or lies anywhere below it, by the
    // group ids of the process-wide setting service.
    static bool is_within(const GroupPtr& group, const GroupPtr& ancestor);

    // A group's own icon for a screen of scale factor `scale`: scaled to
    // ICON_SIZE * scale pixels square (aspect not kept), drawn at ICON_SIZE
    // logical pixels.
    static Cairo::RefPtr<Cairo::Surface> custom_icon_surface(const Glib::RefPtr<Gdk::Pixbuf>& icon, int scale);

    // Where group rows read their groups' own icons. By default the
    // application's data files (the settings folder's "<ID>.png").
    static void set_group_icon_loader(GroupIconLoader loader);

    // ---- Drag and drop ----
    // The header's handlers: the drag icon and hidden content, the payload,
    // and the end of the drag ("drag-begin" and "drag-end" are emitted on
    // the row itself for the host).
    void on_header_drag_begin(const Glib::RefPtr<Gdk::DragContext>& context);
    void on_header_drag_data_get(const Glib::RefPtr<Gdk::DragContext>& context, Gtk::SelectionData& selection,
                                 guint info, guint time);
    void on_header_drag_end(const Glib::RefPtr<Gdk::DragContext>& context);
    // The row's own handlers. Motion unfolds a folded group and picks the
    // zone by the pointer's y against the middle of `box`; it gives false.
    bool on_drag_motion(const Glib::RefPtr<Gdk::DragContext>& context, int x, int y, guint time) override;
    void on_drag_leave(const Glib::RefPtr<Gdk::DragContext>& context, guint time) override;
    // "drag-end" of the row: brings the dragged group back.
    void on_drag_end(const Glib::RefPtr<Gdk::DragContext>& context) override;
    void clear_indicator(const Glib::RefPtr<Gdk::DragContext>& context) { on_drag_end(context); }
    void on_drag_data_received(const Glib::RefPtr<Gdk::DragContext>& context, int x, int y,
                               const Gtk::SelectionData& selection, guint info, guint time) override;

    // Public parts.
    Gtk::ListBox listbox;
    bool has_child_connection = false;

    Gtk::Image& get_expand_icon() { return expand_icon_; }
    Gtk::Image& get_group_icon() { return group_icon_; }
    Gtk::Label& get_title() { return title_; }
    Gtk::Grid& get_box() { return box_; }
    Gtk::EventBox& get_chevron_box() { return chevron_box_; }
    Gtk::EventBox& get_header_event_box() { return header_event_box_; }
    Gtk::EventBox& get_top_eventbox() { return top_eventbox_; }
    Gtk::Revealer& get_main_revealer() { return main_revealer_; }
    Gtk::Revealer& get_motion_revealer() { return motion_revealer_; }
    Gtk::Revealer& get_group_revealer() { return group_revealer_; }
    Gtk::Revealer& get_listbox_revealer() { return listbox_revealer_; }
    const Glib::RefPtr<Gdk::Pixbuf>& get_custom_icon() const { return custom_icon_; }

protected:
    // `icon_margin_y`: the group icon's top and bottom margins.
    ConnectionGroupRow(const GroupPtr& data, ConnectionGroupRow* parent, int icon_margin_y);

    // Adds the child rows, applies the stored fold state, assembles the row
    // and sets up drag and drop. The derived constructor calls it once, when
    // the host is known.
    void build();

    ConnectionGroupRow* get_parent_row() const { return parent_; }

    // The host's part: the search text, the rows it makes (managed; null
    // for none), what activating a connection row does, and which group rows
    // are of the same class.
    virtual std::string keyword() const = 0;
    virtual Gtk::Widget* create_connection_row(const ConnectionPtr& connection) = 0;
    virtual Gtk::Widget* create_group_row(const GroupPtr& group) = 0;
    virtual void on_connection_activated(const ConnectionPtr&) {}
    virtual const ConnectionGroupRow* as_same_class(const Gtk::Widget& widget) const = 0;

private:
    void add_connection(const std::string& id);
    void add_group(const std::string& id);
    void load_custom_icon();
    void build_drag_and_drop();
    bool on_chevron_press(GdkEventButton* event);
    bool on_header_press(GdkEventButton* event);
    void on_row_activated(Gtk::ListBoxRow* row);
    void drop_connection(const ConnectionItem& source);
    void drop_group(const ConnectionGroupRow& source);

    GroupPtr data_;
    ConnectionGroupRow* parent_;
    Gtk::Image expand_icon_;
    Gtk::Image group_icon_;
    Glib::RefPtr<Gdk::Pixbuf> custom_icon_;
    Gtk::Label title_;
    Gtk::Grid label_container_;
    Gtk::Grid title_grid_;
    Gtk::Grid box_;
    Gtk::Box header_line_{Gtk::ORIENTATION_HORIZONTAL, 0};
    Gtk::Box header_content_{Gtk::ORIENTATION_HORIZONTAL, 0};
    Gtk::Grid child_area_;
    Gtk::Grid into_indicator_;
    Gtk::Grid after_indicator_;
    Gtk::Revealer main_revealer_;
    Gtk::Revealer motion_revealer_;
    Gtk::Revealer group_revealer_;
    Gtk::Revealer listbox_revealer_;
    Gtk::EventBox chevron_box_;
    Gtk::EventBox top_eventbox_;
    Gtk::EventBox header_event_box_;
    bool is_adding_as_child_ = false;
    bool expanded_ = false;
    sigc::signal<void(const std::string&)> signal_notify_;
};

} // namespace Ostrel::Partials
