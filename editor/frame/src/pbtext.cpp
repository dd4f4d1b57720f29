/*
 * Shows the font and layout of the selected text and sends the user's changes to the view. An
 * action stores its value in a status member and sends it with a mask naming the fields that
 * count. The same messages come back with wParam -1 as refreshes, and ShowFont and ShowLayout turn
 * the selection, a panel or a status object into members and control states. Typed sizes and
 * spacings wait for a timer, and m_bSettingSize marks the code's own writes so they start none.
 * The docked pane adds spacing, vertical alignment and a second width.
 */
#include "vx/frame/pbtext.h"

#include "vx/document/fontobj.h"
#include "vx/document/layoutpage.h"
#include "vx/document/propsheetobj.h"
#include "vx/document/vxdoc.h"
#include "vx/frame/ownermenu.h"
#include "vx/frame/propdock.h"
#include "vx/gdi/gdiobj.h"
#include "vx/objects/tableobj.h"
#include "vx/textobj/arrange.h"
#include "vx/textobj/fontinfo.h"
#include "vx/textobj/textobj.h"
#include "vx/textobj/textpages.h"
#include "vx/ui/commctl.h"
#include "vx/ui/imagelist.h"
#include "vx/ui/menu.h"
#include "vx/ui/res.h"
#include "vx/view/vxview.h"

#include <QtGui/QImage>

#include <algorithm>
#include <vector>

namespace {

// A string of sizes separated by commas, which FillSizeList splits.
constexpr UINT kIdsSizeList = 3311;
// The effect menu's pictures, one per effect.
constexpr UINT kIdbEffects = 8007;
constexpr int kEffectCount = 8;
constexpr UINT kAlignButtons[] = {VX_IDC_TEXT_JUSTIFY, VX_IDC_TEXT_CENTER, VX_IDC_TEXT_RIGHT, VX_IDC_TEXT_EQUAL};

// Pressed value and released value per button, left to right and right to left.
struct AlignRule {
    UINT button;
    int ltrPressed, ltrReleased, rtlPressed, rtlReleased;
};
// Releasing a button gives 0 left to right and 2 right to left. Those values are nobody's pressed
// value in their direction, so they show as no button pressed.
constexpr AlignRule kAlignRules[] = {
    {VX_IDC_TEXT_JUSTIFY, 3, 0, 0, 2},
    {VX_IDC_TEXT_CENTER, 1, 0, 1, 2},
    {VX_IDC_TEXT_RIGHT, 2, 0, 3, 2},
    {VX_IDC_TEXT_EQUAL, 4, 0, 4, 2},
};
// Indexed by alignment 0 to 4. Some alignments share a code (left to right, 0 and 4 both give 3),
// so the way back through kAlignOfArrange cannot restore every value.
constexpr int kArrangeLtr[5] = {3, 1, 2, 0, 3};
constexpr int kArrangeRtl[5] = {0, 1, 3, 2, 3};
constexpr int kAlignOfArrange[5] = {3, 1, 2, 4, 4};
// Indexed by menu position, which differs from the mode number: the second item is mode 4.
constexpr int kSizingModes[5] = {0, 4, 1, 2, 3};

// Cuts the string at its first line break; without a break the whole text is used.
CString FirstLineOr(UINT id)
{
    CString text = vx::LoadStringOrEmpty(id);
    const int brk = text.Find(u'\n');
    return brk < 0 ? text : text.Left(brk);
}

// Sizes are held in tenths of a point: 240 gives "24" and 105 gives "10.5". Dropping the zero lets
// whole sizes match list entries exactly.
CString PointsText(int tenths)
{
    CString s;
    if (tenths % 10 == 0)
        s.Format(u"%d", tenths / 10);
    else
        s.Format(u"%d.%d", tenths / 10, tenths % 10);
    return s;
}

// Merges the fonts of a selection. The first font sets the values; later ones only raise the mixed
// flag of whatever differs and leave the first values standing. Face names are compared without
// regard to case.
struct FontSummary {
    bool any = false;
    bool mixedFace = false, mixedSize = false, mixedBold = false, mixedItalic = false, mixedUnderline = false,
         mixedEffect = false;
    CString face;
    int size = 0;
    int bold = 0, italic = 0, underline = 0, effect = 0;

    void Take(const CString& f, int s, int b, int i, int u, int e)
    {
        if (!any) {
            any = true;
            face = f;
            size = s;
            bold = b;
            italic = i;
            underline = u;
            effect = e;
            return;
        }
        mixedFace |= face.CompareNoCase(f) != 0;
        mixedSize |= size != s;
        mixedBold |= bold != b;
        mixedItalic |= italic != i;
        mixedUnderline |= underline != u;
        mixedEffect |= effect != e;
    }
    void TakeFont(const CVxFontInfo& font, int size)
    {
        Take(font.GetFaceName(), size, font.IsBold() ? 1 : 0, font.IsItalic() ? 1 : 0, font.m_underline ? 1 : 0,
             font.m_effect);
    }
};

// A text that fits its fixed frame keeps the fitted size in its font.
int FontSizeOf(CFontObj* obj) { return obj->m_font.m_size; }

// Hands each selected object to take; a table stands for its current cell and ends the walk.
template <class Take>
void ForEachSelected(CVxView* view, Take take)
{
    for (POSITION pos = view->m_selection.GetHeadPosition(); pos;) {
        auto* obj = static_cast<CVxObj*>(view->m_selection.GetNext(pos));
        if (auto* table = vx::DynamicDowncast<CTableObj>(obj)) {
            // A table without a current cell contributes nothing. Objects ahead of it in the
            // selection have already been handed over; those after it are not.
            if (CTextObj* cell = table->GetCurrentCellTextObj(FALSE))
                take(cell);
            break;
        }
        take(obj);
    }
}

// A click on a mixed three-state button starts from released.
void ReleaseMixed(CWnd* page, UINT id)
{
    // Has to run before the state is read: BST_INDETERMINATE is 2 and would count as a set style.
    if (CWnd* w = page->GetDlgItem(int(id)))
        if (w->SendMessage(BM_GETCHECK, 0, 0) == BST_INDETERMINATE)
            w->SendMessage(BM_SETCHECK, BST_UNCHECKED, 0);
}

// Drops a button's menu below it (from its right edge when the page runs right to left) and
// releases the button; the chosen command, 0 for none.
UINT TrackBelow(CMenu& menu, CWnd* button, CWnd* owner, bool rightToLeft)
{
    CRect rc;
    button->GetWindowRect(&rc);
    // TPM_RETURNCMD returns the id and sends no WM_COMMAND, so the caller has to carry the choice
    // out itself.
    const UINT chosen = UINT(menu.TrackPopupMenu(TPM_RETURNCMD | (rightToLeft ? TPM_RIGHTALIGN : TPM_LEFTALIGN),
                                                 rightToLeft ? rc.right : rc.left, rc.bottom, owner));
    button->SendMessage(BM_SETCHECK, BST_UNCHECKED, 0);
    return chosen;
}

} // namespace

// ---- rules ------------------------------------------------------------------------------------

