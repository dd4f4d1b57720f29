/*
 * Renders a document to a bitmap and stores it either as an image section of an export file or as
 * a bmp preview beside a given path. Both writers pass through RenderIntoPicture and differ in
 * resolution and option bits. The combined image picks its bits by whether the page background has
 * content.
 */
#include "vx/document/tdxpicture.h"

#include "vx/document/dibhelp.h"
#include "vx/document/labelpicture.h"
#include "vx/document/layoutpage.h"
#include "vx/document/libreg.h"
#include "vx/document/tdxexport.h"
#include "vx/document/vxdoc.h"
#include "vx/document/vxhelpers.h"
#include "vx/objects/bitmapobj.h"

namespace {

constexpr UINT kImageOptions = 0x24;          // cut to the drawing area, tables as images
constexpr UINT kBackgroundImageOptions = 0x37; // and the whole label with its background
constexpr UINT kPreviewOptions = 0x117;
constexpr int kPreviewResolution = 96;

} // namespace

namespace vx {

UINT TdxPictureOptions(CVxDoc* doc, UINT options)
{
    CLayoutPage* page = doc ? doc->GetActivePage() : nullptr;
    // This turns 0x24 into 0x34, while 0x37 already holds the bit and is unchanged.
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
    // Having nothing to draw counts as success, so FALSE is left for a failed render or section
    // write.
    if (!doc || !counters || ((!rest || rest->IsEmpty()) && !background))
        return TRUE;
    CVxObjList none;
    // The picture keeps no document: its section takes the rendered image as it is.
    CBitmapObj picture;
    if (!RenderIntoPicture(doc, &picture, rest ? rest : &none,
                           resolution, TdxPictureOptions(doc, background ? kBackgroundImageOptions : kImageOptions)))
        return FALSE;
    CString section;
    // The counter rises before it is formatted, so a count of 0 names the section Image1.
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
    // Callers get the bare file name, or an empty string on failure.
    return CString(GetFileNamePart(file));
}

} // namespace vx
