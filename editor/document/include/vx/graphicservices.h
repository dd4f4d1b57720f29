// Stand-in for the graphic object kinds the document model relies on: groups, tables, the
// page background and the line/fill page (built by the graphics module later). Replace this
// header and src/graphicservices.cpp when that module lands.
#pragma once
#include "vx/vxobj.h"

class CUndoBuf;

// A group keeps its members in a list of its own and owns them.
class CGrpObj : public CVxObj {
    DECLARE_SERIAL(CGrpObj)
public:
    CGrpObj() = default;
    ~CGrpObj() override;

    CVxObj* Clone() override;
    void SetDocument(CVxDoc* doc) override;
    INT_PTR QueryState(int code, LPARAM arg = 0, void* out = nullptr) override;
    BOOL BreakApart(CVxObjList* list) override;
    void GetTypeName(CString& text) override;

    void AddMember(CVxObj* obj);
    void Serialize(CArchive& ar) override;
    void RecalcRect();
    // Called on the stored copy: the two groups exchange their members and base settings.
    void ExchangeWithCopy(CGrpObj* live, CUndoBuf* record);

    CVxObjList m_objects;
};

// A table holds at most one object per cell (kept here in cell order) and owns them.
class CTableObj : public CVxObj {
    DECLARE_SERIAL(CTableObj)
public:
    CTableObj() = default;
    ~CTableObj() override;

    CVxObj* Clone() override;
    void SetDocument(CVxDoc* doc) override;
    void SetLinkedText(LPCTSTR text, int linkId) override;
    BYTE SetInsertMark(BYTE mark) override;
    void GetTypeName(CString& text) override;

    // With no range, the objects of all cells.
    void GetRangeRect(CVxObjList& out, void* range);
    void SetCellObject(int cell, CVxObj* obj);

    CVxObjList m_cells;
    // Texts the table received through links (its cells' owners would pass them on).
    CStringArray m_receivedTexts;
};

// The background object every page embeds.
class CBkgrObj : public CVxObj {
    DECLARE_SERIAL(CBkgrObj)
public:
    CBkgrObj();
    CVxObj* Clone() override;
    void Serialize(CArchive& ar) override;
    // The page's style:backGround element under parent (the base objectStyle is not used).
    BOOL XmlExchange(CLbxFile* file, vx::XmlElement parent, BOOL storing) override;
};

// Copies the base settings and every property of the source.
void CopyObjectFrom(CVxObj* dst, CVxObj* src);

// The line/fill page of the object property sheet: what objects exchange with it.
class CDrawDlg {
public:
    LOGBRUSH m_brush{};
    LOGPEN m_pen{};
    int m_lineWidth = 1; // quarter points, 1..24
    BYTE m_arrowBegin = 0;
    BYTE m_arrowEnd = 0;
    BOOL m_mask = FALSE;
    BOOL m_invert = FALSE;
    BOOL m_enableBrush = FALSE;
    BOOL m_enablePen = FALSE;
    BOOL m_enableRop = FALSE;
    BOOL m_enableArrows = FALSE;
    BOOL m_enableExtra = FALSE;
    BOOL m_used = FALSE;
    DWORD m_mediaSwitches = 0;
};
