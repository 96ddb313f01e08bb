#include "pc/machine/memory.h"

alignas(16) uint8_t pc_mem[PC_MEM_SIZE];

uint16_t FP_SEG(const uint8_t *p) {
    return static_cast<uint16_t>((p - pc_mem) >> 4);
}
uint16_t FP_OFF(const uint8_t *p) {
    return static_cast<uint16_t>((p - pc_mem) & 0xF);
}

#include <cstdlib>

uint8_t *pc_far_alloc(unsigned bytes) {
    // Above the low DOS area, below video memory; paragraph aligned.
    static uint32_t next = 0x10000;
    constexpr uint32_t limit = 0xA0000;
    uint32_t size = (bytes + 15u) & ~15u;
    if (size > limit - next) std::abort(); // a fixed, small set of buffers
    uint8_t *p = &pc_mem[next];
    next += size;
    return p;
}
