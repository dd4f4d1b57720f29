// The side bar's extras page in a label bound to a SQLite database: the field list (3528),
// the layout-style target (3519) and its entries (3521), filled from the binding and the
// document, enabled by what the object offers, and what a choice writes into the object.
#include "editorwindows.h"
#include "vx/frame/childfrm.h"
#include "vx/frame/mainfrm.h"
#include "vx/frame/sidebardock.h"
#include "vx/frame/vxapp.h"

#include "vx/dbwindow/dbdoc.h"
#include "vx/dbwindow/dbfiles.h"
#include "vx/document/proppages.h"
#include "vx/document/vxdoc.h"
#include "vx/document/vxobj.h"
#include "vx/launcher/dbsheets.h"
#include "vx/frame/sidebarextras.h"
#include "vx/merge/dbmerge.h"
#include "vx/merge/joindlg.h"
#include "vx/merge/tmpldlg.h"
#include "vx/objects/bitmapobj.h"
#include "vx/objects/rectobj.h"
#include "vx/testing/privatesettings.h"
#include "vx/testing/sqlfile.h"
#include "vx/testing/testsupport.h"
#include "vx/textobj/arrange.h"
#include "vx/ui/propsheet.h"
#include "vx/view/vxview.h"

#include <QtCore/QTimer>
#include <QtWidgets/QApplication>
#include <QtWidgets/QComboBox>

#include <gtest/gtest.h>

#include <initializer_list>
#include <memory>
#include <string>
#include <vector>

