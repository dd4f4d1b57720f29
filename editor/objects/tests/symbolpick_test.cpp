/*
 * Drives the symbol page through window messages, once inside an open property sheet and once
 * without a sheet. The sheet test sends what a font choice, a click and a double click in the grid
 * would send, then reads the code the page still holds after the sheet has closed. The second test
 * saves font and code from one page and loads them into another, so the profile is the link
 * between the two.
 */
#include "clipart_testenv.h"
#include "dlgkit.h"
#include "vx/objects/symbolobjfonts.h"
#include "vx/objects/symbolpick.h"
#include "vx/print/models.h"
#include "vx/ui/propsheet.h"

#include <gtest/gtest.h>

using cliptest::N;

namespace {

class SymbolPageTest : public shapetest::ShapeTest {
protected:
    void SetUp() override
    {
        shapetest::ShapeTest::SetUp();
        vx::print::SetDataFolder(std::string(VxTestPath("VX_SOURCE_DIR")) + "/data");
        vx::RegisterProgramFonts();
    }
    void TearDown() override
    {
        vx::print::SetDataFolder(std::string());
        shapetest::ShapeTest::TearDown();
    }
};

TEST_F(SymbolPageTest, ThePageListsTheFontPicksACellAndADoubleClickClosesTheSheet)
{
    CPropertySheet sheet(u"Szimbólum");
    CSymbolDlg page;
    page.m_fontName = u"No Such Symbols";
    page.m_code = 140;
    const INT_PTR result = dlgtest::RunSheet(sheet, page, [&](CSymbolDlg&) {
        auto* combo = DYNAMIC_DOWNCAST(CComboBox, page.GetDlgItem(CSymbolDlg::kFontCombo));
        ASSERT_TRUE(combo);
        const int at = combo->FindStringExact(-1, u"DE Rodevozi 1");
        ASSERT_GE(at, 0);
        // A face the list lacks gives way to the first entry.
        CString first;
        combo->GetLBText(0, first);
        EXPECT_EQ(page.m_fontName, first);
        combo->SetCurSel(at);
        // SetCurSel sends no notification by itself, so the page learns of the new font from this
        // hand-made CBN_SELCHANGE.
        page.SendMessage(WM_COMMAND, WPARAM(MAKELONG(WORD(CSymbolDlg::kFontCombo), CBN_SELCHANGE)), 0);
        EXPECT_EQ(N(page.m_fontName), "DE Rodevozi 1");
        EXPECT_EQ(page.m_grid.GetCellCount(), 167);
        // The remembered 140 is between the ranges: the grid shows cell 107.
        EXPECT_EQ(page.m_grid.GetSelectedCell(), 107);
        // A cell number is not simply the code minus 33: cell 0 holds 33, but cell 94 holds 161,
        // not 127.
        page.m_grid.SelectCell(94);
        page.SendMessage(WM_COMMAND, WPARAM(MAKELONG(WORD(CSymbolDlg::kGrid), 1)), 0);
        EXPECT_EQ(page.m_code, 161u);
        page.m_grid.SelectCell(0);
        page.SendMessage(WM_COMMAND, WPARAM(MAKELONG(WORD(CSymbolDlg::kGrid), 2)), 0);
    });
    EXPECT_EQ(result, IDOK);
    EXPECT_EQ(page.m_code, 33u);
}

TEST_F(SymbolPageTest, DefaultsLiveInTheObjectsSymbolSection)
{
    CSymbolDlg page;
    page.m_fontName = u"DE Rodevozi 1";
    page.m_code = 200;
    page.SaveDefaults();
    EXPECT_EQ(vx::CurrentProfile().GetProfileIntW(u"Objects\\Symbol", u"Code", 0), 200u);
    CSymbolDlg other;
    // A name that differs from the saved one shows that loading replaces what the page already
    // has.
    other.m_fontName = u"X";
    other.LoadDefaults();
    EXPECT_EQ(N(other.m_fontName), "DE Rodevozi 1");
    EXPECT_EQ(other.m_code, 200u);
}

} // namespace
