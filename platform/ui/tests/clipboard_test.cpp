/*
 * Tests an MFC-style clipboard, drag and drop, and cursor layer that runs on Qt. Clipboard data
 * goes in through the Win32-style calls or a COleDataSource and is read back through handles, a
 * COleDataObject or Qt's own clipboard. Drops reach a recording view either through vx::DropOn,
 * through DoDragDrop with a scripted handler, or as Qt events sent straight to the widget, and the
 * view's log shows which callbacks ran. The clipboard and the drag handler are process-wide state,
 * so the fixture resets both after each test. The cursor test drives mouse moves over child
 * windows and checks what their parent was asked.
 */
#include "vx/base/codepage.h"
#include "vx/testing/testapp.h"
#include "vx/testing/testsupport.h"
#include "vx/ui/clipboard.h"
#include "vx/ui/cursor.h"
#include "vx/ui/frame.h"
#include "vx/ui/view.h"
#include "vxrc_helper.h"

#include <gtest/gtest.h>

#include <QtCore/QMimeData>
#include <QtGui/QClipboard>
#include <QtGui/QCursor>
#include <QtGui/QGuiApplication>
#include <QtGui/QImage>
#include <QtGui/QMouseEvent>
#include <QtWidgets/QApplication>
#include <QtWidgets/QWidget>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace {

// Copies as many bytes as GlobalSize reports, so comparing the result checks a block's length as
// well as its content. The handle must be valid, and it stays with its owner: nothing is freed
// here.
std::vector<BYTE> Bytes(HGLOBAL h)
{
    const auto* p = static_cast<const BYTE*>(GlobalLock(h));
    std::vector<BYTE> out(p, p + GlobalSize(h));
    GlobalUnlock(h);
    return out;
}

// Returns a new movable block that the caller owns until a clipboard or data source call takes it
// over. The size is in bytes and no terminator is added, so text must count its own: u"x" needs 4
// bytes, two for the letter and two for the null.
HGLOBAL Block(const void* data, size_t size)
{
    HGLOBAL h = GlobalAlloc(GMEM_MOVEABLE, size);
    std::memcpy(GlobalLock(h), data, size);
    GlobalUnlock(h);
    return h;
}

class UiClip : public ::testing::Test {
protected:
    void SetUp() override { vx::EnsureTestApplication(); }
    // Runs even when an ASSERT leaves a test early or a test ends with the clipboard open;
    // otherwise the next OpenClipboard would fail. Dropping the handler matters because one of
    // them captures a raw view pointer that dies with its test.
    void TearDown() override
    {
        CloseClipboard();
        vx::SetDragDropHandler(nullptr);
    }
};

TEST_F(UiClip, RegisteredFormatsAreStableAndKeepTheirNames)
{
    const UINT merge = RegisterClipboardFormatW(u"VxeMerge");
    // Registered formats lie at 0xC000 and above, apart from predefined ones such as CF_TEXT.
    EXPECT_GE(merge, 0xC000u);
    // The lookup ignores case, so another spelling gives the same id.
    EXPECT_EQ(RegisterClipboardFormatW(u"vxemerge"), merge);
    EXPECT_NE(RegisterClipboardFormatW(u"Vellix Layout40"), merge);
    EXPECT_EQ(RegisterClipboardFormatW(u""), 0u);
    WCHAR name[6];
    // The count of 6 includes the terminator, so the eight-letter name is cut to five letters and
    // the return value is 5.
    EXPECT_EQ(GetClipboardFormatNameW(merge, name, 6), 5);
    EXPECT_EQ(std::u16string(name), u"VxeMe");
    // A predefined format has no registered name to give, hence 0.
    EXPECT_EQ(GetClipboardFormatNameW(CF_TEXT, name, 6), 0);
}

