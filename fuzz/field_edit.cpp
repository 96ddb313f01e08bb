// Random templates compiled into fields, loaded with random values and
// edited with random keys: no crash, no sanitizer report, the cursor always
// on an input position while the field is edited, the length unchanged.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "pc/machine/bios.h"
#include "pc/machine/memory.h"
#include "window/field.h"
#include "window/format.h"
#include "window/keyboard.h"
#include "window/popup.h"
#include "window/video.h"
#include "window/vscreen.h"
#include "window/window.h"

namespace {

struct Input {
    const uint8_t *p;
    size_t n;
    // Input that has run out reads as 0, so short data still gives a complete run with every later
    // choice at its zero case.
    uint8_t byte() {
        if (!n) return 0;
        --n;
        return *p++;
    }
    std::string text(size_t max) {
        // The modulo keeps the length within 0 to max: with max 40, a byte of 100 gives 100 % 41 =
        // 18. Fewer characters come back when the data ends first.
        size_t len = byte() % (max + 1);
        std::string s;
        while (len-- && n) {
            char c = static_cast<char>(byte());
            // A NUL would cut the text short once it is passed on through c_str(), so it becomes a
            // blank.
            s += c ? c : ' ';
        }
        return s;
    }
};

// Key codes carry the BIOS scan code in the high byte and the character in the low one, so 0x1C0D
// is Enter; a 0 ends the list.
const int exits[] = {0x1C0D, 0x011B, 0x0F09, 0x3B00, 0x4800, 0x5000, 0};
const int neutrals[] = {0x0020, 0};
MENU_KEYS k1{0, 0, 0, 0, 0, 0, 0, 0, 0, exits, 0x4B00, 0x4D00, 0x4700, 0x4F00, 0x7400, 0x7300, 0};
COLORS colors{15, 3, 15, 15, 3, 12, 0};
COLORS plain{7, 0, 0, 0, 0, 0, 0};
FORMAT form{0, 4, 6, 0x5300, 3, {1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1}};
VSCREEN *vs = nullptr;
WINDOW *win = nullptr;

// Keys worth trying often: movement, deletion, exits, neutral and blanks.
const int special[] = {0x4B00, 0x4D00, 0x4700, 0x4F00, 0x7400, 0x7300, 0x5300, 0x0E08,
                       0x0020, 0x3920, 0x1C0A, 0x1709, 0x5200, 0x3B00, 0x011B};

int expected_len = 0;
// Runs parallel to the queued keys: entry i is the insert state to set before key i is read, with
// key_index counting the reads.
std::vector<uint8_t> insert_bits;
size_t key_index = 0;

// A '0' in the frame marks a position that takes no input; a template of literals alone has
// nothing else.
bool has_input(const FIELD *f) {
    for (int p = 0; p < f->len; ++p)
        if (f->frame[p] != '0') return true;
    return false;
}

// What must hold between keys: the length fixed at creation, ccol and used both within 0 to len -
// 1, and literal and frame ending exactly at len. A field of length 0 has no valid cursor, so
// those two tests are skipped for it.
void check(const FIELD *f) {
    if (f->len != expected_len) std::abort();
    if (f->len > 0 && (f->ccol < 0 || f->ccol >= f->len)) std::abort();
    if (f->len > 0 && (f->used < 0 || f->used > f->len - 1)) std::abort();
    if (f->literal[f->len] != 0 || std::strlen(f->frame) != static_cast<size_t>(f->len))
        std::abort();
}

// Called for every key read: the state left by the previous key.
int on_key(FIELD *f, int *) {
    check(f);
    if (has_input(f) && f->frame[f->ccol] == '0') std::abort();
    const uint8_t bit = key_index < insert_bits.size() ? insert_bits[key_index] : 0;
    ++key_index;
    uint8_t flags = peekb(0x40, 0x17);
    // Bit 0x80 of the BIOS keyboard flags at 40:17 is the insert state. Reads beyond the prepared
    // keys turn it off.
    pokeb(0x40, 0x17, static_cast<uint8_t>(bit & 1 ? flags | 0x80 : flags & ~0x80));
    return 0;
}

void machine() {
    // The machine and its window are set up once per process and reused by later inputs, so each
    // run has to free its own field.
    static bool ready = false;
    if (ready) return;
    ready = true;
    pc_machine_init(PcAdapter::vga);
    init_video();
    preserve_screen(80, 25);
    create_virtual_screen(&vs, 160, 8);
    vs->p_format = &form;
    clear_virtual_screen(vs, &plain, 7, 0, ' ');
    create_window(&win, 80, 8);
    w_load_vs(win, vs, 0, 0);
    display_window(win, 0, 0, 1);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    machine();
    pc_key_clear();
    Input in{data, size};
    const std::string templat = in.text(80);
    const std::string value = in.text(40);
    const uint8_t mode = in.byte();

    FIELD *f = nullptr;
    if (create_field(&f, &colors, neutrals, nullptr, 0, templat.c_str()) != 0) std::abort();
    expected_len = f->len;
    if (f->len > FIELD_MAX_LEN) std::abort();
    f->p_keys = &k1;
    if (mode & 1) f->secret = '*';
    if (mode & 2) f->bch = '.';
    // The bits of mode are shared between choices: 0x56 sets bch, puts the field in column 2,
    // selects the '#' fill and, with 4 input positions, gives start 21 % 5 - 1 = 0.
    vs_load_field(f, vs, static_cast<int>(mode >> 5), 3);
    init_field(f, value.c_str());
    check(f);

    // Keys: a selector byte and two more; every key read goes through the
    // checking routine.
    std::vector<int> keys;
    insert_bits.clear();
    while (in.n >= 3 && keys.size() < 200) {
        const uint8_t sel = in.byte();
        const uint8_t a = in.byte(), b = in.byte();
        int key;
        // Selectors 0 to 95 take a listed key, 96 to 223 a typed character, and the rest any
        // 16-bit code.
        if (sel < 96)
            key = special[a % (sizeof special / sizeof special[0])];
        else if (sel < 224)
            key = 0x1000 | a; // a typed character
        else
            key = (b << 8) | a;
        // Skipped before either list grows, which keeps keys and insert_bits in step; a 0 would
        // also end the a_keys list early.
        if (key == 0) continue;
        keys.push_back(key);
        // Insert is on from selector 128 up, so the listed keys come with it off and typed
        // characters with either state.
        insert_bits.push_back(sel >> 7);
    }
    std::vector<int> all(keys);
    all.push_back(0x1C0D);
    all.push_back(0);
    // The field keeps a pointer into this vector, so it must neither grow nor go away while the
    // field is edited.
    f->a_keys = all.data();
    f->p_uentry = on_key;
    key_index = 0;
    for (int k : keys)
        pc_key_push(static_cast<uint16_t>(k));

    int inputs = 0;
    for (int p = 0; p < f->len; ++p)
        if (f->frame[p] != '0') ++inputs;
    // Ranges from -1 to inputs - 1, so three input positions allow -1, 0, 1 and 2.
    const int start = inputs > 0 ? (mode >> 2) % (inputs + 1) - 1 : -1;
    const int fill = mode & 0x10 ? '#' : -1;
    // The empty queue answers Enter, which ends the edit.
    while (edit_field(f, 15, 4, fill, start) == 0 && f->lastkey != 0x1C0D && pc_key_count() > 0) {
    }
    check(f);

    char buf[FIELD_MAX_LEN + 1];
    if (get_field(f, buf) > f->len) std::abort();
    // Also asks for a group number one above the count of input positions.
    for (unsigned g = 1; g <= static_cast<unsigned>(inputs) + 1; ++g)
        if (parse_field(f, buf, g) > f->len) std::abort();
    recolor_field(f, 7, 1, fill);
    clear_field(f, -1, -1, -1);
    free_field_memory(&f);
    pc_key_clear();
    return 0;
}
