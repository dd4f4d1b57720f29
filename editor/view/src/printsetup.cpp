/*
 * Lets the user choose a printer, its medium, margins, orientation and label length, with each
 * page working on one private copy of a layout sheet. The printer page owns that copy, binds it to
 * the chosen printer when the page is left, and gives the detail page a pointer to it. Tape media
 * brings in the label page and other media the stamp page, so the binding must come before the
 * detail page is picked. Most detail changes pass through one apply step, which sets the value,
 * may have the copy re-read the printer, and shows the margins again.
 */
#include "vx/view/printsetup.h"

#include "vx/base/codepage.h"
#include "vx/base/profile.h"
#include "vx/document/docprint.h"
#include "vx/document/vxdoc.h"
#include "vx/objects/theme.h"
#include "vx/printer/vxprinter.h"
#include "vx/ui/commctl.h"
#include "vx/ui/ctl.h"
#include "vx/ui/msgbox.h"
#include "vx/ui/propsheet.h"
#include "vx/ui/res.h"
#include "vx/document/printrun.h"
#include "vx/view/mediamonitor.h"

#include <charconv>
#include <cmath>
#include <cstdlib>
#include <memory>

IMPLEMENT_DYNAMIC(CPrintSetupDriver, CPropertyPageHelp)
IMPLEMENT_DYNAMIC(CPrintSetupSheet, CPropertyPageHelp)
IMPLEMENT_DYNAMIC(CPrintSetupLabel, CPrintSetupSheet)
IMPLEMENT_DYNAMIC(CPrintSetupStamp, CPrintSetupSheet)

namespace {

// Printer page.
constexpr int kFamilyRadio = 5120;
constexpr int kOtherRadio = 5121;
constexpr int kFamilyCombo = 5122;
constexpr int kFamilyProperties = 5123;
constexpr int kOtherCombo = 5124;
constexpr int kOtherProperties = 5125;
constexpr int kSaveDefault = 5126;
// Detail pages.
constexpr int kLandscape = 5826;
constexpr int kPortrait = 5827;
// The index is the side number given to GetMargin, SetMargin and GetMarginRange. The ids do not
// rise with the side, so handlers must search this table and not subtract a base. The message map
// repeats these ids as plain numbers and has to change with them.
constexpr int kMarginEdits[4] = {5828, 5832, 5830, 5834}; // left, top, right, bottom
constexpr int kMarginSpins[4] = {5829, 5833, 5831, 5835};
constexpr int kFormatCombo = 5820;
constexpr int kLengthEdit = 5821;
constexpr int kLengthSpin = 5822;
constexpr int kAutoLength = 5823;
constexpr int kTapeCombo = 5824;
constexpr int kMediaCheck = 5825;
constexpr int kSizeList = 5901;
constexpr UINT kIdsNormalFormat = 5950;
constexpr UINT kIdsAutomatic = 5951;
constexpr UINT_PTR kLengthTimer = 11;
// In milliseconds: typing has to pause for a second and a half before the length is applied.
constexpr UINT kLengthDelay = 1500;

const char16_t* kSettings = u"Settings";

CString ProfileString(const char16_t* entry)
{
    return CString(vx::CurrentProfile().GetProfileStringW(kSettings, entry, u"").c_str());
}

// A control that the page does not have is skipped, so callers need no check of their own.
void Enable(CWnd* page, int id, BOOL on)
{
    if (CWnd* w = page->GetDlgItem(id))
        w->EnableWindow(on);
}

// The cast is unchecked, so the id must belong to a combo box. The result is null when the page
// has no such control.
CComboBox* Combo(CWnd* page, int id)
{
    return static_cast<CComboBox*>(page->GetDlgItem(id));
}

CButton* Button(CWnd* page, int id)
{
    return static_cast<CButton*>(page->GetDlgItem(id));
}

// A missing button counts as not checked, and so does a third, undetermined state, whose value is
// 2.
bool Checked(CWnd* page, int id)
{
    CButton* b = Button(page, id);
    return b && b->GetCheck() == 1;
}

void Check(CWnd* page, int id, bool on)
{
    if (CButton* b = Button(page, id))
        b->SetCheck(on ? 1 : 0);
}

// The paper copy re-reads the printer's current medium.
constexpr DWORD kReadMedium = 0x8000061E;

} // namespace

