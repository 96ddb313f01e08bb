// The key parser: input bytes as terminals send them, and the BIOS codes
// they must give.
#include "pc/face/term_keys.h"
#include "pc/face/terminfo.h"

#include <gtest/gtest.h>

#include <bitset>
#include <string>
#include <utility>
#include <vector>

namespace {

struct Case {
    const char *bytes;
    std::vector<uint16_t> codes;
};

std::vector<uint16_t> decode_all(const KeyTable &t, const std::string &in) {
    std::vector<uint16_t> out;
    size_t used = key_decode(t, in, KeyWait::all_late, out);
    EXPECT_EQ(used, in.size()) << "bytes left over";
    return out;
}

void check(const KeyTable &t, const std::vector<Case> &cases) {
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::PrintToString(std::string(c.bytes)));
        EXPECT_EQ(decode_all(t, c.bytes), c.codes);
    }
}

TEST(KeyParser, PrintableAndControlCharacters) {
    KeyTable t;
    check(t, {
                 {"n", {0x316E}},
                 {"N", {0x314E}},
                 {" ", {0x3920}},
                 {"1", {0x0231}},
                 {"2", {0x0332}},
                 {"3", {0x0433}},
                 {"4", {0x0534}},
                 {"0", {0x0B30}},
                 {"!", {0x0221}},
                 {"@", {0x0340}},
                 {"a", {0x1E61}},
                 {"z", {0x2C7A}},
                 {"/", {0x352F}},
                 {"?", {0x353F}},
                 {"~", {0x297E}},
                 {"\r", {0x1C0D}},
                 {"\n", {0x1C0D}},
                 {"\t", {0x0F09}},
                 {"\x7f", {0x0E08}},
                 {"\x08", {0x0E08}},
                 {"\x01", {0x1E01}}, // Ctrl-A
                 {"\x03", {0x2E03}}, // Ctrl-C
                 {"\x1a", {0x2C1A}}, // Ctrl-Z
                 {"ab1", {0x1E61, 0x3062, 0x0231}},
             });
    // NUL cannot go through a C string above.
    EXPECT_EQ(decode_all(t, std::string(1, '\0')), std::vector<uint16_t>{0x0300});
}

TEST(KeyParser, EscAltAndTiming) {
    KeyTable t;
    check(t, {
                 {"\033", {0x011B}},
                 {"\033a", {0x1E00}}, // Alt-A
                 {"\033A", {0x1E00}},
                 {"\033x", {0x2D00}}, // Alt-X
                 {"\033c", {0x2E00}},
                 {"\033d", {0x2000}},
                 {"\033r", {0x1300}},
                 {"\033s", {0x1F00}},
                 {"\0331", {0x7800}},
                 {"\0339", {0x8000}},
                 {"\0330", {0x8100}},
                 {"\033-", {0x8200}},
                 {"\033\x7f", {0x0E00}},
                 {"\033\r", {0x1C00}},
                 {"\033\033", {0x011B, 0x011B}},
                 {"\033\033[D", {0x9B00}}, // Meta sends Escape with an arrow
                 {"\033[", {0x1A00}},      // Alt-[ when nothing follows
                 {"\033O", {0x1800}},      // Alt-O likewise
             });
    // Before the delays have run out, ESC and broken-off sequences wait; a
    // lone ESC until the ESC delay, a started sequence until the longer
    // sequence delay, whatever it is broken off after.
    std::vector<uint16_t> out;
    for (const char *partial :
         {"\033", "\033[", "\033[1;", "\033[1;5", "\033O", "\033[[", "\xc3", "\033\033[1"}) {
        SCOPED_TRACE(testing::PrintToString(std::string(partial)));
        out.clear();
        EXPECT_EQ(key_decode(t, partial, KeyWait::open, out), 0u);
        EXPECT_TRUE(out.empty());
        const bool lone_esc = std::string(partial) == "\033";
        EXPECT_EQ(key_token(t, partial, KeyWait::open).sequence, !lone_esc);
        EXPECT_EQ(key_decode(t, partial, KeyWait::esc_late, out), lone_esc ? 1u : 0u);
        EXPECT_EQ(out, lone_esc ? std::vector<uint16_t>{0x011B} : std::vector<uint16_t>{});
    }
    out.clear();
    EXPECT_EQ(key_decode(t, "x\033[1;5", KeyWait::open, out), 1u);
    EXPECT_EQ(out, std::vector<uint16_t>{0x2D78});
    // Completed by the next read, however late: still one key.
    out.clear();
    EXPECT_EQ(key_decode(t, "\033[1;5D", KeyWait::esc_late, out), 6u);
    EXPECT_EQ(out, std::vector<uint16_t>{0x7300});
    // Esc and then a letter before the ESC delay is over: Alt with it.
    out.clear();
    EXPECT_EQ(key_decode(t, "\033s", KeyWait::open, out), 2u);
    EXPECT_EQ(out, std::vector<uint16_t>{0x1F00});
}

