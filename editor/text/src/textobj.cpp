// The text object's model: construction, fitting codes, presets, copies, the panel and status
// exchange, the text storage with its inner objects, and the tdx section.
#include "vx/textobj/textobj.h"

#include "vx/base/profile.h"
#include "vx/document/docview.h"
#include "vx/document/layoutpage.h"
#include "vx/document/layoutsheet.h"
#include "vx/document/tdxexport.h"
#include "vx/document/vxdoc.h"
#include "vx/objects/bitmapobj.h"
#include "vx/document/frameservices.h"
#include "vx/document/fontobj.h"
#include "vx/objects/datetimeobj.h"
#include "vx/ui/res.h"

#include <algorithm>

// VERSIONABLE_SCHEMA lets the reading code see the stored schema number instead of having the
// archive reject one that differs.
IMPLEMENT_SERIAL(CTextObj, CFontObj, VERSIONABLE_SCHEMA | 1)

CAreaInfo& CAreaInfo::operator=(const CAreaInfo& o)
{
    if (this == &o)
        return *this;
    // Copied field by field because the array of gaps needs Copy(). A field added to the type must
    // be added here too, or copies lose it.
    inkLeft = o.inkLeft;
    inkRight = o.inkRight;
    advance = o.advance;
    length = o.length;
    gapCount = o.gapCount;
    charCount = o.charCount;
    wordGaps.Copy(o.wordGaps);
    leadSpaceWidth = o.leadSpaceWidth;
    leadSpaceCount = o.leadSpaceCount;
    trailSpaceWidth = o.trailSpaceWidth;
    trailSpaceCount = o.trailSpaceCount;
    firstTrailIndex = o.firstTrailIndex;
    cutSpaceCount = o.cutSpaceCount;
    cutSpaceWidth = o.cutSpaceWidth;
    return *this;
}

CLineInfo& CLineInfo::operator=(const CLineInfo& o)
{
    if (this == &o)
        return *this;
    // As with CAreaInfo, a new field must be added to this list by hand.
    ascent = o.ascent;
    descent = o.descent;
    areas.Copy(o.areas);
    leading = o.leading;
    return *this;
}

namespace {

// Holds the function that shows the settings dialog. While it is empty, EditTextSettings falls
// back to the property sheet.
vx::TextSettingsDialog& SettingsDialog()
{
    static vx::TextSettingsDialog dialog;
    return dialog;
}

// The cast is not checked, so the run lists may hold nothing but CVxString objects, and pos must
// point at a node.
CVxString* RunOf(CObList& list, POSITION pos) { return static_cast<CVxString*>(list.GetAt(pos)); }
const CVxString* RunOf(const CObList& list, POSITION pos) { return static_cast<const CVxString*>(list.GetAt(pos)); }

// Full-width bounds used by numbering: digits 0 and 9, small a and z, capital A and Z, space.
WCHAR g_fullWidth[7];

void FillFullWidthTable()
{
    // The initialiser of the static runs once, at the first text object, so later objects pay
    // nothing for the call in Init.
    static const bool done = [] {
        const WCHAR table[7] = {0xFF10, 0xFF19, 0xFF41, 0xFF5A, 0xFF21, 0xFF3A, 0x3000};
        std::copy(table, table + 7, g_fullWidth);
        return true;
    }();
    (void)done;
}

} // namespace

namespace vx {
void SetTextSettingsDialog(TextSettingsDialog dialog) { SettingsDialog() = std::move(dialog); }
} // namespace vx

// A single status with the lifetime of the program: NotifyFontStatus posts its address, and the
// receiver reads it after the sender has returned. What it then sees are the latest values
// written.
CFontStatus& SharedFontStatus()
{
    static CFontStatus status;
    return status;
}

// ---- construction -----------------------------------------------------------------------

CTextObj::CTextObj()
{
    Init();
    // An empty text starts with a frame that grows with it, and with the font that the base class
    // gave it.
    m_frameFollowsText = TRUE;
    m_orgPoint = m_font.m_size;
    m_textRect = RECT{};
}

// Builds a text with the current panel settings in the given frame. The fields set after the
// ApplyPanel calls deliberately come last, since those calls would overwrite the fitting flags.
CTextObj::CTextObj(const RECT& r) : CFontObj(r)
{
    Init();
    GetFontPanel()->GetFontInfo(m_font);
    m_textRect = m_rect;
    m_orgPoint = m_font.m_size;
    ApplyPanel(UINT(-1), 0, GetTextPanel());
    ApplyPanel(VX_TEXT_PART_FONT, 0, GetFontPanel());
    ApplyPanel(VX_TEXT_PART_LAYOUT, 0, GetTextPanel());
    m_autoLF = FALSE;
    m_clipFrame = FALSE;
    m_shrink = TRUE;
    m_frameFollowsText = TRUE;
    // Brush style 1 is BS_NULL and pen style 5 is PS_NULL: a new text has neither fill nor border.
    // IsBlankNew tests for exactly these two values.
    m_logBrush.lbStyle = 1;
    m_logPen.lopnStyle = 5;
}

CTextObj::~CTextObj()
{
    DeleteRuns();
}

// m_runs owns the runs, so only this list deletes them. m_displayRuns points at the same objects
// and must be emptied along with it, or it would be left with dangling pointers.
void CTextObj::DeleteRuns()
{
    for (POSITION pos = m_runs.GetHeadPosition(); pos;)
        delete static_cast<CVxString*>(m_runs.GetNext(pos));
    m_runs.RemoveAll();
    // The display list holds the same runs in visual order.
    m_displayRuns.RemoveAll();
}

// Loads the five fitting flags that the text panel holds for a mode. m_control is not touched, so
// a caller sets it as well.
void CTextObj::TakeModeSettings(int mode)
{
    const VxTextFlags f = GetTextPanel()->GetModeSettings(mode);
    m_shrink = f.shrink;
    m_autoLF = f.autoLF;
    m_aspectNormal = f.aspectNormal;
    m_avoidImage = f.avoidImage;
    m_clipFrame = f.clipFrame;
}

// Brings the fields to the state of an empty, free text. It reads the text panel for the mode
// flags, but neither the font nor the frame is set here.
void CTextObj::Init()
{
    FillFullWidthTable();
    m_clickPoint = POINT{-1, -1};
    m_mergeCaption = -1;
    m_draggedFrame = FALSE;
    m_horizontalAlignment = VX_HALIGN_LEFT;
    m_verticalAlignment = VX_VALIGN_CENTER;
    m_inLineAlignment = VX_INLINE_BASELINE;
    m_itemCount = 0;
    m_vertical = FALSE;
    m_combinedChars = FALSE;
    m_fitAlongOnly = FALSE;
    m_inLastColumn = FALSE;
    m_control = VX_FREE;
    TakeModeSettings(VX_FREE);
    m_nullBlock = FALSE;
    m_verticalChangePending = FALSE;
    m_selectionLink = nullptr;
    m_caretPos = m_textLength = m_selStart = m_selEnd = 0;
    m_editing = FALSE;
    m_charSpace = 0;
    m_lineSpace = 0;
    m_widthScale = 10000;
    m_createdByEdit = FALSE;
    m_lock = 0;
}

void CTextObj::GetTypeName(CString& text)
{
    // The name comes from the resources; if that string is empty, the base class supplies one.
    text = vx::LoadStringOrEmpty(14602);
    if (text.IsEmpty())
        CVxObj::GetTypeName(text);
}

CVxPanel* CTextObj::GetPanel() { return GetTextPanel(); }

// Returns those of the asked bits that a text supports: 0x100 comes back as 0x100, while 0x400
// gives 0.
UINT CTextObj::HasStyle(UINT mask) { return mask & 0x333F; }

// ---- fitting codes and presets ----------------------------------------------------------

int CTextObj::GetLegacyControlCode() const
{
    // Folds the mode and its flags into one number. Wrapping is tested before clipping, so a
    // clipped, wrapping frame that does not shrink gives 3, the same number as long text;
    // SetLegacyControlCode tells the two apart by the clip flag.
    switch (m_control) {
    case VX_FIXEDFRAME:
        if (m_autoLF)
            return m_shrink ? 6 : 3;
        if (m_clipFrame)
            return 1;
        return m_aspectNormal ? 2 : 4;
    case VX_LONGTEXT:
        return 3;
    case VX_AUTOLEN:
        return 5;
    case VX_LONGTEXTFIXED:
        return 7;
    default:
        return 0;
    }
}

