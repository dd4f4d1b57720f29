// The text object: a frame on the label holding runs of formatted text (each run one font,
// possibly one inner object), its fitting mode, layout settings and numbering areas.
#pragma once
#include "vx/base/collections.h"
#include "vx/document/fontobj.h"
#include "vx/document/vxobj.h"
#include "vx/textobj/textpanel.h"
#include "vx/textobj/vxstring.h"

#include <cstddef>
#include <functional>
#include <utility>
#include <vector>

class CDateTimeObj;
class CFile;
class CLayoutSheet;
class COleDataObject;
class COleDataSource;
class CSymbolObj;
class CTextDlg;
class QVariant;
class CLbxFile;
struct CTdxCounters;

// Changed parts of the text settings dialogs (also the masks of ApplyPanel and FillPanel).
constexpr UINT VX_TEXT_PART_FONT = 0x100;
constexpr UINT VX_TEXT_PART_LAYOUT = 0x200;
constexpr UINT VX_TEXT_PART_ALL = 768;

enum { VX_HALIGN_LEFT, VX_HALIGN_CENTER, VX_HALIGN_RIGHT, VX_HALIGN_JUSTIFY, VX_HALIGN_EQUALLEN };
enum { VX_VALIGN_TOP, VX_VALIGN_CENTER, VX_VALIGN_BOTTOM };
enum { VX_INLINE_BASELINE, VX_INLINE_TOP, VX_INLINE_CENTER, VX_INLINE_BOTTOM };

// The editor's private clipboard formats, registered by name.
inline constexpr const char16_t* VX_NATIVE_TEXT_FORMAT_NAME = u"VX_NativeText50";
inline constexpr const char16_t* VX_TEXT_ATTRIBUTES_FORMAT_NAME = u"VX_TextAttributes50";
UINT NativeTextClipboardFormat();
UINT TextAttributesClipboardFormat();
// The text-style block: 408 bytes, of which a paste reads the first 400.
constexpr std::size_t VX_TEXT_ATTRIBUTES_SIZE = 408;
constexpr std::size_t VX_TEXT_ATTRIBUTES_READ_SIZE = 400;
// The archive version the native text is written and read with.
constexpr int VX_NATIVE_TEXT_VERSION = 80;
// Hit codes of a text object in the select and edit modes.
constexpr int VX_HIT_FRAME = 9;
constexpr int VX_HIT_TEXT = 10;
constexpr int VX_HIT_SELECTION = 11;
constexpr int VX_HIT_MOVE_BAR = 12;
// Cursor ids of a text object: the vertical I-beam, the move cursor and the system I-beam.
constexpr int VX_IDC_VERTICAL_IBEAM = 56;
constexpr int VX_IDC_TEXT_MOVE = 52;
constexpr int VX_IDC_IBEAM = 32513;
// Commands a text object sends to its view.
constexpr UINT VX_ID_VERTICAL_TEXT_ENTRY = 824;
constexpr UINT VX_ID_HORIZONTAL_TEXT_ENTRY = 825;
constexpr UINT VX_ID_REFRESH_TEXT_EDIT = 820;

// One numbering area: characters bgn..end-1.
struct VXNUMAREA {
    int bgn = 0;
    int end = 0;
    bool operator==(const VXNUMAREA&) const = default;
};

// One segment of a laid-out line (several when avoided areas cut the line).
struct CAreaInfo {
    int inkLeft = 0;
    int inkRight = 0;
    int advance = 0;
    int length = 0;
    int gapCount = 0;
    int charCount = 0;
    CUIntArray wordGaps;
    int leadSpaceWidth = 0, leadSpaceCount = 0;
    int trailSpaceWidth = 0, trailSpaceCount = 0;
    int firstTrailIndex = 0;
    int cutSpaceCount = 0, cutSpaceWidth = 0;
    CAreaInfo() = default;
    CAreaInfo(const CAreaInfo& o) { *this = o; }
    CAreaInfo& operator=(const CAreaInfo& o);
};

struct CLineInfo {
    int ascent = 0;
    int descent = 0;
    CArray<CAreaInfo, const CAreaInfo&> areas;
    int leading = 0;
    CLineInfo() = default;
    CLineInfo(const CLineInfo& o) { *this = o; }
    CLineInfo& operator=(const CLineInfo& o);
};
using CLineArray = CArray<CLineInfo, const CLineInfo&>;

