// The desktop's real opener (xdg-open) with no desktop session to ask and the browser the
// case chooses: a script that notes the pages it was given, or one that fails as a desktop
// without a browser does. The environment is put back when it goes.
#pragma once
#include "vx/testing/testsupport.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QDeadlineTimer>
#include <QtWidgets/QApplication>
#include <QtWidgets/QWidget>

#include <cstdlib>
#include <fstream>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <sys/stat.h>

namespace frametest {

class HelpBrowser {
public:
    explicit HelpBrowser(bool works)
    {
        log_ = dir_ / "pages";
        const std::string script = dir_ / "browser";
        std::ofstream(script) << "#!/bin/sh\necho \"$1\" >> '" << log_ << "'\n";
        ::chmod(script.c_str(), 0700);
        for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "XDG_CURRENT_DESKTOP", "DESKTOP_SESSION",
                                 "KDE_FULL_SESSION", "GNOME_DESKTOP_SESSION_ID", "MATE_DESKTOP_SESSION_ID", "BROWSER"}) {
            const char* value = std::getenv(name);
            kept_.emplace_back(name, value ? std::optional<std::string>(value) : std::nullopt);
            ::unsetenv(name);
        }
        ::setenv("BROWSER", works ? script.c_str() : "false", 1);
    }
    ~HelpBrowser()
    {
        for (const auto& [name, value] : kept_) {
            if (value)
                ::setenv(name.c_str(), value->c_str(), 1);
            else
                ::unsetenv(name.c_str());
        }
    }
    HelpBrowser(const HelpBrowser&) = delete;
    HelpBrowser& operator=(const HelpBrowser&) = delete;

    // The pages the browser was given so far.
    std::vector<std::string> Pages() const
    {
        std::vector<std::string> pages;
        std::ifstream in(log_);
        for (std::string line; std::getline(in, line);)
            pages.push_back(line);
        return pages;
    }

    // Runs the program's events until done() holds or the opener had ample time. The focus
    // they gave a bar is dropped: a bar hidden or destroyed later would hand it on to the mode
    // bar's Snap button, which a focus presses.
    template <class Done>
    static bool RunUntil(Done done)
    {
        QDeadlineTimer limit(15000);
        bool held = true;
        while (!done()) {
            if (limit.hasExpired()) {
                held = false;
                break;
            }
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        }
        if (QWidget* focus = QApplication::focusWidget())
            focus->clearFocus();
        return held;
    }

private:
    vx::test::TempDir dir_;
    std::string log_;
    std::vector<std::pair<std::string, std::optional<std::string>>> kept_;
};

} // namespace frametest
