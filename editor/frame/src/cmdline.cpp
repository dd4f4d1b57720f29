/*
 * Sorts the program's own switches from the standard ones: a recognised switch only sets a mode or
 * flag, and everything else goes to the base class.
 */
#include "vx/frame/cmdline.h"

void CVxCommandLineInfo::ParseParam(const TCHAR* pszParam, BOOL bFlag, BOOL bLast)
{
    const CString param(pszParam);
    if (bFlag) {
        // The add-ins' switches and /D match exactly and by case; the mode names by letters
        // only (the comparison ignores case, whole words).
        if (param == u"ad" || param == u"ad0") {
            m_nAddinMode = VX_ADDIN_EXPRESS;
        } else if (param == u"ad1") {
            m_nAddinMode = VX_ADDIN_PRINT;
        } else if (param == u"ad2") {
            m_nAddinMode = VX_ADDIN_PROFESSIONAL;
        } else if (param == u"D") {
            m_bPrinterNameExpected = TRUE;
        } else if (param.CompareNoCase(u"Snap") == 0) {
            m_nEditorMode = VX_MODE_SNAP;
        } else if (param.CompareNoCase(u"Express") == 0) {
            m_nEditorMode = VX_MODE_EXPRESS;
        } else if (param.CompareNoCase(u"Professional") == 0) {
            m_nEditorMode = VX_MODE_PROFESSIONAL;
        } else {
            // The base call handles bLast itself, so this path returns before the ParseLast below.
            CCommandLineInfo::ParseParam(pszParam, bFlag, bLast);
            return;
        }
        ParseLast(bLast);
        return;
    }
    // The flag stays set; the filled name is what ends the wait. With /D Name File, Name becomes
    // the printer and File goes to the base class.
    if (m_bPrinterNameExpected && m_strVxPrinterName.IsEmpty()) {
        m_strVxPrinterName = param;
        ParseLast(bLast);
        return;
    }
    CCommandLineInfo::ParseParam(pszParam, bFlag, bLast);
}
