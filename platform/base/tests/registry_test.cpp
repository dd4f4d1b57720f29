/*
 * Checks the registry calls against a store made of plain folders and files: a key is a folder
 * under the root of its hive, its values are lines in a .values file in that folder, and a .lock
 * file lies at the root of the hive. Both fixtures point the two hive roots into a temporary
 * directory before a test and reset them afterwards, since the roots are state of the whole
 * process. The tests go in through the Win32 calls or the ReadReg readers, and several also look
 * from the other side by reading, editing or damaging the files. Where a second process matters, a
 * test forks children that report back only by their exit status.
 */
#include "vx/base/registry.h"

#include "vx/base/error.h"
#include "vx/base/fsutil.h"
#include "vx/base/pathnames.h"
#include "vx/base/regvalue.h"

#include "vx/testing/testsupport.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <dirent.h>
#include <cstring>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace {

using vx::test::ReadAll;
using vx::test::WriteAll;

// Puts the same bytes back as a new file, the way another process or an editor would, so
// the next read parses the file instead of using what this process remembers.
void Rewrite(const std::string& path)
{
    const std::string bytes = ReadAll(path);
    WriteAll(path + ".new", bytes);
    // The rename replaces the old file in one step, so there is no moment without a values file. A
    // failed assertion leaves only this helper; the calling test goes on.
    ASSERT_EQ(rename((path + ".new").c_str(), path.c_str()), 0);
}

// Splits UTF-16 text into the little-endian bytes the registry calls take, with a two-byte NUL at
// the end unless withNul is false. For example u"abc" becomes 61 00 62 00 63 00 00 00, eight
// bytes. NULs inside the view are kept, because the length comes from the view and not from a
// terminator.
std::vector<BYTE> Bytes(std::u16string_view s, bool withNul = true)
{
    std::vector<BYTE> out;
    for (char16_t c : s) {
        out.push_back(BYTE(c & 0xFF));
        out.push_back(BYTE(c >> 8));
    }
    if (withNul) {
        out.push_back(0);
        out.push_back(0);
    }
    return out;
}

// Stores text as REG_SZ with its NUL, so the size passed on is (length + 1) * 2 bytes. A null name
// addresses the default value of the key.
LONG SetString(HKEY key, LPCWSTR name, std::u16string_view text)
{
    const std::vector<BYTE> b = Bytes(text);
    return RegSetValueExW(key, name, 0, REG_SZ, b.data(), DWORD(b.size()));
}

// Passes the number's own memory as the data, so on a little-endian machine 42 is stored as 2A 00
// 00 00. The tests that compare stored bytes count on that order.
LONG SetDword(HKEY key, LPCWSTR name, DWORD v)
{
    return RegSetValueExW(key, name, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&v), sizeof v);
}

// Reads a value in the usual two calls: the first, without a buffer, yields type and size, the
// second fetches the data. The result is false if either call fails or if the size differs between
// the two.
bool Query(HKEY key, LPCWSTR name, DWORD& type, std::vector<BYTE>& data)
{
    DWORD size = 0;
    if (RegQueryValueExW(key, name, nullptr, &type, nullptr, &size) != ERROR_SUCCESS)
        return false;
    // The filler is not zero, so a byte the second call fails to write shows up in a comparison
    // instead of passing for a stored 0. For an empty value data() may be null, and then the
    // second call is one more size query that still reports 0.
    data.assign(size, 0xCC);
    return RegQueryValueExW(key, name, nullptr, &type, data.data(), &size) == ERROR_SUCCESS && size == data.size();
}

// Collects the value names in enumeration order by counting the index up until the call fails. An
// end other than ERROR_NO_MORE_ITEMS marks the test as failed, but the names found so far are
// still returned.
std::vector<std::u16string> ValueNames(HKEY key)
{
    std::vector<std::u16string> names;
    for (DWORD i = 0;; ++i) {
        WCHAR name[256];
        // The length goes in as the room in the buffer and comes back as the length of the name
        // without its NUL, so it has to be set anew for each index.
        DWORD len = 256;
        const LONG rc = RegEnumValueW(key, i, name, &len, nullptr, nullptr, nullptr, nullptr);
        if (rc != ERROR_SUCCESS) {
            EXPECT_EQ(rc, LONG(ERROR_NO_MORE_ITEMS));
            break;
        }
        names.emplace_back(name, len);
    }
    return names;
}

// Does for sub keys what ValueNames does for values. The fixed buffer holds 255 characters and a
// NUL, which is enough because a key name of 256 characters is refused.
std::vector<std::u16string> SubKeyNames(HKEY key)
{
    std::vector<std::u16string> names;
    for (DWORD i = 0;; ++i) {
        WCHAR name[256];
        DWORD len = 256;
        const LONG rc = RegEnumKeyExW(key, i, name, &len, nullptr, nullptr, nullptr, nullptr);
        if (rc != ERROR_SUCCESS) {
            EXPECT_EQ(rc, LONG(ERROR_NO_MORE_ITEMS));
            break;
        }
        names.emplace_back(name, len);
    }
    return names;
}

// Opens the key or creates it with its missing parents, and leaves closing the handle to the
// caller. The check has to be an EXPECT, as a fatal assertion cannot be used in a function that
// returns a value; after a failure the test continues with whatever handle came back, null if none
// was set.
HKEY Create(HKEY parent, LPCWSTR path, REGSAM access = KEY_ALL_ACCESS, DWORD* disposition = nullptr)
{
    HKEY key = nullptr;
    EXPECT_EQ(RegCreateKeyExW(parent, path, 0, nullptr, REG_OPTION_NON_VOLATILE, access, nullptr, &key, disposition),
              LONG(ERROR_SUCCESS));
    return key;
}

// Returns the exit status of the child, or -1 if waiting failed or a signal ended it. A crashed
// child can therefore not be taken for one that exited with 0.
int WaitChild(pid_t pid)
{
    int status = 0;
    if (waitpid(pid, &status, 0) != pid || !WIFEXITED(status))
        return -1;
    return WEXITSTATUS(status);
}

// Gives each test an empty store of its own. SetUp only names the two hive folders and does not
// make them, so they come into being with the first write.
class RegStore : public ::testing::Test {
protected:
    void SetUp() override
    {
        // mkdtemp writes the final name over the X characters, so the pattern has to be a writable
        // array and not a pointer to a literal.
        char pattern[] = "/tmp/vxreg-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        dir = pattern;
        hkcu = dir + "/hkcu";
        hklm = dir + "/hklm";
        vx::SetRegistryRoots(hkcu, hklm);
        vx::SetRegistryActAsNonRoot(false);
    }
    void TearDown() override
    {
        // The flag belongs to the process and not to the fixture. It is cleared here because a
        // fatal assertion may end a test while it is still set, and the next test would then find
        // its machine hive read-only.
        vx::SetRegistryActAsNonRoot(false);
        vx::ResetRegistryRoots();
        std::system(("rm -rf '" + dir + "'").c_str());
    }
    std::string dir, hkcu, hklm;
};

