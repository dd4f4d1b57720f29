// Stand-in for the text-bearing object kinds (built by the text module later): a text kept as
// one string, enough for links, hit tests and the document's kind tests. Replace this header
// and src/textservices.cpp when that module lands.
#pragma once
#include "vx/document/fontobj.h"
#include "vx/document/vxobj.h"

class CDateTimeObj;
struct CTdxDateTimeSection;

// Owns a text's inserted date/time object; a copy of the text holds a copy of the object.
class CInsertedDateTime {
public:
    CInsertedDateTime() = default;
    CInsertedDateTime(const CInsertedDateTime& src);
    CInsertedDateTime& operator=(const CInsertedDateTime& src);
    ~CInsertedDateTime();
    CDateTimeObj* Get() const { return m_obj; }
    void Reset(CDateTimeObj* obj);

private:
    CDateTimeObj* m_obj = nullptr;
};

// The text-layout settings of a text (the text page of its property sheet).
struct VxTextLayout {
    int horizontalAlign = 0; // LEFT 0, CENTER 1, RIGHT 2, JUSTIFY 3, EQUALLEN 4
    int verticalAlign = 0;   // TOP 0, CENTER 1, BOTTOM 2
    BOOL vertical = FALSE;
    int charSpacing = 0;
    int lineSpacing = 0;
};

// Carrier of single text-layout settings for the property bars.
class CTextStatus : public CObject {
    DECLARE_DYNCREATE(CTextStatus)
public:
    VxTextLayout m_layout;
};

// The text-layout defaults of new text objects, with the status record of the bars.
class CTextPanel : public CVxPanel {
    DECLARE_DYNCREATE(CTextPanel)
public:
    VxTextLayout m_layout;
    CTextStatus m_status;
};

// Changed parts of the text settings dialogs.
constexpr UINT VX_TEXT_PART_FONT = 0x100;
constexpr UINT VX_TEXT_PART_LAYOUT = 0x200;
constexpr UINT VX_TEXT_PART_ALL = 768;

class CTextObj : public CFontObj {
    DECLARE_SERIAL(CTextObj)
public:
    CTextObj() = default;
    explicit CTextObj(const RECT& r) : CFontObj(r) {}
    CVxObj* Clone() override;
    void GetText(CString& text, int part = 0) override;
    BOOL SetText(LPCTSTR text, int flag = 0) override;
    void SetRightToLeft(BOOL on, CVxView* context) override;
    void GetTypeName(CString& text) override;
    INT_PTR QueryState(int code, LPARAM arg = 0, void* out = nullptr) override;
    // The full-width character cells the frame holds at the font's size.
    void GetCharCellCapacity(int& columns, int& rows);

    CString m_text;
    BOOL m_rightToLeft = FALSE;

    // The text's run with an inserted date/time object (owned), shown as U+007F in m_text.
    void SetInsertedDateTime(CDateTimeObj* obj) { m_insertedDateTime.Reset(obj); }
    // The whole text is the placeholder and its one run holds the date/time object.
    BOOL HoldsOnlyDateTime() const;
    // A text section; the inserted date/time object's section when the text holds only that.
    BOOL ExportTdx(BOOL enable, LPCTSTR file, LPCTSTR section, CTdxCounters* counters) override;
    CInsertedDateTime m_insertedDateTime;

    // The text settings (command 900) or font (57696) sheet; both pages for a text of a
    // document. 0 after Cancel, else the changed parts (VX_TEXT_PART_*).
    UINT EditTextSettings(UINT commandId);
    // Layout part 0x200 from a text panel (the kind's with none); the font part as CFontObj.
    BOOL LoadStyleFromPanel(UINT mask, int parts, CVxPanel* panel) override;
    BOOL SaveStyleToPanel(UINT mask, int parts, CVxPanel* panel) override;
    // The font and text status records to the property bars (1146 and 1148, word -1).
    void NotifyFontStatus();
    void NotifyTextStatus();
    VxTextLayout m_layout;
};

// The text kind's layout panel and the bars' shared font status, made on first use.
CTextPanel* GetTextPanel();
CFontStatus& SharedFontStatus();

#include <functional>
namespace vx {
// The text module's settings sheet: the changed parts (0 for Cancel) of the pages shown.
using TextSettingsDialog = std::function<UINT(CTextObj& text, UINT commandId)>;
void SetTextSettingsDialog(TextSettingsDialog dialog);
} // namespace vx

// Stand-in for the date/time field object: its text, field flag, display kind, vertical flag
// and alignments.
class CDateTimeObj : public CFontObj {
    DECLARE_DYNAMIC(CDateTimeObj)
public:
    CDateTimeObj() = default;
    explicit CDateTimeObj(const RECT& r) : CFontObj(r) {}
    CVxObj* Clone() override;
    void GetText(CString& text, int part = 0) override;
    BOOL SetText(LPCTSTR text, int flag = 0) override;
    // Query 30: the tdx kind under the version flags.
    INT_PTR QueryState(int code, LPARAM arg = 0, void* out = nullptr) override;
    BOOL ExportTdx(BOOL enable, LPCTSTR file, LPCTSTR section, CTdxCounters* counters) override;
    // What its text section is written from.
    void GetTdxSection(CTdxDateTimeSection& out);

    CString m_text;
    BOOL m_field = FALSE;
    int m_displayKind = 0; // 2: not a field
    BOOL m_vertical = FALSE;
    int m_alignment = 0;   // LEFT 0, CENTER 1, RIGHT 2, JUSTIFY 3, EQUALLEN 4
    int m_verticalAlignment = 0;
    int m_charSpacing = 0;
};
