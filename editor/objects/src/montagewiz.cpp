// The quick-format wizard and the credits of the montage page.
#include "vx/objects/montagewiz.h"

#include "celldraw.h"
#include "vx/gdi/dc.h"
#include "vx/objects/montagedlg.h"
#include "vx/ui/ctl.h"
#include "vx/ui/res.h"

#include <algorithm>

namespace {

// kLabel1 goes with kList1 and kLabel2 with kList2: FillList shows or hides each pair together,
// while kNoMatch and kCells take turns in the same dialog.
enum : int {
    kGroup = 22590,
    kLabel1 = 22591,
    kList1 = 22592,
    kLabel2 = 22593,
    kList2 = 22594,
    kNoMatch = 22595,
    kCells = 22596,
    kBack = 22598,
    kNext = 22599,
};

// How many attributes each part offers, by part index; a part with one attribute leaves the second
// list hidden.
constexpr int kAttributeCount[VX_MONTAGE_PARTS] = {2, 2, 2, 2, 2, 2, 1, 1, 2, 2, 1, 1, 1};
// The string of a part's first attribute; a second attribute uses the id right after it, so these
// ids advance by two past a part with two attributes. Parts 4 and 5 share a string, as do parts 6
// and 7.
constexpr UINT kAttributeString[VX_MONTAGE_PARTS] = {22876, 22878, 22880, 22882, 22884, 22884, 22886,
                                                     22886, 22887, 22889, 22891, 22892, 22893};

// The items of an attribute string after its label: text and value pairs.
struct AttributeItem {
    CString text;
    int value = 0;
};

// Empty fields between two bars are kept, but a bar at the very end adds none: "A|1|" gives two
// fields. An empty string gives no fields at all.
std::vector<CString> SplitBars(const CString& s)
{
    std::vector<CString> out;
    for (int start = 0; start < s.GetLength();) {
        int bar = s.Find(u'|', start);
        if (bar < 0)
            bar = s.GetLength();
        out.push_back(s.Mid(start, bar - start));
        start = bar + 1;
    }
    return out;
}

// Index 0 reads the low four bits and any other index the high four. The value 255 for a variant
// without attributes therefore reads as 15 in both places, while real attributes stay within 0 to
// 2.
int AttributeOf(int part, int variant, int index)
{
    const BYTE b = MontageVariantAttributes(part, variant);
    return index == 0 ? (b & 0x0F) : (b >> 4);
}

} // namespace

// An unknown part counts as having no attributes, which also makes MontageAttributeString return 0
// for it before it indexes its table.
int MontageAttributeCount(int part)
{
    return part >= 0 && part < VX_MONTAGE_PARTS ? kAttributeCount[part] : 0;
}

UINT MontageAttributeString(int part, int index)
{
    if (index < 0 || index >= MontageAttributeCount(part))
        return 0;
    return kAttributeString[part] + UINT(index);
}

BYTE MontageVariantAttributes(int part, int variant)
{
    // Variant 0 has no attributes, so it gets the same 255 as a part or variant out of range.
    if (part < 0 || part >= VX_MONTAGE_PARTS || variant <= 0 || variant > MontagePart(part).highest)
        return 255;
    // Sample attributes for our sample fonts: the variants run through the three values of
    // the first attribute, then of the second; no variant has the last value of both.
    const int n = variant - 1;
    // For a part with two attributes, variant 6 gives n = 5, low = 2 and high = 1, packed as 0x12.
    // Variant 9 gives 2 and 2, which the test below turns into 0x12 as well.
    const int low = n % 3;
    int high = MontageAttributeCount(part) > 1 ? (n / 3) % 3 : 0;
    if (low == 2 && high == 2)
        high = 1;
    return BYTE(low | high << 4);
}

// A step of two passes over the part that follows the right eye or the right ear, so the wizard
// does not stop there. From the last part the result is that part again.
int MontageWizardNext(int part)
{
    if (part == VX_PART_RIGHT_EYE || part == VX_PART_RIGHT_EAR)
        return part + 2;
    return std::min(part + 1, VX_MONTAGE_PARTS - 1);
}

