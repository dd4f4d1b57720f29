// The cell grid, the thumbnails of a folder's label files, object-file thumbnails, styles
// made ready for display and the choice of the text objects that receive pasted text.
#include "docenv.h"
// The clipboard header names QString without declaring it.
#include <QtCore/QString>
#include "vx/base/fsutil.h"
#include "vx/document/layoutfileview.h"
#include "vx/document/layoutstyle.h"
#include "vx/document/lbxoleobj.h"
#include "vx/document/partsfile.h"
#include "vx/document/thumb.h"
#include "vx/document/vedoc.h"
#include "vx/document/vxdoc.h"
#include "vx/gdi/dc.h"
#include "labelview.h"
#include "vx/testing/testapp.h"
#include "vx/testing/testsupport.h"
#include "vx/textobj/textobj.h"
#include "vx/ui/clipboard.h"

#include <gtest/gtest.h>

#include <QtGui/QImage>
#include <QtGui/QPixmap>
#include <QtWidgets/QWidget>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

void Touch(const std::string& path)
{
    std::ofstream(path) << "x";
}

CString Wide(const std::string& s) { return CString(vx::WidePath(s).c_str()); }

std::u16string U(const CString& s) { return std::u16string(s.GetString(), size_t(s.GetLength())); }

// A label of one blue box saved at path.
void SaveLabel(const std::string& path)
{
    CVeDoc label;
    label.m_bAutoDelete = FALSE;
    ASSERT_TRUE(label.OnNewDocument());
    label.GetActivePage()->m_sheet.SetPrinter(nullptr);
    auto* box = new CVxObj(RECT{100, 100, 600, 400});
    box->m_logBrush.lbStyle = BS_SOLID;
    box->m_logBrush.lbColor = RGB(0, 0, 255);
    label.AddObject(box, FALSE, 0);
    ASSERT_TRUE(label.OnSaveDocument(Wide(path)));
}

// The parent of a grid: records the grid's notifications and may draw its cells.
class GridParent : public CWnd {
public:
    BOOL Make()
    {
        return CreateEx(0, nullptr, u"grid", WS_POPUP, CRect(0, 0, 320, 220), nullptr, 0);
    }
    LRESULT WindowProc(UINT message, WPARAM w, LPARAM l) override
    {
        if (message == WM_COMMAND) {
            notes.push_back(HIWORD(DWORD(w)));
            return 0;
        }
        if (message == VXM_DRAWITEM && drawsCells) {
            auto* item = reinterpret_cast<VXDRAWITEM*>(l);
            drawn.push_back(int(item->itemID));
            if (view)
                view->DrawItem(item);
            return TRUE;
        }
        return CWnd::WindowProc(message, w, l);
    }
    std::vector<UINT> notes;
    std::vector<int> drawn;
    bool drawsCells = false;
    CMultiCell* view = nullptr;
};

class Y11Grid : public ::testing::Test {
protected:
    void SetUp() override
    {
        vx::EnsureTestApplication();
        doctest::Prepare();
        ASSERT_TRUE(parent.Make());
    }
    void TearDown() override { parent.DestroyWindow(); }
    // A grid of 300 x 200 pixels in the parent.
    void Make(CMultiCell& grid)
    {
        ASSERT_TRUE(grid.CreateEx(0, nullptr, nullptr, WS_CHILD | WS_VISIBLE, CRect(0, 0, 300, 200), &parent, 4522));
    }
    static LPARAM At(CPoint p) { return MAKELPARAM(WORD(p.x), WORD(p.y)); }
    static std::vector<std::u16string> Texts(const CMultiCell& grid)
    {
        std::vector<std::u16string> out;
        for (int i = 0; i < grid.GetCellCount(); ++i) {
            CString t;
            grid.GetCellText(i, t);
            out.push_back(U(t));
        }
        return out;
    }
    GridParent parent;
};

