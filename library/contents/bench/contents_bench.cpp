// Times of the store's queries on a large library: ms per unique-name query (each on another
// folder than the last), per unique-title query (the whole library) and per folder fill (every
// field of every record of a folder, thumbnails included).
//
//   vx_contents_bench [records [folders]]      (defaults 100000 and 1000)
#include "vx/base/codepage.h"
#include "vx/base/fsutil.h"
#include "vx/contents/contentctl.h"
#include "vx/data/connection.h"
#include "vx/data/libraryschema.h"
#include "vx/data/provider.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

namespace {

using vx::data::Variant;
using Clock = std::chrono::steady_clock;

// Record i is filed under id 10 + i % folders, and FindFolder turns the path "fN" into 10 + N.
// Both sides must use this base, or the queries would look in folders that hold no records.
constexpr int kFirstFolderId = 10;
// A row takes 96 * 3 = 288 bytes, already a multiple of 4 as BMP requires, so Thumbnail writes no
// row padding. An edge that breaks this would need padding, and one above 255 would not fit the
// single header byte it is stored in.
constexpr int kEdge = 96;

// Answers the control's folder lookups by arithmetic instead of from a folder tree, so a lookup
// adds next to nothing to the times. With 1000 folders, "f7" gives id 17 and "f1000" is not found.
class Folders : public vx::contents::IContentFolders {
public:
    explicit Folders(int count) : count_(count) {}
    bool FindFolder(const CString& path, int* id, int* kind) override
    {
        const int n = std::atoi(vx::ToUtf8(path.View()).c_str() + 1);
        if (path.IsEmpty() || path[0] != u'f' || n < 0 || n >= count_)
            return false;
        *id = kFirstFolderId + n;
        *kind = 2;
        return true;
    }
    bool IsDeletedFolderId(int) override { return false; }

private:
    int count_;
};

// A 96 x 96 24-bit BMP file as the editor stores thumbnails.
std::vector<std::uint8_t> Thumbnail(unsigned seed)
{
    // 54 header bytes and 288 * 96 pixel bytes make 27702 in all.
    const std::uint32_t row = kEdge * 3, size = 54 + row * kEdge;
    std::vector<std::uint8_t> b(size);
    b[0] = 'B';
    b[1] = 'M';
    // The file size goes in low byte first: 27702 is 0x6C36, stored as 36 6C 00 00.
    for (int i = 0; i < 4; ++i)
        b[2 + i] = std::uint8_t(size >> (8 * i));
    // The header fields from here on are wider than a byte, but their values fit in the lowest
    // one; the vector's zero fill supplies the rest.
    b[10] = 54;
    b[14] = 40;
    b[18] = kEdge;
    b[22] = kEdge;
    b[26] = 1;
    b[28] = 24;
    for (std::uint32_t i = 54; i < size; ++i) {
        // Unsigned arithmetic wraps, so a seed gives the same picture on every run. The byte comes
        // from bits 16 to 23 because the low bits of such a generator repeat after short periods.
        seed = seed * 1103515245u + 12345u;
        b[i] = std::uint8_t(seed >> 16);
    }
    return b;
}

double Ms(Clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }

} // namespace

