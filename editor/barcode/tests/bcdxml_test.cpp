// The barcode element of lbx files: the settings' attributes, the data in its escape form and
// the number areas.
#include "vx/barcode/bcdobj.h"
#include "vx/base/codepage.h"
#include "vx/document/lbxcodec.h"
#include "vx/document/lbxfile.h"

#include <gtest/gtest.h>

#include <initializer_list>
#include <utility>

namespace {

// Checks how a barcode is saved to and loaded from its XML element through XmlExchange, whose last
// argument is TRUE to write and FALSE to read. A test either lets an object fill an empty element
// and looks at the attributes, or builds an element by hand with WithStyle and looks at the object
// read from it. Round trips read into a second, fresh object, so that nothing left in the writer
// can pass for a value that was read. The elements hang under the root of one in-memory document,
// which SetUp must create before a test asks for an element.
class BcdXmlTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The data tests depend on this code page: it holds U+00E9 as byte 0xE9 and U+00B0 as
        // 0xB0.
        ASSERT_TRUE(vx::SetAnsiCodePage(1250));
        ASSERT_TRUE(m_file.CreateDomDocument(false));
        m_root = m_file.CreateLabelDocument(u"document");
    }
    vx::XmlElement NewElement() { return m_file.CreateChildElement(u"barcode:barcode", m_root); }
    // An element with a style of the given attributes.
    vx::XmlElement WithStyle(std::initializer_list<std::pair<const char16_t*, const char16_t*>> attrs)
    {
        vx::XmlElement e = NewElement();
        vx::XmlElement style = m_file.CreateChildElement(u"barcode:barcodeStyle", e);
        for (const auto& [k, v] : attrs)
            XmlSetAttrString(k, v, style);
        return e;
    }
    static vx::XmlElement Style(vx::XmlElement e) { return XmlGetChildElement(e, u"barcode:barcodeStyle", 0); }
    static CString Attr(vx::XmlElement e, const char16_t* name)
    {
        // The fallback text tells a missing attribute from one that is present but empty.
        return XmlGetAttrString(name, Style(e), u"<absent>");
    }
    CLbxFile m_file{nullptr};
    vx::XmlElement m_root;
};

} // namespace

TEST_F(BcdXmlTest, BarWidthWritesItsLengthAndReadsByLength)
{
    const std::pair<int, const char16_t*> written[] = {{0, u"0.6pt"}, {1, u"0.8pt"}, {2, u"1.2pt"}, {3, u"1.6pt"}};
    for (const auto& [code, text] : written) {
        CBcdObj b;
        b.m_settings.barWidth = code;
        vx::XmlElement e = NewElement();
        b.XmlExchange(&m_file, e, TRUE);
        EXPECT_EQ(Attr(e, u"barWidth"), CString(text));
        CBcdObj back;
        back.XmlExchange(&m_file, e, FALSE);
        EXPECT_EQ(back.m_settings.barWidth, code) << code;
    }
    // A bare number is read too: 8 gives code 1, the same as 0.8pt. Text that is no length, such
    // as junk, and a length that matches none of the four widths, such as 3mm, both end at code 2.
    const std::pair<const char16_t*, int> read[] = {
        {u"1.2pt", 2}, {u"12", 2}, {u"3mm", 2}, {u"0.6pt", 0}, {u"8", 1}, {u"1.6pt", 3}, {u"junk", 2}};
    for (const auto& [text, code] : read) {
        CBcdObj b;
        b.XmlExchange(&m_file, WithStyle({{u"barWidth", text}}), FALSE);
        EXPECT_EQ(b.m_settings.barWidth, code) << vx::ToUtf8(text);
    }
    // A missing attribute is not treated like an unreadable one: it gives code 1, not 2.
    CBcdObj absent;
    absent.XmlExchange(&m_file, WithStyle({}), FALSE);
    EXPECT_EQ(absent.m_settings.barWidth, 1); // "0.8pt"
}

