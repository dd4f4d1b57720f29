/*
 * Runs two settings pages of the barcode property sheet, for MaxiCode and RSS. Each page works on
 * its own settings copy, which the caller fills before the sheet opens and reads back after OK;
 * the RSS page also holds radio indexes that static helpers translate to and from record codes.
 * List selections bypass the data exchange: activating a page refills its list from the settings,
 * and leaving or applying it stores the selection. The RSS page checks its count against the
 * chosen kind before it lets go.
 */
#include "vx/barcode/bcdmaxipages.h"

#include "vx/barcode/bcdinputdlg.h"
#include "vx/barcode/bcdobj.h"
#include "vx/barcode/bcdpages.h"
#include "vx/barcode/bcdsheet.h"
#include "vx/ui/msgbox.h"
#include "vx/ui/res.h"

#include "bcdpagetext.h"

#include <algorithm>

IMPLEMENT_DYNCREATE(CBcdMaxiDlg, CPropertyPageHelp)
IMPLEMENT_DYNCREATE(CBcdRssDlg, CPropertyPageHelp)

namespace {

constexpr int kMaxiProtocol = 787;
constexpr int kExpandedStacked = 6;

using vx::bcdpages::Enable;
using vx::bcdpages::LoadText;
using vx::bcdpages::SetSpin;
using vx::bcdpages::TitleOf;

// The comma-separated entries of a string resource; the item index is the record's value.
void FillByIndex(CComboBox& list, UINT id, int selected)
{
    // The list must not sort, because the position at which AddString puts an entry becomes the
    // stored value.
    list.ResetContent();
    const CString text = LoadText(id);
    int start = 0;
    // The inclusive bound keeps an empty entry after a final comma: "2," adds "2" and then, at
    // start 2, an empty string. An empty resource likewise gives one empty entry.
    while (start <= text.GetLength()) {
        int end = text.Find(u',', start);
        if (end < 0)
            end = text.GetLength();
        list.AddString(text.Mid(start, end - start));
        start = end + 1;
    }
    list.SetCurSel(selected >= 0 && selected < list.GetCount() ? selected : -1);
}

// Digits only, short enough not to overflow; -1 for anything else.
int ParseCount(const CString& text)
{
    // Nine digits give at most 999,999,999, which fits an int, so the loop needs no overflow
    // check.
    if (text.IsEmpty() || text.GetLength() > 9)
        return -1;
    int value = 0;
    for (int i = 0; i < text.GetLength(); ++i) {
        const char16_t c = text[i];
        if (c < u'0' || c > u'9')
            return -1;
        value = value * 10 + (c - u'0');
    }
    return value;
}

} // namespace

// ---- CBcdMaxiDlg ---------------------------------------------------------------------------------

BEGIN_MESSAGE_MAP(CBcdMaxiDlg, CPropertyPageHelp)
    ON_BN_CLICKED(15452, OnJointClicked)
END_MESSAGE_MAP()

CBcdMaxiDlg::CBcdMaxiDlg() : CPropertyPageHelp(15110) {}

CBcdMaxiDlg::~CBcdMaxiDlg() = default;

void CBcdMaxiDlg::DoDataExchange(CDataExchange* pDX)
{
    CPropertyPageHelp::DoDataExchange(pDX);
    DDX_Control(pDX, 15451, modeList);
    DDX_Control(pDX, 15456, jointCountSpin);
    DDX_Control(pDX, 15459, jointSpaceSpin);
    // The box is exchanged before the numbers because on a save it decides whether they are
    // range-checked. With joining off, the greyed fields cannot hold up the page.
    DDX_Check(pDX, 15452, settings.joint);
    DDX_Check(pDX, 15460, settings.jointVertical);
    DDX_Text(pDX, 15455, settings.jointCount);
    if (settings.joint)
        DDV_MinMaxInt(pDX, settings.jointCount, 2, 8);
    DDX_Text(pDX, 15458, settings.jointSpace);
    if (settings.joint)
        DDV_MinMaxInt(pDX, settings.jointSpace, 1, 99);
}

