/*
 * Buffers binary data on its way to or from a CFile and, on top of that, stores object graphs so
 * that repeated mentions of an object become index references. When storing, m_cur counts the
 * bytes in m_buf still to be written; when loading, m_cur to m_end are bytes read ahead of the
 * caller. Counts, strings and objects build on the raw byte calls, and the collection functions
 * build on those. Writer and reader number classes and objects in the same order, in m_storeMap
 * and m_loadArray, so both must make matching calls in the same sequence. The file has to outlive
 * the archive or its Close, which moves the last bytes.
 */
#include "vx/object/archive.h"

#include "vx/base/codepage.h"
#include "vx/base/collections.h"
#include "vx/base/file.h"

#include <algorithm>
#include <cstring>
#include <limits>

namespace {

constexpr WORD kNullTag = 0;
// Has the class bit set, so ReadClass sees a class rather than an object. It cannot clash with a
// class reference, because short references stop at index 0x7FFE (tag 0xFFFE).
constexpr WORD kNewClassTag = 0xFFFF;
constexpr WORD kClassTag = 0x8000;
// Announces a 32-bit tag. Indexes 0 to 0x7FFE fit the 16-bit form, so this value is never a short
// index itself.
constexpr WORD kBigObjectTag = 0x7FFF;
constexpr DWORD kBigClassTag = 0x80000000u;
// The last index either side hands out; a class reference of it still fits the long form.
constexpr DWORD kMaxMapIndex = 0x7FFFFFFEu;
constexpr std::size_t kMinBufferSize = 128;
// Pieces in which long strings and arrays are read, so that a length the file cannot tell
// about is never allocated ahead of the bytes that back it.
constexpr std::size_t kReadChunk = 64 * 1024;

std::u16string CauseText(int cause)
{
    switch (cause) {
    case CArchiveException::none: return u"No error occurred";
    case CArchiveException::readOnly: return u"Tried to write to an archive opened for reading";
    case CArchiveException::endOfFile: return u"Unexpected end of file";
    case CArchiveException::writeOnly: return u"Tried to read from an archive opened for writing";
    case CArchiveException::badIndex: return u"Invalid file format";
    case CArchiveException::badClass: return u"Unexpected object class in the file";
    case CArchiveException::badSchema: return u"The file holds an unsupported version of an object";
    default: return u"An unknown error occurred while reading or writing the file";
    }
}

// Cause endOfFile with the name a.dat gives "Unexpected end of file (a.dat)."; an empty name
// leaves out the parentheses.
std::u16string MessageFor(int cause, std::u16string_view fileName)
{
    std::u16string text = CauseText(cause);
    if (!fileName.empty()) {
        text += u" (";
        text += fileName;
        text += u")";
    }
    text += u'.';
    return text;
}

} // namespace

// ---------------------------------------------------------------------------------------------
// CArchiveException

CArchiveException::CArchiveException(int cause, LPCWSTR lpszArchiveName)
    : CException(MessageFor(cause, lpszArchiveName ? std::u16string_view(lpszArchiveName) : std::u16string_view())),
      m_cause(cause),
      m_strFileName(lpszArchiveName)
{
}

// Rebuilds the text from the cause and file name and cuts it to max - 1 characters plus the
// terminator. With max 1 the caller gets an empty string; a null buf is skipped.
BOOL CArchiveException::GetErrorMessage(LPWSTR buf, UINT max, UINT* helpContext) const
{
    if (helpContext)
        *helpContext = 0;
    if (buf && max > 0) {
        const std::u16string text = MessageFor(m_cause, m_strFileName.View());
        const std::size_t n = std::min<std::size_t>(text.size(), max - 1);
        std::copy_n(text.data(), n, buf);
        buf[n] = u'\0';
    }
    return TRUE;
}

void AfxThrowArchiveException(int cause, LPCWSTR lpszArchiveName)
{
    throw CArchiveException(cause, lpszArchiveName);
}

// ---------------------------------------------------------------------------------------------
// Class tags

