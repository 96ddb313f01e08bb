// The stand-in machine's real-mode address space: one flat megabyte (plus the
// wrap-around area) holding the BIOS data area, video memory and the ROM tables.
#pragma once
#include <cstddef>
#include <cstdint>

constexpr uint32_t PC_MEM_SIZE = 0x10FFF0;
alignas(16) extern uint8_t pc_mem[PC_MEM_SIZE];

// Far pointers are plain pointers into pc_mem.
inline uint8_t *MK_FP(uint16_t seg, uint16_t off) {
    return &pc_mem[(static_cast<uint32_t>(seg) << 4) + off];
}
inline uint8_t peekb(uint16_t seg, uint16_t off) {
    return *MK_FP(seg, off);
}
inline void pokeb(uint16_t seg, uint16_t off, uint8_t v) {
    *MK_FP(seg, off) = v;
}
inline uint16_t peekw(uint16_t seg, uint16_t off) {
    const uint8_t *p = MK_FP(seg, off);
    return static_cast<uint16_t>(p[0] | (p[1] << 8));
}
inline void pokew(uint16_t seg, uint16_t off, uint16_t v) {
    uint8_t *p = MK_FP(seg, off);
    p[0] = static_cast<uint8_t>(v);
    p[1] = static_cast<uint8_t>(v >> 8);
}

// A screen cell at a byte address: character low, attribute high.
inline uint16_t get_cell(const uint8_t *p) {
    return static_cast<uint16_t>(p[0] | (p[1] << 8));
}
inline void put_cell(uint8_t *p, uint16_t cell) {
    p[0] = static_cast<uint8_t>(cell);
    p[1] = static_cast<uint8_t>(cell >> 8);
}
// `count` cells from p, all `cell`.
inline void fill_cells(uint8_t *p, size_t count, uint16_t cell) {
    const uint8_t ch = static_cast<uint8_t>(cell), attr = static_cast<uint8_t>(cell >> 8);
    for (size_t i = 0; i < count; ++i) {
        p[2 * i] = ch;
        p[2 * i + 1] = attr;
    }
}

// Segment and offset of a pointer into pc_mem (normalised: offset below 16).
uint16_t FP_SEG(const uint8_t *p);
uint16_t FP_OFF(const uint8_t *p);

// Conventional memory for the program's own far buffers (what the DOS
// program kept in its data segment, e.g. a palette handed to INT 10h by
// ES:DX). Handed out once and never freed; pc_machine_init leaves it alone.
uint8_t *pc_far_alloc(unsigned bytes);
