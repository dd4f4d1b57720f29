/*
 * Checks the archive's byte format and its handling of bad input: values and objects are stored to
 * a memory file, compared with bytes written out by hand, and loaded back. Store and Load run a
 * callback on an archive, LoadCause turns the archive exception of a load into its cause number,
 * and small builders put together expected or damaged streams. The serializable test classes give
 * the object graphs their shapes: leaf, owned chain, shared reference. Their Counted members keep
 * g_alive up to date, and the fixture compares it before and after a test to find objects leaked
 * or deleted twice. The last tests use the memory file without an archive.
 */
#include "vx/base/codepage.h"
#include "vx/base/collections.h"
#include "vx/base/file.h"
#include "vx/object/archive.h"
#include "vx/object/memfile.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

using Bytes = std::vector<BYTE>;

// Objects of the test classes alive right now, to see that failed reads leave none behind.
int g_alive = 0;
// Copies are counted too, because the destructor of a copy subtracts one like any other.
struct Counted {
    Counted() { ++g_alive; }
    Counted(const Counted&) { ++g_alive; }
    ~Counted() { --g_alive; }
};

// The leaf of the test graphs. Its record is two 32-bit integers, and the size sums in the index
// test rely on those eight bytes.
class CArcPoint : public CObject {
    DECLARE_SERIAL(CArcPoint)
public:
    CArcPoint() = default;
    CArcPoint(int x, int y) : m_x(x), m_y(y) {}
    void Serialize(CArchive& ar) override
    {
        if (ar.IsStoring())
            ar << m_x << m_y;
        else
            ar >> m_x >> m_y;
    }
    int m_x = 0;
    int m_y = 0;
    Counted m_counted;
};

// Owns its child.
class CArcNode : public CObject {
    DECLARE_SERIAL(CArcNode)
public:
    ~CArcNode() override { delete m_child; }
    void Serialize(CArchive& ar) override
    {
        // When loading, m_child is assigned only after the child's read returns. If that read
        // throws, the pointer is still null and the half-read node can be deleted.
        if (ar.IsStoring())
            ar << m_child;
        else
            m_child = ar.ReadObject(nullptr);
    }
    CObject* m_child = nullptr;
    Counted m_counted;
};

// Versionable: reads its child first, then asks for its own schema.
class CArcBox : public CObject {
    DECLARE_SERIAL(CArcBox)
public:
    ~CArcBox() override { delete m_child; }
    void Serialize(CArchive& ar) override
    {
        if (ar.IsStoring()) {
            ar << m_child << m_text;
        } else {
            m_child = ar.ReadObject(nullptr);
            m_schemaRead = ar.GetObjectSchema();
            // The schema is handed out once for a record, so this second request is expected to
            // give UINT(-1).
            m_schemaAgain = ar.GetObjectSchema();
            ar >> m_text;
        }
    }
    CObject* m_child = nullptr;
    CStringW m_text;
    UINT m_schemaRead = 0;
    UINT m_schemaAgain = 0;
    Counted m_counted;
};

// Two references it does not own.
class CArcPair : public CObject {
    DECLARE_SERIAL(CArcPair)
public:
    // Both pointers may name the same object, or the pair itself, so the class deletes neither. A
    // test that loads a pair has to delete what it refers to, once for each distinct object.
    void Serialize(CArchive& ar) override
    {
        if (ar.IsStoring()) {
            ar << m_a << m_b;
        } else {
            ar >> m_a >> m_b;
        }
    }
    CObject* m_a = nullptr;
    CObject* m_b = nullptr;
    Counted m_counted;
};

// Has no data and no Serialize of its own, so its record is empty and only its tags reach the
// stream. It also serves as the class that a read did not ask for.
class CArcOther : public CObject {
    DECLARE_SERIAL(CArcOther)
public:
    Counted m_counted;
};

// Can be created at run time but not serialized, so storing one and loading its class tag must
// both end in badClass.
class CArcDynOnly : public CObject {
    DECLARE_DYNCREATE(CArcDynOnly)
};

// The last argument is the schema written into the class tag. The flag on CArcBox lets a stored
// schema other than 3 through and is itself left out of the stream.
IMPLEMENT_SERIAL(CArcPoint, CObject, 1)
IMPLEMENT_SERIAL(CArcNode, CObject, 0)
IMPLEMENT_SERIAL(CArcBox, CObject, VERSIONABLE_SCHEMA | 3)
IMPLEMENT_SERIAL(CArcPair, CObject, 0)
IMPLEMENT_SERIAL(CArcOther, CObject, 0)
IMPLEMENT_DYNCREATE(CArcDynOnly, CObject)

// "FF FE 41" -> bytes.
Bytes Hex(const char* text)
{
    Bytes out;
    for (const char* p = text; *p;) {
        if (*p == ' ') {
            ++p;
            continue;
        }
        unsigned v = 0;
        // Two digits make a byte and p moves on by two, so spaces may stand only between whole
        // bytes and each group needs an even number of digits. "FEFF 01" gives three bytes.
        std::sscanf(p, "%2x", &v);
        out.push_back(BYTE(v));
        p += 2;
    }
    return out;
}

// The left side is taken by value and appended to, so tags and fields chain in one expression
// while named pieces such as bytes stay unchanged.
Bytes operator+(Bytes a, const Bytes& b)
{
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// The terminating NUL is left out, because a class name in a tag is delimited by its length word.
Bytes Ascii(const char* s)
{
    return Bytes(s, s + std::strlen(s));
}

// A new-class tag.
Bytes NewClass(WORD schema, const char* name)
{
    // The tag is FFFF, the schema, the name's length and the name. NewClass(1, "CArcPoint") gives
    // FF FF 01 00 09 00 and nine letters, 15 bytes in all.
    const auto len = WORD(std::strlen(name));
    return Bytes{0xFF, 0xFF, BYTE(schema), BYTE(schema >> 8), BYTE(len), BYTE(len >> 8)} + Ascii(name);
}

// Shifts fix the byte order, so the expected bytes are the same whatever the byte order of the
// machine running the test: 0x1234 gives 34 12.
Bytes Word(WORD w)
{
    return {BYTE(w), BYTE(w >> 8)};
}

// Negative fields come in through a cast, so DWORD(-1) gives four FF bytes.
Bytes Dword(DWORD d)
{
    return {BYTE(d), BYTE(d >> 8), BYTE(d >> 16), BYTE(d >> 24)};
}

// Rewinds first, because storing leaves the position behind the last byte written.
Bytes FileBytes(CMemFile& file)
{
    Bytes out(std::size_t(file.GetLength()));
    file.SeekToBegin();
    if (!out.empty()) {
        EXPECT_EQ(file.Read(out.data(), UINT(out.size())), out.size());
    }
    return out;
}

// The archive holds data in its buffer until it is flushed or closed, so Close must come before
// the file is read. A small bufSize makes longer data cross buffer boundaries.
Bytes Store(const std::function<void(CArchive&)>& write, int bufSize = 4096)
{
    CMemFile file;
    CArchive ar(&file, CArchive::store, bufSize);
    write(ar);
    ar.Close();
    return FileBytes(file);
}

void Load(const Bytes& bytes, const std::function<void(CArchive&)>& read, int bufSize = 4096)
{
    // Attaches the vector's own memory without copying it. With no growth step the file is exactly
    // as long as the vector, and an empty vector gives an empty file even if its data pointer is
    // null.
    CMemFile file(const_cast<BYTE*>(bytes.data()), UINT(bytes.size()));
    CArchive ar(&file, CArchive::load, bufSize);
    read(ar);
}

// The cause of the archive exception that reading raises; -1 when it raises none.
int LoadCause(const Bytes& bytes, const std::function<void(CArchive&)>& read)
{
    // Only archive exceptions are caught. A memory or file exception passes through and fails the
    // test, so it cannot pass for the expected refusal.
    try {
        Load(bytes, read);
    } catch (const CArchiveException& e) {
        return e.m_cause;
    }
    return -1;
}

// GetNext moves pos on before the object is deleted. Each pointer may occur only once in the list,
// as an object listed twice would be deleted twice.
void DeleteAll(CObList& list)
{
    for (POSITION pos = list.GetHeadPosition(); pos;)
        delete list.GetNext(pos);
    list.RemoveAll();
}

// Sets the ANSI code page to 1250, so that string conversions do not depend on the machine, and
// compares the number of live test objects around the test. Locals of the test body are already
// destroyed when TearDown counts.
class ArchiveTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_savedPage = vx::GetAnsiCodePage();
        ASSERT_TRUE(vx::SetAnsiCodePage(1250));
        // The count is compared with this starting value rather than with zero, so objects that
        // outlive an earlier test are not blamed on this one.
        m_aliveBefore = g_alive;
    }
    void TearDown() override
    {
        vx::SetAnsiCodePage(m_savedPage);
        EXPECT_EQ(g_alive, m_aliveBefore) << "test objects leaked or were freed twice";
    }
    UINT m_savedPage = 1250;
    int m_aliveBefore = 0;
};

