/*
 * Writes painter output as a PDF 1.4 file, building its objects here. Drawing calls append
 * operators to the current page's content string; images go out as objects at once, a page when it
 * ends, and fonts after the last page, when their used glyphs are known. The bytes pass through
 * one buffer whose position gives the cross-reference offsets. DrawGlyphRun lends a run and its
 * font file to the engine for one painter call; text that cannot use an embedded face becomes
 * outlines. Colours, pen settings and the clip are tracked so that unchanged ones are not written
 * again.
 */
#include "vx/gdi/pdfdevice.h"

#include <QtCore/QFileDevice>
#include <QtCore/QHashFunctions>
#include <QtCore/QIODevice>
#include <QtCore/QTimeZone>
#include <QtGui/QGlyphRun>
#include <QtGui/QImage>
#include <QtGui/QPaintEngine>
#include <QtGui/QPainter>
#include <QtGui/QPainterPath>
#include <QtGui/QPixmap>
#include <QtGui/QRawFont>
#include <QtGui/QRegion>
#include <QtGui/QTextLayout>

#include <hb-subset.h>
#include <hb.h>
#include <zlib.h>

#include <algorithm>
#include <charconv>
#include <climits>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <map>
#include <tuple>
#include <unordered_map>
#include <vector>

namespace {

// Numbers as PDF operands: at most three decimals, no exponent, a space after.
void Num(std::string& s, double v)
{
    // NaN and infinities have no PDF form, so they become 0 rather than break the content stream.
    if (!std::isfinite(v)) v = 0;
    v = std::clamp(v, -1e12, 1e12);
    // Half away from zero as llround, without the library call a page makes thousands of:
    // x - trunc(x) is exact below 2^52, which the clamp keeps to.
    const double x = v * 1000;
    long long scaled = static_cast<long long>(x);
    const double frac = x - double(scaled);
    if (frac >= 0.5) ++scaled;
    else if (frac <= -0.5) --scaled;
    // The sign is written from the rounded value, so -0.0004 comes out as "0 " and not as "-0 ".
    if (scaled < 0) {
        s += '-';
        scaled = -scaled;
    }
    char buf[32];
    auto r = std::to_chars(buf, buf + sizeof buf, scaled / 1000);
    s.append(buf, r.ptr);
    // The remainder is not zero here, so trimming zeros stops at a digit. 1.25 gives scaled 1250:
    // "1", then remainder 250 makes ".250", trimmed to ".25".
    if (int frac = int(scaled % 1000)) {
        char d[4] = {'.', char('0' + frac / 100), char('0' + frac / 10 % 10), char('0' + frac % 10)};
        int n = 4;
        while (d[n - 1] == '0') --n;
        s.append(d, size_t(n));
    }
    s += ' ';
}

void Int(std::string& s, long long v)
{
    char buf[24];
    auto r = std::to_chars(buf, buf + sizeof buf, v);
    s.append(buf, r.ptr);
}

void Ref(std::string& s, int obj)
{
    Int(s, obj);
    s += " 0 R";
}

void Matrix(std::string& s, const QTransform& m)
{
    Num(s, m.m11());
    Num(s, m.m12());
    Num(s, m.m21());
    Num(s, m.m22());
    Num(s, m.dx());
    Num(s, m.dy());
}

// Writes the low 16 bits as four digits, which suits both glyph indices and UTF-16 units; higher
// bits are dropped.
void Hex4(std::string& s, unsigned v)
{
    static const char digits[] = "0123456789ABCDEF";
    char b[4] = {digits[(v >> 12) & 15], digits[(v >> 8) & 15], digits[(v >> 4) & 15], digits[v & 15]};
    s.append(b, 4);
}

// A text string: literal when plain ASCII, else UTF-16 with its byte order mark.
std::string TextString(const QString& text)
{
    bool plain = true;
    for (QChar c : text) plain = plain && c.unicode() >= 0x20 && c.unicode() < 0x7F;
    std::string s;
    if (plain) {
        s += '(';
        for (QChar c : text) {
            // Brackets and backslashes would end or alter a literal string, so "a(b" is written as
            // (a\(b).
            if (c == u'(' || c == u')' || c == u'\\') s += '\\';
            s += char(c.unicode());
        }
        s += ')';
        return s;
    }
    s += "<FEFF";
    // A QChar is already one UTF-16 unit, so surrogate pairs pass through as two groups of four
    // digits. A lone "é" becomes <FEFF00E9>.
    for (QChar c : text) Hex4(s, c.unicode());
    s += '>';
    return s;
}

// A PDF name from a font's own: the characters a name may hold unescaped.
std::string NameToken(const std::string& name)
{
    std::string out;
    for (char c : name)
        if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '_')
            out += c;
    // A name object must not be empty here, since it follows a slash and a subset tag. "My Font#1"
    // gives "MyFont1"; a name with no usable character gives "Font".
    return out.empty() ? std::string("Font") : out;
}

// One deflate state, reset for each stream and made again only when the level changes: setting
// up a state costs more than packing a page of labels. Its window and hash table are sized for
// the streams it takes: a reset clears the whole table, which for a label's page of a few
// kilobytes costs more than packing it with a table of 64K entries.
class Deflater {
public:
    Deflater(int windowBits, int memLevel) : m_windowBits(windowBits), m_memLevel(memLevel) {}
    ~Deflater()
    {
        if (m_level >= 0) deflateEnd(&m_z);
    }
    // Packs size bytes into out as one complete zlib stream. On failure it returns false, and
    // callers then have to store the data unpacked; out holds nothing useful in that case.
    bool Pack(const char* data, size_t size, int level, std::string& out)
    {
        if (level != m_level) {
            if (m_level >= 0) deflateEnd(&m_z);
            m_z = z_stream {};
            // m_level doubles as the sign of a live state: -1 means there is nothing to end, both
            // here and in the destructor. A failed init therefore makes the next call try again
            // from scratch.
            m_level = deflateInit2(&m_z, level, Z_DEFLATED, m_windowBits, m_memLevel, Z_DEFAULT_STRATEGY) == Z_OK ? level : -1;
            if (m_level < 0) return false;
        } else if (deflateReset(&m_z) != Z_OK) {
            return false;
        }
        // deflateBound gives the largest size the packed data can take, so a single deflate call
        // with Z_FINISH has room to end the stream. The buffer is cut to the bytes really written
        // afterwards.
        out.resize(deflateBound(&m_z, uLong(size)));
        m_z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data));
        m_z.avail_in = uInt(size);
        m_z.next_out = reinterpret_cast<Bytef*>(out.data());
        m_z.avail_out = uInt(out.size());
        if (deflate(&m_z, Z_FINISH) != Z_STREAM_END) {
            out.clear();
            return false;
        }
        out.resize(out.size() - m_z.avail_out);
        return true;
    }

private:
    z_stream m_z {};
    int m_level = -1;
    int m_windowBits;
    int m_memLevel;
};

// Streams up to this size go through the small state.
constexpr size_t kSmallStream = 16 * 1024;

