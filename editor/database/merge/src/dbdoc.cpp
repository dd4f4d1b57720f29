/*
 * Connects a document's database control to a file or, in the extended class, to a SQL Server, and
 * opens the table the document names. The path and file kind are stored only after a connection
 * succeeds, so a failed open leaves both as they were. OpenTable needs that connection and a table
 * name set beforehand, while FindTableKind looks a name up in the connected catalog.
 */
#include "vx/merge/dbdoc.h"

#include "vx/base/codepage.h"

#include <sys/stat.h>
#include <unistd.h>

CDBDoc::CDBDoc() : m_ctl(this) { m_ctl.CreateObjects(); }

CDBDoc::~CDBDoc() { m_ctl.CloseConnection(); }

BOOL CDBDoc::OpenDatabase(LPCTSTR path, BOOL readOnly)
{
    const CString p(path ? path : u"");
    const int slash = p.ReverseFind(u'/');
    const int dot = p.ReverseFind(u'.');
    // The last dot must follow the last slash: "/a.b/file" has them at 2 and 4 and is refused, as
    // is a path with neither (-1 and -1).
    if (dot <= slash)
        return FALSE;
    const std::string native = vx::ToUtf8(p.View());
    struct stat st {};
    if (::stat(native.c_str(), &st) != 0 || !S_ISREG(st.st_mode))
        return FALSE;
    // A file the user may not write is opened read-only.
    if (::access(native.c_str(), W_OK) != 0)
        readOnly = TRUE;
    const CString kind = p.Mid(dot + 1);
    if (!m_ctl.Connect(p, p.Mid(slash + 1), kind, m_bFirstRowFieldNames, readOnly))
        return FALSE;
    m_strPath = p;
    m_strFileKind = kind;
    return TRUE;
}

BOOL CDBDoc::OpenTable()
{
    if (m_strTableName.IsEmpty())
        return FALSE;
    return m_ctl.OpenTable(m_strTableName, u"", 0, u"", 0, u"", 0, m_nTableKind == 1 ? 1 : 0, CString());
}

int CDBDoc::FindTableKind(LPCTSTR name)
{
    const CString n(name ? name : u"");
    if (n.IsEmpty())
        return 0;
    // Tables are searched first, so a name shared with a view or procedure answers 1.
    const long tables = m_ctl.GetTableCount();
    for (long i = 0; i < tables; ++i)
        if (m_ctl.GetTableName(i).CompareNoCase(n) == 0)
            return 1;
    if (m_ctl.FindView(n) >= 0 || m_ctl.FindProcedure(n) >= 0)
        return 2;
    return 0;
}

BOOL CDBDocEx::OpenDatabase(LPCTSTR path, BOOL readOnly, LPCTSTR serverName, LPCTSTR user, LPCTSTR password,
                            BOOL integratedSecurity)
{
    const CString server(serverName ? serverName : u"");
    // Without a server name the path is a file, and the base class opens it.
    if (server.IsEmpty()) {
        m_strServerName.Empty();
        m_bIntegratedSecurity = TRUE;
        return CDBDoc::OpenDatabase(path, readOnly);
    }
    m_strServerName = server;
    m_bIntegratedSecurity = integratedSecurity;
    if (!m_ctl.ConnectSqlServer(server, user ? user : u"", password ? password : u"", path ? path : u"",
                                integratedSecurity))
        return FALSE;
    m_strPath = path ? path : u"";
    m_strFileKind.Empty();
    return TRUE;
}
