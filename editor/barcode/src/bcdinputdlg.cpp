/*
 * Runs the sheet page where a barcode's data is typed. The protocol, taken from the sheet's
 * protocol page or else from the barcode, decides which controls appear, how much text fits and
 * which checks apply. Activating the page rebuilds the data field, works out the limit, cuts the
 * stored text and only then shows the controls. Edits are filtered before the OK button is
 * updated, and OnApply refuses data whose length or form does not fit. When the sheet's dataLocked
 * is set, typing and these checks are switched off.
 */
#include "vx/barcode/bcdinputdlg.h"

#include "vx/barcode/bcdaddr.h"
#include "vx/barcode/bcdobj.h"
#include "vx/barcode/bcdpages.h"
#include "vx/barcode/bcdpanel.h"
#include "vx/barcode/bcdsheet.h"
#include "vx/bcenc/linearencoder.h"
#include "vx/gdi/gdiobj.h"
#include "vx/ui/msgbox.h"
#include "vx/ui/res.h"

IMPLEMENT_DYNCREATE(CBcdInputDlg, CPropertyPageHelp)

BEGIN_MESSAGE_MAP(CBcdInputDlg, CPropertyPageHelp)
    ON_EN_CHANGE(15153, OnDataChanged)
    ON_CBN_SELCHANGE(15158, OnStartStopChanged)
    ON_BN_CLICKED(15154, OnNumbering)
    ON_BN_CLICKED(15155, OnControlCodeButton)
    ON_BN_CLICKED(15167, OnFnc1)
    ON_EN_CHANGE(15160, OnPostalCodeChanged)
    ON_EN_CHANGE(15161, OnCountryCodeChanged)
    ON_EN_CHANGE(15164, OnServiceClassChanged)
    ON_CONTROL(kEnAlignRtlEc, 15153, OnDataAlignRtl)
    ON_BN_CLICKED(15157, OnSearchAddress)
END_MESSAGE_MAP()

namespace {

CString LoadText(UINT id)
{
    return vx::LoadStringOrEmpty(id);
}

} // namespace

CBcdInputDlg::CBcdInputDlg() : CPropertyPageHelp(15100)
{
    // Protocol 0 lacks bit 0x100, so the page starts with the one-character markers 0xD5 and 0xD6.
    SetSpanMarkers(0);
}

CBcdInputDlg::~CBcdInputDlg()
{
    // addressDialog is created in OnInitDialog, so it is still null if the page was never opened.
    if (addressDialog)
        addressDialog->CloseDictionary();
}

void CBcdInputDlg::DoDataExchange(CDataExchange* pDX)
{
    CPropertyPageHelp::DoDataExchange(pDX);
    DDX_Check(pDX, 15166, add01);
    DDX_Text(pDX, 15153, dataText);
    DDX_Text(pDX, 15150, protocolTitle);
    DDX_Text(pDX, 15151, lengthTitle);
    DDX_Text(pDX, 15156, controlCodeText);
    DDX_Text(pDX, 15160, postalCode);
    DDX_Text(pDX, 15161, countryCode);
    DDX_Text(pDX, 15164, serviceClass);
}

BOOL CBcdInputDlg::OnInitDialog()
{
    // lengthTitle must be current before the base call, whose first data exchange copies the
    // members into the controls.
    UpdateLengthTitle();
    CPropertyPageHelp::OnInitDialog();
    if (sheet)
        sheet->UpdateDataLock();
    dataEdit.page = this;
    dataEdit.SubclassDlgItem(15153, this);
    if (!editFont)
        CopyFieldFont();
    if (!oneDFont)
        MakeOneDFont();
    dataEdit.Recreate(this, Protocol());
    ApplyDataFont();
    if (!controlCodeDialog)
        controlCodeDialog = std::make_unique<CBcdCtlDlg>(this);
    // Created once and kept if the page window is made again, so the dictionary is opened a single
    // time and closed by the destructor.
    if (!addressDialog) {
        addressDialog = std::make_unique<CAddressDlg>();
        addressDialog->OpenDictionary(GetBcdPanel()->postalLibrary);
    }
    auto* combo = static_cast<CComboBox*>(GetDlgItem(15158));
    if (combo) {
        // The list is filled first, because a selection cannot be set in an empty combo box.
        FillComboFromResource(combo, 15701);
        combo->SetCurSel(startStop);
    }
    return TRUE;
}

// The choice on the protocol page wins over the protocol stored in the barcode, so this page
// follows a change that is not applied yet. Without either the result is 0.
int CBcdInputDlg::Protocol() const
{
    if (sheet && sheet->protocolPage)
        return sheet->protocolPage->protocol;
    return sheet && sheet->barcode ? sheet->barcode->m_protocol : 0;
}

