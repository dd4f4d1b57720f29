// The view's smaller commands through messages and state: the lock switch, the field panel,
// favourites, the frame-picture message, the media query and its answer, change image with
// undo and redo, and the tape-length tip of the sheet-end drag.
#include "printenv.h"
#include "viewkit.h"

#include "vx/base/registry.h"
#include "vx/document/layoutpage.h"
#include "vx/document/libreg.h"
#include "vx/document/undo.h"
#include "vx/document/unitconv.h"
#include "vx/document/vedoc.h"
#include "vx/document/vxdoc.h"
#include "vx/document/vxobj.h"
#include "vx/objects/bitmapobj.h"
#include "vx/objects/gallery.h"
#include "vx/objects/rectobj.h"
#include "vx/objects/tableobj.h"
#include "vx/text/textdraw.h"
#include "vx/textobj/textobj.h"
#include "vx/ui/capture.h"
#include "vx/ui/cmdui.h"
#include "vx/ui/msgbox.h"
#include "vx/ui/propsheet.h"
#include "vx/ui/res.h"
#include "vx/ui/wnd.h"
#include "vx/view/mediamonitor.h"
#include "vx/view/tool.h"
#include "vx/view/viewhandlers.h"
#include "vx/view/vxview.h"

#include <gtest/gtest.h>

#include <QtGui/QColor>
#include <QtGui/QImage>
#include <QtGui/QMouseEvent>
#include <QtTest/QTest>
#include <QtWidgets/QApplication>
#include <QtWidgets/QWidget>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace {

// What the view tells the bars and the side bar.
class BarsRecorder : public viewtest::QuietFrame {
public:
    BOOL PostToPropertyBars(UINT m, WPARAM w, LPARAM l) override
    {
        bars.push_back({m, w, l});
        return TRUE;
    }
    BOOL PostToObjectDock(UINT m, WPARAM w, LPARAM l) override
    {
        dock.push_back({m, w, l});
        return TRUE;
    }
    // Equality is defaulted over all three fields, so comparing a recorded post with a literal
    // checks the message and both parameters at once.
    struct Post {
        UINT message;
        WPARAM w;
        LPARAM l;
        bool operator==(const Post&) const = default;
    };
    // Posts in order of arrival. Selecting objects also posts here, so a test that counts a
    // command's own posts clears the vector after selecting and before the command.
    std::vector<Post> bars, dock;
};

// Hands the worker's thread message to the view, as the application does.
class ForwardingApp : public CWinApp {
public:
    using CWinApp::CWinApp;
    // A thread message carries no window, hence the test for a null hwnd. The result goes to the
    // view synchronously and TRUE marks it as handled; other messages, and results arriving while
    // view is null, take the base class's path.
    BOOL PreTranslateMessage(MSG* msg) override
    {
        if (msg->hwnd == nullptr && msg->message == VX_WM_MEDIA_RESULT && view) {
            view->SendMessage(VX_WM_MEDIA_RESULT, msg->wParam, msg->lParam);
            return TRUE;
        }
        return CWinApp::PreTranslateMessage(msg);
    }
    // Not owned. SetUp sets it once the view exists and TearDown clears it before the view is
    // destroyed, so a late result can't reach a dead window.
    CWnd* view = nullptr;
};

// A side bar folder for favourites (folder kind 3).
class Library : public IVxLabelLibrary {
public:
    explicit Library(CString folder) : m_folder(std::move(folder)) {}
    bool IsAvailable() override { return true; }
    CString GetNewContentsFolder() override { return m_folder; }
    bool FindRecordByPath(LPCTSTR) override { return false; }
    BOOL AddLabelToLibrary(LPCTSTR, int, LPCTSTR, LPCTSTR, LPCTSTR, LPCTSTR, double, int, CBitmap*) override
    {
        return FALSE;
    }
    void NotifyLibraryChanged() override {}
    CString GetLibraryProgramPath() override { return CString(); }
    // A folder kind other than 3 gets an empty string, so a command that asked for the wrong kind
    // would leave nothing in the folder the test looks at.
    CString GetKnownFolder(int kind) override { return kind == 3 ? m_folder : CString(); }
    CString m_folder;
};

// The media library's double: always the 62 x 29 mm label.
int AcceptPrinter(const char*) { return 1; }
// Fills in only the media's material, length and width and leaves the two int outputs unwritten.
// The size has to agree with the label PrinterWithTape gives the printer, or the answer would not
// lead to tape 0x112.
int Answer62x29(int*, int*, unsigned char* material, unsigned char* length, unsigned char* width)
{
    *material = 0;
    *length = 29;
    *width = 62;
    return 1;
}

