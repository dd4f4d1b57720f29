// Embedded OLE objects and their client items: kept whole, drawn as a frame, written back
// unchanged.
#include "vx/document/lbxoleobj.h"

#include "vx/base/file.h"
#include "vx/base/fsutil.h"
#include "vx/document/lbxcodec.h"
#include "vx/document/vxdoc.h"
#include "vx/document/vxhelpers.h"
#include "vx/gdi/dc.h"
#include "vx/gdi/gdiobj.h"
#include "vx/object/archive.h"
#include "vx/object/memfile.h"
#include "vx/document/docview.h"
#include "vx/ui/view.h"
#include "vx/storage/compound.h"
#include "vx/ui/cursor.h"
#include "vx/ui/msgbox.h"

#include <algorithm>
#include <cstdio>
#include <string>

// Holds foreign OLE objects in two halves: a client item that owns the compound storage, and a
// label object that owns the rectangle and points back at the item. The pointers mirror each
// other, so the code that attaches, clones or frees one half also mends the other. Item bytes
// travel either inside the archive stream or, while a storage scope is active, as child storages
// of a shared root. The XML form writes the item to a member file, and bytes that do not read back
// as one item are kept raw and written out as they came.
IMPLEMENT_SERIAL(CVxItem, COleClientItem, 0)
IMPLEMENT_SERIAL(CVxOleObj, CVxObj, 0)

namespace {

// The lbl document record being written or read keeps item storages in this root.
bool g_storageScope = false;
// May be null while the scope is active: WriteItem then stores nothing and ReadItem leaves the
// item without a storage.
vx::CompoundStorage* g_storageRoot = nullptr;

// Each byte is widened to DWORD before the shift, so a top byte of 0x80 or more does not run into
// a sign bit. Building the value from bytes also makes it independent of alignment and host byte
// order.
DWORD Le32(const uint8_t* p) { return DWORD(p[0]) | (DWORD(p[1]) << 8) | (DWORD(p[2]) << 16) | (DWORD(p[3]) << 24); }

std::u16string View(const CString& s) { return std::u16string(s.GetString(), size_t(s.GetLength())); }

// A short read throws, so callers may use the whole buffer without checking a count.
void ReadExactly(CArchive& ar, void* p, UINT n)
{
    if (ar.Read(p, n) != n)
        AfxThrowArchiveException(CArchiveException::endOfFile, ar.m_strFileName.GetString());
}

CVxDoc* ArchiveDocument(CArchive& ar)
{
    return DYNAMIC_DOWNCAST(CVxDoc, static_cast<CObject*>(ar.m_pDocument));
}

} // namespace

// The previous state is saved here and put back by the destructor, so scopes may nest, provided
// that they end in the reverse order of their start.
CVxItemStorageScope::CVxItemStorageScope(vx::CompoundStorage* root)
    : m_savedActive(g_storageScope), m_savedRoot(g_storageRoot)
{
    g_storageScope = true;
    g_storageRoot = root;
}

CVxItemStorageScope::~CVxItemStorageScope()
{
    g_storageScope = m_savedActive;
    g_storageRoot = m_savedRoot;
}

CString OleItemStorageName(DWORD itemNumber)
{
    // Item 3 gives "Embedding 3". WriteItem and ReadItem both look the storage up by this name, so
    // a change here cuts off storages already saved. Copying char by char into UTF-16 works
    // because the text is plain ASCII.
    const std::string s = "Embedding " + std::to_string(itemNumber);
    return CString(std::u16string(s.begin(), s.end()).c_str());
}

void OleCopyStorage(const vx::CompoundStorage& src, vx::CompoundStorage& dst)
{
    // The target is emptied before the source is read, so src must not be dst or lie inside it.
    // Class ids are copied at each level by the recursion.
    dst = vx::CompoundStorage();
    dst.SetClassId(src.GetClassId());
    for (const auto& entry : src.Enumerate()) {
        if (entry.kind == vx::CompoundStorage::Kind::Stream) {
            if (const auto* bytes = src.OpenStream(entry.name))
                if (auto* out = dst.CreateStream(entry.name))
                    *out = *bytes;
        } else if (const auto* child = src.OpenStorage(entry.name)) {
            if (auto* out = dst.CreateStorage(entry.name))
                OleCopyStorage(*child, *out);
        }
    }
}

