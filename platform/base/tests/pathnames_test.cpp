/*
 * Compares two ways of splitting a file name by running the same paths through both sets of
 * functions. Each row gives one path and the six results expected for it, and null input is tried
 * separately after the table.
 */
#include "vx/base/pathnames.h"

#include "vx/base/codepage.h"

#include <gtest/gtest.h>

namespace {

// The two splits of a file name: the editor's (the extension without its dot, a leading dot
// belongs to the title) and the library program's (the extension keeps its dot).
TEST(PathNames, ExtensionsAndTitlesOfBothSplits)
{
    // The splits part ways at the edges: .LBX is all title in the first and has an empty title in
    // the second, while name. has an empty extension in the first and a lone dot in the second.
    // Slash, backslash and colon all end the folder part, so a dot in a folder name does not
    // count. Lower case covers accented letters as well.
    struct Case {
        const char16_t* path;
        const char16_t* extension;       // GetFileExtension
        const char16_t* extensionLower;  // GetFileExtensionLower
        const char16_t* title;           // GetFileTitlePart
        const char16_t* dotted;          // GetFileExtensionWithDot
        const char16_t* dottedLower;     // GetFileExtensionWithDotLower
        const char16_t* titleBeforeDot;  // GetFileTitleBeforeLastDot
    } cases[] = {
        {u"", u"", u"", u"", u"", u"", u""},
        {u"/a/file.LBX", u"LBX", u"lbx", u"file", u".LBX", u".lbx", u"file"},
        {u"/a/b.c.Lbl", u"Lbl", u"lbl", u"b.c", u".Lbl", u".lbl", u"b.c"},
        {u"/a/no extension", u"", u"", u"no extension", u"", u"", u"no extension"},
        {u"/a/b.c/file", u"", u"", u"file", u"", u"", u"file"},
        {u"C:\\x.y\\Címke.ÁRVÍZ", u"ÁRVÍZ", u"árvíz", u"Címke", u".ÁRVÍZ", u".árvíz", u"Címke"},
        {u"/a/.LBX", u"LBX", u"lbx", u".LBX", u".LBX", u".lbx", u""},
        {u"/a/name.", u"", u"", u"name", u".", u".", u"name"},
        {u"/a/folder.d/", u"", u"", u"", u"", u"", u""},
        {u"x:y.csv", u"csv", u"csv", u"y", u".csv", u".csv", u"y"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(vx::ToUtf8(c.path));
        EXPECT_EQ(GetFileExtension(c.path), c.extension);
        EXPECT_EQ(GetFileExtensionLower(c.path), c.extensionLower);
        EXPECT_EQ(GetFileTitlePart(c.path), c.title);
        EXPECT_EQ(GetFileExtensionWithDot(c.path), c.dotted);
        EXPECT_EQ(GetFileExtensionWithDotLower(c.path), c.dottedLower);
        EXPECT_EQ(GetFileTitleBeforeLastDot(c.path), c.titleBeforeDot);
    }
    EXPECT_EQ(CString(GetFileNamePart(u"C:\\x\\y.lbx")), u"y.lbx");
    // Null is treated like an empty path.
    EXPECT_EQ(GetFileExtensionLower(nullptr), u"");
    EXPECT_EQ(GetFileExtensionWithDot(nullptr), u"");
}

} // namespace
