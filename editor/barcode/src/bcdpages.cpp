/*
 * Implements two property pages of the barcode sheet: one picks the barcode type from a list, the
 * other sets length, bar width, ratio, margin and text options for that type. The pages meet
 * through the shared sheet pointer: the setup page asks the protocol page which code is current,
 * and the protocol page resets the setup page when its choice changes. Picking a row only
 * refreshes the description and buttons; the choice is stored when the protocol page is left. Code
 * 785 exists only as a list row and is held as protocol 783 plus the Micro QR model.
 */
#include "vx/barcode/bcdpages.h"

#include "vx/barcode/bcdinputdlg.h"
#include "vx/barcode/bcdobj.h"
#include "vx/barcode/bcdsheet.h"
#include "vx/ui/res.h"
#include "vx/bcenc/linearencoder.h"
#include "vx/ui/commctl.h"
#include "vx/ui/msgbox.h"

#include "bcdpagetext.h"

#include <initializer_list>

IMPLEMENT_DYNCREATE(CBcdSetupDlg, CPropertyPageHelp)
IMPLEMENT_DYNCREATE(CBcdProtocolDlg, CPropertyPageHelp)

namespace {

constexpr int kPostnet = 9;
constexpr int kLaser = 10;

using vx::bcdpages::LoadText;
using vx::bcdpages::TitleOf;

// Visibility and enabling are set separately, so a control can stay visible but greyed. An id the
// dialog lacks is ignored.
void ShowItem(CWnd* page, int id, bool show, bool enable)
{
    if (CWnd* w = page->GetDlgItem(id)) {
        w->ShowWindow(show ? SW_SHOW : SW_HIDE);
        w->EnableWindow(enable ? TRUE : FALSE);
    }
}

// The same six codes get a fixed default count in ResetForProtocol. They also decide whether
// control 15223 appears and which rule IsRiskyChoice applies.
bool IsUpcEanKind(int p)
{
    return p == 2 || p == 3 || p == 4 || p == 5 || p == 11 || p == 12;
}

// Apart from code, the members are string resource ids for the pieces of the description sentence.
struct Description {
    int code, use, format, characters, digits;
};
// Rows are matched by code, not by position, so their order is free. A protocol without a row gets
// an empty description, which Describe treats as a failure.
constexpr Description kDescriptions[] = {
    {0, 15820, 15781, 15733, 15751},   {1, 15821, 15781, 15731, 15751},   {2, 15821, 15781, 15731, 15757},
    {3, 15821, 15781, 15731, 15755},   {4, 15822, 15781, 15731, 15758},   {5, 15821, 15781, 15731, 15756},
    {6, 15823, 15781, 15734, 15752},   {7, 15821, 15781, 15732, 15751},   {8, 15824, 15781, 15732, 15751},
    {9, 15826, 15781, 15731, 15753},   {10, 15825, 15781, 15731, 15754},  {11, 15821, 15781, 15731, 15759},
    {12, 15821, 15781, 15731, 15760},  {18, 15824, 15781, 15737, 15767},  {269, 15826, 15781, 15736, 15763},
    {782, 15821, 15782, 15735, 15761}, {783, 15827, 15783, 15735, 15762}, {784, 15828, 15783, 15735, 15764},
    {785, 15827, 15783, 15735, 15765}, {787, 15821, 15783, 15735, 15766},
};

} // namespace

// Fills template string 15730 with five texts in a fixed order: name, use, format, characters,
// digits. The template must keep five matching string placeholders. The result is empty when the
// code has no row or no name id.
CString BcdProtocolDescription(int protocol)
{
    const int name = CBcdSheet::GetProtocolNameId(protocol);
    for (const Description& d : kDescriptions) {
        if (d.code != protocol || name < 0)
            continue;
        CString text;
        text.Format(LoadText(15730).GetString(), LoadText(UINT(name)).GetString(), LoadText(UINT(d.use)).GetString(),
                    LoadText(UINT(d.format)).GetString(), LoadText(UINT(d.characters)).GetString(),
                    LoadText(UINT(d.digits)).GetString());
        return text;
    }
    return CString();
}