namespace {

// The order the format keeps its directory in: shorter names first, then by upper case.
bool DirectoryOrder(const std::u16string& a, const std::u16string& b)
{
    // Length decides first, so "B" comes before "AA". At equal length "ab" comes before "AC", as B
    // is less than C once the letters are raised. Letters outside a to z are compared as they
    // stand.
    if (a.size() != b.size())
        return a.size() < b.size();
    for (size_t i = 0; i < a.size(); ++i) {
        const char16_t x = a[i] >= u'a' && a[i] <= u'z' ? char16_t(a[i] - 32) : a[i];
        const char16_t y = b[i] >= u'a' && b[i] <= u'z' ? char16_t(b[i] - 32) : b[i];
        if (x != y)
            return x < y;
    }
    // Names that are equal, or differ only in the case of a to z, must give false both ways round,
    // because std::sort requires a strict ordering.
    return false;
}

// A copy with every element in directory order, so that the same content always gives the
// same bytes, whichever order a reader or a server put the elements in.
void CanonicalCopy(const vx::CompoundStorage& src, vx::CompoundStorage& dst)
{
    // Unlike OleCopyStorage this does not empty dst first, so the caller hands in a fresh storage.
    dst.SetClassId(src.GetClassId());
    auto entries = src.Enumerate();
    std::sort(entries.begin(), entries.end(),
              [](const auto& a, const auto& b) { return DirectoryOrder(a.name, b.name); });
    for (const auto& entry : entries) {
        if (entry.kind == vx::CompoundStorage::Kind::Stream) {
            if (const auto* bytes = src.OpenStream(entry.name))
                if (auto* out = dst.CreateStream(entry.name))
                    *out = *bytes;
        } else if (const auto* child = src.OpenStorage(entry.name)) {
            if (auto* out = dst.CreateStorage(entry.name))
                CanonicalCopy(*child, *out);
        }
    }
}

} // namespace

// Walks the header of the presentation stream up to the size fields and leaves extent untouched on
// failure. With no clipboard format and a device size of 4, the width lies at byte 24 and the
// height at 28, so the stream needs at least 32 bytes.
BOOL OleReadPresentationExtent(const vx::CompoundStorage& storage, SIZE& extent)
{
    const std::vector<uint8_t>* s = storage.OpenStream(u"\x02OlePres000");
    if (!s)
        return FALSE;
    const size_t n = s->size();
    const uint8_t* p = s->data();
    size_t at = 0;
    auto next = [&](DWORD& v) {
        // The position moves on only after a check against what is left, so it stays at or below n
        // and this subtraction cannot wrap. The two skips below keep the same rule.
        if (n - at < 4)
            return false;
        v = Le32(p + at);
        at += 4;
        return true;
    };
    // Clipboard format: none, a number, or a length and an ANSI name.
    DWORD marker = 0, value = 0;
    if (!next(marker))
        return FALSE;
    if (marker == 0xFFFFFFFFu || marker == 0xFFFFFFFEu) {
        if (!next(value))
            return FALSE;
    } else if (marker != 0) {
        if (marker > n - at)
            return FALSE;
        at += marker;
    }
    // The target device, whose size counts its own four bytes.
    DWORD device = 0;
    // The test for less than 4 must come before the subtraction, which would otherwise wrap to a
    // huge unsigned number. A size of exactly 4 means that no device data follows.
    if (!next(device) || device < 4 || device - 4 > n - at)
        return FALSE;
    at += device - 4;
    DWORD aspect = 0, lindex = 0, advf = 0, reserved = 0, width = 0, height = 0;
    if (!next(aspect) || !next(lindex) || !next(advf) || !next(reserved) || !next(width) || !next(height))
        return FALSE;
    if (int(width) < 0 || int(height) < 0)
        return FALSE;
    extent = SIZE{int(width), int(height)};
    return TRUE;
}

