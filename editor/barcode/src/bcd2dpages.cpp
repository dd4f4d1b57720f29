/*
 * Runs the settings pages of the QR, Data Matrix and PDF417 barcodes, each editing its own
 * settings record. OnInitDialog first calls the base class, whose data exchange attaches the
 * controls, and then fills the lists, whose item data holds the values the record stores. Edit
 * fields and check boxes travel through DoDataExchange. List choices do not: the QR and Data
 * Matrix pages collect them in ReadLists when the page is left or applied, while the PDF417 page
 * stores them as they change. EnableControls works from what the controls show, so it must run
 * again after a change to a box or list it depends on.
 */
#include "vx/barcode/bcd2dpages.h"

#include "vx/barcode/bcdobj.h"
#include "vx/barcode/bcdpages.h"
#include "vx/barcode/bcdsheet.h"
#include "vx/ui/msgbox.h"
#include "vx/ui/res.h"

#include "bcdpagetext.h"

#include <initializer_list>
#include <iterator>

IMPLEMENT_DYNCREATE(CBcdQrcodeDlg, CPropertyPageHelp)
IMPLEMENT_DYNCREATE(CBcdDataMatrixDlg, CPropertyPageHelp)
IMPLEMENT_DYNCREATE(CBcdPdf417Dlg, CPropertyPageHelp)

