// The barcode sheet driven through its pages' controls and messages: which pages appear for a
// protocol and how they swap, when OK is enabled, what the setup and protocol pages offer and
// refuse, and what OK and Cancel leave in the object.
#include "printeraccess.h"
#include "sheettestkit.h"
#include "vx/barcode/bcdinputdlg.h"
#include "vx/barcode/bcdobj.h"
#include "vx/barcode/bcdpages.h"
#include "vx/barcode/bcdsheet.h"
#include "vx/base/codepage.h"
#include "vx/document/layoutpage.h"
#include "vx/document/vxdoc.h"
#include "vx/merge/dbmerge.h"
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

// A printer that prints barcodes at one resolution.

namespace {

using sheettest::PageClasses;
using sheettest::ResetBoxes;
using sheettest::RunningSheet;
using sheettest::SheetTest;

// Also false when the sheet has no OK button, so a missing control cannot pass as enabled.
bool OkEnabled(CBcdSheet* sheet)
{
    CWnd* ok = sheet->GetDlgItem(IDOK);
    return ok && ok->IsWindowEnabled();
}

// Selects the list row of a protocol as a click would.
void ChooseProtocol(CBcdProtocolDlg* page, int protocol)
{
    CListBox& list = page->protocolList;
    // Rows are found by their item data, because the list follows its own order and not that of
    // the protocol codes.
    for (int i = 0; i < list.GetCount(); ++i)
        if (int(list.GetItemData(i)) == protocol) {
            list.SetCurSel(i);
            // Setting the selection from code sends no notification, so the page learns of the
            // choice only through this message.
            page->SendMessage(WM_COMMAND, WPARAM(MAKELONG(15180, LBN_SELCHANGE)), reinterpret_cast<LPARAM>(list.m_hWnd));
            return;
        }
    ADD_FAILURE() << "protocol " << protocol << " not listed";
}

// Sets the data field's text and sends the change notification that lets the page and the sheet's
// OK button follow it. The input page must have its window already, so callers activate page 0
// first.
void TypeData(CBcdSheet* sheet, LPCTSTR text)
{
    CBcdInputDlg* input = sheet->inputPage;
    ASSERT_TRUE(input->m_hWnd);
    CWnd* field = input->GetDlgItem(15153);
    ASSERT_TRUE(field);
    field->SetWindowText(text);
    input->SendMessage(WM_COMMAND, WPARAM(MAKELONG(15153, EN_CHANGE)), reinterpret_cast<LPARAM>(field->m_hWnd));
}

// A check box toggles; a radio button of the width (15209-15212) or ratio (15214-15216) group
// takes the group's choice.
void ClickCheck(CWnd* page, int id)
{
    // Null when the control is missing or is not a button; the assertion then ends this helper
    // only, not the test that called it.
    auto* b = DYNAMIC_DOWNCAST(CButton, page->GetDlgItem(id));
    ASSERT_TRUE(b);
    if (b->GetButtonStyle() == BS_AUTORADIOBUTTON) {
        // Picks the group from the identifier: 15211 gives 15209 to 15212, 15215 gives 15214 to
        // 15216. The other radio buttons of that group are cleared by hand.
        const int first = id <= 15212 ? 15209 : 15214, last = id <= 15212 ? 15212 : 15216;
        for (int other = first; other <= last; ++other)
            if (auto* o = DYNAMIC_DOWNCAST(CButton, page->GetDlgItem(other)))
                o->SetCheck(other == id ? BST_CHECKED : BST_UNCHECKED);
    } else {
        b->SetCheck(b->GetCheck() ? BST_UNCHECKED : BST_CHECKED);
    }
    // Sent after the check states are set, so that the page's handler finds the new choice and not
    // the old one.
    page->SendMessage(WM_COMMAND, WPARAM(MAKELONG(WORD(id), BN_CLICKED)), reinterpret_cast<LPARAM>(b->m_hWnd));
}

// The spin's step as the setup page leaves it.
int SpinStep(CBcdSetupDlg* page, int pos, int delta)
{
    NMUPDOWN ud{};
    ud.hdr.hwndFrom = page->GetDlgItem(15203)->m_hWnd;
    ud.hdr.idFrom = 15203;
    ud.hdr.code = UDN_DELTAPOS;
    ud.iPos = pos;
    ud.iDelta = delta;
    page->SendMessage(WM_NOTIFY, 15203, reinterpret_cast<LPARAM>(&ud));
    return pos + ud.iDelta;
}

// Recognises a message box by its text, as loaded from the string resource, and so ignores other
// boxes that were shown in the same run.
int CountOf(const std::vector<vx::MessageBoxCall>& calls, UINT id)
{
    const CString text = vx::LoadStringOrEmpty(id);
    int n = 0;
    for (const auto& c : calls)
        n += c.text == text ? 1 : 0;
    return n;
}

// Fixture with a Code 39 barcode of default settings on a document's page. Tests change the
// object, open its sheet through Run, act on the pages from inside and afterwards check what the
// object kept.
class BcdSheetTest : public SheetTest {
protected:
    BcdSheetTest() : SheetTest(RECT{720, 720, 2880, 1440}) {}
    void SetUp() override
    {
        SheetTest::SetUp();
        // An assertion that fails in the base SetUp returns only from there, and obj may then not
        // exist.
        if (HasFatalFailure())
            return;
        obj->m_protocol = BCD_CODE39;
        obj->m_settings = BarcodeSettings{};
    }
    void TearDown() override
    {
        vx::ScriptMessageBoxes({}, false);
        // Some tests bind the barcode to a merge field on their own stack. That field is gone by
        // now, so the pointer is cleared before the document is destroyed.
        if (obj)
            obj->m_mergeField = nullptr;
        // The page lets go of the printer before the document goes. The check covers a SetUp that
        // stopped before making the document.
        if (docHolder)
            doc().GetActivePage()->m_sheet.SetPrinter(nullptr);
        docHolder.reset();
    }

