// The operations that change a text object's content while it is edited: typing, strings,
// caret keys, pasting in the clipboard's forms, inner objects (date/time, symbol, database
// field, combined characters), and the start and end of in-place editing.
#include "vx/base/codepage.h"
#include "vx/document/layoutpage.h"
#include "vx/document/lblfile.h"
#include "vx/document/undo.h"
#include "vx/document/vxdoc.h"
#include "vx/object/memfile.h"
#include "vx/objects/datetimeobj.h"
#include "vx/objects/tableobj.h"
#include "vx/objects/symbolobj.h"
#include "vx/document/fontobj.h"
#include "vx/document/frameservices.h"
#include "vx/textobj/textobj.h"
#include "vx/ui/clipboard.h"
#include "vx/ui/inputlocale.h"

#include <algorithm>
#include <memory>
#include <vector>

namespace {

// Changes a text object's characters, and nearly all the ways in end in InsertChar, which updates
// runs, plain text, number areas and length together. Strings, pastes and copied texts set
// m_batchInsert around their loop so that layout runs once at the end. Methods that use the
// selection call LoadSelection first and StoreSelection after moving it. Clipboard streams are
// read completely into NativeChar records before the text is touched. Changes made through the
// interface record undo first, then relayout, repaint and pass linked text on.
CVxString* RunOf(const CObList& list, POSITION pos) { return static_cast<CVxString*>(list.GetAt(pos)); }

// The hook lives in a function-local static, so it exists by the time it is first set or asked
// for, whatever the order in which other statics start.
vx::TextInnerObjectDialog& InnerDialog()
{
    static vx::TextInnerObjectDialog dialog;
    return dialog;
}

vx::TextFieldChoice& FieldChoice()
{
    static vx::TextFieldChoice choice;
    return choice;
}

BOOL RunInnerDialog(CVxObj* inner, UINT command)
{
    // An unset hook is empty and tests false; the object then shows its own property dialog. In
    // both cases a zero result means that the caller must drop the object.
    if (InnerDialog())
        return InnerDialog()(inner, command);
    return inner->EditProperties();
}

// The full-width and half-width forms at FF00 to FFEF are not part of this test.
// ChooseFontFromKeyboard adds them itself, while InsertText goes by these ranges alone.
bool IsFarEast(WCHAR c)
{
    return (c >= 0x2E80 && c <= 0xA71F) || (c >= 0xA840 && c <= 0xD7FF) || (c >= 0xF900 && c <= 0xFAFF) ||
           (c >= 0xFE30 && c <= 0xFE4F);
}

// Besides the base blocks this takes in the Arabic presentation forms, which some programs deliver
// in place of the plain letters.
bool IsArabicOrHebrew(WCHAR c)
{
    return (c >= 0x0590 && c <= 0x06FF) || (c >= 0x0750 && c <= 0x077F) || (c >= 0xFB50 && c <= 0xFDFF) ||
           (c >= 0xFE70 && c <= 0xFEFF);
}

// Far-east text set while the user types Japanese, Chinese or Korean takes the far-east
// counterpart of the current font as a whole, Latin characters with it. Only the object's own
// font blocks change: the runs already there keep theirs.
void ChooseFontFromKeyboard(CTextObj& text, LPCTSTR string)
{
    const int language = vx::InputLanguage();
    // These are the Windows primary language ids for Japanese, Chinese and Korean.
    if (language != 0x11 && language != 0x04 && language != 0x12)
        return;
    bool farEast = false;
    for (const WCHAR* p = string ? string : u""; *p && !farEast; ++p)
        farEast = IsFarEast(*p) || (*p >= 0xFF00 && *p <= 0xFFEF);
    if (!farEast)
        return;
    CVxFontInfo far;
    text.GetFarEastFontSettings(far);
    // The qualified call runs the base version, which is what keeps the existing runs out of it.
    text.CFontObj::SetFontSettings(far);
}

// The object's font settings passed on to its runs: only combined characters and bound texts
// follow the object's font; a bound text keeps the multi-byte font of a far-east run when the
// object's font is single-byte, so that the run can still be shown. Other texts keep each run's
// own font.
void PassFontSettingsOn(CTextObj& text)
{
    text.CFontObj::SetFontSettings(text.m_font);
    if (!text.m_combinedChars && !text.m_mergeField)
        return;
    // Looked up once, as the object's font does not change while the runs are walked.
    const bool singleByte = text.m_font.GetMultiByteKind() == 0;
    for (POSITION pos = text.m_runs.GetHeadPosition(); pos;) {
        CVxString* run = RunOf(text.m_runs, pos);
        text.m_runs.GetNext(pos);
        if (text.m_mergeField && singleByte && run->m_font.GetMultiByteKind() != 0 && run->HasFarEastChars())
            continue;
        run->SetFont(text.m_font, -1);
    }
}

// Line ends from outside become one CR; a tab a space.
CString NormalizeInsertedText(LPCTSTR text)
{
    CString out;
    for (const WCHAR* p = text ? text : u""; *p; ++p) {
        const WCHAR c = *p;
        if (c == 0x09) {
            // p[1] can be read here because *p is not the terminator; at worst it is the
            // terminator itself, which matches neither pair.
            out += WCHAR(0x20);
        } else if ((c == 0x0D && p[1] == 0x0A) || (c == 0x0A && p[1] == 0x0D)) {
            out += WCHAR(0x0D);
            ++p;
        } else {
            out += c == 0x0A ? WCHAR(0x0D) : c;
        }
    }
    return out;
}

// One character of a native text stream, read before anything is inserted.
struct NativeChar {
    CVxFontInfo font;
    WCHAR ch = 0;
    std::unique_ptr<CVxObj> inner;
};

// Font, text colour, two further words, the character and the flag.
constexpr std::size_t kNativeRecordBytes = CVxFontInfo::kBlockSize + 4 + 4 + 4 + 2 + 4;

// A font record from outside names line and effect kinds this program draws and a size a label
// can hold; anything else would reach the layout's arithmetic unchecked.
bool IsPlausibleFont(const CVxFontInfo& f)
{
    constexpr int kMaxSize = 1 << 14;
    return f.m_underline >= 0 && f.m_underline <= 2 && f.m_strikeout >= 0 && f.m_strikeout <= 2 &&
           f.m_effect >= VX_NOEFFECT && f.m_effect <= VX_REVERSAL && f.m_size >= 0 && f.m_size <= kMaxSize &&
           f.m_orgSize >= 0 && f.m_orgSize <= kMaxSize;
}

// An inner object's frame becomes its character's advance: one far beyond any label would
// overflow the line's sums. Where it stood does not matter, as the layout places it again, and
// a long line of large characters copied out puts it far to the right: such a frame is taken
// back to the origin rather than refused.
bool TakePlausibleFrame(CVxObj& inner)
{
    constexpr long long kMax = 1 << 20;
    const RECT r = inner.m_rect;
    // Worked out in 64 bits, since the difference of two LONG values need not fit into a LONG.
    const long long w = (long long)r.right - r.left, h = (long long)r.bottom - r.top;
    if (w < -kMax || w > kMax || h < -kMax || h > kMax)
        return false;
    // Past this no layout of ours reaches, and moving back could overflow.
    constexpr LONG kFar = 1 << 30;
    bool outside = false;
    for (LONG v : {r.left, r.top, r.right, r.bottom}) {
        if (v < -kFar || v > kFar)
            return false;
        outside = outside || v < -kMax || v > kMax;
    }
    // Moves the frame's lower corner to 0 on both axes and keeps its size. A frame from 2000000 to
    // 2000100 is 100 wide, passes the size test and ends up at 0 to 100.
    if (outside)
        inner.MoveBy(-std::min(r.left, r.right), -std::min(r.top, r.bottom));
    return true;
}

// Reads a whole stream into out without touching a text object, so the caller can refuse it before
// changing anything. On failure out may already hold some characters, and callers have to ignore
// them.
BOOL ReadNativeChars(const BYTE* data, std::size_t size, CVxDoc* doc, std::vector<NativeChar>& out)
{
    if (!data || size < 4)
        return FALSE;
    CMemFile file(const_cast<BYTE*>(data), UINT(size), 0);
    CArchive ar(&file, CArchive::load, 4096);
    ar.m_pDocument = doc;
    try {
        int count = 0;
        ar >> count;
        // The count is checked against the bytes before anything is read for it.
        if (count < 0 || std::size_t(count) > (size - 4) / kNativeRecordBytes)
            return FALSE;
        out.reserve(std::size_t(count));
        BYTE block[CVxFontInfo::kBlockSize];
        for (int i = 0; i < count; ++i) {
            NativeChar c;
            if (ar.Read(block, UINT(sizeof block)) != sizeof block)
                return FALSE;
            c.font.AssignFromBlock(block);
            if (!IsPlausibleFont(c.font))
                return FALSE;
            std::uint32_t color = 0, ignored = 0;
            // Just the first of the three words is used. It replaces the colour that came with the
            // font block.
            ar >> color >> ignored >> ignored;
            c.font.m_textColor = color;
            std::uint16_t ch = 0;
            int flag = 0;
            ar >> ch >> flag;
            c.ch = WCHAR(ch);
            if (flag) {
                // Every inner object is a new one: a back reference would name an object that
                // an earlier character (or an object inside it) already owns.
                UINT schema = 0;
                DWORD reference = 0;
                CRuntimeClass* cls = ar.ReadClass(RUNTIME_CLASS(CVxObj), &schema, &reference);
                // A back reference or a null object gives no class, and the stream is refused.
                if (!cls)
                    return FALSE;
                c.inner.reset(static_cast<CVxObj*>(cls->CreateObject()));
                if (!c.inner)
                    return FALSE;
                // The object has to be in the archive's map before it serializes itself, as
                // CArchive does for its own objects; otherwise references inside it would count
                // from the wrong index.
                ar.MapObject(c.inner.get());
                ar.SetObjectSchema(schema);
                c.inner->Serialize(ar);
                if (!TakePlausibleFrame(*c.inner))
                    return FALSE;
            }
            out.push_back(std::move(c));
        }
        ar.Close();
    } catch (...) {
        // Stream errors arrive as exceptions and are turned into FALSE here, so a damaged
        // clipboard does not unwind through the paste.
        ar.Abort();
        return FALSE;
    }
    return TRUE;
}

// Restores a field of the object when the scope ends.
template <class T>
class Restore {
public:
    explicit Restore(T& field) : m_field(field), m_saved(field) {}
    ~Restore() { m_field = m_saved; }
    Restore(const Restore&) = delete;
    Restore& operator=(const Restore&) = delete;

private:
    T& m_field;
    T m_saved;
};

} // namespace

