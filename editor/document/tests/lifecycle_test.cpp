/*
 * Saves labels to disk, opens them again and checks what survives. The fixture supplies a document
 * whose page is called Named; the tests send it through SaveLabelFile or WriteLabelFile, then read
 * the file into a fresh CVxDoc and CSummaryInfo. The summary object is passed along with the
 * document, and its revision counter moves with a successful save. The remaining tests cover
 * failures, where the message number, the old file and the time taken matter.
 */
#include "docenv.h"
#include "vx/base/fsutil.h"
#include "vx/document/lblfile.h"
#include "vx/document/lifecycle.h"
#include "vx/document/summaryinfo.h"
#include "vx/document/vxdoc.h"
#include "vx/testing/bounded.h"
#include "vx/testing/testsupport.h"

#include <gtest/gtest.h>

#include <memory>

#include <sys/stat.h>

namespace {

class L10Lifecycle : public ::testing::Test {
protected:
    void SetUp() override
    {
        doctest::Prepare();
        doc = std::make_unique<CVxDoc>();
        // The name is the mark by which a reopened document is recognised, since a new document
        // would not carry it.
        doc->GetActivePage()->m_name = u"Named";
    }
    std::u16string Path(const std::string& name) { return vx::WidePath(dir.path() + "/" + name); }
    vx::test::TempDir dir;
    std::unique_ptr<CVxDoc> doc;
};

TEST_F(L10Lifecycle, EveryKindSavedOpensAgainByContent)
{
    struct Case {
        const char* name;
        VxFileKind kind;
    };
    // The extension picks the format on saving, whatever its case: .lbl gives a compound file,
    // while .mbl, .lbp and .lbx give the package.
    for (const Case c : {Case{"a.lbl", VxFileKind::Compound}, Case{"b.LBL", VxFileKind::Compound},
                         Case{"c.mbl", VxFileKind::Lbx}, Case{"d.lbp", VxFileKind::Lbx},
                         Case{"e.lbx", VxFileKind::Lbx}}) {
        // A new summary for each file, so that every first save leads to revision 1; a shared one
        // would count on from file to file.
        CSummaryInfo summary;
        summary.SetTitle(u"T");
        UINT msg = 0;
        CString why;
        ASSERT_TRUE(SaveLabelFile(*doc, Path(c.name).c_str(), summary, 0, &msg, &why))
            << c.name << " " << vx::ToUtf8(why.GetString());
        EXPECT_EQ(DetectLabelFileKind(Path(c.name).c_str()), c.kind) << c.name;
        CVxDoc read;
        CSummaryInfo readSummary;
        ASSERT_TRUE(OpenLabelFile(read, Path(c.name).c_str(), readSummary, &msg, &why))
            << c.name << " " << vx::ToUtf8(why.GetString());
        EXPECT_EQ(std::u16string(read.GetActivePage()->m_name.GetString()), u"Named") << c.name;
        EXPECT_EQ(std::u16string(readSummary.GetRevision().GetString()), u"1") << c.name;
    }
    // Content wins over the name: a compound file called .lbx still opens.
    CSummaryInfo summary;
    UINT msg = 0;
    ASSERT_TRUE(SaveLabelFile(*doc, Path("x.lbl").c_str(), summary, 0, &msg));
    // Renaming leaves the bytes alone, so the file is still a compound one while its name asks for
    // the package format.
    ASSERT_EQ(std::rename((dir.path() + "/x.lbl").c_str(), (dir.path() + "/x.lbx").c_str()), 0);
    CVxDoc read;
    CSummaryInfo s2;
    EXPECT_TRUE(OpenLabelFile(read, Path("x.lbx").c_str(), s2, &msg));
}

TEST_F(L10Lifecycle, FailedSaveKeepsOldFileAndRevision)
{
    CSummaryInfo summary;
    UINT msg = 0;
    ASSERT_TRUE(SaveLabelFile(*doc, Path("k.lbl").c_str(), summary, 0, &msg));
    // The second save over the same name raises the revision to 2, the value that the failures
    // below must leave as it is.
    ASSERT_TRUE(SaveLabelFile(*doc, Path("k.lbl").c_str(), summary, 0, &msg));
    EXPECT_EQ(std::u16string(summary.GetRevision().GetString()), u"2");
    const std::string before = vx::test::ReadAll(dir.path() + "/k.lbl");
    // Two names point into a folder that does not exist, one for each format, and the third has no
    // extension to choose a format by.
    for (const char* bad : {"none/k.lbl", "none/k.lbx", "noextension"}) {
        // Cleared in each round, so that 61698 must come from this call and not from the one
        // before.
        msg = 0;
        EXPECT_FALSE(SaveLabelFile(*doc, Path(bad).c_str(), summary, 0, &msg)) << bad;
        EXPECT_EQ(msg, 61698u) << bad;
    }
    EXPECT_EQ(std::u16string(summary.GetRevision().GetString()), u"2");
    EXPECT_EQ(vx::test::ReadAll(dir.path() + "/k.lbl"), before);
}

TEST_F(L10Lifecycle, UnreadableFilesFailToOpen)
{
    // The name asks for a compound file but the content is plain text; this must give the same
    // message number as a missing file.
    vx::test::WriteAll(dir.path() + "/junk.lbl", "not a label at all");
    CVxDoc read;
    CSummaryInfo summary;
    UINT msg = 0;
    EXPECT_FALSE(OpenLabelFile(read, Path("junk.lbl").c_str(), summary, &msg));
    EXPECT_EQ(msg, 61697u);
    msg = 0;
    EXPECT_FALSE(OpenLabelFile(read, Path("missing.lbl").c_str(), summary, &msg));
    EXPECT_EQ(msg, 61697u);
}

// A FIFO or a device named as the label is refused at once with the reason, in every kind the
// name could ask for; nothing waits for a writer or reads endless bytes.
TEST_F(L10Lifecycle, NamesThatAreNoRegularFilesAreRefusedAtOnce)
{
    // Nobody opens these FIFOs for writing, so an ordinary blocking open for reading would hang.
    ASSERT_EQ(::mkfifo((dir.path() + "/waiting.lbx").c_str(), 0600), 0);
    ASSERT_EQ(::mkfifo((dir.path() + "/waiting.lbl").c_str(), 0600), 0);
    const std::u16string cases[] = {Path("waiting.lbx"), Path("waiting.lbl"), u"/dev/zero"};
    for (const std::u16string& path : cases) {
        // The open runs under a limit and its outcome is put into one string, for example "refused
        // 61697 it is not a regular file", so one comparison covers result, message and reason.
        const auto run = vx::test::RunBounded(
            [&] {
                CVxDoc read;
                CSummaryInfo summary;
                UINT msg = 0;
                CString detail;
                const BOOL ok = OpenLabelFile(read, path.c_str(), summary, &msg, &detail);
                return std::string(ok ? "opened" : "refused ") + std::to_string(msg) + " " +
                       vx::ToUtf8(std::u16string_view(detail.GetString(), size_t(detail.GetLength())));
            },
            20);
        const std::string name = vx::ToUtf8(path);
        // This must come before the direct DetectLabelFileKind call below, which runs without a
        // limit: if the open did not finish, the test ends here instead of hanging there.
        ASSERT_TRUE(run.exited) << name << ": " << run.Describe();
        EXPECT_EQ(run.result, "refused 61697 it is not a regular file") << name;
        EXPECT_LT(run.seconds, 5) << name;
        EXPECT_EQ(DetectLabelFileKind(path.c_str()), VxFileKind::Unknown) << name;
    }
}

TEST_F(L10Lifecycle, SummaryTravelsThroughTheLbxPackage)
{
    // Both writers: a save (its counters move) and a copy (they stay); both packages read
    // back with the same minutes, dates and counts.
    CSummaryInfo summary;
    summary.SetEditTimeMinutes(u"90");
    // The timer is running while both files are written, and still exactly 90 minutes are expected
    // back.
    summary.StartEditTimer();
    summary.SetCreateDate(COleDateTime(2012, 5, 4, 8, 30, 0));
    summary.SetPageCount(3);
    summary.SetWordCount(12);
    summary.SetCharCount(70);
    summary.SetSecurity(2);
    struct Case {
        const char* name;
        bool save;
        const char16_t* revision;
    };
    // The copy has to come first. Both cases share one summary, so after the save the copy would
    // carry revision 1 instead of 0.
    for (const Case c : {Case{"copy.lbx", false, u"0"}, Case{"saved.lbx", true, u"1"}}) {
        UINT msg = 0;
        ASSERT_TRUE(c.save ? SaveLabelFile(*doc, Path(c.name).c_str(), summary, 0, &msg)
                           : WriteLabelFile(*doc, Path(c.name).c_str(), summary, 0, &msg))
            << c.name;
        CVxDoc read;
        CSummaryInfo back;
        ASSERT_TRUE(OpenLabelFile(read, Path(c.name).c_str(), back, &msg)) << c.name;
        // Edit time is counted in steps of 100 nanoseconds, 600,000,000 to the minute, so 90
        // minutes are 54,000,000,000.
        EXPECT_EQ(back.GetEditTime(), 90ULL * 600000000ULL) << c.name;
        EXPECT_EQ(std::u16string(back.GetRevision().GetString()), c.revision) << c.name;
        COleDateTime created;
        ASSERT_TRUE(back.GetCreateDate(created)) << c.name;
        EXPECT_EQ(created.GetYear(), 2012);
        EXPECT_EQ(created.GetDay(), 4);
        EXPECT_EQ(created.GetHour(), 8);
        EXPECT_EQ(created.GetMinute(), 30);
        COleDateTime printed;
        EXPECT_FALSE(back.GetPrintDate(printed)) << c.name << ": never printed stays so";
        EXPECT_EQ(std::u16string(back.GetPageCountText().GetString()), u"3") << c.name;
        EXPECT_EQ(std::u16string(back.GetWordCountText().GetString()), u"12") << c.name;
        EXPECT_EQ(std::u16string(back.GetCharCountText().GetString()), u"70") << c.name;
        EXPECT_EQ(std::u16string(back.GetSecurityText().GetString()), u"2") << c.name;
    }
}

} // namespace
