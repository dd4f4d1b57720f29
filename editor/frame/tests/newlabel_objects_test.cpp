// Objects inserted on a new label of each sample model, through the label window's commands:
// where they go, their sizes, and an auto-length label that follows them both ways.
#include "samplespooler.h"
#include "vx/barcode/bcdobj.h"
#include "vx/base/fsutil.h"
#include "labelwindows.h"
#include "vx/document/layoutpage.h"
#include "vx/document/layoutsheet.h"
#include "vx/document/vedoc.h"
#include "vx/document/vxdoc.h"
#include "vx/objects/datetimeobj.h"
#include "vx/print/devmode.h"
#include "vx/print/models.h"
#include "vx/printer/vxprinter.h"
#include "vx/testing/testpaths.h"
#include "vx/testing/testsupport.h"
#include "vx/textobj/textobj.h"
#include "vx/view/printjob.h"
#include "vx/view/vxview.h"

#include <gtest/gtest.h>

#include <QtCore/QCoreApplication>
#include <QtGui/QKeyEvent>
#include <QtWidgets/QWidget>

#include <algorithm>
#include <cstdlib>
#include <functional>
#include <memory>
#include <regex>
#include <string>
#include <vector>

namespace {

// A new label on a private queue of the model as the default printer; its paper has auto length.
class NewLabelObjects : public frametest::NewLabelTest, public ::testing::WithParamInterface<const char*> {
protected:
    void SetUp() override
    {
        vx::SetRegistryRoots(tmp.path() + "/hkcu", tmp.path() + "/hklm");
        cups = std::make_unique<frametest::SampleSpooler>();
        ASSERT_TRUE(cups->Ok()) << "private cupsd did not start";
        ASSERT_TRUE(cups->AddQueue(GetParam(), std::string(GetParam()) + ".ppd"));
        ASSERT_TRUE(cups->SetDefault(GetParam()));
        // New sheets take the process-wide auto length, which earlier labels may have turned off.
        keepAutoLength = SheetProfile().autoLength;
        SheetProfile().autoLength = TRUE;
        ASSERT_NO_FATAL_FAILURE(OpenNewLabel());
        const CLayoutSheet& sheet = doc->GetActivePage()->m_sheet;
        ASSERT_TRUE(sheet.m_autoLength);
        ASSERT_EQ(sheet.m_orientation, 1); // the length runs down the screen
    }
    void TearDown() override
    {
        CloseNewLabel();
        cups.reset();
        SheetProfile().autoLength = keepAutoLength;
    }
    CRect Label()
    {
        CRect label;
        doc->CalcSheetRect(&label, nullptr, TRUE);
        return label;
    }
    // Insert > Text, then typing, as the menu and the keys give them.
    CTextObj* TypeText(const std::string& text)
    {
        view->SendMessage(WM_COMMAND, 6012, 0);
        for (char c : text)
            view->SendMessage(WM_CHAR, WPARAM(c), 1);
        return dynamic_cast<CTextObj*>(view->m_selectText.m_pTextObj);
    }
    // An insert command's object in its default rectangle; its properties dialog is not this
    // test's (the dialog only sets the content).
    CVxObj* Insert(UINT command)
    {
        view->SendMessage(WM_COMMAND, 821, 0);
        RECT r{};
        view->GetInsertRect(r, command);
        if (!view->InsertObjectOfKind(command, r, TRUE))
            return nullptr;
        return view->m_selection.IsEmpty() ? nullptr : static_cast<CVxObj*>(view->m_selection.GetHead());
    }
    // A key pressed and released on the label view, as the window system delivers it; a held
    // modifier goes up last.
    void Key(Qt::Key key, Qt::KeyboardModifiers mods = Qt::NoModifier, const QString& text = {})
    {
        QWidget* w = view->GetWidget();
        QKeyEvent press(QEvent::KeyPress, key, mods, text);
        QCoreApplication::sendEvent(w, &press);
        QKeyEvent release(QEvent::KeyRelease, key, mods, text);
        QCoreApplication::sendEvent(w, &release);
        if (mods != Qt::NoModifier) {
            QKeyEvent up(QEvent::KeyRelease, (mods & Qt::ControlModifier) ? Qt::Key_Control : Qt::Key_Shift,
                         Qt::NoModifier);
            QCoreApplication::sendEvent(w, &up);
        }
    }
    static CRect Rect(CVxObj* obj)
    {
        CRect r(obj->m_rect);
        r.NormalizeRect();
        return r;
    }
    vx::test::TempDir tmp;
    std::unique_ptr<frametest::SampleSpooler> cups;
    BOOL keepAutoLength = TRUE;
};

TEST_P(NewLabelObjects, InsertedObjectsFollowOneAnotherAlongTheLabel)
{
    const CRect empty = Label();
    CTextObj* text = TypeText("Hello 123");
    ASSERT_NE(text, nullptr);
    // The text keeps a readable size of new text, not a sliver.
    EXPECT_GE(text->m_font.m_size, 200);
    EXPECT_GE(Rect(text).Height(), text->m_font.m_size);
    std::vector<CVxObj*> objs{text};
    for (UINT command : {6001u, 6004u, 6003u}) {
        CVxObj* obj = Insert(command);
        ASSERT_NE(obj, nullptr) << command;
        objs.push_back(obj);
    }
    for (size_t i = 1; i < objs.size(); ++i) {
        const CRect r = Rect(objs[i]);
        // Each goes on after the one before it, over nothing, across the tape's printable width.
        EXPECT_GE(r.top, Rect(objs[i - 1]).bottom) << i;
        for (size_t j = 0; j < i; ++j) {
            CRect both;
            const CRect other = Rect(objs[j]);
            EXPECT_FALSE(both.IntersectRect(&r, &other)) << i << " over " << j;
        }
        EXPECT_GE(r.Width(), 200) << i;
        EXPECT_GE(r.Height(), 200) << i;
    }
    // The label grew to hold them all.
    EXPECT_GT(Label().bottom, empty.bottom);
    EXPECT_GE(Label().bottom, Rect(objs.back()).bottom);
}

TEST_P(NewLabelObjects, AutoLengthFollowsTheContentAndPrintsItsLength)
{
    const CRect empty = Label();
    ASSERT_NO_FATAL_FAILURE(TypeText("Hello 123"));
    CVxObj* barcode = Insert(6001);
    ASSERT_NE(barcode, nullptr);
    const CRect grown = Label();
    EXPECT_GE(grown.bottom, Rect(barcode).bottom);
    // The label is far from the medium's length (about a metre).
    EXPECT_LT(grown.Height(), 7200);

    // Its print has the label's length and the tape's width.
    EXPECT_EQ(VxRunPrintCommand(doc, TRUE), 1);
    ASSERT_TRUE(vx::test::WaitForFile(cups->Output(GetParam())));
    const std::string sizes = vx::test::PdfPageSizes(cups->Output(GetParam()));
    std::smatch m;
    ASSERT_TRUE(std::regex_search(sizes, m, std::regex("Page +1 size: +([0-9.]+) x ([0-9.]+) pts"))) << sizes;
    EXPECT_NEAR(std::stod(m[1]), grown.Width() / 10.0, 1.0) << sizes;
    EXPECT_NEAR(std::stod(m[2]), grown.Height() / 10.0, 1.0) << sizes;

    // Deleting everything gives the empty label's length back.
    view->SendMessage(WM_COMMAND, 57642, 0);
    view->SendMessage(WM_COMMAND, 57632, 0);
    EXPECT_TRUE(doc->GetActivePage()->m_objects.IsEmpty());
    EXPECT_EQ(Label(), empty);
}

// A text whose frame follows it gives its length back as characters go, by each way of deleting
// them, and so does the auto-length label.
TEST_P(NewLabelObjects, AnAutoLengthTextShrinksBackAsCharactersGo)
{
    const std::string tail = " 123 and a long text";
    const int n = int(tail.size());
    const struct {
        const char* how;
        std::function<void()> remove; // the caret stands after the tail
    } cases[] = {
        {"backspace", [this, n] { for (int i = 0; i < n; ++i) Key(Qt::Key_Backspace); }},
        {"delete",
         [this, n] {
             Key(Qt::Key_Home);
             for (int i = 0; i < n; ++i)
                 Key(Qt::Key_Delete);
         }},
        {"cut",
         [this] {
             Key(Qt::Key_Home, Qt::ShiftModifier);
             Key(Qt::Key_X, Qt::ControlModifier, QString(QChar(0x18)));
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.how);
        CTextObj* text = TypeText("Hello");
        ASSERT_NE(text, nullptr);
        const CRect hello = Rect(text), helloLabel = Label();
        // The tail goes before "Hello", so that every way ends with "Hello" alone.
        Key(Qt::Key_Home);
        for (char ch : tail)
            view->SendMessage(WM_CHAR, WPARAM(ch), 1);
        // A tape's text follows its length; the wide roll's text keeps its fixed frame.
        if (text->m_control == VX_AUTOLEN) {
            ASSERT_GT(Rect(text).Height(), hello.Height());
            ASSERT_GT(Label().Height(), helloLabel.Height());
        } else {
            EXPECT_EQ(Rect(text), hello);
        }

        c.remove();
        EXPECT_EQ(std::u16string(text->m_plainText.GetString()), u"Hello");
        EXPECT_EQ(Rect(text), hello);
        EXPECT_EQ(Label(), helloLabel);

        // The next case starts on an empty label.
        view->SendMessage(WM_COMMAND, 821, 0);
        view->SendMessage(WM_COMMAND, 57642, 0);
        view->SendMessage(WM_COMMAND, 57632, 0);
        ASSERT_TRUE(doc->GetActivePage()->m_objects.IsEmpty());
    }
}

TEST_P(NewLabelObjects, ANewDateIsReadableInAFrameRoundItsText)
{
    ASSERT_NO_FATAL_FAILURE(TypeText("Hello 123"));
    auto* date = dynamic_cast<CDateTimeObj*>(Insert(6004));
    ASSERT_NE(date, nullptr);
    CVxFontInfo panelFont;
    GetDateTimePanel()->GetFontInfo(panelFont);
    const CRect frame = Rect(date);
    const CRect printable = doc->GetActivePage()->m_sheet.GetMarginRect(doc->GetActivePage()->m_sheet.GetPaperRect());
    // A narrow tape takes the date along its length, a wide one across.
    const bool narrow = printable.Width() < 1080;
    EXPECT_EQ(date->m_angle, narrow ? 90 : 0);
    EXPECT_EQ(date->m_settings.vertical, 0);
    EXPECT_EQ(frame.Height() > frame.Width(), narrow) << frame.Width() << " x " << frame.Height();
    // Readable: at most the default size of new fields, never a sliver of it.
    EXPECT_GE(date->m_font.m_size, 120);
    EXPECT_LE(date->m_font.m_size, panelFont.m_size);
    EXPECT_EQ(date->m_font.m_orgSize, panelFont.m_size);
    // The frame holds the text and no more, on the label.
    CSize text = date->MeasureText();
    if (date->m_angle == 90)
        std::swap(text.cx, text.cy);
    EXPECT_LE(text.cx, frame.Width());
    EXPECT_LE(text.cy, frame.Height());
    EXPECT_LE(frame.Width() - text.cx, 10) << text.cx << " in " << frame.Width();
    EXPECT_LE(frame.Height() - text.cy, 10) << text.cy << " in " << frame.Height();
    CRect drawing, onLabel;
    doc->CalcSheetRect(nullptr, &drawing, TRUE);
    EXPECT_EQ(onLabel.IntersectRect(&frame, &drawing) ? onLabel : CRect(), frame);
    // Its dialog's OK fits the text into that frame again: the size stays.
    const int size = date->m_font.m_size;
    date->RecalcFrame();
    EXPECT_EQ(date->m_font.m_size, size);
    EXPECT_EQ(Rect(date), frame);
}

// A ten-character Code 39 at 1.2 points in a frame of 160 points is longer than its frame: the
// auto-length label grows to the whole symbol and its quiet zones, and its print decodes.
TEST_P(NewLabelObjects, ASymbolLongerThanItsFrameGrowsTheLabelAndPrintsWhole)
{
    auto* barcode = dynamic_cast<CBcdObj*>(Insert(6001));
    ASSERT_NE(barcode, nullptr);
    barcode->m_protocol = BCD_CODE39;
    barcode->m_settings.barWidth = 2;
    barcode->m_settings.margin = 1;
    // Along the tape, from the start of its printable area.
    ASSERT_TRUE(barcode->SetAngle(90));
    ASSERT_TRUE(barcode->SetText(u"VX12345678"));
    CRect drawing;
    doc->CalcSheetRect(nullptr, &drawing, TRUE);
    CRect frame = Rect(barcode);
    frame.MoveToXY(frame.left, drawing.top);
    const int symbol = frame.Height();
    ASSERT_GT(symbol, 1600);
    frame.bottom = frame.top + 1600;
    barcode->m_rect = frame;
    doc->SetModifiedFlag(TRUE);
    EXPECT_GE(Label().bottom, frame.top + symbol);

    EXPECT_EQ(VxRunPrintCommand(doc, TRUE), 1);
    const std::string pdf = cups->Output(GetParam());
    ASSERT_TRUE(vx::test::WaitForFile(pdf));
    const std::string png = tmp.path() + "/printed";
    ASSERT_NE(vx::test::CommandResult("pdftoppm -r 300 -png -singlefile '" + pdf + "' '" + png + "' 2>/dev/null"),
              "<failed>");
    EXPECT_EQ(vx::test::CommandResult("zbarimg --raw -q '" + png + ".png' 2>/dev/null"), "VX12345678");

    // The saved label printed to PDF by the program, without a window, on the same queue's
    // printer: the same page, and it decodes too.
    auto* labelDoc = dynamic_cast<CVeDoc*>(doc);
    ASSERT_NE(labelDoc, nullptr);
    const std::string label = tmp.path() + "/code39.lbx", file = tmp.path() + "/code39.pdf";
    ASSERT_TRUE(labelDoc->SaveCopyWithFlags(vx::WidePath(label).c_str(), 0));
    const std::string program = std::string(VxTestPath("VX_PROGRAM_FOLDER")) + "/VxDesigner";
    // The program reads this test's settings and queues.
    const std::string env = "QT_QPA_PLATFORM=offscreen VX_REGISTRY_HKCU='" + tmp.path() + "/hkcu' VX_REGISTRY_HKLM='" +
                            tmp.path() + "/hklm' ";
    ASSERT_NE(vx::test::CommandResult(env + "'" + program + "' --print-pdf '" + label + "' '" + file + "' 2>&1"),
              "<failed>");
    // The spooler's page is in whole points.
    auto firstPage = [](const std::string& sizes) {
        std::smatch m;
        return std::regex_search(sizes, m, std::regex("Page +1 size: +([0-9.]+) x ([0-9.]+) pts"))
                   ? std::pair(std::stod(m[1]), std::stod(m[2]))
                   : std::pair(0.0, 0.0);
    };
    const auto direct = firstPage(vx::test::PdfPageSizes(file)), spooled = firstPage(vx::test::PdfPageSizes(pdf));
    EXPECT_NEAR(direct.first, spooled.first, 0.5);
    EXPECT_NEAR(direct.second, spooled.second, 0.5);
    EXPECT_GT(direct.second, 160.0);
    ASSERT_NE(vx::test::CommandResult("pdftoppm -r 300 -png -singlefile '" + file + "' '" + png + "' 2>/dev/null"),
              "<failed>");
    EXPECT_EQ(vx::test::CommandResult("zbarimg --raw -q '" + png + ".png' 2>/dev/null"), "VX12345678");
}

INSTANTIATE_TEST_SUITE_P(Models, NewLabelObjects, ::testing::Values("q-l62", "vx-t12"));

} // namespace
