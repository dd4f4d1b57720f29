/*
 * Exercises the document, template, frame and view classes, with single documents and with MDI
 * child windows. NoteDoc holds one string and NoteView logs its updates in a global list, so a
 * test can follow a document from its creation by a template through save and reopen to its
 * closing. The first fixture calls the application object directly; the second adds an MDI main
 * frame and sends it commands as a menu would. Save dialogs and the save question are answered by
 * scripts and callbacks that outlive a document, so they are removed again after use. Files go to
 * a temporary directory made for the test.
 */
#include "vx/base/fsutil.h"
#include "vx/gdi/dc.h"
#include "vx/object/archive.h"
#include "vx/testing/testapp.h"
#include "vx/ui/app.h"
#include "vx/ui/cmdui.h"
#include "vx/ui/commdlg.h"
#include "vx/ui/doc.h"
#include "vx/ui/frame.h"
#include "vx/ui/menu.h"
#include "vx/ui/singledoc.h"
#include "vx/ui/view.h"

#include <gtest/gtest.h>

#include <QtGui/QImage>
#include <QtWidgets/QMdiArea>
#include <QtWidgets/QMdiSubWindow>
#include <QtWidgets/QWidget>

#include <algorithm>

#include <cstdlib>
#include <fstream>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

// One OnUpdate call. The pointers serve for comparison only, as the views may be gone while the
// record remains.
struct Hint {
    CView* view;
    CView* sender;
    LPARAM hint;
};
// Global because views are made from their runtime class, which leaves a test no chance to hand
// them a place to write to. SetUp clears it.
std::vector<Hint> g_hints;

class NoteDoc : public CDocument {
    DECLARE_DYNCREATE(NoteDoc)
public:
    CString text;
    // Reading and writing must handle the same values in the same order; a new field has to be
    // added to both branches.
    void Serialize(CArchive& ar) override
    {
        if (ar.IsStoring())
            ar << text;
        else
            ar >> text;
    }
    // The single document template reuses one document object, so text left here would turn up in
    // the next new document.
    void DeleteContents() override { text.Empty(); }
};
IMPLEMENT_DYNCREATE(NoteDoc, CDocument)

class NoteView : public CView {
    DECLARE_DYNCREATE(NoteView)
public:
    int initialUpdates = 0;
    // Does not call the base class, whose initial update would call OnUpdate and add entries to
    // g_hints that the counting tests do not expect.
    void OnInitialUpdate() override { ++initialUpdates; }
    void OnUpdate(CView* pSender, LPARAM lHint, CObject*) override { g_hints.push_back({this, pSender, lHint}); }
};
IMPLEMENT_DYNCREATE(NoteView, CView)

class DocViewTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        vx::EnsureTestApplication();
        g_hints.clear();
        // Has to be a writable array, since mkdtemp replaces the X characters in place.
        char tmpl[] = "/tmp/vx-docview-XXXXXX";
        ASSERT_NE(::mkdtemp(tmpl), nullptr);
        dir = tmpl;
    }
    void TearDown() override
    {
        // Documents are closed while app still exists, and the queue is then emptied before the
        // prompt and the directory are removed.
        app.CloseAllDocuments(TRUE);
        vx::PumpMessages();
        vx::SetSaveModifiedPrompt(nullptr);
        std::system(("rm -rf '" + dir + "'").c_str());
    }
    // The template is handed to the application object; the tests keep the pointer for queries and
    // do not delete it.
    CMultiDocTemplate* AddTemplate()
    {
        auto* t = new CMultiDocTemplate(1, RUNTIME_CLASS(NoteDoc), RUNTIME_CLASS(CFrameWnd), RUNTIME_CLASS(NoteView));
        // Seven fields separated by newlines: window title (empty here), document name, name for
        // new documents, filter text, extension, registered type and its readable name. Titles
        // such as "Note1" and the added ".vxn" come from these.
        t->SetDocStrings(u"\nNote\nNote\nNotes (*.vxn)\n.vxn\nVx.Note\nNote");
        app.AddDocTemplate(t);
        return t;
    }
    CString Path(const char* name) { return CString(vx::WidePath(dir + "/" + name)); }
    CWinApp app{u"DocViewTest"};
    std::string dir;
};

