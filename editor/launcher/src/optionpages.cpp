/*
 * Supplies the pages of the options sheet and the text conversions they share. A page loads its
 * members in SetProfile, shows them in OnInitDialog, trades them with the controls in
 * DoDataExchange and writes them out in Apply, so SetProfile has to come before the window is
 * made. Much goes into the CUserProfile handed to Apply, but some values live elsewhere: in the
 * layout section of the current profile, the sheet profile, the active label's sheet, its printer
 * or the font panel. Lengths are kept in tenths of a point and the print correction in tenths of a
 * percent.
 */
#include "vx/launcher/optionpages.h"

#include "vx/base/codepage.h"
#include "vx/base/locale.h"
#include "vx/base/profile.h"
#include "vx/dbwindow/dbgrid.h"
#include "vx/document/frameservices.h"
#include "vx/document/layoutsheet.h"
#include "vx/document/layoutstyle.h"
#include "vx/document/layoutstyledlg.h"
#include "vx/document/undo.h"
#include "vx/document/vxdoc.h"
#include "vx/document/unitconv.h"
#include "vx/frame/mainfrm.h"
#include "vx/objects/datetimedraw.h"
#include "vx/printer/vxprinter.h"
#include "vx/textobj/fontpanel.h"
#include "vx/launcher/optiondialogs.h"
#include "vx/document/userprofile.h"
#include "vx/ui/app.h"
#include "vx/ui/commctl.h"
#include "vx/ui/commdlg.h"
#include "vx/ui/ctl.h"
#include "vx/ui/dlg.h"
#include "vx/ui/fontdlg.h"
#include "vx/ui/msg.h"
#include "vx/ui/msgbox.h"
#include "vx/ui/res.h"

#include <QtGui/QFont>
#include <QtWidgets/QWidget>

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <string>

