// How a picture gets into a picture object: files, the clipboard and drops, bitmaps of other
// code, merge records, the return-address picture; the picture offered to the clipboard; the
// property sheet.
#include "vx/objects/bitmapobj.h"

#include "bitmapproc.h"
#include "vx/base/profile.h"
#include "vx/document/dibhelp.h"
#include "vx/document/propsheetobj.h"
#include "vx/document/vxdoc.h"
#include "vx/document/vxhelpers.h"
#include "vx/gdi/dib.h"
#include "vx/gdi/gdiobj.h"
#include "vx/gdi/metafile.h"
#include "vx/objects/imagepage.h"
#include "vx/objects/imgimport.h"
#include "vx/objects/piccolumn.h"
#include "vx/ui/clipboard.h"
#include "vx/ui/commdlg.h"
#include "vx/ui/msgbox.h"
#include "vx/ui/res.h"

#include <cstring>

namespace {

constexpr UINT IDS_PICTURE_UNSUITABLE = 20612;
constexpr UINT IDS_PICTURE_TYPE_NAME = 20622;
constexpr UINT IDS_PICTURE_FRAME_PAGE = 20623;

vx::PictureFileDialog& FileDialog()
{
    // A local static exists from the first call on, so the dialog can be installed during start-up
    // regardless of the order in which other statics are built.
    static vx::PictureFileDialog dialog = nullptr;
    return dialog;
}

// An empty path means the user cancelled. An installed dialog replaces the standard one
// completely, including its filter.
CString AskForPicture()
{
    if (FileDialog())
        return FileDialog()();
    CString filter;
    BuildImageFileFilter(filter);
    CFileDialog dialog(TRUE, nullptr, nullptr, 0x1806, filter);
    if (dialog.DoModal() != IDOK)
        return CString();
    return dialog.GetPathName();
}

void ShowUnsuitable(const CString& path)
{
    CString text = vx::LoadStringOrEmpty(IDS_PICTURE_UNSUITABLE);
    text.Replace(u"%1", GetFileNamePart(path));
    // A file refused before it was read says why.
    if (const vx::FileCheck check = vx::pic::CheckPictureFile(path); check != vx::FileCheck::Ok) {
        text += u"\n(";
        text += vx::FileCheckReason(check);
        text += u")";
    }
    RtlAwareMessageBox(text, MB_OK | MB_ICONEXCLAMATION);
}

// Judges by the first bytes and not by the extension. The count actually read is passed on, so a
// file shorter than four bytes isn't judged by the zero filling of the buffer.
bool IsJpegFile(const CString& path)
{
    std::vector<BYTE> head(4);
    CFile file;
    if (path.IsEmpty() || !file.Open(path, CFile::modeRead | CFile::shareDenyNone))
        return false;
    const UINT got = file.Read(head.data(), 4);
    return vx::pic::DetectType(head.data(), got) == 4;
}

vx::PictureUrlLoader& UrlLoader()
{
    static vx::PictureUrlLoader loader;
    return loader;
}

} // namespace

namespace vx {
void SetPictureFileDialog(PictureFileDialog dialog)
{
    FileDialog() = dialog;
}

void SetPictureUrlLoader(PictureUrlLoader loader) { UrlLoader() = std::move(loader); }
} // namespace vx

// An empty image is refused and the old picture stays. The effect image is dropped on a change
// because it was made from the previous bytes.
BOOL CBitmapObj::TakeNewImage(std::vector<BYTE> image)
{
    if (image.empty())
        return FALSE;
    m_image = std::move(image);
    FreeEffectImage();
    return TRUE;
}