namespace {

[[maybe_unused]] const auto* g_env = ::testing::AddGlobalTestEnvironment(new vx::test::PrivateSettingsEnvironment);

using frametest::Wide;

std::u16string Text(const CString& s) { return std::u16string(s.View()); }

// The target combo's item data (the sources of string 4700 by position).
constexpr int kTargetDatabase = 2;
constexpr int kTargetUserData = 3;

class SideBarExtrasBound : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(frametest::OpenEditorWindows(app, frame));
        vx::launcher::InstallDBSheets();
        app->OnFileNew();
        view = frame->GetActiveLabelView();
        ASSERT_TRUE(view);
        doc = view->GetVxDoc();
        ASSERT_TRUE(doc);
        child = frame->GetActiveChildFrame();
        ASSERT_TRUE(child);
        bar = vx::DynamicDowncast<CSideBarDock>(frame->GetControlBar(VX_ID_SIDEBAR));
        ASSERT_TRUE(bar);
        bar->SelectTab(VX_SBTAB_EXTRAS);
        page = &bar->m_pane.m_extras.m_wnd;
        ASSERT_TRUE(page->GetSafeHwnd());
        text = new CArrangeObj(RECT{10, 10, 400, 120});
        doc->AddObject(text, FALSE, 0);
    }
    void TearDown() override
    {
        vx::SetJointDialogHandler(nullptr);
        frametest::CloseEditorWindows(app, frame);
    }

    // The label bound to a lone table of a SQLite file; the label uses the fields named.
    void Bind(std::initializer_list<const char16_t*> fields)
    {
        const std::string path = dir.path() + "/people.mdb";
        ASSERT_NO_FATAL_FAILURE(vx::test::Sql(path, "CREATE TABLE People (Name TEXT, Town TEXT, Code INTEGER);"
                                                    "INSERT INTO People VALUES ('Anna', 'Pécs', 7);"));
        // The editing mode is asked of a writable file (read-only will do); the open sheet
        // takes the table.
        QTimer timer;
        QObject::connect(&timer, &QTimer::timeout, [] {
            CWnd* modal = CWnd::FromWidget(QApplication::activeModalWidget());
            if (auto* mode = dynamic_cast<CDBModeDlg*>(modal)) {
                mode->SendMessage(WM_COMMAND, IDOK);
            } else if (auto* sheet = dynamic_cast<vx::launcher::CDBOpenSheet*>(modal)) {
                if (sheet->GetActivePage() == &sheet->m_tablePage) {
                    CTreeCtrl& tree = sheet->m_tablePage.m_tree;
                    if (HTREEITEM item = tree.GetChildItem(sheet->m_tablePage.m_group1))
                        tree.SelectItem(item);
                    sheet->SendMessage(WM_COMMAND, ID_WIZNEXT, 0);
                } else if (sheet->GetResult() < 0) {
                    sheet->SendMessage(PSM_PRESSBUTTON, PSBTN_FINISH, 0);
                }
            }
        });
        timer.start(5);
        ASSERT_TRUE(child->OpenDatabase(Wide(path), 0));
        timer.stop();
        merge = doc->GetMergeBinding();
        ASSERT_TRUE(merge);
        for (const char16_t* name : fields) {
            CDBMergeField field(name, 0);
            ASSERT_TRUE(merge->AddMergeField(&field));
        }
    }
    void SelectOnly(std::initializer_list<CVxObj*> objects)
    {
        view->m_selection.RemoveAll();
        for (CVxObj* o : objects)
            view->m_selection.AddTail(o);
        frame->SendToObjectDock(VXM_SIDEBAR_SELECTION, 0, 0);
    }
    void Idle() { frame->SendToObjectDock(VXM_SIDEBAR_SELECTION, 0, 1); }
    CComboBox* Combo(int id) { return static_cast<CComboBox*>(page->GetDlgItem(id)); }
    std::vector<std::u16string> Items(int id)
    {
        std::vector<std::u16string> out;
        CComboBox* c = Combo(id);
        for (int i = 0; c && i < c->GetCount(); ++i) {
            CString s;
            c->GetLBText(i, s);
            out.push_back(Text(s));
        }
        return out;
    }
    std::u16string Selected(int id)
    {
        CComboBox* c = Combo(id);
        const int sel = c ? c->GetCurSel() : -1;
        if (sel < 0)
            return u"-";
        CString s;
        c->GetLBText(sel, s);
        return Text(s);
    }
    // Chooses an item the way the user does: the combo's own widget changes and notifies.
    void Choose(int id, int index)
    {
        ASSERT_TRUE(Combo(id));
        auto* box = qobject_cast<QComboBox*>(Combo(id)->GetWidget());
        ASSERT_TRUE(box);
        ASSERT_LT(index, box->count());
        box->setCurrentIndex(index);
    }
    void ChooseText(int id, const std::u16string& item)
    {
        const std::vector<std::u16string> items = Items(id);
        for (size_t i = 0; i < items.size(); ++i)
            if (items[i] == item)
                return Choose(id, int(i));
        ADD_FAILURE() << "no such item in " << id;
    }
    void Click(int id)
    {
        if (CWnd* w = page->GetDlgItem(id))
            w->SendMessage(BM_CLICK, 0, 0);
    }
    bool Enabled(int id) { return page->GetDlgItem(id) && page->GetDlgItem(id)->IsWindowEnabled(); }
    int Steps() { return doc->GetActivePage()->m_undo.GetStepCount(); }
    // The binding's descriptor of the label's field.
    CDBMergeField* Field(const char16_t* name)
    {
        for (int i = 0; merge && merge->GetFieldAt(i); ++i)
            if (Text(GetMergeFieldName(merge->GetFieldAt(i))) == name)
                return merge->GetFieldAt(i);
        return nullptr;
    }
    std::u16string BoundField(CVxObj* obj) { return Text(GetMergeFieldName(obj->m_mergeField)); }

    vx::test::TempDir dir;
    std::unique_ptr<CVxApp> app;
    CMainFrame* frame = nullptr;
    CChildFrame* child = nullptr;
    CVxView* view = nullptr;
    CVxDoc* doc = nullptr;
    CDBMerge* merge = nullptr;
    CSideBarDock* bar = nullptr;
    CDialog* page = nullptr;
    CArrangeObj* text = nullptr;
};