void CBcdInputDlg::ShowForProtocol()
{
    const int p = Protocol();
    // Hiding also disables, since a dialog's access keys can still reach a hidden control that is
    // enabled.
    auto show = [this](int id, bool on) {
        if (CWnd* w = GetDlgItem(id)) {
            w->ShowWindow(on ? SW_SHOW : SW_HIDE);
            w->EnableWindow(on ? TRUE : FALSE);
        }
    };
    vx::bcenc::ControlParams rec{};
    // Bit 0x100 is tested first, so the linear encoder is not asked about those protocols.
    const bool startStopOffered = !(p & 0x100) && vx::bcenc::LinearEncoder().GetControlParam(p, rec) &&
                                  rec.field[vx::bcenc::kFieldStartStop] == vx::bcenc::kShow;
    show(15158, startStopOffered);
    show(15159, startStopOffered);
    if (startStopOffered)
        if (auto* combo = static_cast<CComboBox*>(GetDlgItem(15158)))
            combo->SetCurSel(startStop);
    // The address search needs the postal-code dictionary; numbering follows the selection
    // (the data field's OnCaretMoved).
    show(15157, p == BCD_POSTAL && addressDialog && addressDialog->IsDictionaryOpen() && !(sheet && sheet->dataLocked));
    ShowControlCodes(p);
    // show() is not used here because it would also enable the button, whatever the selection is.
    if (CWnd* w = GetDlgItem(15154))
        w->ShowWindow(sheet && sheet->dataLocked ? SW_HIDE : SW_SHOW);
    show(15166, p == BCD_RSS);
    // The -1 for other protocols matches neither 5 nor 6, so FNC1 stays hidden for them.
    const int rssKind = p == BCD_RSS ? CurrentRss().model : -1;
    show(15167, rssKind == 5 || rssKind == 6);
    const int mode = p == 787 ? MaxiModeIndex() : -1;
    const bool header = mode == 0 || mode == 1;
    // This comes before the lock test below, because show() enables each control it shows and
    // would undo the lock.
    for (int id : {15160, 15161, 15164, 15162, 15163, 15165})
        show(id, header);
    // Bound or linked data is not typed: the header and FNC1 stay as they are.
    if (sheet && sheet->dataLocked)
        for (int id : {15160, 15161, 15164, 15167})
            if (CWnd* w = GetDlgItem(id))
                w->EnableWindow(FALSE);
    if (header) {
        // LimitText restricts typing only; text already in the field is not shortened.
        if (auto* e = DYNAMIC_DOWNCAST(CEdit, GetDlgItem(15160)))
            e->LimitText(mode == 0 ? 9 : 6);
        for (int id : {15161, 15164})
            if (auto* e = DYNAMIC_DOWNCAST(CEdit, GetDlgItem(id)))
                e->LimitText(3);
    }
}

void CBcdInputDlg::OnStartStopChanged()
{
    if (auto* combo = static_cast<CComboBox*>(GetDlgItem(15158)))
        startStop = combo->GetCurSel() < 0 ? 0 : combo->GetCurSel();
    ApplyFieldLimit();
    FilterDataField();
    if (sheet)
        sheet->UpdateOkButton(1);
}

// Returns 0 for acceptable text, otherwise the id of the message to show. Both ends must be
// different positions holding A to D, with no such letter between them: "A123B" gives 0, "A" gives
// 15854 and "A12C3B" gives 15855. Empty text passes.
int CheckCodabarStartStop(const CString& text)
{
    if (text.IsEmpty())
        return 0;
    auto letter = [](char16_t c) { return c >= u'A' && c <= u'D'; };
    int first = 0, last = text.GetLength() - 1;
    // A span marker at either end is stepped over, so a span around the whole text does not hide
    // its start and stop letters.
    if (text[first] == char16_t(0xD5))
        ++first;
    if (last > first && text[last] == char16_t(0xD6))
        --last;
    if (first > last || !letter(text[first]) || !letter(text[last]) || first == last)
        return 15854;
    for (int i = first + 1; i < last; ++i)
        if (letter(text[i]))
            return 15855;
    return 0;
}

BOOL CBcdInputDlg::OnApply()
{
    // Locked data is not typed here, and without a window the page was never opened, so neither is
    // checked.
    if (sheet && !sheet->dataLocked && m_hWnd) {
        const int p = Protocol();
        if ((p & 0x100) || p == BCD_RSS) {
            if (const UINT refusal = CheckSymbolData(p, CurrentText())) {
                RtlAwareMessageBoxId(refusal, MB_ICONEXCLAMATION);
                if (CWnd* w = GetDlgItem(15153))
                    w->SetFocus();
                return FALSE;
            }
        } else {
            const CString text = CurrentText();
            CString counted = text;
            CBcdSetupDlg* setup = sheet->setupPage;
            if (p == BCD_EAN128 && setup && setup->removeParentheses) {
                counted.Remove(u'(');
                counted.Remove(u')');
            }
            const bool fixedStartStop = p == BCD_CODABAR && startStop >= 1 && startStop <= 4;
            // Span markers are not data: each span takes off an opening and a closing marker. A
            // 12-character Codabar text with one span counts as 10, and a start/stop choice of 1
            // to 4 brings it back to 12.
            int length = counted.GetLength() - 2 * spanCount * spanOpenMarker.GetLength();
            if (fixedStartStop)
                length += 2;
            UINT refusal = 0;
            // Automatic lengths accept what CheckDataLength allows for the protocol. A fixed
            // length must match exactly, unless zeroFill is on, when a difference is let through
            // here.
            if (setup && setup->autoLengths) {
                if (!sheet->CheckDataLength(p, length, 0))
                    refusal = 15852;
            } else if (setup && !setup->zeroFill && length != setup->CurrentCount()) {
                refusal = 15852;
            }
            if (!refusal && p == BCD_CODABAR) {
                CString copy = text;
                // The chosen letter is put on both ends so that one check serves both cases:
                // choice 2 turns "12" into "B12B". A letter A to D typed in the text then lies
                // inside and gives 15855.
                if (fixedStartStop) {
                    const CString letter(char16_t(u'A' + startStop - 1));
                    copy = letter + copy + letter;
                }
                refusal = UINT(CheckCodabarStartStop(copy));
            }
            if (refusal) {
                RtlAwareMessageBoxId(refusal, MB_ICONEXCLAMATION);
                if (CWnd* w = GetDlgItem(15153))
                    w->SetFocus();
                return FALSE;
            }
        }
    }
    return CPropertyPageHelp::OnApply();
}

