/*
 * Brings the records of an older contents database into the current library. Import drives the
 * work: it has OpenOldIndex locate and open the old file, walks its rows, and adds those whose
 * path and name are new to the recordset it was given. The old database has its own connection and
 * recordset, while the transaction runs on the target's connection. Methods answer 1 or 0, and COM
 * errors are caught here and do not reach the caller. A connection must be open before OpenTable,
 * and a table is closed before its connection.
 */
#include "vx/contents/oldcont.h"

#include "internal.h"

#include "vx/base/codepage.h"
#include "vx/base/fsutil.h"
#include "vx/base/pathnames.h"
#include "vx/base/profile.h"
#include "vx/base/registry.h"
#include "vx/contents/helpers.h"
#include "vx/data/connection.h"
#include "vx/data/error.h"
#include "vx/data/recordset.h"
#include "vx/ui/msgbox.h"
#include "vx/ui/res.h"

#include <cstdlib>
#include <unordered_set>

namespace vx::contents {

using vx::data::ComError;
using vx::data::Variant;
namespace data = vx::data;

namespace {

// Imported records are all filed here; the old location is only checked for the deleted mark.
constexpr int kUnclassifiedFolderId = 1;

// Every COM error of the reader is described here; nothing shows or keeps the text.
void ReportComError(const ComError& e)
{
    CString text;
    text.Format(u"Code = %08lx", static_cast<unsigned long>(e.Error()));
    text += u"  Msg: " + CString(e.Description()) + u"  Source: " + CString(e.Source());
    (void)text;
}

// Null and other types become empty text, so a library row without a path or name does not stop
// the import.
std::u16string Text(const Variant& v) { return v.vt() == VT_BSTR ? v.AsString() : std::u16string(); }

} // namespace

// Takes the first source that gives something: the profile's registry value, then XDG_DATA_HOME,
// then HOME, then the current directory. The registry value is used as the complete folder, while
// the others get the library's subfolder added. Empty only if none of them yields a folder.
CString GetLegacyBaseFolder()
{
    const std::u16string company = vx::CurrentProfile().RegistryKey();
    if (!company.empty()) {
        CString folder;
        RegQueryStringValue(folder, HKEY_CURRENT_USER, u"Software\\" + CString(company) + u"\\Vellix Library\\Folder",
                            u"BaseFolder");
        if (!folder.IsEmpty()) {
            folder.Replace(u'\\', u'/');
            return folder;
        }
    }
    const char* data = std::getenv("XDG_DATA_HOME");
    const char* home = std::getenv("HOME");
    CString root;
    if (data && *data)
        root = CString(vx::WidePath(data));
    else if (home && *home)
        root = CString(vx::WidePath(home)) + u"/.local/share";
    else
        root = GetCurrentDir();
    return root.IsEmpty() ? CString() : root + u"/Quillon/Vellix Library";
}

int COldCont::CreateObjects()
{
    // The flags describe the objects about to be replaced, so they are cleared before new ones are
    // made.
    m_connected = 0;
    m_recordsetOpen = 0;
    m_connection = data::Connection::Create();
    m_recordset = data::Recordset::Create();
    if (!m_connection || !m_recordset) {
        RtlMessageBox(vx::LoadStringOrEmpty(kIdpDatabaseObjects), MB_OK);
        return 0;
    }
    return 1;
}

// Makes fresh objects itself, so whatever connection and recordset were held before are replaced.
int COldCont::Open(const CString& path)
{
    if (!CreateObjects())
        return 0;
    try {
        m_connection->PutConnectionString(vx::data::JetConnectionString(path.View()));
        m_connection->PutMode(19);
        m_connection->Open({}, {}, {}, -1);
        m_connected = 1;
        m_databasePath = path;
        // ADO takes the cursor location when a recordset opens, so it is set here, before
        // OpenTable.
        m_recordset->PutCursorLocation(adUseServer);
        return 1;
    } catch (const ComError& e) {
        ReportComError(e);
        return 0;
    }
}

int COldCont::OpenTable(const CString& table, bool batch)
{
    // One recordset serves one table at a time, so the previous table is closed first.
    if (!m_connected || !CloseRecordset())
        return 0;
    try {
        m_recordset->Open(u"SELECT * FROM [" + std::u16string(table.View()) + u"] ORDER BY [INDEX]", m_connection,
                          adOpenKeyset, batch ? adLockBatchOptimistic : adLockOptimistic,
                          adCmdText);
        m_recordsetOpen = m_recordset->GetState() == adStateOpen ? 1 : 0;
        return m_recordsetOpen;
    } catch (const ComError& e) {
        ReportComError(e);
        m_recordsetOpen = 0;
        return 0;
    }
}

// Can be called at any time, even with no recordset or with nothing open. It returns 1 after an
// error too, so the result does not prove that the close went well.
int COldCont::CloseRecordset()
{
    try {
        if (m_recordset && m_recordset->GetState() == adStateOpen)
            m_recordset->Close();
        m_recordsetOpen = m_recordset && m_recordset->GetState() == adStateOpen ? 1 : 0;
    } catch (const ComError& e) {
        ReportComError(e);
        m_recordsetOpen = 0;
    }
    return 1;
}

// Closing without a connection counts as success. If the close fails, m_connected stays set and a
// later call tries again.
int COldCont::Close()
{
    if (!m_connected)
        return 1;
    try {
        CloseRecordset();
        m_connection->Close();
        m_connected = 0;
        return 1;
    } catch (const ComError& e) {
        ReportComError(e);
        return 0;
    }
}

int COldCont::CloseAll()
{
    CloseRecordset();
    return Close();
}

int COldCont::OpenOldIndex()
{
    // A path set in m_indexPath wins; the legacy base folder is only searched when it is empty.
    CString path = m_indexPath;
    if (path.IsEmpty()) {
        const CString folder = GetLegacyBaseFolder();
        if (folder.IsEmpty())
            return 0;
        path = folder + u"/library.idx";
    }
    if (!CreateObjects() || !Open(path))
        return 0;
    return OpenTable(u"contents", false);
}

// Needs an open target recordset and moves its current row. The result 1 means the run completed,
// even if no row was new; 0 means the old index could not be opened or the run failed.
int COldCont::Import(const std::shared_ptr<data::Recordset>& target)
{
    if (!target || !OpenOldIndex())
        return 0;
    // All or nothing: an odd value halfway leaves the library as it was.
    data::ConnectionPtr connection = target->GetActiveConnection();
    bool began = false;
    try {
        connection->BeginTrans();
        began = true;
        // The library's paths and names as the name rule compares them; what is added joins.
        std::unordered_set<std::u16string> paths, names;
        // BOF and EOF are both true only for an empty recordset, where MoveFirst would raise an
        // error and end the import.
        if (!target->GetBOF() || !target->GetEOF()) {
            for (target->MoveFirst(); !target->GetEOF(); target->MoveNext()) {
                paths.insert(NameRuleFold(Text(target->GetFields().Item(u"FILEPATH").GetValue())));
                names.insert(NameRuleFold(Text(target->GetFields().Item(u"VFILENAME").GetValue())));
            }
        }
        auto& old = *m_recordset;
        if (!old.GetBOF() || !old.GetEOF())
            old.MoveFirst();
        for (; !old.GetEOF(); old.MoveNext()) {
            auto& fields = old.GetFields();
            const Variant location = fields.Item(u"FILELOCATION").GetValue();
            // Rows the old library had marked as deleted are not brought back.
            if (location.vt() == VT_BSTR && location.AsString() == u"~DeletedContents")
                continue;
            const Variant pathValue = fields.Item(u"FILEPATH").GetValue();
            if (pathValue.vt() != VT_BSTR)
                continue;
            const std::u16string path = pathValue.AsString();
            // Compared by fold, so "C:/Labels/A.LBX" is skipped when the library already has
            // "c:/labels/a.lbx".
            if (paths.count(NameRuleFold(path)))
                continue;
            const Variant nameValue = fields.Item(u"VFILENAME").GetValue();
            std::u16string name;
            if (nameValue.vt() == VT_BSTR) {
                name = nameValue.AsString();
                // A name in use drops the whole row, even when its path is new; the record is not
                // renamed.
                if (names.count(NameRuleFold(name)))
                    continue;
            } else {
                name = std::u16string(GetFileNamePart(CString(path)));
            }
            target->AddNew();
            auto& out = target->GetFields();
            out.Item(u"FOLDERID").PutValue(Variant::I4(kUnclassifiedFolderId));
            out.Item(u"FILEPATH").PutValue(Variant::Bstr(path));
            out.Item(u"VFILENAME").PutValue(Variant::Bstr(name));
            // A column the old table lacks stays empty; Yes/No is never null in the library, so a
            // missing flag stays "not printed".
            for (const char16_t* column : {u"TIME", u"PRINTED", u"BITMAP", u"THUMBNAILTIME"}) {
                // Find answers with a negative position for a column the old table does not have,
                // and Item must not be called with that.
                const long at = fields.Find(column);
                const Variant value = at < 0 ? Variant() : fields.Item(at).GetValue();
                if (!value.IsEmptyOrNull())
                    out.Item(column).PutValue(value);
            }
            target->Update();
            // Without these inserts, a second old row with the same path or name would be added as
            // well.
            paths.insert(NameRuleFold(path));
            names.insert(NameRuleFold(name));
        }
        connection->CommitTrans();
        CloseAll();
        return 1;
    } catch (const ComError& e) {
        ReportComError(e);
        try {
            // A row still being added has to be cancelled before the transaction is undone. The
            // rollback runs only if BeginTrans succeeded, and errors in this cleanup are dropped
            // so that the old database is still closed and 0 returned.
            if (target->GetState() == adStateOpen && target->GetEditMode() != adEditNone)
                target->CancelUpdate();
            if (began)
                connection->RollbackTrans();
        } catch (const ComError&) {
        }
        CloseAll();
        return 0;
    }
}

} // namespace vx::contents