// Whether a CFF table holds a CID-keyed font (its Top DICT has the ROS operator): such a font
// maps CIDs to glyphs through its charset, so glyph indices cannot stand as its CIDs.
bool CidKeyedCff(const uint8_t* d, size_t n)
{
    if (n < 4) return true;
    size_t p = d[2];  // header size
    // An INDEX: the bounds of its first item; p moves past it.
    auto index = [&](size_t& at, size_t& first, size_t& end) {
        if (at + 2 > n) return false;
        const unsigned count = unsigned(d[at] << 8 | d[at + 1]);
        if (count == 0) {
            at += 2;
            first = end = at;
            return true;
        }
        if (at + 3 > n) return false;
        const unsigned size = d[at + 2];
        if (size < 1 || size > 4) return false;
        // Offsets in an INDEX count from 1, hence the - 1 in data. With at = 4, one item and
        // one-byte offsets, offsets is 7 and data is 8; a first offset of 1 then puts the item at
        // byte 9, right after the two offsets.
        const size_t offsets = at + 3, data = offsets + size_t(count + 1) * size - 1;
        if (data >= n) return false;
        auto offset = [&](unsigned i) {
            size_t v = 0;
            for (unsigned k = 0; k < size; ++k) v = v << 8 | d[offsets + i * size + k];
            return v;
        };
        first = data + offset(0);
        end = data + offset(1);
        at = data + offset(count);
        // The offsets come from the file, so the bounds are checked before the caller reads
        // between them or parses the next INDEX at the moved position.
        return first <= end && end <= n && at <= n;
    };
    size_t first = 0, end = 0;
    if (!index(p, first, end) || !index(p, first, end)) return true;  // names, then top DICTs
    // Operands have to be stepped over by their full length, since their bytes could otherwise be
    // taken for operators. The first byte tells the length: 28 leads a three-byte integer, 29 a
    // five-byte one, 247 to 254 a two-byte one.
    for (size_t i = first; i < end;) {
        const uint8_t b = d[i];
        // Byte 12 leads a two-byte operator; 12 30 is ROS, the mark of a CID-keyed font.
        if (b == 12) {
            if (i + 1 < end && d[i + 1] == 30) return true;
            i += 2;
        } else if (b <= 21) {
            ++i;
        } else if (b == 28) {
            i += 3;
        } else if (b == 29) {
            i += 5;
        } else if (b == 30) {
            // A real: nibbles up to the end nibble 0xF.
            for (++i; i < end && (d[i] & 0x0F) != 0x0F && (d[i] & 0xF0) != 0xF0; ++i) {}
            ++i;
        } else if (b >= 32 && b <= 246) {
            ++i;
        } else if (b >= 247 && b <= 254) {
            i += 2;
        } else {
            return true;  // reserved: not a DICT we can read
        }
    }
    return false;
}

// One font file's face: what the pages used of it, embedded as a subset when the document ends.
struct FontFace {
    std::string path;
    // The face number within the file, or -1 for a face read through a QRawFont.
    int index = 0;
    hb_blob_t* blob = nullptr;
    hb_face_t* face = nullptr;
    hb_font_t* font = nullptr;
    unsigned upem = 1000;
    unsigned glyphs = 0;
    bool ok = false;
    bool cff = false;  // outlines in a CFF table rather than in glyf
    // Stays 0 until DrawRun first writes glyphs with this face; end() writes no font objects for a
    // face that still has 0.
    int obj = 0;  // the Type0 font
    // One byte per glyph index, set to 1 once the glyph appears in the text.
    std::vector<uint8_t> used;
    std::vector<int> widths;  // thousandths of the em, -1 not yet read

    FontFace(std::string p, int i) : path(std::move(p)), index(i)
    {
        blob = hb_blob_create_from_file_or_fail(path.c_str());
        // A file that cannot be opened leaves the pointers null and ok false. The object is still
        // kept in the index, so the same file is not tried again for each run.
        if (!blob) return;
        Open(hb_face_create(blob, unsigned(index)));
    }
    // A face Qt chose for text drawn without its font file: read through its tables.
    explicit FontFace(const QRawFont& raw) : index(-1)
    {
        Open(hb_face_create_for_tables(
            [](hb_face_t*, hb_tag_t tag, void* font) -> hb_blob_t* {
                const char name[4] = {char(tag >> 24), char(tag >> 16), char(tag >> 8), char(tag)};
                auto* table = new QByteArray(static_cast<QRawFont*>(font)->fontTable(name));
                if (table->isEmpty()) {
                    delete table;
                    return nullptr;
                }
                // The blob points into the byte array without copying it, so the array is handed
                // to the blob as its user data and deleted with it. The copied QRawFont belongs to
                // the face in the same way.
                return hb_blob_create(table->constData(), unsigned(table->size()), HB_MEMORY_MODE_READONLY, table,
                                      [](void* t) { delete static_cast<QByteArray*>(t); });
            },
            new QRawFont(raw), [](void* font) { delete static_cast<QRawFont*>(font); }));
    }
    void Open(hb_face_t* opened)
    {
        face = opened;
        glyphs = hb_face_get_glyph_count(face);
        upem = std::max(1u, hb_face_get_upem(face));
        font = hb_font_create(face);
        // With the scale set to the units per em, HarfBuzz returns advances and metrics in font
        // units; Width and Scaled turn those into thousandths of the em.
        hb_font_set_scale(font, int(upem), int(upem));
        // TrueType and name-keyed CFF outlines are embedded; the rest (CID-keyed CFF, CFF2,
        // bitmaps) is drawn as outlines.
        auto has = [this](hb_tag_t tag) {
            hb_blob_t* table = hb_face_reference_table(face, tag);
            const bool there = hb_blob_get_length(table) > 0;
            hb_blob_destroy(table);
            return there;
        };
        // A face that has both tables counts as glyf, which decides the subtype, the embedded
        // bytes and the descriptor entry in WriteFont.
        cff = !has(HB_TAG('g', 'l', 'y', 'f')) && has(HB_TAG('C', 'F', 'F', ' '));
        if (cff) {
            hb_blob_t* table = hb_face_reference_table(face, HB_TAG('C', 'F', 'F', ' '));
            unsigned len = 0;
            const char* data = hb_blob_get_data(table, &len);
            // A CID-keyed one stays outlines.
            cff = !CidKeyedCff(reinterpret_cast<const uint8_t*>(data), len);
            hb_blob_destroy(table);
            if (!cff) return;
        }
        ok = glyphs > 0 && (cff || has(HB_TAG('g', 'l', 'y', 'f')));
        used.assign(glyphs, 0);
        widths.assign(glyphs, -1);
    }
    ~FontFace()
    {
        hb_font_destroy(font);
        hb_face_destroy(face);
        hb_blob_destroy(blob);
    }
    FontFace(const FontFace&) = delete;
    FontFace& operator=(const FontFace&) = delete;

    // Reads an advance once and keeps it; g must be below glyphs. An advance of 1139 at 2048 units
    // per em gives 556.15, kept as 556. The same rounded number goes into the font's width array
    // and into DrawRun's pen position.
    int Width(unsigned g)
    {
        if (widths[g] < 0)
            widths[g] = int(std::lround(double(hb_font_get_glyph_h_advance(font, g)) * 1000.0 / upem));
        return widths[g];
    }
    double Scaled(int v) const { return double(v) * 1000.0 / upem; }
};

constexpr size_t kFlushBytes = 256 * 1024;
// A bound on the two image maps. Clearing them loses no image, as the objects are already in the
// output; a picture drawn again later is merely written once more.
constexpr size_t kMostImageKeys = 4096;

}  // namespace

namespace vx {

class PdfDevice::Engine : public QPaintEngine {
public:
    // One glyph run with its origin and, when it comes from DrawGlyphRun, its font file. The
    // pointers are borrowed, so the run must outlive the painter call.
    struct Run {
        const QGlyphRun* run;
        QPointF pos;
        const PdfFontFile* file;
        // Set once the run has been written, so that a further text item in the same painter call
        // does not write it a second time.
        bool drawn = false;
    };

    Engine(PdfDevice* device, QIODevice* out)
        : QPaintEngine(PrimitiveTransform | PixmapTransform | PainterPaths | Antialiasing | PaintOutsidePaintEvent),
          m_device(device), m_out(out)
    {
    }
    ~Engine() override = default;

    Type type() const override { return User; }

    // Starts the one document this engine can write; a second begin is refused, even after end.
    // The device must already be open for writing.
    bool begin(QPaintDevice*) override
    {
        if (m_begun || !m_out || !m_out->isWritable()) return false;
        m_begun = true;
        // The four bytes above 127 in the second line's comment tell programs that the file holds
        // binary data.
        m_buf += "%PDF-1.4\n%\xE2\xE3\xCF\xD3\n";
        // The first object numbers are fixed in advance, because pages name object 2 as their
        // parent long before the page tree can be written.
        m_offsets.assign(4, 0);  // 0 free, 1 catalog, 2 page tree, 3 information
        StartPage();
        Flush(false);
        return !m_failed;
    }

    // The order matters: the last page must be closed before the fonts, since its text adds to the
    // used glyphs, and the trailer needs the offset of each object before it. A repeated call
    // writes nothing and returns the earlier result.
    bool end() override
    {
        if (!m_begun || m_ended) return !m_failed;
        m_ended = true;
        EndPage();
        for (auto& f : m_fonts)
            if (f->obj) WriteFont(*f);
        WriteTrailer();
        Flush(true);
        // A file keeps the last bytes in its own buffer, where a full disk shows only now.
        if (auto* file = qobject_cast<QFileDevice*>(m_out); file && !m_failed && !file->flush()) m_failed = true;
        m_fonts.clear();
        m_fontIndex.clear();
        m_images.clear();
        m_imageContents.clear();
        m_lastFont = nullptr;
        return !m_failed;
    }

