/*
 * Dispatches messages and commands through message-map tables, and gives numbers to named window
 * messages. A search starts at the map from GetMessageMap and climbs through the base maps; within
 * a table, entries are tried in order until one with a null pfn ends it. Window messages match by
 * number, commands and notifications by id range and code. The name table is shared and guarded by
 * a mutex.
 */
#include "vx/ui/msg.h"
#include "vx/base/crt.h"
#include "vx/ui/cmdui.h"

#include <map>
#include <mutex>
#include <string>
#include <vector>

IMPLEMENT_DYNAMIC(CCmdTarget, CObject)

const AFX_MSGMAP* CCmdTarget::GetThisMessageMap()
{
    // The entry with a null pfn ends the scan, and the null base map ends the climb.
    static const AFX_MSGMAP_ENTRY entries[] = {{0, 0, 0, 0, nullptr, nullptr}};
    static const AFX_MSGMAP map = {nullptr, &entries[0]};
    return &map;
}

const AFX_MSGMAP* CCmdTarget::GetMessageMap() const { return GetThisMessageMap(); }

namespace {

bool MatchesMessage(const AFX_MSGMAP_ENTRY& e, UINT message)
{
    // A registered message is matched through a pointer to its number, read at each lookup; 0
    // there matches nothing.
    if (e.pnMessage)
        return *e.pnMessage != 0 && *e.pnMessage == message;
    return e.nMessage == message && message != WM_COMMAND && message != WM_NOTIFY;
}

} // namespace

const AFX_MSGMAP_ENTRY* CCmdTarget::FindMessageEntry(UINT message) const
{
    for (const AFX_MSGMAP* map = GetMessageMap(); map; map = map->pfnGetBaseMap ? map->pfnGetBaseMap() : nullptr) {
        for (const AFX_MSGMAP_ENTRY* e = map->lpEntries; e->pfn; ++e) {
            if (MatchesMessage(*e, message))
                return e;
        }
    }
    return nullptr;
}

BOOL CCmdTarget::DispatchMessageEntry(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* pResult)
{
    const AFX_MSGMAP_ENTRY* e = FindMessageEntry(message);
    if (!e)
        return FALSE;
    LRESULT result = 0;
    AFX_MSGARGS args{message, wParam, lParam, 0, 0, nullptr, &result};
    e->pfn(this, args);
    if (pResult)
        *pResult = result;
    return TRUE;
}

BOOL CCmdTarget::OnCmdMsg(UINT nID, int nCode, void* pExtra, AFX_CMDHANDLERINFO* pHandlerInfo)
{
    const bool notify = HIWORD(DWORD(nCode)) == WM_NOTIFY;
    const UINT message = notify ? WM_NOTIFY : WM_COMMAND;
    for (const AFX_MSGMAP* map = GetMessageMap(); map; map = map->pfnGetBaseMap ? map->pfnGetBaseMap() : nullptr) {
        for (const AFX_MSGMAP_ENTRY* e = map->lpEntries; e->pfn; ++e) {
            if (e->nMessage != message || e->pnMessage || nID < e->nID || nID > e->nLastID)
                continue;
            // Notification codes compare by low word: 0x004EFFFE matches an entry with code -2, as
            // both end in 0xFFFE.
            if (notify ? LOWORD(DWORD(e->nCode)) != LOWORD(DWORD(nCode)) : e->nCode != nCode)
                continue;
            // The caller only wants to know who would handle the command, so the handler is not
            // run.
            if (pHandlerInfo) {
                pHandlerInfo->pTarget = this;
                pHandlerInfo->pEntry = e;
                return TRUE;
            }
            LRESULT result = 0;
            AFX_MSGARGS args{message, 0, 0, nID, nCode, pExtra, &result};
            if (nCode == CN_UPDATE_COMMAND_UI) {
                auto* pCmdUI = static_cast<CCmdUI*>(pExtra);
                // Cleared before the call, so a handler that sets it again makes the result FALSE;
                // the search here ends either way.
                pCmdUI->m_bContinueRouting = FALSE;
                e->pfn(this, args);
                return !pCmdUI->m_bContinueRouting;
            }
            if (notify) {
                auto* n = static_cast<AFX_NOTIFY*>(pExtra);
                args.pResult = n && n->pResult ? n->pResult : &result;
            }
            // An ON_COMMAND_EX handler that declines lets the search go on.
            if (e->pfn(this, args))
                return TRUE;
        }
    }
    return FALSE;
}

namespace {

// Names compare without case; the first spelling is the one given back.
struct NameTable {
    std::mutex mutex;
    std::map<std::u16string, UINT> numbers;
    std::vector<std::u16string> spelling;
};

NameTable& RegisteredNames()
{
    static NameTable t;
    return t;
}

} // namespace

UINT RegisterWindowMessageW(LPCWSTR lpString)
{
    if (!lpString || !*lpString)
        return 0;
    std::u16string key(lpString);
    vx::MakeUpper(key);
    std::lock_guard lock(RegisteredNames().mutex);
    auto& names = RegisteredNames().numbers;
    // The size is taken before the insertion, so the first name gets 0xC000 and its spelling sits
    // at index 0. "Foo" followed by "FOO" gives the same number twice.
    auto [it, inserted] = names.try_emplace(key, UINT(0xC000 + names.size()));
    // After 16384 names the next number would be 0x10000. Erasing it keeps the map and the
    // spelling list equally long.
    if (inserted && it->second > 0xFFFF) {
        names.erase(it);
        return 0;
    }
    if (inserted)
        RegisteredNames().spelling.emplace_back(lpString);
    return it->second;
}

CString vx::RegisteredMessageName(UINT number)
{
    std::lock_guard lock(RegisteredNames().mutex);
    const auto& spelling = RegisteredNames().spelling;
    if (number < 0xC000 || number - 0xC000 >= spelling.size())
        return CString();
    return CString(spelling[number - 0xC000].c_str());
}
