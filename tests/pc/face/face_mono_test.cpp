// The terminal face on terminals without colours and in eight-bit locales:
// the too-small notice in the normal character set whatever the last frame
// left selected (read by libvterm and by pyte), the node states and labels
// told apart without colours, and the monochrome adapter kept exact.
#include "pc/face/face.h"
#include "pc/face/term_writer.h"
#include "pc/machine/bios.h"
#include "pc/machine/memory.h"
#include "tests/pc/face/video_text.h"
#include "vterm_screen.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <fstream>
#include <memory>
#include <pty.h>
#include <string>
#include <sys/ioctl.h>
#include <unistd.h>
#include <vector>

namespace {

// Runs the terminal face on a pseudo-terminal and judges the bytes it sends by what an emulator
// shows for them. The fixture owns both ends: open_face starts a face with a given terminal type
// and locale, a test pokes text into video memory, and sync draws it and adds the output to sent,
// which is then fed to a new VtScreen. Because sent keeps everything since open_face, the emulator
// goes through the same history as a real terminal. MonoPens needs no terminal and asks the pen
// table directly.
class FaceMono : public testing::Test {
  protected:
    int master = -1, slave = -1;
    std::string sent; // everything the face has sent
    std::string lang; // LANG as the suite had it
    bool had_lang = false;