// ---------------------------------------------------------------------------------------------
// Values and counts

TEST_F(ArchiveTest, ValuesAreLittleEndian)
{
    // The width written follows the type of the argument, so the casts choose which overload is
    // tested: BYTE takes one byte, LONGLONG eight.
    const Bytes bytes = Store([](CArchive& ar) {
        ar << BYTE(0x12) << WORD(0x1234) << DWORD(0x12345678) << LONG(-2) << int(-3) << short(-1)
           << char('A') << true << false << 1.0f << -2.5 << LONGLONG(-0x123456789ALL)
           << ULONGLONG(0x0102030405060708ULL) << UINT(7) << WCHAR(0x0151);
    });
    // Negative numbers are in two's complement, low byte first: -0x123456789A is FFFFFFEDCBA98766
    // and so starts with 66 87. A bool takes one byte, and -2.5 as a double ends in 04 C0.
    EXPECT_EQ(bytes, Hex("12 3412 78563412 FEFFFFFF FDFFFFFF FFFF 41 01 00 0000803F 00000000000004C0"
                         "6687A9CBEDFFFFFF 0807060504030201 07000000 5101"));
    // The stream carries no type marks, so the reads must use the same types in the same order as
    // the writes.
    Load(bytes, [](CArchive& ar) {
        BYTE b;
        WORD w;
        DWORD d;
        LONG l;
        int i;
        short s;
        char c;
        bool t, f;
        float fl;
        double db;
        LONGLONG ll;
        ULONGLONG ull;
        UINT u;
        WCHAR wc;
        ar >> b >> w >> d >> l >> i >> s >> c >> t >> f >> fl >> db >> ll >> ull >> u >> wc;
        EXPECT_EQ(b, 0x12);
        EXPECT_EQ(w, 0x1234);
        EXPECT_EQ(d, 0x12345678u);
        EXPECT_EQ(l, -2);
        EXPECT_EQ(i, -3);
        EXPECT_EQ(s, -1);
        EXPECT_EQ(c, 'A');
        EXPECT_TRUE(t);
        EXPECT_FALSE(f);
        EXPECT_EQ(fl, 1.0f);
        EXPECT_EQ(db, -2.5);
        EXPECT_EQ(ll, -0x123456789ALL);
        EXPECT_EQ(ull, 0x0102030405060708ULL);
        EXPECT_EQ(u, 7u);
        EXPECT_EQ(wc, 0x0151);
    });
}

TEST_F(ArchiveTest, AnyNonZeroByteReadsAsTrue)
{
    Load(Hex("7F"), [](CArchive& ar) {
        // Starts as false, so the check also fails if the read leaves the variable untouched.
        bool b = false;
        ar >> b;
        EXPECT_TRUE(b);
    });
}

TEST_F(ArchiveTest, CountsTakeTheLongFormFrom0xFFFF)
{
    struct Row {
        DWORD_PTR count;
        const char* bytes;
    };
    // The word FFFF announces a 32-bit count, so it cannot stand for itself. 0xFFFE is the largest
    // count in two bytes, and 0xFFFF already takes six.
    const Row rows[] = {
        {0, "0000"},
        {0x1234, "3412"},
        {0xFFFE, "FEFF"},
        {0xFFFF, "FFFF FFFF0000"},
        {0x12345, "FFFF 45230100"},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.bytes);
        const Bytes bytes = Store([&](CArchive& ar) { ar.WriteCount(r.count); });
        EXPECT_EQ(bytes, Hex(r.bytes));
        // Followed by enough bytes for the count to be believable.
        Load(bytes + Bytes(r.count), [&](CArchive& ar) { EXPECT_EQ(ar.ReadCount(), r.count); });
    }
}

TEST_F(ArchiveTest, CountBeyondTheFileIsRefused)
{
    // The count is held against the rest of the file before a caller can size a buffer by it. Here
    // 0x7FFFFFFF elements are announced and four bytes remain.
    EXPECT_EQ(LoadCause(Hex("FFFF FFFFFF7F 00000000"), [](CArchive& ar) { ar.ReadCount(); }),
              CArchiveException::endOfFile);
    // Four bytes an element: 3 elements need 12 bytes.
    EXPECT_EQ(LoadCause(Hex("0300") + Bytes(11), [](CArchive& ar) { ar.ReadCount(4); }),
              CArchiveException::endOfFile);
    // Twelve bytes are just enough, so the limit itself has to be accepted.
    EXPECT_EQ(LoadCause(Hex("0300") + Bytes(12), [](CArchive& ar) { ar.ReadCount(4); }), -1);
    // 0 per element: the count alone.
    EXPECT_EQ(LoadCause(Hex("FFFF FFFFFF7F"), [](CArchive& ar) { ar.ReadCount(0); }), -1);
}

// ---------------------------------------------------------------------------------------------
// Strings

std::u16string Pattern(std::size_t n)
{
    std::u16string s(n, u'\0');
    // The periods 26 and 7 repeat together only every 182 characters, so a lost or doubled
    // buffer's worth of text is noticed. Every seventh character has a non-zero high byte, which
    // shows whether both bytes survive: index 0 is 0x141, index 1 is 0x42.
    for (std::size_t i = 0; i < n; ++i)
        s[i] = char16_t(0x41 + i % 26 + (i % 7 == 0 ? 0x100 : 0));
    return s;
}

