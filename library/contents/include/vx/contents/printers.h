// The label library's own views of the installed printers: the process-wide list of opened
// supported printers with one current printer (the transfer engine fills it and talks to its
// current one), and the toolbar's combo box that narrows the transfer side to one printer.
#pragma once

#include "vx/base/cstring.h"
#include "vx/ui/ctl.h"

#include <functional>
#include <memory>
#include <vector>

class CVXPrinter;

namespace vx::contents {

constexpr UINT kIdsAllPrinters = 10013;

class CPrinterList {
public:
    CPrinterList() = default;
    virtual ~CPrinterList();
    CPrinterList(const CPrinterList&) = delete;
    CPrinterList& operator=(const CPrinterList&) = delete;

    // Walks the installed printers: supported ones are found or opened, entries of printers no
    // longer supported are removed. False when none is installed or none supported is there.
    bool LoadPrinters();
    bool FindPrinter(const CString& name, bool reload);
    bool GetPrinterName(CString& out) const;
    bool GetPortName(CString& out) const;
    CVXPrinter* FindEntry(const CString& name) const;
    CVXPrinter* FindOrOpen(const CString& name);
    void AddPrinter(std::unique_ptr<CVXPrinter> printer);
    void SetCurrent(CVXPrinter* entry);
    int GetCount() const { return int(m_entries.size()); }
    CVXPrinter* GetAt(int i) const { return m_entries[std::size_t(i)].get(); }
    int GetCurrentPrinterId() const { return m_currentId; }

private:
    void Remove(CVXPrinter* entry);

    std::vector<std::unique_ptr<CVXPrinter>> m_entries;
    CString m_currentName;
    int m_currentId = 0;
    CString m_currentPort;
};

// The one list of the program.
CPrinterList& GetPrinterSettings();
// Whether the printer can take transfers (the transfer manager's answer; without one, a
// printer of the family).
bool IsSupportedPrinter(const CString& printerName);
CString GetPrinterNameOf(const CVXPrinter* printer);
CString GetPrinterPortOf(CVXPrinter* printer);

class CPrinterCmb : public CComboBox {
public:
    // Entry 0 "all printers" (item data 0), then the transfer manager's printers with
    // information by driver name (item data their printer id); built once per combo box.
    void FillPrinters();
    // Records the choice in the transfer manager and refreshes the views.
    void SelectPrinter(int n);
    void OnSelChange() { SelectPrinter(GetCurSel()); }
    // What refreshes the folder tree and the file list (the frame sets it when both exist).
    void SetRefresh(std::function<void()> refresh) { m_refresh = std::move(refresh); }
    bool IsFilled() const { return m_filled != 0; }

private:
    int m_filled = 0;
    std::function<void()> m_refresh;
};

} // namespace vx::contents