namespace {

// Serves as model number, as item data of the third model entry and as the value the protocol page
// commits in qrModel, so the three must stay equal.
constexpr int kModelMicro = 2;
constexpr int kQrProtocol = 783;
// Used here only to fetch the title; ReadLists compares the committed protocol with 783.
constexpr int kMicroQrProtocol = 785;

using vx::bcdpages::Enable;
using vx::bcdpages::LoadText;
using vx::bcdpages::SetSpin;
using vx::bcdpages::TitleOf;

// Selects the item whose data is value; none matching leaves no selection.
void SelectData(CComboBox& list, int value)
{
    // Clearing first matters: with no match SelectedData returns its fallback, so where the caller
    // passes the stored value, a value the list does not know survives the page.
    list.SetCurSel(-1);
    for (int i = 0; i < list.GetCount(); ++i)
        if (int(list.GetItemData(i)) == value) {
            list.SetCurSel(i);
            return;
        }
}

// The fallback answers in two cases, a list without a window and a list without a selection.
int SelectedData(const CComboBox& list, int fallback)
{
    if (!list.m_hWnd)
        return fallback;
    const int at = list.GetCurSel();
    return at < 0 ? fallback : int(list.GetItemData(at));
}

// The entries of a string resource separated by one character.
void AddEntries(CComboBox& list, UINT id, char16_t separator, std::initializer_list<int> data)
{
    // Pairs the nth piece of the text with the nth value. "A|B" with {0, 1, 2} adds A with 0 and B
    // with 1, then stops because the text has ended, leaving 2 unused. Pieces beyond the last
    // value are dropped too.
    const CString text = LoadText(id);
    int start = 0;
    auto value = data.begin();
    while (value != data.end()) {
        int end = text.Find(separator, start);
        if (end < 0)
            end = text.GetLength();
        // AddString returns where the entry landed, so the value stays with its text even in a
        // list that sorts.
        const int at = list.AddString(text.Mid(start, end - start));
        list.SetItemData(at, DWORD_PTR(*value));
        ++value;
        // Ends after the piece that reached the end of the text; going on would add empty entries
        // for the values left over.
        if (end >= text.GetLength())
            break;
        start = end + 1;
    }
}

// Runs parallel to kRemoveKindBits: the box at one index switches the bit at the same index, so
// both tables must change together.
constexpr int kRemoveKindIds[] = {15291, 15292, 15293, 15294, 15295, 15296};
constexpr int kRemoveKindBits[] = {BCD_REMOVE_COMMA,    BCD_REMOVE_STOP,     BCD_REMOVE_SPACE,
                                   BCD_REMOVE_HYPHEN,   BCD_REMOVE_LINEBREAK, BCD_REMOVE_USER};

// The remove-characters kinds as check boxes over the record's bits.
void ExchangeRemoveKinds(CDataExchange* pDX, int& kinds)
{
    for (std::size_t i = 0; i < std::size(kRemoveKindIds); ++i) {
        // Computed in both directions: on loading it sets the box, on saving DDX_Check overwrites
        // it before the bit is set or cleared. Bits outside the table stay as they were.
        int on = (kinds & kRemoveKindBits[i]) ? 1 : 0;
        DDX_Check(pDX, kRemoveKindIds[i], on);
        if (pDX->m_bSaveAndValidate)
            kinds = on ? kinds | kRemoveKindBits[i] : kinds & ~kRemoveKindBits[i];
    }
}

// The remove-characters group of a page whose settings carry removeChars, removeKinds and
// removeString.
template <class Settings>
void ExchangeRemoveGroup(CDataExchange* pDX, Settings& settings)
{
    // The three stored values are exchanged whether or not the group is switched on, so switching
    // it off does not lose the kinds or the text.
    DDX_Check(pDX, 15290, settings.removeChars);
    ExchangeRemoveKinds(pDX, settings.removeKinds);
    DDX_Text(pDX, 15297, settings.removeString);
    DDV_MaxChars(pDX, settings.removeString, 30);
}

// The structured-append group; its count and space are checked only where validate holds.
template <class Settings>
void ExchangeJointGroup(CDataExchange* pDX, Settings& settings, bool validate)
{
    // The boxes come first because the range checks below depend on the values just read from
    // them. Each check directly follows the exchange of its own field, which is how the framework
    // knows where to put the focus when the check fails.
    DDX_Check(pDX, 15299, settings.joint);
    DDX_Check(pDX, 15303, settings.jointAuto);
    DDX_Check(pDX, 15307, settings.jointVertical);
    DDX_Text(pDX, 15301, settings.jointCount);
    // An automatic count is not checked, since its field is disabled and may hold a number outside
    // 2 to 16 that the user could not correct.
    if (settings.joint && validate && !settings.jointAuto)
        DDV_MinMaxInt(pDX, settings.jointCount, 2, 16);
    DDX_Text(pDX, 15305, settings.jointSpace);
    if (settings.joint && validate)
        DDV_MinMaxInt(pDX, settings.jointSpace, 1, 99);
}

void EnableRemoveGroup(CDialog* page)
{
    const bool remove = page->IsDlgButtonChecked(15290) != 0;
    for (int id = 15291; id <= 15297; ++id)
        Enable(page, id, remove);
}

// The structured-append group; offered false disables all of it.
void EnableJointGroup(CDialog* page, bool offered)
{
    // Three levels: the frame and main box follow offered, the rest also needs the main box
    // checked, and the count field with its spin (15301 and 15302) also needs the automatic box
    // clear.
    const bool joint = offered && page->IsDlgButtonChecked(15299);
    const bool fixedCount = joint && !page->IsDlgButtonChecked(15303);
    Enable(page, 15298, offered);
    Enable(page, 15299, offered);
    for (int id = 15300; id <= 15307; ++id)
        Enable(page, id, id == 15301 || id == 15302 ? fixedCount : joint);
}

// The user kind chosen with no characters to strip: message 15857, the text takes the focus.
bool RefuseEmptyUserKind(CDialog* page)
{
    // Reads the controls and not the settings, because the callers run this before the data
    // exchange. True means the page must not be left.
    if (!page->IsDlgButtonChecked(15290) || !page->IsDlgButtonChecked(15296))
        return false;
    CString user;
    page->GetDlgItemText(15297, user);
    if (!user.IsEmpty())
        return false;
    RtlAwareMessageBoxId(15857, MB_ICONEXCLAMATION);
    if (CWnd* w = page->GetDlgItem(15297))
        w->SetFocus();
    return true;
}

void FillCellSizes(CComboBox& list, int selected)
{
    // The text ids are not consecutive, so their order here decides the size: the position plus 2
    // is stored, which gives the first text 2 and the fourth, 15872, 5.
    const UINT texts[] = {15810, 15871, 15811, 15872, 15812};
    for (int i = 0; i < 5; ++i)
        list.SetItemData(list.AddString(LoadText(texts[i])), DWORD_PTR(i + 2));
    SelectData(list, selected);
}

// The structured-append spins and the length of the characters to strip.
template <class Settings>
void InitRemoveAndJoint(CDialog* page, CSpinButtonCtrl& countSpin, CSpinButtonCtrl& spaceSpin, const Settings& settings)
{
    // The same bounds as in ExchangeJointGroup, which checks typed numbers that the spins do not
    // limit.
    SetSpin(countSpin, 2, 16, settings.jointCount);
    SetSpin(spaceSpin, 1, 99, settings.jointSpace);
    // Stops typing at the length that DDV_MaxChars accepts in ExchangeRemoveGroup.
    if (CWnd* w = page->GetDlgItem(15297))
        w->SendMessage(EM_LIMITTEXT, 30);
}

} // namespace

