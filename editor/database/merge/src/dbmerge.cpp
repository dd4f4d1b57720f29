/*
 * Ties a label document to a database: it opens the bound source, keeps the list of merge fields,
 * turns fields into text and walks the records to print. Record access looks first for a
 * handed-over record buffer, then for the source from GetSource, and last at plain counters in the
 * object. OpenSource or ReopenDatabase connects, names the table, sets its mode and then opens it,
 * in that order. Printing goes through BeginPrintRange, MoveToRangeStart, MoveNextInRange and
 * EndPrintRange, and reads a working recordset so that the grid's own position stays put. Objects
 * point at descriptors owned by the merge lists, so they are unbound before a descriptor is
 * deleted.
 */
#include "vx/merge/dbmerge.h"

#include "vx/base/codepage.h"
#include "vx/base/file.h"
#include "vx/data/error.h"
#include "vx/data/recordset.h"
#include "vx/document/frameservices.h"
#include "vx/document/layoutpage.h"
#include "vx/document/vxdoc.h"
#include "vx/document/vxhelpers.h"
#include "vx/document/vxobj.h"
#include "vx/merge/dbsource.h"
#include "vx/merge/dbwindowhost.h"
#include "vx/ui/frame.h"
#include "vx/ui/res.h"
#include "vx/document/fieldtypes.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace {


// The database layer names its sources by full paths. A relative file path names the file beside
// the label, else in the working folder, whichever is there first; none there: the path as given.
CString ResolveRelativeSource(const CString& path, const CVxDoc* label)
{
    if (path.IsEmpty() || path[0] == u'/')
        return path;
    namespace fs = std::filesystem;
    const fs::path relative(vx::ToUtf8(path.View()));
    std::vector<fs::path> folders;
    if (label && !label->GetPathName().IsEmpty())
        folders.push_back(fs::path(vx::ToUtf8(label->GetPathName().View())).parent_path());
    // An empty folder stands for the working folder, since fs::absolute completes the path from
    // there. It comes last, so a file beside the label wins.
    folders.emplace_back();
    for (const fs::path& folder : folders) {
        // The error_code forms report a failure instead of throwing, and a folder that fails is
        // passed over.
        std::error_code ec;
        const fs::path candidate = fs::absolute(folder / relative, ec).lexically_normal();
        if (!ec && fs::is_regular_file(candidate, ec))
            return CString(vx::FromUtf8(candidate.string()));
    }
    return path;
}

bool EndsNoCase(const CString& text, const char16_t* tail)
{
    const CString t(tail);
    return text.GetLength() >= t.GetLength() && text.Right(t.GetLength()).CompareNoCase(t) == 0;
}

// Walks a line of a joined field: literal text, "[[" for one "[" and "[name]" for a field's
// value, in order. After an empty value the next literal part loses its leading blanks when
// removeEmpty. False, with part of the line walked, when a "[" is never closed.
template <class Literal, class Bracket, class Value>
bool WalkJoinedLine(std::u16string_view l, bool removeEmpty, Literal&& literal, Bracket&& bracket, Value&& value)
{
    bool lastEmpty = true;
    bool first = true;
    auto put = [&](std::u16string_view part) {
        // The first part is exempt, so blanks that open the line stay. With "[A] [B]", an empty A
        // and removeEmpty set, the blank between them goes and the line is just B's value.
        if (removeEmpty && lastEmpty && !first) {
            const size_t keep = part.find_first_not_of(u' ');
            part = keep == std::u16string_view::npos ? std::u16string_view() : part.substr(keep);
        }
        literal(part);
        first = false;
    };
    size_t at = 0;
    while (true) {
        const size_t open = l.find(u'[', at);
        if (open == std::u16string_view::npos)
            break;
        // This test comes before the search for "]", otherwise "[[" would open a field name.
        // "a[[b]" gives "a[b]", as a "]" without an opening bracket is ordinary text.
        if (open + 1 < l.size() && l[open + 1] == u'[') {
            put(l.substr(at, open - at));
            bracket();
            at = open + 2;
            continue;
        }
        const size_t close = l.find(u']', open + 1);
        if (close == std::u16string_view::npos)
            return false;
        put(l.substr(at, open - at));
        lastEmpty = value(l.substr(open + 1, close - open - 1));
        at = close + 1;
    }
    put(l.substr(at));
    return true;
}

// Names the bound table to the document of the opened database at path.
void NameBoundTable(IVxDatabaseDocument* doc, VxDbBindingRecord& store, const CString& path)
{
    // A binding of the first record version kept its joined fields in the Access file itself.
    if (store.m_nStreamVersion == 1 && EndsNoCase(path, u"mdb"))
        doc->GetDBCtl()->LoadJointTables(store.m_joint, path);
    // LoadJointTables opens and closes tables of its own on the same control, so it runs before
    // the bound table is named and opened.
    doc->SetTableName(store.m_strMergeTable);
    store.m_strCurrentTable = store.m_strMergeTable;
}

// Tells the document how to open the bound table: a workbook's named range (a name without a
// sheet's "$") 2, a sheet or another table 0, a query 1. False for a name that is neither table
// nor query; a list in an XML file needs no mode.
bool SetBoundTableMode(IVxDatabaseDocument* doc, const VxDbBindingRecord& store, const CString& path)
{
    if (store.m_strMergeTable == u"XMLfile")
        return true;
    // A binding that did not record the kind asks the opened database for it, so the connection
    // must already stand.
    int kind = store.m_nMergeTableType;
    if (kind == VX_DB_TABLE_NONE)
        kind = doc->GetTableKind(store.m_strMergeTable);
    // In an xlsx file "Sheet1$" gets mode 0 and "Prices" gets mode 2; the same "Prices" in an mdb
    // file gets 0.
    if (kind == VX_DB_TABLE_TABLE)
        doc->SetTableMode((EndsNoCase(path, u"xls") || EndsNoCase(path, u"xlsx")) &&
                                  !EndsNoCase(store.m_strMergeTable, u"$")
                              ? 2
                              : 0);
    else if (kind == VX_DB_TABLE_QUERY)
        doc->SetTableMode(1);
    else
        return false;
    return true;
}

} // namespace

// Tells whether an object that accepts the kinds in mask may show a field of this type. Types not
// listed are accepted, and so is 0, the answer of GetMergeFieldType when there is no source.
BOOL IsFieldTypeAllowed(DWORD mask, long type)
{
    DWORD need = 0;
    switch (type) {
    case 2: case 3: case 4: case 5: case 14: case 16: case 17: case 18: case 19: case 20: case 21: case 131:
    case 139:
        need = VX_FIELDS_NUMBER;
        break;
    case 6: case 7: case 8: case 11: case 129: case 130: case 133: case 134: case 135: case 200: case 202:
        need = VX_FIELDS_TEXT;
        break;
    case 201: case 203:
        need = VX_FIELDS_LONG_TEXT;
        break;
    case 128: case 205:
        need = VX_FIELDS_PICTURE;
        break;
    default:
        return TRUE;
    }
    // All bits of need must be present in the mask, not just one of them.
    return (mask & need) == need ? TRUE : FALSE;
}

// Builds a name that does not exist yet in the folder of oldPath: "/tmp/list.txt" gives
// "/tmp/list1.csv", or "/tmp/list2.csv" when the first is taken. Both kinds of slash end the
// folder part.
CString MakeUniqueCsvName(LPCTSTR oldPath)
{
    const CString path(oldPath ? oldPath : u"");
    int cut = -1;
    for (int i = 0; i < path.GetLength(); ++i)
        if (path[i] == u'/' || path[i] == u'\\')
            cut = i;
    // The folder is everything up to the file name, the file name's folder part ("dirname").
    const CString folder = path.Left(cut + 1);
    CString base = path.Mid(cut + 1).Left(260);
    const int dot = base.ReverseFind(u'.');
    // Only the last extension goes, so "a.b.txt" leaves "a.b". A name that starts with its only
    // dot leaves nothing, and the result is then just the number.
    if (dot >= 0)
        base = base.Left(dot);
    for (int n = 1;; ++n) {
        CString candidate;
        candidate.Format(u"%s%s%d.csv", folder.GetString(), base.GetString(), n);
        if (!vx::IsExistingPath(candidate.View()))
            return candidate;
    }
}

