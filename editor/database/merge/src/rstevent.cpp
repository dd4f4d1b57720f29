// The recordset event sink and its connection to the table recordset.
#include "vx/merge/rstevent.h"

#include "vx/merge/dbctl.h"

#include <memory>

using vx::data::ComError;
using vx::data::Field;
using vx::data::Recordset;

namespace {
// Answers an event this sink has no use for. In ADO, adStatusUnwantedEvent asks the source to stop
// sending that event, so a handler that must keep hearing its event leaves the status alone. A
// null status is tolerated.
HRESULT Unwanted(EventStatusEnum* status)
{
    if (status)
        *status = adStatusUnwantedEvent;
    return S_OK;
}
} // namespace

// Compares addresses, so events from a clone or any other recordset are ignored. A true result
// also proves m_pDoc is set, which is why the handlers use it without a check of their own.
bool CRstEvent::IsTableRecordset(const Recordset* recordset) const
{
    if (!m_pDoc || !recordset)
        return false;
    CDBCtl* ctl = m_pDoc->GetDBCtl();
    return ctl && ctl->m_pRecordset.get() == recordset;
}

HRESULT CRstEvent::WillChangeField(long count, const std::vector<Field*>& fields, EventStatusEnum*,
                                   Recordset* recordset)
{
    // The count, the vector and the pointer are tested before fields[0] is read. However many
    // fields change, the document hears the first name alone.
    if (IsTableRecordset(recordset) && count > 0 && !fields.empty() && fields[0]) {
        try {
            m_pDoc->OnWillChangeField(CString(fields[0]->GetName()));
        } catch (const ComError&) {
        }
    }
    return S_OK;
}

HRESULT CRstEvent::FieldChangeComplete(long count, const std::vector<Field*>&, HRESULT, EventStatusEnum*,
                                       Recordset* recordset)
{
    // The count goes on unchecked, zero included.
    if (IsTableRecordset(recordset))
        m_pDoc->OnFieldChangeComplete(count);
    return S_OK;
}

HRESULT CRstEvent::WillChangeRecord(EventReasonEnum, long, EventStatusEnum* status, Recordset*)
{
    return Unwanted(status);
}

HRESULT CRstEvent::RecordChangeComplete(EventReasonEnum, long, HRESULT, EventStatusEnum* status, Recordset*)
{
    return Unwanted(status);
}

HRESULT CRstEvent::WillChangeRecordset(EventReasonEnum, EventStatusEnum* status, Recordset*)
{
    return Unwanted(status);
}

HRESULT CRstEvent::RecordsetChangeComplete(EventReasonEnum, HRESULT, EventStatusEnum* status, Recordset*)
{
    return Unwanted(status);
}

HRESULT CRstEvent::WillMove(EventReasonEnum, EventStatusEnum*, Recordset* recordset)
{
    if (IsTableRecordset(recordset))
        m_pDoc->OnWillMove();
    return S_OK;
}

HRESULT CRstEvent::MoveComplete(EventReasonEnum, HRESULT, EventStatusEnum*, Recordset* recordset)
{
    if (IsTableRecordset(recordset))
        m_pDoc->OnMoveComplete();
    return S_OK;
}

HRESULT CRstEvent::EndOfRecordset(VARIANT_BOOL*, EventStatusEnum* status, Recordset*) { return Unwanted(status); }

HRESULT CRstEvent::FetchProgress(long, long, EventStatusEnum* status, Recordset*) { return Unwanted(status); }

HRESULT CRstEvent::FetchComplete(HRESULT, EventStatusEnum* status, Recordset*) { return Unwanted(status); }

// The connection point holds the sink's only reference; the access object keeps its address.
BOOL CDBCtl::AdviseEvents()
{
    if (!m_pRecordset)
        return FALSE;
    std::shared_ptr<CRstEvent> sink;
    try {
        // Created before Advise, so running out of memory leaves no half-made connection.
        sink = std::make_shared<CRstEvent>(m_pDoc);
    } catch (const std::bad_alloc&) {
        return FALSE;
    }
    try {
        m_dwAdviseCookie = m_pRecordset->Advise(sink);
    } catch (const ComError&) {
        m_pEventSink = nullptr;
        return FALSE;
    }
    // Set after Advise has succeeded, because UnadviseEvents takes a non-null pointer as the sign
    // of a connection to undo.
    m_pEventSink = sink.get();
    return TRUE;
}

BOOL CDBCtl::UnadviseEvents()
{
    if (!m_pEventSink)
        return TRUE;
    // Without the recordset the cookie cannot be used, so disconnect before releasing it.
    if (!m_pRecordset)
        return FALSE;
    const bool ok = m_pRecordset->Unadvise(m_dwAdviseCookie);
    // Cleared even when Unadvise fails; a second call then finds no sink and answers TRUE.
    m_dwAdviseCookie = 0;
    m_pEventSink = nullptr;
    return ok;
}
