// The input page's data field: a stored text longer than the protocol takes is cut with its
// spans, the data keeps left-to-right reading, and linear data shows in the OCR-B face.
#include "printeraccess.h"
#include "sheettestkit.h"
#include "vx/barcode/bcdinputdlg.h"
#include "vx/barcode/bcdobj.h"
#include "vx/barcode/bcdpages.h"
#include "vx/barcode/bcdsheet.h"
#include "vx/merge/dbmerge.h"

#include <gtest/gtest.h>

#include <QtCore/QCoreApplication>
#include <QtGui/QKeyEvent>
#include <QtWidgets/QWidget>

#include <functional>
#include <string>

namespace {

using sheettest::EditWithSheet;
using sheettest::EndSheet;
using sheettest::SheetTest;

// Checks how the barcode sheet's input page opens stored data: how much of the text it shows, in
// which reading direction and in which font. The first test calls the cutting function directly.
// The others set up the barcode object, open the sheet on it and read the page's data field from a
// callback while the sheet is still running. What the callback reads goes into locals, which are
// compared after the sheet has been cancelled. One object serves a whole table of cases, so the
// fields that matter are set again before the sheet opens.
const CString kOpen1(char16_t(0xD5)), kClose1(char16_t(0xD6));

TEST(BcdInputCut, StoredTextIsCutWithTheSpansThatFit)
{
    // The limit counts data characters and not markers. With a limit of 3, two spans over 12 and
    // 34 leave the first span whole plus a bare 3, which is one span. A single span over 1234 has
    // its closing marker beyond the cut, so the opening goes too and 123 remains with no span.
    struct Case {
        const char* what;
        CString text;
        int limit;
        bool twoCharMarkers;
        CString expected;
        int spans;
    } cases[] = {
        {"fits", CString(u"AB"), 4, false, CString(u"AB"), 0},
        {"plain text", CString(u"ABCDEF"), 4, false, CString(u"ABCD"), 0},
        {"a whole span and the next one's start", kOpen1 + u"12" + kClose1 + kOpen1 + u"34" + kClose1, 3, false,
         kOpen1 + u"12" + kClose1 + u"3", 1},
        {"a span running past the limit loses its opening", kOpen1 + u"1234" + kClose1, 3, false, CString(u"123"), 0},
        {"two-character markers", CString(u"[>12<]3"), 2, true, CString(u"[>12<]"), 1},
        {"a span then data", CString(u"[>1<]2[>3<]"), 2, true, CString(u"[>1<]2"), 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Starts at a value no case expects, so a count that is not written fails even where 0 is
        // wanted.
        int spans = -1;
        // The marker pair is an argument of the cut. A two-character marker has to be passed over
        // as a unit, otherwise its brackets would use up the limit.
        const CString open = c.twoCharMarkers ? CString(u"[>") : kOpen1;
        const CString close = c.twoCharMarkers ? CString(u"<]") : kClose1;
        EXPECT_EQ(CBcdInputDlg::CutToLimit(c.text, c.limit, open, close, spans), c.expected);
        EXPECT_EQ(spans, c.spans);
    }
}

class BcdInputFieldTest : public SheetTest {
protected:
    BcdInputFieldTest() : SheetTest(RECT{720, 720, 2880, 1440}) {}
    void TearDown() override
    {
        // The bound field is a local of the test body and is already destroyed here. The pointer
        // is dropped before the base class tears down the object that holds it.
        if (obj)
            obj->m_mergeField = nullptr;
        SheetTest::TearDown();
    }

    // Runs the actions on the input page of the open sheet and ends it with Cancel.
    void OnInputPage(const std::function<void(CBcdSheet*, CBcdInputDlg*)>& actions)
    {
        EditWithSheet(obj, [&](CBcdSheet* sheet) {
            sheet->SetActivePage(0);
            // Without a window behind the page and its field the actions would have nothing to
            // read. The failure is recorded instead, and the sheet is still ended below.
            if (sheet->inputPage && sheet->inputPage->m_hWnd && sheet->inputPage->dataEdit.m_hWnd)
                actions(sheet, sheet->inputPage);
            else
                ADD_FAILURE() << "the input page has no data field";
            EndSheet(sheet, false);
        });
    }

    static CString FieldText(CBcdInputDlg* page)
    {
        CString text;
        page->dataEdit.GetWindowText(text);
        return text;
    }
};

// Covers the path from the stored data and number areas to the text in the field, where the areas
// appear as markers around their digits.
TEST_F(BcdInputFieldTest, OverLongStoredTextIsCutOnOpening)
{
    struct Case {
        const char* what;
        int protocol;
        std::function<void(CBcdObj&)> setup;
        CString expected;
        int spans;
    } cases[] = {
        {"Code 39 of three characters, a span over four", BCD_CODE39,
         [](CBcdObj& o) {
             o.m_settings.autoLengths = 0;
             o.m_settings.lengths = 3;
             o.SetData("1234");
             o.AddNumberArea(0, 4);
         },
         CString(u"123"), 0},
        {"Code 39 of three characters, a span over two", BCD_CODE39,
         [](CBcdObj& o) {
             o.m_settings.autoLengths = 0;
             o.m_settings.lengths = 3;
             // Traced: the area covers the first two of five digits and the count is 3, so 12
             // keeps its markers and one more digit fits behind them.
             o.SetData("12345");
             o.AddNumberArea(0, 2);
         },
         kOpen1 + u"12" + kClose1 + u"3", 1},
        // The several lines of a two-dimensional code take any length: only the cut holds it.
        {"MaxiCode over 1128 characters", TDX_MAXICODE,
         [](CBcdObj& o) {
             o.m_maxi.model = 2;
             o.SetData(std::string(1130, 'M'));
         },
         CString(std::u16string(1128, u'M')), 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        obj->m_protocol = c.protocol;
        obj->m_settings = BarcodeSettings{};
        // Areas belong to the data of the previous case, so they are cleared before the next setup
        // adds its own.
        obj->ClearNumberAreas();
        c.setup(*obj);
        CString shown;
        int spans = -1;
        OnInputPage([&](CBcdSheet*, CBcdInputDlg* page) {
            shown = FieldText(page);
            spans = page->spanCount;
        });
        EXPECT_EQ(std::u16string(shown.View()), std::u16string(c.expected.View()));
        EXPECT_EQ(spans, c.spans);
    }
}

TEST_F(BcdInputFieldTest, DataFieldStaysLeftToRight)
{
    obj->m_protocol = BCD_CODE39;
    obj->SetData("ABC");
    const DWORD rtl = WS_EX_RTLREADING | kWsExRight | kWsExLeftScrollBar;
    OnInputPage([&](CBcdSheet*, CBcdInputDlg* page) {
        CBcdInputEdit& field = page->dataEdit;
        // The notification of the field's switch.
        field.ModifyStyleEx(0, rtl);
        // The style bits are already set when the notice arrives, so the check passes only if they
        // are taken off again in answer to it.
        page->SendMessage(WM_COMMAND, WPARAM(MAKELONG(15153, WORD(kEnAlignRtlEc))), reinterpret_cast<LPARAM>(field.m_hWnd));
        EXPECT_EQ(field.GetExStyle() & rtl, 0u);

        // The user's switch of the reading order.
        QKeyEvent key(QEvent::KeyPress, Qt::Key_Direction_R, Qt::NoModifier);
        // Sent straight to the widget, so this covers the keyboard's way of switching, apart from
        // the notification above.
        QCoreApplication::sendEvent(field.GetWidget(), &key);
        EXPECT_EQ(field.GetExStyle() & rtl, 0u);
        EXPECT_EQ(field.GetWidget()->layoutDirection(), Qt::LeftToRight);

        // A mirrored page, and the field made again in it.
        page->ModifyStyleEx(0, WS_EX_LAYOUTRTL);
        EXPECT_EQ(page->GetWidget()->layoutDirection(), Qt::RightToLeft);
        EXPECT_EQ(field.GetWidget()->layoutDirection(), Qt::LeftToRight);
        // The widget is fetched again after this call and not kept from before, because the field
        // is made anew for a two-dimensional code.
        field.Recreate(page, TDX_QR);
        EXPECT_EQ(field.GetWidget()->layoutDirection(), Qt::LeftToRight);
        EXPECT_EQ(field.GetExStyle() & WS_EX_LAYOUTRTL, 0u);
        // Takes the mirroring off again, so that the sheet is cancelled with the layout it was
        // opened with.
        page->ModifyStyleEx(WS_EX_LAYOUTRTL, 0);
    });
}

TEST_F(BcdInputFieldTest, LinearDataShowsInTheOcrFace)
{
    CDBMergeField field(u"Kod", 0);
    struct Case {
        const char* what;
        int protocol;
        bool bound;
        bool ocr;
    } cases[] = {
        {"Code 39", BCD_CODE39, false, true},
        {"EAN-13", 4, false, true},
        {"QR Code", TDX_QR, false, false},
        {"postal", BCD_POSTAL, false, false},
        {"bound Code 39", BCD_CODE39, true, false},
    };
    // Holds the family seen in the first case without OCR-B, here QR Code. The postal and the
    // bound case must then show that same family, not just something other than OCR-B.
    QString templateFamily;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        obj->m_protocol = c.protocol;
        obj->m_settings = BarcodeSettings{};
        obj->m_mergeField = c.bound ? &field : nullptr;
        // Data to suit the protocol: twelve digits for EAN-13, seven for the postal code and
        // letters for the rest.
        obj->SetData(c.protocol == 4 ? "123456789012" : c.protocol == BCD_POSTAL ? "1234567" : "ABC");
        QString family;
        int pixels = 0;
        OnInputPage([&](CBcdSheet*, CBcdInputDlg* page) {
            family = page->dataEdit.GetWidget()->font().family();
            pixels = page->dataEdit.GetWidget()->font().pixelSize();
        });
        if (c.ocr) {
            EXPECT_EQ(family.toStdString(), "OCR B");
            EXPECT_EQ(pixels, 18);
        } else {
            EXPECT_NE(family.toStdString(), "OCR B");
            if (templateFamily.isEmpty())
                templateFamily = family;
            EXPECT_EQ(family, templateFamily);
        }
    }
}

// A protocol picked on the other page must change the font of the field as soon as the user comes
// back, without closing the sheet.
TEST_F(BcdInputFieldTest, FontFollowsTheCommittedProtocol)
{
    obj->m_protocol = BCD_CODE39;
    obj->SetData("");
    QString before, after;
    EditWithSheet(obj, [&](CBcdSheet* sheet) {
        sheet->SetActivePage(0);
        before = sheet->inputPage->dataEdit.GetWidget()->font().family();
        sheet->SetActivePage(1);
        auto* list = DYNAMIC_DOWNCAST(CListBox, sheet->protocolPage->GetDlgItem(15180));
        ASSERT_TRUE(list);
        for (int i = 0; i < list->GetCount(); ++i)
            if (int(list->GetItemData(i)) == TDX_QR)
                list->SetCurSel(i);
        // Going back to the input page is the step under test: the new selection has to be taken
        // over on the way, since no selection notice is sent here.
        sheet->SetActivePage(0);
        after = sheet->inputPage->dataEdit.GetWidget()->font().family();
        EndSheet(sheet, false);
    });
    EXPECT_EQ(before.toStdString(), "OCR B");
    EXPECT_NE(after.toStdString(), "OCR B");
}

} // namespace
