// The about box every program shows: the registered user and company from the profile, a link
// to the maker's address (a text and a picture) drawn underlined in the run's link colour,
// the hand cursor and the address in the status bar over the link, and dragging by any other
// point. A program passes its control ids and resources and paints its own face.
#pragma once
#include "vx/base/cstring.h"
#include "vx/base/types.h"
#include "vx/ui/dlg.h"

#include <memory>

class QFont;

namespace vx {

// The program's parts of the box.
struct AboutBoxParts {
    int company = 0;      // static: the profile's "CompanyName"
    int user = 0;         // static: the profile's "UserName"
    int link = 0;         // static: the address as an underlined text
    int linkPicture = 0;  // static: the picture beside it (the colour stays)
    UINT handCursor = 0;  // cursor resource shown over the link
    UINT linkTarget = 0;  // string resource: the address
    // The link font is the dialog's font underlined; otherwise the link control's own font.
    bool linkFontFromDialog = false;
};

// The "LegalCopyright" text of the current resource library's version block; empty without a
// block that lists a language.
CString VersionBlockLegalCopyright();

} // namespace vx

class CAboutBox : public CDialog {
public:
    CAboutBox(UINT nIDTemplate, const vx::AboutBoxParts& parts, CWnd* pParent = nullptr);
    ~CAboutBox() override;

    // Fills the user and company and styles the link; programs add their own texts after it.
    BOOL OnInitDialog() override;
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
    // Opens the link target for the link control clicked; the text link turns purple.
    void ClickLink(int nCtrlId);
    // Blue until a link text was clicked once in this run, then purple for every later box.
    static COLORREF LinkColor();

protected:
    // The whole face under the controls.
    virtual void PaintFace() = 0;
    // The status bar text of the program's main frame.
    virtual void ShowStatusText(const CString& text) = 0;
    // Opens the address (the link target string, empty when it does not load).
    virtual void OpenLinkTarget(const CString& target) = 0;
    // The id of the shown link control under a client point, 0 for none.
    int ControlAt(POINT pt) const;
    void StyleLink();
    // Puts the version block's legal notice into the wording of a control: the notice less its
    // last four characters (the year) is looked for there and the run it starts becomes the
    // whole notice.
    void TakeLegalNotice(int nCtrlId);

    vx::AboutBoxParts m_parts;
    std::unique_ptr<QFont> m_linkFont;
};
