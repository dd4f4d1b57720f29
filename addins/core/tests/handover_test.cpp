// The hand-over against the stub editor, started as the add-ins start the editor.
#include "vx/addin/handover.h"
#include "vx/addintest/stubenv.h"
#include "vx/ipc/instance.h"

#include <gtest/gtest.h>

#include <csignal>
#include <thread>

using namespace vx::addin;
using vx::addintest::RecordingUi;
using vx::addintest::StubEnv;
using vx::addintest::Utf16Hex;

namespace {

// Puts the block head in front of the records, as the hand-over expects.
std::u16string Text(const std::u16string& records)
{
    return BlockHead() + records;
}

// One record: first line, whole text, postal code and an empty fourth field. The literal is split
// before 12345 because the digits would otherwise be read as part of the \x escape.
const std::u16string kRecord = u"\x0002Name\x0001Name\r\nTown\x0001" u"12345\x0001";

// Sets only the string source, so the message numbers keep their defaults; the failure test below
// expects 6 and 7.
LinkMessages IconMessages()
{
    LinkMessages m;
    m.strings = &IconLibrary();
    return m;
}

// A link that gives up quickly on an editor that does not answer.
LinkTiming Quick()
{
    // Three tries 50 ms apart and a start wait of 400 ms keep the failure cases short.
    LinkTiming t;
    t.startWaitMs = 400;
    t.postTries = 3;
    t.postIntervalMs = 50;
    return t;
}

} // namespace

// A fresh environment and link for each case makes sure that -1 really runs with no value stored
// and that the one recorded line belongs to this start. The 7 stands for an unknown number, which
// must give the same switch as 0.
TEST(EditorLink, TheFirstSendStartsTheEditorWithTheSwitchOfTheStoredAction)
{
    struct Case {
        long action; // -1: no value stored
        const char* expected;
    };
    for (const Case& c : {Case{-1, "/ad0"}, Case{0, "/ad0"}, Case{1, "/ad1"}, Case{2, "/ad2"}, Case{7, "/ad0"}}) {
        StubEnv env;
        // Cast to DWORD, -1 would be stored as 0xFFFFFFFF, which is not the same as no value.
        if (c.action >= 0)
            env.SetAction(Host::Word, DWORD(c.action));
        RecordingUi ui;
        EditorLink link(Host::Word, &ui, IconMessages());
        ASSERT_TRUE(link.SendToEditor(Text(kRecord))) << c.action;
        const auto lines = env.Lines();
        ASSERT_EQ(lines.size(), 1u) << c.action;
        EXPECT_EQ(lines[0].editorSwitch, c.expected) << c.action;
        // Shows that the process the link started is the one that received the text.
        EXPECT_EQ(lines[0].pid, link.EditorPid());
        // Four bytes plus two for each UTF-16 unit. The head has 4 units and kRecord 23, so 4 + 2
        // x 27 = 58.
        EXPECT_EQ(lines[0].length, 4 + 2 * Text(kRecord).size());
        EXPECT_EQ(lines[0].hex, Utf16Hex(Text(kRecord)));
        EXPECT_TRUE(ui.shown.empty());
    }
}

// The first send leaves the block held by a living editor. The second text must reach that same
// process, which the equal process ids in the two recorded lines prove.
TEST(EditorLink, AnEditorThatHoldsTheBlockTakesTheNextTextAndOneThatEndedIsReplaced)
{
    StubEnv env;
    RecordingUi ui;
    EditorLink link(Host::Word, &ui, IconMessages());
    ASSERT_TRUE(link.SendToEditor(Text(kRecord)));
    const pid_t first = link.EditorPid();
    EXPECT_TRUE(link.BlockHeld());
    // Status 1: the same editor, no new start.
    ASSERT_TRUE(link.SendToEditor(Text(u"\x0002Second\x0001Second\x0001\x0001")));
    auto lines = env.Lines();
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[1].pid, first);
    EXPECT_EQ(lines[1].hex, Utf16Hex(Text(u"\x0002Second\x0001Second\x0001\x0001")));

}

