// The converter binding: libLcx.so loaded by name, twelve entries bound in their order.
#include "vx/libtransfer/converter.h"
#include "vx/base/pathnames.h"

#include "lcx/lcx.h"
#include "vx/base/codepage.h"
#include "vx/base/datetime.h"
#include "vx/base/file.h"
#include "vx/base/fsutil.h"
#include "vx/contents/helpers.h"
#include "vx/libtransfer/transfer.h"
#include "vx/libtransfer/trfiles.h"
#include "vx/print/models.h"
#include "vx/ui/msgbox.h"
#include "vx/ui/res.h"

#include <dlfcn.h>
#include <unistd.h>

#include <cstdio>
#include <mutex>

namespace vx::xfer {

namespace {

// Keeps the converter library's entry points in one process-wide table and runs the conversions to
// tq3 files and packages through it. Binding fills the table, CnvInitializeForPrinter then records
// a printer id in it, and Convert writes that id into the header of each new tq3 file, so
// initialisation has to come before a conversion. ConvertToPackage takes a tq3 file as it is, or
// first makes a temporary one from another source, and wraps that. Unbinding empties the table,
// and the wrappers answer a null entry with 0, false or an empty string.
struct Binding {
    void* module = nullptr;
    LcxInitializeFn Initialize = nullptr;
    LcxGetLastErrorFn TcGetLastError = nullptr;
    LcxGetKeyInfoFn GetKeyInfo = nullptr;
    LcxQueryInfoFn QueryInfo = nullptr;
    LcxConvertFn CnvTdxToTq3 = nullptr, CnvCsvToTq3 = nullptr, CnvBmpToTq3 = nullptr, CnvMsqToTq3 = nullptr,
                 CnvTq3ToMsq = nullptr, CnvTq3ToQpk = nullptr, CnvTdxToQpk = nullptr, CnvBinToTq3 = nullptr;
    LcxSetAnsiCodePageFn LcxSetAnsiCodePage = nullptr;
    LcxSetClockFn LcxSetClock = nullptr;
    LcxSetConverterFn LcxSetConverter = nullptr;
    // The id of the last Initialize that succeeded; 0 means none, which is why id 0 is never
    // accepted.
    WORD initialised = 0;
};

Binding g_cnv;
std::mutex g_folderMutex;
std::string g_folder;

// A missing symbol leaves the entry null rather than stale, and the callers test for that before
// each use.
template <class F>
bool Resolve(void* module, const char* name, F& entry)
{
    entry = reinterpret_cast<F>(dlsym(module, name));
    return entry != nullptr;
}

// The program's code page and clock go to the converter before it works.
void PassHostSettings()
{
    if (g_cnv.LcxSetAnsiCodePage)
        g_cnv.LcxSetAnsiCodePage(GetAnsiCodePage());
    if (g_cnv.LcxSetClock) {
        FILETIME now{};
        GetSystemTimeAsFileTime(&now);
        // The high half is widened before the shift, since a 32-bit value cannot be shifted by 32.
        // High 1 and low 5 give 4294967301.
        g_cnv.LcxSetClock((long long)(((ULONGLONG)now.dwHighDateTime << 32) | now.dwLowDateTime));
    }
}

// The converter build named by the model file of the printers of this id: two models may share
// the ids their builds take, and the id alone would give both the same build.
std::string ModelConverterFor(WORD id)
{
    // The first printer with this id whose model names a converter wins. Without a list or such a
    // model the result is an empty string.
    const ITransferPrinterList* list = GetTransferManager().PrinterList();
    for (int i = 0; list && i < list->GetCount(); ++i) {
        const TransferPrinterEntry& e = list->GetAt(i);
        if (e.printerId != id || e.driver.IsEmpty())
            continue;
        const std::u16string file = vx::print::FindModelFileForDriver(e.driver.View());
        if (const auto model = file.empty() ? nullptr : vx::print::LoadModelLibrary(file))
            if (!model->Model().converter.empty())
                return vx::ToAnsi(model->Model().converter);
    }
    return {};
}

std::string Native(const CString& path) { return vx::NativePath(path.View()); }

using Member = int (*)(const CString&, const CString&, WORD);

// Compares exactly, so the extension must come in lower case with its dot, as
// GetFileExtensionWithDotLower gives it.
Member MemberOf(const CString& ext)
{
    if (ext == u".tdx") return ConvertTdxToTq3;
    if (ext == u".csv") return ConvertCsvToTq3;
    if (ext == u".bmp") return ConvertBmpToTq3;
    if (ext == u".msq") return ConvertMsqToTq3;
    if (ext == u".bin") return ConvertBinToTq3;
    return nullptr;
}

// 0 stands for both a missing entry and a failed conversion; any other value is the library's own
// answer, handed on unchanged.
int Convert(LcxConvertFn fn, WORD kind, const CString& source, const CString& destination, WORD key)
{
    if (!fn)
        return 0;
    PassHostSettings();
    const int rc = fn(Native(source).c_str(), Native(destination).c_str());
    if (rc == 0)
        return 0;
    try {
        // The setters change only the header copy in memory. Restamp has to come last, as it
        // recomputes length, sum and title and then writes the header. The title comes from the
        // source's name, so a temporary destination name does not end up in it.
        CTq3File file(destination, CFile::modeReadWrite | CFile::typeBinary);
        file.SetKeyNumber(key);
        file.SetKind(kind);
        file.SetPrinterId(g_cnv.initialised);
        file.Restamp(source);
    } catch (const CFileException&) {
        // The converter's answer stands; a header that cannot be re-stamped is its own report.
    }
    return rc;
}

} // namespace

void SetConverterFolder(const std::string& folder)
{
    std::lock_guard g(g_folderMutex);
    g_folder = folder;
}

std::string ConverterFolder()
{
    std::lock_guard g(g_folderMutex);
    return g_folder.empty() ? vx::ProgramFolder() : g_folder;
}

bool BindConverterLibrary()
{
    // Binding again starts from an empty table, so the initialised printer id is lost and must be
    // set anew.
    if (g_cnv.module)
        UnbindConverterLibrary();
    const std::string path = ConverterFolder() + "/" + kConverterLibraryFile;
    // RTLD_NOW makes unresolved symbols fail here instead of at a later call; RTLD_LOCAL keeps the
    // library's symbols out of later lookups by other modules.
    g_cnv.module = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!g_cnv.module)
        return false;
    void* m = g_cnv.module;
    // The &= does not short-circuit, so each entry is tried even after one is missing. The answer
    // is then false, but the module stays loaded with the entries that were found.
    bool all = true;
    all &= Resolve(m, "Initialize", g_cnv.Initialize);
    all &= Resolve(m, "TcGetLastError", g_cnv.TcGetLastError);
    all &= Resolve(m, "GetKeyInfo", g_cnv.GetKeyInfo);
    all &= Resolve(m, "QueryInfo", g_cnv.QueryInfo);
    all &= Resolve(m, "CnvTdxToTq3", g_cnv.CnvTdxToTq3);
    all &= Resolve(m, "CnvCsvToTq3", g_cnv.CnvCsvToTq3);
    all &= Resolve(m, "CnvBmpToTq3", g_cnv.CnvBmpToTq3);
    all &= Resolve(m, "CnvMsqToTq3", g_cnv.CnvMsqToTq3);
    all &= Resolve(m, "CnvTq3ToMsq", g_cnv.CnvTq3ToMsq);
    all &= Resolve(m, "CnvTq3ToQpk", g_cnv.CnvTq3ToQpk);
    all &= Resolve(m, "CnvTdxToQpk", g_cnv.CnvTdxToQpk);
    all &= Resolve(m, "CnvBinToTq3", g_cnv.CnvBinToTq3);
    // The host's settings are our own extension: optional.
    Resolve(m, "LcxSetAnsiCodePage", g_cnv.LcxSetAnsiCodePage);
    Resolve(m, "LcxSetClock", g_cnv.LcxSetClock);
    Resolve(m, "LcxSetConverter", g_cnv.LcxSetConverter);
    return all;
}