// A free span of one line band.
struct CLineInterval {
    int start = 0;
    int end = 0;
    BOOL covered = FALSE;
};
using CIntervalArray = CArray<CLineInterval, const CLineInterval&>;

// A picture that an element of pasted HTML names (an IMG tag), before the character of the
// element's text at position.
struct CHtmlPicture {
    CString address;
    int position = 0;
    // The tag's ALIGN code (0 none).
    int align = 0;
};

// One text element of pasted HTML as the HTML import hands it over: its text and the font
// it asks for.
struct CHtmlTextElement {
    CString text;
    CString face;
    double pointSize = 0;
    BOOL bold = FALSE;
    BOOL italic = FALSE;
    BOOL underline = FALSE;
    BOOL strikeout = FALSE;
    COLORREF color = 0;
    // The element's alignment kind (0 left, 1 right, 2 center, 3 justify; -1 none given).
    int alignment = -1;
    // The target of the element's hyperlink (empty when it holds none).
    CString href;
    std::vector<CHtmlPicture> pictures;
};

class CTextObj : public CFontObj {
    DECLARE_SERIAL(CTextObj)
public:
    CTextObj();
    explicit CTextObj(const RECT& r);
    ~CTextObj() override;
    CTextObj(const CTextObj&) = delete;
    CTextObj& operator=(const CTextObj&) = delete;

    // ---- the object's virtual operations ----
    void GetTypeName(CString& text) override;
    CVxPanel* GetPanel() override;
    UINT HasStyle(UINT mask) override;
    BOOL CopyStyleFrom(CVxObj* src, UINT mask) override;
    BOOL LoadStyleFromPanel(UINT mask, int items, CVxPanel* panel) override;
    BOOL SaveStyleToPanel(UINT mask, int items, CVxPanel* panel) override;
    void SetDocument(CVxDoc* doc) override;
    CVxObj* Clone() override;
    void Draw(CDC* dc, UINT flags) override;
    BOOL MoveBy(int dx, int dy) override;
    INT_PTR QueryState(VxQuery code, LPARAM arg = 0, void* out = nullptr) override;
    void GetText(CString& text, int part = 0) override;
    // A non-zero flag keeps the selection: only the selected characters are replaced, and the
    // other runs keep their fonts.
    BOOL SetText(LPCTSTR text, int flag = 0) override;
    BOOL ReplaceSelection(LPCTSTR text);
    void IncrementNumbering(int step) override;
    void ClearMergeValue() override;
    COLORREF SetColor(int which, COLORREF colour) override;
    void SetRightToLeft(BOOL on, CVxView* context) override;
    // The stored return address becomes the text of the insertion field; always 0.
    BOOL CanBeInsertionField(BOOL mark) override;
    BOOL XmlExchange(CLbxFile* file, vx::XmlElement element, BOOL storing) override;
    // A text section; the inner date/time object's section when the text holds only that.
    BOOL ExportTdx(BOOL enable, LPCTSTR file, LPCTSTR section, CTdxCounters* counters) override;
    void SetFontSettings(const CVxFontInfo& font) override;
    // Resizing (textobj_fit.cpp): fixed frames take the rectangle and lay out again; frames
    // that follow their text scale the fonts with it.
    BOOL SetRect(const RECT& rect) override;
    BOOL MoveHandleTo(int n, CPoint point, int mode) override;
    BOOL FitToRect(const RECT& rect, int mode, int anchor, int reserved = 0) override;
    BOOL SetAngle(int angle) override;
    void SnapFontSizeToPrinter(UINT flags) override { SnapFontSize(flags); }
    // Output for a printer class (the document's GetPrinterClass, as its object pruning hands
    // it over): the text is adapted to that printer; class 0 asks for nothing. Always TRUE.
    BOOL RefreshContent(UINT flags) override;
    // A Thai text in a font without Thai: the object and every run take a Thai face, each run
    // keeping the rest of its own font.
    BOOL RefreshFont() override;

    // A text in place of another object (a field insert, the view's convert command).
    explicit CTextObj(CVxObj* source);