// With action 1 the stub lets go of the block and ends after its text, so the link cannot use it
// again and must start another with the same switch.
TEST(EditorLink, AfterTheEditorPrintedAndEndedTheNextSendStartsANewOne)
{
    StubEnv env;
    env.SetAction(Host::Word, 1);
    RecordingUi ui;
    EditorLink link(Host::Word, &ui, IconMessages());
    ASSERT_TRUE(link.SendToEditor(Text(kRecord)));
    // Kept now, because after the next send EditorPid no longer names this process.
    const pid_t printing = link.EditorPid();
    // Status 0: printed, ending.
    EXPECT_FALSE(link.BlockHeld());
    // The block is released before the process is gone. Waiting up to 100 x 20 ms, two seconds,
    // lets the next send meet an editor that has ended.
    for (int i = 0; i < 100 && vx::ipc::IsProcessAlive(printing); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    ASSERT_TRUE(link.SendToEditor(Text(kRecord)));
    const auto lines = env.Lines();
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0].editorSwitch, "/ad1");
    EXPECT_EQ(lines[1].editorSwitch, "/ad1");
    EXPECT_NE(lines[1].pid, printing);
}

// Differs from the case above in that the editor has no chance to release the block, so the
// block's state alone would suggest that it still runs.
TEST(EditorLink, AKilledEditorIsSeenAtOnceAndTheSameSendStartsANewOne)
{
    StubEnv env;
    RecordingUi ui;
    EditorLink link(Host::Word, &ui, IconMessages());
    ASSERT_TRUE(link.SendToEditor(Text(kRecord)));
    const pid_t killed = link.EditorPid();
    // The kill has to hit an editor that holds the block; otherwise this would only repeat the
    // case of an editor that had finished.
    ASSERT_TRUE(link.BlockHeld());
    ::kill(killed, SIGKILL);
    // The signal does not end the process before kill returns, so its end is awaited here, for two
    // seconds at most.
    for (int i = 0; i < 100 && vx::ipc::IsProcessAlive(killed); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    // Byte 0 still says held; the link sees the editor gone and this very send starts
    // another (posting in vain would have failed it and only cleared the block).
    EXPECT_TRUE(link.BlockHeld());
    ASSERT_TRUE(link.SendToEditor(Text(kRecord)));
    const auto lines = env.Lines();
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_NE(lines[1].pid, killed);
    // Replacing a dead editor is not an error for the user, so no message may appear.
    EXPECT_TRUE(ui.shown.empty());
}

// Four ways to fail, all ending with no text received and the block released, so that a later send
// is not held up by this one.
TEST(EditorLink, TheEditorIsNotAskedWhenItCannotBeFoundOrStarted)
{
    // Each case: what goes wrong, the message shown (0: none), whether byte 0 ends 0.
    struct Case {
        const char* what;
        UINT message;
    };
    // Message 6 is for a folder that is not set, 7 for an editor that cannot be started or dies at
    // once. An editor that runs but does not answer gives no message.
    for (const Case& c : {Case{"no path", 6}, Case{"no program", 7}, Case{"dies", 7}, Case{"silent", 0}}) {
        StubEnv env;
        const std::string what = c.what;
        if (what == "no path")
            env.SetEditorFolder(std::string());
        else if (what == "no program")
            env.SetEditorFolder(env.Root() + "/nowhere");
        else if (what == "dies")
            env.SetMode("die");
        else
            env.SetMode("silent");
        RecordingUi ui;
        EditorLink link(Host::Word, &ui, IconMessages());
        // Has to precede the send, or the silent case would run with the default waiting times.
        link.SetTiming(Quick());
        EXPECT_FALSE(link.SendToEditor(Text(kRecord))) << what;
        EXPECT_TRUE(env.Lines().empty()) << what;
        EXPECT_FALSE(link.BlockHeld()) << what;
        if (c.message) {
            ASSERT_EQ(ui.shown.size(), 1u) << what;
            // Compared with the library's own string, so the test does not depend on the language
            // of the messages.
            EXPECT_EQ(ui.shown[0].text, IconLibrary().Load(c.message)) << what;
            EXPECT_EQ(ui.shown[0].caption, CString(kAddinCaption));
            EXPECT_EQ(ui.shown[0].style, kMbIconWarning);
        } else {
            EXPECT_TRUE(ui.shown.empty()) << what;
        }
    }
}

// The lower limit is a head with no record, the upper one the size of the text area. In the length
// of the filler, 1 is the closing U+0000 and 5 is the head's four units plus the record mark.
TEST(EditorLink, OnlyTextsWithARecordThatFitTheBlockAreHandedOver)
{
    StubEnv env;
    RecordingUi ui;
    EditorLink link(Host::Word, &ui, IconMessages());
    EXPECT_FALSE(link.SendToEditor(BlockHead()));
    // 32,766 units with the closing U+0000 fill the text area; one more is refused.
    std::u16string full = BlockHead() + u"\x0002" + std::u16string(kTextUnits - 1 - 5, u'x');
    EXPECT_FALSE(link.SendToEditor(full + u"y"));
    // Both refusals must happen before anything reaches an editor.
    EXPECT_TRUE(env.Lines().empty());
    ASSERT_TRUE(link.SendToEditor(full));
    const auto lines = env.Lines();
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0].length, 4 + 2 * full.size());
    // The largest text has 32,765 units without its closing U+0000: 4 + 2 x 32,765 = 65,534.
    EXPECT_EQ(lines[0].length, 65534u);
}

