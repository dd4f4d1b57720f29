// The folder properties dialog and the device progress window.
#include "vx/archive/folderproptydlg.h"

#include "folderview_internal.h"
#include "vx/archive/folderview.h"
#include "vx/archive/shelverapp.h"
#include "vx/contents/helpers.h"
#include "vx/contents/shelverdoc.h"
#include "vx/gdi/gdiobj.h"
#include "vx/ui/app.h"
#include "vx/ui/msgbox.h"
#include "vx/ui/res.h"

namespace ct = vx::contents;
using namespace vx::archive;

namespace {

constexpr UINT kIddFolderProperties = 153;
constexpr UINT kIddDeviceProgress = 178;
constexpr int kIdcName = 1096;
constexpr int kIdcIcon = 1099;
constexpr int kIdcFileCount = 1100;
constexpr int kIdcFolderCount = 1101;
constexpr int kIdcLocation = 1102;

// The document: the program's, else the one of the folder view the dialog belongs to.
CShelverDoc* DocumentFor(CWnd* parent)
{
    if (CShelverDoc* doc = GetShelverDoc())
        return doc;
    if (auto* view = dynamic_cast<CFolderView*>(parent))
        return view->GetDocument();
    CFolderView* view = GetFolderView();
    return view ? view->GetDocument() : nullptr;
}

CString Decimal(int n)
{
    CString s;
    s.Format(u"%d", n);
    return s;
}

} // namespace

CFolderProptyDlg::CFolderProptyDlg(ct::FolderNode* folder, int image, CWnd* pParent)
    : CDialog(kIddFolderProperties, pParent), m_nImage(image), m_pFolder(folder)
{
}

// The dialog owns the extracted icon. It is freed here and not earlier, because the picture
// control goes on showing it while the window exists.
CFolderProptyDlg::~CFolderProptyDlg()
{
    if (m_hIcon)
        DestroyIcon(m_hIcon);
}

void CFolderProptyDlg::DoDataExchange(CDataExchange* pDX)
{
    CDialog::DoDataExchange(pDX);
    DDX_Text(pDX, kIdcName, m_strName);
    DDX_Text(pDX, kIdcFileCount, m_strFileCount);
    DDX_Text(pDX, kIdcFolderCount, m_strFolderCount);
    DDX_Text(pDX, kIdcLocation, m_strLocation);
}

// Fills the text members first and calls the base method last, since that call runs the exchange
// which writes them into the controls.
BOOL CFolderProptyDlg::OnInitDialog()
{
    CShelverDoc* doc = DocumentFor(m_pParentWnd);
    if (auto* edit = static_cast<CEdit*>(GetDlgItem(kIdcName)))
        edit->LimitText(64);
    if (!m_pFolder)
        return CDialog::OnInitDialog();
    m_strName = GetFolderDisplayName(m_pFolder->name);
    m_bEditable = 1;
    if (doc) {
        ct::FolderNode* root = ct::GetRootNode(m_pFolder);
        // Built-in folders cannot be renamed. For the filter and deleted trees the root is
        // compared too, which covers their subfolders. Subfolders of the unclassified folder stay
        // editable, as only that folder itself is listed.
        const bool fixed = m_pFolder == &doc->LibraryRoot() || m_pFolder == &doc->UnclassifiedRoot() ||
                           m_pFolder == &doc->FilterRoot() || root == &doc->FilterRoot() || m_pFolder == &doc->DeletedRoot() ||
                           root == &doc->DeletedRoot() || m_pFolder == &doc->FindRoot() || m_pFolder == &doc->TransferRoot() ||
                           m_pFolder == &doc->PrinterContentsRoot() || doc->IsPrinterFolder(m_pFolder) ||
                           doc->IsPrinterConfigFolder(m_pFolder) || doc->IsPrinterBackupFolder(m_pFolder);
        m_bEditable = fixed ? 0 : 1;
        m_strLocation = GetFolderDisplayPath(doc->GetFolderPath(m_pFolder));
        // The filter folder reports a fixed 3, for its label, CSV and bitmap groups, instead of
        // counting tree items.
        m_strFolderCount = m_pFolder == &doc->FilterRoot() ? Decimal(3) : Decimal(ct::CountTreeItems(m_pFolder));
        m_strFileCount = Decimal(doc->GetFolderItemCount(m_pFolder, true));
    }
    if (auto* edit = static_cast<CEdit*>(GetDlgItem(kIdcName)))
        edit->SetReadOnly(!m_bEditable);
    if (m_images.Create(32, 32, ILC_COLOR16 | ILC_MASK, 15, 0)) {
        CBitmap strip;
        // Magenta is the mask colour, so those pixels of the strip come out transparent.
        if (vx::LoadBitmapResource(strip, kIdbTreeImagesLarge))
            m_images.Add(&strip, RGB(255, 0, 255));
        if (HICON icon = m_images.ExtractIcon(m_nImage)) {
            if (auto* picture = static_cast<CStatic*>(GetDlgItem(kIdcIcon))) {
                // ExtractIcon creates an icon that the caller must destroy. The one the control
                // held before is destroyed here unless it is m_hIcon, which is freed just below;
                // without that test it would be destroyed twice.
                if (HICON old = picture->SetIcon(icon))
                    if (old != m_hIcon)
                        DestroyIcon(old);
            }
            if (m_hIcon)
                DestroyIcon(m_hIcon);
            m_hIcon = icon;
        }
    }
    SetWindowText(FormatString(kIdsPropertiesTitle, m_strName));
    CDialog::OnInitDialog();
    return TRUE;
}

