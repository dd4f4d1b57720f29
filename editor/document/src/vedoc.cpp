/*
 * Implements the label document: creating, opening, saving and closing it, its automation
 * interface, and the link to a merge database. Opening reads the file, takes a lock on it,
 * reconnects the database and settles the modified flag; saving passes through WriteLabel, which
 * refuses a file locked elsewhere and moves the lock to the new name. Three members carry state
 * between calls: m_pathFlags steers how a path is remembered, m_remember tells a real save from a
 * copy, and m_lock with m_lockFilePath names the label held open. Window work is asked of the
 * frame services, which may be absent.
 */
#include "vx/document/vedoc.h"

#include "vx/base/codepage.h"
#include "vx/base/file.h"
#include "vx/base/fsutil.h"
#include "vx/base/pathnames.h"
#include "vx/base/profile.h"
#include "vx/document/doccmd.h"
#include "vx/document/docprint.h"
#include "vx/document/filehelpers.h"
#include "vx/document/lblfile.h"
#include "vx/document/lblkeep.h"
#include "vx/document/lbxfile.h"
#include "vx/document/libreg.h"
#include "vx/document/lifecycle.h"
#include "vx/document/vxhelpers.h"
#include "vx/gdi/dc.h"
#include "vx/gdi/dib.h"
#include "vx/merge/sqlsheet.h"
#include "vx/printer/vxprinter.h"
#include "vx/document/frameservices.h"
#include "vx/document/docview.h"
#include "vx/ui/view.h"
#include "vx/ui/app.h"
#include "vx/ui/clipboard.h"
#include "vx/ui/frame.h"
#include "vx/ui/msgbox.h"
#include "vx/ui/res.h"

#include <QtGui/QImage>

#include <algorithm>
#include <cstring>
#include <filesystem>

IMPLEMENT_DYNCREATE(CVeDoc, CVxDoc)

BEGIN_MESSAGE_MAP(CVeDoc, CVxDoc)
    ON_COMMAND(VX_ID_PAGE_ADD, OnPageAdd)
    ON_UPDATE_COMMAND_UI(VX_ID_PAGE_ADD, OnUpdatePageAdd)
    ON_COMMAND(VX_ID_PAGE_COPY, OnPageCopy)
    ON_UPDATE_COMMAND_UI(VX_ID_PAGE_COPY, OnUpdatePageAdd)
    ON_COMMAND(VX_ID_PAGE_IMPORT, OnPageImport)
    ON_UPDATE_COMMAND_UI(VX_ID_PAGE_IMPORT, OnUpdatePageAdd)
    ON_COMMAND(VX_ID_PAGE_DELETE, OnPageDelete)
    ON_UPDATE_COMMAND_UI(VX_ID_PAGE_DELETE, OnUpdatePageDelete)
    ON_COMMAND(VX_ID_PAGE_MOVE, OnPageMove)
    ON_UPDATE_COMMAND_UI(VX_ID_PAGE_MOVE, OnUpdatePageDelete)
    ON_COMMAND(VX_ID_PAGE_RENAME, OnPageRename)
    ON_COMMAND_RANGE(VX_ID_PAGE_FIRST, VX_ID_PAGE_FIRST + VX_PAGE_MENU_ITEMS - 1, OnPageSelect)
    ON_UPDATE_COMMAND_UI_RANGE(VX_ID_PAGE_FIRST, VX_ID_PAGE_FIRST + VX_PAGE_MENU_ITEMS - 1, OnUpdatePageSelect)
    ON_COMMAND_RANGE(VX_ID_PAGE_NEXT, VX_ID_PAGE_PREVIOUS, OnPageNextPrev)
    ON_COMMAND(VX_ID_SHOW_LAYOUT_STYLE_FOLDER, OnShowLayoutStyleFolder)
END_MESSAGE_MAP()

namespace {

// Set by every new, open and initialisation of this run.
bool g_documentMade = false;

constexpr const char16_t* kSettings = u"Settings";
constexpr const char16_t* kLayoutSettings = u"Layout Settings";
// Counted in UTF-16 units, applied by GetLabelTitle to text taken from an object.
constexpr int kMaxTitleFromText = 130;

CString Text(UINT id, const char16_t* fallback)
{
    CString s;
    // An empty resource string counts as missing, so callers get the fallback in both cases.
    if (!vx::LoadString(s, id) || s.IsEmpty())
        s = fallback;
    return s;
}

CString ReplaceArg(const CString& pattern, const CString& value)
{
    std::u16string s(pattern.GetString());
    // Just the first %1 is replaced and the inserted text is not searched again, so a file name
    // that itself contains %1 comes through unchanged.
    const size_t at = s.find(u"%1");
    if (at != std::u16string::npos)
        s.replace(at, 2, value.GetString());
    return CString(s.c_str());
}

bool MainWindowVisible()
{
    CWnd* main = AfxGetMainWnd();
    return main && main->GetSafeHwnd() && main->IsWindowVisible();
}

bool IsBlank(char16_t c) { return c == u' ' || c == u'\t' || c == u'\r' || c == u'\n'; }

std::u16string Trim(std::u16string s)
{
    while (!s.empty() && IsBlank(s.back()))
        s.pop_back();
    size_t i = 0;
    while (i < s.size() && IsBlank(s[i]))
        ++i;
    return s.substr(i);
}

// Registering the same name again returns the same format number, so repeated calls agree.
UINT HtmlFormat() { return RegisterClipboardFormatW(u"HTML Format"); }

} // namespace

// ---- helpers of the automation interface ------------------------------------------------

