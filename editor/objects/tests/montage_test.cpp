// The face montage object: its lbx element with clamping and default boxes, its lbl record byte
// for byte, the defaults panel in the profile, the oldest record, the part shape commands and
// the answers it gives the editor.
#include "lblobjects.h"
#include "montage_testenv.h"
#include "vx/document/legacyimport.h"
#include "vx/object/archive.h"
#include "vx/objects/montage.h"
#include "vx/gdi/dc.h"
#include "vx/print/models.h"

#include <QtGui/QImage>

#include <cstring>
#include <vector>

namespace {

// Holds builders for montage elements inside the document of the base fixture, and clears the two
// global test overrides after each test.
class MontageTest : public mttest::ObjectsTest {
protected:
    void TearDown() override
    {
        // The forced availability and the dialog hook are global, so a leftover would reach the
        // next test. The hook may also hold references to locals of the finished test.
        vx::SetMontageAvailableForTests(-1);
        vx::SetMontagePropertiesDialog(nullptr);
        mttest::ObjectsTest::TearDown();
    }
    // An image:montage element with a faceStyle child of the given attributes.
    vx::XmlElement Montage(std::initializer_list<std::pair<const char16_t*, const char16_t*>> attrs,
                           vx::XmlElement* style = nullptr)
    {
        vx::XmlElement e = NewElement(u"image:montage");
        // The child is created even without attributes. That matters when reading: an empty
        // faceStyle sets the face type to 0, while a missing one leaves the whole face alone.
        vx::XmlElement s = m_file.CreateChildElement(u"image:faceStyle", e);
        for (const auto& [name, value] : attrs)
            XmlSetAttrString(name, value, s);
        if (style)
            *style = s;
        return e;
    }
    vx::XmlElement Part(vx::XmlElement style, const char16_t* name, const char16_t* rect, const char16_t* value)
    {
        vx::XmlElement p = m_file.CreateChildElement(CString(u"image:face") + name, style);
        // A null pointer leaves the attribute out, whereas an empty string is still passed on as
        // its value; the default box test uses both forms.
        if (rect)
            XmlSetAttrString(u"rect", rect, p);
        if (value)
            XmlSetAttrString(u"value", value, p);
        return p;
    }
};

// The boxes are plain RECTs, which have no comparison; CRect supplies it for the checks.
CRect Box(const MontageFace& f, int part) { return CRect(f.boxes[part]); }

TEST_F(MontageTest, ReadingTakesKeywordsAndClampsValues)
{
    struct Case {
        const char16_t* feature;
        int faceType;
    } features[] = {{u"EYES_APART", 5}, {u"CHILD", 3}, {u"SQUARE", 0}, {nullptr, 0}};
    for (const Case& c : features) {
        SCOPED_TRACE(c.faceType);
        vx::XmlElement e = c.feature ? Montage({{u"feature", c.feature}}) : Montage({});
        CMontageObj m(RECT{0, 0, 400, 400});
        // Starts from 2, which none of the cases expects, so a result of 0 shows that reading
        // really set the type.
        m.m_face.faceType = 2;
        ASSERT_TRUE(m.XmlExchange(&m_file, e, FALSE));
        EXPECT_EQ(m.m_face.faceType, c.faceType);
    }

    vx::XmlElement style;
    vx::XmlElement e = Montage({{u"feature", u"AVERAGE"},
                                {u"effectBright", u"9"},
                                {u"effectSunburn", u"-2"},
                                {u"effectAge", u"3"},
                                {u"effectAngle", u"90"}},
                               &style);
    // Out of range variants go to the nearest limit of their part: the nose stops at 43, the head
    // can't go below 1 and the mouth rises from -4 to 0.
    Part(style, u"Nose", u"15.4pt 20.7pt 24.5pt 28.7pt", u"200");
    Part(style, u"Head", u"8pt 5.6pt 31.9pt 39.9pt", u"0");
    Part(style, u"Mouth", u"14.1pt 29.5pt 25.8pt 34.3pt", u"-4");
    CMontageObj m(RECT{0, 0, 400, 400});
    ASSERT_TRUE(m.XmlExchange(&m_file, e, FALSE));
    EXPECT_EQ(m.m_face.variants[VX_PART_NOSE], 43);
    EXPECT_EQ(m.m_face.variants[VX_PART_HEAD], 1);
    EXPECT_EQ(m.m_face.variants[VX_PART_MOUTH], 0);
    // The brightness 9 falls to 4, the sunburn -2 rises to 0 and the age 3 is in range and stays.
    // The angle 90 comes out as 0.
    EXPECT_EQ(m.m_face.effects[0], 4);
    EXPECT_EQ(m.m_face.effects[1], 0);
    EXPECT_EQ(m.m_face.effects[2], 3);
    EXPECT_EQ(m.m_face.effects[3], 0);
    // A design unit is a tenth of a point, so 15.4pt is read as 154 in the 400 unit square.
    EXPECT_EQ(Box(m.m_face, VX_PART_NOSE), CRect(154, 207, 245, 287));
}

TEST_F(MontageTest, APartWithoutABoxTakesTheDefaultOfItsFaceType)
{
    vx::XmlElement style;
    vx::XmlElement e = Montage({{u"feature", u"EYES_APART"}}, &style);
    // Three ways of having no usable box: no rect attribute, an empty one, and a rectangle of zero
    // width. All three end with the default of face type 5, not that of the type the object had
    // before.
    Part(style, u"Righteye", nullptr, u"12");
    Part(style, u"Lefteye", u"", u"12");
    Part(style, u"Eyeblows", u"10pt 10pt 10pt 20pt", u"3"); // no area
    // Beyond the design square: moved back inside, not clipped.
    Part(style, u"Nose", u"38pt 20pt 45pt 30pt", u"5");
    // Missing tokens keep the coordinates as they were.
    Part(style, u"Mouth", u"1pt 2pt", u"5");
    CMontageObj m(RECT{0, 0, 400, 400});
    // Taken before reading, since right and bottom must keep whatever the constructor gave them;
    // only the two tokens present, 1pt and 2pt, replace left and top.
    const CRect mouthBefore = Box(m.m_face, VX_PART_MOUTH);
    ASSERT_TRUE(m.XmlExchange(&m_file, e, FALSE));
    // Face type 5's boxes are string 22862's.
    EXPECT_EQ(Box(m.m_face, VX_PART_RIGHT_EYE), CRect(94, 187, 173, 231));
    EXPECT_EQ(Box(m.m_face, VX_PART_LEFT_EYE), CRect(227, 187, 306, 231));
    EXPECT_EQ(Box(m.m_face, VX_PART_EYEBROWS), CRect(83, 153, 316, 200));
    // 38pt to 45pt is 380 to 450, which is 50 too far right. The box is shifted to 330 to 400 and
    // keeps its width of 70.
    EXPECT_EQ(Box(m.m_face, VX_PART_NOSE), CRect(330, 200, 400, 300));
    EXPECT_EQ(Box(m.m_face, VX_PART_MOUTH), CRect(10, 20, mouthBefore.right, mouthBefore.bottom));
    // The variant is read even though the part had no box of its own.
    EXPECT_EQ(m.m_face.variants[VX_PART_RIGHT_EYE], 12);

    // No faceStyle at all: the face stays as it was.
    CMontageObj kept(RECT{0, 0, 400, 400});
    kept.m_face.variants[VX_PART_HAIR] = 7;
    ASSERT_TRUE(kept.XmlExchange(&m_file, NewElement(u"image:montage"), FALSE));
    EXPECT_EQ(kept.m_face.variants[VX_PART_HAIR], 7);
}

TEST_F(MontageTest, WritingGivesTheRaceKeywordAndEveryPartInPoints)
{
    CMontageObj m(RECT{0, 0, 400, 400});
    m.m_face.faceType = 4;
    m.m_face.effects[2] = 2;
    m.m_face.variants[VX_PART_OTHERS] = 11;
    vx::XmlElement e = NewElement(u"image:montage");
    // TRUE writes the object into the element and FALSE reads it back, so the same function serves
    // both halves of the round trip below.
    ASSERT_TRUE(m.XmlExchange(&m_file, e, TRUE));
    vx::XmlElement style = XmlGetChildElement(e, u"image:faceStyle", 0);
    ASSERT_TRUE(style);
    EXPECT_EQ(mttest::Narrow(XmlGetAttrString(u"race", style, u"")), "ASIA");
    EXPECT_EQ(mttest::Narrow(XmlGetAttrString(u"feature", style, u"")), "EYES_CLOSE");
    EXPECT_EQ(mttest::Narrow(XmlGetAttrString(u"effectAge", style, u"")), "2");
    // The element names as the format spells them, in the order of the part indices. Eyeblows is
    // the format's spelling, and correcting it here would look for an element that is not written.
    const char16_t* names[] = {u"Head", u"Hair", u"Bangs", u"Eyeblows", u"Righteye", u"Lefteye", u"Rightear",
                               u"Leftear", u"Nose", u"Mouth", u"Wmb", u"Eyeglasses", u"Others"};
    for (const char16_t* name : names)
        EXPECT_TRUE(XmlGetChildElement(style, CString(u"image:face") + name, 0)) << mttest::Narrow(name);
    vx::XmlElement head = XmlGetChildElement(style, u"image:faceHead", 0);
    // The box 80, 56, 319, 399 in points; a whole number is written without a decimal.
    EXPECT_EQ(mttest::Narrow(XmlGetAttrString(u"rect", head, u"")), "8pt 5.6pt 31.9pt 39.9pt");
    EXPECT_EQ(mttest::Narrow(XmlGetAttrString(u"value", head, u"")), "30");

    CMontageObj back(RECT{0, 0, 400, 400});
    ASSERT_TRUE(back.XmlExchange(&m_file, e, FALSE));
    // Compares raw memory, which also covers the fields not checked by name above.
    EXPECT_EQ(std::memcmp(&back.m_face, &m.m_face, sizeof(MontageFace)), 0);
}

// The size is 8 bytes of header, 13 boxes of 16 bytes, 13 variants of 2 bytes and 4 effects of 1
// byte: 8 + 208 + 26 + 4 = 246.
TEST_F(MontageTest, TheLblRecordIsTheFaceIn246Bytes)
{
    CMontageObj m(RECT{0, 0, 400, 400});
    m.m_face.faceType = 3;
    m.m_face.style = 9;
    m.m_face.boxes[0] = RECT{1, 2, 300, 0x1234};
    m.m_face.variants[0] = 54;
    m.m_face.variants[12] = 11;
    m.m_face.effects[0] = 4;
    m.m_face.effects[2] = 5;
    const std::vector<BYTE> all = objtest::StoreWith([&](CArchive& ar) { m.Serialize(ar); });
    CVxObj plain(RECT{0, 0, 400, 400});
    // Copies only the CVxObj part. Storing it alone gives the length of the base record, which
    // shows where the face begins in the full record.
    static_cast<CVxObj&>(plain) = m;
    const std::vector<BYTE> base = objtest::StoreWith([&](CArchive& ar) { plain.CVxObj::Serialize(ar); });
    ASSERT_EQ(all.size(), base.size() + 246);
    const BYTE* face = all.data() + base.size();
    // Four 16-bit words, 0, 1, the face type 3 and the style 9, then the first box as 32-bit
    // little-endian values: 1, 2, 300 = 0x012C and 0x1234.
    const BYTE head[] = {0, 0, 1, 0, 3, 0, 9, 0, 1, 0, 0, 0, 2, 0, 0, 0, 0x2C, 1, 0, 0, 0x34, 0x12, 0, 0};
    EXPECT_EQ(std::vector<BYTE>(face, face + sizeof head), std::vector<BYTE>(head, head + sizeof head));
    const BYTE* variants = face + 8 + 13 * 16;
    EXPECT_EQ(variants[0], 54);
    // Two bytes a variant, so index 12 lies at byte 24.
    EXPECT_EQ(variants[24], 11);
    const BYTE* effects = variants + 26;
    EXPECT_EQ(std::vector<BYTE>(effects, effects + 4), (std::vector<BYTE>{4, 0, 5, 0}));

    CMontageObj back;
    objtest::LoadWith(all, [&](CArchive& ar) { back.Serialize(ar); });
    EXPECT_EQ(std::memcmp(&back.m_face, &m.m_face, sizeof(MontageFace)), 0);
}

TEST_F(MontageTest, ThePanelKeepsTheFaceInTheProfile)
{
    // The base fixture deletes the panels before each test, so this one starts from the defaults
    // and not from what another test left in it.
    CMontagePanel* panel = GetMontagePanel();
    const int expected[] = {30, 79, 53, 43, 27, 76, 1, 1, 36, 15, 0, 0, 0};
    for (int i = 0; i < VX_MONTAGE_PARTS; ++i)
        EXPECT_EQ(panel->m_face.variants[i], expected[i]) << i;
    EXPECT_EQ(Box(panel->m_face, VX_PART_HAIR), CRect(11, 1, 388, 399));
    // A new object takes the panel's face.
    CMontageObj fresh(RECT{0, 0, 10, 10});
    EXPECT_EQ(fresh.m_face.variants[VX_PART_MOUTH], 15);

    panel->m_face.faceType = 2;
    panel->m_face.variants[VX_PART_OTHERS] = 4;
    panel->m_face.boxes[VX_PART_NOSE] = RECT{150, 200, 250, 290};
    panel->m_face.effects[1] = 3;
    panel->SaveDefaults();
    const auto& p = vx::CurrentProfile();
    // The list ends with a comma, and the last entry is the 4 just set. A box, by contrast, has a
    // key of its own numbered by the part, 8 for the nose, and is written without the closing
    // comma.
    EXPECT_EQ(p.GetProfileStringW(u"Objects\\Montage", u"PartNo"), u"30,79,53,43,27,76,1,1,36,15,0,0,4,");
    EXPECT_EQ(p.GetProfileStringW(u"Objects\\Montage", u"PartRgn8"), u"150,200,250,290");
    EXPECT_EQ(p.GetProfileStringW(u"Objects\\Montage", u"Effect"), u"0,3,0,0,");
    // The fallback of -1 makes sure that a missing key can't pass for the stored type.
    EXPECT_EQ(p.GetProfileIntW(u"Objects\\Montage", u"Format", -1), 2u);

    // Reading clamps: a type of 9 is the last, a nose of 99 its highest.
    p.WriteProfileInt(u"Objects\\Montage", u"Format", 9);
    // Only nine of the thirteen entries are given. The rest must become 0, so the last part loses
    // the 4 saved above.
    p.WriteProfileStringW(u"Objects\\Montage", u"PartNo", u"1,2,3,4,5,6,7,8,99,");
    // A separate panel object, so that what it holds must come from the profile and not from the
    // values still set in the first panel.
    CMontagePanel read;
    read.LoadDefaults();
    EXPECT_EQ(read.m_face.faceType, 5);
    EXPECT_EQ(read.m_face.variants[VX_PART_NOSE], 43);
    EXPECT_EQ(read.m_face.variants[VX_PART_OTHERS], 0);
    EXPECT_EQ(Box(read.m_face, VX_PART_NOSE), CRect(150, 200, 250, 290));
}

TEST_F(MontageTest, TheOldestRecordOfVersion48TakesAgeFromTheEyeglasses)
{
    LegacyRecordHeader header;
    header.raw.assign(122, 0);
    // The word at 106 is little-endian, 0x02D0 = 720.
    header.raw[106] = 0xD0; // 720 per inch
    header.raw[107] = 0x02;
    struct Case {
        // Version 48 ignores the age, brightness and style fields set below: glasses 25 give age 2
        // and glasses 17 give age 0. Version 49 reads the fields, so the same glasses leave the
        // age at the stored 3.
        int version, glasses;
        int age, brightness, style;
    } cases[] = {{48, 25, 2, 0, 0}, {48, 17, 0, 0, 0}, {49, 25, 3, 2, 1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.version * 100 + c.glasses);
        // 24 bytes for the common object part followed by 140 for the montage; ReadLegacy returns
        // their sum, 164, when it succeeds.
        std::vector<BYTE> data(24 + 140, 0);
        data[12] = 100; // right
        data[14] = 100; // bottom
        BYTE* own = data.data() + 24;
        // A box here is four 16-bit values, 8 bytes, so part 8 starts at byte 64. The bottom needs
        // both of its bytes: 1 * 256 + 31 = 287.
        own[8 * 8 + 0] = 154; // nose box
        own[8 * 8 + 2] = 207;
        own[8 * 8 + 4] = 245;
        own[8 * 8 + 6] = 31;
        own[8 * 8 + 7] = 1;
        // The variants follow the 13 boxes, at 13 * 8 = 104, two bytes each, with the eyeglasses
        // at index 11.
        own[104 + 11 * 2] = BYTE(c.glasses);
        own[104] = 5;
        own[130] = 2;
        own[132] = 1;
        own[136] = 2;
        own[138] = 3;
        CMontageObj m;
        EXPECT_EQ(m.ReadLegacy(data.data(), data.size(), header, c.version), 164);
        EXPECT_EQ(m.m_face.effects[2], c.age);
        EXPECT_EQ(m.m_face.effects[0], c.brightness);
        EXPECT_EQ(m.m_face.style, c.style);
        EXPECT_EQ(m.m_face.faceType, 2);
        EXPECT_EQ(m.m_face.variants[VX_PART_HEAD], 5);
        // The age is worked out from the stored number, but the variant itself is limited to 20.
        EXPECT_EQ(m.m_face.variants[VX_PART_EYEGLASSES], std::min(c.glasses, 20));
        EXPECT_EQ(Box(m.m_face, VX_PART_NOSE), CRect(154, 207, 245, 287));
        // One byte too few makes the whole read fail with 0.
        EXPECT_EQ(m.ReadLegacy(data.data(), data.size() - 1, header, c.version), 0);
    }
}

TEST_F(MontageTest, ShapeCommandsWorkFromTheDefaultBoxAndAreRecognised)
{
    // The average mouth is 117 x 48: steps of 7 and 3.
    struct Case {
        // With the default 141, 295, 258, 343, BIGGER moves each edge outwards by the full step, 7
        // across and 3 down. WIDER moves the sides out by 7 and draws top and bottom in by half a
        // step, 3 / 2 = 1; TALLER does the reverse, with 7 / 2 = 3 at the sides.
        int shape;
        CRect mouth;
    } cases[] = {
        {VX_SHAPE_NORMAL, CRect(141, 295, 258, 343)},  {VX_SHAPE_BIGGER, CRect(134, 292, 265, 346)},
        {VX_SHAPE_SMALLER, CRect(148, 298, 251, 340)}, {VX_SHAPE_WIDER, CRect(134, 296, 265, 342)},
        {VX_SHAPE_TALLER, CRect(144, 292, 255, 346)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.shape);
        CMontageObj m(RECT{0, 0, 400, 400});
        // Enlarged first on purpose: if a shape were applied to the current box instead of the
        // default one, the second call would add to this one and miss the expected box.
        m.ApplyPartShape(VX_PART_MOUTH, VX_SHAPE_BIGGER);
        m.ApplyPartShape(VX_PART_MOUTH, c.shape);
        EXPECT_EQ(Box(m.m_face, VX_PART_MOUTH), c.mouth);
        EXPECT_EQ(m.GetPartShape(VX_PART_MOUTH), c.shape);
    }
    // The nose keeps its bottom edge.
    CMontageObj m(RECT{0, 0, 400, 400});
    m.ApplyPartShape(VX_PART_NOSE, VX_SHAPE_SMALLER);
    EXPECT_EQ(Box(m.m_face, VX_PART_NOSE).bottom, 287);
    EXPECT_EQ(m.GetPartShape(VX_PART_NOSE), VX_SHAPE_SMALLER);
}

TEST_F(MontageTest, PartnersFollowAndResetTakesTheLowestVariants)
{
    CMontageObj m(RECT{0, 0, 400, 400});
    // The last argument says whether the partner follows; with FALSE below, the left eye keeps its
    // 12.
    m.SetVariant(VX_PART_RIGHT_EYE, 12, TRUE);
    EXPECT_EQ(m.m_face.variants[VX_PART_LEFT_EYE], 12);
    m.SetVariant(VX_PART_RIGHT_EYE, 40, FALSE);
    EXPECT_EQ(m.m_face.variants[VX_PART_RIGHT_EYE], 40);
    EXPECT_EQ(m.m_face.variants[VX_PART_LEFT_EYE], 12);
    m.SetVariant(VX_PART_RIGHT_EAR, 30, TRUE);
    // The partner is held to its own highest variant, so the left ear stops at 14 when the right
    // one is given 30.
    EXPECT_EQ(m.m_face.variants[VX_PART_LEFT_EAR], 14);
    m.m_face.effects[1] = 2;
    m.ResetParts();
    // The head is checked apart from the rest because its lowest variant is 1, not 0.
    EXPECT_EQ(m.m_face.variants[VX_PART_HEAD], 1);
    for (int p = 1; p < VX_MONTAGE_PARTS; ++p)
        EXPECT_EQ(m.m_face.variants[p], 0) << p;
    EXPECT_EQ(m.m_face.effects[1], 0);
}

TEST_F(MontageTest, BoxesMapIntoTheRectangleAndBackInsideTheSquare)
{
    CMontageObj m(RECT{100, 0, 900, 400}); // the square is 400 wide, centred
    // The rectangle is 800 by 400, so the centred square begins at x = 100 + 200 = 300, and the
    // nose's 154 becomes 454.
    EXPECT_EQ(CRect(m.GetPartBox(VX_PART_NOSE)), CRect(454, 207, 545, 287));
    m.SetPartBox(VX_PART_NOSE, RECT{80, 10, 171, 90}); // left of the square
    // 80 lies 220 units left of the square. The box is moved back to 0 and keeps its size of 91 by
    // 80, as it does when the next move pushes it past the bottom edge.
    EXPECT_EQ(Box(m.m_face, VX_PART_NOSE), CRect(0, 10, 91, 90));
    m.MovePart(VX_PART_NOSE, 0, 500);
    EXPECT_EQ(Box(m.m_face, VX_PART_NOSE), CRect(0, 320, 91, 400));
}

TEST_F(MontageTest, StateAnswersStylesAndCopies)
{
    // The corners are given in reverse order, and DrawRect must answer with a normalised
    // rectangle.
    CMontageObj m(RECT{50, 40, 10, 0});
    RECT r{};
    EXPECT_EQ(m.QueryState(VxQuery::DrawRect, 0, &r), 1);
    EXPECT_EQ(CRect(r), CRect(10, 0, 50, 40));
    EXPECT_EQ(m.QueryState(VxQuery::StyleKind), 85);
    EXPECT_EQ(m.QueryState(VxQuery::KeepsAspect), 1);
    EXPECT_EQ(m.QueryState(VxQuery::ChangeImage), 1025);
    EXPECT_EQ(m.QueryState(VxQuery::PlaceholderKind), 0);
    m.PasteData(nullptr, 0, 0); // an empty placeholder
    EXPECT_EQ(m.QueryState(VxQuery::PlaceholderKind), 2);
    vx::SetMontageAvailableForTests(0);
    EXPECT_EQ(m.QueryState(VxQuery::Usable), 0);
    vx::SetMontageAvailableForTests(1);
    EXPECT_EQ(m.QueryState(VxQuery::Usable), 1);
    EXPECT_EQ(m.HasStyle(0xFF), 0x2Fu);

    CMontageObj src(RECT{0, 0, 400, 400});
    src.m_face.variants[VX_PART_HAIR] = 99;
    src.m_logBrush.lbColor = 0x123456;
    CMontageObj faceOnly(RECT{0, 0, 400, 400});
    // This flag takes the face over without the colours, while Clone below copies both.
    faceOnly.CopyStyleFrom(&src, 0x80000000u);
    EXPECT_EQ(faceOnly.m_face.variants[VX_PART_HAIR], 99);
    EXPECT_NE(faceOnly.m_logBrush.lbColor, 0x123456u);
    std::unique_ptr<CVxObj> clone(src.Clone());
    auto* c = DYNAMIC_DOWNCAST(CMontageObj, clone.get());
    // The downcast gives null if Clone returned another class, so the test stops before using it.
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(c->m_face.variants[VX_PART_HAIR], 99);
    EXPECT_EQ(c->m_logBrush.lbColor, 0x123456u);
}

TEST_F(MontageTest, PropertiesNeedTheFontsAndGrowAnEmptyDefaultsObject)
{
    CMontageObj m;
    bool asked = false;
    // The hook stands in for the dialog and is given a copy; returning TRUE makes the object take
    // the copy's face.
    vx::SetMontagePropertiesDialog([&](CMontageObj& copy) {
        asked = true;
        copy.m_face.variants[VX_PART_MOUTH] = 3;
        return TRUE;
    });
    // No fonts are registered in this fixture, so the command is refused before the dialog is
    // asked for.
    EXPECT_FALSE(m.EditProperties());
    EXPECT_FALSE(asked);
    vx::SetMontageAvailableForTests(1);
    ASSERT_TRUE(m.EditProperties());
    EXPECT_EQ(m.m_face.variants[VX_PART_MOUTH], 3);
    // An object with an empty rectangle is given a square of 1440 units around the origin.
    EXPECT_EQ(CRect(m.m_rect), CRect(-720, -720, 720, 720));
    EXPECT_EQ(GetMontagePanel()->m_face.variants[VX_PART_MOUTH], 3);
}

} // namespace

