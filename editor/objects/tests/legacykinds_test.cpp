// Old record-structured label files read through the document with the graphic and text kinds
// as this unit registers them: each record becomes its object with its frame and settings.
#include "bitmapobj_env.h"
#include "lineobj_testenv.h"
#include "vx/document/layoutpage.h"
#include "vx/document/legacyimport.h"
#include "vx/document/vxdoc.h"
#include "vx/objects/bitmapobj.h"
#include "vx/objects/composer.h"
#include "vx/objects/datetimeobj.h"
#include "vx/objects/frameobj.h"
#include "vx/objects/grpobj.h"
#include "vx/objects/montage.h"
#include "vx/objects/polyobj.h"
#include "vx/objects/rectobj.h"
#include "vx/textobj/textobj.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace {

using shapetest::Bytes;

// Appends o to b and returns b itself, so a builder can end with the call and return the result.
Bytes& Put(Bytes& b, const Bytes& o)
{
    return b.add(o.b);
}

// The 24-byte common record: flag byte, colour number and the frame in dots.
Bytes Common(int l, int t, int r, int bottom, unsigned flags = 0, unsigned colour = 0)
{
    // The flag byte lands at offset 2, the colour number at 4 and the four frame words at 8 to 15.
    // The frame is stored in 16 bits, so larger coordinates would be cut.
    Bytes c;
    c.w16(0).w8(flags).w8(0).w16(colour).w16(0).w16(unsigned(l)).w16(unsigned(t)).w16(unsigned(r));
    c.w16(unsigned(bottom)).zeros(8);
    return c;
}

// An object record: 10-byte header (length, kind, unused, flags), then the data.
Bytes Record(unsigned kind, unsigned flags, const Bytes& data)
{
    Bytes r;
    // The length counts the header too: a rectangle's 38 bytes of data make a record of 48. It is
    // taken from the data as given, so a shortened record still states its true size and the next
    // one is found where it begins.
    r.w32(unsigned(10 + data.b.size())).w16(kind).w16(0).w16(flags);
    return Put(r, data);
}

// The layout header grew twice: 82 bytes below version 32, 94 from 32 to 48, and 122 from 49 on.
size_t LayoutHeaderLength(unsigned version) { return version < 32 ? 82 : version < 49 ? 94 : 122; }

// A file at 720 dots an inch (dots are tenths of a point) with one layout holding the records.
std::vector<BYTE> File(unsigned version, const Bytes& records)
{
    Bytes f;
    f.w32(98).w16(0x524F).w16(version).zeros(50).w16(1).w16(0).w16(0).zeros(2).w32(720);
    // The fields above take 70 bytes, and the padding brings the header to the 98 that its first
    // value states.
    f.zeros(98 - f.b.size());
    Bytes layout;
    const size_t header = LayoutHeaderLength(version);
    // The layout's length covers its header and all the records after it.
    layout.w32(unsigned(header + records.b.size())).w16(1).w16(0).zeros(50);
    layout.w32(2000).w32(3000).w32(0).w32(0).w32(0);
    if (version >= 32)
        layout.w32(0xEEEEEE).w32(0x112233);
    // Up to here 78 bytes are written, or 86 with the colours, so the subtraction stays positive
    // for each of the three header lengths.
    layout.zeros(header - layout.b.size());
    Put(f, layout);
    Put(f, records);
    return f.b;
}

std::vector<BYTE> FontRecord(const char16_t* face, int points)
{
    // The record starts out as zeros, which also ends the face name. Only the low byte of each
    // character is stored, and the name must end before offset 146, where the point size stands.
    std::vector<BYTE> r(kVxLegacyFontRecordSize, 0);
    r[8] = 0x90; // weight 400
    r[9] = 0x01;
    for (size_t i = 0; face[i]; ++i)
        r[18 + 2 * i] = BYTE(face[i]);
    r[146] = BYTE(points);
    return r;
}

// Text: two words, the common record, the 210-byte text header and its chunks.
Bytes TextData(const std::string& text, unsigned flags)
{
    Bytes d;
    d.zeros(8);
    Put(d, Common(100, 200, 1100, 400, flags));
    Bytes head;
    head.zeros(210);
    head.b[14] = 1; // centred
    const std::vector<BYTE> font = FontRecord(u"Liberation Sans", 12);
    std::copy(font.begin(), font.end(), head.b.begin() + 24);
    Put(d, head);
    // Each chunk is a tag, a length and that many bytes. The second has one font number for each
    // character, so both lengths are equal, and the last tag ends the list without a length.
    d.w32(0x80000011).w32(unsigned(text.size())).add(std::vector<BYTE>(text.begin(), text.end()));
    d.w32(0x80000012).w32(unsigned(text.size())).zeros(text.size()); // all in font 0
    d.w32(0x80000002);
    return d;
}

