/*
 * Turns a compound file into an editable tree of streams and storages, and such a tree back into
 * file bytes. Loading runs Checker over the raw bytes, has libgsf open the same buffer, and lets
 * ReadStorage copy libgsf's view into a fresh tree while comparing it with the node list Checker
 * built; only a complete tree is moved into the caller's root. Saving measures the tree with
 * CheckWritable, writes it through libgsf into memory with WriteStorage, and Save then hands the
 * finished bytes to AtomicFile. CompoundStorage itself knows nothing of libgsf; CompoundAccess
 * gives the reading and writing code its way to the children. Failures go through Fail, which
 * fills the optional error and returns false.
 */
#include "vx/storage/compound.h"

#include "vx/base/error.h"
#include "vx/base/fsutil.h"

#include <gsf/gsf-infile-msole.h>
#include <gsf/gsf-infile.h>
#include <gsf/gsf-input-memory.h>
#include <gsf/gsf-outfile-msole.h>
#include <gsf/gsf-outfile.h>
#include <gsf/gsf-output-memory.h>
#include <gsf/gsf-utils.h>

#include <unicode/uchar.h>
#include <unicode/ustring.h>
#include <unicode/utf16.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <mutex>
#include <sys/stat.h>
#include <unistd.h>
#include <unordered_set>

namespace vx {

namespace {

constexpr uint8_t kSignature[8] = {0xD0, 0xCF, 0x11, 0xE0, 0xA1, 0xB1, 0x1A, 0xE1};
constexpr size_t kMaxNameUnits = 31;
// Streams shorter than this live in 64-byte small sectors inside the root's container, longer ones
// in ordinary sectors. Run refuses a header that states another cutoff, so CheckStream can rely on
// this constant.
constexpr uint32_t kMiniCutoff = 4096;

// Upper-cased form used to compare names, one code point at a time (simple case mapping).
std::u16string NameKey(std::u16string_view name)
{
    // Simple mapping turns one code point into one code point, so "ß" stays "ß" and does not
    // become "SS". Keys are only compared with other keys made here; the name as given is stored
    // beside them.
    std::u16string key;
    key.reserve(name.size());
    size_t i = 0;
    while (i < name.size()) {
        UChar32 c;
        U16_NEXT(name.data(), i, name.size(), c);
        c = u_toupper(c);
        if (U_IS_BMP(c)) {
            key.push_back(char16_t(c));
        } else {
            key.push_back(char16_t(U16_LEAD(c)));
            key.push_back(char16_t(U16_TRAIL(c)));
        }
    }
    return key;
}

bool Fail(CompoundError* error, CompoundErrc code, std::string message)
{
    // A caller may pass no error object, so the false result is the only signal that can be
    // counted on.
    if (error) {
        error->code = code;
        error->message = std::move(message);
    }
    return false;
}

CompoundErrc CodeFromErrno(int err)
{
    switch (err) {
    case ENOENT:
    case ENOTDIR:
        return CompoundErrc::NotFound;
    case EACCES:
    case EPERM:
    case EROFS:
        return CompoundErrc::AccessDenied;
    default:
        return CompoundErrc::Io;
    }
}

std::string ToUtf8Strict(std::u16string_view s, bool* ok)
{
    // One UTF-16 unit needs at most three UTF-8 bytes (a surrogate pair takes four for two units),
    // so this size is enough, and the extra byte keeps the buffer non-empty. ICU reports an
    // unpaired surrogate as an error instead of substituting it; ok is then false and the result
    // empty.
    std::string out(s.size() * 3 + 1, '\0');
    int32_t len = 0;
    UErrorCode status = U_ZERO_ERROR;
    u_strToUTF8(out.data(), int32_t(out.size()), &len, reinterpret_cast<const UChar*>(s.data()),
                int32_t(s.size()), &status);
    *ok = U_SUCCESS(status);
    out.resize(*ok ? size_t(len) : 0);
    return out;
}

void InitGsf()
{
    // Loads and saves may start on several threads at once; call_once makes the later ones wait
    // until gsf_init has finished.
    static std::once_flag once;
    std::call_once(once, [] { gsf_init(); });
}

// Holds one GObject reference.
template <class T>
struct GRef {
    T* p = nullptr;
    GRef() = default;
    // Adopts the reference the caller already owns and adds none, so pass only freshly created
    // objects. A null pointer is fine and is skipped on destruction.
    explicit GRef(T* q) : p(q) {}
    ~GRef()
    {
        if (p)
            g_object_unref(p);
    }
    GRef(const GRef&) = delete;
    GRef& operator=(const GRef&) = delete;
};

uint16_t Le16(const uint8_t* p) { return uint16_t(p[0] | (p[1] << 8)); }
uint32_t Le32(const uint8_t* p) { return uint32_t(p[0]) | (uint32_t(p[1]) << 8) | (uint32_t(p[2]) << 16) | (uint32_t(p[3]) << 24); }

// The structure of a compound file, checked before libgsf sees it. libgsf follows a looping
// chain with only a warning and recurses once per directory link, so everything it would
// walk is walked here first: every chain must end inside the file without touching a sector
// twice, the directory must be a tree, and sizes and counts must fit the caps.
class Checker {
public:
    struct Node {
        std::u16string name;
        bool storage = false;
        uint64_t size = 0;
        CompoundStorage::ClassId classId{};
        std::vector<uint32_t> children; // indexes into nodes, in directory order
    };

