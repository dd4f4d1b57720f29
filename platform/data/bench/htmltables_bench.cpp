// Pages of many HTML tables bound by caption, each read in a process of its own: the time to
// list the tables and read the last one, and the process's peak memory. The cases: 100,000
// tables, a million, and a page as large as the reader takes (128 MiB) of the smallest tables.
#include "vx/base/codepage.h"
#include "vx/base/fsutil.h"
#include "vx/data/connection.h"
#include "vx/data/error.h"
#include "vx/data/recordset.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>

using namespace vx::data;

namespace {

constexpr std::size_t kMostBytes = std::size_t(128) << 20;

// The process's peak resident memory in MB.
long PeakMegabytes()
{
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind("VmHWM:", 0) == 0)
            return std::atol(line.c_str() + 6) / 1024;
    return -1;
}

// tables captioned C1..Cn of a header row and one row; or, with tables 0, as many small
// tables without captions as fit in the reader's most bytes. Answers the count.
long MakePage(const std::string& path, long tables)
{
    std::ofstream out(path, std::ios::binary);
    out << "<html><body>\n";
    std::size_t bytes = 13;
    long n = 0;
    for (long i = 1; tables ? i <= tables : true; ++i, ++n) {
        const std::string t = tables ? "<table><caption>C" + std::to_string(i) + "</caption><tr><th>n</th></tr><tr><td>" +
                                           std::to_string(i) + "</td></tr></table>\n"
                                     : "<table><tr><td>r" + std::to_string(i) + "</td></tr></table>\n";
        if (!tables && bytes + t.size() + 15 > kMostBytes)
            break;
        out << t;
        bytes += t.size();
    }
    out << "</body></html>\n";
    return n;
}

int ReadPage(const char* path, long tables)
{
    const auto start = std::chrono::steady_clock::now();
    long listed = 0;
    std::string last;
    try {
        auto c = Connection::Create();
        c->PutMode(adModeRead | adModeShareDenyNone);
        c->Open(u" Provider=Microsoft.Jet.OLEDB.4.0;Data Source=" + vx::FromUtf8(path) +
                u";Extended Properties=\"HTML Import;HDR=NO\"");
        auto schema = c->OpenSchema(adSchemaTables);
        for (; !schema->GetEOF(); schema->MoveNext())
            ++listed;
        auto rs = Recordset::Create();
        const std::u16string name = tables > 0 ? u"C" + vx::FromUtf8(std::to_string(tables)) : u"Table" + vx::FromUtf8(std::to_string(-tables));
        rs->Open(u"SELECT * FROM [" + name + u"]", c, adOpenStatic, adLockReadOnly, adCmdText);
        rs->MoveLast();
        last = vx::ToUtf8(rs->GetFields().Item(0L).GetValue().AsString());
    } catch (const ComError& e) {
        std::printf("failed: %s\n", e.what());
        return 1;
    }
    const double s = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    std::printf("%lld MB page: %ld tables listed, the last reads %s, %.2f s, peak %ld MB\n",
                static_cast<long long>(std::filesystem::file_size(path) >> 20), listed, last.c_str(), s,
                PeakMegabytes());
    return 0;
}

} // namespace

// No argument: every case, each in a process of its own; "PAGE TABLES" reads one page (a
// negative count: the page of uncaptioned tables, the last named by its number).
int main(int argc, char** argv)
{
    if (argc == 3)
        return ReadPage(argv[1], std::atol(argv[2]));
    std::string dir = vx::UserTempFolder() + "/htmltables-bench-XXXXXX";
    if (!mkdtemp(dir.data()))
        return 2;
    const std::string self = std::filesystem::read_symlink("/proc/self/exe").string();
    int failed = 0;
    for (long tables : {100000L, 1000000L, 0L}) {
        const std::string page = dir + "/page.html";
        const long made = MakePage(page, tables);
        failed += std::system(("'" + self + "' '" + page + "' " + std::to_string(tables ? made : -made)).c_str()) != 0;
    }
    std::filesystem::remove_all(dir);
    return failed ? 1 : 0;
}
