// The print layer: model files, device settings, queues of a private cupsd, printer DCs.
#include "vx/base/codepage.h"
#include "vx/base/registry.h"
#include "vx/base/regvalue.h"
#include "vx/print/devmode.h"
#include "vx/print/lookupscope.h"
#include "vx/print/models.h"
#include "vx/print/printdc.h"
#include "vx/print/printers.h"
#include "vx/gdi/pdfdevice.h"

#include "vx/testing/privatecups.h"
#include "vx/testing/testapp.h"
#include "vx/testing/testsupport.h"

#include <gtest/gtest.h>

#include <cups/cups.h>

#include <QtGui/QGlyphRun>
#include <QtGui/QPainter>
#include <QtGui/QRawFont>

#include <csignal>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <regex>
#include <sys/resource.h>

namespace {

std::string RepoData()
{
    return vx::test::TestingDir() + "/../data";
}

// The smallest complete model: one tape and one feed. TableCallsDeliverTheRecordLayout checks
// these numbers byte by byte and BadFilesAreRefusedWithAReason replaces some lines by their exact
// text, so a change here has to be followed there.
const char kSmallModel[] = R"(VellixModel 1
[Model]
Driver = Test Model
PrinterId = 0x4C34
Capabilities = 0x10
Tapes = 1
Feeds = 1
[Tape 1]
Id = 0x10D
Name = 17mm x 54mm
Name2 = 2/3" x 2-1/8"
Width = 201
WidthMm = 170
LeftOffset = 18
PrintWidth = 165
Length = 638
LengthMm = 540
TopOffset = 18
PrintLength = 602
Flags = 0x10
AltId = 0x10D
PaperCode = 0x1234
[Feed 1]
Code = 2
Margin = -3
[End]
)";

// Every model file of the folder parses, serves its own PPD's make-and-model with the PPD's
// page sizes, and has a printer id of its own (the converter is chosen by it).
TEST(VxPrintModel, ShippedSampleModelsParse)
{
    namespace fs = std::filesystem;
    // The data folder is a setting of the whole process; the test sets it back to empty at its end
    // so that later tests do not inherit it.
    vx::print::SetDataFolder(RepoData());
    // Maps the low 16 bits of a printer id to the file that claimed it first.
    std::map<DWORD, std::string> ids;
    for (const auto& entry : fs::directory_iterator(RepoData() + "/models")) {
        if (entry.path().extension() != ".vxm")
            continue;
        const std::string name = entry.path().filename().string();
        SCOPED_TRACE(name);
        vx::print::ModelFile m;
        std::string error;
        // A file that does not parse is reported and skipped, so one bad model does not hide the
        // results of the others.
        if (!vx::print::ParseModelFile(vx::test::ReadAll(entry.path().string()), m, &error)) {
            ADD_FAILURE() << error;
            continue;
        }
        EXPECT_FALSE(m.tapes.empty());
        EXPECT_NE(m.printerId, 0u);
        EXPECT_GE(m.privateSize, 270u);  // the option byte at 265 must fit
        // emplace does not overwrite, so on a clash the map still names the first owner, and the
        // message can show both files. Ids that differ just above bit 15, such as 0x14C34 and
        // 0x4C34, count as the same.
        EXPECT_TRUE(ids.emplace(m.printerId & 0xFFFF, name).second) << "id shared with " << ids[m.printerId & 0xFFFF];
        const std::string ppd = vx::test::ReadAll(RepoData() + "/models/ppd/" + entry.path().stem().string() + ".ppd");
        // The closing quote and the newline are part of the search, so a name that merely begins
        // with the driver's name does not pass.
        EXPECT_NE(ppd.find("*NickName: \"" + vx::ToUtf8(m.driver) + "\"\n"), std::string::npos);
        // The way back: searching by the driver's name has to return this same file.
        EXPECT_EQ(vx::print::FindModelFileForDriver(m.driver), vx::FromUtf8(name));
        // The slash after the size name ends it, so "12mm" is not satisfied by a longer name that
        // starts the same way.
        for (const auto& tape : m.tapes)
            EXPECT_NE(ppd.find("*PageSize " + tape.pageSize + "/"), std::string::npos) << tape.pageSize;
    }
    vx::print::SetDataFolder("");
    // Without a lower bound the test would pass on a folder that holds no models at all.
    EXPECT_GE(ids.size(), 4u);
}

// The models' set-up writes the driver key that the library, the transfer engine and the
// collector read; a file that is not a model writes nothing.
TEST(VxPrintModel, InstallWritesTheDriversMachineKey)
{
    vx::test::TempDir dir;
    // Both registry roots move to a temporary folder, so the machine key is written there and not
    // to the registry of the computer running the test.
    vx::SetRegistryRoots(dir / "hkcu", dir / "hklm");
    vx::print::SetDataFolder(RepoData());
    std::u16string driver;
    std::string error;
    ASSERT_TRUE(vx::print::InstallModel(u"zn-70.vxm", &driver, &error)) << error;
    EXPECT_EQ(driver, u"Quillon ZN-70 Sample");
    const std::u16string key = vx::print::DriverKeyPath(driver);
    EXPECT_EQ(key, u"SOFTWARE\\Quillon Industries, Ltd.\\Vellix\\Driver\\3.0\\Quillon ZN-70 Sample");
    std::u16string text;
    // Starts at a value other than the expected 0, so the first comparison fails if the read
    // leaves the variable alone.
    DWORD number = 7;
    EXPECT_TRUE(ReadRegString(HKEY_LOCAL_MACHINE, key, u"Info Dll", text));
    EXPECT_EQ(text, u"zn-70.vxm");
    EXPECT_TRUE(ReadRegString(HKEY_LOCAL_MACHINE, key, u"ModelID", text));
    EXPECT_EQ(text, u"zn-70");
    EXPECT_TRUE(ReadRegDword(HKEY_LOCAL_MACHINE, key, u"TransferChangeCmd", number));
    EXPECT_EQ(number, 0u);
    EXPECT_TRUE(ReadRegDword(HKEY_LOCAL_MACHINE, key, u"EnableProbingPrinterInfo", number));
    EXPECT_EQ(number, 0u);
    // The first name leads out of the model folder although its last part is a real model; the
    // second has a plain form but no file. Both have to fail with a message.
    for (const char16_t* bad : {u"../zn-70.vxm", u"missing.vxm"}) {
        error.clear();
        EXPECT_FALSE(vx::print::InstallModel(bad, nullptr, &error));
        EXPECT_FALSE(error.empty());
    }
    // Keys are folders below the root, so a key created before the failure would show up as this
    // path.
    EXPECT_FALSE(std::filesystem::exists(dir / "hklm/SOFTWARE/Quillon Industries, Ltd./Vellix/Driver/3.0/missing"));
    // The queue it installed last, where the programs look for the default printer.
    ASSERT_TRUE(vx::print::RecordInstalledPrinter(u"zn-70"));
    EXPECT_TRUE(ReadRegString(HKEY_LOCAL_MACHINE, u"Software\\Quillon Industries, Ltd.\\Vellix\\Driver\\Setup",
                              u"LastInstalledPrinter", text));
    EXPECT_EQ(text, u"zn-70");
    vx::print::SetDataFolder("");
    vx::ResetRegistryRoots();
}