void SplitOpenArgument(const CString& argument, CString& path, CString& printer)
{
    const std::u16string arg(argument.GetString());
    printer.Empty();
    // A whole argument that names a file has no switches, whatever slashes it holds.
    std::error_code ec;
    // The error_code overload keeps a malformed path from throwing; it then simply counts as no
    // file.
    if (std::filesystem::is_regular_file(vx::NativePath(argument.View()), ec)) {
        path = argument;
        return;
    }
    // Switches begin at a '/' after a blank; the slashes of a path never do.
    size_t cut = std::u16string::npos;
    // Starts at 1 because the test looks at the character before the slash. For "a.lbx /DOffice"
    // the cut is at 6, the path becomes "a.lbx" and the printer "Office".
    for (size_t i = 1; i < arg.size(); ++i)
        if (arg[i] == u'/' && IsBlank(arg[i - 1])) {
            cut = i;
            break;
        }
    std::u16string p = cut == std::u16string::npos ? arg : arg.substr(0, cut);
    while (!p.empty() && IsBlank(p.back()))
        p.pop_back();
    path = p.c_str();
    if (cut == std::u16string::npos)
        return;
    size_t i = cut;
    while (i < arg.size()) {
        // arg[i] is '/': the switch letter, then its value up to the next '/'.
        if (i + 1 >= arg.size())
            break;
        const char16_t letter = arg[i + 1];
        // A value ends at the next slash even without a blank before it, so a printer name holding
        // a slash is cut there. i + 2 is at most the length of arg, which substr accepts and
        // answers with an empty value.
        const size_t end = arg.find(u'/', i + 2);
        std::u16string value = arg.substr(i + 2, end == std::u16string::npos ? std::u16string::npos : end - (i + 2));
        if (letter == u'D' || letter == u'd') {
            // Quotes go before trimming, so blanks just inside them are removed too. If the switch
            // is repeated, the last one stands.
            value.erase(std::remove(value.begin(), value.end(), u'"'), value.end());
            printer = Trim(value).c_str();
        }
        if (end == std::u16string::npos)
            break;
        i = end;
    }
}

CString GetHtmlSourceUrl(const std::vector<BYTE>& html)
{
    // The description lines come before the HTML itself.
    const std::string text(html.begin(), html.end());
    // Without a '<' the result is npos and the whole text is searched as description lines.
    const size_t body = text.find('<');
    const std::string head = text.substr(0, body);
    size_t at = 0;
    while (at < head.size()) {
        size_t end = head.find_first_of("\r\n", at);
        if (end == std::string::npos)
            end = head.size();
        const std::string line = head.substr(at, end - at);
        static const char kKey[] = "SourceURL:";
        // The key must stand at the start of a line in exactly this spelling; the first match
        // wins.
        if (line.compare(0, sizeof kKey - 1, kKey) == 0)
            return CString(Trim(vx::FromUtf8(line.substr(sizeof kKey - 1))).c_str());
        // Steps over one line-end character. A CR LF pair thus yields an empty line in between,
        // which matches nothing.
        at = end + 1;
    }
    return CString();
}

// ---- construction ------------------------------------------------------------------------

CVeDoc::CVeDoc() : m_summary(std::make_unique<CSummaryInfo>()) { CreateMergeBinding(); }

CDBMerge* CVeDoc::CreateMergeBinding()
{
    // Creates the binding once; later calls return the one already there, so they are harmless
    // after the constructor.
    if (!m_merge) {
        auto* binding = new CDBMergeEx(this);
        binding->SetDocument(this);
        m_merge = binding;
    }
    return m_merge;
}

CVeDoc::~CVeDoc()
{
    // Without frame services there is nobody to revoke the registration, and just the cookie is
    // dropped. The lock has to go here as well, or the label would stay marked as open.
    if (m_rotCookie)
        if (IVxFrameServices* frame = vx::FrameServices())
            frame->RevokeRunningDocument(m_rotCookie);
    m_rotCookie = 0;
    m_lock.Release();
    m_lockFilePath.Empty();
}

// Lives for the whole run, not per document, so it also answers for documents already closed.
BOOL CVeDoc::WasDocumentMade() { return g_documentMade ? TRUE : FALSE; }
void CVeDoc::ResetRunForTesting() { g_documentMade = false; }

// ---- new, open, save ---------------------------------------------------------------------

BOOL CVeDoc::InitNewDocument(BOOL applyDirection)
{
    if (!CDocument::OnNewDocument())
        return FALSE;
    // A new label has no file yet, so the lock of the previous one must not stay behind.
    m_lock.Release();
    m_lockFilePath.Empty();
    GetPageList()->Reset();
    // The reset comes first: the background belongs to the active page and needs the document set
    // on the page that is there now.
    if (CLayoutPage* page = GetActivePage())
        page->m_background.SetDocument(this);
    m_summary = std::make_unique<CSummaryInfo>();
    m_summary->StartEditTimer();
    m_summary->RecordCreateDate();
    m_summary->SetPageCount(1);
    m_summary->SetAppName(Text(AFX_IDS_APP_TITLE, u""));
    // OnNewDocument passes FALSE and does both steps itself, because it must still see whether a
    // document was made before this one.
    if (applyDirection) {
        SetTextDirection(int(vx::CurrentProfile().GetProfileIntW(kSettings, u"RTLMode", 0)));
        g_documentMade = true;
    }
    return TRUE;
}

BOOL CVeDoc::OnNewDocument()
{
    if (!InitNewDocument(FALSE))
        return FALSE;
    const vx::AppProfile& profile = vx::CurrentProfile();
    SetTextDirection(int(profile.GetProfileIntW(kSettings, u"RTLMode", 0)));
    IVxFrameServices* frame = vx::FrameServices();
    // Both commands need a main frame; the first is also left out when an add-in started the
    // program.
    if (frame && !vx::AppState().startedByAddIn && profile.GetProfileIntW(kLayoutSettings, u"NewSize", 0) == 2)
        frame->PostCommandToMainFrame(VX_ID_FIT_NEW_LABEL);
    // The first label of a run never gets the automatic text frame.
    if (frame && g_documentMade && (profile.GetProfileIntW(kSettings, u"EditText", 0) & 2))
        frame->PostCommandToMainFrame(VX_ID_INSERT_TEXT_FRAME);
    // Set after the test above, otherwise the first label would already find it true.
    g_documentMade = true;
    return TRUE;
}

