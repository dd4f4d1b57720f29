// The Snap window's text box as the user sees it (its prompt, ground and font, the reading
// order of the active label), and the status texts of the buttons' tips.
#include "vx/document/vxdlg.h"
#include "vx/document/vxdoc.h"
#include "vx/document/propsheetobj.h"
#include "vx/frame/snapwnd.h"
#include "vx/gdi/gdiobj.h"
#include "vx/ui/res.h"

#include "editorwindows.h"

#include <QtCore/QCoreApplication>
#include <QtGui/QFont>
#include <QtGui/QHelpEvent>
#include <QtGui/QImage>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QWidget>

#include <gtest/gtest.h>

#include <algorithm>

namespace {

// These tests run the whole editor rather than a bare window, because the box follows the active
// label and the tips write to the main frame's status bar. SetUp opens the editor and takes the
// Snap window from the frame, so the fixture does not create or destroy that window itself. Type
// puts text in the box and reports the change, Darkest measures the box as drawn, and AskTip with
// Status follows a tip into the status bar. A test that needs Snap mode enters it itself, and
// TearDown leaves it if it is still on.
class SnapTextBox : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(frametest::OpenEditorWindows(app, frame));
        snap = frame->GetSnapWindow();
        ASSERT_TRUE(snap);
        snap->SetWorkAreaForTests(CRect(0, 0, 1000, 700));
    }
    void TearDown() override
    {
        // The pointer is still null when SetUp failed before reaching the window. Snap mode has to
        // end before the editor closes, while the window still exists.
        if (snap && snap->IsShown())
            snap->SetSnapMode(FALSE);
        frametest::CloseEditorWindows(app, frame);
    }
    QWidget* Box() const { return snap->GetDlgItem(int(VX_IDC_SNAP_TEXT))->GetWidget(); }
    // Setting the text is followed by the EN_CHANGE notification sent by hand, so the Snap window
    // handles it as an edit by the user.
    void Type(const char16_t* s)
    {
        CWnd* text = snap->GetDlgItem(int(VX_IDC_SNAP_TEXT));
        text->SetWindowText(s);
        snap->SendMessage(WM_COMMAND, WPARAM(MAKELONG(VX_IDC_SNAP_TEXT, EN_CHANGE)), LPARAM(text->GetSafeHwnd()));
    }
    // The darkest channel of the box as it is drawn, and whether it is white at its right end.
    int Darkest(QImage* shown = nullptr)
    {
        const QImage image = Box()->grab().toImage().convertToFormat(QImage::Format_RGB32);
        int darkest = 255;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x) {
                const QRgb c = image.pixel(x, y);
                // The minimum over all three channels of every pixel: a white box gives 255, and a
                // single pixel of (128, 128, 128) brings it down to 128.
                darkest = std::min({darkest, qRed(c), qGreen(c), qBlue(c)});
            }
        // Hands out the very picture that was measured, so further pixel checks refer to the same
        // drawing.
        if (shown)
            *shown = image;
        return darkest;
    }
    std::u16string Status() { return std::u16string(vx::GetMainFrameStatusText().View()); }
    void AskTip(UINT id)
    {
        // The tip is asked for by sending the event straight to the button, so there is no hover
        // delay and the real mouse does not matter.
        QWidget* button = snap->GetDlgItem(int(id))->GetWidget();
        QHelpEvent help(QEvent::ToolTip, QPoint(2, 2), button->mapToGlobal(QPoint(2, 2)));
        QCoreApplication::sendEvent(button, &help);
    }

    std::unique_ptr<CVxApp> app;
    CMainFrame* frame = nullptr;
    CAsstDlg* snap = nullptr;
};

TEST_F(SnapTextBox, EmptyAndUnfocusedItShowsWhatItIsForInGrey)
{
    auto& box = snap->GetTextBox();
    ASSERT_TRUE(box.ShowsPrompt());
    QImage image;
    // Grey letters on white: nothing darker than the grey.
    const int prompt = Darkest(&image);
    // The two limits work together: below 200 proves that something was drawn at all, and at least
    // 100 rules out black text.
    EXPECT_GE(prompt, 100);
    EXPECT_LT(prompt, 200);
    // Counts pixels that are not white in the last ten columns, which the prompt must leave free.
    int inGap = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = image.width() - 10; x < image.width(); ++x)
            if (image.pixel(x, y) != qRgb(255, 255, 255))
                ++inGap;
    EXPECT_EQ(inGap, 0);
    // Typed text is black on the same white ground, and the prompt is gone.
    Type(u"WWWW");
    EXPECT_FALSE(box.ShowsPrompt());
    const int typed = Darkest(&image);
    // A limit rather than exact black, as smoothed letter edges need not reach 0.
    EXPECT_LT(typed, 60);
    EXPECT_EQ(image.pixel(image.width() - 2, image.height() / 2), qRgb(255, 255, 255));
    Type(u"");
    EXPECT_TRUE(box.ShowsPrompt());
}

