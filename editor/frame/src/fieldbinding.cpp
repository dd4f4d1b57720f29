#include "vx/frame/fieldbinding.h"

#include "vx/document/layoutstyle.h"
#include "vx/document/vxdoc.h"
#include "vx/document/vxobj.h"
#include "vx/merge/dbctl.h"
#include "vx/merge/dbdocument.h"
#include "vx/merge/dbmerge.h"
#include "vx/objects/tableobj.h"

#include <vector>

namespace {

// Object state: the field types the object takes.
constexpr WORD kAttributePostalCode = 10;
// The code field's place among the label list's names.
constexpr int kLabelListCodeField = 3;
// A joined field is bound as long text.
constexpr int kTypeLongText = 203;

struct TableField {
    CString name;
    long type = 0;
};

std::vector<TableField> OpenTableFields(CDBMerge* merge)
{
    std::vector<TableField> fields;
    IVxDatabaseDocument* db = merge ? merge->GetDatabaseDocument() : nullptr;
    CDBCtl* ctl = db && db->IsTableOpen() ? db->GetDBCtl() : nullptr;
    if (!ctl)
        return fields;
    const long count = ctl->GetFieldCount();
    for (long i = 0; i < count; ++i)
        fields.push_back({ctl->GetFieldName(i), ctl->GetFieldType(i)});
    return fields;
}


// Objects a user placed and locked, and those not marked as fields to fill in, keep what
// they have.
bool TakesPart(const CVxObj* obj)
{
    return obj->m_insertMark && (obj->m_lock & (VX_LOCK_TEXT | VX_LOCK_STYLE)) == 0;
}

bool BindTo(CDBMerge* merge, CVxObj* obj, const TableField& f)
{
    if (!IsFieldTypeAllowed(DWORD(obj->QueryState(VxQuery::FieldTypes)), f.type))
        return false;
    CDBMergeField field(f.name, int(f.type));
    return merge->BindObjectToField(obj, &field) != FALSE;
}

// The joined definition of the bound table that the text, trimmed, spells out; empty when it
// is none. A joined field shows only what its table defines, so nothing else is taken.
CString JointExpression(const CDBMerge* merge, CString text)
{
    text.Trim();
    if (text.IsEmpty())
        return text;
    for (const CDBJointCtl& table : merge->m_store.m_joint.m_tables) {
        if (table.m_strPath != merge->m_store.m_strDatabasePath || table.m_strTable != merge->GetMergeTable())
            continue;
        for (const CDBJointFld& d : table.m_fields)
            if (d.m_nJoined && d.m_strFieldName == text)
                return text;
    }
    return CString();
}

bool BindToJointExpression(CDBMerge* merge, CVxObj* obj, const CString& text)
{
    const CString expression = JointExpression(merge, text);
    if (expression.IsEmpty() || !IsFieldTypeAllowed(DWORD(obj->QueryState(VxQuery::FieldTypes)), kTypeLongText))
        return false;
    CDBMergeField field(expression, kTypeLongText);
    field.m_joined = TRUE;
    field.m_jointName = expression;
    return merge->BindObjectToField(obj, &field) != FALSE;
}

// joined: set when the object took a joined field.
void BindObjectByName(CDBMergeEx* merge, const std::vector<TableField>& fields, CVxObj* obj, bool& joined)
{
    if (auto* table = DYNAMIC_DOWNCAST(CTableObj, obj)) {
        CVxObjList cells;
        table->GetRangeRect(cells, nullptr);
        for (POSITION pos = cells.GetHeadPosition(); pos;)
            if (CVxObj* cell = cells.GetNextObj(pos))
                BindObjectByName(merge, fields, cell, joined);
        return;
    }
    if (!TakesPart(obj))
        return;
    const CString key = obj->GetTemplateMergeText();
    for (const TableField& f : fields)
        if (!f.name.IsEmpty() && f.name == key && BindTo(merge, obj, f))
            return;
    if (BindToJointExpression(merge, obj, key)) {
        joined = true;
        return;
    }
    for (const TableField& f : fields) {
        const CString bracketed = u"[" + f.name + u"]";
        if ((obj->MatchesAttribute(0, f.name) || obj->MatchesAttribute(0, bracketed)) && BindTo(merge, obj, f))
            return;
    }
    if (BindToJointExpression(merge, obj, obj->m_objectName)) {
        joined = true;
        return;
    }
    if (merge->GetSourceKind() > 0 && obj->m_attributeId == kAttributePostalCode) {
        CStringArray names;
        GetLabelListFieldNames(names);
        if (names.GetSize() > kLabelListCodeField)
            for (const TableField& f : fields)
                if (f.name == names[kLabelListCodeField] && BindTo(merge, obj, f))
                    return;
    }
    merge->BindObjectToField(obj, nullptr);
}

} // namespace

int VxMergeSourceKind(CVxDoc* doc)
{
    const auto* merge = doc ? dynamic_cast<const CDBMergeEx*>(doc->GetMergeBinding()) : nullptr;
    return merge ? merge->GetSourceKind() : 0;
}

void VxAutoBindFieldsByName(CVxDoc* doc)
{
    auto* merge = doc ? dynamic_cast<CDBMergeEx*>(doc->GetMergeBinding()) : nullptr;
    CVxObjList* list = doc ? doc->GetObjectList() : nullptr;
    const std::vector<TableField> fields = OpenTableFields(merge);
    if (!merge || !list || fields.empty() || !VxEnsureCurrentMergeList(merge))
        return;
    bool joined = false;
    for (POSITION pos = list->GetHeadPosition(); pos;)
        if (CVxObj* obj = list->GetNextObj(pos))
            BindObjectByName(merge, fields, obj, joined);
    // The joined descriptors just made take their definitions.
    if (joined)
        merge->LinkJointFields();
}

void VxInstallFieldBinding()
{
    LayoutStyleEnv().mergeSourceKind = &VxMergeSourceKind;
    LayoutStyleEnv().autoBindFieldsByName = &VxAutoBindFieldsByName;
}

bool VxEnsureCurrentMergeList(CDBMerge* merge)
{
    if (!merge)
        return false;
    if (merge->FindCurrentMergeList())
        return true;
    IVxDatabaseDocument* db = merge->GetDatabaseDocument();
    CDBMergeList list;
    if (!db || !list.InitFromMerge(merge))
        return false;
    // A database opened without the wizard left the binding without its path and table: the
    // list is the open document's, so that its joined definitions and a saved label find it.
    if (list.m_path.IsEmpty())
        list.m_path = db->GetConnectedPath();
    if (list.m_table.IsEmpty())
        list.m_table = db->GetTableName();
    return !list.m_table.IsEmpty() && merge->ApplyMergeList(list, merge->GetDBDoc()) &&
           merge->FindCurrentMergeList() != nullptr;
}
