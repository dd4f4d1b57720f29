/*
 * Reads and writes the label record of lbl files and the clipboard's object list. Most functions
 * serve both directions and branch on ar.IsStoring(), so a field added to one branch must be added
 * at the same place in the other. Saving runs from document to page list to page to object list,
 * fills a memory file, and puts the bytes into a stream of a compound storage that goes to disk
 * last. Loading takes the same path from the stream. The archive version and the sets of owned
 * objects are shared globals, so callers set up their scopes before the first field is read.
 */
#include "vx/document/lblfile.h"

#include "vx/base/codepage.h"
#include "vx/base/file.h"
#include "vx/base/fsutil.h"
#include "vx/document/labelpicture.h"
#include "vx/document/layoutpage.h"
#include "vx/document/lbxfile.h"
#include "vx/document/lbxoleobj.h"
#include "vx/document/picturebudget.h"
#include "vx/document/summaryinfo.h"
#include "vx/document/vxdoc.h"
#include "vx/object/memfile.h"
#include "vx/merge/dbmerge.h"

#include <algorithm>
#include <cstdlib>
#include <string>
#include <unordered_set>

const char16_t* const kLblContentsStream = u"Contents";
const char16_t* const kLblDatabaseStream = u"Vellix4 Database";

namespace {

// One value for all archives, not one per archive. Code that reads or writes at another version
// sets it first, under a CArchiveVersionScope.
DWORD g_archiveVersion = 66;

// Every object the object lists of the archive being read have taken: a back reference to one
// of them would give an object two owners.
std::unordered_set<const CObject*>* g_listObjects = nullptr;

// Containers whose member lists are being read.
std::unordered_set<const CObject*> g_openOwners;

// Puts its own empty set in g_listObjects and gives the previous one back at the end, so a read
// nested in another one tracks only its own objects. Scopes must therefore end in the reverse
// order of their start, as locals do.
class ListObjectsScope {
public:
    ListObjectsScope() : m_saved(g_listObjects) { g_listObjects = &m_objects; }
    ~ListObjectsScope() { g_listObjects = m_saved; }
    ListObjectsScope(const ListObjectsScope&) = delete;
    ListObjectsScope& operator=(const ListObjectsScope&) = delete;

private:
    std::unordered_set<const CObject*> m_objects;
    std::unordered_set<const CObject*>* m_saved;
};

// Items that join the document while a record is read leave it again when the record fails,
// so a damaged file adds no half-read items. Their objects are gone by then.
class NewItemsScope {
public:
    // The item list is copied at the start. Whatever is in the document at the end but not in this
    // copy counts as new.
    explicit NewItemsScope(CVxDoc& doc) : m_doc(doc), m_before(doc.GetDocItems()) {}
    ~NewItemsScope()
    {
        if (m_keep)
            return;
        // The loop runs over a copy, so it stays valid even if deleting an item changes the
        // document's own list.
        const std::vector<CDocItem*> now(m_doc.GetDocItems());
        for (CDocItem* item : now)
            if (std::find(m_before.begin(), m_before.end(), item) == m_before.end())
                delete item;
    }
    // Call this after the last step that can throw. Until then the destructor deletes the new
    // items.
    void Keep() { m_keep = true; }
    NewItemsScope(const NewItemsScope&) = delete;
    NewItemsScope& operator=(const NewItemsScope&) = delete;

private:
    CVxDoc& m_doc;
    std::vector<CDocItem*> m_before;
    bool m_keep = false;
};

// More pages than any label can hold means a damaged record.
constexpr DWORD kMaxStoredPages = 4096;

// Reads the leading digits and stops at the first other character: "12a" gives 12, while "" and
// "-3" give 0. The limit is tested after each digit, so v cannot overflow however long the text
// is.
int DecimalValue(const CString& s)
{
    long long v = 0;
    for (int i = 0; i < s.GetLength(); ++i) {
        const char16_t c = s.GetString()[i];
        if (c < u'0' || c > u'9')
            break;
        v = v * 10 + (c - u'0');
        if (v > 0x7FFFFFFF)
            return 0x7FFFFFFF;
    }
    return int(v);
}

// to_string yields ASCII only, so widening each char is enough. DecimalValue turns the text back
// into the same number for n from 0 up.
CString PageNumberText(int n)
{
    const std::string s = std::to_string(n);
    return CString(std::u16string(s.begin(), s.end()).c_str());
}

} // namespace