    // Closes the page and opens the next with the layout and resolution the device has by then.
    // Transform, pen, brush and clip list carry over, as Qt does not report them again for a new
    // page.
    bool NewPage()
    {
        if (!m_begun || m_ended || m_failed) return false;
        EndPage();
        StartPage();
        return !m_failed;
    }

    bool Failed() const { return m_failed; }

    void updateState(const QPaintEngineState& s) override
    {
        const QPaintEngine::DirtyFlags flags = s.state();
        // The transform has to be taken before the clips, because the clips below are mapped
        // through m_t as they arrive.
        if (flags & DirtyTransform) m_t = s.transform();
        if (flags & DirtyPen) m_pen = s.pen();
        if (flags & DirtyBrush) m_brush = s.brush();
        if (flags & DirtyClipEnabled) m_clipEnabled = s.isClipEnabled();
        if (flags & DirtyClipPath) SetClip(m_t.map(s.clipPath()), s.clipOperation());
        if (flags & DirtyClipRegion) {
            QPainterPath path;
            path.addRegion(s.clipRegion());
            SetClip(m_t.map(path), s.clipOperation());
        }
    }

    void drawPath(const QPainterPath& path) override
    {
        const bool fill = m_brush.style() != Qt::NoBrush;
        const bool stroke = m_pen.style() != Qt::NoPen;
        if (!fill && !stroke) return;
        // ApplyClip may close a q level and forget the known colours, so it has to come before
        // SetFill or SetStroke; the other drawing methods keep this order too.
        ApplyClip();
        if (fill) {
            SetFill(m_brush.color());
            WritePath(path, &m_t, false);
            m_content += path.fillRule() == Qt::OddEvenFill ? "f*\n" : "f\n";
        }
        // The outline is written after the fill so that the pen's inner half lies over it.
        if (stroke) Stroke(path);
    }

    void drawPolygon(const QPointF* points, int count, PolygonDrawMode mode) override
    {
        if (count <= 0) return;
        QPainterPath path;
        path.moveTo(points[0]);
        for (int i = 1; i < count; ++i) path.lineTo(points[i]);
        // A polyline is left open and gets no fill, whatever brush is set.
        if (mode == PolylineMode) {
            if (m_pen.style() == Qt::NoPen) return;
            ApplyClip();
            Stroke(path);
            return;
        }
        path.closeSubpath();
        path.setFillRule(mode == WindingMode ? Qt::WindingFill : Qt::OddEvenFill);
        drawPath(path);
    }
    void drawPolygon(const QPoint* points, int count, PolygonDrawMode mode) override
    {
        std::vector<QPointF> f(points, points + count);
        drawPolygon(f.data(), count, mode);
    }

    void drawLines(const QLineF* lines, int count) override
    {
        if (count <= 0 || m_pen.style() == Qt::NoPen) return;
        QPainterPath path;
        for (int i = 0; i < count; ++i) {
            // Each line starts a subpath of its own, so lines that touch get caps at their ends
            // and no join.
            path.moveTo(lines[i].p1());
            path.lineTo(lines[i].p2());
        }
        ApplyClip();
        Stroke(path);
    }
    void drawLines(const QLine* lines, int count) override
    {
        std::vector<QLineF> f(lines, lines + count);
        drawLines(f.data(), count);
    }

    void drawRects(const QRectF* rects, int count) override
    {
        if (count <= 0) return;
        const bool fill = m_brush.style() != Qt::NoBrush;
        const bool stroke = m_pen.style() != Qt::NoPen;
        if (!fill && !stroke) return;
        // Turned or sheared rectangles are paths.
        if (m_t.m12() != 0 || m_t.m21() != 0 || m_t.type() > QTransform::TxScale) {
            QPainterPath path;
            for (int i = 0; i < count; ++i) path.addRect(rects[i]);
            drawPath(path);
            return;
        }
        ApplyClip();
        if (fill) {
            SetFill(m_brush.color());
            for (int i = 0; i < count; ++i) {
                // Under a pure shift or scale the image of a rectangle is again a rectangle, and
                // mapRect returns it with positive sides even for a mirrored scale. The rectangles
                // share one path and a single fill operator.
                const QRectF r = m_t.mapRect(rects[i]);
                Num(m_content, r.x());
                Num(m_content, r.y());
                Num(m_content, r.width());
                Num(m_content, r.height());
                m_content += "re\n";
            }
            m_content += "f\n";
        }
        if (stroke) {
            QPainterPath path;
            for (int i = 0; i < count; ++i) path.addRect(rects[i]);
            Stroke(path);
        }
    }
    void drawRects(const QRect* rects, int count) override
    {
        // A barcode's bars come one at a time: those take no allocation.
        if (count <= 8) {
            QRectF f[8];
            std::copy(rects, rects + std::max(count, 0), f);
            drawRects(f, count);
            return;
        }
        std::vector<QRectF> f(rects, rects + count);
        drawRects(f.data(), count);
    }

    void drawPixmap(const QRectF& r, const QPixmap& pm, const QRectF& sr) override
    {
        if (pm.isNull()) return;
        // The flag keeps pixmap and image cache keys apart: the two classes number their keys
        // separately, so equal keys may belong to different pictures.
        DrawImage(r, pm.toImage(), sr, pm.cacheKey(), true);
    }

    void drawImage(const QRectF& r, const QImage& image, const QRectF& sr, Qt::ImageConversionFlags) override
    {
        if (image.isNull()) return;
        DrawImage(r, image, sr, image.cacheKey(), false);
    }

    void drawTextItem(const QPointF& p, const QTextItem& item) override
    {
        // A run lent by DrawGlyphRun already holds its glyphs and positions, so the item is not
        // read. DrawRun returns false before it has written anything, which lets the outlines
        // below take its place without drawing twice.
        if (m_run && !m_run->drawn && DrawRun(*m_run)) {
            m_run->drawn = true;
            return;
        }
        if (!m_run && DrawPlainText(p, item)) return;
        // Text that comes without its font file: outlines.
        QPaintEngine::drawTextItem(p, item);
    }

    Run* m_run = nullptr;

private:
    // ---- output

    uint64_t Pos() const { return m_written + m_buf.size(); }

    void Flush(bool all)
    {
        if (m_buf.empty() || (!all && m_buf.size() < kFlushBytes)) return;
        // After a failed write the data is dropped but still counted: the buffer does not grow,
        // offsets stay consistent, and the failure shows in Failed() and in the result of end().
        if (!m_failed) {
            const qint64 n = m_out->write(m_buf.data(), qint64(m_buf.size()));
            if (n != qint64(m_buf.size())) m_failed = true;
        }
        m_written += m_buf.size();
        m_buf.clear();
    }

    // Reserves a number without writing anything, so that objects can name each other before they
    // exist. A reserved object must be written before the trailer, or its entry keeps offset 0.
    int NewObject()
    {
        m_offsets.push_back(0);
        return int(m_offsets.size() - 1);
    }

    // Records where the object starts, so the call must come right before the object's bytes.
    // Objects must not be nested: image objects written while a page is open are possible because
    // page content gathers in m_content, not here.
    void BeginObject(int obj)
    {
        m_offsets[size_t(obj)] = Pos();
        Int(m_buf, obj);
        m_buf += " 0 obj\n";
    }

    void EndObject()
    {
        m_buf += "endobj\n";
        Flush(false);
    }

