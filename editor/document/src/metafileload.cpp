/*
 * Loads placeable Windows metafiles and plays them onto a device context, scaled into a target
 * rectangle. The loader holds the file's bytes, PlaceableMetafileToEnhanced steps over the 22-byte
 * placeable header, and Read checks the rest and indexes its records. Play then hands the indexed
 * records in file order to a Player, which turns them into drawing calls. Read makes sure that
 * whole records lie inside the data, while the Player checks that a record is long enough before
 * it reads its parameters. A metafile must have been read successfully before Play draws anything.
 */
#include "vx/document/metafileload.h"

#include "vx/document/filehelpers.h"
#include "vx/ui/msgbox.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <deque>
#include <new>
#include <optional>

namespace {

// Bytes are put together low byte first, so the data needs no alignment; the caller must have
// checked the length.
WORD Rd16(const BYTE* p) { return WORD(p[0] | p[1] << 8); }
// Coordinates are signed: the bytes FF FF give -1, not 65535.
SHORT RdS(const BYTE* p) { return SHORT(Rd16(p)); }
DWORD Rd32(const BYTE* p) { return DWORD(p[0]) | DWORD(p[1]) << 8 | DWORD(p[2]) << 16 | DWORD(p[3]) << 24; }

// Record functions we draw.
enum : WORD {
    kEof = 0x0000,
    kSaveDC = 0x001E,
    kSetBkMode = 0x0102,
    kSetMapMode = 0x0103,
    kSetRop2 = 0x0104,
    kSetPolyFillMode = 0x0106,
    kRestoreDC = 0x0127,
    kSelectObject = 0x012D,
    kDeleteObject = 0x01F0,
    kSetBkColor = 0x0201,
    kSetTextColor = 0x0209,
    kSetWindowOrg = 0x020B,
    kSetWindowExt = 0x020C,
    kOffsetWindowOrg = 0x020F,
    kLineTo = 0x0213,
    kMoveTo = 0x0214,
    kCreatePen = 0x02FA,
    kCreateFont = 0x02FB,
    kCreateBrush = 0x02FC,
    kPolygon = 0x0324,
    kPolyline = 0x0325,
    kScaleWindowExt = 0x0410,
    kEllipse = 0x0418,
    kRectangle = 0x041B,
    kSetPixel = 0x041F,
    kPolyPolygon = 0x0538,
    kRoundRect = 0x061C,
    // Objects we do not draw still take their slot in the object table.
    kCreatePalette = 0x00F7,
    kDibCreatePatternBrush = 0x0142,
    kCreatePatternBrush = 0x01F9,
    kCreateRegion = 0x06FF,
};

// Size in bytes of the standard header, the same 9 words that Read demands.
constexpr std::size_t kWmfHeader = 18;

// One entry of the metafile's object table. Other stands for an object that is not drawn but still
// owns its index.
struct Slot {
    enum Kind { Pen, Brush, Other } kind = Other;
    LOGPEN pen{};
    LOGBRUSH brush{};
};

// Plays one metafile once. It keeps the window origin and extent itself instead of setting them on
// the DC, because all coordinates are mapped here before they reach the DC.
class Player {
public:
    Player(const CVxMetafile& mf, CDC* dc, const RECT& rect) : m_mf(mf), m_dc(dc), m_rect(rect)
    {
        // The placeable bounds serve as the window until the records set their own.
        const RECT b = mf.Bounds();
        m_org = {b.left, b.top};
        m_ext = {b.right - b.left, b.bottom - b.top};
        m_slots.resize(std::size_t(mf.ObjectCount()));
    }

    void Run()
    {
        // Restoring to this level undoes saves the metafile left open and deselects its pens and
        // brushes before the deques destroy them.
        const int base = m_dc->SaveDC();
        for (const CVxMetafile::Record& r : m_mf.Records()) {
            if (r.function == kEof)
                break;
            Do(r.function, m_mf.Bytes().data() + r.offset, r.length);
        }
        m_dc->RestoreDC(base);
    }

private:
    // The DC knows nothing of the window kept here, so a save must remember origin and extent
    // beside the DC's own level.
    struct Saved {
        POINT org;
        SIZE ext;
        int level;
    };

