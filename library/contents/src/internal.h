// What the files of the contents store share.
#pragma once

#include "vx/base/cstring.h"
#include "vx/contents/contentctl.h"

#include <string>
#include <vector>

namespace vx::contents {

// The contents tables' column names and ADO types, INDEX left out.
std::vector<CString> ContentColumnNames();
std::vector<int> ContentColumnTypes();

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
