#include "models/main_loop.hpp"

#include <glib.h>

#include <utility>

namespace Ostrel::Models {

void run_on_main_loop(std::function<void()> step)
{
    auto* heap = new std::function<void()>(std::move(step));
    g_idle_add_full(
        G_PRIORITY_DEFAULT_IDLE,
        [](gpointer data) -> gboolean {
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