// ---- CBcdSetupDlg -------------------------------------------------------------------------------

BEGIN_MESSAGE_MAP(CBcdSetupDlg, CPropertyPageHelp)
    ON_BN_CLICKED(15204, OnAutoClicked)
    ON_BN_CLICKED(15226, OnZeroFillClicked)
    ON_BN_CLICKED(15218, OnShowCharactersClicked)
    ON_EN_CHANGE(15202, OnCountChanged)
    ON_NOTIFY(UDN_DELTAPOS, 15203, OnCountSpin)
    ON_BN_CLICKED(15209, OnBarChoice)
    ON_BN_CLICKED(15210, OnBarChoice)
    ON_BN_CLICKED(15211, OnBarChoice)
    ON_BN_CLICKED(15212, OnBarChoice)
    ON_BN_CLICKED(15214, OnBarChoice)
    ON_BN_CLICKED(15215, OnBarChoice)
    ON_BN_CLICKED(15216, OnBarChoice)
    ON_BN_CLICKED(15206, OnMarginClicked)
END_MESSAGE_MAP()

CBcdSetupDlg::CBcdSetupDlg() : CPropertyPageHelp(15102) {}

CBcdSetupDlg::~CBcdSetupDlg() = default;

// The protocol page's choice wins over the one stored in the barcode object, so this page follows
// a selection not yet written back. Without a sheet or barcode the answer is 0.
int CBcdSetupDlg::Protocol() const
{
    if (sheet && sheet->protocolPage)
        return sheet->protocolPage->protocol;
    return sheet && sheet->barcode ? sheet->barcode->m_protocol : 0;
}

void CBcdSetupDlg::DoDataExchange(CDataExchange* pDX)
{
    CPropertyPageHelp::DoDataExchange(pDX);
    DDX_Control(pDX, 15202, countEdit);
    DDX_Control(pDX, 15206, marginButton);
    DDX_Control(pDX, 15218, showCharactersButton);
    DDX_Control(pDX, 15204, autoButton);
    DDX_Control(pDX, 15226, zeroFillButton);
    DDX_Control(pDX, 15203, countSpin);
    DDX_Radio(pDX, 15209, widthIndex);
    DDX_Radio(pDX, 15214, ratioIndex);
    DDX_Radio(pDX, 15219, alignIndex);
    DDX_Check(pDX, 15218, showCharacters);
    DDX_Check(pDX, 15207, checkDigit);
    DDX_Check(pDX, 15204, autoLengths);
    DDX_Check(pDX, 15206, margin);
    DDX_Check(pDX, 15205, removeParentheses);
    DDX_Check(pDX, 15223, sameLengthBar);
    DDX_Text(pDX, 15202, count);
    // MFC ties a DDV check to the control exchanged just before it, so this must directly follow
    // the DDX_Text for count. The limits come from SetCountLimits.
    DDV_MinMaxInt(pDX, count, minCount, maxCount);
    DDX_Text(pDX, 15200, title);
    DDX_Check(pDX, 15224, bearerBar);
    DDX_Check(pDX, 15226, zeroFill);
}

BOOL CBcdSetupDlg::OnInitDialog()
{
    CPropertyPageHelp::OnInitDialog();
    if (sheet)
        sheet->UpdateDataLock();
    // The spin control is attached by the exchange that the base OnInitDialog runs, so it can be
    // set up only after that call.
    countSpin.SetBase(10);
    countSpin.SetPos32(count);
    return TRUE;
}

// The protocol may have changed while another page was showing, so controls, spin range and count
// are brought into line again on each activation.
BOOL CBcdSetupDlg::OnSetActive()
{
    EnableForProtocol();
    countSpin.SetRange32(minCount, maxCount);
    if (count > maxCount)
        count = maxCount;
    countSpin.SetPos32(count);
    ShowItem(this, 15226, true, autoLengths == 0);
    const BOOL result = CPropertyPageHelp::OnSetActive();
    if (sheet)
        sheet->UpdateOkButton(1);
    return result;
}

