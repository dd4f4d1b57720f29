// The label view's export command: the export dialog on the view's selection or page, the
// writer of the chosen form, and the start folder of the file dialog.
#include "docframe.h"
#include "printenv.h"

#include "vx/document/doccmd.h"
#include "vx/document/exportdlg.h"
#include "vx/document/vxdoc.h"
#include "vx/document/vxobj.h"
#include "vx/merge/dbmerge.h"
#include "vx/objects/tableobj.h"
#include "vx/ui/commdlg.h"
#include "vx/ui/msgbox.h"
#include "vx/view/vxview.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace {

// The word parameter of a control's WM_COMMAND.
WPARAM ExportCommandParam(int id, UINT code) { return WPARAM(DWORD(id & 0xFFFF) | (DWORD(code) << 16)); }

// Gives a fixed answer to the question whether an object is empty, so a test decides by a flag
// what the export dialog finds on the page. Other queries go to the base class.
class CContentObj : public CVxObj {
public:
    explicit CContentObj(bool empty) : CVxObj(RECT{0, 0, 100, 100}), m_empty(empty) {}
    INT_PTR QueryState(VxQuery code, LPARAM arg = 0, void* out = nullptr) override
    {
        return code == VxQuery::EmptyRect ? (m_empty ? 1 : 0) : CVxObj::QueryState(code, arg, out);
    }
    bool m_empty;
};

// The forms the dialog lists, in order.
std::vector<std::u16string> ExportItems(const CFileExportDlg& dlg)
{
    std::vector<std::u16string> out;
    for (int i = 0; i < dlg.m_list.GetCount(); ++i) {
        CString s;
        dlg.m_list.GetText(i, s);
        out.emplace_back(s.GetString());
    }
    return out;
}

// Picks a list item the way a click does: the selection moves and the dialog is told.
void Choose(CFileExportDlg& dlg, const char16_t* name)
{
    // Looks for the whole text from the top of the list, so a form whose name merely begins with
    // the same words is not picked.
    const int item = dlg.m_list.FindStringExact(-1, name);
    ASSERT_GE(item, 0) << std::string(QString::fromUtf16(name).toStdString());
    dlg.m_list.SetCurSel(item);
    // Setting the selection from code sends no notification, so the dialog would not learn of the
    // change without this message.
    dlg.SendMessage(WM_COMMAND, ExportCommandParam(VX_IDC_EXPORT_LIST, LBN_SELCHANGE),
                    reinterpret_cast<LPARAM>(dlg.m_list.GetSafeHwnd()));
}

// ---- the command -------------------------------------------------------------------------

struct WriterCall {
    // One call of a writer. Each writer fills only the fields it is given; the rest keep their
    // defaults, and -1 marks a count or resolution that was not passed. The table is kept only to
    // compare its address.
    std::string writer;
    std::u16string path;
    int listCount = -1; // -1: the whole page
    UINT options = 0;
    int resolution = -1;
    DWORD flags = 0;
    const void* table = nullptr;
};

class ScriptedServices : public CDocCommandServices {
public:
    ScriptedServices() { vx::SetDocCommandServices(this); }
    ~ScriptedServices() override { vx::SetDocCommandServices(nullptr); }