    Checker(std::span<const uint8_t> bytes, CompoundError* error) : data_(bytes), error_(error) {}

    bool Run();
    const std::vector<Node>& Nodes() const { return nodes_; }

private:
    // Marks that can stand in a table where a sector number is expected. No value above kMaxReg
    // numbers a sector. kEnd is the one mark that finishes a chain; Walk treats any other it meets
    // as damage.
    static constexpr uint32_t kFree = 0xFFFFFFFF;
    static constexpr uint32_t kEnd = 0xFFFFFFFE;
    static constexpr uint32_t kFirstSpecial = 0xFFFFFFFC;
    static constexpr uint32_t kMaxReg = 0xFFFFFFFA;
    // The same bits as kFree, but for directory links: no left, right or child element.
    static constexpr uint32_t kNoEntry = 0xFFFFFFFF;

    struct Entry {
        std::u16string name;
        uint8_t type = 0;
        uint32_t left = kNoEntry, right = kNoEntry, child = kNoEntry;
        uint32_t start = 0;
        uint64_t size = 0;
        CompoundStorage::ClassId classId{};
    };

    bool Corrupt(const std::string& what) { return Fail(error_, CompoundErrc::Corrupt, "damaged compound file: " + what); }
    bool TooLarge(const std::string& what) { return Fail(error_, CompoundErrc::TooLarge, what); }

    // The header takes up the first sector's space, so with 512-byte sectors sector 0 starts at
    // byte 512 and sector 2 at 1536. The caller must already have checked s against sectorCount_;
    // the 64-bit product keeps large numbers from wrapping.
    const uint8_t* Sector(uint32_t s) const { return data_.data() + (uint64_t(s) + 1) * sectorSize_; }
    bool FatNext(uint32_t s, uint32_t* next);
    bool MiniFatNext(uint32_t s, uint32_t* next);
    bool Walk(uint32_t start, uint64_t need, bool mini, std::vector<uint32_t>* out, const char* what);
    bool CheckTable(const std::vector<uint32_t>& sectors, const char* what);
    bool ReadEntry(uint32_t id, Entry& e);
    bool CheckStream(const Entry& e);

