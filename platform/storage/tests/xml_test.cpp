/*
 * Exercises an XML document class from loading through editing and XPath selection to saving,
 * mostly by comparing the saved text byte for byte with an expected string. Loading replaces the
 * document's content, element and node handles then read or change it, and Saved turns it back
 * into UTF-8 text. Since prefixes and declarations are part of those bytes, many cases are about
 * where the writer has to add an xmlns attribute. The last group feeds hostile, malformed,
 * oversized or very deep input and checks that it is refused with a reason and leaves no partial
 * document.
 */
#include "vx/storage/xml.h"

#include "vx/base/error.h"
#include "vx/base/fsutil.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fcntl.h>
#include <sys/stat.h>
#include <fstream>
#include <sstream>
#include <thread>
#include <unistd.h>

using namespace vx;

namespace {

// A macro and not a constant, because only literals can be joined by the compiler: the same text
// is glued into both the UTF-16 constants and the narrow XML strings below.
#define LBX "http://schemas.quillon.example/vellix/2007/lbx/"
const std::u16string kMain = u"" LBX "main";
const std::u16string kMeta = u"" LBX "meta";
const std::u16string kStyle = u"" LBX "style";
const std::u16string kText = u"" LBX "text";
const std::u16string kBarcode = u"" LBX "barcode";
const std::u16string kDc = u"http://purl.org/dc/elements/1.1/";
const std::u16string kDcTerms = u"http://purl.org/dc/terms/";

// Nearly all expected outputs begin with this text, newline included, so a change to the
// declaration the writer emits shows up throughout.
const std::string kDecl = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n";

// The frame of a label.xml as the editor writes it, with text that needs escaping, non-ASCII
// text, whitespace between elements and an empty objects element.
const std::string kLabel =
    kDecl +
    "<vx:document xmlns:vx=\"" LBX "main\" xmlns:style=\"" LBX "style\" xmlns:text=\"" LBX "text\""
    " xmlns:draw=\"" LBX "draw\" xmlns:image=\"" LBX "image\" xmlns:barcode=\"" LBX "barcode\""
    " xmlns:database=\"" LBX "database\" xmlns:table=\"" LBX "table\" version=\"1.1\""
    " generator=\"Vellix Editor 5.0.230 Windows\">"
    "<vx:body currentSheet=\"Sheet 1\" direction=\"LTR\">\n"
    "  <vx:UseDefFields>a&amp;#44;b,N\xC3\xA9v</vx:UseDefFields>\n"
    "  <style:sheet name=\"Sheet 1\">"
    "<style:paper media=\"258\" width=\"62mm\" height=\"29mm\" format=\"2\" orientation=\"landscape\"/>"
    "<vx:objects>"
    "<text:text><vx:objectStyle x=\"12.5pt\" y=\"3pt\" width=\"100pt\" height=\"20pt\"/>"
    "<text:data>\xC3\x81rv\xC3\xADzt\xC5\xB1r\xC5\x91 &lt;1&gt; &amp; \"q\"\\9tab</text:data></text:text>"
    "<barcode:barcode><barcode:data value=\"a&quot;b&#10;c&#9;d&lt;e&gt;&amp;\"/></barcode:barcode>"
    "<vx:group><vx:objects/></vx:group>"
    "</vx:objects></style:sheet>\n"
    "  <style:sheet name=\"Sheet 2\"><style:paper media=\"259\" format=\"7\"/><vx:objects/></style:sheet>\n"
    "</vx:body></vx:document>\n";

// Maps the prefixes used in XPath expressions to namespaces. They are independent of the prefixes
// in a file, and draw, image, database and table are left out because no expression here needs
// them.
const std::map<std::u16string, std::u16string> kLabelSelection = {
    {u"vx", kMain}, {u"style", kStyle}, {u"text", kText}, {u"barcode", kBarcode}};

// A failed save is recorded without stopping the test, since a function with a result cannot use
// the fatal macros. The empty string it then returns makes the caller's comparison fail as well.
std::string Saved(XmlDocument& doc)
{
    std::optional<std::string> bytes = doc.SaveToBytes();
    EXPECT_TRUE(bytes.has_value()) << std::string(doc.LastError().reason.begin(), doc.LastError().reason.end());
    return bytes.value_or(std::string());
}

// Cuts each UTF-16 unit to one byte, so it suits messages for the test log but not document text.
std::string Narrow(const std::u16string& s) { return std::string(s.begin(), s.end()); } // ASCII messages

class XmlTempDir : public ::testing::Test {
protected:
    void SetUp() override
    {
        // mkdtemp replaces the X characters in this buffer, so dir_ is set from it only after
        // success.
        std::string pattern = UserTempFolder() + "/xmltest.XXXXXX";
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        dir_ = pattern;
    }
    void TearDown() override { std::system(("rm -rf '" + dir_ + "'").c_str()); }
    std::u16string Path(const std::string& name) const { return WidePath(dir_ + "/" + name); }
    // A missing file reads as an empty string, so it fails a comparison with real content without
    // a separate check.
    std::string ReadAll(const std::string& name) const
    {
        std::ifstream in(dir_ + "/" + name, std::ios::binary);
        std::stringstream ss;
        ss << in.rdbuf();
        return ss.str();
    }
    std::string dir_;
};

} // namespace

// ---- round trips --------------------------------------------------------------------------

TEST(XmlRoundTrip, LabelDocumentKeepsEveryByte)
{
    XmlDocument doc;
    ASSERT_TRUE(doc.LoadFromMemory(kLabel)) << Narrow(doc.LastError().Describe());
    // kLabel is already in the writer's own form, so saving has to give it back unchanged,
    // including the whitespace between elements.
    EXPECT_EQ(Saved(doc), kLabel);

    XmlElement root = doc.DocumentElement();
    EXPECT_EQ(root.NodeName(), u"vx:document");
    EXPECT_EQ(root.BaseName(), u"document");
    EXPECT_EQ(root.Prefix(), u"vx");
    EXPECT_EQ(root.NamespaceUri(), kMain);
    std::vector<std::u16string> names;
    // Namespace declarations are listed as attributes too, before the ordinary ones, and both
    // groups keep the order of the file.
    for (const XmlAttribute& a : root.Attributes())
        names.push_back(a.name);
    EXPECT_EQ(names, (std::vector<std::u16string>{u"xmlns:vx", u"xmlns:style", u"xmlns:text", u"xmlns:draw",
                                                  u"xmlns:image", u"xmlns:barcode", u"xmlns:database",
                                                  u"xmlns:table", u"version", u"generator"}));
    // Must come before the prefixed expressions below, because the prefixes in them are looked up
    // in this map.
    ASSERT_TRUE(doc.SetSelectionNamespaces(kLabelSelection));
    XmlElement data = root.SelectSingleNode(u"vx:body/style:sheet[1]/vx:objects/text:text/text:data").AsElement();
    // The backslash and the 9 are ordinary characters here. The escape is undone in the C++
    // literal, not by the XML reader.
    EXPECT_EQ(data.Text(), u"\u00C1rv\u00EDzt\u0171r\u0151 <1> & \"q\"\\9tab");
    XmlElement value = root.SelectSingleNode(u"//barcode:data").AsElement();
    // The line feed and tab survive because the file writes them as character references. Written
    // literally in an attribute, they would be read as spaces.
    EXPECT_EQ(value.GetAttribute(u"value"), u"a\"b\nc\td<e>&");
    // The file has a&amp;#44;b, which is decoded once to a&#44;b. Decoding twice would turn it
    // into a comma and change the number of fields.
    EXPECT_EQ(root.SelectSingleNode(u"vx:body/vx:UseDefFields").Text(), u"a&#44;b,N\u00E9v");
}

