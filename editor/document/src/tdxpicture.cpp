#include "vx/document/tdxpicture.h"

#include "vx/document/dibhelp.h"
#include "vx/document/labelpicture.h"
#include "vx/document/layoutpage.h"
#include "vx/document/libreg.h"
#include "vx/document/tdxexport.h"
#include "vx/document/vxdoc.h"
#include "vx/document/vxhelpers.h"
#include "vx/standins/graphicservices.h"

#include <cstdio>
#include <memory>

namespace {

constexpr UINT kImageOptions = 0x24;          // cut to the drawing area, tables as images
constexpr UINT kBackgroundImageOptions = 0x37; // and the whole label with its background
constexpr UINT kPreviewOptions = 0x117;
constexpr int kPreviewResolution = 96;

CString RectText(const RECT& r)
{
    char text[64];
    std::snprintf(text, sizeof text, "%ld,%ld,%ld,%ld", long(r.left), long(r.top), long(r.right), long(r.bottom));
    return CString(text);
}

// The bitmap in 1 bit; empty when it cannot be read.
std::vector<BYTE> MonoImageOf(CBitmap* bitmap)
{
    std::size_t size = 0;
    BYTE* image = CreateBmpFileImage(bitmap, &size);
    if (!image)
        return {};
    std::vector<BYTE> mono = vx::ConvertBmpImageTo1Bit(image, size);
    delete[] image;
    return mono;
}

} // namespace

namespace vx {

UINT TdxPictureOptions(CVxDoc* doc, UINT options)
{
    CLayoutPage* page = doc ? doc->GetActivePage() : nullptr;
    if (page && page->m_sheet.HasOption200OrMedia1000())
        options |= 0x10;
    return options;
}

bool TdxBackgroundHasContent(CVxDoc* doc)
{
    CLayoutPage* page = doc ? doc->GetActivePage() : nullptr;
    return page && page->m_background.m_logBrush.lbStyle != BS_HOLLOW;
}

BOOL WriteTdxCombinedImage(CVxDoc* doc, LPCTSTR path, CVxObjList* rest, int resolution, CTdxCounters* counters)
{
    const bool background = TdxBackgroundHasContent(doc);
    if (!doc || !counters || ((!rest || rest->IsEmpty()) && !background))
        return TRUE;
    CVxObjList none;
    // The picture keeps no document: its section takes the rendered image as it is.
    CBitmapObj picture;
    if (!RenderIntoPicture(doc, &picture, rest ? rest : &none,
                           resolution, TdxPictureOptions(doc, background ? kBackgroundImageOptions : kImageOptions)))
        return FALSE;
    CString section;
    section.Format(u"Image%d", ++counters->image);
    return picture.WriteTdxSection(path, section, counters);
}

CString WriteTdxPreview(CVxDoc* doc, LPCTSTR path, BOOL keep)
{
    if (!doc || !path || !*path)
        return CString();
    CString file;
    MakeUniqueFilePath(file, path, u"bmp", keep, u"~", u"~pvw");
    CBitmapObj picture;
    if (!RenderIntoPicture(doc, &picture, nullptr, kPreviewResolution, kPreviewOptions) ||
        !picture.SaveImageToFile(file, TRUE))
        return CString();
    return CString(GetFileNamePart(file));
}

} // namespace vx

BOOL CBitmapObj::ExportTdx(BOOL enable, LPCTSTR file, LPCTSTR section, CTdxCounters* counters)
{
    if (!enable)
        return FALSE;
    return WriteTdxSection(file, section, counters);
}

BOOL CBitmapObj::WriteTdxSection(LPCTSTR file, LPCTSTR section, CTdxCounters* counters)
{
    BOOL ok = vx::WriteTdxCommonKeys(this, file, section, counters);
    std::vector<BYTE> mono;
    RECT rendered{};
    if (m_document) {
        CVxObjList one;
        one.AddTail(this);
        std::unique_ptr<CBitmap> bitmap(
            vx::CreateLabelBitmap(m_document, &one, 0, vx::TdxPictureOptions(m_document, kImageOptions), &rendered));
        one.RemoveAll();
        if (bitmap)
            mono = MonoImageOf(bitmap.get());
    }
    const bool wasRendered = !mono.empty();
    if (!wasRendered && !m_image.empty())
        mono = vx::ConvertBmpImageTo1Bit(m_image.data(), m_image.size());
    if (mono.empty())
        return FALSE;
    CString image;
    MakeUniqueFilePath(image, file, u"bmp", FALSE, u"~");
    if (!vx::WritePictureFile(image, mono))
        return FALSE;
    ok &= vx::WriteTdxValue(file, section, u"ImageFile", GetFileNamePart(image));
    if (wasRendered)
        ok &= vx::WriteTdxValue(file, section, u"Rect", RectText(rendered));
    return ok;
}
