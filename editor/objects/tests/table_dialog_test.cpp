// The table's property sheet applied to new and existing tables, and the cell size dialog's
// typed entry on the timer clock.
#include "tabletest.h"
#include "vx/document/vxdoc.h"
#include "vx/objects/tabledlg.h"
#include "vx/ui/wnd.h"

#include "vx/document/propsheetobj.h"
#include "vx/ui/msgbox.h"

#include <QtCore/QTimer>
#include <QtWidgets/QApplication>

namespace {

using shapetest::ShapeTest;
using tabletest::MakeTable;

class TableDialogTest : public ShapeTest {
protected:
    void TearDown() override
    {
        vx::SetTablePropertiesDialog(VxRunTablePropertySheet);
        ShapeTest::TearDown();
    }
};

// The sheet's answer: the page's counts and OK.
int g_columns = 0, g_rows = 0;
BOOL PageSays(CTableObj& t)
{
    t.m_columns = g_columns;
    t.m_rows = g_rows;
    return TRUE;
}

int Width(const CTableObj& t, int i) { return t.m_columnGrid[i] - t.m_columnGrid[i - 1]; }

TEST_F(TableDialogTest, ANewTableIsTwoInchesSquareWithEqualCells)
{
    vx::SetTablePropertiesDialog(PageSays);
    g_columns = 3;
    g_rows = 2;
    CTableObj t(RECT{1000, 1000, 1000, 1000});
    t.SetLogPen(PS_NULL, 0, 0, 0);
    ASSERT_TRUE(t.EditProperties());
    EXPECT_EQ(t.m_cells.GetCount(), 6);
    EXPECT_EQ(Width(t, 1), Width(t, 2));
    EXPECT_LE(std::abs(Width(t, 3) - Width(t, 1)), 1);
    EXPECT_NEAR(CRect(t.m_rect).Width(), 1440, 3);
    EXPECT_NEAR(CRect(t.m_rect).Height(), 1440, 3);
    EXPECT_EQ(GetTablePanel()->m_columns, 3);
    EXPECT_EQ(GetTablePanel()->m_rows, 2);
}

TEST_F(TableDialogTest, MoreColumnsTakeTheLastOldWidth)
{
    vx::SetTablePropertiesDialog(PageSays);
    CVxDoc doc;
    auto t = MakeTable(3, 1, 100, 100);
    t->m_columnGrid[3] = 500; // the third column 300 wide
    t->FitRectToGrid();
    t->SetDocument(&doc);
    g_columns = 5;
    g_rows = 1;
    ASSERT_TRUE(t->EditProperties());
    EXPECT_EQ(t->m_columns, 5);
    EXPECT_EQ(t->m_cells.GetCount(), 5);
    EXPECT_EQ(Width(*t, 4), 300);
    EXPECT_EQ(Width(*t, 5), 300);
    // With keep size the table goes back to its width, every column scaled.
    t->m_keepSize = TRUE;
    const int before = CRect(t->m_rect).Width();
    g_columns = 6;
    ASSERT_TRUE(t->EditProperties());
    EXPECT_EQ(CRect(t->m_rect).Width(), before);
    t->SetDocument(nullptr);
}

// Offscreen no window is active, so no control has the focus: the test says which has.
class FocusedWidthDlg : public CTableCellWidthDlg {
public:
    using CTableCellWidthDlg::CTableCellWidthDlg;
    BOOL EditHasFocus() const override { return focused; }
    bool focused = true;
};

TEST_F(TableDialogTest, TypedWidthIsTakenAfterTheWait)
{
    const int unit = GetDisplayUnit(TRUE);
    SetDisplayUnit(VX_UNIT_INCH);
    vx::FakeTimerClock clock;
    FocusedWidthDlg dlg(72, 7200, 1440);
    CUnitConv inch;
    inch.Set(VX_UNIT_INCH, 720);
    auto text = [&] {
        CString s;
        dlg.GetDlgItem(22110)->GetWindowText(s);
        return s;
    };
    QTimer::singleShot(0, [&] {
        EXPECT_EQ(text(), inch.Format(1440, TRUE, FALSE));
        CWnd* edit = dlg.GetDlgItem(22110);
        // Without the focus the wait takes nothing; leaving the field takes the text.
        dlg.focused = false;
        edit->SetWindowText(u"1.5");
        dlg.SendMessage(WM_COMMAND, MAKELONG(22110, EN_CHANGE), LPARAM(edit->m_hWnd));
        clock.Advance(1500);
        vx::PumpMessages();
        EXPECT_EQ(dlg.m_value, 1440);
        dlg.SendMessage(WM_COMMAND, MAKELONG(22110, EN_KILLFOCUS), LPARAM(edit->m_hWnd));
        EXPECT_EQ(dlg.m_value, 1080);
        EXPECT_EQ(text(), inch.Format(1080, TRUE, FALSE));
        dlg.focused = true;
        edit->SetWindowText(u"12");
        dlg.SendMessage(WM_COMMAND, MAKELONG(22110, EN_CHANGE), LPARAM(edit->m_hWnd));
        clock.Advance(1499);
        vx::PumpMessages();
        EXPECT_EQ(text(), CString(u"12"));
        // Ten inches at most, shown again with the unit.
        clock.Advance(1);
        vx::PumpMessages();
        EXPECT_EQ(dlg.m_value, 7200);
        EXPECT_EQ(text(), inch.Format(7200, TRUE, FALSE));
        // An up-down step writes the edit only.
        NMUPDOWN ud{};
        ud.hdr.idFrom = 22111;
        ud.hdr.code = UDN_DELTAPOS;
        ud.iPos = inch.ScaleByUnit(7200);
        ud.iDelta = -10;
        dlg.SendMessage(WM_NOTIFY, 22111, reinterpret_cast<LPARAM>(&ud));
        EXPECT_EQ(dlg.m_value, 6480);
        EXPECT_EQ(text(), inch.Format(6480, TRUE, FALSE));
        dlg.SendMessage(WM_COMMAND, IDOK);
    });
    EXPECT_EQ(dlg.DoModal(), IDOK);
    EXPECT_EQ(dlg.m_value, 6480);
    SetDisplayUnit(unit);
}

TEST_F(TableDialogTest, ThePageRefusesCountsOutsideTheRange)
{
    CVxDoc doc;
    auto t = MakeTable(2, 2, 300, 200);
    t->SetDocument(&doc);
    vx::ScriptMessageBoxes({IDOK});
    bool refused = false;
    QTimer::singleShot(0, [&] {
        auto* sheet = DYNAMIC_DOWNCAST(CVxObjProperty, CWnd::FromWidget(QApplication::activeModalWidget()));
        ASSERT_TRUE(sheet);
        auto* page = DYNAMIC_DOWNCAST(CTableDlg, sheet->GetPage(0));
        ASSERT_TRUE(page);
        CString rows;
        page->GetDlgItem(22070)->GetWindowText(rows);
        EXPECT_EQ(rows, CString(u"2"));
        page->GetDlgItem(22073)->SetWindowText(u"101");
        const size_t boxes = vx::MessageBoxRecord().size();
        sheet->SendMessage(WM_COMMAND, IDOK);
        // The range message was shown and the sheet is still open.
        refused = vx::MessageBoxRecord().size() == boxes + 1 && QApplication::activeModalWidget() != nullptr;
        page->GetDlgItem(22073)->SetWindowText(u"4");
        sheet->SendMessage(WM_COMMAND, IDOK);
    });
    ASSERT_TRUE(t->EditProperties());
    EXPECT_TRUE(refused);
    EXPECT_EQ(t->m_columns, 4);
    EXPECT_EQ(t->m_cells.GetCount(), 8);
    vx::ScriptMessageBoxes({}, false);
    t->SetDocument(nullptr);
}

} // namespace
