// The group: label objects moved, resized, turned, drawn, saved and merged as one. Its
// rectangle is always the union of its members' rectangles.
#pragma once
#include "vx/document/vxobj.h"

#include <cstddef>

class CUndoBuf;
struct LegacyRecordHeader;

class CGrpObj : public CVxObj {
    DECLARE_SERIAL(CGrpObj)
public:
    CGrpObj() = default;
    // The rectangle is not taken: a group's rectangle comes from its members.
    explicit CGrpObj(const RECT&) {}
    ~CGrpObj() override;

    // The members in drawing order; the group owns them.
    CVxObjList m_objects;
    // Empty for groups made in the editor; kept in the lbl form.
    CString m_name;

    // Gives the member the group's document and widens the rectangle by the member's.
    void AddMember(CVxObj* obj);
    // Gives every member back (links cleared, an undo entry of kind 5 each on the active
    // page), without deleting them.
    void ReleaseChildren();
    // The union of the members' rectangles (inner groups first); TRUE when it changed.
    BOOL RecalcRect();
    // Called on the stored copy: the two groups exchange their members and base settings.
    void ExchangeWithCopy(CGrpObj* live, CUndoBuf* record);

    void Serialize(CArchive& ar) override;
    void GetTypeName(CString& text) override;
    UINT HasStyle(UINT mask) override;
    void SetDocument(CVxDoc* doc) override;
    CVxObj* Clone() override;
    void Draw(CDC* dc, UINT flags) override;
    void DragHandle(CDC* dc, int n, CPoint point, int mode, RECT* outRect) override;
    BOOL MoveBy(int dx, int dy) override;
    // Mode 1 the base's fitting, 2 stacks the members from the top, else SetRect.
    BOOL FitToRect(const RECT& rect, int mode, int anchor, int reserved = 0) override;
    // Maps every member proportionally from the old rectangle onto the new one.
    BOOL SetRect(const RECT& rect) override;
    BOOL EditProperties() override;
    // Turns the members about the group's centre.
    BOOL SetAngle(int angle) override;
    // Puts the members into list after the group (empty ones are deleted); the caller then
    // removes and deletes the group.
    BOOL BreakApart(CVxObjList* list) override;
    INT_PTR QueryState(VxQuery code, LPARAM arg = 0, void* out = nullptr) override;
    BOOL SetMergeField(CDBMergeField* field, DWORD typeMask) override;
    void ApplyMergeRecord(CDBMerge* merge, BOOL captionMode) override;
    void SetLinkedText(LPCTSTR text, int linkId) override;
    void ClearMergeValue() override;
    // The base attributes, then the members in a nested objects element.
    BOOL XmlExchange(CLbxFile* file, vx::XmlElement element, BOOL storing) override;
    // The oldest binary form: the common record only (members follow as child records).
    int ReadLegacy(const BYTE* data, std::size_t size, const LegacyRecordHeader& header);
};

// Reads the 24-byte common record of the oldest binary form into obj: rectangle scaled from
// the header's resolution, angle, colours. Answers 24, or 0 when the bytes are too few or the
// resolution is 0.
int VxReadLegacyCommonRecord(CVxObj& obj, const BYTE* data, std::size_t size, const LegacyRecordHeader& header);
