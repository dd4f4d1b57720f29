// The search dialog.
#include "vx/archive/finddlg.h"

#include "vx/archive/folderview.h"
#include "vx/archive/shelverapp.h"
#include "vx/archive/shelverview.h"
#include "vx/base/codepage.h"
#include "vx/contents/shelverdoc.h"
#include "vx/data/libraryschema.h"
#include "vx/data/variant.h"
#include "vx/ui/datetimectrl.h"
#include "vx/ui/res.h"

#include <sys/stat.h>

#include <algorithm>
#include <cmath>
#include <ctime>

namespace ct = vx::contents;

namespace {

constexpr UINT kIddFind = 131;
constexpr UINT kIdsTitle = 3554;
constexpr UINT kIdsOk = 3550;
constexpr UINT kIdsCancel = 3551;
constexpr UINT kIdsConditions = 3047;
constexpr UINT kIdsTypes1 = 3560;
constexpr UINT kIdsTypes2 = 3561;
constexpr int kIdcDateTick = 1020;
constexpr int kIdcNameTick = 1002;
constexpr int kIdcTypeTick = 1005;
constexpr int kIdcSizeTick = 1021;
constexpr int kIdcNameCondition = 1030;
constexpr int kIdcNameText = 1003;
constexpr int kIdcTypeCondition = 1031;
constexpr int kIdcFileType = 1006;
constexpr int kIdcDateFrom = 1019;
constexpr int kIdcCombination = 1078;
constexpr int kIdcDateTo = 1080;
constexpr int kIdcSpinMin = 1106;
constexpr int kIdcSpinMax = 1108;
constexpr int kIdcMinSize = 1105;
constexpr int kIdcMaxSize = 1107;
// Counted in kilobytes, since RunSearch compares both size members with GetFileSizeKB. The spin
// ranges and the clamping in UpdateControls share this limit.
constexpr int kMaxSize = 99999;
constexpr int kMaxPatternChars = 255;

// The first change of each size edit in the process is the dialog's own filling.
bool g_minChangedOnce = false;
bool g_maxChangedOnce = false;

// Empty pieces are kept: "a||b" gives "a", "" and "b". Text without the separator comes back as
// one piece, and so does empty text, so the result holds at least one entry.
std::vector<CString> Split(const CString& text, char16_t at)
{
    std::vector<CString> parts;
    int start = 0;
    for (;;) {
        const int k = text.Find(at, start);
        if (k < 0) {
            parts.push_back(text.Mid(start));
            return parts;
        }
        parts.push_back(text.Mid(start, k - start));
        start = k + 1;
    }
}

CString Lower(CString s)
{
    s.MakeLower();
    return s;
}

// Stars are dropped rather than interpreted: "*.lbl" becomes ".lbl". The matching methods then do
// a plain substring or suffix comparison.
CString WithoutStars(CString s)
{
    s.Remove(u'*');
    return s;
}

SYSTEMTIME ToSystemTime(const COleDateTime& t)
{
    SYSTEMTIME st{};
    t.GetAsSystemTime(st);
    return st;
}

// An empty path is refused before the disk is asked, and a directory fails the S_ISREG test, so st
// describes a regular file whenever this returns true.
bool FileStat(const CString& path, struct stat& st)
{
    return !path.IsEmpty() && ::stat(vx::ToUtf8(path.View()).c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

} // namespace

BEGIN_MESSAGE_MAP(CFindDlg, CDialog)
    ON_BN_CLICKED(1002, OnControlCommand)
    ON_BN_CLICKED(1005, OnControlCommand)
    ON_BN_CLICKED(1008, OnControlCommand)
    ON_BN_CLICKED(1013, OnControlCommand)
    ON_BN_CLICKED(1016, OnControlCommand)
    ON_BN_CLICKED(1020, OnControlCommand)
    ON_BN_CLICKED(1021, OnControlCommand)
    ON_BN_CLICKED(1024, OnControlCommand)
    ON_EN_CHANGE(1003, OnNameChange)
    ON_CBN_SELCHANGE(1006, OnTypeChange)
    ON_EN_CHANGE(1105, OnMinChange)
    ON_EN_CHANGE(1107, OnMaxChange)
    ON_NOTIFY(DTN_DATETIMECHANGE, 1019, OnDateChange)
    ON_NOTIFY(DTN_DATETIMECHANGE, 1080, OnDateChange)
    ON_WM_DESTROY()
END_MESSAGE_MAP()

CFindDlg::CFindDlg(CWnd* pParent) : CDialog(kIddFind, pParent)
{
    // Both ends start at the same moment. IsDateInRange compares whole days, so the untouched
    // range covers today.
    const COleDateTime now = COleDateTime::GetCurrentTime();
    m_dateFrom = now;
    m_dateTo = now;
    m_strFolder = vx::LoadStringOrEmpty(ct::kIdsLibraryRoot);
}

CFindDlg::~CFindDlg() = default;

// A document set on the dialog wins over the program's. The result can be null, and callers test
// it before use.
ct::CShelverDoc* CFindDlg::Document() const
{
    if (m_pDoc)
        return m_pDoc;
    return GetShelverDoc();
}

// Carries values both ways. The ticks, combo boxes and name go through the DDX helpers, while
// dates and sizes are moved by hand so that odd input never stops the exchange with a message.
void CFindDlg::DoDataExchange(CDataExchange* pDX)
{
    CDialog::DoDataExchange(pDX);
    DDX_Control(pDX, kIdcSpinMin, m_spinMin);
    DDX_Control(pDX, kIdcSpinMax, m_spinMax);
    DDX_Check(pDX, kIdcDateTick, m_bDate);
    DDX_Check(pDX, kIdcNameTick, m_bName);
    DDX_Check(pDX, kIdcTypeTick, m_bType);
    DDX_Check(pDX, kIdcSizeTick, m_bSize);
    DDX_CBIndex(pDX, kIdcNameCondition, m_nNameCondition);
    DDX_Text(pDX, kIdcNameText, m_strName);
    DDX_CBIndex(pDX, kIdcTypeCondition, m_nTypeCondition);
    DDX_CBIndex(pDX, kIdcFileType, m_nFileType);
    // Index 0, the first button of the group, makes RunSearch ask for all ticked conditions. Any
    // other value makes one of them enough.
    DDX_Radio(pDX, kIdcCombination, m_nCombination);
    auto* from = static_cast<CDateTimeCtrl*>(GetDlgItem(kIdcDateFrom));
    auto* to = static_cast<CDateTimeCtrl*>(GetDlgItem(kIdcDateTo));
    if (pDX->m_bSaveAndValidate) {
        SYSTEMTIME st{};
        // A picker that reports no valid date leaves the member at its earlier value.
        if (from && from->GetTime(&st) == GDT_VALID)
            m_dateFrom = COleDateTime(st);
        if (to && to->GetTime(&st) == GDT_VALID)
            m_dateTo = COleDateTime(st);
        // Sizes outside the range are taken and clamped by UpdateControls, never refused.
        BOOL ok = FALSE;
        // Read as signed, so "-5" arrives as -5 and is later raised to 0. Text that is no number
        // clears ok and counts as 0.
        const int lo = int(GetDlgItemInt(kIdcMinSize, &ok, TRUE));
        m_nMinSize = ok ? lo : 0;
        const int hi = int(GetDlgItemInt(kIdcMaxSize, &ok, TRUE));
        m_nMaxSize = ok ? hi : 0;
    } else {
        if (from) {
            const SYSTEMTIME st = ToSystemTime(m_dateFrom);
            from->SetTime(&st);
        }
        if (to) {
            const SYSTEMTIME st = ToSystemTime(m_dateTo);
            to->SetTime(&st);
        }
        SetDlgItemInt(kIdcMinSize, UINT(m_nMinSize), FALSE);
        SetDlgItemInt(kIdcMaxSize, UINT(m_nMaxSize), FALSE);
    }
}

BOOL CFindDlg::OnInitDialog()
{
    // Has to come first: this exchange attaches m_spinMin and m_spinMax to their controls, and the
    // range and base calls below need attached windows.
    UpdateData(FALSE);
    m_spinMin.SetRange32(0, kMaxSize);
    m_spinMax.SetRange32(0, kMaxSize);
    m_spinMin.SetBase(10);
    m_spinMax.SetBase(10);
    SetWindowText(vx::LoadStringOrEmpty(kIdsTitle));
    SetDlgItemText(IDOK, vx::LoadStringOrEmpty(kIdsOk));
    SetDlgItemText(IDCANCEL, vx::LoadStringOrEmpty(kIdsCancel));
    const CString conditions = vx::LoadStringOrEmpty(kIdsConditions);
    const int comma = conditions.Find(u',');
    // The text up to the first comma is dropped and the rest is cut at the bars, so "x,a|b" gives
    // the entries "a" and "b". Their order matters: MatchText and MatchFileType take index 0 as
    // "must not match" and index 1 as "must match".
    const std::vector<CString> entries = Split(comma < 0 ? conditions : conditions.Mid(comma + 1), u'|');
    for (int id : {kIdcNameCondition, kIdcTypeCondition}) {
        auto* box = static_cast<CComboBox*>(GetDlgItem(id));
        if (!box)
            continue;
        box->ResetContent();
        for (size_t i = 0; i < entries.size() && i < 2; ++i)
            box->AddString(entries[i]);
        box->SetCurSel(1);
    }
    m_patterns.clear();
    if (auto* types = static_cast<CComboBox*>(GetDlgItem(kIdcFileType))) {
        types->ResetContent();
        for (UINT id : {kIdsTypes1, kIdsTypes2}) {
            const std::vector<CString> parts = Split(vx::LoadStringOrEmpty(id), u'|');
            // Labels and patterns alternate, so "A|*.a|B|*.b" makes two entries. An empty label
            // ends the list of that string, which also covers a trailing bar.
            for (size_t i = 0; i + 1 < parts.size() + 1 && i < parts.size(); i += 2) {
                if (parts[i].IsEmpty())
                    break;
                const int at = types->AddString(parts[i]);
                types->SetItemData(at, DWORD_PTR(m_patterns.size()));
                // The patterns are stored in the order the labels are added, and RunSearch indexes
                // them by the selected row, so the combo box must keep its insertion order. A
                // label without a partner gets an empty pattern, which MatchFileType never
                // accepts.
                m_patterns.push_back(i + 1 < parts.size() ? parts[i + 1].Left(kMaxPatternChars) : CString());
            }
        }
        types->SetCurSel(0);
    }
    // The same values as the selections just made in the boxes, which were still unfilled when the
    // first exchange ran.
    m_nNameCondition = 1;
    m_nTypeCondition = 1;
    m_nFileType = 0;
    UpdateControls();
    return TRUE;
}

void CFindDlg::OnDestroy() { m_patterns.clear(); }

// Reads the controls, brings sizes and dates into a consistent state and writes back only when
// something had to be corrected. An entry that is already valid is therefore not rewritten while
// the user types.
void CFindDlg::UpdateControls()
{
    if (!GetSafeHwnd())
        return;
    UpdateData(TRUE);
    bool changed = false;
    const int lo = std::clamp(m_nMinSize, 0, kMaxSize);
    // The maximum is lifted to the minimum before it is clamped. With 500 and 20 both become 500;
    // with 200000 and 20 both become 99999. As lo is already within the limit, the clamp cannot
    // push hi below it.
    int hi = m_nMaxSize < lo ? lo : m_nMaxSize;
    hi = std::clamp(hi, 0, kMaxSize);
    changed = lo != m_nMinSize || hi != m_nMaxSize;
    m_nMinSize = lo;
    m_nMaxSize = hi;
    // Two dates that are not both valid are left alone. Otherwise an end before the start is moved
    // up to the start.
    if (m_dateFrom.GetStatus() == COleDateTime::valid && m_dateTo.GetStatus() == COleDateTime::valid &&
        m_dateFrom > m_dateTo) {
        m_dateTo = m_dateFrom;
        changed = true;
    }
    // OK needs at least one ticked condition, because RunSearch finds nothing without one.
    if (CWnd* ok = GetDlgItem(IDOK))
        ok->EnableWindow(m_bDate || m_bName || m_bType || m_bSize);
    if (changed)
        UpdateData(FALSE);
}

void CFindDlg::TickAndUpdate(int nIDCheck)
{
    // Ticking from code sends no click message, and UpdateControls reads the ticks from the
    // controls. The box is therefore ticked first and the update called directly; otherwise OK
    // would stay disabled.
    CheckDlgButton(nIDCheck, 1);
    UpdateControls();
}

void CFindDlg::OnControlCommand() { UpdateControls(); }
void CFindDlg::OnNameChange() { TickAndUpdate(kIdcNameTick); }
void CFindDlg::OnTypeChange() { TickAndUpdate(kIdcTypeTick); }

void CFindDlg::OnMinChange()
{
    if (!g_minChangedOnce) {
        g_minChangedOnce = true;
        return;
    }
    TickAndUpdate(kIdcSizeTick);
}

void CFindDlg::OnMaxChange()
{
    if (!g_maxChangedOnce) {
        g_maxChangedOnce = true;
        return;
    }
    TickAndUpdate(kIdcSizeTick);
}

void CFindDlg::OnDateChange(NMHDR*, LRESULT* pResult)
{
    TickAndUpdate(kIdcDateTick);
    *pResult = 0;
}

// The base method is not called, so the dialog stays open after a search and can be used for
// another.
void CFindDlg::OnOK()
{
    Search();
    ct::CShelverDoc* doc = Document();
    CFolderView* tree = GetFolderView();
    if (!doc || !tree)
        return;
    // With the results folder already selected, choosing it again would bring no selection change,
    // and the list would keep its old rows. It is refreshed directly instead; in the other case
    // the change of folder refreshes it.
    if (tree->GetSelectedFolder() == &doc->FindRoot()) {
        if (CShelverView* list = GetShelverView())
            list->RefreshItems(-1, true, true);
    } else {
        tree->SelectFolderByPath(ct::kFindName);
    }
}

void CFindDlg::Search()
{
    ct::CShelverDoc* doc = Document();
    if (!doc)
        return;
    // Without a window the search runs on the members as they were set.
    if (GetSafeHwnd())
        UpdateData(TRUE);
    // Cleared before anything can fail, so a search that cannot open its folders leaves an empty
    // result rather than the previous one.
    doc->ClearFoundList();
    std::vector<int> ids;
    // A folder that no longer exists is passed over. The unclassified folder is added in either
    // case, so there is something to open.
    if (ct::FolderNode* folder = doc->GetFolderByPath(m_strFolder))
        ids.push_back(folder->folderId);
    ids.push_back(ct::kIdUnclassified);
    doc->CollectFolderIds(&doc->UnclassifiedRoot(), ids);
    auto& contents = doc->GetContentCtl();
    if (!contents.OpenFolders(ids, false))
        return;
    RunSearch();
    contents.CloseRecordset();
}

// Expects the recordset opened by Search and walks it once, adding the index of each matching
// record to the document's found list.
void CFindDlg::RunSearch()
{
    ct::CShelverDoc* doc = Document();
    // A ticked name condition with no text counts as not ticked. If it is the only one, nothing is
    // searched.
    const bool byName = m_bName && !m_strName.IsEmpty();
    if (!doc || !(byName || m_bType || m_bSize || m_bDate))
        return;
    auto& contents = doc->GetContentCtl();
    const CString patterns = m_nFileType >= 0 && size_t(m_nFileType) < m_patterns.size() ? m_patterns[size_t(m_nFileType)] : CString();
    const long count = contents.GetRecordCount();
    contents.MoveFirst();
    // MoveNext sits in the loop header so that the continue below still advances to the next
    // record.
    for (long n = 0; n < count && !contents.IsEOF(); ++n, contents.MoveNext()) {
        vx::data::Variant name, path;
        contents.GetFieldValue(vx::data::kContentsVFileName, name);
        // A record without a text name is skipped even when the name is no condition.
        if (name.vt() != VT_BSTR)
            continue;
        contents.GetFieldValue(vx::data::kContentsFilePath, path);
        const bool havePath = path.vt() == VT_BSTR;
        const CString file = havePath ? CString(path.AsString()) : CString();
        // The four tests are lambdas so that the short-circuit evaluation below touches the disk
        // only for records whose result is still open.
        auto nameHolds = [&] { return MatchText(CString(name.AsString()), m_nNameCondition, m_strName, true); };
        auto typeHolds = [&] { return MatchFileType(file, m_nTypeCondition, patterns); };
        auto sizeHolds = [&] {
            if (!havePath)
                return false;
            const int kb = GetFileSizeKB(file);
            return kb >= m_nMinSize && kb <= m_nMaxSize;
        };
        auto dateHolds = [&] {
            struct stat st {};
            if (!havePath || !FileStat(file, st))
                return false;
            // The file's modification time is turned into local time, to match the dates the user
            // picks. The tm fields count years from 1900 and months from 0, hence the two
            // corrections.
            const time_t written = st.st_mtime;
            std::tm local{};
            localtime_r(&written, &local);
            const COleDateTime when(local.tm_year + 1900, local.tm_mon + 1, local.tm_mday, local.tm_hour, local.tm_min,
                                    local.tm_sec);
            return IsDateInRange(when, m_dateFrom, m_dateTo);
        };
        bool add = false;
        // When all must hold, an unticked condition counts as met; when one is enough, it counts
        // as failed.
        if (m_nCombination == 0) {
            add = (!byName || nameHolds()) && (!m_bType || typeHolds()) && (!m_bSize || sizeHolds()) &&
                  (!m_bDate || dateHolds());
        } else {
            add = (byName && nameHolds()) || (m_bType && typeHolds()) || (m_bDate && dateHolds()) ||
                  (m_bSize && sizeHolds());
        }
        if (add)
            AddFoundRecord();
    }
}

// Reads the record the recordset stands on, so it has to be called before MoveNext. Records with
// an empty or null index are left out.
void CFindDlg::AddFoundRecord()
{
    ct::CShelverDoc* doc = Document();
    vx::data::Variant index;
    if (doc && doc->GetContentCtl().GetFieldValue(vx::data::kContentsIndex, index) && index.vt() != VT_EMPTY &&
        index.vt() != VT_NULL)
        doc->GetFoundList().push_back(int(index.AsInt64()));
}

// One matching word is enough. For "Blue Label" and the words "lab* red", "lab" is found, so
// condition 1 gives true and condition 0 gives false. Blank words give false under either
// condition.
bool CFindDlg::MatchText(const CString& text, int condition, const CString& words, bool ignoreCase)
{
    CString trimmed = words;
    trimmed.Trim();
    if (trimmed.IsEmpty())
        return false;
    const CString subject = ignoreCase ? Lower(text) : text;
    for (const CString& part : Split(trimmed, u' ')) {
        CString word = WithoutStars(part);
        if (ignoreCase)
            word = Lower(word);
        if (subject.Find(word) >= 0)
            return condition != 0;
    }
    return condition == 0;
}

// Compares the end of the path without regard to case: "Tag.LBL" matches "*.lbl *.lbx" through
// ".lbl". A lone star shrinks to an empty pattern, which every path ends with. An empty path fails
// ".lbl" and so satisfies condition 0.
bool CFindDlg::MatchFileType(const CString& path, int condition, const CString& patterns)
{
    CString trimmed = patterns;
    trimmed.Trim();
    if (trimmed.IsEmpty())
        return false;
    const CString subject = Lower(path);
    for (const CString& part : Split(trimmed, u' ')) {
        const CString pattern = Lower(WithoutStars(part));
        if (subject.GetLength() >= pattern.GetLength() && subject.Right(pattern.GetLength()) == pattern)
            return condition != 0;
    }
    return condition == 0;
}

// The whole part of a DATE is the day, so the time of day is ignored and both ends are included.
// The ends may come in either order: from 45002.75 to 45000.25 accepts 45000.1 and 45002.9.
bool CFindDlg::IsDateInRange(DATE date, DATE from, DATE to)
{
    const double day = std::floor(date);
    const double a = std::floor(from);
    const double b = std::floor(to);
    return day >= std::min(a, b) && day <= std::max(a, b);
}

// Rounds down but never below 1: 2047 bytes give 1 and 2048 give 2. A path that cannot be read as
// a regular file also gives 1. The cap is applied before the cast, so a huge file cannot overflow
// the int.
int CFindDlg::GetFileSizeKB(const CString& path)
{
    struct stat st {};
    if (!FileStat(path, st) || st.st_size < 1024)
        return 1;
    return int(std::min<long long>(st.st_size / 1024, 0x7FFFFFFF));
}
