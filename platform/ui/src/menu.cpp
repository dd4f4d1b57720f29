/*
 * Keeps menus as in-memory objects behind HMENU handles and turns them into Qt widgets when they
 * are shown. A handle is looked up in the set of live menus before use, and Locate then finds an
 * item by position or by command. A menu owns its popups: destroying it destroys them, and a popup
 * that moves first leaves its old place. Showing a menu copies its items into QMenu or QMenuBar
 * actions, which either send WM_COMMAND or record the choice. CMenu works on the same handles and
 * adds ownership or a shared wrapper.
 */
#include "vx/ui/menu.h"

#include "vx/gdi/dc.h"
#include "vx/ui/wnd.h"

#include <QtGui/QAction>
#include <QtGui/QCursor>
#include <QtGui/QFontMetrics>
#include <QtGui/QIcon>
#include <QtGui/QImage>
#include <QtGui/QPainter>
#include <QtGui/QPixmap>
#include <QtWidgets/QMenu>
#include <QtWidgets/QMenuBar>
#include <QtWidgets/QWidgetAction>

#include <algorithm>
#include <set>

namespace {

// One entry of a menu. A popup item carries its menu in sub and keeps id 0, so command lookups
// have to skip it.
struct Item {
    UINT flags = 0; // MF_GRAYED, MF_DISABLED, MF_CHECKED, MF_POPUP, MF_SEPARATOR, MFT_RADIOCHECK ...
    UINT id = 0;
    // Kept whole, with any tab and shortcut behind it; AddItems splits it for display.
    CString text;
    HMENU sub = nullptr;
    // Handed over as itemData when an owner-drawn item is measured or painted.
    std::uintptr_t data = 0;
    QImage image;
};

// Flags that belong to the item's kind and state; MF_BYPOSITION is only an addressing flag.
constexpr UINT kKeptFlags = MF_GRAYED | MF_DISABLED | MF_CHECKED | MF_POPUP | MF_SEPARATOR | MFT_RADIOCHECK |
                            MF_DEFAULT | MF_OWNERDRAW | MF_MENUBREAK | MF_MENUBARBREAK | MF_HILITE;

vx::PopupMenuHandler& Handler()
{
    static vx::PopupMenuHandler h;
    return h;
}

} // namespace

// What an HMENU points to. The address is the handle, so a handle may be dereferenced only after
// Valid has found it in Live().
struct HMENU__ {
    bool popup = false;
    std::vector<Item> items;
    // Made on the first FromHandle call and deleted with the menu, so pointers to it must not be
    // kept beyond the menu's life.
    std::unique_ptr<CMenu> wrapper;
    // The CMenu that holds the menu (not a wrapper): it draws owner-drawn items nobody else draws.
    CMenu* object = nullptr;
};

