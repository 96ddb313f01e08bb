// The editor on a fresh VGA machine with a temporary GT Power directory and
// mail drive, a virtual clock, keys queued ahead, and the screen recorded at
// every field edit and every step of an opening box.
#pragma once
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <functional>
#include <initializer_list>
#include <string>
#include <vector>

#include "config/config.h"
#include "editor/editor.h"
#include "editor/screen_data.h"
#include "pc/dos/dos.h"
#include "pc/machine/bios.h"
#include "pc/machine/clock.h"
#include "pc/machine/cp437.h"
#include "pc/machine/memory.h"
#include "support/test_support.h"
#include "support/window_reset.h"
#include "window/field.h"
#include "window/keyboard.h"
#include "window/video.h"
#include "window/vscreen.h"
#include "window/window.h"

namespace editor_test {

constexpr uint16_t ENTER = 0x1C0D, ESC = 0x011B, TAB = 0x0F09, F1 = 0x3B00, F2 = 0x3C00;
constexpr uint16_t UP = 0x4800, DOWN = 0x5000, PGUP = 0x4900, PGDN = 0x5100, RIGHT = 0x4D00;
constexpr uint16_t HOME = 0x4700, END = 0x4F00, BKSP = 0x0E08;
constexpr uint16_t ALT_A = 0x1E00, ALT_C = 0x2E00, ALT_D = 0x2000, ALT_R = 0x1300;
constexpr uint16_t ALT_S = 0x1F00, ALT_X = 0x2D00;
constexpr uint16_t KEY_n = 0x316E, KEY_N = 0x314E, KEY_Y = 0x1559;
constexpr uint16_t alt_digit(int n) {
    return static_cast<uint16_t>(0x7800 + 0x100 * (n - 1));
}
// A typed character with the scan code of a US keyboard's digit row or a
// plausible one (the fields look at the character only).
constexpr uint16_t key(char c) {
    if (c >= '1' && c <= '9') return static_cast<uint16_t>(((c - '1' + 2) << 8) | c);
    if (c == '0') return 0x0B30;
    if (c == ' ') return 0x3920;
    return static_cast<uint16_t>(0x1000 | static_cast<unsigned char>(c));
}

inline void push(std::initializer_list<uint16_t> keys) {
    for (uint16_t k : keys)
        pc_key_push(k);
}
inline void type(const char *text) {
    for (; *text; ++text)
        pc_key_push(key(*text));
}

using SCREEN_IMAGE = std::array<uint16_t, 80 * 25>;

inline SCREEN_IMAGE screen_now() {
    SCREEN_IMAGE s;
    for (int i = 0; i < 80 * 25; ++i)
        s[i] = get_cell(video.display_addr + 2 * i);
    return s;
}

// The characters of a screen row as UTF-8 glyphs of code page 437.
inline std::string glyphs(const SCREEN_IMAGE &s, int row, int col = 0, int n = 80) {
    std::string out;
    for (int c = col; c < col + n; ++c) {
        char buf[4];
        const int len = cp437_utf8(static_cast<uint8_t>(s[row * 80 + c] & 0xFF), buf);
        out.append(buf, static_cast<size_t>(len));
    }
    return out;
}
inline int attr(const SCREEN_IMAGE &s, int col, int row) {
    return s[row * 80 + col] >> 8;
}
inline std::string chars(const SCREEN_IMAGE &s, int row, int col, int n) {
    std::string out;
    for (int c = col; c < col + n; ++c)
        out += static_cast<char>(s[row * 80 + c] & 0xFF);
    return out;
}
// The attributes of a run of cells as letters: each letter of `legend`
// stands for the attribute at the same index of `codes`; '?' for others.
inline std::string attrs(const SCREEN_IMAGE &s, int row, int col, int n, const char *legend,
                         std::initializer_list<int> codes) {
    std::string out;
    for (int c = col; c < col + n; ++c) {
        char letter = '?';
        int i = 0;
        for (int code : codes) {
            if (code == attr(s, c, row)) letter = legend[i];
            ++i;
        }
        out += letter;
    }
    return out;
}

// Rows `row0` to `row1` of columns `col0` to `col1` as glyphs, or as letters
// for their attributes (the legend maps attributes to letters; '?' others).
inline std::vector<std::string> text_art(const SCREEN_IMAGE &s, int row0, int row1, int col0 = 0,
                                         int col1 = 79) {
    std::vector<std::string> out;
    for (int r = row0; r <= row1; ++r)
        out.push_back(glyphs(s, r, col0, col1 - col0 + 1));
    return out;
}
struct LEGEND {
    char letter;
    int attribute;
};
inline std::vector<std::string> attr_art(const SCREEN_IMAGE &s,
                                         std::initializer_list<LEGEND> legend, int row0, int row1,
                                         int col0 = 0, int col1 = 79) {
    std::vector<std::string> out;
    for (int r = row0; r <= row1; ++r) {
        std::string line;
        for (int c = col0; c <= col1; ++c) {
            char letter = '?';
            for (const LEGEND &l : legend)
                if (l.attribute == attr(s, c, r)) letter = l.letter;
            line += letter;
        }
        out.push_back(line);
    }
    return out;
}

struct EDIT {
    int id; // field about to be edited
    SCREEN_IMAGE screen;
};

class EditorTest : public ::testing::Test {
  protected:
    TempDir dir;
    std::vector<EDIT> edits;         // one per observed edit
    std::vector<SCREEN_IMAGE> steps; // one per step of an opening box
    std::function<void(FIELD *)> on_edit;

