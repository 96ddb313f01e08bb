// Terminal input bytes to BIOS key codes (scan code high, character low) of
// a US keyboard. A pure module: the terminal face feeds it what it reads.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

struct KeySeq {
    std::string bytes; // as the terminal sends it (terminfo)
    uint16_t code;
};

struct KeyTable {
    // The terminal's own sequences (terminfo); they win over the built-in
    // forms, which cover xterm, tmux/screen, the linux console, rxvt, PuTTY.
    std::vector<KeySeq> seqs;
    // PuTTY in application cursor mode sends ESC [ A..D for Ctrl with an arrow.
    bool putty_ctrl_arrows = false;
};

// One key read from the front of the input.
struct KeyToken {
    size_t len;    // bytes taken; 0: a sequence is still incomplete
    uint16_t code; // 0: bytes thrown away (unknown or broken sequence)
};

// Decodes the key at the front of `in` (not empty). With `timed_out` false an
// incomplete sequence waits for more bytes; with it true (nothing followed
// within the ESC delay) a lone ESC is the Esc key and a broken sequence is
// thrown away.
KeyToken key_token(const KeyTable &table, std::string_view in, bool timed_out);

// Decodes as many keys as `in` holds, appending their codes to `out`;
// returns the bytes taken (the rest is an incomplete sequence).
size_t key_decode(const KeyTable &table, std::string_view in, bool timed_out,
                  std::vector<uint16_t> &out);

// The BIOS code of a printable ASCII character or control byte (no ESC).
uint16_t key_of_char(uint8_t ch);
// The BIOS code of Alt with that character, or 0 when there is none.
uint16_t key_alt_of_char(uint8_t ch);