    std::span<const uint8_t> data_;
    CompoundError* error_;
    uint32_t sectorSize_ = 512;
    uint32_t sectorCount_ = 0;
    bool v3_ = true;
    // Position matters: element i holds the table entries for sectors i * (sectorSize_ / 4)
    // onward. An element may be kFree, and then there is no table sector to read.
    std::vector<uint32_t> fatSectors_;
    std::vector<uint32_t> miniFatSectors_;
    std::vector<uint32_t> dirSectors_;
    // One flag per sector, shared by the table sectors, the directory and the ordinary chains, so
    // two owners of one sector are noticed whichever comes first. miniUsed_ does the same for
    // small sectors.
    std::vector<bool> used_;
    std::vector<bool> miniUsed_;
    // Stays zero until Run has walked the root's container, so no small stream may be checked
    // before that.
    uint64_t miniSectorCount_ = 0;
    uint64_t dirEntryCount_ = 0;
    uint64_t totalBytes_ = 0;
    // Element 0 is the root. Nodes refer to their children by index because the vector reallocates
    // while it grows.
    std::vector<Node> nodes_;
};

bool Checker::FatNext(uint32_t s, uint32_t* next)
{
    // With 512-byte sectors a table sector holds 128 entries: sector 300 is found in table element
    // 2 (300 / 128), entry 44, at byte 176.
    const uint32_t per = sectorSize_ / 4;
    if (s / per >= fatSectors_.size())
        return Corrupt("a chain leaves the allocation table");
    // For a table sector that is kFree every entry reads as free. Walk then refuses the chain, as
    // kFree lies above kMaxReg.
    const uint32_t table = fatSectors_[s / per];
    *next = table == kFree ? kFree : Le32(Sector(table) + (s % per) * 4);
    return true;
}

bool Checker::MiniFatNext(uint32_t s, uint32_t* next)
{
    const uint32_t per = sectorSize_ / 4;
    if (s / per >= miniFatSectors_.size())
        return Corrupt("a chain leaves the small-block table");
    *next = Le32(Sector(miniFatSectors_[s / per]) + (s % per) * 4);
    return true;
}

// Follows a chain to its end; a sector seen before (in any chain) is a loop or a shared sector.
bool Checker::Walk(uint32_t start, uint64_t need, bool mini, std::vector<uint32_t>* out, const char* what)
{
    // need is a minimum in sectors; a longer chain is accepted. Each pass marks a sector that was
    // unmarked, so the loop ends after at most limit steps. A chain must be walked only once,
    // since a second walk would find its own marks and report a loop.
    std::vector<bool>& used = mini ? miniUsed_ : used_;
    const uint64_t limit = mini ? miniSectorCount_ : sectorCount_;
    uint64_t count = 0;
    uint32_t s = start;
    while (s != kEnd) {
        // This has to come before used[s] and before the table lookup, both of which index with s.
        if (s > kMaxReg || s >= limit)
            return Corrupt(std::string("the chain of ") + what + " points outside the file");
        if (used[s])
            return Corrupt(std::string("the chain of ") + what + " loops or shares sectors");
        used[s] = true;
        ++count;
        if (out)
            out->push_back(s);
        // s is passed by value and also receives the result, so the lookup is finished before it
        // is overwritten.
        if (!(mini ? MiniFatNext(s, &s) : FatNext(s, &s)))
            return false;
    }
    // A start of kEnd gives a count of zero, which is accepted only where need is zero.
    if (count < need)
        return Corrupt(std::string("the chain of ") + what + " is shorter than its size");
    return true;
}

// libgsf reads whole tables and takes an entry that is neither a sector of the table's
// range nor a special mark as damage; so do we, wherever the entry is.
bool Checker::CheckTable(const std::vector<uint32_t>& sectors, const char* what)
{
    // The bound is the table's range, not the file's: one 512-byte table sector allows 0 to 127
    // and 0xFFFFFFFC upward, while 128 is damage. An entry within the table but past the end of
    // the file passes here and is caught by Walk if a chain reaches it.
    const uint64_t entries = uint64_t(sectors.size()) * (sectorSize_ / 4);
    for (uint32_t sector : sectors) {
        if (sector == kFree)
            continue;
        const uint8_t* p = Sector(sector);
        for (uint32_t i = 0; i < sectorSize_; i += 4) {
            const uint32_t v = Le32(p + i);
            if (v >= entries && v < kFirstSpecial)
                return Corrupt(std::string("bad entry in ") + what);
        }
    }
    return true;
}

bool Checker::ReadEntry(uint32_t id, Entry& e)
{
    if (id >= dirEntryCount_)
        return Corrupt("a directory link points outside the directory");
    // Directory entries are 128 bytes, four to a 512-byte sector, so id 5 is the second entry
    // (offset 128) of the second directory sector.
    const uint32_t per = sectorSize_ / 128;
    const uint8_t* p = Sector(dirSectors_[id / per]) + (id % per) * 128;
    e.type = p[66];
    e.left = Le32(p + 68);
    e.right = Le32(p + 72);
    e.child = Le32(p + 76);
    std::memcpy(e.classId.data(), p + 80, 16);
    e.start = Le32(p + 116);
    // Version 3 files keep only 32 bits of size; some writers leave garbage in the rest.
    e.size = Le32(p + 120);
    if (!v3_)
        e.size |= uint64_t(Le32(p + 124)) << 32;
    // The root's name is not read and its type is left for Run to check; for other elements both
    // are settled below.
    if (id == 0)
        return true;
    // The length counts bytes and includes the terminating NUL: "Data" is stored as 10, giving 10
    // / 2 - 1 = 4 units. The limits 4 and 64 stand for 1 and 31 units, which keeps the reads below
    // inside the 64-byte name field.
    const uint16_t nameBytes = Le16(p + 64);
    if (nameBytes < 4 || nameBytes > 64 || (nameBytes & 1))
        return Corrupt("an element name has a bad length");
    const size_t units = nameBytes / 2 - 1;
    e.name.resize(units);
    for (size_t i = 0; i < units; ++i)
        e.name[i] = char16_t(Le16(p + 2 * i));
    // Using the same rule as CompoundStorage means that a loaded element can later be found by
    // name, since Find rejects invalid names outright.
    if (Le16(p + 2 * units) != 0 || !CompoundStorage::IsValidName(e.name))
        return Corrupt("an element has an invalid name");
    if (e.type != 1 && e.type != 2)
        return Corrupt("the directory links to an unused or unknown element");
    return true;
}

bool Checker::CheckStream(const Entry& e)
{
    // Checked before the sum, so totalBytes_ never grows by more than the cap in one step and
    // cannot wrap.
    if (e.size > kCompoundMaxBytes)
        return TooLarge("a stream is larger than the load limit");
    totalBytes_ += e.size;
    if (totalBytes_ > kCompoundMaxBytes)
        return TooLarge("the streams are larger than the load limit");
    // An empty stream owns no sectors, so its start field is not looked at.
    if (e.size == 0)
        return true;
    // Sizes round up to whole sectors: 100 bytes need (100 + 63) / 64 = 2 small sectors, while
    // 5000 bytes need (5000 + 511) / 512 = 10 ordinary ones.
    if (e.size < kMiniCutoff) {
        if (miniFatSectors_.empty())
            return Corrupt("a small stream has no small-block table");
        return Walk(e.start, (e.size + 63) / 64, true, nullptr, "a small stream");
    }
    return Walk(e.start, (e.size + sectorSize_ - 1) / sectorSize_, false, nullptr, "a stream");
}

// The order of steps is fixed by what each one reads: header, allocation table, directory chain,
// small-block table, root entry with its container, then the elements. Each stage uses only counts
// and sector lists that the earlier ones have checked.
bool Checker::Run()
{
    // Covers every fixed header offset read below, up to the table list that ends at byte 512.
    if (data_.size() < 512)
        return Corrupt("the file is truncated");
    const uint8_t* h = data_.data();
    if (std::memcmp(h, kSignature, 8) != 0)
        return Fail(error_, CompoundErrc::NotCompound, "not a compound file");
    if (data_.size() > kCompoundMaxBytes)
        return TooLarge("the file is larger than the load limit");
    if (Le16(h + 28) != 0xFFFE)
        return Corrupt("bad byte-order mark");
    // The shift gives 512-byte (9) or 4096-byte (12) sectors. The second field must be 6, as the
    // rest of the class counts small sectors as 1 << 6 = 64 bytes.
    const uint16_t shift = Le16(h + 30);
    if ((shift != 9 && shift != 12) || Le16(h + 32) != 6)
        return Corrupt("unsupported sector size");
    v3_ = Le16(h + 26) == 3;
    sectorSize_ = 1u << shift;
    if (data_.size() < 2 * uint64_t(sectorSize_))
        return Corrupt("the file is truncated");
    // Only whole sectors count; libgsf cannot read a cut-off one either.
    sectorCount_ = uint32_t((data_.size() - sectorSize_) / sectorSize_);
    used_.assign(sectorCount_, false);
    if (Le32(h + 56) != kMiniCutoff)
        return Corrupt("unsupported small-stream cutoff");

    // The allocation table's sectors: 109 in the header, the rest in a chain of extra sectors.
    const uint32_t fatCount = Le32(h + 44);
    const uint32_t difatCount = Le32(h + 72);
    // The table's own sectors are part of the file and the directory needs at least one more, so a
    // count that reaches sectorCount_ is impossible. The check also bounds the reserve below.
    if (fatCount == 0 || fatCount >= sectorCount_ || difatCount > sectorCount_)
        return Corrupt("bad allocation table size");
    fatSectors_.reserve(fatCount);
    for (uint32_t i = 0; i < 109 && fatSectors_.size() < fatCount; ++i)
        fatSectors_.push_back(Le32(h + 76 + 4 * i));
    uint32_t difat = Le32(h + 68);
    // The last entry of an extra sector links to the next one, which leaves 127 usable entries for
    // 512-byte sectors. A table of 300 sectors thus takes 109 from the header, 127 from the first
    // extra sector and 64 from the second.
    const uint32_t perDifat = sectorSize_ / 4 - 1;
    for (uint32_t d = 0; d < difatCount && fatSectors_.size() < fatCount; ++d) {
        if (difat >= sectorCount_ || used_[difat])
            return Corrupt("the allocation table list is broken");
        used_[difat] = true;
        const uint8_t* p = Sector(difat);
        for (uint32_t i = 0; i < perDifat && fatSectors_.size() < fatCount; ++i)
            fatSectors_.push_back(Le32(p + 4 * i));
        difat = Le32(p + 4 * perDifat);
    }
    if (fatSectors_.size() < fatCount)
        return Corrupt("the allocation table list is short");
    for (uint32_t s : fatSectors_) {
        if (s == kFree) // written by some tools for a table sector with nothing allocated
            continue;
        if (s >= sectorCount_ || used_[s])
            return Corrupt("an allocation table sector is outside the file or listed twice");
        // Marking table sectors as used makes a stream or directory chain that runs into one fail
        // in Walk.
        used_[s] = true;
    }
    if (!CheckTable(fatSectors_, "the allocation table"))
        return false;

    // FatNext depends on the table sectors checked above, so no chain can be followed earlier.
    // Asking for at least one sector guarantees that entry 0, the root, exists.
    if (!Walk(Le32(h + 48), 1, false, &dirSectors_, "the directory"))
        return false;
    dirEntryCount_ = uint64_t(dirSectors_.size()) * (sectorSize_ / 128);
    const uint32_t miniFatStart = Le32(h + 60);
    // Both kEnd and kFree are taken to mean that there is no small-block table; miniFatSectors_
    // then stays empty and a non-empty small stream is refused.
    if (miniFatStart > kMaxReg && miniFatStart != kEnd && miniFatStart != kFree)
        return Corrupt("bad start of the small-block table");
    if (miniFatStart <= kMaxReg && !Walk(miniFatStart, 0, false, &miniFatSectors_, "the small-block table"))
        return false;
    if (!CheckTable(miniFatSectors_, "the small-block table"))
        return false;

    Entry root;
    if (!ReadEntry(0, root))
        return false;
    if (root.type != 5)
        return Corrupt("the first directory element is not the root");
    // libgsf would walk siblings of the root and lose what it found there.
    if (root.left != kNoEntry || root.right != kNoEntry)
        return Corrupt("the root has siblings");
    if (root.size > kCompoundMaxBytes)
        return TooLarge("the small-stream container is larger than the load limit");
    // In the root entry, start and size describe the container that holds the small sectors, not a
    // stream of its own.
    if (root.size > 0) {
        if (!Walk(root.start, (root.size + sectorSize_ - 1) / sectorSize_, false, nullptr, "the small-stream container"))
            return false;
        // Whole small sectors only: libgsf reads each one in full from the container.
        miniSectorCount_ = std::min<uint64_t>(root.size / 64, uint64_t(miniFatSectors_.size()) * (sectorSize_ / 4));
    }
    miniUsed_.assign(miniSectorCount_, false);

    nodes_.clear();
    nodes_.push_back(Node{u"", true, 0, root.classId, {}});
    // Covers the whole directory, not one storage, so an element linked from two places is refused
    // just like a loop. The root is marked first so that no link can lead back to it.
    std::vector<bool> visited(dirEntryCount_, false);
    visited[0] = true;
    uint32_t entries = 0;

    // Each storage's children form a binary tree of left/right links; walk it in order, which
    // is the order the format keeps names in.
    struct Pending {
        uint32_t first;
        uint32_t depth;
        uint32_t node;
    };
    struct Open {
        Entry entry;
        uint32_t depth;
    };
    std::vector<Pending> storages{{root.child, 1, 0}};
    // Kept outside the loop only for reuse; the inner loop runs until it is empty, so each storage
    // starts with an empty stack. Explicit stacks keep a deep directory from using up the call
    // stack.
    std::vector<Open> stack;
    while (!storages.empty()) {
        const Pending p = storages.back();
        storages.pop_back();
        std::unordered_set<std::u16string> keys;
        uint32_t cur = p.first;
        // Depth counts links of all three kinds. If the root's child A links right to B, and B is
        // a storage with child C, their depths are 1, 2 and 3.
        uint32_t depth = p.depth;
        while (cur != kNoEntry || !stack.empty()) {
            // Goes down the left links and stacks each element; the element on top is then
            // emitted, and its right subtree comes next.
            while (cur != kNoEntry) {
                if (cur >= dirEntryCount_)
                    return Corrupt("a directory link points outside the directory");
                if (visited[cur])
                    return Corrupt("the directory links loop");
                visited[cur] = true;
                if (++entries > kCompoundMaxEntries)
                    return TooLarge("the file holds too many elements");
                if (depth > kCompoundMaxTreeDepth)
                    return TooLarge("the file's directory is nested too deeply");
                Open o{Entry{}, depth};
                if (!ReadEntry(cur, o.entry))
                    return false;
                cur = o.entry.left;
                stack.push_back(std::move(o));
                ++depth;
            }
            Open o = std::move(stack.back());
            stack.pop_back();
            // ReadStorage adds elements without looking for duplicates and opens them by name, so
            // uniqueness has to be established here, by the same key that Find compares.
            if (!keys.insert(NameKey(o.entry.name)).second)
                return Corrupt("two elements of a storage have the same name");
            const bool isStorage = o.entry.type == 1;
            if (!isStorage && o.entry.child != kNoEntry)
                return Corrupt("a stream has children");
            if (!isStorage && !CheckStream(o.entry))
                return false;
            const uint32_t index = uint32_t(nodes_.size());
            // Only the name is moved out of the entry; child and right are still read below.
            nodes_.push_back(Node{std::move(o.entry.name), isStorage, isStorage ? 0 : o.entry.size, o.entry.classId, {}});
            // Indexed only after the push_back, which may have moved the nodes.
            nodes_[p.node].children.push_back(index);
            if (isStorage)
                storages.push_back({o.entry.child, o.depth + 1, index});
            cur = o.entry.right;
            depth = o.depth + 1;
        }
    }
    return true;
}

} // namespace

// ---- CompoundStorage ----

struct CompoundStorage::Child {
    std::u16string name;
    std::u16string key;
    std::unique_ptr<std::vector<uint8_t>> stream;
    std::unique_ptr<CompoundStorage> storage;
};

// Appends loaded elements without the name lookups (names are known to be unique).
struct CompoundAccess {
    static std::vector<uint8_t>* AddStream(CompoundStorage& s, std::u16string name)
    {
        auto c = std::make_unique<CompoundStorage::Child>();
        c->key = NameKey(name);
        c->name = std::move(name);
        c->stream = std::make_unique<std::vector<uint8_t>>();
        s.children_.push_back(std::move(c));
        return s.children_.back()->stream.get();
    }
    static CompoundStorage* AddStorage(CompoundStorage& s, std::u16string name)
    {
        auto c = std::make_unique<CompoundStorage::Child>();
        c->key = NameKey(name);
        c->name = std::move(name);
        c->storage = std::make_unique<CompoundStorage>();
        s.children_.push_back(std::move(c));
        return s.children_.back()->storage.get();
    }
    // Calls f with the name and two pointers, of which one is null: the stream's bytes or the
    // sub-storage. It cannot be stopped early, so callbacks that have failed must return at once
    // on later calls.
    template <class F>
    static void ForEach(const CompoundStorage& s, F&& f)
    {
        for (const auto& c : s.children_)
            f(c->name, c->stream.get(), c->storage.get());
    }
};

// Defined here because destroying or moving children_ needs the complete Child type, which the
// header only declares.
CompoundStorage::CompoundStorage() = default;
CompoundStorage::~CompoundStorage() = default;
CompoundStorage::CompoundStorage(CompoundStorage&&) noexcept = default;
CompoundStorage& CompoundStorage::operator=(CompoundStorage&&) noexcept = default;

bool CompoundStorage::IsValidName(std::u16string_view name)
{
    if (name.empty() || name.size() > kMaxNameUnits)
        return false;
    for (size_t i = 0; i < name.size(); ++i) {
        const char16_t c = name[i];
        if (c == 0 || c == u'/' || c == u'\\' || c == u':' || c == u'!')
            return false;
        // A surrogate pair counts as two of the 31 units and is stepped over as a whole. Unpaired
        // halves are refused, so ToUtf8Strict can convert every name that passes.
        if (U16_IS_LEAD(c)) {
            if (i + 1 >= name.size() || !U16_IS_TRAIL(name[i + 1]))
                return false;
            ++i;
        } else if (U16_IS_TRAIL(c)) {
            return false;
        }
    }
    return true;
}

CompoundStorage::Child* CompoundStorage::Find(std::u16string_view name)
{
    if (!IsValidName(name))
        return nullptr;
    const std::u16string key = NameKey(name);
    for (auto& c : children_)
        if (c->key == key)
            return c.get();
    return nullptr;
}

const CompoundStorage::Child* CompoundStorage::Find(std::u16string_view name) const
{
    // The other overload changes nothing, and the result becomes const again on return.
    return const_cast<CompoundStorage*>(this)->Find(name);
}

// The slot for a new element of that name: an existing one of either kind is emptied and
// keeps its place, as creating over an element does.
CompoundStorage::Child* CompoundStorage::Replace(std::u16string_view name)
{
    if (!IsValidName(name))
        return nullptr;
    Child* c = Find(name);
    if (!c) {
        auto fresh = std::make_unique<Child>();
        fresh->key = NameKey(name);
        children_.push_back(std::move(fresh));
        c = children_.back().get();
    }
    // An existing element takes the new spelling: creating "data" over "DATA" keeps its position
    // and key but lists as "data". A new slot has neither stream nor storage yet, so the caller
    // must fill one in before returning.
    c->name = std::u16string(name);
    return c;
}

std::vector<uint8_t>* CompoundStorage::CreateStream(std::u16string_view name)
{
    Child* c = Replace(name);
    if (!c)
        return nullptr;
    // Drops the whole subtree if the name belonged to a storage.
    c->storage.reset();
    if (c->stream)
        c->stream->clear();
    else
        c->stream = std::make_unique<std::vector<uint8_t>>();
    return c->stream.get();
}

std::vector<uint8_t>* CompoundStorage::OpenStream(std::u16string_view name)
{
    Child* c = Find(name);
    // Also null when the name belongs to a storage, since that child has no stream.
    return c ? c->stream.get() : nullptr;
}

const std::vector<uint8_t>* CompoundStorage::OpenStream(std::u16string_view name) const
{
    const Child* c = Find(name);
    return c ? c->stream.get() : nullptr;
}

CompoundStorage* CompoundStorage::CreateStorage(std::u16string_view name)
{
    Child* c = Replace(name);
    if (!c)
        return nullptr;
    c->stream.reset();
    // Always a new object, even over an existing storage, so old children and the old class id are
    // gone.
    c->storage = std::make_unique<CompoundStorage>();
    return c->storage.get();
}

CompoundStorage* CompoundStorage::OpenStorage(std::u16string_view name)
{
    Child* c = Find(name);
    return c ? c->storage.get() : nullptr;
}

const CompoundStorage* CompoundStorage::OpenStorage(std::u16string_view name) const
{
    const Child* c = Find(name);
    return c ? c->storage.get() : nullptr;
}

bool CompoundStorage::Remove(std::u16string_view name)
{
    Child* c = Find(name);
    if (!c)
        return false;
    // Compares by identity, as Find has already matched the name. Erasing destroys the element
    // with everything below it.
    children_.erase(std::find_if(children_.begin(), children_.end(), [c](const auto& p) { return p.get() == c; }));
    return true;
}

std::vector<CompoundStorage::Entry> CompoundStorage::Enumerate() const
{
    std::vector<Entry> out;
    out.reserve(children_.size());
    for (const auto& c : children_)
        out.push_back(Entry{c->name, c->storage ? Kind::Storage : Kind::Stream});
    return out;
}

// ---- reading ----

namespace {

// Copies libgsf's view of one storage into the tree, checking it against the structure the
// checker saw: the same elements, kinds and sizes, so nothing is lost unnoticed.
bool ReadStorage(GsfInfile* in, const std::vector<Checker::Node>& nodes, uint32_t index, CompoundStorage& out,
                 CompoundError* error)
{
    const Checker::Node& node = nodes[index];
    // The class id comes from the checker's own reading of the directory, not from libgsf.
    out.SetClassId(node.classId);
    if (gsf_infile_num_children(in) != int(node.children.size()))
        return Fail(error, CompoundErrc::Corrupt, "damaged compound file: the directory does not read back whole");
    for (uint32_t ci : node.children) {
        const Checker::Node& child = nodes[ci];
        bool ok = false;
        const std::string name8 = ToUtf8Strict(child.name, &ok);
        // Opened by name, so the pairing with the checker's node does not depend on the order in
        // which libgsf lists children.
        GRef<GsfInput> input(ok ? gsf_infile_child_by_name(in, name8.c_str()) : nullptr);
        if (!input.p)
            return Fail(error, CompoundErrc::Corrupt, "damaged compound file: an element cannot be opened");
        // Being an infile is not enough to be a storage; the child count must also be
        // non-negative.
        const bool isStorage = GSF_IS_INFILE(input.p) && gsf_infile_num_children(GSF_INFILE(input.p)) >= 0;
        if (isStorage != child.storage)
            return Fail(error, CompoundErrc::Corrupt, "damaged compound file: an element changed its kind");
        if (isStorage) {
            CompoundStorage* sub = CompoundAccess::AddStorage(out, child.name);
            // The recursion goes one level per nested storage, which the checker's depth limit
            // bounds. On failure out stays half filled; Load discards it.
            if (!ReadStorage(GSF_INFILE(input.p), nodes, ci, *sub, error))
                return false;
            continue;
        }
        // Compared before the buffer is sized, so the allocation uses a size that the checker has
        // already held against the caps.
        if (uint64_t(gsf_input_size(input.p)) != child.size)
            return Fail(error, CompoundErrc::Corrupt, "damaged compound file: a stream size does not read back");
        std::vector<uint8_t>* bytes = CompoundAccess::AddStream(out, child.name);
        bytes->resize(child.size);
        uint64_t done = 0;
        while (done < child.size) {
            // Reads at most 1 MiB at a time: a stream of 2.5 MiB takes three reads, the last of
            // 0.5 MiB.
            const size_t n = size_t(std::min<uint64_t>(child.size - done, 1 << 20));
            if (!gsf_input_read(input.p, n, bytes->data() + done))
                return Fail(error, CompoundErrc::Corrupt, "damaged compound file: a stream cannot be read");
            done += n;
        }
    }
    return true;
}

bool ReadWholeFile(const std::string& path, std::vector<uint8_t>& out, CompoundError* error)
{
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY);
    if (fd < 0) {
        // Saved first, because building the message could change errno.
        const int err = errno;
        return Fail(error, CodeFromErrno(err), "cannot open " + path + ": " + std::strerror(err));
    }
    struct Closer {
        int fd;
        ~Closer() { ::close(fd); }
    } closer{fd};
    struct stat st;
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode))
        return Fail(error, CompoundErrc::Io, path + " is not a file");
    // The signature is tested before the size, so a huge file of another kind is reported as
    // NotCompound and not as TooLarge. A file shorter than eight bytes ends here too.
    uint8_t head[8] = {};
    if (pread(fd, head, sizeof head, 0) != ssize_t(sizeof head) || std::memcmp(head, kSignature, 8) != 0)
        return Fail(error, CompoundErrc::NotCompound, path + " is not a compound file");
    if (uint64_t(st.st_size) > kCompoundMaxBytes)
        return Fail(error, CompoundErrc::TooLarge, path + " is larger than the load limit");
    out.resize(size_t(st.st_size));
    size_t done = 0;
    while (done < out.size()) {
        const ssize_t n = pread(fd, out.data() + done, out.size() - done, off_t(done));
        if (n < 0 && errno == EINTR)
            continue;
        // A zero result means that the file became shorter after fstat; it is reported as EIO,
        // since errno says nothing in that case.
        if (n <= 0) {
            const int err = n < 0 ? errno : EIO;
            return Fail(error, CompoundErrc::Io, "cannot read " + path + ": " + std::strerror(err));
        }
        done += size_t(n);
    }
    return true;
}