class TestView : public viewtest::WindowedView {
public:
    explicit TestView(CVxDoc* doc) : WindowedView(doc)
    {
        m_bActive = TRUE;
        m_bUntouched = FALSE;
    }
};

// Gives each test an application, a document with a 2880 x 2160 sheet and a view on it. Tests act
// through Command and Update, then read the outcome from Steps, Order, Boxes, Tape and the posts
// kept in frame.
class ViewHandlers : public ::testing::Test {
protected:
    // The application comes first, then the document, then the view that is built on it.
    // m_bAutoDelete is off because the unique_ptr owns the document; if it also deleted itself
    // along with its last view, it would be freed twice.
    void SetUp() override
    {
        // A fatal assertion inside a helper only leaves the helper. The wrapper makes SetUp stop
        // as well, before anything is built on a failed start.
        ASSERT_NO_FATAL_FAILURE(viewtest::StartTools(tmp, app, u"VxRestCmdTest"));
        doc = std::make_unique<CVeDoc>();
        doc->m_bAutoDelete = FALSE;
        viewtest::FixSheet(*doc, 2880, 2160);
        view = std::make_unique<TestView>(doc.get());
        view->SetZoom(750);
        app->view = view.get();
        // What making the document said (no printer of the family here) is not the tests'.
        boxesBefore = vx::MessageBoxRecord().size();
    }
    // The order matters. The worker is waited for first, then the queue is pumped, so an
    // outstanding answer is delivered while the view still lives. The hooks and the media library
    // are process-wide and would otherwise carry over into the next test. The sheet lets go of the
    // printer, which is a member of this fixture, before the document goes. View, document and
    // application are then destroyed in the reverse order of their making.
    void TearDown() override
    {
        vx::WaitForMediaQuery();
        vx::PumpMessages();
        ReleaseCapture();
        vx::DestroyTapeLengthTip();
        vx::SetGallerySheetRunner(nullptr);
        vx::SetPictureFileDialog(nullptr);
        vx::SetLabelLibrary(nullptr);
        GetMediaMonitor().UseLibrary(nullptr);
        doc->GetActivePage()->m_sheet.SetPrinter(nullptr);
        app->view = nullptr;
        view.reset();
        doc.reset();
        app.reset();
    }
    // Makes a plain rectangle unless another type is named. Tests rely on this leaving no undo
    // step: several add objects and later expect Steps() to be 0.
    template <class T = CRectObj>
    T* Add(const RECT& r)
    {
        return viewtest::AddObject<T>(*doc, r);
    }
    void SelectOnly(std::initializer_list<CVxObj*> objs) { viewtest::SelectOnly(*view, objs); }
    // SendMessage returns after the handler has run, so the outcome can be checked on the next
    // line. Work given to the media worker is the exception and needs waiting and pumping.
    void Command(UINT id) { view->SendMessage(WM_COMMAND, id, 0); }
    CUndoManager* Undo() const { return GetActiveUndoManager(doc.get()); }
    int Steps() const { return Undo()->GetStepCount(); }
    // The defaults stand for a handler that said nothing: a command whose update never calls
    // Enable reads as disabled, and a check of -1 means SetCheck was not called.
    struct State {
        BOOL enabled = FALSE;
        int check = -1;
    };
    // The command's update through the view's own routing.
    State Update(UINT id)
    {
        // The probe only writes into state, so no real menu or button is needed. Both its state
        // pointer and m_nID must be set before it is routed.
        struct Probe : CCmdUI {
            State* state = nullptr;
            void Enable(BOOL on) override { state->enabled = on; }
            void SetCheck(int check) override { state->check = check; }
        } probe;
        State state;
        probe.state = &state;
        probe.m_nID = id;
        view->OnCmdMsg(id, CN_UPDATE_COMMAND_UI, &probe, nullptr);
        return state;
    }
    std::vector<CVxObj*> Order() const { return viewtest::ObjectOrder(*doc); }
    // The record also holds what was said during SetUp. Starting at boxesBefore leaves that out,
    // so the count begins at zero for the test body.
    std::vector<CString> Boxes() const
    {
        std::vector<CString> out;
        const auto record = vx::MessageBoxRecord();
        for (size_t i = boxesBefore; i < record.size(); ++i)
            out.push_back(record[i].text);
        return out;
    }
    // The sheet's printer knows the 62 x 29 mm label as tape 0x112; the sheet holds 0x101.
    void PrinterWithTape()
    {
        // The sheet starts at 0x101 so that an answer of 0x112 is a visible change. The two
        // functions go into api before the monitor is given it, and the printer is bound last.
        // Because the final check is a fatal assertion inside a helper, callers wrap the call in
        // ASSERT_NO_FATAL_FAILURE.
        vx::CurrentTool() = 0;
        CVXPrinterAccess::DieCut62x29(printer);
        doc->GetActivePage()->m_sheet.SetPrinter(&printer);
        doc->GetActivePage()->m_sheet.m_format = 0x101;
        api.InitializeEx = AcceptPrinter;
        api.GetVXInfoOnTime = Answer62x29;
        GetMediaMonitor().UseLibrary(&api);
        ASSERT_TRUE(GetMediaMonitor().BindPrinter(u"tape", FALSE));
    }
    DWORD Tape() const { return doc->GetActivePage()->m_sheet.m_format; }

