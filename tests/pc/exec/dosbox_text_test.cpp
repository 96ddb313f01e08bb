// DOS paths, batch quoting and the start helper's files, without DOSBox.
#include "pc/exec/dosbox_text.h"

#include <gtest/gtest.h>

// Checks the text helpers one by one with fixed input and exact output: which paths DOS takes,
// percent signs in batch lines, the bytes of the start helper's argument file, the result line
// read back, and rows cut from a copy of text-mode screen memory. The tests share no state, and
// most work from tables in which a new case is one more row.
TEST(DosboxText, PathsDosTakes) {
    // This is 45 characters after the drive. A directory must leave 13 more for a backslash and an
    // 8.3 name: 45 + 13 = 58 fits, but with \LEVEL006 it is 54 + 13 = 67. A file counts as it
    // stands: \LEVEL6\MDRIVER.COM makes 45 + 19 = 64, and \LEVEL06 makes it 65.
    const std::string five = "C:\\LEVEL001\\LEVEL002\\LEVEL003\\LEVEL004\\LEVEL005";
    struct Case {
        std::string path;
        bool dir, takes;
    } cases[] = {
        {"C:\\", true, true},
        {"C:\\GT", true, true},
        {"C:\\GT\\MDRIVER.COM", false, true},
        {"C:\\GT%1", true, true},
        {"C:GT", true, false},
        {"GT\\X", true, false},
        {"C:\\GT POWER", true, false},
        {"C:\\GTPOWERBOARD", true, false},
        {"C:\\GT\\A.B.C", false, false},
        {"C:\\GT\\NAME.", false, true}, // DOS reads it as NAME
        {"C:\\GT\\\\X", true, false},
        // 64 after the drive at most; a directory leaves room for a name.
        {five, true, true},
        {five + "\\LEVEL006", true, false},
        {five + "\\LEVEL006\\MDRIVER.COM", false, false},
        {five + "\\LEVEL6\\MDRIVER.COM", false, true},
        {five + "\\LEVEL06\\MDRIVER.COM", false, false},
    };
    for (const Case &c : cases)
        EXPECT_EQ(dos_path_takes(c.path, c.dir), c.takes) << c.path << (c.dir ? " (dir)" : "");
}

TEST(DosboxText, BatchQuotingAndHelperArguments) {
    EXPECT_EQ(batch_quoted("/srv/GT%1/50%"), "/srv/GT%%1/50%%");
    EXPECT_EQ(batch_quoted("plain"), "plain");
    const std::string tail = " /r:rushpoll.dat  /ZE ";
    // The tail's blanks at both ends must survive, and its length byte, 22 here, does not count
    // the CR. Here the third string names the batch that COMMAND.COM is to run.
    EXPECT_EQ(dosbox_helper_args("C:\\", "Z:\\COMMAND.COM", "C:\\G.BAT", tail,
                                 {"GTPATH=C:\\GT\\", "A= b "}),
              std::string("C:\\\0Z:\\COMMAND.COM\0C:\\G.BAT\0", 28) +
                  static_cast<char>(tail.size()) + tail + "\rGTPATH=C:\\GT\\" +
                  std::string(1, '\0') + "A= b " + std::string(2, '\0'));
}

TEST(DosboxText, ResultLines) {
    struct Case {
        const char *line;
        char kind;
        int code;
        const char *reason;
    } cases[] = {
        {"R 255 0", 'R', 255, ""},
        {"R 0 1", 'R', 0, ""},
        {"R 256 0", 0, 0, "DOSBox ended without its exit code"},
        {"E 8", 'E', 8, "DOS could not load it (not enough memory)"},
        {"E 11", 'E', 11, "DOS could not load it (not a valid program)"},
        {"E 3", 'E', 3, "DOS found no directory for X:\\P.COM"},
        {"E 99", 'E', 99, "DOS could not load it (DOS error 99)"},
        {"C 3", 'C', 3, "DOS could not change to C:\\SUB (DOS error 3)"},
        {"A 0", 'A', 0, "its start could not be handed to DOS"},
        {"", 0, 0, "DOSBox ended without its exit code"},
        {"R x", 0, 0, "DOSBox ended without its exit code"},
        {"Q 1", 0, 0, "DOSBox ended without its exit code"},
    };
    for (const Case &c : cases) {
        const DosStart r = dosbox_start_result(c.line);
        EXPECT_EQ(r.kind, c.kind) << c.line;
        EXPECT_EQ(r.code, c.code) << c.line;
        // A program that ran has no failure to explain, so its reason is not asked for.
        if (r.kind != 'R') {
            EXPECT_EQ(dosbox_start_reason(r, "X:\\P.COM", "C:\\SUB"), c.reason) << c.line;
        }
    }
}

TEST(DosboxText, ScreenRows) {
    std::string cells(4000, ' ');
    for (size_t i = 1; i < cells.size(); i += 2)
        cells[i] = 0x1f; // attributes never show
    cells[0] = 'A';
    cells[2] = '\0'; // shows as a blank
    cells[4] = 'B';
    // Row 24, column 79: byte 3998, the last character of the 4000.
    cells[24 * 160 + 79 * 2] = 'Z';
    const std::vector<std::string> rows = dosbox_screen_rows(cells);
    ASSERT_EQ(rows.size(), 25u);
    EXPECT_EQ(rows[0], "A B");
    EXPECT_EQ(rows[1], "");
    EXPECT_EQ(rows[24], std::string(79, ' ') + "Z");
    EXPECT_EQ(dosbox_rows_tail(rows, 1), std::vector<std::string>{rows[24]});
    // Blank rows are skipped, not counted: five are asked for, but only two hold text.
    EXPECT_EQ(dosbox_rows_tail(rows, 5), (std::vector<std::string>{"A B", rows[24]}));
    EXPECT_TRUE(dosbox_rows_tail(rows, 0).empty());
    // 200 bytes hold one full row of 160; the 40 left over make no row.
    EXPECT_EQ(dosbox_screen_rows(cells.substr(0, 200)).size(), 1u);
}
