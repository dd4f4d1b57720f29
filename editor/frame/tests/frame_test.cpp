// The editor's windows as the application object makes them: the document manager's routing
// by file kind, zoom, modes, the label windows' tools and the saved window place.
#include "editorwindows.h"
#include "vx/frame/childfrm.h"
#include "vx/frame/docmanager.h"
#include "vx/frame/mainfrm.h"
#include "vx/frame/vxapp.h"
#include "vx/frame/zoom.h"

#include "vx/base/profile.h"
#include "vx/document/vedoc.h"
#include "vx/testing/privatesettings.h"
#include "vx/testing/testapp.h"
#include "vx/testing/testpaths.h"
#include "vx/testing/testsupport.h"
#include "vx/ui/msgbox.h"
#include "vx/ui/res.h"
#include "vx/view/selstate.h"
#include "vx/view/vxview.h"

#include <QtCore/QMimeData>
#include <QtCore/QUrl>
#include <QtGui/QDropEvent>
#include <QtGui/QImage>
#include <QtWidgets/QApplication>
#include <QtWidgets/QWidget>

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

// A label view that records what is inserted into it.
class FrameTestView : public CVxView {
    // Gives the class the runtime information that RUNTIME_CLASS in SetUp hands to the
    // application, so label windows are made with this view and ActiveView can downcast to it.
    DECLARE_DYNCREATE(FrameTestView)
public:
    BOOL InsertTextFile(LPCTSTR path) override { return Note(u"text:", path); }
    BOOL InsertPartsFile(LPCTSTR path) override { return Note(u"parts:", path); }
    BOOL InsertPictureFile(LPCTSTR path) override { return Note(u"picture:", path); }
    std::vector<std::u16string> inserts;

private:
    // Adds one entry made of the kind and the path, for example "text:" followed by the full path;
    // a null path is noted as an empty one. It answers TRUE without touching the label, so the
    // caller goes on as after a successful insertion.
    BOOL Note(const char16_t* kind, LPCTSTR path)
    {
        inserts.push_back(std::u16string(kind) + (path ? path : u""));
        return TRUE;
    }
};
IMPLEMENT_DYNCREATE(FrameTestView, CVxView)

namespace {

// The initializer is what matters: it registers the environment before main runs the tests. The
// variable itself is not read, and GoogleTest owns and deletes the object.
[[maybe_unused]] const auto* g_env = ::testing::AddGlobalTestEnvironment(new vx::test::PrivateSettingsEnvironment);

// How many boxes asked a text (the tests have no printer, whose boxes come too).
int BoxesWith(const CString& text)
{
    // Find gives -1 when the text is absent, so the comparison adds 1 per matching box; a box
    // holding the text twice still counts once.
    int n = 0;
    for (const auto& box : vx::MessageBoxRecord())
        n += box.text.Find(text) >= 0;
    return n;
}

using frametest::Wide;

// The application's windows with the shipped resources, message boxes scripted.
class EditorFrame : public ::testing::Test {
protected:
    // A fatal failure inside the helper ends SetUp here, and GoogleTest then skips the test body
    // but still runs TearDown.
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(frametest::OpenEditorWindows(app, frame, RUNTIME_CLASS(FrameTestView)));
    }
    void TearDown() override
    {
        frametest::CloseEditorWindows(app, frame);
        // The current tool is shared by the whole process and outlives the windows. Without the
        // reset a test would begin with the tool the one before it left, such as the 4 set by
        // EachLabelWindowKeepsItsTool.
        vx::CurrentTool() = 0;
    }
    int OpenCount() const { return app->m_pDocManager->GetOpenDocumentCount(); }
    FrameTestView* ActiveView() const { return vx::DynamicDowncast<FrameTestView>(frame->GetActiveLabelView()); }
    // Takes the way of the File New command and then asks the frame for its active child, so it
    // relies on the new window being activated. Callers check the result for null.
    CChildFrame* NewLabelWindow()
    {
        app->OnFileNew();
        return frame->GetActiveChildFrame();
    }

    // Declared before app and therefore destroyed after it, so the folder with the test's files
    // still exists while the application object goes.
    vx::test::TempDir dir;
    std::unique_ptr<CVxApp> app;
    // Not owned here: OpenEditorWindows fills it in and CloseEditorWindows takes it back together
    // with app.
    CMainFrame* frame = nullptr;
};

