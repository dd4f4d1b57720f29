/*
 * Implements the paper pages for labels and stamps, in a bar and a dock variant. Each page works
 * on m_paper, a copy of the active page's sheet, and sends the user's paper changes to the view as
 * messages instead of writing to the document. PBM_PAPER messages arriving at the page renew the
 * copy. Rebuild refills the lists for the current printer, while UpdateControls only shows the
 * copy. On the label page, m_updating marks the program's own writes to controls, so that they are
 * not taken for user input, and timers delay the commit of typed values.
 */
#include "vx/frame/pbpaper.h"

#include "vx/document/layoutpage.h"
#include "vx/document/layoutstyle.h"
#include "vx/document/propsheetobj.h"
#include "vx/document/vxdlg.h"
#include "vx/document/vxdoc.h"
#include "vx/frame/mainfrm.h"
#include "vx/objects/theme.h"
#include "vx/printer/vxprinter.h"
#include "vx/ui/app.h"
#include "vx/ui/cmdui.h"
#include "vx/ui/commctl.h"
#include "vx/ui/ctl.h"
#include "vx/ui/res.h"
#include "vx/view/mediamonitor.h"
#include "vx/view/vxview.h"

#include <QtGui/QFont>
#include <QtWidgets/QWidget>

#include <algorithm>

namespace {

// One string with a media word for each printer class, separated by "|"; ApplyMediaWord picks from
// it with ListItem.
constexpr UINT kIdsMediaWords = 5491;
constexpr UINT kIdsNormalFormat = 5950;
constexpr UINT kIdsAutomatic = 5951;
// Command base of the background themes the view applies (17900 + theme entry).
constexpr UINT kIdThemeFirst = 17900;
constexpr UINT kIdCheckMedia = 993;
// Media flags under which the length is fixed by the medium.
constexpr DWORD kFixedLengthFlags = 0x18;
// Put before media names on a mirrored page, so that a name with digits and units still reads from
// left to right.
constexpr char16_t kLeftToRightEmbedding = u'\u202A';

// Points into the document's own page, or is null without a document or active page. Rebuild
// copies from it at once and doesn't keep the pointer.
CLayoutSheet* ActivePaper()
{
    CVxDoc* doc = vx::GetActiveVxDoc();
    CLayoutPage* page = doc ? doc->GetActivePage() : nullptr;
    return page ? &page->m_sheet : nullptr;
}

// A control missing from the page's template gives null, which the users of this helper have to
// expect.
CComboBox* ComboOf(CWnd* page, UINT id) { return static_cast<CComboBox*>(page->GetDlgItem(int(id))); }

// Item n of a "|"-separated list, empty when there is none.
CString ListItem(const CString& list, int n)
{
    // For "a|b|c" and n = 1, the loop finds the bar at 1 and sets start to 2; the next bar is at
    // 3, so one character, "b", is returned. The last item has no bar behind it and runs to the
    // end of the string.
    int start = 0;
    while (n-- > 0) {
        const int bar = list.Find(u'|', start);
        if (bar < 0)
            return CString();
        start = bar + 1;
    }
    const int end = list.Find(u'|', start);
    return end < 0 ? list.Mid(start) : list.Mid(start, end - start);
}

CString Formatted(const CString& pattern, const CString& word)
{
    CString text;
    text.Format(pattern, word.GetString());
    return text;
}

// The offered entries of the printer's media record.
template <typename F>
void ForEachOffered(CVXPrinter* printer, F&& f)
{
    // Without a printer or a media record the loop doesn't start and f is not called, so lists
    // built this way simply stay empty.
    const _MEDIARECORD* media = printer ? printer->GetMediaRecord() : nullptr;
    for (INT_PTR i = 0; media && i < media->tapes.GetSize(); ++i)
        if (!(media->tapes[i].dwFlags & TAPE_NOT_OFFERED))
            f(media->tapes[i]);
}

} // namespace

// The search runs from the end, so of several entries with the same data the last one wins. When
// nothing matches, entry 0 is selected although the result is -1; a caller that needs to know
// whether the value was found must look at the result and not at the selection.
int SelectComboByItemData(CComboBox* combo, DWORD_PTR value)
{
    if (!combo)
        return -1;
    for (int i = combo->GetCount() - 1; i >= 0; --i) {
        if (combo->GetItemData(i) == value) {
            if (combo->GetCurSel() != i)
                combo->SetCurSel(i);
            return i;
        }
    }
    if (combo->GetCurSel() != 0)
        combo->SetCurSel(0);
    return -1;
}

