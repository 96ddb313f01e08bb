// Child programs and the command interpreter: argument vectors that no
// shell reads, exit codes, lookup without regard to case.
#include "pc/dos/dos.h"
#include "pc/exec/dos_exec.h"
#include "pc/exec/dosbox.h"
#include "pc/exec/dosbox_helper.h"
#include "pc/exec/run_signals.h"
#include "pc/face/transcript.h"
#include "tests/pc/dos/dos_fixture.h"

#include <cerrno>
#include <csignal>
#include <filesystem>
#include <functional>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

namespace fs = std::filesystem;

// A test that arms the run's signals leaves them as they were for the next.
class DosExec : public DosTest {
  protected:
    // GoogleTest destroys the fixture even when an ASSERT has ended the test early, so the signals
    // are put back on that way out too.
    ~DosExec() override { run_signals_forget_(); }
};

namespace {

// The permissions are replaced, not added to: a path written before with the run bit loses it when
// run_bit is false. The file has to exist first, since fs::permissions throws on a missing path.
void write_script(const std::string &path, const std::string &body, bool run_bit = true) {
    write_file(path, body);
    fs::permissions(path, run_bit ? fs::perms::owner_all
                                  : fs::perms::owner_read | fs::perms::owner_write);
}

// A child that writes each argument on its own line to ARGS.OUT beside it.
std::string args_script(const TempDir &t) {
    // The redirection stands on the whole loop, so ARGS.OUT is emptied even when there is no
    // argument. That is how a second run without arguments reads as "" and not as what the first
    // one left.
    std::string path = t / "MDRIVER.COM";
    write_script(path, "#!/bin/sh\nfor a in \"$@\"; do printf '%s\\n' \"$a\"; done > '" +
                           (t / "ARGS.OUT") + "'\nexit 0\n");
    return path;
}

} // namespace

// The tail is cut at blanks and tabs and nothing else is read in it. Quotes stay as characters, so
// "two words" arrives as two arguments, each with one quote mark, and two blanks together make no
// empty argument.
TEST_F(DosExec, ArgumentsArrivePlainAndUnread) {
    std::string prog = args_script(t);
    // Had a shell read the tail, its touch commands would leave their files in the current
    // directory, so that has to be the directory looked at below.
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
    // 254 and 255 are the codes a signed byte would turn into -2 and -1, and -1 is what dos_spawn
    // returns for a program that did not start.
    for (int code : {0, 1, 3, 254, 255}) {
        std::string prog = t / "EXIT.COM";
        write_script(prog, "#!/bin/sh\nexit " + std::to_string(code) + "\n");
        EXPECT_EQ(dos_spawn(prog, "EXIT.COM", ""), code);
    }
    // A child killed by a signal never looks like 255 (mail received).
    std::string prog = t / "KILLED.COM";
    // The shell dies of its own signal; the sleep is reached only if the signal did not end it,
    // and the exit code would then be wrong.
    write_script(prog, "#!/bin/sh\nkill -TERM $$\nsleep 5\n");
    // 128 + 15 = 143, the form shells use for a death by signal.
    EXPECT_EQ(dos_spawn(prog, "KILLED.COM", ""), 128 + SIGTERM);
}

// Each refusal is -1 with the reason in errno. The expected values alternate between EACCES and
// ENOENT, so one left over from the call before would not pass for the next.
TEST_F(DosExec, ProgramsThatCannotStart) {
    // The file has a "#!" line but no run bit: it is refused with EACCES, and the missing bit is
    // not worked around by giving the script to a shell.
    write_script(t / "MDRIVER.COM", "#!/bin/sh\nexit 0\n", false);
    errno = 0;
    EXPECT_EQ(dos_spawn(t / "MDRIVER.COM", "MDRIVER.COM", ""), -1);
    EXPECT_EQ(errno, EACCES);
    EXPECT_EQ(dos_spawn(t / "MDIST.COM", "MDIST.COM", ""), -1);
    EXPECT_EQ(errno, ENOENT);
    EXPECT_EQ(dos_spawn(t.path, "dir", ""), -1);
    EXPECT_EQ(errno, EACCES);
    // This file exists and may be run. ENOENT is what exec reports when the interpreter on the
    // "#!" line is missing.
    write_script(t / "NOINTERP.COM", "#!/nonexistent/interpreter\n");
    EXPECT_EQ(dos_spawn(t / "NOINTERP.COM", "NOINTERP.COM", ""), -1);
    EXPECT_EQ(errno, ENOENT);
}

TEST_F(DosExec, FoundWithoutRegardToCaseAndRunFromTheDosPath) {
    fs::create_directories(t / "gt");
    write_script(t / "gt/mdriver.com", "#!/bin/sh\nexit 42\n");
    // Drive C is the temporary directory, so C:\GT\MDRIVER.COM has to lead to gt/mdriver.com below
    // it, with both the directory and the file in another case.
    setenv("RUSHPOLL_DRIVE_C", t.path.c_str(), 1);
    EXPECT_EQ(dos_spawn("C:\\GT\\MDRIVER.COM", "C:\\GT\\MDRIVER.COM", ""), 42);
}

TEST_F(DosExec, ChildrenInheritTheEnvironment) {
    std::string prog = t / "ENV.COM";
    // ${RP_TEST_VAR-unset} without a colon gives "unset" only for a variable that does not exist.
    // One that is set but empty would print nothing, so the two can be told apart.
    write_script(prog,
                 "#!/bin/sh\nprintf '%s' \"${RP_TEST_VAR-unset}\" > '" + (t / "ENV.OUT") + "'\n");
    ASSERT_EQ(dos_putenv("RP_TEST_VAR=$p$g[RP] "), 0);
    ASSERT_EQ(dos_spawn(prog, "ENV.COM", ""), 0);
    EXPECT_EQ(read_file(t / "ENV.OUT"), "$p$g[RP] ");
    // As with SET in DOS, a name with nothing after the "=" takes the variable away; it does not
    // leave an empty one.
    ASSERT_EQ(dos_putenv("RP_TEST_VAR="), 0);
    ASSERT_EQ(dos_spawn(prog, "ENV.COM", ""), 0);
    EXPECT_EQ(read_file(t / "ENV.OUT"), "unset");
}

namespace {
// volatile sig_atomic_t is the type a signal handler may write while the rest of the program reads
// it.
volatile std::sig_atomic_t g_interrupts = 0;
void on_interrupt(int) {
    g_interrupts = g_interrupts + 1;
}
} // namespace

