// The node list screen: preparing the screen in every mode, then (modes 0
// and 1) the interactive editor.
#include "editor/editor.h"

#include <cstdio>

#include "editor/editor_internal.h"
#include "editor/screen_data.h"
#include "pc/dos/console.h"
#include "pc/dos/dos.h"
#include "pc/face/face.h"
#include "pc/face/transcript.h"
#include "window/video.h"
#include "window/vscreen.h"
#include "window/window.h"

namespace {

// The terminal is taken over once, when the screen is first prepared; it is
// given back at the program's end (dos_exit and the end of main).
bool g_face_opened = false;
// The editor was started on a terminal.
bool g_had_terminal = false;

void prepare_screen(int opt) {
    init_video();
    if (!g_face_opened && face_has_terminal()) {
        face_alt_keys(exits);
        face_open();
        g_face_opened = true;
    }
    con_clrscr();
    preserve_screen(80, 25);
    if (opt != 2) cls(black, white);
    // A second preparation (the "/NC" start prepares once before its search
    // and again before the run) replaces the windows instead of losing them.
    if (w1) free_window_memory(&w1);
    if (w8) free_window_memory(&w8);
    create_window(&w1, W1_COLS, W1_ROWS);
    create_window(&w8, W8_COLS, W8_ROWS);
}

} // namespace

int cfg_tag(int opt) {
    prepare_screen(opt);
    if (opt == 2) {
        // Nothing is shown; w8 stays for the message windows of the run.
        restore_video();
        return 0;
    }
    g_had_terminal = face_has_terminal();
    return node_list(opt);
}

bool editor_available() {
    return face_has_terminal();
}

void editor_unavailable() {
    const NoFace why = face_why_none();
    if (why == NoFace::term_unset || why == NoFace::term_dumb) {
        // A terminal is there: what is missing is its type.
        transcript_end_note(
            std::string("Rushpoll's editor needs a terminal type that can move the cursor, but "
                        "TERM is ") +
            (why == NoFace::term_unset ? "not set" : "\"dumb\"") +
            "; set TERM to your terminal's type (for example TERM=xterm-256color, TERM=vt220 or "
            "TERM=linux), or give node arguments or /NC to run unattended");
    } else {
        transcript_end_note(
            "Rushpoll needs a terminal for the editor; give node arguments or /NC to "
            "run unattended");
    }
    dos_exit(6);
}

void check_terminal_() {
    if (!g_had_terminal || face_has_terminal()) return;
    transcript_end_note("Rushpoll lost its terminal; the editor ended without saving");
    dos_exit(6);
}