TEST(XmlRoundTrip, ConstructsKeptAsWritten)
{
    // Each text is already what the writer produces, so load and save must not alter it. Any rule
    // that tidies the output, such as sorting attributes or merging CDATA into text, breaks one of
    // these.
    const std::string cases[] = {
        // default namespace, an element taken out of it, xml:lang
        kDecl + "<index xmlns=\"urn:i\"><plain xmlns=\"\" xml:lang=\"hu\">x</plain><in/></index>\n",
        // comments and processing instructions around and inside the root
        kDecl + "<!-- before -->\n<?app data here?>\n<r><!-- in --><?p?></r>\n<!-- after -->\n",
        // CDATA next to text, carriage return kept through a character reference
        kDecl + "<r>a<![CDATA[<b>&]]>c&#13;\nd</r>\n",
        // two prefixes for one URI, a prefix re-bound deeper, a namespaced attribute
        kDecl + "<a:r xmlns:a=\"urn:x\" xmlns:b=\"urn:x\"><b:c a:at=\"1\"><a:d xmlns:a=\"urn:y\"/></b:c></a:r>\n",
        // attribute order is not sorted, and values with every escape
        kDecl + "<r z=\"1\" a=\"2\" m=\"&lt;&amp;&gt;&quot;'&#9;&#10;&#13;\"/>\n",
    };
    for (const std::string& text : cases) {
        XmlDocument doc;
        ASSERT_TRUE(doc.LoadFromMemory(text)) << text << "\n" << Narrow(doc.LastError().Describe());
        EXPECT_EQ(Saved(doc), text);
    }
}

TEST(XmlRoundTrip, InputNormalisedOnSave)
{
    // Covers what a round trip does not keep: the quote style, the standalone flag, a byte order
    // mark, CRLF line ends, needless character references and the original encoding. An empty
    // element is shortened to one tag, and a plain > comes out as &gt;. In the last case the
    // namespace is urn:&amp; after reading, so it has to be escaped once again on saving.
    const struct {
        std::string in, out;
    } cases[] = {
        {"<r a='1'></r>", kDecl + "<r a=\"1\"/>\n"},
        {"<?xml version='1.0' encoding='UTF-8' standalone='yes'?>\r\n<r>a\r\nb&#65;&gt;</r>", kDecl + "<r>a\nbA&gt;</r>\n"},
        {"<?xml version=\"1.0\" encoding=\"ISO-8859-2\"?><r>\xC1rv\xEDzt\xFBr\xF5</r>",
         kDecl + "<r>\xC3\x81rv\xC3\xADzt\xC5\xB1r\xC5\x91</r>\n"},
        {"\xEF\xBB\xBF<r  b = \"2\"\n/>", kDecl + "<r b=\"2\"/>\n"},
        // An ampersand in a namespace name is written once, however often it is saved.
        {"<p:r xmlns:p='urn:a&amp;b'/>", kDecl + "<p:r xmlns:p=\"urn:a&amp;b\"/>\n"},
        {"<r xmlns='urn:&amp;amp;'/>", kDecl + "<r xmlns=\"urn:&amp;amp;\"/>\n"},
    };
    for (const auto& c : cases) {
        XmlDocument doc;
        ASSERT_TRUE(doc.LoadFromMemory(c.in)) << c.in;
        EXPECT_EQ(Saved(doc), c.out);
    }
}

TEST(XmlRoundTrip, ReadsTheEncodingItsDeclarationNames)
{
    // "Title" in katakana, Shift_JIS; and UTF-16 with a byte order mark.
    XmlDocument sjis;
    // The literal is split after \x83 because the C that follows is a hex digit and would be taken
    // into the escape.
    ASSERT_TRUE(sjis.LoadFromMemory("<?xml version=\"1.0\" encoding=\"Shift_JIS\"?><t>\x83^\x83""C\x83g\x83\x8B</t>"));
    EXPECT_EQ(sjis.DocumentElement().Text(), u"\u30BF\u30A4\u30C8\u30EB");

    const std::u16string wide = u"\uFEFF<?xml version=\"1.0\" encoding=\"UTF-16\"?><t a=\"\u00E9\">\U0001F600</t>";
    std::string bytes;
    // The low byte goes first, so the leading U+FEFF becomes FF FE, which tells the reader the
    // byte order. The character above U+FFFF arrives as two units and is saved as four UTF-8
    // bytes.
    for (char16_t c : wide) {
        bytes += char(c & 0xFF);
        bytes += char(c >> 8);
    }
    XmlDocument utf16;
    ASSERT_TRUE(utf16.LoadFromMemory(bytes)) << Narrow(utf16.LastError().Describe());
    EXPECT_EQ(utf16.DocumentElement().Text(), u"\U0001F600");
    EXPECT_EQ(Saved(utf16), kDecl + "<t a=\"\xC3\xA9\">\xF0\x9F\x98\x80</t>\n");
}

TEST_F(XmlTempDir, XmlFileSaveAndLoad)
{
    XmlDocument doc;
    ASSERT_TRUE(doc.LoadFromMemory(kLabel));
    ASSERT_TRUE(doc.Save(Path("label.xml")));
    EXPECT_EQ(ReadAll("label.xml"), kLabel);

    XmlDocument again;
    ASSERT_TRUE(again.LoadFromFile(Path("label.xml")));
    EXPECT_EQ(Saved(again), kLabel);

    // A failed save leaves the old file alone; a missing file does not load.
    XmlDocument empty;
    // A document without a root element cannot be saved, and that has to be found out before the
    // target is opened for writing.
    EXPECT_FALSE(empty.Save(Path("label.xml")));
    EXPECT_EQ(ReadAll("label.xml"), kLabel);
    EXPECT_FALSE(doc.Save(Path("no/such/folder/label.xml")));
    EXPECT_FALSE(again.LoadFromFile(Path("missing.xml")));
    // The error code has to be read directly after the failing load, before another call can
    // change it.
    EXPECT_EQ(GetLastError(), ERROR_FILE_NOT_FOUND);
    // The earlier content is gone after a failed load. The document does not fall back to what it
    // held before.
    EXPECT_FALSE(again.DocumentElement());
    EXPECT_FALSE(again.LoadFromFile(WidePath(dir_)));
    // Opening a FIFO for reading blocks until a writer appears, and there is none here, so a
    // loader that opened it like a plain file would hang the test.
    ASSERT_EQ(mkfifo((dir_ + "/fifo.xml").c_str(), 0600), 0);
    EXPECT_FALSE(again.LoadFromFile(Path("fifo.xml"))); // refused, not waited on
}