BOOL CBcdInputDlg::OnSetActive()
{
    UpdateLengthTitle();
    const BOOL result = CPropertyPageHelp::OnSetActive();
    if (!result)
        return FALSE;
    if (dataEdit.m_hWnd) {
        // The protocol may have changed on another page since this one was last active.
        dataEdit.Recreate(this, Protocol());
        ApplyDataFont();
    }
    // The limit is worked out before the stored text is cut and the field is limited.
    dataLimit = DataLimitFor(Protocol());
    CutStoredText();
    ApplyFieldLimit();
    ShowForProtocol();
    if (sheet) {
        sheet->UpdateOkButton(1);
        if (CWnd* w = GetDlgItem(15153))
            w->EnableWindow(sheet->dataLocked ? FALSE : TRUE);
        if (!sheet->dataLocked && dataEdit.m_hWnd) {
            dataEdit.SetSel(0, -1);
            // Called directly so that the numbering button matches the selection just made.
            dataEdit.OnCaretMoved(0);
        } else if (CWnd* w = GetDlgItem(15154)) {
            w->EnableWindow(FALSE);
        }
    }
    return TRUE;
}

void CBcdInputDlg::OnDataChanged()
{
    // Filtering comes first, so the caret handling and the OK button work on the text that
    // remains.
    FilterDataField();
    if (dataEdit.m_hWnd && dataEdit.caretTracking)
        dataEdit.OnCaretMoved(0);
    if (sheet)
        sheet->UpdateOkButton(1);
}

// Stripping and the length count in OnApply use these members, so they must match the protocol
// whose text is being handled.
void CBcdInputDlg::SetSpanMarkers(int protocol)
{
    if (protocol & 0x100) {
        spanOpenMarker = u"[>";
        spanCloseMarker = u"<]";
    } else {
        spanOpenMarker = CString(char16_t(0xD5));
        spanCloseMarker = CString(char16_t(0xD6));
    }
}

void CBcdInputDlg::UpdateProtocolTitle(int protocol)
{
    const int id = CBcdSheet::GetProtocolNameId(protocol);
    protocolTitle.Format(LoadText(15844).GetString(), id > 0 ? LoadText(UINT(id)).GetString() : u"");
    if (m_hWnd)
        SetDlgItemText(15150, protocolTitle);
}

void CBcdInputDlg::UpdateLengthTitle()
{
    const int protocol = sheet && sheet->protocolPage ? sheet->protocolPage->protocol
                         : sheet && sheet->barcode   ? sheet->barcode->m_protocol
                                                     : 0;
    CString value;
    const CBcdObj* obj = sheet ? sheet->barcode : nullptr;
    // Bit 0x200 means the automatic wording whatever the settings. BCD_RSS keeps its length in the
    // barcode object, the others in the setup page; a missing source shows 0.
    if ((protocol & 0x200) || (protocol == BCD_RSS && obj && obj->m_rss.lengthAuto) ||
        (protocol != BCD_RSS && sheet && sheet->setupPage && sheet->setupPage->autoLengths))
        value = LoadText(15843);
    else if (protocol == BCD_RSS)
        value.Format(u"%d", obj ? obj->m_rss.length : 0);
    else
        value.Format(u"%d", sheet && sheet->setupPage ? sheet->setupPage->count : 0);
    lengthTitle.Format(LoadText(15845).GetString(), value.GetString());
    if (m_hWnd)
        SetDlgItemText(15151, lengthTitle);
}

CString CBcdInputDlg::StripSpanMarkers(const CString& text) const
{
    CString out = text;
    out.Replace(spanOpenMarker, u"");
    out.Replace(spanCloseMarker, u"");
    return out;
}

// The field is read directly because dataText is only brought up to date by a data exchange. It
// serves as the answer while there is no window.
CString CBcdInputDlg::CurrentText() const
{
    if (m_hWnd)
        if (CWnd* w = GetDlgItem(15153)) {
            CString s;
            w->GetWindowText(s);
            return s;
        }
    return dataText;
}