void UnbindConverterLibrary()
{
    if (g_cnv.module)
        dlclose(g_cnv.module);
    // The old pointers would lead into unloaded code. The reset also clears the printer id, so the
    // next initialisation is not skipped as already done.
    g_cnv = Binding{};
}

bool IsConverterLoaded() { return g_cnv.module != nullptr; }
WORD InitialisedPrinterId() { return g_cnv.initialised; }

bool CnvInitializeForPrinter(DWORD printerId)
{
    if (!g_cnv.module && (!BindConverterLibrary() || !g_cnv.module))
        return false;
    // Only the low 16 bits count: 0x10000 becomes 0 and is refused.
    const WORD id = WORD(printerId & 0xFFFF);
    if (!g_cnv.Initialize || id == 0)
        return false;
    if (id == g_cnv.initialised)
        return true;
    // Four hex digits and the terminator fit: id 0x2A5 is passed as "02a5".
    char code[8];
    std::snprintf(code, sizeof code, "%04x", unsigned(id));
    PassHostSettings();
    // The build is chosen before Initialize runs, and an empty name is passed too when no model
    // gives one.
    if (g_cnv.LcxSetConverter)
        g_cnv.LcxSetConverter(ModelConverterFor(id).c_str());
    if (g_cnv.Initialize(code) == 0) {
        // After a failure the former id is forgotten as well, so asking for that printer again
        // runs Initialize instead of returning early.
        g_cnv.initialised = 0;
        return false;
    }
    g_cnv.initialised = id;
    return true;
}