TEST(VxPrintQueues, SocketUriNamesHostAndPort)
{
    // The table covers the default port, a scheme in capitals, text after the authority, brackets,
    // both ends of the port range, and other schemes. A row with a null host has to be refused.
    const struct {
        const char16_t* uri;
        const char* host;  // null: not a socket URI the transfer takes
        int port;
    } cases[] = {
        {u"socket://127.0.0.1:9101", "127.0.0.1", 9101},
        {u"socket://printer.lan", "printer.lan", 9100},
        {u"SOCKET://printer.lan:9102/?contimeout=30", "printer.lan", 9102},
        {u"socket://10.0.0.7/queue", "10.0.0.7", 9100},
        {u"socket://[fd00::7]:9103", "fd00::7", 9103},
        {u"socket://host:", "host", 9100},
        {u"socket://host:0", nullptr, 0},
        {u"socket://host:65536", nullptr, 0},
        {u"socket://host:91x", nullptr, 0},
        {u"socket://:9100", nullptr, 0},
        {u"socket://", nullptr, 0},
        {u"usb://Quillon/QL62?serial=1", nullptr, 0},
        {u"ipp://host:631/printers/q", nullptr, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(vx::ToUtf8(c.uri));
        const auto parsed = vx::print::ParseSocketUri(c.uri);
        // An unexpected refusal ends the test here, before parsed is dereferenced below.
        ASSERT_EQ(parsed.has_value(), c.host != nullptr);
        if (!parsed)
            continue;
        EXPECT_EQ(parsed->host, c.host);
        EXPECT_EQ(parsed->port, c.port);
    }
}

TEST(VxPrintModel, BadFilesAreRefusedWithAReason)
{
    const std::string good = kSmallModel;
    // Changes the first occurrence of from in a fresh copy of the good model. If from is not
    // there, find gives npos and std::string::replace throws, so a case cannot silently test the
    // unchanged text.
    auto replace = [&](const std::string& from, const std::string& to) {
        std::string s = good;
        s.replace(s.find(from), from.size(), to);
        return s;
    };
    // Each case breaks one thing, and reason is a piece of the message expected for it. For
    // instance, a width of 40000 is a valid number but past 32767, the end of a signed 16-bit
    // field, so it must say "out of range" and not "bad number".
    struct Case {
        const char* what;
        std::string text;
        const char* reason;
    } cases[] = {
        {"truncated", good.substr(0, good.size() / 2), "truncated"},
        {"no end marker", replace("[End]\n", ""), "truncated"},
        {"count larger than records", replace("Tapes = 1", "Tapes = 2"), "missing"},
        {"count smaller than records", replace("Tapes = 1", "Tapes = 0"), "more Tape records"},
        {"feed count lies", replace("Feeds = 1", "Feeds = 3"), "missing"},
        {"huge count", replace("Tapes = 1", "Tapes = 4000000"), "out of range"},
        {"bad number", replace("Width = 201", "Width = 20x1"), "bad number"},
        {"short out of range", replace("Width = 201", "Width = 40000"), "out of range"},
        {"name too long", replace("Name = 17mm x 54mm", "Name = " + std::string(60, 'x')), "too long"},
        {"not a model", "hello\n", "not a model file"},
        {"empty", "", "empty"},
        {"text after end", good + "Tapes = 9\n", "after [End]"},
    };
    // Checking the message as well as the refusal shows that the file failed for the intended
    // reason and not for some other one.
    for (const auto& c : cases) {
        vx::print::ModelFile m;
        std::string error;
        EXPECT_FALSE(vx::print::ParseModelFile(c.text, m, &error)) << c.what;
        EXPECT_NE(error.find(c.reason), std::string::npos) << c.what << ": " << error;
    }
}

// Pins the byte layout that callers of the library read: 138 bytes for a tape record and 103 for a
// feed record, with numbers stored low byte first.
TEST(VxPrintModel, TableCallsDeliverTheRecordLayout)
{
    vx::print::ModelFile m;
    ASSERT_TRUE(vx::print::ParseModelFile(kSmallModel, m));
    vx::print::ModelLibrary lib(m);
    // A null buffer asks just for the number of records, so that a caller can size its buffer
    // before the second call.
    EXPECT_EQ(lib.MyDeviceCapabilities("x", "", 257, nullptr, nullptr), 1);
    BYTE rec[138];
    // The filler is not zero, so a byte the library forgets to write shows up where a zero is
    // expected.
    std::memset(rec, 0xCC, sizeof rec);
    ASSERT_EQ(lib.MyDeviceCapabilities("x", "", 257, rec, nullptr), 1);
    // Little-endian pairs from the model: 0x10D is 0D 01, the length 638 (0x27E) is 7E 02, 540 is
    // 1C 02, the offset is 18, and the print length 602 is 5A 02.
    const BYTE head[] = {0x0D, 0x01, 0x7E, 0x02, 0x1C, 0x02, 18, 0, 0x5A, 0x02, 0, 0};
    EXPECT_EQ(0, std::memcmp(rec, head, sizeof head));
    EXPECT_EQ(std::string(reinterpret_cast<char*>(rec + 12)), "17mm x 54mm");
    // The first name takes the 50 bytes from 12 to 61, and the second starts at 62. The last byte
    // of the field must be zero, not the filler.
    EXPECT_EQ(rec[12 + 49], 0);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(rec + 62)), "2/3\" x 2-1/8\"");
    // After the two names, 12 + 50 + 50 = 112. The 26 bytes from there complete the 138: width 201
    // (C9), 170 (AA), 18, 165 (A5), the flags 0x10, the id 0x10D again, and the paper code 0x1234
    // as 34 12.
    const BYTE tail[] = {0xC9, 0, 0xAA, 0, 18, 0, 0xA5, 0, 0, 0, 0, 0, 0x10, 0, 0, 0, 0x0D, 0x01, 1, 0x34, 0x12, 0, 0, 0, 0, 0};
    EXPECT_EQ(0, std::memcmp(rec + 112, tail, sizeof tail));
    BYTE feed[103];
    ASSERT_EQ(lib.MyDeviceCapabilities("x", "", 270, feed, nullptr), 1);
    EXPECT_EQ(feed[0], 2);
    // The margin -3 is 0xFFFD in 16 bits, so the low byte FD comes first and FF follows.
    EXPECT_EQ(feed[1], 0xFD);
    EXPECT_EQ(feed[2], 0xFF);
    EXPECT_EQ(lib.MyDeviceCapabilities("x", "", 278, nullptr, nullptr), 0x4C34);
    // A request that has no answer for this model gives -1, which a caller can tell from a count
    // of 0.
    EXPECT_EQ(lib.MyDeviceCapabilities("x", "", 271, nullptr, nullptr), -1);
    EXPECT_EQ(lib.MyDeviceCapabilities("x", "", 9999, nullptr, nullptr), -1);
}

