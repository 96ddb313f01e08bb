// Formatted text into a window's image.
#include <cstdarg>
#include <cstdio>

#include "window/vscreen.h"

// Formats into one static buffer that each call overwrites, then leaves centring, clipping and
// display to w_prints.
void w_printsf(WINDOW *w, int column, int row, int fc, int bc, const char *format, ...) {
    static char buffer[512];
    va_list args;
    va_start(args, format);
    // Keeps at most 511 characters plus the terminator; longer text is cut.
    std::vsnprintf(buffer, sizeof buffer, format, args);
    va_end(args);
    w_prints(w, column, row, fc, bc, buffer);
}