// Puts every value in quotes and doubles the quotes inside it, so commas and line breaks in a
// value do not split the record. The line carries no line end; the caller adds it.
CString FormatCsvLine(const CStringArray& values)
{
    std::u16string line;
    for (int i = 0; i < values.GetSize(); ++i) {
        if (i)
            line += u',';
        line += u'"';
        for (char16_t c : values[i].View()) {
            line += c;
            if (c == u'"')
                line += u'"';
        }
        line += u'"';
    }
    return CString(line);
}

// Replaces backslash codes by single characters. A character's place in kCodes is its value: plain
// mode turns "\A" into 10 and "\D" into 13, while extended mode adds 176, so "\0" gives 176 and
// "\d" gives 212. "\W" is 127 in both modes. Texts of one character or none come back unchanged.
std::string DecodeControlEscapes(std::string_view text, BOOL extended)
{
    if (text.size() <= 1)
        return std::string(text);
    static constexpr std::string_view kCodes = "0123456789ABCDEFGHIJKLMNOPQRSTUVWabcd";
    std::string out;
    for (size_t i = 0; i < text.size(); ++i) {
        // A backslash at the very end has nothing to escape and stays as it is.
        if (text[i] != '\\' || i + 1 == text.size()) {
            out += text[i];
            continue;
        }
        const char next = text[++i];
        const size_t at = kCodes.find(next);
        if (next == '\\')
            out += '\\';
        else if (next == 'W')
            out += '\x7F';
        else if (extended && at != std::string_view::npos)
            out += char(176 + at);
        else if (!extended && next == '0')
            out += "[NUL]";
        else if (!extended && at != std::string_view::npos && at <= 31)
            out += char(at);
        // Any other escape is dropped with its backslash.
    }
    return out;
}

CString GetMergeFieldName(const CDBMergeField* field)
{
    CString name;
    if (field)
        field->GetName(name);
    return name;
}

void FormatMergeFieldCaption(CString& out, const CDBMergeField* field)
{
    out = GetMergeFieldName(field);
}

// A document set with SetDBDoc takes precedence. If it shows no record source the answer is null,
// without falling back to the own source, which counts only while it is attached. Callers must
// expect null.
CDBSource* CDBMerge::GetSource() const
{
    if (m_dbDoc) {
        auto* shown = dynamic_cast<IVxDBSourceObserver*>(m_dbDoc);
        return shown ? shown->GetRecordSource() : nullptr;
    }
    return m_sourceAttached ? m_source.get() : nullptr;
}

IVxDatabaseDocument* CDBMerge::GetDatabaseDocument() const { return GetSource(); }

std::shared_ptr<CDBSource> CDBMerge::SharedRecordSource()
{
    // Created on first use and then kept: DropSource closes the source but leaves the object, so
    // other holders of the shared pointer still see the same one.
    if (!m_source)
        m_source = std::make_shared<CDBSource>();
    return m_source;
}

CDBSource& CDBMerge::RecordSource() { return *SharedRecordSource(); }

CDBSource& CDBMerge::AttachRecordSource()
{
    CDBSource& source = RecordSource();
    // GetSource prefers the document, so it has to be cleared for the own source to come through.
    m_dbDoc = nullptr;
    m_sourceAttached = true;
    return source;
}

// The document is stored before GetSource is asked, because the answer depends on it. Passing null
// detaches the own source as well.
void CDBMerge::SetDBDoc(CDocument* doc)
{
    m_dbDoc = doc;
    // A window's document that shows the own source keeps it attached; detaching it leaves none.
    m_sourceAttached = doc && m_source && GetSource() == m_source.get();
}

// Lets go of the document without deleting it; a caller that wants it deleted must keep the
// pointer first, as ReopenDatabase does.
void CDBMerge::DropSource()
{
    m_dbDoc = nullptr;
    m_sourceAttached = false;
    if (m_source)
        m_source->Close();
}

BOOL CDBMerge::IsTableOpen() const
{
    if (CDBSource* doc = GetSource())
        return doc->IsTableOpen();
    return m_tableOpen;
}

// Closes from the inside out: the working copy, the table, and then the connection that both
// recordsets use.
void CDBMerge::Disconnect()
{
    CDBSource* doc = GetSource();
    CDBCtl* ctl = doc ? doc->GetDBCtl() : nullptr;
    if (!ctl)
        return;
    if (ctl->HasWorkRecordset())
        ctl->CloseWorkRecordset();
    ctl->CloseRecordset();
    ctl->CloseConnection();
}

int CDBMerge::GetRecordCount() const
{
    if (const CDBAddressBufferW* records = RecordBuffer())
        return records->GetCount();
    // ADO answers -1 when it cannot tell the count; that is turned into 0.
    if (CDBSource* doc = GetSource())
        return doc->IsTableOpen() ? std::max(0L, doc->GetDBCtl()->GetRecordCount()) : 0;
    return m_recordCount;
}

// Positions count from 1, and -1 means no current record. The buffer's index counts from 0, hence
// the added 1.
int CDBMerge::GetCurrentPosition() const
{
    if (const CDBAddressBufferW* records = RecordBuffer())
        return records->GetCount() > 0 ? records->GetIndex() + 1 : -1;
    if (CDBSource* doc = GetSource()) {
        if (!doc->IsTableOpen())
            return -1;
        CDBCtl* ctl = doc->GetDBCtl();
        const long p = m_workRange ? ctl->GetAbsolutePositionWork() : ctl->GetAbsolutePosition();
        // ADO marks the places before the first and behind the last record with negative
        // positions, which all become -1 here.
        return p > 0 ? int(p) : -1;
    }
    return GetCurrentRecord() + 1;
}

// The same position counted from 0. This function and GetCurrentPosition call each other, but
// under opposite conditions: this one only with a buffer or source, the other only without either.
// Changing one test alone could make them recurse without end.
int CDBMerge::GetCurrentRecord() const
{
    if (RecordBuffer() || GetSource()) {
        const int p = GetCurrentPosition();
        return p > 0 ? p - 1 : -1;
    }
    return m_inRange ? m_rangeRecord : m_currentRecord;
}

// Gives for example "3/12", and "0/12" when no record is current.
CString CDBMerge::FormatRecordPosition() const
{
    CString text;
    text.Format(u"%d/%d", std::max(0, GetCurrentPosition()), GetRecordCount());
    return text;
}

// Compares the table name only and returns the first match. The list stays owned by the store, so
// the pointer is good only until the lists are changed.
CDBMergeList* CDBMerge::FindCurrentMergeList() const
{
    if (m_store.m_strMergeTable.IsEmpty())
        return nullptr;
    for (const auto& list : m_store.m_lists)
        if (list->m_table == m_store.m_strMergeTable)
            return list.get();
    return nullptr;
}

