/*
 * Turns picture files into bytes a picture object can hold: rasters become 24-bit BMP file images,
 * while metafiles stay metafiles. A type is first detected from the bytes and confirmed by a
 * header or metafile check, and that type then picks the loading path. CImageImportJob ties this
 * together: Load sets the job's mode and type, LoadByType reads the file again and converts it,
 * and errors and progress go back through the job. Buffers are handed out as plain arrays that the
 * caller frees with delete[], and a null pointer means failure.
 */
#include "vx/objects/imgimport.h"

#include "dibutil_layout.h"
#include "vx/document/filehelpers.h"
#include "vx/document/pictobj.h"
#include "vx/gdi/dib.h"
#include "vx/gdi/metafile.h"
#include "vx/objects/dibutil.h"
#include "vx/objects/emfdraw.h"
#include "vx/ui/app.h"
#include "vx/ui/commctl.h"
#include "vx/ui/cursor.h"
#include "vx/ui/res.h"

#include <QtCore/QBuffer>
#include <QtCore/QByteArray>
#include <QtGui/QImage>
#include <QtGui/QImageReader>
#include <QtGui/QPainter>

#include <algorithm>
#include <cmath>
#include <cstdint>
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

// Looks at the header only and decodes no pixels, so a picture cut off after its header can pass
// here and still fail in DecodeRasterToBmp.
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

// A 24-bit BMP file image of an RGB32 picture, written in one buffer of its final size: no
// row copy of the whole picture is made on the way.
BYTE* FlatToBmpFile(const QImage& flat, LONG xPelsPerMetre, LONG yPelsPerMetre, std::size_t* size)
{
    const int w = flat.width(), h = flat.height();
    // The product is taken in 64 bits, as two large int sides could overflow before the limit is
    // compared.
    if (w <= 0 || h <= 0 || std::uint64_t(w) * std::uint64_t(h) > vx::kMaxDibPixels)
        return nullptr;
    const std::size_t stride = std::size_t(vx::DibRowBytes(std::uint64_t(w), 24));
    const std::size_t head = sizeof(BITMAPFILEHEADER) + sizeof(BITMAPINFOHEADER);
    // For a 3 by 2 picture a row has 9 colour bytes padded to 12, so the total is 54 + 2 * 12 = 78
    // bytes.
    const std::size_t total = head + stride * std::size_t(h);
    BYTE* out = new (std::nothrow) BYTE[total];
    if (!out)
        return nullptr;
    BITMAPFILEHEADER fh;
    fh.bfSize = DWORD(total);
    fh.bfOffBits = DWORD(head);
    BITMAPINFOHEADER ih;
    ih.biWidth = w;
    // A positive height marks the rows as stored bottom-up, which the row loop below must match.
    ih.biHeight = h;
    ih.biBitCount = 24;
    ih.biSizeImage = DWORD(stride * std::size_t(h));
    ih.biXPelsPerMeter = xPelsPerMetre;
    ih.biYPelsPerMeter = yPelsPerMetre;
    std::memcpy(out, &fh, sizeof fh);
    std::memcpy(out + sizeof fh, &ih, sizeof ih);
    for (int y = 0; y < h; ++y) {
        // Bottom row first.
        BYTE* row = out + head + std::size_t(h - 1 - y) * stride;
        const QRgb* src = reinterpret_cast<const QRgb*>(flat.constScanLine(y));
        for (int x = 0; x < w; ++x) {
            // BMP keeps the three colour bytes in the order blue, green, red.
            row[x * 3] = BYTE(qBlue(src[x]));
            row[x * 3 + 1] = BYTE(qGreen(src[x]));
            row[x * 3 + 2] = BYTE(qRed(src[x]));
        }
        // The buffer comes uninitialised from new, so the padding is cleared to keep stray memory
        // out of the file image. At a width of 5 this is one byte, after 15 colour bytes.
        std::fill(row + std::size_t(w) * 3, row + stride, BYTE(0));
    }
    if (size)
        *size = total;
    return out;
}

