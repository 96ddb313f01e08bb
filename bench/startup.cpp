// Start-up to the first frame of the editor on a terminal (a pseudo-terminal
// here), and the peak memory of the program, each against a plain shell
// doing the least a terminal program can: print one line.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <pty.h>
#include <string>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

struct Sample {
    double first_ms; // until `marker` has arrived
    long maxrss_kb;
};

Sample measure(const std::string &command, const char *marker, const char *keys) {
    int master = -1;
    winsize ws{};
    ws.ws_row = 25;
    ws.ws_col = 80;
    const auto t0 = std::chrono::steady_clock::now();
    pid_t pid = forkpty(&master, nullptr, nullptr, &ws);
    if (pid == 0) {
        setenv("TERM", "xterm-256color", 1);
        execl("/bin/sh", "sh", "-c", command.c_str(), static_cast<char *>(nullptr));
        _exit(127);
    }
    std::string seen;
    double first = -1;
    char buf[4096];
    while (first < 0) {
        ssize_t n = read(master, buf, sizeof buf);
        if (n <= 0) break;
        seen.append(buf, static_cast<size_t>(n));
        if (seen.find(marker) != std::string::npos)
            first = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0)
                        .count();
    }
    if (keys && write(master, keys, std::strlen(keys)) < 0) std::perror("write");
    // Drain until the child is gone.
    while (read(master, buf, sizeof buf) > 0) {
    }
    int status = 0;
    rusage ru{};
    wait4(pid, &status, 0, &ru);
    close(master);
    return {first, ru.ru_maxrss};
}

} // namespace

int main() {
    char tmpl[] = "/tmp/rushpoll-bench-XXXXXX";
    if (!mkdtemp(tmpl)) return 1;
    const std::string dir = tmpl;
    const std::string env = "GTPATH=" + dir + "/ RUSHPOLL_DRIVE_C=" + dir + " ";
    // A first start creates the configuration file (without a terminal it
    // ends there); the measured starts open the node list.
    if (std::system(
            ("RUSHPOLL_NO_TERMINAL=1 " + env + RP_BINARY + " 2>/dev/null </dev/null").c_str()) ==
        -1)
        return 1;
    const int runs = 5;
    double best = 1e9, ref_best = 1e9;
    long rss = 0, ref_rss = 0;
    for (int i = 0; i < runs; ++i) {
        Sample s = measure(env + RP_BINARY, "Current Config", "\033x");
        Sample r = measure("printf 'Current Config\\n'", "Current Config", nullptr);
        if (s.first_ms >= 0 && s.first_ms < best) best = s.first_ms;
        if (r.first_ms >= 0 && r.first_ms < ref_best) ref_best = r.first_ms;
        rss = std::max(rss, s.maxrss_kb);
        ref_rss = std::max(ref_rss, r.maxrss_kb);
    }
    std::filesystem::remove_all(dir);
    std::printf("start-up to first frame: %.1f ms (a shell printing a line: %.1f ms), ratio %.1f\n",
                best, ref_best, best / ref_best);
    std::printf("peak memory: %ld kB (the shell: %ld kB), ratio %.1f\n", rss, ref_rss,
                static_cast<double>(rss) / static_cast<double>(ref_rss));
    return best < 0 ? 1 : 0;
}
