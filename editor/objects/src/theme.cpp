/*
 * Supplies background pictures for label sheets: it lists them in a combo box or menu, measures
 * them, places them against a sheet and paints them. The constructor turns the layout sheet into a
 * set number, which counts, positions and media lookups then refer to. The helpers in the
 * anonymous namespace answer from the in-memory sets as soon as either holds an entry, and
 * otherwise from a shared library loaded on first use. With no usable library they give zero, -1,
 * an empty value or FALSE, so the callers simply find no themes. Theme id 0 stands for no theme
 * throughout.
 */
#include "vx/objects/theme.h"

#include "vx/base/codepage.h"
#include "vx/base/file.h"
#include "vx/document/layoutsheet.h"
#include "vx/document/unitconv.h"
#include "vx/document/vxhelpers.h"
#include "vx/gdi/dc.h"
#include "vx/gdi/dib.h"
#include "vx/gdi/gdiobj.h"
#include "vx/ui/app.h"
#include "vx/ui/ctl.h"
#include "vx/ui/res.h"
#include "vx/ui/wnd.h"

#include <dlfcn.h>

#include <algorithm>
#include <cstring>
#include <mutex>

// Row order matters because the rows are replaced one after another inside a name. The texts for
// 2.4, 1-1/4 and 0.94 inches all end in the text of the 4 inch row, so they must come before it;
// otherwise 2.4" would turn into "2.102 mm".
const VxThemeSizeName ThemeSizeNames[9] = {
    {u"2.4\"", u"62 mm"}, {u"1-1/4\"", u"3 cm"}, {u"1.1\"", u"29 mm"}, {u"0.9\"", u"23 mm"}, {u"0.47\"", u"12 mm"},
    {u"1.9\"", u"5 cm"},  {u"0.94\"", u"24 mm"}, {u"4\"", u"102 mm"}, {u"2\"", u"5 cm"},
};

