// The print dialogs' output choice and resolution, the options that special tape disables, the
// option hint, the print property bar's values, the Properties and Preview buttons; and of the
// print job the continue flag, the print date and the label-library question.
#include "printenv.h"
#include "viewkit.h"

#include "vx/base/profile.h"
#include "vx/document/doccmd.h"
#include "vx/document/layoutpage.h"
#include "vx/document/libreg.h"
#include "vx/document/summaryinfo.h"
#include "vx/document/vedoc.h"
#include "vx/document/vxdoc.h"
#include "vx/gdi/dc.h"
#include "vx/ui/ctl.h"
#include "vx/document/cutline.h"
#include "vx/view/cutlinedlg.h"
#include "vx/view/printdlg.h"
#include "vx/view/printjob.h"
#include "vx/gdi/gdiobj.h"
#include "vx/testing/testpaths.h"

#include <gtest/gtest.h>

#include <QtGui/QImage>

#include <string>
#include <utility>
#include <vector>

namespace {

using Res = vx::print::Resolution;

// The bars of a frame: answers 1156 from its table and notes every 1157.
class PrintBarFrame : public viewtest::QuietFrame {
public:
    int GetEditorMode() override { return mode; }
    bool IsInPrintPreview() override { return preview; }
    LRESULT SendToPropertyBars(UINT message, WPARAM w, LPARAM l) override
    {
        // The first entry with the asked item wins, so a test scripts the bar by filling answers
        // before it opens the dialog.
        if (message == VX_PBM_PRINTQUERY) {
            for (const auto& [item, value] : answers)
                if (item == w)
                    return value;
            // Zero counts as no answer: a dialog that gets it falls back to the printer's flags
            // and the context's copies.
            return 0;
        }
        // Kept in the order of arrival, because the tests compare the whole sequence and not just
        // its content.
        if (message == VX_PBM_PRINTSET)
            told.emplace_back(w, l);
        return 0;
    }
    // Mode 2 is the professional mode, in which the Preview button is offered; tests of other
    // modes overwrite it before they create the dialog.
    int mode = 2;
    bool preview = false;
    std::vector<std::pair<WPARAM, LRESULT>> answers;
    std::vector<std::pair<WPARAM, LPARAM>> told;
};

// A label view that keeps the commands and sheet messages it gets.
class NotingView : public viewtest::WindowedView {
public:
    using WindowedView::WindowedView;
    LRESULT WindowProc(UINT message, WPARAM w, LPARAM l) override
    {
        // Only the low word holds the command id; the high word carries the notification code. The
        // command ends here, so a test sees the request without a preview being started.
        if (message == WM_COMMAND && LOWORD(w) == 57609) {
            commands.push_back(57609);
            return 0;
        }
        if (message == VXM_PAPER_CHANGED) {
            // Goes through the signed INT_PTR, so that a parameter of -1 is kept as -1 and not as
            // a large unsigned number.
            sheetMessages.push_back(int(INT_PTR(w)));
            return 1;
        }
        return WindowedView::WindowProc(message, w, l);
    }
    std::vector<UINT> commands;
    std::vector<int> sheetMessages;
};

std::vector<UINT> Items(CComboBox* combo)
{
    // Reads the item data, not the texts, so the comparison does not depend on the language of the
    // resources.
    std::vector<UINT> out;
    for (int i = 0; i < combo->GetCount(); ++i)
        out.push_back(UINT(combo->GetItemData(i)));
    return out;
}

// The profile the dialogs and the job read, in the private registry for one test.
class ProfileScope {
public:
    // The initialisers save the old names before the body replaces them; reading them in the body
    // after the setters would only save the test's own names.
    ProfileScope() : company_(vx::CurrentProfile().RegistryKey()), name_(vx::CurrentProfile().ProfileName())
    {
        vx::CurrentProfile().SetRegistryKey(u"VxPrintRestTest");
        vx::CurrentProfile().SetProfileName(u"VxPrintRestTest");
    }
    ~ProfileScope()
    {
        // Puts the saved names back, so tests that run later in the same process do not read or
        // write under this test's key.
        vx::CurrentProfile().SetRegistryKey(company_);
        vx::CurrentProfile().SetProfileName(name_);
    }

private:
    std::u16string company_, name_;
};

// highText is checked even where 5408 is not among the items: the first row offers only 5409 and
// still expects 5418. The text depends on printer id and tape, not on whether the high item is
// listed.
TEST(OutputChoices, ItemsFollowTheModesAndResolutions)
{
    struct Case {
        const char* what;
        // Bits 8, 0x40, 0x100 and 0x80 each bring their own output row, and 8 wins over 0x40. With
        // none of them the list starts with the standard item 5409.
        DWORD modes;
        size_t resolutions;
        // High speed adds 5420 at the end. With two resolutions it takes the place of 5408, since
        // the list then gives {5409, 5420}; with three both are offered.
        BOOL highSpeed;
        DWORD id;
        BOOL tape;
        std::vector<UINT> items;
        UINT highText;
    } cases[] = {
        {"no output row, one resolution", 1, 1, FALSE, 0x4131, TRUE, {5409}, 5418},
        {"colour and monochrome", 8, 1, FALSE, 0x4130, FALSE, {5401, 5402}, 5408},
        {"colour comes before coloured", 8 | 0x40, 1, FALSE, 0x4130, FALSE, {5401, 5402}, 5408},
        {"coloured", 0x40, 1, FALSE, 0x4130, FALSE, {5405, 5402}, 5408},
        {"one text only", 0x100, 1, FALSE, 0x4130, FALSE, {5403}, 5408},
        {"stamp or identification label", 0x80, 1, FALSE, 0x4130, FALSE, {5406, 5407}, 5408},
        {"two resolutions: high", 0, 2, FALSE, 0x4131, TRUE, {5409, 5408}, 5418},
        {"high speed with two: no high", 0, 2, TRUE, 0x4131, TRUE, {5409, 5420}, 5418},
        {"high speed with three", 0, 3, TRUE, 0x4134, TRUE, {5409, 5408, 5420}, 5408},
        {"tape of series '0' or '5': no HG", 8, 3, FALSE, 0x4135, TRUE, {5401, 5402, 5408}, 5408},
        {"HG only on tape", 0, 3, FALSE, 0x4131, FALSE, {5409, 5408}, 5408},
    };
    for (const auto& c : cases) {
        // Each case is a pure calculation on its five arguments, so no printer or dialog is needed
        // and the rows do not affect each other.
        const VxOutputChoices got = vx::OutputChoices(c.modes, c.resolutions, c.highSpeed, c.id, c.tape);
        EXPECT_EQ(got.items, c.items) << c.what;
        EXPECT_EQ(got.highText, c.highText) << c.what;
    }
}

// Follows one choice through the four functions: offered items, the item selected for the current
// flags and resolution, the flags read back from it, and the resolution it stands for.
TEST(OutputChoices, SelectionReadingAndResolution)
{
    // The order matters: the first entry serves high speed and the normal output, the last serves
    // high resolution, and the middle one is the standard when high speed takes the first.
    const std::vector<Res> three{{180, 180}, {360, 360}, {720, 720}};
    struct Case {
        const char* what;
        DWORD modes;
        BOOL highSpeed;
        DWORD flags;
        CSize current;
        UINT selected;
        // Only bits that the modes offer are changed. With modes 8 and item 5408, 0x48 becomes
        // 0x40; with modes 0 it stays 0x48; with modes 0x100 and item 5403 the bit is added,
        // giving 0x148.
        DWORD flagsAfter;  // the flags read back with 0x8 and 0x40 set before
        Res resolution;
    } cases[] = {
        {"high speed at the first entry", 0, TRUE, 0, CSize(180, 180), 5420, 0x48, {180, 180}},
        {"high at the last entry", 8, TRUE, 8, CSize(720, 720), 5408, 0x40, {720, 720}},
        {"colour set", 8, FALSE, 8, CSize(360, 360), 5401, 0x48, {180, 180}},
        {"colour clear: monochrome", 8, FALSE, 0, CSize(360, 360), 5402, 0x40, {180, 180}},
        {"a row of one text is chosen with its flag clear", 0x100, FALSE, 0, CSize(360, 360), 5403, 0x148, {180, 180}},
        {"no row: standard, the middle entry at high speed", 0, TRUE, 0, CSize(360, 360), 5409, 0x48, {360, 360}},
        {"both offered rows are read", 8 | 0x40, FALSE, 0x48, CSize(360, 360), 5401, 0x08, {180, 180}},
    };
    for (const auto& c : cases) {
        // Built with all three resolutions, so the high item is there to be selected. The id and
        // the tape flag stay fixed, as they decide only the text of that item here.
        const VxOutputChoices choices = vx::OutputChoices(c.modes, three.size(), c.highSpeed, 0x4130, FALSE);
        const UINT selected = vx::OutputSelection(choices, c.flags, c.current, three);
        EXPECT_EQ(selected, c.selected) << c.what;
        // Starts from 0x48 and not from the case's own flags, so that both clearing a bit and
        // leaving it alone can be seen in the result.
        EXPECT_EQ(vx::ApplyOutputSelection(0x48, c.modes, selected), c.flagsAfter) << c.what;
        Res r;
        // ResolutionForOutputItem needs the high speed flag as well as the item: 5409 means 360 in
        // the high speed case, while 5402 without high speed means 180.
        ASSERT_TRUE(vx::ResolutionForOutputItem(selected, three, c.highSpeed, r)) << c.what;
        EXPECT_EQ(std::pair(r.x, r.y), std::pair(c.resolution.x, c.resolution.y)) << c.what;
    }
    // An empty list has no resolution to give. The function then returns FALSE and leaves the
    // caller's value as it was, which the odd starting value 1 makes visible.
    Res untouched{1, 1};
    EXPECT_FALSE(vx::ResolutionForOutputItem(5408, {}, FALSE, untouched));
    EXPECT_EQ(untouched.x, 1);
}

class LabelDialogOptions : public ::testing::Test {
protected:
    void SetUp() override
    {
        printtest::Prepare();
        // The document is a member of the fixture, so it must not delete itself when its last view
        // goes.
        doc.m_bAutoDelete = FALSE;
        CLayoutSheet& s = doc.GetActivePage()->m_sheet;
        printtest::FixedTape(s, 7200);
        CVXPrinterAccess::Name(printer, u"tape");
        // Leaves room for the copy counts that the tests put into the dialog, 7 and 5.
        CVXPrinterAccess::Media(printer).wMaxCopies = 100;
        // The current resolution starts as the first of the two entries, so choosing the high item
        // is a real change that Cancel has to undo.
        CVXPrinterAccess::Resolution(printer, 180, 180);
        CVXPrinterAccess::Resolutions(printer, {{180, 180}, {360, 360}});
        CVXPrinterAccess::AvailableModes(printer, kAll);
        // The sheet uses this very printer object. Changes the tests make to it later reach the
        // next dialog, and what a dialog sets can be read from it.
        s.SetPrinter(&printer);
        printtest::Prepare();
    }
    // The printer is declared after the document and so destroyed before it; without this the
    // sheet would be left pointing at a printer that is gone.
    void TearDown() override { doc.GetActivePage()->m_sheet.SetPrinter(nullptr); }
    CListBox* Options(CDialog& dlg) { return static_cast<CListBox*>(dlg.GetDlgItem(5144)); }
    CComboBox* Output(CDialog& dlg) { return static_cast<CComboBox*>(dlg.GetDlgItem(5143)); }
    // Looks a row up by its flag, since its position depends on which options the printer offers.
    // Returns -1 when the flag is not in the list.
    int Row(CDialog& dlg, DWORD flag)
    {
        CListBox* list = Options(dlg);
        for (int i = 0; i < list->GetCount(); ++i)
            if (DWORD(list->GetItemData(i)) == flag)
                return i;
        return -1;
    }
    // A click on a row of the options list.
    void Toggle(CDialog& dlg, DWORD flag)
    {
        CListBox* list = Options(dlg);
        const int row = Row(dlg, flag);
        // A failed assertion leaves only this helper, not the calling test; it keeps SetSel from
        // being called with -1, which would address the whole list.
        ASSERT_GE(row, 0) << std::hex << flag;
        // Selecting from code sends no notification. The row is therefore flipped first and the
        // change reported by hand, in the order of a real click, so the dialog can still put the
        // selection back.
        list->SetSel(row, list->GetSel(row) > 0 ? FALSE : TRUE);
        dlg.SendMessage(WM_COMMAND, WPARAM(MAKELONG(5144, LBN_SELCHANGE)), reinterpret_cast<LPARAM>(list->m_hWnd));
    }
    // Only a result above zero counts as checked, so an error code from the list reads as
    // unchecked.
    bool Checked(CDialog& dlg, DWORD flag) { return Options(dlg)->GetSel(Row(dlg, flag)) > 0; }

