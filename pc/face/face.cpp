// The terminal face and the no-terminal face. The terminal is reached only
// through /dev/tty, so standard output and error may go anywhere.
#include "pc/face/face.h"

#include "pc/face/key_timing.h"
#include "pc/face/term_keys.h"
#include "pc/face/term_signals.h"
#include "pc/face/term_writer.h"
#include "pc/face/terminfo.h"
#include "pc/machine/bios.h"
#include "pc/machine/cp437.h"
#include "pc/machine/host.h"
#include "pc/machine/host_write.h"
#include "pc/machine/memory.h"

#include <algorithm>
#include <bitset>
#include <cerrno>
#include <climits>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <iterator>
#include <langinfo.h>
#include <locale.h>
#include <poll.h>
#include <strings.h>
#include <sys/ioctl.h>
#include <sys/mman.h>
#include <termios.h>
#include <time.h>
#include <unistd.h>
#include <vector>

namespace {

struct Face {
    bool terminal = false;
    int tty = -1;
    std::string term;
    TermCaps caps;
    WriterCaps wcaps;
    termios saved{};
    bool up = false;       // the screen is up
    bool in_child = false; // taken down for a child program
    bool hooked = false;   // signal handlers and the exit hook are in place
    TermShown shown;
    int term_cols = 0, term_rows = 0;
    int view_top = 0;          // first page row shown on a terminal of 24 rows
    bool notice = false;       // the too-small notice is showing
    KeyTiming keys;            // input bytes not yet decided
    std::bitset<128> meta_alt; // the program's Alt keys (face_alt_keys)
    NoFace why_none = NoFace::no_terminal;
    int wake[2] = {-1, -1};
    int err_real = -1, err_held = -1;
    std::vector<uint8_t> blank_page;
    std::string frame;
    uint64_t frame_at = 0; // when the last frame went out
};
Face F;

uint64_t (*g_test_clock)() = nullptr;

// Real time for the ESC delay and input waits, whatever clock the program uses.
uint64_t host_ms() {
    if (g_test_clock) return g_test_clock();
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return static_cast<uint64_t>(ts.tv_sec) * 1000u + static_cast<uint64_t>(ts.tv_nsec) / 1000000u;
}

void write_tty(const std::string &s) {
    host_write_all(F.tty, s.data(), s.size());
}

void copy_bytes(char *dst, size_t cap, size_t *len, const std::string &s) {
    *len = s.size() < cap ? s.size() : cap;
    std::memcpy(dst, s.data(), *len);
}

termios raw_of(const termios &t) {
    termios r = t;
    r.c_iflag &=
        ~static_cast<tcflag_t>(IGNBRK | BRKINT | PARMRK | ISTRIP | INLCR | IGNCR | ICRNL | IXON);
    r.c_oflag &= ~static_cast<tcflag_t>(OPOST);
    // ISIG stays: Ctrl-C, Ctrl-\ and Ctrl-Z interrupt, quit and suspend as
    // a sysop expects of a terminal program; the handlers restore first.
    r.c_lflag &= ~static_cast<tcflag_t>(ECHO | ECHONL | ICANON | IEXTEN);
    r.c_cflag &= ~static_cast<tcflag_t>(CSIZE | PARENB);
    r.c_cflag |= CS8;
    r.c_cc[VMIN] = 1;
    r.c_cc[VTIME] = 0;
    return r;
}

// Standard error would tear the screen: while it is up and fd 2 is a
// terminal, it goes to a memory file and is replayed afterwards.
void prepare_stderr_hold() {
    if (F.err_held >= 0 || !isatty(STDERR_FILENO)) return;
    F.err_held = memfd_create("rushpoll-stderr", MFD_CLOEXEC);
    if (F.err_held < 0) return;
    F.err_real = fcntl(STDERR_FILENO, F_DUPFD_CLOEXEC, 3);
    if (F.err_real < 0) {
        close(F.err_held);
        F.err_held = -1;
    }
}

void query_size() {
    winsize ws{};
    if (ioctl(F.tty, TIOCGWINSZ, &ws) == 0 && ws.ws_col > 0 && ws.ws_row > 0) {
        F.term_cols = ws.ws_col;
        F.term_rows = ws.ws_row;
    } else {
        F.term_cols = F.term_rows = 0; // unknown: assume it fits
    }
}

// The terminal's size and picture are taken as unknown: the next frame
// draws everything.
void forget_what_shows() {
    query_size();
    writer_reset(F.shown);
    F.shown.cursor_on = -1;
    F.shown.shape = CursorLook::unknown;
    F.shown.pen_known = false;
    F.notice = false;
}

void screen_up() {
    std::fflush(stderr);
    prepare_stderr_hold();
    TermRescue r;
    r.tty = F.tty;
    r.saved = F.saved;
    r.raw = raw_of(F.saved);
    std::string setup = F.caps.enter_screen + F.caps.keypad_on + F.caps.metasend_on;
    if (F.wcaps.charset == Charset::acs) setup += F.caps.acs_enable;
    copy_bytes(r.setup, sizeof r.setup, &r.setup_len, setup);
    std::string down = "\030\033[0m" + F.caps.keypad_off + F.caps.metasend_off +
                       F.caps.shape_reset + F.caps.cursor_show;
    if (F.wcaps.charset == Charset::acs) down += F.caps.acs_off;
    // Without an alternate screen, the program's screen is cleared away.
    down += F.caps.leave_screen.empty() ? std::string("\033[H\033[2J") : F.caps.leave_screen;
    copy_bytes(r.restore, sizeof r.restore, &r.restore_len, down);
    r.err_real = F.err_real;
    r.err_held = F.err_held;
    term_rescue_arm(r);
    forget_what_shows();
    key_timing_drop_pending(F.keys);
    F.up = true;
}

void drop_terminal() {
    term_rescue_restore();
    F.up = false;
    F.terminal = false;
}

FrameView current_view() {
    const PcDisplay d = pc_display();
    FrameView v{};
    v.cols = d.cols > 0 ? d.cols : 80;
    v.rows = d.rows > 0 ? d.rows : 25;
    v.mono = d.mono;
    v.blinking = d.blink;
    v.cursor_visible = d.cursor_visible;
    v.cursor_col = d.cursor_col;
    v.cursor_row = d.cursor_row;
    v.cursor_start = d.cursor_start;
    v.cursor_end = d.cursor_end;
    v.char_height = d.char_height;
    v.page = d.cells;
    if (!d.text || d.blanked || d.cells == nullptr) {
        // A graphics mode or a blanked display shows nothing.
        F.blank_page.assign(static_cast<size_t>(v.cols * v.rows * 2), 0);
        v.page = F.blank_page.data();
        v.cursor_visible = false;
    }
    return v;
}

// Rows the terminal needs for the page: a 25-row screen fits in 24.
int rows_needed(const FrameView &v) {
    return v.rows == 25 ? 24 : v.rows;
}

void show_notice(const FrameView &v) {
    char buf[160];
    std::snprintf(buf, sizeof buf,
                  "The terminal is too small: %d x %d.\r\n"
                  "Rushpoll needs %d x %d.",
                  F.term_cols, F.term_rows, v.cols, rows_needed(v));
    std::string out;
    writer_text(F.shown, F.wcaps, buf, out);
    write_tty(out);
    F.notice = true;
    // What was typed ahead is not for a screen the sysop cannot see.
    tcflush(F.tty, TCIFLUSH);
    key_timing_drop_pending(F.keys);
}

// A row that shows nothing but background, alike throughout (blanks in one
// colour, or reverse blanks on a monochrome screen), whatever its attributes.
bool background_row(const FrameView &v, int row) {
    const uint8_t *p = v.page + 2 * static_cast<size_t>(row) * static_cast<size_t>(v.cols);
    auto cell = [&](int c) { return static_cast<uint16_t>(p[2 * c] | p[2 * c + 1] << 8); };
    const int look = writer_background(cell(0), v, F.wcaps);
    if (look < 0) return false;
    for (int c = 1; c < v.cols; ++c)
        if (writer_background(cell(c), v, F.wcaps) != look) return false;
    return true;
}

// The 25-row page on a terminal of 24 rows: without a row of background
// (the last, else the first); when both hold something, the 24 rows that
// hold the cursor.
void fit_view(FrameView &v) {
    if (v.rows != 25 || F.term_rows != 24) {
        F.view_top = 0;
        return;
    }
    if (background_row(v, 24)) {
        F.view_top = 0;
    } else if (background_row(v, 0)) {
        F.view_top = 1;
    } else if (v.cursor_visible) {
        if (v.cursor_row == 0) F.view_top = 0;
        if (v.cursor_row == 24) F.view_top = 1;
    }
    v.page += 2 * static_cast<size_t>(F.view_top) * static_cast<size_t>(v.cols);
    v.rows = 24;
    v.cursor_row -= F.view_top;
}

// The codeset of the locale's character type, in upper case without "-"
// and "_" ("UTF8", "ISO88591", "CP437"); "" for C and POSIX. The name says
// it mostly ("C.UTF-8", "de_DE.utf8"): only a name without a codeset needs
// the locale itself.
std::string locale_codeset() {
    std::string name;
    for (const char *var : {"LC_ALL", "LC_CTYPE", "LANG"})
        if (const char *e = std::getenv(var); e != nullptr && *e != 0) {
            name = e;
            break;
        }
    if (name.empty() || name == "C" || name == "POSIX") return "";
    if (const size_t dot = name.find('.'); dot != std::string::npos) {
        name = name.substr(dot + 1);
        name = name.substr(0, name.find('@'));
    } else if (locale_t loc = newlocale(LC_CTYPE_MASK, "", static_cast<locale_t>(nullptr))) {
        const char *cs = nl_langinfo_l(CODESET, loc);
        name = cs != nullptr ? cs : "";
        freelocale(loc);
    }
    std::string cs;
    for (char c : name)
        if (c != '-' && c != '_') cs += static_cast<char>(c >= 'a' && c <= 'z' ? c - 32 : c);
    return cs;
}

bool codeset_is_utf8(const std::string &cs) {
    return cs.rfind("UTF8", 0) == 0;
}

// UTF-8 where the locale's codeset is UTF-8; otherwise the terminal's
// line-drawing set where terminfo names one, else ASCII. RUSHPOLL_CHARSET
// (utf8, acs, ascii) forces one.
Charset charset_of(const TermCaps &caps, const std::string &codeset) {
    const Charset eight_bit =
        caps.acs_on.empty() || caps.acsc.empty() ? Charset::ascii : Charset::acs;
    if (const char *f = std::getenv("RUSHPOLL_CHARSET"); f != nullptr) {
        if (strcasecmp(f, "utf8") == 0 || strcasecmp(f, "utf-8") == 0) return Charset::utf8;
        if (strcasecmp(f, "acs") == 0) return Charset::acs;
        if (strcasecmp(f, "ascii") == 0) return Charset::ascii;
    }
    return codeset_is_utf8(codeset) ? Charset::utf8 : eight_bit;
}

// RUSHPOLL_REP: what the sysop's terminal repeats (no, ascii, yes); by
// default nothing, as TERM cannot tell.
Repeat repeat_of_env() {
    const char *r = std::getenv("RUSHPOLL_REP");
    if (r == nullptr) return Repeat::none;
    if (strcasecmp(r, "yes") == 0) return Repeat::any;
    if (strcasecmp(r, "ascii") == 0) return Repeat::ascii;
    return Repeat::none;
}

void take_signals() {
    if (term_signals_take_resize()) {
        query_size();
        writer_reset(F.shown);
        F.shown.pen_known = false;
        F.notice = false;
    }
    if (term_signals_take_redraw()) {
        forget_what_shows();
    }
    if (F.wake[0] >= 0) {
        char buf[64];
        while (read(F.wake[0], buf, sizeof buf) > 0) {
        }
    }
}

// How characters beyond ASCII arrive: by the locale's codeset, or UTF-8
// where RUSHPOLL_CHARSET says the terminal uses it.
KeyCharset input_charset(const std::string &codeset) {
    if (const char *forced = std::getenv("RUSHPOLL_CHARSET");
        forced && (strcasecmp(forced, "utf8") == 0 || strcasecmp(forced, "utf-8") == 0))
        return KeyCharset::utf8;
    if (codeset_is_utf8(codeset)) return KeyCharset::utf8;
    if (codeset == "IBM437" || codeset == "CP437" || codeset == "437") return KeyCharset::cp437;
    return KeyCharset::latin1;
}

// Input still arriving (keys typed ahead, the rest of a sequence, even one
// whose ESC was taken for Esc) is read and thrown away, so that it does not
// land in the shell or a child program.
void drain_input() {
    if (F.tty < 0) return;
    key_drain_begin(F.keys, host_ms());
    for (;;) {
        const long wait = key_drain_wait(F.keys, F.caps.keys, host_ms());
        if (wait <= 0) break;
        pollfd pf{F.tty, POLLIN, 0};
        const int n = poll(&pf, 1, static_cast<int>(wait));
        if (n < 0 && errno != EINTR) break;
        if (n <= 0) continue;
        char buf[256];
        const ssize_t r = read(F.tty, buf, sizeof buf);
        if (r > 0)
            key_timing_take(F.keys, std::string_view(buf, static_cast<size_t>(r)), host_ms());
        else if (r == 0 || (errno != EINTR && errno != EAGAIN))
            break; // hung up: nothing more comes
    }
    tcflush(F.tty, TCIFLUSH);
    const int delay = F.keys.esc_delay_ms;
    F.keys = KeyTiming{};
    F.keys.esc_delay_ms = delay;
}

bool face_watched() {
    return F.up;
}

int face_wake_fd() {
    return F.up ? F.wake[0] : -1;
}

// The machine reaches the terminal only through this.
const PcHost face_host = {face_sync, face_sync_at_delay, face_wait_key, face_watched, face_wake_fd};

} // namespace

