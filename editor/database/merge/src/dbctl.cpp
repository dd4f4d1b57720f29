// The access object's members, navigation, fields, record edits and error report.
#include "vx/merge/dbctl.h"

#include "vx/merge/rstevent.h"
#include "vx/objects/datetimedraw.h"
#include "vx/base/profile.h"
#include "vx/ui/msgbox.h"
#include "vx/ui/res.h"

using vx::data::ComError;
using vx::data::Recordset;
using vx::data::Variant;

namespace {
// Gives the rest of the program one access object over a connection and two recordsets: the main
// one and a working copy cloned from it, which has its own position. Questions about position or
// fields mostly fail quietly with a fallback value, while moves and edits show the error to the
// user and answer FALSE. Adding and deleting records run inside a transaction that is rolled back
// on failure. CreateObjects has to run before there is a connection or a main recordset, and the
// working copy can be opened only while a table is open. Errors that are shown go through
// ReportComError, which chooses the text.
IVxDBPrompts* g_prompts = nullptr;
constexpr LPCTSTR kDatabaseSection = u"Database";
} // namespace

namespace vx {
// The pointer is stored as given and is not freed here, so the caller keeps the prompts alive
// while they are installed. Null means no prompts, which Connect treats like a cancelled password.
void SetDBPrompts(IVxDBPrompts* prompts) { g_prompts = prompts; }
IVxDBPrompts* GetDBPrompts() { return g_prompts; }
} // namespace vx

CDBCtl::CDBCtl(IVxDBDocument* doc) : m_pDoc(doc)
{
    CString pairs;
    // The resource holds the texts separated by line feeds. For "ab\ncd" the first line feed is at
    // 2, giving "ab"; the search then starts at 3, finds none, and takes the rest, "cd". If the
    // resource cannot be loaded, the list stays empty.
    if (vx::LoadString(pairs, IDS_DB_BOOL_TEXTS)) {
        int start = 0;
        for (;;) {
            const int lf = pairs.Find(u'\n', start);
            m_boolTexts.Add(lf < 0 ? pairs.Mid(start) : pairs.Mid(start, lf - start));
            if (lf < 0)
                break;
            start = lf + 1;
        }
    }
    GetDateTimeFormatIds(0, m_dateFormatIds);
    GetDateTimeFormatIds(1, m_timeFormatIds);
    LoadDatabaseProfile();
}

CDBCtl::~CDBCtl()
{
    // This uses the current application profile, which must therefore still be available when the
    // object is destroyed.
    SaveDatabaseProfile();
    CloseConnection();
    if (m_dwAdviseCookie)
        UnadviseEvents();
}

BOOL CDBCtl::CreateObjects()
{
    try {
        // Assigning the new objects drops the references to the old ones without closing them, so
        // callers run CloseConnection first. The connected and table flags are cleared along with
        // the objects they describe, so they are already right if a later creation throws.
        m_pConnection = vx::data::Connection::Create();
        m_bConnected = FALSE;
        m_pCatalog = std::make_shared<vx::data::Catalog>();
        m_pRecordset = vx::data::Recordset::Create();
        m_bTableOpen = FALSE;
        m_pCommand = vx::data::Command::Create();
        return TRUE;
    } catch (const std::exception&) {
        RtlAwareMessageBoxId(IDS_DB_ADO_INIT_FAILED);
        return FALSE;
    }
}

void CDBCtl::LoadDatabaseProfile()
{
    const vx::AppProfile& profile = vx::CurrentProfile();
    m_nMaxScanRows = int(profile.GetProfileIntW(kDatabaseSection, u"MaxScanRows", 0));
    // The default of 1 makes read-only workbooks and text files open with IMEX=1; the default of 0
    // above goes into the connection strings as MaxScanRows=0.
    m_nImex = int(profile.GetProfileIntW(kDatabaseSection, u"Imex", 1));
}

void CDBCtl::SaveDatabaseProfile()
{
    const vx::AppProfile& profile = vx::CurrentProfile();
    profile.WriteProfileInt(kDatabaseSection, u"MaxScanRows", m_nMaxScanRows);
    profile.WriteProfileInt(kDatabaseSection, u"Imex", m_nImex);
}

