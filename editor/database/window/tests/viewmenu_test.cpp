// The label view's context menu on a label bound to a real table: what it offers by what lies
// under the pointer, and the merge-field submenu that rebinds the selection.
#include "dbwindow_env.h"

#include "vx/dbwindow/dbdoc.h"
#include "vx/document/frameservices.h"
#include "vx/document/layoutpage.h"
#include "vx/document/undo.h"
#include "vx/document/vedoc.h"
#include "vx/merge/dbbinding.h"
#include "vx/merge/dbmerge.h"
#include "vx/ui/menu.h"
#include "vx/view/tool.h"
#include "vx/view/vxview.h"

#include <optional>

namespace dbwtest {
namespace {

// An object that shows a text field.
class FieldObj : public CVxObj {
public:
    explicit FieldObj(const RECT& r) : CVxObj(r) {}
    INT_PTR QueryState(VxQuery code, LPARAM arg = 0, void* out = nullptr) override
    {
        // Only the FieldTypes query gets a fixed answer, which lets the object stand for a text
        // field; other queries go on to CVxObj.
        return code == VxQuery::FieldTypes ? 0x40AFF : CVxObj::QueryState(code, arg, out);
    }
};

// Stands in for the main frame during one test. It registers itself on construction and takes
// itself out on destruction, so the services pointer does not outlive it. The bars get fixed
// answers, and what is posted to the object dock is recorded.
class Frame : public IVxFrameServices {
public:
    Frame() { vx::SetFrameServices(this); }
    ~Frame() override { vx::SetFrameServices(nullptr); }
    int GetEditorMode() override { return 2; }
    bool AreBarsCreated() override { return true; }
    BOOL PostToPropertyBars(UINT, WPARAM, LPARAM) override { return TRUE; }
    LRESULT SendToPropertyBars(UINT, WPARAM, LPARAM) override { return 0; }
    BOOL PostToTextBoxBar(UINT, WPARAM, LPARAM) override { return TRUE; }
    void RefreshPropertyBars() override {}
    bool HasObjectDock() override { return true; }
    BOOL PostToObjectDock(UINT m, WPARAM, LPARAM) override
    {
        // Just the message number is kept, in order of arrival; the parameters are dropped.
        dock.push_back(m);
        return TRUE;
    }
    LRESULT SendToObjectDock(UINT, WPARAM, LPARAM) override { return 0; }
    int GetObjectDockTab() override { return 0; }
    void RefreshObjectDockTab(int, BOOL) override {}
    void SelectPageTab(LPCTSTR) override {}
    void RemovePageTab(LPCTSTR) override {}
    std::vector<UINT> dock;
};

class View : public CVxView {
public:
    explicit View(CVxDoc* doc)
    {
        // A popup without a parent is enough, since the menu is asked for by message and nothing
        // has to be visible.
        Create(nullptr, nullptr, WS_POPUP, CRect(0, 0, 600, 400), nullptr, 0);
        doc->AddView(this);
        m_bActive = TRUE;
    }
    // The document lists its views, so the view takes itself off that list before it is gone. This
    // needs the document to be alive still, hence the order in ViewMenu::TearDown.
    ~View() override
    {
        if (m_pDocument)
            m_pDocument->RemoveView(this);
    }
    // Left empty because a unique_ptr owns the view; an MFC view deletes itself at this point,
    // which would free it twice.
    void PostNcDestroy() override {}
};

// One item of a shown menu: its command (0 a separator, -1 a popup), text and state.
struct Item {
    UINT id;
    std::string text;
    UINT state;
    std::vector<Item> items;
};

// Copies the menu by position, submenus included, so the tests can look at it after the menu
// handler has returned. Separators and popups have no command id of their own, which is why
// position is used for text and state too.
std::vector<Item> Describe(HMENU menu)
{
    std::vector<Item> out;
    for (int i = 0; i < GetMenuItemCount(menu); ++i) {
        CString text;
        CMenu::FromHandle(menu)->GetMenuString(UINT(i), text, MF_BYPOSITION);
        Item item{GetMenuItemID(menu, i), N(text), GetMenuState(menu, UINT(i), MF_BYPOSITION), {}};
        if (HMENU sub = GetSubMenu(menu, i))
            item.items = Describe(sub);
        out.push_back(std::move(item));
    }
    return out;
}

// Looks at one level only; a command inside a submenu is found by passing that popup's items. The
// pointer leads into the given vector and is good only as long as that lives, for the shown menu
// until the next RightClick.
const Item* Find(const std::vector<Item>& items, UINT id)
{
    for (const Item& i : items)
        if (i.id == id)
            return &i;
    return nullptr;
}

// Popups share the id -1, so the text tells them apart; it is compared whole, with the "&" of the
// mnemonic.
const Item* FindPopup(const std::vector<Item>& items, const std::string& text)
{
    for (const Item& i : items)
        if (i.id == UINT(-1) && i.text == text)
            return &i;
    return nullptr;
}

class ViewMenu : public DBWindowTest {
protected:
    void SetUp() override
    {
        DBWindowTest::SetUp();
        // The tool is shared by the whole program, and NoMenuWithADrawingTool leaves it on the
        // line tool.
        vx::CurrentTool() = VX_TOOL_SELECT;
        doc = std::make_unique<CVeDoc>();
        doc->m_bAutoDelete = FALSE;
        // A fixed sheet of 3600 by 1800 without margins makes the click points predictable: (300,
        // 200) lies on it, (5000, 3000) outside.
        CLayoutSheet& sheet = doc->GetActivePage()->m_sheet;
        sheet.SetPrinter(nullptr);
        sheet.m_orientation = 1;
        sheet.m_width = 3600;
        sheet.m_height = 1800;
        sheet.m_margins = RECT{};
        sheet.m_autoLength = FALSE;
        view = std::make_unique<View>(doc.get());
        // Takes the place of the popup on the screen: the menu's content is copied into shown, and
        // 0 reports that nothing was chosen. Tests that need a choice send WM_COMMAND themselves.
        vx::SetPopupMenuHandler([this](HMENU menu, UINT, POINT, HWND) {
            shown = Describe(menu);
            return UINT(0);
        });
    }
    void TearDown() override
    {
        // The handler captured this fixture, so it is removed before the members it writes to are
        // gone.
        vx::SetPopupMenuHandler({});
        // The view goes before the document, because its destructor still calls it. The database
        // document comes last, since the binding of the label points to it; without Bind it is
        // null and the delete does nothing.
        view.reset();
        doc.reset();
        delete dbDoc;
        DBWindowTest::TearDown();
    }
    // The label bound to People of a SQLite file, its table open.
    void Bind()
    {
        const std::string db = People();
        auto* merge = static_cast<CDBMergeEx*>(doc->GetMergeBinding());
        // Held as a raw pointer and deleted in TearDown.
        dbDoc = new CDBDocEx(merge);
        merge->SetDBDoc(dbDoc);
        ASSERT_TRUE(dbDoc->Connect(U(db), 0, u"", u"", u"", TRUE));
        dbDoc->m_strTableName = u"People";
        ASSERT_TRUE(dbDoc->OpenCurrentTable());
        // FALSE keeps the path out of the list of recent files.
        dbDoc->SetPathName(U(db).c_str(), FALSE);
        // The store and its one list entry name the same file and table as the open document, so
        // all three describe one binding.
        merge->m_store.m_strDatabasePath = U(db);
        merge->m_store.m_strMergeTable = u"People";
        auto list = std::make_unique<CDBMergeList>();
        list->m_path = U(db);
        list->m_table = u"People";
        merge->m_store.m_lists.push_back(std::move(list));
    }
    // Binds the object to the column through the binding.
    void BindTo(CVxObj* obj, const char16_t* column)
    {
        CDBMergeField field(column, 202);
        field.m_joined = FALSE;
        field.m_type = 202;
        // A failed ASSERT leaves only this function, so the tests call BindTo and Bind through
        // ASSERT_NO_FATAL_FAILURE.
        ASSERT_TRUE(doc->GetMergeBinding()->BindObjectToField(obj, &field));
    }
    FieldObj* Add(const RECT& r)
    {
        auto* obj = new FieldObj(r);
        doc->AddObject(obj, FALSE, 0);
        return obj;
    }
    // A right click at a document point; false when no menu was shown.
    bool RightClick(CPoint point)
    {
        // Cleared first, so a menu of an earlier click cannot count as the answer to this one.
        shown.reset();
        // The point is converted in place twice, document to client and client to screen, because
        // WM_CONTEXTMENU carries screen coordinates.
        view->DocToClientPoint(point);
        view->ClientToScreen(&point);
        view->SendMessage(WM_CONTEXTMENU, reinterpret_cast<WPARAM>(view->m_hWnd), MAKELPARAM(WORD(point.x), WORD(point.y)));
        return shown.has_value();
    }

