#pragma once

#include "library/granite/cell_renderer_badge.hpp"
#include "library/granite/cell_renderer_expander.hpp"
#include "library/granite/source_list_cell_renderer_icon.hpp"
#include "library/granite/source_list_cell_renderer_row_strut.hpp"
#include "library/granite/source_list_cell_renderer_spacer.hpp"
#include "library/granite/source_list_data_model.hpp"

#include <glibmm/extraclassinit.h>
#include <gtkmm/cellrenderertext.h>
#include <gtkmm/entry.h>
#include <gtkmm/menu.h>
#include <gtkmm/treeview.h>

#include <map>
#include <optional>
#include <memory>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace Ostrel {

class SourceList;

// The tree view inside a SourceList. One column holds, left to right:
// indentation spacers, the primary expander, the item icon, the name, the
// badge, the activatable icon, the secondary (category) expander and an
// invisible row strut. Rendering and tooltips are in source_list_tree.cpp,
// selection, mouse, keys, expansion and editing in
// source_list_tree_selection.cpp, drag and drop with the insert line in
// source_list_tree_dnd.cpp.
//
// Style properties (halved where used): "level-indentation" (6),
// "left-padding" (4), "expander-spacing" (4).
class SourceListTree : public Glib::ExtraClassInit, public Gtk::TreeView {
public:
    // Columns of the tree (SourceListTreeColumn).
    enum Column { ITEM = 0, N_COLS = 1 };
    // Drop positions next to a row of the insert preview.
    static constexpr int DROP_BEFORE = 0;
    static constexpr int DROP_AFTER = 1;

    SourceListTree(const Glib::RefPtr<SourceListDataModel>& data_model, SourceList& source_list);
    ~SourceListTree() override;

    // ---- Properties ----

    SourceList* get_source_list() const { return source_list_; }
    void set_source_list(SourceList* source_list);
    const Glib::RefPtr<SourceListDataModel>& get_data_model() const { return data_model_; }
    void set_data_model(const Glib::RefPtr<SourceListDataModel>& data_model);
    // "selected-item": the item last reported by "item-selected"; writing
    // selects with scrolling.
    const std::shared_ptr<SourceListItem>& get_selected_item() const { return selected_; }
    void set_selected_item(const std::shared_ptr<SourceListItem>& item);
    // "selected-items": the items of all selected rows in row order,
    // rebuilt 2 ms after a selection change; writing selects with scrolling.
    const std::vector<std::shared_ptr<SourceListItem>>& get_selected_items() const { return selecteds_; }
    void set_selected_items(const std::vector<std::shared_ptr<SourceListItem>>& items);
    // "editing": the name cell is editing.
    bool get_editing() const;
    // "ellipsize-mode" of the name cell (end after construction).
    Pango::EllipsizeMode get_ellipsize_mode() const;
    void set_ellipsize_mode(Pango::EllipsizeMode mode);
    // Property notifications ("selected-item", "selected-items", "ellipsize-mode").
    sigc::signal<void(std::string_view)>& signal_notify() { return signal_notify_; }

    // "item-selected" (item or null when the selection was cleared).
    sigc::signal<void(const std::shared_ptr<SourceListItem>&)>& signal_item_selected() { return signal_item_selected_; }

    // ---- Layout and rendering ----

    void update_row_strut();
    int get_spacer_xpad(int level);
    void update_spacer_xpads();
    void add_spacer_cell_for_level(int level, bool check_previous = true);
    std::shared_ptr<SourceListItem> get_item_from_model(const Glib::RefPtr<Gtk::TreeModel>& model,
                                                        const Gtk::TreeModel::iterator& iter) const;
    double get_font_pixel_size();
    int get_icon_visual_size();
    int get_icon_slot_size();
    // The icon at `size` device pixels, cached (also by icon theme); null
    // below size 1 or when nothing loads.
    Glib::RefPtr<Gdk::Pixbuf> load_icon_pixbuf_with_size(const Glib::RefPtr<Gio::Icon>& icon, int size);
    // Twice the distance of the ink centre below the image centre, in
    // device pixels; cached per pixbuf.
    int get_ink_offset(const Glib::RefPtr<Gdk::Pixbuf>& pixbuf);

    // ---- Selection, editing and expansion ----