void CRuntimeClass::Store(CArchive& ar) const
{
    // The same limit applies in Load, so a longer name is refused here instead of producing a
    // record that cannot be read back.
    const std::size_t len = std::strlen(m_lpszClassName);
    if (len > std::size_t(vx::kMaxClassNameLength))
        AfxThrowArchiveException(CArchiveException::badClass, ar.m_strFileName);
    // The flag is bit 31 and would not survive the cast to WORD: 0x80000003 is stored as 3.
    // ReadClass takes the flag from the registered class instead.
    const UINT schema = m_wSchema & ~VERSIONABLE_SCHEMA;
    // 0xFFFF would read back as a class that cannot be serialized.
    if (schema >= NON_SERIALIZABLE_SCHEMA)
        AfxThrowArchiveException(CArchiveException::badSchema, ar.m_strFileName);
    ar << WORD(schema) << WORD(len);
    ar.Write(m_lpszClassName, UINT(len));
}

CRuntimeClass* CRuntimeClass::Load(CArchive& ar, UINT* pwSchemaNum)
{
    WORD schema = 0;
    WORD len = 0;
    ar >> schema >> len;
    // The length comes from the file and may be up to 65535, so it is checked before it sizes the
    // read into name. Exactly 64 still leaves room for the terminator.
    if (len > vx::kMaxClassNameLength)
        return nullptr;
    char name[vx::kMaxClassNameLength + 1];
    if (ar.Read(name, len) != len)
        AfxThrowArchiveException(CArchiveException::endOfFile, ar.m_strFileName);
    name[len] = '\0';
    // A zero inside the stored name would end it early for FromName, which could then find a class
    // with a shorter name than the record holds.
    if (std::memchr(name, '\0', len))
        return nullptr;
    if (pwSchemaNum)
        *pwSchemaNum = schema;
    return FromName(name);
}

// ---------------------------------------------------------------------------------------------
// CArchive: buffer and raw bytes

CArchive::CArchive(CFile* pFile, UINT nMode, int nBufSize) : m_pFile(pFile), m_loading((nMode & load) != 0)
{
    if (!pFile)
        throw CInvalidArgException();
    // Sizes below the minimum, including zero and negative ones, become 128 bytes, so the buffer
    // is never empty.
    m_buf.resize(std::max<std::size_t>(kMinBufferSize, nBufSize > 0 ? std::size_t(nBufSize) : 0));
    // Kept as a copy so that exceptions can still name the file after Close or Abort has dropped
    // m_pFile.
    m_strFileName = CStringW(pFile->GetFilePath());
    if (m_loading)
        m_loadArray.push_back(LoadEntry{}); // index 0: the null object
}

CArchive::~CArchive()
{
    // No exception may leave a destructor, so an error in the last flush is swallowed here. Code
    // that must know whether the data reached the file calls Close itself first.
    if (m_pFile) {
        try {
            Close();
        } catch (...) {
            Abort();
        }
    }
}

void CArchive::Throw(int cause) const
{
    throw CArchiveException(cause, m_strFileName);
}

// A null m_pFile is the mark of a closed archive; Close and Abort both set it.
void CArchive::CheckOpen() const
{
    if (!m_pFile)
        Throw(CArchiveException::genericException);
}

void CArchive::CheckStoring() const
{
    CheckOpen();
    if (m_loading)
        Throw(CArchiveException::readOnly);
}

void CArchive::CheckLoading() const
{
    CheckOpen();
    if (!m_loading)
        Throw(CArchiveException::writeOnly);
}

void CArchive::Flush()
{
    CheckOpen();
    if (m_loading) {
        // The file stands at the end of what was buffered, not where the caller stopped. With 4096
        // bytes read and 100 used, the seek goes back 3996, so whoever uses the file next
        // continues at the right byte.
        const std::size_t ahead = m_end - m_cur;
        m_cur = m_end = 0;
        if (ahead)
            m_pFile->Seek(-LONGLONG(ahead), CFile::current);
    } else {
        FlushBuffer();
    }
}

void CArchive::Close()
{
    if (!m_pFile)
        return;
    // If this throws, m_pFile stays set and the archive still counts as open; the destructor then
    // tries once more before it aborts.
    Flush();
    m_pFile = nullptr;
}

// Drops pending bytes without touching the file, which is why it can be noexcept and serve as the
// destructor's fallback.
void CArchive::Abort() noexcept
{
    m_pFile = nullptr;
    m_cur = m_end = 0;
}

void CArchive::FlushBuffer()
{
    if (m_cur) {
        const std::size_t n = m_cur;
        // Reset before the write, so that a write that throws is not repeated with the same bytes
        // by a later Close.
        m_cur = 0;
        m_pFile->Write(m_buf.data(), UINT(n));
    }
}

