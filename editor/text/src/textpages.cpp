/*
 * Lets the user edit text settings on two property pages and in a modal details dialog that
 * CTextDlg opens. Choices and switches pass through DoDataExchange, while spacing is written as
 * text on opening and parsed in OnOK. Both pages share the rotation with the position page: they
 * take it on activation and on OK, and hand it back when the direction is refreshed. Lists must be
 * filled before the first exchange, which selects by index, and m_bFilling keeps the pages from
 * reacting meanwhile. A chosen mode brings its switches from the text panel, where the details
 * dialog can store new ones.
 */
#include "vx/textobj/textpages.h"

#include "vx/document/proppages.h"
#include "vx/textobj/textpanel.h"
#include "vx/ui/ctl.h"
#include "vx/ui/imagelist.h"
#include "vx/ui/msg.h"
#include "vx/ui/res.h"

#include <QtGui/QIcon>
#include <QtGui/QPixmap>
#include <QtWidgets/QAbstractButton>
#include <QtWidgets/QLabel>

#include <algorithm>
#include <cwchar>
#include <string>

IMPLEMENT_DYNCREATE(CTextDlg, CPropertyPageHelp)
IMPLEMENT_DYNCREATE(CTextAdvancedDlg, CDialogHelp)
IMPLEMENT_DYNCREATE(CSimpleTextDlg, CPropertyPageHelp)