    void set_root(const std::shared_ptr<SourceListExpandableItem>& root);
    void set_selected(const std::shared_ptr<SourceListItem>& item, bool scroll);
    void set_selecteds(const std::vector<std::shared_ptr<SourceListItem>>& items, bool scroll);
    // The selected row's path when exactly one row is selected, else empty.
    Gtk::TreeModel::Path get_selected_path();
    std::vector<Gtk::TreeModel::Path> get_selected_paths();
    bool scroll_to_item(const std::shared_ptr<SourceListItem>& item, bool use_align = false, float row_align = 0);
    bool start_editing_item(const std::shared_ptr<SourceListItem>& item);
    void stop_editing();
    bool toggle_expansion(const std::shared_ptr<SourceListExpandableItem>& item);
    void update_expansion(const std::shared_ptr<SourceListExpandableItem>& item);
    bool popup_context_menu(const std::shared_ptr<SourceListItem>& item, GdkEventButton* event);
    std::shared_ptr<SourceListItem> get_item_from_path_string(const Glib::ustring& path);
    // Hit tests; x is relative to the row's cell area in column 0.
    bool over_primary_expander(Gtk::TreeViewColumn& column, const Gtk::TreeModel::Path& path, int x);
    bool over_secondary_expander(Gtk::TreeViewColumn& column, const Gtk::TreeModel::Path& path, int x,
                                 const std::shared_ptr<SourceListItem>& item);
    bool over_cell(Gtk::TreeViewColumn& column, const Gtk::TreeModel::Path& path, Gtk::CellRenderer& cell, int x);
    int get_cell_width(Gtk::CellRenderer& cell);
    bool should_keep_current_multi_selection_for_primary_press(GdkEventButton* event,
                                                               const Gtk::TreeModel::Path& path,
                                                               const std::shared_ptr<SourceListItem>& item);
    bool set_multiples();
    void enable_item_property_monitor();
    void disable_item_property_monitor();

    // ---- Drag and drop ----

    void configure_drag_source(const std::vector<Gtk::TargetEntry>& targets);
    void configure_drag_dest(const std::vector<Gtk::TargetEntry>& targets, Gdk::DragAction actions);
    static std::vector<Gtk::TargetEntry> append_row_target_entry(const std::vector<Gtk::TargetEntry>& targets);
    void set_dnd_insert_preview(const Gtk::TreeModel::Path& path, int position);
    void clear_dnd_insert_preview();
    void draw_dnd_insert_preview(const Cairo::RefPtr<Cairo::Context>& cr);

    // The row tooltip of an item as Pango markup, or none: its "tooltip",
    // else its name as plain text.
    static std::optional<Glib::ustring> tooltip_markup(const SourceListItem& item);

    // The cells, for tests and hit tests.
    Gtk::TreeViewColumn* item_column() { return get_column(ITEM); }
    Gtk::CellRendererText& text_cell() { return *text_cell_; }
    SourceListCellRendererIcon& icon_cell() { return *icon_cell_; }
    SourceListCellRendererIcon& activatable_cell() { return *activatable_cell_; }
    CellRendererBadge& badge_cell() { return *badge_cell_; }
    CellRendererExpander& primary_expander_cell() { return *primary_expander_cell_; }
    CellRendererExpander& secondary_expander_cell() { return *secondary_expander_cell_; }
    SourceListCellRendererRowStrut& row_strut_cell() { return *row_strut_cell_; }
    SourceListCellRendererSpacer* spacer_cell(int level);
    // Fills the cells with a row's data, as for drawing.
    void set_row_cell_data(const Gtk::TreeModel::Path& path);

protected:
    bool on_draw(const Cairo::RefPtr<Cairo::Context>& cr) override;
    bool on_drag_motion(const Glib::RefPtr<Gdk::DragContext>& context, int x, int y, guint time) override;
    void on_drag_leave(const Glib::RefPtr<Gdk::DragContext>& context, guint time) override;
    void on_drag_data_received(const Glib::RefPtr<Gdk::DragContext>& context, int x, int y,
                               const Gtk::SelectionData& selection_data, guint info, guint time) override;
    void on_drag_end(const Glib::RefPtr<Gdk::DragContext>& context) override;
    void on_cursor_changed() override;
    void on_row_expanded(const Gtk::TreeModel::iterator& iter, const Gtk::TreeModel::Path& path) override;
    void on_row_collapsed(const Gtk::TreeModel::iterator& iter, const Gtk::TreeModel::Path& path) override;
    void on_row_activated(const Gtk::TreeModel::Path& path, Gtk::TreeViewColumn* column) override;
    bool on_key_release_event(GdkEventKey* event) override;
    bool on_button_release_event(GdkEventButton* event) override;
    bool on_button_press_event(GdkEventButton* event) override;
    // Class handlers GTK's C++ layer does not wrap (installed by class_init).
    void on_select_all();
    bool on_popup_menu();

private:
    static void class_init(void* klass, void* data);
    static gboolean select_all_handler(GtkTreeView* view);
    static gboolean popup_menu_handler(GtkWidget* widget);
    static gboolean select_func(GtkTreeSelection* selection, GtkTreeModel* model, GtkTreePath* path,
                                gboolean currently_selected, gpointer self);
    static void spacer_cell_data_func(GtkTreeViewColumn* column, GtkCellRenderer* cell, GtkTreeModel* model,
                                      GtkTreeIter* iter, gpointer self);
    static void name_cell_data_func(GtkTreeViewColumn* column, GtkCellRenderer* cell, GtkTreeModel* model,
                                    GtkTreeIter* iter, gpointer self);
    static void badge_cell_data_func(GtkTreeViewColumn* column, GtkCellRenderer* cell, GtkTreeModel* model,
                                     GtkTreeIter* iter, gpointer self);
    static void icon_cell_data_func(GtkTreeViewColumn* column, GtkCellRenderer* cell, GtkTreeModel* model,
                                    GtkTreeIter* iter, gpointer self);
    static void expander_cell_data_func(GtkTreeViewColumn* column, GtkCellRenderer* cell, GtkTreeModel* model,
                                        GtkTreeIter* iter, gpointer self);
    void fill_expander_cell(CellRendererExpander& cell, GtkTreeModel* model, GtkTreeIter* iter);
    void fill_icon_cell(SourceListCellRendererIcon& cell, GtkTreeIter* iter);
    bool on_query_tooltip(int x, int y, bool keyboard_tooltip, const Glib::RefPtr<Gtk::Tooltip>& tooltip);
    void on_model_item_updated(const std::shared_ptr<SourceListItem>& item);
    void item_follows_row(const Gtk::TreeModel::iterator& iter, bool expanded);
    void on_editing_started(Gtk::CellEditable* editable, const Glib::ustring& path);
    void on_editing_canceled();
    void on_editing_done();
    void on_activatable_activated(const Glib::ustring& path);
    void schedule_set_multiples();
    bool is_double_press_on(GdkEventButton* event, const Gtk::TreeModel::Path& path);
    const std::vector<Gtk::TreeModel::Path>& selected_rows();
    Gtk::TreeModel::Path last_visible_row();
    int style_int(const char* name);
    bool path_is_category(const std::shared_ptr<SourceListItem>& item, const Gtk::TreeModel::Path& path) const;

