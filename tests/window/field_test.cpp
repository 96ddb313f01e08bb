// Data-entry fields: template compiling, values, character sets, and editing
// from the keyboard, checked on `literal` and on video memory.
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "fields_screen.h"
#include "window/field.h"
#include "window/popup.h"

using namespace fields_test;

// The nothrow allocations can be made to fail (alloc_fault.cpp).
namespace win_test {
void fail_allocations_from(int n);
void allow_allocations();
} // namespace win_test

namespace {

// Compiles to 23 positions, 20 of them for input: 0-2, 4-6, 8-20 and 22. Positions 3, 7 and 21
// hold the literals "/", " " and "-". Many expected numbers below follow from this: input position
// 3, for instance, is position 4, and input position 19 is position 22.
const char *const NODE = "%3[0-9 ]c/%3[0-9 ]c %13c-%1[1-9 ]c";
// Exactly one character per input position of NODE, without the literals, so a field loaded with
// it is full.
const char *const FULL = "123456ABCDEFGHIJKLM5";
// Key lists end with 0. Entries are whole key codes, so this one matches a blank whose high byte
// is zero and not the space bar.
const int neutrals[] = {0x0020, 0};
constexpr int F9 = 0x4300;
const int probe_keys[] = {F10, F9, 0};

struct Probe {
    int ccol, cursor_col, cursor_row, shape, attr_first;
};
std::vector<Probe> probes;
int uerr_calls = 0;

// F10 records the field's cursor, the hardware cursor and the colours of the
// field's first cell; F9 turns Insert on between two reads. Both count as
// handled.
int probe(FIELD *f, int *key) {
    if (*key == F9) {
        set_insert(true);
        return 1;
    }
    int c = 0, r = 0;
    get_cursor_position(&c, &r);
    probes.push_back({f->ccol, c, r, get_cursor_size(), attr_at(f->col, f->row)});
    return 1;
}
// Runs when the edit rejects a key; the tests use the count to tell a rejected key from one that
// is quietly ignored.
int count_uerr(FIELD *, int *) {
    ++uerr_calls;
    return 0;
}

// The virtual screen, the window and the display are all 80 x 25 and start at (0, 0), so a field's
// column and row are also its place in video memory, and text_at and attr_at can read it there
// directly.
struct Fields : Screen {
    COLORS c3{15, 3, 15, 15, 3, 12, 0};
    COLORS plain{7, 0, 0, 0, 0, 0, 0};
    FORMAT form = form1();
    MENU_KEYS k1{0,     0,      0,      0,      0,      0,      0,      0, 0,
                 exits, 0x4B00, 0x4D00, 0x4700, 0x4F00, 0x7400, 0x7300, 0};
    WINDOW *w = nullptr;
    VSCREEN *vs = nullptr;
    FIELD *f = nullptr;

