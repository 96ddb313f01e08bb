// The editor on a real terminal whose TERM cannot draw it: a message that
// says what to set, and exit code 6 with nothing saved.
#include "support/test_support.h"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <poll.h>
#include <pty.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

namespace {

struct Ended {
    int code = -1;
    std::string shown; // what the terminal showed
};

// Runs the program on a terminal of its own (its controlling terminal),
// with TERM as given (nullopt: unset).
Ended run_on_terminal(const std::string &gtpath, const std::optional<std::string> &term,
                      bool no_terminal = false) {
    int master = -1;
    const pid_t pid = forkpty(&master, nullptr, nullptr, nullptr);
    if (pid == 0) {
        setenv("GTPATH", gtpath.c_str(), 1);
        if (term)
            setenv("TERM", term->c_str(), 1);
        else
            unsetenv("TERM");
        if (no_terminal)
            setenv("RUSHPOLL_NO_TERMINAL", "1", 1);
        else
            unsetenv("RUSHPOLL_NO_TERMINAL");
        execl(RP_BINARY, RP_BINARY, static_cast<char *>(nullptr));
        _exit(127);
    }
    Ended e;
    const auto t0 = std::chrono::steady_clock::now();
    // 30 s only ends a program that does not end.
    while (std::chrono::steady_clock::now() - t0 < std::chrono::seconds(30)) {
        pollfd pf{master, POLLIN, 0};
        if (poll(&pf, 1, 100) <= 0) continue;
        char buf[512];
        const ssize_t n = read(master, buf, sizeof buf);
        if (n <= 0) break;
        e.shown.append(buf, static_cast<size_t>(n));
    }
    kill(pid, SIGKILL); // no-op once it has ended
    int status = 0;
    waitpid(pid, &status, 0);
    close(master);
    if (WIFEXITED(status)) e.code = WEXITSTATUS(status);
    return e;
}

TEST(TermMessage, DumbOrUnsetTermSaysWhatToSet) {
    TempDir gt;
    const std::string needs_type = "Rushpoll's editor needs a terminal type that can move the "
                                   "cursor, but TERM is ";
    const std::string how = "; set TERM to your terminal's type (for example "
                            "TERM=xterm-256color, TERM=vt220 or TERM=linux), or give node "
                            "arguments or /NC to run unattended\r\n";
    const struct {
        std::optional<std::string> term;
        std::string says;
    } cases[] = {
        {"dumb", needs_type + "\"dumb\"" + how},
        {std::nullopt, needs_type + "not set" + how},
        {"", needs_type + "not set" + how},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.term ? "TERM=" + *c.term : "TERM unset");
        const Ended e = run_on_terminal(gt.path, c.term);
        EXPECT_EQ(e.code, 6);
        EXPECT_EQ(e.shown, c.says);
    }
    // Turned off on purpose: the terminal is not what is missing.
    const Ended off = run_on_terminal(gt.path, "xterm", true);
    EXPECT_EQ(off.code, 6);
    EXPECT_EQ(off.shown, "Rushpoll needs a terminal for the editor; give node arguments or /NC "
                         "to run unattended\r\n");
}

} // namespace
