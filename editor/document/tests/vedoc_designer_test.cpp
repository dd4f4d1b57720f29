/*
 * Drives a document through its IVxDesigner5 interface and checks what reaches the frame, the view
 * and the disk. Calls go in through auto_, which points at the document the fixture owns, and
 * results are read back from that document. The test frame and view record commands, shows,
 * inserts and drops in lists that the tests compare whole, so a list is cleared before a new step
 * is counted. A view exists only after AddView, which lets a test try a call without one first.
 * Profile settings, suppressed messages and command services outlive a test, so they are put back.
 */
#include "vedoc_testenv.h"
#include "vx/base/fsutil.h"
#include "vx/base/profile.h"
#include "vx/document/doccmd.h"
#include "vx/document/libreg.h"
#include "vx/document/lifecycle.h"
#include "vx/document/vedoc.h"
#include "vx/gdi/dib.h"
#include "vx/testing/testapp.h"
#include "vx/testing/testsupport.h"
#include "vx/ui/clipboard.h"
#include "vx/ui/msgbox.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>

#include <sys/stat.h>
#include <unistd.h>

namespace {

// Gives each test a fresh document without a view, a recording frame and a temporary folder. Tests
// that need a view call AddView themselves.
class A10Designer : public ::testing::Test {
protected:
    // The unique_ptr owns the document, so m_bAutoDelete is off: otherwise closing the document
    // would delete it a second time.
    void SetUp() override
    {
        vx::EnsureTestApplication();
        doctest::Prepare();
        vx::ScriptMessageBoxes({});
        doc = std::make_unique<CVeDoc>();
        doc->m_bAutoDelete = FALSE;
        ASSERT_TRUE(doc->InitNewDocument(FALSE));
        auto_ = doc.get();
    }
    // The view is taken off the document before it is destroyed, so the document never holds a
    // pointer to a dead view. A test may have reset doc itself, but then it must not have added a
    // view.
    void TearDown() override
    {
        if (view) {
            doc->RemoveView(view.get());
            view.reset();
        }
        doc.reset();
        vx::ScriptMessageBoxes({}, false);
        vx::CurrentProfile().WriteProfileInt(u"Settings", u"InsertPos", 0);
    }
    void AddView()
    {
        view = std::make_unique<A10TestView>();
        doc->AddView(view.get());
    }
    // The object comes from new and is handed to the document; the fixture never deletes it. The
    // default rectangle is one inch by half an inch, at 720 units to the inch.
    CVxObj* AddObject(RECT r = RECT{0, 0, 720, 360})
    {
        auto* obj = new CVxObj(r);
        doc->AddObject(obj, FALSE, -1);
        return obj;
    }
    std::u16string Path(const std::string& name) const { return vx::WidePath(dir.path() + "/" + name); }
    std::string Native(const std::string& name) const { return dir.path() + "/" + name; }
    static std::u16string Str(const CString& s) { return std::u16string(s.GetString()); }
    // The size passed is text.size(), so the clipboard data carries no terminating null and a
    // reader has to go by the length.
    static void OfferHtml(COleDataSource& source, const std::string& text)
    {
        source.CacheData(RegisterClipboardFormatW(u"HTML Format"), text.data(), text.size());
    }