// Picture: two words, the common record, two words (the second the image record's length) and
// the image record: crop, the bits' length, then the one-bit picture without its file header.
Bytes PictureData()
{
    const std::vector<BYTE> mono = bmptest::OneBit(16, 4);
    Bytes image;
    // 62 is the file header of 14 bytes, the info header of 40 and two palette entries of 4, so
    // what remains is the length of the bits: 4 rows of 4 bytes, or 16. The copy starts at 14 and
    // so keeps the info header and the palette.
    image.zeros(8).w32(unsigned(mono.size() - 62)).add(std::vector<BYTE>(mono.begin() + 14, mono.end()));
    Bytes d;
    d.zeros(8);
    Put(d, Common(40, 40, 200, 80));
    d.w32(0).w32(unsigned(image.b.size()));
    return Put(d, image);
}

// Rectangle: shape code, pen style and width in quarter points, pattern, no-fill flag.
Bytes RectData(int l, int t, int r, int b, unsigned shape, size_t own = 14)
{
    Bytes d = Common(l, t, r, b);
    d.w16(shape).w16(2).w16(8).w16(0).w16(1);
    // Five words are already written, so own must be at least 10; a smaller value would wrap round
    // to a huge count. The damage test passes 12 and 15 to miss the right length of 14 on either
    // side.
    d.zeros(own - 10);
    return d;
}

// A line has no points of its own in the record. The corners of the frame serve as its ends, so 0,
// 0, 400, 40 must come back as a line that ends at 400, 40.
Bytes LineData(int l, int t, int r, int b)
{
    Bytes d = Common(l, t, r, b);
    return d.w16(2).w16(0).w16(4).zeros(8);
}

// Date and time: two words, the common record, the 210-byte record (mode 1, format index 1,
// taken at print), an empty block and the end tag.
Bytes DateTimeData()
{
    Bytes d;
    d.zeros(8);
    Put(d, Common(50, 60, 550, 160));
    Bytes r;
    r.zeros(210);
    r.b[18] = 1;
    r.b[20] = 1;
    Put(d, r);
    return d.w32(0).w32(0).w32(0x80000002);
}

// Frame of kind 6: frame number 23 at offset 6 (thick, style 3); of kind 9: style word 47.
Bytes FrameData(int word0, int word6)
{
    // Both frame kinds share this layout of 14 bytes after the common record. Kind 6 takes its
    // style from the word at offset 6 and kind 9 from the one at offset 0, so callers leave the
    // other at zero.
    Bytes d = Common(0, 0, 1000, 500);
    return d.w16(unsigned(word0)).zeros(4).w16(unsigned(word6)).zeros(6);
}

Bytes MontageData()
{
    Bytes d = Common(10, 10, 410, 510);
    Bytes own;
    own.zeros(140);
    own.b[130] = 1; // face type
    return Put(d, own);
}

Bytes ComposerData()
{
    Bytes d = Common(0, 0, 300, 300);
    // The second word comes back as the object's category, 3, and the third as its first value, 9.
    return d.w16(0).w16(3).w16(9).w16(17).w16(0).w16(2).zeros(8);
}

// Two strokes through the source square 0..100 mapped onto the record's frame.
Bytes StrokeData()
{
    Bytes d = Common(100, 100, 300, 300);
    d.w16(0).w16(0).w16(4).zeros(8).w16(0).w16(0).w16(100).w16(100).w16(0).w16(5).zeros(4);
    // Five points are stored. The middle one, 0x7FFF in both coordinates, is no position but lifts
    // the pen, so the two points on either side of it form a stroke each.
    d.w16(0).w16(0).w16(100).w16(100).w16(0x7FFF).w16(0x7FFF).w16(0).w16(100).w16(100).w16(0);
    return d;
}

// Gives null both when the list has no entry i and when the entry is of another class, so one
// check for null covers position and type.
template <class T>
T* Nth(CVxObjList& list, int i)
{
    POSITION pos = list.FindIndex(i);
    return pos ? dynamic_cast<T*>(list.GetAt(pos)) : nullptr;
}