    vx::test::TempDir tmp;
    BarsRecorder frame;
    std::unique_ptr<ForwardingApp> app;
    std::unique_ptr<CVeDoc> doc;
    std::unique_ptr<TestView> view;
    // The sheet and the media monitor are given the addresses of printer and api, so both are
    // fixture members and not locals of PrinterWithTape.
    CVXPrinter printer;
    VxMediaWatchApi api;
    size_t boxesBefore = 0;
};

// ---- lock, field panel, favourites, the frame-picture message --------------------------------

TEST_F(ViewHandlers, LockInvertsEachSelectedObjectAndChecksByTheFirst)
{
    CRectObj* open = Add(CRect(0, 0, 100, 100));
    CRectObj* locked = Add(CRect(200, 0, 300, 100));
    // The two objects start with opposite text locks. A command that set both alike would be
    // caught by one of the two checks after it.
    locked->m_lock |= VX_LOCK_TEXT;
    // Nothing selected: disabled, nothing changes, the side bar hears nothing.
    EXPECT_FALSE(Update(VX_ID_TOGGLE_LOCK).enabled);
    Command(VX_ID_TOGGLE_LOCK);
    EXPECT_TRUE(frame.dock.empty());

    SelectOnly({open, locked});
    frame.dock.clear(); // the selection's own notice is not the command's
    State s = Update(VX_ID_TOGGLE_LOCK);
    EXPECT_TRUE(s.enabled);
    // The check follows the first selected object, which is open, even though the second one is
    // locked. After the command the first is locked, and the check becomes 1.
    EXPECT_EQ(s.check, 0);
    Command(VX_ID_TOGGLE_LOCK);
    // Each one turns over on its own: not all set alike.
    EXPECT_EQ(open->m_lock & VX_LOCK_TEXT, VX_LOCK_TEXT);
    EXPECT_EQ(locked->m_lock & VX_LOCK_TEXT, 0u);
    // The other switches stay.
    EXPECT_EQ(open->m_lock & VX_LOCK_STYLE, VX_LOCK_STYLE);
    EXPECT_EQ(Update(VX_ID_TOGGLE_LOCK).check, 1);
    // One reload for the whole command, not one per object.
    ASSERT_EQ(frame.dock.size(), 1u);
    EXPECT_EQ(frame.dock[0], (BarsRecorder::Post{VXM_SIDEBAR_RELOAD, 1, 0}));
    // The lock changed on two objects, yet the switch leaves nothing to undo.
    EXPECT_EQ(Steps(), 0);
}

TEST_F(ViewHandlers, FieldPanelAsksTheBarsForIt)
{
    Command(VX_ID_FIELD_PANEL);
    ASSERT_EQ(frame.bars.size(), 1u);
    EXPECT_EQ(frame.bars[0], (BarsRecorder::Post{PBM_DATABASE, 2, 1}));
}

