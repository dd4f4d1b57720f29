/*
 * Sorts the program's arguments into the application object, one call per argument, with
 * m_nParseState as the memory between calls. A lib or trn flag sets the view mode and drops
 * earlier requests. After trn, the next three plain arguments become the printer name, the label
 * path and the CSV path, in that order.
 */
#include "vx/archive/shelverapp.h"

void CCmdLineInfo::ParseParam(const TCHAR* pszParam, BOOL bFlag, BOOL bLast)
{
    // The mode and the request strings live in the application object.
    if (CShelverApp* app = GetShelverApp(); app && pszParam) {
        if (bFlag) {
            const CString flag(pszParam);
            const bool lib = flag.CompareNoCase(u"lib") == 0;
            const bool trn = flag.CompareNoCase(u"trn") == 0;
            if (lib || trn) {
                app->ViewMode = lib ? VX_VIEW_LIBRARY : VX_VIEW_TRANSFER;
                app->RequestPrinterName.Empty();
                app->RequestLabelPath.Empty();
                app->RequestCsvPath.Empty();
                // State 0 stores no plain arguments, so those after lib are not taken as requests;
                // state 1 waits for the printer name.
                app->m_nParseState = lib ? 0 : 1;
            }
        } else {
            // Empty arguments count: the editor passes an empty printer name as it is.
            switch (app->m_nParseState) {
            case 1:
                app->RequestPrinterName = pszParam;
                app->m_nParseState = 2;
                break;
            case 2:
                app->RequestLabelPath = pszParam;
                app->m_nParseState = 3;
                break;
            case 3:
                app->RequestCsvPath = pszParam;
                app->m_nParseState = 0;
                break;
            default:
                break;
            }
        }
    }
    CCommandLineInfo::ParseParam(pszParam, bFlag, bLast);
}