// The size is written only when the copy succeeds; on failure the caller's value is left alone.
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
    // Indexed directly by the type number, so the order of the entries is tied to the detector's
    // constants. A new entry also needs the upper bound below raised.
    static const char16_t* const kExt[] = {u"bmp", u"tif", u"ico", u"gif", u"jpg", u"dib",
                                          u"wmf", u"emf", u"jpeg", u"png", u"tiff"};
    return type >= 0 && type <= 10 ? kExt[type] : u"";
}

// The detector's answer is only a first guess: rasters with a reader format must also have a
// usable header, and an enhanced metafile must pass its own check. Other kinds keep the detector's
// answer. A refused picture yields -1 and an empty extension.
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

// A file that can't be read gives -1, the same answer as an unknown type. The name's extension
// plays no part.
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
    // Tested on the header's size, before the decoder allocates the pixels. If the header gives no
    // size, the same limit is applied to the decoded picture in FlatToBmpFile.
    if (s.isValid() && std::uint64_t(s.width()) * std::uint64_t(s.height()) > vx::kMaxDibPixels)
        return nullptr;
    QImage image;
    if (!reader.read(&image) || image.isNull())
        return nullptr;
    // The file's resolution in whole dots per inch, as pixels per metre.
    auto perMetre = [](int dotsPerMetre) {
        // Rounding to whole dots per inch first removes the drift of metric files: 3780 per metre
        // is 96.012, becomes 96, and goes back as 3779.53, rounded to 3780.
        const double dpi = std::round(dotsPerMetre * 0.0254);
        return LONG(std::lround(dpi * 10000.0 / 254.0));
    };
    // Read before the flattening below, because the new flat image doesn't take over the
    // resolution of the decoded one.
    const LONG xPels = perMetre(image.dotsPerMeterX()), yPels = perMetre(image.dotsPerMeterY());
    // Drawn over opaque white, as a picture with transparency shows on a label; an opaque
    // 32-bit decode (a JPEG's) would come out the same, so it is not copied. The decoded
    // picture is let go as soon as its flat form is made.
    if (image.format() != QImage::Format_RGB32) {
        QImage flat(image.size(), QImage::Format_RGB32);
        flat.fill(Qt::white);
        {
            // The inner scope ends the painter before the image it paints on is moved away.
            QPainter p(&flat);
            p.drawImage(0, 0, image);
        }
        image = std::move(flat);
    }
    return FlatToBmpFile(image, xPels, yPels, outSize);
}

IMPLEMENT_DYNAMIC(CImageExchangingProgress, CDialog)

CImageExchangingProgress::CImageExchangingProgress(CWnd* parent) : CDialog(vx::kImageProgressTemplate, parent)
{
}

BOOL CImageExchangingProgress::OnInitDialog()
{
    CDialog::OnInitDialog();
    CWnd* over = m_pParentWnd ? m_pParentWnd : AfxGetMainWnd();
    if (over && over != this && over->GetSafeHwnd()) {
        RECT outer{}, own{};
        over->GetWindowRect(&outer);
        GetWindowRect(&own);
        const int w = own.right - own.left, h = own.bottom - own.top;
        // Centres the dialog over the other window: with that one from 100 to 900 and a dialog 300
        // wide, the left edge is 100 + (800 - 300) / 2 = 350.
        MoveWindow(outer.left + (outer.right - outer.left - w) / 2, outer.top + (outer.bottom - outer.top - h) / 2, w,
                   h, FALSE);
    }
    return TRUE;
}

void CImageExchangingProgress::SetProgress(int percent)
{
    // Stored even when there is no window yet, so the value can be set at any time.
    m_percent = percent;
    if (!GetSafeHwnd())
        return;
    if (auto* bar = dynamic_cast<CProgressCtrl*>(GetDlgItem(vx::kImageProgressBar))) {
        bar->SetRange(0, 100);
        bar->SetPos(percent);
        // Painted at once, since the decoding that follows doesn't return to the message loop.
        bar->UpdateWindow();
    }
}

