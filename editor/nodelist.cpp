// The node list: 40 entries shown 20 at a time in two columns of fields,
// tagged with Enter and Alt-A, paged, loaded, sorted, filled from the routing
// file, with a shell, the settings form and the question before a run.
#include <cstring>
#include <string>

#include "config/config.h"
#include "editor/editor.h"
#include "editor/editor_internal.h"
#include "editor/screen_data.h"
#include "messages/help.h"
#include "messages/messages.h"
#include "messages/shell.h"
#include "pc/dos/console.h"
#include "pc/dos/dos.h"
#include "run/address.h"
#include "run/bags.h"
#include "run/ezconfig.h"
#include "run/sort.h"
#include "window/field.h"
#include "window/keyboard.h"
#include "window/popup.h"
#include "window/video.h"
#include "window/vscreen.h"
#include "window/window.h"

using namespace editor_keys;

namespace {

constexpr const char *NODE_TEMPLATE = "%3[0-9 ]c/%3[0-9 ]c %13c-%1[1-9 ]c";
constexpr const char *TITLE = "Rushpoll 1.43.5 \xE1";
constexpr int ENTRY_CHARS = 20; // net, node, modifiers, priority

FIELD *node_field(int i) {
    return *af[i];
}

const char *entry_text(int k) {
    return reinterpret_cast<const char *>(&CONFIG.NODE[k]);
}

// A field's value back into its entry: the 20 characters and the NUL.
void store_entry(int k, const char *value) {
    char *p = reinterpret_cast<char *>(&CONFIG.NODE[k]);
    const size_t n = strnlen(value, ENTRY_CHARS);
    std::memcpy(p, value, n);
    p[n] = '\0';
}

// The page's fields back into CONFIG.NODE.
void copy_page_back() {
    char value[FIELD_MAX_LEN + 1];
    for (int i = 0; i < NODE_FIELDS; ++i) {
        get_field(node_field(i), value);
        store_entry(PAGE + i, value);
    }
}

void status_line() {
    w_printsf(w1, -1, 16, lwhite, blue, " Current Config: %d  Nodes %d-%d of 40 ", CNF_NUM,
              PAGE + 1, PAGE + 20);
}

void show_bag_mark(int i) {
    const int col = i < 10 ? 7 : 37;
    const int row = (i < 10 ? i : i - 10) + 5;
    vs_prints(vs1, col, row, yellow, blue, BAGAVAIL[i] == 1 ? "\xCD\xCD\x10" : "   ");
}

// The field's value; true when it names a node (an entry whose first
// character is a blank is empty).
bool read_node(int i, char *value) {
    get_field(node_field(i), value);
    return value[0] != ' ' && value[0] != '\0';
}

void next_field(int &m) {
    m = m == NODE_FIELDS - 1 ? 0 : m + 1;
}

// Untitled box in the message window, opened at column 20, row 6.
void open_w8(int border_fc, int fill_fc, int bc) {
    border_window(w8, &b8, 'd', 'd', border_fc, bc);
    clear_window(w8, &c2, fill_fc, bc, -1);
}

struct STATE {
    int T = 0; // nodes tagged in this call
    int A = 0; // nodes marked absolute in this call
    int m = 0; // the field being edited
    bool done = false;
};

void clear_marks(STATE &s) {
    s.T = 0;
    s.A = 0;
    std::memset(VARS.USED, 0, sizeof VARS.USED);
    std::memset(VARS.ABSOLUTE, 0, sizeof VARS.ABSOLUTE);
}

void all_fields_untagged() {
    for (int i = 0; i < NODE_FIELDS; ++i)
        node_field(i)->pc = &c3;
}

void change_page() {
    copy_page_back();
    PAGE = PAGE == 0 ? 20 : 0;
    for (int i = 0; i < NODE_FIELDS; ++i) {
        const int k = PAGE + i;
        node_field(i)->pc = VARS.ABSOLUTE[k] == 1 ? &c6 : VARS.USED[k] == 1 ? &c5 : &c3;
    }
    status_line();
    init_nodes();
}

void load_configuration(STATE &s, int n) {
    copy_page_back();
    all_fields_untagged();
    clear_marks(s);
    // The configuration being left keeps its edits.
    writecfg(CNF_NUM);
    CNF_NUM = static_cast<int16_t>(n);
    readcfg(n);
    init_nodes();
    init_config();
    status_line();
}

void tag(STATE &s) {
    char value[FIELD_MAX_LEN + 1];
    if (read_node(s.m, value)) {
        const int k = PAGE + s.m;
        FIELD *f = node_field(s.m);
        if (VARS.USED[k] == 1) {
            f->pc = &c3;
            VARS.USED[k] = 0;
            --s.T;
            if (VARS.ABSOLUTE[k] == 1) {
                VARS.ABSOLUTE[k] = 0;
                --s.A;
            }
        } else {
            f->pc = VARS.ABSOLUTE[k] == 1 ? &c6 : &c5;
            VARS.USED[k] = 1;
            ++s.T;
        }
        init_field(f, value);
    }
    next_field(s.m);
}

void tag_absolute(STATE &s) {
    char value[FIELD_MAX_LEN + 1];
    if (read_node(s.m, value)) {
        const int k = PAGE + s.m;
        FIELD *f = node_field(s.m);
        if (VARS.USED[k] == 1) {
            if (VARS.ABSOLUTE[k] == 1) {
                VARS.ABSOLUTE[k] = 0;
                --s.A;
                f->pc = &c5;
            } else {
                VARS.ABSOLUTE[k] = 1;
                ++s.A;
                f->pc = &c6;
            }
        } else {
            f->pc = &c6;
            VARS.USED[k] = 1;
            ++s.T;
            if (VARS.ABSOLUTE[k] == 0) {
                VARS.ABSOLUTE[k] = 1;
                ++s.A;
            }
        }
        init_field(f, value);
    }
    next_field(s.m);
}

void ez_error_box(int r) {
    curs(0);
    open_w8(lwhite, yellow, red);
    char name[sizeof CONFIG.RTE_NAME];
    std::memcpy(name, CONFIG.RTE_NAME, sizeof name - 1);
    name[sizeof name - 1] = '\0';
    if (r == 255) {
        w_prints(w8, -1, 3, yellow, red, "An Error Has Occured Reading");
        w_prints(w8, -1, 4, lwhite, red, name);
        w_prints(w8, -1, 5, yellow, red, "Please Recheck Your Configuration");
        w_prints(w8, -1, 6, yellow, red, "To Verify This File Exists");
    } else {
        w_prints(w8, -1, 3, yellow, red, "Unable To Locate The");
        w_prints(w8, -1, 4, yellow, red, "BAG CONSOLIDATION Section In");
        w_prints(w8, -1, 5, lwhite, red, name);
        w_prints(w8, -1, 6, yellow, red, "This Section Must Be Present To");
        w_prints(w8, -1, 7, yellow, red, "Preform EZ Configuration");
    }
    explode_window(w8, 20, 6, -1, 0.01, 1);
    bios_key(0);
    hide_window(w8);
    curs(1);
}

void ez_config() {
    // The page shown is reloaded after a success: what was typed on it is
    // kept first.
    copy_page_back();
    // The entries the routing file replaces are emptied first; when the file
    // or its section is missing they get their text back, so the first page
    // is not lost while the second one is on display.
    NODE_ENTRY kept[NODE_FIELDS];
    std::memcpy(kept, CONFIG.NODE, sizeof kept);
    for (int k = 0; k < NODE_FIELDS; ++k) {
        char *p = reinterpret_cast<char *>(&CONFIG.NODE[k]);
        std::memset(p, ' ', ENTRY_CHARS - 1);
        p[ENTRY_CHARS - 1] = '1';
        p[ENTRY_CHARS] = '\0';
    }
    const int r = auto_config();
    if (r == 255 || r == 254) {
        std::memcpy(CONFIG.NODE, kept, sizeof kept);
        ez_error_box(r);
    } else {
        init_nodes();
    }
}

void shell() {
    hide_window(w1);
    shell_2_dos();
    // What the shell did to the bags is seen at the next mark.
    bag_marks_forget();
    cls(black, white);
    display_window(w1, 2, 1, 1);
}

void reset_priorities() {
    curs(0);
    copy_page_back();
    for (NODE_ENTRY &e : CONFIG.NODE)
        e.priority = '1';
    init_nodes();
    curs(1);
}

// The order a key of the sort menu chooses, 0 for any other key: the digits
// 1 to 4, the keypad's 1 with Num Lock, its 2, 3 and 4 without.
int sort_order(unsigned key) {
    switch (key) {
    case 0x0231:
    case 0x4F31: return 1;
    case 0x0332:
    case 0x5000: return 2;
    case 0x0433:
    case 0x5100: return 3;
    case 0x0534:
    case 0x4B00: return 4;
    default: return 0;
    }
}

void sort_list(STATE &s) {
    curs(0);
    copy_page_back();
    all_fields_untagged();
    clear_marks(s);
    border_window(w8, &b8, 'd', 'd', lcyan, magenta);
    clear_window(w8, &c2, lwhite, magenta, -1);
    w_prints(w8, -1, 2, lwhite, magenta, "Do You Wish To Sort");
    w_prints(w8, -1, 4, yellow, magenta, "1. By Net/Nodes In Descending Order");
    w_prints(w8, -1, 5, yellow, magenta, "2. By Net/Nodes In Ascending Order ");
    w_prints(w8, -1, 6, yellow, magenta, "3. By Priority In Descending Order ");
    w_prints(w8, -1, 7, yellow, magenta, "4. By Priority In Ascending Order  ");
    explode_window(w8, 20, 6, -1, 0.01, 1);
    // No way out without a choice.
    int n = 0;
    while (n == 0) {
        n = sort_order(static_cast<unsigned>(bios_key(0)) & 0xFFFF);
        if (n == 0) check_terminal_();
    }
    sort(n);
    hide_window(w8);
    init_nodes();
    curs(1);
}

[[noreturn]] void abort_exit() {
    hide_window(w1);
    con_clrscr();
    dos_exit(0);
}

// Esc with nodes tagged: run them, go back to editing, or leave without a run.
void ask_to_leave(STATE &s) {
    if (s.T <= 0) {
        s.done = true;
        return;
    }
    curs(0);
    clear_window(w4, &c5, lwhite, magenta, -1);
    w_prints(w4, -1, 1, lwhite, magenta, TITLE);
    w_prints(w4, -1, 2, yellow, magenta, "You Currently Have");
    w_printsf(w4, -1, 3, lwhite, magenta, "%d", s.T);
    w_prints(w4, -1, 4, yellow, magenta, "Node(s) Tagged For OUTBOUND Crash Calls");
    w_prints(w4, -1, 5, yellow, magenta, "Proceed To Crash All OUTBOUND's?");
    w_prints(w4, -1, 7, lwhite, magenta, "[Y/n]");
    // A gap in the bottom line for the way back.
    const std::string gap = "\xB5" + std::string(29, ' ') + "\xC6";
    w_prints(w4, -1, 8, lwhite, magenta, gap.c_str());
    w_prints(w4, -1, 8, black, magenta, "Press ESC to Continue Editing");
    explode_window(w4, 15, 16, -1, 0.0, 1);
    const unsigned key = static_cast<unsigned>(bios_key(0)) & 0xFFFF;
    // A hang-up reads as Enter: no run on an answer nobody gave.
    check_terminal_();
    if (key == 0x316E || key == 0x314E) {
        s.T = 0;
        s.done = true;
    } else if (key != ESC) {
        s.done = true;
    }
    hide_window(w4);
    curs(1);
}

void dispatch(STATE &s) {
    const unsigned key = lastkey;
    if (key == PGUP || key == PGDN) {
        change_page();
    } else if (key == DOWN) {
        next_field(s.m);
    } else if (key == UP) {
        s.m = s.m == 0 ? NODE_FIELDS - 1 : s.m - 1;
    } else if (key == TAB) {
        s.m = s.m <= 9 ? s.m + 10 : s.m - 10;
    } else if (key >= ALT_1 && key <= ALT_9 && (key & 0xFF) == 0) {
        load_configuration(s, static_cast<int>((key - ALT_1) >> 8) + 1);
    } else if (key == F2) {
        settings_form();
        // The form has a shell of its own, and may name another mail drive.
        bag_marks_forget();
        s.m = 0;
    } else if (key == ENTER) {
        tag(s);
    } else if (key == ALT_A) {
        tag_absolute(s);
    } else if (key == ALT_C) {
        ez_config();
    } else if (key == ALT_D) {
        shell();
    } else if (key == ALT_R) {
        reset_priorities();
    } else if (key == ALT_S) {
        sort_list(s);
    } else if (key == ALT_X) {
        abort_exit();
    } else if (key == ESC) {
        ask_to_leave(s);
    }
    // Any other key that ended the edit (F1): the same field again.
}

void node_list_texts() {
    status_line();
    w_prints(w1, 15, 17, lcyan, blue, "ALT-1  to  ALT-9");
    w_prints(w1, 34, 17, lwhite, blue, "Load Configurations 1 - 9");
    // The keys: F1, F2, Enter (an arrow and a corner), TAB, the arrows, ESC.
    const std::string keys = key_line(
        69, {{0, "F1"}, {9, "F2"}, {25, "\x11\xD9"}, {38, "TAB"}, {55, "\x19\x18"}, {66, "ESC"}});
    w_prints(w1, 1, 19, lcyan, blue, keys.c_str());
    w_prints(w1, 4, 19, lwhite, blue, "Help");
    w_prints(w1, 13, 19, lwhite, blue, "Edit Config");
    w_prints(w1, 29, 19, lwhite, blue, "Tag Node");
    w_prints(w1, 43, 19, lwhite, blue, "Horz Scroll");
    w_prints(w1, 59, 19, lwhite, blue, "Cursor");
    w_prints(w1, 71, 19, lwhite, blue, "Exit");
    w_prints(w1, 2, 20, lcyan, blue,
             "ALT A               ALT D            ALT R              ALT S         ");
    w_prints(w1, 8, 20, lwhite, blue, "Absolute Tag");
    w_prints(w1, 28, 20, lwhite, blue, "DOS Shell");
    w_prints(w1, 45, 20, lwhite, blue, "Reset Pri's");
    w_prints(w1, 64, 20, lwhite, blue, "Sort List");
    w_prints(w1, 2, 21, lcyan, blue,
             "     PGUP/PGDN                  ALT C              ALT X             ");
    w_prints(w1, 17, 21, lwhite, blue, "Node Page View");
    w_prints(w1, 40, 21, lwhite, blue, "E-Z Config");
    w_prints(w1, 59, 21, lwhite, blue, "Abort/Exit");
}

void node_list_content() {
    if (vs1) free_virtual_screen_memory(&vs1);
    create_virtual_screen(&vs1, 76, 16);
    vs1->p_format = &form1;
    clear_virtual_screen(vs1, &c2, black, blue, ' ');
    w_load_vs(w1, vs1, 1, 1);
    vs_prints(vs1, 58, 1, yellow, blue, "TAGGED NODES:  0");
    vs_prints(vs1, 56, 2, yellow, blue, "ABSOLUTE NODES:  0");
    // The name again in two colours over the title.
    vs_prints(vs1, 31, 2, lwhite, blue, TITLE);
    vs_prints(vs1, 31, 2, lred, blue, "Rush");
    vs_prints(vs1, 35, 2, lcyan, blue, "poll");
    vs_prints(vs1, 7, 4, lcyan, blue,
              "Bag Net/Node  Modifiers  Pri  Bag Net/Node  Modifiers  Pri  ");
}

void confirmation_box() {
    if (w4) free_window_memory(&w4);
    create_window(&w4, 49, 9);
    border_window(w4, &b8, 'd', 'd', lwhite, magenta);
    clear_window(w4, &c5, lwhite, magenta, -1);
}

void node_fields() {
    for (int i = 0; i < NODE_FIELDS; ++i)
        create_field(af[i], &c3, neutrals, helpkeys, i, NODE_TEMPLATE);
    // The columns' shadows.
    for (int row = 6; row <= 14; ++row) {
        vs_printc(vs1, 34, row, black, blue, 0xDB);
        vs_printc(vs1, 64, row, black, blue, 0xDB);
    }
    for (int col = 15; col <= 34; ++col) {
        vs_printc(vs1, col, 15, black, blue, 0xDF);
        vs_printc(vs1, col + 30, 15, black, blue, 0xDF);
    }
    for (int i = 0; i < NODE_FIELDS; ++i) {
        FIELD *f = node_field(i);
        vs_load_field(f, vs1, i < 10 ? 11 : 41, 5 + (i < 10 ? i : i - 10));
        f->p_keys = &k1;
        f->p_uentry = help1;
    }
}

void build_editor() {
    if (w5) free_window_memory(&w5);
    create_popup_menu(&w5, &popstruct1, nullptr, 0, 0);
    border_window(w1, &b8, 'd', 'd', yellow, blue);
    display_window(w1, 2, 1, 1);
    clear_window(w1, &c2, black, blue, ' ');
    w1->p_format = &form1;
    build_settings_window();
    node_list_texts();
    node_list_content();
    build_settings_content();
    confirmation_box();
    node_fields();
    init_nodes();
    build_settings_fields();
}

void leave_editor() {
    copy_page_back();
    for (FIELD **const pf : af)
        if (*pf) free_field_memory(pf);
    free_virtual_screen_memory(&vs1);
    free_virtual_screen_memory(&vs2);
    bag_marks_forget();
    // The run's message boxes, when they close, give back a blank screen
    // rather than pieces of the editor.
    hide_window(w1);
    restore_video();
    preserve_screen(80, 25);
}

// A net or node typed shorter than three digits gets its leading zeros as
// the entry is left, so that MDRIVER and the logs see 104/004.
void pad_node(FIELD *f) {
    char value[FIELD_MAX_LEN + 1];
    get_field(f, value);
    if (std::strlen(value) < 6) return;
    const bool net = pad_address_part(value);
    const bool node = pad_address_part(value + 3);
    if (net || node) init_field(f, value);
}

void edit_node(int m) {
    if (edit_observer_) edit_observer_(node_field(m));
    edit_field(node_field(m), 15, 4, -1, -1);
    pad_node(node_field(m));
}

} // namespace

