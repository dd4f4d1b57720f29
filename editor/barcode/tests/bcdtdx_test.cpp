// The barcode's tdx sections: the keys of each symbology and the data text with its template
// fields, byte for byte as the INI file holds them.
#include "vx/barcode/bcdobj.h"
#include "vx/base/codepage.h"
#include "vx/base/fsutil.h"
#include "vx/testing/testsupport.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <unistd.h>

namespace {

// Exports barcodes to small INI files and compares the written section, joined into one string,
// with the expected text, so a changed key, order or escape fails the test. Make builds a barcode
// of fixed size from a protocol and data, the test adjusts its fields or number areas, and Keys
// exports it and reads the section back. Keys also leaves the export's return value in result_,
// which speaks for the latest call alone.
class BcdTdx : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(vx::SetAnsiCodePage(1250));
        dir_ = std::filesystem::path(testing::TempDir()) / ("bcdtdx" + std::to_string(getpid()));
        std::filesystem::remove_all(dir_);
        std::filesystem::create_directories(dir_);
    }
    void TearDown() override { std::filesystem::remove_all(dir_); }

    // The section's lines after its head, joined by ';'.
    std::string Keys(CBcdObj& b, const char16_t* section = u"Barcode1")
    {
        // A new name per call keeps an earlier export out of the text read back, even when a test
        // exports the same barcode twice.
        const std::string name = "k" + std::to_string(++n_) + ".tdx";
        const CString path(vx::FromUtf8((dir_ / name).string()).c_str());
        result_ = b.ExportTdx(TRUE, path, section, nullptr);
        std::string file = vx::test::ReadAll(dir_ / name);
        const std::string head = "[" + vx::ToUtf8(section) + "]\r\n";
        const std::size_t at = file.find(head);
        if (at == std::string::npos)
            return "<no section>";
        std::string keys = file.substr(at + head.size());
        // Each pass removes one CRLF, so the loop ends. The last one becomes nothing instead of
        // ';', so two lines A=1 and B=2 give A=1;B=2.
        for (std::size_t p; (p = keys.find("\r\n")) != std::string::npos;)
            keys.replace(p, 2, p + 2 == keys.size() ? "" : ";");
        return keys;
    }
    static std::unique_ptr<CBcdObj> Make(int protocol, const std::string& data)
    {
        auto b = std::make_unique<CBcdObj>(RECT{0, 0, 400, 200});
        b->m_rect = RECT{0, 0, 400, 200};
        b->m_protocol = protocol;
        b->m_settings = BarcodeSettings{};
        b->m_settings.humanReadableAlignment = 0;
        b->SetData(data);
        return b;
    }
    std::filesystem::path dir_;
    int n_ = 0;
    BOOL result_ = FALSE;
};

} // namespace

TEST_F(BcdTdx, LinearKeysByProtocol)
{
    auto code39 = Make(0, "ABC123");
    code39->m_settings.barWidth = 1;
    // Areas are half-open: 3 to 6 covers the 123 of ABC123. Its three digits give the field the
    // bounds 000 and 999.
    ASSERT_TRUE(code39->AddNumberArea(3, 6));
    EXPECT_EQ(Keys(*code39), "Rect=0,0,400,200;Anchor=1;Protocol=0;Width=8;Ratio=0;CheckDigit=0;UnderChar=1,1;"
                             "Rotate=0;Data=\"ABC{{Num,000,999,123,1}}\"");
    EXPECT_TRUE(result_);

    // Protocols 8, 12 and 1 each add a key of their own, while 9 goes without UnderChar. Protocol
    // 12 is written as the hexadecimal digit C. The bar width stays at its default, hence Width=12
    // where barWidth 1 above gave 8.
    struct Case {
        int protocol;
        const char* data;
        const char* keys;
    } cases[] = {
        {8, "(01)1,2", "Protocol=8;Width=12;Ratio=0;CheckDigit=0;UnderChar=1,1;RemoveParentheses=1;Rotate=0;"
                       "Data=\"(01)1\\,2\""},
        {12, "97801234567891234", "Protocol=C;Width=12;Ratio=0;CheckDigit=0;UnderChar=1,1;EqualLengthBar=0;"
                                  "Rotate=0;Data=\"97801234567891234\""},
        {1, "1234", "Protocol=1;Width=12;Ratio=0;CheckDigit=0;UnderChar=1,1;BearerBar=1;Rotate=0;Data=\"1234\""},
        {9, "12345", "Protocol=9;Width=12;Ratio=0;CheckDigit=0;Rotate=0;Data=\"12345\""},
        // Braces that would open a field are quoted; a code without a writer has no Protocol.
        {269, "{{1}}", "Width=12;Ratio=0;CheckDigit=0;UnderChar=1,1;Rotate=0;Data=\"'{{'1'}}'\""},
    };
    for (const Case& c : cases) {
        auto b = Make(c.protocol, c.data);
        EXPECT_EQ(Keys(*b), "Rect=0,0,400,200;Anchor=1;" + std::string(c.keys)) << c.protocol;
        // For 269 the export reports failure although the section is written, so keys and result
        // are checked apart.
        EXPECT_EQ(result_, c.protocol != 269) << c.protocol;
    }
}

