// Child lookups by qualified name: one walk of the children must pick exactly the elements the
// XPath step picked (order, namespaces by URI, no descendants, no text), and the readers of
// sheets and database lists that loop over them keep their order.
#include "docenv.h"
#include "vx/base/codepage.h"
#include "vx/merge/dbbinding.h"
#include "vx/document/layoutpage.h"
#include "vx/document/lbxcodec.h"
#include "vx/document/lbxdocument.h"
#include "vx/document/vxdoc.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Passes the length explicitly, so the conversion does not stop at an embedded null.
std::string Utf8(const CString& s) { return vx::ToUtf8(std::u16string_view(s.GetString(), size_t(s.GetLength()))); }

// The test documents take their URIs from the same function that binds the selection prefixes, so
// both sides agree on a namespace by construction.
std::string Ns(const char16_t* prefix) { return Utf8(LbxNamespaceUri(prefix)); }

// Children of the body: matches by URI under any prefix (or as the default namespace), and the
// near misses around them: the same prefix bound elsewhere, no namespace, another local name,
// grandchildren, and text, comments, CDATA and instructions between.
std::string MixedLabel()
{
    // The ids 1 to 4 mark the sheets that style:sheet must find: 2 uses another prefix for the
    // same URI, 3 the default namespace. The other ids name what a wrong match would be. The body
    // has to start with plain text, because a later test takes its first child as a text node.
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>"
           "<vx:document xmlns:vx=\"" + Ns(u"vx") + "\" xmlns:style=\"" + Ns(u"style") +
           "\" xmlns:database=\"" + Ns(u"database") + "\"><vx:body>text"
           "<style:sheet id=\"1\"/><!-- between -->"
           "<s:sheet xmlns:s=\"" + Ns(u"style") + "\" id=\"2\"/>"
           "<style:sheet xmlns:style=\"urn:elsewhere\" id=\"other\"/>"
           "<sheet id=\"plain\"/>"
           "<sheet xmlns=\"" + Ns(u"style") + "\" id=\"3\"/>"
           "<![CDATA[<style:sheet id=\"cdata\"/>]]><?pi <style:sheet/>?>"
           "<style:sheets id=\"longer\"/>"
           "<vx:sheet id=\"main\"/>"
           "<vx:group id=\"group\"><style:sheet id=\"grandchild\"/></vx:group>"
           "<database:dbTable id=\"table\"/>"
           "<style:sheet id=\"4\"><style:sheet id=\"nested\"/></style:sheet>"
           "<vx:objects id=\"objects\"/>tail</vx:body></vx:document>";
}

std::vector<std::string> Ids(const std::vector<vx::XmlElement>& elements)
{
    // An element without an id shows up as "?" instead of vanishing, so a stray match still
    // changes the list.
    std::vector<std::string> ids;
    for (const vx::XmlElement& e : elements)
        ids.push_back(Utf8(XmlGetAttrString(u"id", e, u"?")));
    return ids;
}

// What the lookups gave before they walked: the XPath step of the qualified name.
std::vector<vx::XmlElement> ByXPath(vx::XmlNode parent, const char16_t* qualified)
{
    // Serves as the reference result. The nodes come in the order the selection returns them, and
    // the qualified name is a single child step, so grandchildren are not reached.
    std::vector<vx::XmlElement> out;
    for (const vx::XmlNode& n : parent.SelectNodes(qualified))
        out.push_back(n.AsElement());
    return out;
}

// Checks list, count and indexed access against the expected ids and against XPath. The two names
// differ where the lookup allows a missing prefix: XPath 1.0 takes an unprefixed name as having no
// namespace, so vx must be written out there.
void ExpectLookupsAgree(vx::XmlNode parent, const char16_t* name, const char16_t* qualified,
                        const std::vector<std::string>& expected)
{
    SCOPED_TRACE(Utf8(name));
    const std::vector<vx::XmlElement> walked = XmlGetChildElements(parent, name);
    EXPECT_EQ(Ids(walked), expected);
    EXPECT_EQ(walked, ByXPath(parent, qualified));
    EXPECT_EQ(XmlCountChildElements(name, parent), int(expected.size()));
    // Runs one step past both ends. With four matches the indexes -1 and 4 must give an empty
    // element, and 0 to 3 the same elements as the list.
    for (int i = -1; i <= int(walked.size()); ++i)
        EXPECT_EQ(XmlGetChildElement(parent, name, i),
                  i >= 0 && i < int(walked.size()) ? walked[std::size_t(i)] : vx::XmlElement())
            << i;
}