// ---- the client item ------------------------------------------------------------------------

CVxItem::CVxItem(CVxDoc* doc, CVxOleObj* owner) : COleClientItem(doc), m_pOwner(owner) {}

CVxItem::~CVxItem()
{
    // The owner may already point at another item, and that link must survive.
    if (m_pOwner && m_pOwner->m_pClientItem == this)
        m_pOwner->m_pClientItem = nullptr;
    m_pOwner = nullptr;
}

void CVxItem::SetContent(OLE_OBJTYPE type, DVASPECT aspect, std::unique_ptr<vx::CompoundStorage> storage)
{
    // Takes over the storage. The cached extent changes only if the storage holds a readable
    // presentation, and an item that is past the empty state keeps its state.
    m_nItemType = type;
    m_nDrawAspect = aspect;
    m_storage = std::move(storage);
    SIZE extent{};
    if (m_storage && OleReadPresentationExtent(*m_storage, extent))
        SetCachedExtent(extent);
    if (m_nItemState == emptyState)
        m_nItemState = loadedState;
}

BOOL CVxItem::UpdateObjectFromExtent()
{
    // Returns TRUE only when the extent differs from the one the object last recorded. The
    // object's m_extent is the base for scaling, so it has to be updated together with the
    // rectangle.
    SIZE size{};
    if (!m_pOwner || !GetCachedExtent(&size))
        return FALSE;
    CVxOleObj* obj = m_pOwner;
    if (size.cx == obj->m_extent.cx && size.cy == obj->m_extent.cy)
        return FALSE;
    RECT& r = obj->m_rect;
    const int w = r.right - r.left;
    const int h = r.bottom - r.top;
    // OLE extents count hundredths of a millimetre, 2540 to the inch, and the rectangle takes 720
    // to the inch: an extent of 5080 becomes 1440.
    const SIZE first{MulDiv(size.cx, 720, 2540), MulDiv(size.cy, 720, 2540)};
    // An extent of zero both ways means that the object has not been sized by an item yet, so it
    // takes the item's own size instead of being scaled.
    if (obj->m_extent.cx == 0 && obj->m_extent.cy == 0) {
        SIZE s = first;
        // Only an item larger than the object both ways is fitted into it.
        if (s.cx > w && s.cy > h && w > 0 && h >= 1) {
            RECT fitted{};
            FitRectAspectAnchored(r, RECT{0, 0, s.cx, s.cy}, fitted, 0);
            s = SIZE{fitted.right - fitted.left, fitted.bottom - fitted.top};
        }
        obj->Invalidate(nullptr);
        r.right = r.left + s.cx;
        r.bottom = r.top + s.cy;
    } else if (!IsInPlaceActive()) {
        // Scales each axis by new extent over old, which keeps any stretching the user gave the
        // object: a width of 300 with an extent going from 1000 to 1500 becomes 450. An item
        // active in place keeps its rectangle, but its new extent is still recorded below.
        obj->Invalidate(nullptr);
        // An axis without an old extent cannot be scaled: it takes the new size as it is.
        r.right = r.left + (obj->m_extent.cx != 0 ? MulDiv(w, size.cx, obj->m_extent.cx) : first.cx);
        r.bottom = r.top + (obj->m_extent.cy != 0 ? MulDiv(h, size.cy, obj->m_extent.cy) : first.cy);
    }
    obj->m_extent = size;
    obj->Invalidate(nullptr);
    return TRUE;
}

void CVxItem::OnChange(OLE_NOTIFICATION nCode, DWORD dwParam)
{
    COleClientItem::OnChange(nCode, dwParam);
    if (nCode == OLE_CHANGED)
        UpdateObjectFromExtent();
    else if ((nCode == OLE_CHANGED_STATE || nCode == OLE_CHANGED_ASPECT) && m_pOwner)
        m_pOwner->Invalidate(nullptr);
}