    // ---- model (construction, predicates, presets, copies) ----
    void Init();
    int GetTextLength() const { return m_textLength; }
    void SetInLastColumn(BOOL flag) { m_inLastColumn = flag; }
    BOOL WrapsLines() const { return m_control == VX_LONGTEXT || m_autoLF; }
    BOOL IsUniformShrink() const { return m_control == VX_FIXEDFRAME && m_shrink && !m_autoLF && m_aspectNormal; }
    BOOL IsCondensedShrink() const { return m_control == VX_FIXEDFRAME && m_shrink && !m_autoLF && !m_aspectNormal; }
    BOOL IsUnshrunkFixedFrame() const { return m_control == VX_FIXEDFRAME && !m_shrink; }
    BOOL IsWrappedFixedFrame() const { return m_control == VX_LONGTEXTFIXED || (m_control == VX_FIXEDFRAME && m_autoLF); }
    BOOL IsFixedFrameFit() const
    {
        return m_control == VX_LONGTEXTFIXED || (m_control == VX_FIXEDFRAME && m_shrink && m_aspectNormal);
    }
    int GetEffectiveAngle(int angle) const { return (angle + (m_vertical ? 90 : 0)) % 360; }
    int GetLegacyControlCode() const;
    void SetLegacyControlCode(int code);

    // ---- lbl archive (textobj_lbl.cpp) ----
    // Record version 300 after the font part; older records by the archive version.
    void Serialize(CArchive& ar) override;
    // The record of archives below version 80 up to the numbering areas; the record version.
    int SerializeOldRecord(CArchive& ar, int& code);
    void FinishLoad(CArchive& ar);
    // An old chunked record: data starts at the text header (the caller has read the common
    // object record and its flags). The bytes consumed, 0 when nothing was imported.
    std::size_t ReadLegacy(const BYTE* data, std::size_t size, int version, UINT recordFlags);
    // Settings of a text made for a database field (kinds 11731, memo 11743) or by an insert
    // command on a page of that sheet.
    void ApplyCreationPreset(int kind, const CLayoutSheet* sheet, const RECT& area);
    // Settings of a text inserted by an insert-text command (6012, 6016, 6017) on a page of
    // that sheet; area is the page's printable rectangle.
    void ApplyInsertDefaults(int command, const CLayoutSheet* sheet, const RECT& area);
    // An empty new text on the document's active page: made vertical on a narrow portrait
    // tape and placed in, or fitted to, the printable rectangle. 1 when it acted.
    BOOL FitNewObjectToSheet(CVxDoc* doc);
    // A blank new text that filled the tape takes the writing direction given: writing along
    // the tape it fills the tape again, writing across it the insert-text size, so that it
    // stays on the tape.
    void SetBlankWritingDirection(BOOL vertical);
    void MakeFixedFrameFit(BOOL keep);
    void SetCellFitting(BOOL free);
    void InitCombinedChars();
    void ResetOrgPoint();
    void CopyFrom(const CTextObj& src);
    BOOL IsBlankNew() const;
    // The full-width character cells the frame holds at the font's size.
    void GetCharCellCapacity(int& columns, int& rows);
    // The text settings (command 900) or font (57696) sheet; both pages for a text of a
    // document. 0 after Cancel, else the changed parts (VX_TEXT_PART_*).
    UINT EditTextSettings(UINT commandId);
    // The property sheet itself (textpages_text.cpp): the text page for command 900 or a text
    // of a document, the font page for 57696 or a text of a document, then the object pages.
    // The changed parts; ok tells OK from Cancel.
    UINT RunPropertySheet(UINT commandId, BOOL* ok = nullptr);
    BOOL EditProperties() override;
    // The layout settings to the text page (save FALSE) or from it.
    void ExchangeTextPage(CTextDlg& page, BOOL save);
    // LEFT and RIGHT mirrored when the reading direction changes.
    void ApplyTextDirection(BOOL rightToLeft, CVxView* view);

    // ---- panel and status ----
    BOOL ApplyPanel(UINT mask, int items, CObject* source);
    BOOL FillPanel(UINT mask, int subMask, CVxPanel* panel);
    void NotifyTextStatus();
    void NotifyFontStatus();
    // Update hint 1148 to the text box bar; the object noted as changed for the property pane.
    void NotifyTextBoxBar();
    void CommitToDocument();