// Returns the current list's own descriptor for a field: a matching one with its use count raised,
// or a new copy with a count of 1. Each successful call is meant to be paired with
// ReleaseMergeField. Null means there is no field, no source or no list for the bound table.
CDBMergeField* CDBMerge::AddMergeField(const CDBMergeField* field)
{
    CDBMergeList* list = FindCurrentMergeList();
    if (!field || !GetSource() || !list)
        return nullptr;
    for (CDBMergeField* f : list->m_fields) {
        // Joined fields match by their joint name and plain ones by their field name. A joined
        // field with an empty joint name matches nothing and gets a new copy.
        const bool same = field->m_joined ? (f->m_joined && !field->m_jointName.IsEmpty() &&
                                             f->m_jointName == field->m_jointName)
                                          : (!f->m_joined && f->m_fieldName == field->m_fieldName);
        if (same) {
            f->AddRef();
            return f;
        }
    }
    CDBMergeField* copy = list->AddField(*field);
    copy->m_useCount = 1;
    return copy;
}

BOOL CDBMerge::ReleaseMergeField(CDBMergeField* field)
{
    if (!field)
        return FALSE;
    field->Release();
    return TRUE;
}

long CDBMerge::GetMergeFieldType(const CDBMergeField* field) const
{
    CDBSource* doc = GetSource();
    if (!doc || !field)
        return 0;
    // A joined field is composed text, so it reports 202, a type IsFieldTypeAllowed treats as
    // text.
    if (field->m_joined)
        return 202;
    return doc->GetDBCtl()->GetFieldTypeByName(field->m_fieldName);
}

// Binds an object to a field with type check and use counting; a null field unbinds it. A type the
// object cannot show is refused, and the old binding then stays untouched.
BOOL CDBMerge::BindObjectToField(CVxObj* obj, CDBMergeField* field)
{
    if (!obj)
        return FALSE;
    const DWORD mask = DWORD(obj->QueryState(VxQuery::FieldTypes));
    CDBMergeField* previous = obj->m_mergeField;
    if (field) {
        if (!IsFieldTypeAllowed(mask, GetMergeFieldType(field)))
            return FALSE;
        // Null here means that no list can take the field. The object then ends up unbound, and
        // the call still answers TRUE.
        CDBMergeField* own = AddMergeField(field);
        // The object lets its old descriptor go only after it holds the new one, which may be
        // the same.
        if (own)
            obj->SetMergeField(own, mask);
        else
            obj->SetMergeField(nullptr, VX_FIELDS_TEXT);
        if (previous)
            ReleaseMergeField(previous);
        return TRUE;
    }
    obj->SetMergeField(nullptr, VX_FIELDS_TEXT);
    if (previous)
        ReleaseMergeField(previous);
    return TRUE;
}

// Makes a copied list the binding's current one, taking its path and table name along. A list for
// the path and table already bound changes nothing in the store, so existing descriptors and the
// objects that use them survive. Without a source the binding is cleared.
BOOL CDBMerge::ApplyMergeList(const CDBMergeList& list, CDocument* document)
{
    // A window's document names the source it shows; none: the binding's own attached source.
    auto* shown = dynamic_cast<IVxDBSourceObserver*>(document);
    CDBSource* doc = document ? (shown ? shown->GetRecordSource() : nullptr) : GetSource();
    if (!doc) {
        Clear();
        return FALSE;
    }
    auto take = [&] {
        auto copy = std::make_unique<CDBMergeList>();
        copy->CopyFrom(list);
        m_store.m_lists.push_back(std::move(copy));
        m_store.m_strDatabasePath = list.m_path;
        m_store.m_strMergeTable = list.m_table;
    };
    if (!m_store.m_lists.empty()) {
        if (list.m_path != m_store.m_strDatabasePath || list.m_table != m_store.m_strMergeTable) {
            Clear();
            take();
        }
    } else {
        take();
    }
    if (document)
        SetDBDoc(document);
    m_store.m_strCurrentTable = doc->GetTableName();
    return TRUE;
}

// Opens the bound database again, read-only, from a new path or from the stored one when path is
// null. goToRecord also opens the table and restores the record. A failure to connect keeps the
// binding, while a table that cannot be found or opened clears it.
BOOL CDBMerge::ReopenDatabase(LPCTSTR path, BOOL goToRecord)
{
    if (!path && m_store.m_lists.empty())
        return FALSE;
    if (path) {
        m_store.m_strDatabasePath = path;
        // The joined-field definitions are looked up by path and table, so they have to follow the
        // new path or they would no longer be found.
        for (auto& table : m_store.m_joint.m_tables)
            table.m_strPath = path;
    }
    CDBSource* doc = GetSource();
    if (!doc)
        return FALSE;
    doc->SetFirstRowHoldsNames(m_store.m_bContainsFieldName);
    const CString file = m_store.m_strDatabasePath;
    if (file.Find(u'.') < 0)
        return FALSE;
    // A vanished or unreadable database leaves the binding as it was, unopened.
    if (!doc->OpenDatabaseForBinding(file, TRUE))
        return FALSE;
    NameBoundTable(doc, m_store, file);
    auto giveUp = [&] {
        doc->GetDBCtl()->CloseConnection();
        // The window's document showing the table goes with it.
        CDocument* shown = m_dbDoc;
        DropSource();
        delete shown;
        Clear();
        return FALSE;
    };
    if (!SetBoundTableMode(doc, m_store, file))
        return giveUp();
    if (goToRecord) {
        if (!doc->OpenCurrentTable())
            return giveUp();
        CDBCtl* ctl = doc->GetDBCtl();
        // A stored record 50 in a table that now has 20 records goes back to 1.
        if (ctl->GetRecordCount() < m_store.m_nCurrentRecord)
            m_store.m_nCurrentRecord = 1;
        ctl->MoveTo(m_store.m_nCurrentRecord);
    }
    return TRUE;
}

// Connects the lists' joined fields with the loaded definitions of the same path and table. A
// field without a match is left as it is; RevalidateMergeFields is what drops those.
void CDBMerge::LinkJointFields()
{
    ++m_linkJointCalls;
    for (const CDBJointCtl& table : m_store.m_joint.m_tables) {
        if (table.m_strPath != m_store.m_strDatabasePath)
            continue;
        for (const auto& list : m_store.m_lists) {
            if (list->m_table != table.m_strTable)
                continue;
            for (CDBMergeField* f : list->m_fields) {
                if (!f->m_joined)
                    continue;
                // The first name that is not empty counts: joint name, then name, then field name.
                // RevalidateMergeFields uses the same order, and the two should stay alike.
                const CString name = f->m_jointName.IsEmpty() ? (f->m_name.IsEmpty() ? f->m_fieldName : f->m_name)
                                                              : f->m_jointName;
                for (const CDBJointFld& d : table.m_fields)
                    if (d.m_nJoined && d.m_strFieldName == name) {
                        f->m_jointName = d.m_strFieldName;
                        f->m_type = 202;
                        break;
                    }
            }
        }
    }
}

// Finds the buffer column through the place of the name in the label-list field names. The search
// starts at position 1, so the name at position 0 gives an empty text.
CString CDBMerge::BufferFieldText(const CString& name) const
{
    const CDBAddressBufferW* records = RecordBuffer();
    if (!records || records->GetCount() == 0)
        return CString();
    CStringArray names;
    GetLabelListFieldNames(names);
    for (int p = 1; p < names.GetSize(); ++p)
        if (names[p] == name)
            return records->GetText(p);
    return CString();
}

CString CDBMerge::FieldValueText(const CString& name, int format) const
{
    if (RecordBuffer())
        return BufferFieldText(name);
    CDBSource* doc = GetSource();
    if (!doc || !doc->IsTableOpen())
        return CString();
    CDBCtl* ctl = doc->GetDBCtl();
    // During a print range or an export the values come from the working copy; otherwise they come
    // from the table recordset the grid shows.
    const BOOL work = m_workRange && ctl->HasWorkRecordset();
    // Before the first or behind the last record ADO has no values to read, so the text is empty.
    if (work ? (ctl->IsBOFWork() || ctl->IsEOFWork()) : (ctl->IsBOF() || ctl->IsEOF()))
        return CString();
    vx::data::Variant value;
    if (!ctl->GetFieldValueByName(name, value, work))
        return CString();
    return ctl->FormatFieldValue(value, format);
}