int vx::TextAlignmentOfButton(UINT button, BOOL pressed, BOOL rightToLeft)
{
    // Example: the right button pressed gives 2 left to right but 3 right to left. A button not in
    // the table gives the released value of the direction.
    for (const AlignRule& r : kAlignRules)
        if (r.button == button)
            return rightToLeft ? (pressed ? r.rtlPressed : r.rtlReleased) : (pressed ? r.ltrPressed : r.ltrReleased);
    return rightToLeft ? 2 : 0;
}

BOOL vx::IsTextAlignmentButtonPressed(UINT button, int value, BOOL rightToLeft)
{
    // A value may match no button at all, such as 0 left to right or 2 right to left; then the
    // whole group shows as released.
    for (const AlignRule& r : kAlignRules)
        if (r.button == button)
            return value == (rightToLeft ? r.rtlPressed : r.ltrPressed);
    return FALSE;
}

int vx::ArrangeCodeOfAlignment(int value, BOOL rightToLeft)
{
    // Values outside the table are pulled to its ends, so a mixed alignment of -1 is treated as 0.
    value = std::clamp(value, 0, 4);
    return rightToLeft ? kArrangeRtl[value] : kArrangeLtr[value];
}

int vx::AlignmentOfArrangeCode(int code) { return kAlignOfArrange[std::clamp(code, 0, 4)]; }

// Returns -1 for an id outside the menu, including the 0 of a dismissed one.
int vx::SizingModeOfItem(UINT item)
{
    if (item < VX_ID_TEXT_SIZING_FIRST || item > VX_ID_TEXT_SIZING_LAST)
        return -1;
    return kSizingModes[item - VX_ID_TEXT_SIZING_FIRST];
}

// The reverse of SizingModeOfItem: mode 4 gives the second item. An unknown mode gives 0, which
// callers take as no item.
UINT vx::SizingItemOfMode(int mode)
{
    for (UINT i = 0; i < 5; ++i)
        if (kSizingModes[i] == mode)
            return VX_ID_TEXT_SIZING_FIRST + i;
    return 0;
}

int vx::ParseTypedFontSize(const CString& text)
{
    CString t = text;
    t.Trim();
    double value = 0;
    if (t.IsEmpty() || !vx::ParseDialogReal(t, value) || !(value > 0) || value > 999)
        return 0;
    return int(value * 10 + 0.5);
}

// Moves to the next multiple of 5 in the given direction, then limits the result to the range.
int vx::StepSpacing(int value, BOOL up, int low, int high)
{
    // The division drops the fraction toward zero, so the offset depends on the sign. Up from 7:
    // 12 becomes 10; up from -7: -6 becomes -5. Down from 7: 6 becomes 5; down from -7: -12
    // becomes -10.
    int v = up ? (value >= 0 ? value + 5 : value + 1) : (value >= 1 ? value - 1 : value - 5);
    v = v / 5 * 5;
    return std::clamp(v, low, high);
}

// ---- the Express text page --------------------------------------------------------------------

IMPLEMENT_DYNCREATE(CNaviText, CNaviDlg)

BEGIN_MESSAGE_MAP(CNaviText, CNaviDlg)
    ON_CBN_SELCHANGE(VX_IDC_TEXT_FACE, OnFaceChange)
    ON_CBN_CLOSEUP(VX_IDC_TEXT_FACE, OnFaceCloseUp)
    ON_CBN_SELCHANGE(VX_IDC_TEXT_SIZE, OnSizeChange)
    ON_CBN_EDITCHANGE(VX_IDC_TEXT_SIZE, OnSizeEdit)
    ON_CBN_CLOSEUP(VX_IDC_TEXT_SIZE, OnSizeCloseUp)
    ON_CBN_KILLFOCUS(VX_IDC_TEXT_SIZE, OnSizeKillFocus)
    ON_BN_CLICKED(VX_IDC_TEXT_LARGER, OnLarger)
    ON_BN_CLICKED(VX_IDC_TEXT_SMALLER, OnSmaller)
    ON_BN_CLICKED(VX_IDC_TEXT_BOLD, OnBoldItalic)
    ON_BN_CLICKED(VX_IDC_TEXT_ITALIC, OnBoldItalic)
    ON_BN_CLICKED(VX_IDC_TEXT_UNDERLINE, OnUnderline)
    ON_BN_CLICKED(VX_IDC_TEXT_EFFECT, OnEffectButton)
    ON_COMMAND_RANGE(VX_ID_TEXT_EFFECT_FIRST, VX_ID_TEXT_EFFECT_LAST, OnEffect)
    ON_CONTROL_RANGE(BN_CLICKED, VX_IDC_TEXT_CENTER, VX_IDC_TEXT_EQUAL, OnAlignment)
    ON_BN_CLICKED(VX_IDC_TEXT_SIZING, OnSizingButton)
    ON_COMMAND_RANGE(VX_ID_TEXT_SIZING_FIRST, VX_ID_TEXT_SIZING_LAST, OnSizingItem)
    ON_COMMAND(VX_ID_TEXT_SIZING_DETAILS, OnSizingDetails)
    ON_CONTROL_RANGE(BN_CLICKED, VX_IDC_TEXT_VERTICAL, VX_IDC_TEXT_HORIZONTAL, OnDirection)
    ON_BN_CLICKED(VX_IDC_TEXT_NUMBERING, OnNumbering)
    ON_WM_TIMER()
    ON_MESSAGE(PBM_FONT, OnFontRefresh)
    ON_MESSAGE(PBM_TEXTLAYOUT, OnLayoutRefresh)
    ON_MESSAGE(PBM_ARRANGETEXT, OnLayoutRefresh)
    ON_MESSAGE(PBM_REFRESH, OnPageRefresh)
END_MESSAGE_MAP()

CNaviText::CNaviText() = default;
CNaviText::~CNaviText() = default;

// No active document counts as left to right.
BOOL CNaviText::IsRightToLeftDocument() const
{
    CVxDoc* doc = vx::GetActiveVxDoc();
    return doc && doc->m_textDirection != 0;
}

void CNaviText::AttachIcons()
{
    // Without the page's bitmaps the buttons keep their texts.
    static const IconButtonEntry kButtons[] = {
        {VX_IDC_TEXT_BOLD, 0, 0},    {VX_IDC_TEXT_ITALIC, 1, 0},  {VX_IDC_TEXT_UNDERLINE, 2, 0},
        {VX_IDC_TEXT_EFFECT, 3, 0},  {VX_IDC_TEXT_JUSTIFY, 4, 0}, {VX_IDC_TEXT_CENTER, 5, 0},
        {VX_IDC_TEXT_RIGHT, 6, 0},   {VX_IDC_TEXT_EQUAL, 7, 0},
    };
    m_icons[0].Attach(this, kButtons, int(std::size(kButtons)), VX_IDB_TEXT_PAGE, 10);
    // The step buttons take their images from the docked pane's strip, so they need an icon set of
    // their own.
    static const IconButtonEntry kSteps[] = {{VX_IDC_TEXT_LARGER, 17, 0}, {VX_IDC_TEXT_SMALLER, 18, 0}};
    m_icons[1].Attach(this, kSteps, int(std::size(kSteps)), VX_IDB_TEXT_PANE, 19);
    AttachSizingIcon();
}

