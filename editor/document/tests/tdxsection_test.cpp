// tdx sections of two-dimensional codes and date/time fields: a fixture label written byte for
// byte, the per-symbology key rules, and which date/time objects and texts holding one are
// fields under the printer's version flags.
#include "docenv.h"
#include "docfixture.h"
#include "tdxlabelfixture.h"
#include "vx/barcode/bcdobj.h"
#include "vx/base/datetime.h"
#include "vx/base/fsutil.h"
#include "vx/base/inifile.h"
#include "vx/base/locale.h"
#include "vx/base/profile.h"
#include "vx/document/layoutpage.h"
#include "vx/document/tdxexport.h"
#include "vx/document/vxdoc.h"
#include "vx/objects/datetimeobj.h"
#include "vx/printer/vxprinter.h"
#include "vx/document/fontobj.h"
#include "vx/testing/testsupport.h"
#include "vx/textobj/textobj.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <memory>
#include <string>
#include <utility>

namespace {

void SetFont(CFontObj& obj, const char16_t* face, int size, bool bold, int effect)
{
    // The whole array is cleared first, so no tail of a longer earlier name remains. At most 31
    // characters are copied into the 32 of a LOGFONT face name, which leaves the terminating zero.
    std::fill(std::begin(obj.m_font.m_logFont.lfFaceName), std::end(obj.m_font.m_logFont.lfFaceName), u'\0');
    for (int i = 0; face[i] && i < 31; ++i)
        obj.m_font.m_logFont.lfFaceName[i] = face[i];
    obj.m_font.m_logFont.lfWeight = bold ? 700 : 400;
    obj.m_font.m_logFont.lfItalic = 0;
    obj.m_font.SetPoint(size);
    obj.m_font.m_effect = effect;
}

// The bytes of one section, from its header to the next one (or the end).
std::string SectionBytes(const std::string& file, const std::string& name)
{
    // The brackets and line end are part of the search, so "Text1" doesn't match [Text10].
    const std::string head = "[" + name + "]\r\n";
    const std::size_t at = file.find(head);
    // A missing section gives an empty string, which fails any comparison with real section text.
    if (at == std::string::npos)
        return std::string();
    // A section ends at the line break before the next "[" at a line start. That break still
    // belongs to it, hence the end + 2, so the result can be compared with complete lines.
    const std::size_t end = file.find("\r\n[", at + head.size());
    return file.substr(at, end == std::string::npos ? std::string::npos : end + 2 - at);
}

class X11TdxSection : public doctest::TdxLabelTest {
protected:
    void SetUp() override
    {
        // Printer flags 0xF00: two-dimensional codes are fields.
        PrepareLabel(u"Anna", 300, 576, 2880, 40, u"codes");
    }
    // Returns the object with its own type, so a call can go straight on to set members of the new
    // object.
    template <typename T>
    T* Add(T* obj)
    {
        obj->m_document = &doc;
        doc.GetObjectList()->AddTail(obj);
        return obj;
    }
    CBcdObj* AddCode(const RECT& r, int protocol, const char16_t* data)
    {
        auto* code = Add(new CBcdObj(r));
        code->m_rect = r; // as placed, not as a new barcode stands
        code->m_protocol = protocol;
        code->SetData(vx::ToAnsi(data));
        return code;
    }
    // A print-time field (format "%Y/%m/%d", "%H:%M" for times, fixed frame), or a fixed
    // 2024.03.10 or hour:minute whose frame follows the text.
    CDateTimeObj* MakeDate(const RECT& r, BOOL field, int mode = 0, int hour = 10, int minute = 30)
    {
        // The object is not put into the document here. The caller either adds it as an object of
        // its own or wraps it in a text run.
        auto* date = new CDateTimeObj(r);
        CDateTimeDraw& s = date->m_settings;
        // 0 is a date, 1 a time; KindsUnderTheVersionFlags also sets 2.
        s.mode = mode;
        s.atPrint = field;
        s.format = mode ? 18904 : field ? 18717 : 24011;
        s.year = 2024;
        s.month = 3;
        s.day = 10;
        s.hour = hour;
        s.minute = minute;
        // A fixed frame is written as TextControl2=0, one that follows the text as 4.
        s.fixedFrame = field;
        s.horizontalAlignment = 0;
        s.verticalAlignment = 0;
        SetFont(*date, u"Mono Face", 90, false, 0);
        return date;
    }
    // A text whose whole content is one inserted time object.
    CTextObj* AddClock(const RECT& r, int hour, BOOL field)
    {
        auto* clock = Add(FixedText(r));
        // The date/time object becomes the run's inner object, the m_pInner that InnerDate looks
        // for. Its empty rectangle doesn't matter, since the section takes Rect from the
        // surrounding text.
        clock->AppendRun(new CVxString(static_cast<CVxObj*>(MakeDate(RECT{}, field, 1, hour, 0))));
        // Needed after the runs were changed directly: the plain text has to be rebuilt from them
        // before the layout is computed.
        clock->SyncPlainText();
        clock->RecalcLayout(1, 1, 0);
        return clock;
    }
    // A text whose frame stays where it is put, as the sections below expect.
    static CTextObj* FixedText(const RECT& r)
    {
        auto* t = new CTextObj(r);
        t->m_control = VX_FIXEDFRAME;
        t->m_shrink = FALSE;
        t->m_frameFollowsText = FALSE;
        return t;
    }
    // The inner date/time object of a text's runs.
    static CDateTimeObj* InnerDate(CTextObj* t)
    {
        // Returns the first match. Runs of ordinary characters are passed over because the cast
        // yields null for them.
        for (POSITION pos = t->m_runs.GetHeadPosition(); pos;)
            if (auto* d = dynamic_cast<CDateTimeObj*>(static_cast<CVxString*>(t->m_runs.GetNext(pos))->m_pInner))
                return d;
        return nullptr;
    }
    std::string Export(const char* name)
    {
        const std::string path = dir / name;
        // EXPECT and not ASSERT, because ASSERT can only be used in a function returning void.
        // After a failure the file is still read and the caller's comparisons fail as well.
        EXPECT_EQ(CExportTDX(&doc).Export(CString(vx::FromUtf8(path).c_str()), 0), 1);
        return vx::test::ReadAll(path);
    }

};

TEST_F(X11TdxSection, CodesAndDateFieldsAreByteExact)
{
    // The module width is written unscaled as Size=3. With rowsAuto off the row count is written
    // as Row=10, while Column stays 0. The comma in the data is escaped as in a text.
    CBcdObj* pdf = AddCode(RECT{40, 40, 300, 120}, TDX_PDF417, u"P,1");
    pdf->m_objectName = u"Pdf";
    pdf->m_pdf417.model = 1;
    pdf->m_pdf417.moduleWidth = 3;
    pdf->m_pdf417.eccLevel = 4;
    pdf->m_pdf417.rowsAuto = 0;
    pdf->m_pdf417.rows = 10;
    pdf->m_pdf417.joint = 1;
    pdf->m_pdf417.jointCount = 2;
    pdf->m_pdf417.jointSpace = 5;
    pdf->m_pdf417.jointVertical = 1;
    // Corners in reverse order again, written as 40,130,300,200. The cell size comes out times
    // four, so 3 gives Size=12, and the automatic joint count gives JointNum=0.
    CBcdObj* qr = AddCode(RECT{300, 200, 40, 130}, TDX_QR, u"Q1");
    qr->m_angle = 90;
    qr->m_anchor = 5;
    qr->m_qr.model = 2;
    qr->m_qr.cellSize = 3;
    qr->m_qr.eccLevel = 1;
    qr->m_qr.joint = 1;
    qr->m_qr.jointAuto = 1; // automatic count
    qr->m_qr.jointSpace = 0;
    // Macro 2 is written as Macro=3. Without joint the count is 1, whatever else is set. This
    // symbology has no ECC key.
    CBcdObj* matrix = AddCode(RECT{40, 210, 120, 290}, TDX_DATAMATRIX, u"D1");
    matrix->m_dataMatrix.cellSize = 2;
    matrix->m_dataMatrix.macro = 2;
    matrix->m_dataMatrix.jointSpace = 0;
    // Shares Protocol=11 with the QR code above. With versionAuto off the chosen version is
    // written, where the QR code has Version=0.
    CBcdObj* micro = AddCode(RECT{40, 300, 100, 360}, TDX_MICROQR, u"M1");
    micro->m_qr.model = BCD_QR_MODEL_MICRO;
    micro->m_qr.cellSize = 1;
    micro->m_qr.eccLevel = 0;
    micro->m_qr.versionAuto = 0;
    micro->m_qr.version = 3;
    micro->m_qr.jointSpace = 0;
    // The shortest of the sections: no Size, ECC or Version key.
    CBcdObj* maxi = AddCode(RECT{40, 370, 300, 620}, TDX_MAXICODE, u"plain");
    maxi->m_maxi.model = 1;
    maxi->m_maxi.joint = 1;
    maxi->m_maxi.jointCount = 0; // MaxiCode writes the count as it stands
    maxi->m_maxi.jointSpace = 0;
    // A fixed date is written as its finished text, 2024.03.10, without the quotes that a text
    // object's Text value has.
    CDateTimeObj* date = Add(MakeDate(RECT{40, 640, 400, 700}, FALSE));
    SetFont(*date, u"Brussels", 120, true, 2);
    date->m_font.m_underline = 1; // a date/time field knows none
    date->m_settings.vertical = TRUE;
    date->m_settings.horizontalAlignment = 1;
    date->m_settings.verticalAlignment = 2;
    date->m_settings.charSpace = 5;
    date->m_angle = 180;
    date->m_objectName = u"Day";
    // The text holds nothing but the time field, so it is written as that field: name and
    // rectangle come from the text, font and placeholder from the inner object.
    AddClock(RECT{40, 720, 400, 780}, 10, TRUE)->m_objectName = u"Clock";

    const std::string written = Export("codes.tdx");
    const std::string expected =
        "[Profile]\r\nFormatVersion=2.10\r\nLanguageID=040E\r\nProductName=Vellix PC-Link\r\n"
        "Generator=Vellix Editor 5.0\r\nAuthor=Anna\r\nCreate=2024/03/10\r\nUpdate=2024/03/10\r\n"
        "Copyright=Copyright (C) 2007-2010 Quillon Industries, Ltd.\r\n"
        "[Template]\r\nTitle=codes\r\nUnit=720\r\nPrinter=Sample VX-100\r\nPrinterID=3135\r\nOrientation=1\r\n"
        "BottomToTop=0\r\nSize=576,2880\r\nPaperID=259\r\n"
        "TextNum=2\r\nImageNum=0\r\nBarcodeNum=0\r\n2DBarcodeNum=5\r\nPreviewFile=~codes~pvw.bmp\r\n"
        "[2DBarcode1]\r\nRect=40,40,300,120\r\nObjectName=Pdf\r\nAnchor=1\r\nProtocol=10\r\nModel=1\r\nSize=3\r\n"
        "ECC=4\r\nRow=10\r\nColumn=0\r\nJointNum=2\r\nJointInterval=5\r\nJointVertical=1\r\nRotate=0\r\n"
        "Data=\"P\\,1\"\r\n"
        "[2DBarcode2]\r\nRect=40,130,300,200\r\nAnchor=5\r\nProtocol=11\r\nModel=2\r\nSize=12\r\nECC=1\r\n"
        "Version=0\r\nJointNum=0\r\nJointInterval=0\r\nJointVertical=0\r\nRotate=90\r\nData=\"Q1\"\r\n"
        "[2DBarcode3]\r\nRect=40,210,120,290\r\nAnchor=1\r\nProtocol=12\r\nModel=0\r\nSize=8\r\nMacro=3\r\n"
        "JointNum=1\r\nJointInterval=0\r\nJointVertical=0\r\nRotate=0\r\nData=\"D1\"\r\n"
        "[2DBarcode4]\r\nRect=40,300,100,360\r\nAnchor=1\r\nProtocol=11\r\nModel=2\r\nSize=4\r\nECC=0\r\n"
        "Version=3\r\nJointNum=1\r\nJointInterval=0\r\nJointVertical=0\r\nRotate=0\r\nData=\"M1\"\r\n"
        "[2DBarcode5]\r\nRect=40,370,300,620\r\nAnchor=1\r\nProtocol=15\r\nModel=1\r\nJointNum=0\r\n"
        "JointInterval=0\r\nJointVertical=0\r\nRotate=0\r\nData=\"plain\"\r\n"
        "[Text1]\r\nRect=40,640,400,700\r\nObjectName=Day\r\nText=2024.03.10\r\nFont=Brussels,1,1,0,0,0,120,2\r\n"
        "Alignment=1\r\nVerticalAlignment=2\r\nTextControl2=4\r\nCharInterval=5\r\nLineInterval=0\r\n"
        "Rotate=180\r\n"
        "[Text2]\r\nRect=40,720,400,780\r\nObjectName=Clock\r\nText={{Time,%H:%M}}\r\nFont=Mono Face,0,0,0,0,0,90,0\r\n"
        "Alignment=0\r\nVerticalAlignment=0\r\nTextControl2=0\r\nCharInterval=0\r\nLineInterval=0\r\n"
        "Rotate=0\r\n";
    // Every object here is a field, so ImageNum is 0 and there is no combined image, yet the
    // preview is still named.
    EXPECT_EQ(written, expected);
}

TEST_F(X11TdxSection, KindsUnderTheVersionFlags)
{
    // The objects share one rectangle because nothing is exported; only their answers to TdxKind
    // count.
    auto* date = Add(MakeDate(RECT{40, 40, 200, 100}, TRUE));
    auto* plainDate = Add(MakeDate(RECT{40, 40, 200, 100}, FALSE));
    auto* notField = Add(MakeDate(RECT{40, 40, 200, 100}, TRUE));
    notField->m_settings.mode = 2; // calendar style: never a field
    CTextObj* clock = AddClock(RECT{40, 40, 200, 100}, 10, TRUE);
    CTextObj* plainClock = AddClock(RECT{40, 40, 200, 100}, 10, FALSE);
    auto* text = Add(FixedText(RECT{40, 40, 200, 100}));
    text->SetText(u"Hi");
    // Same as the text before except for the lock, so the 0x800 row, the one where the two differ,
    // shows what that flag does.
    auto* locked = Add(FixedText(RECT{40, 40, 200, 100}));
    locked->SetText(u"Hi");
    locked->m_lock = VX_LOCK_TEXT;
    CBcdObj* linear = AddCode(RECT{40, 40, 200, 100}, 7, u"1");
    CBcdObj* rss = AddCode(RECT{40, 40, 200, 100}, 18, u"1");
    CBcdObj* qr = AddCode(RECT{40, 40, 200, 100}, TDX_QR, u"1");
    CBcdObj* maxi = AddCode(RECT{40, 40, 200, 100}, TDX_MAXICODE, u"1");
    // A protocol that is not a field under any of the flags tried.
    CBcdObj* other = AddCode(RECT{40, 40, 200, 100}, 786, u"1");
    struct Case {
        DWORD flags;
        INT_PTR date, plainDate, notField, clock, plainClock, text, locked, linear, rss, qr, maxi, other;
    } cases[] = {
        {0x000, 1, 1, 0, 1, 1, 1, 1, 0x400, 0x400, 0, 0, 0},
        {0x001, 1, 0, 0, 1, 0, 0, 0, 0x400, 0x400, 0, 0, 0},
        // Without 0x1 a text holding a date/time object is judged as a text.
        {0x002, 0, 0, 0, 1, 1, 1, 1, 0x400, 0x400, 0, 0, 0},
        {0x003, 0, 0, 0, 0, 0, 0, 0, 0x400, 0x400, 0, 0, 0},
        {0x200, 1, 1, 0, 1, 1, 1, 1, 0x400, 0x400, 0x402, 0x402, 0},
        {0x204, 1, 1, 0, 1, 1, 1, 1, 0, 0, 0, 0, 0},
        {0x800, 1, 1, 0, 1, 1, 1, 0, 0x400, 0x400, 0, 0, 0},
    };
    // In the answers 1 is a text field, 0x400 a barcode, 0x402 a two-dimensional code and 0 no
    // field. The rows show that 0x1 keeps only print-time dates, 0x2 refuses date/time objects,
    // 0x200 admits two-dimensional codes and 0x4 refuses every barcode, even together with 0x200.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.flags);
        const LPARAM f = LPARAM(c.flags);
        EXPECT_EQ(date->QueryState(VxQuery::TdxKind, f), c.date);
        EXPECT_EQ(plainDate->QueryState(VxQuery::TdxKind, f), c.plainDate);
        EXPECT_EQ(notField->QueryState(VxQuery::TdxKind, f), c.notField);
        EXPECT_EQ(clock->QueryState(VxQuery::TdxKind, f), c.clock);
        EXPECT_EQ(plainClock->QueryState(VxQuery::TdxKind, f), c.plainClock);
        EXPECT_EQ(text->QueryState(VxQuery::TdxKind, f), c.text);
        EXPECT_EQ(locked->QueryState(VxQuery::TdxKind, f), c.locked);
        EXPECT_EQ(linear->QueryState(VxQuery::TdxKind, f), c.linear);
        EXPECT_EQ(rss->QueryState(VxQuery::TdxKind, f), c.rss);
        EXPECT_EQ(qr->QueryState(VxQuery::TdxKind, f), c.qr);
        EXPECT_EQ(maxi->QueryState(VxQuery::TdxKind, f), c.maxi);
        EXPECT_EQ(other->QueryState(VxQuery::TdxKind, f), c.other);
    }
}