// The first bad name leads to a real model by way of the parent folder, so it is refused for its
// form and not because the file is absent. The plain name of that same model loads.
TEST(VxPrintModel, LoadRefusesPathsOutsideTheModelFolder)
{
    vx::print::SetDataFolder(RepoData());
    for (const char16_t* bad : {u"../models/vx-t12.vxm", u"/etc/passwd", u"..", u""}) {
        std::string error;
        EXPECT_EQ(vx::print::LoadModelLibrary(bad, &error), nullptr);
    }
    EXPECT_NE(vx::print::LoadModelLibrary(u"vx-t12.vxm"), nullptr);
    EXPECT_EQ(vx::print::FindModelFileForDriver(u"Quillon Q-L62 Sample"), u"q-l62.vxm");
    // A driver without a model gives an empty name and not some fallback model.
    EXPECT_TRUE(vx::print::FindModelFileForDriver(u"Some Office Printer").empty());
    vx::print::SetDataFolder("");
}

TEST(VxPrintDevMode, AnsiCopyRoundTrip)
{
    DEVMODEW dm;
    // The accented letter lies outside ASCII, so the name survives just if both conversions handle
    // it.
    std::u16string name = u"Queue \u00e9 one";
    std::copy(name.begin(), name.end(), dm.dmDeviceName);
    dm.dmFields = DM_PAPERSIZE | DM_PAPERLENGTH | DM_ORIENTATION;
    dm.dmPaperSize = 0x10D;
    // A negative length shows whether the sign survives the trip through the 8-bit structure.
    dm.dmPaperLength = -5;
    dm.dmOrientation = 2;
    dm.dmYResolution = 300;
    // Seven bytes of driver data. They have to follow the fixed part directly and come back
    // unchanged in content and in number.
    const BYTE priv[] = {30, 0, 8, 0, 1, 2, 3};
    const auto bytes = vx::print::ToAnsiDevMode(dm, priv, sizeof priv);
    ASSERT_EQ(bytes.size(), kDevModeA + sizeof priv);
    // In the 8-bit structure the 32-byte device name and two 16-bit versions come first, which
    // puts dmSize at offset 36 and dmDriverExtra at 38.
    EXPECT_EQ(bytes[36], 156);  // dmSize of the 8-bit copy
    EXPECT_EQ(bytes[38], sizeof priv);
    EXPECT_EQ(0, std::memcmp(bytes.data() + kDevModeA, priv, sizeof priv));
    DEVMODEW back;
    std::vector<BYTE> backPriv;
    ASSERT_TRUE(vx::print::FromAnsiDevMode(bytes.data(), bytes.size(), back, backPriv));
    EXPECT_EQ(std::u16string(back.dmDeviceName), name);
    EXPECT_EQ(back.dmFields, dm.dmFields);
    EXPECT_EQ(back.dmPaperSize, dm.dmPaperSize);
    EXPECT_EQ(back.dmPaperLength, -5);
    EXPECT_EQ(back.dmOrientation, 2);
    EXPECT_EQ(back.dmYResolution, 300);
    EXPECT_EQ(backPriv, std::vector<BYTE>(priv, priv + sizeof priv));
    // Sizes that claim more than the bytes hold are refused.
    EXPECT_FALSE(vx::print::FromAnsiDevMode(bytes.data(), bytes.size() - 1, back, backPriv));
    // 100 bytes do not even hold the fixed part of 156, while the check above is short by a single
    // byte of driver data.
    EXPECT_FALSE(vx::print::FromAnsiDevMode(bytes.data(), 100, back, backPriv));
}


// Box of the dark pixels of page 1 rendered at dpi (left, top, right, bottom; left -1 when
// the page is blank), with the rendered size.
struct InkBox {
    // right and bottom name the last dark pixel itself, not the one after it. A width of 0 means
    // the page could not be rendered.
    int left = -1, top = -1, right = -1, bottom = -1, width = 0, height = 0;
};
// Renders the first page to a grey image with pdftoppm and scans it for dark pixels. The file name
// contains the dpi, so renderings of one PDF at two resolutions do not overwrite each other.
InkBox RenderInk(const std::string& pdf, int dpi, const std::string& folder)
{
    const std::string stem = folder + "/render" + std::to_string(dpi);
    vx::test::PrivateCups::Run("pdftoppm -gray -singlefile -r " + std::to_string(dpi) + " '" + pdf + "' '" + stem + "'");
    std::ifstream in(stem + ".pgm", std::ios::binary);
    std::string magic;
    int w = 0, h = 0, maxval = 0;
    in >> magic >> w >> h >> maxval;
    // One whitespace byte separates the PGM header from the pixels. It has to be consumed exactly,
    // or the whole image shifts by a byte.
    in.get();
    InkBox box;
    // A missing or unexpected file leaves magic or the sizes unset and returns the blank box, so
    // the caller's comparison fails without a buffer being sized from bad numbers.
    if (magic != "P5" || w <= 0 || h <= 0 || maxval != 255) return box;
    std::vector<unsigned char> px(size_t(w) * h);
    in.read(reinterpret_cast<char*>(px.data()), std::streamsize(px.size()));
    box.width = w;
    box.height = h;
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            // Values from 128 up count as paper, so faint grey from smoothed edges does not widen
            // the box.
            if (px[size_t(y) * w + x] >= 128) continue;
            // The -1 start would be smaller than any column, so the first dark pixel has to set
            // left and top unconditionally. right and bottom need no such case, since max already
            // replaces -1.
            if (box.left < 0 || x < box.left) box.left = x;
            if (box.top < 0 || y < box.top) box.top = y;
            box.right = std::max(box.right, x);
            box.bottom = std::max(box.bottom, y);
        }
    }
    return box;
}

// The number of images the PDF's pages hold.
int PdfImageCount(const std::string& pdf)
{
    // pdfimages -list prints two header lines, then one line per image.
    const std::string out = vx::test::PrivateCups::Run("pdfimages -list '" + pdf + "' 2>/dev/null | tail -n +3 | wc -l");
    return std::atoi(out.c_str());
}

// A paper code of a queue by its name; 0 when it has none.
WORD PaperCode(const char16_t* queue, std::u16string_view name)
{
    // The first call, without a buffer, gives the count. -1 for an unknown queue and 0 for an
    // empty list both end here, before the count is used as a size.
    const LONG n = vx::print::DeviceCapabilities(queue, DC_PAPERS, nullptr, nullptr);
    if (n <= 0) return 0;
    std::vector<WORD> codes(static_cast<size_t>(n));
    // DC_PAPERNAMES fills slots of 64 characters, so name i starts at i * 64 and lines up with
    // code i.
    std::vector<WCHAR> names(static_cast<size_t>(n) * 64);
    vx::print::DeviceCapabilities(queue, DC_PAPERS, codes.data(), nullptr);
    vx::print::DeviceCapabilities(queue, DC_PAPERNAMES, names.data(), nullptr);
    for (LONG i = 0; i < n; ++i) {
        // The view built from a pointer ends at the terminator, so the padding of the slot is not
        // compared.
        if (std::u16string_view(names.data() + i * 64) == name) return codes[size_t(i)];
    }
    return 0;
}

