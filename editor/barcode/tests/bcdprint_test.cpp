// Labels holding one barcode each, saved as lbx files, printed by the program to PDF and
// rasterised at 300 dpi, decode to their data: the program reads barcodes from its files and
// prints them.
#include "vx/barcode/bcdobj.h"
#include "vx/base/codepage.h"
#include "vx/document/lifecycle.h"
#include "vx/document/summaryinfo.h"
#include "vx/document/vxdoc.h"
#include "vx/testing/testpaths.h"
#include "vx/testing/testsupport.h"
#include "vx/text/textdraw.h"
#include "vx/ui/msgbox.h"
#include "vx/ui/res.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

namespace {

// The command's standard output less a trailing newline; "<failed>" when it ends non-zero.
std::string RunCommand(const std::string& command) { return vx::test::CommandResult(command + " 2>/dev/null"); }

// Fixture that sets up what labels need to be made inside the test process, while the printing
// itself is left to the program run as a separate process. PrintAndRead ties the two together and
// gives back the decoded text or a marker for the step that failed.
class BcdPrint : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Static, so the library is loaded once and stays loaded after the test that first needed
        // it.
        static auto pack = vx::ResourceLibrary::Load(std::string(VxTestPath("VX_PROGRAM_FOLDER")) + "/libVxUiPack.so");
        ASSERT_TRUE(pack);
        vx::SetResourceLibrary(pack);
        vx::InstallTextLayer();
        vx::ScriptMessageBoxes({});
        ASSERT_TRUE(vx::SetAnsiCodePage(1250));
    }
    void TearDown() override { vx::ScriptMessageBoxes({}, false); }

    // The sample label emptied, holding the barcode alone, printed and read back.
    std::string PrintAndRead(int protocol, const std::string& data, const std::string& reader)
    {
        const std::string sample = std::string(VxTestPath("VX_SAMPLE_DIR")) + "/sample.lbx";
        CVxDoc doc;
        CSummaryInfo summary;
        UINT message = 0;
        // Failures come back as bracketed text rather than assertions, so the comparison in the
        // test shows which step stopped.
        if (!OpenLabelFile(doc, CString(vx::FromUtf8(sample)), summary, &message))
            return "<not opened>";
        CVxObjList* list = doc.GetObjectList();
        // The list hands out bare pointers, so each object taken off it has to be deleted here.
        while (!list->IsEmpty())
            delete reinterpret_cast<CVxObj*>(list->RemoveHead());
        // The sample's paper stands 82.2 points wide: linear codes and PDF417 run down it.
        auto* b = new CBcdObj(RECT{80, 80, 500, 600});
        b->m_document = &doc;
        b->m_protocol = protocol;
        // PDF417 is a byte form as well and would stay upright without the second condition.
        if (!vx::bcd::IsByteForm(protocol) || protocol == TDX_PDF417)
            b->m_angle = 90;
        // A new barcode starts with the panel's settings. Defaults and fixed bar and cell sizes
        // keep the printed size independent of the profile.
        b->m_settings = BarcodeSettings{};
        b->m_settings.barWidth = 1;
        b->m_qr.cellSize = 2;
        b->m_dataMatrix.cellSize = 2;
        b->SetData(data);
        // Must follow the protocol, settings and data, because the symbol is made from them.
        b->BuildSymbol();
        list->AddTail(b);
        const std::string label = dir.path() + "/code" + std::to_string(protocol) + ".lbx";
        if (!SaveLabelFile(doc, CString(vx::FromUtf8(label)), summary, 0, &message))
            return "<not saved>";
        const std::string pdf = dir.path() + "/code" + std::to_string(protocol) + ".pdf";
        const std::string png = dir.path() + "/code" + std::to_string(protocol);
        // Keeps the run apart from the user's surroundings: no display, settings and registry in
        // the temporary folder, and a print server address where no server listens.
        const std::string env = "QT_QPA_PLATFORM=offscreen XDG_CONFIG_HOME='" + dir.path() + "' VX_REGISTRY_HKCU='" +
                                dir.path() + "' VX_REGISTRY_HKLM='" + dir.path() + "' XDG_RUNTIME_DIR='" + dir.path() +
                                "' CUPS_SERVER='" + dir.path() + "/no-cups.sock' ";
        // The program knows the barcode only through the saved file, so what saving or loading
        // loses shows up in the decoded text.
        if (RunCommand(env + "'" + std::string(VxTestPath("VX_PROGRAM_FOLDER")) + "/VxDesigner' --print-pdf '" + label +
                "' '" + pdf + "'") == "<failed>")
            return "<not printed>";
        // With -singlefile the picture gets no page number, so its name is exactly the prefix with
        // .png, as the reader expects below.
        if (RunCommand("pdftoppm -r 300 -png -singlefile '" + pdf + "' '" + png + "'") == "<failed>")
            return "<not rasterised>";
        return RunCommand(reader + " '" + png + ".png'");
    }

    vx::test::TempDir dir;
};

} // namespace

TEST_F(BcdPrint, PrintedLabelsDecode)
{
    // --raw leaves out the symbology name in front of the data. With UPC-A enabled its codes are
    // reported as 12 digits instead of as EAN-13 with a leading zero.
    const std::string zbar = "zbarimg --raw -q -Supca.enable -Scodabar.enable";
    struct Case {
        int protocol;
        const char* data;
        std::string reader;
        const char* decoded;
    };
    // EAN-13 and UPC-A come back with the check digit added: 490123456789 weighs 24 + 3 x 34 =
    // 126, so 4 completes it to 130. The others return the data as set.
    const Case cases[] = {
        {4, "490123456789", zbar, "4901234567894"},
        {2, "01234567890", zbar, "012345678905"},
        {0, "VX-12", zbar, "VX-12"},
        {7, "Label 01", zbar, "Label 01"},
        {1, "123456", zbar, "123456"},
        {6, "A1234B", zbar, "A1234B"},
        {783, "Vellix QR", zbar, "Vellix QR"},
        {784, "Vellix DM", "dmtxread", "Vellix DM"},
        {782, "Vellix PDF", VxTestPath("PDF417_READER"), "Vellix PDF"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(PrintAndRead(c.protocol, c.data, c.reader), c.decoded) << c.protocol;
}
