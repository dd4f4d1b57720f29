/*
 * Stores and reloads a label's link to its database, and finds the merge fields in it. CDBMerge
 * keeps everything in one VxDbBindingRecord: the source's names, the field lists, which own their
 * fields, the joined-field tables and the grid's column widths. The same record travels in two
 * forms, a binary archive through the Serialize methods and XML elements through the XmlExchange
 * methods, and a load in either form clears the old state first. The archive form depends on the
 * archive version in force, so that must be set before Serialize runs; the clipboard payload fixes
 * it at 80.
 */
#include "vx/merge/dbbinding.h"

#include "vx/document/lblfile.h"
#include "vx/document/lbxcodec.h"
#include "vx/document/vxhelpers.h"
#include "vx/object/archive.h"
#include "vx/object/memfile.h"
#include "vx/merge/dbmerge.h"
#include "vx/merge/mergeclip.h"
#include "vx/ui/clipboard.h"
#include "vx/storage/compound.h"

#include <cstring>

namespace {

// The position of a word in these lists is the number kept in memory, so kTypeKeywords must stay
// in the order of the enum below: SQLSERVER is at position 1, as kTypeSqlServer is.
const char16_t kTypeKeywords[] = u"FILE,SQLSERVER,ADDRESSBOOK";
const char16_t kTableTypeKeywords[] = u"NONE,TABLE,QUERY";
enum { kTypeFile = 0, kTypeSqlServer = 1, kTypeAddressBook = 2 };

// Asks for the version in force at the moment of the call, so the version must not change between
// the first and last string of a record.
bool WideStrings() { return GetArchiveVersion() >= 80; }

// Wide from format version 80, else ANSI text.
void PutString(CArchive& ar, const CString& s)
{
    if (WideStrings())
        ar << s;
    else
        ar << CStringA(WideToAnsiString(s).c_str());
}

// Makes no version test of its own, unlike PutString: the form of the stored text is left to the
// archive's extraction operator.
CString GetString(CArchive& ar)
{
    CString s;
    ar >> s;
    return s;
}

// Copies the values one by one, the use count included as it stands; AddField raises the count
// afterwards, CopyFrom does not.
void CopyField(CDBMergeField& dst, const CDBMergeField& src)
{
    dst.m_name = src.m_name;
    dst.m_joined = src.m_joined;
    dst.m_useCount = src.m_useCount;
    dst.m_fieldName = src.m_fieldName;
    dst.m_jointName = src.m_jointName;
    dst.m_type = src.m_type;
    dst.m_fieldSize = src.m_fieldSize;
    dst.m_fieldAttributes = src.m_fieldAttributes;
    dst.m_fieldPosition = src.m_fieldPosition;
    dst.m_reservedNumbers[0] = src.m_reservedNumbers[0];
    dst.m_reservedNumbers[1] = src.m_reservedNumbers[1];
    for (int i = 0; i < 6; ++i)
        dst.m_reservedStrings[i] = src.m_reservedStrings[i];
}

// The two halves must list the same items in the same order and widths, since the record carries
// no tags or lengths to resynchronise by. m_name, m_jointName and m_fieldSize are not part of it.
void SerializeField(CArchive& ar, CDBMergeField& f)
{
    if (ar.IsStoring()) {
        PutString(ar, f.m_fieldName);
        ar << WORD(f.m_type) << DWORD(f.m_fieldAttributes) << WORD(f.m_fieldPosition);
        for (DWORD n : f.m_reservedNumbers)
            ar << n;
        for (const CString& s : f.m_reservedStrings)
            PutString(ar, s);
        ar << DWORD(f.m_joined ? 1 : 0) << DWORD(f.m_useCount) << f.m_reserved << f.m_reservedWords[0]
           << f.m_reservedWords[1];
        ar.Write(f.m_attributeBlock, sizeof f.m_attributeBlock);
        return;
    }
    f.m_fieldName = GetString(ar);
    WORD type = 0, position = 0;
    DWORD attributes = 0, joined = 0, uses = 0;
    ar >> type >> attributes >> position;
    for (DWORD& n : f.m_reservedNumbers)
        ar >> n;
    for (CString& s : f.m_reservedStrings)
        s = GetString(ar);
    ar >> joined >> uses >> f.m_reserved >> f.m_reservedWords[0] >> f.m_reservedWords[1];
    // Read reports a short block only through its count, so a truncated record has to be turned
    // into an exception here.
    if (ar.Read(f.m_attributeBlock, sizeof f.m_attributeBlock) != sizeof f.m_attributeBlock)
        AfxThrowArchiveException(CArchiveException::endOfFile, ar.m_strFileName.GetString());
    // The type goes through short to get its sign back: -1 is stored as 65535 and returns as -1.
    // The position is taken as unsigned, 0 to 65535.
    f.m_type = short(type);
    f.m_fieldAttributes = int(attributes);
    f.m_fieldPosition = position;
    f.m_joined = joined ? TRUE : FALSE;
    f.m_useCount = int(uses);
    // The name is not stored in this form: the field's own name stands for it.
    CString name;
    f.GetName(name);
    f.m_name = name;
}

// Leading decimal number of the text (sign allowed); 0 when there is none.
int DecimalPrefix(const CString& text)
{
    const char16_t* p = text.GetString();
    while (*p == u' ' || *p == u'\t')
        ++p;
    bool negative = false;
    if (*p == u'-' || *p == u'+')
        negative = *p++ == u'-';
    long long v = 0;
    // Digits stop being added once the value reaches 0x80000000, which keeps v far inside 64 bits
    // however long the text is. The result is then held at the ends of int: "99999999999" gives
    // 2147483647, "-99999999999" gives -2147483648, and "120px" gives 120.
    for (; *p >= u'0' && *p <= u'9'; ++p)
        if (v < 0x80000000LL)
            v = v * 10 + (*p - u'0');
    if (v > 0x7FFFFFFFLL)
        v = negative ? 0x80000000LL : 0x7FFFFFFFLL;
    return int(negative ? -v : v);
}

} // namespace

