// In-place editing: overwriting typed characters, the caret of table cell texts, the input
// method's answers, texts filled from pasted HTML and refused native paste streams.
#include "textedit_env.h"
#include "vx/document/frameservices.h"
#include "vx/document/lblfile.h"
#include "vx/object/archive.h"
#include "vx/object/memfile.h"
#include "vx/objects/grpobj.h"
#include "vx/objects/tableobj.h"
#include "vx/textobj/fontpanel.h"
#include "vx/ui/msgbox.h"

#include <QtCore/QRectF>
#include <QtCore/QVariant>
#include <QtGui/QFont>

namespace {

// What was written to the memory file, which the call takes over.
std::vector<BYTE> BytesOf(CMemFile& file)
{
    // The length is taken while the file still holds its buffer. After Detach the buffer belongs
    // to this function, which copies it into the vector and must release it with free, not delete.
    const std::size_t n = std::size_t(file.GetLength());
    BYTE* p = file.Detach();
    std::vector<BYTE> out(p, p + n);
    free(p);
    return out;
}

class EditOverwritePaste : public TextEditTest {
protected:
    // Installs an insertMode hook that answers false, so a character typed through InsertChar with
    // FALSE as its third argument replaces what follows the caret. The hook is global, but tests
    // need not remove it: the base fixture clears the hooks before and after each test.
    static void Overwrite()
    {
        vx::TextEditViewHooks hooks;
        hooks.insertMode = [] { return false; };
        vx::SetTextEditViewHooks(hooks);
    }
    // Writes the full range from 0 to m_textLength. The version passed here must be the one the
    // tests hand to PasteNative, since the bytes alone are what travels between the two calls.
    static std::vector<BYTE> NativeOf(CTextObj& t)
    {
        CMemFile file;
        t.WriteNativeText(&file, 0, t.m_textLength, VX_NATIVE_TEXT_VERSION);
        return BytesOf(file);
    }
};

// In the first row the caret stands at 1 and the cluster after it takes three UTF-16 units, a base
// and two marks. One typed character replaces all three, so the length drops from 5 to 3 and the
// caret moves to 2.
TEST_F(EditOverwritePaste, OverwriteReplacesTheWholeClusterAfterTheCaret)
{
    Overwrite();
    struct Case {
        const char16_t* text;
        int caret;
        char16_t typed;
        const char16_t* expected;
        int caretAfter;
    } cases[] = {
        {u"xa\u0301\u0302y", 1, u'b', u"xby", 2}, // the base and both its marks go
        {u"abc", 1, u'z', u"azc", 2},
        {u"ab\rc", 2, u'z', u"abz\rc", 3}, // a line end is never overwritten
        {u"ab", 2, u'z', u"abz", 3},       // at the end the character is added
    };
    for (const Case& c : cases) {
        auto t = Text(c.text);
        // The caret and both selection ends are set to one position, so nothing is selected and
        // the character acts on what follows the caret.
        t->m_caretPos = t->m_selStart = t->m_selEnd = c.caret;
        ASSERT_TRUE(t->InsertChar(c.typed, nullptr, FALSE, -1)) << int(&c - cases);
        EXPECT_EQ(Plain(*t), c.expected) << int(&c - cases);
        EXPECT_EQ(t->m_textLength, int(std::u16string(c.expected).size())) << int(&c - cases);
        EXPECT_EQ(t->m_caretPos, c.caretAfter) << int(&c - cases);
        // The characters are held twice, as plain text and split over runs. Joining the runs
        // checks that both copies and m_textLength agree, however the insertion divided the runs.
        std::u16string runs;
        for (const CVxString* run : Runs(*t))
            runs += RunText(run);
        EXPECT_EQ(runs, c.expected) << int(&c - cases);
    }
}

TEST_F(EditOverwritePaste, OverwriteKeepsTheSelectionRecordInStep)
{
    Overwrite();
    auto t = Text(u"xa\u0301y");
    // The test sets no caret of its own; position 1 is given only through this record. Typing
    // replaces two units, the base and its mark, with one, and all three entries must then follow
    // the caret to 2.
    int record[3] = {1, 1, 1};
    t->SetSelectionLink(record);
    ASSERT_TRUE(t->InsertChar(u'b', nullptr, FALSE, -1));
    EXPECT_EQ(Plain(*t), u"xby");
    EXPECT_EQ(record[0], 2);
    EXPECT_EQ(record[1], 2);
    EXPECT_EQ(record[2], 2);
    // The record is declared after the text and so is destroyed before it. Unlinking keeps the
    // text from holding a pointer to an array that is gone.
    t->SetSelectionLink(nullptr);
}

// A document holding a one-cell table of 2000 x 1000 with an empty text in its cell.
class CellCaretTest : public EditOverwritePaste {
protected:
    void SetUp() override
    {
        EditOverwritePaste::SetUp();
        vx::ScriptMessageBoxes({});
        doc = std::make_unique<CVxDoc>();
        table = new CTableObj(RECT{0, 0, 0, 0});
        // The expected caret positions are computed straight from the cell's edges, so the table
        // gets a null pen of zero width and no border thickness has to be reckoned in.
        table->SetLogPen(PS_NULL, 0, 0, 0);
        table->m_autoSize = FALSE;
        table->m_keepSize = FALSE;
        table->SetGridSize(1, 1);
        // With a single column and row, entry 1 of each grid is the far edge of the cell. The
        // table starts with an empty rectangle, so FitRectToGrid must come after these two lines
        // to take the new extent.
        table->m_columnGrid[1] = 2000;
        table->m_rowGrid[1] = 1000;
        table->FitRectToGrid();
        table->NormalizeCells();
        // The document owns the table from here on, which is why the table, cell and text are kept
        // as plain pointers and nothing deletes them.
        doc->AddObject(table, FALSE, 0);
        cell = table->FindCell(1, 1, FALSE);
        ASSERT_NE(cell, nullptr);
        text = cell->GetTextObj(TRUE);
        ASSERT_NE(text, nullptr);
        text->m_font = Font();
        // The rectangle is captured once, after the grid is final. A test that changes the grid
        // has to fetch it again. Normalizing matters because PtInRect fails for a rectangle whose
        // edges are swapped.
        cellRect = table->GetCellRect(cell, 0);
        cellRect.NormalizeRect();
    }
    void TearDown() override
    {
        // The document goes first, taking the table, cell and text with it, while the hooks and
        // font environment that the base fixture tears down are still in place.
        doc.reset();
        vx::ScriptMessageBoxes({}, false);
        EditOverwritePaste::TearDown();
    }
    std::unique_ptr<CVxDoc> doc;
    CTableObj* table = nullptr;
    CTableCell* cell = nullptr;
    CTextObj* text = nullptr;
    CRect cellRect;
};

TEST_F(CellCaretTest, AnEmptyCellTextPutsItsCaretWhereTheCellsAlignmentsSay)
{
    struct Case {
        int vertical, horizontal;
    } cases[] = {
        {VX_VALIGN_TOP, VX_HALIGN_LEFT},   {VX_VALIGN_CENTER, VX_HALIGN_LEFT},
        {VX_VALIGN_BOTTOM, VX_HALIGN_LEFT}, {VX_VALIGN_BOTTOM, VX_HALIGN_RIGHT},
        {VX_VALIGN_TOP, VX_HALIGN_CENTER},
    };
    for (const Case& c : cases) {
        text->m_verticalAlignment = c.vertical;
        text->m_horizontalAlignment = c.horizontal;
        // The alignments were written straight into the fields, so the layout is redone before the
        // caret is asked for.
        text->RecalcLayout(1, 1, 0);
        SIZE size{};
        POINT p{};
        text->GetCaretBox(nullptr, size, p, -1);
        // A caret without height would make the expected positions for top and bottom alignment
        // nearly meaningless, as they differ by that height.
        ASSERT_GT(size.cy, 1);
        // The point is the caret's top, so its height is taken off at the bottom and half of it at
        // the centre. In a cell from 0 to 1000 with a caret 100 high, the three answers are 0, 900
        // and 450.
        const int y = c.vertical == VX_VALIGN_TOP      ? int(cellRect.top)
                      : c.vertical == VX_VALIGN_BOTTOM ? int(cellRect.bottom) - size.cy
                                                       : int(cellRect.CenterPoint().y) - size.cy / 2;
        // Horizontally the caret's width is not taken off: with right alignment the point is
        // expected on the cell's right edge itself.
        const int x = c.horizontal == VX_HALIGN_LEFT    ? int(cellRect.left)
                      : c.horizontal == VX_HALIGN_RIGHT ? int(cellRect.right)
                                                        : int(cellRect.CenterPoint().x);
        EXPECT_NEAR(p.y, y, 1) << "vertical " << c.vertical << " horizontal " << c.horizontal;
        EXPECT_NEAR(p.x, x, 1) << "vertical " << c.vertical << " horizontal " << c.horizontal;
        // What the view shows stays inside the cell.
        const CRect shown(text->GetShownCaretBox(nullptr));
        // PtInRect counts the right and bottom edges as outside. A right-aligned caret, whose raw
        // point lies on the right edge, passes only if the shown box has been moved inward.
        EXPECT_TRUE(cellRect.PtInRect(shown.TopLeft())) << c.vertical << " " << c.horizontal;
        EXPECT_LE(shown.bottom, cellRect.bottom);
        EXPECT_LE(shown.right, cellRect.right);
    }
}

TEST_F(CellCaretTest, TheCaretOfACellTextNeverLeavesItsCell)
{
    // A free text that runs far beyond its cell: the caret at its end is kept at the cell's edge.
    text->m_control = VX_FREE;
    // With neither wrapping nor shrinking, the 53 characters stay on one line at full size and run
    // past the cell's right edge.
    text->m_autoLF = FALSE;
    text->m_shrink = FALSE;
    text->SetText(u"abcdefghijklmnopqrstuvwxyz abcdefghijklmnopqrstuvwxyz");
    text->RecalcLayout(1, 1, 0);
    text->m_caretPos = text->m_selStart = text->m_selEnd = text->m_textLength;
    SIZE size{};
    POINT p{};
    text->GetCaretBox(nullptr, size, p, -1);
    // GetCaretBox gives the position as laid out, while GetShownCaretBox gives the one kept inside
    // the cell. Unless the first really lies outside, the checks below would pass without any
    // clamping.
    ASSERT_GT(p.x, cellRect.right) << "the fixture must put the caret beyond the cell";
    const CRect shown(text->GetShownCaretBox(nullptr));
    EXPECT_LE(shown.right, cellRect.right);
    EXPECT_GE(shown.left, cellRect.left);
    EXPECT_GE(shown.top, cellRect.top);
    EXPECT_LE(shown.bottom, cellRect.bottom);
    // The input method has to be given the clamped position too, or its window would open away
    // from the caret the user sees.
    const QRectF ime = text->InputMethodQuery(Qt::ImCursorRectangle).toRectF();
    EXPECT_LE(ime.right(), cellRect.right);
}

TEST_F(EditOverwritePaste, HtmlElementFillsAWrappingTextInItsFontAndAlignment)
{
    // The panel is shared and outlives this test, so the settings changed below are saved here and
    // put back at the end.
    CFontPanel* panel = GetFontPanel();
    const int autoMode = panel->m_autoMode, autoSize = panel->m_autoSize, minimum = panel->m_minimumPoint;
    const int autoStyle = panel->m_autoStyle, autoFont = panel->m_autoFont;
    panel->m_autoMode = 0;
    panel->m_autoSize = panel->m_autoStyle = panel->m_autoFont = 1;
    panel->m_minimumPoint = 50;
    // Values 0 to 3 select left, right, centre and justified. The values outside that range, -1
    // and 9, give justified as well.
    struct Case {
        int alignment;
        int expected;
    } cases[] = {
        {-1, VX_HALIGN_JUSTIFY}, {0, VX_HALIGN_LEFT},    {1, VX_HALIGN_RIGHT},
        {2, VX_HALIGN_CENTER},   {3, VX_HALIGN_JUSTIFY}, {9, VX_HALIGN_JUSTIFY},
    };
    for (const Case& c : cases) {
        // A vertical, turned, shrinking text in another font: the element's settings replace all.
        auto t = Text(u"old text");
        t->m_vertical = TRUE;
        t->m_angle = 90;
        t->m_shrink = TRUE;
        t->m_avoidImage = TRUE;
        t->m_verticalAlignment = VX_VALIGN_BOTTOM;
        CHtmlTextElement e;
        e.text = u"Imported words that wrap inside the frame";
        e.face = u"Liberation Serif";
        e.pointSize = 9;
        e.bold = TRUE;
        e.alignment = c.alignment;
        ASSERT_TRUE(t->ImportHtmlElement(e)) << c.alignment;
        EXPECT_EQ(t->m_horizontalAlignment, c.expected) << c.alignment;
        EXPECT_EQ(t->m_control, VX_LONGTEXT);
        EXPECT_TRUE(t->m_autoLF);
        EXPECT_FALSE(t->m_shrink);
        EXPECT_FALSE(t->m_avoidImage);
        EXPECT_FALSE(t->m_vertical);
        EXPECT_EQ(t->m_angle, 0);
        EXPECT_EQ(t->m_verticalAlignment, VX_VALIGN_TOP);
        EXPECT_EQ(Plain(*t), u"Imported words that wrap inside the frame");
        for (const CVxString* run : Runs(*t)) {
            // The element gives its size in whole points and the font keeps tenths of a point, so
            // 9 becomes 90.
            EXPECT_EQ(run->m_font.m_size, 90) << c.alignment;
            EXPECT_EQ(run->m_font.GetFaceName(), CString(u"Liberation Serif"));
            EXPECT_TRUE(run->m_font.IsBold());
        }
        // The frame holds what was laid out.
        CRect frame(t->m_rect), laid(t->m_textRect);
        frame.NormalizeRect();
        laid.NormalizeRect();
        EXPECT_TRUE(frame.PtInRect(laid.TopLeft()) || laid.IsRectEmpty());
        EXPECT_GE(frame.bottom, laid.bottom);
    }
    // An element without text produces nothing.
    auto t = Text(u"");
    CHtmlTextElement empty;
    EXPECT_FALSE(t->ImportHtmlElement(empty));
    EXPECT_EQ(t->m_textLength, 0);
    // A locked text takes nothing.
    auto locked = Text(u"keep");
    locked->m_lock = VX_LOCK_TEXT;
    CHtmlTextElement e;
    e.text = u"new";
    EXPECT_FALSE(locked->ImportHtmlElement(e));
    EXPECT_EQ(Plain(*locked), u"keep");
    panel->m_autoMode = autoMode;
    panel->m_autoSize = autoSize;
    panel->m_autoStyle = autoStyle;
    panel->m_autoFont = autoFont;
    panel->m_minimumPoint = minimum;
}

TEST_F(EditOverwritePaste, TheInputMethodComposesAnEmptyFittedInnerTextAtItsCaretsSize)
{
    // An empty inner text of a frame lower than its font: the caret is the frame's height.
    CGrpObj owner;
    auto t = std::make_unique<CTextObj>(RECT{0, 0, 2000, 60});
    t->m_font = Font();
    t->SetCellFitting(FALSE);
    t->m_autoLF = FALSE; // a fixed frame that does not wrap takes the frame's height
    t->m_orgPoint = 100;
    // The owner is a local declared before the text, so it outlives it. The text merely points at
    // it, and the link is cleared again at the end of the test.
    t->m_parentGroup = &owner;
    t->RecalcLayout(1, 1, 0);
    const QRectF box = t->InputMethodQuery(Qt::ImCursorRectangle).toRectF();
    // The longer side is the caret's length whether the box stands upright or lies flat.
    const int side = int(std::max(box.width(), box.height()));
    // If the caret were as large as the font, the next check could not tell the caret's size from
    // the font's own.
    ASSERT_LT(side, t->m_font.m_size) << "the fixture's caret must be smaller than the font";
    EXPECT_EQ(t->InputMethodQuery(Qt::ImFont).value<QFont>().pixelSize(), side);
    // With a character, or without an owner, the font's own size.
    t->m_parentGroup = nullptr;
    EXPECT_EQ(t->InputMethodQuery(Qt::ImFont).value<QFont>().pixelSize(), t->m_font.m_size);
    // The owner is restored so that the added character is the one difference from the first
    // query; each condition is thus tested alone.
    t->m_parentGroup = &owner;
    t->SetText(u"a");
    EXPECT_EQ(t->InputMethodQuery(Qt::ImFont).value<QFont>().pixelSize(), t->m_font.m_size);
    t->m_parentGroup = nullptr;
}

// A native stream whose two characters both name one inner object: the second only refers
// back to the first, so two runs would own one object.
std::vector<BYTE> SharedInnerStream(const CVxFontInfo& font)
{
    CArchiveVersionScope keep;
    SetArchiveVersion(VX_NATIVE_TEXT_VERSION);
    CTextObj inner;
    inner.SetText(u"12");
    CMemFile file;
    {
        // The archive has its own scope and is closed within it, so buffered data reaches the file
        // before BytesOf takes the memory away.
        CArchive ar(&file, CArchive::store);
        ar << int(2);
        BYTE block[CVxFontInfo::kBlockSize];
        font.CopyToBlock(block);
        // Each character is stored as its font block, three 32-bit values, a 16-bit code and an
        // int telling whether an object follows. The widths are spelled out because the reader
        // depends on them.
        for (int i = 0; i < 2; ++i) {
            ar.Write(block, UINT(sizeof block));
            ar << std::uint32_t(0) << std::uint32_t(0) << std::uint32_t(0xFFFFFF);
            ar << std::uint16_t(VX_INNER_OBJECT_CHAR) << int(1);
            // Passing the same address both times is what makes the second entry a back reference;
            // two separate objects would each be written in full.
            ar.WriteObject(&inner);
        }
        ar.Close();
    }
    return BytesOf(file);
}

TEST_F(EditOverwritePaste, ANativeStreamThatNamesOneInnerObjectTwiceIsRefused)
{
    const std::vector<BYTE> bytes = SharedInnerStream(Font());
    auto t = Text(u"xy");
    t->m_caretPos = t->m_selStart = t->m_selEnd = 1;
    // Refusal must be complete: the first character is well formed by itself, yet neither it nor
    // its object may remain in the text.
    EXPECT_FALSE(t->PasteNative(bytes.data(), bytes.size(), VX_NATIVE_TEXT_VERSION));
    EXPECT_EQ(Plain(*t), u"xy");
    ASSERT_EQ(Runs(*t).size(), 1u);
    EXPECT_EQ(Runs(*t)[0]->m_pInner, nullptr);
    // The same characters, each with an object of its own, paste.
    auto source = Text(u"");
    source->InsertChar(VX_INNER_OBJECT_CHAR, new CTextObj, TRUE, -1);
    source->InsertChar(VX_INNER_OBJECT_CHAR, new CTextObj, TRUE, -1);
    const std::vector<BYTE> own = NativeOf(*source);
    // The text that refused the first stream is used again, with its caret still at 1, so the two
    // placeholders land between x and y.
    ASSERT_TRUE(t->PasteNative(own.data(), own.size(), VX_NATIVE_TEXT_VERSION));
    EXPECT_EQ(Plain(*t), u"x\u007F\u007Fy");
    const std::vector<CVxString*> runs = Runs(*t);
    std::vector<const CVxObj*> inners;
    for (const CVxString* run : runs)
        if (run->m_pInner)
            inners.push_back(run->m_pInner);
    ASSERT_EQ(inners.size(), 2u);
    EXPECT_NE(inners[0], inners[1]);
}

// A main frame that answers only for its insert mode.
class InsertModeFrame : public IVxFrameServices {
public:
    int GetEditorMode() override { return 0; }
    bool AreBarsCreated() override { return false; }
    BOOL PostToPropertyBars(UINT, WPARAM, LPARAM) override { return FALSE; }
    LRESULT SendToPropertyBars(UINT, WPARAM, LPARAM) override { return 0; }
    BOOL PostToTextBoxBar(UINT, WPARAM, LPARAM) override { return FALSE; }
    void RefreshPropertyBars() override {}
    bool HasObjectDock() override { return false; }
    BOOL PostToObjectDock(UINT, WPARAM, LPARAM) override { return FALSE; }
    LRESULT SendToObjectDock(UINT, WPARAM, LPARAM) override { return 0; }
    int GetObjectDockTab() override { return 0; }
    void RefreshObjectDockTab(int, BOOL) override {}
    void SelectPageTab(LPCTSTR) override {}
    void RemovePageTab(LPCTSTR) override {}
    bool IsInsertMode() override { return insert; }
    // Read at each query, so a test can flip it after the frame has been registered.
    bool insert = true;
};

TEST_F(EditOverwritePaste, TheFramesInsertKeyToggleDecidesWhetherTypingOverwrites)
{
    InsertModeFrame frame;
    vx::SetFrameServices(&frame);
    struct Case {
        bool insert;
        const char16_t* expected;
    } cases[] = {{true, u"axbc"}, {false, u"axc"}};
    for (const Case& c : cases) {
        frame.insert = c.insert;
        auto t = Text(u"abc");
        t->m_caretPos = t->m_selStart = t->m_selEnd = 1;
        ASSERT_TRUE(t->InsertChar(u'x', nullptr, FALSE, -1));
        EXPECT_EQ(Plain(*t), c.expected) << c.insert;
    }
    // A view that answers for the mode has the last word.
    vx::TextEditViewHooks hooks;
    // The loop left the frame answering overwrite, so only the hook can account for the insertion
    // expected below.
    hooks.insertMode = [] { return true; };
    vx::SetTextEditViewHooks(hooks);
    auto t = Text(u"abc");
    t->m_caretPos = t->m_selStart = t->m_selEnd = 1;
    ASSERT_TRUE(t->InsertChar(u'x', nullptr, FALSE, -1));
    EXPECT_EQ(Plain(*t), u"axbc");
    // The registered frame is a local of this test, and the base fixture does not reset the frame
    // services, so it is unregistered here.
    vx::SetFrameServices(nullptr);
}

// A native stream of one character "q" in the given font.
std::vector<BYTE> OneCharStream(const CVxFontInfo& font)
{
    CArchiveVersionScope keep;
    SetArchiveVersion(VX_NATIVE_TEXT_VERSION);
    CMemFile file;
    {
        CArchive ar(&file, CArchive::store);
        ar << int(1);
        BYTE block[CVxFontInfo::kBlockSize];
        font.CopyToBlock(block);
        ar.Write(block, UINT(sizeof block));
        ar << std::uint32_t(0) << std::uint32_t(0) << std::uint32_t(0xFFFFFF);
        // The zero says that no object follows the character, so the stream ends here.
        ar << std::uint16_t(u'q') << int(0);
        ar.Close();
    }
    return BytesOf(file);
}

TEST_F(EditOverwritePaste, ANativeStreamWithAnImpossibleFontIsRefused)
{
    struct Case {
        const char* name;
        void (*spoil)(CVxFontInfo&);
    } cases[] = {
        {"underline kind", [](CVxFontInfo& f) { f.m_underline = 117440512; }},
        {"negative underline", [](CVxFontInfo& f) { f.m_underline = -1; }},
        {"strikeout kind", [](CVxFontInfo& f) { f.m_strikeout = 3; }},
        {"effect", [](CVxFontInfo& f) { f.m_effect = 99; }},
        {"size", [](CVxFontInfo& f) { f.m_size = f.m_orgSize = 1 << 20; }},
    };
    // The unspoilt font pastes.
    {
        // This stream differs from the refused ones only in its font, so its success shows that
        // they fail for the spoilt field and not for their layout.
        const std::vector<BYTE> good = OneCharStream(Font());
        auto t = Text(u"xy");
        t->m_caretPos = t->m_selStart = t->m_selEnd = 1;
        ASSERT_TRUE(t->PasteNative(good.data(), good.size(), VX_NATIVE_TEXT_VERSION));
        EXPECT_EQ(Plain(*t), u"xqy");
    }
    for (const Case& c : cases) {
        // Every row starts from a fresh font, so one row's damage does not carry over into the
        // next.
        CVxFontInfo f = Font();
        c.spoil(f);
        const std::vector<BYTE> bytes = OneCharStream(f);
        auto t = Text(u"xy");
        t->m_caretPos = t->m_selStart = t->m_selEnd = 1;
        EXPECT_FALSE(t->PasteNative(bytes.data(), bytes.size(), VX_NATIVE_TEXT_VERSION)) << c.name;
        EXPECT_EQ(Plain(*t), u"xy") << c.name;
    }
}

TEST_F(EditOverwritePaste, ANativeStreamWithAnInnerObjectFarBeyondAnyLabelIsRefused)
{
    // (A frame merely far along a line is placed again: see the clipboard tests.)
    const RECT frames[] = {{0, 0, 2000000000, 100}, {-2000000000, 0, 100, 100}, {0, 1500000000, 100, 1500000100}};
    for (const RECT& frame : frames) {
        auto source = Text(u"");
        auto* inner = new CTextObj(RECT{0, 0, 100, 100});
        ASSERT_TRUE(source->InsertChar(VX_INNER_OBJECT_CHAR, inner, TRUE, -1));
        // The frame is changed only after the insertion, so the object enters the source text with
        // an ordinary size and the extreme coordinates appear just in the written bytes. The third
        // frame is a mere 100 by 100 and is refused for its position, not its size.
        inner->m_rect = frame;
        const std::vector<BYTE> bytes = NativeOf(*source);
        auto t = Text(u"xy");
        t->m_caretPos = t->m_selStart = t->m_selEnd = 1;
        EXPECT_FALSE(t->PasteNative(bytes.data(), bytes.size(), VX_NATIVE_TEXT_VERSION)) << frame.right;
        EXPECT_EQ(Plain(*t), u"xy");
    }
}

} // namespace