void CNaviText::AttachSizingIcon()
{
    // The button keeps its label (the mode's name) beside the mode's picture.
    static const IconButtonEntry kSizing[] = {{VX_IDC_TEXT_SIZING, 0, CIconButton::ShowCaption}};
    m_sizingIcons.Attach(this, kSizing, int(std::size(kSizing)), VX_IDB_TEXT_SIZING, 5);
}

// Draws one image of a list into a static control. The bitmap is the caller's and has to live as
// long as the control shows it. With no control, list or image, the control keeps what it had.
void CNaviText::ShowStaticImage(UINT id, CImageList* list, int image, CBitmap& picture)
{
    auto* pic = vx::DynamicDowncast<CStatic>(GetDlgItem(int(id)));
    if (!pic || !list)
        return;
    const QImage cell = vx::ImageListImage(list->GetSafeHandle(), image);
    if (cell.isNull())
        return;
    // The control lets go of the old bitmap before it is deleted; otherwise it would hold a dead
    // handle.
    pic->SetBitmap(nullptr);
    picture.DeleteObject();
    if (picture.FromImage(cell))
        pic->SetBitmap(&picture);
}

void CNaviText::ShowDirectionIcon()
{
    // A mixed direction, held as 2, shows the horizontal picture.
    ShowStaticImage(VX_IDC_TEXT_DIRECTION_ICON, m_icons[0].GetImageList(),
                    m_vertical == 1 ? VX_TEXT_IMAGE_VERTICAL : VX_TEXT_IMAGE_HORIZONTAL, m_directionPicture);
}

BOOL CNaviText::OnInitDialog()
{
    SetupTitle(VX_IDC_TEXT_TITLE);
    for (UINT heading : {3666u, 3668u, 3669u, 3667u})
        SetupHeading(heading);
    CNaviDlg::OnInitDialog();
    // The lists must be filled before ShowFont, which looks up the face and size in them.
    SetupControls();
    CVxDoc* doc = vx::GetActiveVxDoc();
    CLayoutPage* page = doc ? doc->GetActivePage() : nullptr;
    m_bMonochrome = page && page->m_sheet.m_monochrome;
    CheckRadioButton(VX_IDC_TEXT_VERTICAL, VX_IDC_TEXT_HORIZONTAL, VX_IDC_TEXT_HORIZONTAL);
    ShowFont(GetFontPanel());
    ShowLayout(GetTextPanel());
    ShowDirectionIcon();
    ShowSizingLabel();
    // FALSE tells the dialog manager not to set the focus to a control.
    return FALSE;
}

void CNaviText::SetupControls()
{
    if (auto* face = vx::DynamicDowncast<CComboBox>(GetDlgItem(int(VX_IDC_TEXT_FACE))))
        FillFontNameCombo(face, this);
    FillSizeList();
}

void CNaviText::FillSizeList()
{
    auto* size = vx::DynamicDowncast<CComboBox>(GetDlgItem(int(VX_IDC_TEXT_SIZE)));
    if (!size)
        return;
    size->ResetContent();
    CString list = vx::LoadStringOrEmpty(kIdsSizeList);
    int start = 0;
    // With "8,9,10" start moves from 0 to 2 to 4. After the last entry it is one past the length,
    // which ends the loop. Empty entries are skipped.
    while (start <= list.GetLength() && !list.IsEmpty()) {
        int comma = list.Find(u',', start);
        if (comma < 0)
            comma = list.GetLength();
        CString entry = list.Mid(start, comma - start);
        entry.Trim();
        if (!entry.IsEmpty())
            size->AddString(entry.GetString());
        start = comma + 1;
    }
}

// A button the template lacks reads as unchecked, so the page and the docked pane can share this
// code.
int CNaviText::CheckOf(UINT id) const
{
    CWnd* w = GetDlgItem(int(id));
    return w ? int(w->SendMessage(BM_GETCHECK, 0, 0)) : 0;
}

// The mask tells which fields of the shared status are meant; the others may still hold values
// from earlier actions.
void CNaviText::SendFont(WPARAM mask, BOOL focus) { SendToView(PBM_FONT, mask, LPARAM(&m_fontStatus), focus); }

// Ordinary and arranged text take separate messages with separate status objects. A mask of 0
// skips that message.
void CNaviText::SendLayout(WPARAM layoutMask, WPARAM arrangeMask)
{
    if (layoutMask)
        SendToView(PBM_TEXTLAYOUT, layoutMask, LPARAM(&m_textStatus));
    if (arrangeMask)
        SendToView(PBM_ARRANGETEXT, arrangeMask, LPARAM(&m_arrangeStatus));
}

// ---- face and size

void CNaviText::OnFaceChange()
{
    CWnd* face = GetDlgItem(int(VX_IDC_TEXT_FACE));
    if (!face)
        return;
    auto* box = vx::DynamicDowncast<CComboBox>(face);
    CString text;
    // While the selection is changing, the edit part still shows the old text, so the name is read
    // from the list entry.
    if (box && box->GetCurSel() >= 0)
        box->GetLBText(box->GetCurSel(), text);
    else
        face->GetWindowText(text);
    m_fontStatus.m_face = text;
    SendFont(PBF_FACE);
}

void CNaviText::OnFaceCloseUp() { FocusView(); }

// Zero or less clears the box, which is how mixed sizes are shown.
void CNaviText::SetSizeText(int tenths)
{
    auto* box = vx::DynamicDowncast<CComboBox>(GetDlgItem(int(VX_IDC_TEXT_SIZE)));
    if (!box)
        return;
    const CString text = tenths > 0 ? PointsText(tenths) : CString();
    const int at = text.IsEmpty() ? -1 : box->FindStringExact(-1, text.GetString());
    // The flag keeps the handlers from taking this write for the user's typing and sending it back
    // to the view.
    m_bSettingSize = TRUE;
    box->SetCurSel(at);
    // A size that is not in the list, such as 10.5, is written as plain text.
    if (at < 0)
        box->SetWindowText(text);
    m_bSettingSize = FALSE;
}

void CNaviText::OnSizeChange()
{
    if (m_bSettingSize)
        return;
    auto* box = vx::DynamicDowncast<CComboBox>(GetDlgItem(int(VX_IDC_TEXT_SIZE)));
    if (!box)
        return;
    const int sel = box->GetCurSel();
    // Without a selected entry the size is 24 points.
    int size = 240;
    if (sel >= 0) {
        CString text;
        box->GetLBText(sel, text);
        size = std::max(vx::ParseTypedFontSize(text), 1);
    }
    // A typed size still waiting for its timer would otherwise be committed after this choice.
    KillSizeTimers();
    m_fontStatus.m_size = size;
    SendFont(PBF_SIZE, FALSE);
}

void CNaviText::OnSizeEdit()
{
    if (m_bSettingSize)
        return;
    // Setting a timer that is already running restarts it, so the commit comes after the last
    // keystroke, not the first.
    SetTimer(VX_TEXT_TIMER_SIZE, VX_TEXT_COMMIT_MS);
    m_bSizeTimer = TRUE;
}

