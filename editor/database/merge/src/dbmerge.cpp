#include "vx/merge/dbmerge.h"

#include "vx/base/codepage.h"
#include "vx/document/layoutpage.h"
#include "vx/document/vxdoc.h"
#include "vx/document/vxhelpers.h"
#include "vx/document/vxobj.h"
#include "vx/merge/dbdocument.h"

#include <algorithm>
#include <cstdio>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr DWORD kUnboundMask = 0x402FF;

bool FileExists(const CString& path)
{
    struct stat st {};
    return ::stat(vx::ToUtf8(path.View()).c_str(), &st) == 0;
}

bool EndsNoCase(const CString& text, const char16_t* tail)
{
    const CString t(tail);
    return text.GetLength() >= t.GetLength() && text.Right(t.GetLength()).CompareNoCase(t) == 0;
}

} // namespace

BOOL IsFieldTypeAllowed(DWORD mask, long type)
{
    DWORD need = 0;
    switch (type) {
    case 2: case 3: case 4: case 5: case 14: case 16: case 17: case 18: case 19: case 20: case 21: case 131:
    case 139:
        need = 0x4006E;
        break;
    case 6: case 7: case 8: case 11: case 129: case 130: case 133: case 134: case 135: case 200: case 202:
        need = 0x402FF;
        break;
    case 201: case 203:
        need = 0x40AFF;
        break;
    case 128: case 205:
        need = 0x400;
        break;
    default:
        return TRUE;
    }
    return (mask & need) == need ? TRUE : FALSE;
}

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
    if (dot >= 0)
        base = base.Left(dot);
    for (int n = 1;; ++n) {
        CString candidate;
        candidate.Format(u"%s%s%d.csv", folder.GetString(), base.GetString(), n);
        if (!FileExists(candidate))
            return candidate;
    }
}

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

IVxDatabaseDocument* CDBMerge::GetDatabaseDocument() const { return vx::AsDatabaseDocument(m_dbDoc); }

BOOL CDBMerge::IsTableOpen() const
{
    if (IVxDatabaseDocument* doc = GetDatabaseDocument())
        return doc->IsTableOpen();
    return m_tableOpen;
}

int CDBMerge::GetRecordCount() const
{
    if (IVxDatabaseDocument* doc = GetDatabaseDocument())
        return doc->IsTableOpen() ? std::max(0L, doc->GetDBCtl()->GetRecordCount()) : 0;
    return m_recordCount;
}

int CDBMerge::GetCurrentPosition() const
{
    if (IVxDatabaseDocument* doc = GetDatabaseDocument()) {
        if (!doc->IsTableOpen())
            return -1;
        CDBCtl* ctl = doc->GetDBCtl();
        const long p = m_workRange ? ctl->GetAbsolutePositionWork() : ctl->GetAbsolutePosition();
        return p > 0 ? int(p) : -1;
    }
    return GetCurrentRecord() + 1;
}

int CDBMerge::GetCurrentRecord() const
{
    if (GetDatabaseDocument()) {
        const int p = GetCurrentPosition();
        return p > 0 ? p - 1 : -1;
    }
    return m_inRange ? m_rangeRecord : m_currentRecord;
}

CString CDBMerge::FormatRecordPosition() const
{
    CString text;
    text.Format(u"%d/%d", std::max(0, GetCurrentPosition()), GetRecordCount());
    return text;
}

CDBMergeList* CDBMerge::FindCurrentMergeList() const
{
    if (m_store.m_strMergeTable.IsEmpty())
        return nullptr;
    for (const auto& list : m_store.m_lists)
        if (list->m_table == m_store.m_strMergeTable)
            return list.get();
    return nullptr;
}

