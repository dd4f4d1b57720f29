// The library's store when its program dies: every change that returned is found at the next
// start, folders and records alike.
#include "docfixture.h"

#include "vx/data/libraryschema.h"

#include <csignal>
#include <filesystem>
#include <cstdio>
#include <string>

#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace vx::contents;

namespace vx::test {
namespace {

class DocKilled : public DocTest {
protected:
    static CString FolderPath(int i)
    {
        CString path;
        path.Format(u"%s\\F%d", kUnclassifiedName, i);
        return path;
    }
    static CString RecordName(int i)
    {
        CString name;
        name.Format(u"r%d.lbx", i);
        return name;
    }

    // In a child of its own: opens the library and, from `first` on, makes a folder, files a
    // record and moves it into that folder, telling the pipe each step that returned. It runs
    // until it is killed.
    pid_t StartWriter(int first, int out)
    {
        const pid_t pid = ::fork();
        if (pid != 0)
            return pid;
        CShelverDoc child;
        child.OpenLibrary();
        for (int i = first;; ++i) {
            const CString file = Wide(dir.path() + "/r" + std::to_string(i) + ".lbx");
            std::FILE* f = std::fopen(vx::NativePath(file.View()).c_str(), "wb");
            std::fputs("label", f);
            std::fclose(f);
            CString folderName;
            folderName.Format(u"F%d", i);
            FolderNode* folder = child.NewFolderNode(&child.UnclassifiedRoot(), folderName);
            CString name = RecordName(i);
            const bool ok = folder &&
                            child.AddFile(file, kUnclassifiedName, name, CString(), CString(), CString(), 0, false,
                                          nullptr, true, false, -1) &&
                            child.TransferItems(name, kUnclassifiedName, FolderPath(i), false, false);
            const char c = ok ? 1 : 0;
            if (::write(out, &c, 1) != 1)
                ::_exit(2);
        }
    }
};

TEST_F(DocKilled, EveryMoveIntoANewFolderThatReturnedSurvivesAKill)
{
    Open();
    doc->CloseLibrary();
    doc.reset();
    std::vector<int> returned;
    int next = 0;
    // Killed after a few steps each time, somewhere inside the step after them.
    for (int steps : {1, 2, 3, 5}) {
        int pipeFds[2];
        ASSERT_EQ(::pipe(pipeFds), 0);
        const pid_t pid = StartWriter(next, pipeFds[1]);
        ASSERT_GT(pid, 0);
        ::close(pipeFds[1]);
        for (int got = 0; got < steps; ++got) {
            pollfd p{pipeFds[0], POLLIN, 0};
            ASSERT_EQ(::poll(&p, 1, 30000), 1) << "the writer stopped";
            char c = 0;
            ASSERT_EQ(::read(pipeFds[0], &c, 1), 1);
            ASSERT_EQ(c, 1) << "step " << next + got << " failed";
            returned.push_back(next + got);
        }
        ::kill(pid, SIGKILL);
        int status = 0;
        ::waitpid(pid, &status, 0);
        ::close(pipeFds[0]);
        Open();
        for (int i : returned) {
            ASSERT_NE(doc->GetFolderByPath(FolderPath(i)), nullptr) << "folder " << i << " after " << steps;
            EXPECT_EQ(Names(FolderPath(i)), std::vector<std::u16string>{std::u16string(RecordName(i).View())})
                << "folder " << i << " after " << steps;
        }
        doc->CloseLibrary();
        doc.reset();
        // The next writer starts after every step the killed one may have begun.
        while (std::filesystem::exists(dir.path() + "/r" + std::to_string(next) + ".lbx"))
            ++next;
    }
}

} // namespace
} // namespace vx::test
