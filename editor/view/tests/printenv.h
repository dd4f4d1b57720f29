// Shared set-up of the printing tests: a private settings folder and registry, no spooler
// unless a test starts its own, the program's resource library, scripted message boxes.
#pragma once
#include "vx/base/cstring.h"
#include "vx/printer/vxprinter.h"

#include <string>
#include <vector>

// Reaches a printer entry's tables without a spooler (sample values).
struct CVXPrinterAccess {
    static _MEDIARECORD& Media(CVXPrinter& p)
    {
        p.m_tableFlags |= 1;
        return p.m_media;
    }
    static void Name(CVXPrinter& p, const char16_t* name) { p.m_displayName = p.m_deviceName = name; }
    static void Resolution(CVXPrinter& p, LONG x, LONG y)
    {
        p.m_resX = x;
        p.m_resY = y;
    }
};

namespace printtest {

// Installs the resource library (once) and scripts the message boxes with no answers.
void Prepare();
// The texts of the boxes shown since Prepare, in order.
std::vector<std::u16string> Boxes();
std::string Utf8(const CString& s);

} // namespace printtest
