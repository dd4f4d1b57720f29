/*
 * Checks how label files become miniatures, from finding them in a folder to showing a page in a
 * dialog. The folder test needs only file names, the fitting test only the mapping left in a
 * device context, and the thumbnail test a real label saved to disk and drawn back from it. The
 * last test puts a layout view in place of a dialog control and sends it mouse messages, whose
 * results come back as notifications recorded by the dialog. Tests that draw start the application
 * first, and those that build documents also prepare the document environment.
 */
#include "docenv.h"
#include "vx/base/fsutil.h"
#include "vx/document/layoutsheet.h"
#include "vx/document/render.h"
#include "vx/document/thumb.h"
#include "vx/document/thumbview.h"
#include "vx/document/vedoc.h"
#include "vx/document/vxdoc.h"
#include "vx/gdi/dc.h"
#include "vx/testing/testapp.h"
#include "vx/testing/testsupport.h"
#include "vx/ui/dlg.h"

#include <gtest/gtest.h>

#include <QtGui/QColor>
#include <QtGui/QImage>
#include <QtWidgets/QWidget>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

// The temporary stream closes at the end of the statement, so the file is on disk when this
// returns. Its single byte is no label, which is enough where only names count and also serves as
// the junk file below.
void Touch(const std::string& path)
{
    std::ofstream(path) << "x";
}

TEST(Thumb, LabelFilesOfAFolderByMode)
{
    vx::test::TempDir dir;
    Touch(dir.path() + "/b.lbx");
    Touch(dir.path() + "/B.lbl");
    Touch(dir.path() + "/a.MBL");
    Touch(dir.path() + "/c.lbp");
    Touch(dir.path() + "/notes.txt");
    // A directory with a label's extension must not be counted; neither must notes.txt.
    std::filesystem::create_directories(dir.path() + "/folder.lbx");
    const std::u16string folder = vx::WidePath(dir.path());
    struct Case {
        int mode;
        int count;
        const char* first;
    };
    // Of the four matching files, b.lbx, B.lbl and a.MBL make up the count of 3, so the extension
    // is matched without regard to case. Adding the objects mode brings in c.lbp for 4. B.lbl
    // comes first because an upper-case B sorts before a lower-case a. Mode 0 selects nothing and
    // yields an empty path.
    const Case cases[] = {
        {VX_THUMB_STYLES, 3, "/B.lbl"},
        {VX_THUMB_LABELS, 3, "/B.lbl"},
        {VX_THUMB_OBJECTS, 1, "/c.lbp"},
        {VX_THUMB_OBJECTS | VX_THUMB_LABELS, 4, "/B.lbl"},
        {0, 0, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mode);
        EXPECT_EQ(CountLabelFiles(folder.c_str(), c.mode), c.count);
        const CString first = FindFirstLabelFile(folder.c_str(), c.mode);
        if (c.first)
            EXPECT_EQ(std::u16string(first.GetString()), vx::WidePath(dir.path() + c.first));
        else
            EXPECT_TRUE(first.IsEmpty());
    }
    // The first label sorts by the full path, case-sensitive.
    vx::test::TempDir other;
    // Created in reverse order, so the order of creation cannot pass for sorting.
    Touch(other.path() + "/b.lbx");
    Touch(other.path() + "/a.lbl");
    EXPECT_EQ(std::u16string(FindFirstLabelFile(vx::WidePath(other.path()).c_str(), 2).GetString()),
              vx::WidePath(other.path() + "/a.lbl"));
    // A folder that does not exist counts as empty.
    EXPECT_EQ(CountLabelFiles(vx::WidePath(dir.path() + "/missing").c_str(), 2), 0);
}