// ---- CNaviSheet ----------------------------------------------------------------------------

IMPLEMENT_DYNAMIC(CNaviSheet, CNaviDlg)

BEGIN_MESSAGE_MAP(CNaviSheet, CNaviDlg)
    ON_MESSAGE(PBM_PAPER, OnPaperMsg)
    ON_BN_CLICKED(VX_IDC_SHEET_LANDSCAPE, OnLandscape)
    ON_BN_CLICKED(VX_IDC_SHEET_PORTRAIT, OnPortrait)
END_MESSAGE_MAP()

CNaviSheet::CNaviSheet() = default;
CNaviSheet::~CNaviSheet() = default;

BOOL CNaviSheet::OnInitDialog()
{
    SetupTitle(VX_IDC_SHEET_TITLE);
    CNaviDlg::OnInitDialog();
    for (UINT id : {VX_IDC_SHEET_HEAD_MEDIA, VX_IDC_SHEET_HEAD_SIZE, VX_IDC_SHEET_HEAD_ORIENT})
        SetupHeading(id);
    // The templates' texts hold the media word's place.
    if (GetDlgItem(int(VX_IDC_SHEET_HEAD_SIZE)))
        GetDlgItemText(int(VX_IDC_SHEET_HEAD_SIZE), m_headingFormat);
    if (GetDlgItem(int(VX_IDC_SHEET_LENGTH_LABEL)))
        GetDlgItemText(int(VX_IDC_SHEET_LENGTH_LABEL), m_labelFormat);
    if (GetDlgItem(int(VX_IDC_SHEET_CHECK_MEDIA)))
        GetDlgItemText(int(VX_IDC_SHEET_CHECK_MEDIA), m_buttonFormat);
    // Must come after the texts are read: Rebuild leads to ApplyMediaWord, which overwrites these
    // controls, and the pattern with its placeholder would be lost.
    Rebuild();
    return TRUE;
}

BOOL CNaviSheet::Rebuild()
{
    m_conv.Set(GetDisplayUnit(TRUE), 720);
    CLayoutSheet* paper = ActivePaper();
    // FALSE tells the derived versions to stop before they fill their lists. m_printer is cleared,
    // but m_paper keeps its last contents.
    if (!paper) {
        m_printer = nullptr;
        return FALSE;
    }
    // A copy by value, so the handlers can change m_paper without touching the document.
    m_paper = *paper;
    m_printer = m_paper.GetPrinter();
    if (GetDlgItem(int(VX_IDC_SHEET_PRINTER)))
        SetDlgItemText(int(VX_IDC_SHEET_PRINTER), m_paper.GetPrinterName());
    if (auto* main = vx::DynamicDowncast<CMainFrame>(AfxGetMainWnd()))
        main->GetModeBar().ShowActivePrinter();
    ApplyMediaWord();
    UpdateControls();
    return TRUE;
}

// The saved patterns are formatted anew each time, so the word can change with every printer. An
// empty pattern means the template had no such control, or no text in it.
void CNaviSheet::ApplyMediaWord()
{
    CString words;
    vx::LoadString(words, kIdsMediaWords);
    const CString word = ListItem(words, m_paper.GetPrinterClass());
    if (!m_headingFormat.IsEmpty())
        SetDlgItemText(int(VX_IDC_SHEET_HEAD_SIZE), Formatted(m_headingFormat, word));
    if (!m_labelFormat.IsEmpty())
        SetDlgItemText(int(VX_IDC_SHEET_LENGTH_LABEL), Formatted(m_labelFormat, word));
    if (!m_buttonFormat.IsEmpty())
        SetDlgItemText(int(VX_IDC_SHEET_CHECK_MEDIA), Formatted(m_buttonFormat, word));
}

void CNaviSheet::UpdateControls()
{
    // Both buttons are needed because CheckRadioButton works on the id range between them. A
    // nonzero m_orientation means portrait, matching the 0 and 1 that the two click handlers post.
    if (GetDlgItem(int(VX_IDC_SHEET_LANDSCAPE)) && GetDlgItem(int(VX_IDC_SHEET_PORTRAIT)))
        CheckRadioButton(int(VX_IDC_SHEET_LANDSCAPE), int(VX_IDC_SHEET_PORTRAIT),
                         int(m_paper.m_orientation ? VX_IDC_SHEET_PORTRAIT : VX_IDC_SHEET_LANDSCAPE));
}

