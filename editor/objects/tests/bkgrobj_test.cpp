// The page background: its element in label.xml, its lbl record, its fill and its defaults.
#include "vx/base/codepage.h"
#include "vx/base/fsutil.h"
#include "vx/base/profile.h"
#include "vx/document/layoutpage.h"
#include "vx/document/lbxcodec.h"
#include "vx/document/lbxfile.h"
#include "vx/document/vxdoc.h"
#include "vx/gdi/dc.h"
#include "vx/object/memfile.h"
#include "vx/document/bkgrobj.h"
#include "vx/storage/zip.h"
#include "vx/testing/testsupport.h"
#include "vx/ui/msgbox.h"

#include <gtest/gtest.h>

#include <QtGui/QImage>

#include <string>

namespace {

std::string Utf8(const CString& s) { return vx::ToUtf8(std::u16string_view(s.GetString(), size_t(s.GetLength()))); }

class BackgroundLbx : public ::testing::Test {
protected:
    // A document without a printer would ask.
    void SetUp() override { vx::ScriptMessageBoxes({}); }
    void TearDown() override { vx::ScriptMessageBoxes({}, false); }
    std::string Path(const char* name) const { return dir.path() + "/" + name; }
    // A label.xml with one sheet whose background element is given.
    void WriteLabel(const std::string& path, const std::string& background)
    {
        // The package holds label.xml and nothing else. The namespace URIs are asked from
        // LbxNamespaceUri, so the prefixes are bound to the names the codec itself uses. A failed
        // ASSERT leaves just this helper, not the test that called it.
        const std::string xml = "<?xml version=\"1.0\" encoding=\"UTF-8\"?><vx:document xmlns:vx=\"" +
                                Utf8(LbxNamespaceUri(u"vx")) + "\" xmlns:style=\"" + Utf8(LbxNamespaceUri(u"style")) +
                                "\"><vx:body currentSheet=\"P\"><style:sheet name=\"P\"><style:paper media=\"0\"/>" +
                                background + "<vx:objects/></style:sheet></vx:body></vx:document>";
        vx::ZipWriter w;
        ASSERT_TRUE(w.AddBuffer("label.xml", std::vector<uint8_t>(xml.begin(), xml.end())).Ok());
        ASSERT_TRUE(w.Write(path).Ok());
    }
    static void Open(CVxDoc& d, const std::string& path)
    {
        UINT msg = 0;
        ASSERT_TRUE(LbxLoadDocument(&d, vx::WidePath(path).c_str(), nullptr, &msg)) << path;
    }
    vx::test::TempDir dir;
};

} // namespace

TEST_F(BackgroundLbx, AnElementWithoutAttributesTakesTheDefaults)
{
    WriteLabel(Path("bare.lbx"), "<style:backGround/>");
    CVxDoc d;
    Open(d, Path("bare.lbx"));
    const CBkgrObj& b = d.GetActivePage()->m_background;
    EXPECT_EQ(CRect(b.m_rect), CRect(0, 0, 10000, 10000));
    EXPECT_EQ(b.m_logBrush.lbStyle, BS_NULL);
    EXPECT_EQ(b.m_logBrush.lbHatch, 0u);
    EXPECT_EQ(b.m_logBrush.lbColor, 0u);
    EXPECT_EQ(b.m_backColor, RGB(255, 255, 255));
    EXPECT_FALSE(b.HasFill());

    // An unknown keyword takes the default style too.
    WriteLabel(Path("odd.lbx"), "<style:backGround brushStyle=\"PLAID\" brushId=\"4\" color=\"#102030\"/>");
    CVxDoc o;
    Open(o, Path("odd.lbx"));
    const CBkgrObj& ob = o.GetActivePage()->m_background;
    // The unknown keyword falls back alone: the id 4 and the colour next to it are still read. In
    // the file red stands first; a COLORREF has it in the low byte, so #102030 becomes 0x302010.
    EXPECT_EQ(ob.m_logBrush.lbStyle, BS_NULL);
    EXPECT_EQ(ob.m_logBrush.lbHatch, 4u);
    EXPECT_EQ(ob.m_logBrush.lbColor, RGB(0x10, 0x20, 0x30));
}