// dos_spawn has to ignore SIGINT and SIGQUIT in the parent while it waits, then put back the
// handlers it found. No handler is set here for SIGQUIT, whose default action would end the whole
// test program.
TEST_F(DosExec, InterruptsGoToTheChildOnly) {
    std::string prog = t / "INT.COM";
    write_script(prog, "#!/bin/sh\nkill -INT $PPID\nkill -QUIT $PPID\nexit 4\n");
    struct sigaction mine {
    }, old{}, after{};
    mine.sa_handler = on_interrupt;
    sigemptyset(&mine.sa_mask);
    // The handler goes in before the start, so that dos_spawn has something other than the default
    // to save and put back.
    sigaction(SIGINT, &mine, &old);
    g_interrupts = 0;
    EXPECT_EQ(dos_spawn(prog, "INT.COM", ""), 4); // and we are still here
    // One call does two things: it restores the handler from before the test and hands out, in
    // after, the one dos_spawn left behind.
    sigaction(SIGINT, &old, &after);
    // Zero also rules out a signal that was merely blocked: that one would be delivered on
    // unblocking and counted.
    EXPECT_EQ(g_interrupts, 0);                 // ignored while the child ran
    EXPECT_EQ(after.sa_handler, &on_interrupt); // and the handler put back
}

// The two batch files differ in their exit codes, 7 in gt and 8 in bin, so the result tells which
// of them the lookup found.
TEST_F(DosExec, CommandInterpreterFindsBatchFilesInCwdThenPath) {
    fs::create_directories(t / "gt");
    fs::create_directories(t / "bin");
    fs::create_directories(t / "elsewhere");
    // UNPAK.OUT is a relative name, so finding it in gt also shows that the batch ran in the
    // caller's current directory.
    write_script(
        t / "gt/g_unpak.bat",
        "#!/bin/sh\nfor a in \"$@\"; do printf '%s\\n' \"$a\"; done > UNPAK.OUT\nexit 7\n");
    write_script(t / "bin/G_Unpak.Bat", "#!/bin/sh\nexit 8\n");
    // The path begins with a directory that does not exist and an empty element; the lookup has to
    // get past both to reach bin.
    setenv("PATH", ("/nonexistent::" + (t / "bin") + ":/usr/bin:/bin").c_str(), 1);

    fs::current_path(t / "gt");
    EXPECT_EQ(dos_system("G_UNPAK.BAT"), 7); // the current directory first
    EXPECT_EQ(read_file(t / "gt/UNPAK.OUT"), "");
    // Blanks around the command are dropped and the rest is split at blanks alone: a;b stays one
    // argument and $(touch PWNED) becomes two.
    EXPECT_EQ(dos_system("  g_unpak.bat a;b $(touch PWNED) \"q\"  "), 7);
    EXPECT_EQ(read_file(t / "gt/UNPAK.OUT"), "a;b\n$(touch\nPWNED)\n\"q\"\n");
    EXPECT_FALSE(fs::exists(t / "gt/PWNED"));
    EXPECT_EQ(dos_system("G_UNPAK"), 7); // ".BAT" tried for a bare name

    // This directory holds no such batch, so 7 from gt is out of reach by name and the search goes
    // on to G_Unpak.Bat in bin.
    fs::current_path(t / "elsewhere");
    EXPECT_EQ(dos_system("G_UNPAK.BAT"), 8); // then along PATH
    // A host path with DOS separators at its end: the backslashes count as separators and GT
    // matches gt. The explicit path wins over both the current directory and PATH.
    EXPECT_EQ(dos_system(t.path + "\\GT\\G_UNPAK.BAT"), 7);
    errno = 0;
    EXPECT_EQ(dos_system("NOSUCH.BAT"), -1);
    EXPECT_EQ(errno, ENOENT);
    EXPECT_EQ(dos_system(""), -1);
    // A directory of that name is no command.
    fs::create_directories(t / "elsewhere/G_UNPAK");
    // The directory G_UNPAK in the current directory matches the bare name, yet is passed over;
    // the search goes on and finds the batch in bin, hence 8.
    EXPECT_EQ(dos_system("g_unpak"), 8);
}

// The interpreter comes from SHELL, with /bin/sh when that is unset. COMSPEC is set to a DOS path
// below and must make no difference.
TEST_F(DosExec, ComspecIsTheUsersShell) {
    unsetenv("SHELL");
    EXPECT_EQ(dos_comspec(), "/bin/sh");
    std::string shell = t / "myshell";
    // Each word is followed by "|", so a start without arguments leaves just the shell's own path
    // and one bar. Any argument added on the way would show as a second field.
    write_script(shell,
                 "#!/bin/sh\nprintf '%s|' \"$0\" \"$@\" > '" + (t / "SHELL.OUT") + "'\nexit 9\n");
    setenv("SHELL", shell.c_str(), 1);
    setenv("COMSPEC", "C:\\COMMAND.COM", 1);
    EXPECT_EQ(dos_comspec(), shell);
    EXPECT_EQ(dos_system("COMMAND.COM"), 9);
    EXPECT_EQ(read_file(t / "SHELL.OUT"), shell + "|");
    // The name is taken in either case and without its extension, and stands for the user's shell,
    // not for a file to look up.
    EXPECT_EQ(dos_system("command"), 9);
    EXPECT_EQ(dos_spawn(dos_comspec(), "COMMAND.COM", ""), 9);
    unsetenv("COMSPEC");
}

// DOS programs go to DOSBox. A stand-in DOSBox records its command line,
// its environment and the batch it was given, talks on both streams, and
// writes FAKE_RC as the exit code unless FAKE_RC is unset.
class DosboxStart : public DosExec {
  protected:
    // As a member this is set up before the constructor's body changes any of these variables. A
    // test that sets a further variable has to add it here, or the value reaches the tests that
    // follow.
    SavedEnv more_{{"GTPATH", "PROMPT", "RUSHPOLL_DOSBOX", "RUSHPOLL_DOSBOX_CONF",
                    "RUSHPOLL_DOS_ENV", "RUSHPOLL_DOSBOX_WINDOW", "FAKE_OUT", "FAKE_RC", "FAKE_RES",
                    "FAKE_SCR", "FAKE_HELPER", "FAKE_SAY", "SDL_VIDEODRIVER", "DISPLAY",
                    "WAYLAND_DISPLAY", "TMPDIR", "RP_BAD_VAR"}};
    // Where fakebox leaves its records. It lies outside the scratch directory, which is removed
    // after a start and could not be read any more.
    std::string rec;