LRESULT CNaviSheet::OnPaperMsg(WPARAM wParam, LPARAM lParam)
{
    if (!vx::GetActiveVxDoc())
        return 0;
    if (wParam == PBP_REBUILD) {
        Rebuild();
        return 1;
    }
    if (wParam == PBP_WHOLE || wParam == PBP_WHOLE_PREVIEW) {
        const auto* paper = reinterpret_cast<const CLayoutSheet*>(lParam);
        // With the same printer the lists still hold, so taking over the sheet and showing it is
        // enough. Another printer, or a null pointer, calls for a full Rebuild, which reads the
        // active page instead of the passed sheet.
        if (paper && paper->GetPrinter() == m_printer) {
            m_paper = *paper;
            UpdateControls();
        } else {
            Rebuild();
        }
        return 1;
    }
    return 0;
}

void CNaviSheet::OnLandscape() { PostToView(PBM_PAPER, PBP_ORIENTATION, 0, TRUE); }

void CNaviSheet::OnPortrait() { PostToView(PBM_PAPER, PBP_ORIENTATION, 1, TRUE); }

// ---- CNaviSheetLabel -----------------------------------------------------------------------

IMPLEMENT_DYNCREATE(CNaviSheetLabel, CNaviSheet)

BEGIN_MESSAGE_MAP(CNaviSheetLabel, CNaviSheet)
    ON_BN_CLICKED(VX_IDC_SHEET_AUTOLENGTH, OnAutoLength)
    ON_NOTIFY(UDN_DELTAPOS, VX_IDC_SHEET_LENGTH_SPIN, OnLengthSpin)
    ON_EN_CHANGE(VX_IDC_SHEET_LENGTH, OnLengthChanged)
    ON_EN_KILLFOCUS(VX_IDC_SHEET_LENGTH, OnLengthKillFocus)
    ON_NOTIFY(UDN_DELTAPOS, VX_IDC_SHEET_MARGIN_SPIN, OnMarginSpin)
    ON_EN_CHANGE(VX_IDC_SHEET_MARGIN, OnMarginChanged)
    ON_EN_KILLFOCUS(VX_IDC_SHEET_MARGIN, OnMarginKillFocus)
    ON_CBN_SELCHANGE(VX_IDC_SHEET_FORMAT, OnFormatChosen)
    ON_CBN_SELCHANGE(VX_IDC_SHEET_MEDIA, OnMediaChosen)
    ON_CBN_CLOSEUP(VX_IDC_SHEET_FORMAT, OnComboCloseUp)
    ON_CBN_CLOSEUP(VX_IDC_SHEET_MEDIA, OnComboCloseUp)
    ON_BN_CLICKED(VX_IDC_SHEET_CHECK_MEDIA, OnCheckMedia)
    ON_BN_CLICKED(VX_IDC_SHEET_SHOW_THEME, OnShowTheme)
    ON_UPDATE_COMMAND_UI(VX_IDC_SHEET_SHOW_THEME, OnUpdateShowTheme)
    ON_WM_TIMER()
END_MESSAGE_MAP()

CNaviSheetLabel::CNaviSheetLabel() = default;

CNaviSheetLabel::~CNaviSheetLabel() = default;

