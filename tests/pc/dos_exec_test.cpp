// Child programs and the command interpreter: argument vectors that no
// shell reads, exit codes, lookup without regard to case.
#include "dos_fixture.h"
#include "pc/dos.h"

#include <cerrno>
#include <csignal>
#include <filesystem>

namespace fs = std::filesystem;

using DosExec = DosTest;

namespace {

void write_script(const std::string &path, const std::string &body, bool run_bit = true) {
    write_file(path, body);
    fs::permissions(path, run_bit ? fs::perms::owner_all
                                  : fs::perms::owner_read | fs::perms::owner_write);
}

// A child that writes each argument on its own line to ARGS.OUT beside it.
std::string args_script(const TempDir &t) {
    std::string path = t / "MDRIVER.COM";
    write_script(path, "#!/bin/sh\nfor a in \"$@\"; do printf '%s\\n' \"$a\"; done > '" +
                           (t / "ARGS.OUT") + "'\nexit 0\n");
    return path;
}

} // namespace

TEST_F(DosExec, ArgumentsArrivePlainAndUnread) {
    std::string prog = args_script(t);
    fs::current_path(t.path);
    const std::string tail = " 9:05 09:35  09:35 /Q /G /r:rushpoll.dat\t;rm -f ARGS.OUT ; "
                             "$(touch PWNED) `touch PWNED2` \"two words\" 'x' | * && > $HOME  ";
    ASSERT_EQ(dos_spawn(prog, prog, tail), 0);
    EXPECT_EQ(read_file(t / "ARGS.OUT"),
              "9:05\n09:35\n09:35\n/Q\n/G\n/r:rushpoll.dat\n;rm\n-f\nARGS.OUT\n;\n$(touch\n"
              "PWNED)\n`touch\nPWNED2`\n\"two\nwords\"\n'x'\n|\n*\n&&\n>\n$HOME\n");
    EXPECT_FALSE(fs::exists(t / "PWNED"));
    EXPECT_FALSE(fs::exists(t / "PWNED2"));
    // An empty tail: no arguments at all.
    ASSERT_EQ(dos_spawn(prog, prog, "   "), 0);
    EXPECT_EQ(read_file(t / "ARGS.OUT"), "");
}

TEST_F(DosExec, ProgramNameIsArgvZero) {
    // sh -c without further words takes $0 from its own argv[0].
    EXPECT_EQ(dos_spawn("/bin/sh", "C:\\GT\\MDRIVER.COM", "-c exit$IFS${#0}"), 17);
}

TEST_F(DosExec, ExitCodesArriveWhole) {
    for (int code : {0, 1, 3, 254, 255}) {
        std::string prog = t / "EXIT.COM";
        write_script(prog, "#!/bin/sh\nexit " + std::to_string(code) + "\n");
        EXPECT_EQ(dos_spawn(prog, "EXIT.COM", ""), code);
    }
    // A child killed by a signal never looks like 255 (mail received).
    std::string prog = t / "KILLED.COM";
    write_script(prog, "#!/bin/sh\nkill -TERM $$\nsleep 5\n");
    EXPECT_EQ(dos_spawn(prog, "KILLED.COM", ""), 128 + SIGTERM);
}

TEST_F(DosExec, ProgramsThatCannotStart) {
    write_script(t / "MDRIVER.COM", "#!/bin/sh\nexit 0\n", false);
    errno = 0;
    EXPECT_EQ(dos_spawn(t / "MDRIVER.COM", "MDRIVER.COM", ""), -1);
    EXPECT_EQ(errno, EACCES);
    EXPECT_EQ(dos_spawn(t / "MDIST.COM", "MDIST.COM", ""), -1);
    EXPECT_EQ(errno, ENOENT);
    EXPECT_EQ(dos_spawn(t.path, "dir", ""), -1);
    EXPECT_EQ(errno, EACCES);
    write_script(t / "NOINTERP.COM", "#!/nonexistent/interpreter\n");
    EXPECT_EQ(dos_spawn(t / "NOINTERP.COM", "NOINTERP.COM", ""), -1);
    EXPECT_EQ(errno, ENOENT);
}

TEST_F(DosExec, FoundWithoutRegardToCaseAndRunFromTheDosPath) {
    fs::create_directories(t / "gt");
    write_script(t / "gt/mdriver.com", "#!/bin/sh\nexit 42\n");
    setenv("RUSHPOLL_DRIVE_C", t.path.c_str(), 1);
    EXPECT_EQ(dos_spawn("C:\\GT\\MDRIVER.COM", "C:\\GT\\MDRIVER.COM", ""), 42);
    // A run bit without "#!": the host's shell reads it, as exec does.
    write_script(t / "gt/plain.com", "exit 7\n");
    EXPECT_EQ(dos_spawn("C:\\GT\\PLAIN.COM", "PLAIN.COM", ""), 7);
}