    // Opens the sheet, runs the actions inside it and ends it with OK or Cancel.
    BOOL Run(const std::function<void(CBcdSheet*)>& actions, bool ok = true)
    {
        // The actions run while the sheet is open, so they can read its pages; these must not be
        // used after the call. The result is TRUE when the sheet was closed with an accepted OK
        // and FALSE after Cancel.
        return sheettest::EditWithSheet(obj, [&](CBcdSheet* sheet) {
            actions(sheet);
            sheettest::EndSheet(sheet, ok);
        });
    }

    CVxDoc& doc() { return *docHolder; }
};

TEST_F(BcdSheetTest, ProtocolNameTableInListOrder)
{
    // Both arrays are in the order of the list, which follows neither the codes nor the string
    // identifiers. A protocol added to the table needs its entry at the same place in both.
    const int codes[] = {0, 7, 8, 1, 6, 2, 3, 4, 5, 11, 12, 9, 269, 10, 18, 782, 783, 785, 784, 787};
    const int ids[] = {15702, 15709, 15710, 15703, 15708, 15704, 15705, 15706, 15707, 15713,
                       15714, 15711, 15715, 15712, 15720, 15716, 15717, 15718, 15719, 15721};
    int count = 0;
    const CBcdSheet::ProtocolRow* rows = CBcdSheet::ProtocolRows(count);
    ASSERT_EQ(count, 20);
    for (int i = 0; i < 20; ++i) {
        EXPECT_EQ(rows[i].code, codes[i]);
        EXPECT_EQ(CBcdSheet::GetProtocolNameId(codes[i]), ids[i]);
    }
    // Codes without a row give -1, including 255, which stands for no protocol.
    EXPECT_EQ(CBcdSheet::GetProtocolNameId(13), -1);
    EXPECT_EQ(CBcdSheet::GetProtocolNameId(255), -1);
}

TEST_F(BcdSheetTest, DescriptionTextOfAProtocol)
{
    EXPECT_EQ(BcdProtocolDescription(6),
              CString(u"CODABAR(NW-7) jellemzői\n  Használat: Postai és kiadói vezetés\n  Formátum: Egydimenziós\n"
                      u"  Karakterek: 0-9 A-D $ / : + - .\n  Számjegyek száma: 3-250"));
    EXPECT_EQ(BcdProtocolDescription(785),
              CString(u"Micro QR Code jellemzői\n  Használat: Általános\n  Formátum: Kétdimenziós (mátrix)\n"
                      u"  Karakterek: Összes karakter\n  Számjegyek száma: 1-9, (legfeljebb 35, ha kizárólag szám)"));
    // The ampersand is doubled because a single one in a control's text marks the next letter as
    // its shortcut.
    EXPECT_EQ(vx::LoadStringOrEmpty(15737),
              CString(u"0-9 A-Z a-z ! \" % && ' ( ) * + , - . / : ; < = > ? _ Szóköz"));
    // A code without a name row has no description either, and the result is empty text.
    EXPECT_TRUE(BcdProtocolDescription(13).IsEmpty());
}

TEST_F(BcdSheetTest, PostalCodeHasNoSettingsPageUntilALinearCodeIsChosen)
{
    // Skipped rather than failed, since without the library the protocol cannot be made and the
    // sheet would not open.
    if (!CBcdObj::IsProtocolAvailable(BCD_POSTAL))
        GTEST_SKIP() << "the postal-code library is not beside the tests";
    obj->m_protocol = BCD_POSTAL;
    std::string before, after;
    int ownBefore = 0, ownAfter = 0;
    Run(
        [&](CBcdSheet* sheet) {
            before = PageClasses(sheet);
            // Counts the barcode's own pages, which stand in front of the position pages common to
            // objects.
            ownBefore = sheet->ownPageCount;
            sheet->SetActivePage(1);
            // Choosing a linear code adds the setup page at once, while the sheet is open, as the
            // third page and in front of the position page.
            ChooseProtocol(sheet->protocolPage, BCD_CODE39);
            after = PageClasses(sheet);
            ownAfter = sheet->ownPageCount;
        },
        false);
    EXPECT_EQ(before, "CBcdInputDlg CBcdProtocolDlg CPosDlg CVxObjExDlg");
    EXPECT_EQ(ownBefore, 2);
    EXPECT_EQ(after, "CBcdInputDlg CBcdProtocolDlg CBcdSetupDlg CPosDlg CVxObjExDlg");
    EXPECT_EQ(ownAfter, 3);
}

TEST_F(BcdSheetTest, LinearCodeShowsInputProtocolSetupAndPosition)
{
    std::string classes;
    int own = 0;
    CString title;
    Run([&](CBcdSheet* sheet) {
        classes = PageClasses(sheet);
        own = sheet->ownPageCount;
        sheet->GetWindowText(title);
    }, false);
    EXPECT_EQ(classes, "CBcdInputDlg CBcdProtocolDlg CBcdSetupDlg CPosDlg CVxObjExDlg");
    EXPECT_EQ(own, 3);
    // Find gives -1 when the text does not occur, so this checks that the title contains the word
    // and not that it equals it.
    EXPECT_NE(title.Find(u"Vonalkód"), -1);
}

TEST_F(BcdSheetTest, OkFollowsTheDataLengthRules)
{
    // With automatic length off, the counted characters must match the count exactly, unless zero
    // fill makes up for short data. Start and stop letters add two: 123 counts 5, which is right
    // for 5 and wrong for 4. Automatic length accepts any of the tested texts but the empty one.
    struct Case {
        int protocol;
        int count;
        int autoLengths;
        int zeroFill;
        int startStop;
        int removeParentheses;
        const char16_t* text;
        bool ok;
    } cases[] = {
        {4, 12, 0, 0, 0, 0, u"12345678901", false},   // 11 of 12
        {4, 12, 0, 1, 0, 0, u"12345678901", true},    // zero fill
        {4, 12, 0, 0, 0, 0, u"123456789012", true},
        {6, 5, 0, 0, 1, 0, u"123", true},             // A ... A around 123 counts 5
        {6, 4, 0, 0, 1, 0, u"123", false},
        {6, 3, 0, 0, 0, 0, u"123", true},             // manual start/stop
        {8, 5, 0, 0, 0, 1, u"(01)234", true},         // parentheses not counted
        {8, 5, 0, 0, 0, 0, u"(01)234", false},
        {0, 48, 1, 0, 0, 0, u"", false},              // empty never
        {0, 48, 1, 0, 0, 0, u"ABC", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.protocol << " " << std::string(CStringA(c.text).GetString()));
        obj->m_protocol = c.protocol;
        obj->m_settings.lengths = c.count;
        obj->m_settings.autoLengths = c.autoLengths;
        obj->m_settings.zeroFill = c.zeroFill;
        obj->m_settings.startstopCode = c.startStop;
        obj->m_settings.removeParentheses = c.removeParentheses;
        bool ok = false;
        // Ended with Cancel, because only the state of the OK button matters and the object should
        // not take the typed text.
        Run([&](CBcdSheet* sheet) {
            // The input page has to be active before TypeData can reach its field.
            sheet->SetActivePage(0);
            TypeData(sheet, c.text);
            ok = OkEnabled(sheet);
        }, false);
        EXPECT_EQ(ok, c.ok);
    }
}

TEST_F(BcdSheetTest, CodabarStartStopLettersAreCheckedAtOk)
{
    // Code 15854 stands for data without a letter at both ends, 15855 for a letter between them.
    // With both ends right, as in B1C3B, the inner C is still refused.
    struct Case {
        int startStop;
        const char16_t* text;
        UINT message; // 0: accepted
    } cases[] = {
        {0, u"A123B", 0},
        {0, u"123", 15854},
        {0, u"A12B3A", 15855},
        {0, u"\u00D5A12\u00D6", 15854}, // markers around the letters count as ends only
        {1, u"123", 0},                 // A ... A are put at both ends
        {0, u"B1C3B", 15855},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(CStringA(c.text).GetString()));
        obj->m_protocol = BCD_CODABAR;
        // Automatic length keeps OK enabled whatever the text's length, so only the letter check
        // can refuse it.
        obj->m_settings.autoLengths = 1;
        obj->m_settings.startstopCode = c.startStop;
        // Valid old data, different from each accepted or refused text, to show whether OK stored
        // anything.
        obj->SetData("A1B");
        ResetBoxes();
        bool open = false;
        bool startStopShown = false;
        const BOOL result = Run([&](CBcdSheet* sheet) {
            sheet->SetActivePage(0);
            startStopShown = sheet->inputPage->GetDlgItem(15158)->IsWindowVisible();
            TypeData(sheet, c.text);
            // Sent directly instead of leaving it to Run, because the test has to see whether the
            // sheet survives the OK.
            sheet->SendMessage(WM_COMMAND, IDOK);
            open = RunningSheet() == sheet;
            // A refused OK leaves the sheet open with the bad text in it. Cancel closes it, so the
            // result is FALSE and the old data stay.
            if (open)
                sheet->SendMessage(WM_COMMAND, IDCANCEL);
        });
        EXPECT_TRUE(startStopShown);
        EXPECT_EQ(open, c.message != 0);
        EXPECT_EQ(result, c.message == 0);
        EXPECT_EQ(CountOf(vx::MessageBoxRecord(), 15854), c.message == 15854 ? 1 : 0);
        EXPECT_EQ(CountOf(vx::MessageBoxRecord(), 15855), c.message == 15855 ? 1 : 0);
        // After a refusal the object still holds A1B; after an accepted OK it holds the typed text
        // without added letters.
        EXPECT_EQ(obj->GetData(), c.message ? std::string("A1B") : std::string(CStringA(c.text).GetString()));
    }
}

