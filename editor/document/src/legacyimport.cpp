/*
 * Imports labels of the old binary format into a document's active page. The file header leads to
 * a chain of records; a matching label record sets the page's colours, size and margins, and the
 * object records behind its header are read recursively. Each object kind is decoded by a reader
 * registered beforehand in the tables here, and kinds without one are skipped by their length.
 * Sizes read from the file are checked against the bytes left before they are used.
 */
#include "vx/document/legacyimport.h"

#include "vx/base/file.h"
#include "vx/base/fsutil.h"
#include "vx/document/layoutpage.h"
#include "vx/document/vxdoc.h"
#include "vx/document/vxhelpers.h"
#include "vx/objects/grpobj.h"
#include "vx/document/vxobj.h"
#include "vx/textobj/arttext.h"

#include <fstream>
#include <iterator>

namespace {

// When set, this reader takes the place of both tables below, except for kind 10, which goes
// elsewhere.
LegacyObjectReader g_reader = nullptr;

// The kinds' modules fill these from their static initialisers: plain arrays, so they are
// ready before any of those runs.
constexpr int kLegacyKinds = 13;
LegacyKindReader g_kindReaders[kLegacyKinds] = {};
LegacyListReader g_listReaders[kLegacyKinds] = {};

// Legacy files are small; a bigger one is not read whole.
constexpr size_t kMaxLegacyFile = size_t(64) << 20;

// The bytes are widened to DWORD before shifting, since a top byte of 0x80 or more shifted by 24
// would not fit a signed int.
DWORD Le32(const BYTE* p) { return DWORD(p[0]) | (DWORD(p[1]) << 8) | (DWORD(p[2]) << 16) | (DWORD(p[3]) << 24); }
WORD Le16(const BYTE* p) { return WORD(p[0] | (p[1] << 8)); }

// The header grew with the format: 82 bytes before version 32, 94 before 49 and 122 from then on.
size_t RecordHeaderLength(int version) { return version < 32 ? 82 : version < 49 ? 94 : 122; }

// Brings the three header sizes to one 122-byte form, so that the fields, and the object readers
// that get the header, can use fixed offsets for every version.
bool ReadRecordHeader(const std::vector<BYTE>& file, size_t pos, int version, DWORD resolution,
                      LegacyRecordHeader& out)
{
    const size_t n = RecordHeaderLength(version);
    // The position is tested first because the unsigned subtraction would wrap if it lay past the
    // end.
    if (pos > file.size() || file.size() - pos < n)
        return false;
    out.raw.assign(122, 0);
    std::copy(file.begin() + std::ptrdiff_t(pos), file.begin() + std::ptrdiff_t(pos + n), out.raw.begin());
    // These ranges are zeroed even where an older header had bytes there: a 94-byte header has
    // copied 86 to 93 from the file.
    if (version < 49) {
        std::fill(out.raw.begin() + 74, out.raw.begin() + 78, 0);
        std::fill(out.raw.begin() + 86, out.raw.begin() + 106, 0);
    }
    // Before version 32 the colours are not taken from the file: the paper becomes 0x00FFFFFF,
    // white, and the ink 0, black.
    if (version < 32) {
        const BYTE white[4] = {0xFF, 0xFF, 0xFF, 0};
        std::copy(white, white + 4, out.raw.begin() + 78);
        std::fill(out.raw.begin() + 82, out.raw.begin() + 86, 0);
    }
    // The file's resolution is put into the raw header low byte first, so 360 is stored as 68 01
    // 00 00 in hex.
    for (int i = 0; i < 4; ++i)
        out.raw[size_t(106 + i)] = BYTE(resolution >> (8 * i));
    const BYTE* r = out.raw.data();
    out.length = Le32(r);
    out.kind = Le16(r + 4);
    out.id = Le16(r + 6);
    out.labelLength = Le32(r + 58);
    out.labelWidth = Le32(r + 62);
    out.verticalMargin = Le32(r + 66);
    out.horizontalMargin = Le32(r + 70);
    out.paperColor = Le32(r + 78);
    out.inkColor = Le32(r + 82);
    out.resolution = resolution;
    return true;
}

// Converts file dots to units of 720 for each resolution's worth: 150 at 300 gives 360. The value
// is taken as signed, and the 64-bit product can't overflow. The resolution must not be 0, which
// ReadLegacyFile checks.
int Dots(DWORD value, DWORD resolution)
{
    return int((long long)int(value) * 720 / (long long)resolution);
}

} // namespace

void SetLegacyObjectReader(LegacyObjectReader reader) { g_reader = reader; }

