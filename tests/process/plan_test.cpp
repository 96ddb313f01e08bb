// --plan against the real run on the same boards: the windows, the bytes of
// rushpoll.dat and the command line of the first MDRIVER start that the plan
// prints are what the run then does; and the plan changes no file.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "board.h"
#include "support/slow_test.h"

namespace {

// Every file of the board with its bytes.
std::map<std::string, std::string> snapshot(const Board &b) {
    std::map<std::string, std::string> files;
    // Files named stderr are left out, since a test below redirects the program's standard error
    // into the board between two snapshots. Equal maps mean that no other file was added, removed
    // or altered; an empty directory or a changed mode goes unseen.
    for (const auto &e : std::filesystem::recursive_directory_iterator(b.dir.path))
        if (e.is_regular_file() && e.path().filename() != "stderr")
            files[e.path().string()] = read_file(e.path().string());
    return files;
}

// The text after the first from, up to the next to. Without from the result says so, and the
// failing comparison then shows what was looked for. Without to, b is npos and the count comes out
// huge, so substr gives all the rest.
std::string between(const std::string &text, const std::string &from, const std::string &to) {
    const size_t a = text.find(from);
    if (a == std::string::npos) return "(no " + from + ")";
    const size_t b = text.find(to, a + from.size());
    return text.substr(a + from.size(), b - a - from.size());
}

// Makes DOS line ends comparable with the "\n" of the program's output. Only a CR before an LF
// goes; one elsewhere in a line stays and would show up as a difference.
std::string unix_text(std::string s) {
    for (size_t at; (at = s.find("\r\n")) != std::string::npos;)
        s.erase(at, 1);
    return s;
}

// Runs of blanks and line ends become one space and those at the ends vanish, so command lines
// compare by their arguments and not by their padding.
std::string words(const std::string &s) {
    std::istringstream in(s);
    std::string w, out;
    while (in >> w)
        out += (out.empty() ? "" : " ") + w;
    return out;
}

// A newline at the end adds no empty last line, so the size of the result is the number of lines
// written.
std::vector<std::string> lines_of(const std::string &s) {
    std::vector<std::string> v;
    std::istringstream in(s);
    for (std::string l; std::getline(in, l);)
        v.push_back(l);
    return v;
}

// One board and argument list with what the plan must print for it. ends_by is the closing time of
// the last window, because that is when the run's time is over.
struct PlanCase {
    // Also the end of the test's name, through the lambda of the instantiation below, so it must
    // be unique and made of letters and digits only.
    const char *what;
    const char *args;
    char option;         // TIME_OPTN
    const char *maxtime; // MAXTIME
    bool recon;
    // Compared whole and in order: an extra, missing or misplaced window fails the case as well as
    // a wrong time.
    std::vector<std::string> windows; // "Priority p, call window ..." lines
    const char *ends_by;
};

// googletest finds this by the namespace of PlanCase and prints the name of a case with it;
// otherwise a failure would show the bytes of the struct.
void PrintTo(const PlanCase &c, std::ostream *os) {
    *os << c.what;
}

class PlanAgainstRun : public ::testing::TestWithParam<PlanCase> {};

// Nodes of priorities 1, 2 and 5, an absolute one with a bag, one with a
// blank priority; the first call moves the clock past every closing time,
// so the run ends after one MDRIVER start (message 6).
RP_SLOW_TEST_P(PlanAgainstRun, PlanIsWhatTheRunDoes) {
    NEED_FAKETIME();
    const PlanCase &c = GetParam();
    Board b;
    // 100/004 and 999/999 further down are configured but in no argument list, so neither may add
    // anything to the windows. 100/003 has no priority of its own and gets no window line either.
    set_node(b.cfg[0], 0, "100001", '1', "/X /Y        ");
    set_node(b.cfg[0], 1, "200002", '2');
    set_node(b.cfg[0], 2, "500005", '5');
    set_node(b.cfg[0], 3, "100003", ' ');
    set_node(b.cfg[0], 4, "100004", '1');
    set_node(b.cfg[0], 5, "999999", '1');
    b.cfg[0].TIME_OPTN[0] = c.option;
    set_text(b.cfg[0].MAXTIME, c.maxtime);
    if (!c.recon) set_text(b.cfg[0].DO_RECON, "N");
    // The name carries the node, 003.100 for 100/003, and the plan must report the waiting bag
    // under that node.
    b.bag("MAILOUT", "B0XYZ003.100");
    b.put("GTNETDAY.LOG", dos_text("12-20-26\n100/004 08:00-08:05 Mail exchanged\n"));
    // The delay has to outlast the longest case, FullBlockEach, which closes 96 minutes after
    // 11:00. With a shorter one a second MDRIVER start could follow, and the records would no
    // longer be those of a single start.
    b.scenario("100/001 busy 300\n");
    // Written before the snapshot, so that the configuration file is already in it and does not
    // count as a change made by the plan.
    b.write_config();

    const auto before = snapshot(b);
    // The plan goes first and on the same board as the run. As it may change nothing, the run then
    // starts from exactly the state that the plan described.
    const Split plan = run_split(b, std::string("--plan ") + c.args);
    ASSERT_EQ(plan.status, 0) << plan.out << plan.err;
    EXPECT_EQ(snapshot(b), before) << "the plan changed a file";
    EXPECT_EQ(plan.err, "");

    std::vector<std::string> windows;
    for (const std::string &l : lines_of(plan.out))
        if (l.rfind("Priority ", 0) == 0) windows.push_back(l);
    EXPECT_EQ(windows, c.windows) << plan.out;
    EXPECT_NE(plan.out.find("the run ends by " + std::string(c.ends_by) + "\n"), std::string::npos)
        << plan.out;
    EXPECT_NE(plan.out.find("  100/003: a bag waits\n"), std::string::npos) << plan.out;

    const Split run = run_split(b, c.args);
    ASSERT_EQ(run.status, 0) << run.out << run.err;
    // An assertion that stops the test, because MDRIVER.CMD gets a line for each start and is
    // compared below as the command line of one.
    ASSERT_EQ(b.record("MDRIVER.N"), "1\n") << run.out;
    // The plan prints the file with plain line ends, while the copy recorded at the first start
    // has those of DOS.
    EXPECT_EQ(between(plan.out, "--- rushpoll.dat at the first MDRIVER start ---\n",
                      "--- end of rushpoll.dat ---\n"),
              unix_text(b.record("RUSHPOLL.1")));
    // The path of MDRIVER.COM is part of the text searched for, so what remains is the arguments
    // alone, which is what MDRIVER.CMD records.
    const std::string first =
        between(plan.out, "First MDRIVER start: " + b.gt("MDRIVER.COM"), "\n");
    EXPECT_EQ(words(first), words(b.record("MDRIVER.CMD"))) << plan.out;
    EXPECT_NE(run.out.find("Run ended: the run's time ran out at " + std::string(c.ends_by) + "\n"),
              std::string::npos)
        << run.out;
}

// Three priorities share 32 minutes and close 10, 21 and 32 minutes after 11:00: the shares are
// 10, 11 and 11, and no minute is lost to rounding. Plain uses the same list, as DO_RECON must not
// move the windows.
const std::vector<std::string> SPLIT_32 = {
    "Priority 1, call window 11:00-11:10:", "Priority 2, call window 11:00-11:21:",
    "Priority 5, call window 11:00-11:32:"};

// Option 1 splits MAXTIME among the priorities, option 2 gives each a full block, so 32, 64 and 96
// minutes end at 11:32, 12:04 and 12:36, and option 3 lets all close together. In EndingTime the
// split of 30 would close at 11:10, 11:20 and 11:30, but /T:11:15 caps the last two. The last case
// has two priorities only, 20 minutes closing at 11:10 and 11:20, and writes its nodes without
// leading zeros and with a small a.
INSTANTIATE_TEST_SUITE_P(
    Boards, PlanAgainstRun,
    ::testing::Values(
        PlanCase{"Split", "100/001 200/002 500/005 100/003A", '1', " 32", true, SPLIT_32, "11:32"},
        PlanCase{"FullBlockEach",
                 "100/001 200/002 500/005 100/003A",
                 '2',
                 " 32",
                 true,
                 {"Priority 1, call window 11:00-11:32:", "Priority 2, call window 11:00-12:04:",
                  "Priority 5, call window 11:00-12:36:"},
                 "12:36"},
        PlanCase{"OneWindow",
                 "100/001 200/002 500/005 100/003A",
                 '3',
                 " 32",
                 true,
                 {"Priority 1, call window 11:00-11:32:", "Priority 2, call window 11:00-11:32:",
                  "Priority 5, call window 11:00-11:32:"},
                 "11:32"},
        PlanCase{"EndingTime",
                 "/T:11:15 100/001 200/002 500/005 100/003A",
                 '1',
                 " 30",
                 true,
                 {"Priority 1, call window 11:00-11:10:", "Priority 2, call window 11:00-11:15:",
                  "Priority 5, call window 11:00-11:15:"},
                 "11:15"},
        PlanCase{"Plain", "100/001 200/002 500/005 100/003A", '1', " 32", false, SPLIT_32, "11:32"},
        PlanCase{"ConfigurationAndPadding",
                 "/C1 100/1 100/3a 500/5",
                 '1',
                 " 20",
                 true,
                 {"Priority 1, call window 11:00-11:10:", "Priority 5, call window 11:00-11:20:"},
                 "11:20"}),
    [](const ::testing::TestParamInfo<PlanCase> &i) { return std::string(i.param.what); });

// Two priorities run through: the second start's closing time is the plan's
// window for priority 2, and the report names every node reached.
RP_SLOW_TEST(PlanAgainstRun, SecondPriorityWindow) {
    NEED_FAKETIME();
    Board b;
    set_node(b.cfg[0], 0, "100001", '1');
    set_node(b.cfg[0], 1, "200002", '2');
    // Two priorities share the 40 minutes, so they close at 11:20 and 11:40.
    set_text(b.cfg[0].MAXTIME, " 40");
    // The calls last one and two minutes: 11:00 to 11:01, then 11:01 to 11:03, which is where the
    // times of the report below come from.
    b.scenario("100/001 answer 1\n200/002 answer 2\n");
    const Split plan = run_split(b, "--plan 100/001 200/002");
    ASSERT_EQ(plan.status, 0) << plan.out << plan.err;
    EXPECT_NE(plan.out.find("Priority 1, call window 11:00-11:20:\n  100/001 /M"),
              std::string::npos)
        << plan.out;
    EXPECT_NE(plan.out.find("Priority 2, call window 11:00-11:40:\n  200/002 /M"),
              std::string::npos)
        << plan.out;
    const Split run = run_split(b, "100/001 200/002");
    ASSERT_EQ(run.status, 0) << run.out << run.err;
    const std::vector<std::string> cmds = lines_of(b.record("MDRIVER.CMD"));
    // Both lines are indexed next, so a missing start must end the test here.
    ASSERT_EQ(cmds.size(), 2u);
    // Seventeen characters are three times of five and the two blanks between them. The second
    // command still begins with 11:00, the opening of the window, although its call begins at
    // 11:01.
    EXPECT_EQ(cmds[0].substr(0, 17), "11:00 11:20 11:20");
    EXPECT_EQ(cmds[1].substr(0, 17), "11:00 11:40 11:40");
    EXPECT_EQ(between(run.out, "Run report", "\n"),
              ": configuration 1, 11:00:00 to 11:03:00, exit code 0");
    // Neither answer in the scenario brings mail, so G_UNPAK.BAT and MDIST are counted as run 0
    // times.
    EXPECT_NE(run.out.find("Run ended: every tagged priority was called\n"
                           "Node 100/001: reached today (11:00-11:01 Mail exchanged)\n"
                           "Node 200/002: reached today (11:01-11:03 Mail exchanged)\n"
                           "MDRIVER started 2 times, G_UNPAK.BAT run 0 times, MDIST run 0 times\n"),
              std::string::npos)
        << run.out;
}

} // namespace

