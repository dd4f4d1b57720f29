// Helpers the whole editor shares: rectangle geometry in model coordinates, file names and
// paths, profile values with machine-wide defaults, ANSI text, colour spaces and sorting.
#pragma once
#include "vx/base/collections.h"
#include "vx/base/cstring.h"
#include "vx/base/error.h"
#include "vx/base/pathnames.h"
#include "vx/base/registry.h"
#include "vx/base/types.h"
#include "vx/ui/mirror.h"

#include <string>

// An (x, y, width, height) quadruple.
struct VX_XYWH {
    int x = 0;
    int y = 0;
    int w = 0;
    int h = 0;
};

// Geometry.
int ScaleRectByRatio(VX_XYWH& out, const VX_XYWH& in, int nx, int ny, int dx, int dy);
void CenterRectInRect(const RECT& outer, RECT& inner);
void RotatePointAround(const RECT& centre, POINT* points, int count, int angle);
void MapRectToFrame(const RECT& target, const RECT& source, RECT& rect);
void FitRectAspectAnchored(const RECT& target, const RECT& source, RECT& out, int mode);
int SquareRect(RECT& rect);
void KeepRectInside(const RECT& bounds, RECT& rect);
void UnionRectZeroEmpty(RECT& out, const RECT& a, const RECT& b);
bool IsRectAllZero(const RECT& r);

// Mirrored bitmaps, icons and image lists: vx/ui/mirror.h.

// Image lists from bitmap resources of the current library, mirrored for right-to-left
// windows.
class CImageList;
struct HICON__;
using HICON = HICON__*;
// Cells of the bitmap (count 0 or less: square cells), each flipped in its own place when
// mirror is set; pixels of RGB(192, 192, 192) are masked out. False (list empty) when the
// bitmap does not load or the list cannot be made.
bool LoadImageListFromBitmap(CImageList& list, UINT bitmapId, bool mirror, int count);

// Paths, file names and registry strings: vx/base/pathnames.h.
void GetProgramFontFilePath(LPCTSTR title, CString& out);
void GetTempFontResourcePath(LPCTSTR title, CString& out);

// Profile values.
LPCTSTR ParseCommaInts(LPCTSTR text, int* out, int skip, int count);
bool GetProfileRect(LPCTSTR section, LPCTSTR entry, RECT& rect);
bool WriteProfileRect(LPCTSTR section, LPCTSTR entry, const RECT& rect);
COLORREF GetProfileColor(LPCTSTR section, LPCTSTR entry, COLORREF defaultValue);
bool WriteProfileColor(LPCTSTR section, LPCTSTR entry, COLORREF colour);

// ANSI code page text.
std::string WideToAnsiString(LPCTSTR text, bool* usedDefault = nullptr);
CString AnsiToWideString(const char* text);
CString ToWideString(const CStringA& text);
CStringA ToAnsiString(const CString& text);

// Colour spaces.
void RgbToYCbCr(COLORREF colour, double& y, double& cb, double& cr);
COLORREF YCbCrToRgb(double y, double cb, double cr);

class CWnd;
// A scroll bar's code applied to its position: the new position, or -1 when it did not move
// (or the code is unknown). companion, when given, shows "%d/%d" (position, maximum).
int HandleScrollCode(CWnd* window, int bar, int code, int thumb, CWnd* companion, int lineStep, int pageStep);

// The property that marks a running editor's main window ("vxdesigner3main" = 1).
void SetMainWindowProp();
void RemoveMainWindowProp();
// The window that carries the property. Other programs' windows are found through the
// inter-program layer; until it is there, this program's main window is the one looked at.
CWnd* FindMainWindowWithProp();

// One of the program's own TrueType files registered for the life of the editor; a second
// editor that starts while the first runs uses the first one's registration.
class CEmbedFont {
public:
    CEmbedFont() = default;
    virtual ~CEmbedFont() { Unload(); }
    CEmbedFont(const CEmbedFont&) = delete;
    CEmbedFont& operator=(const CEmbedFont&) = delete;

    bool IsLoaded() const { return !m_path.IsEmpty(); }
    bool Load(LPCTSTR title);
    void Unload();
    const CString& GetPath() const { return m_path; }

private:
    CString m_path;
};

// Ascending, without regard to case; equal strings keep their order.
void SortStringArrayNoCase(CStringArray& array);

// Zero-filled array the caller frees with delete[]; nullptr when it cannot be made.
BYTE* NewZeroedBuffer(size_t size);