TEST_F(XmlTempDir, XmlFileTooLargeRefusedWithoutReading)
{
    const std::string name = dir_ + "/huge.xml";
    const int fd = open(name.c_str(), O_CREAT | O_WRONLY, 0600);
    ASSERT_GE(fd, 0);
    // One byte over the limit, which checks the boundary itself. The file has a size but almost no
    // stored data, so only a loader that reads it pays for it.
    ASSERT_EQ(ftruncate(fd, off_t(kXmlMaxInputSize) + 1), 0); // sparse: costs no disk
    close(fd);
    XmlDocument doc;
    EXPECT_FALSE(doc.LoadFromFile(Path("huge.xml")));
    // The reason spells out the limit, so kXmlMaxInputSize and this text have to change together.
    EXPECT_NE(doc.LastError().reason.find(u"256 MiB"), std::u16string::npos);
}

// ---- documents built from nothing ------------------------------------------------------------

TEST(XmlCreate, PropertiesDocumentExactBytes)
{
    XmlDocument doc;
    XmlElement root = doc.CreateElement(u"meta:properties", kMeta);
    ASSERT_TRUE(root);
    ASSERT_TRUE(doc.Node().AppendChild(root));
    // Declaring both prefixes on the root lets the children use them without repeating the
    // declaration on each element.
    ASSERT_TRUE(root.SetAttribute(u"xmlns:dc", kDc));
    ASSERT_TRUE(root.SetAttribute(u"xmlns:dcterms", kDcTerms));
    // The namespace member is a reference, so it must be bound to constants that outlive the
    // table, as kMeta, kDc and kDcTerms do.
    const struct {
        const char16_t* name;
        const std::u16string& uri;
        const char16_t* text;
    } props[] = {
        {u"meta:appName", kMeta, u"Vellix Editor"},
        {u"dc:title", kDc, u"Shelf & <Co>"},
        {u"meta:keyword", kMeta, u""},
        {u"dcterms:created", kDcTerms, u"2012-05-04T08:30:00Z"},
        {u"meta:lastPrinted", kMeta, u""},
    };
    for (const auto& p : props) {
        XmlElement e = doc.CreateElement(p.name, p.uri);
        ASSERT_TRUE(e);
        // A text node may be empty. It adds nothing to the output, so meta:keyword is written as a
        // single empty tag.
        ASSERT_TRUE(e.AppendChild(doc.CreateTextNode(p.text)));
        ASSERT_TRUE(root.AppendChild(e));
    }
    EXPECT_EQ(Saved(doc),
              kDecl + "<meta:properties xmlns:meta=\"" LBX "meta\" xmlns:dc=\"http://purl.org/dc/elements/1.1/\""
                      " xmlns:dcterms=\"http://purl.org/dc/terms/\"><meta:appName>Vellix Editor</meta:appName>"
                      "<dc:title>Shelf &amp; &lt;Co&gt;</dc:title><meta:keyword/>"
                      "<dcterms:created>2012-05-04T08:30:00Z</dcterms:created><meta:lastPrinted/>"
                      "</meta:properties>\n");
}

TEST(XmlCreate, DeclarationsWrittenWhereNeeded)
{
    XmlDocument doc;
    XmlElement root = doc.CreateElement(u"vx:document", kMain);
    ASSERT_TRUE(doc.SetDocumentElement(root));
    // Set by hand so that style is bound on the root. The declaration for vx is not set anywhere
    // and comes from the element's own namespace.
    root.SetAttribute(u"xmlns:style", kStyle);
    root.SetAttribute(u"version", u"1.1");
    XmlElement body = doc.CreateElement(u"vx:body", kMain);
    root.AppendChild(body);
    XmlElement sheet = doc.CreateElement(u"style:sheet", kStyle);
    body.AppendChild(sheet);
    ASSERT_TRUE(sheet.SetAttribute(u"style:name", u"P1")); // prefix bound on the root
    XmlElement objects = doc.CreateElement(u"vx:objects", kMain);
    sheet.AppendChild(objects);
    objects.AppendChild(doc.CreateElement(u"barcode:barcode", kBarcode)); // not declared above
    objects.AppendChild(doc.CreateElement(u"plain"));                       // no namespace at all
    // Declarations are added at the first element that lacks one: vx on the root and barcode on
    // its own tag. The plain element needs nothing, since no default namespace is in force here.
    EXPECT_EQ(Saved(doc), kDecl + "<vx:document xmlns:vx=\"" LBX "main\" xmlns:style=\"" LBX "style\" version=\"1.1\">"
                                  "<vx:body><style:sheet style:name=\"P1\"><vx:objects>"
                                  "<barcode:barcode xmlns:barcode=\"" LBX "barcode\"/><plain/>"
                                  "</vx:objects></style:sheet></vx:body></vx:document>\n");

    // In a default namespace, a child in no namespace says so; one in the same namespace does not.
    XmlDocument index;
    XmlElement top = index.CreateElement(u"index", u"urn:i");
    index.SetDocumentElement(top);
    top.AppendChild(index.CreateElement(u"in", u"urn:i"));
    // Without xmlns="" the saved child would inherit urn:i when read back and silently become a
    // different element.
    top.AppendChild(index.CreateElement(u"out"));
    EXPECT_EQ(Saved(index), kDecl + "<index xmlns=\"urn:i\"><in/><out xmlns=\"\"/></index>\n");
}

TEST(XmlCreate, MovedNodesKeepTheirNamespace)
{
    XmlDocument doc;
    ASSERT_TRUE(doc.LoadFromMemory("<r><a xmlns:p=\"urn:p\"><p:b p:x=\"1\"/></a><c xmlns:p=\"urn:other\"/></r>"));
    XmlElement b = doc.DocumentElement().SelectSingleNode(u"a/*").AsElement();
    XmlElement c = doc.DocumentElement().SelectSingleNode(u"c").AsElement();
    // The new parent binds p to another URI. Writing p:b there without its own declaration would
    // move it, and its attribute p:x, to urn:other.
    ASSERT_TRUE(c.AppendChild(b));
    EXPECT_EQ(b.NamespaceUri(), u"urn:p");
    EXPECT_EQ(Saved(doc), kDecl + "<r><a xmlns:p=\"urn:p\"/><c xmlns:p=\"urn:other\">"
                                  "<p:b xmlns:p=\"urn:p\" p:x=\"1\"/></c></r>\n");
    // The saved text reads back to the same namespaces.
    XmlDocument again;
    ASSERT_TRUE(again.LoadFromMemory(Saved(doc)));
    EXPECT_EQ(again.DocumentElement().SelectSingleNode(u"c/*").NamespaceUri(), u"urn:p");
}