BOOL CBcdMaxiDlg::OnInitDialog()
{
    CPropertyPageHelp::OnInitDialog();
    SetDlgItemText(15450, TitleOf(kMaxiProtocol));
    // The list can be filled only now: the base class's OnInitDialog runs the first exchange,
    // which attaches modeList to its control.
    FillModes();
    SetSpin(jointCountSpin, 2, 8, settings.jointCount);
    SetSpin(jointSpaceSpin, 1, 999, settings.jointSpace);
    EnableControls();
    return TRUE;
}

void CBcdMaxiDlg::FillModes()
{
    if (modeList.m_hWnd)
        FillByIndex(modeList, 15875, settings.model);
}

BOOL CBcdMaxiDlg::OnSetActive()
{
    // Refilling replaces the list's selection with settings.model, which is why OnKillActive
    // stores the selection before the page is left.
    FillModes();
    EnableControls();
    return CPropertyPageHelp::OnSetActive();
}

void CBcdMaxiDlg::EnableControls()
{
    const bool joint = IsDlgButtonChecked(15452) != 0;
    for (int id = 15454; id <= 15460; ++id)
        Enable(this, id, joint);
}

void CBcdMaxiDlg::OnJointClicked()
{
    EnableControls();
}

void CBcdMaxiDlg::ReadMode()
{
    if (modeList.m_hWnd && modeList.GetCurSel() >= 0)
        settings.model = modeList.GetCurSel();
}

BOOL CBcdMaxiDlg::OnKillActive()
{
    ReadMode();
    return CPropertyPageHelp::OnKillActive();
}

BOOL CBcdMaxiDlg::OnApply()
{
    // A page that has not been opened has no window, and its settings go back as they came.
    if (m_hWnd)
        ReadMode();
    return CPropertyPageHelp::OnApply();
}

// ---- CBcdRssDlg ----------------------------------------------------------------------------------

BEGIN_MESSAGE_MAP(CBcdRssDlg, CPropertyPageHelp)
    ON_CBN_SELCHANGE(15328, OnKindChanged)
    ON_BN_CLICKED(15312, OnAutoClicked)
    ON_BN_CLICKED(15320, OnShowTextClicked)
    ON_BN_CLICKED(15315, OnWidthClicked)
    ON_BN_CLICKED(15316, OnWidthClicked)
    ON_BN_CLICKED(15317, OnWidthClicked)
    ON_BN_CLICKED(15318, OnWidthClicked)
    ON_BN_CLICKED(15329, OnAdd01Clicked)
    ON_EN_CHANGE(15310, OnCountChanged)
    ON_NOTIFY(UDN_DELTAPOS, 15311, OnCountSpin)
END_MESSAGE_MAP()

CBcdRssDlg::CBcdRssDlg() : CPropertyPageHelp(15109) {}

CBcdRssDlg::~CBcdRssDlg() = default;

int CBcdRssDlg::WidthIndexOf(int moduleWidth, bool fine)
{
    // Width 0 has a button of its own, index 3, only with fine printing; otherwise it shares index
    // 2 with width 1. The others run backwards: width 2 is index 1, width 3 and above are index 0.
    if (moduleWidth == 0)
        return fine ? 3 : 2;
    return std::clamp(3 - moduleWidth, 0, 2);
}

int CBcdRssDlg::ModuleWidthOf(int index, bool fine)
{
    // Reverse of WidthIndexOf, except that without fine printing a width of 0 comes back as 1: it
    // is shown at index 2, and 3 - 2 is 1.
    if (index == 3)
        return fine ? 0 : 1;
    return 3 - std::clamp(index, 0, 2);
}

// The first two buttons stand in the opposite order to the codes: code 1 is index 0 and code 0 is
// index 1. Unknown codes give index 0, which TextAlignOf turns into 1.
int CBcdRssDlg::AlignIndexOf(int textAlign)
{
    switch (textAlign) {
    case 0: return 1;
    case 2: return 2;
    case 3: return 3;
    default: return 0;
    }
}

int CBcdRssDlg::TextAlignOf(int index)
{
    switch (index) {
    case 1: return 0;
    case 2: return 2;
    case 3: return 3;
    default: return 1;
    }
}

int CBcdRssDlg::CommittedProtocol() const
{
    return sheet && sheet->protocolPage ? sheet->protocolPage->protocol : BCD_RSS;
}

