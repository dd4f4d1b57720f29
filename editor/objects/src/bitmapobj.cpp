/*
 * Keeps a picture's bytes as they came and tells from their first bytes whether they are a bitmap
 * or a metafile. Effects leave those bytes alone: a command stores its settings, drops the derived
 * effect copy and asks for a repaint, and EnsureEffectImage builds the copy again from m_image
 * when it is next needed. The stored effect is the command's own id, so commands, menu checks and
 * ApplyEffects compare the same numbers. Code that changes the bytes or the settings must drop the
 * derived images too, or old pixels are drawn.
 */
#include "vx/objects/bitmapobj.h"

#include "bitmapproc.h"
#include "vx/document/vxdoc.h"
#include "vx/gdi/dib.h"
#include "vx/objects/bitmappanel.h"
#include "vx/document/frameservices.h"
#include "vx/ui/clipboard.h"
#include "vx/ui/cmdui.h"
#include "vx/ui/res.h"

#include <algorithm>
#include <cstring>

IMPLEMENT_SERIAL(CBitmapObj, CImageObj, VERSIONABLE_SCHEMA | VX_SCHEMA_PICTURE_KINDS)

BOOL g_bPrintTwoColor = FALSE;

// The effect commands answer 0 when the picture cannot take them, so that the command goes on
// to the next target.
BEGIN_MESSAGE_MAP(CBitmapObj, CImageObj)
    ON_UPDATE_COMMAND_UI_RANGE(36200, 36203, OnUpdateAdjust)
    ON_UPDATE_COMMAND_UI(36204, OnUpdateEffect)
    ON_UPDATE_COMMAND_UI_RANGE(36211, 36217, OnUpdateEffect)
    {WM_COMMAND, CN_COMMAND, 36200u, 36203u, nullptr,
     [](CCmdTarget* t, AFX_MSGARGS& a) -> BOOL { return static_cast<CBitmapObj*>(t)->OnAdjust(a.nID); }},
    {WM_COMMAND, CN_COMMAND, 36211u, 36217u, nullptr,
     [](CCmdTarget* t, AFX_MSGARGS& a) -> BOOL { return static_cast<CBitmapObj*>(t)->OnEffect(a.nID); }},
END_MESSAGE_MAP()

namespace {

constexpr UINT kPictureTypeNameText = 20622;
constexpr int kPhotoEffect = 36217;

// Goes through memcpy because p may be unaligned. The caller must have checked that four bytes can
// be read.
DWORD Le32(const BYTE* p)
{
    DWORD v = 0;
    std::memcpy(&v, p, 4);
    return v;
}

vx::PhotoPresetDialog& PhotoDialog()
{
    static vx::PhotoPresetDialog dialog = nullptr;
    return dialog;
}

// Accepts both separators, so "a\b/c.bmp" gives "c.bmp". A path without a separator comes back
// whole, and one ending in a separator gives an empty name.
CString LastPathComponent(const CString& path)
{
    const std::u16string& s = path.Str();
    const auto cut = s.find_last_of(u"\\/");
    return CString(cut == std::u16string::npos ? s : s.substr(cut + 1));
}

} // namespace

namespace vx {
void SetPhotoPresetDialog(PhotoPresetDialog dialog)
{
    PhotoDialog() = dialog;
}

PhotoPresetDialog GetPhotoPresetDialog() { return PhotoDialog(); }
} // namespace vx

// ---- construction -----------------------------------------------------------------------

CBitmapObj::CBitmapObj()
{
    InitMembers();
}

CBitmapObj::CBitmapObj(const RECT& r, int unused) : CImageObj(r, unused)
{
    InitMembers();
    // Until a picture comes the whole picture covers the frame.
    m_orgRect = r;
}

CBitmapObj::~CBitmapObj()
{
    FreeImages();
}