// The spooler's answer as its bytes travel: a status, the queue's copies and a medium size.
std::vector<std::uint8_t> QueueAnswer(ipp_status_t status, int width, int length)
{
    ipp_t* answer = ippNew();
    ippSetVersion(answer, 2, 0);
    ippSetStatusCode(answer, status);
    ippSetRequestId(answer, 1);
    ippAddString(answer, IPP_TAG_OPERATION, IPP_TAG_CHARSET, "attributes-charset", nullptr, "utf-8");
    ippAddInteger(answer, IPP_TAG_PRINTER, IPP_TAG_INTEGER, "copies-default", 3);
    // Built from the inside out: the dimensions go into media-size, which goes into
    // media-col-default.
    ipp_t* size = ippNew();
    ippAddInteger(size, IPP_TAG_ZERO, IPP_TAG_INTEGER, "x-dimension", width);
    ippAddInteger(size, IPP_TAG_ZERO, IPP_TAG_INTEGER, "y-dimension", length);
    ipp_t* col = ippNew();
    ippAddCollection(col, IPP_TAG_ZERO, "media-size", size);
    ippAddCollection(answer, IPP_TAG_PRINTER, "media-col-default", col);
    // Adding a collection gives the message its own reference, so these calls release just the
    // references held here, and the answer stays whole until it is written.
    ippDelete(size);
    ippDelete(col);
    std::vector<std::uint8_t> bytes;
    // Appends every block to the vector and reports it as fully taken; a smaller number would tell
    // ippWriteIO that the write fell short.
    const auto append = [](void* out, ipp_uchar_t* data, size_t n) -> ssize_t {
        static_cast<std::vector<std::uint8_t>*>(out)->insert(static_cast<std::vector<std::uint8_t>*>(out)->end(), data,
                                                            data + n);
        return ssize_t(n);
    };
    ippWriteIO(&bytes, append, 1, nullptr, answer);
    ippDelete(answer);
    return bytes;
}

// Sizes come in hundredths of a millimetre; the largest a message can carry once overflowed on
// the way to tenths, and a size below zero is no size.
TEST(VxPrintQueueDefaults, TheSpoolersAnswerGivesCopiesAndTheMediumsSize)
{
    // Tenths are (v + 5) / 10 in whole numbers: 6200 gives 620, 4 gives 9 / 10 = 0, and 5 gives 10
    // / 10 = 1. The largest int gives 2147483652 / 10 = 214748365, which needs a 64-bit sum on the
    // way. -100 becomes 0.
    const struct {
        int width, length;
        int widthMm10, lengthMm10;
    } cases[] = {{6200, 10000, 620, 1000}, {2147483647, 4, 214748365, 0}, {-100, 5, 0, 1}};
    for (const auto& c : cases) {
        const std::vector<std::uint8_t> bytes = QueueAnswer(IPP_STATUS_OK, c.width, c.length);
        vx::print::QueueDefaults out;
        ASSERT_TRUE(vx::print::ParseQueueAttributes(bytes.data(), bytes.size(), out)) << c.width;
        EXPECT_EQ(out.copies, 3);
        EXPECT_EQ(out.widthMm10, c.widthMm10) << c.width;
        EXPECT_EQ(out.lengthMm10, c.lengthMm10) << c.length;
    }
    // The sizes here are good, so the refusal can come just from the status. The half message
    // after it fails earlier, while it is being read.
    const std::vector<std::uint8_t> refused = QueueAnswer(IPP_STATUS_ERROR_NOT_FOUND, 6200, 10000);
    vx::print::QueueDefaults out;
    EXPECT_FALSE(vx::print::ParseQueueAttributes(refused.data(), refused.size(), out));
    EXPECT_FALSE(vx::print::ParseQueueAttributes(refused.data(), refused.size() / 2, out));
}

