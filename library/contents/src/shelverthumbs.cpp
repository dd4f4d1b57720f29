// The library document's pictures: a file's thumbnail, scaling and fitting on the window
// colour, and BMP file images in memory.
#include "vx/contents/shelverdoc.h"

#include "vx/base/fsutil.h"
#include "vx/data/libraryschema.h"
#include "vx/data/variant.h"
#include "vx/gdi/dib.h"
#include "vx/gdi/gdiobj.h"
#include "vx/ui/imagelist.h"
#include "vx/ui/mirror.h"
#include "vx/gdi/thumbnail.h"

#include <QtGui/QImage>
#include <QtGui/QPainter>

#include <sys/stat.h>

namespace vx::contents {

namespace {
constexpr QRgb kWindowColour = 0xFFFFFFFF;
constexpr UINT kIdbNoFile = 128;
// About 43 seconds: a file written within it of its thumbnail keeps the thumbnail.
constexpr double kThumbnailSlack = 0.0005;
}

namespace {
// The current record's file's last write as a date; false when the file is not there.
bool FileWrittenDate(vx::contents::CContentCtl& c, CString* path, DATE* written)
{
    using vx::data::Variant;
    Variant value;
    c.GetFieldValue(vx::data::kContentsFilePath, value);
    if (value.vt() != VT_BSTR)
        return false;
    *path = CString(value.AsString());
    struct stat st {};
    if (::stat(vx::NativePath(value.AsString()).c_str(), &st) != 0)
        return false;
    *written = DATE(COleDateTime(FileTimeFromUnix(st.st_mtim.tv_sec, st.st_mtim.tv_nsec)));
    return true;
}
} // namespace

int CShelverDoc::ReadStoredThumbnail(QImage* bitmap, bool* stale)
{
    using vx::data::Variant;
    CContentCtl& c = m_contents;
    *stale = false;
    if (!c.IsConnected() || !c.IsRecordsetOpen())
        return 0;
    Variant path;
    c.GetFieldValue(vx::data::kContentsFilePath, path);
    if (path.vt() != VT_BSTR) {
        CBitmap resource;
        if (vx::LoadBitmapResource(resource, kIdbNoFile))
            vx::FitImageToSquare(resource.ToImage(), vx::kThumbnailSide, bitmap);
        return 1;
    }
    CString file;
    DATE written = 0;
    if (!FileWrittenDate(c, &file, &written))
        return 2;
    Variant stamp;
    c.GetFieldValue(vx::data::kContentsThumbnailTime, stamp);
    const double made = stamp.vt() == VT_DATE ? stamp.AsDouble() : 0.0;
    *stale = written > made + kThumbnailSlack;
    std::vector<BYTE> stored;
    if (c.GetFieldBytes(vx::data::kContentsBitmap, stored) && stored.size() > 2 && stored[0] == 'B' && stored[1] == 'M' &&
        DibToBitmap(stored.data(), int(stored.size()), bitmap))
        return 1;
    return 2;
}

bool CShelverDoc::StoreThumbnail(const QImage& picture, QImage* square)
{
    using vx::data::Variant;
    CContentCtl& c = m_contents;
    CString file;
    DATE written = 0;
    if (!c.IsConnected() || !c.IsRecordsetOpen() || !FileWrittenDate(c, &file, &written) ||
        !vx::FitImageToSquare(picture, vx::kThumbnailSide, square))
        return false;
    const std::vector<BYTE> bmp = vx::Dib::FromImage(*square, 24).ToBmpFile();
    Variant when = Variant::Date(written);
    return c.SetFieldBytes(vx::data::kContentsBitmap, bmp.data(), bmp.size()) &&
           c.SetFieldValue(vx::data::kContentsThumbnailTime, when) && c.Update();
}

int CShelverDoc::LoadThumbnail(QImage* bitmap)
{
    bool stale = false;
    QImage stored;
    const int answer = ReadStoredThumbnail(&stored, &stale);
    if (answer == 0)
        return 0;
    CString path = m_contents.GetFieldText(vx::data::kContentsFilePath);
    if (stale) {
        QImage picture, square;
        if (GetThumbnail(path, vx::kThumbnailSide, &picture)) {
            // Shown even when it could not be stored.
            StoreThumbnail(picture, &square);
            if (!square.isNull()) {
                *bitmap = square;
                return 1;
            }
        }
    }
    if (answer == 1)
        *bitmap = stored;
    return answer;
}

int CShelverDoc::GetPictureThumbnail(const CString& filePath, int size, QImage* out)
{
    QImage picture;
    if (!LoadImageFileBitmap(filePath, &picture))
        return -1;
    if (size == vx::kThumbnailSide) {
        *out = picture;
        return 1;
    }
    return ScaleBitmapPercent(picture, size * 100 / vx::kThumbnailSide, out) ? 1 : 0;
}

bool CShelverDoc::GetThumbnail(const CString& filePath, int size, QImage* out)
{
    if (const int picture = GetPictureThumbnail(filePath, size, out); picture >= 0)
        return picture == 1;
    IEditorLink* editor = GetShelverLinks().editor;
    std::vector<BYTE> bmp;
    if (!editor || !editor->MakeThumbnail(filePath, size, bmp) || bmp.empty())
        return false;
    return DibToBitmap(bmp.data(), int(bmp.size()), out);
}

bool CShelverDoc::ScaleBitmapPercent(const QImage& source, int percent, QImage* out)
{
    const int w = source.width() * percent / 100;
    const int h = source.height() * percent / 100;
    QImage scaled(w > 0 ? w : 0, h > 0 ? h : 0, QImage::Format_RGB32);
    scaled.fill(kWindowColour);
    const bool drawn = source.width() > 0 && source.height() > 0 && w > 0 && h > 0;
    if (drawn) {
        QPainter painter(&scaled);
        painter.drawImage(QRect(0, 0, w, h), source);
    }
    *out = scaled;
    return drawn;
}

bool CShelverDoc::FitBitmapToSquare(const QImage& source, int side, QImage* out)
{
    return vx::FitImageToSquare(source, side, out);
}

bool CShelverDoc::DibToBitmap(const BYTE* block, int length, QImage* out)
{
    if (!block || length <= 0)
        return false;
    vx::Dib dib;
    if (dib.ReadBmpFile(block, std::size_t(length)) != vx::DibError::None)
        return false;
    *out = dib.ToImage();
    return !out->isNull();
}

std::vector<BYTE> BitmapToDibFile(const CBitmap& bitmap)
{
    BITMAP bm{};
    if (!bitmap.GetBitmap(&bm) || bm.bmWidth <= 0 || bm.bmHeight <= 0)
        return {};
    const QImage image = bitmap.ToImage();
    if (image.isNull())
        return {};
    vx::Dib dib = vx::Dib::FromImage(image, bm.bmPlanes == 1 && bm.bmBitsPixel == 1 ? 1 : 24);
    const CSize dimension = bitmap.GetBitmapDimension();
    if (dimension.cx > 0 && dimension.cy > 0)
        dib.SetResolution(LONG(std::int64_t(bm.bmWidth) * 10000 / dimension.cx),
                          LONG(std::int64_t(bm.bmHeight) * 10000 / dimension.cy));
    return dib.ToBmpFile();
}

int CShelverDoc::AddImageWithBlankMask(CImageList& list, CBitmap* bitmap)
{
    static const std::vector<BYTE> blank(vx::kThumbnailSide * vx::kThumbnailSide / 8, 0);
    CBitmap mask;
    mask.CreateBitmap(vx::kThumbnailSide, vx::kThumbnailSide, 1, 1, blank.data());
    const int index = list.Add(bitmap, &mask);
    mask.DeleteObject();
    return index;
}

bool CShelverDoc::MirrorBitmap(CDC* dc, CBitmap& out, const CBitmap& source) { return ::MirrorBitmap(dc, out, source); }

int CShelverDoc::MirrorIcon(CDC* dc, HICON& out, HICON icon) { return ::MirrorIcon(dc, out, icon) ? 1 : 0; }

int CShelverDoc::MakeMirroredImageList(CDC* dc, CImageList& out, const CImageList& list)
{
    return ::MirrorImageList(dc, out, list);
}

} // namespace vx::contents
