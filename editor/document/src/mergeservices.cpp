/*
 * Looks up the names and values of merge fields and ties objects to them; a null field or a column
 * index out of range gives an empty string.
 */
#include "vx/mergeservices.h"

#include "vx/vxobj.h"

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

BOOL CDBMerge::BindObject(CVxObj* obj, CDBMergeField* field)
{
    if (!obj)
        return FALSE;
    // Binding passes the object's own state 14 on as the field flags, while unbinding uses a fixed
    // set.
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

void CDBMerge::GetFieldText(CString& out, const CDBMergeField* field, int, int) const
{
    out = field ? field->m_value : CString();
}
