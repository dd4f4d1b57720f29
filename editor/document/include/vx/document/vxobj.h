// The base of every object that stands on a label page, and the page's object list.
// Lengths are tenths of a point (720 per inch); angles whole degrees.
#pragma once
#include "vx/base/collections.h"
#include "vx/base/cstring.h"
#include "vx/base/types.h"
#include "vx/document/vxquery.h"
#include "vx/gdi/gdidefs.h"
#include "vx/document/mergevalue.h"
#include "vx/object/archive.h"
#include "vx/ui/msg.h"

class CDC;
class CVxDoc;
class CVxObj;
class CGrpObj;
class CVxView;
class CVxPanel;
class CDrawDlg;
class CDBMerge;
class CDBMergeField;
struct CPositionRecord;
struct CExtraPage;
struct CColorPage;
class CLbxFile;
namespace vx {
class XmlElement;
}

// The objects of a page in drawing order (head at the bottom). Holds, never owns: the page
// deletes its objects.
class CVxObjList : public CObList {
public:
    CVxObj* GetNextObj(POSITION& pos) { return reinterpret_cast<CVxObj*>(GetNext(pos)); }
    CVxObj* GetPrevObj(POSITION& pos) { return reinterpret_cast<CVxObj*>(GetPrev(pos)); }
    CVxObj* GetObjAt(POSITION pos) { return reinterpret_cast<CVxObj*>(GetAt(pos)); }
    POSITION FindObj(const CVxObj* obj) const;
    int IndexOf(const CVxObj* obj) const;
};

// Lock switches.
constexpr DWORD VX_LOCK_TEXT = 1;   // text not editable
constexpr DWORD VX_LOCK_STYLE = 2;  // left alone by layout styles
constexpr DWORD VX_LOCK_MOVE = 4;   // not movable with mouse or keys

// Link status bits.
constexpr int VX_LINK_CHILD = 1;
constexpr int VX_LINK_PARENT = 2;

// Style parts (HasStyle, copy and panel masks).
constexpr UINT VX_STYLE_BRUSH = 1;
constexpr UINT VX_STYLE_PEN = 2;
constexpr UINT VX_STYLE_BKCOLOR = 4;
constexpr UINT VX_STYLE_COLORS = 8;
constexpr UINT VX_STYLE_ROP = 16;
constexpr UINT VX_STYLE_ROTATE = 32;
constexpr UINT VX_STYLE_ARROWS = 64;
constexpr UINT VX_STYLE_ALL = 91; // what -1 and 0x80000000 stand for

// Template merge word: source in bits 24-31, kind in 16-23, id in 0-15.
enum { VX_TM_LABELLIST = 0, VX_TM_ADDRESSBOOK = 1, VX_TM_DATABASE = 2, VX_TM_USERINFO = 3 };
enum { VX_TM_NONE = 0, VX_TM_USERDEF = 1, VX_TM_PRISET = 2, VX_TM_FIELD = 3 };
inline int TemplateMergeSource(DWORD w) { return int((w >> 24) & 0xFF); }
inline int TemplateMergeKind(DWORD w) { return int((w >> 16) & 0xFF); }
inline int TemplateMergeId(DWORD w) { return int(w & 0xFFFF); }
inline DWORD SetTemplateMergeSource(DWORD w, int v) { return (w & 0x00FFFFFF) | (DWORD(v & 0xFF) << 24); }
inline DWORD SetTemplateMergeKind(DWORD w, int v) { return (w & 0xFF00FFFF) | (DWORD(v & 0xFF) << 16); }
inline DWORD SetTemplateMergeId(DWORD w, int v) { return (w & 0xFFFF0000) | DWORD(v & 0xFFFF); }

// Anchor grid (also the numbering of resize handles).
int AnchorColumn(int anchor);
int AnchorRow(int anchor);
int AnchorFromGrid(int column, int row);
CPoint GetHandlePoint(const RECT& rect, int n);
void CalcHandleMove(int n, int x, int y, RECT& rect);
CRect AlignRectByAnchor(const RECT& ref, const RECT& sizeRect, int anchor);

// Attribute id 20..24 is an older numbering of 10..14.
inline WORD NormaliseAttributeId(WORD id) { return (id >= 20 && id <= 24) ? WORD(id - 10) : id; }