namespace {

// Starts that are no run: the plan says what the start would do instead,
// and still changes nothing.
TEST(PlanNotes, StartsThatAreNoRun) {
    NEED_FAKETIME();
    struct Case {
        const char *what;
        // A plain function pointer, so the lambdas below can capture nothing; whatever they need
        // comes from the board.
        void (*prepare)(Board &);
        const char *args;
        // Looked for anywhere in the output; a text may leave out the board's directory, which
        // differs from run to run.
        const char *says;
        int status; // the run's own
    } cases[] = {
        {"no configuration file",
         [](Board &b) { std::filesystem::remove(b.gt("KORVALE/RUSHPOLL.CNF")); }, "--plan 104/004",
         "yet; a start without --plan creates the file and opens the settings form\n", 10},
        {"older version",
         [](Board &b) {
             // Offset 4016 is the first byte of configuration 5. The plan works with configuration
             // 1, yet one older configuration is enough for the note about the whole file.
             std::string bytes = b.file("KORVALE/RUSHPOLL.CNF");
             bytes[1004 * 4] = 100; // configuration 5
             b.put("KORVALE/RUSHPOLL.CNF", bytes);
         },
         "--plan 104/004", "is of an older version; a start without --plan updates it first\n", 0},
        {"cut short before configuration 2",
         [](Board &b) {
             // 1500 bytes keep configuration 1 whole (1004) and end inside configuration 2. The
             // plan can still be made and ends with 0, while the 600 bytes of the next case leave
             // nothing to plan with and give 10.
             b.put("KORVALE/RUSHPOLL.CNF", b.file("KORVALE/RUSHPOLL.CNF").substr(0, 1500));
         },
         "--plan 104/004",
         "/KORVALE/RUSHPOLL.CNF is cut short: 1500 bytes, not the 9036 of nine configurations; "
         "configuration 2 and those after it are missing. A start saves only the configuration it "
         "uses; --import writes all nine\n",
         0},
        {"cut short in configuration 1",
         [](Board &b) {
             b.put("KORVALE/RUSHPOLL.CNF", b.file("KORVALE/RUSHPOLL.CNF").substr(0, 600));
         },
         "--plan 104/004", "/KORVALE/RUSHPOLL.CNF is cut short: 600 bytes", 10},
        {"no node argument", [](Board &) {}, "--plan /C1",
         "No node is tagged: rushpoll would open the editor\n", 6},
        {"all reached today",
         [](Board &b) {
             // The call is dated 12-20, the day of the faked clock, and names the only configured
             // node, so /NC has nobody left to call.
             b.put("GTNET.LOG", dos_text("12-20" + std::string(9, ' ') + "CONNECT 2400\n" +
                                         std::string(16, ' ') + "HOST ID: 104/004\n"));
         },
         "--plan /NC", "Every configured node was reached today: no run\n", 0},
    };
    for (const Case &c : cases) {
        Board b;
        set_node(b.cfg[0], 0, "104004", '1');
        b.write_config();
        // After write_config, since most cases spoil the file that it has just written.
        c.prepare(b);
        const auto before = snapshot(b);
        Split r;
        const std::string err = b.dir / "stderr";
        // Not by run_split: other tests here change cfg and call it with no write_config between,
        // so it saves cfg itself and would put back the file that prepare spoiled.
        r.status = run_shell("cd " + b.dir.path + " && " + b.env() + RP_BINARY " " + c.args +
                                 " </dev/null 2>" + err,
                             &r.out);
        EXPECT_EQ(r.status, c.status) << c.what << "\n" << r.out;
        EXPECT_NE(r.out.find(c.says), std::string::npos) << c.what << "\n" << r.out;
        EXPECT_EQ(snapshot(b), before) << c.what;
    }
}

} // namespace