    static EditorTest *current;

    void SetUp() override {
        current = this;
        reset_window_library();
        pc_machine_init(PcAdapter::vga);
        pc_clock_virtual({2026, 12, 20, 10, 50, 0, 0});
        reset_globals();
        PAGE = 0;
        pc_key_clear();
        std::filesystem::create_directories(dir / "GT/KORVALE");
        std::filesystem::create_directories(dir / "MAILOUT");
        std::filesystem::create_directories(dir / "MAILIN");
        VARS.GTP = dir / "GT/";
        dos_putenv("RUSHPOLL_DRIVE_C=" + dir.path);
        dos_setdisk(2);
        wl::pause = [](double) { current->steps.push_back(screen_now()); };
        edit_observer_ = [](FIELD *f) {
            current->edits.push_back({f->id, screen_now()});
            if (current->on_edit) current->on_edit(f);
        };
    }
    void TearDown() override {
        edit_observer_ = nullptr;
        wl::pause = nullptr;
        for (FIELD **const pf : af)
            if (*pf) free_field_memory(pf);
        reset_window_library({&w1, &w3, &w4, &w5, &w8}, {&vs1, &vs2});
        pc_key_clear();
        pc_clock_real();
        current = nullptr;
    }

    // Entry k: six characters of net and node, the modifiers, the priority.
    static void node(int k, const char *netnode, const char *mods = "             ",
                     char priority = '1') {
        std::memcpy(CONFIG.NODE[k].net, netnode, 6);
        std::memcpy(CONFIG.NODE[k].modifiers, mods, 13);
        CONFIG.NODE[k].priority = priority;
    }
    static std::string entry(int k) { return std::string(CONFIG.NODE[k].net, 20); }
    static std::string empty_entry() { return std::string(19, ' ') + "1"; }
    void bag(const std::string &name) const { write_file(dir / ("MAILOUT/" + name), "bag"); }
    std::string gt(const std::string &name) const { return dir / ("GT/" + name); }

    // The screen at the last edit of field `id` (the last one when -1).
    const SCREEN_IMAGE &at_edit(int n) const { return edits.at(static_cast<size_t>(n)).screen; }
    const SCREEN_IMAGE &last_edit() const { return edits.back().screen; }
};

inline EditorTest *EditorTest::current = nullptr;

} // namespace editor_test
