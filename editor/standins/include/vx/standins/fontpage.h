// Stand-in for the font page of the property sheet (built later): what the objects exchange
// with it.
#pragma once
#include "vx/textobj/fontinfo.h"

class CFontDlg {
public:
    virtual ~CFontDlg() = default;
    void SetFaceName(const CVxFontInfo& font) { m_faceName = font.GetFaceName(); }
    void SetBaseFaceName(const CVxFontInfo& font) { m_baseFaceName = font.GetFaceName(); }
    void SetFontInfo(const CVxFontInfo& font) { m_font = font; }
    // The page's choices into a record: the Latin list, then the list chosen by script.
    virtual void ApplyToFontInfoFirstList(CVxFontInfo& out) { out = m_font; }
    virtual void ApplyToFontInfoByScript(CVxFontInfo& out) { out = m_farEast; }

    CString m_faceName;
    CString m_baseFaceName;
    CVxFontInfo m_font;
    CVxFontInfo m_farEast;
    BOOL m_singleByteChoice = TRUE;
    BOOL m_secondFlag = FALSE;
};
