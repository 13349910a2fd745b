// SourceListTree: drag and drop. Rows travel inside the tree under the row
// target (the data model moves them) with a line showing where they land;
// data from elsewhere is offered to the SourceListDragDest item under the
// pointer, which is asked first (a probe) and then given the drop.
#include "library/granite/source_list_tree.hpp"

#include "library/granite/source_list_drag_dest.hpp"

#include <gtkmm/selectiondata.h>

namespace Ostrel {

namespace {

constexpr const char* row_target = "GTK_TREE_MODEL_ROW";
constexpr const char* probe_key = "suggested-dnd-action";

} // namespace

std::vector<Gtk::TargetEntry> SourceListTree::append_row_target_entry(const std::vector<Gtk::TargetEntry>& targets)
{
    std::vector<Gtk::TargetEntry> entries;
    entries.reserve(targets.size() + 1);
    entries.emplace_back(row_target, Gtk::TARGET_SAME_WIDGET, 0);
    entries.insert(entries.end(), targets.begin(), targets.end());
    return entries;
}

void SourceListTree::configure_drag_source(const std::vector<Gtk::TargetEntry>& targets)
{
    const auto entries = append_row_target_entry(targets);
    unset_rows_drag_source();
    enable_model_drag_source(entries, Gdk::BUTTON1_MASK, Gdk::ACTION_COPY | Gdk::ACTION_MOVE);
}

void SourceListTree::configure_drag_dest(const std::vector<Gtk::TargetEntry>& targets, Gdk::DragAction actions)
{
    const auto entries = append_row_target_entry(targets);
    unset_rows_drag_dest();
    enable_model_drag_dest(entries, actions | Gdk::ACTION_MOVE);
}

Gtk::TreeModel::Path SourceListTree::last_visible_row()
{
    GtkTreeModel* model = data_model_->filter_model();
    int count = gtk_tree_model_iter_n_children(model, nullptr);
    if (count <= 0) {
        return {};
    }
    GtkTreeIter iter;
    gtk_tree_model_iter_nth_child(model, &iter, nullptr, count - 1);
    Gtk::TreeModel::Path path(gtk_tree_model_get_path(model, &iter), false);
    while (row_expanded(path)) {
        GtkTreeIter parent = iter;
        count = gtk_tree_model_iter_n_children(model, &parent);
        if (count <= 0 || !gtk_tree_model_iter_nth_child(model, &iter, &parent, count - 1)) {
            break;
        }
        path = Gtk::TreeModel::Path(gtk_tree_model_get_path(model, &iter), false);
    }
    return path;
}

bool SourceListTree::on_drag_motion(const Glib::RefPtr<Gdk::DragContext>& context, int x, int y, guint time)
{
    if (!Gtk::TreeView::on_drag_motion(context, x, y, time)) {
        return false;
    }
    const bool internal = gtk_drag_get_source_widget(context->gobj()) == GTK_WIDGET(gobj());
    Gtk::TreeModel::Path suggested;
    Gtk::TreeViewDropPosition suggested_position = Gtk::TREE_VIEW_DROP_BEFORE;
    const bool has_suggested = get_dest_row_at_pos(x, y, suggested, suggested_position);
    Gtk::TreeModel::Path current;
    Gtk::TreeViewDropPosition current_position = Gtk::TREE_VIEW_DROP_BEFORE;
    get_drag_dest_row(current, current_position);

    if (has_suggested) {
        if (internal) {
            Gtk::TreeModel::Path row = current;
            Gtk::TreeViewDropPosition position = current_position;
            if (current.empty() || suggested != current) {
                row = suggested;
                position = suggested_position;
            }
            // A moved row always lands between rows.
            if (position == Gtk::TREE_VIEW_DROP_INTO_OR_BEFORE) {
                position = Gtk::TREE_VIEW_DROP_BEFORE;
            } else if (position == Gtk::TREE_VIEW_DROP_INTO_OR_AFTER) {
                position = Gtk::TREE_VIEW_DROP_AFTER;
            }
            set_drag_dest_row(row, position);
            set_dnd_insert_preview(row, position == Gtk::TREE_VIEW_DROP_AFTER ? DROP_AFTER : DROP_BEFORE);
        } else if (!current.empty() && current == suggested) {
            clear_dnd_insert_preview();
            Gtk::TreeViewDropPosition position = current_position;
            if (position == Gtk::TREE_VIEW_DROP_BEFORE) {
                position = Gtk::TREE_VIEW_DROP_INTO_OR_BEFORE;
            } else if (position == Gtk::TREE_VIEW_DROP_AFTER) {
                position = Gtk::TREE_VIEW_DROP_INTO_OR_AFTER;
            }
            set_drag_dest_row(current, position);
            auto item = data_model_->get_item_from_path(current);
            if (dynamic_cast<SourceListDragDest*>(item.get())) {
                const Glib::ustring target = drag_dest_find_target(context);
                g_object_set_data(G_OBJECT(context->gobj()), probe_key,
                                  GINT_TO_POINTER(static_cast<int>(context->get_suggested_action())));
                drag_get_data(context, target, time);
            } else {
                unset_drag_dest_row();
            }
        } else {
            clear_dnd_insert_preview();
        }
        return true;
    }

    const Gtk::TreeModel::Path last = internal ? last_visible_row() : Gtk::TreeModel::Path();
    if (!last.empty()) {
        set_drag_dest_row(last, Gtk::TREE_VIEW_DROP_AFTER);
        set_dnd_insert_preview(last, DROP_AFTER);
        return true;
    }
    clear_dnd_insert_preview();
    gtk_tree_view_set_drag_dest_row(gobj(), nullptr, GTK_TREE_VIEW_DROP_AFTER);
    return false;
}

void SourceListTree::on_drag_leave(const Glib::RefPtr<Gdk::DragContext>& context, guint time)
{
    clear_dnd_insert_preview();
    Gtk::TreeView::on_drag_leave(context, time);
}

void SourceListTree::on_drag_data_received(const Glib::RefPtr<Gdk::DragContext>& context, int x, int y,
                                           const Gtk::SelectionData& selection_data, guint info, guint time)
{
    const Glib::ustring target = drag_dest_find_target(context);
    if (target == row_target) {
        const bool dropping = g_object_get_data(G_OBJECT(context->gobj()), "gtk-tree-view-status-pending") == nullptr;
        if (dropping) {
            selection_before_move_ = selecteds_;
            if (selection_before_move_.empty() && selected_) {
                selection_before_move_.push_back(selected_);
            }
        }
        Gtk::TreeView::on_drag_data_received(context, x, y, selection_data, info, time);
        clear_dnd_insert_preview();
        return;
    }
    GObject* c_context = G_OBJECT(context->gobj());
    const int probe = GPOINTER_TO_INT(g_object_get_data(c_context, probe_key));
    if (probe != 0) {
        g_object_set_data(c_context, probe_key, GINT_TO_POINTER(0));
        Gtk::TreeModel::Path path;
        Gtk::TreeViewDropPosition position = Gtk::TREE_VIEW_DROP_BEFORE;
        get_drag_dest_row(path, position);
        if (!path.empty()) {
            auto item = data_model_->get_item_from_path(path);
            auto* dest = dynamic_cast<SourceListDragDest*>(item.get());
            if (!dest || !dest->data_drop_possible(context, selection_data)) {
                unset_drag_dest_row();
                context->drag_status(Gdk::DragAction(0), time);
                return;
            }
        }
        context->drag_status(Gdk::DragAction(probe), time);
        return;
    }

    clear_dnd_insert_preview();
    Gtk::TreeModel::Path path;
    Gtk::TreeViewDropPosition position = Gtk::TREE_VIEW_DROP_BEFORE;
    if (get_dest_row_at_pos(x, y, path, position)) {
        auto item = data_model_->get_item_from_path(path);
        if (auto* dest = dynamic_cast<SourceListDragDest*>(item.get())) {
            const Gdk::DragAction action = dest->data_received(context, selection_data);
            context->drag_finish(action != Gdk::DragAction(0), action == Gdk::ACTION_MOVE, time);
            return;
        }
    }
    context->drag_finish(false, false, time);
}

void SourceListTree::on_drag_end(const Glib::RefPtr<Gdk::DragContext>& context)
{
    Gtk::TreeView::on_drag_end(context);
    if (selection_before_move_.empty()) {
        return;
    }
    const auto items = std::move(selection_before_move_);
    selection_before_move_.clear();
    set_selecteds(items, false);
}

// ---- The insert line ----

void SourceListTree::set_dnd_insert_preview(const Gtk::TreeModel::Path& path, int position)
{
    if (path.empty() || (position != DROP_BEFORE && position != DROP_AFTER) || !data_model_) {
        clear_dnd_insert_preview();
        return;
    }
    if (dnd_insert_preview_row_ && gtk_tree_row_reference_valid(dnd_insert_preview_row_) &&
        position == dnd_insert_preview_position_) {
        GtkTreePath* stored = gtk_tree_row_reference_get_path(dnd_insert_preview_row_);
        const bool same = stored && gtk_tree_path_compare(stored, path.gobj()) == 0;
        if (stored) {
            gtk_tree_path_free(stored);
        }
        if (same) {
            return;
        }
    }
    if (dnd_insert_preview_row_) {
        gtk_tree_row_reference_free(dnd_insert_preview_row_);
    }
    dnd_insert_preview_row_ = gtk_tree_row_reference_new(data_model_->filter_model(), const_cast<GtkTreePath*>(path.gobj()));
    dnd_insert_preview_position_ = position;
    queue_draw();
}

void SourceListTree::clear_dnd_insert_preview()
{
    if (!dnd_insert_preview_row_) {
        return;
    }
    gtk_tree_row_reference_free(dnd_insert_preview_row_);
    dnd_insert_preview_row_ = nullptr;
    queue_draw();
}

void SourceListTree::draw_dnd_insert_preview(const Cairo::RefPtr<Cairo::Context>& cr)
{
    if (!dnd_insert_preview_row_ || !gtk_tree_row_reference_valid(dnd_insert_preview_row_)) {
        return;
    }
    auto bin = get_bin_window();
    if (!bin || !gtk_cairo_should_draw_window(cr->cobj(), bin->gobj())) {
        return;
    }
    Gtk::TreeModel::Path path(gtk_tree_row_reference_get_path(dnd_insert_preview_row_), false);
    if (path.empty()) {
        return;
    }
    Gdk::Rectangle area;
    get_background_area(path, *get_column(ITEM), area);
    if (area.get_height() <= 0) {
        return;
    }
    Gdk::Rectangle visible;
    get_visible_rect(visible);
    int left = 0;
    int top = 0;
    convert_tree_to_widget_coords(visible.get_x(), visible.get_y(), left, top);
    const double start = left + 8;
    const double end = left + visible.get_width() - 8;
    if (end <= start) {
        return;
    }
    int widget_x = 0;
    int widget_y = 0;
    convert_bin_window_to_widget_coords(area.get_x(), area.get_y(), widget_x, widget_y);
    double y = widget_y;
    if (dnd_insert_preview_position_ == DROP_AFTER) {
        y += area.get_height();
    }

    auto style = get_style_context();
    Gdk::RGBA color;
    if (!style->lookup_color("theme_selected_bg_color", color) && !style->lookup_color("theme_fg_color", color)) {
        color.set_rgba(0.18, 0.52, 0.96, 1.0);
    }
    cr->save();
    cr->set_source_rgba(color.get_red(), color.get_green(), color.get_blue(), 1.0);
    cr->set_line_width(3);
    cr->set_line_cap(Cairo::LINE_CAP_ROUND);
    cr->move_to(start, y + 0.5);
    cr->line_to(end, y + 0.5);
    cr->stroke();
    cr->arc(start, y + 0.5, 4, 0, 2 * G_PI);
    cr->fill();
    cr->restore();
}

} // namespace Ostrel