    // Members are destroyed in reverse order, so the folder and the frame outlive the document,
    // which still reports a revoked registration to the frame while it is destroyed.
    vx::test::TempDir dir;
    a10test::Frame frame;
    std::unique_ptr<CVeDoc> doc;
    // Not owned: it is the document seen through its interface, and it dangles once doc is reset.
    IVxDesigner5* auto_ = nullptr;
    std::unique_ptr<A10TestView> view;
};

// The test frame hands out cookies from 101 upwards. A second show must not register again, and a
// second hide must not revoke again, yet each of the four calls still reaches the frame's show
// list.
TEST_F(A10Designer, ShowFrameRegistersOnceAndRevokes)
{
    auto_->ShowFrame(TRUE);
    auto_->ShowFrame(TRUE);
    EXPECT_EQ(frame.registrations, 1u);
    EXPECT_EQ(doc->m_rotCookie, 101u);
    EXPECT_NE(doc->GetRootStorage(), nullptr);
    auto_->ShowFrame(FALSE);
    EXPECT_EQ(frame.revoked, (std::vector<DWORD>{101}));
    EXPECT_EQ(doc->m_rotCookie, 0u);
    auto_->ShowFrame(FALSE);
    EXPECT_EQ(frame.revoked.size(), 1u);
    EXPECT_EQ(frame.shows, (std::vector<int>{-1, -1, 0, 0}));
    // A registration still held goes with the document.
    auto_->ShowFrame(TRUE);
    // Destroying the document has to revoke cookie 102 by itself, as no ShowFrame(FALSE) came
    // before.
    doc.reset();
    EXPECT_EQ(frame.revoked, (std::vector<DWORD>{101, 102}));
}

// A slash starts a switch only after a blank, so the slashes inside a path stay. The D switch
// names the printer in either case, with quotes or outer blanks removed; other switches are
// dropped together with their value.
TEST_F(A10Designer, OpenDocumentSplitsSwitchesWithoutCuttingAbsolutePaths)
{
    struct Case {
        const char16_t* argument;
        const char16_t* path;
        const char16_t* printer;
    };
    const Case cases[] = {
        {u"/labels/a.lbx /D\"Office Printer\"", u"/labels/a.lbx", u"Office Printer"},
        {u"/labels/a.lbx /d  Shop  ", u"/labels/a.lbx", u"Shop"},
        {u"/labels/a.lbx /X7 /Dx", u"/labels/a.lbx", u"x"},
        {u"/labels/a.lbx /Q\"ignored\"", u"/labels/a.lbx", u""},
        {u"//server/share/a.lbx   ", u"//server/share/a.lbx", u""},
        {u"rel/dir/a.lbx", u"rel/dir/a.lbx", u""},
    };
    for (const Case& c : cases) {
        CString path, printer;
        SplitOpenArgument(c.argument, path, printer);
        EXPECT_EQ(Str(path), c.path) << vx::ToUtf8(c.argument);
        EXPECT_EQ(Str(printer), c.printer) << vx::ToUtf8(c.argument);
    }
    // A file in a folder whose name ends in a blank is opened whole.
    ASSERT_EQ(::mkdir(Native("odd ").c_str(), 0700), 0);
    // The file must exist before the split: the same text would otherwise read as a path followed
    // by a D switch with the printer "name.txt". An existing file with the whole name wins.
    vx::test::WriteAll(Native("odd /Dname.txt"), "x");
    CString path, printer;
    SplitOpenArgument(Path("odd /Dname.txt").c_str(), path, printer);
    EXPECT_EQ(Str(path), Path("odd /Dname.txt"));
    EXPECT_TRUE(printer.IsEmpty());
}

TEST_F(A10Designer, OpenDocumentOpensLabelsAndInsertsOtherFiles)
{
    {
        // The writer lives in its own block so that its lock on l.lbx is gone before the fixture's
        // document opens the label and takes the lock itself.
        CVeDoc writer;
        ASSERT_TRUE(writer.InitNewDocument(FALSE));
        writer.GetSummaryInfo()->SetTitle(u"Opened");
        ASSERT_TRUE(writer.OnSaveDocument(Path("l.lbx").c_str()));
    }
    // The object and the modified flag give the open something to replace: afterwards the list is
    // empty and the title is that of the file.
    AddObject();
    doc->SetModifiedFlag(TRUE);
    ASSERT_TRUE(auto_->OpenDocument(CString((Path("l.lbx") + u" /Zzz").c_str()), FALSE));
    EXPECT_EQ(Str(doc->GetPathName()), Path("l.lbx"));
    EXPECT_EQ(Str(doc->GetSummaryInfo()->GetTitle()), u"Opened");
    EXPECT_TRUE(doc->GetObjectList()->IsEmpty());
    EXPECT_TRUE(doc->GetLabelLock().IsHeld());

    AddView();
    vx::test::WriteAll(Native("note.txt"), "hello");
    // A file that is no label is inserted as text through the view. The document then has no path
    // and no lock, so it is no longer tied to l.lbx, which was open before.
    ASSERT_TRUE(auto_->OpenDocument(CString(Path("note.txt").c_str()), TRUE));
    EXPECT_EQ(view->inserts, (std::vector<std::u16string>{u"text:" + Path("note.txt")}));
    EXPECT_TRUE(doc->GetPathName().IsEmpty());
    EXPECT_FALSE(doc->GetLabelLock().IsHeld());
    // A missing label is a failure, not a new document.
    EXPECT_FALSE(auto_->OpenDocument(CString(Path("absent.lbx").c_str()), TRUE));
}

// An import is refused without data, without a view, with a disabled frame, or when the data
// offers no usable format. Each refusal is tried alone, so that only one condition is unmet.
TEST_F(A10Designer, ImportDataObjectNeedsDataViewAndEnabledWindow)
{
    COleDataSource source;
    const std::vector<BYTE> dib = vx::Dib::FromImage(QImage(4, 4, QImage::Format_RGB32), 24).ToPacked();
    source.CacheData(CF_DIB, dib.data(), dib.size());
    EXPECT_FALSE(auto_->ImportDataObject(nullptr));
    EXPECT_FALSE(auto_->ImportDataObject(&source)); // no view
    AddView();
    frame.enabled = false;
    EXPECT_FALSE(auto_->ImportDataObject(&source));
    frame.enabled = true;
    COleDataSource nothing;
    nothing.CacheData(RegisterClipboardFormatW(u"Unknown Stuff"), "x", 1);
    EXPECT_FALSE(auto_->ImportDataObject(&nothing));

    struct Case {
        DWORD option;
        DWORD registerFlag;
    };
    // Bit 8 of RegStacker turns registration on for imports. The question is suppressed, so the
    // setting alone decides and no message box has to be answered.
    vx::CurrentProfile().WriteProfileInt(u"Settings", u"RegStacker", 8);
    vx::SuppressMessage(VX_IDP_ASK_AUTO_REGISTER, TRUE);
    // With the setting on, option 0 gives 1, as does asking for registration.
    // VX_IMPORT_NO_REGISTER gives 0 even when both options are set, so the refusal wins.
    for (const Case c : {Case{0, 1}, Case{VX_IMPORT_REGISTER, 1}, Case{VX_IMPORT_NO_REGISTER, 0},
                         Case{VX_IMPORT_REGISTER | VX_IMPORT_NO_REGISTER, 0}}) {
        // Both lists are emptied in every round, because each import is expected to add exactly
        // one drop and one command.
        view->drops.clear();
        frame.sent.clear();
        ASSERT_TRUE(auto_->ImportDataObject2(&source, c.option)) << c.option;
        ASSERT_EQ(view->drops.size(), 1u);
        EXPECT_EQ(view->drops[0].first, UINT(CF_DIB));
        EXPECT_EQ(view->drops[0].second, c.registerFlag) << c.option;
        // A picture on a page without pictures is fitted afterwards.
        EXPECT_EQ(frame.sent, (std::vector<UINT>{3833}));
    }
    vx::CurrentProfile().WriteProfileInt(u"Settings", u"RegStacker", 0);
    vx::SuppressMessage(VX_IDP_ASK_AUTO_REGISTER, FALSE);
    view->drops.clear();
    // The same import with the setting at 0 passes the flag 0, which shows that the 1 for option 0
    // came from the profile.
    ASSERT_TRUE(auto_->ImportDataObject(&source));
    EXPECT_EQ(view->drops[0].second, 0u);
}

// Paste and printing are sent to the frame as commands, while Save writes the file directly.
TEST_F(A10Designer, PastePrintAndSaveGoToTheFrame)
{
    auto_->Paste();
    EXPECT_EQ(frame.sent, (std::vector<UINT>{57637}));
    EXPECT_NE(doc->GetRootStorage(), nullptr);
    frame.sent.clear();
    // With no object on the page there is nothing to print, so the call fails before any command
    // is sent. After AddObject the dialog and direct forms send two different commands.
    EXPECT_FALSE(auto_->DoPrint(kpoDialog, u""));
    EXPECT_TRUE(frame.sent.empty());
    AddObject();
    EXPECT_TRUE(auto_->DoPrint(kpoDialog, u"anything"));
    EXPECT_TRUE(auto_->DoPrint(kpoDirect, CString()));
    EXPECT_EQ(frame.sent, (std::vector<UINT>{57607, 57608}));

    // Only the path is set here and no file exists yet. Save has to create it without asking, and
    // clears the modified flag.
    doc->SetPathName(Path("s.lbx").c_str());
    doc->SetModifiedFlag(TRUE);
    ASSERT_TRUE(auto_->Save());
    EXPECT_FALSE(doc->IsModified());
    EXPECT_EQ(DetectLabelFileKind(Path("s.lbx").c_str()), VxFileKind::Lbx);
}

TEST_F(A10Designer, ModifiedQuitAndCloseKeepTheDocumentUsable)
{
    auto_->SetModifiedFlag(TRUE);
    EXPECT_TRUE(doc->IsModified());
    auto_->SetModifiedFlag(FALSE);
    EXPECT_FALSE(doc->IsModified());
    AddObject();
    doc->SetModifiedFlag(TRUE);
    // Neither answer may touch the document: it stays modified and keeps its object.
    for (BOOL save : {FALSE, TRUE})
        auto_->QuitApp(save);
    EXPECT_TRUE(doc->IsModified());
    EXPECT_EQ(doc->GetObjectList()->GetCount(), 1);

    // OnSaveDocument takes the lock on c.lbx, and the registration, the object and the three-byte
    // item follow. Close therefore has one of each to deal with, and the checks below would fail
    // if one were left behind.
    ASSERT_TRUE(doc->OnSaveDocument(Path("c.lbx").c_str()));
    ASSERT_TRUE(doc->GetLabelLock().IsHeld());
    auto_->ShowFrame(TRUE);
    doc->AddItem({1, 2, 3});
    doc->SetModifiedFlag(TRUE);
    // Close empties the document down to one page and gives up lock and storage, but it does not
    // revoke the registration.
    ASSERT_TRUE(auto_->Close());
    EXPECT_FALSE(doc->IsModified());
    EXPECT_TRUE(doc->GetObjectList()->IsEmpty());
    EXPECT_EQ(doc->GetItemCount(), 0);
    EXPECT_FALSE(doc->GetLabelLock().IsHeld());
    EXPECT_TRUE(doc->m_lockFilePath.IsEmpty());
    EXPECT_EQ(doc->GetRootStorage(), nullptr);
    EXPECT_EQ(doc->m_rotCookie, 101u); // still registered
    EXPECT_FALSE(CVxLabelLock::IsLockedByOther(Path("c.lbx").c_str()));
    EXPECT_EQ(doc->GetPageCount(), 1);
    EXPECT_EQ(doc->GetActivePageIndex(), 0);
    // Close left no root storage, so InitStorage is needed to make one before the document is used
    // again.
    ASSERT_TRUE(auto_->InitStorage());
    EXPECT_NE(doc->GetRootStorage(), nullptr);
}

TEST_F(A10Designer, ExportByKind)
{
    // The second page gives the page export a meaning: the document has two pages, and the file
    // read back must have one.
    doc->GetPageList()->AddPage(nullptr, FALSE);
    // An unknown kind is refused before a file is created.
    EXPECT_FALSE(auto_->Export(6, CString(Path("six.lbx").c_str()), 0));
    EXPECT_NE(::access(Native("six.lbx").c_str(), F_OK), 0);

    ASSERT_TRUE(auto_->Export(VX_AUTO_EXPORT_LBL_PAGE, CString(Path("one.lbl").c_str()), 0));
    CVeDoc read;
    ASSERT_TRUE(read.OnOpenDocument(Path("one.lbl").c_str()));
    EXPECT_EQ(read.GetPageCount(), 1);
    EXPECT_TRUE(doc->GetPathName().IsEmpty());

    // The kind is part of the file name. The document keeps the path of the last kind in this
    // list, and the lines below read saved5.lbx back, so that last kind has to be 5.
    for (DWORD kind : {VX_AUTO_EXPORT_SAVE, VX_AUTO_EXPORT_SAVE_ALT}) {
        const std::u16string target = Path("saved" + std::to_string(kind) + ".lbx");
        ASSERT_TRUE(auto_->Export(kind, CString(target.c_str()), 0)) << kind;
        EXPECT_EQ(Str(doc->GetPathName()), target);
        EXPECT_EQ(DetectLabelFileKind(target.c_str()), VxFileKind::Lbx);
    }
    // An empty path is the Save command on the document's own path.
    const std::string before = vx::test::ReadAll(Native("saved5.lbx"));
    doc->GetSummaryInfo()->SetTitle(u"Again");
    ASSERT_TRUE(auto_->Export(VX_AUTO_EXPORT_SAVE, CString(), 0));
    EXPECT_NE(vx::test::ReadAll(Native("saved5.lbx")), before);
    // A save to a folder that does not exist still takes the path, as the command does.
    EXPECT_FALSE(auto_->Export(VX_AUTO_EXPORT_SAVE, CString(Path("no/where.lbx").c_str()), 0));
    EXPECT_EQ(Str(doc->GetPathName()), Path("no/where.lbx"));

    // The other forms go to their writers with the path, the resolution and the page.
    struct Writers : CDocCommandServices {
        // Writes the arguments into one string, for example "image:/x/i.bmp:19:300:page". A null
        // list is noted as page, any other as list.
        BOOL ExportImage(CVxDoc* d, LPCTSTR path, CVxObjList* list, UINT options, int resolution) override
        {
            const std::string numbers = ":" + std::to_string(options) + ":" + std::to_string(resolution);
            calls.push_back(u"image:" + std::u16string(path) + std::u16string(numbers.begin(), numbers.end()) +
                            (list ? u":list" : u":page"));
            return d != nullptr;
        }
        // Succeeds only when it is given the document's own object list, so the TRUE expected from
        // Export also proves which list was passed.
        BOOL SaveObjectsToPartsFile(CVxDoc* d, LPCTSTR path, CVxObjList* list) override
        {
            calls.push_back(u"parts:" + std::u16string(path));
            return d && list == d->GetObjectList();
        }
        // Fails on purpose: Export has to hand a writer's failure back to its caller.
        BOOL ExportTdx(CVxDoc*, LPCTSTR path) override
        {
            calls.push_back(u"tdx:" + std::u16string(path));
            return FALSE;
        }
        std::vector<std::u16string> calls;
    };
    Writers writers;
    // The services are a plain pointer to a local object, so they must be unset before the test
    // ends. The checks in between are EXPECT, not ASSERT, so a failure cannot skip that.
    vx::SetDocCommandServices(&writers);
    EXPECT_TRUE(auto_->Export(VX_AUTO_EXPORT_IMAGE, CString(u"/x/i.bmp"), 300));
    EXPECT_TRUE(auto_->Export(VX_AUTO_EXPORT_PARTS, CString(u"/x/p.lbp"), 0));
    EXPECT_FALSE(auto_->Export(VX_AUTO_EXPORT_TDX, CString(u"/x/t.tdx"), 0));
    vx::SetDocCommandServices(nullptr);
    EXPECT_EQ(writers.calls, (std::vector<std::u16string>{u"image:/x/i.bmp:19:300:page", u"parts:/x/p.lbp",
                                                           u"tdx:/x/t.tdx"}));
}

TEST_F(A10Designer, ImportFileByExtensionThroughTheView)
{
    EXPECT_FALSE(auto_->ImportFile(CString(Path("a.txt").c_str()))); // no view
    AddView();
    frame.enabled = false;
    EXPECT_FALSE(auto_->ImportFile(CString(Path("a.txt").c_str())));
    frame.enabled = true;
    // None of these files exists: the view only records the call. The extension picks the kind
    // without regard to case, so "a.HTML" goes in as text like "b.htm".
    for (const char* name : {"a.HTML", "b.htm", "c.txt", "d.lbp", "e.png"})
        ASSERT_TRUE(auto_->ImportFile(CString(Path(name).c_str()))) << name;
    EXPECT_EQ(view->inserts, (std::vector<std::u16string>{u"text:" + Path("a.HTML"), u"text:" + Path("b.htm"),
                                                          u"text:" + Path("c.txt"), u"parts:" + Path("d.lbp"),
                                                          u"picture:" + Path("e.png")}));
    // The view's refusal has to come back as the result of ImportFile.
    view->acceptInserts = FALSE;
    EXPECT_FALSE(auto_->ImportFile(CString(Path("f.png").c_str())));
}

TEST_F(A10Designer, GetImageRendersAPackedDibWhateverTheRequestedSize)
{
    COleDataSource* picture = nullptr;
    EXPECT_FALSE(auto_->GetImage(0, &picture, 72, 0, 0)); // nothing to draw
    EXPECT_EQ(picture, nullptr);
    AddObject(RECT{0, 0, 720, 360});
    AddView();
    EXPECT_FALSE(auto_->GetImage(1, &picture, 72, 0, 0)); // nothing selected
    EXPECT_EQ(picture, nullptr);

    std::vector<BYTE> first;
    // The requested size has no effect. At 72 dots per inch the object gives 720 / 720 * 72 = 72
    // by 360 / 720 * 72 = 36 pixels, and the bytes are the same in all three rounds.
    for (LONG size : {0L, 50L, 4000L}) {
        ASSERT_TRUE(auto_->GetImage(0, &picture, 72, size, size)) << size;
        ASSERT_NE(picture, nullptr);
        // The caller owns the returned data source. It is declared before the COleDataObject
        // attached to it, so it is destroyed after it.
        std::unique_ptr<COleDataSource> owned(picture);
        picture = nullptr;
        COleDataObject data;
        data.Attach(owned.get());
        std::vector<BYTE> bytes;
        ASSERT_TRUE(data.GetBytes(CF_DIB, bytes));
        vx::Dib dib;
        ASSERT_EQ(dib.ReadPacked(bytes.data(), bytes.size()), vx::DibError::None);
        // One inch by half an inch at 72 dots per inch.
        EXPECT_EQ(dib.ToImage().width(), 72);
        EXPECT_EQ(dib.ToImage().height(), 36);
        if (first.empty())
            first = bytes;
        EXPECT_EQ(bytes, first);
    }
    for (LONG type : {-1L, 2L, 5L}) {
        ASSERT_TRUE(auto_->GetImage(type, &picture, 144, 0, 0)) << type;
        std::unique_ptr<COleDataSource> owned(picture);
        picture = nullptr;
    }
    EXPECT_EQ(doc->GetObjectList()->GetCount(), 1); // the copies of a printer model are gone
}

TEST_F(A10Designer, HtmlQuestions)
{
    // The body repeats the SourceURL keyword, so a search that ran past the header or took the
    // last match would return the wrong text.
    const std::string html =
        "Version:0.9\r\nStartHTML:000000105\r\nEndHTML:000000200\r\nSourceURL:http://shop.example/p?id=1\r\n"
        "<html><body>SourceURL:not this</body></html>";
    COleDataSource withUrl;
    OfferHtml(withUrl, html);
    COleDataSource withoutUrl;
    OfferHtml(withoutUrl, "Version:0.9\r\nStartHTML:000000040\r\n<html></html>");
    COleDataSource noHtml;
    // The size is in bytes: one UTF-16 character and its terminating null make 4.
    noHtml.CacheData(CF_UNICODETEXT, u"x", 4);

    EXPECT_EQ(Str(auto_->GetUrlFromHtml(&withUrl)), u"http://shop.example/p?id=1");
    EXPECT_TRUE(auto_->GetUrlFromHtml(&withoutUrl).IsEmpty());
    EXPECT_TRUE(auto_->GetUrlFromHtml(&noHtml).IsEmpty());
    EXPECT_TRUE(auto_->GetUrlFromHtml(nullptr).IsEmpty());

    // The marker shows that a refused call leaves the caller's string alone.
    CString url = u"unset";
    EXPECT_FALSE(auto_->IsSingleImageHtml(&withUrl, &url)); // no view
    AddView();
    EXPECT_FALSE(auto_->IsSingleImageHtml(nullptr, &url));
    EXPECT_FALSE(auto_->IsSingleImageHtml(&noHtml, &url));
    EXPECT_EQ(Str(url), u"unset");
    // The address is the one supplied by the view; it appears nowhere in the clipboard text.
    ASSERT_TRUE(auto_->IsSingleImageHtml(&withUrl, &url));
    EXPECT_EQ(Str(url), u"http://pictures.example/one.png");
    view->singleImage = FALSE;
    url = u"unset";
    EXPECT_FALSE(auto_->IsSingleImageHtml(&withUrl, &url));
    EXPECT_EQ(Str(url), u"unset");
}

} // namespace
