// The terminal face on terminals without colours and in eight-bit locales:
// the too-small notice in the normal character set whatever the last frame
// left selected (read by libvterm and by pyte), the node states and labels
// told apart without colours, and the monochrome adapter kept exact.
#include "pc/face/face.h"
#include "pc/face/term_writer.h"
#include "pc/machine/bios.h"
#include "pc/machine/memory.h"
#include "tests/terminal/video_text.h"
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

namespace {

// Runs the face on a pseudo-terminal: the face writes to the slave side and the test reads the
// master. sent keeps growing over several sync() calls, so an emulator fed with it sees the whole
// session, character set switches included.
class FaceMono : public testing::Test {
  protected:
    int master = -1, slave = -1;
    std::string sent; // everything the face has sent

    void SetUp() override {
        pc_machine_init(PcAdapter::vga);
        ASSERT_EQ(openpty(&master, &slave, nullptr, nullptr, nullptr), 0);
        // With nothing waiting, a read returns at once instead of hanging the test.
        fcntl(master, F_SETFL, O_NONBLOCK);
    }
    void TearDown() override {
        // The face closes while both ends of the pty are still open, and its last output is
        // drained before they go.
        face_close();
        pty_pending(master);
        close(master);
        close(slave);
        for (const char *v : {"LANG", "NO_COLOR", "RUSHPOLL_CHARSET"})
            unsetenv(v);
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
        // LC_ALL and LC_CTYPE outrank LANG, so they have to go for lang to take effect.
        unsetenv("LC_ALL");
        unsetenv("LC_CTYPE");
        set_size(80, 25);
        // The face gets a duplicate, so the fixture keeps a slave descriptor of its own for the
        // next open and for TearDown().
        face_init_on(dup(slave), term);
        face_open();
        // Clears only the string: what face_open() wrote still waits in the pty and arrives with
        // the next sync().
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
    // The script stands in single quotes for the shell, so it may hold only double quotes itself.
    // Error output is merged in, so a Python failure shows up in the failed comparison.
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
    // After a short write nothing is run, and the empty result fails the caller's comparison.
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
    box(40, 20, 40, 5, 0x4F);
    sync();
    set_size(70, 20);
    // The pty is not the test's controlling terminal, so resizing it sends this process no
    // SIGWINCH; the test has to raise it.
    raise(SIGWINCH);
    sync();
    ASSERT_NE(sent.find("too small"), std::string::npos) << "no notice";
    const std::string line1 = "The terminal is too small: 70 x 20.";
    const std::string line2 = "Rushpoll needs 80 x 24.";
    // VtScreen takes rows first, pyte_rows() columns first. Both get the full stream, so the
    // notice must be readable even after the larger frame.
    VtScreen vt(20, 70);
    vt.feed(sent);
    EXPECT_EQ(vt.row_text(0).substr(0, line1.size()), line1);
    EXPECT_EQ(vt.row_text(1).substr(0, line2.size()), line2);
    const std::string py = pyte_rows(sent, 70, 20);
    // Rows come back padded with blanks to the full width, so only the length of the expected text
    // is compared.
    EXPECT_EQ(py.substr(0, line1.size()), line1) << py.substr(0, 200);
    const size_t second = py.find('\n');
    ASSERT_NE(second, std::string::npos) << py;
    EXPECT_EQ(py.substr(second + 1, line2.size()), line2);
    // Large enough again: the screen is whole, lines and all.
    set_size(80, 25);
    raise(SIGWINCH);
    sync();
    // A fresh emulator replays everything from the start, so the redraw also has to wipe out the
    // notice.
    VtScreen again(25, 80);
    again.feed(sent);
    const std::string top = again.row_text(0);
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
        // Dots and hyphens are not allowed in gtest names: xterm-256color with C.UTF-8 becomes
        // xterm_256color_C_UTF_8.
        std::string n = std::string(i.param.term) + "_" + i.param.lang;
        for (char &ch : n)
            if (!isalnum(static_cast<unsigned char>(ch))) ch = '_';
        return n;
    });

} // namespace
