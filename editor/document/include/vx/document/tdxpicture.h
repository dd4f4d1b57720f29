// The pictures of a tdx template: the image fields' bitmaps, the combined image of what cannot
// be a field, and the preview. Every bitmap is a 1-bit BMP file beside the tdx file, named
// after it with a leading "~".
#pragma once
#include "vx/base/cstring.h"
#include "vx/base/types.h"

class CVxDoc;
class CVxObjList;
struct CTdxCounters;

namespace vx {

// Option bits of a picture for the tdx file: the images' own ones, plus 0x10 on a round label.
UINT TdxPictureOptions(CVxDoc* doc, UINT options);
// Whether the page's background object has content (a non-hollow fill).
bool TdxBackgroundHasContent(CVxDoc* doc);
// The rest list (and the background, when it has content) as the next "Image%d" section.
// TRUE when no combined image was due or it was written.
BOOL WriteTdxCombinedImage(CVxDoc* doc, LPCTSTR path, CVxObjList* rest, int resolution, CTdxCounters* counters);
// The preview of the active page at 96 dots per inch; the file name written, empty on failure.
CString WriteTdxPreview(CVxDoc* doc, LPCTSTR path, BOOL keep);

} // namespace vx
