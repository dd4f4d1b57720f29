// The barcode property sheet: the barcode's own pages in front of the shared position page,
// the settings page that follows the protocol, and the rule that enables OK.
#pragma once
#include "vx/document/propsheetobj.h"

#include <vector>

class CBcdObj;
class CBcdInputDlg;
class CBcdProtocolDlg;
class CBcdSetupDlg;

// The input plug-in's page tells the sheet that its data changed, or asks for the limits.
constexpr UINT WM_BCD_PLUGIN_CHANGED = 0x2400;
constexpr UINT WM_BCD_PLUGIN_SYNC = 0x2401;

// The eight pages of one sheet run; the caller makes and deletes them. The two-dimensional
// kinds' pages are held as plain pages.
struct CBcdPages {
    CPropertyPage* qr = nullptr;
    CPropertyPage* dataMatrix = nullptr;
    CPropertyPage* pdf417 = nullptr;
    CBcdProtocolDlg* protocol = nullptr;
    CBcdSetupDlg* setup = nullptr;
    CBcdInputDlg* input = nullptr;
    CPropertyPage* rss = nullptr;
    CPropertyPage* maxiCode = nullptr;
};

class CBcdSheet : public CVxObjProperty {
    DECLARE_DYNAMIC(CBcdSheet)
public:
    CBcdSheet(LPCTSTR caption, CWnd* parent = nullptr, UINT firstPage = 0);
    ~CBcdSheet() override;

    // The string id of the protocol's display name (785 names Micro QR); -1 for none.
    static int GetProtocolNameId(int protocol);
    // The protocols in the order of the protocol list, with their name ids.
    struct ProtocolRow {
        int code;
        int nameId;
    };
    static const ProtocolRow* ProtocolRows(int& count);

    // Takes the object and the pages, and points each page back at this sheet.
    void BindPages(CBcdObj* obj, const CBcdPages& pages);
    // The data cannot be typed: the barcode is bound to a field or takes a linked text.
    void UpdateDataLock();
    BOOL CheckDataLength(int protocol, int length, int extra) const;
    // check 0: the protocol list shows another protocol than the committed one.
    void UpdateOkButton(int check);
    // The OK rule without touching the button.
    int ComputeOkState(int check) const;

    // The settings page of the protocol (null for the postal code).
    CPropertyPage* SettingsPageFor(int protocol) const;
    // Page 2 becomes the protocol's settings page, the shared pages staying behind it.
    void ReplaceSettingsPage(int protocol);
    // Adds or removes the settings page when the choice goes from or to the postal code.
    void ToggleSettingsPage(int protocol);

    BOOL OnInitDialog() override;
    LRESULT OnPluginChanged(WPARAM, LPARAM);
    LRESULT OnPluginSync(WPARAM, LPARAM);

    CPropertyPage* qrPage = nullptr;
    CPropertyPage* dataMatrixPage = nullptr;
    CPropertyPage* pdf417Page = nullptr;
    CBcdProtocolDlg* protocolPage = nullptr;
    CBcdSetupDlg* setupPage = nullptr;
    CBcdInputDlg* inputPage = nullptr;
    CPropertyPage* rssPage = nullptr;
    CPropertyPage* maxiCodePage = nullptr;
    CBcdObj* barcode = nullptr;
    int dataLocked = 0;
    // The number of barcode pages in front of the shared ones.
    int ownPageCount = 3;

private:
    // Takes the pages after the barcode's own ones out of the sheet, in order.
    std::vector<CPropertyPage*> TakeTrailingPages();
    void AddPages(const std::vector<CPropertyPage*>& pages);
    int CommittedProtocol() const;

    DECLARE_MESSAGE_MAP()
};

// The lowest and highest data length of a protocol; the postal code 1 to 99 (answer 0).
int GetProtocolLimits(int protocol, int* minimum, int* maximum);