namespace vx {
void SetTextInnerObjectDialog(TextInnerObjectDialog dialog) { InnerDialog() = std::move(dialog); }
void SetTextFieldChoice(TextFieldChoice choice) { FieldChoice() = std::move(choice); }

bool HasTextFieldChoice() { return bool(FieldChoice()); }
} // namespace vx

// ---- typing -------------------------------------------------------------------------------

BOOL CTextObj::InsertChar(WCHAR c, CVxObj* inner, BOOL fromProgram, int previous)
{
    if (m_lock & VX_LOCK_TEXT)
        return FALSE;
    LoadSelection();
    // Tested before the placeholder or the selection is removed, so a refused character leaves the
    // text as it was.
    if (!CanTypeThai(m_caretPos, c))
        return FALSE;
    // Typing replaces a placeholder's whole text.
    if (m_nullBlock) {
        m_selStart = 0;
        m_selEnd = m_textLength;
        StoreSelection();
    }
    if (m_selStart != m_selEnd)
        DeleteChars(0, FALSE);
    m_nullBlock = FALSE;
    m_draggedFrame = FALSE;
    // The view may answer for the insert mode; else the main frame's Insert key toggle does.
    const auto& modeHook = vx::GetTextEditViewHooks().insertMode;
    IVxFrameServices* frame = vx::FrameServices();
    // Without a view hook and without a frame the text is in insert mode.
    const bool insertMode = modeHook ? modeHook() : (!frame || frame->IsInsertMode());
    // Read after the deletion above, so that it is the index in the shortened text.
    const int caret = m_caretPos;
    // Overwriting is left to plain typing on an ordinary character. At a line end or an inner
    // object the new character is inserted, so typing cannot join two lines or drop an object by
    // accident.
    if (!fromProgram && !inner && m_textLength > 0 && caret < m_textLength && !insertMode && c != 0x0D &&
        GetCharAtChecked(caret) != 0x0D && GetCharAtChecked(caret) != VX_INNER_OBJECT_CHAR) {
        // The marks shaped onto the overwritten character go with it: the whole cluster is
        // replaced, as Delete removes it whole.
        int end = caret + 1;
        while (end < m_textLength && IsInsideClusterAt(end))
            ++end;
        SetCharAt(caret, c);
        if (end > caret + 1) {
            // With the base at 3 and marks at 4 and 5, end is 6: the base is replaced in place and
            // 4 to 6 is deleted. The caret is set to 4 below.
            m_selStart = caret + 1;
            m_selEnd = m_caretPos = end;
            StoreSelection();
            DeleteChars(0, FALSE);
        }
    } else {
        // A new run begins at the start of the text, after a line end, or where the font differs.
        // The font is compared just for a negative previous, so within one inserted string it is
        // the first character that decides.
        if (caret == 0 || GetCharAtChecked(caret - 1) == 0x0D || (previous < 0 && FontDiffersAt(caret - 1)))
            InsertCharAtRunStart(c, inner);
        else
            InsertCharAfter(c, inner);
        // Plain text, number areas and length have to follow the insertion into the run together,
        // since other methods use one index for all of them.
        m_plainText.Insert(caret, c);
        ShiftAreasForInsert(caret);
        ++m_textLength;
    }
    m_caretPos = m_selStart = m_selEnd = caret + 1;
    StoreSelection();
    if (inner && inner->m_mergeField && m_document)
        inner->ApplyMergeRecord(m_document->GetMergeBinding(), m_document->IsFieldNameDisplay());
    // A caller that sets m_batchInsert has to call RecalcLayout itself after its last character.
    if (!m_batchInsert)
        RecalcLayout(1, 1, 0);
    return TRUE;
}