TEST(XmlCreate, InvalidNamesAndTextRefused)
{
    XmlDocument doc;
    // Both halves of a qualified name have to be present and valid, with one colon at most. xmlns
    // is reserved for declarations and cannot be used as an element prefix, even when a namespace
    // is given.
    for (const char16_t* name : {u"", u"1a", u"a b", u"p:", u":a", u"a:b:c", u"xmlns:a"})
        EXPECT_FALSE(doc.CreateElement(name, u"urn:x")) << Narrow(name);
    EXPECT_FALSE(doc.CreateElement(u"p:a"));                // a prefix needs a namespace
    // This namespace is reserved for the xml prefix, so a name without that prefix cannot use it.
    EXPECT_FALSE(doc.CreateElement(u"a", u"http://www.w3.org/XML/1998/namespace"));
    EXPECT_TRUE(doc.CreateElement(u"\u00E1rv\u00EDz"));     // non-ASCII names are fine

    XmlElement e = doc.CreateElement(u"e");
    // A control character, a noncharacter and the two halves of a surrogate pair on their own. XML
    // cannot represent any of them, not even escaped, so they are refused on entry and cannot make
    // a later save fail.
    for (const char16_t* bad : {u"a\u0001b", u"\uFFFE", u"\xD800", u"x\xDC00"}) {
        const std::u16string text(bad);
        EXPECT_FALSE(e.SetText(text));
        EXPECT_FALSE(doc.CreateTextNode(text));
        EXPECT_FALSE(e.SetAttribute(u"a", text));
    }
    EXPECT_TRUE(e.SetText(u"tab\tline\nreturn\r\U0001F600"));
    // The element e exists but was never placed in the document, so there is still no root to
    // write.
    EXPECT_FALSE(doc.SaveToBytes()); // no document element yet
    EXPECT_TRUE(doc.LastError().IsSet());
}

// ---- element and node access ------------------------------------------------------------------

class XmlDom : public ::testing::Test {
protected:
    // The root mixes text, elements and a comment, and y mixes text, an element and CDATA, so
    // sibling steps and text gathering have to pass over different kinds of node. The tests rely
    // on this exact order.
    void SetUp() override
    {
        ASSERT_TRUE(doc_.LoadFromMemory("<r xmlns:p=\"urn:p\" a=\"1\" empty=\"\" p:q=\"2\">"
                                        "t1<x>one</x><!--c--><y>two<z>three</z><![CDATA[four]]></y>t2</r>"));
        root_ = doc_.DocumentElement();
    }
    XmlDocument doc_;
    XmlElement root_;
};

TEST_F(XmlDom, AttributesByQualifiedName)
{
    EXPECT_EQ(root_.GetAttribute(u"a"), u"1");
    // An attribute that is present but empty gives an empty string, and a missing one gives no
    // value. Callers can tell the two apart.
    EXPECT_EQ(root_.GetAttribute(u"empty"), u"");
    EXPECT_EQ(root_.GetAttribute(u"missing"), std::nullopt);
    EXPECT_EQ(root_.GetAttribute(u"p:q"), u"2");
    // The lookup uses the name as written, so the local part alone does not find p:q.
    EXPECT_EQ(root_.GetAttribute(u"q"), std::nullopt);
    EXPECT_EQ(root_.GetAttribute(u"xmlns:p"), u"urn:p");

    ASSERT_TRUE(root_.SetAttribute(u"a", u"changed"));    // keeps its place
    ASSERT_TRUE(root_.SetAttribute(u"new", u"last"));
    ASSERT_TRUE(root_.SetAttribute(u"p:other", u"3"));    // the prefix of the element's scope
    EXPECT_FALSE(root_.SetAttribute(u"u:a", u"x"));       // prefix not bound
    EXPECT_FALSE(root_.SetAttribute(u"bad name", u"x"));
    // Attributes such as p:q already resolve through p, so binding it to another URI would change
    // their meaning. Repeating the same URI is harmless and accepted.
    EXPECT_FALSE(root_.SetAttribute(u"xmlns:p", u"urn:changed")); // in use with another URI
    EXPECT_TRUE(root_.SetAttribute(u"xmlns:p", u"urn:p"));
    ASSERT_TRUE(root_.RemoveAttribute(u"empty"));
    EXPECT_FALSE(root_.RemoveAttribute(u"empty"));

    // Declarations carry the xmlns namespace, while an attribute without a prefix has none,
    // whatever the element's own namespace is. The changed attribute stays in place and new ones
    // go to the end.
    std::vector<std::u16string> seen;
    for (const XmlAttribute& a : root_.Attributes())
        seen.push_back(a.name + u"=" + a.value + u"|" + a.namespaceUri);
    EXPECT_EQ(seen, (std::vector<std::u16string>{u"xmlns:p=urn:p|http://www.w3.org/2000/xmlns/", u"a=changed|",
                                                 u"p:q=2|urn:p", u"new=last|", u"p:other=3|urn:p"}));

    XmlElement child = root_.FirstChildElement();
    ASSERT_TRUE(child.SetAttribute(u"p:deep", u"4")); // bound on an ancestor
    // The xml prefix is predefined, so it works without a declaration and none appears in the
    // saved text.
    ASSERT_TRUE(child.SetAttribute(u"xml:lang", u"hu"));
    EXPECT_EQ(Saved(doc_), kDecl + "<r xmlns:p=\"urn:p\" a=\"changed\" p:q=\"2\" new=\"last\" p:other=\"3\">"
                                   "t1<x p:deep=\"4\" xml:lang=\"hu\">one</x><!--c--><y>two<z>three</z>"
                                   "<![CDATA[four]]></y>t2</r>\n");
}