// Fixture for the ReadReg readers and RegQueryStringValue, which take a hive, a key path and a
// value name instead of an open handle. The handle used for writing is closed before anything is
// read.
class RegistryReaders : public ::testing::Test {
protected:
    void SetUp() override { vx::SetRegistryRoots(tmp / "hkcu", tmp / "hklm"); }
    void TearDown() override { vx::ResetRegistryRoots(); }
    // Writes one value below kKey in the machine hive, creating the key on first use. The size is
    // in bytes, and a string's size has to include its NUL if one is to be stored.
    void Set(const char16_t* name, DWORD type, const void* data, DWORD size)
    {
        HKEY key = nullptr;
        ASSERT_EQ(RegCreateKeyExW(HKEY_LOCAL_MACHINE, kKey, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr), 0);
        ASSERT_EQ(RegSetValueExW(key, name, 0, type, static_cast<const BYTE*>(data), size), 0);
        RegCloseKey(key);
    }
    static constexpr const char16_t* kKey = u"SOFTWARE\\Quillon Industries, Ltd.\\Vellix\\Driver\\3.0\\D";
    // As a member it exists before SetUp takes paths from it, and it is destroyed only after
    // TearDown has reset the roots.
    vx::test::TempDir tmp;
};

TEST_F(RegistryReaders, StringsAreReadWholeAndDwordsOnlyAsFourBytes)
{
    const std::u16string longText(300, u'v');
    // 300 characters and the NUL make 602 bytes. A reader that cut the text at some smaller fixed
    // buffer would fail the comparison below.
    Set(u"Long", REG_SZ, longText.c_str(), DWORD((longText.size() + 1) * 2));
    const DWORD one = 1;
    Set(u"Probe", REG_DWORD, &one, 4);
    // The low four bytes of this value are 1 as well, so a reader that merely cut it to a DWORD
    // would return a believable number. The test wants a refusal.
    const unsigned long long wide = 1;
    Set(u"Wide", 11 /* REG_QWORD */, &wide, 8);

    std::u16string text;
    EXPECT_TRUE(ReadRegString(HKEY_LOCAL_MACHINE, kKey, u"Long", text));
    EXPECT_EQ(text, longText);
    EXPECT_FALSE(ReadRegString(HKEY_LOCAL_MACHINE, kKey, u"Missing", text));
    // The variable still held the 300 characters of the read before, so this shows that a failed
    // read clears its output.
    EXPECT_TRUE(text.empty());
    // A number is no text, neither for the reader nor for the query with a default.
    EXPECT_FALSE(ReadRegString(HKEY_LOCAL_MACHINE, kKey, u"Probe", text));
    CString queried;
    RegQueryStringValue(queried, HKEY_LOCAL_MACHINE, kKey, u"Probe", u"none");
    EXPECT_EQ(queried, CString(u"none"));
    RegQueryStringValue(queried, HKEY_LOCAL_MACHINE, kKey, u"Long", u"none");
    EXPECT_EQ(queried, CString(longText.c_str()));

    // Starts at a number that is neither stored nor the failure result. After a refused read the
    // variable has to be 0, not the old 7.
    DWORD value = 7;
    EXPECT_TRUE(ReadRegDword(HKEY_LOCAL_MACHINE, kKey, u"Probe", value));
    EXPECT_EQ(value, 1u);
    EXPECT_FALSE(ReadRegDword(HKEY_LOCAL_MACHINE, kKey, u"Wide", value));
    EXPECT_EQ(value, 0u);
    EXPECT_FALSE(ReadRegDword(HKEY_LOCAL_MACHINE, u"SOFTWARE\\None", u"Probe", value));
}

// The typed reader takes only a REG_DWORD: four bytes of another type are refused, where the
// plain reader takes them.
TEST_F(RegistryReaders, TypedDwordsComeOnlyFromDwordValues)
{
    const DWORD five = 5;
    Set(u"Dword", REG_DWORD, &five, 4);
    Set(u"Bytes", REG_BINARY, &five, 4);
    // The digit and its NUL are also exactly four bytes, 35 00 00 00. The plain reader takes them
    // as the number 0x35, not as 5.
    Set(u"Text", REG_SZ, u"5", 4);
    const unsigned long long wide = 5;
    Set(u"Wide", 11 /* REG_QWORD */, &wide, 8);
    // Each row gives the expected answer of both readers for one value: plain depends on the size
    // being four bytes, typed on the type as well. The last row has a key that does not exist.
    struct Case {
        const char16_t* key;
        const char16_t* value;
        bool plain, typed;
    } cases[] = {
        {kKey, u"Dword", true, true},      {kKey, u"Bytes", true, false}, {kKey, u"Text", true, false},
        {kKey, u"Wide", false, false},     {kKey, u"Missing", false, false},
        {u"SOFTWARE\\None", u"Dword", false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.value, c.value + std::char_traits<char16_t>::length(c.value)));
        DWORD value = 7;
        EXPECT_EQ(ReadRegDword(HKEY_LOCAL_MACHINE, c.key, c.value, value), c.plain);
        EXPECT_EQ(value, c.plain ? (std::u16string_view(c.value) == u"Text" ? DWORD(0x35) : 5u) : 0u);
        // Set back to 7 so that the second reader has to write its own result; otherwise it could
        // profit from what the first one left behind.
        value = 7;
        EXPECT_EQ(ReadRegTypedDword(HKEY_LOCAL_MACHINE, c.key, c.value, value), c.typed);
        EXPECT_EQ(value, c.typed ? 5u : 0u);
    }
}

} // namespace

TEST_F(RegStore, QuerySizeProtocolAndType)
{
    HKEY key = Create(HKEY_CURRENT_USER, u"Software\\Vellix");
    ASSERT_EQ(SetString(key, u"Name", u"abc"), ERROR_SUCCESS);

    DWORD type = 0;
    DWORD size = 0;
    ASSERT_EQ(RegQueryValueExW(key, u"Name", nullptr, &type, nullptr, &size), ERROR_SUCCESS);
    EXPECT_EQ(type, REG_SZ);
    EXPECT_EQ(size, 8u); // three characters and the NUL, in bytes

    BYTE small[4] = {0x11, 0x22, 0x33, 0x44};
    // The size is the room in the buffer on the way in and the size of the whole value on the way
    // out. With four bytes offered for eight, the call fails but still reports 8 and the type, so
    // a caller can allocate and ask again.
    size = sizeof small;
    type = 0;
    EXPECT_EQ(RegQueryValueExW(key, u"Name", nullptr, &type, small, &size), ERROR_MORE_DATA);
    EXPECT_EQ(size, 8u);
    EXPECT_EQ(type, REG_SZ);

    BYTE exact[8];
    size = sizeof exact;
    ASSERT_EQ(RegQueryValueExW(key, u"Name", nullptr, nullptr, exact, &size), ERROR_SUCCESS);
    EXPECT_EQ(size, 8u);
    EXPECT_EQ(std::vector<BYTE>(exact, exact + 8), Bytes(u"abc"));

    // The type alone, and a buffer without a size.
    type = 0;
    EXPECT_EQ(RegQueryValueExW(key, u"name", nullptr, &type, nullptr, nullptr), ERROR_SUCCESS);
    EXPECT_EQ(type, REG_SZ);
    EXPECT_EQ(RegQueryValueExW(key, u"Name", nullptr, nullptr, exact, nullptr), ERROR_INVALID_PARAMETER);
    EXPECT_EQ(RegQueryValueExW(key, u"Missing", nullptr, &type, nullptr, &size), ERROR_FILE_NOT_FOUND);
    RegCloseKey(key);
}