TEST_F(ViewHandlers, FavouritesWriteTheSelectionIntoTheSideBarFolder)
{
    const std::filesystem::path folder = tmp / "favourites";
    std::filesystem::create_directories(folder);
    Library library(CString(folder.u16string().c_str()));
    vx::SetLabelLibrary(&library);
    CRectObj* obj = Add(CRect(0, 0, 400, 300));
    EXPECT_FALSE(Update(VX_ID_ADD_FAVOURITES).enabled);
    // Sent although the update says disabled: with nothing selected no file may appear.
    Command(VX_ID_ADD_FAVOURITES);
    EXPECT_TRUE(std::filesystem::is_empty(folder));

    SelectOnly({obj});
    // Cleared after the object was added and selected, so that a modified flag at the end could
    // only come from the command itself.
    doc->SetModifiedFlag(FALSE);
    EXPECT_TRUE(Update(VX_ID_ADD_FAVOURITES).enabled);
    Command(VX_ID_ADD_FAVOURITES);
    std::vector<std::filesystem::path> written;
    for (const auto& e : std::filesystem::directory_iterator(folder))
        written.push_back(e.path());
    // One file for the selection, with the label extension and some content. Its name is not
    // checked.
    ASSERT_EQ(written.size(), 1u);
    EXPECT_EQ(written[0].extension(), ".lbp");
    EXPECT_GT(std::filesystem::file_size(written[0]), 0u);
    // Storing favourites changes nothing of the label.
    EXPECT_EQ(Steps(), 0);
    EXPECT_FALSE(doc->IsModified());
}

TEST_F(ViewHandlers, FramePictureMessageOnlyWhileTheViewIsVisible)
{
    // The view has not been shown yet, so the first command stays silent; the same command after
    // ShowWindow gives exactly one box.
    Command(VX_ID_FRAME_PICTURE_REFUSED);
    EXPECT_TRUE(Boxes().empty());
    view->ShowWindow(SW_SHOW);
    Command(VX_ID_FRAME_PICTURE_REFUSED);
    ASSERT_EQ(Boxes().size(), 1u);
    EXPECT_EQ(Boxes()[0], vx::LoadStringOrEmpty(VX_IDS_FRAME_PICTURE_REFUSED));
    // Looks for a piece of the real wording. Without it, a missing resource string could pass the
    // comparison above as empty against empty.
    EXPECT_NE(Boxes()[0].Find(u"böngész"), -1);
}

TEST_F(ViewHandlers, PostalConversionNeedsItsLibrary)
{
    // This system has no postal-code library: the lookup is never asked and nothing changes.
    ASSERT_FALSE(CVxView::IsConversionAvailable(VX_ID_POSTAL_CONVERT));
    // The lookup counts its calls and would overwrite the text, so a call shows up both in asked
    // and in the text read back.
    int asked = 0;
    vx::viewcmd::SetPostalLookup([&](CString& text) {
        ++asked;
        text = u"changed";
        return true;
    });
    auto* text = Add<CTextObj>(CRect(0, 0, 1000, 500));
    text->SetText(u"1234567", 0);
    SelectOnly({text});
    EXPECT_FALSE(Update(VX_ID_POSTAL_CONVERT).enabled);
    Command(VX_ID_POSTAL_CONVERT);
    // The lookup captures a local of this test and TearDown does not reset it, so it has to be
    // removed here. The same holds for the address test below.
    vx::viewcmd::SetPostalLookup(nullptr);
    EXPECT_EQ(asked, 0);
    CString now;
    text->GetText(now, 0);
    EXPECT_EQ(now, CString(u"1234567"));
    EXPECT_EQ(Steps(), 0);
}

TEST_F(ViewHandlers, AddressTextNeedsThePostalLibrary)
{
    // No postal-code library here: the command is disabled by its own update, and neither it
    // nor the side bar's insert of its kind asks the lookup, makes an object or leaves a step.
    ASSERT_FALSE(CVxView::IsConversionAvailable(VX_ID_POSTAL_CONVERT));
    int asked = 0;
    vx::viewcmd::SetPostalLookup([&](CString& text) {
        ++asked;
        text = u"1051 Budapest";
        return true;
    });
    // Unlike the State of Update, this probe starts at -1. A result of 0 therefore proves that the
    // handler called Enable(FALSE), and was not merely silent.
    struct Probe : CCmdUI {
        int enabled = -1;
        void Enable(BOOL on) override { enabled = on ? 1 : 0; }
    } probe;
    probe.m_nID = VX_ID_INSERT_ADDRESS;
    EXPECT_TRUE(view->OnCmdMsg(VX_ID_INSERT_ADDRESS, CN_UPDATE_COMMAND_UI, &probe, nullptr));
    EXPECT_EQ(probe.enabled, 0);
    // A tool is chosen beforehand so that the check at the end can show that neither way of
    // inserting switched it.
    vx::CurrentTool() = VX_TOOL_RECT;
    Command(VX_ID_INSERT_ADDRESS);
    view->SendMessage(0x46E, VX_ID_INSERT_ADDRESS, 0);
    EXPECT_TRUE(Order().empty());
    // With a text edited in place its selection stays as it was.
    auto* text = Add<CTextObj>(CRect(0, 0, 1000, 500));
    text->SetText(u"1051", 0);
    // Stands in for editing in place: the view's text selection points at the object and covers
    // characters 0 to 4, the whole of "1051". An insert that went through would replace just that.
    // The pointer is taken back after the command.
    view->m_selectText.m_pTextObj = text;
    text->m_selStart = 0;
    text->m_selEnd = 4;
    Command(VX_ID_INSERT_ADDRESS);
    view->m_selectText.m_pTextObj = nullptr;
    vx::viewcmd::SetPostalLookup(nullptr);
    EXPECT_EQ(asked, 0);
    CString now;
    text->GetText(now, 0);
    EXPECT_EQ(now, CString(u"1051"));
    // The one object is the text added above; the commands made none.
    EXPECT_EQ(Order().size(), 1u);
    EXPECT_EQ(vx::CurrentTool(), VX_TOOL_RECT);
    EXPECT_EQ(Steps(), 0);
}