void face_init_on(int fd, const char *term) {
    if (F.tty >= 0 && F.tty != fd) {
        face_close();
        close(F.tty);
    }
    F.tty = fd;
    F.term = term ? term : "";
    F.caps = term_caps_load(F.term.c_str());
    // NO_COLOR (set and not empty) asks for the screens without colours.
    const char *no_color = std::getenv("NO_COLOR");
    F.wcaps.colour = F.caps.colors >= 8 && (no_color == nullptr || *no_color == 0);
    F.wcaps.colors16 = F.caps.colors >= 16;
    F.wcaps.bce = F.caps.bce;
    F.wcaps.ech = F.caps.ech;
    F.wcaps.wrap = F.caps.wrap;
    F.wcaps.rep = repeat_of_env();
    const std::string codeset = locale_codeset();
    F.wcaps.charset = charset_of(F.caps, codeset);
    F.wcaps.acs_on = F.caps.acs_on;
    F.wcaps.acs_off = F.caps.acs_off;
    std::fill(std::begin(F.wcaps.acs_map), std::end(F.wcaps.acs_map), '\0');
    for (size_t i = 0; i + 1 < F.caps.acsc.size(); i += 2)
        F.wcaps.acs_map[static_cast<uint8_t>(F.caps.acsc[i]) & 0x7F] = F.caps.acsc[i + 1];
    F.wcaps.cursor_hide = F.caps.cursor_hide;
    F.wcaps.cursor_show = F.caps.cursor_show;
    F.wcaps.shape_underline = F.caps.shape_underline;
    F.wcaps.shape_block = F.caps.shape_block;
    F.keys.esc_delay_ms = key_esc_delay_of(std::getenv("ESCDELAY"));
    F.caps.keys.charset = input_charset(codeset);
    F.caps.keys.meta_alt = F.meta_alt;
    F.terminal = fd >= 0;
    F.why_none = F.terminal ? NoFace::none : NoFace::no_terminal;
}