// The pointer is borrowed from the member that owns it and may be null, so callers have to test
// it.
Recordset* CDBCtl::Chosen(BOOL work) const { return work ? m_pWorkRecordset.get() : m_pRecordset.get(); }

BOOL CDBCtl::HasCurrent(Recordset* rs)
{
    // An empty recordset is at both ends at once and so has no current record. The calls may throw
    // ComError, and this function does not catch it.
    return rs && !rs->GetBOF() && !rs->GetEOF();
}

BOOL CDBCtl::TableReady()
{
    // The cheap flag and null tests come first, so the recordset is asked only when there is one
    // to ask. Like HasCurrent this can throw, and IsCurrentRecordDeleted relies on seeing that
    // error.
    return m_bTableOpen && m_bConnected && m_pRecordset && HasCurrent(m_pRecordset.get());
}

// Position and navigation.

namespace {

// A question to the recordset that fails quietly: the answer is then the fallback.
template <class T, class F>
T Quietly(T fallback, F ask)
{
    // Only ComError becomes the fallback; other exceptions pass through.
    try {
        return ask();
    } catch (const ComError&) {
        return fallback;
    }
}

BOOL AtBOF(Recordset* rs)
{
    // A missing recordset or a failed question reads as "not at this end". The move functions then
    // go on to call the real move, whose own error is reported.
    return Quietly<BOOL>(FALSE, [&] { return rs && rs->GetBOF(); });
}

BOOL AtEOF(Recordset* rs)
{
    return Quietly<BOOL>(FALSE, [&] { return rs && rs->GetEOF(); });
}

long PositionOf(Recordset* rs)
{
    // -1 stands for "unknown". ADO's own codes for before the first and after the last record are
    // negative as well, so one test for a negative value covers all of these cases.
    return Quietly<long>(-1, [&] { return rs ? rs->GetAbsolutePosition() : -1; });
}

} // namespace

// An operation whose failure is reported to the user and answers FALSE.
template <class F>
BOOL CDBCtl::Reported(F act)
{
    // FALSE can come from act itself, in which case no message was shown, or from a caught error
    // that was.
    try {
        return act();
    } catch (const ComError& e) {
        ReportComError(e);
        return FALSE;
    }
}

long CDBCtl::GetRecordCount()
{
    // -1 means that the count is unknown, which callers must keep apart from 0, an empty table.
    return Quietly<long>(-1, [&] { return m_pRecordset ? m_pRecordset->GetRecordCount() : -1; });
}

BOOL CDBCtl::IsBOF() { return AtBOF(m_pRecordset.get()); }

BOOL CDBCtl::IsEOF() { return AtEOF(m_pRecordset.get()); }

long CDBCtl::GetAbsolutePosition() { return PositionOf(m_pRecordset.get()); }

BOOL CDBCtl::MoveFirst()
{
    if (!m_pRecordset)
        return FALSE;
    return Reported([&] {
        // ADO raises an error when asked for the first record of an empty recordset. Such a
        // recordset is at BOF, so the move is skipped and counted as done.
        if (!IsBOF())
            m_pRecordset->MoveFirst();
        return TRUE;
    });
}

BOOL CDBCtl::MoveLast()
{
    if (!m_pRecordset)
        return FALSE;
    return Reported([&] {
        if (!IsEOF())
            m_pRecordset->MoveLast();
        return TRUE;
    });
}

BOOL CDBCtl::MoveNext()
{
    if (!m_pRecordset)
        return FALSE;
    return Reported([&] {
        // Moving on from EOF is an error in ADO, so it is not attempted. The result says whether a
        // record is current afterwards: with 3 records, a call on record 3 moves to EOF and
        // answers FALSE, and so does the next call.
        if (!IsEOF())
            m_pRecordset->MoveNext();
        return BOOL(!m_pRecordset->GetEOF());
    });
}

BOOL CDBCtl::MovePrev()
{
    if (!m_pRecordset)
        return FALSE;
    return Reported([&] {
        // The mirror of MoveNext: from record 1 it moves to BOF and answers FALSE.
        if (!IsBOF())
            m_pRecordset->MovePrevious();
        return BOOL(!m_pRecordset->GetBOF());
    });
}