namespace {

// The menus that exist now. NewMenu adds each one and Destroy takes it out, so Valid can reject a
// dead handle by its pointer value without reading through it.
std::set<HMENU>& Live()
{
    static std::set<HMENU> s;
    return s;
}

bool Valid(HMENU h) { return h && Live().count(h) != 0; }

HMENU NewMenu(bool popup)
{
    auto* m = new HMENU__;
    m->popup = popup;
    Live().insert(m);
    return m;
}

// Frees a menu and, by recursion, its popups. Items elsewhere that still point at h are not
// touched, so callers take those out first.
void Destroy(HMENU h)
{
    if (!Valid(h))
        return;
    // Leaves the set before the recursion, so a popup chain leading back here would stop at the
    // Valid test instead of deleting h twice.
    Live().erase(h);
    for (Item& it : h->items) {
        if (it.sub)
            Destroy(it.sub);
    }
    if (h->wrapper)
        h->wrapper->m_hMenu = nullptr;
    delete h;
}

// The item addressed by position or command; commands are searched depth first.
bool Locate(HMENU h, UINT pos, UINT flags, HMENU* owner, size_t* index, int depth = 0)
{
    // owner and index are written only on success. The depth limit ends the search in menus nested
    // more than 32 levels down.
    if (!Valid(h) || depth > 32)
        return false;
    // A position counts in h itself; its popups are not entered.
    if (flags & MF_BYPOSITION) {
        if (pos >= h->items.size())
            return false;
        *owner = h;
        *index = pos;
        return true;
    }
    for (size_t i = 0; i < h->items.size(); ++i) {
        const Item& it = h->items[i];
        // Popups and separators normally hold id 0, so without this test a search for command 0
        // would stop at one of them.
        if (!(it.flags & (MF_POPUP | MF_SEPARATOR)) && it.id == pos) {
            *owner = h;
            *index = i;
            return true;
        }
        // A popup is searched before the items that follow it: if the popup at position 0 holds id
        // 7 and position 1 also has id 7, the one in the popup is found.
        if (it.sub && Locate(it.sub, pos, flags, owner, index, depth + 1))
            return true;
    }
    return false;
}

// True when sub is menu or one of its popups (a popup put into itself would loop).
bool Contains(HMENU menu, HMENU sub, int depth = 0)
{
    if (menu == sub)
        return true;
    if (!Valid(menu) || depth > 32)
        return false;
    for (const Item& it : menu->items) {
        if (it.sub && Contains(it.sub, sub, depth + 1))
            return true;
    }
    return false;
}

// Builds an item from the arguments of the insert and modify calls and leaves out alone on
// failure. With MF_POPUP, idNew is the popup's handle rather than a command id.
bool MakeItem(HMENU h, UINT flags, UINT_PTR idNew, LPCWSTR text, Item* out)
{
    Item it;
    it.flags = flags & kKeptFlags;
    if (flags & MF_POPUP) {
        auto sub = reinterpret_cast<HMENU>(idNew);
        // If menu A already has B as a popup, adding A to B finds B inside A and is refused. Such
        // a ring would make AddItems recurse without end.
        if (!Valid(sub) || Contains(sub, h))
            return false;
        it.sub = sub;
        sub->popup = true;
    } else if (!(flags & MF_SEPARATOR)) {
        it.id = UINT(idNew);
    }
    if (!(flags & MF_SEPARATOR) && text)
        it.text = text;
    *out = std::move(it);
    return true;
}

// A popup that moves into a menu leaves wherever it was before.
void Unlink(HMENU sub)
{
    // All live menus are searched because a menu has no link to its parent. The popup itself is
    // not freed.
    for (HMENU m : Live()) {
        auto& items = m->items;
        for (auto& it : items) {
            if (it.sub == sub)
                it.sub = nullptr;
        }
        // MakeItem accepts a popup item only with a valid sub, so one with a null sub here was
        // cleared by the loop above.
        items.erase(std::remove_if(items.begin(), items.end(),
                                   [](const Item& it) { return (it.flags & MF_POPUP) && !it.sub; }),
                    items.end());
    }
}

} // namespace

struct vx_MenuAccess {
    // h must be valid. Later calls return the same object; m_bWrapper stops its destructor from
    // destroying the menu and Attach from registering it as the holder.
    static CMenu* Wrapper(HMENU h)
    {
        if (!h->wrapper) {
            h->wrapper = std::make_unique<CMenu>();
            h->wrapper->m_bWrapper = true;
            h->wrapper->m_hMenu = h;
        }
        return h->wrapper.get();
    }
};

HMENU CreateMenu() { return NewMenu(false); }
HMENU CreatePopupMenu() { return NewMenu(true); }

BOOL DestroyMenu(HMENU hMenu)
{
    if (!Valid(hMenu))
        return FALSE;
    // The menu may be a popup of another one, and the item that refers to it must go before the
    // memory does.
    Unlink(hMenu);
    Destroy(hMenu);
    return TRUE;
}

BOOL IsMenu(HMENU hMenu) { return Valid(hMenu); }

BOOL AppendMenuW(HMENU hMenu, UINT uFlags, UINT_PTR uIDNewItem, LPCWSTR lpNewItem)
{
    // Has to come before items.size() below, which reads through the handle.
    if (!Valid(hMenu))
        return FALSE;
    return InsertMenuW(hMenu, UINT(hMenu->items.size()), uFlags | MF_BYPOSITION, uIDNewItem, lpNewItem);
}

BOOL InsertMenuW(HMENU hMenu, UINT uPosition, UINT uFlags, UINT_PTR uIDNewItem, LPCWSTR lpNewItem)
{
    if (!Valid(hMenu))
        return FALSE;
    // When addressed by command, the new item goes in front of the one found, in whichever popup
    // holds it, so owner can end up different from hMenu.
    HMENU owner = hMenu;
    size_t index = 0;
    if (uFlags & MF_BYPOSITION) {
        // A position past the end appends, as the classic call does.
        index = std::min<size_t>(uPosition, hMenu->items.size());
    } else if (!Locate(hMenu, uPosition, uFlags, &owner, &index)) {
        return FALSE;
    }
    Item it;
    if (!MakeItem(owner, uFlags, uIDNewItem, lpNewItem, &it))
        return FALSE;
    // Done only after MakeItem has accepted the popup, so a refused insert leaves it where it was.
    if (it.sub)
        Unlink(it.sub);
    owner->items.insert(owner->items.begin() + std::ptrdiff_t(index), std::move(it));
    return TRUE;
}