TEST_F(XmlDom, NamespaceDeclarationsAsAttributes)
{
    XmlElement x = root_.FirstChildElement();
    ASSERT_TRUE(x.SetAttribute(u"xmlns:n", u"urn:n"));
    ASSERT_TRUE(x.SetAttribute(u"n:a", u"1"));
    // n:a now depends on the binding, so n cannot be moved to another URI.
    EXPECT_FALSE(x.SetAttribute(u"xmlns:n", u"urn:other"));
    // A prefix cannot be bound to an empty name. Only the default namespace can be switched off
    // that way.
    EXPECT_FALSE(x.SetAttribute(u"xmlns:m", u""));
    EXPECT_FALSE(x.SetAttribute(u"xmlns", u"urn:d")); // x itself is in no namespace
    EXPECT_EQ(x.GetAttribute(u"xmlns:n"), u"urn:n");
    EXPECT_EQ(Saved(doc_).find("<x xmlns:n=\"urn:n\" n:a=\"1\">one</x>") != std::string::npos, true);
    // Removing a declaration that is still used keeps the saved text well-formed.
    ASSERT_TRUE(x.RemoveAttribute(u"xmlns:n"));
    // The declaration is no longer listed as an attribute, but n:a keeps its namespace, so the
    // writer puts the declaration back when saving.
    EXPECT_EQ(x.GetAttribute(u"xmlns:n"), std::nullopt);
    const std::string saved = Saved(doc_);
    EXPECT_NE(saved.find("<x xmlns:n=\"urn:n\" n:a=\"1\">"), std::string::npos);
    XmlDocument again;
    EXPECT_TRUE(again.LoadFromMemory(saved));
}

TEST_F(XmlDom, TextAndChildren)
{
    // Text is gathered from all depths in document order, CDATA included and comments left out,
    // hence no c between one and two.
    EXPECT_EQ(root_.Text(), u"t1onetwothreefourt2");
    // An element has no value of its own. Its content is reached through Text or its child nodes.
    EXPECT_EQ(root_.NodeValue(), u"");
    // The list is kept and used again after the edits below, so its handles have to stay valid
    // while the tree changes.
    const XmlNodeList all = root_.ChildNodes();
    std::vector<std::u16string> names;
    for (const XmlNode& n : all)
        names.push_back(n.NodeName());
    EXPECT_EQ(names, (std::vector<std::u16string>{u"#text", u"x", u"#comment", u"y", u"#text"}));
    EXPECT_EQ(all[2].NodeValue(), u"c");
    EXPECT_EQ(all[2].NodeType(), XmlNodeType::Comment);
    const std::vector<XmlElement> elements = root_.ChildElements();
    ASSERT_EQ(elements.size(), 2u);
    EXPECT_EQ(elements[1].NodeName(), u"y");
    // Steps over the comment that lies between x and y, whereas NextSibling stops at every node.
    EXPECT_EQ(root_.FirstChildElement().NextSiblingElement(), elements[1]);
    EXPECT_FALSE(elements[1].NextSiblingElement());
    EXPECT_EQ(root_.FirstChild().NextSibling(), elements[0]);
    EXPECT_EQ(root_.LastChild().PreviousSibling(), elements[1]);
    EXPECT_EQ(elements[0].ParentNode(), root_);
    EXPECT_EQ(root_.ParentNode(), doc_.Node());
    EXPECT_EQ(doc_.Node().NodeType(), XmlNodeType::Document);
    EXPECT_FALSE(doc_.Node().ParentNode());

    // Setting text replaces every child, and handles to the old children stay usable.
    const XmlNode z = elements[1].SelectSingleNode(u"z");
    ASSERT_TRUE(elements[1].SetText(u"new"));
    EXPECT_EQ(elements[1].ChildNodes().size(), 1u);
    EXPECT_EQ(z.Text(), u"three");
    // The old child is detached but keeps its own text, so code that still holds it can read it or
    // place it elsewhere.
    EXPECT_FALSE(z.ParentNode());
    // Empty text leaves no child node at all, which is why y is saved as one empty tag.
    ASSERT_TRUE(elements[1].SetText(u""));
    EXPECT_FALSE(elements[1].FirstChild());
    ASSERT_TRUE(all[0].SetText(u"T"));
    ASSERT_TRUE(all[2].SetText(u"comment"));
    // Two hyphens cannot occur inside an XML comment. The refused call leaves the text set just
    // before it.
    EXPECT_FALSE(all[2].SetText(u"a--b"));
    EXPECT_EQ(Saved(doc_), kDecl + "<r xmlns:p=\"urn:p\" a=\"1\" empty=\"\" p:q=\"2\">T<x>one</x>"
                                   "<!--comment--><y/>t2</r>\n");

    // An empty handle can be used like any other: reads give nothing and changes return false.
    // Chains such as SelectSingleNode followed by AsElement can therefore be checked once at the
    // end.
    XmlNode nothing;
    EXPECT_FALSE(nothing.FirstChild());
    EXPECT_EQ(nothing.Text(), u"");
    EXPECT_FALSE(nothing.SetText(u"x"));
    EXPECT_FALSE(nothing.AsElement().SetAttribute(u"a", u"b"));
}

TEST_F(XmlDom, AppendInsertRemoveAndClone)
{
    XmlElement x = root_.SelectSingleNode(u"x").AsElement();
    XmlElement y = root_.SelectSingleNode(u"y").AsElement();
    XmlElement z = y.SelectSingleNode(u"z").AsElement();

    // Placing a node under itself or its own descendant would make a cycle cut off from the
    // document, so both forms are refused before anything moves.
    EXPECT_FALSE(z.AppendChild(y));              // an ancestor
    EXPECT_FALSE(y.AppendChild(y));
    EXPECT_FALSE(x.InsertBefore(z, y));          // y is no child of x
    EXPECT_FALSE(doc_.Node().AppendChild(x));    // a second document element
    // Text cannot stand beside the document element, so the document node does not take it as a
    // child.
    EXPECT_FALSE(doc_.Node().AppendChild(doc_.CreateTextNode(u"top")));
    XmlDocument other;
    // Nodes stay with the document that created them. One made by another document is refused and
    // not adopted.
    EXPECT_FALSE(root_.AppendChild(other.CreateElement(u"foreign")));

    // A node has a single place in the tree, so inserting z before x also takes it out of y, which
    // is left with the two pieces of text.
    ASSERT_TRUE(root_.InsertBefore(z, x));       // moved, not copied
    EXPECT_EQ(y.ChildElements().size(), 0u);
    XmlNode clone = y.CloneNode(true);
    XmlNode shallow = y.CloneNode(false);
    ASSERT_TRUE(clone);
    EXPECT_EQ(clone.Text(), u"twofour");
    // A shallow copy has the element itself but none of its children.
    EXPECT_FALSE(shallow.FirstChild());
    EXPECT_FALSE(clone.ParentNode());
    ASSERT_TRUE(x.AppendChild(clone));
    ASSERT_TRUE(x.AppendChild(shallow));
    clone.SetText(u"changed");                   // the copy is independent
    EXPECT_EQ(y.Text(), u"twofour");
    EXPECT_EQ(root_.RemoveChild(y), y);
    // y no longer has this parent, so a second removal finds nothing to do and returns an empty
    // node.
    EXPECT_FALSE(root_.RemoveChild(y));
    EXPECT_EQ(y.Text(), u"twofour");             // a removed node stays usable
    EXPECT_EQ(Saved(doc_), kDecl + "<r xmlns:p=\"urn:p\" a=\"1\" empty=\"\" p:q=\"2\">t1<z>three</z>"
                                   "<x>one<y>changed</y><y/></x><!--c-->t2</r>\n");

    // A new document element takes the place of the old one.
    XmlElement fresh = doc_.CreateElement(u"fresh");
    // Unlike AppendChild on the document node, which refuses a second root, this call replaces the
    // existing one.
    ASSERT_TRUE(doc_.SetDocumentElement(fresh));
    EXPECT_EQ(doc_.DocumentElement(), fresh);
    EXPECT_EQ(Saved(doc_), kDecl + "<fresh/>\n");
}