// ---- CBcdQrcodeDlg ------------------------------------------------------------------------------

BEGIN_MESSAGE_MAP(CBcdQrcodeDlg, CPropertyPageHelp)
    ON_CBN_SELCHANGE(15281, OnModelChanged)
    ON_CBN_SELCHANGE(15284, OnEccChanged)
    ON_BN_CLICKED(15287, OnVersionAutoClicked)
    ON_BN_CLICKED(15290, OnRemoveClicked)
    ON_BN_CLICKED(15296, OnRemoveClicked)
    ON_BN_CLICKED(15299, OnJointClicked)
    ON_BN_CLICKED(15303, OnJointClicked)
END_MESSAGE_MAP()

CBcdQrcodeDlg::CBcdQrcodeDlg() : CPropertyPageHelp(15104) {}

CBcdQrcodeDlg::~CBcdQrcodeDlg() = default;

int CBcdQrcodeDlg::MaxVersion(int model)
{
    // Both the spin's range and the check in DoDataExchange come from here, so arrows and typed
    // numbers obey the same limit.
    return model == 0 ? 14 : model == kModelMicro ? 4 : 40;
}

void CBcdQrcodeDlg::DoDataExchange(CDataExchange* pDX)
{
    CPropertyPageHelp::DoDataExchange(pDX);
    DDX_Control(pDX, 15281, modelList);
    DDX_Control(pDX, 15282, cellSizeList);
    DDX_Control(pDX, 15284, eccList);
    DDX_Control(pDX, 15443, codePageList);
    DDX_Control(pDX, 15286, versionSpin);
    DDX_Control(pDX, 15302, jointCountSpin);
    DDX_Control(pDX, 15306, jointSpaceSpin);
    DDX_Check(pDX, 15287, settings.versionAuto);
    DDX_Check(pDX, 15288, settings.versionByDrag);
    DDX_Text(pDX, 15285, settings.version);
    // Asks the list because settings.model is not updated until ReadLists, after this exchange. If
    // the user goes from model 0 to 1 and types version 20, the stored model would still limit it
    // to 14, while the list gives 40. In the first exchange the list is still empty and the stored
    // model is used.
    const int model = SelectedModel();
    if (!settings.versionAuto)
        DDV_MinMaxInt(pDX, settings.version, 1, MaxVersion(model));
    ExchangeRemoveGroup(pDX, settings);
    ExchangeJointGroup(pDX, settings, model != kModelMicro);
}

int CBcdQrcodeDlg::SelectedModel() const
{
    return SelectedData(modelList, settings.model);
}

BOOL CBcdQrcodeDlg::OnInitDialog()
{
    // Set before anything reads the model, so that the list selection, the error levels and the
    // version range below all start from Micro.
    if (micro)
        settings.model = kModelMicro;
    CPropertyPageHelp::OnInitDialog();
    SetDlgItemText(15280, TitleOf(micro ? kMicroQrProtocol : kQrProtocol));
    for (int i = 0; i < 3; ++i)
        modelList.SetItemData(modelList.AddString(LoadText(UINT(15790 + i))), DWORD_PTR(i));
    SelectData(modelList, settings.model);
    FillCellSizes(cellSizeList, settings.cellSize);
    AddEntries(codePageList, 15876, u',', {0, 932, 936, 949, 950});
    SelectData(codePageList, settings.codePage);
    // The level list is still empty here, so FillEccList takes the stored level as the previous
    // one.
    FillEccList(settings.model);
    versionSpin.SetRange32(1, MaxVersion(settings.model));
    versionSpin.SetPos32(settings.version);
    InitRemoveAndJoint(this, jointCountSpin, jointSpaceSpin, settings);
    EnableControls();
    return TRUE;
}

