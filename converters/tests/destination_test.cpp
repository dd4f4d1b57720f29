// What a conversion may do to its destination, through the exported interface: a place that
// is not a regular file is never replaced, and a failed conversion keeps the older file.
#include "lcx_dll.h"
#include "tdxfixture.h"

#include "vx/testing/testsupport.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

namespace {

using lcxtest::Dll;
using lcxfixture::Bmp1;

// Everything under the folder, links not followed.
std::set<std::string> Listing(const std::string& folder)
{
    // A set, because directory iteration has no fixed order and two listings are compared as a
    // whole. It holds names only, so changed contents have to be checked separately.
    std::set<std::string> names;
    for (const auto& e : std::filesystem::recursive_directory_iterator(folder))
        names.insert(e.path().string());
    return names;
}

// The kind of what is at path itself, and where a link leads.
std::string Kind(const std::string& path)
{
    // lstat describes the link itself; stat would follow it, and the link test below could never
    // succeed.
    struct stat st;
    if (::lstat(path.c_str(), &st) != 0)
        return "missing";
    if (S_ISLNK(st.st_mode))
        return "link to " + std::filesystem::read_symlink(path).string();
    if (S_ISFIFO(st.st_mode))
        return "fifo";
    if (S_ISDIR(st.st_mode))
        return "folder";
    return S_ISREG(st.st_mode) ? "file" : "other";
}

// The intermediate of the package route goes to the user's temporary folder: here, under the
// test's own folder, where the listing sees it.
class ScopedTmpDir {
public:
    // Copies the old value into a string, since the pointer getenv returns may no longer hold it
    // after setenv. had_ tells a variable that was unset from one that was empty, so that the
    // destructor can restore either state.
    explicit ScopedTmpDir(const std::string& folder)
    {
        if (const char* v = std::getenv("TMPDIR"))
            saved_ = v;
        had_ = std::getenv("TMPDIR") != nullptr;
        setenv("TMPDIR", folder.c_str(), 1);
    }
    ~ScopedTmpDir()
    {
        if (had_)
            setenv("TMPDIR", saved_.c_str(), 1);
        else
            unsetenv("TMPDIR");
    }

private:
    std::string saved_;
    bool had_ = false;
};

TEST(LcxDestination, WhatIsNotARegularFileIsRefused)
{
    vx::test::TempDir dir;
    // Declared after dir and so destroyed before it: TMPDIR is put back before the folder object
    // goes.
    ScopedTmpDir tmp(dir.path());
    Dll* d = lcxtest::Load("LcxZN70");
    ASSERT_NE(d, nullptr);
    d->Initialize("3135");
    vx::test::WriteAll(dir / "t.tdx", "[Template]\nUnit=720\nPrinterID=3135\nSize=576,2880\nTextNum=1\n"
                                      "[Text1]\nRect=0,0,100,100\nText=A\n");
    vx::test::WriteAll(dir / "d.csv", "k,v\r\n");
    vx::test::WriteAll(dir / "b.bmp", Bmp1(8, {std::string(1, '\0')}));
    vx::test::WriteAll(dir / "m.msq", "[Message]\nPrinterID=3135\n[MsgData1]\nPrintMsg=A\n");
    // Eighty filler bytes are enough of a transfer file for CnvTq3ToQpk, as the loop below shows.
    vx::test::WriteAll(dir / "s.tq3", std::string(80, 'x'));
    struct Entry {
        const char* name;
        LcxConvertFn fn;
        std::string source;
    };
    const Entry entries[] = {
        {"CnvTdxToTq3", d->CnvTdxToTq3, dir / "t.tdx"}, {"CnvCsvToTq3", d->CnvCsvToTq3, dir / "d.csv"},
        {"CnvBmpToTq3", d->CnvBmpToTq3, dir / "b.bmp"}, {"CnvMsqToTq3", d->CnvMsqToTq3, dir / "m.msq"},
        {"CnvTdxToQpk", d->CnvTdxToQpk, dir / "t.tdx"}, {"CnvTq3ToQpk", d->CnvTq3ToQpk, dir / "s.tq3"},
    };
    // Each source converts: a refusal below is the destination's doing.
    for (const Entry& e : entries) {
        SCOPED_TRACE(e.name);
        ASSERT_NE(e.fn, nullptr);
        // All six write to the same plain file, so from the second on the destination already
        // exists as a regular file and is accepted. This runs before the listing is taken, which
        // therefore includes ok.out.
        ASSERT_EQ(e.fn(e.source.c_str(), (dir / "ok.out").c_str()), 1) << d->TcGetLastError();
    }

    const std::string fifo = dir / "fifo.tq3", toNull = dir / "null.tq3", folder = dir / "folder.tq3",
                      toFifo = dir / "linked.tq3";
    // Opening a fifo for writing normally waits for a reader, and there is none: a converter that
    // tried it would hang the test instead of failing it.
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    ASSERT_EQ(symlink("/dev/null", toNull.c_str()), 0);
    ASSERT_EQ(mkdir(folder.c_str(), 0700), 0);
    ASSERT_EQ(symlink(fifo.c_str(), toFifo.c_str()), 0);
    // Taken once all four places exist; every refusal below is compared with this one listing.
    const std::set<std::string> before = Listing(dir.path());
    for (const std::string& dst : {fifo, toNull, folder, toFifo}) {
        const std::string kind = Kind(dst);
        for (const Entry& e : entries) {
            SCOPED_TRACE(std::string(e.name) + " to " + kind);
            EXPECT_EQ(e.fn(e.source.c_str(), dst.c_str()), 0);
            EXPECT_EQ(d->TcGetLastError(), 6);
            // A rename over a link would leave a plain file, and Kind would then answer "file"
            // instead of naming the link and its target.
            EXPECT_EQ(Kind(dst), kind);
            // No temporary file beside it, no intermediate, nothing in the folder.
            EXPECT_EQ(Listing(dir.path()), before);
        }
    }
    // For linked.tq3 the loop sees just the link, so the fifo behind it is checked once more here.
    EXPECT_EQ(Kind(fifo), "fifo");
}

// A failing template conversion over an older transfer file, for each error a writer can end
// with, in the main line, the older line and LcxVX730.
TEST(LcxDestination, FailedTemplateKeepsTheOlderFile)
{
    vx::test::TempDir dir;
    vx::test::WriteAll(dir / "a.bmp", Bmp1(8, {std::string(1, '\0')}));
    // The older line's preview, 48 x 32.
    vx::test::WriteAll(dir / "p.bmp", Bmp1(48, std::vector<std::string>(32, std::string(8, '\xFF'))));
    // Gives n numbered sections; the matching TextNum line is the caller's to write, before them.
    auto texts = [](int n) {
        std::string s;
        for (int k = 1; k <= n; ++k)
            s += "[Text" + std::to_string(k) + "]\nRect=40,0,50,10\nText=A\n";
        return s;
    };
    auto images = [](int n, const std::string& file) {
        std::string s;
        for (int k = 1; k <= n; ++k)
            s += "[Image" + std::to_string(k) + "]\nRect=0,0,8,1\nImageFile=" + file + "\n";
        return s;
    };
    const std::string mainLine = "[Template]\nUnit=720\nPrinterID=3135\nSize=5000,2880\n";
    // The LcxVX620 and LcxFV8 rows share this template head and differ in the printer id, 5830 or
    // 4C30, which matches the code their row passes to Initialize.
    auto olderLine = [](const std::string& preview, const std::string& printer = "5830") {
        return "[Template]\nUnit=180\nPaperID=258\nSize=100,400\nPrinterID=" + printer + "\nPreviewFile=" + preview + "\n";
    };
    const std::string older = olderLine("p.bmp"), fv8 = olderLine("p.bmp", "4C30");
    const std::string vx730 = "[Template]\nUnit=360\nPaperID=0\nSize=384,0\nPrinterID=4930\n";
    const std::string barcode = "BarcodeNum=1\n[Barcode1]\nRect=0,200,100,920\n";
    // Two templates for one build: good leaves the older file, bad has the fault that ends with
    // error. Both go through the same build and code, so a refusal is due to the template and not
    // to the setup.
    struct Row {
        const char* name;
        const char* build;
        const char* code;
        std::string good, bad;
        int error;
    };
    const Row rows[] = {
        {"picture missing", "LcxZN70", "3135", mainLine + "TextNum=1\n" + texts(1),
         mainLine + "ImageNum=1\n" + images(1, "none.bmp"), 2},
        {"51 images", "LcxZN70", "3135", mainLine + "ImageNum=1\n" + images(1, "a.bmp"),
         mainLine + "ImageNum=51\n" + images(51, "a.bmp"), 8},
        {"unsupported symbology", "LcxZN70", "3135", mainLine + barcode + "Data=12\n",
         mainLine + barcode + "Protocol=9\nData=A\n", 14},
        {"code data too long", "LcxZN70", "3135", mainLine + barcode + "Data=12\n",
         mainLine + barcode + "CheckDigit=1\nData=" + std::string(50, '1') + "\n", 17},
        {"older: preview missing", "LcxVX620", "5830", older + "TextNum=1\n" + texts(1),
         olderLine("none.bmp") + "TextNum=1\n" + texts(1), 2},
        {"older: 60 texts", "LcxVX620", "5830", older + "TextNum=1\n" + texts(1), older + "TextNum=60\n" + texts(60), 8},
        {"older: code data too long", "LcxVX620", "5830", older + barcode + "Data=12\n",
         older + barcode + "Data=" + std::string(47, '1') + "\n", 17},
        // LcxFV8 has no Code 128: the overflow flag, error 14 at the end.
        {"older: overflow", "LcxFV8", "4C30", fv8 + barcode + "Data=12\n", fv8 + barcode + "Protocol=7\nData=12\n", 14},
        {"LcxVX730: picture missing", "LcxVX730", "4930", vx730 + "TextNum=1\n" + texts(1),
         vx730 + "ImageNum=1\n" + images(1, "none.bmp"), 2},
        {"LcxVX730: 60 texts", "LcxVX730", "4930", vx730 + "TextNum=1\n" + texts(1), vx730 + "TextNum=60\n" + texts(60), 8},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        Dll* d = lcxtest::Load(r.build);
        ASSERT_NE(d, nullptr);
        d->Initialize(r.code);
        // Each row uses the same names, so the good conversion also has to replace the file left
        // by the row before.
        const std::string dst = dir / "label.tq3", good = dir / "good.tdx", bad = dir / "bad.tdx";
        vx::test::WriteAll(good, r.good);
        vx::test::WriteAll(bad, r.bad);
        ASSERT_EQ(d->CnvTdxToTq3(good.c_str(), dst.c_str()), 1) << d->TcGetLastError();
        const std::string kept = vx::test::ReadAll(dst);
        // More than the 64-byte header, so there is a body that a failing run could damage.
        ASSERT_GT(kept.size(), 64u);
        // Taken with the older file in place, so a leftover temporary file would show up as an
        // extra name.
        const std::set<std::string> before = Listing(dir.path());
        EXPECT_EQ(d->CnvTdxToTq3(bad.c_str(), dst.c_str()), 0);
        EXPECT_EQ(d->TcGetLastError(), r.error);
        EXPECT_EQ(vx::test::ReadAll(dst), kept);
        EXPECT_EQ(Listing(dir.path()), before);
    }
}

} // namespace