namespace {

// The ids of a theme menu: the command's own and the 99 after it.
constexpr UINT kThemeItems = 100;

// Entry points of the backdrop library. They may be called only when ok is set, since a failed
// load leaves some or all of them null.
struct Library {
    int (*getCount)(int) = nullptr;
    int (*getThemeID)(int, int) = nullptr;
    int (*getThemeIndex)(int, int) = nullptr;
    int (*getSheetThemeID)(int, int) = nullptr;
    unsigned (*getThemeFlag)(int) = nullptr;
    int (*getText)(int, char*) = nullptr;
    int (*getDrawRect)(int, RECT*) = nullptr;
    int (*getInsideRect)(int, RECT*) = nullptr;
    const unsigned char* (*getBitmap)(int, unsigned) = nullptr;
    void (*deleteBitmap)(const unsigned char*) = nullptr;
    bool ok = false;
};

// Stores the looked-up symbol in the typed pointer and tells whether it was found. The type comes
// from the field passed in, so a wrong signature in Library is not noticed here.
template <class F>
bool Bind(void* h, const char* name, F& f)
{
    f = reinterpret_cast<F>(dlsym(h, name));
    return f != nullptr;
}

// The static local runs the load once, even with several threads calling, and a failed load is
// remembered and not tried again. The handle is never closed, because the bound pointers stay in
// use until the program ends.
const Library& LoadedLibrary()
{
    static const Library lib = [] {
        Library l;
        const std::string path = vx::ProgramFolder() + "/libVxBackdrop.so";
        void* h = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
        if (!h)
            return l;
        // The chain stops at the first missing symbol and leaves the later pointers null, so one
        // missing export disables the whole library.
        l.ok = Bind(h, "BkgrTheme_GetCount", l.getCount) && Bind(h, "BkgrTheme_GetThemeID", l.getThemeID) &&
               Bind(h, "BkgrTheme_GetThemeIndex", l.getThemeIndex) &&
               Bind(h, "BkgrTheme_GetSheetThemeID", l.getSheetThemeID) &&
               Bind(h, "BkgrTheme_GetThemeFlag", l.getThemeFlag) && Bind(h, "BkgrTheme_GetText", l.getText) &&
               Bind(h, "BkgrTheme_GetDrawRect", l.getDrawRect) && Bind(h, "BkgrTheme_GetInsideRect", l.getInsideRect) &&
               Bind(h, "BkgrTheme_GetBitmap", l.getBitmap) && Bind(h, "BkgrTheme_DeleteBitmap", l.deleteBitmap);
        return l;
    }();
    return lib;
}

// ---- the fixture sets, answering as the library would ----

bool FixtureActive() { return !vx::BackgroundThemeSet(0).empty() || !vx::BackgroundThemeSet(1).empty(); }

// Looks through both sets, set 0 first, so an id present in both resolves to the entry in set 0.
// The pointer refers into the vector and goes stale when that set is changed.
const VxBkgrThemeEntry* FixtureTheme(int id)
{
    for (int set = 0; set < 2; ++set)
        for (const VxBkgrThemeEntry& e : vx::BackgroundThemeSet(set))
            if (e.id == id)
                return &e;
    return nullptr;
}

// A negative set means the sheet has no themes and is answered before either source is asked.
int Count(int set)
{
    if (set < 0)
        return 0;
    if (FixtureActive())
        return set <= 1 ? int(vx::BackgroundThemeSet(set).size()) : 0;
    const Library& l = LoadedLibrary();
    return l.ok ? std::max(0, l.getCount(set)) : 0;
}

// The index counts from 0 here, while CBkgrTheme::GetThemeID counts positions from 1.
int ThemeID(int set, int index)
{
    if (FixtureActive()) {
        if (set < 0 || set > 1 || index < 0 || index >= int(vx::BackgroundThemeSet(set).size()))
            return 0;
        return vx::BackgroundThemeSet(set)[std::size_t(index)].id;
    }
    const Library& l = LoadedLibrary();
    return l.ok ? l.getThemeID(set, index) : 0;
}

// The reverse of ThemeID: gives the index counted from 0, or -1 when the id is not in this set.
int ThemeIndex(int set, int id)
{
    if (FixtureActive()) {
        if (set < 0 || set > 1)
            return -1;
        const auto& s = vx::BackgroundThemeSet(set);
        for (std::size_t i = 0; i < s.size(); ++i)
            if (s[i].id == id)
                return int(i);
        return -1;
    }
    const Library& l = LoadedLibrary();
    return l.ok ? l.getThemeIndex(set, id) : -1;
}

// With the in-memory sets, the first theme that lists the media format wins, so the order of
// entries decides between several matches.
int SheetThemeID(int set, DWORD media)
{
    if (FixtureActive()) {
        if (set < 0 || set > 1)
            return 0;
        for (const VxBkgrThemeEntry& e : vx::BackgroundThemeSet(set))
            if (std::find(e.formats.begin(), e.formats.end(), media) != e.formats.end())
                return e.id;
        return 0;
    }
    const Library& l = LoadedLibrary();
    return l.ok ? l.getSheetThemeID(set, int(media)) : 0;
}

DWORD ThemeFlag(int id)
{
    if (FixtureActive()) {
        const VxBkgrThemeEntry* e = FixtureTheme(id);
        return e ? e->flags : 0;
    }
    const Library& l = LoadedLibrary();
    return l.ok ? DWORD(l.getThemeFlag(id)) : 0;
}

std::string ThemeText(int id)
{
    char buffer[260] = {};
    if (FixtureActive()) {
        const VxBkgrThemeEntry* e = FixtureTheme(id);
        if (!e)
            return {};
        const std::string ansi = vx::ToAnsi(std::u16string_view(e->name.GetString(), std::size_t(e->name.GetLength())));
        // The buffer starts zeroed and its last byte is never copied over, so a name cut at 259
        // bytes is still terminated.
        std::strncpy(buffer, ansi.c_str(), sizeof buffer - 1);
    } else {
        const Library& l = LoadedLibrary();
        if (!l.ok)
            return {};
        l.getText(id, buffer);
        buffer[sizeof buffer - 1] = 0;
    }
    return buffer;
}

// Fetches either the picture's full rectangle or, with inside set, the inner one. In-memory
// entries without rectangles count as having none, and out is then left as it was.
BOOL ThemeRect(int id, RECT& out, bool inside)
{
    if (FixtureActive()) {
        const VxBkgrThemeEntry* e = FixtureTheme(id);
        if (!e || !e->hasRects)
            return FALSE;
        out = inside ? e->insideRect : e->drawRect;
        return TRUE;
    }
    const Library& l = LoadedLibrary();
    if (!l.ok)
        return FALSE;
    return (inside ? l.getInsideRect(id, &out) : l.getDrawRect(id, &out)) ? TRUE : FALSE;
}

// The picture as a BMP file image; empty when there is none.
std::vector<BYTE> ThemePicture(int id, COLORREF colour)
{
    // An in-memory picture is returned as stored; the colour has an effect only on the library's
    // path.
    if (FixtureActive()) {
        const VxBkgrThemeEntry* e = FixtureTheme(id);
        return e ? e->picture : std::vector<BYTE>();
    }
    const Library& l = LoadedLibrary();
    if (!l.ok)
        return {};
    const unsigned char* bmp = l.getBitmap(id, unsigned(colour));
    if (!bmp)
        return {};
    std::vector<BYTE> out;
    if (bmp[0] == 'B' && bmp[1] == 'M') {
        DWORD size = 0;
        // Bytes 2 to 5 of a BMP file hold its total size. They are copied out because that offset
        // is not aligned for a DWORD.
        std::memcpy(&size, bmp + 2, 4);
        // 54 bytes are the 14-byte file header plus the 40-byte info header, the least a usable
        // picture needs. The upper limit of 256 MB rejects an absurd size before it is used as a
        // copy length.
        if (size >= 54 && size <= (1u << 28))
            out.assign(bmp, bmp + size);
    }
    // The library allocated the picture, so its own function must release it, after the copy and
    // also when the header was rejected.
    l.deleteBitmap(bmp);
    return out;
}

} // namespace

