/*
 * Keeps the list of object kinds offered by a dock: the built-in ones and the OLE classes added to
 * them, with their order, visibility and window settings. Entries stand in one vector, built-in
 * kinds first, and a second vector gives the entry index for each dock position; each entry also
 * stores its own position. Methods that change one side must update the other. Load rebuilds
 * everything from the profile and Save writes it back, while the methods between them change only
 * memory.
 */
#include "vx/frame/objdock.h"

#include "vx/base/error.h"
#include "vx/base/profile.h"
#include "vx/base/registry.h"
#include "vx/base/regvalue.h"

#include <algorithm>
#include <string>

namespace {

constexpr char16_t kSection[] = u"ObjectDock";
constexpr char16_t kNoClassName[] = u"None";

// The built-in kinds in their fixed order: resource id (string and insert command), icon.
constexpr UINT kBuiltIn[VX_DOCK_BUILTIN_COUNT][2] = {
    {6012, 0}, {6000, 3}, {6001, 1}, {6007, 10}, {6013, 9}, {6008, 6}, {6015, 14}, {6002, 2},
    {6011, 12}, {6006, 13}, {6010, 5}, {6009, 4}, {6004, 7}, {6003, 8}, {6014, 11},
};

bool IsHex(char16_t c) { return (c >= u'0' && c <= u'9') || (c >= u'A' && c <= u'F') || (c >= u'a' && c <= u'f'); }

CString Entry(LPCTSTR format, int value)
{
    CString s;
    s.Format(format, value);
    return s;
}

// The comma-separated numbers of a stored order; false for anything else.
bool ParseOrder(const std::u16string& text, std::vector<UINT>& out)
{
    // The appended comma closes the last number. Empty fields are skipped, so the trailing comma
    // written by Save does no harm: "3,0,1," gives 3, 0, 1. Ten or more digits are refused, which
    // keeps each value within UINT.
    out.clear();
    std::u16string number;
    for (char16_t c : text + u",") {
        if (c == u',') {
            if (number.empty())
                continue;
            if (number.size() > 9)
                return false;
            out.push_back(UINT(std::stoul(std::string(number.begin(), number.end()))));
            number.clear();
        } else if (c >= u'0' && c <= u'9') {
            number.push_back(c);
        } else if (c != u' ') {
            return false;
        }
    }
    return true;
}

// "left,top,right,bottom", each a whole number that may be negative.
bool ParseRect(const std::u16string& text, int (&out)[4])
{
    int field = 0;
    std::size_t i = 0;
    while (field < 4) {
        while (i < text.size() && text[i] == u' ')
            ++i;
        const bool negative = i < text.size() && text[i] == u'-';
        if (negative)
            ++i;
        long long value = 0;
        const std::size_t digits = i;
        // At most nine digits are taken, so the value fits an int. A tenth digit is left standing
        // and fails the test for a comma or for the end of the text.
        while (i < text.size() && text[i] >= u'0' && text[i] <= u'9' && i - digits < 9)
            value = value * 10 + (text[i++] - u'0');
        if (i == digits)
            return false;
        out[field++] = int(negative ? -value : value);
        while (i < text.size() && text[i] == u' ')
            ++i;
        if (field < 4) {
            if (i >= text.size() || text[i] != u',')
                return false;
            ++i;
        }
    }
    return i == text.size();
}

} // namespace

// Returns the id in capitals, or an empty string if the form is wrong. The single spelling lets
// class ids be compared as plain text when looking for duplicates.
CString VxNormalizeClassId(const CString& text)
{
    // {XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX}
    static constexpr int kDashes[] = {9, 14, 19, 24};
    if (text.GetLength() != 38 || text[0] != u'{' || text[37] != u'}')
        return CString();
    for (int i = 1; i < 37; ++i) {
        const bool dash = std::find(std::begin(kDashes), std::end(kDashes), i) != std::end(kDashes);
        if (dash ? text[i] != u'-' : !IsHex(text[i]))
            return CString();
    }
    CString upper = text;
    upper.MakeUpper();
    return upper;
}

CString VxOleClassName(const CString& classId)
{
    std::u16string name;
    // A class that is not registered, or has no name, gets the fixed text, so its entry still has
    // something to show.
    if (!ReadRegString(HKEY_LOCAL_MACHINE, (CString(u"SOFTWARE\\Classes\\CLSID\\") + classId).View(), u"", name) ||
        name.empty())
        return kNoClassName;
    return CString(name.c_str());
}

