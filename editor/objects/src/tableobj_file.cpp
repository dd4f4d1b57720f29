// The table in lbx XML, in the lbl archive and as the tdx sections of its cells.
#include "vx/objects/tableobj.h"

#include "vx/document/lblfile.h"
#include "vx/document/lbxcodec.h"
#include "vx/document/lbxdocument.h"
#include "vx/document/lbxfile.h"
#include "vx/document/tdxexport.h"
#include "vx/object/archive.h"
#include "vx/textobj/textobj.h"

#include <algorithm>
#include <vector>

namespace {

// Position in this list is the style number, in the order of the Windows BS_ constants: SOLID is
// 0, NULL is 1, MONOPATTERN is 9. Both cell readers limit the style to 0 to 9, so a keyword added
// or moved here must go along with those limits.
constexpr const char16_t* kBrushKeywords =
    u"SOLID,NULL,HATCHED,PATTERN,INDEXED,DIBPATTERN,DIBPATTERNPT,PATTERN8X8,DIBPATTERN8X8,MONOPATTERN";
// Written by CTableObj::Serialize and compared on reading: from 100 on the record holds a keepSize
// word, from 110 on each cell holds three brush values. A new field needs a higher number and a
// matching branch in the reader.
constexpr WORD kTableVersion = 110;
// Tables in cells nest no deeper than this in a file: a deeper one is damaged.
constexpr int kMaxNesting = 64;
// Grid entries beyond this cannot come from a label (a hundred lines of ten inches).
constexpr int kMaxGridEntry = 100 * 7200 * 10;

// Both depth counters are 0 outside a read. They grow by one for each table whose cells are being
// read, so the outermost table sees 0 and the table at depth 64 is refused.
thread_local int g_xmlDepth = 0;
thread_local int g_archiveDepth = 0;
// The table whose record is being read: its cells read by its own version, so that a table in
// one of its cells cannot change what the later cells read.
thread_local CTableObj* g_readingTable = nullptr;

// Entered by CTableObj::Serialize while it reads its cells. The destructor puts the outer table
// back and lowers the depth, also when an exception leaves the cell loop, so a failed inner table
// does not disturb later reads on the thread.
struct ReadingTableScope {
    CTableObj* saved;
    explicit ReadingTableScope(CTableObj* t) : saved(g_readingTable)
    {
        g_readingTable = t;
        ++g_archiveDepth;
    }
    ~ReadingTableScope()
    {
        g_readingTable = saved;
        --g_archiveDepth;
    }
};

// An object read in place; a back reference would give one object two owners, so only the null
// reference and new objects are taken.
CObject* ReadOwnedObject(CArchive& ar, const CRuntimeClass* cls)
{
    UINT schema = 0;
    DWORD tag = 0;
    CRuntimeClass* found = ar.ReadClass(cls, &schema, &tag);
    // No class with tag 0 is the null reference, which stands for an empty cell. No class with
    // another tag refers to an object read earlier and ends the read.
    if (!found) {
        if (tag == 0)
            return nullptr;
        AfxThrowArchiveException(CArchiveException::badIndex, ar.m_strFileName.GetString());
    }
    CObject* ob = found->CreateObject();
    if (!ob)
        AfxThrowArchiveException(CArchiveException::badClass, ar.m_strFileName.GetString());
    try {
        // The object goes into the archive's map before its content is read, as MFC does itself.
        // Objects nested in it then get later index numbers, the same ones the writer gave them.
        ar.MapObject(ob);
        ar.SetObjectSchema(schema);
        ob->Serialize(ar);
    } catch (...) {
        // The caller has no pointer to the half-read object yet, so it is deleted here before the
        // exception travels on.
        delete ob;
        throw;
    }
    return ob;
}

// Afterwards the grid has count + 1 entries, starts at 0 and never decreases, which the layout
// code relies on. With count 2, the entries 5, 300, 200 become 0, 300, 300: the first is reset and
// the last is raised to the one before it. Callers pass a count of at least 1, as it is used as a
// divisor.
void SanitizeGrid(CTableGrid& g, int count, int extent)
{
    bool ok = g.GetSize() == count + 1;
    if (ok) {
        g[0] = 0;
        for (int i = 1; i <= count; ++i)
            g[i] = std::clamp(g[i], g[i - 1], kMaxGridEntry);
        return;
    }
    // A grid that does not fit the counts is shared out evenly over the rectangle.
    g.SetSize(count + 1);
    // The last line lands on extent - 1, the last unit inside the rectangle. With count 4 and
    // extent 101 the entries are 0, 25, 50, 75, 100.
    for (int i = 0; i <= count; ++i)
        g[i] = MulDiv(i, std::max(extent - 1, 0), count);
}

} // namespace