    static constexpr DWORD kAll = 1 | 2 | 4 | 8 | 0x200 | 0x400 | 0x10000 | 0x80000;
    // Declared first, so the private profile is in place before the document is built and stays
    // until the document and the printer are destroyed.
    ProfileScope profile;
    CVxDoc doc;
    CVXPrinter printer;
};

TEST_F(LabelDialogOptions, OutputComboChoosesTheResolutionAndCancelRestoresIt)
{
    CLayoutSheet& sheet = doc.GetActivePage()->m_sheet;
    printer.SetPrintModeFlags(8);
    // The same context serves the three dialogs below; they differ only in the state of the
    // printer at the moment they are created.
    CPrintContext context(&doc);
    {
        CPrintDlgLabel dlg(&doc, context);
        ASSERT_TRUE(dlg.Create(VX_IDD_PRINT_LABEL, nullptr));
        CComboBox* combo = Output(dlg);
        EXPECT_EQ(Items(combo), (std::vector<UINT>{5401, 5402, 5408}));
        EXPECT_TRUE(combo->IsWindowEnabled());
        CString text;
        combo->GetLBText(combo->GetCurSel(), text);
        EXPECT_EQ(printtest::Utf8(text), "Színes");
        // High resolution on tape of another series reads "(HG)".
        combo->GetLBText(2, text);
        EXPECT_EQ(printtest::Utf8(text), "Nagy felbontás (HG)");
        // Index 2 is the high item 5408 in the list checked above.
        combo->SetCurSel(2);
        // The high item is monochrome, so the colour flag 8 is already missing from the dialog's
        // flags although the printer started with it.
        EXPECT_EQ(dlg.GetPrintModeFlags() & 8, 0u);
        // The sheet takes the new resolution before OK is pressed. That is why Cancel has to
        // restore it and cannot simply leave things alone.
        EXPECT_EQ(sheet.GetPrinterResolution(), CSize(360, 360));
        dlg.OnCancel();
        EXPECT_EQ(sheet.GetPrinterResolution(), CSize(180, 180));
        EXPECT_EQ(printer.GetPrintModeFlags(), 8u);
        dlg.DestroyWindow();
    }
    // At the last resolution the high item is chosen; OK sets it with monochrome.
    CVXPrinterAccess::Resolution(printer, 360, 360);
    CPrintDlgLabel dlg(&doc, context);
    ASSERT_TRUE(dlg.Create(VX_IDD_PRINT_LABEL, nullptr));
    EXPECT_EQ(Output(dlg)->GetItemData(Output(dlg)->GetCurSel()), 5408u);
    // Index 1 is 5402, monochrome at the first resolution. OK therefore takes the printer from 360
    // back to 180 and clears flag 8, which the cancelled dialog had left set.
    Output(dlg)->SetCurSel(1);
    dlg.OnOK();
    EXPECT_EQ(sheet.GetPrinterResolution(), CSize(180, 180));
    EXPECT_EQ(printer.GetPrintModeFlags() & 8, 0u);
    dlg.DestroyWindow();
    // One item only: the combo takes no choice.
    CVXPrinterAccess::Resolutions(printer, {{180, 180}});
    // Mode 1 has no output row and a single resolution offers no high item, which leaves only the
    // standard item 5409.
    CVXPrinterAccess::AvailableModes(printer, 1);
    CPrintDlgLabel single(&doc, context);
    ASSERT_TRUE(single.Create(VX_IDD_PRINT_LABEL, nullptr));
    EXPECT_EQ(Items(Output(single)), (std::vector<UINT>{5409}));
    EXPECT_FALSE(Output(single)->IsWindowEnabled());
    single.DestroyWindow();
}

TEST_F(LabelDialogOptions, SpecialTapeDisablesTheCutOptionsAndKeepsTheirChecks)
{
    // Auto cut and half cut start checked, cut mark and chained unchecked, so kept checks and kept
    // gaps can both be observed.
    printer.SetPrintModeFlags(1 | 0x200);
    CPrintContext context(&doc);
    CPrintDlgLabel dlg(&doc, context);
    ASSERT_TRUE(dlg.Create(VX_IDD_PRINT_LABEL, nullptr));
    EXPECT_TRUE(dlg.IsOptionEnabled(1));
    Toggle(dlg, 0x80000);
    for (DWORD cut : {DWORD(1), DWORD(2), DWORD(0x200), DWORD(0x400)})
        EXPECT_FALSE(dlg.IsOptionEnabled(cut)) << std::hex << cut;
    // Mirroring has nothing to do with cutting and stays available.
    EXPECT_TRUE(dlg.IsOptionEnabled(4));
    // A click on a disabled row changes nothing; the others still take clicks.
    Toggle(dlg, 1);
    // Rows 1 and 2 start in opposite states, so this covers both directions: a disabled check
    // cannot be removed and a disabled gap cannot be filled.
    Toggle(dlg, 2);
    Toggle(dlg, 4);
    EXPECT_TRUE(Checked(dlg, 1));
    EXPECT_FALSE(Checked(dlg, 2));
    EXPECT_TRUE(Checked(dlg, 4));
    // Unchecked again, the cut options take clicks.
    Toggle(dlg, 0x80000);
    EXPECT_TRUE(dlg.IsOptionEnabled(1));
    // Auto cut kept its check while it was disabled, so this first click after enabling takes the
    // check away.
    Toggle(dlg, 1);
    EXPECT_FALSE(Checked(dlg, 1));
    dlg.DestroyWindow();
    // Opening with special tape chosen starts with the cut options disabled.
    printer.SetPrintModeFlags(0x80000 | 1);
    CPrintDlgLabel again(&doc, context);
    ASSERT_TRUE(again.Create(VX_IDD_PRINT_LABEL, nullptr));
    EXPECT_FALSE(again.IsOptionEnabled(1));
    again.DestroyWindow();
}

// The picture control's area of the dialog as the dialog draws it, on white.
QImage DrawnPicture(CPrintDlgLabel& dlg, BOOL* drawn)
{
    // The rectangle is in the dialog's own coordinates, in which the dialog also draws.
    const CRect at = dlg.OutputPictureRect();
    CDC screen;
    screen.CreateCompatibleDC(nullptr);
    CBitmap bitmap;
    // Reaches from the origin to the picture's far corner, not just the picture's size, so the
    // dialog can draw at its usual place without an offset; the margin is cut off at the end.
    bitmap.CreateBitmap(int(at.right), int(at.bottom), 1, 32, nullptr);
    CDC dc;
    dc.CreateCompatibleDC(&screen);
    CBitmap* old = dc.SelectObject(&bitmap);
    // A bitmap created without bits has undefined content, so it is filled before drawing;
    // otherwise areas the dialog leaves alone would differ from run to run.
    dc.PatBlt(0, 0, int(at.right), int(at.bottom), WHITENESS);
    *drawn = dlg.DrawOutputPicture(&dc);
    // The bitmap is taken out of the DC before its pixels are read and before both objects are
    // destroyed.
    dc.SelectObject(old);
    // Format_RGB32 carries no alpha, which lets the result be compared directly with the expected
    // picture in the same format.
    return bitmap.ToImage().convertToFormat(QImage::Format_RGB32).copy(at.left, at.top, at.Width(), at.Height());
}

// Cell n of a strip file of the source tree, enlarged to w x h by pixel centres.
QImage ExpectedPicture(const char* file, int n, int w, int h)
{
    const QImage strip = QImage(QString::fromUtf8(VxTestPath("VX_SOURCE_DIR")) + "/editor/resources/bitmaps/" + file)
                             .convertToFormat(QImage::Format_RGB32);
    QImage out(w, h, QImage::Format_RGB32);
    // The cells lie side by side in the strip, each as high as the strip itself, so cell n starts
    // at column n times the cell width.
    const int cw = VX_CUT_PICTURE_CELL, ch = strip.height();
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            out.setPixel(x, y, strip.pixel(n * cw + (2 * x + 1) * cw / (2 * w), (2 * y + 1) * ch / (2 * h)));
    return out;
}

TEST_F(LabelDialogOptions, CutPictureShowsHowTheCheckedOptionsCut)
{
    // Series '0', model 'F': pictures 4 none, 2 auto cut, 3 half cut, 1 both, 6 chained.
    CVXPrinterAccess::Media(printer).dwPrinterId = 0x4630;
    struct Case {
        const char* what;
        DWORD flags;
        int picture;
        // Mirroring changes the strip and not the number: auto cut is cell 2 in both files. A null
        // strip goes with picture 0, where nothing is compared.
        const char* strip;
    } cases[] = {
        {"no cut", 0, 4, "cutpictures.bmp"},
        {"auto cut", 1, 2, "cutpictures.bmp"},
        {"half cut", 0x200, 3, "cutpictures.bmp"},
        {"auto and half cut", 0x201, 1, "cutpictures.bmp"},
        {"chained", 0x401, 6, "cutpictures.bmp"},
        {"mirrored", 4 | 1, 2, "cutpictures_mirror.bmp"},
        // Special tape drops the cuts; this printer has no picture for it, nor for cut marks.
        {"special tape", 0x80000 | 1, 0, nullptr},
        {"cut mark", 2, 0, nullptr},
    };
    CPrintContext context(&doc);
    for (const auto& c : cases) {
        // Set before the dialog is created, because it takes its checks, and with them the first
        // picture, from the printer.
        printer.SetPrintModeFlags(c.flags);
        CPrintDlgLabel dlg(&doc, context);
        ASSERT_TRUE(dlg.Create(VX_IDD_PRINT_LABEL, nullptr)) << c.what;
        EXPECT_EQ(dlg.m_cutPicture, c.picture) << c.what;
        CWnd* control = dlg.GetDlgItem(5145);
        ASSERT_NE(control, nullptr);
        // The dialog is never shown here, so a visibility test would fail for the control in each
        // case. isHidden tells only whether the control itself was hidden.
        EXPECT_EQ(control->GetWidget()->isHidden(), c.picture == 0) << c.what;
        BOOL drawn = FALSE;
        const QImage shown = DrawnPicture(dlg, &drawn);
        // Drawing reports FALSE when there is no picture, so the result has to agree with the
        // hidden state of the control.
        EXPECT_EQ(drawn, c.picture != 0) << c.what;
        if (c.picture) {
            // The control's width, 100 pixels high.
            CRect control5145;
            control->GetWindowRect(&control5145);
            // The sizes are asserted first, so that a wrong size is reported as such and not as a
            // picture that differs.
            ASSERT_EQ(shown.width(), control5145.Width()) << c.what;
            ASSERT_EQ(shown.height(), 100) << c.what;
            EXPECT_TRUE(shown == ExpectedPicture(c.strip, c.picture, shown.width(), 100)) << c.what;
        }
        dlg.DestroyWindow();
    }
    // A click on an option changes the picture at once.
    printer.SetPrintModeFlags(0);
    CPrintDlgLabel dlg(&doc, context);
    ASSERT_TRUE(dlg.Create(VX_IDD_PRINT_LABEL, nullptr));
    Toggle(dlg, 1);
    EXPECT_EQ(dlg.m_cutPicture, 2);
    // Special tape drops the auto cut checked just before, and the picture goes from 2 to 0
    // although the check itself stays.
    Toggle(dlg, 0x80000);
    EXPECT_EQ(dlg.m_cutPicture, 0);
    EXPECT_TRUE(dlg.GetDlgItem(5145)->GetWidget()->isHidden());
    dlg.DestroyWindow();
    // Not on die-cut sheets of other media.
    doc.GetActivePage()->m_sheet.m_mediaKind = 2;
    CPrintDlgLabel sheet(&doc, context);
    ASSERT_TRUE(sheet.Create(VX_IDD_PRINT_LABEL, nullptr));
    EXPECT_EQ(sheet.m_cutPicture, 0);
    sheet.DestroyWindow();
}

TEST_F(LabelDialogOptions, CutHintFollowsTheFirstOption)
{
    // Has to be set before the dialog is created, as the hint window exists only for media with
    // this flag.
    CVXPrinterAccess::Media(printer).dwMediaFlags = VX_MEDIA_CUT_HINT;
    printer.SetPrintModeFlags(1);
    CPrintContext context(&doc);
    CPrintDlgLabel dlg(&doc, context);
    ASSERT_TRUE(dlg.Create(VX_IDD_PRINT_LABEL, nullptr));
    // A child counts as visible only while its parent is, so the visibility checks below need the
    // dialog on screen.
    dlg.ShowWindow(SW_SHOW);
    ASSERT_TRUE(dlg.m_hint.GetSafeHwnd());
    EXPECT_TRUE(dlg.m_hint.IsWindowVisible());
    CString text;
    dlg.m_hint.GetWindowText(text);
    CString want;
    vx::LoadString(want, VX_IDS_CUT_HINT);
    EXPECT_EQ(text, want);
    // Above the list, from two fifths of its width to its right edge, as high as the list.
    CRect list, hint;
    Options(dlg)->GetWindowRect(&list);
    dlg.m_hint.GetWindowRect(&hint);
    EXPECT_EQ(hint.bottom, list.top);
    EXPECT_EQ(hint.Height(), list.Height());
    // Multiplied before the division to keep the integer result exact: a list 200 wide puts the
    // left edge at 80, while 2 / 5 alone would be 0.
    EXPECT_EQ(hint.left, list.left + list.Width() * 2 / 5);
    EXPECT_EQ(hint.right, list.right);

    // The first option is auto cut: taking its check away hides the hint, setting it again shows
    // the hint.
    Toggle(dlg, 1);
    EXPECT_FALSE(dlg.m_hint.IsWindowVisible());
    Toggle(dlg, 1);
    EXPECT_TRUE(dlg.m_hint.IsWindowVisible());
    // The output combo's focus and a click on the dialog put it away.
    dlg.SendMessage(WM_COMMAND, WPARAM(MAKELONG(5143, CBN_SETFOCUS)), reinterpret_cast<LPARAM>(Output(dlg)->m_hWnd));
    EXPECT_FALSE(dlg.m_hint.IsWindowVisible());
    // A click on another option brings the hint back as long as auto cut is still checked.
    Toggle(dlg, 4);
    EXPECT_TRUE(dlg.m_hint.IsWindowVisible());
    dlg.SendMessage(WM_LBUTTONDOWN, 0, MAKELPARAM(2, 2));
    EXPECT_FALSE(dlg.m_hint.IsWindowVisible());
    dlg.DestroyWindow();

    // Without the media flag there is no hint.
    CVXPrinterAccess::Media(printer).dwMediaFlags = 0;
    CPrintDlgLabel plain(&doc, context);
    ASSERT_TRUE(plain.Create(VX_IDD_PRINT_LABEL, nullptr));
    EXPECT_FALSE(plain.m_hint.GetSafeHwnd());
    plain.DestroyWindow();
}

TEST_F(LabelDialogOptions, PrintBarGivesTheFlagsAndCopiesAndIsToldTheChoice)
{
    PrintBarFrame frame;
    // The bar's flags replace the printer's and are not added to them: with 1 on the printer and 4
    // | 0x10000 from the bar, option 1 must come up unchecked.
    frame.answers = {{VX_PBQ_PRINTMODE, 4 | 0x10000}, {VX_PBQ_COPIES, 7}};
    printer.SetPrintModeFlags(1);
    CPrintContext context(&doc);
    CPrintDlgLabel dlg(&doc, context);
    ASSERT_TRUE(dlg.Create(VX_IDD_PRINT_LABEL, nullptr));
    EXPECT_FALSE(Checked(dlg, 1));
    EXPECT_TRUE(Checked(dlg, 4));
    EXPECT_TRUE(Checked(dlg, 0x10000));
    EXPECT_EQ(dlg.GetDlgItemInt(5148), 7u);
    dlg.SetDlgItemInt(5148, 5);
    // Stored into a copy, so the original context can be used again for the second dialog.
    CPrintContext out = context;
    ASSERT_TRUE(dlg.StoreToContext(out));
    // The bar is told the print mode first and the copies second. The mode message carries 0 and
    // not the flags; the copies message carries the number typed, 5.
    EXPECT_EQ(frame.told, (std::vector<std::pair<WPARAM, LPARAM>>{{VX_PBQ_PRINTMODE, 0}, {VX_PBQ_COPIES, 5}}));
    dlg.DestroyWindow();

    // Without an answer the printer's flags and the context's copies are taken.
    frame.answers.clear();
    context.m_nCopies = 3;
    CPrintDlgLabel plain(&doc, context);
    ASSERT_TRUE(plain.Create(VX_IDD_PRINT_LABEL, nullptr));
    // This also shows that storing the first dialog to a context left flag 1 on the printer.
    EXPECT_TRUE(Checked(plain, 1));
    EXPECT_EQ(plain.GetDlgItemInt(5148), 3u);
    plain.DestroyWindow();
}

TEST_F(LabelDialogOptions, StampDialogTakesAndTellsTheTestPrintOutput)
{
    PrintBarFrame frame;
    doc.GetActivePage()->m_sheet.m_mediaKind = 10;
    // Switched on before the dialog is created, with the bar's answer ready as well, so the dialog
    // opens with both in place.
    vx::CurrentProfile().WriteProfileInt(u"Settings\\Print", u"TrialPrint", 1);
    frame.answers = {{VX_PBQ_STAMPKIND, 5193}};
    CPrintContext context(&doc);
    CPrintDlgStamp dlg(&doc, context);
    ASSERT_TRUE(dlg.Create(VX_IDD_PRINT_STAMP, nullptr));
    // The value exchanged with the bar is the id of the button itself: 5193 comes in, the button
    // 5193 is checked, and the same id goes back out.
    EXPECT_EQ(dlg.IsDlgButtonChecked(5193), 1u);
    CPrintContext out = context;
    ASSERT_TRUE(dlg.StoreToContext(out));
    // The stamp dialog reports just its output kind here, without a print mode or a number of
    // copies.
    EXPECT_EQ(frame.told, (std::vector<std::pair<WPARAM, LPARAM>>{{VX_PBQ_STAMPKIND, 5193}}));
    dlg.DestroyWindow();
    // The private profile has the same name in each test, so the entry is put back to 0 for those
    // that follow.
    vx::CurrentProfile().WriteProfileInt(u"Settings\\Print", u"TrialPrint", 0);
}

TEST_F(LabelDialogOptions, PreviewButtonIsOfferedOnlyWhereAPreviewCanStart)
{
    PrintBarFrame frame;
    struct Case {
        const char* what;
        int mode;
        bool preview;
        bool automation;
        // The button needs all three conditions at once; each of the last three rows breaks one of
        // them, and the preview row uses mode 1 besides.
        bool shown;
    } cases[] = {
        {"professional mode", 2, false, false, true},
        {"snap mode", 0, false, false, false},
        {"in the preview", 1, true, false, false},
        {"automation server", 2, false, true, false},
    };
    for (const auto& c : cases) {
        frame.mode = c.mode;
        frame.preview = c.preview;
        // This state belongs to the whole program, so it is set anew for each case and cleared
        // after the loop.
        vx::AppState().startedByAutomation = c.automation;
        CPrintContext context(&doc);
        CPrintDlgLabel dlg(&doc, context);
        ASSERT_TRUE(dlg.Create(VX_IDD_PRINT_LABEL, nullptr));
        dlg.ShowWindow(SW_SHOW);
        CWnd* button = dlg.GetDlgItem(5354);
        // The button has to be disabled as well as hidden, and both are checked separately because
        // neither follows from the other.
        EXPECT_EQ(button->IsWindowEnabled() != FALSE, c.shown) << c.what;
        EXPECT_EQ(button->IsWindowVisible() != FALSE, c.shown) << c.what;
        dlg.DestroyWindow();
    }
    vx::AppState().startedByAutomation = false;
}

TEST_F(LabelDialogOptions, PreviewButtonHandsThePreviewToTheLabelView)
{
    PrintBarFrame frame;
    // Attached to the same document, which is how the command sent by the dialog reaches it.
    NotingView view(&doc);
    printer.SetPrintModeFlags(1);
    CPrintContext context(&doc);
    CPrintDlgLabel dlg(&doc, context);
    ASSERT_TRUE(dlg.Create(VX_IDD_PRINT_LABEL, nullptr));
    // What the dialog put on the printer meanwhile is undone by the cancel.
    printer.SetPrintModeFlags(2);
    dlg.SendMessage(WM_COMMAND, WPARAM(MAKELONG(5354, BN_CLICKED)), reinterpret_cast<LPARAM>(dlg.GetDlgItem(5354)->m_hWnd));
    // Messages still in the queue are delivered before the view's commands are read.
    vx::PumpMessages();
    EXPECT_EQ(view.commands, std::vector<UINT>{57609});
    // The dialog was cancelled: the printer keeps the flags it had.
    EXPECT_EQ(printer.GetPrintModeFlags(), 1u);
    dlg.DestroyWindow();
}

// The driver's settings, answered by the test.
class PropertiesDialog : public CPrintDlgLabel {
public:
    using CPrintDlgLabel::CPrintDlgLabel;
    int RunDriverProperties(CLayoutSheet& copy) override
    {
        // Notes the flags before they are changed, so the test can tell what was handed over from
        // what came back.
        flagsGiven = copy.GetPrinter() ? copy.GetPrinter()->GetPrintModeFlags() : 0;
        // Only a confirmed dialog changes the copy; with answer 0 it goes back as it came.
        if (answer)
            copy.GetPrinter()->SetPrintModeFlags(driverFlags);
        return answer;
    }
    int answer = 1;
    DWORD driverFlags = 0;
    DWORD flagsGiven = 0;
};

TEST_F(LabelDialogOptions, PropertiesHandTheChosenFlagsOverAndReadThemBack)
{
    // It has no answers, so the dialog takes its flags from the printer.
    PrintBarFrame frame;
    CVXPrinterAccess::Media(printer).dwMediaFlags = VX_MEDIA_CUT_HINT;
    NotingView view(&doc);
    printer.SetPrintModeFlags(1);
    CPrintContext context(&doc);
    struct Case {
        int answer;
        std::vector<int> sheetMessages;
        bool autoCut;
        bool mirror;
    } cases[] = {
        {0, {}, true, true},  // cancelled: the dialog keeps its choice
        {1, {-1}, false, false},
    };
    for (const auto& c : cases) {
        view.sheetMessages.clear();
        // Resets the printer, so a case does not start from flags left by the one before.
        printer.SetPrintModeFlags(1);
        PropertiesDialog dlg(&doc, context);
        dlg.answer = c.answer;
        dlg.driverFlags = 2 | 0x10000;
        ASSERT_TRUE(dlg.Create(VX_IDD_PRINT_LABEL, nullptr));
        dlg.ShowWindow(SW_SHOW);
        // Besides adding 4 this click brings up the hint, since auto cut is checked; the
        // Properties button must then put it away.
        Toggle(dlg, 4);
        ASSERT_TRUE(dlg.m_hint.IsWindowVisible());
        dlg.SendMessage(WM_COMMAND, WPARAM(MAKELONG(5146, BN_CLICKED)), reinterpret_cast<LPARAM>(dlg.GetDlgItem(5146)->m_hWnd));
        EXPECT_FALSE(dlg.m_hint.IsWindowVisible()) << c.answer;
        // The driver saw what the dialog had chosen.
        EXPECT_EQ(dlg.flagsGiven, DWORD(1 | 4)) << c.answer;
        EXPECT_EQ(view.sheetMessages, c.sheetMessages) << c.answer;
        EXPECT_EQ(Checked(dlg, 1), c.autoCut) << c.answer;
        EXPECT_EQ(Checked(dlg, 4), c.mirror) << c.answer;
        if (c.answer) {
            EXPECT_TRUE(Checked(dlg, 2));
            EXPECT_TRUE(Checked(dlg, 0x10000));
        }
        dlg.DestroyWindow();
    }
}

// ---- the job ------------------------------------------------------------------------------

// A numbering object.
using CNumbered = printtest::NumberedObj;

// Counts pages and lets a test clear the job's continue flag.
class CountingTarget : public IVxPrintTarget {
public:
    // A memory DC is enough for a job that never reaches a device.
    CountingTarget() { dc.CreateCompatibleDC(nullptr); }
    CDC* DC() override { return &dc; }
    int StartDoc(LPCTSTR) override { return 1; }
    int StartPage(const RECT&, int) override { return 1; }
    // The comma operator counts the page and then returns 1, which reports success; returning the
    // count itself would tie the result to the number of pages.
    int EndPage() override { return ++pages, 1; }
    int EndDoc() override { return ended = true, 1; }
    int AbortDoc() override { return aborted = true, 1; }
    POINT PrintOrigin() override { return POINT{}; }
    BOOL IsRealPrinter() override { return FALSE; }
    void SetPieceLength(LONG, int, int) override {}
    CDC dc;
    int pages = 0;
    // Kept apart from aborted, because a job cut short by its continue flag must still end
    // normally.
    bool ended = false;
    bool aborted = false;
};

class Registrations : public CDocCommandServices {
public:
    Registrations() { vx::SetDocCommandServices(this); }
    // Takes the service out again, so that the library code is not left with a pointer to a
    // destroyed object.
    ~Registrations() override { vx::SetDocCommandServices(nullptr); }
    void RegisterInLabelLibrary(CVxDoc*) override { ++registered; }
    int registered = 0;
};

class PrintJobSteps : public ::testing::Test {
protected:
    void SetUp() override
    {
        printtest::Prepare();
        printtest::FixedTape(doc.GetActivePage()->m_sheet, 2000);
    }
    ProfileScope profile;
    CVeDoc doc;
};

TEST_F(PrintJobSteps, ClearedContinueFlagEndsTheCopiesOfThatStepOnly)
{
    // 3 copies of 2 numbering steps; the first copy of each step clears the flag.
    auto* numbered = new CNumbered;
    doc.AddObject(numbered, FALSE, 0);
    CPrintContext context(&doc);
    context.m_nCopies = 3;
    context.m_nNumberingCount = 2;
    // The numbers are put back after the run, so the values are collected while printing and not
    // read from the object afterwards.
    context.m_bRestoreNumbers = TRUE;
    CountingTarget target;
    CVxPrintJob job(&doc, context, target);
    // Keeps the job from opening its progress window in a test.
    job.m_showProgress = FALSE;
    std::vector<int> printed;
    // Step 0 prints its first copy and clears the flag, so copies 2 and 3 are skipped. Step 1 must
    // start with the flag raised again, or its value would be missing. Without the clearing there
    // would be 3 * 2 = 6 prints.
    job.m_onPrint = [&](CDC*, CPrintContext&) {
        printed.push_back(numbered->value);
        job.m_bContinuePrinting = FALSE;
    };
    // Run returns the number of prints made and not the number asked for.
    EXPECT_EQ(job.Run(), 2);
    EXPECT_EQ(printed, (std::vector<int>{0, 1}));
    EXPECT_TRUE(target.ended);
    EXPECT_FALSE(target.aborted);
}

TEST_F(PrintJobSteps, PrintRecordsTheDateButThePreviewDoesNot)
{
    for (BOOL preview : {TRUE, FALSE}) {
        // Clears the print date before each round, so that a date written in one cannot be read in
        // the other.
        doc.GetSummaryInfo()->SetFileTime(11, 0);
        CPrintContext context(&doc);
        CountingTarget target;
        CVxPrintJob job(&doc, context, target);
        job.m_showProgress = FALSE;
        job.m_preview = preview;
        job.m_onPrint = [](CDC*, CPrintContext&) {};
        ASSERT_EQ(job.Run(), 1);
        COleDateTime date;
        // The comparison with FALSE turns the BOOL into a bool, so it can be compared with the
        // negated preview flag.
        EXPECT_EQ(doc.GetSummaryInfo()->GetPrintDate(date) != FALSE, !preview) << preview;
    }
}

TEST_F(PrintJobSteps, FinishedPrintAsksToRegisterTheLabel)
{
    Registrations library;
    struct Case {
        const char* what;
        // 1 means that the question is asked, 2 that it is not. Answering No stores 0, while Yes
        // leaves the 1 for the next print.
        int regStacker;
        bool ask;
        bool stop;
        bool automation;
        std::vector<int> answers;
        int boxes;
        int registered;
        int regStackerAfter;
    } cases[] = {
        {"yes registers", 1, true, false, false, {IDYES}, 1, 1, 1},
        {"no switches registration off", 1, true, false, false, {IDNO}, 1, 0, 0},
        {"off: no question", 2, true, false, false, {}, 0, 0, 2},
        {"a stopped job does not ask", 1, true, true, false, {}, 0, 0, 1},
        {"not when driven by automation", 1, true, false, true, {}, 0, 0, 1},
        {"a job that does not ask", 1, false, false, false, {}, 0, 0, 1},
    };
    for (const auto& c : cases) {
        vx::CurrentProfile().WriteProfileInt(u"Settings", u"RegStacker", c.regStacker);
        // Lifts a suppression left from before; with the question suppressed no box would be
        // counted.
        vx::SuppressMessage(VX_IDP_ASK_AUTO_REGISTER, FALSE);
        // The first call clears the script and the boxes recorded so far, the second installs this
        // case's answers.
        vx::ScriptMessageBoxes({}, false);
        vx::ScriptMessageBoxes(c.answers);
        vx::AppState().startedByAutomation = c.automation;
        library.registered = 0;
        CPrintContext context(&doc);
        CountingTarget target;
        CVxPrintJob job(&doc, context, target);
        job.m_showProgress = FALSE;
        job.m_askAutoRegister = c.ask;
        job.m_onPrint = [&](CDC*, CPrintContext&) {
            // The abort is raised from inside the printing, so the job has started normally and is
            // stopped on the way.
            if (c.stop)
                vx::PrintUserAbort() = TRUE;
        };
        job.Run();
        EXPECT_EQ(int(printtest::Boxes().size()), c.boxes) << c.what;
        EXPECT_EQ(library.registered, c.registered) << c.what;
        // The default of -1 is none of the expected values, so a missing entry cannot pass for a
        // stored one.
        EXPECT_EQ(vx::CurrentProfile().GetProfileIntW(u"Settings", u"RegStacker", -1), c.regStackerAfter) << c.what;
    }
    vx::AppState().startedByAutomation = false;
    vx::SuppressMessage(VX_IDP_ASK_AUTO_REGISTER, FALSE);
    vx::CurrentProfile().WriteProfileInt(u"Settings", u"RegStacker", 0);
}

// ---- the cut-line dialog ------------------------------------------------------------------

class CutlineDialog : public ::testing::Test {
protected:
    void SetUp() override
    {
        printtest::Prepare();
        // A continuous tape 10 inches long: cuts lie in [28, 7172], at least 28 apart.
        printtest::CutTape(doc.GetActivePage()->m_sheet);
        // The set is edited through the same document that the dialog is given.
        Cuts().SetDocument(&doc);
        // Whole points show exactly.
        unit = GetDisplayUnit(TRUE);
        // The tape has 720 units to the inch, so a point is 10 units and a position such as 3000
        // is shown as 300. The unit is shared by the whole program, which is why the old one is
        // saved first.
        SetDisplayUnit(VX_UNIT_POINT);
    }
    void TearDown() override { SetDisplayUnit(unit); }
    CCutline& Cuts() { return doc.GetActivePage()->m_cutlines; }
    static CListBox* List(CDialog& dlg) { return static_cast<CListBox*>(dlg.GetDlgItem(2819)); }
    static std::vector<int> Listed(CDialog& dlg)
    {
        std::vector<int> out;
        // The item data holds the position in sheet units, which spares the tests parsing the
        // formatted text.
        for (int i = 0; i < List(dlg)->GetCount(); ++i)
            out.push_back(int(List(dlg)->GetItemData(i)));
        return out;
    }
    static std::vector<int> Free(const CCutline& cuts)
    {
        std::vector<int> out;
        // Only the single cuts are kept here; the regular ones are described by m_interval alone.
        for (INT_PTR i = 0; i < cuts.m_positions.GetSize(); ++i)
            out.push_back(int(cuts.m_positions[i]));
        return out;
    }
    void Click(CDialog& dlg, int id)
    {
        dlg.SendMessage(WM_COMMAND, WPARAM(MAKELONG(id, BN_CLICKED)), reinterpret_cast<LPARAM>(dlg.GetDlgItem(id)->m_hWnd));
    }
    CVxDoc doc;
    int unit = VX_UNIT_MM;
};

TEST_F(CutlineDialog, OpensOnTheSetAndWritesItBackOnOk)
{
    // An interval other than zero means regular cuts, so the dialog opens with 2810 checked and
    // the spacing edit enabled.
    Cuts().m_interval = 1417;
    Cuts().m_positions.Add(2000);
    Cuts().m_positions.Add(4000);
    CCutlineDlg dlg(&doc, &Cuts());
    ASSERT_TRUE(dlg.Create(VX_IDD_CUTLINE, nullptr));
    EXPECT_EQ(dlg.m_low, 28);
    EXPECT_EQ(dlg.m_high, 7172);
    // The used tape but at most six tape widths.
    EXPECT_EQ(dlg.m_defaultPosition, 6 * 680);
    EXPECT_EQ(dlg.IsDlgButtonChecked(2810), 1u);
    EXPECT_TRUE(dlg.GetDlgItem(2812)->IsWindowEnabled());
    EXPECT_EQ(dlg.m_spacing, 1417);
    EXPECT_EQ(Listed(dlg), (std::vector<int>{2000, 4000}));
    // Nothing is selected on opening, so Delete is off, while the button that empties the list
    // needs only a filled list.
    EXPECT_FALSE(dlg.GetDlgItem(2820)->IsWindowEnabled());
    EXPECT_TRUE(dlg.GetDlgItem(2821)->IsWindowEnabled());

    // Positions are refused outside the range or closer than 28 to a listed one; the others
    // go in order and are selected.
    struct Case {
        // 2010 and 3990 lie 10 units from a listed cut, less than the required 28, while 3000 and
        // 5000 are 1000 away from the nearest one. The list carries over from row to row.
        int position;
        bool taken;
        std::vector<int> listed;
    } cases[] = {
        {3000, true, {2000, 3000, 4000}},
        {2010, false, {2000, 3000, 4000}},
        {3990, false, {2000, 3000, 4000}},
        {20, false, {2000, 3000, 4000}},   // raised to the low end, which is outside
        {7180, false, {2000, 3000, 4000}}, // lowered to the high end
        {5000, true, {2000, 3000, 4000, 5000}},
    };
    for (const auto& c : cases) {
        vx::ScriptMessageBoxes({}, false);
        vx::ScriptMessageBoxes({});
        // Formatted by the dialog's own unit, so the text is read back in the form the dialog
        // itself would have written.
        dlg.SetDlgItemText(2816, dlg.m_unit.Format(c.position, TRUE, FALSE));
        EXPECT_EQ(dlg.AddPosition() != FALSE, c.taken) << c.position;
        EXPECT_EQ(Listed(dlg), c.listed) << c.position;
        // Each refusal shows exactly one message; an accepted position shows none.
        EXPECT_EQ(printtest::Boxes().size(), c.taken ? 0u : 1u) << c.position;
    }
    // The last one added is the selection: Delete takes it away.
    EXPECT_TRUE(dlg.GetDlgItem(2820)->IsWindowEnabled());
    EXPECT_EQ(dlg.m_position, 5000);
    Click(dlg, 2820);
    EXPECT_EQ(Listed(dlg), (std::vector<int>{2000, 3000, 4000}));
    dlg.OnOK();
    EXPECT_EQ(Cuts().m_interval, 1417);
    EXPECT_EQ(Free(Cuts()), (std::vector<int>{2000, 3000, 4000}));
    dlg.DestroyWindow();
}

TEST_F(CutlineDialog, WithoutRegularCutsTheSpacingStartsAtAnInch)
{
    Cuts().m_positions.Add(2000);
    CCutlineDlg dlg(&doc, &Cuts());
    ASSERT_TRUE(dlg.Create(VX_IDD_CUTLINE, nullptr));
    EXPECT_EQ(dlg.IsDlgButtonChecked(2810), 0u);
    EXPECT_FALSE(dlg.GetDlgItem(2812)->IsWindowEnabled());
    // The spacing has a usable start value even though the edit is still disabled, ready for when
    // regular cuts are turned on.
    EXPECT_EQ(dlg.m_spacing, 720);
    Click(dlg, 2821);
    EXPECT_TRUE(Listed(dlg).empty());
    EXPECT_FALSE(dlg.GetDlgItem(2821)->IsWindowEnabled());
    // An empty list puts the position at half the default.
    EXPECT_EQ(dlg.m_position, 6 * 680 / 2);
    // The up-downs step by a quarter point in points, and the edits follow.
    for (auto [spin, edit] : {std::pair{2813, 2812}, std::pair{2817, 2816}}) {
        NMUPDOWN ud{};
        ud.hdr.hwndFrom = dlg.GetDlgItem(spin)->m_hWnd;
        ud.hdr.idFrom = UINT_PTR(spin);
        ud.hdr.code = UDN_DELTAPOS;
        ud.iDelta = 1;
        // Starts from 720 for the spacing and from 2040 for the position. The message goes
        // straight to the dialog, so the spacing is stepped although its edit is disabled.
        const int before = spin == 2813 ? dlg.m_spacing : dlg.m_position;
        dlg.SendMessage(WM_NOTIFY, WPARAM(spin), reinterpret_cast<LPARAM>(&ud));
        const int after = spin == 2813 ? dlg.m_spacing : dlg.m_position;
        int delta = 1;
        // The expected value comes from the same unit object and the same limits; the check that
        // follows makes sure the step really went upwards.
        EXPECT_EQ(after, dlg.m_unit.StepSpinValue(before, delta, 28, 7172)) << spin;
        EXPECT_GT(after, before) << spin;
        CString text;
        dlg.GetDlgItemText(edit, text);
        EXPECT_EQ(text, dlg.m_unit.Format(after, TRUE, FALSE)) << spin;
    }
    // A spacing typed below the minimum distance is raised to it; the check turns it on.
    dlg.CheckDlgButton(2810, 1);
    // Setting the check from code sends no click, so the click is sent afterwards; only then does
    // the dialog enable the spacing edit.
    Click(dlg, 2810);
    EXPECT_TRUE(dlg.GetDlgItem(2812)->IsWindowEnabled());
    dlg.SetDlgItemText(2812, dlg.m_unit.Format(10, TRUE, FALSE));
    dlg.OnOK();
    // 10 is below the minimum distance of 28, and OK stores the raised value without refusing the
    // input.
    EXPECT_EQ(Cuts().m_interval, 28);
    EXPECT_TRUE(Free(Cuts()).empty());
    dlg.DestroyWindow();
}

} // namespace

