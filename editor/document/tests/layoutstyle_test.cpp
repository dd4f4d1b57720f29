// Layout styles: arranging objects as a block, the style chosen per paper, applying a style
// to a label and the two commands that do it.
#include "docenv.h"
#include "vx/base/fsutil.h"
#include "vx/base/inifile.h"
#include "vx/base/profile.h"
#include "vx/document/frameservices.h"
#include "vx/document/layoutstyle.h"
#include "vx/document/vedoc.h"
#include "vx/document/vxdoc.h"
#include "vx/document/vxhelpers.h"
#include "vx/objects/bitmapobj.h"
#include "vx/testing/testapp.h"
#include "vx/testing/testsupport.h"
#include "vx/textobj/textobj.h"
#include "vx/ui/cmdui.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

namespace {

// A text with a fixed frame, so that the layout leaves it where it is placed.
CTextObj* FixedText(const RECT& r, LPCTSTR text, DWORD lock)
{
    auto* t = new CTextObj(r);
    t->m_control = VX_FIXEDFRAME;
    t->m_shrink = FALSE;
    t->m_frameFollowsText = FALSE;
    t->SetText(text);
    t->m_lock = lock;
    return t;
}

class RecordingCmdUI : public CCmdUI {
public:
    void Enable(BOOL on) override
    {
        enabled = on;
        updated = true;
    }
    BOOL enabled = FALSE;
    bool updated = false;
};

CString Text(CVxObj* obj)
{
    CString t;
    obj->GetText(t);
    return t;
}

void Touch(const std::string& path)
{
    std::ofstream(path) << "x";
}

class LayoutStyleTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        vx::EnsureTestApplication();
        doctest::Prepare();
        LayoutStyleEnv() = VxLayoutStyleEnv{};
        std::filesystem::create_directories(dir.path() + "/styles/shared");
        std::filesystem::create_directories(dir.path() + "/styles/user");
        LayoutStyleEnv().sharedFolder = Wide(dir.path() + "/styles/shared");
        LayoutStyleEnv().userFolder = Wide(dir.path() + "/styles/user");
    }
    void TearDown() override { LayoutStyleEnv() = VxLayoutStyleEnv{}; }
    static CString Wide(const std::string& s) { return CString(vx::WidePath(s).c_str()); }

    // A label page of 720 x 720 units without margins, no printer.
    static void PlainPaper(CVxDoc& doc)
    {
        CLayoutSheet& sheet = doc.GetActivePage()->m_sheet;
        sheet.SetPrinter(nullptr);
        sheet.m_width = 720;
        sheet.m_height = 720;
        sheet.m_orientation = 1;
        sheet.m_autoLength = FALSE;
        sheet.m_margins = RECT{};
        doc.m_cachedSheetRect = RECT{};
    }

    vx::test::TempDir dir;
};

TEST_F(LayoutStyleTest, BlockOfTwoSquaresInASquareTarget)
{
    CVxObj a(RECT{0, 0, 100, 100}), b(RECT{300, 0, 400, 100});
    CVxObjList list;
    list.AddTail(reinterpret_cast<CObject*>(&a));
    list.AddTail(reinterpret_cast<CObject*>(&b));
    std::map<CVxObj*, RECT> placed;
    FitObjectsToRect(&list, RECT{0, 0, 1000, 1000}, placed, FALSE, nullptr);
    // Stretched to fill: each becomes a tall rectangle, side by side.
    EXPECT_EQ(placed[&a], (RECT{0, 0, 500, 1000}));
    EXPECT_EQ(placed[&b], (RECT{500, 0, 1000, 1000}));
    // Keeping the aspect with the anchor at the centre: 2:1 block centred in the square.
    CVxObj anchor(RECT{0, 0, 10, 10});
    anchor.m_anchor = 9;
    FitObjectsToRect(&list, RECT{0, 0, 1000, 1000}, placed, TRUE, &anchor);
    EXPECT_EQ(placed[&a], (RECT{0, 250, 500, 750}));
    EXPECT_EQ(placed[&b], (RECT{500, 250, 1000, 750}));
    // The objects themselves are not changed.
    EXPECT_EQ(a.m_rect, (RECT{0, 0, 100, 100}));
}