namespace {

// A routing file is outside input: its bytes reach the terminal as glyphs,
// never as control sequences.
TEST(PlanNotes, ControlBytesOfTheRoutingFileShowAsGlyphs) {
    NEED_FAKETIME();
    Board b;
    set_node(b.cfg[0], 0, "104004", '1');
    // In code page 437 the bytes 1B, 07 and 82 have the glyphs ←, • and é. The blank after \x07
    // also ends the escape in the source; a digit there would be read as part of it.
    b.put("ROUTING.BBS", "ROUTING INSTRUCTIONS\r\n  ROUTE \x1b[2J\x07 104/004 \x82\r\nEND\r\n");
    Result r = b.run("--plan 104/004");
    EXPECT_EQ(r.status, 0) << r.out;
    EXPECT_NE(r.out.find("  ROUTE ←[2J• 104/004 é\n"), std::string::npos) << r.out;
    // The CR is looked for as well: the line ends of the routing file must not reach the terminal
    // as they are.
    EXPECT_EQ(r.out.find_first_of(std::string("\x1b\x07\r", 3)), std::string::npos) << r.out;
}

} // namespace

namespace {

// --plan ends with the code the run ends with, for every argument list and
// board: each case runs the plan and then the run on a fresh board.
RP_SLOW_TEST(PlanCodes, PlanEndsAsTheRunEnds) {
    NEED_FAKETIME();
    struct Case {
        // Not only a label: the case named "no MDIST after mail" is picked out by this text below,
        // so both places must change together.
        const char *what;
        const char *args;
        void (*spoil)(Board &);
        int status;
    } cases[] = {
        {"a run", "100/001", nullptr, 0},
        {"configuration 2", "/C2 200/002", nullptr, 0},
        {"no argument: the editor, no terminal", "", nullptr, 6},
        {"a node of four digits", "2500/101", nullptr, 9},
        {"a long option with one dash", "-plan 100/001", nullptr, 9},
        {"no time", "/T10:00 100/001", nullptr, 9},
        {"configuration 10", "/C10 100/001", nullptr, 9},
        {"an unknown option", "--plans 100/001", nullptr, 9},
        {"the ending time has passed", "/T:10:59 100/001", nullptr, 5},
        {"no node matches", "999/999", nullptr, 10},
        {"no GTNET.LOG", "/NC", nullptr, 2},
        {"every node reached today", "/NC",
         [](Board &b) {
             // 100/001 is the only node of configuration 1, which /NC uses here. The node of
             // configuration 2 was not reached, and that must not matter.
             b.put("GTNET.LOG", dos_text("12-20" + std::string(9, ' ') + "CONNECT 2400\n" +
                                         std::string(16, ' ') + "HOST ID: 100/001\n"));
         },
         0},
        {"no routing file", "100/001",
         [](Board &b) { std::filesystem::remove(b.gt("ROUTING.BBS")); }, 2},
        {"no MDRIVER", "100/001", [](Board &b) { std::filesystem::remove(b.gt("MDRIVER.COM")); },
         3},
        {"MDRIVER without its run bit", "100/001",
         [](Board &b) {
             // All three bits have to go, because root may execute a file as long as one of them
             // is set.
             std::filesystem::permissions(b.gt("MDRIVER.COM"),
                                          std::filesystem::perms::owner_exec |
                                              std::filesystem::perms::group_exec |
                                              std::filesystem::perms::others_exec,
                                          std::filesystem::perm_options::remove);
         },
         3},
        {"no MDIST after mail", "100/001",
         [](Board &b) {
             // The answer must bring mail, or the run would have no need of MDIST and end with 0.
             // The plan cannot know of the mail and still has to give 3.
             std::filesystem::remove(b.gt("MDIST.COM"));
             b.scenario("100/001 answer mail\n");
         },
         3},
        {"a configuration file cut short in configuration 1", "100/001",
         [](Board &b) {
             b.put("KORVALE/RUSHPOLL.CNF", b.file("KORVALE/RUSHPOLL.CNF").substr(0, 600));
         },
         10},
        {"no configuration file, no argument", "",
         [](Board &b) { std::filesystem::remove(b.gt("KORVALE/RUSHPOLL.CNF")); }, 6},
    };
    for (const Case &c : cases) {
        // Index 1 holds the plan and index 0 the run, the value of planned in the loop.
        int status[2];
        std::string out[2];
        for (int planned = 1; planned >= 0; --planned) {
            // Made anew for both passes, so that nothing the plan might leave behind can help or
            // hinder the run.
            Board b;
            set_node(b.cfg[0], 0, "100001", '1');
            set_node(b.cfg[1], 0, "200002", '1');
            set_text(b.cfg[0].DO_MDIST, "N");
            set_text(b.cfg[1].DO_MDIST, "N");
            // Set here and not in spoil, which is called after write_config, when a change of cfg
            // would no longer reach the file.
            if (std::string(c.what) == "no MDIST after mail") set_text(b.cfg[0].DO_MDIST, "Y");
            b.scenario("100/001 answer\n200/002 answer\n");
            b.write_config();
            if (c.spoil) c.spoil(b);
            // Standard input is /dev/null, so a start that wants the editor finds no terminal and
            // ends with 6.
            status[planned] =
                run_shell("cd " + b.dir.path + " && " + b.env() + RP_BINARY " " +
                              (planned ? "--plan " : "") + c.args + " </dev/null 2>&1",
                          &out[planned]);
        }
        EXPECT_EQ(status[0], c.status) << c.what << ": the run\n" << out[0];
        EXPECT_EQ(status[1], c.status) << c.what << ": the plan\n" << out[1];
    }
}

} // namespace

