// The settings form: one field per run setting of the current
// configuration, and the time-slice option chosen from its menu.
#include <cstddef>
#include <cstring>

#include "config/config.h"
#include "editor/editor.h"
#include "editor/editor_internal.h"
#include "editor/screen_data.h"
#include "messages/help.h"
#include "messages/shell.h"
#include "pc/dos/console.h"
#include "pc/dos/dos.h"
#include "window/field.h"
#include "window/keyboard.h"
#include "window/popup.h"
#include "window/video.h"
#include "window/vscreen.h"
#include "window/window.h"

using namespace editor_keys;

namespace {

struct SETTING {
    int id;
    const char *label;
    int label_col, label_row;
    int col, row; // of the field
    const char *templat;
    size_t offset; // of the CONFIG member
    size_t size;   // of the member, its NUL included
};

#define MEMBER(m) offsetof(CRASH_CFG, m), sizeof(CRASH_CFG::m)

// In the order of the form, of loading and of copying back.
const SETTING settings[] = {
    {23, "Routing File: ", 25, 3, 39, 3, "%12[.A-Za-z 0-9]c", MEMBER(RTE_NAME)},
    {24, "Mail Drive: ", 55, 3, 67, 3, "%1[A-Za-z]c", MEMBER(MAIL_DISK)},
    {25, "DSZ Extension: ", 1, 5, 16, 5, "%1[CcEe]c%1[OoXx]c%1[MmEe]c", MEMBER(DSZ_TYPE)},
    {26, "Use Bimodem?: ", 21, 5, 35, 5, "%1[YyNn]c", MEMBER(USE_BIMD)},
    {27, "Call G_UNPAK?: ", 38, 5, 53, 5, "%1[YyNn]c", MEMBER(DO_RECON)},
    {28, "Max Calls: ", 56, 5, 66, 5, "%3[ 0-9]c", MEMBER(MAX_CALL)},
    {29, "MDRIVER Name: ", 1, 7, 15, 7, "%12[.A-Z a-z0-9]c", MEMBER(MDRIVER)},
    // The field lies on the three blanks before "min.".
    {30, "MAX Crash Time    min.", 28, 7, 43, 7, "%3[ 0-9]c", MEMBER(MAXTIME)},
    {31, "Reset Priorities: ", 52, 7, 70, 7, "%1[YyNn]c", MEMBER(RESET_PRI)},
    {32, "Time Slice Option ", 1, 9, 19, 9, "%1d", MEMBER(TIME_OPTN)},
    {33, "Auto MDIST: ", 25, 9, 37, 9, "%1[YyNn]c", MEMBER(DO_MDIST)},
    {34, "MDIST Name: ", 43, 9, 55, 9, "%12[.A-Z a-z0-9]c", MEMBER(MDIST)},
};
#undef MEMBER
constexpr int SETTINGS = sizeof settings / sizeof settings[0];
static_assert(SETTINGS == LAST_SETTING_ID - FIRST_SETTING_ID + 1);

constexpr int TIME_SLICE = 32;
constexpr const char *TITLE = "Rushpoll 1.43.5 \xE1";

FIELD *setting_field(int k) {
    return *af[settings[k].id];
}

char *member(int k) {
    return reinterpret_cast<char *>(&CONFIG) + settings[k].offset;
}

// A field's value into its member, the rest of the member NUL.
void store(int k) {
    char value[FIELD_MAX_LEN + 1];
    get_field(setting_field(k), value);
    const size_t size = settings[k].size;
    const size_t n = strnlen(value, size - 1);
    std::memcpy(member(k), value, n);
    std::memset(member(k) + n, 0, size - n);
}

void form_titles() {
    prints(31, 1, black, white, TITLE);
    prints(31, 1, red, white, "Rush");
    prints(35, 1, blue, white, "poll");
    prints(-1, 2, black, white, "Configuration  ");
    prints(-1, 4, blue, white, "Currently Editing Configuration # ");
    printsf(56, 4, red, white, "%d", CNF_NUM);
}

void edit_setting(int k) {
    if (edit_observer_) edit_observer_(setting_field(k));
    edit_field(setting_field(k), 14, 4, -1, -1);
}

void time_slice_menu(int k) {
    FIELD *f = setting_field(k);
    curs(0);
    // The title lines written onto the screen become part of the background.
    preserve_screen(80, 25);
    display_window(w5, 1, 16, 1);
    // The value framed and joined to the menu's top line.
    printsf(22, 15, black, white, "\xB3%.1s\xB3", CONFIG.TIME_OPTN);
    printsf(22, 16, black, cyan, "\xD4\xCD\xCF");
    if (edit_observer_) edit_observer_(f);
    const int sel = get_selection(w5);
    if (sel >= 0 && sel <= 2) {
        CONFIG.TIME_OPTN[0] = static_cast<char>('1' + sel);
        CONFIG.TIME_OPTN[1] = '\0';
    }
    if (lastkey == F1) {
        hide_window(w5);
        help1(f, nullptr);
    }
    init_field(f, CONFIG.TIME_OPTN);
    hide_window(w5);
    printsf(22, 15, lwhite, blue, " %.1s ", CONFIG.TIME_OPTN);
    curs(1);
}

} // namespace