// ---- field lists -------------------------------------------------------------------------

CDBMergeList::~CDBMergeList() { Clear(); }

// The list owns its fields and deletes them here, so pointers handed out by AddField or the
// binding's lookups end with this call. The database document is only let go of, not deleted.
void CDBMergeList::Clear()
{
    for (CDBMergeField* f : m_fields)
        delete f;
    m_fields.clear();
    m_path.Empty();
    m_table.Empty();
    m_dbDoc = nullptr;
}

// Adds a copy and leaves the caller's field alone; the returned pointer stays the list's property.
// The copy counts one use more than its source: a field passed with 1 is held with 2.
CDBMergeField* CDBMergeList::AddField(const CDBMergeField& field)
{
    auto* copy = new CDBMergeField(field.m_fieldName.GetString(), field.m_type);
    CopyField(*copy, field);
    ++copy->m_useCount;
    m_fields.push_back(copy);
    return copy;
}

// Appends to the fields already present but replaces path, table and document. The other list must
// not be this one, because the loop adds to m_fields while it walks the source's fields.
void CDBMergeList::CopyFrom(const CDBMergeList& other)
{
    for (const CDBMergeField* f : other.m_fields) {
        auto* copy = new CDBMergeField(f->m_fieldName.GetString(), f->m_type);
        CopyField(*copy, *f);
        m_fields.push_back(copy);
    }
    m_path = other.m_path;
    m_table = other.m_table;
    m_dbDoc = other.m_dbDoc;
}

// A null name is treated as the empty one. The comparison uses the name GetMergeFieldName gives,
// not a member read directly.
BOOL CDBMergeList::HasFieldNamed(LPCTSTR name) const
{
    const CString wanted(name ? name : u"");
    for (const CDBMergeField* f : m_fields)
        if (GetMergeFieldName(f) == wanted)
            return TRUE;
    return FALSE;
}

