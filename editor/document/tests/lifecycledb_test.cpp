// The database steps of the label's life cycle: reconnecting after an open (or not, with open
// flag 4), the question about a database left attached without field lists, unbinding what
// lost its field, dropping an unused binding on save, and the template dropping a binding its
// frame cannot attach.
#include "vedoc_testenv.h"
#include "vx/base/fsutil.h"
#include "vx/merge/dbbinding.h"
#include "vx/document/doctemplate.h"
#include "vx/document/lifecycle.h"
#include "vx/document/vedoc.h"
#include "vx/testing/testapp.h"
#include "vx/testing/testsupport.h"
#include "vx/ui/app.h"
#include "vx/ui/commdlg.h"
#include "vx/ui/frame.h"
#include "vx/ui/msgbox.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace {

std::u16string Str(const CString& s) { return std::u16string(s.GetString()); }

// One table of the database at db with the given fields; the fields of the list are returned
// so that objects can be bound to them.
std::vector<CDBMergeField*> Bind(CDBMerge& m, const std::u16string& db, std::initializer_list<const char16_t*> fields)
{
    // The path and table are written both to the store and to the list. Lists are appended, so a
    // second call on the same binding adds to what is there unless Clear comes first.
    m.m_store.m_strDatabasePath = db.c_str();
    m.m_store.m_strMergeTable = u"data";
    auto list = std::make_unique<CDBMergeList>();
    list->m_path = db.c_str();
    list->m_table = u"data";
    std::vector<CDBMergeField*> out;
    for (const char16_t* name : fields) {
        CDBMergeField f(name, 202);
        f.m_name = name;
        // AddField is given a local field and returns the one in the list. The returned pointers
        // belong to the list, which passes to the binding below, so they are of use only while the
        // binding keeps its lists.
        out.push_back(list->AddField(f));
    }
    m.m_store.m_lists.push_back(std::move(list));
    return out;
}

CVxObj* AddBound(CVxDoc& doc, CDBMergeField* field)
{
    // The object is handed to the document and not deleted here; the returned pointer is only for
    // looking at it later. The field may also be one that is in none of the binding's lists, which
    // is how a lost field is set up.
    auto* obj = new CVxObj(RECT{0, 0, 200, 100});
    doc.AddObject(obj, FALSE, -1);
    obj->SetMergeField(field, 0x402FF);
    return obj;
}

class LcBind : public ::testing::Test {
protected:
    void SetUp() override
    {
        vx::EnsureTestApplication();
        doctest::Prepare();
        CVeDoc::ResetRunForTesting();
        // Boxes and dialogs are scripted from the start, so no test waits for a user. Tests that
        // need answers replace these empty scripts with their own.
        vx::ScriptMessageBoxes({});
        vx::ScriptCommonDialogs({});
    }
    void TearDown() override
    {
        vx::ScriptMessageBoxes({}, false);
        vx::ScriptCommonDialogs({}, false);
    }
    // Path gives the wide form that the document calls take, Native the narrow form for the
    // standard file functions; both name the same place in the temporary folder.
    std::u16string Path(const std::string& name) const { return vx::WidePath(dir.path() + "/" + name); }
    std::string Native(const std::string& name) const { return dir.path() + "/" + name; }
    // A label whose binding names db. Written as a copy: a save drops a binding no object uses.
    void MakeBoundLabel(const std::string& name, const std::u16string& db)
    {
        // The document lives only in this helper, so the caller gets a file and no open document.
        // The database itself is not created here.
        CVeDoc doc;
        ASSERT_TRUE(doc.InitNewDocument(FALSE));
        Bind(*doc.GetMergeBinding(), db, {u"Name", u"City"});
        ASSERT_TRUE(doc.SaveCopyWithFlags(Path(name).c_str(), 0)) << doc.GetLastFileMessage();
    }
    // Counts messages that match in number and in both parameters, so a test can tell one notice
    // from none and from a repeated one.
    static int Count(const std::vector<doctest::Message>& list, UINT m, WPARAM w, LPARAM l)
    {
        int n = 0;
        for (const auto& x : list)
            n += x.message == m && x.w == w && x.l == l ? 1 : 0;
        return n;
    }
    vx::test::TempDir dir;
    a10test::Frame frame;
    // Has no frame or view class, so tests attach their documents by hand with AddDocument. These
    // documents are locals and are taken off the template again before they go out of scope.
    CVxDocTemplate tmpl{1, RUNTIME_CLASS(CVeDoc), nullptr, nullptr};
};