TEST_F(BcdSheetTest, StartStopChoiceIsStored)
{
    obj->m_protocol = BCD_CODABAR;
    obj->m_settings.autoLengths = 1;
    obj->SetData("A1B");
    EXPECT_TRUE(Run([&](CBcdSheet* sheet) {
        sheet->SetActivePage(0);
        auto* combo = DYNAMIC_DOWNCAST(CComboBox, sheet->inputPage->GetDlgItem(15158));
        ASSERT_TRUE(combo);
        EXPECT_EQ(combo->GetCount(), 5);
        // Entry 3 of the five is stored as code 3. The selection sends no message by itself, hence
        // the notification that follows.
        combo->SetCurSel(3);
        sheet->inputPage->SendMessage(WM_COMMAND, WPARAM(MAKELONG(15158, CBN_SELCHANGE)),
                                      reinterpret_cast<LPARAM>(combo->m_hWnd));
        TypeData(sheet, u"123");
    }));
    EXPECT_EQ(obj->m_settings.startstopCode, 3);
    // The chosen letters stay out of the data; only their code is stored.
    EXPECT_EQ(obj->GetData(), "123");
}

TEST_F(BcdSheetTest, BoundBarcodeKeepsOkAndItsData)
{
    // A local object that the barcode only points to; TearDown clears the pointer.
    CDBMergeField field(u"Kod", 0);
    obj->m_mergeField = &field;
    // Four characters against a fixed count of 12 would disable OK for a barcode that is not
    // bound, so an enabled button shows that binding lifts the length rule.
    obj->m_settings.lengths = 12;
    obj->m_settings.autoLengths = 0;
    obj->m_protocol = 4;
    obj->SetData("1234");
    // Numbering has no place in data that come from a field: the area is there before the sheet
    // opens and OK removes it.
    ASSERT_TRUE(obj->AddNumberArea(0, 2));
    bool ok = false;
    int locked = 0;
    EXPECT_TRUE(Run([&](CBcdSheet* sheet) {
        sheet->SetActivePage(0);
        ok = OkEnabled(sheet);
        locked = sheet->dataLocked;
    }));
    EXPECT_TRUE(ok);
    EXPECT_EQ(locked, 1);
    EXPECT_EQ(obj->GetData(), "1234");
    EXPECT_EQ(obj->GetNumberAreaCount(), 0);
}

