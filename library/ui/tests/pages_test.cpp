// The options pages and the file property pages, offscreen in a property sheet.
#include "tql_fixture.h"

#include "vx/archive/pages.h"
#include "vx/contents/helpers.h"
#include "vx/contents/undo.h"
#include "vx/ui/msg.h"

#include <QtCore/QTimer>
#include <QtWidgets/QApplication>

namespace {

using namespace tql;
using vx::contents::FolderNode;
namespace data = vx::data;

// A test opens the library, fills a page object on its own stack and drives it inside a modal
// sheet through Show. Checks inside the actions see the live controls; checks after Show see what
// the page and the document hold once the sheet has ended.
class OptionPages : public LibraryTest {
protected:
    // The sheet is found through Qt's active modal widget, so the answer is null when no modal
    // window runs or when the topmost one is not a property sheet.
    static CPropertySheet* RunningSheet()
    {
        return dynamic_cast<CPropertySheet*>(CWnd::FromWidget(QApplication::activeModalWidget()));
    }
    // Shows the page in a sheet, runs the actions once it shows, then ends the sheet with
    // Cancel unless the actions ended it.
    template <class Page>
    INT_PTR Show(Page& page, const std::function<void(Page&, CPropertySheet&)>& actions)
    {
        // An ASSERT inside the lambda returns from the lambda alone, so this flag is how Show
        // learns that the actions were reached.
        bool ran = false;
        // The timer has to be set before DoModal, which blocks until the sheet ends; with a delay
        // of 0 it fires from within the modal loop.
        QTimer::singleShot(0, [&] {
            CPropertySheet* sheet = RunningSheet();
            ASSERT_TRUE(sheet);
            ran = true;
            actions(page, *sheet);
            // Actions that sent IDOK may already have ended the sheet, and then another window or
            // none is active. The pointer comparison stays valid because the sheet object lives
            // until Show returns.
            if (RunningSheet() == sheet)
                sheet->SendMessage(WM_COMMAND, IDCANCEL);
        });
        CPropertySheet sheet(u"Tulajdonságok");
        sheet.AddPage(&page);
        const INT_PTR result = sheet.DoModal();
        EXPECT_TRUE(ran);
        return result;
    }
    // The last undo step's one entry: current, former, code, key.
    std::tuple<std::string, std::string, int, std::string> LastUndo()
    {
        auto& steps = doc->GetUndoManager().Steps();
        // Without a step, or with a step of several entries, the answer is empty strings and 0, so
        // a comparison fails cleanly instead of reading past the entries.
        if (steps.empty() || steps.back()->Entries().size() != 1)
            return {};
        const auto& e = *steps.back()->Entries()[0];
        return {U(e.GetName()), U(e.GetPath()), int(e.GetType()), U(e.GetExtra())};
    }
    // Reads one column of the row found by its file name. A missing folder or row gives a default
    // Variant, and the recordset is closed on both paths so that later calls do not find it open.
    vx::data::Variant Field(const CString& folder, const CString& name, int column)
    {
        vx::data::Variant v;
        auto& c = doc->GetContentCtl();
        if (c.OpenFolder(folder, false) && c.FindByVFileName(name))
            c.GetFieldValue(column, v);
        c.CloseRecordset();
        return v;
    }
};

TEST_F(OptionPages, TheFoldersPageListsBothFoldersAndTheBrowserReplacesTheSelectedRow)
{
    Open();
    CPageFldrSave page;
    page.SetDocument(doc.get());
    vx::CommonDialogAnswer chosen;
    chosen.paths = {CString(u"/new/contents")};
    vx::CommonDialogAnswer cancelled;
    cancelled.result = IDCANCEL;
    // The answers are used up in order: the first browse gets a folder, the second a cancel.
    vx::ScriptCommonDialogs({chosen, cancelled});
    Show<CPageFldrSave>(page, [&](CPageFldrSave& p, CPropertySheet&) {
        CListCtrl& list = p.GetList();
        ASSERT_EQ(list.GetItemCount(), 2);
        EXPECT_EQ(U(list.GetItemText(0, 0)), Text(IDS_PAGE_BASE_ROW));
        EXPECT_EQ(U(list.GetItemText(0, 1)), U(base));
        EXPECT_EQ(U(list.GetItemText(1, 0)), Text(IDS_PAGE_CONTENTS_ROW));
        EXPECT_EQ(U(list.GetItemText(1, 1)), U(contents));
        EXPECT_EQ(list.GetNextItem(-1, LVNI_SELECTED), 0);
        // A state of 0 under this mask clears both bits of row 0 before row 1 gets them, so the
        // browse button has one selected row to work on.
        list.SetItemState(0, 0, LVIS_SELECTED | LVIS_FOCUSED);
        list.SetItemState(1, LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED);
        Click(&p, IDC_PAGE_BROWSE);
        EXPECT_EQ(U(list.GetItemText(1, 1)), "/new/contents");
        // Cancelled: nothing changes.
        Click(&p, IDC_PAGE_BROWSE);
        EXPECT_EQ(U(list.GetItemText(1, 1)), "/new/contents");
    });
    EXPECT_EQ(U(page.GetContentsFolder()), "/new/contents");
    EXPECT_EQ(page.GetBaseFolder(), base);
    // Only the options command applies the page's folders.
    EXPECT_EQ(doc->GetContentsFolderPath(), contents);
    const auto calls = vx::CommonDialogRecord();
    ASSERT_EQ(calls.size(), 2u);
    // The folder dialog starts in the selected row's folder as it was before the first browse
    // replaced it.
    EXPECT_EQ(U(calls[0].initialDir), U(contents));
    EXPECT_EQ(U(calls[0].title), Text(IDS_PAGE_BROWSE_TITLE));
}

TEST_F(OptionPages, OptimisingAsksFirst)
{
    Open();
    CPageOptimize page;
    page.SetDocument(doc.get());
    Show<CPageOptimize>(page, [&](CPageOptimize& p, CPropertySheet&) {
        // The first click is answered with Cancel and the second with OK, so both ways out of the
        // question are taken. The exact list of two boxes below also shows that neither way brings
        // up a further message.
        vx::ScriptMessageBoxes({IDCANCEL, IDOK});
        Click(&p, IDC_PAGE_OPTIMIZE);
        Click(&p, IDC_PAGE_OPTIMIZE);
    });
    EXPECT_EQ(Boxes(), (std::vector<std::string>{Text(IDP_PAGE_OPTIMIZE_ASK), Text(IDP_PAGE_OPTIMIZE_ASK)}));
    // The accepted run must leave the document connected to its contents.
    EXPECT_TRUE(doc->GetContentCtl().IsConnected());
}

TEST_F(OptionPages, ALibraryNameOfBlanksGives3014AndARenameRecordsAnUndoStepOfType3)
{
    Open();
    const CString path = File("a.txt");
    ASSERT_TRUE(doc->AddFile(path, u"~UnclassifiedFolder", u"a.txt", CString(), CString(), CString(), 0, false, nullptr,
                             true, false, -1));
    FilePageItem item;
    item.doc = doc.get();
    item.folder = &doc->UnclassifiedRoot();
    item.name = u"a.txt";
    item.filePath = path;
    CPageFileLib page;
    page.SetItem(item);
    bool openAfterBlank = false;
    const INT_PTR result = Show<CPageFileLib>(page, [&](CPageFileLib& p, CPropertySheet& sheet) {
        EXPECT_EQ(U(path), [&] {
            CString t;
            p.GetDlgItemText(IDC_PAGE_PATH, t);
            return U(t);
        }());
        // Clears what was recorded so far, so that the list below holds just the answer to the
        // blank name.
        ResetBoxes();
        p.SetDlgItemText(IDC_PAGE_NAME, u"   ");
        // Three blanks must not count as a name: the message appears and the same sheet is still
        // running, which lets the next lines correct the name and press OK again.
        sheet.SendMessage(WM_COMMAND, IDOK);
        openAfterBlank = RunningSheet() == &sheet;
        EXPECT_EQ(Boxes(), std::vector<std::string>{Text(vx::contents::kIdpBadName)});
        p.SetDlgItemText(IDC_PAGE_NAME, u"b.txt");
        sheet.SendMessage(WM_COMMAND, IDOK);
    });
    EXPECT_TRUE(openAfterBlank);
    EXPECT_EQ(result, IDOK);
    // The rename changes the name in the library while the record still points to the same file
    // path.
    EXPECT_EQ(Records(u"~UnclassifiedFolder"), (std::vector<std::pair<std::string, std::string>>{{"b.txt", U(path)}}));
    // The current name comes first and the former one second, both with their folder; the file
    // path is the key here.
    EXPECT_EQ(LastUndo(), std::make_tuple(std::string("~UnclassifiedFolder\\b.txt"),
                                          std::string("~UnclassifiedFolder\\a.txt"), 3, U(path)));
}

TEST_F(OptionPages, AKeyOnlyChangeSetsTheKeyAndStillRecordsAnUndoStepOfType3)
{
    Open();
    const CString folder = u"~ConfigFolder_Vellix VX-500";
    const CString path = File("t.csv", "1;2");
    ASSERT_TRUE(doc->AddFile(path, folder, u"t.csv", CString(), u"T", CString(), 0, false, nullptr, true, false, -1));
    FilePageItem item;
    item.doc = doc.get();
    item.folder = doc->GetFolderByPath(folder);
    item.name = u"t.csv";
    item.title = u"T";
    item.filePath = path;
    CPageFileTrn page;
    page.SetItem(item);
    const INT_PTR result = Show<CPageFileTrn>(page, [&](CPageFileTrn& p, CPropertySheet& sheet) {
        CComboBox& keys = p.GetKeyList();
        // The list has one entry ahead of the converter's keys, so an index equals a key number:
        // selecting index 3 stores 3, and index 0 means no key.
        ASSERT_EQ(keys.GetCount(), 1 + converter.keyCount);
        EXPECT_TRUE(keys.IsWindowEnabled());
        EXPECT_EQ(keys.GetCurSel(), 0);
        keys.SetCurSel(3);
        sheet.SendMessage(WM_COMMAND, IDOK);
    });
    EXPECT_EQ(result, IDOK);
    EXPECT_EQ(Field(folder, u"t.csv", data::kContentsTransAtr).AsInt64(), 3);
    // The title did not change, so current and former are the same text built from the title "T",
    // and the key is the record's file name.
    EXPECT_EQ(LastUndo(), std::make_tuple(U(folder) + "\\T", U(folder) + "\\T", 3, std::string("t.csv")));
}

TEST_F(OptionPages, ATransferTitleTakesTheConvertersLimitForTemplatesAndFifteenOtherwise)
{
    // A limit of 10 differs from the general 15, so the template case shows which of the two was
    // taken. It is set before the library opens.
    converter.limits[2] = 10;
    Open();
    const CString folder = u"~ConfigFolder_Vellix VX-500";
    struct Case {
        std::string name;
        int limit;
        bool readOnly;
    };
    // The limit is checked both in the page and in its edit control. The .tq3 case keeps the limit
    // of 15 but gets a read-only title.
    for (const Case& c : std::vector<Case>{{"a.tdx", 10, false}, {"b.bmp", 15, false}, {"c.tq3", 15, true}}) {
        SCOPED_TRACE(c.name);
        FilePageItem item;
        item.doc = doc.get();
        item.folder = doc->GetFolderByPath(folder);
        item.name = W(c.name);
        item.title = u"X";
        item.filePath = File(c.name);
        CPageFileTrn page;
        page.SetItem(item);
        Show<CPageFileTrn>(page, [&](CPageFileTrn& p, CPropertySheet&) {
            EXPECT_EQ(p.GetTitleLimit(), c.limit);
            EXPECT_EQ(int(p.GetTitleEdit().GetLimitText()), c.limit);
            EXPECT_EQ((p.GetTitleEdit().GetStyle() & ES_READONLY) != 0, c.readOnly);
            // A bitmap has no key entries: the list holds only "-" and is disabled.
            if (c.name == "b.bmp") {
                EXPECT_EQ(p.GetKeyList().GetCount(), 1);
                EXPECT_FALSE(p.GetKeyList().IsWindowEnabled());
            }
        });
    }
}

} // namespace