// Sets the mode and the flags that belong to an old code, the reverse of GetLegacyControlCode.
// m_avoidImage is not part of the code and keeps its value.
void CTextObj::SetLegacyControlCode(int code)
{
    switch (code) {
    case 1:
        m_control = VX_FIXEDFRAME, m_shrink = 0, m_autoLF = 0, m_aspectNormal = 1, m_clipFrame = 1;
        break;
    case 2:
        m_control = VX_FIXEDFRAME, m_shrink = 1, m_autoLF = 0, m_aspectNormal = 1, m_clipFrame = 0;
        break;
    case 3:
        // Code 3 stands for two modes, so m_clipFrame must already hold its final value when this
        // runs; it is read here and left unchanged.
        m_control = m_clipFrame ? VX_FIXEDFRAME : VX_LONGTEXT, m_shrink = 0, m_autoLF = 1, m_aspectNormal = 1;
        break;
    case 4:
        m_control = VX_FIXEDFRAME, m_shrink = 1, m_autoLF = 0, m_aspectNormal = 0, m_clipFrame = 0;
        break;
    case 5:
        m_control = VX_AUTOLEN, m_shrink = 1, m_autoLF = 0, m_aspectNormal = 1, m_clipFrame = 0;
        break;
    case 6:
        m_control = VX_FIXEDFRAME, m_shrink = 1, m_autoLF = 1, m_aspectNormal = 1, m_clipFrame = 0;
        break;
    case 7:
        m_control = VX_LONGTEXTFIXED, m_shrink = 1, m_autoLF = 1, m_aspectNormal = 1, m_clipFrame = 0;
        break;
    default: // 0 and anything unknown
        m_control = VX_FREE, m_shrink = 0, m_autoLF = 0, m_clipFrame = 0;
        break;
    }
}

void CTextObj::MakeFixedFrameFit(BOOL keep)
{
    // Only the long-text, automatic-length and free modes are converted; a text already in one of
    // the two fixed modes keeps its settings.
    if (keep || (m_control != VX_LONGTEXT && m_control != VX_AUTOLEN && m_control != VX_FREE))
        return;
    m_control = VX_FIXEDFRAME;
    m_shrink = m_autoLF = m_aspectNormal = TRUE;
    m_clipFrame = m_avoidImage = FALSE;
    m_frameFollowsText = FALSE;
    // Zero means that no starting size was recorded. A fit shrinks the font from this size, so it
    // needs one.
    if (m_orgPoint == 0)
        m_orgPoint = m_font.m_size;
}

// Sets up the text of a cell: free text whose frame follows it, or a fixed frame that wraps and
// shrinks the text. The clip and alignment are reset in both cases.
void CTextObj::SetCellFitting(BOOL free)
{
    m_clipFrame = FALSE;
    m_control = free ? VX_FREE : VX_FIXEDFRAME;
    m_shrink = m_autoLF = m_aspectNormal = free ? FALSE : TRUE;
    if (m_orgPoint == 0)
        m_orgPoint = m_font.m_size;
    m_frameFollowsText = free;
    // The document's direction counts if there is one, otherwise the program's default. Vertical
    // text stays left-aligned either way.
    const BOOL rtl = m_document ? m_document->m_textDirection == 1 : DefaultRightToLeft();
    m_horizontalAlignment = !m_vertical && rtl ? VX_HALIGN_RIGHT : VX_HALIGN_LEFT;
}

void CTextObj::InitCombinedChars()
{
    m_shrink = m_autoLF = FALSE;
    m_combinedChars = TRUE;
    m_frameFollowsText = TRUE;
    m_horizontalAlignment = VX_HALIGN_CENTER;
    m_control = VX_FREE;
    m_logPen = DefaultLogPen();
    // Must follow the default pen, which would otherwise bring back a visible border.
    m_logPen.lopnStyle = 5;
    m_logBrush = DefaultLogBrush();
}

// Takes the present size as the new starting size of a fit and stops the frame from following the
// text.
void CTextObj::ResetOrgPoint()
{
    m_frameFollowsText = FALSE;
    m_orgPoint = m_font.m_size;
}

BOOL CTextObj::IsBlankNew() const
{
    // Blank means more than no characters: the object must also not be a placeholder, a merge
    // field or a linked object, its frame must not have been dragged, and it must have no border
    // or fill.
    return m_textLength == 0 && !m_nullBlock && !m_draggedFrame && m_logPen.lopnStyle == 5 &&
           m_logBrush.lbStyle == 1 && !m_mergeField && m_linkStatus == 0;
}

void CTextObj::GetCharCellCapacity(int& columns, int& rows)
{
    CRect r(m_rect);
    r.NormalizeRect();
    const int m = GetInnerMargin();
    int width = r.Width() - 2 * m, height = r.Height() - 2 * m;
    // A text turned by a quarter or three quarters runs along the frame's height, so the two sides
    // change places.
    if (GetEffectiveAngle(m_angle) % 180 != 0)
        std::swap(width, height);
    // At least 2, so that half of it is never zero in the division below. An inner area of 400 by
    // 100 with a size of 40 gives 400 / 20 = 20 columns and 100 / 40 = 2 rows. Columns can be 0,
    // rows are at least 1.
    const int size = std::max(m_font.m_size, 2);
    // A full-width cell is as high as the font and half as wide.
    columns = std::max(width, 0) / (size / 2);
    rows = std::max(std::max(height, 0) / size, 1);
}

// ---- copies -----------------------------------------------------------------------------

void CTextObj::CopyFrom(const CTextObj& src)
{
    if (&src == this)
        return;
    CFontObj::operator=(src); // runs CopyStyleFrom(src, -1) through the base assignment
    m_plainText = src.m_plainText;
    m_areaRects.Copy(src.m_areaRects);
    m_textRect = src.m_textRect;
    m_numAreas.Copy(src.m_numAreas);
    m_caretPos = src.m_caretPos;
    m_textLength = src.m_textLength;
    m_selStart = src.m_selStart;
    m_selEnd = src.m_selEnd;
    m_nullBlock = src.m_nullBlock;
    m_frameFollowsText = src.m_frameFollowsText;
    m_orgPoint = src.m_orgPoint;
    m_combinedChars = src.m_combinedChars;
    m_control = src.m_control;
    m_shrink = src.m_shrink;
    m_autoLF = src.m_autoLF;
    m_aspectNormal = src.m_aspectNormal;
    m_clipFrame = src.m_clipFrame;
    m_avoidImage = src.m_avoidImage;
    m_mergeCaption = src.m_mergeCaption;
    m_createdByEdit = src.m_createdByEdit;
    // The own runs go before the copies arrive. The base assignment above may still have worked on
    // them, as it passes through CopyStyleFrom.
    DeleteRuns();
    for (POSITION pos = src.m_runs.GetHeadPosition(); pos;) {
        auto* copy = new CVxString;
        *copy = *RunOf(src.m_runs, pos);
        src.m_runs.GetNext(pos);
        // An inner object copied from another document has to belong to the document of this text.
        if (copy->m_pInner)
            copy->m_pInner->SetDocument(m_document);
        m_runs.AddTail(copy);
    }
    m_visualToLogical.Copy(src.m_visualToLogical);
    m_logicalToVisual.Copy(src.m_logicalToVisual);
    m_itemCount = src.m_itemCount;
    // The display list cannot be copied, since its pointers would lead to the runs of the source;
    // it is built again from the new runs.
    BuildDisplayRuns(m_runs, m_displayRuns, TRUE);
    m_rect = src.m_rect;
    // Replaces the value taken from the source above: a copy keeps the frame it was given.
    m_frameFollowsText = FALSE;
}

CVxObj* CTextObj::Clone()
{
    // The caller owns the new object.
    auto* o = new CTextObj;
    o->CopyFrom(*this);
    return o;
}

// Takes over layout and font settings but no characters. The mask steers the base class and the
// way the font reaches the runs; the layout fields are copied whenever the source is a text.
BOOL CTextObj::CopyStyleFrom(CVxObj* src, UINT mask)
{
    BOOL base = TRUE;
    // A mask with its top bit set, other than all bits, skips the base class and copies only what
    // follows here.
    if (!(int(mask) < 0 && mask != UINT(-1)))
        base = CFontObj::CopyStyleFrom(src, mask);
    // A source that is not a text has nothing more to give, so the answer of the base class
    // stands.
    auto* from = DYNAMIC_DOWNCAST(CTextObj, src);
    if (!from || from == this)
        return from ? TRUE : base;
    m_vertical = from->m_vertical;
    m_horizontalAlignment = from->m_horizontalAlignment;
    m_verticalAlignment = from->m_verticalAlignment;
    m_inLineAlignment = from->m_inLineAlignment;
    m_control = from->m_control;
    m_shrink = from->m_shrink;
    m_autoLF = from->m_autoLF;
    m_aspectNormal = from->m_aspectNormal;
    m_clipFrame = from->m_clipFrame;
    m_avoidImage = from->m_avoidImage;
    m_charSpace = ClampCharSpace(from->m_charSpace);
    m_lineSpace = ClampLineSpace(from->m_lineSpace);
    m_orgPoint = from->m_orgPoint;
    m_widthScale = from->m_widthScale;
    // Editing ends and the selection covers the whole text, because old caret and selection values
    // may not suit the new style.
    m_editing = FALSE;
    m_selectionLink = nullptr;
    m_selStart = 0;
    m_selEnd = m_textLength;
    // This form changes only face, bold, italic and size of each run, so that colours and effects
    // set on single runs survive. Otherwise ApplyFontToRuns passes on the font of the object.
    if (mask != UINT(-1) && (mask & 0x400)) {
        CFontStatus status;
        status.SetFromFontInfo(m_font);
        for (POSITION pos = m_runs.GetHeadPosition(); pos;) {
            CVxString* run = RunOf(m_runs, pos);
            m_runs.GetNext(pos);
            CVxFontInfo f = run->m_font;
            f.SetFace(status.m_face, (f.IsItalic() ? 1 : 0) | (f.IsBold() ? 2 : 0));
            // Each run keeps its own character width, whatever SetFace did to it.
            f.m_logFont.lfWidth = run->m_font.m_logFont.lfWidth;
            f.SetPoint(m_font.m_size, f.m_orgSize);
            run->SetFont(f, -1);
        }
    } else {
        ApplyFontToRuns();
    }
    m_avoidImage = from->m_avoidImage;
    m_frameFollowsText = FALSE;
    return TRUE;
}

