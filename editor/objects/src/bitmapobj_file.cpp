// The picture in the lbx package (an element tree and a member file), the lbl archive (the
// picture packed in the ZLCWSF01 container), the tdx template and the oldest label files.
#include "vx/objects/bitmapobj.h"

#include "bitmapproc.h"
#include "vx/base/file.h"
#include "vx/base/fsutil.h"
#include "vx/document/dibhelp.h"
#include "vx/document/filehelpers.h"
#include "vx/document/labelpicture.h"
#include "vx/document/layoutpage.h"
#include "vx/document/lbxcodec.h"
#include "vx/document/libreg.h"
#include "vx/document/picturebudget.h"
#include "vx/document/tdxexport.h"
#include "vx/document/tdxpicture.h"
#include "vx/document/vxdoc.h"
#include "vx/document/vxhelpers.h"
#include "vx/object/archive.h"
#include "vx/objects/grpobj.h"

#include <dlfcn.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>

// Moves one picture object, its settings and its bytes between memory and the saved forms. The
// loaders share two buffers: m_sourceBytes holds bytes kept for saving again, m_image the picture
// as imported. A JPEG loaded from the archive or the package stays unturned in m_sourceBytes, and
// m_image is decoded from it and then turned by m_angle. Serialize writes its fields by position,
// so its storing and loading halves must change together; WriteXml and ReadXml pair up by
// attribute name instead. The tdx path only writes, and it prefers a fresh rendering of the object
// to the held picture.
const char16_t* const kVxTrimShapes = u"RECTANGLE,ELLIPSE,ZIGZAGGED,SCALLOPED,BANNER,EXPLOSION,STAR,HEART";
// The keywords follow the command ids in order, so the monochrome effect is written
// "GLAYSCALE": files of every version read it back the same way.
const char16_t* const kVxImageEffects = u"NONE,GLAYSCALE,MONO,INVERT,SEPIA,WATERMARK,PHOTO";
// A keyword's place in these lists is the number kept in m_mono, so a new one can only go at the
// end. Counting from zero, ReadXml falls back to DITHER here and to MESH in the list below.
const char16_t* const kVxMonoKinds = u"DITHER,ERRORDIFFUSION,EDGE,BINARY";
const char16_t* const kVxDitherKinds = u"STANDARD,MESH,SWIRL";

namespace {

// More picture bytes than any label holds means a damaged record.
constexpr DWORD kMaxPictureRecordBytes = 256u * 1024 * 1024;
// The value vx::pic::DetectType gives for a JPEG. Both loaders and the archive writer branch on
// it, because a JPEG is kept in its original bytes.
constexpr int kJpeg = 4;
constexpr UINT kTdxImageOptions = 0x24;

// The compressed-buffer library of the program folder, loaded once.
struct PictureCompression {
    // Both calls return 1 on success and hand back a buffer of the library's own through the third
    // argument. That buffer has to go back through release, not delete.
    int (*compress)(const void*, unsigned, void**, int*) = nullptr;
    int (*uncompress)(const void*, unsigned, void**, int*) = nullptr;
    void (*release)(void*) = nullptr;
    PictureCompression()
    {
        // The handle is never closed, so the function pointers stay valid for as long as the
        // program runs.
        const std::string path = vx::ProgramFolder() + "/libVxImageIn.so";
        if (void* h = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL)) {
            compress = reinterpret_cast<decltype(compress)>(dlsym(h, "ZlibCompress"));
            uncompress = reinterpret_cast<decltype(uncompress)>(dlsym(h, "ZlibUnCompress"));
            release = reinterpret_cast<decltype(release)>(dlsym(h, "ImgImportFree"));
            // The three functions are used together, so one missing symbol disables them all. Pack
            // and Unpack therefore need to test only their own pointer before they also call
            // release.
            if (!compress || !uncompress || !release)
                compress = uncompress = nullptr;
        }
    }
};

const PictureCompression& Compression()
{
    // A local static is built on the first call, so the library is not loaded until a picture is
    // packed or unpacked. A failed load is remembered too and is not tried again.
    static const PictureCompression lib;
    return lib;
}

bool IsContainer(const std::vector<BYTE>& b)
{
    // The size test comes first so that memcmp never reads past a buffer shorter than the
    // eight-byte mark.
    return b.size() >= 8 && std::memcmp(b.data(), "ZLCWSF01", 8) == 0;
}

