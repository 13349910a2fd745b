#include "partials/cell_range.hpp"

namespace Ostrel::Partials {

CellRange::CellRange(int32_t row, int32_t column)
    : anchor_row(row)
    , anchor_column(column)
    , active_row(row)
    , active_column(column)
{
}

void CellRange::move_active(int32_t row, int32_t column)
{
    if (row != anchor_row) {
        active_on_top_ = row < anchor_row;
    }
    active_row = row;
    active_column = column;
}

void CellRange::grab_corner(bool grab_top, bool grab_left)
{
    const int32_t top = get_top();
    const int32_t bottom = get_bottom();
    const int32_t left = get_left();
    const int32_t right = get_right();
    anchor_row = grab_top ? bottom : top;
    anchor_column = grab_left ? right : left;
    active_row = grab_top ? top : bottom;
    active_column = grab_left ? left : right;
    active_on_top_ = grab_top;
}

bool CellRange::equals(const std::shared_ptr<CellRange>& other) const
{
    return other && other->anchor_row == anchor_row && other->anchor_column == anchor_column &&
           other->active_row == active_row && other->active_column == active_column &&
           other->active_on_top_ == active_on_top_;
}

bool CellRange::get_active_is_top() const
{
    if (active_row != anchor_row) {
        return active_row < anchor_row;
    }
    if (active_column != anchor_column) {
        return active_column < anchor_column;
    }
    return active_on_top_;
}

bool CellRange::get_active_is_left() const
{
    if (active_column != anchor_column) {
        return active_column < anchor_column;
    }
    if (active_row != anchor_row) {
        return active_row < anchor_row;
    }
    return active_on_top_;
}

} // namespace Ostrel::Partials