// The common last step after m_image has been replaced. m_originalName should already be set,
// because it decides where the source bytes come from. FALSE means the picture has no natural
// size.
BOOL CBitmapObj::FinishImageLoad(BOOL resize)
{
    FreeSourceBytes();
    std::string whole;
    // A JPEG is kept in its compressed form, read again from the file, as m_image holds only the
    // converted picture. If that read fails or the file isn't a JPEG, the source is a copy of
    // m_image.
    if (IsJpegFile(m_originalName) && vx::ReadWholeFile(m_originalName.Str(), whole, vx::pic::kMaxPictureFileBytes))
        m_sourceBytes.assign(whole.begin(), whole.end());
    else
        m_sourceBytes = m_image;
    FreeInkImage();
    const SIZE natural = GetNaturalSize();
    if (natural.cx == 0 || natural.cy == 0)
        return FALSE;
    // A crop that is already set survives; callers that want the whole picture set the rectangle
    // themselves afterwards.
    if (IsRectEmpty(&m_trimRect))
        m_trimRect = GetNaturalRect();
    if (resize)
        ResetToNaturalSize();
    return TRUE;
}

BOOL CBitmapObj::LoadFromFile(LPCTSTR path, BOOL showErrors, BOOL progress)
{
    CString chosen = path ? CString(path) : AskForPicture();
    if (chosen.IsEmpty())
        return FALSE;
    // Set before the import so that FinishImageLoad can find the file by this name.
    m_originalName = chosen;
    std::vector<BYTE> image = vx::pic::ImportFile(chosen, progress != FALSE);
    if (image.empty()) {
        if (showErrors)
            ShowUnsuitable(chosen);
        return FALSE;
    }
    TakeNewImage(std::move(image));
    return FinishImageLoad(TRUE);
}

// Bit 0 of the flags keeps the effect, brightness, trimming and transparency settings. An
// unreadable file leaves the old picture in place, though the name has already changed.
BOOL CBitmapObj::ReplaceImageFromFile(LPCTSTR path, UINT flags)
{
    m_originalName = path ? CString(path) : CString();
    // Bit 1: no progress window.
    std::vector<BYTE> image = vx::pic::ImportFile(m_originalName, !(flags & 2));
    if (image.empty()) {
        ShowUnsuitable(m_originalName);
        return FALSE;
    }
    TakeNewImage(std::move(image));
    FinishImageLoad(TRUE);
    // Even with bit 0 set, the settings survive only for a bitmap that isn't monochrome; otherwise
    // they go back to their defaults.
    if (!(flags & 1) || !HasBitmap() || IsMonochromeBitmap()) {
        m_effect = VX_IMAGE_EFFECT_NONE;
        m_brightness = 50;
        m_contrast = 50;
        m_trimming = 0;
        m_trimShape = 0;
        m_transparent = 0;
    }
    if (IsMetafile()) {
        m_trimming = 0;
        m_angle = 0;
    } else if (m_angle != 0) {
        // The new picture comes unturned: back to angle 0, then turned like the old one.
        const int old = m_angle;
        RotateGeometry(GetNaturalRect(), 0);
        // The angle must read 0 before SetAngle is called, so that the old angle is applied to the
        // unturned picture and not taken as already reached.
        m_angle = 0;
        SetAngle(old);
    }
    // FinishImageLoad keeps an existing crop, which was measured on the old picture, so it is
    // replaced by the full area of the new one.
    m_trimRect = GetNaturalRect();
    SetImageRect(m_rect, 1);
    return TRUE;
}