// Inserts at the caret and leaves selected text in place, because the selection is collapsed
// first; ReplaceSelection is the one that deletes it. An empty or null string inserts nothing but
// still runs the layout and returns TRUE.
BOOL CTextObj::InsertText(LPCTSTR text)
{
    if (m_lock & VX_LOCK_TEXT)
        return FALSE;
    // The loop may switch m_font to a multi-byte or complex-script font for some characters. The
    // object's own font is put back after it, so the change stays with the inserted text.
    const CVxFontInfo saved = m_font;
    LoadSelection();
    m_selStart = m_selEnd = m_caretPos;
    StoreSelection();
    const CString chars = NormalizeInsertedText(text);
    {
        Restore<BOOL> batch(m_batchInsert);
        m_batchInsert = TRUE;
        int previous = -1;
        for (int i = 0; i < chars.GetLength(); ++i) {
            const WCHAR c = chars[i];
            // The font is switched before the character goes in, as InsertChar works with the font
            // set at that moment.
            if (IsFarEast(c) && m_font.GetMultiByteKind() == 0)
                EnsureMultiByteFont();
            else if (IsArabicOrHebrew(c))
                UseComplexScriptFont();
            InsertChar(c, nullptr, TRUE, previous);
            previous = c;
        }
    }
    StoreSelection();
    m_font = saved;
    RecalcLayout(1, 1, 0);
    NotifyTextBoxBar();
    if ((m_linkStatus & VX_LINK_PARENT) && m_document)
        m_document->PropagateLinkedText(this);
    return TRUE;
}

// Runs in a fixed order: delete the selection, choose the font, insert, put the object's font
// back, itemize, pass the font on, lay out. PassFontSettingsOn works from m_font, so the saved
// font has to be in place before it.
BOOL CTextObj::ReplaceSelection(LPCTSTR text)
{
    if (m_lock & VX_LOCK_TEXT)
        return FALSE;
    const CVxFontInfo saved = m_font;
    LoadSelection();
    if (m_selStart != m_selEnd)
        DeleteChars(0, FALSE);
    m_nullBlock = FALSE;
    m_draggedFrame = FALSE;
    ChooseFontFromKeyboard(*this, text);
    InsertText(text);
    // InsertText restores the font it found, which is the one chosen from the keyboard, so the
    // earlier font has to be put back here as well.
    m_font = saved;
    ItemizeText();
    PassFontSettingsOn(*this);
    {
        Restore<BOOL> fit(m_fitAlongOnly);
        m_fitAlongOnly = TRUE;
        RecalcLayout(1, 1, 0);
    }
    m_frameFollowsText = FALSE;
    // The base class gets the string too, and its result is this method's result.
    return CVxObj::SetText(text, 1);
}

