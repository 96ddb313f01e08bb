// BIOS services, ports and the key queue of the stand-in machine.
#pragma once
#include <cstdint>

struct WORDREGS {
    uint16_t ax, bx, cx, dx, si, di, cflag, flags;
};
struct BYTEREGS {
    uint8_t al, ah, bl, bh, cl, ch, dl, dh;
};
union REGS {
    WORDREGS x;
    BYTEREGS h;
};
struct SREGS {
    uint16_t es, cs, ss, ds;
};

// Zero flag in REGS::x.flags (INT 16h 01h/11h: no key waiting).
constexpr uint16_t PC_FLAG_ZERO = 0x40;

// Software interrupts the program issues: 10h (video) and 16h (keyboard).
// Returns AX of the answer. `in` and `out` may be the same record.
// INT 16h 00h/10h with no key queued brings the screen up to date and waits
// on the host (pc/machine/host.h); without one no key can come, so it answers
// Enter (1C0Dh) at once and an unattended run never hangs in a key read.
// 01h/11h poll the host once and give ZF set and AX 0 when nothing waits.
int int86(int intno, REGS *in, REGS *out);
int int86x(int intno, REGS *in, REGS *out, SREGS *seg);

// I/O ports of the display adapters and timer. A port no card decodes
// reads FFh.
uint8_t inportb(unsigned port);
void outportb(unsigned port, uint8_t value);
void disable(); // interrupts off (no effect on the stand-in)
void enable();

// The machine: adapter and memory set up as at power-on. Called once by the
// program (and by tests to start afresh); the adapter comes from
// RUSHPOLL_ADAPTER, else "vga". The first BIOS call or port access sets the
// machine up when nobody did.
enum class PcAdapter { vga, ega, ega_mono, cga, mda, hercules };
void pc_machine_init();
void pc_machine_init(PcAdapter adapter);
PcAdapter pc_adapter();
bool pc_adapter_from_name(const char *name, PcAdapter *out);

// Key queue (BIOS keyboard buffer): the host faces and tests put keys here.
// Pushing Insert (5200h, or 52E0h from the grey key) toggles the Insert
// state, bit 80h of the shift flags at 0040:0017h, as the BIOS does when the
// key goes down. The queue holds up to PC_KEY_QUEUE_MAX keys; more are lost,
// as on a full BIOS buffer.
constexpr int PC_KEY_QUEUE_MAX = 256;
void pc_key_push(uint16_t code);
int pc_key_count();
void pc_key_clear();

// The DOS console's output into video memory: `ch` at the cursor of the
// displayed page in attribute `attr`, with CR, LF, BS, wrap and scroll as
// INT 10h AH=0Eh has them (which keeps a cell's attribute); the line a
// scroll brings in is blank in `attr`. BEL is the caller's; nothing in a
// graphics mode.
void pc_console_put(uint8_t ch, uint8_t attr);

// Brings the clock-driven BIOS data (tick count at 0040:006Ch) up to date;
// readers of the BIOS data area that do not go through int86 call it.
void pc_bda_refresh();

// What the display shows, for the terminal face: the displayed page of the
// current mode with its cursor, all taken from the BIOS data area, the CRT
// controller and the mode control / palette state of the adapter.
struct PcDisplay {
    const uint8_t *cells; // first cell of the displayed page (char, attribute)
    int cols, rows;
    bool text;    // a text mode (otherwise nothing is drawn)
    bool mono;    // monochrome display: normal/bright/underline/reverse only
    bool blanked; // video disabled, refresh off or an all-black palette
    bool blink;   // attribute bit 7 blinks (else it is bright background)
    bool cursor_visible;
    int cursor_col, cursor_row;
    int cursor_start, cursor_end; // scan lines as the CRT controller has them
    int char_height;              // scan lines per character cell
};
PcDisplay pc_display();

// Inspection and test hooks.
uint8_t pc_port_latch(unsigned port); // last value written to a port (3B8h, 3D8h, 43h...)
int pc_port_writes(unsigned port);    // writes to a port since pc_machine_init
uint8_t pc_crtc_reg(int index);       // register of the active CRT controller
void pc_palette(uint8_t out[17]);     // attribute palette and border now loaded
int pc_palette_loads();               // INT 10h AX=1002h calls since pc_machine_init
bool pc_video_refresh();              // VGA: screen refresh on (INT 10h 12h/36h)
// Replaces the display combination codes INT 10h AX=1A00h answers (BL
// active, BH alternate); -1 restores the adapter's own. Only a VGA answers.
void pc_video_dcc_override(int active, int alternate);
// Hercules: the number of 3BAh reads after which bit 7 changes (0: never).
void pc_hercules_retrace_period(int reads);