    // Sets up a start that succeeds: fakebox in place, exit code 0, no screen, no odd message,
    // drive C current. The tests then change the one thing they are about.
    DosboxStart() {
        rec = t / "rec";
        fs::create_directories(rec);
        // The script finds the scratch directory in its own arguments: sed matches MOUNT, a letter
        // and a quoted path, so "MOUNT -u Y" is passed over. FAKE_RES is written after FAKE_RC and
        // replaces it when both are set. The script itself ends with 0, so a program's exit code
        // can come only from RUSHRUN.RES.
        write_script(
            t / "fakebox",
            "#!/bin/sh\nfor a in \"$@\"; do printf '%s\\n' \"$a\"; done > \"$FAKE_OUT/ARGV\"\n"
            "env > \"$FAKE_OUT/ENV\"\necho dosbox chatter\necho more chatter >&2\n"
            "[ -z \"$FAKE_SAY\" ] || printf '%s\\r\\n' \"$FAKE_SAY\"\n"
            "dir=$(printf '%s\\n' \"$@\" | sed -n 's/^MOUNT [A-Z] \"\\(.*\\)\"$/\\1/p')\n"
            "printf '%s' \"$dir\" > \"$FAKE_OUT/DIR\"\n"
            "cp \"$dir/RUSHPOLL.BAT\" \"$FAKE_OUT/BATCH\"\n"
            "cp \"$dir/RUSHRUN.ARG\" \"$FAKE_OUT/ARGS\"\n"
            "cmp -s \"$dir/RUSHRUN.COM\" \"$FAKE_HELPER\" && touch \"$FAKE_OUT/HELPER\"\n"
            "[ -z \"$FAKE_SCR\" ] || cp \"$FAKE_SCR\" \"$dir/RUSHRUN.SCR\"\n"
            "[ -z \"${FAKE_RC+x}\" ] || printf 'R %s 0\\r\\n' \"$FAKE_RC\" > "
            "\"$dir/RUSHRUN.RES\"\n"
            "[ -z \"$FAKE_RES\" ] || printf '%s\\r\\n' \"$FAKE_RES\" > \"$dir/RUSHRUN.RES\"\n"
            "exit 0\n");
        // The size is given because the helper is binary: a string made from the pointer alone
        // would end at the first zero byte. fakebox compares this copy with the RUSHRUN.COM it was
        // handed.
        write_file(t / "helper.com",
                   std::string(reinterpret_cast<const char *>(DOSBOX_HELPER), DOSBOX_HELPER_SIZE));
        setenv("FAKE_HELPER", (t / "helper.com").c_str(), 1);
        unsetenv("FAKE_SCR");
        unsetenv("FAKE_RES");
        unsetenv("FAKE_SAY");
        setenv("RUSHPOLL_DOSBOX", (t / "fakebox").c_str(), 1);
        setenv("FAKE_OUT", rec.c_str(), 1);
        // With FAKE_RC unset no result file is written at all, which is how the tests play a
        // DOSBox that ends without an answer.
        setenv("FAKE_RC", "0", 1);
        unsetenv("RUSHPOLL_DOSBOX_CONF");
        unsetenv("RUSHPOLL_DOS_ENV");
        unsetenv("RUSHPOLL_DOSBOX_WINDOW");
        // A PROMPT from the developer's shell would be handed on to DOS and turn up in the
        // argument strings compared below.
        unsetenv("PROMPT");
        unsetenv("TMPDIR");
        // The board: drive C with a blank in its name, GT Power in C:\GT.
        fs::create_directories(t / "my bbs/gt");
        setenv("RUSHPOLL_DRIVE_C", (t / "my bbs").c_str(), 1);
        setenv("GTPATH", "C:\\GT\\", 1);
        dos_setdisk(2);
    }
    // Puts a program into GT Power's directory without the run bit and gives back its host path.
    // With neither a run bit nor a "#!" line the host cannot start it, so its name sends it to
    // DOSBox.
    std::string dos_prog(const std::string &name,
                         const std::string &body = "\xb8\x00\x4c\xcd\x21") {
        write_script(t / ("my bbs/gt/" + name), body, false);
        return t / ("my bbs/gt/" + name);
    }
    // The batch as far as its mounts: what follows is always the same.
    std::string batch_head() const {
        // If the batch has no CLS line, find gives npos and the whole text comes back, so the
        // comparison fails with everything shown.
        std::string b = read_file(rec + "/BATCH");
        return b.substr(0, b.find("CLS\r\n"));
    }
    // The helper's arguments as "dir|program|tail|NAME=value|...", with
    // "|check:<file>" after the program for a file that must be there.
    std::string helper_args() const {
        // RUSHRUN.ARG holds three strings ended by a zero byte (directory, program, file to
        // check), then the tail as a length byte, its text and a carriage return, then NAME=value
        // strings up to an empty one. A malformed file gives "?" in the result instead of a read
        // past its end.
        const std::string a = read_file(rec + "/ARGS");
        size_t i = 0;
        // Takes the text up to the next zero byte and steps over it. Without one it moves to the
        // end, so the callers' loops stop.
        auto field = [&] {
            const size_t e = a.find('\0', i);
            if (e == std::string::npos) {
                i = a.size();
                return std::string("?");
            }
            std::string f = a.substr(i, e - i);
            i = e + 1;
            return f;
        };
        std::string out = field();
        out += "|" + field();
        const std::string check = field();
        if (!check.empty()) out += "|check:" + check;
        if (i >= a.size()) return "?";
        // Through unsigned char, since a length above 127 would otherwise turn negative where char
        // is signed and become a huge size_t.
        const size_t len = static_cast<unsigned char>(a[i]);
        // The tail takes the length byte, len characters and the carriage return. With i = 10 and
        // len = 3 the text is at 11 to 13, the return at 14 and the next field at 15, which is i +
        // 2 + len. The bound is tested first, so a[i + 1 + len] exists when it is read.
        if (i + 2 + len > a.size() || a[i + 1 + len] != '\r') return "?";
        out += "|" + a.substr(i + 1, len);
        i += 2 + len;
        // An empty string, seen as a zero byte where a name should begin, ends the environment.
        while (i < a.size() && a[i] != '\0')
            out += "|" + field();
        return out;
    }
    // A letter is freed before it is mounted, in case the configuration already uses it. The path
    // is quoted for the blank in "my bbs"; a caller expecting a "%" has to pass it doubled.
    std::string mount(char l, const std::string &dir) const {
        return std::string("MOUNT -u ") + l + "\r\nMOUNT " + l + " \"" + dir + "\"\r\n";
    }
};

// The contents decide before the name does: a "#!" line or a host binary with the run bit starts
// directly even as .COM. A result of 6 means the marker script ran on the host, and -1 means that
// nothing ran.
TEST_F(DosboxStart, WhichWayAChildStarts) {
    // Host executables start directly whatever their name; DOS names that
    // are no host executable go to DOSBox; anything else is refused and
    // never reaches a shell.
    const std::string marker = "touch '" + (t / "RAN") + "'\nexit 6\n";
    // A real host binary under a DOS name. Its body in the table is empty, which tells the loop
    // not to write over it.
    fs::copy_file("/bin/true", t / "my bbs/gt/ELF.COM");
    struct Case {
        const char *name;
        std::string body;
        bool run_bit;
        int result;
        bool dosbox;
    } cases[] = {
        {"SCRIPT.COM", "#!/bin/sh\n" + marker, true, 6, false},
        {"ELF.COM", "", true, 0, false},
        {"MDRIVER.COM", "\xb8\x00\x4c\xcd\x21", false, 0, true},
        {"MDIST.EXE", "MZ", true, 0, true},
        {"G_UNPAK.BAT", "@echo off\r\n" + marker, true, 0, true},
        {"g_unpak.bat", "@echo off\r\n" + marker, false, 0, true},
        {"RUN.SH", marker, true, -1, false},
        {"NOTES.TXT", marker, true, -1, false},
        {"PLAIN", marker, true, -1, false},
    };
    for (const Case &c : cases) {
        if (!c.body.empty())
            write_script(t / ("my bbs/gt/" + std::string(c.name)), c.body, c.run_bit);
        // Both traces of the case before are removed, or a start that did nothing would seem to
        // have happened.
        fs::remove(rec + "/ARGV");
        fs::remove(t / "RAN");
        errno = 0;
        const std::string dos = std::string("C:\\GT\\") + c.name;
        EXPECT_EQ(dos_spawn(dos, dos, ""), c.result) << c.name;
        // Kept at once, since the file checks that follow may change errno.
        const int err = errno;
        EXPECT_EQ(fs::exists(rec + "/ARGV"), c.dosbox) << c.name;
        // For the batch files this shows that their "touch" line was not run by a host shell,
        // although one of them has the run bit.
        EXPECT_EQ(fs::exists(t / "RAN"), c.result == 6) << c.name;
        if (c.result == -1) {
            // ENOEXEC is the kernel's answer to a file in no known format. Some exec functions of
            // the C library meet it by running the file with /bin/sh, which must not happen here.
            EXPECT_EQ(err, ENOEXEC) << c.name;
        }
        // The command interpreter decides the same way.
        fs::remove(rec + "/ARGV");
        EXPECT_EQ(dos_system(dos), c.result) << c.name;
        EXPECT_EQ(fs::exists(rec + "/ARGV"), c.dosbox) << c.name;
    }
}