TEST_F(LayoutStyleTest, ObjectsSortedInReadingOrder)
{
    CVxObj lowLeft(RECT{0, 200, 10, 210}), topRight(RECT{300, 0, 310, 10}), topLeft(RECT{0, 0, 10, 10}),
        twin(RECT{0, 0, 20, 20});
    CVxObjList source, rows, columns;
    for (CVxObj* o : {&lowLeft, &topRight, &topLeft, &twin})
        source.AddTail(reinterpret_cast<CObject*>(o));
    EXPECT_EQ(CollectObjectsSortedByPosition(&source, rows, TRUE, nullptr, TRUE), 4);
    std::vector<CVxObj*> got;
    for (POSITION p = rows.GetHeadPosition(); p;)
        got.push_back(rows.GetNextObj(p));
    EXPECT_EQ(got, (std::vector<CVxObj*>{&topLeft, &twin, &topRight, &lowLeft})); // equal keys keep order
    CollectObjectsSortedByPosition(&source, columns, FALSE, nullptr, TRUE);
    got.clear();
    for (POSITION p = columns.GetHeadPosition(); p;)
        got.push_back(columns.GetNextObj(p));
    EXPECT_EQ(got, (std::vector<CVxObj*>{&topLeft, &twin, &lowLeft, &topRight}));
}

TEST_F(LayoutStyleTest, StyleChosenForThePaper)
{
    CVxDoc doc;
    PlainPaper(doc);
    CLayoutSheet& paper = doc.GetActivePage()->m_sheet;
    paper.m_format = 7;
    const std::string shared = dir.path() + "/styles/shared";
    CString path;
    // Nothing configured, nothing in the folder.
    GetLayoutStyleFileForSheet(path, paper);
    EXPECT_TRUE(path.IsEmpty());
    // The first label file of the shared folder, by name.
    Touch(shared + "/b.lbx");
    Touch(shared + "/A.mbl");
    Touch(shared + "/0.txt");
    GetLayoutStyleFileForSheet(path, paper);
    EXPECT_EQ(path, Wide(shared + "/A.mbl"));
    // The INI file beside the folder names the format's style, then "default".
    const CString family = GetMediaFamilyName(paper);
    EXPECT_EQ(family, CString(u"Paper"));
    {
        std::ofstream ini(dir.path() + "/styles/LayoutStyle.ini");
        ini << "[Paper]\r\ndefault=b.lbx\r\n";
    }
    GetLayoutStyleFileForSheet(path, paper);
    EXPECT_EQ(path, Wide(shared + "/b.lbx"));
    {
        std::ofstream ini(dir.path() + "/styles/LayoutStyle.ini");
        ini << "[Paper]\r\n7=sub\r\ndefault=b.lbx\r\n";
    }
    std::filesystem::create_directories(shared + "/sub");
    Touch(shared + "/sub/z.lbl");
    GetLayoutStyleFileForSheet(path, paper); // a folder: its first label file
    EXPECT_EQ(path, Wide(shared + "/sub/z.lbl"));
    // The user's last choice wins while its file exists.
    const std::string mine = dir.path() + "/styles/user/mine.lbx";
    Touch(mine);
    SaveLayoutStyleChoice(paper, Wide(mine));
    EXPECT_EQ(CString(vx::CurrentProfile().GetProfileStringW(u"Settings\\LayoutStyle\\Paper", u"7", u"").c_str()),
              Wide(mine));
    SelectLayoutStyleFile(path, paper);
    EXPECT_EQ(path, Wide(mine));
    std::filesystem::remove(mine);
    SelectLayoutStyleFile(path, paper);
    EXPECT_EQ(path, Wide(shared + "/sub"));
}

// The style: a fixed frame (lock bit 2 as new objects have it) and two text placeholders.
class ApplyStyle : public LayoutStyleTest {
protected:
    void MakeStyle(CLayoutStyle& style)
    {
        auto* s = new CVxDoc;
        PlainPaper(*s);
        fixedObj = new CVxObj(RECT{0, 0, 720, 100});
        s->AddObject(fixedObj, FALSE, 0);
        auto* first = FixedText(RECT{0, 100, 720, 300}, u"", 0);
        s->AddObject(first, FALSE, 0);
        first->m_objectName = u"Title"; // after AddObject, which names objects
        s->AddObject(FixedText(RECT{0, 300, 720, 720}, u"", 0), FALSE, 0);
        style.SetStyleDocument(s);
    }
    CVxObj* fixedObj = nullptr;
};