void CNaviText::OnSizeCloseUp()
{
    auto* box = vx::DynamicDowncast<CComboBox>(GetDlgItem(int(VX_IDC_TEXT_SIZE)));
    // The list was closed without a choice, so whatever stands in the edit part is committed
    // through the timer.
    if (box && box->GetCurSel() < 0) {
        SetTimer(VX_TEXT_TIMER_SIZE, VX_TEXT_COMMIT_MS);
        m_bSizeTimer = TRUE;
        return;
    }
    m_bSizeChosen = TRUE;
    FocusView();
}

void CNaviText::OnSizeKillFocus()
{
    // The waiting commit moves to a second timer id and still takes place after the box has lost
    // the focus.
    if (m_bSizeTimer) {
        KillTimer(VX_TEXT_TIMER_SIZE);
        SetTimer(VX_TEXT_TIMER_SIZE_LEFT, VX_TEXT_COMMIT_MS);
    }
    m_bSizeChosen = FALSE;
}

// A pending commit may be under either id, depending on whether the box has lost the focus.
void CNaviText::KillSizeTimers()
{
    KillTimer(VX_TEXT_TIMER_SIZE);
    KillTimer(VX_TEXT_TIMER_SIZE_LEFT);
    m_bSizeTimer = FALSE;
}

void CNaviText::CommitTypedSize(UINT_PTR timer)
{
    // A window timer repeats until it is killed, so this makes it fire once.
    KillTimer(timer);
    m_bSizeTimer = FALSE;
    CWnd* box = GetDlgItem(int(VX_IDC_TEXT_SIZE));
    if (!box)
        return;
    CString text;
    box->GetWindowText(text);
    int size = vx::ParseTypedFontSize(text);
    if (size == 0) {
        // A size that does not read falls back to 24 points, shown as such.
        m_bSettingSize = TRUE;
        box->SetWindowText(u"24");
        // The flag covers just the write of "24"; the commit below still sends the size.
        m_bSettingSize = FALSE;
        size = 240;
    }
    m_fontStatus.m_size = std::max(size, 1);
    SendFont(PBF_SIZE, FALSE);
    FocusView();
}

void CNaviText::OnTimer(UINT_PTR id)
{
    switch (id) {
    case VX_TEXT_TIMER_SIZE:
    case VX_TEXT_TIMER_SIZE_LEFT: CommitTypedSize(id); break;
    // These two are started by the docked pane's spacing boxes.
    case VX_TEXT_TIMER_CHARSPACE:
    case VX_TEXT_TIMER_LINESPACE: OnSpacingTimer(id); break;
    default: break;
    }
}

void CNaviText::StepTypedSize(int step)
{
    CString text;
    if (CWnd* box = GetDlgItem(int(VX_IDC_TEXT_SIZE)))
        box->GetWindowText(text);
    // Only the number in the box is previewed here. A blank box, as with mixed sizes, skips the
    // preview and the step is still sent.
    if (const int typed = vx::ParseTypedFontSize(text); typed > 0) {
        CVxFontInfo font;
        font.SetPoint(typed);
        StepFontSize(font, step);
        SetSizeText(font.m_size);
    }
    // The step code goes out in place of a size: OnLarger passes -1 and OnSmaller -2. Real sizes
    // are at least 1, so the two cannot be confused.
    m_fontStatus.m_size = step;
    SendFont(PBF_SIZE);
}

void CNaviText::OnLarger() { StepTypedSize(-1); }

void CNaviText::OnSmaller() { StepTypedSize(-2); }

// ---- style

void CNaviText::OnBoldItalic()
{
    // Both buttons share one style field, so a mixed state in either is resolved before the field
    // is built.
    for (UINT id : {VX_IDC_TEXT_BOLD, VX_IDC_TEXT_ITALIC})
        ReleaseMixed(this, id);
    m_bold = CheckOf(VX_IDC_TEXT_BOLD);
    m_italic = CheckOf(VX_IDC_TEXT_ITALIC);
    // Italic is 1 and bold is 2, so both together give 3. ShowFont reads the same bits back from a
    // CFontStatus.
    m_fontStatus.m_style = (m_italic ? 1 : 0) | (m_bold ? 2 : 0);
    SendFont(PBF_STYLE);
}

void CNaviText::OnUnderline()
{
    ReleaseMixed(this, VX_IDC_TEXT_UNDERLINE);
    m_underline = CheckOf(VX_IDC_TEXT_UNDERLINE);
    m_fontStatus.m_underline = m_underline ? 1 : 0;
    SendFont(PBF_UNDERLINE);
}

void CNaviText::OnEffectButton()
{
    CWnd* button = GetDlgItem(int(VX_IDC_TEXT_EFFECT));
    if (!button)
        return;
    CEffectMenu menu(kEffectCount, kIdbEffects);
    if (!menu.CreatePopupMenu())
        return;
    for (UINT id = VX_ID_TEXT_EFFECT_FIRST; id <= VX_ID_TEXT_EFFECT_LAST; ++id) {
        const int picture = int(id - VX_ID_TEXT_EFFECT_FIRST);
        // The menu draws the picture of the data word's index beside the short text.
        menu.AppendMenu(MF_OWNERDRAW, id, CEffectMenu::ItemText(id).GetString());
        // The data word holds the picture's index, with VX_MENU_MARK added for the current effect.
        // Mixed effects are held as 0, so the first item is then marked.
        vx::SetMenuItemData(menu, id, MF_BYCOMMAND, DWORD(picture) | (picture == m_effect ? VX_MENU_MARK : 0));
    }
    menu.CheckMenuRadioItem(VX_ID_TEXT_EFFECT_FIRST, VX_ID_TEXT_EFFECT_LAST, VX_ID_TEXT_EFFECT_FIRST + UINT(m_effect),
                            MF_BYCOMMAND);
    const UINT chosen = TrackBelow(menu, button, this, false);
    // A dismissed menu returns 0, which fails this test and changes nothing.
    if (chosen >= VX_ID_TEXT_EFFECT_FIRST && chosen <= VX_ID_TEXT_EFFECT_LAST)
        OnEffect(chosen);
}

void CNaviText::OnEffect(UINT id)
{
    m_effect = int(id - VX_ID_TEXT_EFFECT_FIRST);
    m_fontStatus.m_effect = m_effect;
    SendFont(PBF_EFFECT);
}

// ---- layout

void CNaviText::ShowAlignmentButtons()
{
    // The buttons behave as one group: at most one shows pressed, and a mixed alignment of -1 puts
    // them all in the indeterminate state.
    const BOOL rtl = IsRightToLeftDocument();
    for (UINT id : kAlignButtons)
        if (CWnd* w = GetDlgItem(int(id)))
            w->SendMessage(BM_SETCHECK,
                           m_alignment < 0 ? BST_INDETERMINATE
                           : vx::IsTextAlignmentButtonPressed(id, m_alignment, rtl) ? BST_CHECKED
                                                                                    : BST_UNCHECKED,
                           0);
}