// Position and entry index start out equal. This is also the state Load falls back to when the
// stored order is unusable.
CObjectDockSettings::CObjectDockSettings()
{
    for (int i = 0; i < VX_DOCK_BUILTIN_COUNT; ++i) {
        VxObjectProfile e;
        e.resourceId = kBuiltIn[i][0];
        e.icon = int(kBuiltIn[i][1]);
        e.order = UINT(i);
        m_entries.push_back(e);
        m_order.push_back(UINT(i));
    }
}

void CObjectDockSettings::AddOleEntry(const CString& classId)
{
    VxObjectProfile e;
    e.classId = classId;
    e.name = VxOleClassName(classId);
    // No icon can be taken from a server here: the generic one.
    e.icon = VX_DOCK_OLE_ICON;
    // The size before the insertion is both the index of the new entry and the last position, so
    // the entry itself has to be pushed last. Callers check for duplicates first.
    e.order = UINT(m_entries.size());
    m_order.push_back(UINT(m_entries.size()));
    m_entries.push_back(e);
}

void CObjectDockSettings::Load(const vx::AppProfile& profile)
{
    *this = CObjectDockSettings();
    m_listViewStyle = int(profile.GetProfileIntW(kSection, u"ListViewStyle", 0));
    const int stored = int(profile.GetProfileIntW(kSection, u"ObjAllCount", VX_DOCK_BUILTIN_COUNT));
    m_tab = int(profile.GetProfileIntW(kSection, u"TabNumber", 0));
    m_showSideBar = int(profile.GetProfileIntW(kSection, u"ShowSideBar", 1));
    m_direction = int(profile.GetProfileIntW(kSection, u"Direction", 0));
    m_autoArrange = int(profile.GetProfileIntW(kSection, u"AutoArrange", 1));
    m_oleRegst = int(profile.GetProfileIntW(kSection, u"OleRegst", 1));
    const std::u16string floatText = profile.GetProfileStringW(kSection, u"FloatRect");
    int r[4] = {};
    // A rectangle that is malformed, empty or turned inside out is ignored and the default stays.
    if (ParseRect(floatText, r) && r[2] > r[0] && r[3] > r[1])
        m_floatRect = CRect(r[0], r[1], r[2], r[3]);
    // The count is the stored one, read before anything is made of it: a class id per entry
    // beyond the built-in ones, each one read once.
    const int ole = std::clamp(stored - VX_DOCK_BUILTIN_COUNT, 0, 4096);
    // With 15 built-in kinds, a stored count of 17 reads ClassID0 and ClassID1. The limit of 4096
    // keeps a damaged count from running the loop almost endlessly.
    for (int i = 0; i < ole; ++i) {
        const CString id = VxNormalizeClassId(CString(profile.GetProfileStringW(kSection, Entry(u"ClassID%d", i)).c_str()));
        if (id.IsEmpty())
            continue;
        bool known = false;
        for (const VxObjectProfile& e : m_entries)
            known = known || e.classId == id;
        if (!known)
            AddOleEntry(id);
    }
    const int count = int(m_entries.size());
    std::vector<UINT> order;
    // The order holds entry indexes, so it fits only if every stored class id became an entry.
    // When one was malformed or repeated, the later indexes would point to the wrong entries, and
    // the default order is kept.
    if (ParseOrder(profile.GetProfileStringW(kSection, u"ObjIcon"), order) && int(order.size()) == stored &&
        stored == count) {
        std::vector<bool> seen(std::size_t(count), false);
        bool valid = true;
        for (UINT v : order) {
            if (int(v) >= count || seen[v]) {
                valid = false;
                break;
            }
            seen[v] = true;
        }
        if (valid)
            m_order = order;
    }
    // The bits belong to dock positions, not to entries, so the order must be settled first. If
    // the order begins 2, 0, 1, a value of 5 shows entries 2 and 1 and hides 0. A missing value
    // has all bits set, and positions from 32 on have no bit and are shown.
    const UINT shown = profile.GetProfileIntW(kSection, u"ObjShow", -1);
    for (int p = 0; p < count; ++p) {
        VxObjectProfile& e = m_entries[m_order[std::size_t(p)]];
        e.order = UINT(p);
        e.shown = p >= 32 || (shown >> p & 1) ? TRUE : FALSE;
    }
}

