// The framework's exception classes. They are thrown and caught by value or reference;
// Delete() stays for call sites written for heap-allocated exceptions and does nothing.
#pragma once

#include "vx/base/types.h"

#include <exception>
#include <string>
#include <utility>

class CException : public std::exception {
public:
    CException() = default;
    ~CException() override = default;

    // Copies the message (truncated to max - 1 characters, always terminated) and returns TRUE
    // when the exception has one; otherwise leaves an empty string and returns FALSE.
    virtual BOOL GetErrorMessage(LPWSTR buf, UINT max, UINT* helpContext = nullptr) const;
    void Delete() {}

    const char* what() const noexcept override;

protected:
    // For the derived classes: the text GetErrorMessage reports.
    explicit CException(std::u16string message);
    const std::u16string& Message() const { return m_message; }

private:
    std::u16string m_message;
    std::string m_what;
};

// The simple exceptions carry a fixed default text, or the text given by the thrower.
class CMemoryException : public CException {
public:
    CMemoryException();
    explicit CMemoryException(std::u16string message) : CException(std::move(message)) {}
};

class CInvalidArgException : public CException {
public:
    CInvalidArgException();
    explicit CInvalidArgException(std::u16string message) : CException(std::move(message)) {}
};

class CNotSupportedException : public CException {
public:
    CNotSupportedException();
    explicit CNotSupportedException(std::u16string message) : CException(std::move(message)) {}
};

// Thrown after the user has already been told what went wrong: it carries no message.
class CUserException : public CException {
public:
    CUserException() = default;
};