void CNaviText::OnAlignment(UINT id)
{
    // The message map entry covers a whole id range, so other ids within it are turned away here.
    if (id != VX_IDC_TEXT_JUSTIFY && id != VX_IDC_TEXT_CENTER && id != VX_IDC_TEXT_RIGHT && id != VX_IDC_TEXT_EQUAL)
        return;
    const BOOL rtl = IsRightToLeftDocument();
    // A three-state button cycles; from the mixed state a click presses it.
    const int state = CheckOf(id);
    // A click moves a checked button on to indeterminate, which counts as released. It moves a
    // mixed one on to unchecked, which the negative m_alignment turns into pressed.
    const BOOL pressed = state == BST_CHECKED || (state == BST_UNCHECKED && m_alignment < 0);
    m_alignment = vx::TextAlignmentOfButton(id, pressed, rtl);
    // Redrawing the group replaces the state the click left behind and releases the other buttons.
    ShowAlignmentButtons();
    m_textStatus.m_horizontalAlignment = m_alignment;
    // Arranged text has its own numbering: left to right, alignment 3 goes out as code 0.
    m_arrangeStatus.m_alignment = vx::ArrangeCodeOfAlignment(m_alignment, rtl);
    SendLayout(PBT_ALIGNMENT, PBA_ALIGNMENT);
}

void CNaviText::ShowSizingLabel()
{
    if (CWnd* button = GetDlgItem(int(VX_IDC_TEXT_SIZING)))
        if (const UINT item = vx::SizingItemOfMode(m_sizing))
            button->SetWindowText(FirstLineOr(item));
    // The picture is chosen by mode number, not by the position in the menu.
    if (CIconButton* button = m_sizingIcons.GetButton(0))
        button->SetImage(m_sizingIcons.GetImageList(), std::clamp(m_sizing, 0, 4));
}

void CNaviText::OnSizingButton()
{
    CWnd* button = GetDlgItem(int(VX_IDC_TEXT_SIZING));
    if (!button)
        return;
    CMenu menu;
    if (!menu.CreatePopupMenu())
        return;
    for (UINT id = VX_ID_TEXT_SIZING_FIRST; id <= VX_ID_TEXT_SIZING_LAST; ++id)
        menu.AppendMenu(MF_STRING | (vx::SizingModeOfItem(id) == m_sizing ? MF_CHECKED : 0), id,
                        FirstLineOr(id).GetString());
    menu.AppendMenu(MF_SEPARATOR);
    menu.AppendMenu(MF_STRING, VX_ID_TEXT_SIZING_DETAILS, FirstLineOr(VX_ID_TEXT_SIZING_DETAILS).GetString());
    const UINT chosen = TrackBelow(menu, button, this, (GetExStyle() & WS_EX_LAYOUTRTL) != 0);
    // A dismissed menu gives 0, for which SizingModeOfItem returns -1, so neither branch runs.
    if (chosen == VX_ID_TEXT_SIZING_DETAILS)
        OnSizingDetails();
    else if (vx::SizingModeOfItem(chosen) >= 0)
        OnSizingItem(chosen);
}

// Loads the mode's stored settings from the text panel. m_params holds, in order, shrink, autoLF,
// aspectNormal, avoidImage and clipFrame; ChooseSizingMode and OnSizingDetails rely on that order.
void CNaviText::ApplyModeParameters(int mode)
{
    const VxTextFlags f = GetTextPanel()->GetModeSettings(mode);
    m_params[0] = f.shrink;
    m_params[1] = f.autoLF;
    m_params[2] = f.aspectNormal;
    // Avoiding images is on only for a fixed frame that does not shrink its text. OnSizingDetails
    // applies the same rule.
    m_params[3] = mode == VX_FIXEDFRAME && m_params[0] == 0 ? 1 : 0;
    m_params[4] = f.clipFrame;
}

// Sends the mode together with m_params, which the caller must have filled for this mode
// beforehand.
void CNaviText::ChooseSizingMode(int mode)
{
    m_sizing = mode;
    m_textStatus.m_control = mode;
    m_textStatus.m_shrink = m_params[0];
    m_textStatus.m_autoLF = m_params[1];
    m_textStatus.m_aspectNormal = m_params[2];
    m_textStatus.m_avoidImage = m_params[3];
    m_textStatus.m_clipFrame = m_params[4];
    // Set when the parameters come from the details dialog, clear when a menu item brought the
    // mode's stored ones.
    m_textStatus.m_flagsValid = m_bDetails;
    SendLayout(PBT_SIZING, 0);
    ShowSizingLabel();
}

void CNaviText::OnSizingItem(UINT id)
{
    const int mode = vx::SizingModeOfItem(id);
    if (mode < 0)
        return;
    // Parameters and m_bDetails come before ChooseSizingMode, which copies both into the status it
    // sends.
    ApplyModeParameters(mode);
    m_bDetails = FALSE;
    ChooseSizingMode(mode);
}

void CNaviText::OnSizingDetails()
{
    CTextAdvancedDlg dlg(this);
    dlg.m_control = m_sizing;
    dlg.m_shrink = m_params[0];
    dlg.m_autoLF = m_params[1];
    dlg.m_aspectNormal = m_params[2];
    dlg.m_avoidImage = m_params[3];
    dlg.m_clipFrame = m_params[4];
    // Cancelling leaves the mode and its parameters as they were.
    if (dlg.DoModal() != IDOK)
        return;
    m_params[0] = dlg.m_shrink;
    m_params[1] = dlg.m_autoLF;
    m_params[2] = dlg.m_aspectNormal;
    // Worked out from the mode and shrink setting; the dialog's own value is not read back.
    m_params[3] = dlg.m_control == VX_FIXEDFRAME && dlg.m_shrink == 0 ? 1 : 0;
    m_params[4] = dlg.m_clipFrame;
    m_bDetails = TRUE;
    ChooseSizingMode(dlg.m_control);
}

void CNaviText::OnDirection(UINT)
{
    m_vertical = CheckOf(VX_IDC_TEXT_VERTICAL) == BST_CHECKED ? 1 : 0;
    m_textStatus.m_vertical = m_vertical;
    ShowDirectionIcon();
    SendLayout(PBT_VERTICAL, 0);
}

void CNaviText::OnNumbering() { SendToView(WM_COMMAND, VX_IDC_TEXT_NUMBERING, 0); }

// ---- refresh

LRESULT CNaviText::OnFontRefresh(WPARAM wParam, LPARAM lParam)
{
    // -1 marks a refresh. Other values are masks of outgoing changes and are ignored here.
    if (wParam != WPARAM(-1))
        return 1;
    // A value typed for the previous selection is not carried over to another one.
    if (lParam == 0)
        KillSizeTimers();
    ShowFont(reinterpret_cast<CObject*>(lParam));
    return 1;
}

LRESULT CNaviText::OnPageRefresh(WPARAM, LPARAM)
{
    OnFontRefresh(WPARAM(-1), 0);
    // Sent as a message rather than called, so the docked pane's own handler gets it and refreshes
    // spacing and vertical alignment too.
    SendMessage(PBM_TEXTLAYOUT, WPARAM(-1), 0);
    return 1;
}

LRESULT CNaviText::OnLayoutRefresh(WPARAM wParam, LPARAM lParam)
{
    if (wParam != WPARAM(-1))
        return 1;
    ShowLayout(reinterpret_cast<CObject*>(lParam));
    return 1;
}

