// The data source a grid reads a writable spreadsheet table through: counts, field names and
// cell texts from its own clone of the document's table recordset, so that the grid's reading
// never moves the document's record, and the check marks of the grid's first column.
// Spreadsheets bind read-only on this system; the source serves any writable recordset.
#pragma once
#include "vx/base/cstring.h"
#include "vx/base/types.h"
#include "vx/data/recordset.h"
#include "vx/dbwindow/flexsource.h"

#include <string>
#include <unordered_map>
#include <vector>

class CDBDoc;

// The interface id of the grid's flex data source.
struct VxInterfaceId {
    DWORD data1;
    WORD data2, data3;
    BYTE data4[8];
    bool operator==(const VxInterfaceId&) const = default;
};
constexpr VxInterfaceId IID_IUnknownSource = {0x00000000, 0x0000, 0x0000, {0xC0, 0, 0, 0, 0, 0, 0, 0x46}};
constexpr VxInterfaceId IID_IVSFlexDataSource = {0x8E203240, 0x537D, 0x11D3, {0xBD, 0x8C, 0, 0, 0, 0, 0, 0}};

class CDBXls : public IVSFlexDataSource {
public:
    CDBXls() = default;
    ~CDBXls() override;
    CDBXls(const CDBXls&) = delete;
    CDBXls& operator=(const CDBXls&) = delete;

    HRESULT QueryInterface(const VxInterfaceId& iid, void** out);
    long AddRef() { return ++m_nRefs; }
    // Never deletes: the view owns the source.
    long Release() { return --m_nRefs; }

    void SetDocument(CDBDoc* doc) { m_pDoc = doc; }
    // A fresh clone of the recordset; the check marks stay.
    void Attach(const vx::data::RecordsetPtr& recordset);

    // Grid field 0 is the check column, 1 the record number, f >= 2 recordset field f - 2;
    // grid record r is the recordset's record r + 1.
    HRESULT GetFieldCount(long* count) override;
    HRESULT GetRecordCount(long* count) override;
    // Fields 0 and 1 leave the name as it was.
    HRESULT GetFieldName(long field, CString* name) override;
    HRESULT GetData(long field, long record, CString* text) override;
    HRESULT SetData(long field, long record, const CString& text) override;

private:
    bool Position(long record);
    // The record the clone stands on, by its key fields (all fields without a key).
    std::u16string RecordKey();

    long m_nRefs = 0;
    // Check marks by record: they follow it through sorting and filtering.
    std::unordered_map<std::u16string, short> m_checks;
    CDBDoc* m_pDoc = nullptr;
    vx::data::RecordsetPtr m_pClone;
    std::vector<long> m_keyFields;
};
