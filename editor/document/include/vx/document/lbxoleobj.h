// A label object that holds an embedded or linked OLE object, and the document's client item
// for it. No server runs here: the item keeps its record and its OLE storage whole and writes
// them back unchanged; the object is drawn as a frame and activation is refused.
#pragma once
#include <cstdint>
#include <memory>
#include <vector>

#include "vx/document/vxobj.h"
#include "vx/ui/oleitem.h"

namespace vx {
class CompoundStorage;
}

class CVxOleObj;

class CVxItem : public COleClientItem {
    DECLARE_SERIAL(CVxItem)
public:
    // The dynamic-creation form has neither; readers set both after reading.
    explicit CVxItem(CVxDoc* doc = nullptr, CVxOleObj* owner = nullptr);
    // Clears the owner's pointer to this item.
    ~CVxItem() override;

    BOOL IsInPlaceActive() const { return m_nItemState == activeState || m_nItemState == activeUIState; }
    // Takes the cached extent into the owner; FALSE without one or when it equals the owner's.
    BOOL UpdateObjectFromExtent();

    void OnChange(OLE_NOTIFICATION nCode, DWORD dwParam) override;
    void OnGetItemPosition(CRect& rPosition) override;
    BOOL OnChangeItemPosition(const CRect& rectPos) override;
    void OnActivate() override;
    void OnDeactivateUI(BOOL bUndoable) override;
    BOOL CreateCloneFrom(const COleClientItem* pSrcItem) override;

    // What an insert or a paste gives the item: its kind, aspect and storage (may be null).
    void SetContent(OLE_OBJTYPE type, DVASPECT aspect, std::unique_ptr<vx::CompoundStorage> storage);
    // The item's OLE storage; null when it has none.
    const vx::CompoundStorage* GetStorage() const { return m_storage.get(); }

    CVxOleObj* m_pOwner = nullptr;

protected:
    // In an lbl document record the storage is the root's sub-storage "Embedding <number>";
    // in any other archive it follows in the stream: its length (32 bits), then the storage as
    // a compound file (length 0: none).
    void WriteItem(CArchive& ar) override;
    void ReadItem(CArchive& ar) override;

private:
    std::unique_ptr<vx::CompoundStorage> m_storage;
};

// While an lbl document record is written or read, item storages live in root (may be null:
// they are then left out) instead of the stream.
class CVxItemStorageScope {
public:
    explicit CVxItemStorageScope(vx::CompoundStorage* root);
    ~CVxItemStorageScope();
    CVxItemStorageScope(const CVxItemStorageScope&) = delete;
    CVxItemStorageScope& operator=(const CVxItemStorageScope&) = delete;

private:
    bool m_savedActive;
    vx::CompoundStorage* m_savedRoot;
};

// The name of an item's storage in a compound file.
CString OleItemStorageName(DWORD itemNumber);
// The extent (HIMETRIC) kept in the presentation stream of an item's storage.
BOOL OleReadPresentationExtent(const vx::CompoundStorage& storage, SIZE& extent);
// A deep copy of a storage's streams, sub-storages and class ids into dst (emptied first).
void OleCopyStorage(const vx::CompoundStorage& src, vx::CompoundStorage& dst);

class CVxOleObj : public CVxObj {
    DECLARE_SERIAL(CVxOleObj)
public:
    CVxOleObj();
    explicit CVxOleObj(const RECT& rect);
    // Releases an attached item without saving and clears its owner.
    ~CVxOleObj() override;

    // After the common record: version word 0, the extent, the item as an archive object.
    void Serialize(CArchive& ar) override;
    UINT HasStyle(UINT mask) override;
    CVxObj* Clone() override;
    void Draw(CDC* dc, UINT flags) override;
    BOOL SetRect(const RECT& rect) override;
    BOOL Activate(CVxView* view) override;
    BOOL EditProperties() override;
    // Deletes the attached item (closed, out of the document), then the object.
    void Delete() override;
    BOOL XmlExchange(CLbxFile* file, vx::XmlElement element, BOOL storing) override;

    BOOL HasItem() const { return m_pClientItem != nullptr || m_hasItem; }
    // Attaches an item (owner set, joined to the object's document).
    void AttachItem(CVxItem* item);

    CVxItem* m_pClientItem = nullptr;
    // The item's extent in hundredths of a millimetre, as last taken over.
    SIZE m_extent{};
    // An lbx member that could not be read as an item, kept whole for the next lbx save
    // (m_hasItem is then TRUE); an lbl save cannot carry it and writes no item.
    std::vector<uint8_t> m_itemData;
    BOOL m_hasItem = FALSE;
};

// Largest item data kept from a file.
constexpr std::size_t kLbxMaxOleItemBytes = std::size_t(256) << 20;