TEST_F(BackgroundLbx, RoundTripKeepsEveryAttribute)
{
    CVxDoc a;
    CBkgrObj& b = a.GetActivePage()->m_background;
    // The numbers differ from the defaults and from each other within an attribute's kind, so a
    // lost or swapped attribute shows.
    b.m_rect = {5, 6, 1005, 2006};
    b.m_logBrush = {5, RGB(1, 2, 3), 7};
    b.m_backColor = RGB(9, 8, 7);
    UINT msg = 0;
    ASSERT_TRUE(LbxSaveDocument(&a, vx::WidePath(Path("a.lbx")).c_str(), nullptr, 0, &msg));
    vx::ZipReader r;
    ASSERT_TRUE(r.Open(Path("a.lbx")).Ok());
    std::vector<uint8_t> bytes;
    ASSERT_TRUE(r.ReadMember("label.xml", 1 << 24, bytes).Ok());
    const std::string xml(bytes.begin(), bytes.end());
    // The text is checked besides the reading back, since a writer and a reader wrong in the same
    // way would still agree. Lengths are tenths of a point: 5 gives 0.5pt, and 1005 - 5 = 1000
    // gives the width 100pt. Style 5 is BS_DIBPATTERN and is written as a word.
    for (const char* expected : {"x=\"0.5pt\"", "y=\"0.6pt\"", "width=\"100pt\"", "height=\"200pt\"",
                                 "brushStyle=\"DIBPATTERN\"", "brushId=\"7\"", "color=\"#010203\"",
                                 "backColor=\"#090807\""})
        EXPECT_NE(xml.find(expected), std::string::npos) << expected;
    CVxDoc c;
    Open(c, Path("a.lbx"));
    const CBkgrObj& rb = c.GetActivePage()->m_background;
    EXPECT_EQ(CRect(rb.m_rect), CRect(5, 6, 1005, 2006));
    EXPECT_EQ(rb.m_logBrush.lbStyle, 5u);
    EXPECT_EQ(rb.m_logBrush.lbHatch, 7u);
    EXPECT_EQ(rb.m_logBrush.lbColor, RGB(1, 2, 3));
    EXPECT_EQ(rb.m_backColor, RGB(9, 8, 7));
}

TEST(BackgroundObject, LblRecordEndsWithOneWord)
{
    CBkgrObj b;
    b.m_rect = {0, 0, 100, 200};
    b.m_logBrush = {0, RGB(4, 5, 6), 0};
    CMemFile file;
    {
        CArchive ar(&file, CArchive::store, 4096);
        b.Serialize(ar);
        // Closing writes the archive's buffer out to the file; the length taken below would be too
        // short without it.
        ar.Close();
    }
    std::vector<BYTE> bytes(size_t(file.GetLength()));
    file.SeekToBegin();
    file.Read(bytes.data(), UINT(bytes.size()));
    CBkgrObj plain;
    CMemFile baseFile;
    {
        CArchive ar(&baseFile, CArchive::store, 4096);
        plain.m_rect = b.m_rect;
        plain.m_logBrush = b.m_logBrush;
        // The qualified name calls the base part without virtual dispatch. With the same rectangle
        // and brush in both objects, the records differ in length just by what CBkgrObj adds: one
        // WORD, two bytes, written as zero.
        plain.CVxObj::Serialize(ar);
        ar.Close();
    }
    ASSERT_EQ(bytes.size(), size_t(baseFile.GetLength()) + 2);
    EXPECT_EQ(bytes[bytes.size() - 2], 0);
    EXPECT_EQ(bytes[bytes.size() - 1], 0);

    bytes[bytes.size() - 2] = 0x34; // read and ignored
    // The file works directly on the memory of bytes, which must stay alive and unresized until
    // loading is done.
    CMemFile in(bytes.data(), UINT(bytes.size()));
    CArchive ar(&in, CArchive::load, 4096);
    CBkgrObj r;
    r.Serialize(ar);
    ar.Close();
    EXPECT_EQ(CRect(r.m_rect), CRect(0, 0, 100, 200));
    EXPECT_EQ(r.m_logBrush.lbColor, RGB(4, 5, 6));
}

