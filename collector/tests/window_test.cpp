// The collector's window offscreen: Collect fills the tree, entries show their details, Save
// writes the archive (again after a failure), Cancel removes the output folder.
#include "collectorfixture.h"

#include "vx/collector/datamanage.h"
#include "vx/collector/portaccess.h"
#include "vx/collector/printvolume.h"
#include "vx/collector/window.h"
#include "vx/testing/testapp.h"
#include "vx/ui/commdlg.h"
#include "vx/ui/msgbox.h"
#include "vx/ui/res.h"
#include "vx/base/fsutil.h"

#include <QtCore/QTimer>

#include <filesystem>
#include <functional>

namespace vx::collector::test {
namespace {

class CollectorWindow : public PortPrinterFixture {
protected:
    void SetUp() override
    {
        vx::EnsureTestApplication();
        PortPrinterFixture::SetUp();
        SetPrinterInfoFolder(tmp / "PrinterInfo");
        FreePortLibrary();
        ASSERT_EQ(LoadPortLibrary(VxTestPath("VX_PROGRAM_FOLDER")), 1);
        printer.SetStatus(vx::test::SettingsStatusRecord(3));
        printer.AddHandler(vx::test::PrintVolumeHandler({"hello"}));
        resources = vx::ResourceLibrary::Load(std::string(VxTestPath("VX_PROGRAM_FOLDER")) + "/libvxcltres.so");
        ASSERT_TRUE(resources);
        vx::SetResourceLibrary(resources);
        CDataManage::DestroyInstance();
    }
    void TearDown() override
    {
        vx::ScriptCommonDialogs({}, false);
        vx::ScriptMessageBoxes({}, false);
        CDataManage::DestroyInstance();
        FreePortLibrary();
        SetPrinterInfoFolder("");
        vx::SetResourceLibrary(nullptr);
        PortPrinterFixture::TearDown();
    }
    static std::string Res(UINT id) { return vx::ToUtf8(vx::LoadStringOrEmpty(id).View()); }
    static std::string U(const CString& s) { return vx::ToUtf8(s.View()); }
    static void Click(CWnd& d, int id) { d.SendMessage(WM_COMMAND, MAKELONG(id, BN_CLICKED)); }
    static bool On(CDialog& d, int id) { return d.GetDlgItem(id)->IsWindowEnabled(); }
    static std::vector<std::string> Children(CTreeCtrl& tree, HTREEITEM parent)
    {
        std::vector<std::string> out;
        for (HTREEITEM i = parent ? tree.GetChildItem(parent) : tree.GetRootItem(); i; i = tree.GetNextSiblingItem(i))
            out.push_back(U(tree.GetItemText(i)));
        return out;
    }
    static HTREEITEM Nth(CTreeCtrl& tree, HTREEITEM parent, int n)
    {
        HTREEITEM i = parent ? tree.GetChildItem(parent) : tree.GetRootItem();
        while (i && n--)
            i = tree.GetNextSiblingItem(i);
        return i;
    }
    // Runs the dialog modally with the actions inside its loop; cancels it afterwards.
    static void Run(CvxgatherDlg& d, std::function<void()> actions)
    {
        auto* timer = new QTimer;
        auto tries = std::make_shared<int>(0);
        QObject::connect(timer, &QTimer::timeout, [timer, tries, actions, &d] {
            const bool shown = d.GetSafeHwnd() && d.IsWindowVisible();
            if (shown || ++*tries > 500) {
                timer->stop();
                timer->deleteLater();
                if (shown) {
                    actions();
                    if (d.IsWindowVisible())
                        d.SendMessage(WM_COMMAND, WPARAM(IDCANCEL));
                }
            }
        });
        timer->start(10);
        d.DoModal();
    }

