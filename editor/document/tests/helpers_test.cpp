/*
 * Pins down the small free functions the document code shares: path and name handling, rectangle
 * arithmetic, comma lists and colours in the profile, and whole-file access. Most checks are a
 * fixed input against a fixed result, with the odd edge cases written out because callers may rely
 * on them. The file tests work in a temporary folder of their own. The program path and the folder
 * picker are set for the whole process, so the tests that change them put them back before they
 * end.
 */
#include "docenv.h"
#include "vx/base/file.h"
#include "vx/base/profile.h"
#include "vx/document/filehelpers.h"
#include "vx/document/vxhelpers.h"
#include "vx/testing/testsupport.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace {

std::u16string U(const CString& s) { return std::u16string(s.GetString()); }
std::u16string U(LPCTSTR s) { return std::u16string(s); }
// Widens byte by byte, so it is right for ASCII only; a temporary folder with accented letters in
// its path would come out wrong.
CString W(const std::string& s) { return CString(std::u16string(s.begin(), s.end()).c_str()); }

TEST(DocHelpers, FileNameParts)
{
    // The rows hold the edge cases. A leading dot does not start an extension for the title, yet
    // .hidden has the extension "hidden". Without a separator the folder part is the whole input,
    // as with c.d.e. A file in the root keeps "/" as its folder, whereas C:\y.lbx gives "C:"
    // without the backslash.
    struct Case {
        const char16_t* path;
        const char16_t* name;
        const char16_t* title;
        const char16_t* ext;
        const char16_t* folder;
    } cases[] = {
        {u"/a/b.d/file.txt", u"file.txt", u"file", u"txt", u"/a/b.d"},
        {u"/a/b.d/file", u"file", u"file", u"", u"/a/b.d"},
        {u"/a/.hidden", u".hidden", u".hidden", u"hidden", u"/a"},
        {u"c.d.e", u"c.d.e", u"c.d", u"e", u"c.d.e"},
        {u"C:\\x\\y.lbx", u"y.lbx", u"y", u"lbx", u"C:\\x"},
        {u"C:\\y.lbx", u"y.lbx", u"y", u"lbx", u"C:"},
        {u"/y.lbx", u"y.lbx", u"y", u"lbx", u"/"},
        {u"//server", u"server", u"server", u"", u"//server"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(U(GetFileNamePart(c.path)), c.name) << std::string(c.path, c.path + 3);
        EXPECT_EQ(U(GetFileTitlePart(c.path)), c.title);
        EXPECT_EQ(U(GetFileExtension(c.path)), c.ext);
        EXPECT_EQ(U(GetFolderPart(c.path)), c.folder);
    }
    EXPECT_EQ(U(GetTextAfterLastColon(u"a:b/c:d")), u"d");
    // A trailing slash means that the last element is empty; the folder name before it is not
    // returned.
    EXPECT_EQ(U(GetLastPathElement(u"/a/b/")), u"");
    EXPECT_EQ(U(GetLastPathElement(u"plain")), u"plain");
    EXPECT_EQ(U(GetFileTitleFromPath(u"/a.b/c.d.e")), u"c.d");
    EXPECT_EQ(U(GetFileTitleFromPath(u"/a.b/c")), u"c");
}

TEST(DocHelpers, BuildingAndChangingPaths)
{
    EXPECT_EQ(U(BuildPath(u"/tmp/", u"a", u"csv", TRUE)), u"/tmp/a.csv");
    EXPECT_EQ(U(BuildPath(u"/tmp", u"a", nullptr, FALSE)), u"/tmp/a");
    EXPECT_EQ(U(BuildPath(u"", u"a", u"txt", FALSE)), u"a.txt");
    // An extension already in the name is replaced, not added to: a.lbl becomes a.lbx. A null
    // extension leaves the name without a dot.
    EXPECT_EQ(U(BuildPath(u"/tmp", u"a.lbl", u"lbx", FALSE)), u"/tmp/a.lbx");
    // Holds 300 characters despite its name. With ".csv" that makes 304, and the result is cut to
    // 259, which with the closing null fills a buffer of 260.
    CString long260(std::u16string(300, u'x').c_str());
    EXPECT_EQ(BuildPath(u"", long260, u"csv", TRUE).GetLength(), 259);

    // The dot in the folder name must not be taken for the start of an extension, so .lbx is
    // appended after "file".
    CString p = u"/a.b/file";
    ReplaceFileExtension(p, u"lbx");
    EXPECT_EQ(U(p), u"/a.b/file.lbx");
    p = u"/a/file.lbl";
    ReplaceFileExtension(p, u"lbx");
    EXPECT_EQ(U(p), u"/a/file.lbx");
    // A leading dot belongs to the name, so ".x" has no extension to replace and becomes ".x.y".
    p = u".x";
    ReplaceFileExtension(p, u"y");
    EXPECT_EQ(U(p), u".x.y");

    EXPECT_TRUE(HasInvalidFileNameChars(u"a:b"));
    EXPECT_FALSE(HasInvalidFileNameChars(u"a b"));
    EXPECT_EQ(U(ReplaceInvalidFileNameChars(u"a/b*c?", u'_')), u"a_b_c_");
    // A replacement of 0 removes the character, so the result gets shorter and holds no embedded
    // null.
    EXPECT_EQ(U(ReplaceInvalidFileNameChars(u"a/b", 0)), u"ab");
    // Upper and lower case are the same here. The result tells the prefixes apart, and 0 stands
    // for none of the known ones.
    EXPECT_EQ(GetUrlPrefixKind(u"HTTP://x"), 1);
    EXPECT_EQ(GetUrlPrefixKind(u"file://x"), 2);
    EXPECT_EQ(GetUrlPrefixKind(u"www.x"), 3);
    EXPECT_EQ(GetUrlPrefixKind(u"ftp://x"), 0);
}

TEST(DocHelpers, TrailingNumbersAndUniqueNames)
{
    // A number is raised only if something stands before it: "7" counts as a name and becomes
    // "71". Leading zeros are lost, so a007 becomes a8, and name9 grows by a digit to name10.
    struct Case {
        const char16_t* in;
        const char16_t* out;
    } cases[] = {{u"name", u"name1"}, {u"name9", u"name10"}, {u"name1", u"name2"}, {u"7", u"71"}, {u"a007", u"a8"}};
    for (const auto& c : cases) {
        CString s = c.in;
        IncrementTrailingNumber(s);
        EXPECT_EQ(U(s), c.out);
    }
    CString s = u"x";
    IncrementTrailingNumber(s, u"(%d)");
    EXPECT_EQ(U(s), u"x(1)");

    vx::test::TempDir dir;
    const CString base = W(dir / "report.txt");
    vx::test::WriteAll(dir / "report.csv", "1");
    vx::test::WriteAll(dir / "report1.csv", "1");
    CString out;
    // The base's own .txt gives way to csv. With FALSE existing files are avoided: report.csv and
    // report1.csv are there, so 2 is the first free number. With TRUE the plain name comes back
    // even though it is taken.
    MakeUniqueFilePath(out, base, u"csv", FALSE);
    EXPECT_EQ(U(out), U(W(dir / "report2.csv")));
    MakeUniqueFilePath(out, base, u"csv", TRUE);
    EXPECT_EQ(U(out), U(W(dir / "report.csv")));
    MakeUniqueFilePath(out, base, u"csv", TRUE, u"pre_", u"_post");
    EXPECT_EQ(U(out), U(W(dir / "pre_report_post.csv")));
    // A bare name stays a bare name.
    MakeUniqueFilePath(out, u"plain.txt", u"csv", TRUE);
    EXPECT_EQ(U(out), u"plain.csv");
}

TEST(DocHelpers, Geometry)
{
    POINT pts[2] = {{0, 0}, {100, 50}};
    // An angle of 45 leaves the points alone, so the 90 degree turn below starts from the original
    // corners.
    RotatePointAround(RECT{0, 0, 100, 50}, pts, 2, 45);
    EXPECT_EQ(pts[1].x, 100);
    RotatePointAround(RECT{0, 0, 100, 50}, pts, 2, 90);
    EXPECT_EQ(pts[0].x, 75); // cx - (0 - 25)
    EXPECT_EQ(pts[0].y, -25); // 0 - 50 + 25
    // The centre of this rectangle is 0.5. Turning 0 by 180 degrees gives 2 * 0.5 - 0 = 1; a
    // centre cut down to a whole number would give 0.
    POINT half[1] = {{0, 0}};
    RotatePointAround(RECT{0, 0, 1, 1}, half, 1, 180);
    EXPECT_EQ(half[0].x, 1);

    RECT r{10, 10, 20, 20};
    // The source frame has no width or height, so there is no scale to compute and the rectangle
    // becomes the target frame.
    MapRectToFrame(RECT{0, 0, 50, 50}, RECT{5, 5, 5, 5}, r);
    EXPECT_EQ(r, (RECT{0, 0, 50, 50}));
    r = RECT{10, 10, 20, 20};
    // The target is twice as wide as the source and equally high: x 10 to 20 becomes 20 to 40,
    // while y stays.
    MapRectToFrame(RECT{0, 0, 200, 100}, RECT{0, 0, 100, 100}, r);
    EXPECT_EQ(r, (RECT{20, 10, 40, 20}));

    RECT u;
    // The all-zero rectangle is left out, otherwise the union would reach to 0,0. The other one
    // has its corners swapped and is put in order first.
    UnionRectZeroEmpty(u, RECT{}, RECT{5, 5, 1, 1});
    EXPECT_EQ(u, (RECT{1, 1, 5, 5}));
    // A rectangle without area still counts if it is not all zero: the point 3,3 stretches the
    // union.
    UnionRectZeroEmpty(u, RECT{3, 3, 3, 3}, RECT{5, 5, 6, 6});
    EXPECT_EQ(u, (RECT{3, 3, 6, 6}));

    RECT o;
    // Mode 0 fits inside the frame, taking the smaller scale: 100/200 = 0.5 gives 100 by 50. Mode
    // 1 covers it with the larger scale, 100/100 = 1, and the width runs over to 200. Both keep
    // the top left corner.
    FitRectAspectAnchored(RECT{0, 0, 100, 100}, RECT{0, 0, 200, 100}, o, 0);
    EXPECT_EQ(o, (RECT{0, 0, 100, 50}));
    FitRectAspectAnchored(RECT{0, 0, 100, 100}, RECT{0, 0, 200, 100}, o, 1);
    EXPECT_EQ(o, (RECT{0, 0, 200, 100}));

    RECT k{-10, 5, 300, 20};
    KeepRectInside(RECT{0, 0, 100, 100}, k);
    EXPECT_EQ(k.left, 0);

    VX_XYWH in{1, 1, 1, 1}, out;
    // The edges are scaled by 3/2 and rounded, not the width: left 1 becomes 1.5 and then 2, right
    // 2 becomes 3. Rounding the width on its own would give 2.
    ScaleRectByRatio(out, in, 3, 3, 2, 2);
    EXPECT_EQ(out.x, 2); // 1.5 rounds up
    EXPECT_EQ(out.w, 1); // 3 - 2
}

TEST(DocHelpers, CommaListsAndColours)
{
    // Filled with 9 so that the zeros checked below must come from the call: entries the text does
    // not supply are cleared.
    int v[4] = {9, 9, 9, 9};
    ParseCommaInts(u"12,34", v, 0, 4);
    EXPECT_EQ(v[0], 12);
    EXPECT_EQ(v[1], 34);
    EXPECT_EQ(v[2], 0);
    EXPECT_EQ(v[3], 0);
    // Skips one number and stores two. The returned pointer stands behind the comma, at the first
    // number not read.
    LPCTSTR rest = ParseCommaInts(u"1,2,3,4,5", v, 1, 2);
    EXPECT_EQ(v[0], 2);
    EXPECT_EQ(v[1], 3);
    EXPECT_EQ(U(rest), u"4,5");

    doctest::Prepare();
    auto& p = vx::CurrentProfile();
    ASSERT_TRUE(p.WriteProfileStringW(u"Objects", u"One", u"200"));
    ASSERT_TRUE(p.WriteProfileStringW(u"Objects", u"Big", u"511,256,1"));
    // Components missing from the text count as 0, so "200" is a pure red.
    EXPECT_EQ(GetProfileColor(u"Objects", u"One", 0x123456), RGB(200, 0, 0));
    // Only the low byte of a component is kept, with no clamping: 511 becomes 255 and 256 becomes
    // 0.
    EXPECT_EQ(GetProfileColor(u"Objects", u"Big", 0), RGB(255, 0, 1));
    EXPECT_EQ(GetProfileColor(u"Objects", u"Missing", 0x123456), 0x123456u);
    ASSERT_TRUE(WriteProfileColor(u"Objects", u"Back", RGB(1, 2, 3)));
    EXPECT_EQ(p.GetProfileStringW(u"Objects", u"Back"), u"1,2,3");
    ASSERT_TRUE(WriteProfileRect(u"Objects", u"Rect", RECT{1, 2, 3, 4}));
    RECT r{};
    EXPECT_TRUE(GetProfileRect(u"Objects", u"Rect", r));
    EXPECT_EQ(r, (RECT{1, 2, 3, 4}));
    EXPECT_FALSE(GetProfileRect(u"Objects", u"NoRect", r));
}

TEST(DocHelpers, ColourSpaceRoundTripAndSorting)
{
    double y, cb, cr;
    RgbToYCbCr(RGB(200, 100, 50), y, cb, cr);
    const COLORREF back = YCbCrToRgb(y, cb, cr);
    EXPECT_NEAR(GetRValue(back), 200, 1);
    EXPECT_NEAR(GetGValue(back), 100, 1);
    EXPECT_NEAR(GetBValue(back), 50, 1);
    // Half a step comes out as 0 rather than 1, while values above the range are held at 255.
    EXPECT_EQ(YCbCrToRgb(0.5, 0, 0), 0u);
    EXPECT_EQ(YCbCrToRgb(400, 0, 0), RGB(255, 255, 255));

    CStringArray a;
    for (const char16_t* s : {u"b", u"A", u"a", u"C"})
        a.Add(CString(s));
    SortStringArrayNoCase(a);
    EXPECT_EQ(U(a[0]), u"A");
    EXPECT_EQ(U(a[1]), u"a"); // equal strings keep their order
    EXPECT_EQ(U(a[2]), u"b");
    EXPECT_EQ(U(a[3]), u"C");
}

TEST(DocFiles, WholeFilesAndFolders)
{
    vx::test::TempDir dir;
    const CString empty = W(dir / "empty.bin");
    vx::test::WriteAll(dir / "empty.bin", "");
    // An empty file gives null, so a null result alone does not mean that the file is missing.
    EXPECT_EQ(CFileLoader(empty).ReadAll(), nullptr);
    EXPECT_EQ(CFileLoader(W(dir / "missing")).GetSize(), 0u);

    const CString data = W(dir / "data.bin");
    // Longer than what is written next, so a write that did not truncate would leave the old tail
    // visible.
    vx::test::WriteAll(dir / "data.bin", "a much longer content");
    ASSERT_EQ(WriteFileData(data, "abc", 3), 1);
    EXPECT_EQ(vx::test::ReadAll(dir / "data.bin"), "abc");
    DWORD size = 0;
    BYTE* bytes = CFileLoader(data).ReadAll(&size);
    ASSERT_NE(bytes, nullptr);
    EXPECT_EQ(size, 3u);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(bytes), 3), "abc");
    // ReadAll hands over an array made with new[]; the caller frees it.
    delete[] bytes;
    EXPECT_EQ(GetFileSizeByPath(data), 3u);
    EXPECT_EQ(WriteFileData(W(dir / "no/such/folder/x"), "a", 1), 0);

    EXPECT_EQ(PathExists(data), 1);
    EXPECT_EQ(DeleteFileSafe(data), 1);
    EXPECT_EQ(PathExists(data), 0);
    EXPECT_EQ(DeleteFileSafe(data), 0);

    // Counting in another folder must not change the current one, not even when it fails. The
    // failure is -1, which keeps it apart from a folder with no matches.
    char16_t before[512] = {};
    GetCurrentDirectoryW(512, before);
    EXPECT_EQ(CountMatchingFiles(u"*.*", W(dir / "nope")), -1);
    vx::test::WriteAll(dir / "a.lbx", "1");
    vx::test::WriteAll(dir / "b.lbx", "1");
    EXPECT_EQ(CountMatchingFiles(u"*.lbx", W(dir.path())), 2);
    char16_t after[512] = {};
    GetCurrentDirectoryW(512, after);
    EXPECT_EQ(std::u16string(before), std::u16string(after));
    EXPECT_EQ(IsFolderAccessible(W(dir.path())), 1);
    EXPECT_EQ(IsFolderAccessible(W(dir / "nope")), 0);

    EXPECT_TRUE(CreateFolderTree(W(dir / "x/y/z")));
    // False also means that the folder already exists, so a caller cannot take it for a failure
    // without looking.
    EXPECT_FALSE(CreateFolderTree(W(dir / "x/y/z")));
}

