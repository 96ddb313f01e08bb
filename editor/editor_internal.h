// Shared by the node list screen and the settings form; not for use outside
// editor/.
#pragma once

#include <initializer_list>
#include <string>

namespace editor_keys {
constexpr unsigned ENTER = 0x1C0D, ESC = 0x011B, ALT_A = 0x1E00, ALT_C = 0x2E00, ALT_D = 0x2000,
                   ALT_R = 0x1300, ALT_S = 0x1F00, ALT_X = 0x2D00, ALT_1 = 0x7800, ALT_9 = 0x8000,
                   UP = 0x4800, DOWN = 0x5000, TAB = 0x0F09, F1 = 0x3B00, F2 = 0x3C00,
                   PGUP = 0x4900, PGDN = 0x5100;
}

// The settings window w3 with its legend.
void build_settings_window();
// The settings content vs2 (shown in w3).
void build_settings_content();
// The settings labels and fields, loaded from CONFIG.
void build_settings_fields();
// F2 on the node list: the form, until Esc (Alt-X ends the program).
void settings_form();

// A terminal that goes away while the editor waits for keys (a hang-up the
// terminal face survives) would leave every further read answering Enter:
// the editor ends instead, as it does when started without one.
void check_terminal_();

// Modes 0 and 1 once the screen is prepared: builds the editor, runs the
// node list and gives back the number of nodes tagged.
int node_list(int opt);

// A legend line of `width` blanks with the key names at their places.
struct KEY_PIECE {
    size_t at;
    const char *text;
};
inline std::string key_line(size_t width, std::initializer_list<KEY_PIECE> pieces) {
    std::string line(width, ' ');
    for (const KEY_PIECE &p : pieces)
        line.replace(p.at, std::char_traits<char>::length(p.text), p.text);
    return line;
}
