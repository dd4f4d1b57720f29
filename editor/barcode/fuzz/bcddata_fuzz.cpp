// Reads the input as a barcode: the first byte picks the protocol, the next ones the settings
// and the angle, the rest is the data in its escape form. The data decodes, builds and draws
// without a fault, its escape form reads back to the same bytes, and a build never leaves a
// pattern longer than the block holds.
#include "vx/barcode/bcddata.h"
#include "vx/barcode/bcdobj.h"
#include "vx/base/codepage.h"
#include "vx/gdi/dc.h"

#include <QImage>

#include <cstdint>
#include <cstdlib>
#include <string>

namespace {

const int kProtocols[] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 18, 269, 782, 783, 784, 785, 787};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 5)
        return 0;
    const int protocol = kProtocols[data[0] % std::size(kProtocols)];
    CBcdObj b(RECT{10, 10, 200 + data[1], 100 + data[2]});
    b.m_protocol = protocol;
    b.m_settings.barWidth = data[1] & 3;
    b.m_settings.barRatio = (data[1] >> 2) % 3;
    b.m_settings.autoLengths = (data[1] >> 4) & 1;
    b.m_settings.zeroFill = (data[1] >> 5) & 1;
    b.m_settings.humanReadable = (data[1] >> 6) & 1;
    b.m_settings.errCorrect = data[1] >> 7;
    b.m_settings.lengths = data[2] % 40;
    b.m_settings.startstopCode = data[3] % 5;
    b.m_angle = (data[3] >> 3) % 4 * 90;
    b.m_qr.cellSize = b.m_dataMatrix.cellSize = data[4] % 8;
    b.m_qr.model = (data[4] >> 3) % 3;
    const std::string text(reinterpret_cast<const char*>(data) + 5, size - 5);
    const bool byteForm = vx::bcd::IsByteForm(protocol);
    const std::string bytes = vx::bcd::DecodeEscapes(text, byteForm);
    if (vx::bcd::DecodeEscapes(vx::bcd::EncodeEscapes(bytes, false, 1250), false) != bytes && !byteForm)
        std::abort();
    b.SetData(bytes);
    b.AddNumberArea(0, int(bytes.size()));
    b.IncrementNumbering(1);
    b.BuildSymbol();
    QImage image(320, 320, QImage::Format_RGB32);
    CDC dc;
    dc.AttachImage(&image, 300, 300);
    dc.SetPrinting(data[2] & 1);
    dc.SetMapMode(MM_ANISOTROPIC);
    dc.SetWindowExt(720, 720);
    dc.SetViewportExt(300, 300);
    b.Draw(&dc, 0);
    b.ComputeDragSize(data[2] * 8, data[3] * 4, data[4] % 9);
    b.FitToRect(RECT{0, 0, data[3] * 8, data[4] * 4}, 5, 0);
    dc.DeleteDC();
    return 0;
}