TEST_F(DocViewTest, UpdateAllViewsReachesEveryViewButTheSender)
{
    NoteDoc doc;
    // The document lives on the stack, so it must not delete itself when its last view goes.
    doc.m_bAutoDelete = FALSE;
    NoteView* views[3];
    CFrameWnd* frames[3];
    for (int i = 0; i < 3; ++i) {
        frames[i] = new CFrameWnd;
        // The context tells LoadFrame which view class to create and which document to attach the
        // view to.
        CCreateContext ctx;
        ctx.m_pNewViewClass = RUNTIME_CLASS(NoteView);
        ctx.m_pCurrentDoc = &doc;
        ASSERT_TRUE(frames[i]->LoadFrame(0, WS_OVERLAPPEDWINDOW, nullptr, &ctx));
        views[i] = static_cast<NoteView*>(frames[i]->GetActiveView());
    }
    ASSERT_EQ(doc.GetViews().size(), 3u);
    doc.UpdateAllViews(views[1], 77);
    // Two entries, in the order in which the views were attached; views[1] is left out as the
    // sender.
    ASSERT_EQ(g_hints.size(), 2u);
    EXPECT_EQ(g_hints[0].view, views[0]);
    EXPECT_EQ(g_hints[1].view, views[2]);
    for (const Hint& h : g_hints) {
        EXPECT_EQ(h.sender, views[1]);
        EXPECT_EQ(h.hint, 77);
    }
    g_hints.clear();
    doc.UpdateAllViews(nullptr);
    // Without a sender no view is left out.
    EXPECT_EQ(g_hints.size(), 3u);
    // A closed view leaves the list.
    frames[0]->DestroyWindow();
    EXPECT_EQ(doc.GetViews().size(), 2u);
    g_hints.clear();
    doc.UpdateAllViews(nullptr);
    EXPECT_EQ(g_hints.size(), 2u);
    frames[1]->DestroyWindow();
    frames[2]->DestroyWindow();
    EXPECT_TRUE(doc.GetViews().empty());
}

TEST_F(DocViewTest, TemplatesMakeDocumentsWithFramesAndViews)
{
    CMultiDocTemplate* t = AddTemplate();
    // With a single template registered there is nothing to choose, so a document appears at once.
    app.OnFileNew();
    app.OnFileNew();
    ASSERT_EQ(t->GetDocuments().size(), 2u);
    CDocument* first = t->GetDocuments()[0];
    EXPECT_EQ(first->GetTitle(), CString(u"Note1"));
    EXPECT_EQ(t->GetDocuments()[1]->GetTitle(), CString(u"Note2"));
    ASSERT_EQ(first->GetViews().size(), 1u);
    auto* view = static_cast<NoteView*>(first->GetViews()[0]);
    // Exactly one initial update: neither the frame nor the template may repeat it.
    EXPECT_EQ(view->initialUpdates, 1);
    EXPECT_NE(view->GetParentFrame(), nullptr);
    EXPECT_EQ(first->GetDocTemplate(), t);
    // Closing the frame closes its document.
    view->GetParentFrame()->DestroyWindow();
    // The frame held the document's only view, so the document left the template's list along with
    // it.
    EXPECT_EQ(t->GetDocuments().size(), 1u);
    app.CloseAllDocuments(FALSE);
    EXPECT_TRUE(t->GetDocuments().empty());
}

TEST_F(DocViewTest, SaveAndOpenRoundTripAndBadFilesAreRefused)
{
    CMultiDocTemplate* t = AddTemplate();
    app.OnFileNew();
    auto* doc = static_cast<NoteDoc*>(t->GetDocuments().at(0));
    doc->text = u"Hello label";
    doc->SetModifiedFlag();
    CString path = Path("one.vxn");
    ASSERT_TRUE(doc->DoSave(path));
    EXPECT_FALSE(doc->IsModified());
    EXPECT_EQ(doc->GetPathName(), path);
    EXPECT_EQ(doc->GetTitle(), CString(u"one.vxn"));
    // The same path again gives the open document.
    EXPECT_EQ(app.OpenDocumentFile(path), doc);
    // From here on doc must not be used. With no document open the next call has to read the file,
    // so the text compared below comes from disk.
    app.CloseAllDocuments(FALSE);
    auto* again = static_cast<NoteDoc*>(app.OpenDocumentFile(path));
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(again->text, CString(u"Hello label"));
    EXPECT_FALSE(again->IsModified());
    // Missing and corrupt files open no document.
    EXPECT_EQ(app.OpenDocumentFile(Path("missing.vxn")), nullptr);
    std::ofstream(dir + "/bad.vxn") << "\xff\xff\xff\xff\xff";
    // Loading fails part of the way, after a document may already have been made; the count below
    // shows that none stays behind.
    EXPECT_EQ(app.OpenDocumentFile(Path("bad.vxn")), nullptr);
    EXPECT_EQ(t->GetDocuments().size(), 1u);
    // Save As that the user cancels saves nothing.
    vx::ScriptCommonDialogs({{IDCANCEL, {}}});
    // A null path makes DoSave ask for a name. The scripted cancel returns FALSE and the old path
    // stays.
    EXPECT_FALSE(again->DoSave(nullptr));
    vx::ScriptCommonDialogs({}, false);
    EXPECT_EQ(again->GetPathName(), path);
}

