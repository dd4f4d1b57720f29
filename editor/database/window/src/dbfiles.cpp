// File kinds, the database open dialog and the editing-mode dialog.
#include "vx/dbwindow/dbfiles.h"

#include "vx/base/fsutil.h"
#include "vx/ui/res.h"

#include <cstdio>
#include <cstring>
#include <sys/stat.h>
#include <unistd.h>

namespace vx::dbwindow {

BOOL IsSQLiteFile(const CString& path)
{
    // fopen would wait on a FIFO for a writer.
    const std::string native = vx::NativePath(path.View());
    if (vx::CheckReadableFile(native, UINT64_MAX) != vx::FileCheck::Ok)
        return FALSE;
    std::FILE* f = std::fopen(native.c_str(), "rb");
    if (!f)
        return FALSE;
    char header[16] = {};
    // The literal has 15 characters and its terminating zero, and the file header has that zero
    // too, so all 16 bytes count. A shorter file, an empty one included, is FALSE.
    const bool ok = std::fread(header, 1, 16, f) == 16 && std::memcmp(header, "SQLite format 3", 16) == 0;
    std::fclose(f);
    return ok;
}

// The kind is an extension without its dot. It is passed by value, so lowering it leaves the
// caller's text alone.
BOOL KindHoldsTables(CString kind)
{
    kind.MakeLower();
    return kind == u"mdb" || kind == u"xls" || kind == u"accdb" || kind == u"xlsx" || kind == u"html" || kind == u"htm";
}

BOOL IsTextSourceKind(CString kind)
{
    kind.MakeLower();
    return kind == u"csv" || kind == u"txt" || kind == u"xml";
}

} // namespace vx::dbwindow

using namespace vx::dbwindow;

namespace {

// The filter entries 0-4 of the provider's table.
const UINT kClassicFilters[] = {11774, 11775, 11776, 11777, 11779};
// Order matters: GetDatabaseFileType returns the position in this table, and both tables must keep
// the same meaning per position. Entries 3 and 4 are shared.
const UINT kNewerFilters[] = {11780, 11781, 11782, 11777, 11779};

const UINT* FilterTable() { return IsNewAccessProviderRegistered() ? kNewerFilters : kClassicFilters; }

// The patterns of a filter string: its second "|"-separated part.
CString FilterPatterns(UINT id)
{
    // A string such as "Text|*.csv;*.txt|" gives "*.csv;*.txt". The closing bar may be missing;
    // without a first bar there are no patterns.
    const CString text = vx::LoadStringOrEmpty(id);
    const int bar = text.Find(u'|');
    if (bar < 0)
        return CString();
    CString rest = text.Mid(bar + 1);
    const int end = rest.Find(u'|');
    return end < 0 ? rest : rest.Left(end);
}

} // namespace

BOOL IsNewAccessProviderRegistered()
{
    // The newer provider's kinds (.accdb, .xlsx) are read by this system's own readers.
    return TRUE;
}

// Gives the first filter entry, 1 to 4, that has a pattern with the file's extension, or -1. Entry
// 0 is not searched.
int GetDatabaseFileType(const CString& path)
{
    const CString ext = FileExtension(path);
    if (ext.IsEmpty())
        return -1;
    const UINT* table = FilterTable();
    for (int entry = 1; entry <= 4; ++entry) {
        const CString patterns = FilterPatterns(table[entry]);
        int start = 0;
        // Runs one step past the end so that the last pattern is cut too. In "*.mdb;*.accdb" the
        // cuts fall at 5 and at 13, the length. Empty pieces have no dot and match nothing.
        for (int i = 0; i <= patterns.GetLength(); ++i) {
            if (i < patterns.GetLength() && patterns[i] != u';')
                continue;
            CString pattern = patterns.Mid(start, i - start);
            pattern.Trim();
            start = i + 1;
            const int dot = pattern.ReverseFind(u'.');
            if (dot >= 0 && pattern.Mid(dot + 1).CompareNoCase(ext) == 0)
                return entry;
        }
    }
    return -1;
}

BOOL IsPlainTextFileName(const CString& path, BOOL withCsv)
{
    const CString ext = FileExtension(path);
    return ext.CompareNoCase(u"txt") == 0 || ext.CompareNoCase(u"prn") == 0 ||
           (withCsv && ext.CompareNoCase(u"csv") == 0);
}

