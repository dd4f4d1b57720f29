/*
 * Fills the combo boxes that offer merge sources and their targets, and edits the document's own
 * user texts. FillTargetCombo takes a source from 0 to 3 and gives each entry a number as item
 * data: 0x10000 plus an index for user texts, 0x20000 plus a string id for presets, 0x30000 plus
 * an index for fields. SetUserDataText and RemoveUserDataItem take such a number back and find the
 * text by its index, so the order of the document's list matters.
 */
#include "vx/merge/mergetarget.h"

#include "vx/document/vxdoc.h"
#include "vx/document/vxobj.h"
#include "vx/merge/dbdocument.h"
#include "vx/merge/dbmerge.h"
#include "vx/ui/ctl.h"
#include "vx/ui/res.h"
#include "vx/document/fieldtypes.h"

#include <cstdlib>
#include <string>
#include <vector>

namespace {


// Empty pieces are kept, so positions stay true: "a||b" gives three pieces and an empty text gives
// one.
std::vector<CString> Split(const CString& text, char16_t sep)
{
    std::vector<CString> out;
    const std::u16string_view v = text.View();
    for (size_t at = 0;;) {
        const size_t cut = v.find(sep, at);
        out.emplace_back(std::u16string(v.substr(at, cut == std::u16string_view::npos ? cut : cut - at)));
        if (cut == std::u16string_view::npos)
            break;
        at = cut + 1;
    }
    return out;
}

std::vector<int> Numbers(const CString& text)
{
    std::vector<int> out;
    // Without this test Split would return one empty piece, which would be read as the number 0.
    if (text.IsEmpty())
        return out;
    for (const CString& s : Split(text, u','))
        out.push_back(int(std::strtol(vx::ToUtf8(s.View()).c_str(), nullptr, 10)));
    return out;
}

void Add(CComboBox* combo, const CString& text, DWORD data)
{
    const int i = combo->AddString(text.GetString());
    if (i >= 0)
        combo->SetItemData(i, DWORD_PTR(data));
}

// The fields of a catalogue whose type the object takes, in the order of the numbers offered.
void AddFields(CComboBox* combo, DWORD mask, const std::vector<CString>& names, const std::vector<int>& types,
               const std::vector<int>& offered)
{
    // Each offered number indexes both names and types, so the lists must run in parallel. Number
    // 5 is stored as 0x30005, wherever it appears in the order.
    for (int n : offered) {
        if (n < 0 || size_t(n) >= names.size() || names[size_t(n)].IsEmpty())
            continue;
        // A field without a type entry is treated as type 203.
        const int type = size_t(n) < types.size() ? types[size_t(n)] : 203;
        if (IsFieldTypeAllowed(mask, type))
            Add(combo, names[size_t(n)], 0x30000u + DWORD(n));
    }
}

// Consecutive strings from the first id up to the first one missing, at most 100.
void AddPresets(CComboBox* combo, UINT first)
{
    for (UINT id = first; id < first + 100; ++id) {
        const CString text = vx::LoadStringOrEmpty(id);
        if (text.IsEmpty())
            break;
        // The id itself is kept in the low part: 12809 is 0x3209 and gives 0x23209.
        Add(combo, text, 0x20000u + id);
    }
}

std::vector<int> Range(int n)
{
    std::vector<int> out;
    for (int i = 0; i < n; ++i)
        out.push_back(i);
    return out;
}

} // namespace

void CMergeTarget::FillSourceCombo(CComboBox* combo) const
{
    if (!combo)
        return;
    const CString sources = vx::LoadStringOrEmpty(4700);
    // A missing string leaves the present entries alone, as the combo is reset only afterwards.
    if (sources.IsEmpty())
        return;
    combo->ResetContent();
    DWORD position = 0;
    for (const CString& s : Split(sources, u'|')) {
        if (!s.IsEmpty())
            Add(combo, s, position);
        // Empty pieces count as well: "A||B" adds A with 0 and B with 2.
        ++position;
    }
}