void CVxItem::OnGetItemPosition(CRect& rPosition)
{
    if (!m_pOwner)
        return;
    // An empty rectangle is first sized from the extent, so that the item gets a usable place.
    // Without a document view the position stays in document units.
    if (IsRectEmpty(&m_pOwner->m_rect))
        UpdateObjectFromExtent();
    RECT r = m_pOwner->m_rect;
    if (auto* view = dynamic_cast<IVxDocView*>(GetActiveView()))
        view->DocToClientRect(r);
    rPosition = r;
}

BOOL CVxItem::OnChangeItemPosition(const CRect& rectPos)
{
    auto* view = dynamic_cast<IVxDocView*>(GetActiveView());
    if (!view)
        return FALSE;
    RECT r = rectPos;
    view->ClientToDocRect(r);
    if (m_pOwner && !EqualRect(&r, &m_pOwner->m_rect)) {
        m_pOwner->Invalidate(nullptr);
        // Set directly, as SetRect would call SetItemRects on the active item again. The extent is
        // recorded with it, so that the next UpdateObjectFromExtent scales from the size that
        // belongs to this rectangle.
        m_pOwner->m_rect = r;
        SIZE extent{};
        if (GetExtent(&extent, m_nDrawAspect))
            m_pOwner->m_extent = extent;
        m_pOwner->Invalidate(nullptr);
        if (m_pDocument)
            m_pDocument->SetModifiedFlag(TRUE);
    }
    return COleClientItem::OnChangeItemPosition(rectPos);
}

void CVxItem::OnActivate()
{
    // One item in place at a time per view.
    if (m_pDocument && GetActiveView()) {
        // Items active in other views are left alone. The others in this view are closed, and
        // saved if changed, before the base class activates this one.
        for (CDocItem* other : m_pDocument->GetDocItems()) {
            auto* item = dynamic_cast<CVxItem*>(other);
            if (item && item != this && item->IsInPlaceActive() && item->GetActiveView() == GetActiveView())
                item->Close(OLECLOSE_SAVEIFDIRTY);
        }
    }
    COleClientItem::OnActivate();
}

void CVxItem::OnDeactivateUI(BOOL bUndoable)
{
    COleClientItem::OnDeactivateUI(bUndoable);
    // An inside-out object stays active in place when it loses its user interface, so the hide
    // verb is needed to end that too.
    if (GetMiscStatus() & OLEMISC_INSIDEOUT)
        DoVerb(OLEIVERB_HIDE, nullptr);
}

BOOL CVxItem::CreateCloneFrom(const COleClientItem* pSrcItem)
{
    if (!COleClientItem::CreateCloneFrom(pSrcItem))
        return FALSE;
    // The storage is copied in depth, so that original and clone can change or go separately. A
    // source without a storage gives a clone without one.
    m_storage.reset();
    if (auto* src = dynamic_cast<const CVxItem*>(pSrcItem); src && src->m_storage) {
        m_storage = std::make_unique<vx::CompoundStorage>();
        OleCopyStorage(*src->m_storage, *m_storage);
    }
    return TRUE;
}

void CVxItem::WriteItem(CArchive& ar)
{
    // Within a scope nothing goes into the stream here, not even a length. ReadItem must therefore
    // run with the same scope state as the write, or it would take the data that follows for a
    // size.
    if (g_storageScope) {
        if (g_storageRoot && m_storage)
            if (vx::CompoundStorage* out = g_storageRoot->CreateStorage(View(OleItemStorageName(m_dwItemNumber))))
                OleCopyStorage(*m_storage, *out);
        return;
    }
    std::vector<uint8_t> bytes;
    if (m_storage) {
        vx::CompoundStorage canonical;
        CanonicalCopy(*m_storage, canonical);
        vx::CompoundError error;
        if (!vx::CompoundFile::SaveToBytes(canonical, bytes, &error))
            AfxThrowArchiveException(CArchiveException::genericException, ar.m_strFileName.GetString());
    }
    // An item without a storage writes a length of 0, which ReadItem turns back into no storage.
    ar << DWORD(bytes.size());
    if (!bytes.empty())
        ar.Write(bytes.data(), UINT(bytes.size()));
}