TEST_F(RegStore, EveryTypeRoundTripsThroughTheFile)
{
    const DWORD dword = 0x0000000A;
    const ULONGLONG qword = 0x0123456789ABCDEFull;
    // The length is given because the text contains NULs and would otherwise end after "one". Its
    // eight characters and the NUL added by Bytes make 18 bytes, ending in the double NUL that
    // closes a REG_MULTI_SZ list.
    const std::vector<BYTE> multi = Bytes(std::u16string(u"one\0two\0", 8));
    // Several rows hold data that does not suit its type: a string without NUL, one of three
    // bytes, a surrogate without its partner, a DWORD of two bytes. They have to come back byte
    // for byte, neither repaired nor padded.
    struct Case {
        const char16_t* name;
        DWORD type;
        std::vector<BYTE> data;
    } cases[] = {
        {u"Text", REG_SZ, Bytes(u"Hello, wörld")},
        {u"Empty", REG_SZ, Bytes(u"")},
        {u"NoNul", REG_SZ, Bytes(u"abc", false)},
        {u"Odd", REG_SZ, {'a', 0, 'b'}},
        {u"Escapes", REG_SZ, Bytes(std::u16string(u"a\\b\"c\nd\re\0f", 11))},
        {u"LoneSurrogate", REG_SZ, Bytes(std::u16string(1, char16_t(0xD800)))},
        {u"Expand", REG_EXPAND_SZ, Bytes(u"%HOME%\\x")},
        {u"Multi", REG_MULTI_SZ, multi},
        {u"Dword", REG_DWORD, std::vector<BYTE>(reinterpret_cast<const BYTE*>(&dword),
                                                reinterpret_cast<const BYTE*>(&dword) + 4)},
        {u"ShortDword", REG_DWORD, {1, 2}},
        {u"Qword", REG_QWORD, std::vector<BYTE>(reinterpret_cast<const BYTE*>(&qword),
                                                reinterpret_cast<const BYTE*>(&qword) + 8)},
        {u"Binary", REG_BINARY, {0x00, 0xFF, 0x10, 0xAB}},
        {u"EmptyBinary", REG_BINARY, {}},
        {u"None", REG_NONE, {}},
        {u"", REG_SZ, Bytes(u"default")},
        {u"Name \"quoted\" \\ \u00e9", REG_DWORD, {4, 3, 2, 1}},
    };
    HKEY key = Create(HKEY_CURRENT_USER, u"Types");
    for (const auto& c : cases)
        ASSERT_EQ(RegSetValueExW(key, c.name, 0, c.type, c.data.data(), DWORD(c.data.size())), ERROR_SUCCESS);
    // Done once, after all values are stored, so that the loop below tests the written text and
    // its parser and not the values kept in memory.
    Rewrite(hkcu + "/Types/.values");
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(vx::NativePath(c.name)));
        // REG_NONE is 0, so a start value of 0 would hide a query that never sets the type.
        DWORD type = 99;
        std::vector<BYTE> data;
        ASSERT_TRUE(Query(key, c.name, type, data));
        EXPECT_EQ(type, c.type);
        EXPECT_EQ(data, c.data);
    }
    RegCloseKey(key);
}

TEST_F(RegStore, ValuesFileFormat)
{
    HKEY key = Create(HKEY_CURRENT_USER, u"Format");
    const DWORD ten = 10;
    // One more than 32 bits can hold, so that the sixteen-digit qword form below shows both
    // halves.
    const ULONGLONG big = 0x100000000ull;
    const BYTE bin[] = {0x01, 0xAB, 0x00};
    const std::vector<BYTE> expand = Bytes(u"%A%");
    const std::vector<BYTE> multi = Bytes(std::u16string(u"x\0", 2));
    ASSERT_EQ(SetString(key, nullptr, u"def"), ERROR_SUCCESS);
    ASSERT_EQ(SetString(key, u"Path", u"C:\\Tmp \"new\"\nline\u0151"), ERROR_SUCCESS);
    ASSERT_EQ(RegSetValueExW(key, u"Count", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&ten), 4), ERROR_SUCCESS);
    ASSERT_EQ(RegSetValueExW(key, u"Big", 0, REG_QWORD, reinterpret_cast<const BYTE*>(&big), 8), ERROR_SUCCESS);
    ASSERT_EQ(RegSetValueExW(key, u"Bin", 0, REG_BINARY, bin, 3), ERROR_SUCCESS);
    ASSERT_EQ(RegSetValueExW(key, u"Exp", 0, REG_EXPAND_SZ, expand.data(), DWORD(expand.size())), ERROR_SUCCESS);
    ASSERT_EQ(RegSetValueExW(key, u"Multi", 0, REG_MULTI_SZ, multi.data(), DWORD(multi.size())), ERROR_SUCCESS);
    // Four bytes are the two letters without a NUL. The quoted form stands for text that ends in
    // one, as "def" does, so this value is written as hex(1) to keep the difference.
    ASSERT_EQ(RegSetValueExW(key, u"Raw", 0, REG_SZ, reinterpret_cast<const BYTE*>(u"ab"), 4), ERROR_SUCCESS);
    // A type number without a name of its own is kept in hexadecimal within the parentheses, and
    // no data gives an empty list after the colon.
    ASSERT_EQ(RegSetValueExW(key, u"Odd", 0, 0x12345, nullptr, 0), ERROR_SUCCESS);
    // The lines stand in the order of the calls above. Plain hex means REG_BINARY, other types
    // carry their number, and strings are in UTF-8: U+0151 becomes C5 91. Any change to this text
    // also affects files already written in the old form.
    EXPECT_EQ(ReadAll(hkcu + "/Format/.values"),
              "Vellix Registry 1\n"
              "@=\"def\"\n"
              "\"Path\"=\"C:\\\\Tmp \\\"new\\\"\\nline\xC5\x91\"\n"
              "\"Count\"=dword:0000000a\n"
              "\"Big\"=qword:0000000100000000\n"
              "\"Bin\"=hex:01,ab,00\n"
              "\"Exp\"=hex(2):25,00,41,00,25,00,00,00\n"
              "\"Multi\"=hex(7):78,00,00,00,00,00\n"
              "\"Raw\"=hex(1):61,00,62,00\n"
              "\"Odd\"=hex(12345):\n");
    RegCloseKey(key);
}