// Returns FALSE for an empty name, or when the printer list can neither find nor add the printer.
// In both cases the sheet keeps the printer it had.
BOOL BindSheetPrinter(CLayoutSheet& paper, BOOL notify, LPCTSTR name, DWORD printerId)
{
    const CString wanted = name ? name : u"";
    if (wanted.IsEmpty())
        return FALSE;
    // For a printer that is already bound, margins and medium stay as they are, and notify alone
    // decides whether the medium is read again. A sheet that has a name but no printer object goes
    // on to the full binding.
    if (paper.GetPrinter() && paper.GetPrinterName() == wanted) {
        if (notify)
            paper.UpdateFromPrinter(kReadMedium);
        return TRUE;
    }
    CVXPrinter* printer = GetPrinterList().FindOrAddPrinter(wanted, printerId);
    if (!printer)
        return FALSE;
    // Both values must be read before SetPrinter, because they are compared below with what the
    // sheet and printer report after the change.
    const WORD kindBefore = paper.m_mediaKind;
    const DWORD modeBefore = paper.m_printOption20 ? 0x100000 : 0;
    paper.SetPrinter(printer);
    const DWORD flags = paper.GetMediaFlags();
    PageSettingsRecord rec;
    printer->GetPageSettings(&rec);
    // Bit 20 is reduced to 0 or 0x100000, the same form as modeBefore. With dwModes 0x300000 the
    // shift gives 3, the mask gives 1, and the result is 0x100000.
    const DWORD modeNow = (rec.dwModes >> 20 & 1) ? 0x100000 : 0;
    // Margins go back to the defaults only if the media kind changed, or if the option bit differs
    // on a medium that carries both flags. Otherwise the margins set so far survive the change of
    // printer.
    if (paper.m_mediaKind != kindBefore ||
        ((flags & MEDIA_OPTION20) && (flags & MEDIA_OWN_MARGINS) && modeBefore != modeNow))
        paper.ApplyDefaultMargins(TRUE, TRUE);
    paper.UpdateFromPrinter(0x21E);
    return TRUE;
}

namespace {

// The page's copy takes the medium the properties left on the temporary copy, keeping the
// margins that the medium does not decide.
void TakePropertiesResult(CLayoutSheet& copy, CLayoutSheet& temp, DWORD formatBefore, int lengthBefore,
                          BOOL autoBefore)
{
    // No part is sent and the automatic length is not pushed: the copy only reads the medium.
    constexpr DWORD kFetchMedium = 0x10000000;
    temp.UpdateFromPrinter(kFetchMedium);
    // Automatic length stays on only while the height moved by less than 3 units of 1/720 inch,
    // about 0.1 mm. From 1000 to 1002 it stays on; from 1000 to 1003 it is taken as a length set
    // on purpose. If it was off before, the flag is not touched.
    if (autoBefore)
        temp.m_autoLength = std::abs(temp.m_height - lengthBefore) < 3;
    // Margins kept from another format may not suit the new one, so a changed format starts from
    // the defaults.
    if (temp.m_format != formatBefore) {
        temp.ApplyDefaultMargins(TRUE, TRUE);
    } else if (temp.GetMediaFlags() & MEDIA_OWN_MARGINS) {
        temp.m_margins = copy.m_margins;
    } else {
        // Here top and bottom remain as the temporary copy read them, and only left and right come
        // from the page's copy.
        temp.m_margins.left = copy.m_margins.left;
        temp.m_margins.right = copy.m_margins.right;
    }
    copy = temp;
}

} // namespace

// Returns 0 when nothing was accepted (empty name, failed binding or cancel), and the copy is then
// unchanged. Returns 1 when the dialog was accepted for the printer asked for, and 2 when the copy
// ended up on a printer of another name, so that the caller can correct its combo box.
int EditFamilyPrinterProperties(CLayoutSheet& copy, CVxDoc* doc, LPCTSTR name, CWnd* owner)
{
    const CString asked = name ? name : u"";
    if (asked.IsEmpty())
        return 0;
    CLayoutSheet temp(copy);
    if (!BindSheetPrinter(temp, FALSE, asked, 0) || !temp.GetPrinter())
        return 0;
    // The driver works on a private clone: a cancel leaves the list's entry untouched.
    std::unique_ptr<CVXPrinter> clone = CVXPrinter::Clone(*temp.GetPrinter());
    temp.SetPrinter(clone.get());
    if (doc)
        clone->SetPrintModeFlags(GetEffectivePrintModeFlags(clone.get(), doc));
    // Taken after the clone is bound and its mode flags are set, but before the dialog opens, so
    // the later comparison sees only what the dialog changed.
    const DWORD formatBefore = temp.m_format;
    const int lengthBefore = temp.m_height;
    const BOOL autoBefore = temp.m_autoLength;
    if (clone->ShowProperties(owner ? owner->GetSafeHwnd() : nullptr) != IDOK)
        return 0;
    TakePropertiesResult(copy, temp, formatBefore, lengthBefore, autoBefore);
    CPrinterList& list = GetPrinterList();
    const CString now = copy.GetPrinterName();
    if (CVXPrinter* entry = list.FindPrinter(now, 0)) {
        // The list's entry takes over the settings in place, so pointers to it that others hold
        // stay valid. The copy must then be moved to that entry, because the clone is destroyed on
        // return.
        entry->TakeSettings(*clone);
        copy.SetPrinter(entry);
    } else {
        // Ownership is given up here: the unique_ptr would otherwise destroy the printer while the
        // list and the copy still point to it.
        CVXPrinter* added = clone.release();
        list.AddPrinter(added);
        copy.SetPrinter(added);
    }
    return now == asked ? 1 : 2;
}