TEST_F(DosboxStart, DrivesEnvironmentAndProgramLine) {
    // The mounts carry the resolved path, so the expected text has to go through canon too; a
    // temporary directory reached by a link would otherwise not compare equal.
    const std::string root = canon(t / "my bbs");
    dos_prog("MDRIVER.COM");
    setenv("PROMPT", "$p$g", 1);
    // Values arrive exactly, "%", trailing blanks and pipes too; one DOS
    // cannot hold (a line end) is left out, and says so.
    setenv("RP_TEST_VAR", "50%OFF %PATH% %1 a|b>c  ", 1);
    setenv("RP_BAD_VAR", "a\nb", 1);
    // Names may be separated by a comma, a blank or a semicolon. NOT_SET is in the list but not in
    // the environment and is passed over without a message, as the comparison of the whole of
    // stderr shows.
    setenv("RUSHPOLL_DOS_ENV", "RP_TEST_VAR, NOT_SET;RP_BAD_VAR", 1);
    // The program can now be reached as C:\GT\MDRIVER.COM and as D:\MDRIVER.COM. D covers more of
    // the path and is chosen, while GTPATH keeps the DOS spelling it was given.
    setenv("RUSHPOLL_DRIVE_D", (t / "my bbs/gt").c_str(), 1);
    // Unlike a host start, a DOS start does not split the tail: the blanks at both ends and the
    // doubled one inside have to arrive as they are.
    const std::string tail = " 9:05 09:35 09:35 /Q /CC /OW /G /r:rushpoll.dat  /ZE /L20 ";
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    EXPECT_EQ(dos_spawn("C:\\GT\\MDRIVER.COM", "C:\\GT\\MDRIVER.COM", tail), 0);
    const std::string err = testing::internal::GetCapturedStderr();
    const std::string out = testing::internal::GetCapturedStdout();
    // Mapped drives are mounted whole; the program is named on the drive that
    // reaches it by the longest way in, here D.
    EXPECT_EQ(read_file(rec + "/BATCH"), "@ECHO OFF\r\nZ:\r\n" + mount('C', root) +
                                             mount('D', root + "/gt") +
                                             "CLS\r\nY:\r\nRUSHRUN.COM\r\n");
    EXPECT_EQ(helper_args(),
              "C:\\|D:\\MDRIVER.COM|" + tail +
                  "|GTPATH=C:\\GT\\|PROMPT=$p$g|RP_TEST_VAR=50%OFF %PATH% %1 a|b>c  ");
    // fakebox makes this mark only when RUSHRUN.COM is byte for byte the built-in helper.
    EXPECT_TRUE(fs::exists(rec + "/HELPER"));

    // A batch file runs in DOSBox's command interpreter, once DOS has found it.
    dos_prog("G_UNPAK.BAT", "@ECHO OFF\r\n");
    unsetenv("RUSHPOLL_DOS_ENV");
    testing::internal::CaptureStdout();
    // A batch is no program DOS can load, so COMMAND.COM is started with /C and the batch in front
    // of the caller's tail. The batch is also named as the file to check, since the program itself
    // is now COMMAND.COM.
    EXPECT_EQ(dos_system("C:\\GT\\G_UNPAK.BAT /x"), 0);
    testing::internal::GetCapturedStdout();
    EXPECT_EQ(helper_args(), "C:\\|Z:\\COMMAND.COM|check:D:\\G_UNPAK.BAT| /C D:\\G_UNPAK.BAT "
                             "/x|GTPATH=C:\\GT\\|PROMPT=$p$g");
    EXPECT_EQ(err, "Rushpoll: " + root +
                       "/gt/MDRIVER.COM: RP_BAD_VAR is left out of the DOS "
                       "environment: DOS cannot hold its value\n");
    // DOSBox: headless, no personal configuration, the scratch drive Y, the
    // batch called, then exit.
    const std::string dir = read_file(rec + "/DIR");
    // These are the records of the second start, the batch, as is the scratch directory in DIR.
    // The whole list is compared, so an added option or a changed order shows up.
    EXPECT_EQ(read_file(rec + "/ARGV"), "-conf\n" + dir +
                                            "/DOSBOX.CNF\n-c\nMOUNT -u Y\n-c\nMOUNT Y \"" + dir +
                                            "\"\n-c\nCALL Y:\\RUSHPOLL.BAT\n-c\nEXIT\n");
    const std::string env = read_file(rec + "/ENV");
    EXPECT_NE(env.find("SDL_VIDEODRIVER=dummy\n"), std::string::npos);
    EXPECT_NE(env.find("SDL_AUDIODRIVER=dummy\n"), std::string::npos);
    // Its chatter is in the log, never on our streams; the scratch is gone.
    EXPECT_EQ(out, "DOSBox ran D:\\MDRIVER.COM: exit code 0\n");
    const std::string log = read_file(t / "my bbs/gt/RUSHPOLL.DBX");
    // The two lines stand together because both streams of DOSBox go to the same file, in the
    // order written.
    EXPECT_NE(log.find("dosbox chatter\nmore chatter\n"), std::string::npos) << log;
    EXPECT_NE(log.find("exit code 0\n"), std::string::npos) << log;
    EXPECT_FALSE(fs::exists(dir));
}

