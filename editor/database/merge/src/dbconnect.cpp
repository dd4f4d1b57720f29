// Connecting to a database file by its kind or to a database server, the connection strings,
// the password prompt, closing, and creating and compacting database files.
#include "vx/merge/dbctl.h"
#include "vx/merge/sqlservers.h"

#include "vx/base/codepage.h"
#include "vx/base/file.h"
#include "vx/base/fsutil.h"
#include "vx/data/sqltext.h"
#include "vx/ui/msgbox.h"

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

using vx::data::ComError;

namespace {

// Turns a file's kind, or a server name and login, into an OLE DB connection string and an access
// mode, and opens the object's one shared connection with them. Both ways of connecting first
// close what is open and then build fresh ADO-style objects, and the connected flag is set only
// after the connection has opened and the catalog is attached to it. Creating and compacting a
// database also start by closing, and both leave the object unconnected, so the caller has to
// connect again. The two server listing functions at the end use a connection of their own or
// none, and do not touch the object.
constexpr const char16_t* kJetPrefix = u" Provider=Microsoft.Jet.OLEDB.4.0;Data Source=";
constexpr const char16_t* kAcePrefix = u" Provider=Microsoft.ACE.OLEDB.12.0;Data Source=";

// POSIX calls such as open, fopen and rename take bytes, so each path handed to them goes through
// this conversion to UTF-8.
std::string Native(const CString& path) { return vx::ToUtf8(path.View()); }

// Adapts the data library's function of the same name to CString. Each path, server, login and
// catalog name placed in a connection string here passes through it.
CString ConnectionValue(const CString& value)
{
    return CString(vx::data::ConnectionValue(value.View()));
}

// The text options' and a read-only workbook's ending.
const char16_t* ImexEnding(int imex)
{
    // Each ending includes the quote that closes the Extended Properties value opened by the
    // caller. A setting other than 1 or 2 adds no IMEX entry but still closes the quote.
    if (imex == 1)
        return u";IMEX=1\"";
    if (imex == 2)
        return u";IMEX=2\"";
    return u"\"";
}

// Whether no other program holds the file open for writing: an exclusive lock taken and given up.
bool CanOpenExclusively(const CString& path)
{
    // A file that is missing or cannot be opened for both reading and writing counts as not
    // available.
    const int fd = ::open(Native(path).c_str(), O_RDWR | O_CLOEXEC);
    if (fd < 0)
        return false;
    // LOCK_NB makes the call answer at once instead of waiting for another holder. The lock is
    // given up again before returning, so it is not in the way when the provider opens the file.
    const bool ok = ::flock(fd, LOCK_EX | LOCK_NB) == 0;
    if (ok)
        ::flock(fd, LOCK_UN);
    ::close(fd);
    return ok;
}

} // namespace

BOOL CDBCtl::BuildFileConnectionString(const CString& path, const CString& fileName, const CString& kind,
                                       BOOL hasHeaderRow, BOOL readOnly, BOOL unicodeText, CString& text,
                                       long& mode) const
{
    // The position in this table is the case number used below, so the order must stay in step
    // with the switch, with the test for the ACE provider and with the loop's bound of 10.
    static const char16_t* const kinds[] = {u"mdb", u"idx", u"accdb", u"xls", u"xlsx",
                                            u"htm", u"html", u"csv", u"txt", u"xml"};
    int found = -1;
    for (int i = 0; i < 10 && found < 0; ++i)
        if (kind.CompareNoCase(kinds[i]) == 0)
            found = i;
    // An unknown kind leaves text and mode as the caller had them.
    if (found < 0)
        return FALSE;
    // Only accdb (2) and xlsx (4) take the ACE provider; the other kinds with a file path use the
    // Jet prefix.
    const bool ace = found == 2 || found == 4;
    const CString prefix = ace ? kAcePrefix : kJetPrefix;
    CString header = hasHeaderRow ? u";HDR=YES" : u";HDR=NO";
    CString scan;
    scan.Format(u";MaxScanRows=%d", m_nMaxScanRows);
    switch (found) {
    case 0: case 1: case 2:
        text = prefix + ConnectionValue(path);
        // A database is opened with other users allowed in both modes; a writable workbook below
        // is opened exclusively instead.
        mode = readOnly ? (adModeRead | adModeShareDenyNone) : (adModeReadWrite | adModeShareDenyNone);
        break;
    case 3: case 4:
        // For a read-only xlsx with a header row, MaxScanRows 0 and Imex 1, the tail becomes
        // Extended Properties="Excel 12.0;HDR=YES;MaxScanRows=0;IMEX=1". The configured Imex
        // counts only for reading; a writable workbook is given IMEX=2 whatever the setting says.
        text = prefix + ConnectionValue(path) + u";Extended Properties=\"" + (found == 3 ? u"Excel 8.0" : u"Excel 12.0") + header + scan +
               (readOnly ? ImexEnding(m_nImex) : u";IMEX=2\"");
        mode = readOnly ? (adModeRead | adModeShareDenyNone) : (adModeReadWrite | adModeShareExclusive);
        break;
    case 5: case 6:
        text = prefix + ConnectionValue(path) + u";Extended Properties=HTML Import";
        // HTML and text sources are opened for reading even when the caller did not ask for
        // read-only.
        mode = adModeRead | adModeShareDenyNone;
        break;
    case 7: case 8: {
        // The folder with its trailing separator: the text driver's tables are its files.
        const CString folder = path.Left(path.GetLength() - fileName.GetLength());
        text = prefix + ConnectionValue(folder) + u";Extended Properties=\"Text" + header + scan +
               (unicodeText ? u";CharacterSet=Unicode" : u"") + ImexEnding(m_nImex);
        mode = adModeRead | adModeShareDenyNone;
        break;
    }
    default:
        // The xml kind names only the provider; the path does not go into the connection string.
        text = u"Provider=MSPersist";
        mode = adModeRead;
        break;
    }
    return TRUE;
}

