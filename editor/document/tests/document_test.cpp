/*
 * Checks how a CVxDoc keeps its objects: naming and ordering them, hit-testing, measuring
 * auto-length paper, recording undo, and passing records and change notices on. Tests put heap
 * objects into the document through AddObject, call the document, then read back the object list,
 * the active page's undo steps or the objects' own fields. Undo history and sheet belong to the
 * active page, while the name counter, the merge binding and the list of changed objects belong to
 * the document. Small subclasses of CVxObj stand in for real object kinds by answering state
 * queries themselves or by noting the calls they receive.
 */
#include "docenv.h"
#include "vx/document/layoutpage.h"
#include "vx/document/vxdoc.h"
#include "vx/document/vxobj.h"
#include "vx/objects/tableobj.h"
#include "labelview.h"
#include "vx/textobj/textobj.h"

#include <gtest/gtest.h>

#include <memory>
#include <utility>
#include <vector>

namespace {

class DocDocument : public ::testing::Test {
protected:
    // The document is made here and not in a member initializer, so that doctest::Prepare() has
    // run before its constructor does.
    void SetUp() override
    {
        doctest::Prepare();
        doc = std::make_unique<CVxDoc>();
    }
    CVxObjList& List() { return *doc->GetObjectList(); }
    // The rectangle counts only when no object is passed; a given object keeps its own, which is
    // why many calls pass an empty RECT. Position 0 appends to the list. With step left TRUE the
    // add opens an undo step of its own, which tests that count steps have to include.
    CVxObj* Add(const RECT& r, CVxObj* obj = nullptr, BOOL step = TRUE)
    {
        if (!obj)
            obj = new CVxObj(r);
        doc->AddObject(obj, step, 0);
        return obj;
    }
    CUndoManager& Undo() { return doc->GetActivePage()->m_undo; }
    std::unique_ptr<CVxDoc> doc;
};

// A kind with its own kind code.
class CKindObj : public CVxObj {
public:
    explicit CKindObj(int kind) : CVxObj(RECT{0, 0, 10, 10}), m_kind(kind) {}
    // Answers two codes itself and leaves the others to the base class. Numbering is tied to kind
    // 7, so CKindObj(7) passes a HasNumbering filter, while kinds 1 and 4 do not.
    INT_PTR QueryState(VxQuery code, LPARAM arg = 0, void* out = nullptr) override
    {
        if (code == VxQuery::PlaceholderKind)
            return m_kind;
        if (code == VxQuery::HasNumbering)
            return m_kind == 7;
        return CVxObj::QueryState(code, arg, out);
    }
    int m_kind;
};

// A bound object that notes each record it is given and whether as its field's name.
class CNotedRecords : public CVxObj {
public:
    // The field is borrowed from the test's stack. The destructor clears the pointer before the
    // base destructor runs, so the base part never meets a field that this object does not own.
    explicit CNotedRecords(CDBMergeField* field) : CVxObj(RECT{0, 0, 10, 10}) { m_mergeField = field; }
    ~CNotedRecords() override { m_mergeField = nullptr; }
    void ApplyMergeRecord(CDBMerge* merge, BOOL captionMode) override
    {
        given.emplace_back(merge->GetCurrentRecord(), captionMode);
    }
    std::vector<std::pair<int, BOOL>> given;
};

// Two pages with one bound object each show which pages a call reaches. The second object is added
// after AddPage and lands on the new page, which is the active one from then on.
TEST_F(DocDocument, TheCurrentRecordReachesTheBoundObjectsOfThePagesAsked)
{
    CDBMergeField field(u"Name", 202);
    CDBMerge* merge = doc->CreateMergeBinding();
    merge->m_recordCount = 3;
    merge->m_currentRecord = 1;
    doc->m_fieldNameDisplay = TRUE;
    CLayoutPage* first = doc->GetActivePage();
    auto* onFirst = new CNotedRecords(&field);
    doc->AddObject(onFirst, FALSE, 0);
    ASSERT_NE(doc->GetPageList()->AddPage(nullptr, FALSE), nullptr);
    auto* onSecond = new CNotedRecords(&field);
    doc->AddObject(onSecond, FALSE, 0);
    using Given = std::vector<std::pair<int, BOOL>>;

    // Every page, as the label shows it: the field's name while names are shown.
    doc->ApplyCurrentRecord(FALSE);
    EXPECT_EQ(onFirst->given, (Given{{1, TRUE}}));
    EXPECT_EQ(onSecond->given, (Given{{1, TRUE}}));

    // What a print or preview draws: the active page only, with the values.
    merge->m_currentRecord = 2;
    // VX_RECORD_VALUES overrides m_fieldNameDisplay, which is still TRUE, so the caption flag
    // arrives as FALSE. The first page's object keeps its single entry because its page is not
    // active.
    doc->ApplyCurrentRecord(FALSE, VX_RECORD_VALUES | VX_RECORD_ACTIVE_PAGE);
    EXPECT_EQ(onFirst->given.size(), 1u);
    EXPECT_EQ(onSecond->given.back(), std::make_pair(2, FALSE));

    // A page printed as the temporary one is the active page meanwhile.
    doc->GetPageList()->SetTemporaryPage(first);
    // Without VX_RECORD_VALUES the names are shown again, hence TRUE with record 2. The second
    // page's object stays at two entries, although its page is the current one, because the
    // temporary page takes its place.
    doc->ApplyCurrentRecord(FALSE, VX_RECORD_ACTIVE_PAGE);
    doc->GetPageList()->SetTemporaryPage(nullptr);
    EXPECT_EQ(onFirst->given.back(), std::make_pair(2, TRUE));
    EXPECT_EQ(onSecond->given.size(), 2u);
    // The document must go while the local field is still alive, since the bound objects point to
    // it; the fixture would destroy it only after the test body has ended.
    doc.reset();
}

// One counter serves objects of different types: the text object takes 2, so the next plain object
// becomes 3 and not 2.
TEST_F(DocDocument, ObjectsAreNamedWithTheirTypeAndTheCounter)
{
    CVxObj* a = Add(RECT{0, 0, 10, 10});
    CVxObj* b = Add(RECT{0, 0, 10, 10}, new CTextObj(RECT{0, 0, 5, 5}));
    CVxObj* c = Add(RECT{0, 0, 10, 10});
    EXPECT_EQ(std::u16string(a->m_objectName.GetString()), u"Objektum1");
    EXPECT_EQ(std::u16string(b->m_objectName.GetString()), u"Szöveg2");
    EXPECT_EQ(std::u16string(c->m_objectName.GetString()), u"Objektum3");
    EXPECT_EQ(a->m_document, doc.get());

    // A bound object takes its field's name and the counter stays.
    CDBMergeField field(u"Cím", 202);
    auto* bound = new CVxObj(RECT{0, 0, 1, 1});
    bound->m_objectName = u"old";
    // The field has to be set before the object is added, because AddObject does the naming; it
    // then replaces the name "old".
    bound->m_mergeField = &field;
    Add(RECT{}, bound);
    EXPECT_EQ(std::u16string(bound->m_objectName.GetString()), u"Cím");
    EXPECT_EQ(doc->m_objectCounter, 3);

    // After a file with five objects is read the counter is the object count.
    doc->m_objectCounter = 5;
    EXPECT_EQ(std::u16string(Add(RECT{})->m_objectName.GetString()), u"Objektum6");
    // The field is a local of this test and the document outlives it, so the object must let go of
    // it first.
    bound->m_mergeField = nullptr;
}

// The last argument is either a position or the object to insert before. Position -1 puts an
// object at the head, and an object that is not in the list leads to appending. The list grows
// from a to b a, then b a c, and ends as b d a c.
TEST_F(DocDocument, AddingByPosition)
{
    CVxObj* a = Add(RECT{});
    CVxObj* b = new CVxObj;
    doc->AddObject(b, FALSE, -1);
    EXPECT_EQ(List().GetHead(), b);
    CVxObj stranger;
    CVxObj* c = new CVxObj;
    doc->AddObject(c, FALSE, &stranger);
    EXPECT_EQ(List().GetTail(), c);
    CVxObj* d = new CVxObj;
    doc->AddObject(d, FALSE, a);
    EXPECT_EQ(List().IndexOf(d), List().IndexOf(a) - 1);
    EXPECT_TRUE(doc->IsModified());
}

TEST_F(DocDocument, DestroyingAnObjectDropsOnlyItsCreation)
{
    CVxObj* keep = Add(RECT{0, 0, 10, 10});
    // The record is taken before the move, because it has to hold the rectangle that undo will
    // bring back.
    doc->RecordUndo(keep, VX_UNDO_MOVED, 410);
    keep->MoveBy(5, 5);
    CVxObj* temp = Add(RECT{0, 0, 10, 10});
    doc->RecordUndo(keep, VX_UNDO_MOVED, 410);
    keep->MoveBy(5, 5);
    // The four steps are the add of keep, its first move, the add of temp and the second move,
    // with codes 400, 410, 400, 410. Destroying temp takes out the third, so the later Undo(2)
    // reverts both moves of keep, from 10,10 back to 0,0.
    ASSERT_EQ(Undo().GetStepCount(), 4);

    doc->RemoveObject(temp, TRUE);
    EXPECT_EQ(List().GetCount(), 1);
    // The add of the other object and both moves stay; only the destroyed one's step went.
    ASSERT_EQ(Undo().GetStepCount(), 3);
    EXPECT_EQ(Undo().GetStep(0)->m_code, 400);
    EXPECT_EQ(Undo().GetStep(1)->m_code, 410);
    EXPECT_EQ(Undo().GetStep(2)->m_code, 410);
    EXPECT_TRUE(doc->m_changedObjects.IsEmpty() || !doc->m_changedObjects.FindObj(temp));
    Undo().Undo(2);
    EXPECT_EQ(keep->m_rect, (RECT{0, 0, 10, 10}));

    // Without destroy the object lives on and the history is untouched.
    CVxObj* loose = Add(RECT{});
    const int steps = Undo().GetStepCount();
    doc->RemoveObject(loose, FALSE);
    EXPECT_EQ(Undo().GetStepCount(), steps);
    EXPECT_FALSE(List().FindObj(loose));
    // Removed without destroy, the object belongs to the caller again.
    delete loose;
}

TEST_F(DocDocument, RemovingClearsSelectionsAndTheEditedText)
{
    doc->m_bAutoDelete = FALSE; // the last view going would close the document
    auto* view = new CModelTestView;
    doc->AddView(view);
    CVxObj* t = Add(RECT{}, new CTextObj(RECT{0, 0, 5, 5}));
    doc->SelectInViews(t, FALSE);
    // Selection and edited text are two separate references to the object. Both must be dropped
    // when it is destroyed, or the view would keep a dangling pointer.
    view->m_editedText = t;
    EXPECT_TRUE(view->IsSelected(t));
    doc->RemoveObject(t, TRUE);
    EXPECT_TRUE(view->m_selection.IsEmpty());
    EXPECT_EQ(view->m_editedText, nullptr);
    doc->RemoveView(view);
    delete view;
}

TEST_F(DocDocument, HitTestsOverStackedObjects)
{
    CVxObj* low = Add(RECT{0, 0, 100, 100});
    CVxObj* high = Add(RECT{50, 50, 150, 150});
    CVxObj* far = Add(RECT{500, 500, 600, 600});
    (void)far;
    CVxObjList only;
    only.AddTail(high);
    CVxObjList both;
    both.AddTail(low);
    both.AddTail(high);

    // The list holds the objects already picked at the point, and the search goes on from them in
    // the given direction. Forwards from high comes far, which does not contain (60, 60), so the
    // search wraps round to low. When both objects under the point are listed, nothing is left to
    // return.
    struct Case {
        const char* what;
        CPoint p;
        CVxObjList* list;
        BOOL backwards;
        CVxObj* expected;
    } cases[] = {
        {"the later object of two lies on top", {60, 60}, nullptr, TRUE, high},
        {"below the listed one comes the earlier one", {60, 60}, &only, TRUE, low},
        {"forwards from the listed one the list starts over", {60, 60}, &only, FALSE, low},
        {"only listed objects under the point", {60, 60}, &both, TRUE, nullptr},
        {"nothing under the point", {300, 300}, nullptr, TRUE, nullptr},
        {"one object under the point", {10, 10}, &only, TRUE, low},
    };
    for (const auto& c : cases)
        EXPECT_EQ(doc->FindNextObjectAt(c.p, c.list, c.backwards), c.expected) << c.what;

    EXPECT_EQ(doc->HitTestObjects(CPoint(60, 60)), high);
    EXPECT_EQ(doc->HitTestObjects(CPoint(60, 60), RUNTIME_CLASS(CTextObj)), nullptr);
    // At (100, 100) low ends and high, which spans 50 to 150, still contains the point.
    EXPECT_EQ(doc->HitTestObjects(CPoint(100, 100)), high); // right and bottom edges are outside low
    EXPECT_EQ(doc->HitTestObjectsInList(CPoint(60, 60), &only), high);
    EXPECT_EQ(doc->HitTestObjectsInList(CPoint(60, 60), nullptr), nullptr);

    // A state code filters the cycle.
    auto* numbered = new CKindObj(7);
    numbered->m_rect = RECT{0, 0, 200, 200};
    // Position -1 puts the numbered object at the bottom of the stack. Going backwards from high,
    // low comes first and would be the answer without the filter, as in the second case above.
    doc->AddObject(numbered, FALSE, -1);
    EXPECT_EQ(doc->FindNextObjectAt(CPoint(60, 60), &only, TRUE, VxQuery::HasNumbering), numbered);
}

TEST_F(DocDocument, KindsAndExtents)
{
    Add(RECT{}, new CKindObj(4));
    CVxObj* one = Add(RECT{}, new CKindObj(1));
    // A search for 13 is also met by an object of kind 1; the kind 4 object added earlier is
    // passed over.
    EXPECT_EQ(doc->FindObjectByKind(13), one);
    EXPECT_EQ(doc->FindObjectByKind(1), one);
    EXPECT_EQ(doc->FindObjectByKind(9), nullptr);

    RECT r{5, 5, 5, 5};
    // A null list still gives a rectangle of one unit at the origin, whatever the variable held
    // before.
    doc->GetObjectListRect(r, nullptr);
    EXPECT_EQ(r, (RECT{0, 0, 1, 1}));

    CVxDoc empty;
    RECT e{1, 1, 2, 2};
    EXPECT_EQ(empty.GetObjectsExtent(e), 0);
    EXPECT_EQ(e, (RECT{}));

    // Left and right as well as top and bottom are swapped on purpose: the extent works on the
    // normalized rectangle 10,20,30,40. Joined with the other object's 0,0,10,10 this gives
    // 0,0,30,40. The filter around 25,35 touches just the swapped one, so its count is 1.
    one->m_rect = RECT{30, 40, 10, 20};
    EXPECT_EQ(doc->GetObjectsExtent(r), 2);
    EXPECT_EQ(r, (RECT{0, 0, 30, 40}));
    RECT filter{25, 35, 26, 36};
    EXPECT_EQ(doc->GetObjectsExtent(r, &filter), 1);
    EXPECT_EQ(r, (RECT{10, 20, 30, 40}));
}

// With orientation 0 the length is measured along x, so label.right is the computed length and
// label.bottom the fixed width of 680. For two objects the lead comes from the leftmost edge, 100
// - 40 = 60, and the end from the rightmost, 900, which gives 900 + 60 + 60 = 1020.
TEST_F(DocDocument, AutoLengthSheetRectangles)
{
    CLayoutSheet& sheet = doc->GetActivePage()->m_sheet;
    sheet.m_mediaKind = 0; // tape
    sheet.m_orientation = 0; // the length runs across the screen
    sheet.m_width = 680;
    sheet.m_height = 7200;
    sheet.m_margins = RECT{10, 40, 10, 60}; // stored: top is the start, bottom the end of the length
    sheet.m_autoLength = TRUE;

    struct Case {
        const char* what;
        std::vector<RECT> objects;
        int minLength;
        LONG expectedRight;
        int expectedCount;
    } cases[] = {
        // Empty: at least one inch of drawing area after the start margin... plus the end margin.
        {"no objects", {}, 0, 60 + 720, 0},
        {"no objects, a longer minimum", {}, 1000, 60 + 40 + 1000, 0},
        // The lead (100 - 40) is repeated after the last object, then the end margin.
        {"one object", {RECT{100, 100, 500, 200}}, 0, 500 + 60 + 60, 1},
        {"two objects", {RECT{100, 100, 500, 200}, RECT{600, 100, 900, 200}}, 0, 900 + 60 + 60, 2},
    };
    for (const auto& c : cases) {
        CVxDoc d;
        CLayoutSheet& s = d.GetActivePage()->m_sheet;
        // Each case gets its own document and a copy of the sheet, so neither a minimum length nor
        // a cached length carries over to the next.
        s = sheet;
        s.m_minLength = c.minLength;
        for (const RECT& r : c.objects)
            d.AddObject(new CVxObj(r), FALSE, 0);
        RECT label{}, drawing{};
        EXPECT_EQ(d.CalcSheetRect(&label, &drawing, TRUE), c.expectedCount) << c.what;
        EXPECT_EQ(label.right, c.expectedRight) << c.what;
        EXPECT_EQ(label.bottom, 680) << c.what;
        EXPECT_EQ(drawing.left, 40) << c.what;
    }

    // Without the auto-length flag the paper is returned as it is.
    RECT label{};
    // The FALSE argument wins over the sheet's own m_autoLength, which is TRUE here, so the stored
    // height of 7200 comes back. The result is 1 although the document has no objects.
    EXPECT_EQ(doc->CalcSheetRect(&label, nullptr, FALSE), 1);
    EXPECT_EQ(label, (RECT{0, 0, 7200, 680}));

    // The length is cached and recomputed after any modification.
    CVxDoc d;
    d.GetActivePage()->m_sheet = sheet;
    CVxObj* obj = new CVxObj(RECT{100, 100, 500, 200});
    d.AddObject(obj, FALSE, 0);
    d.CalcSheetRect(&label, nullptr, TRUE);
    EXPECT_EQ(label.right, 620);
    // Writing to m_rect directly goes past the document, so the cached 620 is still returned.
    // SetModifiedFlag drops it, and the new length is 1000 + 60 + 60 = 1120.
    obj->m_rect.right = 1000;
    d.CalcSheetRect(&label, nullptr, TRUE);
    EXPECT_EQ(label.right, 620);
    d.SetModifiedFlag(TRUE);
    d.CalcSheetRect(&label, nullptr, TRUE);
    EXPECT_EQ(label.right, 1120);
}

TEST_F(DocDocument, UndoStepsSharedWithinOneGesture)
{
    CVxObj* a = Add(RECT{0, 0, 10, 10}, nullptr, FALSE);
    CVxObj* b = Add(RECT{0, 0, 10, 10}, nullptr, FALSE);
    Undo().Clear();

    // The cases run in order and build on each other's history, so they cannot be reordered. The
    // records column counts those in the newest step only.
    struct Case {
        const char* what;
        bool rearm;
        int steps;
        int records;
    } cases[] = {
        {"the first call opens a step", false, 1, 1},
        {"a second call in the gesture adds to it", false, 1, 2},
        {"after re-arming a new step begins", true, 2, 1},
        {"and is shared again", false, 2, 2},
    };
    doc->ArmUndoLatch();
    int i = 0;
    for (const auto& c : cases) {
        if (c.rearm)
            doc->ArmUndoLatch();
        doc->RecordUndoFirstTime(i++ % 2 ? b : a, VX_UNDO_MOVED, 410);
        EXPECT_EQ(Undo().GetStepCount(), c.steps) << c.what;
        EXPECT_EQ(int(Undo().GetStep(Undo().GetStepCount() - 1)->m_records.size()), c.records) << c.what;
    }

    // A loop over several objects shares one pending step.
    int pending = 404;
    // The variable carries the code of a step still to be opened. The first call opens the step
    // and sets it to 0, and the second call, seeing 0, adds its record to the same step.
    doc->RecordUndoInPendingStep(a, VX_UNDO_MOVED, &pending);
    doc->RecordUndoInPendingStep(b, VX_UNDO_MOVED, &pending);
    EXPECT_EQ(pending, 0);
    EXPECT_EQ(Undo().GetStepCount(), 3);
    EXPECT_EQ(Undo().GetStep(2)->m_records.size(), 2u);
}

TEST_F(DocDocument, ReplacingAnObjectIsOneUndoableStep)
{
    CVxObj* before = Add(RECT{0, 0, 1, 1});
    CVxObj* old = Add(RECT{5, 5, 6, 6});
    CVxObj* after = Add(RECT{9, 9, 10, 10});
    auto* fresh = new CVxObj(RECT{7, 7, 8, 8});
    int code = 404;
    doc->ReplaceObject(old, fresh, &code);
    EXPECT_EQ(List().IndexOf(fresh), 1);
    EXPECT_EQ(List().IndexOf(old), -1);
    // Undo puts the same old object back at index 1, not a copy, so comparing pointers is enough
    // here.
    Undo().Undo(1);
    EXPECT_EQ(List().IndexOf(old), 1);
    EXPECT_EQ(List().IndexOf(fresh), -1);
    EXPECT_EQ(List().IndexOf(before), 0);
    EXPECT_EQ(List().IndexOf(after), 2);
    Undo().Redo(1);
    EXPECT_EQ(List().IndexOf(fresh), 1);
}

TEST_F(DocDocument, ReorderingKeepsTheOrderOfTheMovedObjects)
{
    CVxObj* a = Add(RECT{});
    CVxObj* b = Add(RECT{});
    CVxObj* c = Add(RECT{});
    CVxObjList moved;
    moved.AddTail(a);
    moved.AddTail(b);
    // The step is opened first so that the detaching and the inserting are recorded in it
    // together, and one Undo(1) restores both. DetachObjects leaves the moved list filled, since
    // the insert takes its objects from there.
    doc->AddUndoStep(411);
    doc->DetachObjects(&moved);
    doc->InsertObjectsAfter(&moved, c, VX_UNDO_REINSERTED);
    EXPECT_EQ(List().IndexOf(c), 0);
    EXPECT_EQ(List().IndexOf(a), 1);
    EXPECT_EQ(List().IndexOf(b), 2);
    Undo().Undo(1);
    EXPECT_EQ(List().IndexOf(a), 0);
    EXPECT_EQ(List().IndexOf(b), 1);
    EXPECT_EQ(List().IndexOf(c), 2);

    doc->AddUndoStep(411);
    doc->DetachObjects(&moved);
    doc->InsertObjectsBefore(&moved, c, VX_UNDO_REINSERTED);
    EXPECT_EQ(List().IndexOf(a), 0);
    EXPECT_EQ(List().IndexOf(b), 1);
}

// Direction 1 right-aligns left-aligned text, but not while the switch is off. Asking for
// direction 0 with the switch on leaves the alignment alone.
TEST_F(DocDocument, TextDirectionNeedsTheSwitchAndAChange)
{
    auto* t = new CTextObj(RECT{0, 0, 10, 10});
    Add(RECT{}, t);
    doc->SetTextDirection(1);
    EXPECT_EQ(t->m_horizontalAlignment, VX_HALIGN_LEFT);
    vx::AppState().rightToLeftEnabled = true;
    doc->SetTextDirection(0);
    EXPECT_EQ(t->m_horizontalAlignment, VX_HALIGN_LEFT);
    doc->SetTextDirection(1);
    EXPECT_EQ(t->m_horizontalAlignment, VX_HALIGN_RIGHT);
    EXPECT_EQ(doc->m_textDirection, 1);
}

// A document that belongs to a template, as the editor's do.
class CTemplatedDoc : public CVxDoc {
public:
    // The pointer merely has to be non-null and must not be used as a template, because it points
    // to this document. It is cleared before the base destructor runs, which would otherwise treat
    // it as a real one.
    CTemplatedDoc() { m_pDocTemplate = reinterpret_cast<CDocTemplate*>(this); }
    ~CTemplatedDoc() override { m_pDocTemplate = nullptr; }
};

TEST_F(DocDocument, ChangedObjectsReachTheSideBarOnIdle)
{
    doctest::RecordingFrame frame;
    CTemplatedDoc d;
    CVxObj* a = new CVxObj(RECT{0, 0, 1, 1});
    d.AddObject(a, FALSE, 0);
    // Noting the same object twice keeps one entry, and null is ignored.
    d.NoteChangedObject(a);
    d.NoteChangedObject(a);
    d.NoteChangedObject(nullptr);
    EXPECT_EQ(d.m_changedObjects.GetCount(), 1);
    d.OnIdleNotifyChanged(0);
    EXPECT_EQ(frame.dockRefreshes, (std::vector<int>{21}));
    EXPECT_TRUE(d.m_changedObjects.IsEmpty());
    EXPECT_EQ(d.m_contentsChanged, 0);
    d.OnIdleNotifyChanged(0); // nothing changed since
    EXPECT_EQ(frame.dockRefreshes.size(), 1u);

    frame.tab = 1;
    d.NoteChangedObject(a);
    // The list is emptied here without another refresh of the bar, unlike below, where missing
    // bars leave the entry waiting.
    d.FlushChangedObjects(TRUE);
    EXPECT_EQ(frame.dockRefreshes.size(), 1u);
    EXPECT_TRUE(d.m_changedObjects.IsEmpty());

    // Without bars nothing happens and the list stays.
    frame.barsCreated = false;
    d.NoteChangedObject(a);
    d.FlushChangedObjects(FALSE);
    EXPECT_EQ(d.m_changedObjects.GetCount(), 1);
}

TEST_F(DocDocument, PruningDropsVoidObjects)
{
    class CVoidObj : public CVxObj {
    public:
        BOOL RefreshContent(UINT) override { return FALSE; }
    };
    CVxObjList list;
    auto* keep = new CVxObj;
    list.AddTail(keep);
    list.AddTail(new CVoidObj);
    doc->PruneObjectList(&list, 0);
    ASSERT_EQ(list.GetCount(), 1);
    EXPECT_EQ(list.GetHead(), keep);
    // The list does not own its objects, so the one that survives is left for the test to delete.
    delete keep;
}

// Answers the text-bearing question (4), which a table does not answer for its cells.
class CTextLikeObj : public CKindObj {
public:
    CTextLikeObj() : CKindObj(7) {}
    INT_PTR QueryState(VxQuery code, LPARAM arg = 0, void* out = nullptr) override
    {
        return code == VxQuery::TextEditable ? 1 : CKindObj::QueryState(code, arg, out);
    }
};

// With the fourth argument TRUE the search steps into table cells, so the order is first, cell1,
// cell2, last; with FALSE the table's cells are skipped and last follows first directly. The
// reverse search walks the same order backwards, from last to cell2.
TEST_F(DocDocument, FindingInTablesAfterAStartObject)
{
    auto* table = new CTableObj;
    auto* cell1 = new CTextLikeObj;
    auto* cell2 = new CTextLikeObj;
    table->SetGridSize(2, 1);
    table->NormalizeCells();
    // Cells are numbered from 1, so (2, 1) is the second and last cell of the 2 by 1 grid.
    table->FindCell(1, 1, FALSE)->AttachObject(cell1);
    table->FindCell(2, 1, FALSE)->AttachObject(cell2);
    auto* first = new CTextLikeObj;
    auto* last = new CTextLikeObj;
    Add(RECT{}, first);
    Add(RECT{}, table);
    Add(RECT{}, last);
    BOOL found = FALSE;
    EXPECT_EQ(doc->FindObjectInList(&List(), VxQuery::TextEditable, nullptr, TRUE, &found), first);
    EXPECT_EQ(doc->FindObjectInList(&List(), VxQuery::TextEditable, first, TRUE, &found), cell1);
    EXPECT_TRUE(found);
    EXPECT_EQ(doc->FindObjectInList(&List(), VxQuery::TextEditable, cell1, TRUE, &found), cell2);
    EXPECT_EQ(doc->FindObjectInList(&List(), VxQuery::TextEditable, cell2, TRUE, &found), last);
    EXPECT_EQ(doc->FindObjectInList(&List(), VxQuery::TextEditable, first, FALSE, &found), last);
    CVxObj stranger;
    EXPECT_EQ(doc->FindObjectInList(&List(), VxQuery::TextEditable, &stranger, TRUE, &found), nullptr);
    // The flag reports whether the start object was met, which tells an unknown start apart from a
    // search that simply has no further match.
    EXPECT_FALSE(found);
    EXPECT_EQ(doc->FindObjectInListReverse(&List(), VxQuery::TextEditable, last, TRUE, &found), cell2);
}

} // namespace