TEST(DocFiles, TemporaryFilesStayInTheTemporaryFolder)
{
    const CString path = WriteTempFile(u"vx_doc_tmp.bin", "xy", 2);
    ASSERT_FALSE(path.IsEmpty());
    // Searching backwards from position 0 can only match at the start, so this tests that the path
    // begins with the temporary folder.
    EXPECT_EQ(U(path).rfind(U(GetTempFolder()), 0), 0u);
    EXPECT_EQ(DeleteFileSafe(path), 1);
    // A name that leads out of the folder is refused with an empty path, the same result as for an
    // empty name.
    EXPECT_TRUE(WriteTempFile(u"../escape.bin", "xy", 2).IsEmpty());
    EXPECT_TRUE(WriteTempFile(u"", "xy", 2).IsEmpty());
}

TEST(DocFiles, LibraryProgramIsLookedForBesideThisProgram)
{
    vx::test::TempDir dir;
    vx::SetProgramPathForTests(dir / "VxDesigner");
    // The path is built from this program's folder whether or not the file exists; only the
    // installed check looks at the disk, and an empty file satisfies it.
    EXPECT_EQ(U(GetLibraryProgramPath()), U(W(dir / "VxArchive")));
    EXPECT_FALSE(IsLibraryProgramInstalled());
    vx::test::WriteAll(dir / "VxArchive", "");
    EXPECT_TRUE(IsLibraryProgramInstalled());
    vx::SetProgramPathForTests("");
}

} // namespace