BOOL CDBCtl::Connect(const CString& path, const CString& fileName, const CString& kind, BOOL hasHeaderRow,
                     BOOL readOnly)
{
    // Closing has to come first because it works on the old connection, command and catalog, which
    // CreateObjects then replaces. If closing fails, the old objects are kept and nothing new is
    // opened.
    if (!CloseConnection() || !CreateObjects())
        return FALSE;
    try {
        m_pConnection->PutCursorLocation(adUseServer);
    } catch (const ComError& e) {
        ReportComError(e);
        return FALSE;
    }
    // A FIFO or a device named as the source is refused before anything opens it (the probes
    // below would wait on a FIFO for a writer); a missing file is the provider's to report.
    if (const vx::FileCheck check = vx::CheckReadableFile(Native(path), UINT64_MAX); check == vx::FileCheck::NotAFile) {
        CString text(u"The database '");
        text += path;
        text += u"' cannot be opened: ";
        text += vx::FileCheckReason(check);
        text += u".";
        RtlAwareMessageBox(text);
        return FALSE;
    }
    const bool spreadsheet = kind.CompareNoCase(u"xls") == 0 || kind.CompareNoCase(u"xlsx") == 0;
    const bool text = kind.CompareNoCase(u"csv") == 0 || kind.CompareNoCase(u"txt") == 0;
    CString connection;
    long mode = 0;
    // This first call also serves as the check that the kind is known. Text files are not yet
    // examined here, so they are built as non-Unicode and built again below.
    if (!BuildFileConnectionString(path, fileName, kind, hasHeaderRow, readOnly, FALSE, connection, mode))
        return FALSE;
    // The probe runs only for a workbook that is to be written, because that is the kind opened
    // with exclusive sharing. A refusal returns FALSE without a message.
    if (spreadsheet && !readOnly && !CanOpenExclusively(path))
        return FALSE;
    if (text) {
        std::FILE* f = std::fopen(Native(path).c_str(), "rb");
        if (!f)
            return FALSE;
        unsigned char bom[2] = {};
        // The bytes FF FE are the UTF-16 little-endian byte order mark. A file starting EF BB, or
        // one shorter than two bytes, is treated as non-Unicode.
        const bool unicode = std::fread(bom, 1, 2, f) == 2 && bom[0] == 0xFF && bom[1] == 0xFE;
        std::fclose(f);
        BuildFileConnectionString(path, fileName, kind, hasHeaderRow, readOnly, unicode, connection, mode);
    }
    // Only these two kinds get the password prompt; an idx file that fails authentication goes
    // straight to the error report.
    const bool access = kind.CompareNoCase(u"mdb") == 0 || kind.CompareNoCase(u"accdb") == 0;
    try {
        m_pConnection->PutMode(mode);
        m_bReadOnly = readOnly;
        m_pConnection->PutConnectionString(connection.View());
        try {
            m_pConnection->Open();
        } catch (const ComError& e) {
            // Rethrowing leads to the outer handler, which reports the error and clears the
            // connected flag.
            if (e.Error() != DB_SEC_E_AUTH_FAILED || !access)
                throw;
            // A password-protected Access file: ask until it opens or the user gives up.
            RtlAwareMessageBoxId(IDS_DB_NEEDS_PASSWORD);
            for (;;) {
                CString password;
                IVxDBPrompts* prompts = vx::GetDBPrompts();
                // Without an installed prompt the result is the same as a cancelled one: FALSE,
                // with no further message.
                if (!prompts || !prompts->AskPassword(password)) {
                    m_bConnected = FALSE;
                    return FALSE;
                }
                m_pConnection->PutConnectionString(connection.View());
                // The password is appended to a temporary copy. connection itself never holds one,
                // so a second try does not carry the rejected password along.
                m_pConnection->PutConnectionString(
                    (connection + u";Jet OLEDB:Database Password=" + ConnectionValue(password)).View());
                try {
                    m_pConnection->Open();
                    break;
                } catch (const ComError& again) {
                    // Only another authentication failure asks again. Any other error leaves the
                    // loop through the outer handler, so the user is not asked for a password that
                    // would not help.
                    if (again.Error() != DB_SEC_E_AUTH_FAILED)
                        throw;
                    RtlAwareMessageBoxId(IDS_DB_WRONG_PASSWORD);
                }
            }
        }
        // The catalog is attached after the open has succeeded, by whichever path, and the flags
        // follow last. An exception from this line therefore still ends with m_bConnected FALSE.
        m_pCatalog->PutActiveConnection(m_pConnection);
        m_bServer = FALSE;
        m_bConnected = TRUE;
        m_strKind = kind;
        return TRUE;
    } catch (const ComError& e) {
        ReportComError(e);
        m_bConnected = FALSE;
        return FALSE;
    }
}