// Unlike the family variant, the dialog runs on the bound printer itself and not on a clone, so no
// settings are written back to the list afterwards. On FALSE the copy is unchanged.
BOOL EditOtherPrinterProperties(CLayoutSheet& copy, LPCTSTR name, CWnd* owner)
{
    CLayoutSheet temp(copy);
    if (!name || !*name || !BindSheetPrinter(temp, FALSE, name, 0) || !temp.GetPrinter())
        return FALSE;
    const DWORD formatBefore = temp.m_format;
    const int lengthBefore = temp.m_height;
    const BOOL autoBefore = temp.m_autoLength;
    if (temp.GetPrinter()->ShowProperties(owner ? owner->GetSafeHwnd() : nullptr) != IDOK)
        return FALSE;
    TakePropertiesResult(copy, temp, formatBefore, lengthBefore, autoBefore);
    return TRUE;
}

// ---- the printer page ---------------------------------------------------------------------

BEGIN_MESSAGE_MAP(CPrintSetupDriver, CPropertyPageHelp)
    ON_CBN_SELCHANGE(kFamilyCombo, OnFamilyChosen)
    ON_CBN_SELCHANGE(kOtherCombo, OnOtherChosen)
    ON_BN_CLICKED(kSaveDefault, OnSaveDefault)
    ON_BN_CLICKED(kFamilyProperties, OnFamilyProperties)
    ON_BN_CLICKED(kOtherProperties, OnOtherProperties)
END_MESSAGE_MAP()

CPrintSetupDriver::CPrintSetupDriver() : CPropertyPageHelp(VX_IDD_PRINTSETUP_DRIVER) {}

CPrintSetupDriver::~CPrintSetupDriver() = default;

// Must run before SetDetailPages, which picks the page from the media type of this copy. Later
// edits go to m_paper and not to the caller's sheet.
void CPrintSetupDriver::SetPaper(const CLayoutSheet& paper)
{
    m_paper.CopyFrom(paper);
    m_printer = paper.GetPrinter();
}

// Called when the sheet is built and again whenever the printer page is left. It remembers its
// arguments so that OnKillActive can repeat the call, and returns the detail page now in use.
CPrintSetupSheet* CPrintSetupDriver::SetDetailPages(CPropertySheet& sheet, CPrintSetupSheet* label,
                                                    CPrintSetupSheet* stamp)
{
    m_sheet = &sheet;
    m_label = label;
    m_stamp = stamp;
    CPrintSetupSheet* wanted = m_paper.IsTapeMedia() ? label : stamp;
    // The page in place already points to m_paper, whose address does not change, so there is
    // nothing to refresh.
    if (wanted == m_detail)
        return m_detail;
    // RemovePage may only be given a page that is in the sheet, hence the index test.
    if (m_detail && sheet.GetPageIndex(m_detail) >= 0)
        sheet.RemovePage(m_detail);
    m_detail = wanted;
    if (m_detail) {
        // The detail page gets the address of the copy and not its own sheet, so this page has to
        // outlive it. The pointer is set before AddPage because OnSetActive reads through it.
        m_detail->m_pPaper = &m_paper;
        sheet.AddPage(m_detail);
    }
    return m_detail;
}

BOOL CPrintSetupDriver::OnInitDialog()
{
    CPropertyPageHelp::OnInitDialog();
    const CString current = m_paper.GetPrinterName();
    CComboBox* family = Combo(this, kFamilyCombo);
    CComboBox* other = Combo(this, kOtherCombo);
    // Without a current printer, each list preselects the default saved for it by OnSaveDefault.
    FillPrinterComboBox(ENUM_FAMILY, family, current.IsEmpty() ? ProfileString(u"DefVxPrn") : current);
    FillPrinterComboBox(ENUM_OTHERS, other, current.IsEmpty() ? ProfileString(u"DefPrn") : current);
    const bool hasFamily = family && family->GetCount() > 0;
    const bool hasOther = other && other->GetCount() > 0;
    Enable(this, kFamilyRadio, hasFamily);
    Enable(this, kFamilyProperties, hasFamily);
    Enable(this, kOtherRadio, hasOther);
    Enable(this, kOtherProperties, hasOther);
    // Starting at -1 searches the whole list for the full name. The other radio is the fallback,
    // so a printer found in neither list still checks it.
    const bool inFamily = hasFamily && family->FindStringExact(-1, current) >= 0;
    Check(this, kFamilyRadio, inFamily);
    Check(this, kOtherRadio, !inFamily);
    return TRUE;
}

