// The framework's command line: the shell command and file name a program starts with, the
// switches every document program knows, and the loop that hands each parameter to ParseParam.
#pragma once
#include "vx/base/cstring.h"
#include "vx/base/types.h"

#include <vector>

class CCommandLineInfo {
public:
    enum {
        FileNew,
        FileOpen,
        FilePrint,
        FilePrintTo,
        FileDDE,
        AppRegister,
        AppUnregister,
        FileNothing = -1
    };

    CCommandLineInfo() = default;
    virtual ~CCommandLineInfo() = default;

    // One parameter; a flag comes without its leading '/' or '-'. The framework's flags:
    // p (print), pt (print to printer, driver, port), dde, Automation, Embedding,
    // Register/Regserver, Unregister/Unregserver, compared without regard to case; any other
    // flag is ignored. A plain parameter is the file name, then the print-to printer, driver
    // and port. The last parameter also settles the shell command and the splash.
    virtual void ParseParam(const TCHAR* pszParam, BOOL bFlag, BOOL bLast);

    BOOL m_bShowSplash = TRUE;
    BOOL m_bRunEmbedded = FALSE;
    BOOL m_bRunAutomated = FALSE;
    int m_nShellCommand = FileNew;
    CString m_strFileName;
    CString m_strPrinterName;
    CString m_strDriverName;
    CString m_strPortName;

protected:
    void ParseParamFlag(const TCHAR* pszParam);
    void ParseParamNotFlag(const TCHAR* pszParam);
    void ParseLast(BOOL bLast);
};

// Whether a parameter is a switch: it starts with '/' or '-', holds no further '/' and names
// no existing file, so that absolute paths stay paths.
bool IsCommandLineSwitch(const CString& param);

// Hands each parameter (the program name not among them) to info.ParseParam: a switch
// without its first character and with bFlag set, the last one with bLast set.
void ParseCommandLineParams(CCommandLineInfo& info, const std::vector<CString>& params);
// The same over the running program's own arguments (the application object's parameters).
void ParseProgramCommandLine(CCommandLineInfo& info);
