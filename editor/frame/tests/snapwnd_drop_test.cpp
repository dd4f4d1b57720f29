// What the Snap window does with what is dropped on it and with its capture button, in a real
// editor in Snap mode: text joins the text box, anything else brings the editor back with it in
// a label; the capture takes a part of the screen into a label.
#include "editorwindows.h"
#include "vx/base/codepage.h"
#include "vx/base/profile.h"
#include "vx/document/vxdoc.h"
#include "vx/document/vxobj.h"
#include "vx/frame/mainfrm.h"
#include "vx/frame/snapwnd.h"
#include "vx/objects/capture.h"
#include "vx/testing/privatesettings.h"
#include "vx/testing/testsupport.h"
#include "vx/ui/clipboard.h"
#include "vx/ui/doc.h"
#include "vx/view/vxview.h"

#include <QtCore/QTimer>
#include <QtGui/QCursor>
#include <QtGui/QImage>
#include <QtWidgets/QApplication>
#include <QtWidgets/QWidget>

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

// Runs the Snap window inside the whole editor and checks where dropped or captured content ends
// up. SetUp makes a label, goes through Express mode into Snap mode and borrows the Snap window
// and its text box from the frame. Drop then plays a complete drag with one clipboard format, and
// the tests compare the typed text, the number of objects in the label and the frame's mode.
// SnapCapture builds on the same fixture with a made-up desktop and a timer that acts as the user
// while the capture window is up.
[[maybe_unused]] const auto* g_env = ::testing::AddGlobalTestEnvironment(new vx::test::PrivateSettingsEnvironment);

// Stands in for the screen, so a capture does not depend on the real desktop. The image is 40 by
// 30 pixels with its origin at (0, 0), and the drag in PressCapture stays inside it.
bool Desktop(QImage& image, POINT& origin)
{
    image = QImage(40, 30, QImage::Format_RGB32);
    image.fill(Qt::gray);
    origin = POINT{0, 0};
    return true;
}

// Builds the block that CF_HDROP carries: a DROPFILES header followed by the path in UTF-16. For
// "a.bmp" that is 5 units and 2 terminators, so 14 bytes after the header.
std::vector<BYTE> FileList(const std::string& path)
{
    DROPFILES head{};
    // The offset of the names from the start of the block; they follow the header directly.
    head.pFiles = sizeof head;
    head.fWide = TRUE;
    std::vector<BYTE> out(sizeof head);
    std::memcpy(out.data(), &head, sizeof head);
    std::u16string w = vx::FromUtf8(path);
    // The first zero ends the name and the second ends the list. Both are pushed into the string
    // so that its size counts them in the copy below.
    w.push_back(0);
    w.push_back(0);
    const auto* b = reinterpret_cast<const BYTE*>(w.data());
    out.insert(out.end(), b, b + w.size() * 2);
    return out;
}

class SnapDrop : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(frametest::OpenEditorWindows(app, frame));
        // Silences the explanation before Snap mode. It would otherwise wait for an answer that
        // nobody gives here.
        vx::CurrentProfile().WriteProfileInt(u"Settings", u"NoMsgSnapExplain", 1);
        app->OnFileNew();
        ASSERT_TRUE(frame->GetActiveLabelView());
        // Express is the mode the tests expect back when the Snap window gives way to the editor.
        frame->EnterExpressMode(1);
        frame->EnterSnapMode(0);
        ASSERT_EQ(frame->GetMode(), VX_MODE_SNAP);
        snap = frame->m_pSnapWnd.get();
        ASSERT_TRUE(snap && snap->IsShown());
        text = snap->GetDlgItem(int(VX_IDC_SNAP_TEXT));
        ASSERT_TRUE(text);
    }
    void TearDown() override
    {
        // The snapshot source is global, so it is cleared here, where it also happens after a test
        // that stopped early.
        vx::SetScreenSnapshotSource(nullptr);
        frametest::CloseEditorWindows(app, frame);
    }
    CString Typed()
    {
        CString s;
        text->GetWindowText(s);
        return s;
    }
    // Gives -1 when there is no label at all, which keeps that case apart from a label with no
    // objects.
    int Objects()
    {
        CVxView* view = frame->GetActiveLabelView();
        return view ? int(view->GetVxDoc()->GetObjectList()->GetCount()) : -1;
    }
    DROPEFFECT Drop(UINT format, const void* bytes, size_t size)
    {
        COleDataSource source;
        source.CacheData(format, bytes, size);
        return vx::DropOn(snap, source, 0, POINT{120, 18});
    }
    std::unique_ptr<CVxApp> app;
    CMainFrame* frame = nullptr;
    CAsstDlg* snap = nullptr;
    CWnd* text = nullptr;
};