TEST_F(UiClip, TextImagesAndOwnFormatsRoundTrip)
{
    const UINT merge = RegisterClipboardFormatW(u"VxeMerge");
    const std::u16string text = u"Árvíztűrő tükörfúrógép";
    // Zeros at both ends and in a binary block would expose any handling that treats the data as a
    // null-terminated string.
    const BYTE own[] = {0, 1, 2, 0xFF, 0};
    // A 2 x 1 24-bit DIB, rows padded to 4 bytes: blue, red.
    std::vector<BYTE> dib(40 + 8, 0);
    const int32_t w = 2, h = 1;
    const uint16_t planes = 1, bits = 24;
    const uint32_t header = 40;
    // Only the size, dimensions, planes and bit depth are filled in; the zeros left elsewhere in
    // the header mean, among other things, no compression.
    std::memcpy(&dib[0], &header, 4);
    std::memcpy(&dib[4], &w, 4);
    std::memcpy(&dib[8], &h, 4);
    std::memcpy(&dib[12], &planes, 2);
    std::memcpy(&dib[14], &bits, 2);
    // Pixels are stored as blue, green, red. The first starts at offset 40 with its blue byte; the
    // second starts at 43, which puts its red byte at 45. Offsets 46 and 47 are row padding.
    dib[40] = 0xFF;     // blue
    dib[45] = 0xFF;     // red

    EXPECT_EQ(SetClipboardData(CF_UNICODETEXT, Block(u"x", 4)), nullptr); // not open
    ASSERT_TRUE(OpenClipboard(nullptr));
    EXPECT_FALSE(OpenClipboard(nullptr)); // one at a time
    EXPECT_EQ(SetClipboardData(CF_UNICODETEXT, Block(u"x", 4)), nullptr); // not emptied
    ASSERT_TRUE(EmptyClipboard());
    // Adds one unit for the terminator before doubling to bytes. Once the call succeeds the
    // clipboard owns the block, so the test must not free it.
    ASSERT_NE(SetClipboardData(CF_UNICODETEXT, Block(text.c_str(), (text.size() + 1) * 2)), nullptr);
    ASSERT_NE(SetClipboardData(merge, Block(own, sizeof own)), nullptr);
    ASSERT_NE(SetClipboardData(CF_DIB, Block(dib.data(), dib.size())), nullptr);
    ASSERT_TRUE(CloseClipboard());

    EXPECT_TRUE(IsClipboardFormatAvailable(CF_UNICODETEXT));
    // CF_TEXT was never set; it is offered because it can be derived from the Unicode text.
    EXPECT_TRUE(IsClipboardFormatAvailable(CF_TEXT));
    EXPECT_TRUE(IsClipboardFormatAvailable(merge));
    EXPECT_TRUE(IsClipboardFormatAvailable(CF_DIB));
    EXPECT_FALSE(IsClipboardFormatAvailable(RegisterClipboardFormatW(u"QuContentsFile")));
    EXPECT_EQ(QGuiApplication::clipboard()->text().toStdU16String(), text);

    EXPECT_EQ(GetClipboardData(CF_UNICODETEXT), nullptr); // closed
    ASSERT_TRUE(OpenClipboard(nullptr));
    HANDLE u = GetClipboardData(CF_UNICODETEXT);
    ASSERT_NE(u, nullptr);
    EXPECT_EQ(GetClipboardData(CF_UNICODETEXT), u); // the same block while open
    EXPECT_EQ(std::u16string(static_cast<const char16_t*>(GlobalLock(u))), text);
    std::vector<BYTE> ansi = Bytes(GetClipboardData(CF_TEXT));
    std::string expected = vx::ToAnsi(text);
    // The derived ANSI block carries its terminator, so the expected string needs one too for the
    // lengths to match.
    expected.push_back('\0');
    EXPECT_EQ(std::string(ansi.begin(), ansi.end()), expected);
    EXPECT_EQ(Bytes(GetClipboardData(merge)), std::vector<BYTE>(own, own + sizeof own));
    // Only the dimensions are compared, since the image may come back with a different header or
    // bit depth.
    std::vector<BYTE> back = Bytes(GetClipboardData(CF_DIB));
    ASSERT_GE(back.size(), 40u);
    int32_t bw = 0, bh = 0;
    std::memcpy(&bw, &back[4], 4);
    std::memcpy(&bh, &back[8], 4);
    EXPECT_EQ(bw, 2);
    // A negative DIB height means rows stored top-down, so either sign is right here.
    EXPECT_EQ(std::abs(bh), 1);
    EXPECT_EQ(GetClipboardData(RegisterClipboardFormatW(u"Csv")), nullptr);
    ASSERT_TRUE(CloseClipboard());

    // A data source puts all its formats on at once; a data object reads them back.
    COleDataSource source;
    // Caches just the first three bytes, {0, 1, 2}, which is what GetGlobalData must return below.
    source.CacheData(merge, own, 3);
    source.CacheGlobalData(CF_UNICODETEXT, Block(u"új", 6));
    ASSERT_TRUE(source.SetClipboard());
    COleDataObject object;
    ASSERT_TRUE(object.AttachClipboard());
    EXPECT_TRUE(object.IsDataAvailable(merge));
    // The image set earlier is gone: a data source replaces the clipboard's content and does not
    // add to it.
    EXPECT_FALSE(object.IsDataAvailable(CF_DIB));
    HGLOBAL g = object.GetGlobalData(merge);
    ASSERT_NE(g, nullptr);
    EXPECT_EQ(Bytes(g), std::vector<BYTE>(own, own + 3));
    // GetGlobalData hands over a block of the caller's own, unlike GetClipboardData, whose handle
    // stays with the clipboard. GlobalFree returns null on success.
    EXPECT_EQ(GlobalFree(g), nullptr);
    EXPECT_EQ(object.GetGlobalData(CF_DIB), nullptr);
}

