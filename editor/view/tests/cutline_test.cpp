// The cut lines of a page: the cuts in force, the label count and rectangles, editing free
// cuts, and both file forms.
#include "printenv.h"

#include "vx/document/layoutpage.h"
#include "vx/document/lbxcodec.h"
#include "vx/document/vxdoc.h"
#include "vx/object/memfile.h"
#include "vx/document/cutline.h"

#include <gtest/gtest.h>

#include <initializer_list>
#include <vector>

namespace {

// Copies into signed ints so that the results compare with plain int lists and print readably on
// failure. A stored value above 0x7FFFFFFF would come out negative.
std::vector<int> Values(const CDWordArray& a)
{
    std::vector<int> out;
    for (INT_PTR i = 0; i < a.GetSize(); ++i)
        out.push_back(int(a[i]));
    return out;
}

// Writes m_positions directly, past the range and distance checks of AddFreeCut, so a test can
// plant values such as 10 or 7190. m_collected is not refreshed here; call CollectCuts before
// reading the cuts in force.
void SetFree(CCutline& cuts, std::initializer_list<int> values)
{
    cuts.m_positions.RemoveAll();
    for (int v : values)
        cuts.m_positions.Add(DWORD(v));
}

class Cutlines : public ::testing::Test {
protected:
    void SetUp() override
    {
        printtest::Prepare();
        // A continuous tape 10 inches long on a landscape page: the cuts run along x, the
        // minimum distance is one millimetre (28) and the range is [28, 7172].
        printtest::CutTape(Sheet());
        Cuts().SetDocument(&doc);
    }
    // Looked up through the active page on every call, so the references follow the page that is
    // active at that moment.
    CLayoutSheet& Sheet() { return doc.GetActivePage()->m_sheet; }
    CCutline& Cuts() { return doc.GetActivePage()->m_cutlines; }