// Takes the steps of two in MontageWizardNext the other way, from the part after each skipped one.
// From part 0 it stays at 0.
int MontageWizardBack(int part)
{
    if (part == VX_PART_RIGHT_EAR || part == VX_PART_NOSE)
        return part - 2;
    return std::max(part - 1, 0);
}

// ---- the wizard -----------------------------------------------------------------------------

IMPLEMENT_DYNAMIC(CMontageFormat, CDialogHelp)

CMontageFormat::CMontageFormat(const CMontageObj& montage, BOOL reset, CWnd* parent) : CDialogHelp(22551, parent)
{
    // The wizard edits its own copy, so the caller's montage stays as it was. The base part and
    // the face are copied separately, and both before ResetParts, since a later copy would bring
    // the old parts back.
    static_cast<CVxObj&>(m_montage) = montage;
    m_montage.m_face = montage.m_face;
    if (reset)
        m_montage.ResetParts();
}

BOOL CMontageFormat::OnInitDialog()
{
    CDialogHelp::OnInitDialog();
    // The grid is made before the first ShowPart, because Match leaves without filling or
    // selecting cells while the grid has no window.
    m_grid.CreateFromDlgItem(this, kCells);
    ShowPart(0);
    return TRUE;
}

void CMontageFormat::ShowPart(int part)
{
    // Each change of part comes through here. Clamping keeps m_part a valid index for the tables
    // and for the face's variants, which the other methods use without checking it.
    m_part = std::clamp(part, 0, VX_MONTAGE_PARTS - 1);
    const MontagePartInfo& info = MontagePart(m_part);
    CString caption;
    const CString name = vx::LoadStringOrEmpty(info.nameId);
    // A part with a partner is captioned with both names through another format string, since one
    // page stands for the pair.
    if (info.partner >= 0)
        caption.Format(vx::LoadStringOrEmpty(22895), name.GetString(),
                       vx::LoadStringOrEmpty(MontagePart(info.partner).nameId).GetString());
    else
        caption.Format(vx::LoadStringOrEmpty(22894), name.GetString());
    SetDlgItemText(kGroup, caption);
    FillList(0);
    FillList(1);
    if (CWnd* back = GetDlgItem(kBack))
        back->EnableWindow(m_part > 0);
    if (CWnd* next = GetDlgItem(kNext))
        next->EnableWindow(m_part < VX_MONTAGE_PARTS - 1);
    // Setting a combo box selection from code sends no CBN_SELCHANGE, so the matches must be
    // worked out here, after both lists have their selection.
    Match();
}

void CMontageFormat::FillList(int index)
{
    const int labelId = index == 0 ? kLabel1 : kLabel2;
    auto* list = DYNAMIC_DOWNCAST(CComboBox, GetDlgItem(index == 0 ? kList1 : kList2));
    CWnd* label = GetDlgItem(labelId);
    const UINT stringId = MontageAttributeString(m_part, index);
    if (!list)
        return;
    list->ResetContent();
    // No string means that the part lacks this attribute, so the list and its label disappear;
    // they are shown again below for a part that has it.
    if (!stringId) {
        list->ShowWindow(SW_HIDE);
        if (label)
            label->ShowWindow(SW_HIDE);
        return;
    }
    list->ShowWindow(SW_SHOW);
    if (label)
        label->ShowWindow(SW_SHOW);
    // The fields run label, text, value, text, value. With five fields the loop below takes the
    // pairs at 1 and 3; a last text without a value is dropped.
    const std::vector<CString> fields = SplitBars(vx::LoadStringOrEmpty(stringId));
    SetDlgItemText(labelId, fields.empty() ? CString() : fields[0]);
    // "Any value" first, then the items with their values.
    list->SetItemData(list->AddString(vx::LoadStringOrEmpty(22851)), DWORD_PTR(-1));
    for (std::size_t i = 1; i + 1 < fields.size(); i += 2)
        list->SetItemData(list->AddString(fields[i]), DWORD_PTR(_wtoi(fields[i + 1].GetString())));
    // A variant at the part's lowest number leaves the list at "any value". A higher one
    // preselects the item with its attribute value, so the first page of matches includes the
    // present variant.
    int selected = 0;
    const int variant = m_montage.m_face.variants[m_part];
    if (variant > MontagePart(m_part).lowest) {
        const int value = AttributeOf(m_part, variant, index);
        for (int i = 1; i < list->GetCount(); ++i)
            if (int(list->GetItemData(i)) == value)
                selected = i;
    }
    list->SetCurSel(selected);
}