BOOL CBcdQrcodeDlg::OnSetActive()
{
    // A model the protocol list committed (QR Code or Micro QR Code) replaces the object's.
    if (sheet && sheet->protocolPage && sheet->protocolPage->qrModel >= 0 && modelList.m_hWnd) {
        const bool listMicro = sheet->protocolPage->qrModel == kModelMicro;
        // Acts only when the page changes between Micro and the other models. If both sides are
        // not Micro, the model the user picked on this page stays.
        if (listMicro != (micro != 0)) {
            micro = listMicro ? 1 : 0;
            SetDlgItemText(15280, TitleOf(micro ? kMicroQrProtocol : kQrProtocol));
            if (micro)
                SelectData(modelList, kModelMicro);
            else if (SelectedModel() == kModelMicro)
                SelectData(modelList, sheet->protocolPage->qrModel);
            // Selecting an entry from code sends no change notification, so the version range and
            // the error levels have to be refreshed by a direct call.
            OnModelChanged();
        }
    }
    EnableControls();
    return CPropertyPageHelp::OnSetActive();
}

void CBcdQrcodeDlg::FillEccList(int model)
{
    // Must be read before the list is emptied, as the selection is lost with the entries.
    const int previous = SelectedData(eccList, settings.eccLevel);
    eccList.ResetContent();
    const int count = model == kModelMicro ? 3 : 4;
    for (int i = 0; i < count; ++i)
        eccList.SetItemData(eccList.AddString(LoadText(UINT(15796 + i))), DWORD_PTR(i));
    // Keeps the level if the new model has it, else takes the highest one offered: level 3 becomes
    // 2 on a change to Micro, which has only 0 to 2.
    eccList.SetCurSel(previous >= 0 && previous < count ? previous : count - 1);
}

void CBcdQrcodeDlg::EnableControls()
{
    const int model = SelectedModel();
    const bool notMicro = model != kModelMicro;
    // Locked by the protocol, not by the selection: Micro picked in the open list leaves the list
    // usable, although it switches the structured-append group off.
    Enable(this, 15281, !micro);
    const bool fixedVersion = !IsDlgButtonChecked(15287);
    for (int id : {15285, 15286, 15288})
        Enable(this, id, fixedVersion);
    EnableRemoveGroup(this);
    EnableJointGroup(this, notMicro);
}

void CBcdQrcodeDlg::OnModelChanged()
{
    const int model = SelectedModel();
    versionSpin.SetRange32(1, MaxVersion(model));
    FillEccList(model);
    // Stored after the refill, which may have moved the selection to a lower level. The model
    // itself waits for ReadLists, and a version now too high is left in its field for the range
    // check to refuse.
    settings.eccLevel = SelectedData(eccList, settings.eccLevel);
    EnableControls();
}

void CBcdQrcodeDlg::OnEccChanged()
{
    settings.eccLevel = SelectedData(eccList, settings.eccLevel);
}

void CBcdQrcodeDlg::OnVersionAutoClicked()
{
    EnableControls();
}

void CBcdQrcodeDlg::OnRemoveClicked()
{
    EnableControls();
}

void CBcdQrcodeDlg::OnJointClicked()
{
    EnableControls();
}

BOOL CBcdQrcodeDlg::OnKillActive()
{
    // The order counts: the empty text is refused first, then the base class runs the exchange
    // with its range checks, and the list choices are stored only when both have passed.
    if (RefuseEmptyUserKind(this))
        return FALSE;
    if (!CPropertyPageHelp::OnKillActive())
        return FALSE;
    ReadLists();
    return TRUE;
}

void CBcdQrcodeDlg::ReadLists()
{
    // A Micro page stores Micro whatever the list shows.
    settings.model = micro ? kModelMicro : SelectedModel();
    settings.cellSize = SelectedData(cellSizeList, settings.cellSize);
    // Without the list the code page is the Japanese one.
    settings.codePage = codePageList.m_hWnd ? SelectedData(codePageList, 932) : 932;
    // The error level is taken only for a committed QR Code; a choice in the list is already stored.
    const int committed = sheet && sheet->protocolPage ? sheet->protocolPage->protocol : kQrProtocol;
    if (committed == kQrProtocol)
        settings.eccLevel = SelectedData(eccList, settings.eccLevel);
}

BOOL CBcdQrcodeDlg::OnApply()
{
    // Without a window the record must stay untouched; ReadLists would find no code page list and
    // overwrite the stored code page with 932.
    if (m_hWnd)
        ReadLists();
    return CPropertyPageHelp::OnApply();
}