BOOL CVeDoc::OnOpenDocument(LPCTSTR lpszPathName) { return OpenDocumentEx(lpszPathName, 0); }

BOOL CVeDoc::OpenDocumentEx(LPCTSTR lpszPathName, DWORD flags)
{
    // Flags of an earlier open would otherwise act on the next SetPathName.
    m_pathFlags = 0;
    m_lastMessage = 0;
    // Whatever is read now, the label held before is no longer open here.
    m_lock.Release();
    m_lockFilePath.Empty();
    m_rootStorage.reset();
    // Asked before reading, since the lock, the remembered flags and the database steps all depend
    // on the kind.
    const VxFileKind kind = DetectLabelFileKind(lpszPathName);
    // An empty file is handled as lbx, and so is an unrecognised one with that extension. Whether
    // the file can be read at all is decided by OpenLabelFile.
    const bool asLbx = kind == VxFileKind::Lbx || kind == VxFileKind::Empty ||
                       (kind == VxFileKind::Unknown && GetFileExtensionLower(lpszPathName) == u"lbx");
    // The file is read into a fresh summary, so no property of the previous label leaks in. It is
    // installed even when the open fails.
    auto summary = std::make_unique<CSummaryInfo>();
    CString detail;
    const BOOL ok = OpenLabelFile(*this, lpszPathName, *summary, &m_lastMessage, &detail);
    m_summary = std::move(summary);
    if (kind != VxFileKind::Legacy && (flags & VX_OPEN_REMEMBER))
        m_pathFlags = VX_OPEN_REMEMBER;
    if (!ok) {
        // Applies to an lbx path that does not exist; a file that is there but unreadable leaves
        // the flag alone.
        if (asLbx && !FileExists(lpszPathName))
            SetModifiedFlag(TRUE);
        ReportSaveLoadException(lpszPathName, m_lastMessage, FALSE, LBX_IDP_FAILED_TO_OPEN_DOC);
        return FALSE;
    }
    m_lastMessage = 0;
    // Another editor's lock leaves this document without one; the open still stands.
    if (asLbx && m_lock.Acquire(lpszPathName) != CVxLabelLock::HeldByOther && m_lock.IsHeld())
        m_lockFilePath = m_lock.GetLabelPath();
    // With bit 0 set the modified flag stays as it is, and the following SetPathName will not take
    // over the path.
    if (!(m_pathFlags & 1))
        SetModifiedFlag(FALSE);
    // An imported old label brought its own binding; the steps below are for label files.
    if (kind != VxFileKind::Legacy) {
        // Runs before the sheet change and the closing question, because ConfirmCloseDatabase
        // looks at the binding this call leaves behind. No database path is given, so the one
        // stored in the label is used.
        if (!(flags & VX_OPEN_NO_DATABASE))
            ReconnectDatabase(nullptr, lpszPathName);
        ApplySheetChange(VX_SHEET_PARTS_OPENED);
        if (GetDocTemplate())
            ConfirmCloseDatabase();
    }
    if (GetDocTemplate())
        if (IVxFrameServices* frame = vx::FrameServices())
            frame->RefreshPropertyBars();
    g_documentMade = true;
    // The counter starts from the number of objects read, or 0 without a list.
    m_objectCounter = GetObjectList() ? int(GetObjectList()->GetCount()) : 0;
    return TRUE;
}

namespace {

// What an lbl file would not hold is lost only when the user says so.
bool ConfirmLblLosses(CVxDoc& doc, LPCTSTR path, DWORD flags)
{
    // A save of the current page alone keeps it as a picture; a program that drives the
    // editor has nobody to ask.
    if (GetFileExtensionLower(path) != u"lbl" || (flags & LBL_SAVE_CURRENT_PAGE) || vx::AppState().startedByAutomation)
        return true;
    // Asked before anything is written, so a No leaves the existing file as it was.
    const std::vector<CString> lines = LblUnkeptContent(doc);
    if (lines.empty())
        return true;
    CString list;
    for (const CString& line : lines) {
        // The line break goes between entries, leaving none at the end.
        if (!list.IsEmpty())
            list += u"\n";
        list += line;
    }
    const CString prompt = ReplaceArg(
        Text(VX_IDP_LBL_UNKEPT, u"A korábbi verzió (4.2.) fájlformátuma az elrendezés alábbi részeit nem tudja "
                                u"megőrizni, ezek elvesznek:\n%1\nFolytatja a mentést?"),
        list);
    // Closing the box counts as No: the answer must be IDYES for the save to go on.
    return RtlAwareMessageBox(prompt.GetString(), MB_YESNO | MB_ICONEXCLAMATION, VX_IDP_LBL_UNKEPT) == IDYES;
}

} // namespace

