/*
 * Checks how picture objects are read, written and queried, above all how records of older schemas
 * become a VxLegacyImage block. Such records are built by hand: LegacyRecord makes the parts
 * around the name, OlderFile puts them behind a stored base record, and ReadAs loads the bytes
 * under a chosen schema. Further tests cover compressed pictures, the picture budget and the
 * replacement of old objects through the legacy picture factory, which is global and is reset
 * after each test. Commands, LBX attributes, geometry and the palette are checked on plain
 * objects.
 */
#include "vx/document/pictobj.h"

#include "docenv.h"
#include "vx/base/file.h"
#include "vx/document/lbxcodec.h"
#include "vx/document/picturebudget.h"
#include "vx/gdi/bmp.h"
#include "vx/object/archive.h"
#include "vx/object/memfile.h"
#include "vx/testing/testapp.h"
#include "vx/ui/cmdui.h"

#include <gtest/gtest.h>

#include <dlfcn.h>

#include <cstring>
#include <functional>
#include <vector>

// A picture kind as the picture module stores it (schema 42).
class R11aStoredPicture : public CImageObj {
    DECLARE_SERIAL(R11aStoredPicture)
public:
    // The 1000 added to the kind tells a real call from the initial 0, even for kind 0.
    int TakeLegacyImage(const VxLegacyImage& block) override
    {
        taken = block.kind + 1000;
        return 1;
    }
    int taken = 0;
};
IMPLEMENT_SERIAL(R11aStoredPicture, CImageObj, VERSIONABLE_SCHEMA | 42)