TEST(XmlDomClone, CopiesNamespacesAndAttributes)
{
    XmlDocument doc;
    ASSERT_TRUE(doc.LoadFromMemory("<r xmlns:a=\"urn:a\"><a:e xmlns:b=\"urn:b\" b:x=\"1\" y=\"2\"><b:f a:g=\"3\"/>"
                                   "</a:e></r>"));
    XmlNode e = doc.DocumentElement().FirstChildElement();
    // The prefix a is declared on r, outside the copied part, and b on the element itself. The
    // copy has to carry both namespaces with it.
    XmlElement copy = e.CloneNode(true).AsElement();
    ASSERT_TRUE(copy);
    XmlElement holder = doc.CreateElement(u"holder");
    holder.AppendChild(copy);
    // Replacing the root takes r and its declaration of a out of the document, so the saved text
    // shows whether the copy can stand alone. xmlns:a is added to a:e, and the inner b:f needs no
    // repeat.
    doc.SetDocumentElement(holder);
    EXPECT_EQ(copy.NamespaceUri(), u"urn:a");
    EXPECT_EQ(copy.GetAttribute(u"b:x"), u"1");
    EXPECT_EQ(Saved(doc), kDecl + "<holder><a:e xmlns:a=\"urn:a\" xmlns:b=\"urn:b\" b:x=\"1\" y=\"2\">"
                                  "<b:f a:g=\"3\"/></a:e></holder>\n");
}

// ---- XPath ----------------------------------------------------------------------------------

TEST(XmlXPath, FormsTheLabelFormatUses)
{
    XmlDocument doc;
    ASSERT_TRUE(doc.LoadFromMemory(kLabel));
    // text and barcode are left out on purpose, so that the use of an unknown prefix can be tested
    // below.
    ASSERT_TRUE(doc.SetSelectionNamespaces({{u"vx", kMain}, {u"style", kStyle}}));
    XmlElement root = doc.DocumentElement();
    XmlElement paper = root.SelectSingleNode(u"vx:body/style:sheet[1]/style:paper").AsElement();
    ASSERT_TRUE(paper);
    EXPECT_EQ(paper.GetAttribute(u"format"), u"2");
    EXPECT_EQ(root.SelectSingleNode(u"vx:body/style:sheet[2]/style:paper").AsElement().GetAttribute(u"format"), u"7");
    // XPath positions count from 1, so [3] on two sheets matches nothing. That gives an empty
    // node.
    EXPECT_FALSE(root.SelectSingleNode(u"vx:body/style:sheet[3]"));
    EXPECT_EQ(root.SelectNodes(u"vx:body/style:sheet").size(), 2u);
    EXPECT_EQ(root.SelectNodes(u"vx:body").size(), 1u);
    EXPECT_EQ(root.SelectSingleNode(u"vx:body/style:sheet[@name=\"Sheet 2\"]").AsElement().GetAttribute(u"name"),
              u"Sheet 2");
    EXPECT_EQ(doc.SelectSingleNode(u"/vx:document"), root);
    EXPECT_EQ(root.SelectSingleNode(u"@version").NodeValue(), u"1.1");
    EXPECT_EQ(root.SelectSingleNode(u"@version").NodeType(), XmlNodeType::Attribute);

    // text is not declared for this selection; an undeclared prefix selects nothing.
    EXPECT_FALSE(root.SelectSingleNode(u"//text:text"));
    // An empty result alone does not say whether nothing matched or the expression was wrong.
    // LastError tells them apart.
    EXPECT_TRUE(doc.LastError().IsSet());
    EXPECT_FALSE(root.SelectSingleNode(u"vx:body[")); // not an expression
    EXPECT_TRUE(doc.LastError().IsSet());
    // This expression yields a number and not a set of nodes, so the list is empty.
    EXPECT_TRUE(root.SelectNodes(u"count(*)").empty());
    // XPath 1.0 has no default prefix for elements, so an empty prefix could not be used in an
    // expression.
    EXPECT_FALSE(doc.SetSelectionNamespaces({{u"", kMain}}));
    EXPECT_FALSE(doc.SetSelectionNamespaces({{u"vx", u""}}));
}

TEST(XmlXPath, PrefixInTheFilePlaysNoPart)
{
    XmlDocument doc;
    ASSERT_TRUE(doc.LoadFromMemory("<m:document xmlns:m=\"" LBX "main\"><body xmlns=\"" LBX "main\"/></m:document>"));
    ASSERT_TRUE(doc.SetSelectionNamespaces(kLabelSelection));
    EXPECT_TRUE(doc.DocumentElement().SelectSingleNode(u"vx:body"));
    // The match goes by namespace and local name, and the node still reports how the file wrote
    // it, here without a prefix.
    EXPECT_EQ(doc.DocumentElement().SelectSingleNode(u"vx:body").Prefix(), u"");
    EXPECT_FALSE(doc.DocumentElement().SelectSingleNode(u"body")); // no namespace: another name
}