// Shared path of real saves and copies. The checks run from cheap to intrusive: extension, foreign
// lock, then the question about losses, and only after them is the file written. updateSummary
// chooses between the two writers, and keepLock says whether the document now belongs to this
// path. A refusal by the user returns FALSE with m_lastMessage at 0, the other failures are
// reported here.
BOOL CVeDoc::WriteLabel(LPCTSTR path, DWORD flags, BOOL updateSummary, BOOL keepLock)
{
    m_lastMessage = 0;
    // The extension decides between the formats, so a path without one is refused.
    if (GetFileExtensionLower(path).IsEmpty()) {
        m_lastMessage = LBX_IDP_FAILED_TO_SAVE_DOC;
        ReportSaveLoadException(path, m_lastMessage, TRUE, LBX_IDP_FAILED_TO_SAVE_DOC);
        return FALSE;
    }
    // Another editor has that label open: its file stays as it is.
    if (CVxLabelLock::IsLockedByOther(path, &m_lock)) {
        // The document's own lock is passed to the check, so saving over the label it holds itself
        // is not taken for a conflict.
        m_lastMessage = LBX_IDP_FAILED_TO_SAVE_DOC;
        ReportSaveLoadException(path, m_lastMessage, TRUE, LBX_IDP_FAILED_TO_SAVE_DOC);
        return FALSE;
    }
    if (!ConfirmLblLosses(*this, path, flags))
        return FALSE;
    const BOOL ok = updateSummary ? SaveLabelFile(*this, path, *m_summary, flags, &m_lastMessage)
                                  : WriteLabelFile(*this, path, *m_summary, flags, &m_lastMessage);
    if (!ok) {
        ReportSaveLoadException(path, m_lastMessage, TRUE, LBX_IDP_FAILED_TO_SAVE_DOC);
        return FALSE;
    }
    m_lastMessage = 0;
    if (keepLock) {
        const bool lbx = GetFileExtensionLower(path) != u"lbl" && !(flags & LBL_SAVE_CURRENT_PAGE);
        // Lock files are compared instead of label paths. Saving to the same label leaves the lock
        // untouched; saving as a new name moves it to that file.
        const std::string held = m_lock.IsHeld() ? CVxLabelLock::LockFileFor(m_lock.GetLabelPath()) : std::string();
        if (!lbx) {
            // The label is a compound file now: no lbx stays open.
            m_lock.Release();
        } else if (held.empty() || held != CVxLabelLock::LockFileFor(path)) {
            m_lock.Acquire(path);
        }
        // Acquire may have failed, so the path is recorded from what is really held and emptied
        // otherwise.
        m_lockFilePath = m_lock.IsHeld() ? m_lock.GetLabelPath() : CString();
    }
    return TRUE;
}

BOOL CVeDoc::OnSaveDocument(LPCTSTR lpszPathName)
{
    // A binding that no object uses is not saved with the label.
    BOOL bindingCleared = FALSE;
    // Applies to a binding that has fields although no object in the page list is bound to one.
    if (m_merge && !m_merge->IsFieldListEmpty() && GetPageList()->CountObjectsInState(VxQuery::BoundToField) < 1) {
        m_merge->Clear();
        bindingCleared = TRUE;
    }
    // m_remember is set by DoSave: for a copy it is FALSE, so the lock stays on the original and
    // the document stays modified.
    const BOOL ok = WriteLabel(lpszPathName, m_pathFlags, TRUE, m_remember);
    if (ok && m_remember)
        SetModifiedFlag(FALSE);
    // The binding is gone although the save failed, so the active page's undo steps are dropped
    // with it.
    if (!ok && bindingCleared)
        if (CLayoutPage* page = GetActivePage())
            page->m_undo.Clear();
    return ok;
}

BOOL CVeDoc::SaveCopyWithFlags(LPCTSTR lpszPathName, DWORD flags)
{
    // Writes a copy and leaves the document as if nothing had happened: the title and the modified
    // state are put back afterwards, whether or not the save worked, and the lock stays where it
    // was.
    m_pathFlags = flags;
    const CString title = m_summary->GetTitle();
    const BOOL modified = IsModified();
    const BOOL ok = WriteLabel(lpszPathName, flags, FALSE, FALSE);
    m_pathFlags = 0;
    m_summary->SetTitle(title);
    m_bModified = modified;
    return ok;
}

BOOL CVeDoc::SaveToTempFile(LPCTSTR summaryTitle)
{
    if (summaryTitle && m_summary)
        m_summary->SetTemplate(summaryTitle);
    // At most one temporary file is kept per document; the previous one goes before a new one is
    // made.
    if (!m_tempFilePath.IsEmpty())
        DeleteFileSafe(m_tempFilePath);
    m_tempFilePath.Empty();
    m_lock.Release();
    m_lockFilePath.Empty();
    char16_t folder[MAX_PATH] = {};
    char16_t name[MAX_PATH] = {};
    // With 0 as its number the call picks a free name and creates the file, which the save then
    // fills.
    if (!GetTempPathW(MAX_PATH, folder) || !GetTempFileNameW(folder, u"VXA", 0, name))
        return FALSE;
    // Recorded before saving, so the next call also removes a file whose save failed.
    m_tempFilePath = name;
    UINT id = 0;
    return LblSaveDocument(*this, name, m_summary.get(), 0, &id);
}

BOOL CVeDoc::DoSave(LPCTSTR lpszPathName, BOOL bReplace)
{
    const CString kept = GetTitle();
    // For a label without a path, its own text becomes the title for the duration of the save, so
    // that the base class can propose it as a file name. If nothing usable remains, the old title
    // stays.
    if (GetPathName().IsEmpty()) {
        CString proposed;
        GetLabelTitle(proposed, nullptr);
        proposed = ReplaceInvalidFileNameChars(proposed.GetString(), 0);
        SetTitle(proposed.IsEmpty() ? kept.GetString() : proposed.GetString());
    }
    // OnSaveDocument reads m_remember from within the base call, so it is set around that call and
    // restored to its former value, not to a constant.
    const BOOL remember = m_remember;
    m_remember = bReplace;
    const BOOL ok = CDocument::DoSave(lpszPathName, bReplace);
    m_remember = remember;
    if (!ok) {
        // A cancelled or failed save must not leave the proposed name in the title.
        SetTitle(kept.GetString());
        return FALSE;
    }
    if (AskAutoRegister(2))
        vx::DocCommandServices().RegisterInLabelLibrary(this);
    return TRUE;
}

