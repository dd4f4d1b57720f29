// The collector program: its command line, its one application object and the start-up order.
#pragma once

#include "vx/ui/app.h"
#include "vx/ui/cmdinfo.h"
#include "vx/ui/dlg.h"
#include "vx/ui/res.h"
#include "vx/collector/window.h"

#include <cstdint>

#include <memory>
#include <string>
#include <vector>

namespace vx::collector {

// The role and lock name of the windowed program.
inline constexpr const char* kCollectorRole = "vxgather";
// Asks the running window to come to the front.
constexpr std::uint32_t kReqShowWindow = 1;
constexpr UINT IDD_VXGATHER_DIALOG = 102;
constexpr UINT IDS_APP_TITLE = 128;
constexpr UINT IDI_VXGATHER = 128;

class CCmdLineInfo : public CCommandLineInfo {
public:
    void ParseParam(const TCHAR* pszParam, BOOL bFlag, BOOL bLast) override;

    CString m_archivePath;
    BOOL m_silent = FALSE;
    BOOL m_pv = FALSE;
};

// Every parameter that begins with "/" or "-" is a switch (the rest of it after that character
// goes to ParseParam as it stands, so "/f:/home/u/a.vxc" keeps its path whole).
void ParseCollectorCommandLine(CCmdLineInfo& info, const std::vector<CString>& params);
// Whether the parameters ask for a silent collection (s and a non-empty f:).
bool IsSilentRun(const std::vector<CString>& params);

class CvxgatherApp : public CWinApp {
public:
    CvxgatherApp();
    ~CvxgatherApp() override;

    void SetCommandLine(std::vector<CString> params) { m_params = std::move(params); }
    // Always FALSE: the window runs modally in here, a silent run collects in here.
    BOOL InitInstance() override;
    int ExitInstance() override;

    BOOL m_silentRun = FALSE;
    // Set by a windowed start when the window was shown (tests look).
    BOOL m_windowShown = FALSE;

private:
    std::vector<CString> m_params;
    std::shared_ptr<vx::ResourceLibrary> m_resources;
};

} // namespace vx::collector
