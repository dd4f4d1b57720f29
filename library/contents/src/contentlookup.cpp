// The lookups that keep filing and moving linear in a folder's size: names, paths and records by
// INDEX answered from memory, read with one query per table and kept in step with this object's
// writes while no other writer comes between.
#include "vx/contents/contentctl.h"

#include "internal.h"

#include "vx/base/crt.h"
#include "vx/contents/helpers.h"
#include "vx/data/connection.h"
#include "vx/data/error.h"
#include "vx/data/libraryschema.h"
#include "vx/data/provider.h"
#include "vx/data/recordset.h"


namespace vx::contents {

using vx::data::ComError;
namespace data = vx::data;

namespace {

// Keeps the folder number and the text apart in a key: folder 1 with "2a" and folder 12 with "a"
// would both read "12a" without it.
constexpr char16_t kKeySeparator = u'\x1f';

// Gives -1 for an empty, null or unconvertible value, so callers take a negative result as "no
// number". The value passes through a double and loses its fraction: 7.9 becomes 7.
std::int64_t WholeOf(const Variant& v)
{
    Variant d;
    if (v.IsEmptyOrNull() || FAILED(data::ChangeType(v, VT_R8, &d)))
        return -1;
    return std::int64_t(d.AsDouble());
}

// Leaves *out as it was when the value is not text, so a null column gives a false flag and an
// empty string in the entry, while an empty text still counts as present.
bool TextValue(const Variant& v, std::u16string* out)
{
    if (v.vt() != VT_BSTR)
        return false;
    *out = v.AsString();
    return true;
}

} // namespace

// The text must come already folded, by the same fold the map was filled with: NameRuleFold for
// ruleNames and rulePaths, FoldCase for caseNames. A key made with the other fold can miss its
// record.
std::u16string FolderKey(int folder, std::u16string_view folded)
{
    std::u16string key = vx::FromUtf8(std::to_string(folder));
    key.push_back(kKeySeparator);
    key.append(folded);
    return key;
}

// Enters one record in the row map and in the maps derived from it. Erase takes out exactly what
// is entered here, so a change to one needs the same change in the other.
void CContentCtl::Lookup::Put(int index, const Entry& e)
{
    // A record already known under this INDEX goes first; otherwise its old name and path would
    // stay counted beside the new ones.
    Erase(index);
    rows[index] = e;
    if (e.hasPath)
        casePaths[vx::FoldCase(e.path)].insert(index);
    // casePaths spans the whole table and is filled before this test; the other maps are keyed by
    // folder, so a record without one cannot enter them.
    if (!e.hasFolder)
        return;
    if (e.hasName) {
        // A count rather than a flag, as two records of a folder may fold to the same name: with a
        // count of 2, removing one record leaves the name taken.
        ++ruleNames[FolderKey(e.folder, NameRuleFold(e.name))];
        caseNames[FolderKey(e.folder, vx::FoldCase(e.name))].insert(index);
    }
    if (e.hasPath)
        ++rulePaths[FolderKey(e.folder, NameRuleFold(e.path))];
}

// Rebuilds the keys from the stored entry, not from the record as it is now, so the old name and
// path are found even after the record has changed. An unknown INDEX is ignored.
void CContentCtl::Lookup::Erase(int index)
{
    auto it = rows.find(index);
    if (it == rows.end())
        return;
    const Entry& e = it->second;
    auto drop = [](std::unordered_map<std::u16string, int>& counts, const std::u16string& key) {
        auto c = counts.find(key);
        // A count that reaches zero is removed, since HasFilePath and GetUniqueFileName ask only
        // whether the key is there.
        if (c != counts.end() && --c->second <= 0)
            counts.erase(c);
    };
    auto dropIndex = [index](std::unordered_map<std::u16string, std::set<int>>& sets, const std::u16string& key) {
        auto s = sets.find(key);
        if (s == sets.end())
            return;
        s->second.erase(index);
        // No empty set may stay behind: FindRecordIndex takes the first element of the set it
        // finds without testing for one.
        if (s->second.empty())
            sets.erase(s);
    };
    if (e.hasPath)
        dropIndex(casePaths, vx::FoldCase(e.path));
    if (e.hasFolder) {
        if (e.hasName) {
            drop(ruleNames, FolderKey(e.folder, NameRuleFold(e.name)));
            dropIndex(caseNames, FolderKey(e.folder, vx::FoldCase(e.name)));
        }
        if (e.hasPath)
            drop(rulePaths, FolderKey(e.folder, NameRuleFold(e.path)));
    }
    // Last, because e refers into this row and is read until here.
    rows.erase(it);
}

namespace {

// The file's data version (another connection's commit changes it) and this connection's count
// of changed rows (every write of ours changes it, rolled back or not).
bool WriteMarks(data::Connection& connection, std::int64_t* version, std::int64_t* changes)
{
    try {
        const data::RowSet marks = connection.GetProvider().Query(
            u"SELECT (SELECT data_version FROM pragma_data_version), total_changes()", {});
        if (marks.rows.size() != 1 || marks.rows[0].values.size() != 2)
            return false;
        *version = WholeOf(marks.rows[0].values[0]);
        *changes = WholeOf(marks.rows[0].values[1]);
        // WholeOf turns an unreadable mark into -1; accepting that could let two failed readings
        // compare as equal.
        return *version >= 0 && *changes >= 0;
    } catch (const ComError&) {
        return false;
    }
}

} // namespace

// Hands out the table's lookup if both marks still match, else reads the whole table again. Null
// means that memory cannot answer, and the caller must go to the recordset. The object owns the
// lookup; the pointer holds only until that table's slot is reset or erased.
CContentCtl::Lookup* CContentCtl::CurrentLookup(const std::u16string& table)
{
    if (!m_connected || !m_connection || IsReadOnly() || !data::FindLibraryTable(table))
        return nullptr;
    if (!m_lookups)
        m_lookups = std::make_unique<Lookups>();
    // The marks are taken before the rows. A commit landing between the two leaves the lookup with
    // the older version, so the next use reads again; marks taken afterwards would hide that
    // commit.
    std::int64_t version = 0, changes = 0;
    if (!WriteMarks(*m_connection, &version, &changes)) {
        m_lookups->tables.clear();
        return nullptr;
    }
    // This makes an empty slot for a table not read yet, and the slot stays empty if the query
    // fails. That is why the other methods test the pointer as well as the key.
    std::unique_ptr<Lookup>& slot = m_lookups->tables[table];
    if (slot && slot->version == version && slot->changes == changes)
        return slot.get();
    // The outdated lookup is dropped before reading, so a failed query leaves none rather than a
    // stale one.
    slot.reset();
    auto lookup = std::make_unique<Lookup>();
    try {
        const data::RowSet rows = m_connection->GetProvider().Query(
            u"SELECT [INDEX], [FOLDERID], [FILEPATH], [VFILENAME] FROM [" + table + u"]", {});
        for (const data::RowData& row : rows.rows) {
            if (row.values.size() != 4)
                return nullptr;
            const std::int64_t index = WholeOf(row.values[0]);
            // Rows are keyed by INDEX, so a record without a usable one is left out of the lookup.
            if (index < 0)
                continue;
            Lookup::Entry e;
            const std::int64_t folder = WholeOf(row.values[1]);
            e.hasFolder = !row.values[1].IsEmptyOrNull();
            e.folder = int(folder);
            e.hasPath = TextValue(row.values[2], &e.path);
            e.hasName = TextValue(row.values[3], &e.name);
            lookup->Put(int(index), e);
        }
    } catch (const ComError&) {
        return nullptr;
    }
    lookup->version = version;
    lookup->changes = changes;
    slot = std::move(lookup);
    return slot.get();
}

// First half of a pair around a write: this one brings the lookup up to date and notes the
// record's INDEX, and LookupAfterWrite then applies the change. oldIndex stays -1 for a record
// being added or when no record is current.
CContentCtl::Lookup* CContentCtl::LookupBeforeWrite(int* oldIndex)
{
    *oldIndex = -1;
    // A batch recordset writes later, when the lookup can no longer tell what it wrote.
    if (!m_lookups || m_openTable.empty() || !m_recordsetOpen || m_recordset->GetLockType() == adLockBatchOptimistic)
        return nullptr;
    // Only a table already in memory is followed; a write does not cause a first reading of the
    // table.
    auto it = m_lookups->tables.find(m_openTable);
    if (it == m_lookups->tables.end() || !it->second)
        return nullptr;
    Lookup* lookup = CurrentLookup(m_openTable);
    if (!lookup)
        return nullptr;
    try {
        // The original value is the INDEX the lookup knows; the edit under way may already have
        // put another one in the field.
        if (m_recordset->GetEditMode() != adEditAdd && !m_recordset->GetBOF() && !m_recordset->GetEOF())
            *oldIndex = int(WholeOf(m_recordset->GetFields().Item(long(data::kContentsIndex)).GetOriginalValue()));
    } catch (const ComError&) {
        m_lookups->tables.erase(m_openTable);
        return nullptr;
    }
    return lookup;
}

// Takes the pointer and INDEX from LookupBeforeWrite, with the written record still current unless
// it was removed. Wherever the result cannot be told, the table's lookup is erased, to be read
// again at its next use.
void CContentCtl::LookupAfterWrite(Lookup* lookup, int oldIndex, bool removed)
{
    if (!lookup)
        return;
    try {
        // Needed apart from the erase inside Put, for a changed INDEX: when 5 becomes 9, Put
        // clears only 9 and the row under 5 would remain.
        if (oldIndex >= 0)
            lookup->Erase(oldIndex);
        if (!removed) {
            data::Fields& fields = m_recordset->GetFields();
            const std::int64_t index = WholeOf(fields.Item(long(data::kContentsIndex)).GetValue());
            const Variant folder = fields.Item(long(data::kContentsFolderId)).GetValue();
            Lookup::Entry e;
            e.hasFolder = !folder.IsEmptyOrNull();
            e.folder = int(WholeOf(folder));
            e.hasPath = TextValue(fields.Item(long(data::kContentsFilePath)).GetValue(), &e.path);
            e.hasName = TextValue(fields.Item(long(data::kContentsVFileName)).GetValue(), &e.name);
            if (index < 0) {
                m_lookups->tables.erase(m_openTable);
                return;
            }
            lookup->Put(int(index), e);
        }
        // Our own write has raised the change count, say from 41 to 42. Without taking the new
        // marks, the next CurrentLookup would read the whole table again.
        if (!WriteMarks(*m_connection, &lookup->version, &lookup->changes))
            m_lookups->tables.erase(m_openTable);
    } catch (const ComError&) {
        m_lookups->tables.erase(m_openTable);
    }
}

// Collects the lookups that match the file now, for KeepInStep to carry over a write. Between the
// two calls nothing may change INDEX, FOLDERID, FILEPATH or VFILENAME of their tables, or drop a
// lookup, as these are plain pointers into m_lookups.
std::vector<CContentCtl::Lookup*> CContentCtl::LookupsInStep()
{
    std::vector<Lookup*> kept;
    std::int64_t version = 0, changes = 0;
    if (!m_lookups || !m_connection || !WriteMarks(*m_connection, &version, &changes))
        return kept;
    for (auto& [table, lookup] : m_lookups->tables)
        if (lookup && lookup->version == version && lookup->changes == changes)
            kept.push_back(lookup.get());
    return kept;
}

// Moves only the change count forward; the entries themselves are not touched.
void CContentCtl::KeepInStep(const std::vector<Lookup*>& lookups)
{
    std::int64_t version = 0, changes = 0;
    if (lookups.empty() || !WriteMarks(*m_connection, &version, &changes))
        return;
    // Another program's commit in between shows in the data version: then the lookup stays
    // behind and is read again at its next use.
    for (Lookup* lookup : lookups)
        if (lookup->version == version)
            lookup->changes = changes;
}

// Must choose the table by the same kinds as OpenFolder. An empty result stands for an unknown
// folder or a kind that belongs to neither table.
CString CContentCtl::FolderTable(const CString& folderPath) const
{
    int id = 0, kind = 0;
    if (!FolderOf(folderPath, &id, &kind))
        return CString();
    if (kind >= kFirstLibraryKind && kind <= kLastLibraryKind)
        return data::kContentsLibraryTable;
    if (kind == kTransferFilesKind || kind == kTransferBackupKind)
        return data::kContentsTransferTable;
    return CString();
}

// Gives -1 when nothing matches. The lookup leaves the recordset alone, but the fallback opens the
// folder and leaves it on the record found, so callers cannot count on the current record
// afterwards.
int CContentCtl::FindRecordIndex(const CString& folderPath, const CString& name)
{
    int id = 0, kind = 0;
    const CString table = FolderTable(folderPath);
    if (table.IsEmpty() || !FolderOf(folderPath, &id, &kind))
        return -1;
    if (Lookup* lookup = CurrentLookup(std::u16string(table.View()))) {
        auto it = lookup->caseNames.find(FolderKey(id, vx::FoldCase(name.View())));
        // The set is ordered, so of several records with this name the lowest INDEX is given: 4
        // out of 4 and 9.
        return it == lookup->caseNames.end() ? -1 : *it->second.begin();
    }
    if (!OpenFolder(folderPath, false) || !FindByVFileName(name))
        return -1;
    Variant v;
    return GetFieldValue(data::kContentsIndex, v) && v.vt() == VT_I4 ? int(v.AsInt64()) : -1;
}

// Searches the whole table, whatever the folder, ignoring case. From memory the indexes come in
// ascending order; the fallback gives them in record order.
std::vector<int> CContentCtl::FindFilePathIndexes(const CString& table, const CString& path)
{
    std::vector<int> found;
    if (Lookup* lookup = CurrentLookup(std::u16string(table.View()))) {
        auto it = lookup->casePaths.find(vx::FoldCase(path.View()));
        if (it != lookup->casePaths.end())
            found.assign(it->second.begin(), it->second.end());
        return found;
    }
    if (!OpenTable(table, false))
        return found;
    MoveFirst();
    while (FindText(u"FILEPATH", path)) {
        Variant v;
        if (GetFieldValue(data::kContentsIndex, v) && v.vt() == VT_I4)
            found.push_back(int(v.AsInt64()));
        // FindText starts at the current record, so without this step it would find the same one
        // forever.
        if (!MoveNext())
            break;
    }
    CloseRecordset();
    return found;
}

// On success the recordset stays open and filtered to this INDEX, for the caller to use and close;
// on failure it is closed.
int CContentCtl::OpenTableAt(const CString& table, int index)
{
    if (!OpenTable(table, false))
        return 0;
    CString filter;
    filter.Format(u"[INDEX] = '%d'", index);
    try {
        m_recordset->PutFilter(std::u16string_view(filter.View()));
        // A negative index asks for no existing record, so an empty recordset counts as success
        // here; for other indexes it means that the record is gone.
        if (index < 0)
            return 1;
        if (!m_recordset->GetEOF() && !m_recordset->GetBOF())
            return 1;
    } catch (const ComError&) {
    }
    CloseRecordset();
    return 0;
}

} // namespace vx::contents
