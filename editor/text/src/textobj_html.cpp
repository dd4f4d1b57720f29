// A text object filled from one text element of pasted HTML.
#include "vx/textobj/textobj.h"
#include "vx/textobj/textpanel.h"

BOOL CTextObj::ImportHtmlElement(const CHtmlTextElement& element)
{
    if (m_lock & VX_LOCK_TEXT)
        return FALSE;
    m_control = VX_LONGTEXT;
    m_autoLF = TRUE;
    m_shrink = FALSE;
    m_avoidImage = FALSE;
    m_vertical = FALSE;
    m_verticalAlignment = VX_VALIGN_TOP;
    m_angle = 0;
    // The alignments an element can ask for; anything else is justified.
    switch (element.alignment) {
    case 0: m_horizontalAlignment = VX_HALIGN_LEFT; break;
    case 1: m_horizontalAlignment = VX_HALIGN_RIGHT; break;
    case 2: m_horizontalAlignment = VX_HALIGN_CENTER; break;
    default: m_horizontalAlignment = VX_HALIGN_JUSTIFY; break;
    }
    TakeHtmlFont(element);
    // The runs take the element's font, not the one the object had before.
    DeleteRuns();
    SyncPlainText();
    SetText(GetHtmlElementText(element));
    RecalcLayout(1, 0, 3);
    // The frame takes in all that was laid out.
    if (m_textLength > 0) {
        CRect frame(m_rect);
        frame.NormalizeRect();
        CRect laid(m_textRect);
        laid.NormalizeRect();
        const int margin = GetInnerMargin();
        laid.InflateRect(margin, margin);
        frame.UnionRect(&frame, &laid);
        m_rect = frame;
    }
    return m_textLength > 0;
}
