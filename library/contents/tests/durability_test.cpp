// The library's store when its program dies or another program writes at the same time: every
// change that returned is found at the next start, and one that could not be made says so.
#include "docfixture.h"

#include "vx/contents/helpers.h"
#include "vx/data/libraryschema.h"

#include <sqlite3.h>

#include <csignal>
#include <filesystem>
#include <fstream>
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

// Two programs filing into one library at once.
class DocWriters : public DocTest {
protected:
    CString MakeFile(const std::string& name)
    {
        const std::string path = dir.path() + "/" + name;
        std::ofstream(path, std::ios::binary) << "label";
        return Wide(path);
    }
    bool File(CShelverDoc& d, const CString& path)
    {
        return d.AddFile(path, kUnclassifiedName, CString(), CString(), CString(), CString(), 0, false, nullptr, true,
                         false, -1);
    }
};

TEST_F(DocWriters, TwoProgramsFilingAtOnceKeepEveryFiling)
{
    Open();
    doc->CloseLibrary();
    doc.reset();
    constexpr int kEach = 40;
    std::vector<CString> files[2];
    for (int w = 0; w < 2; ++w)
        for (int i = 0; i < kEach; ++i)
            files[w].push_back(MakeFile("w" + std::to_string(w) + "_" + std::to_string(i) + ".lbx"));
    // Each writer reports how many of its filings returned true; both start together.
    int go[2];
    ASSERT_EQ(::pipe(go), 0);
    pid_t pids[2];
    int results[2][2];
    for (int w = 0; w < 2; ++w) {
        ASSERT_EQ(::pipe(results[w]), 0);
        pids[w] = ::fork();
        ASSERT_GE(pids[w], 0);
        if (pids[w] == 0) {
            CShelverDoc child;
            child.OpenLibrary();
            char c;
            if (::read(go[0], &c, 1) != 1)
                ::_exit(2);
            unsigned char ok = 0;
            for (const CString& f : files[w])
                ok += File(child, f) ? 1 : 0;
            child.CloseLibrary();
            if (::write(results[w][1], &ok, 1) != 1)
                ::_exit(2);
            ::_exit(0);
        }
        ::close(results[w][1]);
    }
    ASSERT_EQ(::write(go[1], "gg", 2), 2);
    int returned = 0;
    for (int w = 0; w < 2; ++w) {
        unsigned char ok = 0;
        EXPECT_EQ(::read(results[w][0], &ok, 1), 1);
        returned += ok;
        int status = 0;
        ::waitpid(pids[w], &status, 0);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
        ::close(results[w][0]);
    }
    ::close(go[0]);
    ::close(go[1]);
    EXPECT_EQ(returned, 2 * kEach);
    Open();
    EXPECT_EQ(Names(kUnclassifiedName).size(), std::size_t(2 * kEach));
}

TEST_F(DocWriters, AFilingRefusedWhileAnotherHoldsTheLockIsToldAndNothingIsWritten)
{
    Open();
    const CString refused = MakeFile("refused.lbx");
    // Another program holds the write lock for longer than a writer waits.
    sqlite3* other = nullptr;
    ASSERT_EQ(sqlite3_open(vx::NativePath((base + u"/library.idx").View()).c_str(), &other), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(other, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr), SQLITE_OK);
    EXPECT_FALSE(File(*doc, refused));
    ASSERT_EQ(sqlite3_exec(other, "COMMIT", nullptr, nullptr, nullptr), SQLITE_OK);
    sqlite3_close(other);
    EXPECT_TRUE(Names(kUnclassifiedName).empty());
    // Once the lock is free the same filing goes through.
    EXPECT_TRUE(File(*doc, refused));
    EXPECT_EQ(Names(kUnclassifiedName), std::vector<std::u16string>{u"refused.lbx"});
}

} // namespace
} // namespace vx::test

namespace vx::test {
namespace {

TEST_F(DocTest, ADamagedLibraryIsToldOnceAndNotOpened)
{
    Open();
    doc->CloseLibrary();
    doc.reset();
    const std::string index = vx::ToUtf8(std::u16string((base + u"/library.idx").View()));
    const std::string good = ReadAll(index);
    ASSERT_GT(good.size(), 2u * 4096);
    const std::string damaged = good.substr(0, 2 * 4096) + std::string(good.size() - 2 * 4096, '\x5a');
    WriteAll(index, damaged);
    std::filesystem::remove(vx::ToUtf8(std::u16string((base + u"/library0.idx").View())));
    vx::ScriptMessageBoxes({}, false);
    vx::ScriptMessageBoxes({IDOK});
    Open();
    EXPECT_FALSE(doc->IsLibraryOpen());
    // The damage's own message, not the general one that the library cannot be opened.
    ASSERT_EQ(vx::MessageBoxRecord().size(), 1u);
    EXPECT_EQ(vx::MessageBoxRecord()[0].text, vx::LoadStringOrEmpty(vx::contents::kIdpDamagedNoBackup));
    EXPECT_EQ(ReadAll(index), damaged);
}

} // namespace
} // namespace vx::test