TEST(KeyParser, CursorAndEditingKeysInEveryForm) {
    KeyTable t;
    check(t, {
                 // xterm normal and application cursor mode, SS3
                 {"\033[A", {0x4800}},
                 {"\033[B", {0x5000}},
                 {"\033[C", {0x4D00}},
                 {"\033[D", {0x4B00}},
                 {"\033OA", {0x4800}},
                 {"\033OD", {0x4B00}},
                 {"\033[H", {0x4700}},
                 {"\033[F", {0x4F00}},
                 {"\033OH", {0x4700}},
                 {"\033OF", {0x4F00}},
                 // modifiers
                 {"\033[1;5D", {0x7300}},
                 {"\033[1;5C", {0x7400}},
                 {"\033[1;3D", {0x9B00}},
                 {"\033[1;2D", {0x4B00}},
                 {"\033[1;5H", {0x7700}},
                 {"\033[5D", {0x7300}}, // older form without the 1
                 {"\033O5D", {0x7300}},
                 // VT220 numbers
                 {"\033[1~", {0x4700}},
                 {"\033[2~", {0x5200}},
                 {"\033[3~", {0x5300}},
                 {"\033[4~", {0x4F00}},
                 {"\033[5~", {0x4900}},
                 {"\033[6~", {0x5100}},
                 {"\033[7~", {0x4700}},
                 {"\033[8~", {0x4F00}},
                 {"\033[3;5~", {0x9300}},
                 {"\033[5;5~", {0x8400}},
                 // rxvt: $ Shift, ^ Ctrl, lower-case arrows
                 {"\033[5^", {0x8400}},
                 {"\033[3$", {0x5300}},
                 {"\033Od", {0x7300}},
                 {"\033Oc", {0x7400}},
                 {"\033[d", {0x4B00}},
                 {"\033[Z", {0x0F00}},
                 {"\033[E", {0x4C00}},
                 {"\033[G", {0x4C00}},
             });
}

TEST(KeyParser, FunctionKeysOfEachTerminal) {
    KeyTable t;
    check(t, {
                 {"\033OP", {0x3B00}},
                 {"\033OQ", {0x3C00}},
                 {"\033OR", {0x3D00}},
                 {"\033OS", {0x3E00}},
                 {"\033[15~", {0x3F00}},
                 {"\033[17~", {0x4000}},
                 {"\033[18~", {0x4100}},
                 {"\033[19~", {0x4200}},
                 {"\033[20~", {0x4300}},
                 {"\033[21~", {0x4400}},
                 {"\033[23~", {0x8500}},
                 {"\033[24~", {0x8600}},
                 // PuTTY and rxvt F1-F5
                 {"\033[11~", {0x3B00}},
                 {"\033[12~", {0x3C00}},
                 {"\033[13~", {0x3D00}},
                 {"\033[14~", {0x3E00}},
                 // linux console F1-F5
                 {"\033[[A", {0x3B00}},
                 {"\033[[B", {0x3C00}},
                 {"\033[[E", {0x3F00}},
                 // modifiers
                 {"\033[1;2P", {0x5400}},
                 {"\033[1;5P", {0x5E00}},
                 {"\033[1;3P", {0x6800}},
                 {"\033[15;2~", {0x5800}},
                 {"\033[24;5~", {0x8A00}},
                 {"\033O2P", {0x5400}},
                 {"\033[11^", {0x5E00}},
                 // Shift-F3 .. Shift-F10 as extra function keys (linux, rxvt)
                 {"\033[25~", {0x5600}},
                 {"\033[34~", {0x5D00}},
             });
}

