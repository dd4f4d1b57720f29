// Texts in table cells, the wrapping fit into a target's width with inner objects, and texts
// handed to a printer model by the document's object pruning.
#include "font_test_env.h"
#include "vx/document/layoutpage.h"
#include "vx/document/vedoc.h"
#include "vx/document/vxdoc.h"
#include "vx/objects/tableobj.h"
#include "vx/textobj/textobj.h"
#include "vx/ui/clipboard.h"
#include "vx/ui/msgbox.h"
#include "vx/ui/res.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace {

class TextFitTargets : public UiPackFontTest {
protected:
    static CVxFontInfo MonoFont(int size)
    {
        CVxFontInfo f;
        f.SetFace(u"Liberation Mono", 0);
        f.SetPoint(size, size);
        return f;
    }
    // A text without frame line (no inner margin) whose frame is its text.
    static CTextObj* FreeText(const char16_t* text, int control = VX_FREE)
    {
        auto* t = new CTextObj(RECT{0, 0, 1000, 400});
        t->m_font = MonoFont(100);
        t->m_orgPoint = 100;
        t->m_control = control;
        t->m_shrink = t->m_autoLF = t->m_aspectNormal = FALSE;
        t->m_logPen.lopnStyle = 5;
        t->SetText(text);
        t->m_frameFollowsText = TRUE;
        t->RecalcLayout(1, 1, 0);
        return t;
    }
    static WORD Model(char first, char second) { return WORD(BYTE(first) | (BYTE(second) << 8)); }
};

TEST_F(TextFitTargets, ATextInACellScalesItsFontsByOneRatio)
{
    // The new rectangle as multiples of the text's own extent (along, across): a cell keeps
    // the proportions (the smaller ratio, no condensing); a text on the page condenses or
    // widens along the lines and keeps its height.
    struct Case {
        double along, across;
        bool inCell;
        int size;
        bool condensedOrWidened;
    } cases[] = {
        {0.5, 1.0, true, 50, false},   {1.0, 0.5, true, 50, false}, {2.0, 2.0, true, 200, false},
        {2.0, 1.0, true, 100, false},  {0.5, 1.0, false, 100, true}, {2.0, 1.0, false, 100, true},
    };
    for (const Case& c : cases) {
        CTableObj table(RECT{0, 0, 4000, 2000});
        CTableCell cell(1, 1);
        cell.SetTable(&table);
        CTextObj* t = FreeText(u"abcd");
        cell.AttachObject(t);
        ASSERT_EQ(t->m_cellOwner, &table);
        if (!c.inCell)
            cell.DetachObject();
        const CRect text(t->m_textRect);
        const CRect target(100, 100, 100 + int(text.Width() * c.along), 100 + int(text.Height() * c.across));
        EXPECT_TRUE(t->SetRect(target));
        // The later passes measure again and may take a tenth or two off.
        for (CVxString* r : DisplayRuns(*t)) {
            EXPECT_LE(r->m_font.m_size, c.size) << c.along << " x " << c.across << " cell " << c.inCell;
            EXPECT_GE(r->m_font.m_size, c.size - 3) << c.along << " x " << c.across << " cell " << c.inCell;
            EXPECT_EQ(r->m_font.m_logFont.lfWidth != 0, c.condensedOrWidened) << c.along << " x " << c.across;
        }
        if (c.inCell) {
            // The cell's text takes the new rectangle and fits inside it.
            EXPECT_EQ(CRect(t->m_rect), target);
            EXPECT_LE(CRect(t->m_textRect).Width(), target.Width());
            EXPECT_LE(CRect(t->m_textRect).Height(), target.Height());
            EXPECT_EQ(t->m_font.m_size, DisplayRuns(*t)[0]->m_font.m_size);
        }
        if (!c.inCell)
            delete t;
    }
}

