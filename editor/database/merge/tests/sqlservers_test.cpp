// The server page's lists: the servers offered and a server's databases, read from a private
// ODBC source whose catalogue is a SQLite file.
#include "fixture.h"

#include "vx/data/provider.h"
#include "vx/merge/sqlservers.h"
#include "vx/testing/odbcsource.h"

namespace mergetest {
namespace {

TEST(SqlServers, ServerListIsLocalAlone)
{
    CStringArray out;
    out.Add(u"stale");
    EXPECT_EQ(ListSqlServers(out), 1);
    ASSERT_EQ(out.GetSize(), 1);
    EXPECT_EQ(N(out[0]), "(local)");
}

TEST(SqlServers, UserAndPasswordStayInsideTheirValues)
{
    struct Case {
        const char16_t* user;
        const char16_t* password;
    };
    const Case cases[] = {
        {u"sa", u"plain"},
        {u"x;initial Catalog=other", u"p;Data Source=elsewhere"},
        {u"br}ace{", u"\"quoted\" ;"},
        {u" blank ", u"it's"},
    };
    for (const Case& c : cases) {
        const CString text = ServerDatabasesConnectionString(u"srv;x", FALSE, c.user, c.password);
        const auto p = vx::data::ConnectionProperties::Parse(text.View());
        EXPECT_EQ(N(CString(p.Get(u"User ID"))), N(c.user)) << N(text);
        EXPECT_EQ(N(CString(p.Get(u"Password"))), N(c.password)) << N(text);
        EXPECT_EQ(N(CString(p.Get(u"Data Source"))), "srv;x") << N(text);
        EXPECT_EQ(N(CString(p.Get(u"initial Catalog"))), "master") << N(text);
    }
    const auto sspi =
        vx::data::ConnectionProperties::Parse(ServerDatabasesConnectionString(u"srv", TRUE, u"u", u"p").View());
    EXPECT_EQ(N(CString(sspi.Get(u"Integrated Security"))), "SSPI");
    EXPECT_FALSE(sspi.Has(u"Password"));
}

class ServerDatabases : public MergeTest {};

TEST_F(ServerDatabases, NamesComeFromSysdatabases)
{
    // The source's driver opens the catalogue the string names, "master", from the working folder.
    const std::string master = dir_ / "master";
    Sql(master, "CREATE TABLE sysdatabases (name TEXT);"
                "INSERT INTO sysdatabases VALUES ('master');INSERT INTO sysdatabases VALUES ('Shop');");
    vx::test::OdbcSource source(dir_.path(), "VxShop", master);
    char cwd[4096];
    ASSERT_NE(getcwd(cwd, sizeof cwd), nullptr);
    ASSERT_EQ(chdir(dir_.path().c_str()), 0);
    CStringArray out;
    const int n = ListServerDatabases(u"VxShop", FALSE, u"sa;initial Catalog=nowhere", u"p}w;d", out);
    EXPECT_EQ(chdir(cwd), 0);
    ASSERT_EQ(n, 2);
    EXPECT_EQ(N(out[0]), "master");
    EXPECT_EQ(N(out[1]), "Shop");
    // An empty name asks nobody; an unknown server gives nothing.
    EXPECT_EQ(ListServerDatabases(u"", TRUE, nullptr, nullptr, out), 0);
    EXPECT_EQ(out.GetSize(), 0);
    EXPECT_EQ(ListServerDatabases(u"127.0.0.1,1", TRUE, nullptr, nullptr, out), 0);
    EXPECT_TRUE(vx::MessageBoxRecord().empty());
}

} // namespace
} // namespace mergetest
