// Paste with a chosen format (the entries offered, the dialog and the import of the chosen entry) and
// merge fields dropped from the database grid becoming bound text objects.
#include "vx/barcode/bcdobj.h"
#include "vx/base/codepage.h"
#include "vx/base/registry.h"
#include "vx/document/undo.h"
#include "vx/document/vxdoc.h"
#include "vx/document/vxobj.h"
#include "vx/gdi/dib.h"
#include "vx/merge/dbbinding.h"
#include "vx/merge/dbmerge.h"
#include "vx/merge/dbsource.h"
#include "vx/merge/mergeclip.h"
#include "vx/merge/selectfielddlg.h"
#include "vx/objects/bitmapobj.h"
#include "vx/objects/tableobj.h"
#include "vx/testing/sqlfile.h"
#include "vx/testing/testapp.h"
#include "vx/testing/testsupport.h"
#include "vx/textobj/arrange.h"
#include "vx/textobj/textobj.h"
#include "vx/ui/clipboard.h"
#include "vx/ui/ctl.h"
#include "vx/ui/menu.h"
#include "vx/ui/msgbox.h"
#include "vx/ui/res.h"
#include "vx/view/clipformats.h"
#include "vx/view/pasteformat.h"
#include "vx/view/vxview.h"

#include "viewkit.h"

#include <gtest/gtest.h>

#include <QtCore/QTimer>
#include <QtGui/QImage>
#include <QtWidgets/QApplication>

#include <algorithm>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace {

using vx::clip::PasteFormatEntry;

// Converts to UTF-8, so that dialog texts and field values can be compared directly with the
// accented literals in this file.
std::string N(const CString& s) { return vx::ToUtf8(std::u16string(s.GetString())); }

// Formats and name ids are compared position by position, so the same entries in another order
// fail. The two plain text formats share the name id 61591, which is why the dialog can show them
// as one line.
TEST(PasteFormatEntries, OrderAndNamesFollowTheEditingState)
{
    vx::EnsureTestApplication();
    const UINT l40 = vx::clip::Layout40(), csv = vx::clip::Csv(), html = vx::clip::Html(),
               native = vx::clip::NativeText(), attrs = vx::clip::TextAttributes();
    const UINT meta = vx::clip::kCfMetafilePict;
    struct Case {
        const char* what;
        bool editing;
        bool textSelected;
        std::vector<PasteFormatEntry> entries;
    } cases[] = {
        {"objects",
         false,
         false,
         {{l40, 2501},
          {csv, 2502},
          {html, 2500},
          {UINT(CF_HDROP), 2506},
          {meta, 61582},
          {UINT(CF_DIB), 61583},
          {UINT(CF_BITMAP), 2504},
          {native, 2503},
          {UINT(CF_UNICODETEXT), 61591},
          {UINT(CF_TEXT), 61591}}},
        {"a text selected adds its attributes last",
         false,
         true,
         {{l40, 2501},
          {csv, 2502},
          {html, 2500},
          {UINT(CF_HDROP), 2506},
          {meta, 61582},
          {UINT(CF_DIB), 61583},
          {UINT(CF_BITMAP), 2504},
          {native, 2503},
          {UINT(CF_UNICODETEXT), 61591},
          {UINT(CF_TEXT), 61591},
          {attrs, 2507}}},
        {"text edited in place: pictures and files, then the texts",
         true,
         false,
         {{UINT(CF_DIB), 61583},
          {UINT(CF_HDROP), 2506},
          {native, 2503},
          {UINT(CF_UNICODETEXT), 61591},
          {UINT(CF_TEXT), 61591}}},
    };
    for (const Case& c : cases) {
        const std::vector<PasteFormatEntry> got = vx::clip::PasteFormatEntries(c.editing, c.textSelected);
        // Fatal on purpose: the loop below indexes both vectors by the size of the result, so a
        // longer result would read past the expected entries.
        ASSERT_EQ(got.size(), c.entries.size()) << c.what;
        for (size_t i = 0; i < got.size(); ++i) {
            EXPECT_EQ(got[i].format, c.entries[i].format) << c.what << " #" << i;
            EXPECT_EQ(got[i].nameId, c.entries[i].nameId) << c.what << " #" << i;
        }
    }
}

