// Templates of the launcher: label files (".lbx") in folders per printer, their paper format
// (the "format" of the first sheet's paper in label.xml), counting and listing them, the
// thumbnail list of the second launcher page and that page itself.
#pragma once
#include "vx/base/collections.h"
#include "vx/base/cstring.h"
#include "vx/base/types.h"
#include "vx/launcher/launchsheet.h"
#include "vx/ui/cellgrid.h"

#include <functional>
#include <map>
#include <string>
#include <vector>

namespace vx::launcher {

// The decimal "format" of "vx:body/style:sheet[1]/style:paper" in the file's label.xml; 0 when
// the file, the element or a number is missing.
int ReadTemplateFormat(const CString& path);
// The "*.lbx" files directly in the folder (file names, in the order the folder lists them).
std::vector<CString> ListTemplateNames(const CString& folder);
// The subfolders' full paths (without "." and ".."), in the order the folder lists them.
std::vector<CString> ListSubfolders(const CString& folder);
int CountSubfolders(const CString& folder);
// Sorts paths as the cell lists show them: ascending, without regard to case.
void SortNoCase(std::vector<CString>& paths);
// Templates of the folder whose format (from formatOf) is format; all for format 0.
int CountTemplates(const CString& folder, int format, const std::function<int(const CString&)>& formatOf);

// Launcher kinds of template folders: 0 the user's, 1 the installed ones, 2 the packages whose
// subfolders are the categories.
CString GetTemplateFolder(const CString& printerName, int kind);

// The thumbnails of one folder's templates.
class CTemplateFileView : public CMultiCell {
    DECLARE_DYNAMIC(CTemplateFileView)
public:
    // Lists the folder's templates of the format (0 all), sorted by name; their number.
    int Fill(const CString& folder, int columns, int rows, int format);
    // The cached format of the path, else the one stored in the file (then cached).
    int GetTemplateFormat(const CString& path);
    // The selected template's full path; its index, -1 (out untouched) for none.
    int GetSelectedPath(CString& out) const;
    void ClearFormats() { m_formats.clear(); }
    std::map<std::u16string, int> m_formats;
    CString m_folder;
    int m_viewMode = 1;

    // The rendering of a cell through the template cache; null when the file cannot be drawn.
    std::unique_ptr<QImage> CreateCellImage(int index, const CSize& size) override;
    // Renders the file's active page into the picture; the page's media caption out.
    static bool RenderTemplate(const CString& path, QImage& image, CString& caption);
    // The cells whose rendering failed.
    BOOL HasFailed(int index) const;

private:
    std::vector<int> m_failed;
};

// Page 1 of the launcher: the template of the chosen folder and three options.
class CLaunchSelectSampleDlg : public CLaunchPropertyPage {
    DECLARE_DYNAMIC(CLaunchSelectSampleDlg)
public:
    CLaunchSelectSampleDlg();
    BOOL OnInitDialog() override;
    BOOL OnSetActive() override;
    BOOL OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* pResult) override;
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
    void FillTemplates();
    void UpdateWizardButtons();
    BOOL IsConnectChecked() const;

    CTemplateFileView m_list;
    int m_useActiveText = 0;
    int m_useCurrentMedia = 0;

protected:
    void DoDataExchange(CDataExchange* pDX) override;
};

} // namespace vx::launcher