TEST_F(TextFitTargets, ACellTextShrinksInTenthsWhenTheRatioIsNotEnough)
{
    // Two lines: the along ratio alone leaves the block too high for a flat cell, so the
    // sizes go on shrinking until the block fits.
    CTableObj table(RECT{0, 0, 4000, 2000});
    CTableCell cell(1, 1);
    cell.SetTable(&table);
    CTextObj* t = FreeText(u"abcdefgh\rab");
    cell.AttachObject(t);
    const CRect text(t->m_textRect);
    const CRect target(0, 0, text.Width(), text.Height() / 3);
    t->SetRect(target);
    const CRect now(t->m_textRect);
    EXPECT_LE(now.Height(), target.Height());
    EXPECT_LE(now.Width(), target.Width());
    std::vector<CVxString*> runs = DisplayRuns(*t);
    ASSERT_FALSE(runs.empty());
    for (CVxString* r : runs) {
        EXPECT_EQ(r->m_font.m_size, runs[0]->m_font.m_size);
        EXPECT_LE(r->m_font.m_size, 34);
        EXPECT_GE(r->m_font.m_size, 25);
        EXPECT_EQ(r->m_font.m_logFont.lfWidth, 0);
    }
}

TEST_F(TextFitTargets, TheCellMarksItsTextAndCopiesOfTheTable)
{
    auto table = std::make_unique<CTableObj>(RECT{0, 0, 400, 200});
    table->SetGridSize(1, 1);
    table->m_columnGrid[1] = 400;
    table->m_rowGrid[1] = 200;
    table->FitRectToGrid();
    table->NormalizeCells();
    ASSERT_FALSE(table->m_cells.IsEmpty());
    CTableCell* cell = table->m_cells.GetHead();
    CTextObj* t = FreeText(u"ab");
    cell->AttachObject(t);
    EXPECT_EQ(t->m_cellOwner, table.get());
    // A copy's text belongs to the copy; a text copied out of a cell belongs to no table.
    std::unique_ptr<CVxObj> copy(table->Clone());
    auto* copied = static_cast<CTableObj*>(copy.get());
    auto* copiedText = DYNAMIC_DOWNCAST(CTextObj, copied->m_cells.GetHead()->m_object);
    ASSERT_NE(copiedText, nullptr);
    EXPECT_EQ(copiedText->m_cellOwner, copied);
    std::unique_ptr<CVxObj> alone(t->Clone());
    EXPECT_EQ(static_cast<CTextObj*>(alone.get())->m_cellOwner, nullptr);
    CVxObj* taken = cell->DetachObject();
    EXPECT_EQ(t->m_cellOwner, nullptr);
    taken->Delete();
}

// An inner object that notes the fits it is asked for and the frame of the text around it.
class FitRecordingObj : public CVxObj {
public:
    struct Call {
        CRect own, target, outerFrame;
        int mode, anchor;
    };
    FitRecordingObj(const RECT& r, const CTextObj* const* outer, std::vector<Call>* calls)
        : CVxObj(r), m_outer(outer), m_calls(calls)
    {
    }
    BOOL FitToRect(const RECT& rect, int mode, int anchor, int reserved) override
    {
        m_calls->push_back(Call{CRect(m_rect), CRect(rect), CRect((*m_outer)->m_rect), mode, anchor});
        return CVxObj::FitToRect(rect, mode, anchor, reserved);
    }
    const CTextObj* const* m_outer;
    std::vector<Call>* m_calls;
};

