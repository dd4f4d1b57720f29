// In-place editing: the state queries of texts in their editing states, locking, merge values,
// vertical writing, inner-object inserts and the start and end of an edit.
#include "textedit_env.h"
#include "vx/document/vxdoc.h"
#include "vx/objects/datetimeobj.h"
#include "vx/objects/symbolobj.h"
#include "vx/testing/testsupport.h"

namespace {

// Drives text objects through in-place editing without a real window or dialog: each test builds a
// short text, sets its state mostly by writing members directly, calls one entry point and
// compares plain text, flags, rectangles or query answers. Dialogs and view calls are replaced by
// lambdas that record into locals of the test. Merge fields are locals too, and texts only point
// at them, so several tests unbind a text before it goes away. An embedded field stays a separate
// inner object until a lock or a record lacking the field turns it into characters.
class StateTest : public TextEditTest {
protected:
    // Puts at the caret an inner text "Smith" bound to the field; the inner text, or null when
    // it was not taken.
    static CTextObj* InsertFieldText(CTextObj& t, CDBMergeField& field)
    {
        auto* inner = new CTextObj;
        inner->m_font = Font();
        inner->SetText(u"Smith");
        inner->m_mergeField = &field;
        return t.InsertChar(VX_INNER_OBJECT_CHAR, inner, TRUE, -1) ? inner : nullptr;
    }
};

TEST_F(StateTest, StateQueriesByEditingState)
{
    CDBMergeField field(u"Name", 0);
    enum Kind { kPlain, kEditing, kSelected, kNumbered, kBound, kBlank, kLocked, kWithInner };
    // Builds a fresh text per kind, so a row can't inherit state from the row before it. Kinds are
    // set up by writing members directly rather than by starting a real edit; kSelected is
    // therefore also an editing text.
    auto make = [&](Kind k) {
        auto t = Text(k == kBlank ? u"" : u"abc");
        t->m_editing = k == kEditing || k == kSelected;
        if (k == kSelected)
            Select(*t, 0, 2);
        if (k == kNumbered)
            t->m_numAreas.Add(VXNUMAREA{0, 1});
        if (k == kBound)
            t->m_mergeField = &field;
        if (k == kLocked)
            t->m_lock = VX_LOCK_TEXT;
        if (k == kWithInner) {
            // Caret 1 puts the object between "a" and "b", so the text has characters on both
            // sides of it.
            t->m_caretPos = 1;
            t->InsertChar(VX_INNER_OBJECT_CHAR, new CTextObj, TRUE, -1);
        }
        return t;
    };
    // The order here must match the columns of answers below, since both are read with the same
    // index.
    const VxQuery codes[] = {VxQuery::TextEditable,    VxQuery::Editing,         VxQuery::HasTextSelection,
                             VxQuery::HasNumbering,    VxQuery::CanSetNumbering, VxQuery::FieldTypes,
                             VxQuery::BoundToField,    VxQuery::KeepsAspect,     VxQuery::NumberingState,
                             VxQuery::HasInnerObjects};
    struct Row {
        Kind kind;
        INT_PTR answers[10];
    } rows[] = {
        //            4  10 11 12 13 14       15 26 32 43
        {kPlain, {1, 0, 0, 0, 0, 0x40AFF, 0, 1, 0, 0}},
        {kEditing, {1, 1, 0, 0, 0, 0x40AFF, 0, 1, 0, 0}},
        {kSelected, {1, 1, 1, 0, 1, 0x40AFF, 0, 1, 1, 0}},
        {kNumbered, {1, 0, 0, 1, 0, 0x40AFF, 0, 1, 0, 0}},
        {kBound, {1, 0, 0, 0, 0, 0x40AFF, 1, 1, 0, 0}},
        {kBlank, {1, 0, 0, 0, 0, 0x40AFF, 0, 1, 0, 0}},
        {kLocked, {0, 0, 0, 0, 0, 0, 0, 1, 0, 0}},
        {kWithInner, {1, 0, 0, 0, 0, 0x40AFF, 0, 1, 0, 1}},
    };
    for (const Row& r : rows) {
        // The locked row shows what a lock takes away: TextEditable and FieldTypes drop to 0,
        // while KeepsAspect stays 1.
        auto t = make(r.kind);
        for (int i = 0; i < 10; ++i)
            EXPECT_EQ(t->QueryState(codes[i]), r.answers[i]) << "kind " << r.kind << " code " << int(codes[i]);
        // The kind layout styles and placeholder drops match texts by, whatever the state.
        EXPECT_EQ(t->QueryState(VxQuery::StyleKind), 229) << "kind " << r.kind;
        // The field is shared by the rows and lives on the stack, so the text lets go of it before
        // it is destroyed.
        t->m_mergeField = nullptr;
    }
    // A blank new text, unless a frame pen makes it worth keeping.
    EXPECT_TRUE(make(kBlank)->IsBlankNew());
    auto framed = make(kBlank);
    // Style 0 is PS_SOLID, a visible line, so the text no longer counts as blank although it has
    // no characters.
    framed->m_logPen.lopnStyle = 0;
    EXPECT_FALSE(framed->IsBlankNew());
    // The numbered selection is the area itself.
    auto numbered = make(kNumbered);
    Select(*numbered, 0, 1);
    EXPECT_EQ(numbered->QueryState(VxQuery::NumberingState), 1);
    // 2 sets this apart from the 1 that a selection outside any area gets in the kSelected row.
    // Without a selection the same numbered text answers 0.
    EXPECT_EQ(numbered->QueryState(VxQuery::CanSetNumbering), 2);
    numbered->m_mergeField = &field;
    EXPECT_EQ(numbered->QueryState(VxQuery::CanSetNumbering), 0) << "no numbering for a bound text";
    numbered->m_mergeField = nullptr;
    // Only a placeholder text (no text shown) answers as a layout-style placeholder.
    EXPECT_EQ(make(kPlain)->QueryState(VxQuery::PlaceholderKind), 0);
    auto placeholder = make(kPlain);
    placeholder->m_nullBlock = TRUE;
    EXPECT_EQ(placeholder->QueryState(VxQuery::PlaceholderKind), 1);
}

TEST_F(StateTest, LockingTurnsAnEmbeddedFieldIntoItsText)
{
    CDBMergeField field(u"Name", 0);
    auto t = Text(u"ab");
    t->m_caretPos = 1;
    CTextObj* inner = InsertFieldText(*t, field);
    ASSERT_TRUE(inner);
    // The test binds only the inner text, so the outer one answers 1 because of what it contains.
    ASSERT_EQ(t->QueryState(VxQuery::BoundToField), 1);
    inner->m_mergeField = &field;
    t->SetLock(VX_LOCK_TEXT);
    EXPECT_EQ(Plain(*t), u"aSmithb");
    // One character, five from the field and one more: 1 + 5 + 1 = 7. The caret ends behind the
    // last of them, not behind the inserted name. The inner pointer is not used after the lock, as
    // its object has given way to characters.
    EXPECT_EQ(t->GetTextLength(), 7);
    EXPECT_EQ(t->QueryState(VxQuery::BoundToField), 0);
    EXPECT_EQ(t->m_caretPos, 7);
    EXPECT_EQ(t->m_lock, VX_LOCK_TEXT);
}

TEST_F(StateTest, VerticalWritingTurnsTheFrameAtItsCorner)
{
    vx::ScriptMessageBoxes({});
    CVxDoc doc;
    auto* t = AddText(doc, RECT{100, 200, 400, 300});
    t->m_control = VX_FIXEDFRAME;
    t->m_frameFollowsText = FALSE;
    t->SetText(u"ab");
    // Set again after SetText, so the expected numbers start from a frame 300 wide and 100 high
    // whatever setting the text did to it.
    t->m_rect = RECT{100, 200, 400, 300};
    CTextStatus status;
    status.m_vertical = TRUE;
    t->ApplyPanel(VX_TEXT_PART_LAYOUT, VX_TEXTITEM_VERTICAL, &status);
    EXPECT_TRUE(t->m_vertical);
    EXPECT_EQ(t->m_rect.left, 100);
    EXPECT_EQ(t->m_rect.top, 200);
    // Width and height change places while the top left corner stays: {100, 200, 400, 300} becomes
    // {100, 200, 200, 500}.
    EXPECT_EQ(t->m_rect.right - t->m_rect.left, 100);
    EXPECT_EQ(t->m_rect.bottom - t->m_rect.top, 300);
}

TEST_F(StateTest, AMergeRecordEqualToTheLastChangesNothing)
{
    CDBMerge merge(nullptr);
    CDBMergeField field(u"Name", 0);
    field.m_value = u"Smith";
    auto t = Text(u"");
    t->m_mergeField = &field;
    t->ApplyMergeRecord(&merge, FALSE);
    EXPECT_EQ(Plain(*t), u"Smith");
    // A mark the layout would overwrite shows whether the text was touched.
    t->m_textRect = RECT{1, 2, 3, 4};
    t->ApplyMergeRecord(&merge, FALSE);
    EXPECT_EQ(t->m_textRect.left, 1) << "same value, same caption flag";
    // A changed value must get through again, which shows that the skip above depends on the value
    // and not on the record having been applied once.
    field.m_value = u"Jones";
    t->ApplyMergeRecord(&merge, FALSE);
    EXPECT_EQ(Plain(*t), u"Jones");
    t->m_mergeField = nullptr;
}

TEST_F(StateTest, ACancelledInnerObjectDialogDeletesTheObject)
{
    CVxObj* offered = nullptr;
    bool accept = false;
    // Stands in for the dialog. It captures by reference, so the test chooses the answer by
    // setting accept before each call and sees in offered which object was presented.
    vx::SetTextInnerObjectDialog([&](CVxObj* inner, UINT command) {
        offered = inner;
        EXPECT_TRUE(command == 6004 || command == 6011);
        if (auto* symbol = dynamic_cast<CSymbolObj*>(inner))
            symbol->m_charCode = 0x41;
        return accept ? TRUE : FALSE;
    });
    auto t = Text(u"ab");
    t->m_caretPos = 1;
    for (UINT command : {6004u, 6011u}) {
        accept = false;
        EXPECT_FALSE(t->InsertSpecialContent(nullptr, command));
        // Only checked for null: after a refusal the text has not kept the object, so the pointer
        // must not be followed.
        EXPECT_TRUE(offered) << command;
        EXPECT_EQ(Plain(*t), u"ab");
    }
    accept = true;
    ASSERT_TRUE(t->InsertSpecialContent(nullptr, 6004));
    // An inner object counts as the single character 0x7F in the plain text. The literal is split
    // because "b" would otherwise be read as another hex digit of the escape.
    EXPECT_EQ(Plain(*t), u"a\x7F" u"b");
    // The insertion splits the text into the runs "a", object and "b", which puts the object in
    // run 1.
    EXPECT_EQ(t->GetRunAt(1)->m_pInner, offered);
    EXPECT_TRUE(dynamic_cast<CDateTimeObj*>(offered));
    // Inside a numbering area nothing is inserted; no table open, no field.
    t->m_numAreas.Add(VXNUMAREA{0, 3});
    // The area 0 to 3 covers all three characters, so caret 1 lies inside it.
    t->m_caretPos = 1;
    offered = nullptr;
    EXPECT_FALSE(t->InsertSpecialContent(nullptr, 6011));
    // accept is still true here, so the refusal does not come from the dialog; it is never even
    // opened.
    EXPECT_FALSE(offered);
    EXPECT_FALSE(t->InsertSpecialContent(nullptr, 6018));
}

TEST_F(StateTest, StartingAnEditReachesTheView)
{
    std::vector<UINT> commands;
    CTextObj* edited = nullptr;
    RECT shown{-1, -1, -1, -1};
    vx::TextEditViewHooks hooks;
    hooks.sendCommand = [&](CVxView*, UINT id) { commands.push_back(id); };
    hooks.beginEdit = [&](CVxView*, CTextObj* text) { edited = text; };
    hooks.hasFocus = [](CVxView*) { return true; };
    hooks.showCaret = [&](CVxView*, const RECT& box) { shown = box; };
    vx::SetTextEditViewHooks(hooks);
    auto t = Text(u"abc");
    t->m_editing = FALSE;
    ASSERT_TRUE(t->StartInPlaceEdit(FakeView()));
    EXPECT_EQ(edited, t.get());
    EXPECT_EQ(commands, std::vector<UINT>{VX_ID_HORIZONTAL_TEXT_ENTRY});
    EXPECT_TRUE(t->m_editing);
    // The rectangle started at -1, so another value shows that the caret was passed to the view.
    EXPECT_NE(shown.left, -1);
    t->m_vertical = TRUE;
    // Emptied so that the next comparison sees only the command of the second start, which must
    // follow the new writing direction.
    commands.clear();
    t->StartInPlaceEdit(FakeView());
    EXPECT_EQ(commands, std::vector<UINT>{VX_ID_VERTICAL_TEXT_ENTRY});
    t->m_lock = VX_LOCK_TEXT;
    EXPECT_FALSE(t->StartInPlaceEdit(FakeView()));
}

TEST_F(StateTest, AFieldTheRecordLacksLocksTheTextIntoPlainText)
{
    CDBMerge merge(nullptr);
    auto list = std::make_unique<CDBMergeList>();
    list->AddField(CDBMergeField(u"Name", 0));
    merge.m_store.m_lists.push_back(std::move(list));
    struct Case {
        const char16_t* field;
        bool locked;
        std::u16string plain;
    } cases[] = {
        {u"Name", false, u"a\x7F" u"b"},  // listed: the field stays a field
        {u"Gone", true, u"aSmithb"},       // missing: locked, the field is its text
    };
    for (const Case& c : cases) {
        // Declared before the text, so it is destroyed after it and the text's inner pointer stays
        // valid throughout the pass.
        CDBMergeField field(c.field, 0);
        field.m_value = u"Smith";
        auto t = Text(u"ab");
        t->m_caretPos = 1;
        CTextObj* inner = InsertFieldText(*t, field);
        ASSERT_TRUE(inner);
        inner->m_mergeField = &field;
        t->ApplyMergeRecord(&merge, FALSE);
        // The locked case compares the whole lock value; the other only requires the text lock bit
        // to be clear.
        if (c.locked)
            EXPECT_EQ(t->m_lock, DWORD(0x402FF)) << c.locked;
        else
            EXPECT_FALSE(t->m_lock & VX_LOCK_TEXT) << c.locked;
        EXPECT_EQ(Plain(*t), c.plain) << c.locked;
        EXPECT_EQ(t->QueryState(VxQuery::BoundToField), c.locked ? 0 : 1) << c.locked;
        // Only an unlocked text still holds the inner object. In the locked case the field has
        // become characters, so the pointer must be left alone.
        if (!c.locked)
            inner->m_mergeField = nullptr;
    }
}

} // namespace