TEST_F(DosboxStart, GtpathAndDirectoriesDosCannotReach) {
    const std::string root = canon(t / "my bbs");
    // Each level is 9 characters with its slash, so seven make 63 and five make 45, the drive not
    // counted.
    const std::string deep = "/level001/level002/level003/level004/level005/level006/level007";
    for (const char *d : {"gt", "my bbs/gt power", "my bbs/GTPOWERBOARD", "my bbs/GT%1"})
        fs::create_directories(t / d);
    fs::create_directories(root + deep);
    fs::create_directories(root + "/level001/level002/level003/level004/level005");
    // mounts is what follows the mount of C in the batch, empty when C is enough. args is the
    // whole of helper_args, with an empty field for the tail. X is the letter handed out because Y
    // holds the scratch directory and Z is DOSBox's own drive.
    struct Case {
        std::string gtpath, program, mounts, args;
    } cases[] = {
        // A host GTPATH under a mapped drive keeps its drive.
        {root + "/gt/", "C:\\GT\\MDIST.COM", "", "C:\\|C:\\GT\\MDIST.COM||GTPATH=C:\\GT\\"},
        // Under none: a letter of its own; the program is reached there too.
        {t / "gt", t / "gt/MDIST.COM", mount('X', canon(t / "gt")),
         "C:\\|X:\\MDIST.COM||GTPATH=X:\\"},
        // A directory DOS cannot spell (not an 8.3 name) is one more such,
        // in whichever form GTPATH names it.
        {root + "/gt power/", root + "/gt power/MDIST.COM", mount('X', root + "/gt power"),
         "C:\\|X:\\MDIST.COM||GTPATH=X:\\"},
        {"C:\\GT Power\\", "C:\\GT Power\\MDIST.COM", mount('X', root + "/gt power"),
         "C:\\|X:\\MDIST.COM||GTPATH=X:\\"},
        {"C:\\GTPOWERBOARD\\", "C:\\GTPOWERBOARD\\MDIST.COM", mount('X', root + "/GTPOWERBOARD"),
         "C:\\|X:\\MDIST.COM||GTPATH=X:\\"},
        // Longer than DOS takes: seven levels of eight; five still fit.
        {"C:" + deep + "/", "C:" + deep + "/MDIST.COM", mount('X', root + deep),
         "C:\\|X:\\MDIST.COM||GTPATH=X:\\"},
        {"C:\\LEVEL001\\LEVEL002\\LEVEL003\\LEVEL004\\LEVEL005\\",
         "C:\\LEVEL001\\LEVEL002\\LEVEL003\\LEVEL004\\LEVEL005\\MDIST.COM", "",
         "C:\\|C:\\LEVEL001\\LEVEL002\\LEVEL003\\LEVEL004\\LEVEL005\\MDIST.COM||"
         "GTPATH=C:\\LEVEL001\\LEVEL002\\LEVEL003\\LEVEL004\\LEVEL005\\"},
        // "%" is DOS's to spell; the batch that mounts it doubles it.
        {root + "/GT%1/", root + "/GT%1/MDIST.COM", "",
         "C:\\|C:\\GT%1\\MDIST.COM||GTPATH=C:\\GT%1\\"},
        {t / "GT%1", t / "GT%1/MDIST.COM", mount('X', canon(t / "GT%%1")),
         "C:\\|X:\\MDIST.COM||GTPATH=X:\\"},
    };
    fs::create_directories(t / "GT%1");
    for (const Case &c : cases) {
        // The table names programs in both DOS and host form; dos_host_path brings either to the
        // file that has to exist.
        write_script(dos_host_path(c.program), "\xb8\x00\x4c\xcd\x21", false);
        setenv("GTPATH", c.gtpath.c_str(), 1);
        // 255 is a result that no failure gives, as a refused start returns -1, so it also shows
        // that the program's own code came through.
        setenv("FAKE_RC", "255", 1);
        EXPECT_EQ(dos_spawn(c.program, c.program, ""), 255) << c.gtpath;
        EXPECT_EQ(batch_head(), "@ECHO OFF\r\nZ:\r\n" + mount('C', root) + c.mounts) << c.gtpath;
        EXPECT_EQ(helper_args(), c.args) << c.gtpath;
    }
    // A current directory DOS cannot spell gets a letter as well.
    setenv("GTPATH", "C:\\GT\\", 1);
    // The program and GTPATH lie on C and need no further letter. The extra mount is for the
    // current directory alone, which the helper is then given as X:\.
    fs::current_path(root + deep);
    EXPECT_EQ(dos_spawn("C:\\GT\\MDIST.COM", "C:\\GT\\MDIST.COM", ""), 255);
    EXPECT_EQ(batch_head(), "@ECHO OFF\r\nZ:\r\n" + mount('C', root) + mount('X', root + deep));
    EXPECT_EQ(helper_args(), "X:\\|C:\\GT\\MDIST.COM||GTPATH=C:\\GT\\");
}

TEST_F(DosboxStart, ExitCodesComeBackWhole) {
    dos_prog("MDRIVER.COM");
    for (const char *code : {"0", "1", "7", "254", "255"}) {
        setenv("FAKE_RC", code, 1);
        EXPECT_EQ(dos_spawn("C:\\GT\\MDRIVER.COM", "MDRIVER.COM", ""), std::atoi(code));
    }
}

// What DOSBox could not open (the modem's port a board's own DOSBox still
// holds) is said in the transcript, not only in RUSHPOLL.DBX.
TEST_F(DosboxStart, WhatDosboxCouldNotOpenIsSaid) {
    dos_prog("MDRIVER.COM");
    // fakebox prints this among its ordinary chatter, so the line has to be picked out of DOSBox's
    // output.
    setenv("FAKE_SAY", "Serial1: Modem could not open TCP port 2323.", 1);
    EXPECT_EQ(dos_spawn("C:\\GT\\MDRIVER.COM", "MDRIVER.COM", ""), 0);
    EXPECT_EQ(transcript_before_last(), "DOSBox: Serial1: Modem could not open TCP port 2323.");
    EXPECT_EQ(transcript_last(), "DOSBox ran C:\\GT\\MDRIVER.COM: exit code 0");
    EXPECT_TRUE(has(read_file(t / "my bbs/gt/RUSHPOLL.DBX"), "Modem could not open TCP port"));
    unsetenv("FAKE_SAY");
    EXPECT_EQ(dos_spawn("C:\\GT\\MDRIVER.COM", "MDRIVER.COM", ""), 0);
    // rfind with position 0 looks at the beginning alone, so this reads "does not begin with". The
    // line before the last is now the result of the first start, "DOSBox ran ...", which has no
    // colon there.
    EXPECT_NE(transcript_before_last().rfind("DOSBox: ", 0), 0u) << transcript_before_last();
}

// A link planted at RUSHPOLL.DBX: DOSBox is not started, nothing is written
// through it, and the failure says it was a link (the run ends with 12).
TEST_F(DosboxStart, APlantedLinkAtItsOutputStopsTheStart) {
    dos_prog("MDRIVER.COM");
    write_file(t / "victim", "theirs");
    // The link has the name DOSBox's output would be written to. Opening it in the usual way would
    // empty or extend the file it points to.
    fs::create_symlink(t / "victim", t / "my bbs/gt/RUSHPOLL.DBX");
    EXPECT_EQ(dos_spawn("C:\\GT\\MDRIVER.COM", "MDRIVER.COM", ""), -1);
    EXPECT_EQ(dos_exec_errno(), ELOOP);
    EXPECT_TRUE(has(dos_exec_failure(), "RUSHPOLL.DBX is a symbolic link")) << dos_exec_failure();
    EXPECT_EQ(read_file(t / "victim"), "theirs");
    EXPECT_FALSE(fs::exists(rec + "/ARGV")) << "DOSBox was started";
}