// ---- writing ----

bool CheckWritable(const CompoundStorage& s, uint32_t depth, uint32_t& entries, uint64_t& bytes, CompoundError* error)
{
    // libgsf writes each storage's children as one chain of links, so the n-th child sits n
    // links below its parent; count the worst case so that what we write loads again.
    const uint32_t n = uint32_t(s.Count());
    // entries and bytes run on through the whole recursion, so the first caller must pass them as
    // zero.
    entries += n;
    if (entries > kCompoundMaxEntries)
        return Fail(error, CompoundErrc::TooLarge, "too many streams and storages to save");
    // depth is the number of links above this storage's children. A root with 3 children gives 0 +
    // 3, and a storage among them with 4 children gives 3 + 4 = 7. A single storage can therefore
    // hold at most 2048 elements, well below the total cap. Checking before descending also bounds
    // the recursion.
    if (uint64_t(depth) + n > kCompoundMaxTreeDepth)
        return Fail(error, CompoundErrc::TooLarge, "storages hold too many elements or are nested too deeply to save");
    bool ok = true;
    CompoundAccess::ForEach(s, [&](const std::u16string&, const std::vector<uint8_t>* stream, const CompoundStorage* sub) {
        if (!ok)
            return;
        if (stream) {
            bytes += stream->size();
            if (bytes > kCompoundMaxBytes)
                ok = Fail(error, CompoundErrc::TooLarge, "the streams are larger than the save limit");
        } else {
            ok = CheckWritable(*sub, depth + n, entries, bytes, error);
        }
    });
    return ok;
}

