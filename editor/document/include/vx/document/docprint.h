// What the print dialogs and the print loop ask of a label document (members of CVxDoc, code
// in docprint.cpp), and the loop that puts every page of a label on a device context.
#pragma once
#include "vx/base/types.h"

#include <functional>

class CDC;
class CVxDoc;
class CVxObj;

// Filled by CVxDoc::GetObjectStatistics (zeroed first).
struct VxObjectStatistics {
    LONG bound = 0;
    LONG numbered = 0;
    LONG photos = 0;
    LONGLONG drawingArea = 0;
    LONGLONG plainArea = 0;
    LONGLONG pictureArea = 0;
};

// The part mask ApplySheetChange takes after a file was opened.
constexpr DWORD VX_SHEET_PARTS_OPENED = 0x61E;

namespace vx {
// The barcode kinds' test, which they install: whether an object is a barcode that uses the
// minimum bar width. Without one installed no object does.
void SetMinimumBarWidthTest(std::function<bool(CVxObj*)> test);
bool HasMinimumBarWidthTest();
bool UsesMinimumBarWidth(CVxObj* obj);

// Prints every page of the document onto dc, page by page: each page becomes the page list's
// temporary page, its paper (mask 0) and objects are drawn at the device's resolution with
// the label's top-left at the device origin, and the next page is started with NewPage.
// beforePage (may be empty) is called with the page index and its paper rectangle (model
// units) before each page is drawn and before NewPage, so that the caller can set the
// device's page size. The current page is selected again by name at the end. Returns the
// number of pages put out; 0 when a page could not be started.
int PrintDocument(CVxDoc* doc, CDC* dc, const std::function<void(int, const RECT&)>& beforePage = {});
} // namespace vx
