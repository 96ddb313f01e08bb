// Runs of the built program whose netmail programs are real DOS programs
// (our own stand-ins, tests/dos_programs/) in real DOSBox, compared with the same
// runs through host twins of those programs. Each DOSBox start costs most
// of a second, so a few runs cover the cases together.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "pc/exec/dosbox_helper.h"
#include "process/dosbox/dos_board.h"
#include "support/slow_test.h"

namespace fs = std::filesystem;

namespace {

// The transcript less the lines that only a DOSBox start writes.
// The transcript less what only a run in DOSBox says, and the report's
// times: DOSBox takes its time while the clock runs on.
std::string without_dosbox_lines(const std::string &out) {
    std::string kept;
    size_t i = 0;
    while (i < out.size()) {
        size_t j = out.find('\n', i);
        j = j == std::string::npos ? out.size() : j + 1;
        std::string line = out.substr(i, j - i);
        if (line.rfind("Run report:", 0) == 0) line = line.substr(0, line.find(','));
        if (line.rfind("DOSBox ran ", 0) != 0) kept += line;
        i = j;
    }
    return kept;
}

} // namespace

RP_SLOW_TEST(DosboxRun, TypicalRunGivesWhatTheHostProgramsGive) {
    NEED_DOSBOX();
    // Drive C's directory has a blank in its name; GTPATH is a DOS path.
    std::vector<Result> results;
    std::vector<std::unique_ptr<DosBoard>> boards;
    for (bool dos : {true, false}) {
        auto b = std::make_unique<DosBoard>("my bbs", "my bbs/GT", "C:\\GT\\", dos);
        set_node(b->cfg[0], 0, "123456", '1');
        set_node(b->cfg[0], 1, "200010", '1');
        write_file(b->drive + "/MDRIVER.RC", "255\r\n");
        results.push_back(b->run("123/456 200/010"));
        boards.push_back(std::move(b));
    }
    const DosBoard &d = *boards[0], &h = *boards[1];
    EXPECT_EQ(results[0].status, 0) << results[0].out;
    EXPECT_EQ(results[1].status, 0) << results[1].out;

    // MDRIVER twice (255 first: G_UNPAK.BAT between), MDIST at the end.
    // DOS gets the tail whole, its last blank too.
    const std::string tail = " 11:00 11:30 11:30 /Q /CC /OW /G /r:rushpoll.dat  /ZE /L20 ";
    EXPECT_EQ(d.at(d.drive + "/MDRIVER.ARG"), tail + "\r\n" + tail + "\r\n");
    EXPECT_EQ(h.at(h.drive + "/MDRIVER.ARG"),
              "11:00 11:30 11:30 /Q /CC /OW /G /r:rushpoll.dat /ZE /L20\r\n"
              "11:00 11:30 11:30 /Q /CC /OW /G /r:rushpoll.dat /ZE /L20\r\n");
    // The first start saw both nodes, the second only the one not reached.
    const std::string dat = d.at(d.drive + "/MDRIVER.DAT");
    const std::string L123 = dos_text(node_line("123/456", "11:00-11:30"));
    const std::string L200 = dos_text(node_line("200/010", "11:00-11:30"));
    const size_t second = dat.find("CALL WINDOWS", 1);
    EXPECT_NE(dat.find("CALL WINDOWS\r\n" + L123 + L200), std::string::npos) << dat;
    EXPECT_EQ(dat.find("CALL WINDOWS\r\n" + L200, 1), second) << dat;
    // No day's log before the run: the run's log as MDRIVER wrote it.
    EXPECT_EQ(d.at(d.gt + "/GTNETDAY.LOG"), dos_text("12-20-26\n123/456\n200/010\n"));
    EXPECT_EQ(d.at(d.drive + "/G_UNPAK.LOG"), "G_UNPAK\r\n");
    EXPECT_EQ(d.at(d.drive + "/MDIST.LOG"), "MDIST\r\n");
    for (const char *name : {"MDRIVER.DAT", "G_UNPAK.LOG", "MDIST.LOG", "MDRIVER.RC"})
        EXPECT_EQ(d.at(d.drive + "/" + name), h.at(h.drive + "/" + name)) << name;
    EXPECT_EQ(d.at(d.gt + "/GTNETDAY.LOG"), h.at(h.gt + "/GTNETDAY.LOG"));
    EXPECT_EQ(without_dosbox_lines(results[0].out), without_dosbox_lines(results[1].out));
    EXPECT_NE(results[0].out.find("DOSBox ran C:\\GT\\MDRIVER.COM: exit code 255\n"),
              std::string::npos)
        << results[0].out;
    EXPECT_NE(results[0].out.find("DOSBox ran C:\\GT\\MDIST.COM: exit code 0\n"),
              std::string::npos);

    // Nothing else is left: no rushpoll.dat, no scratch, nothing a shell made
    // of the batch file; DOSBox's talk is in its log.
    auto names = [](const std::string &dir) {
        std::vector<std::string> n;
        for (const auto &e : fs::directory_iterator(dir))
            n.push_back(e.path().filename().string());
        std::sort(n.begin(), n.end());
        return n;
    };
    EXPECT_EQ(names(d.gt), (std::vector<std::string>{"GTNETDAY.LOG", "G_UNPAK.BAT", "KORVALE",
                                                     "MDIST.COM", "MDRIVER.COM", "ROUTING.BBS",
                                                     "RUSHPOLL.DBX", "RUSHPOLL.SCR"}));
    EXPECT_EQ(names(d.drive),
              (std::vector<std::string>{"GT", "G_UNPAK.LOG", "MAILIN", "MAILOUT", "MDIST.LOG",
                                        "MDRIVER.ARG", "MDRIVER.DAT", "MDRIVER.RC"}));
    const std::string log = d.at(d.gt + "/RUSHPOLL.DBX");
    EXPECT_NE(log.find("DOSBox version"), std::string::npos) << log;
    EXPECT_EQ(results[0].out.find("DOSBox version"), std::string::npos);
}