CDBMergeField* CDBMerge::AddMergeField(const CDBMergeField* field)
{
    CDBMergeList* list = FindCurrentMergeList();
    if (!field || !m_dbDoc || !list)
        return nullptr;
    for (CDBMergeField* f : list->m_fields) {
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
    if (field->Release())
        RemoveUnusedFields();
    return TRUE;
}

void CDBMerge::RemoveUnusedFields()
{
    for (auto& list : m_store.m_lists) {
        auto& fields = list->m_fields;
        for (auto it = fields.begin(); it != fields.end();) {
            if ((*it)->m_useCount <= 0) {
                delete *it;
                it = fields.erase(it);
            } else {
                ++it;
            }
        }
    }
}

long CDBMerge::GetMergeFieldType(const CDBMergeField* field) const
{
    IVxDatabaseDocument* doc = GetDatabaseDocument();
    if (!doc || !field)
        return 0;
    if (field->m_joined)
        return 202;
    return doc->GetDBCtl()->GetFieldTypeByName(field->m_fieldName);
}

BOOL CDBMerge::BindObjectToField(CVxObj* obj, CDBMergeField* field)
{
    if (!obj)
        return FALSE;
    const DWORD mask = DWORD(obj->QueryState(14));
    CDBMergeField* previous = obj->m_mergeField;
    if (field) {
        if (!IsFieldTypeAllowed(mask, GetMergeFieldType(field)))
            return FALSE;
        CDBMergeField* own = AddMergeField(field);
        // The object lets its old descriptor go only after it holds the new one, which may be
        // the same.
        if (own)
            obj->SetMergeField(own, mask);
        else
            obj->SetMergeField(nullptr, kUnboundMask);
        if (previous)
            ReleaseMergeField(previous);
        return TRUE;
    }
    obj->SetMergeField(nullptr, kUnboundMask);
    if (previous)
        ReleaseMergeField(previous);
    return TRUE;
}

BOOL CDBMerge::ApplyMergeList(const CDBMergeList& list, CDocument* document)
{
    IVxDatabaseDocument* doc = vx::AsDatabaseDocument(document);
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
    SetDBDoc(document);
    m_store.m_strCurrentTable = doc->GetTableName();
    return TRUE;
}

BOOL CDBMerge::ReopenDatabase(LPCTSTR path, BOOL goToRecord)
{
    if (!path && m_store.m_lists.empty())
        return FALSE;
    if (path) {
        m_store.m_strDatabasePath = path;
        for (auto& table : m_store.m_joint.m_tables)
            table.m_strPath = path;
    }
    IVxDatabaseDocument* doc = GetDatabaseDocument();
    if (!doc)
        return FALSE;
    doc->SetFirstRowHoldsNames(m_store.m_bContainsFieldName);
    const CString file = m_store.m_strDatabasePath;
    if (file.Find(u'.') < 0)
        return FALSE;
    // A vanished or unreadable database leaves the binding as it was, unopened.
    if (!doc->OpenDatabaseForBinding(file, TRUE))
        return FALSE;
    // A binding of the first record version kept its joined fields in the Access file itself.
    if (m_store.m_nStreamVersion == 1 && EndsNoCase(file, u"mdb"))
        doc->GetDBCtl()->LoadJointTables(m_store.m_joint, file);
    doc->SetTableName(m_store.m_strMergeTable);
    m_store.m_strCurrentTable = m_store.m_strMergeTable;
    auto giveUp = [&] {
        doc->GetDBCtl()->CloseConnection();
        CDocument* owned = m_dbDoc;
        SetDBDoc(nullptr);
        delete owned;
        Clear();
        return FALSE;
    };
    if (m_store.m_strMergeTable != u"XMLfile") {
        int kind = m_store.m_nMergeTableType;
        if (kind == VX_DB_TABLE_NONE)
            kind = doc->GetTableKind(m_store.m_strMergeTable);
        if (kind == VX_DB_TABLE_TABLE)
            doc->SetTableMode((EndsNoCase(file, u"xls") || EndsNoCase(file, u"xlsx")) &&
                                      !EndsNoCase(m_store.m_strMergeTable, u"$")
                                  ? 2
                                  : 0);
        else if (kind == VX_DB_TABLE_QUERY)
            doc->SetTableMode(1);
        else
            return giveUp();
    }
    if (goToRecord) {
        if (!doc->OpenCurrentTable())
            return giveUp();
        CDBCtl* ctl = doc->GetDBCtl();
        if (ctl->GetRecordCount() < m_store.m_nCurrentRecord)
            m_store.m_nCurrentRecord = 1;
        ctl->MoveTo(m_store.m_nCurrentRecord);
    }
    return TRUE;
}

CString CDBMerge::FieldValueText(const CString& name, int format) const
{
    IVxDatabaseDocument* doc = GetDatabaseDocument();
    if (!doc || !doc->IsTableOpen())
        return CString();
    CDBCtl* ctl = doc->GetDBCtl();
    const BOOL work = m_workRange && ctl->HasWorkRecordset();
    if (work ? (ctl->IsBOFWork() || ctl->IsEOFWork()) : (ctl->IsBOF() || ctl->IsEOF()))
        return CString();
    vx::data::Variant value;
    if (!ctl->GetFieldValueByName(name, value, work))
        return CString();
    return ctl->FormatFieldValue(value, format);
}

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

CString CDBMerge::ExpandJoinedLine(const CString& line, int format, BOOL removeEmpty) const
{
    const std::u16string_view l = line.View();
    std::u16string out;
    bool lastEmpty = true;
    bool first = true;
    size_t at = 0;
    auto literal = [&](std::u16string_view text) {
        if (removeEmpty && lastEmpty && !first) {
            const size_t keep = text.find_first_not_of(u' ');
            text = keep == std::u16string_view::npos ? std::u16string_view() : text.substr(keep);
        }
        out += text;
        first = false;
    };
    while (true) {
        const size_t open = l.find(u'[', at);
        if (open == std::u16string_view::npos)
            break;
        if (open + 1 < l.size() && l[open + 1] == u'[') {
            literal(l.substr(at, open - at));
            out += u'[';
            at = open + 2;
            continue;
        }
        const size_t close = l.find(u']', open + 1);
        if (close == std::u16string_view::npos)
            return line;
        literal(l.substr(at, open - at));
        const CString value = FieldValueText(CString(std::u16string(l.substr(open + 1, close - open - 1))), format);
        out += value.View();
        lastEmpty = value.IsEmpty();
        at = close + 1;
    }
    if (first && at == 0)
        return line;
    literal(l.substr(at));
    return CString(out);
}

CString CDBMerge::GetJoinedFieldText(const CDBMergeField* field, int format) const
{
    IVxDatabaseDocument* doc = GetDatabaseDocument();
    if (!field || !doc || !doc->IsTableOpen())
        return CString();
    CString name;
    field->GetName(name);
    const CDBJointFld* definition = FindJointDefinition(name);
    if (!definition || definition->m_strFieldName.IsEmpty())
        return CString();
    const std::u16string_view text = definition->m_strFieldName.View();
    std::vector<std::u16string> lines;
    for (size_t at = 0;;) {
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
        const bool references = l.find(u'[') != std::u16string::npos && l.find(u']', 1) != std::u16string::npos;
        if (references) {
            line = ExpandJoinedLine(line, format, definition->m_bRemoveEmptyLine);
            CString blank = line;
            blank.Trim(u' ');
            if (definition->m_bRemoveEmptyLine && blank.IsEmpty())
                continue;
        }
        if (any)
            out += u"\r\n";
        out += line.View();
        any = true;
    }
    return CString(out);
}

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

BOOL CDBMerge::ExportRecords(LPCTSTR path, const std::vector<CDBMergeField*>* fields, BOOL withJoined,
                             BOOL unicode)
{
    IVxDatabaseDocument* doc = GetDatabaseDocument();
    if (!doc || !path || !doc->IsTableOpen())
        return FALSE;
    CDBCtl* ctl = doc->GetDBCtl();
    if (!ctl->OpenWorkRecordset(TRUE))
        return FALSE;
    const bool wasRange = m_workRange;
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
        if (r + 1 < records)
            text += u"\r\n";
        ctl->MoveNextWork();
    }
    ctl->CloseWorkRecordset();
    m_workRange = wasRange;
    std::string bytes;
    if (unicode) {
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
    if (std::fclose(f) != 0 || !written || std::rename(temp.c_str(), target.c_str()) != 0) {
        std::remove(temp.c_str());
        return FALSE;
    }
    return TRUE;
}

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
                obj->SetMergeField(nullptr, kUnboundMask);
        }
    }
}

