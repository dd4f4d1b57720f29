// Stand-ins of the graphics module for the document commands: the decorative frame with its
// panel and property sheet hook, and the background-theme sets with their menus.
#include "vx/document/layoutsheet.h"
#include "vx/document/vxhelpers.h"
#include "vx/standins/frameservices.h"
#include "vx/standins/graphicservices.h"
#include "vx/ui/app.h"
#include "vx/ui/res.h"
#include "vx/ui/wnd.h"

#include <algorithm>

IMPLEMENT_DYNCREATE(CFramePanel, CVxPanel)
// Not serialisable: an lbl record of a frame holds more than this stand-in reads.
IMPLEMENT_DYNCREATE(CFrameObj, CVxObj)

namespace {

// Holds the one dialog hook of the program, which stays empty until SetFramePropertiesDialog
// installs one.
vx::FramePropertiesDialog& FrameDialog()
{
    static vx::FramePropertiesDialog dialog;
    return dialog;
}

// The three settings that a frame adds to its base; a new frame setting has to be added here and
// in the two panel transfers below.
void CopyFrameSettings(CFrameObj& dst, const CFrameObj& src)
{
    dst.m_category = src.m_category;
    dst.m_frameStyle = src.m_frameStyle;
    dst.m_stretchCentre = src.m_stretchCentre;
}

// The ids of a theme menu: the command's own and the 99 after it.
constexpr UINT kThemeItems = 100;

} // namespace

// ---- frames ----------------------------------------------------------------------------

CFramePanel* GetFramePanel()
{
    // Looks for an existing panel before making one, so the frames share their settings. A new
    // panel gets its defaults before it is registered.
    if (auto* panel = static_cast<CFramePanel*>(vx::FindPanelExact(RUNTIME_CLASS(CFramePanel))))
        return panel;
    auto* panel = new CFramePanel;
    panel->LoadDefaults();
    vx::AddPanel(panel);
    return panel;
}

// The settings are copied explicitly after the assignment, so the clone has them whatever the base
// assignment carries over. The caller receives a new object.
CVxObj* CFrameObj::Clone()
{
    auto* f = new CFrameObj(m_rect);
    *f = *this;
    CopyFrameSettings(*f, *this);
    return f;
}

CVxPanel* CFrameObj::GetPanel() { return GetFramePanel(); }

// VX_FRAME_ALL alone names the frame settings only; the base style is left alone then.
BOOL CFrameObj::CopyStyleFrom(CVxObj* src, UINT mask)
{
    // Equality means that the frame settings alone are asked for, while the bit test further down
    // also accepts them mixed with base style bits. With a source that is not a frame, the base
    // result stands.
    const BOOL base = mask == VX_FRAME_ALL ? FALSE : CVxObj::CopyStyleFrom(src, mask);
    auto* from = DYNAMIC_DOWNCAST(CFrameObj, src);
    if (!from || !(mask & VX_FRAME_ALL))
        return base;
    CopyFrameSettings(*this, *from);
    return TRUE;
}

// Without a panel the shared frame panel is used. The result is TRUE as soon as the frame settings
// were stored, even if the base class reported FALSE.
BOOL CFrameObj::SaveStyleToPanel(UINT mask, int part, CVxPanel* panel)
{
    if (!panel)
        panel = GetPanel();
    BOOL result = mask == VX_FRAME_ALL ? FALSE : CVxObj::SaveStyleToPanel(mask, part, panel);
    auto* frames = DYNAMIC_DOWNCAST(CFramePanel, panel);
    if (frames && (mask & VX_FRAME_ALL)) {
        frames->m_category = m_category;
        frames->m_frameStyle = m_frameStyle;
        frames->m_stretchCentre = m_stretchCentre;
        result = TRUE;
    }
    return result;
}

// The reverse of SaveStyleToPanel, with the same rules for the mask and a missing panel.
BOOL CFrameObj::LoadStyleFromPanel(UINT mask, int part, CVxPanel* panel)
{
    if (!panel)
        panel = GetPanel();
    BOOL result = mask == VX_FRAME_ALL ? FALSE : CVxObj::LoadStyleFromPanel(mask, part, panel);
    auto* frames = DYNAMIC_DOWNCAST(CFramePanel, panel);
    if (frames && (mask & VX_FRAME_ALL)) {
        m_category = frames->m_category;
        m_frameStyle = frames->m_frameStyle;
        m_stretchCentre = frames->m_stretchCentre;
        result = TRUE;
    }
    return result;
}