// A kind outside 0 to 12 is ignored, and registering again replaces the earlier reader.
void SetLegacyKindReader(int kind, LegacyKindReader reader)
{
    if (kind >= 0 && kind < kLegacyKinds)
        g_kindReaders[kind] = reader;
}

void SetLegacyListReader(int kind, LegacyListReader reader)
{
    if (kind >= 0 && kind < kLegacyKinds)
        g_listReaders[kind] = reader;
}

bool ReadLegacyHeader(const BYTE* bytes, size_t size, LegacyFileHeader& out)
{
    // The size is tested before the mark is read, so short input is refused without touching bytes
    // past its end.
    if (!bytes || size < LEGACY_FILE_HEADER || Le16(bytes + 4) != LEGACY_MARK)
        return false;
    out.firstRecord = Le32(bytes);
    out.version = Le16(bytes + 6);
    out.recordCount = Le16(bytes + 58);
    out.layoutId = Le16(bytes + 60);
    out.databaseFlag = Le16(bytes + 62);
    out.resolution = Le32(bytes + 66);
    // The fields are already filled when a too new version is refused, so out means something only
    // after true.
    return out.version <= LEGACY_MAX_VERSION;
}

bool IsLegacyFile(const BYTE* bytes, size_t size)
{
    LegacyFileHeader h;
    return ReadLegacyHeader(bytes, size, h);
}

bool IsLegacyFile(const char16_t* path)
{
    if (!path)
        return false;
    std::ifstream in(vx::NativePath(path), std::ios::binary);
    BYTE head[LEGACY_FILE_HEADER];
    if (!in.read(reinterpret_cast<char*>(head), sizeof head))
        return false;
    return IsLegacyFile(head, sizeof head);
}

// Reads a chain of records and returns the bytes it covered, or 0 when the chain is broken or
// empty. Objects read before a break stay in the list. The depth limit keeps nested groups from
// exhausting the stack.
size_t ReadLegacyObjects(const std::vector<BYTE>& file, size_t start, size_t count, CVxObjList& list,
                         int version, const LegacyRecordHeader& layout, CVxDoc* doc, int depth)
{
    if (depth > LEGACY_MAX_NESTING || start > file.size() || count > file.size() - start)
        return 0;
    const size_t end = start + count;
    size_t pos = start;
    while (pos < end) {
        // A record starts with 10 bytes: the length at 0, the kind at 4 and the flags at 8. Its
        // data follows.
        if (end - pos < 10)
            return 0;
        const DWORD length = Le32(&file[pos]);
        int kind = Le16(&file[pos + 4]);
        const WORD flags = Le16(&file[pos + 8]);
        // A record must at least hold its header, or the chain would never advance.
        if (length < 10 || length > end - pos)
            return 0;
        // Up to version 16, kind 9 is treated as kind 12, so the change must come before a reader
        // is chosen.
        if (version <= 16 && kind == 9)
            kind = 12;
        CVxObj* obj = nullptr;
        // Art text groups add their objects to the list themselves.
        if (kind == 10)
            ReadLegacyArtGroup(&file[pos], length, version, doc, list);
        else if (kind < kLegacyKinds) {
            size_t consumed = 0;
            const BYTE* data = &file[pos + 10];
            if (g_reader)
                obj = g_reader(kind, data, length - 10, version, layout, &consumed);
            else if (g_listReaders[kind])
                g_listReaders[kind](data, length - 10, version, layout, doc, list);
            else if (g_kindReaders[kind])
                obj = g_kindReaders[kind](data, length - 10, version, layout, &consumed);
            // The object must have used up its record: a length of 50 needs 40 bytes consumed.
            // Otherwise the object is dropped, but the chain goes on at the next record.
            if (obj && consumed + 10 != length) {
                obj->Delete();
                obj = nullptr;
            }
        }
        if (obj) {
            list.AddTail(obj);
            if (doc)
                obj->SetDocument(doc);
        }
        size_t next = pos + length;
        // Flag 4 says that members follow the record: a 4-byte size, then their own chain of
        // records.
        if (flags & 4) {
            if (end - next < 4)
                return 0;
            const size_t child = Le32(&file[next]);
            CVxObjList members;
            // If no group was made, the members are still read into this temporary list, because
            // their length is needed to find the next record. They are deleted below.
            CVxObjList* target = &members;
            auto* group = dynamic_cast<CGrpObj*>(obj);
            if (group)
                target = &group->m_objects;
            const size_t used = ReadLegacyObjects(file, next + 4, child, *target, version, layout, doc, depth + 1);
            // Members find their group through this when they are edited or ungrouped.
            if (group)
                for (POSITION p = group->m_objects.GetHeadPosition(); p;)
                    group->m_objects.GetNextObj(p)->m_parentGroup = group;
            for (POSITION p = members.GetHeadPosition(); p;)
                members.GetNextObj(p)->Delete();
            // An empty member block also returns 0, so 0 counts as a failure only when the block
            // had bytes.
            if (used == 0 && child != 0)
                return 0;
            // The object is recalculated after its members are in place.
            if (obj)
                obj->QueryState(VxQuery::Recalc, 0, nullptr);
            next += used + 4;
        }
        pos = next;
        // Flag 2 says that another record follows; without it the chain ends even if bytes remain.
        if (!(flags & 2))
            break;
    }
    return pos - start;
}

