#pragma once

#include <cstdint>
#include <memory>

namespace Ostrel::Partials {

// The rectangular block of grid cells the user selected, held as two
// corners: the anchor, where the selection started, and the active corner,
// the one that moves while the selection is extended. Indexes are view rows
// and visual column positions. Main loop only.
class CellRange {
public:
    CellRange(int32_t row, int32_t column);

    static std::shared_ptr<CellRange> create(int32_t row, int32_t column)
    {
        return std::make_shared<CellRange>(row, column);
    }

    // Moves the active corner; the anchor stays.
    void move_active(int32_t row, int32_t column);
    // Makes the grabbed corner the active one and the opposite corner the
    // anchor, keeping the block.
    void grab_corner(bool grab_top, bool grab_left);
    bool equals(const std::shared_ptr<CellRange>& other) const;

    int32_t get_top() const { return anchor_row < active_row ? anchor_row : active_row; }
    int32_t get_bottom() const { return anchor_row > active_row ? anchor_row : active_row; }
    int32_t get_left() const { return anchor_column < active_column ? anchor_column : active_column; }
    int32_t get_right() const { return anchor_column > active_column ? anchor_column : active_column; }
    bool get_active_is_top() const;
    bool get_active_is_left() const;

    int32_t anchor_row = 0;
    int32_t anchor_column = 0;
    int32_t active_row = 0;
    int32_t active_column = 0;

private:
    bool active_on_top_ = false;
};

} // namespace Ostrel::Partials