namespace {

constexpr UINT kTextPage = 14100;
constexpr UINT kAdvancedDialog = 14101;
constexpr UINT kSimplePage = 14070;
// Names the first list position; the next four strings follow in list order, so 14619 to 14623
// must stay in step with kModeOfPosition.
constexpr UINT kFirstModeName = 14619;
constexpr int kModeCount = 5;
// The modes in the order of the mode lists.
constexpr int kModeOfPosition[kModeCount] = {VX_FIXEDFRAME, VX_LONGTEXTFIXED, VX_LONGTEXT, VX_AUTOLEN, VX_FREE};

// The program's switches of each mode: shrink, autoLF, aspectNormal, avoidImage.
struct ModeDefaults {
    int shrink, autoLF, aspectNormal, avoidImage;
};
// Indexed by the mode's value, not by its list position: LONGTEXTFIXED is last here but second in
// the mode list.
constexpr ModeDefaults kProgramDefaults[kModeCount] = {
    {1, 0, 1, 0}, // FIXEDFRAME
    {0, 1, 1, 1}, // LONGTEXT
    {1, 0, 1, 0}, // AUTOLEN
    {0, 0, 0, 0}, // FREE
    {1, 1, 1, 0}, // LONGTEXTFIXED
};

void FillModeList(CComboBox* box)
{
    // The callers pass the result of a checked downcast, which is null when the control is absent
    // or of another class.
    if (!box)
        return;
    box->ResetContent();
    for (int i = 0; i < kModeCount; ++i)
        box->AddString(vx::LoadStringOrEmpty(kFirstModeName + UINT(i)));
    FitComboDropWidth(box);
}

// Refills an alignment list from its resource string, keeping the selected position.
void RefillKeeping(CWnd* page, int id, UINT stringId)
{
    auto* box = DYNAMIC_DOWNCAST(CComboBox, page->GetDlgItem(id));
    if (!box)
        return;
    // The position is kept, not the wording: entry 2 stays entry 2 under its new name. If the new
    // list is too short for it, nothing is selected.
    const int sel = box->GetCurSel();
    box->ResetContent();
    FillComboFromResource(box, stringId);
    if (sel >= 0 && sel < box->GetCount())
        box->SetCurSel(sel);
}

void EnableItem(CWnd* page, int id, BOOL enable)
{
    if (CWnd* w = page->GetDlgItem(id))
        w->EnableWindow(enable);
}

// Exchanges a mode through its list position: VX_AUTOLEN is shown as position 3, and position 3 is
// read back as VX_AUTOLEN. With no selection the position is -1 and the mode keeps its value.
void DDX_Mode(CDataExchange* pDX, int id, int& mode)
{
    int position = TextListPositionOfMode(mode);
    DDX_CBIndex(pDX, id, position);
    if (pDX->m_bSaveAndValidate && position >= 0)
        mode = TextModeAtListPosition(position);
}

// The spacing field: "0" as typed becomes the normal text at once.
void NormaliseZero(CDialog* page, int id, const CString& normalText)
{
    CString text;
    page->GetDlgItemText(id, text);
    // Just the exact text "0" is replaced, so half-typed values such as "-" are left alone.
    // Setting the text can raise EN_CHANGE again, but the field then holds the normal text and the
    // second pass does nothing.
    if (text == u"0")
        page->SetDlgItemText(id, normalText);
}

bool IsCommandNotification(int code)
{
    return code == BN_CLICKED || code == CBN_SELCHANGE || code == EN_UPDATE || code == EN_CHANGE;
}

// Both pages' alignment lists follow the writing direction; the vertical one is the same list.
void FillAlignmentListsOf(CWnd* page, BOOL vertical, UINT horizontalList, UINT horizontalListVertical)
{
    RefillKeeping(page, IDC_TEXT_HALIGN, vertical ? horizontalListVertical : horizontalList);
    RefillKeeping(page, IDC_TEXT_VALIGN, vertical ? 14618 : 14616);
}

// The direction preview's picture: four rotations of horizontal, then four of vertical writing.
int OrientationPicture(BOOL vertical, int angle) { return (vertical ? 4 : 0) + angle / 90; }

// The direction buttons both pages carry: turns the angle; true when the orientation changed.
bool TurnsOrientation(int code, int id, int& angle)
{
    if (code != BN_CLICKED)
        return false;
    if (id == IDC_TEXT_ROTRIGHT) {
        // A quarter turn to the right wraps at the full circle: 270 + 90 gives 0.
        angle = (angle + 90) % 360;
        return true;
    }
    if (id == IDC_TEXT_ROTLEFT) {
        // Adding 270 instead of subtracting 90 keeps the angle from going negative: 0 becomes 270,
        // and 90 becomes 360 and so 0.
        angle = (angle + 270) % 360;
        return true;
    }
    // The vertical button leaves the angle alone but still changes the orientation; its state is
    // read later by the page's RefreshOrientation.
    return id == IDC_TEXT_VERTICAL;
}

// What both pages do with any command alike: a change marks the page modified, and the direction
// buttons turn it. True when the command was a direction button.
template <class Page>
bool TakeDirectionCommand(Page& page, int code, int id)
{
    // Marked before the direction test, so changes in lists and edit fields count as well as the
    // direction buttons.
    if (IsCommandNotification(code))
        page.m_modified = TRUE;
    if (!TurnsOrientation(code, id, page.m_angle))
        return false;
    page.RefreshOrientation();
    return true;
}

// The position page's rotation, when it holds one, is the page's.
void TakePositionAngle(const CPosDlg* position, int& angle)
{
    // The index counts quarter turns, so 3 gives 270 degrees. Outside 0 to 3 the page keeps the
    // angle it has.
    if (position && position->m_angleIndex >= 0 && position->m_angleIndex < 4)
        angle = position->m_angleIndex * 90;
}

// The strips of the pages: the rotate and vertical buttons (16 x 16 cells), the writing
// directions by rotation (eight, horizontal then vertical) and the fitting modes (five), both
// 32 x 32.
constexpr UINT kButtonStrip = 14004;
constexpr UINT kOrientationStrip = 14005;
constexpr UINT kModeStrip = 14006;

QImage StripPicture(UINT bitmap, int cell, int index)
{
    // The strip is loaded anew for a single picture. A negative index or a failed load gives a
    // null image, which callers must test for. White is the mask colour and turns transparent.
    CImageList strip;
    if (index < 0 || !strip.Create(bitmap, cell, 0, RGB(255, 255, 255)))
        return QImage();
    return vx::ImageListImage(strip.GetSafeHandle(), index);
}

// Rotate left, rotate right and vertical carry pictures 0, 1 and 2 of their strip.
void AttachDirectionIcons(CWnd* page)
{
    const int ids[] = {IDC_TEXT_ROTLEFT, IDC_TEXT_ROTRIGHT, IDC_TEXT_VERTICAL};
    for (int i = 0; i < 3; ++i) {
        CWnd* control = page->GetDlgItem(ids[i]);
        // The cast gives null when the control's widget is not a button, and that entry is skipped
        // without holding up the others.
        auto* button = control ? qobject_cast<QAbstractButton*>(control->GetWidget()) : nullptr;
        const QImage image = StripPicture(kButtonStrip, 16, i);
        if (!button || image.isNull())
            continue;
        button->setIcon(QIcon(QPixmap::fromImage(image)));
        button->setIconSize(image.size());
    }
}

// A preview shows one picture of a strip, scaled to the control's width.
void ShowStripPicture(CWnd* page, int id, UINT bitmap, int index)
{
    CWnd* control = page->GetDlgItem(id);
    auto* label = control ? qobject_cast<QLabel*>(control->GetWidget()) : nullptr;
    if (!label)
        return;
    const QImage image = StripPicture(bitmap, 32, index);
    CRect r;
    control->GetClientRect(&r);
    // An old picture must not stay when there is none to show, so the label is cleared. The width
    // test also keeps the scaling from working on an empty size.
    if (image.isNull() || r.Width() <= 0) {
        label->clear();
        return;
    }
    label->setAlignment(Qt::AlignCenter);
    label->setPixmap(QPixmap::fromImage(image.scaledToWidth(r.Width(), Qt::SmoothTransformation)));
}

// Hands the rotation to the position page and redraws the direction preview.
void ShowOrientation(CWnd* page, CPosDlg* position, BOOL vertical, int angle, int& picture)
{
    // Writing the index back keeps TakePositionAngle from restoring the earlier rotation on the
    // next activation or OK.
    if (position)
        position->m_angleIndex = angle / 90;
    // Vertical writing at 90 degrees, for example, shows picture 4 + 1 = 5.
    picture = OrientationPicture(vertical, angle);
    ShowStripPicture(page, IDC_TEXT_ORIENTPIC, kOrientationStrip, picture);
}

} // namespace

