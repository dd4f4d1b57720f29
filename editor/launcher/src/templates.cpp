/*
 * Finds label templates on disk, shows them as a grid of thumbnails and lets the user choose one
 * on a wizard page. The page takes the folder and the paper format from the sheet's first page and
 * hands them to the list's Fill, which turns the matching file names into sorted cells. Pictures
 * are made later, cell by cell, through the application's shared thumbnail cache, and a cell that
 * fails is remembered until the next Fill. The selection decides which wizard buttons are enabled,
 * and moving on from the page loads the chosen file as the sheet's preview.
 */
#include "vx/launcher/templates.h"

#include "vx/base/fsutil.h"
#include "vx/document/lifecycle.h"
#include "vx/document/thumb.h"
#include "vx/document/unitconv.h"
#include "vx/gdi/dc.h"
#include "vx/gdi/gdiobj.h"
#include "vx/text/textdraw.h"
#include "vx/launcher/folders.h"
#include "vx/launcher/launchfirst.h"
#include "vx/launcher/thumbcache.h"
#include "vx/printer/vxprinter.h"
#include "vx/storage/xml.h"
#include "vx/storage/zip.h"
#include "vx/ui/propsheet.h"

#include <QtGui/QImage>
#include <QtGui/QPainter>

#include <algorithm>
#include <filesystem>
#include <system_error>

namespace vx::launcher {

namespace {

constexpr int IDC_TEMPLATE_LIST = 10141;
constexpr int IDC_CONNECT_DB = 10142;
constexpr int IDC_CURRENT_MEDIA = 10143;
constexpr int IDC_ACTIVE_TEXT = 10144;

// label.xml is markup only; the reader of label files refuses more as well.
constexpr uint64_t kMaxLabelXmlBytes = uint64_t(64) << 20;

std::filesystem::path Native(const CString& path) { return std::filesystem::path(vx::NativePath(path.View())); }
CString Wide(const std::filesystem::path& p) { return CString(vx::WidePath(p.string())); }

// A null parent gives a null element, so calls can be nested and only the last result needs a
// test.
vx::XmlElement ChildElement(const vx::XmlNode& parent, std::u16string_view local)
{
    if (!parent)
        return vx::XmlElement();
    for (vx::XmlElement e = parent.FirstChildElement(); e; e = e.NextSiblingElement())
        if (e.BaseName() == local)
            return e;
    return vx::XmlElement();
}

bool IsLbxName(const std::filesystem::path& p)
{
    std::u16string ext = p.extension().u16string();
    // Only ASCII letters are folded; the bound also keeps tolower inside the range it is defined
    // for. "A.LBX" therefore matches as well as "a.lbx".
    std::transform(ext.begin(), ext.end(), ext.begin(), [](char16_t c) { return char16_t(c < 128 ? std::tolower(c) : c); });
    return ext == u".lbx";
}

} // namespace

// Takes the format number from the paper element of label.xml inside the template's zip. Every
// failure returns 0, and since the callers use 0 to mean "no filter", an unreadable file never
// matches a particular format.
int ReadTemplateFormat(const CString& path)
{
    vx::ZipReader zip;
    const std::string native = vx::NativePath(path.View());
    if (vx::CheckReadableFile(native, kMaxLabelFileBytes) != vx::FileCheck::Ok || !zip.Open(native))
        return 0;
    std::vector<uint8_t> bytes;
    if (!zip.ReadMember("label.xml", kMaxLabelXmlBytes, bytes))
        return 0;
    vx::XmlDocument doc;
    if (!doc.LoadFromMemory(std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size())))
        return 0;
    const vx::XmlElement paper = ChildElement(ChildElement(ChildElement(doc.DocumentElement(), u"body"), u"sheet"), u"paper");
    if (!paper)
        return 0;
    const auto format = paper.GetAttribute(u"format");
    if (!format || format->empty())
        return 0;
    int value = 0;
    for (char16_t c : *format) {
        // The limit is tested before the digit is added: at most 100000000 gets through, which can
        // grow to 1000000009 and still fits an int. "259" runs through 2, 25 and 259; a sign, a
        // space or a letter rejects the whole value.
        if (c < u'0' || c > u'9' || value > 100000000)
            return 0;
        value = value * 10 + (c - u'0');
    }
    return value;
}

// Returns bare file names in whatever order the directory gives them, so callers must add the
// folder and sort. A folder that cannot be opened yields an empty list rather than an exception.
std::vector<CString> ListTemplateNames(const CString& folder)
{
    std::vector<CString> out;
    std::error_code ec;
    for (std::filesystem::directory_iterator it(Native(folder), ec), end; !ec && it != end; it.increment(ec))
        if (IsLbxName(it->path()) && !it->is_directory(ec))
            out.push_back(Wide(it->path().filename()));
    return out;
}

