#include "vx/standins/graphicservices.h"

#include "vx/base/file.h"
#include "vx/base/fsutil.h"
#include "vx/document/dibhelp.h"
#include "vx/document/labelpicture.h"
#include "vx/document/lbxcodec.h"
#include "vx/document/picturebudget.h"
#include "vx/document/propsheetobj.h"
#include "vx/document/tdxexport.h"
#include "vx/document/undo.h"
#include "vx/document/vxdoc.h"
#include "vx/gdi/dc.h"
#include "vx/gdi/dib.h"
#include "vx/object/archive.h"
#include "vx/ui/res.h"

#include <dlfcn.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>

IMPLEMENT_SERIAL(CTableObj, CVxObj, 0)

namespace {
void DeleteAll(CVxObjList& list)
{
    for (POSITION pos = list.GetHeadPosition(); pos;)
        list.GetNextObj(pos)->Delete();
    list.RemoveAll();
}
} // namespace

// ---- CTableObj -------------------------------------------------------------------------

CTableObj::~CTableObj()
{
    DeleteAll(m_cells);
}

CVxObj* CTableObj::Clone()
{
    auto* t = new CTableObj;
    static_cast<CVxObj&>(*t) = *this;
    for (POSITION pos = m_cells.GetHeadPosition(); pos;)
        t->m_cells.AddTail(m_cells.GetNextObj(pos)->Clone());
    return t;
}

void CTableObj::SetDocument(CVxDoc* doc)
{
    CVxObj::SetDocument(doc);
    for (POSITION pos = m_cells.GetHeadPosition(); pos;)
        m_cells.GetNextObj(pos)->SetDocument(doc);
}

void CTableObj::SetLinkedText(LPCTSTR text, int linkId)
{
    m_receivedTexts.Add(CString(text ? text : u""));
    for (POSITION pos = m_cells.GetHeadPosition(); pos;)
        m_cells.GetNextObj(pos)->SetLinkedText(text, linkId);
}

BYTE CTableObj::SetInsertMark(BYTE mark)
{
    for (POSITION pos = m_cells.GetHeadPosition(); pos;)
        m_cells.GetNextObj(pos)->SetInsertMark(mark);
    return CVxObj::SetInsertMark(mark);
}

void CTableObj::GetTypeName(CString& text)
{
    text = vx::LoadStringOrEmpty(22350);
    if (text.IsEmpty())
        CVxObj::GetTypeName(text);
}

void CTableObj::GetRangeRect(CVxObjList& out, void*)
{
    for (POSITION pos = m_cells.GetHeadPosition(); pos;)
        out.AddTail(m_cells.GetNext(pos));
}

void CTableObj::SetCellObject(int, CVxObj* obj)
{
    if (!obj)
        return;
    obj->SetDocument(m_document);
    m_cells.AddTail(obj);
}

IMPLEMENT_DYNAMIC(CSymbolObj, CVxObj)

IMPLEMENT_DYNAMIC(CDateTimeObj, CFontObj)

CVxObj* CDateTimeObj::Clone()
{
    auto* o = new CDateTimeObj(m_rect);
    *o = *this;
    return o;
}

void CDateTimeObj::GetText(CString& text, int)
{
    text = m_text;
}

BOOL CDateTimeObj::SetText(LPCTSTR text, int flag)
{
    m_text = text ? text : u"";
    return CVxObj::SetText(text, flag);
}

INT_PTR CDateTimeObj::QueryState(int code, LPARAM arg, void* out)
{
    if (code == 30)
        return vx::TdxDateTimeKind(DWORD(arg), m_displayKind, m_field);
    return CFontObj::QueryState(code, arg, out);
}

void CDateTimeObj::GetTdxSection(CTdxDateTimeSection& out)
{
    GetText(out.text);
    out.faceName = m_font.GetFaceName();
    out.vertical = m_vertical;
    out.bold = m_font.IsBold();
    out.italic = m_font.IsItalic();
    out.size = m_font.m_size;
    out.effect = m_font.m_effect;
    out.alignment = m_alignment;
    out.verticalAlignment = m_verticalAlignment;
    out.field = m_field;
    out.charSpacing = m_charSpacing;
}

BOOL CDateTimeObj::ExportTdx(BOOL enable, LPCTSTR file, LPCTSTR section, CTdxCounters* counters)
{
    const BOOL common = CFontObj::ExportTdx(enable, file, section, counters);
    if (!enable)
        return FALSE;
    CTdxDateTimeSection field;
    GetTdxSection(field);
    return vx::WriteTdxDateTimeKeys(file, section, field, m_angle) && common;
}
