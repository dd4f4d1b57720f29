// The date/time field: one date or time of day as text, fixed or taken from the clock when the
// label is drawn or printed, optionally moved by an offset; drawn as a text run. Its defaults
// panel keeps what new fields start from (profile section "Objects\DateTime").
#pragma once
#include "vx/document/fontobj.h"
#include "vx/objects/datetimedraw.h"
#include "vx/textobj/fontpanel.h"

#include <cstddef>

class CLayoutSheet;
class CTextObj;
struct LegacyRecordHeader;

class CDateTimePanel : public CFontPanel {
    DECLARE_DYNCREATE(CDateTimePanel)
public:
    explicit CDateTimePanel(int mode = 0);
    // After CVxPanel's record: version 0, mode, format, atPrint, vertical, firstDayOfWeek,
    // holyCircle, festColor, holiColor, the 31 and the 7 flags.
    void Serialize(CArchive& ar) override;
    void SaveDefaults() override;
    void LoadDefaults() override;

    CDateTimeDraw m_settings;
};

CDateTimePanel* GetDateTimePanel();

class CDateTimeObj : public CFontObj {
    DECLARE_SERIAL(CDateTimeObj)
public:
    CDateTimeObj();
    // kind 2 makes a calendar-style record; any other kind a date or time.
    explicit CDateTimeObj(const RECT& r, int kind = 0);
    ~CDateTimeObj() override;

    void Serialize(CArchive& ar) override;
    void GetTypeName(CString& text) override;
    CVxPanel* GetPanel() override;
    UINT HasStyle(UINT mask) override;
    BOOL CopyStyleFrom(CVxObj* src, UINT mask) override;
    BOOL LoadStyleFromPanel(UINT mask, int flags, CVxPanel* panel) override;
    BOOL SaveStyleToPanel(UINT mask, int flags, CVxPanel* panel) override;
    CVxObj* Clone() override;
    void Draw(CDC* dc, UINT flags) override;
    void DragHandle(CDC* dc, int n, CPoint point, int mode, RECT* outRect) override;
    BOOL SetRect(const RECT& rect) override;
    // The sheet of the date/time page and the shared pages; TRUE after OK.
    BOOL EditProperties() override;
    INT_PTR QueryState(VxQuery code, LPARAM arg = 0, void* out = nullptr) override;
    void GetText(CString& text, int part = 0) override;
    BOOL XmlExchange(CLbxFile* file, vx::XmlElement element, BOOL storing) override;
    BOOL ExportTdx(BOOL enable, LPCTSTR file, LPCTSTR section, CTdxCounters* counters) override;
    void SetFontSettings(const CVxFontInfo& font) override;
    // The document's printer conversion: ConvertForPrinter.
    BOOL RefreshContent(UINT flags) override;
    void SnapFontSizeToPrinter(UINT flags) override;
    void ApplyFaceFromList(CString names) override;

    // The eight keys after the common ones; a text whose only content is this field writes
    // them under its own section and angle. FALSE as soon as one write fails.
    BOOL ExportTdxKeys(LPCTSTR file, LPCTSTR section, int angle, DWORD flags);
    // The "Text" value of the section: the formatted value, or a field the printer evaluates.
    CString GetTdxFieldText(DWORD flags) const;
    // The oldest files' record (8-byte header and common part included) of layout version
    // layout (2 and later: 210 bytes); the bytes used, 0 when the record or a block is short.
    int ReadLegacy(const BYTE* data, std::size_t size, const LegacyRecordHeader& header, int layout);
    // flags as the document's printer conversion gives them; 0: remove the object.
    int ConvertForPrinter(UINT flags);
    void AdjustToDeviceSizes(UINT flags);
    void ReplaceFaceFromList(const CString& names);
    BOOL HasFarEastText();

    CString GetDisplayText();
    // The edit view's offset text ("+5 nap"); empty without an offset.
    CString GetOffsetMarkerText() const;
    int GetInnerMargin() const;
    // Fits the text into the frame or the frame to the text, keeping the anchor point.
    void RecalcFrame();
    // The size the text takes (tenths of a point), turned as it stands on the page.
    CSize MeasureText();
    // A field the user inserts, in the rectangle the view gave it, before its dialog: turned
    // along a narrow tape that runs down the screen; its text at the
    // default size of new fields, smaller only where the rectangle is too narrow for it; the
    // frame closed round the text from its top-left corner.
    void FitNewFieldToSheet(const CLayoutSheet& sheet);

    CDateTimeDraw m_settings;
    CTextObj* m_owner = nullptr;
    // Owned: the object that takes this one's place (state 40), deleted with it otherwise.
    CVxObj* m_replacement = nullptr;

private:
    void InitObject(int kind);
    void FitToFrame(const RECT* previous);
};

// Date format ids to their lbl codes and back, by mode.
int DateTimeFormatToLblCode(int mode, int id);
int DateTimeFormatFromLblCode(int mode, int code);
// The format a printer of another language takes (strings 24201/24202, 24210); the id itself
// when there is no entry.
int RemapDateTimeFormatForPrinter(int mode, int id);
// The index of the oldest layout to a format id.
int DateTimeFormatFromLegacyIndex(int mode, int index);
