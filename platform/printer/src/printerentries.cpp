// The printer list as the programs beside the editor walk it.
#include "vx/printer/vxprinter.h"

#include "vx/ui/cursor.h"

#include <memory>

// Looks a printer up in the list, or opens it by name or id and hands it to the list, and returns
// the display name of an opened printer cut to fit a buffer of kPrinterNameLen characters.
CVXPrinter* CPrinterList::FindOrOpen(LPCTSTR name, DWORD printerId)
{
    CWaitCursor wait;
    if (CVXPrinter* p = FindEntry(name, printerId))
        return p;
    auto printer = std::make_unique<CVXPrinter>();
    if (!printer->Open(name, printerId) && printerId) {
        WCHAR found[kPrinterNameLen] = {};
        if (FindPrinterNameById(printerId, found, kPrinterNameLen, name)) {
            // The id can lead to a printer that is already listed, so the list is searched again
            // before another copy is opened.
            if (CVXPrinter* p = FindEntry(found, 0))
                return p;
            printer->Open(found, printerId);
        }
    }
    if (!printer->IsOpen())
        return nullptr;
    CVXPrinter* raw = printer.release();
    AddPrinter(raw);
    return raw;
}

CString GetPrinterNameOf(const CVXPrinter* printer)
{
    if (!printer || !printer->IsOpen())
        return CString();
    CString name = printer->DisplayName();
    if (name.GetLength() > kPrinterNameLen - 1)
        name = name.Left(kPrinterNameLen - 1);
    return name;
}