// A definition's field name is at the same time its template text, such as "[Name], [City]", so
// the lookup compares whole templates. Only the first entry for the bound path and table is
// searched.
const CDBJointFld* CDBMerge::FindJointDefinition(const CString& text) const
{
    for (const CDBJointCtl& table : m_store.m_joint.m_tables) {
        if (table.m_strPath != m_store.m_strDatabasePath || table.m_strTable != m_store.m_strMergeTable)
            continue;
        for (const CDBJointFld& f : table.m_fields)
            if (f.m_nJoined && f.m_strFieldName == text)
                return &f;
        return nullptr;
    }
    return nullptr;
}

// Replaces the "[name]" parts of one line with the current record's values. If a bracket is never
// closed, the partly built text is thrown away and the line is returned unchanged.
CString CDBMerge::ExpandJoinedLine(const CString& line, int format, BOOL removeEmpty) const
{
    std::u16string out;
    const bool closed = WalkJoinedLine(
        line.View(), removeEmpty != FALSE, [&](std::u16string_view part) { out += part; }, [&] { out += u'['; },
        [&](std::u16string_view name) {
            const CString value = FieldValueText(CString(std::u16string(name)), format);
            out += value.View();
            return value.IsEmpty();
        });
    return closed ? CString(out) : line;
}

// Builds a joined field's text for the current record: finds the definition, splits its template
// into lines, expands those with field references and joins the result with CR LF.
CString CDBMerge::GetJoinedFieldText(const CDBMergeField* field, int format) const
{
    CDBSource* doc = GetSource();
    if (!field || (!RecordBuffer() && (!doc || !doc->IsTableOpen())))
        return CString();
    CString name;
    field->GetName(name);
    const CDBJointFld* definition = FindJointDefinition(name);
    if (!definition || definition->m_strFieldName.IsEmpty())
        return CString();
    const std::u16string_view text = definition->m_strFieldName.View();
    std::vector<std::u16string> lines;
    for (size_t at = 0;;) {
        // The separator is the two characters backslash and n as typed in the definition, not a
        // line feed.
        const size_t cut = text.find(u"\\n", at);
        lines.emplace_back(text.substr(at, cut == std::u16string_view::npos ? std::u16string_view::npos : cut - at));
        if (cut == std::u16string_view::npos)
            break;
        at = cut + 2;
    }
    std::u16string out;
    bool any = false;
    for (const std::u16string& l : lines) {
        CString line(l);
        // Only lines with references are expanded or dropped for being empty; a fixed line stays,
        // even a blank one.
        const bool references = l.find(u'[') != std::u16string::npos && l.find(u']', 1) != std::u16string::npos;
        if (references) {
            line = ExpandJoinedLine(line, format, definition->m_bRemoveEmptyLine);
            CString blank = line;
            blank.Trim(u' ');
            if (definition->m_bRemoveEmptyLine && blank.IsEmpty())
                continue;
        }
        // The line break goes in front of each kept line after the first, so a dropped line leaves
        // no gap. "[Name]\n[City]" with an empty City gives just the name.
        if (any)
            out += u"\r\n";
        out += line.View();
        any = true;
    }
    return CString(out);
}

// A simpler expansion than GetJoinedFieldText, working straight from a template: it does not know
// "[[", removes no empty lines, and ends the text at a bracket that is never closed.
CString CDBMerge::GetJoinedValueFromText(const CString& definition, int format)
{
    const std::u16string_view d = definition.View();
    std::u16string out;
    size_t i = 0;
    while (i < d.size()) {
        if (d[i] == u'[') {
            const size_t close = d.find(u']', i + 1);
            if (close == std::u16string_view::npos)
                break;
            out += FieldValueText(CString(std::u16string(d.substr(i + 1, close - i - 1))), format).View();
            i = close + 1;
        } else if (d[i] == u'\\' && i + 1 < d.size() && d[i + 1] == u'n') {
            out += u"\r\n";
            i += 2;
        } else {
            out += d[i++];
        }
    }
    return CString(out);
}

// Writes the open table as CSV, header first. With no field list, all table columns are written,
// followed by the joined fields if withJoined; a field list limits the columns to its entries.
// FALSE means no open table, no path, no working copy or a file that could not be written.
BOOL CDBMerge::ExportRecords(LPCTSTR path, const std::vector<CDBMergeField*>* fields, BOOL withJoined,
                             BOOL unicode)
{
    CDBSource* doc = GetSource();
    if (!doc || !path || !doc->IsTableOpen())
        return FALSE;
    CDBCtl* ctl = doc->GetDBCtl();
    if (!ctl->OpenWorkRecordset(TRUE))
        return FALSE;
    const bool wasRange = m_workRange;
    // This makes FieldValueText read the working copy the loop moves through. The old value is put
    // back once the copy is closed.
    m_workRange = true;
    const long n = ctl->GetFieldCount();
    std::vector<CString> joined;
    if (!fields && withJoined)
        for (const CDBJointCtl& table : m_store.m_joint.m_tables)
            if (table.m_strPath == m_store.m_strDatabasePath && table.m_strTable == m_store.m_strMergeTable) {
                for (const CDBJointFld& f : table.m_fields)
                    if (f.m_nJoined)
                        joined.push_back(f.m_strFieldName);
                break;
            }
    std::u16string text;
    CStringArray header;
    if (!fields) {
        for (long i = 0; i < n; ++i)
            header.Add(ctl->GetFieldName(i));
        for (const CString& j : joined)
            header.Add(j);
    } else {
        // The header and the record lines use the same filter; if the two differed, the columns
        // would shift against their names.
        for (const CDBMergeField* f : *fields)
            if (f && (withJoined || !f->m_joined))
                header.Add(GetMergeFieldName(f));
    }
    text += FormatCsvLine(header).View();
    text += u"\r\n";
    const long records = std::max(0L, ctl->GetRecordCount());
    for (long r = 0; r < records; ++r) {
        CStringArray line;
        if (!fields) {
            for (long i = 0; i < n; ++i) {
                vx::data::Variant value;
                CString t;
                // Arrays and references (binary data, pictures) are written empty.
                if (ctl->GetFieldValue(i, value, TRUE) && !(value.vt() & 0x6000))
                    t = ctl->FormatFieldValue(value, 1);
                line.Add(t);
            }
            for (const CString& j : joined)
                line.Add(GetJoinedValueFromText(j, 1));
        } else {
            for (CDBMergeField* f : *fields)
                if (f && (withJoined || !f->m_joined)) {
                    CString t;
                    GetFieldText(t, f, 1, 1);
                    line.Add(t);
                }
        }
        text += FormatCsvLine(line).View();
        // The last record gets no line break, so the file does not end in an empty line. The
        // header has one even when no records follow.
        if (r + 1 < records)
            text += u"\r\n";
        ctl->MoveNextWork();
    }
    ctl->CloseWorkRecordset();
    m_workRange = wasRange;
    std::string bytes;
    if (unicode) {
        // The two bytes are the UTF-16 little-endian byte order mark, and each unit then goes low
        // byte first: "A" becomes 41 00.
        bytes = "\xFF\xFE";
        for (char16_t c : text) {
            bytes += char(c & 0xFF);
            bytes += char(c >> 8);
        }
    } else {
        bytes = WideToAnsiString(CString(text).GetString());
    }
    // Written beside the target and renamed over it, so a failed export leaves no half file.
    const std::string target = vx::ToUtf8(CString(path).View());
    const std::string temp = target + ".part";
    FILE* f = std::fopen(temp.c_str(), "wb");
    if (!f)
        return FALSE;
    const bool written = std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
    // fclose is checked too, because buffered data may reach the disk only then. The temporary
    // file lies in the target's folder, so the rename stays on one file system and replaces the
    // target in one step.
    if (std::fclose(f) != 0 || !written || std::rename(temp.c_str(), target.c_str()) != 0) {
        std::remove(temp.c_str());
        return FALSE;
    }
    return TRUE;
}