TEST_F(BcdSheetTest, AnotherListEntryDisablesOk)
{
    obj->SetData("ABC");
    // Both start with the value opposite to the expected one, so the test cannot pass if the
    // actions did not run.
    bool other = true, back = false;
    Run([&](CBcdSheet* sheet) {
        sheet->SetActivePage(1);
        // The choice is not applied until the page is left. Until then OK is held back, and
        // selecting the barcode's present protocol again releases it.
        ChooseProtocol(sheet->protocolPage, 7);
        other = OkEnabled(sheet);
        ChooseProtocol(sheet->protocolPage, BCD_CODE39);
        back = OkEnabled(sheet);
    }, false);
    EXPECT_FALSE(other);
    EXPECT_TRUE(back);
}

TEST_F(BcdSheetTest, WidthRatioAndAlignmentIndexes)
{
    // The controls' order differs from the stored codes. Width codes 3, 2, 1, 0 are indexes 0 to
    // 3, ratio codes 2, 1, 0 are 0 to 2, and alignment codes 1, 0, 2, 3 are 0 to 3. Unknown codes
    // are replaced on OK: ratio 7 opens at index 2 and is stored as 0, alignment 9 opens at 0 and
    // is stored as 1.
    struct Case {
        int resolution;
        int barWidth, barRatio, alignment;
        int widthIndex, ratioIndex, alignIndex;
        int storedWidth, storedRatio, storedAlignment;
    } cases[] = {
        {200, 0, 2, 0, 2, 0, 1, 1, 2, 0}, // no fine printing: Minimum is not offered
        {300, 0, 1, 2, 3, 1, 2, 0, 1, 2},
        {300, 3, 7, 9, 0, 2, 0, 3, 0, 1}, // damaged codes open as "1:3" and left
        {300, 2, 0, 3, 1, 2, 3, 2, 0, 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.barWidth * 100 + c.barRatio);
        // Set before the sheet opens, since the widths on offer depend on the printer. At 200 the
        // stored minimum, code 0, opens as index 2 and OK writes it back as 1.
        CVXPrinterAccess::SetOneResolution(printer, c.resolution);
        obj->m_settings.barWidth = c.barWidth;
        obj->m_settings.barRatio = c.barRatio;
        obj->m_settings.humanReadableAlignment = c.alignment;
        obj->SetData("ABC");
        int w = -1, r = -1, a = -1;
        bool minimumShown = true;
        // Nothing is changed on the page; OK alone writes the codes back, which shows that opening
        // and storing are inverse for valid values.
        EXPECT_TRUE(Run([&](CBcdSheet* sheet) {
            sheet->SetActivePage(2);
            w = sheet->setupPage->widthIndex;
            r = sheet->setupPage->ratioIndex;
            a = sheet->setupPage->alignIndex;
            minimumShown = sheet->setupPage->GetDlgItem(15212)->IsWindowVisible();
        }));
        EXPECT_EQ(w, c.widthIndex);
        EXPECT_EQ(r, c.ratioIndex);
        EXPECT_EQ(a, c.alignIndex);
        // The two resolutions used, 200 and 300, lie on either side of the limit of 225.
        EXPECT_EQ(minimumShown, c.resolution > 225);
        EXPECT_EQ(obj->m_settings.barWidth, c.storedWidth);
        EXPECT_EQ(obj->m_settings.barRatio, c.storedRatio);
        EXPECT_EQ(obj->m_settings.humanReadableAlignment, c.storedAlignment);
    }
}

