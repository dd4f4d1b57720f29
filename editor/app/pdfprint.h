// Printing a label file into a PDF file, one page per label page in the label's own size;
// for machines without a display or printer.
#pragma once
#include "vx/base/types.h"
#include "vx/document/printpdf.h"

#include <QtGui/QPageLayout>

#include <vector>

namespace vx {

// Prints every page of the label file into the PDF file through the print job, as a print
// without dialog does (each page's layout: vx::LabelPageLayout); messages go to stderr. 0 on
// success, 1 when the label cannot be opened, no page could be printed or the PDF could not be
// written. The PDF is written into a private temporary file beside pdf and renamed over it
// once all of it is on disk, so a print that fails leaves an existing file as it was. A
// folder, FIFO or device at pdf is refused; a symbolic link stays and the file it names is
// replaced. When layouts is given it receives the page layout of each page.
int PrintLabelToPdf(const char* label, const char* pdf, std::vector<QPageLayout>* layouts = nullptr);

// The same into fd, a file open for writing that stays open, which name stands for in the
// messages. A write that fails, the last one included, fails the print.
int PrintLabelToPdf(const char* label, int fd, const char* name, std::vector<QPageLayout>* layouts = nullptr);

} // namespace vx
