// The layout-style dialog on the shipped template: its categories, the styles of a category,
// and the apply-layout-style command that runs it.
#include "vx/testing/testpaths.h"
#include "vxdlg_testenv.h"

#include "vx/base/fsutil.h"
#include "vx/base/profile.h"
#include "vx/document/layoutstyle.h"
#include "vx/document/layoutstyledlg.h"
#include "vx/document/undo.h"
#include "vx/document/vedoc.h"
#include "vx/document/vxdoc.h"
#include "vx/testing/testsupport.h"
#include "vx/text/textdraw.h"
#include "vx/textobj/textobj.h"
#include "vx/ui/treeref.h"

#include <QtGui/QPixmap>
#include <QtWidgets/QApplication>
#include <QtWidgets/QWidget>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

using namespace d12atest;

CString Wide(const std::string& s) { return CString(vx::WidePath(s).c_str()); }

// A style of one fixed text.
void SaveStyle(const std::string& path, LPCTSTR text)
{
    CVeDoc style;
    style.m_bAutoDelete = FALSE;
    ASSERT_TRUE(style.OnNewDocument());
    style.GetActivePage()->m_sheet.SetPrinter(nullptr);
    auto* fixed = new CTextObj(RECT{20, 20, 400, 120});
    fixed->m_control = VX_FIXEDFRAME;
    fixed->m_shrink = FALSE;
    fixed->m_frameFollowsText = FALSE;
    fixed->SetText(text);
    // A new text is no fixed object by itself: its lock word starts clear.
    fixed->m_lock = VX_LOCK_STYLE;
    style.AddObject(fixed, FALSE, 0);
    ASSERT_TRUE(style.OnSaveDocument(Wide(path)));
}

class Y11StyleDialog : public DialogTest {
protected:
    void SetUp() override
    {
        DialogTest::SetUp();
        // The thumbnails' titles are drawn through the text layer, as in the program.
        vx::InstallTextLayer();
        LayoutStyleEnv() = VxLayoutStyleEnv{};
        user = dir.path() + "/styles/user";
        shared = dir.path() + "/styles/shared";
        for (const char* sub : {"/styles/user/Zeta", "/styles/user/alpha", "/styles/shared/Beta"})
            std::filesystem::create_directories(dir.path() + sub);
        SaveStyle(user + "/mine.lbx", u"Saját");
        SaveStyle(user + "/Zeta/z1.lbx", u"Zéta");
        SaveStyle(shared + "/top.lbx", u"Felső");
        SaveStyle(shared + "/Beta/b1.lbx", u"Béta egy");
        SaveStyle(shared + "/Beta/b2.lbx", u"Béta kettő");
        std::ofstream(dir.path() + "/styles/LayoutStyle.ini") << "[Paper]\r\ndefault=Beta/b2.lbx\r\n";
        LayoutStyleEnv().userFolder = Wide(user);
        LayoutStyleEnv().sharedFolder = Wide(shared);
        doc.m_bAutoDelete = FALSE;
        ASSERT_TRUE(doc.OnNewDocument());
        doc.GetActivePage()->m_sheet.SetPrinter(nullptr);
        auto* own = new CTextObj(RECT{50, 300, 500, 400});
        own->m_control = VX_FIXEDFRAME;
        own->m_shrink = FALSE;
        own->m_frameFollowsText = FALSE;
        own->SetText(u"Saját szöveg");
        doc.AddObject(own, FALSE, 0);
        doc.SetModifiedFlag(FALSE);
    }
    void TearDown() override
    {
        LayoutStyleEnv() = VxLayoutStyleEnv{};
        DialogTest::TearDown();
    }
    static std::vector<std::u16string> Categories(CLayoutStyleDlg& dlg)
    {
        std::vector<std::u16string> out;
        HTREEITEM root = dlg.m_tree.GetRootItem().m_hItem;
        for (HTREEITEM i = dlg.m_tree.GetChildItem(root); i; i = dlg.m_tree.GetNextSiblingItem(i))
            out.push_back(U(dlg.m_tree.GetItemText(i)));
        return out;
    }
    static HTREEITEM Category(CLayoutStyleDlg& dlg, const std::u16string& title)
    {
        HTREEITEM root = dlg.m_tree.GetRootItem().m_hItem;
        for (HTREEITEM i = dlg.m_tree.GetChildItem(root); i; i = dlg.m_tree.GetNextSiblingItem(i))
            if (U(dlg.m_tree.GetItemText(i)) == title)
                return i;
        return nullptr;
    }
    static std::vector<std::u16string> Cells(CLayoutFileView& view)
    {
        std::vector<std::u16string> out;
        for (int i = 0; i < view.GetCellCount(); ++i) {
            CString t;
            view.GetCellText(i, t);
            out.push_back(U(t));
        }
        return out;
    }
    // The user picks a cell of the grid.
    static void PickCell(CLayoutStyleDlg& dlg, int index)
    {
        const CRect cell = dlg.m_view.GetCellRect(index);
        dlg.m_view.SendMessage(WM_LBUTTONDOWN, 0, MAKELPARAM(WORD(cell.left + 3), WORD(cell.top + 3)));
    }
    static std::vector<std::u16string> Texts(CVxDoc& d)
    {
        std::vector<std::u16string> out;
        CVxObjList* list = d.GetObjectList();
        for (POSITION p = list->GetHeadPosition(); p;) {
            CString t;
            list->GetNextObj(p)->GetText(t);
            out.push_back(U(t));
        }
        return out;
    }
    static CLayoutStyleDlg* Running()
    {
        return DYNAMIC_DOWNCAST(CLayoutStyleDlg, CWnd::FromWidget(QApplication::activeModalWidget()));
    }