TEST_F(ArchiveTest, WideStringsInEveryLengthForm)
{
    struct Row {
        std::size_t length;
        const char* header;
    };
    // FF FEFF marks a wide string. The length is then one byte up to FE, FF and a word up to FFFD,
    // or FF FFFF and a dword from FFFE on. The rows stand on both sides of each switch.
    const Row rows[] = {
        {0, "FF FEFF 00"},
        {3, "FF FEFF 03"},
        {0xFE, "FF FEFF FE"},
        {0xFF, "FF FEFF FF FF00"},
        {0xFFFD, "FF FEFF FF FDFF"},
        {0xFFFE, "FF FEFF FF FFFF FEFF0000"},
        {0x10001, "FF FEFF FF FFFF 01000100"},
    };
    // With 128 bytes the longer strings need many buffer fills, and with 4096 the shorter ones fit
    // in one. The stored bytes must not depend on it.
    for (const int bufSize : {128, 4096}) {
        for (const Row& r : rows) {
            SCOPED_TRACE(testing::Message() << r.length << " chars, buffer " << bufSize);
            const std::u16string text = Pattern(r.length);
            const Bytes bytes = Store([&](CArchive& ar) { ar << CStringW(text); }, bufSize);
            Bytes expected = Hex(r.header);
            // Characters are stored as UTF-16 code units, low byte first, with no terminator.
            for (const char16_t c : text) {
                expected.push_back(BYTE(c));
                expected.push_back(BYTE(c >> 8));
            }
            EXPECT_EQ(bytes, expected);
            Load(bytes, [&](CArchive& ar) {
                CStringW back;
                ar >> back;
                EXPECT_EQ(back.Str(), text);
            }, bufSize);
        }
    }
}

TEST_F(ArchiveTest, AnsiStringsInEveryLengthForm)
{
    struct Row {
        std::size_t length;
        const char* header;
    };
    // The forms are those of the wide strings without the leading mark: one byte below FF, then a
    // word, then a dword. The length counts bytes of text.
    const Row rows[] = {
        {0, "00"},
        {5, "05"},
        {0xFF, "FF FF00"},
        {0xFFFD, "FF FDFF"},
        // 0xFFFE in the word would be the mark of a wide string.
        {0xFFFE, "FF FFFF FEFF0000"},
        {0x10000, "FF FFFF 00000100"},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.length);
        std::string text(r.length, 'x');
        for (std::size_t i = 0; i < text.size(); i += 3)
            text[i] = char('a' + i % 26);
        const Bytes bytes = Store([&](CArchive& ar) { ar << CStringA(text); });
        EXPECT_EQ(bytes, Hex(r.header) + Bytes(text.begin(), text.end()));
        Load(bytes, [&](CArchive& ar) {
            CStringA back;
            ar >> back;
            EXPECT_EQ(back.Str(), text);
        });
    }
}

TEST_F(ArchiveTest, EitherFormReadsIntoEitherStringThroughTheAnsiPage)
{
    // "Árvíztűrő" in cp1250.
    const Bytes ansi = Hex("09 C1 72 76 ED 7A 74 FB 72 F5");
    // The last two accented letters show which page is used: cp1250 maps FB and F5 to U+0171 and
    // U+0151, where Latin-1 would give U+00FB and U+00F5.
    const std::u16string wide = u"Árvíztűrő";
    Load(ansi, [&](CArchive& ar) {
        CStringW s;
        ar >> s;
        EXPECT_EQ(s.Str(), wide);
    });
    Load(ansi, [&](CArchive& ar) {
        CStringA s;
        ar >> s;
        // The first byte of ansi is the length 09 and not text, hence begin() + 1.
        EXPECT_EQ(s.Str(), std::string(ansi.begin() + 1, ansi.end()));
    });
    const Bytes stored = Store([&](CArchive& ar) { ar << CStringW(wide); });
    EXPECT_EQ(stored, Hex("FF FEFF 09 C100 7200 7600 ED00 7A00 7400 7101 7200 5101"));
    // The way back needs the page as well: U+0171 and U+0151 must become the single bytes FB and
    // F5 again.
    Load(stored, [&](CArchive& ar) {
        CStringA s;
        ar >> s;
        EXPECT_EQ(s.Str(), std::string(ansi.begin() + 1, ansi.end()));
    });
    // A word length after the wide mark, as other writers may give it.
    Load(Hex("FF FEFF FF 0200 4100 4200"), [](CArchive& ar) {
        CStringW s;
        ar >> s;
        EXPECT_EQ(s, u"AB");
    });
    // Literals go in their string form, never as a truth value.
    EXPECT_EQ(Store([](CArchive& ar) { ar << u"A" << "B"; }), Hex("FF FEFF 01 4100 01 42"));
}

TEST_F(ArchiveTest, StringLongerThanTheFileIsRefused)
{
    // The strings are read by lambdas so that the same read can be tried on several damaged
    // streams. A refusal must be an archive exception, as a failed allocation would not be caught
    // by LoadCause.
    const auto readWide = [](CArchive& ar) {
        CStringW s;
        ar >> s;
    };
    const auto readAnsi = [](CArchive& ar) {
        CStringA s;
        ar >> s;
    };
    // 0x7FFFFFFF characters announced, a few present.
    EXPECT_EQ(LoadCause(Hex("FF FEFF FF FFFF FFFFFF7F 41004200"), readWide), CArchiveException::endOfFile);
    EXPECT_EQ(LoadCause(Hex("FF FFFF FFFFFF7F 4142"), readAnsi), CArchiveException::endOfFile);
    // The 64-bit length form.
    EXPECT_EQ(LoadCause(Hex("FF FFFF FFFFFFFF FFFFFFFFFFFFFF7F 41"), readAnsi), CArchiveException::endOfFile);
    // The largest length this form can hold. Adding even one to it wraps to 0, so it has to be
    // refused before any size is worked out from it.
    EXPECT_EQ(LoadCause(Hex("FF FEFF FF FFFF FFFFFFFF FFFFFFFFFFFFFFFF 41"), readWide),
              CArchiveException::endOfFile);
    // One code unit short.
    EXPECT_EQ(LoadCause(Hex("FF FEFF 02 4100 42"), readWide), CArchiveException::endOfFile);
}

// A stream that cannot tell its length: reading must still end cleanly.
class CPipeLikeFile : public CFile {
public:
    explicit CPipeLikeFile(Bytes bytes) : m_bytes(std::move(bytes)) {}
    UINT Read(void* buf, UINT count) override
    {
        // Gives at most 7 bytes a call, so the archive must keep reading until it has enough. As 7
        // is odd, two-byte characters get split between calls. At the end n is 0, which tells the
        // reader that nothing is left.
        const std::size_t n = std::min<std::size_t>({count, m_bytes.size() - m_pos, 7});
        std::memcpy(buf, m_bytes.data() + m_pos, n);
        m_pos += n;
        return UINT(n);
    }
    // Length and position both throw, so the amount left cannot be worked out in advance and the
    // end shows only when Read returns 0.
    ULONGLONG GetLength() const override { throw CFileException(CFileException::badSeek); }
    ULONGLONG GetPosition() const override { throw CFileException(CFileException::badSeek); }

private:
    Bytes m_bytes;
    std::size_t m_pos = 0;
};