TEST_F(Y11Grid, CellsTextsSelectionAndSorting)
{
    CMultiCell grid;
    Make(grid);
    grid.SetCellCount(5, 0, -2, TRUE);
    EXPECT_EQ(grid.GetColumns(), 1); // columns and rows are at least 1
    EXPECT_EQ(grid.GetVisibleRows(), 1);
    grid.SetCellCount(5, 2, 2, TRUE);
    const char16_t* texts[] = {u"delta", u"Alpha", u"charlie", u"bravo", u"alpha"};
    for (int i = 0; i < 5; ++i)
        grid.SetCellText(i, texts[i]);
    grid.SetCellText(7, u"beyond"); // no such cell: ignored
    CString none;
    grid.GetCellText(9, none);
    EXPECT_TRUE(none.IsEmpty());
    // Only the first four take part; equal texts keep their order.
    grid.SortCells(4);
    EXPECT_EQ(Texts(grid), (std::vector<std::u16string>{u"Alpha", u"bravo", u"charlie", u"delta", u"alpha"}));
    grid.SortCells(99);
    EXPECT_EQ(Texts(grid), (std::vector<std::u16string>{u"Alpha", u"alpha", u"bravo", u"charlie", u"delta"}));

    struct Case {
        int start;
        const char16_t* text;
        int result;
        int selected;
    };
    const Case cases[] = {
        {0, u"ALPHA", 0, 0},   // without regard to case
        {1, u"alpha", 1, 1},   // from the start index on
        {-5, u"Delta", 4, 4},  // a negative start is 0
        {2, u"alpha", -1, 0},  // not found from there: cell 0
        {0, u"echo", -1, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(QString::fromUtf16(c.text).toStdString()));
        grid.SelectCell(3);
        EXPECT_EQ(grid.SelectCellByText(c.start, c.text), c.result);
        EXPECT_EQ(grid.GetSelectedCell(), c.selected);
    }
    // Selection is clamped to the cells and scrolled into view (two columns, two rows).
    grid.SelectCell(40);
    EXPECT_EQ(grid.GetSelectedCell(), 4);
    EXPECT_EQ(grid.GetTopRow(), 1);
    grid.SelectCell(-3);
    EXPECT_EQ(grid.GetSelectedCell(), 0);
    EXPECT_EQ(grid.GetTopRow(), 0);
    // Clearing drops the texts and the selection.
    grid.SelectCell(3);
    grid.SetCellCount(2, 2, 2, TRUE);
    EXPECT_EQ(Texts(grid), (std::vector<std::u16string>{u"", u""}));
    EXPECT_EQ(grid.GetSelectedCell(), 0);
}

TEST_F(Y11Grid, ClicksKeysAndScrollingNotifyTheParent)
{
    CMultiCell grid;
    Make(grid);
    // Six cells in three columns, one row visible: cells are 100 x 200 pixels.
    grid.SetCellCount(6, 3, 1, TRUE);
    CRect client;
    grid.GetClientRect(&client);
    const int w = client.Width() / 3;
    grid.SendMessage(WM_LBUTTONDOWN, 0, At(CPoint(w + 5, 10)));
    EXPECT_EQ(grid.GetSelectedCell(), 1);
    EXPECT_EQ(parent.notes, (std::vector<UINT>{LBN_SELCHANGE}));
    // Every press reports, the same cell again too; a double click reports both.
    grid.SendMessage(WM_LBUTTONDOWN, 0, At(CPoint(w + 5, 10)));
    EXPECT_EQ(parent.notes.size(), 2u);
    grid.SendMessage(WM_LBUTTONDBLCLK, 0, At(CPoint(2 * w + 5, 10)));
    EXPECT_EQ(grid.GetSelectedCell(), 2);
    EXPECT_EQ(parent.notes, (std::vector<UINT>{LBN_SELCHANGE, LBN_SELCHANGE, LBN_SELCHANGE, LBN_DBLCLK}));
    parent.notes.clear();

    struct Case {
        UINT key;
        int from;
        int to;
        int top;
    };
    const Case cases[] = {
        {VK_DOWN, 1, 4, 1}, {VK_UP, 4, 1, 0},   {VK_RIGHT, 2, 3, 1}, {VK_LEFT, 0, 0, 0},
        {VK_END, 0, 5, 1},  {VK_HOME, 5, 0, 0}, {VK_NEXT, 0, 3, 1},  {VK_DOWN, 5, 5, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.key * 100 + c.from);
        grid.SelectCell(c.from);
        grid.SendMessage(WM_KEYDOWN, c.key, 0);
        EXPECT_EQ(grid.GetSelectedCell(), c.to);
        EXPECT_EQ(grid.GetTopRow(), c.top);
    }
    // Scrolling moves the rows, never past the last one; the selection stays.
    grid.SelectCell(0);
    grid.SendMessage(WM_VSCROLL, SB_LINEDOWN, 0);
    EXPECT_EQ(grid.GetTopRow(), 1);
    grid.SendMessage(WM_VSCROLL, SB_PAGEDOWN, 0);
    EXPECT_EQ(grid.GetTopRow(), 1);
    grid.SendMessage(WM_VSCROLL, SB_TOP, 0);
    EXPECT_EQ(grid.GetTopRow(), 0);
    grid.SendMessage(WM_MOUSEWHEEL, WPARAM(DWORD(WORD(-120)) << 16), 0);
    EXPECT_EQ(grid.GetTopRow(), 1);
    EXPECT_EQ(grid.GetSelectedCell(), 0);
    // Hits count from the first visible row.
    EXPECT_EQ(grid.HitTestCell(CPoint(5, 5)), 3);
}