// Types a string as if key by key, so overwrite mode and the Thai check apply to it. Returns how
// many characters were accepted, and lays out once if there was at least one.
int CTextObj::TypeCommittedText(LPCTSTR text)
{
    int typed = 0;
    {
        Restore<BOOL> batch(m_batchInsert);
        m_batchInsert = TRUE;
        // The first character passes -1, so its font is compared with the text before the caret;
        // later ones pass their predecessor in the string.
        for (const WCHAR* p = text ? text : u""; *p; ++p)
            if (InsertChar(*p, nullptr, FALSE, p == text ? -1 : int(p[-1])))
                ++typed;
    }
    if (typed)
        RecalcLayout(1, 1, 0);
    return typed;
}

// Copies another text in at the front (mode 0), at the end (mode 2) or at the caret. Source runs
// keep their fonts and inner objects are cloned, so the source stays whole. The result is the
// source's length and does not count a separator put in front.
int CTextObj::InsertFromString(CTextObj* source, int mode)
{
    if (!source)
        return 0;
    const CVxFontInfo saved = m_font;
    LoadSelection();
    const int savedCaret = m_caretPos;
    if (mode == 0)
        m_caretPos = 0;
    else if (mode == 2)
        m_caretPos = m_textLength;
    m_selStart = m_selEnd = m_caretPos;
    StoreSelection();
    {
        Restore<BOOL> batch(m_batchInsert);
        m_batchInsert = TRUE;
        // The separator goes in before the copied text. A text in the last column calls for a line
        // feed, otherwise a space is used; a placeholder or a source of combined characters gets
        // none, which CombineCharacters needs for its index sums.
        if ((mode == 0 && source->m_inLastColumn) || (mode == 2 && m_inLastColumn))
            InsertChar(0x0A, nullptr, TRUE, -1);
        else if (!m_nullBlock && !source->m_combinedChars)
            InsertChar(0x20, nullptr, TRUE, -1);
        int previous = -1;
        for (POSITION pos = source->m_runs.GetHeadPosition(); pos;) {
            const CVxString* run = RunOf(source->m_runs, pos);
            source->m_runs.GetNext(pos);
            // Set for each run before its characters go in, so that they take the font they had in
            // the source.
            CFontObj::SetFontSettings(run->m_font);
            for (INT_PTR k = 0; k < run->GetSize(); ++k) {
                const WCHAR c = run->GetAt(k);
                CVxObj* inner = c == VX_INNER_OBJECT_CHAR && run->m_pInner ? run->m_pInner->Clone() : nullptr;
                InsertChar(c, inner, TRUE, previous);
                previous = c;
            }
        }
    }
    m_font = saved;
    // Back to the old index, clamped because replacing a placeholder can leave a shorter text.
    m_caretPos = m_selStart = m_selEnd = std::clamp(savedCaret, 0, m_textLength);
    StoreSelection();
    RecalcLayout(1, 1, 0);
    NotifyTextBoxBar();
    if ((m_linkStatus & VX_LINK_PARENT) && m_document)
        m_document->PropagateLinkedText(this);
    m_nullBlock = FALSE;
    m_draggedFrame = FALSE;
    return source->m_textLength;
}

// ---- caret keys ---------------------------------------------------------------------------

int CTextObj::OnNavigationKey(CDC* dc, UINT key, BOOL shift, BOOL control)
{
    LoadSelection();
    if (m_textLength == 0 || m_nullBlock)
        return m_caretPos;
    enum { kNone, kPrevChar, kNextChar, kPrevLine, kNextLine };
    // Left, Up, Right, Down by the effective angle.
    static const int moves[4][4] = {
        {kPrevChar, kPrevLine, kNextChar, kNextLine}, // 0
        {kNextLine, kPrevChar, kPrevLine, kNextChar}, // 90
        {kNextChar, kNextLine, kPrevChar, kPrevLine}, // 180
        {kPrevLine, kNextChar, kNextLine, kPrevChar}, // 270
    };
    const int angle = GetEffectiveAngle(m_angle);
    int index = m_caretPos;
    if (key >= 37 && key <= 40) {
        // Turns the key on the screen into a move in the text. At 90 degrees lines follow from
        // right to left, so Left (37) picks moves[1][0], the next line, and Down picks the next
        // character.
        switch (moves[(angle / 90) % 4][key - 37]) {
        case kPrevChar: index = StepCaretLeft(control); break;
        case kNextChar: index = StepCaretRight(control); break;
        case kPrevLine: index = GetCaretAbove(dc, angle); break;
        case kNextLine: index = GetCaretBelow(dc, angle); break;
        default: break;
        }
    } else if (key == 36) {
        index = GetLineStart(control);
    } else if (key == 35) {
        index = GetLineEnd(control);
    } else {
        return m_caretPos;
    }
    if (shift) {
        if (dc && index != m_caretPos)
            DrawRangeHighlight(dc, m_caretPos, index, FALSE);
        m_selEnd = m_caretPos = index;
    } else {
        if (dc && m_selStart != m_selEnd)
            DrawRangeHighlight(dc, m_selStart, m_selEnd, FALSE);
        m_caretPos = m_selStart = m_selEnd = index;
    }
    StoreSelection();
    return index;
}

// ---- paste --------------------------------------------------------------------------------

BOOL CTextObj::PasteData(void* data, UINT format, int) { return Paste(static_cast<COleDataObject*>(data), format); }