int TextModeAtListPosition(int position)
{
    // Returns -1 outside the list, so callers must check before using the result as a mode.
    return position >= 0 && position < kModeCount ? kModeOfPosition[position] : -1;
}

int TextListPositionOfMode(int mode)
{
    for (int i = 0; i < kModeCount; ++i)
        if (kModeOfPosition[i] == mode)
            return i;
    // An unknown mode falls back to the first entry, VX_FIXEDFRAME.
    return 0;
}

CString FormatTextSpacing(int value, const CString& normalText)
{
    // Zero is shown as a word, and ParseTextSpacing turns the same word back into 0, so both must
    // be given the same normalText.
    if (value == 0)
        return normalText;
    CString s;
    s.Format(u"%d", value);
    return s;
}

int ParseTextSpacing(const CString& text, const CString& normalText, int low, int high)
{
    if (text == normalText)
        return 0;
    // CString holds 16-bit characters, while wcstol needs wchar_t, which is wider on some
    // platforms; hence the copy character by character.
    std::wstring w;
    for (int i = 0; i < text.GetLength(); ++i)
        w.push_back(wchar_t(text[i]));
    // Reading stops at the first character that is no digit, so "25%" gives 25, and text without a
    // leading number gives 0.
    const long v = std::wcstol(w.c_str(), nullptr, 10);
    // Clamped while still a long, before the narrowing to int: 500 with limits of -100 and 300
    // becomes 300.
    return int(std::clamp<long>(v, low, high));
}

// ---- CTextDlg -----------------------------------------------------------------------------

CTextDlg::CTextDlg() : CPropertyPageHelp(kTextPage)
{
    // Loaded once, since the same strings serve to show a spacing of 0 and to recognise it again
    // in OnOK.
    m_lineNormalText = vx::LoadStringOrEmpty(14603);
    m_charNormalText = vx::LoadStringOrEmpty(14604);
}

CTextDlg::~CTextDlg() = default;

// The two spacing fields are left out here, because a plain number exchange could not handle the
// word that stands for 0.
void CTextDlg::DoDataExchange(CDataExchange* pDX)
{
    CPropertyPageHelp::DoDataExchange(pDX);
    DDX_Control(pDX, IDC_TEXT_CHARSPIN, m_charSpin);
    DDX_Control(pDX, IDC_TEXT_LINESPIN, m_lineSpin);
    DDX_CBIndex(pDX, IDC_TEXT_HALIGN, m_horizontalAlignment);
    DDX_CBIndex(pDX, IDC_TEXT_VALIGN, m_verticalAlignment);
    DDX_CBIndex(pDX, IDC_TEXT_INLINE, m_inLineAlignment);
    DDX_Mode(pDX, IDC_TEXT_MODE, m_control);
    DDX_Check(pDX, IDC_TEXT_VERTICAL, m_vertical);
}