// Order matters here: the panel load comes after m_trimming is cleared and may set it again, while
// the pen style, set after the load, replaces what the load left there. Style 5 makes DrawFrame
// draw no frame, and 50 is the neutral value of brightness and contrast that EnsureEffectImage
// tests for.
void CBitmapObj::InitMembers()
{
    m_inkImage.clear();
    m_trimming = 0;
    m_transparent = 0;
    m_image.clear();
    m_originalName.Empty();
    m_sourceBytes.clear();
    LoadStyleFromPanel(UINT(-1), 0, GetPanel());
    m_logPen.lopnStyle = 5;
    m_effectImage.clear();
    m_effect = VX_IMAGE_EFFECT_NONE;
    m_photoIndex = 4;
    m_brightness = 50;
    m_contrast = 50;
    m_mono = GetBitmapPanel()->GetMonoOptions();
    m_firstMerge = 1;
    m_trimRect = RECT{};
}

// Drops the bytes only; effect settings and rectangles stay as they are.
void CBitmapObj::FreeImages()
{
    m_image.clear();
    m_effectImage.clear();
    m_inkImage.clear();
    m_sourceBytes.clear();
}

// ---- the picture ------------------------------------------------------------------------

int CBitmapObj::GetImageDataType(const BYTE* data, std::size_t size)
{
    // Two bytes are enough to name a bitmap, so a bitmap answer does not promise a whole header;
    // readers of the header check the size themselves.
    if (!data || size < 2)
        return VX_PICTURE_NONE;
    if (data[0] == 'B' && data[1] == 'M')
        return VX_PICTURE_BITMAP;
    if (size < 4)
        return VX_PICTURE_NONE;
    const DWORD first = Le32(data);
    if (first == 0x9AC6CDD7u)
        return VX_PICTURE_PLACEABLE;
    if (first == 1)
        return VX_PICTURE_ENHANCED;
    return VX_PICTURE_NONE;
}

// Gives the length the data declares for itself, or 0 when the kind is unknown, the header is cut
// short or the declared length exceeds the buffer.
std::size_t CBitmapObj::GetImageDataSize(const BYTE* data, std::size_t size)
{
    std::size_t n = 0;
    switch (GetImageDataType(data, size)) {
    case VX_PICTURE_BITMAP: {
        if (size < 54)
            return 0;
        BITMAPINFOHEADER h;
        std::memcpy(&h, data + 14, sizeof h);
        // A negative height marks a top-down bitmap. It is widened before the sign changes because
        // the lowest 32-bit value has no positive counterpart.
        const std::uint64_t height = h.biHeight < 0 ? -std::int64_t(h.biHeight) : h.biHeight;
        const std::uint64_t rows = vx::DibRowBytes(h.biWidth < 0 ? 0 : std::uint64_t(h.biWidth), h.biBitCount) * height;
        const std::vector<BYTE> head(data, data + 54);
        const std::uint64_t all = 54 + vx::pic::ColorTableBytes(head) + rows;
        n = all <= size ? std::size_t(all) : 0;
        break;
    }
    case VX_PICTURE_PLACEABLE:
        // The length at byte 28 counts 16-bit words and leaves out the 22-byte placeable header:
        // 100 words make 22 + 200 = 222 bytes.
        if (size >= 32)
            n = 22 + 2 * std::size_t(Le32(data + 28));
        break;
    case VX_PICTURE_ENHANCED:
        // An enhanced metafile header holds the file's whole length in bytes at offset 48, so 52
        // bytes must be there to read it.
        if (size >= 52)
            n = Le32(data + 48);
        break;
    default:
        break;
    }
    return n <= size ? n : 0;
}

bool CBitmapObj::IsMetafile() const
{
    const int kind = GetImageDataType();
    return kind == VX_PICTURE_PLACEABLE || kind == VX_PICTURE_ENHANCED;
}

BOOL CBitmapObj::IsEffectLocked()
{
    return !HasBitmap() || PlaceholderKind() != 0;
}

BOOL CBitmapObj::IsMonochromeBitmap() const
{
    return HasBitmap() && vx::pic::IsOneBit(m_image);
}