void CDBMergeList::Serialize(CArchive& ar)
{
    if (ar.IsStoring()) {
        PutString(ar, m_path);
        PutString(ar, m_table);
        // The count has 16 bits, so a list must not exceed 65535 fields, or the reader would stop
        // before the last one.
        ar << WORD(m_fields.size());
        for (CDBMergeField* f : m_fields)
            SerializeField(ar, *f);
        return;
    }
    Clear();
    m_path = GetString(ar);
    m_table = GetString(ar);
    WORD count = 0;
    ar >> count;
    for (WORD i = 0; i < count; ++i) {
        // Each record is read into a local field and added only when complete, so an exception in
        // the middle leaves whole fields in the list and leaks nothing.
        CDBMergeField read(u"", 0);
        SerializeField(ar, read);
        AddField(read);
    }
}

// Saving writes three attributes for each field, while loading also accepts type, attributes,
// position and size and falls back to defaults for them. Path and table are not stored with the
// fields: a load takes them from dbElement, the enclosing database element.
void CDBMergeList::XmlExchange(CLbxFile* file, vx::XmlElement element, BOOL saving, vx::XmlElement dbElement)
{
    if (saving) {
        if (!file || !element)
            return;
        for (CDBMergeField* f : m_fields) {
            vx::XmlElement child = file->CreateChildElement(u"database:dbMergeFieldStyle", element);
            if (!child)
                continue;
            // Saving may change the field in memory: an empty name is replaced by the field name
            // and stays so.
            if (f->m_name.IsEmpty())
                f->m_name = f->m_fieldName;
            XmlSetAttrString(u"name", f->m_name, child);
            XmlSetAttrString(u"fieldName", f->m_fieldName, child);
            XmlSetAttrBool(u"joinedField", f->m_joined != FALSE, child);
        }
        return;
    }
    Clear();
    m_path = XmlGetAttrString(u"databasePath", dbElement, CString());
    m_table = XmlGetAttrString(u"mergeTable", dbElement, CString());
    for (const vx::XmlElement& child : XmlGetChildElements(element, u"database:dbMergeFieldStyle")) {
        const CString name = XmlGetAttrString(u"name", child, CString());
        // An element without fieldName uses its name for both, so name "City" alone gives a field
        // City of that source name.
        CDBMergeField read(XmlGetAttrString(u"fieldName", child, name).GetString(),
                           int(short(XmlGetAttrInt(u"fieldType", child, 0))));
        read.m_name = name;
        read.m_joined = XmlGetAttrBool(u"joinedField", child, false) ? TRUE : FALSE;
        read.m_fieldAttributes = int(XmlGetAttrInt(u"fieldAttributes", child, 0));
        read.m_fieldPosition = int(XmlGetAttrInt(u"fieldPosition", child, 0));
        read.m_fieldSize = int(XmlGetAttrInt(u"fieldSize", child, 255));
        read.m_useCount = 1;
        AddField(read);
    }
}

// ---- joined-field tables and column widths -----------------------------------------------

