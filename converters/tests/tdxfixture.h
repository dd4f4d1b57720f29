// What the in-process template tests share: little-endian words in byte strings, one-bit
// bitmap files, sample paper tables, the header of a template transfer file, and a fixture
// that writes sources with a fixed write time and converts them.
#pragma once

#include "lcx/convert.h"
#include "lcx/library.h"
#include "lcx/tq3.h"

#include "vx/base/datetime.h"
#include "vx/testing/testsupport.h"

#include <gtest/gtest.h>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

namespace lcxfixture {

using Bytes = std::string;

constexpr std::int64_t kSourceTime = 1700000000;  // 2023-11-14 22:13:20 UTC, 23:13:20 in Budapest

// FILETIME ticks of a Unix time.
constexpr std::int64_t Ticks(std::int64_t unixSeconds) { return (unixSeconds + 11644473600LL) * 10000000LL; }

inline void W16(Bytes& b, unsigned v)
{
    b += char(v & 0xFF);
    b += char(v >> 8 & 0xFF);
}
inline void W32(Bytes& b, std::uint32_t v)
{
    W16(b, v & 0xFFFF);
    W16(b, v >> 16);
}
inline void Words(Bytes& b, std::initializer_list<unsigned> words)
{
    for (unsigned w : words)
        W16(b, w);
}
inline void Repeat(Bytes& b, unsigned word, int n)
{
    for (int k = 0; k < n; ++k)
        W16(b, word);
}
inline unsigned At16(const Bytes& b, size_t at) { return std::uint8_t(b[at]) | std::uint8_t(b[at + 1]) << 8; }
inline std::uint32_t At32(const Bytes& b, size_t at) { return At16(b, at) | std::uint32_t(At16(b, at + 2)) << 16; }

inline bool Exists(const std::string& path)
{
    struct stat st;
    return ::stat(path.c_str(), &st) == 0;
}

// Files beside path that a save through a temporary file would leave (".name.XXXXXX").
inline int TemporaryFiles(const std::string& path)
{
    const size_t slash = path.rfind('/');
    const std::string folder = path.substr(0, slash), prefix = "." + path.substr(slash + 1) + ".";
    int n = 0;
    if (DIR* d = opendir(folder.c_str())) {
        while (const dirent* e = readdir(d))
            n += std::string_view(e->d_name).starts_with(prefix);
        closedir(d);
    }
    return n;
}

// A one-bit bitmap file: rows bottom first, each given as its bytes (padded to 4 here);
// palette entry 0 black and 1 white unless given.
inline Bytes Bmp1(int width, const std::vector<Bytes>& rows, const Bytes& palette0 = Bytes(4, '\0'),
                  const Bytes& palette1 = Bytes("\xFF\xFF\xFF\x00", 4))
{
    const size_t stride = (size_t(width) + 31) / 32 * 4;
    Bytes f = "BM";
    W32(f, std::uint32_t(62 + stride * rows.size()));
    W32(f, 0);
    W32(f, 62);
    W32(f, 40);
    W32(f, std::uint32_t(width));
    W32(f, std::uint32_t(rows.size()));
    W16(f, 1);
    W16(f, 1);
    W32(f, 0);
    W32(f, std::uint32_t(stride * rows.size()));
    W32(f, 2835);
    W32(f, 2835);
    W32(f, 2);
    W32(f, 0);
    f += palette0 + palette1;
    for (Bytes r : rows) {
        r.resize(stride, '\0');
        f += r;
    }
    return f;
}

// A sample paper entry (not a real medium): tape width byte 1, label length (mm) at 2, image
// offset at 5, print width at 7, printable length at 9, paper id at 20; the last byte marked.
inline Bytes PaperEntryBytes(int width, int length, int offset, int printWidth, int printable, int id)
{
    Bytes e(126, '\0');
    auto put = [&](size_t at, int v) {
        e[at] = char(v);
        e[at + 1] = char(v >> 8);
    };
    e[1] = char(width);
    put(2, length);
    put(5, offset);
    put(7, printWidth);
    put(9, printable);
    put(20, id);
    e[125] = '\x5A';
    return e;
}

// A model data file of these paper entries, each in slot 0.
inline Bytes PaperTable(const std::vector<Bytes>& entries)
{
    Bytes data = "\x1B\x69\x55\x77";
    data += char(entries.size());
    for (const Bytes& e : entries)
        data += '\0' + e;
    return data;
}

// The 64-byte header of a template transfer file with that body: the printer's id bytes at
// 2, the body's byte sum, length and the source time, the title at 32 and the database at 48.
inline Bytes TemplateHeader(const Bytes& body, std::string_view printer, std::string_view title,
                            std::string_view database)
{
    Bytes h(64, '\0');
    h[0] = char(0x90);
    h[1] = 64;
    std::memcpy(&h[2], printer.data(), printer.size());
    h[7] = 0x01;
    unsigned sum = 0;
    for (char c : body)
        sum += std::uint8_t(c);
    h[14] = char(sum & 0xFF);
    h[15] = char(sum >> 8 & 0xFF);
    Bytes n;
    W32(n, std::uint32_t(body.size()));
    W32(n, std::uint32_t(Ticks(kSourceTime)));
    W32(n, std::uint32_t(Ticks(kSourceTime) >> 32));
    h.replace(16, 12, n);
    std::memcpy(&h[32], title.data(), title.size());
    std::memcpy(&h[48], database.data(), database.size());
    return h;
}

// Sources in a temporary folder, written at kSourceTime, converted in Budapest's time zone.
class TemplateTest : public ::testing::Test {
protected:
    TemplateTest() : zone_("Europe/Budapest") {}

    std::string Write(const std::string& name, const std::string& text)
    {
        const std::string path = dir / name;
        vx::test::WriteAll(path, text);
        timespec t[2] = {{kSourceTime, 0}, {kSourceTime, 0}};
        EXPECT_EQ(utimensat(AT_FDCWD, path.c_str(), t, 0), 0) << path;
        return path;
    }

    // The paper entries as the build's model data.
    void LoadPaper(lcx::Library& lib, const std::vector<Bytes>& entries)
    {
        vx::test::WriteAll(dir / "paper.bin", PaperTable(entries));
        lib.LoadModelData(dir / "paper.bin");
    }

    // Converts over an older file: the new file's bytes. A failed conversion must keep the
    // older file and leave no temporary file; its bytes are then those it built in memory,
    // empty when it stopped before writing.
    Bytes Convert(lcx::Library& lib, const std::string& tdx)
    {
        const std::string dst = dir / "out.tq3";
        const Bytes older = "an older template file";
        vx::test::WriteAll(dst, older);
        result = lcx::ConvertTdx(lib, tdx.c_str(), dst.c_str());
        if (result == 1)
            return vx::test::ReadAll(dst);
        EXPECT_EQ(vx::test::ReadAll(dst), older);
        EXPECT_EQ(TemporaryFiles(dst), 0);
        const int error = lib.lastError;
        lcx::Tq3File built(lib.Model());
        EXPECT_EQ(lcx::BuildTdx(lib, tdx.c_str(), built), result);
        EXPECT_EQ(lib.lastError, error);
        return built.Data();
    }

    vx::ScopedTimeZone zone_;
    vx::test::TempDir dir;
    int result = -1;
};

} // namespace lcxfixture
