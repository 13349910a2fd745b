#pragma once

#include <memory>
#include <utility>

namespace Ostrel::Layouts {

// A callback handed to code that calls it later (a facade's worker answer, a
// dialog's answer) that does nothing once its owner is gone. The owner keeps
// `life` and resets it when it is destroyed; the callback holds it weakly,
// so it may be copied, moved and dropped on any thread.
template <class Callback>
auto while_alive(const std::shared_ptr<int>& life, Callback callback)
{
    return [weak = std::weak_ptr<int>(life), callback = std::move(callback)](auto&&... args) mutable {
        if (!weak.expired())
            callback(std::forward<decltype(args)>(args)...);
    };
}

} // namespace Ostrel::Layouts