class PasteFormatView : public viewtest::WindowedView {
public:
    // The fixed window size and zoom make a client point such as (200, 150) fall on the same place
    // of the sheet in every run.
    explicit PasteFormatView(CVxDoc* doc) : WindowedView(doc, CRect(0, 0, 800, 600)) { SetZoom(1000); }
};

// Owns a document and a window on it. A test reaches the paste either through the clipboard and
// the menu command or by handing a data object to the view itself.
class PasteFormat : public ::testing::Test {
protected:
    void SetUp() override
    {
        vx::EnsureTestApplication();
        // Settings are kept under the test's temporary directory, so neither the user's settings
        // nor those of another test influence the result.
        vx::SetRegistryRoots(tmp / "hkcu", tmp / "hklm");
        vx::ScriptMessageBoxes({}, true);
        const auto lib = viewtest::UiPack();
        ASSERT_TRUE(lib);
        // Set before the document and the view are made; the names the dialog test compares are
        // texts in the language of this pack.
        vx::SetResourceLibrary(lib);
        doc = std::make_unique<CVxDoc>();
        // A framework document deletes itself when its last view goes. Here the unique_ptr owns it
        // and the view is destroyed first, so without this it would be deleted twice.
        doc->m_bAutoDelete = FALSE;
        // The sheet is 10 by 5 inches at 720 units to the inch.
        viewtest::FixSheet(*doc, 7200, 3600);
        view = std::make_unique<PasteFormatView>(doc.get());
    }
    void TearDown() override
    {
        // The runner captures locals of the test body by reference, so it must not stay installed
        // once the test has returned.
        VxSetPasteFormatRunner(nullptr);
        // The view was built on the raw document pointer, so it goes before the document.
        view.reset();
        doc.reset();
        vx::ScriptMessageBoxes({}, false);
    }
    // Returns a snapshot in list order, which lets callers remove objects from the document while
    // they loop over the result.
    std::vector<CVxObj*> Objects()
    {
        std::vector<CVxObj*> out;
        CVxObjList* list = doc->GetObjectList();
        for (POSITION pos = list->GetHeadPosition(); pos;)
            out.push_back(list->GetNextObj(pos));
        return out;
    }
    // A clipboard holding text (both forms), a CSV table and a picture.
    static void FillClipboard()
    {
        auto* source = new COleDataSource;
        const std::u16string wide = u"Hello";
        // Sizes are in bytes and include the terminator: (5 + 1) * 2 = 12 here, and 6 for the
        // single-byte form below.
        source->CacheData(CF_UNICODETEXT, wide.c_str(), (wide.size() + 1) * 2);
        source->CacheData(CF_TEXT, "Hello", 6);
        // Two rows of two quoted cells, enough to be imported as a table.
        const std::string csv = "\"a\",\"b\"\r\n\"c\",\"d\"\r\n";
        source->CacheData(vx::clip::Csv(), csv.data(), csv.size() + 1);
        QImage image(8, 8, QImage::Format_RGB32);
        image.fill(Qt::blue);
        const std::vector<BYTE> dib = vx::Dib::FromImage(image, 24).ToPacked();
        source->CacheData(CF_DIB, dib.data(), dib.size());
        source->SetClipboard();
        // The source object is gone before the paste command runs, so what the paste reads has to
        // come from the clipboard itself.
        delete source;
    }

    // Members are destroyed in reverse order: view, document and frame go first, and the directory
    // with the settings last. Keep it at the top.
    vx::test::TempDir tmp;
    viewtest::QuietFrame frame{false};
    std::unique_ptr<CVxDoc> doc;
    std::unique_ptr<PasteFormatView> view;
};