void CTextDlg::FillAlignmentLists()
{
    // The flag is cleared at the end whatever it was before, so a caller that is still filling
    // must raise it again.
    m_bFilling = TRUE;
    FillAlignmentListsOf(this, m_vertical, 14615, 14617);
    m_bFilling = FALSE;
}

BOOL CTextDlg::OnInitDialog()
{
    m_bFilling = TRUE;
    FillModeList(DYNAMIC_DOWNCAST(CComboBox, GetDlgItem(IDC_TEXT_MODE)));
    FillAlignmentLists();
    // Raised again because FillAlignmentLists has just cleared it, and the steps below still
    // change controls.
    m_bFilling = TRUE;
    if (auto* box = DYNAMIC_DOWNCAST(CComboBox, GetDlgItem(IDC_TEXT_INLINE)))
        FillComboFromResource(box, 14625);
    // Must follow the filling of the lists: the base call loads the members into the controls, and
    // an index cannot be selected in an empty list.
    CPropertyPageHelp::OnInitDialog();
    FitComboDropWidth(DYNAMIC_DOWNCAST(CComboBox, GetDlgItem(IDC_TEXT_MODE)));
    if (m_verticalLocked)
        EnableItem(this, IDC_TEXT_VERTICAL, FALSE);
    // The rotation is handed over through the position page, so without that page the rotate
    // buttons are switched off.
    if (!m_pPositionPage) {
        EnableItem(this, IDC_TEXT_ROTLEFT, FALSE);
        EnableItem(this, IDC_TEXT_ROTRIGHT, FALSE);
    }
    // The limits match those that OnOK passes to ParseTextSpacing; change them together.
    m_charSpin.SetRange32(-100, 300);
    m_lineSpin.SetRange32(-100, 100);
    SetDlgItemText(IDC_TEXT_CHARSPACE, FormatTextSpacing(m_charSpace, m_charNormalText));
    SetDlgItemText(IDC_TEXT_LINESPACE, FormatTextSpacing(m_lineSpace, m_lineNormalText));
    m_bFilling = FALSE;
    m_modified = FALSE;
    RefreshLayoutPreview();
    // Set directly instead of through RefreshOrientation, which would read the controls back and
    // refill the lists that were just prepared.
    m_orientationPicture = OrientationPicture(m_vertical, m_angle);
    AttachDirectionIcons(this);
    ShowStripPicture(this, IDC_TEXT_ORIENTPIC, kOrientationStrip, m_orientationPicture);
    return TRUE;
}

void CTextDlg::RefreshLayoutPreview()
{
    // The strip has one picture per mode value, so the mode is clamped to 0 to 4 before it serves
    // as an index.
    m_layoutPicture = std::clamp(m_control, 0, kModeCount - 1);
    ShowStripPicture(this, IDC_TEXT_LAYOUTPIC, kModeStrip, m_layoutPicture);
}

void CTextDlg::RefreshOrientation()
{
    // The vertical box must be read first, as both the preview and the wording of the alignment
    // lists depend on it.
    UpdateData(TRUE);
    ShowOrientation(this, m_pPositionPage, m_vertical, m_angle, m_orientationPicture);
    FillAlignmentLists();
}

void CTextDlg::OnModeChosen()
{
    UpdateData(TRUE);
    if (CTextPanel* panel = GetTextPanel()) {
        const int mode = std::clamp(m_control, 0, kModeCount - 1);
        // One row per mode value, with its columns in the order in which StoreModeDefaults writes
        // them.
        const int* d = panel->m_modeDefaults[mode];
        m_shrink = d[0];
        m_autoLF = d[1];
        m_aspectNormal = d[2];
        m_avoidImage = d[3];
        m_clipFrame = d[4];
    }
    RefreshLayoutPreview();
}

void CTextDlg::OnDetails()
{
    UpdateData(TRUE);
    // The dialog works on copies of the settings, so Cancel leaves this page's members as they
    // were.
    CTextAdvancedDlg dlg(this);
    dlg.m_control = m_control;
    dlg.m_shrink = m_shrink;
    dlg.m_autoLF = m_autoLF;
    dlg.m_aspectNormal = m_aspectNormal;
    dlg.m_clipFrame = m_clipFrame;
    dlg.m_avoidImage = m_avoidImage;
    if (dlg.DoModal() == IDOK) {
        m_control = dlg.m_control;
        m_shrink = dlg.m_shrink;
        m_autoLF = dlg.m_autoLF;
        m_aspectNormal = dlg.m_aspectNormal;
        m_clipFrame = dlg.m_clipFrame;
        m_avoidImage = dlg.m_avoidImage;
        // The page derives clipping from the other two settings: a fixed frame with shrink off
        // gives 1, while shrink on or another mode gives 0.
        m_clipFrame = (m_control == VX_FIXEDFRAME && !m_shrink) ? 1 : 0;
        UpdateData(FALSE);
    }
    RefreshLayoutPreview();
}

