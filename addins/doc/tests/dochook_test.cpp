// The word-processor add-in's record and click, handed to the stub editor.
#include "vx/addin/dochook.h"
#include "vx/addintest/stubenv.h"

#include <gtest/gtest.h>

using namespace vx::addin;
using vx::addintest::RecordingUi;
using vx::addintest::StubEnv;

namespace {

// A document host with one document and a selection, or what a test leaves out.
class Document : public DocHost {
public:
    int documents = 1;
    bool active = true;
    bool hasSelection = true;
    // Makes DocumentCount throw, which is the first call a click makes on the host.
    bool fails = false;
    CString selection;
    int DocumentCount() override
    {
        if (fails)
            throw HostError{u"gone"};
        return documents;
    }
    bool HasActiveDocument() override { return active; }
    // Fills text even when it reports no selection, so the command has to go by the result and not
    // by the text.
    bool SelectionText(CString& text) override
    {
        text = selection;
        return hasSelection;
    }
};

// Two lower-case hex digits per value; the values must stay below 256 to fit the buffer.
std::string Hex(const std::vector<unsigned>& bytes)
{
    std::string s;
    char b[4];
    for (unsigned v : bytes) {
        std::snprintf(b, sizeof(b), "%02x", v);
        s += b;
    }
    return s;
}

} // namespace

TEST(DocAddin, AnAddressSelectionBecomesTheRecordTheEditorReads)
{
    StubEnv env;
    // String 70 selects the United States finder. The icon library's own language looks for four
    // digits and would find no code in "12345 Town".
    const OverrideStrings us(&IconLibrary(), {{70, u"409"}});
    RecordingUi ui;
    DocCommand command(&ui, &us);
    Document doc;
    doc.selection = u"Name\rStreet\r12345 Town";
    EXPECT_EQ(command.OnButtonClick(&doc), 1);
    const auto lines = env.Lines();
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0].editorSwitch, "/ad0");
    // The record has 41 UTF-16 units: 4 of head, 4 field marks, and 4 + 24 + 5 characters of text.
    // At two bytes each that is 82, and the hand-over adds 4 bytes.
    EXPECT_EQ(lines[0].length, 86u);
    // The head is spelled out byte by byte instead of taken from BlockHead(), so a change to that
    // function shows up here.
    const std::string expected = Hex({0x75, 0x30, 0x30, 0x30, 0x30, 0x30, 0x30, 0x31}) +
                                 vx::addintest::Utf16Hex(u"\x0002Name\x0001Name\r\nStreet\r\n12345 Town\x0001"
                                                         u"12345\x0001");
    EXPECT_EQ(lines[0].hex, expected);
    EXPECT_TRUE(ui.shown.empty());
    // The buffer is cleared after the hand-over.
    EXPECT_TRUE(command.RecordBuffer().empty());
}

TEST(DocAddin, TheRecordTakesTheFirstLineTheWholeTextAndTheCode)
{
    StubEnv env;
    const OverrideStrings us(&IconLibrary(), {{70, u"409"}});
    struct Case {
        std::u16string selection;
        const char16_t* first;
        const char16_t* all;
        const char16_t* code;
    };
    // A line feed and U+2029 both come out as CR LF. The last selection is built with its length,
    // 12, because the NUL inside it would otherwise end the string early.
    const Case cases[] = {
        {u"Name", u"Name", u"Name", u""},
        {u"Name\nTown 12345", u"Name", u"Name\r\nTown 12345", u"12345"},
        {u"Name\x2029Town", u"Name", u"Name\r\nTown", u""},
        {std::u16string(u"Na\0me\x0001\r\x0002Town", 12), u"Name", u"Name\r\nTown", u""},
    };
    for (const Case& c : cases) {
        std::u16string out;
        ASSERT_TRUE(BuildDocRecord(CString(c.selection), us, out));
        // U+0002 opens the record and U+0001 separates its four fields; the empty fourth one
        // leaves the U+0001 at the end.
        const std::u16string expected = BlockHead() + u"\x0002" + c.first + u"\x0001" + c.all + u"\x0001" + c.code +
                                        u"\x0001";
        EXPECT_EQ(out, expected);
    }
}

