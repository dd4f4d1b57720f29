// The text object: its model and presets, panel exchange, text storage, numbering and its lbx
// element, on the text layer's own fonts.
#include "font_test_env.h"
#include "vx/document/lbxcodec.h"
#include "vx/objects/bitmapobj.h"
#include "vx/objects/datetimeobj.h"
#include "vx/document/fontobj.h"
#include "vx/textobj/textobj.h"
#include "vx/ui/res.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

// Exercises the text object without an editor: fitting modes, panel exchange, character storage,
// numbering areas and the XML form. Characters live in font runs, and an inner object counts as
// one placeholder in the plain text. Tests either call SetText or append runs by hand and then
// call SyncPlainText, which brings the plain text in line with the runs. The XML fixture further
// down adds a document whose elements are written and read through XmlExchange. The ANSI code page
// and the multi-byte list do not belong to an object, so tests that change them set them again
// afterwards.
class TextObjTest : public FontEnvTest {
protected:
    void SetUp() override
    {
        FontEnvTest::SetUp();
        // A fatal failure inside a helper only ends that helper; the macro makes SetUp stop as
        // well, so the failure is not followed by further set-up.
        ASSERT_NO_FATAL_FAILURE(UseUiPack());
    }
    // A text in Liberation Mono 10 pt (60 units a character) with the font on its runs.
    static std::unique_ptr<CTextObj> Text(const char16_t* text, const RECT& r = RECT{0, 0, 2000, 400})
    {
        // The font is set before the text, because SetText gives the runs it creates the object's
        // font.
        auto t = std::make_unique<CTextObj>(r);
        t->m_font = Font();
        t->SetText(text);
        return t;
    }
    // Gives the stored form, where a paragraph ends in a single CR and an inner object is one
    // placeholder. GetText differs in both respects.
    static std::u16string Plain(const CTextObj& t) { return std::u16string(t.m_plainText.GetString()); }
};

// ---- model --------------------------------------------------------------------------------

TEST_F(TextObjTest, LegacyFittingCodesReadAndWrite)
{
    // Each row gives a code, the clip flag before the call and the fields expected after it. An
    // aspect of -1 means the call must not touch that field. The codes 8 and -3 lie outside the
    // known range and read as FREE.
    struct Case {
        int code;
        BOOL clipBefore;
        int control, shrink, autoLF, aspect, clip;
    } cases[] = {
        {0, TRUE, VX_FREE, 0, 0, -1, 0},
        {1, FALSE, VX_FIXEDFRAME, 0, 0, 1, 1},
        {2, TRUE, VX_FIXEDFRAME, 1, 0, 1, 0},
        {3, FALSE, VX_LONGTEXT, 0, 1, 1, 0},
        {3, TRUE, VX_FIXEDFRAME, 0, 1, 1, 1}, // a clipping frame stays fixed
        {4, TRUE, VX_FIXEDFRAME, 1, 0, 0, 0},
        {5, FALSE, VX_AUTOLEN, 1, 0, 1, 0},
        {6, FALSE, VX_FIXEDFRAME, 1, 1, 1, 0},
        {7, FALSE, VX_LONGTEXTFIXED, 1, 1, 1, 0},
        {8, TRUE, VX_FREE, 0, 0, -1, 0},
        {-3, FALSE, VX_FREE, 0, 0, -1, 0},
    };
    for (const Case& c : cases) {
        CTextObj t;
        // The clip flag has to be set before the code, since code 3 looks at it: with clipping off
        // it gives LONGTEXT, with clipping on it stays FIXEDFRAME.
        t.m_clipFrame = c.clipBefore;
        t.m_aspectNormal = 7; // "unchanged" shows as 7
        t.SetLegacyControlCode(c.code);
        EXPECT_EQ(t.m_control, c.control) << c.code;
        EXPECT_EQ(t.m_shrink, c.shrink) << c.code;
        EXPECT_EQ(t.m_autoLF, c.autoLF) << c.code;
        EXPECT_EQ(t.m_aspectNormal, c.aspect < 0 ? 7 : c.aspect) << c.code;
        EXPECT_EQ(t.m_clipFrame, c.clip) << c.code;
    }
    // Writing: FIXEDFRAME by its flags, the other modes by themselves.
    struct Write {
        // For FIXEDFRAME the flags choose the code: shrink with wrapping gives 6, wrapping alone
        // 3, clipping 1, and shrink gives 2 or 4 depending on the aspect flag. Code 3 is shared
        // with LONGTEXT, so a wrapped fixed frame written as 3 reads back as LONGTEXT unless the
        // clip flag is already on.
        int control, shrink, autoLF, clip, aspect, code;
    } writes[] = {
        {VX_FIXEDFRAME, 1, 1, 0, 0, 6}, {VX_FIXEDFRAME, 0, 1, 0, 0, 3}, {VX_FIXEDFRAME, 0, 0, 1, 0, 1},
        {VX_FIXEDFRAME, 1, 0, 0, 1, 2}, {VX_FIXEDFRAME, 1, 0, 0, 0, 4}, {VX_LONGTEXT, 0, 1, 0, 1, 3},
        {VX_AUTOLEN, 1, 0, 0, 1, 5},    {VX_LONGTEXTFIXED, 1, 1, 0, 1, 7}, {VX_FREE, 0, 0, 0, 0, 0},
    };
    for (const Write& w : writes) {
        CTextObj t;
        t.m_control = w.control, t.m_shrink = w.shrink, t.m_autoLF = w.autoLF, t.m_clipFrame = w.clip,
        t.m_aspectNormal = w.aspect;
        EXPECT_EQ(t.GetLegacyControlCode(), w.code) << w.control;
    }
}