// The one place where the document record hands over to the database binding: the flag word
// and the binding's own stream (versions 0x0400, 0x0420) or its inline record (0x0300).
// Storing answers the flag written; loading gets the flag read in *flag.
WORD LblExchangeDatabaseBinding(CArchive& ar, CVxDoc& doc, vx::CompoundStorage* root, DWORD saveFlags,
                                WORD version, const WORD* flag)
{
    CDBMerge* merge = doc.GetMergeBinding();
    if (ar.IsStoring()) {
        // A binding without lists is stored as unbound, and either of the two save flags also
        // forces a 0, whatever the document is bound to.
        const bool bound = merge && !merge->m_store.m_lists.empty() &&
                           (saveFlags & (LBL_SAVE_CURRENT_PAGE | LBL_SAVE_NO_DATABASE)) == 0;
        ar << WORD(bound ? 1 : 0);
        // Whether the stream could be made is not the label's concern.
        if (bound && root)
            merge->WriteLegacyStream(root);
        return bound ? 1 : 0;
    }
    // A missing flag counts as 0, and the document then gets no binding.
    if (!flag || *flag == 0)
        return 0;
    // Created only after the file has said that the label is bound.
    if (!merge)
        merge = doc.CreateMergeBinding();
    // In version 0x0300 the binding's bytes follow the flag in the same archive, so they must be
    // read here for ar to reach the background record. The later versions read from root and leave
    // ar where it is.
    if (version == 0x0300) {
        merge->Serialize(ar);
    } else if (merge && root) {
        merge->ReadLegacyStream(root);
    }
    return *flag;
}

// While an owner is registered, LblSerializeObjectList rejects a member that refers back to it.
// Without this a group could end up containing itself.
LblMemberScope::LblMemberScope(const CObject* owner) : m_owner(owner) { g_openOwners.insert(owner); }
LblMemberScope::~LblMemberScope() { g_openOwners.erase(m_owner); }

DWORD GetArchiveVersion() { return g_archiveVersion; }
void SetArchiveVersion(DWORD version) { g_archiveVersion = version; }

void LblSerializeObjectList(CArchive& ar, CVxObjList& list)
{
    if (ar.IsStoring()) {
        // Below version 80 the objects are asked whether the older form can hold them. Those that
        // answer 0 are left out of the file without an error.
        const VxQuery code = GetArchiveVersion() < 80 ? VxQuery::WorthStoringOld : VxQuery::WorthStoring;
        // Collected first because the count precedes the objects in the archive and must match
        // what is really written.
        std::vector<CVxObj*> kept;
        for (POSITION pos = list.GetHeadPosition(); pos;) {
            CVxObj* obj = list.GetNextObj(pos);
            if (obj && obj->QueryState(code, 0, nullptr) != 0)
                kept.push_back(obj);
        }
        ar.WriteCount(kept.size());
        for (CVxObj* obj : kept)
            ar.WriteObject(obj);
        return;
    }
    // Every object takes at least its 2-byte tag.
    const DWORD_PTR count = ar.ReadCount(2);
    for (DWORD_PTR i = 0; i < count; ++i) {
        CObject* ob = ar.ReadObject(RUNTIME_CLASS(CVxObj));
        // A null entry is skipped, so the list can end up shorter than the stored count.
        if (!ob)
            continue;
        // insert answers false in its second member when the object is already in the set, so the
        // first list to read an object keeps it and a later reference to it fails. With no
        // ListObjectsScope open, only repeats within this one list are found.
        const bool taken = g_openOwners.count(ob) != 0 ||
                           (g_listObjects ? !g_listObjects->insert(ob).second : list.Find(ob) != nullptr);
        if (taken)
            AfxThrowArchiveException(CArchiveException::badIndex, ar.m_strFileName.GetString());
        list.AddTail(ob);
    }
}

