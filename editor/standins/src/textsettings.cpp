// Stand-ins of the text module for the document's text command: the text-layout settings and
// their panel, the settings sheet hook and the status notices to the property bars.
#include "vx/document/undo.h"
#include "vx/document/vxdoc.h"
#include "vx/standins/frameservices.h"
#include "vx/standins/graphicservices.h"
#include "vx/standins/textservices.h"
#include "vx/standins/viewservices.h"

#include <vector>

IMPLEMENT_DYNCREATE(CTextStatus, CObject)
IMPLEMENT_DYNCREATE(CTextPanel, CVxPanel)

namespace {

vx::TextSettingsDialog& SettingsDialog()
{
    // A local static is built at first use, so the dialog can be set from another file's static
    // initializer. Until it is set it is empty, which EditTextSettings tests for.
    static vx::TextSettingsDialog dialog;
    return dialog;
}

} // namespace

namespace vx {
void SetTextSettingsDialog(TextSettingsDialog dialog) { SettingsDialog() = std::move(dialog); }
} // namespace vx

// Finds the panel by its exact class or creates it on first demand, so callers need no null check.
// Defaults are loaded before the panel is added, so that a later lookup cannot find it unfilled.
CTextPanel* GetTextPanel()
{
    if (auto* panel = static_cast<CTextPanel*>(vx::FindPanelExact(RUNTIME_CLASS(CTextPanel))))
        return panel;
    auto* panel = new CTextPanel;
    panel->LoadDefaults();
    vx::AddPanel(panel);
    return panel;
}

CFontStatus& SharedFontStatus()
{
    // One object serves all callers and lives until the program ends, because the status message
    // carries its address. Each notice overwrites the previous values.
    static CFontStatus status;
    return status;
}

UINT CTextObj::EditTextSettings(UINT commandId)
{
    // With no dialog installed the result is 0, meaning no part changed.
    const vx::TextSettingsDialog& dialog = SettingsDialog();
    if (!dialog)
        return 0;
    UINT pages = 0;
    // Command 900 shows the layout page and 57696 the font page; an object with a document gets
    // both. For command 900 without a document, a dialog that reports both parts has its answer
    // cut down to the layout part.
    if (commandId == 900 || m_document)
        pages |= VX_TEXT_PART_LAYOUT;
    if (commandId == 57696 || m_document)
        pages |= VX_TEXT_PART_FONT;
    // Only the pages shown can report changes.
    return dialog(*this, commandId) & pages;
}

// Splits the mask: the layout bit is served here from a text panel, and the remaining bits go to
// the base class. The result is TRUE if either part was loaded.
BOOL CTextObj::LoadStyleFromPanel(UINT mask, int parts, CVxPanel* panel)
{
    BOOL result = FALSE;
    if (mask & VX_TEXT_PART_LAYOUT) {
        // A given panel of another class yields null, so the layout is skipped rather than taken
        // from the shared panel. Only a null argument selects the shared one.
        CTextPanel* text = panel ? DYNAMIC_DOWNCAST(CTextPanel, panel) : GetTextPanel();
        if (text) {
            // The old direction must be read before the layout is overwritten. On a change, width
            // and height swap around the fixed top left corner: 0, 0, 2160, 720 becomes 0, 0, 720,
            // 2160.
            const BOOL wasVertical = m_layout.vertical;
            m_layout = text->m_layout;
            // Turning the writing direction turns the frame.
            if (wasVertical != m_layout.vertical)
                m_rect = RECT{m_rect.left, m_rect.top, m_rect.left + (m_rect.bottom - m_rect.top),
                              m_rect.top + (m_rect.right - m_rect.left)};
            result = TRUE;
        }
    }
    // The font part comes from the font panel when the given one is the text panel.
    if (panel && panel->IsKindOf(RUNTIME_CLASS(CTextPanel)))
        panel = nullptr;
    if (mask & ~VX_TEXT_PART_LAYOUT)
        result = CFontObj::LoadStyleFromPanel(mask & ~VX_TEXT_PART_LAYOUT, parts, panel) || result;
    return result;
}

// Mirrors LoadStyleFromPanel with the same split of mask and panel, but writes to the panel and
// leaves the object's frame untouched.
BOOL CTextObj::SaveStyleToPanel(UINT mask, int parts, CVxPanel* panel)
{
    BOOL result = FALSE;
    if (mask & VX_TEXT_PART_LAYOUT) {
        CTextPanel* text = panel ? DYNAMIC_DOWNCAST(CTextPanel, panel) : GetTextPanel();
        if (text) {
            text->m_layout = m_layout;
            result = TRUE;
        }
    }
    if (panel && panel->IsKindOf(RUNTIME_CLASS(CTextPanel)))
        panel = nullptr;
    if (mask & ~VX_TEXT_PART_LAYOUT)
        result = CFontObj::SaveStyleToPanel(mask & ~VX_TEXT_PART_LAYOUT, parts, panel) || result;
    return result;
}

