// The run-time library's console. While someone watches the screen the text
// goes into video memory at the BIOS cursor (the BIOS's own teletype), and
// clearing and cursor placement go to the BIOS too; while a child program
// has the terminal the face shows it there; otherwise text goes to standard
// output as plain lines, coloured as the terminal face would colour them
// only when standard output is a terminal. The cursor is modelled on an
// 80 x 25 screen so that wherex/wherey answer as on DOS either way.
#include "pc/dos/console.h"
#include "pc/dos/vformat.h"
#include "pc/face/face.h"
#include "pc/face/transcript.h"
#include "pc/machine/bios.h"
#include "pc/machine/clock.h"
#include "pc/machine/host.h"

#include <cstdarg>
#include <cstdio>
#include <string>
#include <unistd.h>

namespace {

constexpr int COLS = 80, ROWS = 25;

struct Console {
    int attr = 0x07; // light grey on black
    int x = 1, y = 1;
    bool tone = false; // the speaker is sounding
};
Console g_con;

void move_cursor(const char *text) {
    for (const char *p = text; *p; ++p) {
        switch (*p) {
        case '\n': ++g_con.y; break;
        case '\r': g_con.x = 1; break;
        case '\a': break;
        case '\b':
            if (g_con.x > 1) --g_con.x;
            break;
        default:
            if (++g_con.x > COLS) {
                g_con.x = 1;
                ++g_con.y;
            }
        }
        if (g_con.y > ROWS) g_con.y = ROWS; // the screen scrolls
    }
}

// Without a terminal the text is part of the transcript; with one (handed
// over to a child, or before the screen is up) it shows on the normal screen.
void write_stdout(const char *text) {
    if (!face_has_terminal()) return; // the transcript has it
    int fg = g_con.attr & 0x0F;
    if (fg != 7 && isatty(STDOUT_FILENO))
        std::fputs(face_console_text(text, g_con.attr).c_str(), stdout);
    else
        std::fputs(text, stdout);
    std::fflush(stdout);
}

// The displayed page's cursor, as the BIOS keeps it.
int bios_page(int *columns) {
    REGS r{};
    r.h.ah = 0x0F;
    int86(0x10, &r, &r);
    if (columns) *columns = r.h.ah ? r.h.ah : COLS;
    return r.h.bh;
}

void bios_set_cursor() {
    REGS r{};
    r.h.ah = 0x02;
    r.h.bh = static_cast<uint8_t>(bios_page(nullptr));
    r.h.dh = static_cast<uint8_t>(g_con.y - 1);
    r.h.dl = static_cast<uint8_t>(g_con.x - 1);
    int86(0x10, &r, &r);
}

void bios_get_cursor() {
    REGS r{};
    r.h.ah = 0x03;
    r.h.bh = static_cast<uint8_t>(bios_page(nullptr));
    int86(0x10, &r, &r);
    g_con.x = r.h.dl + 1;
    g_con.y = r.h.dh + 1;
}

} // namespace

void con_clrscr() {
    g_con.x = 1;
    g_con.y = 1;
    if (!face_has_terminal()) return; // nothing on screen to clear
    int columns = COLS;
    bios_page(&columns);
    REGS r{};
    r.h.ah = 0x06; // scroll up, AL = 0: blank the whole window
    r.h.bh = static_cast<uint8_t>(g_con.attr);
    r.h.dh = ROWS - 1;
    r.h.dl = static_cast<uint8_t>(columns - 1);
    int86(0x10, &r, &r);
    bios_set_cursor();
}

void con_textcolor(int color) {
    g_con.attr = (g_con.attr & 0x70) | (color & 0x8F);
}

void con_cputs(const char *text) {
    // The transcript takes it either way: standard output without a
    // terminal, the log always.
    transcript_text(text);
    if (face_console_write(text, g_con.attr)) {
        bios_get_cursor();
        return;
    }
    if (pc_host_watched() && pc_display().text) {
        for (const char *p = text; *p; ++p)
            if (*p == '\a')
                face_bell();
            else
                pc_console_put(static_cast<uint8_t>(*p), static_cast<uint8_t>(g_con.attr));
        bios_get_cursor();
        return;
    }
    write_stdout(text);
    move_cursor(text);
}

int con_cprintf(const char *fmt, ...) {
    va_list ap;
    va_start(ap, fmt);
    std::string text;
    bool ok = vformat(&text, fmt, ap);
    va_end(ap);
    if (!ok) return -1;
    con_cputs(text.c_str());
    return static_cast<int>(text.size());
}

void con_gotoxy(int x, int y) {
    if (x < 1 || x > COLS || y < 1 || y > ROWS) return; // DOS ignores it too
    g_con.x = x;
    g_con.y = y;
    if (face_has_terminal()) bios_set_cursor();
}

int con_wherex() {
    return g_con.x;
}
int con_wherey() {
    return g_con.y;
}

void con_sound(unsigned) {
    if (!g_con.tone) face_bell();
    g_con.tone = true;
}

void con_nosound() {
    g_con.tone = false;
}

void con_delay(unsigned ms) {
    pc_sleep_ms(static_cast<long>(ms));
}

void con_sleep(unsigned seconds) {
    pc_sleep_ms(static_cast<long>(seconds) * 1000L);
}