void CArchive::PutBytes(const void* p, std::size_t n)
{
    CheckStoring();
    if (n == 0)
        return; // an empty write may come with a null pointer
    const auto* src = static_cast<const unsigned char*>(p);
    // With a 4096-byte buffer holding 4000 bytes, 50 more are just copied, 200 more cause a flush
    // and are then buffered, and 5000 more cause a flush and go straight to the file.
    if (n <= m_buf.size() - m_cur) {
        std::memcpy(m_buf.data() + m_cur, src, n);
        m_cur += n;
        return;
    }
    // The older bytes must reach the file before anything that bypasses the buffer, or the order
    // would break.
    FlushBuffer();
    if (n < m_buf.size()) {
        std::memcpy(m_buf.data(), src, n);
        m_cur = n;
        return;
    }
    while (n) {
        // CFile::Write takes a UINT count, so larger blocks are split.
        const std::size_t piece = std::min<std::size_t>(n, std::numeric_limits<UINT>::max() / 2);
        m_pFile->Write(src, UINT(piece));
        src += piece;
        n -= piece;
    }
}

// Tries to have at least n unread bytes in the buffer; n must not exceed the buffer size. On false
// the file has ended, but the bytes that did arrive stay available between m_cur and m_end.
bool CArchive::FillBuffer(std::size_t n)
{
    if (m_end - m_cur >= n)
        return true;
    // Moving the unread bytes to the front frees the whole rest of the buffer, without which n
    // bytes might not fit behind m_cur.
    if (m_cur) {
        std::memmove(m_buf.data(), m_buf.data() + m_cur, m_end - m_cur);
        m_end -= m_cur;
        m_cur = 0;
    }
    while (m_end < n) {
        // Asks for all the free room, not just n, which is where the read-ahead comes from. A
        // short read only repeats the loop; zero means the end.
        const UINT got = m_pFile->Read(m_buf.data() + m_end, UINT(m_buf.size() - m_end));
        if (got == 0)
            return false;
        m_end += got;
    }
    return true;
}

// Returns fewer bytes than asked for at the end of the file instead of throwing; GetBytes is the
// variant that insists on all of them.
UINT CArchive::Read(void* lpBuf, UINT nMax)
{
    CheckLoading();
    if (nMax == 0)
        return 0;
    auto* dst = static_cast<unsigned char*>(lpBuf);
    std::size_t done = std::min<std::size_t>(nMax, m_end - m_cur);
    std::memcpy(dst, m_buf.data() + m_cur, done);
    m_cur += done;
    // Anything still left means the buffer is used up, so the file position equals the caller's
    // position and either path below continues at the right byte.
    std::size_t left = nMax - done;
    if (left == 0)
        return UINT(done);
    if (left < m_buf.size()) {
        // The result can be ignored: the copy below takes whatever arrived, and a short count
        // tells the caller.
        FillBuffer(left);
        const std::size_t n = std::min(left, m_end - m_cur);
        std::memcpy(dst + done, m_buf.data() + m_cur, n);
        m_cur += n;
        return UINT(done + n);
    }
    // Large reads go straight to the file.
    while (left) {
        const UINT got = m_pFile->Read(dst + done, UINT(left));
        if (got == 0)
            break;
        done += got;
        left -= got;
    }
    return UINT(done);
}

void CArchive::Write(const void* lpBuf, UINT nMax)
{
    PutBytes(lpBuf, nMax);
}

void CArchive::GetBytes(void* p, std::size_t n)
{
    CheckLoading();
    if (n == 0)
        return;
    if (n <= m_end - m_cur) {
        std::memcpy(p, m_buf.data() + m_cur, n);
        m_cur += n;
        return;
    }
    while (n) {
        const UINT piece = UINT(std::min<std::size_t>(n, std::numeric_limits<UINT>::max() / 2));
        if (Read(p, piece) != piece)
            Throw(CArchiveException::endOfFile);
        p = static_cast<unsigned char*>(p) + piece;
        n -= piece;
    }
}

