/*
 * Helpers for a document editor: integer rectangle arithmetic, font file paths, rectangles and
 * colours kept as comma-separated profile text, string and colour conversion, a string sort,
 * scroll bar handling and the loading of a font file. The geometry functions work on the
 * rectangles passed in and keep no state. The profile readers parse through ParseCommaInts what
 * the matching writers format. The last part shares one state, a property on the main window:
 * while it is set, CEmbedFont neither registers nor removes its font, so a font to be registered
 * is loaded before the property is set and unloaded after it is gone.
 */
#include "vx/document/vxhelpers.h"

#include "vx/base/codepage.h"
#include "vx/base/crt.h"
#include "vx/base/file.h"
#include "vx/base/inifile.h"
#include "vx/base/profile.h"
#include "vx/text/font.h"
#include "vx/ui/app.h"
#include "vx/ui/wnd.h"

#include <algorithm>
#include <cmath>
#include <new>
#include <string_view>

// ---- geometry --------------------------------------------------------------------------

int ScaleRectByRatio(VX_XYWH& out, const VX_XYWH& in, int nx, int ny, int dx, int dy)
{
    // Both edges are scaled and the size is their difference, so rectangles that touch still touch
    // after rounding. At a ratio of 1/2, x=3 w=3 gives MulDiv(3,1,2)=2 and MulDiv(6,1,2)=3, hence
    // x=2 w=1, flush with a neighbour whose right edge moved from 3 to 2. x and y wait in locals,
    // which lets out and in be the same object.
    const int x = MulDiv(in.x, nx, dx);
    const int y = MulDiv(in.y, ny, dy);
    out.w = MulDiv(in.x + in.w, nx, dx) - x;
    out.h = MulDiv(in.y + in.h, ny, dy) - y;
    out.x = x;
    out.y = y;
    return y;
}

void CenterRectInRect(const RECT& outer, RECT& inner)
{
    const int dx = (outer.left + outer.right) / 2 - (inner.left + inner.right) / 2;
    const int dy = (outer.top + outer.bottom) / 2 - (inner.top + inner.bottom) / 2;
    OffsetRect(&inner, dx, dy);
}

// With y growing downward a positive angle turns clockwise. An angle other than ±90, ±180 or ±270,
// 0 included, leaves the points unchanged, because the return comes before the first write.
void RotatePointAround(const RECT& centre, POINT* points, int count, int angle)
{
    if (!points)
        return;
    // The centre stays in double because an odd width puts it on a half, and the results are
    // truncated toward zero. For 0,0,5,2 the centre is (2.5, 1); the point (0,0) turned by 90
    // gives (3.5, -1.5) and is stored as (3, -1).
    const double cx = 0.5 * (double(centre.left) + centre.right);
    const double cy = 0.5 * (double(centre.top) + centre.bottom);
    for (int i = 0; i < count; ++i) {
        const double x = points[i].x, y = points[i].y;
        double nx, ny;
        if (angle == 90 || angle == -270) {
            nx = cx - (y - cy);
            ny = x - cx + cy;
        } else if (angle == 180 || angle == -180) {
            nx = cx - (x - cx);
            ny = cy - (y - cy);
        } else if (angle == 270 || angle == -90) {
            nx = cx + (y - cy);
            ny = cy - (x - cx);
        } else {
            return;
        }
        points[i].x = LONG(std::trunc(nx));
        points[i].y = LONG(std::trunc(ny));
    }
}

// Carries r from frame s into frame t. A source frame with no width or no height gives no scale,
// so on that axis r collapses to the middle of t; with neither, r becomes t.
void MapRectToFrame(const RECT& t, const RECT& s, RECT& r)
{
    const int sw = s.right - s.left, sh = s.bottom - s.top;
    const int tw = t.right - t.left, th = t.bottom - t.top;
    if (sw) {
        r.left = MulDiv(r.left - s.left, tw, sw) + t.left;
        r.right = MulDiv(r.right - s.left, tw, sw) + t.left;
    } else if (sh) {
        r.left = r.right = (t.left + t.right) / 2;
    } else {
        r = t;
        return;
    }
    if (sh) {
        r.top = MulDiv(r.top - s.top, th, sh) + t.top;
        r.bottom = MulDiv(r.bottom - s.top, th, sh) + t.top;
    } else {
        r.top = r.bottom = (t.top + t.bottom) / 2;
    }
}

