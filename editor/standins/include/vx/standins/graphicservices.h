// Stand-in for the graphic object kinds the document model relies on that the graphics module
// does not hold yet: tables, symbols and the date/time field. Replace this header and
// src/graphicservices.cpp when they land.
#pragma once
#include "vx/document/drawdlg.h"
#include "vx/document/fontobj.h"
#include "vx/document/pictobj.h"
#include "vx/document/vxobj.h"

#include <vector>

class CUndoBuf;
struct CTdxCounters;
struct CTdxDateTimeSection;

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

// Stand-in for the symbol-font character object: its character code and symbol face.
class CSymbolObj : public CVxObj {
    DECLARE_DYNAMIC(CSymbolObj)
public:
    CSymbolObj() = default;
    WORD m_charCode = 0;
    CString m_faceName;
};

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
    // Re-measures the text for the current date and time; the stand-in keeps its frame.
    void UpdateSize(CDC*) {}
};
