#include "models/main_loop.hpp"

#include <glib.h>

#include <mutex>
#include <utility>

namespace Ostrel::Models {

namespace {

// Taken when a step is handed over and again before it runs. GLib's own
// locking already orders the two; this makes the order visible to the
// C++ memory model (and so to thread checkers).
std::mutex handover_lock;

} // namespace

void run_on_main_loop(std::function<void()> step)
{
    auto* heap = new std::function<void()>(std::move(step));
    {
        std::lock_guard<std::mutex> guard(handover_lock);
    }
    g_idle_add_full(
        G_PRIORITY_DEFAULT_IDLE,
        [](gpointer data) -> gboolean {
            {
                std::lock_guard<std::mutex> guard(handover_lock);
            }
            (*static_cast<std::function<void()>*>(data))();
            return G_SOURCE_REMOVE;
        },
        heap, [](gpointer data) { delete static_cast<std::function<void()>*>(data); });
}

void run_main_loop_until(const std::function<bool()>& done)
{
    while (!done())
        g_main_context_iteration(nullptr, TRUE);
}

} // namespace Ostrel::Models
