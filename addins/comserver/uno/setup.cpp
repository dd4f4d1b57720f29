/*
 * Runs the sheet's setup dialog as a separate program and brings back the layout it writes. Run
 * puts the cells as text into a private temporary folder, starts the program with the paths of
 * that grid and of the answer, and waits for it to end. The frame's window is disabled for the
 * wait and the folder is removed on return. Any false return leaves the layout as it was.
 */
#include "unohost.h"

#include "vx/base/codepage.h"

#include <com/sun/star/awt/XWindow.hpp>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>

#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace vx::comserver::uno {

namespace {

constexpr char kProgram[] = "VxSheetSetup";

// A private folder for the grid and the answer, gone with the dialog.
class TempFolder {
public:
    TempFolder()
    {
        const char* tmp = std::getenv("TMPDIR");
        std::string pattern = std::string(tmp && *tmp ? tmp : "/tmp") + "/vxsheetsetup-XXXXXX";
        // mkdtemp writes the final name into the pattern itself. If it fails the path stays empty,
        // which Run checks.
        if (::mkdtemp(pattern.data()))
            path_ = pattern;
    }
    ~TempFolder()
    {
        if (path_.empty())
            return;
        // rmdir removes only an empty folder, so a further file put there needs its own line here.
        std::remove((path_ + "/grid.txt").c_str());
        std::remove((path_ + "/layout.txt").c_str());
        ::rmdir(path_.c_str());
    }
    const std::string& Path() const { return path_; }

private:
    std::string path_;
};

// The frame's window takes no input while the dialog runs, as under a modal dialog.
class WindowLock {
public:
    explicit WindowLock(const css::uno::Reference<css::frame::XFrame>& frame)
    {
        try {
            if (frame.is())
                window_ = frame->getContainerWindow();
            if (window_.is())
                window_->setEnable(false);
        } catch (const css::uno::Exception&) {
            // A window that could not be disabled is forgotten, so the destructor does not enable
            // it.
            window_.clear();
        }
    }
    ~WindowLock()
    {
        try {
            if (window_.is())
                window_->setEnable(true);
        } catch (const css::uno::Exception&) {
        }
    }

private:
    css::uno::Reference<css::awt::XWindow> window_;
};

} // namespace

bool ProgramSheetSetup::Run(vx::addin::CSheetCells& cells, CString& layout)
{
    const std::string program = folder_ + "/" + kProgram;
    struct stat st {};
    if (::stat(program.c_str(), &st) != 0 || !S_ISREG(st.st_mode))
        return false;
    // The office's extension manager does not keep file modes.
    if ((st.st_mode & S_IXUSR) == 0 && ::chmod(program.c_str(), (st.st_mode & 0777) | S_IXUSR) != 0)
        return false;
    TempFolder dir;
    if (dir.Path().empty())
        return false;
    const std::string grid = dir.Path() + "/grid.txt";
    const std::string answer = dir.Path() + "/layout.txt";
    {
        std::ofstream out(grid, std::ios::binary);
        out << vx::addin::GridToText(cells);
        if (!out)
            return false;
    }
    // argv points into these strings, so args must not change once the pointers are taken.
    std::vector<std::string> args{program, "--grid", grid, "--out", answer};
    std::vector<char*> argv;
    for (std::string& a : args)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    int status = 0;
    {
        // The block ends the lock on every way out, before the answer is read.
        WindowLock lock(s_.frame);
        pid_t pid = -1;
        if (::posix_spawn(&pid, program.c_str(), nullptr, nullptr, argv.data(), environ) != 0)
            return false;
        // A signal can interrupt the wait; only then is it repeated.
        while (::waitpid(pid, &status, 0) < 0)
            if (errno != EINTR)
                return false;
    }
    // OK is exit 0 with the layout written; cancel, a failure or a killed dialog send nothing.
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
        return false;
    std::ifstream in(answer, std::ios::binary);
    if (!in)
        return false;
    std::ostringstream text;
    text << in.rdbuf();
    layout = CString(vx::FromUtf8(text.str()));
    return true;
}

} // namespace vx::comserver::uno
