// The reader of the previous version's library index (a Jet file with one table "contents")
// and its import into ContentsLibrary: every record not deleted and not yet filed lands in the
// unclassified folder.
#pragma once

#include "vx/base/cstring.h"

#include <memory>

namespace vx::data {
class Connection;
class Recordset;
}

namespace vx::contents {

// Where the previous version kept its index: the "BaseFolder" it stored, else its folder in
// the user's data folder; empty when neither can be had.
CString GetLegacyBaseFolder();

class COldCont {
public:
    COldCont() = default;
    virtual ~COldCont() = default;
    COldCont(const COldCont&) = delete;
    COldCont& operator=(const COldCont&) = delete;

    int CreateObjects();
    int Open(const CString& path);
    int OpenTable(const CString& table, bool batch);
    int CloseRecordset();
    int Close();
    int CloseAll();
    // The old index at its own place; SetIndexPath chooses another file (tests, a user's pick).
    int OpenOldIndex();
    void SetIndexPath(const CString& path) { m_indexPath = path; }
    // Copies the old records into the open ContentsLibrary recordset.
    int Import(const std::shared_ptr<vx::data::Recordset>& target);

    const CString& GetDatabasePath() const { return m_databasePath; }

private:
    CString m_databasePath;
    int m_connected = 0;
    int m_recordsetOpen = 0;
    std::shared_ptr<vx::data::Recordset> m_recordset;
    std::shared_ptr<vx::data::Connection> m_connection;
    CString m_indexPath;
};

} // namespace vx::contents