    void SetUp() override {
        // The value is copied, because the pointer from getenv may not outlive the setenv in
        // open_face.
        if (const char *l = std::getenv("LANG")) {
            had_lang = true;
            lang = l;
        }
        pc_machine_init(PcAdapter::vga);
        ASSERT_EQ(openpty(&master, &slave, nullptr, nullptr, nullptr), 0);
        // Draining the master must come back when nothing is left, not wait for more output.
        fcntl(master, F_SETFL, O_NONBLOCK);
    }
    void TearDown() override {
        // The face is closed while its terminal still exists, since closing it can send output;
        // that is drained before the descriptors go.
        face_close();
        pty_pending(master);
        close(master);
        close(slave);
        // FaceMonoScreen may have set this, and it would take the colours from the tests that
        // follow in the same process.
        unsetenv("NO_COLOR");
        if (had_lang)
            setenv("LANG", lang.c_str(), 1);
        else
            unsetenv("LANG");
    }
    void set_size(int cols, int rows) {
        winsize ws{};
        ws.ws_col = static_cast<unsigned short>(cols);
        ws.ws_row = static_cast<unsigned short>(rows);
        ioctl(master, TIOCSWINSZ, &ws);
    }
    void open_face(const char *term, const char *lang) {
        face_close();
        pty_pending(master);
        setenv("LANG", lang, 1);
        // LC_ALL and LC_CTYPE outrank LANG, so either one left in the environment would hide the
        // locale under test.
        unsetenv("LC_ALL");
        unsetenv("LC_CTYPE");
        set_size(80, 25);
        // The face gets a descriptor of its own; slave stays with the fixture for the next
        // open_face and for TearDown.
        face_init_on(dup(slave), term);
        face_open();
        // Only text collected earlier is dropped. What face_open has just written still waits in
        // the pseudo-terminal, and the first sync picks it up, so the emulator sees the opening
        // sequences too.
        sent.clear();
    }
    void sync() {
        face_sync();
        sent += pty_pending(master);
    }
};

// The screen pyte (a second emulator) shows after `bytes`, row by row.
std::string pyte_rows(const std::string &bytes, int cols, int rows) {
    char path[] = "/tmp/rp-pyte-XXXXXX";
    const int fd = mkstemp(path);
    if (fd < 0) return "(no temporary file)";
    const bool written = write(fd, bytes.data(), bytes.size()) == ssize_t(bytes.size());
    close(fd);
    // The script stands in single quotes for the shell, so its own strings must use double quotes.
    // Errors from Python join the output, so a missing pyte shows up in the failed comparison.
    const std::string cmd = "/usr/bin/python3 -c '"
                            "import sys, pyte\n"
                            "s = pyte.Screen(" +
                            std::to_string(cols) + ", " + std::to_string(rows) +
                            ")\n"
                            "pyte.ByteStream(s).feed(open(sys.argv[1], \"rb\").read())\n"
                            "print(\"\\n\".join(s.display))\n"
                            "' " +
                            path + " 2>&1";
    std::string out;
    // If the file was not written whole nothing is run, and the empty result fails the caller's
    // comparison.
    if (FILE *p = written ? popen(cmd.c_str(), "r") : nullptr) {
        char buf[4096];
        size_t n;
        while ((n = fread(buf, 1, sizeof buf, p)) > 0)
            out.append(buf, n);
        pclose(p);
    }
    unlink(path);
    return out;
}

struct NoticeCase {
    const char *term, *lang;
};

class FaceNotice : public FaceMono, public testing::WithParamInterface<NoticeCase> {};

TEST_P(FaceNotice, TheNoticeIsReadableWhateverTheLastFrameSelected) {
    open_face(GetParam().term, GetParam().lang);
    // A frame whose last cells are box lines: the line-drawing set is still
    // selected when it ends.
    for (int r = 0; r < 25; ++r)
        poke_text(0, r, 0x17, std::string(80, ' ').c_str());
    box(0, 0, 80, 25, 0x1E);
    // This box ends at column 79 of row 24, the bottom right corner, so its lines are the last
    // cells of the frame.
    box(40, 20, 40, 5, 0x4F);
    sync();
    set_size(70, 20);
    // The new size is set on a pseudo-terminal that is not this process's controlling terminal, so
    // no signal comes by itself and the test raises it.
    raise(SIGWINCH);
    sync();
    ASSERT_NE(sent.find("too small"), std::string::npos) << "no notice";
    const std::string line1 = "The terminal is too small: 70 x 20.";
    const std::string line2 = "Rushpoll needs 80 x 24.";
    // Rows come first here, while pyte_rows takes columns first. The small screen is also fed the
    // earlier 80 x 25 frame, so the notice must be readable over what that left behind.
    VtScreen vt(20, 70);
    vt.feed(sent);
    EXPECT_EQ(vt.row_text(0).substr(0, line1.size()), line1);
    EXPECT_EQ(vt.row_text(1).substr(0, line2.size()), line2);
    const std::string py = pyte_rows(sent, 70, 20);
    EXPECT_EQ(py.substr(0, line1.size()), line1) << py.substr(0, 200);
    // pyte's rows are joined with line feeds, so the second row starts just after the first one.
    const size_t second = py.find('\n');
    ASSERT_NE(second, std::string::npos) << py;
    EXPECT_EQ(py.substr(second + 1, line2.size()), line2);
    // Large enough again: the screen is whole, lines and all.
    set_size(80, 25);
    raise(SIGWINCH);
    sync();
    VtScreen again(25, 80);
    again.feed(sent);
    const std::string top = again.row_text(0);
    // rfind with position 0 asks whether the row starts with the corner; a single or a double one
    // will do.
    EXPECT_TRUE(top.rfind("┌", 0) == 0 || top.rfind("╔", 0) == 0) << top;
}

INSTANTIATE_TEST_SUITE_P(
    Table, FaceNotice,
    testing::Values(NoticeCase{"xterm-256color", "C"}, NoticeCase{"xterm-256color", "C.UTF-8"},
                    NoticeCase{"xterm-256color", "en_US.ISO-8859-1"}, NoticeCase{"linux", "C"},
                    NoticeCase{"linux", "C.UTF-8"}, NoticeCase{"linux", "en_US.ISO-8859-1"},
                    NoticeCase{"vt220", "C"}, NoticeCase{"vt220", "C.UTF-8"},
                    NoticeCase{"vt220", "en_US.ISO-8859-1"}, NoticeCase{"screen", "C"},
                    NoticeCase{"screen", "C.UTF-8"}, NoticeCase{"screen", "en_US.ISO-8859-1"}),
    [](const testing::TestParamInfo<NoticeCase> &i) {
        std::string n = std::string(i.param.term) + "_" + i.param.lang;
        // Test names may hold only letters, digits and underscores, so "vt220_C.UTF-8" becomes
        // "vt220_C_UTF_8".
        for (char &ch : n)
            if (!isalnum(static_cast<unsigned char>(ch))) ch = '_';
        return n;
    });

// What stays on the screen at exit is printed again in the terminal's
// character set: in an eight-bit locale no UTF-8 reaches it.
TEST_F(FaceMono, TextLeftAtExitIsInTheTerminalsCharacterSet) {
    for (const char *lang : {"C", "en_US.ISO-8859-1", "C.UTF-8"}) {
        SCOPED_TRACE(lang);
        open_face("xterm-256color", lang);
        // 0xE1 is the sharp s of code page 437. In UTF-8 it becomes C3 9F; in the other two
        // locales a plain B must stand in for it.
        poke_text(26, 3, 0x1F, "Rushpoll 1.43.5 \xE1");
        sync();
        face_close();
        // sync has already taken the drawn frame, so this holds only what closing the face sent.
        const std::string tail = pty_pending(master);
        const bool utf8 = std::string(lang) == "C.UTF-8";
        EXPECT_NE(tail.find(utf8 ? "Rushpoll 1.43.5 \xC3\x9F" : "Rushpoll 1.43.5 B"),
                  std::string::npos)
            << tail;
        if (!utf8) {
            for (char ch : tail)
                ASSERT_LT(static_cast<uint8_t>(ch), 0x80) << "a byte beyond ASCII";
        }
    }
}

// The attributes the screens tell apart by colour, in the groups that show
// together: on a terminal without colours each must still look different
// from every other of its group, and none may vanish.
struct Role {
    const char *what;
    uint8_t attr;
};
struct Group {
    const char *screen;
    std::vector<Role> roles;
};

// An attribute holds the background in its high digit and the foreground in its low one: 0x4E is
// yellow on red. Roles are compared only within their group, so those that appear together belong
// in one entry.
const std::vector<Group> &groups() {
    static const std::vector<Group> g = {
        {"node list",
         {{"untagged node", 0x3F},
          {"tagged node", 0x5F},
          {"absolute node", 0x6F},
          {"node being edited", 0x4F}}},
        {"key legend", {{"key", 0x1B}, {"what it does", 0x1F}}},
        {"node list title", {{"title", 0x1F}, {"name in red", 0x1C}}},
        {"settings form",
         {{"field", 0x6F}, {"field being edited", 0x4E}, {"label", 0x1F}, {"menu", 0x3F}}},
        {"help box", {{"border", 0x4F}, {"text", 0x4E}, {"page label", 0x40}}},
        {"Esc question",
         {{"border and count", 0x5F}, {"question", 0x5E}, {"Press ESC label", 0x50}}},
        {"blue message", {{"text", 0x1E}, {"highlight", 0x1F}}},
        {"red message", {{"text", 0x4E}, {"highlight", 0x4F}}},
        {"magenta message", {{"text", 0x5E}, {"highlight", 0x5F}}},
        {"green message", {{"text", 0x2E}, {"highlight", 0x2F}}},
    };
    return g;
}

TEST(MonoPens, EveryPairTheScreensTellApartStaysApart) {
    for (bool blinking : {true, false})
        for (const Group &g : groups()) {
            // Starting j after i compares each pair once: the four node states make six pairs. The
            // blank check sits in the outer loop so that the last role, which has no partner left,
            // is checked too.
            for (size_t i = 0; i < g.roles.size(); ++i) {
                bool blank = false;
                const TermPen a = writer_mono_pen(g.roles[i].attr, blinking, &blank);
                EXPECT_FALSE(blank) << g.screen << ": " << g.roles[i].what << " vanishes";
                EXPECT_EQ(a.fg, -1) << "no colour";
                EXPECT_EQ(a.bg, -1) << "no colour";
                for (size_t j = i + 1; j < g.roles.size(); ++j) {
                    const TermPen b = writer_mono_pen(g.roles[j].attr, blinking, &blank);
                    EXPECT_FALSE(a == b) << g.screen << ": " << g.roles[i].what << " and "
                                         << g.roles[j].what << " look alike";
                }
            }
        }
    // The screens' own background (cleared areas, shadows) shows nothing.
    for (uint8_t attr : {0x10, 0x00, 0x11}) {
        bool blank = false;
        const TermPen p = writer_mono_pen(attr, true, &blank);
        // Black or blue on blue counts as empty here, although the black labels above, 0x40 and
        // 0x50, must stay visible. The pen must also be the default one, so no reverse or
        // underline marks a cleared area.
        EXPECT_TRUE(blank) << int(attr);
        EXPECT_TRUE(p == TermPen{}) << int(attr);
    }
}

// On terminals without colours (and with NO_COLOR) the node states and the
// labels in black show through the face as the emulator reads them; the
// monochrome adapter stays exact.
struct MonoCase {
    const char *term, *no_color;
};

class FaceMonoScreen : public FaceMono, public testing::WithParamInterface<MonoCase> {};

TEST_P(FaceMonoScreen, NodeStatesAndLabelsShowWithoutColours) {
    // Set before open_face, so that it is in place when the face starts.
    if (GetParam().no_color) setenv("NO_COLOR", GetParam().no_color, 1);
    open_face(GetParam().term, "C.UTF-8");
    for (int r = 0; r < 25; ++r)
        poke_text(0, r, 0x10, std::string(80, ' ').c_str());
    const uint8_t states[] = {0x3F, 0x5F, 0x6F, 0x4F}; // untagged, tagged, absolute, edited
    for (int i = 0; i < 4; ++i)
        poke_text(11, 5 + i, states[i], "123/456               -1");
    // The frame goes first, with 11 blanks from column 22, and the label then fills them exactly.
    // Column 21 keeps the border's attribute, which the check below compares with the label's.
    poke_text(20, 12, 0x4F, "\xC9\xB5           \xC6");
    poke_text(22, 12, 0x40, "Page 1 of 2");
    poke_text(15, 20, 0x5F, "\xB5                             \xC6");
    poke_text(16, 20, 0x50, "Press ESC to Continue Editing");
    sync();
    VtScreen vt(25, 80);
    vt.feed(sent);
    auto look = [&](int row, int col) {
        // The look is bold, underline and reverse as three digits, "101" for bold and reverse.
        // Colours are not part of it: any cell that is not in the default colours fails here. Row
        // comes before column, the reverse of poke_text.
        const VTermScreenCell c = vt.cell(row, col);
        EXPECT_TRUE(VTERM_COLOR_IS_DEFAULT_FG(&c.fg) && VTERM_COLOR_IS_DEFAULT_BG(&c.bg))
            << "a colour at " << col << "," << row;
        return std::to_string(c.attrs.bold) + std::to_string(c.attrs.underline) +
               std::to_string(c.attrs.reverse);
    };
    for (int i = 0; i < 4; ++i)
        for (int j = i + 1; j < 4; ++j)
            EXPECT_NE(look(5 + i, 11), look(5 + j, 11)) << "node rows " << i << " and " << j;
    EXPECT_EQ(text_at(vt, 12, 22, 11), "Page 1 of 2");
    EXPECT_NE(look(12, 22), look(12, 21)) << "the page label on its border";
    EXPECT_EQ(text_at(vt, 20, 16, 29), "Press ESC to Continue Editing");
    EXPECT_NE(look(20, 16), look(20, 15)) << "the label on the question's border";
}

INSTANTIATE_TEST_SUITE_P(Table, FaceMonoScreen,
                         testing::Values(MonoCase{"vt100", nullptr}, MonoCase{"vt220", nullptr},
                                         MonoCase{"xterm-256color", "1"}),
                         [](const testing::TestParamInfo<MonoCase> &i) {
                             std::string n =
                                 std::string(i.param.term) + (i.param.no_color ? "_NO_COLOR" : "");
                             for (char &ch : n)
                                 if (!isalnum(static_cast<unsigned char>(ch))) ch = '_';
                             return n;
                         });

TEST_F(FaceMono, TheMonochromeAdapterStaysExact) {
    // Replaces the VGA machine from SetUp, and must come before open_face so that the face starts
    // on the monochrome adapter.
    pc_machine_init(PcAdapter::mda);
    open_face("vt220", "C.UTF-8");
    // In the adapter's terms: normal, underlined, reverse, bright, invisible and blinking.
    const uint8_t attrs[] = {0x07, 0x01, 0x70, 0x0F, 0x00, 0x87};
    for (int i = 0; i < 6; ++i)
        for (int c = 0; c < 6; ++c)
            pokew(0xB000, static_cast<uint16_t>(2 * (i * 80 + c)),
                  static_cast<uint16_t>(attrs[i] << 8 | "normal"[c]));
    sync();
    VtScreen vt(25, 80);
    vt.feed(sent);
    const PcDisplay d = pc_display();
    ASSERT_TRUE(d.mono);
    EXPECT_EQ(compare_screen(vt, d.cells, d.cols, 24, true, d.blink, false), "");
}

} // namespace