// The dialog shown over the clipboard lists what it offers, once per name, with plain paste
// chosen and neither links nor icons; the chosen entry is what gets imported.
TEST_F(PasteFormat, TheChosenEntryIsImportedThroughTheCommand)
{
    vx::clip::RegisterFormats();
    struct Case {
        const char* pick; // null: Cancel
        int objects;
        const char* kind;
    } cases[] = {
        {"CSV-táblázat", 1, "table"},
        {"Eszközfüggetlen bitkép", 1, "picture"},
        {"Formázatlan szöveg", 1, "text"},
        {nullptr, 0, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pick ? c.pick : "cancel");
        // Each case starts with an empty sheet, since the object count below is absolute and not a
        // difference to the previous case.
        for (CVxObj* obj : Objects())
            doc->RemoveObject(obj, TRUE);
        // The selection could still refer to the objects just removed, and a selected text also
        // changes which entries are offered.
        view->m_selection.RemoveAll();
        FillClipboard();
        std::vector<std::string> names;
        std::string result;
        // Each starts as the opposite of what is expected, so a command that never reaches the
        // runner fails the checks below and does not pass by default.
        bool paste = false, link = true, icon = true;
        // Takes the place of the dialog's modal run: it creates the window, reads it, answers it
        // and returns the result the command acts on. With -1 the names stay empty or stale and
        // the comparison after the command reports it.
        VxSetPasteFormatRunner([&](CPasteFormatDlg& dlg) -> INT_PTR {
            if (!dlg.Create(VX_IDD_PASTEFORMAT, view.get()))
                return -1;
            auto* list = dynamic_cast<CListBox*>(dlg.GetDlgItem(VX_IDC_PASTEFORMAT_LIST));
            if (!list)
                return -1;
            names.clear();
            for (int i = 0; i < list->GetCount(); ++i) {
                CString t;
                list->GetText(i, t);
                names.push_back(N(t));
            }
            paste = dlg.IsDlgButtonChecked(VX_IDC_PASTEFORMAT_PASTE) != 0;
            link = dlg.GetDlgItem(VX_IDC_PASTEFORMAT_LINK)->IsWindowEnabled();
            icon = dlg.GetDlgItem(VX_IDC_PASTEFORMAT_ICON)->IsWindowEnabled();
            CString shown;
            // Read before the selection is changed, so it describes the entry chosen on opening.
            // That is the first one, the CSV table, whichever entry the case picks later.
            dlg.GetDlgItemText(VX_IDC_PASTEFORMAT_RESULT, shown);
            result = N(shown);
            INT_PTR answer = IDCANCEL;
            // A null pick never enters the loop, so the answer stays IDCANCEL.
            for (int i = 0; c.pick && i < int(names.size()); ++i)
                if (names[size_t(i)] == c.pick) {
                    list->SetCurSel(i);
                    // OnOK is called while the list window still exists, because the choice has to
                    // be taken from it before DestroyWindow below.
                    dlg.OnOK();
                    answer = IDOK;
                }
            dlg.DestroyWindow();
            return answer;
        });
        // SendMessage returns only when the command has finished, so the locals filled by the
        // runner and the imported object can be checked straight away.
        view->SendMessage(WM_COMMAND, 57639);
        // Four formats lie on the clipboard but three names are listed: the Unicode and the
        // single-byte text have the same name. The order is that of the entry table and not the
        // order in which the data was cached.
        EXPECT_EQ(names, (std::vector<std::string>{"CSV-táblázat", "Eszközfüggetlen bitkép", "Formázatlan szöveg"}));
        EXPECT_EQ(result, "Táblázat vesszővel elválasztott értékekkel");
        EXPECT_TRUE(paste);
        EXPECT_FALSE(link);
        EXPECT_FALSE(icon);
        const std::vector<CVxObj*> objects = Objects();
        // Must be fatal, as objects[0] is read next.
        ASSERT_EQ(int(objects.size()), c.objects);
        if (c.objects) {
            const std::string kind = DYNAMIC_DOWNCAST(CTableObj, objects[0])    ? "table"
                                     : DYNAMIC_DOWNCAST(CBitmapObj, objects[0]) ? "picture"
                                     : DYNAMIC_DOWNCAST(CTextObj, objects[0])   ? "text"
                                                                                : "other";
            EXPECT_EQ(kind, c.kind);
        }
    }
}

