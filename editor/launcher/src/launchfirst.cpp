#include "vx/launcher/launchfirst.h"

#include "launchstrings.h"
#include "vx/base/fsutil.h"
#include "vx/document/layoutsheet.h"
#include "vx/document/unitconv.h"
#include "vx/document/vxdlg.h"
#include "vx/launcher/launchhist.h"
#include "vx/launcher/templates.h"
#include "vx/printer/vxprinter.h"
#include "vx/ui/app.h"
#include "vx/ui/propsheet.h"
#include "vx/ui/res.h"

#include <filesystem>
#include <system_error>

namespace vx::launcher {

namespace {

constexpr UINT kIdsNewTab = 10127;
constexpr UINT kIdsByUseTab = 10128;
constexpr UINT kIdsHorizontal = 10150;
constexpr UINT kIdsVertical = 10151;
constexpr UINT kIdsAllSizes = 22851;
constexpr UINT kIdFileOpen = 57601;

bool FolderExists(const CString& path)
{
    std::error_code ec;
    return !path.IsEmpty() && std::filesystem::is_directory(std::filesystem::path(vx::NativePath(path.View())), ec);
}

CString NameWithoutExtension(const CString& path)
{
    return CString(vx::WidePath(std::filesystem::path(vx::NativePath(path.View())).stem().string()));
}

} // namespace

int ClampLaunchTab(int remembered, int tabCount)
{
    if (tabCount <= 0)
        return 0;
    return remembered < 0 ? 0 : (remembered >= tabCount ? tabCount - 1 : remembered);
}

IMPLEMENT_DYNAMIC(CLaunchDlg, CLaunchPropertyPage)

BEGIN_MESSAGE_MAP(CLaunchDlg, CLaunchPropertyPage)
    ON_WM_LBUTTONDOWN()
END_MESSAGE_MAP()

CLaunchDlg::CLaunchDlg() : CLaunchPropertyPage(kIddLaunchFirst) {}

int CLaunchDlg::GetTabCount() const { return m_tabs.GetSafeHwnd() ? m_tabs.GetItemCount() : 0; }

BOOL CLaunchDlg::OnInitDialog()
{
    CLaunchPropertyPage::OnInitDialog();
    m_cells.CreateFromDlgItem(this, kIdcCells);
    m_printers.SubclassDlgItem(kIdcPrinterList, this);
    m_sizes.SubclassDlgItem(kIdcSizeList, this);
    m_tabs.SubclassDlgItem(kIdcTabs, this);
    // The printer list holds the current printer until it is dropped down.
    m_printers.ResetContent();
    m_printerName = CLayoutSheet().GetPrinterName();
    if (!m_printerName.IsEmpty()) {
        m_printers.AddString(m_printerName);
        m_printers.SetCurSel(0);
    }
    if (m_printers.GetCount() == 0) {
        for (int id : {kIdcPrinterList, kIdcSizeList, kIdcCells})
            if (CWnd* w = GetDlgItem(id))
                w->EnableWindow(FALSE);
        m_cells.EnableWindow(FALSE);
    } else {
        FillSizeList(m_printerName);
    }
    const int remembered = int((CLaunchPropertySheet::Settings() & kLaunchTabMask) >> 8);
    m_tabs.DeleteAllItems();
    m_tabs.InsertItem(0, StringOr(kIdsNewTab, u"Új"));
    m_tabs.InsertItem(1, StringOr(kIdsByUseTab, u"Használat alapján válogat"));
    RebuildCategoryTabs();
    m_tab = ClampLaunchTab(remembered, GetTabCount());
    m_tabs.SetCurSel(m_tab);
    if (m_tab > 1) {
        m_sizes.SetCurSel(0);
        m_media = 0;
    }
    SelectTab(m_tab);
    if (CWnd* history = GetDlgItem(kIdcHistory)) {
        const std::vector<CString> recent = RecentLayoutFiles();
        history->EnableWindow(!recent.empty() && !recent.front().IsEmpty());
    }
    CheckDlgButton(kIdcDontShow, BST_UNCHECKED);
    if (!m_openedAtStart)
        if (CWnd* box = GetDlgItem(kIdcDontShow)) {
            box->EnableWindow(FALSE);
            box->ShowWindow(SW_HIDE);
        }
    return TRUE;
}

BOOL CLaunchDlg::FillSizeList(const CString& printerName)
{
    m_sizes.ResetContent();
    m_paperNumbers.clear();
    if (CLaunchPropertySheet* sheet = GetLaunchSheet())
        sheet->Sample().m_list.ClearFormats();
    CVXPrinter* printer = GetPrinterList().FindOrAddPrinter(printerName, 0);
    if (!printer)
        return FALSE;
    m_sizes.SetItemData(m_sizes.AddString(StringOr(kIdsAllSizes, u"All")), 0);
    if (const _MEDIARECORD* media = printer->GetMediaRecord()) {
        const bool inch = GetDisplayUnit(FALSE) != 0;
        for (INT_PTR i = 0; i < media->tapes.GetSize(); ++i) {
            const _TAPELIST& t = media->tapes[i];
            if ((t.dwFlags & 0x100) || t.bSubKind >= 2)
                continue;
            const int at = m_sizes.AddString(inch ? t.szName2 : t.szName);
            m_sizes.SetItemData(at, t.wId);
        }
    }
    m_media = DWORD(SelectCurrentMedia());
    return TRUE;
}

int CLaunchDlg::SelectCurrentMedia()
{
    int at = 0;
    if (CLaunchPropertySheet::Settings() & kLaunchMediaChosen) {
        CLayoutSheet sheet;
        sheet.SetPrinter(GetPrinterList().FindOrAddPrinter(m_printerName, 0));
        sheet.UpdateFromPrinter(0);
        for (int i = m_sizes.GetCount() - 1; i >= 0; --i)
            if (m_sizes.GetItemData(i) == sheet.m_format) {
                at = i;
                break;
            }
    }
    m_sizes.SetCurSel(at);
    return m_sizes.GetCount() > 0 ? int(m_sizes.GetItemData(at)) : 0;
}

void CLaunchDlg::RebuildCategoryTabs()
{
    for (int i = GetTabCount() - 1; i >= 2; --i)
        m_tabs.DeleteItem(i);
    const CString packages = GetTemplateFolder(m_printerName, 2);
    if (packages.IsEmpty())
        return;
    int at = 2;
    for (const CString& folder : ListSubfolders(packages))
        m_tabs.InsertItem(at++, NameWithoutExtension(folder));
}

void CLaunchDlg::SetCells(const std::vector<CString>& folders, bool)
{
    m_cells.SetCellCount(int(folders.size()), 3, 2, TRUE);
    for (size_t i = 0; i < folders.size(); ++i)
        m_cells.SetCellText(int(i), folders[i]);
    if (!folders.empty()) {
        m_cells.SelectCell(0);
        m_selectedFolder = folders[0];
    } else {
        m_selectedFolder.Empty();
    }
    m_cells.ShowScrollBar(SB_VERT, folders.size() > 3);
}

void CLaunchDlg::FillPrinterTemplates()
{
    const CString user = GetTemplateFolder(m_printerName, 0), installed = GetTemplateFolder(m_printerName, 1);
    std::vector<CString> cells;
    if (!user.IsEmpty() && CountTemplates(user, 0, nullptr) > 0)
        cells.push_back(user + u"/.");
    for (const CString& base : {user, installed}) {
        if (base.IsEmpty())
            continue;
        std::vector<CString> sub = ListSubfolders(base);
        SortNoCase(sub);
        cells.insert(cells.end(), sub.begin(), sub.end());
    }
    SetCells(cells, true);
}

void CLaunchDlg::FillCategory(const CString& folder)
{
    std::vector<CString> kept;
    for (const CString& sub : ListSubfolders(folder))
        if (!ListTemplateNames(sub).empty())
            kept.push_back(sub);
    SortNoCase(kept);
    SetCells(kept, false);
}

int CLaunchDlg::GetTemplateFormat(const CString& path)
{
    CLaunchPropertySheet* sheet = GetLaunchSheet();
    return sheet ? sheet->Sample().m_list.GetTemplateFormat(path) : ReadTemplateFormat(path);
}

void CLaunchDlg::UpdateNextButton()
{
    DWORD buttons = PSWIZB_BACK;
    if (m_tab == 0)
        buttons = PSWIZB_FINISH;
    else if (m_printers.GetCount() > 0 && m_cells.GetCellCount() > 0)
        buttons = PSWIZB_NEXT;
    else
        buttons = 0;
    PostSheet(PSM_SETWIZBUTTONS, 0, LPARAM(buttons));
}

void CLaunchDlg::SelectTab(int tab)
{
    m_tab = tab;
    if (tab == 0) {
        m_cells.SetCellCount(2, 2, 1, TRUE);
        m_cells.SetCellText(0, StringOr(kIdsHorizontal, u"Vízszintes szöveg"));
        m_cells.SetCellText(1, StringOr(kIdsVertical, u"Függőleges szöveg"));
        m_cells.SelectCell(0);
        m_cells.ShowScrollBar(SB_VERT, FALSE);
        if (CPropertySheet* sheet = GetSheet())
            if (CWnd* back = sheet->GetDlgItem(kIdWizBack))
                back->ShowWindow(SW_HIDE);
    } else {
        if (tab == 1)
            FillPrinterTemplates();
        else
            FillCategory(GetTemplateFolder(m_printerName, 2) + u"/" + m_tabs.GetItemText(tab));
        if (CPropertySheet* sheet = GetSheet())
            if (CWnd* back = sheet->GetDlgItem(kIdWizBack))
                back->ShowWindow(SW_SHOW);
    }
    UpdateNextButton();
    SetFinishButtonText();
    if (m_cells.GetSafeHwnd())
        m_cells.Invalidate();
}

BOOL CLaunchDlg::OnSetActive()
{
    const int remembered = m_cells.GetSelectedCell();
    SelectTab(m_tab);
    if (m_tab > 0 && remembered >= 0 && remembered < m_cells.GetCellCount()) {
        m_cells.SelectCell(remembered);
        m_cells.GetCellText(remembered, m_selectedFolder);
    }
    return CLaunchPropertyPage::OnSetActive();
}

BOOL CLaunchDlg::OnCommand(WPARAM wParam, LPARAM lParam)
{
    const UINT id = LOWORD(wParam), code = HIWORD(wParam);
    CPropertySheet* sheet = GetSheet();
    switch (id) {
    case kIdcPrinterList:
        if (code == CBN_DROPDOWN) {
            FillPrinterList();
            return TRUE;
        }
        if (code == CBN_SELCHANGE && m_printers.GetCurSel() >= 0) {
            m_printers.GetLBText(m_printers.GetCurSel(), m_printerName);
            FillSizeList(m_printerName);
            RebuildCategoryTabs();
            if (m_tab > 1) {
                m_tab = 1;
                m_tabs.SetCurSel(1);
            }
            if (m_tab == 1)
                SelectTab(1);
            if (CVXPrinter* printer = GetPrinterList().FindOrAddPrinter(m_printerName, 0))
                GetPrinterList().SetCurrentPrinter(printer);
        }
        return TRUE;
    case kIdcSizeList:
        if (code == CBN_SELCHANGE && m_sizes.GetCurSel() >= 0) {
            m_media = DWORD(m_sizes.GetItemData(m_sizes.GetCurSel()));
            if (m_tab > 0)
                SelectTab(m_tab);
        }
        return TRUE;
    case kIdcOpenFile:
        if (code == BN_CLICKED) {
            if (CWnd* main = AfxGetMainWnd())
                main->PostMessage(WM_COMMAND, kIdFileOpen, 0);
            if (sheet)
                sheet->EndDialog(IDCANCEL);
        }
        return TRUE;
    case kIdcHistory:
        if (code == BN_CLICKED)
            OnHistory();
        return TRUE;
    case kIdcUpdateIcon:
        if (code == BN_CLICKED)
            PostToMainWindow(kIdCheckForUpdates);
        return TRUE;
    case kIdcDontShow:
        if (code == BN_CLICKED)
            m_dontShow = IsDlgButtonChecked(kIdcDontShow) == BST_CHECKED;
        return TRUE;
    case kIdcCells:
        if (code == LBN_SELCHANGE && m_tab > 0 && m_cells.GetCellCount() > 0) {
            m_cells.GetCellText(m_cells.GetSelectedCell(), m_selectedFolder);
        } else if (code == LBN_DBLCLK) {
            if (m_tab == 0) {
                PostSheet(PSM_PRESSBUTTON, PSBTN_FINISH, 0);
            } else {
                CString folder;
                m_cells.GetCellText(m_cells.GetSelectedCell(), folder);
                if (FolderExists(folder))
                    PostSheet(PSM_PRESSBUTTON, PSBTN_NEXT, 0);
            }
        }
        return TRUE;
    default:
        return CLaunchPropertyPage::OnCommand(wParam, lParam);
    }
}

void CLaunchDlg::FillPrinterList()
{
    if (m_printersFilled)
        return;
    FillPrinterComboBox(2, &m_printers, m_printerName);
    // A printer the enumeration does not know keeps its place in the list.
    if (!m_printerName.IsEmpty() && m_printers.FindStringExact(-1, m_printerName) < 0)
        m_printers.SetCurSel(m_printers.AddString(m_printerName));
    else if (!m_printerName.IsEmpty())
        m_printers.SetCurSel(m_printers.FindStringExact(-1, m_printerName));
    m_printers.EnableWindow(m_printers.GetCount() > 0);
    FitComboDropWidth(&m_printers);
    m_printersFilled = TRUE;
}

BOOL CLaunchDlg::PreTranslateMessage(MSG* pMsg)
{
    // An arrow key walks the full list, so it is filled first.
    if (pMsg && pMsg->message == WM_KEYDOWN && m_printers.GetSafeHwnd() && pMsg->hwnd == m_printers.GetSafeHwnd() &&
        (pMsg->wParam == VK_LEFT || pMsg->wParam == VK_UP || pMsg->wParam == VK_RIGHT || pMsg->wParam == VK_DOWN))
        FillPrinterList();
    return CLaunchPropertyPage::PreTranslateMessage(pMsg);
}

void CLaunchDlg::OnHistory()
{
    CHistoryDlg history(this);
    m_history = &history;
    const INT_PTR result = history.DoModal();
    m_history = nullptr;
    if (result == IDOK)
        if (CPropertySheet* sheet = GetSheet())
            sheet->EndDialog(IDCANCEL);
}

void CLaunchDlg::PostToMainWindow(UINT command)
{
    if (CWnd* main = AfxGetMainWnd())
        main->PostMessage(WM_COMMAND, command, 0);
}

void CLaunchDlg::OnLButtonDown(UINT flags, CPoint point)
{
    CLaunchPropertyPage::OnLButtonDown(flags, point);
    // The link statics take no clicks of their own: the page finds the one under the point.
    for (int id : {kIdcUpdateText, kIdcUpdateIcon, kIdcHelpText, kIdcHelpIcon}) {
        CWnd* link = GetDlgItem(id);
        if (!link || !link->IsWindowVisible())
            continue;
        CRect rect;
        link->GetWindowRect(&rect);
        ScreenToClient(&rect);
        if (rect.PtInRect(point)) {
            PostToMainWindow(id == kIdcUpdateText || id == kIdcUpdateIcon ? kIdCheckForUpdates : kIdUserGuide);
            return;
        }
    }
}

BOOL CLaunchDlg::OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* pResult)
{
    const NMHDR* hdr = reinterpret_cast<const NMHDR*>(lParam);
    if (hdr && hdr->idFrom == UINT_PTR(kIdcTabs) && hdr->code == TCN_SELCHANGE) {
        const int tab = m_tabs.GetCurSel();
        if (tab > 1) {
            m_sizes.SetCurSel(0);
            m_media = 0;
        }
        SelectTab(tab);
        return TRUE;
    }
    return CLaunchPropertyPage::OnNotify(wParam, lParam, pResult);
}

} // namespace vx::launcher
