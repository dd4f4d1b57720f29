// Builds an lbx package from the input and opens it as the editor does. The input is a small
// description of the package: label.xml, then prop.xml, then the object members Object0,
// Object1, ... (pictures, embedded items), the parts separated by the line "--part--":
//
//     <label.xml>\n--part--\n<prop.xml>\n--part--\n<Object0>\n--part--\n<Object1>...
//
// An empty prop.xml part leaves the member out. A label that opens is saved and opened again,
// and the second save must write the same members with the same bytes as the first. The label
// that opened is then printed onto a small image and every page drawn as the label view draws
// it.
#include "vx/base/fsutil.h"
#include "vx/base/registry.h"
#include "vx/document/docprint.h"
#include "vx/document/layoutpage.h"
#include "vx/document/lbxfile.h"
#include "vx/document/lbxoleobj.h"
#include "vx/document/pictobj.h"
#include "vx/document/render.h"
#include "vx/document/vxdoc.h"
#include "vx/gdi/dc.h"
#include "vx/objects/bitmapobj.h"
#include "vx/objects/frameobj.h"
#include "vx/objects/grpobj.h"
#include "vx/objects/tableobj.h"
#include "vx/storage/zip.h"
#include "vx/textobj/textobj.h"

#include <QtGui/QGuiApplication>
#include <QtGui/QImage>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <string_view>
#include <unistd.h>
#include <vector>