    vx::test::TempDir dir;
    std::string user, shared;
    doctest::RecordingFrame frame;
    CVeDoc doc;
};

TEST_F(Y11StyleDialog, CategoriesAndTheStyleOfThePaper)
{
    CLayoutStyleDlg dlg;
    dlg.m_document = &doc;
    ASSERT_TRUE(dlg.Create(VX_IDD_LAYOUT_STYLE));
    // The grid stands where the template's frame was.
    EXPECT_EQ(dlg.GetDlgItem(VX_IDC_STYLE_VIEW), &dlg.m_view);
    // The user's folder itself (it holds a style), its sub-folders sorted without regard to
    // case, then the shipped sub-folders; the shipped folder itself is no category.
    // The tree hands out references into itself: one root, the categories its children.
    const CTreeItemRef root = dlg.m_tree.GetRootItem();
    ASSERT_TRUE(root.m_hItem);
    EXPECT_EQ(root.m_pTree, &dlg.m_tree);
    EXPECT_EQ(root.GetParent().m_hItem, nullptr);
    EXPECT_EQ(dlg.m_tree.GetNextSiblingItem(root.m_hItem), nullptr);
    // The fifth folder-kind name of string 601.
    EXPECT_EQ(U(dlg.m_tree.GetItemText(root.m_hItem)), u"Elrendezésstílusok");
    EXPECT_EQ(Categories(dlg), (std::vector<std::u16string>{u"Saját sablonok", u"alpha", u"Zeta", u"Beta"}));
    EXPECT_TRUE(dlg.m_tree.GetItemState(root.m_hItem, TVIS_EXPANDED) & TVIS_EXPANDED);
    // The paper's default style picks its category and cell.
    EXPECT_EQ(dlg.m_path, Wide(shared + "/Beta/b2.lbx"));
    const CTreeItemRef selected = dlg.m_tree.GetSelectedItem();
    EXPECT_EQ(selected.m_hItem, Category(dlg, u"Beta"));
    EXPECT_EQ(selected.m_pTree, &dlg.m_tree);
    EXPECT_EQ(selected.GetParent().m_hItem, root.m_hItem);
    EXPECT_EQ(Cells(dlg.m_view), (std::vector<std::u16string>{u"b1.lbx", u"b2.lbx"}));
    EXPECT_EQ(dlg.m_view.GetSelectedCell(), 1);
    EXPECT_TRUE(Enabled(&dlg, IDOK));

    // Drawn once: the visible styles have their pictures. The picture is kept for reading.
    std::filesystem::create_directories(VxTestPath("VX_DIALOG_PICTURES"));
    const QPixmap picture = dlg.GetWidget()->grab();
    EXPECT_TRUE(picture.save(QString::fromStdString(std::string(VxTestPath("VX_DIALOG_PICTURES")) + "/layout-style.png"), "PNG"));
    EXPECT_TRUE(dlg.m_view.HasImage(0));
    EXPECT_TRUE(dlg.m_view.HasImage(1));

    struct Case {
        const char16_t* category;
        std::vector<std::u16string> cells;
        bool ok;
    };
    const Case cases[] = {
        {u"alpha", {}, false}, // no label files: an empty grid, OK stays off
        {u"Zeta", {u"z1.lbx"}, true},
        {u"Saját sablonok", {u"mine.lbx"}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(QString::fromUtf16(c.category).toStdString()));
        ASSERT_TRUE(dlg.m_tree.SelectItem(Category(dlg, c.category)));
        EXPECT_EQ(Cells(dlg.m_view), c.cells);
        EXPECT_EQ(Enabled(&dlg, IDOK), c.ok);
    }
    // OK without a style does nothing.
    dlg.m_tree.SelectItem(Category(dlg, u"alpha"));
    dlg.OnOK();
    EXPECT_EQ(dlg.m_path, Wide(shared + "/Beta/b2.lbx"));
    // A click on a style takes it; OK names its file in its category's folder.
    dlg.m_tree.SelectItem(Category(dlg, u"Beta"));
    PickCell(dlg, 0);
    EXPECT_EQ(dlg.m_view.GetSelectedCell(), 0);
    EXPECT_TRUE(Enabled(&dlg, IDOK));
    dlg.OnOK();
    EXPECT_EQ(dlg.m_path, Wide(shared + "/Beta/b1.lbx"));
    dlg.DestroyWindow();
}