BOOL CNaviSheetLabel::Rebuild()
{
    if (!CNaviSheet::Rebuild())
        return FALSE;
    // Raised while the combos and the spin control are refilled, since change notifications caused
    // by that would otherwise look like choices of the user.
    m_updating = TRUE;
    const BOOL tape = m_paper.IsTapeMedia();
    const BOOL rtl = (GetExStyle() & WS_EX_LAYOUTRTL) != 0;
    // This combo has two meanings. On tape media it lists background themes; otherwise it lists a
    // normal entry with data 0, followed by the offered media with their ids. UpdateControls and
    // OnFormatChosen make the same distinction and must stay in step with it.
    if (CComboBox* format = ComboOf(this, VX_IDC_SHEET_FORMAT)) {
        format->ResetContent();
        if (tape) {
            CBkgrTheme themes(m_paper);
            themes.FillThemeCombo(format, m_paper.m_theme, kIdsNormalFormat);
        } else {
            CString normal;
            vx::LoadString(normal, kIdsNormalFormat);
            format->SetItemData(format->AddString(normal), 0);
            ForEachOffered(m_printer,
                           [&](const _TAPELIST& t) { format->SetItemData(format->AddString(t.szName), t.wId); });
        }
    }
    if (CComboBox* media = ComboOf(this, VX_IDC_SHEET_MEDIA)) {
        media->ResetContent();
        ForEachOffered(m_printer, [&](const _TAPELIST& t) {
            CString name(t.szName);
            if (rtl)
                name = CString(kLeftToRightEmbedding) + name;
            media->SetItemData(media->AddString(name), t.wId);
        });
    }
    for (UINT id : {VX_IDC_SHEET_FORMAT, VX_IDC_SHEET_MEDIA})
        if (CComboBox* combo = ComboOf(this, id))
            FitComboDropWidth(combo);
    if (auto* spin = static_cast<CSpinButtonCtrl*>(GetDlgItem(int(VX_IDC_SHEET_LENGTH_SPIN)))) {
        int sizes[4] = {};
        m_paper.GetMediaSizes(sizes);
        // sizes[1] and sizes[3] serve as the shortest and longest length. If they form no real
        // range, for instance when both are 0, the spin control is left practically unlimited.
        if (sizes[3] > sizes[1])
            spin->SetRange32(sizes[1], sizes[3]);
        else
            spin->SetRange32(0, 0x7FFFFFFF);
        spin->SetBase(10);
    }
    // Lowered before UpdateControls, which raises the flag itself and ends by clearing it instead
    // of restoring it.
    m_updating = FALSE;
    UpdateControls();
    if (CWnd* check = GetDlgItem(int(VX_IDC_SHEET_CHECK_MEDIA))) {
        // The check is offered only when the printer can tell what is loaded.
        const BOOL ready =
            m_printer && GetMediaMonitor().BindPrinter(m_paper.GetPrinterName(), m_printer->GetDriverKind() == 0) > 0;
        check->ShowWindow(ready ? SW_SHOW : SW_HIDE);
    }
    return TRUE;
}

void CNaviSheetLabel::UpdateControls()
{
    m_updating = TRUE;
    CNaviSheet::UpdateControls();
    CComboBox* format = ComboOf(this, VX_IDC_SHEET_FORMAT);
    CComboBox* media = ComboOf(this, VX_IDC_SHEET_MEDIA);
    if (m_paper.IsTapeMedia()) {
        SelectComboByItemData(format, DWORD_PTR(m_paper.m_theme));
        SelectComboByItemData(media, DWORD_PTR(m_paper.m_format));
    } else {
        // Off tape, both combos carry media ids, so m_format is looked up in each. Position 0 is
        // the normal entry with data 0, and -1 means the format isn't offered; in both cases the
        // media combo is still searched for m_format itself.
        const int at = SelectComboByItemData(format, DWORD_PTR(m_paper.m_format));
        DWORD_PTR mediaId = m_paper.m_format;
        if (format && at > 0)
            mediaId = format->GetItemData(at);
        SelectComboByItemData(media, mediaId);
    }
    ShowLength(FALSE);
    ShowMargin();
    UpdateEnables();
    m_updating = FALSE;
}

void CNaviSheetLabel::UpdateEnables()
{
    const BOOL view = GetActiveVxView() != nullptr;
    // A medium of fixed length blocks the edit, its spin control and the automatic length
    // together. On tape, the format combo is also disabled when it has a single entry, as there is
    // nothing to choose.
    const BOOL free = view && !(m_paper.GetMediaFlags() & kFixedLengthFlags);
    for (UINT id : {VX_IDC_SHEET_LENGTH, VX_IDC_SHEET_LENGTH_SPIN, VX_IDC_SHEET_AUTOLENGTH})
        if (CWnd* w = GetDlgItem(int(id)))
            w->EnableWindow(free);
    if (CComboBox* format = ComboOf(this, VX_IDC_SHEET_FORMAT))
        format->EnableWindow(view && (!m_paper.IsTapeMedia() || format->GetCount() > 1));
}

