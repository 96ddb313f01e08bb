// The terminal face on a pseudo-terminal, read back by libvterm: the screen
// it draws, the keys it queues, the hand-over around children, the notice on
// a small terminal, and the terminal restored on close and on signals.
#include "pc/dos/console.h"
#include "pc/face/face.h"
#include "pc/machine/bios.h"
#include "pc/machine/clock.h"
#include "pc/machine/cp437.h"
#include "pc/machine/host.h"
#include "pc/machine/memory.h"
#include "support/slow_test.h"
#include "tests/pc/face/video_text.h"
#include "vterm_screen.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <string>
#include <sys/ioctl.h>
#include <termios.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

uint16_t cell_at(int col, int row) {
    return peekw(0xB800, static_cast<uint16_t>(2 * (row * 80 + col)));
}

uint16_t bios_read_key() {
    REGS r{};
    r.h.ah = 0x10;
    int86(0x16, &r, &r);
    return r.x.ax;
}

long ms_since(std::chrono::steady_clock::time_point t) {
    return static_cast<long>(
        std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - t)
            .count());
}

class FacePty : public testing::Test {
  protected:
    int master = -1, slave = -1;
    VtScreen vt{25, 80};

    void SetUp() override {
        pc_machine_init(PcAdapter::vga);
        ASSERT_EQ(openpty(&master, &slave, nullptr, nullptr, nullptr), 0);
        set_size(80, 25);
        fcntl(master, F_SETFL, O_NONBLOCK);
        face_init_on(dup(slave), "xterm-256color");
    }
    void TearDown() override {
        face_close();
        drain();
        close(master);
        close(slave);
    }
    void set_size(int cols, int rows) {
        winsize ws{};
        ws.ws_col = static_cast<unsigned short>(cols);
        ws.ws_row = static_cast<unsigned short>(rows);
        ioctl(master, TIOCSWINSZ, &ws);
    }
    // Everything the face has sent so far, also fed to the emulator.
    std::string drain() {
        const std::string all = pty_pending(master);
        vt.feed(all);
        return all;
    }
    termios modes() {
        termios t{};
        tcgetattr(master, &t);
        return t;
    }
    void type(const std::string &bytes) {
        ASSERT_EQ(write(master, bytes.data(), bytes.size()), ssize_t(bytes.size()));
    }
    std::string screen_diff() {
        const PcDisplay d = pc_display();
        return compare_screen(vt, d.cells, d.cols, d.rows, d.mono, d.blink, true);
    }
};

TEST_F(FacePty, OpenDrawsVideoMemoryAndCloseRestores) {
    const termios before = modes();
    ASSERT_TRUE(before.c_lflag & ICANON);
    poke_text(2, 1, 0x1E, "Hello \x01\xC9\xCD\xBB");
    poke_text(20, 10, 0xCF, "blinking");
    bios_cursor(5, 20);
    face_open();
    face_sync();
    drain();
    EXPECT_TRUE(vt.altscreen);
    EXPECT_EQ(screen_diff(), "");
    EXPECT_EQ(vt.cursor().col, 5);
    EXPECT_EQ(vt.cursor().row, 20);
    const termios raw = modes();
    EXPECT_FALSE(raw.c_lflag & (ICANON | ECHO));
    EXPECT_TRUE(raw.c_lflag & ISIG); // Ctrl-C still interrupts
    EXPECT_FALSE(raw.c_iflag & ICRNL);
    EXPECT_FALSE(raw.c_oflag & OPOST);

    poke_text(0, 24, 0x70, "Changed");
    face_sync();
    const std::string out = drain();
    EXPECT_EQ(screen_diff(), "");
    EXPECT_LT(out.size(), 40u) << "only the changed cells";

    type("left over\n"); // input still arriving at the end is thrown away
    face_close();
    const std::string tail = drain();
    EXPECT_FALSE(vt.altscreen);
    const termios after = modes();
    EXPECT_EQ(after.c_lflag, before.c_lflag);
    EXPECT_EQ(after.c_iflag, before.c_iflag);
    EXPECT_EQ(after.c_oflag, before.c_oflag);
    EXPECT_TRUE(vt.cursor_visible);
    // What stayed on the screen is printed again on the normal screen.
    EXPECT_NE(tail.find("\033[?1049l"), std::string::npos);
    EXPECT_NE(tail.find("Hello ☺\r\nblinking\r\nChanged\r\n"), std::string::npos) << tail;
    char buf[64];
    fcntl(slave, F_SETFL, O_NONBLOCK);
    EXPECT_LT(read(slave, buf, sizeof buf), 0) << "typed-ahead input was not thrown away";
    face_close();
    EXPECT_EQ(drain(), "") << "a second close does nothing";
}

