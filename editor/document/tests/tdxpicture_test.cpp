// The pictures of a tdx template: an image field's bitmap, the combined image of what cannot be
// a field and the preview, each a 1-bit BMP file beside the tdx file, written byte for byte.
#include "docenv.h"
#include "docfixture.h"
#include "tdxlabelfixture.h"
#include "vx/base/datetime.h"
#include "vx/base/fsutil.h"
#include "vx/base/inifile.h"
#include "vx/base/locale.h"
#include "vx/base/profile.h"
#include "vx/document/layoutpage.h"
#include "vx/document/tdxexport.h"
#include "vx/document/vxdoc.h"
#include "vx/document/vxhelpers.h"
#include "vx/gdi/dc.h"
#include "vx/gdi/dib.h"
#include "vx/objects/bitmapobj.h"
#include "vx/printer/vxprinter.h"
#include "vx/document/vxobj.h"
#include "vx/testing/testsupport.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>

namespace {

class P11TextProbe : public CVxObj {
public:
    P11TextProbe(const RECT& r, const CTdxTextSection& s) : CVxObj(r), text(s) {}
    INT_PTR QueryState(VxQuery code, LPARAM arg = 0, void* out = nullptr) override
    {
        if (code == VxQuery::TdxKind)
            return ((DWORD(arg) & TDX_NO_LOCKED_TEXT) && (m_lock & VX_LOCK_TEXT)) ? TDX_KIND_NONE : TDX_KIND_TEXT;
        return CVxObj::QueryState(code, arg, out);
    }
    BOOL ExportTdx(BOOL enable, LPCTSTR file, LPCTSTR section, CTdxCounters* counters) override
    {
        return CVxObj::ExportTdx(enable, file, section, counters) &&
               vx::WriteTdxTextKeys(file, section, text, m_angle);
    }
    CTdxTextSection text;
};

// A shape: never a field, drawn as a black block.
class P11Block : public CVxObj {
public:
    explicit P11Block(const RECT& r) : CVxObj(r) {}
    void Draw(CDC* dc, UINT) override { dc->FillSolidRect(&m_rect, RGB(0, 0, 0)); }
};

// A 24-bit BMP image whose left half is black and right half white.
std::vector<BYTE> HalfBlackImage(int w, int h)
{
    vx::Dib dib;
    dib.Create(w, h, 24);
    for (int y = 0; y < h; ++y)
        for (int x = w / 2; x < w; ++x)
            for (int c = 0; c < 3; ++c)
                dib.Row(y)[x * 3 + c] = 255;
    return dib.ToBmpFile();
}

int Dim(int units) { return (units * 254 + 360) / 720; } // 0.1 mm, rounded

// The 1-bit BMP file a w x h picture of `units` model units gives: 54 header bytes, black and
// white, rows bottom-up padded to 4 bytes.
std::string MonoBmp(int w, int h, int unitsX, int unitsY, const std::function<bool(int, int)>& black)
{
    const int stride = (w + 31) / 32 * 4;
    std::string b(62 + std::size_t(stride) * std::size_t(h), '\0');
    auto put = [&](std::size_t at, unsigned v, int n) {
        for (int i = 0; i < n; ++i)
            b[at + std::size_t(i)] = char((v >> (8 * i)) & 0xFF);
    };
    b[0] = 'B';
    b[1] = 'M';
    put(2, unsigned(b.size()), 4);
    put(10, 62, 4);
    put(14, 40, 4);
    put(18, unsigned(w), 4);
    put(22, unsigned(h), 4);
    put(26, 1, 2);
    put(28, 1, 2);
    put(34, unsigned(stride * h), 4);
    put(38, unsigned(w * 10000 / Dim(unitsX)), 4);
    put(42, unsigned(h * 10000 / Dim(unitsY)), 4);
    put(58, 0x00FFFFFF, 4);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            if (!black(x, y))
                b[62 + std::size_t(h - 1 - y) * std::size_t(stride) + std::size_t(x / 8)] |= char(0x80 >> (x % 8));
    return b;
}

class P11TdxPicture : public doctest::TdxLabelTest {
protected:
    void SetUp() override
    {
        // Image fields allowed at 72 dots per inch: ten model units to a printer dot.
        PrepareLabel(u"Anna", 72, 360, 360, 20, u"cans");
    }
    template <typename T>
    T* Add(T* obj)
    {
        obj->m_document = &doc;
        doc.GetObjectList()->AddTail(obj);
        return obj;
    }
    // A text field, an image field of 12 x 12 dots, and two objects that are no fields: a
    // black block and a locked text.
    void BuildCans()
    {
        CTdxTextSection tea;
        tea.text = u"Tea";
        tea.faceName = u"Sans";
        tea.size = 100;
        Add(new P11TextProbe(RECT{30, 30, 150, 90}, tea));
        auto* logo = Add(new CBitmapObj(RECT{180, 30, 300, 150}));
        logo->m_image = HalfBlackImage(12, 12);
        logo->m_objectName = u"Logo";
        logo->m_mergeField = &field;
        Add(new P11Block(RECT{30, 180, 150, 330}));
        Add(new P11TextProbe(RECT{180, 180, 300, 240}, tea))->m_lock = VX_LOCK_TEXT;
    }
    CString Path(const char* name) const { return CString(vx::FromUtf8(dir / name).c_str()); }

