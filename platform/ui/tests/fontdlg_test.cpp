// The font dialog, scripted and real (offscreen): what it is given, what OK and Cancel leave
// in its font record, and the heights in pixels of the screen against sizes in points.
#include "vx/ui/fontdlg.h"

#include "vx/testing/testapp.h"

#include <QtCore/QTimer>
#include <QtGui/QFont>
#include <QtWidgets/QApplication>
#include <QtWidgets/QFontDialog>

#include <gtest/gtest.h>

#include <string>

namespace {

// Builds a font record. Zero-initialising it matters: the loop copies at most LF_FACESIZE - 1
// characters and writes no terminator, so the zero after the name is the one left by the
// initialiser.
LOGFONTW Font(const char16_t* face, LONG height, LONG weight = FW_NORMAL, BYTE italic = 0)
{
    LOGFONTW lf{};
    lf.lfHeight = height;
    lf.lfWeight = weight;
    lf.lfItalic = italic;
    for (int i = 0; face[i] && i < LF_FACESIZE - 1; ++i)
        lf.lfFaceName[i] = face[i];
    return lf;
}

std::u16string Face(const LOGFONTW& lf) { return std::u16string(lf.lfFaceName); }

class FontDlg : public ::testing::Test {
protected:
    void SetUp() override { vx::EnsureTestApplication(); }
    void TearDown() override { vx::ScriptFontDialogs({}, false); }
};

TEST_F(FontDlg, ScriptedAnswerIsTakenOnOkOnly)
{
    const LOGFONTW start = Font(u"DejaVu Sans", -13);
    vx::FontDialogAnswer bold;
    bold.font = Font(u"Liberation Serif", -16, FW_BOLD, 1);
    vx::FontDialogAnswer cancel;
    cancel.result = IDCANCEL;
    // The cancelled answer carries a font of its own, so the checks on the second dialog prove
    // that it is ignored rather than merely absent.
    cancel.font = Font(u"Liberation Mono", -20);
    vx::ScriptFontDialogs({bold, cancel});

    CFontDialog first(&start, CF_SCREENFONTS | CF_NOVERTFONTS);
    ASSERT_EQ(first.DoModal(), IDOK);
    EXPECT_EQ(first.GetFaceName(), CString(u"Liberation Serif"));
    EXPECT_EQ(first.m_lf.lfHeight, -16);
    // GetSize counts tenths of a point: 16 * 72 / 96 = 12 points, hence 120.
    EXPECT_EQ(first.GetSize(), 120); // 16 pixels of 96 per inch
    EXPECT_TRUE(first.IsBold());
    EXPECT_TRUE(first.IsItalic());
    LOGFONTW out{};
    first.GetCurrentFont(&out);
    EXPECT_EQ(Face(out), u"Liberation Serif");

    CFontDialog second(&start);
    EXPECT_EQ(second.DoModal(), IDCANCEL);
    EXPECT_EQ(Face(second.m_lf), u"DejaVu Sans");
    EXPECT_EQ(second.m_lf.lfHeight, -13);
    // Out of answers: cancelled.
    CFontDialog third(&start);
    EXPECT_EQ(third.DoModal(), IDCANCEL);

    const auto record = vx::FontDialogRecord();
    ASSERT_EQ(record.size(), 3u);
    EXPECT_EQ(Face(record[0].font), u"DejaVu Sans");
    EXPECT_EQ(record[0].font.lfHeight, -13);
    // Only two flags were passed in; CF_INITTOLOGFONTSTRUCT is added because a starting font was
    // given.
    EXPECT_EQ(record[0].flags, CF_SCREENFONTS | CF_NOVERTFONTS | CF_INITTOLOGFONTSTRUCT);
    // Without a font to start from, the dialog chooses its own.
    CFontDialog own;
    EXPECT_EQ(own.m_cf.Flags & CF_INITTOLOGFONTSTRUCT, 0u);
}

TEST_F(FontDlg, RealDialogStartsFromTheFontAndGivesPixelsOfTheScreen)
{
    const LOGFONTW start = Font(u"DejaVu Serif", -16, FW_NORMAL, 1);
    CFontDialog dialog(&start, CF_SCREENFONTS);
    QString shownFamily;
    bool shownItalic = false;
    // DoModal blocks, so the code that answers the dialog has to be queued beforehand; the zero
    // timer fires once the dialog's own event loop runs. Capturing locals by reference works
    // because they outlive that call. The ASSERT inside returns from the lambda only, not from the
    // test.
    QTimer::singleShot(0, [&] {
        auto* d = qobject_cast<QFontDialog*>(QApplication::activeModalWidget());
        ASSERT_NE(d, nullptr);
        shownFamily = d->currentFont().family();
        shownItalic = d->currentFont().italic();
        // Family, weight and slant all differ from the starting font, so a value left over from it
        // would show in the checks below.
        QFont chosen(QStringLiteral("DejaVu Sans"));
        chosen.setPointSize(9);
        chosen.setBold(true);
        d->setCurrentFont(chosen);
        d->accept();
    });
    ASSERT_EQ(dialog.DoModal(), IDOK);
    EXPECT_EQ(shownFamily, QStringLiteral("DejaVu Serif"));
    EXPECT_TRUE(shownItalic);
    EXPECT_EQ(Face(dialog.m_lf), u"DejaVu Sans");
    // Again in tenths of a point: 9 points give 90, and 9 * 96 / 72 = 12 pixels for the height,
    // negative as in the starting font.
    EXPECT_EQ(dialog.GetSize(), 90);
    EXPECT_EQ(dialog.m_lf.lfHeight, -12); // 9 points at 96 pixels per inch
    EXPECT_TRUE(dialog.IsBold());
    EXPECT_FALSE(dialog.IsItalic());

    // Cancel leaves the font as it was.
    CFontDialog cancelled(&start);
    QTimer::singleShot(0, [] {
        if (auto* d = qobject_cast<QFontDialog*>(QApplication::activeModalWidget()))
            d->reject();
    });
    EXPECT_EQ(cancelled.DoModal(), IDCANCEL);
    EXPECT_EQ(Face(cancelled.m_lf), u"DejaVu Serif");
    EXPECT_EQ(cancelled.m_lf.lfHeight, -16);
}

} // namespace
