// The file list's thumbnails over a real library and an editor on the editor's role socket
// that records what it is asked: the list fills with the kinds' icons at once, thumbnails
// come later for the items in view and are stored; with no editor nothing is asked or shown.
#include "listfixture.h"
#include "send_fixture.h"

#include "vx/archive/editorlink.h"
#include "vx/archive/preview.h"
#include "vx/archive/shelverview.h"
#include "vx/archive/thumbmaker.h"
#include "vx/ipc/runtime.h"
#include "vx/testing/privatesettings.h"
#include "vx/ui/frame.h"
#include "vx/ui/wnd.h"

#include <QtWidgets/QApplication>
#include <QtWidgets/QTreeWidget>

#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <functional>
#include <signal.h>
#include <thread>

namespace {

namespace fs = std::filesystem;
using vx::contents::FolderNode;
using Log = std::vector<std::string>;

static ::testing::Environment* const g_thumbSettings =
    ::testing::AddGlobalTestEnvironment(new vx::test::PrivateSettingsEnvironment);

class ThumbnailListTest : public vx::test::ListDocTest {
protected:
    void SetUp() override
    {
        ListDocTest::SetUp();
        Open();
        fs::create_directories(bin());
        fs::create_directories(run());
        fs::permissions(run(), fs::perms::owner_all);
        vx::ipc::SetRuntimeFolderForTests(run());
        // An installed editor that ends at once unless a test says otherwise; the recording
        // one holds the role when served.
        Editor("#!/bin/sh\nexit 3\n");
        SetEditorFolder(bin());
        SetEditorTimeouts(3000, 10000);
        wasInstalled_ = GetMainEditorLink().IsInstalled();
    }
    void TearDown() override
    {
        GetThumbnailMaker().Stop();
        server_.Stop();
        GetMainEditorLink().Disconnect();
        GetMainEditorLink().SetInstalled(wasInstalled_);
        EndStartedEditors();
        SetEditorFolder({});
        SetEditorTimeouts(30000, 120000);
        vx::ipc::SetRuntimeFolderForTests({});
        ListDocTest::TearDown();
    }
    std::string bin() const { return dir.path() + "/bin"; }
    std::string run() const { return dir.path() + "/run"; }
    void Editor(const std::string& script)
    {
        vx::test::WriteAll(bin() + "/VxDesigner", script);
        fs::permissions(bin() + "/VxDesigner", fs::perms::owner_all);
    }
    bool ServeEditor()
    {
        return server_.Start(vx::ipc::kEditorRole, [this](vx::ipc::Session&, vx::ipc::Request& request) {
            if (request.code == vx::ipc::kDesigner5Create) {
                vx::ipc::Reply reply;
                reply.status = vx::ipc::kStatusOk;
                return reply;
            }
            return vx::ipc::DispatchDesigner5(editor_, request);
        });
    }
    // n labels filed into a folder of their own, no thumbnail stored (the filing asks no editor).
    FolderNode* Labels(int n)
    {
        FolderNode* shop = doc->NewFolderNode(&doc->UnclassifiedRoot(), u"Shop");
        EXPECT_NE(shop, nullptr);
        for (int i = 0; i < n; ++i) {
            char name[32];
            std::snprintf(name, sizeof name, "label%02d.lbx", i);
            EXPECT_TRUE(doc->AddFile(File(name, "<label/>"), doc->GetFolderPath(shop), CString(), CString(), CString(),
                                     CString(), 0, false, nullptr, true, false, 0));
        }
        // From here the document reaches the editor as the program's does.
        vx::contents::SetShelverLinks({&GetEditorLink(), &converter, &printers, &app});
        GetMainEditorLink().SetInstalled(IsEditorInstalled());
        return shop;
    }
    CShelverView& Thumbnails(FolderNode* folder)
    {
        vx::CurrentProfile().WriteProfileInt(u"Layout Settings", u"TrnViewStyle", 0);
        CShelverView& list = MakeView(folder);
        EXPECT_EQ(list.GetStyle(), 0);
        return list;
    }
    CListCtrl& List() { return view->GetListCtrl(); }
    int Image(int item)
    {
        LVITEMW it{};
        it.mask = LVIF_IMAGE;
        it.iItem = item;
        EXPECT_TRUE(List().GetItem(&it));
        return it.iImage;
    }
    // Runs the window's events until the test holds, for seconds at most.
    static bool PumpUntil(const std::function<bool()>& done, double seconds = 10)
    {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
        while (!done()) {
            if (std::chrono::steady_clock::now() > deadline)
                return false;
            vx::PumpMessages();
            QApplication::processEvents();
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        vx::PumpMessages();
        return true;
    }
    bool Settled()
    {
        return PumpUntil([&] { return GetThumbnailMaker().Pending() == 0 && view->GetThumbnailsUnderWay() == 0; });
    }
    struct Stored {
        std::vector<BYTE> bitmap;
        bool dated = false;
    };
    // What the store holds for each file of the folder, by file path.
    std::map<std::u16string, Stored> StoredThumbnails(FolderNode* folder)
    {
        std::map<std::u16string, Stored> out;
        auto& c = doc->GetContentCtl();
        if (c.OpenFolder(doc->GetFolderPath(folder), false))
            for (c.MoveFirst(); !c.IsEOF(); c.MoveNext()) {
                Stored s;
                c.GetFieldBytes(vx::data::kContentsBitmap, s.bitmap);
                vx::data::Variant when;
                s.dated = c.GetFieldValue(vx::data::kContentsThumbnailTime, when) && when.vt() == VT_DATE;
                out[std::u16string(c.GetFieldText(vx::data::kContentsFilePath).View())] = s;
            }
        c.CloseRecordset();
        return out;
    }
    int Opened() const
    {
        int n = 0;
        for (const auto& line : editor_.Log())
            n += line.rfind("OpenDocument ", 0) == 0;
        return n;
    }

    vx::sendtest::RecordingEditor editor_;
    vx::ipc::RequestServer server_;
    bool wasInstalled_ = false;
};

TEST_F(ThumbnailListTest, TheListFillsWithTheKindsIconsBeforeAnyThumbnailIsMade)
{
    FolderNode* shop = Labels(40);
    ASSERT_TRUE(ServeEditor());
    Thumbnails(shop);
    // The fill itself asks nothing: every label shows the one icon of its kind.
    ASSERT_EQ(List().GetItemCount(), 40);
    EXPECT_EQ(editor_.Log(), Log{});
    const int icon = Image(0);
    EXPECT_GE(icon, 0);
    for (int i = 0; i < 40; ++i)
        EXPECT_EQ(Image(i), icon) << i;
    EXPECT_EQ(List().GetItemText(0, 0), u"");
}

TEST_F(ThumbnailListTest, ThumbnailsComeLaterForTheItemsInViewAndAreStored)
{
    FolderNode* shop = Labels(40);
    ASSERT_TRUE(ServeEditor());
    Thumbnails(shop);
    const int icon = Image(0);
    ASSERT_TRUE(Settled());
    const auto [first, last] = view->VisibleItems();
    ASSERT_EQ(first, 0);
    ASSERT_GE(last, 0);
    ASSERT_LT(last, 39) << "the test wants items out of view";
    // Each item in view was drawn by the editor once, at the list's size; none beyond.
    EXPECT_EQ(Opened(), last + 1);
    for (const auto& line : editor_.Log())
        if (line.rfind("GetImage", 0) == 0)
            EXPECT_EQ(line, "GetImage 0 96 96 96");
    for (int i = 0; i <= last; ++i)
        EXPECT_NE(Image(i), icon) << i;
    EXPECT_EQ(Image(39), icon);
    // Stored as the list stores them: a 96-pixel .bmp image and the time it was made.
    std::map<std::u16string, Stored> stored = StoredThumbnails(shop);
    int withPicture = 0;
    for (int i = 0; i < 40; ++i) {
        const Stored& s = stored[std::u16string(view->GetItemPath(i).View())];
        if (i > last) {
            EXPECT_TRUE(s.bitmap.empty()) << i;
            continue;
        }
        // A file header, a 40-byte header and 96 rows of 288 bytes, bottom up; the editor's
        // grey 2:1 picture centred on white.
        ASSERT_EQ(s.bitmap.size(), 14u + 40u + 96u * 288u) << i;
        BITMAPFILEHEADER fh{};
        BITMAPINFOHEADER ih{};
        std::memcpy(&fh, s.bitmap.data(), 14);
        std::memcpy(&ih, s.bitmap.data() + 14, 40);
        EXPECT_EQ(fh.bfType, 0x4D42);
        EXPECT_EQ(fh.bfSize, s.bitmap.size());
        EXPECT_EQ(fh.bfOffBits, 54u);
        EXPECT_EQ(ih.biWidth, 96);
        EXPECT_EQ(ih.biHeight, 96);
        EXPECT_EQ(ih.biBitCount, 24);
        EXPECT_EQ(ih.biCompression, 0u);
        const BYTE* rows = s.bitmap.data() + 54;
        EXPECT_EQ(rows[48 * 288 + 48 * 3], 0x7F) << "the middle is the picture";
        EXPECT_EQ(rows[95 * 288 + 48 * 3], 0xFF) << "the top row is the white around it";
        EXPECT_TRUE(s.dated) << i;
        ++withPicture;
    }
    EXPECT_EQ(withPicture, last + 1);

    // Scrolled to the end, the last items are made; a refill shows the stored ones unasked.
    List().EnsureVisible(39, FALSE);
    ASSERT_TRUE(PumpUntil([&] { return Image(39) != icon && view->GetThumbnailsUnderWay() == 0; }));
    const int asked = Opened();
    EXPECT_GT(asked, last + 1);
    view->RefreshItems(-1, false, true);
    ASSERT_TRUE(Settled());
    const auto shown = view->VisibleItems();
    ASSERT_GE(shown.first, 0);
    EXPECT_NE(Image(shown.first), icon) << shown.first << " " << shown.second;
    EXPECT_EQ(Opened(), asked);
}

TEST_F(ThumbnailListTest, WithoutAnEditorNothingIsAskedOrShownAndTheListIsWhole)
{
    FolderNode* shop = Labels(40);
    // No editor in the program folder.
    fs::remove(bin() + "/VxDesigner");
    ResetBoxes();
    Thumbnails(shop);
    const int icon = Image(0);
    ASSERT_TRUE(Settled());
    EXPECT_FALSE(GetThumbnailMaker().IsEditorUsable());
    ASSERT_EQ(List().GetItemCount(), 40);
    for (int i = 0; i < 40; ++i)
        EXPECT_EQ(Image(i), icon) << i;
    EXPECT_EQ(BoxTexts(), std::vector<CString>{});
    for (const auto& [path, s] : StoredThumbnails(shop))
        EXPECT_TRUE(s.bitmap.empty());
}

TEST_F(ThumbnailListTest, AnEditorThatEndsAtOnceIsStartedOnceAndNotWaitedFor)
{
    FolderNode* shop = Labels(40);
    // As without a printer: the editor starts and ends. The start time is far beyond the
    // case's bound, so only a start that is not waited for settles within it.
    const std::string starts = dir.path() + "/starts";
    Editor("#!/bin/sh\necho x >>'" + starts + "'\nexit 3\n");
    SetEditorTimeouts(120000, 10000);
    ResetBoxes();
    Thumbnails(shop);
    // The fill started nothing: the editor is started later, off the window's thread.
    EXPECT_FALSE(fs::exists(starts));
    const int icon = Image(0);
    ASSERT_TRUE(PumpUntil([&] { return GetThumbnailMaker().Pending() == 0 && view->GetThumbnailsUnderWay() == 0; }, 60));
    EXPECT_FALSE(GetThumbnailMaker().IsEditorUsable());
    EXPECT_EQ(vx::test::ReadAll(starts), "x\n");
    EXPECT_EQ(BoxTexts(), std::vector<CString>{});
    for (int i = 0; i < 40; ++i)
        EXPECT_EQ(Image(i), icon) << i;
    // Scrolling asks no more of it.
    List().EnsureVisible(39, FALSE);
    ASSERT_TRUE(Settled());
    EXPECT_EQ(vx::test::ReadAll(starts), "x\n");
}

TEST_F(ThumbnailListTest, TheEditorTheMakerStartedEndsWhenTheWorkStops)
{
    FolderNode* shop = Labels(3);
    // An editor that comes up but never takes its role, and a helper of its own.
    const std::string pidFile = dir.path() + "/editor.pid";
    Editor("#!/bin/sh\nsleep 300 &\necho $$ $! >'" + pidFile + "'\nwait\n");
    SetEditorTimeouts(120000, 10000);
    Thumbnails(shop);
    ASSERT_TRUE(PumpUntil([&] { return fs::exists(pidFile) && fs::file_size(pidFile) > 0; }));
    int editorPid = 0, helperPid = 0;
    {
        std::ifstream in(pidFile);
        ASSERT_TRUE(in >> editorPid >> helperPid);
    }
    EXPECT_EQ(::kill(editorPid, 0), 0);
    GetThumbnailMaker().Stop();
    // Ended with what it started; the reaper thread takes the editor at once.
    EXPECT_TRUE(PumpUntil([&] { return ::kill(editorPid, 0) != 0 && ::kill(helperPid, 0) != 0; }, 5));
}

TEST_F(ThumbnailListTest, ThePreviewOfALabelComesLaterWithoutTheWindowWaitingForIt)
{
    const CString label = File("shown.lbx", "<label/>");
    vx::contents::SetShelverLinks({&GetEditorLink(), &converter, &printers, &app});
    GetMainEditorLink().SetInstalled(true);
    ASSERT_TRUE(ServeEditor());
    auto* frame = new CFrameWnd;
    ASSERT_TRUE(frame->LoadFrame(IDR_PREVIEW_MENU));
    auto* preview = new CPreView;
    CCreateContext context;
    context.m_pCurrentDoc = doc.get();
    ASSERT_TRUE(preview->Create(nullptr, nullptr, WS_CHILD | WS_VISIBLE, CRect(0, 0, 400, 300), frame,
                                AFX_IDW_PANE_FIRST, &context));
    preview->OnInitialUpdate();
    preview->SetZoom(150, FALSE);
    ASSERT_TRUE(preview->SetFile(label, u"shown"));
    // Nothing is drawn while the pane is fed: the picture comes as the editor gives it.
    EXPECT_EQ(preview->GetPictureSize(), CSize(0, 0));
    EXPECT_TRUE(preview->IsThumbnailUnderWay());
    EXPECT_TRUE(PumpUntil([&] { return preview->GetPictureSize() != CSize(0, 0); }));
    // 150 percent: drawn to fit 144 pixels, the editor's 2:1 picture keeping its shape.
    EXPECT_EQ(preview->GetPictureSize(), CSize(144, 72));
    EXPECT_FALSE(preview->IsThumbnailUnderWay());
    const Log log = editor_.Log();
    EXPECT_NE(std::find(log.begin(), log.end(), "GetImage 0 96 144 144"), log.end());
    preview->DestroyWindow();
    frame->DestroyWindow();
}

} // namespace