BOOL CDBMerge::BindObject(CVxObj* obj, CDBMergeField* field)
{
    if (!obj)
        return FALSE;
    if (field)
        obj->SetMergeField(field, DWORD(obj->QueryState(14)));
    else
        obj->SetMergeField(nullptr, 0x402FF);
    return TRUE;
}

CString CDBMerge::GetColumnName(int index) const
{
    if (index < 0 || index >= m_columns.GetSize())
        return CString();
    return m_columns[index];
}

void CDBMerge::GetFieldText(CString& out, const CDBMergeField* field, int format, int trim) const
{
    out.Empty();
    if (!field)
        return;
    IVxDatabaseDocument* doc = GetDatabaseDocument();
    if (!doc) {
        out = field->m_value;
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
}

int CDBMerge::GetCheckedCount() const
{
    return int(RangeRecords(0, 0, 0).size());
}

// With a database document the records are 0-based positions of its table.

std::vector<int> CDBMerge::RangeRecords(int kind, int from, int to) const
{
    std::vector<int> out;
    const int count = GetRecordCount();
    const int current = GetDatabaseDocument() ? GetCurrentRecord() : m_currentRecord;
    if (kind == 0) {
        for (int r : m_checked)
            if (r >= 0 && r < count && std::find(out.begin(), out.end(), r) == out.end())
                out.push_back(r);
        std::sort(out.begin(), out.end());
        return out;
    }
    if (kind == 1) {
        if (from < 0 || to < 0 || from >= count)
            return out;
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

BOOL CDBMerge::BeginPrintRange(int kind, int from, int to)
{
    m_range = RangeRecords(kind, from, to);
    m_rangeAt = 0;
    // Nothing to print (no ticked record, a span past the table): no range, answer 0.
    m_inRange = !m_range.empty();
    if (!m_inRange)
        return FALSE;
    if (IVxDatabaseDocument* doc = GetDatabaseDocument()) {
        CDBCtl* ctl = doc->GetDBCtl();
        // The range walks a read-only working copy: the table recordset the grid shows stays put.
        if (!doc->IsTableOpen() || !ctl->OpenWorkRecordset(TRUE)) {
            m_range.clear();
            m_inRange = false;
            return FALSE;
        }
        m_workRange = true;
        ctl->MoveToWork(m_range[0] + 1);
    }
    return TRUE;
}

BOOL CDBMerge::MoveToRangeStart()
{
    if (!m_inRange)
        return FALSE;
    m_rangeAt = 0;
    m_rangeRecord = m_range[0];
    if (IVxDatabaseDocument* doc = GetDatabaseDocument(); doc && m_workRange)
        return doc->GetDBCtl()->MoveToWork(m_rangeRecord + 1);
    return TRUE;
}

BOOL CDBMerge::MoveNextInRange()
{
    if (!m_inRange || m_rangeAt + 1 >= m_range.size())
        return FALSE;
    m_rangeRecord = m_range[++m_rangeAt];
    if (IVxDatabaseDocument* doc = GetDatabaseDocument(); doc && m_workRange)
        return doc->GetDBCtl()->MoveToWork(m_rangeRecord + 1);
    return TRUE;
}

void CDBMerge::EndPrintRange()
{
    if (IVxDatabaseDocument* doc = GetDatabaseDocument(); doc && m_workRange)
        doc->GetDBCtl()->CloseWorkRecordset();
    m_workRange = false;
    m_range.clear();
    m_inRange = false;
}

BOOL CDBMerge::OpenDatabase(LPCTSTR path, DWORD)
{
    m_openCalls.push_back({CString(path ? path : u""), 0, CString(), FALSE});
    if (m_openResult)
        m_store.m_strDatabasePath = path ? path : u"";
    return m_openResult;
}

BOOL CDBMergeEx::OpenDatabase(LPCTSTR path, DWORD, int sourceKind, LPCTSTR serverName, LPCTSTR, LPCTSTR,
                              BOOL integratedSecurity)
{
    m_openCalls.push_back({CString(path ? path : u""), sourceKind, CString(serverName ? serverName : u""),
                           integratedSecurity});
    if (m_openResult)
        m_store.m_strDatabasePath = path ? path : u"";
    return m_openResult;
}

namespace {
// The database window knows where the label list lives; it sits above this module.
LabelListPathSource g_labelListPath = nullptr;
} // namespace

CString GetLabelListFilePath() { return g_labelListPath ? g_labelListPath() : CString(); }

void SetLabelListPathSource(LabelListPathSource source) { g_labelListPath = source; }

CView* GetFrameDBView(CFrameWnd*) { return nullptr; }