TEST_F(DocViewTest, TheSingleTemplateKeepsOneDocumentInTheMainFrame)
{
    auto* t = new CSingleDocTemplate(1, RUNTIME_CLASS(NoteDoc), RUNTIME_CLASS(CFrameWnd), RUNTIME_CLASS(NoteView));
    t->SetDocStrings(u"\nNote\nNote\nNotes (*.vxn)\n.vxn\nVx.Note\nNote");
    app.AddDocTemplate(t);
    app.OnFileNew();
    POSITION pos = t->GetFirstDocPosition();
    // GetNextDoc moves pos on; null afterwards proves that there is only one document.
    auto* doc = static_cast<NoteDoc*>(t->GetNextDoc(pos));
    ASSERT_NE(doc, nullptr);
    EXPECT_EQ(pos, nullptr);
    // No number here, unlike the "Note1" of the multiple document template.
    EXPECT_EQ(doc->GetTitle(), CString(u"Note"));
    CFrameWnd* frame = doc->GetViews().at(0)->GetParentFrame();
    // The template itself has entered its frame as the application's main window; the test did not
    // set it.
    EXPECT_EQ(app.m_pMainWnd, frame);
    doc->text = u"kept";
    // Gives the document a path and leaves a file that is later read back into the same object.
    ASSERT_TRUE(doc->DoSave(Path("one.vxn")));
    // A new document is the same one, emptied, in the same frame.
    app.OnFileNew();
    pos = t->GetFirstDocPosition();
    EXPECT_EQ(t->GetNextDoc(pos), doc);
    EXPECT_TRUE(doc->text.IsEmpty());
    EXPECT_EQ(doc->GetViews().at(0)->GetParentFrame(), frame);
    EXPECT_EQ(t->OpenDocumentFile(Path("one.vxn")), doc);
    EXPECT_EQ(doc->text, CString(u"kept"));
    // A bad file is refused and leaves an empty document, never a half-read one.
    std::ofstream(dir + "/bad.vxn") << "\xff\xff\xff\xff\xff";
    EXPECT_EQ(t->OpenDocumentFile(Path("bad.vxn")), nullptr);
    EXPECT_TRUE(doc->text.IsEmpty());
    // The path of the earlier file is dropped as well, so a later save cannot quietly put the
    // empty text into it.
    EXPECT_TRUE(doc->GetPathName().IsEmpty());
    // Closing the main frame closes the document, which takes the frame: nothing is left.
    frame->SendMessage(WM_CLOSE);
    // Closing can finish through posted messages, so the queue is emptied before the checks.
    vx::PumpMessages();
    EXPECT_EQ(t->GetFirstDocPosition(), nullptr);
    EXPECT_EQ(app.m_pMainWnd, nullptr);
}

TEST_F(DocViewTest, SaveModifiedFollowsTheAnswer)
{
    NoteDoc doc;
    doc.m_bAutoDelete = FALSE;
    EXPECT_TRUE(doc.SaveModified()); // not modified: nothing to ask
    doc.SetModifiedFlag();
    EXPECT_FALSE(doc.SaveModified()); // no prompt installed: cancel, nothing lost
    vx::SetSaveModifiedPrompt([](const CString&) { return vx::SaveChoice::Discard; });
    // Discard lets the caller go on but leaves the modified flag set, which is why the next call
    // asks again.
    EXPECT_TRUE(doc.SaveModified());
    vx::SetSaveModifiedPrompt([](const CString&) { return vx::SaveChoice::Save; });
    // With a path in place the Save answer writes straight to the file and needs no dialog.
    doc.SetPathName(Path("saved.vxn"));
    doc.text = u"x";
    EXPECT_TRUE(doc.SaveModified());
    EXPECT_FALSE(doc.IsModified());
    EXPECT_EQ(::access((dir + "/saved.vxn").c_str(), F_OK), 0);
}