// ---- CBcdDataMatrixDlg --------------------------------------------------------------------------

BEGIN_MESSAGE_MAP(CBcdDataMatrixDlg, CPropertyPageHelp)
    ON_BN_CLICKED(15442, OnCheckClicked)
    ON_BN_CLICKED(15290, OnCheckClicked)
    ON_BN_CLICKED(15296, OnCheckClicked)
    ON_BN_CLICKED(15299, OnCheckClicked)
    ON_BN_CLICKED(15303, OnCheckClicked)
END_MESSAGE_MAP()

CBcdDataMatrixDlg::CBcdDataMatrixDlg() : CPropertyPageHelp(15108) {}

CBcdDataMatrixDlg::~CBcdDataMatrixDlg() = default;

int CBcdDataMatrixDlg::PrefixData(const CBcdDataMatrixData& settings, std::string& data)
{
    // Puts at most one prefix in front and returns how many characters were added, so a caller can
    // account for the longer data. FNC1 goes before a macro: with fnc1 set, "AB" becomes "@1AB"
    // and the result is 2 even if a macro is chosen; with macro 2 alone it becomes "@6AB".
    if (settings.fnc1) {
        data.insert(0, "@1");
        return 2;
    }
    if (settings.macro == 1 || settings.macro == 2) {
        data.insert(0, settings.macro == 1 ? "@5" : "@6");
        return 2;
    }
    if (!data.empty() && data[0] == '@') {
        // An "@" that is stripped anyway needs no escape.
        if (settings.removeChars && (settings.removeKinds & BCD_REMOVE_USER) && settings.removeString == CString(u"@"))
            return 0;
        // Since "@" introduces the prefixes above, a leading one in the data is doubled to stand
        // for itself: "@AB" becomes "@@AB" and the result is 1.
        data.insert(0, "@");
        return 1;
    }
    return 0;
}

void CBcdDataMatrixDlg::DoDataExchange(CDataExchange* pDX)
{
    CPropertyPageHelp::DoDataExchange(pDX);
    DDX_Control(pDX, 15281, shapeList);
    DDX_Control(pDX, 15282, cellSizeList);
    DDX_Control(pDX, 15441, macroList);
    DDX_Control(pDX, 15302, jointCountSpin);
    DDX_Control(pDX, 15306, jointSpaceSpin);
    DDX_Check(pDX, 15442, settings.fnc1);
    ExchangeRemoveGroup(pDX, settings);
    ExchangeJointGroup(pDX, settings, true);
}

BOOL CBcdDataMatrixDlg::OnInitDialog()
{
    CPropertyPageHelp::OnInitDialog();
    SetDlgItemText(15280, TitleOf(784));
    shapeList.SetItemData(shapeList.AddString(LoadText(15867)), 0);
    shapeList.SetItemData(shapeList.AddString(LoadText(15868)), 1);
    // There are only two shapes, so a stored model above 1 shows as the second one and is saved as
    // 1 when the lists are read.
    SelectData(shapeList, settings.model > 1 ? 1 : settings.model);
    FillCellSizes(cellSizeList, settings.cellSize);
    for (int i = 0; i < 3; ++i)
        macroList.SetItemData(macroList.AddString(LoadText(UINT(15863 + i))), DWORD_PTR(i));
    SelectData(macroList, settings.macro);
    InitRemoveAndJoint(this, jointCountSpin, jointSpaceSpin, settings);
    EnableControls();
    return TRUE;
}

BOOL CBcdDataMatrixDlg::OnSetActive()
{
    EnableControls();
    return CPropertyPageHelp::OnSetActive();
}

void CBcdDataMatrixDlg::EnableControls()
{
    // Mirrors PrefixData, where FNC1 makes the macro choice ineffective.
    Enable(this, 15441, !IsDlgButtonChecked(15442));
    EnableRemoveGroup(this);
    EnableJointGroup(this, true);
}

void CBcdDataMatrixDlg::OnCheckClicked()
{
    EnableControls();
}

BOOL CBcdDataMatrixDlg::OnKillActive()
{
    if (RefuseEmptyUserKind(this))
        return FALSE;
    if (!CPropertyPageHelp::OnKillActive())
        return FALSE;
    ReadLists();
    return TRUE;
}