TEST_F(RegStore, KeysIgnoreCaseAndKeepTheirFirstSpelling)
{
    DWORD disposition = 0;
    HKEY first = Create(HKEY_CURRENT_USER, u"Software\\Vellix\\\u00c1rv\u00edz", KEY_ALL_ACCESS, &disposition);
    EXPECT_EQ(disposition, REG_CREATED_NEW_KEY);
    ASSERT_EQ(SetDword(first, u"Width", 5), ERROR_SUCCESS);

    // Differs from the first path in its accented letters too, so comparing only A to Z without
    // case would create a second key here.
    HKEY second = Create(HKEY_CURRENT_USER, u"SOFTWARE\\vellix\\\u00e1RV\u00cdZ", KEY_ALL_ACCESS, &disposition);
    EXPECT_EQ(disposition, REG_OPENED_EXISTING_KEY);
    ASSERT_EQ(SetDword(second, u"WIDTH", 7), ERROR_SUCCESS);

    HKEY opened = nullptr;
    // A single backslash at the end of a path is accepted, unlike an empty part at the front or in
    // the middle.
    ASSERT_EQ(RegOpenKeyExW(HKEY_CURRENT_USER, u"software\\VELLIX\\\u00e1rv\u00edz\\", 0, KEY_READ, &opened),
              ERROR_SUCCESS);
    // Overwriting through "WIDTH" changed the data to 7 but kept the first spelling of the name.
    EXPECT_EQ(ValueNames(opened), std::vector<std::u16string>{u"Width"});
    DWORD type;
    std::vector<BYTE> data;
    ASSERT_TRUE(Query(opened, u"wIdTh", type, data));
    EXPECT_EQ(data, (std::vector<BYTE>{7, 0, 0, 0}));

    HKEY software = nullptr;
    ASSERT_EQ(RegOpenKeyExW(HKEY_CURRENT_USER, u"software", 0, KEY_READ, &software), ERROR_SUCCESS);
    EXPECT_EQ(SubKeyNames(software), std::vector<std::u16string>{u"Vellix"});
    EXPECT_EQ(SubKeyNames(HKEY_CURRENT_USER), std::vector<std::u16string>{u"Software"});
    struct stat st;
    // The bytes C3 81 and C3 AD are the UTF-8 forms of the capital and the small letter in the
    // first spelling, so the folder on disk carries that spelling as well.
    EXPECT_EQ(stat((hkcu + "/Software/Vellix/\xC3\x81rv\xC3\xADz").c_str(), &st), 0);

    HKEY missing = nullptr;
    EXPECT_EQ(RegOpenKeyExW(HKEY_CURRENT_USER, u"Software\\Other", 0, KEY_READ, &missing), ERROR_FILE_NOT_FOUND);
    EXPECT_EQ(missing, nullptr);
    for (HKEY k : {first, second, opened, software})
        RegCloseKey(k);
}

TEST_F(RegStore, NamesThatCannotStandInAFolder)
{
    // Each name is trouble for a folder in its own way: a separator, the escape character itself,
    // a leading dot, the parent folder. The last one is harmless and has to stay as it is.
    const std::u16string names[] = {u"a/b", u"100%", u".hidden", u"..", u"x.y"};
    for (const auto& n : names)
        RegCloseKey(Create(HKEY_CURRENT_USER, n.c_str()));
    EXPECT_EQ(SubKeyNames(HKEY_CURRENT_USER), (std::vector<std::u16string>{u"..", u".hidden", u"100%", u"a/b", u"x.y"}));
    struct stat st;
    // A slash becomes %2F, a percent sign %25 and a leading dot %2E; later dots stay, so ".."
    // turns into "%2E.". Escaping the percent sign keeps the way back unambiguous, and escaping
    // the leading dot keeps keys apart from .values and .lock.
    for (const char* folder : {"a%2Fb", "100%25", "%2Ehidden", "%2E.", "x.y"})
        EXPECT_EQ(stat((hkcu + "/" + folder).c_str(), &st), 0) << folder;
    // A value of the root key still has its own file beside them.
    ASSERT_EQ(SetDword(HKEY_CURRENT_USER, u"v", 1), ERROR_SUCCESS);
    EXPECT_EQ(SubKeyNames(HKEY_CURRENT_USER).size(), 5u);

    HKEY key = nullptr;
    // An empty part in a path is an error and is not skipped. The third call checks the length
    // limit: 256 characters are one too many for the 255 that fit beside a NUL in the enumeration
    // buffers above.
    EXPECT_EQ(RegOpenKeyExW(HKEY_CURRENT_USER, u"a\\\\b", 0, KEY_READ, &key), ERROR_INVALID_PARAMETER);
    EXPECT_EQ(RegOpenKeyExW(HKEY_CURRENT_USER, u"\\a", 0, KEY_READ, &key), ERROR_INVALID_PARAMETER);
    EXPECT_EQ(RegOpenKeyExW(HKEY_CURRENT_USER, std::u16string(256, u'k').c_str(), 0, KEY_READ, &key),
              ERROR_INVALID_PARAMETER);
}

TEST_F(RegStore, EnumerationOrder)
{
    HKEY key = Create(HKEY_CURRENT_USER, u"Order");
    for (const char16_t* n : {u"b", u"a", u"c"})
        ASSERT_EQ(SetDword(key, n, 1), ERROR_SUCCESS);
    ASSERT_EQ(SetDword(key, u"A", 2), ERROR_SUCCESS); // an overwrite keeps its place
    EXPECT_EQ(ValueNames(key), (std::vector<std::u16string>{u"b", u"a", u"c"}));
    // Deleting gives up the place, so the same name stored again goes to the end. Compare the
    // overwrite above, which left the order alone.
    ASSERT_EQ(RegDeleteValueW(key, u"a"), ERROR_SUCCESS);
    ASSERT_EQ(SetDword(key, u"a", 3), ERROR_SUCCESS);
    EXPECT_EQ(ValueNames(key), (std::vector<std::u16string>{u"b", u"c", u"a"}));
    EXPECT_EQ(RegDeleteValueW(key, u"zzz"), ERROR_FILE_NOT_FOUND);

    // A name buffer without room for the NUL; the data follows the size protocol.
    WCHAR name[8];
    // Room for one character would hold the name "b" but not its NUL, and the call counts both.
    DWORD len = 1;
    EXPECT_EQ(RegEnumValueW(key, 0, name, &len, nullptr, nullptr, nullptr, nullptr), ERROR_MORE_DATA);
    len = 2;
    DWORD type = 0, size = 0;
    ASSERT_EQ(RegEnumValueW(key, 2, name, &len, nullptr, &type, nullptr, &size), ERROR_SUCCESS);
    EXPECT_EQ(len, 1u);
    EXPECT_EQ(name[0], u'a');
    EXPECT_EQ(type, REG_DWORD);
    EXPECT_EQ(size, 4u);
    BYTE one[1];
    // The name fits this time and only the data is too long, which gives the same error but also
    // reports the four bytes needed.
    size = 1;
    len = 2;
    EXPECT_EQ(RegEnumValueW(key, 2, name, &len, nullptr, &type, one, &size), ERROR_MORE_DATA);
    EXPECT_EQ(size, 4u);

    // Created out of order on purpose. The underscore is 0x5F, after 'Z' (0x5A) but before 'a'
    // (0x61), so a comparison in lower case would put "_under" first.
    for (const char16_t* n : {u"gamma", u"Beta", u"alpha", u"_under", u"Zeta"})
        RegCloseKey(Create(key, n));
    // Name order ignoring case, the upper-case way ('_' after the letters).
    EXPECT_EQ(SubKeyNames(key), (std::vector<std::u16string>{u"alpha", u"Beta", u"gamma", u"Zeta", u"_under"}));
    // "alpha" has five letters and needs six places with its NUL.
    len = 5;
    EXPECT_EQ(RegEnumKeyExW(key, 0, name, &len, nullptr, nullptr, nullptr, nullptr), ERROR_MORE_DATA);

    DWORD subKeys = 0, maxSub = 0, values = 0, maxName = 0, maxData = 0;
    // Lengths of names are counted in characters without the NUL, so the longest sub key,
    // "_under", gives 6. The longest data is counted in bytes.
    ASSERT_EQ(RegQueryInfoKeyW(key, nullptr, nullptr, nullptr, &subKeys, &maxSub, nullptr, &values, &maxName,
                               &maxData, nullptr, nullptr),
              ERROR_SUCCESS);
    EXPECT_EQ(subKeys, 5u);
    EXPECT_EQ(maxSub, 6u);
    EXPECT_EQ(values, 3u);
    EXPECT_EQ(maxName, 1u);
    EXPECT_EQ(maxData, 4u);
    RegCloseKey(key);
}