TEST_F(BcdSheetTest, MaxiCodeHeaderIsSplitAndJoinedWithTheSpans)
{
    obj->m_protocol = 787;
    obj->m_maxi.model = 0;
    obj->SetData("12345,840,001,HELLO");
    // The header with its three commas takes 14 characters, so HELLO covers positions 14 to 19,
    // the end not included.
    ASSERT_TRUE(obj->AddNumberArea(14, 19));
    CString text, postal, country, service;
    int spans = 0;
    // Cancel: nothing moves.
    EXPECT_FALSE(Run([&](CBcdSheet* sheet) {
        text = sheet->inputPage->dataText;
        postal = sheet->inputPage->postalCode;
        country = sheet->inputPage->countryCode;
        service = sheet->inputPage->serviceClass;
        spans = sheet->inputPage->spanCount;
    }, false));
    // The header has moved to its own fields and the span appears as [> and <] in the text that
    // remains.
    EXPECT_EQ(text, CString(u"[>HELLO<]"));
    EXPECT_EQ(postal, CString(u"12345"));
    EXPECT_EQ(country, CString(u"840"));
    EXPECT_EQ(service, CString(u"001"));
    EXPECT_EQ(spans, 1);
    // Positions in the object still count from the start of the full data, although the page shows
    // them without the header.
    EXPECT_EQ(obj->GetNumberArea(0), std::make_pair(14, 19));
    // OK with two more characters in front of the span: the header and the shift come back.
    EXPECT_TRUE(Run([&](CBcdSheet* sheet) {
        sheet->SetActivePage(0);
        // The marks are typed with the text, because the spans are read back from it.
        TypeData(sheet, u"AB[>HELLO<]");
    }));
    // The header is put in front again without the marks. AB takes positions 14 and 15, so HELLO
    // now covers 16 to 21.
    EXPECT_EQ(obj->GetData(), "12345,840,001,ABHELLO");
    ASSERT_EQ(obj->GetNumberAreaCount(), 1);
    EXPECT_EQ(obj->GetNumberArea(0), std::make_pair(16, 21));
}