// The face's clock in these tests: it moves only when the test moves it.
uint64_t g_face_now = 0;
uint64_t face_now() {
    return g_face_now;
}
struct FaceClockHeld {
    FaceClockHeld() {
        g_face_now = 1000000;
        face_clock_for_tests(face_now);
        pc_clock_virtual({1994, 3, 5, 9, 0, 0, 0}); // the machine's waits take no time
    }
    ~FaceClockHeld() {
        face_clock_for_tests(nullptr);
        pc_clock_real();
    }
};

// Frames are counted by the steps that reach the terminal, each step showing
// its own glyph (three UTF-8 bytes that no control sequence holds) in one
// cell; the face's clock is held, so no load moves a step across a frame.
TEST_F(FacePty, ShortDelaysShareAFrame) {
    const FaceClockHeld held;
    face_open();
    face_sync();
    drain();
    auto glyph = [](int step) {
        char u[4] = {};
        cp437_utf8(static_cast<uint8_t>(0xB0 + step), u);
        return std::string(u);
    };
    auto steps_seen = [&](const std::string &out) {
        int n = 0;
        for (int i = 0; i < 20; ++i)
            n += out.find(glyph(i)) != std::string::npos;
        return n;
    };
    auto show_step = [](int step) {
        const char c[2] = {static_cast<char>(0xB0 + step), 0};
        poke_text(0, 0, 0x07, c);
    };
    // Twenty steps of no delay right after a frame, `gap_ms` apart: a frame
    // once the interval has passed since the last, and the last step at the
    // next wait.
    const struct {
        uint64_t gap_ms;
        int frames;
    } runs[] = {{0, 0}, {1, 0}, {5, 2}, {13, 5}, {39, 10}, {40, 20}};
    for (const auto &r : runs) {
        SCOPED_TRACE("steps " + std::to_string(r.gap_ms) + " ms apart");
        poke_text(0, 0, 0x07, "x");
        face_sync();
        ASSERT_NE(drain().find('x'), std::string::npos) << "the frame the steps come after";
        for (int i = 0; i < 20; ++i) {
            g_face_now += r.gap_ms;
            show_step(i);
            pc_sleep_ms(0);
        }
        EXPECT_EQ(steps_seen(drain()), r.frames);
        face_wait_key(0);
        drain();
        EXPECT_EQ(screen_diff(), "") << "the last step is sent at the wait";
    }
    // One delay at a time after a frame: a short one within the interval
    // sends nothing; one at the interval, a longer delay, and one of no
    // fixed length (below zero) each send the screen at once.
    const struct {
        long delay_ms;
        uint64_t after_frame_ms;
        bool sent;
    } delays[] = {{0, 0, false},   {1, 0, false}, {39, 0, false}, {0, 39, false},
                  {39, 39, false}, {0, 40, true}, {1, 60, true},  {40, 0, true},
                  {50, 0, true},   {-1, 0, true}, {-100, 0, true}};
    int step = 0;
    for (const auto &d : delays) {
        SCOPED_TRACE("delay " + std::to_string(d.delay_ms) + " ms, " +
                     std::to_string(d.after_frame_ms) + " ms after the frame");
        face_sync(); // the step before, if it waits
        poke_text(0, 0, 0x07, "x");
        face_sync();
        ASSERT_NE(drain().find('x'), std::string::npos) << "the frame the delay comes after";
        const uint64_t virtual_before = pc_monotonic_ms();
        g_face_now += d.after_frame_ms;
        step = (step + 1) % 20;
        show_step(step);
        pc_sleep_ms(d.delay_ms);
        EXPECT_EQ(drain().find(glyph(step)) != std::string::npos, d.sent);
        EXPECT_EQ(pc_monotonic_ms() - virtual_before,
                  static_cast<uint64_t>(std::max(d.delay_ms, 0L)));
    }
}