    void SetUp() override {
        Screen::SetUp();
        probes.clear();
        uerr_calls = 0;
        ASSERT_GT(create_virtual_screen(&vs, 80, 25), 0);
        vs->p_format = &form;
        clear_virtual_screen(vs, &plain, 7, 0, ' ');
        ASSERT_GT(create_window(&w, 80, 25), 0);
        w_load_vs(w, vs, 0, 0);
        ASSERT_EQ(display_window(w, 0, 0, 1), 0);
    }
    void TearDown() override {
        // Taken down in the reverse order of building: the field lies on the virtual screen and
        // the window shows it, so the virtual screen goes after both, and the base fixture last.
        free_field_memory(&f);
        free_window_memory(&w);
        free_virtual_screen_memory(&vs);
        Screen::TearDown();
    }
    // A field at (11, 5) with the program's keys, F10 as the probe.
    void make(const char *templat, const char *value = nullptr) {
        // May be called several times in one test, since create_field frees the field that f still
        // points to. The key table and the routines have to be set again each time because they
        // belong to the new record.
        ASSERT_EQ(create_field(&f, &c3, neutrals, probe_keys, 0, templat), 0);
        f->p_keys = &k1;
        f->p_uentry = probe;
        f->p_uerr = count_uerr;
        ASSERT_EQ(vs_load_field(f, vs, 11, 5), 0);
        // Without a value the input positions keep the blanks from compiling. An empty string is
        // different: it loads NULs there, and the field then shows its blank character.
        if (value) init_field(f, value);
    }
    // Built with an explicit length, because unfilled input positions can hold NULs that would
    // otherwise cut the string short.
    std::string lit() const { return std::string(f->literal, f->len); }
    std::string shown() const { return text_at(11, 5, f->len); }
    std::string value() const {
        char buf[FIELD_MAX_LEN + 1];
        get_field(f, buf);
        return buf;
    }
};

// ---- templates ----------------------------------------------------------

TEST(FieldTemplate, CompilesPositionsGroupsAndLiterals) {
    // In the frame '0' marks a literal, '1' the first position of a group and '2' each further
    // one. "(%2.1f)" thus becomes "0120": the 2 is the whole width, and the decimals add no
    // positions.
    struct Case {
        const char *templat;
        std::string frame, literal;
    } cases[] = {
        {NODE,
         "1220"
         "1220"
         "1222222222222"
         "0"
         "1",
         "   /    "
         "             "
         "- "},
        {"%12[.A-Za-z 0-9]c", "1" + std::string(11, '2'), std::string(12, ' ')},
        {"%1[CcEe]c%1[OoXx]c%1[MmEe]c", "111", "   "},
        {"%1[YyNn]c", "1", " "},
        {"%3[ 0-9]c", "122", "   "},
        {"%1d", "1", " "},
        {"%c", "1", " "},            // no width: one position
        {"(%2.1f)", "0120", "(  )"}, // a template ending in a literal
        {"a%0cb", "010", "a b"},     // width 0 still makes a group
        {"%3", "122", "   "},        // cut off before the letter
        {"%3[abc", "122", "   "},    // a set that never closes
        {"xy", "00", "xy"},
        {"", "", ""},
        // 99 + 99 positions are cut at the limit of 131.
        {"%99c%99c", "1" + std::string(98, '2') + "1" + std::string(31, '2'),
         std::string(131, ' ')},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.templat);
        FIELD *f = nullptr;
        ASSERT_EQ(create_field(&f, nullptr, nullptr, nullptr, 7, c.templat), 0);
        EXPECT_EQ(f->len, static_cast<int>(c.frame.size()));
        EXPECT_EQ(std::string(f->frame), c.frame);
        EXPECT_EQ(std::string(f->literal), c.literal);
        EXPECT_STREQ(f->templat, c.templat);
        EXPECT_EQ(f->id, 7);
        EXPECT_EQ(f->bch, ' ');
        EXPECT_EQ(f->used, 0);
        EXPECT_EQ(f->p_keys, nullptr);
        free_field_memory(&f);
        EXPECT_EQ(f, nullptr);
    }
}

TEST(FieldTemplate, CreateFreesTheOldFieldAndReportsMemoryFailures) {
    FIELD *f = nullptr;
    ASSERT_EQ(create_field(&f, nullptr, nullptr, nullptr, 1, "%3c"), 0);
    ASSERT_EQ(create_field(&f, nullptr, nullptr, nullptr, 2, NODE), 0); // the sanitizer sees a leak
    EXPECT_EQ(f->len, 23);
    EXPECT_EQ(f->id, 2);

    // The number is how many allocations still succeed. With 0 the first one fails, giving -1,
    // while any later failure gives -2. Either way the old field is gone and the pointer is null,
    // so the caller never holds a stale or half-built record.
    win_test::fail_allocations_from(0); // the record
    EXPECT_EQ(create_field(&f, nullptr, nullptr, nullptr, 3, NODE), -1);
    EXPECT_EQ(f, nullptr);
    for (int n = 1; n <= 5; ++n) { // work strings, template copy, final strings
        SCOPED_TRACE(n);
        win_test::fail_allocations_from(n);
        EXPECT_EQ(create_field(&f, nullptr, nullptr, nullptr, 3, NODE), -2);
        EXPECT_EQ(f, nullptr);
    }
    // The countdown is global to the test program; left at its end, it would make nothrow
    // allocations fail in the tests that follow.
    win_test::allow_allocations();
}