TEST_F(LcBind, OpeningReconnectsTheDatabaseUnlessFlagFourSaysNot)
{
    struct Case {
        const char* what;
        std::u16string stored; // the binding's database path
        std::string present;   // a file made in the folder ("" none)
        DWORD flags;
        BOOL opens;            // what the binding's open answers
        std::vector<int> boxes;
        std::u16string picked; // the file the open dialog gives ("" cancelled)
        std::u16string opened; // the path the binding was asked to open ("" not asked)
        bool keepsBinding;
        bool modified;
        int prompts;
    };
    // Every case has its own folder (a file of one case must not help another).
    const std::u16string here = u"data.csv";
    // A stored path that is missing is first looked for beside the label, which brings no question
    // and no change. Only when that fails is the user asked. Picking another file marks the label
    // as modified; losing the binding does not, whether through a No, a cancelled dialog or a
    // failed open.
    const Case cases[] = {
        {"where the label says", here, "data.csv", 0, TRUE, {}, u"", here, true, false, 0},
        {"open flag 4", here, "data.csv", VX_OPEN_NO_DATABASE, TRUE, {}, u"", u"", true, false, 0},
        {"moved beside the label", u"C:\\Data\\moved.csv", "moved.csv", 0, TRUE, {}, u"", u"moved.csv", true,
         false, 0},
        {"cannot be opened", here, "data.csv", 0, FALSE, {}, u"", here, false, false, 0},
        {"gone, user says No", u"/nowhere/gone.csv", "", 0, TRUE, {IDNO}, u"", u"", false, false, 1},
        {"gone, user picks another", u"/nowhere/gone.csv", "picked.csv", 0, TRUE, {IDYES}, u"picked.csv",
         u"picked.csv", true, true, 1},
        {"gone, dialog cancelled", u"/nowhere/gone.csv", "", 0, TRUE, {IDYES}, u"", u"", false, false, 1},
    };
    int n = 0;
    for (const Case& c : cases) {
        const std::string sub = "case" + std::to_string(++n);
        ASSERT_TRUE(std::filesystem::create_directories(Native(sub)));
        // Relative names in the table live in the case's folder.
        auto local = [&](const std::u16string& name) {
            // Empty names, names starting with a slash and names with a backslash stay as they
            // are. So data.csv in the first case becomes a path inside case1, while
            // C:\Data\moved.csv remains a path that cannot be found.
            return name.empty() || name[0] == u'/' || name.find(u'\\') != std::u16string::npos
                       ? name
                       : Path(sub + "/") + name;
        };
        if (!c.present.empty())
            vx::test::WriteAll(Native(sub + "/" + c.present), "Name,City\n");
        MakeBoundLabel(sub + "/bound.lbx", local(c.stored));
        // The script is switched off and then on with this case's answers, after the label has
        // been made, so that the boxes counted below belong to this case alone.
        vx::ScriptMessageBoxes({}, false);
        vx::ScriptMessageBoxes(c.boxes);
        // Left empty when nothing is to be picked, which stands for a cancelled dialog.
        std::vector<vx::CommonDialogAnswer> answers;
        if (!c.picked.empty()) {
            vx::CommonDialogAnswer pick;
            pick.paths = {CString(local(c.picked).c_str())};
            answers.push_back(pick);
        }
        vx::ScriptCommonDialogs({}, false);
        vx::ScriptCommonDialogs(answers);
        // Making the label may have sent messages to the same frame; they must not be counted as
        // notices of the open.
        frame.messages.clear();
        frame.textBoxSent.clear();

        CVeDoc doc;
        tmpl.AddDocument(&doc);
        CDBMerge* merge = doc.GetMergeBinding();
        ASSERT_NE(dynamic_cast<CDBMergeEx*>(merge), nullptr) << c.what;
        // The answer has to be set before the open, because reconnecting happens inside
        // OpenDocumentEx. The same merge pointer is read afterwards, so the test also relies on
        // the document keeping its binding object while it loads.
        merge->m_openResult = c.opens;
        ASSERT_TRUE(doc.OpenDocumentEx(Path(sub + "/bound.lbx").c_str(), c.flags)) << c.what;

        ASSERT_EQ(merge->m_openCalls.size(), c.opened.empty() ? 0u : 1u) << c.what;
        if (!c.opened.empty()) {
            EXPECT_EQ(Str(merge->m_openCalls[0].path), local(c.opened)) << c.what;
            EXPECT_EQ(merge->m_openCalls[0].sourceKind, 0) << c.what;
            EXPECT_TRUE(merge->m_openCalls[0].serverName.IsEmpty()) << c.what;
        }
        EXPECT_EQ(!merge->IsFieldListEmpty(), c.keepsBinding) << c.what;
        EXPECT_EQ(bool(doc.IsModified()), c.modified) << c.what;
        // Both conditions are needed: with open flag 4 the binding is kept but was not opened, and
        // after a failed open it was asked but is gone. In neither case may the linked objects,
        // the frame or the text box be told of a reconnection.
        const bool reconnected = c.keepsBinding && !c.opened.empty();
        EXPECT_EQ(merge->m_linkJointCalls, reconnected ? 1 : 0) << c.what;
        EXPECT_EQ(Count(frame.messages, PBM_DATABASE, VX_DB_RECONNECTED, 1), reconnected ? 1 : 0) << c.what;
        EXPECT_EQ(Count(frame.textBoxSent, VXM_TEXT_STATUS, WPARAM(-1), 0), reconnected ? 1 : 0) << c.what;
        const auto boxes = vx::MessageBoxRecord();
        ASSERT_EQ(int(boxes.size()), c.prompts) << c.what;
        if (c.prompts) {
            // The question shows just the file name in quotes, not the stored path
            // /nowhere/gone.csv. The low four bits of the type hold the set of buttons.
            EXPECT_NE(Str(boxes[0].text).find(u"'gone.csv'"), std::u16string::npos) << c.what;
            EXPECT_EQ(boxes[0].type & 0xF, MB_YESNO) << c.what;
        }
        tmpl.RemoveDocument(&doc);
    }
}

