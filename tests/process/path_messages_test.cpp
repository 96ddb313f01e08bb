// Paths in the messages as the sysop wrote them: a host GTPATH keeps its
// case and gets "/" throughout, a DOS one is upper-cased as ever; the line
// after names the host file and the reason. A configuration file cut short
// is said the same way by a start, --plan and --export.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "board.h"
#include "support/slow_test.h"

namespace {

// The environment of the board with its GTPATH exchanged for the one under test. The single quotes
// keep the shell from eating the backslash of c:\gt. The text looked for must stand in b.env() to
// the letter, as replace throws when find gives npos.
std::string with_gtpath(const Board &b, const std::string &gtpath) {
    std::string env = b.env();
    const std::string was = "GTPATH=" + b.dir.path + "/GT/";
    env.replace(env.find(was), was.size(), "GTPATH='" + gtpath + "'");
    return env;
}

// The directory on disk is GT while the cases write gt, which tells the two lines of a message
// apart: the first follows GTPATH, the second the file that was tried. With and without the
// closing slash, @/gt must give the same text.
RP_SLOW_TEST(PathMessages, AsWrittenThenTheHostFileAndTheReason) {
    NEED_FAKETIME();
    struct Case {
        const char *gtpath; // @ for the board's directory
        const char *args;
        const char *missing;
        const char *says; // @: the board's directory
    } cases[] = {
        {"@/gt/", "100/001", "ROUTING.BBS",
         "ERROR! Unable to Open @/gt/ROUTING.BBS\n@/GT/ROUTING.BBS: No such file or directory\n"},
        {"@/gt", "100/001", "ROUTING.BBS",
         "ERROR! Unable to Open @/gt/ROUTING.BBS\n@/GT/ROUTING.BBS: No such file or directory\n"},
        {"c:\\gt", "100/001", "ROUTING.BBS",
         "ERROR! Unable to Open C:\\GT\\ROUTING.BBS\n@/GT/ROUTING.BBS: No such file or "
         "directory\n"},
        {"@/gt/", "/NC", "GTNET.LOG",
         "ERROR! Unable to Open @/gt/GTNET.LOG\n@/GT/GTNET.LOG: No such file or directory\n"},
    };
    for (const Case &c : cases) {
        Board b;
        set_node(b.cfg[0], 0, "100001", '1');
        b.write_config();
        std::filesystem::remove(b.gt(c.missing));
        // Each pass replaces the first @ left and searches again from the start, so the board's
        // path must hold no @ itself, or the loop would not end.
        auto at = [&](std::string s) {
            for (size_t i; (i = s.find('@')) != std::string::npos;)
                s.replace(i, 1, b.dir.path);
            return s;
        };
        std::string out;
        const int status = run_shell("cd " + b.dir.path + " && " + with_gtpath(b, at(c.gtpath)) +
                                         RP_BINARY " " + c.args + " </dev/null 2>&1",
                                     &out);
        EXPECT_EQ(status, 2) << c.gtpath << "\n" << out;
        EXPECT_TRUE(has(out, at(c.says))) << c.gtpath << "\n" << out;
    }
}

TEST(PathMessages, CutShortFileIsSaidTheSameWayEverywhere) {
    NEED_FAKETIME();
    // One configuration takes 1004 bytes and nine take 9036. So 600 bytes end inside configuration
    // 1 and leave none whole, while 2500 = 2 * 1004 + 492 keep two and end inside the third.
    for (size_t size : {600u, 2500u}) {
        Board b;
        set_node(b.cfg[0], 0, "100001", '1');
        b.scenario("100/001 answer\n");
        b.write_config();
        const std::string cut = b.file("KORVALE/RUSHPOLL.CNF").substr(0, size);
        b.put("KORVALE/RUSHPOLL.CNF", cut);
        const std::string note = b.gt("KORVALE/RUSHPOLL.CNF") +
                                 " is cut short: " + std::to_string(size) +
                                 " bytes, not the 9036 of nine configurations; ";
        std::string out;
        // Standard error gets a file of its own because the note comes by different ways: --export
        // and a start say it there, --export with "rushpoll: " before it, and --plan says it on
        // standard output. rfind(note, 0) == 0 asks whether the text begins with the note.
        const std::string err = b.dir / "stderr";
        run_shell("cd " + b.dir.path + " && " + b.env() + RP_BINARY " --export 2>" + err, &out);
        EXPECT_EQ(read_file(err).rfind("rushpoll: " + note, 0), 0u) << read_file(err);
        run_shell("cd " + b.dir.path + " && " + b.env() + RP_BINARY " --plan 100/001 2>" + err,
                  &out);
        EXPECT_EQ(out.rfind(note, 0), 0u) << out;
        // Neither --export nor --plan may mend the file: the start below has to meet the same cut
        // bytes.
        EXPECT_EQ(b.file("KORVALE/RUSHPOLL.CNF"), cut);

        const std::string log = b.dir / "run.log";
        const int status = run_shell("cd " + b.dir.path + " && " + b.env() + "RUSHPOLL_LOG=" + log +
                                         " " RP_BINARY " 100/001 </dev/null 2>" + err,
                                     &out);
        EXPECT_EQ(read_file(err).rfind(note, 0), 0u) << read_file(err);
        EXPECT_TRUE(has(read_file(log), note)) << read_file(log);
        if (size < 1004) {
            // Rewritten from what could be read, the old bytes kept; the
            // arguments are not applied, and that is what is said.
            EXPECT_EQ(status, 10) << out;
            EXPECT_TRUE(has(read_file(err), "A start keeps the file as " +
                                                b.gt("KORVALE/RUSHPOLL.BAK") + " and writes"))
                << read_file(err);
            EXPECT_TRUE(has(read_file(err), "The node arguments are not applied"))
                << read_file(err);
            EXPECT_EQ(b.file("KORVALE/RUSHPOLL.BAK"), cut);
            EXPECT_EQ(b.file("KORVALE/RUSHPOLL.CNF").size(), 9036u);
        } else {
            // Configuration 1, the one this start uses, is whole, so the run goes through and
            // starts MDRIVER once.
            EXPECT_EQ(status, 0) << out << read_file(err);
            EXPECT_TRUE(has(read_file(err), "configuration 3 and those after it are missing"))
                << read_file(err);
            EXPECT_EQ(b.record("MDRIVER.N"), "1\n");
        }
    }
}

} // namespace