    // A stream object of data with dict's entries besides /Length (and /Filter when deflated).
    void WriteStream(int obj, const char* data, size_t size, const std::string& dict, int level)
    {
        std::string& packed = m_packed;
        Deflater& deflater = size <= kSmallStream ? m_smallDeflater : m_deflater;
        // The data is packed before the object begins, because /Length comes ahead of the bytes
        // and needs the final size. If packing fails or level is 0, the raw bytes go out with no
        // /Filter.
        const bool deflated = level > 0 && deflater.Pack(data, size, level, packed);
        BeginObject(obj);
        m_buf += "<< /Length ";
        Int(m_buf, (long long)(deflated ? packed.size() : size));
        if (deflated) m_buf += " /Filter /FlateDecode";
        if (!dict.empty()) {
            m_buf += ' ';
            m_buf += dict;
        }
        m_buf += " >>\nstream\n";
        if (deflated) m_buf += packed;
        else m_buf.append(data, size);
        m_buf += "\nendstream\n";
        // The packing buffer is kept from stream to stream to save allocations, but given back
        // once it has grown beyond 1 MB.
        if (m_packed.capacity() > 4 * kFlushBytes) std::string().swap(m_packed);
        EndObject();
    }

    // ---- pages

    void StartPage()
    {
        // Layout and resolution are copied for the whole page, so a change made on the device in
        // the middle of a page counts from the next one.
        m_layout = m_device->pageLayout();
        m_dpi = std::max(1, m_device->resolution());
        m_content.clear();
        m_pageFonts.clear();
        m_pageImages.clear();
        m_clipOpen = false;
        m_emittedClip.clear();
        // A new content stream starts from the PDF defaults, so nothing set on the page before may
        // count as known.
        ResetGraphicsState();
        // Device pixels, y down, from the paint rectangle's corner.
        const QRectF full = m_layout.fullRect(QPageLayout::Point);
        const QRectF paint = m_layout.paintRect(QPageLayout::Point);
        const double s = 72.0 / m_dpi;
        // PDF measures in points from the bottom left. At 600 dots per inch the scale is 72 / 600
        // = 0.12, negative for y, and the origin moves to the paint rectangle's top left corner.
        // Later operators can then use Qt's device pixels as they are.
        Num(m_content, s);
        m_content += "0 0 ";
        Num(m_content, -s);
        Num(m_content, paint.left() - full.left());
        Num(m_content, full.height() - (paint.top() - full.top()));
        m_content += "cm\n";
    }

    void EndPage()
    {
        // The clip's q must be closed within the same content stream.
        if (m_clipOpen) m_content += "Q\n";
        m_clipOpen = false;
        const int contents = NewObject();
        WriteStream(contents, m_content.data(), m_content.size(), std::string(), m_device->Compression());
        const int page = NewObject();
        const QRectF full = m_layout.fullRect(QPageLayout::Point);
        BeginObject(page);
        m_buf += "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 ";
        Num(m_buf, full.width());
        Num(m_buf, full.height());
        // Num leaves a space after the number; the closing bracket takes its place.
        m_buf.back() = ']';
        m_buf += " /Resources <<";
        if (!m_pageFonts.empty()) {
            m_buf += " /Font <<";
            // Resource names are made from object numbers, such as /F7 for object 7, so they match
            // the names in the content without a table of their own.
            for (int f : m_pageFonts) {
                m_buf += " /F";
                Int(m_buf, f);
                m_buf += ' ';
                Ref(m_buf, f);
            }
            m_buf += " >>";
        }
        if (!m_pageImages.empty()) {
            m_buf += " /XObject <<";
            for (int im : m_pageImages) {
                m_buf += " /Im";
                Int(m_buf, im);
                m_buf += ' ';
                Ref(m_buf, im);
            }
            m_buf += " >>";
        }
        m_buf += " >> /Contents ";
        Ref(m_buf, contents);
        m_buf += " >>\n";
        EndObject();
        m_pages.push_back(page);
        // A page of a large drawing does not keep its buffer for the next.
        if (m_content.capacity() > 4 * kFlushBytes) std::string().swap(m_content);
    }

    // Writes the page tree, catalog and information under their reserved numbers, then the
    // cross-reference table. Fonts must be written by now, since new objects after the table would
    // not be listed.
    void WriteTrailer()
    {
        std::string kids;
        kids.reserve(m_pages.size() * 10);
        for (int p : m_pages) {
            Ref(kids, p);
            kids += ' ';
        }
        BeginObject(2);
        m_buf += "<< /Type /Pages /Count ";
        Int(m_buf, (long long)m_pages.size());
        m_buf += " /Kids [ ";
        m_buf += kids;
        m_buf += "] >>\n";
        EndObject();
        BeginObject(1);
        m_buf += "<< /Type /Catalog /Pages 2 0 R >>\n";
        EndObject();
        BeginObject(3);
        m_buf += "<<";
        if (!m_device->title().isEmpty()) m_buf += " /Title " + TextString(m_device->title());
        if (!m_device->creator().isEmpty()) m_buf += " /Creator " + TextString(m_device->creator());
        m_buf += " /Producer (Vellix)";
        if (m_device->CreationDate().isValid()) {
            const QDateTime utc = m_device->CreationDate().toUTC();
            m_buf += " /CreationDate (D:" + utc.toString(QStringLiteral("yyyyMMddHHmmss")).toStdString() + "Z)";
        }
        m_buf += " >>\n";
        EndObject();
        // Taken before the keyword is written, as startxref must point at the start of the table.
        const uint64_t xref = Pos();
        m_buf += "xref\n0 ";
        Int(m_buf, (long long)m_offsets.size());
        m_buf += "\n0000000000 65535 f \n";
        char line[21];
        for (size_t i = 1; i < m_offsets.size(); ++i) {
            // An entry must be exactly 20 bytes long, since readers find entry i by
            // multiplication: ten digits, a space, five digits, a space, n, a space and the line
            // feed. The buffer has one more byte for the terminator.
            std::snprintf(line, sizeof line, "%010llu 00000 n \n", (unsigned long long)m_offsets[i]);
            m_buf.append(line, 20);
            Flush(false);
        }
        m_buf += "trailer\n<< /Size ";
        Int(m_buf, (long long)m_offsets.size());
        m_buf += " /Root 1 0 R /Info 3 0 R >>\nstartxref\n";
        Int(m_buf, (long long)xref);
        m_buf += "\n%%EOF\n";
    }

    // ---- graphics state

    void ResetGraphicsState()
    {
        m_fillKnown = m_strokeKnown = false;
        m_lineWidth = -1;
        m_cap = m_join = -1;
        m_miter = -1;
        m_dash = "[] 0 d";  // the initial state
    }

    static void Color(std::string& s, QRgb rgb, const char* gray, const char* rgbOp)
    {
        const int r = qRed(rgb), g = qGreen(rgb), b = qBlue(rgb);
        // Equal components take the one-number gray operator, so black text costs "0 g" instead of
        // "0 0 0 rg".
        if (r == g && g == b) {
            Num(s, r / 255.0);
            s += gray;
        } else {
            Num(s, r / 255.0);
            Num(s, g / 255.0);
            Num(s, b / 255.0);
            s += rgbOp;
        }
        s += '\n';
    }

    // Shapes pass the brush's colour and text the pen's, and both set the same PDF fill colour.
    // The comparison is therefore with the colour last written, not with Qt's brush.
    void SetFill(const QColor& c)
    {
        const QRgb rgb = c.rgb() | 0xFF000000u;
        if (m_fillKnown && m_fill == rgb) return;
        m_fillKnown = true;
        m_fill = rgb;
        Color(m_content, rgb, "g", "rg");
    }

    // The pen's stroking state; width in the units the path is written in.
    void SetStroke(double width)
    {
        const QRgb rgb = m_pen.color().rgb() | 0xFF000000u;
        if (!m_strokeKnown || m_stroke != rgb) {
            m_strokeKnown = true;
            m_stroke = rgb;
            Color(m_content, rgb, "G", "RG");
        }
        if (width != m_lineWidth) {
            m_lineWidth = width;
            Num(m_content, width);
            m_content += "w\n";
        }
        const int cap = m_pen.capStyle() == Qt::RoundCap ? 1 : m_pen.capStyle() == Qt::SquareCap ? 2 : 0;
        if (cap != m_cap) {
            m_cap = cap;
            Int(m_content, cap);
            m_content += " J\n";
        }
        const int join = m_pen.joinStyle() == Qt::RoundJoin ? 1 : m_pen.joinStyle() == Qt::BevelJoin ? 2 : 0;
        if (join != m_join) {
            m_join = join;
            Int(m_content, join);
            m_content += " j\n";
        }
        // The limit has an effect with miter joins alone, so it is left as it was for the others;
        // PDF does not allow a value below 1.
        if (join == 0) {
            const double miter = std::max(1.0, m_pen.miterLimit());
            if (miter != m_miter) {
                m_miter = miter;
                Num(m_content, miter);
                m_content += "M\n";
            }
        }
        std::string dash = "[";
        if (m_pen.style() != Qt::SolidLine) {
            // Qt gives dash lengths in pen widths, PDF in units. A pen 2 wide with the pattern 4,
            // 2 gives "[8 4 ] 0 d".
            const double unit = width > 0 ? width : 1;
            for (qreal d : m_pen.dashPattern()) Num(dash, d * unit);
            dash += "] ";
            Num(dash, m_pen.dashOffset() * unit);
            dash += 'd';
        } else {
            dash = "[] 0 d";
        }
        if (dash != m_dash) {
            m_dash = dash;
            m_content += dash;
            m_content += '\n';
        }
    }

