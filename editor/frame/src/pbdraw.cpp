/*
 * Shows the fill and line of the selected objects in up to four combo boxes and applies a choice
 * to the whole selection. FillCombos offers what the active page's medium allows, ReadSelection
 * loads m_brush, m_pen and the flags telling whether the objects agree, and DoDataExchange moves
 * these to and from the combos. A choice runs the other way: the handler saves the combos into the
 * members, an Apply method records undo and changes the objects, and the document is marked
 * modified. Members must be saved before an Apply method runs.
 */
#include "vx/frame/pbdraw.h"

#include "vx/document/layoutpage.h"
#include "vx/document/propsheetobj.h"
#include "vx/document/undo.h"
#include "vx/document/vxdoc.h"
#include "vx/document/vxobj.h"
#include "vx/objects/tableobj.h"
#include "vx/printer/vxprinter.h"
#include "vx/textobj/textobj.h"
#include "vx/ui/cmdui.h"
#include "vx/view/vxview.h"

#include <algorithm>
#include <iterator>

namespace {

constexpr int kWidths[] = {1, 2, 3, 4, 6, 9, 12, 18, 24};
constexpr int kPenStyles[] = {PS_NULL, PS_INSIDEFRAME, PS_DASH, PS_DOT, PS_DASHDOT, PS_DASHDOTDOT};
// The textures restricted stamp media still offer.
constexpr int kStampTextures[] = {0, 1, 3, 5, 6, 7, 9, 10, 12, 15, 17};
constexpr UINT kTextureBrush = 5;
constexpr DWORD kMediaFlagsTextures = 0x400;
// The style bits of objects that have a fill and a line.
constexpr UINT kStyleFill = 0x1000;
constexpr UINT kStyleLine = 0x2000;

} // namespace

// One entry is 2.5 pen units, and MulDiv rounds halves up: entry 1 gives 3, entry 4 gives 10,
// entry 9 gives 23.
int vx::PenWidthFromEntry(int entry) { return MulDiv(entry, 10, 4); }

// The way back, rounded and held to 1..24: 3 gives 1, 23 gives 9, and a width of 0 still gives 1.
// Each width in kWidths survives the round trip.
int vx::EntryFromPenWidth(int width) { return std::clamp(MulDiv(width, 4, 10), 1, 24); }

// Returns the selected objects, in selection order, that the document's list still holds. A
// pointer is looked up before anyone follows it, so one left behind by a removed object drops out.
// Without a view, document or list the result is empty.
std::vector<CVxObj*> vx::LiveSelection(CVxView* view)
{
    std::vector<CVxObj*> out;
    CVxDoc* doc = view ? view->GetVxDoc() : nullptr;
    CVxObjList* list = doc ? doc->GetObjectList() : nullptr;
    if (!list)
        return out;
    for (POSITION pos = view->m_selection.GetHeadPosition(); pos;) {
        auto* obj = reinterpret_cast<CVxObj*>(view->m_selection.GetNext(pos));
        if (obj && list->FindObj(obj))
            out.push_back(obj);
    }
    return out;
}

IMPLEMENT_DYNCREATE(CNaviPropDraw, CNaviDlg)

BEGIN_MESSAGE_MAP(CNaviPropDraw, CNaviDlg)
    ON_CBN_SELCHANGE(VX_IDC_DRAW_PATTERN, OnPatternChosen)
    ON_CBN_SELCHANGE(VX_IDC_DRAW_TEXTURE, OnTextureChosen)
    ON_CBN_SELCHANGE(VX_IDC_DRAW_PEN, OnPenChosen)
    ON_CBN_SELCHANGE(VX_IDC_DRAW_WIDTH, OnWidthChosen)
    ON_UPDATE_COMMAND_UI_RANGE(3030, 3034, OnUpdateFill)
    ON_UPDATE_COMMAND_UI_RANGE(3038, 3042, OnUpdateLine)
    ON_MESSAGE(PBM_REFRESH, OnRefreshMsg)
