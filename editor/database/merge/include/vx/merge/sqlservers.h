// The choices of the server page of the database wizard: the servers that can be reached and
// the databases of one server. Neither keeps state nor reports: a failure gives 0.
#pragma once
#include "vx/base/collections.h"
#include "vx/base/cstring.h"
#include "vx/base/types.h"

// The connection text of a server's master catalogue. User and password are quoted like every
// value, so that neither can end early or add a key of its own.
CString ServerDatabasesConnectionString(LPCTSTR server, BOOL integratedSecurity, LPCTSTR user, LPCTSTR password);
// The names of "select name from sysdatabases"; 0 for an empty server name or any failure.
int ListServerDatabases(LPCTSTR server, BOOL integratedSecurity, LPCTSTR user, LPCTSTR password,
                        CStringArray& out);
// No server browser runs here: the list is "(local)" alone.
int ListSqlServers(CStringArray& out);