// Copies the bytes and settings but not the effect copy: CopyStyleFrom drops that one, and it is
// rebuilt from the copied data when needed.
void CBitmapObj::CopyFrom(CBitmapObj* other)
{
    if (!other || other == this)
        return;
    m_orgRect = other->m_orgRect;
    m_trimRect = other->m_trimRect;
    m_image = other->m_image;
    m_sourceBytes = other->m_sourceBytes;
    CopyStyleFrom(other, UINT(-1));
    CImageObj::operator=(*other);
}

CVxObj* CBitmapObj::Clone()
{
    auto* copy = new CBitmapObj;
    copy->CopyFrom(this);
    return copy;
}

// ---- style ------------------------------------------------------------------------------

void CBitmapObj::GetTypeName(CString& text)
{
    text = vx::LoadStringOrEmpty(kPictureTypeNameText);
}

CVxPanel* CBitmapObj::GetPanel()
{
    return GetBitmapPanel();
}

// Answers the part of mask this object supports. Metafiles lose rotation and 128; an object
// without a picture keeps both, since only metafiles are left out.
UINT CBitmapObj::HasStyle(UINT mask)
{
    UINT has = VX_STYLE_PEN | VX_STYLE_COLORS | 8192;
    if (!IsMetafile())
        has |= VX_STYLE_ROTATE | 128;
    return mask & has;
}

BOOL CBitmapObj::CopyStyleFrom(CVxObj* src, UINT mask)
{
    // A mask with its top bit set skips the base class, except when all bits are set: 0x80000001
    // skips it, 0xFFFFFFFF does not. The picture settings below are copied for either.
    if (mask == UINT(-1) || int(mask) >= 0)
        CImageObj::CopyStyleFrom(src, mask);
    if (src && src->IsKindOf(RUNTIME_CLASS(CBitmapObj))) {
        const auto* o = static_cast<const CBitmapObj*>(src);
        m_effect = o->m_effect;
        m_brightness = o->m_brightness;
        m_contrast = o->m_contrast;
        m_photoIndex = o->m_photoIndex;
        m_trimming = o->m_trimming;
        m_trimShape = o->m_trimShape;
        m_transparent = o->m_transparent;
        m_transparentColor = o->m_transparentColor;
        m_mono = o->m_mono;
        m_firstMerge = o->m_firstMerge;
        FreeEffectImage();
    }
    return TRUE;
}

// Only a full mask takes the trimming and transparent colour from a bitmap panel, and the answer
// is then TRUE whatever the base class said.
BOOL CBitmapObj::LoadStyleFromPanel(UINT mask, int parts, CVxPanel* panel)
{
    const BOOL base = CImageObj::LoadStyleFromPanel(mask, parts, panel);
    CVxPanel* used = panel ? panel : GetPanel();
    if (mask == UINT(-1) && used && used->IsKindOf(RUNTIME_CLASS(CBitmapPanel))) {
        const auto* p = static_cast<const CBitmapPanel*>(used);
        m_trimming = p->m_trimming;
        m_trimShape = p->m_trimShape;
        m_transparentColor = p->m_transparentColor;
        return TRUE;
    }
    return base;
}

// ---- state ------------------------------------------------------------------------------