TEST_F(DosExec, ChildrenInheritTheEnvironment) {
    std::string prog = t / "ENV.COM";
    write_script(prog,
                 "#!/bin/sh\nprintf '%s' \"${RP_TEST_VAR-unset}\" > '" + (t / "ENV.OUT") + "'\n");
    ASSERT_EQ(dos_putenv("RP_TEST_VAR=$p$g[RP] "), 0);
    ASSERT_EQ(dos_spawn(prog, "ENV.COM", ""), 0);
    EXPECT_EQ(read_file(t / "ENV.OUT"), "$p$g[RP] ");
    ASSERT_EQ(dos_putenv("RP_TEST_VAR="), 0);
    ASSERT_EQ(dos_spawn(prog, "ENV.COM", ""), 0);
    EXPECT_EQ(read_file(t / "ENV.OUT"), "unset");
}

namespace {
volatile std::sig_atomic_t g_interrupts = 0;
void on_interrupt(int) {
    g_interrupts = g_interrupts + 1;
}
} // namespace

TEST_F(DosExec, InterruptsGoToTheChildOnly) {
    std::string prog = t / "INT.COM";
    write_script(prog, "#!/bin/sh\nkill -INT $PPID\nkill -QUIT $PPID\nexit 4\n");
    struct sigaction mine {
    }, old{}, after{};
    mine.sa_handler = on_interrupt;
    sigemptyset(&mine.sa_mask);
    sigaction(SIGINT, &mine, &old);
    g_interrupts = 0;
    EXPECT_EQ(dos_spawn(prog, "INT.COM", ""), 4); // and we are still here
    sigaction(SIGINT, &old, &after);
    EXPECT_EQ(g_interrupts, 0);                 // ignored while the child ran
    EXPECT_EQ(after.sa_handler, &on_interrupt); // and the handler put back
}

TEST_F(DosExec, CommandInterpreterFindsBatchFilesInCwdThenPath) {
    fs::create_directories(t / "gt");
    fs::create_directories(t / "bin");
    fs::create_directories(t / "elsewhere");
    // No run bit: run through /bin/sh with its arguments as plain words.
    write_script(t / "gt/g_unpak.bat",
                 "for a in \"$@\"; do printf '%s\\n' \"$a\"; done > UNPAK.OUT\nexit 7\n", false);
    write_script(t / "bin/G_Unpak.Bat", "#!/bin/sh\nexit 8\n");
    setenv("PATH", ("/nonexistent::" + (t / "bin") + ":/usr/bin:/bin").c_str(), 1);

    fs::current_path(t / "gt");
    EXPECT_EQ(dos_system("G_UNPAK.BAT"), 7); // the current directory first
    EXPECT_EQ(read_file(t / "gt/UNPAK.OUT"), "");
    EXPECT_EQ(dos_system("  g_unpak.bat a;b $(touch PWNED) \"q\"  "), 7);
    EXPECT_EQ(read_file(t / "gt/UNPAK.OUT"), "a;b\n$(touch\nPWNED)\n\"q\"\n");
    EXPECT_FALSE(fs::exists(t / "gt/PWNED"));
    EXPECT_EQ(dos_system("G_UNPAK"), 7); // ".BAT" tried for a bare name

    fs::current_path(t / "elsewhere");
    EXPECT_EQ(dos_system("G_UNPAK.BAT"), 8); // then along PATH
    EXPECT_EQ(dos_system(t.path + "\\GT\\G_UNPAK.BAT"), 7);
    errno = 0;
    EXPECT_EQ(dos_system("NOSUCH.BAT"), -1);
    EXPECT_EQ(errno, ENOENT);
    EXPECT_EQ(dos_system(""), -1);
    // A directory of that name is no command.
    fs::create_directories(t / "elsewhere/G_UNPAK");
    EXPECT_EQ(dos_system("g_unpak"), 8);
}

TEST_F(DosExec, ComspecIsTheUsersShell) {
    unsetenv("SHELL");
    EXPECT_EQ(dos_comspec(), "/bin/sh");
    std::string shell = t / "myshell";
    write_script(shell,
                 "#!/bin/sh\nprintf '%s|' \"$0\" \"$@\" > '" + (t / "SHELL.OUT") + "'\nexit 9\n");
    setenv("SHELL", shell.c_str(), 1);
    setenv("COMSPEC", "C:\\COMMAND.COM", 1);
    EXPECT_EQ(dos_comspec(), shell);
    EXPECT_EQ(dos_system("COMMAND.COM"), 9);
    EXPECT_EQ(read_file(t / "SHELL.OUT"), shell + "|");
    EXPECT_EQ(dos_system("command"), 9);
    EXPECT_EQ(dos_spawn(dos_comspec(), "COMMAND.COM", ""), 9);
    unsetenv("COMSPEC");
}