int CnvGetLastError() { return g_cnv.TcGetLastError ? g_cnv.TcGetLastError() : 0; }

CString CnvGetKeyName(unsigned index, unsigned kind)
{
    if (!g_cnv.GetKeyInfo)
        return CString();
    char buffer[260] = {};
    unsigned count = 0;
    g_cnv.GetKeyInfo(index, kind, buffer, &count);
    // Ends the text inside the buffer even if the library filled all 260 bytes.
    buffer[259] = 0;
    return CString(vx::FromAnsi(buffer).c_str());
}

unsigned CnvGetKeyCount(unsigned kind)
{
    unsigned count = 0;
    // The null buffer asks for the count alone; it stays 0 if the library does not set it.
    if (g_cnv.GetKeyInfo)
        g_cnv.GetKeyInfo(0, kind, nullptr, &count);
    return count;
}

bool CnvGetKeyInfo(unsigned kind)
{
    if (!g_cnv.GetKeyInfo)
        return false;
    char buffer[260] = {};
    unsigned count = 0;
    return g_cnv.GetKeyInfo(0, kind, buffer, &count) != 0;
}

// Without a library the answer is 0, which the yes-or-no queries below read as no.
int CnvQueryInfo(int type, int value) { return g_cnv.QueryInfo ? g_cnv.QueryInfo(type, value, 0) : 0; }
bool CnvIsKindSupported(unsigned kind) { return CnvQueryInfo(1, int(kind)) > 0; }
int CnvGetLimit(int value) { return CnvQueryInfo(3, value); }
bool CnvSupportsOption(int value) { return CnvQueryInfo(4, value) > 0; }
bool CnvSetLanguage(char digit) { return CnvQueryInfo(6, digit) > 0; }
bool CnvAllowsMultiFilePackage() { return CnvQueryInfo(8, 0) > 0; }

int ConvertTdxToTq3(const CString& s, const CString& d, WORD key) { return Convert(g_cnv.CnvTdxToTq3, kKindTdx, s, d, key); }
int ConvertCsvToTq3(const CString& s, const CString& d, WORD key) { return Convert(g_cnv.CnvCsvToTq3, kKindCsv, s, d, key); }
int ConvertBmpToTq3(const CString& s, const CString& d, WORD key) { return Convert(g_cnv.CnvBmpToTq3, kKindBmp, s, d, key); }
int ConvertMsqToTq3(const CString& s, const CString& d, WORD key) { return Convert(g_cnv.CnvMsqToTq3, kKindMsq, s, d, key); }
int ConvertBinToTq3(const CString& s, const CString& d, WORD key) { return Convert(g_cnv.CnvBinToTq3, kKindBin, s, d, key); }

// Writes no header afterwards, unlike Convert, so ConvertToPackage settles the key in the tq3 file
// first.
int ConvertTq3ToQpk(const CString& source, const CString& destination)
{
    if (!g_cnv.CnvTq3ToQpk)
        return 0;
    PassHostSettings();
    return g_cnv.CnvTq3ToQpk(Native(source).c_str(), Native(destination).c_str());
}

char ConversionLanguageDigit()
{
    const BYTE b = LastTransferStatus().Byte(5);
    // The range is wider than the ten digits and the byte is passed on as it is: 0x32 gives '2',
    // 0x3F gives '?'.
    if (b >= 0x30 && b <= 0x3F)
        return char(b);
    const vx::ResourceLibrary* lib = vx::CurrentResourceLibrary();
    if (!lib || lib->Path().empty())
        return 0;
    const auto* translations = lib->FindTranslations();
    const WORD language = translations && !translations->empty() ? translations->front().first : 0;
    // Language 1041 gives '1' and 2052 gives '2'; any other, or no translation at all, gives the
    // character '0', which is not the 0 that stops a conversion.
    return language == 1041 ? '1' : language == 2052 ? '2' : '0';
}