TEST_F(BcdSheetTest, LinearSpansUseTheMarkerCharacters)
{
    obj->SetData("AB123");
    ASSERT_TRUE(obj->AddNumberArea(2, 5));
    CString text;
    EXPECT_TRUE(Run([&](CBcdSheet* sheet) {
        text = sheet->inputPage->dataText;
        sheet->SetActivePage(0);
        // One marker opens a span and the other closes it, and neither is data. Without them X1YZ
        // remains, with X1 at 0 to 2 and Z at 3 to 4.
        TypeData(sheet, u"\u00D5X1\u00D6Y\u00D5Z\u00D6");
    }));
    EXPECT_EQ(text, CString(u"AB\u00D5123\u00D6"));
    EXPECT_EQ(obj->GetData(), "X1YZ");
    ASSERT_EQ(obj->GetNumberAreaCount(), 2);
    EXPECT_EQ(obj->GetNumberArea(0), std::make_pair(0, 2));
    EXPECT_EQ(obj->GetNumberArea(1), std::make_pair(3, 4));
}

TEST_F(BcdSheetTest, CancelRebuildsAndChangesNothing)
{
    obj->m_protocol = 7;
    obj->SetData("ABC");
    obj->m_settings.lengths = 20;
    const int status = obj->GetStatus();
    // Setting the data does not build the symbol. If the status were 7 already, the last check of
    // this test would prove nothing.
    ASSERT_NE(status, 7);
    EXPECT_FALSE(Run([&](CBcdSheet* sheet) {
        sheet->SetActivePage(0);
        TypeData(sheet, u"XYZ");
        sheet->SetActivePage(2);
        // Changes a setting as well as the data, so that Cancel is tested on both pages.
        sheet->setupPage->SetDlgItemText(15202, u"30");
    }, false));
    EXPECT_EQ(obj->GetData(), "ABC");
    EXPECT_EQ(obj->m_settings.lengths, 20);
    EXPECT_EQ(obj->GetStatus(), status);
    // OK builds it.
    EXPECT_TRUE(Run([](CBcdSheet*) {}));
    EXPECT_EQ(obj->GetStatus(), 7);
}