void LblSerializePage(CArchive& ar, CLayoutPage& page)
{
    CVxObjList& objects = page.m_objects;
    if (ar.IsStoring()) {
        // The empty string fills a place that the loading branch reads and drops.
        ar << LBL_MARK << WORD(1) << CString() << page.m_name;
        page.m_sheet.Serialize(ar);
        page.m_cutlines.Serialize(ar);
        page.m_background.Serialize(ar);
        // A save with flag 2 stores the page as one picture of its objects.
        CVxDoc* doc = DYNAMIC_DOWNCAST(CVxDoc, static_cast<CObject*>(ar.m_pDocument));
        if (doc && (doc->m_pathFlags & LBL_SAVE_CURRENT_PAGE)) {
            vx::SerializeLabelAsPicture(ar, doc, &objects);
            return;
        }
        // The two broadcasts enclose the write: the list must go out after ConvertLegacy, and
        // RestoreAfterWrite comes once it has been written.
        CVxObj::BroadcastStateQuery(&objects, VxQuery::ConvertLegacy);
        LblSerializeObjectList(ar, objects);
        CVxObj::BroadcastStateQuery(&objects, VxQuery::RestoreAfterWrite);
        return;
    }
    WORD mark = 0, version = 0;
    CString ignored, name;
    ar >> mark >> version >> ignored >> name;
    if (mark != LBL_MARK || version != 1)
        AfxThrowArchiveException(CArchiveException::badIndex, ar.m_strFileName.GetString());
    page.m_name = name;
    page.m_sheet.Serialize(ar);
    page.m_cutlines.Serialize(ar);
    page.m_background.Serialize(ar);
    LblSerializeObjectList(ar, objects);
    // Sent once the whole list is in. Loading has no matching restore, so the objects stay as this
    // call leaves them.
    CVxObj::BroadcastStateQuery(&objects, VxQuery::ConvertLegacy);
}

void LblSerializePageList(CArchive& ar, CVxDoc& doc, bool currentOnly)
{
    CLayoutPageList* pages = doc.GetPageList();
    if (ar.IsStoring()) {
        std::vector<CLayoutPage*> list;
        if (currentOnly) {
            if (pages->GetCurrentPage())
                list.push_back(pages->GetCurrentPage());
        } else {
            for (int i = 0; i < pages->GetCount(); ++i)
                list.push_back(pages->GetAt(i));
        }
        // The count and four zero fields, 20 bytes in all. With currentOnly set and no current
        // page, the count is 0 and no page follows.
        ar << DWORD(list.size()) << DWORD(0) << DWORD(0) << DWORD(0) << DWORD(0);
        for (CLayoutPage* p : list) {
            ar << PageNumberText(p->GetNumber());
            LblSerializePage(ar, *p);
        }
        return;
    }
    DWORD count = 0, reserved = 0;
    ar >> count;
    for (int i = 0; i < 4; ++i)
        ar >> reserved;
    // Tested before Clear, so a bad count throws while the old pages are still in the list. 4096
    // pages pass and 4097 do not.
    if (count > kMaxStoredPages)
        AfxThrowArchiveException(CArchiveException::badIndex, ar.m_strFileName.GetString());
    pages->Clear();
    for (DWORD i = 0; i < count; ++i) {
        CString number;
        ar >> number;
        auto* page = new CLayoutPage();
        // Page numbers are stored as text: "12" becomes 12, and text without leading digits
        // becomes 0.
        page->SetNumber(DecimalValue(number));
        // The list owns the page from here, so a failing record frees it with the others.
        pages->AppendLoadedPage(page);
        page->SetDocument(&doc);
        LblSerializePage(ar, *page);
        page->SetDocument(&doc);
    }
}

