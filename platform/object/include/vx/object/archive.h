// The binary archive: little-endian values, counts, strings and object graphs on a CFile, in
// the byte layout that the label files and the clipboard streams have always used.
//
// Object tags (one 16-bit word ahead of every object):
//   0                 null
//   0xFFFF            new class: schema word, name length word, ASCII name, then the record
//   0x8000 | index    an object of a class already written, then the record
//   index             the object written before under that index (back reference)
//   0x7FFF + DWORD    the long form for indexes of 0x7FFF and above (bit 31 set: class)
// New classes and new objects take indexes from 1 in one sequence per archive.
//
// Every failure is a CArchiveException thrown by value (CMemoryException when a class's
// creation runs out of memory; the file's own exceptions pass through).
#pragma once

#include "vx/base/cstring.h"
#include "vx/base/exceptions.h"
#include "vx/base/types.h"
#include "vx/object/object.h"

#include <concepts>
#include <cstdint>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

class CFile;
class CDocument;
class CObList;
class CObArray;
class CStringList;
class CStringArray;
class CDWordArray;
class CWordArray;
class CByteArray;

class CArchiveException : public CException {
public:
    enum {
        none = 0,
        genericException = 1,
        readOnly = 2,
        endOfFile = 3,
        writeOnly = 4,
        badIndex = 5,
        badClass = 6,
        badSchema = 7,
    };

    explicit CArchiveException(int cause = none, LPCWSTR lpszArchiveName = nullptr);

    // The text for the current cause and file name.
    BOOL GetErrorMessage(LPWSTR buf, UINT max, UINT* helpContext = nullptr) const override;

    int m_cause;
    CStringW m_strFileName;
};

[[noreturn]] void AfxThrowArchiveException(int cause, LPCWSTR lpszArchiveName = nullptr);

namespace vx {

// How deep objects may nest inside the records of other objects while reading.
constexpr int kMaxObjectNesting = 256;

} // namespace vx

class CArchive {
public:
    enum Mode { store = 0, load = 1 };

    // The file stays the caller's; the archive reads or writes it through a buffer of
    // bufSize bytes (at least 128).
    CArchive(CFile* pFile, UINT nMode, int nBufSize = 4096);
    // Closes the archive; write errors at this point are lost, so storing code calls Close.
    ~CArchive();
    CArchive(const CArchive&) = delete;
    CArchive& operator=(const CArchive&) = delete;

    BOOL IsLoading() const noexcept { return m_loading ? TRUE : FALSE; }
    BOOL IsStoring() const noexcept { return m_loading ? FALSE : TRUE; }
    CFile* GetFile() const noexcept { return m_pFile; }

    // Storing: writes the buffer to the file. Loading: gives the bytes read ahead back to the
    // file (by seeking), so the file stands right after what the archive has read.
    void Flush();
    // Flush, then let go of the file (which stays open).
    void Close();
    // Lets go of the file without writing the buffer; never throws.
    void Abort() noexcept;

    // Raw bytes. Read returns fewer than asked only at the end of the file.
    UINT Read(void* lpBuf, UINT nMax);
    void Write(const void* lpBuf, UINT nMax);

    // Counts: a word below 0xFFFF, else 0xFFFF and a 32-bit word.
    void WriteCount(DWORD_PTR dwCount);
    // A count read is checked against what the file can still hold at minBytesPerElement
    // bytes per element (endOfFile otherwise); 0 skips the check.
    DWORD_PTR ReadCount(UINT minBytesPerElement = 1);

    // Objects and classes.
    void WriteObject(const CObject* pOb);
    // The object, a back reference to one read before, or nullptr. pClassRefRequested, when
    // given, is the class the object must be or derive from (badClass otherwise).
    CObject* ReadObject(const CRuntimeClass* pClassRefRequested);
    // An object the caller is to own: a reference back to one read before is refused
    // (badIndex), since that one has its owner already; the null object gives null.
    CObject* ReadOwnedObject(const CRuntimeClass* pClassRefRequested);
    void WriteClass(const CRuntimeClass* pClassRef);
    // Reads a class tag. With pObTag, an object tag (null or back reference) is no error: the
    // result is nullptr and *pObTag the index. *pSchema gets the stored schema.
    CRuntimeClass* ReadClass(const CRuntimeClass* pClassRefRequested = nullptr, UINT* pSchema = nullptr,
                             DWORD* pObTag = nullptr);
    void SerializeClass(const CRuntimeClass* pClassRef);
    // Gives an object an index without writing it, so that the records can refer to it; the
    // reading side maps the same object at the same point.
    void MapObject(const CObject* pOb);