// The container of the bytes. Without the library the plain bytes are stored: readers take
// bytes without the container's mark as they are, so the picture is not lost.
std::vector<BYTE> Pack(const std::vector<BYTE>& bytes)
{
    const PictureCompression& lib = Compression();
    if (bytes.empty())
        return {};
    if (!lib.compress)
        return bytes;
    void* out = nullptr;
    int outSize = 0;
    std::vector<BYTE> packed;
    if (lib.compress(bytes.data(), unsigned(bytes.size()), &out, &outSize) == 1 && out && outSize > 0)
        packed.assign(static_cast<BYTE*>(out), static_cast<BYTE*>(out) + outSize);
    // The buffer is released whatever the return code was, since a call can fail after it has set
    // the pointer. The bytes were copied out above, so nothing refers to it any more.
    if (out)
        lib.release(out);
    return packed;
}

// Empty when the container does not expand.
std::vector<BYTE> Unpack(const std::vector<BYTE>& stored)
{
    const PictureCompression& lib = Compression();
    // Without the library a packed picture cannot be expanded, and the caller sees the same empty
    // result as for a damaged one.
    if (!lib.uncompress)
        return {};
    void* out = nullptr;
    int outSize = 0;
    std::vector<BYTE> bytes;
    if (lib.uncompress(stored.data(), unsigned(stored.size()), &out, &outSize) == 1 && out && outSize > 0)
        bytes.assign(static_cast<BYTE*>(out), static_cast<BYTE*>(out) + outSize);
    if (out)
        lib.release(out);
    return bytes;
}

void WriteRect(CArchive& ar, const RECT& r)
{
    // Each side is cast to 32 bits, which keeps a rectangle at 16 bytes in the archive however
    // wide the RECT fields are. ReadRect takes the sides back in the same order.
    ar << std::int32_t(r.left) << std::int32_t(r.top) << std::int32_t(r.right) << std::int32_t(r.bottom);
}

RECT ReadRect(CArchive& ar)
{
    std::int32_t v[4] = {};
    for (std::int32_t& x : v)
        ar >> x;
    return RECT{v[0], v[1], v[2], v[3]};
}

// The template argument decides how many bytes are taken from the archive, so it must match the
// type Serialize used when storing that field. A wrong one shifts everything read after it.
template <typename T> T Read(CArchive& ar)
{
    T v{};
    ar >> v;
    return v;
}

// A picture as it is held once read: a BMP normalised and charged to the label's picture
// budget, a metafile as it is.
std::vector<BYTE> HeldPicture(const std::vector<BYTE>& bytes)
{
    if (CBitmapObj::GetImageDataType(bytes.data(), bytes.size()) == VX_PICTURE_BITMAP)
        return vx::ReadStoredPicture(bytes.data(), bytes.size());
    return bytes;
}

// Turns the image in place by an angle in degrees. An empty image and any multiple of 360 count as
// success with nothing to do; on failure the image is left as it was and the caller decides
// whether to drop it.
bool TurnFromZero(std::vector<BYTE>& image, int angle)
{
    if (image.empty() || angle % 360 == 0)
        return true;
    // The turn works on a heap copy that is freed here only when it fails. On success
    // RotateDibBy90 is taken to have used up the copy, and only its result is freed.
    BYTE* copy = new BYTE[image.size()];
    std::memcpy(copy, image.data(), image.size());
    std::size_t size = 0;
    // Turned by (first - second) quarter turns, the sense the frame turns in.
    BYTE* turned = RotateDibBy90(copy, image.size(), angle, 0, &size);
    if (!turned) {
        delete[] copy;
        return false;
    }
    image.assign(turned, turned + size);
    delete[] turned;
    return true;
}

CString RectText(const RECT& r)
{
    char text[64];
    std::snprintf(text, sizeof text, "%ld,%ld,%ld,%ld", long(r.left), long(r.top), long(r.right), long(r.bottom));
    return CString(text);
}

} // namespace

// ---- lbl --------------------------------------------------------------------------------