    // ---- storage and embedded objects ----
    int FindRun(int index, CVxString** run, BOOL useLogical) const;
    WCHAR GetCharAt(int index) const;
    WCHAR GetCharAtChecked(int index) const;
    POSITION GetRunNodeAt(int index, BOOL useLogical) const;
    CVxString* GetRunAt(int index) const;
    int GetRunOffset(POSITION pos) const;
    BOOL IsLineStart(int index) const;
    BOOL IsFirstInLine(const CVxString* run) const;
    BOOL IsLastInLine(const CVxString* run) const;
    int CountCharsInLines(int lines) const;
    // The index after that many display columns, a character above U+00FF counting two.
    int IndexAtColumn(int columns) const;
    BOOL HasDirectionChange(int from, int to) const;
    // Caret stops of the run at the index (no cluster or zero-advance stops in vertical text).
    BOOL IsJoinedPairAt(int index) const;
    BOOL IsInsideClusterAt(int index) const;
    BOOL IsZeroAdvanceAt(int index) const;
    // The text read and set again.
    void RefreshText();
    // An inner object, the end of the text or a run font that is not the object font.
    BOOL FontDiffersAt(int index) const;
    BOOL SetCharAt(int index, WCHAR ch);
    int SplitRunAt(int index, int limit);
    BOOL GetExpandedText(CString& out);
    int ToExpandedIndex(int index);
    BOOL IsTextBlank(BOOL checkVisible) const;
    BOOL HasFarEastChars() const;
    // 0 plain character, 1 an inner combined-characters text, 2 any other inner object.
    int GetInnerKind(int index) const;
    // Copies of the inner pictures of a text without other visible characters; -1 when the
    // text holds visible characters or an inner object that is not a picture.
    int CollectEmbeddedObjects(CVxObjList& list);
    void DissolveInnerTexts();
    // The first nonzero answer of the inner objects to a state query.
    INT_PTR QueryInnerObjects(VxQuery code, LPARAM a, void* b);
    // Appends a run (owned) at the end of the text; an inner object gets this document.
    void AppendRun(CVxString* run);
    // Rebuilds m_plainText and m_textLength from the runs.
    void SyncPlainText();
    void DeleteRuns();

    // ---- fonts ----
    // mask 0x100 fonts (from a CFontStatus by its items, else the object font), 0x200 the
    // character spacing, 8 the background colour; the selection while editing, else all.
    void ApplyFontToRange(UINT mask, int items, CObject* source);
    void ApplyStatusToRun(CVxString* run, const CFontStatus& status, int items);
    void ApplyObjectFontToRun(CVxString* run);
    void GetCurrentFont(CVxFontInfo& out);
    // Face names separated by "|"; the last installed one named wins.
    void ApplyFontSubstitutes(const CString& faceList);
    // Far-east runs take the multi-byte face (the default face when it is not installed), the
    // others and the object the single-byte one (none when it is not installed).
    void SetScriptFaces(const CString& multiByteFace, const CString& singleByteFace);
    void ApplyDefaultFaces(CString multiByteFace, CString singleByteFace) override;
    void ApplyFaceFromList(CString faceList) override;
    // The object font from the run before the caret; with toPanel the font panel takes it.
    void SyncFontAtCaret(BOOL toPanel);
    // Before text is inserted: a face for far-east text, the complex-script font when that
    // mode is on (width, italic and weight kept); the font panel takes the result.
    void EnsureMultiByteFont();
    void UseComplexScriptFont();
    // The size across the tape of the active sheet (at most limit when positive).
    void FitFontToTape(int limit);
    // HTML paste: the element's text, and the object font from the panel's import font and the
    // element as far as the panel's automatic choices allow; always 1.
    static CString GetHtmlElementText(const CHtmlTextElement& element) { return element.text; }
    BOOL TakeHtmlFont(const CHtmlTextElement& element);
    // Fills the object from one element of an HTML import: a wrapping text at the top of its
    // frame, in the element's font and alignment, its pictures fetched and held as inner
    // pictures (CollectEmbeddedObjects hands them out); whether any text was produced.
    BOOL ImportHtmlElement(const CHtmlTextElement& element);
    void SetAllRunsFont(CDC* dc, const CVxFontInfo& font);
    BOOL MeasureSingleRun(CVxString& target, BOOL keepVertical);
    void MarkRunsEmbedded(BOOL flag);

    // ---- numbering ----
    void StepNumbering(int n);
    int StepNumberChar(int index, int direction, const VXNUMAREA& area);
    void SetNumbering(BOOL on, int from, int to);
    void SetWholeTextNumbering(BOOL on);
    // The combined-characters group at the index numbers all its characters, or none.
    void SetInnerNumbering(int index, BOOL on);
    // The numbering command's enabling (0, 1, 2) and check state for the selection.
    int CanSetNumbering() const;
    int GetNumberingState() const;
    BOOL IsInNumberArea(int index) const;
    BOOL IsInsideNumberArea(int index) const;
    void ShiftAreasForInsert(int index);
    void ShiftAreasForDelete(int from, int to);
    static CString MakeNumberPattern(const CString& number, BOOL high);
    void NumberingXmlExchange(CLbxFile* file, vx::XmlElement element, BOOL storing);
    void StringItemsXmlExchange(CLbxFile* file, vx::XmlElement element, BOOL storing);

