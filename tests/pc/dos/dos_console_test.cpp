// The console without a terminal, the error report and the program's end.
#include "pc/dos/console.h"
#include "pc/dos/dos.h"
#include "pc/face/face.h"
#include "pc/face/transcript.h"
#include "pc/machine/bios.h"
#include "pc/machine/clock.h"
#include "pc/machine/memory.h"
#include "support/test_support.h"

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <pty.h>
#include <sstream>
#include <unistd.h>

namespace {

// Everything written to file descriptor `fd` while it lives.
class Capture {
  public:
    explicit Capture(int fd) : fd_(fd), path_(dir_ / "out") {
        std::fflush(nullptr);
        saved_ = dup(fd);
        int f = open(path_.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        dup2(f, fd);
        close(f);
    }
    ~Capture() { restore(); }
    std::string text() {
        restore();
        return read_file(path_);
    }

  private:
    void restore() {
        if (saved_ < 0) return;
        std::fflush(nullptr);
        dup2(saved_, fd_);
        close(saved_);
        saved_ = -1;
    }
    TempDir dir_;
    int fd_;
    std::string path_;
    int saved_ = -1;
};

} // namespace

TEST(Console, TextGoesToStandardOutputPlain) {
    Capture out(STDOUT_FILENO);
    con_textcolor(12);
    con_cputs("\nGTPATH Environment Variable Not Set\n");
    con_textcolor(14);
    int n = con_cprintf("\n\n\r Unable to Execute %s\n\n\r", "MDRIVER.COM");
    con_textcolor(7);
    EXPECT_EQ(n, 36);
    // The console's layout and bell drop out; data bytes show as glyphs.
    con_cprintf("\aError Opening %s\r\n\n", "A\x1b]0;t\x07\x01\xC9");
    std::string text = out.text();
    EXPECT_EQ(text, "GTPATH Environment Variable Not Set\nUnable to Execute MDRIVER.COM\n"
                    "Error Opening A\u2190]0;t\u263A\u2554\n");
}

TEST(Console, PlainTextEvenOnATerminalWithoutAFace) {
    int master = -1, slave = -1;
    ASSERT_EQ(openpty(&master, &slave, nullptr, nullptr, nullptr), 0);
    std::fflush(stdout);
    int saved = dup(STDOUT_FILENO);
    dup2(slave, STDOUT_FILENO);
    con_textcolor(12);
    con_cputs("Rush");
    con_textcolor(9);
    con_cputs("poll");
    con_textcolor(7);
    con_cputs(" ok");
    transcript_flush();
    dup2(saved, STDOUT_FILENO);
    close(saved);
    close(slave);
    std::string got;
    char buf[256];
    ssize_t n;
    while ((n = read(master, buf, sizeof buf)) > 0) {
        got.append(buf, static_cast<size_t>(n));
        if (got.size() >= 13) break;
    }
    close(master);
    EXPECT_EQ(got, "Rushpoll ok\r\n"); // the pty turns LF into CR LF
}

namespace {

// With the terminal face up: text at the BIOS cursor in video memory,
// clearing and placing through the BIOS. Checked in a child process, which
// keeps the face's state away from the other tests.
int terminal_console_check() {
    std::ostringstream fail;
    pc_machine_init(PcAdapter::vga);
    int master = -1, slave = -1;
    if (openpty(&master, &slave, nullptr, nullptr, nullptr) != 0) return 2;
    face_init_on(slave, "xterm");
    face_open();
    auto drain = [&] {
        char buf[4096];
        pollfd p{master, POLLIN, 0};
        while (poll(&p, 1, 0) > 0 && read(master, buf, sizeof buf) > 0) {
        }
    };
    auto cell = [](int col, int row) { return get_cell(MK_FP(0xB800, 2 * (row * 80 + col))); };
    auto bios_cursor = [] {
        REGS r{};
        r.h.ah = 0x03;
        r.h.bh = 0;
        int86(0x10, &r, &r);
        return r.x.dx;
    };
    drain();
    con_textcolor(12);
    con_gotoxy(24, 1);
    if (bios_cursor() != 23) fail << "gotoxy left the BIOS cursor at " << bios_cursor() << "\n";
    con_cputs("Hi\r\n");
    drain();
    if (cell(23, 0) != 0x0C48 || cell(24, 0) != 0x0C69)
        fail << "cells " << std::hex << cell(23, 0) << " " << cell(24, 0) << "\n";
    if (con_wherex() != 1 || con_wherey() != 2)
        fail << "cursor " << con_wherex() << "," << con_wherey() << "\n";
    con_textcolor(14);
    con_clrscr();
    drain();
    if (cell(23, 0) != 0x0E20 || cell(79, 24) != 0x0E20)
        fail << "after clrscr " << std::hex << cell(23, 0) << " " << cell(79, 24) << "\n";
    if (con_wherex() != 1 || con_wherey() != 1 || bios_cursor() != 0)
        fail << "clrscr cursor " << bios_cursor() << "\n";
    face_close();
    drain();
    std::fputs(fail.str().c_str(), stderr);
    return fail.str().empty() ? 0 : 1;
}

} // namespace

namespace {

// A terminal face whose screen is not up yet, standard output on a
// terminal: coloured console text there is what the terminal writer sends,
// in the terminal's colours and charset. Ends 0 when it is.
int coloured_text_before_the_screen_check() {
    int master = -1;
    int slave = -1;
    if (openpty(&master, &slave, nullptr, nullptr, nullptr) != 0) return 2;
    setenv("LC_ALL", "C.UTF-8", 1);
    face_init_on(dup(slave), "xterm");
    std::fflush(stdout);
    dup2(slave, STDOUT_FILENO);
    con_textcolor(12);
    con_cputs("Caf\x82 \xC9\xCD");
    std::fflush(stdout);
    std::string got;
    char buf[256];
    pollfd p{master, POLLIN, 0};
    while (poll(&p, 1, 200) > 0) {
        const ssize_t n = read(master, buf, sizeof buf);
        if (n <= 0) break;
        got.append(buf, static_cast<size_t>(n));
    }
    // Eight colours: bold stands for bright.
    const bool ok = got.find("\033[0;1;31;40mCaf\u00e9 \u2554\u2550\033[m") != std::string::npos;
    if (!ok)
        for (unsigned char c : got)
            std::fprintf(stderr, "%02x ", c);
    return ok ? 0 : 1;
}

} // namespace

TEST(Console, ColouredTextBeforeTheScreenIsUpIsTheWriters) {
    EXPECT_EXIT(std::exit(coloured_text_before_the_screen_check()), ::testing::ExitedWithCode(0),
                "^$");
}

TEST(Console, OnTheTerminalFaceItUsesTheBios) {
    EXPECT_EXIT(std::exit(terminal_console_check()), ::testing::ExitedWithCode(0), "^$");
}

TEST(Console, CursorIsModelledOnTheScreen) {
    Capture out(STDOUT_FILENO);
    con_clrscr();
    EXPECT_EQ(con_wherex(), 1);
    EXPECT_EQ(con_wherey(), 1);
    con_cputs("Type EXIT ");
    EXPECT_EQ(con_wherex(), 11);
    con_cputs("\n"); // a line feed moves down only
    EXPECT_EQ(con_wherex(), 11);
    EXPECT_EQ(con_wherey(), 2);
    con_cputs("\r\b");
    EXPECT_EQ(con_wherex(), 1);
    con_gotoxy(24, 1);
    EXPECT_EQ(con_wherex(), 24);
    EXPECT_EQ(con_wherey(), 1);
    con_gotoxy(81, 30); // off the screen: ignored
    EXPECT_EQ(con_wherex(), 24);
    con_gotoxy(1, 25);
    con_cputs(std::string(85, 'x').c_str()); // wraps; the bottom line scrolls
    EXPECT_EQ(con_wherex(), 6);
    EXPECT_EQ(con_wherey(), 25);
    con_clrscr();
    EXPECT_EQ(con_wherex(), 1);
    EXPECT_EQ(con_wherey(), 1);
    // Without a terminal placing the cursor and clearing print nothing; the
    // last line waits for its end.
    transcript_flush();
    EXPECT_EQ(out.text(), "Type EXIT\n" + std::string(85, 'x') + "\n");
}

TEST(Console, WaitsUseTheClock) {
    pc_clock_virtual({1994, 3, 5, 9, 0, 0, 0});
    uint64_t m0 = pc_monotonic_ms();
    // The error beep: fifteen 25 ms tones, then a second of silence.
    for (unsigned hz = 800; hz >= 100; hz -= 50) {
        con_sound(hz);
        con_delay(25);
    }
    con_nosound();
    con_delay(1000);
    EXPECT_EQ(pc_monotonic_ms() - m0, 15u * 25u + 1000u);
    con_sleep(2);
    EXPECT_EQ(pc_monotonic_ms() - m0, 15u * 25u + 3000u);
    pc_clock_real();
}

TEST(Console, ErrorReportIsThePerrorForm) {
    Capture err(STDERR_FILENO);
    errno = ENOENT;
    dos_perror("Perror");
    errno = EACCES;
    dos_perror("ERROR");
    EXPECT_EQ(errno, EACCES);
    EXPECT_EQ(err.text(), "Perror: No such file or directory\nERROR: Permission denied\n");
}

TEST(Console, ExitFlushesEveryStream) {
    TempDir t;
    EXPECT_EXIT(
        {
            DOSFILE *f = dos_fopen(t / "GTNETDAY.LOG", "w");
            dos_fputs("03-05-94\n", f);
            dos_exit(4);
        },
        ::testing::ExitedWithCode(4), "");
    EXPECT_EQ(read_file(t / "GTNETDAY.LOG"), "03-05-94\r\n");
}
