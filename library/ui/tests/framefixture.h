// What the frame's tests share: private settings, registry and runtime folder per case, the
// program's resource library, a library in a temporary base folder opened by a real
// document, the transfer printers and the application's mode as tables, and a main frame
// made on that document as the program makes it.
#pragma once

#include "vx/archive/folderview.h"
#include "vx/archive/mainfrm.h"
#include "vx/archive/preview.h"
#include "vx/archive/shelverapp.h"
#include "vx/archive/shelverview.h"
#include "vx/base/codepage.h"
#include "vx/base/file.h"
#include "vx/base/profile.h"
#include "vx/base/registry.h"
#include "vx/contents/shelverdoc.h"
#include "vx/data/libraryfolders.h"
#include "vx/ipc/runtime.h"
#include "vx/testing/testapp.h"
#include "vx/testing/testpaths.h"
#include "vx/testing/testsupport.h"
#include "vx/ui/msgbox.h"
#include "vx/ui/res.h"

#include <gtest/gtest.h>

#include <QtWidgets/QApplication>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

namespace frametest {

class Printers : public vx::contents::ITransferPrinters {
public:
    bool initialized = true;
    std::vector<vx::contents::TransferPrinterEntry> printers;
    WORD currentId = 0;
    bool IsInitialized() override { return initialized; }
    std::vector<vx::contents::TransferPrinterEntry> GetInfoPrinters() override { return printers; }
    std::vector<vx::contents::TransferPrinterEntry> GetTransferPrinters() override { return printers; }
    CString GetCurrentDriverName() override { return printers.empty() ? CString() : printers[0].driverName; }
    WORD GetCurrentPrinterId() override { return currentId; }
    bool IsSupportedPrinter(const CString&) override { return true; }
    int GetPrinterFileList() override { return 0; }
    void SetChosenPrinter(const CString& name, WORD id, int index) override
    {
        chosenName = name;
        chosenId = id;
        chosenIndex = index;
    }
    CString GetChosenPrinterName() override { return chosenName; }
    WORD GetChosenPrinterId() override { return chosenId; }
    int GetChosenPrinterIndex() override { return chosenIndex; }
    CString chosenName;
    WORD chosenId = 0;
    int chosenIndex = -1;
};

// The document asks the application object's mode, as the program's hook does.
class AppMode : public vx::contents::ILibraryApp {
public:
    int GetViewMode() override { return ::GetViewMode(); }
    bool IsEmbedded() override { return false; }
};

class FrameTest : public ::testing::Test {
protected:
    static std::shared_ptr<vx::ResourceLibrary> Library()
    {
        static std::shared_ptr<vx::ResourceLibrary> lib =
            vx::ResourceLibrary::Load(std::string(VxTestPath("VX_PROGRAM_FOLDER")) + "/libVxArchiveRes.so");
        return lib;
    }

    void SetUp() override
    {
        vx::EnsureTestApplication();
        ASSERT_TRUE(Library()) << "libVxArchiveRes.so";
        vx::SetResourceLibrary(Library());
        const std::filesystem::path root = dir.path();
        std::filesystem::create_directories(root / "config");
        std::filesystem::create_directories(root / "hklm");
        std::filesystem::create_directories(root / "run");
        setenv("XDG_CONFIG_HOME", (root / "config").c_str(), 1);
        setenv("XDG_DATA_HOME", (root / "data").c_str(), 1);
        setenv("CUPS_SERVER", (root / "no-cups.sock").c_str(), 1);
        vx::SetRegistryRoots((root / "config" / "hkcu").string(), (root / "hklm").string());
        vx::ipc::SetRuntimeFolderForTests((root / "run").string());
        vx::ScriptMessageBoxes({});
        printers.printers = {{u"VX-500 queue", u"Vellix VX-500", 0x5130}};
        vx::contents::SetShelverLinks({nullptr, nullptr, &printers, &appMode});
        // The application object names the profile; the program's start-up then sets it.
        app = std::make_unique<CShelverApp>();
        app->ViewMode = VX_VIEW_LIBRARY;
        vx::CurrentProfile().SetRegistryKey(u"Quillon");
        vx::CurrentProfile().SetProfileName(u"Vellix Library\\2.1");
        ASSERT_TRUE(vx::data::WriteLibraryBaseFolderValue(Wide(dir.path() + "/base").View()));
        vx::CurrentProfile().WriteProfileStringW(u"Folder", u"ContentsFolder", Wide(dir.path() + "/contents"));
        doc = std::make_unique<CShelverDoc>();
        // The case keeps the document beyond its frames.
        doc->m_bAutoDelete = FALSE;
        doc->OpenLibrary();
    }

    void TearDown() override
    {
        CloseFrame();
        doc.reset();
        app.reset();
        CMainFrame::SetShellOpener({});
        vx::contents::SetShelverLinks({});
        vx::ScriptMessageBoxes({}, false);
        vx::ipc::SetRuntimeFolderForTests(std::string());
        vx::SetProgramPathForTests(std::string());
        unsetenv("XDG_DATA_HOME");
    }

    static CString Wide(const std::string& s) { return CString(vx::FromUtf8(s)); }

    // The frame on the document, as the program's template makes it; shown unless asked not.
    CMainFrame* OpenFrame(bool show = true)
    {
        auto* f = new CMainFrame;
        CCreateContext context;
        context.m_pCurrentDoc = doc.get();
        if (!f->LoadFrame(IDR_VX_MAINFRAME, WS_OVERLAPPEDWINDOW, nullptr, &context))
            return nullptr;
        frame = f;
        app->m_pMainWnd = f;
        if (show) {
            f->ShowWindow(SW_SHOW);
            QApplication::processEvents();
        }
        return f;
    }

    // Closes it as the user does: the state is stored and the window goes.
    void CloseFrame()
    {
        if (frame && IsWindow(frame->GetSafeHwnd()))
            frame->SendMessage(WM_CLOSE);
        frame = nullptr;
        if (app)
            app->m_pMainWnd = nullptr;
        QApplication::processEvents();
    }

    CString LayoutString(const char16_t* key)
    {
        return CString(vx::CurrentProfile().GetProfileStringW(u"Layout Settings", key));
    }
    int LayoutInt(const char16_t* key, int def = -1)
    {
        return int(vx::CurrentProfile().GetProfileIntW(u"Layout Settings", key, def));
    }

    vx::test::TempDir dir;
    Printers printers;
    AppMode appMode;
    std::unique_ptr<CShelverApp> app;
    std::unique_ptr<CShelverDoc> doc;
    CMainFrame* frame = nullptr;
};

} // namespace frametest