    // ---- layout ----
    // Lays the text out in its fitting mode (follow-frame flag, recompute flag, edge mask).
    void RecalcLayout(int followFrame, int recompute, int edges);
    // The table whose cell holds the text, or the group, lays itself out after the text changed.
    void RelayoutOwner();
    int ItemizeText();
    void CollectAvoidRects();
    int GetLineIntervals(int top, int bottom, CIntervalArray& out);
    int FindLineBreaks(int start, CIntervalArray& intervals);
    int BuildLines(RECT& textRect, CLineArray& lines);
    int BuildParagraphLines(RECT& textRect, CLineArray& lines, const RECT& reference, BOOL flag);
    void BuildDisplayRuns(CObList& source, CObList& target, BOOL clearMarks);
    void PlaceTextRect(RECT& rect, int lineLength, int blockHeight);
    void AlignTextRect(int horizontal, int vertical, int edges);
    void PositionRuns(CLineArray& lines, int blockHeight, int angle);
    RECT GetInnerFrame() const;
    int GetInnerMargin() const;
    void LayoutWrapped(int recompute);
    void LayoutUnwrapped(int followFrame, int edges);
    // The shared tail of the unwrapped layouts: lines, alignment, the frame, the runs' places.
    void LayoutParagraphs(int angle, const RECT& reference, int followFrame, int edges);
    // AUTOLEN while a paste lays it out: the text scaled to the frame's extent across the
    // lines, the frame's length following it.
    void LayoutAutoLengthAlong(int followFrame, int edges);
    void ShrinkToFrame(int followFrame);
    // The largest size, never above orgPoint (and not below 1 point), at which the wrapped
    // text fits its fixed frame.
    void FitWrappedToFrame(int followFrame);
    // The size at which the text would fill the frame (960 for an empty text).
    int ComputeFitSize();
    // Mask 0x100: every run's size by a size step (how 2), by amount / 10000 (128) or by
    // amount tenths (0x100); inner texts too; the object's size becomes the last run's.
    void ChangeFontSizes(UINT mask, int how, int amount);
    // Neighbouring runs of one item and font become one again (after a size change).
    void MergeItemRuns();
    void ScaleDisplayFonts(double factor);
    BOOL TextFitsFrame() const;
    // A FIXEDFRAME text that does not fit starts shrinking.
    void EnableShrinkIfOverflow();
    // The size classes of a printer (flags of AdaptToPrinter); below the smallest the text
    // becomes FREE at that size.
    void SnapFontSize(UINT flags);
    void FollowTextWithFrame(int angle);
    static int GetFontCellHeight(CDC* dc, const CVxFontInfo& font, int size);
    // Lines are broken at any character (printer adaptation).
    static BOOL& CharacterLevelBreaking();
    // Right-to-left base direction of the texts of no document.
    static BOOL& DefaultRightToLeft();

    // ---- printer adaptation and frame geometry (textobj_printer.cpp) ----
    // Brings the text within what a printer model prints (capability flags: 1 180 dpi, 2 203,
    // 8 360, 4 and 16 300; 16 the restricted model); always 1.
    BOOL AdaptToPrinter(UINT flags);
    void RestrictNumberedText(UINT flags);
    void LimitLineSpace(UINT flags);
    void LimitAlignment(UINT flags);
    void ClearCharSpace();
    void ClearUnderlineAndStrikeout();
    void LimitEffects(UINT flags);
    void ClearFrameAndFill();
    static int PrinterResolution(UINT flags);
    // The paper rectangle of the active page less its margins; FALSE without a page.
    BOOL GetPrintableArea(RECT& out) const;
    BOOL FrameExceeds(const RECT& area) const;
    // Horizontal text: left and top always, right with clampFar1, bottom with clampFar2;
    // vertical text: top and right always, left with clampFar1, bottom with clampFar2.
    void ClampToPrintableArea(BOOL clampFar1, BOOL clampFar2);
    void CutToPrintableArea();
    void CutCharsBeyond(BOOL cutBottom, BOOL cutSide, int bottomLimit, int sideLimit);
    // One font size thick across the lines around the rectangle's start line.
    void FrameFromFontHeight(RECT& rect);
    void SetOrgPointFromFrame();
    void FreeFrameFromText();
    // LONGTEXT: the frame edge toward which the lines grow follows the text.
    void FitFrameToText();