// Cursor ids that GetHandleCursor answers (the system's sizing cursors, else the program's 51).
constexpr int VX_IDC_SIZENWSE = 32642;
constexpr int VX_IDC_SIZENESW = 32643;
constexpr int VX_IDC_SIZEWE = 32644;
constexpr int VX_IDC_SIZENS = 32645;
constexpr int VX_IDC_PROGRAM_MOVE = 51;

class CVxObj : public CCmdTarget {
    DECLARE_SERIAL(CVxObj)
public:
    CVxObj();
    explicit CVxObj(const RECT& r);
    ~CVxObj() override;
    CVxObj& operator=(const CVxObj& src);
    CVxObj(const CVxObj&) = delete;

    // Members, in the order of the record.
    RECT m_rect{};
    WORD m_attributeId = 0;
    CDBMergeField* m_mergeField = nullptr;
    CVxDoc* m_document = nullptr;
    CGrpObj* m_parentGroup = nullptr;
    int m_angle = 0;
    BYTE m_insertMark = 0;
    DWORD m_lock = VX_LOCK_STYLE;
    CString m_objectName;
    BYTE m_anchor = 1;
    DWORD m_templateMerge = 0;
    int m_linkStatus = 0;
    int m_linkId = 0;
    int m_flip = 0;
    LOGPEN m_logPen{};
    LOGBRUSH m_logBrush{};
    COLORREF m_backColor = 0xFFFFFF;
    int m_ropMode = 13;
    BYTE m_arrowBegin = 0;
    BYTE m_arrowEnd = 0;
    VxMergeValue m_mergeValue;
    BYTE m_contentSet = 0;

    // The initial pen and brush that objects and panels start from.
    static const LOGPEN& DefaultLogPen();
    static const LOGBRUSH& DefaultLogBrush();

    void ResetMembers(BOOL withStyle);

    virtual BOOL Create(const RECT& rect, int reserved1 = 0, int reserved2 = 0);
    virtual void DrawTracker(CDC* dc, int mode, UINT flags);
    virtual CPoint GetHandle(int n, int mode);
    virtual int GetHandleCount(int mode);
    virtual CRect GetHandleRect(int n, CVxView* view, int mode);
    virtual int GetHandleCursor(int n);
    virtual int HitTest(CPoint point, CVxView* view, int mode);
    virtual BOOL Intersects(const RECT& rect);
    virtual BOOL MoveHandleTo(int n, CPoint point, int mode);
    virtual CPoint ConstrainHandlePoint(int n, CPoint point, int mode, const RECT& ref);
    virtual BYTE SetInsertMark(BYTE mark);
    virtual void GetTypeName(CString& text);
    virtual CVxPanel* GetPanel();
    virtual UINT HasStyle(UINT mask);
    virtual BOOL CopyStyleFrom(CVxObj* src, UINT mask);
    virtual BOOL LoadStyleFromPanel(UINT mask, int colourSel, CVxPanel* panel);
    virtual BOOL SaveStyleToPanel(UINT mask, int colourSel, CVxPanel* panel);
    virtual void SetDocument(CVxDoc* doc);
    virtual CVxObj* Clone();
    virtual void Draw(CDC* dc, UINT flags);
    virtual void DrawShape(CDC* dc, const RECT& rect);
    virtual void DragHandle(CDC* dc, int n, CPoint point, int mode, RECT* outRect);
    virtual BOOL MoveBy(int dx, int dy);
    virtual BOOL FitToRect(const RECT& rect, int keepAspect, int anchor, int reserved = 0);
    virtual BOOL SetRect(const RECT& rect);
    virtual BOOL Activate(CVxView* view);
    // The object property sheet is not part of this module yet: answers FALSE (cancelled).
    virtual BOOL EditProperties();
    virtual BOOL SetAngle(int angle);
    virtual void Delete();
    virtual BOOL BreakApart(CVxObjList* list);
    virtual void Invalidate(CVxView* view);
    virtual INT_PTR QueryState(VxQuery code, LPARAM arg = 0, void* out = nullptr);
    virtual void GetText(CString& text, int part = 0);
    virtual BOOL SetText(LPCTSTR text, int flag = 0);
    virtual void GetMergeText(CString& text, int mode);
    virtual BOOL PasteData(void* data, UINT format, int flag);
    virtual BOOL CacheClipboardData(void* source, UINT flags);
    virtual BOOL SetMergeField(CDBMergeField* field, DWORD typeMask);
    virtual void ApplyMergeRecord(CDBMerge* merge, BOOL captionMode);
    virtual void IncrementNumbering(int step);
    virtual void SetLinkedText(LPCTSTR text, int linkId);
    virtual void ClearMergeValue();
    virtual void InitDrawPage(CDrawDlg* page, BOOL apply);
    virtual void InitColorPage(CColorPage* page, BOOL apply);
    virtual COLORREF GetColor(int which);
    virtual COLORREF SetColor(int which, COLORREF colour);
    virtual BOOL CanBeInsertionField(BOOL mark);
    virtual LOGPEN GetLogPen();
    virtual void SetLogPen(UINT style, int widthX, int widthY, COLORREF colour);
    virtual LOGBRUSH GetLogBrush();
    virtual void SetLogBrush(UINT style, COLORREF colour, ULONG_PTR hatch);
    virtual void SetRightToLeft(BOOL on, CVxView* context);
    virtual BOOL RefreshContent(UINT flags);
    // lbx form: the base writes or reads the objectStyle part; kinds call it first.
    virtual BOOL XmlExchange(CLbxFile* file, vx::XmlElement element, BOOL storing);
    // tdx form: the keys of the object's section (tdxexport.cpp); FALSE when not enabled or a
    // write failed.
    virtual BOOL ExportTdx(BOOL enable, LPCTSTR file, LPCTSTR section, struct CTdxCounters* counters);
    // What the object puts on paper: its frame, normalised, or more where its drawing goes
    // beyond the frame (a symbol longer than its frame, with its quiet zones).
    virtual CRect GetPrintedRect();
    // lbl form: the common record at the start of every object's record; kinds call it first.
    void Serialize(CArchive& ar) override;