void CVxItem::ReadItem(CArchive& ar)
{
    m_storage.reset();
    if (g_storageScope) {
        // A storage that the file lacks leaves the item without one.
        if (g_storageRoot)
            if (const vx::CompoundStorage* in = g_storageRoot->OpenStorage(View(OleItemStorageName(m_dwItemNumber)))) {
                m_storage = std::make_unique<vx::CompoundStorage>();
                OleCopyStorage(*in, *m_storage);
            }
    } else {
        DWORD size = 0;
        ar >> size;
        if (size > kLbxMaxOleItemBytes)
            AfxThrowArchiveException(CArchiveException::badIndex, ar.m_strFileName.GetString());
        std::vector<uint8_t> bytes;
        // Read in steps so that a size beyond the stream fails at its end, not in the allocator.
        while (bytes.size() < size) {
            uint8_t chunk[4096];
            // A size of 10000 is read as 4096, 4096 and 1808 bytes.
            const UINT want = UINT(std::min<size_t>(sizeof chunk, size - bytes.size()));
            ReadExactly(ar, chunk, want);
            bytes.insert(bytes.end(), chunk, chunk + want);
        }
        if (size > 0) {
            auto storage = std::make_unique<vx::CompoundStorage>();
            if (!vx::CompoundFile::Load(bytes, *storage, nullptr))
                AfxThrowArchiveException(CArchiveException::badIndex, ar.m_strFileName.GetString());
            m_storage = std::move(storage);
        }
    }
    SIZE extent{};
    if (m_storage && OleReadPresentationExtent(*m_storage, extent))
        SetCachedExtent(extent);
}

// ---- the label object -----------------------------------------------------------------------

CVxOleObj::CVxOleObj() = default;

CVxOleObj::CVxOleObj(const RECT& rect) : CVxObj(rect) {}

CVxOleObj::~CVxOleObj()
{
    if (CVxItem* item = m_pClientItem) {
        // Both pointers are cut before the release, so that the item cannot reach this
        // half-destroyed object if it goes or sends a notice meanwhile.
        m_pClientItem = nullptr;
        item->m_pOwner = nullptr;
        item->Release(OLECLOSE_NOSAVE);
    }
}

void CVxOleObj::AttachItem(CVxItem* item)
{
    if (m_pClientItem == item)
        return;
    // The item attached before is unlinked but not freed here. A new item is taken from its former
    // owner first, so that no two objects point at it.
    if (m_pClientItem && m_pClientItem->m_pOwner == this)
        m_pClientItem->m_pOwner = nullptr;
    m_pClientItem = item;
    if (!item)
        return;
    if (item->m_pOwner && item->m_pOwner != this)
        item->m_pOwner->m_pClientItem = nullptr;
    item->m_pOwner = this;
    if (m_document)
        m_document->AddItem(item);
    // The item now stands for the content, so raw bytes kept from a failed load must go. Attaching
    // null returns earlier and leaves them.
    m_itemData.clear();
    m_hasItem = FALSE;
}

void CVxOleObj::Serialize(CArchive& ar)
{
    CVxObj::Serialize(ar);
    if (ar.IsStoring()) {
        ar << WORD(0) << int(m_extent.cx) << int(m_extent.cy);
        ar.WriteObject(m_pClientItem);
        return;
    }
    WORD version = 0;
    int cx = 0, cy = 0;
    ar >> version >> cx >> cy;
    m_extent = SIZE{cx, cy};
    CObject* ob = ar.ReadObject(RUNTIME_CLASS(CVxItem));
    auto* item = static_cast<CVxItem*>(ob);
    // One item has one owner: a second object naming it would free it twice.
    if (item && item->m_pOwner && item->m_pOwner != this)
        AfxThrowArchiveException(CArchiveException::badIndex, ar.m_strFileName.GetString());
    // The document must be known before AttachItem, which adds the item to it.
    if (CVxDoc* doc = ArchiveDocument(ar); doc && !m_document)
        m_document = doc;
    AttachItem(item);
    if (item && item->GetType() == OT_LINK && !item->IsLinkUpToDate())
        item->UpdateLink();
}