namespace {

// Adds the real face fonts to the fixture, so that drawing and layout can be checked without
// forcing the availability.
class MontageDrawing : public MontageTest {
protected:
    void SetUp() override
    {
        MontageTest::SetUp();
        // The data folder has to be set before the fonts are registered; TearDown undoes the two
        // in the opposite order.
        vx::print::SetDataFolder(std::string(VxTestPath("VX_SOURCE_DIR")) + "/data");
        ASSERT_TRUE(RegisterFaceFonts());
    }
    void TearDown() override
    {
        UnregisterFaceFonts();
        vx::print::SetDataFolder("");
        MontageTest::TearDown();
    }
    // Pixels of each colour after drawing into a white 200 x 200 picture, one unit a pixel.
    struct Counts {
        int outline = 0, face = 0, hair = 0;
        // Starts as a null rectangle, and the union of that with the first coloured pixel is just
        // that pixel.
        QRect inked;
    };
    static Counts Render(CMontageObj& m)
    {
        QImage image(200, 200, QImage::Format_RGB32);
        image.fill(qRgb(255, 255, 255));
        CDC dc;
        EXPECT_TRUE(dc.AttachImage(&image));
        m.Draw(&dc, 0);
        dc.DeleteDC();
        Counts c;
        for (int y = 0; y < 200; ++y)
            for (int x = 0; x < 200; ++x) {
                // The mask removes the top byte, which is 0xFF for opaque pixels and would spoil
                // the comparisons.
                const QRgb p = image.pixel(x, y) & 0xFFFFFF;
                // Only pure colours count. Blended edge pixels match none of the three, which is
                // why the tests ask for more than 50 pixels and not for an exact number.
                const bool o = p == 0xFF0000, f = p == 0x00FF00, h = p == 0x0000FF;
                c.outline += o;
                c.face += f;
                c.hair += h;
                if (o || f || h)
                    c.inked |= QRect(x, y, 1, 1);
            }
        return c;
    }
    static void Colour(CMontageObj& m)
    {
        // The pen draws the outline, the background colour fills the face and the brush fills the
        // hair. Three distinct pure colours let Render tell them apart.
        m.m_logPen.lopnColor = RGB(255, 0, 0);
        m.m_backColor = RGB(0, 255, 0);
        m.m_logBrush.lbColor = RGB(0, 0, 255);
        m.m_logBrush.lbStyle = 0;
    }
};

TEST_F(MontageDrawing, OnlyPartsWithAVariantDraw)
{
    EXPECT_TRUE(IsMontageAvailable());
    CMontageObj m(RECT{0, 0, 200, 200});
    Colour(m);
    for (int p = 0; p < VX_MONTAGE_PARTS; ++p)
        m.m_face.variants[p] = 0;
    Counts none = Render(m);
    EXPECT_EQ(none.outline + none.face + none.hair, 0);

    m.m_face.variants[VX_PART_HEAD] = 10;
    const Counts head = Render(m);
    EXPECT_GT(head.outline, 50);
    EXPECT_GT(head.face, 50); // the fill goes first, in the face colour
    EXPECT_EQ(head.hair, 0);
    const CRect box(m.GetPartBox(VX_PART_HEAD));
    // One pixel of tolerance is allowed on each side for rounding and line width.
    EXPECT_TRUE(QRect(box.left - 1, box.top - 1, box.Width() + 2, box.Height() + 2).contains(head.inked));

    m.m_face.variants[VX_PART_HAIR] = 5; // hair takes the hair colour
    EXPECT_GT(Render(m).hair, 50);
}

TEST_F(MontageDrawing, AQuarterTurnSwapsTheGlyphSidesAndTurnsTheFont)
{
    CMontageObj m(RECT{0, 0, 400, 400});
    MontagePartLayout upright, turned;
    ASSERT_TRUE(m.LayoutPart(VX_PART_MOUTH, m.m_rect, upright));
    m.m_angle = 90;
    ASSERT_TRUE(m.LayoutPart(VX_PART_MOUTH, m.m_rect, turned));
    EXPECT_EQ(upright.escapement, 0);
    // Tenths of a degree counted anticlockwise, so 2700 is 270 degrees, the same as a quarter turn
    // clockwise.
    EXPECT_EQ(turned.escapement, 2700);
    const CRect a(upright.box), b(turned.box);
    EXPECT_EQ(a.Width(), b.Height());
    EXPECT_EQ(a.Height(), b.Width());
    // The box swaps its sides but the glyph keeps its measures, because the turn is made by the
    // font.
    EXPECT_EQ(turned.glyphWidth, upright.glyphWidth);
    EXPECT_EQ(turned.glyphHeight, upright.glyphHeight);
    EXPECT_EQ(turned.anchor.x, b.right);
    // Too small a part is skipped.
    CMontageObj tiny(RECT{0, 0, 4, 4});
    // The nose would be 91 * 4 / 400, less than one unit, in this rectangle.
    EXPECT_FALSE(tiny.LayoutPart(VX_PART_NOSE, tiny.m_rect, upright));
}

} // namespace