TEST(XmlXPath, ClipArtIndexQueries)
{
    XmlDocument doc;
    XmlElement root = doc.CreateElement(u"ClipArtFile");
    doc.SetDocumentElement(root);
    // Thumbnail and type entries share one element name and differ only in the name attribute,
    // which is why the queries below select by attribute value.
    for (const char16_t* name : {u"Title", u"Type", u"Order", u"ThumbnailList"}) {
        XmlElement e = doc.CreateElement(u"BaseData");
        e.SetAttribute(u"name", name);
        root.AppendChild(e);
    }
    XmlElement list = doc.CreateElement(u"List");
    list.SetAttribute(u"name", u"FileList");
    root.AppendChild(list);
    for (const char16_t* file : {u"ZRB,star,3,Star", u"/pics/a.bmp"}) {
        XmlElement e = doc.CreateElement(u"FilePath");
        e.SetAttribute(u"name", file);
        list.AppendChild(e);
    }
    root.SelectSingleNode(u"BaseData[@name=\"Title\"]").SetText(u"Animals");
    XmlNode type = root.SelectSingleNode(u"BaseData[@name=\"Type\"]");
    // The type is set before the text. Both then have to survive together, as the saved string
    // shows.
    ASSERT_TRUE(type.AsElement().SetDataType(u"i4"));
    type.SetText(u"3");
    XmlNode order = root.SelectSingleNode(u"BaseData[@name=\"Order\"]");
    ASSERT_TRUE(order.AsElement().SetDataType(u"int"));
    order.SetText(u"-2");

    XmlNode fileList = root.SelectSingleNode(u"List[@name=\"FileList\"]");
    EXPECT_EQ(fileList.SelectNodes(u"FilePath").size(), 2u);
    XmlNode found = fileList.SelectSingleNode(u"FilePath[@name=\"/pics/a.bmp\"]");
    ASSERT_TRUE(found);
    EXPECT_EQ(fileList.RemoveChild(found), found);
    EXPECT_EQ(fileList.SelectNodes(u"FilePath").size(), 1u);
    // The quote in the value ends the XPath string early, so the expression is not valid and
    // selects nothing.
    EXPECT_FALSE(fileList.SelectSingleNode(u"FilePath[@name=\"a\"b\"]")); // the name is inserted as is

    // The root does not declare dt, so each typed element carries its own declaration, placed
    // ahead of the name attribute because declarations are written first.
    const std::string saved = Saved(doc);
    EXPECT_EQ(saved, kDecl + "<ClipArtFile><BaseData name=\"Title\">Animals</BaseData>"
                             "<BaseData xmlns:dt=\"urn:schemas-microsoft-com:datatypes\" name=\"Type\" dt:dt=\"i4\">3"
                             "</BaseData><BaseData xmlns:dt=\"urn:schemas-microsoft-com:datatypes\" name=\"Order\""
                             " dt:dt=\"int\">-2</BaseData><BaseData name=\"ThumbnailList\"/>"
                             "<List name=\"FileList\"><FilePath name=\"ZRB,star,3,Star\"/></List></ClipArtFile>\n");

    XmlDocument back;
    ASSERT_TRUE(back.LoadFromMemory(saved));
    XmlElement top = back.DocumentElement();
    EXPECT_EQ(top.SelectSingleNode(u"BaseData[@name=\"Type\"]").AsElement().TypedInt32(), 3);
    EXPECT_EQ(top.SelectSingleNode(u"BaseData[@name=\"Order\"]").AsElement().TypedInt32(), -2);
    // Without a type annotation there is no typed value, whatever the text is.
    EXPECT_EQ(top.SelectSingleNode(u"BaseData[@name=\"Title\"]").AsElement().TypedInt32(), std::nullopt);
    EXPECT_EQ(top.SelectSingleNode(u"BaseData[@name=\"Title\"]").Text(), u"Animals");
}

TEST(XmlTypedValue, AnnotationReadUnderAnyPrefix)
{
    // The value counts only when the annotation is in the datatypes namespace and says i4 or int.
    // Surrounding spaces and a plus sign are accepted and trailing letters are not. 2147483648 is
    // one more than the largest 32-bit value, so it gives no value and does not wrap.
    const struct {
        const char* xml;
        std::optional<std::int32_t> value;
    } cases[] = {
        {"<v xmlns:t='urn:schemas-microsoft-com:datatypes' t:dt='i4'> 42 </v>", 42},
        {"<v xmlns:dt='urn:schemas-microsoft-com:datatypes' dt:dt='int'>-2147483648</v>", INT32_MIN},
        {"<v xmlns:dt='urn:schemas-microsoft-com:datatypes' dt:dt='int'>+7</v>", 7},
        {"<v xmlns:dt='urn:schemas-microsoft-com:datatypes' dt:dt='i4'>2147483648</v>", std::nullopt},
        {"<v xmlns:dt='urn:schemas-microsoft-com:datatypes' dt:dt='i4'>4x</v>", std::nullopt},
        {"<v xmlns:dt='urn:schemas-microsoft-com:datatypes' dt:dt='i2'>4</v>", std::nullopt},
        {"<v xmlns:dt='urn:other' dt:dt='i4'>4</v>", std::nullopt},
        {"<v>4</v>", std::nullopt},
    };
    for (const auto& c : cases) {
        XmlDocument doc;
        ASSERT_TRUE(doc.LoadFromMemory(c.xml)) << c.xml;
        EXPECT_EQ(doc.DocumentElement().TypedInt32(), c.value) << c.xml;
    }
    XmlDocument doc;
    ASSERT_TRUE(doc.LoadFromMemory("<v xmlns:t='urn:schemas-microsoft-com:datatypes' t:dt='i4'>1</v>"));
    XmlElement v = doc.DocumentElement();
    ASSERT_TRUE(v.SetDataType(u"int")); // the existing annotation is changed, not doubled
    EXPECT_EQ(v.DataType(), u"int");
    // An empty type removes the annotation but leaves the xmlns:t declaration, which the saved
    // text still shows.
    ASSERT_TRUE(v.SetDataType(u""));
    EXPECT_EQ(v.DataType(), u"");
    EXPECT_EQ(Saved(doc), kDecl + "<v xmlns:t=\"urn:schemas-microsoft-com:datatypes\">1</v>\n");
}

// ---- safety ---------------------------------------------------------------------------------

TEST(XmlSafety, DocumentTypesAndEntitiesRefused)
{
    const char* cases[] = {
        // billion laughs
        "<?xml version=\"1.0\"?>\n<!DOCTYPE lolz [\n <!ENTITY lol \"lol\">\n"
        " <!ENTITY lol2 \"&lol;&lol;&lol;&lol;&lol;&lol;&lol;&lol;&lol;&lol;\">\n"
        " <!ENTITY lol3 \"&lol2;&lol2;&lol2;&lol2;&lol2;&lol2;&lol2;&lol2;&lol2;&lol2;\">\n]>\n<lolz>&lol3;</lolz>",
        // external entity
        "<?xml version=\"1.0\"?><!DOCTYPE r [<!ENTITY xxe SYSTEM \"file:///etc/passwd\">]><r>&xxe;</r>",
        // parameter entity reaching out
        "<!DOCTYPE r [<!ENTITY % p SYSTEM \"file:///etc/passwd\"> %p;]><r/>",
        // an external DTD, and a plain DOCTYPE
        "<!DOCTYPE r SYSTEM \"http://127.0.0.1:9/evil.dtd\"><r/>",
        "<!DOCTYPE r><r/>",
    };
    for (const char* xml : cases) {
        XmlDocument doc;
        // Catches messages that the parser might print by itself. Errors are to be reported
        // through LastError and nowhere else.
        testing::internal::CaptureStderr();
        EXPECT_FALSE(doc.LoadFromMemory(xml)) << xml;
        EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
        // The reason has to name the document type. This shows that the DOCTYPE itself was
        // refused, and not something that went wrong after its entities had been processed.
        EXPECT_NE(doc.LastError().reason.find(u"document type"), std::u16string::npos) << xml;
        EXPECT_FALSE(doc.DocumentElement());
    }
}