UINT CVxOleObj::HasStyle(UINT)
{
    return 0;
}

CVxObj* CVxOleObj::Clone()
{
    CWaitCursor wait;
    auto* copy = new CVxOleObj(m_rect);
    CVxItem* item = nullptr;
    try {
        if (m_pClientItem) {
            // The item is made with the copy as its owner, and CreateCloneFrom then fills it. A
            // failure throws into the handler below, which is shared with the other steps.
            item = new CVxItem(m_document, copy);
            if (!item->CreateCloneFrom(m_pClientItem))
                throw CMemoryException();
            copy->m_pClientItem = item;
        }
        *static_cast<CVxObj*>(copy) = *this;
        copy->m_extent = m_extent;
        copy->m_itemData = m_itemData;
        copy->m_hasItem = m_hasItem;
    } catch (...) {
        // The item is unlinked and deleted on its own, then the copy's pointer is cleared.
        // Otherwise the copy's destructor would release an item that is already gone.
        if (item) {
            item->m_pOwner = nullptr;
            item->Delete(TRUE);
        }
        copy->m_pClientItem = nullptr;
        delete copy;
        throw;
    }
    return copy;
}

void CVxOleObj::Draw(CDC* dc, UINT flags)
{
    if (!dc || !HasItem())
        return;
    // No server paints the presentation here; the frame shows where the object stands.
    if (m_pClientItem)
        m_pClientItem->Draw(dc, &m_rect);
    if (dc->IsPrinting())
        return;
    // Only a link drawn with bit 4 of flags set gets a dotted frame; embedded items get a solid
    // one.
    const bool linked = m_pClientItem && m_pClientItem->GetType() == OT_LINK;
    CPen pen(linked && (flags & 4) ? PS_DOT : PS_SOLID, 0, RGB(0, 0, 0));
    CPen* oldPen = dc->SelectObject(&pen);
    CGdiObject* oldBrush = dc->SelectStockObject(NULL_BRUSH);
    COLORREF oldText = dc->SetTextColor(RGB(0, 0, 0));
    COLORREF oldBack = dc->SetBkColor(RGB(255, 255, 255));
    dc->Rectangle(&m_rect);
    dc->SetBkColor(oldBack);
    dc->SetTextColor(oldText);
    if (oldBrush)
        dc->SelectObject(static_cast<CBrush*>(oldBrush));
    // The pen is a local object, so it must leave the device context before it is destroyed at the
    // end of this method.
    dc->SelectObject(oldPen);
}

BOOL CVxOleObj::SetRect(const RECT& rect)
{
    if (EqualRect(&rect, &m_rect))
        return FALSE;
    // Normalizing swaps reversed edges: left 50 and right 10 become 10 and 50. An item active in
    // place is then told to follow the new rectangle.
    CRect r(rect);
    r.NormalizeRect();
    CVxObj::SetRect(r);
    if (m_pClientItem && m_pClientItem->IsInPlaceActive())
        m_pClientItem->SetItemRects();
    return TRUE;
}

BOOL CVxOleObj::Activate(CVxView*)
{
    RtlAwareMessageBox(u"This embedded object was made by a program of another system and cannot be opened "
                       u"here. It is kept unchanged in the label.",
                       MB_OK | MB_ICONINFORMATION);
    return FALSE;
}

BOOL CVxOleObj::EditProperties()
{
    return FALSE;
}

void CVxOleObj::Delete()
{
    // As in the destructor, both pointers are cut first, but here the item is deleted rather than
    // released.
    if (CVxItem* item = m_pClientItem) {
        m_pClientItem = nullptr;
        item->m_pOwner = nullptr;
        item->Delete(TRUE);
    }
    CVxObj::Delete();
}