TEST(FieldTemplate, InSetRangesAndHyphens) {
    // A set is read from just after its "[" up to the "]". A hyphen at the start stands for
    // itself, while between two characters it makes a range and is not a member. In "a-c-e]" the
    // second hyphen extends the range from c to e, so d matches and "-" does not.
    struct Case {
        const char *set;
        const char *in, *out;
    } cases[] = {
        {"-'_A-Z]c", "-'_AMZ", "!az@[`"},
        {"0-9 ]c", "0 59", "a-/:"},
        {"a-c-e]", "abcde", "f`-"}, // ranges go on from the end of the last
        {"1-9 ]c", "19 ", "0"},
        {"YyNn]", "YyNn", "xX-"},
        {"A-", "", "A-B"}, // cut short by the end of the template
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.set);
        for (const char *p = c.in; *p; ++p)
            EXPECT_EQ(in_set_(c.set, *p), 1) << *p;
        for (const char *p = c.out; *p; ++p)
            EXPECT_EQ(in_set_(c.set, *p), 0) << *p;
    }
}

TEST(FieldTemplate, NeutralKeysCompareWholeCodes) {
    EXPECT_EQ(isneutral_(neutrals, KEYPAD_BLANK), 1);
    EXPECT_EQ(isneutral_(neutrals, SPACE_BAR), 0);
    EXPECT_EQ(isneutral_(neutrals, 0x3900), 0);
    const int empty[] = {0};
    EXPECT_EQ(isneutral_(empty, KEYPAD_BLANK), 0);
    EXPECT_EQ(isneutral_(nullptr, KEYPAD_BLANK), 0);
}

TEST(FieldTemplate, ParseFieldReadsOneGroup) {
    FIELD *f = nullptr;
    ASSERT_EQ(create_field(&f, nullptr, nullptr, nullptr, 0, "%1[CcEe]c%1[OoXx]c%1[MmEe]c"), 0);
    // Written straight into the field's text, past the checks made during editing; parse_field
    // only cuts the text into groups.
    std::memcpy(f->literal, "cXm", 3);
    char buf[8];
    EXPECT_EQ(parse_field(f, buf, 1), 1);
    EXPECT_STREQ(buf, "c");
    EXPECT_EQ(parse_field(f, buf, 2), 1);
    EXPECT_STREQ(buf, "X");
    std::strcpy(buf, "keep");
    // Groups count from 1. A number outside the template gives -1 and leaves the caller's buffer
    // alone, which the "keep" text shows.
    EXPECT_EQ(parse_field(f, buf, 4), -1);
    EXPECT_EQ(parse_field(f, buf, 0), -1);
    EXPECT_STREQ(buf, "keep");
    ASSERT_EQ(create_field(&f, nullptr, nullptr, nullptr, 0, NODE), 0);
    std::memcpy(f->literal, "123/456 ABCDEFGHIJKLM-5", 23);
    char mods[16];
    EXPECT_EQ(parse_field(f, mods, 3), 13);
    EXPECT_STREQ(mods, "ABCDEFGHIJKLM");
    EXPECT_EQ(parse_field(f, mods, 4), 1);
    EXPECT_STREQ(mods, "5");
    free_field_memory(&f);
}

TEST(FieldTemplate, FieldDefItems) {
    FIELD *f = nullptr;
    ASSERT_EQ(create_field(&f, nullptr, nullptr, nullptr, 0, "%5c"), 0);
    // The second argument picks the action: 1 stores the value and 2 returns the present one,
    // ignoring the last argument. Any other number, such as the 3 below, returns 0 and changes
    // nothing, while an unknown item gives -1 for both storing and reading.
    EXPECT_EQ(field_def(f, 1, FD_BCH, '.'), 0);
    EXPECT_EQ(field_def(f, 2, FD_BCH, 0), '.');
    EXPECT_EQ(field_def(f, 1, FD_COL, 9), 0);
    EXPECT_EQ(field_def(f, 1, FD_ROW, 4), 0);
    EXPECT_EQ(f->col, 9u);
    EXPECT_EQ(field_def(f, 2, FD_ROW, 0), 4);
    EXPECT_EQ(field_def(f, 1, FD_SECRET, '*'), 0);
    EXPECT_EQ(f->secret, '*');
    EXPECT_EQ(field_def(f, 2, FD_LEN, 0), 5);
    // The length may be shortened below what the template compiled to.
    EXPECT_EQ(field_def(f, 1, FD_LEN, 3), 0);
    EXPECT_EQ(f->len, 3);
    // A length beyond the compiled strings is refused.
    EXPECT_EQ(field_def(f, 1, FD_LEN, 6), -1);
    EXPECT_EQ(f->len, 3);
    EXPECT_EQ(field_def(f, 1, 0x24, 1), -1);
    EXPECT_EQ(field_def(f, 2, 16, 1), -1);
    EXPECT_EQ(field_def(f, 3, FD_BCH, 'x'), 0);
    EXPECT_EQ(f->bch, '.');
    free_field_memory(&f);
}