    std::unique_ptr<CVeDoc> doc;
    std::unique_ptr<View> view;
    CDBDocEx* dbDoc = nullptr;
    std::optional<std::vector<Item>> shown;
};

TEST_F(ViewMenu, ARightClickOnAnUnselectedObjectSelectsItAloneAndOffersItsCommands)
{
    FieldObj* a = Add(CRect(100, 100, 600, 400));
    FieldObj* b = Add(CRect(1000, 100, 1500, 400));
    // The other object is selected beforehand, so the click at (300, 200) inside a has to replace
    // the selection, not merely add to it.
    view->Select(b, FALSE);
    ASSERT_TRUE(RightClick(CPoint(300, 200)));
    ASSERT_EQ(view->m_selection.GetCount(), 1);
    EXPECT_EQ(view->m_selection.GetHead(), a);
    const std::vector<Item>& menu = *shown;
    // The object popup's items are merged in place of the placeholder, the order popup beside.
    EXPECT_TRUE(Find(menu, 655));
    EXPECT_TRUE(FindPopup(menu, "&Sorrendbe rendez"));
    for (UINT gone : {909u, 717u, 704u, 713u, 714u, 6011u, 57872u})
        EXPECT_FALSE(Find(menu, gone)) << gone;
    EXPECT_TRUE(Find(menu, 904));
    EXPECT_TRUE(Find(menu, 905));
    // Without a bound table there is no field submenu.
    EXPECT_FALSE(FindPopup(menu, "Adatmező &módosítása"));
}

TEST_F(ViewMenu, OutsideTheSheetWithNothingUnderThePointer)
{
    Add(CRect(100, 100, 600, 400));
    // 5000 is beyond the width of 3600 and 3000 beyond the height of 1800, and the only object
    // ends at (600, 400).
    ASSERT_TRUE(RightClick(CPoint(5000, 3000)));
    EXPECT_EQ(view->m_selection.GetCount(), 0);
    for (UINT gone : {904u, 905u})
        EXPECT_FALSE(Find(*shown, gone)) << gone;
    EXPECT_FALSE(FindPopup(*shown, "&Sorrendbe rendez"));
    EXPECT_TRUE(Find(*shown, 907));
}

TEST_F(ViewMenu, NoMenuWithADrawingTool)
{
    Add(CRect(100, 100, 600, 400));
    // The click below hits the object, so the tool alone is what keeps both the menu and the
    // selection away.
    vx::CurrentTool() = VX_TOOL_LINE;
    EXPECT_FALSE(RightClick(CPoint(300, 200)));
    EXPECT_EQ(view->m_selection.GetCount(), 0);
}

TEST_F(ViewMenu, TheFieldSubmenuChecksTheCommonFieldOnly)
{
    ASSERT_NO_FATAL_FAILURE(Bind());
    FieldObj* a = Add(CRect(100, 100, 600, 400));
    FieldObj* b = Add(CRect(1000, 100, 1500, 400));
    ASSERT_NO_FATAL_FAILURE(BindTo(a, u"Name"));
    ASSERT_NO_FATAL_FAILURE(BindTo(b, u"City"));

    struct Case {
        std::vector<FieldObj*> selection;
        std::string checked; // empty: none
        bool noneRadio;
    };
    // For a alone the common field is Name. With a and b the fields are Name and City, so nothing
    // is checked, and "(Nincs)" is not marked either, since both objects are bound.
    const Case cases[] = {
        {{a}, "Name", false},
        {{a, b}, "", false},
    };
    for (const Case& c : cases) {
        // Selecting null without adding empties the selection; the objects are then added one by
        // one.
        view->Select(nullptr, FALSE);
        for (FieldObj* o : c.selection)
            view->Select(o, TRUE);
        // The point lies on a, which is selected in both cases, so the click keeps the selection
        // of two.
        ASSERT_TRUE(RightClick(CPoint(300, 200)));
        const Item* fields = FindPopup(*shown, "Adatmező &módosítása");
        ASSERT_TRUE(fields);
        std::vector<std::string> names, checked;
        for (const Item& i : fields->items) {
            // The fields take ids from 12001 in column order, Name 12001, City 12002 and Age
            // 12003; 12000 is the "(Nincs)" item and is checked apart from them.
            if (i.id > 12000 && i.id < 12100)
                names.push_back(i.text);
            if (i.id > 12000 && (i.state & MF_CHECKED))
                checked.push_back(i.text);
        }
        EXPECT_EQ(names, (std::vector<std::string>{"Name", "City", "Age"}));
        EXPECT_EQ(checked, c.checked.empty() ? std::vector<std::string>{} : std::vector<std::string>{c.checked});
        const Item* none = Find(fields->items, 12000);
        ASSERT_TRUE(none);
        EXPECT_EQ((none->state & MF_CHECKED) != 0, c.noneRadio);
        EXPECT_FALSE(Find(fields->items, 12100));
    }

    // An unbound object alone: "(Nincs)" gets the mark.
    FieldObj* c = Add(CRect(2000, 100, 2500, 400));
    view->Select(c, FALSE);
    ASSERT_TRUE(RightClick(CPoint(2200, 200)));
    const Item* none = Find(FindPopup(*shown, "Adatmező &módosítása")->items, 12000);
    EXPECT_TRUE(none->state & MF_CHECKED);
}

TEST_F(ViewMenu, ChoosingAFieldRebindsTheUnlockedObjectsInOneStep)
{
    ASSERT_NO_FATAL_FAILURE(Bind());
    // Created before the first Select, so the dock record below covers everything posted from here
    // on.
    Frame frame;
    FieldObj* a = Add(CRect(100, 100, 600, 400));
    FieldObj* locked = Add(CRect(1000, 100, 1500, 400));
    locked->m_lock |= VX_LOCK_TEXT;
    ASSERT_NO_FATAL_FAILURE(BindTo(a, u"Name"));
    view->Select(a, FALSE);
    ASSERT_TRUE(RightClick(CPoint(300, 200)));
    // The menu handler chose nothing, so the choice is sent as the command the item would give.
    view->SendMessage(WM_COMMAND, 12002, 0); // City
    ASSERT_TRUE(a->m_mergeField);
    EXPECT_EQ(N(GetMergeFieldName(a->m_mergeField)), "City");
    // A count of one also shows that the BindTo calls of the preparation left no undo step.
    EXPECT_EQ(GetActiveUndoManager(doc.get())->GetStepCount(), 1);
    // The selection notice of Select, then the reload of the side bar.
    EXPECT_EQ(frame.dock, (std::vector<UINT>{0x471, VXM_SIDEBAR_RELOAD}));
    // The same field again changes nothing.
    view->SendMessage(WM_COMMAND, 12002, 0);
    EXPECT_EQ(GetActiveUndoManager(doc.get())->GetStepCount(), 1);

    // With a locked object in the selection the submenu is greyed and the commands refused.
    view->Select(a, FALSE);
    // TRUE adds to the selection, so the unlocked a is refused along with the locked object.
    view->Select(locked, TRUE);
    ASSERT_TRUE(RightClick(CPoint(300, 200)));
    const Item* fields = FindPopup(*shown, "Adatmező &módosítása");
    ASSERT_TRUE(fields);
    EXPECT_TRUE(fields->state & MF_GRAYED);
    // Starts enabled, so FALSE can only come from the view's update handler.
    struct Probe : CCmdUI {
        BOOL enabled = TRUE;
        void Enable(BOOL on) override { enabled = on; }
    } update;
    update.m_nID = 12001;
    view->OnUpdateMergeField(&update);
    EXPECT_FALSE(update.enabled);
    // A disabled command changes nothing.
    view->SendMessage(WM_COMMAND, 12001, 0);
    // 12001 is Name, so had the command run, a would have left City and the locked object would
    // have got a field.
    EXPECT_EQ(locked->m_mergeField, nullptr);
    EXPECT_EQ(N(GetMergeFieldName(a->m_mergeField)), "City");
}

} // namespace
} // namespace dbwtest
