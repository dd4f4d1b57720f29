// The start-up completion of the frame's and the label template's menus.
#include "vx/barcode/bcdpanel.h"
#include "vx/frame/mainfrm.h"
#include "vx/objects/montage.h"
#include "vx/objects/shapeset.h"
#include "vx/ui/menu.h"

namespace {

constexpr UINT kObjectMenu = 21745;
constexpr UINT kViewContextMenu = 2200;
constexpr UINT kObjectPlaceholder = 909;
constexpr UINT kOrderPlaceholder = 2374;

// The item's menu and position, searching the popups.
bool Locate(HMENU menu, UINT id, HMENU& owner, int& position)
{
    UINT at = 0;
    if (!vx::FindMenuCommand(menu, id, &owner, &at))
        return false;
    position = int(at);
    return true;
}

CString ItemText(HMENU menu, int position)
{
    CString text;
    CMenu::FromHandle(menu)->GetMenuString(UINT(position), text, MF_BYPOSITION);
    return text;
}

// Moves the popup at the position of source, with its text, before the item id of menu.
void MovePopupBefore(HMENU menu, UINT id, HMENU source, int position)
{
    // RemoveMenu only detaches the popup and does not destroy it, so the handle taken here can
    // still be inserted elsewhere. Its text must be read before that, while the position still
    // names it.
    HMENU owner = nullptr;
    int at = 0;
    HMENU popup = GetSubMenu(source, position);
    if (!popup || !Locate(menu, id, owner, at))
        return;
    const CString text = ItemText(source, position);
    RemoveMenu(source, UINT(position), MF_BYPOSITION);
    InsertMenu(owner, UINT(at), MF_BYPOSITION | MF_POPUP, reinterpret_cast<UINT_PTR>(popup), text.GetString());
}

void RemoveAll(HMENU menu, UINT id)
{
    // One call deletes one item, so the loop runs until none with this id is left in the menu or
    // its popups. It also ends at once when there was none.
    while (DeleteMenu(menu, id, MF_BYCOMMAND)) {
    }
}

} // namespace

void CMainFrame::SetUpMenu(CMenu* menu)
{
    HMENU target = menu ? menu->GetSafeHmenu() : nullptr;
    if (!target)
        return;
    // The commands that the placeholders bring in live only there.
    for (UINT id : {713u, 839u, 655u, 838u, 835u})
        RemoveAll(target, id);
    HMENU owner = nullptr;
    int at = 0;
    CMenu objects;
    if (objects.LoadMenu(kObjectMenu) && Locate(target, kObjectPlaceholder, owner, at)) {
        // The separator pushes the placeholder down by one. MovePopupBefore looks the placeholder
        // up again, so the popup lands between the two.
        InsertMenu(owner, UINT(at), MF_BYPOSITION | MF_SEPARATOR, 0, nullptr);
        MovePopupBefore(target, kObjectPlaceholder, objects, 1);
    }
    CMenu context;
    if (context.LoadMenu(kViewContextMenu)) {
        if (HMENU object = GetSubMenu(context, 1)) {
            for (UINT id : {655u, 838u, 713u}) {
                HMENU from = nullptr;
                int position = 0;
                // The placeholder is located anew for each command because the previous insertion
                // moved it. The three therefore follow one another in the order 655, 838, 713.
                if (!Locate(object, id, from, position) || !Locate(target, kObjectPlaceholder, owner, at))
                    continue;
                const CString text = ItemText(from, position);
                InsertMenu(owner, UINT(at), MF_BYPOSITION | MF_STRING, id, text.GetString());
            }
        }
        // Position 5 still counts as in the loaded menu, since the loop above only copied items
        // and removed nothing.
        MovePopupBefore(target, kOrderPlaceholder, context, 5);
    }
    // The placeholders are the anchors of the insertions above, so they can go only now.
    DeleteMenu(target, kObjectPlaceholder, MF_BYCOMMAND);
    DeleteMenu(target, kOrderPlaceholder, MF_BYCOMMAND);

    if (!IsPostalCodeDbAvailable())
        RemoveAll(target, 6014);
    if (!IsMontageAvailable())
        RemoveAll(target, 6009);
    RemoveAll(target, 6006);
    if (!vx::ShapeLibraryIsSetAvailable(206))
        RemoveAll(target, 6002);
    if (!vx::ShapeLibraryIsSetAvailable(201))
        RemoveAll(target, 6010);
}