// Passes only for a listed extension on a regular file that may be written and has the SQLite
// header. The extension alone proves nothing: an .mdb in Jet format fails the last test.
BOOL IsDatabaseFileWritable(const CString& path)
{
    const CString ext = FileExtension(path);
    if (!HasFileExtension(path))
        return FALSE;
    if (ext.CompareNoCase(u"mdb") != 0 && ext.CompareNoCase(u"idx") != 0 && ext.CompareNoCase(u"xls") != 0 &&
        ext.CompareNoCase(u"accdb") != 0)
        return FALSE;
    const std::string native = vx::NativePath(path.View());
    struct stat st {};
    // The mode bits are tested besides access() because access() grants root writing even to a
    // file with no write bit set.
    if (::stat(native.c_str(), &st) != 0 || !S_ISREG(st.st_mode) || (st.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0 ||
        ::access(native.c_str(), W_OK) != 0)
        return FALSE;
    // Only the engine's own files can be written; Jet files and workbooks are read only.
    return IsSQLiteFile(path);
}

// Callers use this to drop a feature whose dialog is absent; with no resource library loaded the
// answer is FALSE.
BOOL IsDialogResourcePresent(UINT id)
{
    const vx::ResourceLibrary* lib = vx::CurrentResourceLibrary();
    return lib && lib->FindDialog(id) ? TRUE : FALSE;
}

CString BuildDatabaseFilter()
{
    CString filter;
    const UINT* table = FilterTable();
    // Joined without anything between, so each string has to bring its own "|" separators, the
    // closing one included. An empty string would shift the filter indexes after it.
    for (int i = 0; i < 5; ++i)
        filter += vx::LoadStringOrEmpty(table[i]);
    return filter;
}

// ---- CDBFileDialog

CDBFileDialog::CDBFileDialog(BOOL bOpenFileDialog, BOOL headerOption, LPCTSTR lpszDefExt, LPCTSTR lpszFileName,
                             DWORD dwFlags, LPCTSTR lpszFilter, CWnd* pParentWnd)
    : CFileDialog(bOpenFileDialog, lpszDefExt, lpszFileName, dwFlags, lpszFilter, pParentWnd),
      m_bHeaderOption(headerOption && IsDialogResourcePresent(IDD_DB_FILE_OPTIONS))
{
}

void CDBFileDialog::OnTypeChange(int filterIndex)
{
    // Entry 1 (index 2, counted from 1) is the Access filter.
    m_bHeaderEnabled = filterIndex != 2;
}

// ---- CDBModeDlg

CDBModeDlg::CDBModeDlg(CWnd* pParent) : CDialogHelp(IDD_DB_MODE, pParent) {}

BOOL CDBModeDlg::OnInitDialog()
{
    CDialogHelp::OnInitDialog();
    // Only the button is set here, not m_nMode, so m_nMode has to start as 1 for an untouched
    // dialog to return what it shows.
    CheckRadioButton(IDC_DB_MODE_READONLY, IDC_DB_MODE_ORIGINAL, IDC_DB_MODE_READONLY);
    if (m_bHideCopyChoice) {
        for (UINT id : {IDC_DB_MODE_COPY, IDC_DB_MODE_COPY_NOTE})
            if (CWnd* w = GetDlgItem(int(id)))
                w->ShowWindow(SW_HIDE);
    }
    return TRUE;
}

// Each click stores the mode at once, in the numbers ChooseConnectMode returns: 0 the original, 1
// read only, 2 a copy. A cancelled dialog does not count, since the caller returns -1 then.
BOOL CDBModeDlg::OnCommand(WPARAM wParam, LPARAM lParam)
{
    if (HIWORD(wParam) == BN_CLICKED) {
        switch (LOWORD(wParam)) {
        case IDC_DB_MODE_READONLY:
            m_nMode = 1;
            return TRUE;
        case IDC_DB_MODE_COPY:
            m_nMode = 2;
            return TRUE;
        case IDC_DB_MODE_ORIGINAL:
            m_nMode = 0;
            return TRUE;
        default:
            break;
        }
    }
    return CDialogHelp::OnCommand(wParam, lParam);
}
