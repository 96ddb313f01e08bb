// Inside the stand-in machine: the hardware state shared by the BIOS, the
// ports and the set-up. Not for use outside pc/.
#pragma once
#include <cstdint>

#include "pc/machine/bios.h"
#include "pc/machine/memory.h"

// BIOS data area (segment 0040h) fields the stand-in keeps true.
constexpr uint16_t BDA_SEG = 0x40;
constexpr uint16_t BDA_EQUIPMENT = 0x10;   // word: bits 4-5 initial video mode
constexpr uint16_t BDA_KB_FLAGS = 0x17;    // shift flags
constexpr uint16_t BDA_KB_FLAGS2 = 0x18;   // keys held down
constexpr uint16_t BDA_VIDEO_MODE = 0x49;  // byte
constexpr uint16_t BDA_COLUMNS = 0x4A;     // word
constexpr uint16_t BDA_PAGE_LENGTH = 0x4C; // word: bytes per page
constexpr uint16_t BDA_PAGE_START = 0x4E;  // word: offset of the displayed page
constexpr uint16_t BDA_CURSOR_POS = 0x50;  // 8 words: column low, row high
constexpr uint16_t BDA_CURSOR_END = 0x60;  // byte (word 0060h = CX of AH=01h)
constexpr uint16_t BDA_CURSOR_START = 0x61;
constexpr uint16_t BDA_ACTIVE_PAGE = 0x62;
constexpr uint16_t BDA_CRTC_PORT = 0x63; // word: 3B4h or 3D4h
constexpr uint16_t BDA_MODE_CONTROL = 0x65;
constexpr uint16_t BDA_CGA_PALETTE = 0x66;
constexpr uint16_t BDA_TICKS = 0x6C; // dword: ticks since midnight
constexpr uint16_t BDA_MIDNIGHT = 0x70;
constexpr uint16_t BDA_ROWS = 0x84;        // rows - 1 (EGA and later)
constexpr uint16_t BDA_CHAR_HEIGHT = 0x85; // word (EGA and later)
constexpr uint16_t BDA_EGA_CONTROL = 0x87; // bit 0 cursor emulation off, 1 mono, 3 inactive
constexpr uint16_t BDA_EGA_SWITCHES = 0x88;
constexpr uint16_t BDA_VGA_FLAGS = 0x89;
constexpr uint16_t BDA_DCC_INDEX = 0x8A;
constexpr uint16_t BDA_KB_FLAGS3 = 0x96;    // bit 4: enhanced keyboard
constexpr uint16_t BDA_SAVE_POINTER = 0xA8; // far pointer

// The ROM tables of the video BIOS (F000h segment).
constexpr uint16_t ROM_SEG = 0xF000;
constexpr uint16_t ROM_SAVE_TABLE = 0xE000;  // seven far pointers
constexpr uint16_t ROM_PARAM_TABLE = 0xE100; // 64-byte entries
constexpr int PARAM_ENTRY_SIZE = 64;
constexpr int PARAM_PALETTE = 35; // attribute controller registers in an entry
constexpr int PARAM_ENTRIES_EGA = 23;
constexpr int PARAM_ENTRIES_VGA = 29;

struct PcCrtc {
    uint8_t index;
    uint8_t reg[32];
};

struct PcTimer {
    uint8_t command;      // last control word for channel 0
    int mode;             // 0-5
    int access;           // 1 low, 2 high, 3 low then high
    uint32_t divisor;     // 1..65536
    uint64_t start_ms;    // when the divisor was loaded
    bool write_high_next; // second byte of a low/high write
    uint8_t write_low;    // first byte of a low/high write
    bool latched;         // a latch command holds a count
    uint16_t latch_value;
    bool read_high_next; // second byte of a low/high read
};

struct PcMachine {
    bool ready = false;
    PcAdapter adapter = PcAdapter::vga;
    PcCrtc mono_crtc{}, color_crtc{};
    uint8_t latch[0x400]{};
    int writes[0x400]{};
    uint8_t palette[17]{};
    int palette_loads = 0;
    bool refresh = true;
    int dcc_active = -1, dcc_alternate = -1;
    uint32_t mono_status_reads = 0, color_status_reads = 0;
    int herc_period = 4;
    PcTimer timer{};
    uint32_t last_ticks = 0;
};
extern PcMachine pc_machine;

// Sets the machine up once when the program did not.
void pc_ensure_machine();

// What the adapter has.
bool pc_is_vga();
bool pc_is_ega_class(); // EGA (either display) or VGA
bool pc_has_mono_crtc();
bool pc_has_color_crtc();
bool pc_mono_adapter(); // MDA or Hercules

// Geometry of a video mode on this adapter (after a font change for text).
struct PcModeInfo {
    int cols;
    int rows;
    int char_height;
    int page_length;
    int pages;
    bool text;
    bool mono;
    uint16_t segment;
    int param_entry; // entry of the video parameter table, -1 none
    uint8_t mode_control;
};
bool pc_mode_supported(int mode);
PcModeInfo pc_mode_info(int mode);

// Parts of the machine.
void pc_video_power_on();
void pc_video_int(REGS &r, SREGS &s);
void pc_keyboard_int(REGS &r);
void pc_keyboard_power_on();
void pc_ports_power_on();
// The CRT controller's cursor registers after a BIOS change of page, cursor
// place or shape.
void pc_crtc_sync();
PcCrtc *pc_active_crtc();