// Fills the font controls from the given object. Null means the selection, then the text being
// edited, then the font panel, whichever first yields a font. An object of an unknown kind leaves
// the controls unchanged.
void CNaviText::ShowFont(CObject* source)
{
    FontSummary s;
    if (!source) {
        CVxView* view = GetActiveVxView();
        if (view) {
            ForEachSelected(view, [&](CVxObj* obj) {
                if (auto* font = vx::DynamicDowncast<CFontObj>(obj))
                    s.TakeFont(font->m_font, FontSizeOf(font));
            });
            // Nothing selected has a font, but a text may be open for editing.
            if (!s.any)
                if (auto* edited = vx::DynamicDowncast<CFontObj>(view->m_selectText.m_pTextObj))
                    s.TakeFont(edited->m_font, FontSizeOf(edited));
        }
        if (!s.any) {
            CVxFontInfo f;
            GetFontPanel()->GetFontInfo(f);
            s.TakeFont(f, f.m_size);
        }
    } else if (auto* status = vx::DynamicDowncast<CFontStatus>(source)) {
        // Style bit 2 is bold and bit 1 italic, as OnBoldItalic packs them.
        s.Take(status->m_face, status->m_size, (status->m_style & 2) ? 1 : 0, (status->m_style & 1) ? 1 : 0,
               status->m_underline ? 1 : 0, status->m_effect);
    } else if (auto* panel = vx::DynamicDowncast<CFontPanel>(source)) {
        CVxFontInfo f;
        panel->GetFontInfo(f);
        s.TakeFont(f, f.m_size);
    } else if (auto* font = vx::DynamicDowncast<CFontObj>(source)) {
        s.TakeFont(font->m_font, FontSizeOf(font));
    } else {
        return;
    }
    if (auto* face = vx::DynamicDowncast<CComboBox>(GetDlgItem(int(VX_IDC_TEXT_FACE)))) {
        if (s.mixedFace)
            face->SetCurSel(-1);
        else {
            // A face missing from the list is still shown, as text in the edit part.
            const int at = face->FindStringExact(-1, s.face.GetString());
            face->SetCurSel(at);
            if (at < 0)
                face->SetWindowText(s.face);
        }
    }
    SetSizeText(s.mixedSize ? 0 : s.size);
    // 2 equals BST_INDETERMINATE, so these members go to the buttons as they are.
    m_bold = s.mixedBold ? 2 : s.bold;
    m_italic = s.mixedItalic ? 2 : s.italic;
    m_underline = s.mixedUnderline ? 2 : s.underline;
    // Kept between 0 and 7, as the effect menu uses it as an offset from its first item. Mixed
    // effects count as 0.
    m_effect = s.mixedEffect ? 0 : std::clamp(s.effect, 0, 7);
    const std::pair<UINT, int> checks[] = {
        {VX_IDC_TEXT_BOLD, m_bold}, {VX_IDC_TEXT_ITALIC, m_italic}, {VX_IDC_TEXT_UNDERLINE, m_underline}};
    for (const auto& [id, state] : checks)
        if (CWnd* w = GetDlgItem(int(id)))
            w->SendMessage(BM_SETCHECK, WPARAM(state), 0);
    // With mixed faces the status keeps the last face it had.
    if (!s.mixedFace)
        m_fontStatus.m_face = s.face;
}

// Fills the layout controls from the given object. Null means the selection, then the text panel
// when the selection holds no text.
void CNaviText::ShowLayout(CObject* source)
{
    bool any = false, mixedAlign = false, mixedVertical = false;
    // Sizing starts from the current mode, so sources without one, such as arranged text, leave it
    // unchanged.
    int align = 0, vertical = 0, sizing = m_sizing;
    auto take = [&](int a, int v) {
        if (!any) {
            any = true;
            align = a;
            vertical = v;
            return;
        }
        mixedAlign |= a != align;
        mixedVertical |= v != vertical;
    };
    auto takeText = [&](CTextObj* t) {
        take(t->m_horizontalAlignment, t->m_vertical ? 1 : 0);
        // Sizing has no mixed state: the last text visited decides.
        sizing = t->m_control;
    };
    auto takePanel = [&](CTextPanel* panel) {
        take(panel->m_horizontalAlignment, panel->m_vertical);
        sizing = panel->m_control;
    };
    if (!source) {
        if (CVxView* view = GetActiveVxView()) {
            // Arranged text carries no direction here, so it repeats the direction collected so
            // far and cannot make it look mixed.
            ForEachSelected(view, [&](CVxObj* obj) {
                if (auto* text = vx::DynamicDowncast<CTextObj>(obj))
                    takeText(text);
                else if (auto* arranged = vx::DynamicDowncast<CArrangeObj>(obj))
                    take(vx::AlignmentOfArrangeCode(arranged->m_nAlignment), vertical);
            });
        }
        if (!any)
            takePanel(GetTextPanel());
    } else if (auto* panel = vx::DynamicDowncast<CTextPanel>(source)) {
        takePanel(panel);
    } else if (auto* status = vx::DynamicDowncast<CTextStatus>(source)) {
        take(status->m_horizontalAlignment, status->m_vertical);
        sizing = status->m_control;
    } else if (auto* arrangePanel = vx::DynamicDowncast<CArrangePanel>(source)) {
        take(vx::AlignmentOfArrangeCode(arrangePanel->m_alignment), m_vertical == 1 ? 1 : 0);
    } else if (auto* arrangeStatus = vx::DynamicDowncast<CArrangeTxtStatus>(source)) {
        take(vx::AlignmentOfArrangeCode(arrangeStatus->m_alignment), m_vertical == 1 ? 1 : 0);
    } else {
        return;
    }
    m_alignment = mixedAlign ? -1 : align;
    // 2 marks a mixed direction. The docked toggle shows it as indeterminate; the page's radio
    // buttons show horizontal.
    m_vertical = mixedVertical ? 2 : vertical;
    m_sizing = std::clamp(sizing, 0, 4);
    ShowAlignmentButtons();
    // The page has two radio buttons and the docked pane one toggle, so whichever the template
    // contains is updated.
    if (GetDlgItem(int(VX_IDC_TEXT_VERTICAL)))
        CheckRadioButton(VX_IDC_TEXT_VERTICAL, VX_IDC_TEXT_HORIZONTAL,
                         m_vertical == 1 ? VX_IDC_TEXT_VERTICAL : VX_IDC_TEXT_HORIZONTAL);
    if (CWnd* v = GetDlgItem(int(VX_IDC_TEXT_VERTICAL_DOCK)))
        v->SendMessage(BM_SETCHECK, WPARAM(m_vertical), 0);
    ShowDirectionIcon();
    ShowSizingLabel();
}

// ---- the dock's text pane ---------------------------------------------------------------------

IMPLEMENT_DYNCREATE(CPropDockText, CNaviText)

BEGIN_MESSAGE_MAP(CPropDockText, CNaviText)
    ON_BN_CLICKED(VX_IDC_TEXT_VERTICAL_DOCK, OnVerticalToggle)
    ON_BN_CLICKED(VX_IDC_TEXT_COMBINED, OnCombined)
    ON_CONTROL_RANGE(BN_CLICKED, VX_IDC_TEXT_VTOP, VX_IDC_TEXT_VBOTTOM, OnVAlign)
    ON_EN_CHANGE(VX_IDC_TEXT_CHARSPACE, OnCharSpaceChange)
    ON_EN_CHANGE(VX_IDC_TEXT_LINESPACE, OnLineSpaceChange)
    ON_NOTIFY(UDN_DELTAPOS, VX_IDC_TEXT_CHARSPIN, OnSpin)
    ON_NOTIFY(UDN_DELTAPOS, VX_IDC_TEXT_LINESPIN, OnSpin)
    ON_BN_CLICKED(VX_IDC_TEXT_EXTEND, OnExtend)
    ON_MESSAGE(PBM_TEXTLAYOUT, OnDockLayoutRefresh)
    ON_MESSAGE(PBM_ARRANGETEXT, OnDockLayoutRefresh)