// ---- the media query ---------------------------------------------------------------------------

TEST_F(ViewHandlers, MediaAnswerChangesTheTapeInOneUndoStep)
{
    ASSERT_NO_FATAL_FAILURE(PrinterWithTape());
    // The cases run in order on one document, so steps and boxes are running totals. The first
    // answer, 0 with message, adds the only box; the second, 0 without, is silent. The third turns
    // 0x101 into 0x112 and adds the only step. The fourth finds 0x112 already there and adds
    // neither.
    struct Case {
        WPARAM tape;
        LPARAM command;
        DWORD after;
        int steps;
        size_t boxes;
    } cases[] = {
        // No tape from the query with message: it says so; the sheet stays.
        {0, VX_ID_MEDIA_QUERY_MESSAGE, 0x101, 0, 1},
        {0, VX_ID_MEDIA_QUERY, 0x101, 0, 1},
        {0x112, VX_ID_MEDIA_QUERY, 0x112, 1, 1},
        // The tape the sheet already holds changes nothing.
        {0x112, VX_ID_MEDIA_QUERY_MESSAGE, 0x112, 1, 1},
    };
    for (const Case& c : cases) {
        view->SendMessage(VX_WM_MEDIA_RESULT, c.tape, c.command);
        EXPECT_EQ(Tape(), c.after) << c.tape << " " << c.command;
        EXPECT_EQ(Steps(), c.steps) << c.tape << " " << c.command;
        EXPECT_EQ(Boxes().size(), c.boxes) << c.tape << " " << c.command;
    }
    EXPECT_EQ(Undo()->GetCurrentActionCode(), 416);
    Undo()->Undo(1);
    EXPECT_EQ(Tape(), 0x101u);
    Undo()->Redo(1);
    EXPECT_EQ(Tape(), 0x112u);
}

TEST_F(ViewHandlers, MediaQueryCommandsReachTheSheet)
{
    ASSERT_NO_FATAL_FAILURE(PrinterWithTape());
    // On this thread: at once.
    Command(VX_ID_MEDIA_QUERY_NOW);
    // The library double reports 62 x 29, the printer knows that label as 0x112, and the sheet
    // takes it over before the command returns.
    EXPECT_EQ(Tape(), 0x112u);
    EXPECT_EQ(Steps(), 1);

    // Through the worker: the answer comes back as a thread message the application hands on.
    doc->GetActivePage()->m_sheet.m_format = 0x101;
    // The format was put back by direct assignment, which records no step. The worker's answer is
    // therefore the second step, not the third.
    Command(VX_ID_MEDIA_QUERY);
    vx::WaitForMediaQuery();
    // The worker has finished, but its answer is still waiting in this thread's queue. The sheet
    // changes only when PumpMessages lets ForwardingApp pass it to the view.
    EXPECT_EQ(Tape(), 0x101u);
    vx::PumpMessages();
    EXPECT_EQ(Tape(), 0x112u);
    EXPECT_EQ(Steps(), 2);
    EXPECT_TRUE(Boxes().empty());
}

// ---- change image --------------------------------------------------------------------------------

// A picture file of one colour.
std::filesystem::path WritePicture(const std::filesystem::path& dir, const char* name, QColor colour)
{
    // Both pictures have the same size and format, so a difference between the stored images comes
    // from the colour.
    QImage image(8, 6, QImage::Format_RGB32);
    image.fill(colour);
    const std::filesystem::path path = dir / name;
    // EXPECT and not ASSERT, because gtest's fatal assertions can't be used in a function that
    // returns a value.
    EXPECT_TRUE(image.save(QString::fromStdString(path.string()), "PNG"));
    return path;
}

