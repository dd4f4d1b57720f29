// The files and records of printer transfers: the tq3 transfer file with its header, the
// template description and message files, the printer's status record and file headers, and
// the small file operations of the transfer engine.
#pragma once

#include "vx/base/cstring.h"
#include "vx/base/file.h"
#include "vx/base/types.h"
#include "vx/contents/helpers.h"

#include <cstdint>
#include <vector>

namespace vx::xfer {

// Data kinds; the high byte indexes the kind-name table.
constexpr WORD kKindTdx = 0x100;
constexpr WORD kKindCsv = 0x200;
constexpr WORD kKindBmp = 0x800;
constexpr WORD kKindMsq = 0x900;
constexpr WORD kKindQpk = 0xA00;
constexpr WORD kKindBin = 0xB00;

// The largest body a transfer file may announce.
constexpr DWORD kMaxBodyBytes = DWORD(1) << 30;

// String ids of the transfer texts.
constexpr UINT kIdsNotFound = 1912;
constexpr UINT kIdsOtherModel = 1920;
constexpr UINT kIdsLimit15 = 1930;
constexpr UINT kIdsLimit16 = 1931;
constexpr UINT kIdsLimit17 = 1934;
constexpr UINT kIdsWrongPrinterFile = 1917;
constexpr UINT kIdsNoPrinterInfo = 1919;
constexpr UINT kIdsNoAnswer = 10312;
constexpr UINT kIdsTransferDone = 10313;
constexpr UINT kIdsTransferCancelled = 10314;
constexpr UINT kIdsTransferFailed = 10315;
constexpr UINT kIdsNoKeyNumber = 10306;
constexpr UINT kIdsNumberTaken = 10318;
constexpr UINT kIdsLabelKind = 10015;
constexpr UINT kIdsWorkFolder = 11052;
constexpr UINT kIdsSizeKB = 11053;
constexpr UINT kIdsAttrNone = 1050;
constexpr UINT kIdsAttrSupported = 1051;

// The printer's 32-byte transfer status, as eight words.
struct tagVxTrStatus {
    DWORD words[8] = {};
};
class CTrStatus : public tagVxTrStatus {
public:
    CTrStatus() = default;
    explicit CTrStatus(const DWORD (&w)[8]);
    explicit CTrStatus(const BYTE* bytes32);
    virtual ~CTrStatus() = default;
    BYTE Byte(int i) const { return reinterpret_cast<const BYTE*>(words)[i]; }
    WORD PrinterId() const { return WORD(Byte(3) | Byte(4) << 8); }
    DWORD CancelThreshold() const { return words[6]; }
};

// A transfer file header (128 bytes), as thirty-two words.
struct tagVxTrFileHeader {
    DWORD words[32] = {};
};
class CTrFileHeader : public tagVxTrFileHeader {
public:
    CTrFileHeader() = default;
    explicit CTrFileHeader(const BYTE* bytes, size_t length = 128);
    virtual ~CTrFileHeader() = default;
    BYTE* Bytes() { return reinterpret_cast<BYTE*>(words); }
    const BYTE* Bytes() const { return reinterpret_cast<const BYTE*>(words); }
};

// A file to back up, or found in a backup folder.
struct tagFILELISTITEM {
    char szFileName[260] = {};
    BYTE header[128] = {};
};

// Header fields (little-endian) of a header copy.
WORD HeaderWord(const BYTE* h, int at);
DWORD HeaderDword(const BYTE* h, int at);
void SetHeaderWord(BYTE* h, int at, WORD v);
void SetHeaderDword(BYTE* h, int at, DWORD v);
// The title field (bytes 32-47) up to its first zero, as ANSI bytes.
std::string HeaderTitle(const BYTE* h);
// The 16-bit wrapping sum of the bytes.
WORD ByteSum(const BYTE* data, size_t length);

// A tq3 transfer file (or a qpk package holding one). A header length byte other than 64 or
// 128 is refused at the open (CFileException, badSeek).
class CTq3File : public CFile {
public:
    CTq3File(const CString& path, UINT openFlags);
    ~CTq3File() override = default;

