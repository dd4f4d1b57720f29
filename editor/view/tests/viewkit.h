// What the view tests share: a frame that takes every call to its bars, a view in a window of
// its own, a sheet of a fixed size, and the tools' starting state.
#pragma once
#include "vx/base/registry.h"
#include "vx/document/frameservices.h"
#include "vx/document/layoutpage.h"
#include "vx/document/undo.h"
#include "vx/document/vedoc.h"
#include "vx/document/vxdoc.h"
#include "vx/testing/testapp.h"
#include "vx/testing/testpaths.h"
#include "vx/testing/testsupport.h"
#include "vx/ui/app.h"
#include "vx/ui/capture.h"
#include "vx/ui/msgbox.h"
#include "vx/ui/res.h"
#include "vx/view/tool.h"
#include "vx/view/vxview.h"

#include <gtest/gtest.h>

#include <QtGui/QMouseEvent>
#include <QtTest/QTest>
#include <QtWidgets/QApplication>
#include <QtWidgets/QWidget>

#include <initializer_list>
#include <memory>
#include <string>
#include <vector>

namespace viewtest {

// The frame's bars, which take every call and answer nothing; a test overrides what it
// records.
class QuietFrame : public IVxFrameServices {
public:
    explicit QuietFrame(bool barsCreated = true) : barsCreated_(barsCreated) { vx::SetFrameServices(this); }
    ~QuietFrame() override { vx::SetFrameServices(nullptr); }
    int GetEditorMode() override { return 2; }
    bool AreBarsCreated() override { return barsCreated_; }
    BOOL PostToPropertyBars(UINT, WPARAM, LPARAM) override { return TRUE; }
    LRESULT SendToPropertyBars(UINT, WPARAM, LPARAM) override { return 0; }
    BOOL PostToTextBoxBar(UINT, WPARAM, LPARAM) override { return TRUE; }
    void RefreshPropertyBars() override {}
    bool HasObjectDock() override { return false; }
    BOOL PostToObjectDock(UINT, WPARAM, LPARAM) override { return TRUE; }
    LRESULT SendToObjectDock(UINT, WPARAM, LPARAM) override { return 0; }
    int GetObjectDockTab() override { return 0; }
    void RefreshObjectDockTab(int, BOOL) override {}
    void SelectPageTab(LPCTSTR) override {}
    void RemovePageTab(LPCTSTR) override {}

private:
    bool barsCreated_;
};

// A view of the document in a window of its own, which the test deletes.
class WindowedView : public CVxView {
public:
    explicit WindowedView(CVxDoc* doc, CRect rect = CRect(0, 0, 400, 300), DWORD style = WS_POPUP)
    {
        Create(nullptr, nullptr, style, rect, nullptr, 0);
        doc->AddView(this);
    }
    ~WindowedView() override
    {
        if (m_pDocument)
            m_pDocument->RemoveView(this);
    }
    void PostNcDestroy() override {}
};

// The active sheet width x height logical units, with no printer or margins, not growing with
// its objects.
inline void FixSheet(CVxDoc& doc, int width, int height)
{
    CLayoutSheet& sheet = doc.GetActivePage()->m_sheet;
    sheet.SetPrinter(nullptr);
    sheet.m_orientation = 1;
    sheet.m_width = width;
    sheet.m_height = height;
    sheet.m_margins = RECT{};
    sheet.m_autoLength = FALSE;
}

// The program's resources, loaded once for every test; null when they do not load.
inline std::shared_ptr<vx::ResourceLibrary> UiPack()
{
    static auto lib = vx::ResourceLibrary::Load(std::string(VxTestPath("VX_PROGRAM_FOLDER")) + "/libVxUiPack.so");
    return lib;
}

// The program's resources, settings under tmp, an application without the grid and no tool
// chosen. Call through ASSERT_NO_FATAL_FAILURE: a failure leaves the set-up.
template <class App = CWinApp>
void StartTools(const vx::test::TempDir& tmp, std::unique_ptr<App>& app, const char16_t* appName)
{
    vx::EnsureTestApplication();
    // No printer of the family here: its message answers itself.
    vx::ScriptMessageBoxes({}, true);
    vx::SetRegistryRoots(tmp / "hkcu", tmp / "hklm");
    const auto lib = UiPack();
    ASSERT_TRUE(lib);
    vx::SetResourceLibrary(lib);
    app = std::make_unique<App>(appName);
    app->WriteProfileInt(u"Layout Settings", u"Grid", 0);
    vx::CurrentTool() = 0;
    vx::ToolLocked() = FALSE;
    CVxTool::State() = VxToolState{};
}

// A new object of type T on the active page, which owns it.
template <class T, class... A>
T* AddObject(CVxDoc& doc, const RECT& r, A... args)
{
    T* obj = new T(r, args...);
    doc.AddObject(obj, FALSE, 0);
    return obj;
}

// The view's selection set to these objects alone.
inline void SelectOnly(CVxView& view, std::initializer_list<CVxObj*> objs)
{
    view.Select(nullptr, FALSE);
    for (CVxObj* o : objs)
        view.Select(o, TRUE);
}

// The active page's objects, back to front.
inline std::vector<CVxObj*> ObjectOrder(CVxDoc& doc)
{
    std::vector<CVxObj*> out;
    CVxObjList& l = doc.GetActivePage()->m_objects;
    for (POSITION pos = l.GetHeadPosition(); pos;)
        out.push_back(l.GetNextObj(pos));
    return out;
}

// A view of type View on a 2880 x 2160 sheet at zoom 750 (10 document units a pixel at 96 dpi,
// the sheet's origin at client (72, 48)), the frame's bars a Frame and the tools at their start.
// The fixture's SetUp calls Open through ASSERT_NO_FATAL_FAILURE.
template <class View, class Frame = QuietFrame>
class ToolFixture : public ::testing::Test {
protected:
    void Open(const char16_t* appName)
    {
        ASSERT_NO_FATAL_FAILURE(StartTools(tmp, app, appName));
        doc = std::make_unique<CVeDoc>();
        doc->m_bAutoDelete = FALSE;
        FixSheet(*doc, 2880, 2160);
        view = std::make_unique<View>(doc.get());
        view->SetZoom(750);
    }
    void TearDown() override
    {
        ReleaseCapture();
        view.reset();
        doc.reset();
        app.reset();
    }

