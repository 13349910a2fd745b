#include "models/child_process.hpp"

#include <glib.h>

#include <cerrno>
#include <csignal>
#include <poll.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace Ostrel::Models {

namespace {

void own_process_group(gpointer)
{
    setpgid(0, 0);
}

// Reads what is available on `fd` into `out`; false at end of stream.
bool read_some(int fd, std::string& out)
{
    char buffer[4096];
    const ssize_t n = read(fd, buffer, sizeof buffer);
    if (n > 0) {
        out.append(buffer, static_cast<size_t>(n));
        return true;
    }
    return n < 0 && (errno == EINTR || errno == EAGAIN);
}

} // namespace

ChildRun run_child(const std::vector<std::string>& argv, std::chrono::milliseconds limit)
{
    ChildRun run;
    std::vector<gchar*> args;
    for (const auto& arg : argv)
        args.push_back(const_cast<gchar*>(arg.c_str()));
    args.push_back(nullptr);

    GPid pid = 0;
    gint out_fd = -1;
    gint err_fd = -1;
    GError* error = nullptr;
    if (!g_spawn_async_with_pipes(nullptr, args.data(), nullptr, G_SPAWN_DO_NOT_REAP_CHILD,
                                  own_process_group, nullptr, &pid, nullptr, &out_fd, &err_fd,
                                  &error)) {
        run.failed_to_start = true;
        run.error = error ? error->message : "the program could not be started";
        g_clear_error(&error);
        return run;
    }

    const auto deadline = std::chrono::steady_clock::now() + limit;
    auto remaining_ms = [&]() {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            deadline - std::chrono::steady_clock::now());
        return left.count() < 0 ? 0 : static_cast<int>(left.count());
    };

    bool out_open = true;
    bool err_open = true;
    int wait_status = 0;
    bool reaped = false;
    while ((out_open || err_open) && !run.timed_out) {
        pollfd fds[2];
        int count = 0;
        if (out_open)
            fds[count++] = {out_fd, POLLIN, 0};
        if (err_open)
            fds[count++] = {err_fd, POLLIN, 0};
        const int left = remaining_ms();
        if (left == 0) {
            run.timed_out = true;
            break;
        }
        // Wake up now and then: a grandchild may keep the pipes open after
        // the child itself has ended.
        const int ready = poll(fds, static_cast<nfds_t>(count), left < 100 ? left : 100);
        if (ready < 0 && errno != EINTR) {
            run.error = g_strerror(errno);
            break;
        }
        for (int i = 0; i < count; ++i) {
            if (!(fds[i].revents & (POLLIN | POLLHUP | POLLERR)))
                continue;
            if (fds[i].fd == out_fd)
                out_open = read_some(out_fd, run.standard_output);
            else
                err_open = read_some(err_fd, run.standard_error);
        }
        if (!reaped && waitpid(pid, &wait_status, WNOHANG) == pid) {
            reaped = true;
            // Take what is still buffered, then stop listening.
            while (out_open && read_some(out_fd, run.standard_output)) {
                pollfd probe{out_fd, POLLIN, 0};
                if (poll(&probe, 1, 0) <= 0)
                    break;
            }
            while (err_open && read_some(err_fd, run.standard_error)) {
                pollfd probe{err_fd, POLLIN, 0};
                if (poll(&probe, 1, 0) <= 0)
                    break;
            }
            break;
        }
    }
    while (!reaped && !run.timed_out) {
        const pid_t done = waitpid(pid, &wait_status, WNOHANG);
        if (done == pid || (done < 0 && errno != EINTR)) {
            reaped = done == pid;
            break;
        }
        if (remaining_ms() == 0) {
            run.timed_out = true;
            break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    if (run.timed_out) {
        kill(-pid, SIGKILL);
        kill(pid, SIGKILL);
        if (!reaped)
            waitpid(pid, &wait_status, 0);
    }
    close(out_fd);
    close(err_fd);
    g_spawn_close_pid(pid);
    if (!run.timed_out && reaped && WIFEXITED(wait_status)) {
        run.exited = true;
        run.exit_status = WEXITSTATUS(wait_status);
    } else if (!run.timed_out && reaped && WIFSIGNALED(wait_status)) {
        run.exit_status = 128 + WTERMSIG(wait_status);
    }
    return run;
}

} // namespace Ostrel::Models