END_MESSAGE_MAP()

CNaviPropDraw::CNaviPropDraw() = default;
CNaviPropDraw::~CNaviPropDraw() = default;

BOOL CNaviPropDraw::OnInitDialog()
{
    SetupTitle(VX_IDC_DRAW_TITLE);
    const std::pair<UINT, CComboBox*> combos[] = {{VX_IDC_DRAW_PATTERN, &m_patternCombo},
                                                  {VX_IDC_DRAW_TEXTURE, &m_textureCombo},
                                                  {VX_IDC_DRAW_PEN, &m_penCombo},
                                                  {VX_IDC_DRAW_WIDTH, &m_widthCombo}};
    // A dialog template may lack some of the combos, and those stay without a window; this is why
    // the code below tests GetSafeHwnd before using one.
    for (auto [id, combo] : combos)
        if (GetDlgItem(int(id)) && !combo->GetSafeHwnd())
            combo->SubclassDlgItem(id, this);
    FillCombos();
    if (GetTemplateId() == VX_IDD_NAVI_PROP_TABLE)
        SetupHeading(VX_IDC_TABLE_HEAD);
    if (GetTemplateId() == VX_IDD_NAVI_PROP_DRAW || GetTemplateId() == VX_IDD_NAVI_PROP_TABLE) {
        SetupHeading(VX_IDC_DRAW_HEAD_FILL);
        SetupHeading(VX_IDC_DRAW_HEAD_LINE);
    }
    CNaviDlg::OnInitDialog();
    return TRUE;
}

// Bit 1 says the sheet is of media kind 10, bit 2 that its flags limit the textures; both together
// give 3. Without a page the word is 0, which restricts nothing.
DWORD CNaviPropDraw::CurrentMediaWord() const
{
    CVxDoc* doc = vx::GetActiveVxDoc();
    CLayoutPage* page = doc ? doc->GetActivePage() : nullptr;
    if (!page)
        return 0;
    DWORD word = page->m_sheet.IsMediaKind10() ? 1 : 0;
    if (page->m_sheet.GetMediaFlags() & kMediaFlagsTextures)
        word |= 2;
    return word;
}

void CNaviPropDraw::FillCombos()
{
    // The texture samples follow the active page's monochrome display.
    CVxDoc* activeDoc = vx::GetActiveVxDoc();
    CLayoutPage* activePage = activeDoc ? activeDoc->GetActivePage() : nullptr;
    g_textureMonochrome = activePage && activePage->m_sheet.m_monochrome ? 1 : 0;
    const DWORD media = CurrentMediaWord();
    // Needs items in all four combos, so a template that lacks one refills the others at every
    // call.
    const bool filled = m_patternCombo.GetSafeHwnd() && m_patternCombo.GetCount() > 0 &&
                        m_textureCombo.GetSafeHwnd() && m_textureCombo.GetCount() > 0 &&
                        m_penCombo.GetSafeHwnd() && m_penCombo.GetCount() > 0 && m_widthCombo.GetSafeHwnd() &&
                        m_widthCombo.GetCount() > 0;
    if (!filled || media != m_mediaWord) {
        m_mediaWord = media;
        // The current values decide what restricted media still offer, so read them first.
        ReadSelection();
        const bool kind10 = (media & 1) != 0;
        // The short texture list needs both bits; the flag alone, word 2, still offers all 21
        // textures.
        const bool fewTextures = (media & 3) == 3;
        // Adds the selection's own value where the restricted list left it out, so that the
        // display step can find it. A value already present is not added twice.
        auto addOwn = [](CVxComboBox& combo, int value) {
            if (combo.FindItemData(DWORD_PTR(value)) < 0)
                combo.AddValueItem(value);
        };
        if (m_patternCombo.GetSafeHwnd()) {
            m_patternCombo.ResetContent();
            // Item 0 is no fill, and item n stands for hatch n - 1, so 60 is hatch 59.
            for (int data = 0; data <= 60; ++data)
                if (!kind10 || data <= 2)
                    m_patternCombo.AddValueItem(data);
            // For example, hatch 7 on kind 10 media adds item 8 to the three standard ones.
            if (kind10 && m_brush.lbStyle == BS_PATTERN && m_brush.lbHatch <= 59)
                addOwn(m_patternCombo, int(m_brush.lbHatch) + 1);
        }
        if (m_textureCombo.GetSafeHwnd()) {
            m_textureCombo.ResetContent();
            for (int data = 0; data <= 20; ++data)
                if (!fewTextures || std::find(std::begin(kStampTextures), std::end(kStampTextures), data) !=
                                        std::end(kStampTextures))
                    m_textureCombo.AddValueItem(data);
            if (fewTextures && m_brush.lbStyle == kTextureBrush && m_brush.lbHatch <= 20)
                addOwn(m_textureCombo, int(m_brush.lbHatch));
        }
        if (m_penCombo.GetSafeHwnd()) {
            m_penCombo.ResetContent();
            for (int style : kPenStyles)
                if (!kind10 || style == PS_NULL || style == PS_INSIDEFRAME)
                    m_penCombo.AddValueItem(style);
            if (kind10)
                addOwn(m_penCombo, int(m_pen.lopnStyle));
        }
        if (m_widthCombo.GetSafeHwnd()) {
            m_widthCombo.ResetContent();
            for (int w : kWidths)
                m_widthCombo.AddValueItem(w);
        }
    } else {
        ReadSelection();
    }
    // Runs DoDataExchange in the showing direction, which needs both the items and the values read
    // above.
    UpdateData(FALSE);
}

