/*
 * Loads the resources, reads the command line and runs the setup dialog, all within InitInstance.
 */
#include "vx/officelinker/setupapp.h"

#include "vx/base/file.h"
#include "vx/officelinker/setupdlg.h"
#include "vx/ui/res.h"

namespace vx::officelinker {

void CVxCommandLineInfo::ParseParam(const TCHAR* pszParam, BOOL bFlag, BOOL bLast)
{
    // Letter case does not matter; other parameters go to the base class.
    if (bFlag && CString(pszParam).CompareNoCase(u"noadd") == 0) {
        noAdd = true;
        return;
    }
    CCommandLineInfo::ParseParam(pszParam, bFlag, bLast);
}

CSetupApp::CSetupApp() : CWinApp(u"OfficeLinker") {}

BOOL CSetupApp::InitInstance()
{
    auto lib = vx::ResourceLibrary::Load(vx::ProgramFolder() + "/" + kResourceLibrary);
    if (!lib)
        return FALSE;
    // Must come before the dialog is made, as its template and texts are resources.
    vx::SetResourceLibrary(lib);

    CVxCommandLineInfo info;
    if (m_params)
        ParseCommandLineParams(info, *m_params);
    else
        ParseProgramCommandLine(info);
    noAdd = info.noAdd;

    OfficeAddinHosts hosts(m_setup ? *m_setup : DefaultHostSetup());
    CSetupDlg dlg(noAdd, hosts);
    m_pMainWnd = &dlg;
    dlg.DoModal();
    m_pMainWnd = nullptr;
    // The work is over by now, so FALSE makes main return ExitInstance without entering Run.
    return FALSE;
}

} // namespace vx::officelinker