TEST_F(LcBind, WithoutTemplateNothingIsReconnected)
{
    vx::test::WriteAll(Native("data.csv"), "Name\n");
    MakeBoundLabel("bound.lbx", Path("data.csv"));
    CVeDoc doc;
    // The document belongs to no template here, so the database is left alone although its file
    // exists, and the field lists from the label stay in place.
    ASSERT_TRUE(doc.OnOpenDocument(Path("bound.lbx").c_str()));
    EXPECT_TRUE(doc.GetMergeBinding()->m_openCalls.empty());
    EXPECT_FALSE(doc.GetMergeBinding()->IsFieldListEmpty());
}

TEST_F(LcBind, AttachedDatabaseWithoutFieldListsAsksWhetherToCloseIt)
{
    struct Case {
        const char* what;
        bool attached;
        bool lists;
        std::vector<int> answers;
        int result;
        bool detached;
        bool stillModified;
    };
    // The question needs an attached database and empty field lists together. If either condition
    // fails the result is 0, and the prepared IDYES is not used.
    const Case cases[] = {
        {"yes detaches", true, false, {IDYES}, IDYES, true, false},
        {"no keeps it", true, false, {IDNO}, IDNO, false, true},
        {"no answer takes the default No", true, false, {}, IDNO, false, true},
        {"lists present: nothing asked", true, true, {IDYES}, 0, false, true},
        {"nothing attached: nothing asked", false, false, {IDYES}, 0, false, true},
    };
    // Lives outside the loop because each document's binding is given its address.
    CVeDoc database;
    for (const Case& c : cases) {
        vx::ScriptMessageBoxes({}, false);
        vx::ScriptMessageBoxes(c.answers);
        frame.sent.clear();
        CVeDoc doc;
        ASSERT_TRUE(doc.InitNewDocument(FALSE));
        if (c.attached)
            doc.GetMergeBinding()->SetDBDoc(&database);
        if (c.lists)
            Bind(*doc.GetMergeBinding(), Path("d.csv"), {u"Name"});
        // Set beforehand so that a Yes can be seen to clear it, while the other outcomes leave it
        // set.
        doc.SetModifiedFlag(TRUE);
        EXPECT_EQ(doc.ConfirmCloseDatabase(), c.result) << c.what;
        // The frame gets command 11902 once after a Yes and nothing otherwise.
        EXPECT_EQ(frame.sent, c.detached ? std::vector<UINT>{11902} : std::vector<UINT>{}) << c.what;
        EXPECT_EQ(bool(doc.IsModified()), c.stillModified) << c.what;
        const auto boxes = vx::MessageBoxRecord();
        ASSERT_EQ(boxes.size(), c.result ? 1u : 0u) << c.what;
        if (c.result) {
            EXPECT_EQ(boxes[0].type & 0xF, MB_YESNO) << c.what;
            // The second button is the default, which is No; this is why an unanswered box gives
            // IDNO and keeps the database.
            EXPECT_NE(boxes[0].type & MB_DEFBUTTON2, 0u) << c.what;
        }
    }
}

