#include "vx/document/lbxcodec.h"
#include "vx/document/lbxobject.h"

#include <gtest/gtest.h>

namespace {

struct LengthCase {
    int tenths;
    const char16_t* text;
};

TEST(LbxCodec, FormatsLengthsInPoints)
{
    const LengthCase cases[] = {{0, u"0pt"}, {-15, u"-1.5pt"}, {1234567, u"123457pt"}, {125, u"12.5pt"}, {720, u"72pt"}};
    for (const auto& c : cases)
        EXPECT_EQ(XmlFormatLength(c.tenths), CString(c.text)) << c.tenths;
}

TEST(LbxCodec, ParsesLengthsInEveryUnit)
{
    const LengthCase cases[] = {{720, u"1in"}, {283, u"10mm"}, {708, u"2.5cm"}, {125, u"12.5pt"},
                                {125, u"125"}, {-15, u"-1.5pt"}, {0, u"xpt"},   {12, u"12.5PT"}};
    for (const auto& c : cases)
        EXPECT_EQ(XmlParseLength(c.text), c.tenths) << CStringA(c.text).GetString();
}

class LbxAttr : public ::testing::Test {
protected:
    vx::XmlDocument doc;
    vx::XmlElement e;
    void SetUp() override
    {
        doc.SetDocumentElement(doc.CreateElement(u"r"));
        e = doc.DocumentElement();
    }
};

TEST_F(LbxAttr, ColoursWriteUpperCaseAndReadEitherCase)
{
    EXPECT_TRUE(XmlSetAttrColor(u"c", RGB(255, 8, 0), e));
    EXPECT_EQ(XmlGetAttrString(u"c", e, u""), CString(u"#FF0800"));
    EXPECT_EQ(XmlGetAttrColor(u"c", e, 1), RGB(255, 8, 0));
    e.SetAttribute(u"c", u"#ff0800");
    EXPECT_EQ(XmlGetAttrColor(u"c", e, 1), RGB(255, 8, 0));
    e.SetAttribute(u"c", u"#zz0800");
    EXPECT_EQ(XmlGetAttrColor(u"c", e, 1), RGB(0, 8, 0));
    EXPECT_EQ(XmlGetAttrColor(u"missing", e, 7), COLORREF(7));
    EXPECT_FALSE(XmlSetAttrColor(u"c", 0, vx::XmlElement()));
}

TEST_F(LbxAttr, BooleansAreExactlyTrue)
{
    struct {
        const char16_t* text;
        bool value;
    } cases[] = {{u"true", true}, {u"True", false}, {u"1", false}, {u"false", false}, {u"", false}};
    for (const auto& c : cases) {
        e.SetAttribute(u"b", c.text);
        EXPECT_EQ(XmlGetAttrBool(u"b", e, true), c.value) << CStringA(c.text).GetString();
    }
    EXPECT_TRUE(XmlGetAttrBool(u"absent", e, true));
    XmlSetAttrBool(u"w", true, e);
    EXPECT_EQ(XmlGetAttrString(u"w", e, u""), CString(u"true"));
}

TEST_F(LbxAttr, KeywordListsNumberLikeAnEnumeration)
{
    const CString list = u"A, B=5 ,C";
    EXPECT_TRUE(XmlSetAttrEnum(u"k", 6, list, e));
    EXPECT_EQ(XmlGetAttrString(u"k", e, u""), CString(u"C"));
    EXPECT_FALSE(XmlSetAttrEnum(u"n", 1, list, e));
    EXPECT_FALSE(e.GetAttribute(u"n").has_value());
    struct {
        const char16_t* text;
        int value;
    } cases[] = {{u"A", 0}, {u"B", 5}, {u"C", 6}, {u"D", -1}, {u" B", -1}, {u"a", -1}};
    for (const auto& c : cases) {
        e.SetAttribute(u"k", c.text);
        EXPECT_EQ(XmlGetAttrEnum(u"k", e, list, -1), c.value) << CStringA(c.text).GetString();
    }
    int v = 0;
    EXPECT_TRUE(LbxEnumValue(u"NONE,LEFT,RIGHT,TOP,MIDDLE,CENTER,BOTTOM,TEXTTOP,ABSMIDDLE,BASELINE,ABSBOTTOM",
                             u"ABSBOTTOM", v));
    EXPECT_EQ(v, 10);
    EXPECT_TRUE(LbxEnumValue(kLbxRopModes, u"WHITE", v));
    EXPECT_EQ(v, 16);
    EXPECT_TRUE(LbxEnumValue(kLbxRopModes, u"BLACK", v));
    EXPECT_EQ(v, 1);
}

TEST_F(LbxAttr, IntegersAndIntegerLists)
{
    struct {
        const char16_t* text;
        long value;
    } cases[] = {{u"42", 42}, {u"  -7x", -7}, {u"+3", 3}, {u"abc", 0}, {u"", 0}};
    for (const auto& c : cases) {
        e.SetAttribute(u"i", c.text);
        EXPECT_EQ(XmlGetAttrInt(u"i", e, 99), c.value) << CStringA(c.text).GetString();
    }
    EXPECT_EQ(XmlGetAttrInt(u"absent", e, 99), 99);

    int v[4];
    e.SetAttribute(u"l", u"1 2");
    EXPECT_EQ(XmlGetAttrIntList(u"l", e, v, 4, 9), 2);
    EXPECT_EQ((std::vector<int>(v, v + 4)), (std::vector<int>{1, 2, 9, 9}));
    EXPECT_EQ(XmlGetAttrIntList(u"absent", e, v, 4, 9), 1);
    EXPECT_EQ((std::vector<int>(v, v + 4)), (std::vector<int>{0, 9, 9, 9}));
    const int w[] = {3, -4, 5};
    XmlSetAttrIntList(u"w", w, 3, e);
    EXPECT_EQ(XmlGetAttrString(u"w", e, u""), CString(u"3 -4 5"));
}

TEST(LbxCodec, EscapesControlCharacters)
{
    struct {
        CString plain;
        const char16_t* escaped;
    } cases[] = {{CString(u"a\tb\\c"), u"a\\9b\\\\c"},
                 {CString(u"\n\r"), u"\\A\\D"},
                 {CString(char16_t(31)), u"\\V"},
                 {CString(char16_t(0)), u"\\0"}};
    for (const auto& c : cases) {
        EXPECT_EQ(EscapeControlChars(c.plain), CString(c.escaped));
        EXPECT_EQ(UnescapeControlChars(c.escaped), c.plain);
    }
    EXPECT_EQ(UnescapeControlChars(u"a\\"), CString(u"a\\")); // final lone backslash stays
    EXPECT_EQ(UnescapeControlChars(u"a\\zb"), CString(u"ab")); // unknown escape drops both
    EXPECT_EQ(UnescapeControlChars(u"\\"), CString(u"\\"));
}

TEST(LbxCodec, DateTimes)
{
    COleDateTime t = XmlParseDateTime(u"2012-05-04T08:30:00Z");
    EXPECT_EQ(XmlFormatDateTime(t), CString(u"2012-05-04T08:30:00Z"));
    EXPECT_EQ(XmlFormatDateTime(XmlParseDateTime(u"2012-05-04")), CString(u"2012-05-04T00:00:00Z"));
    EXPECT_NE(XmlParseDateTime(u"not a date").GetStatus(), COleDateTime::valid);
}

TEST(LbxCodec, CreatesElementsInTheirNamespaces)
{
    CLbxFile file(nullptr);
    ASSERT_TRUE(file.CreateDomDocument(false));
    vx::XmlElement root = file.CreateLabelDocument(u"document");
    ASSERT_TRUE(root);
    vx::XmlElement objects = file.CreateChildElement(u"objects", root);
    ASSERT_TRUE(objects);
    EXPECT_EQ(CString(objects.NamespaceUri()), CString(u"http://schemas.quillon.example/vellix/2007/lbx/main"));
    vx::XmlElement rect = file.CreateChildElement(u"draw:rect", objects);
    ASSERT_TRUE(rect);
    EXPECT_EQ(CString(rect.NamespaceUri()), LbxNamespaceUri(u"draw"));
    EXPECT_FALSE(file.CreateChildElement(u"nope:rect", objects));
    EXPECT_FALSE(file.CreateChildElement(u"objects", root, LbxNamespaceUri(u"draw")));
    EXPECT_EQ(XmlCountChildElements(u"objects", root), 1);
    EXPECT_EQ(XmlGetChildElement(objects, u"draw:rect", 0), rect);
    file.CreateTextElement(u"t", CString(u"x\ty"), objects, CString(), true);
    CString back;
    EXPECT_TRUE(file.GetChildElementText(u"t", back, objects, 0, true));
    EXPECT_EQ(back, CString(u"x\ty"));
}

} // namespace
