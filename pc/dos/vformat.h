// printf-style formatting into a string of any length (inside pc/).
#pragma once
#include <cstdarg>
#include <string>

// The formatted text; false when the format is refused (then `out` is empty).
bool vformat(std::string *out, const char *fmt, va_list ap);