void CBitmapObj::Serialize(CArchive& ar)
{
    // In MFC the schema number can be fetched only once per object, because fetching resets it. It
    // is put back below so that the base class can still ask for it.
    const UINT schema = ar.IsLoading() ? ar.GetObjectSchema() : 0;
    if (ar.IsLoading())
        ar.SetObjectSchema(schema);
    CImageObj::Serialize(ar);
    if (ar.IsStoring()) {
        // The fields go out in exactly the order the loading half reads them. The first word and
        // the one between the two rectangles are skipped on loading, but they must stay because
        // they hold the later fields in place.
        ar << WORD(1) << DWORD(m_transparentColor) << WORD(m_trimming) << DWORD(m_trimShape) << WORD(1);
        WriteRect(ar, m_orgRect);
        ar << WORD(0);
        WriteRect(ar, m_trimRect);
        // A JPEG is stored in its original, unturned bytes and decoded again on loading, so saving
        // does not compress it a second time. Any other picture is stored from m_image.
        const bool jpeg = vx::pic::DetectType(m_sourceBytes.data(), m_sourceBytes.size()) == kJpeg;
        const std::vector<BYTE> packed = Pack(jpeg ? m_sourceBytes : m_image);
        ar << DWORD(packed.size());
        if (!packed.empty())
            ar.Write(packed.data(), UINT(packed.size()));
        // Bit 0 carries the transparency flag and bits 4 to 7 the photo index. A transparent
        // picture with index 4 gives 1 | (4 << 4) = 65, and loading takes 65 >> 4 = 4 and 65 & 1 =
        // 1 back out. Only indexes 0 to 15 survive the trip.
        ar << DWORD((m_transparent ? 1u : 0u) | (DWORD(m_photoIndex) << 4)) << DWORD(m_effect) << DWORD(m_brightness)
           << DWORD(m_contrast) << WORD(m_firstMerge);
        // The settings are written as raw memory, so the size and field order of the structure are
        // part of the file format. TakeLegacyImage copies into the same layout.
        ar.Write(&m_mono, sizeof m_mono);
        return;
    }
    // An older picture record has no image record of ours after it.
    if (schema != VX_SCHEMA_PICTURE_KINDS)
        return;
    Read<WORD>(ar);
    m_transparentColor = Read<DWORD>(ar);
    m_trimming = Read<WORD>(ar);
    m_trimShape = int(Read<DWORD>(ar));
    // Records stored by this code hold 1 here, so the pen style is left alone for them. The brush
    // style is set in either case.
    if (Read<WORD>(ar) == 0)
        m_logPen.lopnStyle = 5;
    m_logBrush.lbStyle = 1;
    m_orgRect = ReadRect(ar);
    Read<WORD>(ar);
    m_trimRect = ReadRect(ar);
    const DWORD n = Read<DWORD>(ar);
    // The count comes from the file, so it is checked before any memory is reserved for it. The
    // exception ends the whole load.
    if (n > kMaxPictureRecordBytes)
        AfxThrowArchiveException(CArchiveException::badIndex, ar.m_strFileName.GetString());
    // Read in chunks: a damaged count costs no more memory than the file really holds.
    std::vector<BYTE> stored;
    for (DWORD got = 0; got < n;) {
        // Each round takes at most 65536 bytes: a count of 150000 is read as 65536, 65536 and
        // 18928. A short read throws, so the loop cannot spin at the end of the file.
        const DWORD chunk = std::min<DWORD>(n - got, 1u << 16);
        stored.resize(got + chunk);
        if (ar.Read(stored.data() + got, chunk) != chunk)
            AfxThrowArchiveException(CArchiveException::endOfFile, ar.m_strFileName.GetString());
        got += chunk;
    }
    // Reached only after the whole record has been read, so a truncated file throws before the
    // pictures already held are touched.
    FreeImages();
    if (IsContainer(stored)) {
        const std::vector<BYTE> bytes = Unpack(stored);
        int kind = vx::pic::DetectType(bytes.data(), bytes.size());
        // When the type of the unpacked bytes is not recognised, the file the picture came from is
        // asked instead, if it can still be read. Only its type is used; its data is discarded and
        // the picture remains the stored one.
        if (kind < 0 && !bytes.empty() && !m_originalName.IsEmpty()) {
            DWORD size = 0;
            if (BYTE* file = CFileLoader(m_originalName).ReadAll(&size)) {
                kind = vx::pic::DetectType(file, size);
                delete[] file;
            }
        }
        if (kind == kJpeg) {
            // Only the source is set here. The JPEG test further down decodes it and turns the
            // result.
            m_sourceBytes = bytes;
        } else if (!bytes.empty()) {
            // The stored picture is already turned.
            m_image = HeldPicture(bytes);
            m_sourceBytes = m_image;
            m_angle = 0;
        }
    } else if (!stored.empty()) {
        m_image = HeldPicture(stored);
    }
    if (vx::pic::DetectType(m_sourceBytes.data(), m_sourceBytes.size()) == kJpeg) {
        m_image = vx::pic::ImportBytes(m_sourceBytes.data(), m_sourceBytes.size());
        // A JPEG that cannot be decoded or turned leaves no image, but m_sourceBytes is kept, so
        // the next save still writes the original picture.
        if (m_image.empty() || !TurnFromZero(m_image, m_angle))
            m_image.clear();
    }
    const DWORD flags = Read<DWORD>(ar);
    m_photoIndex = int((flags >> 4) & 15);
    m_transparent = int(flags & 1);
    m_effect = int(Read<DWORD>(ar));
    m_brightness = int(Read<DWORD>(ar));
    m_contrast = int(Read<DWORD>(ar));
    m_firstMerge = Read<WORD>(ar);
    if (ar.Read(&m_mono, sizeof m_mono) != sizeof m_mono)
        AfxThrowArchiveException(CArchiveException::endOfFile, ar.m_strFileName.GetString());
    FreeEffectImage();
}

