// Placeable Windows metafiles of the picture import and the metafile paste: loading a file,
// checking it, and drawing its records into a DC (our own reader of the drawing records that
// pictures use: states, pens, brushes, lines, shapes and pixels; text and bitmaps are left out).
// The header helpers (IsPlaceableMetafile, BuildPlaceableHeader, GetPlaceableMetafileBounds)
// are the ones of vx/metafile.h.
#pragma once
#include "vx/base/cstring.h"
#include "vx/base/types.h"
#include "vx/gdi/dc.h"
#include "vx/gdi/metafile.h"

#include <cstddef>
#include <memory>
#include <vector>

// What the loader reports to while it reads: the picture-import job (vx/objects/imgimport.h)
// derives from this. By default errors go through the editor's message box.
class CImageJobSink {
public:
    virtual ~CImageJobSink() = default;
    virtual void ShowError(UINT stringId);
    virtual void SetProgress(int percent) { m_progress = percent; }
    int m_progress = 0;
};
void ImageJobError(CImageJobSink* job, UINT stringId);
void ImageJobProgress(CImageJobSink* job, int percent);

// String ids of the loader's messages.
constexpr UINT IDS_VX_IMAGE_CANNOT_OPEN = 602;
constexpr UINT IDS_VX_LOW_MEMORY = 320;

class CMetafileLoader {
public:
    // Reads the whole file; no data when it cannot be read.
    CMetafileLoader(LPCTSTR path, CImageJobSink* job);
    ~CMetafileLoader();
    CMetafileLoader(const CMetafileLoader&) = delete;
    CMetafileLoader& operator=(const CMetafileLoader&) = delete;

    // A copy (new[]) of the loaded bytes when they start with the placeable key; null otherwise.
    // size receives the copy's length.
    BYTE* GetPlaceableCopy(DWORD* size = nullptr);
    // The caller takes the data (delete[]).
    BYTE* Detach();
    const BYTE* GetData() const { return m_data; }
    DWORD GetSize() const { return m_size; }

    CImageJobSink* m_job = nullptr;
    DWORD m_size = 0;
    BYTE* m_data = nullptr;
};

// A Windows metafile read into its records, ready to be drawn.
class CVxMetafile {
public:
    struct Record {
        WORD function = 0;
        std::size_t offset = 0; // of the parameters in Bytes()
        std::size_t length = 0; // parameter bytes
    };

    // The metafile bits (after the placeable header); the window starts as bounds. FALSE when
    // the header or a record does not fit the bytes.
    BOOL Read(const BYTE* bits, std::size_t size, const RECT& bounds, int unitsPerInch);
    // Draws the records scaled from the metafile's window into rect (logical units of dc).
    // The DC's state is the same afterwards.
    BOOL Play(CDC* dc, const RECT& rect) const;

    const std::vector<Record>& Records() const { return m_records; }
    const std::vector<BYTE>& Bytes() const { return m_bytes; }
    RECT Bounds() const { return m_bounds; }
    int UnitsPerInch() const { return m_unitsPerInch; }
    int ObjectCount() const { return m_objects; }

private:
    std::vector<BYTE> m_bytes;
    std::vector<Record> m_records;
    RECT m_bounds{};
    int m_unitsPerInch = 0;
    int m_objects = 0;
};

// The drawable metafile of a buffer holding a placeable header (size: the buffer's length);
// null when the buffer is not one or the metafile after the header does not hold.
std::unique_ptr<CVxMetafile> PlaceableMetafileToEnhanced(const BYTE* buffer, std::size_t size);