END_MESSAGE_MAP()

CPropDockText::CPropDockText() = default;
CPropDockText::~CPropDockText() = default;

void CPropDockText::AttachIcons()
{
    // Images 15 and 16 of the strip have no button here; OnInitDialog draws them beside the
    // spacing boxes.
    static const IconButtonEntry kButtons[] = {
        {VX_IDC_TEXT_BOLD, 0, 0},    {VX_IDC_TEXT_ITALIC, 1, 0},    {VX_IDC_TEXT_UNDERLINE, 2, 0},
        {VX_IDC_TEXT_EFFECT, 3, 0},  {VX_IDC_TEXT_JUSTIFY, 4, 0},   {VX_IDC_TEXT_CENTER, 5, 0},
        {VX_IDC_TEXT_RIGHT, 6, 0},   {VX_IDC_TEXT_EQUAL, 7, 0},     {VX_IDC_TEXT_VERTICAL_DOCK, 8, 0},
        {VX_IDC_TEXT_NUMBERING, 10, 0}, {VX_IDC_TEXT_COMBINED, 11, 0}, {VX_IDC_TEXT_VTOP, 12, 0},
        {VX_IDC_TEXT_VMIDDLE, 13, 0}, {VX_IDC_TEXT_VBOTTOM, 14, 0}, {VX_IDC_TEXT_LARGER, 17, 0},
        {VX_IDC_TEXT_SMALLER, 18, 0},
    };
    m_icons[0].Attach(this, kButtons, int(std::size(kButtons)), VX_IDB_TEXT_PANE, 19);
    AttachSizingIcon();
}

BOOL CPropDockText::OnInitDialog()
{
    SetupTitle(VX_IDC_TEXT_TITLE);
    // Calls CNaviDlg directly and skips CNaviText's version, whose headings and direction radio
    // buttons belong to the page.
    CNaviDlg::OnInitDialog();
    SetupControls();
    AttachCollapseButton(VX_IDC_TEXT_COLLAPSE, VX_PANE_TEXT);
    ShowStaticImage(VX_IDC_TEXT_CHARSPACE_ICON, m_icons[0].GetImageList(), 15, m_spacingPictures[0]);
    ShowStaticImage(VX_IDC_TEXT_LINESPACE_ICON, m_icons[0].GetImageList(), 16, m_spacingPictures[1]);
    ShowFont(GetFontPanel());
    ShowLayout(GetTextPanel());
    ShowSizingLabel();
    CRect rc;
    GetWindowRect(&rc);
    // The template's full width is the extended width. The compact one ends 3 pixels past the
    // extend button: a right edge at 180 gives 183.
    m_nExtendedWidth = rc.Width();
    m_nCompactWidth = m_nExtendedWidth;
    if (CWnd* extend = GetDlgItem(int(VX_IDC_TEXT_EXTEND))) {
        CRect er;
        extend->GetWindowRect(&er);
        ScreenToClient(&er);
        m_nCompactWidth = er.right + 3;
    }
    // The ranges match the limits used in OnSpin and OnSpacingTimer and have to change together
    // with them.
    if (auto* spin = vx::DynamicDowncast<CSpinButtonCtrl>(GetDlgItem(int(VX_IDC_TEXT_CHARSPIN))))
        spin->SetRange32(-100, 300);
    if (auto* spin = vx::DynamicDowncast<CSpinButtonCtrl>(GetDlgItem(int(VX_IDC_TEXT_LINESPIN))))
        spin->SetRange32(-100, 100);
    CTextPanel* panel = GetTextPanel();
    m_charSpace = panel->m_charSpace;
    m_lineSpace = panel->m_lineSpace;
    m_vAlignment = panel->m_verticalAlignment;
    ShowSpacing();
    auto* dock = vx::DynamicDowncast<CPropertyDock>(GetOwnerBar());
    m_bExtended = dock ? dock->m_bTextExtended : FALSE;
    // Only the size is set here: the dock lays the pane out itself.
    const BOOL extended = m_bExtended;
    // SetExtended returns at once when the state does not change, so the opposite is stored first
    // to force the layout. m_bApplyingInit keeps it from calling back into the dock.
    m_bExtended = !extended;
    m_bApplyingInit = TRUE;
    SetExtended(extended);
    m_bApplyingInit = FALSE;
    return FALSE;
}

void CPropDockText::ShowSpacing()
{
    // Without the flag these writes would start the commit timers and send the shown values back
    // to the view.
    m_bSettingSize = TRUE;
    CString text;
    // INT_MIN stands for mixed values and leaves the box empty.
    if (m_charSpace == INT_MIN)
        text.Empty();
    else
        text.Format(u"%d", m_charSpace);
    SetDlgItemText(int(VX_IDC_TEXT_CHARSPACE), text);
    if (m_lineSpace == INT_MIN)
        text.Empty();
    else
        text.Format(u"%d", m_lineSpace);
    SetDlgItemText(int(VX_IDC_TEXT_LINESPACE), text);
    m_bSettingSize = FALSE;
    if (GetDlgItem(int(VX_IDC_TEXT_VTOP))) {
        // The buttons stand for 0, 1 and 2 in id order. A mixed alignment of -1 matches none, so
        // none is checked.
        for (UINT id = VX_IDC_TEXT_VTOP; id <= VX_IDC_TEXT_VBOTTOM; ++id)
            CheckDlgButton(int(id), int(id - VX_IDC_TEXT_VTOP) == m_vAlignment ? BST_CHECKED : BST_UNCHECKED);
    }
}

void CPropDockText::SetExtended(BOOL extended)
{
    if (extended == m_bExtended)
        return;
    m_bExtended = extended;
    bool after = false;
    // What comes after the separator in window order is the extended part, so the order of
    // controls in the template decides what is hidden.
    for (CWnd* child : GetChildren()) {
        if (child->GetDlgCtrlID() == int(VX_IDC_TEXT_SEPARATOR)) {
            after = true;
            continue;
        }
        if (after)
            child->ShowWindow(extended ? SW_SHOW : SW_HIDE);
    }
    const int width = extended ? m_nExtendedWidth : m_nCompactWidth;
    m_nFullWidth = width;
    // A collapsed pane only records the new width and is not resized now.
    if (IsExpanded())
        vx::SizePageWindow(this, width, m_nFullHeight);
    if (CWnd* extend = GetDlgItem(int(VX_IDC_TEXT_EXTEND))) {
        CRect er;
        extend->GetWindowRect(&er);
        ScreenToClient(&er);
        // Keeps the extend button 3 pixels from the right edge: a 16 pixel button in a width of
        // 183 goes to 164.
        extend->MoveWindow(width - er.Width() - 3, er.top, er.Width(), er.Height());
    }
    if (m_bApplyingInit)
        return;
    // The dock is told last, when the pane already has its new width, and it keeps the state for
    // the next time the pane is created.
    if (auto* dock = vx::DynamicDowncast<CPropertyDock>(GetOwnerBar())) {
        dock->m_bTextExtended = extended;
        dock->ShowTextPane();
    }
}