// Replaces the item whole: its data and image go back to empty, and state flags not passed again
// are lost.
BOOL ModifyMenuW(HMENU hMenu, UINT uPosition, UINT uFlags, UINT_PTR uIDNewItem, LPCWSTR lpNewItem)
{
    HMENU owner = nullptr;
    size_t index = 0;
    if (!Locate(hMenu, uPosition, uFlags, &owner, &index))
        return FALSE;
    Item it;
    if (!MakeItem(owner, uFlags, uIDNewItem, lpNewItem, &it))
        return FALSE;
    HMENU old = owner->items[index].sub;
    // A popup that the item keeps is not unlinked, since that would erase the very item being
    // replaced. A new popup leaves its old place before Destroy(old) runs, because it may sit
    // inside old and would be freed with it.
    if (it.sub && it.sub != old)
        Unlink(it.sub);
    owner->items[index] = std::move(it);
    // A popup replaced by something else goes with it.
    if (old && old != owner->items[index].sub)
        Destroy(old);
    return TRUE;
}

// Takes the item out but leaves its popup alive and unattached, so whoever has that handle must
// reuse or destroy it. DeleteMenu destroys the popup as well.
BOOL RemoveMenu(HMENU hMenu, UINT uPosition, UINT uFlags)
{
    HMENU owner = nullptr;
    size_t index = 0;
    if (!Locate(hMenu, uPosition, uFlags, &owner, &index))
        return FALSE;
    owner->items.erase(owner->items.begin() + std::ptrdiff_t(index));
    return TRUE;
}

BOOL DeleteMenu(HMENU hMenu, UINT uPosition, UINT uFlags)
{
    HMENU owner = nullptr;
    size_t index = 0;
    if (!Locate(hMenu, uPosition, uFlags, &owner, &index))
        return FALSE;
    HMENU sub = owner->items[index].sub;
    owner->items.erase(owner->items.begin() + std::ptrdiff_t(index));
    if (sub)
        Destroy(sub);
    return TRUE;
}

// uEnable carries both the addressing flag and the new state. The result is the old grey and
// disabled bits, so 0 means the item was enabled, and all bits set means it was not found.
UINT EnableMenuItem(HMENU hMenu, UINT uIDEnableItem, UINT uEnable)
{
    HMENU owner = nullptr;
    size_t index = 0;
    if (!Locate(hMenu, uIDEnableItem, uEnable, &owner, &index))
        return UINT(-1);
    Item& it = owner->items[index];
    UINT before = it.flags & (MF_GRAYED | MF_DISABLED);
    // Both bits are cleared first, so MF_ENABLED, which is 0, turns the item on.
    it.flags = (it.flags & ~(MF_GRAYED | MF_DISABLED)) | (uEnable & (MF_GRAYED | MF_DISABLED));
    return before;
}

DWORD CheckMenuItem(HMENU hMenu, UINT uIDCheckItem, UINT uCheck)
{
    HMENU owner = nullptr;
    size_t index = 0;
    if (!Locate(hMenu, uIDCheckItem, uCheck, &owner, &index))
        return DWORD(-1);
    Item& it = owner->items[index];
    DWORD before = it.flags & MF_CHECKED;
    it.flags = (it.flags & ~MF_CHECKED) | (uCheck & MF_CHECKED);
    return before;
}

BOOL CheckMenuRadioItem(HMENU hMenu, UINT first, UINT last, UINT check, UINT flags)
{
    if (!Valid(hMenu) || first > last)
        return FALSE;
    HMENU owner = nullptr;
    size_t index = 0;
    if (!Locate(hMenu, check, flags, &owner, &index))
        return FALSE;
    // The range lies in the menu that holds the checked item.
    bool found = false;
    for (size_t i = 0; i < owner->items.size(); ++i) {
        Item& it = owner->items[i];
        if (it.flags & (MF_POPUP | MF_SEPARATOR))
            continue;
        // first, last and check are all positions or all ids, depending on flags. With ids 10 to
        // 12 and check 11, item 11 gains the radio mark while 10 and 12 lose theirs.
        const UINT key = (flags & MF_BYPOSITION) ? UINT(i) : it.id;
        if (key < first || key > last)
            continue;
        if (i == index) {
            it.flags |= MF_CHECKED | MFT_RADIOCHECK;
            found = true;
        } else {
            it.flags &= ~(MF_CHECKED | MFT_RADIOCHECK);
        }
    }
    // False when the checked item lies outside the range or is a popup or separator; the other
    // items in the range have lost their marks by then.
    return found;
}

int GetMenuItemCount(HMENU hMenu) { return Valid(hMenu) ? int(hMenu->items.size()) : -1; }