int ConvertByExtension(const CString& source, const CString& destination, WORD key)
{
    const char digit = ConversionLanguageDigit();
    if (!digit)
        return 0;
    // Has to precede the conversion; its answer is not checked, so a refused language does not
    // stop the work.
    CnvSetLanguage(digit);
    const Member member = MemberOf(GetFileExtensionWithDotLower(source));
    return member ? member(source, destination, key) : 0;
}

int ConvertToPackage(const CString& source, const CString& destination, WORD key, bool refuseUnkeyed, bool restamp)
{
    const char digit = ConversionLanguageDigit();
    if (!digit)
        return 0;
    CnvSetLanguage(digit);
    const CString ext = GetFileExtensionWithDotLower(source);
    CString work;
    bool temporary = false;
    if (ext == u".tq3") {
        // The work file is the caller's own file here, so a new key is written into the source
        // itself.
        work = source;
        if (restamp) {
            try {
                CTq3File file(source, CFile::modeReadWrite | CFile::typeBinary);
                // Only kinds the converter has key information for get the key. WriteHeader, not
                // Restamp, is used because the body and title have not changed.
                if (CnvGetKeyInfo(file.Kind())) {
                    file.SetKeyNumber(key);
                    file.WriteHeader();
                }
            } catch (const CFileException&) {
                return 0;
            }
        }
    } else if (ext == u".tdx" || ext == u".csv" || ext == u".bmp" || ext == u".msq") {
        const std::string folder = vx::UserTempFolder();
        std::string pattern = folder + "/trXXXXXX";
        // mkstemp creates the file and puts its real name into pattern; the descriptor is closed
        // at once because the converter works by path.
        const int fd = mkstemp(pattern.data());
        if (fd < 0)
            return 0;
        ::close(fd);
        work = CString(vx::WidePath(pattern).c_str());
        temporary = true;
        if (!MemberOf(ext)(source, work, key)) {
            ::unlink(pattern.c_str());
            return 0;
        }
    } else {
        // Other extensions end here, .bin among them, though ConvertByExtension does take it.
        return 0;
    }
    // Deletes only a temporary file, never the caller's tq3; each exit from here on has to call
    // it.
    auto dropWork = [&] {
        if (temporary)
            ::unlink(Native(work).c_str());
    };
    std::string title;
    WORD fileKey = 0, kind = 0;
    try {
        // The block closes the file before the packaging opens it by name.
        CTq3File file(work, CFile::modeRead | CFile::typeBinary);
        title = file.Title();
        fileKey = file.KeyNumber();
        kind = file.Kind();
    } catch (const CFileException&) {
        dropWork();
        return 0;
    }
    // Key 0 means no key was given, which matters only for kinds that take one; the user is told
    // the file's title.
    if (refuseUnkeyed && fileKey == 0 && CnvGetKeyInfo(kind)) {
        CString text = vx::LoadStringOrEmpty(kIdsNoKeyNumber);
        text += u"\r\n<";
        text += CString(vx::FromAnsi(title).c_str());
        text += u">";
        vx::contents::RtlMessageBox(text, MB_OK);
        dropWork();
        return 0;
    }
    const int rc = ConvertTq3ToQpk(work, destination);
    dropWork();
    return rc;
}

// Codes without a case of their own, 0 included, get the "not found" text.
UINT ConverterErrorMessageId(int code)
{
    switch (code) {
    case 11: return kIdsOtherModel;
    case 15: return kIdsLimit15;
    case 16: return kIdsLimit16;
    case 17: return kIdsLimit17;
    default: return kIdsNotFound;
    }
}

void ReportConverterError(const CString& path)
{
    const CString message = vx::LoadStringOrEmpty(ConverterErrorMessageId(CnvGetLastError()));
    if (message.IsEmpty())
        return;
    CString title = GetFileTitleBeforeLastDot(path);
    // Leading tildes are dropped from the shown name: "~~abc" is reported as "abc".
    while (!title.IsEmpty() && title[0] == u'~')
        title = title.Mid(1);
    CString text;
    text.Format(u"%s\n<%s>", message.GetString(), title.GetString());
    vx::contents::RtlMessageBox(text, MB_OK);
}

} // namespace vx::xfer