// Gives o the proportions of s, starting at the left-top of t and growing in the direction t runs.
// Mode 0 fits inside t, other modes cover it. For s 200x100 and t 100x100 the candidates are h=50
// and w=200: mode 0 cuts w to 100 for 100x50, the others raise h to 100 for 200x100.
void FitRectAspectAnchored(const RECT& t, const RECT& s, RECT& o, int mode)
{
    const int ws = std::abs(s.right - s.left), hs = std::abs(s.bottom - s.top);
    const int wt = std::abs(t.right - t.left), ht = std::abs(t.bottom - t.top);
    int h = ws ? MulDiv(hs, wt, ws) : ht;
    int w = hs ? MulDiv(ws, ht, hs) : wt;
    const bool accept = mode == 0 ? (h <= ht && w <= wt) : (h >= ht && w >= wt);
    if (!accept) {
        if ((mode == 0 && ht < h) || (mode != 0 && h < ht))
            h = ht;
        else
            w = wt;
    }
    o.left = t.left;
    o.right = t.left > t.right ? t.left - w : t.left + w;
    o.top = t.top;
    o.bottom = t.top > t.bottom ? t.top - h : t.top + h;
}

// Shortens the longer side around its middle, keeps that side's direction, and returns half the
// side with its sign. 0,0,100,40 becomes 30,0,70,40 and returns 20.
int SquareRect(RECT& r)
{
    const int w = r.right - r.left, h = r.bottom - r.top;
    if (std::abs(w) > std::abs(h)) {
        const int side = w < 0 ? -std::abs(h) : std::abs(h);
        const int cx = (r.left + r.right) / 2;
        r.left = cx - side / 2;
        r.right = r.left + side;
        return side / 2;
    }
    const int side = h < 0 ? -std::abs(w) : std::abs(w);
    const int cy = (r.top + r.bottom) / 2;
    r.top = cy - side / 2;
    r.bottom = r.top + side;
    return side / 2;
}

// Makes one shift per axis and keeps the size, so a rectangle larger than b ends flush with one
// edge and sticks out at the other. The left and top edges are tested first.
void KeepRectInside(const RECT& b, RECT& r)
{
    int dx = 0, dy = 0;
    if (r.left < b.left)
        dx = b.left - r.left;
    else if (r.right > b.right)
        dx = b.right - r.right;
    if (r.top < b.top)
        dy = b.top - r.top;
    else if (r.bottom > b.bottom)
        dy = b.bottom - r.bottom;
    OffsetRect(&r, dx, dy);
}

bool IsRectAllZero(const RECT& r)
{
    return r.left == 0 && r.top == 0 && r.right == 0 && r.bottom == 0;
}

// Suited to collecting bounds in a loop: an all-zero a means nothing has been collected yet. A
// zero-width or zero-height a still counts, which Win32 UnionRect would ignore. Both inputs are
// copied before out is written, so out may be a or b.
void UnionRectZeroEmpty(RECT& out, const RECT& a, const RECT& b)
{
    CRect nb(b);
    nb.NormalizeRect();
    if (IsRectAllZero(a)) {
        out = nb;
        return;
    }
    CRect na(a);
    na.NormalizeRect();
    out.left = std::min(na.left, nb.left);
    out.top = std::min(na.top, nb.top);
    out.right = std::max(na.right, nb.right);
    out.bottom = std::max(na.bottom, nb.bottom);
}

// ---- paths (the shared ones are platform/base's) ----------------------------------

namespace {
constexpr int kMaxPath = 259;
std::u16string_view View(LPCTSTR s) { return s ? std::u16string_view(s) : std::u16string_view(); }
} // namespace

void GetProgramFontFilePath(LPCTSTR title, CString& out)
{
    // The buffer is zeroed and one character longer than the length passed, so the path stays
    // terminated even when it is cut off.
    char16_t module[kMaxPath + 1] = {};
    GetModuleFileNameW(nullptr, module, kMaxPath);
    CString p(module);
    const int cut = int(GetFileNamePart(module) - module);
    p = p.Left(cut);
    p += title ? title : u"";
    ReplaceFileExtension(p, u"ttf");
    out = p;
}

void GetTempFontResourcePath(LPCTSTR title, CString& out)
{
    char16_t temp[261] = {};
    GetTempPathW(260, temp);
    out = BuildPath(temp, title, u"for", FALSE);
}

