// Not a test: time of the picture and template conversions of LcxZN70 on large input, beside
// the time to copy the same bytes in the same run.
#include "lcx/lcx.h"

#include <dlfcn.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>

namespace {

// The steady clock does not jump when the system time is adjusted, so differences stay meaningful.
double Seconds(std::chrono::steady_clock::time_point since)
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - since).count();
}

// Writes the low byte first, as BMP headers need, whatever the byte order of the host: 54 becomes
// 36 00 00 00.
void Put32(std::string& b, std::uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        b += char(v >> (8 * i) & 0xFF);
}

void Put16(std::string& b, unsigned v)
{
    b += char(v & 0xFF);
    b += char(v >> 8 & 0xFF);
}

// The baseline is a plain stream copy. Closing the output before the clock is read puts the flush
// of the stream's buffer inside the measured time.
double CopySeconds(const std::string& from, const std::string& to)
{
    const auto t0 = std::chrono::steady_clock::now();
    std::ifstream in(from, std::ios::binary);
    std::ofstream out(to, std::ios::binary | std::ios::trunc);
    out << in.rdbuf();
    out.close();
    return Seconds(t0);
}

// A 24-bit picture with stripes, so that the dots are not all of one colour.
bool WriteBmp24(const std::string& path, std::uint32_t width, std::uint32_t height, size_t& bytes)
{
    // BMP rows are padded to a multiple of four bytes: a width of 3 needs 9 bytes and takes 12,
    // while a width of 2000 needs exactly 6000.
    const size_t stride = (size_t(width) * 3 + 3) / 4 * 4;
    std::string h = "BM";
    // 54 is the 14-byte file header plus the 40-byte info header, and also the offset at which the
    // dots start. For 2000 x 20000 the file size comes to 120,000,054.
    Put32(h, std::uint32_t(54 + stride * height));
    Put32(h, 0);
    Put32(h, 54);
    Put32(h, 40);
    Put32(h, width);
    Put32(h, height);
    Put16(h, 1);
    Put16(h, 24);
    // The six remaining header fields are compression, image size, two resolutions and two palette
    // counts; zero means uncompressed with defaults.
    for (int k = 0; k < 6; ++k)
        Put32(h, 0);
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << h;
    // The row starts as zeros and the loop writes only width * 3 bytes, so the padding stays zero.
    std::string row(stride, '\0');
    for (std::uint32_t y = 0; y < height; ++y) {
        for (std::uint32_t x = 0; x < width; ++x) {
            // The picture is cut into cells of 8 x 8 dots. A cell is black when its column and row
            // numbers add up to a multiple of 3, which gives diagonal stripes.
            const char v = ((x / 8 + y / 8) % 3 == 0) ? '\0' : '\xFF';
            row[x * 3] = row[x * 3 + 1] = row[x * 3 + 2] = v;
        }
        out.write(row.data(), std::streamsize(row.size()));
    }
    bytes = h.size() + stride * height;
    return bool(out);
}

// Texts and barcodes in turn on a long tape.
std::string Template(int texts, int barcodes)
{
    std::string t = "[Template]\r\nUnit=720\r\nPrinterID=3135\r\nPaperID=259\r\nOrientation=0\r\n"
                    "Size=576,28800\r\nTextNum=" + std::to_string(texts) + "\r\nBarcodeNum=" + std::to_string(barcodes) +
                    "\r\n2DBarcodeNum=0\r\nImageNum=0\r\nTitle=Bench\r\n";
    // Runs to the larger count, so with unequal counts the later rounds add only the kind that is
    // left.
    for (int k = 1; k <= std::max(texts, barcodes); ++k) {
        // Objects sit 280 units apart and are 120 high. The hundredth ends at 28120, still inside
        // the 28800 given in Size.
        const std::string y = std::to_string(k * 280), y2 = std::to_string(k * 280 + 120);
        if (k <= texts)
            t += "[Text" + std::to_string(k) + "]\r\nRect=10," + y + ",280," + y2 +
             "\r\nRotate=0\r\nFont=Sans Face,0,1,0,0,0,120,0\r\nObjectName=T" + std::to_string(k) +
             "\r\nText=Item " + std::to_string(k) + " {{Num,1,5,0012,1}}\r\n";
        if (k <= barcodes)
            t += "[Barcode" + std::to_string(k) + "]\r\nRect=300," + y + ",560," + y2 +
             "\r\nProtocol=8\r\nWidth=2\r\nRatio=1\r\nObjectName=B" + std::to_string(k) + "\r\nData=" +
             std::to_string(100000 + k) + "\r\n";
    }
    return t;
}

