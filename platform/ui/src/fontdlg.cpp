// The font dialog on Qt's own, scriptable for tests.
#include "vx/ui/fontdlg.h"

#include "vx/ui/wnd.h"

#include <QtGui/QFont>
#include <QtWidgets/QFontDialog>
#include <QtWidgets/QWidget>

#include <cmath>
#include <cstdlib>
#include <deque>

namespace {

// The screen's pixels per inch, as the window layer's screen device context has them.
constexpr int kScreenDpi = 96;

struct Script {
    bool enabled = false;
    std::deque<vx::FontDialogAnswer> answers;
    std::vector<vx::FontDialogCall> record;
};

Script& TheScript()
{
    static Script s;
    return s;
}

void CopyFace(LOGFONTW& lf, const QString& face)
{
    const std::u16string f = face.toStdU16String();
    size_t i = 0;
    for (; i < f.size() && i + 1 < size_t(LF_FACESIZE); ++i)
        lf.lfFaceName[i] = f[i];
    for (; i < size_t(LF_FACESIZE); ++i)
        lf.lfFaceName[i] = 0;
}

QFont ToQ(const LOGFONTW& lf)
{
    QFont f(QString::fromUtf16(lf.lfFaceName));
    // A negative height is the character height, a positive one the cell's; both are pixels.
    if (lf.lfHeight != 0)
        f.setPixelSize(std::abs(int(lf.lfHeight)));
    f.setWeight(lf.lfWeight >= FW_BOLD ? QFont::Bold : QFont::Normal);
    f.setItalic(lf.lfItalic != 0);
    f.setUnderline(lf.lfUnderline != 0);
    f.setStrikeOut(lf.lfStrikeOut != 0);
    return f;
}

// Pixels of the screen in tenths of a point.
int PixelsToTenths(int px) { return int(std::lround(px * 720.0 / kScreenDpi)); }

// The chosen size in tenths of a point.
int PointTenths(const QFont& f)
{
    if (f.pixelSize() > 0)
        return PixelsToTenths(f.pixelSize());
    return int(std::lround(f.pointSizeF() * 10.0));
}

void FromQ(const QFont& f, LOGFONTW& lf)
{
    CopyFace(lf, f.family());
    lf.lfHeight = -LONG(std::lround(PointTenths(f) * double(kScreenDpi) / 720.0));
    lf.lfWidth = 0;
    lf.lfWeight = f.bold() ? FW_BOLD : FW_NORMAL;
    lf.lfItalic = f.italic() ? 1 : 0;
    lf.lfUnderline = f.underline() ? 1 : 0;
    lf.lfStrikeOut = f.strikeOut() ? 1 : 0;
}

} // namespace

namespace vx {

void ScriptFontDialogs(std::vector<FontDialogAnswer> answers, bool enabled)
{
    Script& s = TheScript();
    s.enabled = enabled;
    s.answers.assign(answers.begin(), answers.end());
    if (!enabled)
        s.record.clear();
}

std::vector<FontDialogCall> FontDialogRecord() { return TheScript().record; }

} // namespace vx

CFontDialog::CFontDialog(const LOGFONTW* lplfInitial, DWORD dwFlags, CWnd* pParentWnd) : m_pParent(pParentWnd)
{
    m_cf.lpLogFont = &m_lf;
    m_cf.Flags = dwFlags;
    if (lplfInitial) {
        m_lf = *lplfInitial;
        m_cf.Flags |= CF_INITTOLOGFONTSTRUCT;
    }
}

INT_PTR CFontDialog::DoModal()
{
    Script& s = TheScript();
    if (s.enabled) {
        s.record.push_back(vx::FontDialogCall{m_lf, m_cf.Flags});
        if (s.answers.empty())
            return IDCANCEL;
        const vx::FontDialogAnswer a = s.answers.front();
        s.answers.pop_front();
        if (a.result != IDOK)
            return IDCANCEL;
        m_lf = a.font;
        m_lf.lfFaceName[LF_FACESIZE - 1] = 0;
        m_cf.iPointSize = PixelsToTenths(std::abs(int(m_lf.lfHeight)));
        return IDOK;
    }
    QWidget* owner = m_pParent && m_pParent->GetWidget() ? m_pParent->GetWidget()->window() : nullptr;
    QFontDialog dialog(owner);
    dialog.setOption(QFontDialog::DontUseNativeDialog);
    // Every font listed is a screen font and none is a vertical one, so CF_SCREENFONTS and
    // CF_NOVERTFONTS need nothing more.
    if (m_cf.Flags & CF_INITTOLOGFONTSTRUCT)
        dialog.setCurrentFont(ToQ(m_lf));
    if (dialog.exec() != QDialog::Accepted)
        return IDCANCEL;
    const QFont chosen = dialog.selectedFont();
    FromQ(chosen, m_lf);
    m_cf.iPointSize = PointTenths(chosen);
    return IDOK;
}
