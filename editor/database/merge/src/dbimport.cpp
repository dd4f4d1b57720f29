// What older editor versions left in their databases: the joined-field definitions, and the
// label list appended to the open label-list table.
#include "vx/merge/dbbinding.h"
#include "vx/merge/dbctl.h"

#include <vector>

using vx::data::ComError;
using vx::data::Variant;

// Copies the rows of a table in another database into the table open here, matching columns by
// position and not by name. Mode 1 expects the open table to have one column more than the source;
// other modes expect equal counts. Any mismatch is refused before a row is added.
BOOL CDBCtl::ImportLabelList(const CString& path, const CString& tableName, int mode)
{
    if (!m_bTableOpen || m_bReadOnly)
        return FALSE;
    try {
        auto connection = vx::data::Connection::Create();
        auto source = vx::data::Recordset::Create();
        connection->PutCursorLocation(adUseServer);
        connection->PutMode(adModeRead | adModeShareDenyNone);
        connection->Open(vx::data::JetConnectionString(path.View()));
        source->Open(tableName.View(), connection, adOpenKeyset, adLockReadOnly, adCmdTable);

        const long current = GetFieldCount();
        const long older = source->GetFields().GetCount();
        if (mode == 1 ? current != older + 1 : current != older)
            return FALSE;
        // The columns by position, without the counter; mode 1 adds the current table's last one.
        std::vector<long> columns;
        // The counter column is left out because the database numbers new rows itself.
        for (long i = 0; i < older; ++i)
            if (!IsAutoIncrementField(GetFieldName(i)))
                columns.push_back(i);
        // With 5 old columns and 6 current ones, this adds position 5, which the source does not
        // have; the row loop must therefore fill it without reading it.
        if (mode == 1)
            columns.push_back(current - 1);
        vx::data::VariantArray fieldList;
        for (long c : columns)
            fieldList.push_back(Variant::I4(c));

        if (source->GetRecordCount() > 0)
            source->MoveFirst();
        const long count = source->GetRecordCount();
        for (long r = 0; r < count && !source->GetEOF(); ++r, source->MoveNext()) {
            vx::data::VariantArray values;
            std::u16string title;
            for (std::size_t k = 0; k < columns.size(); ++k) {
                const bool last = k + 1 == columns.size();
                // In mode 1 the last column has no source value, and in mode 2 the old value is
                // replaced; both get 1.
                if (last && (mode == 1 || mode == 2)) {
                    values.push_back(Variant::I4(1));
                    continue;
                }
                Variant v = source->GetFields().Item(columns[k]).GetValue();
                // The k here counts positions in the column list after the counter was removed,
                // not source columns. With a counter at 0, k 1 is source column 2 and k 2 is
                // source column 3. The title is visited first, so it is ready when the body is
                // built.
                if (mode == 1 && k == 1 && v.vt() == VT_BSTR)
                    title = v.AsString();
                // The body text takes the title and a line break in front of it.
                if (mode == 1 && k == 2 && v.vt() == VT_BSTR)
                    v = Variant::Bstr(title + u"\r\n" + v.AsString());
                values.push_back(std::move(v));
            }
            // The first row that cannot be added ends the import; the rows before it have already
            // been added.
            if (!AddRecord(Variant::Array(fieldList), Variant::Array(std::move(values))))
                return FALSE;
        }
        source->Close();
        connection->Close();
        return TRUE;
    } catch (const ComError&) {
        return FALSE;
    }
}

BOOL CDBCtl::LoadJointTables(CDBJoint& joint, const CString& databasePath)
{
    // The control itself is used to read the definition tables, so it must be connected and must
    // not have a table open that this would replace.
    if (!m_bConnected || m_bTableOpen)
        return FALSE;
    // A text the database holds as NULL is an empty text.
    auto text = [&](const CString& field) {
        Variant v;
        if (!GetFieldValueByName(field, v, FALSE) || v.IsNull() || v.vt() != VT_BSTR)
            return CString();
        return CString(v.AsString());
    };
    auto open = [&](const CString& table) {
        if (!OpenTable(table, CString(), 0, CString(), 0, CString(), 0, 0, CString()))
            return false;
        UnadviseEvents();
        return true;
    };
    try {
        // The catalog's own names: the table list hides the definition tables.
        const long tables = GetTableCount();
        for (long t = 0; t < tables; ++t) {
            if (m_pCatalog->Tables().Item(t).Name != u"~#Jointctrl")
                continue;
            if (!open(u"~#Jointctrl"))
                return FALSE;
            // The pairs are read out completely before any definition table is opened, because
            // opening one reuses the control's single table recordset.
            std::vector<std::pair<CString, CString>> pairs;
            const long records = GetRecordCount();
            if (records > 0)
                MoveFirst();
            for (long r = 0; r < records; ++r) {
                pairs.emplace_back(text(u"TABLENAME"), text(u"JOINTTABLENAME"));
                MoveNext();
            }
            CloseRecordset();
            for (const auto& [table, definitions] : pairs) {
                if (!open(definitions))
                    return FALSE;
                CDBJointCtl ctl;
                // The path and table name are what later lookups compare with the current binding,
                // so the path given here must be spelled like the binding's.
                ctl.m_strPath = databasePath;
                ctl.m_strTable = table;
                const long count = GetRecordCount();
                if (count > 0)
                    MoveFirst();
                for (long r = 0; r < count; ++r) {
                    CDBJointFld field;
                    Variant type;
                    // A NULL or unreadable TYPE leaves the field's default in place.
                    if (GetFieldValueByName(u"TYPE", type, FALSE) && !type.IsNull())
                        field.m_nJoined = int(type.AsInt64());
                    field.m_strFieldName = text(u"NAME");
                    ctl.m_fields.push_back(field);
                    MoveNext();
                }
                joint.m_tables.push_back(std::move(ctl));
                CloseRecordset();
            }
        }
    } catch (const ComError& e) {
        ReportComError(e);
        return FALSE;
    }
    // Reached also when no definition table exists; the joint set then counts as loaded, with
    // nothing added to it.
    joint.m_bEmpty = FALSE;
    return TRUE;
}