    // Under a scale, turn or shear the path is written in its own coordinates beneath the
    // transform, so that the pen is scaled or distorted with it. A pen 2 wide under a scale of 3
    // is written as 2 and drawn 6 device units wide.
    void Stroke(const QPainterPath& path)
    {
        const bool cosmetic = m_pen.isCosmetic() || m_pen.widthF() <= 0;
        double width = m_pen.widthF();
        if (cosmetic || m_t.type() <= QTransform::TxTranslate) {
            // Device pixels: a cosmetic pen is as wide on the page whatever the transform.
            if (cosmetic && width <= 0) width = 1;
            SetStroke(width);
            WritePath(path, &m_t, true);
            m_content += "S\n";
            return;
        }
        // Set ahead of q, so the values still hold after Q and the tracked state stays true; the
        // width is measured under the matrix in force when S strokes.
        SetStroke(width);
        m_content += "q ";
        Matrix(m_content, m_t);
        m_content += "cm\n";
        WritePath(path, nullptr, true);
        m_content += "S\nQ\n";
    }

    // With t the points are mapped here; without it they go out as they are. closeSubpaths is for
    // strokes, where a subpath that returns to its start should have a join there instead of two
    // caps; fills and clips close by themselves.
    void WritePath(const QPainterPath& path, const QTransform* t, bool closeSubpaths)
    {
        const int n = path.elementCount();
        if (n == 5 && WriteRectangle(path, t)) return;
        QPointF start, last;
        bool open = false;
        auto point = [&](const QPointF& p) {
            const QPointF q = t ? t->map(p) : p;
            Num(m_content, q.x());
            Num(m_content, q.y());
        };
        auto close = [&]() {
            // Qt has no closing element, so a subpath counts as closed when its last point equals
            // its start. The open flag keeps a lone move from being closed.
            if (open && closeSubpaths && last == start) m_content += "h\n";
        };
        for (int i = 0; i < n; ++i) {
            const QPainterPath::Element e = path.elementAt(i);
            switch (e.type) {
            case QPainterPath::MoveToElement:
                close();
                point(e);
                m_content += "m\n";
                start = last = e;
                open = false;
                break;
            case QPainterPath::LineToElement:
                point(e);
                m_content += "l\n";
                last = e;
                open = true;
                break;
            case QPainterPath::CurveToElement:
                // A curve is three elements in Qt: the first control point, then two data elements
                // with the second control point and the end. They are written together and
                // skipped.
                if (i + 2 < n) {
                    const QPointF c2 = path.elementAt(i + 1), end = path.elementAt(i + 2);
                    point(e);
                    point(c2);
                    point(end);
                    m_content += "c\n";
                    last = end;
                    open = true;
                    i += 2;
                }
                break;
            case QPainterPath::CurveToDataElement:
                break;
            }
        }
        close();
    }

    // ---- clipping: the clip is one level of q/Q under the page's own mapping.

    void SetClip(const QPainterPath& path, Qt::ClipOperation op)
    {
        switch (op) {
        case Qt::NoClip: m_clips.clear(); break;
        case Qt::ReplaceClip:
            m_clips.clear();
            m_clips.push_back(path);
            break;
        case Qt::IntersectClip: m_clips.push_back(path); break;
        }
    }

    // A closed rectangle whose first side runs along x, as the operator that draws the same
    // path in a third of the bytes (frames and clips come on every label of a merge).
    bool WriteRectangle(const QPainterPath& path, const QTransform* t)
    {
        QPointF q[5];
        for (int i = 0; i < 5; ++i) {
            const QPainterPath::Element e = path.elementAt(i);
            // Returning false is possible up to the last check because no operand has been written
            // yet, so WritePath can go on with the general form.
            if (e.type != (i == 0 ? QPainterPath::MoveToElement : QPainterPath::LineToElement)) return false;
            q[i] = t ? t->map(QPointF(e)) : QPointF(e);
        }
        // The comparisons are exact. Points (0,0), (10,0), (10,5), (0,5), (0,0) pass and give "0 0
        // 10 5 re", while a rectangle whose first side runs along y is written point by point.
        // Sides may be negative, which keeps the direction of the path.
        if (q[4].x() != q[0].x() || q[4].y() != q[0].y() || q[0].y() != q[1].y() || q[1].x() != q[2].x() || q[2].y() != q[3].y() ||
            q[3].x() != q[0].x())
            return false;
        Num(m_content, q[0].x());
        Num(m_content, q[0].y());
        Num(m_content, q[1].x() - q[0].x());
        Num(m_content, q[2].y() - q[1].y());
        m_content += "re\n";
        return true;
    }

    void ApplyClip()
    {
        static const std::vector<QPainterPath> none;
        const std::vector<QPainterPath>& want = m_clipEnabled ? m_clips : none;
        // Comparing the paths themselves finds a clip that Qt sets anew with the same shape. A new
        // page empties m_emittedClip, so a clip that is still in force is written again there.
        if (want == m_emittedClip) return;
        // PDF clips can only shrink, so going back to the state before the clip is the way to
        // replace it. That also undoes colours and pen settings made since, hence the reset.
        if (m_clipOpen) {
            m_content += "Q\n";
            m_clipOpen = false;
            ResetGraphicsState();
        }
        if (!want.empty()) {
            m_content += "q\n";
            m_clipOpen = true;
            for (const QPainterPath& p : want) {
                WritePath(p, nullptr, false);
                if (p.isEmpty()) m_content += "0 0 m\n";  // clips everything away
                // W intersects with the clip so far, so writing the paths one after another gives
                // their common area; n ends the path without painting it.
                m_content += p.fillRule() == Qt::OddEvenFill ? "W* n\n" : "W n\n";
            }
        }
        m_emittedClip = want;
    }

    // ---- images

    int ImageObject(const QImage& image)
    {
        // Pictures are packed at level 1 or higher even where the device asks for no compression
        // of page content.
        const int level = std::max(1, m_device->Compression());
        const QImage::Format f = image.format();
        const bool gray = f == QImage::Format_Mono || f == QImage::Format_MonoLSB || f == QImage::Format_Grayscale8 ||
                          f == QImage::Format_Grayscale16;
        const int w = image.width(), h = image.height();
        std::string head = "/Type /XObject /Subtype /Image /Width " + std::to_string(w) + " /Height " +
                           std::to_string(h) + " /BitsPerComponent 8 /ColorSpace ";
        std::string pixels;
        int smask = 0;
        if (gray) {
            const QImage g = image.convertToFormat(QImage::Format_Grayscale8);
            pixels.resize(size_t(w) * size_t(h));
            // Scan lines in a QImage are padded, so the rows are copied one by one to get the
            // tightly packed bytes a PDF image needs.
            for (int y = 0; y < h; ++y) std::memcpy(&pixels[size_t(y) * w], g.constScanLine(y), size_t(w));
            head += "/DeviceGray";
        } else {
            const bool alpha = image.hasAlphaChannel();
            // ARGB32 holds colours not multiplied by alpha, as PDF expects them next to a separate
            // mask.
            const QImage rgb = image.convertToFormat(alpha ? QImage::Format_ARGB32 : QImage::Format_RGB32);
            pixels.resize(size_t(w) * size_t(h) * 3);
            std::string mask;
            bool seeThrough = false;
            if (alpha) mask.resize(size_t(w) * size_t(h));
            char* out = pixels.data();
            for (int y = 0; y < h; ++y) {
                const QRgb* line = reinterpret_cast<const QRgb*>(rgb.constScanLine(y));
                for (int x = 0; x < w; ++x) {
                    const QRgb px = line[x];
                    *out++ = char(qRed(px));
                    *out++ = char(qGreen(px));
                    *out++ = char(qBlue(px));
                    if (alpha) {
                        mask[size_t(y) * w + x] = char(qAlpha(px));
                        seeThrough = seeThrough || qAlpha(px) != 255;
                    }
                }
            }
            head += "/DeviceRGB";
            // An alpha channel that is 255 throughout needs no mask object.
            if (seeThrough) {
                smask = NewObject();
                WriteStream(smask, mask.data(), mask.size(),
                            "/Type /XObject /Subtype /Image /Width " + std::to_string(w) + " /Height " +
                                std::to_string(h) + " /BitsPerComponent 8 /ColorSpace /DeviceGray",
                            level);
            }
        }
        if (smask) head += " /SMask " + std::to_string(smask) + " 0 R";
        const int obj = NewObject();
        WriteStream(obj, pixels.data(), pixels.size(), head, level);
        return obj;
    }

