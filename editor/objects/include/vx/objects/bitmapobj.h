// The picture object: a bitmap (kept as a whole BMP file image), a placeable Windows metafile
// or an enhanced metafile, with its crop and trimming shape, transparent colour, colour effect
// and the settings of its one-bit form.
#pragma once
#include "vx/document/pictobj.h"
#include "vx/objects/monoconv.h"

#include <cstddef>
#include <functional>
#include <memory>
#include <vector>

class CBitmap;
struct BitmapPrintScale;
namespace Gdiplus {
class ImageAttributes;
}
class CBitmapPanel;
class COleDataObject;
class CCmdUI;
class CRgn;
struct CTdxCounters;
struct LegacyRecordHeader;

// The image kinds of GetImageDataType.
constexpr int VX_PICTURE_NONE = -1;
constexpr int VX_PICTURE_BITMAP = 0;
constexpr int VX_PICTURE_PLACEABLE = 1;
constexpr int VX_PICTURE_ENHANCED = 3;

// Trimming shapes: 2 to 7 come from the shape library.
constexpr int VX_TRIMSHAPE_RECTANGLE = 0;
constexpr int VX_TRIMSHAPE_ELLIPSE = 1;
constexpr int VX_TRIMSHAPE_HEART = 7;

// Clipboard formats the picture takes, in order of preference.
constexpr UINT VX_CF_ENHMETAFILE = 14;
constexpr UINT VX_CF_METAFILEPICT = 3;
constexpr UINT VX_CF_DIB = 8;
constexpr UINT VX_CF_BITMAP = 2;

// Draw flags of pictures.
constexpr UINT VX_DRAW_TWO_COLOR = 0x100;
constexpr UINT VX_DRAW_BILINEAR = 0x400;
constexpr UINT VX_DRAW_DEVICE_MONO = 0x10000;

// Set by the view while it prints with its two-colour setting: pictures then print their one-bit
// form.
extern BOOL g_bPrintTwoColor;

class CBitmapObj : public CImageObj {
    DECLARE_SERIAL(CBitmapObj)
public:
    CBitmapObj();
    explicit CBitmapObj(const RECT& r, int unused = 0);
    ~CBitmapObj() override;

    // ---- the label-object operations ----
    void Serialize(CArchive& ar) override;
    void DrawTracker(CDC* dc, int mode, UINT flags) override;
    int GetHandleCursor(int n) override;
    BOOL MoveHandleTo(int n, CPoint point, int mode) override;
    void GetTypeName(CString& text) override;
    CVxPanel* GetPanel() override;
    UINT HasStyle(UINT mask) override;
    BOOL CopyStyleFrom(CVxObj* src, UINT mask) override;
    BOOL LoadStyleFromPanel(UINT mask, int parts, CVxPanel* panel) override;
    CVxObj* Clone() override;
    void Draw(CDC* dc, UINT flags) override;
    BOOL MoveBy(int dx, int dy) override;
    BOOL FitToRect(const RECT& rect, int mode, int a, int b = 0) override;
    BOOL SetRect(const RECT& rect) override;
    BOOL EditProperties() override;
    BOOL SetAngle(int angle) override;
    INT_PTR QueryState(VxQuery code, LPARAM arg = 0, void* out = nullptr) override;
    // data: a COleDataObject, or null to clear the picture.
    BOOL PasteData(void* data, UINT format, int flag) override;
    // source: a COleDataSource the picture is offered to.
    BOOL CacheClipboardData(void* source, UINT flags) override;
    BOOL SetMergeField(CDBMergeField* field, DWORD typeMask) override;
    void ApplyMergeRecord(CDBMerge* merge, BOOL captionMode) override;
    BOOL XmlExchange(CLbxFile* file, vx::XmlElement element, BOOL storing) override;
    BOOL ExportTdx(BOOL enable, LPCTSTR file, LPCTSTR section, CTdxCounters* counters) override;
    int TakeLegacyImage(const VxLegacyImage& block) override;

