// The transfer engine behind the library document's hooks: the converter binding and the
// transfer manager as the document and the printer combo reach them, and the manager's
// printer list over the library's CPrinterList.
#pragma once

#include "vx/contents/shelverlinks.h"
#include "vx/libtransfer/transfer.h"

#include <memory>

namespace vx::xfer {

class EngineConverter : public vx::contents::ILibraryConverter {
public:
    int CheckTransferFile(const CString& path) override;
    bool CnvGetKeyInfo(int kind) override;
    int CnvGetLimit(int value) override;
    int CnvGetKeyCount(int kind) override;
    bool CnvInitializeForPrinter(int printerId) override;
    bool CnvSupportsOption(int option) override;
    int QueryInfo(int type, int value, int reserved) override;
    CString CnvGetKeyName(int kind, int number) override;
    bool CheckTemplateFile(int printerId, const CString& path) override;
};

class EnginePrinters : public vx::contents::ITransferPrinters {
public:
    bool IsInitialized() override;
    std::vector<vx::contents::TransferPrinterEntry> GetInfoPrinters() override;
    std::vector<vx::contents::TransferPrinterEntry> GetTransferPrinters() override;
    CString GetCurrentDriverName() override;
    WORD GetCurrentPrinterId() override;
    bool IsSupportedPrinter(const CString& printerName) override;
    int GetPrinterFileList() override;
    void SetChosenPrinter(const CString& name, WORD printerId, int index) override;
    CString GetChosenPrinterName() override;
    WORD GetChosenPrinterId() override;
    int GetChosenPrinterIndex() override;
    std::vector<vx::contents::TransferFileItem> ListWholeTransferFiles(const CString& folder) override;

private:
    CString m_chosenName;
    WORD m_chosenId = 0;
    int m_chosenIndex = -1;
};

// The process's two, and the document's hooks filled with them (the editor link and the
// application are the program's).
EngineConverter& GetEngineConverter();
EnginePrinters& GetEnginePrinters();
void InstallEngineLinks(vx::contents::IEditorLink* editor, vx::contents::ILibraryApp* app);

// The transfer manager's printer list over the library's process-wide CPrinterList.
std::unique_ptr<ITransferPrinterList> MakeLibraryPrinterList();

} // namespace vx::xfer
