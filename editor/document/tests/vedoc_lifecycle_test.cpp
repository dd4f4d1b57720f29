/*
 * Checks how a document is created, opened, saved, copied, locked and closed, first directly and
 * then through a document template. Labels are written to a temporary folder by one document and
 * read by another, so the tests see what really reached the disk. Several rules recur: the content
 * of a file decides its kind, only the package form holds a lock, and a failed save leaves file,
 * revision and modified flag alone. Message boxes and dialogs are scripted before the call that
 * opens them, and their records are checked afterwards. Settings, scripts and run state are shared
 * by all tests and are reset around each one.
 */
#include "vedoc_testenv.h"
#include "vx/base/codepage.h"
#include "vx/base/fsutil.h"
#include "vx/base/profile.h"
#include "vx/document/doccmd.h"
#include "vx/document/doctemplate.h"
#include "vx/document/lblfile.h"
#include "vx/document/libreg.h"
#include "vx/document/lifecycle.h"
#include "vx/document/vedoc.h"
#include "vx/object/archive.h"
#include "vx/testing/testapp.h"
#include "vx/testing/testsupport.h"
#include "vx/ui/app.h"
#include "vx/ui/commdlg.h"
#include "vx/ui/frame.h"
#include "vx/ui/msgbox.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include <sys/stat.h>
#include <unistd.h>

// An object whose record cannot be written: the save fails half-way through the label.
class A10UnwritableObj : public CVxObj {
    DECLARE_SERIAL(A10UnwritableObj)
public:
    // DECLARE_SERIAL creates objects at run time without arguments, so a default constructor is
    // needed.
    A10UnwritableObj() = default;
    // Answers 1 to both questions about being worth storing, so that a save does not leave the
    // object out and never reach Serialize. Other queries keep the answer of the base class.
    INT_PTR QueryState(VxQuery code, LPARAM arg, void* out) override
    {
        return code == VxQuery::WorthStoring || code == VxQuery::WorthStoringOld ? 1 : CVxObj::QueryState(code, arg, out);
    }
    // Throws only while storing, so the failure comes after the save has begun. Loading works as
    // in the base class.
    void Serialize(CArchive& ar) override
    {
        if (ar.IsStoring())
            AfxThrowArchiveException(CArchiveException::genericException);
        CVxObj::Serialize(ar);
    }
};
IMPLEMENT_SERIAL(A10UnwritableObj, CVxObj, 1)

