// vxpdf417read IMAGE: decodes the PDF417 symbol in an image file and prints its data bytes
// followed by a newline; exits 1 when the image cannot be read, 2 when nothing decodes.
#define ZX_USE_UTF8 1
#include <QImage>

#include <ZXing/ReadBarcode.h>

#include <cstdio>

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: vxpdf417read IMAGE\n");
        return 1;
    }
    QImage image(QString::fromLocal8Bit(argv[1]));
    if (image.isNull()) {
        std::fprintf(stderr, "vxpdf417read: cannot read %s\n", argv[1]);
        return 1;
    }
    image = image.convertToFormat(QImage::Format_Grayscale8);
    const ZXing::ImageView view(image.constBits(), image.width(), image.height(), ZXing::ImageFormat::Lum,
                                static_cast<int>(image.bytesPerLine()));
    ZXing::DecodeHints hints;
    hints.setFormats(ZXing::BarcodeFormat::PDF417);
    hints.setTryHarder(true);
    const ZXing::Result result = ZXing::ReadBarcode(view, hints);
    if (!result.isValid()) {
        std::fprintf(stderr, "vxpdf417read: no PDF417 symbol in %s\n", argv[1]);
        return 2;
    }
    const auto& bytes = result.bytes();
    std::fwrite(bytes.data(), 1, bytes.size(), stdout);
    std::fputc('\n', stdout);
    return 0;
}
