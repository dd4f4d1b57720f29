/*
 * Checks clip art objects: finding the category number from an identifier, answering state
 * queries, copying, storing and drawing. Storage is tested by writing one object and reading the
 * result into a fresh one, once through an archive and once through XML, so a field left out on
 * either side shows up. The drawing tests paint into the fixture's image through its device
 * context and then count pixels. A category of -1 stands for a number that is not resolved, and
 * most tests begin by setting the identifier that the rest depends on.
 */
#include "clipart_testenv.h"
#include "vx/objects/clipartobj.h"
#include "vx/objects/shapeset.h"
#include "vx/testing/testpaths.h"
#include "vx/ui/clipboard.h"

#include <gtest/gtest.h>

#include <set>

using cliptest::ClipArtTest;
using cliptest::N;

namespace {

// Reads four bytes with the lowest first. The caller must make sure that at + 3 is inside the
// vector. Each byte is widened before the shift so that the top one cannot run into a sign bit.
std::uint32_t U32(const std::vector<BYTE>& b, size_t at)
{
    return std::uint32_t(b[at]) | std::uint32_t(b[at + 1]) << 8 | std::uint32_t(b[at + 2]) << 16 |
           std::uint32_t(b[at + 3]) << 24;
}

TEST(ClipartTable, HoldsTheFiftyFourKeysAndTheirTwins)
{
    const auto& table = ClipartCategoryTable();
    EXPECT_EQ(table.size(), 54u);
    std::set<std::u16string> keys;
    for (const auto& row : table)
        keys.insert(row.key);
    // A set drops duplicates, so an equal size proves that no key occurs twice.
    EXPECT_EQ(keys.size(), 54u);
    struct Case {
        const char16_t* key;
        int number;
    } cases[] = {
        {u"STARMONOCHROME", 207}, {u"STAR", 207},        {u"CLIPSHAPE", 205},       {u"PARTS705CMONOCHROME", 227},
        {u"SIGN", 229},           {u"AUDIOVISUAL", 234}, {u"VX4_KIGOU2", 232},      {u"star", -1},
        {u"CLIPSHAPEMONOCHROME", -1}, {u"", -1},         {u"STAR ", -1},
    };
    // Keys must match exactly: lower case or a trailing space gives -1. A MONOCHROME twin counts
    // only where the table has one, as for STAR but not for CLIPSHAPE.
    for (const Case& c : cases)
        EXPECT_EQ(LookUpClipartCategory(c.key), c.number) << N(c.key);
    // For a whole entry the key is the second field, here SPORTS.
    EXPECT_EQ(LookUpBuiltInClipArt(u"ZRB,SPORTS,2,Foci"), 212);
}

TEST_F(ClipArtTest, TheCategoryNumberIsResolvedFromTheIdentifier)
{
    CClipartObj o(RECT{0, 0, 380, 190}, 0);
    o.m_originalName = u"ZOR,STARMONOCHROME,3";
    EXPECT_EQ(o.ResolveCategory(), 207);
    // Back to unresolved, so that the next identifier is looked up afresh. The failed lookup
    // leaves -1 itself, which is why the third case needs no reset.
    o.m_category = -1;
    o.m_originalName = u"ZOR,WHATEVER,3";
    EXPECT_EQ(o.ResolveCategory(), -1);
    // Two fields are enough, since the key is the second one.
    o.m_originalName = u"ZOR,VIDEO";
    EXPECT_EQ(o.ResolveCategory(), 214);
}

TEST_F(ClipArtTest, TheClipboardBitmapHasAPixelFor3Point8Units)
{
    CClipartObj o(RECT{0, 0, 380, 190}, 0);
    o.m_originalName = u"ZOR,STAR,1";
    // 380 / 3.8 = 100 pixels across and 190 / 3.8 = 50 down. A row is 300 bytes, already a
    // multiple of four, so no padding is added to the 40-byte header and 15000 bytes of pixels.
    const std::vector<BYTE> dib = o.RenderDib();
    ASSERT_GE(dib.size(), 40u);
    EXPECT_EQ(U32(dib, 0), 40u);
    EXPECT_EQ(U32(dib, 4), 100u);
    EXPECT_EQ(U32(dib, 8), 50u);
    EXPECT_EQ(dib[14], 24);
    EXPECT_EQ(dib.size(), 40u + 300u * 50u);
    COleDataSource source;
    EXPECT_TRUE(o.CacheClipboardData(&source, 0));
    ASSERT_EQ(source.Formats().size(), 1u);
    // 8 is CF_DIB.
    EXPECT_EQ(source.Formats()[0].first, 8u);
    // 3 units are less than one pixel, so there is no bitmap to offer.
    CClipartObj empty(RECT{0, 0, 3, 190}, 0);
    EXPECT_FALSE(empty.CacheClipboardData(&source, 0));
}

TEST_F(ClipArtTest, StateAnswersStylesAndPaste)
{
    // Right and bottom lie before left and top. The drawing rectangle asked for below must come
    // out in order and moved to the origin: 10 wide and 20 high.
    CClipartObj o(RECT{10, 20, 0, 0}, 0);
    EXPECT_EQ(o.m_logPen.lopnStyle, 5u);
    for (VxQuery code :
         {VxQuery::PasteFormat, VxQuery::FieldTypes, VxQuery::EmptyRect, VxQuery::PictureColour, VxQuery::AcceptsPaste})
        EXPECT_EQ(o.QueryState(code), 0) << int(code);
    EXPECT_EQ(o.QueryState(VxQuery::PastePicture), 1);
    // 2 while the object has no picture name; once a name is set the answer is 0.
    EXPECT_EQ(o.QueryState(VxQuery::PlaceholderKind), 2);
    RECT r{};
    EXPECT_EQ(o.QueryState(VxQuery::DrawRect, 0, &r), 1);
    EXPECT_EQ(CRect(r), CRect(0, 0, 10, 20));
    EXPECT_EQ(o.QueryState(VxQuery::ChangeImage), 1025);
    // The supported bits are 1, 4, 8 and 32, which add up to 45. The answer is the mask cut down
    // to them, so 0xFFFF gives 45.
    struct Style {
        UINT mask;
        UINT want;
    } styles[] = {{1, 1}, {2, 0}, {4, 4}, {8, 8}, {16, 0}, {32, 32}, {64, 0}, {4096, 0}, {0xFFFF, 45}};
    for (const Style& s : styles)
        EXPECT_EQ(o.HasStyle(s.mask), s.want) << s.mask;
    o.m_originalName = u"ZOR,STAR,1";
    EXPECT_EQ(o.QueryState(VxQuery::PlaceholderKind), 0);
    int data = 0;
    // A refused paste leaves the name alone, whereas null data is accepted and clears it.
    EXPECT_FALSE(o.PasteData(&data, 8, 0));
    EXPECT_EQ(N(o.m_originalName), "ZOR,STAR,1");
    EXPECT_TRUE(o.PasteData(nullptr, 0, 0));
    EXPECT_TRUE(o.m_originalName.IsEmpty());
    CString name;
    o.GetTypeName(name);
    EXPECT_EQ(N(name), "ClipArt");
}

TEST_F(ClipArtTest, CopiesAndBothFileFormsKeepTheCategory)
{
    CClipartObj o(RECT{0, 0, 100, 50}, 0);
    o.m_originalName = u"ZOR,BIRD,4";
    o.m_categoryName = u"Madarak";
    o.m_category = 217;
    std::unique_ptr<CVxObj> copy(o.Clone());
    auto* c = dynamic_cast<CClipartObj*>(copy.get());
    ASSERT_TRUE(c);
    EXPECT_EQ(c->m_category, 217);
    EXPECT_EQ(N(c->m_categoryName), "Madarak");
    EXPECT_EQ(N(c->m_originalName), "ZOR,BIRD,4");

    // lbl: the picture base's part, then the number and the name.
    o.m_category = -1;
    const std::vector<BYTE> bytes = shapetest::Store([&](CArchive& ar) { o.Serialize(ar); });
    // The qualified call stores the base part alone, so the full stream can be checked to begin
    // with exactly these bytes and go on with the 4-byte category number.
    const std::vector<BYTE> base = shapetest::Store([&](CArchive& ar) { o.CImageObj::Serialize(ar); });
    ASSERT_GT(bytes.size(), base.size() + 4);
    EXPECT_TRUE(std::equal(base.begin(), base.end(), bytes.begin()));
    EXPECT_EQ(U32(bytes, base.size()), 0xFFFFFFFFu);
    CClipartObj back;
    shapetest::Load(bytes, [&](CArchive& ar) {
        ar.SetObjectSchema(VX_SCHEMA_PICTURE_KINDS); // as the archive's object reader sets it
        back.Serialize(ar);
    });
    EXPECT_EQ(back.m_category, -1);
    EXPECT_EQ(N(back.m_categoryName), "Madarak");
    EXPECT_EQ(N(back.m_originalName), "ZOR,BIRD,4");

    // lbx: image:clipartStyle with the picture attributes and image:category.
    o.m_category = 217;
    vx::XmlElement e = NewElement(u"image:clipart");
    ASSERT_TRUE(o.XmlExchange(&m_file, e, TRUE));
    const vx::XmlElement style = XmlGetChildElement(e, u"image:clipartStyle", 0);
    ASSERT_TRUE(style);
    EXPECT_EQ(N(XmlGetAttrString(u"originalName", style, CString())), "ZOR,BIRD,4");
    const vx::XmlElement category = XmlGetChildElement(style, u"image:category", 0);
    ASSERT_TRUE(category);
    EXPECT_EQ(XmlGetAttrInt(u"categoryId", category, 0), 217);
    EXPECT_EQ(N(XmlGetAttrString(u"categoryName", category, CString())), "Madarak");
    CClipartObj read;
    ASSERT_TRUE(read.XmlExchange(&m_file, e, FALSE));
    EXPECT_EQ(read.m_category, 217);
    EXPECT_EQ(N(read.m_categoryName), "Madarak");
    EXPECT_EQ(N(read.m_originalName), "ZOR,BIRD,4");
    // Without the style element only the common part is read.
    vx::XmlElement bare = NewElement(u"image:clipart");
    // A plain base object writes the common part, giving an element without a clipartStyle child.
    // Reading it must succeed and leave the defaults.
    CVxObj(RECT{0, 0, 10, 10}).XmlExchange(&m_file, bare, TRUE);
    CClipartObj plain;
    ASSERT_TRUE(plain.XmlExchange(&m_file, bare, FALSE));
    EXPECT_EQ(plain.m_category, -1);
    EXPECT_TRUE(plain.m_originalName.IsEmpty());
}

TEST_F(ClipArtTest, ANarrowObjectDrawsNoContentAndAnEmptyOneShowsNothingOnPaper)
{
    NewImage(200, 100);
    // Left equals right, so the object has no width. Drawing must leave the image blank and must
    // not widen the rectangle to make room.
    CClipartObj o(RECT{50, 10, 50, 90}, 0);
    o.m_originalName = u"ZOR,STAR,1";
    o.m_logBrush.lbColor = 0x0000FF;
    o.Draw(m_dc.get(), 0);
    EXPECT_EQ(InkCount(), 0);
    EXPECT_EQ(o.m_rect.left, 50);
}

TEST_F(ClipArtTest, BuiltInItemsOfTheCategorySetsDrawInTheBrushColour)
{
    // The path applies to later tests too, so it is cleared at the end.
    vx::SetShapeLibraryPathForTests(VxTestPath("SHAPE_LIBRARY"));
    const struct {
        const char16_t* id;
        bool drawn;
    } cases[] = {
        {u"ZRB,DIRECTION,1,Nyil", true}, {u"ZRB,STARMONOCHROME,4", true}, {u"ZRB,HUMAN,6", true},
        {u"ZRB,PARTSVM300,3", true},     {u"ZRB,AUDIOVISUAL,2", true},    {u"ZRB,STAR,7", false},
        {u"ZRB,STAR,0", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(vx::ToUtf8(c.id));
        NewImage(120, 120);
        CClipartObj o(RECT{10, 10, 110, 110}, 0);
        o.m_originalName = c.id;
        // The COLORREF 0x0000FF is red, which the image holds as 0xFF0000; the pixel count below
        // looks for that value.
        o.m_logBrush.lbColor = 0x0000FF;
        o.m_backColor = 0x00FF00;
        o.Draw(m_dc.get(), 0);
        int brush = 0, outside = 0;
        for (int y = 0; y < 120; ++y)
            for (int x = 0; x < 120; ++x) {
                const QRgb p = m_image.pixel(x, y) & 0xFFFFFF;
                brush += p == 0xFF0000 ? 1 : 0;
                // The object covers pixels 10 to 109 in both directions. Anything not white beyond
                // them means that a shape ran out of its rectangle.
                const bool inside = x >= 10 && x < 110 && y >= 10 && y < 110;
                outside += !inside && p != 0xFFFFFF ? 1 : 0;
            }
        // A drawn item has to fill more than a tenth of the 100 x 100 area with the brush colour.
        // STAR items 0 and 7 must leave no ink at all, not even the background colour.
        if (c.drawn)
            EXPECT_GT(brush, 1000);
        else
            EXPECT_EQ(InkCount(), 0);
        EXPECT_EQ(outside, 0);
    }
    vx::SetShapeLibraryPathForTests("");
}

} // namespace
