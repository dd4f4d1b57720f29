// The thumbnails of a folder's label files, on the frame module's grid of cells.
#pragma once
#include "vx/ui/cellgrid.h"

#include <memory>
#include <vector>

// What a label file cell holds: nothing tried yet, a picture, or a file that failed.
class CLayoutFileView : public CMultiCell {
    DECLARE_DYNAMIC(CLayoutFileView)
public:
    CLayoutFileView();
    ~CLayoutFileView() override;

    // Lists the folder's files of the mode (none: the current folder) in cells of the size
    // given, selecting the named file (else the first); the number of files. Setting the
    // folder already shown changes nothing.
    int SetFolder(LPCTSTR folder, int cellWidth, int cellHeight, LPCTSTR selectName);
    // The selected file's name; its index, -1 when no file is selected.
    int GetSelectedName(CString& name) const;
    // The cell has a rendered picture.
    BOOL HasImage(int index) const;
    // The cell's file was tried and could not be drawn.
    BOOL HasFailed(int index) const;
    const CString& GetFolder() const { return m_folder; }

    void DrawItem(VXDRAWITEM* item) override;
    std::unique_ptr<QImage> CreateCellImage(int index, const CSize& size) override;

    // File-kind mode (VX_THUMB_*).
    int m_mode = 2;
    CString m_folder;

private:
    struct Entry {
        int state = 0; // 0 not tried, 1 failed, 2 picture
        std::unique_ptr<QImage> image;
    };
    bool DrawCellImage(QImage& image, const CString& name, const CSize& size);
    std::vector<Entry> m_images;
    bool m_folderSet = false;
};