// The family radio decides which combo box is read. The name is empty when that box has no
// selection. The const casts are there because the helpers take a plain CWnd pointer.
CString CPrintSetupDriver::ChosenName() const
{
    CComboBox* combo = Combo(const_cast<CPrintSetupDriver*>(this), Checked(const_cast<CPrintSetupDriver*>(this), kFamilyRadio) ? kFamilyCombo : kOtherCombo);
    CString name;
    if (combo && combo->GetCurSel() >= 0)
        combo->GetLBText(combo->GetCurSel(), name);
    return name;
}

// The chosen printer is bound here and not when a combo box changes. With no name or a failed
// binding the copy keeps its printer and the page can still be left. Binding comes first because
// it can turn tape media into another kind, which changes the detail page that SetDetailPages
// picks.
BOOL CPrintSetupDriver::OnKillActive()
{
    const CString name = ChosenName();
    if (!name.IsEmpty() && BindSheetPrinter(m_paper, FALSE, name, 0))
        m_printer = m_paper.GetPrinter();
    if (m_sheet)
        SetDetailPages(*m_sheet, m_label, m_stamp);
    return CPropertyPageHelp::OnKillActive();
}

// Choosing from a list also moves the radio buttons, since ChosenName reads only the list whose
// radio is checked.
void CPrintSetupDriver::OnFamilyChosen()
{
    Check(this, kFamilyRadio, true);
    Check(this, kOtherRadio, false);
}

void CPrintSetupDriver::OnOtherChosen()
{
    Check(this, kFamilyRadio, false);
    Check(this, kOtherRadio, true);
}

void CPrintSetupDriver::OnFamilyProperties()
{
    CString name;
    if (CComboBox* combo = Combo(this, kFamilyCombo); combo && combo->GetCurSel() >= 0)
        combo->GetLBText(combo->GetCurSel(), name);
    const int result = EditFamilyPrinterProperties(m_paper, m_document, name, this);
    if (result == 0)
        return;
    m_printer = m_paper.GetPrinter();
    // The list must show the printer the dialog ended on. Otherwise OnKillActive would read the
    // old name and bind the copy back to it.
    if (result == 2)
        if (CComboBox* combo = Combo(this, kFamilyCombo))
            combo->SetCurSel(combo->FindStringExact(-1, m_paper.GetPrinterName()));
    OnFamilyChosen();
}

void CPrintSetupDriver::OnOtherProperties()
{
    CString name;
    if (CComboBox* combo = Combo(this, kOtherCombo); combo && combo->GetCurSel() >= 0)
        combo->GetLBText(combo->GetCurSel(), name);
    if (!EditOtherPrinterProperties(m_paper, name, this))
        return;
    m_printer = m_paper.GetPrinter();
    OnOtherChosen();
}

void CPrintSetupDriver::OnSaveDefault()
{
    const CString name = ChosenName();
    if (name.IsEmpty())
        return;
    // A family printer is written to both entries, while another printer is written to DefPrn
    // alone and leaves the saved family default in place.
    if (Checked(this, kFamilyRadio))
        vx::CurrentProfile().WriteProfileStringW(kSettings, u"DefVxPrn", name);
    vx::CurrentProfile().WriteProfileStringW(kSettings, u"DefPrn", name);
    GetPrinterList().SelectDefaultPrinter(name);
}

// ---- margins and orientation ----------------------------------------------------------------

BEGIN_MESSAGE_MAP(CPrintSetupSheet, CPropertyPageHelp)
    ON_BN_CLICKED(kLandscape, OnLandscape)
    ON_BN_CLICKED(kPortrait, OnPortrait)
    ON_NOTIFY_RANGE(UDN_DELTAPOS, 5829, 5829, OnMarginSpin)
    ON_NOTIFY_RANGE(UDN_DELTAPOS, 5831, 5831, OnMarginSpin)
    ON_NOTIFY_RANGE(UDN_DELTAPOS, 5833, 5833, OnMarginSpin)
    ON_NOTIFY_RANGE(UDN_DELTAPOS, 5835, 5835, OnMarginSpin)
    ON_CONTROL_RANGE(EN_KILLFOCUS, 5828, 5828, OnMarginKillFocus)
    ON_CONTROL_RANGE(EN_KILLFOCUS, 5830, 5830, OnMarginKillFocus)
    ON_CONTROL_RANGE(EN_KILLFOCUS, 5832, 5832, OnMarginKillFocus)
    ON_CONTROL_RANGE(EN_KILLFOCUS, 5834, 5834, OnMarginKillFocus)