INT_PTR CBitmapObj::QueryState(VxQuery code, LPARAM arg, void* out)
{
    const bool picture = !m_image.empty();
    switch (code) {
    case VxQuery::PasteFormat:
        return INT_PTR(GetPasteFormat(static_cast<COleDataObject*>(out), UINT(arg)));
    case VxQuery::PastePicture:
        return 1;
    case VxQuery::DrawRect: {
        const int kind = GetImageDataType();
        if (kind == VX_PICTURE_NONE)
            return 0;
        const SIZE natural = GetNaturalSize();
        RECT r{m_rect.left, m_rect.top, m_rect.left + natural.cx, m_rect.top + natural.cy};
        if (kind == VX_PICTURE_BITMAP) {
            const SIZE res = GetImageResolution();
            if (res.cx <= 0 || res.cy <= 0)
                return 0;
            // Turns pixels into page units of 1/720 inch: 300 pixels at 192 per inch give 720 *
            // 300 / 192 = 1125.
            auto page = [](LONG v, LONG per) { return LONG(MulDiv(720, v, per)); };
            if (m_trimming) {
                r.right = m_rect.left + page(m_trimRect.right - m_trimRect.left, res.cx);
                r.bottom = m_rect.top + page(m_trimRect.bottom - m_trimRect.top, res.cy);
            } else {
                r.right = m_rect.left + page(natural.cx, res.cx);
                r.bottom = m_rect.top + page(natural.cy, res.cy);
            }
        }
        if (out)
            *static_cast<RECT*>(out) = r;
        return 1;
    }
    case VxQuery::FieldTypes:
        return 1024;
    // Without a picture, a frame under 5 units in either direction counts as empty.
    case VxQuery::EmptyRect:
        if (!picture)
            return (m_rect.right - m_rect.left < 5 || m_rect.bottom - m_rect.top < 5) ? 1 : 0;
        return CImageObj::QueryState(code, arg, out);
    // With arg 0 this only asks whether there is a picture. Otherwise 0 stands for one-bit or
    // unknown data, 2 for the photo effect and 1 for the rest.
    case VxQuery::PictureColour: {
        if (!picture)
            return 0;
        if (arg == 0)
            return 1;
        const int kind = GetImageDataType();
        if (kind == VX_PICTURE_BITMAP) {
            if (IsMonochromeBitmap())
                return 0;
            return m_effect == kPhotoEffect ? 2 : 1;
        }
        return kind == VX_PICTURE_PLACEABLE || kind == VX_PICTURE_ENHANCED ? 1 : 0;
    }
    case VxQuery::PlaceholderKind:
        if (!picture && !m_mergeField)
            return 2;
        return CImageObj::QueryState(code, arg, out);
    case VxQuery::AcceptsPaste: {
        if (PlaceholderKind() == 0)
            return 0;
        const UINT format = UINT(arg);
        if (format != 0 && format != VX_CF_ENHMETAFILE && format != VX_CF_METAFILEPICT && format != VX_CF_DIB &&
            format != VX_CF_BITMAP)
            return 0;
        // Here out carries input: the marker value 1, or the name of the file offered. The marker
        // must be tested before out is read as a string. With a stored name "C:\a\Logo.bmp", an
        // offered "logo.BMP" answers 2 and another name 0.
        if (out == reinterpret_cast<void*>(1) || m_originalName.IsEmpty())
            return 1;
        if (!out)
            return 0;
        const CString name = LastPathComponent(CString(static_cast<LPCTSTR>(out)));
        return name.CompareNoCase(LastPathComponent(m_originalName)) == 0 ? 2 : 0;
    }
    case VxQuery::TdxKind:
        // Moves bit 1024 of arg, the value FieldTypes answers, down to 2: 1024 >> 9 is 2.
        return (INT_PTR(DWORD(arg) >> 9)) & 2;
    case VxQuery::ChangeImage:
        if (!m_mergeField)
            return 2;
        return CImageObj::QueryState(code, arg, out);
    case VxQuery::Fillable: {
        IVxFrameServices* frame = vx::FrameServices();
        return frame && frame->GetEditorMode() == 1 && m_trimShape >= 2 ? 0 : 1;
    }
    case VxQuery::Mirrorable:
        return 1;
    default:
        return CImageObj::QueryState(code, arg, out);
    }
}

BOOL CBitmapObj::SetMergeField(CDBMergeField* field, DWORD typeMask)
{
    m_firstMerge = m_document ? 0 : 1;
    return CImageObj::SetMergeField(field, typeMask);
}

// ---- effects ----------------------------------------------------------------------------

void CBitmapObj::ApplyEffects(std::vector<BYTE>& image)
{
    // Changes the buffer it is given in place. The one-bit and photo branches do not use
    // brightness and contrast, which is why OnUpdateAdjust greys the adjust commands for them. The
    // ink image is derived from the result, so it goes too.
    if (image.empty() || !HasBitmap())
        return;
    if (m_effect == 36212) {
        image = vx::pic::ToOneBit(image, &m_mono);
    } else if (m_effect == kPhotoEffect) {
        image = vx::pic::PhotoCorrection(image, GetCropSourceRect(), m_photoIndex);
    } else {
        vx::pic::ApplyColorEffect(image, m_effect, m_brightness, m_contrast);
    }
    FreeInkImage();
}