TEST_F(LcBind, OpenAsksAboutAnAttachedDatabaseOnlyWithATemplate)
{
    {
        // A label without any binding, saved and closed first, so that opening it brings no field
        // lists and the question depends on the attached database alone.
        CVeDoc plain;
        ASSERT_TRUE(plain.InitNewDocument(FALSE));
        ASSERT_TRUE(plain.OnSaveDocument(Path("plain.lbx").c_str()));
    }
    CVeDoc database;
    for (const bool withTemplate : {true, false}) {
        vx::ScriptMessageBoxes({}, false);
        vx::ScriptMessageBoxes({IDYES});
        frame.sent.clear();
        CVeDoc doc;
        if (withTemplate)
            tmpl.AddDocument(&doc);
        // Attached before the open, as if left over from earlier work. With the template the user
        // is asked and the Yes sends 11902; without it the open goes through silently.
        doc.GetMergeBinding()->SetDBDoc(&database);
        ASSERT_TRUE(doc.OnOpenDocument(Path("plain.lbx").c_str()));
        EXPECT_EQ(vx::MessageBoxRecord().size(), withTemplate ? 1u : 0u) << withTemplate;
        EXPECT_EQ(frame.sent, withTemplate ? std::vector<UINT>{11902} : std::vector<UINT>{}) << withTemplate;
        // The detaching must not leave the freshly opened label marked as changed.
        EXPECT_FALSE(doc.IsModified());
        if (withTemplate)
            tmpl.RemoveDocument(&doc);
    }
}

TEST_F(LcBind, ReconnectUnbindsOnlyWhatLostItsField)
{
    vx::test::WriteAll(Native("data.csv"), "Name\n");
    struct Case {
        const char* what;
        BOOL opens;
        bool keptBound, foreignBound, bindingKept;
    };
    for (const Case c : {Case{"opened", TRUE, true, false, true}, Case{"not opened", FALSE, false, false, false}}) {
        CVeDoc doc;
        tmpl.AddDocument(&doc);
        ASSERT_TRUE(doc.InitNewDocument(FALSE));
        CDBMerge* merge = doc.GetMergeBinding();
        const auto fields = Bind(*merge, Path("data.csv"), {u"Name"});
        // Has the same type as the real field but is in none of the binding's lists, so the object
        // bound to it must lose its field even when the database opens.
        CDBMergeField foreign(u"Removed", 202);
        CVxObj* kept = AddBound(doc, fields[0]);
        CVxObj* lost = AddBound(doc, &foreign);
        // A second page with an undo step of its own shows that the history is cleared on every
        // page and not just on the active one.
        CLayoutPage* second = doc.GetPageList()->AddPage(nullptr, FALSE);
        ASSERT_NE(second, nullptr);
        second->m_undo.NewStep(401);
        doc.GetActivePage()->m_undo.NewStep(401);
        // Adding objects may have set the flag; it is cleared so that the check below sees only
        // what reconnecting does.
        doc.SetModifiedFlag(FALSE);
        merge->m_openResult = c.opens;
        // Called directly instead of through an open. The database file exists, so whether it
        // opens depends on m_openResult alone; if it does not, both objects are unbound and the
        // lists are emptied.
        doc.ReconnectDatabase(nullptr, Path("label.lbx").c_str());
        EXPECT_EQ(kept->m_mergeField != nullptr, c.keptBound) << c.what;
        EXPECT_EQ(lost->m_mergeField != nullptr, c.foreignBound) << c.what;
        EXPECT_EQ(!merge->IsFieldListEmpty(), c.bindingKept) << c.what;
        EXPECT_TRUE(doc.IsModified()) << c.what;
        // Nothing before a database change can be undone, on any page.
        EXPECT_EQ(second->m_undo.GetStepCount(), 0) << c.what;
        EXPECT_EQ(doc.GetActivePage()->m_undo.GetStepCount(), 0) << c.what;
        tmpl.RemoveDocument(&doc);
    }
}

