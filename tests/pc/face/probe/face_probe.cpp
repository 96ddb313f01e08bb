// A small program on the terminal face for the tmux tests: it draws a
// screen of glyphs and colours, shows the code of each key it reads, and
// ends on "q" (normally), "f" (a fatal console message, exit code 5), or a
// signal.
//   face_probe [--pidfile PATH] [--stderr TEXT]
#include "pc/dos/console.h"
#include "pc/face/face.h"
#include "pc/machine/bios.h"
#include "pc/machine/memory.h"
#include "tests/pc/face/video_text.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <unistd.h>

int main(int argc, char **argv) {
    const char *pidfile = nullptr;
    const char *err_text = nullptr;
    for (int i = 1; i + 1 < argc; i += 2) {
        if (std::strcmp(argv[i], "--pidfile") == 0) pidfile = argv[i + 1];
        if (std::strcmp(argv[i], "--stderr") == 0) err_text = argv[i + 1];
    }
    pc_machine_init();
    face_init();
    if (!face_has_terminal()) {
        std::puts("no terminal");
        return 3;
    }
    face_open();
    const char glyphs[] = {'G',
                           'l',
                           'y',
                           'p',
                           'h',
                           's',
                           ':',
                           ' ',
                           1,
                           2,
                           3,
                           4,
                           5,
                           6,
                           static_cast<char>(0xB0),
                           static_cast<char>(0xB1),
                           static_cast<char>(0xB2),
                           static_cast<char>(0xDB),
                           static_cast<char>(0xE1),
                           0x7F,
                           0};
    poke_text(2, 1, 0x1E, glyphs);
    box(20, 6, 40, 10, 0x4F);
    poke_text(25, 8, 0x4F, "The Ending Time You Requested");
    poke_text(30, 10, 0x4E, "Press Any Key");
    bios_cursor(0, 23);
    if (err_text) {
        std::fprintf(stderr, "%s\n", err_text);
        std::fflush(stderr);
    }
    if (pidfile) {
        if (FILE *f = std::fopen(pidfile, "w")) {
            std::fprintf(f, "%d\n", static_cast<int>(getpid()));
            std::fclose(f);
        }
    }
    for (;;) {
        REGS r{};
        r.h.ah = 0x10; // the enhanced read: F11 and F12 too
        int86(0x16, &r, &r);
        char line[32];
        std::snprintf(line, sizeof line, "key %04X", r.x.ax);
        poke_text(2, 22, 0x0A, line);
        if (r.x.ax == 0x1071) break; // q
        if (r.x.ax == 0x2166) {      // f
            bios_cursor(0, 18);
            con_textcolor(0x0C);
            con_cputs("Fatal probe message\r\n");
            std::exit(5);
        }
    }
    return 0;
}
