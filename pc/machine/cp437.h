// Code page 437, the PC's character set, and its Unicode glyphs: every one of
// the 256 codes has a visible glyph, so video memory never sends a control
// byte to the terminal.
#pragma once
#include <cstdint>

// The Unicode code point shown for a code (NUL shows as a blank).
char32_t cp437_to_unicode(uint8_t code);
// Writes the UTF-8 form of the code's glyph into out (up to 3 bytes);
// returns its length.
int cp437_utf8(uint8_t code, char *out);
// The code whose glyph is `cp`, or -1 (typed characters beyond ASCII).
int cp437_from_unicode(char32_t cp);
// The ASCII character that looks most like the code's glyph (a blank for
// NUL), for terminals that show neither UTF-8 nor line drawing.
char cp437_ascii(uint8_t code);
// The letter of the VT100 line-drawing set (terminfo's acsc) for the code's
// glyph: lines, corners and tees (double lines shown single), blocks,
// arrows and a few signs; 0 when there is none.
char cp437_acs(uint8_t code);