void LblSerializeDocument(CArchive& ar, CVxDoc& doc, vx::CompoundStorage* root, CSummaryInfo* summary,
                          DWORD saveFlags)
{
    CLayoutPageList* pages = doc.GetPageList();
    // Item storages are the root's sub-storages, not part of the stream.
    CVxItemStorageScope itemStorages(root);
    if (ar.IsStoring()) {
        // The order from here on is the one the loading branch expects for version 0x0420: user
        // fields, database flag, name of the active page, pages, items.
        ar << LBL_MARK << LBL_VERSION;
        vx::Serialize(ar, doc.m_userFields);
        LblExchangeDatabaseBinding(ar, doc, root, saveFlags, LBL_VERSION, nullptr);
        CLayoutPage* active = doc.GetActivePage();
        ar << (active ? active->m_name : CString());
        LblSerializePageList(ar, doc, (saveFlags & LBL_SAVE_CURRENT_PAGE) != 0);
        if (summary && root)
            summary->WriteToStorage(root);
        LblSerializeDocumentItems(ar, doc);
        return;
    }
    WORD mark = 0, version = 0;
    ar >> mark >> version;
    // Any other version is refused before the document is touched, as the layout of the rest
    // depends on it.
    if (mark != LBL_MARK || (version != 0x0300 && version != 0x0400 && version != 0x0420))
        AfxThrowArchiveException(CArchiveException::badIndex);
    if (version == 0x0300) {
        // One page: paper, database flag, background, objects.
        pages->Reset();
        CLayoutPage* page = pages->GetActivePage();
        page->m_sheet.Serialize(ar);
        WORD dbFlag = 0;
        ar >> dbFlag;
        LblExchangeDatabaseBinding(ar, doc, root, 0, version, &dbFlag);
        page->m_background.Serialize(ar);
        LblSerializeObjectList(ar, page->m_objects);
        CVxObj::BroadcastStateQuery(&page->m_objects, VxQuery::ConvertLegacy);
    } else {
        // Version 0x0400 differs only in having no user fields. Reading them there would shift
        // everything after them.
        if (version == 0x0420)
            vx::Serialize(ar, doc.m_userFields);
        WORD dbFlag = 0;
        ar >> dbFlag;
        LblExchangeDatabaseBinding(ar, doc, root, 0, version, &dbFlag);
        CString current;
        ar >> current;
        LblSerializePageList(ar, doc, false);
        CLayoutPage* page = nullptr;
        // The active page is found again by name, and among equal names the first wins. With pages
        // A and B and a stored name C, nothing matches and page A becomes current.
        for (int i = 0; i < pages->GetCount() && !page; ++i)
            if (pages->GetAt(i)->m_name == current)
                page = pages->GetAt(i);
        if (!page)
            page = pages->GetAt(0);
        if (page)
            pages->SetCurrentPage(page);
        else
            pages->Reset();
    }
    if (summary && root) {
        // A missing or damaged summary leaves the one made when opening began.
        summary->ReadFromStorage(root);
    }
    // Items come last in every version, after the objects that may already have brought them in.
    LblSerializeDocumentItems(ar, doc);
}

void LblSerializeDocumentItems(CArchive& ar, CVxDoc& doc)
{
    if (ar.IsStoring()) {
        std::vector<CVxItem*> items;
        // Blank items and document items of other types are filtered out before the count is
        // written, so the count matches the items that follow.
        for (CDocItem* it : doc.GetDocItems())
            if (auto* item = dynamic_cast<CVxItem*>(it); item && !item->IsBlank())
                items.push_back(item);
        ar << DWORD(items.size());
        // Items their objects wrote go out as references to them.
        for (CVxItem* item : items)
            ar.WriteObject(item);
        return;
    }
    DWORD count = 0;
    ar >> count;
    // Every item takes at least its 2-byte tag, so a count beyond the stream ends at its end.
    for (DWORD i = 0; i < count; ++i) {
        // The cast relies on ReadObject answering only objects of the class passed to it.
        auto* item = static_cast<CVxItem*>(ar.ReadObject(RUNTIME_CLASS(CVxItem)));
        if (item)
            doc.AddItem(item);
    }
}