void face_init() {
    if (F.up || F.in_child) return;
    F.terminal = false;
    if (std::getenv("RUSHPOLL_NO_TERMINAL") != nullptr) {
        F.why_none = NoFace::turned_off;
        return;
    }
    int fd = F.tty >= 0 ? F.tty : open("/dev/tty", O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) {
        F.why_none = NoFace::no_terminal;
        return;
    }
    // A terminal is there, but without a type that moves the cursor the
    // screen cannot be drawn on it.
    const char *term = std::getenv("TERM");
    if (term == nullptr || *term == 0 || std::strcmp(term, "dumb") == 0) {
        if (fd != F.tty) close(fd);
        F.why_none = term == nullptr || *term == 0 ? NoFace::term_unset : NoFace::term_dumb;
        return;
    }
    // Without colours the program still draws in colour: the writer shows
    // each colour by the attributes the terminal has (RUSHPOLL_ADAPTER=mda
    // gives the monochrome adapter's own screens instead).
    face_init_on(fd, term);
}

NoFace face_why_none() {
    return F.terminal ? NoFace::none : F.why_none;
}

void face_alt_keys(const int *keyset) {
    F.meta_alt = key_meta_alt_of(keyset);
    F.caps.keys.meta_alt = F.meta_alt;
}

void face_clock_for_tests(uint64_t (*now_ms)()) {
    g_test_clock = now_ms;
}

