// Terminal input bytes to BIOS key codes (scan code high, character low) of
// a US keyboard. A pure module: the terminal face feeds it what it reads.
#pragma once
#include <bitset>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

struct KeySeq {
    std::string bytes; // as the terminal sends it (terminfo)
    uint16_t code;
};

// How typed characters beyond ASCII arrive: as UTF-8, or one byte each in
// Latin-1 or in code page 437 (the locale's codeset).
enum class KeyCharset { utf8, latin1, cp437 };

struct KeyTable {
    // The terminal's own sequences (terminfo); they win over the built-in
    // forms, which cover xterm, tmux/screen, the linux console, rxvt, PuTTY.
    std::vector<KeySeq> seqs;
    // PuTTY swaps the two arrow forms for Ctrl: in normal cursor-key mode
    // Ctrl-Left is ESC O D, in application mode ESC [ D.
    bool putty = false;
    bool app_cursor = false; // application cursor keys were asked for
    KeyCharset charset = KeyCharset::utf8;
    // Characters whose Alt key the program binds: their eighth-bit forms
    // (Meta sets bit 7: a byte 80h-FFh, or U+0080-U+00FF) are those Alt keys.
    std::bitset<128> meta_alt;
};

// How long the input at the front has waited for more bytes.
enum class KeyWait {
    open,     // more may follow at once
    esc_late, // the ESC delay has passed: a lone ESC is the Esc key
    all_late, // the sequence delay has passed too: a started sequence is
              // given up (thrown away) and nothing waits any more
};

// One key read from the front of the input.
struct KeyToken {
    size_t len;    // bytes taken; 0: still incomplete
    uint16_t code; // 0: bytes thrown away (unknown or broken sequence)
    // With len 0: a sequence (or character) has begun and waits until
    // all_late; otherwise a lone ESC waits until esc_late.
    bool sequence = false;
};

// Decodes the key at the front of `in` (not empty).
KeyToken key_token(const KeyTable &table, std::string_view in, KeyWait wait);

// Decodes as many keys as `in` holds, appending their codes to `out`;
// returns the bytes taken (the rest is incomplete).
size_t key_decode(const KeyTable &table, std::string_view in, KeyWait wait,
                  std::vector<uint16_t> &out);

// The characters whose Alt key is in `keyset` (BIOS codes, 0-ended), for
// KeyTable::meta_alt.
std::bitset<128> key_meta_alt_of(const int *keyset);

// The BIOS code of a printable ASCII character or control byte (no ESC).
uint16_t key_of_char(uint8_t ch);
// The BIOS code of Alt with that character, or 0 when there is none.
uint16_t key_alt_of_char(uint8_t ch);
