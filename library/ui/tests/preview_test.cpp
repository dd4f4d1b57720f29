// The preview pane in a frame over the library document: texts, thumbnails at the chosen size,
// the size kept in the profile, the messages, the menus and the reload message.
#include "paneprobe.h"

#include "vx/archive/preview.h"
#include "vx/archive/shelverapp.h"
#include "vx/base/codepage.h"
#include "vx/contents/shelverdoc.h"
#include "vx/ui/cmdui.h"
#include "vx/ui/frame.h"
#include "vx/ui/menu.h"

#include <QtGui/QImage>
#include <QtWidgets/QWidget>

#include <string>

namespace {

// Gives each test its own document and frame and at most one pane at a time. The document belongs
// to the fixture, while frame and pane are plain pointers that are disposed of through
// DestroyWindow.
class PreViewTest : public vx::test::ArchiveUiTest {
protected:
    void SetUp() override
    {
        vx::test::ArchiveUiTest::SetUp();
        doc_ = std::make_unique<CShelverDoc>();
        // A document normally deletes itself when its last view goes. Here the unique_ptr owns it
        // and must outlive several panes, so that has to be off or it would be deleted twice.
        doc_->m_bAutoDelete = FALSE;
        frame_ = new CFrameWnd;
        ASSERT_TRUE(frame_->LoadFrame(IDR_PREVIEW_MENU));
        frame_->MoveWindow(0, 0, 500, 400);
    }
    void TearDown() override
    {
        // The handler is removed first, then pane, frame and document go in that order, so that no
        // window outlives the document it shows.
        vx::SetPopupMenuHandler(nullptr);
        if (view_)
            view_->DestroyWindow();
        frame_->DestroyWindow();
        doc_.reset();
        vx::test::ArchiveUiTest::TearDown();
    }
    // A new pane, as the frame makes it: created over the document, then its first update.
    CPreView* MakeView()
    {
        // An earlier pane is destroyed before the new one takes the same parent and pane id, which
        // also lets its size reach the profile before the new pane reads it.
        if (view_)
            view_->DestroyWindow();
        view_ = new CPreView;
        CCreateContext context;
        context.m_pCurrentDoc = doc_.get();
        EXPECT_TRUE(view_->Create(nullptr, nullptr, WS_CHILD | WS_VISIBLE, CRect(0, 0, 400, 300), frame_,
                                  AFX_IDW_PANE_FIRST, &context));
        // The pane is created directly and not through a frame's own start-up, so the first update
        // has to be called by hand; it brings up the first message.
        view_->OnInitialUpdate();
        return view_;
    }
    // The pane goes, as at the program's end: the size reaches the profile.
    void DropView()
    {
        view_->DestroyWindow();
        view_ = nullptr;
    }
    // Writing an existing name again replaces the file's contents, which the reload test relies
    // on. The returned path is ready for SetFile.
    CString Write(const std::string& name, const std::string& bytes)
    {
        vx::test::WriteAll(dir_ / name, bytes);
        return CString(vx::FromUtf8(dir_ / name));
    }
    CString Picture(const std::string& name, int side, QRgb colour)
    {
        QImage image(side, side, QImage::Format_RGB32);
        image.fill(colour);
        EXPECT_TRUE(image.save(QString::fromStdString(dir_ / name), "PNG"));
        return CString(vx::FromUtf8(dir_ / name));
    }
    static int StoredSize()
    {
        // The default of -1 tells a size that was not stored from any real one.
        return int(vx::CurrentProfile().GetProfileIntW(u"Layout Settings", u"PreviewSize", -1));
    }
    // The pane's context menu as it would show: its items' ids and the checked size.
    struct Shown {
        std::vector<UINT> ids;
        UINT checked = 0;
    };
    // The handler stands in for the menu on screen: it notes what the menu holds and answers 0, so
    // no command is carried out.
    Shown ContextMenu()
    {
        Shown shown;
        vx::SetPopupMenuHandler([&](HMENU menu, UINT, POINT, HWND) -> UINT {
            CMenu* m = CMenu::FromHandle(menu);
            for (UINT i = 0; i < m->GetMenuItemCount(); ++i)
                shown.ids.push_back(m->GetMenuItemID(int(i)));
            // The sizes sit in a submenu, so they are not among the ids gathered from the top
            // level, but a search by command goes into submenus too. The loop needs the size ids
            // to be consecutive.
            for (UINT id = ID_PREVIEW_SIZE_50; id <= ID_PREVIEW_SIZE_200; ++id)
                if (GetMenuState(menu, id, MF_BYCOMMAND) & MF_CHECKED)
                    shown.checked = id;
            return 0;
        });
        view_->SendMessage(WM_CONTEXTMENU, WPARAM(view_->m_hWnd), MAKELPARAM(20, 20));
        vx::SetPopupMenuHandler(nullptr);
        return shown;
    }