// Reads count integers after skipping some fields, fills missing ones with 0, and returns the
// place where reading stopped. "10,20,30" with skip 1 and count 3 gives 20, 30, 0. An empty field
// reads as 0, since _wtoi stops at the comma: "5,,7" gives 5, 0, 7.
LPCTSTR ParseCommaInts(LPCTSTR text, int* out, int skip, int count)
{
    LPCTSTR p = text ? text : u"";
    for (int i = 0; i < skip && *p; ++i) {
        while (*p && *p != u',')
            ++p;
        if (*p == u',')
            ++p;
    }
    for (int i = 0; i < count; ++i) {
        if (!*p) {
            for (; i < count; ++i)
                out[i] = 0;
            break;
        }
        out[i] = _wtoi(p);
        while (*p && *p != u',')
            ++p;
        if (*p == u',')
            ++p;
    }
    return p;
}

// A missing entry and an empty one both return false and leave rect untouched; an entry with fewer
// than four numbers is completed with zeros.
bool GetProfileRect(LPCTSTR section, LPCTSTR entry, RECT& rect)
{
    const std::u16string s = vx::CurrentProfile().GetProfileStringW(section, entry, u"");
    if (s.empty())
        return false;
    int v[4];
    ParseCommaInts(s.c_str(), v, 0, 4);
    rect = RECT{v[0], v[1], v[2], v[3]};
    return true;
}

bool WriteProfileRect(LPCTSTR section, LPCTSTR entry, const RECT& rect)
{
    CString s;
    s.Format(u"%d,%d,%d,%d", rect.left, rect.top, rect.right, rect.bottom);
    return vx::CurrentProfile().WriteProfileStringW(section, entry, s);
}

COLORREF GetProfileColor(LPCTSTR section, LPCTSTR entry, COLORREF defaultValue)
{
    const std::u16string s = vx::CurrentProfile().GetProfileStringW(section, entry, u"");
    if (s.empty())
        return defaultValue;
    int v[3];
    ParseCommaInts(s.c_str(), v, 0, 3);
    // Each channel keeps its low eight bits, so a stored 300 becomes 44.
    return RGB(v[0] & 0xFF, v[1] & 0xFF, v[2] & 0xFF);
}

bool WriteProfileColor(LPCTSTR section, LPCTSTR entry, COLORREF colour)
{
    CString s;
    s.Format(u"%d,%d,%d", int(GetRValue(colour)), int(GetGValue(colour)), int(GetBValue(colour)));
    return vx::CurrentProfile().WriteProfileStringW(section, entry, s);
}

// ---- text ------------------------------------------------------------------------------

std::string WideToAnsiString(LPCTSTR text, bool* usedDefault)
{
    return vx::ToAnsi(View(text), usedDefault);
}

CString AnsiToWideString(const char* text)
{
    return CString(vx::FromAnsi(text ? std::string_view(text) : std::string_view()).c_str());
}

CString ToWideString(const CStringA& text)
{
    return CString(vx::FromAnsi(std::string_view(text.GetString(), std::size_t(text.GetLength()))).c_str());
}

CStringA ToAnsiString(const CString& text)
{
    return CStringA(vx::ToAnsi(std::u16string_view(text.GetString(), std::size_t(text.GetLength()))).c_str());
}

// ---- colour ----------------------------------------------------------------------------

void RgbToYCbCr(COLORREF c, double& y, double& cb, double& cr)
{
    // Cb and Cr are centred on 0, not 128: their weights sum to zero, so greys give 0 for both.
    // Pure red gives y=76.22, cb=-43.03, cr=127.5.
    const double r = GetRValue(c), g = GetGValue(c), b = GetBValue(c);
    y = 0.29891 * r + 0.58661 * g + 0.11448 * b;
    cb = 0.5 * b - 0.16874 * r - 0.33126 * g;
    cr = 0.5 * r - 0.41869 * g - 0.08131 * b;
}

COLORREF YCbCrToRgb(double y, double cb, double cr)
{
    // Truncates before limiting to 0..255, so a round trip can lose one step: the red above comes
    // back as 254.98 and is stored as 254.
    auto clamp = [](double v) {
        int i = int(std::trunc(v));
        if (i < 1)
            return 0;
        if (i >= 255)
            return 255;
        return i;
    };
    return RGB(clamp(y + 1.402 * cr), clamp(y - 0.34414 * cb - 0.71414 * cr), clamp(y + 1.772 * cb));
}