std::filesystem::path g_chosen;
CString ChosenPicture() { return CString(g_chosen.u16string().c_str()); }

TEST_F(ViewHandlers, ChangeImageFromAFileIsOneUndoableStep)
{
    const auto red = WritePicture(tmp.path(), "red.png", Qt::red);
    const auto blue = WritePicture(tmp.path(), "blue.png", Qt::blue);
    auto* picture = Add<CBitmapObj>(CRect(100, 100, 900, 700));
    ASSERT_TRUE(picture->LoadFromFile(CString(red.u16string().c_str()), FALSE, FALSE));
    CRectObj* shape = Add(CRect(1000, 100, 1400, 500));
    // A copy, since the object's own image is about to change.
    const std::vector<BYTE> before = picture->m_image;

    // Enabled for exactly one selected object, one that takes a new picture.
    struct EnableCase {
        // Selecting null first empties the selection, then each object is added to it. The last
        // case holds a picture that would be accepted alone, so it is the count of two that
        // disables the command.
        std::vector<CVxObj*> selected;
        bool enabled;
    } enables[] = {{{}, false}, {{shape}, false}, {{picture}, true}, {{picture, shape}, false}};
    for (const EnableCase& c : enables) {
        view->Select(nullptr, FALSE);
        for (CVxObj* o : c.selected)
            view->Select(o, TRUE);
        EXPECT_EQ(Update(VX_ID_CHANGE_IMAGE).enabled != FALSE, c.enabled) << c.selected.size();
    }

    SelectOnly({picture});
    vx::SetPictureFileDialog(ChosenPicture);
    // Nothing chosen: no change and no step.
    g_chosen.clear();
    Command(VX_ID_CHANGE_IMAGE);
    EXPECT_EQ(Steps(), 0);
    EXPECT_EQ(picture->m_image, before);

    g_chosen = blue;
    Command(VX_ID_CHANGE_IMAGE);
    ASSERT_EQ(Steps(), 1);
    EXPECT_EQ(Undo()->GetCurrentActionCode(), VX_ACTION_CHANGE_OBJECT);
    EXPECT_TRUE(doc->IsModified());
    const std::vector<BYTE> after = picture->m_image;
    EXPECT_NE(after, before);
    // Undo and redo swap the whole object back and forth.
    Undo()->Undo(1);
    // Undo and redo exchange the object, so the picture pointer can't be relied on afterwards and
    // the object is looked up again. It was added before the shape and must come back to the
    // front; behind the shape, the cast would give null.
    auto current = [&] { return Order().empty() ? nullptr : dynamic_cast<CBitmapObj*>(Order().front()); };
    ASSERT_NE(current(), nullptr);
    EXPECT_EQ(current()->m_image, before);
    Undo()->Redo(1);
    ASSERT_NE(current(), nullptr);
    EXPECT_EQ(current()->m_image, after);
}

TEST_F(ViewHandlers, ChangeImageInACellIsAStepOfTheTable)
{
    const auto red = WritePicture(tmp.path(), "red.png", Qt::red);
    const auto blue = WritePicture(tmp.path(), "blue.png", Qt::blue);
    auto* table = new CTableObj(CRect(100, 100, 2100, 1100));
    table->SetGridSize(2, 1);
    table->AddCell(1, 1);
    table->AddCell(2, 1);
    auto* picture = new CBitmapObj(CRect(0, 0, 800, 600));
    ASSERT_TRUE(picture->LoadFromFile(CString(red.u16string().c_str()), FALSE, FALSE));
    table->FindCell(1, 1, FALSE)->AttachObject(picture);
    table->FindCell(2, 1, FALSE)->AttachObject(new CRectObj(CRect(0, 0, 10, 10)));
    doc->AddObject(table, FALSE, 0);
    const std::vector<BYTE> before = picture->m_image;
    view->Select(table, FALSE);

    // In cell mode the current cell's object decides, not the table.
    view->SetCellTarget(table, table->MakeCellId(2, 1));
    // The mode is set again after each SetCellTarget, so the update runs in cell mode whatever
    // that call does to the mode. Cell (2, 1) holds a rectangle and refuses; cell (1, 1) holds the
    // picture and accepts.
    view->m_nHandleMode = 2;
    EXPECT_FALSE(Update(VX_ID_CHANGE_IMAGE).enabled);
    view->SetCellTarget(table, table->MakeCellId(1, 1));
    view->m_nHandleMode = 2;
    ASSERT_EQ(view->GetCellObject(), picture);
    EXPECT_TRUE(Update(VX_ID_CHANGE_IMAGE).enabled);

    g_chosen = blue;
    vx::SetPictureFileDialog(ChosenPicture);
    Command(VX_ID_CHANGE_IMAGE);
    ASSERT_EQ(Steps(), 1);
    EXPECT_EQ(Undo()->GetCurrentActionCode(), VX_ACTION_CHANGE_OBJECT);
    // The same picture object is read here: in a cell the new image goes into the existing object.
    EXPECT_NE(picture->m_image, before);
    // The step holds the table: undo brings back the table with the old picture in its cell.
    view->Select(nullptr, FALSE);
    Undo()->Undo(1);
    ASSERT_EQ(Order().size(), 1u);
    // The table and its picture are fetched afresh, because undo may put another table object in
    // place of the one built above.
    auto* restored = dynamic_cast<CTableObj*>(Order().front());
    ASSERT_NE(restored, nullptr);
    auto* old = dynamic_cast<CBitmapObj*>(restored->FindCell(1, 1, FALSE)->m_object);
    ASSERT_NE(old, nullptr);
    EXPECT_EQ(old->m_image, before);
}