BOOL CDBCtl::MoveBy(Recordset* rs, long position, long current)
{
    return Reported([&] {
        // This test also covers a null rs, because PositionOf answers -1 for one. It must stay
        // ahead of the Move.
        if (current < 0)
            return FALSE;
        // The target is turned into a relative step: from 4 to 7 is Move(3), from 5 to 2 is
        // Move(-3).
        rs->Move(position - current);
        return TRUE;
    });
}

BOOL CDBCtl::MoveTo(long position) { return MoveBy(m_pRecordset.get(), position, GetAbsolutePosition()); }

BOOL CDBCtl::GetBookmark(Variant& out, BOOL work)
{
    return Quietly<BOOL>(FALSE, [&] {
        // When there is no recordset, or asking for the bookmark fails, out keeps the value the
        // caller had in it.
        Recordset* rs = Chosen(work);
        if (!rs)
            return FALSE;
        out = rs->GetBookmark();
        return TRUE;
    });
}

BOOL CDBCtl::GoToBookmark(const Variant& bookmark, BOOL work)
{
    // An empty bookmark, such as one that was never filled, is refused without a message.
    if (bookmark.IsEmptyOrNull())
        return FALSE;
    return Reported([&] {
        Recordset* rs = Chosen(work);
        if (!rs)
            return FALSE;
        rs->PutBookmark(bookmark);
        return TRUE;
    });
}

void CDBCtl::Requery()
{
    // The result is dropped: a caller learns of a failure only through the message shown to the
    // user.
    Reported([&] {
        if (m_pRecordset)
            m_pRecordset->Requery(1);
        return TRUE;
    });
}

BOOL CDBCtl::IsCurrentRecordDeleted()
{
    try {
        if (!TableReady())
            return FALSE;
    } catch (const ComError& e) {
        // Asking for the current position can itself fail on a deleted row. Any other error counts
        // as "not deleted".
        return e.Error() == DB_E_DELETEDROW;
    }
    // The position can look valid while the row is gone, so the first field is read only to see
    // whether that raises the deleted-row error.
    try {
        (void)m_pRecordset->GetFields().Item(0L).GetValue();
        return FALSE;
    } catch (const ComError& e) {
        return e.Error() == DB_E_DELETEDROW;
    }
}

// The working copy.

BOOL CDBCtl::OpenWorkRecordset(BOOL readOnly)
{
    if (!m_bTableOpen)
        return FALSE;
    // The flag takes the outcome of the whole sequence. If setting the filter or moving fails
    // after the clone was made, the working copy counts as not open.
    m_bWorkOpen = Reported([&] {
        m_pWorkRecordset = m_pRecordset->Clone(readOnly ? adLockReadOnly : adLockUnspecified);
        // In ADO a clone does not take over the filter of its original. Without this line the copy
        // would show rows that the main recordset hides.
        m_pWorkRecordset->PutFilter(m_pRecordset->GetFilter());
        // An empty table has no first record to move to; the copy opens all the same.
        if (!(m_pWorkRecordset->GetBOF() && m_pWorkRecordset->GetEOF()))
            m_pWorkRecordset->MoveFirst();
        return TRUE;
    });
    return m_bWorkOpen;
}

BOOL CDBCtl::CloseWorkRecordset()
{
    Reported([&] {
        if (m_pWorkRecordset)
            m_pWorkRecordset->Close();
        else
            vx::data::ThrowComError(adErrObjectClosed, u"Operation is not allowed when the object is closed.");
        return TRUE;
    });
    // The flag is cleared and TRUE returned even after a reported failure, so later calls treat
    // the copy as closed.
    m_bWorkOpen = FALSE;
    return TRUE;
}

BOOL CDBCtl::IsBOFWork() { return AtBOF(m_pWorkRecordset.get()); }

BOOL CDBCtl::IsEOFWork() { return AtEOF(m_pWorkRecordset.get()); }

long CDBCtl::GetAbsolutePositionWork() { return PositionOf(m_pWorkRecordset.get()); }