// ---- lbx ------------------------------------------------------------------------------------

void CTableGrid::XmlExchange(CLbxFile*, vx::XmlElement element, LPCTSTR attribute, BOOL saving)
{
    if (saving) {
        CString text;
        for (INT_PTR i = 0; i < GetSize(); ++i) {
            if (i)
                text += u" ";
            text += XmlFormatLength(GetAt(i));
        }
        // An empty grid leaves the attribute out; on reading, that gives an empty grid again,
        // which SanitizeGrid then fills evenly.
        if (!text.IsEmpty())
            XmlSetAttrString(attribute, text, element);
        return;
    }
    RemoveAll();
    const CString text = XmlGetAttrString(attribute, element, CString());
    int start = 0;
    // A hundred lines and the first one at most; the rest of a longer list is not the grid's.
    while (start < text.GetLength() && GetSize() <= 101) {
        int end = text.Find(u' ', start);
        if (end < 0)
            end = text.GetLength();
        // Nothing is added for an empty piece, so two blanks in a row do not produce a line of
        // their own.
        if (end > start)
            Add(XmlParseLength(text.Mid(start, end - start)));
        start = end + 1;
    }
}

// The parent differs by direction: when saving it is the table:cells element and the cell creates
// its own child in it, when reading it is the table:cell element itself.
void CTableCell::XmlExchange(CLbxFile* file, vx::XmlElement parent, BOOL saving)
{
    if (saving) {
        vx::XmlElement e = file->CreateChildElement(u"table:cell", parent);
        if (!e)
            return;
        XmlSetAttrInt(u"addressX", m_column, e);
        XmlSetAttrInt(u"addressY", m_row, e);
        XmlSetAttrInt(u"spanX", m_spanX, e);
        XmlSetAttrInt(u"spanY", m_spanY, e);
        XmlSetAttrColor(u"backColor", m_backColor, e);
        if (m_object) {
            const CString name = LbxElementNameForObject(m_object);
            const CString uri = LbxNamespaceForObject(m_object);
            // An object without a known element name or namespace is left out, and the cell is
            // then written like an empty one.
            if (!name.IsEmpty() && !uri.IsEmpty())
                if (vx::XmlElement o = file->CreateChildElement(name, e, uri))
                    m_object->XmlExchange(file, o, TRUE);
        }
        // The brush has to follow the object, because the reader takes the first child element for
        // the object and finds the brush by name.
        vx::XmlElement brush = file->CreateChildElement(u"vx:brush", e);
        XmlSetAttrEnum(u"style", int(m_brushStyle), kBrushKeywords, brush);
        XmlSetAttrColor(u"color", m_brushColor, brush);
        XmlSetAttrInt(u"id", m_patternId, brush);
        return;
    }
    // The address is taken as it stands and only the spans are limited here. FinishRead hands the
    // whole list to NormalizeCellList once all cells are there.
    m_column = int(XmlGetAttrInt(u"addressX", parent, 1));
    m_row = int(XmlGetAttrInt(u"addressY", parent, 1));
    m_spanX = std::clamp(int(XmlGetAttrInt(u"spanX", parent, 1)), 1, 100);
    m_spanY = std::clamp(int(XmlGetAttrInt(u"spanY", parent, 1)), 1, 100);
    m_backColor = XmlGetAttrColor(u"backColor", parent, 0xFFFFFF);
    // Text and other nodes ahead of the first element are passed over.
    vx::XmlNode first = parent.FirstChild();
    while (first && !first.AsElement())
        first = first.NextSibling();
    if (first)
        if (CVxObj* obj = LbxCreateObjectForElement(first)) {
            obj->XmlExchange(file, first.AsElement(), FALSE);
            AttachObject(obj);
        }
    const vx::XmlElement brush = XmlGetChildElement(parent, u"vx:brush", 0);
    // A missing style falls back to 1, the NULL entry of the keyword list.
    m_brushStyle = UINT(std::clamp(XmlGetAttrEnum(u"style", brush, kBrushKeywords, 1), 0, 9));
    m_brushColor = XmlGetAttrColor(u"color", brush, 0);
    m_patternId = int(XmlGetAttrInt(u"id", brush, 0));
}

