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

// Software interrupts the program issues: 10h (video) and 16h (keyboard).
int int86(int intno, REGS *in, REGS *out);
int int86x(int intno, REGS *in, REGS *out, SREGS *seg);

// I/O ports of the display adapters and timer.
uint8_t inportb(unsigned port);
void outportb(unsigned port, uint8_t value);
void disable(); // interrupts off (no effect on the stand-in)
void enable();

// The machine: adapter and memory set up as at power-on. Called once by the
// program (and by tests to start afresh); the adapter comes from
// RUSHPOLL_ADAPTER, else NO_COLOR picks "mda", else "vga".
enum class PcAdapter { vga, ega, ega_mono, cga, mda, hercules };
void pc_machine_init();
void pc_machine_init(PcAdapter adapter);
PcAdapter pc_adapter();
bool pc_adapter_from_name(const char *name, PcAdapter *out);

// Key queue (BIOS keyboard buffer): the host faces and tests put keys here.
void pc_key_push(uint16_t code);
int pc_key_count();
void pc_key_clear();
