// Helpers the document tests share: direct access to a printer entry's tables (sample values,
// no spooler needed) and a builder of small resource libraries (fixture strings and bitmaps:
// the shipped library has its own).
#pragma once
#include "vx/base/types.h"
#include "vx/printer/vxprinter.h"
#include "vx/ui/res.h"

#include <memory>
#include <string_view>
#include <vector>

struct CVXPrinterAccess {
    static void Fill(CVXPrinter& p, DWORD id, WORD kind, DWORD flags, LONG res, DWORD caps)
    {
        p.m_tableFlags |= 1;
        p.m_media.dwPrinterId = id;
        p.m_media.wMediaKind = kind;
        p.m_media.dwMediaFlags = flags;
        p.m_media.lResX = p.m_media.lResY = res;
        p.m_resX = p.m_resY = res;
        p.m_caps = caps;
        p.m_displayName = u"Sample VX-100";
    }
    static _MEDIARECORD& Media(CVXPrinter& p) { return p.m_media; }
    // The model file the printer's data comes from (its "Info Dll").
    static void ModelFile(CVXPrinter& p, const char16_t* file) { p.m_infoDll = file; }
    static PageSettingsRecord& Page(CVXPrinter& p) { return p.m_page; }
};

namespace doctest {

// Resources in the order they are added; Build gives the library.
class ResourceBuilder {
public:
    ResourceBuilder& String(unsigned id, std::u16string_view text);
    ResourceBuilder& Bitmap(unsigned id, const std::vector<BYTE>& bmpFile);
    std::shared_ptr<vx::ResourceLibrary> Build() const;

private:
    void Add(unsigned type, unsigned id, const BYTE* data, size_t size);
    void Put16(unsigned v);
    std::vector<BYTE> m_bytes = {'V', 'X', 'R', 'S', 1, 0, 0, 0, 0, 0, 0, 0};
};

} // namespace doctest