void CMontageFormat::Match()
{
    // -1 means no restriction. It stays for a missing attribute, for a list without a selection
    // and for the first item, which is why only selections above 0 are read.
    int wanted[2] = {-1, -1};
    for (int index = 0; index < MontageAttributeCount(m_part); ++index)
        if (auto* list = DYNAMIC_DOWNCAST(CComboBox, GetDlgItem(index == 0 ? kList1 : kList2)))
            if (const int sel = list->GetCurSel(); sel > 0)
                wanted[index] = int(list->GetItemData(sel));
    const MontagePartInfo& info = MontagePart(m_part);
    m_matches.clear();
    // A variant must meet both restrictions. With 1 wanted for the first attribute and nothing for
    // the second, variants 2, 5, 8 and so on remain, since (v - 1) % 3 is 1 for them.
    for (int v = info.lowest; v <= info.highest; ++v) {
        bool ok = true;
        for (int index = 0; index < 2; ++index)
            if (wanted[index] >= 0 && AttributeOf(m_part, v, index) != wanted[index])
                ok = false;
        if (ok)
            m_matches.push_back(v);
    }
    if (!m_grid.GetSafeHwnd())
        return;
    // With no match the message takes the grid's place, and the montage keeps the variant it had.
    if (m_matches.empty()) {
        m_grid.SetCellCount(0, 1, 1, TRUE);
        m_grid.ShowWindow(SW_HIDE);
        if (CWnd* text = GetDlgItem(kNoMatch))
            text->ShowWindow(SW_SHOW);
        return;
    }
    if (CWnd* text = GetDlgItem(kNoMatch))
        text->ShowWindow(SW_HIDE);
    // Five by two is the layout for cells that show the whole face; for cells with a single part,
    // MontagePartGrid sets the layout by part.
    int columns = 5, rows = 2;
    if (!vx::MontageShowWithOtherParts())
        MontagePartGrid(m_part, columns, rows);
    m_grid.SetCellCount(int(m_matches.size()), columns, rows, TRUE);
    m_grid.ShowWindow(SW_SHOW);
    // If the present variant is still among the matches its cell is selected and the montage is
    // left alone. Otherwise the first match is selected and put into the montage at once, so the
    // two agree.
    const auto at = std::find(m_matches.begin(), m_matches.end(), m_montage.m_face.variants[m_part]);
    if (at != m_matches.end()) {
        m_grid.SelectCell(int(at - m_matches.begin()));
    } else {
        m_grid.SelectCell(0);
        TakeCell();
    }
    m_grid.Invalidate();
}

void CMontageFormat::TakeCell()
{
    // A cell number is a position in m_matches, not a variant number, so it has meaning only until
    // the next Match. Without a grid or a selection nothing changes.
    const int cell = m_grid.GetSafeHwnd() ? m_grid.GetSelectedCell() : -1;
    if (cell >= 0 && cell < int(m_matches.size()))
        m_montage.SetVariant(m_part, m_matches[std::size_t(cell)], TRUE);
}

BOOL CMontageFormat::OnCommand(WPARAM wParam, LPARAM lParam)
{
    const int id = int(LOWORD(wParam));
    const UINT code = HIWORD(wParam);
    if ((id == kList1 || id == kList2) && code == CBN_SELCHANGE) {
        Match();
        return TRUE;
    }
    if (id == kCells && code == LBN_SELCHANGE) {
        TakeCell();
        return TRUE;
    }
    // A double click on a cell does the same as the Next button. On the last part the command is
    // still taken as handled but moves nowhere.
    if ((id == kCells && code == LBN_DBLCLK) || (id == kNext && code == BN_CLICKED)) {
        if (m_part < VX_MONTAGE_PARTS - 1)
            ShowPart(MontageWizardNext(m_part));
        return TRUE;
    }
    if (id == kBack && code == BN_CLICKED) {
        if (m_part > 0)
            ShowPart(MontageWizardBack(m_part));
        return TRUE;
    }
    return CDialogHelp::OnCommand(wParam, lParam);
}