// The size pointer selects the mode. Without it, an empty answer clears the picture and counts as
// success. With it, a picture that can't be used returns FALSE but still reports a size for the
// space to reserve, and the address is kept as the name.
BOOL CBitmapObj::LoadFromUrl(LPCTSTR address, int, SIZE* size)
{
    const CString url = address ? CString(address) : CString();
    std::vector<BYTE> bytes;
    if (!url.IsEmpty() && UrlLoader())
        UrlLoader()(url, bytes);
    if (bytes.empty() && !size) {
        m_image.clear();
        FreeEffectImage();
        return TRUE;
    }
    // Decoded in memory: no temporary file whose name others could guess.
    const int type = vx::pic::DetectType(bytes.data(), bytes.size());
    std::vector<BYTE> image = vx::pic::ImportBytes(bytes.data(), bytes.size());
    if (!image.empty()) {
        TakeNewImage(std::move(image));
        const BOOL done = FinishImageLoad(TRUE);
        // A JPEG is kept as it came, as one loaded from a file is.
        if (type == VX_IMAGE_JPEG)
            m_sourceBytes = bytes;
        if (size)
            m_originalName = url;
        return done;
    }
    m_image.clear();
    FreeEffectImage();
    if (vx::CurrentProfile().GetProfileIntW(u"Layout Settings", u"UnsupportedImage", 0) == 1)
        m_originalName = url;
    if (!size)
        return FALSE;
    *size = SIZE{48, 48};
    // The logical screen of a GIF the decoder refused still tells the room it wants.
    if (type == VX_IMAGE_GIF && bytes.size() >= 10) {
        // Width and height are 16-bit values with the low byte first: bytes 64 and 1 give 64 + 256
        // = 320. The shift binds tighter than the or, so no brackets are needed.
        const int w = bytes[6] | bytes[7] << 8, h = bytes[8] | bytes[9] << 8;
        if (w > 0 && h > 0)
            *size = SIZE{w, h};
    }
    m_originalName = url;
    return FALSE;
}

BOOL CBitmapObj::ReplaceImageFromDialog(BOOL keep)
{
    const CString path = AskForPicture();
    if (path.IsEmpty())
        return FALSE;
    // Only bit 0 is passed, so a replacement chosen by the user shows the progress window.
    return ReplaceImageFromFile(path, keep ? 1 : 0);
}

// On success the object has its own copy of the pixels and the GDI bitmap is deleted, so the
// caller must not draw with it afterwards. If the bitmap can't be converted to a file image, it is
// left alone.
BOOL CBitmapObj::SetFromBitmap(CBitmap* bitmap, const RECT& rect, int oneBit)
{
    if (!bitmap)
        return FALSE;
    std::size_t size = 0;
    BYTE* made = CreateBmpFileImage(bitmap, &size);
    if (!made)
        return FALSE;
    std::vector<BYTE> image(made, made + size);
    delete[] made;
    bitmap->DeleteObject();
    if (oneBit) {
        MonoOptions o;
        o.operationKind = MONO_DITHER;
        o.reverse = 0;
        o.ditherKind = 1;
        o.threshold = 128;
        o.gamma = 100;
        o.ditherEdge = 0;
        // The three colour weights add up to 100, with green counting most and blue least.
        o.weightBlue = 11;
        o.weightGreen = 59;
        o.weightRed = 30;
        o.proportionReversed = 0;
        o.reserved = 0;
        image = vx::pic::ToOneBit(image, &o);
        // The old picture is still in m_image here, but the bitmap passed in has already been
        // deleted.
        if (image.empty())
            return FALSE;
    }
    m_image = std::move(image);
    FreeEffectImage();
    // No resize, because the frame is given by the caller's rectangle and not by the picture's
    // natural size.
    FinishImageLoad(FALSE);
    m_rect = rect;
    m_orgRect = rect;
    m_trimRect = GetNaturalRect();
    SetImageRect(rect, 1);
    m_trimming = 0;
    return TRUE;
}

// ---- the clipboard ----------------------------------------------------------------------

UINT CBitmapObj::GetPasteFormat(COleDataObject* data, UINT wanted)
{
    // The order is the preference: metafiles come before bitmaps, and the first available format
    // wins. A nonzero wanted format excludes the others, and without a data object availability
    // isn't asked. The result is 0 when nothing fits.
    for (UINT format : {VX_CF_ENHMETAFILE, VX_CF_METAFILEPICT, VX_CF_DIB, VX_CF_BITMAP}) {
        if (wanted != 0 && wanted != format)
            continue;
        if (!data || data->IsDataAvailable(format))
            return format;
    }
    return 0;
}