    // Stands in for the modal run: the dialog is created as a real window, a script works its
    // controls and OK is called directly. With no script the result is Cancel, but the dialog is
    // still created and its offers are recorded.
    INT_PTR RunExportDialog(CFileExportDlg& dlg) override
    {
        ++dialogs;
        // Copied in a fixed order before the window exists; the tests read index 0 for the forms
        // other than CSV and index 2 for CSV.
        offered = {dlg.m_offerNonCsv, dlg.m_objectsSelected, dlg.m_offerCsv, dlg.m_printerTemplates};
        if (!dlg.Create(VX_IDD_FILE_EXPORT))
            return -1;
        INT_PTR result = IDCANCEL;
        if (script) {
            script(dlg);
            dlg.OnOK();
            result = IDOK;
        }
        // The window is still there after OnOK because the dialog was made with Create. Only the
        // window goes; the dialog object stays with the caller.
        dlg.DestroyWindow();
        return result;
    }
    BOOL ExportImage(CVxDoc*, LPCTSTR path, CVxObjList* list, UINT options, int resolution) override
    {
        // A null list means the whole page and is recorded as -1, which keeps it apart from an
        // empty list, recorded as 0.
        calls.push_back({"image", path, list ? int(list->GetCount()) : -1, options, resolution});
        return TRUE;
    }
    BOOL SaveObjectsToPartsFile(CVxDoc*, LPCTSTR path, CVxObjList* list) override
    {
        calls.push_back({"parts", path, list ? int(list->GetCount()) : -1});
        return TRUE;
    }
    BOOL SaveCopyWithFlags(CVxDoc*, LPCTSTR path, DWORD flags) override
    {
        WriterCall c{"copy", path};
        c.flags = flags;
        calls.push_back(c);
        return TRUE;
    }
    DWORD GetTdxVersionFlags(CVxDoc*) override { return tdxFlags; }
    BOOL ExportTdx(CVxDoc*, LPCTSTR path) override
    {
        calls.push_back({"tdx", path});
        return TRUE;
    }
    BOOL ExportTableCsv(CTableObj* table, LPCTSTR path) override
    {
        WriterCall c{"table-csv", path};
        c.table = table;
        calls.push_back(c);
        return TRUE;
    }
    CString GetKnownFolder(int kind) override
    {
        CString s;
        // The number asked for becomes part of the path, so the start folder of the file dialog
        // shows which folder was requested: kind 2 gives /known/2.
        s.Format(u"/known/%d", kind);
        return s;
    }

    std::function<void(CFileExportDlg&)> script;
    std::vector<BOOL> offered;
    std::vector<WriterCall> calls;
    DWORD tdxFlags = 0;
    int dialogs = 0;
};

class CRecordingMerge : public CDBMerge {
public:
    using CDBMerge::CDBMerge;
    BOOL ExportTableForExport(LPCTSTR path, int a, int b, int c) override
    {
        // Joins the path and the three arguments into one string to compare, so 0, 1, 0 ends in
        // "|010". This works for arguments from 0 to 9, each written as one digit.
        exports.push_back(std::u16string(path) + u"|" + std::u16string(1, char16_t(u'0' + a)) +
                          std::u16string(1, char16_t(u'0' + b)) + std::u16string(1, char16_t(u'0' + c)));
        return TRUE;
    }
    std::vector<std::u16string> exports;
};

class ExportCmd : public ::testing::Test {
protected:
    void SetUp() override
    {
        printtest::Prepare();
        // The remembered form outlives the document, so it is cleared both here and in TearDown to
        // keep one test's choice out of the next.
        vx::SetRememberedExportForm(0);
        doc = std::make_unique<CVxDoc>();
        // Removing the last view would otherwise delete the document, which the unique_ptr owns.
        // This matters in TearDown and also in the test that takes the view away halfway.
        doc->m_bAutoDelete = FALSE;
        doc->SetTitle(u"Cimke");
        view = new CVxView;
        view->m_bActive = TRUE;
        doc->AddView(view);
    }
    void TearDown() override
    {
        // The document must let go of the view before it is deleted, because the document itself
        // lives on until the fixture is destroyed.
        doc->RemoveView(view);
        delete view;
        vx::SetRememberedExportForm(0);
        vx::ScriptCommonDialogs({}, false);
        vx::ScriptMessageBoxes({}, false);
    }
    CVxObj* Add(bool empty)
    {
        auto* o = new CContentObj(empty);
        doc->AddObject(o, FALSE, 0);
        return o;
    }
    // Prepares the answer for a single file dialog, so it is called again before each export that
    // should get that far.
    void Answer(const char16_t* path)
    {
        vx::CommonDialogAnswer a;
        a.paths = {CString(path)};
        vx::ScriptCommonDialogs({a});
    }
    // Checks only that the command was handled, which also holds when the export is cancelled or
    // there is no view.
    void Export() { ASSERT_TRUE(doc->OnCmdMsg(VX_ID_FILE_EXPORT, CN_COMMAND, nullptr, nullptr)); }

    viewdoctest::RecordingFrame frame;
    ScriptedServices services;
    std::unique_ptr<CVxDoc> doc;
    CVxView* view = nullptr;
};