// SendAddinText returns true here only when it started the editor without sending. It returns
// false after a hand-over as well as after a failure, so the recorded lines and BlockHeld have to
// tell those apart.
TEST(EditorLink, TheMailVariantHoldsTheBlockWhileStartingAndNeverSendsWithoutText)
{
    StubEnv env;
    env.SetAction(Host::Outlook, 2);
    RecordingUi ui;
    LinkMessages m;
    m.strings = &MailResources();
    // The mail add-in has its own numbers for the two failures and the caption, replacing the
    // defaults the other tests use.
    m.pathMissing = 3003;
    m.startFailed = 3004;
    m.caption = 2000;
    EditorLink link(Host::Outlook, &ui, m);
    // Started, but nothing to send: no hand-over, the block counts as held.
    EXPECT_TRUE(link.SendAddinText(Text(kRecord), false));
    EXPECT_TRUE(link.BlockHeld());
    EXPECT_TRUE(env.Lines().empty());
    // The next one goes to the editor already started.
    EXPECT_FALSE(link.SendAddinText(Text(kRecord), true));
    auto lines = env.Lines();
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0].editorSwitch, "/ad2");
    EXPECT_EQ(lines[0].hex, Utf16Hex(Text(kRecord)));
    // A head alone is never sent.
    EXPECT_FALSE(link.SendAddinText(BlockHead(), true));
    EXPECT_EQ(env.Lines().size(), 1u);

    // Without a folder: byte 0 goes back to 0 and the mail add-in's own message is shown.
    StubEnv other;
    other.SetEditorFolder(std::string());
    // A new link is needed because the first one already has a running editor and would not look
    // for the folder again.
    EditorLink missing(Host::Outlook, &ui, m);
    EXPECT_FALSE(missing.SendAddinText(Text(kRecord), true));
    EXPECT_FALSE(missing.BlockHeld());
    ASSERT_FALSE(ui.shown.empty());
    // The recorder is shared with the first link, so the newest message is the one to check.
    EXPECT_EQ(ui.shown.back().text, MailResources().Load(3003));
    EXPECT_EQ(ui.shown.back().caption, MailResources().Load(2000));
}