BOOL CVeDoc::SaveModified()
{
    if (!IsModified())
        return TRUE;
    CString name;
    // The name in the question comes from the file, then from the document title, then from a
    // fixed text.
    if (!GetPathName().IsEmpty())
        name = GetFileTitlePart(GetPathName().GetString());
    if (name.IsEmpty())
        name = GetTitle();
    if (name.IsEmpty())
        name = Text(VX_IDS_UNTITLED, u"Névtelen");
    const CString prompt = ReplaceArg(Text(VX_IDP_ASK_TO_SAVE, u"Menti %1 módosításait?"), name);
    BOOL answer = TRUE;
    switch (RtlAwareMessageBox(prompt.GetString(), MB_YESNOCANCEL | MB_ICONEXCLAMATION, VX_IDP_ASK_TO_SAVE)) {
    case IDYES:
        answer = DoFileSave();
        break;
    case IDNO:
        answer = TRUE;
        break;
    default:
        // Cancel and closing the box both stop whatever was about to discard the document.
        return FALSE;
    }
    // After a Yes, a successful save has normally cleared the modified flag and DoSave has already
    // made its own offer. This one is therefore for changes being given up with No, and not for a
    // program driving the editor.
    if (answer && IsModified() && !vx::AppState().startedByAutomation && AskAutoRegister(4))
        vx::DocCommandServices().RegisterInLabelLibrary(this);
    return answer;
}

BOOL CVeDoc::AskAutoRegister(DWORD mask) { return vx::AskAutoRegister(this, mask); }

void CVeDoc::OnCloseDocument()
{
    // The base call may delete the document, so the members are used up before it.
    m_lock.Release();
    m_lockFilePath.Empty();
    CVxDoc::OnCloseDocument();
}

void CVeDoc::SetPathName(LPCTSTR lpszPathName, BOOL bAddToMRU)
{
    // Bit 0 suppresses a single change of name: the flags are cleared at the end either way, so
    // the next call works normally.
    if (!(m_pathFlags & 1))
        CVxDoc::SetPathName(lpszPathName, bAddToMRU);
    m_pathFlags = 0;
}

void CVeDoc::ReportSaveLoadException(LPCTSTR path, UINT messageId, BOOL saving, UINT defaultId)
{
    // Documents opened by automation or in the background fail silently.
    if (!MainWindowVisible())
        return;
    const CString file = path ? path : u"";
    if (messageId == VX_IDP_BAD_FORMAT || messageId == VX_IDP_UNEXPECTED_OBJECT) {
        const CString text = messageId == VX_IDP_BAD_FORMAT ? Text(messageId, u"%1 formátuma hibás.")
                                                            : Text(messageId, u"%1 nem várt objektumot tartalmaz.");
        // These two messages carry the caller's default id, while the general case below passes
        // the id of the text it shows.
        RtlAwareMessageBox(ReplaceArg(text, file).GetString(), MB_ICONEXCLAMATION, defaultId);
        return;
    }
    // The specific message comes first, then the caller's default, then the general one for saving
    // or opening. If no text exists for the id, nothing is shown.
    const UINT id = messageId ? messageId : (defaultId ? defaultId
                                                       : (saving ? LBX_IDP_FAILED_TO_SAVE_DOC : LBX_IDP_FAILED_TO_OPEN_DOC));
    CString text;
    if (!vx::LoadString(text, id))
        return;
    RtlAwareMessageBox(ReplaceArg(text, file).GetString(), MB_ICONEXCLAMATION, id);
}

void CVeDoc::GetLabelTitle(CString& out, CVxObjList* list)
{
    out.Empty();
    // The summary title is consulted only when no list is given; a caller with its own list wants
    // a name for those objects.
    if (!list) {
        if (m_summary && !m_summary->GetTitle().IsEmpty()) {
            out = m_summary->GetTitle();
            return;
        }
        list = GetObjectList();
    }
    if (!list)
        return;
    if (CVxObj* text = FindObjectInList(list, VxQuery::TextEditable, nullptr, TRUE)) {
        CString t;
        text->GetText(t);
        std::u16string s(t.GetString());
        // Keeps the first line; without a line break find returns npos and the whole text stays.
        // An empty text ends the search with an empty title instead of falling through to the type
        // name.
        s = s.substr(0, s.find(u'\r'));
        if (s.size() > size_t(kMaxTitleFromText))
            s.resize(size_t(kMaxTitleFromText));
        out = s.c_str();
        return;
    }
    POSITION pos = list->GetHeadPosition();
    // With no text object, the type name of the first object serves as the title.
    if (pos)
        list->GetNextObj(pos)->GetTypeName(out);
}

void CVeDoc::GetDefaultFileName(CString& name)
{
    // A name already supplied is left alone.
    if (!name.IsEmpty())
        return;
    CString title;
    GetLabelTitle(title, nullptr);
    name = ReplaceInvalidFileNameChars(title.GetString(), 0);
    if (name.IsEmpty())
        name = GetFileTitlePart(GetTitle().GetString());
}

void CVeDoc::SetDefaultSummaryTitle()
{
    if (m_summary && m_summary->GetTitle().IsEmpty()) {
        CString title;
        GetLabelTitle(title, nullptr);
        m_summary->SetTitle(title);
    }
}

void CVeDoc::ReleaseClientItems()
{
    // Removing from the end keeps the remaining indexes valid. The loop relies on RemoveItem
    // lowering the count.
    while (GetItemCount() > 0)
        RemoveItem(GetItemCount() - 1);
}

// ---- automation ----------------------------------------------------------------------------

void CVeDoc::ShowFrame(BOOL bShow)
{
    IVxFrameServices* frame = vx::FrameServices();
    if (frame)
        frame->ActivateMainFrame(bShow ? -1 : 0);
    if (IVxDocView* view = GetFirstDocView())
        if (CFrameWnd* parent = view->GetViewWindow()->GetParentFrame())
            parent->ActivateFrame(-1);
    if (bShow) {
        // A non-zero cookie means registered, so showing the frame twice does not register the
        // document twice.
        if (!m_rotCookie && frame)
            m_rotCookie = frame->RegisterRunningDocument(this);
        InitStorage();
    } else if (m_rotCookie) {
        if (frame)
            frame->RevokeRunningDocument(m_rotCookie);
        // Cleared even without frame services, so a later show can register again.
        m_rotCookie = 0;
    }
}