TEST_F(Y11Grid, FolderOfLabelFilesByMode)
{
    vx::test::TempDir dir;
    Touch(dir.path() + "/c.lbx");
    Touch(dir.path() + "/a.lbx");
    Touch(dir.path() + "/B.lbl");
    Touch(dir.path() + "/d.MBL");
    Touch(dir.path() + "/e.lbp");
    Touch(dir.path() + "/notes.txt");
    std::filesystem::create_directories(dir.path() + "/folder.lbx");
    const CString folder = Wide(dir.path());
    struct Case {
        int mode;
        const char16_t* select;
        std::vector<std::u16string> names;
        int selected;
    };
    const Case cases[] = {
        {VX_THUMB_STYLES, u"b.LBL", {u"a.lbx", u"B.lbl", u"c.lbx", u"d.MBL"}, 1},
        {VX_THUMB_LABELS, nullptr, {u"a.lbx", u"B.lbl", u"c.lbx", u"d.MBL"}, 0},
        {VX_THUMB_STYLES, u"missing.lbx", {u"a.lbx", u"B.lbl", u"c.lbx", u"d.MBL"}, 0},
        {VX_THUMB_OBJECTS, u"e.lbp", {u"e.lbp"}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mode);
        CLayoutFileView view;
        view.m_mode = c.mode;
        Make(view);
        EXPECT_EQ(view.SetFolder(folder, 100, 100, c.select), int(c.names.size()));
        EXPECT_EQ(Texts(view), c.names);
        CString name;
        EXPECT_EQ(view.GetSelectedName(name), c.selected);
        EXPECT_EQ(U(name), c.names[size_t(c.selected)]);
        // Three columns and two rows of 100 x 100 fit in 300 x 200.
        EXPECT_EQ(view.GetColumns(), 3);
        EXPECT_EQ(view.GetVisibleRows(), 2);
        EXPECT_FALSE(view.HasImage(0));
        view.DestroyWindow();
    }
    // An empty folder (or none) lists nothing and has no selected name.
    vx::test::TempDir empty;
    CLayoutFileView view;
    Make(view);
    EXPECT_EQ(view.SetFolder(Wide(empty.path()), 100, 100, u"a.lbx"), 0);
    CString name;
    EXPECT_EQ(view.GetSelectedName(name), -1);
    EXPECT_TRUE(name.IsEmpty());
    EXPECT_EQ(view.SetFolder(u"", 100, 100, nullptr), 0);
    EXPECT_EQ(view.GetSelectedName(name), -1);
}

