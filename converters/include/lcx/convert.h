// The conversions as the exports run them, behind the guard every export shares.
#pragma once

#include "lcx/library.h"

namespace lcx {

class Tq3File;

// Template and bitmap conversion (tdx.h, bitmap.h). A destination that is there and is not
// a regular file is refused with error 6 before anything is read or written.
int ConvertTdx(Library& lib, const char* source, const char* destination);
// The template conversion without its destination: result and last error as ConvertTdx
// gives them, the file in memory, its body whole up to a writer's error. Writes nothing.
int BuildTdx(Library& lib, const char* source, Tq3File& file);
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