TEST(Thumb, FitSheetIntoCell)
{
    vx::EnsureTestApplication();
    struct Case {
        const char* what;
        RECT sheet;
        RECT cell;
        // Where the sheet's corners land, in pixels.
        RECT expected;
    };
    // The wide sheet scales to 98 x 49; the 49 rows left over are halved to 24, giving 24 to 73.
    // The tall sheet scales to 37 x 74; (98 - 37) / 2 gives a left edge of 30 and a right edge of
    // 67.
    const Case cases[] = {
        // Small cells keep their full size: no border, no caption band.
        {"30 x 30 cell", {0, 0, 720, 720}, {0, 0, 30, 30}, {0, 0, 30, 30}},
        // A wide sheet fills the width (98 of 100 after the border); no caption band.
        {"wide sheet", {0, 0, 1440, 720}, {0, 0, 100, 100}, {0, 24, 98, 73}},
        // A tall sheet gets a caption band of 24 under it and sits 12 lower: 98 x 74 left.
        {"tall sheet", {0, 0, 720, 1440}, {0, 0, 100, 100}, {30, 12, 67, 86}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        QImage image(200, 200, QImage::Format_RGB32);
        CDC dc;
        ASSERT_TRUE(dc.AttachImage(&image));
        FitSheetIntoCell(&dc, c.sheet, c.cell);
        // Nothing is drawn: converting the sheet's logical corners in place reveals the mapping
        // that the call left in the DC.
        POINT corners[2] = {{c.sheet.left, c.sheet.top}, {c.sheet.right, c.sheet.bottom}};
        dc.LPtoDP(corners, 2);
        EXPECT_EQ(corners[0].x, c.expected.left);
        EXPECT_EQ(corners[0].y, c.expected.top);
        EXPECT_EQ(corners[1].x, c.expected.right);
        EXPECT_EQ(corners[1].y, c.expected.bottom);
    }
}

TEST(Thumb, DrawsALabelFilesPage)
{
    vx::EnsureTestApplication();
    doctest::Prepare();
    vx::test::TempDir dir;
    const std::u16string path = vx::WidePath(dir.path() + "/thumb.lbx");
    {
        // This document is gone before the thumbnail is drawn, so the picture can come only from
        // the saved file.
        CVeDoc label;
        // The document lives on the stack and must not delete itself on closing.
        label.m_bAutoDelete = FALSE;
        ASSERT_TRUE(label.OnNewDocument());
        auto* box = new CVxObj(RECT{100, 100, 600, 400});
        box->m_logBrush.lbStyle = BS_SOLID;
        box->m_logBrush.lbColor = RGB(0, 0, 255);
        label.AddObject(box, FALSE, 0);
        ASSERT_TRUE(label.OnSaveDocument(path.c_str()));
    }
    const QRgb grey = qRgb(128, 128, 128);
    QImage image(120, 90, QImage::Format_RGB32);
    image.fill(grey);
    CString paper;
    {
        // The inner scope ends the DC before the pixels are counted.
        CDC dc;
        ASSERT_TRUE(dc.AttachImage(&image));
        ASSERT_TRUE(DrawLabelFileThumbnail(path.c_str(), &paper, &dc, RECT{0, 0, 120, 90}, VX_THUMB_LABELS));
    }
    // The page was drawn: the cell is no longer one colour and shows white paper.
    int paperPixels = 0, changed = 0;
    // White pixels count in both totals, since white also differs from the grey. The limits are
    // low against the cell's 10800 pixels because the exact numbers depend on scaling.
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            const QRgb p = image.pixel(x, y) & 0xFFFFFF;
            paperPixels += p == 0xFFFFFF;
            changed += p != (grey & 0xFFFFFF);
        }
    EXPECT_GT(paperPixels, 100);
    EXPECT_GT(changed, 200);
    // The label's paper was never changed, so its description equals that of a default sheet.
    EXPECT_EQ(paper, CLayoutSheet().GetPaperDescription());

    // A file that is not a label draws nothing.
    const std::string junk = dir.path() + "/junk.lbx";
    Touch(junk);
    QImage untouched(50, 50, QImage::Format_RGB32);
    untouched.fill(grey);
    CDC dc;
    ASSERT_TRUE(dc.AttachImage(&untouched));
    EXPECT_FALSE(DrawLabelFileThumbnail(vx::WidePath(junk).c_str(), &paper, &dc, RECT{0, 0, 50, 50}, 1));
    // No mask is needed here, as an RGB32 image reads back opaque and qRgb sets the same alpha.
    EXPECT_EQ(untouched.pixel(25, 25), grey);
}

// A dialog with a placeholder where the miniature goes, recording its notifications.
class CPreviewDlg : public CDialog {
public:
    static vx::DialogTemplate Template()
    {
        vx::DialogTemplate t;
        t.cx = 200;
        t.cy = 120;
        t.style = WS_POPUP | WS_CAPTION | DS_SETFONT;
        // The control is wider than it is high, so the square test below can tell which side was
        // taken.
        t.controls.push_back({u"Static", 3100, u"", 7, 7, 120, 90, SS_LEFT | WS_CHILD | WS_VISIBLE | WS_BORDER, 0});
        t.controls.push_back({u"Button", IDOK, u"OK", 140, 7, 50, 14, BS_DEFPUSHBUTTON | WS_CHILD | WS_VISIBLE, 0});
        return t;
    }
    CPreviewDlg() : CDialog(Template()) {}
    // The structure is copied because the sender's pointer need not outlive the message. The cast
    // holds only for notifications from a layout view, so a control sending another structure must
    // not be added to this dialog without checking the code first.
    LRESULT WindowProc(UINT message, WPARAM w, LPARAM l) override
    {
        if (message == WM_NOTIFY) {
            const auto* note = reinterpret_cast<const NMLAYOUTVIEW*>(l);
            notes.push_back(*note);
            return 0;
        }
        return CDialog::WindowProc(message, w, l);
    }
    std::vector<NMLAYOUTVIEW> notes;
};