TEST_F(Y11StyleDialog, WithoutADocumentTheGivenPathChooses)
{
    CLayoutStyleDlg dlg;
    dlg.m_path = Wide(user + "/Zeta/z1.lbx");
    ASSERT_TRUE(dlg.Create(VX_IDD_LAYOUT_STYLE));
    EXPECT_EQ(U(dlg.m_tree.GetItemText(dlg.m_tree.GetSelectedItem().m_hItem)), u"Zeta");
    EXPECT_EQ(dlg.m_view.GetSelectedCell(), 0);
    dlg.DestroyWindow();
    // A path in no category leaves the root selected and the grid empty.
    CLayoutStyleDlg other;
    other.m_path = Wide(dir.path() + "/elsewhere/x.lbx");
    ASSERT_TRUE(other.Create(VX_IDD_LAYOUT_STYLE));
    EXPECT_EQ(other.m_tree.GetSelectedItem().m_hItem, other.m_tree.GetRootItem().m_hItem);
    EXPECT_EQ(other.m_view.GetCellCount(), 0);
    EXPECT_FALSE(Enabled(&other, IDOK));
    other.DestroyWindow();
}

TEST_F(Y11StyleDialog, OkAppliesTheChosenStyleToThePage)
{
    const int steps = GetActiveUndoManager(&doc)->CountUndoable();
    WhenModal([this] {
        CLayoutStyleDlg* dlg = Running();
        ASSERT_TRUE(dlg);
        EXPECT_EQ(dlg->m_document, &doc);
        // A double click on the first style acts as OK.
        const CRect cell = dlg->m_view.GetCellRect(0);
        dlg->m_view.SendMessage(WM_LBUTTONDBLCLK, 0, MAKELPARAM(WORD(cell.left + 3), WORD(cell.top + 3)));
    });
    EXPECT_TRUE(doc.OnCmdMsg(VX_ID_APPLY_LAYOUT_STYLE, CN_COMMAND, nullptr, nullptr));
    // The style's fixed text was copied in, marked as the style's; the label's own text
    // stays (nothing matched it).
    CVxObjList* list = doc.GetObjectList();
    ASSERT_EQ(list->GetCount(), 2);
    int marked = 0;
    for (POSITION p = list->GetHeadPosition(); p;)
        marked += list->GetNextObj(p)->m_insertMark ? 1 : 0;
    EXPECT_EQ(marked, 1);
    std::vector<std::u16string> texts = Texts(doc);
    EXPECT_NE(std::find(texts.begin(), texts.end(), u"Saját szöveg"), texts.end());
    EXPECT_TRUE(doc.IsModified());
    EXPECT_EQ(GetActiveUndoManager(&doc)->CountUndoable(), steps + 1);
    // The choice is remembered for the paper, and the property bars hear of the page.
    CString key;
    key.Format(u"%d", int(doc.GetActivePage()->m_sheet.m_format));
    EXPECT_EQ(CString(vx::CurrentProfile().GetProfileStringW(u"Settings\\LayoutStyle\\Paper", key, u"").c_str()),
              Wide(shared + "/Beta/b1.lbx"));
    EXPECT_GT(frame.Count(VXM_PAPER_CHANGED), 0);
}