    // ---- the picture ----
    // -1, 0 (bitmap), 1 (placeable metafile) or 3 (enhanced metafile) of the bytes, or of the
    // working image.
    static int GetImageDataType(const BYTE* data, std::size_t size);
    int GetImageDataType() const { return GetImageDataType(m_image.data(), m_image.size()); }
    // The length the bytes' own header announces; 0 when it cannot be had from size bytes.
    static std::size_t GetImageDataSize(const BYTE* data, std::size_t size);
    bool HasBitmap() const { return GetImageDataType() == VX_PICTURE_BITMAP; }
    bool IsMetafile() const;
    BOOL IsEffectLocked();
    BOOL IsMonochromeBitmap() const;
    void FreeImages();
    void FreeEffectImage() { m_effectImage.clear(); }
    void FreeInkImage() { m_inkImage.clear(); }
    void FreeSourceBytes() { m_sourceBytes.clear(); }
    void CopyFrom(CBitmapObj* other);

    // ---- geometry (natural units: pixels of bitmaps, 1/720 inch of metafiles) ----
    SIZE GetNaturalSize() const;
    RECT GetNaturalRect() const;
    SIZE GetImageResolution();
    // mode 1 normal, 2 crop mode.
    void SetImageRect(const RECT& rect, int mode);
    RECT GetCropPageRect() const;
    RECT GetVisibleImageRect() const;
    RECT GetCropSourceRect() const;
    void ResetToNaturalSize();
    void ConstrainTrimHandle(int n, int x, int y, RECT& rect, int mode);
    void RotateGeometry(const RECT& natural, int angle);
    RECT RotateRectAboutFrame(const RECT& rect, int angle, const RECT& centre) const;
    BOOL RotateImageData(int angle, int oldAngle);
    // The region of the trimming shape over (x, y, w, h) in device units; FALSE for none.
    BOOL CreateTrimRegion(CRgn& region, int x, int y, int w, int h);

    // ---- effects ----
    void ApplyEffects(std::vector<BYTE>& image);
    void EnsureEffectImage();
    BOOL OnEffect(UINT id);
    BOOL OnAdjust(UINT id);
    void OnUpdateEffect(CCmdUI* cmd);
    void OnUpdateAdjust(CCmdUI* cmd);

    // ---- drawing ----
    void DrawImage(CDC* dc, const RECT& target, UINT flags);
    BOOL DrawBitmap(CDC* dc, const RECT& target, UINT flags, const RECT& source);
    // A picture larger than its place drawn from a copy scaled to it, kept in cache while
    // picture and place stay (printing: only one much larger, from the job's copy); false when
    // it is not one (drawn whole).
    bool DrawPrintScaled(CDC* dc, const std::vector<BYTE>& picture, const RECT& device, const RECT& source,
                         const Gdiplus::ImageAttributes& attributes);
    void DrawBitmapBanded(CDC* dc, const RECT& target, UINT flags);
    void DrawMetafile(CDC* dc, const RECT& target);
    BOOL DrawMonochromeForDevice(CDC* dc, const RECT& target);
    // The working image rendered at the device size, flipped; empty on failure.
    std::vector<BYTE> RenderForDevice(int width, int height);
    const std::vector<BYTE>& GetDrawSource(CDC* dc, UINT flags);
    void SetInkColors(CDC* dc);
    void DrawFieldCaption(CDC* dc, const RECT& target, const CString& caption);
    void DrawPlaceholder(CDC* dc);
    void DrawFrame(CDC* dc, const RECT& target, UINT flags);
    void DrawTrimOutline(CDC* dc, const RECT& target, UINT flags);

    // ---- files ----
    BOOL WriteTdxSection(LPCTSTR file, LPCTSTR section, CTdxCounters* counters);
    // The working image of a bitmap (convert: in one bit with the converter's defaults).
    BOOL SaveImageToFile(LPCTSTR path, int convert);
    // The record of the oldest label files: two words, the common record, two words (the second
    // the image record's length n), the image record. The bytes consumed; 0 when it does not
    // hold (the object then has no picture).
    int ReadLegacy(const BYTE* data, std::size_t size, const LegacyRecordHeader& header);
    // The image record itself (n bytes); FALSE when it does not hold.
    BOOL ReadLegacyImageRecord(const BYTE* record, std::size_t n, BOOL trimming, const RECT& trimRect);

