// Animations in resource scripts and the animation control that plays them.
#include "vxrc_helper.h"

#include "vx/testing/testapp.h"
#include "vx/testing/testsupport.h"
#include "vx/ui/animate.h"

#include <gtest/gtest.h>

#include <QtCore/QCoreApplication>
#include <QtCore/QElapsedTimer>

#include <string>
#include <vector>

namespace {

// Three frames of 4 x 2 pixels, 120 ms each, looping.
const std::string kGif(
    "\x47\x49\x46\x38\x39\x61\x04\x00\x02\x00\xf2\x00\x00\xff\xff\xff\x28\x3c\x6e\x78\x96\xc8\xe6\xb4\x28\xc8\xc8"
    "\xc8\x3c\x96\x50\x00\x00\x00\xfa\xfa\xfa\x21\xff\x0b\x4e\x45\x54\x53\x43\x41\x50\x45\x32\x2e\x30\x03\x01\x00"
    "\x00\x00\x21\xf9\x04\x04\x0c\x00\x00\x00\x2c\x00\x00\x00\x00\x04\x00\x02\x00\x00\x03\x04\x18\x01\xa0\x9c\x00"
    "\x21\xf9\x04\x04\x0c\x00\x00\x00\x2c\x00\x00\x00\x00\x04\x00\x02\x00\x00\x03\x04\x08\x20\xa2\x9c\x00\x21\xf9"
    "\x04\x04\x0c\x00\x00\x00\x2c\x00\x00\x00\x00\x04\x00\x02\x00\x00\x03\x03\x38\xba\x9a\x00\x3b",
    131);

// Each test gets a directory of its own holding a good GIF and a bad one, so scripts and controls
// can name the files there.
class AnimateTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        vx::EnsureTestApplication();
        vx::test::WriteAll(dir_ / "a.gif", kGif);
        // The first six bytes are a valid GIF signature, so a look at the signature alone would
        // take this file; the open has to fail on what follows.
        vx::test::WriteAll(dir_ / "junk.gif", "GIF89a but nothing more");
    }
    // Lets the event loop run until done() or the time is up.
    static bool WaitFor(const std::function<bool()>& done, int ms = 3000)
    {
        // The frames advance through the event loop, so waiting must keep processing events; a
        // plain sleep would freeze the animation. done() is asked once more after the loop, which
        // counts a condition that came true in the last slice.
        QElapsedTimer t;
        t.start();
        while (!done() && t.elapsed() < ms)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        return done();
    }
    vx::test::TempDir dir_;
};

// The parent hears the control's notices.
class Parent : public CWnd {
public:
    std::vector<UINT> codes;
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override
    {
        // The low word carries the control's id, 5 in both tests, and the high word the notice
        // code. The message still goes on to the base class.
        if (message == WM_COMMAND && LOWORD(DWORD(wParam)) == 5)
            codes.push_back(HIWORD(DWORD(wParam)));
        return CWnd::WindowProc(message, wParam, lParam);
    }
};

TEST_F(AnimateTest, ScriptsStoreTheAnimationsBytesAsTheyAre)
{
    auto lib = vxtest::CompileScript(dir_.path(), "ANIMATION 7 \"a.gif\"\n");
    ASSERT_TRUE(lib);
    const std::string blob = vx::test::ReadAll(dir_ / "s.bin");
    // The block: one entry of kind 10, id 7, the file's 131 bytes.
    EXPECT_EQ(blob, std::string("VXRS\x01\0\0\0\x01\0\0\0\x0A\0\x07\0\0\0\x83\0\0\0", 22) + kGif);
    const std::vector<BYTE>* bytes = lib->FindAnimation(7);
    ASSERT_NE(bytes, nullptr);
    EXPECT_EQ(std::string(bytes->begin(), bytes->end()), kGif);
    EXPECT_EQ(lib->FindAnimation(8), nullptr);
    // Lookup goes by kind as well as by id: 7 is taken as an animation but free as a bitmap.
    EXPECT_EQ(lib->FindBitmap(7), nullptr);
    EXPECT_FALSE(vxtest::CompileScript(dir_.path(), "ANIMATION 7 \"a.gif\"\nANIMATION 7 \"a.gif\"\n"))
        << "an id given twice";
    EXPECT_FALSE(vxtest::CompileScript(dir_.path(), "ANIMATION 7 \"missing.gif\"\n"));
}

