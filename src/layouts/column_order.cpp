#include "layouts/column_order.hpp"

#include "partials/data_view.hpp"

#include <algorithm>
#include <map>

namespace Ostrel::Layouts {

namespace {

std::vector<std::string> names_of(const SQLColumnList& columns)
{
    std::vector<std::string> names;
    for (const auto& column : columns)
        names.push_back(column ? column->name : std::string());
    return names;
}

} // namespace

ColumnOrderSnapshotPtr capture_column_order(const Partials::DataView& grid)
{
    const auto& result = grid.result;
    if (!result || result->status != SQL_RESULT_STATUS_OK || !result->columns)
        return nullptr;
    const SQLColumnList shown = grid.get_columns_to_show();
    const auto visible = grid.get_visible_data_columns();
    if (visible.size() != shown.size())
        return nullptr;
    auto order = std::make_shared<std::vector<int>>();
    for (Gtk::TreeViewColumn* tree_column : visible) {
        const auto column = grid.get_sql_column_for_treeview_column(tree_column);
        const auto found = std::find(shown.begin(), shown.end(), column);
        if (!column || found == shown.end())
            return nullptr;
        order->push_back(static_cast<int>(found - shown.begin()));
    }
    return Partials::DataViewColumnOrderSnapshot::create(result->query.value_or(""),
                                                         std::make_shared<SQLColumnList>(shown), order);
}

void restore_column_order(Partials::DataView& grid, const ColumnOrderSnapshotPtr& snapshot)
{
    const auto& result = grid.result;
    if (!snapshot || !snapshot->columns || !snapshot->visual_order || !result ||
        result->status != SQL_RESULT_STATUS_OK)
        return;
    if (snapshot->query != result->query.value_or(""))
        return;
    const SQLColumnList shown = grid.get_columns_to_show();
    if (names_of(shown) != names_of(*snapshot->columns))
        return;
    std::map<std::shared_ptr<SQLColumn>, Gtk::TreeViewColumn*> tree_columns;
    for (Gtk::TreeViewColumn* tree_column : grid.get_visible_data_columns())
        tree_columns[grid.get_sql_column_for_treeview_column(tree_column)] = tree_column;
    std::vector<Gtk::TreeViewColumn*> ordered;
    for (int index : *snapshot->visual_order) {
        if (index < 0 || index >= static_cast<int>(shown.size()))
            return;
        auto found = tree_columns.find(shown[static_cast<std::size_t>(index)]);
        if (found == tree_columns.end())
            return;
        ordered.push_back(found->second);
    }
    // The data columns follow whatever stands before the first of them
    // (the row numbers).
    auto visible = grid.get_visible_data_columns();
    if (visible.empty())
        return;
    Gtk::TreeViewColumn* previous = nullptr;
    const auto all = grid.get_columns();
    for (Gtk::TreeViewColumn* column : all) {
        if (column == visible.front())
            break;
        previous = column;
    }
    for (Gtk::TreeViewColumn* column : ordered) {
        if (previous)
            grid.move_column_after(*column, *previous);
        else
            grid.move_column_to_start(*column);
        previous = column;
    }
}

} // namespace Ostrel::Layouts
