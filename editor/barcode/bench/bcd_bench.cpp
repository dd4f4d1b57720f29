// Not a test: builds and draws 1,000 mixed barcodes through the object at 300 dpi, as a print
// does, and prints the time per barcode (goal: under 2 ms).
#include "vx/barcode/bcdobj.h"
#include "vx/gdi/dc.h"
#include "vx/text/textdraw.h"

#include <QGuiApplication>
#include <QImage>

#include <chrono>
#include <cstdio>
#include <memory>
#include <string>

// Cycles through a table of ten barcode kinds, giving each a hundred turns. Every turn makes a
// fresh object and device context, but all turns draw into one image allocated before the clock
// starts. The average therefore covers data preparation, clearing the image and context setup as
// well as building and drawing.
int main(int argc, char** argv)
{
    // Qt picks its platform plugin when the application object is constructed, so this must come
    // first; no display is then needed.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    vx::InstallTextLayer();
    struct Kind {
        int protocol;
        const char* data;
    };
    const Kind kinds[] = {
        {4, "490123456"},  {0, "VX-"},     {7, "Label "},   {1, "123456"},
        {6, "A1234"},      {2, "0123456"}, {783, "https://example.invalid/"}, {784, "Vellix "},
        {782, "PDF417 "},  {8, "(01)0490123456789"},
    };
    QImage image(1200, 1200, QImage::Format_RGB32);
    const int count = 1000;
    const auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < count; ++i) {
        const Kind& k = kinds[i % std::size(kinds)];
        std::string data = k.data;
        // Numbered data, as a print of many labels has it; the EAN family keeps its length.
        const std::string n = std::to_string(100 + i % 900);
        // Nine digits plus three make twelve: i = 0 gives 490123456100.
        if (k.protocol == 4)
            data += n;
        else if (k.protocol == 2)
            data += n.substr(0, 3) + "1";
        else if (k.protocol == 6)
            data += n + "B";
        else if (k.protocol == 1)
            data += n.substr(0, 2);
        else if (k.protocol != 8)
            data += n;
        CBcdObj b(RECT{40, 40, 2000, 400});
        b.m_protocol = k.protocol;
        b.m_settings = BarcodeSettings{};
        b.SetData(data);
        b.BuildSymbol();
        image.fill(Qt::white);
        CDC dc;
        dc.AttachImage(&image, 300, 300);
        dc.SetPrinting(TRUE);
        dc.SetMapMode(MM_ANISOTROPIC);
        // 720 logical units span 300 pixels, one inch, so the right edge at 2000 falls near pixel
        // 833, inside the 1200-pixel image.
        dc.SetWindowExt(720, 720);
        dc.SetViewportExt(300, 300);
        b.Draw(&dc, 0);
        dc.DeleteDC();
        // A mismatch goes to stderr, leaving stdout to the timing; the turn still counts in the
        // average.
        if (b.GetStatus() != k.protocol)
            std::fprintf(stderr, "not built: %d %s (%d)\n", k.protocol, data.c_str(), b.GetStatus());
    }
    const double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    std::printf("%d barcodes built and drawn at 300 dpi: %.3f ms per barcode\n", count, ms / count);
    return 0;
}
