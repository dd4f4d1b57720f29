/*
 * Takes a dialog whose template lies in a resource library through its life: building, exchanging
 * data, refusing bad input, ending and painting. The fixture loads the library and makes it
 * current first, since the dialogs know their template just by number. Members reach the controls
 * when OnInitDialog runs and come back with UpdateData(TRUE), so tests set them before Create or
 * DoModal. Message boxes are answered from a script, set before the call that raises one. Modal
 * tests end themselves from OnInitDialog, because DoModal returns only when the dialog has ended.
 */
#include "vx/testing/testpaths.h"
#include "vx/ui/dlg.h"

#include "vx/gdi/dc.h"
#include "vx/testing/testapp.h"
#include "vx/ui/msgbox.h"
#include "vx/ui/res.h"

#include <QtGui/QColor>
#include <QtGui/QFontMetrics>
#include <QtGui/QImage>
#include <QtWidgets/QCheckBox>
#include <QtWidgets/QLineEdit>
#include <QtTest/QTest>

#include <gtest/gtest.h>

namespace {

// These numbers must match the template inside the library, which is where the layout and the
// texts come from.
constexpr UINT IDD_SAMPLE = 199;
constexpr int IDC_NAME = 1000;
constexpr int IDC_COPIES = 1001;
constexpr int IDC_PREVIEW = 1002;

class SampleDlg : public CDialog {
public:
    SampleDlg() : CDialog(IDD_SAMPLE) {}
    CString m_name;
    int m_copies = 1;
    int m_preview = BST_UNCHECKED;
    // A message posted from OnInitDialog (0: none).
    UINT m_postAtInit = 0;
    WPARAM m_postParam = 0;

protected:
    // Each DDV follows the DDX of its own control, because a failed check puts the focus on the
    // control exchanged last. The order also decides what is stored on failure: with bad copies
    // the name has already been taken.
    void DoDataExchange(CDataExchange* pDX) override
    {
        DDX_Text(pDX, IDC_NAME, m_name);
        DDV_MaxChars(pDX, m_name, 20);
        DDX_Text(pDX, IDC_COPIES, m_copies);
        DDV_MinMaxInt(pDX, m_copies, 1, 999);
        DDX_Check(pDX, IDC_PREVIEW, m_preview);
    }
    // The base call comes first, as it loads the members into the controls. The message is posted
    // and not sent, so it waits in the queue until the modal loop of DoModal runs.
    BOOL OnInitDialog() override
    {
        CDialog::OnInitDialog();
        if (m_postAtInit)
            PostMessage(m_postAtInit, m_postParam, 0);
        return TRUE;
    }
};

class DlgSample : public ::testing::Test {
protected:
    void SetUp() override
    {
        vx::EnsureTestApplication();
        std::string path = VxTestPath("VX_PROGRAM_FOLDER");
        path.append("/libVxUiPack.so");
        lib_ = vx::ResourceLibrary::Load(path);
        ASSERT_NE(lib_, nullptr);
        vx::SetResourceLibrary(lib_);
    }
    void TearDown() override
    {
        // The script and the current library outlive the fixture, so both are reset here;
        // otherwise the next test would inherit them.
        vx::ScriptMessageBoxes({}, false);
        vx::SetResourceLibrary(nullptr);
    }
    static CString Text(CDialog& d, int id)
    {
        CString s;
        d.GetDlgItemText(id, s);
        return s;
    }
    std::shared_ptr<vx::ResourceLibrary> lib_;
};

TEST_F(DlgSample, BuildsTheTemplateControlsInDialogUnits)
{
    SampleDlg dlg;
    ASSERT_TRUE(dlg.Create(IDD_SAMPLE));
    EXPECT_EQ(dlg.GetWidget()->windowTitle(), QStringLiteral("Minta"));
    QFontMetrics fm(dlg.GetWidget()->font());
    // The width of 52 letters divided by 26 is twice the average, and + 1 before the halving
    // rounds: 364 pixels give 14 and then 7, 390 give 15 and then 8.
    int avg = (fm.horizontalAdvance(QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz")) / 26 + 1) / 2;
    EXPECT_EQ(dlg.GetBaseUnits().cx, avg);
    EXPECT_EQ(dlg.GetBaseUnits().cy, fm.height());
    // MulDiv rounds to the nearest: 186 units at an average width of 7 are 325.5, so 326 pixels.
    EXPECT_EQ(dlg.GetWidget()->width(), MulDiv(186, avg, 4));
    EXPECT_EQ(dlg.GetWidget()->height(), MulDiv(78, fm.height(), 8));

    CWnd* name = dlg.GetDlgItem(IDC_NAME);
    ASSERT_NE(dynamic_cast<CEdit*>(name), nullptr);
    // The edges are converted, and the size is their difference. At an average width of 7 the
    // edges 50 and 179 become 88 and 313, so 225 pixels, where the 129 units converted alone would
    // give 226.
    EXPECT_EQ(name->GetWidget()->geometry(),
              QRect(MulDiv(50, avg, 4), MulDiv(7, fm.height(), 8), MulDiv(179, avg, 4) - MulDiv(50, avg, 4),
                    MulDiv(21, fm.height(), 8) - MulDiv(7, fm.height(), 8)));
    EXPECT_NE(dynamic_cast<CButton*>(dlg.GetDlgItem(IDC_PREVIEW)), nullptr);
    EXPECT_NE(qobject_cast<QCheckBox*>(dlg.GetDlgItem(IDC_PREVIEW)->GetWidget()), nullptr);
    EXPECT_EQ(Text(dlg, IDCANCEL), CString(u"Mégse"));
    dlg.DestroyWindow();
}

TEST_F(DlgSample, MissingTemplateFails)
{
    CDialog dlg(4711);
    EXPECT_EQ(dlg.DoModal(), -1);
    EXPECT_FALSE(dlg.Create(4711));
}

TEST_F(DlgSample, ExchangesDataBothWays)
{
    SampleDlg dlg;
    dlg.m_name = u"Címke";
    dlg.m_copies = 12;
    dlg.m_preview = BST_CHECKED;
    ASSERT_TRUE(dlg.Create(IDD_SAMPLE));
    // OnInitDialog put the members into the controls.
    EXPECT_EQ(Text(dlg, IDC_NAME), CString(u"Címke"));
    EXPECT_EQ(Text(dlg, IDC_COPIES), CString(u"12"));
    EXPECT_EQ(dlg.IsDlgButtonChecked(IDC_PREVIEW), UINT(BST_CHECKED));
    // DDV_MaxChars limits the edit when loading.
    auto* nameEdit = qobject_cast<QLineEdit*>(dlg.GetDlgItem(IDC_NAME)->GetWidget());
    ASSERT_NE(nameEdit, nullptr);
    EXPECT_EQ(nameEdit->maxLength(), 20);

    // The user edits: typed text, a click on the check box.
    nameEdit->clear();
    QTest::keyClicks(nameEdit, QStringLiteral("Szamla"));
    auto* copies = qobject_cast<QLineEdit*>(dlg.GetDlgItem(IDC_COPIES)->GetWidget());
    copies->clear();
    QTest::keyClicks(copies, QStringLiteral("4x2")); // ES_NUMBER drops the letter
    EXPECT_EQ(Text(dlg, IDC_COPIES), CString(u"42"));
    qobject_cast<QCheckBox*>(dlg.GetDlgItem(IDC_PREVIEW)->GetWidget())->click();

    ASSERT_TRUE(dlg.UpdateData(TRUE));
    EXPECT_EQ(dlg.m_name, CString(u"Szamla"));
    EXPECT_EQ(dlg.m_copies, 42);
    EXPECT_EQ(dlg.m_preview, BST_UNCHECKED);
    dlg.DestroyWindow();
}

TEST_F(DlgSample, RefusesBadValuesWithAMessage)
{
    struct Case {
        const char16_t* copies;
        const char16_t* message;
        int member; // a parsed number is stored before the range check refuses it
    };
    const Case cases[] = {
        {u"abc", u"Please enter an integer.", 5},
        {u"", u"Please enter an integer.", 5},
        {u"99999999999", u"Please enter an integer.", 5},
        {u"0", u"Please enter an integer between 1 and 999.", 0},
        {u"1000", u"Please enter an integer between 1 and 999.", 1000},
    };
    for (const Case& c : cases) {
        // The length of the text marks the case: 3, 0, 11, 1 and 4 are all different.
        SCOPED_TRACE(testing::Message() << CString(c.copies).GetLength());
        SampleDlg dlg;
        // A valid value that no case uses, so finding 5 afterwards shows that nothing was stored.
        // The first three texts give no int, the third because it is too large; 0 and 1000 are
        // numbers and do get stored.
        dlg.m_copies = 5;
        ASSERT_TRUE(dlg.Create(IDD_SAMPLE));
        dlg.ShowWindow(SW_SHOW);
        dlg.GetWidget()->activateWindow();
        dlg.SetDlgItemText(IDC_NAME, u"X");
        dlg.SetDlgItemText(IDC_COPIES, c.copies);
        vx::ScriptMessageBoxes({IDOK});
        EXPECT_FALSE(dlg.UpdateData(TRUE));
        auto record = vx::MessageBoxRecord();
        ASSERT_EQ(record.size(), 1u);
        EXPECT_EQ(record[0].text, CString(c.message));
        EXPECT_EQ(record[0].type & MB_ICONMASK, MB_ICONEXCLAMATION);
        EXPECT_EQ(dlg.m_copies, c.member);
        // Members before the bad one were taken; the bad control has the focus, text selected.
        EXPECT_EQ(dlg.m_name, CString(u"X"));
        auto* edit = qobject_cast<QLineEdit*>(dlg.GetDlgItem(IDC_COPIES)->GetWidget());
        EXPECT_EQ(dlg.GetWidget()->focusWidget(), edit);
        EXPECT_EQ(edit->selectedText(), edit->text());
        vx::ScriptMessageBoxes({}, false);
        dlg.DestroyWindow();
    }
}

TEST_F(DlgSample, TooLongTextRefused)
{
    SampleDlg dlg;
    ASSERT_TRUE(dlg.Create(IDD_SAMPLE));
    // The edit's limit stops typing, not a text set by the program, so 21 characters arrive and it
    // is the check on reading back that refuses them.
    dlg.SetDlgItemText(IDC_NAME, u"123456789012345678901"); // 21 characters, set by the program
    vx::ScriptMessageBoxes({IDOK});
    EXPECT_FALSE(dlg.UpdateData(TRUE));
    ASSERT_EQ(vx::MessageBoxRecord().size(), 1u);
    EXPECT_EQ(vx::MessageBoxRecord()[0].text, CString(u"Please enter no more than 20 characters."));
    dlg.DestroyWindow();
}

TEST_F(DlgSample, DoModalEndsByPostedMessages)
{
    struct Case {
        UINT message;
        WPARAM wParam;
        INT_PTR result;
    };
    const Case cases[] = {
        {WM_COMMAND, IDOK, IDOK},
        {WM_COMMAND, IDCANCEL, IDCANCEL},
        {WM_CLOSE, 0, IDCANCEL},
    };
    for (const Case& c : cases) {
        SampleDlg dlg;
        dlg.m_name = u"A";
        dlg.m_copies = 3;
        dlg.m_postAtInit = c.message;
        dlg.m_postParam = c.wParam;
        // OnInitDialog has queued the message, so the dialog opens, handles it and returns without
        // input. Closing the window counts as Cancel.
        EXPECT_EQ(dlg.DoModal(), c.result);
        EXPECT_EQ(dlg.m_hWnd, nullptr);
        EXPECT_EQ(dlg.m_copies, 3);
    }
}

TEST_F(DlgSample, DoModalKeepsTheDialogOnRefusedOk)
{
    // IDOK with a bad number keeps the dialog open; the following IDCANCEL ends it.
    class BadDlg : public SampleDlg {
        BOOL OnInitDialog() override
        {
            SampleDlg::OnInitDialog();
            SetDlgItemText(IDC_COPIES, u"x");
            // Handled in the order posted. Had IDOK closed the dialog, DoModal would return IDOK
            // and not IDCANCEL.
            PostMessage(WM_COMMAND, IDOK, 0);
            PostMessage(WM_COMMAND, IDCANCEL, 0);
            return TRUE;
        }
    } dlg;
    vx::ScriptMessageBoxes({IDOK});
    EXPECT_EQ(dlg.DoModal(), IDCANCEL);
    EXPECT_EQ(vx::MessageBoxRecord().size(), 1u);
}

TEST_F(DlgSample, EndDialogValueAndKeys)
{
    class EndDlg : public SampleDlg {
        BOOL OnInitDialog() override
        {
            SampleDlg::OnInitDialog();
            EndDialog(77);
            return TRUE;
        }
    } ended;
    EXPECT_EQ(ended.DoModal(), 77);

    // Escape is Cancel, Return presses the default button.
    for (auto [key, result] : {std::pair{Qt::Key_Escape, IDCANCEL}, std::pair{Qt::Key_Return, IDOK}}) {
        SampleDlg dlg;
        ASSERT_TRUE(dlg.Create(IDD_SAMPLE));
        dlg.ShowWindow(SW_SHOW);
        // The key goes to the name edit, so it has to travel on from the child to the dialog.
        // result is just a label for a failure, as a modeless dialog returns no value.
        QTest::keyClick(dlg.GetDlgItem(IDC_NAME)->GetWidget(), key);
        // A modeless dialog hides on EndDialog.
        EXPECT_FALSE(dlg.IsWindowVisible()) << result;
        dlg.DestroyWindow();
    }
}

TEST_F(DlgSample, ItemHelpers)
{
    SampleDlg dlg;
    ASSERT_TRUE(dlg.Create(IDD_SAMPLE));
    struct Case {
        const char16_t* text;
        BOOL bSigned;
        BOOL ok;
        UINT value;
    };
    const Case cases[] = {
        {u"12", TRUE, TRUE, 12},         {u"  -5 ", TRUE, TRUE, UINT(-5)},   {u"-5", FALSE, FALSE, 0},
        {u"12a", TRUE, FALSE, 0},        {u"", TRUE, FALSE, 0},              {u"4294967295", FALSE, TRUE, 4294967295u},
        {u"2147483648", TRUE, FALSE, 0}, {u"-2147483648", TRUE, TRUE, 0x80000000u},
    };
    // Blanks around the number are skipped, other characters make it fail, and failure gives 0.
    // The limits follow bSigned: 4294967295 is the largest unsigned value, 2147483648 is one too
    // many for a signed one, and -2147483648 still fits and comes back as 0x80000000.
    for (const Case& c : cases) {
        dlg.SetDlgItemText(IDC_NAME, c.text);
        // Neither TRUE nor FALSE, so the comparison below shows that the call has written it.
        BOOL ok = 2;
        EXPECT_EQ(dlg.GetDlgItemInt(IDC_NAME, &ok, c.bSigned), c.value) << CString(c.text).GetLength();
        EXPECT_EQ(ok, c.ok);
    }
    dlg.SetDlgItemInt(IDC_NAME, UINT(-7));
    EXPECT_EQ(Text(dlg, IDC_NAME), CString(u"-7"));
    // The same 32 bits read as unsigned: 4294967296 - 7 = 4294967289.
    dlg.SetDlgItemInt(IDC_NAME, UINT(-7), FALSE);
    EXPECT_EQ(Text(dlg, IDC_NAME), CString(u"4294967289"));
    TCHAR small[4];
    EXPECT_EQ(dlg.GetDlgItemText(IDC_NAME, small, 4), 3);
    EXPECT_EQ(CString(small), CString(u"429"));
    dlg.CheckDlgButton(IDC_PREVIEW, BST_CHECKED);
    EXPECT_EQ(dlg.IsDlgButtonChecked(IDC_PREVIEW), UINT(BST_CHECKED));
    EXPECT_EQ(dlg.IsDlgButtonChecked(4711), 0u);
    dlg.DestroyWindow();
}

TEST_F(DlgSample, GrabsThePicture)
{
    SampleDlg dlg;
    dlg.m_name = u"Címke";
    dlg.m_copies = 2;
    dlg.m_preview = BST_CHECKED;
    ASSERT_TRUE(dlg.Create(IDD_SAMPLE));
    dlg.ShowWindow(SW_SHOW);
    QImage image = dlg.GetWidget()->grab().toImage();
    ASSERT_FALSE(image.isNull());
    // On a scaled screen the picture has more pixels than the widget has units, so the ratio is
    // divided out first.
    EXPECT_EQ(image.size() / image.devicePixelRatio(), dlg.GetWidget()->size());
    ASSERT_TRUE(image.save(QString::fromUtf8(VxTestPath("VX_DIALOG_PNG")), "PNG"));
    QImage back(QString::fromUtf8(VxTestPath("VX_DIALOG_PNG")));
    EXPECT_EQ(back.size(), image.size());
    dlg.DestroyWindow();
}

// A dialog that paints its own face: the picture the window shows comes from its WM_PAINT.
class PaintingDlg : public CDialog {
public:
    PaintingDlg() : CDialog(IDD_SAMPLE) {}
    int m_paints = 0;

protected:
    // Reached through the message map below, not by overriding. Without the entry for WM_PAINT
    // there, m_paints would stay 0 and the red square would be missing.
    void OnPaint()
    {
        ++m_paints;
        CPaintDC dc(GetWidget());
        dc.FillSolidRect(0, 0, 8, 8, RGB(255, 0, 0));
    }
    DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(PaintingDlg, CDialog)
    ON_WM_PAINT()
END_MESSAGE_MAP()

TEST_F(DlgSample, PaintsThroughItsPaintMessage)
{
    PaintingDlg dlg;
    ASSERT_TRUE(dlg.Create(IDD_SAMPLE));
    dlg.ShowWindow(SW_SHOW);
    const QImage image = dlg.GetWidget()->grab().toImage();
    EXPECT_GT(dlg.m_paints, 0);
    ASSERT_FALSE(image.isNull());
    // Pixel 2, 2 lies inside the 8 by 8 square, also when the screen puts two pixels to a unit.
    EXPECT_EQ(QColor(image.pixel(2, 2)), QColor(255, 0, 0));
    dlg.DestroyWindow();
}

} // namespace