TEST_F(DocViewTest, PaintingReachesOnDrawWithADeviceContext)
{
    class Drawn : public CView {
    public:
        int draws = 0;
        bool gotDc = false;
        void OnDraw(CDC* pDC) override
        {
            ++draws;
            gotDc = pDC != nullptr;
        }
        // The view is on the stack; the base version would delete the object when its window is
        // destroyed.
        void PostNcDestroy() override {}
    };
    auto* frame = new CFrameWnd;
    ASSERT_TRUE(frame->Create(nullptr, u"f", WS_OVERLAPPEDWINDOW, CRect(0, 0, 200, 200), nullptr, 0));
    Drawn view;
    ASSERT_TRUE(view.Create(nullptr, nullptr, WS_CHILD | WS_VISIBLE, CRect(0, 0, 100, 50), frame, AFX_IDW_PANE_FIRST));
    frame->ShowWindow(SW_SHOW);
    // Rendering the widget runs its paint event, as the screen would.
    view.GetWidget()->grab();
    // At least one, not exactly one, since showing the frame may already have painted the view.
    EXPECT_GE(view.draws, 1);
    EXPECT_TRUE(view.gotDc);
    // The view goes first, while its parent window still exists.
    view.DestroyWindow();
    frame->DestroyWindow();
}

TEST_F(DocViewTest, ScrollPositionStaysInTheTotalSize)
{
    class Scroll : public CScrollView {};
    auto* frame = new CFrameWnd;
    ASSERT_TRUE(frame->Create(nullptr, u"f", WS_OVERLAPPEDWINDOW, CRect(0, 0, 300, 300), nullptr, 0));
    auto* view = new Scroll;
    ASSERT_TRUE(view->Create(nullptr, nullptr, WS_CHILD | WS_VISIBLE, CRect(0, 0, 100, 50), frame, AFX_IDW_PANE_FIRST));
    view->SetScrollSizes(1, SIZE{400, 200});
    // Without explicit steps a page is a tenth of the total (400 / 10 = 40, 200 / 10 = 20) and a
    // line a tenth of a page (4 and 2).
    EXPECT_EQ(view->GetPageSize(), CSize(40, 20));
    EXPECT_EQ(view->GetLineSize(), CSize(4, 2));
    view->ScrollToPosition(POINT{250, 60});
    EXPECT_EQ(view->GetScrollPosition(), CPoint(250, 60));
    view->ScrollToPosition(POINT{999, -5});
    // Both scroll bars show and take their strips, so the range ends at total - client.
    EXPECT_TRUE(view->IsScrollBarShown(SB_HORZ));
    EXPECT_TRUE(view->IsScrollBarShown(SB_VERT));
    CRect client;
    view->GetClientRect(&client);
    EXPECT_LT(client.Width(), 100);
    // 999 is cut to the end of the range and -5 to 0. A client area 85 wide, for instance, would
    // give 400 - 85 = 315.
    EXPECT_EQ(view->GetScrollPosition(), CPoint(400 - client.Width(), 0));
    frame->DestroyWindow();
}


