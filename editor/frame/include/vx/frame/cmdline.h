// The editor's command line: the framework's switches, the office add-ins' start switches,
// the printer switch and the three editor-mode switches.
#pragma once
#include "vx/ui/cmdinfo.h"

// Add-in modes (/ad or /ad0, /ad1, /ad2).
constexpr int VX_ADDIN_NONE = 0;
constexpr int VX_ADDIN_EXPRESS = 1;
constexpr int VX_ADDIN_PRINT = 2;
constexpr int VX_ADDIN_PROFESSIONAL = 3;

// Editor modes; VX_MODE_SAVED when no mode switch was given.
constexpr int VX_MODE_SNAP = 0;
constexpr int VX_MODE_EXPRESS = 1;
constexpr int VX_MODE_PROFESSIONAL = 2;
constexpr int VX_MODE_SAVED = 3;

class CVxCommandLineInfo : public CCommandLineInfo {
public:
    CVxCommandLineInfo() = default;

    void ParseParam(const TCHAR* pszParam, BOOL bFlag, BOOL bLast) override;

    int m_nAddinMode = VX_ADDIN_NONE;
    // Set by /D: the next plain parameter is the printer name.
    BOOL m_bPrinterNameExpected = FALSE;
    CString m_strVxPrinterName;
    int m_nEditorMode = VX_MODE_SAVED;
};