TEST_F(UiClip, DroppedFileListsAreReadWithinTheirBlock)
{
    // Each name ends in a null and one more null ends the list. The nulls are appended singly
    // because a literal converted to a string would stop at its first one. That makes 10 + 1 + 12
    // + 1 + 1 = 25 units.
    const std::u16string names = std::u16string(u"/tmp/a.lbx") + u'\0' + u"/tmp/b c.csv" + u'\0' + u'\0';
    std::vector<BYTE> block(sizeof(DROPFILES) + names.size() * 2);
    // The first field is the offset of the names from the start of the block, here right behind
    // the header; the final TRUE marks them as wide characters.
    DROPFILES df{sizeof(DROPFILES), {0, 0}, FALSE, TRUE};
    std::memcpy(block.data(), &df, sizeof df);
    std::memcpy(block.data() + sizeof df, names.data(), names.size() * 2);
    HGLOBAL h = Block(block.data(), block.size());
    // Index 0xFFFFFFFF asks for the number of files instead of a name.
    EXPECT_EQ(DragQueryFileW(h, 0xFFFFFFFF, nullptr, 0), 2u);
    // With no buffer the call returns the length needed, without the terminator: "/tmp/b c.csv"
    // has 12 characters.
    EXPECT_EQ(DragQueryFileW(h, 1, nullptr, 0), 12u);
    WCHAR buf[8];
    // Eight units hold seven characters and the terminator, so the name is cut just after the
    // space.
    EXPECT_EQ(DragQueryFileW(h, 1, buf, 8), 7u);
    EXPECT_EQ(std::u16string(buf), u"/tmp/b ");
    EXPECT_EQ(DragQueryFileW(h, 2, buf, 8), 0u);
    // A header that points past the block reads nothing.
    df.pFiles = 4000;
    std::memcpy(GlobalLock(h), &df, sizeof df);
    EXPECT_EQ(DragQueryFileW(h, 0xFFFFFFFF, nullptr, 0), 0u);
    GlobalFree(h);
    // Through the desktop's format the list survives as file URLs.
    COleDataSource source;
    // The vector still holds the good header, as only the copy inside h was overwritten.
    source.CacheData(CF_HDROP, block.data(), block.size());
    ASSERT_TRUE(source.SetClipboard());
    ASSERT_TRUE(OpenClipboard(nullptr));
    HANDLE back = GetClipboardData(CF_HDROP);
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(DragQueryFileW(back, 0xFFFFFFFF, nullptr, 0), 2u);
    // Still 12 characters, so the space in the name came through the URL form unchanged.
    EXPECT_EQ(DragQueryFileW(back, 1, nullptr, 0), 12u);
}