TEST_F(DosboxStart, StartsThatFail) {
    dos_prog("MDRIVER.COM");
    // what is either a word that selects a setting in the loop or, with a blank as its second
    // character, the helper's result itself, which fakebox writes out as it stands.
    struct Case {
        const char *what;
        std::string stderr_has;
    } cases[] = {
        {"missing", ": a DOS program, and DOSBox was not found: install it "
                    "(apt-get install dosbox) or name it in RUSHPOLL_DOSBOX\n"},
        {"silent",
         "DOSBox ended (status 0) without its exit code (see " + dosbox_log_path() + ")\n"},
        {"conf", "RUSHPOLL_DOSBOX_CONF names no readable file"},
        {"tail", "its command tail cannot be given to DOS"},
        // What the helper says of a start DOS refused.
        {"E 8", ": DOS could not load it (not enough memory) (see "},
        {"E 11", ": DOS could not load it (not a valid program) (see "},
        {"E 2", ": DOS found no file C:\\GT\\MDRIVER.COM (see "},
        {"C 3", ": DOS could not change to C:\\ (DOS error 3) (see "},
        {"A 0", ": its start could not be handed to DOS (see "},
    };
    for (const Case &c : cases) {
        const std::string what = c.what;
        std::string tail;
        if (what == "missing") setenv("RUSHPOLL_DOSBOX", (t / "nodosbox").c_str(), 1);
        if (what == "silent") unsetenv("FAKE_RC");
        if (what == "conf") setenv("RUSHPOLL_DOSBOX_CONF", (t / "no.conf").c_str(), 1);
        // DOS ends a command tail at a carriage return, so a tail with one inside cannot be passed
        // whole. It is refused rather than cut short.
        if (what == "tail") tail = " /r:rushpoll.dat\r\nDEL *.*";
        // "E 8" and its like have a blank at index 1; the words have a letter there. The size is
        // tested first, so the index is in range.
        if (what.size() > 1 && what[1] == ' ') {
            unsetenv("FAKE_RC");
            setenv("FAKE_RES", c.what, 1);
        }
        // Some cases fail before DOSBox runs and record no directory. Without this they would be
        // judged by the directory of the case before.
        fs::remove(rec + "/DIR");
        testing::internal::CaptureStderr();
        testing::internal::CaptureStdout();
        errno = 0;
        EXPECT_EQ(dos_spawn("C:\\GT\\MDRIVER.COM", "C:\\GT\\MDRIVER.COM", tail), -1) << what;
        EXPECT_NE(errno, 0) << what;
        const std::string err = testing::internal::GetCapturedStderr();
        EXPECT_EQ(testing::internal::GetCapturedStdout(), "") << what;
        EXPECT_NE(err.find(c.stderr_has), std::string::npos) << what << ": " << err;
        EXPECT_EQ(err.find("chatter"), std::string::npos) << what;
        // One line break means one message: the reason for a failure is not reported a second time
        // by a caller further up.
        EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1) << what;
        // Nothing of the start is left behind.
        if (fs::exists(rec + "/DIR")) {
            EXPECT_FALSE(fs::exists(read_file(rec + "/DIR"))) << what;
        }
        // Puts back what a case may have changed, so that the next one fails for its own reason
        // and not for this one's.
        setenv("RUSHPOLL_DOSBOX", (t / "fakebox").c_str(), 1);
        setenv("FAKE_RC", "0", 1);
        unsetenv("FAKE_RES");
        unsetenv("RUSHPOLL_DOSBOX_CONF");
    }
}

TEST_F(DosboxStart, TheShellStaysTheHostsAndTheConfAndWindowAreTheSysops) {
    // A DOS COMSPEC that exists is still no DOSBox start.
    dos_prog("COMMAND.COM");
    std::string shell = t / "myshell";
    write_script(shell, "#!/bin/sh\nprintf '%s|' \"$@\" > '" + (t / "SHELL.OUT") + "'\nexit 9\n");
    setenv("SHELL", shell.c_str(), 1);
    // COMMAND.COM exists in C:\GT and would go to DOSBox by its name, but the name stands for the
    // host's shell. Its tail is split into arguments as for other host programs.
    EXPECT_EQ(dos_spawn("C:\\GT\\COMMAND.COM", "COMMAND.COM", "--rcfile x"), 9);
    EXPECT_EQ(read_file(t / "SHELL.OUT"), "--rcfile|x|");
    EXPECT_FALSE(fs::exists(rec + "/ARGV"));

    dos_prog("MDIST.COM");
    write_file(t / "my.conf", "[serial]\nserial1=modem\n");
    setenv("RUSHPOLL_DOSBOX_CONF", (t / "my.conf").c_str(), 1);
    setenv("RUSHPOLL_DOSBOX_WINDOW", "1", 1);
    setenv("DISPLAY", ":0", 1);
    setenv("SDL_VIDEODRIVER", "x11", 1);
    EXPECT_EQ(dos_spawn("C:\\GT\\MDIST.COM", "MDIST.COM", ""), 0);
    // The sysop's file takes the place of the generated DOSBOX.CNF; the arguments after it stay.
    EXPECT_EQ(read_file(rec + "/ARGV").rfind("-conf\n" + (t / "my.conf") + "\n-c\n", 0), 0u);
    const std::string env = read_file(rec + "/ENV");
    EXPECT_NE(env.find("SDL_VIDEODRIVER=x11\n"), std::string::npos);
    // With a window asked for and a display present, the sound driver is left alone too, not just
    // the video driver.
    EXPECT_EQ(env.find("SDL_AUDIODRIVER=dummy"), std::string::npos);
    // Asked for, but there is no display to show it on.
    unsetenv("DISPLAY");
    // Both have to go, since either would count as a display. The window setting and
    // SDL_VIDEODRIVER=x11 are still there, so "dummy" below shows that they are overruled.
    unsetenv("WAYLAND_DISPLAY");
    EXPECT_EQ(dos_spawn("C:\\GT\\MDIST.COM", "MDIST.COM", ""), 0);
    EXPECT_NE(read_file(rec + "/ENV").find("SDL_VIDEODRIVER=dummy\n"), std::string::npos);
}

