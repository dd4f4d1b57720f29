// Pages of many HTML tables bound by caption, each read in a process of its own: the time to
// list the tables and read the last one, and that process's peak memory. The cases: 100,000
// tables, a million, and a page as large as the reader takes (128 MiB) of the smallest tables.
#include "vx/base/codepage.h"
#include "vx/base/fsutil.h"
#include "vx/data/connection.h"
#include "vx/data/error.h"
#include "vx/data/recordset.h"
#include "vx/testing/bounded.h"

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

using namespace vx::data;

namespace {

constexpr std::size_t kMostBytes = std::size_t(128) << 20;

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

// Lists the page's tables and reads the last one, the named one.
std::string ReadPage(const std::string& path, const std::u16string& last)
{
    auto c = Connection::Create();
    c->PutMode(adModeRead | adModeShareDenyNone);
    c->Open(u" Provider=Microsoft.Jet.OLEDB.4.0;Data Source=" + vx::FromUtf8(path) +
            u";Extended Properties=\"HTML Import;HDR=NO\"");
    auto schema = c->OpenSchema(adSchemaTables);
    long listed = 0;
    for (; !schema->GetEOF(); schema->MoveNext())
        ++listed;
    auto rs = Recordset::Create();
    rs->Open(u"SELECT * FROM [" + last + u"]", c, adOpenStatic, adLockReadOnly, adCmdText);
    rs->MoveLast();
    return std::to_string(listed) + " tables listed, the last reads " +
           vx::ToUtf8(rs->GetFields().Item(0L).GetValue().AsString());
}

} // namespace

int main()
{
    std::string dir = vx::UserTempFolder() + "/htmltables-bench-XXXXXX";
    if (!mkdtemp(dir.data()))
        return 2;
    const std::string page = dir + "/page.html";
    bool ok = true;
    for (long tables : {100000L, 1000000L, 0L}) {
        const long made = MakePage(page, tables);
        const std::u16string last = vx::FromUtf8((tables ? "C" : "Table") + std::to_string(made));
        // In a child of its own, so that the peak memory is this page's.
        const vx::test::BoundedRun run = vx::test::RunBounded([&] { return ReadPage(page, last); }, 300);
        std::printf("%lld MB page: %s, %.2f s, peak %ld MB\n",
                    static_cast<long long>(std::filesystem::file_size(page) >> 20), run.result.c_str(), run.seconds,
                    run.peakMb);
        ok = ok && run.exited && run.result.rfind(std::to_string(made) + " tables", 0) == 0;
    }
    std::filesystem::remove_all(dir);
    return ok ? 0 : 1;
}