BOOL CVeDoc::OpenDocument(const CString& szFilePath, BOOL bOpenDB)
{
    // Close drops unsaved changes without a question, so a caller must save before this.
    Close();
    CString path, printer;
    SplitOpenArgument(szFilePath, path, printer);
    const CString ext = GetFileExtensionLower(path.GetString());
    // Files that are not labels are inserted into the emptied label.
    if (ext == u"html" || ext == u"htm" || ext == u"txt" || ext == u"lbp" ||
        (ext != u"lbx" && ext != u"lbl" && ext != u"mbl" && DetectLabelFileKind(path.GetString()) == VxFileKind::Unknown)) {
        // A failed import is not the end: the file is then tried as a label below. A successful
        // one returns here, and a printer switch has no effect on it.
        if (ImportFile(path))
            return TRUE;
    }
    if (!OpenDocumentEx(path.GetString(), bOpenDB ? 0 : VX_OPEN_NO_DATABASE))
        return FALSE;
    // Must follow the open, which sets the flags that SetPathName consumes.
    SetPathName(path.GetString(), TRUE);
    if (!printer.IsEmpty())
        return ApplyPrinterByName(printer.GetString(), 0);
    return TRUE;
}

BOOL CVeDoc::ImportDataObject(const COleDataSource* pObject) { return ImportDataObject2(pObject, 0); }

void CVeDoc::Paste()
{
    if (InitStorage())
        if (IVxFrameServices* frame = vx::FrameServices())
            frame->SendCommandToMainFrame(ID_EDIT_PASTE);
}

BOOL CVeDoc::DoPrint(DWORD dwOption, const CString&)
{
    CVxObjList* list = GetObjectList();
    // An empty label is the one case that returns FALSE; TRUE does not say that a page was
    // printed.
    if (!list || list->IsEmpty())
        return FALSE;
    if (IVxFrameServices* frame = vx::FrameServices())
        frame->SendCommandToMainFrame((dwOption & kpoDialog) ? ID_FILE_PRINT : ID_FILE_PRINT_DIRECT);
    return TRUE;
}

BOOL CVeDoc::InitStorage()
{
    // Created on first need and kept until the next open or Close, so it can be called as often as
    // wanted.
    if (!m_rootStorage)
        m_rootStorage = std::make_unique<vx::CompoundStorage>();
    return TRUE;
}

void CVeDoc::QuitApp(BOOL) {}

BOOL CVeDoc::Close()
{
    // Cleared first, so the document does not count as changed while it is emptied.
    m_bModified = FALSE;
    DeleteContents();
    ReleaseClientItems();
    m_lock.Release();
    m_lockFilePath.Empty();
    m_rootStorage.reset();
    CDocument::OnNewDocument();
    return TRUE;
}

BOOL CVeDoc::Export(DWORD FileType, const CString& szFilePath, DWORD dpi)
{
    switch (FileType) {
    case VX_AUTO_EXPORT_SAVE:
    case VX_AUTO_EXPORT_SAVE_ALT: {
        // Without a path this is an ordinary save under the current name.
        if (szFilePath.IsEmpty())
            return DoFileSave();
        const BOOL ok = OnSaveDocument(szFilePath.GetString());
        SetPathName(szFilePath.GetString(), TRUE);
        return ok;
    }
    case VX_AUTO_EXPORT_LBL_PAGE:
        // Written as a copy, so the document keeps its name, lock and modified state.
        return SaveCopyWithFlags(szFilePath.GetString(), LBL_SAVE_CURRENT_PAGE);
    case VX_AUTO_EXPORT_IMAGE:
        return vx::DocCommandServices().ExportImage(this, szFilePath.GetString(), nullptr, 0x13, int(dpi));
    case VX_AUTO_EXPORT_PARTS:
        return vx::DocCommandServices().SaveObjectsToPartsFile(this, szFilePath.GetString(), GetObjectList());
    case VX_AUTO_EXPORT_TDX:
        return vx::DocCommandServices().ExportTdx(this, szFilePath.GetString());
    default:
        return FALSE;
    }
}

BOOL CVeDoc::ImportFile(const CString& szFilePath)
{
    IVxFrameServices* frame = vx::FrameServices();
    // A modal dialog disables its owner window, and no import may change the label beneath it.
    if (!InitStorage() || (frame && !frame->IsMainWindowEnabled()))
        return FALSE;
    return ImportFileIntoLabel(szFilePath.GetString());
}

BOOL CVeDoc::ImportFileIntoLabel(LPCTSTR path)
{
    IVxDocView* view = GetFirstDocView();
    if (!view || !path || !*path)
        return FALSE;
    const CString ext = GetFileExtensionLower(path);
    if (ext == u"html" || ext == u"htm" || ext == u"txt")
        return view->InsertTextFile(path);
    if (ext == u"lbp")
        return view->InsertPartsFile(path);
    // Whatever is neither text nor a parts file is tried as a picture.
    return view->InsertPictureFile(path);
}

BOOL CVeDoc::ImportDataObject2(const COleDataSource* pObject, DWORD dwOption)
{
    if (!pObject || !InitStorage())
        return FALSE;
    IVxDocView* view = GetFirstDocView();
    IVxFrameServices* frame = vx::FrameServices();
    if (!view || (frame && !frame->IsMainWindowEnabled()))
        return FALSE;
    COleDataObject data;
    data.Attach(pObject);
    // With this setting the imported data replaces the content, so everything is selected and
    // cleared before the drop.
    if (vx::CurrentProfile().GetProfileIntW(kSettings, u"InsertPos", 0) == 2) {
        view->GetViewWindow()->SendMessage(WM_COMMAND, ID_EDIT_SELECT_ALL);
        view->GetViewWindow()->SendMessage(WM_COMMAND, ID_EDIT_CLEAR);
    }
    const UINT format = view->GetDataObjectKind(data);
    if (!format)
        return FALSE;
    // Decided before the drop, because the new object could itself be found by the search
    // afterwards.
    const bool fit = (format == CF_BITMAP || format == CF_DIB) && !FindObjectByKind(2);
    DWORD registerFlag = 0;
    // The prohibiting option wins if both are given; with neither, AskAutoRegister decides.
    if (dwOption & VX_IMPORT_NO_REGISTER)
        registerFlag = 0;
    else if (dwOption & VX_IMPORT_REGISTER)
        registerFlag = 1;
    else
        registerFlag = AskAutoRegister(8) ? 1 : 0;
    view->DropDataObject(data, format, registerFlag);
    if (fit && frame)
        frame->SendCommandToMainFrame(3833);
    return TRUE;
}