namespace vx::launcher {

namespace {

constexpr LPCWSTR kLayout = u"Layout Settings";

// The start-action rows' values, in the order of string 1020.
constexpr int kStartActionRows[] = {0, 1, 4, 5, 2};
// The one start action that uses a template path; the general page empties the path for the
// others.
constexpr int kStartOpensStyle = 2;

// "Layout Settings"/"TemplatePath", read when the general page is made.
CString StoredTemplatePath()
{
    return CString(vx::CurrentProfile().GetProfileStringW(kLayout, u"TemplatePath", u""));
}

// Takes either kind of slash. Without one ReverseFind gives -1 and the name starts at 0. A dot in
// first place is not taken for an extension, so ".abc" stays whole while "b.abc" becomes "b".
CString FileTitle(const CString& path)
{
    CString name = path.Mid(std::max(path.ReverseFind(u'/'), path.ReverseFind(u'\\')) + 1);
    const int dot = name.ReverseFind(u'.');
    return dot > 0 ? name.Left(dot) : name;
}

// With 720 units to the inch a value counts tenths of a point: 125 stands for 12.5 points.
CUnitConv PointConv()
{
    CUnitConv conv;
    conv.Set(VX_UNIT_POINT, 720);
    return conv;
}

// Entries of a "|"-separated string.
std::vector<CString> Split(const CString& list)
{
    // Empty entries are kept, so "a||b" gives three, and an empty string gives one empty entry.
    // Rows therefore keep their index even where a text is blank.
    std::vector<CString> out;
    int start = 0;
    for (;;) {
        const int bar = list.Find(u'|', start);
        out.push_back(bar < 0 ? list.Mid(start) : list.Mid(start, bar - start));
        if (bar < 0)
            return out;
        start = bar + 1;
    }
}

} // namespace

// The limits are tenths of a point like the result, and low must not exceed high, as std::clamp
// requires.
int ParseClampedPoints(LPCTSTR text, int current, int low, int high)
{
    return std::clamp(PointConv().Parse(text, current), low, high);
}

// The focus handlers compare an edit's text with this output to see whether the user changed it,
// so whatever shows a length in those edits has to use it too.
CString FormatPoints(int tenths) { return PointConv().Format(tenths, TRUE, TRUE); }

namespace {
// An up-down step of a length the edit shows in points: through the length stepper, kept to
// the range; the edit and the up-down show the new value. The control's own move is refused,
// the value being a length and not the control's count.
int StepPoints(CWnd& page, int edit, int spin, int value, NMHDR* note, LRESULT* result, int low, int high)
{
    *result = 1;
    // With no notification data the value comes back unchanged, though the control's move is
    // already refused.
    const auto* change = reinterpret_cast<const NMUPDOWN*>(note);
    if (!change)
        return value;
    int delta = change->iDelta;
    const int next = PointConv().StepSpinValue(value, delta, low, high);
    if (CWnd* box = page.GetDlgItem(edit))
        box->SetWindowText(FormatPoints(next));
    // The up-down holds the same tenths of a point as its range, not the number shown in the edit.
    if (auto* updown = static_cast<CSpinButtonCtrl*>(page.GetDlgItem(spin)))
        updown->SetPos32(next);
    return next;
}

void SetSpinPos(CWnd& page, int spin, int value)
{
    if (auto* updown = static_cast<CSpinButtonCtrl*>(page.GetDlgItem(spin)))
        updown->SetPos32(value);
}

// Tenths of a percent, so the correction runs from -20 % to 20 %.
constexpr int kCorrectionLimit = 200;

// The user's decimal separator, or a point when the system gives none.
CString LocaleDecimal()
{
    char16_t sep[8] = {};
    return GetLocaleInfoW(LOCALE_USER_DEFAULT, LOCALE_SDECIMAL, sep, 8) > 0 ? CString(sep) : CString(u".");
}
} // namespace

// Whole percents are written without decimals: 50 gives "5 %". Others pass through the user's
// number format, so 55 goes in as 5.500000 and may come out as "5,50 %". ParseLengthCorrection has
// to be able to read both forms.
CString FormatLengthCorrection(int tenths)
{
    CString text;
    if (tenths % 10 == 0) {
        text.Format(u"%d %%", tenths / 10);
        return text;
    }
    CString plain;
    plain.Format(u"%f", tenths / 10.0);
    char16_t formatted[64] = {};
    // The call expects a point as the decimal sign in its input. If it fails, the plain text is
    // shown instead.
    if (GetNumberFormatW(LOCALE_USER_DEFAULT, 0, plain.GetString(), nullptr, formatted, 64) > 0)
        plain = formatted;
    text.Format(u"%s %%", plain.GetString());
    return text;
}

// Reverses FormatLengthCorrection: "5,5 %" in a comma locale gives 55. Text without a leading
// number counts as 0, since strtod then returns 0.
int ParseLengthCorrection(const CString& text)
{
    CString number = text;
    number.Remove(u'%');
    number.Remove(u' ');
    const CString sep = LocaleDecimal();
    if (sep != u".") {
        // The dots have to go before the separator is replaced, or the new decimal point would be
        // removed with them: "1.234,5" becomes "1234,5", then "1234.5".
        number.Remove(u'.'); // a grouping dot of such locales
        number.Replace(sep, u".");
    }
    const double value = std::strtod(vx::ToUtf8(number.View()).c_str(), nullptr) * 10.0;
    // Rounds to the nearest tenth, so 5.57 gives 56. The bound is applied while the value is still
    // a double, because converting one outside the range of int is undefined.
    const double limited = std::clamp(std::round(value), double(INT_MIN), double(INT_MAX));
    return std::clamp(int(limited), -kCorrectionLimit, kCorrectionLimit);
}

// Row i sets bit i: the first and third rows checked give 1 + 4 = 5. COptionStacker::Fill reads
// the bits back the same way.
DWORD RegStackerFromRows(const std::array<bool, 3>& checked)
{
    DWORD value = 0;
    for (int i = 0; i < 3; ++i)
        if (checked[std::size_t(i)])
            value |= DWORD(1) << i;
    return value;
}

// Reads up to seven numbers, negative for a format switched off, in order of priority. "3,-1,2"
// gives {3, -1, 2, 0, ...}, the zeros ending the list. Text with no number at the start, or with 0
// there, gives formats 1 to 7 in order, all on.
FormatOrder ParseImportFormatOrder(const CString& text)
{
    FormatOrder order{1, 2, 3, 4, 5, 6, 7, 0};
    const std::string s = vx::ToUtf8(text.View());
    FormatOrder read{};
    int count = 0;
    const char* p = s.c_str();
    while (count < 7 && *p) {
        char* end = nullptr;
        const long v = std::strtol(p, &end, 10);
        // No digits were found here; what has been read so far is kept.
        if (end == p)
            break;
        read[std::size_t(count++)] = int(v);
        p = *end == ',' ? end + 1 : end;
    }
    if (count == 0 || read[0] == 0)
        return order;
    read[7] = 0;
    return read;
}

// Writes seven entries, each followed by a comma, and leaves out the closing zero. A short list is
// padded: {3, -1, 0, ...} becomes "3,-1,0,0,0,0,0,", which ParseImportFormatOrder reads back as
// the same list.
CString FormatImportFormatOrder(const FormatOrder& order)
{
    CString text;
    for (int i = 0; i < 7; ++i) {
        CString one;
        one.Format(u"%d,", order[std::size_t(i)]);
        text += one;
    }
    return text;
}

void InstallOptionPages()
{
    // Replaces the table as a whole, so a second call does not add the pages twice. The entries
    // are runtime classes, which is why these pages need IMPLEMENT_DYNCREATE.
    vx::OptionPageTable() = {RUNTIME_CLASS(COptionGeneral), RUNTIME_CLASS(COptionEdit), RUNTIME_CLASS(COptionView),
                             RUNTIME_CLASS(COptionImport), RUNTIME_CLASS(COptionDatabase), RUNTIME_CLASS(COptionAddin), RUNTIME_CLASS(COptionPath), RUNTIME_CLASS(COptionPrint)};
}

// ---- base ------------------------------------------------------------------------------

IMPLEMENT_DYNAMIC(CVxOptionPage, COptionPage)

BOOL CVxOptionPage::OnInitDialog()
{
    const BOOL result = COptionPage::OnInitDialog();
    m_bChanged = TRUE; // shown: its values count after OK
    return result;
}

void CVxOptionPage::ApplyToProfile(CUserProfile& profile) { Apply(profile); }

// One resource string holds the rows, parted by "|". Where DDX_CBIndex exchanges the combo, the
// row's index is the stored value, so changing the order of the entries in the string would change
// what saved settings mean.
void CVxOptionPage::FillCombo(int id, UINT stringId)
{
    CWnd* combo = GetDlgItem(id);
    if (!combo)
        return;
    combo->SendMessage(CB_RESETCONTENT);
    for (const CString& item : Split(vx::LoadStringOrEmpty(stringId)))
        combo->SendMessage(CB_ADDSTRING, 0, LPARAM(item.GetString()));
}

void CVxOptionPage::Enable(int id, BOOL on)
{
    if (CWnd* w = GetDlgItem(id))
        w->EnableWindow(on);
}

// ---- general ---------------------------------------------------------------------------

IMPLEMENT_DYNCREATE(COptionGeneral, CVxOptionPage)

BEGIN_MESSAGE_MAP(COptionGeneral, CVxOptionPage)
    ON_CBN_SELCHANGE(1020, OnStartActionChanged)
    ON_BN_CLICKED(1023, OnChooseStyle)
    ON_BN_CLICKED(1029, OnRegStacker)
END_MESSAGE_MAP()

void COptionGeneral::SetProfile(CUserProfile* profile)
{
    // The unit and the template path are not among the profile's numbered settings: they come from
    // the display unit in force and from the layout section.
    CVxOptionPage::SetProfile(profile);
    m_startAction = Setting(vx::profile::kStartAction);
    m_newSize = Setting(vx::profile::kNewSize);
    m_checkLatest = Setting(vx::profile::kCheckLatestFile);
    m_unit = GetDisplayUnit(TRUE);
    m_maxMRU = UINT(Setting(vx::profile::kMaxMRU));
    m_extraProperty = Setting(vx::profile::kExtraProperty);
    m_templatePath = StoredTemplatePath();
}

BOOL COptionGeneral::OnInitDialog()
{
    // The combos need their rows before the base OnInitDialog, whose data exchange selects by
    // index and would find nothing to select in an empty one.
    FillCombo(1020, 1020);
    if (CWnd* combo = GetDlgItem(1020))
        for (int row = 0; row < 5; ++row)
            combo->SendMessage(CB_SETITEMDATA, WPARAM(row), LPARAM(kStartActionRows[row]));
    FillCombo(1024, 1024);
    FillCombo(1026, 1026);
    if (auto* spin = static_cast<CSpinButtonCtrl*>(GetDlgItem(1028)))
        spin->SetRange32(0, 16);
    const BOOL result = CVxOptionPage::OnInitDialog();
    if (CWnd* combo = GetDlgItem(1020)) {
        // Looks up the row for a stored action: value 4 is row 2 and value 2 is row 4. A value
        // missing from the table gives 5, one past the end, and row 0 is shown.
        const int row = int(std::find(std::begin(kStartActionRows), std::end(kStartActionRows), m_startAction) -
                            std::begin(kStartActionRows));
        combo->SendMessage(CB_SETCURSEL, WPARAM(row < 5 ? row : 0));
    }
    // The page shows only the file's title; the full path stays in m_templatePath.
    SetDlgItemText(1022, m_templatePath.IsEmpty() ? CString() : FileTitle(m_templatePath));
    const bool style = m_startAction == kStartOpensStyle;
    for (int id : {1021, 1022, 1023})
        Enable(id, style);
    return result;
}

// Leaving the style action drops the path at once, so going back to it starts with no style
// chosen. With no row selected CB_GETCURSEL gives -1, which counts as another action.
void COptionGeneral::OnStartActionChanged()
{
    CWnd* combo = GetDlgItem(1020);
    const int row = combo ? int(combo->SendMessage(CB_GETCURSEL)) : -1;
    const bool style = row >= 0 && row < 5 && kStartActionRows[row] == kStartOpensStyle;
    for (int id : {1021, 1022, 1023})
        Enable(id, style);
    if (!style) {
        m_templatePath.Empty();
        SetDlgItemText(1022, CString());
    }
}

void COptionGeneral::OnChooseStyle()
{
    CLayoutStyleDlg dialog(this);
    // The dialog starts from the present path and returns the choice in the same field, which is
    // taken over only after IDOK.
    dialog.m_path = m_templatePath;
    dialog.m_document = m_pDoc;
    if (dialog.DoModal() == IDOK) {
        m_templatePath = dialog.m_path;
        SetDlgItemText(1022, m_templatePath.IsEmpty() ? CString() : FileTitle(m_templatePath));
    }
}

// Unlike the page's other values this one has no member and does not wait for Apply: it goes into
// the attached profile as soon as the small dialog is confirmed.
void COptionGeneral::OnRegStacker()
{
    if (!m_pProfile)
        return;
    COptionStacker dialog(m_pProfile->m_settings[vx::profile::kRegStacker], this);
    if (dialog.DoModal() != IDOK)
        return;
    m_pProfile->m_settings[vx::profile::kRegStacker] = dialog.m_value;
    // The user has answered: the question of automatic registration is not asked again.
    vx::SuppressMessage(29500);
}

void COptionGeneral::DoDataExchange(CDataExchange* pDX)
{
    CVxOptionPage::DoDataExchange(pDX);
    if (pDX->m_bSaveAndValidate) {
        // The rows are not in the order of their values, so the selection is translated through
        // kStartActionRows instead of DDX_CBIndex. Without a selection the loaded action stays.
        CWnd* combo = GetDlgItem(1020);
        const int row = combo ? int(combo->SendMessage(CB_GETCURSEL)) : -1;
        if (row >= 0 && row < 5)
            m_startAction = kStartActionRows[row];
        // Repeats the rule of OnStartActionChanged for a page whose combo was never touched but
        // which was loaded with a path and another action.
        if (m_startAction != kStartOpensStyle)
            m_templatePath.Empty();
    }
    DDX_CBIndex(pDX, 1024, m_newSize);
    // Without an update address the box is left out of the exchange, and Apply writes back the
    // value that was loaded.
    if (!vx::profile::UpdateAddress().IsEmpty())
        DDX_Check(pDX, 1025, m_checkLatest);
    DDX_CBIndex(pDX, 1026, m_unit);
    DDX_Text(pDX, 1027, m_maxMRU);
    // The same limits as the up-down's range set in OnInitDialog; the two have to change together.
    DDV_MinMaxUInt(pDX, m_maxMRU, 0, 16);
    DDX_Check(pDX, 1030, m_extraProperty);
}

void COptionGeneral::Apply(CUserProfile& profile)
{
    profile.m_settings[vx::profile::kStartAction] = DWORD(m_startAction);
    profile.m_settings[vx::profile::kNewSize] = DWORD(m_newSize);
    profile.m_settings[vx::profile::kCheckLatestFile] = DWORD(m_checkLatest);
    profile.m_settings[vx::profile::kMaxMRU] = DWORD(m_maxMRU);
    profile.m_settings[vx::profile::kExtraProperty] = DWORD(m_extraProperty);
    // Through the main frame, so that the rulers and the bars show the new unit at once.
    if (auto* main = vx::DynamicDowncast<CMainFrame>(AfxGetMainWnd()))
        main->SetDisplayUnit(m_unit);
    else
        ::SetDisplayUnit(m_unit);
    // An empty path is written too, which clears the one stored before.
    vx::CurrentProfile().WriteProfileStringW(kLayout, u"TemplatePath", m_templatePath);
}

// ---- editing ---------------------------------------------------------------------------

IMPLEMENT_DYNCREATE(COptionEdit, CVxOptionPage)

BEGIN_MESSAGE_MAP(COptionEdit, CVxOptionPage)
    ON_BN_CLICKED(1048, OnGridClicked)
    ON_EN_KILLFOCUS(1050, OnGridWidthKillFocus)
    ON_NOTIFY(UDN_DELTAPOS, 1051, OnGridWidthDelta)
END_MESSAGE_MAP()

void COptionEdit::SetProfile(CUserProfile* profile)
{
    CVxOptionPage::SetProfile(profile);
    m_newStartsText = Setting(vx::profile::kEditTextNew);
    m_clickStartsText = Setting(vx::profile::kEditTextClick);
    m_autoResize = Setting(vx::profile::kAutoResize);
    m_grid = Setting(vx::profile::kGrid);
    m_gridWidth = Setting(vx::profile::kGridWidth);
}

BOOL COptionEdit::OnInitDialog()
{
    // The range goes in before SetSpinPos, as an up-down keeps its position within its range and
    // its default range need not hold a width in tenths.
    if (auto* spin = static_cast<CSpinButtonCtrl*>(GetDlgItem(1051)))
        spin->SetRange32(vx::profile::kGridWidthMin, vx::profile::kGridWidthMax);
    const BOOL result = CVxOptionPage::OnInitDialog();
    SetDlgItemText(1050, FormatPoints(m_gridWidth));
    SetSpinPos(*this, 1051, m_gridWidth);
    // Reads the check box and not m_grid, so it has to follow the base call that sets the box.
    OnGridClicked();
    return result;
}

void COptionEdit::OnGridWidthDelta(NMHDR* note, LRESULT* result)
{
    m_gridWidth = StepPoints(*this, 1050, 1051, m_gridWidth, note, result, vx::profile::kGridWidthMin, vx::profile::kGridWidthMax);
}

void COptionEdit::OnGridClicked()
{
    const BOOL on = IsDlgButtonChecked(1048) == BST_CHECKED;
    for (int id : {1049, 1050, 1051})
        Enable(id, on);
}

// Takes over what was typed. Text that still matches the value is left alone; otherwise it is
// parsed, limited and written back, so the edit shows the width really kept. DoDataExchange calls
// this as well when saving.
void COptionEdit::OnGridWidthKillFocus()
{
    CString text;
    GetDlgItemText(1050, text);
    if (text == FormatPoints(m_gridWidth))
        return;
    m_gridWidth = ParseClampedPoints(text, m_gridWidth);
    SetDlgItemText(1050, FormatPoints(m_gridWidth));
    SetSpinPos(*this, 1051, m_gridWidth);
}

void COptionEdit::DoDataExchange(CDataExchange* pDX)
{
    CVxOptionPage::DoDataExchange(pDX);
    DDX_Check(pDX, 1040, m_newStartsText);
    DDX_Check(pDX, 1041, m_clickStartsText);
    DDX_Check(pDX, 1047, m_autoResize);
    DDX_Check(pDX, 1048, m_grid);
    // A width typed and never left is taken as if the edit lost the focus.
    if (pDX->m_bSaveAndValidate)
        OnGridWidthKillFocus();
}

void COptionEdit::Apply(CUserProfile& profile)
{
    profile.m_settings[vx::profile::kEditTextNew] = DWORD(m_newStartsText);
    profile.m_settings[vx::profile::kEditTextClick] = DWORD(m_clickStartsText);
    profile.m_settings[vx::profile::kAutoResize] = DWORD(m_autoResize);
    profile.m_settings[vx::profile::kGrid] = DWORD(m_grid);
    profile.m_settings[vx::profile::kGridWidth] = DWORD(m_gridWidth);
}

// ---- display ---------------------------------------------------------------------------

IMPLEMENT_DYNCREATE(COptionView, CVxOptionPage)

void COptionView::SetProfile(CUserProfile* profile)
{
    // Unpacks the drawing bits and finds the active label's sheet. The document owns that sheet;
    // m_sheet only points into it and is null when there is no document or active page. The
    // colours then come from the sheet profile.
    CVxOptionPage::SetProfile(profile);
    const DWORD flags = DWORD(Setting(vx::profile::kDrawObject));
    m_areaBorder = (flags & 0x1) != 0;
    m_attributeIcon = (flags & 0x2) != 0;
    m_oleBorder = (flags & 0x4) != 0;
    m_workspace = COLORREF(Setting(vx::profile::kBkgrColor));
    CLayoutPage* page = m_pDoc ? m_pDoc->GetActivePage() : nullptr;
    m_sheet = page ? &page->m_sheet : nullptr;
    if (m_sheet) {
        m_paper = m_sheet->m_paperColor;
        m_ink = m_sheet->m_inkColor;
        m_tapeMedia = m_sheet->IsTapeMedia() != FALSE;
    } else {
        m_paper = SheetProfile().monoPaper;
        m_ink = SheetProfile().monoInk;
    }
    m_theme = m_sheet && IsBkgrThemeShown(*m_sheet);
    // For media other than tape this stays off whatever the sheet profile says; Apply leaves the
    // profile's flag alone in that case.
    m_themePreview = m_tapeMedia && SheetProfile().showThemePreview;
}

BOOL COptionView::OnInitDialog()
{
    // The colour buttons take the places of the template's combo boxes.
    struct Button {
        CColorSelectButton* button;
        UINT id;
        DWORD rows;
    } buttons[] = {{&m_paperButton, 1064, 0x05030201}, {&m_inkButton, 1065, 0x04030201}, {&m_workspaceButton, 1066, 0x00060301}};
    // The buttons are put in before the base OnInitDialog, because DoDataExchange passes over a
    // colour button that has no window yet.
    for (const Button& b : buttons)
        if (GetDlgItem(int(b.id)))
            b.button->ReplaceDlgItem(this, b.id, b.rows);
    const BOOL result = CVxOptionPage::OnInitDialog();
    // The two theme boxes apply to tape only; for other media they are hidden and also disabled,
    // so the keyboard cannot reach them.
    for (int id : {1067, 1068})
        if (CWnd* w = GetDlgItem(id)) {
            w->ShowWindow(m_tapeMedia ? SW_SHOW : SW_HIDE);
            w->EnableWindow(m_tapeMedia);
        }
    return result;
}

void COptionView::DoDataExchange(CDataExchange* pDX)
{
    CVxOptionPage::DoDataExchange(pDX);
    DDX_Check(pDX, 1060, m_areaBorder);
    DDX_Check(pDX, 1061, m_attributeIcon);
    DDX_Check(pDX, 1062, m_oleBorder);
    // Where the template lacks a control its button was never made, and the colour keeps the value
    // SetProfile loaded.
    if (m_paperButton.GetSafeHwnd())
        DDX_ColorButton(pDX, 1064, m_paper);
    if (m_inkButton.GetSafeHwnd())
        DDX_ColorButton(pDX, 1065, m_ink);
    if (m_workspaceButton.GetSafeHwnd())
        DDX_ColorButton(pDX, 1066, m_workspace);
    if (m_tapeMedia && GetDlgItem(1067) && GetDlgItem(1068)) {
        DDX_Check(pDX, 1067, m_theme);
        DDX_Check(pDX, 1068, m_themePreview);
    }
}

void COptionView::Apply(CUserProfile& profile)
{
    // Only the low four bits are rebuilt. The rest stay, among them 0x10, which the database page
    // keeps in the same word. With old 0x15, the border off and the other two on, the result is
    // 0x10 + 0xA + 0x4 = 0x1E.
    const DWORD old = profile.m_settings[vx::profile::kDrawObject];
    // The attribute icon and the merge icon go together.
    const DWORD flags = (old & ~DWORD(0xF)) | (m_areaBorder ? 0x1 : 0) | (m_attributeIcon ? 0xA : 0) |
                        (m_oleBorder ? 0x4 : 0);
    profile.m_settings[vx::profile::kDrawObject] = flags;
    if (flags != old)
        m_bRebuildDisplay = TRUE;

    if (m_sheet && (m_paper != m_sheet->m_paperColor || m_ink != m_sheet->m_inkColor)) {
        // Paper and ink belong to the label: their change can be undone.
        constexpr int kUndoPaperColors = 416;
        // The order matters: a step is opened, the sheet is recorded in it with its old colours,
        // and only then do the colours change. m_pDoc needs no test, since m_sheet is set only
        // when there is a document.
        m_pDoc->AddUndoStep(kUndoPaperColors);
        m_pDoc->GetActivePage()->m_undo.AddToCurrentStep(m_pDoc, m_sheet, VX_UNDO_PAPER);
        m_sheet->SetMonochromeColors(m_paper, m_ink, TRUE);
    }
    if (m_workspace != COLORREF(profile.m_settings[vx::profile::kBkgrColor])) {
        profile.m_settings[vx::profile::kBkgrColor] = DWORD(m_workspace);
        // The rebuilt display gives it to the database grids of the labels too.
        m_bRebuildDisplay = TRUE;
    }
    if (m_sheet && m_tapeMedia) {
        // Both sides are reduced to true or false first, as a BOOL may hold any nonzero number.
        // The display is rebuilt only for a real change.
        if ((m_theme != 0) != (IsBkgrThemeShown(*m_sheet) != FALSE)) {
            SheetProfile().showTheme = m_theme != 0;
            m_bRebuildDisplay = TRUE;
        }
        if ((m_themePreview != 0) != (SheetProfile().showThemePreview != FALSE)) {
            SheetProfile().showThemePreview = m_themePreview != 0;
            m_bRebuildDisplay = TRUE;
        }
    }
}

// ---- import ----------------------------------------------------------------------------

IMPLEMENT_DYNCREATE(COptionImport, CVxOptionPage)

BEGIN_MESSAGE_MAP(COptionImport, CVxOptionPage)
    ON_BN_CLICKED(1083, OnOneFontClicked)
    ON_BN_CLICKED(1084, OnImportFont)
    ON_EN_KILLFOCUS(1081, OnMinimumSizeKillFocus)
    ON_NOTIFY(UDN_DELTAPOS, 1082, OnMinimumSizeDelta)
    ON_BN_CLICKED(1088, OnFormatOrder)
END_MESSAGE_MAP()

void COptionImport::OnOneFontClicked() { Enable(1084, IsDlgButtonChecked(1083) == BST_CHECKED); }

// The panel does the editing itself, so this choice does not pass through the page's members or
// its Apply. Without a font panel the button does nothing.
void COptionImport::OnImportFont()
{
    if (m_importSettings)
        m_importSettings->EditImportFont();
}

// Same course as the grid width: unchanged text is skipped, anything else is parsed, limited and
// shown again in both the edit and the up-down.
void COptionImport::OnMinimumSizeKillFocus()
{
    CString text;
    GetDlgItemText(1081, text);
    if (text == FormatPoints(m_minimumPoint))
        return;
    m_minimumPoint = ParseClampedPoints(text, m_minimumPoint);
    SetDlgItemText(1081, FormatPoints(m_minimumPoint));
    SetSpinPos(*this, 1082, m_minimumPoint);
}

void COptionImport::OnFormatOrder()
{
    // m_order is handed over by reference, and COptionImport2 sets its order only in OnOK, so a
    // cancelled dialog leaves it as it was and the result needs no test.
    COptionImport2 dialog(m_order, this);
    dialog.DoModal();
}

void COptionImport::SetProfile(CUserProfile* profile)
{
    CVxOptionPage::SetProfile(profile);
    m_imageSize = Setting(vx::profile::kImageSize);
    m_unsupportedImage = Setting(vx::profile::kUnsupportedImage);
    m_insertPos = Setting(vx::profile::kInsertPos);
    // The minimum size and the one-font choice belong to the font panel, not to the profile. The
    // pointer may be null, and each use has to test it.
    m_importSettings = DYNAMIC_DOWNCAST(CFontPanel, vx::FindPanelExact(RUNTIME_CLASS(CFontPanel)));
    if (m_importSettings) {
        // From 0.5 to 36 points, the same range as the up-down's.
        m_minimumPoint = std::clamp(m_importSettings->m_minimumPoint, 5, 360);
        m_oneFont = m_importSettings->m_autoMode == 0;
    }
}

BOOL COptionImport::OnInitDialog()
{
    FillCombo(1085, 1085);
    FillCombo(1086, 1086);
    FillCombo(1087, 1087);
    // Only "top left" and "append" are offered.
    if (CWnd* combo = GetDlgItem(1087)) {
        // The higher row goes first: deleting row 2 would move row 3 into its place. Rows 0 and 1
        // remain, and their indexes are the stored values.
        combo->SendMessage(CB_DELETESTRING, 3);
        combo->SendMessage(CB_DELETESTRING, 2);
    }
    // A missing string comes back empty, which the parser turns into the default order.
    m_order = ParseImportFormatOrder(CString(vx::CurrentProfile().GetProfileStringW(kLayout, u"FormatOrder", u"")));
    if (auto* spin = static_cast<CSpinButtonCtrl*>(GetDlgItem(1082)))
        spin->SetRange32(5, 360);
    const BOOL result = CVxOptionPage::OnInitDialog();
    SetDlgItemText(1081, FormatPoints(m_minimumPoint));
    SetSpinPos(*this, 1082, m_minimumPoint);
    // Sets the font button from the check box, so it can run only after the base call has filled
    // the box.
    OnOneFontClicked();
    return result;
}

void COptionImport::OnMinimumSizeDelta(NMHDR* note, LRESULT* result)
{
    // The new size goes into the member at once, so a later loss of focus finds matching text and
    // does nothing.
    m_minimumPoint = StepPoints(*this, 1081, 1082, m_minimumPoint, note, result, 5, 360);
}

void COptionImport::DoDataExchange(CDataExchange* pDX)
{
    CVxOptionPage::DoDataExchange(pDX);
    DDX_CBIndex(pDX, 1085, m_imageSize);
    DDX_CBIndex(pDX, 1086, m_unsupportedImage);
    DDX_CBIndex(pDX, 1087, m_insertPos);
    DDX_Check(pDX, 1083, m_oneFont);
    // A size typed and never left is taken as if the edit lost the focus.
    if (pDX->m_bSaveAndValidate)
        OnMinimumSizeKillFocus();
}

void COptionImport::Apply(CUserProfile& profile)
{
    profile.m_settings[vx::profile::kImageSize] = DWORD(m_imageSize);
    profile.m_settings[vx::profile::kUnsupportedImage] = DWORD(m_unsupportedImage);
    profile.m_settings[vx::profile::kInsertPos] = DWORD(m_insertPos);
    vx::CurrentProfile().WriteProfileStringW(kLayout, u"FormatOrder", FormatImportFormatOrder(m_order));
    // The mode is the reverse of the check box: one font is 0, otherwise 1, matching the test in
    // SetProfile.
    if (m_importSettings) {
        m_importSettings->m_minimumPoint = m_minimumPoint;
        m_importSettings->m_autoMode = m_oneFont ? 0 : 1;
    }
}

// ---- database --------------------------------------------------------------------------

IMPLEMENT_DYNCREATE(COptionDatabase, CVxOptionPage)

BEGIN_MESSAGE_MAP(COptionDatabase, CVxOptionPage)
    ON_BN_CLICKED(1107, OnChooseFont)
END_MESSAGE_MAP()

namespace {
// The font dialog's heights are pixels of the screen.
constexpr int kScreenDpi = 96;
} // namespace

void COptionDatabase::SetProfile(CUserProfile* profile)
{
    LoadDatabaseGridFont(m_font);
    CVxOptionPage::SetProfile(profile);
    // One number packs four bytes, from the lowest: date row, time row, yes/no row, thousands
    // separator. 0x01020305 gives date 5, time 3, yes/no 2 and the separator on.
    const DWORD format = DWORD(Setting(vx::profile::kDBFormat));
    // Index of the radio button, so it runs against the bit: 0x10 set selects the first button
    // (0), clear the second (1).
    m_fieldNames = (Setting(vx::profile::kDrawObject) & 0x10) ? 0 : 1;
    m_dateFormat = int(format & 0xFF);
    m_timeFormat = int((format >> 8) & 0xFF);
    m_yesNoFormat = int((format >> 16) & 0xFF);
    m_thousands = ((format >> 24) & 0xFF) > 0;
}

BOOL COptionDatabase::OnInitDialog()
{
    if (CWnd* combo = GetDlgItem(1104)) {
        // This string parts its entries with line breaks, so they are turned into the "|" that
        // Split looks for.
        CString pairs = vx::LoadStringOrEmpty(11716);
        pairs.Replace(u'\n', u'|');
        combo->SendMessage(CB_RESETCONTENT);
        for (const CString& item : Split(pairs))
            combo->SendMessage(CB_ADDSTRING, 0, LPARAM(item.GetString()));
    }
    for (int id : {1102, 1103}) {
        CUIntArray ids;
        // Kind 0 asks for the date formats and 1 for the time formats. What the page stores is the
        // row's position in this list, not the format's id.
        GetDateTimeFormatIds(id == 1102 ? 0 : 1, ids);
        if (CWnd* combo = GetDlgItem(id)) {
            combo->SendMessage(CB_RESETCONTENT);
            for (INT_PTR i = 0; i < ids.GetSize(); ++i)
                combo->SendMessage(CB_ADDSTRING, 0, LPARAM(GetDateTimeFormatCaption(ids[i]).GetString()));
        }
    }
    const BOOL result = CVxOptionPage::OnInitDialog();
    // Comes after the base call, when the sample control can be reached.
    ShowFontSample();
    return result;
}

void COptionDatabase::ShowFontSample()
{
    CWnd* sample = GetDlgItem(1106);
    if (!sample)
        return;
    // m_font keeps its height in points, unlike the usual LOGFONT; the sign is dropped in case it
    // is negative.
    const int points = std::abs(int(m_font.lfHeight));
    CString text;
    text.Format(u"%s  %d pt.", m_font.lfFaceName, points);
    sample->SetWindowText(text);
    // In the font itself, at most 12 points high so that it fits the box.
    if (QWidget* w = sample->GetWidget()) {
        QFont font(QString::fromUtf16(m_font.lfFaceName));
        // The caption above names the true size while the sample stops at 12: 9 points are drawn
        // at 9, 20 at 12.
        font.setPointSizeF(std::min(points * 10, 120) / 10.0);
        font.setBold(m_font.lfWeight >= FW_BOLD);
        font.setItalic(m_font.lfItalic != 0);
        font.setUnderline(m_font.lfUnderline != 0);
        font.setStrikeOut(m_font.lfStrikeOut != 0);
        w->setFont(font);
    }
}

void COptionDatabase::OnChooseFont()
{
    LOGFONTW copy = m_font;
    // Points become pixels for the dialog, negative because LOGFONT then means the character
    // height without internal leading. 9 points give 9 * 96 / 72 = 12, so -12. The work is done on
    // a copy, so cancelling leaves m_font untouched.
    copy.lfHeight = -MulDiv(std::abs(int(m_font.lfHeight)), kScreenDpi, 72);
    CFontDialog dialog(&copy, CF_SCREENFONTS | CF_NOVERTFONTS, this);
    if (dialog.DoModal() != IDOK)
        return;
    m_font = dialog.m_lf;
    // Back to positive points. MulDiv rounds to the nearest whole number, so 10 points go out as
    // 13 pixels and return as 9.75, rounded to 10.
    m_font.lfHeight = MulDiv(std::abs(int(dialog.m_lf.lfHeight)), 72, kScreenDpi);
    ShowFontSample();
}

void COptionDatabase::DoDataExchange(CDataExchange* pDX)
{
    CVxOptionPage::DoDataExchange(pDX);
    DDX_Radio(pDX, 1100, m_fieldNames);
    DDX_CBIndex(pDX, 1102, m_dateFormat);
    DDX_CBIndex(pDX, 1103, m_timeFormat);
    DDX_CBIndex(pDX, 1104, m_yesNoFormat);
    DDX_Check(pDX, 1105, m_thousands);
}

void COptionDatabase::Apply(CUserProfile& profile)
{
    // The display page writes the same word, so only bit 0x10 is touched here, through a reference
    // to the entry.
    DWORD& flags = profile.m_settings[vx::profile::kDrawObject];
    flags = m_fieldNames ? (flags & ~DWORD(0x10)) : (flags | 0x10);
    // Packs the bytes as SetProfile takes them apart. The masks keep a row number from running
    // into its neighbour's byte.
    profile.m_settings[vx::profile::kDBFormat] = DWORD(m_dateFormat & 0xFF) | DWORD(m_timeFormat & 0xFF) << 8 |
                                    DWORD(m_yesNoFormat & 0xFF) << 16 | DWORD(m_thousands ? 1 : 0) << 24;
    SaveDatabaseGridFont(m_font);
}

// ---- label list ------------------------------------------------------------------------

IMPLEMENT_DYNCREATE(COptionAddin, CVxOptionPage)

void COptionAddin::SetProfile(CUserProfile* profile)
{
    CVxOptionPage::SetProfile(profile);
    // Remembered once for the page; while it is false the exchange skips the box and the loaded
    // setting is written back.
    m_hasUpdateAddress = !vx::profile::UpdateAddress().IsEmpty();
    m_addinRegist = Setting(vx::profile::kAddinRegist);
    m_listHeight = UINT(Setting(vx::profile::kLabelListHeight));
    m_autoWidth = Setting(vx::profile::kLabelListAutoWidth);
}

BOOL COptionAddin::OnInitDialog()
{
    if (auto* spin = static_cast<CSpinButtonCtrl*>(GetDlgItem(1192)))
        spin->SetRange32(1, 20);
    return CVxOptionPage::OnInitDialog();
}

void COptionAddin::DoDataExchange(CDataExchange* pDX)
{
    CVxOptionPage::DoDataExchange(pDX);
    if (m_hasUpdateAddress)
        DDX_Check(pDX, 1190, m_addinRegist);
    DDX_Text(pDX, 1191, m_listHeight);
    // Repeats the up-down's range from OnInitDialog, since a number can also be typed.
    DDV_MinMaxUInt(pDX, m_listHeight, 1, 20);
    DDX_Check(pDX, 1193, m_autoWidth);
}

void COptionAddin::Apply(CUserProfile& profile)
{
    profile.m_settings[vx::profile::kAddinRegist] = DWORD(m_addinRegist);
    profile.m_settings[vx::profile::kLabelListHeight] = DWORD(m_listHeight);
    profile.m_settings[vx::profile::kLabelListAutoWidth] = DWORD(m_autoWidth);
    // The label list uses these at once, before the sheet hands the copy back.
    CUserProfile& app = vx::AppUserProfile();
    // Besides the copy passed in, the running application's profile gets the values, so the list
    // does not have to wait for it. The registration code is only carried across; this page does
    // not change it.
    app.m_settings[vx::profile::kLabelListAutoWidth] = DWORD(m_autoWidth);
    app.m_settings[vx::profile::kLabelListHeight] = DWORD(m_listHeight);
    app.m_settings[vx::profile::kAddinRegistCode] = profile.m_settings[vx::profile::kAddinRegistCode];
    // Told last, once both list settings are in place for whoever reads them in answer.
    NotifyGridOptionsChanged(kGridOptionLabelList);
}

// ---- paths -----------------------------------------------------------------------------

IMPLEMENT_DYNCREATE(COptionPath, CVxOptionPage)

BEGIN_MESSAGE_MAP(COptionPath, CVxOptionPage)
    ON_BN_CLICKED(1122, OnChangeFolder)
    ON_LBN_DBLCLK(1120, OnChangeFolder)
END_MESSAGE_MAP()

void COptionPath::SetProfile(CUserProfile* profile)
{
    CVxOptionPage::SetProfile(profile);
    // The address is not one of the profile's settings; Apply hands it back through
    // SetDefaultUrlSetting.
    m_url = GetDefaultUrlSetting();
}

CString COptionPath::RowText(int kind, const CString& folder) const
{
    CString row;
    row.Format(u"%s \t%s", GetPathKindDisplayName(kind).GetString(), folder.GetString());
    return row;
}

BOOL COptionPath::OnInitDialog()
{
    const BOOL result = CVxOptionPage::OnInitDialog();
    if (CWnd* list = GetDlgItem(1120)) {
        list->SendMessage(LB_RESETCONTENT);
        // Rows are added in the order of their kinds, and SetFolder relies on row and kind being
        // the same number. The printer is passed on when the page has one, otherwise null.
        for (int kind = 0; kind < 6; ++kind) {
            const CString folder = GetKnownFolder(kind, m_hasPrinter ? &m_printer : nullptr);
            const int row = int(list->SendMessage(LB_ADDSTRING, 0, LPARAM(RowText(kind, folder).GetString())));
            list->SendMessage(LB_SETITEMDATA, WPARAM(row), LPARAM(kind));
        }
        list->SendMessage(LB_SETCURSEL, 0);
    }
    return result;
}

// Keeps the choice in m_folders until Apply and redraws the row. A list box cannot change a row's
// text in place, so the row is deleted and inserted again at the same index, then given back its
// item data and the selection it lost.
void COptionPath::SetFolder(int kind, const CString& folder)
{
    if (kind < 0 || kind >= 6)
        return;
    m_folders[std::size_t(kind)] = folder;
    if (CWnd* list = GetDlgItem(1120)) {
        list->SendMessage(LB_DELETESTRING, WPARAM(kind));
        list->SendMessage(LB_INSERTSTRING, WPARAM(kind), LPARAM(RowText(kind, folder).GetString()));
        list->SendMessage(LB_SETITEMDATA, WPARAM(kind), LPARAM(kind));
        list->SendMessage(LB_SETCURSEL, WPARAM(kind));
    }
}

// Serves both the button and a double click on a row.
void COptionPath::OnChangeFolder()
{
    CWnd* list = GetDlgItem(1120);
    const int row = list ? int(list->SendMessage(LB_GETCURSEL)) : -1;
    if (row < 0)
        return;
    const int kind = int(list->SendMessage(LB_GETITEMDATA, WPARAM(row)));
    if (kind < 0 || kind >= 6)
        return;
    // A folder already chosen on this page comes first; only without one is the folder in force
    // looked up.
    CString folder = m_folders[std::size_t(kind)];
    if (folder.IsEmpty())
        folder = GetKnownFolder(kind, m_hasPrinter ? &m_printer : nullptr);
    CString title;
    title.Format(vx::LoadStringOrEmpty(1194), GetPathKindDisplayName(kind).GetString());
    // A cancelled or empty choice changes nothing, which matters because an empty entry in
    // m_folders means "not changed".
    if (vx::BrowseForFolder(this, title, folder) == IDOK && !folder.IsEmpty())
        SetFolder(kind, folder);
}

void COptionPath::DoDataExchange(CDataExchange* pDX)
{
    CVxOptionPage::DoDataExchange(pDX);
    DDX_Text(pDX, 1123, m_url);
}

void COptionPath::Apply(CUserProfile&)
{
    // Only folders chosen on this page are written; the others keep their setting.
    for (int kind = 0; kind < 6; ++kind)
        if (!m_folders[std::size_t(kind)].IsEmpty())
            SetKnownFolder(kind, m_folders[std::size_t(kind)], m_hasPrinter ? &m_printer : nullptr);
    SetDefaultUrlSetting(m_url);
}

// ---- printing --------------------------------------------------------------------------

IMPLEMENT_DYNCREATE(COptionPrint, CVxOptionPage)

BEGIN_MESSAGE_MAP(COptionPrint, CVxOptionPage)
    ON_BN_CLICKED(1141, OnDirectClicked)
    ON_BN_CLICKED(1148, OnReset)
    ON_EN_KILLFOCUS(1150, OnCorrectionKillFocus)
    ON_NOTIFY(UDN_DELTAPOS, 1151, OnCorrectionDelta)
END_MESSAGE_MAP()

namespace {
// The direct-output setting carries this bit once the user has chosen.
constexpr DWORD kDirectChosen = 0x10000000;
} // namespace

void COptionPrint::SetProfile(CUserProfile* profile)
{
    CVxOptionPage::SetProfile(profile);
    const VxSheetProfile& sheet = SheetProfile();
    m_xBand = UINT(sheet.xBand);
    m_yBand = UINT(sheet.yBand);
    // The marker bit is masked off, so 0x10000000 alone means direct output was chosen to be off,
    // and 0x10000001 that it is on.
    m_direct = (sheet.directPrint & ~kDirectChosen) != 0;
    CLayoutPage* page = m_pDoc ? m_pDoc->GetActivePage() : nullptr;
    if (page) {
        m_tapeMedia = page->m_sheet.IsTapeMedia() != FALSE;
        // A negative state marks media that cannot print directly. The correction then depends on
        // the direct box, in OnDirectClicked and EnableControls.
        m_directRefused = page->m_sheet.GetDirectPrintState() < 0;
        m_correctionPrinter = page->m_sheet.GetPrinter();
    }
    // Without a page or printer the correction is 0, and Apply has nowhere to write it.
    m_correction = m_correctionPrinter ? int(m_correctionPrinter->GetLengthAdjustment()) : 0;
}

BOOL COptionPrint::OnInitDialog()
{
    for (int id : {1144, 1147})
        if (auto* spin = static_cast<CSpinButtonCtrl*>(GetDlgItem(id)))
            spin->SetRange32(128, 4096);
    if (auto* spin = static_cast<CSpinButtonCtrl*>(GetDlgItem(1151)))
        spin->SetRange32(-kCorrectionLimit, kCorrectionLimit);
    const BOOL result = CVxOptionPage::OnInitDialog();
    // The print-length correction belongs to tape media.
    if (!m_tapeMedia) {
        for (int id : {1149, 1150, 1151})
            if (CWnd* w = GetDlgItem(id))
                w->ShowWindow(SW_HIDE);
        // The group frame around them, where the template has one.
        if (CWnd* label = GetDlgItem(1149)) {
            // The frame has no id used here, so it is found by position: the child just before
            // label 1149. Moving that label in the template would break the link.
            CWnd* before = nullptr;
            for (CWnd* child : GetChildren()) {
                if (child == label)
                    break;
                before = child;
            }
            // The type bits mean a group box only for a Button window, so the class is checked as
            // well before anything is hidden.
            if (before && (before->GetStyle() & BS_TYPEMASK) == BS_GROUPBOX && before->GetClassName() == u"Button")
                before->ShowWindow(SW_HIDE);
        }
    }
    ShowCorrection(false);
    // Needs the check box already set by the base call, as it reads the control and not m_direct.
    EnableControls();
    return result;
}

void COptionPrint::OnDirectClicked()
{
    // Media that cannot print directly take no correction once direct output is chosen.
    if (m_directRefused && IsDlgButtonChecked(1141) == BST_CHECKED && m_correction != 0) {
        // Cleared before the controls are disabled, so a greyed edit does not go on showing a
        // correction that no longer applies.
        m_correction = 0;
        ShowCorrection(false);
    }
    EnableControls();
}

// Direct output makes the band sizes idle, so their controls, 1142 to 1147, are disabled with it.
// The correction controls follow only for media that refuse direct output; for others they are
// left as they are.
void COptionPrint::EnableControls()
{
    const bool direct = IsDlgButtonChecked(1141) == BST_CHECKED;
    for (int id = 1142; id <= 1147; ++id)
        Enable(id, !direct);
    if (m_directRefused)
        for (int id : {1149, 1150, 1151})
            Enable(id, !direct);
}

// Puts the correction into the edit; the up-down is set too unless the change came from it.
void COptionPrint::ShowCorrection(bool fromSpin)
{
    SetDlgItemText(1150, FormatLengthCorrection(m_correction));
    if (!fromSpin)
        if (auto* spin = static_cast<CSpinButtonCtrl*>(GetDlgItem(1151)))
            spin->SetPos32(m_correction);
}

// Compares with the formatted value first, so text that was merely passed through is not parsed
// again. Anything else is read, limited to 20 % either way and shown in its normal form.
void COptionPrint::OnCorrectionKillFocus()
{
    CString text;
    GetDlgItemText(1150, text);
    if (text == FormatLengthCorrection(m_correction))
        return;
    m_correction = ParseLengthCorrection(text);
    ShowCorrection(false);
}

void COptionPrint::OnCorrectionDelta(NMHDR* note, LRESULT* result)
{
    const auto* change = reinterpret_cast<const NMUPDOWN*>(note);
    // Each step is a whole percent.
    m_correction = std::clamp(m_correction + change->iDelta * 10, -kCorrectionLimit, kCorrectionLimit);
    ShowCorrection(true);
    *result = 0;
}

// Changes the members and the controls only; the sheet profile waits for Apply. The length
// correction is not reset. EnableControls comes after UpdateData, because it reads the box that
// UpdateData has just cleared.
void COptionPrint::OnReset()
{
    m_xBand = 1024;
    m_yBand = 512;
    m_direct = 0;
    UpdateData(FALSE);
    EnableControls();
}

void COptionPrint::DoDataExchange(CDataExchange* pDX)
{
    CVxOptionPage::DoDataExchange(pDX);
    DDX_Check(pDX, 1141, m_direct);
    DDX_Text(pDX, 1143, m_xBand);
    // The same limits as the up-downs get in OnInitDialog, here for typed numbers.
    DDV_MinMaxUInt(pDX, m_xBand, 128, 4096);
    DDX_Text(pDX, 1146, m_yBand);
    DDV_MinMaxUInt(pDX, m_yBand, 128, 4096);
    // A correction typed and never left is taken as if the edit lost the focus.
    if (pDX->m_bSaveAndValidate && m_tapeMedia)
        OnCorrectionKillFocus();
}

void COptionPrint::Apply(CUserProfile&)
{
    VxSheetProfile& sheet = SheetProfile();
    // The setting is rewritten only when on or off really changes, so OK on an untouched page does
    // not mark it as the user's choice. From 0, switching on gives 0x10000001; leaving it off
    // keeps 0.
    const bool wasDirect = (sheet.directPrint & ~kDirectChosen) != 0;
    if (wasDirect != (m_direct != 0))
        sheet.directPrint = (m_direct ? 1u : 0u) | kDirectChosen;
    sheet.xBand = int(m_xBand);
    sheet.yBand = int(m_yBand);
    if (m_correctionPrinter)
        m_correctionPrinter->SetLengthAdjustment(m_correction);
}

} // namespace vx::launcher
