// Sending a printer folder's items to a printer (command 10100) and saving them as one transfer
// package (command 10020): what the commands read of the windows, the printer choice, the
// conversions in the transfer work folder and the clean-up.
#pragma once
#include "vx/base/cstring.h"
#include "vx/base/types.h"
#include "vx/libtransfer/transfer.h"

#include <functional>
#include <vector>

constexpr UINT ID_TRANSFER = 10100;
constexpr UINT ID_SAVE_TRANSFER_PACKAGE = 10020;

constexpr UINT kIdpTransferConfirm = 10300;
constexpr UINT kIdpNotPrinterFolder = 10302;
constexpr UINT kIdsChoosePrinter = 10305;
constexpr UINT kIdsPackageFilterQpk = 3564;
constexpr UINT kIdsPackageFilterTqz = 3565;
// The framework's message of a file that another program holds open.
constexpr UINT AFX_IDP_FILE_SHARING = 61731;
// The progress dialog's animations: a settings folder's send and a backup folder's.
constexpr UINT kAnimationSettings = 184;
constexpr UINT kAnimationBackup = 183;

// One item of the file list as the commands read it.
struct TransferItem {
    CString path;
    CString name;
    WORD key = 0;
    bool selected = false;
};

// What the commands take from the windows: the selected folder's root, the file list and the
// document's settings.
struct TransferSource {
    int kind = 0;          // 6 a printer's PC folder, 7 its settings folder, 8 its backup folder, else 0
    CString driverName;    // the printer carried in the folder's name
    WORD printerId = 0;    // the folder's printer id
    std::vector<TransferItem> items;
    bool focusInList = false;
    bool editableTq3 = false;
};

// From the folder tree, the file list and the document; kind 0 when any of them is missing.
TransferSource GatherTransferSource();

// The selection tests of the two commands on a source.
// The folder is a settings or backup folder of a printer the transfer manager can reach now
// (under TransferLock), with a selected item when asked.
bool IsPrinterSubfolderSelected(const TransferSource& source, bool needSelection);
// The folder's printer takes .qpk packages; with the check, the selection suits one.
bool CanMakePackage(const TransferSource& source, bool checkSelection);
// The folder is a printer's settings folder; with the test, the list holds an item.
bool IsSettingsFolderSelected(const TransferSource& source, bool needItems);

// The process-wide list of transfer files a send goes through, in order.
std::vector<CString>& GetTransferList();

// Chooses one of several printers of the folder's model: false when cancelled. The program
// fills it at start with the printer selection dialog; without one, the last match is taken.
using PrinterChooser = std::function<bool(const std::vector<vx::xfer::TransferPrinterEntry>& printers,
                                          const CString& prompt, CString& name, WORD& printerId)>;
void SetPrinterChooser(PrinterChooser chooser);

// Command 10100 on a source (the frame's handler passes GatherTransferSource()).
void RunTransferCommand(const TransferSource& source);
// Command 10020 on a source.
void RunSavePackageCommand(const TransferSource& source);
// Writes the package of the source's items (every item, or the selected ones) for the printer.
bool WriteTransferPackage(const TransferSource& source, const CString& printerName, const CString& packagePath,
                          bool selectedOnly, bool qpk);

// The frame's handlers of commands 10100 and 10020 (the frame's selection tests enable them).
void OnTransferCommand();
void OnSaveTransferPackage();