TEST_F(TextFitTargets, AWrappedFitToAWidthBringsInnerObjectsInsideTheFrame)
{
    struct Case {
        int control;
        int mode;
        int innerWidth;
        bool fitted;
    } cases[] = {
        {VX_LONGTEXT, 2, 3000, true},  // sticks out over the right edge
        {VX_LONGTEXT, 2, 200, false},  // lies inside
        {VX_LONGTEXT, 3, 3000, false}, // other modes leave inner objects alone
        {VX_FREE, 2, 3000, false},     // no wrapping
    };
    for (const Case& c : cases) {
        std::vector<FitRecordingObj::Call> calls;
        CTextObj* outer = nullptr;
        auto t = std::make_unique<CTextObj>(RECT{0, 0, 1200, 400});
        outer = t.get();
        t->m_font = MonoFont(100);
        t->m_orgPoint = 100;
        t->m_control = c.control;
        t->m_frameFollowsText = FALSE;
        t->m_clipFrame = TRUE;
        t->m_logPen.lopnStyle = 5;
        auto* run = new CVxString(MonoFont(100));
        run->Insert(0, u"ab ", 3);
        t->AppendRun(run);
        auto* holder = new CVxString(static_cast<CVxObj*>(new FitRecordingObj(RECT{0, 0, c.innerWidth, 100},
                                                                            &outer, &calls)));
        holder->m_font = MonoFont(100);
        t->AppendRun(holder);
        t->SyncPlainText();
        t->RecalcLayout(1, 1, 0);
        calls.clear();
        t->FitToRect(RECT{0, 0, 1000, 800}, c.mode, 7, 0);
        ASSERT_EQ(calls.size(), c.fitted ? 1u : 0u) << c.control << " mode " << c.mode << " " << c.innerWidth;
        if (c.fitted) {
            const FitRecordingObj::Call& call = calls[0];
            EXPECT_EQ(call.mode, 2);
            EXPECT_EQ(call.anchor, 7);
            EXPECT_EQ(call.target.left, call.own.left);
            EXPECT_EQ(call.target.top, call.own.top);
            EXPECT_EQ(call.target.bottom, call.own.bottom);
            EXPECT_EQ(call.target.right, CRect(call.outerFrame).right);
            EXPECT_EQ(CRect(call.outerFrame).Width(), 1000);
        }
        if (c.mode == 2 && c.control == VX_LONGTEXT)
            EXPECT_FALSE(t->m_clipFrame);
    }
}

TEST_F(TextFitTargets, TheDocumentsPrinterClassAdaptsTextsWhenItPrunesThem)
{
    // A FREE 120-point text with full line spacing, pruned for a printer model: the class
    // picks the sizes and the feed limit (255 dots); class 0 asks for nothing.
    struct Case {
        char first, second;
        int size, lineSpace;
    } cases[] = {
        {'7', 'A', 1200, 75}, // 203 dpi, no size classes: 904 * 100 / 1200
        {'5', '5', 1200, 75}, // 203 dpi too
        {'2', 'A', 960, 63},  // 300 dpi: the size class 960, 612 * 100 / 960
        {'0', 'L', 480, 100}, // 180 dpi: the class 480 keeps within 1020
        {'Z', 'Z', 1200, 100},
    };
    CVxDoc doc;
    for (const Case& c : cases) {
        CVxObjList list;
        auto* t = new CTextObj(RECT{0, 0, 9000, 2000});
        t->m_font = MonoFont(1200);
        t->m_orgPoint = 1200;
        t->m_control = VX_FREE;
        t->m_lineSpace = 100;
        t->m_frameFollowsText = FALSE;
        t->SetText(u"ab");
        list.AddTail(t);
        doc.PruneObjectList(&list, UINT(doc.GetPrinterClass(Model(c.first, c.second))));
        ASSERT_EQ(list.GetCount(), 1) << c.first << c.second;
        EXPECT_EQ(t->m_font.m_size, c.size) << c.first << c.second;
        EXPECT_EQ(t->m_lineSpace, c.lineSpace) << c.first << c.second;
        delete t;
    }
    // The restricted model keeps the first line of a numbered text.
    CVxObjList list;
    auto* numbered = new CTextObj(RECT{0, 0, 3000, 600});
    numbered->m_font = MonoFont(100);
    numbered->m_control = VX_LONGTEXT;
    numbered->m_frameFollowsText = FALSE;
    numbered->SetText(u"No. 0001\rsecond");
    numbered->m_numAreas.Add(VXNUMAREA{4, 8});
    list.AddTail(numbered);
    doc.PruneObjectList(&list, UINT(doc.GetPrinterClass(Model('0', 'Q'))));
    ASSERT_EQ(list.GetCount(), 1);
    CString text;
    numbered->GetText(text);
    EXPECT_EQ(text, CString(u"No. 0001"));
    EXPECT_EQ(numbered->m_control, VX_FIXEDFRAME);
    delete numbered;
}

