// The picture composer object: the category and values in lbx (limited to the tables), the lbl
// record byte for byte, the panel, the oldest record, the program-wide random choice and the
// drawing of its shapes.
#include "lblobjects.h"
#include "montage_testenv.h"
#include "vx/document/legacyimport.h"
#include "vx/gdi/dc.h"
#include "vx/object/archive.h"
#include "vx/objects/composer.h"

#include <QtGui/QImage>

#include <vector>

namespace {

// Puts CPictObj through its ways in and out: XML attributes, the binary record, the older raw
// record, the random choice and drawing. The tests set m_category and m_values directly, run an
// operation and compare the fields, bytes or pixels it leaves. The category decides how many
// values count and what range they have, so the expected numbers depend on it. The random state
// and the properties dialog setting are shared by the program, which is why TearDown clears them
// before the next test.
class ComposerTest : public mttest::ObjectsTest {
protected:
    void TearDown() override
    {
        // Zero means not started: StartPictRandom leaves a nonzero state alone, so a value such as
        // the 77 set below would otherwise carry over.
        vx::PictRandomState() = 0;
        vx::SetPictPropertiesDialog(nullptr);
        mttest::ObjectsTest::TearDown();
    }
    vx::XmlElement Picture(const char16_t* category, const char16_t* value)
    {
        vx::XmlElement e = NewElement(u"image:picture");
        vx::XmlElement s = m_file.CreateChildElement(u"image:pictureStyle", e);
        if (category)
            XmlSetAttrString(u"category", category, s);
        if (value)
            XmlSetAttrString(u"value", value, s);
        return e;
    }
};

// Numbers above a part's highest value drop to it (200 becomes 133), and those below rise to its
// lowest, which depends on the category: -3 becomes 0 for FACEADULT, but 0 becomes 1 for ANIMAL.
// Numbers beyond the category's parts are ignored, so "7 8 9" for ANIMAL sets the first value to 7
// and leaves the second alone.
TEST_F(ComposerTest, ReadingLimitsTheValuesToTheirParts)
{
    struct Case {
        const char16_t* category;
        const char16_t* value;
        int readCategory;
        int values[2];
    } cases[] = {
        {u"FACECHILD", u"5 200", 0, {5, 133}},
        {u"FACEADULT", u"-3 7", 1, {0, 7}},
        {u"ANIMAL", u"7 8 9", 5, {7, 1}},
        {u"ANIMAL", u"0", 5, {1, 1}},
        {u"OTHERS", u"99", 13, {48, 1}},
        {u"PROFILE", u"4", 3, {4, 1}},
        {u"SHAPES", u"2 2", 2, {2, 2}}, // an unknown keyword keeps the category
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(mttest::Narrow(c.category) + " " + mttest::Narrow(c.value));
        CPictObj p(RECT{0, 0, 100, 100});
        // Known start values show what reading left untouched: the second value stays 1 in the
        // one-part cases, and category 2 outlives the unknown keyword.
        p.m_category = 2;
        p.m_values[0] = 1;
        p.m_values[1] = 1;
        ASSERT_TRUE(p.XmlExchange(&m_file, Picture(c.category, c.value), FALSE));
        EXPECT_EQ(p.m_category, c.readCategory);
        EXPECT_EQ(p.m_values[0], c.values[0]);
        EXPECT_EQ(p.m_values[1], c.values[1]);
    }
}

TEST_F(ComposerTest, WritingGivesOneValueAPart)
{
    struct Case {
        int category;
        const char* keyword;
        const char* value;
    } cases[] = {{5, "ANIMAL", "7"}, {0, "FACECHILD", "7 12"}, {4, "HEADBODY", "7 12"}};
    // Both values are set whatever the category, so ANIMAL, with one part, has to drop the 12,
    // while the two-part categories write both with a space between.
    for (const Case& c : cases) {
        CPictObj p(RECT{0, 0, 100, 100});
        p.m_category = c.category;
        p.m_values[0] = 7;
        p.m_values[1] = 12;
        vx::XmlElement e = NewElement(u"image:picture");
        ASSERT_TRUE(p.XmlExchange(&m_file, e, TRUE));
        vx::XmlElement style = XmlGetChildElement(e, u"image:pictureStyle", 0);
        EXPECT_EQ(mttest::Narrow(XmlGetAttrString(u"category", style, u"")), c.keyword);
        EXPECT_EQ(mttest::Narrow(XmlGetAttrString(u"value", style, u"")), c.value);
    }
}

TEST_F(ComposerTest, TheLblRecordAndThePanelArchive)
{
    CPictObj p(RECT{0, 0, 100, 100});
    p.m_category = 12;
    const int values[4] = {3, 0x102, 5, 6};
    std::copy(values, values + 4, p.m_values);
    const std::vector<BYTE> all = objtest::StoreWith([&](CArchive& ar) { p.Serialize(ar); });
    // A plain CVxObj with the same base state gives the length of the base part; what follows it
    // in the full record is the picture's own.
    CVxObj plain(RECT{0, 0, 100, 100});
    static_cast<CVxObj&>(plain) = p;
    const std::vector<BYTE> base = objtest::StoreWith([&](CArchive& ar) { plain.CVxObj::Serialize(ar); });
    ASSERT_EQ(all.size(), base.size() + 16);
    // The tail holds words, low byte first: a zero, the category 12, the four values, then four
    // zero bytes. 0x102 comes out as 2, 1, so values wider than a byte are kept.
    EXPECT_EQ(std::vector<BYTE>(all.begin() + base.size(), all.end()),
              (std::vector<BYTE>{0, 0, 12, 0, 3, 0, 2, 1, 5, 0, 6, 0, 0, 0, 0, 0}));
    CPictObj back;
    objtest::LoadWith(all, [&](CArchive& ar) { back.Serialize(ar); });
    EXPECT_EQ(back.m_category, 12);
    EXPECT_EQ(back.m_values[1], 0x102);

    CPictPanel panel;
    panel.m_category = 9;
    // Unlike the picture's record, this one has no leading zero word: category 9, four default
    // values of 1 and four zero bytes.
    const std::vector<BYTE> archived = objtest::StoreWith([&](CArchive& ar) { panel.Serialize(ar); });
    EXPECT_EQ(archived, (std::vector<BYTE>{9, 0, 1, 0, 1, 0, 1, 0, 1, 0, 0, 0, 0, 0}));
}

TEST_F(ComposerTest, ThePanelDefaultsAndWhatANewPictureTakes)
{
    CPictPanel* panel = GetPictPanel();
    EXPECT_EQ(panel->m_category, 0);
    EXPECT_EQ(panel->m_values[3], 1);
    panel->m_category = 7;
    panel->m_values[0] = 4;
    panel->SaveDefaults();
    const auto& prof = vx::CurrentProfile();
    EXPECT_EQ(prof.GetProfileIntW(u"Objects\\MakePicture", u"Category", -1), 7u);
    EXPECT_EQ(prof.GetProfileIntW(u"Objects\\MakePicture", u"Value1", -1), 4u);
    CPictObj p(RECT{0, 0, 10, 10});
    EXPECT_EQ(p.m_category, 7);
    EXPECT_EQ(p.m_values[0], 4);
}

TEST_F(ComposerTest, TheOldestRecordTakesWordsAtTwoToTen)
{
    LegacyRecordHeader header;
    header.raw.assign(122, 0);
    header.raw[106] = 0xD0;
    header.raw[107] = 0x02;
    // The category and values lie in the 20 bytes after the first 24; the offsets 2 to 10 below
    // count from there.
    std::vector<BYTE> data(24 + 20, 0);
    data[12] = 100;
    data[14] = 100;
    data[24 + 2] = 3;
    data[24 + 4] = 9;
    data[24 + 6] = 17;
    data[24 + 10] = 2;
    CPictObj p;
    // The result is the number of bytes used, 24 + 20 = 44. With one byte missing it is 0.
    EXPECT_EQ(p.ReadLegacy(data.data(), data.size(), header), 44);
    EXPECT_EQ(p.m_category, 3);
    EXPECT_EQ(p.m_values[0], 9);
    EXPECT_EQ(p.m_values[1], 17);
    EXPECT_EQ(p.m_values[3], 2);
    EXPECT_EQ(p.ReadLegacy(data.data(), data.size() - 1, header), 0);
}

TEST_F(ComposerTest, TheRandomChoiceFollowsTheSharedGenerator)
{
    CPictObj p(RECT{0, 0, 100, 100});
    p.m_category = 0;
    vx::PictRandomState() = 12345;
    // The second value agrees with the state left behind, taken modulo 134, the size of the range
    // 0 to 133: 1790988202 leaves 80. Changing the generator's step or the order of the draws
    // changes these numbers.
    p.RandomChoice(FALSE);
    EXPECT_EQ(p.m_category, 0);
    EXPECT_EQ(p.m_values[0], 31);
    EXPECT_EQ(p.m_values[1], 80);
    EXPECT_EQ(vx::PictRandomState(), 1790988202u);
    // A new category comes from the state as it is, before it moves on.
    p.RandomChoice(TRUE);
    // 1790988202 modulo the 14 categories is 10. The value comes from the state after the move:
    // 2007900646 modulo 42, for 0 to 41, is 10 too.
    EXPECT_EQ(p.m_category, 10);
    EXPECT_EQ(p.m_values[0], 10);
    EXPECT_EQ(vx::PictRandomState(), 2007900646u);
    // A value below the part's lowest is raised to it.
    p.m_category = 5;
    vx::PictRandomState() = 73;
    p.RandomChoice(FALSE);
    EXPECT_EQ(p.m_values[0], 1);
    // Started once, from the clock, only while 0.
    vx::PictRandomState() = 77;
    vx::StartPictRandom();
    EXPECT_EQ(vx::PictRandomState(), 77u);
}

TEST_F(ComposerTest, StateAnswers)
{
    CPictObj p(RECT{0, 0, 300, 100});
    RECT r{};
    EXPECT_EQ(p.QueryState(VxQuery::DrawRect, 0, &r), 1);
    // The drawing takes a centred square as high as the object: side 100, left edge (300 - 100) /
    // 2 = 100.
    EXPECT_EQ(CRect(r), CRect(100, 0, 200, 100));
    EXPECT_EQ(p.QueryState(VxQuery::IsPicture), 1);
    EXPECT_EQ(p.QueryState(VxQuery::StyleKind), 85);
    EXPECT_EQ(p.QueryState(VxQuery::ChangeImage), 1025);
    EXPECT_EQ(p.HasStyle(0xFF), 41u);
    EXPECT_EQ(p.QueryState(VxQuery::PlaceholderKind), 0);
    p.PasteData(nullptr, 0, 0);
    EXPECT_EQ(p.QueryState(VxQuery::PlaceholderKind), 2);
}

// Pixels of the brush colour drawn into a white picture, one unit a pixel.
int Inked(CPictObj& p, int w, int h, UINT flags = 0)
{
    QImage image(w, h, QImage::Format_RGB32);
    image.fill(qRgb(255, 255, 255));
    CDC dc;
    EXPECT_TRUE(dc.AttachImage(&image));
    p.Draw(&dc, flags);
    dc.DeleteDC();
    // The mask drops the alpha byte of the pixel. The match is exact, so edge pixels blended with
    // the white ground are not counted.
    int n = 0;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            n += (image.pixel(x, y) & 0xFFFFFF) == 0xFF0000 ? 1 : 0; // red
    return n;
}

TEST_F(ComposerTest, PartsDrawTheirShapesAndValueZeroDrawsNothing)
{
    CPictObj p(RECT{0, 0, 120, 120});
    p.m_logBrush.lbColor = RGB(255, 0, 0);
    p.m_category = 0;
    p.m_values[0] = 0;
    p.m_values[1] = 0;
    EXPECT_EQ(Inked(p, 120, 120), 0);
    p.m_values[1] = 133; // a face alone
    const int face = Inked(p, 120, 120);
    EXPECT_GT(face, 100);
    // The hair has to add red outside the face, because a pixel covered by both counts once.
    p.m_values[0] = 36; // with hair
    EXPECT_GT(Inked(p, 120, 120), face);
    p.m_category = 8; // UTILITIES: one picture
    p.m_values[0] = 31;
    EXPECT_GT(Inked(p, 120, 120), 100);
    // Another shape of the same part draws otherwise.
    CPictObj q(RECT{0, 0, 120, 120});
    q.m_logBrush.lbColor = RGB(255, 0, 0);
    q.m_category = 8;
    q.m_values[0] = 2;
    EXPECT_NE(Inked(q, 120, 120), Inked(p, 120, 120));
}

} // namespace