TEST_F(ArchiveTest, StreamWithoutLengthStillEndsCleanly)
{
    // Announces 0x7FFFFFFF characters but holds 300000 bytes, enough for 150000. Without a length
    // to compare with, the shortage comes to light only after those have been read.
    CPipeLikeFile file(Hex("FF FEFF FF FFFF FFFFFF7F") + Bytes(300000, 0x41));
    CArchive ar(&file, CArchive::load);
    CStringW s;
    try {
        ar >> s;
        FAIL() << "read past the end";
    } catch (const CArchiveException& e) {
        EXPECT_EQ(e.m_cause, CArchiveException::endOfFile);
    }
    // Closing a loading archive leaves the file right after what was read, which needs a position
    // this stream cannot give. Abort lets go of the file without that.
    ar.Abort();

    // A good stream must still load: the count 3 cannot be checked against a length, yet its three
    // words have to arrive.
    CPipeLikeFile counted(Hex("0300") + Word(7) + Word(8) + Word(9));
    CArchive ar2(&counted, CArchive::load);
    CWordArray words;
    vx::Serialize(ar2, words);
    ASSERT_EQ(words.GetSize(), 3);
    EXPECT_EQ(words[2], 9);
    ar2.Abort();
}

// ---------------------------------------------------------------------------------------------
// Objects

TEST_F(ArchiveTest, ListOfOneClassWritesTheClassOnce)
{
    CArcPoint a(1, 2), b(-1, 0x01020304);
    CObList list;
    list.AddTail(&a);
    list.AddTail(&b);
    // The first point brings the full class tag. The second has only 0180, the word 8001, whose
    // high bit marks a class reference and whose rest is class index 1.
    const Bytes bytes = Store([&](CArchive& ar) { vx::Serialize(ar, list); });
    // Class index 1, objects 2 and 3.
    EXPECT_EQ(bytes, Word(2) + NewClass(1, "CArcPoint") + Dword(1) + Dword(2) + Hex("0180") + Dword(DWORD(-1)) +
                         Dword(0x01020304));

    CObList back;
    // The class passed here limits what the list accepts: an element that is not a CArcPoint would
    // be refused with badClass.
    Load(bytes, [&](CArchive& ar) { vx::Serialize(ar, back, RUNTIME_CLASS(CArcPoint)); });
    ASSERT_EQ(back.GetCount(), 2);
    const auto* p1 = DYNAMIC_DOWNCAST(CArcPoint, back.GetHead());
    const auto* p2 = DYNAMIC_DOWNCAST(CArcPoint, back.GetTail());
    ASSERT_TRUE(p1 && p2);
    EXPECT_NE(p1, p2);
    EXPECT_EQ(p1->m_x, 1);
    EXPECT_EQ(p1->m_y, 2);
    EXPECT_EQ(p2->m_x, -1);
    EXPECT_EQ(p2->m_y, 0x01020304);
    DeleteAll(back);
}

TEST_F(ArchiveTest, ObjectWrittenTwiceIsABackReference)
{
    CArcPoint a(5, 6);
    CArcPair pair;
    pair.m_a = &a;
    pair.m_b = &a;
    // An object takes its index before its record is written, so the point nested in the pair gets
    // higher numbers than the pair. Null is the tag 0000 and takes no index.
    const Bytes bytes = Store([&](CArchive& ar) {
        ar << static_cast<CObject*>(nullptr);
        ar << &pair;
        ar << &pair;
    });
    // Pair: class 1, object 2; point: class 3, object 4.
    EXPECT_EQ(bytes, Hex("0000") + NewClass(0, "CArcPair") + NewClass(1, "CArcPoint") + Dword(5) + Dword(6) +
                         Hex("0400") + Hex("0200"));

    Load(bytes, [&](CArchive& ar) {
        // Starts as a valid address, so that reading the null is seen to overwrite it.
        CObject* none = &a;
        CObject* first = nullptr;
        CObject* second = nullptr;
        ar >> none >> first >> second;
        EXPECT_EQ(none, nullptr);
        ASSERT_NE(first, nullptr);
        EXPECT_EQ(first, second);
        auto* p = DYNAMIC_DOWNCAST(CArcPair, first);
        ASSERT_NE(p, nullptr);
        EXPECT_EQ(p->m_a, p->m_b);
        EXPECT_EQ(DYNAMIC_DOWNCAST(CArcPoint, p->m_a)->m_y, 6);
        // m_a and m_b are one object here, so only one of them is deleted.
        delete p->m_a;
        delete p;
    });
}

TEST_F(ArchiveTest, AnOwnedReadRefusesABackReference)
{
    CArcPoint a(5, 6);
    const Bytes bytes = Store([&](CArchive& ar) {
        ar << static_cast<CObject*>(nullptr);
        ar << &a;
        ar << &a;
    });
    // Stays false when the second read throws. The cause alone would not show which of the reads
    // raised the exception.
    bool second = false;
    // The second names the first, which has its owner already.
    EXPECT_EQ(LoadCause(bytes,
                        [&](CArchive& ar) {
                            // A null is no back reference, so the owned read returns it like any
                            // other read.
                            EXPECT_EQ(ar.ReadOwnedObject(nullptr), nullptr);
                            // The unique_ptr frees the first point while the exception unwinds,
                            // and the fixture's count confirms that this happens exactly once.
                            std::unique_ptr<CObject> first(ar.ReadOwnedObject(RUNTIME_CLASS(CArcPoint)));
                            ASSERT_NE(first, nullptr);
                            std::unique_ptr<CObject> again(ar.ReadOwnedObject(nullptr));
                            second = true;
                        }),
              int(CArchiveException::badIndex));
    EXPECT_FALSE(second);
}

TEST_F(ArchiveTest, ObjectMayReferToItself)
{
    CArcPair pair;
    pair.m_a = &pair;
    const Bytes bytes = Store([&](CArchive& ar) { ar << &pair; });
    EXPECT_EQ(bytes, NewClass(0, "CArcPair") + Hex("0200 0000"));
    // The reader has to enter the pair under index 2 before it reads the record, or the reference
    // 0200 inside that record would name nothing yet.
    Load(bytes, [](CArchive& ar) {
        auto* p = static_cast<CArcPair*>(ar.ReadObject(RUNTIME_CLASS(CArcPair)));
        EXPECT_EQ(p->m_a, p);
        EXPECT_EQ(p->m_b, nullptr);
        delete p;
    });
}

