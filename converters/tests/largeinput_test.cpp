// Large inputs of every kind of byte the readers treat apart, converted by each form of body:
// the files must stay byte for byte what they were when the readers were made fast.
#include "lcx_dll.h"

#include "vx/testing/testsupport.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>

#include <string>

namespace {

using namespace lcxtest;

// The source file's write time is pinned to this value because the tq3 header stores it, and the
// digests below cover the header too.
constexpr std::int64_t kLargeSourceTime = 1700000000;

// A fixed sequence of tokens, the same on every machine.
class Tokens {
public:
    // Counts tokens, not bytes, and picks by remainder, so a token listed three times, like the
    // comma in VariedCsv, comes up three times as often. The list must not be empty, or the
    // remainder divides by zero.
    std::string Draw(const std::vector<std::string>& tokens, size_t count)
    {
        std::string out;
        for (size_t i = 0; i < count; ++i)
            out += tokens[Next() % tokens.size()];
        return out;
    }
    std::uint32_t Next()
    {
        // Unsigned arithmetic wraps at 64 bits by definition, which keeps the sequence the same
        // everywhere. The upper 31 bits are returned because the low bits of such a generator
        // repeat after short periods.
        state_ = state_ * 6364136223846793005ull + 1442695040888963407ull;
        return std::uint32_t(state_ >> 33);
    }

private:
    std::uint64_t state_ = 7;
};

std::string VariedCsv(bool utf8)
{
    using namespace std::string_literals;
    std::vector<std::string> tokens = {"a", "bc", "\"", "\"\"", ",", ",", ",", "\r\n", "\n", "\r", "\0"s,
                                       " ", "12.5", "xyz"};
    if (utf8) {
        tokens.insert(tokens.end(), {"\xC3\x81rv\xC3\xADzt\xC5\xB1r\xC5\x91", "\xE6\x97\xA5\xE6\x9C\xAC"});
        // Index 10 is the "\0"s entry. The insertion above went to the end and did not move it,
        // but a new token placed earlier in the list would.
        tokens.erase(tokens.begin() + 10);  // no zero byte: it keeps the text UTF-8
    } else {
        tokens.insert(tokens.end(), {"\xE1\xE9", "\x8A\x9E", "\x82\xA0", "\x81"});
    }
    Tokens draw;
    // The end mark after the table, then a 0x1A that ends the file where there is one.
    return draw.Draw(tokens, 150000) + "\n[Template]\nafter,1\n" + (utf8 ? "" : "\x1A" + draw.Draw(tokens, 100));
}

// The code must be the one the build accepts, or the conversion is refused. Messages run from 10
// down to 1, so file order and message number disagree, and keys vary in case, spacing and line
// ends.
std::string VariedMsq(const std::string& code)
{
    Tokens draw;
    const std::vector<std::string> text = {"a", "bc", "\"", ",", " ", "\xE1\xE9", "\x8A\x9E", "\x83\x40", "ABC",
                                           "'s'", "\t", "\x88\x9F"};
    std::string m = "[message]\r\n  printerid = " + code + " \r\n";
    for (int k = 10; k >= 1; --k) {
        m += "; note " + std::to_string(k) + "\r\n\r\n[ MsgData" + std::to_string(k) + " ]\r\n";
        // Messages 9, 6 and 3 get no flag at all; of the others, odd numbers get 1 and even ones a
        // 0 after a space.
        if (k % 3)
            m += "SELECTED=" + std::string(k % 2 ? "1" : " 0") + "\r\n";
        // Up to 699 tokens, far beyond the 64 codes a record can hold, so the cut is exercised as
        // well.
        m += "PrintMsg=" + draw.Draw(text, draw.Next() % 700) + "\r\n";
        m += "  DispMsg  =  \"" + draw.Draw(text, draw.Next() % 300) + "\"\n";
        if (k == 4)
            m += "[MsgData4]\r\nPrintMsg=second\r\n";
    }
    // Many sections after the messages: the reader must find its keys in a large file.
    for (int s = 0; m.size() < (size_t(3) << 20); ++s)
        m += "[Note" + std::to_string(s) + "]\r\nText=" + draw.Draw(text, 40) + "\r\n";
    return m;
}

std::uint64_t Fnv1a(const std::string& bytes)
{
    std::uint64_t h = 1469598103934665603ull;
    // The bytes are read as unsigned: a signed char from 0x80 up would be sign-extended and flip
    // the upper bits of the hash.
    for (unsigned char c : bytes)
        h = (h ^ c) * 1099511628211ull;
    return h;
}

TEST(LcxLargeInput, ConversionsKeepTheirBytes)
{
    struct Case {
        const char* build;
        const char* code;
        unsigned page;
        const char* source;  // csv, utf8.csv or msq
        size_t size;
        std::uint64_t digest;
    };
    const Case cases[] = {
        {"LcxZN70", "3135", 1250, "csv", 172708, 0xae1c82069172d0bb},
        {"LcxZN70", "3135", 1250, "utf8.csv", 193788, 0x84ad8094e4e8e6a},
        {"LcxZN70", "3135", 932, "csv", 172708, 0x8246830e0db98765},
        {"LcxVX740C", "6230", 1250, "csv", 172700, 0xa337a4a2f8902d71},
        {"LcxFV9", "5530", 1250, "csv", 14088, 0x51f439760c868a95},
        {"LcxVX620", "5830", 1250, "csv", 14088, 0x4e3bac5a0bcdc01e},
        {"LcxVX730", "4930", 1250, "utf8.csv", 261008, 0xa39686126a57f34b},
        {"LcxZN70", "3135", 1250, "msq", 1706, 0x724aaa683abc79ea},
        {"LcxZN70", "3135", 932, "msq", 1706, 0x724aaa683abc79ea},
        {"LcxWB62", "5030", 1250, "msq", 1706, 0x480e79a0d2c6e2fb},
        {"LcxHX48", "3432", 1250, "msq", 1706, 0x1dd67c347b04c03c},
        {"LcxWB33T", "5130", 1250, "msq", 1706, 0x53232a18b4d4e344},
    };
    vx::test::TempDir dir;
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.build) + " " + std::to_string(c.page) + " " + c.source);
        // Code page and clock are process-wide in the library, so each case loads its own copy and
        // inherits nothing from the case before.
        FreshDll d(c.build);
        ASSERT_NE(d.handle, nullptr);
        ASSERT_EQ(d.LcxSetAnsiCodePage(c.page), 1);
        d.LcxSetClock(Ticks(kLargeSourceTime + 3600));
        d.Initialize(c.code);
        const std::string kind = c.source;
        const std::string src = dir / ("large." + kind);
        vx::test::WriteAll(src, kind == "msq" ? VariedMsq(c.code) : VariedCsv(kind == "utf8.csv"));
        timespec t[2] = {{kLargeSourceTime, 0}, {kLargeSourceTime, 0}};
        // This has to follow the write, which would otherwise set the time to now.
        ASSERT_EQ(utimensat(AT_FDCWD, src.c_str(), t, 0), 0);
        const std::string dst = dir / "large.tq3";
        // Removing the last case's output keeps a stale file from being read as this one's result.
        std::remove(dst.c_str());
        ASSERT_EQ((kind == "msq" ? d.CnvMsqToTq3 : d.CnvCsvToTq3)(src.c_str(), dst.c_str()), 1);
        const std::string out = vx::test::ReadAll(dst);
        EXPECT_EQ(out.size(), c.size);
        EXPECT_EQ(Fnv1a(out), c.digest) << std::hex << Fnv1a(out);
        std::remove(src.c_str());
    }
}

} // namespace