void CDBJoint::Serialize(CArchive& ar, const CString* attachedPath)
{
    const bool wide = WideStrings();
    if (ar.IsStoring()) {
        std::vector<const CDBJointCtl*> written;
        for (const CDBJointCtl& t : m_tables)
            if (!attachedPath || t.m_strPath == *attachedPath)
                written.push_back(&t);
        // The flag is 1 for "nothing follows", not for "tables follow". It depends on the tables
        // left after the path filter, so tables of another path alone still write 1.
        ar << DWORD(written.empty() ? 1 : 0);
        if (written.empty())
            return;
        ar << WORD(written.size());
        for (const CDBJointCtl* t : written) {
            PutString(ar, t->m_strPath);
            PutString(ar, t->m_strTable);
            ar << WORD(t->m_fields.size());
            for (const CDBJointFld& f : t->m_fields) {
                PutString(ar, f.m_strFieldName);
                // The empty-line flag exists only in the wide form. Behind its name an entry
                // therefore takes 4 + 2 + 4 = 10 bytes from version 80 and 2 + 4 = 6 below, and
                // the reader has to make the same choice.
                if (wide)
                    ar << DWORD(f.m_bRemoveEmptyLine ? 1 : 0);
                ar << WORD(f.m_nJoined) << DWORD(0);
            }
        }
        return;
    }
    m_tables.clear();
    DWORD empty = 0;
    ar >> empty;
    m_bEmpty = empty ? TRUE : FALSE;
    if (empty)
        return;
    WORD tables = 0;
    ar >> tables;
    for (WORD i = 0; i < tables; ++i) {
        CDBJointCtl t;
        t.m_strPath = GetString(ar);
        t.m_strTable = GetString(ar);
        WORD entries = 0;
        ar >> entries;
        for (WORD j = 0; j < entries; ++j) {
            CDBJointFld f;
            f.m_strFieldName = GetString(ar);
            // Below version 80 remove stays 0, so such entries load with empty lines kept. The
            // reserved number is read only to move past it.
            DWORD remove = 0, reserved = 0;
            WORD joined = 0;
            if (wide)
                ar >> remove;
            ar >> joined >> reserved;
            f.m_bRemoveEmptyLine = remove ? TRUE : FALSE;
            f.m_nJoined = joined;
            t.m_fields.push_back(f);
        }
        m_tables.push_back(std::move(t));
    }
}

void CDBJoint::XmlExchange(CLbxFile* file, vx::XmlElement element, BOOL saving, const CString* attachedPath,
                           vx::XmlElement dbElement)
{
    if (saving) {
        // Without an attached database (a re-open that failed) every table is kept, as in lbl.
        if (!file || !element)
            return;
        for (const CDBJointCtl& t : m_tables) {
            if (attachedPath && t.m_strPath != *attachedPath)
                continue;
            vx::XmlElement table = file->CreateChildElement(u"database:dbTable", element);
            if (!table)
                continue;
            XmlSetAttrString(u"name", t.m_strTable, table);
            for (const CDBJointFld& f : t.m_fields) {
                vx::XmlElement field = file->CreateChildElement(u"database:dbField", table);
                if (!field)
                    continue;
                XmlSetAttrString(u"fieldName", f.m_strFieldName, field);
                // The joined value shrinks to a yes or no in XML: any number other than 0 comes
                // back as 1, whereas the archive keeps its low 16 bits.
                XmlSetAttrBool(u"joinedField", f.m_nJoined != 0, field);
                XmlSetAttrBool(u"removeEmptyLine", f.m_bRemoveEmptyLine != FALSE, field);
            }
        }
        return;
    }
    m_tables.clear();
    const std::vector<vx::XmlElement> tables = XmlGetChildElements(element, u"database:dbTable");
    m_bEmpty = tables.empty() ? TRUE : FALSE;
    for (const vx::XmlElement& table : tables) {
        CDBJointCtl t;
        t.m_strPath = XmlGetAttrString(u"filePath", dbElement, CString());
        t.m_strTable = XmlGetAttrString(u"name", table, CString());
        for (const vx::XmlElement& field : XmlGetChildElements(table, u"database:dbField")) {
            CDBJointFld f;
            f.m_strFieldName = XmlGetAttrString(u"fieldName", field, CString());
            f.m_nJoined = XmlGetAttrBool(u"joinedField", field, false) ? 1 : 0;
            // A missing attribute means TRUE here, the opposite of what an archive below version
            // 80 gives.
            f.m_bRemoveEmptyLine = XmlGetAttrBool(u"removeEmptyLine", field, true) ? TRUE : FALSE;
            t.m_fields.push_back(f);
        }
        m_tables.push_back(std::move(t));
    }
}

