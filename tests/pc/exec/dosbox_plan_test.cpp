// A DOS start in DOSBox as it is planned, without DOSBox: the batch, the
// helper's arguments, DOSBox's command line, the log, and the starts DOS
// cannot be given.
#include "pc/exec/dosbox_plan.h"
#include "support/test_support.h"

#include <cerrno>
#include <filesystem>
#include <gtest/gtest.h>

namespace fs = std::filesystem;

namespace {

// Compares the plans that dosbox_plan makes with exact expected text, so no emulator is started.
// Board lays out a real directory tree in a TempDir and hands out a setting that plans without
// error; the tests change a few fields of it and plan again. Expected strings are built from the
// same root and scratch, so they hold wherever the temporary directory lies. Refused starts are
// judged by reason, error number and an empty plan.
struct Board {
    TempDir t;
    std::string root, scratch;
    Board() {
        fs::create_directories(t / "bbs/gt");
        fs::create_directories(t / "scratch");
        // Paths are compared as whole strings, so both roots are made canonical first; a symbolic
        // link on the way could otherwise spell one directory in two ways.
        root = fs::weakly_canonical(t / "bbs").string();
        scratch = fs::weakly_canonical(t / "scratch").string();
    }
    DosboxSetting setting(const std::string &program) const {
        DosboxSetting s;
        s.host = root + "/gt/" + program;
        s.tail = "/x";
        s.dosbox = "/usr/bin/dosbox";
        s.scratch = scratch;
        s.drives = {{'C', root}};
        s.gtpath = "C:\\GT\\";
        s.gt_host = root + "/gt";
        s.cwd = root + "/gt";
        s.prompt = "$p$g";
        return s;
    }
};

std::string file_of(const DosboxPlan &p, const std::string &name) {
    for (const auto &[n, bytes] : p.files)
        if (n == name) return bytes;
    return "(none)";
}

} // namespace

TEST(DosboxPlan, TheBatchArgumentsCommandLineAndLog) {
    Board b;
    DosboxSetting s = b.setting("mdriver.com");
    // Percent signs pass unchanged, since the environment does not go through the batch. The line
    // break gets its variable left out, and gtpath is dropped because GTPATH is already set from
    // s.gtpath.
    s.vars = {{"RP_PCT", "50% %1"}, {"RP_BAD", "a\nb"}, {"gtpath", "not twice"}};
    const DosboxPlan p = dosbox_plan(s);
    ASSERT_EQ(p.why, "");
    EXPECT_EQ(p.program, "C:\\GT\\MDRIVER.COM");
    EXPECT_EQ(p.dos_cwd, "C:\\GT");
    const std::string bat = "@ECHO OFF\r\nZ:\r\nMOUNT -u C\r\nMOUNT C \"" + b.root +
                            "\"\r\nCLS\r\nY:\r\nRUSHRUN.COM\r\n";
    std::vector<std::string> names;
    for (const auto &f : p.files)
        names.push_back(f.first);
    EXPECT_EQ(names, (std::vector<std::string>{"DOSBOX.CNF", "RUSHPOLL.BAT", "RUSHRUN.COM",
                                               "RUSHRUN.ARG"}));
    EXPECT_EQ(file_of(p, "RUSHPOLL.BAT"), bat);
    // The literals hold NULs, so their lengths are given. The first has 30 bytes: directory 5+1,
    // program 17+1, an empty third string 1, the length byte, three tail characters with the
    // leading blank, and CR. The second has 14+12+14 and the NUL that ends the environment, 41.
    EXPECT_EQ(file_of(p, "RUSHRUN.ARG"),
              std::string("C:\\GT\0C:\\GT\\MDRIVER.COM\0\0\3 /x\r", 30) +
                  std::string("GTPATH=C:\\GT\\\0PROMPT=$p$g\0RP_PCT=50% %1\0\0", 41));
    EXPECT_EQ(p.argv,
              (std::vector<std::string>{"/usr/bin/dosbox", "-conf", b.scratch + "/DOSBOX.CNF", "-c",
                                        "MOUNT -u Y", "-c", "MOUNT Y \"" + b.scratch + "\"", "-c",
                                        "CALL Y:\\RUSHPOLL.BAT", "-c", "EXIT"}));
    const std::string bad = "RP_BAD is left out of the DOS environment: DOS cannot hold its value";
    EXPECT_EQ(p.log, (std::vector<std::string>{"SET GTPATH=C:\\GT\\", "SET PROMPT=$p$g",
                                               "SET RP_PCT=50% %1", bad, bat,
                                               "start C:\\GT\\MDRIVER.COM /x in C:\\GT"}));
    EXPECT_EQ(p.left_out, std::vector<std::string>{bad});

    // The sysop's configuration is DOSBox's; a batch runs in its shell.
    s = b.setting("G_UNPAK.BAT");
    s.conf = "/etc/dosbox.conf";
    const DosboxPlan q = dosbox_plan(s);
    EXPECT_EQ(q.files.front().first, "RUSHPOLL.BAT");
    EXPECT_EQ(q.argv[2], "/etc/dosbox.conf");
    EXPECT_EQ(q.log.back(), "start Z:\\COMMAND.COM /C C:\\GT\\G_UNPAK.BAT /x in C:\\GT");
}

