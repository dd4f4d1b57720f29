// The merge target of a label object: the two combos of its data page (the sources, and the
// items of one source) and the label's user-defined templates. The entries carry the lower 24
// bits of the object's merge-target number (vx/merge/dbmerge.h): 0 none, 0x10000 + index a
// user-defined template, 0x20000 + string id a preset template, 0x30000 + number a field.
#pragma once
#include "vx/base/cstring.h"
#include "vx/base/types.h"

class CComboBox;
class CVxObj;

class CMergeTarget {
public:
    virtual ~CMergeTarget() = default;
    // The object whose page is served; set before any other call.
    void SetObject(CVxObj* obj) { m_pObject = obj; }
    // The sources of string 4700, each with its position as item data; a missing string leaves
    // the combo as it was.
    void FillSourceCombo(CComboBox* combo) const;
    // Adds the items of source 0 to 3 to a combo the caller has emptied.
    void FillTargetCombo(CComboBox* combo, int source) const;
    // Replaces the user-defined template of a kind-1 id, else appends the text.
    void SetUserDataText(const CString& text, DWORD id);
    // Removes the user-defined template of a kind-1 id; later ones move up one index.
    void RemoveUserDataItem(DWORD id);

    CVxObj* m_pObject = nullptr;
};