// A popup or a bad position gives all bits set, while a separator gives 0.
UINT GetMenuItemID(HMENU hMenu, int nPos)
{
    if (!Valid(hMenu) || nPos < 0 || size_t(nPos) >= hMenu->items.size())
        return UINT(-1);
    const Item& it = hMenu->items[size_t(nPos)];
    if (it.flags & MF_POPUP)
        return UINT(-1);
    return (it.flags & MF_SEPARATOR) ? 0 : it.id;
}

UINT GetMenuState(HMENU hMenu, UINT uId, UINT uFlags)
{
    HMENU owner = nullptr;
    size_t index = 0;
    if (!Locate(hMenu, uId, uFlags, &owner, &index))
        return UINT(-1);
    const Item& it = owner->items[index];
    UINT state = it.flags & kKeptFlags;
    // A popup reports its item count above the low byte: with three items and only MF_POPUP (0x10)
    // set, the result is 0x310. Counts over 255 are given as 255, and flags beyond the low byte
    // drop out.
    if (it.sub)
        state = (state & 0xFF) | (UINT(std::min<size_t>(it.sub->items.size(), 0xFF)) << 8);
    return state;
}

int GetMenuStringW(HMENU hMenu, UINT uIDItem, LPWSTR lpString, int cchMax, UINT flags)
{
    HMENU owner = nullptr;
    size_t index = 0;
    if (!Locate(hMenu, uIDItem, flags, &owner, &index))
        return 0;
    const CString& text = owner->items[index].text;
    // Without a buffer the call only measures; the length leaves out the terminator.
    if (!lpString || cchMax <= 0)
        return text.GetLength();
    // One place is kept for the terminator: "Open" with cchMax 3 is copied as "Op" and the result
    // is 2.
    int n = std::min(text.GetLength(), cchMax - 1);
    std::copy_n(text.GetString(), n, lpString);
    lpString[n] = 0;
    return n;
}

HMENU GetSubMenu(HMENU hMenu, int nPos)
{
    if (!Valid(hMenu) || nPos < 0 || size_t(nPos) >= hMenu->items.size())
        return nullptr;
    return hMenu->items[size_t(nPos)].sub;
}

