// The base of the label objects that show a picture: source file name, alignment inside a line
// of text, the picture record of older label files and its conversion into an image or
// clip-art object, the shared palette and the picture file filter.
#pragma once
#include "vx/document/objstyle.h"
#include "vx/document/vxobj.h"
#include "vx/gdi/gdidefs.h"

#include <cstddef>
#include <functional>
#include <vector>

class CArchive;
class CPalette;
class CCmdUI;

// The picture defaults panel of the picture kinds: the common keys of "Objects" and nothing of
// its own, so it writes nothing back.
class CImagePanel : public CVxPanel {
    DECLARE_DYNCREATE(CImagePanel)
public:
    void LoadDefaults() override { CVxPanel::LoadDefaults(); }
    void SaveDefaults() override {}
};

// Image data of a picture read from an older label file.
struct VxLegacyImage {
    int loaded = 0;
    DWORD unused1 = 0;
    DWORD unused2 = 0;
    COLORREF transparentColor = 0;
    DWORD trimming = 0;
    DWORD trimShape = 0;
    RECT orgRect{};
    RECT unusedRect{};
    RECT trimRect{};
    BYTE* dib = nullptr; // new[], owned by the object holding the block
    std::size_t dibSize = 0;
    int kind = 0; // 2 clip art
    DWORD unused3 = 0;
    BYTE* fileData = nullptr; // the JPEG bytes, new[]
    DWORD fileDataSize = 0;
    int effect = 0;
    int brightness = 0;
    int contrast = 0;
    int photoIndex = 0;
    int transparent = 0;
    BYTE monoSettings[30]{};
};

// Image effect commands.
constexpr int VX_IMAGE_EFFECT_NONE = 36211;
constexpr int VX_IMAGE_EFFECT_INVERT = 36215;

// Alignment in a line of text.
extern const char16_t* const kVxAlignInText;

class CImageObj : public CVxObj {
    DECLARE_SERIAL(CImageObj)
public:
    CImageObj();
    explicit CImageObj(const RECT& r, int unused = 0);
    ~CImageObj() override;
    CImageObj& operator=(const CImageObj& src);

    // lbl: the base record, then the name and alignment (or an older picture record).
    void Serialize(CArchive& ar) override;
    BOOL MoveHandleTo(int n, CPoint point, int mode) override;
    CVxPanel* GetPanel() override;
    UINT HasStyle(UINT mask) override;
    BOOL CopyStyleFrom(CVxObj* src, UINT mask) override;
    BOOL LoadStyleFromPanel(UINT mask, int parts, CVxPanel* panel) override;
    BOOL SaveStyleToPanel(UINT mask, int parts, CVxPanel* panel) override;
    CVxObj* Clone() override;
    BOOL MoveBy(int dx, int dy) override;
    BOOL FitToRect(const RECT& rect, int mode, int a, int b = 0) override;
    BOOL SetRect(const RECT& rect) override;
    // A plain picture has no property sheet; the picture kinds open their own.
    BOOL EditProperties() override;
    BOOL SetAngle(int angle) override;
    void Invalidate(CVxView* view) override;
    INT_PTR QueryState(VxQuery code, LPARAM arg = 0, void* out = nullptr) override;
    BOOL PasteData(void* data, UINT format, int flag) override;
    void ApplyMergeRecord(CDBMerge* merge, BOOL captionMode) override;
    // Writes or reads the picture attributes of the kind's element.
    BOOL XmlExchange(CLbxFile* file, vx::XmlElement element, BOOL storing) override;

    // The picture kinds take over the block of an older file.
    virtual int TakeLegacyImage(const VxLegacyImage& block);

    void GetOriginalName(CString& out) const { out = m_originalName; }
    int SetAlignInText(int value);
    // The smaller printer resolution of the page's paper; 360 when there is none.
    void GetPrinterResolution(SIZE& out);

    int m_alignInText = 1;
    VxLegacyImage m_legacyImage;
    CString m_originalName;

protected:
    void OnUpdateImageCommand(CCmdUI* cmdUI);
    DECLARE_MESSAGE_MAP()

private:
    void ReadLegacyRecord(CArchive& ar, int schema);
    void DecodeLegacyPicture(std::vector<BYTE>& data);
    void FreeLegacyImage();
};

constexpr UINT VX_SCHEMA_PICTURE_KINDS = 42;

// Maps c from the coordinates of a into those of b (a without area gives a).
void CalcImageRect(RECT& out, const RECT& a, const RECT& b, const RECT& c);
// The file-dialog filter of the picture formats.
void BuildImageFileFilter(CString& out);
// The palette realized for pictures on palette displays, made on first use.
CPalette& GetPicturePalette();

namespace vx {
// Makes the replacement of an older picture: the clip-art kind for kind 2, else the image kind,
// by class name; null when that kind is not there. Tests install their own.
using LegacyPictureFactory = std::function<CImageObj*(int kind)>;
void SetLegacyPictureFactory(LegacyPictureFactory factory);
// The picture type of bytes: 0 BMP, 1 TIFF, 2 icon, 3 GIF, 4 JPEG, 6 WMF, 7 EMF, 9 PNG; -1.
int DetectImageTypeFromBytes(const BYTE* data, std::size_t size);
} // namespace vx