TEST_F(SideBarExtrasBound, TheFieldListOffersTheLabelsFieldsAndAChoiceBindsAtTheNextIdle)
{
    ASSERT_NO_FATAL_FAILURE(Bind({u"Name", u"Town"}));
    SelectOnly({text});
    EXPECT_TRUE(Enabled(3528));
    EXPECT_EQ(Items(3528), (std::vector<std::u16string>{u"(Nincs)", u"Name", u"Town"}));
    EXPECT_EQ(Selected(3528), u"(Nincs)");
    EXPECT_EQ(Combo(3528)->GetItemData(0), 0u);

    const int steps = Steps();
    doc->SetModifiedFlag(FALSE);
    ChooseText(3528, u"Town");
    EXPECT_EQ(Steps(), steps + 1);
    EXPECT_TRUE(doc->IsModified());
    // A field reaches the object with the other switches, at the next idle.
    EXPECT_EQ(text->m_mergeField, nullptr);
    Idle();
    ASSERT_NE(text->m_mergeField, nullptr);
    EXPECT_EQ(BoundField(text), u"Town");
    // The object holds the binding's own descriptor, the one the list offered.
    EXPECT_EQ(text->m_mergeField, Field(u"Town"));
    EXPECT_EQ(Steps(), steps + 1);

    // Shown again, the page reads the binding back from the object.
    auto* other = new CRectObj(RECT{0, 0, 50, 50});
    doc->AddObject(other, FALSE, 0);
    SelectOnly({other});
    EXPECT_FALSE(Enabled(3528));
    SelectOnly({text});
    EXPECT_EQ(Selected(3528), u"Town");

    // The (none) entry unbinds.
    ChooseText(3528, u"(Nincs)");
    Idle();
    EXPECT_EQ(text->m_mergeField, nullptr);
    EXPECT_EQ(Selected(3528), u"(Nincs)");
}

TEST_F(SideBarExtrasBound, TheFieldListIsOffOnlyWhereTheObjectCannotTakeAField)
{
    struct Case {
        const char* what;
        bool bound;
        bool shape;
        DWORD lock;
        bool enabled;
        std::vector<std::u16string> items;
    };
    const std::vector<Case> cases = {
        {"a text in a label without a database", false, false, 0, false, {}},
        {"a text in a bound label", true, false, 0, true, {u"(Nincs)", u"Name"}},
        {"a text whose text is locked", true, false, VX_LOCK_TEXT, false, {u"(Nincs)", u"Name"}},
        {"a shape in a bound label", true, true, 0, false, {}},
    };
    auto* shape = new CRectObj(RECT{0, 0, 50, 50});
    doc->AddObject(shape, FALSE, 0);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        if (c.bound && !merge) {
            ASSERT_NO_FATAL_FAILURE(Bind({u"Name"}));
        }
        text->m_lock = c.lock;
        SelectOnly({shape, text});
        SelectOnly({c.shape ? static_cast<CVxObj*>(shape) : text});
        EXPECT_EQ(Enabled(3528), c.enabled);
        EXPECT_EQ(Items(3528), c.items);
    }
    // Unlocking the text turns the list on.
    text->m_lock = VX_LOCK_TEXT;
    SelectOnly({shape, text});
    SelectOnly({text});
    ASSERT_EQ(page->IsDlgButtonChecked(3514), UINT(BST_CHECKED));
    Click(3514);
    EXPECT_TRUE(Enabled(3528));
    Click(3514);
    EXPECT_FALSE(Enabled(3528));
}