namespace {

TEST(DocHelpers, ProgramFontsAreRegisteredAndRemovedAgain)
{
    doctest::Prepare();
    vx::test::TempDir dir;
    vx::SetProgramPathForTests(dir / "VxDesigner");
    CEmbedFont missing;
    // No qufacej1.ttf stands beside the program yet, so loading fails and the object stays
    // unloaded.
    EXPECT_FALSE(missing.Load(u"qufacej1"));
    EXPECT_FALSE(missing.IsLoaded());

    const std::string font = "/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf";
    if (!std::filesystem::exists(font)) {
        // The skip below leaves the function at once, so the program path has to be put back
        // first.
        vx::SetProgramPathForTests("");
        GTEST_SKIP() << "no TrueType file to register";
    }
    std::filesystem::copy_file(font, dir / "qufacej1.ttf");
    {
        CEmbedFont face;
        ASSERT_TRUE(face.Load(u"qufacej1"));
        EXPECT_TRUE(face.IsLoaded());
        const std::u16string res = face.GetPath().GetString();
        // What gets registered is a separate .for file, not the .ttf itself. Unload has to delete
        // that file again.
        EXPECT_NE(res.find(u"qufacej1.for"), std::u16string::npos);
        EXPECT_TRUE(FileExists(face.GetPath()));
        // A copy, because the path is needed after Unload to check that the file is gone.
        const CString kept = face.GetPath();
        face.Unload();
        EXPECT_FALSE(face.IsLoaded());
        EXPECT_FALSE(FileExists(kept));
    }
    vx::SetProgramPathForTests("");
}

} // namespace

