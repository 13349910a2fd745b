#pragma once

#include <functional>

namespace Ostrel::Models {

// Runs `step` once on the program's main loop (the default main context) as
// an idle callback at the default idle priority, after pending events of
// higher priority. Safe from any thread; the step and what it holds are
// released on the main loop.
void run_on_main_loop(std::function<void()> step);

// Runs the default main context, nested, until `done` answers true.
// Main-loop callbacks of the whole program run meanwhile.
void run_main_loop_until(const std::function<bool()>& done);

} // namespace Ostrel::Models
