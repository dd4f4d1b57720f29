// Stand-in for the font page of the property sheet (built later): what the objects and the
// font panel exchange with it. It is a page a sheet can hold, without controls of its own yet.
#pragma once
#include "vx/textobj/fontinfo.h"
#include "vx/ui/propsheet.h"

class CFontDlg : public CPropertyPage {
    DECLARE_DYNAMIC(CFontDlg)
public:
    CFontDlg();
    ~CFontDlg() override;

    void SetFaceName(const CVxFontInfo& font) { m_faceName = font.GetFaceName(); }
    void SetBaseFaceName(const CVxFontInfo& font) { m_baseFaceName = font.GetFaceName(); }
    void SetFontInfo(const CVxFontInfo& font) { m_font = font; }
    // The page's choices into a record: the Latin list, then the list chosen by script.
    virtual void ApplyToFontInfoFirstList(CVxFontInfo& out) { out = m_font; }
    virtual void ApplyToFontInfoByScript(CVxFontInfo& out) { out = m_farEast; }
    // The page's choice as a new description.
    void GetFontInfo(CVxFontInfo& out) const { out = m_font; }
    // In import mode, 1 for each of face, style and size left automatic; 0 otherwise.
    void GetAutoFlags(int& autoFont, int& autoStyle, int& autoSize) const;

    CString m_faceName;
    CString m_baseFaceName;
    CVxFontInfo m_font;
    CVxFontInfo m_farEast;
    BOOL m_singleByteChoice = TRUE;
    BOOL m_secondFlag = FALSE;
    // The import-font sheet's mode and its automatic choices, as the owner fills them.
    BOOL m_importMode = FALSE;
    int m_autoFont = 0;
    int m_autoStyle = 0;
    int m_autoSize = 0;
};