END_MESSAGE_MAP()

CPrintSetupSheet::CPrintSetupSheet(UINT nIDTemplate) : CPropertyPageHelp(nIDTemplate) { m_unit.InitDisplayUnit(); }

CPrintSetupSheet::~CPrintSetupSheet() = default;

BOOL CPrintSetupSheet::OnSetActive()
{
    if (!CPropertyPageHelp::OnSetActive())
        return FALSE;
    // The boxes are filled at each activation, because the printer page may have bound the shared
    // copy to another printer since the last visit.
    if (m_pPaper) {
        // Orientation 0 is landscape and every other value counts as portrait; OnLandscape and
        // OnPortrait send 0 and 1 to match.
        Check(this, kLandscape, m_pPaper->m_orientation == 0);
        Check(this, kPortrait, m_pPaper->m_orientation != 0);
        ShowMargins();
    }
    return TRUE;
}

void CPrintSetupSheet::ShowMargins()
{
    if (!m_pPaper)
        return;
    m_unit.InitDisplayUnit();
    for (int side = 0; side < 4; ++side)
        ShowMargin(side);
}

// Needs a valid m_pPaper and a side from 0 to 3, which the callers check. The value is read from
// the paper, so the box shows what was really kept.
void CPrintSetupSheet::ShowMargin(int side)
{
    const int margin = m_pPaper->GetMargin(side);
    m_unit.SetWindowValue(GetDlgItem(kMarginEdits[side]), margin, TRUE);
    if (auto* spin = static_cast<CSpinButtonCtrl*>(GetDlgItem(kMarginSpins[side]))) {
        int low = 0, high = 0;
        m_pPaper->GetMarginRange(side, low, high);
        spin->SetBase(10);
        // A medium can report a high limit below the low one. A reversed range would make the
        // arrows run backwards, so it is closed to a single value: 120 and 80 become 120 to 120.
        spin->SetRange32(low, std::max(low, high));
        spin->SetPos32(margin);
    }
}

void CPrintSetupSheet::StepMargin(int side, int delta)
{
    if (!m_pPaper || side < 0 || side > 3)
        return;
    int low = 0, high = 0;
    m_pPaper->GetMarginRange(side, low, high);
    // The step starts from the margin on the paper and not from the text in the box, and is held
    // within the same limits that the spin control was given.
    const int next = m_unit.StepSpinValue(m_pPaper->GetMargin(side), delta, low, std::max(low, high));
    m_pPaper->SetMargin(side, next);
    ShowMargin(side);
    Invalidate(FALSE);
}

// Text that is not a number returns FALSE and leaves both the margin and the typed text as they
// are.
BOOL CPrintSetupSheet::TakeTypedMargin(int side)
{
    if (!m_pPaper || side < 0 || side > 3)
        return FALSE;
    CString text;
    GetDlgItemText(kMarginEdits[side], text);
    // A fallback that nobody would type, so getting it back means that the text did not parse.
    // Zero could not serve, because it is a valid margin.
    const double nothing = -1e300;
    if (m_unit.ParseDouble(text, nothing) == nothing)
        return FALSE;
    const int current = m_pPaper->GetMargin(side);
    // A negative entry becomes 0.
    m_pPaper->SetMargin(side, std::max(0, m_unit.Parse(text, current)));
    ShowMargin(side);
    Invalidate(FALSE);
    return TRUE;
}

void CPrintSetupSheet::OnMarginSpin(UINT id, NMHDR* notify, LRESULT* result)
{
    auto* ud = reinterpret_cast<NMUPDOWN*>(notify);
    // The side is the position of the id in the table: 5831 is found at index 2, the right margin.
    for (int side = 0; side < 4; ++side)
        if (kMarginSpins[side] == int(id) && ud)
            StepMargin(side, ud->iDelta);
    // The box shows what the paper keeps; the control's own step is not taken.
    if (result)
        *result = 1;
}

void CPrintSetupSheet::OnMarginKillFocus(UINT id)
{
    for (int side = 0; side < 4; ++side)
        if (kMarginEdits[side] == int(id))
            TakeTypedMargin(side);
}