// ---- lbx --------------------------------------------------------------------------------

BOOL CBitmapObj::XmlExchange(CLbxFile* file, vx::XmlElement element, BOOL storing)
{
    if (!file || !element)
        return FALSE;
    // The base class reads or writes its part first, and its failure ends the exchange before any
    // picture element is touched.
    if (!CVxObj::XmlExchange(file, element, storing))
        return FALSE;
    return storing ? WriteXml(file, element) : ReadXml(file, element);
}

BOOL CBitmapObj::WriteXml(CLbxFile* file, vx::XmlElement element)
{
    vx::XmlElement style = file->CreateChildElement(u"image:imageStyle", element);
    if (!style)
        return TRUE;
    CImageObj::XmlExchange(file, style, TRUE);
    if (vx::XmlElement e = file->CreateChildElement(u"image:transparent", style)) {
        XmlSetAttrBool(u"flag", m_transparent != 0, e);
        XmlSetAttrColor(u"color", m_transparentColor, e);
    }
    if (vx::XmlElement e = file->CreateChildElement(u"image:trimming", style)) {
        XmlSetAttrBool(u"flag", m_trimming != 0, e);
        XmlSetAttrEnum(u"shape", m_trimShape, kVxTrimShapes, e);
        // Rectangles are written as a corner and a size, not as four sides. ReadXml adds the size
        // to the corner again, so it has to read left and top before right and bottom.
        XmlSetAttrString(u"trimOrgX", XmlFormatLength(m_trimRect.left), e);
        XmlSetAttrString(u"trimOrgY", XmlFormatLength(m_trimRect.top), e);
        XmlSetAttrString(u"trimOrgWidth", XmlFormatLength(m_trimRect.right - m_trimRect.left), e);
        XmlSetAttrString(u"trimOrgHeight", XmlFormatLength(m_trimRect.bottom - m_trimRect.top), e);
    }
    if (vx::XmlElement e = file->CreateChildElement(u"image:orgPos", style)) {
        XmlSetAttrString(u"x", XmlFormatLength(m_orgRect.left), e);
        XmlSetAttrString(u"y", XmlFormatLength(m_orgRect.top), e);
        XmlSetAttrString(u"width", XmlFormatLength(m_orgRect.right - m_orgRect.left), e);
        XmlSetAttrString(u"height", XmlFormatLength(m_orgRect.bottom - m_orgRect.top), e);
    }
    if (vx::XmlElement e = file->CreateChildElement(u"image:effect", style)) {
        // The file holds a position in the keyword list, while m_effect is a command id starting
        // at VX_IMAGE_EFFECT_NONE. SEPIA is at position 4, so it stands for VX_IMAGE_EFFECT_NONE +
        // 4.
        XmlSetAttrEnum(u"effect", m_effect - VX_IMAGE_EFFECT_NONE, kVxImageEffects, e);
        XmlSetAttrInt(u"brightness", m_brightness, e);
        XmlSetAttrInt(u"contrast", m_contrast, e);
        XmlSetAttrInt(u"photoIndex", m_photoIndex, e);
    }
    if (vx::XmlElement e = file->CreateChildElement(u"image:mono", style)) {
        XmlSetAttrEnum(u"operationKind", m_mono.operationKind, kVxMonoKinds, e);
        XmlSetAttrInt(u"reverse", m_mono.reverse, e);
        XmlSetAttrEnum(u"ditherKind", m_mono.ditherKind, kVxDitherKinds, e);
        XmlSetAttrInt(u"threshold", m_mono.threshold, e);
        XmlSetAttrInt(u"gamma", m_mono.gamma, e);
        XmlSetAttrInt(u"ditherEdge", m_mono.ditherEdge, e);
        XmlSetAttrInt(u"rgbconvProportionRed", m_mono.weightRed, e);
        XmlSetAttrInt(u"rgbconvProportionGreen", m_mono.weightGreen, e);
        XmlSetAttrInt(u"rgbconvProportionBlue", m_mono.weightBlue, e);
        XmlSetAttrInt(u"rgbconvProportionReversed", m_mono.proportionReversed, e);
    }
    XmlSetAttrBool(u"firstMerge", m_firstMerge != 0, style);
    // The source is preferred because ReadXml turns the picture itself after importing it. Writing
    // the turned m_image beside an unturned source would turn it twice on the next load.
    const std::vector<BYTE>& bytes = m_sourceBytes.empty() ? m_image : m_sourceBytes;
    const CString extension = vx::pic::TypeExtension(vx::pic::DetectType(bytes.data(), bytes.size()));
    // No picture, or one of a type without an extension, is not an error: the settings are saved
    // without a fileName attribute, and ReadXml then loads the object without a picture.
    if (bytes.empty() || extension.IsEmpty())
        return TRUE;
    CString name = file->NextObjectName();
    name += u".";
    name += extension;
    const CString path = file->ResolveMemberPath(name);
    if (path.IsEmpty())
        return FALSE;
    const std::string_view data(reinterpret_cast<const char*>(bytes.data()), bytes.size());
    // The member file is written before the style names it and before it joins the package's file
    // list, so a failed write leaves no reference to a file that is not there.
    if (!vx::WriteFileAtomically(vx::NativePath(path.Str()), data))
        return FALSE;
    XmlSetAttrString(u"fileName", name, style);
    file->AddFilePath(path);
    return TRUE;
}