namespace vx {

namespace {

void FillFromTemplate(HMENU menu, const std::vector<vx::MenuItemTemplate>& items)
{
    for (const vx::MenuItemTemplate& t : items) {
        if (t.flags & MF_POPUP) {
            // The popup is filled by recursion before it is appended. Of the template's state
            // flags, only grey and checked carry over.
            HMENU sub = CreatePopupMenu();
            FillFromTemplate(sub, t.children);
            AppendMenuW(menu, (t.flags & (MF_GRAYED | MF_CHECKED)) | MF_POPUP, reinterpret_cast<UINT_PTR>(sub),
                        t.text.GetString());
        } else if (t.flags & MF_SEPARATOR) {
            AppendMenuW(menu, MF_SEPARATOR, 0, nullptr);
        } else {
            AppendMenuW(menu, t.flags & (MF_GRAYED | MF_CHECKED), t.id, t.text.GetString());
        }
    }
}

} // namespace

// The caller owns the returned menu, and its popups go with it.
HMENU MenuFromTemplate(const std::vector<vx::MenuItemTemplate>& items, bool popup)
{
    HMENU menu = popup ? CreatePopupMenu() : CreateMenu();
    FillFromTemplate(menu, items);
    return menu;
}

// Setting an empty handler brings back the QMenu path in TrackPopupMenu.
void SetPopupMenuHandler(PopupMenuHandler handler) { Handler() = std::move(handler); }

// Either output pointer may be null when the caller needs only the other, or just the yes or no.
bool FindMenuCommand(HMENU menu, UINT id, HMENU* owner, UINT* position)
{
    HMENU o = nullptr;
    size_t i = 0;
    if (!Locate(menu, id, MF_BYCOMMAND, &o, &i))
        return false;
    if (owner)
        *owner = o;
    if (position)
        *position = UINT(i);
    return true;
}

namespace {

void AddItems(QWidget* widget, HMENU menu, HWND owner, bool notify, QAction** chosenSlot);

// The menu may be gone by the time an item paints, so its handle is checked again before the
// object is read.
CMenu* HoldingObject(HMENU menu) { return Valid(menu) ? menu->object : nullptr; }

// An owner-drawn item as a popup shows it: measured by the owner when the popup is made and
// drawn by it each time the item paints. Mouse and keys stay with the menu, so the item
// highlights, is chosen and closes the menu as any other item does.
class OwnerDrawnItem : public QWidget {
public:
    OwnerDrawnItem(QAction* action, HMENU menu, const Item& it, HWND owner)
        : m_action(action), m_menu(menu), m_id(it.id), m_data(it.data), m_flags(it.flags), m_owner(owner)
    {
        setAttribute(Qt::WA_TransparentForMouseEvents);
        setFocusPolicy(Qt::NoFocus);
        MEASUREITEMSTRUCT mis;
        mis.CtlType = ODT_MENU;
        mis.itemID = m_id;
        mis.itemData = m_data;
        // The owner window is asked first; the CMenu that holds the menu is asked only if there is
        // no such window or it returns 0.
        if (!(IsWindow(owner) && ::SendMessageW(owner, WM_MEASUREITEM, 0, reinterpret_cast<LPARAM>(&mis))))
            if (CMenu* object = HoldingObject(menu))
                object->MeasureItem(&mis);
        if (mis.itemWidth == 0 && mis.itemHeight == 0) {
            // Nobody measured it: the size of its text keeps it in reach.
            const QFontMetrics fm(font());
            mis.itemWidth = UINT(fm.horizontalAdvance(QString::fromUtf16(it.text.GetString(), it.text.GetLength())));
            mis.itemHeight = UINT(fm.height());
        }
        // Each side is limited to 32767 before the cast, so a huge unsigned size cannot turn
        // negative.
        m_size = QSize(int(std::min<UINT>(mis.itemWidth, 0x7FFF)), int(std::min<UINT>(mis.itemHeight, 0x7FFF)));
    }
    QSize sizeHint() const override { return m_size; }
    QSize minimumSizeHint() const override { return m_size; }

protected:
    void paintEvent(QPaintEvent*) override
    {
        // At least one pixel each way, as a QImage without area is null and cannot be drawn on.
        QImage image(std::max(1, width()), std::max(1, height()), QImage::Format_RGB32);
        image.fill(palette().color(QPalette::Window));
        CDC dc;
        if (dc.AttachImage(&image)) {
            dc.SelectStockObject(DEFAULT_GUI_FONT);
            // The menu of a right-to-left window draws its items mirrored.
            if (CWnd* owner = IsWindow(m_owner) ? CWnd::FromHandle(m_owner) : nullptr)
                if (owner->GetExStyle() & WS_EX_LAYOUTRTL)
                    dc.SetLayout(LAYOUT_RTL);
            VXDRAWITEM dis;
            dis.CtlType = ODT_MENU;
            dis.itemID = m_id;
            dis.itemAction = ODA_DRAWENTIRE;
            dis.itemState = State();
            dis.pDC = &dc;
            dis.rcItem = RECT{0, 0, image.width(), image.height()};
            dis.itemData = m_data;
            dis.hMenu = m_menu;
            if (!(IsWindow(m_owner) && ::SendMessageW(m_owner, WM_DRAWITEM, 0, reinterpret_cast<LPARAM>(&dis))))
                if (CMenu* object = HoldingObject(m_menu))
                    object->DrawItem(&dis);
            dc.DeleteDC();
        }
        QPainter(this).drawImage(0, 0, image);
    }

private:
    UINT State() const
    {
        UINT state = 0;
        // QMenu becomes the parent of the widget that a QWidgetAction supplies, so the highlight
        // can be read from it at paint time.
        auto* menu = qobject_cast<QMenu*>(parentWidget());
        if (menu && menu->activeAction() == m_action)
            state |= VX_ODS_SELECTED;
        if (m_flags & MF_GRAYED)
            state |= VX_ODS_GRAYED;
        if (m_flags & MF_DISABLED)
            state |= VX_ODS_DISABLED;
        if (m_flags & MF_CHECKED)
            state |= VX_ODS_CHECKED;
        return state;
    }