bool face_has_terminal() {
    return F.terminal;
}

void face_open() {
    if (!F.terminal || F.up || F.in_child) return;
    if (tcgetattr(F.tty, &F.saved) != 0) {
        F.terminal = false;
        return;
    }
    if (!F.hooked) {
        F.hooked = true;
        if (pipe2(F.wake, O_CLOEXEC | O_NONBLOCK) != 0) F.wake[0] = F.wake[1] = -1;
        term_signals_install(F.wake[1]);
        std::atexit(face_close);
    }
    pc_host_install(&face_host);
    // Nothing is sent until the program has drawn: the first frame is its
    // screen, not the blank one before it.
    screen_up();
}

void face_sync() {
    if (!F.up) return;
    take_signals();
    FrameView v = current_view();
    if (F.term_cols > 0 && (F.term_cols < v.cols || F.term_rows < rows_needed(v))) {
        if (!F.notice) show_notice(v);
        return;
    }
    F.notice = false;
    fit_view(v);
    F.frame.clear();
    writer_frame(F.shown, F.wcaps, v, F.frame);
    if (F.frame.empty()) return;
    write_tty(F.frame);
    F.frame_at = host_ms();
}

void face_sync_at_delay(long delay_ms) {
    if (!F.up) return;
    // At most one frame per interval (25 a second) while the delays are short.
    constexpr uint64_t interval = face_frame_interval_ms;
    if (delay_ms >= 0 && static_cast<uint64_t>(delay_ms) < interval && F.frame_at != 0 &&
        host_ms() - F.frame_at < interval) {
        take_signals();
        return;
    }
    face_sync();
}

