// Model files: the per-model tables a driver's info library would answer.
#include "vx/print/models.h"

#include "vx/base/codepage.h"
#include "vx/base/file.h"
#include "vx/base/error.h"
#include "vx/base/registry.h"

#include <algorithm>
#include <charconv>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <mutex>
#include <sstream>

namespace vx::print {

namespace {

// Reads model files, answers device capability queries from them and writes a chosen model to the
// registry. LoadModelLibrary reads a file from the models folder under DataFolder, ParseModelFile
// splits it into sections and checks them into a ModelFile, and the resulting ModelLibrary serves
// that data as packed binary records through MyDeviceCapabilities. FindModelFileForDriver picks a
// file by its declared driver name, and InstallModel loads a file completely before it touches the
// registry. The one piece of shared mutable state is the data folder override, which a mutex
// guards.
constexpr size_t kMaxModelFile = 256 * 1024;
// The cap holds for the Tapes count and the Sheets count separately, so a file may announce 256 of
// both.
constexpr size_t kMaxTapes = 256;
constexpr size_t kMaxFeeds = 64;
constexpr size_t kMaxPrivate = 8192;

// Guards g_folder, which is empty as long as no override is set.
std::mutex g_folderMutex;
std::string g_folder;

// The result is a view into the caller's text and lives only as long as that text. A carriage
// return is stripped at the end only, which is what lets files with CRLF line ends parse like LF
// ones.
std::string_view Trim(std::string_view s)
{
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r')) s.remove_suffix(1);
    return s;
}

// Takes decimal or 0x hexadecimal with an optional minus in front: "-0x10" gives -16. The whole
// trimmed text has to be digits, so "12 mm", "+5" and a bare "0x" are refused. The magnitude may
// not exceed 0xFFFFFFFF, which leaves room to negate it in a long long. On failure out is left
// untouched.
bool ParseInt(std::string_view s, long long& out)
{
    s = Trim(s);
    bool neg = false;
    if (!s.empty() && s.front() == '-') { neg = true; s.remove_prefix(1); }
    int base = 10;
    if (s.size() > 2 && s[0] == '0' && (s[1] == 'x' || s[1] == 'X')) { base = 16; s.remove_prefix(2); }
    if (s.empty()) return false;
    unsigned long long v = 0;
    auto [p, ec] = std::from_chars(s.data(), s.data() + s.size(), v, base);
    if (ec != std::errc() || p != s.data() + s.size() || v > 0xFFFFFFFFull) return false;
    out = neg ? -static_cast<long long>(v) : static_cast<long long>(v);
    return true;
}

using Section = std::map<std::string, std::string>;

// Typed access to one section. A getter that fails notes the error and returns a fallback, so a
// caller can read a whole run of keys and test ok once at the end; values read before that test
// may be fallbacks. It points into the section map, which must outlive it.
struct Reader {
    const Section* sec;
    std::string name;
    std::string* error;
    bool ok = true;