// Clears the binding of the objects on the label's pages that point at one of the given
// descriptors. Pointers are compared, not names, so it must run while the descriptors still exist.
void CDBMerge::UnbindObjectsUsing(const std::vector<const CDBMergeField*>& fields)
{
    CLayoutPageList* pages = m_document ? m_document->GetPageList() : nullptr;
    if (!pages || fields.empty())
        return;
    for (int i = 0; i < pages->GetCount(); ++i) {
        CLayoutPage* page = pages->GetAt(i);
        for (POSITION pos = page->m_objects.GetHeadPosition(); pos;) {
            CVxObj* obj = page->m_objects.GetNextObj(pos);
            if (obj->m_mergeField && std::find(fields.begin(), fields.end(), obj->m_mergeField) != fields.end())
                obj->SetMergeField(nullptr, VX_FIELDS_TEXT);
        }
    }
}

// Drops the last list's fields that the open table no longer has, and refreshes the type and joint
// name of joined fields that still have a definition. With no source, every field of that list
// goes.
void CDBMerge::RevalidateMergeFields()
{
    if (m_store.m_lists.empty())
        return;
    CDBMergeList& list = *m_store.m_lists.back();
    CDBSource* doc = GetSource();
    std::vector<const CDBMergeField*> dropped;
    if (!doc) {
        dropped.assign(list.m_fields.begin(), list.m_fields.end());
    } else {
        const CString docPath = doc->GetConnectedPath();
        // When the source shows another table or file, its columns say nothing about this list, so
        // the list is left alone.
        if (doc->GetTableName() != m_store.m_strMergeTable ||
            (!docPath.IsEmpty() && docPath != m_store.m_strDatabasePath))
            return;
        list.m_path = m_store.m_strDatabasePath;
        list.m_table = m_store.m_strMergeTable;
        CDBCtl* ctl = doc->GetDBCtl();
        const CDBJointCtl* joint = nullptr;
        for (const CDBJointCtl& table : m_store.m_joint.m_tables)
            if (table.m_strTable == m_store.m_strMergeTable && table.m_strPath == m_store.m_strDatabasePath) {
                joint = &table;
                break;
            }
        // Fields to drop are only collected here; erasing them inside the loop would invalidate
        // its iterator.
        for (CDBMergeField* f : list.m_fields) {
            const CString name = GetMergeFieldName(f);
            if (!f->m_joined) {
                bool present = false;
                for (long i = 0, n = ctl->GetFieldCount(); i < n && !present; ++i)
                    present = ctl->GetFieldName(i) == name;
                if (!present)
                    dropped.push_back(f);
                continue;
            }
            const CString text = f->m_jointName.IsEmpty() ? (f->m_name.IsEmpty() ? f->m_fieldName : f->m_name)
                                                          : f->m_jointName;
            const CDBJointFld* match = nullptr;
            for (size_t i = 0; joint && i < joint->m_fields.size() && !match; ++i)
                if (joint->m_fields[i].m_nJoined && joint->m_fields[i].m_strFieldName == text)
                    match = &joint->m_fields[i];
            if (match) {
                f->m_type = 202;
                f->m_jointName = match->m_strFieldName;
            } else {
                dropped.push_back(f);
            }
        }
    }
    // No object may keep pointing to a descriptor that goes.
    UnbindObjectsUsing(dropped);
    // The list holds plain pointers, so a field has to be taken out before it is deleted, or the
    // list would keep a dangling one.
    for (const CDBMergeField* f : dropped) {
        list.m_fields.erase(std::find(list.m_fields.begin(), list.m_fields.end(), f));
        delete f;
    }
}

// Clears only bindings whose descriptor belongs to one of this binding's lists; objects bound to
// descriptors from elsewhere keep them.
void CDBMerge::UnbindAllObjects()
{
    CLayoutPageList* pages = m_document ? m_document->GetPageList() : nullptr;
    if (!pages)
        return;
    auto owned = [&](const CDBMergeField* field) {
        for (const auto& list : m_store.m_lists)
            if (std::find(list->m_fields.begin(), list->m_fields.end(), field) != list->m_fields.end())
                return true;
        return false;
    };
    for (int i = 0; i < pages->GetCount(); ++i) {
        CLayoutPage* page = pages->GetAt(i);
        for (POSITION pos = page->m_objects.GetHeadPosition(); pos;) {
            CVxObj* obj = page->m_objects.GetNextObj(pos);
            if (obj->m_mergeField && owned(obj->m_mergeField))
                obj->SetMergeField(nullptr, VX_FIELDS_TEXT);
        }
    }
}

// Sets the descriptor directly, with neither the type check nor the use counting of
// BindObjectToField.
BOOL CDBMerge::BindObject(CVxObj* obj, CDBMergeField* field)
{
    if (!obj)
        return FALSE;
    if (field)
        obj->SetMergeField(field, DWORD(obj->QueryState(VxQuery::FieldTypes)));
    else
        obj->SetMergeField(nullptr, VX_FIELDS_TEXT);
    return TRUE;
}

CString CDBMerge::GetColumnName(int index) const
{
    if (index < 0 || index >= m_columns.GetSize())
        return CString();
    return m_columns[index];
}

namespace {

// No label shows more of a field than this; a longer value (a memo of megabytes) is cut here,
// before the text objects lay it out and draw it glyph by glyph.
constexpr int kMaxMergedTextLength = 64 * 1024;

// Limits a text to 65536 units. If the unit at index 65535 is the first half of a surrogate pair,
// the cut moves one place forward and 65535 remain.
void CapMergedText(CString& text)
{
    if (text.GetLength() <= kMaxMergedTextLength)
        return;
    // A pair of surrogates is kept whole or not at all.
    const char16_t last = text.View()[kMaxMergedTextLength - 1];
    text = text.Left(last >= 0xD800 && last <= 0xDBFF ? kMaxMergedTextLength - 1 : kMaxMergedTextLength);
}

} // namespace

// Gives a field's text for the current record, from the buffer or the open table. A joined field
// is composed and trimmed on request, while a plain value keeps its blanks whatever trim says.
void CDBMerge::GetFieldText(CString& out, const CDBMergeField* field, int format, int trim) const
{
    out.Empty();
    if (!field)
        return;
    if (RecordBuffer()) {
        if (field->m_joined) {
            out = GetJoinedFieldText(field, format);
            if (trim)
                out.Trim(u' ');
        } else {
            out = BufferFieldText(GetMergeFieldName(field));
        }
        CapMergedText(out);
        return;
    }
    CDBSource* doc = GetSource();
    if (!doc) {
        // With no source at all, the value stored in the descriptor itself is shown.
        out = field->m_value;
        CapMergedText(out);
        return;
    }
    if (!doc->IsTableOpen())
        return;
    if (field->m_joined) {
        out = GetJoinedFieldText(field, format);
        // Only the blanks around a joined text go, never other white space.
        if (trim)
            out.Trim(u' ');
    } else {
        out = FieldValueText(field->m_fieldName, format);
    }
    CapMergedText(out);
}

namespace {

// Looks for units in the Hebrew block, the Arabic blocks and the Arabic presentation forms. One
// hit is enough.
bool HasRightToLeftLetters(std::u16string_view text)
{
    for (char16_t c : text)
        if ((c >= 0x0590 && c <= 0x05FF) || (c >= 0x0600 && c <= 0x06FF) || (c >= 0x0750 && c <= 0x077F) ||
            (c >= 0xFB50 && c <= 0xFDFF) || (c >= 0xFE70 && c <= 0xFEFF))
            return true;
    return false;
}

// Removes only spaces from both ends; tabs and line breaks stay, as in GetFieldText.
void TrimBlanks(std::string& text)
{
    const size_t first = text.find_first_not_of(' ');
    if (first == std::string::npos) {
        text.clear();
        return;
    }
    text = text.substr(first, text.find_last_not_of(' ') - first + 1);
}

} // namespace