TEST_F(EditorFrame, FilesAreRoutedByTheirKind)
{
    // A text file in capitals and a JPEG whose extension says nothing are inserted into a new
    // label; database files are refused while no label is open.
    const std::string text = dir / "notes.TXT";
    vx::test::WriteAll(text, "Hello");
    const std::string jpeg = dir / "photo.dat";
    // The format is named in the call to save because Qt would otherwise derive it from the
    // extension, and "dat" names no picture format.
    QImage image(8, 8, QImage::Format_RGB32);
    image.fill(Qt::red);
    ASSERT_TRUE(image.save(QString::fromStdString(jpeg), "JPG"));
    const std::string csv = dir / "list.csv";
    vx::test::WriteAll(csv, "a;b\n1;2\n");
    const std::string mdb = dir / "list.mdb";
    // Sixty-four zero bytes: the content gives no hint of a database, so the extension has to
    // decide.
    vx::test::WriteAll(mdb, std::string(64, '\0'));
    struct Case {
        std::string path;
        const char16_t* insert; // null: refused
    } cases[] = {{text, u"text:"}, {jpeg, u"picture:"}, {csv, nullptr}, {mdb, nullptr}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        // Starts the case with no label open, which the refusal of database files depends on and
        // which makes the expected count exactly 1 or 0.
        app->CloseAllDocuments(TRUE);
        // The script is renewed for each case because a refusal must be reported exactly once; a
        // box still recorded from the csv case would make the mdb case count two.
        vx::ScriptMessageBoxes({}, false);
        vx::ScriptMessageBoxes({});
        CDocument* doc = app->OpenDocumentFile(Wide(c.path));
        if (c.insert) {
            ASSERT_NE(doc, nullptr);
            EXPECT_EQ(OpenCount(), 1);
            ASSERT_NE(ActiveView(), nullptr);
            // Comparing the whole list also catches a file inserted twice or by two ways. The view
            // belongs to the label just made, so its list starts empty.
            EXPECT_EQ(ActiveView()->inserts, std::vector<std::u16string>{std::u16string(c.insert) + std::u16string(Wide(c.path).View())});
            EXPECT_EQ(BoxesWith(vx::LoadStringOrEmpty(61697)), 0);
        } else {
            EXPECT_EQ(doc, nullptr);
            EXPECT_EQ(OpenCount(), 0);
            EXPECT_EQ(BoxesWith(vx::LoadStringOrEmpty(61697)), 1);
        }
    }
}

TEST_F(EditorFrame, ZoomCommandsAndMessages)
{
    ASSERT_NE(NewLabelWindow(), nullptr);
    CVxView* view = frame->GetActiveLabelView();
    ASSERT_NE(view, nullptr);
    // Starts at 50 %, a value outside the toggle's cycle, so the first toggle has to enter the
    // cycle at its first place, 1.
    frame->SetZoom(500, FALSE);
    EXPECT_EQ(view->m_nZoom, 500);
    // 8950 cycles actual size, fit to the window and 100 %.
    for (int expected : {1, -1, 1000}) {
        frame->SendMessage(WM_COMMAND, VX_ID_ZOOM_TOGGLE, 0);
        EXPECT_EQ(view->m_nZoom, expected);
        // The view and the zoom box hold the value separately, so both are checked after each
        // command.
        EXPECT_EQ(frame->GetModeBar().GetZoomBox().GetZoom(), expected);
    }
    // Only values of the zoom table are taken; the message always answers 1.
    EXPECT_EQ(frame->SendMessage(VXM_SET_ZOOM, 333, 1), 1);
    // 333 is no table value, so the view stays at the 1000 left by the last toggle.
    EXPECT_EQ(view->m_nZoom, 1000);
    EXPECT_EQ(frame->SendMessage(VXM_SET_ZOOM, 750, 0), 1);
    EXPECT_EQ(view->m_nZoom, 750);
    // The step is taken from the current zoom: 750 goes to 1000, the next larger table value.
    frame->SendMessage(WM_COMMAND, VX_ID_ZOOM_IN, 0);
    EXPECT_EQ(view->m_nZoom, 1000);
    frame->SetZoom(4000, FALSE);
    // 4000 is the largest step, so zooming in has nowhere to go and must leave the value as it is.
    frame->SendMessage(WM_COMMAND, VX_ID_ZOOM_IN, 0);
    EXPECT_EQ(view->m_nZoom, 4000);
    // A zoom off the table selects nothing in the zoom box.
    frame->GetModeBar().GetZoomBox().SetZoom(1100);
    // Here -1 says that no entry is selected; in the cycle above the same number is the zoom that
    // fits the window.
    EXPECT_EQ(frame->GetModeBar().GetZoomBox().GetZoom(), -1);
}