// Unlike ListTemplateNames, this returns paths with the folder included.
std::vector<CString> ListSubfolders(const CString& folder)
{
    std::vector<CString> out;
    std::error_code ec;
    for (std::filesystem::directory_iterator it(Native(folder), ec), end; !ec && it != end; it.increment(ec))
        if (it->is_directory(ec))
            out.push_back(Wide(it->path()));
    return out;
}

int CountSubfolders(const CString& folder) { return int(ListSubfolders(folder).size()); }

void SortNoCase(std::vector<CString>& paths)
{
    // The stable sort keeps names that differ only in case in the order they came in.
    std::stable_sort(paths.begin(), paths.end(), [](const CString& a, const CString& b) { return a.CompareNoCase(b) < 0; });
}

// With format 0 no template is opened and the count is that of the names. For another format the
// caller supplies the lookup, so it can pass one that remembers its answers; without a lookup
// nothing matches.
int CountTemplates(const CString& folder, int format, const std::function<int(const CString&)>& formatOf)
{
    int n = 0;
    for (const CString& name : ListTemplateNames(folder))
        if (format == 0 || (formatOf && formatOf(folder + u"/" + name) == format))
            ++n;
    return n;
}

// kind is an index into the table below, 0 to 2, and other values give an empty path. The folder
// lookup gets a null printer when the name yields none, but a default FolderPrinter when the
// printer has no media record.
CString GetTemplateFolder(const CString& printerName, int kind)
{
    FolderPrinter fp;
    const FolderPrinter* p = nullptr;
    if (CVXPrinter* printer = GetPrinterList().FindOrAddPrinter(printerName, 0)) {
        if (const _MEDIARECORD* media = printer->GetMediaRecord())
            fp.printerId = media->dwPrinterId & 0xFFFF;
        p = &fp;
    }
    static const int kinds[] = {kFolderTemplate, kFolderSharedTemplate, kFolderTemplateProduct};
    return kind >= 0 && kind <= 2 ? GetKnownFolder(kinds[kind], p) : CString();
}

// ---- the thumbnail list ----

IMPLEMENT_DYNAMIC(CTemplateFileView, CMultiCell)

int CTemplateFileView::GetTemplateFormat(const CString& path)
{
    // Answers are kept per path, including the 0 of a file that could not be read. Fill does not
    // drop them, so refilling with another format need not reopen files already examined.
    const std::u16string key(path.View());
    if (auto it = m_formats.find(key); it != m_formats.end())
        return it->second;
    const int format = ReadTemplateFormat(path);
    m_formats[key] = format;
    return format;
}

int CTemplateFileView::Fill(const CString& folder, int columns, int rows, int format)
{
    // The failures are cell numbers, which mean nothing once the cells hold other files.
    m_failed.clear();
    std::vector<CString> kept;
    for (const CString& name : ListTemplateNames(folder))
        if (format == 0 || GetTemplateFormat(folder + u"/" + name) == format)
            kept.push_back(name);
    // The cells must exist before they can take their texts, and they need their texts before they
    // can be sorted. After the sort a position in kept no longer tells the cell, which is why
    // paths are later rebuilt from m_folder and the cell's text.
    SetCellCount(int(kept.size()), columns, rows, TRUE);
    m_folder = folder;
    for (size_t i = 0; i < kept.size(); ++i)
        SetCellText(int(i), kept[i]);
    SortCells(int(kept.size()));
    SelectCell(0);
    if (GetSafeHwnd())
        Invalidate();
    return int(kept.size());
}

// Returns the selected cell's number, or -1 with out untouched when the list is empty, the
// selection is out of range or the cell has no text.
int CTemplateFileView::GetSelectedPath(CString& out) const
{
    if (m_cellCount <= 0 || m_selected < 0 || m_selected >= m_cellCount)
        return -1;
    CString name;
    GetCellText(m_selected, name);
    if (name.IsEmpty())
        return -1;
    out = m_folder + u"/" + name;
    return m_selected;
}

BOOL CTemplateFileView::HasFailed(int index) const
{
    return std::find(m_failed.begin(), m_failed.end(), index) != m_failed.end();
}

// Draws at the size image already has, so the caller must allocate it first. The grey fill comes
// before the label and remains wherever the label does not cover the cell.
bool CTemplateFileView::RenderTemplate(const CString& path, QImage& image, CString& caption)
{
    CDC dc;
    if (!dc.AttachImage(&image))
        return false;
    const RECT cell{0, 0, image.width(), image.height()};
    dc.FillSolidRect(&cell, RGB(128, 128, 128));
    return DrawLabelFileThumbnail(path, &caption, &dc, cell, VX_THUMB_LABELS) != FALSE;
}

