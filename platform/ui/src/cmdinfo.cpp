#include "vx/ui/cmdinfo.h"

#include "vx/base/fsutil.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QStringList>

#include <sys/stat.h>

void CCommandLineInfo::ParseParam(const TCHAR* pszParam, BOOL bFlag, BOOL bLast)
{
    if (bFlag)
        ParseParamFlag(pszParam);
    else
        ParseParamNotFlag(pszParam);
    ParseLast(bLast);
}

void CCommandLineInfo::ParseParamFlag(const TCHAR* pszParam)
{
    const CString flag(pszParam);
    if (flag.CompareNoCase(u"pt") == 0) {
        m_nShellCommand = FilePrintTo;
    } else if (flag.CompareNoCase(u"p") == 0) {
        m_nShellCommand = FilePrint;
    } else if (flag.CompareNoCase(u"Register") == 0 || flag.CompareNoCase(u"Regserver") == 0) {
        m_nShellCommand = AppRegister;
    } else if (flag.CompareNoCase(u"Unregister") == 0 || flag.CompareNoCase(u"Unregserver") == 0) {
        m_nShellCommand = AppUnregister;
    } else if (flag.CompareNoCase(u"dde") == 0) {
        m_nShellCommand = FileDDE;
    } else if (flag.CompareNoCase(u"Embedding") == 0) {
        m_bRunEmbedded = TRUE;
        m_bShowSplash = FALSE;
    } else if (flag.CompareNoCase(u"Automation") == 0) {
        m_bRunAutomated = TRUE;
        m_bShowSplash = FALSE;
    }
}

void CCommandLineInfo::ParseParamNotFlag(const TCHAR* pszParam)
{
    if (m_strFileName.IsEmpty())
        m_strFileName = pszParam;
    else if (m_nShellCommand == FilePrintTo && m_strPrinterName.IsEmpty())
        m_strPrinterName = pszParam;
    else if (m_nShellCommand == FilePrintTo && m_strDriverName.IsEmpty())
        m_strDriverName = pszParam;
    else if (m_nShellCommand == FilePrintTo && m_strPortName.IsEmpty())
        m_strPortName = pszParam;
}

void CCommandLineInfo::ParseLast(BOOL bLast)
{
    if (!bLast)
        return;
    if (m_nShellCommand == FileNew && !m_strFileName.IsEmpty())
        m_nShellCommand = FileOpen;
    m_bShowSplash = !m_bRunEmbedded && !m_bRunAutomated;
}

bool IsCommandLineSwitch(const CString& param)
{
    if (param.GetLength() < 2 || (param[0] != u'/' && param[0] != u'-'))
        return false;
    if (param.Find(u'/', 1) >= 0)
        return false;
    // A file of that name (say "/lbx" at the top of the tree) is opened, not taken as a switch;
    // a folder is no label, so "/snap" stays a switch even where such a folder exists.
    struct stat st {};
    const std::string native = vx::NativePath(param.View());
    return !(::stat(native.c_str(), &st) == 0 && !S_ISDIR(st.st_mode));
}

void ParseCommandLineParams(CCommandLineInfo& info, const std::vector<CString>& params)
{
    for (std::size_t i = 0; i < params.size(); ++i) {
        const bool last = i + 1 == params.size();
        if (IsCommandLineSwitch(params[i]))
            info.ParseParam(params[i].GetString() + 1, TRUE, last ? TRUE : FALSE);
        else
            info.ParseParam(params[i].GetString(), FALSE, last ? TRUE : FALSE);
    }
}

void ParseProgramCommandLine(CCommandLineInfo& info)
{
    std::vector<CString> params;
    const QStringList args = QCoreApplication::arguments();
    for (qsizetype i = 1; i < args.size(); ++i)
        params.emplace_back(reinterpret_cast<const char16_t*>(args[i].utf16()));
    ParseCommandLineParams(info, params);
}