    // Metafile units to the DC's logical units; far coordinates are held inside the range
    // the DC can map.
    int X(int x) const { return Map(x, m_org.x, m_ext.cx, m_rect.left, m_rect.right - m_rect.left); }
    int Y(int y) const { return Map(y, m_org.y, m_ext.cy, m_rect.top, m_rect.bottom - m_rect.top); }
    // Linear mapping done in double, so the product cannot overflow an int. With org 0, ext 1000,
    // to 100 and span 200, the value 500 becomes 100 + 500 * 200 / 1000 = 200. A negative extent
    // mirrors the axis.
    static int Map(int v, int org, int ext, int to, int span)
    {
        if (ext == 0)
            return to;
        const double d = to + double(v - org) * span / ext;
        return int(std::lround(std::clamp(d, -double(1 << 27), double(1 << 27))));
    }
    // Pen widths follow the horizontal scale alone and never turn negative, even in a mirrored
    // window: width 20 at extent 1000 and span 200 gives 4. Zero stays zero, the thinnest pen, and
    // 10000 is the upper limit.
    int Width(int w) const
    {
        if (w <= 0 || m_ext.cx == 0)
            return 0;
        const double d = std::fabs(double(w) * (m_rect.right - m_rect.left) / m_ext.cx);
        return int(std::lround(std::min(d, 10000.0)));
    }
    bool Drawable() const { return m_ext.cx != 0 && m_ext.cy != 0; }

    // Takes the lowest free index. The metafile never states the index of a new object, it counts
    // on this rule, so each creating record must take a slot or later selections would hit the
    // wrong object.
    void AddSlot(Slot s)
    {
        for (auto& slot : m_slots)
            if (!slot) {
                slot = s;
                return;
            }
        // A full table: the object is lost, as the system does.
    }

    // Makes a new GDI object at each selection, because the pen width depends on the window extent
    // in force at that moment. An empty or unknown index, or an object of kind Other, leaves the
    // DC's current pen and brush alone.
    void Select(WORD index)
    {
        if (index >= m_slots.size() || !m_slots[index])
            return;
        const Slot& s = *m_slots[index];
        if (s.kind == Slot::Pen) {
            // Works on a copy, so the slot keeps its width in metafile units for the next
            // selection.
            LOGPEN lp = s.pen;
            lp.lopnWidth.x = Width(lp.lopnWidth.x);
            lp.lopnWidth.y = 0;
            // A deque does not move its elements as it grows, so the pen still selected in the DC
            // stays where it is.
            auto& pen = m_pens.emplace_back();
            if (pen.CreatePenIndirect(&lp))
                m_dc->SelectObject(&pen);
        } else if (s.kind == Slot::Brush) {
            auto& brush = m_brushes.emplace_back();
            if (brush.CreateBrushIndirect(&s.brush))
                m_dc->SelectObject(&brush);
        }
    }

    // Point arrays hold x before y, the reverse of the single-point records. The caller must have
    // checked that 4 * count bytes are there.
    std::vector<POINT> Points(const BYTE* p, std::size_t count) const
    {
        std::vector<POINT> pts(count);
        for (std::size_t i = 0; i < count; ++i)
            pts[i] = POINT{X(RdS(p + 4 * i)), Y(RdS(p + 4 * i + 2))};
        return pts;
    }