// Single way by which the pages change a setting. It returns the bits that ApplySetting reports,
// where 0 means that there is nothing to refresh.
UINT CPrintSetupSheet::ApplyChange(int kind, INT_PTR value, const RECT* extent)
{
    if (!m_pPaper)
        return 0;
    const UINT parts = m_pPaper->ApplySetting(kind, value, TRUE, extent);
    // The printer update is skipped when the result is exactly 8 and for the automatic length. A
    // result of 0xA still goes through, as 0x8000000A.
    if (parts && parts != 8 && kind != VX_SHEET_AUTOLENGTH)
        m_pPaper->UpdateFromPrinter(0x80000000u | parts);
    if (parts)
        ShowMargins();
    return parts;
}

void CPrintSetupSheet::OnLandscape()
{
    ApplyChange(VX_SHEET_ORIENTATION, 0);
}

void CPrintSetupSheet::OnPortrait()
{
    ApplyChange(VX_SHEET_ORIENTATION, 1);
}

// ---- the label page -------------------------------------------------------------------------

BEGIN_MESSAGE_MAP(CPrintSetupLabel, CPrintSetupSheet)
    ON_CBN_SELCHANGE(kFormatCombo, OnFormatChosen)
    ON_CBN_SELCHANGE(kTapeCombo, OnTapeChosen)
    ON_BN_CLICKED(kAutoLength, OnAutoLength)
    ON_BN_CLICKED(kMediaCheck, OnMediaCheck)
    ON_EN_CHANGE(kLengthEdit, OnLengthChanged)
    ON_EN_KILLFOCUS(kLengthEdit, OnLengthKillFocus)
    ON_WM_TIMER()
END_MESSAGE_MAP()

CPrintSetupLabel::CPrintSetupLabel() : CPrintSetupSheet(VX_IDD_PRINTSETUP_LABEL) {}

BOOL CPrintSetupLabel::OnSetActive()
{
    if (!CPrintSetupSheet::OnSetActive())
        return FALSE;
    if (!m_pPaper)
        return TRUE;
    CVXPrinter* printer = m_pPaper->GetPrinter();
    FillFormats();
    if (CComboBox* tapes = Combo(this, kTapeCombo)) {
        tapes->ResetContent();
        // With no printer or no media record the pointer is null, and the loop below ends before
        // its first pass, leaving the list empty.
        const _MEDIARECORD* media = printer ? printer->GetMediaRecord() : nullptr;
        for (INT_PTR i = 0; media && i < media->tapes.GetSize(); ++i) {
            const _TAPELIST& t = media->tapes[i];
            if (t.dwFlags & TAPE_NOT_OFFERED)
                continue;
            const int at = tapes->AddString(t.szName);
            tapes->SetItemData(at, t.wId);
            // The tape id is the low 16 bits of the format, so a format of 0x20105 selects the
            // tape with id 0x105.
            if (t.wId == WORD(m_pPaper->m_format))
                tapes->SetCurSel(at);
        }
    }
    ShowLength();
    // The media check is offered when the printer can be asked.
    const BOOL ready = printer && GetMediaMonitor().BindPrinter(m_pPaper->GetPrinterName(), printer->GetDriverKind() == 0);
    Enable(this, kMediaCheck, ready);
    return TRUE;
}

// The box has two meanings. On tape media its entries are themes and the item data is a theme id;
// otherwise they are the printer's forms and the data is a form id. OnFormatChosen makes the same
// distinction, so both must change together.
void CPrintSetupLabel::FillFormats()
{
    CComboBox* format = Combo(this, kFormatCombo);
    if (!format || !m_pPaper)
        return;
    if (m_pPaper->IsTapeMedia()) {
        CBkgrTheme(*m_pPaper).FillThemeCombo(format, m_pPaper->m_theme, kIdsNormalFormat);
    } else {
        format->ResetContent();
        // The normal entry is selected first and stays so unless a form below matches the current
        // format.
        format->SetItemData(format->AddString(vx::LoadStringOrEmpty(kIdsNormalFormat)), 0);
        format->SetCurSel(0);
        CVXPrinter* printer = m_pPaper->GetPrinter();
        const _MEDIARECORD* media = printer ? printer->GetMediaRecord() : nullptr;
        const bool inches = GetDisplayUnit(TRUE) == VX_UNIT_INCH;
        for (INT_PTR i = 0; media && i < media->forms.GetSize(); ++i) {
            const _FORM& form = media->forms[i];
            // The second name is used when inches are displayed, provided that the form has one.
            const int at = format->AddString(inches && form.szName2[0] ? form.szName2 : form.szName);
            format->SetItemData(at, form.wId);
            if (form.wTapeId == WORD(m_pPaper->m_format))
                format->SetCurSel(at);
        }
    }
    FitComboDropWidth(format);
}

