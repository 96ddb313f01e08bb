// RUSHRUN.COM, the DOS program of our own that starts a DOS program inside
// DOSBox and says what became of it (source: pc/exec/dosbox_helper.asm). Its
// bytes are kept here so that the program builds without an assembler; a
// test assembles the source and compares.
#pragma once
#include <cstddef>

extern const unsigned char DOSBOX_HELPER[];
extern const std::size_t DOSBOX_HELPER_SIZE;