std::unique_ptr<QImage> CTemplateFileView::CreateCellImage(int index, const CSize& size)
{
    if (size.cx <= 0 || size.cy <= 0 || HasFailed(index))
        return nullptr;
    CString name;
    GetCellText(index, name);
    const CString path = m_folder + u"/" + name;
    std::error_code ec;
    if (name.IsEmpty() || !std::filesystem::is_regular_file(Native(path), ec)) {
        // Remembering the failure makes later requests for this cell return at once instead of
        // reading the file again. It also keeps UpdateWizardButtons from offering Next or Finish
        // for it.
        m_failed.push_back(index);
        return nullptr;
    }
    // The key gathers what the picture depends on besides its path: file time, cell size, view
    // mode, unit and current printer. A change in one of them makes Find miss, and the label is
    // drawn again.
    ThumbKey key;
    key.fileTime = ThumbFileTime(path);
    key.width = size.cx;
    key.height = size.cy;
    key.viewMode = m_viewMode;
    key.unit = GetDisplayUnit(FALSE) != 0 ? 1 : 0;
    GetPrinterList().GetCurrentPrinterKey(key.printerId, TRUE);
    CString caption;
    QImage picture;
    // Without a file time a changed file could not be told from the old one, so the lookup is
    // skipped; Store refuses such a key too, and the picture is drawn on each request.
    if (key.fileTime.IsEmpty() || !AppTemplateCache().Find(path, key, caption, picture)) {
        picture = QImage(size.cx, size.cy, QImage::Format_RGB32);
        if (!RenderTemplate(path, picture, caption)) {
            m_failed.push_back(index);
            return nullptr;
        }
        AppTemplateCache().Store(path, key, caption, picture);
    }
    // The texts go onto a separate image after the picture has been stored, so the cache holds the
    // label without its file name and caption.
    auto image = std::make_unique<QImage>(picture.convertToFormat(QImage::Format_RGB32));
    CDC dc;
    if (dc.AttachImage(image.get())) {
        RECT text{2, 3, size.cx - 2, size.cy - 3};
        dc.SelectStockObject(DEFAULT_GUI_FONT);
        dc.SetBkMode(TRANSPARENT);
        dc.SetTextColor(RGB(0, 0, 0));
        // Only the name without its extension is shown: "Address.lbx" becomes "Address", centred
        // at the bottom. The caption goes to the top right, so the two can share one rectangle.
        const std::filesystem::path p = Native(name);
        const CString title = Wide(p.stem());
        dc.DrawText(title, title.GetLength(), &text, DT_CENTER | DT_BOTTOM | DT_SINGLELINE | DT_NOPREFIX | DT_END_ELLIPSIS);
        if (m_viewMode == 1)
            dc.DrawText(caption, caption.GetLength(), &text, DT_RIGHT | DT_SINGLELINE | DT_NOPREFIX);
    }
    return image;
}

// ---- the second page ----

IMPLEMENT_DYNAMIC(CLaunchSelectSampleDlg, CLaunchPropertyPage)

CLaunchSelectSampleDlg::CLaunchSelectSampleDlg() : CLaunchPropertyPage(kIddLaunchSample) {}

void CLaunchSelectSampleDlg::DoDataExchange(CDataExchange* pDX)
{
    CLaunchPropertyPage::DoDataExchange(pDX);
    DDX_Check(pDX, IDC_ACTIVE_TEXT, m_useActiveText);
    DDX_Check(pDX, IDC_CURRENT_MEDIA, m_useCurrentMedia);
}

BOOL CLaunchSelectSampleDlg::OnInitDialog()
{
    // The settings go into the members before the base class runs, because its OnInitDialog calls
    // DoDataExchange, which copies the members to the check boxes.
    const DWORD settings = CLaunchPropertySheet::Settings();
    m_useActiveText = (settings & kLaunchUseActiveText) ? 1 : 0;
    m_useCurrentMedia = (settings & kLaunchUseCurrentMedia) ? 1 : 0;
    CLaunchPropertyPage::OnInitDialog();
    if (!m_list.GetSafeHwnd())
        m_list.CreateFromDlgItem(this, IDC_TEMPLATE_LIST);
    // Set before FillTemplates so that the cells are drawn with their captions.
    m_list.m_viewMode = 1;
    CLaunchPropertySheet* sheet = GetLaunchSheet();
    // Using the current media needs an open document, and using its text also needs tagged texts
    // in it.
    const bool active = sheet && sheet->m_activeDoc;
    const bool tagged = active && sheet->ActiveHasTaggedTexts();
    if (CWnd* w = GetDlgItem(IDC_ACTIVE_TEXT))
        w->EnableWindow(tagged);
    if (CWnd* w = GetDlgItem(IDC_CURRENT_MEDIA))
        w->EnableWindow(active);
    // An option that cannot apply is shown unticked even when the saved setting is on, so a
    // disabled box never looks active.
    CheckDlgButton(IDC_ACTIVE_TEXT, tagged && m_useActiveText ? BST_CHECKED : BST_UNCHECKED);
    CheckDlgButton(IDC_CURRENT_MEDIA, active && m_useCurrentMedia ? BST_CHECKED : BST_UNCHECKED);
    FillTemplates();
    return TRUE;
}