    // The schema stored for the object being read; (UINT)-1 after the first call.
    UINT GetObjectSchema() noexcept
    {
        const UINT schema = m_nObjectSchema;
        m_nObjectSchema = UINT(-1);
        return schema;
    }
    void SetObjectSchema(UINT nSchema) noexcept { m_nObjectSchema = nSchema; }

    // Fixed-size values, little-endian. bool is one byte (0 or 1; any non-zero byte reads as
    // true); BOOL, being an int, is four.
    CArchive& operator<<(char v) { return PutInt(std::uint8_t(v)); }
    CArchive& operator<<(signed char v) { return PutInt(std::uint8_t(v)); }
    CArchive& operator<<(unsigned char v) { return PutInt(v); }
    CArchive& operator<<(short v) { return PutInt(std::uint16_t(v)); }
    CArchive& operator<<(unsigned short v) { return PutInt(v); }
    CArchive& operator<<(char16_t v) { return PutInt(std::uint16_t(v)); }
    CArchive& operator<<(int v) { return PutInt(std::uint32_t(v)); }
    CArchive& operator<<(unsigned int v) { return PutInt(v); }
    CArchive& operator<<(long v) { return PutInt(std::uint64_t(v)); }
    CArchive& operator<<(unsigned long v) { return PutInt(std::uint64_t(v)); }
    CArchive& operator<<(long long v) { return PutInt(std::uint64_t(v)); }
    CArchive& operator<<(unsigned long long v) { return PutInt(std::uint64_t(v)); }
    CArchive& operator<<(float v);
    CArchive& operator<<(double v);
    // Only a real bool: a pointer must never turn into one.
    template <class B>
        requires std::same_as<B, bool>
    CArchive& operator<<(B v)
    {
        return PutInt(std::uint8_t(v ? 1 : 0));
    }

    CArchive& operator>>(char& v) { v = char(GetInt<std::uint8_t>()); return *this; }
    CArchive& operator>>(signed char& v) { v = static_cast<signed char>(GetInt<std::uint8_t>()); return *this; }
    CArchive& operator>>(unsigned char& v) { v = GetInt<std::uint8_t>(); return *this; }
    CArchive& operator>>(short& v) { v = short(GetInt<std::uint16_t>()); return *this; }
    CArchive& operator>>(unsigned short& v) { v = GetInt<std::uint16_t>(); return *this; }
    CArchive& operator>>(char16_t& v) { v = char16_t(GetInt<std::uint16_t>()); return *this; }
    CArchive& operator>>(int& v) { v = int(GetInt<std::uint32_t>()); return *this; }
    CArchive& operator>>(unsigned int& v) { v = GetInt<std::uint32_t>(); return *this; }
    CArchive& operator>>(long& v) { v = long(GetInt<std::uint64_t>()); return *this; }
    CArchive& operator>>(unsigned long& v) { v = static_cast<unsigned long>(GetInt<std::uint64_t>()); return *this; }
    CArchive& operator>>(long long& v) { v = static_cast<long long>(GetInt<std::uint64_t>()); return *this; }
    CArchive& operator>>(unsigned long long& v) { v = GetInt<std::uint64_t>(); return *this; }
    CArchive& operator>>(float& v);
    CArchive& operator>>(double& v);
    CArchive& operator>>(bool& v) { v = GetInt<std::uint8_t>() != 0; return *this; }

    // Strings: CStringW in the wide form, CStringA (and 8-bit text) in the plain form; either
    // form reads into either string type through the ANSI code page.
    CArchive& operator<<(const CStringW& s);
    CArchive& operator<<(const CStringA& s);
    CArchive& operator<<(const WCHAR* s) { return *this << CStringW(s); }
    CArchive& operator<<(const char* s) { return *this << CStringA(s); }
    CArchive& operator>>(CStringW& s);
    CArchive& operator>>(CStringA& s);