    CDBMergeField field{u"Photo", 3};
};

TEST_F(P11TdxPicture, ImageFieldCombinedImageAndPreviewAreByteExact)
{
    BuildCans();
    ASSERT_EQ(CExportTDX(&doc).Export(Path("cans.tdx"), 0), 1);
    const std::string expected =
        "[Profile]\r\nFormatVersion=2.10\r\nLanguageID=040E\r\nProductName=Vellix PC-Link\r\n"
        "Generator=Vellix Editor 5.0\r\nAuthor=Anna\r\nCreate=2024/03/10\r\nUpdate=2024/03/10\r\n"
        "Copyright=Copyright (C) 2007-2010 Quillon Industries, Ltd.\r\n"
        "[Template]\r\nTitle=cans\r\nUnit=720\r\nPrinter=Sample VX-100\r\nPrinterID=3135\r\nOrientation=1\r\n"
        "BottomToTop=0\r\nSize=360,360\r\nPaperID=259\r\n"
        "TextNum=1\r\nImageNum=2\r\nBarcodeNum=0\r\n2DBarcodeNum=0\r\nPreviewFile=~cans~pvw.bmp\r\n"
        "[Text1]\r\nRect=30,30,150,90\r\nText=\"Tea\"\r\nFont=Sans,0,0,0,0,0,100,0\r\nAlignment=0\r\n"
        "TextControl=2\r\nTextControl2=5\r\nCharInterval=0\r\nLineInterval=0\r\nRotate=0\r\n"
        "VerticalAlignment=0\r\n"
        "[Image1]\r\nRect=180,30,300,150\r\nFieldName=Photo\r\nObjectName=Logo\r\nAnchor=1\r\n"
        "ImageFile=~cans.bmp\r\n"
        "[Image2]\r\nRect=30,180,300,330\r\nAnchor=1\r\nImageFile=~cans1.bmp\r\n";
    EXPECT_EQ(vx::test::ReadAll(dir / "cans.tdx"), expected);

    // The field alone at the printer's 72 dots per inch.
    EXPECT_EQ(vx::test::ReadAll(dir / "~cans.bmp"), MonoBmp(12, 12, 120, 120, [](int x, int) { return x < 6; }));
    // The block and the locked text: the block's 12 dots black, the text draws nothing.
    EXPECT_EQ(vx::test::ReadAll(dir / "~cans1.bmp"), MonoBmp(27, 15, 270, 150, [](int x, int) { return x < 12; }));
    // The whole label at 96 dots per inch (7.5 units a dot).
    EXPECT_EQ(vx::test::ReadAll(dir / "~cans~pvw.bmp"), MonoBmp(48, 48, 360, 360, [](int x, int y) {
                  return (x >= 24 && x < 32 && y >= 4 && y < 20) || (x >= 4 && x < 20 && y >= 24 && y < 44);
              }));
}

TEST_F(P11TdxPicture, ReexportNumbersImagesAnewAndKeepsThePreviewName)
{
    BuildCans();
    ASSERT_EQ(CExportTDX(&doc).Export(Path("cans.tdx"), 0), 1);
    ASSERT_EQ(CExportTDX(&doc).Export(Path("cans.tdx"), 0), 1);
    auto ini = vx::IniDocument::Parse(vx::test::ReadAll(dir / "cans.tdx"));
    ASSERT_TRUE(ini);
    auto value = [&](const char16_t* section, const char16_t* key) {
        const auto v = ini->Get(section, key);
        return v ? CString(v->c_str()) : CString(u"(none)");
    };
    EXPECT_EQ(value(u"Image1", u"ImageFile"), CString(u"~cans2.bmp"));
    EXPECT_EQ(value(u"Image2", u"ImageFile"), CString(u"~cans3.bmp"));
    EXPECT_EQ(value(u"Template", u"PreviewFile"), CString(u"~cans~pvw.bmp"));
    for (const char* name : {"~cans.bmp", "~cans1.bmp", "~cans2.bmp", "~cans3.bmp", "~cans~pvw.bmp"})
        EXPECT_TRUE(std::filesystem::exists(dir / name)) << name;
}

TEST_F(P11TdxPicture, WhatMakesTheCombinedImage)
{
    struct Case {
        const char* name;
        DWORD printer;          // printer id: its default flags decide what is a field
        bool filledBackground;  // a solid page background
        bool outside;           // every object off the label
        const char16_t* sections;
        const char16_t* imageRect; // Rect of the last image section, or null
    } cases[] = {
        // Series '5': image fields, so only the block and the locked text make the image.
        {"fields", 0x3135, false, false, u"Profile,Template,Text1,Image1,Image2", u"30,180,300,330"},
        // Another printer takes no image fields: the picture joins the combined image.
        {"no image fields", 0x3131, false, false, u"Profile,Template,Text1,Image1", u"30,30,300,330"},
        // A filled background: the whole drawing area with the background.
        {"background", 0x3135, true, false, u"Profile,Template,Text1,Image1,Image2", u"20,20,340,340"},
        // Nothing on the label and no background: no image at all.
        {"outside", 0x3135, false, true, u"Profile,Template", nullptr},
        // Nothing on the label but a background: the empty combined image.
        {"outside, background", 0x3135, true, true, u"Profile,Template,Image1", u"20,20,340,340"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        for (POSITION pos = doc.GetObjectList()->GetHeadPosition(); pos;)
            doc.GetObjectList()->GetNextObj(pos)->Delete();
        doc.GetObjectList()->RemoveAll();
        CVXPrinterAccess::Fill(printer, c.printer, 0, 0, 72, 0);
        Sheet().SetPrinter(&printer);
        BuildCans();
        if (c.outside)
            for (POSITION pos = doc.GetObjectList()->GetHeadPosition(); pos;)
                doc.GetObjectList()->GetNextObj(pos)->MoveBy(2000, 2000);
        doc.GetActivePage()->m_background.m_logBrush.lbStyle = c.filledBackground ? BS_SOLID : BS_HOLLOW;
        const std::string name = std::string(c.name) + ".tdx";
        ASSERT_EQ(CExportTDX(&doc).Export(Path(name.c_str()), 0), 1);
        auto ini = vx::IniDocument::Parse(vx::test::ReadAll(dir / name));
        ASSERT_TRUE(ini);
        std::u16string sections;
        for (const auto& s : ini->SectionNames())
            sections += (sections.empty() ? u"" : u",") + s;
        EXPECT_EQ(CString(sections.c_str()), CString(c.sections));
        const auto images = ini->Get(u"Template", u"ImageNum");
        ASSERT_TRUE(images);
        const std::u16string last = u"Image" + *images;
        if (c.imageRect) {
            const auto rect = ini->Get(last, u"Rect");
            ASSERT_TRUE(rect);
            EXPECT_EQ(CString(rect->c_str()), CString(c.imageRect));
        }
        EXPECT_TRUE(ini->Get(u"Template", u"PreviewFile"));
    }
}

} // namespace