TEST_F(TextObjTest, NewObjectsAndPredicates)
{
    CTextObj t(RECT{0, 0, 500, 200});
    EXPECT_EQ(t.m_control, VX_FREE);
    EXPECT_TRUE(t.m_shrink);
    EXPECT_FALSE(t.m_autoLF);
    EXPECT_FALSE(t.m_clipFrame);
    EXPECT_TRUE(t.m_frameFollowsText);
    EXPECT_EQ(t.m_logPen.lopnStyle, 5u);
    EXPECT_EQ(t.m_logBrush.lbStyle, 1u);
    EXPECT_EQ(t.m_orgPoint, t.m_font.m_size);
    EXPECT_EQ(t.m_mergeCaption, -1);
    EXPECT_EQ(t.m_clickPoint.x, -1);
    EXPECT_TRUE(t.IsBlankNew());
    // Dragging a frame is enough to end the blank state, even though the object still has no text.
    t.m_draggedFrame = TRUE;
    EXPECT_FALSE(t.IsBlankNew());

    // The predicates are derived from these four fields. Fixed frame with shrink and no wrapping
    // is a uniform shrink while the aspect is kept, and a condensed one once it is not; turning
    // wrapping on then makes it a wrapped fixed frame.
    t.m_control = VX_FIXEDFRAME, t.m_shrink = TRUE, t.m_autoLF = FALSE, t.m_aspectNormal = TRUE;
    EXPECT_TRUE(t.IsUniformShrink());
    EXPECT_TRUE(t.IsFixedFrameFit());
    EXPECT_FALSE(t.WrapsLines());
    t.m_aspectNormal = FALSE;
    EXPECT_TRUE(t.IsCondensedShrink());
    EXPECT_FALSE(t.IsFixedFrameFit());
    t.m_autoLF = TRUE;
    EXPECT_TRUE(t.IsWrappedFixedFrame());
    EXPECT_TRUE(t.WrapsLines());
    // Vertical writing replaces rotation, so an angle of 270 counts as 0.
    t.m_vertical = TRUE;
    EXPECT_EQ(t.GetEffectiveAngle(270), 0);
}

TEST_F(TextObjTest, CopiesAndStyles)
{
    auto src = Text(u"copy me");
    src->m_horizontalAlignment = VX_HALIGN_RIGHT;
    src->m_lineSpace = 40;
    src->m_frameFollowsText = TRUE;
    src->SetNumbering(TRUE, 5, 7);
    std::unique_ptr<CVxObj> clone(src->Clone());
    auto* copy = dynamic_cast<CTextObj*>(clone.get());
    ASSERT_TRUE(copy);
    EXPECT_EQ(Plain(*copy), u"copy me");
    EXPECT_EQ(copy->m_horizontalAlignment, VX_HALIGN_RIGHT);
    EXPECT_EQ(copy->m_lineSpace, 40);
    ASSERT_EQ(copy->m_numAreas.GetSize(), 1);
    EXPECT_FALSE(copy->m_frameFollowsText); // a copy never follows its text
    EXPECT_EQ(copy->m_runs.GetCount(), src->m_runs.GetCount());
    // The clone must have run objects of its own. With shared pointers an edit to one text would
    // change the other, and both would refer to the same run at destruction.
    EXPECT_NE(copy->m_runs.GetHead(), src->m_runs.GetHead());

    // Another kind gives only the base style.
    CTextObj target(RECT{0, 0, 10, 10});
    CDateTimeObj other(RECT{0, 0, 10, 10});
    other.m_backColor = RGB(1, 2, 3);
    // The mask has every bit set, so the alignment stays LEFT because of the source's kind and not
    // because an item was left out.
    target.CopyStyleFrom(&other, UINT(-1));
    EXPECT_EQ(target.m_horizontalAlignment, VX_HALIGN_LEFT);
}

TEST_F(TextObjTest, PanelsAndStatusApplyTheirItems)
{
    // A panel of the test's own: the shared one holds what later objects start from.
    CTextPanel panel;
    panel.LoadDefaults();
    CTextObj t(RECT{0, 0, 100, 100});
    CTextStatus status;
    status.m_control = VX_LONGTEXT;
    // With the flags marked as not valid, the object takes wrapping and image avoidance from the
    // shared panel's settings for the mode. That is why the expected values are read from that
    // panel and not written as constants.
    status.m_flagsValid = 0;
    status.m_lineSpace = 250; // out of range
    ASSERT_TRUE(t.ApplyPanel(VX_TEXT_PART_LAYOUT, VX_TEXTITEM_FITTING | VX_TEXTITEM_LINESPACE, &status));
    const VxTextFlags f = GetTextPanel()->GetModeSettings(VX_LONGTEXT);
    EXPECT_EQ(t.m_control, VX_LONGTEXT);
    EXPECT_EQ(t.m_autoLF, f.autoLF);
    EXPECT_EQ(t.m_avoidImage, f.avoidImage);
    EXPECT_EQ(t.m_lineSpace, 100);

    // A combined-characters cell keeps horizontal against the panel, not against a status.
    t.m_combinedChars = TRUE;
    panel.m_vertical = 1;
    // The same item and the same value are applied twice, first from the panel and then from a
    // status. Only the source differs, and it decides whether the cell turns vertical.
    t.ApplyPanel(VX_TEXT_PART_LAYOUT, VX_TEXTITEM_VERTICAL, &panel);
    EXPECT_FALSE(t.m_vertical);
    status.m_vertical = 1;
    t.ApplyPanel(VX_TEXT_PART_LAYOUT, VX_TEXTITEM_VERTICAL, &status);
    EXPECT_TRUE(t.m_vertical);

    // The object's settings become the panel's; the status carries all of them.
    t.m_horizontalAlignment = VX_HALIGN_CENTER;
    ASSERT_TRUE(t.FillPanel(VX_TEXT_PART_LAYOUT, 0, &panel));
    EXPECT_EQ(panel.m_horizontalAlignment, VX_HALIGN_CENTER);
    EXPECT_EQ(panel.m_control, VX_LONGTEXT);
    // The status goes to the shared panel, not to the local one filled above, so the checks below
    // read GetTextPanel().
    t.NotifyTextStatus();
    EXPECT_EQ(GetTextPanel()->m_status.m_flagsValid, 1);
    EXPECT_EQ(GetTextPanel()->m_status.m_control, VX_LONGTEXT);
}

