// What the command line says back: node numbers padded with their zeros,
// arguments that tag nothing or are ignored named on standard error, node
// arguments of which none matches, unknown options, the usage.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "board.h"

namespace {

// Configuration 1 holds 104/004, 004/004 and 012/456; 104/4 as the DOS
// editor stored it ("4" and two blanks) is another entry.
void fill(Board &b) {
    // set_node copies these six characters as they stand, net first and then node, so "104004" is
    // 104/004.
    set_node(b.cfg[0], 0, "104004", '1');
    set_node(b.cfg[0], 1, "004004", '1');
    set_node(b.cfg[0], 2, "012456", '2');
    // The net is "104" and the node "4" with two blanks, so this entry differs byte for byte from
    // entry 0. Only the quoted argument '104/4  ' reaches it; a bare 104/4 is padded to 104/004
    // and finds entry 0.
    set_node(b.cfg[0], 3, "1044  ", '3');
}

// Each case runs --plan and compares standard error as a whole, then picks the node lines and the
// absolute list out of standard output and compares each with the text expected.
TEST(ArgumentMessages, PaddingUnmatchedAndIgnored) {
    NEED_FAKETIME();
    struct Case {
        const char *args;
        const char *err;      // standard error, exactly
        const char *tagged;   // the plan's node lines, in order
        const char *absolute; // the plan's absolute list ("" for none)
    } cases[] = {
        {"104/4", "", "  104/004 /M", ""},
        {"4/4A", "", "  004/004 /M", "  004/004: no bag waits\n"},
        {"12/456a 104/004", "", "  104/004 /M|  012/456 /M", "  012/456: no bag waits\n"},
        {"104/999 104/4", "104/999 is not in configuration 1\n", "  104/004 /M", ""},
        {"'104/4  '", "", "  104/4   /M", ""}, // the entry as stored, byte for byte
        {"/X hello 4/4",
         "/X is ignored: not /Cn, /NC, /T:hh:mm or net/node\n"
         "hello is ignored: not /Cn, /NC, /T:hh:mm or net/node\n",
         "  004/004 /M", ""},
        {"/C 104/4", "/C is ignored: no configuration number\n", "  104/004 /M", ""},
        {"/Cx 104/4", "/Cx names no configuration 1 to 9; configuration 1 is read again\n",
         "  104/004 /M", ""},
        {"/T:23:30 104/4A", "", "  104/004 /M", "  104/004: no bag waits\n"},
    };
    // One board serves all the cases: run_split writes the configurations afresh before each run,
    // and a plan leaves nothing behind that the next case could trip over.
    Board b;
    fill(b);
    for (const Case &c : cases) {
        const Split r = run_split(b, std::string("--plan ") + c.args);
        EXPECT_EQ(r.status, 0) << c.args << "\n" << r.out << r.err;
        EXPECT_EQ(r.err, c.err) << c.args;
        std::string nodes;
        std::string absolute;
        // Set once the heading of the absolute list has gone by. The node lines and the absolute
        // entries both begin with two blanks, so only their place in the output tells them apart.
        bool in_absolute = false;
        for (size_t at = 0; at < r.out.size();) {
            const size_t nl = r.out.find('\n', at);
            const std::string line = r.out.substr(at, nl - at);
            at = nl + 1;
            if (line.rfind("Absolute nodes", 0) == 0) in_absolute = true;
            // A line of dashes closes the part under test; indented lines after it must not be
            // counted as nodes.
            if (line.rfind("---", 0) == 0) break;
            // Headings and other text start in the first column and are passed over, the "Absolute
            // nodes" heading among them.
            if (line.rfind("  ", 0) != 0) continue;
            // Absolute entries keep their line ends, while node lines lose their trailing blanks
            // and are joined with "|". Two tagged nodes thus read "  104/004 /M|  012/456 /M", in
            // the order of the plan and not of the arguments.
            if (in_absolute) {
                absolute += line + "\n";
            } else {
                // The modifiers' blanks are not the point here.
                nodes +=
                    (nodes.empty() ? "" : "|") + line.substr(0, line.find_last_not_of(' ') + 1);
            }
        }
        EXPECT_EQ(nodes, c.tagged) << c.args << "\n" << r.out;
        EXPECT_EQ(absolute, c.absolute) << c.args << "\n" << r.out;
    }
    // The plan wrote nothing: no configuration save, no rushpoll.dat.
    EXPECT_FALSE(b.exists("rushpoll.dat"));
}

// A typing error would change what the start does: every start refuses
// it, run, plan or editor alike, with the usage line, exit code 9, and no
// file touched (no lock, no configuration save, no log).
TEST(ArgumentMessages, MistypedArgumentsAreRefused) {
    NEED_FAKETIME();
    // Expected once, after all the messages, even when a case has two mistyped arguments.
    const std::string usage = "Usage: rushpoll [--plan] [/Cn] [/NC] [/T:hh:mm] [net/node[A] ...]\n"
                              "Nothing was started or changed; rushpoll --help says more\n";
    const std::string node = " is not a node: net and node have one to three digits each "
                             "(123/456)\n";
    // Used for a missing colon (/T10:00), an empty time, minutes past 59 (9:60), text after the
    // time (10:00pm) and anything later than 24:00, such as 24:01.
    const std::string time = " is not an ending time: write /T:hh:mm, 00:00 to 24:00\n";
    struct Case {
        const char *args;
        std::string err; // before the usage line
    } cases[] = {
        {"-plan 104/4", "rushpoll: -plan is not an option: --plan takes two dashes\n"},
        {"/EXPORT", "rushpoll: /EXPORT is not an option: --export takes two dashes\n"},
        {"-import x", "rushpoll: -import is not an option: --import takes two dashes\n"},
        {"-help", "rushpoll: -help is not an option: --help takes two dashes\n"},
        {"-Version", "rushpoll: -Version is not an option: --version takes two dashes\n"},
        {"/T10:00 104/4", "rushpoll: /T10:00" + time},
        {"104/4 /T:25:00", "rushpoll: /T:25:00" + time},
        {"104/4 -t:9:60", "rushpoll: -t:9:60" + time},
        {"104/4 /T:", "rushpoll: /T:" + time},
        {"104/4 /T:24:01", "rushpoll: /T:24:01" + time},
        {"104/4 /T:10:00pm", "rushpoll: /T:10:00pm" + time},
        {"/C10 104/4", "rushpoll: /C10 names no configuration: there are nine, /C1 to /C9\n"},
        {"/c0", "rushpoll: /c0 names no configuration: there are nine, /C1 to /C9\n"},
        {"104/1012", "rushpoll: 104/1012" + node},
        {"1040/4", "rushpoll: 1040/4" + node},
        {"104/0004A", "rushpoll: 104/0004A" + node},
        {"104/004B", "rushpoll: 104/004B is not a node: only A (call again while bags wait) may "
                     "follow it, as in 123/456A\n"},
        {"104/4AA", "rushpoll: 104/4AA is not a node: only A (call again while bags wait) may "
                    "follow it, as in 123/456A\n"},
        {"-plan /C0 104/4", "rushpoll: -plan is not an option: --plan takes two dashes\n"
                            "rushpoll: /C0 names no configuration: there are nine, /C1 to /C9\n"},
    };
    // The whole table runs twice, since a plan has to refuse the same arguments with the same
    // words as a real start.
    for (const char *plan : {"", "--plan "}) {
        for (const Case &c : cases) {
            // A new board for each case, so that a lock, log or record left by one case cannot be
            // blamed on another.
            Board b;
            fill(b);
            b.write_config();
            // Read back after write_config and before the run, so that the comparison below shows
            // any save of the configuration, even one that keeps its length.
            const std::string before = b.file("KORVALE/RUSHPOLL.CNF");
            const std::string log = b.dir / "run.log";
            Split r;
            const std::string err = b.dir / "stderr";
            // The command is built here because run_split has no place for RUSHPOLL_LOG. env()
            // ends in a blank, so the setting joins the list of variables given to `env`.
            r.status = run_shell("cd " + b.dir.path + " && " + b.env() + "RUSHPOLL_LOG=" + log +
                                     " " RP_BINARY " " + plan + c.args + " </dev/null 2>" + err,
                                 &r.out);
            r.err = read_file(err);
            EXPECT_EQ(r.status, 9) << plan << c.args << "\n" << r.out << r.err;
            // Equality and not a search: a further message, or a second usage line, fails the
            // case.
            EXPECT_EQ(r.err, c.err + usage) << plan << c.args;
            EXPECT_EQ(r.out, "") << plan << c.args;
            EXPECT_EQ(b.file("KORVALE/RUSHPOLL.CNF"), before) << plan << c.args;
            EXPECT_FALSE(b.exists("KORVALE/RUSHPOLL.LCK")) << plan << c.args;
            EXPECT_FALSE(b.exists("STANDIN/MDRIVER.N")) << plan << c.args;
            EXPECT_FALSE(std::filesystem::exists(log)) << plan << c.args;
        }
    }
}

// Exit code 10 is for a start whose node arguments all miss, with or without --plan. It differs
// from 9, which refuses arguments that are not well formed: 104/999 is a proper node that the
// configuration lacks.
TEST(ArgumentMessages, NoneMatchingEndsWithTen) {
    NEED_FAKETIME();
    Board b;
    fill(b);
    // The last argument is quoted for the shell, so that three blanks, a slash and three blanks
    // arrive as one argument.
    for (const char *args : {"104/999", "--plan 104/999 999/1", "'   /   '"}) {
        const Split r = run_split(b, args);
        EXPECT_EQ(r.status, 10) << args << "\n" << r.out << r.err;
        EXPECT_TRUE(has(r.err, "None of the node arguments is in configuration 1; nothing to "
                               "call\n"))
            << args << "\n"
            << r.err;
        // env() sets RUSHPOLL_NO_TERMINAL, so a message about the terminal could come up here; the
        // user has to be told about the nodes instead.
        EXPECT_FALSE(has(r.err, "terminal")) << args << "\n" << r.err;
        EXPECT_FALSE(b.exists("STANDIN/MDRIVER.N"));
    }
    // A start from cron finds why in the log.
    TempDir logs;
    // The log lies in a directory of its own, outside the board.
    const std::string log = logs / "rushpoll.log";
    // Both outputs are thrown away as they may be under cron, which leaves the log as the one
    // place to find the reason.
    EXPECT_EQ(run_shell("cd " + b.dir.path + " && " + b.env() + "RUSHPOLL_LOG=" + log +
                        " " RP_BINARY " 104/999 </dev/null >/dev/null 2>&1"),
              10);
    EXPECT_TRUE(
        has(read_file(log), " None of the node arguments is in configuration 1; nothing to call\n"))
        << read_file(log);
    // Each argument that tags nothing is named.
    const Split r = run_split(b, "104/999 /C2 999/1");
    // Arguments count from left to right: 104/999 is looked up in configuration 1, then /C2
    // switches, and 999/1 is looked up in configuration 2. The closing line names the
    // configuration in force at the end.
    EXPECT_EQ(r.err, "104/999 is not in configuration 1\n999/1 is not in configuration 2\n"
                     "None of the node arguments is in configuration 2; nothing to call\n");
}

TEST(ArgumentMessages, UsageAndUnknownOptions) {
    Board b;
    // '/?' is quoted because the shell would otherwise expand it to any one-character name in the
    // root directory. In the last case --help wins over a valid node argument.
    for (const char *args : {"-h", "'/?'", "--help", "104/4 --help"}) {
        const Split r = run_split(b, args);
        EXPECT_EQ(r.status, 0) << args;
        EXPECT_TRUE(has(r.out, "Usage: rushpoll")) << args << "\n" << r.out;
        EXPECT_EQ(r.err, "") << args;
    }
    // --plans shows that an option must match whole: beginning like --plan is not enough.
    for (const char *args : {"--bogus", "104/4 --plans"}) {
        const Split r = run_split(b, args);
        EXPECT_EQ(r.status, 9) << args;
        EXPECT_EQ(r.out, "") << args;
        // rfind with position 0 tests only the start of the text, so the message must come first;
        // the option's own name follows it and differs from case to case.
        EXPECT_EQ(r.err.rfind("rushpoll: unknown option --", 0), 0u) << args << "\n" << r.err;
        EXPECT_TRUE(has(r.err, "Usage: rushpoll")) << args << "\n" << r.err;
    }
    // Nothing was started.
    EXPECT_FALSE(b.exists("STANDIN/MDRIVER.N"));
}

} // namespace