TEST_F(EditorFrame, EachLabelWindowKeepsItsTool)
{
    CChildFrame* a = NewLabelWindow();
    CChildFrame* b = NewLabelWindow();
    ASSERT_TRUE(a && b && a != b);
    // Window b was made last and is the active one, so this is a real change of window and the
    // tool set next belongs to a.
    frame->MDIActivate(a);
    vx::CurrentTool() = 2;
    vx::ToolLocked() = TRUE;
    frame->MDIActivate(b);
    // Leaving a stores its tool 2 and the lock with a; b brings back its own state, which is still
    // tool 0 and unlocked.
    EXPECT_EQ(vx::CurrentTool(), 0);
    EXPECT_FALSE(vx::ToolLocked());
    vx::CurrentTool() = 4;
    frame->MDIActivate(a);
    EXPECT_EQ(vx::CurrentTool(), 2);
    EXPECT_TRUE(vx::ToolLocked());
    // The second visit to b shows that its 4 was stored on leaving, just as a's 2 was.
    frame->MDIActivate(b);
    EXPECT_EQ(vx::CurrentTool(), 4);
    EXPECT_EQ(frame->GetActiveChildToolbar(), &b->GetToolBar());
}

TEST_F(EditorFrame, ToolGroupsRememberTheirTool)
{
    CChildFrame* child = NewLabelWindow();
    ASSERT_NE(child, nullptr);
    CChildFrmToolbar& bar = child->GetToolBar();
    // The steps run on one toolbar, so their order matters. Choosing 828 makes the shape group
    // return 828 where it first returned 827. In the text group 824 is chosen, then plain text,
    // and the group button answers 823 rather than 824, so going back to plain text also resets
    // what that group remembers.
    struct Step {
        UINT command;
        UINT returned;
        int group;
    } steps[] = {
        {VX_ID_SHAPE_GROUP, 827, 2}, // the group's first tool at first
        {828, 828, 2},
        {VX_ID_SHAPE_GROUP, 828, 2}, // the group button arms the tool last chosen
        {830, 830, 1},
        {VX_ID_LINE_GROUP, 830, 1},
        {824, 824, 0},
        {VX_ID_INSERT_TEXT, VX_ID_INSERT_TEXT, 0}, // back to plain text
        {VX_ID_TEXT_GROUP, 823, 0},
        {820, 820, 3},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(s.command);
        // SetCurrentTool returns the tool that was really armed, which differs from the command
        // when a group button is pressed; the group is read only after the call has updated it.
        EXPECT_EQ(bar.SetCurrentTool(s.command), s.returned);
        EXPECT_EQ(bar.m_nCurrentGroup, s.group);
    }
}

TEST_F(EditorFrame, ModeChangesAskAndCanBeDeclined)
{
    // Sets the starting mode directly; the questions tested below come from the mode button and
    // the menu command.
    frame->EnterExpressMode(1);
    EXPECT_EQ(frame->GetMode(), VX_MODE_EXPRESS);
    // The scripted No answers the question raised by the button, and the mode must then stay
    // Express.
    vx::ScriptMessageBoxes({IDNO});
    frame->PressModeButton(VX_MODE_PROFESSIONAL);
    EXPECT_EQ(frame->GetMode(), VX_MODE_EXPRESS);
    EXPECT_EQ(BoxesWith(u"Átvált Professional-ba."), 1);
    vx::ScriptMessageBoxes({}, false);
    vx::ScriptMessageBoxes({IDYES});
    // Asks for the same change through the menu command, this time answered with Yes.
    frame->SendMessage(WM_COMMAND, VX_ID_MODE_PRO, 0);
    EXPECT_EQ(frame->GetMode(), VX_MODE_PROFESSIONAL);
    // An accepted change is written to the profile at once. The default of 0 differs from the
    // expected 2, so a missing entry cannot pass.
    EXPECT_EQ(vx::CurrentProfile().GetProfileIntW(u"Settings", u"Mode", 0), 2u);
    // Snap and back asks nothing and returns to the mode before it.
    vx::ScriptMessageBoxes({}, false);
    vx::ScriptMessageBoxes({});
    // The Snap explanation is no message box; it is silenced here.
    vx::CurrentProfile().WriteProfileInt(u"Settings", u"NoMsgSnapExplain", 1);
    frame->EnterSnapMode(0);
    EXPECT_EQ(frame->GetMode(), VX_MODE_SNAP);
    frame->ReturnFromSnap();
    EXPECT_EQ(frame->GetMode(), VX_MODE_PROFESSIONAL);
    // Searches for the first word only, so a switch question that opens the same way but names
    // another mode would be counted too.
    EXPECT_EQ(BoxesWith(u"Átvált"), 0);
}

