#include "layouts/result_grid.hpp"

#include "layouts/workspace.hpp"

namespace Ostrel::Layouts {

ResultGrid::ResultGrid(Workspace& workspace) : workspace_(workspace)
{
    set_enable_search(false);
    get_selection()->set_mode(Gtk::SELECTION_MULTIPLE);
    selection_changed_ =
        get_selection()->signal_changed().connect(sigc::mem_fun(*this, &ResultGrid::on_selection_changed));
}

ResultGrid::~ResultGrid()
{
    selection_changed_.disconnect();
}

void ResultGrid::load_data(const std::shared_ptr<SQLResult>& data, bool)
{
    result = data;
    rebuild();
}

void ResultGrid::reload_data(bool, bool)
{
    rebuild();
}

void ResultGrid::rebuild()
{
    remove_all_columns();
    column_index_.clear();
    unset_model();
    model_.reset();
    if (!result || !result->columns)
        return;
    rows_ = std::make_shared<SQLRowList>(result->rows.value_or(SQLRowList{}));
    model_ = Models::DataViewTreeModel::create(rows_, result->columns, show_row_number, nullptr, row_type);
    if (!model_)
        return;
    const int offset = show_row_number ? 1 : 0;
    if (show_row_number) {
        auto* renderer = Gtk::manage(new Gtk::CellRendererText());
        renderer->property_foreground() = "gray";
        auto* column = Gtk::manage(new Gtk::TreeViewColumn("#", *renderer));
        column->add_attribute(*renderer, "text", 0);
        append_column(*column);
    }
    for (std::size_t i = 0; i < result->columns->size(); ++i) {
        const auto& col = (*result->columns)[i];
        auto* renderer = Gtk::manage(new Gtk::CellRendererText());
        renderer->property_ellipsize() = Pango::ELLIPSIZE_END;
        renderer->property_single_paragraph_mode() = true;
        auto* column = Gtk::manage(new Gtk::TreeViewColumn(col ? col->name : std::string()));
        column->pack_start(*renderer, true);
        column->add_attribute(*renderer, "text", static_cast<int>(i) + offset);
        column->set_resizable(true);
        column->set_reorderable(allow_column_reorder);
        column->set_min_width(40);
        column->set_max_width(400);
        append_column(*column);
        column_index_[column] = static_cast<int>(i);
    }
    set_model(model_);
}

std::vector<int> ResultGrid::visual_order() const
{
    std::vector<int> order;
    for (const Gtk::TreeViewColumn* column : const_cast<ResultGrid*>(this)->get_columns()) {
        auto it = column_index_.find(column);
        if (it != column_index_.end())
            order.push_back(it->second);
    }
    return order;
}

ResultGrid::SnapshotPtr ResultGrid::capture_column_order() const
{
    if (!result || result->status != SQL_RESULT_STATUS_OK || !result->columns)
        return nullptr;
    auto order = visual_order();
    if (order.size() != result->columns->size())
        return nullptr;
    auto snapshot = std::make_shared<ColumnOrderSnapshot>();
    snapshot->query = result->query.value_or("");
    for (const auto& col : *result->columns)
        snapshot->columns.push_back(col ? col->name : std::string());
    snapshot->visual_order = std::move(order);
    return snapshot;
}

void ResultGrid::restore_column_order(const SnapshotPtr& snapshot)
{
    if (!snapshot || !result || result->status != SQL_RESULT_STATUS_OK || !result->columns)
        return;
    if (snapshot->query != result->query.value_or(""))
        return;
    std::vector<std::string> names;
    for (const auto& col : *result->columns)
        names.push_back(col ? col->name : std::string());
    if (names != snapshot->columns)
        return;
    std::map<int, Gtk::TreeViewColumn*> by_index;
    for (const auto& [column, index] : column_index_)
        by_index[index] = const_cast<Gtk::TreeViewColumn*>(column);
    Gtk::TreeViewColumn* previous = show_row_number ? get_column(0) : nullptr;
    for (int index : snapshot->visual_order) {
        auto it = by_index.find(index);
        if (it == by_index.end())
            return;
        if (previous)
            move_column_after(*it->second, *previous);
        else
            move_column_to_start(*it->second);
        previous = it->second;
    }
}

int ResultGrid::get_row_count() const
{
    return rows_ ? static_cast<int>(rows_->size()) : 0;
}

std::vector<std::string> ResultGrid::get_column_titles() const
{
    std::vector<std::string> titles;
    if (!result || !result->columns)
        return titles;
    for (int index : visual_order())
        titles.push_back((*result->columns)[static_cast<std::size_t>(index)]->name);
    return titles;
}

std::string ResultGrid::get_cell_text(int row, int column) const
{
    if (!model_)
        return {};
    auto iter = model_->children()[static_cast<unsigned>(row)];
    if (!iter)
        return {};
    Glib::ustring text;
    iter->get_value(column + (show_row_number ? 1 : 0), text);
    return text;
}

SQLRowList ResultGrid::get_selected_rows() const
{
    SQLRowList rows;
    if (!model_)
        return rows;
    for (const auto& path : const_cast<ResultGrid*>(this)->get_selection()->get_selected_rows()) {
        if (!path.empty()) {
            if (auto row = model_->get_row_at(path[0]))
                rows.push_back(row);
        }
    }
    return rows;
}

void ResultGrid::update_selected_rows()
{
    queue_draw();
}

void ResultGrid::on_selection_changed()
{
    if (!result)
        return;
    workspace_.update_right_sidebar(get_selected_rows(), result->item, row_type);
}

} // namespace Ostrel::Layouts