TEST_F(RegStore, DeletingKeys)
{
    HKEY top = Create(HKEY_CURRENT_USER, u"Top");
    HKEY child = Create(top, u"Child\\Grandchild");
    ASSERT_EQ(SetDword(child, u"v", 1), ERROR_SUCCESS);
    ASSERT_EQ(SetDword(top, u"keep", 1), ERROR_SUCCESS);

    // A key that still has sub keys is not deleted by this call; RegDeleteTreeW is the one that
    // takes the whole branch. Deleting by a path of two parts removes only the last one, so Child
    // is still there afterwards.
    EXPECT_EQ(RegDeleteKeyW(top, u"child"), ERROR_ACCESS_DENIED);
    EXPECT_EQ(RegDeleteKeyW(top, u"Child\\Grandchild"), ERROR_SUCCESS);
    EXPECT_EQ(RegDeleteKeyW(top, u"Child\\Grandchild"), ERROR_FILE_NOT_FOUND);
    EXPECT_EQ(RegDeleteKeyW(top, nullptr), ERROR_INVALID_PARAMETER);

    // A handle to a deleted key stays dead, even when a key of that name comes back.
    DWORD type;
    std::vector<BYTE> data;
    EXPECT_EQ(RegQueryValueExW(child, u"v", nullptr, &type, nullptr, nullptr), ERROR_KEY_DELETED);
    EXPECT_EQ(SetDword(child, u"v", 2), ERROR_KEY_DELETED);
    // The new key has the same path as the deleted one, so a handle that remembered nothing but
    // its path would come back to life here and write into a key it was never opened on.
    RegCloseKey(Create(top, u"Child\\Grandchild"));
    EXPECT_EQ(SetDword(child, u"v", 2), ERROR_KEY_DELETED);
    // A dead handle still has to be closed, and closing it succeeds.
    EXPECT_EQ(RegCloseKey(child), ERROR_SUCCESS);

    HKEY deep = Create(top, u"Child\\Grandchild\\Deeper");
    ASSERT_EQ(SetDword(deep, u"x", 1), ERROR_SUCCESS);
    EXPECT_EQ(RegDeleteTreeW(top, u"CHILD"), ERROR_SUCCESS);
    EXPECT_TRUE(SubKeyNames(top).empty());
    EXPECT_EQ(RegDeleteTreeW(top, u"Child"), ERROR_FILE_NOT_FOUND);
    // Deleting a branch also kills the handles to keys further down in it, not just those to the
    // key that was named.
    EXPECT_EQ(SetDword(deep, u"x", 1), ERROR_KEY_DELETED);
    RegCloseKey(deep);
    EXPECT_TRUE(Query(top, u"keep", type, data));

    // A null sub key empties the key and keeps it.
    RegCloseKey(Create(top, u"A\\B"));
    ASSERT_EQ(RegDeleteTreeW(top, nullptr), ERROR_SUCCESS);
    EXPECT_TRUE(SubKeyNames(top).empty());
    EXPECT_TRUE(ValueNames(top).empty());
    EXPECT_EQ(SetDword(top, u"again", 1), ERROR_SUCCESS);
    RegCloseKey(top);

    // Emptying the whole hive leaves the writers' lock in place.
    ASSERT_EQ(RegDeleteTreeW(HKEY_CURRENT_USER, nullptr), ERROR_SUCCESS);
    EXPECT_TRUE(SubKeyNames(HKEY_CURRENT_USER).empty());
    struct stat st;
    EXPECT_EQ(stat((hkcu + "/.lock").c_str(), &st), 0);
}

TEST_F(RegStore, KeyDeletedByAnotherProcess)
{
    HKEY key = Create(HKEY_CURRENT_USER, u"Gone");
    ASSERT_EQ(SetDword(key, u"v", 1), ERROR_SUCCESS);
    const pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        // The child deletes the key and makes it again under the same name. When the parent looks,
        // the path exists, and the store has to notice that it is a different key from the one its
        // handle was opened on.
        const bool ok = RegDeleteTreeW(HKEY_CURRENT_USER, u"Gone") == ERROR_SUCCESS;
        HKEY again = nullptr;
        const bool made = RegCreateKeyExW(HKEY_CURRENT_USER, u"Gone", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &again,
                                          nullptr) == ERROR_SUCCESS;
        // _exit ends the child on the spot. Returning from the test instead would run TearDown in
        // the child and remove the directory the parent is still using.
        _exit(ok && made ? 0 : 1);
    }
    ASSERT_EQ(WaitChild(pid), 0);
    EXPECT_EQ(RegQueryValueExW(key, u"v", nullptr, nullptr, nullptr, nullptr), ERROR_KEY_DELETED);
    EXPECT_EQ(SetDword(key, u"v", 2), ERROR_KEY_DELETED);
    RegCloseKey(key);
}

TEST_F(RegStore, AccessOfHandles)
{
    RegCloseKey(Create(HKEY_CURRENT_USER, u"Acc"));
    HKEY reader = nullptr;
    ASSERT_EQ(RegOpenKeyExW(HKEY_CURRENT_USER, u"Acc", 0, KEY_READ, &reader), ERROR_SUCCESS);
    EXPECT_EQ(SetDword(reader, u"v", 1), ERROR_ACCESS_DENIED);
    // No value "v" exists yet, so the answer shows that the access of the handle is checked before
    // the value is looked up.
    EXPECT_EQ(RegDeleteValueW(reader, u"v"), ERROR_ACCESS_DENIED);
    HKEY sub = nullptr;
    // The access of the parent handle decides, even though only KEY_READ is requested for the new
    // key.
    EXPECT_EQ(RegCreateKeyExW(reader, u"Sub", 0, nullptr, 0, KEY_READ, nullptr, &sub, nullptr), ERROR_ACCESS_DENIED);
    EXPECT_EQ(RegDeleteTreeW(reader, nullptr), ERROR_ACCESS_DENIED);

    HKEY writer = nullptr;
    ASSERT_EQ(RegOpenKeyExW(HKEY_CURRENT_USER, u"Acc", 0, KEY_WRITE, &writer), ERROR_SUCCESS);
    ASSERT_EQ(SetDword(writer, u"v", 1), ERROR_SUCCESS);
    // Writing does not include reading: a KEY_WRITE handle cannot query the value it has just
    // stored.
    EXPECT_EQ(RegQueryValueExW(writer, u"v", nullptr, nullptr, nullptr, nullptr), ERROR_ACCESS_DENIED);
    EXPECT_EQ(RegQueryValueExW(reader, u"v", nullptr, nullptr, nullptr, nullptr), ERROR_SUCCESS);
    RegCloseKey(reader);
    RegCloseKey(writer);

    EXPECT_EQ(RegCloseKey(writer), ERROR_INVALID_HANDLE);
    EXPECT_EQ(RegQueryValueExW(nullptr, u"v", nullptr, nullptr, nullptr, nullptr), ERROR_INVALID_HANDLE);
    // Closing a predefined key succeeds, so callers need not tell it from an opened one.
    EXPECT_EQ(RegCloseKey(HKEY_CURRENT_USER), ERROR_SUCCESS);
}