TEST_F(Y11Grid, ThumbnailsAreRenderedOnceAndKeptForTheFolder)
{
    vx::test::TempDir dir;
    SaveLabel(dir.path() + "/one.lbx");
    SaveLabel(dir.path() + "/two.lbx");
    Touch(dir.path() + "/broken.lbx");
    CLayoutFileView view;
    view.m_mode = VX_THUMB_LABELS;
    Make(view);
    parent.drawsCells = true;
    parent.view = &view;
    ASSERT_EQ(view.SetFolder(Wide(dir.path()), 100, 100, u"two.lbx"), 3);
    EXPECT_EQ(Texts(view), (std::vector<std::u16string>{u"broken.lbx", u"one.lbx", u"two.lbx"}));
    for (int i = 0; i < 3; ++i)
        EXPECT_FALSE(view.HasImage(i));
    // Painting asks the parent to draw each visible cell; the parent hands it to the view.
    QImage shot = view.GetWidget()->grab().toImage();
    ASSERT_GE(parent.drawn.size(), 3u);
    EXPECT_EQ(std::vector<int>(parent.drawn.begin(), parent.drawn.begin() + 3), (std::vector<int>{0, 1, 2}));
    EXPECT_FALSE(view.HasImage(0));
    EXPECT_TRUE(view.HasFailed(0));
    EXPECT_TRUE(view.HasImage(1));
    EXPECT_TRUE(view.HasImage(2));
    EXPECT_FALSE(view.HasImage(3));
    // The thumbnail shows white paper inside the cell of "one.lbx".
    const CRect cell = view.GetCellRect(1);
    int white = 0;
    for (int y = cell.top; y < cell.bottom; ++y)
        for (int x = cell.left; x < cell.right; ++x)
            white += (shot.pixel(x, y) & 0xFFFFFF) == 0xFFFFFF;
    EXPECT_GT(white, 100);

    // The same folder again keeps the pictures; another folder drops them.
    EXPECT_EQ(view.SetFolder(Wide(dir.path()), 100, 100, nullptr), 3);
    EXPECT_TRUE(view.HasImage(1));
    EXPECT_EQ(view.SetFolder(nullptr, 100, 100, nullptr), 3);
    EXPECT_TRUE(view.HasImage(1));
    vx::test::TempDir other;
    SaveLabel(other.path() + "/three.lbx");
    EXPECT_EQ(view.SetFolder(Wide(other.path()), 100, 100, nullptr), 1);
    EXPECT_FALSE(view.HasImage(0));
    EXPECT_FALSE(view.HasFailed(0));
}

// ---- object-file thumbnails ------------------------------------------------------------------

// An object that paints its rectangle in its brush colour, stored like any label object.
} // namespace

class Y11Swatch : public CVxObj {
    DECLARE_SERIAL(Y11Swatch)
public:
    Y11Swatch() = default;
    Y11Swatch(const RECT& r, COLORREF colour) : CVxObj(r) { m_logBrush.lbColor = colour; }
    void Draw(CDC* dc, UINT) override { dc->FillSolidRect(&m_rect, m_logBrush.lbColor); }
    CVxObj* Clone() override
    {
        auto* c = new Y11Swatch;
        *c = *this;
        return c;
    }
};

IMPLEMENT_SERIAL(Y11Swatch, CVxObj, VERSIONABLE_SCHEMA | 1)

namespace {

class Y11ObjectFile : public ::testing::Test {
protected:
    void SetUp() override
    {
        vx::EnsureTestApplication();
        doctest::Prepare();
        doc.m_bAutoDelete = FALSE;
    }
    void TearDown() override
    {
        vx::SetActiveVxView(nullptr);
        doc.RemoveView(&view);
    }
    void MakeActive()
    {
        doc.AddView(&view);
        vx::SetActiveVxView(view.GetVxView());
        doc.GetActivePage()->m_sheet.m_monochrome = FALSE;
    }
    CVxDoc doc;
    CModelTestView view;
    vx::test::TempDir dir;
};

TEST_F(Y11ObjectFile, DrawsTheObjectsOfAPartsFile)
{
    // A red box on the left half of the objects' extent, a white one on the right.
    const std::string path = dir.path() + "/parts.lbp";
    {
        CVxDoc source;
        source.m_bAutoDelete = FALSE;
        auto* red = new Y11Swatch(RECT{0, 0, 360, 720}, RGB(255, 0, 0));
        auto* white = new Y11Swatch(RECT{360, 0, 720, 720}, RGB(255, 255, 255));
        source.AddObject(red, FALSE, 0);
        source.AddObject(white, FALSE, 0);
        ASSERT_TRUE(vx::SaveObjectsToPartsFile(&source, Wide(path), nullptr, false));
    }
    const RECT cell{0, 0, 30, 30};
    auto draw = [&](const std::string& file, BOOL mirrored, QImage& image) {
        image = QImage(30, 30, QImage::Format_RGB32);
        image.fill(qRgb(0, 255, 0));
        CDC dc;
        dc.AttachImage(&image);
        return DrawObjectFileThumbnail(Wide(file), &dc, cell, mirrored);
    };
    QImage image;
    // Without an active label nothing is drawn.
    EXPECT_FALSE(draw(path, FALSE, image));
    EXPECT_EQ(image.pixel(5, 15), qRgb(0, 255, 0));

    MakeActive();
    struct Case {
        BOOL mirrored;
        QRgb left;
        QRgb right;
    };
    const Case cases[] = {{FALSE, qRgb(255, 0, 0), qRgb(255, 255, 255)}, {TRUE, qRgb(255, 255, 255), qRgb(255, 0, 0)}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mirrored);
        ASSERT_TRUE(draw(path, c.mirrored, image));
        EXPECT_EQ(image.pixel(5, 15), c.left);
        EXPECT_EQ(image.pixel(24, 15), c.right);
    }
    // A file that is not an object file, or none, draws nothing.
    Touch(dir.path() + "/junk.lbp");
    EXPECT_FALSE(draw(dir.path() + "/junk.lbp", FALSE, image));
    EXPECT_FALSE(draw(dir.path() + "/missing.lbp", FALSE, image));
    EXPECT_EQ(image.pixel(5, 15), qRgb(0, 255, 0));
}