// A PPD may state any number: sizes past what a measure in mm/10 holds once overflowed on the
// way there; they are held at the measure's ends.
TEST(VxPrintPpd, SizesPastWhatAMeasureHoldsStayAtItsEnds)
{
    vx::test::TempDir dir;
    std::ifstream in(RepoData() + "/models/ppd/vx-t12.ppd", std::ios::binary);
    std::string ppd((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // ASSERT_NE returns from this lambda and not from the test. A line missing in the PPD is
    // therefore reported while the test runs on.
    const auto put = [&ppd](const std::string& from, const std::string& to) {
        const size_t at = ppd.find(from);
        ASSERT_NE(at, std::string::npos) << from;
        ppd.replace(at, from.size(), to);
    };
    // Both ends of the custom length and one fixed length get numbers far beyond 32 bits. The
    // width of the 6mm size keeps its 17 points to show that a normal number next to a huge one is
    // still converted.
    put("*ParamCustomPageSize Height: 2 points 28 2834", "*ParamCustomPageSize Height: 2 points -1e30 1e30");
    put("*PaperDimension 6mm/6mm: \"17 283\"", "*PaperDimension 6mm/6mm: \"17 3e38\"");
    const std::string path = dir.path() + "/huge.ppd";
    std::ofstream(path, std::ios::binary) << ppd;
    ASSERT_TRUE(vx::print::AddFileDevice(u"huge", u"Huge", path));
    vx::print::DeviceInfo info;
    ASSERT_TRUE(vx::print::ReadDeviceInfo(u"huge", info));
    // The cached entry is dropped before the checks, because a failing ASSERT would leave the test
    // without reaching a later call.
    vx::print::ForgetDeviceInfo();
    EXPECT_EQ(info.minLength, INT32_MIN);
    EXPECT_EQ(info.maxLength, INT32_MAX);
    ASSERT_FALSE(info.papers.empty());
    EXPECT_EQ(info.papers[0].keyword, "6mm");
    // 17 pt is 17 * 25.4 / 72 = 5.997 mm, which rounds to 60 tenths.
    EXPECT_EQ(info.papers[0].widthMm10, 60);
    EXPECT_EQ(info.papers[0].lengthMm10, INT32_MAX);
}

// With no spooler answering, a lookup scope (a print job) asks for a printer once; outside one
// every lookup asks again, so that a printer that comes back is found.
TEST(VxPrintLookup, AScopeAsksTheSpoolerOnceForAPrinterItDoesNotKnow)
{
    vx::test::TempDir dir;
    // The name is copied because cupsServer returns a pointer to storage of the library, which the
    // next call changes.
    const std::string previous = cupsServer();
    // A path makes CUPS use a local socket. Nothing listens at this one, so lookups fail without
    // reaching a spooler of the computer.
    cupsSetServer((dir.path() + "/no-cups.sock").c_str());
    vx::print::ForgetDeviceInfo();
    // Runs the same failing lookup several times and returns how far the counter moved. Working
    // with the difference makes lookups from earlier tests irrelevant.
    auto asked = [](int times) {
        const unsigned long before = vx::print::SpoolerLookupCount();
        for (int i = 0; i < times; ++i) {
            vx::print::DeviceInfo info;
            std::string why;
            EXPECT_FALSE(vx::print::ReadDeviceInfo(u"gone", info, &why));
            EXPECT_FALSE(why.empty());
        }
        return vx::print::SpoolerLookupCount() - before;
    };
    // No scope is open, so three lookups are three questions.
    EXPECT_EQ(asked(3), 3u);
    {
        const vx::print::LookupScope job;
        // The first of the five asks, and the scope remembers the failure for the other four.
        EXPECT_EQ(asked(5), 1u);
        {
            const vx::print::LookupScope inner;
            // An inner scope uses what the outer one already knows, so it does not ask again.
            EXPECT_EQ(asked(2), 0u);
        }
        // The end of the inner scope must not clear the outer one's memory; still no question is
        // asked.
        EXPECT_EQ(asked(2), 0u);
    }
    // With the last scope closed the remembered failure is gone, and both lookups ask again.
    EXPECT_EQ(asked(2), 2u);
    cupsSetServer(previous.c_str());
    vx::print::ForgetDeviceInfo();
}

// Gives a test its own cupsd with two queues: "tape" and "label", the latter being the default.
// Googletest makes a new fixture object for each test, so a test may remove or change queues
// without affecting the next.
class VxPrintCups : public ::testing::Test {
protected:
    void SetUp() override
    {
        vx::EnsureTestApplication();
        vx::print::SetDataFolder(RepoData());
        // Device data kept from an earlier test could describe a queue of the same name on another
        // server, so it is dropped before the queues exist.
        vx::print::ForgetDeviceInfo();
        // A fatal failure in SetUp makes googletest skip the test body, so the tests do not run
        // against a missing server.
        ASSERT_TRUE(cups.Ok()) << "private cupsd did not start";
        ASSERT_TRUE(cups.AddQueue("tape", "vx-t12.ppd"));
        ASSERT_TRUE(cups.AddQueue("label", "q-l62.ppd"));
        ASSERT_TRUE(cups.SetDefault("label"));
    }
    void TearDown() override
    {
        // TearDown runs before the members are destroyed, so the cache is emptied while the
        // private server still exists.
        vx::print::ForgetDeviceInfo();
        vx::print::SetDataFolder("");
    }
    vx::test::PrivateCups cups;
};

TEST_F(VxPrintCups, ListsQueuesWithDriverPortAndDefault)
{
    const auto printers = vx::print::ListPrinters();
    // Exactly the two queues of the fixture. A higher count would mean that printers from outside
    // the private server are seen.
    ASSERT_EQ(printers.size(), 2u);
    auto tape = vx::print::FindPrinter(u"tape");
    ASSERT_TRUE(tape);
    EXPECT_EQ(tape->driverName, u"Quillon VX-T12 Sample");
    // The queue prints into a file, which is how other tests here read what arrived.
    EXPECT_EQ(tape->port, u"file://" + vx::FromUtf8(cups.Output("tape")));
    EXPECT_FALSE(tape->isDefault);
    // 3 is the IPP state for an idle printer.
    EXPECT_EQ(tape->state, 3);
    auto label = vx::print::FindPrinter(u"label");
    ASSERT_TRUE(label);
    EXPECT_TRUE(label->isDefault);
    EXPECT_FALSE(vx::print::FindPrinter(u"Tape"));  // names are case-sensitive
    EXPECT_FALSE(vx::print::FindPrinter(u""));
}

TEST_F(VxPrintCups, CapabilitiesFromThePpd)
{
    // The count call comes first; the buffers below are sized for the five papers it has to
    // report.
    const LONG n = vx::print::DeviceCapabilities(u"tape", DC_PAPERS, nullptr, nullptr);
    ASSERT_EQ(n, 5);
    std::vector<WORD> codes(5);
    std::vector<WCHAR> names(5 * 64);
    std::vector<POINT> sizes(5);
    vx::print::DeviceCapabilities(u"tape", DC_PAPERS, codes.data(), nullptr);
    vx::print::DeviceCapabilities(u"tape", DC_PAPERNAMES, names.data(), nullptr);
    vx::print::DeviceCapabilities(u"tape", DC_PAPERSIZE, sizes.data(), nullptr);
    // Sizes the model names get the model's tape ids.
    EXPECT_EQ(codes[0], 0x101);
    EXPECT_EQ(codes[2], 0x103);
    EXPECT_EQ(std::u16string(names.data() + 2 * 64), u"12mm");
    // Points become tenths of a millimetre: 34 * 254 / 72 = 119.9, so 120, and 283 * 254 / 72 =
    // 998.4, so 998.
    EXPECT_EQ(sizes[2].x, 120);  // 34 pt
    EXPECT_EQ(sizes[2].y, 998);  // 283 pt
    std::vector<LONG> res(4);
    // The result counts pairs, so two resolutions fill four LONGs: 180 x 180 and 180 x 360.
    ASSERT_EQ(vx::print::DeviceCapabilities(u"tape", DC_ENUMRESOLUTIONS, res.data(), nullptr), 2);
    EXPECT_EQ(res, (std::vector<LONG>{180, 180, 180, 360}));
    EXPECT_EQ(vx::print::DeviceCapabilities(u"tape", DC_COLORDEVICE, nullptr, nullptr), 0);
    // The smallest size is packed into one LONG, width in the low 16 bits and length in the high
    // ones. 17 pt gives 60 and 28 pt gives 98.8, so 99.
    const LONG minExt = vx::print::DeviceCapabilities(u"tape", DC_MINEXTENT, nullptr, nullptr);
    EXPECT_EQ(minExt & 0xFFFF, 60);           // 17 pt
    EXPECT_EQ((minExt >> 16) & 0xFFFF, 99);   // 28 pt
    EXPECT_EQ(vx::print::DeviceCapabilities(u"nosuch", DC_PAPERS, nullptr, nullptr), -1);
    EXPECT_EQ(vx::print::DriverPrivateSize(u"tape"), 300u);
}

TEST_F(VxPrintCups, PpdWithoutSizesGivesAnEmptyPaperList)
{
    vx::test::TempDir tmp;
    std::string ppd = vx::test::ReadAll(RepoData() + "/models/ppd/vx-t12.ppd");
    // Keep the header and the resolution, drop every size.
    std::string stripped;
    size_t pos = 0;
    while (pos < ppd.size()) {
        size_t nl = ppd.find('\n', pos);
        // A last line without a newline ends at the end of the text, and pos then moves past it,
        // which stops the loop.
        if (nl == std::string::npos) nl = ppd.size();
        const std::string line = ppd.substr(pos, nl - pos);
        pos = nl + 1;
        // A size is spread over several PPD keywords, so the lines for choice, region, printable
        // area, dimension and custom sizes have to go together.
        if (line.find("PageSize") != std::string::npos || line.find("PageRegion") != std::string::npos ||
            line.find("ImageableArea") != std::string::npos || line.find("PaperDimension") != std::string::npos ||
            line.find("VariablePaperSize") != std::string::npos || line.find("MaxMedia") != std::string::npos)
            continue;
        stripped += line + "\n";
    }
    const std::string path = tmp.path() + "/nosizes.ppd";
    vx::test::WriteAll(path, stripped);
    ASSERT_TRUE(cups.AddQueue("nosizes", path));
    // A known queue without papers reports 0, not the -1 of an unknown one, while an extent has no
    // meaningful value and gives -1.
    EXPECT_EQ(vx::print::DeviceCapabilities(u"nosizes", DC_PAPERS, nullptr, nullptr), 0);
    EXPECT_EQ(vx::print::DeviceCapabilities(u"nosizes", DC_MAXEXTENT, nullptr, nullptr), -1);
    CPrinterDC dc;
    // The failure has to come at CreateDC, with a message that names the cause, before a job is
    // started.
    EXPECT_FALSE(dc.CreateDC(u"nosizes", nullptr));
    EXPECT_NE(dc.LastError().find("no paper size"), std::string::npos);
}

TEST_F(VxPrintCups, TwoPagesOfTwoLengthsReachTheQueue)
{
    DEVMODEW dm;
    // dmFields tells which members count. A value set without its flag is not marked as given.
    dm.dmFields = DM_PAPERSIZE | DM_PAPERLENGTH | DM_PRINTQUALITY | DM_YRESOLUTION;
    dm.dmPaperSize = 0x103;
    dm.dmPaperLength = 500;  // 50 mm
    dm.dmPrintQuality = 180;
    dm.dmYResolution = 180;
    CPrinterDC dc;
    ASSERT_TRUE(dc.CreateDC(u"tape", &dm));
    EXPECT_EQ(dc.GetDeviceCaps(LOGPIXELSX), 180);
    DOCINFOW di;
    di.lpszDocName = u"Two lengths";
    ASSERT_GT(dc.StartDoc(&di), 0);
    ASSERT_GT(dc.StartPage(), 0);
    EXPECT_TRUE(dc.Rectangle(0, 0, 40, 40));
    ASSERT_GT(dc.EndPage(), 0);
    dm.dmPaperLength = 800;  // 80 mm
    // The length changes between EndPage and the next StartPage, while no page is open, and the
    // job goes on.
    ASSERT_TRUE(dc.ResetDC(&dm));
    POINT phys{};
    ASSERT_EQ(dc.Escape(GETPHYSPAGESIZE, 0, nullptr, &phys), 1);
    // At 180 dpi, 34 pt are 34 * 180 / 72 = 85 pixels, and 80 mm are 80 * 180 / 25.4 = 566.9, so
    // 567. The values must be those of the second page.
    EXPECT_EQ(phys.x, 85);
    EXPECT_EQ(phys.y, 567);
    ASSERT_GT(dc.StartPage(), 0);
    EXPECT_TRUE(dc.Rectangle(0, 0, 40, 40));
    ASSERT_GT(dc.EndPage(), 0);
    const int job = dc.EndDoc();
    ASSERT_GT(job, 0) << dc.LastError();
    EXPECT_EQ(dc.JobId(), job);
    // EndDoc returns once the job is handed over, and cupsd writes the output in its own time, so
    // the file has to be waited for.
    ASSERT_TRUE(vx::test::WaitForFile(cups.Output("tape")));
    const std::string sizes = vx::test::PdfPageSizes(cups.Output("tape"));
    // 12 mm x 50 mm and 12 mm x 80 mm in points (the PDF keeps whole points).
    EXPECT_NE(sizes.find("Page    1 size:  34 x 142 pts"), std::string::npos) << sizes;
    EXPECT_NE(sizes.find("Page    2 size:  34 x 227 pts"), std::string::npos) << sizes;
}

TEST_F(VxPrintCups, AbortedAndCancelledJobsLeaveNothingQueued)
{
    CPrinterDC dc;
    ASSERT_TRUE(dc.CreateDC(u"label", nullptr));
    ASSERT_GT(dc.StartDoc(nullptr), 0);
    ASSERT_GT(dc.StartPage(), 0);
    dc.Rectangle(0, 0, 10, 10);
    ASSERT_GT(dc.AbortDoc(), 0);
    // AbortDoc has closed the job, so there is no document left for EndDoc to finish.
    EXPECT_EQ(dc.EndDoc(), SP_ERROR);
    EXPECT_EQ(vx::print::ActiveJobCount(u"label"), 0);
    EXPECT_FALSE(std::filesystem::exists(cups.Output("label")));

    // A job held in the queue, then cancelled.
    ASSERT_TRUE(cups.Lpadmin("-p label -o job-hold-until-default=indefinite"));
    // The same DC object is created anew after the aborted job, which shows that an abort does not
    // spoil it for further use.
    ASSERT_TRUE(dc.CreateDC(u"label", nullptr));
    ASSERT_GT(dc.StartDoc(nullptr), 0);
    ASSERT_GT(dc.StartPage(), 0);
    ASSERT_GT(dc.EndPage(), 0);
    const int job = dc.EndDoc();
    ASSERT_GT(job, 0) << dc.LastError();
    EXPECT_EQ(vx::print::ActiveJobCount(u"label"), 1);
    EXPECT_TRUE(vx::print::CancelJob(u"label", job));
    EXPECT_EQ(vx::print::ActiveJobCount(u"label"), 0);
    // The held job never reached the printer, so cancelling it leaves no output behind.
    EXPECT_FALSE(std::filesystem::exists(cups.Output("label")));
}

TEST_F(VxPrintCups, VanishedPrinterAndPrintToFile)
{
    CPrinterDC dc;
    ASSERT_TRUE(dc.CreateDC(u"tape", nullptr));
    ASSERT_GT(dc.StartDoc(nullptr), 0);
    ASSERT_GT(dc.StartPage(), 0);
    ASSERT_GT(dc.EndPage(), 0);
    // The queue disappears after the last page but before EndDoc, so the loss can be noticed just
    // when the job is finished. The message must name that cause.
    ASSERT_TRUE(cups.RemoveQueue("tape"));
    EXPECT_EQ(dc.EndDoc(), SP_ERROR);
    EXPECT_NE(dc.LastError().find("no longer installed"), std::string::npos) << dc.LastError();

    vx::test::TempDir tmp;
    const std::string out = tmp.path() + "/label.pdf";
    CPrinterDC file;
    ASSERT_TRUE(file.CreateDC(u"label", nullptr));
    DOCINFOW di;
    // lpszOutput is a bare pointer, so the converted name needs a variable that lives as long as
    // di is used.
    const std::u16string out16 = vx::FromUtf8(out);
    di.lpszOutput = out16.c_str();
    ASSERT_GT(file.StartDoc(&di), 0);
    ASSERT_GT(file.StartPage(), 0);
    ASSERT_GT(file.EndPage(), 0);
    ASSERT_GT(file.EndDoc(), 0) << file.LastError();
    // Output to a file does not pass through the spooler. EndDoc still returns a positive number
    // for success, but there is no job number to ask for.
    EXPECT_EQ(file.JobId(), 0);
    EXPECT_NE(vx::test::PdfPageSizes(out).find("Page    1 size:"), std::string::npos);
    // Nothing but the output is left in the folder.
    size_t files = 0;
    for (const auto& e : std::filesystem::directory_iterator(tmp.path())) { (void)e; ++files; }
    EXPECT_EQ(files, 1u);
}

TEST_F(VxPrintCups, PagesAreVectorsFromThePrintableOrigin)
{
    const WORD code = PaperCode(u"label", u"17mm x 54mm");
    // PaperCode gives 0 for a name it does not find; going on with that would test some other
    // paper.
    ASSERT_NE(code, 0);
    DEVMODEW dm;
    dm.dmFields = DM_PAPERSIZE;
    dm.dmPaperSize = short(code);
    CPrinterDC dc;
    ASSERT_TRUE(dc.CreateDC(u"label", &dm)) << dc.LastError();
    const int dpi = dc.GetDeviceCaps(LOGPIXELSX);
    POINT phys{}, off{};
    ASSERT_EQ(dc.Escape(GETPHYSPAGESIZE, 0, nullptr, &phys), 1);
    ASSERT_EQ(dc.Escape(GETPRINTINGOFFSET, 0, nullptr, &off), 1);
    // With an offset of zero the checks of the origin below could not tell the paper's corner from
    // the printable corner.
    ASSERT_GT(off.x, 0);
    ASSERT_GT(off.y, 0);
    const int horz = dc.GetDeviceCaps(HORZRES), vert = dc.GetDeviceCaps(VERTRES);
    // The paper's imageable area (4 pt in from every edge) gives the printable size.
    EXPECT_NEAR(horz, phys.x - 2 * off.x, 1);
    // The same margin on both sides leaves the page size less twice the offset. One pixel is
    // allowed for rounding.
    EXPECT_NEAR(vert, phys.y - 2 * off.y, 1);
    EXPECT_EQ(dc.GetDeviceCaps(TECHNOLOGY), DT_RASPRINTER);
    EXPECT_EQ(dc.GetDeviceCaps(PHYSICALWIDTH), phys.x);

    vx::test::TempDir tmp;
    const std::string out = tmp.path() + "/vector.pdf";
    const std::u16string out16 = vx::FromUtf8(out);
    DOCINFOW di;
    di.lpszOutput = out16.c_str();
    ASSERT_GT(dc.StartDoc(&di), 0);
    ASSERT_GT(dc.StartPage(), 0);
    // Inside the page the caps are the page's, through the DC and through its base.
    const CDC& base = dc;
    EXPECT_EQ(base.GetDeviceCaps(TECHNOLOGY), DT_RASPRINTER);
    EXPECT_EQ(base.GetDeviceCaps(HORZRES), horz);
    EXPECT_EQ(base.GetDeviceCaps(VERTRES), vert);
    EXPECT_EQ(base.GetDeviceCaps(PHYSICALOFFSETX), off.x);
    EXPECT_EQ(base.GetDeviceCaps(PHYSICALOFFSETY), off.y);
    EXPECT_EQ(dc.GetDeviceCaps(PHYSICALWIDTH), phys.x);
    EXPECT_EQ(dc.GetDeviceCaps(PHYSICALHEIGHT), phys.y);
    // GDI leaves out the right and bottom edge, so this rectangle covers the pixels 0 to 99 and 0
    // to 59.
    EXPECT_TRUE(dc.Rectangle(0, 0, 100, 60));
    dc.MoveTo(0, 0);
    EXPECT_TRUE(dc.LineTo(100, 60));
    ASSERT_GT(dc.EndPage(), 0);
    ASSERT_GT(dc.EndDoc(), 0) << dc.LastError();

    // Line art stays line art: no image on the page, and the same shape at any resolution.
    EXPECT_EQ(PdfImageCount(out), 0);
    // At twice the resolution the outline has to land on twice the coordinates, and the tolerance
    // grows with it.
    for (const int scale : {1, 2}) {
        const InkBox box = RenderInk(out, dpi * scale, tmp.path());
        SCOPED_TRACE(scale);
        EXPECT_NEAR(box.width, phys.x * scale, scale);
        // Drawing starts at logical 0,0, yet the ink begins at the printable offset, because the
        // PDF page is the whole paper.
        EXPECT_NEAR(box.left, off.x * scale, scale);
        EXPECT_NEAR(box.top, off.y * scale, scale);
        // The last pixel drawn is 99 from the origin, so the right edge is expected at off.x + 99.
        // A line has a width of its own, hence the wider tolerance.
        EXPECT_NEAR(box.right, (off.x + 99) * scale, 2 * scale);
        EXPECT_NEAR(box.bottom, (off.y + 59) * scale, 2 * scale);
    }
}

// The job's PDF is our own writer's: glyphs drawn on the page stay text in an embedded subset,
// as they do in the PDF target's files; a file that cannot be written whole fails the job with
// a message, and the output of an earlier job stays as it was.
TEST_F(VxPrintCups, JobsKeepTheirTextAndAFailedWriteKeepsTheOldFile)
{
    // Asks fontconfig for the file of the font. fc-match returns its nearest match, so on a
    // computer without DejaVu Sans the check of the embedded font name below fails.
    const std::string sans = vx::test::PrivateCups::Run("fc-match -f '%{file}' 'DejaVu Sans'");
    const QRawFont font(QString::fromStdString(sans), 40);
    ASSERT_TRUE(font.isValid()) << sans;
    vx::test::TempDir tmp;
    const std::string out = tmp.path() + "/label.pdf";
    const std::u16string out16 = vx::FromUtf8(out);
    // Prints one page to the same file whenever it is called and returns the result of EndDoc with
    // the message. The checks inside are EXPECTs, which do not leave the lambda, so it reaches its
    // return even when a step fails.
    auto print = [&](const QString& text) {
        CPrinterDC dc;
        EXPECT_TRUE(dc.CreateDC(u"label", nullptr)) << dc.LastError();
        DOCINFOW di;
        di.lpszOutput = out16.c_str();
        EXPECT_GT(dc.StartDoc(&di), 0);
        EXPECT_GT(dc.StartPage(), 0);
        EXPECT_TRUE(dc.Rectangle(0, 0, 40, 40));
        if (QPainter* p = dc.GetDocumentPainter()) {
            QGlyphRun run;
            run.setRawFont(font);
            const QList<quint32> glyphs = font.glyphIndexesForString(text);
            QList<QPointF> at;
            QPointF pen(20, 120);
            // A raw glyph run has no layout, so positions are built by hand: a glyph is placed at
            // the pen, and then its advance moves the pen on.
            for (const QPointF& a : font.advancesForGlyphIndexes(glyphs)) {
                at.append(pen);
                pen += a;
            }
            run.setGlyphIndexes(glyphs);
            run.setPositions(at);
            p->setPen(Qt::black);
            vx::DrawGlyphRun(*p, QPointF(), run, {sans, 0});
        }
        EXPECT_GT(dc.EndPage(), 0);
        const int result = dc.EndDoc();
        return std::make_pair(result, dc.LastError());
    };
    const auto [done, why] = print("Label 17");
    ASSERT_GT(done, 0) << why;
    const std::string text = vx::test::PrivateCups::Run("pdftotext '" + out + "' -");
    // The text can be found again just if the glyphs were written as text with a mapping back to
    // characters, not as outlines.
    EXPECT_NE(text.find("Label 17"), std::string::npos) << text;
    const std::string fonts = vx::test::PrivateCups::Run("pdffonts '" + out + "'");
    // An embedded subset carries a tag and a plus sign in front of the font name, so the plus in
    // the search proves the subset.
    EXPECT_NE(fonts.find("+DejaVuSans"), std::string::npos) << fonts;
    const std::string info = vx::test::PrivateCups::Run("pdfinfo '" + out + "'");
    EXPECT_TRUE(std::regex_search(info, std::regex("Producer: +Vellix\n"))) << info;
    const std::string before = vx::test::ReadAll(out);

    // A size limit below the PDF's size stands for a folder that fills up.
    struct rlimit old {};
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &old), 0);
    // Starting from the old limits keeps the hard limit. Just the soft one is lowered, and a
    // process may raise that again afterwards.
    struct rlimit small = old;
    small.rlim_cur = before.size() / 2;
    // Passing the limit raises SIGXFSZ, which by default ends the process. Ignored, it turns into
    // a failed write that the printing code can report.
    void (*oldHandler)(int) = std::signal(SIGXFSZ, SIG_IGN);
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
    const auto [failed, message] = print("Label 18");
    // Limit and handler go back before the checks, so a failing check cannot leave them in force
    // for later tests, and the tools run afterwards are not bound by them.
    setrlimit(RLIMIT_FSIZE, &old);
    std::signal(SIGXFSZ, oldHandler);
    EXPECT_EQ(failed, SP_ERROR);
    EXPECT_NE(message.find("cannot be written"), std::string::npos) << message;
    // Byte for byte the first job's file: the failed job neither shortened nor replaced it.
    EXPECT_EQ(vx::test::ReadAll(out), before);
    // Nothing but the old output is left in the folder.
    size_t files = 0;
    for (const auto& e : std::filesystem::directory_iterator(tmp.path())) { (void)e; ++files; }
    EXPECT_EQ(files, 1u);
}

