// Fonts of a text object: font changes from a panel or a font status reach the runs of the
// selection or of the whole text; a run with far-east characters keeps a face that shows them.
#include "vx/base/codepage.h"
#include "vx/document/layoutpage.h"
#include "vx/document/vxdoc.h"
#include "vx/objects/symbolobj.h"
#include "vx/document/fontobj.h"
#include "vx/text/font.h"
#include "vx/textobj/textobj.h"
#include "vx/ui/res.h"

#include <algorithm>

namespace {

CVxString* Run(CObList& list, POSITION pos) { return static_cast<CVxString*>(list.GetAt(pos)); }

// Italic is bit 1 and bold is bit 2, the form in which SetFace takes the style here, so a bold
// italic font gives 3 and a plain one 0.
int StyleBits(const CVxFontInfo& f) { return (f.IsItalic() ? 1 : 0) | (f.IsBold() ? 2 : 0); }

bool IsThaiUnit(WCHAR c) { return (c >= 0x0E01 && c <= 0x0E3A) || (c >= 0x0E3F && c <= 0x0E5B); }

} // namespace

// Changes a copy of the run's font and hands it back in one SetFont call. An attribute whose bit
// is missing from items keeps the run's own value, so one call can serve runs of mixed fonts.
void CTextObj::ApplyStatusToRun(CVxString* run, const CFontStatus& status, int items)
{
    CVxFontInfo f = run->m_font;
    if (items & VX_FONTSTATUS_FACE) {
        // The new face is tried on a copy because its multi-byte kind can be asked only after
        // SetFace. If the face is refused, f is still untouched and the other items go on from it.
        CVxFontInfo probe = f;
        probe.SetFace(status.m_face, StyleBits(f));
        // A run of far-east characters in a multi-byte face keeps it against a face without.
        const bool keep = probe.GetMultiByteKind() == 0 && f.GetMultiByteKind() != 0 && run->HasFarEastChars();
        if (!keep) {
            // The run's own character width is put back after the face is taken over, so a
            // condensed or widened run keeps its width whatever SetFace did to the probe.
            const LONG width = f.m_logFont.lfWidth;
            f = probe;
            f.m_logFont.lfWidth = width;
        }
    }
    if (items & VX_FONTSTATUS_STYLE) {
        // Setting the face the run already has, with other style bits, changes the style alone.
        // The flags come from the object's font, not from the status.
        f.SetFace(f.GetFaceName(), status.m_style);
        f.m_flags = m_font.m_flags;
    }
    if (items & VX_FONTSTATUS_SIZE)
        StepFontSize(f, status.m_size);
    if (items & VX_FONTSTATUS_EFFECT)
        f.m_effect = status.m_effect;
    if (items & VX_FONTSTATUS_UNDERLINE)
        f.m_underline = status.m_underline;
    if (items & VX_FONTSTATUS_STRIKEOUT)
        f.m_strikeout = status.m_strikeout;
    if (items & VX_FONTSTATUS_COLOR)
        f.m_textColor = status.m_textColor;
    run->SetFont(f, items);
}

// Gives a run the whole object font, except where far-east characters would lose a multi-byte face
// to one without. Such a run keeps its face, style and colour and takes over size, effect,
// underline and strikeout.
void CTextObj::ApplyObjectFontToRun(CVxString* run)
{
    if (m_font.GetMultiByteKind() == 0 && run->m_font.GetMultiByteKind() != 0 && run->HasFarEastChars()) {
        CVxFontInfo f = run->m_font;
        f.SetPoint(m_font.m_size, f.m_orgSize);
        f.m_effect = m_font.m_effect;
        f.m_underline = m_font.m_underline;
        f.m_strikeout = m_font.m_strikeout;
        run->SetFont(f, -1);
    } else {
        run->SetFont(m_font, -1);
    }
}