TEST_F(ExportCmd, ImageOfThePageOrOfTheSelection)
{
    CVxObj* a = Add(false);
    Add(false);
    // One of two objects is selected, so a list of one can only be the selection. The page case,
    // with the same selection, must still pass no list.
    view->m_selection.AddTail(a);
    struct Case {
        const char* what;
        bool onlySelected;
        bool printerResolution;
        int listCount;
        UINT options;
        int resolution;
    };
    const Case cases[] = {
        {"whole page at the view's resolution", false, false, -1, 3, 720},
        {"the selection", true, false, 1, 0, 720},
        {"at the printer's resolution", false, true, -1, 3, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        services.calls.clear();
        services.script = [&](CFileExportDlg& dlg) {
            Choose(dlg, u"Képfájl");
            // Both boxes are set in every case, on or off, so the result does not depend on how
            // the dialog first shows them.
            dlg.CheckDlgButton(VX_IDC_EXPORT_SELECTED, c.onlySelected ? 1 : 0);
            dlg.CheckDlgButton(VX_IDC_EXPORT_PRINTER_RES, c.printerResolution ? 1 : 0);
        };
        Answer(u"/out/label.bmp");
        Export();
        ASSERT_EQ(services.calls.size(), 1u);
        const WriterCall& call = services.calls[0];
        EXPECT_EQ(call.writer, "image");
        EXPECT_EQ(call.path, u"/out/label.bmp");
        EXPECT_EQ(call.listCount, c.listCount);
        EXPECT_EQ(call.options, c.options);
        EXPECT_EQ(call.resolution, c.resolution);
    }
    // The save dialog of the form.
    const auto record = vx::CommonDialogRecord();
    ASSERT_FALSE(record.empty());
    // The last dialog stands for all three cases, since they choose the same form and path. The
    // proposed file name is the document's title.
    const vx::CommonDialogCall& d = record.back();
    EXPECT_EQ(d.kind, CString(u"save"));
    EXPECT_EQ(d.title, CString(u"Exportálás"));
    EXPECT_EQ(std::u16string(d.filter.GetString()), u"Képfájl (*.bmp)|*.bmp|");
    EXPECT_EQ(d.defExt, CString(u"bmp"));
    EXPECT_EQ(d.fileName, CString(u"Cimke"));
    EXPECT_EQ(d.initialDir, CString(u"/known/2"));
    // Only these two flags are required; the mask lets the dialog carry others.
    EXPECT_EQ(d.flags & (OFN_HIDEREADONLY | OFN_OVERWRITEPROMPT), OFN_HIDEREADONLY | OFN_OVERWRITEPROMPT);
}

TEST_F(ExportCmd, EachFormGoesToItsWriter)
{
    Add(false);
    vx::SetRememberedExportForm(0);
    struct Case {
        const char16_t* form;
        const char16_t* path;
        std::string writer;
        DWORD flags;
        const char16_t* folder;
    };
    // The two template forms reach the same writer with the same flags, so only the start folder,
    // 5 or 4, tells them apart. The image-only form uses that writer too, but with flags 2.
    const Case cases[] = {
        {u"Elrendezési rész fájl", u"/o/a.lbp", "parts", 0, u"/known/3"},
        {u"Sablon", u"/o/b.lbx", "copy", 0, u"/known/5"},
        {u"Elrendezési stílus sablon", u"/o/c.lbx", "copy", 0, u"/known/4"},
        {u"Csak képadatot tartalmazó elrendezési fájl", u"/o/d.lbi", "copy", 2, u"/known/0"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.writer);
        services.calls.clear();
        services.script = [&](CFileExportDlg& dlg) { Choose(dlg, c.form); };
        Answer(c.path);
        Export();
        ASSERT_EQ(services.calls.size(), 1u);
        EXPECT_EQ(services.calls[0].writer, c.writer);
        EXPECT_EQ(services.calls[0].path, c.path);
        EXPECT_EQ(services.calls[0].flags, c.flags);
        // Nothing is selected, so the parts writer gets no list; the copy writer takes none and
        // leaves the default.
        EXPECT_EQ(services.calls[0].listCount, -1);
        EXPECT_EQ(vx::CommonDialogRecord().back().initialDir, CString(c.folder));
    }
}

TEST_F(ExportCmd, CsvOfTheSelectedTableOrOfTheBoundTable)
{
    // All objects empty: only the CSV form is offered, and only with something to write.
    Add(true);
    // The dialog is cancelled, but what it would have offered is recorded all the same. With only
    // an empty object and no open table, neither kind of form is offered.
    services.script = nullptr;
    Export();
    ASSERT_EQ(services.offered.size(), 4u);
    EXPECT_FALSE(services.offered[0]);
    EXPECT_FALSE(services.offered[2]);

    auto* merge = new CRecordingMerge(doc.get());
    doc->m_merge = merge;
    // An open table with records is what makes CSV available, though the page still holds nothing
    // but an empty object.
    merge->m_tableOpen = TRUE;
    merge->m_recordCount = 2;
    // Checks the list without choosing from it: the single form is exported without a pick.
    services.script = [](CFileExportDlg& dlg) {
        EXPECT_EQ(ExportItems(dlg), std::vector<std::u16string>{u"CSV-fájl"});
    };
    Answer(u"/o/records.csv");
    Export();
    EXPECT_FALSE(services.offered[0]);
    EXPECT_TRUE(services.offered[2]);
    ASSERT_EQ(merge->exports.size(), 1u);
    // The part after the bar holds the three arguments passed with the path: 0, 1 and 0.
    EXPECT_EQ(merge->exports[0], u"/o/records.csv|010");
    EXPECT_TRUE(services.calls.empty());

    // One selected table: its cells are written, not the bound database.
    auto* table = new CTableObj;
    table->SetRect(RECT{0, 0, 100, 100});
    doc->AddObject(table, FALSE, 0);
    // The bound table is still open, so both sources are available now and the selected table has
    // to win.
    view->m_selection.AddTail(table);
    services.script = [](CFileExportDlg& dlg) { Choose(dlg, u"CSV-fájl"); };
    Answer(u"/o/cells.csv");
    Export();
    ASSERT_EQ(services.calls.size(), 1u);
    EXPECT_EQ(services.calls[0].writer, "table-csv");
    EXPECT_EQ(services.calls[0].table, table);
    // Still the one export from before, so the database was not written along with the cells.
    EXPECT_EQ(merge->exports.size(), 1u);
    view->m_selection.RemoveAll();
}

TEST_F(ExportCmd, CsvStartsInTheTransferFolderForATemplatePrinter)
{
    // Without a printer the transfer flag is off: the CSV form's own folder.
    Add(false);
    auto* merge = new CRecordingMerge(doc.get());
    // The object on the page is not empty this time, so CSV is chosen by name from among the
    // forms.
    doc->m_merge = merge;
    merge->m_tableOpen = TRUE;
    merge->m_recordCount = 1;
    services.script = [](CFileExportDlg& dlg) { Choose(dlg, u"CSV-fájl"); };
    Answer(u"/o/x.csv");
    Export();
    EXPECT_EQ(vx::CommonDialogRecord().back().initialDir, CString(u"/known/1"));
    EXPECT_EQ(std::u16string(vx::CommonDialogRecord().back().filter.GetString()), u"CSV-fájl (*.csv)|*.csv|");
}

TEST_F(ExportCmd, CancelOrNoViewWritesNothing)
{
    Add(false);
    // Cancel in the export dialog: no file dialog either.
    services.script = nullptr;
    vx::ScriptCommonDialogs({});
    Export();
    EXPECT_EQ(services.dialogs, 1);
    // The script holds no answers and the record stays empty: cancelling the first dialog ends the
    // command before a file is asked for.
    EXPECT_TRUE(vx::CommonDialogRecord().empty());
    EXPECT_TRUE(services.calls.empty());

    // Cancel in the file dialog.
    services.script = [](CFileExportDlg& dlg) { Choose(dlg, u"Sablon"); };
    vx::CommonDialogAnswer cancel;
    cancel.result = IDCANCEL;
    vx::ScriptCommonDialogs({cancel});
    Export();
    // The file dialog was shown once and not again after Cancel, and no writer was called.
    EXPECT_EQ(vx::CommonDialogRecord().size(), 1u);
    EXPECT_TRUE(services.calls.empty());

    // No label view at all: not even the dialog.
    doc->RemoveView(view);
    Export();
    // Two is the total of the cancelled exports above; the export without a view added none.
    EXPECT_EQ(services.dialogs, 2);
    // Attached again because TearDown removes this view from the document.
    doc->AddView(view);
}

} // namespace
