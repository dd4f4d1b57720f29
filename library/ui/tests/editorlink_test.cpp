// The editor link against an editor that records its automation calls on the role socket.
#include "send_fixture.h"

#include "vx/ui/clipboard.h"

#include <cstring>

namespace {

using namespace vx::sendtest;
using Log = std::vector<std::string>;

class EditorLinkTest : public SendTest {};

TEST_F(EditorLinkTest, WithoutTheEditorNoCallAndNoMessage)
{
    ASSERT_TRUE(ServeEditor());
    // The editor is still being served, so only the missing program file can stop the link. No
    // document and no message box then show that it did not try.
    fs::remove(dir_ / "bin/VxDesigner");
    EXPECT_FALSE(IsEditorInstalled());
    CEditorLink link;
    link.SetInstalled(IsEditorInstalled());
    std::vector<BYTE> bmp;
    EXPECT_EQ(link.ConnectEditor(TRUE), FALSE);
    EXPECT_EQ(link.MakeThumbnail(u"/x/a.lbx", 96, 96, 0, bmp), 0);
    EXPECT_EQ(documents_, 0);
    EXPECT_TRUE(Boxes().empty());
}

// A failed start is remembered in the link: the first call shows the message, and later calls fail
// at once without a second start or message.
TEST_F(EditorLinkTest, AFailedStartIsReportedOnceAndNeverTriedAgain)
{
    // No editor holds the role; the installed program ends at once.
    const std::string count = dir_ / "starts";
    // The script adds one line to the file at each start, so the file counts the starts even
    // though the process ends at once.
    vx::test::WriteAll(dir_ / "bin/VxDesigner", "#!/bin/sh\necho x >>'" + count + "'\nexit 3\n");
    SetEditorTimeouts(1500, 2000);
    CEditorLink link;
    link.SetInstalled(IsEditorInstalled());
    ASSERT_TRUE(link.IsInstalled());
    EXPECT_EQ(link.ConnectEditor(TRUE), FALSE);
    EXPECT_EQ(Boxes(), Log{Text(kIdsEditorNotStarted)});
    EXPECT_FALSE(link.IsUsable());
    EXPECT_EQ(link.ConnectEditor(TRUE), FALSE);
    // Not only ConnectEditor respects the failed state: this call too returns empty without
    // starting the program again.
    EXPECT_EQ(link.GetUrlFromHtml(nullptr), CString());
    EXPECT_EQ(Boxes().size(), 1u);
    EXPECT_EQ(vx::test::ReadAll(count), "x\n");
}

TEST_F(EditorLinkTest, AnEditorWithoutAutomationMakesTheLinkUnusableSilently)
{
    // The argument serves an editor that can be reached but lacks the automation interface. Unlike
    // a failed start, this shows no message, yet the link is just as unusable afterwards.
    ASSERT_TRUE(ServeEditor(true));
    CEditorLink link;
    link.SetInstalled(true);
    EXPECT_EQ(link.ConnectEditor(TRUE), FALSE);
    EXPECT_FALSE(link.IsUsable());
    EXPECT_TRUE(Boxes().empty());
    EditorCreate how = EditorCreate::Ok;
    // The null result alone does not tell why it failed; the reason comes back through the
    // argument, which starts as Ok so that a change is visible.
    EXPECT_EQ(CreateEditorObject(&how), nullptr);
    EXPECT_EQ(how, EditorCreate::NoInterface);
}

TEST_F(EditorLinkTest, ConnectingClearsTheModifiedFlagOnce)
{
    ASSERT_TRUE(ServeEditor());
    CEditorLink link;
    link.SetInstalled(true);
    EXPECT_EQ(link.ConnectEditor(TRUE), TRUE);
    EXPECT_EQ(link.ConnectEditor(TRUE), TRUE);
    // The second call reuses the connection: still one document, and the flag is not cleared
    // again.
    EXPECT_EQ(documents_, 1);
    EXPECT_EQ(editor_.Log(), Log{"SetModifiedFlag 0"});
}

TEST_F(EditorLinkTest, ThumbnailAsksAt96DpiAndGivesABmpFileOfThePicture)
{
    ASSERT_TRUE(ServeEditor());
    CEditorLink link;
    link.SetInstalled(true);
    std::vector<BYTE> bmp;
    const int n = link.MakeThumbnail(u"/lib/a.LBX", 200, 100, 0, bmp);
    // 14 + 40 + the rows: the picture behind a file header.
    const size_t pixels = 600 * 100;
    ASSERT_EQ(size_t(n), 14 + 40 + pixels);
    EXPECT_EQ(bmp[0], 'B');
    EXPECT_EQ(bmp[1], 'M');
    BITMAPFILEHEADER fh{};
    std::memcpy(&fh, bmp.data(), 14);
    EXPECT_EQ(fh.bfSize, 14 + 40 + pixels);
    // The pixels begin right after the two headers, 14 + 40 = 54, with no colour table between
    // them.
    EXPECT_EQ(fh.bfOffBits, 54u);
    EXPECT_EQ(std::vector<BYTE>(bmp.begin() + 14, bmp.end()), PackedDib(200, 100));
    EXPECT_EQ(editor_.Log(), (Log{"SetModifiedFlag 0", "OpenDocument /lib/a.LBX 0", "ShowFrame 0", "GetImage 0 96 200 100",
                                  "Close"}));

    // Other files are type 2; a database, template or message file gives no picture at all
    // and stays open.
    editor_.ClearLog();
    EXPECT_GT(link.MakeThumbnail(u"/lib/p.png", 200, 100, 0, bmp), 0);
    // The link is already connected, so no SetModifiedFlag comes first and GetImage is the third
    // entry, at index 2.
    EXPECT_EQ(editor_.Log()[2], "GetImage 2 96 200 100");
    editor_.ClearLog();
    EXPECT_EQ(link.MakeThumbnail(u"/lib/d.csv", 200, 100, 0, bmp), 0);
    EXPECT_EQ(editor_.Log(), (Log{"OpenDocument /lib/d.csv 0", "ShowFrame 0"}));
}

TEST_F(EditorLinkTest, APictureOfAnotherSizeIsFittedIntoTheOneAskedFor)
{
    ASSERT_TRUE(ServeEditor());
    // The picture is four times as wide as the space asked for. Scaling by 1/4 keeps its
    // proportions, so 400 x 100 becomes 100 x 25 and not 100 x 100.
    editor_.picture = PackedDib(400, 100);
    CEditorLink link;
    link.SetInstalled(true);
    std::vector<BYTE> bmp;
    ASSERT_GT(link.MakeThumbnail(u"/lib/a.lbx", 100, 100, 0, bmp), 0);
    vx::Dib dib;
    ASSERT_EQ(dib.ReadBmpFile(bmp.data(), bmp.size()), vx::DibError::None);
    EXPECT_EQ(dib.Width(), 100);
    EXPECT_EQ(dib.Height(), 25);
}

// The sizes in a picture's header come from another process and must be checked against the bytes
// received before any row is read.
TEST_F(EditorLinkTest, APictureThatLiesAboutItsSizeIsRefused)
{
    ASSERT_TRUE(ServeEditor());
    CEditorLink link;
    link.SetInstalled(true);
    const std::vector<BYTE> whole = PackedDib(200, 100);
    struct Case {
        const char* what;
        std::vector<BYTE> picture;
    };
    // Each case breaks one relation between header and data. 5000 rows of 600 bytes would need
    // 3000000 bytes where 60000 are present, and a width of 1 << 30 at 3 bytes a pixel gives a row
    // length beyond a signed 32-bit integer.
    const std::vector<Case> cases = {
        {"more rows than bytes", PackedDib(200, 100, 0, 5000)},
        {"a huge width", PackedDib(200, 100, 1 << 30, 0)},
        {"rows cut short", PackedDib(200, 100, 0, 0, 700)},
        {"a header alone", std::vector<BYTE>(whole.begin(), whole.begin() + 40)},
        {"less than a header", std::vector<BYTE>(12, 0x28)},
    };
    for (const auto& c : cases) {
        editor_.picture = c.picture;
        // Starts with three bytes, so the check for empty proves that a refusal clears the
        // caller's buffer and leaves no old picture in it.
        std::vector<BYTE> bmp(3, 1);
        EXPECT_EQ(link.MakeThumbnail(u"/lib/a.lbx", 200, 100, 0, bmp), 0) << c.what;
        EXPECT_TRUE(bmp.empty()) << c.what;
    }
    // A bad picture concerns only that file; unlike a failed connection it does not disable the
    // link.
    EXPECT_TRUE(link.IsUsable());
}

TEST_F(EditorLinkTest, LabelExportedForAPrinterOpensWithThePrinterSwitch)
{
    ASSERT_TRUE(ServeEditor());
    EditorRef editor = CreateEditorObject();
    ASSERT_TRUE(editor);
    // The printer name travels as a "/D" switch behind the path in the same string. The path is
    // passed without quotes although it contains a space.
    EXPECT_EQ(ExportLabelThroughEditor(u"/lib/label one.lbx", u"P1", u"/out/label one.tdx", editor), TRUE);
    EXPECT_EQ(editor_.Log(), (Log{"ShowFrame 0", "OpenDocument /lib/label one.lbx /DP1 0",
                                  "Export 4 /out/label one.tdx 0", "Close"}));
    editor_.ClearLog();
    // The fake editor matches the whole string it is asked to open, so the entry must include the
    // switch.
    editor_.failOpen.insert("/lib/b.lbx /DP1");
    EXPECT_EQ(ExportLabelThroughEditor(u"/lib/b.lbx", u"P1", u"/out/b.tdx", editor), FALSE);
    // After a failed open there is no Export, but the document is still closed so that the editor
    // is left ready for the next label.
    EXPECT_EQ(editor_.Log(), (Log{"ShowFrame 0", "OpenDocument /lib/b.lbx /DP1 0", "Close"}));
    // Here the open succeeds and the export itself fails, which must also reach the caller as
    // FALSE.
    editor_.exportOk = false;
    EXPECT_EQ(ExportLabelThroughEditor(u"/lib/c.lbx", u"P1", u"/out/c.tdx", editor), FALSE);
}

TEST_F(EditorLinkTest, PrintingRunsOpenPrintCloseInOneEditorAndSkipsALabelThatFails)
{
    ASSERT_TRUE(ServeEditor());
    editor_.failOpen.insert("/lib/b.lbx");
    // The empty path leaves no call in the log. b.lbx fails to open and is closed without DoPrint,
    // and the run goes on to c.lbx. The result is 3 although only two labels reach DoPrint.
    EXPECT_EQ(PrintLabelsThroughEditor({u"/lib/a.lbx", u"/lib/b.lbx", CString(), u"/lib/c.lbx"}, kpoDialog), 3);
    EXPECT_EQ(documents_, 1);
    const std::string dialog = std::to_string(kpoDialog);
    EXPECT_EQ(editor_.Log(), (Log{"SetModifiedFlag 0", "ShowFrame 0", "OpenDocument /lib/a.lbx 1",
                                  "DoPrint " + dialog + " dummy", "Close", "ShowFrame 0", "OpenDocument /lib/b.lbx 1",
                                  "Close", "ShowFrame 0", "OpenDocument /lib/c.lbx 1", "DoPrint " + dialog + " dummy",
                                  "Close"}));
    // With the server stopped no editor answers. The short timeouts keep the wait brief, and the
    // result is the special code, not a count of labels.
    server_.Stop();
    SetEditorTimeouts(300, 1000);
    EXPECT_EQ(PrintLabelsThroughEditor({u"/lib/a.lbx"}, kpoDirect), kPrintNoEditor);
}

TEST_F(EditorLinkTest, ADataObjectIsImportedIntoAnEmptyDocumentAndExported)
{
    ASSERT_TRUE(ServeEditor());
    CEditorLink link;
    link.SetInstalled(true);
    COleDataSource source;
    const UINT html = RegisterClipboardFormatW(u"HTML Format");
    // The length 5 covers "<img>" without its terminating zero, and the log shows the same five
    // characters arriving.
    source.CacheData(html, "<img>", 5);
    COleDataObject data;
    data.Attach(&source);
    // The log shows the order: the open document is closed first, then the data is imported,
    // exported to the path and closed again.
    EXPECT_EQ(link.ExportDataObject(&data, u"/lib/new.lbp", kExportDataObject), TRUE);
    EXPECT_EQ(editor_.Log(), (Log{"SetModifiedFlag 0", "ShowFrame 0", "Close", "ImportDataObject2 HTML Format=<img> 2",
                                  "Export 3 /lib/new.lbp 0", "Close"}));
    CString url;
    EXPECT_EQ(link.IsSingleImageHtml(&data, url), TRUE);
    EXPECT_EQ(url, u"http://example.invalid/a.png");
    // The address of the page is a different value from the address of the image above, so the two
    // queries cannot be confused.
    EXPECT_EQ(link.GetUrlFromHtml(&data), u"http://example.invalid/page");
    // Without "HTML Format" the editor is not asked.
    COleDataSource plain;
    plain.CacheData(CF_TEXT, "x", 1);
    COleDataObject other;
    other.Attach(&plain);
    editor_.ClearLog();
    EXPECT_EQ(link.IsSingleImageHtml(&other, url), FALSE);
    EXPECT_TRUE(editor_.Log().empty());
}

} // namespace
