/*
 * Links merge fields to document objects, supplies field names and texts, and answers requests to
 * open a database from preset results. Both OpenDatabase versions log their arguments, return
 * m_openResult and store the path only when that result is true.
 */
#include "vx/standins/mergeservices.h"

#include "vx/document/vxobj.h"

CString GetMergeFieldName(const CDBMergeField* field)
{
    CString name;
    if (field)
        field->GetName(name);
    return name;
}

void FormatMergeFieldCaption(CString& out, const CDBMergeField* field)
{
    out = GetMergeFieldName(field);
}

// With a field, the object's state 14 is passed along as the mask; a null field removes the link,
// using a fixed mask.
BOOL CDBMerge::BindObject(CVxObj* obj, CDBMergeField* field)
{
    if (!obj)
        return FALSE;
    if (field)
        obj->SetMergeField(field, DWORD(obj->QueryState(14)));
    else
        obj->SetMergeField(nullptr, 0x402FF);
    return TRUE;
}

CString CDBMerge::GetColumnName(int index) const
{
    if (index < 0 || index >= m_columns.GetSize())
        return CString();
    return m_columns[index];
}

// The text comes from the field's own value, and a null field gives an empty one.
void CDBMerge::GetFieldText(CString& out, const CDBMergeField* field, int, int) const
{
    out = field ? field->m_value : CString();
}

BOOL CDBMerge::OpenDatabase(LPCTSTR path, DWORD)
{
    m_openCalls.push_back({CString(path ? path : u""), 0, CString(), FALSE});
    if (m_openResult)
        m_store.m_strDatabasePath = path ? path : u"";
    return m_openResult;
}

BOOL CDBMergeEx::OpenDatabase(LPCTSTR path, DWORD, int sourceKind, LPCTSTR serverName, LPCTSTR, LPCTSTR,
                              BOOL integratedSecurity)
{
    m_openCalls.push_back({CString(path ? path : u""), sourceKind, CString(serverName ? serverName : u""),
                           integratedSecurity});
    if (m_openResult)
        m_store.m_strDatabasePath = path ? path : u"";
    return m_openResult;
}

CString GetLabelListFilePath() { return CString(); }

CView* GetFrameDBView(CFrameWnd*) { return nullptr; }
