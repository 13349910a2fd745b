#pragma once

#include <sigc++/signal.h>

namespace Ostrel {

// The one extra row height, in pixels, of every source list of the process
// (SourceList::get_row_height() and set_extra_row_height()). Every list's
// tree follows signal_extra_changed() and makes its rows that much taller.
class SourceListRowHeight {
public:
    // "extra": stored and announced only when it changes.
    int get_extra() const { return extra_; }
    void set_extra(int extra);
    sigc::signal<void()>& signal_extra_changed() { return signal_extra_changed_; }

private:
    int extra_ = 0;
    sigc::signal<void()> signal_extra_changed_;
};

} // namespace Ostrel