// Applies a panel or status change to the selected runs while editing, or to the whole text
// otherwise. With a CFontStatus as source the named items change; with any other source, or none,
// each run takes the object's font. An editing caret without a selection changes nothing.
void CTextObj::ApplyFontToRange(UINT mask, int items, CObject* source)
{
    if (m_textLength == 0)
        return;
    if (m_selectionLink) {
        m_selStart = std::clamp(m_selectionLink[0], 0, m_textLength);
        m_selEnd = std::clamp(m_selectionLink[1], 0, m_textLength);
    }
    int from = 0, to = m_textLength;
    if (m_editing) {
        if (m_selStart == m_selEnd)
            return;
        from = std::min(m_selStart, m_selEnd);
        to = std::max(m_selStart, m_selEnd);
    }
    // A negative size means that none has been set yet; 240 tenths of a point, or 24 points,
    // stands in before the font reaches a run.
    if (m_font.m_size < 0)
        m_font.SetPoint(240);
    // Cutting at both ends leaves each run wholly inside or outside the range, so the loop can
    // decide by the run's start alone. The range 3 to 7 in a run of ten characters gives runs of
    // 3, 4 and 3.
    SplitRunAt(from, -1);
    SplitRunAt(to, -1);
    auto* status = DYNAMIC_DOWNCAST(CFontStatus, source);
    int index = 0;
    for (POSITION pos = m_runs.GetHeadPosition(); pos;) {
        CVxString* run = Run(m_runs, pos);
        m_runs.GetNext(pos);
        const int len = int(run->GetSize());
        const int start = index;
        index += len;
        if (start < from || start >= to)
            continue;
        // A nested text object gets the change as a panel change of its own, with an empty item
        // set widened to all items. A layout change that includes the vertical item is not passed
        // down.
        if (auto* inner = dynamic_cast<CTextObj*>(run->m_pInner))
            if (!((mask & VX_TEXT_PART_LAYOUT) && (items & VX_TEXTITEM_VERTICAL)))
                inner->ApplyPanel(mask, items ? items : -1, source);
        if (mask & VX_TEXT_PART_FONT) {
            if (status)
                ApplyStatusToRun(run, *status, items);
            else
                ApplyObjectFontToRun(run);
        }
        if (mask & VX_TEXT_PART_LAYOUT)
            run->SetLayoutOption(m_charSpace);
        if (mask & 8)
            run->TakeBackColor(this);
    }
    if (m_selectionLink) {
        m_selectionLink[0] = m_selStart;
        m_selectionLink[1] = m_selEnd;
    }
}

// The first run speaks for the text. Without runs the panel is read into m_font first, so the call
// then changes the object's own font as well as the result.
void CTextObj::GetCurrentFont(CVxFontInfo& out)
{
    if (!m_runs.IsEmpty()) {
        out = Run(m_runs, m_runs.GetHeadPosition())->m_font;
        return;
    }
    GetFontPanel()->GetFontInfo(m_font);
    out = m_font;
}

void CTextObj::ApplyFontSubstitutes(const CString& faceList)
{
    // Empty names between bars are dropped, so "A||B" gives A and B. The last name needs no bar
    // after it, because the end of the list counts as one.
    std::vector<CString> names;
    int start = 0;
    while (start <= faceList.GetLength()) {
        int bar = faceList.Find(u'|', start);
        if (bar < 0)
            bar = faceList.GetLength();
        if (bar > start)
            names.push_back(faceList.Mid(start, bar - start));
        start = bar + 1;
    }
    // In the installed list's order: the last installed face named wins.
    const BOOL editing = m_editing;
    // ApplyFontToRange would keep to the selection while editing is on. Turning it off for the
    // loop makes each substitute reach the whole text, and the old state is put back afterwards.
    m_editing = FALSE;
    for (const CVxFontInfo& installed : vx::InstalledFontList())
        for (const CString& name : names)
            if (name == installed.GetFaceName()) {
                CFontStatus status;
                status.m_face = name;
                ApplyFontToRange(VX_TEXT_PART_FONT, VX_FONTSTATUS_FACE, &status);
            }
    m_editing = editing;
}

void CTextObj::SetAllRunsFont(CDC* dc, const CVxFontInfo& font)
{
    for (POSITION pos = m_runs.GetHeadPosition(); pos;) {
        CVxString* run = Run(m_runs, pos);
        m_runs.GetNext(pos);
        run->SetFont(font, -1);
        run->CalcMetrics(dc, FALSE);
    }
}

// Works for a text of exactly one run; otherwise it returns FALSE and leaves the target alone. The
// vertical flag is lowered just for the measuring when the caller wants horizontal metrics, and
// the run keeps the metrics measured here.
BOOL CTextObj::MeasureSingleRun(CVxString& target, BOOL keepVertical)
{
    if (m_runs.GetCount() != 1)
        return FALSE;
    CVxString* run = Run(m_runs, m_runs.GetHeadPosition());
    const BOOL vertical = run->m_bVertical;
    if (!keepVertical)
        run->m_bVertical = FALSE;
    run->CalcMetrics(nullptr, FALSE);
    target.m_cx = run->m_cx;
    target.m_cy = run->m_cy;
    target.m_nAscent = run->m_nAscent;
    target.m_nInkLeft = run->m_nInkLeft;
    target.m_nInkRight = run->m_nInkRight;
    run->m_bVertical = vertical;
    return TRUE;
}

