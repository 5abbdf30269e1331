// orvanto-measure COMMAND [ARGUMENT…]
//
// Runs COMMAND (searched in PATH) with the given arguments, standard streams passed through,
// waits for it and prints one line on standard error:
//
//   orvanto-measure: wall_s=W cpu_s=C user_s=U sys_s=S peak_rss_mb=M status=X
//
// CPU and peak memory are the child's own (wait4), so a benchmark script can compare two
// programs measured identically. The exit status is the child's (128 + signal when killed).

#include <chrono>
#include <cstdio>
#include <cstring>

#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>

extern char** environ;

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fputs("usage: orvanto-measure COMMAND [ARGUMENT…]\n", stderr);
        return 2;
    }
    const auto start = std::chrono::steady_clock::now();
    pid_t child = 0;
    if (const int error = posix_spawnp(&child, argv[1], nullptr, nullptr, argv + 1, environ)) {
        std::fprintf(stderr, "orvanto-measure: cannot run %s: %s\n", argv[1], std::strerror(error));
        return 127;
    }
    int status = 0;
    rusage usage{};
    while (wait4(child, &status, 0, &usage) < 0) {
        // Interrupted by a signal meant for the child (e.g. Ctrl-C reaches both): wait on.
    }
    const double wall =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    auto seconds = [](const timeval& t) {
        return t.tv_sec + t.tv_usec / 1e6;
    };
    const double user = seconds(usage.ru_utime);
    const double system = seconds(usage.ru_stime);
    const int exitStatus = WIFEXITED(status) ? WEXITSTATUS(status)
                                             : 128 + (WIFSIGNALED(status) ? WTERMSIG(status) : 0);
    std::fprintf(stderr,
                 "orvanto-measure: wall_s=%.3f cpu_s=%.3f user_s=%.3f sys_s=%.3f peak_rss_mb=%.1f "
                 "status=%d\n",
                 wall, user + system, user, system, usage.ru_maxrss / 1024.0, exitStatus);
    return exitStatus;
}