TEST_F(ApplyStyle, PlaceholdersTakeTheLabelsTexts)
{
    CVxDoc doc;
    PlainPaper(doc);
    auto* body1 = FixedText(RECT{0, 400, 100, 450}, u"second", 0);
    auto* body0 = FixedText(RECT{0, 300, 100, 350}, u"first", 0);
    auto* title = FixedText(RECT{0, 600, 100, 650}, u"heading", 0);
    doc.AddObject(body1, FALSE, 0);
    doc.AddObject(body0, FALSE, 0);
    doc.AddObject(title, FALSE, 0);
    title->m_objectName = u"Title"; // AddObject names objects; the match is by name
    const int steps = GetActiveUndoManager(&doc)->CountUndoable();

    CLayoutStyle style;
    MakeStyle(style);
    ASSERT_EQ(style.Apply(&doc, FALSE), 1);
    CVxObjList* list = doc.GetObjectList();
    ASSERT_EQ(list->GetCount(), 3);
    std::vector<CVxObj*> objs;
    for (POSITION p = list->GetHeadPosition(); p;)
        objs.push_back(list->GetNextObj(p));
    // The fixed frame is copied at the bottom, marked; the label's own texts are gone,
    // merged into copies of the placeholders: the named one takes its namesake, the last one
    // all the rest in reading order.
    EXPECT_EQ(objs[0]->m_insertMark, 1);
    EXPECT_EQ(objs[0]->m_rect, (RECT{0, 0, 720, 100}));
    CString texts[2] = {Text(objs[1]), Text(objs[2])};
    std::sort(std::begin(texts), std::end(texts));
    EXPECT_EQ(texts[0], CString(u"first\r\nsecond"));
    EXPECT_EQ(texts[1], CString(u"heading"));
    EXPECT_EQ(list->FindObj(title), nullptr);
    EXPECT_EQ(GetActiveUndoManager(&doc)->CountUndoable(), steps + 1);
    EXPECT_EQ(GetActiveUndoManager(&doc)->GetCurrentActionCode(), VX_UNDO_STEP_LAYOUT_STYLE);

    // A second application removes what the first one copied in before matching again.
    CLayoutStyle again;
    MakeStyle(again);
    ASSERT_EQ(again.Apply(&doc, FALSE), 1);
    int marked = 0;
    for (POSITION p = list->GetHeadPosition(); p;)
        marked += list->GetNextObj(p)->m_insertMark ? 1 : 0;
    EXPECT_EQ(marked, 1);
    EXPECT_EQ(list->GetCount(), 3);
}

// Texts as the text module makes them, in the style and in the label, with no stand-in for
// their kind: texts once answered no kind, so the placeholder was copied in as a fixed object
// beside the label's texts.
TEST_F(ApplyStyle, OrdinaryTextsAreMatchedByTheirKind)
{
    auto* s = new CVxDoc;
    PlainPaper(*s);
    auto* placeholder = new CTextObj(RECT{0, 0, 720, 720});
    placeholder->m_control = VX_FIXEDFRAME;
    placeholder->m_shrink = FALSE;
    placeholder->m_frameFollowsText = FALSE;
    s->AddObject(placeholder, FALSE, 0);
    placeholder->m_lock = 0;
    CLayoutStyle style;
    style.SetStyleDocument(s);

    CVxDoc doc;
    PlainPaper(doc);
    auto* second = new CTextObj(RECT{0, 400, 100, 450});
    second->SetText(u"second");
    auto* first = new CTextObj(RECT{0, 300, 100, 350});
    first->SetText(u"first");
    doc.AddObject(second, FALSE, 0);
    doc.AddObject(first, FALSE, 0);
    ASSERT_EQ(style.Apply(&doc, FALSE), 1);
    CVxObjList* list = doc.GetObjectList();
    ASSERT_EQ(list->GetCount(), 1);
    CVxObj* merged = list->GetObjAt(list->GetHeadPosition());
    EXPECT_NE(merged, first);
    EXPECT_NE(merged, second);
    EXPECT_EQ(merged->m_insertMark, 0) << "a filled placeholder, not a fixed copy";
    EXPECT_EQ(Text(merged), CString(u"first\r\nsecond"));
}