TEST_F(SnapTextBox, ItsTextIsSixteenPixelsHighInTheGuiFace)
{
    const QFont font = Box()->font();
    EXPECT_EQ(font.pixelSize(), 16);
    EXPECT_EQ(font.family(), QStringLiteral("Sans"));
    ASSERT_TRUE(snap->GetTextFont());
    LOGFONTW lf{};
    snap->GetTextFont()->GetLogFont(&lf);
    // A negative lfHeight asks for the height of the characters rather than of the line, so -16
    // agrees with the pixel size of 16 above.
    EXPECT_EQ(lf.lfHeight, -16);
    ASSERT_TRUE(snap->GetEditBrush());
    EXPECT_EQ(snap->GetEditBrush()->m_color, RGB(255, 255, 255));
}

TEST_F(SnapTextBox, ItReadsAsTheActiveLabelDoes)
{
    app->OnFileNew();
    CVxDoc* doc = vx::GetActiveVxDoc();
    ASSERT_TRUE(doc);
    const DWORD bits = 0x00001000 /* WS_EX_RIGHT */ | WS_EX_RTLREADING;
    // Right to left comes first, so the second pass also proves that the styles are taken away
    // again and not only added.
    for (int direction : {1, 0}) {
        SCOPED_TRACE(direction);
        // Changed while Snap mode is off; the box is checked after entering the mode, which must
        // pick up the new direction.
        doc->m_textDirection = direction;
        snap->SetSnapMode(TRUE);
        auto& box = snap->GetTextBox();
        // Both style bits have to be set or cleared together; one alone fails.
        EXPECT_EQ(box.GetExStyle() & bits, direction ? bits : 0u);
        auto* line = qobject_cast<QLineEdit*>(Box());
        ASSERT_TRUE(line);
        EXPECT_EQ(line->layoutDirection(), direction ? Qt::RightToLeft : Qt::LeftToRight);
        // The alignment is tested apart from the layout direction, since a line edit keeps the two
        // as separate properties.
        EXPECT_EQ(bool(line->alignment() & Qt::AlignRight), direction != 0);
        snap->SetSnapMode(FALSE);
    }
}

TEST_F(SnapTextBox, AButtonsTipPutsItsStatusTextInTheStatusBar)
{
    snap->SetSnapMode(TRUE);
    struct Case {
        const char* what;
        const char16_t* typed;
        UINT button;
        const char16_t* status;
    } cases[] = {
        {"return", u"", VX_IDC_SNAP_RETURN, u"Átvált Express módba"},
        {"capture", u"", VX_IDC_SNAP_ACTION, u"Rögzíti a képernyő tartalmát és képkivágást illeszt be"},
        {"print", u"Címke", VX_IDC_SNAP_ACTION, u"Nyomtatás megkezdése"},
        {"close", u"", VX_IDC_SNAP_CLOSE, u"Bezár"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Typed before the tip is asked for, because the action button's status text depends on
        // whether the box holds text: the capture and print cases use the same button.
        Type(c.typed);
        // Cleared in each round so that the text of the round before cannot satisfy the check.
        vx::SetMainFrameStatusText(u"");
        AskTip(c.button);
        EXPECT_EQ(Status(), c.status);
        // Once the mouse leaves the button the idle text is back.
        QEvent leave(QEvent::Leave);
        QCoreApplication::sendEvent(snap->GetDlgItem(int(c.button))->GetWidget(), &leave);
        EXPECT_EQ(Status(), std::u16string(vx::LoadStringOrEmpty(AFX_IDS_IDLEMESSAGE).View()));
    }
    // The text box has no tip of its own.
    vx::SetMainFrameStatusText(u"x");
    QHelpEvent help(QEvent::ToolTip, QPoint(2, 2), Box()->mapToGlobal(QPoint(2, 2)));
    QCoreApplication::sendEvent(Box(), &help);
    EXPECT_EQ(Status(), u"x");
}

} // namespace