// Returns FALSE both when no dialog is installed and when the dialog reports a cancel; only an
// accepted copy is written back.
BOOL CFrameObj::EditProperties()
{
    const vx::FramePropertiesDialog& dialog = FrameDialog();
    if (!dialog)
        return FALSE;
    // The sheet works on a copy, so Cancel leaves the object as it was.
    CFrameObj copy(m_rect);
    copy = *this;
    CopyFrameSettings(copy, *this);
    if (!dialog(copy))
        return FALSE;
    *this = copy;
    CopyFrameSettings(*this, copy);
    // The test runs on a normalised copy, so a rectangle with swapped edges does not count as
    // empty. A truly empty one at 100, 50 grows to right 820 and bottom 770.
    CRect r(m_rect);
    r.NormalizeRect();
    if (r.IsRectEmpty())
        m_rect = RECT{m_rect.left, m_rect.top, m_rect.left + 720, m_rect.top + 720};
    return TRUE;
}

namespace vx {
// Replaces the earlier hook; an empty one makes EditProperties return FALSE.
void SetFramePropertiesDialog(FramePropertiesDialog dialog) { FrameDialog() = std::move(dialog); }
} // namespace vx

// ---- background themes -----------------------------------------------------------------

namespace vx {
// Any number other than 1 selects set 0, so the index stays inside the array. Callers get the
// shared list itself and may fill it.
std::vector<VxBkgrThemeEntry>& BackgroundThemeSet(int set)
{
    static std::vector<VxBkgrThemeEntry> sets[2];
    return sets[set == 1 ? 1 : 0];
}
} // namespace vx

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

// A paper without themes counts 0, which keeps the negative set number away from the lookups in
// GetEntry and HasTheme.
int CBkgrTheme::GetCount() const
{
    return m_set < 0 ? 0 : int(vx::BackgroundThemeSet(m_set).size());
}

// Positions start at 1, as menu items after the command's own do. The pointer refers into the
// shared list and holds only until that list is changed.
const VxBkgrThemeEntry* CBkgrTheme::GetEntry(int position) const
{
    if (position < 1 || position > GetCount())
        return nullptr;
    return &vx::BackgroundThemeSet(m_set)[std::size_t(position - 1)];
}

int CBkgrTheme::GetThemeID(int position) const
{
    const VxBkgrThemeEntry* entry = GetEntry(position);
    return entry ? entry->id : 0;
}

BOOL CBkgrTheme::HasTheme(int theme) const
{
    for (int i = 1; i <= GetCount(); ++i)
        if (GetEntry(i)->id == theme)
            return TRUE;
    return FALSE;
}

// The first entry that has flag 0x2000 and lists the format wins. A paper without themes gives 0
// and ignores the fallback.
int CBkgrTheme::GetFormatTheme(DWORD format, int fallback) const
{
    if (m_set < 0)
        return 0;
    for (int i = 1; i <= GetCount(); ++i) {
        const VxBkgrThemeEntry* entry = GetEntry(i);
        if ((entry->flags & 0x2000) && std::find(entry->formats.begin(), entry->formats.end(), format) != entry->formats.end())
            return entry->id;
    }
    return fallback;
}

// Rebuilds the theme items directly below the command's own item, which stands for no theme, and
// marks the current one. It can run again on the same menu because it first removes the items it
// added before.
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
    // The item at the position must carry the command's id before the menu is changed. Otherwise
    // only the state of the command itself is set, with the mark showing that no theme is chosen.
    if (!menu || !IsMenu(menu) || GetMenuItemID(menu, int(position)) != cmd->m_nID) {
        cmd->Enable(TRUE);
        cmd->SetRadio(current == 0);
        return;
    }

    const UINT first = cmd->m_nID;
    const UINT last = first + kThemeItems - 1;
    // The items of an earlier build go first.
    while (int(position) + 1 < GetMenuItemCount(menu)) {
        // A separator has id 0 and a submenu the highest UINT, so both end the loop and items of
        // other commands survive.
        const UINT id = GetMenuItemID(menu, int(position) + 1);
        if (id <= first || id > last)
            break;
        DeleteMenu(menu, position + 1, MF_BYPOSITION);
    }
    const CString text = vx::LoadStringOrEmpty(firstString);
    ModifyMenu(menu, position, MF_BYPOSITION | MF_STRING, first, text.GetString());
    // The command's own item stays marked if current is 0 or names no theme in the set.
    UINT checked = first;
    // At most 99 themes fit, so the ids run from first + 1 to last and the next build can
    // recognise them all.
    const int count = std::min(set.GetCount(), int(kThemeItems) - 1);
    for (int i = 1; i <= count; ++i) {
        const VxBkgrThemeEntry* entry = set.GetEntry(i);
        InsertMenu(menu, position + UINT(i), MF_BYPOSITION | MF_STRING, first + UINT(i), entry->name.GetString());
        if (entry->id == current && current != 0)
            checked = first + UINT(i);
    }
    EnableMenuItem(menu, position, MF_BYPOSITION | MF_ENABLED);
    CheckMenuRadioItem(menu, first, first + UINT(count), checked, MF_BYCOMMAND);
}