TEST_F(ArchiveTest, IndexesFrom0x7FFFTakeTheLongForm)
{
    // 0x8000 points are just enough to carry the indexes over the limit of the short form, for
    // objects first and then for the class that follows them.
    std::vector<std::unique_ptr<CArcPoint>> points;
    for (int i = 0; i < 0x8000; ++i)
        points.push_back(std::make_unique<CArcPoint>(i, 0));
    CArcOther other1, other2;
    // Class CArcPoint is 1, the points 2 .. 0x8001, CArcOther 0x8002, its objects 0x8003 on.
    const Bytes bytes = Store([&](CArchive& ar) {
        for (const auto& p : points)
            ar << p.get();
        ar << points[0x7FFC].get(); // index 0x7FFE
        ar << points[0x7FFD].get(); // index 0x7FFF
        ar << points.back().get();  // index 0x8001
        ar << &other1 << &other2;
    });
    // The first point takes the class tag and eight bytes of data. Each of the other 0x7FFF takes
    // ten: the class reference 0180 and its data.
    const std::size_t head = NewClass(1, "CArcPoint").size() + 8;
    const std::size_t tail = head + (0x8000 - 1) * 10;
    ASSERT_EQ(bytes.size(), tail + 2 + 6 + 6 + NewClass(0, "CArcOther").size() + 6);
    EXPECT_EQ(Bytes(bytes.begin() + head, bytes.begin() + head + 2), Hex("0180"));
    // The word 7FFF announces a 32-bit tag, so 7FFE is the last index with a short form. There the
    // class flag is bit 31: a reference to class 0x8002 is 80008002, stored as 02800080.
    EXPECT_EQ(Bytes(bytes.begin() + tail, bytes.end()),
              Hex("FE7F") + Hex("FF7F FF7F0000") + Hex("FF7F 01800000") + NewClass(0, "CArcOther") +
                  Hex("FF7F 02800080"));

    Load(bytes, [&](CArchive& ar) {
        std::vector<std::unique_ptr<CObject>> read;
        for (int i = 0; i < 0x8000; ++i)
            read.emplace_back(ar.ReadObject(RUNTIME_CLASS(CArcPoint)));
        // These three reads return objects that the vector already owns, so they are compared as
        // plain pointers and must not be deleted.
        EXPECT_EQ(ar.ReadObject(nullptr), read[0x7FFC].get());
        EXPECT_EQ(ar.ReadObject(nullptr), read[0x7FFD].get());
        EXPECT_EQ(ar.ReadObject(nullptr), read.back().get());
        EXPECT_EQ(static_cast<CArcPoint*>(read.back().get())->m_x, 0x7FFF);
        std::unique_ptr<CObject> o1(ar.ReadObject(RUNTIME_CLASS(CArcOther)));
        std::unique_ptr<CObject> o2(ar.ReadObject(RUNTIME_CLASS(CArcOther)));
        EXPECT_TRUE(o2 && o2->IsKindOf(RUNTIME_CLASS(CArcOther)));
        EXPECT_NE(o1, o2);
    });
}

TEST_F(ArchiveTest, VersionableClassTellsItsRecordTheStoredSchema)
{
    // Schema 9 stored, the class is at 3: accepted; the record is told 9 once.
    const Bytes bytes = NewClass(9, "CArcBox") + NewClass(1, "CArcPoint") + Dword(1) + Dword(2) + Hex("01 41") +
                        Hex("0180") + Hex("0000 00");
    // The stream holds two boxes. The first is class 1 and object 2, with a point as its child and
    // the text "A". The second starts with the class reference 0180 and has a null child and an
    // empty text.
    Load(bytes, [](CArchive& ar) {
        std::unique_ptr<CObject> box(ar.ReadObject(RUNTIME_CLASS(CArcBox)));
        auto* b = static_cast<CArcBox*>(box.get());
        // Reading the child in between does not disturb it.
        EXPECT_EQ(b->m_schemaRead, 9u);
        EXPECT_EQ(b->m_schemaAgain, UINT(-1));
        EXPECT_EQ(b->m_text, u"A");
        // A class reference carries the schema of the class tag that introduced it.
        std::unique_ptr<CObject> box2(ar.ReadObject(nullptr));
        EXPECT_EQ(static_cast<CArcBox*>(box2.get())->m_schemaRead, 9u);
    });
    // Written with the schema without its flag.
    CArcBox box;
    EXPECT_EQ(Store([&](CArchive& ar) { ar << &box; }), NewClass(3, "CArcBox") + Hex("0000 FFFEFF00"));
}

TEST_F(ArchiveTest, ClassesAndObjectsShareOneIndexSequence)
{
    CArcPoint p(1, 1);
    const Bytes bytes = Store([&](CArchive& ar) {
        ar.WriteClass(RUNTIME_CLASS(CArcOther)); // 1
        // The class already has index 1, so this writes only the reference 0180. The same call on
        // the loading side reads it back.
        ar.SerializeClass(RUNTIME_CLASS(CArcOther));
        ar.MapObject(&p); // 2, nothing written
        ar << &p;
        ar.WriteClass(RUNTIME_CLASS(CArcPoint)); // 3
        ar << static_cast<const CObject*>(&p);
    });
    EXPECT_EQ(bytes, NewClass(0, "CArcOther") + Hex("0180") + Hex("0200") + NewClass(1, "CArcPoint") + Hex("0200"));

    // Takes the place of p when loading. It is a local, so the pointers read back to it must not
    // be deleted.
    CArcPoint mapped;
    Load(bytes, [&](CArchive& ar) {
        EXPECT_EQ(ar.ReadClass(), RUNTIME_CLASS(CArcOther));
        ar.SerializeClass(RUNTIME_CLASS(CArcOther));
        // Has to come at the same point as in storing: both sides hand out indexes by counting,
        // and a missing call would shift every later number by one.
        ar.MapObject(&mapped);
        EXPECT_EQ(ar.ReadObject(RUNTIME_CLASS(CArcPoint)), &mapped);
        UINT schema = 0;
        // The class given is a base that the stored class must derive from, so asking for CObject
        // accepts CArcPoint.
        EXPECT_EQ(ar.ReadClass(RUNTIME_CLASS(CObject), &schema), RUNTIME_CLASS(CArcPoint));
        EXPECT_EQ(schema, 1u);
        const CObject* again = nullptr;
        ar >> again;
        EXPECT_EQ(again, &mapped);
    });
}

TEST_F(ArchiveTest, NestedObjectsAreOwnedByTheirParents)
{
    // The outer node is a local and deletes its child, which deletes its own. Nothing allocated
    // here needs a delete in the test.
    auto* inner = new CArcNode;
    inner->m_child = new CArcPoint(3, 4);
    CArcNode outer;
    outer.m_child = inner;
    const Bytes bytes = Store([&](CArchive& ar) { ar << &outer; });
    EXPECT_EQ(bytes, NewClass(0, "CArcNode") + Hex("0180") + NewClass(1, "CArcPoint") + Dword(3) + Dword(4));
    Load(bytes, [](CArchive& ar) {
        std::unique_ptr<CObject> ob(ar.ReadObject(RUNTIME_CLASS(CArcNode)));
        auto* n = DYNAMIC_DOWNCAST(CArcNode, DYNAMIC_DOWNCAST(CArcNode, ob.get())->m_child);
        ASSERT_NE(n, nullptr);
        EXPECT_EQ(DYNAMIC_DOWNCAST(CArcPoint, n->m_child)->m_x, 3);
    });
}

