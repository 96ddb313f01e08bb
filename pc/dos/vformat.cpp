/*
 * Formats into a string in two passes, one to measure and one to write.
 */
#include "pc/dos/vformat.h"

#include <cstdio>

bool vformat(std::string *out, const char *fmt, va_list ap) {
    va_list ap2;
    // The measuring pass uses up `ap`, so the writing pass needs its own copy.
    va_copy(ap2, ap);
    int len = std::vsnprintf(nullptr, 0, fmt, ap);
    out->clear();
    if (len < 0) {
        va_end(ap2);
        return false;
    }
    out->resize(static_cast<size_t>(len) + 1);
    std::vsnprintf(out->data(), out->size(), fmt, ap2);
    va_end(ap2);
    out->resize(static_cast<size_t>(len));
    return true;
}