// An object whose copies note the output flags they are refreshed with and may have nothing
// left to print.
class RefreshRecordingObj : public CVxObj {
public:
    RefreshRecordingObj(const RECT& r, std::vector<UINT>* seen, BOOL keep) : CVxObj(r), m_seen(seen), m_keep(keep)
    {
        m_logPen.lopnStyle = 0;
    }
    CVxObj* Clone() override
    {
        auto* copy = new RefreshRecordingObj(m_rect, m_seen, m_keep);
        copy->m_document = m_document;
        return copy;
    }
    BOOL RefreshContent(UINT flags) override
    {
        m_seen->push_back(flags);
        return m_keep;
    }
    std::vector<UINT>* m_seen;
    BOOL m_keep;
};

TEST_F(TextFitTargets, APictureForAPrinterModelIsDrawnFromCopiesAdaptedToItsClass)
{
    struct Case {
        char first, second;
        BOOL keep;
        std::vector<UINT> seen;
        BOOL drawn;
    } cases[] = {
        {'0', 'Q', TRUE, {16}, TRUE},
        {'7', 'A', TRUE, {2}, TRUE},
        {'5', '6', TRUE, {36}, TRUE},
        {'Z', 'Z', TRUE, {}, TRUE},   // class 0: the copies are drawn as they are
        {'0', 'Q', FALSE, {16}, FALSE}, // the copy had nothing left to print
    };
    for (const Case& c : cases) {
        CVeDoc doc;
        doc.m_bAutoDelete = FALSE;
        ASSERT_TRUE(doc.InitNewDocument(FALSE));
        std::vector<UINT> seen;
        doc.AddObject(new RefreshRecordingObj(RECT{100, 100, 820, 460}, &seen, c.keep), FALSE, 0);
        COleDataSource* picture = nullptr;
        EXPECT_EQ(doc.GetImage(LONG(Model(c.first, c.second)), &picture, 72, 0, 0), c.drawn) << c.first << c.second;
        std::unique_ptr<COleDataSource> owned(picture);
        EXPECT_EQ(seen, c.seen) << c.first << c.second;
        EXPECT_EQ(doc.GetObjectList()->GetCount(), 1);
    }
}

// The printer conversion reaches into a table: every cell's object is adapted, and one that has
// nothing left to print for the printer leaves its cell; the table stays.
TEST_F(TextFitTargets, ThePrinterConversionTreatsEveryCellOfATable)
{
    std::vector<UINT> seen;
    auto* table = new CTableObj(RECT{0, 0, 2000, 1000});
    table->SetGridSize(3, 1);
    const BOOL keeps[] = {TRUE, FALSE, TRUE};
    for (int x = 1; x <= 3; ++x)
        table->AddCell(x, 1)->AttachObject(new RefreshRecordingObj(RECT{0, 0, 500, 500}, &seen, keeps[x - 1]));
    CVxDoc doc;
    CVxObjList list;
    list.AddTail(table);
    doc.PruneObjectList(&list, 16);
    ASSERT_EQ(list.GetCount(), 1);
    EXPECT_EQ(seen, (std::vector<UINT>{16, 16, 16}));
    for (int x = 1; x <= 3; ++x)
        EXPECT_EQ(table->FindCell(x, 1, FALSE)->m_object != nullptr, keeps[x - 1] != FALSE) << x;
    delete table;
}

} // namespace

