// Undo: each page keeps its own history of steps; a step holds per-object records whose
// Exchange swaps what they hold with what is live, so one operation serves undo and redo.
#pragma once
#include "vx/base/collections.h"
#include "vx/base/types.h"
#include "vx/object/object.h"

#include <vector>

class CVxObj;
class CVxObjList;
class CVxDoc;
class CLayoutSheet;

// Record kinds.
constexpr BYTE VX_UNDO_ADDED = 1;
constexpr BYTE VX_UNDO_REMOVED = 2;
constexpr BYTE VX_UNDO_CHANGED = 3;
constexpr BYTE VX_UNDO_REINSERTED = 4;
constexpr BYTE VX_UNDO_DETACHED = 5;
constexpr BYTE VX_UNDO_MOVED = 6;
constexpr BYTE VX_UNDO_TEXT = 7;
constexpr BYTE VX_UNDO_PAPER = 3;      // sheet records
constexpr BYTE VX_UNDO_BACKGROUND = 8; // sheet records

// The most steps a page keeps (profile "UndoMax", default 10, never below 1).
int GetUndoMax();
void SetUndoMax(int steps);

class CGrpObj;

class CUndoBuf : public CObject {
    DECLARE_DYNAMIC(CUndoBuf)
public:
    CUndoBuf() = default;
    ~CUndoBuf() override;
    CUndoBuf(const CUndoBuf&) = delete;
    CUndoBuf& operator=(const CUndoBuf&) = delete;

    BOOL Init(CVxObjList* list, CVxObj* obj, BYTE kind);
    virtual void Exchange();
    void ReplaceObject(CVxObj* oldObj, CVxObj* newObj)
    {
        if (m_object == oldObj)
            m_object = newObj;
        if (m_subject == oldObj)
            m_subject = newObj;
    }

    BYTE m_kind = 0;
    CVxObjList* m_list = nullptr;
    int m_index = 0;
    CVxObj* m_object = nullptr;
    RECT m_rect{};
    // The object an add or re-insert record was made for (not owned), so that the record of
    // an object's creation can be found again.
    CVxObj* m_subject = nullptr;
    // The group whose member list m_list is (null for a page's list): an object put back into
    // the list belongs to it again, one taken out belongs to none.
    CGrpObj* m_listOwner = nullptr;
};

class CUndoBufSheet : public CUndoBuf {
    DECLARE_DYNAMIC(CUndoBufSheet)
public:
    CUndoBufSheet() = default;
    ~CUndoBufSheet() override;
    BOOL Init(CVxDoc* doc, CLayoutSheet* sheet, BYTE kind);
    void Exchange() override;

    CLayoutSheet* m_sheet = nullptr;
    CVxDoc* m_document = nullptr;
};

class CUndoList : public CObject {
public:
    explicit CUndoList(int code) : m_code(code) {}
    ~CUndoList() override;
    CUndoList(const CUndoList&) = delete;
    CUndoList& operator=(const CUndoList&) = delete;

    BOOL AddRecord(CVxObjList* list, CVxObj* obj, BYTE kind);
    BOOL AddSheetRecord(CVxDoc* doc, CLayoutSheet* sheet, BYTE kind);
    BOOL UndoAll();
    BOOL RedoAll();

    std::vector<CUndoBuf*> m_records;
    int m_code = 0;
};

class CUndoManager {
public:
    CUndoManager() = default;
    virtual ~CUndoManager();
    CUndoManager(const CUndoManager&) = delete;
    CUndoManager& operator=(const CUndoManager&) = delete;

    void Clear();
    void NewStep(int code);
    void RecordObject(CVxObjList* list, CVxObj* obj, BYTE kind);
    void AddToCurrentStep(CVxDoc* doc, CLayoutSheet* sheet, BYTE kind);
    int CountUndoable() const;
    int CountRedoable() const;
    BOOL Undo(int n);
    BOOL Redo(int n);
    int GetCurrentActionCode() const;
    void DiscardStepsUntil(int code);
    // Withdraws the record of the object's creation (and its step when nothing else is left
    // in it); every other step stays. True when one was found.
    BOOL DiscardObjectCreation(CVxObj* obj);
    void ReplaceObjectInRecords(CVxObj* oldObj, CVxObj* newObj, CUndoBuf* stop);

    int GetStepCount() const { return int(m_steps.size()); }
    CUndoList* GetStep(int i) const { return (i >= 0 && i < GetStepCount()) ? m_steps[std::size_t(i)] : nullptr; }
    // Index of the current step; -1 when every step is applied.
    int GetCurrentIndex() const { return m_current; }

private:
    void DeleteFrom(int index);
    std::vector<CUndoList*> m_steps;
    int m_current = -1;
};
