/*
 * Shows the add-ins' messages through the AddinUi it is given; without one nothing is shown.
 */
#include "vx/addin/ui.h"

#include "vx/addin/strings.h"
#include "vx/base/codepage.h"
#include "vx/base/file.h"


namespace vx::addin {

UINT WithReadingOrder(UINT style, RtlRule rule)
{
    const unsigned flag = ReadHexString(IconLibrary().Load(200), 0);
    // The two rules differ for values such as 2: IsOne keeps left to right, the other rule
    // switches.
    const bool rtl = rule == RtlRule::IsOne ? flag == 1 : flag != 0;
    return rtl ? style | kMbRtlReading : style;
}

int ShowAddinMessage(AddinUi* ui, const CString& text, const CString& caption, UINT style, RtlRule rule)
{
    if (!ui)
        return 0;
    return ui->MessageBox(text, caption, WithReadingOrder(style, rule));
}

bool CheckIconLibrary(AddinUi* ui)
{
    const std::string path = IconLibraryPath();
    if (vx::IsExistingPath(path))
        return true;
    if (ui) {
        CString text;
        text.Format(u"Cannot find \"%s\".\r\n(%s)", CString(vx::FromUtf8(IconLibraryName())).GetString(),
                    CString(vx::FromUtf8(path)).GetString());
        // Text and caption do not come from the icon library and WithReadingOrder is skipped,
        // because that library is what is missing.
        ui->MessageBox(text, kAddinCaption, kMbIconError);
    }
    return false;
}

} // namespace vx::addin