TEST_F(BcdTdx, DataBarAndTwoDimensionalKeys)
{
    auto rss = Make(BCD_RSS, "0451");
    rss->m_rss.model = 5;
    rss->m_rss.segments = 6;
    // The alignment is written one higher: 3 here is the 4 in UnderChar=1,4.
    rss->m_rss.textAlign = 3;
    // Covers the 51 of the four digits given; in the six digits written it lies at 4 to 6.
    ASSERT_TRUE(rss->AddNumberArea(2, 4));
    // "01" goes in front and the areas move with it.
    EXPECT_EQ(Keys(*rss), "Rect=0,0,400,200;Anchor=1;Protocol=12;Model=5;Width=8;UnderChar=1,4;ExpColum=6;"
                          "Rotate=0;Data=\"0104{{Num,00,99,51,1}}\"");

    auto micro = Make(TDX_QR, "Q1");
    micro->m_qr.model = BCD_QR_MODEL_MICRO;
    micro->m_qr.jointSpace = 0;
    EXPECT_EQ(Keys(*micro, u"2DBarcode1"),
              "Rect=0,0,400,200;Anchor=1;Protocol=11;Model=2;Size=16;ECC=1;Version=0;JointNum=1;JointInterval=0;"
              "JointVertical=0;Rotate=0;Data=\"Q1\"");
    auto dm = Make(TDX_DATAMATRIX, "D,1");
    dm->m_dataMatrix.fnc1 = 1;
    dm->m_dataMatrix.joint = 1;
    // Automatic joining writes JointNum=0; the PDF417 below, with a count of its own, writes 3.
    dm->m_dataMatrix.jointAuto = 1;
    EXPECT_EQ(Keys(*dm, u"2DBarcode1"), "Rect=0,0,400,200;Anchor=1;Protocol=12;Model=0;Size=16;Macro=1;JointNum=0;"
                                        "JointInterval=8;JointVertical=0;Rotate=0;Data=\"D\\,1\"");
    auto pdf = Make(TDX_PDF417, "P");
    pdf->m_pdf417.rowsAuto = 0;
    pdf->m_pdf417.rows = 12;
    pdf->m_pdf417.joint = 1;
    pdf->m_pdf417.jointCount = 3;
    EXPECT_EQ(Keys(*pdf, u"2DBarcode1"), "Rect=0,0,400,200;Anchor=1;Protocol=10;Model=0;Size=12;ECC=1;Row=12;Column=0;"
                                         "JointNum=3;JointInterval=8;JointVertical=0;Rotate=0;Data=\"P\"");
    // A MaxiCode in modes 2 and 3 keeps its primary message as it is; its areas count after it.
    auto maxi = Make(TDX_MAXICODE, "152382802,840,001,Rest 12");
    maxi->m_maxi.model = 0;
    // The primary message up to its third comma takes 18 characters, so 5 to 7 means 23 to 25 of
    // the whole data, the 12 after "Rest ".
    ASSERT_TRUE(maxi->AddNumberArea(5, 7));
    EXPECT_EQ(Keys(*maxi, u"2DBarcode1"), "Rect=0,0,400,200;Anchor=1;Protocol=15;Model=0;JointNum=1;JointInterval=8;"
                                          "JointVertical=0;Rotate=0;Data=\"152382802,840,001,Rest {{Num,00,99,12,1}}\"");
    // Under model 2 the same area counts from the start of the data and covers the 28 in
    // 152382802, and the commas are now escaped.
    maxi->m_maxi.model = 2;
    EXPECT_EQ(Keys(*maxi, u"2DBarcode1"), "Rect=0,0,400,200;Anchor=1;Protocol=15;Model=2;JointNum=1;JointInterval=8;"
                                          "JointVertical=0;Rotate=0;Data=\"15238{{Num,00,99,28,1}}02\\,840\\,001\\,Rest 12\"");
}