// The first object supplies the values, and the others only clear the flag of a property in which
// they differ from it. With nothing selected the flags are TRUE and m_brush and m_pen keep their
// last values.
void CNaviPropDraw::ReadSelection()
{
    m_patternCommon = m_textureCommon = m_styleCommon = m_widthCommon = TRUE;
    bool first = true;
    for (CVxObj* obj : vx::LiveSelection(GetActiveVxView())) {
        const LOGBRUSH brush = obj->GetLogBrush();
        const LOGPEN pen = obj->GetLogPen();
        if (first) {
            m_brush = brush;
            m_pen = pen;
            first = false;
            continue;
        }
        if (!SamePatternBrush(m_brush, brush))
            m_patternCommon = FALSE;
        if (!SameTextureBrush(m_brush, brush))
            m_textureCommon = FALSE;
        if (!SamePenStyle(m_pen, pen))
            m_styleCommon = FALSE;
        if (!SamePenWidth(m_pen, pen))
            m_widthCommon = FALSE;
        // With all four flags cleared, further objects cannot change the result.
        if (!m_patternCommon && !m_textureCommon && !m_styleCommon && !m_widthCommon)
            break;
    }
    m_widthEntry = vx::EntryFromPenWidth(m_pen.lopnWidth.x);
}

void CNaviPropDraw::DoDataExchange(CDataExchange* pDX)
{
    CNaviDlg::DoDataExchange(pDX);
    if (!pDX->m_bSaveAndValidate) {
        // Differing objects show no selection. A brush that is no pattern, or a pattern missing
        // from the list, shows the first item, because max turns a failed search's -1 into 0.
        if (m_patternCombo.GetSafeHwnd())
            m_patternCombo.SetCurSel(
                m_patternCommon
                    ? std::max(m_brush.lbStyle == BS_PATTERN ? m_patternCombo.FindItemData(m_brush.lbHatch + 1) : 0, 0)
                    : -1);
        if (m_textureCombo.GetSafeHwnd())
            m_textureCombo.SetCurSel(
                m_textureCommon
                    ? std::max(m_brush.lbStyle == kTextureBrush ? m_textureCombo.FindItemData(m_brush.lbHatch) : 0, 0)
                    : -1);
        if (m_penCombo.GetSafeHwnd())
            m_penCombo.SetCurSel(m_styleCommon ? std::max(m_penCombo.FindItemData(m_pen.lopnStyle), 0) : -1);
        // Here a failed search is kept: a pen width of 13 gives entry 5, which is not in kWidths,
        // so the combo shows nothing instead of a wrong width.
        if (m_widthCombo.GetSafeHwnd())
            m_widthCombo.SetCurSel(m_widthCommon ? m_widthCombo.FindItemData(DWORD_PTR(m_widthEntry)) : -1);
        return;
    }
    // Item 0 becomes BS_NULL and item 8 becomes pattern hatch 7. A combo without a selection
    // leaves the brush as it was read.
    if (m_patternCombo.GetSafeHwnd() && m_patternCombo.GetCurSel() >= 0) {
        const int data = int(m_patternCombo.SelectedData(0));
        m_brush.lbStyle = data == 0 ? BS_NULL : BS_PATTERN;
        m_brush.lbHatch = ULONG_PTR(data == 0 ? 0 : data - 1);
    }
    // Tests > 0, not >= 0: the first texture item means none and must not overwrite the pattern
    // stored just above. Any other texture wins over the pattern.
    if (m_textureCombo.GetSafeHwnd() && m_textureCombo.GetCurSel() > 0) {
        m_brush.lbStyle = kTextureBrush;
        m_brush.lbHatch = ULONG_PTR(m_textureCombo.SelectedData(0));
    }
    if (m_penCombo.GetSafeHwnd() && m_penCombo.GetCurSel() >= 0)
        m_pen.lopnStyle = UINT(m_penCombo.SelectedData(PS_INSIDEFRAME));
    if (m_widthCombo.GetSafeHwnd() && m_widthCombo.GetCurSel() >= 0)
        m_widthEntry = std::clamp(int(m_widthCombo.SelectedData(1)), 1, 24);
}