void CPropDockText::OnExtend() { SetExtended(!m_bExtended); }

void CPropDockText::OnVerticalToggle()
{
    // A click on a mixed toggle is resolved first so that a definite direction is sent.
    ReleaseMixed(this, VX_IDC_TEXT_VERTICAL_DOCK);
    m_vertical = CheckOf(VX_IDC_TEXT_VERTICAL_DOCK) == BST_CHECKED ? 1 : 0;
    m_textStatus.m_vertical = m_vertical;
    SendLayout(PBT_VERTICAL, 0);
}

void CPropDockText::OnCombined() { SendToView(WM_COMMAND, VX_IDC_TEXT_COMBINED, 0); }

void CPropDockText::OnVAlign(UINT id)
{
    // The alignment is the button's distance from the first id, so the three ids must be
    // consecutive.
    m_vAlignment = int(id - VX_IDC_TEXT_VTOP);
    m_textStatus.m_verticalAlignment = m_vAlignment;
    m_arrangeStatus.m_vAlignment = m_vAlignment;
    SendLayout(PBT_VALIGNMENT, PBA_VALIGNMENT);
}

void CPropDockText::OnCharSpaceChange()
{
    // Further typing restarts the timer, so a value is sent once the typing pauses.
    if (!m_bSettingSize)
        SetTimer(VX_TEXT_TIMER_CHARSPACE, VX_TEXT_COMMIT_MS);
}

void CPropDockText::OnLineSpaceChange()
{
    if (!m_bSettingSize)
        SetTimer(VX_TEXT_TIMER_LINESPACE, VX_TEXT_COMMIT_MS);
}

void CPropDockText::OnSpin(NMHDR* nmhdr, LRESULT* result)
{
    auto* ud = reinterpret_cast<NMUPDOWN*>(nmhdr);
    const bool charSpin = nmhdr->idFrom == VX_IDC_TEXT_CHARSPIN;
    const UINT edit = charSpin ? VX_IDC_TEXT_CHARSPACE : VX_IDC_TEXT_LINESPACE;
    BOOL ok = FALSE;
    const int value = int(GetDlgItemInt(int(edit), &ok, TRUE));
    // An empty or unreadable box counts as 0, so one step up from mixed spacing gives 5.
    const int next = vx::StepSpacing(ok ? value : 0, ud->iDelta > 0, -100, charSpin ? 300 : 100);
    CString text;
    text.Format(u"%d", next);
    // The change timer commits it.
    SetDlgItemText(int(edit), text);
    // A nonzero result stops the spin button from moving its own position; the value is kept in
    // the edit box.
    if (result)
        *result = 1;
}

void CPropDockText::OnSpacingTimer(UINT_PTR id)
{
    KillTimer(id);
    const bool charSpace = id == VX_TEXT_TIMER_CHARSPACE;
    const UINT edit = charSpace ? VX_IDC_TEXT_CHARSPACE : VX_IDC_TEXT_LINESPACE;
    BOOL ok = FALSE;
    int value = int(GetDlgItemInt(int(edit), &ok, TRUE));
    // An entry that is no number goes back to the last known value, or to 0 if that was mixed.
    if (!ok)
        value = charSpace ? (m_charSpace == INT_MIN ? 0 : m_charSpace) : (m_lineSpace == INT_MIN ? 0 : m_lineSpace);
    // 450 becomes 300 for characters and 100 for lines.
    value = std::clamp(value, -100, charSpace ? 300 : 100);
    CString text, shown;
    text.Format(u"%d", value);
    GetDlgItemText(int(edit), shown);
    // The box is rewritten when its text differs from the value, as with "007" for 7. The flag
    // stops that write from starting the timer again.
    if (shown != text) {
        m_bSettingSize = TRUE;
        SetDlgItemText(int(edit), text);
        m_bSettingSize = FALSE;
    }
    if (charSpace) {
        m_charSpace = value;
        m_textStatus.m_charSpace = value;
        // Character spacing also goes to arranged text; line spacing is sent to ordinary text
        // alone.
        m_arrangeStatus.m_charGap = value;
        SendLayout(PBT_CHARSPACE, PBA_CHARSPACE);
    } else {
        m_lineSpace = value;
        m_textStatus.m_lineSpace = value;
        SendLayout(PBT_LINESPACE, 0);
    }
    FocusView();
}

LRESULT CPropDockText::OnDockLayoutRefresh(WPARAM wParam, LPARAM lParam)
{
    if (wParam != WPARAM(-1))
        return 1;
    // The shared layout controls are updated first; the rest deals with the values only this pane
    // shows.
    ShowLayout(reinterpret_cast<CObject*>(lParam));
    // Spacing and vertical alignment of the selection (empty when mixed).
    bool any = false;
    // As in ShowLayout, the first text sets the values and later ones only mark differences.
    // Arranged text is not counted.
    int cs = 0, ls = 0, va = 0;
    bool mixedCs = false, mixedLs = false, mixedVa = false;
    auto take = [&](int c, int l, int v) {
        if (!any) {
            any = true;
            cs = c;
            ls = l;
            va = v;
            return;
        }
        mixedCs |= c != cs;
        mixedLs |= l != ls;
        mixedVa |= v != va;
    };
    CObject* source = reinterpret_cast<CObject*>(lParam);
    if (!source) {
        if (CVxView* view = GetActiveVxView())
            ForEachSelected(view, [&](CVxObj* obj) {
                if (auto* text = vx::DynamicDowncast<CTextObj>(obj))
                    take(text->m_charSpace, text->m_lineSpace, text->m_verticalAlignment);
            });
        // Without a text in the selection, the panel's defaults are shown.
        if (!any) {
            CTextPanel* panel = GetTextPanel();
            take(panel->m_charSpace, panel->m_lineSpace, panel->m_verticalAlignment);
        }
    } else if (auto* panel = vx::DynamicDowncast<CTextPanel>(source)) {
        take(panel->m_charSpace, panel->m_lineSpace, panel->m_verticalAlignment);
    } else if (auto* status = vx::DynamicDowncast<CTextStatus>(source)) {
        take(status->m_charSpace, status->m_lineSpace, status->m_verticalAlignment);
    }
    // A source of another kind, such as an arrange status, leaves the spacing values as they were.
    if (any) {
        m_charSpace = mixedCs ? INT_MIN : cs;
        m_lineSpace = mixedLs ? INT_MIN : ls;
        m_vAlignment = mixedVa ? -1 : va;
    }
    // A spacing typed for the previous selection must not be committed to the new one, so pending
    // timers end before the boxes are rewritten.
    KillTimer(VX_TEXT_TIMER_CHARSPACE);
    KillTimer(VX_TEXT_TIMER_LINESPACE);
    ShowSpacing();
    if (CWnd* sizing = GetDlgItem(int(VX_IDC_TEXT_SIZING)))
        sizing->EnableWindow(TRUE);
    return 1;
}