void CTableCellList::XmlExchange(CLbxFile* file, vx::XmlElement element, BOOL saving, CTableObj* table)
{
    if (saving) {
        vx::XmlElement cells = file->CreateChildElement(u"table:cells", element);
        if (!cells)
            return;
        for (POSITION pos = GetHeadPosition(); pos;)
            GetNext(pos)->XmlExchange(file, cells, TRUE);
        return;
    }
    const vx::XmlElement cells = XmlGetChildElement(element, u"table:cells", 0);
    if (!cells)
        return;
    for (const vx::XmlElement& e : XmlGetChildElements(cells, u"table:cell")) {
        auto* cell = new CTableCell;
        // The table is set and the cell is in the list before its content is read: AttachObject
        // then works on a cell that knows its table, and a cell whose reading is broken off can
        // still be found by DeleteAllCells.
        cell->m_table = table;
        AddTail(cell);
        cell->XmlExchange(file, e, FALSE);
    }
}

// Empties the cells that hold a text of length 0 for the time of a save, so that they are written
// as cells without an object. The two lists run in parallel: the n-th text belongs to the n-th
// cell. Every call needs PutBackTexts with the same lists afterwards.
void CTableObj::TakeOutEmptyTexts(CArray<CTableCell*, CTableCell*>& cells, CVxObjList& texts)
{
    for (POSITION pos = m_cells.GetHeadPosition(); pos;) {
        CTableCell* c = m_cells.GetNext(pos);
        auto* text = DYNAMIC_DOWNCAST(CTextObj, c->m_object);
        if (text && text->GetTextLength() == 0) {
            cells.Add(c);
            texts.AddTail(c->DetachObject());
        }
    }
}

void CTableObj::PutBackTexts(CArray<CTableCell*, CTableCell*>& cells, CVxObjList& texts)
{
    POSITION pos = texts.GetHeadPosition();
    for (INT_PTR i = 0; i < cells.GetSize() && pos; ++i) {
        // The pointer is set directly and not through AttachObject, so the text's link to its
        // table is set by hand as well.
        cells[i]->m_object = texts.GetNextObj(pos);
        if (auto* text = DYNAMIC_DOWNCAST(CTextObj, cells[i]->m_object))
            text->m_cellOwner = cells[i]->m_table;
    }
    // The cells hold the objects again, so the list must let go of them.
    texts.RemoveAll();
}

BOOL CTableObj::XmlExchange(CLbxFile* file, vx::XmlElement element, BOOL storing)
{
    // The base part comes first in both directions. On reading, FinishRead measures the frame and
    // the turn of the table, and nothing in this method sets these.
    if (!CVxObj::XmlExchange(file, element, storing))
        return FALSE;
    if (storing) {
        vx::XmlElement style = file->CreateChildElement(u"table:tableStyle", element);
        XmlSetAttrInt(u"row", m_rows, style);
        XmlSetAttrInt(u"column", m_columns, style);
        XmlSetAttrBool(u"autoSize", m_autoSize != FALSE, style);
        XmlSetAttrBool(u"keepSize", m_keepSize != FALSE, style);
        vx::XmlElement grid = file->CreateChildElement(u"table:gridPosition", element);
        m_columnGrid.XmlExchange(file, grid, u"x", TRUE);
        m_rowGrid.XmlExchange(file, grid, u"y", TRUE);
        CArray<CTableCell*, CTableCell*> cells;
        CVxObjList texts;
        TakeOutEmptyTexts(cells, texts);
        m_cells.XmlExchange(file, element, TRUE, this);
        PutBackTexts(cells, texts);
        return TRUE;
    }
    // A table in a cell comes back here through the cell's XmlExchange, so this check bounds the
    // recursion. The cells of the outermost table are read at depth 1.
    if (g_xmlDepth >= kMaxNesting)
        return FALSE;
    // Without a tableStyle element the counts and flags keep the values the object already has;
    // FinishRead limits the counts in either case.
    if (const vx::XmlElement style = XmlGetChildElement(element, u"table:tableStyle", 0)) {
        m_rows = std::clamp(int(XmlGetAttrInt(u"row", style, 2)), 1, 100);
        m_columns = std::clamp(int(XmlGetAttrInt(u"column", style, 2)), 1, 100);
        m_autoSize = XmlGetAttrBool(u"autoSize", style, false) ? TRUE : FALSE;
        m_keepSize = XmlGetAttrBool(u"keepSize", style, true) ? TRUE : FALSE;
    }
    const vx::XmlElement grid = XmlGetChildElement(element, u"table:gridPosition", 0);
    m_columnGrid.XmlExchange(file, grid, u"x", FALSE);
    m_rowGrid.XmlExchange(file, grid, u"y", FALSE);
    // The old cells go before the new ones are read, since the list reader only appends.
    DeleteAllCells();
    ++g_xmlDepth;
    m_cells.XmlExchange(file, element, FALSE, this);
    --g_xmlDepth;
    FinishRead();
    return TRUE;
}