int main(int argc, char** argv)
{
    const int records = argc > 1 ? std::atoi(argv[1]) : 100000;
    const int folders = argc > 2 ? std::atoi(argv[2]) : 1000;
    if (records <= 0 || folders <= 0) {
        std::fprintf(stderr, "usage: vx_contents_bench [records [folders]]\n");
        return 2;
    }
    const std::string temp = vx::UserTempFolder();
    // mkdtemp overwrites the X's in place, so dir holds the real folder name afterwards.
    std::string dir = temp + "/contents-bench-XXXXXX";
    if (temp.empty() || !::mkdtemp(dir.data())) {
        std::fprintf(stderr, "no temporary folder\n");
        return 1;
    }
    const std::u16string index = vx::FromUtf8(dir + "/library.idx");
    const DATE when = 45000.5;
    {
        const auto start = Clock::now();
        if (!vx::data::CreateLibraryIndex(index))
            return 1;
        auto c = vx::data::Connection::Create();
        c->PutMode(19);
        c->Open(vx::data::JetConnectionString(index));
        const std::u16string insert = vx::data::LibraryInsertStatement(
            vx::data::kContentsLibraryTable,
            {u"FOLDERID", u"FILEPATH", u"VFILENAME", u"TITLE", u"TIME", u"PRINTED", u"BITMAP", u"THUMBNAILTIME"});
        // One transaction spans all the inserts, so the fill does not pay for a commit per record.
        c->BeginTrans();
        for (int i = 0; i < records; ++i) {
            // Dividing by folders keeps names distinct within a folder but repeats them across
            // folders. By default records 0 to 999 are all "label0.lbx", one per folder, so the
            // queries below ask for a name that is already taken.
            const std::u16string name = vx::FromUtf8("label" + std::to_string(i / folders) + ".lbx");
            // The values must stay in the order of the column list given to
            // LibraryInsertStatement.
            c->GetProvider().Execute(insert, {Variant::I4(kFirstFolderId + i % folders),
                                              vx::FromUtf8("/labels/" + std::to_string(i) + ".lbx"), name, name,
                                              Variant::Date(when), Variant::Bool(false),
                                              Variant::Bytes(Thumbnail(unsigned(i))), Variant::Date(when)});
        }
        c->CommitTrans();
        c->Close();
        std::printf("filled %d records in %d folders: %.0f ms\n", records, folders, Ms(Clock::now() - start));
    }

    Folders host(folders);
    vx::contents::CContentCtl ctl;
    ctl.SetFolders(&host);
    if (!ctl.OpenContentsDatabase(CString(vx::FromUtf8(dir))))
        return 1;
    // Waits before the first clock starts, so that this work does not overlap the timed queries.
    ctl.WaitForBackup();

    // Unique names, each on another folder than the last.
    const int nameQueries = std::min(folders, 500);
    auto start = Clock::now();
    for (int q = 0; q < nameQueries; ++q) {
        // By default the step of 7 visits folders 0, 7, 14 and so on, wrapping from 994 to 1, with
        // no folder repeated in the 500 queries.
        const CString folder = CString(u"f") + CString(vx::FromUtf8(std::to_string((q * 7) % folders)));
        if (ctl.GetUniqueFileName(folder, u"label0.lbx", u"lbx", false).IsEmpty()) {
            std::fprintf(stderr, "the unique-name query failed\n");
            return 1;
        }
    }
    std::printf("unique-name query: %.3f ms\n", Ms(Clock::now() - start) / nameQueries);

    // The part of it that opens the folder.
    start = Clock::now();
    for (int q = 0; q < nameQueries; ++q) {
        const CString folder = CString(u"f") + CString(vx::FromUtf8(std::to_string((q * 11) % folders)));
        ctl.OpenFolder(folder, false);
    }
    std::printf("  of which the folder's opening: %.3f ms\n", Ms(Clock::now() - start) / nameQueries);

    const int titleQueries = 5;
    start = Clock::now();
    for (int q = 0; q < titleQueries; ++q)
        if (ctl.GetUniqueTitle(u"label0.lbx", kFirstFolderId + q, when + 1).IsEmpty()) {
            std::fprintf(stderr, "the unique-title query failed\n");
            return 1;
        }
    std::printf("unique-title query: %.3f ms\n", Ms(Clock::now() - start) / titleQueries);

    const int fills = std::min(folders, 200);
    start = Clock::now();
    std::size_t bytes = 0;
    for (int q = 0; q < fills; ++q) {
        const CString folder = CString(u"f") + CString(vx::FromUtf8(std::to_string((q * 13) % folders)));
        if (!ctl.OpenFolder(folder, false)) {
            std::fprintf(stderr, "a folder did not open\n");
            return 1;
        }
        const long n = ctl.GetRecordCount();
        ctl.MoveFirst();
        for (long i = 0; i < n; ++i) {
            vx::contents::ContentRecord r;
            ctl.GetRecordValues(r);
            // A value that is not an array counts as 0 bytes. By default a folder has 100 records,
            // so 100 * 27702 = 2770200 bytes are expected per fill.
            bytes += r[9].IsArray() ? r[9].AsBytes().size() : 0;
            ctl.MoveNext();
        }
    }
    std::printf("folder fill: %.3f ms (%zu thumbnail bytes)\n", Ms(Clock::now() - start) / fills, bytes / fills);
    ctl.Close();
    // The variable only has to exist; even an empty value keeps the folder.
    if (std::getenv("VX_BENCH_KEEP"))
        std::printf("kept %s\n", dir.c_str());
    else
        std::filesystem::remove_all(dir);
    return 0;
}
