// Shared set-up of the database window's tests: the shipped resource library, scripted message
// boxes and common dialogs, a private settings root, and real SQLite and text files in a
// temporary folder.
#pragma once
#include "vx/base/codepage.h"
#include "vx/base/locale.h"
#include "vx/base/profile.h"
#include "vx/base/registry.h"
#include "vx/dbwindow/dbdoc.h"
#include "vx/dbwindow/dbpane.h"
#include "vx/dbwindow/dbvalue.h"
#include "vx/merge/dbctl.h"
#include "vx/testing/testapp.h"
#include "vx/testing/testpaths.h"
#include "vx/testing/sqlfile.h"
#include "vx/testing/testsupport.h"
#include "vx/ui/commdlg.h"
#include "vx/ui/msgbox.h"
#include "vx/ui/res.h"

#include <gtest/gtest.h>

#include <QtCore/QTimer>
#include <QtWidgets/QApplication>
#include <QtWidgets/QWidget>

#include <cstdlib>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace dbwtest {

inline std::u16string U(std::string_view utf8) { return vx::FromUtf8(utf8); }
inline std::string N(const CString& s) { return vx::ToUtf8(s.View()); }

inline std::shared_ptr<vx::ResourceLibrary> UiPack()
{
    static auto lib = vx::ResourceLibrary::Load(std::string(VxTestPath("VX_UIPACK_FOLDER")) + "/libVxUiPack.so");
    return lib;
}

using vx::test::Sql;
using vx::test::SqlText;

// The texts of the boxes shown since the test began.
inline std::vector<std::string> Boxes()
{
    std::vector<std::string> out;
    for (const auto& b : vx::MessageBoxRecord())
        out.push_back(N(b.text));
    return out;
}

// Boxes answer from answers on, with an empty record.
inline void ScriptBoxes(std::vector<int> answers = {})
{
    vx::ScriptMessageBoxes({}, false);
    vx::ScriptMessageBoxes(std::move(answers));
}

// Runs f once the modal loop that starts next is running.
inline void WhenModal(std::function<void()> f)
{
    QTimer::singleShot(0, [f] { f(); });
}

// Runs f on the first shown dialog of class T, looking until one is there (up to five seconds).
template <class T>
inline void WhenDialog(std::function<void(T&)> f)
{
    auto* timer = new QTimer;
    auto tries = std::make_shared<int>(0);
    QObject::connect(timer, &QTimer::timeout, [timer, tries, f] {
        for (QWidget* w : QApplication::topLevelWidgets()) {
            auto* dialog = dynamic_cast<T*>(CWnd::FromWidget(w));
            if (dialog && dialog->IsWindowVisible()) {
                timer->stop();
                timer->deleteLater();
                f(*dialog);
                return;
            }
        }
        if (++*tries > 500) {
            timer->stop();
            timer->deleteLater();
        }
    });
    timer->start(10);
}

// Runs f once the window is shown (looking for up to five seconds).
inline void WhenShown(CWnd& wnd, std::function<void()> f)
{
    auto* timer = new QTimer;
    auto tries = std::make_shared<int>(0);
    QObject::connect(timer, &QTimer::timeout, [timer, tries, f, &wnd] {
        const bool shown = wnd.GetSafeHwnd() && wnd.IsWindowVisible();
        if (shown || ++*tries > 500) {
            timer->stop();
            timer->deleteLater();
            if (shown)
                f();
        }
    });
    timer->start(10);
}

class DBWindowTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        vx::EnsureTestApplication();
        vx::SetRegistryRoots(dir_ / "hkcu", dir_ / "hklm");
        vx::CurrentProfile().SetRegistryKey(u"Vellix Test");
        vx::CurrentProfile().SetProfileName(u"DBWindow");
        vx::SetUserLocale("en_US");
        ASSERT_TRUE(UiPack()) << "libVxUiPack.so not found in " << VxTestPath("VX_UIPACK_FOLDER");
        vx::SetResourceLibrary(UiPack());
        vx::ScriptMessageBoxes({});
        vx::ScriptCommonDialogs({});
        // The database layer asks through the window's dialogs, and the binding reaches its grid.
        vx::dbwindow::InstallDBPrompts();
        vx::dbwindow::InstallDatabaseViewLinks();
        // The label list and the older one live in a private data folder.
        const char* old = std::getenv("XDG_DATA_HOME");
        savedDataHome_ = old ? old : "";
        hadDataHome_ = old != nullptr;
        ::setenv("XDG_DATA_HOME", (dir_ / "data").c_str(), 1);
    }
    void TearDown() override
    {
        if (hadDataHome_)
            ::setenv("XDG_DATA_HOME", savedDataHome_.c_str(), 1);
        else
            ::unsetenv("XDG_DATA_HOME");
        vx::SetDBPrompts(nullptr);
        vx::ScriptCommonDialogs({}, false);
        vx::ScriptMessageBoxes({}, false);
        vx::ResetUserLocale();
        vx::CurrentProfile().SetRegistryKey(u"");
        vx::ResetRegistryRoots();
    }
    std::string Path(const std::string& name) const { return dir_ / name; }
    // A SQLite file with the table People: Name, City, Age.
    std::string People(const std::string& name = "people.mdb")
    {
        const std::string path = dir_ / name;
        Sql(path, "CREATE TABLE People (Name TEXT, City TEXT, Age INTEGER);"
                  "INSERT INTO People VALUES ('Anna', 'Pécs', 31);"
                  "INSERT INTO People VALUES ('Béla', 'Győr', 12);"
                  "INSERT INTO People VALUES ('Cili', 'Eger', 45);"
                  "CREATE TABLE Towns (Town TEXT);"
                  "INSERT INTO Towns VALUES ('Vác');");
        return path;
    }

    vx::test::TempDir dir_;
    std::string savedDataHome_;
    bool hadDataHome_ = false;
};

} // namespace dbwtest