void CDBCellWidthList::Serialize(CArchive& ar)
{
    if (ar.IsStoring()) {
        ar << m_strTable << m_strPath << DWORD(m_widths.size());
        for (int w : m_widths)
            ar << w;
        return;
    }
    // Table comes before path here, the reverse of the order in CDBMergeList.
    m_strTable = GetString(ar);
    m_strPath = GetString(ar);
    DWORD count = 0;
    ar >> count;
    // The count is checked before the loop so that a damaged one cannot make the vector grow
    // without bound. Table and path are already replaced when this throws; the old widths are
    // still there.
    if (count > kMaxStoredColumnWidths)
        AfxThrowArchiveException(CArchiveException::badIndex, ar.m_strFileName.GetString());
    m_widths.clear();
    for (DWORD i = 0; i < count; ++i) {
        int w = 0;
        ar >> w;
        m_widths.push_back(w);
    }
}

// Returns to the values of a label without a database: integrated security on, field names
// contained, current record 1 because records count from 1. Clearing m_lists destroys the lists
// and with them their fields, so nothing may still point to those. m_nStreamVersion is left as it
// is.
void VxDbBindingRecord::Clear()
{
    m_bSqlServer = FALSE;
    m_bServerNameSet = FALSE;
    m_bUseSSPI = TRUE;
    m_strServerName.Empty();
    m_strDatabasePath.Empty();
    m_strMergeTable.Empty();
    m_strCurrentTable.Empty();
    m_nMergeTableType = VX_DB_TABLE_NONE;
    m_nCurrentRecord = 1;
    m_bContainsFieldName = TRUE;
    m_byOpenMode = 0;
    m_lists.clear();
    m_joint.Clear();
    m_widths = {};
}

// ---- the binding ---------------------------------------------------------------------------

void CDBMerge::Clear()
{
    // Objects still pointing to the descriptors let go of them before the lists go.
    UnbindAllObjects();
    EndPrintRange();
    m_store.Clear();
    m_columns.RemoveAll();
}

// Each list holds its own copy of path and table, so these must change together with the record's.
// The current table, the joined-field tables and the column widths keep the names they had. A null
// argument sets an empty name.
void CDBMerge::RetargetSource(LPCTSTR path, LPCTSTR table)
{
    m_store.m_strDatabasePath = path ? path : u"";
    m_store.m_strMergeTable = table ? table : u"";
    for (auto& list : m_store.m_lists) {
        list->m_path = m_store.m_strDatabasePath;
        list->m_table = m_store.m_strMergeTable;
    }
}

// Searches only the last list and compares m_name itself; the first match wins. The returned field
// still belongs to the list and is gone after Clear.
CDBMergeField* CDBMerge::FindListFieldByName(LPCTSTR name) const
{
    if (m_store.m_lists.empty() || !name)
        return nullptr;
    for (CDBMergeField* f : m_store.m_lists.back()->m_fields)
        if (f->m_name == name)
            return f;
    return nullptr;
}

CDBMergeField* CDBMerge::GetFieldAt(int index) const
{
    if (m_store.m_lists.empty() || index < 0)
        return nullptr;
    const auto& fields = m_store.m_lists.back()->m_fields;
    return size_t(index) < fields.size() ? fields[size_t(index)] : nullptr;
}

// Compares names rather than pointers, so a field from another list finds its counterpart in the
// last one. With duplicate names the index is that of the first; -1 means no list, no field or no
// match.
int CDBMerge::GetFieldIndex(const CDBMergeField* field) const
{
    if (m_store.m_lists.empty() || !field)
        return -1;
    const CString name = GetMergeFieldName(field);
    const auto& fields = m_store.m_lists.back()->m_fields;
    for (size_t i = 0; i < fields.size(); ++i)
        if (GetMergeFieldName(fields[i]) == name)
            return int(i);
    return -1;
}