    void DrawImage(const QRectF& r, const QImage& image, const QRectF& sr, qint64 cacheKey, bool pixmap)
    {
        const QRect src = sr.toAlignedRect().intersected(image.rect());
        if (src.isEmpty() || r.isEmpty()) return;
        // The key includes the source rectangle, as different parts of one picture become separate
        // objects.
        const auto key = std::make_tuple(cacheKey, pixmap, src.x(), src.y(), src.width(), src.height());
        auto it = m_images.find(key);
        if (it == m_images.end()) {
            // Images of one drawing each (a raster fallback) are not looked up again.
            if (m_images.size() >= kMostImageKeys) m_images.clear();
            if (m_imageContents.size() >= kMostImageKeys) m_imageContents.clear();
            const QImage part = src == image.rect() ? image : image.copy(src);
            // A picture loaded again for every page is the same picture: found by its pixels.
            size_t hash = qHash(int(part.format())) ^ (size_t(part.width()) << 32 | size_t(part.height()));
            // Counts just the bytes that hold pixels, since the padding behind them may differ
            // between equal pictures. A row of 10 pixels at 1 bit gives (10 + 7) / 8 = 2 bytes,
            // though the line takes 4.
            const qsizetype row = (qsizetype(part.width()) * part.depth() + 7) / 8;
            for (int y = 0; y < part.height(); ++y) hash = qHashBits(part.constScanLine(y), size_t(row), hash);
            // Equal indices mean different pictures when the colour tables differ.
            if (const QList<QRgb> colors = part.colorTable(); !colors.isEmpty())
                hash = qHashBits(colors.constData(), size_t(colors.size()) * sizeof(QRgb), hash);
            auto same = m_imageContents.find(hash);
            if (same == m_imageContents.end()) same = m_imageContents.emplace(hash, ImageObject(part)).first;
            it = m_images.emplace(key, same->second).first;
        }
        ApplyClip();
        m_content += "q ";
        // A PDF image fills the unit square with its top at y = 1, while the page runs downwards.
        // For a target at (10,20) sized 30 by 40, the point (0,1) lands on (10,20) and (0,0) on
        // (10,60), so the picture stands upright.
        Matrix(m_content, QTransform(r.width(), 0, 0, -r.height(), r.x(), r.y() + r.height()) * m_t);
        m_content += "cm /Im";
        Int(m_content, it->second);
        m_content += " Do Q\n";
        if (std::find(m_pageImages.begin(), m_pageImages.end(), it->second) == m_pageImages.end())
            m_pageImages.push_back(it->second);
    }

    // ---- text

    FontFace* FaceOf(const PdfFontFile& file)
    {
        // Runs in the same font tend to follow one another, so this check saves building a key for
        // most of them.
        if (m_lastFont && m_lastFont->index == file.face && m_lastFont->path == file.path) return m_lastFont;
        std::string key = file.path;
        // The zero byte divides path and number, so that "a1" with face 0 and "a" with face 10 get
        // different keys.
        key += '\0';
        key += std::to_string(file.face);
        auto it = m_fontIndex.find(key);
        if (it == m_fontIndex.end()) {
            m_fonts.push_back(std::make_unique<FontFace>(file.path, file.face));
            it = m_fontIndex.emplace(std::move(key), m_fonts.back().get()).first;
        }
        m_lastFont = it->second;
        return m_lastFont;
    }

    // The face of a raw font Qt chose, by its names and style: one for all its sizes.
    FontFace* FaceOf(const QRawFont& raw)
    {
        // The leading byte keeps these keys apart from those made of file paths in the same map.
        std::string key = "\x01" + raw.familyName().toStdString() + '\0' + raw.styleName().toStdString() + '\0' +
                          std::to_string(raw.weight()) + '\0' + std::to_string(int(raw.style()));
        auto it = m_fontIndex.find(key);
        if (it == m_fontIndex.end()) {
            m_fonts.push_back(std::make_unique<FontFace>(raw));
            it = m_fontIndex.emplace(std::move(key), m_fonts.back().get()).first;
        }
        return it->second;
    }

    // Text that Qt lays out itself (a painter's drawText): its glyph runs, laid out again as
    // Qt lays them out, stay text in the faces Qt chose. False where that would change what is
    // drawn (a face made bold or slanted by Qt, a face whose outlines are not embedded).
    bool DrawPlainText(const QPointF& p, const QTextItem& item)
    {
        // A glyph run Qt draws for its own comes without its text: outlines.
        const QString text = item.text();
        if (text.isEmpty()) return false;
        QTextLayout layout(text, item.font());
        QTextOption option;
        option.setTextDirection(item.renderFlags() & QTextItem::RightToLeft ? Qt::RightToLeft : Qt::LeftToRight);
        layout.setTextOption(option);
        layout.beginLayout();
        QTextLine line = layout.createLine();
        if (!line.isValid()) {
            layout.endLayout();
            return false;
        }
        line.setPosition(QPointF(0, 0));
        layout.endLayout();
        const QList<QGlyphRun> runs = layout.glyphRuns();
        const QFont& font = item.font();
        // The first pass only checks, because once a run has been written the caller can no longer
        // fall back to outlines without drawing it twice.
        for (const QGlyphRun& run : runs) {
            const QRawFont raw = run.rawFont();
            if (!raw.isValid()) return false;
            if ((font.weight() >= QFont::DemiBold && raw.weight() < QFont::DemiBold) ||
                (font.style() != QFont::StyleNormal && raw.style() == QFont::StyleNormal))
                return false;
            if (!FaceOf(raw)->ok) return false;
        }
        // p lies on the baseline, but the layout measures from the top of its line. With p.y = 100
        // and an ascent of 12 the origin is 88, and a glyph at y = 12 lands on 100 again.
        const QPointF origin = p - QPointF(0, line.ascent());
        for (const QGlyphRun& run : runs) {
            Run r {&run, origin, nullptr};
            DrawRun(r, FaceOf(run.rawFont()));
        }
        return true;
    }