TEST_F(DosboxStart, RefusedBeforeDosboxStarts) {
    dos_prog("MDRIVER.COM");
    // LONGNAME12 has ten characters before the dot, two more than an 8.3 name holds.
    dos_prog("LONGNAME12.COM");
    fs::create_directories(t / "d");
    fs::create_directories(t / "gt");
    fs::create_directories(t / "a>b");
    // This copy lies outside drive C, so starting it takes a letter of its own.
    write_script(t / "gt/MDRIVER.COM", "\xb8\x00\x4c\xcd\x21", false);
    // Maps D up to and including last. Up to X leaves Y for the scratch directory and nothing for
    // a further mount; up to Y leaves no letter for the scratch directory either.
    auto map_letters = [&](char last) {
        for (char l = 'D'; l <= last; ++l)
            setenv((std::string("RUSHPOLL_DRIVE_") + l).c_str(), (t / "d").c_str(), 1);
    };
    struct Case {
        std::function<void()> setup;
        std::string program;
        std::string says;
    } cases[] = {
        {[] {}, "C:\\GT\\LONGNAME12.COM", "DOS cannot name the program LONGNAME12.COM"},
        {[] { setenv("TMPDIR", "/nonexistent", 1); }, "C:\\GT\\MDRIVER.COM",
         "no temporary directory"},
        {[&] { map_letters('Y'); }, "C:\\GT\\MDRIVER.COM",
         "no drive letter is free for the exit code"},
        {[&] {
             map_letters('X');
             setenv("GTPATH", (t / "gt/").c_str(), 1);
         },
         "C:\\GT\\MDRIVER.COM", "no drive letter is free for " + (t / "gt/")},
        {[&] { map_letters('X'); }, t / "gt/MDRIVER.COM",
         "no drive letter is free for its directory"},
        {[&] {
             fs::create_directories(t / "a>b/gt");
             write_script(t / "a>b/gt/MDRIVER.COM", "\xb8\x00\x4c\xcd\x21", false);
             setenv("RUSHPOLL_DRIVE_C", (t / "a>b").c_str(), 1);
         },
         "C:\\GT\\MDRIVER.COM", "DOSBox cannot mount " + canon(t / "a>b")},
        {[&] { write_script(t / "fakebox", "#!/nonexistent/sh\n"); }, "C:\\GT\\MDRIVER.COM",
         "DOSBox did not start (" + (t / "fakebox") + ": No such file or directory)"},
    };
    for (Case &c : cases) {
        // Taken before the setup and given back at the end of the pass. Otherwise the letters
        // mapped up to Y in one case would make the next ones fail with the wrong message.
        SavedEnv again(dos_env_names());
        SavedEnv also({"TMPDIR", "GTPATH"});
        c.setup();
        dos_setdisk(2);
        testing::internal::CaptureStderr();
        EXPECT_EQ(dos_spawn(c.program, c.program, ""), -1) << c.says;
        const std::string err = testing::internal::GetCapturedStderr();
        EXPECT_NE(err.find(c.says), std::string::npos) << err;
        EXPECT_FALSE(fs::exists(rec + "/ARGV")) << c.says;
    }

    // A disk that takes no more: the helper cannot be written.
    struct rlimit old {};
    // Just the soft limit is lowered below. The hard limit stays, so an ordinary user may raise
    // the soft one again afterwards.
    getrlimit(RLIMIT_FSIZE, &old);
    struct rlimit small = old;
    small.rlim_cur = 512;
    // Writing past the limit sends SIGXFSZ, which ends the process by default. When it is ignored
    // the write fails with an error that dos_spawn can report.
    std::signal(SIGXFSZ, SIG_IGN);
    setrlimit(RLIMIT_FSIZE, &small);
    testing::internal::CaptureStderr();
    const int r = dos_spawn("C:\\GT\\MDRIVER.COM", "MDRIVER.COM", "");
    const std::string err = testing::internal::GetCapturedStderr();
    // Lifted before the first check, so that files GoogleTest or later steps write are not cut off
    // at 512 bytes.
    setrlimit(RLIMIT_FSIZE, &old);
    std::signal(SIGXFSZ, SIG_DFL);
    EXPECT_EQ(r, -1);
    EXPECT_NE(err.find("cannot write "), std::string::npos) << err;
    EXPECT_FALSE(fs::exists(rec + "/ARGV"));
}

TEST_F(DosboxStart, EndedBySignal) {
    dos_prog("MDRIVER.COM");
    // DOSBox killed: the signal, never 255 and never "cannot be started".
    write_script(t / "fakebox", "#!/bin/sh\nkill -TERM $$\nsleep 5\n");
    EXPECT_EQ(dos_spawn("C:\\GT\\MDRIVER.COM", "MDRIVER.COM", ""), 128 + SIGTERM);
    // An ending signal of the run goes on to DOSBox, which then ends in
    // good order but without the exit code: the run's signal is the result.
    write_script(t / "fakebox",
                 "#!/bin/sh\ntrap 'exit 0' TERM\nkill -TERM $PPID\nsleep 5 &\nwait\n");
    // An interrupt (Ctrl-C reaches DOSBox and us alike) likewise.
    write_script(t / "fakebox", "#!/bin/sh\nkill -INT $PPID\nexit 0\n");
    // 128 + 2 = 130. fakebox ends with 0 and leaves no result, so without the signal this would be
    // the failure "ended without its exit code".
    EXPECT_EQ(dos_spawn("C:\\GT\\MDRIVER.COM", "MDRIVER.COM", ""), 128 + SIGINT);
    // The sleep runs in the background because a shell holds a trap back until its foreground
    // command ends, while wait is broken off by the signal at once.
    write_script(t / "fakebox",
                 "#!/bin/sh\ntrap 'exit 0' TERM\nkill -TERM $PPID\nsleep 5 &\nwait\n");
    // Has to come before the start: the script sends SIGTERM to this process, and unarmed its
    // default action would end the test program.
    run_signals_arm();
    EXPECT_EQ(dos_spawn("C:\\GT\\MDRIVER.COM", "MDRIVER.COM", ""), 128 + SIGTERM);
    // Passing the signal on does not use it up; it stays noted for the run, and the fixture's
    // destructor clears it.
    EXPECT_EQ(run_signals_pending(), SIGTERM);
}