// ---- fields on the screen ------------------------------------------------

TEST_F(Fields, LoadShowsLiteralsWithBlanks) {
    make(NODE);
    EXPECT_EQ(shown(), "   /" + std::string(17, ' ') + "- ");
    for (int p = 0; p < 23; ++p)
        EXPECT_EQ(attr_at(11 + p, 5), 0x3F) << p;
    // Columns 10 and 34 are the neighbours of the 23 cells from 11 to 33 and must keep the
    // screen's own colour.
    EXPECT_EQ(attr_at(10, 5), 0x07);
    EXPECT_EQ(attr_at(34, 5), 0x07);

    FIELD *g = nullptr;
    ASSERT_EQ(create_field(&g, &c3, neutrals, nullptr, 1, "%3c"), 0);
    EXPECT_EQ(vs_load_field(g, nullptr, 1, 1), -1);
    EXPECT_EQ(g->pvs, nullptr);
    free_field_memory(&g);
}

TEST_F(Fields, NodeValueHasNoLiterals) {
    make(NODE, FULL);
    EXPECT_EQ(shown(), "123/456 ABCDEFGHIJKLM-5");
    EXPECT_EQ(lit(), "123/456 ABCDEFGHIJKLM-5");
    char buf[32];
    EXPECT_EQ(get_field(f, buf), 20);
    EXPECT_STREQ(buf, FULL);
    // This is the index of the last filled position, literals counted, not the number of
    // characters: the 20th character sits at position 22.
    EXPECT_EQ(f->used, 22);

    // A NUL at the third input position ends the value there.
    f->literal[2] = 0;
    EXPECT_EQ(get_field(f, buf), 2);
    EXPECT_STREQ(buf, "12");
}

TEST_F(Fields, InitEmptyShowsBlankCharacterAndKeepsNul) {
    make(NODE, FULL);
    field_def(f, 1, FD_BCH, '.');
    // The blank character has to be set first, since loading the value draws the field with it.
    init_field(f, "");
    EXPECT_EQ(shown(), ".../... ............."
                       "-.");
    EXPECT_EQ(value(), "");
    for (int p = 0; p < 23; ++p)
        if (f->frame[p] != '0') {
            // The blank character exists only on the screen. The text holds NULs, which is how
            // get_field finds the end of the value, while the literals stay in place.
            EXPECT_EQ(f->literal[p], 0) << p;
        }
    EXPECT_EQ(f->used, 22); // never lowered by a load

    init_field(f, "12");
    EXPECT_EQ(shown(), "12./... ............."
                       "-.");
    EXPECT_EQ(value(), "12");
}

TEST_F(Fields, PutcStaysOnLastPositionAndMasks) {
    make("%3c");
    f_cursor(f, 2);
    // Writing at the last position does not move the cursor beyond it, so the next character
    // replaces this one.
    f_putc_(f, 15, 3, 'x');
    EXPECT_EQ(f->ccol, 2);
    f_putc_(f, 15, 3, 'y');
    EXPECT_EQ(shown(), "  y");
    f_cursor(f, 99);
    EXPECT_EQ(f->ccol, 2);
    f_cursor(f, -4);
    EXPECT_EQ(f->ccol, 0);

    // The secret character changes only what is drawn; the text keeps the real value.
    field_def(f, 1, FD_SECRET, '*');
    init_field(f, "abc");
    EXPECT_EQ(shown(), "***");
    EXPECT_EQ(lit(), "abc");
}