TEST_F(SideBarExtrasBound, TheTargetAndEntryFollowTheLayoutStyleSwitchAndWriteTheTargetWord)
{
    ASSERT_NO_FATAL_FAILURE(Bind({u"Name"}));
    // Left alone by layout styles: the target and its entries are off.
    text->m_lock = VX_LOCK_STYLE;
    SelectOnly({text});
    EXPECT_TRUE(Enabled(3517));
    EXPECT_EQ(page->IsDlgButtonChecked(3517), UINT(BST_UNCHECKED));
    for (int id : {3518, 3519, 3520, 3521})
        EXPECT_FALSE(Enabled(id)) << id;
    // The sources, the address book's left out where it is not installed.
    EXPECT_EQ(Items(3519), (std::vector<std::u16string>{u"Címkelista", u"Adatbázis", u"Felhasználói adatok"}));
    EXPECT_EQ(Combo(3519)->GetItemData(1), DWORD_PTR(kTargetDatabase));

    Click(3517);
    for (int id : {3518, 3519, 3520, 3521})
        EXPECT_TRUE(Enabled(id)) << id;
    Idle();
    EXPECT_FALSE(text->m_lock & VX_LOCK_STYLE);

    // The database target offers the open table's columns.
    const int steps = Steps();
    ChooseText(3519, u"Adatbázis");
    EXPECT_EQ(Steps(), steps + 1);
    const std::vector<std::u16string> entries = Items(3521);
    ASSERT_GE(entries.size(), 3u);
    EXPECT_EQ(entries.front(), u"(Nincs)");
    EXPECT_EQ(Selected(3521), u"(Nincs)");
    ChooseText(3521, u"Town");
    EXPECT_EQ(Steps(), steps + 2);
    EXPECT_EQ(text->m_templateMerge, 0u);
    Idle();
    // Target in the high byte; the entry's source and id: the table's second column.
    EXPECT_EQ(text->m_templateMerge, (DWORD(kTargetDatabase) << 24) | 0x30001u);

    // Shown again, the target and the entry are read back from the object.
    SelectOnly({});
    EXPECT_EQ(Selected(3519), u"-");
    EXPECT_EQ(Selected(3521), u"-");
    SelectOnly({text});
    EXPECT_EQ(Selected(3519), u"Adatbázis");
    EXPECT_EQ(Selected(3521), u"Town");

    // Another target starts at its (none) entry.
    ChooseText(3519, u"Felhasználói adatok");
    Idle();
    EXPECT_EQ(text->m_templateMerge, DWORD(kTargetUserData) << 24);
    EXPECT_EQ(Selected(3521), u"(Nincs)");

    // Switched off again: the controls go off, the word stays.
    Click(3517);
    for (int id : {3518, 3519, 3520, 3521})
        EXPECT_FALSE(Enabled(id)) << id;
    Idle();
    EXPECT_TRUE(text->m_lock & VX_LOCK_STYLE);
    EXPECT_EQ(text->m_templateMerge, DWORD(kTargetUserData) << 24);
}

// The frame asks at every idle; the lists are built again only when the object or what the
// lists come from changed, and then a change made elsewhere shows.
TEST_F(SideBarExtrasBound, AnIdleRebuildsTheListsOnlyAfterAChangeElsewhere)
{
    ASSERT_NO_FATAL_FAILURE(Bind({u"Name"}));
    SelectOnly({text});
    const int& refreshes = bar->m_pane.m_extras.m_page.listRefreshes;
    const int shown = refreshes;
    Idle();
    Idle();
    EXPECT_EQ(refreshes, shown);

    CDBMergeField town(u"Town", 0);
    ASSERT_TRUE(merge->AddMergeField(&town));
    Idle();
    EXPECT_EQ(Items(3528), (std::vector<std::u16string>{u"(Nincs)", u"Name", u"Town"}));
    ASSERT_TRUE(merge->BindObject(text, Field(u"Town")));
    Idle();
    EXPECT_EQ(Selected(3528), u"Town");
    EXPECT_EQ(refreshes, shown + 2);
    Idle();
    EXPECT_EQ(refreshes, shown + 2);
}

// The joined-field dialog as the user answers it: a new entry of two fields.
struct JointCall {
    int calls = 0;
    BOOL newEntry = FALSE;
    std::u16string start;
} g_joint;
int AnswerJointDialog(const CStringArray&, CString& text, CVxDoc*, BOOL newEntry)
{
    ++g_joint.calls;
    g_joint.newEntry = newEntry;
    g_joint.start = Text(text);
    text = u"[Name] [Town]";
    return IDOK;
}

