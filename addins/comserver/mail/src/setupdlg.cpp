/*
 * Lets the user edit the text template that turns a contact into a record, with a live preview, in
 * a process that may have no toolkit running yet. The dialog copies the caller's design into
 * members when it is built and writes back only in OnOK, so cancelling leaves that design alone.
 * UpdateData moves values between members and controls; the handlers read the controls before they
 * use the members. Run prepares the application and the resource library, then runs the dialog
 * modally.
 */
#include "vx/mailhost/setupdlg.h"

#include "vx/addin/text.h"
#include "vx/ui/ctl.h"
#include "vx/ui/language.h"
#include "vx/ui/res.h"

#include <QtGui/QGuiApplication>
#include <QtWidgets/QApplication>

#include <algorithm>
#include <cstdlib>
#include <vector>

namespace vx::mailhost {
namespace {

constexpr int IDD_CONTACT_SETUP = 1023;
constexpr int IDC_DESIGN = 1010;
constexpr int IDC_FIELDS = 1011;
constexpr int IDC_INSERT = 1012;
constexpr int IDC_CLEAR = 1013;
constexpr int IDC_PREVIEW = 1014;
constexpr int IDC_SAVEDESIGN = 1015;
constexpr int IDC_CODEFIELD = 1016;
constexpr int IDC_TRIM = 1018;
constexpr DWORD kNoPrefix = 0x80;
// At most this many fields go in with one press of the insert button.
constexpr int kMaxInsert = 100;

// A blank goes before a tag that follows another.
void AppendTag(CString& text, const CString& name)
{
    // Plain text is joined directly: "Tel" becomes "Tel[Name]", while "[A]" becomes "[A] [B]".
    if (!text.IsEmpty() && text[text.GetLength() - 1] == u']')
        text += u' ';
    text += u'[' + name + u']';
}

} // namespace

BEGIN_MESSAGE_MAP(CSetupDlg, CDialog)
    ON_EN_CHANGE(IDC_DESIGN, OnChangeDesign)
    ON_LBN_SELCHANGE(IDC_FIELDS, OnChangeDesign)
    ON_BN_CLICKED(IDC_INSERT, OnInsertFields)
    ON_BN_CLICKED(IDC_CLEAR, OnClearDesign)
    ON_BN_CLICKED(IDC_TRIM, OnChangeDesign)
END_MESSAGE_MAP()

CSetupDlg::CSetupDlg(const vx::addin::Contact& contact, const vx::addin::ContactFieldTable& table,
                     vx::addin::ContactDesign& design, CWnd* parent)
    : CDialog(IDD_CONTACT_SETUP, parent), contact_(contact), table_(table), design_(design)
{
    saveDesign_ = design.saveDesign ? 1 : 0;
    trim_ = design.trim ? 1 : 0;
    text_ = design.design;
    codeIndex_ = design.codeIndex;
}

void CSetupDlg::DoDataExchange(CDataExchange* pDX)
{
    CDialog::DoDataExchange(pDX);
    DDX_Text(pDX, IDC_DESIGN, text_);
    DDX_CBIndex(pDX, IDC_CODEFIELD, codeIndex_);
    DDX_Check(pDX, IDC_SAVEDESIGN, saveDesign_);
    DDX_Check(pDX, IDC_TRIM, trim_);
}

BOOL CSetupDlg::OnInitDialog()
{
    auto* fields = static_cast<CListBox*>(GetDlgItem(IDC_FIELDS));
    auto* codes = static_cast<CComboBox*>(GetDlgItem(IDC_CODEFIELD));
    if (!fields || !codes)
        return FALSE;
    fields->ResetContent();
    codes->ResetContent();
    // Without a stored choice the dialog proposes the mailing address's postal code.
    if (codeIndex_ < 0)
        codeIndex_ = table_.PositionOf(vx::addin::kFieldMailingPostalCode);
    // Both lists are filled in the table's order, so an index in either is also the field's
    // position in the table, which codeIndex_ holds.
    for (const CString& name : table_.Names()) {
        fields->AddString(name);
        codes->AddString(name);
    }
    // A contact's text may hold an ampersand, which a static control would otherwise take as the
    // mark of a shortcut letter.
    if (CWnd* preview = GetDlgItem(IDC_PREVIEW))
        preview->ModifyStyle(0, kNoPrefix);
    // Comes after the lists are filled: the exchange selects codeIndex_ in the combo box, which
    // needs its entries by then.
    CDialog::OnInitDialog();
    ready_ = true;
    if (auto* edit = static_cast<CEdit*>(GetDlgItem(IDC_DESIGN))) {
        edit->SetSel(text_.GetLength(), text_.GetLength());
        edit->SetFocus();
    }
    OnChangeDesign();
    return FALSE;
}

void CSetupDlg::OnChangeDesign()
{
    // Not while the controls are being filled: they would be read back half set.
    if (!ready_)
        return;
    UpdateData(TRUE);
    vx::addin::ContactFields fields(contact_, table_);
    SetDlgItemText(IDC_PREVIEW, vx::addin::ExpandDesign(text_, fields, trim_ == 1));
    auto* list = static_cast<CListBox*>(GetDlgItem(IDC_FIELDS));
    // Inserting needs a chosen field; OK and Clear need a text, so their buttons are off for an
    // empty design.
    if (CWnd* insert = GetDlgItem(IDC_INSERT))
        insert->EnableWindow(list && list->GetSelCount() > 0);
    for (int id : {int(IDOK), IDC_CLEAR})
        if (CWnd* w = GetDlgItem(id))
            w->EnableWindow(!text_.IsEmpty());
}

void CSetupDlg::OnInsertFields()
{
    UpdateData(TRUE);
    auto* edit = static_cast<CEdit*>(GetDlgItem(IDC_DESIGN));
    auto* list = static_cast<CListBox*>(GetDlgItem(IDC_FIELDS));
    if (!edit || !list)
        return;
    int start = 0, end = 0;
    edit->GetSel(start, end);
    // The control's positions are held within text_, so that Left and Mid work with 0 <= start <=
    // end <= length.
    start = std::max(0, std::min(start, text_.GetLength()));
    end = std::max(start, std::min(end, text_.GetLength()));
    std::vector<int> chosen(kMaxInsert);
    // A negative count, the list's error answer, becomes an empty choice.
    chosen.resize(std::size_t(std::max(0, list->GetSelItems(kMaxInsert, chosen.data()))));
    auto names = [&](CString& into) {
        for (int i : chosen) {
            CString name;
            list->GetText(i, name);
            AppendTag(into, name);
        }
    };
    CString text;
    int caret = 0;
    if (start == text_.GetLength()) {
        text = text_;
        names(text);
        caret = text.GetLength();
    } else {
        // The selected range goes; the tags go in at its start.
        text = text_.Left(start);
        // With "ab cd", start 2 and end 3, one tag gives "ab[Name]cd".
        names(text);
        text += text_.Mid(end);
        caret = std::max(0, start + (text.GetLength() - text_.GetLength()));
    }
    // The choice is taken back, so a second press does not insert the same fields again;
    // OnChangeDesign then finds none chosen and disables the button.
    for (int i : chosen)
        list->SetSel(i, FALSE);
    text_ = text;
    // The new text must reach the control before OnChangeDesign, which reads the control back into
    // text_ and would restore the old one.
    UpdateData(FALSE);
    OnChangeDesign();
    edit->SetSel(caret, caret);
    edit->SetFocus();
}

void CSetupDlg::OnClearDesign()
{
    SetDlgItemText(IDC_DESIGN, u"");
    OnChangeDesign();
    if (CWnd* list = GetDlgItem(IDC_FIELDS))
        list->SetFocus();
}

void CSetupDlg::OnOK()
{
    auto* codes = static_cast<CComboBox*>(GetDlgItem(IDC_CODEFIELD));
    CString codeName;
    if (codes && codes->GetCurSel() >= 0)
        codes->GetLBText(codes->GetCurSel(), codeName);
    // A failed exchange keeps the dialog open and the caller's design untouched.
    if (!UpdateData(TRUE))
        return;
    design_.design = text_;
    design_.codeIndex = codeIndex_;
    design_.codeName = codeName;
    design_.saveDesign = saveDesign_ != 0;
    design_.trim = trim_ == 1;
    EndDialog(IDOK);
}

bool DialogContactSetup::Run(const vx::addin::Contact& first, const vx::addin::ContactFieldTable& table,
                             vx::addin::ContactDesign& design)
{
    if (!QApplication::instance()) {
        // The mail client's session gives the display; without one the stored design serves.
        const bool display = std::getenv("DISPLAY") || std::getenv("WAYLAND_DISPLAY") || std::getenv("QT_QPA_PLATFORM");
        if (!display)
            return true;
        // Static, because QApplication keeps a reference to argc and needs argv for as long as it
        // lives. The object itself stays until the process ends, and later clicks find it through
        // instance().
        static int argc = 1;
        static char name[] = "vxmailhost";
        static char* argv[] = {name, nullptr};
        new QApplication(argc, argv);
        // The toolkit's own texts (an edit's menu) speak the programs' language here too.
        vx::InstallToolkitLanguage();
    }
    auto lib = vx::ResourceLibrary::Load(resourcePath_);
    if (!lib)
        return true;
    // The dialog's template comes from the current library, so it must be set before the dialog
    // runs; it is taken back right after.
    vx::SetResourceLibrary(lib);
    CSetupDlg dlg(first, table, design);
    const INT_PTR result = dlg.DoModal();
    vx::SetResourceLibrary(nullptr);
    // A dialog that cannot be made leaves the stored design as it is.
    return result == IDOK || result == -1;
}

} // namespace vx::mailhost
