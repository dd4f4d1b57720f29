// The local transfer driver against the fake printer behind a pseudo-terminal, reached as a
// CUPS queue on "serial:<terminal>" of a private cupsd.
#include "vx/sendcore/sendcore.h"
#include "vx/testing/fakeportprinter.h"
#include "vx/testing/privatecups.h"
#include "vx/testing/privatesettings.h"
#include "vx/testing/sendcoreanswer.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace {

// Drives the sendcore calls end to end against a fake printer on a pseudo-terminal that a private
// CUPS queue points at. Each test gets its own cupsd, port and printer from the fixture, whose
// SetUp selects the queue with TRInitPrinter before a test body runs. The tests then compare what
// the calls return with what the fake printer stored or recorded. The environment is registered
// during static initialisation, so it exists before main starts the tests, and gtest owns and
// deletes it.
static ::testing::Environment* const g_settings =
    ::testing::AddGlobalTestEnvironment(new vx::test::PrivateSettingsEnvironment);

std::string Header(const std::string& title, const std::string& body, int length = 128)
{
    // Zero filling leaves the unused bytes at 0 and also ends the title, of which at most 15 bytes
    // are copied to offset 32.
    std::string h(size_t(length), '\0');
    h[0] = char(0x90);
    h[1] = char(length);
    h[2] = 0x21;
    h[3] = 0x4A;
    h[7] = 0x01;
    unsigned sum = 0;
    // Unsigned char keeps bytes above 0x7F from being added as negative numbers.
    for (unsigned char c : body)
        sum += c;
    // Low 16 bits of the byte sum, low byte first: "abc" gives 97 + 98 + 99 = 294 = 0x126, stored
    // as 0x26, 0x01.
    h[14] = char(sum & 0xFF);
    h[15] = char((sum >> 8) & 0xFF);
    for (int i = 0; i < 4; ++i)
        h[16 + i] = char((body.size() >> (8 * i)) & 0xFF);
    std::memcpy(&h[32], title.data(), std::min<size_t>(title.size(), 15));
    return h;
}

class SendcoreTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        setenv("VX_DATA_DIR", (std::string(VxTestPath("VX_TESTING_DIR")) + "/../data").c_str(), 1);
        if (!cups_.Ok())
            GTEST_SKIP() << "private cupsd did not start";
        // The port has to be started before its path goes into the queue's URI below.
        ASSERT_TRUE(port_.Start());
        port_.AddHandler(vx::test::SendcoreHandler(printer_));
        ASSERT_TRUE(cups_.AddQueueUri("VxLocal", "serial:" + port_.path(), "q-l62.ppd"));
        // The "x" makes the comparison below fail if the call leaves the buffer untouched.
        char portName[260] = "x";
        ASSERT_EQ(TRInitPrinter("VxLocal", portName), TR_OK);
        EXPECT_EQ(std::string(portName), "serial:" + port_.path());
    }
    // gtest runs this after a skipped SetUp too, so Stop may meet a port that was never started.
    void TearDown() override { port_.Stop(); }

    vx::test::PrivateCups cups_;
    vx::test::FakePortPrinter port_;
    std::shared_ptr<vx::test::SendcorePrinter> printer_ = std::make_shared<vx::test::SendcorePrinter>();
};