// With no data object the text becomes a placeholder showing its display name. Otherwise one
// format is chosen, undo is recorded, the content goes in, and layout, owner, caret and linked
// texts follow. The early FALSE returns before the insertion leave the content unchanged.
BOOL CTextObj::Paste(COleDataObject* data, UINT format)
{
    if (m_lock & VX_LOCK_TEXT)
        return FALSE;
    LoadSelection();
    if (IsInsideNumberArea(m_caretPos))
        return FALSE;
    // Both flags are restored when the method ends, so the layouts further down still run with the
    // temporary values.
    Restore<BOOL> fit(m_fitAlongOnly), avoid(m_avoidImage);
    if (data) {
        m_fitAlongOnly = TRUE;
        m_avoidImage = FALSE;
    }
    BOOL pasted = FALSE;
    if (!data) {
        if (m_nullBlock) {
            m_caretPos = 0;
            m_selStart = 0;
            m_selEnd = m_textLength;
            StoreSelection();
            DeleteChars(0, FALSE);
            m_nullBlock = FALSE;
        }
        SetText(FormatDisplayName().GetString());
        // Set after SetText, since the flag describes the text that has just been put in.
        m_nullBlock = TRUE;
        m_caretPos = m_selStart = m_selEnd = 0;
        StoreSelection();
        pasted = TRUE;
    } else {
        const UINT native = NativeTextClipboardFormat(), style = TextAttributesClipboardFormat();
        UINT use = 0;
        // A requested format the data does not hold is no failure; the search in the order below
        // takes over.
        if ((format == CF_UNICODETEXT || format == CF_TEXT || format == native || format == style) &&
            data->IsDataAvailable(format))
            use = format;
        else
            // Unicode before the ANSI form, which cannot hold every character.
            for (UINT f : {native, UINT(CF_UNICODETEXT), UINT(CF_TEXT), style})
                if (data->IsDataAvailable(f)) {
                    use = f;
                    break;
                }
        if (!use)
            return FALSE;
        std::vector<BYTE> bytes;
        if (!data->GetBytes(use, bytes))
            return FALSE;
        // Kept because clearNullBlock resets the flag, while the choice of font further down needs
        // to know what the object was before.
        const bool wasNullBlock = m_nullBlock;
        auto clearNullBlock = [&] {
            if (!m_nullBlock)
                return;
            m_caretPos = 0;
            m_selStart = 0;
            m_selEnd = m_textLength;
            StoreSelection();
            DeleteChars(0, FALSE);
            m_nullBlock = FALSE;
        };
        // An edited text's paste is one undo step, taken before anything changes; a style
        // paste records its own.
        const bool undoStep = m_editing && m_document && use != style;
        if (use == native) {
            // A broken stream leaves the placeholder and the undo history as they were.
            std::vector<BYTE> copy = bytes;
            if (wasNullBlock || undoStep) {
                std::vector<NativeChar> probe;
                // A trial read of the whole stream. PasteNative reads it again for the insertion
                // itself.
                if (!ReadNativeChars(copy.data(), copy.size(), m_document, probe))
                    return FALSE;
            }
            if (undoStep)
                m_document->RecordUndo(this, VX_UNDO_TEXT, 405);
            clearNullBlock();
            pasted = PasteNative(bytes.data(), bytes.size(), VX_NATIVE_TEXT_VERSION);
        } else if (use == style) {
            pasted = PasteTextStyle(bytes.data(), bytes.size());
        } else {
            if (undoStep)
                m_document->RecordUndo(this, VX_UNDO_TEXT, 405);
            clearNullBlock();
            // The larger size wins: with 30 in the panel and 40 in this object the pasted text
            // gets 40.
            if (!m_editing && !wasNullBlock) {
                // Text pasted into a closed object takes the defaults' font.
                CVxFontInfo f;
                GetFontPanel()->GetFontInfo(f);
                f.SetPoint(std::max(f.m_size, m_font.m_size), f.m_orgSize);
                CFontObj::SetFontSettings(f);
            }
            pasted = use == CF_UNICODETEXT ? PasteUnicodeText(data) : PasteAnsiText(data);
        }
    }
    if (!pasted)
        return FALSE;
    Invalidate(nullptr);
    {
        // A table owner must not react to the layout of its cell.
        Restore<CGrpObj*> owner(m_parentGroup);
        m_parentGroup = nullptr;
        RecalcLayout(1, 1, 0);
    }
    Invalidate(nullptr);
    RelayoutOwner();
    if (m_editing && m_document)
        UpdateCaret(m_document->GetFirstLabelView());
    NotifyTextBoxBar();
    if ((m_linkStatus & VX_LINK_PARENT) && m_document)
        m_document->PropagateLinkedText(this);
    return TRUE;
}

// Reads the complete stream first and then inserts character by character, so an unreadable stream
// changes nothing. A selection is replaced, as the first InsertChar deletes it.
BOOL CTextObj::PasteNative(const BYTE* data, std::size_t size, int version)
{
    if (m_lock & VX_LOCK_TEXT)
        return FALSE;
    CArchiveVersionScope scope;
    SetArchiveVersion(DWORD(version));
    std::vector<NativeChar> chars;
    if (!ReadNativeChars(data, size, m_document, chars))
        return FALSE;
    LoadSelection();
    if (IsInsideNumberArea(m_caretPos))
        return FALSE;
    {
        Restore<BOOL> batch(m_batchInsert);
        m_batchInsert = TRUE;
        for (NativeChar& c : chars) {
            // A NUL is no character of a label: it is dropped, and an object the stream tied to
            // it with it (only the inner-object character carries one).
            if (c.ch == 0)
                continue;
            CFontObj::SetFontSettings(c.font);
            // Taken from the text and not from the stream, because the first pasted character
            // follows whatever stands before the caret.
            const int previous = m_caretPos > 0 ? GetCharAtChecked(m_caretPos - 1) : -1;
            // Released just for the inner-object character. An object attached to another
            // character stays with the record and is freed with the vector.
            CVxObj* inner = c.ch == VX_INNER_OBJECT_CHAR ? c.inner.release() : nullptr;
            if (!InsertChar(c.ch, inner, TRUE, previous))
                delete inner;
        }
    }
    RecalcLayout(1, 1, 0);
    return TRUE;
}