class LegacyKindsTest : public shapetest::ShapeTest {
protected:
    // Made after the environment is set up: a document asks for printers.
    void SetUp() override
    {
        ShapeTest::SetUp();
        m_doc = std::make_unique<CVxDoc>();
    }
    // The document goes first, while the environment it was made in is still up.
    void TearDown() override
    {
        m_doc.reset();
        ShapeTest::TearDown();
    }
    // Reads into the fixture's document and returns the list of its active page. The list belongs
    // to the document, so the reference holds only until TearDown. The read is checked with EXPECT
    // because a function that returns a value cannot use ASSERT.
    CVxObjList& Import(const std::vector<BYTE>& file)
    {
        EXPECT_EQ(ReadLegacyFile(*m_doc, file), 1);
        return m_doc->GetActivePage()->m_objects;
    }
    std::unique_ptr<CVxDoc> m_doc;
};

TEST_F(LegacyKindsTest, EveryKindBecomesItsObjectWithFrameAndSettings)
{
    Bytes records;
    // The records carry flag 2 whenever another one follows, and the last has 0.
    Put(records, Record(0, 2, TextData("AB", 0x10)));
    Put(records, Record(1, 2, PictureData()));
    Put(records, Record(3, 2, RectData(10, 20, 210, 120, 1)));
    Put(records, Record(4, 2, LineData(0, 0, 400, 40)));
    Put(records, Record(5, 2, DateTimeData()));
    Put(records, Record(6, 2, FrameData(0, 23)));
    Put(records, Record(7, 2, MontageData()));
    Put(records, Record(8, 2, StrokeData()));
    Put(records, Record(9, 2, FrameData(47, 0)));
    Put(records, Record(11, 0, ComposerData()));
    CVxObjList& objects = Import(File(48, records));
    // The class names are collected for the failure message alone, where they show which record
    // produced too many objects or none.
    std::string names;
    for (POSITION p = objects.GetHeadPosition(); p;)
        names += std::string(objects.GetNextObj(p)->GetRuntimeClass()->m_lpszClassName) + " ";
    // Ten records make eleven objects, because the stroke record yields one object for each of its
    // two strokes.
    ASSERT_EQ(objects.GetCount(), 11) << names;

    struct Expect {
        const char* what;
        std::function<bool(CVxObj*)> is;
        RECT rect;
    };
    const Expect expected[] = {
        {"text", [](CVxObj* o) { return dynamic_cast<CTextObj*>(o) != nullptr; }, {100, 200, 1100, 400}},
        {"picture", [](CVxObj* o) { return dynamic_cast<CBitmapObj*>(o) != nullptr; }, {40, 40, 200, 80}},
        {"rectangle", [](CVxObj* o) { return dynamic_cast<CRectObj*>(o) != nullptr; }, {10, 20, 210, 120}},
        {"line", [](CVxObj* o) { return dynamic_cast<CPolyObj*>(o) != nullptr; }, {0, 0, 400, 40}},
        {"date", [](CVxObj* o) { return dynamic_cast<CDateTimeObj*>(o) != nullptr; }, {50, 60, 550, 160}},
        {"frame 6", [](CVxObj* o) { return dynamic_cast<CFrameObj*>(o) != nullptr; }, {0, 0, 1000, 500}},
        {"montage", [](CVxObj* o) { return dynamic_cast<CMontageObj*>(o) != nullptr; }, {10, 10, 410, 510}},
        {"stroke 1", [](CVxObj* o) { return dynamic_cast<CPolyObj*>(o) != nullptr; }, {100, 100, 300, 300}},
        {"stroke 2", [](CVxObj* o) { return dynamic_cast<CPolyObj*>(o) != nullptr; }, {100, 100, 300, 300}},
        {"frame 9", [](CVxObj* o) { return dynamic_cast<CFrameObj*>(o) != nullptr; }, {0, 0, 1000, 500}},
        {"composer", [](CVxObj* o) { return dynamic_cast<CPictObj*>(o) != nullptr; }, {0, 0, 300, 300}},
    };
    int i = 0;
    for (const Expect& e : expected) {
        SCOPED_TRACE(e.what);
        CVxObj* obj = Nth<CVxObj>(objects, i++);
        // A missing object is null and fails here too, before it is used below.
        ASSERT_TRUE(e.is(obj));
        EXPECT_EQ(obj->m_document, m_doc.get());
        if (dynamic_cast<CPolyObj*>(obj))
            continue; // a line's frame comes from its points and pen, checked below
        EXPECT_TRUE(EqualRect(&obj->m_rect, &e.rect))
            << obj->m_rect.left << "," << obj->m_rect.top << "," << obj->m_rect.right << "," << obj->m_rect.bottom;
    }

    auto* text = Nth<CTextObj>(objects, 0);
    EXPECT_EQ(std::u16string(text->m_plainText.GetString()), u"AB");
    EXPECT_EQ(text->m_angle, 270); // turned by the common record's flag
    EXPECT_EQ(text->m_font.GetFaceName(), CString(u"Liberation Sans"));
    EXPECT_EQ(text->m_logPen.lopnStyle, UINT(PS_NULL));

    auto* picture = Nth<CBitmapObj>(objects, 1);
    EXPECT_EQ(bmptest::SizeOf(picture->m_image).cx, 16);
    EXPECT_EQ(bmptest::SizeOf(picture->m_image).cy, 4);
    EXPECT_EQ(picture->m_trimming, 0);

    auto* rect = Nth<CRectObj>(objects, 2);
    EXPECT_EQ(rect->m_shape, CRectObj::ELLIPSE);
    // Eight quarter points are two points, and at 720 dots an inch a point is ten dots, which
    // gives 20.
    EXPECT_EQ(rect->m_logPen.lopnWidth.x, 20);
    EXPECT_EQ(rect->m_logBrush.lbStyle, UINT(BS_NULL));
    EXPECT_EQ(rect->m_logPen.lopnColor, COLORREF(0x112233)); // the layout's ink

    auto* line = Nth<CPolyObj>(objects, 3);
    EXPECT_EQ(line->m_shape, CPolyObj::LINE);
    ASSERT_EQ(line->m_pointCount, 2);
    EXPECT_EQ(line->m_points[1].x, 400);
    EXPECT_EQ(line->m_points[1].y, 40);

    auto* date = Nth<CDateTimeObj>(objects, 4);
    EXPECT_EQ(date->m_settings.mode, 1);
    // The record holds only the format index 1; the import turns it into this format number.
    EXPECT_EQ(date->m_settings.format, 18901);
    EXPECT_EQ(date->m_settings.atPrint, 1);

    EXPECT_EQ(Nth<CFrameObj>(objects, 5)->m_category, 1);
    // One stored number is split in two: 23 becomes style 3 of category 1. For the kind 9 frame
    // below, 47 becomes style 2 of category 2.
    EXPECT_EQ(Nth<CFrameObj>(objects, 5)->m_frameStyle, 3);
    EXPECT_EQ(Nth<CMontageObj>(objects, 6)->m_face.faceType, 1);
    for (int s : {7, 8}) {
        auto* stroke = Nth<CPolyObj>(objects, s);
        EXPECT_EQ(stroke->m_shape, CPolyObj::POLYLINE);
        EXPECT_EQ(stroke->m_pointCount, 2);
        EXPECT_EQ(stroke->m_logPen.lopnWidth.x, 10);
    }
    // The source square of 100 is mapped onto a frame from 100 to 300, so a coordinate v becomes
    // 100 + 2 * v. The first stroke ends at source x 100, which gives 300, and the second starts
    // at source y 100, which gives 300 as well.
    EXPECT_EQ(Nth<CPolyObj>(objects, 7)->m_points[1].x, 300);
    EXPECT_EQ(Nth<CPolyObj>(objects, 8)->m_points[0].y, 300);
    EXPECT_EQ(Nth<CFrameObj>(objects, 9)->m_category, 2);
    EXPECT_EQ(Nth<CFrameObj>(objects, 9)->m_frameStyle, 2);
    auto* composer = Nth<CPictObj>(objects, 10);
    EXPECT_EQ(composer->m_category, 3);
    EXPECT_EQ(composer->m_values[0], 9);
}