void LblSerializeClipObjects(CVxDoc& doc, CFile* file, DWORD modeAndVersion, CVxObjList* list, LPCTSTR text)
{
    // A null list means the document's own object list.
    CVxObjList* objects = list ? list : doc.GetObjectList();
    CArchiveVersionScope keep;
    // The low word is the mode, where 1 loads and anything else stores. The high word is the
    // version to write: 0x00500000 stores at version 80, and a high word below 80 stores in the
    // older form.
    const bool loading = (modeAndVersion & 0xFFFF) == 1;
    CArchive ar(file, loading ? CArchive::load : CArchive::store, 4096);
    ar.m_pDocument = &doc;
    ListObjectsScope owners;
    NewItemsScope newItems(doc);
    vx::PictureBudgetScope pictures;
    try {
        if (!loading) {
            const bool current = (modeAndVersion >> 16) >= 80;
            SetArchiveVersion(current ? 80 : 66);
            // The older form is marked 64 in the data although the archive version is 66. The
            // loading branch makes the same translation back.
            ar << WORD(current ? 80 : 64) << CString(text ? text : u"");
            CVxObj::BroadcastStateQuery(objects, VxQuery::ConvertLegacy);
            LblSerializeObjectList(ar, *objects);
            CVxObj::BroadcastStateQuery(objects, VxQuery::RestoreAfterWrite);
        } else {
            WORD schema = 0;
            ar >> schema;
            SetArchiveVersion(schema == 80 ? 80 : 66);
            // Accepts 80 and anything up to 64. 65 to 79 and values above 80 are refused.
            if (schema != 80 && schema > 64)
                AfxThrowArchiveException(CArchiveException::badSchema, ar.m_strFileName.GetString());
            CString ignored;
            ar >> ignored;
            LblSerializeObjectList(ar, *objects);
            CVxObj::BroadcastStateQuery(objects, VxQuery::ConvertLegacy);
        }
        // Close comes before Keep, so an error while closing still removes the new items.
        ar.Close();
        newItems.Keep();
    } catch (...) {
        // Closes the archive without finishing it, then passes the exception on. Unlike the lbl
        // functions, this one reports no message id, so callers must catch.
        ar.Abort();
        throw;
    }
}

namespace {

void SetFailure(UINT* messageId, UINT id, CString* detail, const char16_t* why)
{
    if (messageId)
        *messageId = id;
    if (detail)
        *detail = why;
}

// badIndex is what the checks in this file throw for bad marks, counts and double owners. Causes
// not listed here, such as a record that ends too early, get the caller's fallback.
UINT MessageOfArchiveCause(int cause, UINT fallback)
{
    if (cause == CArchiveException::badIndex)
        return 61877;
    if (cause == CArchiveException::badClass || cause == CArchiveException::badSchema)
        return 61878;
    return fallback;
}

} // namespace

