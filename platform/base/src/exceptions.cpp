/*
 * Carries a UTF-16 message and a UTF-8 copy of it, made on construction so that what() has nothing
 * to convert and cannot throw.
 */
#include "vx/base/exceptions.h"

#include "vx/base/codepage.h"

#include <algorithm>

CException::CException(std::u16string message) : m_message(std::move(message))
{
    m_what = vx::ToUtf8(m_message);
}

BOOL CException::GetErrorMessage(LPWSTR buf, UINT max, UINT* helpContext) const
{
    if (helpContext)
        *helpContext = 0;
    if (!buf || max == 0)
        return m_message.empty() ? FALSE : TRUE;
    // max counts the terminator, so at most max - 1 units are copied. A cut message still returns
    // TRUE; only an empty one gives FALSE.
    const std::size_t n = std::min<std::size_t>(m_message.size(), max - 1);
    std::copy_n(m_message.data(), n, buf);
    buf[n] = u'\0';
    return m_message.empty() ? FALSE : TRUE;
}

const char* CException::what() const noexcept
{
    return m_what.empty() ? "CException" : m_what.c_str();
}

CMemoryException::CMemoryException() : CException(u"Out of memory.") {}
CInvalidArgException::CInvalidArgException() : CException(u"Invalid argument.") {}
CNotSupportedException::CNotSupportedException() : CException(u"Unsupported operation.") {}
