// Transfer files: the tq3 header read, checked and re-stamped; the template description; the
// kinds, names, sizes and times the views show.
#include "vx/libtransfer/trfiles.h"
#include "vx/base/pathnames.h"

#include "vx/base/codepage.h"
#include "vx/base/datetime.h"
#include "vx/base/file.h"
#include "vx/base/fsutil.h"
#include "vx/base/inifile.h"
#include "vx/base/locale.h"
#include "vx/libtransfer/converter.h"
#include "vx/libtransfer/transfer.h"
#include "vx/ui/res.h"

#include <sys/stat.h>

#include <cerrno>

#include <cstdlib>
#include <cstring>
#include <ctime>
#include <memory>
#include <new>

namespace vx::xfer {

namespace {

// ESC i F I ESC i F D and the header's mark; its length byte follows (64 or 128: the
// converters carry a model's 64-byte header into its packages unchanged).
const BYTE kPackageMark[9] = {0x1B, 0x69, 0x46, 0x49, 0x1B, 0x69, 0x46, 0x44, 0x90};

std::string Native(const CString& path) { return vx::NativePath(path.View()); }

CString Load(UINT id) { return vx::LoadStringOrEmpty(id); }

} // namespace

CTrStatus::CTrStatus(const DWORD (&w)[8]) { std::memcpy(words, w, sizeof words); }
CTrStatus::CTrStatus(const BYTE* bytes32) { std::memcpy(words, bytes32, sizeof words); }

// Input longer than the header is cut, and shorter input fills only the leading bytes.
CTrFileHeader::CTrFileHeader(const BYTE* bytes, size_t length)
{
    std::memcpy(words, bytes, std::min<size_t>(length, sizeof words));
}

// Puts the low byte first whatever the machine's own byte order, and needs no alignment: bytes 34
// 12 in hex give 0x1234. The caller must make sure that at + 1 lies inside the header.
WORD HeaderWord(const BYTE* h, int at) { return WORD(h[at] | h[at + 1] << 8); }
// Each byte is widened before the shift, so a top byte of 0x80 or more does not run into the sign
// bit of an int.
DWORD HeaderDword(const BYTE* h, int at) { return DWORD(h[at]) | DWORD(h[at + 1]) << 8 | DWORD(h[at + 2]) << 16 | DWORD(h[at + 3]) << 24; }
void SetHeaderWord(BYTE* h, int at, WORD v)
{
    h[at] = BYTE(v & 0xFF);
    h[at + 1] = BYTE(v >> 8);
}
void SetHeaderDword(BYTE* h, int at, DWORD v)
{
    for (int i = 0; i < 4; ++i)
        h[at + i] = BYTE((v >> (8 * i)) & 0xFF);
}

std::string HeaderTitle(const BYTE* h)
{
    const char* t = reinterpret_cast<const char*>(h + 32);
    // The title field is 16 bytes and may be filled to its end without a terminator, so the length
    // search is bounded.
    return std::string(t, strnlen(t, 16));
}

// Adds the bytes and keeps the low 16 bits: 258 bytes of 0xFF add up to 65790, which leaves 254.
// Restamp stores this value, and VerifySum compares against it.
WORD ByteSum(const BYTE* data, size_t length)
{
    unsigned sum = 0;
    for (size_t i = 0; i < length; ++i)
        sum += data[i];
    return WORD(sum & 0xFFFF);
}

// ---- CTq3File

CTq3File::CTq3File(const CString& path, UINT openFlags) : CFile(path, openFlags)
{
    // The order matters: the default header gives a newly created file something valid to write,
    // and the package flag has to be known before ReadHeader, which searches for the header in
    // packages. A header that cannot be read throws, so no object comes into being for such a
    // file.
    InitHeader();
    m_package = GetFileExtensionWithDotLower(path) == u".qpk";
    if (!(openFlags & modeCreate))
        ReadHeader();
}

void CTq3File::InitHeader()
{
    std::memset(m_header, 0, sizeof m_header);
    m_header[0] = 0x90;
    m_header[1] = 64;
}

// Copies the full header buffer whatever length the given block states in its second byte, so the
// caller must supply that many bytes even for a 64-byte header.
void CTq3File::SetHeader(const BYTE* header128) { std::memcpy(m_header, header128, sizeof m_header); }

void CTq3File::ReadHeader()
{
    SeekHeader();
    // The first 64 bytes are common to both header lengths and contain the length byte, which
    // tells whether a second half has to be read.
    if (Read(m_header, 64) != 64)
        CFileException::ThrowOsError(EIO, GetFilePath().c_str());
    const UINT length = m_header[1];
    // Only the two lengths the format has: anything else is no transfer file of ours.
    if (length != 64 && length != 128)
        throw CFileException(CFileException::badSeek, -1, GetFilePath().c_str());
    if (length > 64 && Read(m_header + 64, length - 64) != length - 64)
        CFileException::ThrowOsError(EIO, GetFilePath().c_str());
    // Leaves the file position at the header's start, not behind it; code that wants the body
    // seeks there itself.
    SeekHeader();
}

// A plain file has its header at 0. In a package it is searched for within the first 256 bytes,
// and the offset found is the base for the later body and length calculations.
void CTq3File::SeekHeader()
{
    SeekToBegin();
    m_headerOffset = 0;
    if (!m_package)
        return;
    BYTE bytes[256];
    const UINT n = Read(bytes, sizeof bytes);
    // The bound keeps the length byte behind the mark inside what was read: with 256 bytes the
    // last start is 246, and its length byte is at 255.
    for (UINT i = 0; i + sizeof kPackageMark < n; ++i) {
        const BYTE length = bytes[i + sizeof kPackageMark];
        if (std::memcmp(bytes + i, kPackageMark, sizeof kPackageMark) == 0 && (length == 0x80 || length == 0x40)) {
            // The ninth byte of the mark is already the header's first byte, so the header starts
            // 8 bytes after the match: a mark at 20 gives offset 28.
            m_headerOffset = i + 8;
            Seek(LONGLONG(m_headerOffset), begin);
            return;
        }
    }
}

// Recomputes size and sum from the bytes actually behind the header, and takes a new title when a
// source is named. The fields change in memory first and reach the file through WriteHeader, so a
// failure before that leaves the file as it was.
bool CTq3File::Restamp(const CString& source)
{
    try {
        const ULONGLONG length = GetLength();
        const UINT headerLength = HeaderLength();
        // Without this test the unsigned subtraction below would wrap to a huge body length for a
        // file shorter than its header.
        if (length < m_headerOffset + headerLength)
            return false;
        const ULONGLONG body = length - m_headerOffset - headerLength;
        if (body > kMaxBodyBytes)
            return false;
        std::unique_ptr<BYTE[]> data(new (std::nothrow) BYTE[size_t(body) + 1]);
        if (!data)
            return false;
        Seek(LONGLONG(m_headerOffset + headerLength), begin);
        if (Read(data.get(), UINT(body)) != body)
            return false;
        SetHeaderDword(m_header, 16, DWORD(body));
        SetHeaderWord(m_header, 14, ByteSum(data.get(), size_t(body)));
        if (!source.IsEmpty()) {
            // Nothing is read from the source. Opening it throws when it cannot be opened, which
            // ends the restamp with false before the title is touched.
            CFile src(source, modeRead | typeBinary);
            const std::string title = vx::ToAnsi(GetFileTitleBeforeLastDot(source).View());
            std::memset(m_header + 32, 0, 16);
            // At most 15 of the 16 bytes are filled, so a 20-byte title is cut and the last byte
            // stays zero as terminator.
            std::memcpy(m_header + 32, title.data(), std::min<size_t>(title.size(), 15));
            if (title.size() >= 15 && vx::IsLeadByte(GetAnsiCodePage(), m_header[32 + 14]))
                m_header[32 + 14] = 0;
        }
    } catch (const CFileException&) {
        return false;
    }
    return WriteHeader() != FALSE;
}

// Writes the header twice: the first write gives the file a new modification time, which is then
// put into bytes 20 to 27 and written with the second. If the time cannot be read, those bytes
// keep their former value.
BOOL CTq3File::WriteHeader()
{
    try {
        SeekHeader();
        Write(m_header, HeaderLength());
        Flush();
        FILETIME written{};
        if (vx::GetLastWriteTime(std::u16string_view(GetFilePath()), written)) {
            SetHeaderDword(m_header, 20, written.dwLowDateTime);
            SetHeaderDword(m_header, 24, written.dwHighDateTime);
        }
        SeekHeader();
        Write(m_header, HeaderLength());
        Flush();
        return TRUE;
    } catch (const CFileException&) {
        return FALSE;
    }
}

// Adds up everything from the end of the header to the end of the file, not just the announced
// body length. The caller's variable receives the computed sum even when it differs from the
// stored one, but is left alone when the body cannot be read.
bool CTq3File::VerifySum(WORD* out)
{
    try {
        const ULONGLONG length = GetLength();
        const ULONGLONG start = m_headerOffset + HeaderLength();
        if (start >= length && BodyLength() != 0)
            return false;
        const ULONGLONG body = length - start;
        if (body > kMaxBodyBytes)
            return false;
        std::unique_ptr<BYTE[]> data(new (std::nothrow) BYTE[size_t(body) + 1]);
        if (!data)
            return false;
        Seek(LONGLONG(start), begin);
        if (Read(data.get(), UINT(body)) != body)
            return false;
        const WORD sum = ByteSum(data.get(), size_t(body));
        if (out)
            *out = sum;
        return sum == Sum();
    } catch (const CFileException&) {
        return false;
    }
}

bool CTq3File::HoldsAnnouncedBody()
{
    try {
        const ULONGLONG length = GetLength();
        const ULONGLONG end = m_headerOffset + HeaderLength() + BodyLength();
        // A package may carry more data behind the body, a plain file may not. With a 64-byte
        // header and a body of 1000, a plain file must have exactly 1064 bytes; a package with its
        // header at 28 needs at least 1092.
        return m_package ? length >= end : length == end;
    } catch (const CFileException&) {
        return false;
    }
}

bool IsWholeTransferFile(const CString& path)
{
    try {
        CTq3File file(path, CFile::modeRead | CFile::typeBinary);
        // Stricter than HoldsAnnouncedBody, since packages must match exactly here as well. The
        // cheap length test comes before the sum, which reads the whole body.
        if (file.GetLength() != file.HeaderOffset() + file.HeaderLength() + file.BodyLength())
            return false;
        WORD sum = 0;
        return file.VerifySum(&sum);
    } catch (const CFileException&) {
        return false;
    }
}

// ---- CTdxFile

CTdxFile::CTdxFile(const CString& path) : CMyIniFile(path) {}

void CTdxFile::WriteProfile(const CString& key, const CString& value) { WriteIniString(u"Profile", key, value); }

CString CTdxFile::GetTemplate(const CString& key)
{
    CString value;
    GetIniString(u"Template", key, value);
    return value;
}

void CTdxFile::WriteTemplate(const CString& key, const CString& value) { WriteIniString(u"Template", key, value); }

void CTdxFile::WriteProfileHeader()
{
    WriteProfile(u"FormatVersion", u"0.10");
    CString language;
    // Four hexadecimal digits with leading zeros, so a locale id of 0x409 is written as 0409.
    language.Format(u"%04X", unsigned(GetUserDefaultLCID()));
    WriteProfile(u"LanguageID", language);
    // IsLinkTdx recognises our own files by this value, so the two texts must stay the same.
    WriteProfile(u"ProductName", u"Vellix PC-Link");
    SYSTEMTIME now{};
    GetLocalTime(&now);
    CString date;
    date.Format(u"%04d/%02d/%02d", int(now.wYear), int(now.wMonth), int(now.wDay));
    WriteProfile(u"Create", date);
    WriteProfile(u"Update", date);
    CString copyright;
    copyright.Format(u"Copyright (C) Quillon Industries, Ltd. %d", int(now.wYear));
    WriteProfile(u"Copyright", copyright);
    FlushIniFile();
}

bool CTdxFile::IsLinkTdx(const CString& path)
{
    if (GetFileExtensionWithDotLower(path) != u".tdx")
        return false;
    WCHAR buffer[260] = {};
    const DWORD n = GetPrivateProfileStringW(u"Profile", u"ProductName", u"", buffer, 260, path.GetString());
    // A value that fills the buffer this far may have been cut off by the read, so it is taken as
    // foreign rather than compared.
    if (n >= 258)
        return false;
    return CString(buffer).CompareNoCase(u"Vellix PC-Link") == 0;
}

// ---- CMsqFile

namespace {

CString MsgSection(int n)
{
    CString section;
    section.Format(u"MsgData%d", n);
    return section;
}

} // namespace

CMsqFile::CMsqFile(const CString& path) : CTdxFile(path) {}

// -1 stands for a missing value, so a stored -1 cannot be told apart from it.
int CMsqFile::GetMessageValue(const CString& key)
{
    int value = -1;
    return GetIniInt(u"Message", key, value) ? value : -1;
}

void CMsqFile::WriteMessageValue(const CString& key, const CString& value) { WriteIniString(u"Message", key, value); }

CString CMsqFile::GetMsgData(int n, const CString& key)
{
    CString value;
    GetIniString(MsgSection(n), key, value);
    return value;
}

void CMsqFile::WriteMsgData(int n, const CString& key, const CString& value) { WriteIniString(MsgSection(n), key, value); }

void CMsqFile::WriteMsgDataInt(int n, const CString& key, int value)
{
    CString text;
    text.Format(u"%d", value);
    WriteIniString(MsgSection(n), key, text);
}

// ---- kinds and names

WORD KindFromExtension(const CString& extension)
{
    // Works on a lower-case copy and expects the extension without its dot; ".csv" would give 0.
    // The label and tq3 extensions also give 0 here, because CheckTransferFile deals with them
    // before it calls this.
    CString e = extension;
    e.MakeLower();
    if (e == u"tdx") return kKindTdx;
    if (e == u"csv") return kKindCsv;
    if (e == u"bmp") return kKindBmp;
    if (e == u"msq") return kKindMsq;
    if (e == u"qpk") return kKindQpk;
    if (e == u"bin") return kKindBin;
    return 0;
}

// A tq3 file states its kind in its header, so it has to be opened; the other kinds follow from
// the extension alone. Label files count as tdx. 0 means unknown, and also a tq3 file that cannot
// be read.
WORD CheckTransferFile(const CString& path)
{
    const CString ext = GetFileExtensionLower(path);
    if (ext.IsEmpty())
        return 0;
    if (ext == u"lbl" || ext == u"lbx")
        return kKindTdx;
    if (ext == u"tq3") {
        try {
            CTq3File file(path, CFile::modeRead | CFile::typeBinary);
            return file.Kind();
        } catch (const CFileException&) {
            return 0;
        }
    }
    return KindFromExtension(ext);
}

WORD GetTq3PrinterId(const CString& path)
{
    try {
        CTq3File file(path, CFile::modeRead | CFile::typeBinary);
        return file.PrinterId();
    } catch (const CFileException&) {
        return 0;
    }
}

WORD GetTq3Kind(CTq3File& file) { return file.Kind(); }

// The index is the high byte of a kind. Values outside the table fall back to 1130 instead of
// reading past it: 13 gives 1051, 14 gives 1130.
UINT KindNameId(int index)
{
    static const UINT ids[14] = {1130, 1131, 1132, 1133, 1134, 1135, 1136, 1137, 1138, 1139, 1130, 1141, 1050, 1051};
    return index >= 0 && index < 14 ? ids[index] : 1130;
}

CString GetTq3KindText(const CString& path)
{
    try {
        CTq3File file(path, CFile::modeRead | CFile::typeBinary);
        return Load(KindNameId(file.Header()[7]));
    } catch (const CFileException&) {
        return CString();
    }
}

CString GetKindTextByExtension(const CString& path)
{
    const CString ext = GetFileExtensionLower(path);
    if (ext == u"lbl" || ext == u"lbx")
        return Load(kIdsLabelKind);
    // The shift takes the high byte of the kind as the table index; an unknown extension gives
    // kind 0 and so the table's first text.
    return Load(KindNameId(KindFromExtension(ext) >> 8));
}

CString GetFileKindText(const CString& path)
{
    return GetFileExtensionWithDotLower(path) == u".tq3" ? GetTq3KindText(path) : GetKindTextByExtension(path);
}

CString GetTransferAttrText(int attribute) { return Load(attribute == 2 ? kIdsAttrSupported : kIdsAttrNone); }

// A tq3 file must carry the printer's own id, while the other kinds need the converter's consent
// for that printer. A tdx file has to pass both tests, and a label file is judged as a tdx without
// an id check. Other extensions are refused.
bool CheckTemplateFile(WORD printerId, const CString& path)
{
    const CString ext = GetFileExtensionLower(path);
    if (ext == u"tq3")
        return GetTq3PrinterId(path) == printerId;
    if (ext == u"tdx" || ext == u"csv" || ext == u"bmp" || ext == u"msq" || ext == u"bin") {
        if (!IsKindSupportedForPrinter(printerId, ext))
            return false;
        if (ext != u"tdx")
            return true;
        CTdxFile tdx(path);
        CString hex;
        // The id is compared as text without leading zeros and regardless of case: for printer
        // 0x20AF a file with 20AF or 20af matches, one with 020AF does not.
        hex.Format(u"%x", unsigned(printerId));
        return tdx.GetPrinterID().CompareNoCase(hex.GetString()) == 0;
    }
    if (ext == u"lbl" || ext == u"lbx")
        return IsKindSupportedForPrinter(printerId, u"tdx");
    return false;
}

// ---- sizes and times

ULONGLONG GetFileSizeBytes(const CString& path)
{
    struct stat st{};
    // Folders and other things that are no regular file give 0, as does a missing path, so 0 does
    // not prove that an empty file exists.
    if (::stat(Native(path).c_str(), &st) != 0 || !S_ISREG(st.st_mode))
        return 0;
    return ULONGLONG(st.st_size);
}

DWORD GetFileSizeKB(const CString& path)
{
    const ULONGLONG n = GetFileSizeBytes(path);
    // Rounds down but shows at least 1: 500 and 2047 bytes both give 1, 2048 gives 2. A missing
    // file gives 1 as well.
    return n > 1023 ? DWORD(n >> 10) : 1;
}

CString FormatFileSizeKB(const CString& path)
{
    CString format = Load(kIdsSizeKB);
    if (format.IsEmpty())
        format = u"%dKB";
    CString text;
    text.Format(format.GetString(), int(GetFileSizeKB(path)));
    return text.Left(15);
}

// When the file's time cannot be read, the text is empty and the caller's date stays untouched.
// Otherwise the time is converted to local time before it is shown.
CString GetFileTimeText(const CString& path, DATE* out)
{
    FILETIME ft{};
    if (!vx::GetLastWriteTime(std::u16string_view(path), ft))
        return CString();
    FILETIME local{};
    SYSTEMTIME st{};
    COleDateTime value;
    if (FileTimeToLocalFileTime(&ft, &local) && FileTimeToSystemTime(&local, &st))
        value = COleDateTime(st.wYear, st.wMonth, st.wDay, st.wHour, st.wMinute, st.wSecond);
    else
        value = COleDateTime(0, 0, 0, -1, -1, -1);
    if (out)
        *out = DATE(value);
    CString text;
    text.Format(u"%04d.%02d.%02d. %02d:%02d:%02d", int(st.wYear), int(st.wMonth), int(st.wDay), int(st.wHour),
                int(st.wMinute), int(st.wSecond));
    return text;
}

int CompareFileTimes(const CString& a, const CString& b)
{
    FILETIME fa{}, fb{};
    // The results are not tested: a time that is not filled in stays zero and so sorts before any
    // real one.
    vx::GetLastWriteTime(std::u16string_view(a), fa);
    vx::GetLastWriteTime(std::u16string_view(b), fb);
    return int(CompareFileTime(&fa, &fb));
}

// Returns false with the path unchanged when it is free, and true when a numbered name had to be
// chosen. The name is only looked up, not reserved, so it can be taken before the caller creates
// the file.
bool MakeNumberedPath(const CString& path, CString& out)
{
    const int slash = std::max(path.ReverseFind(u'/'), path.ReverseFind(u'\\'));
    // Without a separator slash is -1, so the folder becomes empty and the file part is the whole
    // path.
    const CString folder = path.Left(slash + 1);
    const CString file = path.Mid(slash + 1);
    const int dot = file.ReverseFind(u'.');
    const CString name = dot < 0 ? file : file.Left(dot);
    const CString ext = dot < 0 ? CString() : file.Mid(dot);
    CString base = name;
    const int open = name.ReverseFind(u'[');
    if (!name.IsEmpty() && name[name.GetLength() - 1] == u']' && open >= 0) {
        const CString number = name.Mid(open + 1, name.GetLength() - open - 2);
        // A number already in brackets is dropped so that numbers do not pile up: with "a[3].bin"
        // taken, the search starts at "a[1].bin". Brackets whose content converts to 0 belong to
        // the name, so "a[x].bin" leads to "a[x][1].bin".
        if (std::atoi(vx::ToUtf8(number.View()).c_str()) != 0)
            base = name.Left(open);
    }
    if (!vx::IsExistingPath(Native(path))) {
        out = path;
        return false;
    }
    for (int n = 1;; ++n) {
        CString candidate;
        candidate.Format(u"%s%s[%d]%s", folder.GetString(), base.GetString(), n, ext.GetString());
        if (!vx::IsExistingPath(Native(candidate))) {
            out = candidate;
            return true;
        }
    }
}

} // namespace vx::xfer