// Only turns the data into m_image; PasteData does the rest of the loading. The picture is built
// in a local vector, so a refused format or bad data leaves the current one untouched.
BOOL CBitmapObj::PasteFromDataObject(COleDataObject* data, UINT format)
{
    std::vector<BYTE> bytes;
    if (!data || !data->GetBytes(format, bytes) || bytes.empty())
        return FALSE;
    std::vector<BYTE> image;
    switch (format) {
    case VX_CF_DIB:
    case VX_CF_BITMAP: {
        // A file header in front of the DIB; its size rules decide the bits offset.
        vx::Dib dib;
        if (dib.ReadPacked(bytes.data(), bytes.size()) != vx::DibError::None)
            return FALSE;
        const BITMAPINFOHEADER* h = reinterpret_cast<const BITMAPINFOHEADER*>(bytes.data());
        // Headers of another length than 40 bytes are rewritten through the parsed DIB, as the
        // offset worked out below assumes the 40-byte form.
        if (bytes.size() < sizeof(BITMAPINFOHEADER) || h->biSize != 40)
            image = dib.ToBmpFile();
        else {
            // The table is measured on a 54-byte mock file head, 14 bytes of file header and 40 of
            // info header, because the helper expects a file image and not a packed DIB.
            const std::size_t table = vx::pic::ColorTableBytes([&] {
                std::vector<BYTE> head(54);
                std::memcpy(head.data() + 14, bytes.data(), 40);
                head[0] = 'B';
                head[1] = 'M';
                return head;
            }());
            BITMAPFILEHEADER fh;
            fh.bfSize = DWORD(14 + bytes.size());
            // The pixels start after both headers and the colour table: with 256 entries of four
            // bytes this is 54 + 1024 = 1078.
            fh.bfOffBits = DWORD(54 + table);
            image.resize(14 + bytes.size());
            std::memcpy(image.data(), &fh, sizeof fh);
            std::memcpy(image.data() + 14, bytes.data(), bytes.size());
        }
        if (h->biBitCount == 32 && h->biCompression == BI_RGB)
            return FALSE;
        break;
    }
    case VX_CF_METAFILEPICT: {
        // mm, xExt, yExt and the handle's place, then the metafile's bits.
        if (bytes.size() <= 16)
            return FALSE;
        std::int32_t mfp[3];
        std::memcpy(mfp, bytes.data(), sizeof mfp);
        // The extents can be negative, and only their ratio is used, so the sign is dropped. A
        // missing extent makes the picture square.
        LONG x = std::abs(mfp[1]), y = std::abs(mfp[2]);
        if (x == 0 || y == 0)
            x = y = 1;
        PLACEABLEMETAHEADER header;
        // The width is fixed at 3000 and the height follows the ratio: extents of 2000 by 1000
        // give 3000 by 1500.
        BuildPlaceableHeader(&header, 3000, SHORT(3000.0 * y / x));
        // The 16 bytes in front are exchanged for a 22-byte placeable header, so 116 bytes of
        // clipboard data become 122.
        image.resize(22 + bytes.size() - 16);
        vx::StorePlaceableHeader(header, image.data());
        std::memcpy(image.data() + 22, bytes.data() + 16, bytes.size() - 16);
        break;
    }
    case VX_CF_ENHMETAFILE:
        image = std::move(bytes);
        break;
    default:
        return FALSE;
    }
    m_image = std::move(image);
    FreeEffectImage();
    return TRUE;
}

// A null object means "no picture": images and name are cleared and the call succeeds. The merge
// and return-address code below use it this way.
BOOL CBitmapObj::PasteData(void* data, UINT format, int)
{
    auto* object = static_cast<COleDataObject*>(data);
    if (!object) {
        FreeImages();
        m_originalName.Empty();
        return TRUE;
    }
    const UINT use = GetPasteFormat(object, format);
    // A format that isn't available ends here, before the pen or the current picture is changed.
    if (!use || !PasteFromDataObject(object, use))
        return FALSE;
    m_logPen.lopnStyle = 5;
    m_logPen.lopnWidth = POINT{0, 0};
    // Only bitmaps need this step; metafile data is used as it was pasted.
    if (use == VX_CF_DIB || use == VX_CF_BITMAP)
        m_image = vx::pic::NormalizeClipboard(std::move(m_image));
    if (m_image.empty())
        return FALSE;
    FinishImageLoad(TRUE);
    return TRUE;
}