// Applies the block FillAttributeBlock writes. The length is tested before the undo step, so a
// block that is too short leaves neither a change nor a step behind.
BOOL CTextObj::PasteTextStyle(const BYTE* data, std::size_t size)
{
    if (!data || size < VX_TEXT_ATTRIBUTES_READ_SIZE)
        return FALSE;
    // Puts four bytes together, lowest first, without needing the data to be aligned. FF FF FF FF
    // gives -1, so signed values such as spacings survive the trip.
    auto word = [&](std::size_t at) {
        return int(std::uint32_t(data[at]) | std::uint32_t(data[at + 1]) << 8 | std::uint32_t(data[at + 2]) << 16 |
                   std::uint32_t(data[at + 3]) << 24);
    };
    if (m_document)
        m_document->RecordUndo(this, VX_UNDO_CHANGED, 404);
    // Kinds and alignments are held to the ranges given here, since the block comes from outside:
    // an alignment of 7 becomes 4, one of -1 becomes 0. Switches turn into TRUE for a nonzero
    // word.
    m_control = std::clamp(word(0), 0, 4);
    m_shrink = word(4) ? TRUE : FALSE;
    m_autoLF = word(8) ? TRUE : FALSE;
    m_aspectNormal = word(12) ? TRUE : FALSE;
    m_clipFrame = word(16) ? TRUE : FALSE;
    m_avoidImage = word(20) ? TRUE : FALSE;
    m_vertical = word(24) ? TRUE : FALSE;
    m_horizontalAlignment = std::clamp(word(28), 0, 4);
    m_verticalAlignment = std::clamp(word(32), 0, 2);
    m_inLineAlignment = std::clamp(word(36), 0, 3);
    m_charSpace = ClampCharSpace(word(40));
    m_lineSpace = ClampLineSpace(word(44));
    m_font.AssignFromBlock(data + 48);
    m_logPen.lopnStyle = UINT(word(368));
    m_logPen.lopnWidth = POINT{word(372), word(376)};
    m_logPen.lopnColor = COLORREF(word(380));
    m_logBrush.lbStyle = UINT(word(384));
    m_logBrush.lbColor = COLORREF(word(388));
    m_logBrush.lbHatch = ULONG_PTR(std::uint32_t(word(392)));
    m_backColor = COLORREF(word(396));
    for (POSITION pos = m_runs.GetHeadPosition(); pos;) {
        CVxString* run = RunOf(m_runs, pos);
        m_runs.GetNext(pos);
        // The runs hold direction and character spacing of their own, so they have to be told
        // before the layout measures them again.
        run->SetVertical(m_vertical);
        run->SetLayoutOption(m_charSpace);
    }
    ApplyFontToRuns();
    RecalcLayout(1, 1, 0);
    return TRUE;
}

BOOL CTextObj::PasteUnicodeText(COleDataObject* data)
{
    std::vector<BYTE> bytes;
    if (!data || !data->GetBytes(CF_UNICODETEXT, bytes))
        return FALSE;
    // Text from other programs may hold NULs before its end; they are dropped, not taken as
    // the end of the text.
    std::u16string text;
    // Takes two bytes at a time, low byte first. The test on i + 1 leaves out a single byte at the
    // end of data of odd length.
    for (std::size_t i = 0; i + 1 < bytes.size(); i += 2)
        if (const char16_t c = char16_t(bytes[i] | bytes[i + 1] << 8))
            text.push_back(c);
    return InsertText(text.c_str());
}

BOOL CTextObj::PasteAnsiText(COleDataObject* data)
{
    std::vector<BYTE> bytes;
    if (!data || !data->GetBytes(CF_TEXT, bytes))
        return FALSE;
    std::string text;
    // The zero bytes go before the conversion, so c_str() below hands on the whole text and not
    // just the part up to the first NUL.
    for (BYTE b : bytes)
        if (b)
            text.push_back(char(b));
    return InsertText(vx::FromAnsi(text).c_str());
}

// ---- inner objects ------------------------------------------------------------------------

BOOL CTextObj::InsertSpecialContent(CVxView* view, UINT command)
{
    LoadSelection();
    if (IsInsideNumberArea(m_caretPos) || (m_lock & VX_LOCK_TEXT))
        return FALSE;
    CVxObj* inner = nullptr;
    if (command == 6004) {
        auto* field = new CDateTimeObj;
        field->SetFontSettings(m_font);
        inner = field;
    } else if (command == 6011) {
        auto* symbol = new CSymbolObj;
        symbol->m_owner = this; // its sheet then shows only the colour page
        inner = symbol;
    } else if (command == 6018) {
        return InsertDatabaseField(view);
    } else {
        return FALSE;
    }
    inner->SetDocument(m_document);
    // The dialog comes before the undo step, so cancelling it leaves no step and no change.
    if (!RunInnerDialog(inner, command)) {
        delete inner;
        return FALSE;
    }
    if (m_document)
        m_document->RecordUndo(this, VX_UNDO_TEXT, 405);
    // Found before the insertion: with 5 to 9 selected the new character lands on 5, where the
    // selection began. The test on m_pInner below confirms that the run found is the right one.
    const int at = m_selStart != m_selEnd ? std::min(m_selStart, m_selEnd) : m_caretPos;
    if (!InsertChar(VX_INNER_OBJECT_CHAR, inner, TRUE, -1)) {
        delete inner;
        return FALSE;
    }
    if (CVxString* run = GetRunAt(at); run && run->m_pInner == inner) {
        if (auto* font = dynamic_cast<CFontObj*>(inner)) {
            run->SetFont(font->m_font, -1);
        } else if (auto* symbol = dynamic_cast<CSymbolObj*>(inner); symbol && !symbol->m_faceName.IsEmpty()) {
            // A symbol hands on its typeface but keeps the size of the surrounding run.
            CVxFontInfo f = run->m_font;
            f.SetFace(symbol->m_faceName.GetString(), 0);
            f.SetPoint(run->m_font.m_size, run->m_font.m_orgSize);
            run->SetFont(f, -1);
        }
    }
    Invalidate(nullptr);
    RecalcLayout(1, 1, 0);
    Invalidate(nullptr);
    if (m_document) {
        m_document->RefreshInsertionFields();
        if (m_linkStatus & VX_LINK_PARENT)
            m_document->PropagateLinkedText(this);
    }
    SyncFontAtCaret(FALSE);
    if (m_document)
        m_document->UpdateAllViews(nullptr, VX_HINT_FIELDS, this);
    UpdateCaret(view);
    return TRUE;
}