BOOL CDBCtl::MoveFirstWork()
{
    if (!m_bWorkOpen)
        return FALSE;
    return Reported([&] {
        // Only an empty copy is skipped. Being past one end alone does not stop the move, so this
        // brings a copy that ran off either end back to its first record.
        if (!(IsBOFWork() && IsEOFWork()))
            m_pWorkRecordset->MoveFirst();
        return TRUE;
    });
}

BOOL CDBCtl::MoveNextWork()
{
    if (!m_bWorkOpen)
        return FALSE;
    return Reported([&] {
        // The copy is kept on its last record and is not moved to EOF: with 5 records, a call at
        // position 5 changes nothing. The result is TRUE there too, so a loop cannot use it to
        // detect the end. The count is taken from the main recordset.
        if (GetAbsolutePositionWork() < GetRecordCount() && !IsEOFWork())
            m_pWorkRecordset->MoveNext();
        return TRUE;
    });
}

BOOL CDBCtl::MovePrevWork()
{
    if (!m_bWorkOpen)
        return FALSE;
    return Reported([&] {
        // Positions start at 1, so 2 is the lowest from which a step back still reaches a record;
        // at 1 the copy stays where it is.
        if (GetAbsolutePositionWork() >= 2 && !IsBOFWork())
            m_pWorkRecordset->MovePrevious();
        return TRUE;
    });
}

BOOL CDBCtl::MoveToWork(long position)
{
    return MoveBy(m_pWorkRecordset.get(), position, GetAbsolutePositionWork());
}

// Fields.

long CDBCtl::GetFieldCount()
{
    try {
        return m_pRecordset ? m_pRecordset->GetFields().GetCount() : -1;
    } catch (const ComError&) {
        return -1;
    }
}

CString CDBCtl::GetFieldName(long ordinal)
{
    try {
        return m_pRecordset ? CString(m_pRecordset->GetFields().Item(ordinal).GetName()) : CString();
    } catch (const ComError&) {
        return CString();
    }
}

long CDBCtl::GetFieldType(long ordinal)
{
    try {
        if (!m_pRecordset)
            return -1;
        return m_pRecordset->GetFields().Item(ordinal).GetType();
    } catch (const ComError& e) {
        // An ordinal that does not exist is shown to the user, while GetFieldTypeByName answers -1
        // silently and can be used to test whether a column exists.
        ReportComError(e);
        return -1;
    }
}

long CDBCtl::GetFieldTypeByName(const CString& name)
{
    try {
        return m_pRecordset ? long(m_pRecordset->GetFields().Item(name.View()).GetType()) : -1;
    } catch (const ComError&) {
        return -1;
    }
}

long CDBCtl::GetFieldDefinedSize(long ordinal)
{
    if (!m_bTableOpen)
        return 0;
    try {
        return m_pRecordset->GetFields().Item(ordinal).GetDefinedSize();
    } catch (const ComError&) {
        return 0;
    }
}

long CDBCtl::GetFieldIndex(const CString& name)
{
    try {
        if (!m_pRecordset)
            return -1;
        auto& fields = m_pRecordset->GetFields();
        // The first field with this name wins. A name that is not found gives -1 without a
        // message; only a failing recordset is reported.
        for (long i = 0; i < fields.GetCount(); ++i)
            if (fields.Item(i).GetName() == name.Str())
                return i;
        return -1;
    } catch (const ComError& e) {
        ReportComError(e);
        return -1;
    }
}

void CDBCtl::GetFieldInfo(long ordinal, DBFieldInfo& info)
{
    // Without a recordset info keeps whatever the caller had put in it.
    if (!m_pRecordset)
        return;
    try {
        auto& f = m_pRecordset->GetFields().Item(ordinal);
        info.name = f.GetName();
        info.type = WORD(f.GetType());
        info.attributes = f.GetAttributes();
        info.definedSize = f.GetDefinedSize();
        info.index = short(ordinal);
    } catch (const ComError& e) {
        ReportComError(e);
    }
}