    // ---- drawing ----
    // Frame-out boxes joined along the baselines (BASELINE in-line alignment), or line by line
    // for the other in-line alignments.
    void DrawFrameOutBoxes(CDC* dc, UINT flags);
    void DrawFrameOutBoxesByLine(CDC* dc, UINT flags);
    void DrawRuns(CDC* dc, UINT flags, const RECT& clip, int angle);
    void DrawNumberAreaMarks(CDC* dc, UINT flags);
    // Inverts a character range (the selection), or outlines it with the marker; drawn again
    // it is gone.
    void DrawRangeHighlight(CDC* dc, int first, int end, BOOL withMarker);

    // ---- caret, selection and hit testing (textobj_caret.cpp) ----
    // Links the selection record of the document's first label view; always 1.
    BOOL LinkSelection();
    // The view's record (selection start, end, caret) while editing; null: the object's own.
    void SetSelectionLink(int* record) { m_selectionLink = record; }
    void LoadSelection();
    void StoreSelection();
    void SetTextModified() { m_editing = TRUE; }
    void EndEditAndInvalidate();
    void ResetSelectionAndInvalidate();
    // The caret's size and top-left point for the character at index (-1: the caret).
    void GetCaretBox(CDC* dc, SIZE& size, POINT& point, int index = -1);
    // The caret box as the view shows it (kept inside a fitted or wrapping frame).
    RECT GetShownCaretBox(CDC* dc);
    void UpdateCaret(CVxView* view);
    // The input method's questions (Qt::ImCursorRectangle, Qt::ImFont, else none): the caret
    // box in document units and font block 0.
    QVariant InputMethodQuery(int query);
    int StepCaretLeft(BOOL byWord);
    int StepCaretRight(BOOL byWord);
    int GetLineStart(BOOL toLineStart);
    int GetLineEnd(BOOL toLineEnd);
    int GetCaretAbove(CDC* dc, int angle);
    int GetCaretBelow(CDC* dc, int angle);
    void CollapseSelection(CDC* dc = nullptr);
    void SetCaretPos(CDC* dc, int index);
    void SetCaretFromPoint(CVxView* view, int from, int to);
    void ExtendSelectionToPoint(CDC* dc, CPoint point);
    // The boxes of the characters from index to the next CR or last joined; the characters
    // covered (-1 when index lies beyond last).
    int GetRangeBox(CDC* dc, RECT& box, int index, int last);
    int HitTestChar(CDC* dc, int x, int y);
    int HitTest(CPoint point, CVxView* view, int mode) override;
    // The frame's outline and handles stand the active view's handle size outside the frame
    // (textobj_shape.cpp), so that the hatched edit border never covers them.
    void DrawTracker(CDC* dc, int mode, UINT flags) override;
    CRect GetHandleRect(int n, CVxView* view, int mode) override;
    BOOL Intersects(const RECT& rect) override;
    void DrawShape(CDC* dc, const RECT& rect) override;
    void Invalidate(CVxView* view) override;
    using CFontObj::GetHandleCursor;
    int GetHandleCursor(int code, int mode);
    void DrawEditFrame(CDC* dc);
    BOOL IsRightToLeftDocument() const;
    static BOOL IsWordSeparator(WCHAR c);
    // Whether a caret may stand before the character at index.
    BOOL IsCaretStop(int index) const;

    // ---- typing, deleting, clipboard data (textobj_input.cpp, textobj_clip.cpp) ----
    BOOL InsertCharAtRunStart(WCHAR ch, CVxObj* inner);
    BOOL InsertCharAfter(WCHAR ch, CVxObj* inner);
    // 1 when ch may be typed at index under the Thai rules.
    BOOL CanTypeThai(int index, WCHAR ch) const;
    // count > 0 forward, < 0 backward from the caret; the selection when there is one.
    BOOL DeleteChars(int count, BOOL testOnly);
    // The attribute block, and with a selection its text and native text; 1 with a selection.
    BOOL RenderClipboard(COleDataSource* source);
    BOOL CacheClipboardData(void* source, UINT flags) override;
    void FillAttributeBlock(BYTE* block) const;
    // The native text of characters from..to-1 (throws the archive's exceptions).
    BOOL WriteNativeText(CFile* file, int from, int to, int version);
    UINT PickClipboardFormat(UINT format, COleDataObject* data);