TEST(KeyParser, KeypadAndUnicode) {
    KeyTable t;
    check(t, {
                 {"\033Oq", {0x4F31}}, // keypad 1 with Num Lock: not the top row's 0231h
                 {"\033Op", {0x5230}},
                 {"\033Oy", {0x4939}},
                 {"\033OM", {0x1C0D}},
                 {"\033Ok", {0x4E2B}},
                 {"\033Om", {0x4A2D}},
                 {"\xc3\xa9", {0x0082}},     // é is code 82h
                 {"\xe2\x95\x94", {0x00C9}}, // ╔
                 {"\xe4\xb8\x80", {}},       // no such glyph: dropped
                 {"\033[13u", {0x1C0D}},     // CSI u forms
                 {"\033[97;5u", {0x1E01}},   // Ctrl-a
                 {"\033[97;3u", {0x1E00}},   // Alt-a
             });
}

TEST(KeyParser, UnknownAndBrokenSequencesAreDroppedWhole) {
    KeyTable t;
    check(t, {
                 {"\033[I", {}},     // focus in
                 {"\033[?1;2c", {}}, // a device attribute answer
                 {"\033[99~", {}},
                 {"\033[1;5X", {}},
                 {"\033[M !!x", {0x2D78}},         // a mouse report, then x
                 {"\033[12\rx", {0x1C0D, 0x2D78}}, // broken by a control byte
                 {"\033[1;2 qx", {0x2D78}},        // intermediates: no key
                 {"\x80\xffx", {0x2D78}},          // stray bytes
                 {"\xc3x", {0x2D78}},              // a broken UTF-8 character
             });
    // A sequence that never ends is thrown away at the delay, not leaked.
    std::string endless = "\033[" + std::string(40, '1');
    EXPECT_TRUE(decode_all(t, endless).empty());
}

TEST(KeyParser, TerminfoSequencesWin) {
    // The linux console's Shift-Tab is ESC Tab, which is otherwise Alt-Tab.
    KeyTable plain;
    EXPECT_EQ(decode_all(plain, "\033\t"), std::vector<uint16_t>{0xA500});
    TermCaps caps = term_caps_load("linux");
    EXPECT_EQ(decode_all(caps.keys, "\033\t"), std::vector<uint16_t>{0x0F00});
    EXPECT_EQ(decode_all(caps.keys, "\033[[A"), std::vector<uint16_t>{0x3B00});
    // Table entries are matched longest first and can be incomplete.
    KeyTable t;
    t.seqs = {{"\033[9", 0x1111}, {"\033[99z", 0x2222}};
    std::vector<uint16_t> out;
    EXPECT_EQ(key_decode(t, "\033[99", KeyWait::open, out), 0u);
    EXPECT_EQ(decode_all(t, "\033[99z"), std::vector<uint16_t>{0x2222});
    EXPECT_EQ(decode_all(t, "\033[9x"), (std::vector<uint16_t>{0x1111, 0x2D78}));
}

TEST(TermCaps, TerminfoAndBuiltInValues) {
    const TermCaps x8 = term_caps_load("xterm");
    EXPECT_EQ(x8.colors, 8) << "bold stands for bright";
    EXPECT_EQ(x8.enter_screen.rfind("\033[?1049h", 0), 0u);
    EXPECT_EQ(x8.shape_underline, "\033[3 q");
    EXPECT_EQ(x8.keypad_on, "\033[?1h\033=");
    EXPECT_FALSE(x8.keys.seqs.empty());
    EXPECT_EQ(term_caps_load("tmux-256color").colors, 256);
    const TermCaps lx = term_caps_load("linux");
    EXPECT_TRUE(lx.enter_screen.empty()) << "the console has no alternate screen";
    EXPECT_EQ(lx.shape_block, "\033[?6c");
    // An entry terminfo does not have: the built-in values of its family.
    const TermCaps unknown = term_caps_load("xterm-rp-unknown-256color");
    EXPECT_EQ(unknown.colors, 256);
    EXPECT_EQ(unknown.enter_screen, "\033[?1049h");
    EXPECT_EQ(unknown.cursor_hide, "\033[?25l");
    EXPECT_TRUE(unknown.keys.seqs.empty());
    // Ctrl with the cursor keys by the extended names.
    const TermCaps x = term_caps_load("xterm-256color");
    for (const auto &[bytes, code] : std::vector<std::pair<std::string, uint16_t>>{
             {"\033[1;5D", 0x7300}, {"\033[1;5C", 0x7400}, {"\033[1;5A", 0x8D00}}) {
        bool found = false;
        for (const KeySeq &k : x.keys.seqs)
            found = found || (k.bytes == bytes && k.code == code);
        EXPECT_TRUE(found) << testing::PrintToString(bytes);
    }
}

