// Profile files, path parts, the file-name escapes, the message boxes and the resource
// library's language.
#include "fixture.h"

#include "vx/contents/helpers.h"

namespace vx::test {
namespace {

using namespace vx::contents;

// Checks the helper functions under the store against small inputs made on the spot: profile files
// and a compiled string table written to the test's temporary folder, and scripted message boxes
// instead of shown ones. The profile path and the current resource library are state shared across
// calls, so the order of steps matters. Creating a second profile object redirects the first one,
// and a case that swaps the resource library puts the archive library back before it ends.
TEST_F(ContentsTest, IniValuesReadTheFileNamedLast)
{
    const std::string first = dir / "first.ini";
    const std::string second = dir / "second.ini";
    WriteAll(first, "[S]\nn=1\n");
    WriteAll(second, "[S]\nmissing=9999\nmixed=12ab\nletters=ab\nn=2\n");
    CMyIniFile a(Wide(first));
    CMyIniFile b(Wide(second));
    struct Case {
        const char16_t* key;
        bool found;
        int value;
    } cases[] = {{u"missing", false, -1}, {u"mixed", true, 12}, {u"letters", false, -1}, {u"n", true, 2},
                 {u"absent", false, -1}};
    // A stored 9999 is reported as not found, leading digits are enough for a number (12ab gives
    // 12), and text without digits counts as not found. In the not-found cases value ends as the
    // -1 it started with.
    for (const Case& c : cases) {
        int value = -1;
        EXPECT_EQ(a.GetIniInt(u"S", c.key, value), c.found) << vx::ToUtf8(c.key);
        EXPECT_EQ(value, c.value);
    }
    // The write goes through a, yet it lands in the second file, because b was created later; the
    // first file must stay byte for byte the same.
    a.WriteIniString(u"S", u"w", u"written");
    EXPECT_NE(ReadAll(second).find("w=written"), std::string::npos);
    EXPECT_EQ(ReadAll(first), "[S]\nn=1\n");
    CString text;
    EXPECT_FALSE(CMyIniFile::GetIniString(u"S", u"absent", text));
    EXPECT_TRUE(CMyIniFile::GetIniStringDefault(u"S", u"absent", u"dflt", text));
    EXPECT_EQ(text, u"dflt");
    // A value that fills the buffer is refused.
    CMyIniFile::WriteIniString(u"S", u"long", CString(u'x', 300));
    EXPECT_FALSE(CMyIniFile::GetIniString(u"S", u"long", text));
}

TEST_F(ContentsTest, FileNameEscapesAndBlocks)
{
    struct Case {
        const char16_t* in;
        const char16_t* out;
    };
    // Escapes are matched in lower case only, so {CL} passes through unchanged.
    for (const Case& c : {Case{u"{cl}{dm}{sl}", u":/"}, Case{u"{CL}", u"{CL}"},
                          Case{u"a{lt}b{mt}{yn}{as}{qt}{pp}{dq}", u"a<b>\\*?|\""}})
        EXPECT_EQ(UnescapeFileName(c.in), c.out);
    CMemAlloc none(0), some(8);
    EXPECT_EQ(none.Block(), nullptr);
    EXPECT_EQ(none.Length(), 0);
    ASSERT_NE(some.Block(), nullptr);
    EXPECT_EQ(some.Block()[7], 0);
}

TEST_F(ContentsTest, NameRuleIgnoresCaseWidthAndKana)
{
    // Width and kana type are ignored, and a half-width letter with its separate voiced mark
    // equals the single full-width letter. Accents still count: árvíz matches ÁRVÍZ but not arviz.
    struct Case {
        const char16_t* a;
        const char16_t* b;
        bool equal;
    } cases[] = {{u"Label.LBX", u"label.lbx", true},  {u"ＡＢＣ", u"abc", true},   {u"かな", u"カナ", true},
                 {u"ｶﾅ", u"かな", true},              {u"ガ", u"ｶﾞ", true},       {u"a.lbx", u"b.lbx", false},
                 {u"árvíz", u"ÁRVÍZ", true},          {u"arviz", u"árvíz", false}};
    for (const Case& c : cases)
        EXPECT_EQ(NameRuleEqual(c.a, c.b), c.equal) << vx::ToUtf8(c.a) << " " << vx::ToUtf8(c.b);
}

TEST_F(ContentsTest, MessageBoxesReadRightToLeftFromTheResourceLibrary)
{
    vx::ScriptMessageBoxes({IDNO});
    EXPECT_EQ(RtlMessageBoxId(kIdpImportOldIndex, MB_YESNOCANCEL), IDNO);
    auto record = vx::MessageBoxRecord();
    ASSERT_EQ(record.size(), 1u);
    EXPECT_EQ(record[0].type & (MB_RIGHT | MB_RTLREADING), 0u); // string 210 is "0"
    EXPECT_EQ(record[0].text, vx::LoadStringOrEmpty(kIdpImportOldIndex));

    // A library whose string 210 is anything else reads right to left.
    const std::string script = dir / "rtl.vxrc";
    WriteAll(script, "STRINGTABLE BEGIN 210 \"1\" 10307 \"?\" END\n");
    ASSERT_EQ(std::system(("'" + std::string(VxTestPath("VX_VXRC_PATH")) + "' -o '" + (dir / "rtl.cpp") + "' --blob '" +
                           (dir / "rtl.bin") + "' '" + script + "'")
                              .c_str()),
              0);
    // The library is built over a raw pointer into blob, so blob has to stay alive until the
    // archive library is current again.
    const std::string blob = ReadAll(dir / "rtl.bin");
    vx::SetResourceLibrary(vx::ResourceLibrary::FromData(reinterpret_cast<const BYTE*>(blob.data()), blob.size()));
    RtlMessageBox(u"text", MB_OK);
    vx::SetResourceLibrary(ArchiveLibrary());
    record = vx::MessageBoxRecord();
    // The record runs on from the first box, so the second box is entry 1.
    ASSERT_EQ(record.size(), 2u);
    EXPECT_EQ(record[1].type & (MB_RIGHT | MB_RTLREADING), MB_RIGHT | MB_RTLREADING);
}

TEST_F(ContentsTest, ResourceLibraryTellsItsLanguage)
{
    WORD language = 0, page = 0;
    ASSERT_TRUE(GetExeLanguage(Wide(std::string(VxTestPath("VX_PROGRAM_FOLDER")) + "/libVxArchiveRes.so"), &language,
                               &page));
    EXPECT_EQ(language, 0x040E);
    EXPECT_EQ(page, 1250);
    EXPECT_FALSE(GetExeLanguage(Wide(dir / "none.so"), &language, &page));
}

} // namespace
} // namespace vx::test