namespace {

// The file's name after its last folder separator.
CString FileNamePart(const CString& path)
{
    // ReverseFind gives -1 when nothing is found, so the larger result is the last separator of
    // either kind. In "C:\a/b.png" that is index 4, leaving "b.png".
    const int slash = std::max(path.ReverseFind(u'/'), path.ReverseFind(u'\\'));
    return slash < 0 ? path : path.Mid(slash + 1);
}

BYTE* LoadByType(CImageImportJob& job, std::size_t* size)
{
    if (!PathExists(job.m_path))
        return nullptr;
    switch (job.m_type) {
    case VX_IMAGE_WMF: {
        CMetafileLoader loader(job.m_path, &job);
        DWORD n = 0;
        BYTE* copy = loader.GetPlaceableCopy(&n);
        if (copy && size)
            *size = n;
        return copy;
    }
    case VX_IMAGE_EMF: {
        CMetafileLoader loader(job.m_path, &job);
        if (!loader.GetData()) {
            job.ShowError(IDS_VX_IMAGE_CANNOT_OPEN);
            return nullptr;
        }
        // The check returns the length to copy, so bytes of the file beyond it are dropped.
        const std::size_t n = vx::CheckEnhancedMetafile(loader.GetData(), loader.GetSize());
        if (!n)
            return nullptr;
        BYTE* copy = CopyOut(loader.GetData(), n, size);
        if (!copy)
            job.ShowError(IDS_VX_LOW_MEMORY);
        else
            job.SetProgress(100);
        return copy;
    }
    case -1:
        return nullptr;
    default: {
        if (job.m_type > VX_IMAGE_TIFF_LONG)
            return nullptr;
        DWORD n = 0;
        std::unique_ptr<BYTE[]> data(CFileLoader(job.m_path).ReadAll(&n));
        if (!data)
            return nullptr;
        // The decoder reports no steps of its own: the bar shows the start and the end.
        job.SetProgress(0);
        BYTE* bmp = DecodeRasterToBmp(data.get(), n, size);
        if (bmp)
            job.SetProgress(100);
        return bmp;
    }
    }
}

} // namespace

CImageImportJob::CImageImportJob(LPCTSTR path, bool interactive) : m_path(path ? path : u""), m_interactive(interactive)
{
}

CImageImportJob::~CImageImportJob() = default;

// Errors are silent unless the job is interactive; Load sets that flag before anything can fail.
void CImageImportJob::ShowError(UINT stringId)
{
    if (m_interactive)
        CImageJobSink::ShowError(stringId);
}

// The base class hears of progress for every type, but the window and the attached progress object
// only for JPEGs.
void CImageImportJob::SetProgress(int percent)
{
    CImageJobSink::SetProgress(percent);
    if (m_type != VX_IMAGE_JPEG && m_type != VX_IMAGE_JPEG_LONG)
        return;
    m_progressWnd.SetProgress(percent);
    if (m_progress)
        m_progress->SetProgress(percent);
}

BYTE* CImageImportJob::Load(bool interactive, std::size_t* size)
{
    m_interactive = interactive;
    m_type = GetImageFileType(m_path);
    if (!interactive || (m_type != VX_IMAGE_JPEG && m_type != VX_IMAGE_JPEG_LONG))
        return LoadByType(*this, size);
    // A JPEG may take a while: the wait cursor and the progress window while it is decoded.
    CWaitCursor wait;
    // If the window can't be created the picture is still loaded; SetProgress then finds no handle
    // and skips the bar.
    if (m_progressWnd.Create(vx::kImageProgressTemplate, AfxGetMainWnd())) {
        m_progressWnd.SetDlgItemText(vx::kImageProgressWhat, vx::LoadStringOrEmpty(vx::kImageProgressString));
        m_progressWnd.SetDlgItemText(vx::kImageProgressFile, FileNamePart(m_path));
        m_progressWnd.ShowWindow(SW_SHOW);
        m_progressWnd.UpdateWindow();
    }
    BYTE* result = LoadByType(*this, size);
    if (m_progressWnd.GetSafeHwnd())
        m_progressWnd.DestroyWindow();
    return result;
}

// Takes ownership of the buffer: it is either freed here or handed back as the result, so the
// caller must not use the old pointer afterwards. Plain pictures of other depths than 16 and 32
// come back in the same buffer.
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
    // Compressed data and 16-bit pixels are rewritten as 24-bit, into a new buffer.
    if (l.compression != BI_RGB || l.bits == 16) {
        BYTE* wide = ConvertBmpTo24Bit(bmp, size, outSize);
        delete[] bmp;
        return wide;
    }
    if (outSize)
        *outSize = size;
    return bmp;
}
