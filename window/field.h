// Data-entry fields: templates compiled into a position map (frame) and the
// shown text (literal), placed in virtual screens and edited from the keyboard.
#pragma once

struct COLORS;
struct VSCREEN;
struct MENU_KEYS;
struct FIELD;

// A user routine gets the field and the address of the key being handled
// (which it may change).
using FIELD_ROUTINE = int (*)(FIELD *f, int *key);

struct FIELD {
    VSCREEN *pvs;
    int id;
    unsigned int col;
    unsigned int row;
    int len;
    int ccol;
    COLORS *pc;
    int bch;
    int secret;
    const int *a_n;
    const int *a_keys;
    FIELD_ROUTINE p_uerr;
    FIELD_ROUTINE p_uentry;
    FIELD_ROUTINE p_uexit;
    char *templat;
    char *literal;
    char *frame;
    MENU_KEYS *p_keys;
    FIELD *prev;
    FIELD *next;
    int lastkey;
    int used;
};

// The most positions a template compiles to; the work strings hold one more
// for the NUL.
constexpr int FIELD_MAX_LEN = 131;

// field_def items.
constexpr int FD_BCH = 0x11;
constexpr int FD_COL = 0x20;
constexpr int FD_ROW = 0x21;
constexpr int FD_SECRET = 0x22;
constexpr int FD_LEN = 0x23;

int create_field(FIELD **pf, COLORS *colors, const int *neutrals, const int *user_keys, int id,
                 const char *templat);
int vs_load_field(FIELD *f, VSCREEN *vs, int column, int row);
int get_field(const FIELD *f, char *destination);
int parse_field(const FIELD *f, char *destination, unsigned int n);
void clear_field(FIELD *f, int fc, int bc, int ch);
void free_field_memory(FIELD **pf);
int field_def(FIELD *f, int mode, int item, int value);
int f_cursor(FIELD *f, int position);
int f_putc_(FIELD *f, int fc, int bc, int ch);
void adjust_cursor_size_();
int in_set_(const char *set, int ch);
int isneutral_(const int *list, int key);

// One input specification of a template, as read after its "%".
struct FIELD_SPEC_ {
    int width;       // 1 to 99
    int precision;   // digits after the point for "f"; 0 when none is written
    const char *set; // first character after "[", or null without a set
    int conversion;  // the conversion letter, 0 when the template ends first
};
// The specification of input group g (counted from 1) of the field's
// template; 0 when the template has no such group.
int field_spec_(const FIELD *f, int g, FIELD_SPEC_ *spec);

// Field editing.
int edit_field(FIELD *f, int fc, int bc, int fill, int start);
int init_field(FIELD *f, const char *value);
int recolor_field(FIELD *f, int fc, int bc, int fill);