    // ---- editing operations (textobj_edit.cpp) ----
    // previous: the character before in the same insertion, -1 for none.
    BOOL InsertChar(WCHAR c, CVxObj* inner, BOOL fromProgram, int previous);
    BOOL InsertText(LPCTSTR text);
    // A string the input method committed, typed character by character (the Thai rule
    // refuses single marks); the characters typed.
    int TypeCommittedText(LPCTSTR text);
    // mode 0 at the start, 1 at the caret, 2 at the end; the source's length.
    int InsertFromString(CTextObj* source, int mode);
    // The new caret index.
    int OnNavigationKey(CDC* dc, UINT key, BOOL shift, BOOL control);
    BOOL Paste(COleDataObject* data, UINT format);
    BOOL PasteData(void* data, UINT format, int flag) override;
    // Reads the whole native text before inserting any of it; FALSE and nothing changed for
    // a broken stream.
    BOOL PasteNative(const BYTE* data, std::size_t size, int version);
    BOOL PasteTextStyle(const BYTE* data, std::size_t size);
    BOOL PasteAnsiText(COleDataObject* data);
    BOOL PasteUnicodeText(COleDataObject* data);
    // 6004 date/time, 6011 symbol, 6018 database field.
    BOOL InsertSpecialContent(CVxView* view, UINT command);
    BOOL InsertDatabaseField(CVxView* view);
    BOOL InsertSymbolObject(CVxView* view, CSymbolObj* symbol);
    // Groups the selection into one inner text, or dissolves a selected group (0).
    int CombineCharacters(CVxView* view);
    BOOL StartInPlaceEdit(CVxView* view);
    void ApplyTextChange(BOOL newUndoStep);
    void InitForInsert(CVxDoc* doc, UINT command, BOOL fitted);

    // ---- state and settings (textobj_state.cpp) ----
    void SetLock(DWORD lock);
    void ApplyMergeRecord(CDBMerge* merge, BOOL captionMode) override;
    // QueryState's codes of editing (answered FALSE for the others).
    INT_PTR QueryEditState(VxQuery code, LPARAM arg, void* out, BOOL& answered);
    // Whether the point lies on an inner object with a database binding.
    BOOL IsPointInField(CPoint point);

    // Own fields, in declaration order.
    CString m_plainText;
    BOOL m_vertical = FALSE;
    BOOL m_combinedChars = FALSE;
    BOOL m_fitAlongOnly = FALSE;
    BOOL m_inLastColumn = FALSE;
    int m_orgPoint = 0;
    CUIntArray m_visualToLogical;
    CUIntArray m_logicalToVisual;
    int m_itemCount = 0;
    int m_mergeCaption = -1;
    int m_horizontalAlignment = VX_HALIGN_LEFT;
    int m_verticalAlignment = VX_VALIGN_CENTER;
    int m_inLineAlignment = VX_INLINE_BASELINE;
    int m_caretPos = 0;
    int m_textLength = 0;
    int m_selStart = 0;
    int m_selEnd = 0;
    BOOL m_editing = FALSE;
    CArray<VXNUMAREA, const VXNUMAREA&> m_numAreas;
    CObList m_runs;
    CObList m_displayRuns;
    int m_control = VX_FREE;
    BOOL m_shrink = FALSE;
    BOOL m_autoLF = FALSE;
    BOOL m_aspectNormal = FALSE;
    BOOL m_clipFrame = FALSE;
    BOOL m_avoidImage = FALSE;
    BOOL m_verticalChangePending = FALSE;
    CArray<CRect, const CRect&> m_areaRects;
    int m_widthScale = 10000;
    BOOL m_draggedFrame = FALSE;
    POINT m_clickPoint{-1, -1};
    RECT m_textRect{};
    BOOL m_nullBlock = FALSE;
    BOOL m_frameFollowsText = TRUE;
    int* m_selectionLink = nullptr;
    int m_charSpace = 0;
    int m_lineSpace = 0;
    BOOL m_createdByEdit = FALSE;
    // The table whose cell holds this text (set by the cell), null elsewhere: a new rectangle
    // then shrinks or grows the fonts uniformly to the cell.
    CVxObj* m_cellOwner = nullptr;

private:
    // handle 0 for SetRect, else the dragged handle.
    BOOL Resize(const RECT& rect, int handle);
    void ScaleFontsToFrame(RECT& newRect, int handle);
    // The new rectangle of a text in a table cell (one ratio both ways, then tenths off).
    BOOL FitToCell(const RECT& rect);
    // After a mode 2 fit: inner objects that stick out over the frame's left or right edge
    // are fitted to it.
    void FitInnerObjectsToFrame(int mode, int anchor, int reserved);
    // One caret step toward the text's end (forward) or its start.
    int StepCaret(BOOL forward, BOOL byWord);
    // Set while a string is inserted character by character: one layout at the end.
    BOOL m_batchInsert = FALSE;
    // Set while the text holding this one as an inner object draws it.
    BOOL m_drawnAsInner = FALSE;
    // The run holding index during one line-building pass, walked on from the last one found
    // so that a pass does not walk the whole list for every line (null: from the head).
    POSITION SeekRun(int index, int& runStart);
    POSITION m_seekRun = nullptr;
    int m_seekStart = 0;
    // While set, the break search notes each line's end here (last index, wrapped-line end or
    // segment end) in place of cutting its run, and BuildLines cuts every run once at the end:
    // cutting line by line would copy and shape the rest of a long run for every line.
    std::vector<std::pair<int, bool>>* m_pendingBreaks = nullptr;
    void CutRunsAtBreaks(const std::vector<std::pair<int, bool>>& breaks);
    // The record of the line start..next-1: its segments (one per free interval) measured in
    // visual order; y and widest grow by it.
    void BuildLineRecord(int start, int next, const CIntervalArray& intervals, CLineArray& lines, int& y,
                         int& widest, int margin, int L);
    void TakeModeSettings(int mode);
    // The object font to every run (ApplyObjectFontToRun).
    void ApplyFontToRuns();
};

