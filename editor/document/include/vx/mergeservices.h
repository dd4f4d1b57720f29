// Stand-in for the database merge binding (built by its own module later): the names and
// operations the label document and its objects call, with the smallest behaviour that lets
// them work. Replace this header and src/mergeservices.cpp when the merge module lands.
#pragma once
#include "vx/collections.h"
#include "vx/cstring.h"
#include "vx/types.h"

#include <string>
#include <variant>

class CVxDoc;
class CVxObj;

// The database value merged into an object for the current record.
using VxMergeValue = std::variant<std::monostate, long long, double, std::u16string>;

// One field of the bound table.
class CDBMergeField {
public:
    CDBMergeField(LPCTSTR name, int type) : m_fieldName(name ? name : u""), m_type(type) {}
    virtual ~CDBMergeField() = default;
    // A joined field's definition name, else the database field name.
    void GetName(CString& out) const { out = m_joined ? m_jointName : m_fieldName; }

    CString m_fieldName;
    CString m_jointName;
    int m_type = 0;
    BOOL m_joined = FALSE;
    // The current record's text of the field.
    CString m_value;
};

CString GetMergeFieldName(const CDBMergeField* field);
// The field's design caption: its name (the template of a joined field).
void FormatMergeFieldCaption(CString& out, const CDBMergeField* field);

class CDBMerge {
public:
    explicit CDBMerge(CVxDoc* doc) : m_document(doc) {}
    virtual ~CDBMerge() = default;

    // Binds (or with none releases) the object's field; false for no object or a refused field.
    virtual BOOL BindObject(CVxObj* obj, CDBMergeField* field);
    virtual BOOL IsTableOpen() const { return m_tableOpen; }
    virtual CString GetColumnName(int index) const;
    virtual void GetFieldText(CString& out, const CDBMergeField* field, int, int) const;
    BOOL IsFieldListEmpty() const { return m_columns.IsEmpty(); }

    CVxDoc* m_document = nullptr;
    BOOL m_tableOpen = FALSE;
    CStringArray m_columns;
};