TEST_F(Fields, ClearFieldCoversLiteralPositions) {
    make(NODE, FULL);
    field_def(f, 1, FD_BCH, '_');
    // With -1 for the colours and the character, the field's present ones are used. Clearing
    // touches only the screen, so the text, literals included, survives.
    clear_field(f, -1, -1, -1);
    EXPECT_EQ(shown(), std::string(23, '_'));
    for (int p = 0; p < 23; ++p)
        EXPECT_EQ(attr_at(11 + p, 5), 0x3F);
    EXPECT_EQ(lit(), "123/456 ABCDEFGHIJKLM-5");

    // Explicit values are stored, in the colour set the field points to and in its blank
    // character, so another field that uses the same set changes with it.
    clear_field(f, 14, 1, '#');
    EXPECT_EQ(shown(), std::string(23, '#'));
    EXPECT_EQ(attr_at(11, 5), 0x1E);
    EXPECT_EQ(c3.fc, 14);
    EXPECT_EQ(c3.bc, 1);
    EXPECT_EQ(f->bch, '#');
}

TEST_F(Fields, RecolorShowsFill) {
    make("(%3c)", "ab");
    // The fill covers every input position, including the third, which has no character yet, and
    // leaves the literals readable. The next call, with -1, brings the text back.
    recolor_field(f, 0, 7, '?');
    EXPECT_EQ(shown(), "("
                       "???"
                       ")");
    EXPECT_EQ(attr_at(12, 5), 0x70);
    recolor_field(f, 15, 4, -1);
    EXPECT_EQ(text_at(11, 5, 3), "(ab");
    EXPECT_EQ(attr_at(11, 5), 0x4F);
    EXPECT_EQ(c3.fc, 15); // the colour set is not changed
}

// ---- editing ---------------------------------------------------------------

TEST_F(Fields, CursorStepsOverLiteralsOfTheNodeField) {
    // start counts input positions; the expected place is a position.
    struct Case {
        // Two rows traced: input position 5 is position 6, and moving right passes the literal at
        // 7 to reach 8. Input position 3 is position 4, and moving left passes the "/" at 3 to
        // reach 2.
        int start, key, at;
    } cases[] = {
        {2, RIGHT, 4},     {5, RIGHT, 8},     {18, RIGHT, 22},    {19, RIGHT, 22},
        {3, LEFT, 2},      {6, LEFT, 6},      {19, LEFT, 20},     {0, LEFT, 0},
        {10, HOME, 0},     {0, END, 22},      {0, CTRL_RIGHT, 4}, {3, CTRL_RIGHT, 8},
        {6, CTRL_LEFT, 4}, {9, CTRL_LEFT, 8}, {3, CTRL_LEFT, 0},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(testing::Message() << "start " << c.start << " key " << std::hex << c.key);
        make(NODE, FULL);
        probes.clear();
        // F10 sits between the movement and Enter so that the cursor is recorded while the edit is
        // still running; afterwards the hardware cursor goes back to its earlier place.
        push({c.key, F10, ENTER});
        EXPECT_EQ(edit_field(f, 15, 4, -1, c.start), 0);
        ASSERT_EQ(probes.size(), 1u);
        EXPECT_EQ(probes[0].ccol, c.at);
        EXPECT_EQ(probes[0].cursor_col, 11 + c.at); // the hardware cursor follows
        EXPECT_EQ(probes[0].cursor_row, 5);
        EXPECT_EQ(f->lastkey, ENTER);
    }
}

TEST_F(Fields, EndAndNextWordStopAtTheEndOfTheText) {
    struct Case {
        const char *templat, *value;
        // End goes to the place after the last character, 3 for "abc", so typing can continue
        // there. The next-word key falls back to the same place when no further word follows: in
        // "ab cd" it stops at 3 and then at 5.
        int start, key, at;
    } cases[] = {
        {"%12c", "abc", 0, END, 3},
        {"%12c", "abc", 0, CTRL_RIGHT, 3},
        {"%12c", "ab cd", 0, CTRL_RIGHT, 3},
        {"%12c", "ab cd", 3, CTRL_RIGHT, 5},
        {"%12c", "ab cd", 4, CTRL_LEFT, 3},
        // The end of the text on the "/" of a node field: the cursor goes on
        // to the node group, never onto the literal.
        {NODE, "123", 0, CTRL_RIGHT, 4},
        {NODE, "123", 0, END, 2},
        // No letter or digit to stop at, a literal at the end.
        {"%c-", "*", 0, CTRL_LEFT, 0},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(testing::Message() << c.templat << " " << c.value << " " << std::hex << c.key);
        make(c.templat, c.value);
        probes.clear();
        push({c.key, F10});
        edit_field(f, 15, 4, -1, c.start);
        ASSERT_EQ(probes.size(), 1u);
        EXPECT_EQ(probes[0].ccol, c.at);
    }
}