// ---- styles made ready for display -----------------------------------------------------------

// A text-bearing placeholder as the text module reports it.
class ShownText : public CTextObj {
public:
    explicit ShownText(const RECT& r) : CTextObj(r) { m_lock = 0; }
    INT_PTR QueryState(VxQuery code, LPARAM arg, void* out) override
    {
        return code == VxQuery::TextEditable ? 1 : CTextObj::QueryState(code, arg, out);
    }
};

// A picture placeholder that notes the empty paste.
class ShownPicture : public CVxObj {
public:
    explicit ShownPicture(const RECT& r) : CVxObj(r) { m_lock = 0; }
    INT_PTR QueryState(VxQuery code, LPARAM arg, void* out) override
    {
        return code == VxQuery::StyleKind ? VX_STYLE_KIND_PICTURE : CVxObj::QueryState(code, arg, out);
    }
    BOOL PasteData(void* data, UINT format, int) override
    {
        emptied += (!data && format == 0) ? 1 : 0;
        return TRUE;
    }
    int emptied = 0;
};

CString TextOf(CVxObj* obj)
{
    CString t;
    obj->GetText(t);
    return t;
}

TEST(Y11StyleDisplay, PlaceholdersShowWhatTheyStandFor)
{
    vx::EnsureTestApplication();
    doctest::Prepare();
    CVxDoc style;
    style.m_bAutoDelete = FALSE;
    style.m_userFields.AddTail(u"Első\\nMásodik");
    auto add = [&](CVxObj* obj) {
        style.AddObject(obj, FALSE, 0);
        return obj;
    };
    CVxObj* ole = add(new CVxOleObj(RECT{0, 0, 100, 100}));
    CVxObj* merged = add(new ShownText(RECT{0, 0, 100, 100}));
    merged->m_templateMerge = SetTemplateMergeKind(0, VX_TM_USERDEF);
    CVxObj* named = add(new ShownText(RECT{0, 0, 100, 100}));
    named->m_objectName = u"Cégnév";
    CVxObj* unnamed = add(new ShownText(RECT{0, 0, 100, 100}));
    unnamed->m_objectName.Empty();
    auto* fixed = static_cast<CTextObj*>(add(new ShownText(RECT{0, 0, 100, 100})));
    fixed->m_control = VX_FIXEDFRAME;
    fixed->m_shrink = FALSE;
    fixed->m_frameFollowsText = FALSE;
    fixed->SetText(u"marad");
    fixed->m_lock = VX_LOCK_STYLE;
    auto* picture = static_cast<ShownPicture*>(add(new ShownPicture(RECT{0, 0, 100, 100})));
    auto* fixedPicture = static_cast<ShownPicture*>(add(new ShownPicture(RECT{0, 0, 100, 100})));
    fixedPicture->m_lock = VX_LOCK_TEXT;

    EXPECT_EQ(PrepareStyleForDisplay(&style), 1);
    EXPECT_EQ(style.GetObjectList()->FindObj(ole), nullptr);
    EXPECT_EQ(style.GetObjectList()->GetCount(), 6);
    struct Case {
        CVxObj* obj;
        CString text;
    };
    const Case cases[] = {
        {merged, u"Első\r\nMásodik"},
        {named, u"Cégnév"},
        {unnamed, u"Szöveg"}, // the type name
        {fixed, u"marad"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(QString::fromUtf16(c.text.GetString()).toStdString());
        EXPECT_EQ(TextOf(c.obj), c.text);
    }
    EXPECT_EQ(picture->emptied, 1);
    EXPECT_EQ(fixedPicture->emptied, 0);
    EXPECT_EQ(PrepareStyleForDisplay(nullptr), 1);
}

// ---- targets of pasted text ------------------------------------------------------------------

// A text placeholder of a layout style (only those take pasted text), columns x rows
// full-width cells of 100 units.
CTextObj* Frame(int columns, int rows)
{
    // A cell is as high as the font and half as wide.
    auto* t = new CTextObj(RECT{0, 0, columns * 50, rows * 100});
    t->m_font.m_size = 100;
    t->m_nullBlock = TRUE;
    return t;
}

TEST(Y11PasteTargets, TheTextGoesWhereItFits)
{
    vx::EnsureTestApplication();
    // Capacities (columns x rows x 2): small 4 (1 row), wide 20 (1 row), tall 40 (2 rows),
    // big 200 (10 rows).
    CTextObj* small = Frame(2, 1);
    CTextObj* wide = Frame(10, 1);
    CTextObj* tall = Frame(10, 2);
    CTextObj* big = Frame(10, 10);
    CVxObj plain(RECT{0, 0, 5000, 5000});
    const std::u16string long300(300, u'x');
    struct Case {
        const char* what;
        std::u16string text;
        std::vector<CVxObj*> candidates;
        std::vector<CVxObj*> expected;
    };
    const Case cases[] = {
        // Every fitting frame the text fills to an eighth at least.
        {"fills", u"abcd", {small, big, wide}, {small, wide}},
        {"two fill", u"abcdefghij", {big, wide, tall}, {wide, tall}},
        // None filled enough: the smallest that holds it.
        {"smallest fitting", u"ab", {big, tall}, {tall}},
        // Nothing holds it: the largest.
        {"largest", long300.c_str(), {small, big, wide}, {big}},
        // Two line breaks followed by text need two rows at least.
        {"breaks", u"a\r\nb\r\nc", {wide, tall}, {tall}},
        // A break at the end is not followed by text.
        {"trailing break", u"abc\r\n", {wide}, {wide}},
        // Objects that are not texts are never chosen.
        {"no texts", u"abc", {&plain}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CVxObjList candidates, out;
        for (CVxObj* o : c.candidates)
            candidates.AddTail(reinterpret_cast<CObject*>(o));
        EXPECT_TRUE(SelectPasteTextTargetsForText(c.text.c_str(), &candidates, out));
        std::vector<CVxObj*> got;
        for (POSITION p = out.GetHeadPosition(); p;)
            got.push_back(out.GetNextObj(p));
        EXPECT_EQ(got, c.expected);
    }
    CVxObjList candidates, out;
    candidates.AddTail(reinterpret_cast<CObject*>(big));
    EXPECT_FALSE(SelectPasteTextTargetsForText(u"", &candidates, out));
    EXPECT_TRUE(out.IsEmpty());

    // Through a data object: the Unicode text is what counts.
    COleDataSource source;
    const std::u16string text = u"abcd";
    source.CacheData(CF_UNICODETEXT, text.c_str(), (text.size() + 1) * 2);
    COleDataObject data;
    data.Attach(&source);
    candidates.AddTail(reinterpret_cast<CObject*>(small));
    EXPECT_TRUE(SelectPasteTextTargets(&data, &candidates, out));
    ASSERT_EQ(out.GetCount(), 1);
    EXPECT_EQ(out.GetObjAt(out.GetHeadPosition()), small);
    COleDataSource noText;
    noText.CacheData(CF_DIB, "xx", 2);
    COleDataObject picture;
    picture.Attach(&noText);
    out.RemoveAll();
    EXPECT_FALSE(SelectPasteTextTargets(&picture, &candidates, out));
    EXPECT_FALSE(SelectPasteTextTargets(nullptr, &candidates, out));
    for (CVxObj* o : {static_cast<CVxObj*>(small), static_cast<CVxObj*>(wide), static_cast<CVxObj*>(tall),
                      static_cast<CVxObj*>(big)})
        delete o;
}

} // namespace