    QAction* m_action;
    HMENU m_menu;
    // These are copies, because the Item can move or vanish when the menu's vector changes while
    // this widget lives on. A later change of flags shows once the popup is filled again.
    UINT m_id;
    std::uintptr_t m_data;
    UINT m_flags;
    HWND m_owner;
    QSize m_size;
};

QMenu* MakePopup(QWidget* parent, const Item& it, HWND owner, bool notify, QAction** chosenSlot)
{
    auto* sub = new QMenu(QString::fromUtf16(it.text.GetString(), it.text.GetLength()), parent);
    HMENU h = it.sub;
    // Each time it opens, the owner updates the popup and the widget is made again from it.
    QObject::connect(sub, &QMenu::aboutToShow, sub, [sub, h, owner, notify, chosenSlot] {
        // The lambda keeps the handle, and the menu may have been destroyed since the widget was
        // made.
        if (!Valid(h))
            return;
        if (notify && IsWindow(owner))
            ::SendMessageW(owner, WM_INITMENUPOPUP, reinterpret_cast<WPARAM>(h), 0);
        // clear() removes the actions but not the submenu widgets, which are children of sub and
        // would pile up with each opening.
        sub->clear();
        for (QMenu* child : sub->findChildren<QMenu*>(Qt::FindDirectChildrenOnly))
            child->deleteLater();
        // The owner's answer to WM_INITMENUPOPUP may have destroyed the menu; the popup is then
        // left empty.
        if (Valid(h))
            AddItems(sub, h, owner, notify, chosenSlot);
    });
    AddItems(sub, h, owner, notify, chosenSlot);
    return sub;
}

// Expects a valid menu, and a QMenuBar or QMenu as the widget. With a null chosenSlot a click
// sends WM_COMMAND; otherwise it stores the action there, so the slot must last as long as the
// items can be clicked.
void AddItems(QWidget* widget, HMENU menu, HWND owner, bool notify, QAction** chosenSlot)
{
    auto* bar = qobject_cast<QMenuBar*>(widget);
    auto* qmenu = qobject_cast<QMenu*>(widget);
    for (const Item& it : menu->items) {
        if (it.flags & MF_SEPARATOR) {
            if (qmenu)
                qmenu->addSeparator();
            continue;
        }
        QString text = QString::fromUtf16(it.text.GetString(), it.text.GetLength());
        QString shortcut;
        // The text "Open\tCtrl+O" is split into the label "Open" and the shortcut "Ctrl+O".
        if (int tab = text.indexOf(u'\t'); tab >= 0) {
            shortcut = text.mid(tab + 1);
            text = text.left(tab);
        }
        const bool enabled = !(it.flags & (MF_GRAYED | MF_DISABLED));
        if (it.sub) {
            QMenu* sub = MakePopup(widget, it, owner, notify, chosenSlot);
            sub->setTitle(text);
            QAction* a = bar ? bar->addMenu(sub) : qmenu->addMenu(sub);
            a->setEnabled(enabled);
            continue;
        }
        QAction* action = nullptr;
        // Owner drawing applies in popups; in a menu bar such an item shows as ordinary text.
        if (qmenu && (it.flags & MF_OWNERDRAW)) {
            auto* drawn = new QWidgetAction(widget);
            drawn->setText(text);
            drawn->setDefaultWidget(new OwnerDrawnItem(drawn, menu, it, owner));
            action = drawn;
        } else {
            action = new QAction(text, widget);
            if (!it.image.isNull())
                action->setIcon(QIcon(QPixmap::fromImage(it.image)));
        }
        // TrackPopupMenu reads this id back from the chosen action.
        action->setData(it.id);
        action->setEnabled(enabled);
        if (it.flags & MF_CHECKED) {
            action->setCheckable(true);
            action->setChecked(true);
        }
        if (!shortcut.isEmpty()) {
            action->setShortcut(QKeySequence(shortcut, QKeySequence::PortableText));
            // The owner's accelerators run the keys; the shortcut is shown only.
            action->setShortcutContext(Qt::WidgetShortcut);
        }
        const UINT id = it.id;
        if (chosenSlot) {
            QObject::connect(action, &QAction::triggered, action, [chosenSlot, action] { *chosenSlot = action; });
        } else {
            QObject::connect(action, &QAction::triggered, action, [owner, id] {
                // The action can outlive the window, so the handle is tested at the time of the
                // click.
                if (IsWindow(owner))
                    ::SendMessageW(owner, WM_COMMAND, id, 0);
            });
        }
        widget->addAction(action);
    }
}

} // namespace

void FillMenuWidget(QWidget* widget, HMENU menu, HWND owner)
{
    if (!widget)
        return;
    if (auto* bar = qobject_cast<QMenuBar*>(widget)) {
        bar->clear();
        // Submenus are children of the bar and stay behind after clear(). Deleting them later also
        // keeps the child list unchanged while this loop walks it.
        for (QObject* child : bar->children()) {
            if (auto* m = qobject_cast<QMenu*>(child))
                m->deleteLater();
        }
    } else if (auto* m = qobject_cast<QMenu*>(widget)) {
        m->clear();
    }
    // With no slot to record a choice, the items send their commands to owner. An invalid menu
    // leaves a bar or popup empty.
    if (Valid(menu))
        AddItems(widget, menu, owner, true, nullptr);
}

BOOL SetMenuItemData(HMENU menu, UINT item, UINT flags, std::uintptr_t data)
{
    HMENU owner = nullptr;
    size_t index = 0;
    if (!Locate(menu, item, flags, &owner, &index))
        return FALSE;
    owner->items[index].data = data;
    return TRUE;
}

std::uintptr_t GetMenuItemData(HMENU menu, UINT item, UINT flags)
{
    HMENU owner = nullptr;
    size_t index = 0;
    return Locate(menu, item, flags, &owner, &index) ? owner->items[index].data : 0;
}

BOOL SetMenuItemImage(HMENU menu, UINT item, UINT flags, const QImage& image)
{
    HMENU owner = nullptr;
    size_t index = 0;
    if (!Locate(menu, item, flags, &owner, &index))
        return FALSE;
    owner->items[index].image = image;
    return TRUE;
}

} // namespace vx

