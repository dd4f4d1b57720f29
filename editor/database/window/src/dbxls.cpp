/*
 * Feeds a grid from a clone of the document's recordset, so that reading and writing cells moves
 * the clone's cursor and leaves the document's own where it is. Two columns come before the
 * database fields: column 0 is a check mark held in memory and column 1 the record number counted
 * from 1, so database field f is column f + 2. Attach has to supply the clone before cells can
 * show records, and it also picks the key fields. Cell access goes through Position, and the marks
 * are found by RecordKey, so they follow a record's values and not its row.
 */
#include "vx/dbwindow/dbxls.h"

#include "vx/base/error.h"
#include "vx/data/adodefs.h"
#include "vx/data/error.h"
#include "vx/dbwindow/dbdoc.h"

#include <algorithm>

using vx::data::ComError;
using vx::data::Variant;

namespace {
constexpr HRESULT kNullPointer = HRESULT(0x80004003u);
}

CDBXls::~CDBXls()
{
    if (m_pClone) {
        try {
            m_pClone->Close();
        } catch (const ComError&) {
        }
    }
}

HRESULT CDBXls::QueryInterface(const VxInterfaceId& iid, void** out)
{
    if (!out)
        return kNullPointer;
    if (iid == IID_IUnknownSource || iid == IID_IVSFlexDataSource) {
        *out = static_cast<IVSFlexDataSource*>(this);
        // The pointer handed out carries a reference of its own, which the caller releases.
        AddRef();
        return S_OK;
    }
    *out = nullptr;
    return E_NOINTERFACE;
}

void CDBXls::Attach(const vx::data::RecordsetPtr& recordset)
{
    if (m_pClone) {
        try {
            m_pClone->Close();
        } catch (const ComError&) {
        }
    }
    // The old clone and key go before the new recordset is looked at, so a null or failing one
    // leaves the source detached. m_checks is kept.
    m_pClone.reset();
    m_keyFields.clear();
    if (!recordset)
        return;
    try {
        m_pClone = recordset->Clone(adLockUnspecified);
    } catch (const ComError&) {
        m_pClone.reset();
    }
    if (!m_pDoc || !m_pClone)
        return;
    CDBCtl* ctl = m_pDoc->GetDBCtl();
    const long n = ctl->GetFieldCount();
    for (long i = 0; i < n; ++i)
        if (ctl->IsPrimaryKeyField(m_pDoc->GetTableName(), ctl->GetFieldName(i)))
            m_keyFields.push_back(i);
}

HRESULT CDBXls::GetFieldCount(long* count)
{
    // Five fields give 7 columns; a negative field count, or no document, gives just the 2 leading
    // ones.
    if (count)
        *count = (m_pDoc ? std::max(0L, m_pDoc->GetDBCtl()->GetFieldCount()) : 0) + 2;
    return S_OK;
}

HRESULT CDBXls::GetRecordCount(long* count)
{
    if (count)
        *count = m_pDoc ? m_pDoc->GetDBCtl()->GetRecordCount() : -1;
    return S_OK;
}

HRESULT CDBXls::GetFieldName(long field, CString* name)
{
    if (field >= 2 && name && m_pDoc)
        *name = m_pDoc->GetDBCtl()->GetFieldNameText(field - 2);
    return S_OK;
}

bool CDBXls::Position(long record)
{
    if (!m_pClone)
        return false;
    try {
        const long p = m_pClone->GetAbsolutePosition();
        if (p < 0)
            return false;
        // record counts from 0 and the clone's position from 1: for record 4 with the clone at
        // position 2 the step is 4 + 1 - 2 = 3 forward.
        const long step = record + 1 - p;
        if (step)
            m_pClone->Move(step);
        return true;
    } catch (const ComError&) {
        return false;
    }
}

std::u16string CDBXls::RecordKey()
{
    std::u16string key;
    if (!m_pClone || !m_pDoc)
        return key;
    CDBCtl* ctl = m_pDoc->GetDBCtl();
    try {
        auto& fields = m_pClone->GetFields();
        std::vector<long> which = m_keyFields;
        // Without a primary key all fields together identify the record.
        if (which.empty())
            for (long i = 0; i < fields.GetCount(); ++i)
                which.push_back(i);
        for (long i : which) {
            key += ctl->FormatFieldValue(fields.Item(i).GetValue(), 1).View();
            // The separator closes each value, so "ab", "c" and "a", "bc" make different keys.
            key += u'\x1F';
        }
    } catch (const ComError&) {
    }
    return key;
}

HRESULT CDBXls::GetData(long field, long record, CString* text)
{
    Variant value;
    if (field < 1) {
        bool checked = false;
        if (Position(record)) {
            // A record that was never marked has no entry and reads as unchecked.
            const auto it = m_checks.find(RecordKey());
            checked = it != m_checks.end() && it->second != 0;
        }
        value = Variant::I4(checked ? 1 : 0);
    } else if (field == 1) {
        value = Variant::I4(record + 1);
    } else {
        Position(record);
        try {
            if (m_pClone)
                value = m_pClone->GetFields().Item(field - 2).GetValue();
        } catch (const ComError&) {
            value = Variant();
        }
    }
    if (text)
        *text = m_pDoc ? m_pDoc->GetDBCtl()->FormatFieldValue(value, 0) : CString();
    return S_OK;
}

HRESULT CDBXls::SetData(long field, long record, const CString& text)
{
    if (field == 0) {
        if (!Position(record))
            return S_OK;
        // "0" and "2" (the grey state) leave the row unchecked; anything else checks it.
        m_checks[RecordKey()] = (text == u"0" || text == u"2") ? 0 : 1;
        return S_OK;
    }
    if (field == 1 || !m_pClone)
        return S_OK;
    Position(record);
    try {
        // An emptied cell is stored as null, not as a text of no characters.
        m_pClone->GetFields().Item(field - 2).PutValue(text.IsEmpty() ? Variant() : Variant::Bstr(text.Str()));
        m_pClone->Update();
    } catch (const ComError&) {
        try {
            // A refused change is dropped, or it would stay pending on the clone.
            m_pClone->CancelUpdate();
        } catch (const ComError&) {
        }
    }
    return S_OK;
}