BOOL CMontageFormat::OnWndMsg(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* pResult)
{
    if (vx::objdraw::DrawGridCell(message, wParam, lParam, pResult, kCells, [this](VXDRAWITEM* item) { DrawCell(item); }))
        return TRUE;
    return CDialogHelp::OnWndMsg(message, wParam, lParam, pResult);
}

void CMontageFormat::DrawCell(VXDRAWITEM* item)
{
    // itemID is checked against the present matches, because it indexes m_matches below.
    if (!item || !item->pDC || item->itemID >= m_matches.size())
        return;
    m_grid.OnDrawCell(item);
    CMontageObj cell(item->rcItem);
    // Each cell draws a temporary montage that differs from the wizard's own in one variant, so
    // painting never changes the user's choice. The rectangle is set after the base assignment so
    // that the cell's own one holds.
    static_cast<CVxObj&>(cell) = m_montage;
    cell.m_rect = item->rcItem;
    cell.m_face = m_montage.m_face;
    cell.SetVariant(m_part, m_matches[item->itemID], TRUE);
    // Clipping stops a part that reaches beyond the face from painting over the next cell, and
    // RestoreDC lifts it again.
    const int saved = item->pDC->SaveDC();
    item->pDC->IntersectClipRect(&item->rcItem);
    if (vx::MontageShowWithOtherParts())
        cell.Draw(item->pDC, 0x8000);
    else
        cell.DrawSinglePart(item->pDC, m_part, 0x8000);
    item->pDC->RestoreDC(saved);
}

// ---- the credits ----------------------------------------------------------------------------

namespace {

// Pseudo-part of an adjustment that sets brightness, sunburn and age (dx, dy, shape).
constexpr int kEffects = 50;

// One change made after all parts of a step are placed: a move by dx and dy, then a shape unless
// that is -1.
struct CreditAdjust {
    int part; // -1 ends the list
    int dx, dy;
    int shape; // -1 none
};

// The end mark in adjust is needed even where only one entry is given: entries left out are filled
// with zeros, which would read as an adjustment of part 0 with shape 0.
struct CreditStep {
    int faceType;
    int variants[VX_MONTAGE_PARTS];
    CreditAdjust adjust[3];
};

// Caption strings 22900 onwards, one a step.
constexpr UINT kCaptionFirst = 22900;

constexpr CreditStep kCredits[CMontageCredits::kSteps] = {
    {0, {3, 12, 5, 8, 10, 10, 2, 2, 7, 4, 0, 0, 0}, {{-1, 0, 0, -1}}},
    {1, {7, 30, 14, 3, 22, 22, 5, 5, 12, 9, 0, 3, 0}, {{VX_PART_NOSE, 0, 6, -1}, {-1, 0, 0, -1}}},
    {2, {12, 45, 0, 11, 31, 31, 1, 1, 3, 15, 4, 0, 0}, {{VX_PART_MOUTH, 0, 0, VX_SHAPE_WIDER}, {-1, 0, 0, -1}}},
    {3, {18, 2, 20, 15, 40, 40, 7, 7, 20, 21, 0, 0, 2}, {{kEffects, 1, 0, 0}, {-1, 0, 0, -1}}},
    {4, {22, 60, 33, 20, 48, 48, 3, 3, 25, 30, 8, 6, 0}, {{VX_PART_EYEGLASSES, 0, -8, -1}, {-1, 0, 0, -1}}},
    {5, {26, 71, 41, 26, 55, 55, 9, 9, 30, 36, 0, 0, 5}, {{kEffects, 0, 2, 1}, {-1, 0, 0, -1}}},
    {0, {30, 80, 8, 30, 61, 61, 4, 4, 33, 41, 12, 9, 0}, {{VX_PART_RIGHT_EYE, -6, 0, VX_SHAPE_BIGGER}, {VX_PART_LEFT_EYE, 6, 0, VX_SHAPE_BIGGER}, {-1, 0, 0, -1}}},
    {1, {34, 88, 50, 34, 66, 66, 11, 11, 36, 47, 0, 0, 0}, {{-1, 0, 0, -1}}},
    {2, {38, 95, 57, 39, 70, 70, 6, 6, 39, 52, 16, 12, 7}, {{kEffects, 2, 1, 2}, {-1, 0, 0, -1}}},
    {3, {41, 100, 63, 44, 75, 75, 12, 12, 41, 58, 0, 0, 0}, {{VX_PART_HAIR, 0, -10, -1}, {-1, 0, 0, -1}}},
    {4, {44, 104, 70, 48, 80, 80, 13, 13, 42, 62, 20, 15, 0}, {{VX_PART_MOUTH, 0, 8, VX_SHAPE_SMALLER}, {-1, 0, 0, -1}}},
    {5, {47, 106, 75, 52, 84, 84, 8, 8, 15, 66, 24, 0, 9}, {{-1, 0, 0, -1}}},
    {0, {49, 108, 79, 56, 88, 88, 10, 10, 18, 68, 0, 18, 0}, {{kEffects, 0, 0, 3}, {-1, 0, 0, -1}}},
    {1, {51, 20, 82, 60, 91, 91, 14, 14, 22, 70, 28, 0, 11}, {{VX_PART_NOSE, 0, -4, VX_SHAPE_TALLER}, {-1, 0, 0, -1}}},
    {2, {53, 40, 84, 63, 94, 94, 0, 0, 27, 71, 30, 20, 0}, {{-1, 0, 0, -1}}},
    {3, {54, 55, 86, 65, 96, 96, 2, 2, 43, 72, 32, 1, 3}, {{kEffects, 3, 3, 4}, {-1, 0, 0, -1}}},
};

} // namespace