void CPrintSetupLabel::OnFormatChosen()
{
    CComboBox* format = Combo(this, kFormatCombo);
    if (!format || format->GetCurSel() < 0 || !m_pPaper)
        return;
    const int value = int(format->GetItemData(format->GetCurSel()));
    if (!m_pPaper->IsTapeMedia()) {
        ApplyChange(VX_SHEET_TAPE_FORMAT, value);
        ShowLength();
        return;
    }
    // A theme with an area for the label makes that area the medium, from the printer's
    // margins.
    m_pPaper->m_theme = value;
    // The medium is a local whose address travels as an integer, so it is valid only until
    // ApplyChange returns. GetBkgrThemeInsideRect fills its rectangle.
    VxSheetMedium medium;
    medium.orientationMode = 2;
    if (value != 0 && GetBkgrThemeInsideRect(value, medium.rect)) {
        m_pPaper->ApplyDefaultMargins(TRUE, TRUE);
        ApplyChange(VX_SHEET_MEDIUM, reinterpret_cast<INT_PTR>(&medium));
    }
    ShowLength();
}

void CPrintSetupLabel::ShowLength()
{
    if (!m_pPaper)
        return;
    const DWORD tapeFlags = m_pPaper->GetFormatFlags(WORD(m_pPaper->m_format));
    // Die-cut and fixed tapes have a length of their own, so the length controls are enabled only
    // for the rest.
    const BOOL continuous = !(tapeFlags & (TAPE_DIECUT | TAPE_FIXED));
    Check(this, kAutoLength, m_pPaper->m_autoLength != FALSE);
    Enable(this, kAutoLength, continuous);
    Enable(this, kLengthEdit, continuous);
    Enable(this, kLengthSpin, continuous);
    CString text;
    // The height is kept in units of 1/720 inch and shown in millimetres with one decimal,
    // whatever the display unit: 720 is shown as 25.4.
    if (m_pPaper->m_autoLength)
        vx::LoadString(text, kIdsAutomatic);
    else
        text.Format(u"%.1f", m_pPaper->m_height * 25.4 / 720.0);
    // Setting the text sends EN_CHANGE at once. Without the flag OnLengthChanged would take it for
    // typing and start the timer.
    m_updating = TRUE;
    SetDlgItemText(kLengthEdit, text);
    m_updating = FALSE;
}

// Returns FALSE and changes nothing if the text does not start with a number. That is also how the
// word shown for automatic length passes through a loss of focus without turning the automatic
// length off. Text after the number is ignored, so "62 mm" reads as 62.
BOOL CPrintSetupLabel::TakeTypedLength()
{
    if (!m_pPaper)
        return FALSE;
    CString text;
    GetDlgItemText(kLengthEdit, text);
    const std::string utf8 = vx::ToUtf8(std::u16string_view(text.GetString(), size_t(text.GetLength())));
    double mm = 0;
    const char* begin = utf8.c_str();
    // Unlike strtod, from_chars does not skip leading blanks.
    while (*begin == ' ')
        ++begin;
    const auto [end, error] = std::from_chars(begin, utf8.c_str() + utf8.size(), mm);
    if (error != std::errc() || end == begin || mm < 0 || mm > 100000)
        return FALSE;
    // 62 mm gives 1757.48 and is kept as 1757, which ShowLength turns back into 62.0. The upper
    // limit of 100000 mm gives about 2.8 million, well within an int.
    const int length = int(std::lround(mm * 720.0 / 25.4));
    // A typed length ends the automatic one, while 0 leaves the flag as it was.
    if (length != 0)
        m_pPaper->m_autoLength = FALSE;
    ApplyChange(VX_SHEET_HEIGHT, length);
    ShowLength();
    return TRUE;
}

void CPrintSetupLabel::OnLengthChanged()
{
    // Typing restarts the wait; a pause applies what was typed.
    if (!m_updating)
        SetTimer(kLengthTimer, kLengthDelay);
}

void CPrintSetupLabel::OnLengthKillFocus()
{
    // Stops a pending timer, so the same text is not applied a second time.
    KillTimer(kLengthTimer);
    TakeTypedLength();
}

void CPrintSetupLabel::OnTimer(UINT_PTR id)
{
    if (id != kLengthTimer)
        return;
    // A window timer repeats until it is killed, and one pass is enough. If the focus has moved
    // away, OnLengthKillFocus has already taken the text.
    KillTimer(kLengthTimer);
    if (CWnd::GetFocus() == GetDlgItem(kLengthEdit))
        TakeTypedLength();
}