// Called before the object is altered. The first object of a loop passes VX_UNDO_STEP_PAGE and the
// rest pass 0; clearing first here spares the callers from doing it.
void CNaviPropDraw::RecordChange(CVxObj* obj, BOOL& first)
{
    CVxDoc* doc = vx::GetActiveVxDoc();
    if (!doc)
        return;
    doc->RecordUndo(obj, VX_UNDO_CHANGED, first ? VX_UNDO_STEP_PAGE : 0);
    first = FALSE;
}

void CNaviPropDraw::ApplyBrush()
{
    CVxView* view = GetActiveVxView();
    BOOL first = TRUE;
    for (CVxObj* obj : vx::LiveSelection(view)) {
        RecordChange(obj, first);
        // The fill takes the page's pattern or texture; each object keeps its own colour.
        obj->SetLogBrush(m_brush.lbStyle, obj->GetLogBrush().lbColor, m_brush.lbHatch);
        obj->Invalidate(view);
    }
}

void CNaviPropDraw::ApplyLineStyle()
{
    CVxView* view = GetActiveVxView();
    BOOL first = TRUE;
    for (CVxObj* obj : vx::LiveSelection(view)) {
        RecordChange(obj, first);
        const LOGPEN pen = obj->GetLogPen();
        // Only the style comes from the page; width and colour are the object's own, so differing
        // widths survive a change of style.
        obj->SetLogPen(m_pen.lopnStyle, pen.lopnWidth.x, pen.lopnWidth.y, pen.lopnColor);
        if (auto* text = vx::DynamicDowncast<CTextObj>(obj))
            text->RecalcLayout(0, 1, 0);
        obj->Invalidate(view);
    }
}