void CTextObj::ApplyFontToRuns()
{
    for (POSITION pos = m_runs.GetHeadPosition(); pos;) {
        CVxString* run = RunOf(m_runs, pos);
        m_runs.GetNext(pos);
        // Inner texts go through SetFontSettings, which comes back here for their own runs, so the
        // font reaches any depth of nesting.
        if (auto* inner = dynamic_cast<CTextObj*>(run->m_pInner))
            inner->SetFontSettings(m_font);
        ApplyObjectFontToRun(run);
    }
}

void CTextObj::SetFontSettings(const CVxFontInfo& font)
{
    CFontObj::SetFontSettings(font);
    ApplyFontToRuns();
}

// ---- panel and status -------------------------------------------------------------------

BOOL CTextObj::LoadStyleFromPanel(UINT mask, int items, CVxPanel* panel) { return ApplyPanel(mask, items, panel); }

BOOL CTextObj::SaveStyleToPanel(UINT mask, int items, CVxPanel* panel) { return FillPanel(mask, items, panel); }

// Writes the settings of this text into panels. Layout goes to the given text panel or, if the
// panel is of another kind or null, to the shared one. The other parts go through the base class.
BOOL CTextObj::FillPanel(UINT mask, int subMask, CVxPanel* panel)
{
    // The base class is not handed a text panel; it gets null in that case.
    CVxPanel* fontTarget = panel && panel->IsKindOf(RUNTIME_CLASS(CTextPanel)) ? nullptr : panel;
    BOOL result = FALSE;
    if (mask & ~VX_TEXT_PART_LAYOUT)
        result = CFontObj::SaveStyleToPanel(mask & ~VX_TEXT_PART_LAYOUT, subMask, fontTarget);
    CTextPanel* target = panel ? DYNAMIC_DOWNCAST(CTextPanel, panel) : nullptr;
    if (!target)
        target = GetTextPanel();
    if (mask & VX_TEXT_PART_LAYOUT) {
        target->m_control = m_control;
        target->m_shrink = m_shrink;
        target->m_autoLF = m_autoLF;
        target->m_aspectNormal = m_aspectNormal;
        target->m_clipFrame = m_clipFrame;
        target->m_avoidImage = m_avoidImage;
        target->m_vertical = m_vertical;
        target->m_horizontalAlignment = m_horizontalAlignment;
        target->m_verticalAlignment = m_verticalAlignment;
        target->m_charSpace = m_charSpace;
        target->m_lineSpace = ClampLineSpace(m_lineSpace);
        return TRUE;
    }
    if (mask & VX_TEXT_PART_FONT) {
        target->SetFontInfo(m_font);
        return TRUE;
    }
    return result;
}

// Takes settings from a panel or a status object. The mask picks layout, font and other parts, and
// items picks single settings. Layout is taken first, then the font, then inner texts follow, and
// one new layout at the end covers it all. Returns whether anything was taken.
BOOL CTextObj::ApplyPanel(UINT mask, int items, CObject* source)
{
    BOOL applied = FALSE;
    // A wrapping fixed-frame fit starts again from its starting size.
    if (IsFixedFrameFit() && WrapsLines() && m_orgPoint > 0)
        m_font.SetPoint(m_orgPoint, m_font.m_orgSize);

    if (mask & VX_TEXT_PART_LAYOUT) {
        CObject* from = source;
        // Without a source, or with a plain font panel and no items named, the layout comes from
        // the shared text panel.
        if (!from || (items == 0 && from->IsKindOf(RUNTIME_CLASS(CFontPanel)) && !from->IsKindOf(RUNTIME_CLASS(CTextPanel))))
            from = GetTextPanel();
        auto* panel = DYNAMIC_DOWNCAST(CTextPanel, from);
        auto* status = DYNAMIC_DOWNCAST(CTextStatus, from);
        if (panel || status) {
            // Zero items means everything when the source is a panel. For a status it means
            // nothing, since a status carries only what the caller has set.
            const int all = panel && items == 0 ? -1 : items;
            auto has = [&](int item) { return (all & item) != 0; };
            const int h = panel ? panel->m_horizontalAlignment : status->m_horizontalAlignment;
            const int v = panel ? panel->m_verticalAlignment : status->m_verticalAlignment;
            // Values are clamped because they index a fixed set of alignments, here 0 to 4.
            if (has(VX_TEXTITEM_HALIGN))
                m_horizontalAlignment = std::clamp(h, 0, 4);
            if (has(VX_TEXTITEM_VALIGN))
                m_verticalAlignment = std::clamp(v, 0, 2);
            if (has(VX_TEXTITEM_CHARSPACE))
                m_charSpace = ClampCharSpace(panel ? panel->m_charSpace : status->m_charSpace);
            if (has(VX_TEXTITEM_LINESPACE))
                m_lineSpace = ClampLineSpace(panel ? panel->m_lineSpace : status->m_lineSpace);
            // There is no item bit for this setting, so it is taken only with a whole panel.
            if (panel && items == 0)
                m_inLineAlignment = std::clamp(panel->m_inLineAlignment, 0, 3);
            if (has(VX_TEXTITEM_VERTICAL)) {
                const BOOL vertical = (panel ? panel->m_vertical : status->m_vertical) ? TRUE : FALSE;
                // Combined characters are always set horizontally, whatever the panel says.
                if (panel && m_combinedChars) {
                    m_vertical = FALSE;
                } else if (vertical != m_vertical) {
                    m_verticalChangePending = TRUE;
                    m_vertical = vertical;
                    // Width and height change places around the top left corner: a frame 100 wide
                    // and 20 high at 10, 10 becomes 20 wide and 110 at its bottom edge.
                    if (m_document)
                        m_rect = RECT{m_rect.left, m_rect.top, m_rect.left + (m_rect.bottom - m_rect.top),
                                      m_rect.top + (m_rect.right - m_rect.left)};
                }
            }
            if (has(VX_TEXTITEM_FITTING) && !m_combinedChars) {
                // Remembered before the mode changes: from a panel, the present size becomes the
                // starting size only when the text enters the fixed-frame fit, not when it is
                // already in it.
                const BOOL wasFit = IsFixedFrameFit();
                if (panel) {
                    m_control = std::clamp(panel->m_control, 0, 4);
                    m_shrink = panel->m_shrink;
                    m_autoLF = panel->m_autoLF;
                    m_aspectNormal = panel->m_aspectNormal;
                    m_clipFrame = panel->m_clipFrame;
                    m_avoidImage = panel->m_avoidImage;
                    if (!wasFit && IsFixedFrameFit())
                        m_orgPoint = m_font.m_size;
                } else {
                    m_orgPoint = m_font.m_size;
                    m_control = std::clamp(status->m_control, 0, 4);
                    // A status without valid flags names only the mode, and the flags are then
                    // those the text panel holds for that mode.
                    if (status->m_flagsValid) {
                        m_shrink = status->m_shrink;
                        m_autoLF = status->m_autoLF;
                        m_aspectNormal = status->m_aspectNormal;
                        m_clipFrame = status->m_clipFrame;
                        m_avoidImage = status->m_avoidImage;
                    } else {
                        TakeModeSettings(m_control);
                    }
                }
            }
            // The runs keep their own copies of direction and character spacing, so both lists are
            // brought up to date before the new layout measures them.
            for (POSITION pos = m_displayRuns.GetHeadPosition(); pos;) {
                CVxString* run = RunOf(m_displayRuns, pos);
                m_displayRuns.GetNext(pos);
                run->SetVertical(m_vertical);
                run->SetLayoutOption(m_charSpace);
            }
            for (POSITION pos = m_runs.GetHeadPosition(); pos;) {
                CVxString* run = RunOf(m_runs, pos);
                m_runs.GetNext(pos);
                run->SetVertical(m_vertical);
                run->SetLayoutOption(m_charSpace);
            }
            applied = TRUE;
        }
    }
    if (mask & ~VX_TEXT_PART_LAYOUT) {
        // A text panel or a status object is not passed on as a font source; the base class gets
        // null in that case.
        CVxPanel* fontSource = DYNAMIC_DOWNCAST(CVxPanel, source);
        if (fontSource && fontSource->IsKindOf(RUNTIME_CLASS(CTextPanel)))
            fontSource = nullptr;
        if (source && !fontSource && !source->IsKindOf(RUNTIME_CLASS(CTextPanel)))
            fontSource = nullptr;
        const int oldSize = m_font.m_size;
        if (CFontObj::LoadStyleFromPanel(mask & ~VX_TEXT_PART_LAYOUT, items, fontSource))
            applied = TRUE;
        // A size chosen through the font becomes the new starting size of a fit. During editing it
        // may only raise that size, so that a font already shrunk to the frame does not replace
        // it. When layout is in the same call, the size is left to the code above.
        if ((mask & VX_TEXT_PART_FONT) && m_font.m_size != oldSize && !(mask & VX_TEXT_PART_LAYOUT) &&
            (!m_editing || m_orgPoint < m_font.m_size))
            m_orgPoint = m_font.m_size;
        // The base class has changed only the font of the object; this carries it to the
        // characters.
        if (mask & VX_TEXT_PART_FONT)
            ApplyFontToRange(VX_TEXT_PART_FONT, items, source);
        if (m_font.m_size < 0)
            m_font.SetPoint(240);
    }
    // Inner texts take the settings too, never the writing direction.
    if ((mask & VX_TEXT_PART_LAYOUT) && items != VX_TEXTITEM_VERTICAL)
        for (POSITION pos = m_displayRuns.GetHeadPosition(); pos;) {
            auto* inner = dynamic_cast<CTextObj*>(RunOf(m_displayRuns, pos)->m_pInner);
            m_displayRuns.GetNext(pos);
            // Items 0 becomes "all but vertical", which is no longer 0, so the inner call does not
            // read it as a full panel. The font bit is left out because the call above has dealt
            // with the characters.
            if (inner)
                inner->ApplyPanel(mask & ~VX_TEXT_PART_FONT, (items ? items : -1) & ~VX_TEXTITEM_VERTICAL, source);
        }
    if (applied && m_document) {
        RecalcLayout(1, 1, 0);
        // A changed direction is laid out twice, with the pending flag still set during both
        // passes; it is cleared only after them.
        if (m_verticalChangePending)
            RecalcLayout(1, 1, 0);
    }
    m_verticalChangePending = FALSE;
    // Once there is text, explicit settings fix the frame. An empty text keeps following what will
    // be typed.
    if (applied && m_textLength > 0)
        m_frameFollowsText = FALSE;
    return applied;
}

