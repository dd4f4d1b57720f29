/*
 * Paints encoder results as black rectangles on a white image with a margin, so that an outside
 * reader can check them. Linear symbols come as packed units and matrix symbols as packed cells,
 * lowest bit first with each row padded to whole bytes; DataBar comes as a stream of element
 * widths. Decode saves an image in a TempFolder and returns what the reader printed.
 */
#include "render.h"

#include "vx/testing/testsupport.h"

#include <QPainter>

#include <cstdio>
#include <cstdlib>
#include <filesystem>

namespace bctest {

QImage DrawBars(const vx::bcenc::EncoderBlock& b, int px, int height)
{
    const int quiet = 40 * px;
    QImage img(b.patternBits * px + 2 * quiet, height, QImage::Format_Grayscale8);
    img.fill(Qt::white);
    QPainter p(&img);
    for (int i = 0; i < b.patternBits; ++i)
        if ((b.pattern[i >> 3] >> (i & 7)) & 1)
            p.fillRect(quiet + i * px, 10, px, height - 20, Qt::black);
    return img;
}

QImage DrawMatrix(const vx::bcenc::SymbolEngine& e, int module, int quiet)
{
    const int w = e.Width(), h = e.Height(), stride = (w + 7) / 8;
    QImage img((w + 2 * quiet) * module, (h + 2 * quiet) * module, QImage::Format_Grayscale8);
    img.fill(Qt::white);
    QPainter p(&img);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            if ((e.Cells()[static_cast<size_t>(y * stride + x / 8)] >> (x % 8)) & 1)
                p.fillRect((quiet + x) * module, (quiet + y) * module, module, module, Qt::black);
    return img;
}

QImage DrawPdf417(const vx::bcenc::SymbolEngine& e, int module, int rowHeight)
{
    const int w = e.Width(), h = e.Height(), stride = (w + 7) / 8, quiet = 4;
    QImage img((w + 2 * quiet) * module, (h * rowHeight + 2 * quiet) * module, QImage::Format_Grayscale8);
    img.fill(Qt::white);
    QPainter p(&img);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            if ((e.Cells()[static_cast<size_t>(y * stride + x / 8)] >> (x % 8)) & 1)
                p.fillRect((quiet + x) * module, (quiet + y * rowHeight) * module, module,
                           rowHeight * module, Qt::black);
    return img;
}

QImage DrawRss(const vx::bcenc::SymbolEngine& e, int module)
{
    const auto& s = e.Cells();
    // The row count is in bytes 0 and 1, low byte first; the elements start at byte 4.
    const int rows = s[0] | s[1] << 8, quiet = 12;
    int height = 0;
    // Every fourth row is full height, and so is the last of three: 40 + 1 + 40 = 81 modules.
    for (int r = 0; r < rows; ++r)
        height += r % 4 == 0 || (rows == 3 && r == 2) ? 40 : 1;
    QImage img((e.Width() + 2 * quiet) * module, (height + 2 * quiet) * module, QImage::Format_Grayscale8);
    img.fill(Qt::white);
    QPainter p(&img);
    int y = quiet * module, x = quiet * module, row = 0;
    for (size_t i = 4; i < s.size(); ++i) {
        const int rowHeight = (row % 4 == 0 || (rows == 3 && row == 2) ? 40 : 1) * module;
        // Must come before the dark bit is tested, or the row end would be drawn as a dark element
        // of 127 modules.
        if (s[i] == 255) {
            y += rowHeight;
            x = quiet * module;
            ++row;
            continue;
        }
        const int w = (s[i] & 0x7F) * module;
        if (s[i] & 0x80)
            p.fillRect(x, y, w, rowHeight, Qt::black);
        x += w;
    }
    return img;
}

TempFolder::TempFolder()
{
    std::string t = (std::filesystem::temp_directory_path() / "vxbcenc-XXXXXX").string();
    // mkdtemp writes the final name into the string. If it fails, path_ stays empty, which Decode
    // reports and the destructor skips.
    if (mkdtemp(t.data()))
        path_ = t;
}

TempFolder::~TempFolder()
{
    if (!path_.empty()) {
        std::error_code ec;
        // The overload with an error code does not throw on a failed removal, which matters in a
        // destructor.
        std::filesystem::remove_all(path_, ec);
    }
}

std::string Decode(const TempFolder& folder, const QImage& image, const std::string& reader)
{
    static int serial = 0;
    // The running number gives each image its own file.
    const std::string file = folder.Path() + "/symbol" + std::to_string(++serial) + ".png";
    if (folder.Path().empty() || !image.save(QString::fromStdString(file), "PNG"))
        return "<not saved>";
    return vx::test::CommandResult(reader + " '" + file + "' 2>/dev/null");
}

} // namespace bctest