// A binding without field lists writes no database element at all. Loading clears the binding
// before it looks for the element, so a label without one ends up unbound rather than with its
// earlier database.
void CDBMerge::XmlExchange(CLbxFile* file, vx::XmlElement root, BOOL saving)
{
    VxDbBindingRecord& s = m_store;
    if (saving) {
        if (!file || !root || s.m_lists.empty())
            return;
        vx::XmlElement db = file->CreateChildElement(u"database:database", root);
        if (!db)
            return;
        XmlSetAttrEnum(u"type", s.m_bSqlServer ? kTypeSqlServer : kTypeFile, kTypeKeywords, db);
        // Server name and SSPI are written only when the name has been set. A load has no such
        // mark to go by and derives m_bServerNameSet from the name being non-empty.
        if (s.m_bSqlServer && s.m_bServerNameSet) {
            XmlSetAttrString(u"serverName", s.m_strServerName, db);
            XmlSetAttrBool(u"SSPI", s.m_bUseSSPI != FALSE, db);
        }
        XmlSetAttrString(u"databasePath", s.m_strDatabasePath, db);
        XmlSetAttrString(u"mergeTable", s.m_strMergeTable, db);
        // No database document is attached here: the held table type is written as it is.
        XmlSetAttrEnum(u"mergeTableType", s.m_nMergeTableType, kTableTypeKeywords, db);
        XmlSetAttrInt(u"currentRecord", s.m_nCurrentRecord, db);
        XmlSetAttrBool(u"containsFieldName", s.m_bContainsFieldName != FALSE, db);
        for (auto& list : s.m_lists)
            if (vx::XmlElement styles = file->CreateChildElement(u"database:dbMergeFieldStyles", db))
                list->XmlExchange(file, styles, TRUE, db);
        if (vx::XmlElement tables = file->CreateChildElement(u"database:dbTables", db))
            s.m_joint.XmlExchange(file, tables, TRUE, nullptr, db);
        return;
    }
    Clear();
    vx::XmlElement db = XmlGetChildElement(root, u"database:database", 0);
    if (!db)
        return;
    const int type = XmlGetAttrEnum(u"type", db, kTypeKeywords, kTypeFile);
    // An address book is not taken over as a binding: the record stays as Clear left it.
    if (type == kTypeAddressBook)
        return;
    s.m_bSqlServer = type == kTypeSqlServer ? TRUE : FALSE;
    if (s.m_bSqlServer) {
        s.m_strServerName = XmlGetAttrString(u"serverName", db, CString());
        s.m_bServerNameSet = s.m_strServerName.IsEmpty() ? FALSE : TRUE;
    } else {
        s.m_strServerName.Empty();
    }
    s.m_bUseSSPI = XmlGetAttrBool(u"SSPI", db, true) ? TRUE : FALSE;
    s.m_strDatabasePath = XmlGetAttrString(u"databasePath", db, CString());
    // XML holds a single table name, so it serves for the current table too; the archive form
    // stores the two separately.
    s.m_strMergeTable = s.m_strCurrentTable = XmlGetAttrString(u"mergeTable", db, CString());
    s.m_nMergeTableType = XmlGetAttrEnum(u"mergeTableType", db, kTableTypeKeywords, VX_DB_TABLE_NONE);
    s.m_nCurrentRecord = int(XmlGetAttrInt(u"currentRecord", db, 1));
    s.m_bContainsFieldName = XmlGetAttrBool(u"containsFieldName", db, true) ? TRUE : FALSE;
    for (const vx::XmlElement& styles : XmlGetChildElements(db, u"database:dbMergeFieldStyles")) {
        auto list = std::make_unique<CDBMergeList>();
        list->XmlExchange(file, styles, FALSE, db);
        s.m_lists.push_back(std::move(list));
    }
    if (vx::XmlElement tables = XmlGetChildElement(db, u"database:dbTables", 0))
        s.m_joint.XmlExchange(file, tables, FALSE, nullptr, db);
    else
        s.m_joint.Clear();
    // A server binding gets mode 1 whatever the attribute says. A file gets 1 when readonly is
    // true or absent, and 2 only when it is explicitly false.
    s.m_byOpenMode = s.m_bSqlServer ? 1 : (XmlGetAttrBool(u"readonly", db, true) ? 1 : 2);
    s.m_widths.m_strPath = XmlGetAttrString(u"databasePath", db, CString());
    s.m_widths.m_strTable = XmlGetAttrString(u"databaseLinkTable", db, CString());
    s.m_widths.m_widths.clear();
    const CString widths = XmlGetAttrString(u"cellWidths", db, CString());
    int start = 0;
    // Cuts the text at single spaces: "80 120 64" is split at positions 2 and 6 into 80, 120 and
    // 64. The part after the last space is added before the loop ends, so an empty or missing
    // attribute still yields one width of 0, as does a doubled space. Reading stops at
    // kMaxStoredColumnWidths.
    for (;;) {
        const int space = widths.Find(u' ', start);
        const CString part = space < 0 ? widths.Mid(start) : widths.Mid(start, space - start);
        s.m_widths.m_widths.push_back(DecimalPrefix(part));
        if (space < 0 || s.m_widths.m_widths.size() >= kMaxStoredColumnWidths)
            break;
        start = space + 1;
    }
}