std::optional<ULONGLONG> CArchive::BytesLeft() const
{
    // Buffered bytes already lie behind the file position and are added back. Length 1000,
    // position 512 and 112 unread bytes give 112 + 488 = 600.
    const ULONGLONG buffered = m_end - m_cur;
    try {
        const ULONGLONG length = m_pFile->GetLength();
        const ULONGLONG position = m_pFile->GetPosition();
        // The unsigned subtraction below would wrap around.
        if (position > length)
            return std::nullopt;
        return buffered + (length - position);
    } catch (const std::exception&) {
        // A stream that cannot tell its length or position.
        return std::nullopt;
    }
}

void CArchive::RequireBytes(ULONGLONG n) const
{
    if (n <= m_end - m_cur)
        return;
    // Rejects a length or count claimed by the data before memory is spent on it. When the file
    // cannot tell what is left, the check passes and the reads themselves find the end.
    const std::optional<ULONGLONG> left = BytesLeft();
    if (left && *left < n)
        Throw(CArchiveException::endOfFile);
}

// ---------------------------------------------------------------------------------------------
// Values

CArchive& CArchive::operator<<(float v)
{
    // The bit pattern is stored, not a converted number, so negative zero and NaN values keep
    // their bits.
    std::uint32_t bits;
    std::memcpy(&bits, &v, sizeof bits);
    return PutInt(bits);
}

CArchive& CArchive::operator<<(double v)
{
    std::uint64_t bits;
    std::memcpy(&bits, &v, sizeof bits);
    return PutInt(bits);
}

CArchive& CArchive::operator>>(float& v)
{
    const auto bits = GetInt<std::uint32_t>();
    std::memcpy(&v, &bits, sizeof v);
    return *this;
}

CArchive& CArchive::operator>>(double& v)
{
    const auto bits = GetInt<std::uint64_t>();
    std::memcpy(&v, &bits, sizeof v);
    return *this;
}

void CArchive::WriteCount(DWORD_PTR dwCount)
{
    // 0xFFFF is reserved as the marker for a 32-bit count: 65534 takes two bytes, while 65535 is
    // written as the marker plus 32 bits, six bytes in all.
    if (dwCount < 0xFFFF) {
        PutInt(std::uint16_t(dwCount));
        return;
    }
    // Checked before the marker is written, so a count that is too large leaves no partial record.
    if (dwCount > 0xFFFFFFFFu)
        Throw(CArchiveException::genericException);
    PutInt(std::uint16_t(0xFFFF));
    PutInt(std::uint32_t(dwCount));
}

DWORD_PTR CArchive::ReadCount(UINT minBytesPerElement)
{
    DWORD_PTR count = GetInt<std::uint16_t>();
    if (count == 0xFFFF)
        count = GetInt<std::uint32_t>();
    // Both factors have at most 32 bits, so the 64-bit product cannot overflow. A count of 1000
    // with 4 bytes each needs 4000 bytes left; passing 0 turns the check off.
    if (minBytesPerElement && count)
        RequireBytes(ULONGLONG(count) * minBytesPerElement);
    return count;
}

// ---------------------------------------------------------------------------------------------
// Strings

void CArchive::WriteStringLength(ULONGLONG length, bool wide)
{
    // The marker for two-byte characters comes before the length and uses a 16-bit value that the
    // length forms below never write.
    if (wide) {
        PutInt(std::uint8_t(0xFF));
        PutInt(std::uint16_t(0xFFFE));
    }
    // Each form stops short of its marker values. Length 254 is the byte FE, 255 is FF followed by
    // the word 00FF, and 65534 equals the wide marker, so it takes the 32-bit form.
    if (length < 0xFF) {
        PutInt(std::uint8_t(length));
    } else if (length < 0xFFFE) {
        PutInt(std::uint8_t(0xFF));
        PutInt(std::uint16_t(length));
    } else if (length < 0xFFFFFFFFu) {
        PutInt(std::uint8_t(0xFF));
        PutInt(std::uint16_t(0xFFFF));
        PutInt(std::uint32_t(length));
    } else {
        PutInt(std::uint8_t(0xFF));
        PutInt(std::uint16_t(0xFFFF));
        PutInt(std::uint32_t(0xFFFFFFFFu));
        PutInt(std::uint64_t(length));
    }
}