RP_SLOW_TEST(DosboxRun, HostGtpathUnderNoDriveAndDosboxMissing) {
    NEED_DOSBOX();
    // GTPATH as a host path that no drive holds: it gets a letter of its own.
    DosBoard b("mail", "gtpower", "", true);
    set_node(b.cfg[0], 0, "123456", '1');
    set_text(b.cfg[0].DO_RECON, "N");
    set_text(b.cfg[0].DO_MDIST, "N");
    Result r = b.run("123/456");
    EXPECT_EQ(r.status, 0) << r.out;
    EXPECT_EQ(b.at(b.drive + "/MDRIVER.ARG"),
              " 11:00 11:30 11:30 /Q /CC /OW /r:rushpoll.dat  /ZE /L20 \r\n");
    EXPECT_EQ(b.at(b.drive + "/MDRIVER.DAT"),
              first_block(node_line("123/456", "11:00-11:30"), 2, SECTIONS));
    // No day's log before the run: MDRIVER's stays as it wrote it.
    EXPECT_EQ(b.at(b.gt + "/GTNETDAY.LOG"), dos_text("12-20-26\n123/456\n"));
    EXPECT_NE(r.out.find("DOSBox ran X:\\MDRIVER.COM: exit code 0\n"), std::string::npos) << r.out;

    // No DOSBox on PATH: MDRIVER cannot be started, and one line says why.
    fs::remove(b.drive + "/MDRIVER.ARG");
    r = b.run("123/456", "PATH=/nonexistent");
    EXPECT_EQ(r.status, 3) << r.out;
    EXPECT_NE(r.out.find("Unable to Execute MDRIVER.COM"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("/MDRIVER.COM: a DOS program, and DOSBox was not found: install it "
                         "(apt-get install dosbox) or name it in RUSHPOLL_DOSBOX\n"),
              std::string::npos)
        << r.out;
    EXPECT_FALSE(fs::exists(b.drive + "/MDRIVER.ARG"));
}

TEST(DosboxRun, TheHelperIsItsSource) {
    const std::string built = std::string(RP_DOS_DIR) + "/RUSHRUN.COM";
    if (!fs::exists(built)) SKIP_FOR_WANT_OF_TOOL() << "nasm is not installed";
    std::ifstream in(built, std::ios::binary);
    const std::string bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    EXPECT_EQ(bytes, std::string(reinterpret_cast<const char *>(DOSBOX_HELPER), DOSBOX_HELPER_SIZE))
        << "pc/exec/dosbox_helper.cpp is not what pc/exec/dosbox_helper.asm assembles to";
}

// Starts that went wrong without a word before: each board runs MDRIVER
// once (no reconsolidation, no MDIST).
RP_SLOW_TEST(DosboxRun, DosStartsThatFailedOrGotLostBefore) {
    NEED_DOSBOX();
    const std::string dos = RP_DOS_DIR;
    const std::string deep = "c/level001/level002/level003/level004/level005/level006/level007";
    struct Case {
        const char *what;
        std::string gt_dir, gtpath, mdriver, env;
    } cases[] = {
        {"too big", "c/GT", "C:\\GT\\", dos + "/BIGEXE.EXE", ""},
        {"deep", deep, "C:\\LEVEL001\\LEVEL002\\LEVEL003\\LEVEL004\\LEVEL005\\LEVEL006\\LEVEL007\\",
         "", ""},
        {"GT%1", "c/GT%1", "C:\\GT%1\\", dos + "/ENVDUMP.COM",
         "RP_PCT='50%OFF %PATH% %1  ' RUSHPOLL_DOS_ENV=RP_PCT"},
        {"long name", "c/GTPOWERBOARD", "C:\\GTPOWERBOARD\\", "", ""},
        {"blank", "c/GT Power", "C:\\GT Power\\", "", ""},
        {"shows text", "c/GT", "C:\\GT\\", dos + "/SAYTEXT.COM", ""},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        DosBoard b("c", c.gt_dir, c.gtpath, true);
        if (!c.mdriver.empty()) b.install(c.mdriver, "MDRIVER.COM");
        set_node(b.cfg[0], 0, "123456", '1');
        set_text(b.cfg[0].DO_RECON, "N");
        set_text(b.cfg[0].DO_MDIST, "N");
        const Result r = b.run("123/456", c.env);
        const std::string what = c.what;
        const std::string dbx = b.at(b.gt + "/RUSHPOLL.DBX");
        const std::string scr = b.at(b.gt + "/RUSHPOLL.SCR");
        if (what == "too big") {
            EXPECT_EQ(r.status, 3) << r.out;
            EXPECT_NE(r.out.find("Unable to Execute MDRIVER.COM"), std::string::npos) << r.out;
            EXPECT_NE(r.out.find("/MDRIVER.COM: DOS could not load it (not enough memory) (see "),
                      std::string::npos)
                << r.out;
            EXPECT_NE(r.out.find("MDRIVER.COM left on the DOS screen:\n"
                                 "Cannot start C:\\GT\\MDRIVER.COM: DOS error 8\n"),
                      std::string::npos)
                << r.out;
            EXPECT_EQ(r.out.find("DOSBox ran"), std::string::npos) << r.out;
            EXPECT_EQ(scr.find("Cannot start C:\\GT\\MDRIVER.COM: DOS error 8\r\n"), 0u) << scr;
        } else if (what == "GT%1") {
            EXPECT_EQ(r.status, 0) << r.out;
            const std::string env = b.at(b.drive + "/ENV.TXT");
            EXPECT_EQ(env.find("GTPATH=C:\\GT%1\\\r\n"), 0u) << env;
            EXPECT_NE(env.find("\nRP_PCT=50%OFF %PATH% %1  \r\n"), std::string::npos) << env;
            EXPECT_NE(
                env.find("\r\nTAIL: 11:00 11:30 11:30 /Q /CC /OW /r:rushpoll.dat  /ZE /L20 \r\n"),
                std::string::npos)
                << env;
        } else if (what == "shows text") {
            EXPECT_EQ(r.status, 0) << r.out;
            EXPECT_NE(r.out.find("DOSBox ran C:\\GT\\MDRIVER.COM: exit code 7\n"),
                      std::string::npos)
                << r.out;
            std::string expect = "SAYTEXT: no carrier\r\nSAYTEXT: giving up\r\n";
            for (int row = 2; row < 25; ++row)
                expect += row == 10 ? "Straight to the screen\r\n" : "\r\n";
            EXPECT_EQ(scr, expect);
            EXPECT_NE(dbx.find("screen at exit:\nSAYTEXT: no carrier\nSAYTEXT: giving up\n"
                               "Straight to the screen\n"),
                      std::string::npos)
                << dbx;
        } else {
            // The node is reached: MDRIVER read the routing file through GTPATH.
            EXPECT_EQ(r.status, 0) << r.out;
            EXPECT_EQ(b.at(b.gt + "/GTNETDAY.LOG"), dos_text("12-20-26\n123/456\n")) << r.out;
            EXPECT_NE(r.out.find("DOSBox ran X:\\MDRIVER.COM: exit code 0\n"), std::string::npos)
                << r.out;
        }
    }
}
