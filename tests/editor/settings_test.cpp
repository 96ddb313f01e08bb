// The settings form: its screen, fields, keys, the time-slice menu, help,
// shell and the two ways out.
#include "editor_fixture.h"

using namespace editor_test;

namespace {

// Form colours: the screen behind (black, red and blue on white), the
// border (grey on blue), white, yellow and light cyan on blue, the fields
// (white on brown), the menu (white and black on cyan).
const std::initializer_list<LEGEND> FORM = {{' ', 0x70}, {'r', 0x74}, {'u', 0x71}, {'.', 0x17},
                                            {'W', 0x1F}, {'Y', 0x1E}, {'C', 0x1B}, {'b', 0x6F},
                                            {'n', 0x3F}, {'c', 0x30}, {'e', 0x4E}};

// Id 0 is the first node field; the twelve settings run from 23, the routing file, to 34, the
// MDIST name. F2 opens the form from the node list, hence the leading 0 in the expected ids, and
// leaving takes two Escs: one for the form, one to end cfg_tag. Edits count from 0 in at_edit but
// from 1 in at, so at(11) queues keys during the edit whose picture is at_edit(10).
class SettingsForm : public EditorTest {
  protected:
    void SetUp() override {
        EditorTest::SetUp();
        writecfg(255);
    }
    static std::string shown(const SCREEN_IMAGE &s, int vs_col, int vs_row, int n) {
        return glyphs(s, vs_row + 6, vs_col + 4, n);
    }
    std::vector<int> edited_ids() const {
        std::vector<int> ids;
        for (const EDIT &e : edits)
            ids.push_back(e.id);
        return ids;
    }
    // Keys queued at the n-th edit (counted from 1).
    void at(size_t n, std::initializer_list<uint16_t> keys) {
        // The keys are copied to a vector because the array behind an initializer_list ends with
        // the calling statement, while the hook reads them later, during cfg_tag.
        script.push_back({n, std::vector<uint16_t>(keys)});
        // The running edit is already in edits when the hook is called, so edits.size() is its
        // number counted from 1. A further call installs the same hook, which walks the whole
        // script; a hook the test had put on on_edit itself is replaced.
        on_edit = [this](FIELD *) {
            for (const auto &[when, ks] : script)
                if (when == edits.size())
                    for (uint16_t k : ks)
                        pc_key_push(k);
        };
    }
    std::vector<std::pair<size_t, std::vector<uint16_t>>> script;
};

TEST_F(SettingsForm, Screen) {
    // Filled at the one edit of field 23; a second visit to that field would append the twelve
    // lengths again and fail the comparison at the end.
    std::vector<size_t> lengths;
    on_edit = [&](FIELD *f) {
        if (f->id != FIRST_SETTING_ID) return;
        // The ids have to follow the order of the CONFIG members compared below: 23 is RTE_NAME,
        // 24 MAIL_DISK, 28 MAX_CALL, 32 TIME_OPTN, 34 MDIST.
        for (int id = FIRST_SETTING_ID; id <= LAST_SETTING_ID; ++id)
            lengths.push_back(static_cast<size_t>((*af[id])->len));
    };
    push({F2, ESC, ESC});
    EXPECT_EQ(cfg_tag(0), 0);
    ASSERT_EQ(edited_ids(), (std::vector<int>{0, 23, 0}));
    const std::vector<std::string> text = {
        "                                                                                ",
        "                               Rushpoll 1.43.5 ß                                ",
        "                                Configuration                                   ",
        "                                                                                ",
        "                       Currently Editing Configuration #1                       ",
        "   ╔════════════════════════════════════════════════════════════════════════╗   ",
        "   ║                                                                        ║   ",
        "   ║                                                                        ║   ",
        "   ║                                                                        ║   ",
        "   ║                         Routing File: ROUTING.BBS     Mail Drive: C    ║   ",
        "   ║                                                                        ║   ",
        "   ║ DSZ Extension: EXE  Use Bimodem?: N  Call G_UNPAK?: Y  Max Calls: 20   ║   ",
        "   ║                                                                        ║   ",
        "   ║ MDRIVER Name: MDRIVER.COM  MAX Crash Time 30 min.  Reset Priorities: N ║   ",
        "   ║                                                                        ║   ",
        "   ║ Time Slice Option 1     Auto MDIST: Y     MDIST Name: MDIST.COM        ║   ",
        "   ║                                                                        ║   ",
        "   ║                                                                        ║   ",
        "   ║       F1 Help   ESC Exit Config   ↑↓ Next Field  ALT D DOS Shell       ║   ",
        "   ╚════════════════════════════════════════════════════════════════════════╝   ",
        "                                                                                ",
        "                                                                                ",
        "                                                                                ",
        "                                                                                ",
        "                                                                                ",
    };
    // One letter per screen cell, looked up in FORM, where a blank means 0x70. The runs of b show
    // how wide the fields are, which the text cannot: ROUTING.BBS is 11 characters in a field of
    // 12, and Max Calls is a blank and 20 in a field of 3.
    const std::vector<std::string> colours = {
        "                                                                                ",
        "                               rrrruuuu                                         ",
        "                                                                                ",
        "                                                                                ",
        "                       uuuuuuuuuuuuuuuuuuuuuuuuuuuuuuuuur                       ",
        "   ..........................................................................   ",
        "   .WWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWW.   ",
        "   .WWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWW.   ",
        "   .WWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWW.   ",
        "   .WWWWWWWWWWWWWWWWWWWWWWWWWYYYYYYYYYYYYYYbbbbbbbbbbbbWWWWYYYYYYYYYYYYbWWWW.   ",
        "   .WWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWW.   ",
        "   .WYYYYYYYYYYYYYYYbbbWWYYYYYYYYYYYYYYbWWYYYYYYYYYYYYYYYbWWYYYYYYYYYYbbbWWW.   ",
        "   .WWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWW.   ",
        "   .WYYYYYYYYYYYYYYbbbbbbbbbbbbWYYYYYYYYYYYYYYYbbbYYYYWWYYYYYYYYYYYYYYYYYYbW.   ",
        "   .WWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWW.   ",
        "   .WYYYYYYYYYYYYYYYYYYbWWWWWYYYYYYYYYYYYbWWWWWYYYYYYYYYYYYbbbbbbbbbbbbWWWWW.   ",
        "   .WWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWW.   ",
        "   .WWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWW.   ",
        "   .WWWWWWWWWWCCCCWWWWWWWCCCCCCCCCCCWWWWWWCCCCCCCCCCCWWWWWWWCCCCCCCCCWWWWWWW.   ",
        "   ..........................................................................   ",
        "                                                                                ",
        "                                                                                ",
        "                                                                                ",
        "                                                                                ",
        "                                                                                ",
    };
    EXPECT_EQ(text_art(at_edit(1), 0, 24), text);
    EXPECT_EQ(attr_art(at_edit(1), FORM, 0, 24), colours);
    // Back on the node list, on its first field.
    EXPECT_EQ(glyphs(at_edit(2), 1, 2, 3), "╔══");
    // Every field holds exactly its member (the NUL aside).
    EXPECT_EQ(lengths,
              (std::vector<size_t>{sizeof CONFIG.RTE_NAME - 1, sizeof CONFIG.MAIL_DISK - 1,
                                   sizeof CONFIG.DSZ_TYPE - 1, sizeof CONFIG.USE_BIMD - 1,
                                   sizeof CONFIG.DO_RECON - 1, sizeof CONFIG.MAX_CALL - 1,
                                   sizeof CONFIG.MDRIVER - 1, sizeof CONFIG.MAXTIME - 1,
                                   sizeof CONFIG.RESET_PRI - 1, sizeof CONFIG.TIME_OPTN - 1,
                                   sizeof CONFIG.DO_MDIST - 1, sizeof CONFIG.MDIST - 1}));
}

// Typing overwrites from the start of the field, and a refused key leaves text and cursor where
// they were. MD.EXE over MDIST.COM and its three blanks gives MD.EXECOM and three blanks; cOx over
// EXE gives cOE, as x is refused in the third place; a5 over a blank and 20 gives 520. Letters
// keep their case.
TEST_F(SettingsForm, FieldsKeysAndCopyingBack) {
    push({F2});
    type("NEWROUTE.BBS"); // the whole routing file name
    push({UP});           // from the first field to the last
    type("MD.EXE");
    push({DOWN, DOWN}); // from the last to the first, then the mail drive
    type("7d");         // a digit is refused
    // A full field does not move on by itself: the d fills the one-letter mail drive, and it is
    // Enter that leads to field 25.
    push({ENTER});
    type("cOx"); // the flavour: C or E, O or X, M or E
    push({ENTER});
    type("q"); // refused: Y, y, N or n only
    push({ENTER, ENTER});
    type("a5");       // Max Calls: digits and blanks only
    push({ESC, ESC}); // Esc while editing: copied too
    EXPECT_EQ(cfg_tag(0), 0);
    EXPECT_EQ(edited_ids(), (std::vector<int>{0, 23, 34, 23, 24, 25, 26, 27, 28, 0}));
    EXPECT_STREQ(CONFIG.RTE_NAME, "NEWROUTE.BBS");
    EXPECT_STREQ(CONFIG.MDIST, "MD.EXECOM   ");
    EXPECT_STREQ(CONFIG.MAIL_DISK, "d");
    EXPECT_STREQ(CONFIG.DSZ_TYPE, "cOE");
    EXPECT_STREQ(CONFIG.USE_BIMD, "N");
    EXPECT_STREQ(CONFIG.MAX_CALL, "520");
    // The form was left at field 28, before the cursor came to 32, so copying back must keep the
    // value of a field nobody edited.
    EXPECT_STREQ(CONFIG.TIME_OPTN, "1");
    // Saved only later, by the program's end or a configuration change.
    CRASH_CFG on_file;
    const std::string file = read_file(gt("KORVALE/RUSHPOLL.CNF"));
    std::memcpy(&on_file, file.data(), sizeof on_file);
    EXPECT_STREQ(on_file.RTE_NAME, "ROUTING.BBS ");
}

// Edit 1 is the node list, edits 2 to 10 are fields 23 to 31, and edit 11 is the first on field
// 32. A choice or a help page leads to a new edit of the same field, which is why 32 stands three
// times before 33 in the expected ids.
TEST_F(SettingsForm, TimeSliceMenu) {
    push({F2, DOWN, DOWN, DOWN, DOWN, DOWN, DOWN, DOWN, DOWN, DOWN});
    at(11, {key('2')});        // the menu opens on field 32
    at(12, {F1});              // it opens again at once; F1 gives the help page
    at(13, {key('x'), ENTER}); // and again; x is ignored, Enter moves on
    at(14, {UP});
    at(15, {ESC}); // Esc in the menu leaves the form
    at(16, {ESC});
    EXPECT_EQ(cfg_tag(0), 0);
    EXPECT_EQ(edited_ids(),
              (std::vector<int>{0, 23, 24, 25, 26, 27, 28, 29, 30, 31, 32, 32, 32, 33, 32, 0}));
    // Rows 14 to 21, columns 0 to 50. The menu spans columns 1 to 43 and so lies over the form's
    // left border in column 3; the current choice is at column 23, between bars at 22 and 24.
    const std::vector<std::string> menu = {
        "   ║                                               ",
        "   ║ Time Slice Option│1│    Auto MDIST: Y     MDIS",
        " ╔══ Time Slice Option╘═╧══════════════════╗       ",
        " ║1. Split Configured Time Among Priorities║       ",
        " ║2. Give Configured Time To Each Priority ║xt Fiel",
        " ║3. No Division, Call Until Time Expires  ║═══════",
        " ╚═════════════════════════════════════════╝       ",
        "                                                   ",
    };
    const std::vector<std::string> menu_colours = {
        "   .WWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWW",
        "   .WYYYYYYYYYYYYYYYYY   WWWWYYYYYYYYYYYYbWWWWWYYYY",
        " cccnnnnnnnnnnnnnnnnnnccccccccccccccccccccccWWWWWWW",
        " cnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnncWWWWWWW",
        " cnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnncCCCCCCC",
        " cnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnc.......",
        " ccccccccccccccccccccccccccccccccccccccccccc       ",
        "                                                   ",
    };
    EXPECT_EQ(text_art(at_edit(10), 14, 21, 0, 50), menu);
    EXPECT_EQ(attr_art(at_edit(10), FORM, 14, 21, 0, 50), menu_colours);
    // The choice shows at once in the frame.
    EXPECT_EQ(glyphs(at_edit(11), 15, 22, 3), "│2│");
    // After Enter: the menu gone, the value in white on blue, no frame.
    std::string row = glyphs(at_edit(1), 15);
    // The expected row is the first picture's with one digit changed. find gives a byte offset,
    // which is not the screen column 23, since the border character before it takes several bytes;
    // the 7 skips the word Option and its blank.
    row.replace(row.find("Option 1") + 7, 1, "2");
    EXPECT_EQ(glyphs(at_edit(13), 15), row);
    EXPECT_EQ(attr(at_edit(13), 23, 15), 0x1F);
    // Columns 3 to 76 are the form's own frame; the menu had covered part of these rows, so what
    // was beneath it must be back.
    EXPECT_EQ(text_art(at_edit(13), 16, 19, 3, 76), text_art(at_edit(1), 16, 19, 3, 76));
    EXPECT_STREQ(CONFIG.TIME_OPTN, "2");
}

TEST_F(SettingsForm, HelpFromAField) {
    push({F2});
    at(2, {F1});
    at(3, {ESC, ESC});
    EXPECT_EQ(cfg_tag(0), 0);
    EXPECT_EQ(edited_ids(), (std::vector<int>{0, 23, 23, 0}));
    // The lower half: rows 13 to 22.
    ASSERT_EQ(steps.size(), 21u);
    // The size check comes first because back on an empty vector is undefined. The last step is
    // the box fully open: forty columns from 20, ten rows from 13.
    const SCREEN_IMAGE &help = steps.back();
    EXPECT_EQ(glyphs(help, 13, 20, 40), "╔╡Page 1 of 1╞═════════════════════════╗");
    EXPECT_EQ(glyphs(help, 14, 20, 40), "║    This Field Is The Name Of Your    ║");
    EXPECT_EQ(glyphs(help, 21, 20, 40), "║        In Your Routing File.         ║");
    EXPECT_EQ(glyphs(help, 22, 20, 40), "╚══════════════════════════════════════╝");
    EXPECT_EQ(glyphs(help, 12, 0, 80), glyphs(at_edit(1), 12, 0, 80));
    // Whole images are compared, so the help must give back the colours as well as the characters.
    EXPECT_EQ(at_edit(2), at_edit(1));
}

// A script that ends at once takes the place of the command interpreter. Afterwards field 24 is
// edited again and the frame is back as it was, but the five title rows above it stay blank.
TEST_F(SettingsForm, ShellLeavesTheTitlesOff) {
    const std::string script_path = dir / "shell.sh";
    write_file(script_path, "#!/bin/sh\nexit 0\n");
    std::filesystem::permissions(script_path, std::filesystem::perms::owner_all);
    dos_putenv("COMSPEC=" + script_path);
    push({F2, DOWN, ALT_D, ESC, ESC});
    ::testing::internal::CaptureStdout();
    EXPECT_EQ(cfg_tag(0), 0);
    ::testing::internal::GetCapturedStdout();
    // Taken back before the ASSERT, which would leave the test on a failure and hand the setting
    // on to the tests after it.
    dos_putenv("COMSPEC=");
    ASSERT_EQ(edited_ids(), (std::vector<int>{0, 23, 24, 24, 0}));
    const SCREEN_IMAGE &after = at_edit(3);
    for (int row = 0; row < 5; ++row)
        EXPECT_EQ(glyphs(after, row), std::string(80, ' ')) << row;
    EXPECT_EQ(text_art(after, 5, 24), text_art(at_edit(2), 5, 24));
    EXPECT_EQ(attr_art(after, FORM, 5, 24), attr_art(at_edit(2), FORM, 5, 24));
}

// The block runs in a child process, so cfg_tag may end the program, and the keys pushed there
// stay out of the parent's queue. If cfg_tag returned, the test would fail. The file is on disk
// and seen by both processes: equal bytes show that the typed name was not written, although Enter
// had already left its field.
TEST_F(SettingsForm, AltXEndsWithoutSaving) {
    const std::string before = read_file(gt("KORVALE/RUSHPOLL.CNF"));
    EXPECT_EXIT(
        {
            push({F2});
            type("LOST.BBS");
            push({ENTER, ALT_X});
            cfg_tag(0);
        },
        ::testing::ExitedWithCode(0), "");
    EXPECT_EQ(read_file(gt("KORVALE/RUSHPOLL.CNF")), before);
}

// With the argument 1 the form comes before the node list, so the ids start with 23 and not with
// 0. Enter answers the error message; the two Escs then leave the form and the node list.
TEST_F(SettingsForm, NewConfigurationFileOpensTheFormFirst) {
    push({ENTER /* message 11 */, ESC, ESC});
    ::testing::internal::CaptureStdout();
    EXPECT_EQ(cfg_tag(1), 0);
    const std::string out = ::testing::internal::GetCapturedStdout();
    EXPECT_EQ(out, "An Error Has Occured Reading Your Configuration.  If This Is The First "
                   "Execution Of Rushpoll Please Ignore This Message And Fill In The Proper "
                   "Information\n");
    EXPECT_EQ(edited_ids(), (std::vector<int>{23, 0}));
    EXPECT_EQ(glyphs(at_edit(0), 4, 23, 34), "Currently Editing Configuration #1");
}

} // namespace
