// Ctrl with the left or the right Shift key, pressed on the label view, sets the reading
// direction: the keys are told apart by the scan codes the key messages carry.
#include "vx/base/registry.h"
#include "vx/document/layoutpage.h"
#include "vx/document/vxdoc.h"
#include "vx/testing/testapp.h"
#include "vx/testing/testsupport.h"
#include "vx/ui/app.h"
#include "vx/view/tool.h"
#include "vx/view/vxview.h"

#include "viewkit.h"

#include <gtest/gtest.h>

#include <QtGui/QKeyEvent>
#include <QtWidgets/QApplication>
#include <QtWidgets/QWidget>

#include <memory>
#include <vector>

namespace {

// A main window that notes the reading directions it is told.
class DirectionFrame : public CWnd {
public:
    LRESULT WindowProc(UINT message, WPARAM w, LPARAM l) override
    {
        if (message == VXM_READING_DIRECTION)
            directions.push_back(int(w));
        return CWnd::WindowProc(message, w, l);
    }
    std::vector<int> directions;
};

TEST(LabelViewKeys, CtrlWithTheLeftOrRightShiftSetsTheReadingDirection)
{
    vx::EnsureTestApplication();
    vx::test::TempDir tmp;
    vx::SetRegistryRoots(tmp / "hkcu", tmp / "hklm");
    vx::CurrentTool() = 0;
    viewtest::QuietFrame services;
    auto doc = std::make_unique<CVxDoc>();
    doc->m_bAutoDelete = FALSE;
    viewtest::FixSheet(*doc, 720, 360);
    viewtest::WindowedView view(doc.get());
    view.OnActivateView(TRUE, &view, &view);
    CWinApp app(u"VxViewTest");
    DirectionFrame frame;
    ASSERT_TRUE(frame.Create(nullptr, nullptr, WS_POPUP, CRect(0, 0, 10, 10), nullptr, 0));
    app.m_pMainWnd = &frame;

    struct Press {
        Qt::KeyboardModifiers modifiers;
        quint32 keyCode; // X11: 50 left Shift, 62 right Shift
        quint32 keySym;
    } presses[] = {
        {Qt::ControlModifier | Qt::ShiftModifier, 50, 0xFFE1},
        {Qt::ControlModifier | Qt::ShiftModifier, 62, 0xFFE2},
        {Qt::ShiftModifier, 62, 0xFFE2}, // without Ctrl nothing changes
    };
    for (const Press& p : presses) {
        QKeyEvent e(QEvent::KeyPress, Qt::Key_Shift, p.modifiers, p.keyCode, p.keySym, 0);
        QApplication::sendEvent(view.GetWidget(), &e);
    }
    app.m_pMainWnd = nullptr;
    EXPECT_EQ(frame.directions, (std::vector<int>{0, 1}));
    frame.DestroyWindow();
    view.DestroyWindow();
}

} // namespace