BOOL CVeDoc::GetImage(LONG nType, COleDataSource** pPicture, LONG dpi, LONG, LONG)
{
    // Draws objects into an image and hands it over as a DIB. Type 1 takes the selection, 2 and
    // negative values the page with the reduced flags, 0 the page with the full flags, and from 3
    // on the number names a printer model. *pPicture is written on success only.
    if (!pPicture)
        return FALSE;
    CVxObjList* page = GetObjectList();
    if (!page)
        return FALSE;
    CVxObjList* list = page;
    UINT flags = 0x203;
    CVxObjList chosen;
    if (nType == 1) {
        flags = 0x200;
        if (IVxDocView* view = GetFirstDocView()) {
            const CObList& selection = view->GetSelectedObjects();
            // The list merely borrows the selected objects, which still belong to the page.
            // Without a view the whole page is drawn instead.
            for (POSITION pos = selection.GetHeadPosition(); pos;)
                chosen.AddTail(static_cast<CVxObj*>(selection.GetNext(pos)));
            list = &chosen;
        }
    } else if (nType == 2 || nType < 0) {
        flags = 0x200;
    }
    std::vector<std::unique_ptr<CVxObj>> copies;
    if (nType >= 3) {
        // Copies for the printer model, made what that model prints; the pruning deletes the
        // copies that have nothing left to print, so the list holds them meanwhile.
        for (POSITION pos = page->GetHeadPosition(); pos;)
            if (CVxObj* copy = page->GetNextObj(pos)->Clone())
                chosen.AddTail(copy);
        if (const int printerClass = GetPrinterClass(WORD(nType)))
            PruneObjectList(&chosen, UINT(printerClass));
        // After the pruning the survivors pass to copies, which deletes them on every return
        // below, while the list goes on pointing at them for drawing.
        for (POSITION pos = chosen.GetHeadPosition(); pos;)
            copies.emplace_back(chosen.GetNextObj(pos));
        list = &chosen;
    }
    if (list->IsEmpty())
        return FALSE;
    RECT extent{};
    GetObjectListRect(extent, list);
    int resolution = int(dpi);
    // Without a requested resolution the sheet's printer decides, and 300 is used if it reports
    // none.
    if (resolution <= 0) {
        const CSize printer = GetActivePage() ? GetActivePage()->m_sheet.GetPrinterResolution() : CSize(0, 0);
        resolution = printer.cx > 0 ? int(printer.cx) : 300;
    }
    // Model units are 1/720 inch: 1440 units at 300 dpi give 600 pixels. At least one pixel is
    // kept for objects without extent, such as a level line.
    const int width = std::max(1, MulDiv(extent.right - extent.left, resolution, 720));
    const int height = std::max(1, MulDiv(extent.bottom - extent.top, resolution, 720));
    // A request that would need gigabytes is refused rather than tried.
    if (width > 20000 || height > 20000)
        return FALSE;
    QImage image(width, height, QImage::Format_RGB32);
    if (image.isNull())
        return FALSE;
    // A new QImage has undefined content, so the background must be filled before drawing.
    image.fill(Qt::white);
    {
        // The inner block ends the device context before the image is read.
        CDC dc;
        if (!dc.AttachImage(&image, resolution, resolution))
            return FALSE;
        // Maps 720 model units to one inch of pixels and puts the top left corner of the objects
        // at pixel 0, 0.
        dc.SetMapMode(MM_ANISOTROPIC);
        dc.SetWindowOrg(extent.left, extent.top);
        dc.SetWindowExt(720, 720);
        dc.SetViewportExt(resolution, resolution);
        DrawObjects(&dc, list, nullptr, flags, nullptr);
    }
    const std::vector<BYTE> dib = vx::Dib::FromImage(image, 24).ToPacked();
    if (dib.empty())
        return FALSE;
    auto* source = new COleDataSource;
    source->CacheData(CF_DIB, dib.data(), dib.size());
    *pPicture = source;
    return TRUE;
}

BOOL CVeDoc::IsSingleImageHtml(const COleDataSource* pObject, CString* lpszURL)
{
    if (!pObject)
        return FALSE;
    IVxDocView* view = GetFirstDocView();
    COleDataObject data;
    data.Attach(pObject);
    if (!view || !data.IsDataAvailable(HtmlFormat()))
        return FALSE;
    CString url;
    if (!view->TestSingleHtmlImage(data, url))
        return FALSE;
    // The address is optional; a caller who wants just the answer passes null.
    if (lpszURL)
        *lpszURL = url;
    return TRUE;
}

BOOL CVeDoc::Save() { return DoFileSave(); }

CString CVeDoc::GetUrlFromHtml(const COleDataSource* pObject)
{
    if (!pObject)
        return CString();
    COleDataObject data;
    data.Attach(pObject);
    std::vector<BYTE> html;
    if (!data.GetBytes(HtmlFormat(), html))
        return CString();
    return GetHtmlSourceUrl(html);
}