TEST_F(EditorFrame, FilesDroppedOnTheMainWindowOpen)
{
    const std::string text = dir / "dropped.txt";
    vx::test::WriteAll(text, "Hello");
    // The counts below are absolute, so no label may be open when the first drop is sent.
    app->CloseAllDocuments(TRUE);
    vx::ScriptMessageBoxes({}, false);
    vx::ScriptMessageBoxes({});
    QWidget* w = frame->GetWidget();
    ASSERT_NE(w, nullptr);
    // Plays a whole drop, the enter event and then the drop itself, and reports true only if the
    // window accepted both. sendEvent delivers before it returns, so the caller can look at the
    // open documents straight away.
    auto dropOf = [&](const QMimeData& data) {
        QDragEnterEvent enter(QPoint(5, 5), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        // Both events are marked as ignored before sending, so an accepted state afterwards can
        // only come from their handling.
        enter.ignore();
        QApplication::sendEvent(w, &enter);
        QDropEvent drop(QPointF(5, 5), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        drop.ignore();
        QApplication::sendEvent(w, &drop);
        return enter.isAccepted() && drop.isAccepted();
    };
    // Only files are taken: a dropped text opens nothing here.
    QMimeData plain;
    plain.setText(QStringLiteral("Hello"));
    EXPECT_FALSE(dropOf(plain));
    EXPECT_EQ(OpenCount(), 0);
    // A dropped text file goes the way of the file dialog: a new label holding its text.
    QMimeData files;
    files.setUrls({QUrl::fromLocalFile(QString::fromStdString(text))});
    EXPECT_TRUE(dropOf(files));
    EXPECT_EQ(OpenCount(), 1);
}

TEST(WindowPlacement, RoundTripThroughTheProfile)
{
    // The application names the profile at start; this test has no application.
    const std::u16string keptKey(vx::CurrentProfile().RegistryKey());
    // The names are copied into strings of the test's own before the profile is renamed below.
    const std::u16string keptName(vx::CurrentProfile().ProfileName());
    vx::CurrentProfile().SetRegistryKey(u"Vellix");
    vx::CurrentProfile().SetProfileName(u"WindowPlacementTest");
    // Puts the names back in its destructor, so the profile is restored even when the ASSERT
    // further down leaves the test early.
    struct Restore {
        std::u16string key, name;
        ~Restore()
        {
            vx::CurrentProfile().SetRegistryKey(key);
            vx::CurrentProfile().SetProfileName(name);
        }
    } restore{keptKey, keptName};
    WINDOWPLACEMENT p;
    p.flags = WPF_RESTORETOMAXIMIZED;
    p.showCmd = 3;
    p.rcNormalPosition = RECT{10, -20, 810, 620};
    CMainFrame::SavePlacement(p);
    // The order is flags, show command, the minimized and maximized positions, then left, top,
    // right and bottom of the normal rectangle. The negative top, -20, must keep its sign.
    EXPECT_EQ(vx::CurrentProfile().GetProfileStringW(u"Settings", u"WindowPos"), u"2,3,-1,-1,-1,-1,10,-20,810,620");
    WINDOWPLACEMENT q;
    ASSERT_TRUE(CMainFrame::GetSavedPlacement(q));
    EXPECT_EQ(q.flags, p.flags);
    EXPECT_EQ(q.showCmd, p.showCmd);
    EXPECT_EQ(q.ptMinPosition.x, -1);
    EXPECT_EQ(q.ptMaxPosition.y, -1);
    // RECT has no comparison of its own, so both sides are wrapped in CRect.
    EXPECT_EQ(CRect(q.rcNormalPosition), CRect(p.rcNormalPosition));
    // Fewer than ten fields are no placement.
    for (const char16_t* bad : {u"", u"2,3,-1,-1,-1,-1,10,-20,810", u"two,3,-1,-1,-1,-1,10,-20,810,620"}) {
        // The third text does have ten fields, but its first is the word "two", so a field that is
        // no number also makes the placement invalid.
        vx::CurrentProfile().WriteProfileStringW(u"Settings", u"WindowPos", bad);
        EXPECT_FALSE(CMainFrame::GetSavedPlacement(q));
    }
    // Writing null removes the entry, while the test's own profile name is still in force.
    vx::CurrentProfile().WriteProfileStringW(u"Settings", u"WindowPos", nullptr);
}

TEST(ZoomSteps, NextStepAndTable)
{
    // The answer -100 means there is no further step: above 4000 or below 250. A value between
    // steps goes to its neighbour, so 1100 gives 1250 upwards and 1000 downwards. The special
    // zooms 1 and -1 step up to 250, the smallest step.
    struct Case {
        int value;
        BOOL larger;
        int next;
    } cases[] = {{1000, TRUE, 1250}, {1000, FALSE, 750}, {4000, TRUE, -100}, {250, FALSE, -100},
                 {1100, TRUE, 1250}, {1100, FALSE, 1000}, {1, TRUE, 250},     {-1, TRUE, 250}};
    for (const Case& c : cases)
        EXPECT_EQ(GetNextZoomStep(c.value, c.larger), c.next) << c.value << (c.larger ? " up" : " down");
    EXPECT_EQ(FindZoomStep(250), 0);
    // As an argument -1 is the zoom that fits the window, a table entry at index 11; as a result,
    // in the next line, -1 means not found.
    EXPECT_EQ(FindZoomStep(-1), 11);
    EXPECT_EQ(FindZoomStep(1100), -1);
}

TEST(FileKinds, ByExtensionAndBack)
{
    // Only the last extension of the file name counts, in either case of letters: "part.tar.lbp"
    // is judged by "lbp", and the dot in the folder "/x.lbx" does not make "readme" a label. Kind
    // 0 is a valid answer, so callers must test for a negative value, not for zero.
    struct Case {
        const char16_t* path;
        int kind;
    } cases[] = {{u"a.lbx", 2},  {u"/x/NOTES.TXT", 8}, {u"part.tar.lbp", 5}, {u"/x.lbx/readme", -1},
                 {u"page.Htm", 7}, {u"noext", -1},     {u"a.mbl", 0}};
    for (const Case& c : cases)
        EXPECT_EQ(GetFileKindByExt(c.path), c.kind);
    // Kinds 2 and 11 share one extension, so the way back is not unique: 11 gives "lbx", which is
    // read as 2.
    EXPECT_EQ(GetFileExtByKind(2), CString(u"lbx"));
    EXPECT_EQ(GetFileExtByKind(11), CString(u"lbx"));
    // A negative kind has no extension (the table is never read before its start).
    EXPECT_EQ(GetFileExtByKind(-1), CString());
    EXPECT_EQ(GetFileExtByKind(-9), CString());
}

TEST(FileFilters, IndexByExtension)
{
    // Names and patterns alternate between the bars, and the index counts the pairs from zero:
    // Labels 0, Old 1, All 2.
    const char16_t* filter = u"Labels (*.lbx)|*.lbx|Old (*.lbl; *.mbl)|*.lbl; *.mbl|All (*.*)|*.*|";
    EXPECT_EQ(FindFilterIndexByExt(filter, u"a.LBL", 0), 1);
    EXPECT_EQ(FindFilterIndexByExt(filter, u"a.mbl", 0), 1);
    // "a.lbx" matches only the pair at index 0, which no longer counts when the last argument is
    // 1.
    EXPECT_EQ(FindFilterIndexByExt(filter, u"a.lbx", 1), -1);
    EXPECT_EQ(FindFilterIndexByExt(filter, u"", 0), -1);
    // The pattern "*.*" is no match for a particular extension, so "txt" is not found rather than
    // answered with 2.
    EXPECT_EQ(FindFilterIndexByExt(filter, u"a.txt", 0), -1);
}

// Adds nothing to the fixture; it only gives the tests below a suite name of their own.
class DocumentTypes : public EditorFrame {};

TEST_F(DocumentTypes, DialogFiltersWithoutTheAddressBook)
{
    const VxFileFilter open = CVxDocManager::BuildDialogFilter(TRUE, u"", nullptr);
    EXPECT_EQ(open.count, 6);
    EXPECT_EQ(open.selected, 2);
    EXPECT_EQ(open.defExt, CString(u"lbx"));
    EXPECT_NE(open.text.Find(u"|**.lbx; *.lbl; *.mbl|"), -1);
    const VxFileFilter save = CVxDocManager::BuildDialogFilter(FALSE, u"old.lbl", nullptr);
    // Label, label 4.2, template, layout-style template, all files: no address-book template.
    EXPECT_EQ(save.count, 5);
    EXPECT_EQ(save.selected, 2);
    // Looks for eight characters of string 2007, skipping its first one, which is enough to show
    // that this type was left out.
    EXPECT_EQ(save.text.Find(vx::LoadStringOrEmpty(2007).Mid(1, 8)), -1);
}

TEST_F(DocumentTypes, RegisteredWithTheDesktop)
{
    const std::string data = dir / "data";
    const char* old = std::getenv("XDG_DATA_HOME");
    // The value is copied because setenv may invalidate the pointer from getenv; afterwards the
    // pointer serves only to tell an unset variable from an empty one.
    const std::string saved = old ? old : "";
    // Sends what the registration writes into the temporary folder instead of the user's own data
    // folder.
    setenv("XDG_DATA_HOME", data.c_str(), 1);
    app->GetVxDocManager()->RegisterDocType(2001, -1);
    app->GetVxDocManager()->RegisterDocType(2011, -1);
    app->GetVxDocManager()->RegisterDocType(2002, -1); // no type id: nothing
    app->GetVxDocManager()->RegisterDocType(2003, 2);
    // The variable is restored before the first ASSERT, so a failure below cannot leave it changed
    // for later tests.
    if (old)
        setenv("XDG_DATA_HOME", saved.c_str(), 1);
    else
        unsetenv("XDG_DATA_HOME");
    std::vector<std::string> names;
    // A directory is listed in no fixed order, so the texts are joined and searched as one.
    for (const auto& e : std::filesystem::directory_iterator(data + "/mime/packages"))
        names.push_back(vx::test::ReadAll(e.path().string()));
    // Four types were registered but 2002 writes nothing, which leaves three. The ASSERT also
    // guards the three indexes used next.
    ASSERT_EQ(names.size(), 3u);
    std::string all = names[0] + names[1] + names[2];
    EXPECT_NE(all.find("<glob pattern=\"*.lbx\"/>"), std::string::npos) << all;
    EXPECT_NE(all.find("<glob pattern=\"*.lbl\"/>"), std::string::npos) << all;
    EXPECT_NE(all.find("<comment>Vellix elrendezés</comment>"), std::string::npos) << all;
    int desktops = 0;
    for (const auto& e : std::filesystem::directory_iterator(data + "/applications")) {
        const std::string entry = vx::test::ReadAll(e.path().string());
        EXPECT_NE(entry.find("/VxDesigner\" %f\n"), std::string::npos) << entry;
        EXPECT_NE(entry.find("MimeType=application/x-vellix-"), std::string::npos) << entry;
        EXPECT_NE(entry.find("Icon=vellix-designer\n"), std::string::npos) << entry;
        ++desktops;
    }
    EXPECT_EQ(desktops, 3);
    // Only the type registered with an icon number names its icon, the program's third.
    const std::string parts = "application-x-vellix-VxDesigner.Elrendez-sR-szek-lbp";
    EXPECT_NE(all.find("<icon name=\"" + parts + "\"/>"), std::string::npos) << all;
    // Searches again from one character behind the first icon entry, so a second one anywhere in
    // the joined texts would be found.
    EXPECT_EQ(all.find("<icon name=", all.find("<icon name=") + 1), std::string::npos) << all;
    vx::ResourceLibrary* lib = vx::CurrentResourceLibrary();
    ASSERT_TRUE(lib && lib->FindIcon(2003));
    const std::string icon = vx::test::ReadAll(data + "/icons/hicolor/48x48/mimetypes/" + parts + ".png");
    // The installed picture must equal the resource byte for byte, so it is copied and not
    // converted.
    EXPECT_EQ(icon, std::string(reinterpret_cast<const char*>(lib->FindIcon(2003)->data()), lib->FindIcon(2003)->size()));
    EXPECT_FALSE(vx::test::ReadAll(data + "/icons/hicolor/48x48/apps/vellix-designer.png").empty());
}

} // namespace
