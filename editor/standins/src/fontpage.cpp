#include "vx/standins/fontpage.h"

#include "vx/ui/res.h"

IMPLEMENT_DYNAMIC(CFontDlg, CPropertyPage)

namespace {

// An empty page of the font page's size until its controls exist.
vx::DialogTemplate BlankFontPage()
{
    vx::DialogTemplate t;
    t.cx = 250;
    t.cy = 180;
    t.style = WS_CHILD;
    t.caption = u"Bet\u0171t\u00EDpus";
    t.faceName = u"MS Shell Dlg";
    return t;
}

} // namespace

CFontDlg::CFontDlg() : CPropertyPage(BlankFontPage()) {}

CFontDlg::~CFontDlg() = default;

void CFontDlg::GetAutoFlags(int& autoFont, int& autoStyle, int& autoSize) const
{
    autoFont = m_importMode ? m_autoFont : 0;
    autoStyle = m_importMode ? m_autoStyle : 0;
    autoSize = m_importMode ? m_autoSize : 0;
}