// ---------------------------------------------------------------------------------------------
// Bad input

TEST_F(ArchiveTest, EveryTruncationIsEndOfFile)
{
    CArcPoint a(1, 2);
    auto* inner = new CArcNode;
    inner->m_child = new CArcPoint(7, 8);
    CArcNode node;
    node.m_child = inner;
    CArcOther other;
    CObList list;
    list.AddTail(&a);
    list.AddTail(&node);
    // The same point again, so that some of the cuts fall into a back reference.
    list.AddTail(&a);
    list.AddTail(&other);
    const Bytes bytes = Store([&](CArchive& ar) {
        vx::Serialize(ar, list);
        ar << CStringW(u"tail") << CStringA("end");
    });
    // Stops one byte before the full length, where the read would succeed. The cut at 0 is an
    // empty file.
    for (std::size_t cut = 0; cut < bytes.size(); ++cut) {
        SCOPED_TRACE(cut);
        const Bytes part(bytes.begin(), bytes.begin() + cut);
        // Declared outside the read, so the objects already added are still reachable after the
        // exception and can be deleted below.
        CObList back;
        EXPECT_EQ(LoadCause(part, [&](CArchive& ar) {
                      vx::Serialize(ar, back);
                      CStringW w;
                      CStringA s;
                      ar >> w >> s;
                  }),
                  CArchiveException::endOfFile);
        // What was read stays in the list (the point twice); a partly read node is gone.
        std::set<CObject*> unique;
        for (POSITION pos = back.GetHeadPosition(); pos;)
            unique.insert(back.GetNext(pos));
        for (CObject* p : unique)
            delete p;
    }
}

TEST_F(ArchiveTest, BadTagsAreRefusedWithTheirCause)
{
    // The read should throw before the delete is reached. If it succeeds by mistake, the object is
    // freed and the row fails on its cause alone, not also on a leak.
    const auto readAny = [](CArchive& ar) { delete ar.ReadObject(nullptr); };
    const auto readPoint = [](CArchive& ar) { delete ar.ReadObject(RUNTIME_CLASS(CArcPoint)); };
    struct Row {
        const char* what;
        Bytes bytes;
        std::function<void(CArchive&)> read;
        int cause;
    };
    // The class takes index 1 and the object index 2. Thus 0280 wrongly names an object as a
    // class, and 0100 wrongly names a class as an object.
    const Bytes point = NewClass(1, "CArcPoint") + Dword(1) + Dword(2);
    // A tag word below 7FFF is an object index, with 0 for null. 7FFF starts the long form, a word
    // with the high bit set is a class reference, and FFFF starts a new class. So 0580 asks for
    // class 5, which none of the streams has introduced.
    const Row rows[] = {
        {"unknown class", NewClass(0, "CNoSuchClass") + Dword(0), readAny, CArchiveException::badClass},
        {"class that cannot be serialized", NewClass(0xFFFF, "CArcDynOnly"), readAny, CArchiveException::badClass},
        {"name longer than 64", Hex("FFFF 0000 4100") + Bytes(65, 'A'), readAny, CArchiveException::badClass},
        {"name longer than 64, not read", Hex("FFFF 0000 4100 4142"), readAny, CArchiveException::badClass},
        {"wrong schema", NewClass(2, "CArcPoint") + Dword(1) + Dword(2), readAny, CArchiveException::badSchema},
        {"wrong base class", NewClass(0, "CArcOther"), readPoint, CArchiveException::badClass},
        {"back reference not yet seen", Hex("FE7F"), readAny, CArchiveException::badIndex},
        {"long back reference not yet seen", Hex("FF7F 00000100"), readAny, CArchiveException::badIndex},
        {"class reference not yet seen", Hex("0580"), readAny, CArchiveException::badIndex},
        {"class reference 0", Hex("0080"), readAny, CArchiveException::badIndex},
        {"long class reference not yet seen", Hex("FF7F FFFFFFFF"), readAny, CArchiveException::badIndex},
        {"truncated class name", Hex("FFFF 0100 0900") + Ascii("CArc"), readAny, CArchiveException::endOfFile},
        {"truncated record", NewClass(1, "CArcPoint") + Hex("0100"), readAny, CArchiveException::endOfFile},
        {"class reference naming an object", point + Hex("0280"), [](CArchive& ar) {
             std::unique_ptr<CObject> first(ar.ReadObject(nullptr));
             delete ar.ReadObject(nullptr);
         }, CArchiveException::badIndex},
        {"back reference naming a class", point + Hex("0100"), [](CArchive& ar) {
             std::unique_ptr<CObject> first(ar.ReadObject(nullptr));
             delete ar.ReadObject(nullptr);
         }, CArchiveException::badIndex},
        {"back reference of the wrong class", NewClass(0, "CArcOther") + Hex("0200"), [](CArchive& ar) {
             std::unique_ptr<CObject> first(ar.ReadObject(nullptr));
             // The result is not deleted, because the reference names the object that first owns.
             ar.ReadObject(RUNTIME_CLASS(CArcPoint));
         }, CArchiveException::badClass},
        {"class reference of the wrong class", point + Hex("0180") + Dword(0) + Dword(0), [](CArchive& ar) {
             std::unique_ptr<CObject> first(ar.ReadObject(nullptr));
             delete ar.ReadObject(RUNTIME_CLASS(CArcOther));
         }, CArchiveException::badClass},
        {"object tag where a class is read", Hex("0000"), [](CArchive& ar) { ar.ReadClass(); },
         CArchiveException::badIndex},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.what);
        // A result of -1 here means that the damaged bytes were accepted.
        EXPECT_EQ(LoadCause(r.bytes, r.read), r.cause);
    }
    // A class name holding a NUL names no class.
    EXPECT_EQ(LoadCause(Hex("FFFF 0100 0A00") + Ascii("CArcPoint") + Hex("00"), readAny), CArchiveException::badClass);
}

// Each node's record is its child: depth nodes, the innermost holding null.
Bytes NodeChain(int depth)
{
    Bytes bytes = NewClass(0, "CArcNode");
    // The first node comes with the class tag and each later one is the reference 0180. A depth of
    // 3 gives the tag, 0180 twice and the closing 0000.
    for (int i = 1; i < depth; ++i) {
        bytes.push_back(0x01);
        bytes.push_back(0x80);
    }
    return bytes + Hex("0000");
}

TEST_F(ArchiveTest, NestingIsBounded)
{
    // A chain of exactly the permitted depth must load whole, which is checked by following
    // m_child from the root to the null.
    Load(NodeChain(vx::kMaxObjectNesting), [](CArchive& ar) {
        std::unique_ptr<CObject> root(ar.ReadObject(RUNTIME_CLASS(CArcNode)));
        int depth = 0;
        for (CObject* p = root.get(); p; p = static_cast<CArcNode*>(p)->m_child)
            ++depth;
        EXPECT_EQ(depth, vx::kMaxObjectNesting);
    });
    // The partly read nodes are deleted on the way out (the fixture counts them).
    EXPECT_EQ(LoadCause(NodeChain(vx::kMaxObjectNesting + 1), [](CArchive& ar) { delete ar.ReadObject(nullptr); }),
              CArchiveException::genericException);
    // Far beyond the limit, the refusal must come while descending. Reading 100000 nested records
    // first would mean as many nested calls.
    EXPECT_EQ(LoadCause(NodeChain(100000), [](CArchive& ar) { delete ar.ReadObject(nullptr); }),
              CArchiveException::genericException);
}