TEST_F(CutlineDialog, CommandsAddAndRemoveAFreeCutAtTheContextMenuPoint)
{
    // The document is a fixture member and must outlive the view declared next.
    doc.m_bAutoDelete = FALSE;
    viewtest::WindowedView view(&doc);
    // The commands take their point from this view, so it is made the active one.
    view.m_bActive = TRUE;
    struct Probe : CCmdUI {
        // Starts as TRUE, so a command whose handler never calls Enable counts as enabled.
        BOOL enabled = TRUE;
        void Enable(BOOL on) override { enabled = on; }
    };
    const auto enabled = [&](UINT id) {
        Probe p;
        p.m_nID = id;
        // Asks the document as a menu would before opening; the probe stands in for the menu item
        // and keeps the answer.
        doc.OnCmdMsg(id, CN_UPDATE_COMMAND_UI, &p, nullptr);
        return p.enabled != FALSE;
    };
    // Both coordinates are equal, so the cut lies at 3000 whichever way the tape runs.
    view.m_contextPoint = CPoint(3000, 3000);
    EXPECT_TRUE(enabled(VX_ID_CUTLINE_SETTINGS));
    EXPECT_TRUE(enabled(VX_ID_CUTLINE_ADD));
    // Nothing to take away under the point yet.
    EXPECT_FALSE(enabled(VX_ID_CUTLINE_REMOVE));

    // Cleared first, so the flag seen after the command can only come from the command.
    doc.SetModifiedFlag(FALSE);
    EXPECT_TRUE(doc.OnCmdMsg(VX_ID_CUTLINE_ADD, CN_COMMAND, nullptr, nullptr));
    EXPECT_EQ(Free(Cuts()), (std::vector<int>{3000}));
    EXPECT_TRUE(doc.IsModified());
    EXPECT_TRUE(enabled(VX_ID_CUTLINE_REMOVE));

    // A second one too close is refused with the message, and nothing changes.
    vx::ScriptMessageBoxes({}, false);
    vx::ScriptMessageBoxes({});
    view.m_contextPoint = CPoint(3010, 3010);
    doc.SetModifiedFlag(FALSE);
    // The command counts as handled although it adds nothing; 3010 is only 10 units from the cut
    // at 3000.
    EXPECT_TRUE(doc.OnCmdMsg(VX_ID_CUTLINE_ADD, CN_COMMAND, nullptr, nullptr));
    EXPECT_EQ(Free(Cuts()), (std::vector<int>{3000}));
    EXPECT_FALSE(doc.IsModified());
    EXPECT_EQ(printtest::Boxes().size(), 1u);

    // The point is still 3010, yet the cut at 3000 is removed: it need not be hit exactly.
    EXPECT_TRUE(doc.OnCmdMsg(VX_ID_CUTLINE_REMOVE, CN_COMMAND, nullptr, nullptr));
    EXPECT_TRUE(Free(Cuts()).empty());
    EXPECT_TRUE(doc.IsModified());

    // A page without cuts offers none of the commands.
    doc.GetActivePage()->m_sheet.m_options = 0x08;
    EXPECT_FALSE(enabled(VX_ID_CUTLINE_SETTINGS));
    EXPECT_FALSE(enabled(VX_ID_CUTLINE_ADD));
}