TEST_F(TextObjTest, LineSpaceFromTheProfileStaysInRange)
{
    // The profile is read by LoadDefaults, so each new value needs another call before the panel
    // shows it. Values are cut to the range -100 to 100: 150 becomes 100 and -400 becomes -100.
    vx::CurrentProfile().WriteProfileInt(u"Objects\\Text", u"Line Pitch", 150);
    CTextPanel panel;
    panel.LoadDefaults();
    EXPECT_EQ(panel.m_lineSpace, 100);
    vx::CurrentProfile().WriteProfileInt(u"Objects\\Text", u"Line Pitch", -400);
    panel.LoadDefaults();
    EXPECT_EQ(panel.m_lineSpace, -100);
}

// ---- storage -----------------------------------------------------------------------------

TEST_F(TextObjTest, TextReadsWithCrLfAndLooksUpRuns)
{
    // The CR LF pair is stored as one CR, which leaves four characters: A, CR, B, CR. The indexes
    // below count in this form, so B is at 2 and position 4 is the end.
    auto t = Text(u"A\r\nB\r");
    EXPECT_EQ(Plain(*t), u"A\rB\r");
    EXPECT_EQ(t->GetTextLength(), 4);
    CString out;
    t->GetText(out);
    EXPECT_EQ(out, CString(u"A\r\nB\r\n"));
    EXPECT_EQ(t->GetCharAt(2), u'B');
    // The two readers answer differently outside the text: GetCharAt gives 0xFFFF for a negative
    // index, and GetCharAtChecked gives 0 at the end position.
    EXPECT_EQ(t->GetCharAt(-1), 0xFFFF);
    EXPECT_EQ(t->GetCharAtChecked(4), 0);
    EXPECT_TRUE(t->IsLineStart(2));
    EXPECT_FALSE(t->IsLineStart(1));
    // A split keeps the characters; the index past the text changes nothing.
    const int runs = int(t->m_runs.GetCount());
    // Both calls return the index they were given, so the return value does not tell whether a
    // split happened. The run count does: it grows by one here.
    EXPECT_EQ(t->SplitRunAt(1, -1), 1);
    EXPECT_EQ(int(t->m_runs.GetCount()), runs + 1);
    EXPECT_EQ(t->SplitRunAt(9, -1), 9);
    EXPECT_FALSE(t->SetCharAt(4, u'x'));
    EXPECT_TRUE(t->SetCharAt(0, u'Z'));
    EXPECT_EQ(Plain(*t), u"Z\rB\r");
}

TEST_F(TextObjTest, ChangesAtAnIndexNoRunHoldsThrow)
{
    // A length the runs do not reach: the changes end with the invalid-argument exception
    // in place of writing past the runs.
    auto t = Text(u"ab");
    // The length is forced to 5 while the runs hold two characters. Index 3 then passes a check
    // against the length, and only the search through the runs can find that nothing is there.
    t->m_textLength = 5;
    EXPECT_THROW(t->SetCharAt(3, u'x'), CInvalidArgException);
    EXPECT_THROW(t->SplitRunAt(3, -1), CInvalidArgException);
    // Index 1 lies in a run, so it still works: the wrong length alone does not make a change
    // fail.
    EXPECT_TRUE(t->SetCharAt(1, u'x'));
    CTextObj empty(RECT{0, 0, 100, 100});
    empty.m_textLength = 1;
    EXPECT_THROW(empty.SetCharAt(0, u'x'), CInvalidArgException);
    EXPECT_THROW(empty.SplitRunAt(0, -1), CInvalidArgException);
}

TEST_F(TextObjTest, ThaiTextTakesAThaiFaceRunByRun)
{
    // A bold small run of Thai and a large Latin run in another face: each takes the new face
    // and keeps its own size and weight.
    CTextObj t(RECT{0, 0, 4000, 1000});
    t.m_font = Font(u"Liberation Sans", 100);
    CVxFontInfo bold = Font(u"Liberation Sans", 100);
    bold.SetFace(u"Liberation Sans", 2);
    auto* thai = new CVxString(bold);
    // The count is in UTF-16 units and includes the combining vowel sign, so these four units show
    // fewer than four separate letters.
    thai->Insert(0, u"\u0E2A\u0E27\u0E31\u0E2A", 4);
    t.AppendRun(thai);
    auto* latin = new CVxString(Font(u"Liberation Serif", 200));
    latin->Insert(0, u"abc", 3);
    t.AppendRun(latin);
    t.SyncPlainText();
    t.RecalcLayout(1, 1, 0);
    // Code page 874 is the Thai one. It is switched on only around RefreshFont, after the layout,
    // so the face change comes from that call.
    vx::SetAnsiCodePage(874);
    ASSERT_TRUE(t.RefreshFont());
    // Set again before the checks below, so that a failing ASSERT among them does not leave the
    // Thai page active for later tests.
    vx::SetAnsiCodePage(1250);
    // The expected face is read from the object, since which Thai face is found depends on the
    // installed fonts. The test asks only that both runs agree with it.
    const CString face = t.m_font.GetFaceName();
    ASSERT_EQ(t.m_runs.GetCount(), 2);
    auto* first = static_cast<CVxString*>(t.m_runs.GetHead());
    auto* second = static_cast<CVxString*>(t.m_runs.GetTail());
    EXPECT_EQ(first->m_font.GetFaceName(), face);
    EXPECT_EQ(second->m_font.GetFaceName(), face);
    EXPECT_TRUE(first->m_font.IsBold());
    EXPECT_FALSE(second->m_font.IsBold());
    EXPECT_EQ(first->m_font.m_size, 100);
    EXPECT_EQ(second->m_font.m_size, 200);
    EXPECT_EQ(Plain(t), u"\u0E2A\u0E27\u0E31\u0E2Aabc");
    // Latin text asks for nothing.
    auto latinOnly = Text(u"abc");
    vx::SetAnsiCodePage(874);
    EXPECT_FALSE(latinOnly->RefreshFont());
    vx::SetAnsiCodePage(1250);
}

