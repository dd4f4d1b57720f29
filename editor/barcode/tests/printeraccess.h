// The printer's private table as the barcode tests fill it (the printer's friend, one
// definition for the whole test program).
#pragma once
#include "vx/printer/vxprinter.h"

struct CVXPrinterAccess {
    // A media record whose flags say what the printer prints (bit 0: barcodes).
    static void Fill(CVXPrinter& p, DWORD flags)
    {
        p.m_tableFlags |= 1;
        p.m_media.dwMediaFlags = flags;
    }
    // One print resolution, barcodes allowed.
    static void SetOneResolution(CVXPrinter& p, int dpi)
    {
        p.m_tableFlags |= 1;
        p.m_media.dwMediaFlags = 1;
        p.m_resX = p.m_resY = dpi;
        p.m_resolutions.clear();
    }
};