TEST_F(SideBarExtrasBound, TheEntryButtonsChangeTheLabelsOwnEntriesAndTheObjectFollows)
{
    ASSERT_NO_FATAL_FAILURE(Bind({u"Name"}));
    doc->m_userFields.AddTail(CString(u"Első"));
    doc->m_userFields.AddTail(CString(u"Második"));
    text->m_lock = 0;
    text->m_templateMerge = DWORD(kTargetDatabase) << 24;
    SelectOnly({text});
    EXPECT_EQ(Selected(3519), u"Adatbázis");
    EXPECT_EQ(Selected(3521), u"(Nincs)");
    // An arranged text makes entries of its own for every target but the user data.
    EXPECT_TRUE(Enabled(3522));
    EXPECT_FALSE(Enabled(3523));

    g_joint = {};
    vx::SetJointDialogHandler(&AnswerJointDialog);
    Click(3522);
    vx::SetJointDialogHandler(nullptr);
    EXPECT_EQ(g_joint.calls, 1);
    EXPECT_TRUE(g_joint.newEntry);
    EXPECT_EQ(g_joint.start, u"");
    ASSERT_EQ(doc->m_userFields.GetCount(), 3);
    EXPECT_EQ(Text(doc->m_userFields.GetTail()), u"[Name] [Town]");
    EXPECT_EQ(Selected(3521), u"[Name] [Town]");
    EXPECT_TRUE(Enabled(3523));
    // The object takes the new entry at the next idle.
    Idle();
    EXPECT_EQ(text->m_templateMerge, (DWORD(kTargetDatabase) << 24) | 0x10002u);

    // Shown again on the second entry, which is then removed: the object names none.
    text->m_templateMerge = (DWORD(kTargetDatabase) << 24) | 0x10001u;
    SelectOnly({});
    SelectOnly({text});
    EXPECT_EQ(Selected(3521), u"Második");
    Click(3523);
    ASSERT_EQ(doc->m_userFields.GetCount(), 2);
    EXPECT_EQ(Text(doc->m_userFields.GetHead()), u"Első");
    EXPECT_EQ(Text(doc->m_userFields.GetTail()), u"[Name] [Town]");
    EXPECT_EQ(Selected(3521), u"(Nincs)");
    EXPECT_FALSE(Enabled(3523));
    Idle();
    EXPECT_EQ(text->m_templateMerge, DWORD(kTargetDatabase) << 24);
}

