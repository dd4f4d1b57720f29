// The barcode sheet's input page driven through its data field and OK: what data of the
// two-dimensional codes, DataBar and the postal code it refuses, and with which message.
#include "printeraccess.h"
#include "sheettestkit.h"
#include "vx/barcode/bcdinputdlg.h"
#include "vx/barcode/bcdobj.h"
#include "vx/barcode/bcdpages.h"
#include "vx/barcode/bcdsheet.h"
#include "vx/document/layoutpage.h"
#include "vx/document/vxdoc.h"
#include "vx/merge/dbmerge.h"
#include "vx/printer/vxprinter.h"
#include "vx/ui/msgbox.h"
#include "vx/ui/res.h"

#include <gtest/gtest.h>

#include <QtCore/QTimer>
#include <QtGui/QKeyEvent>
#include <QtWidgets/QApplication>
#include <QtWidgets/QWidget>

#include <functional>
#include <memory>
#include <string>

namespace {

using sheettest::ResetBoxes;
using sheettest::RunningSheet;
using sheettest::SheetTest;

// Opens the barcode sheet on an object, works the input page the way a user does, ends it with OK
// or Cancel, and compares the message boxes, the field and the object afterwards. The actions run
// in callbacks inside the sheet's modal loop, so results leave them through captured locals. Text
// set from code is followed by an EN_CHANGE command sent by the test, so the page handles it like
// typed text before the next step. Tables of cases share one object, so its settings are put back
// before the sheet opens again.
void SetField(CWnd* page, int id, const CString& text)
{
    CWnd* field = page->GetDlgItem(id);
    ASSERT_TRUE(field);
    field->SetWindowText(text);
    page->SendMessage(WM_COMMAND, WPARAM(MAKELONG(WORD(id), EN_CHANGE)), reinterpret_cast<LPARAM>(field->m_hWnd));
}

// The messages shown, as their string ids among those the page may show.
std::string Shown()
{
    std::string ids;
    // The boxes are known by their text alone, so each recorded text is compared with the loaded
    // strings. A match adds the id and a space, which is why the expected values read like "15852
    // ". A text outside the list adds nothing.
    for (const auto& call : vx::MessageBoxRecord())
        for (const UINT id : {15852u, 15854u, 15855u, 15856u, 15857u, 15858u})
            if (call.text == vx::LoadStringOrEmpty(id))
                ids += std::to_string(id) + " ";
    return ids;
}

// Base of the tests in this file. It holds the two helpers that press OK, and both depend on the
// sheet being modal: EditProperties returns only once the sheet has ended.
class BcdInputTest : public SheetTest {
protected:
    BcdInputTest() : SheetTest(RECT{720, 720, 2880, 1440}) {}

    // Types the text (and the MaxiCode header) on the input page and presses OK; whether the
    // sheet closed.
    bool TypeAndOk(const CString& text, const CString header[3] = nullptr)
    {
        // Empties the record of message boxes, so that Shown reports those of this OK and not of
        // an earlier case.
        ResetBoxes();
        BOOL result = FALSE;
        const bool closed = OkOnInputPage(
            [&](CBcdSheet* sheet) {
                // The order matches the header array: postal code, country, service class.
                const int headerIds[3] = {15160, 15161, 15164};
                if (header)
                    for (int i = 0; i < 3; ++i)
                        SetField(sheet->inputPage, headerIds[i], header[i]);
                // The data goes in after the header, so at OK both are in place and are judged
                // together.
                SetField(sheet->inputPage, 15153, text);
            },
            &result);
        // The object's answer and the sheet's closing must agree: a refused OK ends in Cancel and
        // has to come back as FALSE.
        EXPECT_EQ(result != FALSE, closed);
        return closed;
    }