// The ANSI counterpart of GetFieldText, with control codes for the fixed text of joined fields.
// escapeMode 1 decodes plain codes, 2 the extended ones, and other values leave backslashes alone.
void CDBMerge::GetFieldTextAnsi(std::string& out, const CDBMergeField* field, int format, BOOL trim, int escapeMode,
                                BOOL keepLossy, BOOL dropRightToLeft) const
{
    out.clear();
    if (!field)
        return;
    CDBSource* doc = GetSource();
    const bool buffer = RecordBuffer() != nullptr;
    if (!buffer && (!doc || !doc->IsTableOpen()))
        return;
    // Codes are decoded in the template's fixed parts only. Field values bypass this helper, so a
    // backslash in the data stays a backslash.
    auto literal = [&](std::u16string_view text) {
        std::string a = vx::ToAnsi(text);
        return escapeMode == 1 || escapeMode == 2 ? DecodeControlEscapes(a, escapeMode == 2) : a;
    };
    if (!field->m_joined) {
        const CString value = buffer ? BufferFieldText(GetMergeFieldName(field)) : FieldValueText(field->m_fieldName, format);
        // Applies only to plain fields read from the database; buffered records and joined fields
        // skip this test.
        if (!buffer && dropRightToLeft && vx::AppState().rightToLeftEnabled && HasRightToLeftLetters(value.View()))
            return;
        bool lossy = false;
        out = vx::ToAnsi(value.View(), &lossy);
        // A value with characters the code page lacks is left out entirely unless keepLossy allows
        // the replacements.
        if (lossy && !keepLossy)
            out.clear();
        return;
    }
    CString name;
    field->GetName(name);
    const CDBJointFld* definition = FindJointDefinition(name);
    if (!definition || definition->m_strFieldName.IsEmpty())
        return;
    const std::u16string_view text = definition->m_strFieldName.View();
    bool any = false;
    for (size_t at = 0;;) {
        const size_t cut = text.find(u"\\n", at);
        const std::u16string_view l = text.substr(at, cut == std::u16string_view::npos ? cut : cut - at);
        std::string line;
        const bool references = l.find(u'[') != std::u16string_view::npos && l.find(u']', 1) != std::u16string_view::npos;
        if (!references) {
            line = literal(l);
        } else {
            // As ExpandJoinedLine, with the literal parts converted and decoded.
            const BOOL removeEmpty = definition->m_bRemoveEmptyLine;
            const bool closed = WalkJoinedLine(
                l, removeEmpty != FALSE, [&](std::u16string_view part) { line += literal(part); },
                [&] { line += '['; },
                [&](std::u16string_view name) {
                    const CString value = FieldValueText(CString(std::u16string(name)), format);
                    line += vx::ToAnsi(value.View());
                    return value.IsEmpty();
                });
            if (!closed)
                line = literal(l);
            std::string blank = line;
            TrimBlanks(blank);
            // A line left out still has to move past its separator or end the loop, or the same
            // line would be read forever.
            if (removeEmpty && blank.empty()) {
                if (cut == std::u16string_view::npos)
                    break;
                at = cut + 2;
                continue;
            }
        }
        if (any)
            out += "\r\n";
        out += line;
        any = true;
        if (cut == std::u16string_view::npos)
            break;
        at = cut + 2;
    }
    if (trim)
        TrimBlanks(out);
}

// Kind 0 stands for the ticked records; with handed-over records it counts all of them.
int CDBMerge::GetCheckedCount() const
{
    return int(RangeRecords(0, 0, 0).size());
}

// With a database document the records are 0-based positions of its table.

std::vector<int> CDBMerge::RangeRecords(int kind, int from, int to) const
{
    // Lists the chosen records, counted from 0 and in ascending order. Kind 0 takes the ticked
    // ones, 1 the span from-to, 2 the current one and 3 all; other kinds give an empty list.
    std::vector<int> out;
    const int count = GetRecordCount();
    // Without a buffer or source, GetCurrentRecord would answer the range's record during a range,
    // so the member is read directly.
    const int current = RecordBuffer() || GetSource() ? GetCurrentRecord() : m_currentRecord;
    // Handed-over records have no ticks: every one of them counts.
    if (kind == 0 && RecordBuffer())
        kind = 3;
    if (kind == 0) {
        // Ticks outside the table and repeated ones are skipped: 5, 2, 5 and 40 with 10 records
        // give 2 and 5.
        for (int r : m_checked)
            if (r >= 0 && r < count && std::find(out.begin(), out.end(), r) == out.end())
                out.push_back(r);
        std::sort(out.begin(), out.end());
        return out;
    }
    if (kind == 1) {
        if (from < 0 || to < 0 || from >= count)
            return out;
        // The end is cut to the table: 3 to 99 with 6 records gives 3, 4 and 5. A start behind the
        // end gives nothing.
        for (int r = from; r <= std::min(to, count - 1); ++r)
            out.push_back(r);
        return out;
    }
    if (kind == 2) {
        if (current >= 0 && current < count)
            out.push_back(current);
        return out;
    }
    if (kind != 3)
        return out;
    for (int r = 0; r < count; ++r)
        out.push_back(r);
    return out;
}

int CDBMerge::GetRangeCount(int kind, int from, int to) const
{
    return int(RangeRecords(kind, from, to).size());
}

// Fixes the records to print and moves to the first. The list is built once, so later ticks do not
// change a running range. m_rangeRecord is set only by MoveToRangeStart, which should follow
// before the record number is read.
BOOL CDBMerge::BeginPrintRange(int kind, int from, int to)
{
    m_range = RangeRecords(kind, from, to);
    m_rangeAt = 0;
    // Nothing to print (no ticked record, a span past the table): no range, answer 0.
    m_inRange = !m_range.empty();
    if (!m_inRange)
        return FALSE;
    if (CDBAddressBufferW* records = RecordBuffer()) {
        // Remembered so that EndPrintRange can put the buffer's cursor back.
        m_rangeCursor = records->GetIndex();
        records->MoveTo(m_range[0]);
    } else if (CDBSource* doc = GetSource()) {
        CDBCtl* ctl = doc->GetDBCtl();
        // The range walks a read-only working copy: the table recordset the grid shows stays put.
        if (!doc->IsTableOpen() || !ctl->OpenWorkRecordset(TRUE)) {
            m_range.clear();
            m_inRange = false;
            return FALSE;
        }
        m_workRange = true;
        // Range entries count from 0 and ADO positions from 1, hence the added 1.
        ctl->MoveToWork(m_range[0] + 1);
    }
    return TRUE;
}

// Goes back to the first record of the range, so the same range can be walked more than once, for
// instance for several copies.
BOOL CDBMerge::MoveToRangeStart()
{
    if (!m_inRange)
        return FALSE;
    m_rangeAt = 0;
    m_rangeRecord = m_range[0];
    if (CDBAddressBufferW* records = RecordBuffer())
        return records->MoveTo(m_rangeRecord);
    if (CDBSource* doc = GetSource(); doc && m_workRange)
        return doc->GetDBCtl()->MoveToWork(m_rangeRecord + 1);
    return TRUE;
}