// Writes stream version 3 and reads 1 to 3. Version 2 added the joined-field tables, version 3 the
// field-name flag and the widths, each at the end, so an older stream simply stops earlier and the
// rest gets defaults.
void CDBMerge::Serialize(CArchive& ar)
{
    VxDbBindingRecord& s = m_store;
    const bool wide = WideStrings();
    if (ar.IsStoring()) {
        ar << WORD(3) << DWORD(s.m_lists.empty() ? 1 : 0);
        if (!s.m_lists.empty()) {
            PutString(ar, s.m_strDatabasePath);
            PutString(ar, s.m_strCurrentTable);
            PutString(ar, s.m_strMergeTable);
            if (wide)
                ar << DWORD(s.m_nMergeTableType);
            ar << DWORD(s.m_nCurrentRecord) << WORD(s.m_lists.size());
            for (auto& list : s.m_lists)
                list->Serialize(ar);
        }
        s.m_joint.Serialize(ar, nullptr);
        // Without an attached database document there are no grid widths to store.
        ar << DWORD(s.m_bContainsFieldName ? 1 : 0) << DWORD(0);
        return;
    }
    Clear();
    WORD version = 0;
    ar >> version;
    // The binding has already been cleared, so an unknown version leaves it empty, not half old
    // and half new.
    if (version < 1 || version > 3)
        AfxThrowArchiveException(CArchiveException::badIndex, ar.m_strFileName.GetString());
    s.m_nStreamVersion = version;
    DWORD noLists = 0;
    ar >> noLists;
    if (!noLists) {
        s.m_strDatabasePath = GetString(ar);
        s.m_strCurrentTable = GetString(ar);
        s.m_strMergeTable = GetString(ar);
        DWORD type = VX_DB_TABLE_NONE, record = 0;
        // The table type is present only from format version 80; older streams load as
        // VX_DB_TABLE_NONE.
        if (wide)
            ar >> type;
        ar >> record;
        s.m_nMergeTableType = int(type);
        // Version 1 counted records from 0, the later ones from 1: a stored 0 becomes record 1.
        s.m_nCurrentRecord = int(record) + (version == 1 ? 1 : 0);
        WORD lists = 0;
        ar >> lists;
        for (WORD i = 0; i < lists; ++i) {
            auto list = std::make_unique<CDBMergeList>();
            list->Serialize(ar);
            s.m_lists.push_back(std::move(list));
        }
    } else {
        m_store.Clear();
        s.m_nStreamVersion = version;
    }
    if (version >= 2)
        s.m_joint.Serialize(ar, nullptr);
    else
        s.m_joint.Clear();
    if (version >= 3) {
        DWORD contains = 1, widthsFlag = 0;
        ar >> contains >> widthsFlag;
        s.m_bContainsFieldName = contains ? TRUE : FALSE;
        // The number packs two values: the low byte tells whether widths follow, the next byte is
        // the open mode. 0x0201 means widths follow and mode 2. With a low byte of 0 the mode
        // stays 0 from Clear, and no width list may be read.
        if (widthsFlag & 0xFF) {
            s.m_byOpenMode = BYTE(widthsFlag >> 8);
            s.m_widths.Serialize(ar);
        }
    } else {
        s.m_bContainsFieldName = TRUE;
        s.m_widths = {};
    }
}

