// Shared set-up of the printing tests: a private settings folder and registry, no spooler
// unless a test starts its own, the program's resource library, scripted message boxes.
#pragma once
#include "vx/base/cstring.h"
#include "vx/document/layoutsheet.h"
#include "vx/document/vxobj.h"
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
    static void Resolutions(CVXPrinter& p, std::vector<vx::print::Resolution> list) { p.m_resolutions = std::move(list); }
    static void AvailableModes(CVXPrinter& p, DWORD modes) { p.m_availableModes = modes; }
    // The printer "tape", which knows the die-cut 62 x 29 mm label as tape 0x112.
    static void DieCut62x29(CVXPrinter& p)
    {
        Name(p, u"tape");
        _TAPELIST roll;
        roll.wId = 0x112;
        roll.sWidthMm = 620;
        roll.sLengthMm = 290;
        roll.dwFlags = TAPE_DIECUT;
        Media(p).tapes.Add(roll);
    }
};

namespace printtest {

// Installs the resource library (once) and scripts the message boxes with no answers.
void Prepare();
// The texts of the boxes shown since Prepare, in order.
std::vector<std::u16string> Boxes();
std::string Utf8(const CString& s);

// An object that takes part in numbering and counts its numbering steps.
class NumberedObj : public CVxObj {
public:
    NumberedObj() : CVxObj(RECT{10, 10, 200, 100}) {}
    INT_PTR QueryState(VxQuery code, LPARAM a = 0, void* o = nullptr) override
    {
        return code == VxQuery::HasNumbering ? 1 : CVxObj::QueryState(code, a, o);
    }
    void IncrementNumbering(int step) override { value += step; }
    int value = 0;
};

// A tape of the given length that the sheet does not lengthen.
inline void FixedTape(CLayoutSheet& s, LONG height)
{
    s.m_mediaKind = 0;
    s.m_autoLength = FALSE;
    s.m_height = height;
}

// A continuous tape 10 inches long on a landscape page without margins or options: cuts run
// along x, at least one millimetre (28) apart, in [28, 7172].
inline void CutTape(CLayoutSheet& s)
{
    s.m_mediaKind = 0;
    s.m_orientation = 0;
    s.m_width = 680;
    s.m_height = 7200;
    s.m_margins = RECT{};
    s.m_printableInset = RECT{};
    s.m_autoLength = FALSE;
    s.m_options = 0;
}

} // namespace printtest
