// The conversions as the exports run them, behind the guard every export shares.
#pragma once

#include "lcx/library.h"

namespace lcx {

// Template and bitmap conversion (tdx.h, bitmap.h).
int ConvertTdx(Library& lib, const char* source, const char* destination);
int ConvertBmp(Library& lib, const char* source, const char* destination);

// Runs a conversion; an exception that escapes it is error 6 and result 0.
template <typename F>
int Guarded(Library& lib, F&& f) noexcept
{
    try {
        return f();
    } catch (...) {
        lib.lastError = kErrUnexpected;
        return 0;
    }
}

} // namespace lcx