TEST_F(SendcoreTest, SendListReceiveDeleteAndModeChange)
{
    EXPECT_EQ(TRCheckSupportPrinter2("VxLocal", "Quillon"), 1);
    EXPECT_EQ(TRCheckSupportNetwork("VxLocal", "Quillon"), 0);
    EXPECT_EQ(TRCheckSupportPrinter2("NoSuchQueue", "Quillon"), 0);
    EXPECT_EQ(TRCmdInit(1000), TR_OK);
    uint8_t status[32] = {};
    ASSERT_EQ(TRGetStatus(status, 1000), TR_OK);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(status), 32), printer_->status);

    // A body over several chunks, with its progress.
    std::string body(40000, '\0');
    for (size_t i = 0; i < body.size(); ++i)
        body[i] = char(i * 7);
    const std::string header = Header("LABEL1", body);
    uint32_t length = uint32_t(body.size());
    // Static, so the lambda needs no capture and still converts to a plain function pointer.
    static int last = -1;
    auto progress = [](int percent) {
        last = percent;
        return 1;
    };
    uint8_t after[32] = {};
    ASSERT_EQ(TRSendFileEx(header.data(), 128, body.data(), &length, after, 5000, progress), TR_OK);
    EXPECT_EQ(length, body.size());
    EXPECT_EQ(last, 100);
    EXPECT_EQ(after[0], 0x81);
    ASSERT_EQ(printer_->store->All().size(), 1u);
    EXPECT_EQ(printer_->store->All()[0].body, body);
    // One store for both sides of the printer: its port 9100 side holds the file too.
    vx::test::FakePrinter network;
    network.ShareStore(printer_->store);
    EXPECT_EQ(network.Files().size(), 1u);

    uint32_t count = 0;
    // A null buffer asks for the count alone; the 1 it yields is then passed on as the room in
    // list64.
    EXPECT_EQ(TRGetFileList(nullptr, &count, 1000), TR_COUNT_ONLY);
    EXPECT_EQ(count, 1u);
    uint8_t list64[64] = {};
    ASSERT_EQ(TRGetFileList(list64, &count, 1000), TR_OK);
    EXPECT_EQ(list64[1], 64);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(list64 + 32)), "LABEL1");
    uint8_t list128[128] = {};
    ASSERT_EQ(TRGetFileListEx(list128, &count, 1000), TR_OK);
    EXPECT_EQ(list128[1], 128);

    std::string received(body.size(), '\0');
    uint32_t got = uint32_t(received.size());
    // The record from the list serves as the request header, and got goes in as the buffer size
    // and comes back as the bytes received.
    ASSERT_EQ(TRReceiveFileEx(list128, 128, received.data(), &got, status, 5000, nullptr), TR_OK);
    EXPECT_EQ(got, body.size());
    EXPECT_EQ(received, body);

    EXPECT_EQ(TRCmdModeChange(1000), TR_OK);
    EXPECT_EQ(printer_->modeChanges, 1);
    ASSERT_EQ(TRDeleteFile(list64, 1000), TR_OK);
    EXPECT_TRUE(printer_->store->All().empty());
    EXPECT_EQ(TRDeleteFile(list64, 1000), TR_REFUSED);
}

TEST_F(SendcoreTest, BadInputIsRefusedBeforeAnythingMoves)
{
    std::string header = Header("X", "abc");
    // Header lengths other than 64 and 128.
    header[1] = 0x30;
    // The length argument repeats the header's 0x30, so the two agree and only the value itself is
    // unacceptable.
    uint32_t length = 3;
    EXPECT_EQ(TRSendFileEx(header.data(), 0x30, "abc", &length, nullptr, 1000, nullptr), TR_BAD_ARGUMENT);
    EXPECT_EQ(TRDeleteFile(header.data(), 1000), TR_BAD_ARGUMENT);
    header[1] = char(128);
    // A body length the header does not give.
    length = 2;
    EXPECT_EQ(TRSendFileEx(header.data(), 128, "abc", &length, nullptr, 1000, nullptr), TR_BAD_ARGUMENT);
    // A receive buffer shorter than the header's body.
    char small[2];
    EXPECT_EQ(TRReceiveFileEx(header.data(), 128, small, &length, nullptr, 1000, nullptr), TR_BAD_ARGUMENT);
    // Nothing clears the record beforehand, so this also shows that TRInitPrinter in SetUp sent no
    // command.
    EXPECT_TRUE(port_.Commands().empty());

    // A printer that announces more files than it sends, or more than the buffer holds.
    printer_->store->Add(Header("A", ""), "");
    // One file is stored but two are announced: with room for three the second never arrives, with
    // room for one the announcement itself is too large.
    printer_->lieAboutCount = 2;
    uint8_t buffer[3 * 128];
    uint32_t count = 3;
    EXPECT_EQ(TRGetFileListEx(buffer, &count, 300), TR_NO_ANSWER);
    count = 1;
    EXPECT_EQ(TRGetFileListEx(buffer, &count, 300), TR_BAD_ANSWER);
}

TEST_F(SendcoreTest, CancelStopsAfterTheCurrentChunk)
{
    std::string body(50000, 'x');
    const std::string header = Header("BIG", body);
    uint32_t length = uint32_t(body.size());
    // Returning 0 from the progress callback cancels, where the 1 in the first test lets the
    // transfer go on.
    EXPECT_EQ(TRSendFileEx(header.data(), 128, body.data(), &length, nullptr, 5000, [](int) { return 0; }),
              TR_CANCELLED);
    EXPECT_LT(length, body.size());
    EXPECT_TRUE(printer_->store->All().empty());
}

} // namespace