void build_settings_window() {
    if (w3) free_window_memory(&w3);
    create_window(&w3, 74, 15);
    border_window(w3, &b8, 'd', 'd', 7, blue);
    clear_window(w3, &c4, lwhite, blue, ' ');
    w3->p_format = &form1;
    // The legend on the bottom line: F1, ESC, the arrows, ALT D.
    const std::string keys =
        key_line(49, {{1, "F1"}, {11, "ESC"}, {29, "\x18\x19"}, {44, "ALT D"}});
    w_prints(w3, 7, 13, lwhite, blue, keys.c_str());
    w_prints(w3, 11, 13, lcyan, blue, "Help");
    w_prints(w3, 22, 13, lcyan, blue, "Exit Config");
    w_prints(w3, 39, 13, lcyan, blue, "Next Field ");
    w_prints(w3, 57, 13, lcyan, blue, "DOS Shell");
}

void build_settings_content() {
    if (vs2) free_virtual_screen_memory(&vs2);
    create_virtual_screen(&vs2, 74, 12);
    vs2->p_format = &form1;
    clear_virtual_screen(vs2, &c4, lwhite, blue, ' ');
    w_load_vs(w3, vs2, 0, 0);
}

void build_settings_fields() {
    // Clearing the window and the content left the blue of the form in the
    // colour set; the fields show white on brown.
    c4.fc = 15;
    c4.bc = 6;
    for (int k = 0; k < SETTINGS; ++k) {
        const SETTING &s = settings[k];
        vs_prints(vs2, s.label_col, s.label_row, yellow, blue, s.label);
        create_field(af[s.id], &c4, neutrals, helpkeys, s.id, s.templat);
        FIELD *f = setting_field(k);
        vs_load_field(f, vs2, s.col, s.row);
        f->p_keys = &k1;
        f->p_uentry = help1;
    }
    init_config();
}

void init_config() {
    for (int k = 0; k < SETTINGS; ++k)
        init_field(setting_field(k), member(k));
}

void settings_form() {
    hide_window(w1);
    cls(black, white);
    form_titles();
    display_window(w3, 3, 5, 1);
    init_config();
    int k = 0;
    edit_setting(k);
    for (;;) {
        check_terminal_();
        bool leave = false;
        switch (lastkey) {
        case ALT_X:
            // Nothing copied, nothing saved.
            hide_window(w3);
            hide_window(w1);
            con_clrscr();
            dos_exit(0);
        case ESC: leave = true; break;
        case ENTER:
        case DOWN: k = k == SETTINGS - 1 ? 0 : k + 1; break;
        case UP: k = k == 0 ? SETTINGS - 1 : k - 1; break;
        case ALT_D:
            hide_window(w3);
            shell_2_dos();
            cls(black, white);
            display_window(w3, 3, 5, 1);
            break;
        default: break; // the same field again
        }
        if (!leave) {
            if (settings[k].id == TIME_SLICE)
                time_slice_menu(k);
            else
                edit_setting(k);
        }
        if (lastkey == ESC) break;
    }
    // The time-slice option is changed by its menu only.
    for (int i = 0; i < SETTINGS; ++i)
        if (settings[i].id != TIME_SLICE) store(i);
    hide_window(w3);
    display_window(w1, 2, 1, 1);
}
