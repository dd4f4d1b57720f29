// The fields a list offers for choice: the bound table's columns an object can show and the
// table's joined definitions.
#include "vx/merge/dbbinding.h"
#include "vx/merge/dbmerge.h"
#include "vx/merge/dbsource.h"
#include "vx/ui/doc.h"
#include "vx/document/fieldtypes.h"

#include <algorithm>

namespace {

// Compares whole masks, not single bits, so another combination of flags gets no joined
// definitions in BuildFields.
bool IsTextOrNumberMask(DWORD mask) { return mask == VX_FIELDS_NUMBER || mask == VX_FIELDS_TEXT || mask == VX_FIELDS_LONG_TEXT || mask == VX_FIELDS_ALL; }

} // namespace

// Path, table and document are taken over even when the binding has no source; the result only
// tells whether there is one.
BOOL CDBMergeList::InitFromMerge(const CDBMerge* merge)
{
    Clear();
    if (!merge)
        return FALSE;
    merge->GetDatabasePath(m_path);
    m_table = merge->GetMergeTable();
    m_dbDoc = merge->GetDBDoc();
    return merge->GetSource() != nullptr;
}

BOOL CDBMergeList::InitFromDBDoc(CDocument* dbDoc)
{
    auto* shown = dynamic_cast<IVxDBSourceObserver*>(dbDoc);
    CDBSource* doc = shown ? shown->GetRecordSource() : nullptr;
    if (!doc)
        return FALSE;
    // Cleared only after a source has been found, so a failed call leaves the list as it was.
    Clear();
    m_path = doc->GetConnectedPath();
    if (m_path.IsEmpty())
        m_path = dbDoc->GetPathName();
    m_table = doc->GetTableName();
    m_dbDoc = dbDoc;
    return TRUE;
}

// The list owns its fields: one found here is removed and deleted, while a pointer it does not
// hold is left alone.
void CDBMergeList::RemoveField(CDBMergeField* field)
{
    const auto at = std::find(m_fields.begin(), m_fields.end(), field);
    if (at == m_fields.end())
        return;
    m_fields.erase(at);
    delete field;
}

// Rebuilds the list from the table's columns and then its joined definitions. The old fields are
// deleted first, so pointers to them become invalid and each FALSE return leaves an empty list.
BOOL CDBMergeList::BuildFields(DWORD mask, const CDBMerge* merge)
{
    for (CDBMergeField* f : m_fields)
        delete f;
    m_fields.clear();
    if (!merge)
        return FALSE;
    CDBSource* doc = merge->GetSource();
    CDocument* document = merge->GetDBDoc();
    CString path;
    merge->GetDatabasePath(path);
    if (!doc)
        return FALSE;
    // The database the source is connected to (it need not be the document's file name).
    CString docPath = doc->GetConnectedPath();
    if (docPath.IsEmpty() && document)
        docPath = document->GetPathName();
    // The source may meanwhile show another database or table than the binding names; its columns
    // would then be the wrong ones.
    if (docPath != path || doc->GetTableName() != merge->GetMergeTable())
        return FALSE;
    CDBCtl* ctl = doc->GetDBCtl();
    long count = ctl ? ctl->GetFieldCount() : 0;
    // The label list's working columns are not fields to choose.
    if (doc->IsLabelListMode())
        count = std::max(0L, count - 2);
    for (long i = 0; i < count; ++i) {
        DBFieldInfo info;
        ctl->GetFieldInfo(i, info);
        // Nameless columns, types outside the mask and names already listed are left out.
        if (info.name.IsEmpty() || !IsFieldTypeAllowed(mask, info.type) || HasFieldNamed(info.name))
            continue;
        auto* field = new CDBMergeField(info.name.GetString(), info.type);
        field->m_fieldSize = int(info.definedSize);
        field->m_fieldAttributes = int(info.attributes);
        field->m_fieldPosition = info.index;
        m_fields.push_back(field);
    }
    if (!IsTextOrNumberMask(mask))
        return TRUE;
    for (const CDBJointCtl& table : merge->m_store.m_joint.m_tables) {
        if (table.m_strTable != doc->GetTableName() || table.m_strPath != docPath)
            continue;
        for (const CDBJointFld& def : table.m_fields) {
            // Entries that are not joined are plain columns, which the loop above has dealt with.
            if (def.m_nJoined <= 0)
                continue;
            auto* field = new CDBMergeField(def.m_strFieldName.GetString(), 202);
            field->m_joined = TRUE;
            field->m_jointName = def.m_strFieldName;
            m_fields.push_back(field);
        }
        // Only the first entry for this table and path is used.
        break;
    }
    return TRUE;
}
