/*
 * Turns picture data into the buffers a picture object holds and runs the image processing on
 * them. ImportFile and ImportBytes sort the input by type: BMP data goes to the stored-picture
 * reader, metafiles keep their own bytes, and other rasters are decoded and flattened over white.
 * The processing functions first check the buffer with BmpLength. Those that get a new image back
 * pass the library a new[] copy and take over the returned buffer with Take, so the caller's
 * vector stays unchanged.
 */
#include "bitmapproc.h"

#include "vx/base/file.h"
#include "vx/base/fsutil.h"
#include "vx/document/dibhelp.h"
#include "vx/document/picturebudget.h"
#include "vx/document/pictobj.h"
#include "vx/gdi/bmp.h"
#include "vx/gdi/dib.h"
#include "vx/gdi/metafile.h"
#include "vx/objects/emfdraw.h"
#include "vx/objects/imgeffect.h"
#include "vx/objects/imgimport.h"

#include <QtGui/QImage>
#include <QtGui/QPainter>

#include <cstring>
#include <string>

namespace vx::pic {

namespace {

DWORD Le32(const BYTE* p)
{
    DWORD v = 0;
    // Copied rather than read through a DWORD pointer, because data may start at an unaligned
    // address.
    std::memcpy(&v, p, 4);
    return v;
}

const BITMAPINFOHEADER* InfoOf(const Bytes& bmp)
{
    // 54 bytes are the 14-byte file header plus the 40-byte info header. The pointer returned
    // below looks into the vector and dies when the vector is resized or freed.
    if (bmp.size() < 54 || bmp[0] != 'B' || bmp[1] != 'M')
        return nullptr;
    return reinterpret_cast<const BITMAPINFOHEADER*>(bmp.data() + 14);
}

// A decoded raster over white, as 24 bits (1 bit stays 1 bit), with its resolution.
Bytes FlattenOverWhite(const Dib& dib)
{
    if (dib.IsNull())
        return {};
    // Depths 1, 4, 8 and 24 go out as they are, palette included. Only 16 and 32 bits are painted
    // over white below.
    if (dib.BitCount() <= 24 && dib.BitCount() != 16)
        return dib.ToBmpFile();
    QImage image = dib.ToImage();
    if (image.isNull())
        return {};
    QImage flat(image.size(), QImage::Format_RGB32);
    flat.fill(Qt::white);
    {
        // The inner scope ends the painter before flat is read again.
        QPainter p(&flat);
        p.drawImage(0, 0, image);
    }
    Dib out = Dib::FromImage(flat, 24);
    // flat is a new image that never received the source's resolution, so it is set from the
    // source header; otherwise the picture's physical size would change.
    out.SetResolution(dib.Header().biXPelsPerMeter, dib.Header().biYPelsPerMeter);
    return out.ToBmpFile();
}

} // namespace

std::size_t BmpLength(const Bytes& bmp)
{
    return bmp.empty() ? 0 : CheckBmpImage(bmp.data(), bmp.size());
}

bool IsOneBit(const Bytes& bmp)
{
    const BITMAPINFOHEADER* h = InfoOf(bmp);
    return h && h->biBitCount == 1 && h->biPlanes == 1;
}

std::size_t ColorTableBytes(const Bytes& bmp)
{
    const BITMAPINFOHEADER* h = InfoOf(bmp);
    if (!h)
        return 0;
    // A stated colour count wins over the depth: 16 colours give 64 bytes.
    if (h->biClrUsed)
        return std::size_t(h->biClrUsed) * 4;
    // A full table has 2 to the power of the depth entries of 4 bytes: 8 bytes for 1 bit, 64 for 4
    // bits, 1024 for 8 bits.
    if (h->biBitCount == 1 || h->biBitCount == 4 || h->biBitCount == 8)
        return std::size_t(4) << h->biBitCount;
    // Bit fields put three 4-byte masks where the table would be.
    return h->biCompression == BI_BITFIELDS ? 12 : 0;
}

namespace {
// The processing library takes new[] buffers and gives new ones back.
BYTE* Copy(const Bytes& b)
{
    BYTE* p = new BYTE[b.size()];
    std::memcpy(p, b.data(), b.size());
    return p;
}

// Takes ownership of p and frees it with delete[], so the caller must not use it afterwards. A
// null p gives an empty vector, which is how a failed conversion reaches the callers.
Bytes Take(BYTE* p, std::size_t n)
{
    Bytes out;
    if (p)
        out.assign(p, p + n);
    delete[] p;
    return out;
}
} // namespace

Bytes ToOneBit(const Bytes& bmp, const MonoOptions* options)
{
    if (!BmpLength(bmp))
        return {};
    if (IsOneBit(bmp))
        return bmp;
    std::size_t n = 0;
    BYTE* mono = ::ConvertToMonochrome(Copy(bmp), bmp.size(), true, options, &n);
    return Take(mono, n);
}

void ApplyColorEffect(Bytes& bmp, int effect, int brightness, int contrast)
{
    if (!BmpLength(bmp))
        return;
    ::ApplyColorEffect(bmp.data(), bmp.size(), effect, BrightnessToOffset(brightness), ContrastToExponent(contrast));
}

Bytes PhotoCorrection(const Bytes& bmp, const RECT& region, int preset)
{
    if (!BmpLength(bmp))
        return {};
    std::size_t n = 0;
    BYTE* out = ::ApplyPhotoCorrection(Copy(bmp), bmp.size(), region, preset, true, &n);
    return Take(out, n);
}

Bytes ImportBytes(const BYTE* data, std::size_t size)
{
    if (!data || size < 4)
        return {};
    const int type = DetectType(data, size);
    if (type == 0)
        return ReadStoredPicture(data, size);
    if (Le32(data) == PLACEABLE_METAFILE_KEY) {
        PlaceableMetafile wmf;
        if (wmf.Read(data, size) != MetafileError::None)
            return {};
        // The placeable header takes 22 bytes before the metafile proper. Bytes after the metafile
        // are dropped, and the min keeps the copy inside the input if the metafile states a
        // greater length.
        return Bytes(data, data + std::min(size, 22 + wmf.MetafileBytes()));
    }
    if (type == 7) {
        const std::size_t n = CheckEnhancedMetafile(data, size);
        return n ? Bytes(data, data + n) : Bytes();
    }
    // Type 6 is a WMF, and one with the placeable key has already returned above, so a bare WMF is
    // refused here.
    if (type < 0 || type == 6)
        return {};
    Dib dib;
    // The decoder is told how much budget remains, and the cost is charged only after a successful
    // decode. If the charge fails, the decoded picture is dropped.
    if (!LoadImageMemory(data, size, dib, PictureBytesLeft()) ||
        !ChargePictureBytes(PictureCost(dib.Width(), dib.Height())))
        return {};
    return FlattenOverWhite(dib);
}

vx::FileCheck CheckPictureFile(LPCTSTR path)
{
    return vx::CheckReadableFile(path ? vx::NativePath(path) : std::string(), kMaxPictureFileBytes);
}

Bytes ImportFile(LPCTSTR path, bool progress)
{
    // Checked before anything opens it: the decoders' loaders would read a device to its
    // end, and the progress window would wait on a FIFO.
    if (!path || !*path || CheckPictureFile(path) != vx::FileCheck::Ok)
        return {};
    // A BMP file is already the form the object holds: it keeps its depth and palette.
    {
        std::string head;
        if (ReadWholeFile(std::u16string_view(path), head, kMaxPictureFileBytes) &&
            DetectType(reinterpret_cast<const BYTE*>(head.data()), head.size()) == 0)
            return ImportBytes(reinterpret_cast<const BYTE*>(head.data()), head.size());
    }
    // The file's bytes are let go: the job reads what it decodes itself.
    CImageImportJob job(path, progress);
    std::size_t n = 0;
    BYTE* image = job.Load(progress, &n);
    return Take(image, n);
}

Bytes NormalizeClipboard(Bytes bmp)
{
    if (!BmpLength(bmp))
        return {};
    std::size_t n = 0;
    BYTE* plain = NormalizeDib(Copy(bmp), bmp.size(), &n);
    return Take(plain, n);
}

int DetectType(const BYTE* data, std::size_t size)
{
    return DetectImageTypeFromBytes(data, size);
}

CString TypeExtension(int type)
{
    static const char16_t* const names[] = {u"bmp", u"tif", u"ico",  u"gif", u"jpg", u"dib",
                                            u"wmf", u"emf", u"jpeg", u"png", u"tiff"};
    if (type < 0 || type > 10)
        return CString();
    return CString(names[type]);
}

} // namespace vx::pic