    // Returns false, with nothing written, when the face cannot be embedded; a run with no glyphs
    // or no size counts as drawn. When face is null, r.file must be set.
    bool DrawRun(const Run& r, FontFace* face = nullptr)
    {
        FontFace* f = face ? face : FaceOf(*r.file);
        if (!f || !f->ok) return false;
        const QList<quint32> glyphs = r.run->glyphIndexes();
        const QList<QPointF> positions = r.run->positions();
        const double size = r.run->rawFont().pixelSize();
        const qsizetype n = std::min(glyphs.size(), positions.size());
        if (n == 0 || size <= 0) return true;
        // The number is reserved with the first use on any page and filled in by WriteFont, so
        // pages can refer to a font that is written after them.
        if (!f->obj) f->obj = NewObject();
        if (std::find(m_pageFonts.begin(), m_pageFonts.end(), f->obj) == m_pageFonts.end())
            m_pageFonts.push_back(f->obj);
        ApplyClip();
        SetFill(m_pen.color());
        m_content += "BT\n/F";
        Int(m_content, f->obj);
        m_content += ' ';
        Num(m_content, size);
        m_content += "Tf\n";
        // The pen's moves between glyphs are rounded to a step of thousandths of the size that
        // places each glyph within a twentieth of a device unit; glyphs that need no move share
        // one hex string. The pen keeps what the rounding left, so it never adds up along a line:
        // a merge's pages are mostly such numbers.
        double step = 1;
        while (step > 0.001 && step * size / 1000.0 > 0.1) step /= 10;
        bool inArray = false, inHex = false;
        double lineY = 0, penX = 0;
        for (qsizetype i = 0; i < n; ++i) {
            unsigned g = glyphs[i];
            // An index the face does not have becomes glyph 0, the missing glyph, which also keeps
            // used and Width within bounds.
            if (g >= f->glyphs) g = 0;
            f->used[g] = 1;
            const QPointF at = positions[i] + r.pos;
            // TJ moves along the line alone, so a change of y closes the array and starts a new
            // one with its own text matrix.
            if (!inArray || at.y() != lineY) {
                if (inHex) m_content += '>';
                if (inArray) m_content += "] TJ\n";
                inHex = false;
                // Glyph outlines have y upwards while the page matrix has it downwards, so the
                // text is flipped first, then moved to the glyph's position and taken through the
                // painter's transform.
                const QTransform m = QTransform(1, 0, 0, -1, 0, 0) * QTransform::fromTranslate(at.x(), at.y()) * m_t;
                Matrix(m_content, m);
                m_content += "Tm\n[";
                inArray = true;
                lineY = at.y();
                penX = at.x();
            } else {
                // A number in TJ moves the pen back by thousandths of the size. With size 10, penX
                // 25.3 and a glyph at 25, the adjustment is 0.3 * 1000 / 10 = 30, and penX drops
                // by 0.3 to 25.
                const double adjust = std::round((penX - at.x()) * 1000.0 / size / step) * step;
                if (adjust != 0) {
                    if (inHex) m_content += '>';
                    inHex = false;
                    Num(m_content, adjust);
                    penX -= adjust * size / 1000.0;
                }
            }
            if (!inHex) m_content += '<';
            inHex = true;
            Hex4(m_content, g);
            // The pen advances by the rounded width that the font object will state, because a
            // reader moves by that width and not by Qt's advance.
            penX += f->Width(g) * size / 1000.0;
        }
        if (inHex) m_content += '>';
        m_content += "] TJ\nET\n";
        return true;
    }

    // The bytes a font's descriptor embeds: the whole TrueType file, or a CFF font's bare table.
    static std::string FontProgram(hb_face_t* face, bool cff)
    {
        hb_blob_t* blob = cff ? hb_face_reference_table(face, HB_TAG('C', 'F', 'F', ' ')) : hb_face_reference_blob(face);
        unsigned len = 0;
        const char* data = hb_blob_get_data(blob, &len);
        std::string program(data ? data : "", data ? len : 0);
        hb_blob_destroy(blob);
        return program;
    }

    // Writes the objects of one used face: the Type0 font, its CID font, descriptor, font program
    // and character map. It needs the complete used list, so it must follow the last page, and
    // f.obj must have been reserved.
    void WriteFont(FontFace& f)
    {
        // Glyph 0 stands for missing characters and belongs in the font even when no text used it.
        f.used[0] = 1;
        // The subset keeps the glyph indices, so that they are the CIDs of the text.
        std::string program;
        if (hb_subset_input_t* input = hb_subset_input_create_or_fail()) {
            hb_set_t* set = hb_subset_input_glyph_set(input);
            for (unsigned g = 0; g < f.glyphs; ++g)
                if (f.used[g]) hb_set_add(set, g);
            hb_subset_input_set_flags(input, HB_SUBSET_FLAGS_RETAIN_GIDS | HB_SUBSET_FLAGS_NO_HINTING);
            hb_set_t* drop = hb_subset_input_set(input, HB_SUBSET_SETS_DROP_TABLE_TAG);
            for (hb_tag_t t : {HB_TAG('G', 'S', 'U', 'B'), HB_TAG('G', 'P', 'O', 'S'), HB_TAG('G', 'D', 'E', 'F'),
                               HB_TAG('B', 'A', 'S', 'E'), HB_TAG('J', 'S', 'T', 'F'), HB_TAG('m', 'o', 'r', 'x'),
                               HB_TAG('k', 'e', 'r', 'x'), HB_TAG('k', 'e', 'r', 'n'), HB_TAG('v', 'h', 'e', 'a'),
                               HB_TAG('v', 'm', 't', 'x'), HB_TAG('D', 'S', 'I', 'G')})
                hb_set_add(drop, t);
            if (hb_face_t* sub = hb_subset_or_fail(f.face, input)) {
                program = FontProgram(sub, f.cff);
                hb_face_destroy(sub);
            }
            hb_subset_input_destroy(input);
        }
        // The whole font rather than none.
        if (program.empty()) program = FontProgram(f.face, f.cff);

        // Glyph to text by the font's own character map.
        std::vector<uint32_t> unicode(f.glyphs, 0);
        hb_set_t* chars = hb_set_create();
        hb_face_collect_unicodes(f.face, chars);
        for (hb_codepoint_t cp = HB_SET_VALUE_INVALID; hb_set_next(chars, &cp);) {
            hb_codepoint_t g = 0;
            // Characters come in ascending order and the first one stays, so a glyph shared by
            // U+0020 and U+00A0 maps to the plain space. Glyphs that no character reaches
            // directly, such as many ligatures, stay 0 and get no entry in the map.
            if (hb_font_get_nominal_glyph(f.font, cp, &g) && g < f.glyphs && f.used[g] && !unicode[g])
                unicode[g] = cp;
        }
        hb_set_destroy(chars);

        // The subset's tag: six letters from the glyphs it holds.
        uint32_t hash = 2166136261u;
        for (unsigned g = 0; g < f.glyphs; ++g)
            if (f.used[g]) hash = (hash ^ g) * 16777619u;
        std::string tag;
        // Taking remainders by 26 turns the hash into letters. The same face with the same used
        // glyphs gets the same tag in each run of the program.
        for (int i = 0; i < 6; ++i, hash /= 26) tag += char('A' + hash % 26);
        char psName[128] = {};
        unsigned psLen = sizeof psName;
        hb_ot_name_get_utf8(f.face, HB_OT_NAME_ID_POSTSCRIPT_NAME, HB_LANGUAGE_INVALID, &psLen, psName);
        const std::string base = tag + '+' + NameToken(psName);

        // The numbers are reserved together because the dictionaries name one another before they
        // are written. Without a font program, file is 0 and the descriptor leaves out its entry.
        const int cid = NewObject(), descriptor = NewObject(), toUnicode = NewObject();
        const int file = program.empty() ? 0 : NewObject();
        BeginObject(f.obj);
        m_buf += "<< /Type /Font /Subtype /Type0 /BaseFont /" + base +
                 " /Encoding /Identity-H /DescendantFonts [" + std::to_string(cid) + " 0 R] /ToUnicode " +
                 std::to_string(toUnicode) + " 0 R >>\n";
        EndObject();

        BeginObject(cid);
        // A CFF font's CIDs are its glyph indices as they stand: it takes no map.
        m_buf += std::string("<< /Type /Font /Subtype /") + (f.cff ? "CIDFontType0" : "CIDFontType2") +
                 " /BaseFont /" + base +
                 " /CIDSystemInfo << /Registry (Adobe) /Ordering (Identity) /Supplement 0 >> /FontDescriptor " +
                 std::to_string(descriptor) + (f.cff ? " 0 R /DW 1000 /W [" : " 0 R /CIDToGIDMap /Identity /DW 1000 /W [");
        // One entry for each used glyph, so glyph 36 with a width of 667 gives " 36 [667]". The
        // index can serve as the CID because the subset retains glyph numbers.
        for (unsigned g = 0; g < f.glyphs; ++g) {
            if (!f.used[g]) continue;
            m_buf += ' ';
            Int(m_buf, g);
            m_buf += " [";
            Int(m_buf, f.Width(g));
            m_buf += ']';
        }
        m_buf += " ] >>\n";
        EndObject();

        hb_font_extents_t ext {};
        hb_font_get_h_extents(f.font, &ext);
        int bbox[4] = {0, 0, 0, 0};
        hb_blob_t* head = hb_face_reference_table(f.face, HB_TAG('h', 'e', 'a', 'd'));
        unsigned headLen = 0;
        const auto* h = reinterpret_cast<const uint8_t*>(hb_blob_get_data(head, &headLen));
        // The bounding box lies in bytes 36 to 43 of the head table as four signed big-endian
        // values; FF38 reads as -200. A missing or short table leaves the box at zeros.
        if (headLen >= 44)
            for (int i = 0; i < 4; ++i) bbox[i] = int16_t(uint16_t(h[36 + 2 * i] << 8 | h[37 + 2 * i]));
        hb_blob_destroy(head);
        hb_position_t capHeight = 0;
        // Fonts that state no capital height get the ascender instead.
        if (!hb_ot_metrics_get_position(f.font, HB_OT_METRICS_TAG_CAP_HEIGHT, &capHeight)) capHeight = ext.ascender;
        BeginObject(descriptor);
        m_buf += "<< /Type /FontDescriptor /FontName /" + base + " /Flags 4 /FontBBox [";
        for (int v : bbox) Num(m_buf, f.Scaled(v));
        m_buf += "] /ItalicAngle 0 /Ascent ";
        Num(m_buf, f.Scaled(ext.ascender));
        m_buf += "/Descent ";
        Num(m_buf, f.Scaled(ext.descender));
        m_buf += "/CapHeight ";
        Num(m_buf, f.Scaled(capHeight));
        m_buf += "/StemV 80";
        if (file) m_buf += (f.cff ? " /FontFile3 " : " /FontFile2 ") + std::to_string(file) + " 0 R";
        m_buf += " >>\n";
        EndObject();

        if (file)
            WriteStream(file, program.data(), program.size(),
                        f.cff ? std::string("/Subtype /CIDFontType0C") : "/Length1 " + std::to_string(program.size()), 6);

        std::string cmap =
            "/CIDInit /ProcSet findresource begin\n12 dict begin\nbegincmap\n"
            "/CIDSystemInfo << /Registry (Adobe) /Ordering (UCS) /Supplement 0 >> def\n"
            "/CMapName /Adobe-Identity-UCS def\n/CMapType 2 def\n"
            "1 begincodespacerange\n<0000> <FFFF>\nendcodespacerange\n";
        std::vector<unsigned> mapped;
        for (unsigned g = 0; g < f.glyphs; ++g)
            if (unicode[g]) mapped.push_back(g);
        for (size_t at = 0; at < mapped.size(); at += 100) {
            // A bfchar block may hold at most 100 entries, so 250 mapped glyphs are written as
            // blocks of 100, 100 and 50.
            const size_t count = std::min<size_t>(100, mapped.size() - at);
            cmap += std::to_string(count) + " beginbfchar\n";
            for (size_t k = at; k < at + count; ++k) {
                const unsigned g = mapped[k];
                const uint32_t u = unicode[g];
                cmap += '<';
                Hex4(cmap, g);
                cmap += "> <";
                // Characters beyond the first plane need a surrogate pair. U+1F600 leaves F600
                // after the subtraction: its upper bits give D83D and its low ten bits DE00.
                if (u >= 0x10000) {
                    Hex4(cmap, 0xD800 + ((u - 0x10000) >> 10));
                    Hex4(cmap, 0xDC00 + ((u - 0x10000) & 0x3FF));
                } else {
                    Hex4(cmap, u);
                }
                cmap += ">\n";
            }
            cmap += "endbfchar\n";
        }
        cmap += "endcmap\nCMapName currentdict /CMap defineresource pop\nend\nend\n";
        WriteStream(toUnicode, cmap.data(), cmap.size(), std::string(), 6);
    }