int CBcdRssDlg::CurrentKind() const
{
    // The list is still empty during the first exchange, before OnSetActive fills it, so the
    // stored model answers then.
    if (kindList.m_hWnd && kindList.GetCurSel() >= 0)
        return kindList.GetCurSel();
    return settings.model;
}

int CBcdRssDlg::CurrentLengthAuto() const
{
    if (m_hWnd && GetDlgItem(15312))
        return IsDlgButtonChecked(15312) ? 1 : 0;
    return settings.lengthAuto;
}

int CBcdRssDlg::CurrentCount() const
{
    if (!m_hWnd || !GetDlgItem(15310))
        return settings.length;
    CString text;
    GetDlgItemText(15310, text);
    return ParseCount(text);
}

void CBcdRssDlg::DoDataExchange(CDataExchange* pDX)
{
    CPropertyPageHelp::DoDataExchange(pDX);
    DDX_Control(pDX, 15328, kindList);
    DDX_Control(pDX, 15311, countSpin);
    DDX_Control(pDX, 15327, segmentSpin);
    DDX_Check(pDX, 15313, settings.margin);
    DDX_Check(pDX, 15329, settings.autoAdd01);
    DDX_Check(pDX, 15312, settings.lengthAuto);
    DDX_Check(pDX, 15320, settings.showText);
    DDX_Radio(pDX, 15315, widthIndex);
    DDX_Radio(pDX, 15321, alignIndex);
    DDX_Text(pDX, 15310, settings.length);
    int lowest = 0, highest = 0;
    RssSettings::GetLengthLimits(CurrentKind(), lowest, highest);
    DDV_MinMaxInt(pDX, settings.length, lowest, highest);
    DDX_Text(pDX, 15326, settings.segments);
    DDV_MinMaxInt(pDX, settings.segments, 2, 20);
}

BOOL CBcdRssDlg::OnInitDialog()
{
    // This must precede the base call, whose exchange checks the button at widthIndex: index 3 is
    // 15318, which is hidden below without fine printing.
    if (!fine && widthIndex == 3)
        widthIndex = 2;
    CPropertyPageHelp::OnInitDialog();
    SetDlgItemText(15308, TitleOf(BCD_RSS));
    if (CWnd* w = GetDlgItem(15318)) {
        w->ShowWindow(fine ? SW_SHOW : SW_HIDE);
        w->EnableWindow(fine ? TRUE : FALSE);
    }
    return TRUE;
}

void CBcdRssDlg::FillKinds()
{
    if (kindList.m_hWnd)
        FillByIndex(kindList, 15874, settings.model);
}

void CBcdRssDlg::LimitCount(int kind, int count)
{
    int lowest = 0, highest = 0;
    RssSettings::GetLengthLimits(kind, lowest, highest);
    // Only the upper limit is applied. Changing from kind 5 to 0 cuts 40 to 15, while 2 stays 2
    // and is left for ValidateCount to refuse; a negative count shows as 0.
    count = std::min(count, highest);
    if (GetDlgItem(15310))
        SetDlgItemInt(15310, UINT(std::max(count, 0)));
    SetSpin(countSpin, lowest, highest, count);
}

BOOL CBcdRssDlg::OnSetActive()
{
    // The order matters: LimitCount needs the kind from the filled list, and EnableControls reads
    // the check box set here.
    FillKinds();
    CheckDlgButton(15312, settings.lengthAuto ? BST_CHECKED : BST_UNCHECKED);
    LimitCount(CurrentKind(), settings.length);
    SetSpin(segmentSpin, 2, 20, settings.segments);
    if (GetDlgItem(15326))
        SetDlgItemInt(15326, UINT(std::max(settings.segments, 0)));
    EnableControls();
    return CPropertyPageHelp::OnSetActive();
}

void CBcdRssDlg::EnableControls()
{
    const bool fixedCount = !IsDlgButtonChecked(15312);
    Enable(this, 15310, fixedCount);
    Enable(this, 15311, fixedCount);
    const bool segments = CurrentKind() == kExpandedStacked;
    for (int id = 15325; id <= 15327; ++id)
        Enable(this, id, segments);
    const bool text = IsDlgButtonChecked(15320) != 0;
    for (int id = 15321; id <= 15324; ++id)
        Enable(this, id, text);
    Enable(this, 15318, fine != 0);
}