    CArchive& operator<<(const CObject* pOb) { WriteObject(pOb); return *this; }
    CArchive& operator>>(CObject*& pOb) { pOb = ReadObject(nullptr); return *this; }
    CArchive& operator>>(const CObject*& pOb) { pOb = ReadObject(nullptr); return *this; }

    // The document whose records are being written or read; set by the caller.
    CDocument* m_pDocument = nullptr;
    // The file's path, for the exceptions.
    CStringW m_strFileName;

private:
    CObject* ReadObjectAs(const CRuntimeClass* pClassRefRequested, bool owned);
    template <class U>
    CArchive& PutInt(U v)
    {
        unsigned char b[sizeof(U)];
        for (std::size_t i = 0; i < sizeof(U); ++i)
            b[i] = static_cast<unsigned char>(v >> (8 * i));
        PutBytes(b, sizeof(U));
        return *this;
    }
    template <class U>
    U GetInt()
    {
        unsigned char b[sizeof(U)];
        GetBytes(b, sizeof(U));
        U v = 0;
        for (std::size_t i = 0; i < sizeof(U); ++i)
            v = U(v | (U(b[i]) << (8 * i)));
        return v;
    }

    [[noreturn]] void Throw(int cause) const;
    void CheckOpen() const;
    void CheckStoring() const;
    void CheckLoading() const;
    void PutBytes(const void* p, std::size_t n);
    // Exactly n bytes or endOfFile.
    void GetBytes(void* p, std::size_t n);
    // Makes at least n bytes (n <= buffer size) readable in the buffer; false at the end.
    bool FillBuffer(std::size_t n);
    void FlushBuffer();
    // What the file can still give, buffered bytes included; empty when the file cannot tell.
    std::optional<ULONGLONG> BytesLeft() const;
    // endOfFile unless n more bytes can be there.
    void RequireBytes(ULONGLONG n) const;
    // The character count of a string and whether its characters are wide.
    ULONGLONG ReadStringLength(bool& wide);
    void WriteStringLength(ULONGLONG length, bool wide);
    void ReadStringBody(ULONGLONG length, bool wide, std::u16string* w, std::string* a);
    // One entry per index of the loading side.
    struct LoadEntry {
        enum Kind : unsigned char { Null, Class, Object, Gone };
        Kind kind = Null;
        void* p = nullptr;
        UINT schema = 0; // stored schema of a class
    };

    // The storing side's next index.
    DWORD NextIndex();
    // The loading side's next index, given to the entry.
    DWORD AddLoadEntry(const LoadEntry& entry);
    void WriteTag(DWORD index, bool isClass);

    CFile* m_pFile;
    bool m_loading;
    std::vector<unsigned char> m_buf;
    std::size_t m_cur = 0; // next byte to read or free byte to write
    std::size_t m_end = 0; // loading: end of the valid bytes
    UINT m_nObjectSchema = UINT(-1);
    int m_depth = 0;
    DWORD m_nMapCount = 1; // storing
    std::unordered_map<const void*, DWORD> m_storeMap;
    std::vector<LoadEntry> m_loadArray; // loading; entry 0 is the null object
};

namespace vx {

// The collections' records: a count, then the elements. Lists append what they read; arrays
// take the size read. Objects read into a CObList must be of pClassRefRequested when given;
// when reading fails, the objects read so far stay in the list.
void Serialize(CArchive& ar, CObList& list, const CRuntimeClass* pClassRefRequested = nullptr);
void Serialize(CArchive& ar, CObArray& array, const CRuntimeClass* pClassRefRequested = nullptr);
void Serialize(CArchive& ar, CStringList& list);
void Serialize(CArchive& ar, CStringArray& array);
void Serialize(CArchive& ar, CDWordArray& array);
void Serialize(CArchive& ar, CWordArray& array);
void Serialize(CArchive& ar, CByteArray& array);

} // namespace vx