namespace {

TEST(DocFiles, TheFolderPickerStartsInTheCurrentFolder)
{
    doctest::Prepare();
    char16_t current[512] = {};
    GetCurrentDirectoryW(512, current);
    CString seenStart, seenTitle;
    // The picker replaces the dialog and holds references to local variables, so it has to be
    // removed before this function returns.
    CFolderBrowser::SetPicker([&](CWnd*, const CString& title, const CString& start) -> std::optional<CString> {
        seenStart = start;
        seenTitle = title;
        return CString(u"/chosen");
    });
    CFolderBrowser browser;
    // DoModal gives 1 for a chosen folder and 2 for a cancelled dialog.
    EXPECT_EQ(browser.DoModal(), 1);
    EXPECT_EQ(std::u16string(seenStart.GetString()), std::u16string(current));
    EXPECT_EQ(std::u16string(seenTitle.GetString()), u"Ma&ppa:");
    EXPECT_EQ(std::u16string(browser.GetPathRef().GetString()), u"/chosen");

    CFolderBrowser::SetPicker([&](CWnd*, const CString&, const CString& start) -> std::optional<CString> {
        seenStart = start;
        return std::nullopt;
    });
    CFolderBrowser cancelled;
    cancelled.SetPath(u"/start/here");
    EXPECT_EQ(cancelled.DoModal(), 2);
    EXPECT_EQ(std::u16string(seenStart.GetString()), u"/start/here");
    // After a cancel the path is empty; the start folder from SetPath is not handed back as if it
    // had been chosen.
    EXPECT_TRUE(cancelled.GetPathRef().IsEmpty());
    CFolderBrowser::SetPicker(nullptr);
}

} // namespace
