// Compound files (structured storage) held as an in-memory tree: read whole, edited, written
// whole. The file format itself is read and written through libgsf.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace vx {

// A storage: named child streams (byte vectors) and child storages, kept in insertion order,
// plus the storage's class id. Names are UTF-16, 1 to 31 code units, without '/', '\\', ':',
// '!' or NUL, and match case-insensitively (each character upper-cased, as the format does).
// Pointers returned stay valid until the element is removed or replaced, or the storage dies.
class CompoundStorage {
public:
    using ClassId = std::array<uint8_t, 16>;
    enum class Kind { Stream, Storage };
    struct Entry {
        std::u16string name;
        Kind kind;
    };

    CompoundStorage();
    ~CompoundStorage();
    CompoundStorage(CompoundStorage&&) noexcept;
    CompoundStorage& operator=(CompoundStorage&&) noexcept;
    CompoundStorage(const CompoundStorage&) = delete;
    CompoundStorage& operator=(const CompoundStorage&) = delete;

    static bool IsValidName(std::u16string_view name);

    // Creates an empty stream; an element of the same name (stream or storage) is replaced
    // in place. Null for an invalid name.
    std::vector<uint8_t>* CreateStream(std::u16string_view name);
    // The stream's bytes, or null when there is no stream of that name.
    std::vector<uint8_t>* OpenStream(std::u16string_view name);
    const std::vector<uint8_t>* OpenStream(std::u16string_view name) const;

    // Creates an empty storage (class id zero), replacing an element of the same name.
    CompoundStorage* CreateStorage(std::u16string_view name);
    CompoundStorage* OpenStorage(std::u16string_view name);
    const CompoundStorage* OpenStorage(std::u16string_view name) const;

    // Removes the stream or storage of that name; false when there is none.
    bool Remove(std::u16string_view name);
    std::vector<Entry> Enumerate() const;
    size_t Count() const { return children_.size(); }

    void SetClassId(const ClassId& id) { classId_ = id; }
    const ClassId& GetClassId() const { return classId_; }

private:
    friend struct CompoundAccess;
    struct Child;
    Child* Find(std::u16string_view name);
    const Child* Find(std::u16string_view name) const;
    Child* Replace(std::u16string_view name);

    std::vector<std::unique_ptr<Child>> children_;
    ClassId classId_{};
};

enum class CompoundErrc {
    Ok = 0,
    InvalidArgument, // an unusable path
    NotFound,
    AccessDenied,
    Io,
    NotCompound, // no compound-file signature
    Corrupt,     // broken structure: chains that loop or leave the file, bad directory
    TooLarge,    // over the caps below, when loading or when saving
};

struct CompoundError {
    CompoundErrc code = CompoundErrc::Ok;
    std::string message;
};

// Loading refuses more than these; saving refuses a tree that loading would refuse.
inline constexpr uint64_t kCompoundMaxBytes = uint64_t(1) << 30;  // file size and all streams
inline constexpr uint32_t kCompoundMaxEntries = 16384;            // streams and storages
inline constexpr uint32_t kCompoundMaxTreeDepth = 2048;           // directory links from the root

struct CompoundFile {
    // D0 CF 11 E0 A1 B1 1A E1 at the start.
    static bool HasSignature(std::span<const uint8_t> bytes);
    static bool HasSignature(const std::string& path);

    // Replace root's content with the file's tree; on failure root is left as it was.
    static bool Load(const std::string& path, CompoundStorage& root, CompoundError* error = nullptr);
    static bool Load(std::span<const uint8_t> bytes, CompoundStorage& root, CompoundError* error = nullptr);

    // Save goes through a temporary file beside the target: a failed save leaves the old file.
    static bool Save(const CompoundStorage& root, const std::string& path, CompoundError* error = nullptr);
    static bool SaveToBytes(const CompoundStorage& root, std::vector<uint8_t>& out,
                            CompoundError* error = nullptr);
};

} // namespace vx
