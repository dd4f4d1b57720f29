// vxpdf417read [MaxiCode] IMAGE: decodes the PDF417 (or MaxiCode) symbol in an image file and
// prints its data bytes followed by a newline; exits 1 when the image cannot be read, 2 when
// nothing decodes.
#define ZX_USE_UTF8 1
#include <QImage>

#include <ZXing/ReadBarcode.h>

#include <cstdio>
#include <cstring>

int main(int argc, char** argv)
{
    const bool maxi = argc == 3 && std::strcmp(argv[1], "MaxiCode") == 0;
    if (argc != 2 && !maxi) {
        std::fprintf(stderr, "usage: vxpdf417read [MaxiCode] IMAGE\n");
        return 1;
    }
    const char* path = argv[argc - 1];
    QImage image(QString::fromLocal8Bit(path));
    if (image.isNull()) {
        std::fprintf(stderr, "vxpdf417read: cannot read %s\n", path);
        return 1;
    }
    image = image.convertToFormat(QImage::Format_Grayscale8);
    const ZXing::ImageView view(image.constBits(), image.width(), image.height(), ZXing::ImageFormat::Lum,
                                static_cast<int>(image.bytesPerLine()));
    ZXing::DecodeHints hints;
    hints.setFormats(maxi ? ZXing::BarcodeFormat::MaxiCode : ZXing::BarcodeFormat::PDF417);
    hints.setTryHarder(true);
    // The MaxiCode reader finds only a symbol that is the whole image.
    hints.setIsPure(maxi);
    const ZXing::Result result = ZXing::ReadBarcode(view, hints);
    if (!result.isValid()) {
        std::fprintf(stderr, "vxpdf417read: no symbol in %s\n", path);
        return 2;
    }
    const auto& bytes = result.bytes();
    std::fwrite(bytes.data(), 1, bytes.size(), stdout);
    std::fputc('\n', stdout);
    return 0;
}