// Publishes the layout settings to the property bars. The values are written into the text panel's
// own status because the message is posted and its address has to stay valid after this call.
void CTextObj::NotifyTextStatus()
{
    CTextPanel* panel = GetTextPanel();
    CTextStatus& s = panel->m_status;
    s.m_horizontalAlignment = m_horizontalAlignment;
    s.m_verticalAlignment = m_verticalAlignment;
    s.m_control = m_control;
    s.m_charSpace = m_charSpace;
    s.m_lineSpace = m_lineSpace;
    s.m_vertical = m_vertical;
    s.m_shrink = m_shrink;
    s.m_autoLF = m_autoLF;
    s.m_aspectNormal = m_aspectNormal;
    s.m_clipFrame = m_clipFrame;
    s.m_avoidImage = m_avoidImage;
    // Marks the flags as real, so that ApplyPanel takes them and not the defaults of the mode if
    // this status comes back to it.
    s.m_flagsValid = 1;
    if (IVxFrameServices* frame = vx::FrameServices())
        frame->PostToPropertyBars(VXM_TEXT_STATUS, WPARAM(-1), reinterpret_cast<LPARAM>(&s));
}

void CTextObj::NotifyFontStatus()
{
    CFontStatus& status = SharedFontStatus();
    status.SetFromFontInfo(m_font);
    // The fit may have shrunk m_font, so the bars show the starting size the user picked. During
    // editing they show the size in use.
    if (IsFixedFrameFit() && !m_editing && m_orgPoint > 0)
        status.m_size = m_orgPoint;
    if (IVxFrameServices* frame = vx::FrameServices())
        frame->PostToPropertyBars(VXM_FONT_STATUS, WPARAM(-1), reinterpret_cast<LPARAM>(&status));
}

UINT CTextObj::EditTextSettings(UINT commandId)
{
    const vx::TextSettingsDialog& dialog = SettingsDialog();
    if (!dialog)
        return RunPropertySheet(commandId);
    // Without a document only the page of the command is offered, layout for 900 and font for
    // ID_FORMAT_FONT; with a document both are.
    UINT pages = 0;
    if (commandId == 900 || m_document)
        pages |= VX_TEXT_PART_LAYOUT;
    if (commandId == ID_FORMAT_FONT || m_document)
        pages |= VX_TEXT_PART_FONT;
    // Only the pages shown can report changes.
    return dialog(*this, commandId) & pages;
}

void CTextObj::ApplyTextDirection(BOOL rightToLeft, CVxView*)
{
    // Vertical text has no left or right start of a line to turn, so it is left alone.
    if (m_vertical)
        return;
    CTextStatus status;
    // Only a left or right alignment is mirrored; centred and justified text returns without a new
    // layout. Going through ApplyPanel also turns inner texts and lays the text out again.
    if (rightToLeft && m_horizontalAlignment == VX_HALIGN_LEFT)
        status.m_horizontalAlignment = VX_HALIGN_RIGHT;
    else if (!rightToLeft && m_horizontalAlignment == VX_HALIGN_RIGHT)
        status.m_horizontalAlignment = VX_HALIGN_LEFT;
    else
        return;
    ApplyPanel(VX_TEXT_PART_LAYOUT, VX_TEXTITEM_HALIGN, &status);
    Invalidate(nullptr);
}

void CTextObj::SetRightToLeft(BOOL on, CVxView* context) { ApplyTextDirection(on, context); }

INT_PTR CTextObj::QueryState(VxQuery code, LPARAM arg, void* out)
{
    switch (code) {
    case VxQuery::StyleKind: // the kind of texts: layout styles and placeholder drops match texts by it; its
             // bits offer the attribute id (0x80) and the layout-style switches (0x40)
        return 229;
    case VxQuery::PlaceholderKind: // a layout-style placeholder shows no text
        return m_nullBlock ? 1 : 0;
    case VxQuery::CanBeLinkParent: // can be a link parent
        return 1;
    case VxQuery::TdxKind: { // tdx kind
        const DWORD f = DWORD(arg);
        if (f & TDX_NUMBERED_TEXT_ONLY) {
            // A text that consists of nothing but a date or time field answers as that field does.
            // Any other text counts as numbered only if it has a numbering area.
            if (m_plainText == u"\x7F" && m_runs.GetCount() == 1)
                if (auto* dt = dynamic_cast<CDateTimeObj*>(RunOf(m_runs, m_runs.GetHeadPosition())->m_pInner))
                    return dt->QueryState(VxQuery::TdxKind, arg, out);
            if (m_numAreas.IsEmpty())
                return TDX_KIND_NONE;
        }
        if ((f & TDX_NO_LOCKED_TEXT) && (m_lock & VX_LOCK_TEXT))
            return TDX_KIND_NONE;
        return TDX_KIND_TEXT;
    }
    default: {
        BOOL answered = FALSE;
        // The editing code is asked first and says by the flag whether it knows the question. An
        // answer of 0 is therefore still an answer and does not fall through to the base class.
        const INT_PTR answer = QueryEditState(code, arg, out, answered);
        return answered ? answer : CFontObj::QueryState(code, arg, out);
    }
    }
}

// ---- text storage -----------------------------------------------------------------------

void CTextObj::AppendRun(CVxString* run)
{
    // The list takes ownership of the run. The plain text and the length are not updated here, so
    // SyncPlainText has to follow once the runs are complete.
    if (run->m_pInner)
        run->m_pInner->SetDocument(m_document);
    m_runs.AddTail(run);
}

// Rebuilds the flat text and the length from the runs and pulls caret and selection back into
// range. It is needed after any change to the runs, because index checks such as the one in
// GetCharAtChecked trust m_textLength.
void CTextObj::SyncPlainText()
{
    CString text;
    int n = 0;
    for (POSITION pos = m_runs.GetHeadPosition(); pos;) {
        const CVxString* run = RunOf(m_runs, pos);
        m_runs.GetNext(pos);
        for (INT_PTR i = 0; i < run->GetSize(); ++i)
            text += WCHAR(run->GetAt(i));
        n += int(run->GetSize());
    }
    m_plainText = text;
    m_textLength = n;
    m_caretPos = std::clamp(m_caretPos, 0, n);
    m_selStart = std::clamp(m_selStart, 0, n);
    m_selEnd = std::clamp(m_selEnd, 0, n);
}