TEST(XmlSafety, MalformedInputGivesLineAndReason)
{
    const struct {
        const char* xml;
        int line;
    } cases[] = {
        {"<r>\n<a>\n</b>\n</r>", 3},
        {"<r>\n\n\n<a x=\"1\" x=\"2\"/></r>", 4},
        {"<r>&undeclared;</r>", 1},
        {"<r>\n<p:a/></r>", 2},              // prefix never declared
        {"<r/><second/>", 1},
        {"<r>\x01</r>", 1},
        {"<?xml version=\"1.0\" encoding=\"UTF-8\"?><r>\xC3</r>", 1},
        {"<r>", 1},
        {"   ", 1},
    };
    for (const auto& c : cases) {
        XmlDocument doc;
        testing::internal::CaptureStderr();
        EXPECT_FALSE(doc.LoadFromMemory(c.xml)) << c.xml;
        EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
        EXPECT_EQ(doc.LastError().line, c.line) << c.xml << " " << Narrow(doc.LastError().Describe());
        EXPECT_FALSE(doc.LastError().reason.empty());
        EXPECT_FALSE(doc.DocumentElement()); // a failed load leaves nothing half-read
    }
    XmlDocument doc;
    EXPECT_FALSE(doc.LoadFromMemory(""));
    // No position can be given for empty input, so the description consists of the reason alone.
    EXPECT_EQ(doc.LastError().Describe(), u"the document is empty");
    EXPECT_FALSE(doc.LoadFromMemory("<r>\n</b>"));
    // A search backwards from position 0 can match only at the start, so this checks the prefix
    // and leaves the column and reason open.
    EXPECT_EQ(doc.LastError().Describe().rfind(u"line 2, column ", 0), 0u);
    // A good load clears the error and the document is usable again.
    EXPECT_TRUE(doc.LoadFromMemory("<r/>"));
    EXPECT_FALSE(doc.LastError().IsSet());
}

TEST(XmlSafety, NodeLimitStopsTheParseInAnyEncoding)
{
    // Eight nodes: three elements, a namespace declaration, an attribute, a comment, CDATA and a
    // processing instruction; neither end tags nor the text in between count.
    const std::string eight = "<r xmlns:p='urn:p' p:a='1'> <!-- <x/> --><a><![CDATA[<y/>]]></a>\n<?p <z/>?><b/></r>";
    // FF FE followed by each ASCII character and a zero byte is the same text in UTF-16. A limit
    // that counted markup in the raw bytes would miss or miscount it here.
    std::string wide = "\xFF\xFE";
    for (char c : eight) {
        wide += c;
        wide += '\0';
    }
    for (const std::string& xml : {eight, wide}) {
        XmlDocument doc;
        // The limit is inclusive: eight nodes pass at 8 and fail at 7. The tags inside the comment
        // and the CDATA section are plain characters and would push the count past 8 if they were
        // counted.
        EXPECT_TRUE(doc.LoadFromMemory(xml, 8)) << Narrow(doc.LastError().Describe());
        EXPECT_FALSE(doc.LoadFromMemory(xml, 7));
        EXPECT_NE(doc.LastError().reason.find(u"too many nodes"), std::u16string::npos);
        EXPECT_FALSE(doc.DocumentElement());
    }
    // A run of one kind stops at the limit whatever the kind.
    for (const char* one : {"<a/>", "<!---->", "<?p?>", "<![CDATA[]]>"}) {
        std::string xml = "<r>";
        for (int i = 0; i < 1000; ++i)
            xml += one;
        xml += "</r>";
        XmlDocument doc;
        // The thousand repeated nodes and the root make 1001, so a limit of 1000 is one too few.
        EXPECT_TRUE(doc.LoadFromMemory(xml, 1001)) << one;
        EXPECT_FALSE(doc.LoadFromMemory(xml, 1000)) << one;
    }
}

TEST(XmlSafety, NestingDepthLimited)
{
    auto nested = [](int depth) {
        std::string s;
        for (int i = 0; i < depth; ++i)
            s += "<a>";
        for (int i = 0; i < depth; ++i)
            s += "</a>";
        return s;
    };
    XmlDocument doc;
    EXPECT_TRUE(doc.LoadFromMemory(nested(200)));
    // Far deeper than any recursive parser could follow on a normal stack, so the refusal has to
    // come before the nesting is fully read.
    EXPECT_FALSE(doc.LoadFromMemory(nested(100000)));
    EXPECT_TRUE(doc.LastError().IsSet());
}

TEST(XmlSafety, DeepTreeBuiltInMemorySavesAndClones)
{
    // Only what the parser reads is depth-limited; our own walks must not recurse.
    XmlDocument doc;
    XmlElement root = doc.CreateElement(u"a");
    doc.SetDocumentElement(root);
    XmlElement cur = root;
    // The chain is built from the top, each new element being attached before it becomes the next
    // parent. Together with the root there are 20001 levels.
    for (int i = 0; i < 20000; ++i) {
        XmlElement next = doc.CreateElement(u"a");
        cur.AppendChild(next);
        cur = next;
    }
    cur.SetText(u"leaf");
    // Cloning, gathering text and saving all visit every level, so a version with one call per
    // level would risk exhausting the stack here.
    XmlNode copy = root.CloneNode(true);
    EXPECT_EQ(copy.Text(), u"leaf");
    const std::string saved = Saved(doc);
    // Each level costs 7 bytes for <a> and </a>, leaf adds 4 and the final newline 1, so the part
    // after the declaration is 140012 bytes.
    EXPECT_EQ(saved.size(), kDecl.size() + 20001 * 7 + 4 + 1);
}

TEST(XmlSafety, ErrorsStayWithTheirThread)
{
    std::vector<std::thread> threads;
    // Starts at -1 so that a thread that gives up early leaves a value the final loop reports.
    // Each thread writes only its own element, so no lock is needed.
    std::vector<int> lines(6, -1);
    for (int t = 0; t < 6; ++t) {
        threads.emplace_back([t, &lines] {
            for (int round = 0; round < 50; ++round) {
                XmlDocument doc;
                // With t line feeds before the wrong end tag, the error is on line t + 1. The line
                // differs per thread, so an error picked up from another thread is noticed.
                std::string xml = "<r>" + std::string(size_t(t), '\n') + "</x>";
                if (doc.LoadFromMemory(xml))
                    return;
                if (doc.LastError().line != t + 1)
                    return;
                // The same document is reused after the failure, so every round also checks that a
                // good load works after a bad one while other threads are failing.
                doc.LoadFromMemory("<r><a/></r>");
                if (doc.SelectNodes(u"//a").size() != 1)
                    return;
            }
            lines[size_t(t)] = t + 1;
        });
    }
    // All threads have to finish before the results are read, and they hold a reference to lines,
    // which must still exist.
    for (auto& th : threads)
        th.join();
    for (int t = 0; t < 6; ++t)
        EXPECT_EQ(lines[size_t(t)], t + 1);
}