void CObjectDockSettings::Save(const vx::AppProfile& profile) const
{
    // A null key deletes the whole section, so class ids of entries deleted since the last save do
    // not linger.
    profile.WriteProfileStringW(kSection, nullptr, nullptr);
    const int count = int(m_entries.size());
    profile.WriteProfileInt(kSection, u"ListViewStyle", m_listViewStyle);
    profile.WriteProfileInt(kSection, u"ObjAllCount", count);
    profile.WriteProfileInt(kSection, u"TabNumber", m_tab);
    profile.WriteProfileInt(kSection, u"ShowSideBar", m_showSideBar);
    profile.WriteProfileInt(kSection, u"Direction", m_direction);
    profile.WriteProfileInt(kSection, u"AutoArrange", m_autoArrange);
    profile.WriteProfileInt(kSection, u"OleRegst", m_oleRegst);
    CString floatRect;
    floatRect.Format(u"%d,%d,%d,%d", m_floatRect.left, m_floatRect.top, m_floatRect.right, m_floatRect.bottom);
    profile.WriteProfileStringW(kSection, u"FloatRect", floatRect);
    // The class ids are written in entry order, not dock order, because Load gives them their
    // indexes in the sequence it reads them.
    for (int i = VX_DOCK_BUILTIN_COUNT; i < count; ++i)
        profile.WriteProfileStringW(kSection, Entry(u"ClassID%d", i - VX_DOCK_BUILTIN_COUNT),
                                    m_entries[std::size_t(i)].classId);
    CString order;
    UINT shown = 0;
    for (int p = 0; p < count; ++p) {
        order += Entry(u"%d,", int(m_order[std::size_t(p)]));
        if (p < 32 && m_entries[m_order[std::size_t(p)]].shown)
            shown |= 1u << p;
    }
    profile.WriteProfileStringW(kSection, u"ObjIcon", order);
    profile.WriteProfileInt(kSection, u"ObjShow", int(shown));
}

// Returns FALSE when registration is switched off, the id is malformed or the class is already
// listed. A new class goes to the end of the dock and is kept only in memory until Save.
BOOL CObjectDockSettings::RegisterOleClass(const CString& classId)
{
    const CString id = VxNormalizeClassId(classId);
    if (!m_oleRegst || id.IsEmpty())
        return FALSE;
    for (const VxObjectProfile& e : m_entries)
        if (e.resourceId == 0 && e.classId == id)
            return FALSE;
    AddOleEntry(id);
    return TRUE;
}

BOOL CObjectDockSettings::DeleteEntry(int position)
{
    if (position < 0 || position >= int(m_order.size()))
        return FALSE;
    const UINT index = m_order[std::size_t(position)];
    if (m_entries[index].resourceId != 0)
        return FALSE;
    m_entries.erase(m_entries.begin() + index);
    m_order.erase(m_order.begin() + position);
    // Entries behind the erased one have moved down, so the indexes pointing to them must follow.
    // Removing entry 15 from an order ending in 16, 15, 17 leaves 15, 16.
    for (UINT& v : m_order)
        if (v > index)
            --v;
    for (int p = 0; p < int(m_order.size()); ++p)
        m_entries[m_order[std::size_t(p)]].order = UINT(p);
    return TRUE;
}

// Save does not store availability and Load starts from fresh entries, so this has to be applied
// again after loading. OLE entries have no resource id and fall under the default.
void CObjectDockSettings::ApplyAvailability(bool barcodes, bool montage, bool postalCodes)
{
    for (VxObjectProfile& e : m_entries) {
        switch (e.resourceId) {
        case 6001: e.available = barcodes; break;
        case 6009: e.available = montage; break;
        case 6014: e.available = postalCodes; break;
        case 6006: e.available = FALSE; break;
        default: e.available = TRUE; break;
        }
    }
}

// Returns entry indexes in dock order, not positions, so they cannot be handed to DeleteEntry.
std::vector<int> CObjectDockSettings::ShownEntries() const
{
    std::vector<int> out;
    for (UINT e : m_order)
        if (m_entries[e].available && m_entries[e].shown)
            out.push_back(int(e));
    return out;
}

void CObjectDockSettings::ApplySettings(const std::vector<UINT>& order, const std::vector<BOOL>& shown,
                                        std::vector<int> deletedPositions)
{
    const std::size_t count = m_entries.size();
    // Only a permutation of the entries is taken as the new order.
    std::vector<bool> seen(count, false);
    // Both lists must cover all the entries. The flags in shown follow the new positions: shown[0]
    // belongs to the entry order[0].
    bool valid = order.size() == count && shown.size() == count;
    for (std::size_t p = 0; valid && p < count; ++p) {
        valid = order[p] < count && !seen[order[p]];
        if (valid)
            seen[order[p]] = true;
    }
    if (valid) {
        m_order = order;
        for (std::size_t p = 0; p < count; ++p) {
            m_entries[m_order[p]].order = UINT(p);
            m_entries[m_order[p]].shown = shown[p];
        }
    }
    // From the last position back, so that the earlier ones keep their place.
    std::sort(deletedPositions.rbegin(), deletedPositions.rend());
    // DeleteEntry itself refuses built-in kinds and positions out of range, so such requests have
    // no effect.
    for (int p : deletedPositions)
        DeleteEntry(p);
}
