// Allocation failures on demand for the window library's nothrow
// allocations; the memory itself still comes from the usual operator new.
#include <cstddef>
#include <new>

#include "window_fixture.h"

namespace {
int countdown = -1; // nothrow allocations that still succeed; -1: all do
bool fail_now() {
    if (countdown < 0) return false;
    if (countdown == 0) return true;
    --countdown;
    return false;
}
} // namespace

namespace win_test {
void fail_allocations_from(int n) {
    countdown = n;
}
void allow_allocations() {
    countdown = -1;
}
} // namespace win_test

void *operator new(std::size_t size, const std::nothrow_t &) noexcept {
    if (fail_now()) return nullptr;
    try {
        return ::operator new(size);
    } catch (...) {
        return nullptr;
    }
}

void *operator new[](std::size_t size, const std::nothrow_t &) noexcept {
    if (fail_now()) return nullptr;
    try {
        return ::operator new[](size);
    } catch (...) {
        return nullptr;
    }
}

// Huge requests in the tests should fail softly under the address sanitizer.
extern "C" const char *__asan_default_options() {
    return "allocator_may_return_null=1";
}