void CTextObj::MarkRunsEmbedded(BOOL flag)
{
    for (POSITION pos = m_runs.GetHeadPosition(); pos;) {
        CVxString* run = Run(m_runs, pos);
        m_runs.GetNext(pos);
        run->m_bEmbedded = flag;
        run->m_bInnerDirty = TRUE;
    }
}

void CTextObj::SetScriptFaces(const CString& multiByteFace, const CString& singleByteFace)
{
    const CVxFontInfo* multi = nullptr;
    const CVxFontInfo* single = nullptr;
    const CVxFontInfo* fallback = nullptr;
    const CString defaultFace = [] {
        CString face = vx::LoadStringOrEmpty(3304);
        return face.IsEmpty() ? CString(u"Arial") : face;
    }();
    for (const CVxFontInfo& f : vx::InstalledFontList()) {
        if (!multi && f.GetFaceName() == multiByteFace)
            multi = &f;
        if (!single && f.GetFaceName() == singleByteFace)
            single = &f;
        if (!fallback && f.GetFaceName() == defaultFace)
            fallback = &f;
    }
    // The default face stands in for a missing multi-byte face alone. A missing single-byte face
    // stays null, and take then clears the face name.
    if (!multi)
        multi = fallback;
    auto take = [](CVxFontInfo& font, const CVxFontInfo* face) {
        if (face) {
            vx::SetFaceName(font.m_logFont, std::u16string(face->GetFaceName().GetString()));
            font.m_logFont.lfCharSet = face->m_logFont.lfCharSet;
        } else {
            font.m_logFont.lfFaceName[0] = 0;
        }
        font.m_logFont.lfWidth = 0;
    };
    for (POSITION pos = m_runs.GetHeadPosition(); pos;) {
        CVxString* run = Run(m_runs, pos);
        m_runs.GetNext(pos);
        take(run->m_font, run->HasFarEastChars() ? multi : single);
    }
    take(m_font, single);
}

void CTextObj::ApplyDefaultFaces(CString multiByteFace, CString singleByteFace)
{
    SetScriptFaces(multiByteFace, singleByteFace);
}

void CTextObj::ApplyFaceFromList(CString faceList) { ApplyFontSubstitutes(faceList); }

void CTextObj::SyncFontAtCaret(BOOL toPanel)
{
    if (m_selectionLink)
        m_caretPos = std::clamp(m_selectionLink[2], 0, m_textLength);
    if (!m_nullBlock && !m_runs.IsEmpty()) {
        // The character before the caret decides, as typing continues its font; at the start of
        // the text the first character does. A symbol passes on its size alone.
        const CVxString* run = GetRunAt(std::max(m_caretPos - 1, 0));
        if (run && run->m_pInner && run->m_pInner->IsKindOf(RUNTIME_CLASS(CSymbolObj)))
            m_font.SetPoint(run->m_font.m_size, m_font.m_orgSize);
        else if (run)
            CFontObj::SetFontSettings(run->m_font);
    }
    if (toPanel)
        GetFontPanel()->SetFontInfo(m_font);
    NotifyFontStatus();
    NotifyTextStatus();
}

void CTextObj::EnsureMultiByteFont()
{
    if (m_font.GetMultiByteKind() != 0)
        return;
    // Width, slant and weight outlive the exchange of the font, so typing goes on in the same
    // style with a face that has the characters.
    const LOGFONTW old = m_font.m_logFont;
    CVxFontInfo farEast;
    GetFarEastFontSettings(farEast);
    if (farEast.GetMultiByteKind() != 0)
        m_font = farEast;
    else
        m_font.SelectUnicodeFallbackFace();
    m_font.m_logFont.lfWidth = old.lfWidth;
    m_font.m_logFont.lfItalic = old.lfItalic;
    m_font.m_logFont.lfWeight = old.lfWeight;
    GetFontPanel()->SetFontInfo(m_font);
}

void CTextObj::UseComplexScriptFont()
{
    if (!vx::RightToLeftScriptFlag() || m_font.IsComplexScript())
        return;
    const LOGFONTW old = m_font.m_logFont;
    m_font = m_fontComplex;
    m_font.m_logFont.lfWidth = old.lfWidth;
    m_font.m_logFont.lfItalic = old.lfItalic;
    m_font.m_logFont.lfWeight = old.lfWeight;
    GetFontPanel()->SetFontInfo(m_font);
}