// ---- sorting and buffers ---------------------------------------------------------------

void SortStringArrayNoCase(CStringArray& a)
{
    const INT_PTR n = a.GetSize();
    if (n < 2)
        return;
    // Bubble passes repeat until one makes no swap. The strict comparison keeps strings that
    // differ only in case in their old order; swapping equal ones would never let the loop end.
    bool swapped = true;
    while (swapped) {
        swapped = false;
        for (INT_PTR i = 0; i + 1 < n; ++i) {
            if (_wcsicmp(a[i].GetString(), a[i + 1].GetString()) > 0) {
                CString t = a[i];
                a[i] = a[i + 1];
                a[i + 1] = t;
                swapped = true;
            }
        }
    }
}

// Returns null when memory runs out instead of throwing. A size of 0 still allocates one byte, so
// null means failure alone. The caller frees the block with delete[].
BYTE* NewZeroedBuffer(size_t size)
{
    BYTE* p = new (std::nothrow) BYTE[size ? size : 1];
    if (p)
        std::fill(p, p + (size ? size : 1), BYTE(0));
    return p;
}

// ---- scroll bars -----------------------------------------------------------------------

int HandleScrollCode(CWnd* window, int bar, int code, int thumb, CWnd* companion, int lineStep, int pageStep)
{
    // Codes 0 to 7 follow the Win32 SB_ scroll codes. The result is the new position, or -1 when
    // there is no window, the code is another one, or the position did not change.
    if (!window)
        return -1;
    const int old = window->GetScrollPos(bar);
    int lo = 0, hi = 0;
    window->GetScrollRange(bar, &lo, &hi);
    int pos;
    switch (code) {
    case 0: pos = old - lineStep; break;
    case 1: pos = old + lineStep; break;
    case 2: pos = old - pageStep; break;
    case 3: pos = old + pageStep; break;
    case 4:
    case 5: pos = thumb; break;
    case 6: pos = lo; break;
    case 7: pos = hi; break;
    default: return -1;
    }
    // std::clamp needs its lower bound first, and the bar's range may run backwards, hence the min
    // and max.
    pos = std::clamp(pos, std::min(lo, hi), std::max(lo, hi));
    if (pos == old)
        return -1;
    window->SetScrollPos(bar, pos, TRUE);
    if (companion) {
        CString text;
        text.Format(u"%d/%d", pos, hi);
        companion->SetWindowText(text);
    }
    return pos;
}

// ---- the running editor and its fonts --------------------------------------------------

namespace {
constexpr const char16_t* kMainWindowProp = u"vxdesigner3main";
}

void SetMainWindowProp()
{
    // The value 1 is a bare marker; it has to be non-zero because FindMainWindowWithProp takes a
    // null property as not set.
    if (CWnd* main = AfxGetMainWnd())
        main->SetProp(kMainWindowProp, reinterpret_cast<HANDLE>(1));
}

void RemoveMainWindowProp()
{
    if (CWnd* main = AfxGetMainWnd())
        main->RemoveProp(kMainWindowProp);
}

CWnd* FindMainWindowWithProp()
{
    CWnd* main = AfxGetMainWnd();
    if (main && main->GetSafeHwnd() && main->GetProp(kMainWindowProp))
        return main;
    return nullptr;
}

bool CEmbedFont::Load(LPCTSTR title)
{
    CString ttf, res;
    GetProgramFontFilePath(title, ttf);
    GetTempFontResourcePath(title, res);
    if (!FileExists(ttf))
        return false;
    if (!FileExists(res) && !CreateScalableFontResourceW(0, res, ttf, nullptr))
        return false;
    // The old registration is dropped first, because Windows counts each AddFontResource call and
    // repeated loads would otherwise pile up.
    if (!FindMainWindowWithProp()) {
        RemoveFontResourceW(res);
        if (AddFontResourceW(res) == 0)
            return false;
    }
    // Set after every step has succeeded, so Unload acts on a font whose loading completed.
    m_path = res;
    return true;
}

// The path is forgotten even when the font and its file are left alone, so a second call does
// nothing.
void CEmbedFont::Unload()
{
    if (!m_path.IsEmpty() && !FindMainWindowWithProp() && FileExists(m_path)) {
        RemoveFontResourceW(m_path);
        DeleteFileW(m_path);
    }
    m_path.Empty();
}