TEST_F(ViewHandlers, ChangeImageThroughTheGalleryReplacesTheObject)
{
    // The runner captures answer by reference, so assigning to it later decides how the next
    // gallery sheet closes.
    INT_PTR answer = IDOK;
    std::vector<CString> captions;
    vx::SetGallerySheetRunner([&](CPropertySheet& sheet) {
        captions.push_back(CString(sheet.m_psh.pszCaption));
        return answer;
    });
    // A symbol from the gallery's own insert.
    Command(6011);
    ASSERT_EQ(Order().size(), 1u);
    CVxObj* old = Order().front();
    ASSERT_EQ(old->QueryState(VxQuery::ChangeImage), 1025);
    SelectOnly({old});
    // Taken after the insert, so that the steps counted below belong to the change commands alone.
    const int steps = Steps();
    EXPECT_TRUE(Update(VX_ID_CHANGE_IMAGE).enabled);

    answer = IDCANCEL;
    Command(VX_ID_CHANGE_IMAGE);
    EXPECT_EQ(Steps(), steps);
    ASSERT_EQ(Order().size(), 1u);
    EXPECT_EQ(Order().front(), old);

    answer = IDOK;
    frame.bars.clear();
    Command(VX_ID_CHANGE_IMAGE);
    // One sheet for the insert, one for the cancelled change and one for the accepted change.
    EXPECT_EQ(captions.size(), 3u);
    ASSERT_EQ(Order().size(), 1u);
    CVxObj* made = Order().front();
    EXPECT_NE(made, old);
    EXPECT_EQ(Steps(), steps + 1);
    EXPECT_EQ(Undo()->GetCurrentActionCode(), VX_ACTION_CHANGE_OBJECT);
    // The new object is the selection, and the bars hear of it.
    ASSERT_EQ(view->m_selection.GetCount(), 1);
    EXPECT_EQ(view->m_selection.GetHead(), made);
    ASSERT_FALSE(frame.bars.empty());
    EXPECT_EQ(frame.bars.back().message, VXM_OBJECT_CHANGED);
    view->Select(nullptr, FALSE);
    Undo()->Undo(1);
    ASSERT_EQ(Order().size(), 1u);
    // Undo brings back the very same object, not a copy, so the step must keep the replaced object
    // alive.
    EXPECT_EQ(Order().front(), old);
}

// ---- the tape-length tip -----------------------------------------------------------------------

class TapeTip : public ViewHandlers {
protected:
    // The text layer has to be there before a tip is made, so it is installed ahead of the common
    // SetUp.
    void SetUp() override
    {
        // The program's text layer measures the tip's text.
        vx::InstallTextLayer();
        ViewHandlers::SetUp();
    }
    QWidget* W() const { return view->GetWidget(); }
    // Left is given as a held button, not as the cause of the event, which is how a move during a
    // drag looks. The event is handled before sendEvent returns.
    void Move(QPoint p)
    {
        QMouseEvent e(QEvent::MouseMove, QPointF(p), W()->mapToGlobal(QPointF(p)), Qt::NoButton, Qt::LeftButton, {});
        QApplication::sendEvent(W(), &e);
    }
    // The result depends on orientation, zoom and scroll position, so it is worked out anew after
    // any of them changes.
    CRect SheetOnClient()
    {
        CRect sheet;
        doc->CalcSheetRect(&sheet, nullptr, TRUE);
        view->DocToClientRect(sheet);
        return sheet;
    }
    CString TipText()
    {
        CString text;
        if (CWnd* tip = vx::TapeLengthTip())
            tip->GetWindowText(text);
        return text;
    }
    // Existing and being shown are separate: the press makes the tip for either edge, but only a
    // drag along the feed shows it.
    bool TipShown() { return vx::TapeLengthTip() && vx::TapeLengthTip()->IsWindowVisible(); }
};

