// The layout properties dialog: the summary page shows and edits the document's record, the
// statistics page shows its dates and counts; OK writes back and marks the document modified.
#include "vxdlg_testenv.h"

#include "vx/document/summaryinfo.h"
#include "vx/document/summarypage.h"
#include "vx/document/vedoc.h"

#include <QtWidgets/QApplication>
#include <QtWidgets/QWidget>

#include <functional>

namespace {

using namespace d12atest;

class D12aSummaryPages : public DialogTest {
protected:
    void SetUp() override
    {
        // The new label is made with the model tests' own texts (the printer list asks
        // nothing then), the dialog then runs with the shipped ones.
        vx::EnsureTestApplication();
        doctest::Prepare();
        ASSERT_TRUE(doc.OnNewDocument());
        DialogTest::SetUp();
        doc.SetTitle(u"Címke1");
        doc.SetModifiedFlag(FALSE);
        info = doc.GetSummaryInfo();
    }

    // Runs the command; actions see the sheet, whose first page is the summary page.
    INT_PTR Run(const std::function<void(CPropertySheet&)>& actions, bool ok = true)
    {
        CVxPropertySheet sheet(doc.GetTitle().GetString());
        CSummPage summ;
        CStatPage stat;
        WhenModal([&] {
            actions(sheet);
            sheet.SendMessage(WM_COMMAND, ok ? IDOK : IDCANCEL);
        });
        return RunLayoutProperties(&doc, info, sheet, summ, stat);
    }

    CVeDoc doc;
    CSummaryInfo* info = nullptr;
};

TEST_F(D12aSummaryPages, ANewLabelShowsItsRecord)
{
    info->SetAppName(u"Címkeszerkesztő");
    info->SetAuthor(u"Kovács Éva");
    info->SetComments(u"első sor\r\nmásodik sor");
    info->SetWordCount(12);
    info->SetCharCount(80);
    info->SetSecurity(2);
    CString caption;
    EXPECT_EQ(Run([&](CPropertySheet& sheet) {
                  sheet.GetWindowText(caption);
                  CPropertyPage* summ = sheet.GetPage(0);
                  EXPECT_EQ(U(summ->GetCaption()), u"Összefoglaló");
                  EXPECT_EQ(U(sheet.GetPage(1)->GetCaption()), u"Statisztika");
                  // An empty title becomes the document's title.
                  EXPECT_EQ(U(Text(summ, 1331)), u"Címke1");
                  EXPECT_EQ(U(Text(summ, 1333)), u"Kovács Éva");
                  EXPECT_EQ(U(Text(summ, 1335)), u"első sor\r\nmásodik sor");
                  EXPECT_EQ(U(Text(summ, 1330)), u"Címkeszerkesztő");

                  sheet.SetActivePage(1);
                  CPropertyPage* stat = sheet.GetPage(1);
                  EXPECT_EQ(Text(stat, 1310), info->GetCreateDateText());
                  EXPECT_FALSE(Text(stat, 1310).IsEmpty());
                  EXPECT_EQ(U(Text(stat, 1312)), u""); // never printed
                  EXPECT_EQ(Text(stat, 1314), info->GetRevision());
                  EXPECT_EQ(U(Text(stat, 1315)), U(info->GetEditTimeText()));
                  EXPECT_EQ(U(Text(stat, 1316)), u"1");
                  // Filled but not shown.
                  EXPECT_EQ(U(Text(stat, 1317)), u"12");
                  EXPECT_EQ(U(Text(stat, 1318)), u"80");
                  EXPECT_EQ(U(Text(stat, 1319)), u"2");
                  for (int id : {1317, 1318, 1319})
                      EXPECT_FALSE(Visible(stat, id)) << id;
                  for (int id : {1310, 1316})
                      EXPECT_TRUE(Visible(stat, id)) << id;
              },
              false),
              IDCANCEL);
    EXPECT_NE(caption.Find(u"Címke1"), -1);
    // Cancel writes nothing back, but the title the dialog filled in stays.
    EXPECT_FALSE(doc.IsModified());
    EXPECT_EQ(U(info->GetTitle()), u"Címke1");
}

TEST_F(D12aSummaryPages, OkWritesTheSummaryBack)
{
    info->SetTitle(u"Régi");
    const CString app = info->GetAppName();
    const CString revision = info->GetRevision();
    Run([&](CPropertySheet& sheet) {
        CPropertyPage* summ = sheet.GetPage(0);
        summ->SetDlgItemText(1331, u"Új cím");
        summ->SetDlgItemText(1332, u"Téma");
        summ->SetDlgItemText(1333, u"Szerző");
        summ->SetDlgItemText(1334, u"kulcs, szó");
        summ->SetDlgItemText(1335, u"sor1\r\nsor2");
        sheet.SetActivePage(1);
        sheet.GetPage(1)->SetDlgItemText(1314, u"99"); // shown only
    });
    EXPECT_TRUE(doc.IsModified());
    EXPECT_EQ(U(info->GetTitle()), u"Új cím");
    EXPECT_EQ(U(info->GetSubject()), u"Téma");
    EXPECT_EQ(U(info->GetAuthor()), u"Szerző");
    EXPECT_EQ(U(info->GetKeywords()), u"kulcs, szó");
    EXPECT_EQ(U(info->GetComments()), u"sor1\r\nsor2");
    EXPECT_EQ(info->GetAppName(), app);
    EXPECT_EQ(info->GetRevision(), revision);

    // Confirming without a change still marks the document modified.
    doc.SetModifiedFlag(FALSE);
    Run([](CPropertySheet&) {});
    EXPECT_TRUE(doc.IsModified());
    EXPECT_EQ(U(info->GetTitle()), u"Új cím");

    // Cancel leaves the record as it was.
    doc.SetModifiedFlag(FALSE);
    Run([](CPropertySheet& sheet) { sheet.GetPage(0)->SetDlgItemText(1331, u"eldobva"); }, false);
    EXPECT_FALSE(doc.IsModified());
    EXPECT_EQ(U(info->GetTitle()), u"Új cím");
}

TEST_F(D12aSummaryPages, TheSummaryControlsAreAsTheLayoutSays)
{
    Run(
        [&](CPropertySheet& sheet) {
            CPropertyPage* summ = sheet.GetPage(0);
            // The comments take Enter as a new line; the template is shown only.
            CWnd* comments = summ->GetDlgItem(1335);
            EXPECT_TRUE(comments->GetStyle() & ES_MULTILINE);
            EXPECT_TRUE(comments->GetStyle() & ES_WANTRETURN);
            EXPECT_TRUE(summ->GetDlgItem(1336)->GetStyle() & ES_READONLY);
            EXPECT_FALSE(summ->GetDlgItem(1331)->GetStyle() & ES_READONLY);
            // No Apply and no Help button.
            EXPECT_EQ(sheet.GetDlgItem(ID_APPLY_NOW), nullptr);
            EXPECT_EQ(sheet.GetDlgItem(IDHELP), nullptr);
        },
        false);
}

} // namespace