BOOL CBcdSetupDlg::OnKillActive()
{
    // The length is checked before the base class handles the page change. Returning FALSE keeps
    // the user on this page.
    if (!ValidateCount())
        return FALSE;
    return CPropertyPageHelp::OnKillActive();
}

// When the encoder reports no limits for the protocol, minCount and maxCount keep their previous
// values.
void CBcdSetupDlg::SetCountLimits(int protocol)
{
    int lo = 0, hi = 0;
    if (protocol == BCD_POSTAL) {
        minCount = 1;
        maxCount = 99;
    } else if (vx::bcenc::LinearEncoder().GetProtocolLimit(protocol, &lo, &hi)) {
        minCount = lo;
        maxCount = hi;
    }
}

// Loads the defaults for a newly chosen protocol. Each case changes only the fields it names; the
// others keep what the user had set. The protocol page calls this on leaving, possibly before this
// page has a window.
void CBcdSetupDlg::ResetForProtocol(int protocol)
{
    title = TitleOf(protocol);
    switch (protocol) {
    case BCD_POSTAL:
        count = 99;
        showCharacters = 0;
        checkDigit = 1;
        autoLengths = 1;
        break;
    case 2: case 3: case 4: case 5: case 11: case 12: {
        // Indexed directly by protocol code: 2 gives 11, 3 gives 6, 4 gives 12, 5 gives 7, 11
        // gives 14 and 12 gives 17. The zeros only pad codes that cannot reach this case, so a new
        // case label needs an entry here.
        static const int counts[] = {0, 0, 11, 6, 12, 7, 0, 0, 0, 0, 0, 14, 17};
        count = counts[protocol];
        autoLengths = 0;
        checkDigit = 1;
        break;
    }
    case kPostnet:
        count = 11;
        showCharacters = 0;
        checkDigit = 1;
        autoLengths = 1;
        break;
    case kLaser:
        count = 15;
        checkDigit = 1;
        ratioIndex = 2;
        autoLengths = 1;
        break;
    default:
        if (protocol == 7 || protocol == BCD_EAN128)
            checkDigit = 1;
        // No plug-in gives defaults of its own.
        count = 48;
        autoLengths = 1;
        break;
    }
    SetCountLimits(protocol);
    // The default is cut down only after the new limits are loaded. With a maximum of 30, for
    // example, the general default of 48 becomes 30.
    if (count > maxCount)
        count = maxCount;
    if (m_hWnd)
        SetDlgItemInt(15202, UINT(count));
}

// Reads the length as it stands in the edit box, or the stored count when there is no window.
// Empty text yields 0, while a sign, space or letter yields -1.
int CBcdSetupDlg::CurrentCount() const
{
    if (!m_hWnd || !GetDlgItem(15202))
        return count;
    CString text;
    GetDlgItem(15202)->GetWindowText(text);
    int n = 0;
    for (int i = 0; i < text.GetLength(); ++i) {
        if (text[i] < u'0' || text[i] > u'9')
            return -1;
        n = n * 10 + (text[i] - u'0');
        // Stopping here keeps the next multiplication by ten far from int overflow, however many
        // digits are typed.
        if (n > 100000)
            return -1;
    }
    return n;
}