    std::shared_ptr<vx::ResourceLibrary> resources;
};

TEST_F(CollectorWindow, CollectBrowseSaveAgainAfterAFailureAndCancel)
{
    CvxgatherDlg d;
    std::string folder;
    bool ran = false;
    Run(d, [&] {
        ran = true;
        EXPECT_TRUE(On(d, IDC_COLLECT));
        EXPECT_FALSE(On(d, IDC_SAVE));
        EXPECT_FALSE(d.Tree().IsWindowEnabled());
        Click(d, IDC_COLLECT);
        EXPECT_TRUE(On(d, IDC_SAVE));
        CTreeCtrl& tree = d.Tree();
        // No product of ours under the test's own HKLM: system, drivers, print volume.
        ASSERT_EQ(Children(tree, nullptr), (std::vector<std::string>{Res(150), Res(152), Res(153)}));
        HTREEITEM drivers = Nth(tree, nullptr, 1);
        EXPECT_EQ(Children(tree, drivers), (std::vector<std::string>{kDriverUtf8}));
        EXPECT_EQ(Children(tree, Nth(tree, drivers, 0)), (std::vector<std::string>{"VX-T12"}));
        EXPECT_EQ(Children(tree, Nth(tree, nullptr, 2)), (std::vector<std::string>{"VX-T12"}));
        // The system entry was selected first: seven rows.
        EXPECT_EQ(d.List().GetItemCount(), 7);
        EXPECT_EQ(U(d.List().GetItemText(0, 0)), Res(113));
        tree.SelectItem(drivers);
        CString text;
        d.Text().GetWindowText(text);
        EXPECT_EQ(U(text), Res(304));
        EXPECT_TRUE(d.Text().IsWindowVisible());
        EXPECT_FALSE(d.List().IsWindowVisible());
        // A printer's settings: 32 rows; its print volume: the text.
        tree.SelectItem(Nth(tree, Nth(tree, drivers, 0), 0));
        EXPECT_EQ(d.List().GetItemCount(), 32);
        tree.SelectItem(Nth(tree, Nth(tree, nullptr, 2), 0));
        d.Text().GetWindowText(text);
        EXPECT_EQ(U(text), "hello");

        // The first answer cannot take an archive (a folder of that name, replaced on Yes):
        // message 160, then the dialog again; the new name needs no existing file.
        const std::string bad = tmp / "adir.vxc", good = tmp / "new.vxc";
        std::filesystem::create_directories(bad + "/keep");
        vx::ScriptMessageBoxes({IDYES, IDOK});
        vx::ScriptCommonDialogs({{IDOK, {CString(vx::WidePath(bad).c_str())}}, {IDOK, {CString(vx::WidePath(good).c_str())}}});
        Click(d, IDC_SAVE);
        const auto calls = vx::CommonDialogRecord();
        ASSERT_EQ(calls.size(), 2u);
        EXPECT_EQ(U(calls[0].kind), "save");
        EXPECT_EQ(U(calls[0].defExt), "vxc");
        // Two file types, each a name and its pattern.
        EXPECT_EQ(U(calls[0].filter), "Támogatási archívum (*.vxc)|*.vxc|Minden fájl (*.*)|*.*|");
        EXPECT_EQ(calls[0].flags & OFN_FILEMUSTEXIST, 0u);
        const auto boxes = vx::MessageBoxRecord();
        ASSERT_FALSE(boxes.empty());
        EXPECT_EQ(U(boxes.back().text), Res(160));
        EXPECT_EQ(U(boxes.back().caption), Res(128));
        EXPECT_TRUE(std::filesystem::exists(bad + "/keep"));
        EXPECT_TRUE(std::filesystem::exists(good));
        folder = d.OutputFolder();
        EXPECT_TRUE(std::filesystem::exists(folder + "/Driver/vxdriver.csv"));
        EXPECT_TRUE(std::filesystem::exists(folder + "/PrintVolume/VX-T12/" + std::string(kDriverUtf8) + ".ini"));
    });
    ASSERT_TRUE(ran);
    // Cancel ended the dialog and took the output folder with it.
    ASSERT_FALSE(folder.empty());
    EXPECT_FALSE(std::filesystem::exists(folder));
}

} // namespace
} // namespace vx::collector::test
