// The recordset events reach the document from the table recordset only.
#include "fixture.h"

#include "vx/merge/rstevent.h"

using namespace mergetest;
using vx::data::Variant;

namespace {

class EventsTest : public MergeTest {};

TEST_F(EventsTest, TableRecordsetMovesAndEditsReachTheDocument)
{
    TestDoc doc;
    ASSERT_TRUE(ConnectFile(doc.ctl, People()));
    ASSERT_TRUE(OpenPlain(doc.ctl, u"People"));
    ASSERT_NE(doc.ctl.m_pEventSink, nullptr);
    // Opening the table may log entries of its own; clearing keeps the comparison to the one move.
    doc.log.clear();
    doc.ctl.MoveNext();
    EXPECT_EQ(doc.log, (std::vector<std::string>{"will-move", "moved"}));
    doc.log.clear();
    // FALSE writes to the table recordset, which notifies; the next test passes TRUE to write to
    // the working copy, which does not.
    EXPECT_TRUE(doc.ctl.SetFieldValue(1, Variant(u"Vác"), FALSE));
    // Stops before the indexing below if entries are missing; further entries after the first two
    // are allowed.
    ASSERT_GE(doc.log.size(), 2u);
    EXPECT_EQ(doc.log[0], "will-change:City");
    EXPECT_EQ(doc.log[1], "changed:1");
}

TEST_F(EventsTest, ClonesAndTheWorkingCopyRaiseNothing)
{
    TestDoc doc;
    ASSERT_TRUE(ConnectFile(doc.ctl, People()));
    ASSERT_TRUE(OpenPlain(doc.ctl, u"People"));
    ASSERT_TRUE(doc.ctl.OpenWorkRecordset(FALSE));
    CUIntArray fields;
    fields.Add(0);
    ASSERT_TRUE(doc.ctl.OpenSearchClone(u"a", fields, FALSE));
    // Cleared only after the copy and the clone are open, so the test covers their moves and
    // edits, not their opening.
    doc.log.clear();
    EXPECT_TRUE(doc.ctl.MoveNextWork());
    EXPECT_TRUE(doc.ctl.MoveToWork(3));
    EXPECT_TRUE(doc.ctl.SetFieldValue(1, Variant(u"Vác"), TRUE));
    // Moves the clone directly, without the control, so a sink attached to it would show up here.
    doc.ctl.m_pClone->MoveNext();
    doc.ctl.m_pClone->MoveFirst();
    EXPECT_TRUE(doc.log.empty());
}

TEST_F(EventsTest, SinkComesAndGoesWithTheTable)
{
    TestDoc doc;
    ASSERT_TRUE(ConnectFile(doc.ctl, People()));
    ASSERT_TRUE(OpenPlain(doc.ctl, u"People"));
    // Reopening replaces the sink: one notification per event, not two.
    ASSERT_TRUE(OpenPlain(doc.ctl, u"People"));
    doc.log.clear();
    doc.ctl.MoveNext();
    // One move logs will-move and moved. A sink left over from the first open would double that to
    // four.
    EXPECT_EQ(doc.log.size(), 2u);
    EXPECT_TRUE(doc.ctl.UnadviseEvents());
    EXPECT_EQ(doc.ctl.m_pEventSink, nullptr);
    // Nothing is attached any more, and detaching again still succeeds.
    EXPECT_TRUE(doc.ctl.UnadviseEvents());
    doc.log.clear();
    doc.ctl.MoveNext();
    EXPECT_TRUE(doc.log.empty());
}

TEST_F(EventsTest, UnforwardedEventsAreUnwantedAndEmptyFieldListsForwardNothing)
{
    TestDoc doc;
    ASSERT_TRUE(ConnectFile(doc.ctl, People()));
    ASSERT_TRUE(OpenPlain(doc.ctl, u"People"));
    // A sink made by hand and called directly, apart from the one the control attached, so each
    // status can be checked on its own.
    CRstEvent sink(&doc);
    vx::data::Recordset* table = doc.ctl.m_pRecordset.get();
    EventStatusEnum status = adStatusOK;
    EXPECT_EQ(sink.WillChangeRecord(adRsnUpdate, 1, &status, table), S_OK);
    // In ADO this status asks the sender to stop sending that event, so the sink is spared calls
    // it would not forward.
    EXPECT_EQ(status, adStatusUnwantedEvent);
    status = adStatusOK;
    EXPECT_EQ(sink.FetchComplete(S_OK, &status, table), S_OK);
    EXPECT_EQ(status, adStatusUnwantedEvent);
    // Forwarded events leave the status as it was given.
    status = adStatusOK;
    doc.log.clear();
    // A count of zero with an empty list: the call succeeds, but there is no field to name, so the
    // document hears nothing.
    EXPECT_EQ(sink.WillChangeField(0, {}, &status, table), S_OK);
    EXPECT_EQ(status, adStatusOK);
    EXPECT_TRUE(doc.log.empty());
    EXPECT_EQ(sink.WillMove(adRsnMoveNext, &status, table), S_OK);
    EXPECT_EQ(doc.log, std::vector<std::string>{"will-move"});
}

} // namespace
