// A PDF document written by our own paint engine: each page goes out to the device when it
// ends, so that a document of many thousand pages needs no more memory than one page and the
// offsets of its objects. Fonts and images are written once and shared by the pages; glyph runs
// stay text with their fonts embedded as subsets.
#pragma once

#include <QtCore/QDateTime>
#include <QtCore/QString>
#include <QtGui/QPageLayout>
#include <QtGui/QPaintDevice>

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

class PdfDevice : public QPaintDevice {
public:
    // out stays the caller's and must be open for writing while a painter is active.
    explicit PdfDevice(QIODevice* out);
    ~PdfDevice() override;
    PdfDevice(const PdfDevice&) = delete;
    PdfDevice& operator=(const PdfDevice&) = delete;

    // Device pixels per inch; the page is drawn in device pixels.
    void SetResolution(int dpi);
    int Resolution() const { return m_dpi; }
    // The layout of the page that begins next (with the painter's begin, or NewPage).
    void SetPageLayout(const QPageLayout& layout);
    const QPageLayout& PageLayout() const { return m_layout; }
    void SetTitle(const QString& title) { m_title = title; }
    void SetCreator(const QString& creator) { m_creator = creator; }
    // Invalid: no creation date in the document.
    void SetCreationDate(const QDateTime& when) { m_created = when; }
    // zlib level of the page streams: 0 leaves them uncompressed.
    void SetCompression(int level) { m_compression = level; }

    // Ends the page (it goes out now) and begins one in the current layout. FALSE outside a
    // painter or once a write to the device failed.
    bool NewPage();
    // A write to the device failed: what follows is dropped and the painter's end fails.
    bool Failed() const;

    QPaintEngine* paintEngine() const override;

    const QString& Title() const { return m_title; }
    const QString& Creator() const { return m_creator; }
    const QDateTime& CreationDate() const { return m_created; }
    int Compression() const { return m_compression; }

protected:
    int metric(PaintDeviceMetric metric) const override;

private:
    friend void DrawGlyphRun(QPainter&, const QPointF&, const QGlyphRun&, const PdfFontFile&);
    class Engine;
    std::unique_ptr<Engine> m_engine;
    int m_dpi = 72;
    QPageLayout m_layout;
    QString m_title;
    QString m_creator;
    QDateTime m_created;
    int m_compression = 1;
};

// Draws run at pos through p, as p.drawGlyphRun does; on a PdfDevice the glyphs stay text in
// the font of file, embedded (elsewhere, or when the file cannot be read, nothing changes).
void DrawGlyphRun(QPainter& p, const QPointF& pos, const QGlyphRun& run, const PdfFontFile& file);

}  // namespace vx