    std::unique_ptr<CShelverDoc> doc_;
    CFrameWnd* frame_ = nullptr;
    CPreView* view_ = nullptr;
};

TEST_F(PreViewTest, ATextFileOfThreeHundredLinesShowsItsFirst256)
{
    std::string file, want;
    for (int i = 1; i <= 300; ++i) {
        file += "line " + std::to_string(i) + "\r\n";
        if (i <= 256)
            want += (i > 1 ? "\n" : "") + ("line " + std::to_string(i));
    }
    CPreView* view = MakeView();
    EXPECT_TRUE(view->SetFile(Write("long.txt", file), u"long"));
    EXPECT_EQ(view->GetTextContents(), CString(vx::FromUtf8(want)));
    CRect client;
    view->GetClientRect(&client);
    EXPECT_EQ(view->GetTotalSize(), CSize(client.Width(), client.Height())) << "text scrolls in the client size";
}

TEST_F(PreViewTest, LinesJoinWithoutTheirEndsAndAnEndlessLineIsCut)
{
    // A single line end at the close of the file adds no empty line, but a second one does:
    // "a\n\n" is the lines "a" and "", joined as "a\n". A lone "\r" at the end is dropped like the
    // one in "\r\n".
    const std::pair<std::string, std::string> cases[] = {
        {"a\nb\n", "a\nb"}, {"a\r\n\r\nb", "a\n\nb"}, {"\nb", "\nb"}, {"a\n\n", "a\n"}, {"x\r", "x"}};
    CPreView* view = MakeView();
    for (const auto& [bytes, text] : cases) {
        EXPECT_TRUE(view->SetFile(Write("c.txt", bytes), u"c"));
        EXPECT_EQ(view->GetTextContents(), CString(vx::FromUtf8(text))) << bytes;
    }
    // 3 << 20 is 3,145,728 bytes without a line end; the pane keeps the first 1,048,576
    // characters.
    EXPECT_TRUE(view->SetFile(Write("endless.txt", std::string(3 << 20, 'x')), u"e"));
    EXPECT_EQ(view->GetTextContents().GetLength(), 1 << 20);
}

TEST_F(PreViewTest, TextIsReadAsUtf8OrInTheAnsiCodePage)
{
    CPreView* view = MakeView();
    EXPECT_TRUE(view->SetFile(Write("utf8.txt", "\xEF\xBB\xBF\xC3\xA1rv\xC3\xADzt\xC5\xB1r\xC5\x91"), u"u"));
    // The expected text starts with "á", so the three bytes of the byte order mark must not show
    // up as a character.
    EXPECT_EQ(view->GetTextContents(), CString(u"árvíztűrő"));
    // 0xFB is "ű" in code page 1250.
    EXPECT_TRUE(view->SetFile(Write("ansi.TXT", "t\xFBr\xF5"), u"a"));
    // Without the mark the bytes are taken in the code page, where 0xF5 is "ő". The uppercase
    // ending still counts as a text file.
    EXPECT_EQ(view->GetTextContents(), CString(u"tűrő"));
}

TEST_F(PreViewTest, KindsWithoutAPreviewAndUnreadableTextLeaveThePane)
{
    CPreView* view = MakeView();
    ASSERT_TRUE(view->SetFile(Write("a.txt", "kept"), u"a"));
    // The last name has a text ending but no file behind it. A refusal by kind and a failed read
    // must look the same: false, with the earlier text still there.
    for (const char* name : {"b.csv", "c.HTML", "d.htm", "e.tdx", "f.tq3", "g.msq", "noextension", "missing.txt"}) {
        EXPECT_FALSE(view->SetFile(CString(vx::FromUtf8(dir_ / name)), u"x")) << name;
        EXPECT_EQ(view->GetTextContents(), CString(u"kept")) << name;
    }
    EXPECT_FALSE(view->SetFile(CString(), CString()));
    EXPECT_TRUE(view->GetTextContents().IsEmpty()) << "an empty path clears the pane";
    EXPECT_EQ(view->GetPictureSize(), CSize(0, 0));
}

TEST_F(PreViewTest, At150PercentThumbnailsAre144PixelsAndARestartKeepsTheSize)
{
    const CString png = Picture("p.png", 96, qRgb(200, 0, 0));
    CPreView* view = MakeView();
    // With nothing stored yet, a new pane starts at 100 percent, where the picture keeps its 96
    // pixels.
    EXPECT_EQ(view->GetZoom(), 100);
    ASSERT_TRUE(view->SetFile(png, u"p"));
    EXPECT_EQ(view->GetPictureSize(), CSize(96, 96));
    EXPECT_EQ(view->GetTotalSize(), CSize(96, 96));
    // TRUE makes the pane load its file again at the new size: 96 * 150 / 100 = 144.
    view->SetZoom(150, TRUE);
    EXPECT_EQ(view->GetPictureSize(), CSize(144, 144));
    EXPECT_EQ(ContextMenu().checked, 20084u);
    // The size is written when the pane is destroyed, so this has to come before the profile is
    // read.
    DropView();
    EXPECT_EQ(StoredSize(), 150);

    view = MakeView();
    EXPECT_EQ(view->GetZoom(), 150);
    EXPECT_EQ(ContextMenu().checked, 20084u);
    ASSERT_TRUE(view->SetFile(png, u"p"));
    EXPECT_EQ(view->GetPictureSize(), CSize(144, 144));
    // The picture is drawn unscaled at the top left.
    QImage shown = view->GetWidget()->grab().toImage();
    // With a side of 144 the pixel at 140 lies inside the picture and the one at 150 outside it.
    EXPECT_EQ(shown.pixel(140, 140), qRgb(200, 0, 0));
    EXPECT_NE(shown.pixel(150, 150), qRgb(200, 0, 0));
}

TEST_F(PreViewTest, EachSizeMarksItsCommandAndAnyOtherMarks200)
{
    const std::pair<int, UINT> cases[] = {{50, 20080}, {75, 20081}, {100, 20082}, {125, 20083},
                                          {150, 20084}, {200, 20085}, {60, 20085}};
    CPreView* view = MakeView();
    for (auto [size, command] : cases) {
        // No file is set, so there is nothing to load again and FALSE is enough. 60 has no command
        // of its own and falls to the mark of 200.
        view->SetZoom(size, FALSE);
        EXPECT_EQ(ContextMenu().checked, command) << size;
    }
    // A stored size of 60 comes back as 60, one out of all reason as 100.
    DropView();
    EXPECT_EQ(StoredSize(), 60);
    EXPECT_EQ(MakeView()->GetZoom(), 60);
    DropView();
    // This must follow DropView, because a pane that goes writes its own size and would replace
    // the value.
    vx::CurrentProfile().WriteProfileInt(u"Layout Settings", u"PreviewSize", 5000000);
    EXPECT_EQ(MakeView()->GetZoom(), 100);
}

TEST_F(PreViewTest, TheMainMenuFollowsTheSizeAndTheTransferViewLacksTwoEntries)
{
    CShelverApp app;
    // The key and the name are set again now that an application object exists, so the profile in
    // use at this point still has the test's settings.
    vx::CurrentProfile().SetRegistryKey(u"Quillon");
    vx::CurrentProfile().SetProfileName(u"Vellix Library\\2.1");
    app.m_pMainWnd = frame_;
    app.ViewMode = VX_VIEW_LIBRARY;
    CPreView* view = MakeView();
    view->SetZoom(125, FALSE);
    EXPECT_TRUE(GetMenuState(frame_->GetMenu()->m_hMenu, 20083, MF_BYCOMMAND) & MF_CHECKED);
    EXPECT_FALSE(GetMenuState(frame_->GetMenu()->m_hMenu, 20082, MF_BYCOMMAND) & MF_CHECKED);
    const Shown library = ContextMenu();
    ASSERT_EQ(library.ids.size(), 5u);
    EXPECT_EQ(library.ids[1], 10102u);
    // The same pane is asked again after the mode changes, so the menu is built from the mode at
    // the time it opens: five entries shrink to three, and the size mark stays.
    app.ViewMode = VX_VIEW_TRANSFER;
    const Shown transfer = ContextMenu();
    ASSERT_EQ(transfer.ids.size(), 3u);
    EXPECT_EQ(transfer.ids[0], 20032u);
    EXPECT_EQ(transfer.ids[1], 20015u);
    EXPECT_EQ(transfer.checked, 20083u);
    // The frame outlives the local application object and is destroyed in TearDown, so the pointer
    // to it is taken back here; the pane goes while the application still exists.
    app.m_pMainWnd = nullptr;
    DropView();
}

TEST_F(PreViewTest, MessagesShowWhenThereIsNothingElse)
{
    CPreView* view = MakeView();
    EXPECT_EQ(view->GetMessageText(), Text(IDS_PREVIEW_NOTHING)) << "the first update shows message 1";
    const std::pair<int, UINT> cases[] = {{1, IDS_PREVIEW_NOTHING}, {2, IDS_PREVIEW_SEVERAL}, {3, IDS_PREVIEW_NONE}};
    for (auto [type, id] : cases) {
        EXPECT_TRUE(view->SetMessage(type));
        EXPECT_EQ(view->GetMessageText(), Text(id));
        EXPECT_FALSE(view->GetMessageText().IsEmpty());
    }
    // An unknown type is refused and also empties the text, so the last message does not stay on.
    EXPECT_FALSE(view->SetMessage(4));
    EXPECT_TRUE(view->GetMessageText().IsEmpty());
    view->SetMessage(2);
    view->ClearMessage();
    EXPECT_TRUE(view->GetMessageText().IsEmpty());

    // The message is drawn where the text would be; a blank pane has no dark pixels.
    auto inked = [&] {
        // Counts the pixels darker than middle grey in the top left 200 by 40, so the check
        // depends neither on the font nor on the wording.
        const QImage shown = view->GetWidget()->grab().toImage();
        int n = 0;
        for (int y = 0; y < 40; ++y)
            for (int x = 0; x < 200; ++x)
                n += qGray(shown.pixel(x, y)) < 128;
        return n;
    };
    EXPECT_EQ(inked(), 0);
    view->SetMessage(1);
    EXPECT_GT(inked(), 0);
}

TEST_F(PreViewTest, TheReloadMessageShowsTheFileAgain)
{
    CPreView* view = MakeView();
    const CString path = Write("r.txt", "first");
    ASSERT_TRUE(view->SetFile(path, u"r"));
    Write("r.txt", "second");
    // The pane remembers its path and reads the file again on this message, without being given
    // the path anew. A size change with TRUE below does the same.
    EXPECT_EQ(view->SendMessage(WM_VX_PREVIEW_RELOAD), 0);
    EXPECT_EQ(view->GetTextContents(), CString(u"second"));
    Write("r.txt", "third");
    view->SetZoom(75, TRUE);
    EXPECT_EQ(view->GetTextContents(), CString(u"third"));
}

TEST_F(PreViewTest, DragsOverThePaneAreRefused)
{
    CPreView* view = MakeView();
    EXPECT_EQ(COleDropTarget::FromWindow(view) != nullptr, true) << "registered at creation";
    // The data object is null, so the answer has to be given without looking at what is dragged.
    EXPECT_EQ(view->OnDragEnter(nullptr, 0, CPoint(5, 5)), DROPEFFECT_NONE);
    EXPECT_EQ(view->OnDragOver(nullptr, 0, CPoint(6, 6)), DROPEFFECT_NONE);
}

TEST_F(PreViewTest, PropertiesAreEnabledWithAPictureOrAPath)
{
    struct Probe : CCmdUI {
        // The start value is neither TRUE nor FALSE, so a handler that does not call Enable fails
        // the EXPECT_FALSE checks.
        BOOL enabled = -1;
        void Enable(BOOL on) override { enabled = on; }
    };
    CPreView* view = MakeView();
    auto state = [&] {
        Probe p;
        p.m_nID = 20032;
        view->OnUpdateProperties(&p);
        return p.enabled;
    };
    EXPECT_FALSE(state());
    view->SetFile(CString(vx::FromUtf8(dir_ / "x.csv")), u"x");
    EXPECT_TRUE(state()) << "a path is set, though nothing is shown";
    view->SetFile(CString(), CString());
    EXPECT_FALSE(state());
}

} // namespace