    QWidget* W() const { return view->GetWidget(); }
    CUndoManager* Undo() const { return GetActiveUndoManager(doc.get()); }
    int Steps() const { return Undo() ? Undo()->GetStepCount() : 0; }
    void Command(UINT id) { view->SendMessage(WM_COMMAND, id, 0); }
    // A move with the buttons held and the modifiers given (QTest's move carries neither).
    void SendMove(QPoint p, Qt::MouseButtons held, Qt::KeyboardModifiers mods)
    {
        QMouseEvent e(QEvent::MouseMove, QPointF(p), W()->mapToGlobal(QPointF(p)), Qt::NoButton, held, mods);
        QApplication::sendEvent(W(), &e);
    }
    // A press of the left button, a move halfway, a move to the end and the release.
    void Drag(QPoint from, QPoint to, Qt::KeyboardModifiers mods = {})
    {
        QTest::mousePress(W(), Qt::LeftButton, mods, from);
        SendMove(QPoint((from.x() + to.x()) / 2, (from.y() + to.y()) / 2), Qt::LeftButton, mods);
        SendMove(to, Qt::LeftButton, mods);
        QTest::mouseRelease(W(), Qt::LeftButton, mods, to);
    }

    vx::test::TempDir tmp;
    Frame bars;
    std::unique_ptr<CWinApp> app;
    std::unique_ptr<CVeDoc> doc;
    std::unique_ptr<View> view;
};

} // namespace viewtest
