// The add-in setup program: loads its resource library, reads "/noadd" and runs its dialog.
#pragma once
#include "vx/base/cstring.h"
#include "vx/officelinker/hosts.h"
#include "vx/ui/app.h"
#include "vx/ui/cmdinfo.h"

#include <functional>
#include <optional>
#include <vector>

namespace vx::officelinker {

class CVxCommandLineInfo : public CCommandLineInfo {
public:
    // "noadd" after "/" or "-", in any case, sets noAdd and goes no further; the rest is the
    // framework's.
    void ParseParam(const TCHAR* pszParam, BOOL bFlag, BOOL bLast) override;
    bool noAdd = false;
};

class CSetupApp : public CWinApp {
public:
    CSetupApp();
    // Runs the dialog and gives FALSE (the program then ends); ends at once, silently, without
    // the resource library.
    BOOL InitInstance() override;

    // The parameters (the program's own by default).
    void SetCommandLine(std::vector<CString> params) { m_params = std::move(params); }
    // The hosts (DefaultHostSetup by default).
    void SetHostSetup(HostSetup setup) { m_setup = std::move(setup); }

    bool noAdd = false;

private:
    std::optional<std::vector<CString>> m_params;
    std::optional<HostSetup> m_setup;
};

// The resource library's file in the program folder.
inline constexpr char kResourceLibrary[] = "libOfficeLinkerRes.so";

} // namespace vx::officelinker