BOOL CBitmapObj::ReadXml(CLbxFile* file, vx::XmlElement element)
{
    // Needed further down, where files older than 1.1 have the angle dropped for some picture
    // kinds.
    const double version = file->GetFormatVersion();
    vx::XmlElement style = XmlGetChildElement(element, u"image:imageStyle", 0);
    if (!style)
        return TRUE;
    CImageObj::XmlExchange(file, style, FALSE);
    if (vx::XmlElement e = XmlGetChildElement(style, u"image:transparent", 0)) {
        m_transparent = XmlGetAttrBool(u"flag", e, false) ? 1 : 0;
        m_transparentColor = XmlGetAttrColor(u"color", e, 0xFFFFFF);
    }
    if (vx::XmlElement e = XmlGetChildElement(style, u"image:trimming", 0)) {
        m_trimming = XmlGetAttrBool(u"flag", e, false) ? 1 : 0;
        m_trimShape = XmlGetAttrEnum(u"shape", e, kVxTrimShapes, 0);
        m_trimRect.left = XmlParseLength(XmlGetAttrString(u"trimOrgX", e, u"0pt"));
        m_trimRect.top = XmlParseLength(XmlGetAttrString(u"trimOrgY", e, u"0pt"));
        m_trimRect.right = m_trimRect.left + XmlParseLength(XmlGetAttrString(u"trimOrgWidth", e, u"0pt"));
        m_trimRect.bottom = m_trimRect.top + XmlParseLength(XmlGetAttrString(u"trimOrgHeight", e, u"0pt"));
    }
    if (vx::XmlElement e = XmlGetChildElement(style, u"image:orgPos", 0)) {
        // Missing attributes fall back to a corner at 10pt, 10pt and a size of 100pt each way,
        // which puts the right side at 110pt.
        m_orgRect.left = XmlParseLength(XmlGetAttrString(u"x", e, u"10pt"));
        m_orgRect.top = XmlParseLength(XmlGetAttrString(u"y", e, u"10pt"));
        m_orgRect.right = m_orgRect.left + XmlParseLength(XmlGetAttrString(u"width", e, u"100pt"));
        m_orgRect.bottom = m_orgRect.top + XmlParseLength(XmlGetAttrString(u"height", e, u"100pt"));
    }
    if (vx::XmlElement e = XmlGetChildElement(style, u"image:effect", 0)) {
        m_effect = XmlGetAttrEnum(u"effect", e, kVxImageEffects, 0) + VX_IMAGE_EFFECT_NONE;
        m_brightness = int(XmlGetAttrInt(u"brightness", e, 50));
        m_contrast = int(XmlGetAttrInt(u"contrast", e, 50));
        m_photoIndex = int(XmlGetAttrInt(u"photoIndex", e, 4));
    }
    if (vx::XmlElement e = XmlGetChildElement(style, u"image:mono", 0)) {
        m_mono.operationKind = XmlGetAttrEnum(u"operationKind", e, kVxMonoKinds, 0);
        m_mono.reverse = int(XmlGetAttrInt(u"reverse", e, 0));
        m_mono.ditherKind = XmlGetAttrEnum(u"ditherKind", e, kVxDitherKinds, 1);
        // The casts keep only the low bits: 16 here and 8 for the weights below, where a value of
        // 300 would be held as 44.
        m_mono.threshold = std::uint16_t(XmlGetAttrInt(u"threshold", e, 128));
        m_mono.gamma = int(XmlGetAttrInt(u"gamma", e, 100));
        m_mono.ditherEdge = int(XmlGetAttrInt(u"ditherEdge", e, 0));
        // Files without weights always printed with blue and red swapped: they keep that look.
        m_mono.weightRed = std::uint8_t(XmlGetAttrInt(u"rgbconvProportionRed", e, 11));
        m_mono.weightGreen = std::uint8_t(XmlGetAttrInt(u"rgbconvProportionGreen", e, 59));
        m_mono.weightBlue = std::uint8_t(XmlGetAttrInt(u"rgbconvProportionBlue", e, 30));
        m_mono.proportionReversed = std::uint8_t(XmlGetAttrInt(u"rgbconvProportionReversed", e, 0));
        // This field has no attribute in the package. Clearing it gives it a defined value for
        // Serialize, which writes the structure byte for byte.
        m_mono.reserved = 0;
    }
    // This flag sits on the style element itself, not on a child, and a file without it reads as
    // true.
    m_firstMerge = XmlGetAttrBool(u"firstMerge", style, true) ? 1 : 0;
    const CString member = XmlGetAttrString(u"fileName", style, CString());
    FreeImages();
    // A name that is not a plain member name never reaches outside the work folder.
    const CString path = file->ResolveMemberPath(member);
    std::string read;
    // A missing or unreadable member file still returns TRUE. The object keeps its settings and
    // has no picture, and the rest of the label can go on loading.
    if (member.IsEmpty() || path.IsEmpty() || !vx::ReadWholeFile(path.Str(), read, kMaxPictureRecordBytes))
        return TRUE;
    const std::vector<BYTE> bytes(read.begin(), read.end());
    const int kind = vx::pic::DetectType(bytes.data(), bytes.size());
    // For these kinds the file's own bytes are kept as the source, so saving writes them back
    // unchanged. Only kind 0 is turned after importing; the other two stay as imported.
    if (kind == 0 || kind == 6 || kind == 7) {
        m_image = vx::pic::ImportBytes(bytes.data(), bytes.size());
        if (!m_image.empty())
            m_sourceBytes = bytes;
        if (version < 1.1)
            m_angle = 0;
        else if (kind == 0 && !TurnFromZero(m_image, m_angle))
            FreeImages();
    } else {
        m_image = vx::pic::ImportBytes(bytes.data(), bytes.size());
        // The source is set before the turn and so stays at angle zero. With an angle of 90,
        // m_image is turned once, the unturned source is saved, and the next load turns it once
        // more from zero, not from 90 to 180.
        if (!m_image.empty())
            m_sourceBytes = kind == kJpeg ? bytes : m_image;
        // If the turn fails both buffers are dropped, so the picture is not shown the wrong way
        // round in its frame.
        if (!TurnFromZero(m_image, m_angle))
            FreeImages();
    }
    FreeEffectImage();
    return TRUE;
}