BOOL CTextDlg::OnCommand(WPARAM wParam, LPARAM lParam)
{
    const int id = LOWORD(wParam);
    const int code = HIWORD(wParam);
    // Notifications caused by filling are passed over, and direction buttons are finished inside
    // TakeDirectionCommand. The base class still gets the command in either case.
    if (m_hWnd && !m_bFilling && !TakeDirectionCommand(*this, code, id)) {
        if (code == CBN_SELCHANGE && id == IDC_TEXT_MODE)
            OnModeChosen();
        else if (code == BN_CLICKED && id == IDC_TEXT_DETAILS)
            OnDetails();
        else if (code == EN_CHANGE && id == IDC_TEXT_CHARSPACE)
            NormaliseZero(this, id, m_charNormalText);
        else if (code == EN_CHANGE && id == IDC_TEXT_LINESPACE)
            NormaliseZero(this, id, m_lineNormalText);
    }
    return CPropertyPageHelp::OnCommand(wParam, lParam);
}

BOOL CTextDlg::OnSetActive()
{
    const BOOL result = CPropertyPageHelp::OnSetActive();
    // The rotation may have been changed on the position page while this one was hidden, so it is
    // taken before the preview and lists are redrawn.
    TakePositionAngle(m_pPositionPage, m_angle);
    if (m_hWnd)
        RefreshOrientation();
    return result;
}

void CTextDlg::OnOK()
{
    CPropertyPageHelp::OnOK();
    TakePositionAngle(m_pPositionPage, m_angle);
    CString text;
    GetDlgItemText(IDC_TEXT_CHARSPACE, text);
    // Typed text is not bound by the spin control's range, so the limits are applied again here.
    m_charSpace = ParseTextSpacing(text, m_charNormalText, -100, 300);
    GetDlgItemText(IDC_TEXT_LINESPACE, text);
    m_lineSpace = ParseTextSpacing(text, m_lineNormalText, -100, 100);
}

// ---- CTextAdvancedDlg ---------------------------------------------------------------------

namespace {

// The dialog's switches become its panel's defaults of its mode.
void StoreModeDefaults(const CTextAdvancedDlg& dlg)
{
    // Checks neither the panel pointer nor the mode, so callers must make sure the panel is set
    // and m_control lies in 0 to 4.
    int* d = dlg.m_pTextPanel->m_modeDefaults[dlg.m_control];
    d[0] = dlg.m_shrink;
    d[1] = dlg.m_autoLF;
    d[2] = dlg.m_aspectNormal;
    d[3] = dlg.m_avoidImage;
    d[4] = dlg.m_clipFrame;
}

} // namespace

CTextAdvancedDlg::CTextAdvancedDlg(CWnd* parent) : CDialogHelp(kAdvancedDialog, parent) {}

CTextAdvancedDlg::~CTextAdvancedDlg() = default;

void CTextAdvancedDlg::DoDataExchange(CDataExchange* pDX)
{
    CDialogHelp::DoDataExchange(pDX);
    DDX_Mode(pDX, IDC_TEXT_MODE, m_control);
    // When the controls are loaded, the clip box shows a derived state: a fixed frame with shrink
    // 0 ticks it, shrink 1 or another mode clears it.
    if (!pDX->m_bSaveAndValidate)
        m_clip = (m_control == VX_FIXEDFRAME && !m_shrink) ? 1 : 0;
    DDX_Check(pDX, IDC_TEXT_SHRINK, m_shrink);
    DDX_Check(pDX, IDC_TEXT_CLIP, m_clip);
    DDX_Check(pDX, IDC_TEXT_AUTOLF, m_autoLF);
    DDX_Check(pDX, IDC_TEXT_ASPECT, m_aspectNormal);
    DDX_Check(pDX, IDC_TEXT_AVOID, m_avoidImage);
}