TEST_F(ArchiveTest, ObjectDeletedAfterAFailedReadCannotBeNamedAgain)
{
    // The node fails inside its record; a record that swallows the failure and goes on must not
    // get the deleted node back through its index (2).
    const Bytes bytes = NewClass(0, "CArcNode") + Hex("0580") + Hex("0200");
    // The first read stops at 0580, a reference to a class not yet seen, and the node is deleted.
    // The archive then stands at 0200, so the second read asks for that very node.
    Load(bytes, [](CArchive& ar) {
        try {
            ar.ReadObject(nullptr);
            FAIL();
        } catch (const CArchiveException& e) {
            EXPECT_EQ(e.m_cause, CArchiveException::badIndex);
        }
        try {
            ar.ReadObject(nullptr);
            FAIL();
        } catch (const CArchiveException& e) {
            EXPECT_EQ(e.m_cause, CArchiveException::badIndex);
        }
    });
}

TEST_F(ArchiveTest, DirectionAndStateAreChecked)
{
    // One archive goes through all the store-side checks. Neither the refused read nor the refused
    // object closes it, so Close still has an open archive to work on.
    CMemFile file;
    CArchive storing(&file, CArchive::store);
    int v = 0;
    try {
        storing >> v;
        FAIL();
    } catch (const CArchiveException& e) {
        EXPECT_EQ(e.m_cause, CArchiveException::writeOnly);
    }
    CArcDynOnly dyn;
    try {
        storing << &dyn;
        FAIL();
    } catch (const CArchiveException& e) {
        EXPECT_EQ(e.m_cause, CArchiveException::badClass);
    }
    storing.Close();
    // After Close the archive has no file to write to, so even a plain integer must be refused.
    try {
        storing << 1;
        FAIL();
    } catch (const CArchiveException& e) {
        EXPECT_EQ(e.m_cause, CArchiveException::genericException);
    }

    EXPECT_EQ(LoadCause(Hex("00"), [](CArchive& ar) { ar << 1; }), CArchiveException::readOnly);
}

// ---------------------------------------------------------------------------------------------
// Collections

TEST_F(ArchiveTest, CollectionsAreACountThenTheElements)
{
    CStringList names;
    names.AddTail(u"a");
    names.AddTail(u"");
    CStringArray strings;
    strings.Add(u"xy");
    CDWordArray dwords;
    dwords.Add(0x11223344);
    dwords.Add(5);
    CWordArray words;
    words.Add(0xABCD);
    CByteArray bytesArr;
    // 0x10000 elements push the count into its long form, FFFF 00000100, while the other
    // collections keep the two-byte form.
    bytesArr.SetSize(0x10000);
    for (INT_PTR i = 0; i < bytesArr.GetSize(); ++i)
        bytesArr[i] = BYTE(i * 7);

    const Bytes bytes = Store([&](CArchive& ar) {
        vx::Serialize(ar, names);
        vx::Serialize(ar, strings);
        vx::Serialize(ar, dwords);
        vx::Serialize(ar, words);
        vx::Serialize(ar, bytesArr);
    });
    const Bytes head = Hex("0200 FFFEFF01 6100 FFFEFF00  0100 FFFEFF02 78007900  0200 44332211 05000000  0100 CDAB"
                           "FFFF 00000100");
    ASSERT_EQ(bytes.size(), head.size() + 0x10000);
    EXPECT_EQ(Bytes(bytes.begin(), bytes.begin() + head.size()), head);
    // Element 3 was set to 3 * 7 = 21. With the size check above, this shows that the bytes follow
    // the count directly.
    EXPECT_EQ(bytes[head.size() + 3], BYTE(21));

    // Lists and arrays differ when loading: a list appends, so "kept" stays and the count becomes
    // 3, while an array takes the stored size and "replaced" is gone.
    CStringList names2;
    names2.AddTail(u"kept");
    CStringArray strings2;
    strings2.Add(u"replaced");
    CDWordArray dwords2;
    CWordArray words2;
    CByteArray bytes2;
    Load(bytes, [&](CArchive& ar) {
        vx::Serialize(ar, names2);
        vx::Serialize(ar, strings2);
        vx::Serialize(ar, dwords2);
        vx::Serialize(ar, words2);
        vx::Serialize(ar, bytes2);
    });
    ASSERT_EQ(names2.GetCount(), 3);
    EXPECT_EQ(names2.GetHead(), u"kept");
    EXPECT_EQ(names2.GetTail(), u"");
    ASSERT_EQ(strings2.GetSize(), 1);
    EXPECT_EQ(strings2[0], u"xy");
    ASSERT_EQ(dwords2.GetSize(), 2);
    EXPECT_EQ(dwords2[0], 0x11223344u);
    ASSERT_EQ(words2.GetSize(), 1);
    EXPECT_EQ(words2[0], 0xABCD);
    ASSERT_EQ(bytes2.GetSize(), 0x10000);
    // The multiplier 7 lets a shifted block show up: 0xFFFF * 7 is 0x6FFF9, so the last byte is
    // F9.
    EXPECT_EQ(bytes2[0xFFFF], BYTE(0xFFFF * 7));

    // Three elements need twelve bytes and eleven are there. The array must still be empty
    // afterwards, so the count has to be checked before the array is resized.
    CDWordArray tooMany;
    EXPECT_EQ(LoadCause(Hex("0300") + Bytes(11), [&](CArchive& ar) { vx::Serialize(ar, tooMany); }),
              CArchiveException::endOfFile);
    EXPECT_EQ(tooMany.GetSize(), 0);
}

// ---------------------------------------------------------------------------------------------
// The buffer and the file

TEST_F(ArchiveTest, LoadingLeavesTheFileRightAfterWhatWasRead)
{
    CMemFile file;
    file.Write("\x01\x02\x03\x04\x05\x06", 6);
    file.SeekToBegin();
    {
        CArchive ar(&file, CArchive::load);
        WORD w = 0;
        ar >> w;
        EXPECT_EQ(w, 0x0201);
        // Whatever the archive has buffered beyond the two bytes taken must be given back to the
        // file here, or the next reader of the file would start too late.
        ar.Close();
    }
    EXPECT_EQ(file.GetPosition(), 2u);
    BYTE next = 0;
    EXPECT_EQ(file.Read(&next, 1), 1u);
    EXPECT_EQ(next, 3);
}