bool WriteStorage(GsfOutfile* out, const CompoundStorage& s, CompoundError* error)
{
    bool ok = true;
    CompoundAccess::ForEach(s, [&](const std::u16string& name, const std::vector<uint8_t>* stream, const CompoundStorage* sub) {
        if (!ok)
            return;
        bool converted = false;
        const std::string name8 = ToUtf8Strict(name, &converted);
        GRef<GsfOutput> child(converted ? gsf_outfile_new_child(out, name8.c_str(), sub != nullptr) : nullptr);
        if (!child.p) {
            ok = Fail(error, CompoundErrc::Io, "cannot create a compound-file element");
            return;
        }
        if (sub) {
            // A sub-storage is filled completely, and its children closed, before it is closed
            // itself below.
            ok = gsf_outfile_msole_set_class_id(GSF_OUTFILE_MSOLE(child.p), sub->GetClassId().data()) &&
                 WriteStorage(GSF_OUTFILE(child.p), *sub, error);
        } else {
            size_t done = 0;
            while (ok && done < stream->size()) {
                const size_t n = std::min<size_t>(stream->size() - done, 1 << 20);
                ok = gsf_output_write(child.p, n, stream->data() + done);
                done += n;
            }
        }
        // Closed even after a failed write, so each child is finished before its parent is closed.
        if (!gsf_output_close(child.p))
            ok = false;
        // A nested call may already have recorded a more precise reason; only an empty error is
        // filled in.
        if (!ok && error && error->code == CompoundErrc::Ok)
            Fail(error, CompoundErrc::Io, "cannot write a compound-file element");
    });
    return ok;
}

} // namespace

