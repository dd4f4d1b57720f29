/*
 * Runs message boxes without showing them, by scripting their answers and reading back a record of
 * text and type. Strings come from a small resource library built in memory, which also controls
 * whether right-to-left flags are added. The last test stores "don't show again" choices in a
 * temporary profile file. Script, library and profile are shared state, so each is put back after
 * use.
 */
#include "vx/ui/msgbox.h"

#include "vx/base/file.h"
#include "vx/base/profile.h"
#include "vx/base/registry.h"
#include "vx/ui/res.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace {

// A resource library made from a data block: strings 1 "Kérdés?" and, when given, 325.
std::shared_ptr<vx::ResourceLibrary> Strings(const char16_t* s325)
{
    std::vector<BYTE> b = {'V', 'X', 'R', 'S', 1, 0, 0, 0, 0, 0, 0, 0};
    // Writes the low byte first by shifting, so the block is the same whatever the machine's byte
    // order.
    auto u16 = [&](unsigned v) { b.push_back(BYTE(v)); b.push_back(BYTE(v >> 8)); };
    auto u32 = [&](unsigned v) { u16(v & 0xFFFF); u16(v >> 16); };
    auto add = [&](unsigned id, std::u16string_view text) {
        u16(1);
        u32(id);
        // The length is in bytes, not characters: the seven characters of "Kérdés?" give 14.
        u32(unsigned(text.size() * 2));
        for (char16_t c : text)
            u16(c);
        // Byte 8 counts the entries and must rise with each one added.
        ++b[8];
    };
    add(1, u"Kérdés?");
    // Null leaves the entry out, while an empty text adds one of length 0; the right-to-left test
    // needs both cases.
    if (s325)
        add(325, s325);
    return vx::ResourceLibrary::FromData(b.data(), b.size());
}

class MsgBox : public ::testing::Test {
protected:
    void TearDown() override
    {
        vx::ScriptMessageBoxes({}, false);
        vx::SetResourceLibrary(nullptr);
    }
};

TEST_F(MsgBox, ScriptedAnswersAreGivenInOrderAndRecorded)
{
    vx::SetResourceLibrary(Strings(nullptr));
    vx::ScriptMessageBoxes({IDNO, IDYES});
    EXPECT_EQ(AfxMessageBox(1, MB_YESNO | MB_ICONQUESTION), IDNO);
    EXPECT_EQ(AfxMessageBox(_T("Szöveg"), MB_YESNOCANCEL), IDYES);
    // Out of answers: the default button.
    EXPECT_EQ(AfxMessageBox(_T("a"), MB_YESNOCANCEL | MB_DEFBUTTON3), IDCANCEL);
    EXPECT_EQ(AfxMessageBox(_T("b"), MB_OKCANCEL), IDOK);
    // A missing string shows nothing.
    EXPECT_EQ(AfxMessageBox(2, MB_OK), 0);
    auto rec = vx::MessageBoxRecord();
    // Five calls were made, but the one with the missing string leaves no record.
    ASSERT_EQ(rec.size(), 4u);
    EXPECT_EQ(rec[0].text, CString(u"Kérdés?"));
    EXPECT_EQ(rec[0].type, MB_YESNO | MB_ICONQUESTION);
    EXPECT_EQ(rec[1].text, CString(u"Szöveg"));
}

TEST_F(MsgBox, RightToLeftFollowsString325)
{
    struct Case {
        const char16_t* s325;
        UINT added;
    } cases[] = {{nullptr, 0}, {u"0", 0}, {u"", 0}, {u"1", 0x180000}, {u"heb", 0x180000}};
    for (const Case& c : cases) {
        vx::SetResourceLibrary(Strings(c.s325));
        // One answer serves two boxes; the second falls back to its default button.
        vx::ScriptMessageBoxes({IDOK});
        RtlAwareMessageBoxId(1, MB_OK | MB_ICONHAND);
        RtlAwareMessageBox(_T("x"), MB_YESNO);
        auto rec = vx::MessageBoxRecord();
        ASSERT_EQ(rec.size(), 2u);
        EXPECT_EQ(rec[0].type, MB_ICONHAND | c.added) << (c.s325 ? "set" : "missing");
        EXPECT_EQ(rec[1].type, MB_YESNO | c.added);
        // Ends the script so that the next case records just its own two boxes.
        vx::ScriptMessageBoxes({}, false);
    }
}

TEST_F(MsgBox, SuppressionIsANoMsgValueUnderSettings)
{
    std::string folder = vx::CreateTempFolder(u"msgbox-test");
    ASSERT_FALSE(folder.empty());
    std::u16string ini(folder.begin(), folder.end());
    ini += u"/Test.ini";
    vx::AppProfile& p = vx::CurrentProfile();
    // The profile is shared by the whole process, so its name and key are kept here and restored
    // before the folder is deleted.
    auto oldName = p.ProfileName();
    auto oldKey = p.RegistryKey();
    p.SetRegistryKey(u"");
    p.SetProfileName(ini);
    EXPECT_FALSE(vx::IsMessageSuppressed(12804));
    EXPECT_TRUE(vx::SuppressMessage(12804));
    EXPECT_TRUE(vx::IsMessageSuppressed(12804));
    EXPECT_EQ(p.GetProfileIntW(u"Settings", u"NoMsg12804", 0), 1u);
    EXPECT_FALSE(vx::IsMessageSuppressed(12805));
    // FALSE takes the suppression back.
    EXPECT_TRUE(vx::SuppressMessage(12804, FALSE));
    EXPECT_FALSE(vx::IsMessageSuppressed(12804));
    p.SetProfileName(oldName);
    p.SetRegistryKey(oldKey);
    std::filesystem::remove_all(folder);
}

} // namespace