// Parses the mixed label anew for each test, so a test may change attributes or bindings without
// affecting the next.
class LbxChildren : public ::testing::Test {
protected:
    void SetUp() override
    {
        doctest::Prepare();
        ASSERT_TRUE(file.CreateDomDocument(false));
        ASSERT_TRUE(file.GetXmlDocument()->LoadFromMemory(MixedLabel()));
        // The lookups resolve their prefixes through these bindings, and a prefix that is not
        // bound finds nothing.
        file.SetLabelSelectionNamespaces();
        body = file.GetBodyElement();
        ASSERT_TRUE(body);
    }

    // Declared before body, so the document is destroyed after the element that refers into it.
    CLbxFile file{nullptr};
    vx::XmlElement body;
};

TEST_F(LbxChildren, WalkPicksWhatTheXPathStepPicked)
{
    struct Case {
        const char16_t* name;
        const char16_t* qualified;
        std::vector<std::string> ids;
    };
    // A name without a prefix, or with an empty one before the colon, means the vx namespace. Both
    // forms find "main" and pass over the sheet without a namespace, "plain". The last two names
    // have no match among the children.
    const Case cases[] = {
        {u"style:sheet", u"style:sheet", {"1", "2", "3", "4"}},
        {u"sheet", u"vx:sheet", {"main"}},
        {u":sheet", u"vx:sheet", {"main"}},
        {u"objects", u"vx:objects", {"objects"}},
        {u"vx:group", u"vx:group", {"group"}},
        {u"database:dbTable", u"database:dbTable", {"table"}},
        {u"style:paper", u"style:paper", {}},
        {u"dc:title", u"dc:title", {}},
    };
    for (const Case& c : cases)
        ExpectLookupsAgree(body, c.name, c.qualified, c.ids);
    // A prefix the selection does not bind selects nothing either way.
    EXPECT_TRUE(XmlGetChildElements(body, u"nope:sheet").empty());
    EXPECT_TRUE(ByXPath(body, u"nope:sheet").empty());
    EXPECT_FALSE(XmlGetChildElement(body, u"nope:sheet", 0));
}

// The prefix in a lookup name is resolved by the selection bindings, not by the declarations in
// the document.
TEST_F(LbxChildren, PrefixesMeanWhatTheSelectionBindsThemTo)
{
    // The same document read with "style" bound to the other URI: only that element counts.
    ASSERT_TRUE(file.GetXmlDocument()->SetSelectionNamespaces(
        {{u"vx", LbxNamespaceUri(u"vx").Str()}, {u"style", u"urn:elsewhere"}}));
    // The elements 1 to 4 keep the original URI and drop out, although two of them are written
    // with the prefix style.
    ExpectLookupsAgree(body, u"style:sheet", u"style:sheet", {"other"});
    ExpectLookupsAgree(body, u"objects", u"vx:objects", {"objects"});
    // The new bindings replace the earlier set, so database is no longer bound and the table in
    // the body is not found.
    EXPECT_TRUE(XmlGetChildElements(body, u"database:dbTable").empty());
}

// Lookups accept other nodes than elements as the parent: the document node yields its root
// element, while an empty node, a text and an attribute yield nothing.
TEST_F(LbxChildren, ParentsThatAreNotElements)
{
    vx::XmlDocument* xml = file.GetXmlDocument();
    // The document node has the document element as its child.
    ASSERT_EQ(XmlGetChildElements(xml->Node(), u"document"), std::vector<vx::XmlElement>{xml->DocumentElement()});
    // The label text puts plain text right after the opening body tag.
    const vx::XmlNode text = body.FirstChild();
    ASSERT_EQ(text.NodeType(), vx::XmlNodeType::Text);
    const vx::XmlNode id = XmlGetChildElement(body, u"style:sheet", 0).SelectSingleNode(u"@id");
    ASSERT_EQ(id.NodeType(), vx::XmlNodeType::Attribute);
    // The three parents fail in different ways: no node at all, a node without children, and an
    // attribute, whose value is not a child element.
    for (const vx::XmlNode& parent : {vx::XmlNode(), text, id}) {
        EXPECT_TRUE(XmlGetChildElements(parent, u"style:sheet").empty());
        EXPECT_EQ(XmlCountChildElements(u"style:sheet", parent), 0);
        EXPECT_FALSE(XmlGetChildElement(parent, u"style:sheet", 0));
    }
}

