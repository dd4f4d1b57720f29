// Stand-in for what the options command asks of the settings module (built later): the user
// settings record the option pages edit, the application's table of option pages and the
// base of those pages. Replace this header and src/optionservices.cpp when that module lands.
#pragma once
#include "vx/document/vxdlg.h"

#include <array>

struct CRuntimeClass;

// The user settings held by the application.
class CUserProfile {
public:
    CUserProfile() = default;
    // Copies the settings values, the custom colours and the further words.
    CUserProfile(const CUserProfile& other) = default;
    CUserProfile& operator=(const CUserProfile& other) = default;
    ~CUserProfile() = default;

    // Only the settings values and the custom colours of the other profile.
    void TakeSettingsFrom(const CUserProfile& other);

    std::array<DWORD, 32> m_settings{};
    std::array<COLORREF, 16> m_customColors{};
    std::array<DWORD, 69> m_words{};
};

// The base of the option pages. The sheet hands every page the same copy of the profile; after
// OK a page that was changed applies its values to the copy.
class COptionPage : public CPropertyPageHelp {
    DECLARE_DYNAMIC(COptionPage)
public:
    explicit COptionPage(UINT nIDTemplate = 0, UINT nIDCaption = 0);
    ~COptionPage() override;

    void SetProfile(CUserProfile* profile) { m_pProfile = profile; }
    CUserProfile* GetProfile() const { return m_pProfile; }
    // The page's values into the profile; the base takes nothing.
    virtual void ApplyToProfile(CUserProfile& profile);

    CUserProfile* m_pProfile = nullptr;
    // The user changed something on the page.
    BOOL m_bChanged = FALSE;
    // The change needs the display rebuilt (colours, workspace).
    BOOL m_bRebuildDisplay = FALSE;
};

// The template of the stand-in pages.
constexpr UINT VX_IDD_OPTION_PAGE = 1201;

namespace vx {
// The application's settings.
CUserProfile& AppUserProfile();
// The application's eight option pages (run-time classes of COptionPage kinds; empty entries
// are skipped) and the page the options sheet showed last.
std::array<CRuntimeClass*, 8>& OptionPageTable();
int& RememberedOptionPage();
} // namespace vx