TEST_F(SnapDrop, TextJoinsTheTextBoxThatHoldsText)
{
    text->SetWindowText(u"Kovács");
    const int before = Objects();
    const std::u16string unicode = u" Anna";
    // The size is in bytes and includes the terminator: 5 characters and a zero make 6 units, or
    // 12 bytes. The CF_TEXT drop below counts single bytes instead, so it adds 1 without doubling.
    EXPECT_NE(Drop(CF_UNICODETEXT, unicode.c_str(), (unicode.size() + 1) * 2), DROPEFFECT_NONE);
    EXPECT_EQ(std::u16string(Typed().GetString()), u"Kovács Anna");
    // Text of the system code page.
    const std::string ansi = vx::ToAnsi(u" Ádám");
    EXPECT_NE(Drop(CF_TEXT, ansi.c_str(), ansi.size() + 1), DROPEFFECT_NONE);
    EXPECT_EQ(std::u16string(Typed().GetString()), u"Kovács Anna Ádám");
    // The editor stays away and the label gets nothing; the button now prints.
    EXPECT_EQ(frame->GetMode(), VX_MODE_SNAP);
    EXPECT_TRUE(snap->IsShown());
    EXPECT_EQ(Objects(), before);
    EXPECT_EQ(snap->GetActionTipId(), VX_IDS_SNAP_PRINT);
    EXPECT_FALSE(snap->IsDropFaceShown());
}

TEST_F(SnapDrop, TextOnAnEmptyTextBoxGoesIntoTheLabelAndTheEditorComesBack)
{
    const int before = Objects();
    const std::u16string unicode = u"Szabó Éva";
    EXPECT_NE(Drop(CF_UNICODETEXT, unicode.c_str(), (unicode.size() + 1) * 2), DROPEFFECT_NONE);
    EXPECT_EQ(frame->GetMode(), VX_MODE_EXPRESS);
    EXPECT_FALSE(snap->IsShown());
    EXPECT_TRUE(frame->IsWindowVisible());
    EXPECT_TRUE(Typed().IsEmpty());
    // Must hold before the tail is read, since an empty list has none. The dropped text is
    // expected as the last object.
    ASSERT_EQ(Objects(), before + 1);
    CString content;
    static_cast<CVxObj*>(frame->GetActiveLabelView()->GetVxDoc()->GetObjectList()->GetTail())->GetText(content);
    EXPECT_EQ(std::u16string(content.GetString()), u"Szabó Éva");
}

// Typed text draws only dropped text to itself. A file goes into the label all the same, and the
// text box keeps what it held.
TEST_F(SnapDrop, AFileDroppedGoesIntoTheLabelEvenWithTextTyped)
{
    vx::test::TempDir tmp;
    QImage picture(8, 8, QImage::Format_RGB32);
    picture.fill(Qt::red);
    const std::string path = tmp / "dropped.bmp";
    // The drop hands over only a path, so the picture has to exist on disk.
    ASSERT_TRUE(picture.save(QString::fromStdString(path), "BMP"));
    text->SetWindowText(u"Kovács");
    const int before = Objects();
    const std::vector<BYTE> files = FileList(path);
    EXPECT_NE(Drop(CF_HDROP, files.data(), files.size()), DROPEFFECT_NONE);
    EXPECT_EQ(frame->GetMode(), VX_MODE_EXPRESS);
    EXPECT_FALSE(snap->IsShown());
    EXPECT_EQ(Objects(), before + 1);
    EXPECT_EQ(std::u16string(Typed().GetString()), u"Kovács");
}

