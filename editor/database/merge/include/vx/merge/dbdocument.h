// The binding's record source as its users see it (CDBSource, vx/merge/dbsource.h, is the one
// that implements it): the access object, the table on view and the steps of the binding's open.
#pragma once
#include "vx/base/cstring.h"
#include "vx/base/types.h"
#include "vx/merge/dbctl.h"

class IVxDatabaseDocument : public IVxDBDocument {
public:
    // The access object has its table recordset open.
    virtual BOOL IsTableOpen() const = 0;
    // Connects to the database file (its extension names the kind); a read-only file or
    // readOnly opens it read-only. FALSE for a missing file or a failed connection.
    virtual BOOL OpenDatabaseForBinding(const CString& path, BOOL readOnly) = 0;
    virtual void SetFirstRowHoldsNames(BOOL names) = 0;
    virtual void SetTableName(const CString& name) = 0;
    // 0 a table, 1 a query, 2 a named range of a spreadsheet.
    virtual void SetTableMode(int mode) = 0;
    // 1 a table of that name, 2 a query or view, 0 neither.
    virtual int GetTableKind(const CString& name) = 0;
    // Opens the table on view with the document's sort and filter.
    virtual BOOL OpenCurrentTable() = 0;
    // The steps of the binding's own open (CDBMerge::OpenSource).
    // The connect mode of a file source for the binding's open-mode byte (0 ask, 1 read-only,
    // 2 by writability, 3 an editable copy): 0 the file itself, 1 read-only, 2 an editable copy;
    // -1 when the user cancelled the question.
    virtual int ChooseConnectMode(const CString& path, BYTE openMode) = 0;
    // Connects to a file (empty server) in the mode, or to a server database; labelList: the
    // label-list file, made with its table when missing, and the document in label-list mode.
    virtual BOOL ConnectSource(const CString& path, int mode, const CString& server, const CString& user,
                               const CString& password, BOOL integratedSecurity, BOOL labelList) = 0;
    // The file the document works on (after an editable copy, the copy); empty: the given one.
    virtual CString GetConnectedPath() const = 0;
    // Opens the merge table (labelList: the label list's own table and fields).
    virtual BOOL OpenMergeTableForBinding(BOOL labelList) = 0;
    // The document shows the label list, whose last two columns are its working columns.
    virtual BOOL IsLabelListMode() const = 0;
    // The binding added records to the label list: a pending field edit is forgotten and the
    // other windows are told.
    virtual void LabelListRecordsAdded() = 0;
};
