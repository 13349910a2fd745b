#pragma once

#include "library/granite/source_list_item.hpp"

#include <gdkmm/dragcontext.h>

namespace Gtk {
class SelectionData;
}

namespace Ostrel {

// Implemented by an item that accepts data dropped on its row from outside
// the list.
class SourceListDragDest {
public:
    virtual ~SourceListDragDest() = default;

    // Asked while the data is dragged over the row.
    virtual bool data_drop_possible(const Glib::RefPtr<Gdk::DragContext>& context,
                                    const Gtk::SelectionData& selection_data) = 0;
    // The data was dropped: the action performed; 0 means the drop failed,
    // Gdk::ACTION_MOVE tells the source to delete its copy.
    virtual Gdk::DragAction data_received(const Glib::RefPtr<Gdk::DragContext>& context,
                                          const Gtk::SelectionData& selection_data) = 0;
};

} // namespace Ostrel