// The record is built in memory and copied into the stream only when complete. An exception from
// Serialize is passed on, and the stream created before it then has no record in it.
BOOL CDBMerge::WriteLegacyStream(vx::CompoundStorage* storage)
{
    if (!storage)
        return FALSE;
    std::vector<uint8_t>* stream = storage->CreateStream(kLblDatabaseStream);
    if (!stream)
        return FALSE;
    CMemFile file;
    {
        CArchive ar(&file, CArchive::store, 4096);
        try {
            Serialize(ar);
            ar.Close();
        } catch (...) {
            // Abort drops the buffered data, so that the archive's destructor does not try to
            // flush it while the exception is on its way.
            ar.Abort();
            throw;
        }
    }
    const auto length = size_t(file.GetLength());
    // Detach hands the memory over to this function, which must release it with free. The archive
    // is closed and destroyed by now, so the length covers all its bytes.
    BYTE* bytes = file.Detach();
    stream->assign(bytes, bytes + length);
    free(bytes);
    return TRUE;
}

BOOL CDBMerge::ReadLegacyStream(vx::CompoundStorage* storage)
{
    if (!storage)
        return FALSE;
    const std::vector<uint8_t>* stream = storage->OpenStream(kLblDatabaseStream);
    if (!stream)
        return FALSE;
    // An empty stream counts as read and leaves the binding untouched, because the Clear inside
    // Serialize is not reached. A missing stream gives FALSE instead.
    if (stream->empty())
        return TRUE;
    // The memory file wants a writable buffer and the stream is const, so it works on a copy,
    // which must outlive file and archive.
    std::vector<uint8_t> copy(*stream);
    CMemFile file(copy.data(), UINT(copy.size()));
    CArchive ar(&file, CArchive::load, 4096);
    try {
        Serialize(ar);
        ar.Close();
    } catch (...) {
        ar.Abort();
        throw;
    }
    return TRUE;
}

// ---- the merge clipboard format ------------------------------------------------------------

UINT GetMergeClipboardFormat()
{
    // Windows gives the same number to every process that registers this name, so the fields can
    // be pasted into another running editor.
    static const UINT format = RegisterClipboardFormatW(u"VxeMerge");
    return format;
}

std::string WriteMergePayload(const CDBMergeList& list)
{
    CArchiveVersionScope keep;
    SetArchiveVersion(80);
    CMemFile file;
    {
        CArchive ar(&file, CArchive::store);
        // The cast is needed because one Serialize does both directions; its storing half does not
        // change the list.
        const_cast<CDBMergeList&>(list).Serialize(ar);
        // Close flushes the archive's buffer into the file; without it the length taken below
        // could miss the last bytes.
        ar.Close();
    }
    const auto n = size_t(file.GetLength());
    BYTE* p = file.Detach();
    std::string out(reinterpret_cast<const char*>(p), n);
    free(p);
    return out;
}

BOOL ReadMergePayload(const void* data, size_t size, CDBMergeList& list)
{
    // Comes before the checks, so a refused payload also leaves the list empty.
    list.Clear();
    if (!data || size == 0 || size > 0x7FFFFFFF)
        return FALSE;
    CArchiveVersionScope keep;
    SetArchiveVersion(80);
    std::string copy(static_cast<const char*>(data), size);
    CMemFile file(reinterpret_cast<BYTE*>(copy.data()), UINT(size));
    try {
        CArchive ar(&file, CArchive::load);
        list.Serialize(ar);
        // Bytes behind the record are not looked at, as a clipboard block may be larger than what
        // was put into it.
        return TRUE;
    } catch (const CException&) {
        // Fields read before the failure are dropped, so the caller sees either the whole list or
        // none of it.
        list.Clear();
        return FALSE;
    }
}