BOOL CVeDoc::ApplyPrinterByName(LPCTSTR name, DWORD printerId)
{
    CLayoutPage* page = GetActivePage();
    if (!page || !name)
        return TRUE;
    // Changes are made on a copy, so the page keeps its sheet until the result is applied as a
    // whole. Every path returns TRUE, also for an unknown printer or one already set.
    CLayoutSheet copy(page->m_sheet);
    if (copy.GetPrinterName() == name)
        return TRUE;
    CVXPrinter* printer = GetPrinterList().FindOrAddPrinter(name, printerId);
    if (!printer)
        return TRUE;
    const int oldClass = copy.GetPrinterClass();
    copy.SetPrinter(printer);
    // Margins are reset only when the printer class changes; within a class the user's margins
    // stay.
    if (copy.GetPrinterClass() != oldClass)
        copy.ApplyDefaultMargins(TRUE, TRUE);
    copy.UpdateFromPrinter(542);
    CView* target = GetFirstLabelWindow();
    if (!target && !GetViews().empty())
        target = GetViews().front();
    if (target && target->GetSafeHwnd()) {
        // Sent, not posted: the receiver works with a pointer to the local copy, which is gone
        // once this method returns.
        target->SendMessage(VXM_PAPER_CHANGED, WPARAM(-1), reinterpret_cast<LPARAM>(&copy));
    } else {
        // Without a view to apply it the page takes the paper itself.
        page->m_sheet.CopyFrom(copy);
        SetModifiedFlag(TRUE);
    }
    return TRUE;
}

int CVeDoc::GetPageCount() const { return GetPageList()->GetCount(); }

int CVeDoc::GetActivePageIndex() const
{
    CLayoutPage* page = GetActivePage();
    return page ? GetPageList()->IndexOf(page) : -1;
}

CString CVeDoc::GetActivePageName() const
{
    CLayoutPage* page = GetActivePage();
    return page ? page->m_name : CString();
}

// ---- database binding ----------------------------------------------------------------------

int CVeDoc::ConfirmCloseDatabase()
{
    // The question makes sense just for an open database with no merge field left in the label; in
    // other cases 0 is returned without asking.
    if (!m_merge || !m_merge->IsFieldListEmpty() || !m_merge->GetDBDoc())
        return 0;
    const CString text = Text(VX_IDP_CLOSE_DATABASE, u"Az adatbázissal való egyesítés megszakadt.\n"
                                                     u"Folytatja az adatbázis bezárását?");
    // No is the default button, so a hasty Enter keeps the database.
    const int answer = RtlAwareMessageBox(text.GetString(), MB_YESNO | MB_DEFBUTTON2 | MB_ICONQUESTION,
                                          VX_IDP_CLOSE_DATABASE);
    if (answer == IDYES) {
        if (IVxFrameServices* frame = vx::FrameServices())
            frame->SendCommandToMainFrame(VX_ID_DETACH_DATABASE);
        // OpenDocumentEx calls this right after loading, and detaching then leaves the label
        // counted as unchanged.
        SetModifiedFlag(FALSE);
    }
    return answer;
}

void CVeDoc::ReconnectDatabase(LPCTSTR databasePath, LPCTSTR labelPath)
{
    // Does nothing for a document without a template or for a label without merge fields.
    if (!GetDocTemplate() || !m_merge || m_merge->IsFieldListEmpty())
        return;
    const VxDbBindingRecord& stored = m_merge->m_store;
    CString path;
    CString server;
    BOOL integrated = FALSE;
    bool ask = false;
    // A path from the caller overrides the stored source, and in that case the connection sheet is
    // not offered either.
    if (databasePath) {
        path = databasePath;
        integrated = TRUE;
    } else if (!stored.m_bSqlServer) {
        path = stored.m_strDatabasePath;
    } else {
        server = stored.m_strServerName;
        integrated = stored.m_bUseSSPI;
        path = stored.m_strDatabasePath;
        // A server source is opened directly only when both names are known and integrated
        // security is on.
        ask = server.IsEmpty() || path.IsEmpty() || !integrated;
    }
    bool opened = false;
    if (!ask) {
        // Only file sources are searched for. One that cannot be located ends here: the objects
        // lose their binding and the label keeps its layout.
        if (server.IsEmpty() && !vx::LocateDatabaseFile(*this, path, labelPath)) {
            UnbindAllObjects();
            m_merge->Clear();
            return;
        }
        const CString labelList = GetLabelListFilePath();
        const int sourceKind = !labelList.IsEmpty() && path == labelList ? 1 : 0;
        // The extended binding also takes the source kind and the server details; a plain one gets
        // by with the path.
        if (auto* ex = dynamic_cast<CDBMergeEx*>(m_merge))
            opened = ex->OpenDatabase(path.GetString(), 1, sourceKind, server.GetString(), u"", u"", integrated);
        else
            opened = m_merge->OpenDatabase(path.GetString(), 1);
    }
    // A server source that is incomplete or cannot be opened asks the user on the connection
    // sheet, whose page connects the binding; Cancel (also without a sheet) unbinds.
    if (!opened && stored.m_bSqlServer && !databasePath) {
        VxSqlSheetRequest request;
        request.serverName = server;
        request.databaseName = path;
        request.integratedSecurity = integrated;
        request.presetKeepServerName = !ask;
        request.keepServerName = stored.m_bServerNameSet ? 1 : 0;
        if (RunSqlSheet(this, request) != IDCANCEL) {
            m_merge->m_store.m_bServerNameSet = request.keepServerName ? TRUE : FALSE;
            // If the stored details were complete but failed, the sheet replaced them, so the
            // label has something new to save.
            if (!ask)
                SetModifiedFlag();
            opened = true;
        }
    }
    if (!opened) {
        UnbindAllObjects();
        m_merge->Clear();
        return;
    }
    // Descriptors the re-opened table no longer holds go before the objects are bound again.
    if (m_merge->GetDatabaseDocument())
        m_merge->RevalidateMergeFields();
    // The fields must be settled before the objects are attached to them, hence linking before
    // rebinding.
    m_merge->LinkJointFields();
    RebindMergeObjects();
    if (IVxFrameServices* frame = vx::FrameServices()) {
        // Sent last, so the bars read a binding that is already complete.
        frame->PostToPropertyBars(PBM_DATABASE, VX_DB_RECONNECTED, 1);
        frame->SendToTextBoxBar(VXM_TEXT_STATUS, WPARAM(-1), 0);
    }
}