BOOL CDBMerge::MoveNextInRange()
{
    // Comparing before the step keeps m_rangeAt on the last entry: a call at the end answers FALSE
    // and stays there.
    if (!m_inRange || m_rangeAt + 1 >= m_range.size())
        return FALSE;
    m_rangeRecord = m_range[++m_rangeAt];
    if (CDBAddressBufferW* records = RecordBuffer())
        return records->MoveTo(m_rangeRecord);
    if (CDBSource* doc = GetSource(); doc && m_workRange)
        return doc->GetDBCtl()->MoveToWork(m_rangeRecord + 1);
    return TRUE;
}

// Ends the range and closes the working copy. m_rangeCursor is used only while a range is active,
// since otherwise it may stem from an earlier one. Calling this without a range does no harm.
void CDBMerge::EndPrintRange()
{
    // The handed-over records' cursor stands where it stood before the range.
    if (CDBAddressBufferW* records = RecordBuffer(); records && m_inRange)
        records->MoveTo(m_rangeCursor);
    if (CDBSource* doc = GetSource(); doc && m_workRange)
        doc->GetDBCtl()->CloseWorkRecordset();
    m_workRange = false;
    m_range.clear();
    m_inRange = false;
}

CDBMerge::~CDBMerge() = default;

// Opens the bound source. Kind 0 is a database file or, with a server name, a SQL Server; greater
// kinds are the label list. With a null path, except for kind 2, the stored binding is opened
// again. openTable also opens the table and moves to the stored record.
BOOL CDBMerge::OpenSource(LPCTSTR pathIn, BOOL openTable, int kind, LPCTSTR serverIn, LPCTSTR user,
                          LPCTSTR password, BOOL integrated)
{
    CString path;
    CString server;
    if (pathIn || kind == 2) {
        path = pathIn ? pathIn : u"";
        server = serverIn ? serverIn : u"";
        m_store.m_strDatabasePath = path;
        for (auto& table : m_store.m_joint.m_tables)
            table.m_strPath = path;
        m_store.m_strServerName = server;
        m_store.m_bUseSSPI = integrated;
    } else {
        if (m_store.m_lists.empty())
            return FALSE;
        path = m_store.m_strDatabasePath;
        if (m_store.m_bSqlServer) {
            server = m_store.m_strServerName;
            integrated = m_store.m_bUseSSPI;
        }
    }
    CDBSource* doc = GetSource();
    // Noted before anything is attached, because fail must know whether this call brought the
    // source in.
    const bool attachedNow = doc == nullptr;
    if (attachedNow) {
        // The own source starts afresh, as a new one would.
        RecordSource().Close();
        m_sourceAttached = true;
        doc = m_source.get();
    }
    // Only a source this call attached goes on failure; one the caller attached stays.
    auto fail = [&](bool clear) {
        if (attachedNow && GetSource() == m_source.get())
            DropSource();
        if (clear)
            Clear();
        return FALSE;
    };
    doc->SetFirstRowHoldsNames(m_store.m_bContainsFieldName);
    const CString none;
    if (kind > 0) {
        if (!doc->ConnectSource(path, 0, none, none, none, TRUE, TRUE))
            return fail(true);
        // The label list goes by a fixed table name, whatever table was bound before.
        m_store.m_strMergeTable = GetLabelListTableName();
    } else if (server.IsEmpty()) {
        m_store.m_bSqlServer = FALSE;
        const CString resolved = ResolveRelativeSource(path, m_document);
        // Lists, joined fields and column widths are all found by comparing paths, so each one
        // that held the relative path has to change together with the store.
        if (resolved != path) {
            // What named the relative path names the full one from now on.
            for (auto& list : m_store.m_lists)
                if (list->m_path == path)
                    list->m_path = resolved;
            for (auto& table : m_store.m_joint.m_tables)
                if (table.m_strPath == path)
                    table.m_strPath = resolved;
            if (m_store.m_widths.m_strPath == path)
                m_store.m_widths.m_strPath = resolved;
            m_store.m_strDatabasePath = resolved;
            path = resolved;
        }
        if (path.ReverseFind(u'.') < 0)
            return FALSE;
        // A database that is gone leaves the binding whole, unopened, to be saved again.
        if (!vx::IsExistingPath(path.View()))
            return fail(false);
        // A negative mode means the file cannot be opened in any way the document offers.
        const int mode = doc->ChooseConnectMode(path, m_store.m_byOpenMode);
        if (mode < 0 || !doc->ConnectSource(path, mode, none, none, none, TRUE, FALSE))
            return fail(true);
        const CString copy = doc->GetConnectedPath();
        // In mode 2 the source may be connected to another file than the one asked for; the
        // binding then follows the connected path.
        if (mode == 2 && !copy.IsEmpty()) {
            path = copy;
            m_store.m_strDatabasePath = copy;
        }
    } else {
        m_store.m_bSqlServer = TRUE;
        if (!doc->ConnectSource(path, 1, server, user ? CString(user) : none, password ? CString(password) : none,
                                integrated, FALSE))
            return fail(false);
    }
    NameBoundTable(doc, m_store, path);
    NoteSourceKind(kind);
    if (!openTable)
        return TRUE;
    if (!SetBoundTableMode(doc, m_store, path))
        return fail(true);
    if (!doc->OpenMergeTableForBinding(kind > 0 ? TRUE : FALSE)) {
        doc->GetDBCtl()->CloseConnection();
        return fail(true);
    }
    CDBCtl* ctl = doc->GetDBCtl();
    // A stored record below 1 or past the end starts at 1 again.
    if (ctl->GetRecordCount() < m_store.m_nCurrentRecord || m_store.m_nCurrentRecord < 1)
        m_store.m_nCurrentRecord = 1;
    ctl->MoveTo(m_store.m_nCurrentRecord);
    return TRUE;
}

BOOL CDBMerge::OpenDatabase(LPCTSTR path, DWORD flags)
{
    m_openCalls.push_back({CString(path ? path : u""), 0, CString(), FALSE});
    // A value of 0 or more is given back as the answer without opening anything; only a negative
    // value leads to a real open. The call is recorded in both cases.
    if (m_openResult >= 0) {
        if (m_openResult)
            m_store.m_strDatabasePath = path ? path : u"";
        return m_openResult ? TRUE : FALSE;
    }
    // Bit 0 of flags asks for the table to be opened too.
    return OpenSource(path, (flags & 1) ? TRUE : FALSE, 0, nullptr, nullptr, nullptr, TRUE);
}

BOOL CDBMergeEx::OpenDatabase(LPCTSTR path, DWORD flags, int sourceKind, LPCTSTR serverName, LPCTSTR user,
                              LPCTSTR password, BOOL integratedSecurity)
{
    m_openCalls.push_back({CString(path ? path : u""), sourceKind, CString(serverName ? serverName : u""),
                           integratedSecurity});
    if (m_openResult >= 0) {
        if (m_openResult)
            m_store.m_strDatabasePath = path ? path : u"";
        return m_openResult ? TRUE : FALSE;
    }
    return OpenSource(path, (flags & 1) ? TRUE : FALSE, sourceKind, serverName, user, password, integratedSecurity);
}

// Splits the comma-separated names of the label-list columns; their order is the column order of
// the buffered records. If the text resource is missing, ten built-in names are used. A trailing
// comma would add an empty name.
void GetLabelListFieldNames(CStringArray& out)
{
    out.RemoveAll();
    CString names = vx::LoadStringOrEmpty(12801);
    if (names.IsEmpty())
        names = u"Dátum,Cím,Szövegtest,Kód,Memo1,Memo2,Memo3,Memo4,Memo5,Memo6";
    const std::u16string_view v = names.View();
    for (size_t at = 0;;) {
        const size_t cut = v.find(u',', at);
        out.Add(CString(std::u16string(v.substr(at, cut == std::u16string_view::npos ? cut : cut - at))));
        if (cut == std::u16string_view::npos)
            break;
        at = cut + 1;
    }
}