TEST_F(TextObjTest, InnerObjectsInTheText)
{
    auto t = Text(u"a ");
    auto* date = new CDateTimeObj(RECT{0, 0, 300, 100});
    date->m_settings.atPrint = 0;
    date->m_settings.format = 24011; // "%Y.%m.%d"
    // A fixed date keeps the expected string independent of the day the test runs.
    date->m_settings.year = 2024;
    date->m_settings.month = 3;
    date->m_settings.day = 10;
    t->AppendRun(new CVxString(static_cast<CVxObj*>(date)));
    t->SyncPlainText();
    // The date takes one position, index 2, however long its text is. GetText puts the formatted
    // date there, while the expanded text keeps the placeholder for a date, so index 2 maps to
    // itself.
    EXPECT_EQ(Plain(*t), u"a \x7F");
    CString text, expanded;
    t->GetText(text);
    EXPECT_EQ(text, CString(u"a 2024.03.10"));
    t->GetExpandedText(expanded);
    EXPECT_EQ(expanded, CString(u"a \x7F"));
    EXPECT_EQ(t->ToExpandedIndex(2), 2);
    EXPECT_EQ(t->GetInnerKind(2), 2);
    EXPECT_EQ(t->GetInnerKind(0), 0);
    // Only pictures come out of a text: a date/time answers -1, like a visible character.
    CVxObjList list;
    EXPECT_EQ(t->CollectEmbeddedObjects(list), -1);

    CTextObj pictures(RECT{0, 0, 100, 100});
    pictures.AppendRun(new CVxString(static_cast<CVxObj*>(new CBitmapObj(RECT{0, 0, 50, 50}))));
    auto* space = new CVxString(Font());
    space->Insert(0, u" ", 1);
    pictures.AppendRun(space);
    pictures.SyncPlainText();
    // White space beside a picture does not count as text, so the picture is collected and the
    // result is the number of objects found.
    EXPECT_EQ(pictures.CollectEmbeddedObjects(list), 1);
    ASSERT_EQ(list.GetCount(), 1);
    // The collected object is the caller's to delete; the list does not do it here.
    delete list.GetObjAt(list.GetHeadPosition());
    // One visible character is enough to refuse the whole collection: the result turns to -1 and
    // the list stays empty, although the picture is still in the text.
    auto* x = new CVxString(Font());
    x->Insert(0, u"x", 1);
    pictures.AppendRun(x);
    pictures.SyncPlainText();
    CVxObjList none;
    EXPECT_EQ(pictures.CollectEmbeddedObjects(none), -1);
    EXPECT_TRUE(none.IsEmpty());
}

// ---- numbering -----------------------------------------------------------------------------

TEST_F(TextObjTest, NumberingStepsLikeAnOdometer)
{
    // Stepping starts at the last character and carries to the left. In "A-99" both nines turn to
    // 0, the hyphen is skipped and A becomes B. A carry out of the first position is lost, so "99"
    // gives "00", but a leading space takes it, so " 9" gives "10". Counting down, " 10" becomes
    // two spaces and 9, while "10" keeps its width as "09". Full-width digits stay full-width.
    struct Case {
        const char16_t* before;
        int steps;
        const char16_t* after;
    } cases[] = {
        {u"A-99", 1, u"B-00"},  {u"99", 1, u"00"},   {u"Z9", 1, u"A0"},    {u"zz", 1, u"aa"},
        {u" 9", 1, u"10"},      {u"\uFF19", 1, u"\uFF10"}, {u"\u3000\uFF19", 1, u"\uFF11\uFF10"},
        {u"10", -1, u"09"},     {u" 10", -1, u"  9"}, {u"A0", -1, u"Z9"},   {u"1", -1, u"0"},
        {u"0007", 3, u"0010"},  {u"0010", -3, u"0007"},
    };
    for (const Case& c : cases) {
        auto t = Text(c.before);
        t->SetWholeTextNumbering(TRUE);
        t->StepNumbering(c.steps);
        EXPECT_EQ(Plain(*t), std::u16string(c.after)) << c.steps << " " << std::u16string(c.before).size();
        // The display runs must follow the step too, not just the plain text, so the text is read
        // a second way through GetText.
        CString shown;
        t->GetText(shown);
        EXPECT_EQ(std::u16string(shown.GetString()), std::u16string(c.after));
    }
}