// Returns the text as others see it: inner objects are replaced by their text and a lone CR
// becomes CR LF, so the result can be longer than m_textLength. A placeholder returns nothing.
// With part set and a selection linked, only the selected characters count.
void CTextObj::GetText(CString& text, int part)
{
    text.Empty();
    if (m_nullBlock)
        return;
    int from = 0, to = m_textLength;
    if (part && m_selectionLink) {
        // The two ends may stand in either order, as a selection can be made backwards, and are
        // limited to the present text.
        from = std::clamp(std::min(m_selectionLink[0], m_selectionLink[1]), 0, m_textLength);
        to = std::clamp(std::max(m_selectionLink[0], m_selectionLink[1]), 0, m_textLength);
    }
    int index = 0;
    for (POSITION pos = m_runs.GetHeadPosition(); pos && index < to;) {
        const CVxString* run = RunOf(m_runs, pos);
        m_runs.GetNext(pos);
        for (INT_PTR i = 0; i < run->GetSize(); ++i, ++index) {
            if (index < from || index >= to)
                continue;
            const WCHAR c = run->GetAt(i);
            // The placeholder character itself never reaches the output, not even when its object
            // is missing.
            if (c == VX_INNER_OBJECT_CHAR) {
                if (run->m_pInner) {
                    CString inner;
                    run->m_pInner->GetText(inner, 0);
                    text += inner;
                }
                continue;
            }
            text += c;
            // No second LF is added if one follows inside the range. The text a, CR, b comes out
            // as a, CR, LF, b.
            if (c == 0x0D && (index + 1 >= to || GetCharAtChecked(index + 1) != 0x0A))
                text += WCHAR(0x0A);
        }
    }
}

// Replaces the whole text with one run, or only the selection when flag is set. Inner objects go
// with the old runs. A locked text refuses with FALSE.
BOOL CTextObj::SetText(LPCTSTR text, int flag)
{
    if (m_lock & VX_LOCK_TEXT)
        return FALSE;
    if (!m_mergeField)
        m_insertMark = 0;
    if (flag)
        return ReplaceSelection(text);
    // Lines end with a lone CR inside the object.
    CString chars;
    for (const WCHAR* p = text ? text : u""; *p; ++p) {
        // The CR of a CR LF pair is dropped and the LF turned into CR, so that CR LF, LF and CR
        // each end up as one CR.
        if (*p == 0x0D && p[1] == 0x0A)
            continue;
        chars += *p == 0x0A ? WCHAR(0x0D) : *p;
    }
    // Copied by value before the runs are deleted: the first run's font lives in the run and would
    // be gone by the time the new run needs it.
    CVxFontInfo font = m_font;
    if (!m_runs.IsEmpty())
        font = RunOf(m_runs, m_runs.GetHeadPosition())->m_font;
    // A placeholder name was condensed to the frame; the text that replaces it is not.
    if (m_nullBlock)
        font.m_logFont.lfWidth = 0;
    DeleteRuns();
    if (!chars.IsEmpty()) {
        auto* run = new CVxString(this);
        run->SetFont(font, -1);
        run->Insert(0, chars.GetString(), chars.GetLength());
        AppendRun(run);
    }
    // Must come before the areas are trimmed, since their limit is the new m_textLength.
    SyncPlainText();
    // Areas past the new text go.
    for (INT_PTR i = m_numAreas.GetSize() - 1; i >= 0; --i) {
        // The loop runs backwards so that removing an area does not move those still to be
        // checked.
        VXNUMAREA& a = m_numAreas[i];
        a.end = std::min(a.end, m_textLength);
        if (a.bgn >= a.end)
            m_numAreas.RemoveAt(i);
    }
    m_nullBlock = FALSE;
    m_draggedFrame = FALSE;
    RecalcLayout(1, 1, 0);
    return CVxObj::SetText(text, flag);
}

// Finds the run holding an index, in logical or display order, and returns the offset in it. The
// last run also takes indexes past the end: with runs of 3 and 4 characters, index 5 gives offset
// 2 in the second run, and index 9 gives offset 6. Callers that read a character must compare the
// offset with the run's size. An empty list gives -1 and a null run.
int CTextObj::FindRun(int index, CVxString** run, BOOL useLogical) const
{
    const CObList& list = useLogical ? m_runs : m_displayRuns;
    if (run)
        *run = nullptr;
    if (list.IsEmpty())
        return -1;
    int start = 0;
    for (POSITION pos = list.GetHeadPosition(); pos;) {
        auto* r = const_cast<CVxString*>(RunOf(list, pos));
        list.GetNext(pos);
        const int n = int(r->GetSize());
        if (index < start + n || !pos) {
            if (run)
                *run = r;
            return index - start;
        }
        start += n;
    }
    return -1;
}

WCHAR CTextObj::GetCharAt(int index) const
{
    // 0xFFFF stands for "no character here", as it is not a valid character in Unicode text.
    if (index < 0)
        return 0xFFFF;
    CVxString* run = nullptr;
    const int k = FindRun(index, &run, TRUE);
    if (!run || k < 0 || k >= run->GetSize())
        return 0xFFFF;
    return run->GetAt(k);
}

WCHAR CTextObj::GetCharAtChecked(int index) const
{
    // Like GetCharAt, but answers 0 outside the text, which comparisons with real characters can
    // take without a test of their own.
    if (index < 0 || index >= m_textLength)
        return 0;
    const WCHAR c = GetCharAt(index);
    return c == 0xFFFF ? 0 : c;
}

// Returns the node of the run holding the index. Past the end this is the last node, and null only
// if the list is empty.
POSITION CTextObj::GetRunNodeAt(int index, BOOL useLogical) const
{
    const CObList& list = useLogical ? m_runs : m_displayRuns;
    int start = 0;
    for (POSITION pos = list.GetHeadPosition(); pos;) {
        const POSITION here = pos;
        const CVxString* r = RunOf(list, pos);
        list.GetNext(pos);
        start += int(r->GetSize());
        if (index < start)
            return here;
    }
    return list.GetTailPosition();
}

CVxString* CTextObj::GetRunAt(int index) const
{
    const POSITION pos = GetRunNodeAt(index, TRUE);
    return pos ? const_cast<CVxString*>(RunOf(m_runs, pos)) : nullptr;
}

// Adds up the sizes of the runs before the node. The node must belong to m_runs; with one from
// another list the loop runs to the end and gives the full length.
int CTextObj::GetRunOffset(POSITION target) const
{
    if (!target)
        return 0;
    int start = 0;
    for (POSITION pos = m_runs.GetHeadPosition(); pos && pos != target;)
        start += int(RunOf(m_runs, pos)->GetSize()), m_runs.GetNext(pos);
    return start;
}

BOOL CTextObj::IsLineStart(int index) const
{
    if (index <= 0)
        return TRUE;
    const WCHAR c = GetCharAtChecked(index - 1);
    // A line starts after a CR. The 0 covers an index beyond the text, where there is no character
    // to read.
    return c == 0x0D || c == 0;
}

// Overwrites one character in place, so the run boundaries and the length stay. A negative index
// is taken as 0, and one past the end gives FALSE.
BOOL CTextObj::SetCharAt(int index, WCHAR ch)
{
    index = std::max(index, 0);
    if (index >= m_textLength)
        return FALSE;
    CVxString* run = nullptr;
    const int k = FindRun(index, &run, TRUE);
    // Inside the text but in no run: the runs and the length disagree.
    if (!run || k < 0 || k >= run->GetSize())
        throw CInvalidArgException();
    // The run owns its inner object, and with the placeholder gone nothing would lead to it any
    // more, so it is deleted here.
    if (run->GetAt(k) == VX_INNER_OBJECT_CHAR && run->m_pInner) {
        delete run->m_pInner;
        run->m_pInner = nullptr;
    }
    run->SetAt(k, ch);
    run->m_bUnshaped = TRUE;
    // Keeps the flat copy in step without the cost of a full SyncPlainText.
    if (index < m_plainText.GetLength())
        m_plainText.SetAt(index, ch);
    return TRUE;
}

// Makes a run begin at the index and returns where the run there starts. With runs of 5 and 4
// characters, index 7 cuts the second into 2 and 2 and returns 7. An index equal to limit is not
// cut and gives the start of its run. The display list does not learn of the new run, so the
// caller has to see to it.
int CTextObj::SplitRunAt(int index, int limit)
{
    if (index < 0 || index >= m_textLength)
        return index;
    int start = 0;
    for (POSITION pos = m_runs.GetHeadPosition(); pos;) {
        const POSITION here = pos;
        CVxString* run = RunOf(m_runs, pos);
        m_runs.GetNext(pos);
        const int n = int(run->GetSize());
        if (index < start + n) {
            const int k = index - start;
            if (k == 0 || index == limit)
                return start;
            // The tail begins as a full copy and then loses its front, so this must happen before
            // the run itself is cut. The item data is set by hand after the copy.
            auto* tail = new CVxString(*run);
            tail->m_item = run->m_item;
            tail->m_nItem = run->m_nItem;
            tail->Delete(0, k);
            run->Delete(k, n - k);
            m_runs.InsertAfter(here, tail);
            return index;
        }
        start += n;
    }
    // The index is below m_textLength but the runs end before it, so the two no longer agree.
    throw CInvalidArgException();
}

