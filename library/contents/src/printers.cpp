// The library's printer list and printer combo box.
#include "vx/contents/printers.h"

#include "vx/contents/shelverlinks.h"
#include "vx/printer/vxprinter.h"
#include "vx/ui/cursor.h"
#include "vx/ui/res.h"

namespace vx::contents {

namespace {
constexpr int kNameChars = 260;
}

// Each printer is reset while its object still exists; the unique_ptrs then free them.
CPrinterList::~CPrinterList()
{
    for (auto& e : m_entries)
        e->Reset();
}

// One list serves the whole program. It is made on the first call and destroyed at program exit.
CPrinterList& GetPrinterSettings()
{
    static CPrinterList list;
    return list;
}

// The transfer manager's answer is final when it is present. Without it, the name must match a
// queue of the family exactly, including case.
bool IsSupportedPrinter(const CString& printerName)
{
    ITransferPrinters* printers = GetShelverLinks().printers;
    if (printers)
        return printers->IsSupportedPrinter(printerName);
    // Without the transfer manager: a queue of the family.
    std::vector<PrinterEntry> family;
    EnumPrinters(ENUM_FAMILY, &family);
    for (const auto& e : family)
        if (e.name == printerName)
            return true;
    return false;
}

// A null printer or a failed copy gives an empty string, so FindEntry can compare the result
// without further checks.
CString GetPrinterNameOf(const CVXPrinter* printer)
{
    char16_t name[kNameChars] = {};
    if (!printer || !printer->CopyPrinterName(name, kNameChars))
        return CString();
    return CString(name);
}

CString GetPrinterPortOf(CVXPrinter* printer)
{
    char16_t port[kNameChars] = {};
    if (!printer || !printer->CopyPortName(port, kNameChars))
        return CString();
    return CString(port);
}

// The list keeps ownership; the pointer is good until that entry is removed or the list is
// destroyed.
CVXPrinter* CPrinterList::FindEntry(const CString& name) const
{
    for (const auto& e : m_entries)
        if (vx::contents::GetPrinterNameOf(e.get()) == name)
            return e.get();
    return nullptr;
}

void CPrinterList::AddPrinter(std::unique_ptr<CVXPrinter> printer) { m_entries.push_back(std::move(printer)); }

CVXPrinter* CPrinterList::FindOrOpen(const CString& name)
{
    CWaitCursor wait;
    if (CVXPrinter* e = FindEntry(name))
        return e;
    auto printer = std::make_unique<CVXPrinter>();
    // A printer that will not open is not added, so the next request for the same name tries
    // again.
    if (!printer->OpenByName(name, 0)) {
        printer->Reset();
        return nullptr;
    }
    // Taken before the move empties the unique_ptr. The address stays valid when the vector grows,
    // since only the owning pointers move.
    CVXPrinter* raw = printer.get();
    AddPrinter(std::move(printer));
    return raw;
}

void CPrinterList::Remove(CVXPrinter* entry)
{
    for (auto it = m_entries.begin(); it != m_entries.end(); ++it) {
        if (it->get() == entry) {
            (*it)->Reset();
            m_entries.erase(it);
            // The erase invalidates the iterator, so the loop must not go on. An entry that is not
            // in the list changes nothing.
            return;
        }
    }
}

// Brings the list in step with the installed printers and tells whether at least one supported
// printer is open. Entries that are no longer supported are destroyed, so pointers to them must
// not be kept across this call.
bool CPrinterList::LoadPrinters()
{
    std::vector<PrinterEntry> installed;
    if (EnumerateInstalledPrinters(2, &installed) <= 0)
        return false;
    bool present = false;
    for (const auto& p : installed) {
        if (IsSupportedPrinter(p.name)) {
            // The lookup stands before "|| present" on purpose: the other way round, the first
            // success would keep later printers from being opened.
            present = (FindEntry(p.name) || FindOrOpen(p.name)) || present;
        } else if (CVXPrinter* e = FindEntry(p.name)) {
            Remove(e);
        }
    }
    return present;
}

// With reload set, true may mean another printer than the one asked for, because the first entry
// of the list steps in. On false the current printer stays as it was.
bool CPrinterList::FindPrinter(const CString& name, bool reload)
{
    CVXPrinter* entry = nullptr;
    if (!name.IsEmpty() && IsSupportedPrinter(name))
        entry = FindOrOpen(name);
    if (!entry) {
        if (!reload || !LoadPrinters() || m_entries.empty())
            return false;
        entry = m_entries.front().get();
    }
    SetCurrent(entry);
    return true;
}

bool CPrinterList::GetPrinterName(CString& out) const
{
    out = m_currentName;
    return !out.IsEmpty();
}

bool CPrinterList::GetPortName(CString& out) const
{
    out = m_currentPort;
    return !out.IsEmpty();
}

// Copies the name, id and port and keeps no pointer, so the current choice can still be read after
// its entry is removed. The id is 0 when there is no media record.
void CPrinterList::SetCurrent(CVXPrinter* entry)
{
    if (!entry)
        return;
    m_currentName = vx::contents::GetPrinterNameOf(entry);
    const _MEDIARECORD* media = entry->GetMediaRecord();
    m_currentId = media ? int(media->dwPrinterId) : 0;
    m_currentPort = GetPrinterPortOf(entry);
}

// Fills the box once; later calls return at once. Row 0 stands for all printers, so the manager's
// printer at index 0 sits in row 1, and SelectPrinter depends on that shift.
void CPrinterCmb::FillPrinters()
{
    if (m_filled)
        return;
    InsertString(0, vx::LoadStringOrEmpty(kIdsAllPrinters));
    SetItemData(0, 0);
    ITransferPrinters* printers = GetShelverLinks().printers;
    if (printers) {
        int i = 1;
        for (const auto& p : printers->GetInfoPrinters()) {
            InsertString(i, p.driverName.Left(255));
            SetItemData(i, p.printerId);
            ++i;
        }
    }
    SetCurSel(0);
    if (printers)
        printers->SetChosenPrinter(CString(), 0, printers->GetChosenPrinterIndex());
    m_filled = 1;
}

void CPrinterCmb::SelectPrinter(int n)
{
    SetCurSel(n);
    ITransferPrinters* printers = GetShelverLinks().printers;
    if (printers) {
        // Row 0 and a negative row both mean no single printer and are passed on as -1. Otherwise
        // row 3 becomes index 2, with its text and the id stored by FillPrinters.
        if (n <= 0) {
            printers->SetChosenPrinter(CString(), 0, -1);
        } else {
            CString text;
            GetLBText(n, text);
            printers->SetChosenPrinter(text, WORD(GetItemData(n)), n - 1);
        }
    }
    // Called last, so the refresh already finds the new choice in place.
    if (m_refresh)
        m_refresh();
}

} // namespace vx::contents
