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
    INT_PTR QueryState(int code, LPARAM arg = 0, void* out = nullptr) override;
    void GetText(CString& text, int part = 0) override;
    BOOL SetText(LPCTSTR text, int flag = 0) override;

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
    // The characters measured at 48 points into the cells; the sum of their advances.
    int MeasureCharacters();
    // Cells along the guides of the object's style in that frame; FALSE when the layout fails
    // (a guide shorter than 1, a zero advance or cell). LayoutTwoLines: along style 0's.
    BOOL LayoutGuide(const RECT& frame, int sum);
    BOOL LayoutTwoLines(const RECT& frame, int sum);
    void BuildCharacterStrings(const RECT& frame);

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
};

// Record kind 10 of the oldest label format (record points at its 10-byte header, size is its
// whole length): the 44-byte group header 26 bytes in gives the item count; each item that
// reads becomes an art text appended to list, the first that fails ends the group. A record
// too short for its header adds nothing.
void ReadLegacyArtGroup(const BYTE* record, size_t size, int version, CVxDoc* doc, CVxObjList& list);
// Items asked of art text objects since the program started.
int LegacyArtItemsAsked();