bool CompoundFile::HasSignature(std::span<const uint8_t> bytes)
{
    return bytes.size() >= 8 && std::memcmp(bytes.data(), kSignature, 8) == 0;
}

bool CompoundFile::HasSignature(const std::string& path)
{
    // O_NONBLOCK keeps the open from waiting for a writer when the path is a named pipe; the
    // regular-file test then turns it down.
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
    if (fd < 0)
        return false;
    uint8_t head[8] = {};
    struct stat st;
    const bool ok = fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && pread(fd, head, 8, 0) == 8 &&
                    std::memcmp(head, kSignature, 8) == 0;
    ::close(fd);
    return ok;
}

bool CompoundFile::Load(const std::string& path, CompoundStorage& root, CompoundError* error)
{
    std::vector<uint8_t> bytes;
    if (!ReadWholeFile(path, bytes, error))
        return false;
    return Load(std::span<const uint8_t>(bytes), root, error);
}

bool CompoundFile::Load(std::span<const uint8_t> bytes, CompoundStorage& root, CompoundError* error)
{
    if (error)
        *error = CompoundError{};
    // Tested ahead of Run, which looks at the length first and would call a short file of another
    // kind truncated.
    if (!HasSignature(bytes))
        return Fail(error, CompoundErrc::NotCompound, "not a compound file");
    Checker checker(bytes, error);
    if (!checker.Run())
        return false;

    InitGsf();
    // FALSE leaves ownership of the buffer with the caller. The bytes must outlive the libgsf
    // objects, which are released before this function returns.
    GRef<GsfInput> input(gsf_input_memory_new(bytes.data(), gsf_off_t(bytes.size()), FALSE));
    GError* gerr = nullptr;
    GRef<GsfInfile> ole(input.p ? gsf_infile_msole_new(input.p, &gerr) : nullptr);
    if (!ole.p) {
        std::string why = gerr && gerr->message ? gerr->message : "unreadable";
        if (gerr)
            g_error_free(gerr);
        return Fail(error, CompoundErrc::Corrupt, "damaged compound file: " + why);
    }
    CompoundStorage loaded;
    if (!ReadStorage(ole.p, checker.Nodes(), 0, loaded, error))
        return false;
    // The first change to root, so every failure above leaves it intact. Pointers into its former
    // content become invalid here.
    root = std::move(loaded);
    return true;
}