TEST(BackgroundObject, FillsOnlyWithAStyleOrAPattern)
{
    // A fill needs a style other than BS_NULL or a pattern number other than 0; either is enough.
    // The paper colour is the brush colour just in the last row, where both a style and a pattern
    // are given; the solid brush alone reports white.
    struct Case {
        UINT style;
        ULONG_PTR pattern;
        bool fill;
        COLORREF paper;
    } cases[] = {
        {BS_NULL, 0, false, RGB(255, 255, 255)},
        {BS_SOLID, 0, true, RGB(255, 255, 255)},
        {BS_NULL, 3, true, RGB(255, 255, 255)},
        {3, 2, true, RGB(200, 0, 0)},
    };
    for (const Case& c : cases) {
        // BS_NULL is 1 and BS_SOLID 0, so the rows are traced as 10, 0, 13 and 32.
        SCOPED_TRACE(c.style * 10 + c.pattern);
        CBkgrObj b;
        b.m_rect = {0, 0, 40, 40};
        b.m_logBrush = {c.style, RGB(200, 0, 0), c.pattern};
        EXPECT_EQ(b.HasFill() != FALSE, c.fill);
        EXPECT_EQ(b.GetPaperColor(), c.paper);
    }
    // Nothing drawn without a fill; a solid style paints the brush colour.
    QImage image(50, 50, QImage::Format_RGB32);
    image.fill(Qt::white);
    CDC dc;
    ASSERT_TRUE(dc.AttachImage(&image));
    CBkgrObj none;
    none.m_rect = {0, 0, 40, 40};
    none.Draw(&dc, 0);
    EXPECT_EQ(image.pixel(20, 20) & 0xFFFFFF, 0xFFFFFFu);
    CBkgrObj solid;
    solid.m_rect = {0, 0, 40, 40};
    solid.m_logBrush = {BS_SOLID, RGB(0, 0, 200), 0};
    solid.Draw(&dc, 0);
    EXPECT_EQ(image.pixel(20, 20) & 0xFFFFFF, qRgb(0, 0, 200) & 0xFFFFFF);
    // This point lies in the margin between the 40 x 40 rectangle and the edge of the 50 x 50
    // image, so the fill must stop at m_rect.
    EXPECT_EQ(image.pixel(45, 45) & 0xFFFFFF, 0xFFFFFFu);
}

TEST(BackgroundObject, DefaultsAndOlderRecords)
{
    CBkgrObj b;
    EXPECT_EQ(b.m_logBrush.lbStyle, BS_NULL);
    EXPECT_EQ(b.m_backColor, RGB(255, 255, 255));
    EXPECT_EQ(b.HasStyle(0xFFFF), 0x100Du);

    // Two colours are taken from the end of the record, low byte first: at 78 the back colour,
    // where 11 22 gives 0x2211, and at 82 the brush colour. The second one ends with byte 85, so a
    // record of 85 bytes is too short.
    BYTE record[86] = {};
    record[78] = 0x11;
    record[79] = 0x22;
    record[82] = 0x33;
    record[85] = 0xFF; // the top byte is no colour
    // Set to another style first, so that the reset to BS_NULL by the record is seen.
    b.m_logBrush.lbStyle = BS_SOLID;
    ASSERT_TRUE(b.SetFromLegacyRecord(record, sizeof record));
    EXPECT_EQ(b.m_logBrush.lbStyle, BS_NULL);
    EXPECT_EQ(b.m_logBrush.lbColor, 0x33u);
    EXPECT_EQ(b.m_backColor, 0x2211u);
    EXPECT_FALSE(b.SetFromLegacyRecord(record, 85));

    // The profile keeps colours as "r,g,b".
    vx::test::TempDir dir;
    vx::CurrentProfile().SetRegistryKey(u"");
    const std::string ini = dir / "background.ini";
    vx::CurrentProfile().SetProfileName(std::u16string(ini.begin(), ini.end()));
    CBkgrObj saved;
    saved.m_logBrush = {3, RGB(1, 2, 3), 12};
    saved.m_backColor = RGB(40, 50, 60);
    saved.SaveDefaults();
    EXPECT_EQ(vx::CurrentProfile().GetProfileStringW(u"Objects\\BackGround", u"BrushColor", u""), u"1,2,3");
    // A fresh object, so its values must come from the profile and not from the object that saved
    // them.
    CBkgrObj loaded;
    loaded.LoadDefaults();
    EXPECT_EQ(loaded.m_logBrush.lbStyle, 3u);
    EXPECT_EQ(loaded.m_logBrush.lbColor, RGB(1, 2, 3));
    EXPECT_EQ(loaded.m_logBrush.lbHatch, 12u);
    EXPECT_EQ(loaded.m_backColor, RGB(40, 50, 60));
    // A stored style out of range reads as NULL.
    vx::CurrentProfile().WriteProfileInt(u"Objects\\BackGround", u"BrushStyle", 77);
    // The object still has style 3 from the first load; BS_NULL shows that the bad value resets
    // the style and does not just leave it as it was.
    loaded.LoadDefaults();
    EXPECT_EQ(loaded.m_logBrush.lbStyle, BS_NULL);
    // CurrentProfile is shared with other tests, so the name of the temporary ini file is taken
    // back while dir still exists.
    vx::CurrentProfile().SetProfileName(u"");
}