TEST_F(TextObjTest, NumberingStopsAtAnInnerDateTime)
{
    auto t = Text(u"19");
    t->AppendRun(new CVxString(static_cast<CVxObj*>(new CDateTimeObj(RECT{0, 0, 100, 50}))));
    t->SyncPlainText();
    t->SetWholeTextNumbering(TRUE);
    // The placeholder is counted as a character, so the whole-text area ends at 3. Stepping begins
    // at that end, meets the date first and stops, which leaves "19" as it was.
    ASSERT_EQ(t->m_numAreas[0].end, 3);
    t->StepNumbering(1);
    EXPECT_EQ(Plain(*t), u"19\x7F");
}

TEST_F(TextObjTest, AreasFollowInsertsAndDeletes)
{
    // Characters 4 to 7 are the digits, and the area's end, 8, is exclusive. The Shift calls
    // adjust only the areas; the text is not edited in this test, so the positions are followed by
    // number alone.
    auto t = Text(u"No. 0010 left");
    t->SetNumbering(TRUE, 4, 8);
    t->ShiftAreasForInsert(8); // at the end: unchanged
    EXPECT_EQ(t->m_numAreas[0], (VXNUMAREA{4, 8}));
    t->ShiftAreasForInsert(4); // at the start: moves
    EXPECT_EQ(t->m_numAreas[0], (VXNUMAREA{5, 9}));
    t->ShiftAreasForInsert(6); // inside: grows
    EXPECT_EQ(t->m_numAreas[0], (VXNUMAREA{5, 10}));
    // Two characters before the area are removed, so both ends move back by two: 5 to 10 becomes 3
    // to 8. The second argument is the exclusive end of the deleted range.
    t->ShiftAreasForDelete(0, 2);
    EXPECT_EQ(t->m_numAreas[0], (VXNUMAREA{3, 8}));
    t->ShiftAreasForDelete(3, 8); // exactly the area: gone
    EXPECT_TRUE(t->m_numAreas.IsEmpty());
    // With TRUE each letter or digit becomes the highest of its kind, keeping case and width. With
    // FALSE letters stay, digits become 0 and the comma gets a backslash.
    EXPECT_EQ(CTextObj::MakeNumberPattern(u"A-09z\uFF15", TRUE), CString(u"Z-99z\uFF19"));
    EXPECT_EQ(CTextObj::MakeNumberPattern(u"A,09", FALSE), CString(u"A\\,00"));
}

// ---- lbx ---------------------------------------------------------------------------------

class TextObjXmlTest : public TextObjTest {
protected:
    void SetUp() override
    {
        TextObjTest::SetUp();
        // Later calls build on this document, so SetUp must not go on when it could not be
        // created.
        ASSERT_TRUE(m_file.CreateDomDocument(false));
        m_root = m_file.CreateLabelDocument(u"document");
    }
    vx::XmlElement NewText() { return m_file.CreateChildElement(u"text:text", m_root); }
    // Attributes are passed as plain strings so that a test can write values no object would
    // produce, such as unknown keywords or numbers out of range.
    vx::XmlElement Child(vx::XmlElement parent, const char16_t* name,
                         std::initializer_list<std::pair<const char16_t*, const char16_t*>> attrs)
    {
        vx::XmlElement e = m_file.CreateChildElement(name, parent);
        for (const auto& [k, v] : attrs)
            XmlSetAttrString(k, v, e);
        return e;
    }
    void Data(vx::XmlElement parent, const char16_t* text)
    {
        m_file.CreateTextElement(u"vx:data", text, parent, CString(), false);
    }
    // Writes one run description: its font and the number of characters it covers. The count is a
    // string, so negative and oversized values can be given. TRUE makes XmlExchange write, FALSE
    // makes it read.
    void Item(vx::XmlElement parent, const char16_t* charLen)
    {
        vx::XmlElement item = m_file.CreateChildElement(u"text:stringItem", parent);
        Font().XmlExchange(&m_file, item, TRUE);
        XmlSetAttrString(u"charLen", charLen, item);
    }
    // Declared before m_root, so it is destroyed after it and the element does not outlive the
    // file it was created in.
    CLbxFile m_file{nullptr};
    vx::XmlElement m_root;
};

TEST_F(TextObjXmlTest, AnEmptyElementReadsTheDefaults)
{
    vx::XmlElement e = NewText();
    m_file.CreateChildElement(u"text:vxFontInfo", e);
    CTextObj t;
    // Starts from a value other than the default, so the check shows that reading resets the field
    // and does not merely leave it alone.
    t.m_horizontalAlignment = VX_HALIGN_RIGHT;
    t.XmlExchange(&m_file, e, FALSE);
    EXPECT_EQ(t.m_control, VX_FREE);
    EXPECT_TRUE(t.m_aspectNormal);
    EXPECT_FALSE(t.m_shrink || t.m_autoLF || t.m_clipFrame || t.m_avoidImage || t.m_vertical || t.m_nullBlock);
    EXPECT_EQ(t.m_horizontalAlignment, VX_HALIGN_LEFT);
    EXPECT_EQ(t.m_verticalAlignment, VX_VALIGN_TOP);
    EXPECT_EQ(t.m_inLineAlignment, VX_INLINE_BASELINE);
    EXPECT_EQ(t.m_charSpace, 0);
    EXPECT_EQ(t.GetTextLength(), 0);
    // An empty font element: Arial resolved to an installed face, 11 points.
    EXPECT_EQ(t.m_font.m_size, 110);
    EXPECT_EQ(t.m_orgPoint, 110);
    bool installed = false;
    for (const CVxFontInfo& f : vx::InstalledFontList())
        installed = installed || f.GetFaceName() == t.m_font.GetFaceName();
    EXPECT_TRUE(installed) << std::u16string(t.m_font.GetFaceName().GetString()).size();
}

