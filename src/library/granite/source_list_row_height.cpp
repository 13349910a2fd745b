#include "library/granite/source_list_row_height.hpp"

namespace Ostrel {

void SourceListRowHeight::set_extra(int extra)
{
    if (extra_ != extra) {
        extra_ = extra;
        signal_extra_changed_.emit();
    }
}

} // namespace Ostrel