BOOL CBitmapObj::CacheClipboardData(void* sourcePtr, UINT)
{
    auto* source = static_cast<COleDataSource*>(sourcePtr);
    if (!source)
        return FALSE;
    switch (GetImageDataType()) {
    case VX_PICTURE_ENHANCED:
        source->CacheData(VX_CF_ENHMETAFILE, m_image.data(), m_image.size());
        return TRUE;
    case VX_PICTURE_PLACEABLE: {
        if (m_image.size() <= 22)
            return FALSE;
        LONG w = m_rect.right - m_rect.left, h = m_rect.bottom - m_rect.top;
        // At any angle other than 0 and 180 the frame's sides are exchanged to describe the
        // unturned metafile.
        if (m_angle != 0 && m_angle != 180)
            std::swap(w, h);
        std::vector<BYTE> block(16 + m_image.size() - 22);
        // The frame is in tenths of a point and the extents in hundredths of a millimetre: 1440 /
        // 10 / 72 is 2 inches, times 2540 gives 5080.
        const std::int32_t mfp[4] = {8, std::int32_t(w / 10.0 / 72 * 2540), std::int32_t(h / 10.0 / 72 * 2540), 0};
        std::memcpy(block.data(), mfp, sizeof mfp);
        // The reverse of pasting: the 22-byte placeable header is left out and the 16-byte block
        // stands in its place.
        std::memcpy(block.data() + 16, m_image.data() + 22, m_image.size() - 22);
        source->CacheData(VX_CF_METAFILEPICT, block.data(), block.size());
        return TRUE;
    }
    case VX_PICTURE_BITMAP:
        if (m_image.size() <= 14)
            return FALSE;
        // The clipboard's DIB format starts at the info header, so the 14-byte file header is
        // skipped.
        source->CacheData(VX_CF_DIB, m_image.data() + 14, m_image.size() - 14);
        return TRUE;
    default:
        return TRUE;
    }
}

// ---- merge records and the return address -----------------------------------------------

void CBitmapObj::ApplyMergeRecord(CDBMerge*, BOOL)
{
    if (!m_mergeField)
        return;
    FormatMergeFieldCaption(m_originalName, m_mergeField);
    // The binding hands out field texts only: no picture bytes come with the record yet.
    const CString caption = m_originalName;
    TakeMergePicture(nullptr, 0, false);
    // Written back last, so the caption stands whatever the steps for the placeholder did to the
    // name.
    m_originalName = caption;
}

// TRUE means the record was applied, either as a picture or as an explicit null that clears the
// object. Data that can't be used returns FALSE and leaves an existing picture in place.
BOOL CBitmapObj::TakeMergePicture(const BYTE* data, std::size_t size, bool null)
{
    if (null) {
        PasteData(nullptr, 0, 0);
        return TRUE;
    }
    std::vector<BYTE> bytes = vx::ReadBitmapFromOleBytes(data, size);
    if (!bytes.empty())
        bytes = vx::pic::NormalizeClipboard(std::move(bytes));
    if (!bytes.empty()) {
        // Both rectangles are taken before m_image changes, since they describe the crop in terms
        // of the old picture.
        const RECT oldNatural = GetNaturalRect();
        const RECT oldCrop = m_trimRect;
        m_image = std::move(bytes);
        FreeEffectImage();
        // The record's picture arrives unturned, so it gets the object's angle before its size is
        // measured.
        RotateImageData(m_angle, 0);
        // The first picture sizes the frame; later records keep that frame, so a label's layout
        // doesn't jump from record to record.
        if (!FinishImageLoad(m_firstMerge)) {
            FreeImages();
            return FALSE;
        }
        const RECT natural = GetNaturalRect();
        if (m_firstMerge) {
            m_trimRect = natural;
        } else {
            RECT mapped{};
            CalcImageRect(mapped, oldNatural, natural, oldCrop);
            // The mapped crop is cut to the new picture, so it can't reach outside the pixels
            // there are.
            IntersectRect(&m_trimRect, &mapped, &natural);
        }
        m_firstMerge = 0;
        return TRUE;
    }
    if (m_image.empty()) {
        // A placeholder an inch square sizes the frame while the field has no picture.
        const SIZE res = GetImageResolution();
        vx::Dib placeholder;
        // One pixel per dot of resolution on each side: at 96 by 96 this is a 96 by 96 picture. It
        // is freed again once the frame has its size, so nothing of it is drawn.
        if (res.cx > 0 && res.cy > 0 && placeholder.Create(res.cx, res.cy, 1)) {
            m_image = placeholder.ToBmpFile();
            FinishImageLoad(TRUE);
            FreeImages();
        }
    }
    return FALSE;
}

