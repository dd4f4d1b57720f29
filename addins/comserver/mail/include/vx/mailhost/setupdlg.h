// The mail add-in's setup dialog (template 1023 of VxMailHookRes), run in the native host's
// own process: the design text with the field names to insert, a preview for the first
// contact, the code field, "Trim" and "SaveDesign".
#pragma once
#include "vx/addin/contacts.h"
#include "vx/ui/dlg.h"

#include <memory>

namespace vx::mailhost {

class CSetupDlg : public CDialog {
public:
    CSetupDlg(const vx::addin::Contact& contact, const vx::addin::ContactFieldTable& table,
              vx::addin::ContactDesign& design, CWnd* parent = nullptr);

    BOOL OnInitDialog() override;
    void OnOK() override;
    void DoDataExchange(CDataExchange* pDX) override;

    void OnChangeDesign();
    void OnInsertFields();
    void OnClearDesign();

    DECLARE_MESSAGE_MAP()

private:
    const vx::addin::Contact& contact_;
    const vx::addin::ContactFieldTable& table_;
    vx::addin::ContactDesign& design_;
    int saveDesign_ = 1;
    int trim_ = 1;
    CString text_;
    int codeIndex_ = -1;
    bool ready_ = false;
};

// ContactSetup over the dialog, with the resource library made current while it runs. Without
// a display the stored design is used as it stands.
class DialogContactSetup : public vx::addin::ContactSetup {
public:
    // resourcePath: VxMailHookRes.
    explicit DialogContactSetup(std::string resourcePath) : resourcePath_(std::move(resourcePath)) {}
    bool Run(const vx::addin::Contact& first, const vx::addin::ContactFieldTable& table,
             vx::addin::ContactDesign& design) override;

private:
    std::string resourcePath_;
};

} // namespace vx::mailhost