    PdfDevice* m_device;
    QIODevice* m_out;
    std::string m_buf;
    uint64_t m_written = 0;
    bool m_failed = false;
    bool m_begun = false;
    bool m_ended = false;
    Deflater m_deflater {15, 8};
    Deflater m_smallDeflater {14, 3};
    std::string m_packed;
    // The index is the object number and the value its byte position in the output; 0 stands for
    // reserved but not yet written.
    std::vector<uint64_t> m_offsets;
    std::vector<int> m_pages;

    QPageLayout m_layout;
    int m_dpi = 72;
    // The open page's operators, held back from m_buf until the page ends because images may be
    // written in the meantime.
    std::string m_content;
    std::vector<int> m_pageFonts;
    std::vector<int> m_pageImages;

    QTransform m_t;
    QPen m_pen;
    QBrush m_brush;
    // Turning clipping off keeps the paths in m_clips, so turning it on again brings the same clip
    // back.
    bool m_clipEnabled = true;
    std::vector<QPainterPath> m_clips;
    std::vector<QPainterPath> m_emittedClip;
    bool m_clipOpen = false;

    bool m_fillKnown = false, m_strokeKnown = false;
    QRgb m_fill = 0, m_stroke = 0;
    double m_lineWidth = -1, m_miter = -1;
    int m_cap = -1, m_join = -1;
    std::string m_dash;

    // Held by pointer so that the addresses in m_fontIndex and m_lastFont stay valid when this
    // list grows. The three must be emptied together.
    std::vector<std::unique_ptr<FontFace>> m_fonts;
    std::unordered_map<std::string, FontFace*> m_fontIndex;
    FontFace* m_lastFont = nullptr;
    // Finds an image object by cache key and source rectangle; m_imageContents finds it by a hash
    // of its pixels when the cache key is new.
    std::map<std::tuple<qint64, bool, int, int, int, int>, int> m_images;
    std::unordered_map<size_t, int> m_imageContents;
};

PdfDevice::PdfDevice(QIODevice* out)
    : QPdfWriter(out), m_engine(std::make_unique<Engine>(this, out)), m_created(QDateTime::currentDateTimeUtc())
{
}

PdfDevice::~PdfDevice()
{
    // A painter still active ends here, with the document.
    if (m_engine->isActive()) m_engine->end();
}

// Page changes go to this engine, so the page is closed in the document written here.
bool PdfDevice::newPage() { return m_engine->NewPage(); }

bool PdfDevice::Failed() const { return m_engine->Failed(); }

QPaintEngine* PdfDevice::paintEngine() const { return m_engine.get(); }

// Width and height are those of the paint rectangle, the same area whose corner StartPage makes
// the origin, so a painter's coordinates fit the page.
int PdfDevice::metric(PaintDeviceMetric metric) const
{
    const QPageLayout layout = pageLayout();
    const int dpi = resolution();
    const QRect paint = layout.paintRectPixels(dpi);
    switch (metric) {
    case PdmWidth: return paint.width();
    case PdmHeight: return paint.height();
    case PdmWidthMM: return int(std::lround(layout.paintRect(QPageLayout::Millimeter).width()));
    case PdmHeightMM: return int(std::lround(layout.paintRect(QPageLayout::Millimeter).height()));
    case PdmNumColors: return INT_MAX;
    case PdmDepth: return 32;
    case PdmDpiX:
    case PdmDpiY:
    case PdmPhysicalDpiX:
    case PdmPhysicalDpiY: return dpi;
    case PdmDevicePixelRatio: return 1;
    // Qt passes ratios through an integer by multiplying with a fixed scale; returning that scale
    // means a ratio of 1.
    case PdmDevicePixelRatioScaled: return int(devicePixelRatioFScale());
    default: return QPdfWriter::metric(metric);
    }
}

// The run's glyph indices must belong to the face named by file, since they are written as they
// stand. On other devices, or without a path, the painter draws the run as usual.
void DrawGlyphRun(QPainter& p, const QPointF& pos, const QGlyphRun& run, const PdfFontFile& file)
{
    auto* device = dynamic_cast<PdfDevice*>(p.device());
    if (!device || file.path.empty()) {
        p.drawGlyphRun(pos, run);
        return;
    }
    PdfDevice::Engine::Run r {&run, pos, &file};
    // The painter still makes the call, so that it brings the engine's state up to date first;
    // drawTextItem then picks up the run. r lives on this stack frame, so the pointer must be
    // cleared before returning.
    device->m_engine->m_run = &r;
    p.drawGlyphRun(pos, run);
    device->m_engine->m_run = nullptr;
}

}  // namespace vx