BOOL CVxOleObj::XmlExchange(CLbxFile* file, vx::XmlElement element, BOOL storing)
{
    if (!CVxObj::XmlExchange(file, element, storing))
        return FALSE;
    if (storing) {
        vx::XmlElement ole = file->CreateChildElement(u"draw:oleStyle", element);
        if (!ole)
            return TRUE;
        XmlSetAttrString(u"width", XmlFormatLength(m_extent.cx), ole);
        XmlSetAttrString(u"height", XmlFormatLength(m_extent.cy), ole);
        if (!HasItem())
            return TRUE;
        std::string bytes;
        if (m_pClientItem) {
            // The member holds the item as an archive object, its storage in the stream.
            CMemFile mem;
            CArchive ar(&mem, CArchive::store, 4096);
            ar.m_pDocument = m_document;
            // No storage scope may be active here, since WriteItem would then put the storage into
            // the root and leave it out of this stream.
            ar.WriteObject(m_pClientItem);
            // Closing flushes the archive's 4096-byte buffer. Before that the length of mem could
            // miss the end of the item.
            ar.Close();
            const auto n = size_t(mem.GetLength());
            bytes.resize(n);
            mem.SeekToBegin();
            if (n)
                mem.Read(bytes.data(), UINT(n));
        } else {
            bytes.assign(m_itemData.begin(), m_itemData.end());
        }
        CString name = file->NextObjectName();
        CString path = file->ResolveMemberPath(name);
        if (path.IsEmpty())
            return FALSE;
        if (!vx::WriteFileAtomically(vx::NativePath(path.Str()), bytes))
            return FALSE;
        // Name and path are recorded only after the write has succeeded, so that the XML does not
        // name a member that failed.
        XmlSetAttrString(u"fileName", name, ole);
        file->AddFilePath(path);
        return TRUE;
    }
    vx::XmlElement ole = XmlGetChildElement(element, u"draw:oleStyle", 0);
    m_extent.cx = XmlParseLength(XmlGetAttrString(u"width", ole, u"0pt"));
    m_extent.cy = XmlParseLength(XmlGetAttrString(u"height", ole, u"0pt"));
    m_hasItem = FALSE;
    m_itemData.clear();
    CString name = XmlGetAttrString(u"fileName", ole, CString());
    // A name that is not a plain member name never reaches outside the work folder.
    CString path = file->ResolveMemberPath(name);
    // A missing name, a refused one or an unreadable file does not fail the load: the object keeps
    // its place and size without content.
    if (path.IsEmpty())
        return TRUE;
    std::string bytes;
    if (!vx::ReadWholeFile(path.Str(), bytes, kLbxMaxOleItemBytes))
        return TRUE;
    // The member must read whole as one item; anything else is kept as it stands.
    CVxItem* item = nullptr;
    {
        // CMemFile works on this buffer without copying it, so the vector is declared first and
        // outlives both the file and the archive.
        std::vector<BYTE> copy(bytes.begin(), bytes.end());
        CMemFile mem(copy.data(), UINT(copy.size()));
        CArchive ar(&mem, CArchive::load, 4096);
        ar.m_pDocument = m_document;
        CObject* ob = nullptr;
        try {
            ob = ar.ReadObject(RUNTIME_CLASS(CVxItem));
            BYTE extra = 0;
            // Whole means that not one byte follows the item. A valid item with a single stray
            // byte after it counts as not whole, and its bytes are kept raw.
            const bool whole = ob && ar.Read(&extra, 1) == 0;
            ar.Close();
            if (whole) {
                item = static_cast<CVxItem*>(ob);
                // Clearing ob hands the item over; the delete below then frees only an object that
                // was read but not accepted.
                ob = nullptr;
            }
        } catch (const CException&) {
            // Abort drops the archive without the flush and the possible further exception that
            // closing it could bring.
            ar.Abort();
        }
        delete ob;
    }
    if (item) {
        AttachItem(item);
        if (item->GetType() == OT_LINK && !item->IsLinkUpToDate())
            item->UpdateLink();
        return TRUE;
    }
    // These bytes go back unchanged on the next save, through the branch for objects without a
    // client item.
    m_itemData.assign(bytes.begin(), bytes.end());
    m_hasItem = TRUE;
    return TRUE;
}