    // Property-page exchange.
    BOOL ExchangePositionData(CPositionRecord* record, BOOL apply);
    BOOL InitExtraPage(CExtraPage* page, BOOL apply);

    // Non-virtual helpers.
    CString GetTypeNameString();
    static CString GetAttributeName(int id);
    CString GetDisplayName();
    CString FormatDisplayName();
    BOOL MatchesAttribute(int id, LPCTSTR name);
    CString GetTemplateMergeText();
    BOOL IsInsertionField();
    void ClearLink()
    {
        m_linkStatus = 0;
        m_linkId = 0;
    }
    CGrpObj* GetOutermostGroup();
    // The commonest questions, asked through QueryState so that every kind's answer counts.
    BOOL IsBoundToField() { return QueryState(VxQuery::BoundToField) != 0; }
    INT_PTR PlaceholderKind() { return QueryState(VxQuery::PlaceholderKind); }
    int LinkStatus(int linkId = 0) { return int(QueryState(VxQuery::LinkStatus, linkId)); }
    BOOL HasDibPatternBrush() const { return m_logBrush.lbStyle == 5 || m_logBrush.lbStyle == 6; }
    BOOL HasPatternBrush() const { return m_logBrush.lbStyle == 3; }
    BOOL HasTexturePattern() const { return m_logBrush.lbStyle == 3 && m_logBrush.lbHatch >= 2; }
    COLORREF GetDrawColor(int which, CDC* dc, UINT flags);
    void TakeColorsFromDC(CDC* dc);
    COLORREF GetPreviewBkColor();
    // Asks every object of the list, groups and tables included.
    static void BroadcastStateQuery(CVxObjList* list, VxQuery code);
    // The placeholder that picture kinds draw when they have nothing to show.
    void FillRectBackground(CDC* dc, UINT bitmapId);
    // Parts 1, 2, 64, 8, 16 of mask set to their defaults.
    void ResetStyleToDefaults(UINT mask);

protected:
    // Rectangle drawn with the handle marks around it; the kinds that drag outlines use it.
    void DragHandleOutline(CDC* dc, int n, CPoint point, int mode, RECT* outRect);
    void DrawLinkBadge(CDC* dc);
};

// Which raster operations the line/fill page shows as mask and invert switches.
void RopToSwitches(int rop, BOOL& mask, BOOL& invert);
int SwitchesToRop(BOOL mask, BOOL invert);
