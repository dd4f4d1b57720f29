/*
 * Throws ComError and builds its text on the first call of what(), caching eight hex digits of the
 * HRESULT and the UTF-8 description.
 */
#include "vx/data/error.h"

#include "vx/base/codepage.h"

#include <cstdio>

namespace vx::data {

const char* ComError::what() const noexcept
{
    if (what_.empty()) {
        char code[16];
        std::snprintf(code, sizeof code, "%08x", unsigned(hr_));
        what_ = std::string(code) + ": " + vx::ToUtf8(description_);
    }
    return what_.c_str();
}

void ThrowComError(HRESULT hr, std::u16string description)
{
    throw ComError(hr, std::move(description));
}

} // namespace vx::data
