/*
 * Runs the export dialog without a modal loop and checks which forms it lists, which one it
 * selects and which check boxes it enables. A test sets the dialog's option members first, then
 * calls Create, which fills the list from them, and acts through Choose, OnOK or OnCancel before
 * DestroyWindow. The remembered form and the resource library are shared by the whole process, so
 * the fixture sets them up before each test and puts them back afterwards.
 */
#include "docenv.h"
#include "vx/document/doccmd.h"
#include "vx/document/exportdlg.h"
#include "vx/document/vxdoc.h"
#include "vx/document/vxobj.h"
#include "vx/objects/tableobj.h"
#include "vx/testing/testapp.h"
#include "vx/testing/testpaths.h"
#include "vx/ui/commdlg.h"
#include "vx/ui/res.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace {

// The word parameter of a control's WM_COMMAND.
WPARAM CommandParam(int id, UINT code) { return WPARAM(DWORD(id & 0xFFFF) | (DWORD(code) << 16)); }

std::shared_ptr<vx::ResourceLibrary> UiPack()
{
    // Loaded on the first call and kept for the whole run. A failed load is kept too, so SetUp
    // then stops every test at its assertion.
    static auto lib = vx::ResourceLibrary::Load(std::string(VxTestPath("VX_UIPACK_FOLDER")) + "/libVxUiPack.so");
    return lib;
}

class ExportDlgBase : public ::testing::Test {
protected:
    void SetUp() override
    {
        vx::EnsureTestApplication();
        doctest::Prepare();
        ASSERT_TRUE(UiPack());
        // Has to follow Prepare, which installs the fixture texts; the other way round the list
        // would not show the names the tests look for.
        vx::SetResourceLibrary(UiPack());
        // The shipped texts make the printer list speak up about the missing spooler.
        vx::ScriptMessageBoxes({});
        vx::SetRememberedExportForm(0);
    }
    void TearDown() override
    {
        vx::SetRememberedExportForm(0);
        vx::ScriptCommonDialogs({}, false);
        vx::ScriptMessageBoxes({}, false);
        // Later suites expect the fixture texts.
        doctest::Prepare();
    }
};

std::vector<std::u16string> Items(const CFileExportDlg& dlg)
{
    std::vector<std::u16string> out;
    for (int i = 0; i < dlg.m_list.GetCount(); ++i) {
        CString s;
        dlg.m_list.GetText(i, s);
        out.emplace_back(s.GetString());
    }
    return out;
}

CString SelectedText(const CFileExportDlg& dlg)
{
    CString s;
    // With no selection the index is negative and the result stays empty, which is what the
    // table's empty list expects.
    if (dlg.m_list.GetCurSel() >= 0)
        dlg.m_list.GetText(dlg.m_list.GetCurSel(), s);
    return s;
}

// Picks a list item the way a click does: the selection moves and the dialog is told.
void Choose(CFileExportDlg& dlg, const char16_t* name)
{
    // The search starts at the top of the list. A missing name fails here and leaves Choose, but
    // the calling test runs on.
    const int item = dlg.m_list.FindStringExact(-1, name);
    ASSERT_GE(item, 0) << std::string(QString::fromUtf16(name).toStdString());
    dlg.m_list.SetCurSel(item);
    // SetCurSel sends no notification of its own, so without this message the check boxes and the
    // description would keep their old state.
    dlg.SendMessage(WM_COMMAND, CommandParam(VX_IDC_EXPORT_LIST, LBN_SELCHANGE), reinterpret_cast<LPARAM>(dlg.m_list.GetSafeHwnd()));
}

bool Enabled(CFileExportDlg& dlg, int id) { return dlg.GetDlgItem(id)->IsWindowEnabled(); }

using ExportDlg = ExportDlgBase;