BOOL CDBMergeEx::ClearAddinRecords()
{
    m_records.RemoveAll();
    return TRUE;
}

BOOL CDBMergeEx::AddAddinRecord(double date, const CString& title, const CString& body, const CString& code,
                                const CStringArray& memos)
{
    m_records.AddRecord(date, title, body, code, memos);
    return TRUE;
}

// Appends this binding's records to the other's without emptying it first. The loop has no step of
// its own and relies on ReadRecord to move on. Copying onto itself is refused, as it would double
// the records.
void CDBMergeEx::CopyAddinRecordsTo(CDBMergeEx* other)
{
    if (!other || other == this)
        return;
    m_records.MoveFirst();
    for (int i = 0, n = m_records.GetCount(); i < n; ++i) {
        double date = 0;
        CString title, body, code;
        CStringArray memos;
        m_records.ReadRecord(date, title, body, code, memos);
        other->m_records.AddRecord(date, title, body, code, memos);
    }
}

// Joins one column's text from up to ten records into a sample, taken from the add-in records or
// from the opened label list. The index counts columns from 0.
void CDBMergeEx::GetFieldSampleText(CString& out, int fieldIndex, BOOL fromBuffer)
{
    out.Empty();
    if (m_sourceKind == 2 && fromBuffer) {
        // The cursor is put back afterwards, so taking a sample does not disturb whoever is
        // walking the records.
        const int saved = m_records.GetIndex();
        for (int i = 0; i < 10 && m_records.MoveTo(i); ++i)
            out += m_records.GetText(fieldIndex);
        m_records.MoveTo(saved);
        return;
    }
    CDBSource* doc = GetSource();
    if (m_sourceKind != 1 || fromBuffer || !doc || !doc->IsTableOpen())
        return;
    CDBCtl* ctl = doc->GetDBCtl();
    try {
        // A clone of its own: the print range's working copy and the grid's table stay put.
        vx::data::RecordsetPtr clone = ctl->m_pRecordset->Clone(adLockReadOnly);
        const long count = clone->GetRecordCount();
        if (count <= 0 || fieldIndex < 0 || fieldIndex >= clone->GetFields().GetCount()) {
            clone->Close();
            return;
        }
        long first = std::max(1L, ctl->GetAbsolutePosition());
        // Near the end the window moves back to hold ten records: at position 97 of 100 it starts
        // at 91. With fewer than ten records it starts at 1.
        if (first + 9 > count)
            first = std::max(1L, count - 9);
        clone->PutAbsolutePosition(first);
        for (int i = 0; i < 10 && !clone->GetEOF(); ++i) {
            const vx::data::Variant value = clone->GetFields().Item(fieldIndex).GetValue();
            // Only text columns add to the sample; dates and numbers are passed over.
            if (value.vt() == VT_BSTR)
                out += CString(value.AsString());
            clone->MoveNext();
        }
        clone->Close();
    } catch (const vx::data::ComError&) {
        out.Empty();
    }
}

// Appends the add-in records to the label-list table, opening it first if needed. A table open
// from another kind of source is refused. With no records to add, the list is still opened and the
// answer is TRUE.
BOOL CDBMergeEx::StoreAddinRecords()
{
    if (IsTableOpen() && m_sourceKind == 0)
        return FALSE;
    if (!IsTableOpen()) {
        m_store.m_strMergeTable = GetLabelListTableName();
        const CString list = GetLabelListFilePath();
        if (!OpenDatabase(list.GetString(), 1, 1, u"", u"", u"", TRUE))
            return FALSE;
    }
    m_sourceKind = 1;
    const int n = m_records.GetCount();
    CDBSource* doc = GetSource();
    if (n == 0 || !doc)
        return TRUE;
    CDBCtl* ctl = doc->GetDBCtl();
    vx::data::VariantArray fields;
    // Columns 0 to 9 are the date, title, body, code and six memos, in the order the values are
    // pushed below; the two must stay in step.
    for (int i = 0; i < 10; ++i)
        fields.push_back(vx::data::Variant::I4(i));
    const vx::data::Variant fieldList = vx::data::Variant::Array(fields);
    m_records.MoveFirst();
    for (int r = 0; r < n; ++r) {
        double date = 0;
        CString title, body, code;
        CStringArray memos;
        m_records.ReadRecord(date, title, body, code, memos);
        vx::data::VariantArray values{vx::data::Variant::Date(date), vx::data::Variant::Bstr(std::u16string(title.View())),
                                      vx::data::Variant::Bstr(std::u16string(body.View())),
                                      vx::data::Variant::Bstr(std::u16string(code.View()))};
        // Missing memos are filled with empty texts, so there are always as many values as fields.
        for (int m = 0; m < 6; ++m)
            values.push_back(vx::data::Variant::Bstr(m < memos.GetSize() ? std::u16string(memos[m].View()) : std::u16string()));
        if (!ctl->AddRecord(fieldList, vx::data::Variant::Array(std::move(values))))
            break;
    }
    ctl->Requery();
    ctl->MarkAllTemporary();
    doc->LabelListRecordsAdded();
    // The first of the records just added, not the one after the first.
    const long count = ctl->GetRecordCount();
    // With 25 records after adding 5, the position becomes 21.
    if (count > 0)
        ctl->MoveTo(std::max(1L, count - n + 1));
    return TRUE;
}

// The built-in name is used when the text resource is missing.
CString GetLabelListTableName()
{
    CString name = vx::LoadStringOrEmpty(12800);
    return name.IsEmpty() ? CString(u"LabelList") : name;
}

namespace {
// The database window knows where the label list lives; it sits above this module.
LabelListPathSource g_labelListPath = nullptr;
} // namespace

// Empty until a path source is registered, so StoreAddinRecords depends on SetLabelListPathSource
// having been called before.
CString GetLabelListFilePath() { return g_labelListPath ? g_labelListPath() : CString(); }

void SetLabelListPathSource(LabelListPathSource source) { g_labelListPath = source; }
bool HasLabelListPathSource() { return g_labelListPath != nullptr; }

// A null frame, or one that is not a database window, gives null.
CView* GetFrameDBView(CFrameWnd* frame)
{
    auto* window = dynamic_cast<IVxDatabaseWindow*>(frame);
    return window ? window->GetDatabaseView() : nullptr;
}

// Shows the open source in a frame's database pane. A frame without such a pane goes through
// AttachToFrame instead. The source has to be open with its table beforehand; if the pane cannot
// be opened, the binding is cleared.
BOOL CDBMerge::AttachDatabaseWindow(CFrameWnd* frame)
{
    if (!frame)
        return FALSE;
    auto* window = dynamic_cast<IVxDatabaseWindow*>(frame);
    if (!window)
        return AttachToFrame(frame);
    m_frame = frame;
    CDBSource* doc = GetSource();
    if (!doc)
        return FALSE;
    // A source without an open table gets no pane: the binding lets it go.
    if (!doc->IsTableOpen() || !window->OpenDatabasePane(this) || !m_dbDoc) {
        DropSource();
        Clear();
        return FALSE;
    }
    // Read only now, because opening the pane is expected to have set it; the test above gives up
    // when it did not.
    CDocument* document = m_dbDoc;
    if (CDBMergeList* list = FindCurrentMergeList())
        list->m_dbDoc = document;
    if (IVxFrameServices* services = vx::FrameServices())
        services->PostToPropertyBars(PBM_DATABASE, 0x8000, 1);
    const CDBCellWidthList& widths = m_store.m_widths;
    // Saved widths are used only for the very file and table they were saved for, since other
    // tables have other columns.
    if (!widths.m_widths.empty() && widths.m_strPath == m_store.m_strDatabasePath &&
        widths.m_strTable == m_store.m_strMergeTable)
        window->SetGridColumnWidths(widths.m_widths);
    return TRUE;
}