namespace {

// The object classes a label may name must be linked in.
[[maybe_unused]] const CRuntimeClass* const kClasses[] = {
    RUNTIME_CLASS(CTextObj), RUNTIME_CLASS(CGrpObj), RUNTIME_CLASS(CTableObj), RUNTIME_CLASS(CBitmapObj),
    RUNTIME_CLASS(CVxOleObj), RUNTIME_CLASS(CFrameObj), RUNTIME_CLASS(CImageObj)};

constexpr std::string_view kSeparator = "\n--part--\n";
constexpr std::size_t kMaxInput = 1 << 20;
constexpr std::size_t kMaxMembers = 8;
// Pictures may legally declare far more pixels than their bytes hold (run-length coding); keep
// each run quick by leaving out members whose header asks for more (the readers' own caps are
// the unit tests' business).
constexpr std::int64_t kMaxPicturePixels = 1 << 16;
// The image is small and coarse: a label of 100 mm spans about 140 pixels.
constexpr int kImageWidth = 96, kImageHeight = 64, kDpi = 36;
constexpr int kMaxDrawnPages = 4;

std::string g_folder;

// One work folder per process, removed when the fuzzer exits. The label's own work folders go
// below it too (TMPDIR), out of the way of other programs of the user.
const std::string& WorkFolder()
{
    if (g_folder.empty()) {
        std::string t = std::filesystem::temp_directory_path().string() + "/lbxfuzz.XXXXXX";
        if (!mkdtemp(t.data()))
            std::abort();
        g_folder = t;
        std::filesystem::create_directories(g_folder + "/tmp");
        setenv("TMPDIR", (g_folder + "/tmp").c_str(), 1);
        std::atexit([] {
            std::error_code ec;
            std::filesystem::remove_all(g_folder, ec);
        });
    }
    return g_folder;
}

std::vector<std::string_view> SplitParts(std::string_view in)
{
    std::vector<std::string_view> parts;
    for (;;) {
        const std::size_t at = in.find(kSeparator);
        parts.push_back(in.substr(0, at));
        if (at == std::string_view::npos)
            return parts;
        in.remove_prefix(at + kSeparator.size());
    }
}

std::uint32_t Rd32(std::string_view b, std::size_t at)
{
    return std::uint32_t(std::uint8_t(b[at])) | std::uint32_t(std::uint8_t(b[at + 1])) << 8 |
           std::uint32_t(std::uint8_t(b[at + 2])) << 16 | std::uint32_t(std::uint8_t(b[at + 3])) << 24;
}

// Whether the bytes, read as a BMP file or a packed DIB, declare a large picture.
bool LargePicture(std::string_view b)
{
    if (b.size() >= 2 && b[0] == 'B' && b[1] == 'M')
        b.remove_prefix(std::min<std::size_t>(14, b.size()));
    if (b.size() < 12 || Rd32(b, 0) == 12)
        return false; // a core header's 16-bit sides are small enough
    const std::int64_t w = std::int32_t(Rd32(b, 4)), h = std::int32_t(Rd32(b, 8));
    return (w < 0 ? -w : w) * (h < 0 ? -h : h) > kMaxPicturePixels;
}

std::vector<uint8_t> Bytes(std::string_view s) { return std::vector<uint8_t>(s.begin(), s.end()); }

// Every member of a package by name, in stored order.
std::vector<std::pair<std::string, std::vector<uint8_t>>> Members(const std::string& path)
{
    vx::ZipReader r;
    if (!r.Open(path).Ok())
        std::abort();
    std::vector<std::pair<std::string, std::vector<uint8_t>>> out;
    for (const auto& m : r.Members()) {
        std::vector<uint8_t> bytes;
        if (!r.ReadMember(m.name, 1 << 26, bytes).Ok())
            std::abort();
        out.emplace_back(m.name, std::move(bytes));
    }
    return out;
}

// The page list's pages onto one image: the print loop, then each page with the view's
// decorations.
void Render(CVxDoc& doc)
{
    QImage image(kImageWidth, kImageHeight, QImage::Format_RGB32);
    image.fill(Qt::white);
    {
        CDC dc;
        if (!dc.AttachImage(&image, kDpi, kDpi))
            std::abort();
        vx::PrintDocument(&doc, &dc);
        dc.DeleteDC();
    }
    CLayoutPageList* pages = doc.GetPageList();
    for (int i = 0; pages && i < pages->GetCount() && i < kMaxDrawnPages; ++i) {
        pages->SetTemporaryPage(pages->GetAt(i));
        doc.m_cachedSheetRect = RECT{};
        CDC dc;
        if (!dc.AttachImage(&image, kDpi, kDpi))
            std::abort();
        dc.SetMapMode(MM_ANISOTROPIC);
        dc.SetWindowExt(720, 720);
        dc.SetViewportExt(kDpi, kDpi);
        doc.SetPaperColors(&dc);
        doc.DrawPaper(&dc, nullptr, VX_PAPER_SCREEN, TRUE);
        doc.DrawObjects(&dc, nullptr, nullptr, VX_DRAW_DEFAULT, nullptr);
        dc.DeleteDC();
    }
    if (pages)
        pages->SetTemporaryPage(nullptr);
    doc.m_cachedSheetRect = RECT{};
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    // Settings, registry and the spooler stay private to the fuzzer.
    const std::string& folder = WorkFolder();
    std::filesystem::create_directories(folder + "/config");
    setenv("XDG_CONFIG_HOME", (folder + "/config").c_str(), 1);
    setenv("CUPS_SERVER", (folder + "/no-cups.sock").c_str(), 1);
    vx::SetRegistryRoots(folder + "/config/hkcu", folder + "/hklm");
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    // Text is drawn with fonts, which need the application; libFuzzer's arguments are not its.
    static int argc = 1;
    static char name[] = "lbxfile_fuzz";
    static char* argv[] = {name, nullptr};
    static QGuiApplication app(argc, argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > kMaxInput)
        return 0;
    const std::vector<std::string_view> parts = SplitParts(std::string_view(reinterpret_cast<const char*>(data), size));
    if (parts.size() > 2 + kMaxMembers)
        return 0;
    const std::string in = WorkFolder() + "/in.lbx", a = WorkFolder() + "/a.lbx", b = WorkFolder() + "/b.lbx";
    {
        vx::ZipWriter w;
        if (!w.AddBuffer("label.xml", Bytes(parts[0])).Ok())
            return 0;
        if (parts.size() > 1 && !parts[1].empty() && !w.AddBuffer("prop.xml", Bytes(parts[1])).Ok())
            return 0;
        for (std::size_t i = 2; i < parts.size(); ++i) {
            if (LargePicture(parts[i]) || !w.AddBuffer("Object" + std::to_string(i - 2), Bytes(parts[i])).Ok())
                return 0;
        }
        if (!w.Write(in).Ok())
            return 0;
    }
    CVxDoc doc;
    LbxProperties props;
    UINT msg = 0;
    if (!LbxLoadDocument(&doc, vx::WidePath(in).c_str(), &props, &msg))
        return 0;
    if (!LbxSaveDocument(&doc, vx::WidePath(a).c_str(), &props, 0, &msg))
        std::abort();
    CVxDoc again;
    LbxProperties props2;
    if (!LbxLoadDocument(&again, vx::WidePath(a).c_str(), &props2, &msg) ||
        !LbxSaveDocument(&again, vx::WidePath(b).c_str(), &props2, 0, &msg))
        std::abort();
    if (Members(a) != Members(b))
        std::abort();
    Render(doc);
    return 0;
}