// Common end of both readers. The order matters: the counts must be in range before the grids are
// checked against them, and the cells need their table and a valid grid before the layout measures
// them.
void CTableObj::FinishRead()
{
    m_columns = std::clamp(m_columns, 1, 100);
    m_rows = std::clamp(m_rows, 1, 100);
    const CRect inner = GetInnerFrame();
    // Grids run along the table's own axes. In a table turned by a quarter the columns follow each
    // other down the page, so they share out the height of the frame.
    SanitizeGrid(m_columnGrid, m_columns, IsQuarterTurned() ? inner.Height() : inner.Width());
    SanitizeGrid(m_rowGrid, m_rows, IsQuarterTurned() ? inner.Width() : inner.Height());
    for (POSITION pos = m_cells.GetHeadPosition(); pos;)
        m_cells.GetNext(pos)->SetTable(this);
    NormalizeCellList();
    UpdateLayout(0);
}

// ---- lbl ------------------------------------------------------------------------------------

void CTableCell::Serialize(CArchive& ar)
{
    // Reading below takes the fields in this same order. The brush values are written without a
    // condition because the table writes its record as version 110.
    if (ar.IsStoring()) {
        ar << m_column << m_row << m_spanX << m_spanY;
        ar.WriteObject(m_object);
        ar << DWORD(0);
        ar << DWORD(m_brushStyle) << DWORD(m_brushColor) << DWORD(m_patternId);
        // This is the version of the whole archive, not of the table. Writer and reader must test
        // the same limit, or the next record would start at the wrong place.
        if (GetArchiveVersion() >= 80)
            ar << DWORD(m_backColor);
        return;
    }
    int column = 0, row = 0, spanX = 1, spanY = 1;
    ar >> column >> row >> spanX >> spanY;
    m_column = column;
    m_row = row;
    m_spanX = std::clamp(spanX, 1, 100);
    m_spanY = std::clamp(spanY, 1, 100);
    // Stored directly, without AttachObject: a cell read from the archive has no table yet, as
    // CTableObj::Serialize sets it after this method returns.
    m_object = static_cast<CVxObj*>(ReadOwnedObject(ar, RUNTIME_CLASS(CVxObj)));
    DWORD reserved = 0;
    ar >> reserved;
    // Example: a table of version 105 has a table of version 110 in its first cell. The inner
    // cells read their brush values, then the scope ends and the second outer cell is again read
    // without them.
    const WORD version = g_readingTable ? g_readingTable->GetReadVersion() : kTableVersion;
    if (version >= 110) {
        DWORD style = 0, colour = 0, pattern = 0;
        ar >> style >> colour >> pattern;
        m_brushStyle = std::min<DWORD>(style, 9);
        m_brushColor = colour;
        m_patternId = int(pattern);
    }
    if (GetArchiveVersion() >= 80) {
        DWORD back = 0;
        ar >> back;
        m_backColor = back;
    }
}

