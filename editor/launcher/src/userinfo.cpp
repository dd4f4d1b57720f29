/*
 * Lets the user edit three return-address senders, each a text and a picture path, and pick the
 * one in use. The dialog loads all three from the profile into m_texts and m_paths, shows the one
 * at m_current, and reads the edit fields back into those arrays when the selection changes or OK
 * is pressed. The senders reach the profile only on OK. Pictures go through the preview control,
 * which scales them with FitPictureRect. Once the dialog has closed with OK, the open documents
 * refresh their insertion fields.
 */
#include "vx/launcher/userinfo.h"

#include "vx/base/profile.h"
#include "vx/document/pictobj.h"
#include "vx/document/vxdoc.h"
#include "vx/gdi/dc.h"
#include "vx/launcher/folders.h"
#include "vx/merge/joindlg.h"
#include "vx/ui/app.h"
#include "vx/ui/commdlg.h"
#include "vx/ui/doc.h"
#include "vx/ui/msg.h"
#include "vx/ui/res.h"

#include <algorithm>

namespace vx::launcher {

namespace {

constexpr LPCWSTR kSection = u"Settings\\ReturnAddress";
constexpr UINT kUserCombo = 1260;
constexpr UINT kTextEdit = 1261;
constexpr UINT kPathEdit = 1262;
constexpr UINT kChoosePicture = 1263;
constexpr UINT kPreview = 1264;
// The folder kind of pictures.
constexpr int kPictureFolder = 2;

CString Value(LPCWSTR name) { return CString(vx::CurrentProfile().GetProfileStringW(kSection, name, u"")); }

// Stored names count from 1 while the arrays count from 0: user 0 with the stem UserTextData gives
// UserTextData1.
CString Numbered(LPCWSTR stem, int user)
{
    CString name;
    name.Format(u"%s%d", stem, user + 1);
    return name;
}

} // namespace

// Scales the picture up or down to fit the box and centres it. A 100 x 100 picture in a 200 x 100
// box has the ratios 1000 and 2000, so the height is kept, the width becomes 100 and the left edge
// moves in by 50. An empty box or picture gives an all-zero rectangle.
RECT FitPictureRect(const RECT& box, int width, int height)
{
    const int w = box.right - box.left;
    const int h = box.bottom - box.top;
    if (w <= 0 || h <= 0 || width <= 0 || height <= 0)
        return RECT{};
    // Shapes compared as width x 1000 / height, in 64 bits so that huge pictures cannot wrap.
    const long long boxRatio = (long long)w * 1000 / h;
    const long long picRatio = (long long)width * 1000 / height;
    int fw = w;
    int fh = h;
    if (picRatio < boxRatio)
        fw = int((long long)h * width / height);
    else
        fh = int((long long)w * height / width);
    const int left = box.left + (w - fw) / 2;
    const int top = box.top + (h - fh) / 2;
    return RECT{left, top, left + fw, top + fh};
}

// ---- the picture -------------------------------------------------------------------------

IMPLEMENT_DYNAMIC(CImageData, CBitmapObj)

CImageData::~CImageData() = default;

// ---- the preview -------------------------------------------------------------------------

IMPLEMENT_DYNAMIC(CPictCtrl, CStatic)

CPictCtrl::~CPictCtrl() = default;

BOOL CPictCtrl::SetImage(LPCTSTR path)
{
    // The new object replaces the old one before loading, so the former picture is gone even when
    // the load fails.
    m_image = std::make_unique<CImageData>();
    m_loaded = m_image->LoadFromFile(path, FALSE, FALSE) != FALSE;
    return m_loaded;
}

void CPictCtrl::DrawItem(CDC* dc, const RECT& rect)
{
    dc->FillSolidRect(&rect, RGB(255, 255, 255));
    const CImageData* image = GetImage();
    // Without a picture the white box is all there is.
    if (!image)
        return;
    const SIZE size = image->GetNaturalSize();
    const RECT target = FitPictureRect(rect, int(size.cx), int(size.cy));
    // A very narrow picture can scale to nothing: 1 x 1000 in a box 100 high gets the width 100 *
    // 1 / 1000 = 0, and is not drawn.
    if (target.right > target.left && target.bottom > target.top)
        m_image->DrawImage(dc, target, 0);
}

void CPictCtrl::OnPaint()
{
    CPaintDC dc(GetWidget());
    RECT rect{};
    GetClientRect(&rect);
    DrawItem(&dc, rect);
}

// ---- the dialog --------------------------------------------------------------------------

BEGIN_MESSAGE_MAP(CUserInfoDlg, CDialogHelp)
    ON_CBN_SELCHANGE(kUserCombo, OnUserChanged)
    ON_BN_CLICKED(kChoosePicture, OnChoosePicture)
END_MESSAGE_MAP()

CUserInfoDlg::CUserInfoDlg(CWnd* pParent) : CDialogHelp(kIddUserInfo, pParent), m_text(std::make_unique<CEditJointEx>()) {}

BOOL CUserInfoDlg::OnInitDialog()
{
    const BOOL result = CDialogHelp::OnInitDialog();
    for (int user = 0; user < 3; ++user) {
        m_texts[std::size_t(user)] = Value(Numbered(u"UserTextData", user));
        m_paths[std::size_t(user)] = Value(Numbered(u"UserImgPath", user));
    }
    // The number indexes both arrays, so a stored value outside 0 to 2 is pulled to the nearer
    // end; 7 becomes 2.
    m_current = std::clamp(int(vx::CurrentProfile().GetProfileIntW(kSection, u"CurrentUser", 0)), 0, 2);
    m_preview.SubclassDlgItem(kPreview, this);
    m_text->SubclassDlgItem(kTextEdit, this);
    if (auto* combo = static_cast<CComboBox*>(GetDlgItem(kUserCombo))) {
        // The entries must be in the list before one of them can be selected.
        FillComboFromResource(combo, kUserCombo);
        combo->SetCurSel(m_current);
    }
    ShowUser();
    return result;
}

void CUserInfoDlg::ShowUser()
{
    SetDlgItemText(kTextEdit, m_texts[std::size_t(m_current)]);
    SetDlgItemText(kPathEdit, m_paths[std::size_t(m_current)]);
    ShowPicture(m_paths[std::size_t(m_current)]);
}

void CUserInfoDlg::ShowPicture(const CString& path)
{
    if (path.IsEmpty())
        m_preview.DeleteImage();
    else
        m_preview.SetImage(path);
    if (m_preview.GetSafeHwnd())
        m_preview.Invalidate();
}

// The fields still hold the old sender when this runs, so they are saved under m_current before it
// moves; the other way round, one sender's data would overwrite another's. A combo with no
// selection gives -1, which keeps the current sender.
void CUserInfoDlg::OnUserChanged()
{
    GetDlgItemText(kTextEdit, m_texts[std::size_t(m_current)]);
    GetDlgItemText(kPathEdit, m_paths[std::size_t(m_current)]);
    auto* combo = static_cast<CComboBox*>(GetDlgItem(kUserCombo));
    const int selected = combo ? combo->GetCurSel() : m_current;
    if (selected >= 0 && selected < 3)
        m_current = selected;
    ShowUser();
}

void CUserInfoDlg::OnChoosePicture()
{
    CString filter;
    BuildImageFileFilter(filter);
    CString path;
    GetDlgItemText(kPathEdit, path);
    CFileDialog dialog(TRUE, nullptr, nullptr, OFN_FILEMUSTEXIST | OFN_PATHMUSTEXIST | OFN_HIDEREADONLY | OFN_OVERWRITEPROMPT,
                       filter, this);
    const CString start = GetInitialFileFolder(kPictureFolder, path);
    // m_ofn holds a bare pointer, so start has to live until DoModal has returned.
    dialog.m_ofn.lpstrInitialDir = start.GetString();
    if (dialog.DoModal() == IDOK) {
        const CString chosen = dialog.GetPathName();
        SetLastFileFolder(kPictureFolder, chosen);
        // The path goes to the field and the preview only; m_paths receives it when OnUserChanged
        // next reads the field.
        SetDlgItemText(kPathEdit, chosen);
        ShowPicture(chosen);
    }
    Invalidate();
}

void CUserInfoDlg::OnOK()
{
    // Collects what is still in the edit fields; without this, edits made since the last change of
    // sender would not be saved.
    OnUserChanged();
    auto& profile = vx::CurrentProfile();
    for (int user = 0; user < 3; ++user) {
        profile.WriteProfileStringW(kSection, Numbered(u"UserTextData", user), m_texts[std::size_t(user)]);
        profile.WriteProfileStringW(kSection, Numbered(u"UserImgPath", user), m_paths[std::size_t(user)]);
    }
    profile.WriteProfileInt(kSection, u"CurrentUser", m_current);
    // The chosen sender is stored a second time under names without a number, beside its numbered
    // entry.
    profile.WriteProfileStringW(kSection, u"TextData", m_texts[std::size_t(m_current)]);
    profile.WriteProfileStringW(kSection, u"ImgPath", m_paths[std::size_t(m_current)]);
    EndDialog(IDOK);
}

namespace {
// Every open label's sender fields take the current sender.
void RefreshOpenDocumentsUserFields()
{
    CWinApp* app = AfxGetApp();
    if (!app || !app->m_pDocManager)
        return;
    // GetNextDoc moves pos on to the next document, and documents of other classes fail the cast
    // and are passed over.
    for (CDocTemplate* docTemplate : app->m_pDocManager->GetTemplates())
        for (POSITION pos = docTemplate->GetFirstDocPosition(); pos;)
            if (auto* doc = dynamic_cast<CVxDoc*>(docTemplate->GetNextDoc(pos)))
                doc->RefreshInsertionFields();
}
} // namespace

// OnOK writes the profile before it ends the dialog, so the refresh runs after the new sender has
// been stored. A parent that has no window is replaced by null.
void OpenUserInfoDialog(CWnd* pParent)
{
    CUserInfoDlg dialog(pParent && pParent->GetSafeHwnd() ? pParent : nullptr);
    // The labels' sender fields show the sender chosen now.
    if (dialog.DoModal() == IDOK)
        RefreshOpenDocumentsUserFields();
}

} // namespace vx::launcher