TEST_F(ExportDlg, ListsTheFormsTheOptionsOffer)
{
    const std::u16string image = u"Képfájl", parts = u"Elrendezési rész fájl", style = u"Elrendezési stílus sablon",
                         tmpl = u"Sablon", imageOnly = u"Csak képadatot tartalmazó elrendezési fájl", tdx = u"tdx-sablon",
                         csv = u"CSV-fájl";
    // The tdx form needs the library, CSV needs its own flag, and without nonCsv only CSV can be
    // left, even with the library installed. With nothing remembered, tdx is selected if it is
    // listed and the printer takes templates; otherwise the first row is, and an empty list has no
    // selection.
    struct Case {
        const char* what;
        BOOL nonCsv, csvOffered, library, templates;
        std::vector<std::u16string> items;
        std::u16string selected;
    };
    const Case cases[] = {
        {"everything, printer takes templates", TRUE, TRUE, TRUE, TRUE,
         {image, parts, style, tmpl, imageOnly, tdx, csv}, tdx},
        {"library installed, printer without templates", TRUE, FALSE, TRUE, FALSE,
         {image, parts, style, tmpl, imageOnly, tdx}, image},
        {"no library program", TRUE, FALSE, FALSE, TRUE, {image, parts, style, tmpl, imageOnly}, image},
        {"all objects empty, a table with records", FALSE, TRUE, TRUE, TRUE, {csv}, csv},
        {"all objects empty and nothing bound", FALSE, FALSE, TRUE, TRUE, {}, u""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CFileExportDlg dlg;
        dlg.m_offerNonCsv = c.nonCsv;
        dlg.m_offerCsv = c.csvOffered;
        dlg.m_libraryInstalled = c.library;
        dlg.m_printerTemplates = c.templates;
        ASSERT_TRUE(dlg.Create(VX_IDD_FILE_EXPORT));
        EXPECT_EQ(Items(dlg), c.items);
        EXPECT_EQ(std::u16string(SelectedText(dlg).GetString()), c.selected);
        dlg.DestroyWindow();
    }
}

TEST_F(ExportDlg, RememberedFormComesBackOrGivesWayToTheFirst)
{
    {
        CFileExportDlg dlg;
        dlg.m_offerCsv = TRUE;
        dlg.m_libraryInstalled = TRUE;
        ASSERT_TRUE(dlg.Create(VX_IDD_FILE_EXPORT));
        Choose(dlg, u"CSV-fájl");
        dlg.OnOK();
        EXPECT_EQ(vx::GetRememberedExportForm(), VX_EXPORT_FORM_CSV);
        dlg.DestroyWindow();
    }
    {
        CFileExportDlg dlg;
        // Set again because a new dialog starts from its defaults; only the chosen form is carried
        // over.
        dlg.m_offerCsv = TRUE;
        ASSERT_TRUE(dlg.Create(VX_IDD_FILE_EXPORT));
        EXPECT_EQ(std::u16string(SelectedText(dlg).GetString()), u"CSV-fájl");
        dlg.DestroyWindow();
    }
    {
        // CSV is not offered this time: the first row listed is selected, and Cancel keeps the
        // remembered form.
        CFileExportDlg dlg;
        ASSERT_TRUE(dlg.Create(VX_IDD_FILE_EXPORT));
        EXPECT_EQ(dlg.m_list.GetCurSel(), 0);
        EXPECT_EQ(std::u16string(SelectedText(dlg).GetString()), u"Képfájl");
        // The fallback to the first row is not stored unless OK is pressed, so CSV can come back
        // when it is offered again.
        dlg.OnCancel();
        EXPECT_EQ(vx::GetRememberedExportForm(), VX_EXPORT_FORM_CSV);
        dlg.DestroyWindow();
    }
}

TEST_F(ExportDlg, CheckBoxesFollowTheSelectedForm)
{
    // The selection box needs both selected objects and a form that can hold a part, the image or
    // the layout part. The resolution box depends on the form alone and is open only for the
    // image.
    struct Case {
        const char16_t* form;
        bool objectsSelected;
        bool selectedBox;
        bool resolutionBox;
    };
    const Case cases[] = {
        {u"Képfájl", true, true, true},
        {u"Képfájl", false, false, true},
        {u"Elrendezési rész fájl", true, true, false},
        {u"Elrendezési rész fájl", false, false, false},
        {u"Sablon", true, false, false},
        {u"Elrendezési stílus sablon", true, false, false},
        {u"tdx-sablon", true, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(QString::fromUtf16(c.form).toStdString() + (c.objectsSelected ? " selection" : ""));
        CFileExportDlg dlg;
        // Without the library the tdx row would not be listed and Choose would fail on it.
        dlg.m_libraryInstalled = TRUE;
        dlg.m_objectsSelected = c.objectsSelected;
        ASSERT_TRUE(dlg.Create(VX_IDD_FILE_EXPORT));
        // Read before a form is chosen: the tick comes from the selection at creation, while
        // enabling depends on the form as well.
        EXPECT_EQ(dlg.IsDlgButtonChecked(VX_IDC_EXPORT_SELECTED), c.objectsSelected ? 1u : 0u);
        Choose(dlg, c.form);
        EXPECT_EQ(Enabled(dlg, VX_IDC_EXPORT_SELECTED), c.selectedBox);
        EXPECT_EQ(Enabled(dlg, VX_IDC_EXPORT_PRINTER_RES), c.resolutionBox);
        dlg.DestroyWindow();
    }
    // The description is the first line of the form's string.
    CFileExportDlg dlg;
    ASSERT_TRUE(dlg.Create(VX_IDD_FILE_EXPORT));
    Choose(dlg, u"Sablon");
    CString text;
    dlg.GetDlgItemText(VX_IDC_EXPORT_DESCRIPTION, text);
    // The form's constant is also the id of its string.
    CString full = vx::LoadStringOrEmpty(VX_EXPORT_FORM_TEMPLATE);
    EXPECT_EQ(text, full.Left(full.Find(u'\n')));
    // Keeps two empty texts from passing as equal above.
    EXPECT_FALSE(text.IsEmpty());
    dlg.DestroyWindow();
}

} // namespace
