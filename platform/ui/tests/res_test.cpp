/*
 * Runs the resource compiler as a separate process on small scripts and checks its binary output,
 * either by loading it and looking resources up or by comparing the bytes. The compile tests share
 * one temporary folder per test, where the script and output have fixed names; the output is read
 * into memory and removed before the next run. The loader is also given shortened and altered
 * data, which it must refuse. The remaining tests load a resource pack from a shared library and
 * make it current for the whole process, so their fixture clears that setting after each test.
 */
#include "vx/testing/testpaths.h"
#include "vx/ui/res.h"

#include "vx/base/file.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

namespace {

// Returns the compiled bytes and puts the exit code in rc. When no output was written the result
// is empty, so rc has to be checked to tell why.
std::string RunVxrc(const std::string& script, const std::string& folder, int* rc)
{
    std::string src = folder, bin = folder;
    src += "/a.vxrc";
    bin += "/a.bin";
    // The temporary stream is closed at the end of this statement, so the script is completely on
    // disk before the compiler starts.
    std::ofstream(src, std::ios::binary | std::ios::trunc) << script;
    std::ostringstream cmd;
    // The quotes keep paths with spaces whole. Error output is dropped because many of the scripts
    // are meant to fail.
    cmd << '\'' << VxTestPath("VX_VXRC_PATH") << "' --blob '" << bin << "' '" << src << "' 2>/dev/null";
    // The value is a wait status, not the exit code, and has to be unpacked. A process that did
    // not exit normally is reported as -1.
    int status = std::system(cmd.str().c_str());
    *rc = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    std::ifstream in(bin, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    // Removed after reading, so a later failing run in the same folder cannot return this run's
    // bytes.
    std::remove(bin.c_str());
    return ss.str();
}

class ResCompile : public ::testing::Test {
protected:
    void SetUp() override
    {
        folder_ = vx::CreateTempFolder(u"vxrc-test");
        ASSERT_FALSE(folder_.empty());
    }
    void TearDown() override { std::filesystem::remove_all(folder_); }
    // A failed compile is only noted here, since an ASSERT cannot be used in a function that
    // returns a value; callers assert the library themselves. The bytes are gone when this
    // returns, so the library must not depend on them.
    std::shared_ptr<vx::ResourceLibrary> Compile(const std::string& script)
    {
        int rc = 0;
        std::string blob = RunVxrc(script, folder_, &rc);
        EXPECT_EQ(rc, 0);
        return vx::ResourceLibrary::FromData(reinterpret_cast<const BYTE*>(blob.data()), blob.size());
    }
    std::string folder_;
};

TEST_F(ResCompile, EveryKindIsFoundById)
{
    // The length is given because the data contains a zero byte, which would end a plain C string
    // after "BM".
    std::ofstream(folder_ + "/pic.bmp", std::ios::binary) << std::string("BM\0\x01\x02", 5);
    // A raw string, so the backslash sequences inside reach the compiler as written and it has to
    // decode them.
    auto lib = Compile(R"(# test
DEFINE IDD_X 200
DEFINE IDC_A 1000
STRINGTABLE
BEGIN
  7 "Győződjön \"meg\"\n\ttab"
  8, "a""b"
  IDD_X "named"
END
DIALOG IDD_X 1, 2, 186, -5
CAPTION "Minta"
FONT 9, "Sans"
STYLE WS_POPUP | WS_CAPTION | 0x40
BEGIN
  CONTROL "&Név:", IDC_STATIC, "Static", SS_LEFT | WS_CHILD, 7, 9, 40, 8
  CONTROL "", IDC_A, "Edit", ES_NUMBER | WS_TABSTOP, 50, 7, 129, 14, WS_EX_CLIENTEDGE
END
MENU 300
BEGIN
  POPUP "&Fájl"
  BEGIN
    MENUITEM "&Új\tCtrl+N", 0xE100
    MENUITEM SEPARATOR
    MENUITEM "Ki", 0xE141, GRAYED, CHECKED
  END
  MENUITEM "Súgó", 57664
END
ACCELERATORS 300
BEGIN
  "N", 0xE100, VIRTKEY, CONTROL
  VK_F1, 57664, VIRTKEY, SHIFT, ALT
  "^C", 5
END
TOOLBAR 300 16, 15
BEGIN
  BUTTON 0xE100
  SEPARATOR
  BUTTON 0xE141
END
BITMAP 301 "pic.bmp"
ICON 302 "pic.bmp"
)");
    ASSERT_TRUE(lib);
    ASSERT_TRUE(lib->FindString(7));
    EXPECT_EQ(*lib->FindString(7), CString(u"Győződjön \"meg\"\n\ttab"));
    EXPECT_EQ(*lib->FindString(8), CString(u"a\"b"));
    // 200 names both a string and a dialog, which do not clash because ids are separate for each
    // kind.
    EXPECT_EQ(*lib->FindString(200), CString(u"named"));
    EXPECT_EQ(lib->FindString(9), nullptr);

    const vx::DialogTemplate* d = lib->FindDialog(200);
    ASSERT_TRUE(d);
    EXPECT_EQ(d->x, 1);
    EXPECT_EQ(d->y, 2);
    EXPECT_EQ(d->cx, 186);
    EXPECT_EQ(d->cy, -5);
    EXPECT_EQ(d->caption, CString(u"Minta"));
    EXPECT_EQ(d->pointSize, 9);
    EXPECT_EQ(d->faceName, CString(u"Sans"));
    // WS_POPUP 0x80000000, WS_CAPTION 0x00C00000 and the literal 0x40 joined.
    EXPECT_EQ(d->style, 0x80C00040u);
    ASSERT_EQ(d->controls.size(), 2u);
    EXPECT_EQ(d->controls[0].id, -1);
    EXPECT_EQ(d->controls[0].text, CString(u"&Név:"));
    EXPECT_EQ(d->controls[0].className, CString(u"Static"));
    // SS_LEFT is 0, so only WS_CHILD remains.
    EXPECT_EQ(d->controls[0].style, 0x40000000u);
    EXPECT_EQ(d->controls[1].id, 1000);
    // ES_NUMBER 0x2000 plus WS_TABSTOP 0x10000. The script left out WS_CHILD here, and the
    // compiler does not add it.
    EXPECT_EQ(d->controls[1].style, 0x00012000u);
    EXPECT_EQ(d->controls[1].exStyle, 0x200u);
    EXPECT_EQ(d->controls[1].cx, 129);

    const auto* m = lib->FindMenu(300);
    ASSERT_TRUE(m);
    ASSERT_EQ(m->size(), 2u);
    EXPECT_EQ((*m)[0].flags, vx::MF_POPUP);
    EXPECT_EQ((*m)[0].text, CString(u"&Fájl"));
    ASSERT_EQ((*m)[0].children.size(), 3u);
    EXPECT_EQ((*m)[0].children[0].id, 0xE100u);
    EXPECT_EQ((*m)[0].children[0].text, CString(u"&Új\tCtrl+N"));
    EXPECT_EQ((*m)[0].children[1].flags, vx::MF_SEPARATOR);
    EXPECT_EQ((*m)[0].children[2].flags, vx::MF_GRAYED | vx::MF_CHECKED);
    EXPECT_EQ((*m)[1].id, 57664u);

    const auto* a = lib->FindAccelerators(300);
    ASSERT_TRUE(a);
    ASSERT_EQ(a->size(), 3u);
    EXPECT_EQ((*a)[0].fVirt, FVIRTKEY | FCONTROL);
    EXPECT_EQ((*a)[0].key, 'N');
    EXPECT_EQ((*a)[0].cmd, 0xE100);
    EXPECT_EQ((*a)[1].fVirt, FVIRTKEY | FSHIFT | FALT);
    EXPECT_EQ((*a)[1].key, 0x70);
    // "^C" stands for the control character: 'C' is 0x43, less 0x40 gives 3.
    EXPECT_EQ((*a)[2].key, 3);

    const auto* t = lib->FindToolBar(300);
    ASSERT_TRUE(t);
    // The script names no bitmap, so the toolbar's own id serves as the bitmap's.
    EXPECT_EQ(t->bitmapId, 300u);
    EXPECT_EQ(t->buttonWidth, 16);
    EXPECT_EQ(t->buttonHeight, 15);
    // A separator is stored as id 0, which is why a button may not use 0.
    EXPECT_EQ(t->buttons, (std::vector<UINT>{0xE100, 0, 0xE141}));

    ASSERT_TRUE(lib->FindBitmap(301));
    EXPECT_EQ(*lib->FindBitmap(301), (std::vector<BYTE>{'B', 'M', 0, 1, 2}));
    ASSERT_TRUE(lib->FindIcon(302));
    // Both resources come from the same file, but a lookup of one kind must not find the other.
    EXPECT_EQ(lib->FindIcon(301), nullptr);
    EXPECT_EQ(lib->FindBitmap(302), nullptr);
}

TEST_F(ResCompile, BadScriptsAreRefused)
{
    // Some entries lie just past a limit: 70000 is above 65535, and 40000 is above 32767, the
    // largest signed 16-bit value. In the UTF-8 case 0xC3 opens a two-byte sequence that 0x28
    // cannot continue.
    const char* bad[] = {
        "STRINGTABLE BEGIN 1 \"open\nEND",       // string across lines
        "STRINGTABLE BEGIN 1 \"a\" 1 \"b\" END", // id twice
        "STRINGTABLE BEGIN 70000 \"a\" END",     // id beyond 16 bits
        "STRINGTABLE BEGIN NOPE \"a\" END",      // unknown name
        "STRINGTABLE BEGIN 1 \"\xC3\x28\" END",  // not UTF-8
        "STRINGTABLE BEGIN 1 \"a\\q\" END",      // unknown escape
        "DIALOG 1 0, 0, 40000, 10 BEGIN END",    // coordinate too large
        "DIALOG 1 0, 0, 10 BEGIN END",           // missing size
        "MENU 1 BEGIN MENUITEM \"x\" END",       // missing id
        "BITMAP 1 \"missing.bmp\"",
        "FROBNICATE 1",
        "ACCELERATORS 1 BEGIN \"ab\", 1 END",
        "TOOLBAR 1 16, 15 BEGIN BUTTON 0 END",           // 0 is a separator
        "TOOLBAR 1 16, 15 BEGIN BUTTON 7, BOLD END",     // unknown button option
        "CURSOR 1 \"missing.png\"",
    };
    for (const char* script : bad) {
        int rc = 0;
        RunVxrc(script, folder_, &rc);
        // Exactly 1 is asked for, so a crash, reported as -1, or a compiler that could not be
        // started does not pass as a refusal.
        EXPECT_EQ(rc, 1) << script;
    }
}

TEST_F(ResCompile, DamagedDataIsRefusedAtEveryLength)
{
    int rc = 0;
    // Mixes a string, a dialog with a control and a nested menu, so the cuts below also fall
    // inside nested data.
    std::string blob = RunVxrc("STRINGTABLE BEGIN 1 \"ab\" END\nDIALOG 2 0,0,9,9 CAPTION \"c\" BEGIN "
                           "CONTROL \"t\", 3, \"Button\", 0, 1, 2, 3, 4 END\nMENU 4 BEGIN POPUP \"p\" BEGIN "
                           "MENUITEM \"i\", 5 END END",
                           folder_, &rc);
    ASSERT_EQ(rc, 0);
    const BYTE* p = reinterpret_cast<const BYTE*>(blob.data());
    ASSERT_TRUE(vx::ResourceLibrary::FromData(p, blob.size()));
    // The full length was accepted just above, so each refusal here is due to the missing end
    // alone.
    for (size_t n = 0; n < blob.size(); ++n)
        EXPECT_FALSE(vx::ResourceLibrary::FromData(p, n)) << n;
    // A length field pointing far beyond the end.
    std::string big = blob;
    // After the 12-byte header, kind and id take six bytes, so the first record's length sits at
    // 18 to 21. Changing its upper two bytes makes it at least 0x7FFF0000.
    big[20] = '\xFF';
    big[21] = '\x7F';
    EXPECT_FALSE(vx::ResourceLibrary::FromData(reinterpret_cast<const BYTE*>(big.data()), big.size()));
    EXPECT_FALSE(vx::ResourceLibrary::FromData(nullptr, 0));
}

std::string PackPath(const char* name)
{
    std::string p = VxTestPath("VX_PROGRAM_FOLDER");
    p += '/';
    p += name;
    return p;
}

class ResLibrary : public ::testing::Test {
protected:
    // The current library is shared by the whole process. The test for missing libraries relies on
    // this when it expects an empty string.
    void TearDown() override { vx::SetResourceLibrary(nullptr); }
};

TEST_F(ResLibrary, EditorPackLoadsAndBecomesCurrent)
{
    auto lib = vx::ResourceLibrary::Load(PackPath("libVxUiPack.so"));
    ASSERT_TRUE(lib);
    vx::SetResourceLibrary(lib);
    EXPECT_EQ(AfxGetResourceHandle(), lib.get());
    CString s;
    ASSERT_TRUE(vx::LoadString(s, 311));
    EXPECT_EQ(s, CString(u"A nyomtató illesztőprogramja nem található.\nEllenőrizze, hogy telepítette-e a "
                         u"nyomtató illesztőprogramját."));
    ASSERT_TRUE(vx::LoadString(s, 7900));
    EXPECT_EQ(s, CString(u"OLE inicializáció sikertelen. Győződjön meg róla, hogy a helyes verziójú "
                         u"OLE-könyvtárakkal rendelkezik."));
    EXPECT_EQ(vx::LoadStringOrEmpty(7903), CString(u"Vellix Editor\\5.0"));
    // A known text that shows whether a failed load leaves the target alone.
    s = u"kept";
    EXPECT_FALSE(vx::LoadString(s, 325));
    EXPECT_EQ(s, CString(u"kept"));
    const vx::DialogTemplate* d = lib->FindDialog(199);
    ASSERT_TRUE(d);
    EXPECT_EQ(d->caption, CString(u"Minta"));

    WCHAR buf[6];
    // The size counts the terminator, so six places hold five characters. The null module means
    // the current library.
    EXPECT_EQ(LoadStringW(nullptr, 7902, buf, 6), 5);
    EXPECT_EQ(CString(buf), CString(u"Quill"));
    EXPECT_EQ(LoadStringW(nullptr, 7902, buf, 0), 0);
    EXPECT_EQ(LoadStringW(nullptr, 1, buf, 6), 0);
}

TEST_F(ResLibrary, MissingOrForeignLibraryIsNull)
{
    EXPECT_FALSE(vx::ResourceLibrary::Load(PackPath("libNoSuchPack.so")));
    EXPECT_FALSE(vx::ResourceLibrary::Load("libc.so.6")); // loads, but holds no resources
    EXPECT_EQ(vx::LoadStringOrEmpty(311), CString());
}


TEST_F(ResCompile, ToolBarButtonStylesAndCursorsAreStoredByteForByte)
{
    // Not a real image: the compiler stores the file's bytes without looking into them.
    std::ofstream(folder_ + "/c.png", std::ios::binary) << "abc";
    int rc = 0;
    std::string blob = RunVxrc("TOOLBAR 5 16, 15 BEGIN BUTTON 7, DROPDOWN SEPARATOR BUTTON 8, CHECK, DROPDOWN END\n"
                               "CURSOR 9 \"c.png\", 3, 4\nCURSOR 10 \"c.png\"\n",
                               folder_, &rc);
    ASSERT_EQ(rc, 0);
    // Each piece states its length because of the embedded zeros. The toolbar's body is 10 + 12 =
    // 22 bytes; a cursor's is 4 for the hot spot plus 3 for the file, and the hot spot is 0, 0
    // when the script gives none.
    const std::string expected = std::string("VXRS\x01\0\0\0\x03\0\0\0", 12) +
                                 // kind 5, id 5, 22 bytes: bitmap 5, 16 x 15, 3 buttons, styles high
                                 std::string("\x05\0\x05\0\0\0\x16\0\0\0", 10) +
                                 std::string("\x05\0\0\0\x10\0\x0F\0\x03\0", 10) +
                                 std::string("\x07\0\x08\0\0\0\0\0\x08\0\x0A\0", 12) +
                                 // kind 8, id 9, hot spot 3, 4 and the file
                                 std::string("\x08\0\x09\0\0\0\x07\0\0\0\x03\0\x04\0abc", 17) +
                                 std::string("\x08\0\x0A\0\0\0\x07\0\0\0\0\0\0\0abc", 17);
    EXPECT_EQ(blob, expected);
    auto lib = vx::ResourceLibrary::FromData(reinterpret_cast<const BYTE*>(blob.data()), blob.size());
    ASSERT_TRUE(lib);
    const vx::ToolBarTemplate* t = lib->FindToolBar(5);
    ASSERT_TRUE(t);
    EXPECT_EQ(t->buttons, (std::vector<UINT>{7, 0, 8}));
    // Runs parallel to the buttons, with 0 for the separator. DROPDOWN alone gives 8, so CHECK
    // adds 2 to make 0xA.
    EXPECT_EQ(t->styles, (std::vector<UINT>{0x8, 0, 0xA}));
    const vx::CursorResource* c = lib->FindCursor(9);
    ASSERT_TRUE(c);
    EXPECT_EQ(c->hotSpot.x, 3);
    EXPECT_EQ(c->hotSpot.y, 4);
    EXPECT_EQ(c->image, (std::vector<BYTE>{'a', 'b', 'c'}));
    EXPECT_EQ(lib->FindCursor(11), nullptr);
    // A cursor body shorter than its hot spot is damage.
    std::string shortCursor = std::string("VXRS\x01\0\0\0\x01\0\0\0\x08\0\x09\0\0\0\x02\0\0\0\x03\0", 24);
    // The body claims and holds two bytes, while the hot spot alone needs four.
    EXPECT_FALSE(vx::ResourceLibrary::FromData(reinterpret_cast<const BYTE*>(shortCursor.data()), shortCursor.size()));
}

TEST_F(ResCompile, TheVersionBlockLoadsWithTheRest)
{
    auto lib = Compile("STRINGTABLE BEGIN 1 \"a\" END\nVERSIONINFO\nBEGIN\n    TRANSLATION 0x040E, 1250\n"
                       "    TRANSLATION 0x0409, 1252\nEND\n");
    ASSERT_TRUE(lib);
    const auto* translations = lib->FindTranslations();
    ASSERT_TRUE(translations);
    // The pairs keep the order of the script.
    EXPECT_EQ(*translations, (std::vector<std::pair<WORD, WORD>>{{0x040E, 1250}, {0x0409, 1252}}));
    auto plain = Compile("STRINGTABLE BEGIN 1 \"a\" END\n");
    ASSERT_TRUE(plain);
    // Without a version block the answer is null, not an empty list.
    EXPECT_EQ(plain->FindTranslations(), nullptr);
}

TEST_F(ResCompile, VersionBlocksOfSeveralScriptsJoinAndKeepTheirTexts)
{
    auto lib = Compile("VERSIONINFO BEGIN TRANSLATION 0x040E, 1250 END\n"
                       "VERSIONINFO BEGIN\n  VALUE \"LegalCopyright\", \"Copyright © 2026 Quillon\"\n"
                       "  VALUE \"ProductVersion\", \"2.1\"\nEND\n");
    ASSERT_TRUE(lib);
    ASSERT_TRUE(lib->FindTranslations());
    // The second block adds only texts, so the joined list still has the single pair of the first.
    EXPECT_EQ(*lib->FindTranslations(), (std::vector<std::pair<WORD, WORD>>{{0x040E, 1250}}));
    ASSERT_TRUE(lib->FindVersionValue(u"LegalCopyright"));
    EXPECT_EQ(*lib->FindVersionValue(u"LegalCopyright"), CString(u"Copyright © 2026 Quillon"));
    ASSERT_TRUE(lib->FindVersionValue(u"ProductVersion"));
    EXPECT_EQ(*lib->FindVersionValue(u"ProductVersion"), CString(u"2.1"));
    EXPECT_EQ(lib->FindVersionValue(u"Comments"), nullptr);
    // A name or a language given twice is refused, as any id is.
    for (const char* twice : {"VERSIONINFO BEGIN VALUE \"A\", \"1\" END\nVERSIONINFO BEGIN VALUE \"A\", \"2\" END\n",
                              "VERSIONINFO BEGIN TRANSLATION 9, 1252 END\nVERSIONINFO BEGIN TRANSLATION 9, 1252 END\n"}) {
        int rc = 0;
        RunVxrc(twice, folder_, &rc);
        // The repeats are in separate blocks, so the check has to work across the joined blocks
        // and not just within one.
        EXPECT_NE(rc, 0) << twice;
    }
}

} // namespace