BOOL CDBCtl::GetFieldValue(long ordinal, Variant& out, BOOL work)
{
    // Clearing first means that a FALSE result does not leave an earlier record's value in out.
    out.Clear();
    try {
        // If the working copy is asked for but not open, the value comes from the main recordset's
        // current record instead. SetFieldValue does not fall back in this way.
        if (work && m_bWorkOpen) {
            if (!m_bConnected || !HasCurrent(m_pWorkRecordset.get()))
                return FALSE;
            out = m_pWorkRecordset->GetFields().Item(ordinal).GetValue();
            return TRUE;
        }
        if (!TableReady())
            return FALSE;
        out = m_pRecordset->GetFields().Item(ordinal).GetValue();
        return TRUE;
    } catch (const ComError&) {
        return FALSE;
    }
}

BOOL CDBCtl::GetFieldValueByName(const CString& name, Variant& out, BOOL work)
{
    out.Clear();
    try {
        if (work && m_bWorkOpen) {
            if (!m_bConnected || !HasCurrent(m_pWorkRecordset.get()))
                return FALSE;
            out = m_pWorkRecordset->GetFields().Item(name.View()).GetValue();
            return TRUE;
        }
        if (!TableReady())
            return FALSE;
        out = m_pRecordset->GetFields().Item(name.View()).GetValue();
        return TRUE;
    } catch (const ComError&) {
        return FALSE;
    }
}

// Record edits.

namespace {
void CancelQuietly(Recordset* rs)
{
    try {
        // ADO objects to cancelling when the recordset is closed, so the state is tested first,
        // and nothing is done when no edit is pending. Errors are swallowed because this runs
        // inside handlers that are already dealing with one.
        if (rs && rs->GetState() == adStateOpen && rs->GetEditMode() != adEditNone)
            rs->CancelUpdate();
    } catch (const ComError&) {
    }
}
} // namespace

BOOL CDBCtl::SetFieldValue(long ordinal, const Variant& value, BOOL work)
{
    try {
        if (work) {
            if (!m_bConnected || !HasCurrent(m_pWorkRecordset.get()))
                return FALSE;
            // In the working copy the value is only put into the field and Update is not called,
            // whereas the main recordset is written at once below.
            m_pWorkRecordset->GetFields().Item(ordinal).PutValue(value);
            return TRUE;
        }
        if (!TableReady())
            return FALSE;
        m_pRecordset->GetFields().Item(ordinal).PutValue(value);
        m_pRecordset->Update();
        return TRUE;
    } catch (const ComError& e) {
        ReportComError(e);
        CancelQuietly(m_pRecordset.get());
        return FALSE;
    }
}

BOOL CDBCtl::SetFieldValueByName(const CString& name, const Variant& value)
{
    try {
        if (!TableReady())
            return FALSE;
        // This variant works on the main recordset only and writes the change immediately.
        m_pRecordset->GetFields().Item(name.View()).PutValue(value);
        m_pRecordset->Update();
        return TRUE;
    } catch (const ComError& e) {
        ReportComError(e);
        CancelQuietly(m_pRecordset.get());
        return FALSE;
    }
}

namespace {
// One record change inside its own transaction; a failure cancels the edit and rolls back.
template <class Change>
BOOL InTransaction(CDBCtl& ctl, Change change, bool reportFirst)
{
    // Tells a failure of BeginTrans, where there is nothing to roll back, from a later one. It
    // stays true if CommitTrans throws, so a rollback is tried then too.
    bool begun = false;
    try {
        ctl.m_pConnection->BeginTrans();
        begun = true;
        change();
        ctl.m_pConnection->CommitTrans();
        return TRUE;
    } catch (const ComError& e) {
        // With reportFirst the message comes while the transaction is still open; otherwise it
        // comes after the rollback. Adding records uses the first order, deleting the second.
        if (reportFirst)
            ctl.ReportComError(e);
        // The pending edit is dropped before the rollback, so the recordset is not left holding a
        // half-made record.
        CancelQuietly(ctl.m_pRecordset.get());
        if (begun) {
            try {
                ctl.m_pConnection->RollbackTrans();
            } catch (const ComError&) {
            }
        }
        if (!reportFirst)
            ctl.ReportComError(e);
        return FALSE;
    }
}
} // namespace