TEST_F(DocViewTest, ScrollMessagesMoveByLinesPagesAndThumbAndShiftTheDrawing)
{
    class Scroll : public CScrollView {
    public:
        void OnDraw(CDC* pDC) override { origin = pDC->GetViewportOrg(); }
        CPoint origin{1, 1};
    };
    auto* frame = new CFrameWnd;
    ASSERT_TRUE(frame->Create(nullptr, u"f", WS_OVERLAPPEDWINDOW, CRect(0, 0, 300, 300), nullptr, 0));
    auto* view = new Scroll;
    ASSERT_TRUE(view->Create(nullptr, nullptr, WS_CHILD | WS_VISIBLE, CRect(0, 0, 200, 100), frame, AFX_IDW_PANE_FIRST));
    // A fixed size keeps the frame's layout from resizing the view, which would shift the limits
    // computed below.
    view->GetWidget()->setFixedSize(200, 100);
    view->SetScrollSizes(MM_TEXT, SIZE{150, 1000}, SIZE{90, 80}, SIZE{9, 7});
    // Only the vertical bar is needed; it narrows the client area.
    EXPECT_TRUE(view->IsScrollBarShown(SB_VERT));
    // The width of 150 still fits beside the vertical bar, so that bar does not bring in the
    // horizontal one.
    EXPECT_FALSE(view->IsScrollBarShown(SB_HORZ));
    CRect client;
    view->GetClientRect(&client);
    EXPECT_LT(client.Width(), 200);
    // The last position still fills the window: with a client height of 100 it is 900.
    const int limit = 1000 - client.Height();
    EXPECT_EQ(view->GetScrollLimit(SB_VERT), limit);
    struct Case {
        UINT code;
        UINT pos;
        int expected;
    };
    // The rows form one sequence, each starting where the one before ended: 0 + 7 = 7, + 80 = 87,
    // - 7 = 80, - 80 = 0. The second line up at 0 and the page down at the bottom show that a step
    // past either end changes nothing. Inserting or moving a row changes the values expected after
    // it.
    const Case cases[] = {
        {1 /* line down */, 0, 7},  {3 /* page down */, 0, 87}, {0 /* line up */, 0, 80},
        {2 /* page up */, 0, 0},    {0, 0, 0},                  {5 /* thumb track */, 500, 500},
        {7 /* bottom */, 0, limit}, {3, 0, limit},              {6 /* top */, 0, 0},
        {4 /* thumb position */, 99999, limit},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.code);
        // The thumb position travels in 16 bits. 99999 is therefore capped at 65535; a plain cast
        // would wrap it to 34463.
        view->SendMessage(WM_VSCROLL, MAKELONG(WORD(c.code), WORD(std::min<UINT>(c.pos, 0xFFFF))), 0);
        EXPECT_EQ(view->GetScrollPosition().y, std::min(c.expected, limit));
        // The bar and the view keep separate positions, and both have to move.
        EXPECT_EQ(view->GetScrollPos(SB_VERT), std::min(c.expected, limit));
    }
    view->ScrollToPosition(POINT{0, 321});
    EXPECT_EQ(view->GetDeviceScrollPosition(), CPoint(0, 321));
    // Drawing sees the document moved by the scroll position.
    QImage image(10, 10, QImage::Format_RGB32);
    CDC dc;
    ASSERT_TRUE(dc.AttachImage(&image));
    view->OnPrepareDC(&dc);
    // A negative origin moves the drawing up: what lies at y = 321 in the document appears at the
    // top of the window.
    EXPECT_EQ(dc.GetViewportOrg(), CPoint(0, -321));

    // A document that fits needs no bars and does not scroll.
    view->SetScrollSizes(MM_TEXT, SIZE{50, 50});
    EXPECT_FALSE(view->IsScrollBarShown(SB_VERT));
    EXPECT_FALSE(view->IsScrollBarShown(SB_HORZ));
    // The position was 321 before, so setting a smaller total must also bring it back into range.
    EXPECT_EQ(view->GetScrollPosition(), CPoint(0, 0));
    view->SendMessage(WM_VSCROLL, 1, 0);
    EXPECT_EQ(view->GetScrollPosition(), CPoint(0, 0));

    // Fixed mapping modes keep the steps in device pixels through the screen resolution.
    view->SetScrollSizes(MM_LOENGLISH, SIZE{1000, 1000}, SIZE{100, 100}, SIZE{10, 10});
    const int dpi = view->GetWidget()->logicalDpiY();
    // MM_LOENGLISH counts hundredths of an inch. At 96 dpi ten units are 9.6 pixels, rounded to
    // 10.
    EXPECT_EQ(view->GetDeviceLineSize().cy, MulDiv(10, dpi, 100));
    view->SendMessage(WM_VSCROLL, 1, 0);
    EXPECT_EQ(view->GetDeviceScrollPosition().y, MulDiv(10, dpi, 100));
    // The position is kept in whole pixels and converted back, so the expected value is rounded
    // twice in the same way. At 96 dpi: 10 pixels * 100 / 96 = 10.4, which gives 10.
    EXPECT_EQ(view->GetScrollPosition().y, MulDiv(MulDiv(10, dpi, 100), 100, dpi));
    frame->DestroyWindow();
}

// ---- the File commands, the Window menu and the windows of one document ----------------------


// A child frame that keeps the size types it was told.
std::vector<UINT> g_sizeTypes;
// The template makes these frames from the runtime class, so they report into a global list.
// OnSize is reached through the message map and does not pass the call on to the base class.
class MdiSizedChild : public CMDIChildWnd {
    DECLARE_DYNCREATE(MdiSizedChild)
public:
    void OnSize(UINT nType, int, int) { g_sizeTypes.push_back(nType); }
    DECLARE_MESSAGE_MAP()
};
IMPLEMENT_DYNCREATE(MdiSizedChild, CMDIChildWnd)
BEGIN_MESSAGE_MAP(MdiSizedChild, CMDIChildWnd)
    ON_WM_SIZE()
