// The container through the library's exported functions, loaded as the editor loads it.
#include "vx/compress/imagein.h"
#include "vx/testing/testpaths.h"

#include <dlfcn.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <string>
#include <vector>

namespace {

using Bytes = std::vector<std::uint8_t>;

// Holds the loaded library and its three entry points. If dlopen or a dlsym lookup fails, the
// pointers concerned stay null and SetUp fails the test before one is called.
struct Library {
    Library()
    {
        // RTLD_NOW binds every symbol at load, so an unresolved dependency shows up as a null
        // handle here and not in the middle of a test.
        handle = dlopen(VxTestPath("VX_IMAGEIN_PATH"), RTLD_NOW | RTLD_LOCAL);
        if (!handle)
            return;
        compress = reinterpret_cast<ZlibCompressFn>(dlsym(handle, "ZlibCompress"));
        uncompress = reinterpret_cast<ZlibUnCompressFn>(dlsym(handle, "ZlibUnCompress"));
        release = reinterpret_cast<ImgImportFreeFn>(dlsym(handle, "ImgImportFree"));
    }
    ~Library()
    {
        if (handle)
            dlclose(handle);
    }
    void* handle = nullptr;
    ZlibCompressFn compress = nullptr;
    ZlibUnCompressFn uncompress = nullptr;
    ImgImportFreeFn release = nullptr;
};

// The library is loaded on the first call and shared by the tests of this process; the static's
// destructor closes it at exit.
Library& Lib()
{
    static Library lib;
    return lib;
}

class ImgInContainer : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_NE(Lib().handle, nullptr) << dlerror();
        ASSERT_TRUE(Lib().compress && Lib().uncompress && Lib().release);
    }
    // Runs one call and takes the result buffer over.
    int Compress(const Bytes& in, Bytes& out)
    {
        // Both outputs start at values the library would not produce, so a test can tell "left
        // untouched" from "written".
        void* p = reinterpret_cast<void*>(1);
        int n = -7;
        const int rc = Lib().compress(in.empty() ? nullptr : in.data(), unsigned(in.size()), &p, &n);
        Take(rc, p, n, out);
        return rc;
    }
    int Uncompress(const Bytes& in, Bytes& out, int* statedOut = nullptr)
    {
        void* p = reinterpret_cast<void*>(1);
        int n = -7;
        const int rc = Lib().uncompress(in.empty() ? nullptr : in.data(), unsigned(in.size()), &p, &n);
        if (statedOut)
            *statedOut = n;
        // -2 is left out because the early refusals return before *out is written, so p still
        // holds the marker 1. The other failures have already set it to null.
        if (rc != 1 && rc != -2) {
            EXPECT_EQ(p, nullptr) << "a failure leaves out NULL";
        }
        Take(rc, p, n, out);
        return rc;
    }
    // Copies a successful result into out and frees the original through the library that
    // allocated it. For any other rc, out ends up empty and p is not touched, since it may be the
    // marker.
    void Take(int rc, void* p, int n, Bytes& out)
    {
        out.clear();
        if (rc == 1) {
            ASSERT_NE(p, nullptr);
            out.assign(static_cast<std::uint8_t*>(p), static_cast<std::uint8_t*>(p) + n);
            Lib().release(p);
        }
    }
};

// Builds the 13-byte container head: nine magic bytes, then the length with its low byte first.
// Head(5) ends in 05 00 00 00.
Bytes Head(std::uint32_t stated)
{
    Bytes b = {'Z', 'L', 'C', 'W', 'S', 'F', '0', '1', 0};
    for (int i = 0; i < 4; ++i)
        b.push_back(std::uint8_t(stated >> (8 * i)));
    return b;
}

// A zlib stream of one stored block, made by hand: header 78 01, the block, Adler-32.
Bytes StoredStream(const std::string& data)
{
    // The third byte, 01, marks a final block of the stored type. The length and its complement
    // follow, low byte first, so "hello" gives 05 00 FA FF. The length has 16 bits, so data must
    // stay within 65535 bytes.
    Bytes s = {0x78, 0x01, 0x01, std::uint8_t(data.size()), std::uint8_t(data.size() >> 8),
               std::uint8_t(~data.size()), std::uint8_t(~data.size() >> 8)};
    // Adler-32 starts from a = 1, b = 0. For "A" (65) both sums become 66, which is the 00 42 00
    // 42 expected in OneByteGivesTheExactContainer.
    std::uint32_t a = 1, b = 0;
    for (unsigned char c : data) {
        s.push_back(c);
        a = (a + c) % 65521;
        b = (b + a) % 65521;
    }
    const std::uint32_t adler = b << 16 | a;
    // zlib stores the checksum high byte first, the reverse of the container's length field.
    for (int i = 3; i >= 0; --i)
        s.push_back(std::uint8_t(adler >> (8 * i)));
    return s;
}