// Works from the members and not the controls, so handlers must have current members before they
// call it.
void CTextAdvancedDlg::ApplyEnablingRules()
{
    const bool fixed = m_control == VX_FIXEDFRAME;
    EnableItem(this, IDC_TEXT_SHRINK, fixed);
    EnableItem(this, IDC_TEXT_CLIP, fixed);
    EnableItem(this, IDC_TEXT_AUTOLF, fixed);
    // Aspect can be chosen in two cases: a fixed frame that shrinks without automatic line feeds,
    // or VX_FREE. A fixed frame with m_autoLF set greys it out.
    EnableItem(this, IDC_TEXT_ASPECT, (fixed && !m_autoLF && m_shrink) || m_control == VX_FREE);
    EnableItem(this, IDC_TEXT_AVOID, m_control == VX_LONGTEXT);
    const bool defaults = m_control != VX_AUTOLEN && m_control != VX_LONGTEXTFIXED;
    EnableItem(this, IDC_TEXT_STOREDEF, defaults);
    EnableItem(this, IDC_TEXT_RESETDEF, defaults);
}

BOOL CTextAdvancedDlg::OnInitDialog()
{
    // A panel set by the caller before DoModal is kept; otherwise the dialog works on the common
    // one.
    if (!m_pTextPanel)
        m_pTextPanel = GetTextPanel();
    FillModeList(DYNAMIC_DOWNCAST(CComboBox, GetDlgItem(IDC_TEXT_MODE)));
    CDialogHelp::OnInitDialog();
    ApplyEnablingRules();
    return TRUE;
}

BOOL CTextAdvancedDlg::OnCommand(WPARAM wParam, LPARAM lParam)
{
    const int id = LOWORD(wParam);
    const int code = HIWORD(wParam);
    if (m_hWnd && code == BN_CLICKED) {
        switch (id) {
        case IDC_TEXT_SHRINK:
            UpdateData(TRUE);
            ApplyEnablingRules();
            break;
        case IDC_TEXT_CLIP:
            UpdateData(TRUE);
            m_aspectNormal = 1;
            UpdateData(FALSE);
            ApplyEnablingRules();
            break;
        case IDC_TEXT_AUTOLF:
            // The controls are read before the member is changed and written back after; reading
            // later would overwrite the forced aspect setting with the old state of its box.
            UpdateData(TRUE);
            if (m_autoLF)
                m_aspectNormal = 1;
            UpdateData(FALSE);
            ApplyEnablingRules();
            break;
        case IDC_TEXT_STOREDEF:
            UpdateData(TRUE);
            // Stored into the panel at once, so leaving the dialog with Cancel does not take the
            // new defaults back.
            if (m_pTextPanel && m_control >= 0 && m_control < kModeCount)
                StoreModeDefaults(*this);
            break;
        case IDC_TEXT_RESETDEF:
            // m_control is current without reading the controls here, since a choice in the mode
            // list is exchanged as soon as it is made.
            if (m_control >= 0 && m_control < kModeCount) {
                const ModeDefaults& p = kProgramDefaults[m_control];
                m_shrink = p.shrink;
                m_autoLF = p.autoLF;
                m_aspectNormal = p.aspectNormal;
                m_avoidImage = p.avoidImage;
                // A reset also replaces the defaults stored in the panel, not just the switches
                // shown.
                if (m_pTextPanel)
                    StoreModeDefaults(*this);
                ApplyEnablingRules();
                UpdateData(FALSE);
            }
            break;
        default:
            break;
        }
    } else if (m_hWnd && code == CBN_SELCHANGE && id == IDC_TEXT_MODE) {
        // The new mode has to be read first, because its settings are looked up by m_control. They
        // replace the switches that were shown for the previous mode.
        UpdateData(TRUE);
        if (m_pTextPanel && m_control >= 0 && m_control < kModeCount) {
            const VxTextFlags f = m_pTextPanel->GetModeSettings(m_control);
            m_shrink = f.shrink;
            m_autoLF = f.autoLF;
            m_aspectNormal = f.aspectNormal;
            m_clipFrame = f.clipFrame;
            m_avoidImage = f.avoidImage;
        }
        ApplyEnablingRules();
        UpdateData(FALSE);
    }
    return CDialogHelp::OnCommand(wParam, lParam);
}

// ---- CSimpleTextDlg -----------------------------------------------------------------------