BOOL CDBCtl::ConnectSqlServer(const CString& server, const CString& user, const CString& password,
                              const CString& catalog, BOOL useIntegratedSecurity)
{
    // The same order as in Connect: the old connection is closed through its own objects before
    // they are replaced.
    if (!CloseConnection() || !CreateObjects())
        return FALSE;
    try {
        m_pConnection->PutCursorLocation(adUseServer);
        CString text;
        // With integrated security the user and password arguments are ignored and do not appear
        // in the string.
        if (useIntegratedSecurity)
            text = u"Provider=SQLOLEDB;Data Source=" + ConnectionValue(server) +
                   u";Integrated Security=SSPI;initial Catalog=" + ConnectionValue(catalog);
        else
            text = u"Provider=SQLOLEDB;Data Source=" + ConnectionValue(server) + u";User ID=" + ConnectionValue(user) +
                   u";Password=" + ConnectionValue(password) + u";initial Catalog=" + ConnectionValue(catalog);
        m_pConnection->PutMode(adModeRead | adModeShareDenyNone);
        // A server connection is read-only whatever the caller wants; there is no parameter for
        // it.
        m_bReadOnly = TRUE;
        m_pConnection->PutConnectionString(text.View());
        m_pConnection->Open();
        m_pCatalog->PutActiveConnection(m_pConnection);
        m_bConnected = TRUE;
        m_bServer = TRUE;
        // A server has no file kind, so the kind left by an earlier file connection must not
        // survive.
        m_strKind.Empty();
        return TRUE;
    } catch (const ComError& e) {
        ReportComError(e);
        m_bConnected = FALSE;
        return FALSE;
    }
}

BOOL CDBCtl::CloseConnection()
{
    // Closing twice is harmless to callers: without a connection this is a success and touches no
    // object.
    if (!m_bConnected)
        return TRUE;
    try {
        // The recordset, the command and the catalog let go of the connection before it is closed.
        // The flag is cleared only after Close, so a failure leaves it TRUE and makes the callers
        // above stop.
        CloseRecordset();
        if (m_pCommand)
            m_pCommand->PutActiveConnection(nullptr);
        if (m_pCatalog)
            m_pCatalog->PutActiveConnection(nullptr);
        m_pConnection->Close();
        m_bConnected = FALSE;
        m_strKind.Empty();
        return TRUE;
    } catch (const ComError& e) {
        ReportComError(e);
        return FALSE;
    }
}

BOOL CDBCtl::CreateDatabase(const CString& path, const CString& tableName, const CStringArray& names,
                            const CUIntArray& types)
{
    // names and types are parallel arrays, one entry per column, so unequal lengths or no columns
    // at all are refused before the current connection is given up.
    if (names.GetSize() != types.GetSize() || names.GetSize() == 0 || tableName.IsEmpty() || path.IsEmpty())
        return FALSE;
    if (!CloseConnection() || !CreateObjects())
        return FALSE;
    try {
        m_pCatalog->Create((CString(kJetPrefix) + ConnectionValue(path)).View());
        if (!CreateTableWithWorkingColumns(tableName, names, types))
            return FALSE;
        // The catalog's own connection to the new file ends here; the caller connects again.
        m_pCatalog->PutActiveConnection(nullptr);
        m_bConnected = FALSE;
        return TRUE;
    } catch (const ComError& e) {
        ReportComError(e);
        return FALSE;
    }
}