void CNaviSheetLabel::ShowLength(BOOL fromSpin)
{
    // The old state is restored, not cleared, because UpdateControls calls this with the flag
    // already raised and goes on writing to controls afterwards.
    const BOOL wasUpdating = m_updating;
    m_updating = TRUE;
    if (GetDlgItem(int(VX_IDC_SHEET_AUTOLENGTH)))
        CheckDlgButton(int(VX_IDC_SHEET_AUTOLENGTH), m_paper.m_autoLength ? BST_CHECKED : BST_UNCHECKED);
    if (GetDlgItem(int(VX_IDC_SHEET_LENGTH))) {
        if (m_paper.m_autoLength) {
            CString automatic;
            vx::LoadString(automatic, kIdsAutomatic);
            SetDlgItemText(int(VX_IDC_SHEET_LENGTH), automatic);
        } else {
            // CommitLength formats its comparison text with the same flag test. If the two
            // differed, a field nobody touched could look edited.
            const BOOL fine = !(m_paper.GetMediaFlags() & kFixedLengthFlags);
            m_conv.SetWindowValue(GetDlgItem(int(VX_IDC_SHEET_LENGTH)), m_paper.m_height, fine);
        }
    }
    // While the spin control reports a turn, its position is left to the control itself.
    if (!fromSpin)
        if (auto* spin = static_cast<CSpinButtonCtrl*>(GetDlgItem(int(VX_IDC_SHEET_LENGTH_SPIN))))
            spin->SetPos32(m_paper.m_height);
    m_updating = wasUpdating;
}

void CNaviSheetLabel::ShowMargin()
{
    const BOOL wasUpdating = m_updating;
    m_updating = TRUE;
    int low = 0, high = 0;
    m_paper.GetMarginRange(1, low, high);
    const int margin = m_paper.GetMargin(1);
    if (auto* spin = static_cast<CSpinButtonCtrl*>(GetDlgItem(int(VX_IDC_SHEET_MARGIN_SPIN)))) {
        // If the upper limit falls below the lower one, the range shrinks to the single value low
        // instead of being reversed.
        spin->SetRange32(low, std::max(low, high));
        spin->SetBase(10);
        spin->SetPos32(margin);
    }
    if (CWnd* edit = GetDlgItem(int(VX_IDC_SHEET_MARGIN))) {
        m_conv.SetWindowValue(edit, margin, TRUE);
        // Bold while the margin is at or above what the printer can print.
        const _MEDIARECORD* media = m_printer ? m_printer->GetMediaRecord() : nullptr;
        // Converts the printer's margin into the sheet's units: lMarginTop 60 at lResY 360 gives
        // 60 * 720 / 360 = 120. A margin of 120 is then shown bold and one of 119 in the normal
        // font. Without usable printer data the result is -1 and the font stays normal.
        const int minimum = media && media->lMarginTop > 0 && media->lResY > 0
                                ? int(MulDiv(media->lMarginTop, 720, media->lResY))
                                : -1;
        const BOOL normal = minimum < 0 || margin < minimum;
        // The font is set only when the state flips, not on each refresh.
        if (normal != m_marginNormalFont) {
            m_marginNormalFont = normal;
            if (QWidget* w = edit->GetWidget()) {
                QFont f = w->font();
                f.setBold(!normal);
                w->setFont(f);
            }
        }
    }
    m_updating = wasUpdating;
}

void CNaviSheetLabel::OnAutoLength()
{
    const BOOL on = IsDlgButtonChecked(int(VX_IDC_SHEET_AUTOLENGTH)) == BST_CHECKED;
    m_paper.m_autoLength = on;
    PostToView(PBM_PAPER, PBP_AUTOLENGTH, on ? 1 : 0, TRUE);
}

// A result of 1 refuses the control's own step and 0 lets it happen. The new length is computed
// from m_paper.m_height, not from the spin position, within the range that Rebuild gave the
// control.
void CNaviSheetLabel::OnLengthSpin(NMHDR* header, LRESULT* result)
{
    auto* ud = reinterpret_cast<NMUPDOWN*>(header);
    if (m_paper.m_autoLength) {
        // The first turn only ends the automatic length; the length stays.
        m_paper.m_autoLength = FALSE;
        PostToView(PBM_PAPER, PBP_AUTOLENGTH, 0, TRUE);
        ShowLength(FALSE);
        *result = 1;
        return;
    }
    int low = 0, high = 0;
    if (auto* spin = static_cast<CSpinButtonCtrl*>(GetDlgItem(int(VX_IDC_SHEET_LENGTH_SPIN))))
        spin->GetRange32(low, high);
    int delta = ud ? ud->iDelta : 0;
    m_paper.m_height = m_conv.StepSpinValue(m_paper.m_height, delta, low, high);
    ShowLength(TRUE);
    PostToView(PBM_PAPER, PBP_LENGTH, m_paper.m_height, TRUE);
    *result = 0;
}

