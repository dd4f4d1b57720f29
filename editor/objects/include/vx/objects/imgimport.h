// Picture import: the picture type of bytes and files, the job that turns a picture file into
// the in-memory form a picture object holds (a BMP image, or a metafile's own bytes), and the
// normalising of pasted DIBs.
#pragma once
#include "vx/base/cstring.h"
#include "vx/base/types.h"
#include "vx/document/metafileload.h"
#include "vx/ui/dlg.h"

#include <cstddef>

constexpr int VX_IMAGE_BMP = 0;
constexpr int VX_IMAGE_TIFF = 1;
constexpr int VX_IMAGE_ICON = 2;
constexpr int VX_IMAGE_GIF = 3;
constexpr int VX_IMAGE_JPEG = 4;
constexpr int VX_IMAGE_DIB = 5;
constexpr int VX_IMAGE_WMF = 6;
constexpr int VX_IMAGE_EMF = 7;
constexpr int VX_IMAGE_JPEG_LONG = 8;
constexpr int VX_IMAGE_PNG = 9;
constexpr int VX_IMAGE_TIFF_LONG = 10;

// The extension text of a picture type ("bmp" ... "tiff"); empty for others.
LPCTSTR ImageTypeExtension(int type);
// The type of a file's bytes (vx::DetectImageTypeFromBytes, readable by a decoder for the raster
// kinds); -1 when it cannot be read.
int GetImageFileType(LPCTSTR path);
// The same for bytes in memory; ext receives the type's extension text when given.
int DetectImageTypeInMemory(const BYTE* data, std::size_t size, CString* ext = nullptr);

// A raster picture decoded over white into a new 24-bit BMP image with its resolution; null
// when it cannot be decoded or is larger than the pictures we accept.
BYTE* DecodeRasterToBmp(const BYTE* data, std::size_t size, std::size_t* outSize = nullptr);

namespace vx {
// The progress window's template, its bar, its two texts (what is done, the file's name) and
// the first text's string.
constexpr UINT kImageProgressTemplate = 20103;
constexpr int kImageProgressBar = 20230;
constexpr int kImageProgressWhat = 20231;
constexpr int kImageProgressFile = 20232;
constexpr UINT kImageProgressString = 20618;
} // namespace vx

// The progress window of a JPEG decoding (template 20103), and the progress receiver of the
// monochrome converter. Without a window it only keeps the last percentage.
class CImageExchangingProgress : public CDialog {
    DECLARE_DYNAMIC(CImageExchangingProgress)
public:
    explicit CImageExchangingProgress(CWnd* parent = nullptr);
    // Centres the window on its parent's (the main window's when it has none).
    BOOL OnInitDialog() override;
    // The bar at percent of 0-100, painted at once when the window exists.
    virtual void SetProgress(int percent);
    int m_percent = 0;
};

// One import of one file.
class CImageImportJob : public CImageJobSink {
public:
    CImageImportJob(LPCTSTR path, bool interactive);
    ~CImageImportJob() override;

    // A new (new[]) BMP image or metafile image, or null; size receives its length.
    BYTE* Load(bool interactive, std::size_t* size = nullptr);

    // Messages only for an interactive job.
    void ShowError(UINT stringId) override;
    // The progress window's bar while a JPEG is decoded.
    void SetProgress(int percent) override;

    CString m_path;
    int m_type = -1;
    bool m_interactive = false;
    // Made only while an interactive load decodes a JPEG.
    CImageExchangingProgress m_progressWnd;
    // A further receiver of the JPEG progress, when set.
    CImageExchangingProgress* m_progress = nullptr;
};

// A pasted BMP image in a form a picture object holds: bit fields and RLE made plain, 16 bits
// made 24; a 32-bit image refused. Consumes the input (delete[]); null on refusal or failure.
BYTE* NormalizeDib(BYTE* bmp, std::size_t size, std::size_t* outSize = nullptr);
