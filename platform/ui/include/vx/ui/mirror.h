// Bitmaps, icons and image lists mirrored left to right, for windows laid out right to left.
#pragma once
#include "vx/base/types.h"

class CBitmap;
class CDC;
class CImageList;
struct HICON__;
using HICON = HICON__*;

// A bitmap of the same size holding the source flipped left to right; false for an empty one.
bool MirrorBitmap(CDC* referenceDC, CBitmap& out, const CBitmap& source);
// A new icon (the caller destroys it) with colours and mask flipped left to right; 0 (out
// null) for a bad icon.
int MirrorIcon(CDC* referenceDC, HICON& out, HICON source);
// A new list of every image mirrored, in reverse order; 0 (out empty) when the source holds
// no list or the copy cannot be made.
int MirrorImageList(CDC* referenceDC, CImageList& out, const CImageList& source);