void CBcdRssDlg::OnKindChanged()
{
    int count = 3;
    if (GetDlgItem(15310)) {
        const int typed = CurrentCount();
        if (typed >= 0)
            count = typed;
    }
    const int kind = CurrentKind();
    LimitCount(kind, count);
    BOOL ok = FALSE;
    const int segments = int(GetDlgItemInt(15326, &ok, FALSE));
    if (GetDlgItem(15326))
        SetDlgItemInt(15326, UINT(std::clamp(ok ? segments : settings.segments, 2, 20)));
    EnableControls();
    if (sheet)
        sheet->UpdateOkButton(1);
}

void CBcdRssDlg::OnAutoClicked()
{
    if (IsDlgButtonChecked(15312)) {
        int lowest = 0, highest = 0;
        RssSettings::GetLengthLimits(CurrentKind(), lowest, highest);
        const int count = CurrentCount();
        // The field is greyed, but ValidateCount still tests it, so a count over the limit is
        // lowered here. An unreadable count, -1, is left alone.
        if (count > highest)
            SetDlgItemInt(15310, UINT(highest));
    }
    EnableControls();
    if (sheet)
        sheet->UpdateOkButton(1);
}

void CBcdRssDlg::OnShowTextClicked()
{
    EnableControls();
}

void CBcdRssDlg::OnWidthClicked()
{
    const int before = widthIndex;
    for (int i = 0; i < 4; ++i)
        if (IsDlgButtonChecked(15315 + i))
            widthIndex = i;
    if (widthIndex == 3 && before != 3 && !vx::IsMessageSuppressed(15866))
        RtlAwareMessageBoxId(15866, MB_ICONEXCLAMATION);
}

void CBcdRssDlg::OnAdd01Clicked()
{
    settings.autoAdd01 = IsDlgButtonChecked(15329) ? 1 : 0;
    // The input page's own switch follows at once.
    if (sheet && sheet->inputPage) {
        CBcdInputDlg* input = sheet->inputPage;
        input->add01 = settings.autoAdd01;
        if (input->m_hWnd && input->GetDlgItem(15166))
            input->CheckDlgButton(15166, settings.autoAdd01 ? BST_CHECKED : BST_UNCHECKED);
        sheet->UpdateOkButton(1);
    }
}

void CBcdRssDlg::OnCountChanged()
{
    if (sheet)
        sheet->UpdateOkButton(1);
}

BOOL CBcdRssDlg::ValidateCount()
{
    const int kind = CurrentKind();
    const int count = CurrentCount();
    // A negative count is refused before either check runs. The sheet tests against its committed
    // protocol with the kind chosen here; a page without a sheet uses the RSS limits.
    const bool accepted = count >= 0 && (sheet ? sheet->CheckDataLength(CommittedProtocol(), count, kind) != FALSE
                                                : RssSettings::CheckLength(count, kind));
    if (accepted)
        return TRUE;
    RtlAwareMessageBoxId(15853, MB_ICONEXCLAMATION);
    // The refused text is replaced by the highest count, so the next attempt passes unless the
    // user changes it.
    int lowest = 0, highest = 0;
    RssSettings::GetLengthLimits(kind, lowest, highest);
    CString text;
    text.Format(u"%d", highest);
    SetDlgItemText(15310, text);
    if (CWnd* w = GetDlgItem(15310))
        w->SetFocus();
    return FALSE;
}

void CBcdRssDlg::OnCountSpin(NMHDR*, LRESULT* result)
{
    // A count the kind cannot take refuses the step.
    *result = ValidateCount() ? 0 : 1;
}

BOOL CBcdRssDlg::OnKillActive()
{
    // Returning FALSE keeps the page active, and the model is stored only once the count has
    // passed for that kind.
    if (!ValidateCount())
        return FALSE;
    settings.model = CurrentKind();
    return CPropertyPageHelp::OnKillActive();
}

BOOL CBcdRssDlg::OnApply()
{
    if (m_hWnd)
        settings.model = CurrentKind();
    return CPropertyPageHelp::OnApply();
}
