/*
 * Holds a bitmap read from a resource or a file, and the raw bytes of a metafile. Both bitmap
 * loaders decode into a fresh object and hand it to Take, which replaces the old picture and
 * rebuilds the colour count and palette, so a failed load leaves the previous picture intact. The
 * metafile part loads bytes first, then copies them out or reads their header.
 */
#include "vx/frame/dib.h"

#include "vx/base/file.h"
#include "vx/gdi/dib.h"
#include "vx/ui/res.h"

#include <QtGui/QImage>

#include <cstring>

namespace {
// Larger pictures than this are no skin or button face.
constexpr size_t kMaxBmpBytes = 64u << 20;
constexpr size_t kMaxMetafileBytes = 256u << 20;
constexpr UINT kCannotOpen = 602;

// The caller must make sure that at + 4 bytes exist; memcpy allows any alignment.
DWORD ReadDword(const std::string& b, size_t at)
{
    DWORD v = 0;
    std::memcpy(&v, b.data() + at, 4);
    return v;
}
} // namespace

CDib::CDib() = default;
CDib::~CDib() = default;

BOOL CDib::Take(std::unique_ptr<vx::Dib> dib)
{
    // The pointer must not be null, as it is dereferenced at once.
    m_dib = std::move(dib);
    const int bits = m_dib->BitCount();
    // Shifting a 32-bit value by 32 is undefined, hence the cap; 8 bits give 256 colours.
    m_colors = bits >= 32 ? 0xFFFFFFFFu : DWORD(1) << bits;
    BuildPalette();
    return TRUE;
}

void CDib::BuildPalette()
{
    m_palette.clear();
    m_halftone = false;
    if (!m_dib || m_colors == 0)
        return;
    if (m_colors <= 256) {
        for (const RGBQUAD& q : m_dib->Palette())
            m_palette.push_back(RGB(q.rgbRed, q.rgbGreen, q.rgbBlue));
        return;
    }
    // Deep pictures get the screen's halftone palette: a 6x6x6 cube.
    m_halftone = true;
    // Six levels in steps of 51 span 0 to 255, giving 216 entries with blue changing fastest: r=1,
    // g=2, b=3 lands at index 36 + 12 + 3 = 51.
    for (int r = 0; r < 6; ++r)
        for (int g = 0; g < 6; ++g)
            for (int b = 0; b < 6; ++b)
                m_palette.push_back(RGB(r * 51, g * 51, b * 51));
}

BOOL CDib::LoadFromResource(UINT id)
{
    vx::ResourceLibrary* lib = vx::CurrentResourceLibrary();
    const std::vector<BYTE>* bytes = lib ? lib->FindBitmap(id) : nullptr;
    if (!bytes)
        return FALSE;
    auto dib = std::make_unique<vx::Dib>();
    if (dib->ReadBmpFile(bytes->data(), bytes->size(), kMaxBmpBytes) != vx::DibError::None)
        return FALSE;
    // A picture from a resource has no file, so the path of an earlier one must go.
    m_path.Empty();
    return Take(std::move(dib));
}

BOOL CDib::LoadFromFile(const CString& path)
{
    std::string bytes;
    if (!vx::ReadWholeFile(std::u16string_view(path.GetString()), bytes, kMaxBmpBytes))
        return FALSE;
    if (bytes.size() < 14 || bytes[0] != 'B' || bytes[1] != 'M')
        return FALSE;
    auto dib = std::make_unique<vx::Dib>();
    if (dib->ReadBmpFile(bytes.data(), bytes.size(), kMaxBmpBytes) != vx::DibError::None)
        return FALSE;
    m_path = path;
    return Take(std::move(dib));
}

void CDib::Free()
{
    m_dib.reset();
    m_colors = 0;
    m_palette.clear();
    m_halftone = false;
    m_path.Empty();
}

bool CDib::IsNull() const { return !m_dib || m_dib->IsNull(); }
int CDib::Width() const { return m_dib ? m_dib->Width() : 0; }
// A DIB stored top-down has a negative height.
int CDib::Height() const { return m_dib ? std::abs(m_dib->Height()) : 0; }
int CDib::BitCount() const { return m_dib ? m_dib->BitCount() : 0; }

QImage CDib::ToImage() const { return IsNull() ? QImage() : m_dib->ToImage(); }

QImage CDib::ToImage(int width, int height) const
{
    const QImage image = ToImage();
    return image.isNull() ? image : image.scaled(width, height, Qt::IgnoreAspectRatio, Qt::FastTransformation);
}

// ---- metafile file data --------------------------------------------------------------------

bool MetafileFileData::Load(const CString& path)
{
    data.clear();
    read = vx::ReadWholeFile(std::u16string_view(path.GetString()), data, kMaxMetafileBytes);
    if (!read)
        data.clear();
    return read;
}

void MetafileFileData::FreeConvBuffer()
{
    data.clear();
    // Clearing alone usually keeps the capacity, which can be large here.
    data.shrink_to_fit();
    read = false;
}

bool MetafileFileData::IsEnhancedMetafile(const std::string& bytes)
{
    // An enhanced metafile starts with its header record, whose type is 1.
    return bytes.size() >= 4 && ReadDword(bytes, 0) == 1;
}

// An empty result has two meanings: message 602 if nothing was read, message 0 if the bytes are no
// enhanced metafile.
std::string MetafileFileData::Copy(UINT* message) const
{
    if (message)
        *message = 0;
    if (!read) {
        if (message)
            *message = kCannotOpen;
        return {};
    }
    if (data.empty() || !IsEnhancedMetafile(data))
        return {};
    return data;
}

bool MetafileFileData::Frame(const std::string& bytes, RECT& frame)
{
    // The frame rectangle fills bytes 24 to 39 of the header, in hundredths of a millimetre; the
    // record type is not checked here.
    if (bytes.size() < 40)
        return false;
    frame.left = LONG(ReadDword(bytes, 24));
    frame.top = LONG(ReadDword(bytes, 28));
    frame.right = LONG(ReadDword(bytes, 32));
    frame.bottom = LONG(ReadDword(bytes, 36));
    return true;
}