    // ---- sources ----
    // path null: the open dialog asks.
    BOOL LoadFromFile(LPCTSTR path, BOOL showErrors, BOOL progress);
    // flags bit 0: keep the effect where it still applies; bit 1: no progress window.
    BOOL ReplaceImageFromFile(LPCTSTR path, UINT flags);
    BOOL ReplaceImageFromDialog(BOOL keep);
    // A picture fetched by address (pictures named by pasted HTML). Nothing fetched and no
    // size asked for: no picture, answer 1. With size, a picture that cannot be shown answers 0
    // and the size to reserve for it.
    BOOL LoadFromUrl(LPCTSTR address, int flag, SIZE* size);
    // Takes the bitmap's picture (the bitmap is deleted) and the frame; with oneBit the picture
    // is dithered to one bit.
    BOOL SetFromBitmap(CBitmap* bitmap, const RECT& rect, int oneBit);
    BOOL FinishImageLoad(BOOL resize);
    UINT GetPasteFormat(COleDataObject* data, UINT wanted);
    BOOL PasteFromDataObject(COleDataObject* data, UINT format);
    BOOL ApplyReturnAddress(BOOL clear);
    // The value of the bound picture column for this record: the bytes of an OLE-object field,
    // or a null value (which clears the picture). FALSE when no picture was taken.
    BOOL TakeMergePicture(const BYTE* data, std::size_t size, bool null);

    // ---- the model ----
    std::vector<BYTE> m_image;       // working image; for bitmaps turned by the angle
    std::vector<BYTE> m_effectImage; // cache: the working image with the effect
    std::vector<BYTE> m_inkImage;    // cache: one-bit form for two-colour output
    // cache: the picture decoded and scaled to its place on the printing device, taken again
    // for every page and record of a job while the picture and the place stay the same
    std::shared_ptr<BitmapPrintScale> m_printScale;
    // cache: the same for the screen, at the view's zoom, so that a repaint does not decode the
    // whole picture; a printing device and the screen keep a copy each
    std::shared_ptr<BitmapPrintScale> m_screenScale;
    std::vector<BYTE> m_sourceBytes; // what is saved: a JPEG file, else the picture as loaded
    RECT m_orgRect{};                // page rectangle of the whole picture
    RECT m_trimRect{};               // the shown part, natural units
    int m_effect = VX_IMAGE_EFFECT_NONE;
    int m_brightness = 50;
    int m_contrast = 50;
    int m_photoIndex = 4;
    int m_trimming = 0;
    int m_trimShape = 0;
    int m_transparent = 0;
    COLORREF m_transparentColor = 0xFFFFFF;
    MonoOptions m_mono{};
    int m_firstMerge = 1;

protected:
    void InitMembers();
    BOOL TakeNewImage(std::vector<BYTE> image);
    DECLARE_MESSAGE_MAP()

private:
    BOOL ReadXml(CLbxFile* file, vx::XmlElement element);
    BOOL WriteXml(CLbxFile* file, vx::XmlElement element);
    bool m_cropMode = false;
};

// The lbx keyword lists of the picture element.
extern const char16_t* const kVxTrimShapes;
extern const char16_t* const kVxImageEffects;
extern const char16_t* const kVxMonoKinds;
extern const char16_t* const kVxDitherKinds;

namespace vx {
// The open dialog of the picture commands; empty for Cancel. Tests install their own.
using PictureFileDialog = CString (*)();
void SetPictureFileDialog(PictureFileDialog dialog);
// The photo-correction choice (the preset 0..8, -1 for Cancel). Tests install their own.
using PhotoPresetDialog = int (*)(CBitmapObj* picture);
void SetPhotoPresetDialog(PhotoPresetDialog dialog);
PhotoPresetDialog GetPhotoPresetDialog();
// Fetches the bytes at an address; the label view registers it (the picture objects lie below
// the view).
using PictureUrlLoader = std::function<bool(const CString& address, std::vector<BYTE>& out)>;
void SetPictureUrlLoader(PictureUrlLoader loader);
} // namespace vx