TEST_F(TextObjXmlTest, SpacingsOrgPointAndKeywordsAreCut)
{
    // Character spacing is cut to -100 to 300 and line spacing to -100 to 100, even for a number
    // too long for an int. Lengths carry units: 1in is 720, and 5pt would be 50 but is raised to
    // the font size of 110. A plain 0 stays 0. An unknown control keyword falls back to FREE.
    struct Case {
        const char16_t *charSpace, *lineSpace, *orgPoint, *control;
        int wantChar, wantLine, wantOrg, wantControl;
    } cases[] = {
        {u"500", u"-150", u"1in", u"LONGTEXT", 300, -100, 720, VX_LONGTEXT},
        {u"-900", u"150", u"0", u"NOSUCH", -100, 100, 0, VX_FREE},
        {u"12", u"99999999999", u"5pt", u"AUTOLEN", 12, 100, 110, VX_AUTOLEN}, // raised to the font size
    };
    for (const Case& c : cases) {
        vx::XmlElement e = NewText();
        // The size 110 written here is the lower bound that the third row's orgPoint is raised to.
        Font(u"Liberation Mono", 110).XmlExchange(&m_file, e, TRUE);
        Child(e, u"text:textControl", {{u"control", c.control}});
        Child(e, u"text:textStyle", {{u"charSpace", c.charSpace}, {u"lineSpace", c.lineSpace}, {u"orgPoint", c.orgPoint}});
        Child(e, u"text:textAlign", {{u"horizontalAlignment", u"SIDEWAYS"}});
        CTextObj t;
        t.XmlExchange(&m_file, e, FALSE);
        EXPECT_EQ(t.m_charSpace, c.wantChar) << c.wantChar;
        EXPECT_EQ(t.m_lineSpace, c.wantLine) << c.wantLine;
        EXPECT_EQ(t.m_orgPoint, c.wantOrg) << c.wantOrg;
        EXPECT_EQ(t.m_control, c.wantControl);
        EXPECT_EQ(t.m_horizontalAlignment, VX_HALIGN_LEFT);
    }
}

TEST_F(TextObjXmlTest, ParagraphsRoundTripWithLf)
{
    auto t = Text(u"first\rsecond");
    t->m_control = VX_LONGTEXT;
    t->m_shrink = TRUE;
    t->SetNumbering(TRUE, 0, 5);
    vx::XmlElement e = NewText();
    t->XmlExchange(&m_file, e, TRUE);
    CString data;
    // The file holds LF where the object holds CR. Both are one character, so run lengths and
    // numbering positions mean the same in the file and in memory.
    ASSERT_TRUE(XmlGetChildText(u"vx:data", e, data, 0, false));
    EXPECT_EQ(data, CString(u"first\nsecond"));
    EXPECT_EQ(XmlCountChildElements(u"text:stringItem", e), int(t->m_runs.GetCount()));

    CTextObj back;
    back.XmlExchange(&m_file, e, FALSE);
    EXPECT_EQ(Plain(back), u"first\rsecond");
    EXPECT_EQ(back.m_control, VX_LONGTEXT); // as the file says, whatever the layout did
    EXPECT_TRUE(back.m_shrink);
    ASSERT_EQ(back.m_numAreas.GetSize(), 1);
    EXPECT_EQ(back.m_numAreas[0], (VXNUMAREA{0, 5}));
    EXPECT_FALSE(back.m_frameFollowsText);
}

TEST_F(TextObjXmlTest, StringItemsNeverReachPastTheText)
{
    // The item counts are laid over the data in order. With "abc" and the counts 2 and 50, the
    // second run gets the one character left; with 999999999 it gets none and the text ends at
    // "ab". Characters that no item covers are dropped, and a placeholder without an object
    // becomes a space.
    struct Case {
        const char16_t* data;
        std::vector<const char16_t*> items;
        std::u16string text;
    } cases[] = {
        {u"abcdef", {u"2"}, u"ab"},                      // fewer characters: cut
        {u"abc", {u"2", u"50"}, u"abc"},                 // a longer count ends at the text
        {u"abc", {u"2", u"999999999"}, u"ab"},           // past any file: the run holds nothing
        {u"abc", {u"-5", u"3"}, u"abc"},                 // a negative count covers nothing
        {u"abc", {}, u""},                               // no items at all
        {u"ab\x7F", {u"3"}, u"ab "},                     // a placeholder without an object
    };
    for (const Case& c : cases) {
        vx::XmlElement e = NewText();
        Data(e, c.data);
        for (const char16_t* n : c.items)
            Item(e, n);
        vx::XmlElement numbering = m_file.CreateChildElement(u"vx:numbering", e);
        Child(numbering, u"vx:numArea", {{u"bgn", u"1"}, {u"end", u"40"}});
        CTextObj t;
        t.XmlExchange(&m_file, e, FALSE);
        EXPECT_EQ(Plain(t), c.text) << std::u16string(c.data).size();
        // The run sizes must add up to the text length, since lookups by index walk the runs and
        // rely on the length as their bound.
        int sum = 0;
        for (POSITION pos = t.m_runs.GetHeadPosition(); pos;)
            sum += int(static_cast<CVxString*>(t.m_runs.GetNext(pos))->GetSize());
        EXPECT_EQ(sum, t.GetTextLength());
        EXPECT_TRUE(t.m_numAreas.IsEmpty()); // an area past the text is dropped
        // Runs after the checks to show that stepping copes with a text whose only area was
        // dropped, including the empty text of the fifth row.
        t.StepNumbering(1);
    }
}

} // namespace

