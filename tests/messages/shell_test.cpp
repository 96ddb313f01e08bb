#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <poll.h>
#include <pty.h>
#include <string>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

#include "messages/shell.h"
#include "support/test_support.h"

namespace {

// A stand-in interpreter that records the PROMPT it inherits.
class DosShell : public ::testing::Test {
  protected:
    TempDir dir;
    void SetUp() override {
        std::string script = dir / "shell.sh";
        write_file(script,
                   "#!/bin/sh\nprintf '%s|' \"${PROMPT-unset}\" >> \"" + dir.path + "/seen\"\n");
        std::filesystem::permissions(script, std::filesystem::perms::owner_all);
        setenv("COMSPEC", script.c_str(), 1);
    }
    void TearDown() override {
        unsetenv("COMSPEC");
        unsetenv("PROMPT");
    }
    std::string seen() { return read_file(dir / "seen"); }
};

TEST_F(DosShell, MarksAnUnsetPromptAndUnsetsItAgain) {
    unsetenv("PROMPT");
    shell_2_dos();
    EXPECT_EQ(seen(), "[RP] |");
    EXPECT_EQ(std::getenv("PROMPT"), nullptr);
}

TEST_F(DosShell, MarksTheOldPromptOnceEachTime) {
    setenv("PROMPT", "$p$g", 1);
    shell_2_dos();
    shell_2_dos();
    EXPECT_EQ(seen(), "$p$g[RP] |$p$g[RP] |");
    ASSERT_NE(std::getenv("PROMPT"), nullptr);
    EXPECT_STREQ(std::getenv("PROMPT"), "$p$g");
}

TEST_F(DosShell, InterpreterThatCannotStartStillRestoresThePrompt) {
    setenv("COMSPEC", (dir / "missing.sh").c_str(), 1);
    const char *user_shell = std::getenv("SHELL");
    std::string saved = user_shell ? user_shell : "";
    setenv("SHELL", (dir / "also-missing").c_str(), 1);
    setenv("PROMPT", "$p$g", 1);
    shell_2_dos();
    if (user_shell)
        setenv("SHELL", saved.c_str(), 1);
    else
        unsetenv("SHELL");
    EXPECT_STREQ(std::getenv("PROMPT"), "$p$g");
}

// The real shells on a terminal of their own: the prompt the sysop sees.
class HostShell : public ::testing::Test {
  protected:
    TempDir home;
    std::string tmp = home / "tmp";
    void SetUp() override { std::filesystem::create_directory(tmp); }

