// The picture in its file forms: the lbx element tree and member, the lbl record, the tdx
// section without a document, and the image record of the oldest files.
#include "bitmapobj_env.h"

#include "vx/base/fsutil.h"
#include "vx/document/lbxcodec.h"
#include "vx/document/legacyimport.h"
#include "vx/document/lbxfile.h"
#include "vx/document/lblfile.h"
#include "vx/document/tdxexport.h"
#include "vx/document/vxdoc.h"
#include "vx/gdi/bmp.h"
#include "vx/gdi/dib.h"
#include "vx/object/memfile.h"
#include "vx/objects/bitmapobj.h"

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <memory>

namespace {

using bmptest::PictureTest;

// Serialises the object into memory and returns the archive's bytes. The archive is closed before
// the file is measured, because bytes still in its buffer would be missing from the length and the
// copy.
std::vector<BYTE> Store(CObject* obj)
{
    CMemFile file;
    {
        CArchive ar(&file, CArchive::store);
        ar.WriteObject(obj);
        ar.Close();
    }
    std::vector<BYTE> bytes(std::size_t(file.GetLength()));
    file.SeekToBegin();
    file.Read(bytes.data(), UINT(bytes.size()));
    return bytes;
}

// Reads one object back from archive bytes. An object of another class is deleted here and gives
// null, so callers check the pointer first; an archive exception passes through to the caller.
std::unique_ptr<CBitmapObj> Load(const std::vector<BYTE>& bytes)
{
    CMemFile file;
    file.Write(bytes.data(), UINT(bytes.size()));
    file.SeekToBegin();
    CArchive ar(&file, CArchive::load);
    CObject* obj = ar.ReadObject(RUNTIME_CLASS(CVxObj));
    auto* picture = dynamic_cast<CBitmapObj*>(obj);
    if (!picture)
        delete obj;
    return std::unique_ptr<CBitmapObj>(picture);
}

// Copies the four bytes because the offset may be unaligned. The caller must ensure that at + 4
// lies within the vector.
DWORD Le32(const std::vector<BYTE>& v, std::size_t at)
{
    DWORD d = 0;
    std::memcpy(&d, v.data() + at, 4);
    return d;
}

// Gives the offset of the first match, or npos. The needle's length comes from strlen, so its
// closing zero is not part of the search.
std::size_t Find(const std::vector<BYTE>& hay, const char* needle)
{
    const auto it = std::search(hay.begin(), hay.end(), needle, needle + std::strlen(needle));
    return it == hay.end() ? std::string::npos : std::size_t(it - hay.begin());
}

// Encodes a red ramp that steps by 20 a column and wraps past 255: column 13 would be 260 and
// becomes 4. JPEG is lossy, so the tests compare the encoded bytes and the decoded size, not the
// pixels.
std::vector<BYTE> Jpeg(int w, int h)
{
    vx::Dib dib;
    dib.Create(w, h, 24);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            dib.Row(y)[3 * x + 2] = BYTE(x * 20);
    return vx::EncodeImage(dib, vx::ImageFormat::Jpeg, 90);
}

// One picture element written into a fresh lbx file object.
class LbxElement {
public:
    LbxElement() : file(nullptr)
    {
        file.CreateDomDocument(false);
        root = file.CreateLabelDocument(u"document");
        element = file.CreateChildElement(u"image:image", root);
    }
    // Looks below the style element that storing a picture creates. A null name gives the style
    // element itself, which is how the attributes sitting directly on it are reached; without a
    // style the result is empty.
    vx::XmlElement Child(const char16_t* name)
    {
        vx::XmlElement style = XmlGetChildElement(element, u"image:imageStyle", 0);
        return style && name ? XmlGetChildElement(style, name, 0) : style;
    }
    // The "?" default makes a missing attribute fail a comparison visibly instead of looking like
    // an empty value.
    CString Attr(const char16_t* child, const char16_t* name) { return XmlGetAttrString(name, Child(child), u"?"); }
    CLbxFile file;
    vx::XmlElement root;
    vx::XmlElement element;
};

// Stores a picture into an element, checks the written text, then loads the same element into a
// fresh picture. Both directions share one file object, so the image member is read from where the
// store put it and no packed file is involved.
TEST_F(PictureTest, LbxAttributesAndTheirKeywords)
{
    CBitmapObj picture(RECT{0, 0, 1000, 500});
    picture.m_image = bmptest::Solid(200, 100, RGB(10, 20, 30));
    picture.m_effect = 36212;
    picture.m_trimming = 1;
    picture.m_trimShape = 7;
    picture.m_trimRect = RECT{125, 10, 175, 60};
    picture.m_orgRect = RECT{100, 200, 1100, 700};
    picture.m_transparent = 1;
    picture.m_transparentColor = RGB(0x12, 0x34, 0x56);
    picture.m_mono.operationKind = MONO_EDGE;
    picture.m_mono.weightRed = 5;
    picture.m_firstMerge = 0;
    LbxElement lbx;
    ASSERT_TRUE(picture.XmlExchange(&lbx.file, lbx.element, TRUE));
    // The effect keywords follow the command ids: monochrome is written "GLAYSCALE".
    EXPECT_EQ(lbx.Attr(u"image:effect", u"effect"), CString(u"GLAYSCALE"));
    // Crop edges are pixels written as lengths: pixel 125 is "12.5pt".
    EXPECT_EQ(lbx.Attr(u"image:trimming", u"trimOrgX"), CString(u"12.5pt"));
    // Ten units make a point: the crop is 175 - 125 = 50 wide, so "5pt", and the original position
    // is 1100 - 100 = 1000 wide, so "100pt".
    EXPECT_EQ(lbx.Attr(u"image:trimming", u"trimOrgWidth"), CString(u"5pt"));
    EXPECT_EQ(lbx.Attr(u"image:trimming", u"shape"), CString(u"HEART"));
    EXPECT_EQ(lbx.Attr(u"image:orgPos", u"width"), CString(u"100pt"));
    // The text runs red, green, blue, although a COLORREF holds red in its lowest byte.
    EXPECT_EQ(lbx.Attr(u"image:transparent", u"color"), CString(u"#123456"));
    EXPECT_EQ(lbx.Attr(u"image:mono", u"operationKind"), CString(u"EDGE"));
    EXPECT_EQ(lbx.Attr(u"image:mono", u"rgbconvProportionRed"), CString(u"5"));
    EXPECT_EQ(XmlGetAttrString(u"firstMerge", lbx.Child(nullptr), u"?"), CString(u"false"));
    const CString member = XmlGetAttrString(u"fileName", lbx.Child(nullptr), u"");
    EXPECT_EQ(member.Right(4), CString(u".bmp"));

    CBitmapObj back;
    ASSERT_TRUE(back.XmlExchange(&lbx.file, lbx.element, FALSE));
    EXPECT_EQ(back.m_effect, 36212);
    EXPECT_EQ(back.m_trimShape, 7);
    EXPECT_TRUE(EqualRect(&back.m_trimRect, &picture.m_trimRect));
    EXPECT_TRUE(EqualRect(&back.m_orgRect, &picture.m_orgRect));
    EXPECT_EQ(back.m_transparentColor, picture.m_transparentColor);
    EXPECT_EQ(back.m_mono.operationKind, MONO_EDGE);
    EXPECT_EQ(back.m_mono.weightRed, 5);
    EXPECT_EQ(back.m_firstMerge, 0);
    EXPECT_EQ(back.m_image, picture.m_image);
}

// Stores the same turned picture for each version and changes only the version seen by the load.
// At 1.0 the 20 x 10 bitmap comes back unturned at angle 0; at 1.1 it comes back 10 wide at angle
// 90. The source bytes stay unturned in both cases.
TEST_F(PictureTest, LbxBitmapIsTurnedOnlyFromVersionOnePointOne)
{
    for (const char16_t* version : {u"1.0", u"1.1"}) {
        LbxElement lbx;
        CBitmapObj picture(RECT{0, 0, 200, 100});
        picture.m_image = bmptest::Solid(20, 10, RGB(0, 0, 90));
        picture.m_sourceBytes = picture.m_image; // saved unturned
        ASSERT_TRUE(picture.SetAngle(90));
        ASSERT_TRUE(picture.XmlExchange(&lbx.file, lbx.element, TRUE));
        // Set after the store, so the written element does not depend on it and any difference
        // comes from reading.
        lbx.file.m_formatVersion = version;
        CBitmapObj back;
        ASSERT_TRUE(back.XmlExchange(&lbx.file, lbx.element, FALSE));
        const bool turned = CString(version) == CString(u"1.1");
        EXPECT_EQ(back.m_angle, turned ? 90 : 0);
        EXPECT_EQ(bmptest::SizeOf(back.m_image).cx, turned ? 10 : 20);
        EXPECT_EQ(back.m_sourceBytes, picture.m_sourceBytes);
    }
}

// Builds the mono element by hand with its kind alone, so the other settings come from the
// reader's defaults. Red gets 11 and blue 30, the reverse of the usual luminance weights of 30, 59
// and 11; files without weights depend on this order.
TEST_F(PictureTest, LbxMonoWithoutWeightsReadsTheSwappedWeights)
{
    LbxElement lbx;
    vx::XmlElement style = lbx.file.CreateChildElement(u"image:imageStyle", lbx.element);
    vx::XmlElement mono = lbx.file.CreateChildElement(u"image:mono", style);
    XmlSetAttrString(u"operationKind", u"BINARY", mono);
    CBitmapObj back;
    // A value other than zero beforehand, so that the zero expected below proves the load resets
    // the field.
    back.m_mono.reserved = 0xFFFFFFFF;
    ASSERT_TRUE(back.XmlExchange(&lbx.file, lbx.element, FALSE));
    EXPECT_EQ(back.m_mono.operationKind, MONO_BINARY);
    EXPECT_EQ(back.m_mono.weightRed, 11);
    EXPECT_EQ(back.m_mono.weightGreen, 59);
    EXPECT_EQ(back.m_mono.weightBlue, 30);
    EXPECT_EQ(back.m_mono.ditherKind, 1);
    EXPECT_EQ(back.m_mono.threshold, 128);
    EXPECT_EQ(back.m_mono.reserved, 0u);
    // The missing elements leave their fields alone; no member, no picture.
    EXPECT_EQ(back.m_effect, 36211);
    EXPECT_TRUE(back.m_image.empty());
}

TEST_F(PictureTest, LbxMemberThatIsNoPictureLeavesTheRestRead)
{
    // Two kinds of bad member: one without the BMP signature, and one that has it but ends inside
    // the file header.
    for (const char* content : {"not a picture at all", "BM\x10\0\0\0 cut"}) {
        LbxElement lbx;
        CBitmapObj picture(RECT{0, 0, 100, 100});
        picture.m_image = bmptest::Solid(4, 4, 0);
        picture.m_effect = 36215;
        ASSERT_TRUE(picture.XmlExchange(&lbx.file, lbx.element, TRUE));
        const CString member = XmlGetAttrString(u"fileName", lbx.Child(nullptr), u"");
        const CString path = lbx.file.ResolveMemberPath(member);
        ASSERT_FALSE(path.IsEmpty());
        // Overwrites the member the store has just made, so the element still names an existing
        // file. strlen stops at the first zero, so the second content is four bytes: "BM", 0x10
        // and the zero added by the + 1.
        bmptest::WriteFile(vx::NativePath(path.Str()), std::vector<BYTE>(content, content + std::strlen(content) + 1));
        CBitmapObj back;
        ASSERT_TRUE(back.XmlExchange(&lbx.file, lbx.element, FALSE));
        EXPECT_TRUE(back.m_image.empty()) << content;
        EXPECT_TRUE(back.m_sourceBytes.empty()) << content;
        EXPECT_EQ(back.m_effect, 36215) << content;
    }
    // A member name that leaves the work folder is not followed.
    LbxElement lbx;
    vx::XmlElement style = lbx.file.CreateChildElement(u"image:imageStyle", lbx.element);
    XmlSetAttrString(u"fileName", u"../../etc/passwd", style);
    CBitmapObj back;
    ASSERT_TRUE(back.XmlExchange(&lbx.file, lbx.element, FALSE));
    EXPECT_TRUE(back.m_image.empty());
}

// Sends a JPEG through both document formats. The decoded bitmap is in m_image and the file's own
// bytes are in m_sourceBytes; comparing the latter exactly shows that saving does not encode the
// picture again, which would lose quality each time.
TEST_F(PictureTest, JpegBytesSurviveLbxAndLbl)
{
    const std::vector<BYTE> jpeg = Jpeg(16, 8);
    bmptest::WriteFile(dir / "photo.jpg", jpeg);
    for (const char* name : {"photo.lbx", "photo.lbl"}) {
        CVxDoc doc;
        auto* picture = new CBitmapObj(RECT{0, 0, 100, 100});
        ASSERT_TRUE(picture->LoadFromFile(CString(vx::FromUtf8(dir / "photo.jpg").c_str()), FALSE, FALSE));
        EXPECT_EQ(picture->m_sourceBytes, jpeg);
        EXPECT_EQ(bmptest::SizeOf(picture->m_image).cx, 16);
        picture->m_document = &doc;
        doc.GetObjectList()->AddTail(picture);
        UINT id = 0;
        const CString path(vx::FromUtf8(dir / name).c_str());
        const bool lbx = std::string(name).find(".lbx") != std::string::npos;
        ASSERT_TRUE(lbx ? LbxSaveDocument(&doc, path, nullptr, 0, &id) : LblSaveDocument(doc, path, nullptr, 0, &id));
        CVxDoc back;
        ASSERT_TRUE(lbx ? LbxLoadDocument(&back, path, nullptr, &id) : LblLoadDocument(back, path, nullptr, &id));
        ASSERT_EQ(back.GetObjectList()->GetCount(), 1);
        auto* read = dynamic_cast<CBitmapObj*>(back.GetObjectList()->GetHead());
        ASSERT_NE(read, nullptr);
        EXPECT_EQ(read->m_sourceBytes, jpeg) << name;
        EXPECT_EQ(bmptest::SizeOf(read->m_image).cx, 16) << name;
        if (lbx) {
            // The member carries the extension of the kind its bytes are.
            const std::string label = bmptest::ReadFile(dir / name);
            EXPECT_NE(label.find("Object"), std::string::npos);
            EXPECT_NE(label.find(".jpg"), std::string::npos);
        }
    }
}

// Compares the stored record with rows built by hand, using the "ZLCWSF01" tag as anchor. The rows
// before it are matched backwards from the tag, and those after it start at mark + n, because n
// counts from the tag and not from the length field. A changed width or order of any field breaks
// this test and the reading of existing files.
TEST_F(PictureTest, LblRecordIsByteExact)
{
    CBitmapObj picture(RECT{0, 0, 100, 100});
    picture.m_image = bmptest::Solid(30, 20, RGB(1, 2, 3));
    picture.m_transparentColor = 0x00A0B0C0;
    picture.m_trimming = 1;
    picture.m_trimShape = 3;
    picture.m_orgRect = RECT{-5, 6, 700, 800};
    picture.m_trimRect = RECT{1, 2, 29, 19};
    picture.m_transparent = 1;
    picture.m_photoIndex = 7;
    picture.m_effect = 36216;
    picture.m_brightness = 95;
    picture.m_contrast = 10;
    picture.m_firstMerge = 0;
    picture.m_mono.gamma = 123;
    const std::vector<BYTE> stored = Store(&picture);
    const std::size_t mark = Find(stored, "ZLCWSF01");
    ASSERT_NE(mark, std::string::npos);
    // Row 9: the length, "ZLCWSF01", a zero, the picture's length, a zlib stream of level 6.
    const DWORD n = Le32(stored, mark - 4);
    EXPECT_EQ(stored[mark + 8], 0);
    EXPECT_EQ(Le32(stored, mark + 9), DWORD(picture.m_image.size()));
    EXPECT_EQ(stored[mark + 13], 0x78);
    EXPECT_EQ(stored[mark + 14], 0x9C);
    // Rows 1 to 8 before it.
    std::vector<BYTE> head;
    auto put16 = [&](unsigned v) {
        head.push_back(BYTE(v));
        head.push_back(BYTE(v >> 8));
    };
    auto put32 = [&](DWORD v) {
        put16(v & 0xFFFF);
        put16(v >> 16);
    };
    put16(1);
    put32(0x00A0B0C0);
    put16(1);
    put32(3);
    put16(1);
    // Signed edges are stored as 32-bit two's complement: -5 becomes the bytes FB FF FF FF.
    for (LONG v : {-5, 6, 700, 800})
        put32(DWORD(v));
    put16(0);
    for (LONG v : {1, 2, 29, 19})
        put32(DWORD(v));
    put32(n);
    // Keeps mark - head.size() below from wrapping around when the record starts too late for all
    // the rows.
    ASSERT_GE(mark, head.size());
    EXPECT_EQ(std::vector<BYTE>(stored.begin() + long(mark - head.size()), stored.begin() + long(mark)), head);
    // Rows 10 to 15 after it: transparent | photo index << 4, effect, brightness, contrast,
    // first merge, the 30 bytes of the conversion settings.
    std::vector<BYTE> tail;
    // put16 and put32 append to head by reference, so the empty vector is swapped in and head now
    // collects the rows after the container.
    head.swap(tail);
    // Two fields share one number: 1 | (7 << 4) is 113, and reading must split it again into the
    // flag 1 and the index 7.
    put32(1 | (7 << 4));
    put32(36216);
    put32(95);
    put32(10);
    put16(0);
    // The settings are stored as the raw first 30 bytes of the structure, so reordering or
    // resizing its fields changes the file format.
    const BYTE* mono = reinterpret_cast<const BYTE*>(&picture.m_mono);
    head.insert(head.end(), mono, mono + 30);
    // Also proves that nothing follows the last row.
    ASSERT_EQ(stored.size(), mark + n + head.size());
    EXPECT_EQ(std::vector<BYTE>(stored.begin() + long(mark + n), stored.end()), head);

    std::unique_ptr<CBitmapObj> back = Load(stored);
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(back->m_image, picture.m_image);
    EXPECT_EQ(back->m_photoIndex, 7);
    EXPECT_EQ(back->m_transparent, 1);
    EXPECT_EQ(back->m_effect, 36216);
    EXPECT_EQ(back->m_mono.gamma, 123);
    EXPECT_EQ(back->m_logBrush.lbStyle, 1u);
    EXPECT_TRUE(EqualRect(&back->m_orgRect, &picture.m_orgRect));
    EXPECT_TRUE(EqualRect(&back->m_trimRect, &picture.m_trimRect));
}

// Unlike the lbx element, this record stores the turned bitmap and no angle to go with it: a 20 x
// 10 picture turned by 90 comes back as 10 x 20 at angle 0. Restoring an angle on load would turn
// it a second time.
TEST_F(PictureTest, LblTurnedBitmapReadsBackTurnedAtAngleZero)
{
    CBitmapObj picture(RECT{0, 0, 200, 100});
    picture.m_image = bmptest::Solid(20, 10, RGB(0, 128, 0));
    ASSERT_TRUE(picture.SetAngle(90));
    ASSERT_EQ(bmptest::SizeOf(picture.m_image).cx, 10);
    std::unique_ptr<CBitmapObj> back = Load(Store(&picture));
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(back->m_angle, 0);
    EXPECT_EQ(bmptest::SizeOf(back->m_image).cx, 10);
    EXPECT_EQ(bmptest::SizeOf(back->m_image).cy, 20);
}

// Swaps the container row for other bytes and checks that the fields after it still load. The
// reader has to move on by the row's stored length, whatever it makes of the contents.
TEST_F(PictureTest, LblPictureWithoutContainerOrWithABadOneStaysInStep)
{
    CBitmapObj picture(RECT{0, 0, 100, 100});
    picture.m_image = bmptest::Solid(6, 4, RGB(7, 8, 9));
    picture.m_effect = 36213;
    picture.m_mono.gamma = 77;
    const std::vector<BYTE> stored = Store(&picture);
    const std::size_t mark = Find(stored, "ZLCWSF01");
    ASSERT_NE(mark, std::string::npos);
    const DWORD n = Le32(stored, mark - 4);
    // Rebuilds the record around a new row: everything before the old length, the new length, the
    // row, then everything from mark + n on. The length is written anew because a stale one would
    // shift all later fields.
    auto replaced = [&](const std::vector<BYTE>& row) {
        std::vector<BYTE> out(stored.begin(), stored.begin() + long(mark - 4));
        const DWORD len = DWORD(row.size());
        out.insert(out.end(), reinterpret_cast<const BYTE*>(&len), reinterpret_cast<const BYTE*>(&len) + 4);
        out.insert(out.end(), row.begin(), row.end());
        out.insert(out.end(), stored.begin() + long(mark + n), stored.end());
        return out;
    };
    // Plain bytes are the picture as they are.
    std::unique_ptr<CBitmapObj> plain = Load(replaced(picture.m_image));
    ASSERT_NE(plain, nullptr);
    EXPECT_EQ(plain->m_image, picture.m_image);
    EXPECT_EQ(plain->m_effect, 36213);
    // A container whose stream lies about its length: no picture, the rows after it still read.
    std::vector<BYTE> lying(stored.begin() + long(mark), stored.begin() + long(mark + n));
    // Bytes 9 and 10 are the low half of the picture's unpacked length. It now claims at least
    // 65535 bytes, while the stream unpacks to a 6 x 4 bitmap of under 200.
    lying[9] = 0xFF;
    lying[10] = 0xFF;
    std::unique_ptr<CBitmapObj> bad = Load(replaced(lying));
    ASSERT_NE(bad, nullptr);
    EXPECT_TRUE(bad->m_image.empty());
    EXPECT_EQ(bad->m_effect, 36213);
    EXPECT_EQ(bad->m_mono.gamma, 77);
    // A record cut short is an archive error.
    EXPECT_THROW(Load(std::vector<BYTE>(stored.begin(), stored.end() - 10)), CArchiveException);
}

// The image record of the oldest files: crop x and y, the bits' length m, a BITMAPINFOHEADER
// with two colours (48 bytes), the bits.
std::vector<BYTE> LegacyRecord(const std::vector<BYTE>& oneBit, DWORD claimed, std::size_t extra = 0)
{
    // The crop x of 2 sits at offset 4, the crop y of 1 at 6 and the claimed length at 8. The
    // BMP's 14-byte file header is skipped, since the record starts at the info header. The claim
    // is independent of the real bits, which lets a test make the two disagree; extra adds zero
    // bytes at the end.
    std::vector<BYTE> r(12, 0);
    r[4] = 2;
    r[6] = 1;
    std::memcpy(r.data() + 8, &claimed, 4);
    r.insert(r.end(), oneBit.begin() + 14, oneBit.end());
    r.resize(r.size() + extra);
    return r;
}

TEST_F(PictureTest, LegacyImageRecordMustHoldItsBits)
{
    const std::vector<BYTE> mono = bmptest::OneBit(16, 4);
    // 62 is the 14-byte file header, the 40-byte info header and two colours of 4 bytes. The 16 x
    // 4 image has rows of 2 bytes padded to 4, so m is 16 and the record 76 bytes long.
    const DWORD m = DWORD(mono.size() - 62);
    {
        CBitmapObj p(RECT{0, 0, 160, 40});
        const std::vector<BYTE> r = LegacyRecord(mono, m);
        ASSERT_EQ(r.size(), 60u + m); // 60 + m = n: it holds
        ASSERT_TRUE(p.ReadLegacyImageRecord(r.data(), r.size(), TRUE, RECT{0, 0, 8, 2}));
        EXPECT_EQ(bmptest::SizeOf(p.m_image).cx, 16);
        EXPECT_EQ(p.m_trimming, 1);
        const RECT crop{2, 1, 10, 3};
        EXPECT_TRUE(EqualRect(&p.m_trimRect, &crop));
        // The crop fills the frame: the whole picture lies around it.
        const RECT whole{-39, -19, 280, 60};
        EXPECT_TRUE(EqualRect(&p.m_orgRect, &whole));
    }
    // The first claim is one byte too long. The other two guard against 32-bit wrap-around:
    // 0xFFFFFFF0 + 60 would come to 44 and 0xFFFFFFFF + 60 to 59, both less than the 76 bytes
    // present, so the sum must not be formed in a DWORD.
    for (DWORD claimed : {m + 1, DWORD(0xFFFFFFF0u), DWORD(0xFFFFFFFFu)}) {
        CBitmapObj p(RECT{0, 0, 160, 40});
        const std::vector<BYTE> r = LegacyRecord(mono, claimed);
        EXPECT_FALSE(p.ReadLegacyImageRecord(r.data(), r.size(), FALSE, RECT{})) << claimed;
        EXPECT_TRUE(p.m_image.empty()) << claimed;
    }
    CBitmapObj p;
    // One byte less than the fixed 60-byte part. The buffer itself is longer, so it is the size
    // passed that must cause the refusal.
    EXPECT_FALSE(p.ReadLegacyImageRecord(mono.data(), 59, FALSE, RECT{}));
    // A crop past the picture is cut to it.
    CBitmapObj wide(RECT{0, 0, 160, 40});
    // Three spare bytes after the bits are accepted: the record may be longer than 60 + m, but not
    // shorter.
    const std::vector<BYTE> r = LegacyRecord(mono, m, 3);
    ASSERT_TRUE(wide.ReadLegacyImageRecord(r.data(), r.size(), TRUE, RECT{0, 0, 100, 100}));
    // The crop starts at 2, 1 and would reach 102 and 101; the picture ends at 16 and 4.
    EXPECT_EQ(wide.m_trimRect.right, 16);
    EXPECT_EQ(wide.m_trimRect.bottom, 4);
}

TEST_F(PictureTest, LegacyRecordTakesItsFrameAndPicture)
{
    // A layout header at 720 dots an inch: record units are model units.
    LegacyRecordHeader header;
    header.raw.assign(122, 0);
    const DWORD resolution = 720;
    std::memcpy(header.raw.data() + 106, &resolution, 4);
    const std::vector<BYTE> mono = bmptest::OneBit(16, 4);
    const std::vector<BYTE> image = LegacyRecord(mono, DWORD(mono.size() - 62));
    // The record is built in order: 8 leading bytes, the 24-byte common part with its rectangle at
    // offset 8, two 32-bit words of which the second is the image's length, then the image record.
    std::vector<BYTE> data(8, 0);
    std::vector<BYTE> common(24, 0);
    common[2] = 1; // trimming
    const std::int16_t rect[4] = {10, 20, 18, 22};
    std::memcpy(common.data() + 8, rect, sizeof rect);
    data.insert(data.end(), common.begin(), common.end());
    const DWORD words[2] = {0, DWORD(image.size())};
    data.insert(data.end(), reinterpret_cast<const BYTE*>(words), reinterpret_cast<const BYTE*>(words) + 8);
    data.insert(data.end(), image.begin(), image.end());
    CBitmapObj picture;
    // The answer is the number of bytes used, the 8 leading ones included: 8 + 24 + 8 + 76 = 116,
    // the whole of data. A caller can step to the next record by it.
    ASSERT_EQ(picture.ReadLegacy(data.data(), data.size(), header), int(24 + 16 + image.size()));
    const RECT frame{10, 20, 18, 22};
    EXPECT_TRUE(EqualRect(&picture.m_rect, &frame));
    EXPECT_EQ(picture.m_trimming, 1);
    // Crop x 2, y 1 and the record rectangle's 8 x 2.
    const RECT crop{2, 1, 10, 3};
    EXPECT_TRUE(EqualRect(&picture.m_trimRect, &crop));
    EXPECT_EQ(bmptest::SizeOf(picture.m_image).cx, 16);
    // Cut anywhere, the record gives nothing and no picture.
    for (std::size_t cut : {std::size_t(4), std::size_t(20), std::size_t(36), data.size() - 1}) {
        CBitmapObj short_;
        EXPECT_EQ(short_.ReadLegacy(data.data(), cut, header), 0) << cut;
        EXPECT_TRUE(short_.m_image.empty()) << cut;
    }
}

TEST_F(PictureTest, TdxWithoutDocumentWritesTheOneBitPicture)
{
    CBitmapObj picture(RECT{0, 0, 100, 100});
    picture.m_image = bmptest::Solid(9, 5, RGB(255, 255, 255));
    const std::string tdx = dir / "label.tdx";
    CTdxCounters counters;
    ASSERT_TRUE(picture.ExportTdx(TRUE, CString(vx::FromUtf8(tdx).c_str()), u"Image1", &counters));
    const std::string ini = bmptest::ReadFile(tdx);
    EXPECT_NE(ini.find("ImageFile=~label.bmp"), std::string::npos) << ini;
    const std::string bmp = bmptest::ReadFile(dir / "~label.bmp");
    ASSERT_GT(bmp.size(), 30u);
    // Offset 28 of a BMP file is the low byte of the bits per pixel: 14 bytes of file header plus
    // 14 into the info header. The source has 24 bits, so a 1 shows that the export converted it.
    EXPECT_EQ(bmp[28], 1);
    // No picture: nothing written, answer 0.
    CBitmapObj empty(RECT{0, 0, 10, 10});
    EXPECT_FALSE(empty.ExportTdx(TRUE, CString(vx::FromUtf8(dir / "none.tdx").c_str()), u"Image1", &counters));
    EXPECT_FALSE(std::filesystem::exists(dir / "none.tdx"));
}

} // namespace