void CBcdDataMatrixDlg::ReadLists()
{
    // A list without a selection leaves its stored value as it is.
    settings.model = SelectedData(shapeList, settings.model);
    settings.cellSize = SelectedData(cellSizeList, settings.cellSize);
    settings.macro = SelectedData(macroList, settings.macro);
}

BOOL CBcdDataMatrixDlg::OnApply()
{
    if (m_hWnd)
        ReadLists();
    return CPropertyPageHelp::OnApply();
}

// ---- CBcdPdf417Dlg ------------------------------------------------------------------------------

namespace {
// The item data of the third kind entry; this kind has at most 4 columns on the spin and no choice
// of error level or rows.
constexpr int kPdfMicro = 2;
} // namespace

BEGIN_MESSAGE_MAP(CBcdPdf417Dlg, CPropertyPageHelp)
    ON_CBN_SELCHANGE(15241, OnKindChanged)
    ON_CBN_SELCHANGE(15243, OnEccChanged)
    ON_BN_CLICKED(15245, OnWidthClicked)
    ON_BN_CLICKED(15246, OnWidthClicked)
    ON_BN_CLICKED(15247, OnWidthClicked)
    ON_BN_CLICKED(15248, OnWidthClicked)
    ON_BN_CLICKED(15252, OnCheckClicked)
    ON_BN_CLICKED(15256, OnCheckClicked)
    ON_BN_CLICKED(15258, OnCheckClicked)
END_MESSAGE_MAP()

CBcdPdf417Dlg::CBcdPdf417Dlg() : CPropertyPageHelp(15103) {}

CBcdPdf417Dlg::~CBcdPdf417Dlg() = default;

// Turns a stored module width into the position of its radio button, 0 being the widest. Widths
// that are not listed fall to index 1, so 10 would come back from ModuleWidthOf as 12.
int CBcdPdf417Dlg::WidthIndexOf(int moduleWidth, bool fine)
{
    switch (moduleWidth) {
    // Without the fine width, 6 is shown as index 2, which ModuleWidthOf turns into 8.
    case 6: return fine ? 3 : 2;
    case 8: return 2;
    case 16: return 0;
    default: return 1;
    }
}

int CBcdPdf417Dlg::ModuleWidthOf(int index, bool fine)
{
    switch (index) {
    case 0: return 16;
    case 2: return 8;
    // Index 3 yields 6 only where the fine width is offered, in step with WidthIndexOf.
    case 3: return fine ? 6 : 8;
    default: return 12;
    }
}

void CBcdPdf417Dlg::DoDataExchange(CDataExchange* pDX)
{
    CPropertyPageHelp::DoDataExchange(pDX);
    DDX_Control(pDX, 15241, kindList);
    DDX_Control(pDX, 15243, eccList);
    DDX_Control(pDX, 15251, columnSpin);
    DDX_Control(pDX, 15255, rowSpin);
    DDX_Control(pDX, 15261, jointCountSpin);
    DDX_Control(pDX, 15264, jointSpaceSpin);
    // The index counts from button 15245, so the four width buttons must keep consecutive ids and
    // the order of WidthIndexOf.
    DDX_Radio(pDX, 15245, widthIndex);
    DDX_Check(pDX, 15252, settings.columnsAuto);
    DDX_Check(pDX, 15256, settings.rowsAuto);
    DDX_Check(pDX, 15258, settings.joint);
    DDX_Check(pDX, 15265, settings.jointVertical);
    DDX_Text(pDX, 15260, settings.jointCount);
    if (settings.joint)
        DDV_MinMaxInt(pDX, settings.jointCount, 2, 99);
    DDX_Text(pDX, 15263, settings.jointSpace);
    if (settings.joint)
        DDV_MinMaxInt(pDX, settings.jointSpace, 1, 99);
    DDX_Text(pDX, 15250, settings.columns);
    // The limits of columns and rows apply only to fixed numbers; an automatic one leaves its
    // disabled field unchecked.
    if (!settings.columnsAuto)
        DDV_MinMaxInt(pDX, settings.columns, 1, 30);
    DDX_Text(pDX, 15254, settings.rows);
    if (!settings.rowsAuto)
        DDV_MinMaxInt(pDX, settings.rows, 3, 90);
    // Two numbers that pass alone can still be too many together: 30 columns by 30 rows make 900
    // and pass, 30 by 31 make 930 and are refused. With either one automatic there is no product
    // to check.
    if (!settings.columnsAuto && !settings.rowsAuto)
        DDV_MinMaxInt(pDX, settings.columns * settings.rows, 1, 928);
}