// A read-only folder just closes the dialog. A blank name or a refused rename leaves it open for
// another try. The trimmed copy serves only the blank test; the rename gets the text as typed.
void CFolderProptyDlg::OnOK()
{
    if (!m_bEditable) {
        EndDialog(IDOK);
        return;
    }
    CString text;
    GetDlgItemText(kIdcName, text);
    CString trimmed = text;
    trimmed.TrimLeft();
    if (trimmed.IsEmpty()) {
        ct::RtlMessageBoxId(kIdpBadName, MB_OK | MB_ICONERROR);
        return;
    }
    CShelverDoc* doc = DocumentFor(m_pParentWnd);
    if (!doc || !doc->RenameFolder(m_pFolder, text, false, true))
        return;
    // Taken from the node, so the member holds the name as the document stored it.
    m_strName = m_pFolder->name;
    EndDialog(IDOK);
}

// The device progress window ------------------------------------------------------------------

CDevProgDlg::CDevProgDlg(CWnd* pParent) : m_pOwner(pParent) {}

BOOL CDevProgDlg::CreateHidden()
{
    if (!Create(kIddDeviceProgress, m_pOwner))
        return FALSE;
    ShowWindow(SW_HIDE);
    return TRUE;
}

BOOL CDevProgDlg::OnInitDialog()
{
    CDialog::OnInitDialog();
    CWnd* main = AfxGetMainWnd();
    CRect own, over;
    GetWindowRect(&own);
    if (main && main->GetSafeHwnd()) {
        main->GetWindowRect(&over);
        // Centres the window over the main one: with a left edge of 100, a width of 800 and an own
        // width of 300, x is 100 + 250 = 350. A window wider than the main one gets a negative
        // offset and overhangs evenly.
        const int x = over.left + (over.Width() - own.Width()) / 2;
        const int y = over.top + (over.Height() - own.Height()) / 2;
        SetWindowPos(&CWnd::wndTop, x, y, 0, 0, SWP_NOSIZE);
    } else {
        SetWindowPos(&CWnd::wndTop, 0, 0, 0, 0, SWP_NOSIZE | SWP_NOMOVE);
    }
    if (LPCTSTR name = AfxGetAppName())
        SetWindowText(name);
    return TRUE;
}

// The object deletes itself with its window, so it must be created with new, and no pointer to it
// may be used after the window is destroyed.
void CDevProgDlg::PostNcDestroy() { delete this; }