// What the field list offers is the bound table's columns the object can show, also those the
// label does not use yet; a choice binds the binding's own descriptor, never the page's copy.
TEST_F(SideBarExtrasBound, TheFieldListOffersTheTablesColumnsOfTheTypesTheObjectTakes)
{
    ASSERT_NO_FATAL_FAILURE(Bind({u"Name"}));
    // The binding names the file it reads, as a label saved with its database does.
    merge->RetargetSource(Wide(dir.path() + "/people.mdb").GetString(), merge->GetMergeTable().GetString());
    auto* picture = new CBitmapObj(RECT{0, 0, 50, 50});
    doc->AddObject(picture, FALSE, 0);
    struct Case {
        const char* what;
        CVxObj* obj;
        std::vector<std::u16string> items;
    };
    const Case cases[] = {
        {"a text takes text and numbers", text, {u"(Nincs)", u"Name", u"Town", u"Code"}},
        {"a picture takes neither", picture, {u"(Nincs)"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SelectOnly({c.obj});
        EXPECT_EQ(Items(3528), c.items);
    }

    SelectOnly({text});
    ChooseText(3528, u"Code");
    Idle();
    EXPECT_EQ(BoundField(text), u"Code");
    ASSERT_TRUE(Field(u"Code"));
    EXPECT_EQ(text->m_mergeField, Field(u"Code"));
    // The page builds its list again; the object's field stays the binding's.
    SelectOnly({picture});
    SelectOnly({text});
    EXPECT_EQ(Selected(3528), u"Code");
    EXPECT_EQ(text->m_mergeField, Field(u"Code"));
    EXPECT_EQ(BoundField(text), u"Code");
}

// The entry button opens the template dialog the program installs at start: it offers the
// target's field entries and its text becomes a new entry of the label.
TEST_F(SideBarExtrasBound, TheEntryEditButtonOpensTheTemplateDialog)
{
    ASSERT_NO_FATAL_FAILURE(Bind({u"Name"}));
    text->m_lock = 0;
    text->m_templateMerge = DWORD(kTargetDatabase) << 24;
    SelectOnly({text});
    ASSERT_TRUE(Enabled(3522));
    VxInstallJointDialog();

    int shown = 0;
    std::u16string title;
    std::vector<std::u16string> offered;
    QTimer timer;
    QObject::connect(&timer, &QTimer::timeout, [&] {
        auto* dlg = dynamic_cast<CJointDlg*>(CWnd::FromWidget(QApplication::activeModalWidget()));
        if (!dlg || !dlg->IsWindowVisible())
            return;
        ++shown;
        CString t;
        dlg->GetWindowText(t);
        title = Text(t);
        auto* list = dynamic_cast<CListBox*>(dlg->GetDlgItem(int(IDC_ADDJOINT_FIELDS)));
        ASSERT_TRUE(list);
        for (int i = 0; i < list->GetCount(); ++i) {
            list->GetText(i, t);
            offered.push_back(Text(t));
        }
        // The first two fields, added as the user does, then OK.
        list->SetSel(0, TRUE);
        list->SetSel(1, TRUE);
        dlg->SendMessage(WM_COMMAND, MAKELONG(IDC_ADDJOINT_ADD, BN_CLICKED));
        dlg->SendMessage(WM_COMMAND, IDOK);
        if (dlg->IsWindowVisible())
            dlg->SendMessage(WM_COMMAND, IDCANCEL);
    });
    timer.start(10);
    const int before = int(doc->m_userFields.GetCount());
    Click(3522);
    timer.stop();
    EXPECT_EQ(shown, 1);
    EXPECT_EQ(title, u"Kapcsolt mező hozzáadása");
    EXPECT_EQ(offered, (std::vector<std::u16string>{u"Name", u"Town", u"Code"}));
    ASSERT_EQ(int(doc->m_userFields.GetCount()), before + 1);
    EXPECT_EQ(Text(doc->m_userFields.GetTail()), u"[Name][Town]");
    EXPECT_EQ(Selected(3521), u"[Name][Town]");
    Idle();
    EXPECT_EQ(text->m_templateMerge, (DWORD(kTargetDatabase) << 24) | 0x10000u | DWORD(before));
}

TEST_F(SideBarExtrasBound, TwoObjectsClearTheCombosAndAPageWithoutObjectIgnoresThem)
{
    ASSERT_NO_FATAL_FAILURE(Bind({u"Name"}));
    auto* shape = new CRectObj(RECT{0, 0, 50, 50});
    doc->AddObject(shape, FALSE, 0);
    text->m_lock = 0;
    text->m_templateMerge = (DWORD(kTargetDatabase) << 24) | 0x30000u;
    ASSERT_TRUE(Field(u"Name"));
    ASSERT_TRUE(merge->BindObject(text, Field(u"Name")));
    SelectOnly({text});
    EXPECT_EQ(Selected(3528), u"Name");
    EXPECT_EQ(Selected(3519), u"Adatbázis");
    EXPECT_EQ(Selected(3521), u"Name");
    SelectOnly({text, shape});
    for (int id : {3513, 3519, 3521, 3528}) {
        EXPECT_EQ(Selected(id), u"-") << id;
        EXPECT_FALSE(Enabled(id)) << id;
    }
    // A choice made in a page without object changes nothing.
    const int steps = Steps();
    Choose(3528, 0);
    Choose(3519, 0);
    Idle();
    EXPECT_EQ(Steps(), steps);
    EXPECT_EQ(BoundField(text), u"Name");
    EXPECT_EQ(text->m_templateMerge, (DWORD(kTargetDatabase) << 24) | 0x30000u);
}

} // namespace
