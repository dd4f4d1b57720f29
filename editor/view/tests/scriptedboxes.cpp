// Every test of this program starts with message boxes scripted and an empty record, before its
// fixture is made. Fixtures make documents as members, and a new document asks the printer list,
// which says that no printer of the family is here; after an earlier test in the same process
// had loaded the strings and shown real boxes again, that box waited for a click that never
// comes, and the whole run hung.
#include "vx/testing/testapp.h"
#include "vx/ui/msgbox.h"

#include <gtest/gtest.h>

#include <QtCore/QObject>
#include <QtCore/QTimer>
#include <QtWidgets/QApplication>
#include <QtWidgets/QWidget>

namespace {

class ScriptedBoxes : public ::testing::EmptyTestEventListener {
    void OnTestStart(const ::testing::TestInfo&) override
    {
        vx::ScriptMessageBoxes({}, false);
        vx::ScriptMessageBoxes({});
    }
};

[[maybe_unused]] const bool g_scriptedBoxes = [] {
    ::testing::UnitTest::GetInstance()->listeners().Append(new ScriptedBoxes);
    return true;
}();

// The first test shows real boxes again, as some fixtures' tear-downs do; the next one's box
// must still answer itself.
TEST(ScriptedBoxesPerTest, ATestLeavesRealBoxesOn)
{
    vx::EnsureTestApplication();
    vx::ScriptMessageBoxes({}, false);
}

TEST(ScriptedBoxesPerTest, TheNextStartsWithBoxesScripted)
{
    vx::EnsureTestApplication();
    // A real box would wait for a click: close it, and fail.
    bool shown = false;
    QTimer closer;
    closer.setSingleShot(true);
    QObject::connect(&closer, &QTimer::timeout, [&] {
        if (QWidget* box = QApplication::activeModalWidget()) {
            shown = true;
            box->close();
        }
    });
    closer.start(2000);
    AfxMessageBox(u"probe", MB_OK);
    EXPECT_FALSE(shown);
    ASSERT_EQ(vx::MessageBoxRecord().size(), 1u);
    EXPECT_EQ(vx::MessageBoxRecord()[0].text, CString(u"probe"));
}

} // namespace