namespace {

// The plan names what the run will need and where it is, or why it is
// missing.
TEST(PlanCodes, NeedsOfTheRun) {
    NEED_FAKETIME();
    struct Case {
        const char *what;
        void (*prepare)(Board &);
        std::vector<std::string> lines; // @ for the board's directory
        // Taken to the letter: unlike in lines, an @ is not replaced here.
        std::vector<std::string> absent;
    } cases[] = {
        {"everything there",
         [](Board &) {},
         {"MDRIVER: @/GT/MDRIVER.COM\n", "MDIST (when mail came in): @/GT/MDIST.COM\n",
          "G_UNPAK.BAT (after mail): @/GT/G_UNPAK.BAT\n",
          "Mail drive C: @ (RUSHPOLL_DRIVE_C), MAILIN is there, MAILOUT is there\n"},
         {"cannot start"}},
        {"G_UNPAK.BAT and MAILOUT missing, no MDIST",
         [](Board &b) {
             // The expected message is checked in two pieces, because the list of places looked in
             // goes on after @/GT with directories that depend on the machine.
             std::filesystem::remove(b.gt("G_UNPAK.BAT"));
             std::filesystem::remove(b.dir / "MAILOUT");
             set_text(b.cfg[0].DO_MDIST, "N");
         },
         {"MDIST: not run (DO_MDIST is not Y)\n",
          "G_UNPAK.BAT (after mail): not found (looked in @, @/GT, ",
          "); the run goes on without it\n", "MAILIN is there, MAILOUT is missing\n"},
         {"cannot start"}},
        {"plain mode, MDIST missing",
         [](Board &b) {
             // Without DO_RECON the plan must not mention G_UNPAK.BAT at all, though the file is
             // there.
             set_text(b.cfg[0].DO_RECON, "N");
             std::filesystem::remove(b.gt("MDIST.COM"));
         },
         {"MDIST (when mail came in) cannot start: @/GT/MDIST.COM: no such file; the run would "
          "end there with exit code 3\n"},
         {"G_UNPAK.BAT"}},
        {"a mail drive that is not mapped",
         [](Board &b) { set_text(b.cfg[0].MAIL_DISK, "Q"); },
         {"Mail drive Q: / (RUSHPOLL_DRIVE_Q is not set), MAILIN is missing, MAILOUT is missing\n"},
         {}},
    };
    for (const Case &c : cases) {
        Board b;
        set_node(b.cfg[0], 0, "100001", '1');
        // May change cfg as well as files, since run_split comes after it. The exit code is left
        // to the test above; here only the text counts.
        c.prepare(b);
        const Split r = run_split(b, "--plan 100/001");
        auto at = [&](std::string s) {
            for (size_t i; (i = s.find('@')) != std::string::npos;)
                s.replace(i, 1, b.dir.path);
            return s;
        };
        for (const std::string &l : c.lines)
            EXPECT_TRUE(has(r.out, at(l))) << c.what << ": " << at(l) << "\n" << r.out;
        for (const std::string &l : c.absent)
            EXPECT_FALSE(has(r.out, l)) << c.what << ": " << l << "\n" << r.out;
    }
}

} // namespace
