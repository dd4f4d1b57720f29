// The file kinds whose sources sit outside SQLite and text: an Access file, an HTML page and a
// persisted recordset, each opened the way the database document opens it.
#include "fixture.h"

#include "vx/merge/dbbinding.h"

#include "vx/testing/bounded.h"
#include "vx/testing/jetwriter.h"

namespace mergetest {
namespace {

using SourcesTest = MergeTest;
using vx::test::JetType;

TEST_F(SourcesTest, AnAccessFileOpensReadOnlyWithItsTables)
{
    const std::string path = dir_ / "shop.mdb";
    vx::test::WriteAll(path, vx::test::MakeJetDatabase(
                                 {{"People", {{"Name", JetType::Text, 40}, {"Age", JetType::Int}}, {{"Anna", "31"}, {"Béla", "12"}}}}));
    TestDoc doc;
    // Asked for writing, as for any file the user may change: Jet files stay read-only.
    ASSERT_TRUE(ConnectFile(doc.ctl, path, FALSE));
    std::vector<std::string> names;
    for (long i = 0; i < doc.ctl.GetTableCount(); ++i)
        names.push_back(N(doc.ctl.GetTableName(i)));
    // The system catalog is listed by the catalog but is no table to choose.
    EXPECT_EQ(names, (std::vector<std::string>{"", "People"}));
    ASSERT_TRUE(OpenPlain(doc.ctl, u"People", u"[Age] > 20"));
    EXPECT_EQ(Column(doc.ctl, 0), "Anna");
    EXPECT_EQ(doc.ctl.IsFieldUpdatable(0), 0);
}

// The Access fuzzer's find (a catalog row whose long value points far outside its page),
// chosen as a data source: the connection fails with a message naming the file, in bounded
// time, and the editor's process lives on to open a sound file.
TEST_F(SourcesTest, AnAccessFileWhoseCatalogPointsOutsideItsPageIsRefusedNamingIt)
{
    const std::string path = dir_ / "outside.mdb";
    const std::vector<vx::test::JetTable> tables = {
        {"People", {{"Name", JetType::Text, 40}, {"Age", JetType::Int}}, {{"Anna", "31"}}}};
    vx::test::WriteAll(path, vx::test::MakeJetCatalogRowOutsideItsPage(tables));
    const auto run = vx::test::RunBounded(
        [&] {
            TestDoc doc;
            const BOOL connected = ConnectFile(doc.ctl, path, TRUE);
            std::string out = connected ? "connected" : "refused";
            for (const std::string& box : Boxes())
                out += "\n" + box;
            return out;
        },
        30, 2048);
    ASSERT_TRUE(run.exited) << run.Describe();
    EXPECT_EQ(run.signal, 0) << run.Describe();
    EXPECT_EQ(run.result, "refused\nUnrecognized database format '" + path + "'.") << run.Describe();
    EXPECT_LT(run.seconds, 10) << run.Describe();
    EXPECT_LT(run.peakMb, 400) << run.Describe();
    // The same in this process, which goes on.
    TestDoc doc;
    EXPECT_FALSE(ConnectFile(doc.ctl, path, TRUE));
    const std::string sound = dir_ / "sound.mdb";
    vx::test::WriteAll(sound, vx::test::MakeJetDatabase(tables));
    EXPECT_TRUE(ConnectFile(doc.ctl, sound, TRUE));
}

TEST_F(SourcesTest, AnHtmlPageGivesItsTables)
{
    const std::string path = dir_ / "list.htm";
    vx::test::WriteAll(path, "<table><caption>Codes</caption><tr><th>Code</th><th>Text</th></tr>"
                             "<tr><td>7</td><td>seven</td></tr><tr><td>8</td><td>eight</td></tr></table>");
    TestDoc doc;
    ASSERT_TRUE(ConnectFile(doc.ctl, path, TRUE));
    ASSERT_EQ(doc.ctl.GetTableCount(), 1);
    EXPECT_EQ(N(doc.ctl.GetTableName(0)), "Codes");
    ASSERT_TRUE(doc.ctl.OpenTable(u"Codes", u"Code", 1, u"", 0, u"", 0, 0, u""));
    EXPECT_EQ(Column(doc.ctl, 1), "eight|seven");
}

TEST_F(SourcesTest, APersistedRecordsetOpensByItsPath)
{
    const std::string path = dir_ / "people.xml";
    vx::test::WriteAll(path,
                       "<xml xmlns:s='uuid:BDC6E3F0-6DA3-11d1-A2A3-00805FC79235' xmlns:dt='uuid:C2F41010-65B3-11d1-A29F-00AA00C14882'"
                       " xmlns:rs='urn:schemas-microsoft-com:rowset' xmlns:z='#RowsetSchema'>"
                       "<s:Schema id='RowsetSchema'><s:ElementType name='row' content='eltOnly'>"
                       "<s:AttributeType name='Name'><s:datatype dt:type='string' dt:maxLength='40'/></s:AttributeType>"
                       "<s:AttributeType name='Age'><s:datatype dt:type='int' dt:maxLength='4'/></s:AttributeType>"
                       "</s:ElementType></s:Schema>"
                       "<rs:data><z:row Name='Anna' Age='31'/><z:row Name='Béla' Age='12'/></rs:data></xml>");
    TestDoc doc;
    ASSERT_TRUE(ConnectFile(doc.ctl, path, TRUE));
    ASSERT_TRUE(doc.ctl.OpenCommandText(CString(U(path))));
    EXPECT_TRUE(doc.ctl.m_bTableOpen);
    EXPECT_EQ(Column(doc.ctl, 0), "Anna|Béla");
    EXPECT_EQ(Column(doc.ctl, 1), "31|12");
    EXPECT_TRUE(Boxes().empty());
    // A file that is no recordset is reported, and nothing is open.
    vx::test::WriteAll(dir_ / "bad.xml", "<xml/>");
    EXPECT_FALSE(doc.ctl.OpenCommandText(CString(U(dir_ / "bad.xml"))));
    EXPECT_FALSE(doc.ctl.m_bTableOpen);
    EXPECT_EQ(Boxes().size(), 1u);
}

TEST_F(SourcesTest, JoinedFieldsStoredInAnOlderDatabaseAreRead)
{
    const std::string path = dir_ / "joint.mdb";
    vx::test::WriteAll(path, vx::test::MakeJetDatabase({
                                 {"~#Jointctrl",
                                  {{"TABLENAME", JetType::Text, 40}, {"JOINTTABLENAME", JetType::Text, 40}},
                                  {{"Customers", "~#JointCustomers"}, {"Orders", "~#JointOrders"}}},
                                 {"~#JointCustomers",
                                  {{"TYPE", JetType::Int}, {"NAME", JetType::Text, 60}},
                                  {{"0", "Name"}, {"1", "[First] [Last]"}}},
                                 {"~#JointOrders", {{"TYPE", JetType::Int}, {"NAME", JetType::Text, 60}}, {}},
                                 {"Customers", {{"First", JetType::Text, 20}, {"Last", JetType::Text, 20}}, {{"Ann", "Lee"}}},
                             }));
    TestDoc doc;
    ASSERT_TRUE(ConnectFile(doc.ctl, path, FALSE));
    CDBJoint joint;
    ASSERT_TRUE(doc.ctl.LoadJointTables(joint, CString(U(path))));
    EXPECT_FALSE(joint.m_bEmpty);
    ASSERT_EQ(joint.m_tables.size(), 2u);
    EXPECT_EQ(N(joint.m_tables[0].m_strTable), "Customers");
    EXPECT_EQ(N(joint.m_tables[0].m_strPath), path);
    ASSERT_EQ(joint.m_tables[0].m_fields.size(), 2u);
    EXPECT_EQ(N(joint.m_tables[0].m_fields[1].m_strFieldName), "[First] [Last]");
    EXPECT_EQ(joint.m_tables[0].m_fields[1].m_nJoined, 1);
    EXPECT_EQ(joint.m_tables[0].m_fields[0].m_nJoined, 0);
    EXPECT_TRUE(joint.m_tables[1].m_fields.empty());
    EXPECT_FALSE(doc.ctl.m_bTableOpen) << "no table stays open";

    // A database without definitions reads as none; a table open already refuses.
    const std::string plain = dir_ / "plain.mdb";
    vx::test::WriteAll(plain, vx::test::MakeJetDatabase({{"People", {{"Name", JetType::Text, 40}}, {{"Anna"}}}}));
    TestDoc other;
    ASSERT_TRUE(ConnectFile(other.ctl, plain, FALSE));
    CDBJoint none;
    EXPECT_TRUE(other.ctl.LoadJointTables(none, CString(U(plain))));
    EXPECT_TRUE(none.m_tables.empty());
    EXPECT_FALSE(none.m_bEmpty);
    ASSERT_TRUE(OpenPlain(other.ctl, u"People", u""));
    EXPECT_FALSE(other.ctl.LoadJointTables(none, CString(U(plain))));
}

} // namespace
} // namespace mergetest