void CNaviPropDraw::ApplyLineWidth()
{
    CVxView* view = GetActiveVxView();
    const int width = vx::PenWidthFromEntry(m_widthEntry);
    BOOL first = TRUE;
    for (CVxObj* obj : vx::LiveSelection(view)) {
        RecordChange(obj, first);
        const LOGPEN pen = obj->GetLogPen();
        // Both width components get the same value, while style and colour stay the object's own.
        obj->SetLogPen(pen.lopnStyle, width, width, pen.lopnColor);
        if (auto* table = vx::DynamicDowncast<CTableObj>(obj)) {
            table->UpdateLayout(0);
        } else if (auto* text = vx::DynamicDowncast<CTextObj>(obj)) {
            // Invalidated before the new layout and again after it, so that the area the text had
            // and the area it takes are both repainted.
            obj->Invalidate(view);
            text->RecalcLayout(0, 1, 0);
        }
        obj->Invalidate(view);
    }
}

BOOL CNaviPropDraw::SelectionHasFill()
{
    for (CVxObj* obj : vx::LiveSelection(GetActiveVxView()))
        if (obj->HasStyle(kStyleFill))
            return TRUE;
    return FALSE;
}

// A table selected alone is judged by its current cell: the line controls are on only while it has
// none. In a larger selection it counts by its style bit like the other objects.
BOOL CNaviPropDraw::SelectionHasLine()
{
    const std::vector<CVxObj*> selection = vx::LiveSelection(GetActiveVxView());
    if (selection.size() == 1)
        if (auto* table = vx::DynamicDowncast<CTableObj>(selection.front()))
            return table->GetCurrentCell() == nullptr;
    for (CVxObj* obj : selection)
        if (obj->HasStyle(kStyleLine))
            return TRUE;
    return FALSE;
}

void CNaviPropDraw::OnPatternChosen()
{
    // Pattern and texture exclude each other. The texture goes to none before the save, because
    // with pattern 4 chosen and texture 6 still set, DoDataExchange would store the texture.
    if (m_patternCombo.SelectedData(0) != 0 && m_textureCombo.GetSafeHwnd() && m_textureCombo.GetCurSel() != 0)
        m_textureCombo.SetCurSel(std::max(m_textureCombo.FindItemData(0), 0));
    UpdateData(TRUE);
    // One brush now goes to the whole selection, so neither combo counts as differing any more.
    m_patternCommon = m_textureCommon = TRUE;
    ApplyBrush();
    if (CVxDoc* doc = vx::GetActiveVxDoc())
        doc->SetModifiedFlag(TRUE);
}

void CNaviPropDraw::OnTextureChosen()
{
    // The texture would win in the save anyway; the reset keeps the pattern combo from showing a
    // pattern no longer in use.
    if (m_textureCombo.SelectedData(0) != 0 && m_patternCombo.GetSafeHwnd() && m_patternCombo.GetCurSel() != 0)
        m_patternCombo.SetCurSel(std::max(m_patternCombo.FindItemData(0), 0));
    UpdateData(TRUE);
    m_patternCommon = m_textureCommon = TRUE;
    ApplyBrush();
    if (CVxDoc* doc = vx::GetActiveVxDoc())
        doc->SetModifiedFlag(TRUE);
}

void CNaviPropDraw::OnPenChosen()
{
    UpdateData(TRUE);
    // The width's flag is left alone, since objects that differed in width still do.
    m_styleCommon = TRUE;
    ApplyLineStyle();
    if (CVxDoc* doc = vx::GetActiveVxDoc())
        doc->SetModifiedFlag(TRUE);
}

void CNaviPropDraw::OnWidthChosen()
{
    UpdateData(TRUE);
    m_widthCommon = TRUE;
    ApplyLineWidth();
    if (CVxDoc* doc = vx::GetActiveVxDoc())
        doc->SetModifiedFlag(TRUE);
}

void CNaviPropDraw::OnUpdateFill(CCmdUI* cmd) { cmd->Enable(SelectionHasFill()); }

void CNaviPropDraw::OnUpdateLine(CCmdUI* cmd) { cmd->Enable(SelectionHasLine()); }

// Reads the selection again even when the combos keep their items, so the values shown follow the
// view.
LRESULT CNaviPropDraw::OnRefreshMsg(WPARAM, LPARAM)
{
    FillCombos();
    ShowWindow(SW_SHOW);
    return 1;
}