    // Opens the sheet on the input page, runs the actions and presses OK; a sheet that stays
    // open is cancelled. Whether OK closed it; the sheet's own answer goes to result.
    bool OkOnInputPage(const std::function<void(CBcdSheet*)>& actions, BOOL* result = nullptr)
    {
        bool closed = false;
        // Queued before EditProperties is entered and run by the sheet's own event loop. The
        // references it captures stay valid, because this function cannot return before the sheet
        // has ended.
        QTimer::singleShot(0, [&] {
            CBcdSheet* sheet = RunningSheet();
            if (!sheet)
                return;
            sheet->SetActivePage(0);
            actions(sheet);
            sheet->SendMessage(WM_COMMAND, IDOK);
            // Only the pointers are compared. After an accepted OK the sheet may no longer exist,
            // so it is not touched again unless it is still the running one.
            closed = RunningSheet() != sheet;
            // A refused OK leaves the sheet running, and without this Cancel EditProperties would
            // not return.
            if (!closed)
                sheet->SendMessage(WM_COMMAND, IDCANCEL);
        });
        const BOOL answer = obj->EditProperties();
        if (result)
            *result = answer;
        return closed;
    }
};

TEST_F(BcdInputTest, TwoDimensionalDataIsTriedAtOk)
{
    // Lengths chosen against the capacities: 60 digits exceed the 35 of Micro QR, 400 letters
    // exceed a version 1 QR code, 3000 exceed Data Matrix and 200 exceed MaxiCode.
    const std::string digits60(60, '7'), text400(400, 'x'), text3000(3000, 'w'), text200(200, 'm');
    struct Case {
        const char* what;
        int protocol;
        std::function<void(CBcdObj&)> settings;
        std::string text;
        const char* refusal; // empty: accepted
    } cases[] = {
        {"QR", 783, [](CBcdObj&) {}, "ABC123", ""},
        {"QR with a NUL", 783, [](CBcdObj&) {}, "A[NUL]B", ""},
        {"QR version 1 H too small", 783,
         [](CBcdObj& o) { o.m_qr.versionAuto = 0; o.m_qr.version = 1; o.m_qr.eccLevel = 3; }, text400, "15852 "},
        {"QR nothing left after removal", 783,
         [](CBcdObj& o) { o.m_qr.removeChars = 1; o.m_qr.removeKinds = BCD_REMOVE_COMMA | BCD_REMOVE_SPACE; }, ", ,",
         "15856 "},
        {"QR joined automatically is not tried", 783,
         [](CBcdObj& o) {
             // The same 400 letters that a single version 1 symbol cannot hold are accepted here,
             // since with automatic joining the data is not tried at OK.
             o.m_qr.versionAuto = 0; o.m_qr.version = 1; o.m_qr.joint = 1; o.m_qr.jointAuto = 1;
         },
         text400, ""},
        {"QR joined in two of version 1", 783,
         [](CBcdObj& o) {
             // With a fixed number of symbols the data is tried. A version 1 symbol holds at most
             // 17 bytes, so two of them come to 34 at best against 400.
             o.m_qr.versionAuto = 0; o.m_qr.version = 1; o.m_qr.joint = 1; o.m_qr.jointAuto = 0; o.m_qr.jointCount = 2;
         },
         text400, "15852 "},
        {"Micro QR", 783, [](CBcdObj& o) { o.m_qr.model = BCD_QR_MODEL_MICRO; }, "12345", ""},
        {"Micro QR over 35 digits", 783, [](CBcdObj& o) { o.m_qr.model = BCD_QR_MODEL_MICRO; }, digits60, "15852 "},
        {"Data Matrix", 784, [](CBcdObj&) {}, "ABC123", ""},
        {"Data Matrix too long", 784, [](CBcdObj&) {}, text3000, "15852 "},
        {"Data Matrix removal leaves the prefix alone", 784,
         [](CBcdObj& o) { o.m_dataMatrix.fnc1 = 1; o.m_dataMatrix.removeChars = 1; o.m_dataMatrix.removeKinds = BCD_REMOVE_HYPHEN; },
         "--", "15856 "},
        {"PDF417", 782, [](CBcdObj&) {}, "ABC123", ""},
        {"PDF417 fixed 3 rows of 1 column", 782,
         [](CBcdObj& o) { o.m_pdf417.rowsAuto = 0; o.m_pdf417.rows = 3; o.m_pdf417.columnsAuto = 0; o.m_pdf417.columns = 1; },
         text400, "15852 "},
        {"MaxiCode mode 4", TDX_MAXICODE, [](CBcdObj& o) { o.m_maxi.model = 2; }, "Vellix MaxiCode", ""},
        {"MaxiCode mode 4 too long", TDX_MAXICODE, [](CBcdObj& o) { o.m_maxi.model = 2; }, text200, "15856 "},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        obj->m_protocol = c.protocol;
        // The settings of all four kinds go back to their defaults, so that a case changes only
        // what its own function sets.
        obj->m_qr = QrCodeSettings{};
        obj->m_dataMatrix = CBcdDataMatrixData{};
        obj->m_pdf417 = Pdf417Settings{};
        obj->m_maxi = MaxiCodeSettings{};
        c.settings(*obj);
        // A value that is not typed in any case, which shows below whether a refused OK has
        // written to the object.
        obj->SetData("OLD");
        const bool closed = TypeAndOk(CString(c.text.c_str()));
        // MaxiCode that is too long is reported with 15856, where QR, Data Matrix and PDF417 give
        // 15852. 15856 also covers data of which the removal leaves nothing.
        EXPECT_EQ(Shown(), c.refusal);
        EXPECT_EQ(closed, *c.refusal == 0);
        // A refusal leaves the sheet open and the barcode as it was.
        if (*c.refusal)
            EXPECT_EQ(obj->GetData(), "OLD");
    }
}

TEST_F(BcdInputTest, MaxiCodeHeaderIsTriedWithTheData)
{
    struct Case {
        // The model is the MaxiCode mode less two: 0 is mode 2 with a numeric postal code, 1 is
        // mode 3 with letters and digits. Both need the three header fields, which is why the last
        // case fails although its data is the same.
        int model;
        const char16_t* postal;
        const char16_t* country;
        const char16_t* service;
        const char* refusal;
    } cases[] = {
        {0, u"123456789", u"840", u"001", ""},
        {1, u"AB1234", u"826", u"001", ""},
        {0, u"", u"", u"", "15856 "}, // mode 2 without its primary message
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.model);
        obj->m_protocol = TDX_MAXICODE;
        obj->m_maxi = MaxiCodeSettings{};
        obj->m_maxi.model = c.model;
        obj->SetData("OLD");
        const CString header[3] = {c.postal, c.country, c.service};
        // Only the messages are judged here; whether the sheet closed is already compared with its
        // answer inside the helper.
        TypeAndOk(u"Vellix", header);
        EXPECT_EQ(Shown(), c.refusal);
    }
}

TEST_F(BcdInputTest, DataBarIsTriedAtOk)
{
    // The lengths the sheet's OK rule refuses never reach the page: these are lengths it allows.
    struct Case {
        // The expanded case is the identifier 01 with a 14-digit item number. Its last digit is
        // the check digit: weighting the first thirteen by 3 and 1 in turn gives 85, and 5 more
        // makes 90. ABC has no identifier to start from.
        int model, autoAdd01;
        const char* text;
        const char* refusal;
    } cases[] = {
        {0, 1, "0001234567890", ""},  // "01" in front: 15 characters
        {4, 1, "0001234567890", ""},
        {4, 1, "9001234567890", "15856 "}, // Limited takes item numbers from 0 and 1 only
        {5, 0, "0100012345678905", ""},
        {5, 0, "ABC", "15856 "},           // expanded data must be an element string
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        obj->m_protocol = BCD_RSS;
        obj->m_rss = RssSettings{};
        obj->m_rss.model = c.model;
        obj->m_rss.autoAdd01 = c.autoAdd01;
        // The sheet opens with acceptable data, so a message can only come from what is typed
        // afterwards.
        obj->SetData("0001234567890");
        TypeAndOk(CString(c.text));
        EXPECT_EQ(Shown(), c.refusal);
    }
}