void CTextObj::FitFontToTape(int limit)
{
    if (!m_document || !m_document->GetActivePage())
        return;
    RECT drawing{};
    m_document->CalcSheetRect(nullptr, &drawing, TRUE);
    const CLayoutSheet& sheet = m_document->GetActivePage()->m_sheet;
    // Across the tape: the width of a portrait sheet, the height of a landscape one.
    int extent = sheet.m_orientation == 1 ? std::abs(int(drawing.right - drawing.left))
                                          : std::abs(int(drawing.bottom - drawing.top));
    if (limit > 0)
        extent = std::min(extent, limit);
    int size = extent;
    if (m_textLength == 0 && m_control == VX_AUTOLEN && extent > 0) {
        // The character body, not the cell, fills the tape.
        LOGFONTW lf = m_font.m_logFont;
        lf.lfHeight = -extent;
        lf.lfWidth = 0;
        if (auto f = vx::Font::Get(lf)) {
            const TEXTMETRICW& tm = f->GetTextMetrics();
            // With an extent of 240, a cell of 300 and an internal leading of 60, the size becomes
            // 240 * 240 / 300 = 192, at which the whole cell measures 240 again.
            if (tm.tmHeight > 0)
                size = int(double(extent) * (tm.tmHeight - tm.tmInternalLeading) / tm.tmHeight);
        }
    }
    m_font.SetPoint(size, m_font.m_orgSize);
    // The fitted size also becomes the starting size, which the shrinking layouts use as their
    // upper bound.
    m_orgPoint = m_font.m_size;
}

BOOL CTextObj::RefreshFont()
{
    CString face;
    if (!ChooseThaiFace(face))
        return FALSE;
    m_font.SetFace(face, StyleBits(m_font));
    // The runs stay as they are (the text is not set again) and take the face alone.
    CFontStatus status;
    status.m_face = face;
    for (POSITION pos = m_runs.GetHeadPosition(); pos;) {
        CVxString* run = Run(m_runs, pos);
        m_runs.GetNext(pos);
        // Going through ApplyStatusToRun keeps its far-east rule in force: a run that needs its
        // multi-byte face does not lose it here.
        ApplyStatusToRun(run, status, VX_FONTSTATUS_FACE);
    }
    RecalcLayout(1, 1, 0);
    Invalidate(nullptr);
    return TRUE;
}

// Starts from the panel's import font and takes style, face and size from the element where the
// panel's automatic flags allow it. Underline, strikeout and colour come from the element in any
// case.
BOOL CTextObj::TakeHtmlFont(const CHtmlTextElement& element)
{
    CFontPanel* panel = GetFontPanel();
    CVxFontInfo font;
    panel->GetImportFont(font);
    const bool autoAll = panel->m_autoMode != 0;
    if (autoAll || panel->m_autoStyle) {
        font.m_logFont.lfItalic = element.italic ? 255 : 0;
        font.m_logFont.lfWeight = element.bold ? 700 : 400;
    }
    if ((autoAll || panel->m_autoFont) && !element.face.IsEmpty())
        font.SetFace(element.face, StyleBits(font));
    font.ResolveFace();
    int size = font.m_size;
    if (autoAll || panel->m_autoSize)
        size = int(element.pointSize * 10);
    // Sizes are tenths of a point, and the cap of 120 is applied last, so it wins over a larger
    // panel minimum. An element of 18 points gives 180 and ends at 120.
    size = std::min(std::max(size, panel->m_minimumPoint), 120);
    font.SetPoint(size, size);
    font.m_logFont.lfWidth = 0;
    font.m_underline = element.underline ? 1 : 0;
    font.m_strikeout = element.strikeout ? 1 : 0;
    font.m_effect = VX_NOEFFECT;
    // A text in the paper's colour would vanish: it takes the inverse.
    COLORREF color = element.color & 0xFFFFFF;
    if (m_document)
        if (CLayoutPage* page = m_document->GetActivePage())
            if (color == (page->m_sheet.m_paperColor & 0xFFFFFF))
                color = ~color & 0xFFFFFF;
    font.m_textColor = color;
    m_font = font;
    panel->SetFontInfo(font);
    if (font.GetMultiByteKind() != 0)
        m_fontMultiByte = font;
    CVxObj::SetColor(1, color);
    return TRUE;
}