TEST_F(SnapDrop, WithoutALabelADragBringsTheEditorBackWhileTheCursorIsOnTheWindow)
{
    app->CloseAllDocuments(TRUE);
    ASSERT_FALSE(frame->GetActiveLabelView());
    CRect r;
    snap->GetWindowRect(&r);
    const std::u16string unicode = u"x";
    // Left outside the window: nothing changes.
    QCursor::setPos(r.right + 50, r.bottom + 50);
    // The 4 bytes are one character and its terminator. Both drops in this test answer
    // DROPEFFECT_NONE, so only the mode and the window's state tell them apart.
    EXPECT_EQ(Drop(CF_UNICODETEXT, unicode.c_str(), 4), DROPEFFECT_NONE);
    EXPECT_EQ(frame->GetMode(), VX_MODE_SNAP);
    EXPECT_FALSE(snap->IsDropFaceShown());
    // Left while the cursor is still on the face: the editor comes back.
    QCursor::setPos(r.left + 120, r.top + 18);
    // The outcome hangs on where the cursor really is, so the test stops if the platform did not
    // move it there.
    ASSERT_EQ(QCursor::pos(), QPoint(r.left + 120, r.top + 18));
    EXPECT_EQ(Drop(CF_UNICODETEXT, unicode.c_str(), 4), DROPEFFECT_NONE);
    EXPECT_EQ(frame->GetMode(), VX_MODE_EXPRESS);
    EXPECT_FALSE(snap->IsShown());
}

class SnapCapture : public SnapDrop {
protected:
    // Presses the capture button; once the capture window is up the user drags or leaves.
    void PressCapture(bool drag)
    {
        // Set before the button is pressed, so that the capture finds the grey image and not the
        // screen.
        vx::SetScreenSnapshotSource(Desktop);
        QTimer user;
        user.setInterval(10);
        QObject::connect(&user, &QTimer::timeout, [&] {
            CCaptWnd* capture = nullptr;
            for (QWidget* w : QApplication::topLevelWidgets())
                if (auto* c = DYNAMIC_DOWNCAST(CCaptWnd, CWnd::FromWidget(w)); c && c->GetSafeHwnd())
                    capture = c;
            if (!capture)
                return;
            // Stopped before acting, so that a tick during the calls below cannot play the user
            // twice.
            user.stop();
            seenSnapShown = snap->IsShown();
            if (drag) {
                // Drags from (2, 2) to (12, 8), an area 10 wide and 6 high.
                capture->ButtonDown(CPoint(2, 2));
                capture->MouseMove(CPoint(12, 8), FALSE);
                capture->ButtonUp(CPoint(12, 8));
            } else {
                capture->StepBackOrCancel();
            }
        });
        // Started before the press, because the capture may run its own event loop inside
        // SendMessage, and only the timer can then end it.
        user.start();
        snap->SendMessage(WM_COMMAND, WPARAM(MAKELONG(VX_IDC_SNAP_ACTION, BN_CLICKED)), 0);
        vx::PumpMessages();
    }
    // Starts as true, so the tests' EXPECT_FALSE also fails when no capture window ever came up.
    bool seenSnapShown = true;
};

TEST_F(SnapCapture, ACapturedAreaBecomesAPictureOfTheLabelInTheEditor)
{
    const int before = Objects();
    PressCapture(true);
    EXPECT_FALSE(seenSnapShown);
    EXPECT_EQ(frame->GetMode(), VX_MODE_EXPRESS);
    EXPECT_FALSE(snap->IsShown());
    EXPECT_TRUE(frame->IsWindowVisible());
    EXPECT_EQ(Objects(), before + 1);
}

TEST_F(SnapCapture, ACancelledCaptureStaysInSnapMode)
{
    const int before = Objects();
    PressCapture(false);
    EXPECT_FALSE(seenSnapShown);
    EXPECT_EQ(frame->GetMode(), VX_MODE_SNAP);
    EXPECT_TRUE(snap->IsShown());
    EXPECT_FALSE(frame->IsWindowVisible());
    EXPECT_EQ(Objects(), before);
}

TEST_F(SnapCapture, WithoutALabelANewOneTakesTheCapture)
{
    app->CloseAllDocuments(TRUE);
    ASSERT_FALSE(frame->GetActiveLabelView());
    PressCapture(true);
    ASSERT_TRUE(frame->GetActiveLabelView());
    // The count is exact: the label made for the capture holds the picture and nothing else.
    EXPECT_EQ(Objects(), 1);
    EXPECT_EQ(frame->GetMode(), VX_MODE_EXPRESS);
}

} // namespace