TEST_F(BcdInputTest, PostalDataNeedsItsCodeWithoutTheDictionary)
{
    // The postal protocol depends on a library that may be absent, and the test is skipped then
    // instead of failing.
    if (!CBcdObj::IsProtocolAvailable(BCD_POSTAL))
        GTEST_SKIP() << "the postal-code library is not beside the tests";
    // Seven digits make the code, with or without the hyphen, and numbers of an address may follow
    // it. Three digits alone are no code and are refused with the same message as a bare address.
    struct Case {
        std::string text;
        const char* refusal;
    } cases[] = {
        {"1234567", ""},
        {"123-4567 3-2-1", ""},
        {"Tokio 3-2-1", "15858 "}, // an address needs the dictionary
        {"123", "15858 "},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        obj->m_protocol = BCD_POSTAL;
        obj->SetData("1234567");
        TypeAndOk(CString(c.text.c_str()));
        EXPECT_EQ(Shown(), c.refusal);
    }
    // A string that is missing loads as empty, and the comparison in Shown would then match an
    // empty box. This makes sure that 15858 has a text.
    EXPECT_FALSE(vx::LoadStringOrEmpty(15858).IsEmpty());
}

} // namespace

namespace {

// Tests of the page's behaviour while typing. They end in Cancel, so what they check has to be
// read from the page inside the callback; the object does not receive it.
class BcdInputFilterTest : public BcdInputTest {
protected:
    // Opens the sheet on the input page, runs the actions and cancels.
    void OnInputPage(const std::function<void(CBcdInputDlg*)>& actions)
    {
        sheettest::EditWithSheet(obj, [&](CBcdSheet* sheet) {
            sheet->SetActivePage(0);
            actions(sheet->inputPage);
            sheet->SendMessage(WM_COMMAND, IDCANCEL);
        });
    }
};

// Types a text in one go and expects the refused characters to be dropped, the others to stay in
// order and the count of spans to fit what is left.
TEST_F(BcdInputFilterTest, TypedTextKeepsWhatTheProtocolTakes)
{
    struct Case {
        const char* what;
        int protocol;
        // With a start/stop setting of 2 the letter C is dropped from Codabar data; with 0 the
        // letters typed by hand stay.
        int startStop;
        int rssKind;
        const char16_t* typed;
        const char16_t* kept;
        // Markers count only in pairs. An opening marker followed by another opening is dropped,
        // so the first of two goes and one span remains. A closing marker without an opening is
        // dropped as well, and so is a pair with nothing between.
        int spans;
    } cases[] = {
        {"Code 39 upper-cases", 0, 0, 0, u"ab-12#", u"AB-12", 0},
        {"EAN-13 digits", 4, 0, 0, u"12a3", u"123", 0},
        {"Codabar with a fixed start/stop", 6, 2, 0, u"1C3", u"13", 0},
        {"Codabar by hand", 6, 0, 0, u"A1C3B", u"A1C3B", 0},
        {"Code 39 above U+00FF", 0, 0, 0, u"A\u05D0B\u0410", u"AB", 0},
        {"QR right to left", 783, 0, 0, u"A\u05D0B\u0627\uFE70C", u"ABC", 0},
        {"QR keeps the code page's letters", 783, 0, 0, u"őű,[NUL]", u"őű,[NUL]", 0},
        {"DataBar digits", 18, 0, 0, u"01a23", u"0123", 0},
        {"DataBar expanded", 18, 0, 5, u"(01)ab", u"(01)ab", 0},
        {"a span", 0, 0, 0, u"\u00D5AB\u00D6C", u"\u00D5AB\u00D6C", 1},
        {"an empty span", 0, 0, 0, u"\u00D5\u00D6AB", u"AB", 0},
        {"a lone closing marker", 0, 0, 0, u"A\u00D6B", u"AB", 0},
        {"an opening marker before another", 0, 0, 0, u"\u00D5A\u00D5B\u00D6", u"A\u00D5B\u00D6", 1},
        {"two spans", 0, 0, 0, u"\u00D5A\u00D6\u00D5B\u00D6", u"\u00D5A\u00D6\u00D5B\u00D6", 2},
        {"QR spans", 783, 0, 0, u"[>12<]x<]", u"[>12<]x", 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        obj->m_protocol = c.protocol;
        obj->m_settings = BarcodeSettings{};
        // Automatic length, so that no fixed count shortens the text and hides what the filter
        // did.
        obj->m_settings.autoLengths = 1;
        obj->m_settings.startstopCode = c.startStop;
        obj->m_rss = RssSettings{};
        obj->m_rss.model = c.rssKind;
        obj->m_rss.autoAdd01 = 1;
        obj->SetData("");
        CString field;
        int spans = -1;
        OnInputPage([&](CBcdInputDlg* page) {
            SetField(page, 15153, c.typed);
            page->GetDlgItemText(15153, field);
            // The count is read after the filter has run on the change notice. The starting value
            // of -1 makes a callback that never ran show up as a failure.
            spans = page->spanCount;
        });
        EXPECT_EQ(std::u16string(field.View()), std::u16string(c.kept));
        EXPECT_EQ(spans, c.spans);
    }
}

// Replacing the text of an edit field can move its caret, so the page has to put it back to where
// the refused character went in.
TEST_F(BcdInputFilterTest, CaretStaysWhereTheRefusedCharacterWasTyped)
{
    obj->m_protocol = 4; // EAN-13: digits only
    obj->m_settings.autoLengths = 1;
    obj->SetData("1234");
    int start = -1, end = -1;
    CString field;
    OnInputPage([&](CBcdInputDlg* page) {
        auto* edit = DYNAMIC_DOWNCAST(CEdit, page->GetDlgItem(15153));
        ASSERT_TRUE(edit);
        edit->SetSel(2, 2);
        // Gives 12x34 with the caret at 3. Once the x is refused, the text is 1234 again and the
        // caret belongs at 2.
        edit->ReplaceSel(u"x");
        // The change notice is sent by the test, as in SetField, but without setting the text,
        // which would lose the caret position under test.
        page->SendMessage(WM_COMMAND, WPARAM(MAKELONG(15153, EN_CHANGE)), reinterpret_cast<LPARAM>(edit->m_hWnd));
        edit->GetWindowText(field);
        edit->GetSel(start, end);
    });
    EXPECT_EQ(std::u16string(field.View()), u"1234");
    EXPECT_EQ(start, 2);
    EXPECT_EQ(end, 2);
}

} // namespace

namespace {

// A key pressed and released in the data field as the keyboard gives it.
void PressKey(CWnd* edit, int qtKey)
{
    // Both events are sent and not posted, so the field has dealt with the press before the
    // release arrives.
    QKeyEvent press(QEvent::KeyPress, qtKey, Qt::NoModifier);
    QApplication::sendEvent(edit->GetWidget(), &press);
    QKeyEvent release(QEvent::KeyRelease, qtKey, Qt::NoModifier);
    QApplication::sendEvent(edit->GetWidget(), &release);
}

// Sends only the release of the button. The selection has been set beforehand with SetSel, and the
// release is the moment at which the page looks at it.
void Click(CWnd* edit) { edit->SendMessage(WM_LBUTTONUP, 0, 0); }

// Deleting one character of a marker would leave half of it as data. In [>12<]x with the caret at
// 6, Backspace takes the closing <] and its opening [> as well, which leaves 12x. The last case
// shows that an ordinary character is still deleted alone.
TEST_F(BcdInputFilterTest, TwoCharacterMarkersGoWhole)
{
    struct Case {
        const char* what;
        int key;
        int caret;
        const char16_t* text;
        const char16_t* left;
    } cases[] = {
        {"Backspace after the closing marker", Qt::Key_Backspace, 6, u"[>12<]x", u"12x"},
        {"Delete before the opening marker", Qt::Key_Delete, 1, u"x[>12<]", u"x12"},
        {"Backspace after a character", Qt::Key_Backspace, 8, u"[>12<]xy", u"[>12<]x"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        obj->m_protocol = 783;
        obj->SetData("");
        CString field;
        OnInputPage([&](CBcdInputDlg* page) {
            CEdit& edit = page->dataEdit;
            SetField(page, 15153, c.text);
            // The caret is set after the text, since SetField replaces the content of the field.
            edit.SetSel(c.caret, c.caret);
            PressKey(&edit, c.key);
            edit.GetWindowText(field);
        });
        EXPECT_EQ(std::u16string(field.View()), std::u16string(c.left));
    }
}

// In [>12<]x the opening marker covers positions 0 to 2 and the closing one 4 to 6, so 1 and 5 lie
// inside a marker. A caret there moves to an edge: on with the right arrow, back with the left
// arrow or, at 1, with a click. A selection from 1 to 5 grows to 0 to 6.
TEST_F(BcdInputFilterTest, CaretLeavesAMarker)
{
    struct Case {
        const char* what;
        int selStart, selEnd;
        UINT key; // 0 a click
        int start, end;
    } cases[] = {
        {"clicked into the opening marker", 1, 1, 0, 0, 0},
        {"stepped right into the closing marker", 5, 5, VK_RIGHT, 6, 6},
        {"stepped left into the closing marker", 5, 5, VK_LEFT, 4, 4},
        {"a selection widens over both markers", 1, 5, 0, 0, 6},
        {"a caret between characters stays", 3, 3, 0, 3, 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        obj->m_protocol = 783;
        obj->SetData("");
        int start = -1, end = -1;
        OnInputPage([&](CBcdInputDlg* page) {
            CEdit& edit = page->dataEdit;
            SetField(page, 15153, u"[>12<]x");
            edit.SetSel(c.selStart, c.selEnd);
            // The key is only reported as released, with the caret already placed by SetSel. The
            // release is what makes the page correct it, and the key tells it the direction.
            if (c.key)
                edit.SendMessage(WM_KEYUP, c.key, 1);
            else
                Click(&edit);
            edit.GetSel(start, end);
        });
        EXPECT_EQ(start, c.start);
        EXPECT_EQ(end, c.end);
    }
}

TEST_F(BcdInputFilterTest, NumberingButtonFollowsTheSelection)
{
    struct Case {
        const char* what;
        // The two values differ in bit 0x40 alone, and the same selection enables the button with
        // it and not without it.
        DWORD mediaFlags;
        const char16_t* text;
        // Positions count the markers. In the text with a span over BC, 2 to 4 is the content, 1
        // to 5 includes both markers, and 0 to 3 takes in the opening marker without its closing
        // one.
        int selStart, selEnd;
        int spanCount; // -1: as the text counts
        bool enabled, pressed;
    } cases[] = {
        {"plain characters", 0x41, u"ABCD", 1, 3, -1, true, false},
        {"media without numbering", 0x01, u"ABCD", 1, 3, -1, false, false},
        {"no selection", 0x41, u"ABCD", 2, 2, -1, false, false},
        {"a span's content", 0x41, u"A\u00D5BC\u00D6D", 2, 4, -1, true, true},
        {"a span with its markers", 0x41, u"A\u00D5BC\u00D6D", 1, 5, -1, true, true},
        {"a marker inside", 0x41, u"A\u00D5BC\u00D6D", 0, 3, -1, false, false},
        {"inside a span", 0x41, u"A\u00D5BCD\u00D6", 3, 4, -1, false, false},
        {"250 spans already", 0x41, u"ABCD", 1, 3, 250, false, false},
        {"250 spans, taking one off", 0x41, u"A\u00D5BC\u00D6D", 2, 4, 250, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The flags are filled in before the sheet opens, so the page finds them when it sets up
        // its button.
        CVXPrinterAccess::Fill(printer, c.mediaFlags);
        obj->m_protocol = BCD_CODE39;
        obj->m_settings.autoLengths = 1;
        obj->SetData("");
        bool enabled = false, pressed = false;
        OnInputPage([&](CBcdInputDlg* page) {
            SetField(page, 15153, c.text);
            // Set after the text, because the change notice counts the spans anew. This reaches
            // the limit of 250 without typing that many; at the limit a new span is refused while
            // an existing one can still be taken off.
            if (c.spanCount >= 0)
                page->spanCount = c.spanCount;
            page->dataEdit.SetSel(c.selStart, c.selEnd);
            // Makes the page judge the new selection. SetSel alone is not relied on to update the
            // button.
            Click(&page->dataEdit);
            auto* button = DYNAMIC_DOWNCAST(CButton, page->GetDlgItem(15154));
            ASSERT_TRUE(button);
            enabled = button->IsWindowEnabled();
            // Pressed means that the selection is an existing span, so that the next click removes
            // it instead of adding one.
            pressed = button->GetCheck() == BST_CHECKED;
        });
        EXPECT_EQ(enabled, c.enabled);
        EXPECT_EQ(pressed, c.pressed);
    }
}

// The button is a toggle, and the selection it leaves behind must allow the next click to undo the
// last one.
TEST_F(BcdInputFilterTest, NumberingMarksASpanAndTakesItOff)
{
    CVXPrinterAccess::Fill(printer, 0x41);
    obj->m_protocol = BCD_CODE39;
    obj->m_settings.autoLengths = 1;
    obj->SetData("ABCD");
    CString marked, unmarked;
    int markedSpans = -1, unmarkedSpans = -1, s1 = -1, e1 = -1, s2 = -1, e2 = -1;
    const bool ok = OkOnInputPage([&](CBcdSheet* sheet) {
        CBcdInputDlg* page = sheet->inputPage;
        ASSERT_TRUE(DYNAMIC_DOWNCAST(CButton, page->GetDlgItem(15154)));
        auto click = [&] { sheettest::Click(page, 15154); };
        // Selects BC. Marking puts a character before and after it, so the selection becomes 1 to
        // 5 with the markers inside; taking the span off brings back 1 to 3.
        page->dataEdit.SetSel(1, 3);
        Click(&page->dataEdit);
        click();
        page->dataEdit.GetWindowText(marked);
        page->dataEdit.GetSel(s1, e1);
        markedSpans = page->spanCount;
        click();
        page->dataEdit.GetWindowText(unmarked);
        page->dataEdit.GetSel(s2, e2);
        unmarkedSpans = page->spanCount;
        // Marked once more, the span reaches the barcode.
        click();
    });
    EXPECT_EQ(std::u16string(marked.View()), u"A\u00D5BC\u00D6D");
    EXPECT_EQ(markedSpans, 1);
    EXPECT_EQ(s1, 1);
    EXPECT_EQ(e1, 5);
    EXPECT_EQ(std::u16string(unmarked.View()), u"ABCD");
    EXPECT_EQ(unmarkedSpans, 0);
    EXPECT_EQ(s2, 1);
    EXPECT_EQ(e2, 3);
    ASSERT_TRUE(ok);
    // The markers exist only in the field: the barcode receives the plain data, and the span
    // arrives as a number area beside it.
    EXPECT_EQ(obj->GetData(), "ABCD");
    ASSERT_EQ(obj->GetNumberAreaCount(), 1);
}

} // namespace

namespace {

// The field is a single line of the template's height for a linear code and a taller multi-line
// field for a two-dimensional one. The stored text must come through unchanged in both forms.
TEST_F(BcdInputFilterTest, TwoDimensionalCodesTypeSeveralLines)
{
    struct Case {
        int protocol;
        bool multiLine;
        int lines; // 0: the template's height
    } cases[] = {
        {BCD_CODE39, false, 0},
        {783, true, 5},
        {784, true, 5},
        {782, true, 5},
        {TDX_MAXICODE, true, 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.protocol);
        obj->m_protocol = c.protocol;
        obj->m_maxi.model = 2;
        obj->SetData("ABC");
        // Starts as the opposite of what is expected, so a value that was not read cannot pass.
        bool multiLine = !c.multiLine;
        int height = -1, unit = 0, templateHeight = 0;
        CString text;
        OnInputPage([&](CBcdInputDlg* page) {
            CWnd* field = page->GetDlgItem(15153);
            ASSERT_TRUE(field);
            multiLine = (field->GetStyle() & ES_MULTILINE) != 0;
            CRect r;
            field->GetWindowRect(&r);
            height = r.Height();
            // Ten dialog units make one line and twelve the height in the template. Both are
            // converted to pixels by the page itself, because the factor depends on its font. A QR
            // field must therefore be five times the pixels of the ten units.
            CRect u(0, 0, 0, 10), t(0, 0, 0, 12);
            page->MapDialogRect(&u);
            page->MapDialogRect(&t);
            unit = u.Height();
            templateHeight = t.Height();
            field->GetWindowText(text);
        });
        EXPECT_EQ(multiLine, c.multiLine);
        EXPECT_EQ(height, c.lines ? c.lines * unit : templateHeight);
        EXPECT_EQ(std::u16string(text.View()), u"ABC");
    }
}

// Changing from a linear to a two-dimensional code replaces the field while the sheet is open. The
// test looks at the place and visibility of the new field, then types into it and follows the text
// into the barcode.
TEST_F(BcdInputFilterTest, ATwoDimensionalCodeChosenOnTheProtocolPageGetsAFieldToTypeIn)
{
    // As a user goes: a linear code first, the 2D kind chosen on the protocol page, back on
    // the input page the data typed into the field, and OK.
    struct Case {
        int protocol;
        const char16_t* typed;
        const char* stored;
    } cases[] = {
        {783, u"QR DATA 1", "QR DATA 1"},
        {782, u"PDF417 DATA", "PDF417 DATA"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.protocol);
        obj->m_protocol = BCD_CODE39;
        obj->SetData("");
        bool shown = false, inside = false, multiLine = false, okBefore = true, okAfter = false;
        const BOOL answer = sheettest::EditWithSheet(obj, [&](CBcdSheet* sheet) {
            sheet->SetActivePage(1);
            CListBox& list = sheet->protocolPage->protocolList;
            for (int i = 0; i < list.GetCount(); ++i)
                if (int(list.GetItemData(i)) == c.protocol)
                    list.SetCurSel(i);
            // Choosing the row from code is followed by the page's own handler, called by hand as
            // if the user had clicked the entry.
            sheet->protocolPage->OnSelectionChanged();
            sheet->SetActivePage(0);
            CBcdInputDlg* page = sheet->inputPage;
            CWnd* field = page->GetDlgItem(15153);
            // Without a field the sheet is cancelled before leaving, since it would otherwise go
            // on running and hold up the test.
            if (!field || !field->GetWidget()) {
                ADD_FAILURE() << "no data field";
                sheet->SendMessage(WM_COMMAND, IDCANCEL);
                return;
            }
            QWidget* w = field->GetWidget();
            multiLine = (field->GetStyle() & ES_MULTILINE) != 0;
            // Asks whether the field is shown as far as the page is concerned, whatever the state
            // of the windows above it.
            shown = w->isVisibleTo(page->GetWidget());
            // A field without size would pass the containment test on its own, so width and height
            // are checked too.
            inside = w->height() > 0 && w->width() > 0 && page->GetWidget()->rect().contains(w->geometry());
            // The lines of the field leave the buttons below them free to press.
            for (int id : {15154, 15155})
                if (CWnd* below = page->GetDlgItem(id))
                    EXPECT_FALSE(below->GetWidget()->geometry().intersects(w->geometry())) << id;
            // No data has been entered yet, so OK must be disabled here; typing has to enable it.
            okBefore = sheet->GetDlgItem(IDOK)->IsWindowEnabled() != FALSE;
            for (QChar ch : QString::fromUtf16(c.typed)) {
                // The characters are carried in the event's text and not in its key code. They go
                // to the focus proxy where the field has one, as real keyboard input would.
                QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, QString(ch));
                QApplication::sendEvent(w->focusProxy() ? w->focusProxy() : w, &press);
            }
            okAfter = sheet->GetDlgItem(IDOK)->IsWindowEnabled() != FALSE;
            sheet->SendMessage(WM_COMMAND, IDOK);
            // Still running means that OK was refused. The sheet is cancelled, and the answer
            // compared below then fails the test.
            if (sheettest::RunningSheet() == sheet)
                sheet->SendMessage(WM_COMMAND, IDCANCEL);
        });
        EXPECT_TRUE(multiLine);
        EXPECT_TRUE(shown);
        EXPECT_TRUE(inside);
        EXPECT_FALSE(okBefore);
        EXPECT_TRUE(okAfter);
        EXPECT_TRUE(answer);
        EXPECT_EQ(obj->m_protocol, c.protocol);
        EXPECT_EQ(obj->GetData(), c.stored);
    }
}

TEST_F(BcdInputFilterTest, LinesOfATwoDimensionalCodeReachTheBarcode)
{
    obj->m_protocol = 783;
    obj->SetData("A");
    // The line break is typed as carriage return and line feed, and both characters have to be in
    // the data afterwards.
    const bool closed = OkOnInputPage([](CBcdSheet* sheet) { SetField(sheet->inputPage, 15153, u"AB\r\nCD"); });
    EXPECT_TRUE(closed);
    EXPECT_EQ(obj->GetData(), "AB\r\nCD");
}

} // namespace

namespace {

// Clicks a button of the palette with the caret behind AB and looks at what goes into the field.
// Code 128 and GS1-128 use single characters, such as U+00B2 for STX and U+00B0 for NUL. QR spells
// NUL out as [NUL], while CR and GS go in as the control characters themselves.
TEST_F(BcdInputFilterTest, ControlCodesGoInFromThePalette)
{
    struct Case {
        const char* what;
        int protocol;
        int button;             // index 0-36 of the palette's button
        const char16_t* field;  // the data field afterwards ("" typed before)
        const char16_t* name;   // what the static names
    } cases[] = {
        {"Code 128 STX", 7, 2, u"AB\u00B2", u"STX"},
        {"Code 128 DEL", 7, 32, u"AB\u007F", u"DEL"},
        {"Code 128 FNC1", 7, 33, u"AB\u00D1", u"FNC1"},
        {"GS1-128 NUL", 8, 0, u"AB\u00B0", u"NUL"},
        {"QR NUL", 783, 0, u"AB[NUL]", u"NUL"},
        {"QR CR", 783, 13, u"AB\r", u"CR"},
        {"Data Matrix GS", 784, 29, u"AB\u001D", u"GS"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        obj->m_protocol = c.protocol;
        obj->m_settings = BarcodeSettings{};
        obj->m_settings.autoLengths = 1;
        obj->SetData("");
        CString field, name;
        int start = -1, end = -1;
        bool buttonShown = false;
        OnInputPage([&](CBcdInputDlg* page) {
            buttonShown = page->GetDlgItem(15155)->IsWindowVisible();
            SetField(page, 15153, u"AB");
            page->dataEdit.SetSel(2, 2);
            // The page holds the palette, which exists without having been opened. The test can
            // therefore send it a click without showing it first.
            CBcdCtlDlg* palette = page->controlCodeDialog.get();
            ASSERT_TRUE(palette);
            // The buttons have consecutive ids from 15330, so index 13 is control 15343.
            CWnd* b = palette->GetDlgItem(15330 + c.button);
            ASSERT_TRUE(b);
            palette->SendMessage(WM_COMMAND, WPARAM(MAKELONG(WORD(15330 + c.button), BN_CLICKED)),
                                 reinterpret_cast<LPARAM>(b->m_hWnd));
            page->dataEdit.GetWindowText(field);
            page->dataEdit.GetSel(start, end);
            page->GetDlgItemText(15156, name);
        });
        EXPECT_TRUE(buttonShown);
        EXPECT_EQ(std::u16string(field.View()), std::u16string(c.field));
        // The caret must stand behind the whole insertion, which for QR's [NUL] is position 7 and
        // not 3.
        EXPECT_EQ(start, field.GetLength());
        EXPECT_EQ(end, field.GetLength());
        CString expected;
        // The static shows the name inside a sentence from the resources, so the expected text is
        // built from the same string.
        expected.Format(vx::LoadStringOrEmpty(15846).GetString(), c.name);
        EXPECT_EQ(std::u16string(name.View()), std::u16string(expected.View()));
    }
}

TEST_F(BcdInputFilterTest, PaletteOffersWhatTheProtocolTakes)
{
    struct Case {
        int protocol;
        int maxiMode;
        // The button on the page and the buttons inside the palette are independent. For Code 39
        // and EAN-13 the page hides its button, while the palette would still offer NUL and the
        // function codes.
        bool button;   // the control-code button
        bool fnc;      // the FNC1-FNC4 buttons
        bool nul;
    } cases[] = {
        {7, 0, true, true, true},
        {BCD_CODE39, 0, false, true, true},
        {4, 0, false, true, true},
        {783, 0, true, false, true},
        {782, 0, true, false, true},
        {TDX_MAXICODE, 2, true, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.protocol);
        obj->m_protocol = c.protocol;
        obj->m_settings = BarcodeSettings{};
        obj->m_settings.autoLengths = 1;
        obj->m_maxi.model = c.maxiMode;
        obj->SetData("");
        bool button = !c.button, fnc = !c.fnc, nul = !c.nul, shownAfterClick = false, hiddenAfterLeaving = false;
        // The test works without the fixture's helper here, and the timer must be set before
        // EditProperties blocks.
        QTimer::singleShot(0, [&] {
            CBcdSheet* sheet = RunningSheet();
            if (!sheet)
                return;
            sheet->SetActivePage(0);
            CBcdInputDlg* page = sheet->inputPage;
            CBcdCtlDlg* palette = page->controlCodeDialog.get();
            ASSERT_TRUE(palette);
            button = page->GetDlgItem(15155)->IsWindowVisible();
            auto* b = DYNAMIC_DOWNCAST(CButton, page->GetDlgItem(15155));
            // A real click leaves the button checked before the page hears of it, so the state is
            // set first and the notice follows.
            b->SetCheck(BST_CHECKED);
            // Sent even where the button is hidden, and the palette is expected to open then too.
            // Its own buttons can only be seen as visible while it is.
            page->SendMessage(WM_COMMAND, WPARAM(MAKELONG(15155, BN_CLICKED)), reinterpret_cast<LPARAM>(b->m_hWnd));
            shownAfterClick = palette->IsWindowVisible();
            // The palette's buttons as it shows them.
            fnc = palette->GetDlgItem(15363)->IsWindowVisible();
            // 15330 is the first button, NUL. The id 15363 above is 15330 + 33, the FNC1 button,
            // and answers for the four function codes.
            nul = palette->GetDlgItem(15330)->IsWindowVisible();
            sheet->SetActivePage(1);
            // The palette belongs to the input page: on leaving, it has to disappear and its
            // button must come up again, so that both agree when the user returns.
            hiddenAfterLeaving = !palette->IsWindowVisible() && b->GetCheck() == BST_UNCHECKED;
            sheet->SendMessage(WM_COMMAND, IDCANCEL);
        });
        obj->EditProperties();
        EXPECT_EQ(button, c.button);
        EXPECT_EQ(fnc, c.fnc);
        EXPECT_EQ(nul, c.nul);
        EXPECT_TRUE(shownAfterClick);
        EXPECT_TRUE(hiddenAfterLeaving);
    }
}

// Inserting from the palette does not pass through typing, so the fixed count has to be kept there
// as well.
TEST_F(BcdInputFilterTest, PaletteInsertsNothingPastTheFixedCount)
{
    obj->m_protocol = 7;
    obj->m_settings = BarcodeSettings{};
    obj->m_settings.autoLengths = 0;
    obj->m_settings.lengths = 3;
    obj->SetData("");
    CString full, room;
    OnInputPage([&](CBcdInputDlg* page) {
        CBcdCtlDlg* palette = page->controlCodeDialog.get();
        ASSERT_TRUE(palette);
        SetField(page, 15153, u"ABC");
        page->dataEdit.SetSel(3, 3);
        // 178 is 0xB2, the character that stands for STX in Code 128. The count of 3 is used up by
        // ABC, so nothing goes in; after AB there is room for it.
        palette->InsertBarcodeCode(178);
        page->dataEdit.GetWindowText(full);
        SetField(page, 15153, u"AB");
        page->dataEdit.SetSel(2, 2);
        palette->InsertBarcodeCode(178);
        page->dataEdit.GetWindowText(room);
    });
    EXPECT_EQ(std::u16string(full.View()), u"ABC");
    EXPECT_EQ(std::u16string(room.View()), u"AB\u00B2");
}

} // namespace

namespace {

// Header fields filter as they are typed. In model 1, ab1-2345 becomes upper case and loses its
// hyphen, giving AB12345, and is then cut to AB1234. In model 0 the letters are dropped.
TEST_F(BcdInputFilterTest, MaxiCodeHeaderKeepsWhatItsModeTakes)
{
    struct Case {
        int mode;
        int id;
        const char16_t* typed;
        const char16_t* kept;
    } cases[] = {
        {1, 15160, u"ab1-2345", u"AB1234"}, // letters and digits, cut to six
        {0, 15160, u"12a-34", u"1234"},      // digits only
        {0, 15161, u"8x4", u"84"},
        {1, 15164, u"0 1", u"01"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(CStringA(c.typed).GetString()));
        obj->m_protocol = TDX_MAXICODE;
        obj->m_maxi = MaxiCodeSettings{};
        obj->m_maxi.model = c.mode;
        obj->SetData("");
        CString field;
        bool shown = false;
        OnInputPage([&](CBcdInputDlg* page) {
            // Models 0 and 1 carry a header, so the field has to be visible as well as filtered.
            shown = page->GetDlgItem(c.id)->IsWindowVisible();
            SetField(page, c.id, c.typed);
            page->GetDlgItemText(c.id, field);
        });
        EXPECT_TRUE(shown);
        EXPECT_EQ(std::u16string(field.View()), std::u16string(c.kept));
    }
}

// The FNC1 button appears for kinds 5 and 6 and not for kind 0. It inserts U+00D1 at the caret and
// counts like any other character: five digits and a length of 6 leave room for it, a length of 5
// does not.
TEST_F(BcdInputFilterTest, DataBarExpandedTakesFnc1AtTheCaret)
{
    struct Case {
        int kind, lengthAuto, length;
        const char16_t* text;
        bool shown;
        const char16_t* after;
    } cases[] = {
        {5, 1, 10, u"01234", true, u"01\u00D1234"},
        {6, 0, 6, u"01234", true, u"01\u00D1234"},
        {6, 0, 5, u"01234", true, u"01234"}, // the count is reached
        {0, 1, 10, u"01234", false, u"01234"},
    };
    for (const Case& c : cases) {
        // Joins kind and length into one number, for example 606 and 605, because two cases have
        // the same kind.
        SCOPED_TRACE(c.kind * 100 + c.length);
        obj->m_protocol = BCD_RSS;
        obj->m_rss = RssSettings{};
        obj->m_rss.model = c.kind;
        obj->m_rss.lengthAuto = c.lengthAuto;
        obj->m_rss.length = c.length;
        obj->m_rss.autoAdd01 = 0;
        obj->SetData("");
        CString field;
        bool shown = !c.shown;
        OnInputPage([&](CBcdInputDlg* page) {
            CWnd* fnc1 = page->GetDlgItem(15167);
            ASSERT_TRUE(fnc1);
            shown = fnc1->IsWindowVisible();
            SetField(page, 15153, c.text);
            page->dataEdit.SetSel(2, 2);
            // A hidden button gets no click, and the text must then be the one that was typed.
            if (shown)
                page->SendMessage(WM_COMMAND, WPARAM(MAKELONG(15167, BN_CLICKED)), reinterpret_cast<LPARAM>(fnc1->m_hWnd));
            page->dataEdit.GetWindowText(field);
        });
        EXPECT_EQ(shown, c.shown);
        EXPECT_EQ(std::u16string(field.View()), std::u16string(c.after));
    }
}

} // namespace

namespace {

// The limit of the field counts characters including markers, so it grows with the spans. A fixed
// 5 with one span of single-character markers gives 7. For QR the two-character markers add 4,
// from 113424 to 113428. Codabar with a start/stop setting of 1 gives up two of its five places
// and takes 3.
TEST_F(BcdInputFilterTest, FieldLimitFollowsTheProtocol)
{
    struct Case {
        const char* what;
        int protocol;
        int autoLengths, count, startStop;
        int rssKind, rssAuto, rssLength;
        const char16_t* text;
        UINT limit;
    } cases[] = {
        {"Code 39 fixed 5", BCD_CODE39, 0, 5, 0, 0, 0, 0, u"AB", 5},
        {"Code 39 fixed 5 with a span", BCD_CODE39, 0, 5, 0, 0, 0, 0, u"\u00D5AB\u00D6", 7},
        {"Codabar fixed 5, start/stop A", BCD_CODABAR, 0, 5, 1, 0, 0, 0, u"12", 3},
        {"QR", 783, 1, 0, 0, 0, 0, 0, u"AB", 113424},
        {"QR with a span", 783, 1, 0, 0, 0, 0, 0, u"[>AB<]", 113428},
        {"PDF417", 782, 1, 0, 0, 0, 0, 0, u"AB", 5000},
        {"Data Matrix", 784, 1, 0, 0, 0, 0, 0, u"AB", 49856},
        {"MaxiCode", TDX_MAXICODE, 1, 0, 0, 0, 0, 0, u"AB", 1128},
        {"DataBar automatic", BCD_RSS, 1, 0, 0, 0, 1, 0, u"12", 15},
        {"DataBar expanded automatic", BCD_RSS, 1, 0, 0, 5, 1, 0, u"12", 74},
        {"DataBar fixed 9", BCD_RSS, 1, 0, 0, 0, 0, 9, u"12", 9},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        obj->m_protocol = c.protocol;
        obj->m_settings = BarcodeSettings{};
        obj->m_settings.autoLengths = c.autoLengths;
        obj->m_settings.lengths = c.count;
        obj->m_settings.startstopCode = c.startStop;
        obj->m_maxi.model = 2;
        obj->m_rss = RssSettings{};
        obj->m_rss.model = c.rssKind;
        obj->m_rss.lengthAuto = c.rssAuto;
        obj->m_rss.length = c.rssLength;
        obj->SetData("");
        UINT limit = 0;
        OnInputPage([&](CBcdInputDlg* page) {
            SetField(page, 15153, c.text);
            // Read after the text has been entered, because the limit depends on the markers that
            // the field then holds.
            limit = page->dataEdit.GetLimitText();
        });
        EXPECT_EQ(limit, c.limit);
    }
}

} // namespace

namespace {

// A barcode bound to a database field takes its data from there. The data field, the header fields
// and the buttons must be disabled, and the buttons for numbering and control codes are hidden as
// well.
TEST_F(BcdInputFilterTest, BoundDataOffersNoTyping)
{
    struct Case {
        int protocol;
        int maxiMode, rssKind;
    } cases[] = {{TDX_MAXICODE, 0, 0}, {BCD_RSS, 2, 5}, {7, 2, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.protocol);
        CDBMergeField field(u"Kod", 0);
        obj->m_mergeField = &field;
        obj->m_protocol = c.protocol;
        obj->m_maxi.model = c.maxiMode;
        obj->m_rss.model = c.rssKind;
        obj->SetData("");
        // Collects the ids of the controls that are enabled, so a failure names them instead of
        // only saying that there was one.
        std::string enabled;
        bool numberingShown = true, codesShown = true;
        OnInputPage([&](CBcdInputDlg* page) {
            for (const int id : {15153, 15160, 15161, 15164, 15167, 15154, 15155})
                if (page->GetDlgItem(id)->IsWindowEnabled())
                    enabled += std::to_string(id) + " ";
            numberingShown = page->GetDlgItem(15154)->IsWindowVisible();
            codesShown = page->GetDlgItem(15155)->IsWindowVisible();
        });
        // The field is a local of this pass of the loop, so the object must let go of it before
        // the pass ends.
        obj->m_mergeField = nullptr;
        EXPECT_EQ(enabled, "");
        EXPECT_FALSE(numberingShown);
        EXPECT_FALSE(codesShown);
    }
}

} // namespace