namespace {

TEST_F(TextObjTest, FontChangesKeepFarEastFacesAndFollowTheSelection)
{
    // A Latin run and a Japanese run in a multi-byte face.
    CTextObj t(RECT{0, 0, 2000, 400});
    t.m_font = Font(u"Liberation Sans");
    auto* latin = new CVxString(Font(u"Liberation Sans"));
    latin->Insert(0, u"ab", 2);
    CVxFontInfo gothic = Font(u"IPAGothic");
    // The character set marks the run's font as multi-byte. Together with the list set below it
    // makes the run keep its face when a Latin face is applied.
    gothic.m_logFont.lfCharSet = SHIFTJIS_CHARSET;
    auto* japanese = new CVxString(gothic);
    japanese->Insert(0, u"\u65E5\u672C", 2);
    t.AppendRun(latin);
    t.AppendRun(japanese);
    t.SyncPlainText();
    // The list is shared by the process, so it is saved here and put back at the end of the test.
    const std::vector<BYTE> sets = vx::MultiByteCharSets();
    vx::MultiByteCharSets() = {SHIFTJIS_CHARSET};
    ASSERT_NE(japanese->m_font.GetMultiByteKind(), 0);

    CFontStatus status;
    status.m_face = u"Liberation Serif";
    status.m_size = 150;
    t.ApplyFontToRange(VX_TEXT_PART_FONT, VX_FONTSTATUS_FACE | VX_FONTSTATUS_SIZE, &status);
    EXPECT_EQ(latin->m_font.GetFaceName(), CString(u"Liberation Serif"));
    EXPECT_EQ(japanese->m_font.GetFaceName(), CString(u"IPAGothic")); // keeps the face that shows it
    EXPECT_EQ(japanese->m_font.m_size, 150);

    // While editing only the selection changes; a collapsed selection changes nothing.
    t.m_editing = TRUE;
    // While editing, the range comes from the selection. With both ends at 1 it is empty, so the
    // size 300 must not reach any run.
    t.m_selStart = t.m_selEnd = 1;
    status.m_size = 300;
    t.ApplyFontToRange(VX_TEXT_PART_FONT, VX_FONTSTATUS_SIZE, &status);
    EXPECT_EQ(latin->m_font.m_size, 150);
    t.m_selStart = 0;
    t.m_selEnd = 1;
    t.ApplyFontToRange(VX_TEXT_PART_FONT, VX_FONTSTATUS_SIZE, &status);
    // Applying a size to the first character splits "ab", so the first run is fetched from the
    // list again and not through the earlier pointer.
    EXPECT_EQ(static_cast<CVxString*>(t.m_runs.GetHead())->m_font.m_size, 300);
    EXPECT_EQ(t.m_runs.GetCount(), 3); // "a" | "b" | the Japanese run
    EXPECT_EQ(japanese->m_font.m_size, 150);
    vx::MultiByteCharSets() = sets;
}

} // namespace

namespace {

TEST_F(TextObjTest, FieldPresetsAndTheNumberingCommand)
{
    // A database field text: 8 to 20 points, ten characters wide, one high, justified.
    CTextObj field(RECT{100, 100, 500, 500});
    // 300 is above the field's upper limit, so the size becomes 200. The frame keeps its corner at
    // 100,100 and gets 10 * 200 = 2000 in width and 200 in height.
    field.m_font.SetPoint(300);
    field.ApplyCreationPreset(11731, nullptr, RECT{});
    EXPECT_EQ(field.m_font.m_size, 200);
    EXPECT_EQ(CRect(field.m_rect), CRect(100, 100, 2100, 300));
    EXPECT_EQ(field.m_horizontalAlignment, VX_HALIGN_JUSTIFY);
    EXPECT_EQ(field.m_control, VX_FIXEDFRAME);
    EXPECT_FALSE(field.m_frameFollowsText);
    CTextObj memo(RECT{0, 0, 10, 10});
    // A memo has another lower limit: 40 is raised to 60, below the 80 that a field would get.
    memo.m_font.SetPoint(40);
    memo.ApplyCreationPreset(11743, nullptr, RECT{});
    EXPECT_EQ(memo.m_font.m_size, 60);
    EXPECT_EQ(memo.m_control, VX_LONGTEXT);

    // The numbering command on the selection.
    auto t = Text(u"No. 0010");
    // The selection covers "0010" exactly. The answer is 1 while the range can be numbered, 2 once
    // it covers an existing area, and 0 when an end falls inside an area or the selection is
    // empty.
    t->m_selStart = 4;
    t->m_selEnd = 8;
    EXPECT_EQ(t->CanSetNumbering(), 1);
    EXPECT_EQ(t->GetNumberingState(), 1);
    t->SetNumbering(TRUE, 4, 8);
    EXPECT_EQ(t->CanSetNumbering(), 2); // covers an area: the command removes it
    EXPECT_EQ(t->GetNumberingState(), 1);
    t->m_selStart = 5;
    EXPECT_EQ(t->CanSetNumbering(), 0); // an end inside an area
    t->m_selStart = t->m_selEnd;
    EXPECT_EQ(t->CanSetNumbering(), 0);
    // The range to clear may be wider than the area: 0 to 8 removes the one at 4 to 8.
    t->SetNumbering(FALSE, 0, 8);
    EXPECT_TRUE(t->m_numAreas.IsEmpty());
}

} // namespace

