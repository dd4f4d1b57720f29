// Zip archives over libzip: writing files and memory buffers into a new archive, listing,
// and extracting members safely (never outside the target folder, never through a link,
// with caps on the inflated bytes).
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace vx {

enum class ZipErrc {
    Ok = 0,
    InvalidArgument, // a bad stored name, a duplicate name, a bad level
    NotFound,        // the archive, a source file or a member is missing
    AccessDenied,
    Io,
    NotZip,
    Corrupt,      // inconsistent archive, a name stored twice, CRC or size mismatch, bad compressed data
    UnsafeName,   // absolute, "..", a NUL, or a folder where a plain name is wanted
    SymbolicLink, // a member that is a link, or a link in the way inside the target
    TooLarge,     // over a byte cap or the member count limit
    Encrypted,
    Unsupported, // a compression method libzip cannot inflate
};

struct ZipStatus {
    ZipErrc code = ZipErrc::Ok;
    std::string message;
    bool Ok() const { return code == ZipErrc::Ok; }
    explicit operator bool() const { return Ok(); }
};

// Stored names are UTF-8 with '/' between folders.
struct ZipWriteOptions {
    bool deflate = true; // false: members are stored
    int level = 6;       // deflate level 1..9
};

// Collects members, then writes them as a new archive. The archive is built in a temporary
// file beside the target and renamed over it once complete: a failed write leaves the old one.
class ZipWriter {
public:
    explicit ZipWriter(ZipWriteOptions options = {});
    ~ZipWriter();
    ZipWriter(const ZipWriter&) = delete;
    ZipWriter& operator=(const ZipWriter&) = delete;

    // The file is read when Write runs; its modification time goes with it.
    ZipStatus AddFile(const std::string& sourcePath, const std::string& storedName);
    ZipStatus AddBuffer(const std::string& storedName, std::vector<uint8_t> bytes);
    ZipStatus Write(const std::string& zipPath);

private:
    struct Item;
    ZipStatus CheckName(const std::string& storedName) const;
    ZipWriteOptions options_;
    std::vector<Item> items_;
};

struct ZipMemberInfo {
    std::string name;           // as stored, converted to UTF-8
    uint64_t size = 0;          // uncompressed size as declared
    uint64_t compressedSize = 0;
    uint16_t method = 0;        // 0 stored, 8 deflated, other zip method numbers
    int64_t modified = 0;       // seconds since 1970 UTC
    bool isDirectory = false;
    bool isSymlink = false;
    bool isEncrypted = false;
};

struct ZipExtractOptions {
    uint64_t maxMemberBytes = uint64_t(1) << 30; // inflated bytes of one member
    uint64_t maxTotalBytes = uint64_t(2) << 30;  // inflated bytes of one extraction call
    bool plainNamesOnly = false;                 // refuse any member name with a folder part
};

// Archives of more members than this are refused when opened.
inline constexpr uint64_t kZipMaxMembers = 1u << 20;

class ZipReader {
public:
    ZipReader();
    ~ZipReader();
    ZipReader(const ZipReader&) = delete;
    ZipReader& operator=(const ZipReader&) = delete;

    // An archive that holds two members of one name is refused as Corrupt.
    ZipStatus Open(const std::string& zipPath);
    ZipStatus OpenBytes(std::vector<uint8_t> bytes);
    void Close();
    bool IsOpen() const;

    const std::vector<ZipMemberInfo>& Members() const { return members_; }

    // The member of exactly that name into memory; more than maxBytes inflated is refused.
    ZipStatus ReadMember(const std::string& name, uint64_t maxBytes, std::vector<uint8_t>& out);
    // One member, or all, under the folder (created when missing). Existing files are
    // replaced; a member that fails leaves no file of its own behind. ExtractAll checks every
    // name first, so an archive with an unsafe name writes nothing.
    ZipStatus ExtractMember(const std::string& name, const std::string& folder, const ZipExtractOptions& options = {});
    // The named members as one extraction, like ExtractAll: every name is checked first and
    // maxTotalBytes covers them together.
    ZipStatus ExtractMembers(const std::vector<std::string>& names, const std::string& folder,
                             const ZipExtractOptions& options = {});
    ZipStatus ExtractAll(const std::string& folder, const ZipExtractOptions& options = {});

private:
    struct State;
    ZipStatus Index();
    ZipStatus Extract(const std::vector<uint64_t>& indexes, const std::string& folder, const ZipExtractOptions& options);
    std::unique_ptr<State> state_;
    std::vector<ZipMemberInfo> members_;
};

} // namespace vx
