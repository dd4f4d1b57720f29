#include "vx/document/optionservices.h"

#include "vx/launcher/userprofile.h"

IMPLEMENT_DYNAMIC(COptionPage, CPropertyPageHelp)

CUserProfile::CUserProfile() { vx::launcher::ResetUserProfile(*this); }

void CUserProfile::TakeSettingsFrom(const CUserProfile& other)
{
    m_settings = other.m_settings;
    m_customColors = other.m_customColors;
}

COptionPage::COptionPage(UINT nIDTemplate, UINT nIDCaption)
    : CPropertyPageHelp(nIDTemplate ? nIDTemplate : VX_IDD_OPTION_PAGE, nIDCaption)
{
}

COptionPage::~COptionPage() = default;

void COptionPage::ApplyToProfile(CUserProfile&) {}

namespace vx {

CUserProfile& AppUserProfile()
{
    static CUserProfile profile;
    return profile;
}

std::array<CRuntimeClass*, 8>& OptionPageTable()
{
    static std::array<CRuntimeClass*, 8> table{};
    return table;
}

int& RememberedOptionPage()
{
    static int page = 0;
    return page;
}

} // namespace vx