// Turns the encoder's per-protocol record into control states. Fields 0 to 5 and 8 govern
// visibility of groups of controls, while 9 and 10 enable the count box and its spin button.
// Defaults are filled in first, so they hold for whatever GetControlParam leaves alone.
void CBcdSetupDlg::EnableForProtocol()
{
    const int p = Protocol();
    vx::bcenc::ControlParams rec{};
    for (int i = 0; i <= 5; ++i)
        rec.field[i] = vx::bcenc::kShow;
    rec.field[8] = vx::bcenc::kHide;
    rec.field[9] = rec.field[10] = autoLengths == 0 ? 1 : 0;
    if (p == BCD_POSTAL) {
        // Clearing 9 and 10 too keeps the count box disabled for this protocol, even when
        // automatic length is off.
        for (int i : {0, 1, 2, 3, 4, 5, 8, 9, 10})
            rec.field[i] = 0;
    } else if (!vx::bcenc::LinearEncoder().GetControlParam(p, rec)) {
        // The visibility defaults are set again in case the failed call had already changed part
        // of the record.
        for (int i = 0; i <= 5; ++i)
            rec.field[i] = vx::bcenc::kShow;
        rec.field[8] = vx::bcenc::kHide;
    }
    auto shown = [&](int f) { return rec.field[f] == vx::bcenc::kShow; };
    ShowItem(this, 15204, shown(0), shown(0));
    ShowItem(this, 15203, shown(0), shown(0) && rec.field[10] == 1);
    ShowItem(this, 15207, shown(1), shown(1));
    ShowItem(this, 15213, shown(2), shown(2));
    for (int id = 15214; id <= 15216; ++id)
        ShowItem(this, id, shown(2), shown(2));
    ShowItem(this, 15218, shown(3), shown(3));
    ShowItem(this, 15217, shown(4), showCharacters != 0);
    for (int id = 15219; id <= 15222; ++id)
        ShowItem(this, id, shown(4), shown(4) && showCharacters);
    ShowItem(this, 15208, shown(5), shown(5));
    for (int id = 15209; id <= 15211; ++id)
        ShowItem(this, id, shown(5), shown(5));
    const bool fine = sheet && sheet->barcode && sheet->barcode->IsFinePrintingAvailable();
    // The fourth width choice, index 3, is offered only when the barcode object reports that fine
    // printing is available.
    ShowItem(this, 15212, shown(5) && fine, shown(5) && fine);
    ShowItem(this, 15205, shown(8), shown(8));
    if (CWnd* w = GetDlgItem(15202))
        w->EnableWindow(rec.field[9] == 1);
    ShowItem(this, 15223, IsUpcEanKind(p), IsUpcEanKind(p));
    ShowItem(this, 15225, p == 4, p == 4);
    // Control 15224 belongs to protocol 1 and is usable only with the margin on; OnMarginClicked
    // keeps that rule while the page is open.
    ShowItem(this, 15224, p == 1, p == 1 && margin);
}

// Checks the typed length through the sheet, passing the RSS model as well for that protocol.
// Unreadable text (-1) or a missing sheet also counts as failure. On failure the box is filled
// with maxCount and given the focus, so the user can go on from there.
BOOL CBcdSetupDlg::ValidateCount()
{
    const int n = CurrentCount();
    const int p = Protocol();
    const int extra = p == BCD_RSS && sheet && sheet->barcode ? sheet->barcode->m_rss.model : 0;
    if (n >= 0 && sheet && sheet->CheckDataLength(p, n, extra))
        return TRUE;
    RtlAwareMessageBoxId(15853, MB_ICONEXCLAMATION);
    SetDlgItemInt(15202, UINT(maxCount));
    if (CWnd* w = GetDlgItem(15202))
        w->SetFocus();
    return FALSE;
}

// The boxes are read one by one rather than through UpdateData, so no range check on a half-typed
// count is triggered. Count box, spin button and zero fill are usable only with manual length.
void CBcdSetupDlg::OnAutoClicked()
{
    autoLengths = IsDlgButtonChecked(15204) ? 1 : 0;
    zeroFill = IsDlgButtonChecked(15226) ? 1 : 0;
    for (int id : {15202, 15203, 15226})
        if (CWnd* w = GetDlgItem(id))
            w->EnableWindow(autoLengths == 0);
    if (sheet)
        sheet->UpdateOkButton(1);
}

void CBcdSetupDlg::OnZeroFillClicked()
{
    zeroFill = IsDlgButtonChecked(15226) ? 1 : 0;
    if (sheet)
        sheet->UpdateOkButton(1);
}

