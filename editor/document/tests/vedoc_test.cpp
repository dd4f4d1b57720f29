/*
 * Takes a label document through new, save and open, and checks that title and revision come back
 * from the file and that a save into a folder that does not exist fails with a message id.
 */
#include "docenv.h"
#include "vx/base/fsutil.h"
#include "vx/document/vedoc.h"
#include "vx/testing/testsupport.h"

#include <gtest/gtest.h>

namespace {

TEST(L10VeDoc, NewSaveOpenKeepsSummary)
{
    doctest::Prepare();
    vx::test::TempDir dir;
    CVeDoc doc;
    ASSERT_TRUE(doc.OnNewDocument());
    EXPECT_EQ(std::u16string(doc.GetSummaryInfo()->GetPageCountText().GetString()), u"1");
    EXPECT_NE(doc.GetSummaryInfo()->GetFileTime(12), 0u);
    doc.GetSummaryInfo()->SetTitle(u"Jar");
    const std::u16string path = vx::WidePath(dir.path() + "/j.lbl");
    ASSERT_TRUE(doc.OnSaveDocument(path.c_str()));
    ASSERT_TRUE(doc.OnSaveDocument(path.c_str()));
    // The failed save must not count: the file read back is at revision 2, one for each successful
    // save above.
    EXPECT_FALSE(doc.OnSaveDocument(vx::WidePath(dir.path() + "/nodir/j.lbl").c_str()));
    EXPECT_EQ(doc.GetLastFileMessage(), 61698u);
    CVeDoc read;
    ASSERT_TRUE(read.OnOpenDocument(path.c_str()));
    EXPECT_EQ(std::u16string(read.GetSummaryInfo()->GetTitle().GetString()), u"Jar");
    EXPECT_EQ(std::u16string(read.GetSummaryInfo()->GetRevision().GetString()), u"2");
    EXPECT_FALSE(read.IsModified());
}

} // namespace
