#include "layouts/row_detail_view.hpp"

#include "ui_utils.hpp"

namespace Ostrel::Layouts {

RowDetailView::RowDetailView(Workspace&) : Gtk::Box(Gtk::ORIENTATION_VERTICAL)
{
    store_ = Gtk::ListStore::create(columns_);
    tree_.set_model(store_);
    tree_.append_column("Column", columns_.name);
    tree_.append_column("Value", columns_.value);
    for (auto* column : tree_.get_columns()) {
        column->set_resizable(true);
        if (auto* text = dynamic_cast<Gtk::CellRendererText*>(column->get_first_cell()))
            text->property_ellipsize() = Pango::ELLIPSIZE_END;
    }
    scroll_.set_policy(Gtk::POLICY_AUTOMATIC, Gtk::POLICY_AUTOMATIC);
    scroll_.add(tree_);
    stack_.add(*UIUtils::sidebar_placeholder("Select a row to see its fields."), "empty");
    stack_.add(scroll_, "rows");
    pack_start(stack_, true, true);
}

void RowDetailView::load_data()
{
    store_->clear();
    if (rows.empty() || !rows.front()) {
        stack_.set_visible_child("empty");
        return;
    }
    const auto& row = rows.front();
    const auto columns = row->columns();
    for (std::size_t i = 0; i < columns.size(); ++i) {
        auto line = *store_->append();
        line[columns_.name] = columns[i] ? columns[i]->name : std::string();
        line[columns_.value] = row->last_raw(static_cast<uint32_t>(i)).value_or("NULL");
    }
    stack_.set_visible_child("rows");
}

void RowDetailView::focus_column(const std::string& column_name)
{
    for (const auto& line : store_->children()) {
        if (line[columns_.name] == column_name) {
            tree_.get_selection()->select(line);
            tree_.scroll_to_row(store_->get_path(line));
            return;
        }
    }
}

void RowDetailView::clean()
{
    rows.clear();
    item.reset();
    store_->clear();
    stack_.set_visible_child("empty");
}

std::vector<std::string> RowDetailView::get_lines() const
{
    std::vector<std::string> lines;
    for (const auto& line : store_->children())
        lines.push_back(Glib::ustring(line[columns_.name]) + ": " + Glib::ustring(line[columns_.value]));
    return lines;
}

} // namespace Ostrel::Layouts