// Setting a timer that is already running restarts it, so each further keystroke puts off the
// commit until typing pauses for VX_PAGE_COMMIT_DELAY. m_timer remembers only the timer started
// last.
void CNaviSheetLabel::StartTimer(UINT_PTR id)
{
    SetTimer(id, VX_PAGE_COMMIT_DELAY);
    m_timer = id;
}

void CNaviSheetLabel::StopTimer(UINT_PTR id)
{
    KillTimer(id);
    if (m_timer == id)
        m_timer = 0;
}

void CNaviSheetLabel::OnLengthChanged()
{
    if (!m_updating)
        StartTimer(VX_TIMER_SHEET_LENGTH);
}

void CNaviSheetLabel::OnLengthKillFocus() { CommitLength(); }

// Reached both from the timer and when the edit loses the focus. The timer is stopped first, so a
// commit on leaving the field isn't followed by a second one.
void CNaviSheetLabel::CommitLength()
{
    StopTimer(VX_TIMER_SHEET_LENGTH);
    CWnd* edit = GetDlgItem(int(VX_IDC_SHEET_LENGTH));
    if (!edit || !vx::GetActiveVxDoc())
        return;
    CString typed, shown;
    edit->GetWindowText(typed);
    if (m_paper.m_autoLength)
        vx::LoadString(shown, kIdsAutomatic);
    else
        shown = m_conv.Format(m_paper.m_height, TRUE, !(m_paper.GetMediaFlags() & kFixedLengthFlags));
    // Texts are compared, not values: if the display rounds a length, reading it back would give a
    // slightly different number, and merely leaving the field would change the paper.
    if (typed == shown)
        return;
    // Text that is no length leaves the current one (the converter answers the default).
    const int length = m_conv.GetWindowValue(edit, m_paper.m_autoLength ? 0 : m_paper.m_height);
    // Unreadable text yields 0 in automatic mode and the current height otherwise, so both cases
    // end here and the old display returns. A length of 0 is not accepted in either mode.
    if (length == 0 || (!m_paper.m_autoLength && length == m_paper.m_height)) {
        ShowLength(FALSE);
        return;
    }
    // Automatic length is ended before the length is posted, so the view gets the two messages in
    // that order.
    if (m_paper.m_autoLength) {
        m_paper.m_autoLength = FALSE;
        PostToView(PBM_PAPER, PBP_AUTOLENGTH, 0, FALSE);
    }
    m_paper.m_height = length;
    PostToView(PBM_PAPER, PBP_LENGTH, length, FALSE);
}

void CNaviSheetLabel::OnMarginSpin(NMHDR* header, LRESULT* result)
{
    auto* ud = reinterpret_cast<NMUPDOWN*>(header);
    int low = 0, high = 0;
    m_paper.GetMarginRange(1, low, high);
    int delta = ud ? ud->iDelta : 0;
    const int margin = m_conv.StepSpinValue(m_paper.GetMargin(1), delta, low, std::max(low, high));
    m_paper.m_margins.top = m_paper.m_margins.bottom = margin;
    ShowMargin();
    // Each step is reported at once as PBP_MARGIN_SPUN. The timer then runs from the last step,
    // and when it fires CommitMargin sends the final value as PBP_MARGIN_TYPED.
    PostToView(PBM_PAPER, PBP_MARGIN_SPUN, margin, FALSE);
    StartTimer(VX_TIMER_SHEET_MARGIN);
    *result = 0;
}

void CNaviSheetLabel::OnMarginChanged()
{
    if (!m_updating)
        StartTimer(VX_TIMER_SHEET_MARGIN);
}

void CNaviSheetLabel::OnMarginKillFocus() { CommitMargin(FALSE); }