    // Here p points behind the 6-byte record header and n counts the bytes from there. Saved
    // states and the object table are handled here; other records go on to DoAttribute and then
    // DoDraw.
    void Do(WORD f, const BYTE* p, std::size_t n)
    {
        switch (f) {
        case kSaveDC:
            m_saved.push_back({m_org, m_ext, m_dc->SaveDC()});
            return;
        case kRestoreDC: {
            if (n < 2)
                return;
            // A negative number counts back from the latest save, a positive one counts from the
            // first. With three saves, -1 gives keep = 2 and restores the third, while 1 gives
            // keep = 0 and restores the first. Zero or a number beyond the saves is ignored, so
            // the level taken in Run stays untouched.
            const int k = RdS(p);
            std::size_t keep;
            if (k < 0 && std::size_t(-k) <= m_saved.size())
                keep = m_saved.size() - std::size_t(-k);
            else if (k > 0 && std::size_t(k) <= m_saved.size())
                keep = std::size_t(k) - 1;
            else
                return;
            const Saved s = m_saved[keep];
            // The DC's own level is used, not the number in the record, since the DC already had
            // at least one save before the metafile's first.
            m_dc->RestoreDC(s.level);
            m_org = s.org;
            m_ext = s.ext;
            m_saved.resize(keep);
            return;
        }
        case kCreatePen:
            if (n >= 10) {
                Slot s;
                s.kind = Slot::Pen;
                // The low four bits hold the line style; a number past the last known style draws
                // solid.
                s.pen.lopnStyle = Rd16(p) & 0x0F;
                if (s.pen.lopnStyle > UINT(PS_INSIDEFRAME))
                    s.pen.lopnStyle = PS_SOLID;
                s.pen.lopnWidth.x = RdS(p + 2);
                // The top byte of a colour can carry palette flags, so just red, green and blue
                // are kept.
                s.pen.lopnColor = Rd32(p + 6) & 0xFFFFFF;
                AddSlot(s);
            } else {
                // A record too short to read still takes its slot, which keeps the later indexes
                // right.
                AddSlot(Slot{});
            }
            return;
        case kCreateBrush:
            if (n >= 8) {
                Slot s;
                s.kind = Slot::Brush;
                const WORD style = Rd16(p);
                s.brush.lbColor = Rd32(p + 2) & 0xFFFFFF;
                s.brush.lbHatch = Rd16(p + 6);
                if (style == BS_NULL) {
                    s.brush.lbStyle = BS_NULL;
                } else if (style == BS_HATCHED && s.brush.lbHatch <= 5) {
                    // Hatches 0 to 5 are the standard ones; a higher number, like a brush style
                    // not handled here, falls back to solid.
                    s.brush.lbStyle = BS_HATCHED;
                } else {
                    s.brush.lbStyle = BS_SOLID;
                    s.brush.lbHatch = 0;
                }
                AddSlot(s);
            } else {
                AddSlot(Slot{});
            }
            return;
        case kCreateFont:
        case kCreatePalette:
        case kCreatePatternBrush:
        case kDibCreatePatternBrush:
        case kCreateRegion:
            AddSlot(Slot{});
            return;
        case kSelectObject:
            if (n >= 2)
                Select(Rd16(p));
            return;
        case kDeleteObject:
            // Frees the index for the next created object. A pen or brush already made from it
            // lives on in the deques, so the DC may still have it selected.
            if (n >= 2 && Rd16(p) < m_slots.size())
                m_slots[Rd16(p)].reset();
            return;
        default:
            break;
        }
        // DoDraw runs only when DoAttribute did not know the record; one that neither knows is
        // skipped.
        DoAttribute(f, p, n) || DoDraw(f, p, n);
    }

    // True means the record was recognised, even if it was too short or held a bad value and
    // changed nothing.
    bool DoAttribute(WORD f, const BYTE* p, std::size_t n)
    {
        switch (f) {
        case kSetBkColor:
            if (n >= 4)
                m_dc->SetBkColor(Rd32(p) & 0xFFFFFF);
            return true;
        case kSetTextColor:
            if (n >= 4)
                m_dc->SetTextColor(Rd32(p) & 0xFFFFFF);
            return true;
        case kSetBkMode:
            if (n >= 2 && (Rd16(p) == TRANSPARENT || Rd16(p) == OPAQUE))
                m_dc->SetBkMode(Rd16(p));
            return true;
        case kSetRop2:
            if (n >= 2 && Rd16(p) >= R2_BLACK && Rd16(p) <= R2_WHITE)
                m_dc->SetROP2(Rd16(p));
            return true;
        case kSetPolyFillMode:
            if (n >= 2 && (Rd16(p) == ALTERNATE || Rd16(p) == WINDING))
                m_dc->SetPolyFillMode(Rd16(p));
            return true;
        case kSetMapMode:
            // The window is mapped onto the target rectangle whatever the mode.
            return true;
        case kSetWindowOrg:
            // Parameters are stored last one first, so y comes before x.
            if (n >= 4)
                m_org = {RdS(p + 2), RdS(p)};
            return true;
        case kSetWindowExt:
            if (n >= 4)
                m_ext = {RdS(p + 2), RdS(p)};
            return true;
        case kOffsetWindowOrg:
            if (n >= 4) {
                m_org.x += RdS(p + 2);
                m_org.y += RdS(p);
            }
            return true;
        case kScaleWindowExt:
            if (n >= 8) {
                const int yDen = RdS(p), yNum = RdS(p + 2), xDen = RdS(p + 4), xNum = RdS(p + 6);
                if (xDen != 0 && yDen != 0) {
                    // Computed in 64 bits and held in the signed 16-bit range: 1000 with xNum 1
                    // and xDen 2 becomes 500. The division can give 0, after which nothing is
                    // drawn until a record sets a usable extent.
                    m_ext.cx = LONG(std::clamp<long long>(static_cast<long long>(m_ext.cx) * xNum / xDen, -32768, 32767));
                    m_ext.cy = LONG(std::clamp<long long>(static_cast<long long>(m_ext.cy) * yNum / yDen, -32768, 32767));
                }
            }
            return true;
        default:
            return false;
        }
    }