// A view that takes copies of one format only.
class UiClipView : public CView {
public:
    // Logs the entry, then lets OnDragOver decide, so entering and moving follow the same rule.
    DWORD OnDragEnter(COleDataObject* data, DWORD keys, CPoint point) override
    {
        log.push_back("enter");
        return OnDragOver(data, keys, point);
    }
    // Refuses when the format is absent or the point lies left of the limit; otherwise Control
    // means copy and no key means move. It neither logs nor looks at the allowed effects, so the
    // log does not depend on how often it is asked.
    DWORD OnDragOver(COleDataObject* data, DWORD keys, CPoint point) override
    {
        if (!data->IsDataAvailable(format) || point.x < refuseLeftOf)
            return DROPEFFECT_NONE;
        return (keys & MK_CONTROL) ? DROPEFFECT_COPY : DROPEFFECT_MOVE;
    }
    void OnDragLeave() override { log.push_back("leave"); }
    // Logs effect, x and payload in one string: a move (2) of "obj" at x = 5 gives "drop 2 5 obj",
    // and a copy starts with "drop 1".
    BOOL OnDrop(COleDataObject* data, DWORD effect, CPoint point) override
    {
        std::vector<BYTE> bytes;
        data->GetBytes(format, bytes);
        log.push_back("drop " + std::to_string(effect) + " " + std::to_string(point.x) + " " +
                      std::string(bytes.begin(), bytes.end()));
        return TRUE;
    }
    UINT format = RegisterClipboardFormatW(u"Vellix Layout40");
    // At 0 any point with a non-negative x is taken.
    int refuseLeftOf = 0; // refuses drops left of it, as the tree refuses a label's own folder
    std::vector<std::string> log;
};

TEST_F(UiClip, DropsReachTheRegisteredViewAndScriptedDragsDeliverThem)
{
    auto* frame = new CFrameWnd;
    ASSERT_TRUE(frame->Create(nullptr, u"f", WS_OVERLAPPEDWINDOW, CRect(0, 0, 300, 300), nullptr, 0));
    auto* view = new UiClipView;
    ASSERT_TRUE(view->Create(nullptr, nullptr, WS_CHILD | WS_VISIBLE, CRect(0, 0, 100, 100), frame, AFX_IDW_PANE_FIRST));
    COleDataSource layout, text;
    // Three bytes leave out the literal's null, so the logged payload is exactly "obj".
    layout.CacheData(view->format, "obj", 3);
    text.CacheData(CF_UNICODETEXT, u"x", 4);
    EXPECT_EQ(vx::DropOn(view, layout, 0, POINT{5, 6}), DROPEFFECT_NONE); // no target yet
    COleDropTarget target;
    ASSERT_TRUE(target.Register(view));
    // The refused temporary is destroyed at once and must not disturb the first registration,
    // which the cases below still rely on.
    EXPECT_FALSE(COleDropTarget().Register(view)); // one target per window

    struct Case {
        COleDataSource* data;
        DWORD keys;
        DWORD allowed;
        DROPEFFECT result;
        std::vector<std::string> log;
    };
    // In the third case the view answers move, but the source allows only copy, so the view gets a
    // leave in place of the drop. The fourth ends the same way because the view's format is
    // missing.
    const Case cases[] = {
        {&layout, 0, DROPEFFECT_COPY | DROPEFFECT_MOVE, DROPEFFECT_MOVE, {"enter", "drop 2 5 obj"}},
        {&layout, MK_CONTROL, DROPEFFECT_COPY | DROPEFFECT_MOVE, DROPEFFECT_COPY, {"enter", "drop 1 5 obj"}},
        {&layout, 0, DROPEFFECT_COPY, DROPEFFECT_NONE, {"enter", "leave"}}, // moving is not allowed
        {&text, 0, DROPEFFECT_COPY | DROPEFFECT_MOVE, DROPEFFECT_NONE, {"enter", "leave"}},
    };
    for (const Case& c : cases) {
        view->log.clear();
        EXPECT_EQ(vx::DropOn(view, *c.data, c.keys, POINT{5, 6}, c.allowed), c.result);
        EXPECT_EQ(view->log, c.log);
    }

    // DoDragDrop asks the script, which may drop on a window.
    view->log.clear();
    // The handler plays the user's part and its return value becomes the drag's result. It holds
    // the view by raw pointer, so it must be replaced before the frame is destroyed.
    vx::SetDragDropHandler([view](COleDataSource& source, DWORD allowed) { return vx::DropOn(view, source, 0, POINT{9, 9}, allowed); });
    EXPECT_EQ(layout.DoDragDrop(DROPEFFECT_COPY | DROPEFFECT_MOVE), DROPEFFECT_MOVE);
    EXPECT_EQ(view->log, (std::vector<std::string>{"enter", "drop 2 9 obj"}));
    // A script's answer is checked against the effects the source allows: link is not among them,
    // so the drag reports none.
    vx::SetDragDropHandler([](COleDataSource&, DWORD) { return DROPEFFECT_LINK; });
    EXPECT_EQ(layout.DoDragDrop(DROPEFFECT_COPY), DROPEFFECT_NONE); // not an allowed effect
    // Revoked while the window still exists, so the lookup on the next line has a live view to ask
    // about.
    target.Revoke();
    EXPECT_EQ(COleDropTarget::FromWindow(view), nullptr);
    frame->DestroyWindow();
}

