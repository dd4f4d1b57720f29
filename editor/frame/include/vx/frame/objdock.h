// The side bar's insert list as it is stored: the fifteen built-in object kinds and the OLE
// classes the user inserted before, their order and which of them show, under "ObjectDock"
// of the application's profile. No OLE server is installed here: a stored class keeps its
// entry, named "None" with the generic icon, and inserting it does nothing.
#pragma once
#include "vx/base/cstring.h"
#include "vx/base/types.h"

#include <vector>

namespace vx {
class AppProfile;
}

constexpr int VX_DOCK_BUILTIN_COUNT = 15;
// Icon of the generic OLE object in the object image lists.
constexpr int VX_DOCK_OLE_ICON = 15;

// One insert-list entry.
struct VxObjectProfile {
    CString classId;   // braced form; empty for the built-in kinds
    CString name;      // the class's name for an OLE entry
    int icon = 0;      // in the object image lists
    UINT resourceId = 0; // string and insert command of a built-in kind; 0 for OLE entries
    BOOL available = TRUE;
    UINT order = 0;
    BOOL shown = TRUE;
};

// The braced class id in upper case; empty for text that is not one.
CString VxNormalizeClassId(const CString& text);
// The class's registered name, "None" when the machine's registry has none.
CString VxOleClassName(const CString& classId);

class CObjectDockSettings {
public:
    CObjectDockSettings();

    // "ObjectDock": missing values take their defaults; a stored order that is not a
    // permutation of the entries is left for the identity order.
    void Load(const vx::AppProfile& profile);
    // The section is written anew.
    void Save(const vx::AppProfile& profile) const;

    // Adds an OLE class when remembering is on and it is not there yet; TRUE when added.
    BOOL RegisterOleClass(const CString& classId);
    // Deletes the OLE entry shown at an insert-list position; built-in ones stay. TRUE when
    // deleted.
    BOOL DeleteEntry(int position);
    // What the settings dialog hands back after OK: the entry at each position and whether it
    // shows, and the positions of the OLE entries it deleted (built-in ones stay).
    void ApplySettings(const std::vector<UINT>& order, const std::vector<BOOL>& shown,
                       std::vector<int> deletedPositions);
    // The kinds that cannot be used leave the list: barcodes, the montage and postal codes
    // by the answers given, the general shape always; OLE entries stay.
    void ApplyAvailability(bool barcodes, bool montage, bool postalCodes);
    // Positions shown in the insert list, in order, as entry indexes.
    std::vector<int> ShownEntries() const;

    std::vector<VxObjectProfile> m_entries;
    // Entry shown at each position.
    std::vector<UINT> m_order;
    int m_listViewStyle = 0;
    int m_tab = 0;
    int m_showSideBar = 1;
    int m_direction = 0;
    int m_autoArrange = 1;
    int m_oleRegst = 1;
    // Where the bar floats, in screen pixels ("FloatRect": "left,top,right,bottom").
    CRect m_floatRect{0, 0, 520, 180};

private:
    void AddOleEntry(const CString& classId);
};
