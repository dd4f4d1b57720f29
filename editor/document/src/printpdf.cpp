#include "vx/document/printpdf.h"

#include "vx/gdi/dc.h"
#include "vx/gdi/pdfdevice.h"

#include <QtCore/QIODevice>
#include <QtCore/QMarginsF>
#include <QtCore/QSizeF>
#include <QtGui/QPageLayout>
#include <QtGui/QPageSize>

namespace vx {

QPageLayout LabelPageLayout(const RECT& paper, int orientation)
{
    // Model lengths are tenths of a point.
    const QSizeF drawn((paper.right - paper.left) / 10.0, (paper.bottom - paper.top) / 10.0);
    // A landscape paper is drawn with its length across: the fed paper is the drawn one turned.
    const bool portrait = orientation != 0;
    const QSizeF fed = portrait ? drawn : drawn.transposed();
    return QPageLayout(QPageSize(fed, QPageSize::Point, QString(), QPageSize::ExactMatch),
                       portrait ? QPageLayout::Portrait : QPageLayout::Landscape, QMarginsF());
}

} // namespace vx

struct CVxPdfTarget::State {
    QIODevice* out = nullptr;
    int resolution = 300;
    std::unique_ptr<vx::PdfDevice> writer;
    CDC dc;
    std::vector<QPageLayout> layouts;
};

CVxPdfTarget::CVxPdfTarget(QIODevice* out, int resolution) : m_state(std::make_unique<State>())
{
    m_state->out = out;
    m_state->resolution = resolution;
    m_state->dc.SetPrinting(TRUE);
}

CVxPdfTarget::~CVxPdfTarget()
{
    m_state->dc.DeleteDC();
}

CDC* CVxPdfTarget::DC()
{
    return &m_state->dc;
}

const std::vector<QPageLayout>& CVxPdfTarget::Layouts() const
{
    return m_state->layouts;
}

int CVxPdfTarget::StartDoc(LPCTSTR title)
{
    if (!m_state->out || m_state->writer)
        return -1;
    m_state->writer = std::make_unique<vx::PdfDevice>(m_state->out);
    m_state->writer->setResolution(m_state->resolution);
    m_state->writer->setCreator(QStringLiteral("Vellix Editor"));
    if (title && *title)
        m_state->writer->setTitle(QString::fromUtf16(title));
    return 1;
}

int CVxPdfTarget::StartPage(const RECT& paper, int orientation)
{
    if (!m_state->writer)
        return -1;
    const QPageLayout layout = vx::LabelPageLayout(paper, orientation);
    m_state->writer->setPageLayout(layout);
    // A copy of the last page's when equal: shared, so that a long merge keeps a pointer a page.
    const bool same = !m_state->layouts.empty() && m_state->layouts.back() == layout;
    m_state->layouts.push_back(same ? m_state->layouts.back() : layout);
    if (!m_started) {
        // The document begins on attach with the layout the writer has: the first page's.
        m_started = true;
        m_attached = m_state->dc.AttachPdfWriter(m_state->writer.get()) != FALSE;
        if (!m_attached)
            return -1;
        m_state->dc.SetPrinting(TRUE);
        return 1;
    }
    return m_state->dc.NewPage() ? 1 : -1;
}

int CVxPdfTarget::EndDoc()
{
    // Ends the document: the rest of the PDF goes out.
    m_state->dc.DeleteDC();
    m_state->writer.reset();
    return m_attached ? 1 : -1;
}

int CVxPdfTarget::AbortDoc()
{
    m_state->dc.DeleteDC();
    m_state->writer.reset();
    return 1;
}