    CVxDoc doc;
};

TEST_F(Cutlines, CollectedCutsFollowTheMediaAndTheRange)
{
    // The brace-initialised array keeps the storage behind the free lists alive as long as cases
    // itself. Copying a Case would copy just a pointer to that storage, so the loop takes them by
    // reference.
    struct Case {
        const char* what;
        WORD media;
        DWORD options;
        int interval;
        std::initializer_list<int> free;
        std::vector<int> want;
        int intervalAfter;
    } cases[] = {
        {"free cuts inside the range", 0, 0, 0, {2000, 4000}, {2000, 4000}, 0},
        {"free cuts outside the range are kept but not in force", 0, 0, 0, {10, 3000, 7190}, {3000}, 0},
        {"regular cuts before the paper end", 0, 0, 2000, {}, {2000, 4000, 6000}, 2000},
        {"a regular cut near a free one gives way", 0, 0, 2000, {4010}, {2000, 4010, 6000}, 2000},
        {"free and regular cuts merge in order", 0, 0, 3000, {1000, 5000}, {1000, 3000, 5000, 6000}, 3000},
        {"an interval below the minimum distance is raised", 0, 0, 10, {}, {}, 28},
        {"tape kind 4 cuts", 4, 0, 0, {2000}, {2000}, 0},
        {"die-cut media never cut", 2, 0, 2000, {3000}, {}, 2000},
        {"stamp media never cut", 10, 0, 0, {3000}, {}, 0},
        {"fixed length bit 0x08", 0, 0x08, 0, {3000}, {}, 0},
        {"fixed length bit 0x10", 0, 0x10, 0, {3000}, {}, 0},
    };
    for (const auto& c : cases) {
        // The document is shared by all the cases, so all four inputs are set again. The interval
        // needs this most, because CollectCuts may rewrite it, as it does when 10 becomes 28.
        Sheet().m_mediaKind = c.media;
        Sheet().m_options = c.options;
        Cuts().m_interval = c.interval;
        SetFree(Cuts(), c.free);
        Cuts().CollectCuts();
        std::vector<int> want = c.want;
        // An interval of 28 afterwards marks the one case whose list is too long to write out: 256
        // cuts, the last at 28 * 256 = 7168, since 7196 would pass 7172.
        if (c.intervalAfter == 28) {
            // Every 28 units from 28 up to the range's end.
            for (int p = 28; p <= 7172; p += 28)
                want.push_back(p);
        }
        EXPECT_EQ(Values(Cuts().m_collected), want) << c.what;
        EXPECT_EQ(Cuts().m_interval, c.intervalAfter) << c.what;
        // Collecting leaves the free cuts alone. 10 and 7190 stay in m_positions although just
        // 3000 is in force, so a later change of range can bring them back.
        EXPECT_EQ(Values(Cuts().m_positions), std::vector<int>(c.free)) << c.what;
    }
}

TEST_F(Cutlines, RegularCutsOfAnEndlessPaperStopAtTheLimit)
{
    // A paper of the longest length a file can give, cut every millimetre.
    Sheet().m_height = 0x7FFFFFFF;
    Cuts().m_interval = 28;
    Cuts().CollectCuts();
    EXPECT_EQ(Cuts().m_collected.GetSize(), VX_MAX_CUTS);
    // The paper has room for over 76 million cuts at this interval, so the cap decides the count.
    // The last entry shows that the cuts kept are the first ones from the start, with no gaps.
    EXPECT_EQ(int(Cuts().m_collected[VX_MAX_CUTS - 1]), int(28 * VX_MAX_CUTS));
}

TEST_F(Cutlines, RangeAndDistanceTakeTheEndsAndMargins)
{
    // Unprintable ends of 20 and 30, margins of 100 at the start and 200 at the end.
    Sheet().m_printableInset = RECT{0, 20, 0, 30};
    Sheet().m_margins = RECT{0, 100, 0, 200};
    int low = 0, high = 0;
    EXPECT_EQ(Cuts().GetCutRange(low, high), 20 + 30 + 28);
    // The start takes the bottom inset and the end takes the top one. This agrees with the label
    // rectangles, which stop the bottom inset short of a cut and begin the top inset after it.
    // Here the range is 130 to 6980.
    EXPECT_EQ(low, 30 + 100);
    EXPECT_EQ(high, 7200 - (20 + 200));
    // With option 0x20 the stored minimum length raises the start.
    Sheet().m_options = 0x20;
    Sheet().m_minLength = 900;
    Cuts().GetCutRange(low, high);
    EXPECT_EQ(low, 900);
    // A paper shorter than the two ends keeps high at low.
    Sheet().m_height = 500;
    // The option and the length of 900 still apply. The end works out at 500 - 220 = 280, below
    // that start, and is held at low so that the range is not reversed.
    Cuts().GetCutRange(low, high);
    EXPECT_EQ(high, low);
}

TEST_F(Cutlines, LabelsBetweenTheCuts)
{
    Sheet().m_printableInset = RECT{0, 20, 0, 30};
    SetFree(Cuts(), {2000, 4000});
    Cuts().CollectCuts();
    // Two cuts make three labels, so the label indexes below run from 0 to 2, one past the last
    // cut index.
    ASSERT_EQ(Cuts().GetCutCount(FALSE), 2);
    CRect sheetRect, drawing;
    doc.CalcSheetRect(&sheetRect, &drawing, FALSE);
    // Paper rectangles meet exactly at the cuts, and the outer two reach the sheet's own edges.
    EXPECT_EQ(Cuts().GetLabelPaperRect(0, FALSE), CRect(sheetRect.left, sheetRect.top, 2000, sheetRect.bottom));
    EXPECT_EQ(Cuts().GetLabelPaperRect(1, FALSE), CRect(2000, sheetRect.top, 4000, sheetRect.bottom));
    EXPECT_EQ(Cuts().GetLabelPaperRect(2, FALSE), CRect(4000, sheetRect.top, sheetRect.right, sheetRect.bottom));
    // The printable parts stay clear of the unprintable ends at each cut.
    EXPECT_EQ(Cuts().GetLabelRect(1, FALSE), CRect(2020, drawing.top, 3970, drawing.bottom));
    EXPECT_EQ(Cuts().GetLabelRect(0, FALSE).right, 1970);
    EXPECT_EQ(Cuts().GetLabelRect(2, FALSE).left, 4020);

    // A portrait page cuts along y.
    Sheet().m_orientation = 1;
    Cuts().CollectCuts();
    doc.CalcSheetRect(&sheetRect, nullptr, FALSE);
    EXPECT_EQ(Cuts().GetLabelPaperRect(1, FALSE), CRect(sheetRect.left, 2000, sheetRect.right, 4000));
}

TEST_F(Cutlines, AutoLengthCountsOnlyCutsBeforeTheUsedEnd)
{
    Sheet().m_autoLength = TRUE;
    doc.AddObject(new CVxObj(RECT{0, 10, 3000, 300}), FALSE, 0);
    // Emptied so that the used length is worked out with the new object and not taken from an
    // earlier result.
    doc.m_cachedSheetRect = RECT{};
    CRect used;
    doc.CalcSheetRect(&used, nullptr, TRUE);
    // Keeps the planted cuts well below the range end of 7172. Otherwise the range could drop one
    // and the counts below would mean something else.
    ASSERT_LT(used.right, 7000);
    const int d = Cuts().GetMinCutDistance();
    // The last two cuts straddle the limit: one minimum distance before the used end still counts,
    // one unit further does not. They lie closer together than AddFreeCut allows, yet CollectCuts
    // keeps both.
    SetFree(Cuts(), {1000, int(used.right) - d, int(used.right) - d + 1});
    Cuts().CollectCuts();
    EXPECT_EQ(Cuts().GetCutCount(FALSE), 3);
    EXPECT_EQ(Cuts().GetCutCount(TRUE), 2);
    EXPECT_TRUE(Cuts().IsOutsidePrintableRange(2));
    EXPECT_FALSE(Cuts().IsOutsidePrintableRange(1));
}

TEST_F(Cutlines, CountOfAnotherPageComesFromItsCache)
{
    CCutline other;
    other.SetDocument(&doc);
    SetFree(other, {2000});
    other.CollectCuts();
    EXPECT_EQ(other.GetCutCount(FALSE), 1);
    // Not the active page's set: the cached count stays until the set changes.
    other.m_collected.RemoveAll();
    EXPECT_EQ(other.GetCutCount(FALSE), 1);
    other.CollectCuts();
    EXPECT_EQ(other.GetCutCount(FALSE), 1);
}

TEST_F(Cutlines, EditingFreeCutsKeepsThemAscendingAndApart)
{
    // Added out of order to show the sorted insert. On this landscape page x is the position and y
    // is ignored. No CollectCuts call is needed, as a successful add also refreshes m_collected.
    EXPECT_TRUE(Cuts().AddFreeCut(4000, 0));
    EXPECT_TRUE(Cuts().AddFreeCut(2000, 0));
    EXPECT_TRUE(Cuts().AddFreeCut(3000, 0));
    EXPECT_TRUE(Cuts().AddFreeCut(6000, 0));
    EXPECT_EQ(Values(Cuts().m_positions), (std::vector<int>{2000, 3000, 4000, 6000}));
    EXPECT_EQ(Values(Cuts().m_collected), (std::vector<int>{2000, 3000, 4000, 6000}));
    EXPECT_TRUE(printtest::Boxes().empty());

    // Outside the range: refused without a word.
    EXPECT_FALSE(Cuts().AddFreeCut(7190, 0));
    EXPECT_TRUE(printtest::Boxes().empty());
    // Closer than the minimum distance to another: refused with message 2900.
    EXPECT_FALSE(Cuts().AddFreeCut(3010, 0));
    // Asserted, not just expected, because the next line indexes the first box.
    ASSERT_EQ(printtest::Boxes().size(), 1u);
    EXPECT_NE(printtest::Boxes()[0].find(u"túl kicsi"), std::u16string::npos);

    // A portrait page takes y.
    Sheet().m_orientation = 1;
    // x is 0, which lies outside the range, so the add could not succeed if x were still the
    // coordinate read.
    EXPECT_TRUE(Cuts().AddFreeCut(0, 5000));
    EXPECT_EQ(Values(Cuts().m_positions), (std::vector<int>{2000, 3000, 4000, 5000, 6000}));
    Sheet().m_orientation = 0;

    // Moving: onto a free place, next to another (refused, the cut stays), from nowhere.
    EXPECT_TRUE(Cuts().MoveFreeCut(3500, 0, 3005, 0));
    EXPECT_EQ(Values(Cuts().m_positions), (std::vector<int>{2000, 3500, 4000, 5000, 6000}));
    EXPECT_FALSE(Cuts().MoveFreeCut(4010, 0, 3500, 0));
    EXPECT_EQ(Values(Cuts().m_positions), (std::vector<int>{2000, 3500, 4000, 5000, 6000}));
    // No cut lies near 2500, so there is nothing to move and the list stays as it was.
    EXPECT_FALSE(Cuts().MoveFreeCut(1000, 0, 2500, 0));
    // A move past the others that the add refuses puts the cut back in its place.
    EXPECT_FALSE(Cuts().MoveFreeCut(7190, 0, 3500, 0));
    EXPECT_EQ(Values(Cuts().m_positions), (std::vector<int>{2000, 3500, 4000, 5000, 6000}));
    EXPECT_EQ(Values(Cuts().m_collected), Values(Cuts().m_positions));

    // 4005 is near enough to take the cut at 4000, while 4500 is too far from its neighbours to
    // take any.
    EXPECT_TRUE(Cuts().RemoveFreeCut(4005, 0));
    EXPECT_FALSE(Cuts().RemoveFreeCut(4500, 0));
    EXPECT_EQ(Values(Cuts().m_positions), (std::vector<int>{2000, 3500, 5000, 6000}));
}

TEST_F(Cutlines, HitsAnswerTheKindOfCut)
{
    Cuts().m_interval = 2000;
    SetFree(Cuts(), {3000});
    Cuts().CollectCuts();
    ASSERT_EQ(Values(Cuts().m_collected), (std::vector<int>{2000, 3000, 4000, 6000}));
    // The answer is 2 for a regular cut, 1 for a free one and 0 for a miss. The tolerance is
    // inclusive: 3 units off still hits and 4 does not.
    EXPECT_EQ(Cuts().HitCut(CPoint(2003, 50), FALSE, 3), 2);
    EXPECT_EQ(Cuts().HitCut(CPoint(2997, 50), FALSE, 3), 1);
    EXPECT_EQ(Cuts().HitCut(CPoint(2996, 50), FALSE, 3), 0);
    // TRUE makes the test read y, and a tolerance of 0 asks for an exact match.
    EXPECT_EQ(Cuts().HitCut(CPoint(50, 3000), TRUE, 0), 1);
    EXPECT_TRUE(Cuts().IsRegularCut(0));
    EXPECT_FALSE(Cuts().IsRegularCut(1));
    // Without an interval no cut is a regular one.
    Cuts().m_interval = 0;
    // The cuts are not collected again, so index 0 still holds 2000; the answer follows the
    // current interval and not the one used when collecting.
    EXPECT_FALSE(Cuts().IsRegularCut(0));
    RECT drag;
    Cuts().GetDragRange(drag);
    EXPECT_EQ(drag.left, 28);
    EXPECT_EQ(drag.right, 7172);
}

TEST_F(Cutlines, RecordOfTheLblFormat)
{
    Cuts().m_interval = 1417;
    SetFree(Cuts(), {2000, 4000});
    CMemFile file;
    {
        CArchive ar(&file, CArchive::store, 4096);
        Cuts().Serialize(ar);
        // Closing flushes the archive's buffer into the file; before that the length and the bytes
        // read below could be incomplete.
        ar.Close();
    }
    const ULONGLONG size = file.GetLength();
    std::vector<BYTE> bytes(static_cast<size_t>(size));
    file.SeekToBegin();
    file.Read(bytes.data(), UINT(size));
    // Little-endian: the interval in four bytes (1417 is 0x0589), the count in two, then four
    // bytes per free cut (2000 is 0x07D0, 4000 is 0x0FA0). The collected cuts are not stored.
    EXPECT_EQ(bytes, (std::vector<BYTE>{0x89, 0x05, 0x00, 0x00, 0x02, 0x00, 0xD0, 0x07, 0x00, 0x00, 0xA0, 0x0F, 0x00, 0x00}));

    CCutline read;
    // The file reads straight from the vector's memory, so bytes must outlive it and keep its
    // size.
    CMemFile in(bytes.data(), UINT(bytes.size()));
    {
        CArchive ar(&in, CArchive::load, 4096);
        read.Serialize(ar);
    }
    EXPECT_EQ(read.m_interval, 1417);
    EXPECT_EQ(Values(read.m_positions), (std::vector<int>{2000, 4000}));
}

TEST_F(Cutlines, ElementOfTheLbxFormat)
{
    CLbxFile file(&doc);
    ASSERT_TRUE(file.CreateDomDocument(false));
    vx::XmlElement root = file.CreateLabelDocument(u"document");
    vx::XmlElement sheet = file.CreateChildElement(u"style:sheet", root);
    Cuts().m_interval = 1417;
    SetFree(Cuts(), {2000, 4000});
    ASSERT_TRUE(Cuts().XmlExchange(&file, sheet, TRUE));
    vx::XmlElement cut = XmlGetChildElement(sheet, u"style:cutLine", 0);
    ASSERT_TRUE(cut);
    // One unit is a tenth of a point: 1417 becomes 141.7pt, and 2000 becomes 200pt with no decimal
    // part. The default of "?" would show up if the attribute were missing.
    EXPECT_EQ(printtest::Utf8(XmlGetAttrString(u"regularCut", cut, u"?")), "141.7pt");
    EXPECT_EQ(printtest::Utf8(XmlGetAttrString(u"freeCut", cut, u"?")), "200pt 400pt");

    struct Case {
        const char16_t* regular;
        const char16_t* free;
        int interval;
        std::vector<int> cuts;
    } cases[] = {
        {u"141.7pt", u"200pt  400pt", 1417, {2000, 4000}},
        {u"141.7pt", u" 200pt 400pt ", 1417, {2000, 4000}},
        {u"0pt", u"", 0, {}},
        {nullptr, nullptr, 0, {}},
    };
    for (const auto& c : cases) {
        // cut is the element inside sheet, so these edits are what XmlExchange reads. Both
        // attributes go first, or a null case would inherit the values of the case before it.
        cut.RemoveAttribute(u"regularCut");
        cut.RemoveAttribute(u"freeCut");
        if (c.regular)
            cut.SetAttribute(u"regularCut", c.regular);
        if (c.free)
            cut.SetAttribute(u"freeCut", c.free);
        CCutline read;
        // Leftover values that reading must replace, even when the attributes are empty or absent;
        // otherwise 999 and 5 would survive.
        SetFree(read, {999});
        read.m_interval = 5;
        ASSERT_TRUE(read.XmlExchange(&file, sheet, FALSE));
        EXPECT_EQ(read.m_interval, c.interval);
        EXPECT_EQ(Values(read.m_positions), c.cuts);
        // SetDocument was not called on this object, so reading itself must take the document over
        // from the file.
        EXPECT_EQ(read.m_document, &doc);
    }
}

} // namespace