// The toolkit sends no moves to a window that ignored the drag's enter: a drag that comes in
// where the window refuses is still taken in, with no action, and asked again at every move.
TEST_F(UiClip, ADragEnteringWhereTheTargetRefusesIsAskedAgainAtEveryMove)
{
    auto* frame = new CFrameWnd;
    ASSERT_TRUE(frame->Create(nullptr, u"f", WS_OVERLAPPEDWINDOW, CRect(0, 0, 300, 300), nullptr, 0));
    auto* view = new UiClipView;
    ASSERT_TRUE(view->Create(nullptr, nullptr, WS_CHILD | WS_VISIBLE, CRect(0, 0, 100, 100), frame, AFX_IDW_PANE_FIRST));
    view->refuseLeftOf = 50;
    COleDropTarget target;
    ASSERT_TRUE(target.Register(view));
    COleDataSource layout;
    layout.CacheData(view->format, "obj", 3);
    // Qt's drag events only point to the mime data, so it has to outlive all the events below.
    const std::unique_ptr<QMimeData> mime(layout.MakeMimeData());
    QWidget* widget = view->GetWidget();
    const Qt::DropActions actions = Qt::CopyAction | Qt::MoveAction;

    // x = 10 is left of the limit of 50, so the view refuses; the event must still be accepted, or
    // Qt would send no further moves.
    QDragEnterEvent enter(QPoint(10, 5), actions, mime.get(), Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(widget, &enter);
    EXPECT_TRUE(enter.isAccepted());
    EXPECT_EQ(enter.dropAction(), Qt::IgnoreAction);
    // x = 60 is past the limit and no modifier is held, so the answer turns into a move.
    QDragMoveEvent over(QPoint(60, 5), actions, mime.get(), Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(widget, &over);
    EXPECT_TRUE(over.isAccepted());
    EXPECT_EQ(over.dropAction(), Qt::MoveAction);
    QDropEvent drop(QPointF(60, 5), actions, mime.get(), Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(widget, &drop);
    // A single "enter" and no "leave": the refused start and the later move count as one drag.
    EXPECT_EQ(view->log, (std::vector<std::string>{"enter", "drop 2 60 obj"}));

    // Moved back where it refuses, the drag is refused there and its drop does nothing.
    view->log.clear();
    QDragMoveEvent back(QPoint(20, 5), actions, mime.get(), Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(widget, &back);
    EXPECT_FALSE(back.isAccepted());
    QDropEvent refused(QPointF(20, 5), actions, mime.get(), Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(widget, &refused);
    EXPECT_TRUE(view->log.empty());
    target.Revoke();
    frame->DestroyWindow();
}

// ---- cursors ------------------------------------------------------------------------------------

class UiCursorParent : public CWnd {
public:
    // Reached through the message map rather than as a virtual, so it needs the ON_WM_SETCURSOR
    // entry below. TRUE says the cursor has been set and ends the handling; FALSE leaves it to the
    // default. Hit test 1 is the client area.
    BOOL OnSetCursor(CWnd* pWnd, UINT nHitTest, UINT message)
    {
        asked.push_back(pWnd ? pWnd->GetDlgCtrlID() : -1);
        EXPECT_EQ(nHitTest, 1u);
        EXPECT_EQ(message, WM_MOUSEMOVE);
        if (pWnd && pWnd->GetDlgCtrlID() == 134) {
            SetCursor(hand);
            return TRUE;
        }
        return FALSE;
    }
    HCURSOR hand = nullptr;
    std::vector<int> asked;
    DECLARE_MESSAGE_MAP()
};
BEGIN_MESSAGE_MAP(UiCursorParent, CWnd)
    ON_WM_SETCURSOR()
END_MESSAGE_MAP()

TEST(UiCursor, StandardAndResourceCursorsSetOverTheirWindowAndTheWaitCursorNests)
{
    // This test has no fixture, so it must make sure of the application itself before using images
    // and widgets.
    vx::EnsureTestApplication();
    vx::test::TempDir dir;
    QImage png(8, 8, QImage::Format_ARGB32);
    png.fill(Qt::black);
    ASSERT_TRUE(png.save(QString::fromStdString(dir.path() + "/hand.png"), "PNG"));
    // The script asks for hot spot (3, 20) in an 8 x 8 image, whose last row is 7, so the loaded
    // cursor reports (3, 7).
    auto lib = vxtest::CompileScript(dir.path(), "CURSOR 55 \"hand.png\", 3, 20\n");
    ASSERT_TRUE(lib);
    HCURSOR arrow = LoadCursorW(nullptr, IDC_ARROW);
    ASSERT_NE(arrow, nullptr);
    EXPECT_EQ(LoadCursorW(nullptr, IDC_ARROW), arrow);
    EXPECT_EQ(vx::CursorShape(arrow)->shape(), Qt::ArrowCursor);
    EXPECT_EQ(LoadCursorW(nullptr, 4711), nullptr);
    HCURSOR hand = LoadCursorW(lib.get(), 55);
    ASSERT_NE(hand, nullptr);
    EXPECT_EQ(vx::CursorShape(hand)->hotSpot(), QPoint(3, 7)); // kept inside the image
    EXPECT_EQ(LoadCursorW(lib.get(), 56), nullptr);

    UiCursorParent parent;
    parent.hand = hand;
    ASSERT_TRUE(parent.CreateEx(0, nullptr, u"p", WS_OVERLAPPEDWINDOW, CRect(0, 0, 200, 200), nullptr, 0));
    CWnd link, other;
    ASSERT_TRUE(link.Create(nullptr, nullptr, WS_CHILD | WS_VISIBLE, CRect(0, 0, 50, 20), &parent, 134));
    ASSERT_TRUE(other.Create(nullptr, nullptr, WS_CHILD | WS_VISIBLE, CRect(0, 30, 50, 50), &parent, 7));
    // Starts from a known cursor, so finding the hand afterwards shows that the parent's handler
    // set it.
    SetCursor(arrow);
    for (CWnd* w : {&link, &other}) {
        QMouseEvent move(QEvent::MouseMove, QPointF(5, 5), QPointF(5, 5), QPointF(5, 5), Qt::NoButton, Qt::NoButton,
                         Qt::NoModifier);
        QApplication::sendEvent(w->GetWidget(), &move);
    }
    // The parent is asked for each child the mouse is over, and sets the hand over the link.
    EXPECT_EQ(parent.asked, (std::vector<int>{134, 7}));
    EXPECT_EQ(link.GetWidget()->cursor().hotSpot(), QPoint(3, 7));
    // The later move over the other child got FALSE and set nothing, so the hand is still the
    // current cursor.
    EXPECT_EQ(GetCursor(), hand);
    // SetCursor returns the cursor it replaces.
    EXPECT_EQ(SetCursor(arrow), hand);

    EXPECT_EQ(vx::WaitCursorDepth(), 0);
    {
        CWaitCursor outer;
        {
            CWaitCursor inner;
            EXPECT_EQ(vx::WaitCursorDepth(), 2);
        }
        // The inner object has ended but the outer one still holds the wait cursor; only the last
        // one to go takes it off.
        ASSERT_NE(QApplication::overrideCursor(), nullptr);
        EXPECT_EQ(QApplication::overrideCursor()->shape(), Qt::WaitCursor);
    }
    EXPECT_EQ(vx::WaitCursorDepth(), 0);
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
    AfxEndWaitCursor(); // an unmatched end changes nothing
    EXPECT_EQ(vx::WaitCursorDepth(), 0);
    // The windows go while the parent and child objects, all on the stack, still exist.
    parent.DestroyWindow();
}

} // namespace