// The timer passes forced as TRUE, because spin steps have already stored their value in m_paper:
// after a turn from 60 to 70, the edit and m_paper both say 70, no difference is found, and only
// forced sends the final message. On loss of focus, an unchanged margin sends nothing, and text
// that gives no new value is replaced by the current margin.
void CNaviSheetLabel::CommitMargin(BOOL forced)
{
    StopTimer(VX_TIMER_SHEET_MARGIN);
    CWnd* edit = GetDlgItem(int(VX_IDC_SHEET_MARGIN));
    if (!edit || !vx::GetActiveVxDoc())
        return;
    const int current = m_paper.GetMargin(1);
    CString typed;
    edit->GetWindowText(typed);
    const BOOL differs = typed != m_conv.Format(current, TRUE, TRUE);
    const int value = m_conv.GetWindowValue(edit, current);
    if ((differs && value != current) || forced) {
        m_paper.m_margins.top = m_paper.m_margins.bottom = value;
        PostToView(PBM_PAPER, PBP_MARGIN_TYPED, value, FALSE);
    } else if (differs) {
        ShowMargin();
    }
}

void CNaviSheetLabel::OnTimer(UINT_PTR id)
{
    if (id == VX_TIMER_SHEET_LENGTH) {
        // Window timers repeat until they are killed, and CommitLength is skipped when the focus
        // has moved on, so the timer has to be stopped here. The margin branch can rely on
        // CommitMargin to do it.
        StopTimer(id);
        if (GetFocus() == GetDlgItem(int(VX_IDC_SHEET_LENGTH)))
            CommitLength();
    } else if (id == VX_TIMER_SHEET_MARGIN) {
        CommitMargin(TRUE);
        FocusView();
    }
}

// On tape, the combo position itself becomes the command: entry 2 sends 17902. The entries must
// therefore stay in the order in which the view numbers its themes. Off tape the stored id is
// sent, so position doesn't matter, and the normal entry sends 0.
void CNaviSheetLabel::OnFormatChosen()
{
    CComboBox* format = ComboOf(this, VX_IDC_SHEET_FORMAT);
    if (m_updating || !format || format->GetCurSel() < 0)
        return;
    if (m_paper.IsTapeMedia())
        PostToView(WM_COMMAND, WPARAM(kIdThemeFirst + UINT(format->GetCurSel())), 0, FALSE);
    else
        PostToView(PBM_PAPER, PBP_MEDIA, LPARAM(format->GetItemData(format->GetCurSel())), TRUE);
}

void CNaviSheetLabel::OnMediaChosen()
{
    CComboBox* media = ComboOf(this, VX_IDC_SHEET_MEDIA);
    if (m_updating || !media || media->GetCurSel() < 0)
        return;
    PostToView(PBM_PAPER, PBP_MEDIA, LPARAM(media->GetItemData(media->GetCurSel())), TRUE);
}

void CNaviSheetLabel::OnComboCloseUp() { FocusView(); }

void CNaviSheetLabel::OnCheckMedia() { PostToView(WM_COMMAND, kIdCheckMedia, 0, FALSE); }

void CNaviSheetLabel::OnShowTheme()
{
    // The switch is kept in the sheet profile and not in the paper, so there is no paper message
    // to post; the active document's views are told to update directly.
    SheetProfile().showTheme = IsDlgButtonChecked(int(VX_IDC_SHEET_SHOW_THEME)) == BST_CHECKED;
    if (CVxDoc* doc = vx::GetActiveVxDoc())
        doc->UpdateAllViews(nullptr, 0);
    FocusView();
}

void CNaviSheetLabel::OnUpdateShowTheme(CCmdUI* cmd)
{
    cmd->Enable(GetActiveVxView() != nullptr);
    cmd->SetCheck(IsBkgrThemeShown(m_paper) ? 1 : 0);
}

// ---- CNaviSheetStamp -----------------------------------------------------------------------

IMPLEMENT_DYNCREATE(CNaviSheetStamp, CNaviSheet)

BEGIN_MESSAGE_MAP(CNaviSheetStamp, CNaviSheet)
    ON_LBN_SELCHANGE(VX_IDC_SHEET_FORMAT_LIST, OnFormatChosen)
END_MESSAGE_MAP()

CNaviSheetStamp::CNaviSheetStamp() = default;

