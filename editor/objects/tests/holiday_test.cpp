// The holiday file: reading up to the first entry without a number, the month's marks, and the
// dialog's rewrite (marked days, then dated entries in order, then what could not be read),
// which never destroys the old file when it fails; the settings dialog over it.
#include "datetime_testenv.h"
#include "vx/objects/datetimedraw.h"
#include "vx/objects/holiday.h"
#include "vx/objects/holidaydlg.h"
#include "vx/testing/bounded.h"
#include "vx/ui/ctl.h"

#include <gtest/gtest.h>

#include <QtCore/QTimer>
#include <QtWidgets/QApplication>

#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <functional>
#include <cstdio>

#include <string>

namespace {

class HolidayTest : public dttest::DateTimeTest {};

TEST_F(HolidayTest, TheFileLivesInTheUsersDataFolder)
{
    EXPECT_EQ(vx::HolidayFilePath(), DataFile("Holiday.txt"));
    struct stat st {};
    // The folder has to exist once the path has been handed out, so that a save can create the
    // file in it directly.
    EXPECT_EQ(stat((m_dir->path() + "/data/vellix").c_str(), &st), 0);
}

TEST_F(HolidayTest, ReadingStopsAtTheFirstEntryWithoutANumber)
{
    // Each entry is month, day and year, with -1 for a part that is not given, so a lone 4 becomes
    // {4, -1, -1}. Blank lines and surrounding spaces are skipped. From the first line that cannot
    // be read, the rest is kept letter for letter in unparsed, even if later lines such as 2/2
    // would read well.
    struct Case {
        const char* text;
        std::vector<std::array<int, 3>> entries;
        const char* unparsed;
    } cases[] = {
        {"12/25\r\n5/1/2024\r\n", {{12, 25, -1}, {5, 1, 2024}}, ""},
        {"1/1\n\n  3/15/2025 \n", {{1, 1, -1}, {3, 15, 2025}}, ""},
        {"1/1\nNew year\n2/2\n", {{1, 1, -1}}, "New year\n2/2\n"},
        {"4\n7/x\n8/8\n", {{4, -1, -1}}, "7/x\n8/8\n"},
        {"", {}, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        const vx::HolidayFile f = vx::ParseHolidayText(c.text);
        ASSERT_EQ(f.entries.size(), c.entries.size());
        for (size_t i = 0; i < f.entries.size(); ++i) {
            EXPECT_EQ(f.entries[i].month, c.entries[i][0]);
            EXPECT_EQ(f.entries[i].day, c.entries[i][1]);
            EXPECT_EQ(f.entries[i].year, c.entries[i][2]);
        }
        // The rest must match exactly, line ends included, because the dialog later writes it
        // back.
        EXPECT_EQ(f.unparsed, c.unparsed);
    }
}

// The holiday file is read only when it is a small regular file: a FIFO in its place would
// hang the calendar, a link to /dev/zero fill the memory.
TEST_F(HolidayTest, OnlyASmallRegularFileIsRead)
{
    const std::string path = vx::HolidayFilePath();
    ASSERT_EQ(path, DataFile("Holiday.txt"));
    struct Case {
        const char* what;
        std::function<void()> make;
    } cases[] = {
        {"a FIFO", [&] { ASSERT_EQ(::mkfifo(path.c_str(), 0600), 0); }},
        {"a link to /dev/zero", [&] { ASSERT_EQ(::symlink("/dev/zero", path.c_str()), 0); }},
        {"a file of 2 MB", [&] { vx::test::WriteAll(path, std::string(2 << 20, '1')); }},
    };
    for (const Case& c : cases) {
        ::unlink(path.c_str());
        // The name has to be free at this point: mkfifo and symlink fail on an existing one, and
        // writing the large file would otherwise go through the link left by the previous case.
        c.make();
        // Opening a FIFO for reading waits for a writer that never comes, and /dev/zero never
        // ends. The read therefore runs under limits, so a reader without these checks fails the
        // test instead of stalling the whole run.
        const auto run = vx::test::RunBounded(
            [&] {
                const vx::HolidayFile f = vx::ReadHolidayFile(path);
                return std::string(f.exists ? "read" : "none");
            },
            20, 2048);
        EXPECT_TRUE(run.exited) << c.what << ": " << run.Describe();
        // A refused file is reported as not existing, the same as a missing one.
        EXPECT_EQ(run.result, "none") << c.what;
        EXPECT_LT(run.seconds, 5) << c.what;
    }
    ::unlink(path.c_str());
    vx::test::WriteAll(path, "12/25\n");
    EXPECT_EQ(vx::ReadHolidayFile(path).entries.size(), 1u);
}

TEST_F(HolidayTest, AMonthIsMarkedByUndatedEntriesAndThoseOfItsYear)
{
    // One undated day, one day each for 2024 and 2023, then a month and a day out of range. The
    // last two must neither mark a day nor be used as an index into the marks.
    vx::test::WriteAll(vx::HolidayFilePath(), "12/25\r\n12/26/2024\r\n12/24/2023\r\n13/1\r\n12/40\r\n");
    CDateTimeDraw s;
    // A stale mark on the 4th shows that loading clears the table before filling it. The index is
    // the day less one.
    s.monthHolyday[3] = 1;
    s.LoadMonthHolidays(2024, 12);
    for (int d = 1; d <= 31; ++d)
        EXPECT_EQ(s.monthHolyday[d - 1], d == 25 || d == 26 ? 1 : 0) << d;
    // For 2023 the 24th takes its mark from the dated entry, and the 26th, which belongs to 2024,
    // has to lose the one it had.
    s.LoadMonthHolidays(2023, 12);
    EXPECT_EQ(s.monthHolyday[23], 1);
    EXPECT_EQ(s.monthHolyday[25], 0);
    std::remove(vx::HolidayFilePath().c_str());
    // A missing file must leave an empty month, not the marks loaded before.
    s.LoadMonthHolidays(2024, 12);
    EXPECT_EQ(s.monthHolyday[24], 0);
}

TEST_F(HolidayTest, TheDialogWritesMarksThenDatedEntriesThenTheUnreadRest)
{
    const std::string path = vx::HolidayFilePath();
    vx::test::WriteAll(path, "5/1/2024\n12/25\n");
    vx::CHolidayTable plain;
    // The second argument is the dialog's year. Marks are indexed by month and day, both less one,
    // so 25 December is marks[11][24].
    plain.Read(path, 0);
    EXPECT_TRUE(plain.marks[11][24]);
    EXPECT_FALSE(plain.marks[4][0]); // a dated entry is not a marked day
    ASSERT_TRUE(plain.Write(path));
    // The order changes because marks are written first, and the bare line feeds become CR LF for
    // each entry that was read.
    EXPECT_EQ(vx::test::ReadAll(path), "12/25\r\n5/1/2024\r\n");

    // This mixes the kinds of entry: 0/3/2020 has an impossible month but a year, 13/5 has an
    // impossible month and no year, and the line My notes ends the reading.
    vx::test::WriteAll(path, "12/25\n5/1/2024\n0/3/2020\n13/5\n3/3/0\nMy notes\n1/1\n");
    vx::CHolidayTable table;
    table.Read(path, 0);
    EXPECT_TRUE(table.marks[11][24]);
    EXPECT_TRUE(table.marks[2][2]); // year 0 counts as the dialog's year
    EXPECT_FALSE(table.marks[4][0]);
    table.marks[0][14] = true;
    table.marks[11][24] = false; // unchecked
    ASSERT_TRUE(table.Write(path));
    // 1/15 and 3/3 come from the marks, and 12/25 is gone because it was unchecked. Entries with a
    // year are kept as they were, even 0/3/2020, while the undated 13/5 fits no mark and is
    // dropped. 3/3/0 stays beside the 3/3 it marked. The unread rest keeps its own line feeds.
    EXPECT_EQ(vx::test::ReadAll(path),
              "1/15\r\n3/3\r\n5/1/2024\r\n0/3/2020\r\n3/3/0\r\nMy notes\n1/1\n");

    // A second round leaves the file as it is.
    vx::CHolidayTable again;
    again.Read(path, 0);
    ASSERT_TRUE(again.Write(path));
    // 3/3 and 3/3/0 both set the same mark, so rewriting adds no second line and the file does not
    // grow with each save.
    EXPECT_EQ(vx::test::ReadAll(path), "1/15\r\n3/3\r\n5/1/2024\r\n0/3/2020\r\n3/3/0\r\nMy notes\n1/1\n");
}

TEST_F(HolidayTest, AFailedSaveKeepsTheOldFileAndSaysSo)
{
    const std::string folder = m_dir->path() + "/locked";
    ASSERT_EQ(mkdir(folder.c_str(), 0700), 0);
    const std::string path = folder + "/Holiday.txt";
    vx::test::WriteAll(path, "12/25\n");
    // Without write permission on the folder nothing can be created or renamed in it, although the
    // file itself could still be written. Write must fail here and leave the old text intact.
    ASSERT_EQ(chmod(folder.c_str(), 0500), 0);
    vx::CHolidayTable table;
    table.Read(path, 0);
    table.marks[0][0] = true;
    // Permission bits do not stop root, so this half can only be checked as an ordinary user.
    const bool root = geteuid() == 0;
    if (!root) {
        EXPECT_FALSE(table.Write(path));
        EXPECT_EQ(vx::test::ReadAll(path), "12/25\n");
        ASSERT_EQ(vx::MessageBoxRecord().size(), 1u);
        EXPECT_NE(vx::MessageBoxRecord()[0].text.Find(u"Holiday.txt"), -1);
    }
    // Permission is given back so that the temporary folder can be emptied afterwards.
    chmod(folder.c_str(), 0700);
    // A folder in the file's place cannot be replaced either.
    const std::string blocked = m_dir->path() + "/blocked";
    ASSERT_EQ(mkdir(blocked.c_str(), 0700), 0);
    // Ending the script and starting it again empties the record, so the count below covers the
    // second failure alone.
    vx::ScriptMessageBoxes({}, false);
    vx::ScriptMessageBoxes({});
    EXPECT_FALSE(table.Write(blocked));
    EXPECT_EQ(vx::MessageBoxRecord().size(), 1u);
}

TEST_F(HolidayTest, TheSettingsDialogMarksDaysOfEveryMonthAndRewritesTheFile)
{
    const std::string path = vx::HolidayFilePath();
    vx::test::WriteAll(path, "12/25\n5/1/2024\n");
    CHoliColorDlg dlg;
    dlg.m_year = 2024;
    dlg.m_month = 2;
    dlg.m_weekdays[0] = 1;
    dlg.m_firstDay = 1;
    bool ran = false;
    // Runs inside DoModal. If no such dialog is active, the early return leaves ran false and the
    // check after the dialog reports it.
    QTimer::singleShot(0, [&] {
        auto* open = DYNAMIC_DOWNCAST(CHoliColorDlg, CWnd::FromWidget(QApplication::activeModalWidget()));
        if (!open)
            return;
        ran = true;
        auto* days = DYNAMIC_DOWNCAST(CListBox, open->GetDlgItem(18076));
        EXPECT_EQ(days->GetCount(), 29); // February of a leap year
        CString entry;
        // Rows count from 0, so row 3 is 4 February 2024, a Sunday.
        days->GetText(3, entry);
        EXPECT_EQ(dttest::Narrow(entry), "4 Vasárnap");
        days->SetSel(13, TRUE); // 14 February
        // December, where 25 is marked: unmark it.
        auto* months = DYNAMIC_DOWNCAST(CListBox, open->GetDlgItem(18075));
        months->SetCurSel(11);
        // Selecting a row by code sends no notification, so the test sends the one a user's click
        // would cause. The handler then refills the day list for December.
        open->SendMessage(WM_COMMAND, WPARAM(MAKELONG(18075, LBN_SELCHANGE)), reinterpret_cast<LPARAM>(months->m_hWnd));
        EXPECT_EQ(days->GetCount(), 31);
        EXPECT_GT(days->GetSel(24), 0);
        days->SetSel(24, FALSE);
        auto* weekdays = DYNAMIC_DOWNCAST(CListBox, open->GetDlgItem(18071));
        EXPECT_GT(weekdays->GetSel(0), 0);
        weekdays->SetSel(6, TRUE);
        open->SendMessage(WM_COMMAND, IDOK);
    });
    EXPECT_EQ(dlg.DoModal(), IDOK);
    EXPECT_TRUE(ran);
    // 2/14 was chosen before the switch to December, so changing the month must store the marks of
    // the month being left. The dated entry is not shown as a mark and survives the rewrite.
    EXPECT_EQ(vx::test::ReadAll(path), "2/14\r\n5/1/2024\r\n");
    EXPECT_EQ(dlg.m_weekdays[6], 1);
    EXPECT_EQ(dlg.m_firstDay, 1);
}

} // namespace
