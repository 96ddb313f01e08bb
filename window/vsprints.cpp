// Text into a virtual screen along one row, never wrapped.
#include <cstdarg>
#include <cstdio>

#include "window/vscreen.h"

// Writes characters rightwards through vs_printc and stops with -1 at the first one it refuses,
// leaving those before it in place.
int vs_prints(VSCREEN *vs, int column, int row, int fc, int bc, const char *text) {
    for (const char *p = text; *p != '\0'; ++p, ++column)
        if (vs_printc(vs, column, row, fc, bc, static_cast<unsigned char>(*p)) == -1) return -1;
    return 0;
}

int vs_printsf(VSCREEN *vs, int column, int row, int fc, int bc, const char *format, ...) {
    static char buffer[512];
    va_list args;
    va_start(args, format);
    // Formatted text beyond 511 characters is cut, and the static buffer is shared by all calls.
    std::vsnprintf(buffer, sizeof buffer, format, args);
    va_end(args);
    return vs_prints(vs, column, row, fc, bc, buffer);
}
