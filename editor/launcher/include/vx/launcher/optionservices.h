// The options sheet's pages: their base and the application's table of them. The sheet
// (vx::launcher::OpenOptionsSheet) hands them a copy of the user settings record.
#pragma once
#include "vx/document/userprofile.h"
#include "vx/document/vxdlg.h"

#include <array>

struct CRuntimeClass;

class CVxDoc;

// The base of the option pages. The sheet hands every page the same copy of the profile; after
// OK a page that was changed applies its values to the copy.
class COptionPage : public CPropertyPageHelp {
    DECLARE_DYNAMIC(COptionPage)
public:
    explicit COptionPage(UINT nIDTemplate = 0, UINT nIDCaption = 0);
    ~COptionPage() override;

    // Pages extend it to take their initial values.
    virtual void SetProfile(CUserProfile* profile) { m_pProfile = profile; }
    // The document the sheet was opened for (may be null); set before SetProfile.
    void SetDocument(CVxDoc* doc) { m_pDoc = doc; }
    CUserProfile* GetProfile() const { return m_pProfile; }
    // The page's values into the profile; the base takes nothing.
    virtual void ApplyToProfile(CUserProfile& profile);

    CUserProfile* m_pProfile = nullptr;
    CVxDoc* m_pDoc = nullptr;
    // The user changed something on the page.
    BOOL m_bChanged = FALSE;
    // The change needs the display rebuilt (colours, workspace).
    BOOL m_bRebuildDisplay = FALSE;
};

// The template of the stand-in pages.
constexpr UINT VX_IDD_OPTION_PAGE = 1201;

namespace vx {
// The application's eight option pages (run-time classes of COptionPage kinds; empty entries
// are skipped) and the page the options sheet showed last.
std::array<CRuntimeClass*, 8>& OptionPageTable();
int& RememberedOptionPage();
} // namespace vx
