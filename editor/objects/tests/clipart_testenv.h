// What the clip-art, symbol and capture tests share: the shape tests' private settings and
// resource library, a clip-art folder in a temporary folder, and file helpers.
#pragma once
#include "lineobj_testenv.h"
#include "vx/base/codepage.h"
#include "vx/document/vxhelpers.h"
#include "vx/objects/clipartindex.h"

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

namespace cliptest {

// Binary mode keeps line ends as they are. A file that cannot be opened gives an empty string, the
// same as an empty file.
inline std::string ReadFile(const std::string& path)
{
    std::ifstream f(path, std::ios::binary);
    std::stringstream s;
    s << f.rdbuf();
    return s.str();
}

// Replaces an existing file. The folder must already exist, as the stream does not create it and a
// failure is not reported.
inline void WriteFile(const std::string& path, std::string_view bytes)
{
    std::ofstream f(path, std::ios::binary);
    f.write(bytes.data(), std::streamsize(bytes.size()));
}

inline CString W(const std::string& s)
{
    return CString(vx::FromUtf8(s).c_str());
}

inline std::string N(const CString& s)
{
    return vx::ToUtf8(s.Str());
}

// A 24-bit BMP file of w x h pixels in one colour.
inline std::string Bmp(int w, int h, unsigned char r, unsigned char g, unsigned char b)
{
    // BMP rows are padded to a multiple of four bytes: 5 pixels take 15 bytes and become 16, while
    // 4 pixels take 12 and need no padding.
    const int row = (w * 3 + 3) / 4 * 4;
    std::string out;
    auto u16 = [&](unsigned v) { out.push_back(char(v & 0xFF)); out.push_back(char(v >> 8)); };
    auto u32 = [&](unsigned v) { u16(v & 0xFFFF); u16(v >> 16); };
    out += "BM";
    // The pixels start after a file header of 14 bytes and an info header of 40, hence 54.
    u32(unsigned(54 + row * h));
    u32(0);
    u32(54);
    u32(40);
    u32(unsigned(w));
    u32(unsigned(h));
    u16(1);
    u16(24);
    u32(0);
    u32(unsigned(row * h));
    u32(2835);
    u32(2835);
    u32(0);
    u32(0);
    // With a single colour the order of the rows, bottom first in BMP, makes no difference.
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            out.push_back(char(b));
            out.push_back(char(g));
            out.push_back(char(r));
        }
        out.append(std::size_t(row - w * 3), '\0');
    }
    return out;
}

class ClipArtTest : public shapetest::ShapeTest {
protected:
    void SetUp() override
    {
        // The base set-up has to run first, because the clip-art folder is made inside its
        // temporary folder.
        shapetest::ShapeTest::SetUp();
        m_folder = m_dir->path() + "/clipart";
        std::filesystem::create_directories(m_folder);
        WriteMachineProfileString(vx::kClipartSection, u"ClipArtFolderPath", W(m_folder));
    }
    std::string Path(const std::string& name) const { return m_folder + "/" + name; }

    std::string m_folder;
};

} // namespace cliptest