TEST_F(LegacyKindsTest, GroupTakesItsChildBlockAsMembers)
{
    Bytes children;
    Put(children, Record(3, 2, RectData(100, 100, 200, 150, 0)));
    Put(children, Record(4, 0, LineData(300, 50, 500, 400)));
    Bytes records;
    // Flag 4 announces the child block and flag 2 the record after it. The frame of 0 to 10 fits
    // none of the members, so it would show up below if it were kept.
    Put(records, Record(12, 4 | 2, Common(0, 0, 10, 10)));
    // The block's length stands between the group's record and its first child. Here it is 96, two
    // records of 48 bytes, and does not count its own four bytes.
    records.w32(unsigned(children.b.size()));
    Put(records, children);
    // This rectangle stands after the child block. It has to land beside the group, not inside it,
    // which shows that reading resumes at the right place.
    Put(records, Record(3, 0, RectData(700, 700, 800, 800, 0)));
    CVxObjList& objects = Import(File(48, records));
    ASSERT_EQ(objects.GetCount(), 2);
    auto* group = Nth<CGrpObj>(objects, 0);
    ASSERT_NE(group, nullptr);
    ASSERT_EQ(group->m_objects.GetCount(), 2);
    EXPECT_NE(Nth<CRectObj>(group->m_objects, 0), nullptr);
    EXPECT_NE(Nth<CPolyObj>(group->m_objects, 1), nullptr);
    for (POSITION p = group->m_objects.GetHeadPosition(); p;) {
        CVxObj* member = group->m_objects.GetNextObj(p);
        // Members point back to their group and also to the document, just like objects that stand
        // directly on the page.
        EXPECT_EQ(member->m_parentGroup, group);
        EXPECT_EQ(member->m_document, m_doc.get());
    }
    // The group's frame is worked out from its members, not kept from its record.
    EXPECT_LE(group->m_rect.left, 100);
    EXPECT_LE(group->m_rect.top, 50);
    EXPECT_GE(group->m_rect.right, 500);
    EXPECT_GE(group->m_rect.bottom, 400);
    EXPECT_NE(Nth<CRectObj>(objects, 1), nullptr);
}

