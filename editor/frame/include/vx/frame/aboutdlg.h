// The about box and the start-up splash: a shaped window painted from one face bitmap, with
// the version, the registered user and company, and a link to the maker's web address.
#pragma once
#include "vx/frame/skin.h"
#include "vx/ui/aboutbox.h"
#include "vx/ui/dlg.h"

#include <vector>

namespace vx {
// The template of both windows.
constexpr UINT kAboutTemplate = 100;
// The face bitmap; magenta pixels lie outside the window.
constexpr UINT kAboutFaceBitmap = 1;
// The maker's web address, opened by the link.
constexpr UINT kIdsMakerWebAddress = 450;

struct AboutControlPlace {
    int id;
    RECT rect; // client pixels
};
// Where the about box puts its texts and OK button for a vertical screen resolution.
std::vector<AboutControlPlace> AboutControlPlaces(int dpi);
} // namespace vx

class CAboutDlg : public CAboutBox {
public:
    explicit CAboutDlg(CWnd* pParent = nullptr);
    ~CAboutDlg() override;

    BOOL OnInitDialog() override;

    int m_bSplash = 0;
    CDialogSkin m_skin;

protected:
    void PaintFace() override;
    void ShowStatusText(const CString& text) override;
    void OpenLinkTarget(const CString& target) override;
};

// The about box without its OK button, shown modeless while the program starts.
class CAboutSplashDlg : public CAboutDlg {
public:
    explicit CAboutSplashDlg(CWnd* pParent = nullptr);
    ~CAboutSplashDlg() override;
    // Shows the splash at once; FALSE (and nothing shown) when the window cannot be made.
    BOOL ShowSplash();
};