// Unlike GetText, this replaces only inner texts, at any depth. Other inner objects stay as their
// placeholder character, and line ends stay a lone CR.
BOOL CTextObj::GetExpandedText(CString& out)
{
    out.Empty();
    if (m_nullBlock)
        return FALSE;
    for (POSITION pos = m_runs.GetHeadPosition(); pos;) {
        const CVxString* run = RunOf(m_runs, pos);
        m_runs.GetNext(pos);
        for (INT_PTR i = 0; i < run->GetSize(); ++i) {
            const WCHAR c = run->GetAt(i);
            if (c == VX_INNER_OBJECT_CHAR)
                if (auto* inner = dynamic_cast<CTextObj*>(run->m_pInner)) {
                    CString t;
                    inner->GetExpandedText(t);
                    out += t;
                    continue;
                }
            out += c;
        }
    }
    return !out.IsEmpty();
}

// Turns an index in the object into one in the text with inner objects written out. For A, a field
// reading 2024, and B, the index of B is 2; the field adds 4 - 1 = 3, so the result is 5. An
// object is recognised only if its placeholder is alone in its run.
int CTextObj::ToExpandedIndex(int index)
{
    int start = 0, extra = 0;
    for (POSITION pos = m_runs.GetHeadPosition(); pos;) {
        const CVxString* run = RunOf(m_runs, pos);
        m_runs.GetNext(pos);
        const int n = int(run->GetSize());
        CString inner;
        const bool placeholder = n == 1 && run->GetAt(0) == VX_INNER_OBJECT_CHAR && run->m_pInner;
        if (placeholder)
            run->m_pInner->GetText(inner, 0);
        if (index < start + n || !pos) {
            int offset = index - start;
            // Reached only behind a placeholder that ends the text, where the index lies past it
            // and has to skip its whole value.
            if (placeholder && offset > 0)
                offset += inner.GetLength() - 1;
            return start + extra + offset;
        }
        if (placeholder)
            extra += inner.GetLength() - 1;
        start += n;
    }
    return index;
}

// Without the flag only an empty text that is no placeholder counts as blank. With it, a text
// whose runs have no visible characters does too.
BOOL CTextObj::IsTextBlank(BOOL checkVisible) const
{
    if (m_textLength == 0 && !m_nullBlock)
        return TRUE;
    if (!checkVisible)
        return FALSE;
    for (POSITION pos = m_runs.GetHeadPosition(); pos;) {
        if (RunOf(m_runs, pos)->HasVisibleChars())
            return FALSE;
        m_runs.GetNext(pos);
    }
    return TRUE;
}

BOOL CTextObj::HasFarEastChars() const
{
    for (POSITION pos = m_runs.GetHeadPosition(); pos;) {
        if (RunOf(m_runs, pos)->HasFarEastChars())
            return TRUE;
        m_runs.GetNext(pos);
    }
    return FALSE;
}

// Returns 0 where there is no inner object, 1 for combined characters and 2 for any other object.
int CTextObj::GetInnerKind(int index) const
{
    if (GetCharAtChecked(index) != VX_INNER_OBJECT_CHAR)
        return 0;
    const CVxString* run = GetRunAt(index);
    if (!run || !run->m_pInner)
        return 0;
    auto* text = dynamic_cast<const CTextObj*>(run->m_pInner);
    return text && text->m_combinedChars ? 1 : 2;
}

// Adds copies of the pictures to the list, which then owns them, and returns their number. It
// gives -1 if the text holds visible characters or another kind of object. That is checked in a
// pass of its own, so that a refusal leaves the list untouched.
int CTextObj::CollectEmbeddedObjects(CVxObjList& list)
{
    for (POSITION pos = m_runs.GetHeadPosition(); pos;) {
        const CVxString* run = RunOf(m_runs, pos);
        m_runs.GetNext(pos);
        if (!run->m_pInner && run->HasVisibleChars())
            return -1;
        // Only pictures come out of a text.
        if (run->m_pInner && !run->m_pInner->IsKindOf(RUNTIME_CLASS(CBitmapObj)))
            return -1;
    }
    int count = 0;
    for (POSITION pos = m_runs.GetHeadPosition(); pos;) {
        const CVxString* run = RunOf(m_runs, pos);
        m_runs.GetNext(pos);
        if (auto* picture = dynamic_cast<CBitmapObj*>(run->m_pInner)) {
            auto* copy = static_cast<CVxObj*>(picture->Clone());
            list.AddTail(copy);
            ++count;
        }
    }
    return count;
}

// Writes inner texts out as plain characters of the run that held them, in that run's font. Merge
// fields and combined characters stay objects, since as characters they would lose their function.
// Only the plain text is brought up to date here, not the layout.
void CTextObj::DissolveInnerTexts()
{
    bool dissolved = false;
    for (POSITION pos = m_runs.GetHeadPosition(); pos;) {
        CVxString* run = RunOf(m_runs, pos);
        m_runs.GetNext(pos);
        auto* inner = dynamic_cast<CTextObj*>(run->m_pInner);
        if (run->GetSize() != 1 || run->GetAt(0) != VX_INNER_OBJECT_CHAR || !inner || inner->m_mergeField ||
            inner->m_combinedChars)
            continue;
        CString text;
        inner->GetText(text, 0);
        // GetText delivers CR LF, while runs hold a lone CR for a line end.
        text.Replace(u"\r\n", u"\r");
        run->Delete(0, 1); // the placeholder and its object go
        delete run->m_pInner;
        run->m_pInner = nullptr;
        run->Insert(0, text.GetString(), text.GetLength());
        dissolved = true;
    }
    if (dissolved)
        SyncPlainText();
}

// Passes the document on through the runs, so that they do not keep pointing to the old one when
// the text moves.
void CTextObj::SetDocument(CVxDoc* doc)
{
    CFontObj::SetDocument(doc);
    for (POSITION pos = m_runs.GetHeadPosition(); pos;)
        static_cast<CVxString*>(m_runs.GetNext(pos))->SetDocument(doc);
}

void CTextObj::ClearMergeValue()
{
    for (POSITION pos = m_runs.GetHeadPosition(); pos;)
        if (CVxObj* inner = static_cast<CVxString*>(m_runs.GetNext(pos))->m_pInner)
            inner->ClearMergeValue();
    CFontObj::ClearMergeValue();
}

COLORREF CTextObj::SetColor(int which, COLORREF colour)
{
    // The colour goes to inner objects too; the value returned is the old colour of this text
    // alone.
    const COLORREF old = CFontObj::SetColor(which, colour);
    for (POSITION pos = m_runs.GetHeadPosition(); pos;)
        if (CVxObj* inner = static_cast<CVxString*>(m_runs.GetNext(pos))->m_pInner)
            inner->SetColor(which, colour);
    return old;
}

BOOL CTextObj::MoveBy(int dx, int dy)
{
    const BOOL moved = CFontObj::MoveBy(dx, dy);
    // The text rectangle and the laid-out runs hold positions of their own and move along, which
    // spares a new layout.
    OffsetRect(&m_textRect, dx, dy);
    for (POSITION pos = m_displayRuns.GetHeadPosition(); pos;)
        static_cast<CVxString*>(m_displayRuns.GetNext(pos))->MoveBy(dx, dy);
    return moved;
}

// ---- tdx --------------------------------------------------------------------------------

BOOL CTextObj::ExportTdx(BOOL enable, LPCTSTR file, LPCTSTR section, CTdxCounters* counters)
{
    // A text that is nothing but a date or time field is exported as that field, under the name
    // and place of the text.
    CDateTimeObj* only = nullptr;
    if (m_plainText == u"\x7F" && m_runs.GetCount() == 1)
        only = dynamic_cast<CDateTimeObj*>(RunOf(m_runs, m_runs.GetHeadPosition())->m_pInner);
    // Called even when the export is switched off, so the base class sees that case as well.
    const BOOL common = CFontObj::ExportTdx(enable, file, section, counters);
    if (!enable)
        return FALSE;
    if (only) {
        // The text's own place and name with the field's keys.
        return only->ExportTdxKeys(file, section, m_angle, counters ? counters->flags : 0) && common;
    }
    CTdxTextSection t;
    for (POSITION pos = m_runs.GetHeadPosition(); pos;) {
        const CVxString* run = RunOf(m_runs, pos);
        m_runs.GetNext(pos);
        CString part;
        run->GetText(part);
        t.text += part;
    }
    if (!m_numAreas.IsEmpty()) {
        // Only the first numbering area is written. Its ends are converted because the exported
        // text has the inner objects written out: an area from 1 to 2 over a field of four
        // characters becomes start 1 and length 4.
        const int bgn = ToExpandedIndex(m_numAreas[0].bgn);
        const int end = ToExpandedIndex(m_numAreas[0].end);
        t.numberStart = bgn;
        t.numberLength = end - bgn;
    }
    t.faceName = m_font.GetFaceName();
    t.bold = m_font.IsBold();
    t.italic = m_font.IsItalic();
    t.underline = m_font.m_underline ? TRUE : FALSE;
    t.strikeout = m_font.m_strikeout ? TRUE : FALSE;
    t.size = m_font.m_size;
    t.effect = m_font.m_effect;
    t.vertical = m_vertical;
    t.alignment = m_horizontalAlignment;
    t.verticalAlignment = m_verticalAlignment;
    t.frameMode = m_control;
    t.shrink = m_shrink;
    t.autoLineFeed = m_autoLF;
    t.charSpacing = m_charSpace;
    t.lineSpacing = m_lineSpace;
    return vx::WriteTdxTextKeys(file, section, t, m_angle) && common;
}