void CTableObj::Serialize(CArchive& ar)
{
    if (ar.IsStoring()) {
        m_readVersion = kTableVersion;
        CVxObj::Serialize(ar);
        ar << kTableVersion << WORD(m_autoSize ? 1 : 0) << WORD(m_keepSize ? 1 : 0) << m_columns << m_rows;
        for (CTableGrid* g : {&m_columnGrid, &m_rowGrid}) {
            // Each grid is a count followed by its entries, columns first.
            ar.WriteCount(DWORD_PTR(g->GetSize()));
            for (INT_PTR i = 0; i < g->GetSize(); ++i)
                ar << g->GetAt(i);
        }
        CArray<CTableCell*, CTableCell*> cells;
        CVxObjList texts;
        TakeOutEmptyTexts(cells, texts);
        // The count is taken after the empty texts are out; this does not change it, since only
        // objects leave and the cells stay in the list.
        ar.WriteCount(DWORD_PTR(m_cells.GetCount()));
        for (POSITION pos = m_cells.GetHeadPosition(); pos;)
            ar.WriteObject(m_cells.GetNext(pos));
        ar << DWORD(0);
        PutBackTexts(cells, texts);
        return;
    }
    const UINT schema = ar.GetObjectSchema();
    // UINT(-1) is what MFC returns when no schema is set, as when Serialize is not called through
    // the object reader. It is accepted like schemas 0 and 1.
    if (schema != UINT(-1) && schema > 1)
        AfxThrowArchiveException(CArchiveException::badSchema, ar.m_strFileName.GetString());
    // Unlike the XML reader this one cannot just return: the unread bytes of the record would be
    // taken for the next fields, so the whole read is given up.
    if (g_archiveDepth >= kMaxNesting)
        AfxThrowArchiveException(CArchiveException::genericException, ar.m_strFileName.GetString());
    CVxObj::Serialize(ar);
    WORD version = 0, autoSize = 0;
    ar >> version >> autoSize;
    m_readVersion = version;
    m_autoSize = autoSize ? TRUE : FALSE;
    // Older records go straight on to the counts, and m_keepSize stays as it was.
    if (version >= 100) {
        WORD keep = 0;
        ar >> keep;
        m_keepSize = keep ? TRUE : FALSE;
    }
    int columns = 0, rows = 0;
    ar >> columns >> rows;
    m_columns = std::clamp(columns, 1, 100);
    m_rows = std::clamp(rows, 1, 100);
    for (CTableGrid* g : {&m_columnGrid, &m_rowGrid}) {
        const DWORD_PTR n = ar.ReadCount(4);
        g->RemoveAll();
        // The loop runs over the full count so that the stream ends up at the next field. With a
        // count of 150, the first 101 entries are kept and 49 are dropped.
        for (DWORD_PTR i = 0; i < n; ++i) {
            int v = 0;
            ar >> v;
            // Entries past a hundred lines are read and dropped.
            if (i <= 100)
                g->Add(v);
        }
    }
    DeleteAllCells();
    {
        // The scope closes right after the cells, before FinishRead lays the table out.
        ReadingTableScope scope(this);
        LblMemberScope open(this);
        // Every cell takes at least its tag.
        for (DWORD_PTR n = ar.ReadCount(2); n; --n) {
            auto* cell = static_cast<CTableCell*>(ReadOwnedObject(ar, RUNTIME_CLASS(CTableCell)));
            if (!cell)
                continue;
            if (cell->m_object == this) {
                // The pointer is cleared first so that deleting the cell cannot take along the
                // table that is still being read.
                cell->m_object = nullptr;
                delete cell;
                AfxThrowArchiveException(CArchiveException::badIndex, ar.m_strFileName.GetString());
            }
            cell->m_table = this;
            m_cells.AddTail(cell);
        }
    }
    DWORD reserved = 0;
    ar >> reserved;
    FinishRead();
}

// ---- tdx ------------------------------------------------------------------------------------

BOOL CTableObj::ExportTdx(BOOL enable, LPCTSTR file, LPCTSTR, CTdxCounters* counters)
{
    if (!enable || !counters)
        return FALSE;
    BOOL ok = TRUE;
    // The counters are shared by the whole export: with two texts already written, the next one
    // here becomes Text3. A nested table gets no section name or number of its own, but passes the
    // same counters to its cells. Objects of other kinds are skipped, and a failing object does
    // not stop the ones after it.
    for (POSITION pos = m_cells.GetHeadPosition(); pos;) {
        CVxObj* obj = m_cells.GetNext(pos)->m_object;
        if (!obj || obj->QueryState(VxQuery::EmptyRect))
            continue;
        const INT_PTR kind = obj->QueryState(VxQuery::TdxKind, LPARAM(counters->flags));
        CString section;
        if (kind == TDX_KIND_TEXT)
            section.Format(u"Text%d", ++counters->text);
        else if (kind == TDX_KIND_IMAGE)
            section.Format(u"Image%d", ++counters->image);
        else if (kind == TDX_KIND_BARCODE)
            section.Format(u"Barcode%d", ++counters->barcode);
        else if (kind == TDX_KIND_2D)
            section.Format(u"2DBarcode%d", ++counters->code2d);
        else if (kind != TDX_KIND_TABLE)
            continue;
        if (!obj->ExportTdx(TRUE, file, section, counters))
            ok = FALSE;
    }
    return ok;
}
