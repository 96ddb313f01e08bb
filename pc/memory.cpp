/*
 * Defines the flat memory array and splits pointers into it into segment and offset.
 */
#include "pc/memory.h"

alignas(16) uint8_t pc_mem[PC_MEM_SIZE];

uint16_t FP_SEG(const uint8_t *p) { return static_cast<uint16_t>((p - pc_mem) >> 4); }
uint16_t FP_OFF(const uint8_t *p) { return static_cast<uint16_t>((p - pc_mem) & 0xF); }
