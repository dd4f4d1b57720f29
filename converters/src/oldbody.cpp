// What the template bodies of the older code line (oldtdx.cpp) and of LcxVX730 (vx730tdx.cpp)
// share: clipping to the print area, picture names, the objects' extent and the section table.
#include "lcx/tdx.h"

#include <algorithm>

namespace lcx {

// Intersects two rectangles. Where they don't overlap the result is all zeros and not an inverted
// rectangle, so widths taken from it are not negative. {10, 0, 50, 20} in {0, 5, 40, 100} gives
// {10, 5, 40, 20}.
RECT ClipToArea(const RECT& r, const RECT& area)
{
    RECT c{std::max(r.left, area.left), std::max(r.top, area.top), std::min(r.right, area.right),
           std::min(r.bottom, area.bottom)};
    if (c.left >= c.right || c.top >= c.bottom)
        return RECT{0, 0, 0, 0};
    return c;
}

// A backslash anywhere or a leading slash keeps the name as it is; "pics/a.bmp" still gets the
// folder in front.
std::string PictureName(const TdxJob& job, std::string name)
{
    if (name.find('\\') == std::string::npos && (name.empty() || name.front() != '/'))
        name = job.tdx.Folder() + name;
    return name;
}

// Uses the rectangles as placed, before clipping, and looks at the first image only.
ObjectExtent OlderObjectExtent(const TdxJob& job)
{
    ObjectExtent e;
    auto look = [&](ObjectKind kind, unsigned k) {
        const RECT r = job.Rect(kind, k);
        e.least = std::min<int>(e.least, r.left);
        e.most = std::max<int>(e.most, r.right);
    };
    for (unsigned k = 1; k <= job.T; ++k)
        look(ObjectKind::Text, k);
    for (unsigned k = 1; k <= job.B; ++k)
        look(ObjectKind::Barcode, k);
    if (job.I)
        look(ObjectKind::Image, 1);
    return e;
}

size_t ReserveSectionTable(Tq3File& file, size_t sections)
{
    const size_t table = file.Pos();
    for (size_t k = 0; k < sections; ++k)
        file.Put32(0);
    return table;
}

// Each section starts at the file's end, since the one before may have left the position
// elsewhere. Lengths are measured as growth of the file and filled in last; the table must hold as
// many entries as there are sections.
void WriteSections(Tq3File& file, size_t table, std::initializer_list<std::function<void()>> sections)
{
    std::vector<std::uint32_t> lengths;
    lengths.reserve(sections.size());
    for (const auto& section : sections) {
        const size_t before = file.Length();
        file.Seek(before);
        section();
        lengths.push_back(std::uint32_t(file.Length() - before));
    }
    const size_t end = file.Length();
    file.Seek(table);
    for (auto l : lengths)
        file.Put32(l);
    file.Seek(end);
}

} // namespace lcx
