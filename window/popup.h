// Popup menus: a window holding a list of items with a select bar, answered
// by keys and hot characters; long lists live in a virtual screen.
#pragma once

struct COLORS;
struct BORDER;
struct SHADOW;
struct WINDOW;
struct VSCREEN;

using MENU_TEXT = const char *;

struct MENU_KEYS {
    int topkey;
    int bottomkey;
    int upkey;
    int downkey;
    int selectkey;
    int pgupkey;
    int pgdnkey;
    int user_key1;
    int user_key2;
    const int *exitkeys;
    // Read by field editing.
    int left_key;
    int right_key;
    int bol_key;
    int eol_key;
    int nw_key;
    int pw_key;
    int delete_key;
};

struct POPUP {
    COLORS *p_colors;
    BORDER *p_border;
    SHADOW *p_shadow;
    MENU_KEYS *p_keys;
    int tfc;
    int tbc;
    unsigned int tcol;
    const char *title;
    int bch;
    const MENU_TEXT *text;
    unsigned int max_item;
    unsigned int nod;
    const int *hchar;
};

// User routines called for user_key1 and user_key2: (menu window, key).
using POPUP_ROUTINE = int (*)(WINDOW *w, int key);
extern POPUP_ROUTINE p_user_popup1;
extern POPUP_ROUTINE p_user_popup2;
// 1 once get_selection has given back a key it does not handle.
extern int ERROR_KEY;

int create_popup_menu(WINDOW **pw, POPUP *menu, VSCREEN **pvs, int width, int height);
int get_selection(WINDOW *w);
int select_item(WINDOW *w, int row);
void add_select_bar(WINDOW *w, int fc, int bc, int row);
void remove_select_bar(WINDOW *w, int fc, int bc);
int popup_def_(POPUP *menu, int mode, int item, int value);