TEST_F(Fields, TypedKeysAreValidatedByTheirGroup) {
    struct Case {
        int start, key, pos;
        char stored; // 0: rejected
    } cases[] = {
        {0, ch('a'), 0, 0},       {0, ch('7'), 0, '7'}, {0, SPACE_BAR, 0, ' '},
        {4, ch('Z'), 5, 0},       {4, ch('0'), 5, '0'}, {6, ch('!'), 8, '!'},
        {18, ch('~'), 20, '~'},   {19, ch('0'), 22, 0}, {19, ch('9'), 22, '9'},
        {19, SPACE_BAR, 22, ' '}, {19, ch('x'), 22, 0},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(testing::Message() << "start " << c.start << " key " << std::hex << c.key);
        make(NODE, FULL);
        uerr_calls = 0;
        const std::string before = lit();
        // No ending key is needed: the edit also returns once the pushed keys are used up, and
        // that does not count as a user error.
        push({c.key});
        edit_field(f, 15, 4, -1, c.start);
        std::string after = before;
        // An accepted key changes exactly one position, given here as an index into the full text;
        // a rejected key changes none and calls the error routine once.
        if (c.stored) after[c.pos] = c.stored;
        EXPECT_EQ(lit(), after);
        EXPECT_EQ(shown(), after);
        EXPECT_EQ(uerr_calls, c.stored ? 0 : 1);
    }
}

TEST_F(Fields, NeutralBlankIsIgnoredWithoutComplaint) {
    make("%1d", "4");
    push({KEYPAD_BLANK});
    edit_field(f, 15, 4, -1, 0);
    EXPECT_EQ(lit(), "4");
    EXPECT_EQ(uerr_calls, 0);
    push({SPACE_BAR}); // the space bar is not neutral: not a digit
    edit_field(f, 15, 4, -1, 0);
    EXPECT_EQ(lit(), "4");
    EXPECT_EQ(uerr_calls, 1);
}