TEST(DosboxPlan, StartsDosCannotBeGiven) {
    Board b;
    fs::create_directories(b.root + "/a\"b");
    struct Case {
        const char *what;
        void (*change)(DosboxSetting &, const Board &);
        std::string why;
        int err;
    } cases[] = {
        {"every letter taken",
         [](DosboxSetting &s, const Board &bd) {
             // With C from Board this takes D to Y as well, and Z is DOSBox's own drive.
             for (char l = 'D'; l <= 'Y'; ++l)
                 s.drives.emplace_back(l, bd.root);
         },
         "no drive letter is free for the exit code", EMFILE},
        {"GTPATH with no letter left",
         [](DosboxSetting &s, const Board &bd) {
             // Only D stays free. The scratch drive needs one letter and the GTPATH directory,
             // with a blank in its name, another; the expected reason shows that GTPATH goes
             // without.
             for (char l = 'E'; l <= 'Y'; ++l)
                 s.drives.emplace_back(l, bd.root);
             s.gtpath = bd.root + "/gt power/";
             s.gt_host = bd.root + "/gt power";
         },
         "no drive letter is free for " + b.root + "/gt power/", EMFILE},
        {"a batch's tail too long",
         [](DosboxSetting &s, const Board &) {
             // Both names have 11 characters. For a batch the tail grows by /C and the path: 4 +
             // 17 + 1 + 110 = 132, beyond the 126 characters a DOS command tail holds.
             s.host.replace(s.host.size() - 11, 11, "G_UNPAK.BAT");
             s.tail = std::string(110, 'x');
         },
         "its command tail cannot be given to DOS: " + std::string(110, 'x'), EINVAL},
        {"a drive DOSBox cannot mount",
         [](DosboxSetting &s, const Board &bd) { s.drives.emplace_back('D', bd.root + "/a\"b"); },
         "DOSBox cannot mount " + b.root + "/a\"b", EINVAL},
    };
    for (const Case &c : cases) {
        DosboxSetting s = b.setting("MDRIVER.COM");
        c.change(s, b);
        const DosboxPlan p = dosbox_plan(s);
        EXPECT_EQ(p.why, c.why) << c.what;
        EXPECT_EQ(p.err, c.err) << c.what;
        EXPECT_TRUE(p.files.empty() && p.argv.empty()) << c.what;
    }
    // The variables were set before a mount failed, and the log says so.
    DosboxSetting s = b.setting("MDRIVER.COM");
    s.drives.emplace_back('D', b.root + "/a\"b");
    const DosboxPlan p = dosbox_plan(s);
    EXPECT_EQ(p.log, (std::vector<std::string>{"SET GTPATH=C:\\GT\\", "SET PROMPT=$p$g"}));
}
