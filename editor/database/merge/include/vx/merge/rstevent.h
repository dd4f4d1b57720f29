// The recordset event sink of the access object: forwards the four events of the table
// recordset (before and after a field change, before and after a move) to the database
// document, ignores those of every other recordset and asks not to be sent the other seven.
#pragma once
#include "vx/data/recordset.h"

class IVxDBDocument;

class CRstEvent : public vx::data::RecordsetEvents {
public:
    explicit CRstEvent(IVxDBDocument* doc) : m_pDoc(doc) {}

    HRESULT WillChangeField(long count, const std::vector<vx::data::Field*>& fields, EventStatusEnum* status,
                            vx::data::Recordset* recordset) override;
    HRESULT FieldChangeComplete(long count, const std::vector<vx::data::Field*>& fields, HRESULT error,
                                EventStatusEnum* status, vx::data::Recordset* recordset) override;
    HRESULT WillChangeRecord(EventReasonEnum reason, long records, EventStatusEnum* status,
                             vx::data::Recordset* recordset) override;
    HRESULT RecordChangeComplete(EventReasonEnum reason, long records, HRESULT error, EventStatusEnum* status,
                                 vx::data::Recordset* recordset) override;
    HRESULT WillChangeRecordset(EventReasonEnum reason, EventStatusEnum* status,
                                vx::data::Recordset* recordset) override;
    HRESULT RecordsetChangeComplete(EventReasonEnum reason, HRESULT error, EventStatusEnum* status,
                                    vx::data::Recordset* recordset) override;
    HRESULT WillMove(EventReasonEnum reason, EventStatusEnum* status, vx::data::Recordset* recordset) override;
    HRESULT MoveComplete(EventReasonEnum reason, HRESULT error, EventStatusEnum* status,
                         vx::data::Recordset* recordset) override;
    HRESULT EndOfRecordset(VARIANT_BOOL* moreData, EventStatusEnum* status, vx::data::Recordset* recordset) override;
    HRESULT FetchProgress(long progress, long maxProgress, EventStatusEnum* status,
                          vx::data::Recordset* recordset) override;
    HRESULT FetchComplete(HRESULT error, EventStatusEnum* status, vx::data::Recordset* recordset) override;

    IVxDBDocument* m_pDoc;

private:
    // The event comes from the document's table recordset.
    bool IsTableRecordset(const vx::data::Recordset* recordset) const;
};