TEST_F(FacePty, KeysFromTheTerminal) {
    face_open();
    face_sync();
    drain();
    EXPECT_FALSE(face_wait_key(0));
    auto t0 = std::chrono::steady_clock::now();
    EXPECT_FALSE(face_wait_key(60));
    EXPECT_GE(ms_since(t0), 55);

    // Waits of 30 s only end a wait for keys that do not come.
    type("x\033[1;5D\033OP\033[24~");
    EXPECT_TRUE(face_wait_key(30000));
    while (pc_key_count() < 4 && face_wait_key(30000)) {
    }
    ASSERT_EQ(pc_key_count(), 4);
    EXPECT_EQ(bios_read_key(), 0x2D78);
    EXPECT_EQ(bios_read_key(), 0x7300);
    EXPECT_EQ(bios_read_key(), 0x3B00);
    EXPECT_EQ(bios_read_key(), 0x8600);

    // A lone ESC is the Esc key once the delay has passed.
    type("\033");
    EXPECT_TRUE(face_wait_key(30000));
    EXPECT_EQ(bios_read_key(), 0x011B);

    // A sequence split across two reads is still one key.
    type("\033[1;");
    std::thread later([this] {
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
        type("5C");
    });
    EXPECT_TRUE(face_wait_key(-1));
    later.join();
    EXPECT_EQ(pc_key_count(), 1);
    EXPECT_EQ(bios_read_key(), 0x7400);

    // A key test reads the ESC, and a later one sees the Esc key once the
    // delay has passed since: on the face's clock, held, so that no load
    // moves the ESC across the delay.
    const FaceClockHeld held;
    type("\033");
    pollfd ready{slave, POLLIN, 0};
    ASSERT_EQ(poll(&ready, 1, 30000), 1) << "the ESC never reached the terminal";
    EXPECT_FALSE(face_wait_key(0));
    g_face_now += 100;
    EXPECT_FALSE(face_wait_key(0)) << "Esc before its delay";
    EXPECT_EQ(pc_key_count(), 0);
    g_face_now += 250;
    EXPECT_TRUE(face_wait_key(0));
    ASSERT_EQ(pc_key_count(), 1);
    EXPECT_EQ(bios_read_key(), 0x011B);
}

// The keys read as they come until `n` have been queued, and any more that
// come in the next 150 ms (load can only delay a wrong key, never make one).
// A guard of 30 seconds ends a wait for keys that never come.
std::vector<uint16_t> keys_read(size_t n) {
    std::vector<uint16_t> keys;
    const auto take = [&keys] {
        while (pc_key_count() > 0)
            keys.push_back(bios_read_key());
    };
    const auto t0 = std::chrono::steady_clock::now();
    while (keys.size() < n && ms_since(t0) < 30000)
        if (face_wait_key(1000)) take();
    const auto t1 = std::chrono::steady_clock::now();
    for (long left = 150; left > 0; left = 150 - ms_since(t1))
        if (face_wait_key(static_cast<int>(left))) take();
    return keys;
}