// ---- presets and the insertion field ------------------------------------------------------

void CTextObj::ApplyCreationPreset(int kind, const CLayoutSheet* sheet, const RECT& area)
{
    auto frameOfSize = [&](int size) {
        // Ten characters wide, one high, from the frame's own corner.
        m_rect = RECT{m_rect.left, m_rect.top, m_rect.left + 10 * size, m_rect.top + size};
    };
    // These two kinds set everything themselves and return early, whatever the sheet. They clamp
    // the font, to 60 through 140 for the first branch and 80 through 200 for the second, and
    // start with a frame ten characters wide.
    if (kind == 11731 || kind == 11743) {
        const bool memo = kind == 11743;
        m_frameFollowsText = FALSE;
        m_vertical = FALSE;
        m_control = memo ? VX_LONGTEXT : VX_FIXEDFRAME;
        TakeModeSettings(m_control);
        m_font.SetPoint(std::clamp(m_font.m_size, memo ? 60 : 80, memo ? 140 : 200), m_font.m_orgSize);
        m_orgPoint = m_font.m_size;
        frameOfSize(m_font.m_size);
        if (!memo)
            m_horizontalAlignment = VX_HALIGN_JUSTIFY;
        return;
    }
    // On ordinary sheets a new text is long text: it wraps, and its frame grows with it. The two
    // special media below start with free text.
    if (!sheet || (!sheet->IsTapeMediaNoAG() && !sheet->IsMediaKind10())) {
        m_control = VX_LONGTEXT;
        TakeModeSettings(VX_LONGTEXT);
        m_frameFollowsText = TRUE;
        return;
    }
    m_control = VX_FREE;
    TakeModeSettings(VX_FREE);
    m_frameFollowsText = TRUE;
    if (kind == 6012) {
        const CRect a(area);
        // The size that limits the font lies across the writing direction: the width for vertical
        // text, the height for horizontal.
        const int across = m_vertical ? std::abs(a.Width()) : std::abs(a.Height());
        int size = std::clamp(m_font.m_size, 80, 200);
        // This limit wins over the lower bound of 80: with 60 units across, the size is 60.
        if (across > 0)
            size = std::min(size, across);
        m_font.SetPoint(size, m_font.m_orgSize);
        if (m_vertical)
            m_rect.right = m_rect.left + m_font.m_size;
        else
            m_rect.bottom = m_rect.top + m_font.m_size;
        m_textRect = m_rect;
    }
    const BOOL rtl = m_document ? m_document->m_textDirection == 1 : DefaultRightToLeft();
    if (rtl && !m_vertical)
        m_horizontalAlignment = VX_HALIGN_RIGHT;
}

// Places a newly inserted text and chooses its mode by the medium. The cases are tested in order:
// wide portrait tape, tape with automatic length, ordinary sheets, then the rest, which fills the
// area with a font fitted to it.
void CTextObj::ApplyInsertDefaults(int command, const CLayoutSheet* sheet, const RECT& printable)
{
    m_frameFollowsText = FALSE;
    CRect area(printable);
    // A new text starts at the view's insertion point, past the objects already there, not
    // on top of them.
    bool moved = false;
    if (IVxDocView* view = m_document ? m_document->GetFirstLabelDocView() : nullptr) {
        RECT insert{};
        view->GetInsertRect(insert, 6012);
        const CPoint at(insert.left, insert.top);
        // An insertion point in the corner or outside the printable area leaves the area as it is
        // and does not count as moved.
        if (area.PtInRect(at) && at != area.TopLeft()) {
            area.left = at.x;
            area.top = at.y;
            moved = true;
        }
    }
    const BOOL rtl = m_document ? m_document->m_textDirection == 1 : DefaultRightToLeft();
    m_horizontalAlignment = rtl && !m_vertical ? VX_HALIGN_RIGHT : VX_HALIGN_LEFT;
    m_verticalAlignment = VX_VALIGN_CENTER;
    const bool restricted = sheet && sheet->IsTapeMediaNoAG();
    const bool portrait = sheet && sheet->m_orientation == 1;
    const bool autoLength = sheet && sheet->m_autoLength;
    if (restricted && portrait && area.Width() > 1080) {
        m_control = VX_FIXEDFRAME;
        TakeModeSettings(VX_FIXEDFRAME);
        m_vertical = FALSE;
        m_horizontalAlignment = VX_HALIGN_JUSTIFY;
        // At most five lines of the present font size, or less if the area ends sooner.
        area.bottom = std::min(area.bottom, LONG(area.top + 5 * m_font.m_size));
        SetRect(area);
    } else if (restricted && autoLength) {
        m_control = VX_AUTOLEN;
        TakeModeSettings(VX_AUTOLEN);
        m_horizontalAlignment = VX_HALIGN_LEFT;
        m_verticalAlignment = VX_VALIGN_TOP;
        m_vertical = portrait;
        if (command == 6016) {
            RECT frame = m_rect;
            FrameFromFontHeight(frame);
        } else {
            // The text fills the tape: it goes past the objects along the tape, never below
            // them across it.
            CRect tape(printable);
            RECT extent{};
            // The document needs no test here: moved is set only after a view was found through
            // it.
            if (moved && m_document->GetObjectsExtent(extent, nullptr)) {
                if (portrait)
                    tape.top = std::max(tape.top, extent.bottom);
                else
                    tape.left = std::max(tape.left, extent.right);
            }
            m_rect = tape;
            FitFontToTape(0);
        }
        m_textRect = m_rect;
        m_frameFollowsText = TRUE;
    } else if (!(sheet && sheet->IsMediaKind10()) && !restricted) {
        m_control = VX_LONGTEXT;
        TakeModeSettings(VX_LONGTEXT);
        m_verticalAlignment = VX_VALIGN_TOP;
        // The area's other edge is taken from the old frame, which may lie on either side of the
        // insertion point; NormalizeRect below puts the edges in order.
        if (m_vertical)
            area.left = m_rect.left;
        else
            area.right = m_rect.left;
        area.bottom = area.top + m_font.m_size;
        area.NormalizeRect();
        SetRect(area);
        m_frameFollowsText = TRUE;
    } else {
        m_control = VX_LONGTEXTFIXED;
        TakeModeSettings(VX_LONGTEXTFIXED);
        m_horizontalAlignment = VX_HALIGN_JUSTIFY;
        m_verticalAlignment = VX_VALIGN_CENTER;
        m_vertical = portrait;
        SetRect(area);
        FitFontToTape(240);
    }
}

// Sets the writing direction, and for a blank text of automatic length on tape also a matching
// font size and frame. In all other cases only the flag changes.
void CTextObj::SetBlankWritingDirection(BOOL vertical)
{
    const BOOL was = m_vertical;
    // Set before the tests, so that the early returns still leave the new direction behind.
    m_vertical = vertical;
    if (was == vertical || !IsBlankNew() || m_control != VX_AUTOLEN || !m_document || !m_document->GetActivePage())
        return;
    const CLayoutSheet& sheet = m_document->GetActivePage()->m_sheet;
    if (!sheet.IsTapeMediaNoAG())
        return;
    RECT printable{};
    GetPrintableArea(printable);
    const CRect area(printable);
    const bool portrait = sheet.m_orientation == 1;
    CRect frame(m_rect);
    frame.NormalizeRect();
    if ((vertical != FALSE) == portrait) {
        // Along the tape: the character body fills the tape.
        FitFontToTape(0);
    } else {
        // Across the tape: the size of a new text, no more than the tape holds.
        const int across = vertical ? area.Height() : area.Width();
        int size = std::clamp(int(m_font.m_size), 80, 200);
        // The tape's limit wins over the lower bound of 80.
        if (across > 0)
            size = std::min(size, across);
        m_font.SetPoint(size, m_font.m_orgSize);
        m_orgPoint = m_font.m_size;
    }
    // The frame starts at its corner, one font size each way; it grows with the text, and its
    // corner stays where it was (vertical lines start at the right edge).
    const CPoint corner = frame.TopLeft();
    frame = CRect(corner, CSize(m_font.m_size, m_font.m_size));
    m_rect = frame;
    m_textRect = frame;
    RecalcLayout(1, 1, 0);
    CRect now(m_rect);
    now.NormalizeRect();
    // The layout may have moved the frame to fit its direction; the whole text is shifted back so
    // that the corner the user sees stays put.
    if (now.TopLeft() != corner)
        MoveBy(corner.x - now.left, corner.y - now.top);
}