// ---- tdx --------------------------------------------------------------------------------

BOOL CBitmapObj::ExportTdx(BOOL enable, LPCTSTR file, LPCTSTR section, CTdxCounters* counters)
{
    if (!enable) {
        // The result of the base class is ignored: with the export disabled the answer is FALSE,
        // meaning no picture section was written.
        CImageObj::ExportTdx(FALSE, file, section, counters);
        return FALSE;
    }
    return WriteTdxSection(file, section, counters);
}

// Exports a one-bit picture file and the keys that point to it. The object is first rendered alone
// through its document; without a document, or when rendering gives nothing, the held bitmap is
// converted instead. If neither yields a picture, FALSE is returned before anything is written.
BOOL CBitmapObj::WriteTdxSection(LPCTSTR file, LPCTSTR section, CTdxCounters* counters)
{
    std::vector<BYTE> mono;
    RECT rendered{};
    bool wasRendered = false;
    if (m_document) {
        CVxObjList one;
        one.AddTail(this);
        std::unique_ptr<CBitmap> bitmap(vx::CreateLabelBitmap(
            m_document, &one, 0, vx::TdxPictureOptions(m_document, kTdxImageOptions), &rendered));
        // The list only borrows this object for the rendering, so it is emptied before it goes out
        // of scope.
        one.RemoveAll();
        if (bitmap) {
            std::size_t size = 0;
            if (BYTE* image = CreateBmpFileImage(bitmap.get(), &size)) {
                mono = vx::pic::ToOneBit(std::vector<BYTE>(image, image + size), nullptr);
                delete[] image;
            }
            wasRendered = !mono.empty();
        }
    }
    if (!wasRendered && HasBitmap())
        mono = vx::pic::ToOneBit(m_image, nullptr);
    if (mono.empty())
        return FALSE;
    CString image;
    MakeUniqueFilePath(image, file, u"bmp", FALSE, u"~");
    if (!vx::WritePictureFile(image, mono))
        return FALSE;
    // The results are joined with &=, which still evaluates its right side after a failure. The
    // remaining keys are therefore attempted even when an earlier one could not be written.
    BOOL ok = vx::WriteTdxCommonKeys(this, file, section, counters);
    // Only the file name goes into the section, without its folder.
    ok &= vx::WriteTdxValue(file, section, u"ImageFile", GetFileNamePart(image));
    // The rectangle belongs to the rendering, so it is left out when the held bitmap was used
    // instead.
    if (wasRendered && !IsRectEmpty(&rendered)) {
        CRect r(rendered);
        r.NormalizeRect();
        ok &= vx::WriteTdxValue(file, section, u"Rect", RectText(r));
    }
    return ok;
}