TEST_F(LcBind, SaveDropsABindingNoObjectUses)
{
    for (const bool used : {true, false}) {
        const std::string name = used ? "used.lbx" : "unused.lbx";
        {
            CVeDoc doc;
            ASSERT_TRUE(doc.InitNewDocument(FALSE));
            const auto fields = Bind(*doc.GetMergeBinding(), Path("d.csv"), {u"Name"});
            if (used)
                AddBound(doc, fields[0]);
            doc.GetActivePage()->m_undo.NewStep(401);
            ASSERT_TRUE(doc.OnSaveDocument(Path(name).c_str()));
            // The save changes the document in memory as well as the file: the unused binding is
            // gone from both. The undo steps are dropped in either case, even when the binding
            // stays.
            EXPECT_EQ(!doc.GetMergeBinding()->IsFieldListEmpty(), used) << name;
            EXPECT_EQ(doc.GetActivePage()->m_undo.GetStepCount(), 0) << name;
        }
        CVeDoc reread;
        // d.csv was never written, so the label is read with the flag that leaves the database
        // alone; what is seen is then what the file holds.
        ASSERT_TRUE(reread.OpenDocumentEx(Path(name).c_str(), VX_OPEN_NO_DATABASE));
        EXPECT_EQ(!reread.GetMergeBinding()->IsFieldListEmpty(), used) << name;
    }
}

TEST_F(LcBind, DeleteContentsForgetsTheBinding)
{
    CVeDoc doc;
    ASSERT_TRUE(doc.InitNewDocument(FALSE));
    Bind(*doc.GetMergeBinding(), Path("d.csv"), {u"Name"});
    // The field lists and the database path must both go, or the next content of the document
    // would start out with the old binding.
    doc.DeleteContents();
    EXPECT_TRUE(doc.GetMergeBinding()->IsFieldListEmpty());
    CString path;
    doc.GetMergeBinding()->GetDatabasePath(path);
    EXPECT_TRUE(path.IsEmpty());
}

TEST_F(LcBind, DatabaseBesideTheLabel)
{
    CVeDoc doc;
    CString path = Path("labels/x.lbx").c_str();
    // The argument works both ways: it goes in as the path of the label and comes back as the path
    // of the database. Without field lists the answer is FALSE.
    EXPECT_FALSE(doc.FindDatabaseBesideLabel(path)) << "no field lists";
    struct Case {
        const char16_t* stored;
        const char16_t* label;
        const char16_t* expected;
    };
    // The last part of the stored path is joined to the folder of the label, and both kinds of
    // separator count. Prices.xlsx from C:\Data thus lands in /home/u/labels, and a label without
    // a folder gives the bare file name.
    const Case cases[] = {
        {u"C:\\Data\\Prices.xlsx", u"/home/u/labels/x.lbx", u"/home/u/labels/Prices.xlsx"},
        {u"/srv/db/a.csv", u"/home/u/x.lbx", u"/home/u/a.csv"},
        {u"a.csv", u"x.lbx", u"a.csv"},
    };
    for (const Case& c : cases) {
        // Bind appends a list, so the one of the previous case has to be removed first.
        doc.GetMergeBinding()->Clear();
        Bind(*doc.GetMergeBinding(), c.stored, {u"Name"});
        path = c.label;
        // The test creates none of these files, so TRUE here says that a path could be formed, not
        // that a database is there.
        EXPECT_TRUE(doc.FindDatabaseBesideLabel(path));
        EXPECT_EQ(Str(path), c.expected);
    }
}

// ---- through the template's own frames ---------------------------------------------------

