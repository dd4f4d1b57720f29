// A text object filled from one text element of pasted HTML.
#include "vx/textobj/textobj.h"
#include "vx/objects/bitmapobj.h"
#include "vx/textobj/textpanel.h"

#include <algorithm>

namespace {

bool HasVisibleText(const CString& text)
{
    for (int i = 0; i < text.GetLength(); ++i) {
        const WCHAR c = text[i];
        if (c != u' ' && c != u'\r' && c != u'\n' && c != u'\t' && c != 0x3000)
            return true;
    }
    return false;
}

// Lines end with a lone CR inside the object.
CString ObjectLines(const CString& text)
{
    CString chars;
    for (int i = 0; i < text.GetLength(); ++i) {
        if (text[i] == 0x0D && i + 1 < text.GetLength() && text[i + 1] == 0x0A)
            continue;
        chars += text[i] == 0x0A ? WCHAR(0x0D) : text[i];
    }
    return chars;
}

} // namespace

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
    CString text = GetHtmlElementText(element);
    // The pictures stand between the pieces of the text; one that cannot be fetched or read
    // is left out.
    std::vector<std::pair<int, CBitmapObj*>> pictures;
    for (const CHtmlPicture& p : element.pictures) {
        auto* picture = new CBitmapObj(RECT{0, 0, 0, 0});
        picture->SetDocument(m_document);
        picture->LoadFromUrl(p.address, 0, nullptr);
        if (picture->m_image.empty()) {
            delete picture;
            continue;
        }
        pictures.emplace_back(std::clamp(p.position, 0, text.GetLength()), picture);
    }
    // A link with nothing of its own to show shows where it leads.
    if (!HasVisibleText(text) && pictures.empty() && !element.href.IsEmpty())
        text = element.href;
    TakeHtmlFont(element);
    // The runs take the element's font, not the one the object had before.
    DeleteRuns();
    SyncPlainText();
    SetText(text);
    if (!pictures.empty()) {
        const CVxFontInfo font = m_runs.IsEmpty() ? m_font : static_cast<CVxString*>(m_runs.GetHead())->m_font;
        DeleteRuns();
        auto piece = [&](int from, int to) {
            const CString chars = ObjectLines(text.Mid(from, to - from));
            if (chars.IsEmpty())
                return;
            auto* run = new CVxString(this);
            run->SetFont(font, -1);
            run->Insert(0, chars.GetString(), chars.GetLength());
            AppendRun(run);
        };
        int at = 0;
        for (auto& [position, picture] : pictures) {
            piece(at, std::max(at, position));
            at = std::max(at, position);
            AppendRun(new CVxString(static_cast<CVxObj*>(picture)));
        }
        piece(at, text.GetLength());
        SyncPlainText();
    }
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
    return m_textLength > 0 && HasVisibleText(text);
}