BOOL CMontageCredits::Tick(CMontageObj& montage, CString& caption)
{
    if (m_step >= kSteps)
        return FALSE;
    // m_subStep counts 12 to 0 to place the 13 parts, last one first, then -1 to -6 as a pause; at
    // -7 the next step begins. A whole step takes 13 + 6 + 1 = 20 ticks.
    if (m_subStep < -6) {
        ++m_step;
        m_subStep = 12;
        return TRUE;
    }
    if (m_subStep < 0) {
        --m_subStep;
        return TRUE;
    }
    const CreditStep& step = kCredits[m_step];
    const int part = m_subStep;
    MontageFace& face = montage.m_face;
    face.faceType = step.faceType;
    montage.SetVariant(part, step.variants[part], FALSE);
    // The default box discards a move made by an earlier step, so the adjustments have to wait
    // until the last part, index 0, is in place.
    face.boxes[part] = MontageDefaultBox(step.faceType, part);
    if (m_subStep == 0) {
        for (const CreditAdjust& a : step.adjust) {
            if (a.part < 0)
                break;
            if (a.part == kEffects) {
                // No later step resets these here, so the effects stay until another entry sets
                // them: those of step 3 still hold during step 4.
                face.effects[0] = a.dx;
                face.effects[1] = a.dy;
                face.effects[2] = a.shape;
                continue;
            }
            montage.MovePart(a.part, a.dx, a.dy);
            if (a.shape >= 0)
                montage.ApplyPartShape(a.part, a.shape);
        }
        // The caption is written only on the tick that completes the face; on other ticks the
        // caller's string is untouched. Step 15 uses string 22915.
        caption = vx::LoadStringOrEmpty(kCaptionFirst + UINT(m_step));
    }
    --m_subStep;
    return TRUE;
}

BOOL MontageCreditsWanted(const MontageFace& face, UINT keys)
{
    // Both edges must be below 5, and negative ones count too; a box at exactly 5 does not.
    const RECT& glasses = face.boxes[VX_PART_EYEGLASSES];
    return (keys & MK_SHIFT) && glasses.left < 5 && glasses.top < 5;
}
