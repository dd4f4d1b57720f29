// A file named on the editor's command line that no file can have is told with its reason; a
// name that can be a file's is left to the open.
#include "uipack.h"
#include "vx/frame/vxapp.h"

#include "vx/ui/msgbox.h"
#include "vx/ui/res.h"

#include <QtCore/QString>

#include <gtest/gtest.h>

#include <string>

namespace {

class CommandLineName : public ::testing::Test {
protected:
    void SetUp() override
    {
        hadResources = vx::CurrentResourceLibrary() != nullptr;
        frametest::LoadPack();
        vx::ScriptMessageBoxes({});
    }
    void TearDown() override
    {
        vx::ScriptMessageBoxes({}, false);
        if (!hadResources)
            vx::SetResourceLibrary(nullptr);
    }
    bool hadResources = false;
};

CString FromArgument(const std::string& bytes)
{
    // As the program reads its arguments: bytes that are no UTF-8 become replacement marks.
    const QString s = QString::fromLocal8Bit(bytes.data(), qsizetype(bytes.size()));
    return CString(reinterpret_cast<const char16_t*>(s.utf16()));
}

TEST_F(CommandLineName, UnusableNamesAreToldWithTheirReasonAndOthersLeftToTheOpen)
{
    struct Case {
        const char* what;
        std::string argument;
        const char16_t* told; // the message's first line, null when nothing is told
    };
    const Case cases[] = {
        {"a name of 4,000 bytes", "/labels/" + std::string(4000, 'a') + ".lbx", u"A fájl neve túl hosszú:"},
        {"a path over the system's length, each name short", "/labels" + [] {
             std::string p;
             for (int i = 0; i < 40; ++i)
                 p += "/" + std::string(200, 'd');
             return p;
         }(), u"A fájl neve túl hosszú:"},
        {"bytes that are no UTF-8", "/labels/bad\xff\xfe.lbx", u"A fájl neve érvénytelen karaktereket tartalmaz:"},
        {"a missing file of a good name", "/labels/nowhere/címke.lbx", nullptr},
        {"a name of 255 bytes", "/labels/" + std::string(251, 'c') + ".lbx", nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        vx::ScriptMessageBoxes({}, false); // the record starts empty
        vx::ScriptMessageBoxes({});
        const CString name = FromArgument(c.argument);
        EXPECT_EQ(vx::TellUnusableFileName(name), c.told != nullptr);
        const auto boxes = vx::MessageBoxRecord();
        if (!c.told) {
            EXPECT_TRUE(boxes.empty());
            continue;
        }
        ASSERT_EQ(boxes.size(), 1u);
        const std::u16string text(boxes[0].text.GetString());
        EXPECT_EQ(text.substr(0, text.find(u'\n')), c.told);
        // The name is shown by its start, never thousands of characters of it.
        EXPECT_NE(text.find(std::u16string(name.Left(20).GetString())), std::u16string::npos);
        EXPECT_LT(text.size(), 300u);
        EXPECT_TRUE(boxes[0].type & MB_ICONEXCLAMATION);
    }
}

} // namespace