bool face_wait_key(int timeout_ms) {
    if (!F.up) return false;
    face_sync();
    const uint64_t deadline =
        timeout_ms < 0 ? UINT64_MAX : host_ms() + static_cast<uint64_t>(timeout_ms);
    std::vector<uint16_t> keys;
    // A key test looks at the terminal once; bytes that came meanwhile are
    // read before anything is decided.
    int wait = 0;
    for (;;) {
        pollfd pf[2] = {{F.tty, POLLIN, 0}, {F.wake[0], POLLIN, 0}};
        const int n = poll(pf, F.wake[0] >= 0 ? 2 : 1, wait);
        if (n < 0) {
            if (errno != EINTR) {
                drop_terminal();
                return false;
            }
            face_sync();          // a signal: a new size or a return from a stop
            pc_wait_checks_run(); // or one that ends the run
        }
        if (n > 0 && (pf[1].revents & POLLIN)) {
            face_sync();
            pc_wait_checks_run();
        }
        if (n > 0 && (pf[0].revents & (POLLIN | POLLHUP | POLLERR))) {
            char buf[256];
            const ssize_t r = read(F.tty, buf, sizeof buf);
            if (r > 0) {
                // Typed blind while the too-small notice shows: dropped.
                if (!F.notice)
                    key_timing_take(F.keys, std::string_view(buf, static_cast<size_t>(r)),
                                    host_ms());
            } else if (r == 0 || (errno != EINTR && errno != EAGAIN)) {
                // The terminal has gone (hang-up): carry on as without one.
                drop_terminal();
                return false;
            }
        }
        const uint64_t now = host_ms();
        keys.clear();
        if (key_timing_keys(F.keys, F.caps.keys, now, keys)) {
            for (uint16_t k : keys)
                pc_key_push(k);
            return true;
        }
        if (now >= deadline) return false;
        // A key in progress is decided by the time since its last byte; the
        // caller's own time still counts.
        const long due = key_timing_due(F.keys, F.caps.keys, now);
        const uint64_t until =
            due < 0 ? deadline : std::min(deadline, now + static_cast<uint64_t>(due));
        wait =
            until == UINT64_MAX ? -1 : static_cast<int>(std::min<uint64_t>(until - now, 1u << 30));
    }
}

void face_before_child() {
    if (!F.up) return;
    face_sync();
    drain_input();
    term_rescue_restore();
    F.up = false;
    F.in_child = true;
}

void face_after_child() {
    if (!F.in_child) return;
    F.in_child = false;
    if (!F.terminal) return;
    screen_up();
    face_sync();
}

void face_close() {
    F.in_child = false;
    if (!F.up) return;
    const FrameView v = current_view();
    const std::string text = writer_plain_text(v, F.wcaps.charset);
    drain_input();
    term_rescue_restore();
    F.up = false;
    // What stays on the screen (a fatal message, a box left open) is read
    // again on the normal screen.
    write_tty(text);
}

bool face_console_write(const char *text, int attr) {
    if (!F.in_child || !F.terminal || F.tty < 0) return false;
    write_tty(face_console_text(text, attr));
    return true;
}

std::string face_console_text(const char *text, int attr) {
    return writer_console_text(text, static_cast<uint8_t>(attr), F.wcaps);
}

void face_bell() {
    if (!F.terminal || F.tty < 0) return;
    write_tty("\a");
}