TEST_F(VxPrintCups, UnequalResolutionsPrintThroughAnImage)
{
    DEVMODEW dm;
    dm.dmFields = DM_PRINTQUALITY | DM_YRESOLUTION;
    dm.dmPrintQuality = 180;
    // 180 dpi across and 360 dpi down gives pixels that are not square.
    dm.dmYResolution = 360;
    CPrinterDC dc;
    ASSERT_TRUE(dc.CreateDC(u"tape", &dm));
    EXPECT_EQ(dc.GetDeviceCaps(LOGPIXELSY), 360);
    EXPECT_EQ(dc.GetDeviceCaps(TECHNOLOGY), DT_RASPRINTER);
    vx::test::TempDir tmp;
    const std::string out = tmp.path() + "/raster.pdf";
    const std::u16string out16 = vx::FromUtf8(out);
    DOCINFOW di;
    di.lpszOutput = out16.c_str();
    ASSERT_GT(dc.StartDoc(&di), 0);
    ASSERT_GT(dc.StartPage(), 0);
    // 40 pixels at 180 dpi and 80 at 360 dpi are the same length, so this is a square on paper.
    EXPECT_TRUE(dc.Rectangle(0, 0, 40, 80));
    ASSERT_GT(dc.EndPage(), 0);
    // The route is the job's: a page of equal resolutions cannot join it.
    dm.dmYResolution = 180;
    ASSERT_TRUE(dc.ResetDC(&dm));
    // ResetDC accepts the new settings, but the page itself is refused, with a message about the
    // resolution.
    EXPECT_EQ(dc.StartPage(), SP_ERROR);
    EXPECT_NE(dc.LastError().find("resolution"), std::string::npos) << dc.LastError();
    // The refused page does not spoil the job; it still ends well with the one page it has, and
    // that page holds a single image.
    ASSERT_GT(dc.EndDoc(), 0) << dc.LastError();
    EXPECT_EQ(PdfImageCount(out), 1);
    EXPECT_NE(vx::test::PdfPageSizes(out).find("Page    1 size:  34 x"), std::string::npos);
}