void CBcdSetupDlg::OnShowCharactersClicked()
{
    const bool on = IsDlgButtonChecked(15218) != 0;
    for (int id = 15219; id <= 15222; ++id)
        if (CWnd* w = GetDlgItem(id))
            w->EnableWindow(on);
}

void CBcdSetupDlg::OnCountChanged()
{
    if (sheet)
        sheet->UpdateOkButton(1);
}

// Runs before the spin position changes, so rewriting iDelta decides where it lands.
void CBcdSetupDlg::OnCountSpin(NMHDR* nmhdr, LRESULT* result)
{
    auto* ud = reinterpret_cast<NMUPDOWN*>(nmhdr);
    *result = 0;
    if (!ValidateCount()) {
        // Makes the spin land on maxCount, matching the text ValidateCount just wrote: from 20
        // with a maximum of 48, the delta becomes 28.
        ud->iDelta = maxCount - ud->iPos;
        return;
    }
    const int p = Protocol();
    const int pos = ud->iPos;
    int next = pos + ud->iDelta;
    // Steps through 5, 9 and 11 only. Going up from 5 gives 9 (delta 4); going down from 11 gives
    // 9 (delta -2).
    if (p == kPostnet) {
        if (ud->iDelta > 0)
            next = pos < 9 ? 9 : 11;
        else if (ud->iDelta < 0)
            next = pos > 9 ? 9 : 5;
        ud->iDelta = next - pos;
    } else if (p == kLaser) {
        // Moves by two and stops at 3 and 15, so an odd length stays odd. From 15 upwards the
        // delta becomes 0.
        if (ud->iDelta > 0)
            next = pos + 2 > 15 ? 15 : pos + 2;
        else if (ud->iDelta < 0)
            next = pos - 2 < 3 ? 3 : pos - 2;
        ud->iDelta = next - pos;
    }
}

// For the UPC/EAN codes only width index 3 counts as risky. Protocols 7, EAN-128 and 10 never do.
// The rest are risky when ratio index 0 is combined with a width other than the first.
bool CBcdSetupDlg::IsRiskyChoice() const
{
    const int p = Protocol();
    if (IsUpcEanKind(p))
        return widthIndex == 3;
    if (p == 7 || p == BCD_EAN128 || p == kLaser)
        return false;
    return ratioIndex == 0 && widthIndex >= 1;
}

void CBcdSetupDlg::ShowRiskWarning()
{
    if (!vx::IsMessageSuppressed(15866))
        RtlAwareMessageBoxId(15866, MB_ICONEXCLAMATION);
}

void CBcdSetupDlg::OnBarChoice()
{
    // The old choices are saved before UpdateData overwrites them, so clicking the button already
    // selected does not repeat the warning.
    const int width = widthIndex, ratio = ratioIndex;
    UpdateData(TRUE);
    if ((width != widthIndex || ratio != ratioIndex) && IsRiskyChoice())
        ShowRiskWarning();
}

void CBcdSetupDlg::OnMarginClicked()
{
    margin = IsDlgButtonChecked(15206) ? 1 : 0;
    if (!margin)
        ShowRiskWarning();
    if (Protocol() == 1)
        if (CWnd* w = GetDlgItem(15224))
            w->EnableWindow(margin != 0);
}

// ---- CBcdProtocolDlg ----------------------------------------------------------------------------

BEGIN_MESSAGE_MAP(CBcdProtocolDlg, CPropertyPageHelp)
    ON_LBN_SELCHANGE(15180, OnSelectionChanged)
END_MESSAGE_MAP()

CBcdProtocolDlg::CBcdProtocolDlg() : CPropertyPageHelp(15101) {}

CBcdProtocolDlg::~CBcdProtocolDlg() = default;

void CBcdProtocolDlg::DoDataExchange(CDataExchange* pDX)
{
    CPropertyPageHelp::DoDataExchange(pDX);
    DDX_Control(pDX, 15180, protocolList);
    DDX_Text(pDX, 15181, description);
}