// Reads the narrowest field first and goes on to the next size only when the field holds its
// escape value. Byte FF, word FFFE, byte 05 means five wide characters.
ULONGLONG CArchive::ReadStringLength(bool& wide)
{
    wide = false;
    std::uint8_t b = GetInt<std::uint8_t>();
    if (b < 0xFF)
        return b;
    std::uint16_t w = GetInt<std::uint16_t>();
    if (w == 0xFFFE) {
        wide = true;
        b = GetInt<std::uint8_t>();
        if (b < 0xFF)
            return b;
        w = GetInt<std::uint16_t>();
    }
    if (w < 0xFFFF)
        return w;
    const std::uint32_t dw = GetInt<std::uint32_t>();
    if (dw < 0xFFFFFFFFu)
        return dw;
    return GetInt<std::uint64_t>();
}

// Exactly one of w and a is non-null and names the form the caller wants; the text is converted
// when the stored form differs.
void CArchive::ReadStringBody(ULONGLONG length, bool wide, std::u16string* w, std::string* a)
{
    // Doubling such a length would wrap to a small number and get past the check that follows.
    if (wide && length > std::numeric_limits<ULONGLONG>::max() / 2)
        Throw(CArchiveException::endOfFile);
    const ULONGLONG bytes = wide ? length * 2 : length;
    RequireBytes(bytes);
    // A CString holds at most INT_MAX characters.
    if (length > ULONGLONG(std::numeric_limits<int>::max()))
        Throw(CArchiveException::genericException);

    std::string raw;
    while (raw.size() < bytes) {
        const std::size_t old = raw.size();
        // The pieces grow with what has already been read: 300 KB comes in as 64, 64, 128 and 44
        // KB. An unfounded length thus allocates little beyond the bytes that really exist, and
        // long strings still need few rounds.
        const std::size_t piece = std::size_t(std::min<ULONGLONG>(bytes - old, std::max(kReadChunk, old)));
        raw.resize(old + piece);
        GetBytes(raw.data() + old, piece);
    }

    if (wide) {
        std::u16string text(std::size_t(length), u'\0');
        // The low byte comes first, whatever the machine's byte order. The casts to unsigned
        // matter: a signed 0xE9 would extend its sign and spoil the high byte.
        for (std::size_t i = 0; i < text.size(); ++i)
            text[i] = char16_t(std::uint8_t(raw[2 * i]) | (std::uint8_t(raw[2 * i + 1]) << 8));
        if (w)
            *w = std::move(text);
        else
            *a = vx::ToAnsi(text);
    } else {
        if (w)
            *w = vx::FromAnsi(raw);
        else
            *a = std::move(raw);
    }
}

CArchive& CArchive::operator<<(const CStringW& s)
{
    const std::u16string_view v = s.View();
    // The length counts UTF-16 units, not bytes; the body that follows is twice as long.
    WriteStringLength(v.size(), true);
    std::string bytes(v.size() * 2, '\0');
    for (std::size_t i = 0; i < v.size(); ++i) {
        bytes[2 * i] = char(v[i] & 0xFF);
        bytes[2 * i + 1] = char(v[i] >> 8);
    }
    PutBytes(bytes.data(), bytes.size());
    return *this;
}

CArchive& CArchive::operator<<(const CStringA& s)
{
    const std::string_view v = s.View();
    WriteStringLength(v.size(), false);
    PutBytes(v.data(), v.size());
    return *this;
}

// Accepts both stored forms, so text written from a CStringA can be read into a CStringW and the
// other way round.
CArchive& CArchive::operator>>(CStringW& s)
{
    bool wide = false;
    const ULONGLONG length = ReadStringLength(wide);
    std::u16string text;
    ReadStringBody(length, wide, &text, nullptr);
    s = CStringW(std::move(text));
    return *this;
}

CArchive& CArchive::operator>>(CStringA& s)
{
    bool wide = false;
    const ULONGLONG length = ReadStringLength(wide);
    std::string text;
    ReadStringBody(length, wide, nullptr, &text);
    s = CStringA(std::move(text));
    return *this;
}

// ---------------------------------------------------------------------------------------------
// Objects

DWORD CArchive::NextIndex()
{
    // Classes and objects share this one numbering. The last index, 0x7FFFFFFE, combined with the
    // class bit still fits 32 bits.
    if (m_nMapCount > kMaxMapIndex)
        Throw(CArchiveException::badIndex);
    return m_nMapCount++;
}