// Fits a text that is still empty to the active page of a document. Returns FALSE, changing
// nothing, if there is text, the mode is free, or the frame is neither fixed nor following the
// text.
BOOL CTextObj::FitNewObjectToSheet(CVxDoc* doc)
{
    if (!doc || m_textLength != 0 || m_control == VX_FREE || !(m_frameFollowsText || m_control == VX_FIXEDFRAME))
        return FALSE;
    CLayoutPage* page = doc->GetActivePage();
    if (!page)
        return FALSE;
    const CLayoutSheet& sheet = page->m_sheet;
    CRect area = sheet.GetMarginRect(sheet.GetPaperRect());
    const bool portrait = sheet.m_orientation == 1;
    CRect frame(m_rect);
    frame.NormalizeRect();
    if (sheet.m_autoLength && sheet.IsTapeMedia()) {
        // The length of an endless tape is the frame's own.
        if (portrait)
            area.bottom = area.top + frame.Height();
        else
            area.right = area.left + frame.Width();
    }
    const bool emptyFrame = frame.IsRectEmpty() != 0;
    // The frame has no size yet, so it gets one from the font before the direction is set and may
    // swap its sides.
    if (emptyFrame)
        FitFontToTape(0);
    CTextStatus status;
    status.m_vertical = portrait && area.Width() < 1080;
    // Names the one item, so that the other fields of the fresh status are not taken over.
    ApplyPanel(VX_TEXT_PART_LAYOUT, VX_TEXTITEM_VERTICAL, &status);
    if (emptyFrame) {
        CRect moved(m_rect);
        // The frame may have its edges reversed, so the smaller one counts as its left or top.
        moved.OffsetRect(area.left - std::min(m_rect.left, m_rect.right),
                         area.top - std::min(m_rect.top, m_rect.bottom));
        m_rect = moved;
    } else {
        FitToRect(area, 4, 0);
    }
    Invalidate(nullptr);
    return TRUE;
}

BOOL CTextObj::CanBeInsertionField(BOOL mark)
{
    if (!CFontObj::CanBeInsertionField(mark))
        return FALSE;
    // A stored return address is put straight into the text, once the base class has agreed. With
    // no address stored the text stays as it is.
    const std::u16string address =
        vx::CurrentProfile().GetProfileStringW(u"Settings\\ReturnAddress", u"TextData", u"");
    if (!address.empty()) {
        SetText(address.c_str());
        if (mark)
            m_contentSet = 1;
    }
    return FALSE;
}

// Asks the inner objects in text order and stops at the first answer that is not 0, so 0 also
// means that none of them answered.
INT_PTR CTextObj::QueryInnerObjects(VxQuery code, LPARAM a, void* b)
{
    for (POSITION pos = m_runs.GetHeadPosition(); pos;)
        if (CVxObj* inner = static_cast<CVxString*>(m_runs.GetNext(pos))->m_pInner)
            if (const INT_PTR answer = inner->QueryState(code, a, b))
                return answer;
    return 0;
}

// ---- lookups over the runs --------------------------------------------------------------

BOOL CTextObj::IsFirstInLine(const CVxString* run) const
{
    // Lines exist only in the display list, so both tests use it: a run is first if nothing
    // precedes it or the run before it ends a line. A run that is not displayed is neither first
    // nor last.
    POSITION pos = m_displayRuns.Find(const_cast<CVxString*>(run));
    if (!pos)
        return FALSE;
    m_displayRuns.GetPrev(pos);
    return !pos || static_cast<const CVxString*>(m_displayRuns.GetAt(pos))->GetBreakKind() != 0;
}

BOOL CTextObj::IsLastInLine(const CVxString* run) const
{
    POSITION pos = m_displayRuns.Find(const_cast<CVxString*>(run));
    if (!pos)
        return FALSE;
    // The last run of the text ends its line even without a break, which the end of the list
    // covers below.
    if (run->GetBreakKind() != 0)
        return TRUE;
    m_displayRuns.GetNext(pos);
    return !pos;
}

// Counts the characters of the first lines, including those of the run that ends each line. Asking
// for more lines than there are gives the whole text.
int CTextObj::CountCharsInLines(int lines) const
{
    int count = 0;
    for (POSITION pos = m_displayRuns.GetHeadPosition(); pos && lines > 0;) {
        const CVxString* r = RunOf(m_displayRuns, pos);
        m_displayRuns.GetNext(pos);
        count += int(r->GetSize());
        if (r->GetBreakKind() != 0)
            --lines;
    }
    return count;
}

// Characters above 0xFF take two columns, others one. A wide character that crosses the limit is
// still counted: with one letter, one wide character and 2 columns, the result is 2.
int CTextObj::IndexAtColumn(int columns) const
{
    int index = 0;
    while (index < m_textLength && columns > 0) {
        columns -= (GetCharAtChecked(index) & 0xFF00) ? 2 : 1;
        ++index;
    }
    return index;
}

// Compares the direction of each run from the one holding from through the one holding to with
// that of the first. The order of the two must be from before to, as the walk goes forward only.
BOOL CTextObj::HasDirectionChange(int from, int to) const
{
    const POSITION first = GetRunNodeAt(from, TRUE), last = GetRunNodeAt(to, TRUE);
    if (!first)
        return FALSE;
    const BOOL rtl = RunOf(m_runs, first)->IsRightToLeft();
    for (POSITION pos = first; pos;) {
        const POSITION here = pos;
        if (RunOf(m_runs, here)->IsRightToLeft() != rtl)
            return TRUE;
        m_runs.GetNext(pos);
        if (here == last)
            break;
    }
    return FALSE;
}

// Tells whether the character at the index looks different from the font of the object. The end of
// the text and inner objects count as different, so a loop that looks for a change stops there.
BOOL CTextObj::FontDiffersAt(int index) const
{
    if (index >= m_textLength)
        return TRUE;
    const CVxString* run = GetRunAt(index);
    if (!run || run->m_pInner)
        return TRUE;
    const CVxFontInfo& a = run->m_font;
    const CVxFontInfo& b = m_font;
    return a.m_logFont.lfWidth != b.m_logFont.lfWidth || a.m_size != b.m_size ||
           a.m_logFont.lfItalic != b.m_logFont.lfItalic || a.m_logFont.lfWeight != b.m_logFont.lfWeight ||
           a.m_logFont.lfCharSet != b.m_logFont.lfCharSet || a.GetFaceName() != b.GetFaceName() ||
           CString(a.m_styleName) != CString(b.m_styleName) || a.m_effect != b.m_effect ||
           a.m_underline != b.m_underline || a.m_strikeout != b.m_strikeout || a.m_textColor != b.m_textColor;
}

// ---- notices to the frame and the document ------------------------------------------------

void CTextObj::NotifyTextBoxBar()
{
    // A placeholder or a text outside a document has nothing to show in the bar.
    if (!m_document || m_nullBlock)
        return;
    if (IVxFrameServices* frame = vx::FrameServices())
        frame->PostToTextBoxBar(VXM_TEXT_STATUS, 0, 0);
}

void CTextObj::CommitToDocument()
{
    if (!m_document || m_nullBlock)
        return;
    // The change is noted first, since the flush works on the objects noted so far.
    m_document->NoteChangedObject(this);
    m_document->FlushChangedObjects(FALSE);
}

// ---- caret stops, forwarded to the run holding the index -----------------------------------

BOOL CTextObj::IsJoinedPairAt(int index) const
{
    CVxString* run = nullptr;
    const int k = FindRun(index, &run, TRUE);
    // FindRun gives a negative offset for an index below 0, hence the test before the run is
    // asked.
    return run && k >= 0 && run->IsJoinedPair(k, TRUE);
}

BOOL CTextObj::IsInsideClusterAt(int index) const
{
    if (m_vertical)
        return FALSE;
    CVxString* run = nullptr;
    const int k = FindRun(index, &run, TRUE);
    return run && k >= 0 && run->IsInsideCluster(k, TRUE);
}

BOOL CTextObj::IsZeroAdvanceAt(int index) const
{
    if (m_vertical)
        return FALSE;
    CVxString* run = nullptr;
    const int k = FindRun(index, &run, TRUE);
    // A run of a single character is never treated as having no advance, as there is nothing else
    // in the run to carry it.
    return run && k >= 0 && run->GetSize() >= 2 && run->IsZeroAdvance(k);
}

// Rebuilds the text from its own output. As GetText writes inner objects out and SetText makes one
// run, the objects become plain characters and the whole text takes the font of the first run. A
// locked text stays as it is.
void CTextObj::RefreshText()
{
    CString text;
    GetText(text);
    SetText(text);
}