TEST_F(BcdXmlTest, ProtocolKeywords)
{
    const std::pair<const char16_t*, int> cases[] = {
        {u"CODE39", 0}, {u"XYZ", 0},  {u"ISBN5", 12}, {u"NEWPOST", 269}, {u"PDF417", 782},
        {u"QRCODE", 783}, {u"DATAMATRIX", 784}, {u"RSS", 18}, {u"MAXICODE", 787}, {u"EAN128", 8},
    };
    for (const auto& [keyword, protocol] : cases) {
        CBcdObj b;
        // A value that no case expects, so the 0 for CODE39 and for the unknown keyword XYZ must
        // come from the read.
        b.m_protocol = 5;
        b.XmlExchange(&m_file, WithStyle({{u"protocol", keyword}}), FALSE);
        EXPECT_EQ(b.m_protocol, protocol) << vx::ToUtf8(keyword);
    }
    // A Micro QR Code is held as QR with the Micro model.
    CBcdObj micro;
    // The keyword alone has to set the model, since this element has no qrcodeStyle child.
    micro.XmlExchange(&m_file, WithStyle({{u"protocol", u"MICROQRCODE"}}), FALSE);
    EXPECT_EQ(micro.m_protocol, TDX_QR);
    EXPECT_EQ(micro.m_qr.model, BCD_QR_MODEL_MICRO);
    // It is saved as a QR Code whose style names the Micro model, and stays one.
    vx::XmlElement e = NewElement();
    micro.XmlExchange(&m_file, e, TRUE);
    EXPECT_EQ(Attr(e, u"protocol"), CString(u"QRCODE"));
    EXPECT_EQ(XmlGetAttrString(u"model", XmlGetChildElement(e, u"barcode:qrcodeStyle", 0), u""), CString(u"MICRO"));
    CBcdObj back;
    back.XmlExchange(&m_file, e, FALSE);
    EXPECT_EQ(back.m_protocol, TDX_QR);
    EXPECT_EQ(back.m_qr.model, BCD_QR_MODEL_MICRO);
    // A QR Code without a style is of model 2; other codes write no QR style.
    CBcdObj qr;
    // Set to something other than the expected 1, so the check shows that reading replaces the
    // model even when the style element is missing. The value 1 stands for model 2.
    qr.m_qr.model = 0;
    qr.XmlExchange(&m_file, WithStyle({{u"protocol", u"QRCODE"}}), FALSE);
    EXPECT_EQ(qr.m_qr.model, 1);
    CBcdObj code39;
    vx::XmlElement plain = NewElement();
    code39.XmlExchange(&m_file, plain, TRUE);
    EXPECT_FALSE(XmlGetChildElement(plain, u"barcode:qrcodeStyle", 0));
}

TEST_F(BcdXmlTest, AbsentStyleTakesTheReaderDefaults)
{
    CBcdObj b;
    b.m_settings = BarcodeSettings{};
    // These four start out different from what is expected below, which shows that reading an
    // element without a barcodeStyle resets the settings instead of leaving them alone.
    b.m_settings.startstopCode = 3;
    b.m_settings.removeParentheses = 0;
    b.m_settings.checkDigit = 0;
    b.m_settings.humanReadable = 1;
    b.XmlExchange(&m_file, NewElement(), FALSE);
    const BarcodeSettings& s = b.m_settings;
    EXPECT_EQ(b.m_protocol, 0);
    EXPECT_EQ(s.lengths, 0);
    EXPECT_EQ(s.zeroFill, 0);
    EXPECT_EQ(s.barRatio, 0);
    EXPECT_EQ(s.humanReadable, 0);
    EXPECT_EQ(s.humanReadableAlignment, 0);
    EXPECT_EQ(s.checkDigit, 1);
    EXPECT_EQ(s.autoLengths, 1);
    EXPECT_EQ(s.margin, 1);
    EXPECT_EQ(s.sameLengthBar, 0);
    EXPECT_EQ(s.bearerBar, 1);
    EXPECT_EQ(s.startstopCode, 0);
    EXPECT_EQ(s.removeParentheses, 1);
    EXPECT_EQ(s.extprotocolNO, -1);
}

TEST_F(BcdXmlTest, AttributesOfTheProtocolOnly)
{
    struct Case {
        int protocol;
        bool startStop, parentheses;
    };
    // The start/stop code belongs to protocol 6 and the parentheses flag to protocol 8; protocol 0
    // writes neither. Both fields are set on each object, so an attribute that is absent was left
    // out because of the protocol. Code 2 is written as the letter B.
    for (const Case& c : {Case{0, false, false}, Case{6, true, false}, Case{8, false, true}}) {
        CBcdObj b;
        b.m_protocol = c.protocol;
        b.m_settings.startstopCode = 2;
        b.m_settings.removeParentheses = 0;
        vx::XmlElement e = NewElement();
        b.XmlExchange(&m_file, e, TRUE);
        EXPECT_EQ(Attr(e, u"protocol") != u"<absent>", true);
        EXPECT_EQ(Attr(e, u"startstopCode") == u"B", c.startStop) << c.protocol;
        EXPECT_EQ(Attr(e, u"startstopCode") == u"<absent>", !c.startStop) << c.protocol;
        EXPECT_EQ(Attr(e, u"removeParentheses") == u"false", c.parentheses) << c.protocol;
        EXPECT_EQ(Attr(e, u"removeParentheses") == u"<absent>", !c.parentheses) << c.protocol;
        EXPECT_EQ(Attr(e, u"extprotocolNO"), CString(u"<absent>"));
    }
}

