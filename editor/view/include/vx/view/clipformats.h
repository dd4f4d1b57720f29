// The editor's clipboard formats and the rules that choose among them: which format a paste
// or drop takes from the data offered, and where pasted objects land.
//
// Named formats travel between programs as private MIME types holding the same bytes (the
// platform clipboard layer): "HTML Format" in its CF_HTML form, CF_DIB as image/bmp, file
// lists as text/uri-list. There is no OLE embedding: class 7 of the paste preference finds
// nothing and embedded items are never offered.
#pragma once
#include "vx/base/cstring.h"
#include "vx/base/types.h"

#include <vector>

namespace vx::clip {

constexpr UINT kCfMetafilePict = 3;
constexpr UINT kCfEnhMetafile = 14;
// The pseudo-format of data from which an embedded item could be made.
constexpr UINT kOleFormat = 0xFFFF;

UINT Layout40();
UINT Layout3();
UINT Layout35();
UINT NativeText();
UINT TextAttributes();
UINT ContentsExport();
UINT ContentsFile();
UINT ContentsFolder();
UINT Merge();
UINT Csv();
UINT Html();
UINT ObjectDescriptor();
// Registers every named format (done once; later calls do nothing).
void RegisterFormats();

bool IsPictureFormat(UINT format);

// The paste preference: seven class numbers written "%d," each; classes outside 1 to 7 are
// skipped; an empty text gives the default "1,2,3,4,5,6,7,".
std::vector<int> ParseFormatOrder(const CString& text);
// "FormatOrder" of "Layout Settings".
std::vector<int> ReadFormatOrder();
// The format that a preference class finds among those offered; 0 none.
UINT FormatOfClass(int cls, const std::vector<UINT>& offered);
// The format a paste or drop imports from what is offered; 0 nothing. editedAnswer is the
// answer of the text object edited in place (its format or 0), or -1 when no text is edited.
UINT ChooseFormat(const std::vector<UINT>& offered, int editedAnswer, const std::vector<int>& order);
// The format text edited in place is pasted from: Unicode text when offered, else ANSI text,
// else the format chosen.
UINT EditedTextFormat(UINT format, const std::vector<UINT>& offered);

// How far pasted objects move: beside the previous selection (same size, shown) by the centres'
// difference plus 30 units each way; onto the top-left of the visible label when they lie out
// of sight; else not at all.
CSize PasteOffset(const RECT& previous, const RECT& pasted, const RECT& visiblePage, const RECT& visibleLabel);

} // namespace vx::clip
