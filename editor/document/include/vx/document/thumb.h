// Labels in miniature: the label files of a folder, fitting a sheet into a cell of pixels, and
// drawing a label file's active page there.
#pragma once
#include "vx/base/collections.h"
#include "vx/base/cstring.h"
#include "vx/base/types.h"

class CDC;

// File-kind mode bits: 1 or 2 list label files ("*.lbx", "*.lbl", "*.mbl"), 4 object files
// ("*.lbp"). Mode 2 shows labels as layout styles.
constexpr int VX_THUMB_LABELS = 1;
constexpr int VX_THUMB_STYLES = 2;
constexpr int VX_THUMB_OBJECTS = 4;

// The files (not folders) of the folder that match the mode's patterns; extensions are
// compared without regard to case.
int CountLabelFiles(LPCTSTR folder, int mode);
// The names (with extension) of the matching files: label patterns first, then object files.
void ListLabelFiles(LPCTSTR folder, int mode, CStringArray& names);
// Of the matching files, the full path that sorts first (case-sensitive); empty when none.
CString FindFirstLabelFile(LPCTSTR folder, int mode);

// Maps the sheet (model units, 720 per inch) into the cell (pixels): isotropic scale, centred,
// with a caption band of 24 pixels under it when the sheet leaves room for one.
void FitSheetIntoCell(CDC* dc, const RECT& sheet, const RECT& cell);

// Opens the label file privately and draws its active page into the cell; paper receives the
// page's paper description. False when the file cannot be opened.
BOOL DrawLabelFileThumbnail(LPCTSTR path, CString* paper, CDC* dc, const RECT& cell, int mode);
// Draws the objects of an object file ("*.lbp") into the cell, through the active label
// document (none: nothing is drawn); mirrored turns the picture left to right. False when the
// file cannot be read.
BOOL DrawObjectFileThumbnail(LPCTSTR path, CDC* dc, const RECT& cell, BOOL mirrored);