BOOL CBcdPdf417Dlg::OnInitDialog()
{
    // Done before the base class exchanges the data, so that the hidden fourth button is not the
    // one checked.
    if (!fine && widthIndex == 3)
        widthIndex = 2;
    CPropertyPageHelp::OnInitDialog();
    if (sheet)
        sheet->UpdateDataLock();
    SetDlgItemText(15240, TitleOf(782));
    AddEntries(kindList, 15869, u'|', {0, 1, 2});
    SelectData(kindList, settings.model);
    AddEntries(eccList, 15870, u'|', {0, 1, 2, 3, 4, 5, 6, 7, 8, 9});
    SelectData(eccList, settings.eccLevel);
    SetSpin(columnSpin, 1, settings.model == kPdfMicro ? 4 : 30, settings.columns);
    SetSpin(rowSpin, 3, 90, settings.rows);
    SetSpin(jointCountSpin, 2, 99, settings.jointCount);
    SetSpin(jointSpaceSpin, 1, 99, settings.jointSpace);
    if (CWnd* w = GetDlgItem(15248)) {
        // The button is disabled as well as hidden, so the keyboard cannot choose it either.
        w->ShowWindow(fine ? SW_SHOW : SW_HIDE);
        w->EnableWindow(fine ? TRUE : FALSE);
    }
    EnableControls();
    return TRUE;
}

BOOL CBcdPdf417Dlg::OnSetActive()
{
    EnableControls();
    return CPropertyPageHelp::OnSetActive();
}

void CBcdPdf417Dlg::EnableControls()
{
    const bool micro = SelectedData(kindList, settings.model) == kPdfMicro;
    const bool fixedColumns = !IsDlgButtonChecked(15252);
    Enable(this, 15250, fixedColumns);
    Enable(this, 15251, fixedColumns);
    // The error level and the automatic rows box are shut for the Micro kind; the row field and
    // its spin follow below, where the box counts too.
    for (int id : {15242, 15243, 15253, 15256})
        Enable(this, id, !micro);
    const bool fixedRows = !micro && !IsDlgButtonChecked(15256);
    Enable(this, 15254, fixedRows);
    Enable(this, 15255, fixedRows);
    const bool joint = IsDlgButtonChecked(15258) != 0;
    for (int id = 15259; id <= 15265; ++id)
        Enable(this, id, joint);
}

void CBcdPdf417Dlg::OnKindChanged()
{
    // Stored at once, because this page has no ReadLists to collect it later.
    settings.model = SelectedData(kindList, settings.model);
    if (settings.model == kPdfMicro) {
        columnSpin.SetRange32(1, 4);
        BOOL ok = FALSE;
        const UINT columns = GetDlgItemInt(15250, &ok, FALSE);
        // Narrowing the spin does not change what is already typed, so the field is cut here: 12
        // columns become 4. An empty or unreadable field is left alone, and going back to another
        // kind does not restore the old number.
        if (ok && columns > 4)
            SetDlgItemInt(15250, 4);
    } else {
        columnSpin.SetRange32(1, 30);
    }
    EnableControls();
}

void CBcdPdf417Dlg::OnEccChanged()
{
    settings.eccLevel = SelectedData(eccList, settings.eccLevel);
}

void CBcdPdf417Dlg::OnWidthClicked()
{
    // Remembered so that the warning appears only on the change to the finest width and not on
    // another click on it.
    const int before = widthIndex;
    // All four buttons share this handler, so it looks for the checked one; if none is checked the
    // old index stays.
    for (int i = 0; i < 4; ++i)
        if (IsDlgButtonChecked(15245 + i))
            widthIndex = i;
    if (widthIndex == 3 && before != 3 && !vx::IsMessageSuppressed(15866))
        RtlAwareMessageBoxId(15866, MB_ICONEXCLAMATION);
}

void CBcdPdf417Dlg::OnCheckClicked()
{
    EnableControls();
}

BOOL CBcdPdf417Dlg::OnKillActive()
{
    // Nothing to collect here: the kind and error level were stored as they changed, and the
    // exchange run by the base class takes the width.
    return CPropertyPageHelp::OnKillActive();
}