CSimpleTextDlg::CSimpleTextDlg() : CPropertyPageHelp(kSimplePage)
{
    // The same string that CTextDlg uses for its character spacing.
    m_normalText = vx::LoadStringOrEmpty(14604);
}

CSimpleTextDlg::~CSimpleTextDlg() = default;

void CSimpleTextDlg::DoDataExchange(CDataExchange* pDX)
{
    CPropertyPageHelp::DoDataExchange(pDX);
    DDX_Control(pDX, IDC_TEXT_CHARSPIN, m_charSpin);
    DDX_CBIndex(pDX, IDC_TEXT_HALIGN, m_charAlignment);
    DDX_CBIndex(pDX, IDC_TEXT_VALIGN, m_lineAlignment);
    DDX_Check(pDX, IDC_TEXT_FIXEDSIZE, m_fixedFrameSize);
    DDX_Check(pDX, IDC_TEXT_KEEPASPECT, m_keepAspect);
    DDX_Check(pDX, IDC_TEXT_VERTICAL, m_vertical);
}

void CSimpleTextDlg::FillAlignmentLists()
{
    m_bFilling = TRUE;
    FillAlignmentListsOf(this, m_vertical, 14080, 14081);
    m_bFilling = FALSE;
}

BOOL CSimpleTextDlg::OnInitDialog()
{
    FillAlignmentLists();
    // FillAlignmentLists has cleared the flag, so it is raised again before the base call loads
    // the controls and the spacing text is set.
    m_bFilling = TRUE;
    CPropertyPageHelp::OnInitDialog();
    m_charSpin.SetRange32(-100, 300);
    SetDlgItemText(IDC_TEXT_CHARSPACE, FormatTextSpacing(m_charSpace, m_normalText));
    EnableItem(this, IDC_TEXT_FIXEDSIZE, m_fixedFrameEnabled);
    EnableItem(this, IDC_TEXT_KEEPASPECT, m_keepAspectEnabled);
    // The three direction buttons are switched together, so rotation and vertical writing are
    // either both open to the user or both closed.
    for (int id : {IDC_TEXT_ROTRIGHT, IDC_TEXT_ROTLEFT, IDC_TEXT_VERTICAL})
        EnableItem(this, id, m_directionEnabled);
    m_bFilling = FALSE;
    // Reset last, so that the page starts out unmodified whatever the set-up did.
    m_modified = FALSE;
    m_orientationPicture = OrientationPicture(m_vertical, m_angle);
    AttachDirectionIcons(this);
    ShowStripPicture(this, IDC_TEXT_ORIENTPIC, kOrientationStrip, m_orientationPicture);
    return TRUE;
}

void CSimpleTextDlg::RefreshOrientation()
{
    // Reads the vertical box before it picks the preview picture and the matching alignment lists.
    UpdateData(TRUE);
    ShowOrientation(this, m_pPositionPage, m_vertical, m_angle, m_orientationPicture);
    FillAlignmentLists();
}

BOOL CSimpleTextDlg::OnCommand(WPARAM wParam, LPARAM lParam)
{
    const int id = LOWORD(wParam);
    const int code = HIWORD(wParam);
    // The direction test comes before the EN_CHANGE test because it also marks the page modified,
    // which has to happen for the other controls too.
    if (m_hWnd && !m_bFilling && !TakeDirectionCommand(*this, code, id) && code == EN_CHANGE &&
        id == IDC_TEXT_CHARSPACE)
        NormaliseZero(this, id, m_normalText);
    return CPropertyPageHelp::OnCommand(wParam, lParam);
}

BOOL CSimpleTextDlg::OnSetActive()
{
    const BOOL result = CPropertyPageHelp::OnSetActive();
    TakePositionAngle(m_pPositionPage, m_angle);
    if (m_hWnd)
        RefreshOrientation();
    return result;
}

void CSimpleTextDlg::OnOK()
{
    CPropertyPageHelp::OnOK();
    // Takes the position page's rotation once more, in case it changed after this page was last
    // active.
    TakePositionAngle(m_pPositionPage, m_angle);
    CString text;
    GetDlgItemText(IDC_TEXT_CHARSPACE, text);
    // The limits repeat the spin control's range from OnInitDialog: 400 is taken as 300, and the
    // normal text as 0.
    m_charSpace = ParseTextSpacing(text, m_normalText, -100, 300);
}