// The whole label is built in memory and the path is opened only by CompoundFile::Save, so a
// failure while serialising leaves an existing file as it was.
BOOL LblSaveDocument(CVxDoc& doc, LPCTSTR path, CSummaryInfo* summary, DWORD saveFlags, UINT* messageId,
                     CString* detail)
{
    if (!path || !*path) {
        SetFailure(messageId, LBX_IDP_FAILED_TO_SAVE_DOC, detail, u"no file name");
        return FALSE;
    }
    vx::CompoundStorage root;
    CMemFile contents;
    {
        // lbl files are always written at archive version 66.
        CArchiveVersionScope keep;
        SetArchiveVersion(66);
        CArchive ar(&contents, CArchive::store, 4096);
        ar.m_pDocument = &doc;
        ar.m_strFileName = path;
        try {
            LblSerializeDocument(ar, doc, &root, summary, saveFlags);
            ar.Close();
        } catch (const CArchiveException& e) {
            ar.Abort();
            SetFailure(messageId, MessageOfArchiveCause(e.m_cause, LBX_IDP_FAILED_TO_SAVE_DOC), detail,
                       u"the label could not be written");
            return FALSE;
        } catch (const CException&) {
            ar.Abort();
            SetFailure(messageId, LBX_IDP_FAILED_TO_SAVE_DOC, detail, u"the label could not be written");
            return FALSE;
        }
    }
    std::vector<uint8_t>* stream = root.CreateStream(kLblContentsStream);
    // Taken before Detach, after which contents no longer has the data.
    const auto length = size_t(contents.GetLength());
    // Detach hands the buffer over to this function, which frees it once it is copied.
    BYTE* bytes = contents.Detach();
    stream->assign(bytes, bytes + length);
    free(bytes);
    vx::CompoundError error;
    if (!vx::CompoundFile::Save(root, vx::NativePath(path), &error)) {
        SetFailure(messageId, LBX_IDP_FAILED_TO_SAVE_DOC, detail, CString(vx::FromUtf8(error.message).c_str()).GetString());
        return FALSE;
    }
    return TRUE;
}

BOOL LblLoadDocument(CVxDoc& doc, const vx::CompoundStorage& root, CSummaryInfo* summary, UINT* messageId,
                     CString* detail)
{
    const std::vector<uint8_t>* stream = root.OpenStream(kLblContentsStream);
    if (!stream) {
        SetFailure(messageId, LBX_IDP_FAILED_TO_OPEN_DOC, detail, u"no label in the file");
        return FALSE;
    }
    // CMemFile wants a writable buffer and the stream is const. The file reads straight from this
    // copy, so the copy must outlive it.
    std::vector<uint8_t> copy(*stream);
    CMemFile file(copy.data(), UINT(copy.size()));
    CArchiveVersionScope keep;
    SetArchiveVersion(66);
    CArchive ar(&file, CArchive::load, 4096);
    ar.m_pDocument = &doc;
    // One set for the whole label, so an object read on one page cannot be taken again by another.
    ListObjectsScope owners;
    NewItemsScope newItems(doc);
    vx::PictureBudgetScope pictures;
    try {
        // One root parameter serves both directions, hence the const_cast. The save flags have no
        // effect on loading.
        LblSerializeDocument(ar, doc, const_cast<vx::CompoundStorage*>(&root), summary, 0);
        ar.Close();
        newItems.Keep();
    } catch (const CArchiveException& e) {
        ar.Abort();
        // Runs before newItems is destroyed on return, so the pages and their objects go before
        // the items. A failed load does not bring back the pages the document had before.
        doc.GetPageList()->Reset();
        SetFailure(messageId, MessageOfArchiveCause(e.m_cause, LBX_IDP_FAILED_TO_OPEN_DOC), detail,
                   u"the label record is damaged");
        return FALSE;
    } catch (const CException&) {
        ar.Abort();
        doc.GetPageList()->Reset();
        SetFailure(messageId, LBX_IDP_FAILED_TO_OPEN_DOC, detail, u"the label could not be read");
        return FALSE;
    }
    return TRUE;
}

BOOL LblLoadDocument(CVxDoc& doc, LPCTSTR path, CSummaryInfo* summary, UINT* messageId, CString* detail)
{
    vx::CompoundStorage root;
    vx::CompoundError error;
    // A null path and every kind of load failure get the same message.
    if (!path || !vx::CompoundFile::Load(vx::NativePath(path), root, &error)) {
        SetFailure(messageId, LBX_IDP_FAILED_TO_OPEN_DOC, detail, u"not a compound file");
        return FALSE;
    }
    return LblLoadDocument(doc, root, summary, messageId, detail);
}