TEST_F(BcdSheetTest, ChangingProtocolAsksBeforeDroppingTheData)
{
    obj->SetData("ABC");
    // Cancel in the question: the protocol page stays with Code 39 selected.
    int active = -1, selected = -1;
    // The answer the question will get. It is asked when the protocol page is left, not when the
    // list entry is chosen.
    ResetBoxes({IDCANCEL});
    Run([&](CBcdSheet* sheet) {
        sheet->SetActivePage(1);
        ChooseProtocol(sheet->protocolPage, 4);
        sheet->SetActivePage(2);
        // Cancel in the question also stops the page change, so the sheet stays on page 1.
        active = sheet->GetActiveIndex();
        selected = sheet->protocolPage->SelectedData();
    }, false);
    EXPECT_EQ(active, 1);
    EXPECT_EQ(selected, BCD_CODE39);
    EXPECT_EQ(CountOf(vx::MessageBoxRecord(), 15851), 1);

    // OK: the data goes and the setup page takes EAN-13's defaults.
    ResetBoxes({IDOK});
    // Start with values that differ from EAN-13's defaults, so the check sees that the page really
    // took them over.
    int count = 0, autoLengths = 1;
    CString title;
    EXPECT_TRUE(Run([&](CBcdSheet* sheet) {
        sheet->SetActivePage(1);
        ChooseProtocol(sheet->protocolPage, 4);
        sheet->SetActivePage(2);
        // EAN-13 counts 12 characters because the thirteenth digit is the check digit.
        count = sheet->setupPage->count;
        autoLengths = sheet->setupPage->autoLengths;
        title = sheet->setupPage->title;
        sheet->SetActivePage(0);
        // The old data were dropped with the protocol change, so OK needs new data of the right
        // length to be accepted.
        TypeData(sheet, u"123456789012");
    }));
    EXPECT_EQ(count, 12);
    EXPECT_EQ(autoLengths, 0);
    EXPECT_EQ(title, CString(u"Protokol : EAN13"));
    EXPECT_EQ(obj->m_protocol, 4);
    EXPECT_EQ(obj->GetData(), "123456789012");
}

TEST_F(BcdSheetTest, BoundBarcodeChangesProtocolWithoutTheQuestion)
{
    CDBMergeField field(u"Kod", 0);
    obj->m_mergeField = &field;
    obj->SetData("ABC");
    // No answer is scripted, as no question is expected.
    ResetBoxes();
    EXPECT_TRUE(Run([&](CBcdSheet* sheet) {
        sheet->SetActivePage(1);
        ChooseProtocol(sheet->protocolPage, 7);
        // Leaving the protocol page is what applies the choice. The data survive here because they
        // come from the field.
        sheet->SetActivePage(0);
    }));
    EXPECT_EQ(CountOf(vx::MessageBoxRecord(), 15851), 0);
    EXPECT_EQ(obj->m_protocol, 7);
    EXPECT_EQ(obj->GetData(), "ABC");
}

TEST_F(BcdSheetTest, SpinStepsOfPostnet)
{
    // Postnet takes 5, 9 or 11 digits, so the page stretches the step: from 9 upwards it becomes
    // 2, and at either end 0. Code 39 keeps the plain step of one.
    struct Case {
        int protocol;
        int pos, delta, next;
    } cases[] = {
        {9, 5, 1, 9}, {9, 9, 1, 11}, {9, 11, 1, 11}, {9, 11, -1, 9}, {9, 9, -1, 5}, {9, 5, -1, 5},
        {0, 10, 1, 11}, {0, 10, -1, 9},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.protocol * 1000 + c.pos * 10 + c.delta);
        obj->m_protocol = c.protocol;
        obj->m_settings.lengths = c.pos;
        obj->m_settings.autoLengths = 0;
        int next = -1;
        Run([&](CBcdSheet* sheet) {
            sheet->SetActivePage(2);
            // The field and the notification carry the same position, as they would when the arrow
            // is clicked.
            sheet->setupPage->SetDlgItemInt(15202, UINT(c.pos));
            next = SpinStep(sheet->setupPage, c.pos, c.delta);
        }, false);
        EXPECT_EQ(next, c.next);
    }
}

TEST_F(BcdSheetTest, UnparsableCountIsRefusedAndBecomesTheMaximum)
{
    obj->m_settings.autoLengths = 0;
    obj->m_settings.lengths = 10;
    int active = -1;
    CString shown;
    ResetBoxes();
    Run([&](CBcdSheet* sheet) {
        sheet->SetActivePage(2);
        // Begins with valid digits, so a reading that stopped at the first letter would accept it
        // as 12.
        sheet->setupPage->SetDlgItemText(15202, u"12a");
        // Leaving the page is the moment the count is checked. The refusal keeps page 2 active and
        // puts the highest permitted count into the field.
        sheet->SetActivePage(0);
        active = sheet->GetActiveIndex();
        sheet->setupPage->GetDlgItem(15202)->GetWindowText(shown);
    }, false);
    EXPECT_EQ(active, 2);
    EXPECT_EQ(CountOf(vx::MessageBoxRecord(), 15853), 1);
    int lo = 0, hi = 0;
    // The expected maximum comes from the protocol's own limits, so the test follows them if they
    // change.
    ASSERT_TRUE(GetProtocolLimits(BCD_CODE39, &lo, &hi));
    EXPECT_EQ(shown, CString(vx::FormatText<char16_t>(u"%d", hi).c_str()));
}