// Text edited in place is offered no layout or table entries.
TEST_F(PasteFormat, EditedTextIsOfferedPicturesAndTexts)
{
    vx::clip::RegisterFormats();
    COleDataSource source;
    // The content does not matter: this test asks only which formats are offered and imports
    // nothing.
    const std::vector<BYTE> l40(4, 0);
    source.CacheData(vx::clip::Layout40(), l40.data(), l40.size());
    source.CacheData(vx::clip::Csv(), "\"a\"", 4);
    // Only the single-byte text is present, so no Unicode entry may turn up in the lists below; an
    // entry needs its format in the data.
    source.CacheData(CF_TEXT, "x", 2);
    QImage image(4, 4, QImage::Format_RGB32);
    image.fill(Qt::red);
    const std::vector<BYTE> dib = vx::Dib::FromImage(image, 24).ToPacked();
    source.CacheData(CF_DIB, dib.data(), dib.size());
    COleDataObject data;
    // The data object reads from the source directly, so the system clipboard is not involved.
    data.Attach(&source);
    // Asks anew on each call, so every list reflects the editing state and selection of the view
    // at that moment.
    auto formats = [&] {
        std::vector<UINT> out;
        for (const PasteFormatEntry& e : VxPasteFormatOffered(view.get(), data))
            out.push_back(e.format);
        return out;
    };
    EXPECT_EQ(formats(), (std::vector<UINT>{vx::clip::Layout40(), vx::clip::Csv(), UINT(CF_DIB), UINT(CF_TEXT)}));
    auto* text = new CTextObj(CRect(100, 100, 900, 400));
    doc->AddObject(text, FALSE, 0);
    // Setting this pointer is enough to count as editing in place; no editor has to be opened.
    view->m_selectText.m_pTextObj = text;
    EXPECT_EQ(formats(), (std::vector<UINT>{UINT(CF_DIB), UINT(CF_TEXT)}));
    // Editing must end before the selected case, since it would otherwise still decide the list,
    // and the view should not be torn down with an edit in progress.
    view->m_selectText.m_pTextObj = nullptr;
    view->m_selection.AddTail(text);
    const std::vector<UINT> withText = formats();
    // A selected text adds the attributes entry to the table, but the data holds no such format,
    // so the list is the same as the first one.
    EXPECT_EQ(withText, (std::vector<UINT>{vx::clip::Layout40(), vx::clip::Csv(), UINT(CF_DIB), UINT(CF_TEXT)}));
}

// ---- merge fields dropped from the grid -------------------------------------------------------

// A database window's document: it shows the binding's record source.
class ShownSource : public CDocument, public IVxDBSourceObserver {
public:
    // Shares ownership of the record source, so the plain pointer given out by GetRecordSource
    // stays valid as long as this document lives.
    explicit ShownSource(CDBMerge& binding) : source_(binding.SharedRecordSource()) {}
    CDBSource* GetRecordSource() const override { return source_.get(); }

private:
    std::shared_ptr<CDBSource> source_;
};