// The same kind number means two things, and the file's version decides which. Versions 16 and 17
// sit on either side of the change, and each gets data of the length that fits its meaning.
TEST_F(LegacyKindsTest, KindNineIsAGroupUpToVersionSixteen)
{
    // A group's record is its common record alone, a frame's has 14 bytes more.
    const struct {
        unsigned version;
        bool group;
    } cases[] = {{16, true}, {17, false}, {48, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.version);
        // Each case has its own document, so objects from one version cannot be counted in the
        // next.
        CVxDoc file;
        Bytes records;
        Put(records, Record(9, 0, c.group ? Common(0, 0, 100, 100) : FrameData(5, 0)));
        ASSERT_EQ(ReadLegacyFile(file, File(c.version, records)), 1);
        CVxObjList& objects = file.GetActivePage()->m_objects;
        ASSERT_EQ(objects.GetCount(), 1);
        EXPECT_EQ(Nth<CGrpObj>(objects, 0) != nullptr, c.group);
        EXPECT_EQ(Nth<CFrameObj>(objects, 0) != nullptr, !c.group);
    }
}

TEST_F(LegacyKindsTest, ARecordItsReaderDoesNotFillIsDroppedAlone)
{
    // Takes a copy and removes n bytes from its end; n must not be larger than the data.
    auto cut = [](Bytes d, size_t n) {
        d.b.resize(d.b.size() - n);
        return d;
    };
    // Most cases are too short, but one rectangle has a byte too many, so a record must be used up
    // exactly to count. Cutting 6 bytes from the text removes its end tag and two of the three
    // font numbers, which leaves a chunk that claims more than there is.
    const struct {
        const char* what;
        unsigned kind;
        Bytes data;
    } damaged[] = {
        {"rectangle's own part short", 3, RectData(0, 0, 50, 50, 0, 12)},
        {"bytes left over", 3, RectData(0, 0, 50, 50, 0, 15)},
        {"only the common record", 3, Common(0, 0, 50, 50)},
        {"common record short", 11, cut(Common(0, 0, 50, 50), 4)},
        {"text chunk past the end", 0, cut(TextData("ABC", 0), 6)},
        {"text without its lead words", 0, Bytes().zeros(6)},
        {"text cut inside its common record", 0, Bytes().zeros(12)},
        {"date without its end tag", 5, cut(DateTimeData(), 4)},
        {"frame's own part short", 6, cut(FrameData(0, 1), 1)},
        {"group's common record short", 12, cut(Common(0, 0, 50, 50), 1)},
        {"picture's image record short", 1, cut(PictureData(), 1)},
        {"strokes' points short", 8, cut(StrokeData(), 2)},
    };
    for (const auto& d : damaged) {
        SCOPED_TRACE(d.what);
        CVxDoc file;
        Bytes records;
        // The damaged record stands between two good ones, so the test sees both that the object
        // before it is kept and that reading goes on after it.
        Put(records, Record(3, 2, RectData(10, 10, 20, 20, 3)));
        Put(records, Record(d.kind, 2, d.data));
        Put(records, Record(6, 0, FrameData(0, 1)));
        // The file as a whole still reads successfully; the damage costs one object, not the
        // import.
        ASSERT_EQ(ReadLegacyFile(file, File(48, records)), 1);
        CVxObjList& objects = file.GetActivePage()->m_objects;
        ASSERT_EQ(objects.GetCount(), 2);
        // With the count of 2, these checks show that the survivors are the two neighbours, in
        // their order, and that no half-filled object stands in for the dropped one.
        EXPECT_NE(Nth<CRectObj>(objects, 0), nullptr);
        EXPECT_NE(Nth<CFrameObj>(objects, 1), nullptr);
    }
}

} // namespace