TEST(KeyParser, PuttyCtrlArrowsInBothCursorKeyModes) {
    KeyTable t;
    t.putty = true;
    t.app_cursor = true;
    check(t,
          {{"\033[D", {0x7300}}, {"\033[C", {0x7400}}, {"\033OD", {0x4B00}}, {"\033OC", {0x4D00}}});
    t.app_cursor = false;
    check(t,
          {{"\033OD", {0x7300}}, {"\033OC", {0x7400}}, {"\033[D", {0x4B00}}, {"\033[C", {0x4D00}}});
    // Other terminals send ESC O D for a plain Left in application mode.
    KeyTable xterm;
    check(xterm, {{"\033OD", {0x4B00}}, {"\033[D", {0x4B00}}});
    // PuTTY is put in normal mode (it may refuse application mode, never
    // normal), and terminfo's application forms are left out.
    for (const TermCaps &c : {term_caps_load("putty"), term_caps_builtin("putty-256color")}) {
        EXPECT_TRUE(c.keys.putty);
        EXPECT_FALSE(c.keys.app_cursor);
        EXPECT_EQ(c.keypad_on.find("\033[?1h"), std::string::npos);
        EXPECT_NE(c.keypad_on.find("\033[?1l"), std::string::npos);
        EXPECT_EQ(decode_all(c.keys, "\033OD\033[D\033OC"),
                  (std::vector<uint16_t>{0x7300, 0x4B00, 0x7400}));
    }
    EXPECT_TRUE(term_caps_load("xterm").keys.app_cursor);
}

TEST(KeyParser, EighthBitAltWhereTheProgramBindsIt) {
    // The editor's Alt keys: A, C, D, R, S, X and 1 to 9.
    static const int bound[] = {0x1E00, 0x2E00, 0x2000, 0x1300, 0x1F00, 0x2D00,
                                0x7800, 0x7900, 0x7A00, 0x7B00, 0x7C00, 0x7D00,
                                0x7E00, 0x7F00, 0x8000, 0x4800, 0x1C0D, 0};
    const std::bitset<128> alts = key_meta_alt_of(bound);
    EXPECT_TRUE(alts.test('s') && alts.test('S') && alts.test('1') && alts.test('9'));
    EXPECT_FALSE(alts.test('i') || alts.test('0') || alts.test('@') || alts.test('!'));

    KeyTable utf8;
    utf8.meta_alt = alts;
    check(utf8, {
                    {"\xc3\xb3", {0x1F00}}, // U+00F3: Alt-s
                    {"\xc3\x93", {0x1F00}}, // U+00D3: Alt-S
                    {"\xc3\xb8", {0x2D00}}, // Alt-x
                    {"\xc2\xb1", {0x7800}}, // U+00B1: Alt-1
                    {"\xc2\xb9", {0x8000}}, // Alt-9
                    {"\xc3\xa1", {0x1E00}}, // Alt-a
                    {"\xc3\xa9", {0x0082}}, // é: Alt-i is not bound, so the letter
                    {"\xc3\x80", {}},       // U+00C0 ("@" + 80h) is no Alt-2
                    {"\xe2\x95\x94", {0x00C9}},
                });
    KeyTable latin1 = utf8;
    latin1.charset = KeyCharset::latin1;
    check(latin1, {
                      {"\xf3", {0x1F00}},
                      {"\xb2", {0x7900}},
                      {"\xe9", {0x0082}},
                      {"\xe9\xf3x", {0x0082, 0x1F00, 0x2D78}},
                      {"\033\xe9", {0x0082}},
                      // A UTF-8 terminal under LANG=C: whole characters in
                      // one read are read as UTF-8.
                      {"\xc3\xa9", {0x0082}},
                      {"\xc3\xb3", {0x1F00}},
                      {"\xe2\x95\x94", {0x00C9}},
                      {"\xc3x", {0x2E00, 0x2D78}},     // C3h alone: Alt-C
                      {"\xe2\x95x", {0x0083, 0x2D78}}, // broken: bytes again
                  });
    KeyTable cp437 = utf8;
    cp437.charset = KeyCharset::cp437;
    check(cp437, {{"\x82", {0x0082}}, {"\xf3", {0x1F00}}, {"\xc9", {0x00C9}}});
    // Nothing bound (the default): the characters themselves.
    KeyTable none;
    check(none, {{"\xc3\xb3", {0x00A2}}, {"\xc2\xb1", {0x00F1}}});
}

} // namespace