TEST_F(DosboxStart, TheScreenItLeftIsKept) {
    dos_prog("MDRIVER.COM");
    // 80 x 25 cells: text on rows 0, 1 and 24, attributes between.
    std::string cells(4000, '\0');
    // A cell is a character and then its attribute, so attributes lie at odd offsets. The
    // characters left at zero have to be read as blanks.
    for (size_t i = 1; i < cells.size(); i += 2)
        cells[i] = 0x07;
    // A row is 80 cells of 2 bytes, 160 in all. Row 24 begins at 24 * 160 = 3840, and its second
    // character goes to 3842, past the attribute at 3841.
    auto put = [&](int row, const std::string &text) {
        for (size_t i = 0; i < text.size(); ++i)
            cells[row * 160 + i * 2] = text[i];
    };
    put(0, "MDRIVER: no carrier   ");
    put(1, "  Giving up");
    put(24, "\xc4\xc4 bottom");
    write_file(t / "screen.bin", cells);
    setenv("FAKE_SCR", (t / "screen.bin").c_str(), 1);
    setenv("FAKE_RC", "7", 1);
    testing::internal::CaptureStdout();
    EXPECT_EQ(dos_spawn("C:\\GT\\MDRIVER.COM", "MDRIVER.COM", ""), 7);
    EXPECT_EQ(testing::internal::GetCapturedStdout(),
              "DOSBox ran C:\\GT\\MDRIVER.COM: exit code 7\n");
    // RUSHPOLL.SCR keeps all 25 rows: two with text, 22 empty ones from the loop and the last.
    // Blanks at the end of a row are dropped, those at its start stay, and the line-drawing bytes
    // stay in the DOS character set.
    std::string text = "MDRIVER: no carrier\r\n  Giving up\r\n";
    for (int i = 2; i < 24; ++i)
        text += "\r\n";
    text += "\xc4\xc4 bottom\r\n";
    EXPECT_EQ(read_file(t / "my bbs/gt/RUSHPOLL.SCR"), text);
    const std::string log = read_file(t / "my bbs/gt/RUSHPOLL.DBX");
    EXPECT_NE(log.find("exit code 7\n"), std::string::npos) << log;
    // The log leaves the empty rows out and ends lines with a bare line feed, so the three rows
    // with text follow one another.
    EXPECT_NE(log.find("screen at exit:\nMDRIVER: no carrier\n  Giving up\n\xc4\xc4 bottom\n"),
              std::string::npos)
        << log;
    // Rows are counted from the bottom without the empty ones, hence rows 1 and 24. Asking for
    // more than there are, 9 below, gives the three that exist.
    EXPECT_EQ(dosbox_screen_tail(2), (std::vector<std::string>{"  Giving up", "\xc4\xc4 bottom"}));
    EXPECT_EQ(dosbox_screen_tail(9).size(), 3u);

    // A start DOS refused: its reason, then what the screen showed.
    put(1, "Cannot start C:\\GT\\MDRIVER.COM: DOS error 8");
    write_file(t / "screen.bin", cells);
    unsetenv("FAKE_RC");
    setenv("FAKE_RES", "E 8", 1);
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    EXPECT_EQ(dos_spawn("C:\\GT\\MDRIVER.COM", "MDRIVER.COM", ""), -1);
    const std::string err = testing::internal::GetCapturedStderr();
    // After a failed start the screen goes to stdout as well, and there the two line-drawing bytes
    // are turned into UTF-8, three bytes each.
    EXPECT_EQ(testing::internal::GetCapturedStdout(),
              "MDRIVER.COM left on the DOS screen:\nMDRIVER: no carrier\n"
              "Cannot start C:\\GT\\MDRIVER.COM: DOS error 8\n\xe2\x94\x80\xe2\x94\x80 bottom\n");
    EXPECT_NE(err.find("DOS could not load it (not enough memory)"), std::string::npos) << err;
    EXPECT_NE(read_file(t / "my bbs/gt/RUSHPOLL.SCR").find("DOS error 8\r\n"), std::string::npos);

    // No screen came back: nothing is left of the one before.
    unsetenv("FAKE_SCR");
    unsetenv("FAKE_RES");
    setenv("FAKE_RC", "0", 1);
    testing::internal::CaptureStdout();
    EXPECT_EQ(dos_spawn("C:\\GT\\MDRIVER.COM", "MDRIVER.COM", ""), 0);
    testing::internal::GetCapturedStdout();
    // The screen is remembered between starts, so a start that brings none back has to clear it.
    EXPECT_TRUE(dosbox_screen_tail(5).empty());
}

TEST_F(DosboxStart, CheckedBeforehand) {
    dos_prog("MDRIVER.COM");
    dos_prog("LONGNAME12.COM");
    // An empty string means the program could be started; otherwise it is the reason, in the words
    // dos_spawn would use but without the program's path in front.
    EXPECT_EQ(dos_spawn_check("C:\\GT\\MDRIVER.COM"), "");
    EXPECT_EQ(dos_spawn_check("C:\\GT\\LONGNAME12.COM"),
              "DOS cannot name the program LONGNAME12.COM");
    setenv("RUSHPOLL_DOSBOX", (t / "nodosbox").c_str(), 1);
    EXPECT_EQ(dos_spawn_check("C:\\GT\\MDRIVER.COM"),
              "a DOS program, and DOSBox was not found: install it (apt-get install dosbox) or "
              "name it in RUSHPOLL_DOSBOX");
    // A host program needs no DOSBox.
    write_script(t / "my bbs/gt/HOST.COM", "#!/bin/sh\nexit 0\n");
    // RUSHPOLL_DOSBOX still names a missing file here, so an empty answer shows that it was not
    // looked at.
    EXPECT_EQ(dos_spawn_check("C:\\GT\\HOST.COM"), "");
}

TEST_F(DosboxStart, ScratchOfEndedRunsGoesOthersStay) {
    fs::create_directories(t / "tmp");
    setenv("TMPDIR", (t / "tmp").c_str(), 1);
    // A process that has ended, for its id.
    const pid_t gone = fork();
    if (gone == 0) _exit(0);
    ASSERT_GT(gone, 0);
    waitpid(gone, nullptr, 0);
    const std::string dead = "rushpoll-dosbox-" + std::to_string(gone) + "-aB3dE9";
    const std::string alive = "rushpoll-dosbox-" + std::to_string(getppid()) + "-aB3dE9";
    const std::string mine = "rushpoll-dosbox-" + std::to_string(getpid()) + "-aB3dE9";
    // The name has to be rushpoll-dosbox-, a process id, a dash and six characters. Of these six
    // directories one belongs to an ended process in that form; the others have a living owner, no
    // id, five characters at the end or another prefix.
    for (const std::string &d : {dead, alive, mine, std::string("rushpoll-dosbox-x7Yz21"),
                                 "rushpoll-dosbox-" + std::to_string(gone) + "-short",
                                 "other-" + std::to_string(gone) + "-aB3dE9"}) {
        // Filled with a directory and a file, so that removal has to take the whole tree.
        fs::create_directories(t / ("tmp/" + d + "/sub"));
        write_file(t / ("tmp/" + d + "/sub/RUSHPOLL.BAT"), "x");
    }
    // The name fits and its process has ended, but it is a plain file and has to stay.
    write_file(t / ("tmp/rushpoll-dosbox-" + std::to_string(gone) + "-fILe01"), "no directory");
    EXPECT_EQ(dosbox_remove_stale(), 1);
    EXPECT_FALSE(fs::exists(t / ("tmp/" + dead)));
    // Five of the six directories and the plain file.
    EXPECT_EQ(names_in(t / "tmp").size(), 6u);
    // A DOS start clears them too, and leaves no scratch of its own.
    fs::create_directories(t / ("tmp/" + dead));
    dos_prog("MDRIVER.COM");
    testing::internal::CaptureStdout();
    EXPECT_EQ(dos_spawn("C:\\GT\\MDRIVER.COM", "MDRIVER.COM", ""), 0);
    testing::internal::GetCapturedStdout();
    EXPECT_FALSE(fs::exists(t / ("tmp/" + dead)));
    // Still six: the start removed the dead directory made again above and then its own scratch as
    // well.
    EXPECT_EQ(names_in(t / "tmp").size(), 6u);
    // DOSBox's command line would read a "%" in TMPDIR: /tmp then.
    fs::create_directories(t / "tmp%1");
    setenv("TMPDIR", (t / "tmp%1").c_str(), 1);
    testing::internal::CaptureStdout();
    EXPECT_EQ(dos_spawn("C:\\GT\\MDRIVER.COM", "MDRIVER.COM", ""), 0);
    testing::internal::GetCapturedStdout();
    // The name carries this process's id, by which a later run can tell whether its owner has
    // ended.
    EXPECT_EQ(
        read_file(rec + "/DIR").rfind("/tmp/rushpoll-dosbox-" + std::to_string(getpid()) + "-", 0),
        0u);
}