BOOL TrackPopupMenu(HMENU hMenu, UINT uFlags, int x, int y, int, HWND hWnd, const RECT*)
{
    if (!Valid(hMenu))
        return FALSE;
    const bool notify = !(uFlags & TPM_NONOTIFY);
    if (notify && IsWindow(hWnd))
        ::SendMessageW(hWnd, WM_INITMENUPOPUP, reinterpret_cast<WPARAM>(hMenu), MAKELPARAM(0, 0));
    // The message above runs the owner's code, which may have destroyed the menu.
    if (!Valid(hMenu))
        return FALSE;
    UINT chosen = 0;
    if (vx::PopupMenuHandler& handler = Handler()) {
        chosen = handler(hMenu, uFlags, POINT{x, y}, hWnd);
        // Only an item that a user could pick counts.
        HMENU owner = nullptr;
        size_t index = 0;
        if (chosen && (!Locate(hMenu, chosen, MF_BYCOMMAND, &owner, &index) ||
                       (owner->items[index].flags & (MF_GRAYED | MF_DISABLED))))
            chosen = 0;
    } else {
        QMenu menu;
        QAction* picked = nullptr;
        // The items record the choice instead of sending it, so TPM_RETURNCMD can return it.
        vx::AddItems(&menu, hMenu, hWnd, notify, &picked);
        QAction* result = menu.exec(QPoint(x, y));
        // The recorded action stands in when exec() returns none.
        if (!result)
            result = picked;
        if (result && result->isEnabled())
            chosen = result->data().toUInt();
    }
    // With TPM_RETURNCMD the id itself is the result, 0 meaning no choice, and nothing is posted.
    // Otherwise WM_COMMAND is posted, so the owner handles it after this call has returned.
    if (uFlags & TPM_RETURNCMD)
        return BOOL(chosen);
    if (chosen && IsWindow(hWnd))
        ::PostMessageW(hWnd, WM_COMMAND, chosen, 0);
    return chosen != 0;
}

// A null instance means the current resource library. The result is null when there is no library
// or it has no such menu; otherwise the caller owns the menu.
HMENU LoadMenuW(HINSTANCE hInstance, UINT id)
{
    vx::ResourceLibrary* lib = hInstance ? hInstance : vx::CurrentResourceLibrary();
    const std::vector<vx::MenuItemTemplate>* items = lib ? lib->FindMenu(id) : nullptr;
    return items ? vx::MenuFromTemplate(*items, false) : nullptr;
}

// ---- CMenu --------------------------------------------------------------------------------------

CMenu::~CMenu()
{
    // A wrapper does not own its menu. For an owner, DestroyMenu also removes the popup from any
    // menu it was added to, so call Detach once a popup has been handed over to another menu.
    if (!m_bWrapper && m_hMenu)
        ::DestroyMenu(m_hMenu);
}

// Returns the shared wrapper even when another CMenu holds the menu.
CMenu* CMenu::FromHandle(HMENU hMenu) { return Valid(hMenu) ? vx_MenuAccess::Wrapper(hMenu) : nullptr; }

BOOL CMenu::Attach(HMENU hMenu)
{
    if (m_hMenu || !Valid(hMenu))
        return FALSE;
    m_hMenu = hMenu;
    if (!m_bWrapper)
        hMenu->object = this;
    return TRUE;
}

HMENU CMenu::Detach()
{
    HMENU h = m_hMenu;
    m_hMenu = nullptr;
    // The menu may already have been destroyed along with its parent, so the handle is checked
    // before object is cleared. A different CMenu registered since then is left in place.
    if (Valid(h) && h->object == this)
        h->object = nullptr;
    return h;
}

void CMenu::MeasureItem(LPMEASUREITEMSTRUCT) {}

void CMenu::DrawItem(LPDRAWITEMSTRUCT) {}

BOOL CMenu::CreateMenu() { return Attach(::CreateMenu()); }
BOOL CMenu::CreatePopupMenu() { return Attach(::CreatePopupMenu()); }
BOOL CMenu::LoadMenu(UINT nIDResource)
{
    // Tested before loading, because Attach would refuse a second menu and the loaded one would
    // have no owner.
    if (m_hMenu)
        return FALSE;
    return Attach(::LoadMenuW(nullptr, nIDResource));
}