// Hands out the set itself, so filling it switches all lookups from the library to these entries.
// Any number other than 1 gives set 0, which is why the helpers check the range first.
std::vector<VxBkgrThemeEntry>& vx::BackgroundThemeSet(int set)
{
    static std::vector<VxBkgrThemeEntry> sets[2];
    return sets[set == 1 ? 1 : 0];
}

CBkgrTheme::CBkgrTheme(const CLayoutSheet& paper)
{
    // Tape printers of series 5 and 7 have no themes; the older tape series share set 1.
    if (paper.IsIdSeries5() || paper.IsIdSeries7())
        m_set = -1;
    else if (paper.IsIdSeries0Or4())
        m_set = 1;
    else
        m_set = 0;
}

int CBkgrTheme::GetCount() const { return Count(m_set); }

int CBkgrTheme::GetThemeID(int position) const
{
    if (position < 1 || m_set < 0)
        return 0;
    return ThemeID(m_set, position - 1);
}

BOOL CBkgrTheme::HasTheme(int theme) const { return m_set >= 0 && ThemeIndex(m_set, theme) >= 0; }

// The sheet's own theme counts only when its flags mark it as a media theme; otherwise the
// caller's fallback is returned. A sheet without themes gives 0, not the fallback.
int CBkgrTheme::GetSheetTheme(DWORD media, int fallback) const
{
    if (m_set < 0)
        return 0;
    const int theme = SheetThemeID(m_set, media);
    return (ThemeFlag(theme) & VX_THEME_MEDIA_THEME) ? theme : fallback;
}

DWORD CBkgrTheme::GetThemeFlags(int theme) const { return ThemeFlag(theme); }

// The library's names carry sizes in inches; for metric display each size text known to
// ThemeSizeNames is swapped for its metric one.
CString CBkgrTheme::GetThemeName(int theme, BOOL metric) const
{
    CString name(vx::FromAnsi(ThemeText(theme)).c_str());
    name.Trim();
    if (metric)
        for (const VxThemeSizeName& row : ThemeSizeNames)
            name.Replace(row.inch, row.metric);
    return name;
}

// Unlike ThemeRect, this refuses an empty or inverted rectangle, and it writes to inside only on
// success.
BOOL GetBkgrThemeInsideRect(int theme, RECT& inside)
{
    RECT r{};
    if (!ThemeRect(theme, r, true) || r.right <= r.left || r.bottom <= r.top)
        return FALSE;
    inside = r;
    return TRUE;
}

CSize CBkgrTheme::GetThemeSize(int theme) const
{
    RECT r{};
    if (!ThemeRect(theme, r, false))
        return CSize(0, 0);
    return CSize(r.right - r.left, r.bottom - r.top);
}