END_MESSAGE_MAP()

std::vector<CString> g_asked;

// Fixture with a main frame, one template and a menu. Documents are opened through the template,
// while commands go to the main frame and have to find their way to the active child.
class MdiDocTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        vx::EnsureTestApplication();
        g_asked.clear();
        g_sizeTypes.clear();
        char tmpl[] = "/tmp/vx-mdidoc-XXXXXX";
        ASSERT_NE(::mkdtemp(tmpl), nullptr);
        dir = tmpl;
        main = new CMDIFrameWnd;
        ASSERT_TRUE(main->Create(nullptr, u"Main", WS_OVERLAPPEDWINDOW, CRect(0, 0, 900, 700), nullptr, 0));
        main->ShowWindow(SW_SHOW);
        // Must be set before the first document is opened, because the template's child frames are
        // created inside the application's main window.
        app.m_pMainWnd = main;
        tpl = new CMultiDocTemplate(0, RUNTIME_CLASS(NoteDoc), RUNTIME_CLASS(MdiSizedChild),
                                    RUNTIME_CLASS(NoteView));
        tpl->SetDocStrings(u"\nNote\nNote\nNotes (*.vxn)\n.vxn\nVx.Note\nNote");
        app.AddDocTemplate(tpl);
        // The Window popup has to stay at position 1 and hold one item of its own; OpenWindowMenu
        // and the item counts below depend on it.
        main->SetDefaultMenu(vx::MenuDesc{
            {u"&File", 0, false, {{u"&Close", ID_FILE_CLOSE, false, {}}, {u"&Save", ID_FILE_SAVE, false, {}}}},
            {u"&Window", 0, false, {{u"&New window", ID_WINDOW_NEW, false, {}}}}});
        // Answers Save and notes the title, so a test sees both that the question came and for
        // which document.
        vx::SetSaveModifiedPrompt([](const CString& title) {
            g_asked.push_back(title);
            return vx::SaveChoice::Save;
        });
        vx::ScriptCommonDialogs({});
    }
    // Documents are closed before the main frame that holds their windows, and m_pMainWnd is
    // cleared first so that it does not point to a destroyed frame.
    void TearDown() override
    {
        vx::ScriptCommonDialogs({}, false);
        vx::SetSaveModifiedPrompt(nullptr);
        app.CloseAllDocuments(TRUE);
        app.m_pMainWnd = nullptr;
        main->DestroyWindow();
        vx::PumpMessages();
        std::system(("rm -rf '" + dir + "'").c_str());
    }
    CString Path(const char* name) const { return CString(vx::WidePath(dir + "/" + name)); }
    bool Exists(const char* name) const { return ::access((dir + "/" + name).c_str(), F_OK) == 0; }
    // A null path asks the template for a new, empty document.
    NoteDoc* NewDoc() { return static_cast<NoteDoc*>(tpl->OpenDocumentFile(nullptr)); }
    void Command(UINT id) { main->SendMessage(WM_COMMAND, id, 0); }
    // Sends the same update query a menu would. TRUE disables the command when nobody handles it,
    // so an unrouted id gives false.
    bool Enabled(UINT id)
    {
        CStateCmdUI state;
        state.m_nID = id;
        state.DoUpdate(main, TRUE);
        return state.m_bEnabled != FALSE;
    }
    static CString Caption(CWnd* w)
    {
        CString s;
        w->GetWindowText(s);
        return s;
    }
    // The Window popup as it shows when opened.
    HMENU OpenWindowMenu()
    {
        HMENU bar = main->GetDefaultMenu();
        HMENU popup = GetSubMenu(bar, 1);
        // The frame builds the list of windows in answer to this message, so reading the popup
        // without sending it would show an old state.
        main->SendMessage(WM_INITMENUPOPUP, reinterpret_cast<WPARAM>(popup), 1);
        return popup;
    }
    static CString ItemText(HMENU menu, int pos)
    {
        // Starts out zeroed, so an item without text gives an empty string; longer texts are cut
        // to fit the 128 characters.
        char16_t buf[128] = {};
        GetMenuStringW(menu, UINT(pos), buf, 128, MF_BYPOSITION);
        return CString(buf);
    }

    CWinApp app{u"MdiDocTest"};
    CMDIFrameWnd* main = nullptr;
    CMultiDocTemplate* tpl = nullptr;
    std::string dir;
};