void CTextObj::NotifyFontStatus()
{
    CFontStatus& status = SharedFontStatus();
    status.m_face = m_font.GetFaceName();
    // Italic is bit 1 and bold is bit 2, so bold italic gives 3.
    status.m_style = (m_font.IsItalic() ? 1 : 0) | (m_font.IsBold() ? 2 : 0);
    status.m_size = m_font.m_size;
    status.m_effect = m_font.m_effect;
    status.m_strikeout = m_font.m_strikeout;
    status.m_underline = m_font.m_underline;
    status.m_textColor = m_font.m_textColor;
    if (IVxFrameServices* frame = vx::FrameServices())
        frame->PostToPropertyBars(VXM_FONT_STATUS, WPARAM(-1), reinterpret_cast<LPARAM>(&status));
}

void CTextObj::NotifyTextStatus()
{
    CTextPanel* panel = GetTextPanel();
    // The layout goes into the panel's status member, not into the m_layout that
    // LoadStyleFromPanel reads, so a notice does not alter the style waiting in the panel. The
    // message points into the panel, which must outlive its handling.
    panel->m_status.m_layout = m_layout;
    if (IVxFrameServices* frame = vx::FrameServices())
        frame->PostToPropertyBars(VXM_TEXT_STATUS, WPARAM(-1), reinterpret_cast<LPARAM>(&panel->m_status));
}

// ---- the view's part -------------------------------------------------------------------

namespace {

// The text parts of a view mask (-1: all of them).
UINT TextParts(UINT mask) { return mask == UINT(-1) ? VX_TEXT_PART_ALL : (mask & VX_TEXT_PART_ALL); }

void ApplyToText(CVxDoc* doc, CVxObj* obj, int* code, UINT mask, int part, CVxPanel* panel)
{
    // Undo is recorded before the load, while the object still has its old style. Without a
    // document the style is still applied, but with no undo record or modified flag.
    if (doc)
        doc->RecordUndoInPendingStep(obj, VX_UNDO_CHANGED, code);
    if (obj->LoadStyleFromPanel(TextParts(mask), part, panel)) {
        obj->Invalidate(nullptr);
        if (doc)
            doc->SetModifiedFlag(TRUE);
    }
}

} // namespace

int CVxView::ApplyTextStyleToEditedText(UINT mask, int part, CVxPanel* panel)
{
    auto* text = DYNAMIC_DOWNCAST(CTextObj, m_selectText.m_pTextObj);
    // Needs an active edit of a text object. This mask accepts two bits that the selection version
    // does not, 0x80000000 and 0x8. The result 1 means the request was taken up here, not that a
    // style changed.
    if (!text || !m_selectText.m_bActive || !(mask & 0xF0000308u))
        return 0;
    int code = 405;
    ApplyToText(DYNAMIC_DOWNCAST(CVxDoc, GetDocument()), text, &code, mask, part, panel);
    return 1;
}

int CVxView::ApplyTextStyleToSelection(UINT mask, int part, CVxPanel* panel)
{
    if (!(mask & 0x70000300u))
        return 0;
    auto* doc = DYNAMIC_DOWNCAST(CVxDoc, GetDocument());
    int code = 404;
    // The selection is copied first, so that changes to the list while styles are applied cannot
    // upset the walk.
    std::vector<CVxObj*> selected;
    for (POSITION pos = m_selection.GetHeadPosition(); pos;)
        selected.push_back(reinterpret_cast<CVxObj*>(m_selection.GetNext(pos)));
    for (CVxObj* obj : selected) {
        if (obj->IsKindOf(RUNTIME_CLASS(CTextObj))) {
            ApplyToText(doc, obj, &code, mask, part, panel);
        } else if (auto* table = DYNAMIC_DOWNCAST(CTableObj, obj)) {
            CVxObjList cells;
            // A table is not styled itself; the cells it reports are collected and the text
            // objects among them are styled one by one. Selected objects of other kinds are passed
            // over, yet the result is still 1.
            table->GetRangeRect(cells, nullptr);
            for (POSITION c = cells.GetHeadPosition(); c;)
                if (CVxObj* cell = cells.GetNextObj(c); cell->IsKindOf(RUNTIME_CLASS(CTextObj)))
                    ApplyToText(doc, cell, &code, mask, part, panel);
            cells.RemoveAll();
        }
    }
    return 1;
}
