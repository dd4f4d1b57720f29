// Art text: the older curved-text kind of older labels. It only reaches a document from lbl
// archives and text runs, and is turned into arranged text (query 37) wherever it is met.
#pragma once
#include "vx/document/fontobj.h"

#include <memory>
#include <vector>

class CVxDoc;
class CVxObjList;
class CVxString;

// One laid-out character: its anchor in frame units, its cell and its turn in tenths.
struct ArtCharCell {
    WCHAR ch = 0;
    int x = 0;
    int y = 0;
    int height = 0;
    int width = 0;
    int rotation = 0;
};

class CArtObj : public CFontObj {
    DECLARE_SERIAL(CArtObj)
public:
    // The layout has room for this many characters; longer texts are cut on reading.
    static constexpr int kMaxChars = 100;

    CArtObj();
    ~CArtObj() override;

    void Serialize(CArchive& ar) override;
    CVxObj* Clone() override;
    void GetTypeName(CString& text) override;
    UINT HasStyle(UINT mask) override;
    BOOL EditProperties() override;
    // 37: replaces the object held at *(CVxObj**)arg by an arranged text and deletes itself.
    INT_PTR QueryState(VxQuery code, LPARAM arg = 0, void* out = nullptr) override;
    void GetText(CString& text, int part = 0) override;
    // A first text of an unlocked object gives the frame its default size (GetDefaultSize).
    BOOL SetText(LPCTSTR text, int flag = 0) override;
    // The text cut to the cells' 100, without touching the frame.
    void AssignText(LPCTSTR text);

    // An item of a kind-10 record of the oldest label format, read from the record's start.
    // Art text has no legacy record of its own: nothing is read and the answer is 0 (failed).
    int ReadLegacy(const BYTE* record, size_t size, int version, int item);

    // The default GuideParams of a guide style.
    static void DefaultGuideParams(int style, int out[6]);

    // Drawing (arttext_draw.cpp).
    void Draw(CDC* dc, UINT flags) override;
    BOOL SetRect(const RECT& rect) override;
    BOOL SetAngle(int angle) override;
    // Handles 9.. of the guide in the unrotated frame.
    CPoint GuidePoint(int handle, const RECT& frame) const;

    // The guide's handles, tracker and hit region (arttext_handles.cpp). Handles 9.. follow
    // the eight of the frame: 4 for style 0, 6 for styles 1, 4 and 5, 2 for the rings.
    int GetHandleCount(int mode) override;
    CPoint GetHandle(int n, int mode) override;
    BOOL MoveHandleTo(int n, CPoint point, int mode) override;
    CPoint ConstrainHandlePoint(int n, CPoint point, int mode, const RECT& ref) override;
    BOOL Intersects(const RECT& rect) override;
    void DrawShape(CDC* dc, const RECT& rect) override;
    // The rubber band of a handle drag; the guide is left exactly as it was.
    void DragHandle(CDC* dc, int n, CPoint point, int mode, RECT* outRect) override;
    void DrawTracker(CDC* dc, int mode, UINT flags) override;
    virtual void DrawGuide(CDC* dc);
    virtual void DrawTrackerWithGuide(CDC* dc, int state);
    // The guide handles beyond the frame's eight for a style.
    static int GuideHandleCount(int style);
    // The frame before the object was turned: the normalised frame, its sides exchanged for
    // a quarter turn, about the same centre.
    CRect UnrotatedFrame() const;
    // A point of the unrotated frame turned by the object's angle about the frame's centre,
    // and back. Positive angles turn clockwise on the page, as the frame and text objects do.
    CPoint ToFrame(CPoint p) const;
    CPoint FromFrame(CPoint p) const;
    // The points of a wave segment from p1 toward p2 (unrotated frame), k 1 a quarter wave,
    // k 2 a full one.
    static std::vector<POINT> WaveSegment(CPoint p1, CPoint p2, int k);
    // The guide's outline as the hit test fills it, in the object's frame (turned).
    std::vector<POINT> GuideOutline() const;
    // The characters measured at 48 points into the cells; the sum of their advances.
    int MeasureCharacters();
    // Cells along the guides of the object's style in that frame; FALSE when the layout fails
    // (a guide shorter than 1, a zero advance or cell). LayoutTwoLines: along style 0's.
    BOOL LayoutGuide(const RECT& frame, int sum);
    BOOL LayoutTwoLines(const RECT& frame, int sum);
    void BuildCharacterStrings(const RECT& frame);
    // The frame a text of this style takes at the kind's default font size, from the text's
    // extent at 50 points; sides exchanged for a quarter turn. Empty for an empty text.
    CSize GetDefaultSize();
    // The same before turning: the size the layout is made at when the text is stretched
    // into its frame (FitFont).
    CSize DefaultLayoutSize();

    std::vector<ArtCharCell> m_cells;
    std::vector<std::unique_ptr<CVxString>> m_strings;

    BYTE m_guideStyle = 0;
    int m_orient = 0;
    int m_space = 1;
    int m_distance = 0;
    int m_sqFont = 1;
    int m_fitFont = 1;
    int m_guideEnable = 1;
    CString m_text;
    int m_guideParams[6]{};
    int m_layoutDirty = 3;
    int m_resizeOnTextChange = 0;
    // The frame the cells were laid out in (the stretched layout's with FitFont).
    CRect m_layoutFrame;
};

// Record kind 10 of the oldest label format (record points at its 10-byte header, size is its
// whole length): the 44-byte group header 26 bytes in gives the item count; each item that
// reads becomes an art text appended to list, the first that fails ends the group. A record
// too short for its header adds nothing.
void ReadLegacyArtGroup(const BYTE* record, size_t size, int version, CVxDoc* doc, CVxObjList& list);
// Items asked of art text objects since the program started.
int LegacyArtItemsAsked();