TEST_F(BcdSheetTest, RiskyBarChoicesWarn)
{
    struct Case {
        int protocol;
        int clickId;
        int ratioBefore; // barRatio code
        int warnings;
    } cases[] = {
        {4, 15212, 0, 1}, // EAN-13 Minimum
        {0, 15211, 2, 1}, // Code 39 Small at 2:1
        {0, 15211, 0, 0}, // Code 39 Small at 3:1
        {7, 15212, 2, 0}, // never for Code 128
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.protocol * 100000 + c.clickId);
        obj->m_protocol = c.protocol;
        // Starts at the widest choice, so the click on a narrower one is a real change.
        obj->m_settings.barWidth = 3;
        obj->m_settings.barRatio = c.ratioBefore;
        // Clears the record for each case; otherwise the warnings of earlier cases would be
        // counted again.
        ResetBoxes();
        Run([&](CBcdSheet* sheet) {
            sheet->SetActivePage(2);
            ClickCheck(sheet->setupPage, c.clickId);
        }, false);
        EXPECT_EQ(CountOf(vx::MessageBoxRecord(), 15866), c.warnings);
    }
    // Leaving out the quiet zone warns too, and takes the bearer bar of ITF with it.
    obj->m_protocol = 1;
    // The quiet zone is on at the start, so that the click on the check box turns it off.
    obj->m_settings.margin = 1;
    ResetBoxes();
    // Starts as true, so that only a disabled control read from the open page gives the expected
    // false.
    bool bearer = true;
    Run([&](CBcdSheet* sheet) {
        sheet->SetActivePage(2);
        ClickCheck(sheet->setupPage, 15206);
        bearer = sheet->setupPage->GetDlgItem(15224)->IsWindowEnabled();
    }, false);
    EXPECT_EQ(CountOf(vx::MessageBoxRecord(), 15866), 1);
    EXPECT_FALSE(bearer);
}

TEST_F(BcdSheetTest, PostnetDisablesThePositionPageSize)
{
    struct Case {
        int protocol;
        BOOL size;
    } cases[] = {{9, FALSE}, {0, TRUE}};
    for (const Case& c : cases) {
        obj->m_protocol = c.protocol;
        // Neither TRUE nor FALSE, so that a sheet that never opened fails both cases.
        BOOL size = -1;
        bool widthEnabled = false;
        Run([&](CBcdSheet* sheet) {
            size = sheet->m_posPage.m_bSize;
            // The page's controls can be asked for only once its window exists, so the page is
            // activated before the width field is read.
            sheet->SetActivePage(&sheet->m_posPage);
            widthEnabled = sheet->m_posPage.GetDlgItem(3416)->IsWindowEnabled();
        }, false);
        EXPECT_EQ(size, c.size);
        EXPECT_EQ(widthEnabled, c.size == TRUE);
    }
}

TEST_F(BcdSheetTest, PluginMessagesAreAnsweredZero)
{
    // Start at -1 because 0 is the expected answer.
    LRESULT changed = -1, sync = -1;
    Run([&](CBcdSheet* sheet) {
        changed = sheet->SendMessage(WM_BCD_PLUGIN_CHANGED, 5, 6);
        sync = sheet->SendMessage(WM_BCD_PLUGIN_SYNC, 5, 6);
    }, false);
    EXPECT_EQ(changed, 0);
    EXPECT_EQ(sync, 0);
}

TEST_F(BcdSheetTest, UnavailableProtocolOpensNothing)
{
    obj->m_protocol = BCD_NONE;
    bool opened = false;
    // Queued before the sheet could open. If one did, its message loop would run this, note it and
    // cancel the sheet, so that the test fails instead of waiting for input.
    QTimer::singleShot(0, [&] {
        if (CBcdSheet* sheet = RunningSheet()) {
            opened = true;
            sheet->SendMessage(WM_COMMAND, IDCANCEL);
        }
    });
    EXPECT_FALSE(obj->EditProperties());
    // With no sheet there was no loop to run the timer. It is run here, while the local variables
    // it refers to still exist.
    QApplication::processEvents();
    EXPECT_FALSE(opened);
}

} // namespace