TEST_F(BcdXmlTest, SettingsRoundTrip)
{
    CBcdObj b;
    b.m_protocol = 6;
    // Each value set here differs from the one that a read without a style gives, such as lengths
    // 12 against 0 or margin 0 against 1, so an attribute lost on the way fails the comparison.
    // Protocol 6 is needed for startstopCode to be written at all. A new setting should likewise
    // get a value other than its default.
    BarcodeSettings& s = b.m_settings;
    s.lengths = 12;
    s.zeroFill = 1;
    s.barWidth = 3;
    s.barRatio = 2;
    s.humanReadable = 1;
    s.humanReadableAlignment = 3;
    s.checkDigit = 0;
    s.autoLengths = 0;
    s.margin = 0;
    s.sameLengthBar = 1;
    s.bearerBar = 0;
    s.startstopCode = 4;
    vx::XmlElement e = NewElement();
    b.XmlExchange(&m_file, e, TRUE);
    EXPECT_EQ(Attr(e, u"protocol"), CString(u"CODABAR"));
    EXPECT_EQ(Attr(e, u"barRatio"), CString(u"1:2"));
    EXPECT_EQ(Attr(e, u"humanReadableAlignment"), CString(u"JUST"));
    CBcdObj back;
    back.XmlExchange(&m_file, e, FALSE);
    const BarcodeSettings& r = back.m_settings;
    EXPECT_EQ(back.m_protocol, 6);
    EXPECT_EQ((std::vector<int>{r.lengths, r.zeroFill, r.barWidth, r.barRatio, r.humanReadable,
                                r.humanReadableAlignment, r.checkDigit, r.autoLengths, r.margin,
                                r.sameLengthBar, r.bearerBar, r.startstopCode}),
              (std::vector<int>{12, 1, 3, 2, 1, 3, 0, 0, 0, 1, 0, 4}));
}

TEST_F(BcdXmlTest, PluginProtocolIsWrittenButNotKept)
{
    CBcdObj b;
    b.m_settings.extprotocolNO = 4;
    vx::XmlElement e = NewElement();
    b.XmlExchange(&m_file, e, TRUE);
    EXPECT_EQ(Attr(e, u"extprotocolNO"), CString(u"4"));
    // Saving changes the object: the number goes into the element and the field is back at -1
    // afterwards. Reading the 4 gives -1 as well.
    EXPECT_EQ(b.m_settings.extprotocolNO, -1);
    CBcdObj back;
    back.XmlExchange(&m_file, e, FALSE);
    EXPECT_EQ(back.m_settings.extprotocolNO, -1);
}

TEST_F(BcdXmlTest, DataInItsEscapeForm)
{
    struct Case {
        int protocol;
        std::string bytes;
        const char16_t* text;
    };
    // The protocol decides what an escape means: \1 stands for byte 0xB1 under protocol 7 but for
    // 0x01 under 783. Under 783 the five characters [NUL] shrink to \0. A backslash is doubled in
    // both, so it cannot be taken for the start of an escape.
    const Case cases[] = {
        {0, "", u""},                                     // written all the same
        {7, std::string("A\xB1\x7F\\", 4), u"A\\1\\W\\\\"}, // function codes
        {783, std::string("A\x01[NUL]\\", 8), u"A\\1\\0\\\\"}, // bytes
        {7, "\xE9t", u"\u00E9t"},                         // a letter of the code page
    };
    for (const Case& c : cases) {
        CBcdObj b;
        b.m_protocol = c.protocol;
        b.SetData(c.bytes);
        vx::XmlElement e = NewElement();
        b.XmlExchange(&m_file, e, TRUE);
        CString data(u"<absent>");
        // Must succeed for the empty data too, which shows that the vx:data element is there.
        ASSERT_TRUE(XmlGetChildText(u"vx:data", e, data, 0, false)) << c.protocol;
        EXPECT_EQ(data, CString(c.text));
        CBcdObj back;
        back.XmlExchange(&m_file, e, FALSE);
        EXPECT_EQ(back.GetData(), c.bytes);
        // The object holds both forms after a read: GetData returns the bytes, m_data the escaped
        // text.
        EXPECT_EQ(back.m_data, CString(c.text)); // what the tdx section takes
    }
}

TEST_F(BcdXmlTest, FileBytesAreKeptAsFunctionCodes)
{
    // A file's character that the code page holds as 0xB0 stays that byte: only typing refuses it.
    vx::XmlElement e = WithStyle({{u"protocol", u"CODE128"}});
    // The data is a child of the barcode element itself, beside the style and not inside it.
    m_file.CreateTextElement(u"vx:data", u"\u00B0", e, CString(), false);
    CBcdObj b;
    b.XmlExchange(&m_file, e, FALSE);
    EXPECT_EQ(b.GetData(), std::string("\xB0"));
}