TEST_F(MdiDocTest, SaveAsOfANewDocumentWritesTheChosenFileThatReopens)
{
    NoteDoc* doc = NewDoc();
    ASSERT_NE(doc, nullptr);
    for (UINT id : {ID_FILE_CLOSE, ID_FILE_SAVE, ID_FILE_SAVE_AS})
        EXPECT_TRUE(Enabled(id)) << id;
    doc->text = u"hello";
    doc->SetModifiedFlag();

    // Cancelled: nothing written, nothing changed.
    vx::ScriptCommonDialogs({}, false);
    vx::ScriptCommonDialogs({{IDCANCEL, {}}});
    // The document has no path yet, so Save has to turn to the dialog.
    Command(ID_FILE_SAVE);
    ASSERT_EQ(vx::CommonDialogRecord().size(), 1u);
    EXPECT_EQ(vx::CommonDialogRecord()[0].kind, CString(u"save"));
    // The proposal is the title plus the template's extension.
    EXPECT_EQ(vx::CommonDialogRecord()[0].fileName, CString(u"Note1.vxn"));
    EXPECT_EQ(vx::CommonDialogRecord()[0].defExt, CString(u"vxn"));
    EXPECT_TRUE(doc->IsModified());
    EXPECT_TRUE(doc->GetPathName().IsEmpty());

    // A name without its extension gets the template's.
    vx::ScriptCommonDialogs({}, false);
    vx::ScriptCommonDialogs({{IDOK, {Path("chosen")}}});
    Command(ID_FILE_SAVE_AS);
    EXPECT_TRUE(Exists("chosen.vxn"));
    EXPECT_EQ(doc->GetPathName(), Path("chosen.vxn"));
    EXPECT_EQ(doc->GetTitle(), CString(u"chosen.vxn"));
    EXPECT_FALSE(doc->IsModified());
    EXPECT_EQ(Caption(main->MDIGetActive()), CString(u"chosen.vxn"));

    // Save of a named document asks nothing.
    vx::ScriptCommonDialogs({}, false);
    // Restarted with no answers, so the empty record below means that no dialog was opened.
    vx::ScriptCommonDialogs({});
    doc->text = u"hello again";
    doc->SetModifiedFlag();
    Command(ID_FILE_SAVE);
    EXPECT_TRUE(vx::CommonDialogRecord().empty());
    EXPECT_FALSE(doc->IsModified());

    Command(ID_FILE_CLOSE);
    EXPECT_TRUE(main->GetChildFrames().empty());
    EXPECT_TRUE(g_asked.empty()); // not modified: no question
    auto* again = static_cast<NoteDoc*>(app.OpenDocumentFile(Path("chosen.vxn")));
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(again->text, CString(u"hello again"));
}

TEST_F(MdiDocTest, CloseOfAModifiedDocumentSavesOrStaysOpen)
{
    NoteDoc* doc = NewDoc();
    ASSERT_NE(doc, nullptr);
    doc->text = u"keep me";
    doc->SetModifiedFlag();
    // Yes, then the save dialog is cancelled: the window stays, nothing is lost.
    vx::ScriptCommonDialogs({}, false);
    vx::ScriptCommonDialogs({{IDCANCEL, {}}});
    Command(ID_FILE_CLOSE);
    // The question came first, and only then did the cancelled dialog stop the closing.
    EXPECT_EQ(g_asked, std::vector<CString>{CString(u"Note1")});
    ASSERT_EQ(main->GetChildFrames().size(), 1u);
    EXPECT_TRUE(doc->IsModified());
    EXPECT_EQ(doc->text, CString(u"keep me"));
    // Yes with a name: saved, then closed.
    vx::ScriptCommonDialogs({}, false);
    // The document is still modified, so the second close goes through question and dialog again,
    // this time with a name.
    vx::ScriptCommonDialogs({{IDOK, {Path("kept.vxn")}}});
    Command(ID_FILE_CLOSE);
    EXPECT_TRUE(main->GetChildFrames().empty());
    EXPECT_TRUE(Exists("kept.vxn"));
}

