#include "pdfprint.h"

#include "vx/base/codepage.h"
#include "vx/gdi/dc.h"
#include "vx/document/docprint.h"
#include "vx/base/fsutil.h"
#include "vx/document/lifecycle.h"
#include "vx/ui/msgbox.h"
#include "vx/ui/res.h"
#include "vx/document/summaryinfo.h"
#include "vx/document/vxdoc.h"

#include <QtCore/QMarginsF>
#include <QtCore/QSizeF>
#include <QtGui/QPageSize>
#include <QtGui/QPdfWriter>

#include <cstdio>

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

int PrintLabelToPdf(const char* label, const char* pdf, std::vector<QPageLayout>* layouts)
{
    if (auto lib = ResourceLibrary::Load(ProgramFolder() + "/libVxUiPack.so"))
        SetResourceLibrary(lib);
    // Nobody is there to answer: every box takes its default and its text goes to stderr.
    ScriptMessageBoxes({});
    struct Report {
        ~Report()
        {
            for (const auto& box : MessageBoxRecord())
                std::fprintf(stderr, "%s\n",
                             ToUtf8(std::u16string_view(box.text.GetString(), size_t(box.text.GetLength()))).c_str());
        }
    } report;
    CVxDoc doc;
    CSummaryInfo summary;
    UINT message = 0;
    CString detail;
    if (!OpenLabelFile(doc, WidePath(label).c_str(), summary, &message, &detail)) {
        std::fprintf(stderr, "%s: cannot open the label (message %u)\n", label, message);
        return 1;
    }
    int pages = 0;
    {
        QPdfWriter writer(QString::fromLocal8Bit(pdf));
        writer.setResolution(300);
        writer.setCreator(QStringLiteral("Vellix Editor"));
        CDC dc;
        if (!dc.AttachPdfWriter(&writer)) {
            std::fprintf(stderr, "%s: cannot write the PDF file\n", pdf);
            return 1;
        }
        pages = PrintDocument(&doc, &dc, [&](int index, const RECT& paper) {
            // The page being printed is the active one while its paper is asked for.
            const QPageLayout layout = LabelPageLayout(paper, doc.GetActivePage()->m_sheet.m_orientation);
            writer.setPageLayout(layout);
            if (layouts)
                layouts->push_back(layout);
            // A page with nothing on it must still begin the document.
            if (index == 0)
                dc.GetPainter();
        });
        dc.DeleteDC();
    }
    if (pages <= 0) {
        std::fprintf(stderr, "%s: no page could be printed\n", label);
        return 1;
    }
    std::printf("%s: %d page(s) printed to %s\n", label, pages, pdf);
    return 0;
}

} // namespace vx