// Finds how far the picture moves relative to the sheet from the room left between the inner
// rectangle and the sheet. With an inner width of 100 and a sheet width of 60 the room is 40:
// centring gives 20, right alignment 40, and neither gives 0. Centring wins when both flags are
// set.
CPoint CBkgrTheme::GetThemeOffset(int theme, const RECT& sheet) const
{
    RECT inside{};
    if (!ThemeRect(theme, inside, true))
        return CPoint(0, 0);
    const DWORD flags = ThemeFlag(theme);
    const int dw = (inside.right - inside.left) - (sheet.right - sheet.left);
    const int dh = (inside.bottom - inside.top) - (sheet.bottom - sheet.top);
    int x = (flags & VX_THEME_CENTRE_X) ? dw / 2 : (flags & VX_THEME_RIGHT) ? dw : 0;
    int y = (flags & VX_THEME_CENTRE_Y) ? dh / 2 : (flags & VX_THEME_BOTTOM) ? dh : 0;
    // A negative offset means the sheet is larger than the inner rectangle. Both axes are then
    // held at or above the picture's own left and top: an x of -30 with a left edge of -10 becomes
    // -10.
    if (x < 0 || y < 0) {
        RECT draw{};
        if (!ThemeRect(theme, draw, false))
            draw = RECT{};
        x = std::max(x, int(draw.left));
        y = std::max(y, int(draw.top));
    }
    return CPoint(x, y);
}

BOOL CBkgrTheme::GetThemeDrawRect(int theme, const RECT& sheet, RECT& draw) const
{
    if (!ThemeRect(theme, draw, false))
        return FALSE;
    const CPoint offset = GetThemeOffset(theme, sheet);
    OffsetRect(&draw, offset.x, offset.y);
    return TRUE;
}

// Works from cheap tests to costly ones: the clip box is compared with the sheet and then with the
// placed picture before any picture is fetched and decoded. Without a sheet the picture stays at
// its own rectangle.
void CBkgrTheme::DrawTheme(CDC* dc, int theme, const RECT* sheet, const RECT& clip, COLORREF transparent) const
{
    if (!dc)
        return;
    if (sheet) {
        const CRect s(*sheet);
        // A clip box wholly on the sheet shows none of the picture around it.
        if (s.PtInRect(CPoint(clip.left, clip.top)) && s.PtInRect(CPoint(clip.right, clip.bottom)))
            return;
    }
    RECT draw{};
    if (!ThemeRect(theme, draw, false))
        return;
    if (sheet) {
        const CPoint offset = GetThemeOffset(theme, *sheet);
        OffsetRect(&draw, offset.x, offset.y);
    }
    RECT shown{};
    if (!IntersectRect(&shown, &draw, &clip))
        return;
    const std::vector<BYTE> picture = ThemePicture(theme, transparent);
    vx::Dib dib;
    if (picture.empty() || dib.ReadBmpFile(picture.data(), picture.size()) != vx::DibError::None)
        return;
    CBitmap bitmap;
    if (!bitmap.FromImage(dib.ToImage()))
        return;
    BITMAP bm{};
    bitmap.GetBitmap(&bm);
    CDC mem;
    if (!mem.CreateCompatibleDC(dc))
        return;
    // The previous bitmap must be selected back before the memory DC and the bitmap are destroyed
    // at the end of the function.
    CBitmap* old = mem.SelectObject(&bitmap);
    // The whole bitmap is stretched to the placed rectangle, and pixels of the transparent colour
    // are left out. The picture was requested with that same colour.
    dc->TransparentBlt(draw.left, draw.top, draw.right - draw.left, draw.bottom - draw.top, &mem, 0, 0, bm.bmWidth,
                       bm.bmHeight, transparent);
    mem.SelectObject(old);
}

