// Reads the input as the label.xml of an lbx package: sheets with their paper, cut lines and
// background, and the objects. A label that reads is saved and read again, and the second
// label.xml must equal the first.
#include "vx/base/fsutil.h"
#include "vx/standins/graphicservices.h"
#include "vx/document/lbxdocument.h"
#include "vx/document/lbxfile.h"
#include "vx/standins/textservices.h"
#include "vx/document/vxdoc.h"
#include "vx/storage/zip.h"

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

[[maybe_unused]] const CRuntimeClass* const kClasses[] = {RUNTIME_CLASS(CTextObj), RUNTIME_CLASS(CGrpObj),
                                                          RUNTIME_CLASS(CTableObj)};

const std::string& WorkFolder()
{
    static const std::string folder = [] {
        std::string t = std::filesystem::temp_directory_path().string() + "/lbxfuzz.XXXXXX";
        if (!mkdtemp(t.data()))
            std::abort();
        return t;
    }();
    return folder;
}

std::string LabelXml(const std::string& path)
{
    vx::ZipReader r;
    std::vector<uint8_t> bytes;
    if (!r.Open(path).Ok() || !r.ReadMember("label.xml", 1 << 26, bytes).Ok())
        std::abort();
    return std::string(bytes.begin(), bytes.end());
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string in = WorkFolder() + "/in.lbx", a = WorkFolder() + "/a.lbx", b = WorkFolder() + "/b.lbx";
    {
        vx::ZipWriter w;
        if (!w.AddBuffer("label.xml", std::vector<uint8_t>(data, data + size)).Ok() || !w.Write(in).Ok())
            return 0;
    }
    CVxDoc doc;
    UINT msg = 0;
    if (!LbxLoadDocument(&doc, vx::WidePath(in).c_str(), nullptr, &msg))
        return 0;
    if (!LbxSaveDocument(&doc, vx::WidePath(a).c_str(), nullptr, 0, &msg))
        std::abort();
    CVxDoc again;
    if (!LbxLoadDocument(&again, vx::WidePath(a).c_str(), nullptr, &msg) ||
        !LbxSaveDocument(&again, vx::WidePath(b).c_str(), nullptr, 0, &msg))
        std::abort();
    if (LabelXml(a) != LabelXml(b))
        std::abort();
    return 0;
}