// Returns 1 on success, 0 when the header isn't a legacy one and -1 when the file can't be
// imported. The document is not emptied here; ImportLegacyFile does that first.
int ReadLegacyFile(CVxDoc& doc, const std::vector<BYTE>& file)
{
    LegacyFileHeader h;
    if (!ReadLegacyHeader(file.data(), file.size(), h))
        return 0;
    // Every length is scaled by the resolution.
    if (h.resolution == 0 || h.resolution > 100000)
        return -1;
    CLayoutPage* page = doc.GetActivePage();
    size_t pos = h.firstRecord;
    for (int i = 0; i < h.recordCount && pos < file.size(); ++i) {
        LegacyRecordHeader rec;
        if (!ReadRecordHeader(file, pos, h.version, h.resolution, rec) || rec.length == 0)
            break;
        const size_t headerLength = RecordHeaderLength(h.version);
        if (rec.length < headerLength)
            break; // too short to advance past its own header
        const size_t recordStart = pos;
        if (rec.length > file.size() - pos)
            break;
        pos += rec.length;
        // Kind 1 is the label record, and with the database flag its id must match the layout id
        // too. The position has already moved on, so skipping here is enough.
        if (rec.kind != 1 || (h.databaseFlag && rec.id != h.layoutId))
            continue;
        page->m_background.m_logBrush.lbStyle = 1;
        page->m_background.m_logBrush.lbColor = rec.inkColor;
        page->m_background.m_backColor = rec.paperColor;
        if (rec.length > headerLength)
            ReadLegacyObjects(file, recordStart + headerLength, rec.length - headerLength, page->m_objects, h.version,
                              rec, &doc);
        CLayoutSheet& sheet = page->m_sheet;
        sheet.m_width = Dots(rec.labelWidth, h.resolution);
        sheet.m_height = Dots(rec.labelLength, h.resolution);
        sheet.m_orientation = 0;
        sheet.m_format = 0;
        sheet.m_split = 1;
        // A stored length of 0 marks a label with automatic length.
        sheet.m_autoLength = rec.labelLength == 0 ? TRUE : FALSE;
        const int v = Dots(rec.verticalMargin, h.resolution);
        const int hm = Dots(rec.horizontalMargin, h.resolution);
        // This medium keeps its margins, and the objects move by the difference: a left margin of
        // 30 against 20 in the file shifts them by 10. That is why the objects are read before
        // this point.
        if (sheet.IsMediaKind10())
            doc.MoveAllObjects(sheet.m_margins.left - hm, sheet.m_margins.top - v, FALSE);
        else
            sheet.m_margins = {hm, v, hm, v};
        sheet.SetMonochromeColors(rec.paperColor, rec.inkColor, FALSE);
    }
    // The database block's reader belongs to the merge binding, which has none yet.
    if (h.databaseFlag && pos < file.size())
        return -1;
    doc.SetModifiedFlag(TRUE);
    doc.m_pathFlags = 1;
    return 1;
}

// The header and size are checked and the whole file is read before the contents are deleted, so
// failures up to there leave the document as it was.
int ImportLegacyFile(CVxDoc& doc, const char16_t* path)
{
    if (!path)
        return 0;
    std::ifstream in(vx::NativePath(path), std::ios::binary);
    if (!in)
        return 0;
    BYTE head[LEGACY_FILE_HEADER];
    if (!in.read(reinterpret_cast<char*>(head), sizeof head) || !IsLegacyFile(head, sizeof head))
        return 0;
    in.seekg(0, std::ios::end);
    const auto size = std::streamoff(in.tellg());
    if (size < 0 || size_t(size) > kMaxLegacyFile)
        return -1;
    in.seekg(0);
    std::vector<BYTE> bytes(static_cast<size_t>(size));
    if (!in.read(reinterpret_cast<char*>(bytes.data()), size))
        return -1;
    doc.DeleteContents();
    const int result = ReadLegacyFile(doc, bytes);
    if (result > 0)
        doc.SetTitle(GetFileTitlePart(path).GetString());
    return result;
}
