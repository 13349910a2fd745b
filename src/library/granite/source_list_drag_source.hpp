#pragma once

#include "library/granite/source_list_item.hpp"

namespace Gtk {
class SelectionData;
}

namespace Ostrel {

// Implemented by an item that can be dragged out of the list (to a target
// other than the list's own row target).
class SourceListDragSource {
public:
    virtual ~SourceListDragSource() = default;

    virtual bool draggable() = 0;
    // Fills the selection for the drag's target.
    virtual void prepare_selection_data(Gtk::SelectionData& selection_data) = 0;
};

} // namespace Ostrel
