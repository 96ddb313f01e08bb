// Formatted text straight onto the write page.
#include <cstdarg>
#include <cstdio>

#include "window/vscreen.h"

void printsf(int column, int row, int fc, int bc, const char *format, ...) {
    static char buffer[512];
    va_list args;
    va_start(args, format);
    std::vsnprintf(buffer, sizeof buffer, format, args);
    va_end(args);
    prints(column, row, fc, bc, buffer);
}