bool CompoundFile::SaveToBytes(const CompoundStorage& root, std::vector<uint8_t>& out, CompoundError* error)
{
    if (error)
        *error = CompoundError{};
    uint32_t entries = 0;
    uint64_t bytes = 0;
    // Done before any output exists, so a tree over the limits costs no writing.
    if (!CheckWritable(root, 0, entries, bytes, error))
        return false;

    InitGsf();
    GRef<GsfOutput> sink(gsf_output_memory_new());
    GRef<GsfOutfile> ole(sink.p ? gsf_outfile_msole_new(sink.p) : nullptr);
    if (!ole.p)
        return Fail(error, CompoundErrc::Io, "cannot start a compound file");
    bool ok = gsf_outfile_msole_set_class_id(GSF_OUTFILE_MSOLE(ole.p), root.GetClassId().data()) &&
              WriteStorage(ole.p, root, error);
    // Closing the outfile writes the directory and tables and closes the sink.
    if (!gsf_output_close(GSF_OUTPUT(ole.p)))
        ok = false;
    // Keeps a reason that WriteStorage recorded and supplies a general one when there is none.
    if (!ok)
        return error && error->code != CompoundErrc::Ok ? false : Fail(error, CompoundErrc::Io, "cannot write the compound file");
    const gsf_off_t size = gsf_output_size(sink.p);
    const guint8* data = gsf_output_memory_get_bytes(GSF_OUTPUT_MEMORY(sink.p));
    if (size < 0 || (size > 0 && !data))
        return Fail(error, CompoundErrc::Io, "cannot write the compound file");
    // The earlier check counted stream bytes only; padding, tables and the directory can push the
    // file over the cap that Load applies.
    if (uint64_t(size) > kCompoundMaxBytes)
        return Fail(error, CompoundErrc::TooLarge, "the compound file would be larger than the load limit");
    out.assign(data, data + size);
    return true;
}

bool CompoundFile::Save(const CompoundStorage& root, const std::string& path, CompoundError* error)
{
    std::vector<uint8_t> bytes;
    // The whole file is built in memory before the target path is touched, so a tree that cannot
    // be saved never reaches the disk.
    if (!SaveToBytes(root, bytes, error))
        return false;
    AtomicFile file;
    // Each step runs only if the one before succeeded, so Commit is not reached with an incomplete
    // write.
    if (file.Open(path) && file.Write(bytes.data(), bytes.size()) && file.Commit())
        return true;
    const DWORD code = file.Error();
    CompoundErrc errc = CompoundErrc::Io;
    if (code == ERROR_ACCESS_DENIED)
        errc = CompoundErrc::AccessDenied;
    else if (code == ERROR_FILE_NOT_FOUND || code == ERROR_PATH_NOT_FOUND)
        errc = CompoundErrc::NotFound;
    else if (code == ERROR_INVALID_PARAMETER)
        errc = CompoundErrc::InvalidArgument;
    return Fail(error, errc, "cannot save " + path + " (error " + std::to_string(code) + ")");
}

} // namespace vx