// Ends the in-place editing of a text that is to go: undo for a text the edit made, then the
// document removes it.
void FinishTextObjectEdit(CVxDoc* doc, CTextObj* text);

// Character and line spacing bounds of a text object.
inline int ClampCharSpace(int v) { return v < -100 ? -100 : (v > 300 ? 300 : v); }
inline int ClampLineSpace(int v) { return v < -100 ? -100 : (v > 100 ? 100 : v); }

// The bars' shared font status, made on first use.
CFontStatus& SharedFontStatus();

namespace vx {
// Stands in for the text object's property sheet when set (a test's scripted answer): the
// changed parts (0 for Cancel) of the pages shown. Unset, the sheet itself runs.
using TextSettingsDialog = std::function<UINT(CTextObj& text, UINT commandId)>;
void SetTextSettingsDialog(TextSettingsDialog dialog);

// What in-place editing asks of the label view; the view module registers it. Without it the
// operations still edit the text, and nothing is shown.
struct TextEditViewHooks {
    // The selection record (start, end, caret) of the document's first label view.
    std::function<int*(CVxDoc* doc)> selectionRecord;
    // Whether the view, a tool bar or an icon button has the keyboard focus.
    std::function<bool(CVxView* view)> hasFocus;
    // Shows the caret at a box in document units (the view scrolls it into sight).
    std::function<void(CVxView* view, const RECT& box)> showCaret;
    // The handle size of the view in document units.
    std::function<int(CVxView* view)> handleSize;
    // Sends a command to the view (824, 825, 820).
    std::function<void(CVxView* view, UINT command)> sendCommand;
    // The view's text-edit state takes the object.
    std::function<void(CVxView* view, CTextObj* text)> beginEdit;
    // Whether the application types in insert mode (else it overwrites).
    std::function<bool()> insertMode;
    // Invalidates a rectangle in document units, turned into client pixels and inflated by
    // the given pixels, without erasing.
    std::function<void(CVxView* view, const RECT& rect, int pixels)> invalidate;
};
void SetTextEditViewHooks(TextEditViewHooks hooks);
// The dialog of a new inner object (date/time 6004, symbol 6011): TRUE for OK. Without one
// the object's own EditProperties runs.
using TextInnerObjectDialog = std::function<BOOL(CVxObj* inner, UINT command)>;
void SetTextInnerObjectDialog(TextInnerObjectDialog dialog);
// The field choice for a database field insert: binds the prepared text to the chosen field
// and answers TRUE, or FALSE for Cancel. Without one no field is inserted.
using TextFieldChoice = std::function<BOOL(CTextObj& field)>;
void SetTextFieldChoice(TextFieldChoice choice);
bool HasTextFieldChoice();
const TextEditViewHooks& GetTextEditViewHooks();
} // namespace vx