// Appends to whatever the combo already holds; it does not reset it.
void CMergeTarget::FillTargetCombo(CComboBox* combo, int source) const
{
    if (!combo || source < 0 || source > 3)
        return;
    // Without an object the mask is 0, which also rules out user texts and presets.
    const DWORD mask = m_pObject ? DWORD(m_pObject->QueryState(VxQuery::FieldTypes)) : 0;
    const bool text = (mask & VX_FIELDS_LONG_TEXT) != 0;
    CVxDoc* doc = m_pObject ? m_pObject->m_document : nullptr;
    Add(combo, vx::LoadStringOrEmpty(309), 0);
    if (source != 3 && text && doc) {
        DWORD index = 0;
        // The index advances over empty texts too, because it must match the position that
        // FindIndex looks up later.
        for (POSITION pos = doc->m_userFields.GetHeadPosition(); pos; ++index) {
            const CString& t = doc->m_userFields.GetNext(pos);
            if (!t.IsEmpty())
                Add(combo, t, 0x10000u + index);
        }
    }
    switch (source) {
    case 0: {
        CStringArray names;
        GetLabelListFieldNames(names);
        std::vector<CString> list;
        std::vector<int> types;
        for (int i = 0; i < names.GetSize(); ++i) {
            list.push_back(names[i]);
            // The first label list field has type 7, the others 203, so an object's mask can admit
            // one without the other.
            types.push_back(i == 0 ? 7 : 203);
        }
        AddFields(combo, mask, list, types, Range(int(list.size())));
        if (text)
            AddPresets(combo, 12809);
        break;
    }
    case 1:
        if (text)
            AddPresets(combo, 30500);
        AddFields(combo, mask, Split(vx::LoadStringOrEmpty(4701) + vx::LoadStringOrEmpty(4702), u'|'),
                  Numbers(vx::LoadStringOrEmpty(4703)), Numbers(vx::LoadStringOrEmpty(4704)));
        break;
    case 2: {
        // The open table's fields, only while a user database is the binding's source.
        CDBMerge* merge = doc ? doc->GetMergeBinding() : nullptr;
        auto* ex = dynamic_cast<CDBMergeEx*>(merge);
        IVxDatabaseDocument* db = merge ? merge->GetDatabaseDocument() : nullptr;
        CDBCtl* ctl = db ? db->GetDBCtl() : nullptr;
        // Needs an open table; a binding with another source kind adds nothing beyond the entries
        // above.
        if (!ctl || !db->IsTableOpen() || (ex && ex->GetSourceKind() != 0))
            break;
        std::vector<CString> names;
        std::vector<int> types;
        for (long i = 0; i < ctl->GetFieldCount(); ++i) {
            DBFieldInfo info;
            ctl->GetFieldInfo(i, info);
            names.push_back(info.name);
            types.push_back(int(info.type));
        }
        AddFields(combo, mask, names, types, Range(int(names.size())));
        break;
    }
    case 3:
        AddFields(combo, mask, Split(vx::LoadStringOrEmpty(4705), u'|'), Numbers(vx::LoadStringOrEmpty(4706)),
                  Numbers(vx::LoadStringOrEmpty(4707)));
        break;
    }
}

// Overwrites the text that the id points to, or appends a new one when the id is not that of a
// user text. An index past the end changes nothing.
void CMergeTarget::SetUserDataText(const CString& text, DWORD id)
{
    CVxDoc* doc = m_pObject ? m_pObject->m_document : nullptr;
    if (!doc)
        return;
    if (GetMergeTargetSource(id) == 1) {
        if (POSITION pos = doc->m_userFields.FindIndex(INT_PTR(GetMergeTargetField(id))))
            doc->m_userFields.SetAt(pos, text);
        return;
    }
    doc->m_userFields.AddTail(text);
}

void CMergeTarget::RemoveUserDataItem(DWORD id)
{
    CVxDoc* doc = m_pObject ? m_pObject->m_document : nullptr;
    if (!doc || GetMergeTargetSource(id) != 1)
        return;
    if (POSITION pos = doc->m_userFields.FindIndex(INT_PTR(GetMergeTargetField(id))))
        doc->m_userFields.RemoveAt(pos);
}