namespace {

// Bytes of an older picture record (after the base record), built field by field.
struct LegacyBytes {
    std::vector<BYTE> b;
    void W16(unsigned v)
    {
        b.push_back(BYTE(v));
        b.push_back(BYTE(v >> 8));
    }
    // Low word first, and W16 puts the low byte first, as the archive does: 0x00FF00 becomes the
    // bytes 00 FF 00 00.
    void W32(unsigned v)
    {
        W16(v & 0xFFFF);
        W16(v >> 16);
    }
};

// The record's two parts around the name, which the archive writes in its own string form.
struct Legacy {
    std::vector<BYTE> head;
    std::vector<BYTE> tail;
};

// schema is signed because -1 stands for the form with the fewest fields; as an unsigned number it
// would pass both comparisons below and get the later fields. Schema 1 adds the text alignment,
// schema 2 also the effect, the brightness and thirty bytes of mono settings, among others.
Legacy LegacyRecord(int schema, const std::vector<BYTE>& picture, unsigned flags, unsigned penFlag = 1)
{
    Legacy out;
    LegacyBytes r;
    r.W16(7);
    r.W32(11);
    r.W32(12);
    r.W32(0x00FF00); // transparent colour
    r.W16(1);        // trimming
    r.W32(3);        // trim shape
    r.W16(penFlag);
    // Twelve different values, so a reader that is off by a field gets noticed: the trim
    // rectangle's left side must come out as 9, the ninth of them.
    for (int i = 0; i < 12; ++i)
        r.W32(unsigned(i + 1));
    r.W32(2); // clip art
    r.W32(unsigned(picture.size()));
    r.b.insert(r.b.end(), picture.begin(), picture.end());
    out.head = r.b;
    r.b.clear();
    r.W32(99);
    for (int i = 0; i < 8; ++i)
        r.b.push_back(0);
    r.W32(flags);
    if (schema >= 1)
        r.W32(10);
    if (schema >= 2) {
        r.W32(36213);
        r.W32(60);
        r.W32(70);
        for (int i = 0; i < 30; ++i)
            r.b.push_back(BYTE(i));
    }
    out.tail = r.b;
    return out;
}

// Stores the base record, then the older picture bytes, under the schema s (a class per schema).
std::vector<BYTE> OlderFile(const CVxObj& base, const Legacy& record)
{
    CMemFile file;
    {
        CArchive ar(&file, CArchive::store);
        // The qualified call stores just the CVxObj part, whatever the object's real class, and no
        // class header. The picture fields follow directly.
        const_cast<CVxObj&>(base).CVxObj::Serialize(ar);
        ar.Write(record.head.data(), UINT(record.head.size()));
        ar << CString(u"C:\\pics\\a.bmp");
        ar.Write(record.tail.data(), UINT(record.tail.size()));
        ar.Close();
    }
    const std::size_t n = std::size_t(file.GetLength());
    // The archive was closed above to flush its buffer, and the length is read before Detach,
    // which empties the file and hands its block to this function to free.
    BYTE* p = file.Detach();
    std::vector<BYTE> out(p, p + n);
    free(p);
    return out;
}

void ReadAs(CImageObj& obj, std::vector<BYTE> bytes, UINT schema)
{
    // The file reads straight from bytes, which must outlive it. Serialize is called without
    // ReadObject, so no class header supplies the schema and it is set by hand.
    CMemFile file(bytes.data(), UINT(bytes.size()));
    CArchive ar(&file, CArchive::load);
    ar.SetObjectSchema(schema);
    obj.Serialize(ar);
}

class R11aPictObj : public ::testing::Test {
protected:
    void SetUp() override
    {
        vx::EnsureTestApplication();
        doctest::Prepare();
    }
    // A factory may capture a test's locals by reference, so it must not outlive the test.
    void TearDown() override { vx::SetLegacyPictureFactory(nullptr); }
};

TEST_F(R11aPictObj, CurrentRecordRoundTrips)
{
    R11aStoredPicture pic;
    pic.m_rect = RECT{1, 2, 30, 40};
    pic.m_originalName = u"/home/u/kép.png";
    pic.m_alignInText = 7;
    CMemFile file;
    {
        CArchive ar(&file, CArchive::store);
        ar.WriteObject(&pic);
        ar.Close();
    }
    file.SeekToBegin();
    CArchive ar(&file, CArchive::load);
    CObject* read = ar.ReadObject(RUNTIME_CLASS(CImageObj));
    ASSERT_NE(read, nullptr);
    auto* back = static_cast<R11aStoredPicture*>(read);
    EXPECT_EQ(std::u16string(back->m_originalName.GetString()), u"/home/u/kép.png");
    EXPECT_EQ(back->m_alignInText, 7);
    EXPECT_TRUE(EqualRect(&back->m_rect, &pic.m_rect));
    EXPECT_FALSE(back->m_legacyImage.loaded);
    delete back;
}

TEST_F(R11aPictObj, OlderRecordsBySchema)
{
    CVxObj base(RECT{0, 0, 100, 100});
    base.m_logPen.lopnWidth = POINT{7, 9};
    base.m_ropMode = 4;
    const std::vector<BYTE> picture = {'B', 'M', 1, 2, 3};
    // The same base and flags under three schemas show where each value comes from. Without a
    // field of their own, brightness becomes 50 and alignment 1; with one, they are the stored 60
    // and 10. Only schema 2 keeps the base pen width of 7 and takes the effect number as stored.
    struct Case {
        UINT schema;
        int penX, brightness, effect, photo, transparent, align;
    } cases[] = {
        {UINT(-1), 3, 50, VX_IMAGE_EFFECT_INVERT, 4, 0, 1},
        {1, 3, 50, VX_IMAGE_EFFECT_INVERT, 4, 0, 10},
        {2, 7, 60, 36213, 5, 1, 10},
    };
    for (const Case& c : cases) {
        const int s = int(c.schema);
        CImageObj obj;
        ReadAs(obj, OlderFile(base, LegacyRecord(s, picture, 0x51)), c.schema);
        const VxLegacyImage& b = obj.m_legacyImage;
        EXPECT_EQ(b.loaded, 1);
        EXPECT_EQ(obj.m_logPen.lopnWidth.x, c.penX) << s;
        EXPECT_EQ(b.brightness, c.brightness) << s;
        EXPECT_EQ(b.effect, c.effect) << s;
        EXPECT_EQ(b.photoIndex, c.photo) << s;
        EXPECT_EQ(b.transparent, c.transparent) << s;
        EXPECT_EQ(obj.m_alignInText, c.align) << s;
        EXPECT_EQ(b.transparentColor, 0x00FF00u);
        EXPECT_EQ(b.kind, 2);
        EXPECT_EQ(b.trimRect.left, 9);
        EXPECT_EQ(obj.m_logBrush.lbStyle, 1u);
        ASSERT_EQ(b.dibSize, picture.size());
        EXPECT_EQ(std::vector<BYTE>(b.dib, b.dib + b.dibSize), picture);
        EXPECT_EQ(std::u16string(obj.m_originalName.GetString()), u"C:\\pics\\a.bmp");
        if (s == 2) {
            EXPECT_EQ(b.monoSettings[29], 29);
        }
    }
    CImageObj empty;
    ReadAs(empty, OlderFile(base, LegacyRecord(2, {}, 0, 0)), 2);
    EXPECT_EQ(empty.m_legacyImage.dibSize, 0u);
    EXPECT_EQ(empty.m_logPen.lopnStyle, 5u); // no outline
}

TEST_F(R11aPictObj, DamagedOlderRecordsStopReading)
{
    CVxObj base;
    // The bytes are a well-formed schema 2 record, so the schema number alone causes the refusal,
    // right beside the accepted 2 and 42 as well as below zero.
    for (UINT schema : {3u, 41u, 43u, UINT(-5)}) {
        CImageObj obj;
        try {
            ReadAs(obj, OlderFile(base, LegacyRecord(2, {}, 0)), schema);
            ADD_FAILURE() << schema;
        } catch (CArchiveException& e) {
            EXPECT_EQ(e.m_cause, CArchiveException::badSchema);
        }
    }
    // A picture count far beyond the record.
    Legacy rec = LegacyRecord(2, {}, 0);
    // Bytes in front of the picture size, in the order LegacyRecord writes them, 74 in all; a
    // change there must be followed here. The size is stored low byte first, so index 77 is its
    // top byte, and 0x0F there turns 0 into 0x0F000000, over 250 million bytes.
    const std::size_t countAt = 2 + 12 + 2 + 4 + 2 + 48 + 4;
    rec.head[countAt + 3] = 0x0F;
    CImageObj obj;
    EXPECT_THROW(ReadAs(obj, OlderFile(base, rec), 2), CArchiveException);
}

// The compressed container of the program's library.
std::vector<BYTE> Compress(const std::vector<BYTE>& data)
{
    // The functions are looked up at run time. An empty result means that the library or the
    // function was not found or the call failed. The output buffer goes back through the library's
    // own release function once it is copied.
    void* h = dlopen((vx::ProgramFolder() + "/libVxImageIn.so").c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!h)
        return {};
    auto compress = reinterpret_cast<int (*)(const void*, unsigned, void**, int*)>(dlsym(h, "ZlibCompress"));
    auto release = reinterpret_cast<void (*)(void*)>(dlsym(h, "ImgImportFree"));
    void* out = nullptr;
    int n = 0;
    std::vector<BYTE> result;
    if (compress && compress(data.data(), unsigned(data.size()), &out, &n) == 1) {
        result.assign(static_cast<BYTE*>(out), static_cast<BYTE*>(out) + n);
        release(out);
    }
    return result;
}

TEST_F(R11aPictObj, CompressedPicturesAreUnpacked)
{
    QImage img(3, 2, QImage::Format_RGB32);
    img.fill(qRgb(0, 0, 255));
    img.setPixel(0, 0, qRgb(255, 0, 0));
    const std::vector<BYTE> bmp = vx::Dib::FromImage(img, 24).ToBmpFile();
    const std::vector<BYTE> jpeg = vx::EncodeImage(vx::Dib::FromImage(img, 24), vx::ImageFormat::Jpeg, 100);
    const std::vector<BYTE> packedBmp = Compress(bmp);
    const std::vector<BYTE> packedJpeg = Compress(jpeg);
    ASSERT_FALSE(packedBmp.empty()) << "the compressed-buffer library was not found";
    CVxObj base;
    {
        CImageObj obj;
        ReadAs(obj, OlderFile(base, LegacyRecord(2, packedBmp, 0)), 2);
        ASSERT_EQ(obj.m_legacyImage.dibSize, bmp.size());
        EXPECT_EQ(std::vector<BYTE>(obj.m_legacyImage.dib, obj.m_legacyImage.dib + bmp.size()), bmp);
        EXPECT_EQ(obj.m_legacyImage.fileData, nullptr);
    }
    {
        // A JPEG is kept as it is and decoded into a picture turned by the object's angle.
        CVxObj turned;
        // The angle travels in the base record. The 3 x 2 picture comes out 2 wide and 3 high,
        // while the JPEG bytes stay as stored, and the kind becomes 0 although the record says 2.
        turned.m_angle = 90;
        CImageObj obj;
        ReadAs(obj, OlderFile(turned, LegacyRecord(2, packedJpeg, 0)), 2);
        const VxLegacyImage& b = obj.m_legacyImage;
        ASSERT_EQ(b.fileDataSize, jpeg.size());
        EXPECT_EQ(std::memcmp(b.fileData, jpeg.data(), jpeg.size()), 0);
        EXPECT_EQ(b.kind, 0);
        vx::Dib dib;
        ASSERT_EQ(dib.ReadBmpFile(b.dib, b.dibSize), vx::DibError::None);
        EXPECT_EQ(dib.Width(), 2);
        EXPECT_EQ(dib.Height(), 3);
    }
    {
        std::vector<BYTE> broken = packedBmp;
        // Four bytes short, the data cannot be unpacked: the object gets no picture but still
        // counts as loaded, and no exception is thrown.
        broken.resize(broken.size() - 4);
        CImageObj obj;
        ReadAs(obj, OlderFile(base, LegacyRecord(2, broken, 0)), 2);
        EXPECT_EQ(obj.m_legacyImage.dib, nullptr);
        EXPECT_EQ(obj.m_legacyImage.loaded, 1);
    }
}

// The JPEG of an older record decodes within the picture budget of the label being read; one
// beyond what is left stays undecoded, as a JPEG that cannot be read does.
TEST_F(R11aPictObj, OlderJpegBeyondThePictureBudgetStaysUndecoded)
{
    QImage img(3, 2, QImage::Format_RGB32);
    img.fill(qRgb(0, 0, 255));
    const std::vector<BYTE> packedJpeg =
        Compress(vx::EncodeImage(vx::Dib::FromImage(img, 24), vx::ImageFormat::Jpeg, 100));
    ASSERT_FALSE(packedJpeg.empty()) << "the compressed-buffer library was not found";
    CVxObj base;
    // 24 bits, rows of 9 bytes padded to 12; the same as its cost, 3 x 2 pixels at 4 bytes.
    const std::uint64_t rows = 2 * 12;
    for (const std::uint64_t budget : {rows - 1, rows}) {
        // Each round has its own budget. With 23 bytes the decoding is refused and nothing is
        // charged, so 23 are left; with 24 it just fits and 0 are left. The JPEG bytes are kept
        // both times.
        vx::PictureBudgetScope scope(budget);
        CImageObj obj;
        ReadAs(obj, OlderFile(base, LegacyRecord(2, packedJpeg, 0)), 2);
        const VxLegacyImage& b = obj.m_legacyImage;
        EXPECT_NE(b.fileData, nullptr) << budget;
        if (budget < rows) {
            EXPECT_EQ(b.dib, nullptr);
            EXPECT_EQ(vx::PictureBytesLeft(), budget);
        } else {
            vx::Dib dib;
            ASSERT_EQ(dib.ReadBmpFile(b.dib, b.dibSize), vx::DibError::None);
            EXPECT_EQ(dib.Bits().size(), rows);
            EXPECT_EQ(vx::PictureBytesLeft(), 0u);
        }
    }
}

TEST_F(R11aPictObj, OlderObjectsAreReplacedWhenAsked)
{
    int made = 0;
    vx::SetLegacyPictureFactory([&](int kind) -> CImageObj* {
        ++made;
        auto* p = new R11aStoredPicture;
        p->m_alignInText = kind;
        return p;
    });
    CVxObj* slot = new CImageObj;
    EXPECT_EQ(slot->QueryState(VxQuery::ConvertLegacy, LPARAM(&slot)), 1);
    EXPECT_EQ(made, 0); // nothing loaded: stays
    auto* old = static_cast<CImageObj*>(slot);
    old->m_legacyImage.loaded = 1;
    old->m_legacyImage.kind = 2;
    old->m_angle = 90;
    old->m_originalName = u"x.bmp";
    // slot is passed by address so that the pointer can be exchanged. The factory gets kind 2, and
    // the new object receives the block (2 + 1000 = 1002), the angle and the name. old must not be
    // used from here on.
    EXPECT_EQ(slot->QueryState(VxQuery::ConvertLegacy, LPARAM(&slot)), 1);
    ASSERT_EQ(made, 1);
    auto* now = DYNAMIC_DOWNCAST(R11aStoredPicture, slot);
    ASSERT_NE(now, nullptr);
    EXPECT_EQ(now->taken, 1002);
    EXPECT_EQ(now->m_angle, 90);
    EXPECT_EQ(now->m_originalName, CString(u"x.bmp"));
    delete now;

    vx::SetLegacyPictureFactory([](int) -> CImageObj* { return nullptr; });
    CImageObj* kept = new CImageObj;
    kept->m_legacyImage.loaded = 1;
    CVxObj* s2 = kept;
    // The answer is 1 even when the factory makes nothing, so only the pointer tells whether the
    // object was replaced.
    EXPECT_EQ(s2->QueryState(VxQuery::ConvertLegacy, LPARAM(&s2)), 1);
    EXPECT_EQ(s2, kept);
    delete kept;
}

TEST_F(R11aPictObj, StateAnswersAndCommands)
{
    CImageObj obj(RECT{0, 0, 10, 10});
    obj.m_originalName = u"a.png";
    struct Case {
        VxQuery code;
        INT_PTR want;
    } cases[] = {{VxQuery::PasteFormat, 0}, {VxQuery::DrawRect, 0},        {VxQuery::FieldTypes, 0},
                 {VxQuery::EmptyRect, 0},   {VxQuery::PlaceholderKind, 0}, {VxQuery::Fillable, 0},
                 {VxQuery::IsPicture, 1},   {VxQuery::KeepsAspect, 1},     {VxQuery::AnchorEditable, 1},
                 {VxQuery::StyleKind, 85}};
    for (const Case& c : cases)
        EXPECT_EQ(obj.QueryState(c.code), c.want) << int(c.code);
    CString name;
    EXPECT_EQ(obj.QueryState(VxQuery::SourceName, 0, &name), 1);
    EXPECT_EQ(name, CString(u"a.png"));
    EXPECT_EQ(obj.HasStyle(UINT(-1)), 0u);
    EXPECT_FALSE(obj.EditProperties());

    // -1 means that Enable was not called, which separates a command left alone from a disabled
    // one.
    struct Probe : CCmdUI {
        int enabled = -1;
        void Enable(BOOL on) override { enabled = on ? 1 : 0; }
    };
    // The ids lie at the edges of the handled ranges: 36200 to 36204 and 36211 to 36217 are
    // disabled, while 36205, 36210 and 36218 are left alone.
    for (UINT id : {36200u, 36204u, 36205u, 36210u, 36211u, 36217u, 36218u}) {
        Probe ui;
        ui.m_nID = id;
        obj.OnCmdMsg(id, CN_UPDATE_COMMAND_UI, &ui, nullptr);
        const bool handled = (id <= 36204) || (id >= 36211 && id <= 36217);
        EXPECT_EQ(ui.enabled, handled ? 0 : -1) << id;
    }
}

TEST_F(R11aPictObj, LbxAttributes)
{
    CLbxFile file(nullptr);
    ASSERT_TRUE(file.CreateDomDocument(false));
    vx::XmlElement root = file.CreateLabelDocument(u"document");
    vx::XmlElement objects = file.CreateChildElement(u"objects", root);
    vx::XmlElement element = file.CreateChildElement(u"image:image", objects);
    CImageObj obj;
    obj.m_originalName = u"/home/u/a.png";
    obj.m_alignInText = 10;
    obj.XmlExchange(&file, element, TRUE);
    // A plain picture is not the image kind: its name is written whole.
    EXPECT_EQ(XmlGetAttrString(u"originalName", element, u""), CString(u"/home/u/a.png"));
    EXPECT_EQ(XmlGetAttrString(u"alignInText", element, u""), CString(u"ABSBOTTOM"));
    CImageObj back;
    back.XmlExchange(&file, element, FALSE);
    EXPECT_EQ(back.m_alignInText, 10);
    EXPECT_EQ(back.m_originalName, CString(u"/home/u/a.png"));
    vx::XmlElement bare = file.CreateChildElement(u"image:image", objects);
    // Reading overwrites: attributes the element lacks fall back to their defaults, so back loses
    // its 10 and its name instead of keeping them.
    back.XmlExchange(&file, bare, FALSE);
    EXPECT_EQ(back.m_alignInText, 1);
    EXPECT_TRUE(back.m_originalName.IsEmpty());
}

TEST_F(R11aPictObj, GeometryPaletteAndCropping)
{
    CImageObj obj(RECT{0, 0, 100, 50});
    EXPECT_FALSE(obj.SetAngle(0));
    // Width and height change places around the middle: the sides go from 0 and 100 to 25 and 75,
    // which leaves x centred on 50.
    ASSERT_TRUE(obj.SetAngle(90));
    EXPECT_EQ(obj.m_rect.right - obj.m_rect.left, 50);
    EXPECT_EQ(obj.m_rect.bottom - obj.m_rect.top, 100);
    EXPECT_EQ((obj.m_rect.left + obj.m_rect.right) / 2, 50);
    EXPECT_TRUE(obj.MoveBy(0, 0));
    EXPECT_EQ(obj.SetAlignInText(4), 1);

    CPalette& pal = GetPicturePalette();
    // A cube of 6 x 6 x 6 = 216 colours in steps of 51, blue changing fastest, then green, then
    // red, and eight more from index 216 on. Entry 215 is 5 x 36 + 5 x 6 + 5, so its red is 5 x 51
    // = 255.
    ASSERT_EQ(pal.GetEntryCount(), 224);
    PALETTEENTRY e[224];
    pal.GetPaletteEntries(0, 224, e);
    EXPECT_EQ(e[1].peBlue, 51);
    EXPECT_EQ(e[6].peGreen, 51);
    EXPECT_EQ(e[215].peRed, 255);
    EXPECT_EQ(e[216].peBlue, 128);
    EXPECT_EQ(e[223].peRed, 192);

    RECT out;
    // Maps the crop from the whole picture to the target. Across, 100 units become 200, so 25 and
    // 75 go to 10 + 50 = 60 and 10 + 150 = 160. Down, 100 become 50, so 50 and 100 go to 10 + 25 =
    // 35 and 10 + 50 = 60.
    CalcImageRect(out, RECT{0, 0, 100, 100}, RECT{10, 10, 210, 60}, RECT{25, 50, 75, 100});
    const RECT want{60, 35, 160, 60};
    EXPECT_TRUE(EqualRect(&out, &want));
    // A picture of width 0 gives no scale to divide by, so its rectangle comes back unchanged.
    CalcImageRect(out, RECT{5, 5, 5, 20}, RECT{0, 0, 1, 1}, RECT{1, 1, 2, 2});
    const RECT same{5, 5, 5, 20};
    EXPECT_TRUE(EqualRect(&out, &same));
    SIZE res;
    obj.GetPrinterResolution(res);
    EXPECT_EQ(res.cx, 360);
}

} // namespace