DWORD CArchive::AddLoadEntry(const LoadEntry& entry)
{
    // The position in the array is the index that tags refer to, so entries are only ever appended
    // or overwritten, never removed.
    if (m_loadArray.size() > kMaxMapIndex)
        Throw(CArchiveException::badIndex);
    m_loadArray.push_back(entry);
    return DWORD(m_loadArray.size() - 1);
}

void CArchive::WriteTag(DWORD index, bool isClass)
{
    // Index 5 is written as 0005 for an object and 8005 for a class. Index 0x7FFF no longer fits:
    // the marker 7FFF goes first, then the 32-bit index with bit 31 set for a class.
    if (index < kBigObjectTag) {
        PutInt(std::uint16_t(isClass ? (kClassTag | index) : index));
    } else {
        PutInt(kBigObjectTag);
        PutInt(std::uint32_t(isClass ? (kBigClassTag | index) : index));
    }
}

void CArchive::WriteClass(const CRuntimeClass* pClassRef)
{
    CheckStoring();
    if (!pClassRef || !pClassRef->IsSerializable())
        Throw(CArchiveException::badClass);
    if (const auto it = m_storeMap.find(pClassRef); it != m_storeMap.end()) {
        WriteTag(it->second, true);
        return;
    }
    PutInt(kNewClassTag);
    pClassRef->Store(*this);
    // Numbered only after the class part is written, as ReadClass adds its entry only after
    // loading that part.
    m_storeMap[pClassRef] = NextIndex();
}

void CArchive::WriteObject(const CObject* pOb)
{
    CheckStoring();
    if (!pOb) {
        PutInt(kNullTag);
        return;
    }
    // Objects are recognised by address, so they must stay alive while the archive is storing. A
    // new object at a freed one's address would be written as a reference to the old one.
    const void* key = pOb;
    if (const auto it = m_storeMap.find(key); it != m_storeMap.end()) {
        WriteTag(it->second, false);
        return;
    }
    // Comes before the object gets its index, so a new class takes the lower number of the two;
    // ReadObjectAs fills its array in the same order.
    WriteClass(pOb->GetRuntimeClass());
    // Mapped before its record, so that the record may refer back to the object itself.
    m_storeMap[key] = NextIndex();
    // Serialize works in both directions and is therefore not const, although storing is passed a
    // const object.
    const_cast<CObject*>(pOb)->Serialize(*this);
}

// Returns the class, with its schema, when the tag starts a new object. For a reference to an
// object or null it returns nullptr and leaves the index in *pObTag.
CRuntimeClass* CArchive::ReadClass(const CRuntimeClass* pClassRefRequested, UINT* pSchema, DWORD* pObTag)
{
    CheckLoading();
    // Short tags are widened to the long layout so that one test serves both: 0x8005 becomes
    // 0x80000005 and 0x0005 stays 5. The new-class tag becomes 0x80007FFF and is told apart by
    // wTag below.
    const WORD wTag = GetInt<std::uint16_t>();
    DWORD obTag;
    if (wTag == kBigObjectTag)
        obTag = GetInt<std::uint32_t>();
    else
        obTag = (DWORD(wTag & kClassTag) << 16) | DWORD(wTag & ~kClassTag);

    if (!(obTag & kBigClassTag)) {
        // An object tag where a class was wanted.
        if (!pObTag)
            Throw(CArchiveException::badIndex);
        *pObTag = obTag;
        return nullptr;
    }

    CRuntimeClass* pClass = nullptr;
    UINT schema = 0;
    if (wTag == kNewClassTag) {
        pClass = CRuntimeClass::Load(*this, &schema);
        if (!pClass || !pClass->IsSerializable())
            Throw(CArchiveException::badClass);
        // The stored schema must match exactly unless the class is versionable; such a class gets
        // the stored number and deals with it in Serialize.
        if ((pClass->m_wSchema & ~VERSIONABLE_SCHEMA) != schema && !(pClass->m_wSchema & VERSIONABLE_SCHEMA))
            Throw(CArchiveException::badSchema);
        // In a fresh archive the first object puts its class at index 1 and itself at 2; a second
        // object of that class gets 3.
        AddLoadEntry(LoadEntry{LoadEntry::Class, pClass, schema});
    } else {
        const DWORD index = obTag & ~kBigClassTag;
        // The kind has to be checked before the cast below, since the entry holds an untyped
        // pointer that may belong to an object.
        if (index == 0 || index >= m_loadArray.size() || m_loadArray[index].kind != LoadEntry::Class)
            Throw(CArchiveException::badIndex);
        pClass = static_cast<CRuntimeClass*>(m_loadArray[index].p);
        // Later references carry only the index, so the schema comes from the entry made when the
        // class was first read.
        schema = m_loadArray[index].schema;
    }

    if (pClassRefRequested && !pClass->IsDerivedFrom(pClassRefRequested))
        Throw(CArchiveException::badClass);
    if (pSchema)
        *pSchema = schema;
    return pClass;
}