TEST(Thumb, LayoutViewTakesThePlaceholderAndReportsClicks)
{
    vx::EnsureTestApplication();
    doctest::Prepare();
    CVxDoc doc;
    doc.m_bAutoDelete = FALSE;
    CVxObj* box = new CVxObj(RECT{0, 0, 400, 400});
    doc.AddObject(box, FALSE, 0);

    CPreviewDlg dlg;
    ASSERT_TRUE(dlg.CreateIndirect(CPreviewDlg::Template()));
    CRect placeholder;
    // Read before the view takes over the control's id, after which the same lookup answers the
    // view.
    dlg.GetDlgItem(3100)->GetWindowRect(&placeholder);
    CLayoutView view;
    // An id the dialog lacks fails without spoiling the view, which is created successfully right
    // after.
    EXPECT_FALSE(view.CreateFromDlgItem(&dlg, 3999, VX_LAYOUTVIEW_SQUARE));
    ASSERT_TRUE(view.CreateFromDlgItem(&dlg, 3100, VX_LAYOUTVIEW_SQUARE));
    EXPECT_EQ(dlg.GetDlgItem(3100), &view);
    CRect r;
    view.GetWindowRect(&r);
    // Square and even: the smaller side plus one, made even.
    int side = std::min(placeholder.Width(), placeholder.Height()) + 1;
    // An even smaller side stays as it is and an odd one grows by one: 150 gives 151, then 150;
    // 151 gives 152.
    side -= side & 1;
    EXPECT_EQ(r.Width(), side);
    EXPECT_EQ(r.Height(), side);
    EXPECT_EQ(r.TopLeft(), placeholder.TopLeft());

    view.m_document = &doc;
    view.m_highlight = TRUE;
    // Where the box's centre lands on the screen.
    QImage probe(r.Width(), r.Height(), QImage::Format_RGB32);
    // A DC on an image of the view's size gets the view's own mapping, which turns document points
    // into client pixels for the mouse messages.
    CDC dc;
    ASSERT_TRUE(dc.AttachImage(&probe));
    view.PrepareDC(&dc);
    POINT centre{200, 200};
    dc.LPtoDP(&centre, 1);
    // Still in document units, to the right of the box's edge at 400; it is converted before the
    // second click.
    POINT outside{700, 300};
    view.SendMessage(WM_LBUTTONDOWN, 0, MAKELPARAM(centre.x, centre.y));
    ASSERT_EQ(dlg.notes.size(), 1u);
    EXPECT_EQ(dlg.notes[0].hdr.code, UINT(VX_LVN_CLICK));
    EXPECT_EQ(dlg.notes[0].hdr.idFrom, UINT_PTR(3100));
    EXPECT_EQ(dlg.notes[0].object, box);
    // The click went through whole pixels, so the point returns only roughly.
    EXPECT_NEAR(dlg.notes[0].point.x, 200, 20);
    EXPECT_EQ(view.m_object, box);

    // The page is drawn: white paper on the work area.
    view.ShowWindow(SW_SHOW);
    dlg.ShowWindow(SW_SHOW);
    const QImage shot = view.GetWidget()->grab().toImage();
    ASSERT_FALSE(shot.isNull());
    // The sampled pixel is the centre of the highlighted box, so the highlight must leave its
    // inside white.
    EXPECT_EQ(QColor(shot.pixel(centre.x, centre.y)), QColor(255, 255, 255));
    EXPECT_NE(QColor(shot.pixel(1, 1)), QColor(255, 255, 255));

    // A click outside every object clears the highlight and still tells the parent.
    dc.LPtoDP(&outside, 1);
    view.SendMessage(WM_LBUTTONDOWN, 0, MAKELPARAM(outside.x, outside.y));
    ASSERT_EQ(dlg.notes.size(), 2u);
    EXPECT_EQ(dlg.notes[1].object, nullptr);
    EXPECT_EQ(view.m_object, nullptr);
    view.SendMessage(WM_LBUTTONDBLCLK, 0, MAKELPARAM(centre.x, centre.y));
    ASSERT_EQ(dlg.notes.size(), 3u);
    EXPECT_EQ(dlg.notes[2].hdr.code, UINT(VX_LVN_DBLCLK));
    // The child window goes before its parent.
    view.DestroyWindow();
    dlg.DestroyWindow();
}

} // namespace