void (*edit_observer_)(FIELD *f) = nullptr;

int chk_4_bag(FIELD *f, int count) {
    // The net and node as the field shows them: its first six input positions.
    char net_node[6];
    int n = 0;
    for (int p = 0; p < f->len && n < 6; ++p)
        if (f->frame[p] != '0') net_node[n++] = f->literal[p];
    const bool complete = n == 6 && std::memchr(net_node, '\0', 6) == nullptr;
    if (!complete || f->literal[0] == ' ') {
        BAGAVAIL[count] = 0;
        return 0;
    }
    return chk_4_bag_node(net_node, net_node + 3, count);
}

void init_nodes() {
    for (int i = 0; i < NODE_FIELDS; ++i)
        init_field(node_field(i), entry_text(PAGE + i));
    // One look at the bags for the whole page.
    bag_marks_look();
    for (int i = 0; i < NODE_FIELDS; ++i)
        chk_4_bag(node_field(i), i);
    for (int i = 0; i < NODE_FIELDS; ++i)
        show_bag_mark(i);
}

int node_list(int opt) {
    build_editor();
    STATE s;
    if (opt == 1) {
        // A new configuration file: say so, then the settings form first.
        lastkey = F2;
        info_window(11);
        lastkey = F2;
    } else {
        edit_node(0);
    }
    for (;;) {
        check_terminal_();
        dispatch(s);
        if (s.done) break;
        vs_printsf(vs1, 58, 1, yellow, blue, "TAGGED NODES: %2d", s.T);
        vs_printsf(vs1, 56, 2, yellow, blue, "ABSOLUTE NODES: %2d", s.A);
        edit_node(s.m);
        chk_4_bag(node_field(s.m), s.m);
        show_bag_mark(s.m);
    }
    leave_editor();
    return s.T;
}