// Needs a document with an open merge table and a field chooser; otherwise it returns FALSE before
// creating anything. The new field is a text object held by a unique_ptr until the choice is made,
// so a cancelled choice frees it.
BOOL CTextObj::InsertDatabaseField(CVxView* view)
{
    CDBMerge* merge = m_document ? m_document->GetMergeBinding() : nullptr;
    if (!merge || !merge->IsTableOpen() || !FieldChoice())
        return FALSE;
    auto field = std::make_unique<CTextObj>(static_cast<CVxObj*>(this));
    field->m_vertical = m_vertical;
    field->InitForInsert(m_document, 6016, FALSE);
    if (!FieldChoice()(*field))
        return FALSE;
    // m_document cannot be null here, because merge could not have been found without it.
    m_document->RecordUndo(this, VX_UNDO_TEXT, 405);
    CTextObj* inner = field.release();
    inner->ClearLink();
    if (!InsertChar(VX_INNER_OBJECT_CHAR, inner, TRUE, -1)) {
        delete inner;
        return FALSE;
    }
    // InsertChar left the caret behind the new character, so the field stands at m_caretPos - 1.
    // Its run takes the font of the field's first run.
    if (!inner->m_runs.IsEmpty())
        if (CVxString* run = GetRunAt(m_caretPos - 1); run && run->m_pInner == inner)
            run->SetFont(RunOf(inner->m_runs, inner->m_runs.GetHeadPosition())->m_font, -1);
    Invalidate(nullptr);
    RecalcLayout(1, 1, 0);
    Invalidate(nullptr);
    m_document->UpdateAllViews(nullptr, VX_HINT_FIELDS, this);
    UpdateCaret(view);
    return TRUE;
}

// Takes symbol over and deletes it, also when the insertion is refused, so the caller must not use
// it afterwards. The symbol goes in as an ordinary character in its own typeface, not as an inner
// object.
BOOL CTextObj::InsertSymbolObject(CVxView* view, CSymbolObj* symbol)
{
    if (!symbol)
        return FALSE;
    const CVxFontInfo saved = m_font;
    m_font.m_logFont.lfCharSet = 2; // SYMBOL_CHARSET
    m_font.m_logFont.lfPitchAndFamily = 0;
    m_font.SetFace(symbol->m_faceName.GetString(), (m_font.IsItalic() ? 1 : 0) | (m_font.IsBold() ? 2 : 0));
    // Face and code are read before the delete, since nothing of the symbol is left after it.
    const WCHAR ch = WCHAR(symbol->m_charCode);
    delete symbol;
    // The -1 has the font compared, so the symbol gets a run of its own when its font differs from
    // that of its neighbour.
    const BOOL inserted = InsertChar(ch, nullptr, TRUE, -1);
    RecalcLayout(1, 1, 0);
    m_font = saved;
    Invalidate(nullptr);
    if (m_document)
        m_document->SetModifiedFlag(TRUE);
    RelayoutOwner();
    UpdateCaret(view);
    if (m_caretPos > 0)
        if (const CVxString* run = GetRunAt(m_caretPos - 1))
            m_font.SetPoint(run->m_font.m_size, m_font.m_orgSize);
    return inserted;
}

// Works as a toggle. A selection of exactly one combined character is split up again and the
// result is 0; another selection is packed into one inner text and the result is 1. Selecting 4 to
// 7 and combining leaves 4 to 5 selected, and a second call restores 4 to 7. An empty selection or
// one that holds an inner object changes nothing and gives 0.
int CTextObj::CombineCharacters(CVxView* view)
{
    LoadSelection();
    const int s = std::min(m_selStart, m_selEnd), e = std::max(m_selStart, m_selEnd);
    if (e - s == 1 && GetInnerKind(s) == 1) {
        CVxString* run = GetRunAt(s);
        // The group moves from the run to this pointer. With the run's pointer cleared, deleting
        // the character cannot take the group along, and InsertFromString can still copy from it.
        std::unique_ptr<CTextObj> group(static_cast<CTextObj*>(run->m_pInner));
        run->m_pInner = nullptr; // the placeholder goes without its object
        // Asked before the deletion, which can take the number area with it. The area is added
        // again below if it is gone.
        const bool numbered = !group->m_numAreas.IsEmpty() || IsInNumberArea(s);
        m_selStart = s;
        m_selEnd = e;
        StoreSelection();
        DeleteChars(0, FALSE);
        m_caretPos = m_selStart = m_selEnd = s;
        StoreSelection();
        const int n = InsertFromString(group.get(), 1);
        m_selStart = s;
        // n is the group's length, so the selection covers just the characters that were split up.
        m_selEnd = m_caretPos = s + n;
        StoreSelection();
        if (numbered && !IsInNumberArea(s))
            m_numAreas.Add(VXNUMAREA{s, s + n});
        RecalcLayout(1, 1, 0);
        RelayoutOwner();
        UpdateCaret(view);
        return 0;
    }
    if (s == e)
        return 0;
    auto group = std::make_unique<CTextObj>();
    group->CopyStyleFrom(this, UINT(-1));
    group->m_font = m_font;
    group->SetDocument(m_document);
    group->InitCombinedChars();
    group->m_vertical = FALSE;
    {
        Restore<BOOL> batch(group->m_batchInsert);
        group->m_batchInsert = TRUE;
        int previous = -1, index = 0;
        for (POSITION pos = m_runs.GetHeadPosition(); pos;) {
            const CVxString* run = RunOf(m_runs, pos);
            m_runs.GetNext(pos);
            for (INT_PTR k = 0; k < run->GetSize(); ++k, ++index) {
                if (index < s || index >= e)
                    continue;
                const WCHAR c = run->GetAt(k);
                // The return comes before this text is changed; the half-filled group is freed by
                // its unique_ptr.
                if (c == VX_INNER_OBJECT_CHAR)
                    return 0;
                // Set before each character so that the group keeps the different fonts of the
                // selected runs.
                group->CFontObj::SetFontSettings(run->m_font);
                group->InsertChar(c, nullptr, TRUE, previous);
                previous = c;
            }
        }
    }
    group->m_font = m_font;
    group->m_frameFollowsText = TRUE;
    // The group is laid out before it goes in, so that its frame has the size of its characters
    // when this text places it.
    group->RecalcLayout(1, 1, 0);
    const bool numbered = IsInNumberArea(s);
    m_selStart = s;
    m_selEnd = e;
    StoreSelection();
    DeleteChars(0, FALSE);
    CTextObj* inner = group.release();
    if (!InsertChar(VX_INNER_OBJECT_CHAR, inner, TRUE, -1)) {
        delete inner;
        return 0;
    }
    if (numbered && !IsInNumberArea(s))
        m_numAreas.Add(VXNUMAREA{s, s + 1});
    RecalcLayout(1, 1, 0);
    RelayoutOwner();
    m_selStart = s;
    m_selEnd = m_caretPos = s + 1;
    StoreSelection();
    UpdateCaret(view);
    NotifyTextBoxBar();
    if ((m_linkStatus & VX_LINK_PARENT) && m_document)
        m_document->PropagateLinkedText(this);
    return 1;
}

