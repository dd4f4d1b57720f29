// Text conversions of the label view: the postal-code library and the two translation servers.
#include "vx/barcode/bcdpanel.h"
#include "vx/ui/cmdui.h"
#include "vx/document/vxobj.h"
#include "vx/view/vxview.h"

namespace {

// The translation servers are components registered by class name; no registry of such
// components exists on this platform, so neither is ever there.
bool TranslationServerRegistered(UINT /*command*/) { return false; }

} // namespace

BOOL CVxView::IsConversionAvailable(UINT command)
{
    switch (command) {
    case VX_ID_POSTAL_CONVERT:
        return IsPostalCodeDbAvailable() ? TRUE : FALSE;
    case VX_ID_TRANSLATE_JE:
    case VX_ID_TRANSLATE_EJ:
        return TranslationServerRegistered(command) ? TRUE : FALSE;
    case 0: {
        static const BOOL any = IsConversionAvailable(VX_ID_TRANSLATE_EJ) || IsConversionAvailable(VX_ID_TRANSLATE_JE) ||
                                IsConversionAvailable(VX_ID_POSTAL_CONVERT);
        return any;
    }
    default:
        return FALSE;
    }
}

BOOL CVxView::HasConvertibleText()
{
    if (m_selectText.HasSelection())
        return TRUE;
    for (POSITION pos = m_selection.GetHeadPosition(); pos;)
        if (static_cast<CVxObj*>(m_selection.GetNext(pos))->QueryState(VxQuery::TextEditable, 0, nullptr))
            return TRUE;
    return FALSE;
}

void CVxView::OnUpdateConvert(CCmdUI* cmd)
{
    cmd->Enable(IsConversionAvailable(cmd->m_nID) && HasConvertibleText());
}