TEST_F(AnimateTest, TheControlOpensPlaysRangesAndStops)
{
    auto lib = vxtest::CompileScript(dir_.path(), "ANIMATION 7 \"a.gif\"\n");
    ASSERT_TRUE(lib);
    Parent parent;
    ASSERT_TRUE(parent.Create(nullptr, u"p", WS_POPUP, CRect(0, 0, 50, 50), nullptr, 0));
    CAnimateCtrl ctl;
    ASSERT_TRUE(ctl.Create(nullptr, nullptr, WS_CHILD | WS_VISIBLE | ACS_CENTER, CRect(0, 0, 40, 20), &parent, 5));
    EXPECT_EQ(ctl.GetCurrentFrame(), -1);
    EXPECT_FALSE(ctl.Open(8, lib.get()));
    ASSERT_TRUE(ctl.Open(7, lib.get()));
    EXPECT_EQ(ctl.GetFrameCount(), 3);
    EXPECT_EQ(ctl.GetCurrentFrame(), 0);
    EXPECT_FALSE(ctl.IsPlaying()) << "only ACS_AUTOPLAY plays at the opening";

    EXPECT_TRUE(ctl.Seek(2));
    EXPECT_EQ(ctl.GetCurrentFrame(), 2);
    EXPECT_FALSE(ctl.IsPlaying());

    // Once through the frames, then it stops and says so.
    EXPECT_TRUE(ctl.SendMessage(ACM_PLAY, 1, MAKELONG(0, 0xFFFF)));
    EXPECT_TRUE(ctl.IsPlaying());
    // One round of three frames takes about 360 ms, well within the default limit of 3000.
    EXPECT_TRUE(WaitFor([&] { return !ctl.IsPlaying(); }));
    // The range ended at 0xFFFF, which means the last frame, here 2. The control stays on that
    // frame after stopping.
    EXPECT_EQ(ctl.GetCurrentFrame(), 2);
    // The exact list also shows that neither opening nor seeking sent a notice.
    EXPECT_EQ(parent.codes, (std::vector<UINT>{ACN_START, ACN_STOP}));

    // For ever within frames 0 and 1: frame 2 never shows.
    ASSERT_TRUE(ctl.Play(0, 1, UINT(-1)));
    bool sawOne = false, sawTwo = false;
    // The condition never holds, so this runs for the full 800 ms: at 120 ms a frame that is about
    // three rounds of the two frames, enough for a stray frame 2 to show.
    WaitFor([&] {
        sawOne = sawOne || ctl.GetCurrentFrame() == 1;
        sawTwo = sawTwo || ctl.GetCurrentFrame() == 2;
        return false;
    }, 800);
    EXPECT_TRUE(sawOne);
    EXPECT_FALSE(sawTwo);
    EXPECT_TRUE(ctl.IsPlaying());
    EXPECT_TRUE(ctl.SendMessage(ACM_STOP));
    EXPECT_FALSE(ctl.SendMessage(ACM_ISPLAYING));

    EXPECT_FALSE(ctl.Play(2, 1, 1)) << "a range that runs backwards";
    // The good animation is still open here, so this also checks that a failing open closes the
    // earlier one.
    EXPECT_FALSE(ctl.Open(CString(vx::FromUtf8(dir_ / "junk.gif")).GetString()));
    EXPECT_EQ(ctl.GetCurrentFrame(), -1) << "a failed open leaves nothing open";
    // The same range would be valid with a file open; it is refused because nothing is.
    EXPECT_FALSE(ctl.Play(0, 0xFFFF, 1));
    ctl.DestroyWindow();
    parent.DestroyWindow();
}

TEST_F(AnimateTest, AutoplayPlaysAFileAtOnce)
{
    Parent parent;
    ASSERT_TRUE(parent.Create(nullptr, u"p", WS_POPUP, CRect(0, 0, 50, 50), nullptr, 0));
    CAnimateCtrl ctl;
    ASSERT_TRUE(ctl.Create(nullptr, nullptr, WS_CHILD | ACS_AUTOPLAY, CRect(0, 0, 40, 20), &parent, 5));
    const CString path(vx::FromUtf8(dir_ / "a.gif"));
    // The name travels as a bare pointer in lParam, so the string must outlive the call.
    EXPECT_TRUE(ctl.SendMessage(ACM_OPENW, 0, reinterpret_cast<LPARAM>(path.GetString())));
    EXPECT_TRUE(ctl.IsPlaying());
    // Leaving frame 0 proves that the frames really advance, which IsPlaying alone would not.
    EXPECT_TRUE(WaitFor([&] { return ctl.GetCurrentFrame() != 0; }));
    EXPECT_TRUE(ctl.SendMessage(ACM_OPENW, 0, 0)) << "a null name closes";
    EXPECT_FALSE(ctl.IsPlaying());
    EXPECT_EQ(ctl.GetCurrentFrame(), -1);
    ctl.DestroyWindow();
    parent.DestroyWindow();
}

} // namespace