// ---- starting and ending an edit ----------------------------------------------------------

void CTextObj::RelayoutOwner()
{
    // A cell's text knows its table through the cell; a group's member through the group.
    CVxObj* owner = m_cellOwner ? m_cellOwner : reinterpret_cast<CVxObj*>(m_parentGroup);
    if (owner)
        owner->QueryState(VxQuery::Recalc, 0, nullptr);
}

// The hooks connect the text to the view's edit mode and entry tool; without a view or a hook that
// step is skipped. The caret is updated after both have run.
BOOL CTextObj::StartInPlaceEdit(CVxView* view)
{
    if (m_lock & VX_LOCK_TEXT)
        return FALSE;
    const vx::TextEditViewHooks& hooks = vx::GetTextEditViewHooks();
    if (view && hooks.beginEdit)
        hooks.beginEdit(view, this);
    if (view && hooks.sendCommand)
        hooks.sendCommand(view, m_vertical ? VX_ID_VERTICAL_TEXT_ENTRY : VX_ID_HORIZONTAL_TEXT_ENTRY);
    UpdateCaret(view);
    SetTextModified();
    return TRUE;
}

// Closes an edit by taking the text out of its document. The area is invalidated and the undo step
// recorded while the object is still there, and nothing uses text after RemoveObject.
void FinishTextObjectEdit(CVxDoc* doc, CTextObj* text)
{
    if (!text)
        return;
    text->Invalidate(nullptr);
    if (!doc)
        return;
    if (text->m_createdByEdit)
        doc->RecordUndo(text, VX_UNDO_REMOVED, 0);
    doc->RemoveObject(text, TRUE);
}

// Deletes the selection as an undoable change and brings layout, linked texts and caret up to
// date. It also works for a text without a document of its own, taking the one of its group.
void CTextObj::ApplyTextChange(BOOL newUndoStep)
{
    CVxDoc* doc = m_document;
    if (!doc && m_parentGroup)
        doc = reinterpret_cast<CVxObj*>(m_parentGroup)->m_document;
    const bool cell = m_parentGroup && DYNAMIC_DOWNCAST(CTableObj, reinterpret_cast<CVxObj*>(m_parentGroup));
    // The condition reads as (newUndoStep || cell) ? 408 : 0, so a text in a table cell gets 408
    // whatever the caller asked for.
    if (doc)
        doc->RecordUndo(this, VX_UNDO_TEXT, newUndoStep || cell ? 408 : 0);
    Invalidate(nullptr);
    DeleteChars(0, FALSE);
    RecalcLayout(1, 1, 0);
    if (doc && (m_linkStatus & VX_LINK_PARENT))
        doc->PropagateLinkedText(this);
    Invalidate(nullptr);
    NotifyTextBoxBar();
    if (doc)
        UpdateCaret(doc->GetFirstLabelView());
}

// Prepares a new text for the command that creates it. The document is set first, because the
// printable area and the sheet depend on it; the sheet stays null when no page is active.
void CTextObj::InitForInsert(CVxDoc* doc, UINT command, BOOL fitted)
{
    if (doc)
        SetDocument(doc);
    RECT area{};
    GetPrintableArea(area);
    const CLayoutSheet* sheet = m_document && m_document->GetActivePage() ? &m_document->GetActivePage()->m_sheet : nullptr;
    if (command == 6012 || command == 6017 || fitted) {
        ApplyInsertDefaults(int(command), sheet, area);
        RecalcLayout(1, 1, 0);
    } else {
        ApplyCreationPreset(int(command), sheet, area);
    }
    m_font.m_logFont.lfWidth = 0;
    // In GDI these are PS_NULL and BS_NULL, so a new text starts without outline and fill. They
    // are set after the defaults or the preset and therefore win over both.
    m_logPen.lopnStyle = 5;
    m_logBrush.lbStyle = 1;
    if (m_vertical)
        m_inLineAlignment = VX_INLINE_CENTER;
    NotifyTextStatus();
    Invalidate(nullptr);
}