// Writes the held picture, not the source bytes, so a turned picture is saved turned. A nonzero
// convert reduces it to one bit per pixel first.
BOOL CBitmapObj::SaveImageToFile(LPCTSTR path, int convert)
{
    if (!HasBitmap())
        return FALSE;
    if (!convert)
        return vx::WritePictureFile(path, m_image);
    return vx::WritePictureFile(path, vx::pic::ToOneBit(m_image, nullptr));
}

// ---- older forms ------------------------------------------------------------------------

int CBitmapObj::TakeLegacyImage(const VxLegacyImage& block)
{
    m_orgRect = block.orgRect;
    m_trimRect = block.trimRect;
    m_effect = block.effect;
    m_brightness = block.brightness;
    m_contrast = block.contrast;
    m_photoIndex = block.photoIndex;
    m_trimming = int(block.trimming);
    m_trimShape = int(block.trimShape);
    m_transparent = block.transparent;
    m_transparentColor = block.transparentColor;
    // Copies as many bytes as m_mono has, so the block's settings must be at least that long and
    // have the same layout.
    std::memcpy(&m_mono, block.monoSettings, sizeof m_mono);
    FreeImages();
    // The picture and the original file are both optional, and each needs a pointer and a nonzero
    // size. The bytes are copied, so the block keeps its own buffers.
    if (block.dib && block.dibSize)
        m_image = HeldPicture(std::vector<BYTE>(block.dib, block.dib + block.dibSize));
    if (block.fileData && block.fileDataSize)
        m_sourceBytes.assign(block.fileData, block.fileData + block.fileDataSize);
    return 1;
}