namespace {

TEST_F(TextObjTest, LineAndColumnLookups)
{
    auto t = Text(u"ab\rc\u00E9\u65E5d");
    // Counts characters up to the end of the given line, so the second call returns all seven,
    // including those of the first line.
    EXPECT_EQ(t->CountCharsInLines(1), 3); // "ab" and its paragraph end
    EXPECT_EQ(t->CountCharsInLines(2), 7);
    EXPECT_EQ(t->IndexAtColumn(4), 4);     // a, b, CR, c
    // The columns are a 0, b 1, CR 2, c 3, é 4, the ideograph 5 and 6, d 7. Column 7 is therefore
    // index 6, one less than the column, because of the wide character.
    EXPECT_EQ(t->IndexAtColumn(7), 6);     // é one column, the ideograph two
    EXPECT_FALSE(t->FontDiffersAt(0));
    // The end position has no character to compare with and is reported as a difference.
    EXPECT_TRUE(t->FontDiffersAt(t->GetTextLength()));
    // The first display run makes up the whole first line, which is why it is both first and last
    // in it.
    CVxString* first = static_cast<CVxString*>(t->m_displayRuns.GetHead());
    EXPECT_TRUE(t->IsFirstInLine(first));
    EXPECT_TRUE(t->IsLastInLine(first));
    EXPECT_FALSE(t->HasDirectionChange(0, 6));

    // A combining accent is no caret stop of its own, except in vertical text.
    auto accent = Text(u"e\u0301x");
    // Index 1 lies between the e and its accent. Index 2 is in front of the x and is a valid stop.
    EXPECT_TRUE(accent->IsInsideClusterAt(1));
    EXPECT_FALSE(accent->IsInsideClusterAt(2));
    accent->m_vertical = TRUE;
    EXPECT_FALSE(accent->IsInsideClusterAt(1));
}

} // namespace

namespace {

// Covers three ways a face changes: by script for each run, by a list of substitutes, and from the
// run at the caret back to the object.
TEST_F(TextObjTest, FaceSubstitutesScriptFacesAndTheFontAtTheCaret)
{
    CTextObj t(RECT{0, 0, 2000, 400});
    t.m_font = Font(u"Liberation Sans");
    auto* latin = new CVxString(Font(u"Liberation Sans"));
    latin->Insert(0, u"ab", 2);
    auto* japanese = new CVxString(Font(u"Liberation Sans"));
    japanese->Insert(0, u"\u65E5\u672C", 2);
    t.AppendRun(latin);
    t.AppendRun(japanese);
    t.SyncPlainText();
    // Far-east runs take the multi-byte face, the rest and the object the other.
    t.SetScriptFaces(u"IPAGothic", u"Liberation Serif");
    EXPECT_EQ(japanese->m_font.GetFaceName(), CString(u"IPAGothic"));
    EXPECT_EQ(latin->m_font.GetFaceName(), CString(u"Liberation Serif"));
    EXPECT_EQ(t.m_font.GetFaceName(), CString(u"Liberation Serif"));
    // A single-byte face that is not installed leaves no face.
    t.SetScriptFaces(u"IPAGothic", u"No Such Face");
    EXPECT_TRUE(latin->m_font.GetFaceName().IsEmpty());

    // Of two installed faces named, the one later in the installed list wins.
    CString later, earlier;
    // The installed list is walked in order, so the first match goes to earlier and the next to
    // later. The test then holds for either order of the two faces.
    for (const CVxFontInfo& f : vx::InstalledFontList()) {
        if (f.GetFaceName() == u"Liberation Mono" || f.GetFaceName() == u"DejaVu Sans")
            (earlier.IsEmpty() ? earlier : later) = f.GetFaceName();
    }
    ASSERT_FALSE(later.IsEmpty());
    // The later face is named first, so the result shows that the order of the installed list
    // decides, not the order in the string.
    t.ApplyFontSubstitutes(later + u"|" + earlier);
    EXPECT_EQ(latin->m_font.GetFaceName(), later);

    // The caret after the Japanese run gives the object its font.
    t.m_caretPos = 4;
    // Position 4 is the end of the text, after two Latin and two Japanese characters. The run
    // before the caret supplies the font there.
    t.SyncFontAtCaret(FALSE);
    EXPECT_EQ(t.m_font.GetFaceName(), japanese->m_font.GetFaceName());
}

} // namespace

namespace {

TEST_F(TextObjXmlTest, AnInnerTextOfNoFieldDissolvesOnReading)
{
    auto t = Text(u"a");
    auto* inner = new CTextObj(RECT{0, 0, 100, 100});
    inner->m_font = Font();
    inner->SetText(u"inner");
    t->AppendRun(new CVxString(static_cast<CVxObj*>(inner)));
    t->SyncPlainText();
    // Makes sure the inner text really is an object before it is written; otherwise the result
    // after reading would prove nothing.
    ASSERT_EQ(Plain(*t), u"a\x7F");
    vx::XmlElement e = NewText();
    t->XmlExchange(&m_file, e, TRUE);
    CTextObj back;
    back.XmlExchange(&m_file, e, FALSE);
    // Its characters take the placeholder's place; no inner object is left.
    EXPECT_EQ(Plain(back), u"ainner");
    for (POSITION pos = back.m_runs.GetHeadPosition(); pos;)
        EXPECT_EQ(static_cast<CVxString*>(back.m_runs.GetNext(pos))->m_pInner, nullptr);
    // A combined-characters cell stays an object.
    inner = new CTextObj(RECT{0, 0, 100, 100});
    inner->SetText(u"12");
    // This is what sets the second inner text apart from the first: as a combined-characters cell
    // it survives reading as one placeholder, and its kind is 1.
    inner->InitCombinedChars();
    auto cell = Text(u"b");
    cell->AppendRun(new CVxString(static_cast<CVxObj*>(inner)));
    cell->SyncPlainText();
    vx::XmlElement e2 = NewText();
    cell->XmlExchange(&m_file, e2, TRUE);
    CTextObj kept;
    kept.XmlExchange(&m_file, e2, FALSE);
    EXPECT_EQ(Plain(kept), u"b\x7F");
    EXPECT_EQ(kept.GetInnerKind(1), 1);
}

} // namespace
