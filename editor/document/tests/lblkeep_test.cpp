// Saving a label as an lbl file: what the file holds reads back whole, and what it cannot hold
// is asked about before the save.
#include "docenv.h"
#include "vx/barcode/bcdobj.h"
#include "vx/base/codepage.h"
#include "vx/base/fsutil.h"
#include "vx/document/lblkeep.h"
#include "vx/document/vedoc.h"
#include "vx/testing/testapp.h"
#include "vx/testing/testpaths.h"
#include "vx/testing/testsupport.h"
#include "vx/textobj/arrange.h"
#include "vx/textobj/textobj.h"
#include "vx/ui/msgbox.h"
#include "vx/ui/res.h"

#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

namespace {

constexpr const char16_t* kJapaneseHungarian = u"\u65E5\u672C\u8A9E\u306E\u30E9\u30D9\u30EB \u00C1rv\u00EDzt\u0171r\u0151";

std::shared_ptr<vx::ResourceLibrary> ShippedTexts()
{
    // Loaded once and kept for all tests of the process. A failed load is kept too, and SetUp then
    // stops each test with the folder's name.
    static auto lib = vx::ResourceLibrary::Load(std::string(VxTestPath("VX_UIPACK_FOLDER")) + "/libVxUiPack.so");
    return lib;
}

std::u16string U(const CString& s) { return std::u16string(s.GetString()); }

// The questions before an lbl save among the boxes shown (a label without a printer of the
// family also tells so).
std::vector<vx::MessageBoxCall> Questions()
{
    std::vector<vx::MessageBoxCall> out;
    // The question is known by its opening words in the shipped Hungarian text. If that text
    // changes, this prefix must follow, or the tests will find no question at all.
    for (const vx::MessageBoxCall& box : vx::MessageBoxRecord())
        if (U(box.text).starts_with(u"A korábbi verzió (4.2.) fájlformátuma"))
            out.push_back(box);
    return out;
}

std::string FileBytes(const std::string& path)
{
    // Binary mode keeps the bytes as they are. A file that cannot be opened gives an empty string,
    // which differs from the "old label" expected later.
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// Runs each test with the shipped Hungarian texts, code page 1250 and scripted message boxes,
// since the expected questions are compared word for word. TearDown switches the script off and
// sets the code page again, as both outlive the fixture.
class LblKeep : public ::testing::Test {
protected:
    void SetUp() override
    {
        vx::EnsureTestApplication();
        doctest::Prepare();
        vx::SetAnsiCodePage(1250);
        vx::ScriptMessageBoxes({});
        ASSERT_TRUE(ShippedTexts()) << "libVxUiPack.so not found in " << VxTestPath("VX_UIPACK_FOLDER");
        vx::SetResourceLibrary(ShippedTexts());
    }
    void TearDown() override
    {
        vx::ScriptMessageBoxes({}, false);
        vx::SetAnsiCodePage(1250);
        doctest::Prepare();
    }
    std::string Native(const char* name) const { return dir.path() + "/" + name; }
    std::u16string Path(const char* name) const { return vx::WidePath(Native(name)); }

    // The protocol is set before the data, and the object joins the document last. The document
    // then holds it; the returned pointer serves to change settings and to compare later.
    static CBcdObj* AddBarcode(CVeDoc& doc, int protocol, const std::string& data, RECT r)
    {
        auto* b = new CBcdObj(r);
        b->m_protocol = protocol;
        b->SetData(data);
        doc.AddObject(b, FALSE, 0);
        return b;
    }
    static CTextObj* AddText(CVeDoc& doc, const char16_t* text, RECT r)
    {
        auto* t = new CTextObj(r);
        t->SetText(text);
        doc.AddObject(t, FALSE, 0);
        return t;
    }
    // Objects come in list order, which is the order of adding, so tests pick them by index.
    static std::vector<CVxObj*> Objects(CVeDoc& doc)
    {
        std::vector<CVxObj*> out;
        CVxObjList* list = doc.GetObjectList();
        for (POSITION pos = list->GetHeadPosition(); pos;)
            out.push_back(list->GetNextObj(pos));
        return out;
    }
    vx::test::TempDir dir;
};

TEST_F(LblKeep, QrCodeCode128AndJapaneseHungarianTextReadBackWhole)
{
    CVeDoc doc;
    ASSERT_TRUE(doc.InitNewDocument(FALSE));
    CBcdObj* qr = AddBarcode(doc, TDX_QR, "https://example.org/vellix?id=42", RECT{100, 100, 700, 700});
    qr->m_qr.cellSize = 5;
    qr->m_qr.eccLevel = 3;
    qr->m_qr.codePage = 932;
    // The settings changed after the object was added, so the symbol is built again. The rectangle
    // compared after reading is the one that stands after this call.
    qr->BuildSymbol();
    CBcdObj* code128 = AddBarcode(doc, 7, "VX-2026-0042", RECT{100, 800, 2340, 1100});
    code128->m_settings.humanReadable = 1;
    AddText(doc, kJapaneseHungarian, RECT{100, 1200, 3000, 1500});
    // The file name's extension selects the older format; the same call with an lbx name writes
    // the format that holds everything.
    ASSERT_TRUE(doc.OnSaveDocument(Path("kept.lbl").c_str())) << doc.GetLastFileMessage();
    // Nothing is lost, so nothing is asked.
    EXPECT_TRUE(Questions().empty());

    CVeDoc back;
    ASSERT_TRUE(back.OnOpenDocument(Path("kept.lbl").c_str())) << back.GetLastFileMessage();
    const std::vector<CVxObj*> objects = Objects(back);
    ASSERT_EQ(objects.size(), 3u);
    auto* qrBack = dynamic_cast<CBcdObj*>(objects[0]);
    ASSERT_NE(qrBack, nullptr);
    EXPECT_EQ(qrBack->m_protocol, TDX_QR);
    EXPECT_EQ(qrBack->GetData(), qr->GetData());
    // The model was left at its default and is compared with the original's, the other three with
    // the values set above.
    EXPECT_EQ(std::vector<int>({qrBack->m_qr.model, qrBack->m_qr.cellSize, qrBack->m_qr.eccLevel, qrBack->m_qr.codePage}),
              std::vector<int>({qr->m_qr.model, 5, 3, 932}));
    EXPECT_EQ(CRect(qrBack->m_rect), CRect(qr->m_rect));
    auto* codeBack = dynamic_cast<CBcdObj*>(objects[1]);
    ASSERT_NE(codeBack, nullptr);
    EXPECT_EQ(codeBack->m_protocol, 7);
    EXPECT_EQ(codeBack->GetData(), "VX-2026-0042");
    EXPECT_EQ(codeBack->m_settings.humanReadable, 1);
    EXPECT_EQ(CRect(codeBack->m_rect), CRect(code128->m_rect));
    auto* textBack = dynamic_cast<CTextObj*>(objects[2]);
    ASSERT_NE(textBack, nullptr);
    EXPECT_EQ(U(textBack->m_plainText), kJapaneseHungarian);
}

TEST_F(LblKeep, WhatTheFileCannotHoldIsAskedBeforeTheSave)
{
    struct Case {
        const char* what;
        const char* file;
        // Scripted replies to the boxes; empty where no question is expected.
        std::vector<int> answers;
        bool asked, saved;
    };
    const Case cases[] = {
        {"no keeps the old file", "asked.lbl", {IDNO}, true, false},
        {"yes saves what the file holds", "asked.lbl", {IDYES}, true, true},
        {"an lbx file holds it all", "whole.lbx", {}, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        { std::ofstream(Native(c.file), std::ios::binary) << "old label"; }
        CVeDoc doc;
        ASSERT_TRUE(doc.InitNewDocument(FALSE));
        // The older format has no room for this barcode at all, so the question names its kind
        // without any detail and the object is missing when the file is read back.
        CBcdObj* rss = AddBarcode(doc, BCD_RSS, "0101234567890", RECT{100, 100, 1500, 400});
        // Arabic letters are in no code page the file can hold; the Latin ones are.
        CTextObj* text = AddText(doc, u"abc \u0633\u0644\u0627\u0645", RECT{100, 500, 2000, 800});
        CBcdObj* qr = AddBarcode(doc, TDX_QR, "caf\xE9", RECT{100, 900, 700, 1500});
        qr->m_qr.codePage = 0;

        // Any box before the save has had its answer.
        vx::ScriptMessageBoxes({}, false);
        // Switching the script off and on again starts each case afresh, so that Questions counts
        // only what this save asks.
        vx::ScriptMessageBoxes(c.answers);
        EXPECT_EQ(bool(doc.OnSaveDocument(Path(c.file).c_str())), c.saved);
        const auto record = Questions();
        ASSERT_EQ(record.size(), c.asked ? 1u : 0u);
        if (c.asked) {
            // One line for each object that loses something, in the order of the objects: the
            // kind's name, then after a colon the characters that would be lost.
            const std::u16string want = u"A korábbi verzió (4.2.) fájlformátuma az elrendezés alábbi részeit nem tudja "
                                        u"megőrizni, ezek elvesznek:\n" +
                                        U(rss->GetTypeNameString()) + u"\n" + U(text->GetTypeNameString()) +
                                        u": \u0633\u0644\u0627\u0645\n" + U(qr->GetTypeNameString()) +
                                        u": \u00E9\nFolytatja a mentést?";
            EXPECT_EQ(U(record[0].text), want);
            EXPECT_EQ(record[0].type & MB_TYPEMASK, UINT(MB_YESNO));
        }
        if (!c.saved) {
            // Answering no makes the save return false and leaves the old file byte for byte.
            EXPECT_EQ(FileBytes(Native(c.file)), "old label");
            continue;
        }
        CVeDoc back;
        ASSERT_TRUE(back.OnOpenDocument(Path(c.file).c_str())) << back.GetLastFileMessage();
        const std::vector<CVxObj*> objects = Objects(back);
        const bool lbl = !c.asked ? false : true;
        // Saved as lbl, the RSS barcode is gone and two of three objects remain, so the text moves
        // from index 1 to index 0.
        ASSERT_EQ(objects.size(), lbl ? 2u : 3u);
        auto* textBack = dynamic_cast<CTextObj*>(objects[lbl ? 0 : 1]);
        ASSERT_NE(textBack, nullptr);
        // Each of the four Arabic letters became a question mark, while the Latin ones and the
        // space stayed.
        EXPECT_EQ(U(textBack->m_plainText), lbl ? u"abc ????" : u"abc \u0633\u0644\u0627\u0645");
    }
}

TEST_F(LblKeep, EachKindNamesWhatTheOlderFormWouldDrop)
{
    auto barcode = [](int protocol, const char* data, std::function<void(CBcdObj&)> set) {
        // Everything is captured by value, because the returned function runs in the loop below,
        // long after this call has ended.
        return [=]() -> CVxObj* {
            auto* b = new CBcdObj(RECT{100, 100, 1500, 500});
            b->m_protocol = protocol;
            b->SetData(data);
            set(*b);
            return b;
        };
    };
    // The alignment is set last, after the text and its guides are in place.
    auto arranged = [](const char16_t* text, int vertical) {
        return [=]() -> CVxObj* {
            auto* a = new CArrangeObj(RECT{100, 100, 2000, 600});
            a->SetText(text);
            a->CreateGuides();
            a->m_nVAlignment = vertical;
            return a;
        };
    };
    struct Case {
        const char* what;
        std::function<CVxObj*()> make;
        const char16_t* lost; // after the kind's name; null: nothing is lost
    };
    const Case cases[] = {
        {"ITF with bearer bars", barcode(1, "1234", [](CBcdObj& b) { b.m_settings.margin = b.m_settings.bearerBar = 1; }),
         u"Tulajdonossáv hozzáadása"},
        {"Code 39 has no bearer bars to lose", barcode(0, "AB12", [](CBcdObj& b) { b.m_settings.bearerBar = 1; }),
         nullptr},
        {"EAN-13 with bars of one length", barcode(2, "590123412345",
                                                    [](CBcdObj& b) { b.m_settings.sameLengthBar = 1; }),
         u"Sávhossz egységesítése"},
        {"Code 128 filled with zeros to its length", barcode(7, "42", [](CBcdObj& b) {
             // All three settings work together: with a fixed length of 6, the data "42" is four
             // characters short and is filled with zeros.
             b.m_settings.autoLengths = 0;
             b.m_settings.lengths = 6;
             b.m_settings.zeroFill = 1;
         }),
         u"Kiegészítés nullákkal"},
        {"QR code of Shift JIS data", barcode(TDX_QR, "caf\xE9", [](CBcdObj& b) { b.m_qr.codePage = 932; }), nullptr},
        {"QR code of Hungarian data", barcode(TDX_QR, "caf\xE9", [](CBcdObj& b) { b.m_qr.codePage = 0; }), u"\u00E9"},
        {"arranged Japanese text", arranged(u"\u65E5\u672C", CArrangeObj::BOTTOM), nullptr},
        {"arranged Japanese and Hungarian text, centred", arranged(u"\u65E5\u672C \u0151", CArrangeObj::VCENTER),
         u"\u65E5\u672C, Függőleges igazítás"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CVxDoc doc;
        CVxObj* obj = c.make();
        doc.AddObject(obj, FALSE, 0);
        // The list is asked for directly, without saving, so neither a file nor a message box is
        // involved.
        const std::vector<CString> lines = LblUnkeptContent(doc);
        if (!c.lost) {
            EXPECT_TRUE(lines.empty()) << (lines.empty() ? std::string() : vx::ToUtf8(U(lines[0])));
            continue;
        }
        // An object gets a single line even when it loses two things: the last case joins the
        // characters and the alignment with a comma.
        ASSERT_EQ(lines.size(), 1u);
        EXPECT_EQ(U(lines[0]), U(obj->GetTypeNameString()) + u": " + c.lost);
    }
}

} // namespace