// When the bytes of a key are decided is checked in virtual time
// (key_timing_test); here the face reads them as they come. With a long
// ESC delay, no busy machine moves a case across it.
TEST_F(FacePty, KeysSplitAcrossReads) {
    setenv("ESCDELAY", "5000", 1);
    face_init_on(dup(slave), "xterm-256color");
    unsetenv("ESCDELAY");
    face_open();
    drain();
    std::thread sender([this] {
        for (const char *piece : {"\033", "[", "6", "~", "\033", "s"}) {
            type(piece);
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
    });
    EXPECT_EQ(keys_read(2), (std::vector<uint16_t>{0x5100, 0x1F00}));
    sender.join();
    // Esc read on its own, then an arrow: two keys, not Alt with the arrow
    // (which a terminal sends as ESC ESC [ A in one piece).
    type("\033");
    EXPECT_FALSE(face_wait_key(0));
    type("\033[A");
    EXPECT_EQ(keys_read(2), (std::vector<uint16_t>{0x011B, 0x4800}));
    type("\033\033[A");
    EXPECT_EQ(keys_read(1), std::vector<uint16_t>{0x9800});
}

// The program ends (or hands the terminal to a child) on a lone Esc while
// the rest of a slow PgDn is still on the way: it is read and dropped, not
// left for the shell. At the smallest ESC delay the Esc is taken at once,
// the rest comes 700 ms apart and runs past the drain's bound of two
// seconds; at the largest, the Esc is taken after five seconds and its rest
// comes later still.
RP_SLOW_TEST_F(FacePty, NothingOfASlowKeyIsLeftForTheShell) {
    const struct {
        const char *esc_delay;
        bool child;
        int gap_ms;
    } cases[] = {{"0", false, 700}, {"0", true, 700}, {"5000", false, 900}};
    for (const auto &c : cases) {
        SCOPED_TRACE(std::string("ESCDELAY ") + c.esc_delay +
                     (c.child ? ", hand-over to a child" : ", end"));
        setenv("ESCDELAY", c.esc_delay, 1);
        face_init_on(dup(slave), "xterm-256color");
        unsetenv("ESCDELAY");
        face_open();
        drain();
        type("\033");
        EXPECT_TRUE(face_wait_key(10000));
        ASSERT_EQ(bios_read_key(), 0x011B);
        std::thread sender([&] {
            for (char ch : std::string("[6~")) {
                std::this_thread::sleep_for(std::chrono::milliseconds(c.gap_ms));
                ASSERT_EQ(write(master, &ch, 1), 1);
            }
        });
        if (c.child)
            face_before_child();
        else
            face_close();
        sender.join();
        // Raw for a moment, so that a part of a line can be read too.
        const termios cooked = modes();
        termios raw = cooked;
        cfmakeraw(&raw);
        tcsetattr(slave, TCSANOW, &raw);
        char buf[64];
        fcntl(slave, F_SETFL, O_NONBLOCK);
        const ssize_t left = read(slave, buf, sizeof buf);
        EXPECT_LT(left, 0) << "left for the shell: "
                           << testing::PrintToString(std::string(buf, left > 0 ? left : 0));
        fcntl(slave, F_SETFL, 0);
        tcsetattr(slave, TCSANOW, &cooked);
        if (c.child) face_after_child();
        face_close();
    }
}

TEST_F(FacePty, EscDelayFromTheEnvironment) {
    setenv("ESCDELAY", "400", 1);
    face_init_on(dup(slave), "xterm-256color");
    unsetenv("ESCDELAY");
    face_open();
    face_sync();
    drain();
    auto t0 = std::chrono::steady_clock::now();
    type("\033");
    EXPECT_TRUE(face_wait_key(30000)) << "30 s: only a guard";
    EXPECT_GE(ms_since(t0), 380);
    EXPECT_EQ(bios_read_key(), 0x011B);
}

TEST_F(FacePty, EighthBitAltByTheLocale) {
    static const int bound[] = {0x1F00, 0x7800, 0}; // Alt-S, Alt-1
    static const int none[] = {0};
    const struct {
        const char *lc_all, *charset, *bytes;
        std::vector<uint16_t> keys;
    } cases[] = {
        {"C.UTF-8", nullptr, "\xc3\xb3\xc2\xb1\xc3\xa9", {0x1F00, 0x7800, 0x0082}},
        {"C", nullptr, "\xf3\xb1\xe9", {0x1F00, 0x7800, 0x0082}},
        {"C", "utf8", "\xc3\xb3", {0x1F00}},
        // Locales that are not installed: the codeset from the name.
        {"xx_YY.UTF-8", nullptr, "\xc3\xb3\xc3\xa9", {0x1F00, 0x0082}},
        {"xx_YY.IBM437", nullptr, "\xf3\x82\xc9", {0x1F00, 0x0082, 0x00C9}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.lc_all);
        setenv("LC_ALL", c.lc_all, 1);
        if (c.charset) setenv("RUSHPOLL_CHARSET", c.charset, 1);
        face_init_on(dup(slave), "xterm-256color");
        unsetenv("LC_ALL");
        unsetenv("RUSHPOLL_CHARSET");
        face_alt_keys(bound);
        face_open();
        drain();
        type(c.bytes);
        EXPECT_EQ(keys_read(c.keys.size()), c.keys);
        face_close();
        drain();
    }
    face_alt_keys(none);
}

TEST_F(FacePty, SmallTerminalShowsNoticeUntilLargeEnough) {
    poke_text(0, 0, 0x07, "Screen");
    face_open();
    face_sync();
    drain();
    set_size(60, 20);
    raise(SIGWINCH);
    face_sync();
    drain();
    EXPECT_EQ(vt.row_text(0).rfind("The terminal is too small: 60 x 20.", 0), 0u) << vt.row_text(0);
    set_size(100, 30);
    raise(SIGWINCH);
    face_sync();
    drain();
    EXPECT_EQ(screen_diff(), "");
}

TEST_F(FacePty, MonochromeAdapterShowsAttributesNotColours) {
    pc_machine_init(PcAdapter::mda);
    const char *text = "normal";
    for (int i = 0; text[i]; ++i) {
        pokew(0xB000, static_cast<uint16_t>(2 * i), static_cast<uint16_t>(0x0700 | text[i]));
        pokew(0xB000, static_cast<uint16_t>(160 + 2 * i), static_cast<uint16_t>(0x0100 | text[i]));
        pokew(0xB000, static_cast<uint16_t>(320 + 2 * i), static_cast<uint16_t>(0x7000 | text[i]));
        pokew(0xB000, static_cast<uint16_t>(480 + 2 * i), static_cast<uint16_t>(0x0F00 | text[i]));
        pokew(0xB000, static_cast<uint16_t>(640 + 2 * i), static_cast<uint16_t>(0x0000 | text[i]));
    }
    face_open();
    face_sync();
    drain();
    ASSERT_TRUE(pc_display().mono);
    EXPECT_EQ(screen_diff(), "");
    EXPECT_TRUE(vt.cell(1, 0).attrs.underline);
    EXPECT_TRUE(vt.cell(2, 0).attrs.reverse);
    EXPECT_TRUE(vt.cell(3, 0).attrs.bold);
    EXPECT_EQ(vt.row_text(4).substr(0, 6), "      ") << "00h shows nothing";
}

TEST_F(FacePty, ChildProgramsGetTheNormalTerminal) {
    const termios before = modes();
    poke_text(0, 0, 0x1F, "Before the child");
    face_open();
    face_sync();
    drain();
    face_before_child();
    drain();
    EXPECT_FALSE(vt.altscreen);
    EXPECT_EQ(modes().c_lflag, before.c_lflag);
    EXPECT_TRUE(vt.cursor_visible);
    // Console text meanwhile (the notice before the DOS shell) shows on the
    // normal screen, in its colour.
    EXPECT_TRUE(face_console_write("Type EXIT\r\n", 0x0E));
    const std::string notice = drain();
    EXPECT_NE(notice.find("\033[0;93;40mType EXIT\r"), std::string::npos) << notice;
    // Beyond ASCII, the glyph in UTF-8, or the nearest ASCII where the
    // locale is not UTF-8.
    for (const char *lc_all : {"C.UTF-8", "C"}) {
        face_after_child();
        setenv("LC_ALL", lc_all, 1);
        face_init_on(dup(slave), "xterm-256color");
        unsetenv("LC_ALL");
        face_open();
        face_before_child();
        drain();
        EXPECT_TRUE(face_console_write("\x82t\xe9", 0x07));
        const std::string text = drain();
        EXPECT_NE(text.find(lc_all[1] ? "étΘ" : "et"), std::string::npos) << lc_all << ": " << text;
    }
    // The child scribbles on the screen; afterwards all is drawn anew.
    vt.feed("\033[?1049h\033[2Jchild output");
    face_after_child();
    drain();
    EXPECT_TRUE(vt.altscreen);
    EXPECT_FALSE(modes().c_lflag & ICANON);
    EXPECT_EQ(screen_diff(), "");
}

TEST_F(FacePty, ConsoleTextGoesIntoVideoMemory) {
    EXPECT_FALSE(face_console_write("not yet", 0x0C)) << "screen not up: standard output";
    face_open();
    face_sync();
    drain();
    bios_cursor(78, 24);
    con_textcolor(0x0C);
    con_cputs("AB\r\nC");
    // B filled the last column, the page scrolled; CR LF scrolled again.
    EXPECT_EQ(cell_at(78, 22), 0x0C41);
    EXPECT_EQ(cell_at(79, 22), 0x0C42);
    EXPECT_EQ(cell_at(0, 24), 0x0C43);
    EXPECT_EQ(cell_at(1, 24), 0x0C20);
    EXPECT_EQ(peekw(0x40, 0x50), 0x1801) << "cursor after the text";
    con_textcolor(0x0A);
    con_cputs("X\bY\a");
    EXPECT_EQ(cell_at(1, 24), 0x0A59);
    face_sync();
    const std::string out = drain();
    EXPECT_NE(out.find('\a'), std::string::npos) << "the bell goes to the terminal";
    EXPECT_EQ(screen_diff(), "");
}

TEST_F(FacePty, EndingSignalsRestoreTheTerminal) {
    const termios before = modes();
    for (int sig : {SIGTERM, SIGHUP, SIGINT, SIGSEGV, SIGABRT}) {
        SCOPED_TRACE(sig);
        EXPECT_EXIT(
            {
                face_open();
                raise(sig);
            },
            testing::KilledBySignal(sig), "");
        const std::string out = drain();
        EXPECT_NE(out.find("\033[?1049l"), std::string::npos) << "left the alternate screen";
        EXPECT_FALSE(vt.altscreen);
        EXPECT_EQ(modes().c_lflag, before.c_lflag);
        EXPECT_EQ(modes().c_iflag, before.c_iflag);
    }
}

TEST(FaceNone, NoTerminalDrawsNothingAndNoKeyWaits) {
    setenv("RUSHPOLL_NO_TERMINAL", "1", 1);
    face_init();
    unsetenv("RUSHPOLL_NO_TERMINAL");
    pc_machine_init(PcAdapter::vga);
    EXPECT_FALSE(face_has_terminal());
    face_open();
    EXPECT_FALSE(pc_host_watched()) << "no host: nothing for a key read to wait on";
    // A wait for a key that can never come ends the test instead of hanging.
    alarm(30);
    EXPECT_FALSE(face_wait_key(-1));
    EXPECT_FALSE(pc_host_wait_key(-1));
    EXPECT_FALSE(face_console_write("text", 7));
    EXPECT_EQ(bios_read_key(), 0x1C0D) << "a key read without a terminal is Enter";
    alarm(0);
}

} // namespace
