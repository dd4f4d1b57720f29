// What the files of the contents store share.
#pragma once

#include "vx/base/cstring.h"
#include "vx/contents/contentctl.h"

#include <memory>

#include <cstdint>
#include <set>
#include <string>
#include <unordered_map>
#include <vector>

namespace vx::contents {

// The contents tables' column names and ADO types, INDEX left out.
std::vector<CString> ContentColumnNames();
std::vector<int> ContentColumnTypes();

// What the filing and moving loops ask of a table, answered from memory: the records' folders,
// names and paths by INDEX, and the folded forms they are looked up by. Read with one query and
// then kept in step with this object's own writes; thrown away when the file's data version or
// the connection's change count says that another writer (or an untracked write) came between.
struct CContentCtl::Lookup {
    struct Entry {
        int folder = 0;
        bool hasFolder = false;
        std::u16string path;
        bool hasPath = false;
        std::u16string name;
        bool hasName = false;
    };
    std::int64_t version = -1;
    std::int64_t changes = -1;
    std::unordered_map<int, Entry> rows;
    // Keys: the folder id, a separator, then the folded text.
    std::unordered_map<std::u16string, int> ruleNames;            // name rule, counts
    std::unordered_map<std::u16string, int> rulePaths;            // name rule, counts
    std::unordered_map<std::u16string, std::set<int>> caseNames;  // case fold, INDEXes
    std::unordered_map<std::u16string, std::set<int>> casePaths;  // case fold (no folder), INDEXes

    void Put(int index, const Entry& e);
    void Erase(int index);
};

struct CContentCtl::Lookups {
    std::unordered_map<std::u16string, std::unique_ptr<Lookup>> tables;
};

// A lookup's key: the folder id, a separator, the folded text.
std::u16string FolderKey(int folder, std::u16string_view folded);

// One change of the store, one transaction: a run that dies midway leaves the state before it.
// Unless committed it is rolled back when it goes.
class StoreChange {
public:
    explicit StoreChange(CContentCtl& ctl)
        : m_ctl(ctl), m_open(ctl.IsConnected() && ctl.BeginTrans() != 0), m_refused(ctl.IsConnected() && !m_open)
    {
    }
    ~StoreChange()
    {
        if (m_open)
            m_ctl.RollbackTrans();
    }
    StoreChange(const StoreChange&) = delete;
    StoreChange& operator=(const StoreChange&) = delete;
    // Ends the change: kept when ok (and the commit succeeded), else rolled back. The result is
    // whether the change stands (without a connection there was none to make).
    bool End(bool ok)
    {
        if (!m_open)
            return ok && !m_refused;
        m_open = false;
        if (ok && m_ctl.CommitTrans())
            return true;
        m_ctl.RollbackTrans();
        return false;
    }

    // The store is connected but would not begin (another program holds it past the wait):
    // nothing may be written outside the transaction.
    bool Refused() const { return m_refused; }

private:
    CContentCtl& m_ctl;
    bool m_open;
    bool m_refused;
};

} // namespace vx::contents
