// A PDF document written by our own paint engine: each page goes out to the device when it
// ends, so that a document of many thousand pages needs no more memory than one page and the
// offsets of its objects. Fonts and images are written once and shared by the pages; glyph runs
// stay text with their fonts embedded as subsets.
#pragma once

#include <QtCore/QDateTime>
#include <QtGui/QPdfWriter>

#include <memory>
#include <string>

class QGlyphRun;
class QIODevice;
class QPainter;
class QPointF;

namespace vx {

// The font file (and the face in a collection) whose glyph indices a glyph run holds.
struct PdfFontFile {
    std::string path;
    int face = 0;
};

// A PDF writer whose document our own engine writes. Its resolution, page layout, title and
// creator are the writer's own settings; a device context attaches it as any PDF writer.
class PdfDevice : public QPdfWriter {
public:
    // out stays the caller's and must be open for writing while a painter is active.
    explicit PdfDevice(QIODevice* out);
    ~PdfDevice() override;
    PdfDevice(const PdfDevice&) = delete;
    PdfDevice& operator=(const PdfDevice&) = delete;

    // Invalid: no creation date in the document.
    void SetCreationDate(const QDateTime& when) { m_created = when; }
    const QDateTime& CreationDate() const { return m_created; }
    // zlib level of the page streams: 0 leaves them uncompressed.
    void SetCompression(int level) { m_compression = level; }
    int Compression() const { return m_compression; }

    // Ends the page (it goes out now) and begins one in the layout set by then. FALSE outside a
    // painter or once a write to the device failed.
    bool newPage() override;
    // A write to the device failed: what follows is dropped and the painter's end fails.
    bool Failed() const;

protected:
    QPaintEngine* paintEngine() const override;
    int metric(PaintDeviceMetric metric) const override;

private:
    friend void DrawGlyphRun(QPainter&, const QPointF&, const QGlyphRun&, const PdfFontFile&);
    class Engine;
    std::unique_ptr<Engine> m_engine;
    QDateTime m_created;
    int m_compression = 1;
};

// Draws run at pos through p, as p.drawGlyphRun does; on a PdfDevice the glyphs stay text in
// the font of file, embedded (elsewhere, or when the file cannot be read, nothing changes).
void DrawGlyphRun(QPainter& p, const QPointF& pos, const QGlyphRun& run, const PdfFontFile& file);

}  // namespace vx