    SourceList* source_list_ = nullptr;
    Glib::RefPtr<SourceListDataModel> data_model_;
    std::shared_ptr<SourceListItem> selected_;
    std::vector<std::shared_ptr<SourceListItem>> selecteds_;
    std::shared_ptr<SourceListItem> edited_;
    Gtk::Entry* editable_entry_ = nullptr;
    sigc::connection editing_done_connection_;

    Gtk::CellRendererText* text_cell_ = nullptr;
    SourceListCellRendererIcon* icon_cell_ = nullptr;
    SourceListCellRendererIcon* activatable_cell_ = nullptr;
    CellRendererBadge* badge_cell_ = nullptr;
    CellRendererExpander* primary_expander_cell_ = nullptr;
    CellRendererExpander* secondary_expander_cell_ = nullptr;
    std::map<int, SourceListCellRendererSpacer*> spacer_cells_;
    SourceListCellRendererRowStrut* row_strut_cell_ = nullptr;
    bool row_strut_pending_ = false;
    sigc::connection row_height_connection_;

    // Loaded activatable icons, with their device surfaces, by icon, size
    // and icon theme; ink offsets by pixbuf.
    struct LoadedIcon {
        Glib::RefPtr<Gdk::Pixbuf> pixbuf;
        std::map<int, Cairo::RefPtr<Cairo::Surface>> surfaces;
    };
    std::unordered_map<std::string, LoadedIcon> icon_pixbuf_cache_;
    std::unordered_map<const GdkPixbuf*, std::pair<Glib::RefPtr<Gdk::Pixbuf>, int>> icon_ink_offsets_;
    double font_pixel_size_ = -1; // cached until the style changes

    // The selected rows as last listed, and the selection changes counted.
    std::vector<Gtk::TreeModel::Path> selected_rows_;
    unsigned selected_rows_serial_ = 0;
    unsigned selection_serial_ = 1;
    bool unselectable_item_clicked_ = false;
    bool is_destroyed_ = false;
    bool keep_current_multi_selection_during_primary_press_ = false;
    sigc::connection item_updated_connection_;
    std::vector<sigc::connection> widget_connections_;
    gulong destroy_handler_ = 0;
    std::unique_ptr<Gtk::Menu> context_menu_;

    // The last primary press, to tell a double press before GTK's own
    // handling sees it.
    guint32 last_press_time_ = 0;
    double last_press_x_ = 0;
    double last_press_y_ = 0;
    Gtk::TreeModel::Path last_press_path_;

    // The selected items when a row of this tree was dropped in it: the
    // dragged row is replaced by a copy, so they are selected again once
    // the drag has ended.
    std::vector<std::shared_ptr<SourceListItem>> selection_before_move_;
    GtkTreeRowReference* dnd_insert_preview_row_ = nullptr;
    int dnd_insert_preview_position_ = DROP_BEFORE;

    sigc::signal<void(std::string_view)> signal_notify_;
    sigc::signal<void(const std::shared_ptr<SourceListItem>&)> signal_item_selected_;
};

} // namespace Ostrel
