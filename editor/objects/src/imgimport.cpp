#include "vx/objects/imgimport.h"

#include "dibutil_layout.h"
#include "vx/document/filehelpers.h"
#include "vx/document/pictobj.h"
#include "vx/gdi/dib.h"
#include "vx/gdi/metafile.h"
#include "vx/objects/dibutil.h"
#include "vx/objects/emfdraw.h"

#include <QtCore/QBuffer>
#include <QtCore/QByteArray>
#include <QtGui/QImage>
#include <QtGui/QImageReader>
#include <QtGui/QPainter>

#include <cmath>
#include <cstring>
#include <memory>
#include <new>

using namespace vx::dibfmt;

namespace {

// Qt's reader formats for the raster kinds of the detector.
const char* ReaderFormat(int type)
{
    switch (type) {
    case VX_IMAGE_BMP: return "bmp";
    case VX_IMAGE_TIFF: return "tiff";
    case VX_IMAGE_ICON: return "ico";
    case VX_IMAGE_GIF: return "gif";
    case VX_IMAGE_JPEG: return "jpeg";
    case VX_IMAGE_PNG: return "png";
    default: return nullptr;
    }
}

bool IsRaster(int type)
{
    return ReaderFormat(type) != nullptr;
}

QByteArray Bytes(const BYTE* data, std::size_t size)
{
    // Not copied: the reader only reads.
    return QByteArray::fromRawData(reinterpret_cast<const char*>(data), qsizetype(size));
}

bool Decodable(const BYTE* data, std::size_t size, int type)
{
    QByteArray bytes = Bytes(data, size);
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer, ReaderFormat(type));
    if (!reader.canRead())
        return false;
    // The header must name a size, as a reader that could open the picture would know it.
    const QSize s = reader.size();
    return s.isValid() && s.width() > 0 && s.height() > 0;
}

BYTE* CopyOut(const BYTE* data, std::size_t n, std::size_t* size)
{
    BYTE* copy = new (std::nothrow) BYTE[n];
    if (copy) {
        std::memcpy(copy, data, n);
        if (size)
            *size = n;
    }
    return copy;
}

} // namespace

LPCTSTR ImageTypeExtension(int type)
{
    static const char16_t* const kExt[] = {u"bmp", u"tif", u"ico", u"gif", u"jpg", u"dib",
                                          u"wmf", u"emf", u"jpeg", u"png", u"tiff"};
    return type >= 0 && type <= 10 ? kExt[type] : u"";
}

int DetectImageTypeInMemory(const BYTE* data, std::size_t size, CString* ext)
{
    int type = vx::DetectImageTypeFromBytes(data, size);
    if (IsRaster(type) && !Decodable(data, size, type))
        type = -1;
    else if (type == VX_IMAGE_EMF && !vx::CheckEnhancedMetafile(data, size))
        type = -1;
    if (ext)
        *ext = ImageTypeExtension(type);
    return type;
}

int GetImageFileType(LPCTSTR path)
{
    DWORD size = 0;
    std::unique_ptr<BYTE[]> data(CFileLoader(path ? path : u"").ReadAll(&size));
    return data ? DetectImageTypeInMemory(data.get(), size) : -1;
}

BYTE* DecodeRasterToBmp(const BYTE* data, std::size_t size, std::size_t* outSize)
{
    if (!data || !size)
        return nullptr;
    QByteArray bytes = Bytes(data, size);
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    reader.setAutoTransform(false);
    const QSize s = reader.size();
    if (s.isValid() && std::uint64_t(s.width()) * std::uint64_t(s.height()) > vx::kMaxDibPixels)
        return nullptr;
    QImage image;
    if (!reader.read(&image) || image.isNull())
        return nullptr;
    // Drawn over opaque white, as a picture with transparency shows on a label.
    QImage flat(image.size(), QImage::Format_RGB32);
    flat.fill(Qt::white);
    {
        QPainter p(&flat);
        p.drawImage(0, 0, image);
    }
    vx::Dib dib = vx::Dib::FromImage(flat, 24);
    // The file's resolution in whole dots per inch, as pixels per metre.
    auto perMetre = [](int dotsPerMetre) {
        const double dpi = std::round(dotsPerMetre * 0.0254);
        return LONG(std::lround(dpi * 10000.0 / 254.0));
    };
    dib.SetResolution(perMetre(image.dotsPerMeterX()), perMetre(image.dotsPerMeterY()));
    const std::vector<BYTE> file = dib.ToBmpFile();
    return file.empty() ? nullptr : CopyOut(file.data(), file.size(), outSize);
}

CImageImportJob::CImageImportJob(LPCTSTR path, bool interactive) : m_path(path ? path : u""), m_interactive(interactive)
{
}

CImageImportJob::~CImageImportJob() = default;

void CImageImportJob::ShowError(UINT stringId)
{
    if (m_interactive)
        CImageJobSink::ShowError(stringId);
}

void CImageImportJob::SetProgress(int percent)
{
    CImageJobSink::SetProgress(percent);
    if (m_progress && (m_type == VX_IMAGE_JPEG || m_type == VX_IMAGE_JPEG_LONG))
        m_progress->SetProgress(percent);
}

BYTE* CImageImportJob::Load(bool interactive, std::size_t* size)
{
    m_interactive = interactive;
    m_type = GetImageFileType(m_path);
    if (!PathExists(m_path))
        return nullptr;
    switch (m_type) {
    case VX_IMAGE_WMF: {
        CMetafileLoader loader(m_path, this);
        DWORD n = 0;
        BYTE* copy = loader.GetPlaceableCopy(&n);
        if (copy && size)
            *size = n;
        return copy;
    }
    case VX_IMAGE_EMF: {
        CMetafileLoader loader(m_path, this);
        if (!loader.GetData()) {
            ShowError(IDS_VX_IMAGE_CANNOT_OPEN);
            return nullptr;
        }
        const std::size_t n = vx::CheckEnhancedMetafile(loader.GetData(), loader.GetSize());
        if (!n)
            return nullptr;
        BYTE* copy = CopyOut(loader.GetData(), n, size);
        if (!copy)
            ShowError(IDS_VX_LOW_MEMORY);
        else
            SetProgress(100);
        return copy;
    }
    case -1:
        return nullptr;
    default: {
        if (m_type > VX_IMAGE_TIFF_LONG)
            return nullptr;
        DWORD n = 0;
        std::unique_ptr<BYTE[]> data(CFileLoader(m_path).ReadAll(&n));
        if (!data)
            return nullptr;
        BYTE* bmp = DecodeRasterToBmp(data.get(), n, size);
        if (bmp)
            SetProgress(100);
        return bmp;
    }
    }
}

BYTE* NormalizeDib(BYTE* bmp, std::size_t size, std::size_t* outSize)
{
    BmpLayout l;
    if (!ReadBmpLayout(bmp, size, &l, false)) {
        delete[] bmp;
        return nullptr;
    }
    // Bit fields are read back plain at their depth; 32 bits (plain or not) stay refused.
    if (l.bits == 32) {
        delete[] bmp;
        return nullptr;
    }
    if (l.compression != BI_RGB || l.bits == 16) {
        BYTE* wide = ConvertBmpTo24Bit(bmp, size, outSize);
        delete[] bmp;
        return wide;
    }
    if (outSize)
        *outSize = size;
    return bmp;
}
