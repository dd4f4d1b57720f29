// The base of every label object whose content is text set in one font, and the helpers the
// text kinds share: font size steps, printer size tables, the template text escape and the
// bottom-left bitmap blit.
#pragma once
#include "vx/document/vxobj.h"
#include "vx/textobj/fontpanel.h"

class CArchive;
class CDC;
class CBitmap;
class CFontDlg;

class CFontObj : public CVxObj {
    DECLARE_SERIAL(CFontObj)
public:
    CFontObj();
    explicit CFontObj(const RECT& r);
    ~CFontObj() override;
    CFontObj& operator=(const CFontObj& src);

    // lbl: the base record, then the font part (the form by the archive version).
    void Serialize(CArchive& ar) override;
    void GetTypeName(CString& text) override;
    CVxPanel* GetPanel() override;
    UINT HasStyle(UINT mask) override;
    BOOL CopyStyleFrom(CVxObj* src, UINT mask) override;
    BOOL LoadStyleFromPanel(UINT mask, int parts, CVxPanel* panel) override;
    BOOL SaveStyleToPanel(UINT mask, int parts, CVxPanel* panel) override;
    CVxObj* Clone() override;
    // Text lives in the derived kinds.
    BOOL SetText(LPCTSTR text, int flag = 0) override;
    void GetMergeText(CString& text, int mode) override;
    BOOL SetMergeField(CDBMergeField* field, DWORD typeMask) override;
    void ApplyMergeRecord(CDBMerge* merge, BOOL captionMode) override;
    BOOL XmlExchange(CLbxFile* file, vx::XmlElement element, BOOL storing) override;

    virtual POINT GetOriginPoint();
    // The font between the object and the font page of the property sheet.
    virtual int ExchangeFontPage(CFontDlg& page, BOOL save);
    virtual void GetFontInfo(CVxFontInfo& out);
    virtual void SetFontSettings(const CVxFontInfo& font);
    virtual void SetTextDefault(const CString& text);
    // A Thai face for Thai text on the Thai code page.
    virtual BOOL RefreshFont();
    // The Thai face a text of Thai letters takes under the Thai code page (AngsanaUPC, else the
    // first Thai face, else the first face); FALSE when the object keeps its face.
    BOOL ChooseThaiFace(CString& face);
    virtual BOOL QueryFontFlagA() { return TRUE; }
    // TRUE when resolving the face against the installed fonts changed the font.
    virtual BOOL IsFontChanged();
    virtual void SnapFontSizeToPrinter(UINT) {}
    virtual void ApplyFaceFromList(CString) {}
    virtual int QueryFontFlagB(int) { return 0; }
    virtual void ApplyDefaultFaces(CString, CString) {}

    // The far-east counterpart of the current font.
    void GetFarEastFontSettings(CVxFontInfo& out);
    // Switches to the far-east font once far-east text is typed (Japanese, Chinese, Korean).
    BOOL UpdateFontForFarEastText(int language, LPCTSTR text);
    // The font of an older object record (154 bytes); the multi-byte kind, or for a
    // single-byte font whether it is a complex-script font. size: the bytes available.
    int ImportLegacyRecord(const BYTE* record, std::size_t size);
    // The default faces for the printer class of the output flags.
    void ChooseDefaultFaces(UINT flags);
    // The text frame's outline with the DC's current pen, kept inside for thick pens.
    void DrawOutline(CDC* dc, const RECT& rect, UINT drawFlags);
    // The text frame's pattern or texture fill (monochrome textures with draw flag 0x40).
    void FillBackground(CDC* dc, const RECT& rect, UINT drawFlags);

    CVxFontInfo m_font;
    CVxFontInfo m_fontSingleByte;
    CVxFontInfo m_fontMultiByte;
    CVxFontInfo m_fontComplex;
    int m_bFieldBound = 0;

private:
    void InitFromFontPanel();
};

constexpr UINT IDS_VX_FONTOBJ_TYPE = 3313;
constexpr std::size_t kVxLegacyFontRecordSize = 154;

// The shared font defaults panel, made on first use.
CFontPanel* GetFontPanel();
// step -1 grows, -2 shrinks by the size's step; anything else is an absolute size.
void StepFontSize(CVxFontInfo& font, int step);
// The size a printer of the printer class can print.
int SnapFontSize(int size, UINT flags);
// 3353 modern, 3354 roman, 3355 any other family (upper four bits of pitch and family).
UINT GetDefaultFaceIdForFamily(BYTE pitchAndFamily);
// Label text prepared for a template line: no character of it can end or split the line.
void EscapeTdxText(CString& text);
// The bitmap at most at its pixel size, its bottom-left corner on the rectangle's.
void StretchDrawBitmap(CDC* dc, int left, int top, int right, int bottom, CBitmap* bitmap);