TEST_F(ArchiveTest, StoringWritesOnlyOnFlushOrClose)
{
    CMemFile file;
    CArchive ar(&file, CArchive::store);
    ar << DWORD(1);
    EXPECT_EQ(file.GetLength(), 0u);
    ar.Flush();
    EXPECT_EQ(file.GetLength(), 4u);
    ar << DWORD(2);
    // The second DWORD is still in the buffer and is dropped, so the length stays at 4. Abort also
    // detaches the archive from the file.
    ar.Abort();
    EXPECT_EQ(file.GetLength(), 4u);
    EXPECT_EQ(ar.GetFile(), nullptr);
}

TEST_F(ArchiveTest, RawReadStopsAtTheEnd)
{
    Load(Hex("0102030405"), [](CArchive& ar) {
        BYTE buf[8] = {};
        EXPECT_EQ(ar.Read(buf, 2), 2u);
        // Unlike the >> operators, a raw read does not throw at the end. It returns the number of
        // bytes it got, 3 of the 8 asked for, and then 0.
        EXPECT_EQ(ar.Read(buf, 8), 3u);
        EXPECT_EQ(buf[0], 3);
        EXPECT_EQ(ar.Read(buf, 8), 0u);
    });
}

TEST_F(ArchiveTest, ErrorsOnARealFileNameTheFile)
{
    // A file opened by path is needed here, since the memory files in the other tests are given no
    // name to report.
    const std::string path = vx::CreateTempFile(u"arc", u".bin");
    ASSERT_FALSE(path.empty());
    const std::u16string wpath = vx::FromUtf8(path);
    {
        CFile file(wpath.c_str(), CFile::modeWrite | CFile::modeCreate);
        CArchive ar(&file, CArchive::store);
        ar << CStringW(u"complete") << WORD(0x5658);
        // The archive must be closed before the file, because closing writes out its buffer.
        ar.Close();
        file.Close();
    }
    CFile file(wpath.c_str(), CFile::modeRead);
    CArchive ar(&file, CArchive::load);
    CStringW s;
    WORD w = 0;
    ar >> s >> w;
    EXPECT_EQ(s, u"complete");
    EXPECT_EQ(w, 0x5658);
    // String and word have used up the file, so one more word runs into the end.
    try {
        ar >> w;
        FAIL();
    } catch (const CArchiveException& e) {
        EXPECT_EQ(e.m_cause, CArchiveException::endOfFile);
        EXPECT_EQ(e.m_strFileName.Str(), file.GetFilePath());
        WCHAR msg[512];
        EXPECT_TRUE(e.GetErrorMessage(msg, 512));
        EXPECT_NE(std::u16string(msg).find(file.GetFilePath()), std::u16string::npos);
    }
    ar.Close();
    file.Close();
    ::unlink(path.c_str());
}

TEST_F(ArchiveTest, ThrownWithoutAFileName)
{
    try {
        AfxThrowArchiveException(CArchiveException::badIndex);
    } catch (const CException& e) {
        // The exception is caught by its base class and then cast, which checks that the object
        // thrown really is an archive exception.
        const auto* ae = dynamic_cast<const CArchiveException*>(&e);
        ASSERT_NE(ae, nullptr);
        // The bare number is used on purpose beside the name above, so that a change in the
        // numbering of the causes is noticed.
        EXPECT_EQ(ae->m_cause, 5);
        EXPECT_TRUE(ae->m_strFileName.IsEmpty());
    }
}

// ---------------------------------------------------------------------------------------------
// CMemFile

TEST(ArchiveMemFile, GrowsAndReadsBack)
{
    CMemFile file(16);
    std::string data(1000, '\0');
    for (std::size_t i = 0; i < data.size(); ++i)
        data[i] = char(i);
    // A hundred short writes make the buffer grow repeatedly. With the step of 16, the second
    // write needs 20 bytes and gets 32.
    for (std::size_t i = 0; i < data.size(); i += 10)
        file.Write(data.data() + i, 10);
    EXPECT_EQ(file.GetLength(), 1000u);
    EXPECT_EQ(file.Seek(-10, CFile::end), 990u);
    char tail[20] = {};
    EXPECT_EQ(file.Read(tail, 20), 10u);
    EXPECT_EQ(tail[9], char(999 % 256));
    EXPECT_EQ(file.Read(tail, 20), 0u);

    // Past the end: the gap reads as zeros.
    file.Seek(1010, CFile::begin);
    // The Seek alone does not lengthen the file. This write does, to 1011, and it fills bytes 1000
    // to 1009 with zeros.
    file.Write("Z", 1);
    EXPECT_EQ(file.GetLength(), 1011u);
    file.Seek(1000, CFile::begin);
    EXPECT_EQ(file.Read(tail, 20), 11u);
    EXPECT_EQ(std::string(tail, 11), std::string(10, '\0') + "Z");

    try {
        file.Seek(-1, CFile::begin);
        FAIL();
    } catch (const CFileException& e) {
        EXPECT_EQ(e.m_cause, CFileException::badSeek);
    }
    // The refused Seek left the position at 1011. Shortening the file to 4 has to pull it back to
    // the new end.
    file.SetLength(4);
    EXPECT_EQ(file.GetPosition(), 4u);
    EXPECT_EQ(file.GetLength(), 4u);
    // Taken before Detach, which sets the length to 0 and returns only the pointer.
    const ULONGLONG length = file.GetLength();
    BYTE* buffer = file.Detach();
    ASSERT_NE(buffer, nullptr);
    EXPECT_EQ(length, 4u);
    EXPECT_EQ(buffer[3], 3);
    EXPECT_EQ(file.GetLength(), 0u);
    // The buffer now belongs to the test. CMemFile::Alloc takes it from std::malloc, so std::free
    // is its counterpart.
    std::free(buffer);
}

TEST(ArchiveMemFile, AttachedBufferStaysTheCallers)
{
    BYTE fixed[4] = {1, 2, 3, 4};
    {
        // Without a growth step the array is the file's contents, and writes go straight into it.
        CMemFile file(fixed, 4);
        EXPECT_EQ(file.GetLength(), 4u);
        BYTE b[4];
        EXPECT_EQ(file.Read(b, 4), 4u);
        file.SeekToBegin();
        file.Write("\x09", 1);
        EXPECT_EQ(fixed[0], 9);
        file.Seek(0, CFile::end);
        // The fifth byte does not fit, and with a growth step of 0 GrowFile throws instead of
        // moving to a block of its own.
        EXPECT_THROW(file.Write("x", 1), CMemoryException);
    }
    EXPECT_EQ(fixed[3], 4);

    BYTE room[4] = {};
    // With a growth step of 8 the array is only room to start in, so the file begins empty.
    CMemFile growing(room, 4, 8);
    EXPECT_EQ(growing.GetLength(), 0u);
    growing.Write("abc", 3);
    EXPECT_EQ(room[2], 'c');
    // Eight bytes are needed and room has four. GrowFile allocates a new block, copies "abc" into
    // it and leaves room alone, so the buffer detached below is a different one.
    growing.Write("defgh", 5);
    EXPECT_EQ(growing.GetLength(), 8u);
    BYTE* own = growing.Detach();
    ASSERT_NE(own, nullptr);
    EXPECT_NE(own, room);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(own), 8), "abcdefgh");
    std::free(own);
}

} // namespace
