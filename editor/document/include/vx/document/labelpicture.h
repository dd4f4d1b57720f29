// The label, or some of its objects, as one picture object: for the picture form of compound
// files, the tdx export's images and the automation's image export. Also the 1-bit form that
// the printers' templates take.
#pragma once
#include "vx/base/types.h"

#include <cstddef>
#include <vector>

class CArchive;
class CBitmapObj;
class CVxDoc;
class CVxObjList;

namespace vx {

// Renders the objects (null: the active page's) as CreateLabelBitmap does and gives the
// picture object the bitmap and the rendered rectangle. FALSE when nothing could be rendered
// (the picture is then left as it was).
BOOL RenderIntoPicture(CVxDoc* doc, CBitmapObj* picture, CVxObjList* list, int resolution, UINT flags);

// The object part of a page record in the picture form (storing): one picture object of the
// page's objects, or, when none can be made, the objects themselves as the page writes them.
void SerializeLabelAsPicture(CArchive& ar, CVxDoc* doc, CVxObjList* list);

// A new 1-bit BMP image (54-byte headers, black and white palette, rows padded to 4 bytes) of
// a BMP image of any depth; empty when the image does not hold. A pixel becomes white when its
// luminance (299 R + 587 G + 114 B) / 1000 is 128 or more, else black; the resolution is kept.
std::vector<BYTE> ConvertBmpImageTo1Bit(const BYTE* image, std::size_t size);

// Writes the bytes through a temporary file renamed over the target.
BOOL WritePictureFile(LPCTSTR path, const std::vector<BYTE>& bytes);

} // namespace vx