BOOL CDBCtl::CompactDatabase(const CString& path)
{
    if (!CloseConnection() || !CreateObjects())
        return FALSE;
    // A free name: the number before the last dot (at the end without one).
    const int dot = path.ReverseFind(u'.');
    // The slash position tells a file extension from a dot in a folder name.
    const int slash = path.ReverseFind(u'/');
    CString free;
    for (int n = 1;; ++n) {
        CString number;
        number.Format(u"%d", n);
        // /d/base.mdb gives /d/base1.mdb, then /d/base2.mdb if that exists. For /d.x/base the dot
        // at 2 lies before the slash at 4, so the number goes at the end: /d.x/base1. The copy
        // stays in the same folder, which lets the later rename replace the file in one step.
        free = dot > slash ? path.Left(dot) + number + path.Mid(dot) : path + number;
        if (!vx::IsExistingPath(free.View()))
            break;
    }
    try {
        // The engine writes a compacted copy of the file under the free name.
        auto source = vx::data::Connection::Create();
        source->PutMode(adModeReadWrite);
        source->Open((CString(kJetPrefix) + ConnectionValue(path)).View());
        // VACUUM INTO is SQLite's statement for writing a compacted copy. It fails if the target
        // already has content, which is why a free name is searched for first.
        source->Execute(u"VACUUM INTO " + vx::data::QuoteText(free.View()), nullptr, adExecuteNoRecords);
        // The source is closed before its file is replaced by the rename below.
        source->Close();
    } catch (const ComError& e) {
        ReportComError(e);
        ::unlink(Native(free).c_str());
        // The partial copy has been removed by now and the original database has not been
        // replaced.
        return FALSE;
    }
    // Moved over the database file in one step: the old file stays whole until then.
    if (::rename(Native(free).c_str(), Native(path).c_str()) != 0) {
        ::unlink(Native(free).c_str());
        return FALSE;
    }
    return TRUE;
}

BOOL CDBCtl::RefreshJetCache()
{
    // Every recordset reads the file again when it is requeried: there is no cache to refresh,
    // but an unopened connection is an error as before.
    if (!m_bConnected || !m_pConnection || m_pConnection->GetState() != adStateOpen) {
        ReportComError(ComError(adErrObjectClosed, u"Operation is not allowed when the object is closed."));
        return FALSE;
    }
    return TRUE;
}

BOOL CDBCtl::GetJetVersion(DWORD& versionMS, DWORD& versionLS)
{
    // No Jet engine library exists here.
    versionMS = versionLS = 0;
    return FALSE;
}

CString ServerDatabasesConnectionString(LPCTSTR server, BOOL integratedSecurity, LPCTSTR user, LPCTSTR password)
{
    // Null pointers are turned into empty strings here and below, because a CString is needed for
    // ConnectionValue.
    const CString s(server ? server : u"");
    if (integratedSecurity)
        return u"Provider=SQLOLEDB;Data Source=" + ConnectionValue(s) + u";Integrated Security=SSPI;initial Catalog=master";
    return u"Provider=SQLOLEDB;Data Source=" + ConnectionValue(s) + u";User ID=" +
           ConnectionValue(CString(user ? user : u"")) + u";Password=" +
           ConnectionValue(CString(password ? password : u"")) + u";initial Catalog=master";
}

int ListServerDatabases(LPCTSTR server, BOOL integratedSecurity, LPCTSTR user, LPCTSTR password, CStringArray& out)
{
    out.RemoveAll();
    // No server name means an empty list, without trying to connect.
    if (!server || !*server)
        return 0;
    try {
        auto connection = vx::data::Connection::Create();
        connection->PutMode(adModeRead | adModeShareDenyNone);
        connection->PutConnectionString(
            ServerDatabasesConnectionString(server, integratedSecurity, user, password).View());
        connection->Open();
        vx::data::RecordsetPtr rows = connection->Execute(u"select name from sysdatabases");
        int n = 0;
        // Both a missing recordset and one without rows skip the loop and give 0.
        for (; rows && !rows->GetEOF(); rows->MoveNext(), ++n) {
            const vx::data::Variant v = rows->GetFields().Item(u"name").GetValue();
            vx::data::Variant text;
            // A name that is neither text nor convertible to text is added as an empty string, so
            // out gets one entry per row and its size agrees with n.
            out.Add(v.vt() == VT_BSTR ? CString(v.AsString())
                    : SUCCEEDED(vx::data::ChangeType(v, VT_BSTR, &text)) ? CString(text.AsString())
                                                                          : CString());
        }
        if (rows)
            rows->Close();
        connection->Close();
        return n;
    } catch (const ComError&) {
        // Failures are not shown to the user: a server that cannot be reached or refuses the login
        // simply answers 0.
        return 0;
    }
}

int ListSqlServers(CStringArray& out)
{
    out.RemoveAll();
    // No search takes place; the list is this one fixed entry, and the count returned matches it.
    out.Add(u"(local)");
    return 1;
}
