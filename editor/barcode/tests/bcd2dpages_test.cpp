// The two-dimensional settings pages driven offscreen through their controls and messages:
// what they offer for a model, what they enable, what they refuse when left and what OK stores.
#include "printeraccess.h"
#include "sheettestkit.h"
#include "vx/barcode/bcd2dpages.h"
#include "vx/barcode/bcdinputdlg.h"
#include "vx/barcode/bcdobj.h"
#include "vx/barcode/bcdpages.h"
#include "vx/barcode/bcdsheet.h"
#include "vx/base/codepage.h"
#include "vx/document/layoutpage.h"
#include "vx/document/vxdoc.h"
#include "vx/printer/vxprinter.h"
#include "vx/testing/testapp.h"
#include "vx/testing/testpaths.h"
#include "vx/ui/commctl.h"
#include "vx/ui/msgbox.h"
#include "vx/ui/res.h"

#include <gtest/gtest.h>

#include <QtCore/QTimer>
#include <QtWidgets/QApplication>

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace {

using sheettest::Click;
using sheettest::CountOf;
using sheettest::Enabled;
using sheettest::PageClasses;
using sheettest::ResetBoxes;
using sheettest::RunningSheet;
using sheettest::SheetTest;

// Opens a barcode's settings sheet with a QR, Data Matrix or PDF417 page, acts on it from a
// callback as a user would, and checks the controls and the record stored in the object. What the
// callback reads is mostly copied to locals and compared once the sheet has closed. Leaving a page
// is tried with SetActivePage(0): the kind's own page has index 2, so an active index of 2
// afterwards means the page refused. The prefix and width tests call static helpers of the pages
// and need no sheet.
CBcdQrcodeDlg* QrPage(CBcdSheet* sheet)
{
    return dynamic_cast<CBcdQrcodeDlg*>(sheet->qrPage);
}

// Picks the combo item with the data as a user would.
void Choose(CWnd* page, CComboBox& list, int id, int data)
{
    for (int i = 0; i < list.GetCount(); ++i)
        if (int(list.GetItemData(i)) == data) {
            // Setting the selection from code sends no notification, so the message a user's
            // choice would cause is sent by hand. Without it the page would not react to the new
            // item.
            list.SetCurSel(i);
            page->SendMessage(WM_COMMAND, WPARAM(MAKELONG(WORD(id), CBN_SELCHANGE)), reinterpret_cast<LPARAM>(list.m_hWnd));
            return;
        }
    // Records the failure but lets the callback go on, so the sheet can still be ended.
    ADD_FAILURE() << "no item with data " << data << " in " << id;
}

std::vector<int> ItemData(const CComboBox& list)
{
    std::vector<int> data;
    for (int i = 0; i < list.GetCount(); ++i)
        data.push_back(int(list.GetItemData(i)));
    return data;
}

// Puts a QR code with default settings and the data ABC into the object. The Data Matrix and
// PDF417 tests use the same fixture under other names and replace the protocol themselves.
class BcdQrPageTest : public SheetTest {
protected:
    BcdQrPageTest() : SheetTest(RECT{720, 720, 2880, 2880}) {}
    void SetUp() override
    {
        SheetTest::SetUp();
        // A fatal failure in the base SetUp only returns from that function, so it has to be asked
        // for here before obj is used.
        if (HasFatalFailure())
            return;
        obj->m_protocol = TDX_QR;
        obj->m_qr = QrCodeSettings{};
        obj->SetData("ABC");
    }

    // Runs the sheet with the QR page as the expected one; ok chooses whether it ends with OK or
    // Cancel. Tests for other kinds call RunOn with their own page class.
    BOOL Run(const std::function<void(CBcdSheet*, CBcdQrcodeDlg*)>& actions, bool ok = true)
    {
        return RunOn<CBcdQrcodeDlg>(actions, ok);
    }
};

// Checks what the page offers for each of the three models, both the lists that stay the same and
// the limits that change.
TEST_F(BcdQrPageTest, ListsAndLimitsByModel)
{
    struct Case {
        int model;
        bool microObject;
        // A barcode that is already Micro QR may not change its model on this page, so its model
        // list is expected to be disabled.
        const char16_t* titleName;
        int eccCount;
        int highestVersion;
        bool jointOffered;
    };
    const Case cases[] = {
        {0, false, u"QR Code", 4, 14, true},
        {1, false, u"QR Code", 4, 40, true},
        {BCD_QR_MODEL_MICRO, true, u"Micro QR Code", 3, 4, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.model);
        obj->m_qr.model = c.model;
        obj->m_qr.versionAuto = 0;
        std::string classes;
        CString title;
        std::vector<int> models, sizes, codePages;
        int eccCount = 0, lo = 0, hi = 0;
        bool modelEnabled = false, jointEnabled = false;
        Run(
            [&](CBcdSheet* sheet, CBcdQrcodeDlg* page) {
                classes = PageClasses(sheet);
                page->GetDlgItemText(15280, title);
                models = ItemData(page->modelList);
                sizes = ItemData(page->cellSizeList);
                codePages = ItemData(page->codePageList);
                eccCount = page->eccList.GetCount();
                page->versionSpin.GetRange32(lo, hi);
                modelEnabled = Enabled(page, 15281);
                jointEnabled = Enabled(page, 15299);
            },
            false);
        // The kind's page comes third, which is the index 2 the other tests rely on.
        EXPECT_EQ(classes, "CBcdInputDlg CBcdProtocolDlg CBcdQrcodeDlg CPosDlg CVxObjExDlg");
        EXPECT_NE(title.Find(c.titleName), -1) << CStringA(title).GetString();
        EXPECT_EQ(models, (std::vector<int>{0, 1, 2}));
        EXPECT_EQ(sizes, (std::vector<int>{2, 3, 4, 5, 6}));
        EXPECT_EQ(codePages, (std::vector<int>{0, 932, 936, 949, 950}));
        // Micro offers three error levels instead of four.
        EXPECT_EQ(eccCount, c.eccCount);
        EXPECT_EQ(lo, 1);
        EXPECT_EQ(hi, c.highestVersion);
        EXPECT_EQ(modelEnabled, !c.microObject);
        EXPECT_EQ(jointEnabled, c.jointOffered);
    }
}

TEST_F(BcdQrPageTest, CheckBoxesEnableTheirFields)
{
    // These values start each dependent group disabled, so each click below has to be what enables
    // it. The version works the other way round: with versionAuto set, its box 15287 is unchecked.
    obj->m_qr.versionAuto = 1;
    obj->m_qr.removeChars = 0;
    obj->m_qr.joint = 0;
    obj->m_qr.jointAuto = 0;
    Run(
        [&](CBcdSheet*, CBcdQrcodeDlg* page) {
            for (int id : {15285, 15286, 15288})
                EXPECT_FALSE(Enabled(page, id)) << id;
            Click(page, 15287);
            for (int id : {15285, 15286, 15288})
                EXPECT_TRUE(Enabled(page, id)) << id;

            // The seven controls for removing characters follow box 15290 as one group.
            for (int id = 15291; id <= 15297; ++id)
                EXPECT_FALSE(Enabled(page, id)) << id;
            Click(page, 15290);
            for (int id = 15291; id <= 15297; ++id)
                EXPECT_TRUE(Enabled(page, id)) << id;

            for (int id = 15300; id <= 15307; ++id)
                EXPECT_FALSE(Enabled(page, id)) << id;
            Click(page, 15299);
            for (int id = 15300; id <= 15307; ++id)
                EXPECT_TRUE(Enabled(page, id)) << id;
            // An automatic count disables only the count field and its neighbour; the spacing at
            // 15305 still applies.
            Click(page, 15303);
            EXPECT_FALSE(Enabled(page, 15301));
            EXPECT_FALSE(Enabled(page, 15302));
            EXPECT_TRUE(Enabled(page, 15305));

            // Micro has no structured append, whatever its check box says.
            Choose(page, page->modelList, 15281, BCD_QR_MODEL_MICRO);
            // The range starts at 15298 and so includes the check box 15299 itself, which was
            // checked above.
            for (int id = 15298; id <= 15307; ++id)
                EXPECT_FALSE(Enabled(page, id)) << id;
        },
        false);
}

TEST_F(BcdQrPageTest, ChoosingMicroLimitsVersionAndErrorLevels)
{
    // Valid for the default model but not for Micro: its highest version is 4 and its error levels
    // end at 2.
    obj->m_qr.versionAuto = 0;
    obj->m_qr.version = 12;
    obj->m_qr.eccLevel = 3;
    const QrCodeSettings before = obj->m_qr;
    // The start values differ from the expected ones, so a callback that did not run shows up as a
    // failure.
    int lo = 0, hi = 0, eccCount = 0, eccData = -1, stayed = -1;
    ResetBoxes();
    Run(
        [&](CBcdSheet* sheet, CBcdQrcodeDlg* page) {
            Choose(page, page->modelList, 15281, BCD_QR_MODEL_MICRO);
            page->versionSpin.GetRange32(lo, hi);
            eccCount = page->eccList.GetCount();
            eccData = int(page->eccList.GetItemData(page->eccList.GetCurSel()));
            // Leaving the page is what makes it check its fields; choosing the model alone does
            // not refuse the version.
            sheet->SetActivePage(0);
            stayed = sheet->GetActiveIndex();
        },
        false);
    EXPECT_EQ(lo, 1);
    EXPECT_EQ(hi, 4);
    EXPECT_EQ(eccCount, 3);
    // Level H is not in Micro's list: the last entry is taken.
    EXPECT_EQ(eccData, 2);
    // Version 12 is refused for Micro: the page stays.
    EXPECT_EQ(stayed, 2);
    EXPECT_GE(vx::MessageBoxRecord().size(), 1u);
    // The sheet ended with Cancel, so neither the model chosen nor the error level moved to 2 may
    // reach the object.
    EXPECT_EQ(obj->m_qr.model, before.model);
    EXPECT_EQ(obj->m_qr.eccLevel, before.eccLevel);
}

// With removal on and only the user's own characters selected, an empty list of characters must
// hold the page; once one is entered the page can be left and OK stores it.
TEST_F(BcdQrPageTest, UserKindWithoutCharactersKeepsThePage)
{
    obj->m_qr.removeChars = 1;
    obj->m_qr.removeKinds = BCD_REMOVE_USER;
    obj->m_qr.removeString = CString();
    ResetBoxes();
    int stayed = -1, left = -1;
    int boxes = 0;
    Run([&](CBcdSheet* sheet, CBcdQrcodeDlg* page) {
        sheet->SetActivePage(0);
        stayed = sheet->GetActiveIndex();
        // Counted right after the first attempt, so that a box raised by the second one could not
        // hide in the total.
        boxes = CountOf(15857);
        page->SetDlgItemText(15297, u"#");
        sheet->SetActivePage(0);
        left = sheet->GetActiveIndex();
    });
    EXPECT_EQ(stayed, 2);
    EXPECT_EQ(boxes, 1);
    EXPECT_EQ(left, 0);
    EXPECT_EQ(vx::LoadStringOrEmpty(15857), CString(u"Nincs megadva a törlendő karakter."));
    EXPECT_EQ(obj->m_qr.removeString, CString(u"#"));
}

// The same changes are made twice, first with Cancel and then with OK, so the two outcomes can be
// compared.
TEST_F(BcdQrPageTest, OkStoresTheChoicesAndCancelKeepsTheRecord)
{
    obj->m_qr.jointCount = 40; // past the page's range: shown clamped
    // Below the page's range as well: it is shown as 1, just as the count of 40 is shown as 16.
    obj->m_qr.jointSpace = 0;
    obj->SetData("ABCDEFGHIJKLMNOP"); // enough for each symbol of the series OK tries
    int shownCount = 0, shownSpace = 0;
    auto change = [&](CBcdSheet*, CBcdQrcodeDlg* page) {
        shownCount = int(page->GetDlgItemInt(15301));
        shownSpace = int(page->GetDlgItemInt(15305));
        Choose(page, page->cellSizeList, 15282, 6);
        Choose(page, page->codePageList, 15443, 949);
        Choose(page, page->eccList, 15284, 3);
        Click(page, 15287); // fixed version
        page->SetDlgItemInt(15285, 7);
        Click(page, 15299);
        page->SetDlgItemInt(15301, 5);
        page->SetDlgItemInt(15305, 12);
        Click(page, 15307);
        Click(page, 15290);
        Click(page, 15293); // space
    };
    // The second run depends on the first leaving no trace: the clicks toggle, so a stored change
    // would make them switch the boxes back.
    const QrCodeSettings before = obj->m_qr;
    Run(change, false);
    EXPECT_EQ(shownCount, 16);
    EXPECT_EQ(shownSpace, 1);
    EXPECT_EQ(obj->m_qr.cellSize, before.cellSize);
    EXPECT_EQ(obj->m_qr.codePage, before.codePage);
    // The clamped 16 is only what the field shows; after Cancel the record still holds 40.
    EXPECT_EQ(obj->m_qr.jointCount, 40);

    ASSERT_TRUE(Run(change));
    const QrCodeSettings& q = obj->m_qr;
    // The callback does not touch the model, so the default has to come back unchanged.
    EXPECT_EQ(q.model, 1);
    EXPECT_EQ(q.cellSize, 6);
    EXPECT_EQ(q.codePage, 949);
    EXPECT_EQ(q.eccLevel, 3);
    EXPECT_EQ(q.versionAuto, 0);
    EXPECT_EQ(q.version, 7);
    EXPECT_EQ(q.joint, 1);
    EXPECT_EQ(q.jointCount, 5);
    EXPECT_EQ(q.jointSpace, 12);
    EXPECT_EQ(q.jointVertical, 1);
    EXPECT_EQ(q.removeChars, 1);
    // The click adds the space kind to those already set and leaves the others alone.
    EXPECT_EQ(q.removeKinds, before.removeKinds | BCD_REMOVE_SPACE);
}

// A fixed count of 17 is one above the limit of 16 and holds the page. Once the count is automatic
// the same field content no longer matters, and OK goes through.
TEST_F(BcdQrPageTest, StructuredAppendCountIsCheckedWhenFixed)
{
    obj->m_qr.joint = 1;
    obj->m_qr.jointAuto = 0;
    ResetBoxes();
    int stayed = -1;
    Run(
        [&](CBcdSheet* sheet, CBcdQrcodeDlg* page) {
            page->SetDlgItemInt(15301, 17);
            sheet->SetActivePage(0);
            stayed = sheet->GetActiveIndex();
            // Automatic: the count is not checked.
            Click(page, 15303);
            sheet->SetActivePage(0);
        },
        true);
    EXPECT_EQ(stayed, 2);
    EXPECT_EQ(obj->m_qr.jointAuto, 1);
}

// Choosing an entry in the protocol list has to bring up the QR page with the matching model. Both
// entries end as TDX_QR; only the model tells Micro apart.
TEST_F(BcdQrPageTest, ProtocolListBringsTheQrPageAndItsModel)
{
    // Code 39 without data: the protocol changes without a question.
    obj->m_protocol = BCD_CODE39;
    obj->SetData("");
    struct Case {
        // The item data of the protocol list entry, which is not the protocol the object ends up
        // with.
        int listEntry;
        int model;
        bool modelEnabled;
    };
    for (const Case& c : {Case{783, 1, true}, Case{785, BCD_QR_MODEL_MICRO, false}}) {
        SCOPED_TRACE(c.listEntry);
        // The OK of the previous round has changed the object, so each round starts again from
        // Code 39 and default settings.
        obj->m_protocol = BCD_CODE39;
        obj->m_qr = QrCodeSettings{};
        std::string classes;
        int selectedModel = -1;
        // Starts as the opposite of what is expected, so a page that was not found or has no
        // window fails the check.
        bool modelEnabled = !c.modelEnabled;
        sheettest::EditWithSheet(obj, [&](CBcdSheet* sheet) {
            sheet->SetActivePage(1);
            CListBox& list = sheet->protocolPage->protocolList;
            for (int i = 0; i < list.GetCount(); ++i)
                if (int(list.GetItemData(i)) == c.listEntry) {
                    list.SetCurSel(i);
                    sheet->protocolPage->SendMessage(WM_COMMAND, WPARAM(MAKELONG(15180, LBN_SELCHANGE)),
                                                     reinterpret_cast<LPARAM>(list.m_hWnd));
                }
            // The page is shown before it is read, since the test reads its controls only once it
            // has a window.
            sheet->SetActivePage(2);
            classes = PageClasses(sheet);
            if (CBcdQrcodeDlg* page = QrPage(sheet); page && page->m_hWnd) {
                selectedModel = int(page->modelList.GetItemData(page->modelList.GetCurSel()));
                modelEnabled = Enabled(page, 15281);
            }
            // A two-dimensional code needs data for OK.
            sheet->SetActivePage(0);
            if (CWnd* field = sheet->inputPage->GetDlgItem(15153)) {
                field->SetWindowText(u"ABC");
                // The change notification is sent along with the text so that the input page takes
                // notice of the new data.
                sheet->inputPage->SendMessage(WM_COMMAND, WPARAM(MAKELONG(15153, EN_CHANGE)),
                                              reinterpret_cast<LPARAM>(field->m_hWnd));
            }
            sheettest::EndSheet(sheet, true);
        });
        EXPECT_EQ(classes, "CBcdInputDlg CBcdProtocolDlg CBcdQrcodeDlg CPosDlg CVxObjExDlg");
        EXPECT_EQ(selectedModel, c.model);
        EXPECT_EQ(modelEnabled, c.modelEnabled);
        EXPECT_EQ(obj->m_protocol, TDX_QR);
        EXPECT_EQ(obj->m_qr.model, c.model);
    }
}

// PrefixData changes the string in place and returns how many characters it put in front: 2 for a
// header code, 1 for a doubled escape character and 0 for neither.
TEST(BcdDataMatrixPrefix, HeaderCodesAndEscape)
{
    struct Case {
        int fnc1, macro, removeChars, removeKinds;
        const char16_t* removeString;
        const char* data;
        int result;
        const char* after;
    };
    // A leading @ is doubled only when no header code goes before it. Doubling is left out when
    // removal is on, its kind is the user's and the string is exactly @; the three rows after that
    // one change one of these conditions each, and the doubling returns.
    const Case cases[] = {
        {1, 0, 0, 17, u"", "ABC", 2, "@1ABC"},
        {1, 2, 0, 17, u"", "ABC", 2, "@1ABC"}, // FNC1 wins over a macro
        {0, 1, 0, 17, u"", "ABC", 2, "@5ABC"},
        {0, 2, 0, 17, u"", "@ABC", 2, "@6@ABC"},
        {0, 0, 0, 17, u"", "@ABC", 1, "@@ABC"},
        {0, 0, 1, BCD_REMOVE_USER, u"@", "@ABC", 0, "@ABC"},
        {0, 0, 1, BCD_REMOVE_USER, u"@#", "@ABC", 1, "@@ABC"},
        {0, 0, 0, BCD_REMOVE_USER, u"@", "@ABC", 1, "@@ABC"},
        {0, 0, 1, BCD_REMOVE_COMMA, u"@", "@ABC", 1, "@@ABC"},
        {0, 0, 0, 17, u"", "ABC", 0, "ABC"},
        {0, 0, 0, 17, u"", "", 0, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.data);
        CBcdDataMatrixData settings;
        settings.fnc1 = c.fnc1;
        settings.macro = c.macro;
        settings.removeChars = c.removeChars;
        settings.removeKinds = c.removeKinds;
        settings.removeString = CString(c.removeString);
        // A fresh copy, because the call writes into it.
        std::string data = c.data;
        EXPECT_EQ(CBcdDataMatrixDlg::PrefixData(settings, data), c.result);
        EXPECT_EQ(data, c.after);
    }
}

using BcdDataMatrixPageTest = BcdQrPageTest;

// Covers the Data Matrix page in one run: what it shows for values outside its lists, how FNC1
// acts on the macro list and what OK stores.
TEST_F(BcdDataMatrixPageTest, ListsFnc1AndWhatOkStores)
{
    // The fixture has set up a QR code, so protocol and settings are replaced before the sheet
    // opens.
    obj->m_protocol = TDX_DATAMATRIX;
    obj->m_dataMatrix = CBcdDataMatrixData{};
    obj->m_dataMatrix.model = 3; // past the list: shown rectangular
    // Below the smallest count the page shows, which is 2. The field is not edited, and OK stores
    // the 2 that was shown.
    obj->m_dataMatrix.jointCount = 1;
    // Data that OK's trial can make in two symbols behind FNC1: an element string.
    obj->SetData("10ABCDEFGHIJKLMNOP");
    std::string classes;
    CString title;
    int shape = -1, shownCount = 0;
    std::vector<int> macros, sizes;
    // macroWithFnc1 starts true because false is expected, so it has to be read for the test to
    // pass.
    bool macroBefore = false, macroWithFnc1 = true, jointCountEnabled = false;
    ASSERT_TRUE(RunOn<CBcdDataMatrixDlg>(
        [&](CBcdSheet* sheet, CBcdDataMatrixDlg* page) {
            classes = PageClasses(sheet);
            page->GetDlgItemText(15280, title);
            shape = int(page->shapeList.GetItemData(page->shapeList.GetCurSel()));
            macros = ItemData(page->macroList);
            sizes = ItemData(page->cellSizeList);
            shownCount = int(page->GetDlgItemInt(15301));
            macroBefore = Enabled(page, 15441);
            // The macro has to be chosen before the click on FNC1, which disables this list.
            Choose(page, page->macroList, 15441, 2);
            Click(page, 15442);
            macroWithFnc1 = Enabled(page, 15441);
            Choose(page, page->shapeList, 15281, 0);
            Choose(page, page->cellSizeList, 15282, 2);
            Click(page, 15299); // structured append is always offered for this kind
            jointCountEnabled = Enabled(page, 15301);
        },
        true));
    EXPECT_EQ(classes, "CBcdInputDlg CBcdProtocolDlg CBcdDataMatrixDlg CPosDlg CVxObjExDlg");
    EXPECT_NE(title.Find(u"Data Matrix"), -1) << CStringA(title).GetString();
    EXPECT_EQ(shape, 1);
    EXPECT_EQ(macros, (std::vector<int>{0, 1, 2}));
    EXPECT_EQ(sizes, (std::vector<int>{2, 3, 4, 5, 6}));
    EXPECT_EQ(shownCount, 2);
    EXPECT_TRUE(macroBefore);
    EXPECT_FALSE(macroWithFnc1);
    EXPECT_TRUE(jointCountEnabled);
    const CBcdDataMatrixData& d = obj->m_dataMatrix;
    EXPECT_EQ(d.model, 0);
    EXPECT_EQ(d.cellSize, 2);
    // The macro chosen is kept in the record although FNC1 has disabled its list.
    EXPECT_EQ(d.macro, 2);
    EXPECT_EQ(d.fnc1, 1);
    EXPECT_EQ(d.joint, 1);
    EXPECT_EQ(d.jointCount, 2);
}

// The rule tested for QR above holds on this page too. The characters stay missing here, so the
// sheet is ended with Cancel.
TEST_F(BcdDataMatrixPageTest, UserKindWithoutCharactersKeepsThePage)
{
    obj->m_protocol = TDX_DATAMATRIX;
    obj->m_dataMatrix.removeChars = 1;
    obj->m_dataMatrix.removeKinds = BCD_REMOVE_USER;
    obj->m_dataMatrix.removeString = CString();
    ResetBoxes();
    int stayed = -1;
    RunOn<CBcdDataMatrixDlg>(
        [&](CBcdSheet* sheet, CBcdDataMatrixDlg*) {
            sheet->SetActivePage(0);
            stayed = sheet->GetActiveIndex();
        },
        false);
    EXPECT_EQ(stayed, 2);
    EXPECT_EQ(CountOf(15857), 1);
}

// Checks the button numbers against the stored module widths in both directions; the buttons count
// down from the widest, 16 being button 0 and 6 button 3.
TEST(BcdPdf417Width, ButtonsAndStoredWidths)
{
    // stored width, fine printing, button, width stored back
    const int cases[][4] = {{6, 1, 3, 6}, {6, 0, 2, 8}, {8, 1, 2, 8}, {16, 1, 0, 16}, {12, 1, 1, 12}, {10, 1, 1, 12}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c[0]);
        const int index = CBcdPdf417Dlg::WidthIndexOf(c[0], c[1] != 0);
        EXPECT_EQ(index, c[2]);
        EXPECT_EQ(CBcdPdf417Dlg::ModuleWidthOf(index, c[1] != 0), c[3]);
    }
    // Asks for the narrowest button directly while fine printing is off; it falls back to 8.
    EXPECT_EQ(CBcdPdf417Dlg::ModuleWidthOf(3, false), 8);
}