TEST_F(X11TdxSection, DateFieldsOfPrintersWithFlags1And2)
{
    // A and C are filled in at print time, B and D are fixed, and E is a plain text, so each
    // printer below picks a different set from the same five objects.
    Add(MakeDate(RECT{40, 40, 300, 100}, TRUE))->m_objectName = u"A";
    Add(MakeDate(RECT{40, 110, 300, 170}, FALSE))->m_objectName = u"B";
    AddClock(RECT{40, 180, 300, 240}, 12, TRUE)->m_objectName = u"C";
    AddClock(RECT{40, 250, 300, 310}, 13, FALSE)->m_objectName = u"D";
    auto* hello = Add(FixedText(RECT{40, 320, 300, 380}));
    hello->SetText(u"Hello");
    SetFont(*hello, u"Sans", 100, false, 0);
    hello->m_horizontalAlignment = 2;
    hello->m_verticalAlignment = 1;
    hello->m_vertical = TRUE;
    hello->m_charSpace = 3;
    hello->m_lineSpace = 4;
    hello->m_objectName = u"E";

    // Tape of series '0', model 0x51: flags 0x915 (only numbered texts and date/time fields
    // with their field flag are fields; barcodes are not).
    UsePrinter(0x5130, 0);
    // The expected sections rest on these flags: 0x915 contains 0x1 but not 0x2. If the printer
    // table changes, the test stops here and not at a puzzling section.
    ASSERT_EQ(GetTdxVersionFlags(&doc), 0x915u);
    std::string file = Export("one.tdx");
    auto ini = vx::IniDocument::Parse(file);
    ASSERT_TRUE(ini);
    // A and C. Numbers are given only to objects that become fields, so C is Text2 although it is
    // third in the list.
    EXPECT_EQ(*ini->Get(u"Template", u"TextNum"), u"2");
    EXPECT_EQ(SectionBytes(file, "Text1"),
              "[Text1]\r\nRect=40,40,300,100\r\nObjectName=A\r\nText={{Date,%Y/%m/%d}}\r\nFont=Mono Face,0,0,0,0,0,90,0\r\n"
              "Alignment=0\r\nVerticalAlignment=0\r\nTextControl2=0\r\nCharInterval=0\r\nLineInterval=0\r\n"
              "Rotate=0\r\n");
    // The text holding the date/time field is written as that field, without Anchor.
    EXPECT_EQ(SectionBytes(file, "Text2"),
              "[Text2]\r\nRect=40,180,300,240\r\nObjectName=C\r\nText={{Time,%H:%M}}\r\nFont=Mono Face,0,0,0,0,0,90,0\r\n"
              "Alignment=0\r\nVerticalAlignment=0\r\nTextControl2=0\r\nCharInterval=0\r\nLineInterval=0\r\n"
              "Rotate=0\r\n");
    EXPECT_FALSE(ini->Get(u"Text3", u"Rect"));

    // Another sheet, model 0x63: flags 0x817, so no date/time object is a field at all.
    UsePrinter(0x6331, 3);
    // 0x817 contains 0x1 and 0x2. The first refuses plain texts, the second date/time objects, and
    // nothing is left to write.
    ASSERT_EQ(GetTdxVersionFlags(&doc), 0x817u);
    file = Export("two.tdx");
    ini = vx::IniDocument::Parse(file);
    ASSERT_TRUE(ini);
    EXPECT_EQ(*ini->Get(u"Template", u"TextNum"), u"0");
    EXPECT_FALSE(ini->Get(u"Text1", u"Rect"));

    // Without either flag every one is a text field; the texts keep their own sections.
    UsePrinter(0x3135, 0);
    // Each printer gets its own file name, so none of the three exports is a re-export of another.
    file = Export("all.tdx");
    ini = vx::IniDocument::Parse(file);
    ASSERT_TRUE(ini);
    EXPECT_EQ(*ini->Get(u"Template", u"TextNum"), u"5");
    // Text2 is now B, whose frame follows its text, hence 4.
    EXPECT_EQ(*ini->Get(u"Text2", u"TextControl2"), u"4");
    EXPECT_EQ(*ini->Get(u"Text4", u"Text"), u"13:00");
    EXPECT_EQ(SectionBytes(file, "Text5"),
              "[Text5]\r\nRect=40,320,300,380\r\nObjectName=E\r\nText=\"Hello\"\r\n"
              "Font=Sans,1,0,0,0,0,100,0\r\nAlignment=2\r\nTextControl=2\r\nTextControl2=5\r\nCharInterval=3\r\n"
              "LineInterval=4\r\nRotate=0\r\nVerticalAlignment=1\r\n");
}