    bool Fail(const std::string& what)
    {
        // Only the first failure is written; later ones often follow from it and would hide the
        // cause.
        if (ok && error) *error = "[" + name + "] " + what;
        ok = false;
        return false;
    }
    // Null means the key is absent, which is an error only when required is set. A key with
    // nothing after the equals sign is present and yields an empty string.
    const std::string* Raw(const char* key, bool required)
    {
        auto it = sec->find(key);
        if (it == sec->end()) {
            if (required) Fail(std::string("missing ") + key);
            return nullptr;
        }
        return &it->second;
    }
    // The range check is what makes the callers' narrowing casts to WORD, SHORT or BYTE lossless.
    // def is returned unchecked for an absent or bad value.
    long long Int(const char* key, long long lo, long long hi, long long def, bool required = false)
    {
        const std::string* v = Raw(key, required);
        if (!v) return def;
        long long n = 0;
        if (!ParseInt(*v, n)) { Fail(std::string("bad number for ") + key); return def; }
        // Hexadecimal words may be written unsigned.
        if (n < lo && lo < 0 && n >= 0) n = static_cast<long long>(static_cast<int32_t>(static_cast<uint32_t>(n)));
        if (n < lo || n > hi) { Fail(std::string(key) + " out of range"); return def; }
        return n;
    }
    std::u16string Text(const char* key, size_t maxAnsiBytes, bool required = false)
    {
        const std::string* v = Raw(key, required);
        if (!v) return {};
        std::u16string t = vx::FromUtf8(*v);
        // The limit counts ANSI bytes, not UTF-16 units, because the records hold the text in that
        // encoding and one character may take more than one byte there.
        if (vx::ToAnsi(t).size() > maxAnsiBytes) Fail(std::string(key) + " too long");
        return t;
    }
};

// Fills t from one [Tape n] or [Sheet n] section; both kinds share this layout. On false, t may be
// partly filled and must be dropped.
bool ReadTape(const Section& s, const std::string& name, ModelTape& t, std::string* error)
{
    Reader r{&s, name, error};
    t.id = WORD(r.Int("Id", 0, 0xFFFF, 0, true));
    // 49 bytes plus a terminating zero fill the 50-byte name field of TapeRecord.
    t.name = r.Text("Name", 49, true);
    if (const std::string* ps = r.Raw("PageSize", false)) t.pageSize = *ps;
    t.name2 = r.Text("Name2", 49);
    t.width = SHORT(r.Int("Width", -32768, 32767, 0, true));
    t.widthMm = SHORT(r.Int("WidthMm", -32768, 32767, 0, true));
    t.leftOffset = SHORT(r.Int("LeftOffset", -32768, 32767, 0));
    // Falls back to the width read above, so Width has to be read first: Width=696 without
    // PrintWidth gives 696 for both. PrintLength and AltId lean on length and id in the same way.
    t.printWidth = SHORT(r.Int("PrintWidth", -32768, 32767, t.width));
    t.width5 = SHORT(r.Int("Width5", -32768, 32767, 0));
    t.width6 = SHORT(r.Int("Width6", -32768, 32767, 0));
    t.length = SHORT(r.Int("Length", -32768, 32767, 0));
    t.lengthMm = SHORT(r.Int("LengthMm", -32768, 32767, 0));
    t.topOffset = SHORT(r.Int("TopOffset", -32768, 32767, 0));
    t.printLength = SHORT(r.Int("PrintLength", -32768, 32767, t.length));
    t.length6 = SHORT(r.Int("Length6", -32768, 32767, 0));
    t.flags = DWORD(r.Int("Flags", 0, 0xFFFFFFFFll, 0));
    t.altId = WORD(r.Int("AltId", 0, 0xFFFF, t.id));
    t.subKind = BYTE(r.Int("SubKind", 0, 255, 1));
    t.paperCode = WORD(r.Int("PaperCode", 0, 0xFFFF, 0));
    t.extraFlags = DWORD(r.Int("ExtraFlags", 0, 0xFFFFFFFFll, 0));
    if (const std::string* m = r.Raw("ExtraMargins", false)) {
        std::string_view rest = *m;
        for (int i = 0; i < 4; ++i) {
            const size_t comma = rest.find(',');
            long long v = 0;
            // Without a comma substr gets npos and takes the rest, which is how the last value is
            // read. A trailing comma as in "1,2," leaves an empty third value and ends here.
            if (!ParseInt(rest.substr(0, comma), v) || v < -100000 || v > 100000) return r.Fail("bad ExtraMargins");
            t.extraMargins[i] = LONG(v);
            // "1,2" stops here at the second value, since a comma must follow each of the first
            // three.
            if (i < 3 && comma == std::string_view::npos) return r.Fail("ExtraMargins needs four values");
            rest = comma == std::string_view::npos ? std::string_view() : rest.substr(comma + 1);
        }
    }
    return r.ok;
}

// Writes the low bytes first, one at a time, so neither the host's byte order nor the alignment of
// p matters: 0x1234 in two bytes becomes 34 12. Some record fields sit at odd offsets, so a direct
// store through a wider pointer would be misaligned. bytes may be at most 4, the width of v.
void PutLE(BYTE* p, unsigned v, int bytes)
{
    for (int i = 0; i < bytes; ++i) p[i] = BYTE(v >> (8 * i));
}

// Packs one tape into exactly 138 bytes at rec, which the caller must provide. The offsets are a
// binary contract with whoever reads the record; moving one field shifts what the reader sees.
void TapeRecord(const ModelTape& t, BYTE* rec)
{
    // Clearing first ends both names with a zero and blanks the gaps, as the copies below write no
    // terminator.
    std::memset(rec, 0, 138);
    PutLE(rec + 0, t.id, 2);
    // Negative values go out as two's complement: -2 becomes FE FF.
    PutLE(rec + 2, WORD(t.length), 2);
    PutLE(rec + 4, WORD(t.lengthMm), 2);
    PutLE(rec + 6, WORD(t.topOffset), 2);
    PutLE(rec + 8, WORD(t.printLength), 2);
    PutLE(rec + 10, WORD(t.length6), 2);
    const std::string n1 = vx::ToAnsi(t.name), n2 = vx::ToAnsi(t.name2);
    // The name fields start at 12 and 62, 50 bytes each. Capping the copy at 49 keeps the last
    // byte zero even for a ModelTape that did not come through ReadTape.
    std::memcpy(rec + 12, n1.data(), std::min<size_t>(n1.size(), 49));
    std::memcpy(rec + 62, n2.data(), std::min<size_t>(n2.size(), 49));
    PutLE(rec + 112, WORD(t.width), 2);
    PutLE(rec + 114, WORD(t.widthMm), 2);
    PutLE(rec + 116, WORD(t.leftOffset), 2);
    PutLE(rec + 118, WORD(t.printWidth), 2);
    PutLE(rec + 120, WORD(t.width5), 2);
    PutLE(rec + 122, WORD(t.width6), 2);
    PutLE(rec + 124, t.flags, 4);
    PutLE(rec + 128, t.altId, 2);
    rec[130] = t.subKind;
    PutLE(rec + 131, t.paperCode, 2);
    std::memcpy(rec + 133, t.extra, 5);
}

} // namespace

// Works in two passes: a quick look at the first and last meaningful lines, then the split into
// sections, from which the typed fields are read. On false, out may be half filled and error holds
// the first reason found.
bool ParseModelFile(std::string_view text, ModelFile& out, std::string* error)
{
    auto fail = [&](const std::string& why) {
        // Keeps a more precise message that a Reader has already stored. This is why error is
        // cleared on entry: a stale text would otherwise block the new one.
        if (error && error->empty()) *error = why;
        return false;
    };
    if (error) error->clear();
    out = ModelFile();
    if (text.size() > kMaxModelFile) return fail("model file too large");
    // A cut-off file is told as such before its last, broken line is looked at.
    {
        std::string_view rest = text;
        std::string_view first, last;
        while (!rest.empty()) {
            size_t nl = rest.find('\n');
            std::string_view line = Trim(rest.substr(0, nl));
            // Blank lines and lines starting with a semicolon or hash do not count, so comments
            // may stand before the magic line and after [End].
            if (!line.empty() && line.front() != ';' && line.front() != '#') {
                if (first.empty()) first = line;
                last = line;
            }
            rest = nl == std::string_view::npos ? std::string_view() : rest.substr(nl + 1);
        }
        if (last.empty()) return fail("empty model file");
        if (first != "VellixModel 1") return fail("not a model file (first line must be \"VellixModel 1\")");
        // An [End] found anywhere passes here, so a file with text behind it gets the fitting
        // "text after [End]" message from the main loop.
        if (last != "[End]" && text.find("[End]") == std::string_view::npos) return fail("model file is truncated (no [End])");
    }
    std::map<std::string, Section> sections;
    std::string current;
    bool magic = false, ended = false;
    size_t pos = 0;
    int lineNo = 0;
    while (pos < text.size()) {
        size_t nl = text.find('\n', pos);
        if (nl == std::string_view::npos) nl = text.size();
        std::string_view line = Trim(text.substr(pos, nl - pos));
        // For a last line without a newline this lands one past the end, which stops the loop.
        pos = nl + 1;
        // Counts blank and comment lines too, so the number in a message matches what an editor
        // shows.
        ++lineNo;
        if (line.empty() || line.front() == ';' || line.front() == '#') continue;
        if (ended) return fail("text after [End]");
        if (!magic) {
            if (line != "VellixModel 1") return fail("not a model file (first line must be \"VellixModel 1\")");
            magic = true;
            continue;
        }
        if (line.front() == '[') {
            if (line.back() != ']') return fail("line " + std::to_string(lineNo) + ": bad section");
            current = std::string(Trim(line.substr(1, line.size() - 2)));
            if (current == "End") { ended = true; continue; }
            if (sections.count(current)) return fail("section [" + current + "] twice");
            // Creates the section even if no key follows, so an empty one is reported for its
            // missing keys and not as a missing section.
            sections[current];
            continue;
        }
        const size_t eq = line.find('=');
        if (eq == std::string_view::npos || current.empty()) return fail("line " + std::to_string(lineNo) + ": expected key=value");
        // Only the first equals sign splits, so a value may contain more of them. A key repeated
        // within a section replaces the earlier value.
        sections[current][std::string(Trim(line.substr(0, eq)))] = std::string(Trim(line.substr(eq + 1)));
    }
    if (!magic) return fail("empty model file");
    if (!ended) return fail("model file is truncated (no [End])");
    auto model = sections.find("Model");
    if (model == sections.end()) return fail("no [Model] section");
    Reader r{&model->second, "Model", error};
    out.driver = r.Text("Driver", 255, true);
    out.description = r.Text("Description", 255);
    out.printerId = DWORD(r.Int("PrinterId", 0, 0xFFFFFFFFll, 0, true));
    out.converter = r.Text("Converter", 49);
    out.caps = DWORD(r.Int("Capabilities", 0, 0xFFFFFFFFll, 0, true));
    out.caps2 = DWORD(r.Int("Capabilities2", 0, 0xFFFFFFFFll, 0));
    // -1 marks a value the file leaves out; it is also what MyDeviceCapabilities returns for an
    // index it does not know.
    out.colour = LONG(r.Int("Colour", -1, 0xFFFFFFFFll, -1));
    out.v274 = LONG(r.Int("Value274", -2147483648ll, 0xFFFFFFFFll, -1));
    out.v275 = LONG(r.Int("Value275", -2147483648ll, 0xFFFFFFFFll, -1));
    out.v276 = LONG(r.Int("Value276", -1, 0xFFFF, -1));
    out.privateSize = size_t(r.Int("PrivateSize", 0, kMaxPrivate, 0));
    out.privateMarker = WORD(r.Int("PrivateMarker", 0, 0xFFFF, 0));
    out.defaultTape = WORD(r.Int("DefaultTape", 0, 0xFFFF, 0));
    out.tdxInfo = DWORD(r.Int("TdxInfo", 0, 0xFFFFFFFFll, 0));
    const size_t nTapes = size_t(r.Int("Tapes", 0, kMaxTapes, 0, true));
    const size_t nSheets = size_t(r.Int("Sheets", 0, kMaxTapes, 0));
    const size_t nFeeds = size_t(r.Int("Feeds", 0, kMaxFeeds, 0));
    // One test covers all the reads above, before any count is used to look up records.
    if (!r.ok) return false;
    // Zero means no private part; otherwise the size runs from 30 to 8192.
    if (out.privateSize && out.privateSize < 30) return fail("PrivateSize below the 30 bytes of the header");
    // Every record a count announces must be there, and no record beyond the count.
    auto readList = [&](const char* kind, size_t n, std::vector<ModelTape>& list) {
        // Records are numbered from 1 and stored in that order wherever they stand in the file.
        // Tapes=2 looks up [Tape 1] and [Tape 2], then refuses a [Tape 3].
        for (size_t i = 1; i <= n; ++i) {
            const std::string name = std::string(kind) + " " + std::to_string(i);
            auto it = sections.find(name);
            if (it == sections.end()) return fail(std::string("count says ") + std::to_string(n) + " " + kind + " records, [" + name + "] is missing");
            ModelTape t;
            if (!ReadTape(it->second, name, t, error)) return false;
            list.push_back(std::move(t));
        }
        if (sections.count(std::string(kind) + " " + std::to_string(n + 1))) return fail(std::string("more ") + kind + " records than the count says");
        return true;
    };
    if (!readList("Tape", nTapes, out.tapes) || !readList("Sheet", nSheets, out.sheets)) return false;
    for (size_t i = 1; i <= nFeeds; ++i) {
        const std::string name = "Feed " + std::to_string(i);
        auto it = sections.find(name);
        if (it == sections.end()) return fail("count says " + std::to_string(nFeeds) + " Feed records, [" + name + "] is missing");
        Reader f{&it->second, name, error};
        ModelFeed feed;
        feed.code = BYTE(f.Int("Code", 1, 255, 0, true));
        feed.margin = SHORT(f.Int("Margin", -32768, 32767, 0, true));
        if (!f.ok) return false;
        out.feeds.push_back(feed);
    }
    if (sections.count("Feed " + std::to_string(nFeeds + 1))) return fail("more Feed records than the count says");
    return true;
}

// Answers by index alone; the name arguments and the last pointer are ignored. For the list
// indexes a null output just returns the record count, so a caller can ask once for the size and
// again with a buffer. No buffer length is passed, so the caller must provide count times the
// record size: three tapes at index 257 need 3 * 138 = 414 bytes.
LONG ModelLibrary::MyDeviceCapabilities(const char*, const char*, WORD index, void* output, const BYTE*) const
{
    const ModelFile& m = model_;
    auto tapes = [&](const std::vector<ModelTape>& list) -> LONG {
        if (output) {
            BYTE* p = static_cast<BYTE*>(output);
            for (const auto& t : list) { TapeRecord(t, p); p += 138; }
        }
        return LONG(list.size());
    };
    switch (index) {
    case 257: return tapes(m.tapes);
    // No sheets answers -1, as for an unknown index, while an empty tape list at 257 answers 0.
    case 277: return m.sheets.empty() ? -1 : tapes(m.sheets);
    case 269: return LONG(m.caps);
    case 280: return LONG(m.caps2);
    case 271: return m.colour;
    case 274: return m.v274;
    case 275: return m.v275;
    case 276: return m.v276;
    case 278: return LONG(m.printerId);
    case 270:
        if (m.feeds.empty()) return -1;
        if (output) {
            BYTE* p = static_cast<BYTE*>(output);
            for (const auto& f : m.feeds) {
                // A feed record is 103 bytes: the code, the margin in the next two bytes, and
                // zeros for the rest.
                std::memset(p, 0, 103);
                p[0] = f.code;
                PutLE(p + 1, WORD(f.margin), 2);
                p += 103;
            }
        }
        return LONG(m.feeds.size());
    case 279: {
        const auto& list = m.tapes;
        if (output) {
            BYTE* p = static_cast<BYTE*>(output);
            for (const auto& t : list) {
                // The flags and four margins of 4 bytes each fill all 20 bytes, so no clearing is
                // needed. The order is that of index 257, so record i here belongs to tape i
                // there.
                PutLE(p, t.extraFlags, 4);
                for (int i = 0; i < 4; ++i) PutLE(p + 4 + 4 * i, DWORD(t.extraMargins[i]), 4);
                p += 20;
            }
        }
        return LONG(list.size());
    }
    default: return -1;
    }
}

// The first match wins: the folder given to SetDataFolder, a non-empty VX_DATA_DIR, a data folder
// beside the program folder, then one inside it. The last is returned without a check that it
// exists. Nothing is cached, so a change takes effect on the next call.
std::string DataFolder()
{
    {
        // The copy is made under the lock, since SetDataFolder may replace the string from another
        // thread. The inner block releases the lock before the file system is asked.
        std::lock_guard<std::mutex> lock(g_folderMutex);
        if (!g_folder.empty()) return g_folder;
    }
    if (const char* env = std::getenv("VX_DATA_DIR"); env && *env) return env;
    const std::string prog = vx::ProgramFolder();
    std::error_code ec;
    const std::string up = prog + "/../data";
    if (std::filesystem::is_directory(up, ec)) return up;
    return prog + "/data";
}

// An empty folder drops the override and brings back the search in DataFolder.
void SetDataFolder(std::string folder)
{
    std::lock_guard<std::mutex> lock(g_folderMutex);
    g_folder = std::move(folder);
}

namespace {

// The name is appended to the models folder, so separators and the dot names are refused to keep
// the lookup inside it. A zero character would cut the path short once it is handed on as a C
// string.
bool PlainFileName(std::u16string_view name)
{
    if (name.empty() || name == u"." || name == u"..") return false;
    for (char16_t c : name) {
        if (c == u'/' || c == u'\\' || c == 0) return false;
    }
    return true;
}

bool ReadSmallFile(const std::string& path, std::string& out)
{
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    in.seekg(0, std::ios::end);
    const auto size = in.tellg();
    // tellg gives -1 on failure. Testing the size before the resize keeps a huge file from being
    // allocated.
    if (size < 0 || size_t(size) > kMaxModelFile) return false;
    in.seekg(0);
    out.resize(size_t(size));
    in.read(out.data(), size);
    return bool(in) || in.eof();
}

// Reads just the driver name without validating the file, so it also works on text that
// ParseModelFile would reject. Returns empty if [Model] has no Driver line.
std::u16string DeclaredDriver(std::string_view text)
{
    bool inModel = false;
    size_t pos = 0;
    while (pos < text.size()) {
        size_t nl = text.find('\n', pos);
        if (nl == std::string_view::npos) nl = text.size();
        std::string_view line = Trim(text.substr(pos, nl - pos));
        pos = nl + 1;
        if (!line.empty() && line.front() == '[') {
            inModel = line == "[Model]";
            continue;
        }
        if (inModel && line.substr(0, 6) == "Driver") {
            const size_t eq = line.find('=');
            // The prefix test above also lets through keys such as "DriverX"; comparing the
            // trimmed key sorts them out.
            if (eq != std::string_view::npos && Trim(line.substr(0, eq)) == "Driver") return vx::FromUtf8(Trim(line.substr(eq + 1)));
        }
    }
    return {};
}

} // namespace

// Returns null on any failure, with the reason in error if one was passed.
std::unique_ptr<ModelLibrary> LoadModelLibrary(std::u16string_view fileName, std::string* error)
{
    if (!PlainFileName(fileName)) {
        if (error) *error = "not a plain file name";
        return nullptr;
    }
    const std::string path = DataFolder() + "/models/" + vx::ToUtf8(fileName);
    std::string text;
    if (!ReadSmallFile(path, text)) {
        if (error) *error = "cannot read " + path;
        return nullptr;
    }
    ModelFile m;
    if (!ParseModelFile(text, m, error)) return nullptr;
    // Has to come after parsing, because ParseModelFile resets the whole ModelFile.
    m.fileName = std::u16string(fileName);
    return std::make_unique<ModelLibrary>(std::move(m));
}

// Returns the bare file name, ready for LoadModelLibrary, or empty when nothing matches. The
// comparison is exact, including case and inner spaces.
std::u16string FindModelFileForDriver(std::u16string_view makeAndModel)
{
    if (makeAndModel.empty()) return {};
    std::error_code ec;
    const std::string dir = DataFolder() + "/models";
    std::vector<std::string> names;
    // With the error code a missing models folder gives an empty loop instead of an exception.
    for (const auto& e : std::filesystem::directory_iterator(dir, ec)) {
        if (e.is_regular_file(ec) && e.path().extension() == ".vxm") names.push_back(e.path().filename().string());
    }
    // Directory order is unspecified; sorting makes the same file win each time if two declare the
    // same driver.
    std::sort(names.begin(), names.end());
    for (const auto& n : names) {
        std::string text;
        if (!ReadSmallFile(dir + "/" + n, text)) continue;
        // The driver line alone decides: a model file that does not parse is still that
        // model's, and loading it then reports why.
        if (DeclaredDriver(text) == makeAndModel) return vx::FromUtf8(n);
    }
    return {};
}

std::u16string DriverKeyPath(std::u16string_view driver)
{
    return u"SOFTWARE\\Quillon Industries, Ltd.\\Vellix\\Driver\\3.0\\" + std::u16string(driver);
}

// Loads the model first, so a file that is missing or does not parse leaves the registry
// unchanged.
bool InstallModel(std::u16string_view fileName, std::u16string* driver, std::string* error)
{
    const auto model = LoadModelLibrary(fileName, error);
    if (!model) return false;
    const ModelFile& m = model->Model();
    // Set before the key is opened, so the caller learns the driver name even if the registry
    // write then fails.
    if (driver) *driver = m.driver;
    HKEY key = nullptr;
    if (RegCreateKeyExW(HKEY_LOCAL_MACHINE, DriverKeyPath(m.driver).c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key,
                        nullptr) != ERROR_SUCCESS) {
        if (error) *error = "cannot write the machine key of " + vx::ToUtf8(m.driver);
        return false;
    }
    const std::u16string file(fileName);
    // Cuts at the last dot: "a.b.vxm" gives "a.b". Without a dot rfind returns npos and the whole
    // name is kept.
    const std::u16string stem = file.substr(0, file.rfind(u'.'));
    auto text = [&](const char16_t* name, const std::u16string& value) {
        // REG_SZ data is sized in bytes with its terminator: "abc" takes (3 + 1) * 2 = 8.
        return RegSetValueExW(key, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(value.c_str()),
                              DWORD((value.size() + 1) * sizeof(char16_t))) == ERROR_SUCCESS;
    };
    auto number = [&](const char16_t* name, DWORD value) {
        return RegSetValueExW(key, name, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&value), sizeof value) == ERROR_SUCCESS;
    };
    // The first failed write skips the rest, and values already written stay. The key is closed
    // either way.
    const bool ok = text(u"Info Dll", file) && text(u"ModelID", stem) && number(u"TransferChangeCmd", 0) &&
                    number(u"EnableProbingPrinterInfo", 0);
    RegCloseKey(key);
    if (!ok && error) *error = "cannot write the values of " + vx::ToUtf8(m.driver);
    return ok;
}

// Holds a single name, so each successful call replaces the one before. Returns false if the key
// cannot be opened or the value cannot be written.
bool RecordInstalledPrinter(std::u16string_view queue)
{
    HKEY key = nullptr;
    if (RegCreateKeyExW(HKEY_LOCAL_MACHINE, u"Software\\Quillon Industries, Ltd.\\Vellix\\Driver\\Setup", 0, nullptr, 0,
                        KEY_ALL_ACCESS, nullptr, &key, nullptr) != ERROR_SUCCESS)
        return false;
    const std::u16string name(queue);
    const bool ok = RegSetValueExW(key, u"LastInstalledPrinter", 0, REG_SZ, reinterpret_cast<const BYTE*>(name.c_str()),
                                   DWORD((name.size() + 1) * sizeof(char16_t))) == ERROR_SUCCESS;
    RegCloseKey(key);
    return ok;
}

} // namespace vx::print