BOOL CBitmapObj::ApplyReturnAddress(BOOL clear)
{
    if (!CanBeInsertionField(FALSE))
        return FALSE;
    const CString path(vx::CurrentProfile().GetProfileStringW(u"Settings\\ReturnAddress", u"ImgPath", u""));
    if (!path.IsEmpty() && FileExists(path)) {
        // Saved first, because replacing the picture resets the frame to the natural size;
        // FitToRect then brings the new picture back into the old place.
        const RECT frame = m_rect;
        // The value 3 keeps the effect settings and shows no progress window. If the file exists
        // but can't be loaded, the picture isn't cleared, even when clearing was asked for.
        if (ReplaceImageFromFile(path, 3))
            FitToRect(frame, 1, m_anchor);
    } else if (clear) {
        PasteData(nullptr, 0, 0);
    }
    return TRUE;
}

// ---- the property sheet -----------------------------------------------------------------

BOOL CBitmapObj::EditProperties()
{
    // Without a document there is no sheet to show, so the call only asks for a file and loads it.
    if (!m_document)
        return LoadFromFile(nullptr, TRUE, TRUE);
    const bool positionOnly = PlaceholderKind() != 0 || IsBoundToField() != 0;
    CVxObjProperty sheet(IDS_PICTURE_TYPE_NAME);
    // The image page's working copy is what the whole sheet edits.
    CImagePropertyDlg imagePage(this, &sheet.m_drawPage, &sheet.m_colorPage, &sheet.m_posPage);
    // The pages change this copy, so leaving the sheet without OK leaves the object as it was.
    CBitmapObj& copy = imagePage.m_copy;
    if (!positionOnly)
        sheet.AddPage(&imagePage);
    // The line page shows the frame's outline settings.
    const CString frameTitle = vx::LoadStringOrEmpty(IDS_PICTURE_FRAME_PAGE);
    if (!positionOnly && !frameTitle.IsEmpty()) {
        // The flag makes the page use the title given here. The string must live until the sheet
        // closes, which is why it is held in a local outside this block.
        sheet.m_drawPage.m_psp.dwFlags |= PSP_USETITLE;
        sheet.m_drawPage.m_psp.pszTitle = frameTitle;
    }
    if (sheet.SetupPages(&copy, positionOnly ? 4 : 15) != IDOK)
        return FALSE;
    // Placeholders and bound fields take over the copy and stop here, without the merge and frame
    // steps below.
    if (positionOnly) {
        CopyFrom(&copy);
        return TRUE;
    }
    m_document->UpdateAllViews(nullptr, 0, nullptr);
    CopyFrom(&copy);
    // The caption and picture are worked out again after the copy, as the field may have been
    // changed in the sheet.
    if (m_mergeField) {
        ClearMergeValue();
        ApplyMergeRecord(m_document->GetMergeBinding(), m_document->IsFieldNameDisplay());
    }
    m_rect = GetVisibleImageRect();
    // The ink image is dropped because the settings just taken over may no longer match it.
    FreeInkImage();
    return TRUE;
}
