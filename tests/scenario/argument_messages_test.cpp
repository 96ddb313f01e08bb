// What the command line says back: node numbers padded with their zeros,
// arguments that tag nothing or are ignored named on standard error, node
// arguments of which none matches, unknown options, the usage.
#include <gtest/gtest.h>

#include <string>

#include "board.h"

namespace {

// Configuration 1 holds 104/004, 004/004 and 012/456; 104/4 as the DOS
// editor stored it ("4" and two blanks) is another entry.
void fill(Board &b) {
    set_node(b.cfg[0], 0, "104004", '1');
    set_node(b.cfg[0], 1, "004004", '1');
    set_node(b.cfg[0], 2, "012456", '2');
    set_node(b.cfg[0], 3, "1044  ", '3');
}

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
        {"/X 1234/5 4/4",
         "/X is ignored: not /Cn, /NC, /T:hh:mm or net/node\n"
         "1234/5 is ignored: not /Cn, /NC, /T:hh:mm or net/node\n",
         "  004/004 /M", ""},
        {"/T:25:99 104/4", "/T:25:99 is not a time of day (hh:mm, 00:00 to 24:00)\n",
         "  104/004 /M", ""},
        {"/C 104/4", "/C is ignored: no configuration number\n", "  104/004 /M", ""},
        {"/C12 104/4", "/C12 names no configuration 1 to 9; configuration 1 is read again\n",
         "  104/004 /M", ""},
    };
    Board b;
    fill(b);
    for (const Case &c : cases) {
        const Split r = run_split(b, std::string("--plan ") + c.args);
        EXPECT_EQ(r.status, 0) << c.args << "\n" << r.out << r.err;
        EXPECT_EQ(r.err, c.err) << c.args;
        std::string nodes;
        std::string absolute;
        bool in_absolute = false;
        for (size_t at = 0; at < r.out.size();) {
            const size_t nl = r.out.find('\n', at);
            const std::string line = r.out.substr(at, nl - at);
            at = nl + 1;
            if (line.rfind("Absolute nodes", 0) == 0) in_absolute = true;
            if (line.rfind("---", 0) == 0) break;
            if (line.rfind("  ", 0) != 0) continue;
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

TEST(ArgumentMessages, NoneMatchingEndsWithTen) {
    NEED_FAKETIME();
    Board b;
    fill(b);
    for (const char *args : {"104/999", "--plan 104/999 999/1", "'   /   '"}) {
        const Split r = run_split(b, args);
        EXPECT_EQ(r.status, 10) << args << "\n" << r.out << r.err;
        EXPECT_TRUE(has(r.err, "None of the node arguments is in configuration 1; nothing to "
                               "call\n"))
            << args << "\n"
            << r.err;
        EXPECT_FALSE(has(r.err, "terminal")) << args << "\n" << r.err;
        EXPECT_FALSE(b.exists("STANDIN/MDRIVER.N"));
    }
    // Each argument that tags nothing is named.
    const Split r = run_split(b, "104/999 /C2 999/1");
    EXPECT_EQ(r.err, "104/999 is not in configuration 1\n999/1 is not in configuration 2\n"
                     "None of the node arguments is in configuration 2; nothing to call\n");
}

TEST(ArgumentMessages, UsageAndUnknownOptions) {
    Board b;
    for (const char *args : {"-h", "'/?'", "--help", "104/4 --help"}) {
        const Split r = run_split(b, args);
        EXPECT_EQ(r.status, 0) << args;
        EXPECT_TRUE(has(r.out, "Usage: rushpoll")) << args << "\n" << r.out;
        EXPECT_EQ(r.err, "") << args;
    }
    for (const char *args : {"--bogus", "104/4 --plans"}) {
        const Split r = run_split(b, args);
        EXPECT_EQ(r.status, 9) << args;
        EXPECT_EQ(r.out, "") << args;
        EXPECT_EQ(r.err.rfind("rushpoll: unknown option --", 0), 0u) << args << "\n" << r.err;
        EXPECT_TRUE(has(r.err, "Usage: rushpoll")) << args << "\n" << r.err;
    }
    // Nothing was started.
    EXPECT_FALSE(b.exists("STANDIN/MDRIVER.N"));
}

} // namespace