TEST_F(Fields, DecimalNumbers) {
    struct Case {
        const char *value;
        int start, key;
        bool insert, valid;
    } cases[] = {
        {"1.5", 3, ch('7'), false, true},   // second decimal
        {"1.57", 4, ch('7'), false, false}, // a third
        {"1.5", 3, ch('7'), true, true},
        {"1.57", 4, ch('7'), true, false},
        {"15", 2, ch('.'), false, true},
        {"1.5", 3, ch('.'), false, false},  // one point only
        {"12345", 0, ch('.'), true, false}, // would leave five decimals
        {"", 0, ch('-'), false, true},      // a sign at the group's start
        {"1", 1, ch('-'), false, false},
        {"-1", 0, ch('2'), true, false}, // no digit before the sign
        {"1", 1, ch('x'), false, false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(testing::Message() << c.value << " at " << c.start << " " << char(c.key)
                                        << (c.insert ? " insert" : ""));
        make("%6.2f", c.value);
        set_insert(c.insert);
        uerr_calls = 0;
        // A number is judged as it would look after the key. Inserting "." before "12345" would
        // give ".12345" with five decimals, and "2" before "-1" would give "2-1", so both are
        // refused.
        push({c.key});
        edit_field(f, 15, 4, -1, c.start);
        EXPECT_EQ(uerr_calls, c.valid ? 0 : 1);
        // The template has no literals, so the start is also the index. The refused keys were
        // chosen so that the character already at that place differs from the key.
        EXPECT_EQ(f->literal[c.start] == static_cast<char>(c.key & 0xFF), c.valid);
    }
}

TEST_F(Fields, InsertInAFullFieldPushesTheLastModifierIntoThePriority) {
    make(NODE, FULL);
    set_insert(true);
    push({ch('Z'), F10});
    edit_field(f, 15, 4, -1, 6);
    // Input position 6 is position 8, so Z lands there and A to L move up by one. M crosses the
    // "-" into the last group and the 5 drops out. The shifted M is not checked against that
    // group's set, which would refuse it as a typed key.
    EXPECT_EQ(lit(), "123/456 ZABCDEFGHIJKL-M");
    EXPECT_EQ(shown(), "123/456 ZABCDEFGHIJKL-M");
    ASSERT_EQ(probes.size(), 1u);
    EXPECT_EQ(probes[0].ccol, 9);
}

TEST_F(Fields, OverwriteAtTheLastPositionStaysThere) {
    make("%3c");
    push({ch('x'), ch('y'), F10});
    edit_field(f, 15, 4, -1, 2);
    EXPECT_EQ(f->literal[2], 'y');
    ASSERT_EQ(probes.size(), 1u);
    EXPECT_EQ(probes[0].ccol, 2);
}

TEST_F(Fields, Backspace) {
    struct Case {
        // The start is an input position and the last number a position. In the NODE row the
        // cursor begins on the 4 at position 4; the 3 at position 2 is removed, 4, 5, 6 and A move
        // to 2, 4, 5 and 6, and the cursor ends at 2. With only a literal before the cursor, the
        // character under it is deleted instead.
        const char *templat, *value;
        int start;
        std::string after;
        int at;
    } cases[] = {
        {"%5c", "abc", 0, std::string("abc\0\0", 5), 0}, // nothing before it
        {"(%3c)", "abc", 0, "(bc )", 1},                 // only literals before it
        {"%5c", "abc", 2, std::string("ac \0\0", 5), 1},
        // Across the "/": the last net digit goes, the rest moves left over
        // the literals; the priority stays and is lent to the modifiers.
        {NODE, FULL, 3, "124/56A BCDEFGHIJKLM5-5", 2},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(testing::Message() << c.templat << " at " << c.start);
        make(c.templat, c.value);
        uerr_calls = 0;
        probes.clear();
        push({BKSP, F10});
        edit_field(f, 15, 4, -1, c.start);
        EXPECT_EQ(lit(), c.after);
        ASSERT_EQ(probes.size(), 1u);
        EXPECT_EQ(probes[0].ccol, c.at);
        EXPECT_EQ(uerr_calls, 0);
    }
}

TEST_F(Fields, DeletingInAFullFieldFollowsTheLastPositionFlag) {
    struct Case {
        // Input position 18 is the last modifier at position 20, and 19 is the priority at
        // position 22. In the final row the first DEL blanks 22, LEFT steps over the "-" to 20,
        // and the second DEL removes M and draws the blank in from 22.
        int start;
        std::initializer_list<int> keys;
        const char *after;
    } cases[] = {
        // Flag clear: the priority stays and is copied to the last modifier.
        {6, {DEL}, "123/456 BCDEFGHIJKLM5-5"},
        {18, {DEL}, "123/456 ABCDEFGHIJKL5-5"},
        // Deleting the last position blanks it and sets the flag; the next
        // deletion then moves the last position along and blanks it.
        {19, {DEL}, "123/456 ABCDEFGHIJKLM- "},
        {19, {DEL, LEFT, DEL}, "123/456 ABCDEFGHIJKL - "},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(testing::Message() << "start " << c.start << " keys " << c.keys.size());
        make(NODE, FULL);
        push(c.keys);
        edit_field(f, 15, 4, -1, c.start);
        EXPECT_EQ(lit(), c.after);
        EXPECT_EQ(shown(), c.after);
    }
}

TEST_F(Fields, EditColoursCursorShapeAndRestore) {
    make(NODE, FULL);
    cursor(5, 20);
    // A place and shape unlike those of the edit, so that the checks at the end can tell whether
    // both were restored.
    set_absolute_cursor_size(6, 7, 0);
    const int shape = get_cursor_size();
    push({F10, F9, F10, ENTER});
    EXPECT_EQ(edit_field(f, 15, 4, -1, 0), 0);
    ASSERT_EQ(probes.size(), 2u);
    const int h = video.char_height;
    EXPECT_EQ(probes[0].shape, (h - 2) * 256 + (h - 1)); // overwrite: underline
    EXPECT_EQ(probes[1].shape, (h / 2) * 256 + (h - 1)); // insert: block
    EXPECT_EQ(probes[0].attr_first, 0x4F);
    // Afterwards: own colours, the cursor where and as it was.
    EXPECT_EQ(attr_at(11, 5), 0x3F);
    int c = 0, r = 0;
    get_cursor_position(&c, &r);
    EXPECT_EQ(c, 5);
    EXPECT_EQ(r, 20);
    EXPECT_EQ(get_cursor_size(), shape);
}

std::string captured;
// Reads the cells from inside the edit, because the fill is replaced by the field's own text
// before edit_field returns. Returning 1 marks the key as handled.
int capture(FIELD *f, int *) {
    captured = text_at(static_cast<int>(f->col), static_cast<int>(f->row), f->len);
    return 1;
}

TEST_F(Fields, FillShowsAtInputPositions) {
    make(NODE, FULL);
    push({F10});
    edit_field(f, 15, 4, '#', 0);
    EXPECT_EQ(shown(), "123/456 ABCDEFGHIJKLM-5"); // own text again afterwards
    make("(%3c)", "ab");
    f->p_uentry = capture;
    push({F10});
    edit_field(f, 15, 4, '#', 0);
    EXPECT_EQ(captured, "(###)");
}

struct Routines {
    // Static, since the field takes plain functions that have no object to keep the count and the
    // result in.
    static inline int calls = 0, result = 0;
    static int entry(FIELD *, int *) {
        ++calls;
        return result;
    }
};

TEST_F(Fields, UserRoutineAndExitKeyTogether) {
    const int help[] = {F1, 0};
    struct Case {
        int result;
        int edit_result, lastkey, calls;
    } cases[] = {
        {0, 0, F1, 1},    // the routine runs, then F1 ends the edit
        {1, 0, ENTER, 1}, // handled: the edit goes on to Enter
        {-3, -3, F1, 1},  // a refusal ends the edit at once
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.result);
        make(NODE, FULL);
        f->a_keys = help;
        f->p_uentry = Routines::entry;
        Routines::calls = 0;
        Routines::result = c.result;
        push({F1, ENTER});
        EXPECT_EQ(edit_field(f, 15, 4, -1, 0), c.edit_result);
        EXPECT_EQ(f->lastkey, c.lastkey);
        EXPECT_EQ(static_cast<int>(lastkey), c.lastkey);
        EXPECT_EQ(Routines::calls, c.calls);
        // When F1 or a refusal ends the edit, the pushed Enter is still waiting and would be the
        // first key read in the next case.
        pc_key_clear();
    }
    // The exit routine runs for an ending key of a_keys; a negative result
    // leaves the field in the edit colours.
    make(NODE, FULL);
    f->a_keys = help;
    f->p_uentry = nullptr;
    f->p_uexit = Routines::entry;
    Routines::calls = 0;
    // The negative value becomes the result of edit_field, and the step that gives the field its
    // own colours again is not reached.
    Routines::result = -2;
    push({F1});
    EXPECT_EQ(edit_field(f, 15, 4, -1, 0), -2);
    EXPECT_EQ(Routines::calls, 1);
    EXPECT_EQ(attr_at(11, 5), 0x4F);
}

} // namespace

