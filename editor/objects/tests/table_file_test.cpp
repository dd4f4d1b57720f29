// Tables in files: the lbx element, the lbl record byte for byte, damaged records, and the tdx
// sections of the cells.
#include "lblobjects.h"
#include "tabletest.h"
#include "vx/base/fsutil.h"
#include "vx/document/lbxdocument.h"
#include "vx/document/tdxexport.h"
#include "vx/textobj/textobj.h"
#include "vx/testing/bounded.h"

#include <fstream>
#include <sstream>

namespace {

using shapetest::Bytes;
using shapetest::ShapeTest;
using tabletest::MakeTable;

class TableFileTest : public ShapeTest {
protected:
    // The table written into an element and read back into a new table.
    std::unique_ptr<CTableObj> RoundTrip(CTableObj& t, vx::XmlElement* written = nullptr)
    {
        // Each call adds a further table element under m_root. The reader gets this very element,
        // so earlier ones do not disturb it.
        vx::XmlElement e = m_file.CreateChildElement(u"table:table", m_root, LbxNamespaceUri(u"table"));
        EXPECT_TRUE(t.XmlExchange(&m_file, e, TRUE));
        // The element is a handle to the node in the file, not a copy of its content: a caller can
        // change attributes through it and read the table again.
        if (written)
            *written = e;
        auto back = std::make_unique<CTableObj>();
        back->XmlExchange(&m_file, e, FALSE);
        return back;
    }
    // The bytes of the common object record of a table with this rectangle.
    static std::vector<BYTE> Common(const RECT& r)
    {
        CTableObj t(r);
        t.SetLogPen(PS_NULL, 0, 0, 0);
        // The qualified call bypasses the table's own Serialize, so the bytes stop where the table
        // part begins. The null pen set above has to match the table under test, or the common
        // parts would differ.
        return shapetest::Store([&](CArchive& ar) { t.CVxObj::Serialize(ar); });
    }
};

// Writes the tag with which an archive introduces a class: 0xFFFF, a schema word, the name's
// length and the name without a terminating zero. Classes and objects share one running index from
// 1. In a file with one table, CTableObj is 1, the table 2, CTableCell 3 and the first cell 4,
// which is where tags such as 0x8003 below come from.
Bytes& NewClass(Bytes& b, const char* name)
{
    b.w16(0xFFFF).w16(0).w16(unsigned(std::strlen(name)));
    for (const char* p = name; *p; ++p)
        b.w8(BYTE(*p));
    return b;
}

TEST_F(TableFileTest, LbxWritesTheGridInPointsAndClampsCounts)
{
    auto t = MakeTable(2, 1, 100, 100);
    // Moving the last edge from 200 to 300 makes the second column 200 wide. The file has ten
    // units to the point, so the edges 0, 100 and 300 are written as 0pt, 10pt and 30pt.
    t->m_columnGrid[2] = 300;
    t->FitRectToGrid();
    vx::XmlElement e;
    auto back = RoundTrip(*t, &e);
    const vx::XmlElement grid = XmlGetChildElement(e, u"table:gridPosition", 0);
    EXPECT_EQ(XmlGetAttrString(u"x", grid, CString()), CString(u"0pt 10pt 30pt"));
    EXPECT_EQ(XmlGetAttrString(u"y", grid, CString()), CString(u"0pt 10pt"));
    EXPECT_EQ(back->m_columns, 2);
    EXPECT_EQ(back->m_rows, 1);
    EXPECT_EQ(back->m_cells.GetCount(), 2);
    EXPECT_EQ(back->m_columnGrid[2] - back->m_columnGrid[1], 200);

    // Row counts are held to 1 through 100 when read. The two columns stay as written, so "250"
    // gives 100 rows and 200 cells, and "-3" gives one row and 2 cells.
    const struct {
        const char16_t* rows;
        int expected;
    } counts[] = {{u"0", 1}, {u"250", 100}, {u"-3", 1}, {u"7", 7}};
    for (const auto& c : counts) {
        const vx::XmlElement style = XmlGetChildElement(e, u"table:tableStyle", 0);
        // The attribute is changed in place in the written element, and each pass overwrites the
        // value of the pass before.
        XmlSetAttrString(u"row", c.rows, style);
        CTableObj read;
        read.XmlExchange(&m_file, e, FALSE);
        EXPECT_EQ(read.m_rows, c.expected) << vx::ToUtf8(c.rows);
        EXPECT_EQ(read.m_cells.GetCount(), 2 * c.expected);
        // A grid holds edges, one more than there are rows. The file still lists two row edges, so
        // for 7 rows the reader has to bring the grid to 8 entries itself.
        EXPECT_EQ(read.m_rowGrid.GetSize(), c.expected + 1);
    }
}

TEST_F(TableFileTest, LbxWithoutStyleTakesThePanelDefaults)
{
    // The element has no children at all, so every value checked below comes from the defaults a
    // new table starts with.
    vx::XmlElement e = m_file.CreateChildElement(u"table:table", m_root, LbxNamespaceUri(u"table"));
    CTableObj read;
    read.XmlExchange(&m_file, e, FALSE);
    EXPECT_EQ(read.m_columns, 2);
    EXPECT_EQ(read.m_rows, 2);
    EXPECT_FALSE(read.m_autoSize);
    EXPECT_TRUE(read.m_keepSize);
    EXPECT_EQ(read.m_cells.GetCount(), 4);
}

TEST_F(TableFileTest, LbxCellsKeepSpansBrushesAndObjectsButNotEmptyTexts)
{
    auto t = MakeTable(3, 2);
    CTableCell* wide = t->FindCell(1, 1, FALSE);
    wide->m_spanX = 2;
    // Setting the span alone leaves the cell at (2, 1) in the list; this call removes it. The wide
    // cell survives, so the pointer stays good for the brush values set next.
    t->NormalizeCells();
    wide->m_brushStyle = 3;
    wide->m_patternId = 7;
    wide->m_brushColor = 0x0000FF;
    wide->m_backColor = 0x00FF00;
    auto* empty = new CTextObj(RECT{0, 0, 50, 50});
    t->FindCell(3, 1, FALSE)->AttachObject(empty);
    // The cell takes over the inner table, hence the release: a unique_ptr kept here would delete
    // it a second time.
    auto* inner = MakeTable(1, 1).release();
    t->FindCell(1, 2, FALSE)->AttachObject(inner);
    auto back = RoundTrip(*t);
    // The empty text is back in its cell after writing, but was not written.
    EXPECT_EQ(t->FindCell(3, 1, FALSE)->m_object, empty);
    EXPECT_EQ(back->FindCell(3, 1, FALSE)->m_object, nullptr);
    const CTableCell* w = back->FindCell(1, 1, FALSE);
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(w->m_spanX, 2);
    EXPECT_EQ(w->m_brushStyle, 3u);
    EXPECT_EQ(w->m_patternId, 7);
    EXPECT_EQ(w->m_brushColor, 0x0000FFu);
    EXPECT_EQ(w->m_backColor, 0x00FF00u);
    EXPECT_NE(DYNAMIC_DOWNCAST(CTableObj, back->FindCell(1, 2, FALSE)->m_object), nullptr);
    // Six positions, two of them under one wide cell, make five cells.
    EXPECT_EQ(back->m_cells.GetCount(), 5);
}

// The table part of a 2 x 1 table without pen, columns 100 and 200, one cell brushed.
Bytes TablePart(WORD version, bool brushes)
{
    Bytes b;
    // The part opens with its own version number, which decides what follows: one more word from
    // version 100 on, and three brush values per cell where the caller asks for them.
    b.w16(version).w16(0);
    if (version >= 100)
        b.w16(1);
    b.w32(2).w32(1);
    // Each grid is a 16-bit count followed by its edges, so two columns need three entries and one
    // row needs two. The next count is that of the cells.
    b.w16(3).w32(0).w32(100).w32(300);
    b.w16(2).w32(0).w32(100);
    b.w16(2);
    // A cell is its column, row and two spans, then the tag of its object, where 0 means none,
    // then a reserved value.
    NewClass(b, "CTableCell").w32(1).w32(1).w32(1).w32(1).w16(0).w32(0);
    // The brush is stored as style, colour and pattern, the values that LblRecordIsExact sets on
    // the first cell.
    if (brushes)
        b.w32(3).w32(0xFF).w32(9);
    // 0x8003 is the class bit 0x8000 with index 3, CTableCell, which the first cell has already
    // introduced by name.
    b.w16(0x8003).w32(2).w32(1).w32(1).w32(1).w16(0).w32(0);
    if (brushes)
        b.w32(1).w32(0).w32(0);
    b.w32(0);
    return b;
}

TEST_F(TableFileTest, LblRecordIsExact)
{
    auto t = MakeTable(2, 1, 100, 100);
    t->m_columnGrid[2] = 300;
    t->FitRectToGrid();
    t->m_keepSize = TRUE;
    t->FindCell(1, 1, FALSE)->m_brushStyle = 3;
    t->FindCell(1, 1, FALSE)->m_brushColor = 0xFF;
    t->FindCell(1, 1, FALSE)->m_patternId = 9;
    CVxObjList list;
    // The list borrows the table. It is emptied again after storing, because the unique_ptr
    // remains the owner.
    list.AddTail(t.get());
    const std::vector<BYTE> got = objtest::Store(list);
    list.RemoveAll();
    Bytes want;
    // The list stores its object count first, then each object with its class tag.
    want.w16(1);
    NewClass(want, "CTableObj").add(Common(t->m_rect)).add(TablePart(110, true).b);
    EXPECT_EQ(got, want.b);
}

// Loads a list that should hold one object and hands that object to the caller. An empty list or
// an object of another class gives null, so callers assert the result before using it.
std::unique_ptr<CTableObj> LoadOne(const std::vector<BYTE>& bytes)
{
    CVxObjList list;
    objtest::Load(bytes, list);
    EXPECT_EQ(list.GetCount(), 1);
    if (list.IsEmpty())
        return nullptr;
    return std::unique_ptr<CTableObj>(DYNAMIC_DOWNCAST(CTableObj, reinterpret_cast<CObject*>(list.RemoveHead())));
}

TEST_F(TableFileTest, OlderRecordsTakeTheDefaults)
{
    // The rectangle includes the last edge: columns ending at 300 and a row ending at 100 give 301
    // by 101.
    const RECT r{0, 0, 301, 101};
    // Version 110: the brushes are read; version 100: none stored, the cells keep NULL; the
    // archive of format 66 stores no background, so the cells keep white.
    for (WORD version : {WORD(110), WORD(100)}) {
        Bytes b;
        b.w16(1);
        // Without brushes the second cell's tag follows directly on the first cell's reserved
        // value. A reader that expected brush values in version 100 would take that tag for part
        // of a colour or style.
        NewClass(b, "CTableObj").add(Common(r)).add(TablePart(version, version >= 110).b);
        auto t = LoadOne(b.b);
        ASSERT_TRUE(t) << version;
        const CTableCell* first = t->FindCell(1, 1, FALSE);
        ASSERT_NE(first, nullptr);
        EXPECT_EQ(first->m_brushStyle, version >= 110 ? 3u : 1u) << version;
        EXPECT_EQ(first->m_patternId, version >= 110 ? 9 : 0) << version;
        EXPECT_EQ(first->m_backColor, 0xFFFFFFu);
        EXPECT_EQ(t->m_columnGrid[2] - t->m_columnGrid[1], 200);
        EXPECT_EQ(t->m_cells.GetCount(), 2);
    }
}

TEST_F(TableFileTest, ClipRecordsOfFormat80CarryTheCellBackground)
{
    CArchiveVersionScope keep;
    // The format number applies to storing and loading alike and is not taken from the bytes. It
    // is therefore set before each Store and again before each LoadOne, to match the record being
    // read.
    SetArchiveVersion(80);
    auto t = MakeTable(2, 1, 100, 100);
    t->FindCell(2, 1, FALSE)->m_backColor = 0x123456;
    CVxObjList list;
    list.AddTail(t.get());
    const std::vector<BYTE> bytes = objtest::Store(list);
    list.RemoveAll();
    SetArchiveVersion(66);
    // The lambda puts the table back into the emptied list while the argument is being built, so
    // the same table is stored once per format.
    const std::vector<BYTE> plain = objtest::Store(*[&] {
        list.AddTail(t.get());
        return &list;
    }());
    list.RemoveAll();
    SetArchiveVersion(80);
    auto back = LoadOne(bytes);
    ASSERT_TRUE(back);
    EXPECT_EQ(back->FindCell(2, 1, FALSE)->m_backColor, 0x123456u);
    // Format 66 stores no background: the cell reads white.
    SetArchiveVersion(66);
    auto white = LoadOne(plain);
    ASSERT_TRUE(white);
    EXPECT_EQ(white->FindCell(2, 1, FALSE)->m_backColor, 0xFFFFFFu);
}

TEST_F(TableFileTest, ATableInACellDoesNotChangeHowItsOuterTableReads)
{
    // Outer table of version 100 (no brushes) whose first cell holds a table of version 110.
    const RECT r{0, 0, 301, 101};
    Bytes b;
    b.w16(1);
    NewClass(b, "CTableObj").add(Common(r));
    b.w16(100).w16(0).w16(1).w32(2).w32(1);
    b.w16(3).w32(0).w32(100).w32(300).w16(2).w32(0).w32(100);
    b.w16(2);
    NewClass(b, "CTableCell").w32(1).w32(1).w32(1).w32(1);
    // The inner table: class tag of CTableObj (index 1), then its record with one cell.
    b.w16(0x8001).add(Common(RECT{0, 0, 101, 101}));
    // The inner record names version 110, so its cell carries brush values: style 5, colour 0,
    // pattern 2. The outer record is version 100 and has none. If the reader kept the version in
    // one shared place, the inner value would still be in force when the outer cells go on.
    b.w16(110).w16(0).w16(1).w32(1).w32(1).w16(2).w32(0).w32(100).w16(2).w32(0).w32(100);
    // The inner cell can use 0x8003 because class indexes run through the whole archive, across
    // nested objects.
    b.w16(1).w16(0x8003).w32(1).w32(1).w32(1).w32(1).w16(0).w32(0).w32(5).w32(0).w32(2);
    b.w32(0);
    // Back in the outer first cell: reserved, no brush.
    b.w32(0);
    b.w16(0x8003).w32(2).w32(1).w32(1).w32(1).w16(0).w32(0);
    // This ends the outer table right after its second cell. Had the reader looked for a brush
    // there, it would have run past the end of the bytes.
    b.w32(0);
    auto t = LoadOne(b.b);
    ASSERT_TRUE(t);
    ASSERT_EQ(t->m_cells.GetCount(), 2);
    auto* inner = DYNAMIC_DOWNCAST(CTableObj, t->FindCell(1, 1, FALSE)->m_object);
    ASSERT_NE(inner, nullptr);
    EXPECT_EQ(inner->m_cells.GetHead()->m_brushStyle, 5u);
    const CTableCell* second = t->FindCell(2, 1, FALSE);
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(second->m_brushStyle, 1u);
}

TEST_F(TableFileTest, DamagedRecordsAreClampedOrRefused)
{
    const RECT r{0, 0, 301, 101};
    // Counts of 0 and 5000, a grid of the wrong length and a cell outside the grid.
    Bytes b;
    b.w16(1);
    NewClass(b, "CTableObj").add(Common(r));
    // The counts become 1 and 100. The column grid that follows has one entry and the row grid
    // none, so both must be rebuilt to 2 and 101 edges.
    b.w16(110).w16(0).w16(1).w32(0).w32(5000);
    b.w16(1).w32(0).w16(0);
    b.w16(1);
    NewClass(b, "CTableCell").w32(7).w32(1).w32(1).w32(1).w16(0).w32(0).w32(1).w32(0).w32(0);
    b.w32(0);
    auto t = LoadOne(b.b);
    ASSERT_TRUE(t);
    EXPECT_EQ(t->m_columns, 1);
    EXPECT_EQ(t->m_rows, 100);
    EXPECT_EQ(t->m_columnGrid.GetSize(), 2);
    EXPECT_EQ(t->m_rowGrid.GetSize(), 101);
    // The cell at column 7 does not fit into one column and goes. Filling the holes then gives one
    // cell for each of the 100 rows.
    EXPECT_EQ(t->m_cells.GetCount(), 100);
    EXPECT_EQ(t->FindCell(1, 1, FALSE)->m_column, 1);

    // A grid count beyond the record ends the reading; so does a cell that is a back
    // reference to the table itself.
    Bytes cut;
    cut.w16(1);
    // 0xFFF0 announces 65520 edges, but the bytes end here. It is still a plain 16-bit count, as
    // only 0xFFFF introduces a longer one.
    NewClass(cut, "CTableObj").add(Common(r)).w16(110).w16(0).w16(1).w32(1).w32(1).w16(0xFFF0);
    CVxObjList list;
    EXPECT_ANY_THROW(objtest::Load(cut.b, list));
    // Objects read before the exception may already be in the list. They are freed here so that
    // the list can serve the next record.
    objtest::DeleteAll(list);
    Bytes self;
    self.w16(1);
    NewClass(self, "CTableObj").add(Common(r)).w16(110).w16(0).w16(1).w32(1).w32(1);
    self.w16(2).w32(0).w32(100).w16(2).w32(0).w32(100).w16(1);
    // Object tag 2 is the table being read, since class 1 came before it. Accepting it would make
    // the table the content of its own cell, and walking or deleting it would find no end.
    NewClass(self, "CTableCell").w32(1).w32(1).w32(1).w32(1).w16(0x0002).w32(0).w32(1).w32(0).w32(0).w32(0);
    EXPECT_ANY_THROW(objtest::Load(self.b, list));
    objtest::DeleteAll(list);
}

// Puts a new text into an existing cell, which then owns it; the returned pointer is for looking
// at. The position must be the top-left of a cell, as the result of FindCell is used unchecked.
CTextObj* TextCell(CTableObj& t, int x, int y, const char16_t* s)
{
    auto* text = new CTextObj(RECT{0, 0, 100, 50});
    text->SetText(s);
    t.FindCell(x, y, FALSE)->AttachObject(text);
    return text;
}

TEST_F(TableFileTest, TdxSectionsShareTheLabelsCounters)
{
    auto a = MakeTable(2, 1);
    auto b = MakeTable(2, 2);
    TextCell(*a, 1, 1, u"one");
    TextCell(*a, 2, 1, u"two");
    TextCell(*b, 1, 1, u"three");
    TextCell(*b, 2, 1, u"four");
    auto* inner = MakeTable(1, 1).release();
    TextCell(*inner, 1, 1, u"five");
    b->FindCell(1, 2, FALSE)->AttachObject(inner);
    const std::string path = m_dir->path() + "/label.tdx";
    const CString file(vx::FromUtf8(path).c_str());
    CTdxCounters counters;
    // Neither a call with FALSE nor one without counters exports anything, and the counter stays
    // at 0, so the numbering below starts with Text1.
    EXPECT_FALSE(a->ExportTdx(FALSE, file, u"", &counters));
    EXPECT_FALSE(a->ExportTdx(TRUE, file, u"", nullptr));
    EXPECT_EQ(counters.text, 0);
    EXPECT_TRUE(a->ExportTdx(TRUE, file, u"", &counters));
    EXPECT_TRUE(b->ExportTdx(TRUE, file, u"", &counters));
    // Two texts from the first table, two from the second and one from the table nested in it. The
    // nested table sits in the second row, which is why its text comes last as Text5.
    EXPECT_EQ(counters.text, 5);
    std::ifstream in(path);
    std::stringstream all;
    all << in.rdbuf();
    for (const char* s : {"[Text1]", "[Text2]", "[Text3]", "[Text4]", "[Text5]"})
        EXPECT_NE(all.str().find(s), std::string::npos) << s;
    const size_t four = all.str().find("[Text4]"), five = all.str().find("[Text5]");
    // The search starts at the section's heading, so a text written ahead of its own section is
    // not found.
    EXPECT_NE(all.str().find("four", four), std::string::npos);
    EXPECT_NE(all.str().find("five", five), std::string::npos);
}

// Tables in first cells, as deep as the reader takes them: reading, resizing and fitting stay
// a matter of moments (each level used to lay its inner tables out twice, so the time doubled
// with every level).
TEST_F(TableFileTest, DeeplyNestedTablesLayOutInBoundedTime)
{
    // The work runs under a time limit and hands its answer back as text, so a layout that takes
    // far too long fails the test and does not hang it.
    const vx::test::BoundedRun run = vx::test::RunBounded(
        [this] {
            constexpr int kDepth = 64;
            std::unique_ptr<CTableObj> outer = MakeTable(2, 1);
            CTableObj* level = outer.get();
            // The loop starts at 1 because the outer table is already the first level; 63 more
            // make 64. The plain pointer is taken before release, since the unique_ptr is empty
            // afterwards.
            for (int i = 1; i < kDepth; ++i) {
                auto inner = MakeTable(2, 1);
                CTableObj* next = inner.get();
                level->FindCell(1, 1, FALSE)->AttachObject(inner.release());
                level = next;
            }
            outer->SetRect(RECT{0, 0, 3000, 900});
            auto back = RoundTrip(*outer);
            back->SetRect(RECT{0, 0, 2400, 700});
            back->FitToRect(RECT{0, 0, 1800, 600}, 2, 8);
            // Counts the levels that came back by following the first cells down. A result of 64
            // shows that the reader cut off none of them.
            int depth = 1;
            for (CTableObj* t = back.get(); t;) {
                const CTableCell* c = t->FindCell(1, 1, FALSE);
                t = c ? DYNAMIC_DOWNCAST(CTableObj, c->m_object) : nullptr;
                depth += t ? 1 : 0;
            }
            return std::to_string(depth);
        },
        60);
    ASSERT_TRUE(run.exited) << run.Describe();
    EXPECT_EQ(run.result, "64") << run.Describe();
    EXPECT_LT(run.seconds, 20) << run.Describe();
}

} // namespace
