#pragma once

#include <chrono>
#include <string>
#include <vector>

namespace Ostrel::Models {

// The outcome of one run of a child program.
struct ChildRun {
    // The program could not be started or read; `error` says why.
    bool failed_to_start = false;
    std::string error;
    // The time limit passed first; the child and its process group were killed.
    bool timed_out = false;
    // The child ended by itself with exit(); `exit_status` is its code.
    bool exited = false;
    int exit_status = -1;
    std::string standard_output;
    std::string standard_error;
};

// Runs the program of `argv` (argv[0] is a full path; no shell is involved
// unless argv names one) with standard input from /dev/null, captures both
// output streams and waits at most `limit`. The child leads a process group
// of its own, so a limit that passes kills everything it started. Blocks the
// calling thread; no main loop runs.
ChildRun run_child(const std::vector<std::string>& argv, std::chrono::milliseconds limit);

} // namespace Ostrel::Models
