// When the bytes of a key are decided: the ESC delay, the wait for the rest
// of a started sequence, the rest of a key whose ESC was taken for Esc, and
// when input still arriving at an end has stopped. No clock and no terminal:
// the face feeds it the bytes it reads with the time it read them, and asks
// at a time of its choosing; term_keys turns the bytes into keys.
#pragma once
#include "pc/face/term_keys.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// The wait after an ESC for the rest of a key: long enough for a network
// link that brings the bytes of one key apart (ssh), short enough that the
// Esc key still answers at once.
constexpr int key_default_esc_delay = 250;
// ESCDELAY beyond this is taken as this.
constexpr int key_max_esc_delay = 5000;

struct KeyTiming {
    int esc_delay_ms = key_default_esc_delay;
    std::string pending;     // input bytes of an incomplete key
    uint64_t pending_at = 0; // when the last byte came (also once decoded)
    // A lone ESC was taken as the Esc key at esc_taken_at; bytes right after
    // it may be the rest of the key it began. `tail`: pending starts with
    // such bytes, behind an ESC put back in front of them.
    bool esc_taken = false;
    uint64_t esc_taken_at = 0;
    bool tail = false;
    bool esc_alone = false; // pending starts with an ESC that is the Esc key
    // The drain: input read and thrown away until it has stopped arriving.
    bool draining = false;
    uint64_t drain_from = 0;
    bool drain_capped = false; // past the bound: only the key in progress ends
    uint64_t decoded = 0;      // bytes decoded (in the drain: thrown away)
    uint64_t decoded_at_cap = 0;
};

// The wait for the rest of a sequence once its second byte has come.
int key_sequence_delay(int esc_delay_ms);

// ESCDELAY as curses programs read it: milliseconds, 0 to key_max_esc_delay;
// unset or not a number: the default.
int key_esc_delay_of(const char *text);

// Bytes read at `now`.
void key_timing_take(KeyTiming &t, std::string_view bytes, uint64_t now);

// The keys decided at `now`, appended to `out`; true when there were any.
// The caller has read every byte that came before `now`.
bool key_timing_keys(KeyTiming &t, const KeyTable &table, uint64_t now, std::vector<uint16_t> &out);

// Milliseconds after `now` at which the key in progress is decided (0: it is
// due); -1 when nothing waits.
long key_timing_due(const KeyTiming &t, const KeyTable &table, uint64_t now);

// The bytes of a key in progress are thrown away.
void key_timing_drop_pending(KeyTiming &t);

// The drain before the terminal is handed back: starts at `now`.
void key_drain_begin(KeyTiming &t, uint64_t now);

// The drain at `now` (bytes fed with key_timing_take, their keys thrown
// away): 0 when it is over (and all is reset), else the milliseconds to wait
// for more bytes before asking again. Over once the line has been quiet for
// a moment; after a lone Esc, for the sequence delay from the ESC, so that
// the rest of a slow key is read too. At most key_drain_bound_ms from the
// start, but a key in progress then is read to its end.
long key_drain_wait(KeyTiming &t, const KeyTable &table, uint64_t now);

// Input quiet for this long has stopped arriving.
constexpr int key_quiet_ms = 20;
// An endless stream ends the drain after this long.
constexpr int key_drain_bound_ms = 2000;
