/*
 * Names the clipboard formats a label view deals in and decides which of those on offer a paste
 * should take. ChooseFormat tries the program's own formats first, then walks a user-set order of
 * classes 1 to 7 through FormatOfClass. ParseFormatOrder makes that order from profile text, and
 * PasteOffset works out how far pasted objects should move. Throughout, format 0 means that
 * nothing fits.
 */
#include "vx/view/clipformats.h"
#include "vx/base/profile.h"
#include "vx/textobj/textobj.h"
#include "vx/ui/clipboard.h"

#include <algorithm>

namespace vx::clip {

namespace {

UINT Named(const char16_t* name)
{
    return RegisterClipboardFormatW(name);
}

bool Has(const std::vector<UINT>& offered, UINT format)
{
    // A format of 0, which a failed registration returns, never counts as offered.
    return format && std::find(offered.begin(), offered.end(), format) != offered.end();
}

} // namespace

UINT Layout40() { return Named(u"Vellix Layout40"); }
UINT Layout3() { return Named(u"Vellix Layout3"); }
UINT Layout35() { return Named(u"Vellix Layout35"); }
// The text object owns the names of its formats.
UINT NativeText() { return NativeTextClipboardFormat(); }
UINT TextAttributes() { return TextAttributesClipboardFormat(); }
UINT ContentsExport() { return Named(u"QuContentsExport"); }
UINT ContentsFile() { return Named(u"QuContentsFile"); }
UINT ContentsFolder() { return Named(u"QuContentsFolder"); }
UINT Merge() { return Named(u"VxeMerge"); }
UINT Csv() { return Named(u"Csv"); }
UINT Html() { return Named(u"HTML Format"); }
UINT ObjectDescriptor() { return Named(u"Object Descriptor"); }

void RegisterFormats()
{
    // The static initialiser runs the list once per process; later calls do nothing.
    static const bool done = [] {
        for (UINT (*f)() : {Layout40, Layout3, Layout35, NativeText, TextAttributes, ContentsExport, ContentsFile,
                            ContentsFolder, Merge, Csv, Html, ObjectDescriptor})
            f();
        return true;
    }();
    (void)done;
}

bool IsPictureFormat(UINT format)
{
    return format == CF_BITMAP || format == CF_DIB || format == kCfMetafilePict || format == kCfEnhMetafile;
}

// Reads comma-separated class numbers, dropping anything outside 1 to 7, so "3, 9,1" gives {3, 1}.
// Duplicates are kept and count towards the limit of seven. Text without a usable number gives the
// full default order.
std::vector<int> ParseFormatOrder(const CString& text)
{
    std::vector<int> order;
    const std::u16string s(text.GetString());
    size_t i = 0;
    while (i < s.size() && order.size() < 7) {
        size_t j = s.find(u',', i);
        if (j == std::u16string::npos)
            j = s.size();
        std::string n;
        for (size_t k = i; k < j; ++k)
            if (s[k] != u' ')
                n.push_back(char(s[k] < 0x80 ? s[k] : '?'));
        const int cls = n.empty() ? 0 : std::atoi(n.c_str());
        if (cls >= 1 && cls <= 7)
            order.push_back(cls);
        i = j + 1;
    }
    if (order.empty())
        order = {1, 2, 3, 4, 5, 6, 7};
    return order;
}

std::vector<int> ReadFormatOrder()
{
    return ParseFormatOrder(CString(vx::CurrentProfile().GetProfileStringW(u"Layout Settings", u"FormatOrder", u"").c_str()));
}

// Returns the preferred offered format of one class, or 0 so that the caller goes on to the next
// class.
UINT FormatOfClass(int cls, const std::vector<UINT>& offered)
{
    switch (cls) {
    case 1: return Has(offered, Csv()) ? Csv() : 0;
    case 2: return Has(offered, Html()) ? Html() : 0;
    case 3:
        for (UINT f : {UINT(CF_UNICODETEXT), UINT(CF_TEXT), NativeText()})
            if (Has(offered, f))
                return f;
        return 0;
    case 4:
        return Has(offered, kCfMetafilePict) ? kCfMetafilePict : Has(offered, kCfEnhMetafile) ? kCfEnhMetafile : 0;
    case 5: return Has(offered, CF_BITMAP) ? CF_BITMAP : Has(offered, CF_DIB) ? CF_DIB : 0;
    case 6: return Has(offered, CF_HDROP) ? CF_HDROP : Has(offered, ContentsExport()) ? ContentsExport() : 0;
    default: return 0; // 7: no embedded items on this system
    }
}

// A negative editedAnswer means no text edit has a say and the general order applies. A positive
// one is itself the format to return, and 0 leaves only bitmap, file drop and layout formats.
// Merge data goes ahead of all of these.
UINT ChooseFormat(const std::vector<UINT>& offered, int editedAnswer, const std::vector<int>& order)
{
    if (Has(offered, Merge()))
        return Merge();
    const bool layout = Has(offered, Layout40()) || Has(offered, Layout3());
    if (editedAnswer >= 0) {
        if (editedAnswer > 0)
            return UINT(editedAnswer);
        if (Has(offered, CF_BITMAP) && !Has(offered, Layout40()))
            return CF_BITMAP;
        if (Has(offered, CF_DIB) && !Has(offered, Layout40()))
            return CF_DIB;
        if (Has(offered, CF_HDROP))
            return CF_HDROP;
        return layout ? Layout40() : 0;
    }
    if (Has(offered, NativeText()))
        return NativeText();
    if (layout)
        return Layout40();
    if (Has(offered, TextAttributes()))
        return TextAttributes();
    for (int cls : order)
        if (const UINT f = FormatOfClass(cls, offered))
            return f;
    return 0;
}

// Plain text wins over the chosen format, Unicode before ANSI; format comes back unchanged when
// neither is offered.
UINT EditedTextFormat(UINT format, const std::vector<UINT>& offered)
{
    if (Has(offered, CF_UNICODETEXT))
        return CF_UNICODETEXT;
    if (Has(offered, CF_TEXT))
        return CF_TEXT;
    return format;
}

CSize PasteOffset(const RECT& previous, const RECT& pasted, const RECT& visiblePage, const RECT& visibleLabel)
{
    const CRect prev(previous), now(pasted), page(visiblePage), label(visibleLabel);
    CRect meet;
    // A same-sized paste lands 30 right of and below the previous one while that is still in view.
    // With previous left at 100, pasted left at 0 and both 100 wide, x is 150 - 50 + 30 = 130.
    if (meet.IntersectRect(&prev, &page) && prev.Size() == now.Size()) {
        const CPoint a = prev.CenterPoint(), b = now.CenterPoint();
        return CSize(a.x - b.x + 30, a.y - b.y + 30);
    }
    // A paste wholly outside the visible page moves its top left corner to that of the visible
    // label, or stays put if no label is visible.
    if (!meet.IntersectRect(&now, &page)) {
        if (label.IsRectEmpty())
            return CSize(0, 0);
        return CSize(label.left - now.left, label.top - now.top);
    }
    return CSize(0, 0);
}

} // namespace vx::clip