int CBcdProtocolDlg::QrModel() const
{
    return sheet && sheet->barcode ? sheet->barcode->m_qr.model : 1;
}

// Holds a model chosen on this page without touching the barcode object. CurrentQrModel prefers it
// once it is zero or more.
void CBcdProtocolDlg::SetQrModel(int model)
{
    qrModel = model;
}

BOOL CBcdProtocolDlg::OnInitDialog()
{
    CPropertyPageHelp::OnInitDialog();
    if (sheet)
        sheet->UpdateDataLock();
    LoadSamples();
    FillProtocolList();
    if (protocolList.GetCurSel() >= 0) {
        const int d = SelectedData();
        // Page switching is off here: this only shows the text for the row already selected.
        if (Describe(d, 0, -1))
            SetDlgItemText(15181, description);
    }
    return TRUE;
}

BOOL CBcdProtocolDlg::OnSetActive()
{
    // Remembers the state on entry; OnKillActive compares with it to detect a change and returns
    // to it when the user cancels.
    committedProtocol = protocol;
    committedPluginIndex = pluginIndex;
    if (sheet)
        sheet->UpdateOkButton(1);
    return CPropertyPageHelp::OnSetActive();
}

void CBcdProtocolDlg::FillProtocolList()
{
    protocolList.ResetContent();
    CBcdPanel* panel = GetBcdPanel();
    const int model = CurrentQrModel();
    int count = 0;
    const CBcdSheet::ProtocolRow* rows = CBcdSheet::ProtocolRows(count);
    for (int i = 0; i < count; ++i) {
        const int code = rows[i].code;
        // Row 785 is a variant of 783, so its availability is asked under 783.
        if (!panel || !panel->IsProtocolAvailable(code == 785 ? 783 : code))
            continue;
        const int at = protocolList.AddString(LoadText(UINT(rows[i].nameId)));
        // The code is stored with the row at the index AddString returned, so lookups still work
        // if the list box sorts its entries.
        protocolList.SetItemData(at, DWORD_PTR(code));
        bool selected = protocol == code;
        // Protocol never holds 785, so the model decides between the two QR rows. With the Micro
        // model, row 785 matches and row 783 does not.
        if (protocol == 783 && (code == 783 || code == 785))
            selected = (model == BCD_QR_MODEL_MICRO) == (code == 785);
        if (selected && pluginIndex < 0)
            protocolList.SetCurSel(at);
    }
    // The input plug-in, which would add entries of its own, is never loaded here.
}

// Returns the protocol code of the selected row, possibly 785, or -1 when there is no selection or
// no window yet.
int CBcdProtocolDlg::SelectedData() const
{
    const int sel = protocolList.m_hWnd ? protocolList.GetCurSel() : -1;
    return sel < 0 ? -1 : int(protocolList.GetItemData(sel));
}

// Returns 1 only when a new description was stored; callers then copy it to control 15181
// themselves. On 0 the old text stays and no page is switched.
int CBcdProtocolDlg::Describe(int p, int switchPages, int index)
{
    if (index >= 0)
        return 0;
    const CString text = BcdProtocolDescription(p);
    if (text.IsEmpty())
        return 0;
    description = text;
    if (m_hWnd)
        Invalidate();
    if (switchPages && sheet)
        sheet->ToggleSettingsPage(p);
    return 1;
}

void CBcdProtocolDlg::OnSelectionChanged()
{
    int d = SelectedData();
    if (d < 0)
        d = 0;
    if (Describe(d, 1, -1))
        SetDlgItemText(15181, description);
    if (sheet) {
        const int shown = d == 785 ? 783 : d;
        // Both protocol and Micro state must agree. With protocol 783 in the Micro model, picking
        // row 783 matches the code but still counts as a different choice.
        const bool same = shown == protocol && (d == 785) == (protocol == 783 && CurrentQrModel() == BCD_QR_MODEL_MICRO);
        sheet->UpdateOkButton(same ? 1 : 0);
    }
}