    bool DoDraw(WORD f, const BYTE* p, std::size_t n)
    {
        // With a zero extent the scale is undefined, so even moves are skipped.
        if (!Drawable())
            return false;
        switch (f) {
        case kMoveTo:
            if (n >= 4)
                m_dc->MoveTo(X(RdS(p + 2)), Y(RdS(p)));
            return true;
        case kLineTo:
            if (n >= 4)
                m_dc->LineTo(X(RdS(p + 2)), Y(RdS(p)));
            return true;
        case kRectangle:
        case kEllipse:
            if (n >= 8) {
                // The record stores bottom, right, top, left in that order.
                const int b = Y(RdS(p)), r = X(RdS(p + 2)), t = Y(RdS(p + 4)), l = X(RdS(p + 6));
                if (f == kRectangle)
                    m_dc->Rectangle(l, t, r, b);
                else
                    m_dc->Ellipse(l, t, r, b);
            }
            return true;
        case kRoundRect:
            if (n >= 12) {
                // The corner size is a length, not a position: subtracting the mapped zero removes
                // the origin and leaves the scale.
                const int h = std::abs(Y(RdS(p)) - Y(0)), w = std::abs(X(RdS(p + 2)) - X(0));
                m_dc->RoundRect(X(RdS(p + 10)), Y(RdS(p + 8)), X(RdS(p + 6)), Y(RdS(p + 4)), w, h);
            }
            return true;
        case kSetPixel:
            if (n >= 8)
                m_dc->SetPixel(X(RdS(p + 6)), Y(RdS(p + 4)), Rd32(p) & 0xFFFFFF);
            return true;
        case kPolygon:
        case kPolyline:
            if (n >= 2) {
                const std::size_t count = Rd16(p);
                // Three points need 2 + 4 * 3 = 14 bytes; a count that promises more than the
                // record holds drops the whole shape.
                if (count == 0 || 2 + 4 * count > n)
                    return true;
                const std::vector<POINT> pts = Points(p + 2, count);
                if (f == kPolygon)
                    m_dc->Polygon(pts.data(), int(count));
                else
                    m_dc->Polyline(pts.data(), int(count));
            }
            return true;
        case kPolyPolygon:
            if (n >= 2) {
                // The polygon count comes first, then one point count for each polygon, then all
                // points in one run. Two polygons of 3 and 4 points put the points at byte 6 and
                // need 6 + 28 = 34 bytes. Both length checks must come before the reads they
                // cover.
                const std::size_t polys = Rd16(p);
                if (polys == 0 || 2 + 2 * polys > n)
                    return true;
                std::vector<INT> counts(polys);
                std::size_t total = 0;
                for (std::size_t i = 0; i < polys; ++i) {
                    counts[i] = Rd16(p + 2 + 2 * i);
                    total += std::size_t(counts[i]);
                }
                const std::size_t at = 2 + 2 * polys;
                if (total == 0 || at + 4 * total > n)
                    return true;
                const std::vector<POINT> pts = Points(p + at, total);
                m_dc->PolyPolygon(pts.data(), counts.data(), int(polys));
            }
            return true;
        default:
            return false; // records we do not draw
        }
    }

    // Held by reference, so the metafile must outlive the player.
    const CVxMetafile& m_mf;
    CDC* m_dc;
    RECT m_rect;
    POINT m_org{};
    SIZE m_ext{};
    // An empty entry is a free index; the table never grows past the count in the header.
    std::vector<std::optional<Slot>> m_slots;
    std::vector<Saved> m_saved;
    // The GDI objects made while playing stay alive until the DC's state is restored.
    std::deque<CPen> m_pens;
    std::deque<CBrush> m_brushes;
};

} // namespace

void CImageJobSink::ShowError(UINT stringId)
{
    RtlAwareMessageBoxId(stringId, MB_ICONEXCLAMATION);
}

// The job is optional; without one the error is dropped silently.
void ImageJobError(CImageJobSink* job, UINT stringId)
{
    if (job)
        job->ShowError(stringId);
}

void ImageJobProgress(CImageJobSink* job, int percent)
{
    if (job)
        job->SetProgress(percent);
}

// Afterwards a null m_data means the file could not be read, while a buffer with size 0 means it
// was empty.
CMetafileLoader::CMetafileLoader(LPCTSTR path, CImageJobSink* job) : m_job(job)
{
    CFileLoader loader(path ? path : u"");
    DWORD size = 0;
    m_data = loader.ReadAll(&size);
    if (m_data) {
        m_size = size;
    } else if (path && PathExists(path) && GetFileSizeByPath(path) == 0) {
        // An empty file was read: it holds nothing, which is not an error to report.
        m_data = new (std::nothrow) BYTE[1]();
        m_size = 0;
    }
}