// Reads one record and returns the bytes it used, or 0 when it is refused. The layout is 8 bytes,
// the common record, 8 bytes whose second half is the length n, then n bytes of picture, which
// gives common + 16 + n in total. The old pictures are freed first, so a refused record leaves
// none.
int CBitmapObj::ReadLegacy(const BYTE* data, std::size_t size, const LegacyRecordHeader& header)
{
    FreeImages();
    if (!data || size < 8)
        return 0;
    // A negative result is raised to 0 and so refused by the next test. At least 16 bytes are
    // needed because the trimming rectangle is read from bytes 8 to 15 of the common record.
    const std::size_t common = std::size_t(std::max(0, VxReadLegacyCommonRecord(*this, data + 8, size - 8, header)));
    if (common < 16 || size - 8 - common < 8)
        return 0;
    const BYTE* record = data + 8;
    DWORD n = 0;
    // Numbers are copied out with memcpy because a record can start at any offset, where a direct
    // read could be misaligned.
    std::memcpy(&n, data + 8 + common + 4, 4);
    if (n > size - 16 - common)
        return 0;
    // Trimming is bit 0 of the common record's third byte; its rectangle the unscaled one.
    std::int16_t r[4];
    std::memcpy(r, record + 8, sizeof r);
    if (!ReadLegacyImageRecord(data + 16 + common, n, (record[2] & 1) != 0, RECT{r[0], r[1], r[2], r[3]}))
        return 0;
    return int(common + 16 + n);
}

BOOL CBitmapObj::ReadLegacyImageRecord(const BYTE* record, std::size_t n, BOOL trimming, const RECT& trimRect)
{
    // The 60 bytes are a 12-byte prefix, the 40-byte bitmap header and two 4-byte colours. The
    // prefix holds the trimming corner at 4 and 6 and the length of the bits at 8.
    if (!record || n < 60)
        return FALSE;
    WORD x = 0, y = 0;
    DWORD m = 0;
    std::memcpy(&x, record + 4, 2);
    std::memcpy(&y, record + 6, 2);
    std::memcpy(&m, record + 8, 4);
    // The header, its two colours and the m bytes of bits must all lie inside the record.
    if (m > n - 60)
        return FALSE;
    // The record has no bitmap file header, so one of 14 bytes is put in front, and the bits start
    // at 14 + 40 + 8 = 62. With m = 1000 the image is 1062 bytes long, and 1048 bytes are copied
    // from offset 12 of the record to offset 14.
    std::vector<BYTE> image(std::size_t(m) + 62);
    BITMAPFILEHEADER fh;
    fh.bfSize = DWORD(image.size());
    fh.bfOffBits = 62;
    std::memcpy(image.data(), &fh, sizeof fh);
    std::memcpy(image.data() + 14, record + 12, std::size_t(m) + 48);
    std::vector<BYTE> held = HeldPicture(image);
    // Checked before FreeImages, so a picture that is refused does not replace the one held when
    // this method was called.
    if (held.empty())
        return FALSE;
    FreeImages();
    m_image = std::move(held);
    // Asked for only once the new picture is in place, since the trimming below is limited to it.
    const RECT natural = GetNaturalRect();
    if (!trimming) {
        m_trimRect = natural;
        m_trimming = 0;
    } else {
        m_trimming = 1;
        m_trimShape = VX_TRIMSHAPE_RECTANGLE;
        // The corner comes from the picture record and only the size from the passed rectangle.
        // With x = 20, y = 10 and a rectangle of 5,5,105,55 the result is 20,10,120,60; if the
        // picture is only 100 wide, the right side is then cut back to 100.
        m_trimRect = RECT{x, y, LONG(x + (trimRect.right - trimRect.left)), LONG(y + (trimRect.bottom - trimRect.top))};
        m_trimRect.right = std::min(m_trimRect.right, natural.right);
        m_trimRect.bottom = std::min(m_trimRect.bottom, natural.bottom);
    }
    m_orgRect = m_rect;
    SetImageRect(m_rect, 1);
    return TRUE;
}
