#pragma once

#include "library/granite/source_list_item.hpp"

namespace Ostrel {

// Implemented by an expandable item that orders its children and may let
// the user reorder them by dragging rows:
//   class Folder : public SourceListExpandableItem, public SourceListSortable
class SourceListSortable {
public:
    virtual ~SourceListSortable() = default;

    // Whether the user may reorder this item's children by dragging rows.
    virtual bool allow_dnd_sorting() = 0;
    // Negative: a goes before b; 0: no preference (insertion order stands);
    // positive: a goes after b.
    virtual int compare(const std::shared_ptr<SourceListItem>& a, const std::shared_ptr<SourceListItem>& b) = 0;

    // "user-moved-item": emitted by the list's data model after the user
    // moved one of this item's children by drag and drop.
    sigc::signal<void(const std::shared_ptr<SourceListItem>&)>& signal_user_moved_item()
    {
        return signal_user_moved_item_;
    }

private:
    sigc::signal<void(const std::shared_ptr<SourceListItem>&)> signal_user_moved_item_;
};

} // namespace Ostrel