BOOL CMenu::DestroyMenu()
{
    // Detaching first leaves m_hMenu null, so a second call returns FALSE and the destructor has
    // nothing to destroy.
    HMENU h = Detach();
    return h ? ::DestroyMenu(h) : FALSE;
}

BOOL CMenu::AppendMenu(UINT f, UINT_PTR id, LPCTSTR s) { return ::AppendMenuW(m_hMenu, f, id, s); }
BOOL CMenu::InsertMenu(UINT p, UINT f, UINT_PTR id, LPCTSTR s) { return ::InsertMenuW(m_hMenu, p, f, id, s); }
BOOL CMenu::ModifyMenu(UINT p, UINT f, UINT_PTR id, LPCTSTR s) { return ::ModifyMenuW(m_hMenu, p, f, id, s); }
BOOL CMenu::RemoveMenu(UINT p, UINT f) { return ::RemoveMenu(m_hMenu, p, f); }
BOOL CMenu::DeleteMenu(UINT p, UINT f) { return ::DeleteMenu(m_hMenu, p, f); }
UINT CMenu::EnableMenuItem(UINT id, UINT f) { return ::EnableMenuItem(m_hMenu, id, f); }
UINT CMenu::CheckMenuItem(UINT id, UINT f) { return UINT(::CheckMenuItem(m_hMenu, id, f)); }
BOOL CMenu::CheckMenuRadioItem(UINT a, UINT b, UINT c, UINT f) { return ::CheckMenuRadioItem(m_hMenu, a, b, c, f); }
UINT CMenu::GetMenuItemCount() const { return UINT(::GetMenuItemCount(m_hMenu)); }
UINT CMenu::GetMenuItemID(int nPos) const { return ::GetMenuItemID(m_hMenu, nPos); }
UINT CMenu::GetMenuState(UINT id, UINT f) const { return ::GetMenuState(m_hMenu, id, f); }

int CMenu::GetMenuString(UINT id, CString& rString, UINT f) const
{
    HMENU owner = nullptr;
    size_t index = 0;
    if (!Locate(m_hMenu, id, f, &owner, &index)) {
        rString.Empty();
        return 0;
    }
    rString = owner->items[index].text;
    return rString.GetLength();
}

// The result belongs to the popup and must not be deleted by the caller; it is null when the item
// has no popup.
CMenu* CMenu::GetSubMenu(int nPos) const { return FromHandle(::GetSubMenu(m_hMenu, nPos)); }

BOOL CMenu::TrackPopupMenu(UINT nFlags, int x, int y, CWnd* pWnd, LPCRECT lpRect)
{
    return ::TrackPopupMenu(m_hMenu, nFlags, x, y, 0, pWnd ? pWnd->GetSafeHwnd() : nullptr, lpRect);
}

// ---- update-UI of menu items --------------------------------------------------------------------

void CMenuCmdUI::Enable(BOOL bOn)
{
    m_bEnableChanged = TRUE;
    ::EnableMenuItem(m_hMenu, m_nIndex, MF_BYPOSITION | (bOn ? MF_ENABLED : MF_GRAYED));
}

void CMenuCmdUI::SetCheck(int nCheck)
{
    ::CheckMenuItem(m_hMenu, m_nIndex, MF_BYPOSITION | (nCheck ? MF_CHECKED : MF_UNCHECKED));
    // An ordinary check mark replaces a radio mark that SetRadio may have left.
    if (Valid(m_hMenu) && m_nIndex < m_hMenu->items.size())
        m_hMenu->items[m_nIndex].flags &= ~MFT_RADIOCHECK;
}

void CMenuCmdUI::SetRadio(BOOL bOn)
{
    ::CheckMenuItem(m_hMenu, m_nIndex, MF_BYPOSITION | (bOn ? MF_CHECKED : MF_UNCHECKED));
    if (Valid(m_hMenu) && m_nIndex < m_hMenu->items.size()) {
        UINT& f = m_hMenu->items[m_nIndex].flags;
        f = bOn ? (f | MFT_RADIOCHECK) : (f & ~MFT_RADIOCHECK);
    }
}

void CMenuCmdUI::SetText(LPCTSTR lpszText)
{
    // The item may have gone since m_nIndex was set. Null text is stored as an empty string.
    if (Valid(m_hMenu) && m_nIndex < m_hMenu->items.size())
        m_hMenu->items[m_nIndex].text = lpszText ? lpszText : u"";
}
