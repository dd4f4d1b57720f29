// Bitmaps read from resources and .bmp files with a palette built from their colour table, and
// the enhanced-metafile file data that the picture import hands on.
#pragma once
#include "vx/base/cstring.h"
#include "vx/base/types.h"

#include <memory>
#include <string>
#include <vector>

class QImage;

namespace vx {
class Dib;
}

class CDib {
public:
    CDib();
    virtual ~CDib();

    // 1 when the bitmap resource loads, else 0 (and nothing is kept).
    virtual BOOL LoadFromResource(UINT id);
    // 0 for a file that is missing, does not begin with "BM" or whose sizes pass its end.
    virtual BOOL LoadFromFile(const CString& path);
    // Frees the picture.
    void Free();
    // The picture, one to one or stretched (a null image when nothing is loaded).
    QImage ToImage() const;
    QImage ToImage(int width, int height) const;

    bool IsNull() const;
    int Width() const;
    int Height() const;
    int BitCount() const;
    // 2 to the power of the bits per pixel.
    DWORD ColorCount() const { return m_colors; }
    // Entries of the logical palette: the colour table for 1 to 256 colours; for deeper
    // pictures the halftone palette of the screen (HalftonePalette true); none otherwise.
    const std::vector<COLORREF>& PaletteEntries() const { return m_palette; }
    bool HalftonePalette() const { return m_halftone; }
    const CString& Path() const { return m_path; }

private:
    BOOL Take(std::unique_ptr<vx::Dib> dib);
    void BuildPalette();
    std::unique_ptr<vx::Dib> m_dib;
    DWORD m_colors = 0;
    std::vector<COLORREF> m_palette;
    bool m_halftone = false;
    CString m_path;
};

// The whole file of an enhanced metafile, copied for the image import.
struct MetafileFileData {
    std::string data;
    bool read = false;

    // Reads the file; false when it cannot be read.
    bool Load(const CString& path);
    void FreeConvBuffer();
    // The first record is the header (type 1).
    static bool IsEnhancedMetafile(const std::string& bytes);
    // A copy of the data; empty when nothing was read, the data is empty or no enhanced
    // metafile. message receives 602 when the file was not read, 0 otherwise.
    std::string Copy(UINT* message = nullptr) const;
    // The header's frame rectangle (hundredths of a millimetre); false when too short.
    static bool Frame(const std::string& bytes, RECT& frame);
};