CObject* CArchive::ReadObject(const CRuntimeClass* pClassRefRequested) { return ReadObjectAs(pClassRefRequested, false); }

// Refuses a reference to an object read earlier with badIndex, so a non-null result is always one
// that this call created. Null is still possible.
CObject* CArchive::ReadOwnedObject(const CRuntimeClass* pClassRefRequested)
{
    return ReadObjectAs(pClassRefRequested, true);
}

CObject* CArchive::ReadObjectAs(const CRuntimeClass* pClassRefRequested, bool owned)
{
    UINT schema = 0;
    DWORD obTag = 0;
    CRuntimeClass* pClass = ReadClass(pClassRefRequested, &schema, &obTag);
    if (!pClass) {
        if (obTag >= m_loadArray.size())
            Throw(CArchiveException::badIndex);
        const LoadEntry& entry = m_loadArray[obTag];
        if (entry.kind == LoadEntry::Null)
            return nullptr;
        // Also rejects entries of classes and of objects whose reading failed.
        if (entry.kind != LoadEntry::Object || owned)
            Throw(CArchiveException::badIndex);
        CObject* pOb = static_cast<CObject*>(entry.p);
        if (pClassRefRequested && !pOb->IsKindOf(pClassRefRequested))
            Throw(CArchiveException::badClass);
        // The object may still be in the middle of its own Serialize when the data contains a
        // cycle, so its fields need not be complete yet.
        return pOb;
    }

    // Serialize of an object may read further objects and so come back here; the limit keeps
    // deeply nested data from exhausting the stack. Nothing has been created yet that would need
    // freeing.
    if (m_depth >= vx::kMaxObjectNesting)
        Throw(CArchiveException::genericException);
    CObject* pOb = pClass->CreateObject();
    if (!pOb)
        throw CMemoryException();
    DWORD index = 0;
    try {
        // Entered before its record is read, as WriteObject maps it before writing, so that the
        // record can refer to the object itself.
        index = AddLoadEntry(LoadEntry{LoadEntry::Object, pOb, 0});
    } catch (...) {
        delete pOb;
        throw;
    }

    // Reading a nested object replaces the schema; restoring it afterwards lets the outer
    // Serialize still see its own.
    const UINT savedSchema = m_nObjectSchema;
    m_nObjectSchema = schema;
    ++m_depth;
    try {
        pOb->Serialize(*this);
    } catch (...) {
        // The object was handed to nobody yet: it goes, and its index can no longer be named.
        --m_depth;
        m_nObjectSchema = savedSchema;
        // Overwritten instead of removed, because nested reads may have added entries behind it
        // whose indexes must not shift.
        m_loadArray[index] = LoadEntry{LoadEntry::Gone, nullptr, 0};
        delete pOb;
        throw;
    }
    --m_depth;
    m_nObjectSchema = savedSchema;
    return pOb;
}

// When loading, an object tag at this place throws badIndex, since ReadClass gets no pObTag to put
// it in.
void CArchive::SerializeClass(const CRuntimeClass* pClassRef)
{
    if (IsStoring())
        WriteClass(pClassRef);
    else
        ReadClass(pClassRef, nullptr, nullptr);
}

// Gives an object an index without writing or reading a byte, so that records can refer to it.
// Both sides must call it at the same point in the sequence, or all later indexes differ.
void CArchive::MapObject(const CObject* pOb)
{
    CheckOpen();
    if (!pOb)
        return;
    if (m_loading)
        AddLoadEntry(LoadEntry{LoadEntry::Object, const_cast<CObject*>(pOb), 0});
    else
        m_storeMap[pOb] = NextIndex();
}

// ---------------------------------------------------------------------------------------------
// Collections