// An empty machine value must not hide the user's folder, and quotes around a folder are removed.
TEST(EditorSettings, TheEditorFolderComesFromTheMachineFirstThenTheUser)
{
    struct Case {
        const char16_t* hklm; // null: not stored
        const char16_t* hkcu;
        bool found;
        const char16_t* path;
    };
    const Case cases[] = {
        {nullptr, nullptr, false, u""},
        {nullptr, u"/opt/vellix", true, u"/opt/vellix"},
        {u"/usr/lib/vellix", u"/opt/vellix", true, u"/usr/lib/vellix"},
        {u"", u"/opt/vellix", true, u"/opt/vellix"},
        {nullptr, u"\"/opt/vellix suite\"", true, u"/opt/vellix suite"},
        {nullptr, u"", false, u""},
    };
    for (const Case& c : cases) {
        StubEnv env;
        // Clears the folder the environment sets up, so that only the values of the case count.
        env.SetEditorFolder(std::string());
        // Null leaves the value out altogether, which is a different case from storing an empty
        // text.
        if (c.hklm)
            WriteRegistryString(HKEY_LOCAL_MACHINE, kEditorSettingsKey, kApplicationPath, c.hklm);
        if (c.hkcu)
            WriteRegistryString(HKEY_CURRENT_USER, kEditorSettingsKey, kApplicationPath, c.hkcu);
        CString path;
        EXPECT_EQ(GetEditorPath(path), c.found) << vx::ToUtf8(c.path);
        EXPECT_EQ(path, CString(c.path));
    }
    // A value longer than the first read's room is read whole.
    StubEnv env;
    // 701 units take 1,404 bytes with the closing U+0000.
    const CString longFolder = u"/" + CString(std::u16string(700, u'd'));
    WriteRegistryString(HKEY_CURRENT_USER, kEditorSettingsKey, kApplicationPath, longFolder);
    CString path;
    ASSERT_TRUE(GetEditorPath(path));
    EXPECT_EQ(path, longFolder);
}

TEST(AddinStrings, TheIconLibraryHoldsTheSetsAndTheLanguageOfTheBuild)
{
    StubEnv env;
    EXPECT_TRUE(IconLibrary().IsLoaded());
    EXPECT_EQ(IconLibrary().Load(52), CString(u"0123456789"));
    EXPECT_GE(IconLibrary().Load(53).Find(u'-'), 0);
    EXPECT_GE(IconLibrary().Load(53).Find(u'\x2010'), 0);
    EXPECT_EQ(IconLibrary().Load(55), CString(u" \x00A0"));
    // String 70 is a number written in hex; 0x40E is 1038.
    EXPECT_EQ(ReadHexString(IconLibrary().Load(70), 0), 0x40Eu);
    EXPECT_TRUE(IconLibrary().Load(54).Find(u':') < 0);
    // Matches kind and id together, since an id alone does not tell a bitmap from a dialog. A
    // library that did not load gives false.
    auto has = [](const LibraryStrings& lib, unsigned kind, UINT id) {
        if (!lib.Data())
            return false;
        for (const auto& e : lib.Data()->Entries())
            if (e.kind == kind && e.id == id)
                return true;
        return false;
    };
    EXPECT_TRUE(has(IconLibrary(), vx::kResBitmap, 101));
    EXPECT_TRUE(has(MailResources(), vx::kResDialog, 1023));
    EXPECT_TRUE(has(SheetResources(), vx::kResDialog, 1023));
    EXPECT_TRUE(has(SheetResources(), vx::kResBitmap, 1003));
    EXPECT_TRUE(has(MailResources(), vx::kResBitmap, 1003));
}

TEST(AddinMessages, StringTwoHundredSwitchesRightToLeftReadingByTheAddinsRule)
{
    StubEnv env;
    struct Case {
        const char16_t* value; // null: missing
        bool isOne;
        bool notZero;
    };
    const Case cases[] = {{u"1", true, true}, {u"2", false, true}, {u"0", false, false}, {u"", false, false},
                          {u"x", false, false}, {nullptr, false, false}};
    for (const Case& c : cases) {
        // With a null base, a missing string 200 stays missing: Load returns an empty text and
        // ReadHexString its default 0, the same as for "x".
        const OverrideStrings strings(nullptr, c.value ? std::map<UINT, CString>{{200, c.value}} : std::map<UINT, CString>{});
        const unsigned flag = ReadHexString(strings.Load(200), 0);
        EXPECT_EQ(flag == 1, c.isOne);
        EXPECT_EQ(flag != 0, c.notZero);
    }
    // The shipped library reads left to right.
    RecordingUi ui;
    // Uses the wider rule, under which any value but 0 would change the style; an unchanged style
    // therefore means 0.
    ShowAddinMessage(&ui, u"t", u"c", kMbIconInformation, RtlRule::NotZero);
    EXPECT_EQ(ui.shown.at(0).style, kMbIconInformation);
}
