// The engine behind the library document's hooks.
#include "vx/libtransfer/links.h"

#include "vx/base/codepage.h"
#include "vx/contents/printers.h"
#include "vx/libtransfer/converter.h"
#include "vx/printer/vxprinter.h"

#include <cstring>

namespace vx::xfer {

namespace {

// Joins the library document's side to the transfer engine in both directions. InstallEngineLinks
// registers one shared converter and one shared printers object with the document side, and gives
// the transfer manager a list of the library's printers. The converter mostly forwards to engine
// functions, while the printers object answers from the manager, taking TransferLock where it
// touches shared state. The printer list works the other way: it copies the library's printer
// settings into entries the manager can read, and renews the copy on each load or search.
std::vector<vx::contents::TransferPrinterEntry> Entries(const std::vector<TransferPrinterEntry>& list)
{
    std::vector<vx::contents::TransferPrinterEntry> out;
    for (const TransferPrinterEntry& e : list)
        out.push_back({e.name, e.driver, e.printerId});
    return out;
}

// The library's list of opened supported printers, as the manager asks it.
class LibraryPrinterList : public ITransferPrinterList {
public:
    void LoadPrinters() override
    {
        vx::contents::GetPrinterSettings().LoadPrinters();
        // The entries are a snapshot, so they have to be rebuilt after the library's own list is
        // loaded.
        Rebuild();
    }
    int GetCount() const override { return int(entries_.size()); }
    // The index is not checked, and the reference holds only until the next LoadPrinters or
    // FindPrinter, which empties the list.
    const TransferPrinterEntry& GetAt(int i) const override { return entries_[size_t(i)]; }
    bool FindPrinter(const CString& name, bool reload) override
    {
        const bool found = vx::contents::GetPrinterSettings().FindPrinter(name, reload);
        // Done even when the name was not found, since a reload may have changed the list all the
        // same.
        Rebuild();
        return found;
    }
    CString CurrentName() const override
    {
        CString name;
        vx::contents::GetPrinterSettings().GetPrinterName(name);
        return name;
    }
    // Keeps the low 16 bits, the form in which the engine stores ids: 0x00012345 becomes 0x2345.
    WORD CurrentId() const override { return WORD(vx::contents::GetPrinterSettings().GetCurrentPrinterId() & 0xFFFF); }
    CString CurrentPort() const override
    {
        CString port;
        vx::contents::GetPrinterSettings().GetPortName(port);
        return port;
    }

private:
    void Rebuild()
    {
        entries_.clear();
        vx::contents::CPrinterList& list = vx::contents::GetPrinterSettings();
        // Each position gets an entry, even one without a printer object, so indexes here match
        // those of the library's list.
        for (int i = 0; i < list.GetCount(); ++i) {
            CVXPrinter* p = list.GetAt(i);
            TransferPrinterEntry e;
            e.name = vx::contents::GetPrinterNameOf(p);
            e.port = vx::contents::GetPrinterPortOf(p);
            e.driver = p ? CString(p->DriverName()) : CString();
            // Without a media record the id is not set, and hasMediaRecord is what tells a reader
            // so.
            if (const _MEDIARECORD* media = p ? p->GetMediaRecord() : nullptr) {
                e.hasMediaRecord = true;
                e.printerId = WORD(media->dwPrinterId & 0xFFFF);
            }
            entries_.push_back(e);
        }
    }
    std::vector<TransferPrinterEntry> entries_;
};

} // namespace

// The full qualification matters in these forwarders: the bare name would find the member itself
// and call it without end.
int EngineConverter::CheckTransferFile(const CString& path) { return vx::xfer::CheckTransferFile(path); }
bool EngineConverter::CnvGetKeyInfo(int kind) { return vx::xfer::CnvGetKeyInfo(unsigned(kind)); }
int EngineConverter::CnvGetLimit(int value) { return vx::xfer::CnvGetLimit(value); }
int EngineConverter::CnvGetKeyCount(int kind) { return int(vx::xfer::CnvGetKeyCount(unsigned(kind))); }

bool EngineConverter::CnvInitializeForPrinter(int printerId)
{
    // Held for the whole initialisation, so the converter is not switched to another printer while
    // a send, backup or list read holds the lock.
    std::lock_guard g(TransferLock());
    return vx::xfer::CnvInitializeForPrinter(DWORD(printerId));
}

bool EngineConverter::CnvSupportsOption(int option) { return vx::xfer::CnvSupportsOption(option); }
// The third argument is accepted for the interface and has no effect.
int EngineConverter::QueryInfo(int type, int value, int) { return CnvQueryInfo(type, value); }
// The engine's function takes the number first and the kind second, the reverse of this interface,
// so the swap is intended.
CString EngineConverter::CnvGetKeyName(int kind, int number) { return vx::xfer::CnvGetKeyName(unsigned(number), unsigned(kind)); }

bool EngineConverter::CheckTemplateFile(int printerId, const CString& path)
{
    return vx::xfer::CheckTemplateFile(WORD(printerId & 0xFFFF), path);
}

bool EnginePrinters::IsInitialized() { return GetTransferManager().IsInitialized(); }

std::vector<vx::contents::TransferPrinterEntry> EnginePrinters::GetInfoPrinters()
{
    std::lock_guard g(TransferLock());
    return Entries(GetTransferManager().PrintersWithInfo());
}

std::vector<vx::contents::TransferPrinterEntry> EnginePrinters::GetTransferPrinters()
{
    std::lock_guard g(TransferLock());
    return Entries(GetTransferManager().TransferPrinters());
}

CString EnginePrinters::GetCurrentDriverName()
{
    std::lock_guard g(TransferLock());
    const CString name = GetTransferPrinterName();
    // Printers with info are searched first, then the manager's full printer list. A name found in
    // neither gives an empty string.
    for (const TransferPrinterEntry& e : GetTransferManager().PrintersWithInfo())
        if (e.name == name)
            return e.driver;
    // The manager may have no list yet, before InstallEngineLinks has run for instance.
    if (ITransferPrinterList* list = GetTransferManager().PrinterList())
        for (int i = 0; i < list->GetCount(); ++i)
            if (list->GetAt(i).name == name)
                return list->GetAt(i).driver;
    return CString();
}

WORD EnginePrinters::GetCurrentPrinterId() { return GetTransferPrinterId(); }

bool EnginePrinters::IsSupportedPrinter(const CString& printerName)
{
    std::lock_guard g(TransferLock());
    return vx::xfer::IsSupportedPrinter(printerName);
}

// Returns just the count, or -1 on failure. The headers stay available through PrinterFileList,
// and the lock is taken inside the engine's function.
int EnginePrinters::GetPrinterFileList()
{
    std::vector<CTrFileHeader> headers;
    return vx::xfer::GetPrinterFileList(headers);
}

void EnginePrinters::SetChosenPrinter(const CString& name, WORD printerId, int index)
{
    // The three values change under one lock, so a getter cannot run while only some of them are
    // new.
    std::lock_guard g(TransferLock());
    m_chosenName = name;
    m_chosenId = printerId;
    m_chosenIndex = index;
}

CString EnginePrinters::GetChosenPrinterName()
{
    std::lock_guard g(TransferLock());
    return m_chosenName;
}

WORD EnginePrinters::GetChosenPrinterId()
{
    std::lock_guard g(TransferLock());
    return m_chosenId;
}

int EnginePrinters::GetChosenPrinterIndex()
{
    std::lock_guard g(TransferLock());
    return m_chosenIndex;
}

std::vector<vx::contents::TransferFileItem> EnginePrinters::ListWholeTransferFiles(const CString& folder)
{
    std::vector<tagFILELISTITEM> items;
    // The 0 asks for the files of all printers, not just those of the current one.
    ListTq3Files(folder, items, 0);
    std::vector<vx::contents::TransferFileItem> out;
    for (const tagFILELISTITEM& item : items) {
        const CString name(vx::FromAnsi(std::string(item.szFileName, strnlen(item.szFileName, 260))).c_str());
        // A file has to pass this further test to be listed; being readable with a .tq3 name is
        // not enough.
        if (!IsWholeTransferFile(folder + u"/" + name))
            continue;
        vx::contents::TransferFileItem f;
        f.fileName = name;
        std::memcpy(f.header.data(), item.header, 128);
        out.push_back(f);
    }
    return out;
}

EngineConverter& GetEngineConverter()
{
    // Created on first use and kept until the program ends, so the address registered by
    // InstallEngineLinks stays valid while the program runs.
    static EngineConverter c;
    return c;
}

EnginePrinters& GetEnginePrinters()
{
    static EnginePrinters p;
    return p;
}

void InstallEngineLinks(vx::contents::IEditorLink* editor, vx::contents::ILibraryApp* app)
{
    // The two engine objects come from their accessors, so a repeated call registers the same ones
    // again.
    vx::contents::SetShelverLinks({editor, &GetEngineConverter(), &GetEnginePrinters(), app});
    GetTransferManager().SetPrinterList(MakeLibraryPrinterList());
}

// The class is private to this source, so other sources can get a list only through this function
// and only as the interface.
std::unique_ptr<ITransferPrinterList> MakeLibraryPrinterList() { return std::make_unique<LibraryPrinterList>(); }

} // namespace vx::xfer