void CBcdProtocolDlg::UpdateSizeControls()
{
    if (sheet)
        sheet->m_posPage.m_bSize = protocol == kPostnet || protocol == BCD_POSTAL ? FALSE : TRUE;
}

int CBcdProtocolDlg::ConfirmDataLoss()
{
    return RtlAwareMessageBoxId(15851, MB_OKCANCEL | MB_ICONQUESTION);
}

// Uses the same QR rule as FillProtocolList. If no row matches, the selection stays as it is.
void CBcdProtocolDlg::SelectProtocolEntry(int p)
{
    const int model = CurrentQrModel();
    for (int i = 0; i < protocolList.GetCount(); ++i) {
        const int code = int(protocolList.GetItemData(i));
        bool match = code == p;
        if (p == 783 && (code == 783 || code == 785))
            match = (model == BCD_QR_MODEL_MICRO) == (code == 785);
        if (match) {
            protocolList.SetCurSel(i);
            return;
        }
    }
}

int CBcdProtocolDlg::CurrentQrModel() const
{
    return qrModel >= 0 ? qrModel : QrModel();
}

// Commits the selected row when the page is left. Returning FALSE keeps the page open, which
// happens when the user refuses to lose entered data.
BOOL CBcdProtocolDlg::OnKillActive()
{
    int d = SelectedData();
    if (d < 0)
        d = committedProtocol;
    const int oldModel = CurrentQrModel();
    int model = oldModel;
    if (d == 785) {
        model = BCD_QR_MODEL_MICRO;
        d = 783;
    } else if (d == 783 && model == BCD_QR_MODEL_MICRO) {
        // The QR row leaves the Micro model.
        model = 1;
    }
    protocol = d;
    pluginIndex = -1;
    // The model is compared too, because switching between the two QR rows leaves protocol at 783.
    const bool changed = protocol != committedProtocol || pluginIndex != committedPluginIndex || model != oldModel;
    if (changed) {
        // With locked data the question is skipped and the input text is left alone, but the
        // protocol change still goes ahead.
        if (sheet && !sheet->dataLocked) {
            CBcdInputDlg* input = sheet->inputPage;
            const bool hasData = input && !input->CurrentText().IsEmpty();
            if (hasData) {
                if (ConfirmDataLoss() != IDOK) {
                    protocol = committedProtocol;
                    pluginIndex = committedPluginIndex;
                    SelectProtocolEntry(protocol);
                    // SetCurSel sends no selection notification, so the handler is called by hand
                    // to restore the description and button state.
                    OnSelectionChanged();
                    return FALSE;
                }
                input->dataText.Empty();
                // The stored string and the edit control are cleared separately, since the input
                // page may not have a window yet.
                if (input->m_hWnd)
                    input->SetDlgItemText(15153, u"");
            }
        }
        // Set only after the user has agreed: SelectProtocolEntry on the cancel path must still
        // see the old model to find the right QR row.
        SetQrModel(model);
        committedProtocol = protocol;
        if (sheet) {
            sheet->ReplaceSettingsPage(protocol);
            // Codes with bit 0x200, such as 783 (0x30F), do not use the setup page's defaults.
            // Code 269 (0x10D) lacks that bit and is reset like the small codes.
            if (!(protocol & 0x200) && sheet->setupPage)
                sheet->setupPage->ResetForProtocol(protocol);
            if (sheet->inputPage) {
                // The title needs the list code 785 to tell Micro QR apart, while the span markers
                // are set from the stored protocol 783.
                sheet->inputPage->UpdateProtocolTitle(protocol == 783 && model == BCD_QR_MODEL_MICRO ? 785 : protocol);
                sheet->inputPage->SetSpanMarkers(protocol);
            }
        }
        UpdateSizeControls();
    }
    return CPropertyPageHelp::OnKillActive();
}