namespace {

// Has no document of its own: the tests make as many as they need, since many of them are about
// two documents and one file.
class A10Life : public ::testing::Test {
protected:
    // The run state records whether a document was made before, and new labels behave differently
    // after the first. It is reset so that the result does not depend on the order of the tests.
    void SetUp() override
    {
        vx::EnsureTestApplication();
        doctest::Prepare();
        CVeDoc::ResetRunForTesting();
        vx::ScriptMessageBoxes({});
    }
    void TearDown() override
    {
        vx::ScriptMessageBoxes({}, false);
        vx::ScriptCommonDialogs({}, false);
        // The profile is shared, so the settings that tests here change go back to 0, even after a
        // test stopped at a failed ASSERT.
        for (const char16_t* key : {u"EditText", u"RegStacker", u"RTLMode"})
            vx::CurrentProfile().WriteProfileInt(u"Settings", key, 0);
        vx::CurrentProfile().WriteProfileInt(u"Layout Settings", u"NewSize", 0);
    }
    std::u16string Path(const std::string& name) const { return vx::WidePath(dir.path() + "/" + name); }
    std::string Native(const std::string& name) const { return dir.path() + "/" + name; }
    static std::u16string Str(const CString& s) { return std::u16string(s.GetString()); }
    // A saved label with a title, written by a document of its own.
    void MakeLabel(const std::string& name, const char16_t* title)
    {
        // The local document takes its lock with it when the helper returns, so the caller finds
        // the label free. A failed ASSERT leaves only this helper, and the calling test goes on.
        CVeDoc doc;
        ASSERT_TRUE(doc.InitNewDocument(FALSE));
        doc.GetSummaryInfo()->SetTitle(title);
        ASSERT_TRUE(doc.OnSaveDocument(Path(name).c_str())) << doc.GetLastFileMessage();
    }
    vx::test::TempDir dir;
};

TEST_F(A10Life, OpensByContentWhateverTheName)
{
    MakeLabel("pkg.lbx", u"Package");
    MakeLabel("compound.lbl", u"Compound");
    // Swapped names: the reader follows what the file holds.
    ASSERT_EQ(::rename(Native("pkg.lbx").c_str(), Native("pkg.lbl").c_str()), 0);
    // After both renames the package is called pkg.lbl and the compound file compound.lbx, so a
    // reader that trusted the extension would get both wrong.
    ASSERT_EQ(::rename(Native("compound.lbl").c_str(), Native("compound.lbx").c_str()), 0);
    struct Case {
        const char* name;
        const char16_t* title;
        bool locked;
    };
    // The lock follows the content as well: the package is locked under its .lbl name, and the
    // compound file is not, although it is called .lbx.
    for (const Case c : {Case{"pkg.lbl", u"Package", true}, Case{"compound.lbx", u"Compound", false}}) {
        CVeDoc doc;
        ASSERT_TRUE(doc.OnOpenDocument(Path(c.name).c_str())) << c.name << " " << doc.GetLastFileMessage();
        EXPECT_EQ(Str(doc.GetSummaryInfo()->GetTitle()), c.title) << c.name;
        EXPECT_EQ(doc.GetLabelLock().IsHeld(), c.locked) << c.name;
        EXPECT_EQ(!doc.m_lockFilePath.IsEmpty(), c.locked) << c.name;
        EXPECT_FALSE(doc.IsModified());
        EXPECT_TRUE(CVeDoc::WasDocumentMade());
    }
}

// A save can fail before it has written anything. The document must then look as if the save had
// not been tried: same revision, still modified, and the lock still on the label it was opened
// from.
TEST_F(A10Life, FailedSaveKeepsOldFileRevisionAndReportsFailure)
{
    MakeLabel("keep.lbx", u"Keep");
    const std::string before = vx::test::ReadAll(Native("keep.lbx"));
    CVeDoc doc;
    ASSERT_TRUE(doc.OnOpenDocument(Path("keep.lbx").c_str()));
    // The one save in MakeLabel took the revision from 0 to 1.
    const std::u16string revision = Str(doc.GetSummaryInfo()->GetRevision());
    EXPECT_EQ(revision, u"1");
    doc.SetModifiedFlag(TRUE);
    // A folder that cannot exist (its parent is a file), and a name without extension.
    for (const std::string bad : {"keep.lbx/inner.lbx", "noextension"}) {
        EXPECT_FALSE(doc.OnSaveDocument(Path(bad).c_str())) << bad;
        EXPECT_EQ(doc.GetLastFileMessage(), 61698u) << bad;
        EXPECT_EQ(Str(doc.GetSummaryInfo()->GetRevision()), revision) << bad;
        EXPECT_TRUE(doc.IsModified()) << bad;
    }
    EXPECT_EQ(vx::test::ReadAll(Native("keep.lbx")), before);
    EXPECT_NE(::access(Native("noextension").c_str(), F_OK), 0);
    // The lock stays on the label the document shows.
    EXPECT_EQ(Str(doc.GetLabelLock().GetLabelPath()), Path("keep.lbx"));

    // Two good saves take the revision from 1 to 3, which confirms that the two failures before
    // them were not counted.
    ASSERT_TRUE(doc.OnSaveDocument(Path("keep.lbx").c_str()));
    ASSERT_TRUE(doc.OnSaveDocument(Path("keep.lbx").c_str()));
    EXPECT_EQ(Str(doc.GetSummaryInfo()->GetRevision()), u"3");
    EXPECT_FALSE(doc.IsModified());
    CVeDoc reread;
    // The document is on the stack, so closing must not delete it. Closing comes before the second
    // document opens the label, which leaves the lock free for it.
    doc.m_bAutoDelete = FALSE;
    doc.OnCloseDocument();
    EXPECT_FALSE(doc.GetLabelLock().IsHeld());
    ASSERT_TRUE(reread.OnOpenDocument(Path("keep.lbx").c_str()));
    EXPECT_EQ(Str(reread.GetSummaryInfo()->GetRevision()), u"3");
}

TEST_F(A10Life, SaveThatFailsHalfWayKeepsTheOldFile)
{
    MakeLabel("half.lbl", u"Half");
    const std::string before = vx::test::ReadAll(Native("half.lbl"));
    CVeDoc doc;
    ASSERT_TRUE(doc.OnOpenDocument(Path("half.lbl").c_str()));
    // The object throws while it is being written. The file on disk must still be byte for byte
    // the old one, so the new content may not be written over it before the save has succeeded.
    doc.AddObject(new A10UnwritableObj, FALSE, -1);
    doc.SetModifiedFlag(TRUE);
    EXPECT_FALSE(doc.OnSaveDocument(Path("half.lbl").c_str()));
    EXPECT_EQ(doc.GetLastFileMessage(), 61698u);
    EXPECT_EQ(vx::test::ReadAll(Native("half.lbl")), before);
    EXPECT_EQ(Str(doc.GetSummaryInfo()->GetRevision()), u"1");
    EXPECT_TRUE(doc.IsModified());
}

// Each page has its own undo history. A save empties that of the active page, and the step on the
// second page must survive both saves.
TEST_F(A10Life, SaveEmptiesOnlyTheActivePagesUndoAndDropsAnUnusedBinding)
{
    CVeDoc doc;
    ASSERT_TRUE(doc.InitNewDocument(FALSE));
    CLayoutPage* first = doc.GetActivePage();
    CLayoutPage* second = doc.GetPageList()->AddPage(nullptr, FALSE);
    ASSERT_NE(second, nullptr);
    first->m_undo.NewStep(401);
    second->m_undo.NewStep(401);
    // No object uses the field "Name", so the save treats the binding as unused and empties its
    // field list.
    doc.CreateMergeBinding()->m_columns.Add(u"Name");
    // Adding a page can change the current one, so the first is made current again before the
    // save.
    doc.GetPageList()->SetCurrentPage(first);
    // The save fails (no such folder), yet the dropped binding takes the history with it.
    EXPECT_FALSE(doc.OnSaveDocument(Path("missing/x.lbx").c_str()));
    EXPECT_TRUE(doc.GetMergeBinding()->IsFieldListEmpty());
    EXPECT_EQ(first->m_undo.GetStepCount(), 0);
    EXPECT_GT(second->m_undo.GetStepCount(), 0);
    // The failed save emptied this history, so a new step is needed. The binding is already gone
    // by now, which means that this time the successful save itself empties the history.
    first->m_undo.NewStep(401);
    ASSERT_TRUE(doc.OnSaveDocument(Path("x.lbx").c_str()));
    EXPECT_EQ(first->m_undo.GetStepCount(), 0);
    EXPECT_GT(second->m_undo.GetStepCount(), 0);
}

TEST_F(A10Life, SaveModifiedAnswers)
{
    // One round of the test: the scripted answers, the result of SaveModified, and whether the
    // document is still modified afterwards.
    struct Case {
        const char* what;
        bool withPath;
        std::vector<int> answers;
        BOOL result;
        bool stillModified;
        const char16_t* prompt;
    };
    // "No" returns TRUE but leaves the flag set: the caller may go on, though nothing was saved.
    // "Yes" on an untitled document leads to the save dialog, and cancelling that counts as
    // cancelling the whole. The prompt names the label "ask", without its extension.
    const Case cases[] = {
        {"cancel", true, {IDCANCEL}, FALSE, true, u"Menti ask módosításait?"},
        {"no", true, {IDNO}, TRUE, true, u"Menti ask módosításait?"},
        {"yes", true, {IDYES}, TRUE, false, u"Menti ask módosításait?"},
        {"yes untitled, dialog cancelled", false, {IDYES}, FALSE, true, u"Menti Névtelen módosításait?"},
    };
    for (const Case& c : cases) {
        // The first call ends the previous script and the second installs the answers of this
        // round, so the record checked below starts empty.
        vx::ScriptMessageBoxes({}, false);
        vx::ScriptMessageBoxes(c.answers);
        vx::ScriptCommonDialogs({}, false);
        vx::ScriptCommonDialogs({{IDCANCEL, {}}});
        CVeDoc doc;
        ASSERT_TRUE(doc.InitNewDocument(FALSE));
        // OnSaveDocument is called directly and not through DoSave, so the path is set by hand.
        // The prompt takes its name from it.
        if (c.withPath) {
            ASSERT_TRUE(doc.OnSaveDocument(Path("ask.lbx").c_str()));
            doc.SetPathName(Path("ask.lbx").c_str());
        }
        EXPECT_TRUE(doc.SaveModified()) << c.what << ": not modified asks nothing";
        EXPECT_TRUE(vx::MessageBoxRecord().empty()) << c.what;
        doc.SetModifiedFlag(TRUE);
        EXPECT_EQ(doc.SaveModified(), c.result) << c.what;
        EXPECT_EQ(bool(doc.IsModified()), c.stillModified) << c.what;
        // A copy, so it stays valid when the boxes are scripted again at the end of the round.
        const auto record = vx::MessageBoxRecord();
        ASSERT_EQ(record.size(), 1u) << c.what;
        EXPECT_EQ(Str(record[0].text), c.prompt) << c.what;
        EXPECT_EQ(record[0].type & MB_TYPEMASK, UINT(MB_YESNOCANCEL)) << c.what;
        vx::ScriptMessageBoxes({});
    }
}

TEST_F(A10Life, DoSaveProposesTheLabelTitleAndRestoresItOnFailure)
{
    CVeDoc doc;
    ASSERT_TRUE(doc.InitNewDocument(FALSE));
    doc.SetTitle(u"Label1");
    // The colon and the slash cannot be part of a file name and are dropped, while the blank
    // stays: "Price: 10/20" is proposed as "Price 1020".
    doc.GetSummaryInfo()->SetTitle(u"Price: 10/20");
    // The save dialog proposes the label's title; cancelling it keeps the old title.
    vx::ScriptCommonDialogs({}, false);
    vx::ScriptCommonDialogs({{IDCANCEL, {}}});
    EXPECT_FALSE(doc.DoSave(nullptr));
    ASSERT_EQ(vx::CommonDialogRecord().size(), 1u);
    EXPECT_EQ(Str(vx::CommonDialogRecord()[0].kind), u"save");
    EXPECT_EQ(Str(vx::CommonDialogRecord()[0].fileName), u"Price 1020");
    EXPECT_EQ(Str(doc.GetTitle()), u"Label1");

    vx::ScriptCommonDialogs({}, false);
    vx::ScriptCommonDialogs({{IDOK, {CString(Path("chosen.lbx").c_str())}}});
    // With the dialog confirmed, path and lock move to the chosen file and the flag is cleared.
    ASSERT_TRUE(doc.DoSave(nullptr));
    EXPECT_EQ(Str(doc.GetPathName()), Path("chosen.lbx"));
    EXPECT_EQ(Str(doc.GetLabelLock().GetLabelPath()), Path("chosen.lbx"));
    EXPECT_FALSE(doc.IsModified());
}

TEST_F(A10Life, LockStatesAcrossTwoDocumentsOfOneLabel)
{
    MakeLabel("shared.lbx", u"Shared");
    const std::string lockFile = CVxLabelLock::LockFileFor(Path("shared.lbx").c_str());
    // Made with new because m_bAutoDelete keeps its default here: OnCloseDocument deletes this
    // document, and first must not be used after that call.
    auto* first = new CVeDoc;
    ASSERT_TRUE(first->OnOpenDocument(Path("shared.lbx").c_str()));
    ASSERT_TRUE(first->GetLabelLock().IsHeld());
    struct stat st {};
    ASSERT_EQ(::stat(lockFile.c_str(), &st), 0);
    // Only the owner may read or write the lock file.
    EXPECT_EQ(st.st_mode & 0777, 0600u);

    // A second editor reads the label but gets no lock, and cannot save over it.
    CVeDoc second;
    second.m_bAutoDelete = FALSE;
    // The open succeeds although the label is locked. The missing lock and the empty lock path are
    // the only signs that this document cannot save over the file.
    ASSERT_TRUE(second.OnOpenDocument(Path("shared.lbx").c_str()));
    EXPECT_FALSE(second.GetLabelLock().IsHeld());
    EXPECT_TRUE(second.m_lockFilePath.IsEmpty());
    const std::string before = vx::test::ReadAll(Native("shared.lbx"));
    second.SetModifiedFlag(TRUE);
    // The refused save counts as an ordinary failed save: same message number, revision still 1,
    // file untouched.
    EXPECT_FALSE(second.OnSaveDocument(Path("shared.lbx").c_str()));
    EXPECT_EQ(second.GetLastFileMessage(), 61698u);
    EXPECT_EQ(Str(second.GetSummaryInfo()->GetRevision()), u"1");
    EXPECT_EQ(vx::test::ReadAll(Native("shared.lbx")), before);
    // Saving under another name is fine, and moves the second document's lock there.
    ASSERT_TRUE(second.OnSaveDocument(Path("mine.lbx").c_str()));
    EXPECT_EQ(Str(second.GetLabelLock().GetLabelPath()), Path("mine.lbx"));

    // A copy elsewhere leaves the first document's lock where it was.
    ASSERT_TRUE(first->SaveCopyWithFlags(Path("copy.lbx").c_str(), 0));
    EXPECT_EQ(Str(first->GetLabelLock().GetLabelPath()), Path("shared.lbx"));
    EXPECT_FALSE(CVxLabelLock::IsLockedByOther(Path("copy.lbx").c_str()));

    // Closing removes the lock; the label is free for the other document then.
    first->OnCloseDocument();
    EXPECT_NE(::access(lockFile.c_str(), F_OK), 0);
    // The second document had moved its lock to mine.lbx. It can now save over the shared label,
    // because the first one's lock file is gone.
    EXPECT_TRUE(second.OnSaveDocument(Path("shared.lbx").c_str()));

    // A compound file keeps no lbx open.
    ASSERT_TRUE(second.OnSaveDocument(Path("as.lbl").c_str()));
    EXPECT_FALSE(second.GetLabelLock().IsHeld());
}

// Writing a copy must leave the document as it was, even when the copy holds less than the whole
// label.
TEST_F(A10Life, CopyKeepsTitleModifiedFlagAndRevision)
{
    CVeDoc doc;
    ASSERT_TRUE(doc.InitNewDocument(FALSE));
    doc.GetSummaryInfo()->SetTitle(u"Orig");
    doc.GetPageList()->AddPage(nullptr, FALSE);
    // The name marks the active page, so the file read back shows which of the two pages was
    // written.
    doc.GetActivePage()->m_name = u"Second";
    doc.SetModifiedFlag(TRUE);
    ASSERT_TRUE(doc.SaveCopyWithFlags(Path("page.lbl").c_str(), LBL_SAVE_CURRENT_PAGE));
    EXPECT_TRUE(doc.IsModified());
    EXPECT_EQ(Str(doc.GetSummaryInfo()->GetTitle()), u"Orig");
    EXPECT_EQ(Str(doc.GetSummaryInfo()->GetRevision()), u"0");
    // The current-page flag counts for this one copy only. Left set, it would reduce the next save
    // to one page too.
    EXPECT_EQ(doc.m_pathFlags, 0u);
    EXPECT_EQ(DetectLabelFileKind(Path("page.lbl").c_str()), VxFileKind::Compound);
    CVeDoc read;
    ASSERT_TRUE(read.OnOpenDocument(Path("page.lbl").c_str()));
    EXPECT_EQ(read.GetPageCount(), 1);
    EXPECT_EQ(Str(read.GetActivePageName()), u"Second");
}

TEST_F(A10Life, SummaryDatesTravelThroughTheLbxPackage)
{
    CVeDoc doc;
    ASSERT_TRUE(doc.InitNewDocument(FALSE));
    ASSERT_TRUE(doc.GetSummaryInfo()->SetCreateDate(COleDateTime(2011, 3, 4, 5, 6, 7)));
    ASSERT_TRUE(doc.GetSummaryInfo()->SetPrintDate(COleDateTime(2012, 8, 9, 10, 11, 12)));
    {
        // The third field of SYSTEMTIME is the day of the week and the fourth is the day, so the 0
        // is no error. The clock is fixed only inside this block, where the save takes its date
        // from it.
        vx::ScopedFixedClock clock(SYSTEMTIME{2013, 1, 0, 2, 3, 4, 5, 0});
        ASSERT_TRUE(doc.OnSaveDocument(Path("dates.lbx").c_str()));
    }
    CVeDoc read;
    ASSERT_TRUE(read.OnOpenDocument(Path("dates.lbx").c_str()));
    COleDateTime created, printed, saved;
    ASSERT_TRUE(read.GetSummaryInfo()->GetCreateDate(created));
    ASSERT_TRUE(read.GetSummaryInfo()->GetPrintDate(printed));
    ASSERT_TRUE(read.GetSummaryInfo()->GetSaveDate(saved));
    EXPECT_TRUE(created == COleDateTime(2011, 3, 4, 5, 6, 7));
    EXPECT_TRUE(printed == COleDateTime(2012, 8, 9, 10, 11, 12));
    EXPECT_TRUE(saved == COleDateTime(2013, 1, 2, 3, 4, 5));
    // A label never printed keeps no print date.
    CVeDoc fresh;
    ASSERT_TRUE(fresh.InitNewDocument(FALSE));
    ASSERT_TRUE(fresh.OnSaveDocument(Path("fresh.lbx").c_str()));
    CVeDoc freshRead;
    ASSERT_TRUE(freshRead.OnOpenDocument(Path("fresh.lbx").c_str()));
    // The label has a create date from InitNewDocument, but a missing print date must be reported
    // as missing and not as some default.
    EXPECT_FALSE(freshRead.GetSummaryInfo()->GetPrintDate(printed));
    EXPECT_TRUE(freshRead.GetSummaryInfo()->GetCreateDate(created));
}

TEST_F(A10Life, LabelLibraryRegistrationFollowsTheSetting)
{
    // Counts the registrations; the total is compared after each step.
    struct Library : CDocCommandServices {
        void RegisterInLabelLibrary(CVxDoc*) override { ++registered; }
        int registered = 0;
    };
    Library library;
    vx::SetDocCommandServices(&library);
    // The question whether to register was answered once for good: the setting decides.
    vx::SuppressMessage(VX_IDP_ASK_AUTO_REGISTER, TRUE);
    CVeDoc doc;
    ASSERT_TRUE(doc.InitNewDocument(FALSE));
    // RegStacker is 0 here, so a save registers nothing. With bit 2 set, the same save registers
    // once.
    ASSERT_TRUE(doc.DoSave(Path("r.lbx").c_str()));
    EXPECT_EQ(library.registered, 0);
    vx::CurrentProfile().WriteProfileInt(u"Settings", u"RegStacker", 2);
    ASSERT_TRUE(doc.DoSave(Path("r.lbx").c_str()));
    EXPECT_EQ(library.registered, 1);
    // Closed unsaved with No: registered only with bit 4, and never when automation drives it.
    vx::CurrentProfile().WriteProfileInt(u"Settings", u"RegStacker", 4);
    for (bool automation : {false, true}) {
        // The first round registers and raises the count from 1 to 2. The second differs only in
        // this flag and must leave it at 2.
        vx::AppState().startedByAutomation = automation;
        doc.SetModifiedFlag(TRUE);
        vx::ScriptMessageBoxes({IDNO});
        EXPECT_TRUE(doc.SaveModified());
    }
    // The library is a local object, so the pointer to it is removed before the test ends.
    vx::SetDocCommandServices(nullptr);
    vx::SuppressMessage(VX_IDP_ASK_AUTO_REGISTER, FALSE);
    EXPECT_EQ(library.registered, 2);
}

TEST_F(A10Life, TemporarySaveGoesToAFreshPrivateCompoundFile)
{
    CVeDoc doc;
    ASSERT_TRUE(doc.InitNewDocument(FALSE));
    ASSERT_TRUE(doc.OnSaveDocument(Path("t.lbx").c_str()));
    ASSERT_TRUE(doc.GetLabelLock().IsHeld());
    // The text becomes the template field of the summary. The temporary file is a compound file,
    // so the lock on t.lbx is given up, and the save does not count as a revision.
    ASSERT_TRUE(doc.SaveToTempFile(u"Preview"));
    const std::u16string first = Str(doc.m_tempFilePath);
    // Searching backwards from position 0 can match only at the start, so this checks that the
    // path begins with the user's temporary folder and the VXA prefix.
    EXPECT_EQ(vx::NativePath(first).rfind(vx::UserTempFolder() + "/VXA", 0), 0u) << vx::ToUtf8(first);
    EXPECT_EQ(DetectLabelFileKind(first.c_str()), VxFileKind::Compound);
    EXPECT_EQ(Str(doc.GetSummaryInfo()->GetTemplate()), u"Preview");
    EXPECT_FALSE(doc.GetLabelLock().IsHeld());
    EXPECT_EQ(Str(doc.GetSummaryInfo()->GetRevision()), u"1");
    // Each temporary save takes a new name and removes the file of the one before.
    ASSERT_TRUE(doc.SaveToTempFile(nullptr));
    EXPECT_NE(Str(doc.m_tempFilePath), first);
    EXPECT_NE(::access(vx::NativePath(first).c_str(), F_OK), 0);
    const std::string second = vx::NativePath(doc.m_tempFilePath.View());
    struct stat st {};
    ASSERT_EQ(::stat(second.c_str(), &st), 0);
    // The mask 077 covers group and others; neither may have a right to the file.
    EXPECT_EQ(st.st_mode & 077, 0u);
}

TEST_F(A10Life, NewLabelCommandsAndTheFirstLabelOfARun)
{
    // The frame lists posted commands in order. The first label posts 992, the second adds 992 and
    // 6017, so 6017 goes out only from the second label of a run onwards.
    a10test::Frame frame;
    vx::CurrentProfile().WriteProfileInt(u"Settings", u"EditText", 2);
    vx::CurrentProfile().WriteProfileInt(u"Layout Settings", u"NewSize", 2);
    CVeDoc first;
    ASSERT_TRUE(first.OnNewDocument());
    EXPECT_EQ(frame.posted, (std::vector<UINT>{992}));
    CVeDoc second;
    ASSERT_TRUE(second.OnNewDocument());
    EXPECT_EQ(frame.posted, (std::vector<UINT>{992, 992, 6017}));
    EXPECT_EQ(Str(second.GetSummaryInfo()->GetPageCountText()), u"1");
    EXPECT_NE(second.GetSummaryInfo()->GetFileTime(12), 0u);
    // Started by an office add-in: no fitting; the automation set-up posts nothing.
    vx::AppState().startedByAddIn = true;
    frame.posted.clear();
    CVeDoc third;
    ASSERT_TRUE(third.OnNewDocument());
    EXPECT_EQ(frame.posted, (std::vector<UINT>{6017}));
    frame.posted.clear();
    CVeDoc fourth;
    // TRUE selects the automation set-up, which posts nothing although the settings and the run
    // state are unchanged.
    ASSERT_TRUE(fourth.InitNewDocument(TRUE));
    EXPECT_TRUE(frame.posted.empty());
}

TEST_F(A10Life, LoadErrorsWithoutVisibleMainWindowShowNothing)
{
    // Two ways to fail: a file with the wrong content and a file that does not exist. Both give a
    // message number to the caller, but no box appears without a visible main window.
    vx::test::WriteAll(Native("junk.lbl"), "this is not a label at all");
    CVeDoc doc;
    EXPECT_FALSE(doc.OnOpenDocument(Path("junk.lbl").c_str()));
    EXPECT_NE(doc.GetLastFileMessage(), 0u);
    EXPECT_FALSE(doc.OnOpenDocument(Path("gone.lbx").c_str()));
    EXPECT_EQ(doc.GetLastFileMessage(), 61697u);
    // A failed load leaves the modified flag set.
    EXPECT_TRUE(doc.IsModified());
    EXPECT_FALSE(doc.GetLabelLock().IsHeld());
    EXPECT_TRUE(vx::MessageBoxRecord().empty());
}

TEST_F(A10Life, LabelTitleAndDefaultFileName)
{
    CVeDoc doc;
    ASSERT_TRUE(doc.InitNewDocument(FALSE));
    doc.SetTitle(u"Label7.lbx");
    CString title;
    // The title of the summary comes first, then the type name of the first object. With neither,
    // the result is empty.
    doc.GetLabelTitle(title, nullptr);
    EXPECT_TRUE(title.IsEmpty());
    CString name;
    // The file name uses the label title and falls back on the document title without its
    // extension, so "Label7.lbx" gives "Label7".
    doc.GetDefaultFileName(name);
    EXPECT_EQ(Str(name), u"Label7");
    doc.AddObject(new CVxObj(RECT{0, 0, 100, 100}), FALSE, -1);
    doc.GetLabelTitle(title, nullptr);
    EXPECT_FALSE(title.IsEmpty()); // the first object's type name
    doc.GetSummaryInfo()->SetTitle(u"Summary:Title");
    doc.GetLabelTitle(title, nullptr);
    EXPECT_EQ(Str(title), u"Summary:Title");
    // A name that is already filled in is kept, as "Given" shows below, so it has to be emptied to
    // get a new proposal.
    name.Empty();
    doc.GetDefaultFileName(name);
    EXPECT_EQ(Str(name), u"SummaryTitle");
    name = u"Given";
    doc.GetDefaultFileName(name);
    EXPECT_EQ(Str(name), u"Given");
}

// ---- the document template ------------------------------------------------------------

class A10DocTemplate : public A10Life {
protected:
    // The application exists before the base set-up runs, and the template is added last, when it
    // can be used at once.
    void SetUp() override
    {
        app = std::make_unique<CWinApp>(u"vx_document_tests");
        A10Life::SetUp();
        tmpl = new CVxDocTemplate(1, RUNTIME_CLASS(CVeDoc), RUNTIME_CLASS(CFrameWnd), RUNTIME_CLASS(A10TestView));
        // The strings are fields separated by line feeds. The first, a window title, is empty; the
        // second is the base name for new documents, so the first of them is called "Label1".
        tmpl->SetDocStrings(u"\nLabel\nLabel\nLabels (*.lbx)\n.lbx\nVx.Label\nLabel");
        app->AddDocTemplate(tmpl);
    }
    // Documents are closed while the application and its template still exist. The messages left
    // by closing are then handled before the application goes.
    void TearDown() override
    {
        app->CloseAllDocuments(TRUE);
        vx::PumpMessages();
        app.reset();
        A10Life::TearDown();
    }
    std::unique_ptr<CWinApp> app;
    // Belongs to the application once it is added, so the fixture does not delete it.
    CVxDocTemplate* tmpl = nullptr;
};

TEST_F(A10DocTemplate, OpensByContentLocksAndUnlocksOnClose)
{
    MakeLabel("t.lbx", u"Through the template");
    // The template is registered for .lbx, yet the renamed file must open, because its content is
    // a package.
    ASSERT_EQ(::rename(Native("t.lbx").c_str(), Native("t.mbl").c_str()), 0);
    const std::string lockFile = CVxLabelLock::LockFileFor(Path("t.mbl").c_str());
    auto* doc = dynamic_cast<CVeDoc*>(tmpl->OpenDocumentFile(Path("t.mbl").c_str(), FALSE));
    ASSERT_NE(doc, nullptr);
    EXPECT_EQ(Str(doc->GetPathName()), Path("t.mbl"));
    EXPECT_EQ(Str(doc->GetSummaryInfo()->GetTitle()), u"Through the template");
    EXPECT_NE(doc->GetFirstVxView(), nullptr);
    EXPECT_EQ(::access(lockFile.c_str(), F_OK), 0);
    EXPECT_EQ(tmpl->GetDocuments().size(), 1u);
    // Deletes the document, so from here on only the lock file and the template's list are
    // checked. The messages are pumped first to let the closing finish.
    doc->OnCloseDocument();
    vx::PumpMessages();
    EXPECT_NE(::access(lockFile.c_str(), F_OK), 0);
    EXPECT_TRUE(tmpl->GetDocuments().empty());

    // A file that cannot be read is refused, never opened empty.
    vx::test::WriteAll(Native("bad.lbx"), "PK\x03\x04 damaged");
    EXPECT_EQ(tmpl->OpenDocumentFile(Path("bad.lbx").c_str(), FALSE), nullptr);
    EXPECT_TRUE(tmpl->GetDocuments().empty());
}

// The oldest record format: a file header and one layout record without objects.
std::string OldLabel()
{
    std::string b;
    // Writes two bytes, low byte first.
    auto w16 = [&](unsigned v) { b.push_back(char(v & 0xFF)); b.push_back(char((v >> 8) & 0xFF)); };
    // Writes the low half first, so the four bytes are little-endian as well.
    auto w32 = [&](unsigned v) { w16(v & 0xFFFF); w16(v >> 16); };
    // The header starts with its own length. The fields written below take 70 bytes, and the
    // resize fills the rest with zeros up to 98.
    w32(98);
    w16(0x524F);
    w16(40);
    b.append(50, '\0');
    w16(1);
    w16(0);
    w16(0);
    b.append(2, '\0');
    w32(300);
    b.resize(98, '\0');
    const size_t layout = b.size();
    // The layout record has the same form: 58 bytes up to the seven numbers, 28 bytes for these,
    // and zeros up to 94. The whole file is 192 bytes long.
    w32(94);
    w16(1);
    w16(1);
    b.append(50, '\0');
    for (unsigned v : {600u, 900u, 15u, 30u, 0u, 0xEEEEEEu, 0x112233u})
        w32(v);
    b.resize(layout + 94, '\0');
    return b;
}

TEST_F(A10DocTemplate, OldLabelKeepsItsTitleButGetsNoPath)
{
    vx::test::WriteAll(Native("old.dat"), OldLabel());
    auto* doc = dynamic_cast<CVeDoc*>(tmpl->OpenDocumentFile(Path("old.dat").c_str(), FALSE));
    ASSERT_NE(doc, nullptr);
    // Without a path the old file cannot be overwritten by a plain save. The document counts as
    // modified, so its content is not lost without a question, and "old" comes from the file name.
    EXPECT_TRUE(doc->GetPathName().IsEmpty());
    EXPECT_EQ(Str(doc->GetTitle()), u"old");
    EXPECT_TRUE(doc->IsModified());
    EXPECT_EQ(doc->m_pathFlags, 0u);
    EXPECT_FALSE(doc->GetLabelLock().IsHeld());
    // The first save asks for a name.
    vx::ScriptCommonDialogs({}, false);
    vx::ScriptCommonDialogs({{IDOK, {CString(Path("new.lbx").c_str())}}});
    // With no path to write to, the save opens the dialog exactly once and then takes the chosen
    // path.
    ASSERT_TRUE(doc->DoFileSave());
    EXPECT_EQ(vx::CommonDialogRecord().size(), 1u);
    EXPECT_EQ(Str(doc->GetPathName()), Path("new.lbx"));
    // The builder gives the same bytes each time, so this proves that the old file was not
    // changed.
    EXPECT_EQ(vx::test::ReadAll(Native("old.dat")), OldLabel());
}

TEST_F(A10DocTemplate, LoadErrorsAreShownOnlyWithAVisibleMainWindow)
{
    auto* main = new CFrameWnd;
    ASSERT_TRUE(main->Create(nullptr, u"Main", WS_OVERLAPPEDWINDOW, CRect(0, 0, 320, 200), nullptr, 0));
    app->m_pMainWnd = main;
    CVeDoc doc;
    // A main window that exists but is hidden is not enough for a message box.
    doc.ReportSaveLoadException(u"/labels/a.lbl", VX_IDP_BAD_FORMAT, FALSE, 61697);
    EXPECT_TRUE(vx::MessageBoxRecord().empty()); // hidden
    main->ShowWindow(SW_SHOW);
    // The specific message decides the text: both boxes name the path and the exact problem, not
    // the general number passed last.
    doc.ReportSaveLoadException(u"/labels/a.lbl", VX_IDP_BAD_FORMAT, FALSE, 61697);
    doc.ReportSaveLoadException(u"/labels/b.lbl", VX_IDP_UNEXPECTED_OBJECT, TRUE, 61698);
    // The record is copied and the window destroyed before the first ASSERT on it, so a failure
    // cannot leave the application with a main window from this test.
    const auto record = vx::MessageBoxRecord();
    app->m_pMainWnd = nullptr;
    main->DestroyWindow();
    vx::PumpMessages();
    ASSERT_EQ(record.size(), 2u);
    EXPECT_EQ(Str(record[0].text), u"/labels/a.lbl formátuma hibás.");
    EXPECT_EQ(Str(record[1].text), u"/labels/b.lbl nem várt objektumot tartalmaz.");
    EXPECT_EQ(record[0].type & MB_ICONMASK, UINT(MB_ICONEXCLAMATION));
}

TEST_F(A10DocTemplate, NothingOpensDuringPrintPreview)
{
    MakeLabel("p.lbx", u"P");
    a10test::Frame frame;
    // During preview the template returns null both for an existing file and for a new label, and
    // no document is left in its list.
    frame.preview = true;
    EXPECT_EQ(tmpl->OpenDocumentFile(Path("p.lbx").c_str(), FALSE), nullptr);
    EXPECT_EQ(tmpl->OpenDocumentFile(nullptr, FALSE), nullptr);
    EXPECT_TRUE(tmpl->GetDocuments().empty());
    frame.preview = false;
    CDocument* doc = tmpl->OpenDocumentFile(nullptr, FALSE);
    ASSERT_NE(doc, nullptr);
    // The number is still 1, so the refused attempts used up none.
    EXPECT_EQ(Str(doc->GetTitle()), u"Label1");
    EXPECT_EQ(frame.refreshes, 0);
}

} // namespace