TEST_F(VxPrintCups, ResolutionCannotChangeWithinAVectorJob)
{
    DEVMODEW dm;
    dm.dmFields = DM_PRINTQUALITY | DM_YRESOLUTION;
    dm.dmPrintQuality = 180;
    dm.dmYResolution = 180;
    CPrinterDC dc;
    ASSERT_TRUE(dc.CreateDC(u"tape", &dm));
    vx::test::TempDir tmp;
    const std::string out = tmp.path() + "/two.pdf";
    const std::u16string out16 = vx::FromUtf8(out);
    DOCINFOW di;
    di.lpszOutput = out16.c_str();
    ASSERT_GT(dc.StartDoc(&di), 0);
    ASSERT_GT(dc.StartPage(), 0);
    ASSERT_GT(dc.EndPage(), 0);
    // The resolution stays equal in both directions, so the refusal is for the change alone and
    // not for unequal values.
    dm.dmPrintQuality = dm.dmYResolution = 360;
    ASSERT_TRUE(dc.ResetDC(&dm));
    EXPECT_EQ(dc.StartPage(), SP_ERROR);
    dm.dmPrintQuality = dm.dmYResolution = 180;
    // Going back to the job's first resolution makes the next page acceptable again, so a refused
    // page is not the end of the job.
    ASSERT_TRUE(dc.ResetDC(&dm));
    ASSERT_GT(dc.StartPage(), 0);
    ASSERT_GT(dc.EndPage(), 0);
    ASSERT_GT(dc.EndDoc(), 0) << dc.LastError();
    // The second page in the file is the one started after the refusal.
    EXPECT_NE(vx::test::PdfPageSizes(out).find("Page    2 size:"), std::string::npos);
}

} // namespace