BOOL CDBCtl::AddEmptyRecord()
{
    if (!m_pRecordset || !m_pConnection)
        return FALSE;
    return InTransaction(
        *this,
        [&] {
            m_pRecordset->AddNew();
            // The record is written straight away without values from the caller. If the provider
            // refuses it, for example because a column needs a value, the transaction is undone.
            m_pRecordset->Update();
        },
        true);
}

BOOL CDBCtl::AddRecord(const Variant& fields, const Variant& values)
{
    if (!m_pRecordset || !m_pConnection)
        return FALSE;
    return InTransaction(
        *this,
        [&] {
            // ADO pairs the two arguments element by element, so arrays of fields and values must
            // have the same length.
            m_pRecordset->AddNew(fields, values);
            m_pRecordset->Update();
        },
        true);
}

BOOL CDBCtl::DeleteCurrentRecord()
{
    // Only a count of exactly 0 is refused; an unknown count of -1 still lets the deletion be
    // tried.
    if (GetRecordCount() == 0 || !m_pRecordset || !m_pConnection)
        return FALSE;
    return InTransaction(
        *this,
        [&] {
            m_pRecordset->Delete(adAffectCurrent);
            m_pRecordset->Update();
        },
        false);
}

BOOL CDBCtl::DeleteRecords(const CUIntArray& positions)
{
    if (!m_pRecordset || !m_pConnection)
        return FALSE;
    // Bookmarks first: each deletion closes up the positions after it.
    std::vector<Variant> marks;
    try {
        for (INT_PTR i = 0; i < positions.GetSize(); ++i) {
            // Deleting positions 2 and 4 of A B C D E by number would remove B and then E, since D
            // has moved up to 3. Collecting the marks moves the current record but changes no
            // data, so a bad position ends here with nothing deleted.
            m_pRecordset->PutAbsolutePosition(long(positions[i]));
            marks.push_back(m_pRecordset->GetBookmark());
        }
    } catch (const ComError& e) {
        ReportComError(e);
        return FALSE;
    }
    return InTransaction(
        *this,
        [&] {
            // All deletions share one transaction: if one fails, the earlier ones are rolled back
            // with it.
            for (const Variant& mark : marks) {
                m_pRecordset->PutBookmark(mark);
                m_pRecordset->Delete(adAffectCurrent);
            }
            m_pRecordset->Update();
        },
        false);
}

void CDBCtl::SaveBatch()
{
    try {
        // A connection opened without write access or a read-only recordset is passed over
        // silently, so this may be called without checking first.
        if (m_pConnection && m_pRecordset && (m_pConnection->GetMode() & adModeWrite) &&
            m_pRecordset->GetLockType() != adLockReadOnly)
            m_pRecordset->UpdateBatch(adAffectAll);
    } catch (const ComError& e) {
        ReportComError(e);
    }
}

void CDBCtl::ReportComError(const ComError& e)
{
    CString text;
    switch (e.Error()) {
    case DISP_E_TYPEMISMATCH:
        text = vx::LoadStringOrEmpty(IDS_DB_TYPE_MISMATCH);
        break;
    case DB_E_PARAMNOTOPTIONAL:
        text = vx::LoadStringOrEmpty(IDS_DB_PARAM_MISSING);
        // The text has two placeholders: %1 takes a word from the resources and %2 the document's
        // table name, which is empty when there is no document.
        text.Replace(u"%1", vx::LoadStringOrEmpty(IDS_DB_QUERY_WORD));
        text.Replace(u"%2", m_pDoc ? m_pDoc->GetTableName() : CString());
        break;
    case DB_E_NOTABLE:
        text = vx::LoadStringOrEmpty(IDS_DB_NO_TABLE);
        break;
    default:
        // The provider's own description is preferred and shown unchanged; the code and source are
        // put together only when it is empty.
        if (!e.Description().empty()) {
            text = e.Description();
        } else {
            // No system message table here: the code and source say what there is.
            text.Format(u"Code = %08lx", (unsigned long)(std::uint32_t)e.Error());
            text += u"  Msg: ";
            text += u"  Source: ";
            text += CString(e.Source());
            text += u"\n";
            text += u"Description: ";
        }
        break;
    }
    RtlAwareMessageBox(text);
}