namespace {

TEST(FieldCursor, ShapeShowsTheInsertStateOnEveryAdapter) {
    struct Case {
        PcAdapter adapter;
        // Start line in the high byte, end line in the low byte. Insert runs from the middle of
        // the character to its last line, and overwrite covers the last two lines, except on the
        // colour EGA, where 0x0708 is expected instead of the 0x0C0D of the monochrome one.
        int overwrite, insert;
    } cases[] = {
        {PcAdapter::vga, 0x0E0F, 0x080F},      {PcAdapter::ega, 0x0708, 0x070D},
        {PcAdapter::ega_mono, 0x0C0D, 0x070D}, {PcAdapter::mda, 0x0C0D, 0x070D},
        {PcAdapter::cga, 0x0607, 0x0407},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(static_cast<int>(c.adapter));
        pc_machine_init(c.adapter);
        // The order matters: first the new machine, then an empty VIDEO, and only then init_video,
        // so that nothing found for the previous adapter stays in the globals.
        video = VIDEO{}; // the program's globals as at its start
        init_video();
        set_insert(false);
        adjust_cursor_size_();
        EXPECT_EQ(get_cursor_size(), c.overwrite);
        set_insert(true);
        adjust_cursor_size_();
        EXPECT_EQ(get_cursor_size(), c.insert);
    }
    // The insert state outlives the test, so it is switched off again for the ones that follow.
    set_insert(false);
}

} // namespace