TEST_F(X11TdxSection, InsertedDateTimeTextAndCopies)
{
    // A text with more than the placeholder is a text: the run stands for the field's text.
    auto* text = Add(FixedText(RECT{40, 40, 300, 100}));
    text->SetText(u"Made ");
    text->AppendRun(new CVxString(static_cast<CVxObj*>(MakeDate(RECT{}, FALSE))));
    // This run is made from the text itself and filled with characters, unlike the one before it,
    // which wraps a date/time object. The three runs together read "Made ", date, ", here".
    auto* tail = new CVxString(text);
    tail->Insert(0, u", here", 6);
    text->AppendRun(tail);
    text->SyncPlainText();
    text->RecalcLayout(1, 1, 0);
    // In the plain text the inserted object takes up one placeholder character, \x7F, whatever the
    // length of the date it shows.
    EXPECT_EQ(text->m_plainText, CString(u"Made \x7F, here"));
    const std::string file = Export("mixed.tdx");
    // The placeholder is replaced by the date's text, and the comma after it is escaped like any
    // other. The line breaks in the search string make sure that the whole line matches.
    EXPECT_NE(SectionBytes(file, "Text1").find("\r\nText=\"Made 2024.03.10\\, here\"\r\n"), std::string::npos)
        << file;

    // A clone holds its own copy of the inserted object.
    std::unique_ptr<CVxObj> copy(text->Clone());
    auto* clone = dynamic_cast<CTextObj*>(copy.get());
    ASSERT_TRUE(clone);
    ASSERT_TRUE(InnerDate(clone));
    EXPECT_NE(InnerDate(clone), InnerDate(text));
    // Changed after cloning: if the two texts shared the inner object or its settings, the clone
    // would now show the 11th.
    InnerDate(text)->m_settings.day = 11;
    CString seen;
    InnerDate(clone)->GetText(seen);
    EXPECT_EQ(seen, CString(u"2024.03.10"));
}

} // namespace
