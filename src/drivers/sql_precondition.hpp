#pragma once

#include <glib.h>

// Logs the warning of a failed precondition of `operation`, naming the
// condition, in the form GLib uses for its own precondition checks.
#define OSTREL_PRECONDITION_FAILED(operation, condition) \
    g_warning("%s: assertion '%s' failed", (operation), (condition))