using BcdPdf417PageTest = BcdQrPageTest;

// Follows the page from a refused product of columns and rows, through Micro and its narrower
// limits, back to the normal kind with values that OK accepts.
TEST_F(BcdPdf417PageTest, MicroKindAndTheColumnRowProduct)
{
    obj->m_protocol = TDX_PDF417;
    obj->m_pdf417 = Pdf417Settings{};
    // Both counts are fixed, since the product under test needs two given numbers.
    obj->m_pdf417.columnsAuto = 0;
    obj->m_pdf417.rowsAuto = 0;
    obj->m_pdf417.columns = 30;
    obj->m_pdf417.rows = 40;
    obj->m_pdf417.moduleWidth = 6;
    ResetBoxes();
    std::string classes;
    int firstStay = -1, shownWidth = -1, microColumns = 0, hi = 0, lo = 0;
    bool eccEnabled = true, rowsEnabled = true, minimumShown = false;
    ASSERT_TRUE(RunOn<CBcdPdf417Dlg>(
        [&](CBcdSheet* sheet, CBcdPdf417Dlg* page) {
            classes = PageClasses(sheet);
            shownWidth = page->widthIndex;
            // Width 6 is selected and its button enabled, so this test counts on a printer fine
            // enough for it.
            minimumShown = Enabled(page, 15248);
            // 30 x 40 = 1200 codewords: refused.
            sheet->SetActivePage(0);
            firstStay = sheet->GetActiveIndex();
            // Brings the product down to 30 * 30 = 900, which OK later accepts.
            page->SetDlgItemInt(15254, 30);
            Choose(page, page->kindList, 15241, 2);
            // Choosing Micro cuts the 30 columns to its highest value, 4.
            microColumns = int(page->GetDlgItemInt(15250));
            page->columnSpin.GetRange32(lo, hi);
            eccEnabled = Enabled(page, 15243);
            rowsEnabled = Enabled(page, 15254);
            Choose(page, page->kindList, 15241, 0);
            // Going back to kind 0 does not bring back the columns that Micro cut, so they are
            // entered again. The rows were only disabled and still hold 30.
            page->SetDlgItemInt(15250, 30);
        },
        true));
    EXPECT_EQ(classes, "CBcdInputDlg CBcdProtocolDlg CBcdPdf417Dlg CPosDlg CVxObjExDlg");
    EXPECT_EQ(shownWidth, 3);
    EXPECT_TRUE(minimumShown);
    EXPECT_EQ(firstStay, 2);
    EXPECT_EQ(microColumns, 4);
    EXPECT_EQ(lo, 1);
    EXPECT_EQ(hi, 4);
    EXPECT_FALSE(eccEnabled);
    EXPECT_FALSE(rowsEnabled);
    EXPECT_EQ(obj->m_pdf417.model, 0);
    EXPECT_EQ(obj->m_pdf417.columns, 30);
    EXPECT_EQ(obj->m_pdf417.rows, 30);
    EXPECT_EQ(obj->m_pdf417.moduleWidth, 6);
}

} // namespace