TEST_F(MdiDocTest, WindowsOfOneDocumentAreNumberedAndListed)
{
    NoteDoc* a = NewDoc();
    ASSERT_NE(a, nullptr);
    CMDIChildWnd* first = main->MDIGetActive();
    EXPECT_EQ(Caption(first), CString(u"Note1"));
    // Without windows the list stays away; with one, a separator and one checked item.
    HMENU menu = OpenWindowMenu();
    // The popup's own item, the separator and one window, which puts the window at position 2.
    ASSERT_EQ(GetMenuItemCount(menu), 3);
    EXPECT_EQ(ItemText(menu, 2), CString(u"&1 Note1"));
    EXPECT_EQ(GetMenuState(menu, 2, MF_BYPOSITION) & MF_CHECKED, MF_CHECKED);

    ASSERT_TRUE(Enabled(ID_WINDOW_NEW));
    // Opens a second frame and view on the same document; from then on both captions carry a
    // number, the first one included.
    Command(ID_WINDOW_NEW);
    ASSERT_EQ(main->GetChildFrames().size(), 2u);
    CMDIChildWnd* second = main->MDIGetActive();
    ASSERT_NE(second, first);
    EXPECT_EQ(second->GetActiveDocument(), a);
    EXPECT_EQ(Caption(first), CString(u"Note1:1"));
    EXPECT_EQ(Caption(second), CString(u"Note1:2"));

    NoteDoc* b = NewDoc();
    ASSERT_NE(b, nullptr);
    menu = OpenWindowMenu();
    // Opened again: the old list is replaced, not added to.
    menu = OpenWindowMenu();
    // One item, the separator and three windows. Had the second opening added to the list, there
    // would be nine.
    ASSERT_EQ(GetMenuItemCount(menu), 5);
    EXPECT_EQ(ItemText(menu, 2), CString(u"&1 Note1:1"));
    EXPECT_EQ(ItemText(menu, 3), CString(u"&2 Note1:2"));
    EXPECT_EQ(ItemText(menu, 4), CString(u"&3 Note2"));
    EXPECT_EQ(GetMenuState(menu, 2, MF_BYPOSITION) & MF_CHECKED, 0u);
    // The check mark belongs to the active window, which is the one created last.
    EXPECT_EQ(GetMenuState(menu, 4, MF_BYPOSITION) & MF_CHECKED, MF_CHECKED);
    // Choosing an item activates its window.
    Command(AFX_IDM_FIRST_MDICHILD);
    // The first list item has the id AFX_IDM_FIRST_MDICHILD, so the command leads to the window
    // listed as 1.
    EXPECT_EQ(main->MDIGetActive(), first);
    EXPECT_EQ(main->GetActiveDocument(), a);

    // A window closed: the document's last one loses its number.
    second->DestroyWindow();
    EXPECT_EQ(Caption(first), CString(u"Note1"));
    menu = OpenWindowMenu();
    // The closed window leaves no gap: Note2 moves up from number 3 to number 2.
    ASSERT_EQ(GetMenuItemCount(menu), 4);
    EXPECT_EQ(ItemText(menu, 3), CString(u"&2 Note2"));
}

TEST_F(MdiDocTest, RestoringAMaximisedWindowGivesAUsableSize)
{
    ASSERT_NE(NewDoc(), nullptr);
    ASSERT_NE(NewDoc(), nullptr);
    std::vector<CMDIChildWnd*> children = main->GetChildFrames();
    ASSERT_EQ(children.size(), 2u);
    children[1]->ShowWindow(SW_SHOWMAXIMIZED);
    vx::PumpMessages();
    EXPECT_TRUE(children[1]->IsZoomed());
    // The empty test guards back(), which is undefined on an empty vector.
    EXPECT_EQ(g_sizeTypes.empty() ? 0u : g_sizeTypes.back(), SIZE_MAXIMIZED);
    for (CMDIChildWnd* c : children) {
        c->ShowWindow(SW_RESTORE);
        vx::PumpMessages();
        EXPECT_FALSE(c->IsZoomed());
        // The frame's widget sits inside a QMdiSubWindow, and it is that outer window whose size
        // and position count in the MDI area.
        auto* sub = qobject_cast<QMdiSubWindow*>(c->GetWidget()->parentWidget());
        ASSERT_NE(sub, nullptr);
        const QSize area = main->GetMdiArea()->viewport()->size();
        // Half the area is the least that passes as usable; a window shrunk to little more than
        // its title bar fails here.
        EXPECT_GE(sub->height(), area.height() / 2) << sub->height() << " of " << area.height();
        EXPECT_GE(sub->width(), area.width() / 2) << sub->width() << " of " << area.width();
        EXPECT_LE(sub->geometry().bottom(), area.height());
    }
    EXPECT_EQ(g_sizeTypes.back(), SIZE_RESTORED);
    // The two windows do not lie exactly on each other.
    EXPECT_NE(children[0]->GetWidget()->parentWidget()->pos(), children[1]->GetWidget()->parentWidget()->pos());
}

} // namespace