class LcBindFrames : public LcBind {
protected:
    void SetUp() override
    {
        // The application is created before the base SetUp runs, so it already exists when that
        // calls EnsureTestApplication.
        app = std::make_unique<CWinApp>(u"vx_document_tests");
        LcBind::SetUp();
        frames = new CVxDocTemplate(1, RUNTIME_CLASS(CVeDoc), RUNTIME_CLASS(CFrameWnd), RUNTIME_CLASS(A10TestView));
        // Seven fields divided by newlines, the first of them empty; the fourth is the filter text
        // and the fifth the extension.
        frames->SetDocStrings(u"\nLabel\nLabel\nLabels (*.lbx)\n.lbx\nVx.Label\nLabel");
        app->AddDocTemplate(frames);
    }
    void TearDown() override
    {
        // Closing comes first and the pending messages are handled next, while the application
        // still exists. Only then is it released, and the base switches off its scripts last, so a
        // box shown while closing is still scripted.
        app->CloseAllDocuments(TRUE);
        vx::PumpMessages();
        app.reset();
        LcBind::TearDown();
    }
    std::unique_ptr<CWinApp> app;
    CVxDocTemplate* frames = nullptr;
};

TEST_F(LcBindFrames, OpenThroughTheTemplateDropsADatabaseThatCannotBeOpened)
{
    vx::test::WriteAll(Native("data.csv"), "Name\n");
    MakeBoundLabel("bound.lbx", Path("data.csv"));
    // The frame counts refreshes over its whole life, so only a rise above this value proves that
    // the open caused one.
    const int refreshes = frame.refreshes;
    auto* doc = dynamic_cast<CVeDoc*>(frames->OpenDocumentFile(Path("bound.lbx").c_str(), FALSE));
    ASSERT_NE(doc, nullptr);
    // The stand-in binding opens nothing: asked once, then the binding is forgotten.
    ASSERT_EQ(doc->GetMergeBinding()->m_openCalls.size(), 1u);
    EXPECT_EQ(Str(doc->GetMergeBinding()->m_openCalls[0].path), Path("data.csv"));
    EXPECT_TRUE(doc->GetMergeBinding()->IsFieldListEmpty());
    EXPECT_GT(frame.refreshes, refreshes);
}

TEST_F(LcBindFrames, FrameThatCannotAttachTheDatabaseDropsTheBinding)
{
    struct Case {
        const char* what;
        bool attached;
        BOOL canAttach;
        bool dropped;
    };
    // The binding is dropped only if a database document is attached and the frame cannot take it.
    // The last case has the same FALSE answer but nothing attached, so the binding stays.
    const Case cases[] = {
        {"attached, frame cannot take it", true, FALSE, true},
        {"attached, frame takes it", true, TRUE, false},
        {"no database document", false, FALSE, false},
    };
    CVeDoc database;
    for (const Case& c : cases) {
        // A null path makes a new, empty document with its own frame and view. The binding is
        // filled in afterwards.
        auto* doc = dynamic_cast<CVeDoc*>(frames->OpenDocumentFile(nullptr, FALSE));
        ASSERT_NE(doc, nullptr);
        CView* view = doc->GetViews().empty() ? nullptr : doc->GetViews().front();
        ASSERT_NE(view, nullptr);
        CFrameWnd* frameWnd = view->GetParentFrame();
        ASSERT_NE(frameWnd, nullptr);
        CDBMerge* merge = doc->GetMergeBinding();
        const auto fields = Bind(*merge, Path("d.csv"), {u"Name"});
        CVxObj* obj = AddBound(*doc, fields[0]);
        if (c.attached)
            merge->SetDBDoc(&database);
        merge->m_canAttach = c.canAttach;
        // Run again by hand, because the binding was still empty when the template first set up
        // this frame.
        frames->InitialUpdateFrame(frameWnd, doc, FALSE);
        EXPECT_EQ(merge->IsFieldListEmpty() != FALSE, c.dropped) << c.what;
        EXPECT_EQ(obj->m_mergeField == nullptr, c.dropped) << c.what;
        // The document stays open until TearDown, after the local database document is gone, so
        // the link to it has to be removed here. Clearing the modified flag leaves nothing to save
        // on closing.
        merge->SetDBDoc(nullptr);
        doc->SetModifiedFlag(FALSE);
    }
}

} // namespace