// Empty placeholders of the label (a text showing only its placeholder name, a picture
// without a picture) go before matching: neither stays on the page nor lends its
// placeholder text to the merged text, and the one undo step brings them back.
TEST_F(ApplyStyle, EmptyPlaceholdersOfTheLabelAreRemoved)
{
    struct Case {
        const char* what;
        CVxObj* (*make)();
    };
    const Case cases[] = {
        {"empty text placeholder",
         [] {
             CVxObj* t = FixedText(RECT{0, 100, 300, 200}, u"", 0);
             t->PasteData(nullptr, 0, 0);
             return t;
         }},
        {"picture without a picture", [] { return static_cast<CVxObj*>(new CBitmapObj(RECT{0, 500, 300, 700})); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto* s = new CVxDoc;
        PlainPaper(*s);
        s->AddObject(FixedText(RECT{0, 0, 720, 720}, u"", 0), FALSE, 0);
        CLayoutStyle style;
        style.SetStyleDocument(s);

        CVxDoc doc;
        PlainPaper(doc);
        CVxObj* empty = c.make();
        doc.AddObject(empty, FALSE, 0);
        ASSERT_NE(empty->QueryState(VxQuery::PlaceholderKind), 0);
        doc.AddObject(FixedText(RECT{0, 300, 100, 350}, u"own", 0), FALSE, 0);
        ASSERT_EQ(style.Apply(&doc, FALSE), 1);
        CVxObjList* list = doc.GetObjectList();
        EXPECT_EQ(list->FindObj(empty), nullptr);
        ASSERT_EQ(list->GetCount(), 1);
        EXPECT_EQ(Text(list->GetObjAt(list->GetHeadPosition())), CString(u"own"));
        GetActiveUndoManager(&doc)->Undo(1);
        EXPECT_NE(list->FindObj(empty), nullptr);
    }
}

// On a tape whose length follows its objects, the style's objects are placed across the
// whole width, as long as the style's proportions ask, not stretched along the whole tape.
TEST_F(ApplyStyle, AnAutoLengthTapeTakesTheStylesProportions)
{
    struct Case {
        const char* what;
        int orientation; // 0: the length runs across the page, 1: down
        RECT placed;
    };
    for (const Case& c : {Case{"length along x", 0, RECT{0, 170, 680, 340}}, Case{"length along y", 1, RECT{170, 0, 340, 680}}}) {
        SCOPED_TRACE(c.what);
        auto* s = new CVxDoc;
        PlainPaper(*s);
        s->GetActivePage()->m_sheet.m_width = 360;
        s->GetActivePage()->m_sheet.m_height = 720;
        s->GetActivePage()->m_sheet.m_orientation = c.orientation;
        RECT styleRect{};
        s->CalcSheetRect(&styleRect, nullptr, FALSE);
        // The placeholder fills the far half of the style across and all of it along.
        RECT half = styleRect;
        (c.orientation ? half.left : half.top) = c.orientation ? (styleRect.left + styleRect.right) / 2
                                                               : (styleRect.top + styleRect.bottom) / 2;
        auto* placeholder = FixedText(half, u"", 0);
        s->AddObject(placeholder, FALSE, 0);
        placeholder->m_lock = 0;
        CLayoutStyle style;
        style.SetStyleDocument(s);

        CVxDoc doc;
        PlainPaper(doc);
        CLayoutSheet& tape = doc.GetActivePage()->m_sheet;
        tape.m_width = 340; // across
        tape.m_height = 28340; // the length its printer names
        tape.m_orientation = c.orientation;
        tape.m_autoLength = TRUE;
        ASSERT_EQ(style.Apply(&doc, FALSE), 1);
        CVxObjList* list = doc.GetObjectList();
        ASSERT_EQ(list->GetCount(), 1);
        EXPECT_EQ(list->GetObjAt(list->GetHeadPosition())->m_rect, c.placed);
    }
}

// The style's objects are placed by where they lie on its paper: a style on the label's own
// paper, margins and all, leaves a placeholder where it stands, also one reaching into the
// margins (mapping the style's printable area onto the label's whole paper flung it outwards).
TEST_F(ApplyStyle, AStyleOnTheSamePaperKeepsItsPlaceholdersWhereTheyAre)
{
    auto withMargins = [](CVxDoc& d) {
        PlainPaper(d);
        d.GetActivePage()->m_sheet.m_margins = RECT{72, 72, 72, 72};
    };
    auto* s = new CVxDoc;
    withMargins(*s);
    auto* placeholder = FixedText(RECT{36, 36, 684, 300}, u"", 0);
    s->AddObject(placeholder, FALSE, 0);
    placeholder->m_lock = 0;
    CLayoutStyle style;
    style.SetStyleDocument(s);

    CVxDoc doc;
    withMargins(doc);
    ASSERT_EQ(style.Apply(&doc, FALSE), 1);
    CVxObjList* list = doc.GetObjectList();
    ASSERT_EQ(list->GetCount(), 1);
    EXPECT_EQ(list->GetObjAt(list->GetHeadPosition())->m_rect, (RECT{36, 36, 684, 300}));
}

// A style made for another paper is placed by the printable areas: its field filling the
// style's printable area fills the label's, and never lands in the label's lead margin, which
// its printer does not reach (mapping the whole papers put it there).
TEST_F(ApplyStyle, AStyleForAnotherPaperLandsInsideTheLabelsMargins)
{
    auto* s = new CVxDoc;
    PlainPaper(*s);
    s->GetActivePage()->m_sheet.m_margins = RECT{72, 72, 72, 72};
    auto* placeholder = FixedText(RECT{72, 72, 648, 648}, u"", 0);
    s->AddObject(placeholder, FALSE, 0);
    placeholder->m_lock = 0;
    CLayoutStyle style;
    style.SetStyleDocument(s);

    CVxDoc doc;
    PlainPaper(doc);
    CLayoutSheet& label = doc.GetActivePage()->m_sheet;
    label.m_width = 360;
    label.m_height = 360;
    label.m_margins = RECT{56, 0, 0, 0};
    doc.m_cachedSheetRect = RECT{};
    RECT drawing{};
    doc.CalcSheetRect(nullptr, &drawing, FALSE);
    ASSERT_EQ(drawing, (RECT{56, 0, 360, 360}));
    ASSERT_EQ(style.Apply(&doc, FALSE), 1);
    CVxObjList* list = doc.GetObjectList();
    ASSERT_EQ(list->GetCount(), 1);
    EXPECT_EQ(list->GetObjAt(list->GetHeadPosition())->m_rect, drawing);
}

TEST_F(ApplyStyle, MissingOrUnreadableStyleChangesNothing)
{
    CVxDoc doc;
    PlainPaper(doc);
    doc.AddObject(new CVxObj(RECT{0, 0, 10, 10}), FALSE, 0);
    const int steps = GetActiveUndoManager(&doc)->CountUndoable();
    EXPECT_FALSE(doc.ApplyLayoutStyle(u"", FALSE, TRUE));
    EXPECT_FALSE(doc.ApplyLayoutStyle(Wide(dir.path() + "/none.lbx"), FALSE, TRUE));
    const std::string junk = dir.path() + "/junk.lbx";
    Touch(junk);
    EXPECT_FALSE(doc.ApplyLayoutStyle(Wide(junk), FALSE, TRUE));
    EXPECT_EQ(GetActiveUndoManager(&doc)->CountUndoable(), steps);
    EXPECT_EQ(doc.GetObjectList()->GetCount(), 1);
}

TEST_F(ApplyStyle, CommandsThroughTheDocumentsMap)
{
    // A style file the default command finds beside the paper's settings.
    const std::string shared = dir.path() + "/styles/shared";
    {
        CVeDoc source;
        source.m_bAutoDelete = FALSE;
        ASSERT_TRUE(source.OnNewDocument());
        source.GetActivePage()->m_sheet.SetPrinter(nullptr);
        auto* fixed = new CTextObj(RECT{10, 10, 200, 100});
        fixed->m_control = VX_FIXEDFRAME;
        fixed->m_shrink = FALSE;
        fixed->m_frameFollowsText = FALSE;
        fixed->SetText(u"Fixed");
        source.AddObject(fixed, FALSE, 0);
        ASSERT_TRUE(source.OnSaveDocument(Wide(shared + "/style.lbx")));
    }
    CVeDoc doc;
    doc.m_bAutoDelete = FALSE;
    ASSERT_TRUE(doc.OnNewDocument());
    doc.GetActivePage()->m_sheet.SetPrinter(nullptr);
    doc.SetModifiedFlag(FALSE);

    RecordingCmdUI ui;
    ui.m_nID = VX_ID_APPLY_LAYOUT_STYLE;
    EXPECT_TRUE(doc.OnCmdMsg(VX_ID_APPLY_LAYOUT_STYLE, CN_UPDATE_COMMAND_UI, &ui, nullptr));
    EXPECT_TRUE(ui.updated);
    EXPECT_TRUE(ui.enabled);

    // Cancelling the choice changes nothing.
    int asked = 0;
    LayoutStyleEnv().chooseStyle = [&](CVxDoc*, CString&) {
        ++asked;
        return FALSE;
    };
    EXPECT_TRUE(doc.OnCmdMsg(VX_ID_APPLY_LAYOUT_STYLE, CN_COMMAND, nullptr, nullptr));
    EXPECT_EQ(asked, 1);
    EXPECT_EQ(doc.GetObjectList()->GetCount(), 0);
    EXPECT_FALSE(doc.IsModified());

    // A TemplatePath that names a missing file falls back to the paper's default style.
    vx::CurrentProfile().WriteProfileStringW(u"Layout Settings", u"TemplatePath", vx::WidePath(dir.path() + "/gone.lbx").c_str());
    // The style file loads with its object and is the paper's default style.
    {
        CLayoutStyle probe;
        ASSERT_TRUE(probe.LoadStyleDocument(Wide(shared + "/style.lbx")));
        ASSERT_EQ(probe.m_style->GetObjectList()->GetCount(), 1);
        CString p;
        GetLayoutStyleFileForSheet(p, doc.GetActivePage()->m_sheet);
        ASSERT_EQ(p, Wide(shared + "/style.lbx"));
    }
    EXPECT_TRUE(doc.OnCmdMsg(VX_ID_APPLY_DEFAULT_LAYOUT_STYLE, CN_COMMAND, nullptr, nullptr));
    ASSERT_EQ(doc.GetObjectList()->GetCount(), 1);
    EXPECT_TRUE(doc.IsModified());

    // The chosen style is applied; an open user database offers the field command (no main
    // window here, so only the binding is asked).
    int bound = 0;
    LayoutStyleEnv().autoBindFieldsByName = [&](CVxDoc*) { ++bound; };
    LayoutStyleEnv().chooseStyle = [&](CVxDoc*, CString& path) {
        path = Wide(shared + "/style.lbx");
        return TRUE;
    };
    EXPECT_TRUE(doc.OnCmdMsg(VX_ID_APPLY_LAYOUT_STYLE, CN_COMMAND, nullptr, nullptr));
    EXPECT_EQ(doc.GetObjectList()->GetCount(), 1); // the copy of the first application went
    EXPECT_EQ(bound, 0);                            // no table open
    vx::CurrentProfile().WriteProfileStringW(u"Layout Settings", u"TemplatePath", u"");
}


TEST_F(ApplyStyle, AnEditorStartedByAnAddinTakesThePapersStyleOverTheTemplate)
{
    // The paper's style holds one text, the user's template two.
    const std::string shared = dir.path() + "/styles/shared";
    const std::string templ = dir.path() + "/template.lbx";
    for (const auto& [path, count] : {std::pair{shared + "/style.lbx", 1}, std::pair{templ, 2}}) {
        CVeDoc source;
        source.m_bAutoDelete = FALSE;
        ASSERT_TRUE(source.OnNewDocument());
        source.GetActivePage()->m_sheet.SetPrinter(nullptr);
        for (int i = 0; i < count; ++i)
            source.AddObject(FixedText(RECT{10, 10 + 100 * i, 200, 100 + 100 * i}, u"T", 0), FALSE, 0);
        ASSERT_TRUE(source.OnSaveDocument(Wide(path)));
    }
    vx::CurrentProfile().WriteProfileStringW(u"Layout Settings", u"TemplatePath", vx::WidePath(templ).c_str());
    struct Case {
        const char* what;
        int addInMode;
        int objects;
    };
    for (const Case c : {Case{"started normally", 0, 2}, Case{"started to print", 2, 1}, Case{"started shown", 1, 1}}) {
        SCOPED_TRACE(c.what);
        vx::AppState().addInMode = c.addInMode;
        CVeDoc doc;
        doc.m_bAutoDelete = FALSE;
        ASSERT_TRUE(doc.OnNewDocument());
        doc.GetActivePage()->m_sheet.SetPrinter(nullptr);
        EXPECT_TRUE(doc.OnCmdMsg(VX_ID_APPLY_DEFAULT_LAYOUT_STYLE, CN_COMMAND, nullptr, nullptr));
        EXPECT_EQ(doc.GetObjectList()->GetCount(), c.objects);
    }
    vx::AppState().addInMode = 0;
    vx::CurrentProfile().WriteProfileStringW(u"Layout Settings", u"TemplatePath", u"");
}

} // namespace
