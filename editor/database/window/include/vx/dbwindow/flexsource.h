// The source a grid can be fed by in place of a bound recordset (the spreadsheet tables' way).
#pragma once
#include "vx/base/cstring.h"
#include "vx/base/types.h"

// A source the grid asks for its counts, header names and cell texts, and gives the texts the
// user edits, in place of a bound recordset. Field 0 is the check column ("1" checked), field 1
// the record number, f >= 2 the source's fields; record r is grid row r + the fixed rows.
class IVSFlexDataSource {
public:
    virtual ~IVSFlexDataSource() = default;
    virtual HRESULT GetFieldCount(long* count) = 0;
    virtual HRESULT GetRecordCount(long* count) = 0;
    virtual HRESULT GetFieldName(long field, CString* name) = 0;
    virtual HRESULT GetData(long field, long record, CString* text) = 0;
    virtual HRESULT SetData(long field, long record, const CString& text) = 0;
};
