// Folders as filters of their side's table, finds by criterion, and names no record uses yet.
#include "vx/contents/contentctl.h"

#include "internal.h"

#include "vx/contents/helpers.h"
#include "vx/data/error.h"
#include "vx/data/libraryschema.h"
#include "vx/data/recordset.h"
#include "vx/data/sqltext.h"
#include "vx/ui/res.h"

#include <unordered_map>
#include <unordered_set>

namespace vx::contents {

using vx::data::ComError;
namespace data = vx::data;

namespace {

CString Decimal(long long n)
{
    CString s;
    s.Format(u"%lld", n);
    return s;
}

// Only the 32-bit integer type counts; a number stored as another type is treated as no number by
// the callers.
bool IsInt32(const Variant& v) { return v.vt() == VT_I4; }

} // namespace

// On false, also when no folder source is set, id and kind must not be relied on.
bool CContentCtl::FolderOf(const CString& folderPath, int* id, int* kind) const
{
    return m_folders && m_folders->FindFolder(folderPath, id, kind);
}

// Shows one folder as a filter on its table, with the first record current when the same folder is
// already open. In that case the recordset is used as it stands, and batch has no effect because
// nothing is opened.
int CContentCtl::OpenFolder(const CString& folderPath, bool batch)
{
    if (m_recordsetOpen && folderPath == m_openFolderPath) {
        // An empty folder has no first record to move to, yet still counts as opened.
        if (GetRecordCount() != 0)
            MoveFirst();
        return 1;
    }
    if (m_connected)
        CloseRecordset();
    int id = 0, kind = 0;
    if (!FolderOf(folderPath, &id, &kind))
        return 0;
    const CString filter = u"[FOLDERID] = '" + Decimal(id) + u"'";
    // The connection is made on demand, so a caller need not open the database first.
    if (!m_connected && !OpenDatabase(m_databaseFolder + u"/" + DatabaseFileName(), false))
        return 0;
    if (!m_recordsetOpen) {
        const char16_t* table = nullptr;
        if (kind >= kFirstLibraryKind && kind <= kLastLibraryKind)
            table = data::kContentsLibraryTable;
        else if (kind == kTransferFilesKind || kind == kTransferBackupKind)
            table = data::kContentsTransferTable;
        // A kind outside both ranges has no table, so the open fails before any filter is set.
        if (!table || !OpenTable(table, batch))
            return 0;
    }
    try {
        m_recordset->PutFilter(std::u16string_view(filter.View()));
    } catch (const ComError&) {
        // Left open, the recordset would show records of other folders as if they were in this
        // one.
        CloseRecordset();
        return 0;
    }
    // Set only once the filter is in place, since the shortcut at the top takes a matching path as
    // proof that the folder is already showing.
    m_openFolderPath = folderPath;
    return 1;
}

// Works on the library table only, so ids of transfer folders find nothing of theirs here. The
// filter joins the ids: 3 and 7 give "[FOLDERID]=3 OR [FOLDERID]=7".
int CContentCtl::OpenFolders(const std::vector<int>& folderIds, bool batch)
{
    if (m_connected)
        CloseRecordset();
    CString filter;
    for (std::size_t i = 0; i < folderIds.size(); ++i)
        filter += (i ? u" OR " : u"") + CString(u"[FOLDERID]=") + Decimal(folderIds[i]);
    if (!m_connected && !OpenDatabase(m_databaseFolder + u"/" + DatabaseFileName(), false))
        return 0;
    if (!m_recordsetOpen && !OpenTable(data::kContentsLibraryTable, batch))
        return 0;
    try {
        m_recordset->PutFilter(std::u16string_view(filter.View()));
    } catch (const ComError&) {
        CloseRecordset();
        return 0;
    }
    return 1;
}

// Searches from the current record, that record included, and stays on the match. The caller
// therefore chooses the start: FindByVFileName goes to the first record, while FindFilePathIndexes
// steps past the last match.
int CContentCtl::FindText(const CString& column, const CString& text)
{
    if (!m_recordsetOpen)
        return 0;
    const std::u16string criterion = std::u16string(column.View()) + u" = " + data::QuoteText(text.View());
    try {
        // Each hit of Find is checked again by CompareNoCase, which has the final say; a hit that
        // differs is stepped over and the search goes on behind it.
        for (;;) {
            if (m_recordset->GetEOF())
                return 0;
            // Serves twice: as the starting point of the find, and as the place to return to when
            // the find runs off the end.
            const Variant mark = m_recordset->GetBookmark();
            m_recordset->Find(criterion, 0, adSearchForward, mark);
            Variant v;
            GetFieldValueByName(column, v);
            if (v.vt() != VT_BSTR) {
                // Past the end: walk from where the find began, as a find that failed may have
                // missed a record.
                m_recordset->PutBookmark(mark);
                while (!m_recordset->GetEOF()) {
                    GetFieldValueByName(column, v);
                    if (v.vt() != VT_BSTR)
                        return 0;
                    if (CString(v.AsString()).CompareNoCase(text) == 0)
                        return 1;
                    m_recordset->MoveNext();
                }
                return 0;
            }
            if (CString(v.AsString()).CompareNoCase(text) == 0)
                return 1;
            // The find includes its starting record, so staying here would give the same rejected
            // hit again.
            m_recordset->MoveNext();
        }
    } catch (const ComError&) {
        return 0;
    }
}

// Like FindText, starts at the current record and does not rewind; at the end of the recordset it
// gives 0.
int CContentCtl::FindNumber(const CString& column, int number)
{
    if (!m_recordsetOpen)
        return 0;
    const std::u16string criterion = std::u16string(column.View()) + u" = '" + std::u16string(Decimal(number).View()) + u"'";
    try {
        if (m_recordset->GetEOF())
            return 0;
        m_recordset->Find(criterion, 0, adSearchForward, m_recordset->GetBookmark());
        Variant v;
        // Where the find stopped shows only in the value read back: past the end there is no
        // number to read, so the test below fails and the answer is 0.
        GetFieldValueByName(column, v);
        return IsInt32(v) && v.AsInt64() == number ? 1 : 0;
    } catch (const ComError&) {
        return 0;
    }
}

// Gathers the INDEX of the matches from the current record to the end, and returns how many there
// are. The recordset is left where the search stopped, so a caller that needs its old record must
// go back to it.
int CContentCtl::CollectIndexes(const CString& column, const CString& text, std::vector<int>& indexes)
{
    indexes.clear();
    if (!m_recordsetOpen)
        return 0;
    const std::u16string criterion = std::u16string(column.View()) + u" = " + data::QuoteText(text.View());
    try {
        while (!m_recordset->GetEOF()) {
            m_recordset->Find(criterion, 0, adSearchForward, m_recordset->GetBookmark());
            Variant v;
            GetFieldValueByName(column, v);
            // No text in the column means that the find ran past the last match.
            if (v.vt() != VT_BSTR)
                break;
            if (CString(v.AsString()).CompareNoCase(text) == 0) {
                Variant index;
                GetFieldValue(data::kContentsIndex, index);
                // A match whose INDEX is not a 32-bit integer is passed over, so the result can be
                // smaller than the number of matches.
                if (IsInt32(index))
                    indexes.push_back(int(index.AsInt64()));
            }
            m_recordset->MoveNext();
        }
    } catch (const ComError&) {
    }
    // An error during the walk ends it early; the indexes gathered up to then are still returned.
    return int(indexes.size());
}

// Rewinds first, because FindText only looks forward. The match stays current, and GetFileInfo and
// FindRecordIndex read their columns from it.
int CContentCtl::FindByVFileName(const CString& name)
{
    if (!m_recordsetOpen)
        return 0;
    MoveFirst();
    return FindText(u"VFILENAME", name);
}

// The three texts are emptied before anything can fail, so after a 0 they hold nothing old. A 1
// means that the record was found; a column without text still leaves its string empty.
int CContentCtl::GetFileInfo(const CString& name, const CString& folderPath, CString& filePath, CString& vname,
                             CString& title)
{
    filePath.Empty();
    vname.Empty();
    title.Empty();
    // The result is not needed: with no recordset open, FindByVFileName gives 0.
    OpenFolder(folderPath, false);
    if (!FindByVFileName(name))
        return 0;
    Variant v;
    if (GetFieldValue(data::kContentsFilePath, v) && v.vt() == VT_BSTR)
        filePath = CString(v.AsString());
    if (GetFieldValue(data::kContentsVFileName, v) && v.vt() == VT_BSTR)
        vname = CString(v.AsString());
    if (GetFieldValue(data::kContentsTitle, v) && v.vt() == VT_BSTR)
        title = CString(v.AsString());
    return 1;
}

namespace {

// Walks every record of the folder from the first; stops when the test says so.
template <class Test>
int AnyRecord(CContentCtl& ctl, const CString& folderPath, Test test)
{
    int found = 0;
    if (ctl.OpenFolder(folderPath, false)) {
        // The count is taken before the walk and bounds it, so the loop does not depend on an
        // end-of-records test.
        const long n = ctl.GetRecordCount();
        ctl.MoveFirst();
        for (long i = 0; i < n && !found; ++i) {
            found = test() ? 1 : 0;
            ctl.MoveNext();
        }
    }
    // Closed whether or not the folder opened, so callers lose their current record. A folder that
    // cannot be opened gives 0, the same answer as one without a match.
    ctl.CloseRecordset();
    return found;
}

// Turns a missing text into an empty one, so that a record without a path can still be compared in
// HasVFileNameElsewhere.
std::u16string TextOf(const Variant& v) { return v.vt() == VT_BSTR ? v.AsString() : std::u16string(); }

} // namespace

// Compares by the name rule within one folder, unlike FindFilePathIndexes, which ignores case over
// a whole table. Both ways below must use that same rule, or the answer would depend on whether
// the lookup is available.
int CContentCtl::HasFilePath(const CString& filePath, const CString& folderPath)
{
    int id = 0, kind = 0;
    const CString table = FolderTable(folderPath);
    if (!table.IsEmpty() && FolderOf(folderPath, &id, &kind))
        if (Lookup* lookup = CurrentLookup(std::u16string(table.View()))) {
            // AnyRecord closes the recordset too, so the caller is left in the same state
            // whichever way answered.
            CloseRecordset();
            return lookup->rulePaths.count(FolderKey(id, NameRuleFold(filePath.View()))) ? 1 : 0;
        }
    return AnyRecord(*this, folderPath, [&] {
        Variant v;
        return GetFieldValue(data::kContentsFilePath, v) && v.vt() == VT_BSTR && NameRuleEqual(v.AsString(), filePath.View());
    });
}

int CContentCtl::HasVFileName(const CString& name, const CString& folderPath)
{
    return AnyRecord(*this, folderPath, [&] {
        Variant v;
        return GetFieldValue(data::kContentsVFileName, v) && v.vt() == VT_BSTR && NameRuleEqual(v.AsString(), name.View());
    });
}

int CContentCtl::HasVFileNameElsewhere(const CString& name, const CString& filePath, const CString& folderPath)
{
    return AnyRecord(*this, folderPath, [&] {
        Variant n, p;
        GetFieldValue(data::kContentsVFileName, n);
        GetFieldValue(data::kContentsFilePath, p);
        return n.vt() == VT_BSTR && NameRuleEqual(n.AsString(), name.View()) && !NameRuleEqual(TextOf(p), filePath.View());
    });
}

// Expects the extension without its dot and ignores case, so "JPG" gets the picture title. An
// empty or unlisted extension gets the general one.
CString CContentCtl::DefaultTitle(const CString& extension) const
{
    UINT id = kIdsOtherTitle;
    auto is = [&](const char16_t* e) { return extension.CompareNoCase(e) == 0; };
    if (is(u"txt"))
        id = kIdsTextTitle;
    else if (is(u"html"))
        id = kIdsHtmlTitle;
    else if (is(u"bmp") || is(u"jpg") || is(u"png") || is(u"jpeg") || is(u"tiff"))
        id = kIdsPictureTitle;
    else if (is(u"emf") || is(u"wmf"))
        id = kIdsMetafileTitle;
    return vx::LoadStringOrEmpty(id);
}

// Returns the title itself if it is free, else the first free numbered form: with photo.png and
// photo[1].png taken, the result is photo[2].png. The name is not reserved, so a second call
// before a record is stored can return the same one.
CString CContentCtl::GetUniqueFileName(const CString& folderPath, const CString& title, const CString& extension,
                                       bool strip)
{
    // The folder's names from the table's lookup: no folder is read.
    int id = 0, kind = 0;
    const CString table = FolderTable(folderPath);
    Lookup* lookup = !table.IsEmpty() && FolderOf(folderPath, &id, &kind) ? CurrentLookup(std::u16string(table.View()))
                                                                           : nullptr;
    // Without a lookup the folder is opened and its names are gathered below; with one, the
    // recordset is not touched.
    if (!lookup)
        OpenFolder(folderPath, false);
    const long n = lookup ? 0 : GetRecordCount();
    CString base = title.IsEmpty() ? DefaultTitle(extension) : title;
    base.Remove(u'\\');
    int insertAt = base.ReverseFind(u'.');
    // A dot in first place is not taken as the start of an extension: ".profile" is kept whole
    // even with strip, and its numbered form is "[1].profile".
    if (insertAt > 0 && strip) {
        // The extension is cut off and not put back: "report.txt" gives "report", then
        // "report[1]".
        base = base.Left(insertAt);
        insertAt = base.GetLength();
    } else if (insertAt < 0) {
        insertAt = base.GetLength();
    }
    // The folder's names once, folded by the name rule; each candidate is then one look-up.
    std::unordered_set<std::u16string> taken;
    if (n > 0 && MoveFirst()) {
        for (long i = 0; i < n; ++i) {
            Variant v;
            if (GetFieldValue(data::kContentsVFileName, v) && v.vt() == VT_BSTR)
                taken.insert(NameRuleFold(v.AsString()));
            MoveNext();
        }
    }
    // Both sources hold names folded by NameRuleFold, so the candidate must be folded the same way
    // before it is looked up.
    auto isTaken = [&](const CString& candidate) {
        const std::u16string folded = NameRuleFold(candidate.View());
        return lookup ? lookup->ruleNames.count(FolderKey(id, folded)) != 0 : taken.count(folded) != 0;
    };
    CString candidate = base;
    // The number goes in front of the extension, or at the end without one. It is added to base
    // rather than to the last candidate, so the numbers do not pile up.
    for (int counter = 1; isTaken(candidate); ++counter)
        candidate = base.Left(insertAt) + u"[" + Decimal(counter) + u"]" + base.Mid(insertAt);
    return candidate;
}

// Finds a title that fits the folder and does not clash across the library: a record in folderId
// blocks the name, and one elsewhere blocks it only if its time differs. An empty result means
// that the table did not open. The whole table is read in each call, and the recordset stays open
// afterwards.
CString CContentCtl::GetUniqueTitle(const CString& name, int folderId, DATE time)
{
    if (!OpenTable(data::kContentsLibraryTable, false))
        return CString();
    const long n = GetRecordCount();
    CString base = name;
    base.Remove(u'\\');
    int insertAt = base.ReverseFind(u'.');
    if (insertAt < 0)
        insertAt = base.GetLength();
    // Per folded name: whether a record of it is in the folder, and the times of the others.
    struct Use {
        bool inFolder = false;
        std::vector<double> otherTimes;
    };
    std::unordered_map<std::u16string, Use> uses;
    // Remembers the answer for each folder id, so that m_folders is asked once per folder and not
    // once per record.
    std::unordered_map<int, bool> deleted;
    if (n > 0 && MoveFirst()) {
        for (long i = 0; i < n; ++i) {
            Variant folder, vname;
            GetFieldValue(data::kContentsFolderId, folder);
            // The 0 is only a stand-by key for records without a folder number. They are not taken
            // as deleted, and the type test further down keeps them from matching a folderId of 0.
            const int id = IsInt32(folder) ? int(folder.AsInt64()) : 0;
            auto d = deleted.find(id);
            if (d == deleted.end())
                d = deleted.emplace(id, IsInt32(folder) && m_folders && m_folders->IsDeletedFolderId(id)).first;
            // Records in deleted folders are left out, so their names are free to be used again.
            if (!d->second && GetFieldValue(data::kContentsVFileName, vname) && vname.vt() == VT_BSTR) {
                Use& use = uses[NameRuleFold(vname.AsString())];
                if (IsInt32(folder) && id == folderId) {
                    use.inFolder = true;
                } else {
                    Variant when;
                    GetFieldValue(data::kContentsTime, when);
                    // A record without a time never has the given one.
                    use.otherTimes.push_back(when.vt() == VT_DATE ? when.AsDouble() : -1.0e300);
                }
            }
            MoveNext();
        }
    }
    // Suppose a.txt is in folder 5 with time 10.5. For folder 3, time 10.5 keeps a.txt, but time
    // 11 makes it a[1].txt. For folder 5 the name is taken at any time. The times are compared
    // exactly, so the caller must pass the value as it is stored.
    auto conflicts = [&](const CString& candidate) {
        auto it = uses.find(NameRuleFold(candidate.View()));
        if (it == uses.end())
            return false;
        if (it->second.inFolder)
            return true;
        // The same name in another folder with the same time is the same file.
        for (double t : it->second.otherTimes)
            if (t != time)
                return true;
        return false;
    };
    CString candidate = base;
    // Each numbered name goes through the same test, so a[1].txt is also accepted when its only
    // records are in other folders with the given time.
    for (int counter = 1; conflicts(candidate); ++counter)
        candidate = base.Left(insertAt) + u"[" + Decimal(counter) + u"]" + base.Mid(insertAt);
    return candidate;
}

} // namespace vx::contents