TEST_F(TapeTip, TheFeedEndDragShowsTheLengthUntilTheRelease)
{
    // The tip belongs to the view, and a child window doesn't count as visible while its parent is
    // hidden.
    view->ShowWindow(SW_SHOW);
    struct Case {
        int orientation;
        bool rightEdge;
        bool shown;
    } cases[] = {
        // A sheet fed downwards (flag set) grows at its bottom; one fed across at its right.
        {1, false, true},
        {1, true, false},
        {0, true, true},
        {0, false, false},
    };
    for (const Case& c : cases) {
        doc->GetActivePage()->m_sheet.m_orientation = c.orientation;
        // The layout must follow the new orientation before the sheet's client rectangle is read,
        // or the press could miss the edge.
        view->UpdateScrollSizes(nullptr);
        const CRect sheet = SheetOnClient();
        // Right and bottom lie just outside a rectangle, so the grab point is one pixel inside, at
        // the middle of the edge. With sheet.right at 300 the press is at x 299 and the move goes
        // to 319.
        const QPoint from = c.rightEdge ? QPoint(sheet.right - 1, (sheet.top + sheet.bottom) / 2)
                                        : QPoint((sheet.left + sheet.right) / 2, sheet.bottom - 1);
        const QPoint to = c.rightEdge ? from + QPoint(20, 0) : from + QPoint(0, 20);
        QTest::mousePress(W(), Qt::LeftButton, {}, from);
        ASSERT_NE(vx::TapeLengthTip(), nullptr) << c.orientation << c.rightEdge;
        EXPECT_EQ(view->GetDlgItem(VX_ID_TAPE_LENGTH_TIP), vx::TapeLengthTip());
        Move(to);
        EXPECT_EQ(TipShown(), c.shown) << c.orientation << c.rightEdge;
        if (c.shown) {
            // "Szalaghossz" and its space make 12 characters. The number after them depends on the
            // zoom and the drag, so it is left out here.
            EXPECT_EQ(TipText().Left(12), CString(u"Szalaghossz ")) << c.orientation;
            // Placed beside the pointer, sized to its text.
            CRect r;
            vx::TapeLengthTip()->GetWindowRect(&r);
            view->ScreenToClient(&r);
            EXPECT_GT(r.Width(), 12);
            // The tip may begin up to 20 pixels left of the pointer, but no further.
            EXPECT_GT(r.left, to.x() - 20);
        }
        QTest::mouseRelease(W(), Qt::LeftButton, {}, to);
        // The release destroys the tip and doesn't merely hide it, so the next case can prove that
        // its own press made a new one.
        EXPECT_EQ(vx::TapeLengthTip(), nullptr);
    }
}

TEST_F(TapeTip, TextIsTheLengthAlongTheFeedInTheDisplayUnit)
{
    // 2880 x 2160 units: 4 x 3 inches; the length is the one along the feed.
    const CRect sheet(0, 0, 2880, 2160);
    // The display unit is shared by the whole process. It is saved here and put back after the
    // loop, whose checks are non-fatal so that the last line is reached.
    const int unit = GetDisplayUnit(TRUE);
    struct Case {
        int unit;
        BOOL lengthIsHeight;
        const char* text;
    } cases[] = {
        {VX_UNIT_MM, FALSE, "Szalaghossz 102 mm"},
        {VX_UNIT_MM, TRUE, "Szalaghossz 76 mm"},
        {VX_UNIT_INCH, FALSE, "Szalaghossz 4 \""},
        {VX_UNIT_INCH, TRUE, "Szalaghossz 3 \""},
    };
    // There are 720 units to the inch. Across, 2880 / 720 = 4 inches, or 101.6 mm, shown as 102;
    // down, 2160 / 720 = 3 inches, or 76.2 mm, shown as 76. Millimetres are rounded to whole
    // numbers, not cut off.
    for (const Case& c : cases) {
        SetDisplayUnit(c.unit);
        EXPECT_EQ(printtest::Utf8(vx::TapeLengthTipText(sheet, c.lengthIsHeight)), c.text) << c.unit;
    }
    SetDisplayUnit(unit);
}

} // namespace