void CPrintSetupLabel::OnTapeChosen()
{
    CComboBox* tapes = Combo(this, kTapeCombo);
    if (!tapes || tapes->GetCurSel() < 0)
        return;
    const int tape = int(tapes->GetItemData(tapes->GetCurSel()));
    // A theme that is not drawn with a label goes with the tape it was chosen for.
    if (m_pPaper && tape != int(WORD(m_pPaper->m_format)) && m_pPaper->m_theme &&
        (CBkgrTheme(*m_pPaper).GetThemeFlags(m_pPaper->m_theme) & VX_THEME_NOT_WITH_LABEL)) {
        // Cleared before the tape is applied, so that the new tape is not combined with the old
        // theme. The format list is refilled to show that no theme is chosen.
        m_pPaper->m_theme = 0;
        FillFormats();
    }
    ApplyChange(VX_SHEET_TAPE_FORMAT, tape);
    ShowLength();
}

void CPrintSetupLabel::OnAutoLength()
{
    if (!m_pPaper)
        return;
    // ShowLength reads this flag to choose between the word and the number, so it has to be set
    // first.
    m_pPaper->m_autoLength = Checked(this, kAutoLength) ? TRUE : FALSE;
    ApplyChange(VX_SHEET_AUTOLENGTH, m_pPaper->m_autoLength);
    ShowLength();
}

// Asks the printer which tape is loaded and applies it. A tape id of 0 stands for every failure
// alike (no printer, no code, no matching tape) and leads to the message and FALSE.
BOOL CPrintSetupLabel::CheckMedia()
{
    CVXPrinter* printer = m_pPaper ? m_pPaper->GetPrinter() : nullptr;
    WORD tape = 0;
    if (printer) {
        CMediaMonitor& monitor = GetMediaMonitor();
        const DWORD code = monitor.QueryTape(m_pPaper->GetPrinterName(), printer->GetDriverKind() == 0);
        // The code carries two numbers, one in each half: 0x3000C is passed on as 3 and 12.
        if (code)
            tape = printer->MatchTapeCode(int(code >> 16), int(code & 0xFFFF), monitor.GetMaterial()).wId;
    }
    if (!tape) {
        RtlAwareMessageBoxId(VX_IDS_NO_MEDIA, MB_OK | MB_ICONINFORMATION);
        return FALSE;
    }
    ApplyChange(VX_SHEET_TAPE_FORMAT, tape);
    ShowLength();
    return TRUE;
}

void CPrintSetupLabel::OnMediaCheck()
{
    CheckMedia();
}

// ---- the stamp page -------------------------------------------------------------------------

BEGIN_MESSAGE_MAP(CPrintSetupStamp, CPrintSetupSheet)
    ON_LBN_SELCHANGE(kSizeList, OnSizeChosen)
END_MESSAGE_MAP()

CPrintSetupStamp::CPrintSetupStamp() : CPrintSetupSheet(VX_IDD_PRINTSETUP_STAMP) {}

BOOL CPrintSetupStamp::OnSetActive()
{
    if (!CPrintSetupSheet::OnSetActive())
        return FALSE;
    auto* list = static_cast<CListBox*>(GetDlgItem(kSizeList));
    CVXPrinter* printer = m_pPaper ? m_pPaper->GetPrinter() : nullptr;
    if (!list)
        return TRUE;
    list->ResetContent();
    const _MEDIARECORD* media = printer ? printer->GetMediaRecord() : nullptr;
    // A media record exists only if there is a printer, and a printer only if m_pPaper is set, so
    // the loop can use m_pPaper without a check.
    for (INT_PTR i = 0; media && i < media->tapes.GetSize(); ++i) {
        const _TAPELIST& t = media->tapes[i];
        if (t.dwFlags & TAPE_NOT_OFFERED)
            continue;
        const int at = list->AddString(t.szName);
        list->SetItemData(at, t.wId);
        if (t.wId == WORD(m_pPaper->m_format))
            list->SetCurSel(at);
    }
    return TRUE;
}

void CPrintSetupStamp::OnSizeChosen()
{
    auto* list = static_cast<CListBox*>(GetDlgItem(kSizeList));
    if (!list || list->GetCurSel() < 0)
        return;
    ApplyChange(VX_SHEET_TAPE_FORMAT, INT_PTR(list->GetItemData(list->GetCurSel())));
}

// The paper comes first, because the choice of detail page depends on it. The sheet keeps pointers
// to pages that are members of this object, so the object must live as long as the sheet uses
// them.
void CPrintSetupPages::AddPages(CPropertySheet& sheet, const CLayoutSheet& paper)
{
    m_driver.SetPaper(paper);
    sheet.AddPage(&m_driver);
    m_driver.SetDetailPages(sheet, &m_label, &m_stamp);
}

std::unique_ptr<IVxPrintSetupPages> VxMakePrintSetupPages() { return std::make_unique<CPrintSetupPages>(); }