class MergeDrop : public PasteFormat {
protected:
    void SetUp() override
    {
        // An ASSERT in the base SetUp leaves only that function. Without this check the lines
        // below would go on with a null document.
        ASSERT_NO_FATAL_FAILURE(PasteFormat::SetUp());
        db = tmp / "people.mdb";
        // The first row, Anna and Pécs, supplies the values the dropped texts must show. Towns
        // needs no rows, as it serves only as a table the label is not bound to.
        ASSERT_NO_FATAL_FAILURE(vx::test::Sql(db, "CREATE TABLE People (Name TEXT, City TEXT);"
                                                  "INSERT INTO People VALUES ('Anna', 'Pécs');"
                                                  "INSERT INTO People VALUES ('Béla', 'Eger');"
                                                  "CREATE TABLE Towns (Town TEXT);"));
        binding = doc->CreateMergeBinding();
        ASSERT_TRUE(binding);
        // The database window's document, as the paste sees it: it shows the binding's source.
        dbDoc = std::make_unique<ShownSource>(*binding);
        // The binding gets a plain pointer, so dbDoc has to outlive it; TearDown keeps that order.
        binding->SetDBDoc(dbDoc.get());
        CDBSource* d = binding->GetSource();
        ASSERT_TRUE(d);
        ASSERT_TRUE(d->ConnectSource(CString(vx::FromUtf8(db).c_str()), 0, u"", u"", u"", FALSE, FALSE));
        d->SetTableName(u"People");
        ASSERT_TRUE(d->OpenCurrentTable());
        // The payload names a file and a table. The binding is given the same two, so that a drop
        // of People fields refers to the source it has open.
        binding->m_store.m_strDatabasePath = vx::FromUtf8(db).c_str();
        binding->m_store.m_strMergeTable = u"People";
        // The setting is static and survives a test that ticks the box, so it is cleared both here
        // and in TearDown.
        CSelectFieldDlg::AddFieldNameAsText() = FALSE;
    }
    void TearDown() override
    {
        CSelectFieldDlg::AddFieldNameAsText() = FALSE;
        // The view and the document with its binding go before dbDoc, to which the binding points.
        // The resets in the base TearDown then find empty pointers and do nothing.
        view.reset();
        doc.reset();
        dbDoc.reset();
        PasteFormat::TearDown();
    }
    // The grid's payload for fields of a table of the file.
    std::string Payload(const char16_t* table, std::initializer_list<const char16_t*> fields)
    {
        // Only names are written to the payload; the table is not opened, so fields of any table
        // can be offered.
        CDBMergeList list;
        list.m_path = vx::FromUtf8(db).c_str();
        list.m_table = table;
        for (const char16_t* f : fields)
            list.AddField(CDBMergeField(f, 202));
        return WriteMergePayload(list);
    }
    BOOL Drop(const std::string& payload, POINT client)
    {
        COleDataSource source;
        source.CacheData(vx::clip::Merge(), payload.data(), payload.size());
        COleDataObject data;
        data.Attach(&source);
        // The kind found by the view is passed on to the drop, as a real drag does it, and must be
        // the merge format.
        const UINT format = view->GetDataObjectKind(data);
        EXPECT_EQ(format, vx::clip::Merge());
        // The source and data object are locals of this function. That works because the drop,
        // dialog included, is over when WithFieldChoice returns.
        return WithFieldChoice([&] { return view->DropDataObjectAt(data, format, &client, 0); });
    }
    // Runs the action while the field-choice dialog it opens is read (kinds, fields, the fields
    // chosen) and answered by `answer` (OK as it stands by default).
    BOOL WithFieldChoice(const std::function<BOOL()>& action)
    {
        dialogs = 0;
        QTimer timer;
        // The action blocks in the dialog's own event loop, so the dialog can only be read from
        // there. The timer ticks inside that loop, every 10 ms, until a visible field-choice
        // dialog is the active modal window.
        QObject::connect(&timer, &QTimer::timeout, [&] {
            auto* d = dynamic_cast<CSelectFieldDlg*>(CWnd::FromWidget(QApplication::activeModalWidget()));
            if (!d || !d->IsWindowVisible())
                return;
            // Stopped before answering, since the answer may run events and another tick would
            // then read and count the same dialog twice.
            timer.stop();
            ++dialogs;
            auto* combo = dynamic_cast<CComboBox*>(d->GetDlgItem(int(IDC_SELECT_FIELD_OBJECT)));
            auto* list = dynamic_cast<CListBox*>(d->GetDlgItem(int(IDC_SELECT_FIELD_LIST)));
            // Cleared only when a dialog is found. After a drop without one these still hold the
            // previous contents, and a count of 0 in dialogs tells the two apart.
            kinds.clear();
            fields.clear();
            selected.clear();
            for (int i = 0; combo && i < combo->GetCount(); ++i) {
                CString t;
                combo->GetLBText(i, t);
                kinds.push_back(N(t));
            }
            for (int i = 0; list && i < list->GetCount(); ++i) {
                CString t;
                list->GetText(i, t);
                fields.push_back(N(t));
                // GetSel returns a negative value on error, so a test for nonzero would count a
                // failed query as selected.
                if (list->GetSel(i) > 0)
                    selected.push_back(N(t));
            }
            if (answer)
                answer(*d);
            else
                d->SendMessage(WM_COMMAND, IDOK);
        });
        timer.start(10);
        const BOOL done = action();
        // Needed when the action ended without opening a dialog; the timer is still running then.
        timer.stop();
        return done;
    }
    // Chooses the kind of that type name in the dialog.
    static void ChooseKind(CSelectFieldDlg& d, const std::string& name)
    {
        auto* combo = dynamic_cast<CComboBox*>(d.GetDlgItem(int(IDC_SELECT_FIELD_OBJECT)));
        for (int i = 0; combo && i < combo->GetCount(); ++i) {
            CString t;
            combo->GetLBText(i, t);
            if (N(t) == name)
                combo->SetCurSel(i);
        }
        // Changing the selection from code sends no notification, so it is sent by hand to let the
        // dialog react as it would to a user's choice.
        d.SendMessage(WM_COMMAND, MAKELONG(IDC_SELECT_FIELD_OBJECT, CBN_SELCHANGE));
    }