TEST(DocAddin, FieldsOf32757CharactersPassAnd32758AreRefused)
{
    StubEnv env;
    RecordingUi ui;
    // Runs on the icon library's own strings; the texts hold no digits, so the code field stays
    // empty.
    DocCommand command(&ui);
    // Fields: "x" (first line), "x\r\n" + b letters (all), no code: 2 + 2 + b characters.
    const CString pass = u"x\r" + CString(std::u16string(32753, u'y'));
    const CString refuse = u"x\r" + CString(std::u16string(32754, u'y'));
    EXPECT_EQ(command.BuildRecord(pass), 1);
    // 4 units of head, 4 field marks and the 32757 characters of the fields.
    EXPECT_EQ(command.RecordBuffer().size(), 4u + 4 + 32757);
    EXPECT_TRUE(ui.shown.empty());
    EXPECT_EQ(command.BuildRecord(refuse), 0);
    // The refusal also removes the record that the call before had left in the buffer.
    EXPECT_TRUE(command.RecordBuffer().empty());
    ASSERT_EQ(ui.shown.size(), 1u);
    EXPECT_EQ(ui.shown[0].text, IconLibrary().Load(kMsgTooLong));
    EXPECT_EQ(ui.shown[0].style, kMbIconInformation);

    // The longest record reaches the editor whole.
    Document doc;
    doc.selection = pass;
    ASSERT_EQ(command.OnButtonClick(&doc), 1);
    const auto lines = env.Lines();
    ASSERT_EQ(lines.size(), 1u);
    // Comes to 65534 bytes.
    EXPECT_EQ(lines[0].length, 4u + 2 * (4 + 4 + 32757));
}

TEST(DocAddin, AClickWithoutTextShowsWhyAndStartsNothing)
{
    StubEnv env;
    struct Case {
        const char* what;
        UINT message; // 0: none
    };
    // Each case changes one thing in a document that would otherwise be sent. "controls only" is
    // not empty as the host returns it and becomes so only once the controls are stripped.
    for (const Case& c : {Case{"no document", kMsgNoDocument}, Case{"no active", kMsgNoActiveDocument},
                          Case{"no selection", kMsgNoSelection}, Case{"empty", kMsgNoSelection},
                          Case{"controls only", kMsgNoSelection}, Case{"host error", 0}}) {
        const std::string what = c.what;
        Document doc;
        doc.selection = u"Name";
        doc.documents = what == "no document" ? 0 : 1;
        doc.active = what != "no active";
        doc.hasSelection = what != "no selection";
        if (what == "empty")
            doc.selection.Empty();
        if (what == "controls only")
            doc.selection = u"\x0001\x0002";
        doc.fails = what == "host error";
        RecordingUi ui;
        DocCommand command(&ui);
        // The host error takes the same result as the others but shows no message, as its 0 in the
        // table says.
        EXPECT_EQ(command.OnButtonClick(&doc), 0) << what;
        if (c.message) {
            ASSERT_EQ(ui.shown.size(), 1u) << what;
            EXPECT_EQ(ui.shown[0].text, IconLibrary().Load(c.message)) << what;
            EXPECT_EQ(ui.shown[0].caption, CString(kAddinCaption));
        } else {
            EXPECT_TRUE(ui.shown.empty()) << what;
        }
        EXPECT_TRUE(env.Lines().empty()) << what;
    }
}

TEST(DocAddin, AMissingIconLibraryIsNamedWithItsPath)
{
    StubEnv env;
    // Points the library lookup at a folder without the icon library, so the click stops before it
    // asks the host anything.
    SetAddinFolder(env.Root());
    RecordingUi ui;
    DocCommand command(&ui);
    Document doc;
    doc.selection = u"Name";
    EXPECT_EQ(command.OnButtonClick(&doc), 0);
    ASSERT_EQ(ui.shown.size(), 1u);
    EXPECT_EQ(ui.shown[0].style, kMbIconError);
    // The text is written out here because it cannot be loaded from the library that is missing.
    EXPECT_EQ(ui.shown[0].text, CString(u"Cannot find \"libVxHookIcon50.so\".\r\n(") +
                                    CString(vx::FromUtf8(env.Root() + "/libVxHookIcon50.so")) + u")");
    EXPECT_TRUE(env.Lines().empty());
}