// Refills the list for the folder and media chosen on the first page. When the folder is empty or
// gone, the cells stay as they were; the database box follows the resulting cell count either way.
void CLaunchSelectSampleDlg::FillTemplates()
{
    CLaunchPropertySheet* sheet = GetLaunchSheet();
    if (!sheet)
        return;
    const CString folder = sheet->First().m_selectedFolder;
    std::error_code ec;
    if (!folder.IsEmpty() && std::filesystem::is_directory(Native(folder), ec))
        m_list.Fill(folder, 2, 2, int(sheet->First().m_media));
    if (CWnd* w = GetDlgItem(IDC_CONNECT_DB))
        w->EnableWindow(m_list.GetCellCount() > 0);
}

BOOL CLaunchSelectSampleDlg::IsConnectChecked() const
{
    return GetSafeHwnd() && IsDlgButtonChecked(IDC_CONNECT_DB) == BST_CHECKED;
}

// Back is offered in every case. A usable selection adds Next when the database box is ticked and
// Finish when it is not; a cell whose thumbnail failed adds neither.
void CLaunchSelectSampleDlg::UpdateWizardButtons()
{
    CString path;
    const bool selected = m_list.GetSelectedPath(path) >= 0 && !m_list.HasFailed(m_list.GetSelectedCell());
    DWORD buttons = PSWIZB_BACK;
    if (selected)
        buttons |= IsConnectChecked() ? PSWIZB_NEXT : PSWIZB_FINISH;
    PostSheet(PSM_SETWIZBUTTONS, 0, LPARAM(buttons));
}

BOOL CLaunchSelectSampleDlg::OnSetActive()
{
    // Fill selects cell 0, so the user's choice is saved first and restored if that number still
    // exists. It is a position, not a file: in a different folder it may point to another
    // template.
    const int remembered = m_list.GetSelectedCell();
    FillTemplates();
    if (remembered >= 0 && remembered < m_list.GetCellCount())
        m_list.SelectCell(remembered);
    UpdateWizardButtons();
    SetFinishButtonText();
    return CLaunchPropertyPage::OnSetActive();
}

BOOL CLaunchSelectSampleDlg::OnCommand(WPARAM wParam, LPARAM lParam)
{
    const UINT id = LOWORD(wParam), code = HIWORD(wParam);
    if (id == IDC_CONNECT_DB && code == BN_CLICKED) {
        UpdateWizardButtons();
        return TRUE;
    }
    if (id == IDC_TEMPLATE_LIST && code == LBN_SELCHANGE) {
        UpdateWizardButtons();
        return TRUE;
    }
    if (id == IDC_TEMPLATE_LIST && code == LBN_DBLCLK) {
        CString path;
        // A double click presses the button that a single selection would have enabled, so it
        // follows the same path through OnNotify as a real press.
        if (m_list.GetSelectedPath(path) >= 0)
            PostSheet(PSM_PRESSBUTTON, IsConnectChecked() ? PSBTN_NEXT : PSBTN_FINISH, 0);
        return TRUE;
    }
    return CLaunchPropertyPage::OnCommand(wParam, lParam);
}

BOOL CLaunchSelectSampleDlg::OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* pResult)
{
    const NMHDR* hdr = reinterpret_cast<const NMHDR*>(lParam);
    CLaunchPropertySheet* sheet = GetLaunchSheet();
    if (hdr && sheet) {
        if (hdr->code == PSN_WIZNEXT || hdr->code == PSN_WIZFINISH) {
            // Brings the check boxes into the members before the preview is loaded and the page is
            // left.
            UpdateData(TRUE);
            CString path;
            if (m_list.GetSelectedPath(path) >= 0 && sheet->LoadPreview(path) == 0) {
                // The template cannot be opened: the sheet stays.
                *pResult = hdr->code == PSN_WIZNEXT ? LRESULT(-1) : LRESULT(TRUE);
                return TRUE;
            }
        } else if (hdr->code == PSN_WIZBACK) {
            // Going back may lead to another folder or medium, so a preview loaded by an earlier
            // Next is closed.
            sheet->ClosePreview();
        }
    }
    return CLaunchPropertyPage::OnNotify(wParam, lParam, pResult);
}

} // namespace vx::launcher