TEST_F(BcdXmlTest, NumberAreas)
{
    CBcdObj b;
    b.SetData("AB123");
    vx::XmlElement none = NewElement();
    b.XmlExchange(&m_file, none, TRUE);
    EXPECT_FALSE(XmlGetChildElement(none, u"vx:numbering", 0));
    // The end is exclusive, so 5, the length of AB123, is still allowed and the area covers 123.
    ASSERT_TRUE(b.AddNumberArea(2, 5));
    ASSERT_TRUE(b.AddNumberArea(0, 1));
    vx::XmlElement e = NewElement();
    b.XmlExchange(&m_file, e, TRUE);
    EXPECT_EQ(XmlCountChildElements(u"vx:numArea", XmlGetChildElement(e, u"vx:numbering", 0)), 2);
    // Areas outside the data are dropped, and no more than the object holds are read.
    vx::XmlElement numbering = XmlGetChildElement(e, u"vx:numbering", 0);
    // One area ends past the five characters, one starts before them and one is empty. Reading
    // skips each of them and keeps the two good ones.
    for (auto [bgn, end] : {std::pair{3, 9}, std::pair{-1, 2}, std::pair{4, 4}}) {
        vx::XmlElement a = m_file.CreateChildElement(u"vx:numArea", numbering);
        XmlSetAttrInt(u"bgn", bgn, a);
        XmlSetAttrInt(u"end", end, a);
    }
    CBcdObj back;
    back.XmlExchange(&m_file, e, FALSE);
    ASSERT_EQ(back.GetNumberAreaCount(), 2);
    // The areas come back in the order they were added, not sorted by position.
    EXPECT_EQ(back.GetNumberArea(0), (std::pair{2, 5}));
    EXPECT_EQ(back.GetNumberArea(1), (std::pair{0, 1}));
    // These areas are valid and all alike, so only the limit can stop them. Together with the
    // first two they make 302, and the check needs kMaxNumberAreas to be no larger than that.
    for (int i = 0; i < 300; ++i) {
        vx::XmlElement a = m_file.CreateChildElement(u"vx:numArea", numbering);
        XmlSetAttrInt(u"bgn", 0, a);
        XmlSetAttrInt(u"end", 1, a);
    }
    CBcdObj many;
    many.XmlExchange(&m_file, e, FALSE);
    EXPECT_EQ(many.GetNumberAreaCount(), CBcdObj::kMaxNumberAreas);
}

TEST_F(BcdXmlTest, QrStyleKeepsItsModuleSizeAndErrorLevel)
{
    // Saved and read again, a QR Code prints as it was sized.
    CBcdObj qr;
    qr.m_protocol = TDX_QR;
    qr.m_qr.model = 1;
    // The cell size counts steps of 0.4 pt: 2 is 0.8pt, and below 4 is 1.6pt and 6 is 2.4pt. Error
    // level 3 is the 30% one.
    qr.m_qr.cellSize = 2;
    qr.m_qr.eccLevel = 3;
    vx::XmlElement e = NewElement();
    qr.XmlExchange(&m_file, e, TRUE);
    const vx::XmlElement style = XmlGetChildElement(e, u"barcode:qrcodeStyle", 0);
    EXPECT_EQ(XmlGetAttrString(u"cellSize", style, u""), CString(u"0.8pt"));
    EXPECT_EQ(XmlGetAttrString(u"eccLevel", style, u""), CString(u"30%"));
    CBcdObj back;
    back.XmlExchange(&m_file, e, FALSE);
    EXPECT_EQ(back.m_qr.cellSize, 2);
    EXPECT_EQ(back.m_qr.eccLevel, 3);

    // Absent or unknown values take 1.6 pt modules and 15 %.
    struct Case {
        const char16_t *cell, *ecc;
        int wantCell, wantEcc;
    } cases[] = {{nullptr, nullptr, 4, 1}, {u"2.4pt", u"7%", 6, 0}, {u"9pt", u"99%", 4, 1}};
    for (const Case& c : cases) {
        vx::XmlElement element = WithStyle({{u"protocol", u"QRCODE"}});
        vx::XmlElement qrStyle = m_file.CreateChildElement(u"barcode:qrcodeStyle", element);
        // A null leaves the attribute out altogether, which tests absence apart from an unknown
        // value.
        if (c.cell)
            XmlSetAttrString(u"cellSize", c.cell, qrStyle);
        if (c.ecc)
            XmlSetAttrString(u"eccLevel", c.ecc, qrStyle);
        CBcdObj read;
        read.XmlExchange(&m_file, element, FALSE);
        EXPECT_EQ(read.m_qr.cellSize, c.wantCell);
        EXPECT_EQ(read.m_qr.eccLevel, c.wantEcc);
    }
}
