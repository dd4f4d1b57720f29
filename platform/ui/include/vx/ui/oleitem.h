// Items of container documents and the client item of an embedded or linked OLE object.
// No OLE server runs on this system: an item keeps what its file held, runs no verbs and has
// no presentation of its own; its extent is the one its stored presentation (or whoever made
// the item) gave it.
#pragma once
#include "vx/base/types.h"
#include "vx/ui/doc.h"
#include "vx/ui/msg.h"

class CArchive;
class CDC;
class CView;

// Kinds of items.
enum OLE_OBJTYPE { OT_UNKNOWN = 0, OT_LINK = 1, OT_EMBEDDED = 2, OT_STATIC = 3 };

// Aspects of a presentation.
using DVASPECT = DWORD;
constexpr DVASPECT DVASPECT_CONTENT = 1;
constexpr DVASPECT DVASPECT_THUMBNAIL = 2;
constexpr DVASPECT DVASPECT_ICON = 4;
constexpr DVASPECT DVASPECT_DOCPRINT = 8;

using OLECLOSE = DWORD;
constexpr OLECLOSE OLECLOSE_SAVEIFDIRTY = 0;
constexpr OLECLOSE OLECLOSE_NOSAVE = 1;
constexpr OLECLOSE OLECLOSE_PROMPTSAVE = 2;

constexpr LONG OLEIVERB_PRIMARY = 0;
constexpr LONG OLEIVERB_SHOW = -1;
constexpr LONG OLEIVERB_OPEN = -2;
constexpr LONG OLEIVERB_HIDE = -3;

constexpr DWORD OLEMISC_INSIDEOUT = 0x80;

enum OLE_NOTIFICATION {
    OLE_CHANGED = 0,
    OLE_SAVED = 1,
    OLE_CLOSED = 2,
    OLE_RENAMED = 3,
    OLE_CHANGED_STATE = 4,
    OLE_CHANGED_ASPECT = 5,
};

// An element a container document owns; it leaves the document's list when destroyed.
class CDocItem : public CCmdTarget {
    DECLARE_DYNAMIC(CDocItem)
public:
    CDocItem() = default;
    ~CDocItem() override;
    CDocItem(const CDocItem&) = delete;
    CDocItem& operator=(const CDocItem&) = delete;

    COleDocument* GetDocument() const { return m_pDocument; }
    // A blank item is not written with the document.
    virtual BOOL IsBlank() const { return FALSE; }

protected:
    COleDocument* m_pDocument = nullptr;
    friend class COleDocument;
};

class COleClientItem : public CDocItem {
    DECLARE_DYNAMIC(COleClientItem)
public:
    enum ItemState { emptyState = 0, loadedState = 1, openState = 2, activeState = 3, activeUIState = 4 };

    // With a document the item joins its item list at once.
    explicit COleClientItem(COleDocument* pContainerDoc = nullptr);
    ~COleClientItem() override;

    UINT GetItemState() const { return m_nItemState; }
    OLE_OBJTYPE GetType() const { return m_nItemType; }
    DVASPECT GetDrawAspect() const { return m_nDrawAspect; }
    DWORD GetItemNumber() const { return m_dwItemNumber; }
    DWORD GetMiscStatus() const { return m_dwMiscStatus; }
    // Blank once released (or before it ever held anything).
    BOOL IsBlank() const override { return m_nItemState == emptyState; }

    // The presentation's extent in HIMETRIC; FALSE when none is known.
    BOOL GetCachedExtent(SIZE* lpSize, DVASPECT nDrawAspect = DVASPECT(-1)) const;
    // Without a running server the object's extent is its presentation's.
    BOOL GetExtent(SIZE* lpSize, DVASPECT nDrawAspect = DVASPECT(-1)) const;
    void SetCachedExtent(const SIZE& size);
    void ClearCachedExtent() { m_bHasExtent = FALSE; }

    // Lets go of the object; the item stays in its document, blank.
    virtual void Release(OLECLOSE dwCloseOption = OLECLOSE_NOSAVE);
    // Ends an open or in-place session (the item stays loaded).
    virtual void Close(OLECLOSE dwCloseOption = OLECLOSE_SAVEIFDIRTY);
    // Release, leave the document and, with bAutoDelete, destroy the item.
    virtual void Delete(BOOL bAutoDelete = TRUE);
    // Copies another item's content into this (blank) item.
    virtual BOOL CreateCloneFrom(const COleClientItem* pSrcItem);

    // No server runs here: verbs are refused.
    virtual BOOL DoVerb(LONG nVerb, CView* pView, void* lpMsg = nullptr);
    virtual void SetItemRects(LPCRECT lpPosRect = nullptr, LPCRECT lpClipRect = nullptr);
    // Draws the item's presentation; FALSE when there is none to draw.
    virtual BOOL Draw(CDC* pDC, LPCRECT lpBounds, DVASPECT nDrawAspect = DVASPECT(-1));
    CView* GetActiveView() const { return m_pView; }
    BOOL IsLinkUpToDate() const { return TRUE; }
    BOOL UpdateLink() { return FALSE; }

    virtual void OnChange(OLE_NOTIFICATION nCode, DWORD dwParam);
    virtual void OnGetItemPosition(CRect& rPosition);
    virtual BOOL OnChangeItemPosition(const CRect& rectPos);
    virtual void OnActivate();
    virtual void OnDeactivateUI(BOOL bUndoable);

    // The item's record: item number (32 bits), kind (16 bits), draw aspect (32 bits), then
    // what WriteItem adds (the item's storage).
    void Serialize(CArchive& ar) override;

protected:
    virtual void WriteItem(CArchive& ar);
    virtual void ReadItem(CArchive& ar);
    // Sets a state and tells OnChange.
    void SetItemState(UINT nState);

    DWORD m_dwItemNumber = 0;
    OLE_OBJTYPE m_nItemType = OT_EMBEDDED;
    DVASPECT m_nDrawAspect = DVASPECT_CONTENT;
    UINT m_nItemState = emptyState;
    DWORD m_dwMiscStatus = 0;
    CView* m_pView = nullptr;
    SIZE m_cachedExtent{};
    BOOL m_bHasExtent = FALSE;
    friend class COleDocument;
};