    // Runs shell_2_dos in a child on a pseudo-terminal with `shell` as
    // $SHELL; once `prompt` shows, types `commands` and exit. Returns all
    // the terminal showed.
    std::string session(const std::string &shell, const std::string &prompt,
                        const std::string &commands,
                        const std::vector<std::pair<const char *, std::string>> &env = {},
                        void (*in_child)() = nullptr) {
        int master = -1;
        const pid_t pid = forkpty(&master, nullptr, nullptr, nullptr);
        if (pid == 0) {
            setenv("HOME", home.path.c_str(), 1);
            setenv("SHELL", shell.c_str(), 1);
            setenv("TMPDIR", tmp.c_str(), 1);
            setenv("TERM", "dumb", 1);
            setenv("PROMPT", "$p$g", 1);
            for (const char *v : {"COMSPEC", "ENV", "ZDOTDIR", "PS1", "BASH_ENV"})
                unsetenv(v);
            for (const auto &[name, value] : env)
                setenv(name, value.c_str(), 1);
            if (in_child) in_child();
            shell_2_dos();
            _exit(std::getenv("PROMPT") && std::string(std::getenv("PROMPT")) == "$p$g" ? 0 : 9);
        }
        std::string out;
        bool typed = false;
        const auto t0 = std::chrono::steady_clock::now();
        // 30 s only ends a child that does not end.
        while (std::chrono::steady_clock::now() - t0 < std::chrono::seconds(30)) {
            pollfd pf{master, POLLIN, 0};
            if (poll(&pf, 1, 100) <= 0) continue;
            char buf[512];
            const ssize_t n = read(master, buf, sizeof buf);
            if (n <= 0) break; // the shell and the child have ended
            out.append(buf, static_cast<size_t>(n));
            if (!typed && out.find(prompt) != std::string::npos) {
                const std::string keys = commands + "exit\n";
                EXPECT_EQ(write(master, keys.data(), keys.size()), ssize_t(keys.size()));
                typed = true;
            }
        }
        int status = 0;
        kill(pid, SIGKILL); // no-op once it has ended
        waitpid(pid, &status, 0);
        close(master);
        EXPECT_TRUE(typed) << "no prompt " << prompt << " in: " << out;
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "PROMPT not restored";
        EXPECT_TRUE(std::filesystem::is_empty(tmp)) << "generated files left behind";
        return out;
    }
    // The modes of the generated directory and files, as the shell sees them.
    static std::string modes_command() {
        return "find \"$TMPDIR\" -mindepth 1 -printf 'mode %m %f\\n'; "
               "echo \"vars ${ENV-none} ${ZDOTDIR-none}\"\n";
    }
};

bool installed(const char *path) {
    return access(path, X_OK) == 0;
}

TEST_F(HostShell, BashReadsTheUsersBashrcThenMarksThePrompt) {
    write_file(home / ".bashrc", "PS1='user> '\n");
    const std::string out = session("/bin/bash", "[RP] user> ", modes_command());
    EXPECT_NE(out.find("mode 700"), std::string::npos) << out;
    EXPECT_NE(out.find("mode 600"), std::string::npos) << out;
    EXPECT_EQ(out.find("mode 6", out.find("mode 600") + 1), std::string::npos) << "one file";
    EXPECT_NE(out.find("vars none none"), std::string::npos) << out;
}

TEST_F(HostShell, ShAndDashReadTheUsersEnvFileThenMarkThePrompt) {
    write_file(home / ".shrc", "PS1='user> '\n");
    for (const char *shell : {"/bin/sh", "/bin/dash"}) {
        SCOPED_TRACE(shell);
        if (!installed(shell)) continue;
        const std::string out =
            session(shell, "[RP] user> ", modes_command(), {{"ENV", home / ".shrc"}});
        EXPECT_NE(out.find("mode 700"), std::string::npos) << out;
        EXPECT_NE(out.find("mode 600"), std::string::npos) << out;
        // The shell's children see the user's own ENV again.
        EXPECT_NE(out.find("vars " + home / ".shrc" + " none"), std::string::npos) << out;
    }
    // Without an ENV of the user's: the shell's own prompt ($ or #), marked.
    if (installed("/bin/dash")) {
        const std::string out = session("/bin/dash", "[RP] ", "");
        const size_t at = out.find("[RP] ");
        ASSERT_NE(at, std::string::npos);
        EXPECT_TRUE(out.compare(at, 7, "[RP] $ ") == 0 || out.compare(at, 7, "[RP] # ") == 0)
            << out;
    }
}

TEST_F(HostShell, ZshReadsTheUsersFilesThenMarksThePrompt) {
    if (!installed("/bin/zsh") && !installed("/usr/bin/zsh"))
        SKIP_FOR_WANT_OF_TOOL() << "zsh not installed";
    const std::string zsh = installed("/bin/zsh") ? "/bin/zsh" : "/usr/bin/zsh";
    write_file(home / ".zshenv", "user_env=read\n");
    write_file(home / ".zshrc", "PS1=\"user$user_env> \"\n");
    std::string out = session(zsh, "[RP] userread> ", modes_command());
    EXPECT_NE(out.find("mode 700"), std::string::npos) << out;
    EXPECT_NE(out.find("vars none none"), std::string::npos) << "ZDOTDIR is the user's again";
    // The user's ZDOTDIR is kept; PROMPT from the environment (zsh's other
    // name for PS1) is not taken for the user's prompt.
    std::filesystem::create_directory(home / "z");
    write_file(home / "z/.zshrc", "echo own-zdotdir\n");
    out = session(zsh, "[RP] ", "echo \"z=$ZDOTDIR\"\n", {{"ZDOTDIR", home / "z"}});
    EXPECT_NE(out.find("own-zdotdir"), std::string::npos) << out;
    EXPECT_NE(out.find("z=" + home / "z"), std::string::npos) << out;
    EXPECT_EQ(out.find("$p$g"), std::string::npos) << out;
}

TEST_F(HostShell, FilesThatCannotBeMadeLeaveTheShellUnmarked) {
    // TMPDIR names no directory: no files, the shell runs all the same.
    write_file(home / ".bashrc", "PS1='user> '\n");
    const std::string out =
        session("/bin/bash", "user> ", "echo ran\n", {{"TMPDIR", home / "missing"}});
    EXPECT_EQ(out.find("[RP] user> "), std::string::npos) << out;
    EXPECT_NE(out.find("ran"), std::string::npos);
    // The directory is made but no file can be written (no room): the
    // directory goes again.
    const std::string full = session("/bin/bash", "user> ", "echo ran\n", {}, [] {
        signal(SIGXFSZ, SIG_IGN);
        const rlimit none{0, 0};
        setrlimit(RLIMIT_FSIZE, &none);
    });
    EXPECT_EQ(full.find("[RP] user> "), std::string::npos) << full;
}

} // namespace