    std::string db;
    CDBMerge* binding = nullptr;
    std::unique_ptr<CDocument> dbDoc;
    // When empty, the dialog is confirmed as it stands. A function set here has to close the
    // dialog itself, or the action never returns.
    std::function<void(CSelectFieldDlg&)> answer;
    int dialogs = 0;
    std::vector<std::string> kinds, fields, selected;
};

TEST_F(MergeDrop, DroppedFieldsBecomeBoundTextsAtThePoint)
{
    CUndoManager* undo = GetActiveUndoManager(doc.get());
    // There may be no undo manager before the first change; that counts as zero steps.
    const int stepsBefore = undo ? undo->GetStepCount() : 0;
    ASSERT_TRUE(Drop(Payload(u"People", {u"Name", u"City"}), POINT{200, 150}));
    const std::vector<CVxObj*> objects = Objects();
    ASSERT_EQ(objects.size(), 2u);
    CPoint at(200, 150);
    // The same client point as in the drop, converted by the view itself, so the expected position
    // does not depend on zoom or scroll position.
    view->ClientToDocPoint(at);
    const char* names[] = {"Name", "City"};
    // The values of the first record, in the order of the fields in the payload.
    const char* values[] = {"Anna", "Pécs"};
    for (size_t i = 0; i < 2; ++i) {
        SCOPED_TRACE(names[i]);
        ASSERT_TRUE(DYNAMIC_DOWNCAST(CTextObj, objects[i]));
        ASSERT_TRUE(objects[i]->m_mergeField);
        EXPECT_EQ(N(GetMergeFieldName(objects[i]->m_mergeField)), names[i]);
        CString text;
        objects[i]->GetText(text);
        EXPECT_EQ(N(text), values[i]);
    }
    EXPECT_EQ(CRect(objects[0]->m_rect).left, at.x);
    EXPECT_EQ(CRect(objects[0]->m_rect).top, at.y);
    // The second lies below the first.
    EXPECT_EQ(CRect(objects[1]->m_rect).left, at.x);
    EXPECT_GE(CRect(objects[1]->m_rect).top, CRect(objects[0]->m_rect).bottom);
    EXPECT_EQ(view->m_selection.GetCount(), 2);
    EXPECT_TRUE(doc->IsModified());
    // Both in one step.
    ASSERT_TRUE(undo);
    // One step for two objects means that a single undo takes back the whole drop.
    EXPECT_EQ(undo->GetStepCount(), stepsBefore + 1);
}

TEST_F(MergeDrop, FieldsOfAnotherTableOrAPayloadCutShortInsertNothing)
{
    // Bound to People already through one field.
    ASSERT_TRUE(Drop(Payload(u"People", {u"Name"}), POINT{200, 150}));
    ASSERT_EQ(Objects().size(), 1u);
    const std::string other = Payload(u"Towns", {u"Town"});
    EXPECT_FALSE(Drop(other, POINT{80, 80}));
    std::string cut = Payload(u"People", {u"City"});
    // City on its own would be accepted, so the refusal can only come from the missing half of the
    // payload.
    cut.resize(cut.size() / 2);
    EXPECT_FALSE(Drop(cut, POINT{80, 80}));
    EXPECT_EQ(Objects().size(), 1u);
    // The refused drop of Towns must not have moved the binding to another table either.
    EXPECT_EQ(N(binding->GetMergeTable()), "People");
}