Bytes Cat(Bytes a, const Bytes& b)
{
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

TEST_F(ImgInContainer, OneByteGivesTheExactContainer)
{
    Bytes out;
    ASSERT_EQ(Compress({'A'}, out), 1);
    // Level 6 stream of "A": header 78 9C, a fixed block, Adler-32 00 42 00 42.
    const Bytes expected = Cat(Head(1), {0x78, 0x9C, 0x73, 0x04, 0x00, 0x00, 0x42, 0x00, 0x42});
    EXPECT_EQ(out, expected);
    Bytes back;
    ASSERT_EQ(Uncompress(out, back), 1);
    EXPECT_EQ(back, Bytes{'A'});
}

TEST_F(ImgInContainer, HandMadeStoredStreamUnpacks)
{
    Bytes out;
    ASSERT_EQ(Uncompress(Cat(Head(5), StoredStream("hello")), out), 1);
    EXPECT_EQ(std::string(out.begin(), out.end()), "hello");
}

TEST_F(ImgInContainer, RoundTripsCompressibleAndRandomData)
{
    // The fixed seed repeats the same bytes in every run. Random data hardly shrinks, so it
    // exercises the head room ZlibCompress adds to its work buffer, while the repeated text packs
    // tightly.
    std::mt19937 rng(7);
    Bytes random(70000), text;
    for (auto& b : random)
        b = std::uint8_t(rng());
    for (int i = 0; i < 5000; ++i)
        for (char c : std::string("label "))
            text.push_back(std::uint8_t(c));
    for (const Bytes* in : {&random, &text}) {
        Bytes packed, back;
        ASSERT_EQ(Compress(*in, packed), 1);
        EXPECT_EQ(Bytes(packed.begin(), packed.begin() + 13), Head(std::uint32_t(in->size())));
        ASSERT_EQ(Uncompress(packed, back), 1);
        EXPECT_EQ(back, *in);
    }
}

TEST_F(ImgInContainer, BadArgumentsAreRefused)
{
    Bytes out;
    EXPECT_EQ(Compress({}, out), -2);
    const Bytes stream = StoredStream("hello");
    Bytes wrongVersion = Cat(Head(5), stream);
    // Index 7 is the last digit of the magic and index 8 its NUL; both take part in the
    // comparison.
    wrongVersion[7] = '2';
    Bytes noNul = Cat(Head(5), stream);
    noNul[8] = ' ';
    const std::vector<Bytes> cases = {
        {},                     // nothing
        Head(5),                // exactly 13 bytes
        Cat(Head(0), stream),   // a zero length
        wrongVersion,           // "SF02"
        noNul,                  // the magic is not NUL-terminated
    };
    for (const Bytes& c : cases)
        EXPECT_EQ(Uncompress(c, out), -2) << c.size();
    void* p = nullptr;
    EXPECT_EQ(Lib().uncompress(stream.data(), unsigned(stream.size()), &p, nullptr), -2);
    Lib().release(nullptr);  // allowed
}

TEST_F(ImgInContainer, LengthAndStreamMustAgree)
{
    Bytes out;
    int stated = 0;
    // Stated shorter than the stream: the data does not fit.
    EXPECT_EQ(Uncompress(Cat(Head(4), StoredStream("hello")), out, &stated), -3);
    // ZlibUnCompress writes the stated length before it inflates, so the caller sees 4 even though
    // the call fails.
    EXPECT_EQ(stated, 4);
    // Stated longer than the stream yields: refused rather than padded with zeros.
    EXPECT_EQ(Uncompress(Cat(Head(6), StoredStream("hello")), out), -3);
    // A damaged stream.
    Bytes damaged = Cat(Head(5), StoredStream("hello"));
    // This flips the last checksum byte: all five data bytes still inflate, and only the Adler-32
    // comparison fails.
    damaged.back() ^= 0xFF;
    EXPECT_EQ(Uncompress(damaged, out), -3);
    // A truncated stream.
    Bytes cut = Cat(Head(5), StoredStream("hello"));
    // Only checksum bytes are cut off, so the output is complete but inflate never reaches
    // Z_STREAM_END.
    cut.resize(cut.size() - 3);
    EXPECT_EQ(Uncompress(cut, out), -3);
}

TEST_F(ImgInContainer, ImpossibleLengthIsRefusedBeforeAllocating)
{
    Bytes out;
    int stated = 0;
    // A few stream bytes cannot inflate to 4 GB, nor to more than 1032 bytes each.
    const Bytes stream = StoredStream("abc");
    EXPECT_EQ(Uncompress(Cat(Head(0xFFFFFFF0u), stream), out, &stated), -2);
    EXPECT_EQ(stated, -7) << "a refused container leaves the length untouched";
    // The stream has 14 bytes (7 of header, 3 of data, 4 of checksum), so the bound is 14 * 1032 =
    // 14448. A length of 14449 is refused with -2; 14448 gets as far as inflating, which yields 3
    // bytes and so -3.
    EXPECT_EQ(Uncompress(Cat(Head(std::uint32_t(stream.size() * 1032 + 1)), stream), out), -2);
    // At the bound the length is believed and the stream decides.
    EXPECT_EQ(Uncompress(Cat(Head(std::uint32_t(stream.size() * 1032)), stream), out), -3);
}

} // namespace