CMetafileLoader::~CMetafileLoader()
{
    delete[] m_data;
}

// The caller owns the returned array and must free it with delete[]. Null is reported as an error
// for an unreadable file or lack of memory, but not for an empty file or one of another format.
// The size is written only on success.
BYTE* CMetafileLoader::GetPlaceableCopy(DWORD* size)
{
    if (!m_data) {
        ImageJobError(m_job, IDS_VX_IMAGE_CANNOT_OPEN);
        return nullptr;
    }
    if (m_size == 0 || !IsPlaceableMetafile(m_data, m_size))
        return nullptr;
    BYTE* copy = new (std::nothrow) BYTE[m_size];
    if (!copy) {
        ImageJobError(m_job, IDS_VX_LOW_MEMORY);
        return nullptr;
    }
    ImageJobProgress(m_job, 100);
    std::memcpy(copy, m_data, m_size);
    if (size)
        *size = m_size;
    return copy;
}

// Ownership passes to the caller, who frees it with delete[]. The loader then behaves as if the
// file had not opened.
BYTE* CMetafileLoader::Detach()
{
    BYTE* data = m_data;
    m_data = nullptr;
    m_size = 0;
    return data;
}

// Copies and indexes the metafile. A refusal leaves no bytes behind, which is how Play knows there
// is nothing to draw.
BOOL CVxMetafile::Read(const BYTE* bits, std::size_t size, const RECT& bounds, int unitsPerInch)
{
    m_bytes.clear();
    m_records.clear();
    if (!bits || size < kWmfHeader)
        return FALSE;
    const WORD type = Rd16(bits);
    const std::size_t headerWords = Rd16(bits + 2);
    if ((type != 1 && type != 2) || headerWords != 9)
        return FALSE;
    // The header gives the size in 16-bit words, so 50 means 100 bytes.
    const std::size_t total = std::size_t(Rd32(bits + 6)) * 2;
    if (total < kWmfHeader || total > size)
        return FALSE;
    // Bytes beyond the stated size are left out, and the caller may free its buffer afterwards.
    m_bytes.assign(bits, bits + total);
    m_objects = Rd16(bits + 10);
    m_bounds = bounds;
    m_unitsPerInch = unitsPerInch;
    std::size_t at = kWmfHeader;
    while (at + 6 <= total) {
        const std::uint64_t words = Rd32(m_bytes.data() + at);
        const WORD function = Rd16(m_bytes.data() + at + 4);
        // A record counts its own three header words, so fewer is invalid, and zero would keep the
        // loop in place forever. The 64-bit count keeps the doubling from overflowing.
        if (words < 3 || words * 2 > total - at) {
            m_records.clear();
            m_bytes.clear();
            return FALSE;
        }
        // A record of 5 words takes 10 bytes: 6 of header, then 4 of parameters starting at at +
        // 6.
        m_records.push_back({function, at + 6, std::size_t(words * 2 - 6)});
        at += std::size_t(words * 2);
        if (function == kEof)
            break;
    }
    return TRUE;
}

// Leaves the metafile unchanged, so it can be played again into another rectangle.
BOOL CVxMetafile::Play(CDC* dc, const RECT& rect) const
{
    if (!dc || m_bytes.empty())
        return FALSE;
    Player(*this, dc, rect).Run();
    return TRUE;
}

std::unique_ptr<CVxMetafile> PlaceableMetafileToEnhanced(const BYTE* buffer, std::size_t size)
{
    if (!IsPlaceableMetafile(buffer, size) || size < 22 + kWmfHeader)
        return nullptr;
    // The metafile's own size field (16-bit words), never more than the buffer holds.
    const std::size_t bytes = std::size_t(Rd32(buffer + 28)) * 2;
    // Byte 28 is the size field at offset 6 of the metafile, behind the 22 bytes of the placeable
    // header.
    if (bytes > size - 22)
        return nullptr;
    const PLACEABLEMETAHEADER header = vx::LoadPlaceableHeader(buffer);
    RECT bounds;
    GetPlaceableMetafileBounds(&bounds, &header);
    auto mf = std::make_unique<CVxMetafile>();
    if (!mf->Read(buffer + 22, bytes, bounds, header.inch))
        return nullptr;
    return mf;
}