    void InitHeader();
    void SetPrinterId(WORD id) { SetHeaderWord(m_header, 2, id); }
    void SetKind(WORD kind) { SetHeaderWord(m_header, 6, kind); }
    void SetKeyNumber(WORD key) { SetHeaderWord(m_header, 12, key); }
    void SetHeader(const BYTE* header128);
    WORD PrinterId() const { return HeaderWord(m_header, 2); }
    WORD Kind() const { return HeaderWord(m_header, 6); }
    WORD KeyNumber() const { return HeaderWord(m_header, 12); }
    WORD Sum() const { return HeaderWord(m_header, 14); }
    DWORD BodyLength() const { return HeaderDword(m_header, 16); }
    UINT HeaderLength() const { return m_header[1]; }
    std::string Title() const { return HeaderTitle(m_header); }
    const BYTE* Header() const { return m_header; }
    BYTE* Header() { return m_header; }
    bool IsPackage() const { return m_package; }

    void SeekHeader();
    // Body length, sum and title (from the source's name) recomputed, then the header written.
    bool Restamp(const CString& source);
    BOOL WriteHeader();
    // Whether the body's sum equals the header's; the sum found goes to out.
    bool VerifySum(WORD* out);
    // Where the header starts (0 for a plain tq3 file).
    ULONGLONG HeaderOffset() const { return m_headerOffset; }
    // Whether the file holds the body its header announces: exactly for a tq3 file; for a
    // package at least, as it may carry the length again, padding or further files.
    bool HoldsAnnouncedBody();

private:
    void ReadHeader();
    BYTE m_header[128] = {};
    bool m_package = false;
    ULONGLONG m_headerOffset = 0;
};

// Template description: sections "Profile" and "Template".
class CTdxFile : public vx::contents::CMyIniFile {
public:
    explicit CTdxFile(const CString& path);
    ~CTdxFile() override = default;
    void WriteProfile(const CString& key, const CString& value);
    CString GetTemplate(const CString& key);
    void WriteTemplate(const CString& key, const CString& value);
    CString GetPrinterID() { return GetTemplate(u"PrinterID"); }
    void WriteProfileHeader();
    static bool IsLinkTdx(const CString& path);
};

// Message file: "Profile" as a template description, "Message" and one "MsgData%d" per
// message number (from 1).
class CMsqFile : public CTdxFile {
public:
    explicit CMsqFile(const CString& path);
    ~CMsqFile() override = default;
    // A "Message" value as a number; -1 when missing or not a number.
    int GetMessageValue(const CString& key);
    void WriteMessageValue(const CString& key, const CString& value);
    CString GetMsgData(int n, const CString& key);
    void WriteMsgData(int n, const CString& key, const CString& value);
    void WriteMsgDataInt(int n, const CString& key, int value);

    // The message file dialog's side: the number of messages, and each message's display
    // text, print text and selection.
    int GetMaxUserMsgNum() { return GetMessageValue(u"MaxUserMsgNum"); }
    CString GetDispMsg(int n) { return GetMsgData(n, u"DispMsg"); }
    CString GetPrintMsg(int n) { return GetMsgData(n, u"PrintMsg"); }
    void WriteDispMsg(int n, const CString& text) { WriteMsgData(n, u"DispMsg", text); }
    void WritePrintMsg(int n, const CString& text) { WriteMsgData(n, u"PrintMsg", text); }
    void WriteSelected(int n, int value) { WriteMsgDataInt(n, u"Selected", value); }
};

// A transfer file that holds its whole body: the length its header gives, and the sum.
bool IsWholeTransferFile(const CString& path);

// Kinds, names and checks.
WORD KindFromExtension(const CString& extensionWithoutDot);
WORD CheckTransferFile(const CString& path);
WORD GetTq3PrinterId(const CString& path);
WORD GetTq3Kind(CTq3File& file);
CString GetTq3KindText(const CString& path);
// The kind-name string id of a high byte (0-13).
UINT KindNameId(int index);
CString GetKindTextByExtension(const CString& path);
CString GetFileKindText(const CString& path);
CString GetTransferAttrText(int attribute);
bool CheckTemplateFile(WORD printerId, const CString& path);

// Sizes and times.
ULONGLONG GetFileSizeBytes(const CString& path);
DWORD GetFileSizeKB(const CString& path);
CString FormatFileSizeKB(const CString& path);
CString GetFileTimeText(const CString& path, DATE* out = nullptr);
int CompareFileTimes(const CString& a, const CString& b);
bool MakeNumberedPath(const CString& path, CString& out);

} // namespace vx::xfer
