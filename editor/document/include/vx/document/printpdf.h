// A print job's pages written as one PDF document, each page the label's own paper: the
// target of the command line's print, which needs neither spooler nor display.
#pragma once
#include "vx/base/types.h"
#include "vx/document/printrun.h"

#include <memory>
#include <vector>

class QIODevice;
class QPageLayout;

namespace vx {
// The PDF page of a label page whose paper is drawn in `paper` (model units, tenths of a
// point): the paper as the printer feeds it (width across, length along) in the orientation
// the paper says (orientation 0 landscape, 1 portrait), so that the page is the drawn paper.
QPageLayout LabelPageLayout(const RECT& paper, int orientation);
} // namespace vx

class CVxPdfTarget : public IVxPrintTarget {
public:
    // out stays the caller's and must be open for writing.
    explicit CVxPdfTarget(QIODevice* out, int resolution = 300);
    ~CVxPdfTarget() override;

    CDC* DC() override;
    int StartDoc(LPCTSTR title) override;
    int StartPage(const RECT& paper, int orientation) override;
    int EndPage() override { return 1; }
    int EndDoc() override;
    int AbortDoc() override;
    POINT PrintOrigin() override { return POINT{}; }
    BOOL IsRealPrinter() override { return FALSE; }
    void SetPieceLength(LONG, int, int) override {}

    // Whether the first page started the document, and the layout of every page.
    bool Started() const { return m_started; }
    bool Attached() const { return m_attached; }
    const std::vector<QPageLayout>& Layouts() const;

private:
    struct State;
    std::unique_ptr<State> m_state;
    bool m_started = false;
    bool m_attached = false;
};