BOOL CNaviSheetStamp::Rebuild()
{
    if (!CNaviSheet::Rebuild())
        return FALSE;
    if (auto* list = static_cast<CListBox*>(GetDlgItem(int(VX_IDC_SHEET_FORMAT_LIST)))) {
        list->ResetContent();
        ForEachOffered(m_printer, [&](const _TAPELIST& t) { list->SetItemData(list->AddString(t.szName), t.wId); });
    }
    // Selecting has to wait until the list is filled, as ResetContent drops the old selection.
    UpdateControls();
    return TRUE;
}

void CNaviSheetStamp::UpdateControls()
{
    CNaviSheet::UpdateControls();
    if (auto* list = static_cast<CListBox*>(GetDlgItem(int(VX_IDC_SHEET_FORMAT_LIST)))) {
        // Unlike SelectComboByItemData, a format missing from the list clears the selection
        // instead of falling back to the first entry. Of several equal ids, the last one is
        // selected.
        int at = -1;
        for (int i = 0; i < list->GetCount(); ++i)
            if (list->GetItemData(i) == DWORD_PTR(m_paper.m_format))
                at = i;
        if (list->GetCurSel() != at)
            list->SetCurSel(at);
    }
}

void CNaviSheetStamp::OnFormatChosen()
{
    auto* list = static_cast<CListBox*>(GetDlgItem(int(VX_IDC_SHEET_FORMAT_LIST)));
    if (!list || list->GetCurSel() < 0)
        return;
    // The list holds media ids in both cases; only the message code tells the view whether to take
    // the id as a stamp format or as a new medium.
    const WPARAM code = m_paper.IsTapeMedia() ? PBP_STAMP_FORMAT : PBP_MEDIA;
    PostToView(PBM_PAPER, code, LPARAM(list->GetItemData(list->GetCurSel())), TRUE);
}

// ---- dock panes ----------------------------------------------------------------------------

IMPLEMENT_DYNCREATE(CPropDockSheetLabel, CNaviSheetLabel)
IMPLEMENT_DYNCREATE(CPropDockSheetStamp, CNaviSheetStamp)

void CNaviSheetLabel::AttachIcons()
{
    // The bar page gives an icon to the media check alone; the dock page replaces this table with
    // one for five buttons.
    static const IconButtonEntry kButtons[] = {{VX_IDC_SHEET_CHECK_MEDIA, 6, 0}};
    m_icons[0].Attach(this, kButtons, int(std::size(kButtons)), VX_IDB_SHEET_ICONS, VX_SHEET_ICON_CELLS);
}

void CPropDockSheetLabel::AttachIcons()
{
    static const IconButtonEntry kButtons[] = {
        {VX_IDC_SHEET_LANDSCAPE, 0, 0}, {VX_IDC_SHEET_PORTRAIT, 1, 0}, {VX_IDC_SHEET_AUTOLENGTH, 2, 0},
        {VX_IDC_SHEET_CHECK_MEDIA, 6, 0}, {VX_IDC_SHEET_SHOW_THEME, 7, 0},
    };
    m_icons[0].Attach(this, kButtons, int(std::size(kButtons)), VX_IDB_SHEET_ICONS, VX_SHEET_ICON_CELLS);
}

void CPropDockSheetStamp::AttachIcons()
{
    // These indices point into the same bitmap as the label page's, but landscape and portrait use
    // 8 and 9 here instead of 0 and 1.
    static const IconButtonEntry kButtons[] = {{VX_IDC_SHEET_LANDSCAPE, 8, 0}, {VX_IDC_SHEET_PORTRAIT, 9, 0}};
    m_icons[0].Attach(this, kButtons, int(std::size(kButtons)), VX_IDB_SHEET_ICONS, VX_SHEET_ICON_CELLS);
}

BOOL CPropDockSheetLabel::OnInitDialog()
{
    // The base runs first, down to Rebuild, so the collapse button joins a page that is already
    // filled.
    CNaviSheetLabel::OnInitDialog();
    AttachCollapseButton(VX_IDC_SHEET_COLLAPSE, 1);
    return TRUE;
}

BOOL CPropDockSheetStamp::OnInitDialog()
{
    CNaviSheetStamp::OnInitDialog();
    AttachCollapseButton(VX_IDC_SHEET_COLLAPSE, 1);
    return TRUE;
}
