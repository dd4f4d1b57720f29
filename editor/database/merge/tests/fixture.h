// The access object's tests work on real files: SQLite databases made with SQLite itself and
// text files written byte for byte; the few texts the object shows come from a resource script
// compiled for the tests.
#pragma once
#include "vx/base/codepage.h"
#include "vx/base/locale.h"
#include "vx/base/profile.h"
#include "vx/base/registry.h"
#include "vx/merge/dbctl.h"
#include "vx/document/userprofile.h"
#include "vx/testing/resscripts.h"
#include "vx/testing/testpaths.h"
#include "vx/testing/sqlfile.h"
#include "vx/testing/testsupport.h"
#include "vx/ui/msgbox.h"
#include "vx/ui/res.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <sys/wait.h>
#include <vector>

namespace mergetest {

inline std::u16string U(std::string_view utf8) { return vx::FromUtf8(utf8); }
inline std::string N(const CString& s) { return vx::ToUtf8(s.View()); }

using vx::test::Sql;
using vx::test::SqlText;

// The texts the access object shows and the date and time formats it offers.
inline const char* kStrings = R"(STRINGTABLE
BEGIN
    11716 "yes/no\non/off\nTRUE/FALSE"
    11723 "type mismatch"
    11752 "The %1 %2 cannot be opened."
    11705 "query"
    11764 "no such table"
    11725 "password needed"
    11726 "wrong password"
    18717 "y4/m2/d2\n%Y/%m/%d"
    18725 "y4-m2-d2\n%Y-%m-%d"
    18903 "h2:m2 p\n%I:%M %p"
    18904 "H2:m2\n%H:%M"
END
)";

inline std::shared_ptr<vx::ResourceLibrary> Strings()
{
    static std::shared_ptr<vx::ResourceLibrary> lib = [] {
        vx::test::TempDir dir;
        const std::string src = dir / "s.vxrc";
        vx::test::WriteAll(src, kStrings);
        const std::string blob = vx::test::CompileResourceScripts({src});
        if (blob.empty())
            return std::shared_ptr<vx::ResourceLibrary>();
        return vx::ResourceLibrary::FromData(reinterpret_cast<const BYTE*>(blob.data()), blob.size());
    }();
    return lib;
}

// The database document as the access object sees it, with what it was told.
class TestDoc : public IVxDBDocument {
public:
    TestDoc() : ctl(this) {}
    CDBCtl* GetDBCtl() override { return &ctl; }
    CString GetTableName() const override { return table; }
    void OnWillChangeField(const CString& name) override { log.push_back("will-change:" + N(name)); }
    void OnFieldChangeComplete(long count) override { log.push_back("changed:" + std::to_string(count)); }
    void OnWillMove() override { log.push_back("will-move"); }
    void OnMoveComplete() override { log.push_back("moved"); }

    CString table;
    std::vector<std::string> log;
    CDBCtl ctl;
};

// The boxes shown since the test began.
inline std::vector<std::string> Boxes()
{
    std::vector<std::string> out;
    for (const auto& b : vx::MessageBoxRecord())
        out.push_back(N(b.text));
    return out;
}

class MergeTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        vx::SetRegistryRoots(dir_ / "hkcu", dir_ / "hklm");
        vx::CurrentProfile().SetRegistryKey(u"Vellix Test");
        vx::CurrentProfile().SetProfileName(u"Merge");
        vx::SetUserLocale("en_US");
        ASSERT_TRUE(Strings());
        vx::SetResourceLibrary(Strings());
        vx::ScriptMessageBoxes({});
        vx::AppUserProfile().m_settings[23] = 0;
    }
    void TearDown() override
    {
        vx::ScriptMessageBoxes({}, false);
        vx::SetDBPrompts(nullptr);
        vx::ResetUserLocale();
        vx::CurrentProfile().SetRegistryKey(u"");
        vx::ResetRegistryRoots();
    }

    // A SQLite file with the people table: Name, City (text), Age (integer), Born (date).
    std::string People(const std::string& name = "people.mdb")
    {
        const std::string path = dir_ / name;
        Sql(path, "CREATE TABLE People (Name TEXT, City TEXT, Age INTEGER, Born DATETIME);"
                  "INSERT INTO People VALUES ('Anna', 'Pécs', 31, '1993-04-02 00:00:00');"
                  "INSERT INTO People VALUES ('Béla', 'it''s here', 12, '2012-01-01 00:00:00');"
                  "INSERT INTO People VALUES ('it''s me', 'Győr', 45, '1979-10-10 00:00:00');"
                  "INSERT INTO People VALUES ('Dóra', 'Eger', 12, '2012-06-30 00:00:00');");
        return path;
    }
    static BOOL ConnectFile(CDBCtl& ctl, const std::string& path, BOOL readOnly = FALSE, BOOL header = TRUE)
    {
        const CString p(U(path));
        const int slash = p.ReverseFind(u'/');
        const int dot = p.ReverseFind(u'.');
        return ctl.Connect(p, p.Mid(slash + 1), p.Mid(dot + 1), header, readOnly);
    }
    static BOOL OpenPlain(CDBCtl& ctl, const CString& table, const CString& filter = CString())
    {
        return ctl.OpenTable(table, u"", 0, u"", 0, u"", 0, 0, filter);
    }
    // One field of every record of the table recordset, "|" between them.
    static std::string Column(CDBCtl& ctl, long field)
    {
        std::string out;
        for (ctl.m_pRecordset->MoveFirst(); !ctl.m_pRecordset->GetEOF(); ctl.m_pRecordset->MoveNext()) {
            if (!out.empty())
                out += "|";
            out += N(ctl.FormatFieldValue(ctl.m_pRecordset->GetFields().Item(field).GetValue(), 1));
        }
        return out;
    }

    vx::test::TempDir dir_;
};

} // namespace mergetest