// Each item carries its theme id as item data, so nameless themes can be skipped without upsetting
// the link between item and theme. The optional first item carries 0 for no theme.
void CBkgrTheme::FillThemeCombo(CComboBox* combo, int current, UINT stringId) const
{
    if (!combo)
        return;
    combo->ResetContent();
    const CString first = vx::LoadStringOrEmpty(stringId);
    if (!first.IsEmpty())
        combo->SetItemData(combo->AddString(first), 0);
    const BOOL metric = GetDisplayUnit(TRUE) == VX_UNIT_MM;
    int selected = -1;
    for (int i = 1; i <= GetCount(); ++i) {
        const int id = GetThemeID(i);
        const CString name = GetThemeName(id, metric);
        if (name.IsEmpty())
            continue;
        const int item = combo->AddString(name);
        combo->SetItemData(item, DWORD_PTR(id));
        if (id == current && selected < 0)
            selected = item;
    }
    // A current theme that is not in the list falls back to the first item.
    combo->SetCurSel(selected >= 0 ? selected : 0);
}

// Any of the output pointers may be null. The results are the masked bits themselves, so test them
// against zero and not against TRUE.
void GetBkgrThemeFlags(int theme, DWORD* kind, DWORD* notWithLabel, DWORD* mediaTheme)
{
    const DWORD flags = ThemeFlag(theme);
    if (kind)
        *kind = flags & VX_THEME_KIND_MASK;
    if (notWithLabel)
        *notWithLabel = flags & VX_THEME_NOT_WITH_LABEL;
    if (mediaTheme)
        *mediaTheme = flags & VX_THEME_MEDIA_THEME;
}

// Replaces the command's single menu item by a radio group: the item itself for no theme, followed
// by one item per theme. It can run each time the menu is updated, since it first removes the
// items it added before.
void BuildBackgroundThemeMenu(CBkgrTheme& set, CCmdUI* cmd, int current, UINT firstString)
{
    if (!cmd)
        return;
    HMENU menu = nullptr;
    UINT position = cmd->m_nIndex;
    if (auto* item = dynamic_cast<CMenuItemCmdUI*>(cmd)) {
        menu = item->m_hItemMenu;
    } else if (dynamic_cast<CMenuCmdUI*>(cmd)) {
        // The framework's item does not name its menu: the frame's menu holds it.
        CWnd* main = AfxGetMainWnd();
        CMenu* bar = main ? main->GetMenu() : nullptr;
        if (!bar || !vx::FindMenuCommand(bar->GetSafeHmenu(), cmd->m_nID, &menu, &position))
            menu = nullptr;
    }
    // The position is trusted only if the command is really found there. Otherwise the item is
    // just enabled and marked, and no theme items are added.
    if (!menu || !IsMenu(menu) || GetMenuItemID(menu, int(position)) != cmd->m_nID) {
        cmd->Enable(TRUE);
        cmd->SetRadio(current == 0);
        return;
    }

    const UINT first = cmd->m_nID;
    const UINT last = first + kThemeItems - 1;
    // The items of an earlier build go first.
    while (int(position) + 1 < GetMenuItemCount(menu)) {
        // The position does not advance, because each deletion moves the next item up. A separator
        // reports id 0 and a submenu UINT(-1), both outside the range, so the loop stops at them.
        const UINT id = GetMenuItemID(menu, int(position) + 1);
        if (id <= first || id > last)
            break;
        DeleteMenu(menu, position + 1, MF_BYPOSITION);
    }
    const CString text = vx::LoadStringOrEmpty(firstString);
    ModifyMenu(menu, position, MF_BYPOSITION | MF_STRING, first, text.GetString());
    const BOOL metric = GetDisplayUnit(TRUE) == VX_UNIT_MM;
    UINT checked = first;
    UINT at = position;
    // One id of the range belongs to the command itself, which leaves 99 for themes.
    const int count = std::min(set.GetCount(), int(kThemeItems) - 1);
    for (int i = 1; i <= count; ++i) {
        const int id = set.GetThemeID(i);
        const CString name = set.GetThemeName(id, metric);
        if (name.IsEmpty())
            continue;
        // The id follows the theme's position and not the number of items inserted, so a skipped
        // theme leaves a gap and id minus first still gives the position for GetThemeID.
        InsertMenu(menu, ++at, MF_BYPOSITION | MF_STRING, first + UINT(i), name.GetString());
        if (id == current && current != 0)
            checked = first + UINT(i);
    }
    EnableMenuItem(menu, position, MF_BYPOSITION | MF_ENABLED);
    CheckMenuRadioItem(menu, first, first + UINT(count), checked, MF_BYCOMMAND);
}