TEST_F(LbxChildren, SheetsAreReadInDocumentOrder)
{
    // Names follow the ids, so the pages tell which elements became pages and in which order.
    for (const vx::XmlNode& n : body.SelectNodes(u"//*[@id]"))
        n.AsElement().SetAttribute(u"name", XmlGetAttrString(u"id", n.AsElement(), u"").Str());
    // By now each id has been copied into the name attribute, so a page made from a wrong element
    // would show that element's id.
    CVxDoc doc;
    ASSERT_TRUE(LbxSerializeXmlBody(&doc, &file, file.GetDocumentElement(), FALSE));
    std::vector<std::string> names;
    for (int i = 0; i < doc.GetPageList()->GetCount(); ++i)
        names.push_back(Utf8(doc.GetPageList()->GetAt(i)->m_name));
    // The sheet nested in 4, the grandchild in the group and the sheets of other namespaces must
    // not become pages.
    EXPECT_EQ(names, (std::vector<std::string>{"1", "2", "3", "4"}));
    // Pages are numbered from 1, so the one at index 3 has number 4.
    EXPECT_EQ(doc.GetPageList()->GetAt(3)->m_number, 4);
}

// Reads a database element whose lists are mixed with near misses, and checks that the reader
// takes the direct children with the right URI, in document order.
TEST(LbxChildLists, DatabaseListsAndTablesKeepTheirOrder)
{
    const std::string db = Ns(u"database");
    // The near misses are a style under another URI, a list nested in a list, a list and a field
    // without a namespace, stray text and a comment. Style B uses another prefix for the right URI
    // and does count.
    const std::string xml =
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?><vx:document xmlns:vx=\"" + Ns(u"vx") +
        "\" xmlns:database=\"" + db + "\"><database:database databasePath=\"/d.csv\" mergeTable=\"T\">"
        "<database:dbMergeFieldStyles>x<database:dbMergeFieldStyle name=\"A\"/>"
        "<database:dbMergeFieldStyle xmlns:database=\"urn:elsewhere\" name=\"skip\"/>"
        "<d:dbMergeFieldStyle xmlns:d=\"" + db + "\" name=\"B\"/><!-- c -->"
        "<database:dbMergeFieldStyles><database:dbMergeFieldStyle name=\"nested\"/></database:dbMergeFieldStyles>"
        "</database:dbMergeFieldStyles>"
        "<dbMergeFieldStyles/>"
        "<database:dbMergeFieldStyles><database:dbMergeFieldStyle name=\"C\"/></database:dbMergeFieldStyles>"
        "<database:dbTables><database:dbTable name=\"T1\"><database:dbField fieldName=\"f1\"/>y"
        "<dbField fieldName=\"skip\"/><database:dbField fieldName=\"f2\"/></database:dbTable>"
        "<database:other/><database:dbTable name=\"T2\"/></database:dbTables>"
        "</database:database></vx:document>";
    CLbxFile file(nullptr);
    ASSERT_TRUE(file.CreateDomDocument(false));
    ASSERT_TRUE(file.GetXmlDocument()->LoadFromMemory(xml));
    // Has to come before XmlExchange, whose lookups need the database prefix bound.
    file.SetLabelSelectionNamespaces();
    CDBMerge merge(nullptr);
    merge.XmlExchange(&file, file.GetDocumentElement(), FALSE);

    std::vector<std::vector<std::string>> lists;
    for (const auto& list : merge.m_store.m_lists) {
        lists.emplace_back();
        for (const CDBMergeField* f : list->m_fields)
            lists.back().push_back(Utf8(f->m_name));
    }
    // Neither the list without a namespace nor the nested one adds an entry, so two lists remain,
    // and "skip" and "nested" appear in neither.
    EXPECT_EQ(lists, (std::vector<std::vector<std::string>>{{"A", "B"}, {"C"}}));
    std::vector<std::string> tables;
    // Flattens tables and fields into one sequence, each table name followed by its fields. This
    // checks the order and shows which table a field went to: T1 has f1 and f2, T2 has none.
    for (const CDBJointCtl& t : merge.m_store.m_joint.m_tables) {
        tables.push_back(Utf8(t.m_strTable));
        for (const CDBJointFld& f : t.m_fields)
            tables.push_back(Utf8(f.m_strFieldName));
    }
    EXPECT_EQ(tables, (std::vector<std::string>{"T1", "f1", "f2", "T2"}));
    EXPECT_FALSE(merge.m_store.m_joint.m_bEmpty);
}

} // namespace