// Gives total milliseconds, not time per megabyte. The ratio prints as 0 when the copy time is 0,
// to avoid dividing by it.
void Report(const char* what, size_t bytes, double convert, double copy)
{
    const double mb = double(bytes) / (1024.0 * 1024.0);
    std::printf("%-30s %9.3f MB  convert %9.2f ms  copy %8.3f ms  ratio %8.1f\n", what, mb, convert * 1000,
                copy * 1000, copy > 0 ? convert / copy : 0.0);
}

} // namespace

int main(int argc, char** argv)
{
    const std::string lib = argc > 1 ? argv[1] : std::string(LCX_BIN_DIR) + "/libLcxZN70.so";
    void* h = dlopen(lib.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!h) {
        std::fprintf(stderr, "%s\n", dlerror());
        return 1;
    }
    auto initialize = reinterpret_cast<LcxInitializeFn>(dlsym(h, "Initialize"));
    auto lastError = reinterpret_cast<LcxGetLastErrorFn>(dlsym(h, "TcGetLastError"));
    auto bmp = reinterpret_cast<LcxConvertFn>(dlsym(h, "CnvBmpToTq3"));
    auto tdx = reinterpret_cast<LcxConvertFn>(dlsym(h, "CnvTdxToTq3"));
    // TcGetLastError is not required here; its uses below test the pointer and report -1 without
    // it.
    if (!initialize || !bmp || !tdx) {
        std::fprintf(stderr, "missing exports\n");
        return 1;
    }
    initialize("3135");

    // mkdtemp replaces the XXXXXX in place, so this must be a writable array.
    char pattern[] = "/tmp/lcxtbench-XXXXXX";
    if (!mkdtemp(pattern))
        return 1;
    const std::string dir = pattern;
    // From here on a failure sets status instead of returning, so that the temporary folder is
    // still removed and the library closed at the end.
    int status = 0;

    size_t bmpBytes = 0;
    const std::string picture = dir + "/big.bmp";
    if (!WriteBmp24(picture, 2000, 20000, bmpBytes)) {
        std::fprintf(stderr, "cannot write %s\n", picture.c_str());
        status = 1;
    }
    // 200 objects are more than the printer's list takes: LcxZN70 converts every record and then
    // fails with error 8, so the time is the full work. 50 objects is the largest that converts.
    struct Job {
        const char* what;
        std::string text;
        int expectResult, expectError;
    };
    const Job jobs[] = {{"tdx, 200 objects (error 8)", Template(100, 100), 0, 8},
                        {"tdx, 50 objects", Template(25, 25), 1, 0}};

    for (int round = 0; status == 0 && round < 3; ++round) {
        const double copyBmp = CopySeconds(picture, dir + "/big.copy");
        auto t0 = std::chrono::steady_clock::now();
        const int r1 = bmp(picture.c_str(), (dir + "/big.tq3").c_str());
        const double convertBmp = Seconds(t0);
        if (r1 != 1) {
            std::fprintf(stderr, "picture conversion failed (error %d)\n", lastError ? lastError() : -1);
            status = 1;
            break;
        }
        std::printf("round %d\n", round + 1);
        Report("BMP 2000 x 20000, 24-bit", bmpBytes, convertBmp, copyBmp);
        int serial = 0;
        for (const Job& j : jobs) {
            // A new name each time, so that the INI cache does not serve the template.
            const std::string name = dir + "/t" + std::to_string(round) + "-" + std::to_string(++serial) + ".tdx";
            std::ofstream(name, std::ios::binary) << j.text;
            const double copyTdx = CopySeconds(name, dir + "/t.copy");
            t0 = std::chrono::steady_clock::now();
            const int r = tdx(name.c_str(), (dir + "/t.tq3").c_str());
            const double convertTdx = Seconds(t0);
            const int e = lastError ? lastError() : -1;
            // A job passes only if result and error code both match, so the 200-object job has to
            // fail in exactly the expected way.
            if (r != j.expectResult || (lastError && e != j.expectError)) {
                std::fprintf(stderr, "%s: result %d, error %d\n", j.what, r, e);
                status = 1;
                // This leaves only the job loop; the round loop then ends because status is no
                // longer 0.
                break;
            }
            Report(j.what, j.text.size(), convertTdx, copyTdx);
        }
    }
    std::system(("rm -rf '" + dir + "'").c_str());
    dlclose(h);
    return status;
}