TEST_F(Y11StyleDialog, CloseChangesNothing)
{
    const int steps = GetActiveUndoManager(&doc)->CountUndoable();
    WhenModal([] {
        CLayoutStyleDlg* dlg = Running();
        ASSERT_TRUE(dlg);
        Click(dlg, IDCANCEL);
    });
    EXPECT_TRUE(doc.OnCmdMsg(VX_ID_APPLY_LAYOUT_STYLE, CN_COMMAND, nullptr, nullptr));
    EXPECT_EQ(Texts(doc), (std::vector<std::u16string>{u"Saját szöveg"}));
    EXPECT_FALSE(doc.IsModified());
    EXPECT_EQ(GetActiveUndoManager(&doc)->CountUndoable(), steps);
}

} // namespace

namespace {

// A text placeholder with a fixed frame, so that the layout leaves it where it is, and cells
// of 100 units.
CTextObj* CellText(const RECT& r, LPCTSTR text)
{
    auto* t = new CTextObj(r);
    t->m_control = VX_FIXEDFRAME;
    t->m_shrink = FALSE;
    t->m_frameFollowsText = FALSE;
    t->SetText(text);
    t->m_lock = 0;
    t->m_font.m_size = 100;
    return t;
}

void SquarePaper(CVxDoc& d)
{
    CLayoutSheet& sheet = d.GetActivePage()->m_sheet;
    sheet.SetPrinter(nullptr);
    sheet.m_width = 720;
    sheet.m_height = 720;
    sheet.m_orientation = 1;
    sheet.m_autoLength = FALSE;
    sheet.m_margins = RECT{};
    d.m_cachedSheetRect = RECT{};
}

TEST(Y11StyleMatch, ATextFarLargerThanAPlaceholderWaitsForTheLast)
{
    vx::EnsureTestApplication();
    doctest::Prepare();
    struct Case {
        const char* what;
        RECT big; // the label's first text in reading order
        const char16_t* first;
        const char16_t* last;
    };
    // The first placeholder holds 7 x 1 cells; the last one 7 x 6.
    const Case cases[] = {
        // 7 x 3 cells: half of them (10) exceed the first placeholder's 7.
        {"too large", {0, 0, 720, 300}, u"small", u"big"},
        // 7 x 2 cells: half of them (7) do not.
        {"fits", {0, 0, 720, 200}, u"big", u"small"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CVxDoc doc;
        doc.m_bAutoDelete = FALSE;
        SquarePaper(doc);
        doc.AddObject(CellText(c.big, u"big"), FALSE, 0);
        doc.AddObject(CellText(RECT{0, 400, 300, 500}, u"small"), FALSE, 0);
        auto* style = new CVxDoc;
        style->m_bAutoDelete = FALSE;
        SquarePaper(*style);
        style->AddObject(CellText(RECT{0, 0, 720, 100}, u""), FALSE, 0);
        style->AddObject(CellText(RECT{0, 100, 720, 720}, u""), FALSE, 0);
        // No names: AddObject names objects alike, and a name match would take precedence.
        for (CVxDoc* d : {&doc, style})
            for (POSITION p = d->GetObjectList()->GetHeadPosition(); p;)
                d->GetObjectList()->GetNextObj(p)->m_objectName.Empty();
        CLayoutStyle layout;
        layout.SetStyleDocument(style);
        ASSERT_EQ(layout.Apply(&doc, FALSE), 1);
        CVxObjList* list = doc.GetObjectList();
        ASSERT_EQ(list->GetCount(), 2);
        for (POSITION p = list->GetHeadPosition(); p;) {
            CVxObj* obj = list->GetNextObj(p);
            CString text;
            obj->GetText(text);
            EXPECT_EQ(U(text), obj->m_rect.top == 0 ? c.first : c.last) << obj->m_rect.top;
        }
    }
}

} // namespace