TEST_F(RegStore, MachineHiveIsReadOnlyForOthersThanRoot)
{
    // Opened with full access while the process still counts as root. It stays open across the
    // switch below.
    HKEY setup = Create(HKEY_LOCAL_MACHINE, u"Software\\Vellix");
    ASSERT_EQ(SetDword(setup, u"Installed", 1), ERROR_SUCCESS);

    vx::SetRegistryActAsNonRoot(true);
    HKEY key = nullptr;
    EXPECT_EQ(RegOpenKeyExW(HKEY_LOCAL_MACHINE, u"Software\\Vellix", 0, KEY_WRITE, &key), ERROR_ACCESS_DENIED);
    // Asking for KEY_READ does not help here, because the key is missing and creating it would be
    // a write.
    EXPECT_EQ(RegCreateKeyExW(HKEY_LOCAL_MACHINE, u"Software\\New", 0, nullptr, 0, KEY_READ, nullptr, &key, nullptr),
              ERROR_ACCESS_DENIED);
    EXPECT_EQ(SetDword(HKEY_LOCAL_MACHINE, u"v", 1), ERROR_ACCESS_DENIED);
    // The handle was opened for writing before the switch and is refused all the same, so the
    // right to write the machine hive is checked at each write and not only on opening.
    EXPECT_EQ(SetDword(setup, u"Installed", 2), ERROR_ACCESS_DENIED);
    EXPECT_EQ(RegDeleteTreeW(HKEY_LOCAL_MACHINE, u"Software"), ERROR_ACCESS_DENIED);

    // Reading goes on as before; an existing key opens for reading through the create call too.
    DWORD disposition = 0;
    ASSERT_EQ(RegCreateKeyExW(HKEY_LOCAL_MACHINE, u"software\\vellix", 0, nullptr, 0, KEY_READ, nullptr, &key,
                              &disposition),
              ERROR_SUCCESS);
    EXPECT_EQ(disposition, REG_OPENED_EXISTING_KEY);
    DWORD type;
    std::vector<BYTE> data;
    ASSERT_TRUE(Query(key, u"Installed", type, data));
    EXPECT_EQ(data, (std::vector<BYTE>{1, 0, 0, 0}));
    RegCloseKey(key);
    RegCloseKey(setup);
    struct stat st;
    EXPECT_NE(stat((hklm + "/Software/New").c_str(), &st), 0);

    // The machine hive is readable by everyone; the user's is private.
    ASSERT_EQ(stat((hklm + "/Software/Vellix").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0755u);
    ASSERT_EQ(stat((hklm + "/Software/Vellix/.values").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0644u);
}

// The text driver comes installed with its delimiter: the machine hive holds "Format" without
// any file, and a stored value takes its place.
TEST_F(RegStore, TheTextDriversFormatIsThereWithoutAFile)
{
    const char16_t* const kText = u"SOFTWARE\\Microsoft\\Jet\\4.0\\Engines\\Text";
    // Returns the data of "Format", or an empty vector if the value is missing or is not a REG_SZ.
    // A wrong type thus fails the comparisons below just as a missing value does.
    auto format = [](HKEY key) {
        DWORD type = 0;
        std::vector<BYTE> data;
        return Query(key, u"Format", type, data) && type == REG_SZ ? data : std::vector<BYTE>();
    };
    for (bool asRoot : {false, true}) {
        SCOPED_TRACE(asRoot ? "a writable machine hive" : "a read-only machine hive");
        vx::SetRegistryActAsNonRoot(!asRoot);
        HKEY key = nullptr;
        ASSERT_EQ(RegOpenKeyExW(HKEY_LOCAL_MACHINE, u"software\\microsoft\\jet\\4.0\\engines\\text", 0, KEY_READ, &key),
                  ERROR_SUCCESS);
        EXPECT_EQ(format(key), Bytes(u"CSVDelimited"));
        EXPECT_EQ(ValueNames(key), std::vector<std::u16string>{u"Format"});
        // Nothing is written through it, and nothing was stored.
        EXPECT_NE(SetString(key, u"Format", u"TabDelimited"), ERROR_SUCCESS);
        RegCloseKey(key);
        struct stat st;
        // Even the topmost folder is missing, which proves that the key is answered from memory
        // and that opening it creates nothing on disk.
        EXPECT_NE(stat((hklm + "/SOFTWARE").c_str(), &st), 0);
        // The keys above it are there too, and it opens below them.
        HKEY jet = nullptr;
        // Goes in two steps, through a key that exists only as a parent of the built-in one, to
        // show that a relative path works from there as well.
        ASSERT_EQ(RegOpenKeyExW(HKEY_LOCAL_MACHINE, u"SOFTWARE\\Microsoft\\Jet", 0, KEY_READ, &jet), ERROR_SUCCESS);
        ASSERT_EQ(RegOpenKeyExW(jet, u"4.0\\Engines\\Text", 0, KEY_READ, &key), ERROR_SUCCESS);
        EXPECT_EQ(format(key), Bytes(u"CSVDelimited"));
        RegCloseKey(key);
        RegCloseKey(jet);
        // Only that key: another one is still missing, and the user's hive has none.
        EXPECT_EQ(RegOpenKeyExW(HKEY_LOCAL_MACHINE, u"SOFTWARE\\Microsoft\\Jet\\4.0\\Engines\\Excel", 0, KEY_READ, &key),
                  ERROR_FILE_NOT_FOUND);
        EXPECT_EQ(RegOpenKeyExW(HKEY_CURRENT_USER, kText, 0, KEY_READ, &key), ERROR_FILE_NOT_FOUND);
    }
    vx::SetRegistryActAsNonRoot(false);
    // The create call of a reader opens it as well.
    vx::SetRegistryActAsNonRoot(true);
    HKEY key = nullptr;
    DWORD disposition = 0;
    ASSERT_EQ(RegCreateKeyExW(HKEY_LOCAL_MACHINE, kText, 0, nullptr, 0, KEY_READ, nullptr, &key, &disposition),
              ERROR_SUCCESS);
    EXPECT_EQ(disposition, REG_OPENED_EXISTING_KEY);
    EXPECT_EQ(format(key), Bytes(u"CSVDelimited"));
    RegCloseKey(key);
    vx::SetRegistryActAsNonRoot(false);
    // An administrator's setting wins; the other values of the key stay beside the built-in one.
    key = Create(HKEY_LOCAL_MACHINE, kText);
    ASSERT_EQ(SetDword(key, u"MaxScanRows", 8), ERROR_SUCCESS);
    EXPECT_EQ(format(key), Bytes(u"CSVDelimited"));
    // Stored values come first and the built-in one after them. It is supplied on reading only, so
    // the write of MaxScanRows must not have put it into the file.
    EXPECT_EQ(ValueNames(key), (std::vector<std::u16string>{u"MaxScanRows", u"Format"}));
    EXPECT_EQ(ReadAll(hklm + "/SOFTWARE/Microsoft/Jet/4.0/Engines/Text/.values").find("Format"), std::string::npos);
    ASSERT_EQ(SetString(key, u"Format", u"Delimited(;)"), ERROR_SUCCESS);
    EXPECT_EQ(format(key), Bytes(u"Delimited(;)"));
    // Deletes the stored setting only, after which the built-in text shows through again. "Format"
    // can thus be replaced but not removed.
    ASSERT_EQ(RegDeleteValueW(key, u"Format"), ERROR_SUCCESS);
    EXPECT_EQ(format(key), Bytes(u"CSVDelimited"));
    RegCloseKey(key);
}

TEST_F(RegStore, UserHiveIsPrivate)
{
    HKEY key = Create(HKEY_CURRENT_USER, u"Software\\Private");
    ASSERT_EQ(SetDword(key, u"v", 1), ERROR_SUCCESS);
    RegCloseKey(key);
    struct stat st;
    // Checks each level, as the folders in between are made by the same create call and have to be
    // closed to others too.
    for (const std::string& folder : {hkcu, hkcu + "/Software", hkcu + "/Software/Private"}) {
        ASSERT_EQ(stat(folder.c_str(), &st), 0);
        EXPECT_EQ(st.st_mode & 0777, 0700u) << folder;
    }
    for (const std::string& file : {hkcu + "/Software/Private/.values", hkcu + "/.lock"}) {
        ASSERT_EQ(stat(file.c_str(), &st), 0);
        EXPECT_EQ(st.st_mode & 0777, 0600u) << file;
    }
}

TEST_F(RegStore, ClassesRootIsInTheUserHive)
{
    HKEY key = Create(HKEY_CLASSES_ROOT, u".lbx");
    ASSERT_EQ(SetString(key, nullptr, u"Vellix.Label"), ERROR_SUCCESS);
    RegCloseKey(key);
    // Opens through the user hive, and in other letter case, what was created through
    // HKEY_CLASSES_ROOT: the latter stands for Software\Classes there.
    ASSERT_EQ(RegOpenKeyExW(HKEY_CURRENT_USER, u"Software\\Classes\\.LBX", 0, KEY_READ, &key), ERROR_SUCCESS);
    DWORD type;
    std::vector<BYTE> data;
    ASSERT_TRUE(Query(key, nullptr, type, data));
    EXPECT_EQ(data, Bytes(u"Vellix.Label"));
    RegCloseKey(key);
}

TEST_F(RegStore, RootsFromTheEnvironment)
{
    // SetUp has set explicit roots. They have to go first so that the variables below decide where
    // the hives are.
    vx::ResetRegistryRoots();
    const std::string envRoot = dir + "/env";
    setenv("VX_REGISTRY_HKCU", envRoot.c_str(), 1);
    setenv("VX_REGISTRY_HKLM", (dir + "/envlm").c_str(), 1);
    const LONG rcUser = SetDword(HKEY_CURRENT_USER, u"v", 1);
    const LONG rcMachine = SetDword(HKEY_LOCAL_MACHINE, u"v", 1); // an overridden machine root is writable
    // The results are kept and the variables removed before anything is checked, so that a failure
    // cannot leave them set for later tests.
    unsetenv("VX_REGISTRY_HKCU");
    unsetenv("VX_REGISTRY_HKLM");
    EXPECT_EQ(rcUser, ERROR_SUCCESS);
    EXPECT_EQ(rcMachine, ERROR_SUCCESS);
    EXPECT_NE(ReadAll(envRoot + "/.values").find("\"v\"=dword:00000001"), std::string::npos);
    EXPECT_NE(ReadAll(dir + "/envlm/.values").find("\"v\"=dword:00000001"), std::string::npos);
}

TEST_F(RegStore, InterruptedWriterLeavesTheValuesIntact)
{
    HKEY key = Create(HKEY_CURRENT_USER, u"Crash");
    ASSERT_EQ(SetDword(key, u"Good", 42), ERROR_SUCCESS);
    const std::string values = hkcu + "/Crash/.values";
    const pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        // Half a file in the temporary, then the process dies before the rename.
        vx::AtomicFile file;
        // The text stops in the middle of a number. Since _exit runs no destructors, the object
        // gets no chance to clean up, just as in a real crash.
        const bool ok = file.Open(values) && file.Write("Vellix Registry 1\n\"Good\"=dword:000");
        _exit(ok ? 0 : 1);
    }
    ASSERT_EQ(WaitChild(pid), 0);
    int entries = 0;
    if (DIR* d = opendir((hkcu + "/Crash").c_str())) {
        // Counts the temporaries by the nine characters their names begin with. If the folder
        // cannot be opened the count stays 0 and the assertion below fails, so the test cannot
        // pass without the leftover it is about.
        while (const dirent* e = readdir(d))
            entries += std::strncmp(e->d_name, "..values.", 9) == 0;
        closedir(d);
    }
    ASSERT_EQ(entries, 1); // the stray temporary is there

    Rewrite(values);
    DWORD type;
    std::vector<BYTE> data;
    ASSERT_TRUE(Query(key, u"Good", type, data));
    EXPECT_EQ(data, (std::vector<BYTE>{42, 0, 0, 0}));
    // The leftover lies among the sub key folders but must not be listed as a key, and the write
    // that follows has to succeed in spite of it.
    EXPECT_TRUE(SubKeyNames(key).empty());
    EXPECT_EQ(ValueNames(key), std::vector<std::u16string>{u"Good"});
    EXPECT_EQ(SetDword(key, u"Next", 1), ERROR_SUCCESS);
    EXPECT_EQ(ValueNames(key), (std::vector<std::u16string>{u"Good", u"Next"}));
    RegCloseKey(key);
}

TEST_F(RegStore, HandEditedFileKeepsItsGoodValues)
{
    HKEY key = Create(HKEY_CURRENT_USER, u"Edited");
    // Written past the registry calls, as an editor would leave it: a byte order mark, CRLF line
    // ends, a comment, spaces around a name, a value continued over two lines, a repeated name and
    // no line end at the last line. Four of the lines cannot be parsed.
    WriteAll(hkcu + "/Edited/.values",
             "\xEF\xBB\xBFVellix Registry 1\r\n"
             "; set by the administrator\r\n"
             "\"Port\"=dword:0000238c\r\n"
             "\"Broken\"=dword:zz\r\n"
             "garbage without quotes\r\n"
             "\"Unterminated=\"x\r\n"
             "\"BadHex\"=hex:01,2,xyz\r\n"
             "  \"Spaced\" = \"C:\\Program Files\\Vellix\"  \r\n"
             "\"Long\"=hex:01,02,\\\r\n"
             "  03,04\r\n"
             "\"Port\"=dword:00000050\r\n"
             "@=\"default\"\r\n"
             "\"Last\"=\"no newline\"");
    DWORD type;
    std::vector<BYTE> data;
    ASSERT_TRUE(Query(key, u"Port", type, data));
    EXPECT_EQ(data, (std::vector<BYTE>{0x50, 0, 0, 0})); // the later line wins
    ASSERT_TRUE(Query(key, u"Spaced", type, data));
    EXPECT_EQ(data, Bytes(u"C:\\Program Files\\Vellix")); // unknown escapes keep their backslash
    ASSERT_TRUE(Query(key, u"Long", type, data));
    EXPECT_EQ(type, REG_BINARY);
    EXPECT_EQ(data, (std::vector<BYTE>{1, 2, 3, 4}));
    ASSERT_TRUE(Query(key, nullptr, type, data));
    ASSERT_TRUE(Query(key, u"Last", type, data));
    EXPECT_EQ(data, Bytes(u"no newline"));
    // Port stands first although its data comes from the later line: a repeated name replaces the
    // data and keeps the place. The four broken lines yield no names.
    EXPECT_EQ(ValueNames(key), (std::vector<std::u16string>{u"Port", u"Spaced", u"Long", u"", u"Last"}));

    // The next write keeps the lines it could not read, where they were.
    ASSERT_EQ(SetDword(key, u"Port", 1), ERROR_SUCCESS);
    // Readable lines come out in the standard form: the mark and the CRs are gone, backslashes are
    // doubled, the continued value is on one line and the second Port line has disappeared.
    // Comments and broken lines keep their text, so a typing error by hand is not lost with the
    // next write.
    EXPECT_EQ(ReadAll(hkcu + "/Edited/.values"),
              "Vellix Registry 1\n"
              "; set by the administrator\n"
              "\"Port\"=dword:00000001\n"
              "\"Broken\"=dword:zz\n"
              "garbage without quotes\n"
              "\"Unterminated=\"x\n"
              "\"BadHex\"=hex:01,2,xyz\n"
              "\"Spaced\"=\"C:\\\\Program Files\\\\Vellix\"\n"
              "\"Long\"=hex:01,02,03,04\n"
              "@=\"default\"\n"
              "\"Last\"=\"no newline\"\n");
    RegCloseKey(key);
}

TEST_F(RegStore, UnreadableValuesFileIsNotOverwritten)
{
    HKEY key = Create(HKEY_CURRENT_USER, u"Huge");
    ASSERT_EQ(SetDword(key, u"v", 1), ERROR_SUCCESS);
    // Past the size a values file may have: refused for reading and for writing alike.
    const std::string values = hkcu + "/Huge/.values";
    // Lengthens the file to 67,108,865 bytes, one more than 64 MiB. The added part reads as zeros,
    // and the good line is still at the front.
    ASSERT_EQ(truncate(values.c_str(), (off_t(64) << 20) + 1), 0);
    EXPECT_EQ(RegQueryValueExW(key, u"v", nullptr, nullptr, nullptr, nullptr), ERROR_CANTREAD);
    // A write puts out the whole file, so it needs the old values first. Going on without them
    // would leave only "w"; hence the error, and the unchanged size below.
    EXPECT_EQ(SetDword(key, u"w", 1), ERROR_CANTREAD);
    struct stat st;
    ASSERT_EQ(stat(values.c_str(), &st), 0);
    EXPECT_EQ(st.st_size, (off_t(64) << 20) + 1);
    RegCloseKey(key);
}

TEST_F(RegStore, TwoProcessesWritingOneKeyLoseNothing)
{
    HKEY key = Create(HKEY_CURRENT_USER, u"Shared");
    EXPECT_TRUE(ValueNames(key).empty()); // this process now remembers an empty key
    pid_t pids[2];
    for (int p = 0; p < 2; ++p) {
        pids[p] = fork();
        ASSERT_GE(pids[p], 0);
        if (pids[p] == 0) {
            // Test assertions made in a child would not reach the parent, so failures are counted
            // and turned into the exit status. Both children write through the handle they
            // inherited.
            int failures = 0;
            for (int i = 0; i < 300; ++i) {
                const std::u16string name = (p == 0 ? u"first" : u"second") + vx::WidePath(std::to_string(i));
                failures += SetDword(key, name.c_str(), DWORD(i)) != ERROR_SUCCESS;
            }
            _exit(failures == 0 ? 0 : 1);
        }
    }
    // Not fatal, so that the second child is waited for even when the first one failed.
    EXPECT_EQ(WaitChild(pids[0]), 0);
    EXPECT_EQ(WaitChild(pids[1]), 0);
    DWORD values = 0;
    ASSERT_EQ(RegQueryInfoKeyW(key, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, &values, nullptr, nullptr,
                               nullptr, nullptr),
              ERROR_SUCCESS);
    // Two times 300. A child that wrote back its own remembered values without taking in the
    // other's would drop some, and the parent has to give up its remembered empty key as well.
    EXPECT_EQ(values, 600u);
    for (int i = 0; i < 300; ++i) {
        for (const char16_t* prefix : {u"first", u"second"}) {
            const std::u16string name = prefix + vx::WidePath(std::to_string(i));
            DWORD type;
            std::vector<BYTE> data;
            ASSERT_TRUE(Query(key, name.c_str(), type, data)) << vx::NativePath(name);
            // Compares the lowest byte only, so numbers above 255 wrap: 299 is 0x12B and is
            // expected as 0x2B.
            EXPECT_EQ(data[0], BYTE(i));
        }
    }
    RegCloseKey(key);
}

TEST_F(RegStore, TwoProcessesCreatingOneKeyInDifferentCase)
{
    RegCloseKey(Create(HKEY_CURRENT_USER, u"Race"));
    pid_t pids[2];
    for (int p = 0; p < 2; ++p) {
        pids[p] = fork();
        ASSERT_GE(pids[p], 0);
        if (pids[p] == 0) {
            int failures = 0;
            for (int i = 0; i < 100; ++i) {
                // Both children go through the same 100 names, one as KEY0, KEY1 and so on, the
                // other as key0, key1. Whoever comes second has to find the key and not make a
                // folder that differs only in case.
                const std::u16string name = (p == 0 ? u"Race\\KEY" : u"Race\\key") + vx::WidePath(std::to_string(i));
                HKEY k = nullptr;
                failures += RegCreateKeyExW(HKEY_CURRENT_USER, name.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr,
                                            &k, nullptr) != ERROR_SUCCESS;
                // The value name tells which child was here. If the create failed, the null handle
                // makes this call fail too, and both are counted.
                failures += SetDword(k, p == 0 ? u"first" : u"second", 1) != ERROR_SUCCESS;
                RegCloseKey(k);
            }
            _exit(failures == 0 ? 0 : 1);
        }
    }
    EXPECT_EQ(WaitChild(pids[0]), 0);
    EXPECT_EQ(WaitChild(pids[1]), 0);
    HKEY race = nullptr;
    ASSERT_EQ(RegOpenKeyExW(HKEY_CURRENT_USER, u"Race", 0, KEY_READ, &race), ERROR_SUCCESS);
    const std::vector<std::u16string> keys = SubKeyNames(race);
    // 200 would mean that the two spellings became separate keys. The two values in each key show
    // that both children reached the same one.
    EXPECT_EQ(keys.size(), 100u);
    for (const auto& k : keys) {
        HKEY sub = nullptr;
        ASSERT_EQ(RegOpenKeyExW(race, k.c_str(), 0, KEY_READ, &sub), ERROR_SUCCESS);
        EXPECT_EQ(ValueNames(sub).size(), 2u) << vx::NativePath(k);
        RegCloseKey(sub);
    }
    RegCloseKey(race);
}
