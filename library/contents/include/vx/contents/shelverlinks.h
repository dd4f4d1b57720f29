// What the library document reaches beyond itself: the editor link, the converter and the
// transfer manager's printer lists, and the application's mode. The program fills these at
// start (the main frame's editor link, the converter binding, the TransferManager); tests give
// tables. Every hook may be absent: the document then answers as with no editor, no converter
// and no transfer printers.
#pragma once

#include "vx/base/cstring.h"
#include "vx/base/types.h"
#include "vx/contents/contentctl.h"

#include <array>
#include <vector>

class COleDataObject;

namespace vx::contents {

// The editor's services through the main frame's link (CEditorLink).
class IEditorLink {
public:
    virtual ~IEditorLink() = default;
    // A .bmp file image of the file drawn by the editor at the size; false when none.
    virtual bool MakeThumbnail(const CString& path, int size, std::vector<BYTE>& bmp) = 0;
    // The data object written by the editor to path as file type (3: .lbp) with the value.
    virtual bool ExportDataObject(COleDataObject* data, const CString& path, int fileType, int value) = 0;
    virtual bool IsSingleImageHtml(COleDataObject* data, CString& url) = 0;
    virtual CString GetUrlFromHtml(COleDataObject* data) = 0;
};

// The converter binding (CnvInitializeForPrinter and the calls on the bound model), beside
// what the contents store asks (IContentConverter).
class ILibraryConverter : public IContentConverter {
public:
    // Binds the converter of the printer id; false when it cannot be had.
    virtual bool CnvInitializeForPrinter(int printerId) = 0;
    virtual bool CnvSupportsOption(int option) = 0;
    // The converter's QueryInfo on the bound model.
    virtual int QueryInfo(int type, int value, int reserved) = 0;
    // The key name of a number for a data kind ("1" ... "99", "-" for none).
    virtual CString CnvGetKeyName(int kind, int number) = 0;
    // Whether the file suits the printer (a template's PrinterID, or a kind it converts).
    virtual bool CheckTemplateFile(int printerId, const CString& path) = 0;
};

// One printer of the transfer manager's lists: the printer name (as the spooler lists it),
// the driver name (what the library shows and names folders by) and its 16-bit printer id.
struct TransferPrinterEntry {
    CString printerName;
    CString driverName;
    WORD printerId = 0;
};

// A transfer file of a folder on disk: its name and its 128-byte transfer header.
struct TransferFileItem {
    CString fileName;
    std::array<BYTE, 128> header{};
};

// The transfer manager (TransferManager) as the document and the printer combo see it.
class ITransferPrinters {
public:
    virtual ~ITransferPrinters() = default;
    // Whether TransferManager::Initialize succeeded in this run.
    virtual bool IsInitialized() = 0;
    // The list of printers with information (one per printer id), in its order.
    virtual std::vector<TransferPrinterEntry> GetInfoPrinters() = 0;
    // The printers that can take transfers, in their order.
    virtual std::vector<TransferPrinterEntry> GetTransferPrinters() = 0;
    // The printer access object's printer: the current transfer printer.
    virtual CString GetCurrentDriverName() = 0;
    virtual WORD GetCurrentPrinterId() = 0;
    virtual bool IsSupportedPrinter(const CString& printerName) = 0;
    // The number of files the current printer holds, -1 on failure.
    virtual int GetPrinterFileList() = 0;
    // The printer combo's choice: name, id and index into the printers with information.
    virtual void SetChosenPrinter(const CString& name, WORD printerId, int index) = 0;
    virtual CString GetChosenPrinterName() = 0;
    virtual WORD GetChosenPrinterId() = 0;
    virtual int GetChosenPrinterIndex() = 0;
    // The *.tq3 files of a folder on disk that hold their whole body (the engine's
    // ListTq3Files); none without a transfer engine.
    virtual std::vector<TransferFileItem> ListWholeTransferFiles(const CString&) { return {}; }
};

// What the document asks of the application.
class ILibraryApp {
public:
    virtual ~ILibraryApp() = default;
    // View mode 1 library, 2 transfer, 3 both.
    virtual int GetViewMode() = 0;
    // Started embedded or automated: no opening message, no purge.
    virtual bool IsEmbedded() = 0;
};

struct ShelverLinks {
    IEditorLink* editor = nullptr;
    ILibraryConverter* converter = nullptr;
    ITransferPrinters* printers = nullptr;
    ILibraryApp* app = nullptr;
};

// The process-wide hooks; the program sets them before the document is made.
void SetShelverLinks(const ShelverLinks& links);
const ShelverLinks& GetShelverLinks();

// Whether the program is in transfer mode (view mode 2 or 3, or no application hook: 2).
bool IsTransferMode();

} // namespace vx::contents