// The drop opens the field choice with the label's fields and the dropped ones chosen; the kind
// it shows on OK is what every chosen field becomes, and Cancel inserts nothing.
TEST_F(MergeDrop, TheFieldChoiceOpensWithTheDroppedFieldsAndBindsWhatItShows)
{
    // The type names are taken from the objects themselves, so the comparison with the dialog's
    // list holds in any interface language.
    CString text, arranged, picture;
    CTextObj().GetTypeName(text);
    CArrangeObj().GetTypeName(arranged);
    CBitmapObj().GetTypeName(picture);
    struct Case {
        const char* what;
        std::string kind; // empty: Cancel
        size_t objects;
        const CRuntimeClass* made;
    } cases[] = {
        {"cancelled", "", 0, nullptr},
        {"texts", N(text), 1, RUNTIME_CLASS(CTextObj)},
        {"arranged texts", N(arranged), 1, RUNTIME_CLASS(CArrangeObj)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        for (CVxObj* obj : Objects())
            doc->RemoveObject(obj, TRUE);
        answer = [&](CSelectFieldDlg& d) {
            if (c.kind.empty()) {
                d.SendMessage(WM_COMMAND, IDCANCEL);
                return;
            }
            ChooseKind(d, c.kind);
            d.SendMessage(WM_COMMAND, IDOK);
        };
        // A cancelled choice must also be reported as a failed drop, not just insert nothing.
        EXPECT_EQ(Drop(Payload(u"People", {u"City"}), POINT{200, 150}), c.objects > 0);
        EXPECT_EQ(dialogs, 1);
        // Fatal, because kinds[1] is read below. Only the first two kinds and the last are fixed;
        // others may stand between them.
        ASSERT_GE(kinds.size(), 3u);
        EXPECT_EQ(kinds.front(), N(text));
        EXPECT_EQ(kinds[1], N(arranged));
        EXPECT_EQ(kinds.back(), N(picture));
        // The payload carries City alone, yet the dialog lists every field of the table and only
        // marks the dropped one.
        EXPECT_EQ(fields, (std::vector<std::string>{"Name", "City"}));
        EXPECT_EQ(selected, (std::vector<std::string>{"City"}));
        const std::vector<CVxObj*> objects = Objects();
        ASSERT_EQ(objects.size(), c.objects);
        for (CVxObj* obj : objects) {
            // The null class of the cancelled case is never used here, as that case has no objects
            // to loop over.
            EXPECT_TRUE(obj->IsKindOf(c.made));
            ASSERT_TRUE(obj->m_mergeField);
            EXPECT_EQ(N(GetMergeFieldName(obj->m_mergeField)), "City");
        }
    }
}

// The dialog's box for the field's name as text puts a caption before each field, and the box
// keeps its setting for the next drop.
TEST_F(MergeDrop, TheFieldNameAsTextBoxPutsACaptionBeforeEachField)
{
    answer = [](CSelectFieldDlg& d) {
        dynamic_cast<CButton*>(d.GetDlgItem(int(IDC_SELECT_FIELD_CAPTION)))->SetCheck(BST_CHECKED);
        d.SendMessage(WM_COMMAND, IDOK);
    };
    ASSERT_TRUE(Drop(Payload(u"People", {u"Name", u"City"}), POINT{200, 150}));
    const std::vector<CVxObj*> objects = Objects();
    // Two fields with a caption each, in the order caption, field, caption, field. The pair of
    // field i is therefore at 2 * i and 2 * i + 1.
    ASSERT_EQ(objects.size(), 4u);
    CPoint at(200, 150);
    view->ClientToDocPoint(at);
    const char* names[] = {"Name", "City"};
    const char* values[] = {"Anna", "Pécs"};
    for (size_t i = 0; i < 2; ++i) {
        SCOPED_TRACE(names[i]);
        CVxObj* caption = objects[2 * i];
        CVxObj* field = objects[2 * i + 1];
        CString t;
        caption->GetText(t);
        EXPECT_EQ(N(t), names[i]);
        // The caption is fixed text: were it bound, it would change with the record.
        EXPECT_EQ(caption->m_mergeField, nullptr);
        ASSERT_TRUE(field->m_mergeField);
        field->GetText(t);
        EXPECT_EQ(N(t), values[i]);
        // The field stands to the caption's right, on its line, at least half an inch on.
        const CRect c(caption->m_rect), f(field->m_rect);
        EXPECT_EQ(c.left, at.x);
        EXPECT_EQ(f.top, c.top);
        // 360 units are half an inch. A caption 200 wide puts the field 360 to the right of its
        // left edge, one 500 wide puts it 500 to the right, so the two never overlap.
        EXPECT_EQ(f.left - c.left, std::max<int>(c.Width(), 360));
    }
    // The second pair starts below the first field, as the fields do without captions.
    EXPECT_GE(CRect(objects[2]->m_rect).top, CRect(objects[1]->m_rect).bottom);
    EXPECT_TRUE(CSelectFieldDlg::AddFieldNameAsText());
}

} // namespace