namespace vx {

namespace {

// Size is the number of bytes one element takes in the file and must match what storing an Elem
// writes, since loading decodes the raw bytes itself.
template <class Array, class Elem, std::size_t Size>
void SerializeNumbers(CArchive& ar, Array& array)
{
    if (ar.IsStoring()) {
        const INT_PTR n = array.GetSize();
        ar.WriteCount(DWORD_PTR(n));
        for (INT_PTR i = 0; i < n; ++i)
            ar << Elem(array[i]);
        return;
    }
    const DWORD_PTR n = ar.ReadCount(Size);
    array.SetSize(0);
    // In pieces, so that a file that cannot tell its length does not make us allocate a count
    // it never backs with bytes.
    std::vector<unsigned char> bytes;
    for (DWORD_PTR done = 0; done < n;) {
        // Counts elements, not bytes: 100000 DWORDs are read as 65536 and then 34464, the first
        // round taking 262144 bytes.
        const std::size_t piece = std::size_t(std::min<DWORD_PTR>(n - done, kReadChunk));
        bytes.resize(piece * Size);
        if (ar.Read(bytes.data(), UINT(bytes.size())) != bytes.size())
            AfxThrowArchiveException(CArchiveException::endOfFile, ar.m_strFileName);
        array.SetSize(INT_PTR(done + piece));
        for (std::size_t i = 0; i < piece; ++i) {
            Elem v = 0;
            // The first byte is the lowest: 78 56 34 12 gives 0x12345678.
            for (std::size_t k = 0; k < Size; ++k)
                v = Elem(v | (Elem(bytes[i * Size + k]) << (8 * k)));
            array[INT_PTR(done + i)] = v;
        }
        done += piece;
    }
}

} // namespace

// Loading appends to what the list already holds, while the array versions start by emptying
// theirs. If an object fails to load, those before it stay in the list.
void Serialize(CArchive& ar, CObList& list, const CRuntimeClass* pClassRefRequested)
{
    if (ar.IsStoring()) {
        ar.WriteCount(DWORD_PTR(list.GetCount()));
        for (POSITION pos = list.GetHeadPosition(); pos;)
            ar.WriteObject(list.GetNext(pos));
        return;
    }
    // Every object takes at least its two-byte tag.
    for (DWORD_PTR n = ar.ReadCount(2); n; --n)
        list.AddTail(ar.ReadObject(pClassRefRequested));
}

void Serialize(CArchive& ar, CObArray& array, const CRuntimeClass* pClassRefRequested)
{
    if (ar.IsStoring()) {
        const INT_PTR n = array.GetSize();
        ar.WriteCount(DWORD_PTR(n));
        for (INT_PTR i = 0; i < n; ++i)
            ar.WriteObject(array[i]);
        return;
    }
    array.SetSize(0);
    // As with the list, two bytes is the least an object can take.
    for (DWORD_PTR n = ar.ReadCount(2); n; --n)
        array.Add(ar.ReadObject(pClassRefRequested));
}

void Serialize(CArchive& ar, CStringList& list)
{
    if (ar.IsStoring()) {
        ar.WriteCount(DWORD_PTR(list.GetCount()));
        for (POSITION pos = list.GetHeadPosition(); pos;)
            ar << list.GetNext(pos);
        return;
    }
    // The smallest string is an empty narrow one, a single length byte. Strings stored from here
    // are wide and take at least four, but the narrow form can be read too.
    for (DWORD_PTR n = ar.ReadCount(1); n; --n) {
        CStringW s;
        ar >> s;
        list.AddTail(s);
    }
}

void Serialize(CArchive& ar, CStringArray& array)
{
    if (ar.IsStoring()) {
        const INT_PTR n = array.GetSize();
        ar.WriteCount(DWORD_PTR(n));
        for (INT_PTR i = 0; i < n; ++i)
            ar << array[i];
        return;
    }
    array.SetSize(0);
    for (DWORD_PTR n = ar.ReadCount(1); n; --n) {
        CStringW s;
        ar >> s;
        array.Add(s);
    }
}

void Serialize(CArchive& ar, CDWordArray& array)
{
    SerializeNumbers<CDWordArray, DWORD, 4>(ar, array);
}

void Serialize(CArchive& ar, CWordArray& array)
{
    SerializeNumbers<CWordArray, WORD, 2>(ar, array);
}

void Serialize(CArchive& ar, CByteArray& array)
{
    SerializeNumbers<CByteArray, BYTE, 1>(ar, array);
}

} // namespace vx