// An empty m_effectImage means either that nothing changes the picture or that the copy has to be
// made; the neutral settings tell the two apart and save a second copy of the bytes.
void CBitmapObj::EnsureEffectImage()
{
    if (!HasBitmap() || !m_effectImage.empty())
        return;
    if (m_effect == VX_IMAGE_EFFECT_NONE && m_brightness == 50 && m_contrast == 50)
        return;
    m_effectImage = m_image;
    ApplyEffects(m_effectImage);
}

BOOL CBitmapObj::OnEffect(UINT id)
{
    if (IsEffectLocked())
        return FALSE;
    int brightness = 50, contrast = 50, photo = m_photoIndex;
    // One-bit pictures take only "none" and "invert". Other ids answer TRUE, so the command ends
    // here without a change.
    if (IsMonochromeBitmap()) {
        if (id != VX_IMAGE_EFFECT_NONE && id != VX_IMAGE_EFFECT_INVERT)
            return TRUE;
    } else {
        if (id == UINT(kPhotoEffect)) {
            // Without a dialog the current preset is confirmed.
            const int chosen = PhotoDialog() ? PhotoDialog()(this) : m_photoIndex;
            // A negative choice leaves everything as it was, and since undo is recorded further
            // down, no undo step is left behind.
            if (chosen < 0)
                return TRUE;
            photo = chosen;
        }
        if (id == 36216) {
            brightness = 95;
            contrast = 10;
        }
    }
    // Undo has to be recorded before the members change, so that it can hold the old settings.
    if (m_document)
        m_document->RecordUndoFirstTime(this, 3, 404);
    m_transparent = 0;
    m_effect = int(id);
    m_brightness = brightness;
    m_contrast = contrast;
    m_photoIndex = photo;
    FreeEffectImage();
    Invalidate(nullptr);
    return TRUE;
}

BOOL CBitmapObj::OnAdjust(UINT id)
{
    if (IsEffectLocked() || IsMonochromeBitmap())
        return FALSE;
    if (m_document)
        m_document->RecordUndoFirstTime(this, 3, 404);
    // Keeps the value within 0 to 100: 98 + 5 stops at 100, and 3 - 5 stops at 0.
    auto step = [](int v, int by) {
        v += by;
        return v > 100 ? 100 : (v < 1 ? 0 : v);
    };
    switch (id) {
    case 36200: m_brightness = step(m_brightness, 5); break;
    case 36201: m_brightness = step(m_brightness, -5); break;
    case 36202: m_contrast = step(m_contrast, 5); break;
    case 36203: m_contrast = step(m_contrast, -5); break;
    default: break;
    }
    m_transparent = 0;
    FreeEffectImage();
    Invalidate(nullptr);
    return TRUE;
}

void CBitmapObj::OnUpdateAdjust(CCmdUI* cmd)
{
    if (!cmd)
        return;
    if (IsEffectLocked() || IsMonochromeBitmap() || m_effect == 36212 || m_effect == kPhotoEffect || m_mergeField) {
        cmd->Enable(FALSE);
        return;
    }
    switch (cmd->m_nID) {
    case 36200: cmd->Enable(m_brightness < 100); break;
    case 36201: cmd->Enable(m_brightness > 0); break;
    case 36202: cmd->Enable(m_contrast < 100); break;
    case 36203: cmd->Enable(m_contrast > 0); break;
    default: cmd->Enable(FALSE); break;
    }
}

// The check mark works because m_effect holds a command id, so at most one id of the range
// matches.
void CBitmapObj::OnUpdateEffect(CCmdUI* cmd)
{
    if (!cmd)
        return;
    cmd->Enable(!IsEffectLocked() && !m_mergeField);
    cmd->SetCheck(int(cmd->m_nID) == m_effect ? 1 : 0);
}
