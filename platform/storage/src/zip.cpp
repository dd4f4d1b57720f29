#include "vx/storage/zip.h"

#include "vx/base/fsutil.h"

#include <zip.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <functional>
#include <string_view>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#include <unordered_set>
#include <utility>

namespace vx {

namespace {

ZipStatus Status(ZipErrc code, std::string message) { return ZipStatus{code, std::move(message)}; }

ZipErrc CodeFromErrno(int err)
{
    switch (err) {
    case ENOENT:
    case ENOTDIR:
        return ZipErrc::NotFound;
    case EACCES:
    case EPERM:
    case EROFS:
        return ZipErrc::AccessDenied;
    default:
        return ZipErrc::Io;
    }
}

ZipStatus FromErrno(int err, const std::string& what) { return Status(CodeFromErrno(err), what + ": " + std::strerror(err)); }

ZipStatus FromZipError(zip_error_t* e, const std::string& what)
{
    const int code = zip_error_code_zip(e);
    const int sys = zip_error_code_system(e);
    ZipErrc errc = ZipErrc::Io;
    switch (code) {
    case ZIP_ER_NOENT:
        errc = ZipErrc::NotFound;
        break;
    case ZIP_ER_OPEN:
    case ZIP_ER_READ:
    case ZIP_ER_TMPOPEN:
    case ZIP_ER_RENAME:
    case ZIP_ER_WRITE:
        errc = zip_error_system_type(e) == ZIP_ET_SYS ? CodeFromErrno(sys) : ZipErrc::Io;
        break;
    case ZIP_ER_NOZIP:
        errc = ZipErrc::NotZip;
        break;
    case ZIP_ER_MULTIDISK:
    case ZIP_ER_COMPNOTSUPP:
    case ZIP_ER_OPNOTSUPP:
        errc = ZipErrc::Unsupported;
        break;
    case ZIP_ER_INCONS:
    case ZIP_ER_CRC:
    case ZIP_ER_ZLIB:
    case ZIP_ER_EOF:
    case ZIP_ER_COMPRESSED_DATA:
        errc = ZipErrc::Corrupt;
        break;
    case ZIP_ER_ENCRNOTSUPP:
    case ZIP_ER_NOPASSWD:
    case ZIP_ER_WRONGPASSWD:
        errc = ZipErrc::Encrypted;
        break;
    case ZIP_ER_EXISTS:
    case ZIP_ER_INVAL:
        errc = ZipErrc::InvalidArgument;
        break;
    default:
        break;
    }
    return Status(errc, what + ": " + zip_error_strerror(e));
}

bool IsSeparator(char c) { return c == '/' || c == '\\'; }

bool IsUtf8(std::string_view s)
{
    size_t i = 0;
    while (i < s.size()) {
        const unsigned char c = static_cast<unsigned char>(s[i]);
        size_t n;
        uint32_t cp;
        if (c < 0x80) {
            ++i;
            continue;
        } else if ((c & 0xE0) == 0xC0) {
            n = 1;
            cp = c & 0x1F;
        } else if ((c & 0xF0) == 0xE0) {
            n = 2;
            cp = c & 0x0F;
        } else if ((c & 0xF8) == 0xF0) {
            n = 3;
            cp = c & 0x07;
        } else {
            return false;
        }
        if (i + n >= s.size())
            return false;
        for (size_t k = 1; k <= n; ++k) {
            const unsigned char d = static_cast<unsigned char>(s[i + k]);
            if ((d & 0xC0) != 0x80)
                return false;
            cp = (cp << 6) | (d & 0x3F);
        }
        if ((n == 1 && cp < 0x80) || (n == 2 && cp < 0x800) || (n == 3 && cp < 0x10000) || cp > 0x10FFFF ||
            (cp >= 0xD800 && cp <= 0xDFFF))
            return false;
        i += n + 1;
    }
    return true;
}

// The folder parts of a stored name, refusing anything that could leave the target folder.
// Both separators count, as archives made on Windows may use either; "." and empty parts are
// skipped.
bool SplitMemberName(std::string_view name, bool plainOnly, std::vector<std::string>& parts, bool& isDir,
                     std::string& why)
{
    parts.clear();
    isDir = false;
    if (name.empty()) {
        why = "an empty member name";
        return false;
    }
    if (name.find('\0') != std::string_view::npos) {
        why = "a member name with a NUL";
        return false;
    }
    if (IsSeparator(name[0]) || (name.size() >= 2 && name[1] == ':' && std::isalpha(static_cast<unsigned char>(name[0])))) {
        why = "an absolute member name";
        return false;
    }
    if (plainOnly && (name.find_first_of("/\\") != std::string_view::npos || name == "." || name == "..")) {
        why = "a member name with folder parts";
        return false;
    }
    isDir = IsSeparator(name.back());
    size_t pos = 0;
    while (pos <= name.size()) {
        size_t end = pos;
        while (end < name.size() && !IsSeparator(name[end]))
            ++end;
        const std::string_view part = name.substr(pos, end - pos);
        if (part == "..") {
            why = "a member name that climbs out of its folder";
            return false;
        }
        if (!part.empty() && part != ".")
            parts.emplace_back(part);
        pos = end + 1;
    }
    if (parts.empty() && !isDir) {
        why = "a member name without a file name";
        return false;
    }
    return true;
}

std::string Quote(const std::string& name) { return "\"" + name + "\""; }

uint16_t Le16(const uint8_t* p) { return uint16_t(p[0] | (p[1] << 8)); }
uint32_t Le32(const uint8_t* p) { return uint32_t(p[0]) | (uint32_t(p[1]) << 8) | (uint32_t(p[2]) << 16) | (uint32_t(p[3]) << 24); }
uint64_t Le64(const uint8_t* p) { return uint64_t(Le32(p)) | (uint64_t(Le32(p + 4)) << 32); }

using ReadAt = std::function<bool(uint64_t offset, void* dst, size_t len)>;

bool ScanDirectory(const ReadAt& read, uint64_t size, uint64_t cdOffset, uint64_t count, std::vector<bool>& nul)
{
    nul.assign(count, false);
    uint64_t off = cdOffset;
    std::vector<uint8_t> var;
    for (uint64_t i = 0; i < count; ++i) {
        uint8_t fixed[46];
        if (off > size || size - off < 46 || !read(off, fixed, 46) || Le32(fixed) != 0x02014b50)
            return false;
        const size_t nameLen = Le16(fixed + 28), extraLen = Le16(fixed + 30), commentLen = Le16(fixed + 32);
        if (size - off - 46 < nameLen + extraLen)
            return false;
        var.resize(nameLen + extraLen);
        if (!var.empty() && !read(off + 46, var.data(), var.size()))
            return false;
        bool hasNul = nameLen > 0 && std::memchr(var.data(), 0, nameLen) != nullptr;
        // The Unicode path field replaces the name in libzip's view; check it as well.
        size_t e = nameLen;
        while (e + 4 <= var.size()) {
            const uint16_t id = Le16(&var[e]), len = Le16(&var[e + 2]);
            if (e + 4 + len > var.size())
                break;
            if (id == 0x7075 && len > 5 && std::memchr(&var[e + 9], 0, len - 5))
                hasNul = true;
            e += 4 + size_t(len);
        }
        nul[i] = hasNul;
        off += 46 + nameLen + extraLen + commentLen;
    }
    return true;
}

// Marks the members whose stored name holds a NUL byte. libzip turns such a byte into a space,
// which hides the name the writer gave, so the central directory is read here as well; the
// record libzip uses is the one whose member count agrees with it.
bool FindNulNames(const ReadAt& read, uint64_t size, uint64_t count, std::vector<bool>& nul)
{
    if (size < 22)
        return false;
    const size_t tailLen = size_t(std::min<uint64_t>(size, 22 + 0xFFFF));
    std::vector<uint8_t> tail(tailLen);
    if (!read(size - tailLen, tail.data(), tailLen))
        return false;
    for (size_t pos = tailLen - 22 + 1; pos-- > 0;) {
        const uint8_t* p = &tail[pos];
        if (Le32(p) != 0x06054b50)
            continue;
        const uint64_t at = size - tailLen + pos;
        uint64_t entries = Le16(p + 10);
        uint64_t cdOffset = Le32(p + 16);
        if (entries == 0xFFFF || cdOffset == 0xFFFFFFFF || Le32(p + 12) == 0xFFFFFFFF) {
            uint8_t loc[20], rec[56];
            if (at >= 20 && read(at - 20, loc, 20) && Le32(loc) == 0x07064b50) {
                const uint64_t recAt = Le64(loc + 8);
                if (recAt <= size && size - recAt >= 56 && read(recAt, rec, 56) && Le32(rec) == 0x06064b50) {
                    entries = Le64(rec + 32);
                    cdOffset = Le64(rec + 48);
                }
            }
        }
        if (entries == count && ScanDirectory(read, size, cdOffset, count, nul))
            return true;
    }
    return count == 0;
}

constexpr size_t kChunk = 64 * 1024;

struct Fd {
    int fd = -1;
    Fd() = default;
    explicit Fd(int f) : fd(f) {}
    ~Fd()
    {
        if (fd >= 0)
            ::close(fd);
    }
    Fd(const Fd&) = delete;
    Fd& operator=(const Fd&) = delete;
    Fd(Fd&& o) noexcept : fd(o.fd) { o.fd = -1; }
    Fd& operator=(Fd&& o) noexcept
    {
        std::swap(fd, o.fd);
        return *this;
    }
};

bool WriteAll(int fd, const uint8_t* p, size_t n)
{
    while (n > 0) {
        const ssize_t w = ::write(fd, p, n);
        if (w < 0 && errno == EINTR)
            continue;
        if (w <= 0)
            return false;
        p += w;
        n -= size_t(w);
    }
    return true;
}

mode_t NewFileMode()
{
    const mode_t mask = umask(0);
    umask(mask);
    return 0666 & ~mask;
}

void SyncFolderOf(const std::string& path)
{
    const size_t slash = path.rfind('/');
    const std::string folder = slash == std::string::npos ? "." : (slash == 0 ? "/" : path.substr(0, slash));
    const int dfd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dfd >= 0) {
        fsync(dfd);
        ::close(dfd);
    }
}

// Creates the folder and its missing parents, as a caller's target folder may be new.
bool MakeFolders(const std::string& path)
{
    struct stat st;
    if (stat(path.c_str(), &st) == 0)
        return S_ISDIR(st.st_mode) || (errno = ENOTDIR, false);
    for (size_t pos = 1; pos <= path.size(); ++pos) {
        if (pos == path.size() || path[pos] == '/') {
            const std::string part = path.substr(0, pos);
            if (mkdir(part.c_str(), 0777) != 0 && errno != EEXIST)
                return false;
        }
    }
    return stat(path.c_str(), &st) == 0 && (S_ISDIR(st.st_mode) || (errno = ENOTDIR, false));
}

// A sub-folder of dirfd, made when missing, never reached through a link.
ZipStatus OpenSubFolder(int dirfd, const std::string& name, const std::string& member, Fd& out)
{
    for (int attempt = 0; attempt < 2; ++attempt) {
        const int fd = openat(dirfd, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        if (fd >= 0) {
            out = Fd(fd);
            return {};
        }
        const int err = errno;
        struct stat st;
        if (fstatat(dirfd, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0) {
            if (S_ISLNK(st.st_mode))
                return Status(ZipErrc::SymbolicLink, "a symbolic link is in the way of member " + Quote(member));
            if (!S_ISDIR(st.st_mode))
                return Status(ZipErrc::Io, "a file is in the way of member " + Quote(member));
            return FromErrno(err, "cannot open the folder of member " + Quote(member));
        }
        if (errno != ENOENT)
            return FromErrno(errno, "cannot open the folder of member " + Quote(member));
        if (mkdirat(dirfd, name.c_str(), 0777) != 0 && errno != EEXIST)
            return FromErrno(errno, "cannot create the folder of member " + Quote(member));
    }
    return Status(ZipErrc::Io, "cannot open the folder of member " + Quote(member));
}

// A new file with a unique name in dirfd; O_EXCL never opens what is there, link or not.
int CreateTempIn(int dirfd, std::string& name)
{
    static const char kAlnum[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
    for (int attempt = 0; attempt < 100; ++attempt) {
        name = ".vxzip-";
        for (int i = 0; i < 10; ++i)
            name.push_back(kAlnum[arc4random_uniform(sizeof kAlnum - 1)]);
        const int fd = openat(dirfd, name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
        if (fd >= 0 || errno != EEXIST)
            return fd;
    }
    errno = EEXIST;
    return -1;
}

// The 22-byte end record of an archive without members; libzip writes no file for those.
constexpr uint8_t kEmptyZip[22] = {0x50, 0x4B, 0x05, 0x06};

} // namespace

// ---- writing ----

struct ZipWriter::Item {
    std::string name;
    std::string path; // empty for a buffer
    std::vector<uint8_t> bytes;
};

ZipWriter::ZipWriter(ZipWriteOptions options) : options_(options) {}
ZipWriter::~ZipWriter() = default;

ZipStatus ZipWriter::CheckName(const std::string& storedName) const
{
    // What we write must extract again anywhere: no "." or empty parts, no backslashes.
    std::vector<std::string> parts;
    bool isDir = false;
    std::string why;
    if (!SplitMemberName(storedName, false, parts, isDir, why))
        return Status(ZipErrc::UnsafeName, "cannot store " + Quote(storedName) + ": " + why);
    if (isDir || storedName.find('\\') != std::string::npos || storedName.find("//") != std::string::npos ||
        storedName == "." || storedName.starts_with("./") || storedName.find("/./") != std::string::npos ||
        storedName.ends_with("/."))
        return Status(ZipErrc::UnsafeName, "cannot store " + Quote(storedName) + ": not a plain relative file name");
    if (!IsUtf8(storedName) || storedName.size() > 0xFFFF)
        return Status(ZipErrc::InvalidArgument, "cannot store " + Quote(storedName) + ": not a UTF-8 name");
    for (const Item& item : items_)
        if (item.name == storedName)
            return Status(ZipErrc::InvalidArgument, "the name " + Quote(storedName) + " is stored twice");
    return {};
}

ZipStatus ZipWriter::AddFile(const std::string& sourcePath, const std::string& storedName)
{
    if (ZipStatus s = CheckName(storedName); !s)
        return s;
    struct stat st;
    if (stat(sourcePath.c_str(), &st) != 0)
        return FromErrno(errno, "cannot archive " + sourcePath);
    if (!S_ISREG(st.st_mode))
        return Status(ZipErrc::InvalidArgument, "cannot archive " + sourcePath + ": not a file");
    items_.push_back(Item{storedName, sourcePath, {}});
    return {};
}

ZipStatus ZipWriter::AddBuffer(const std::string& storedName, std::vector<uint8_t> bytes)
{
    if (ZipStatus s = CheckName(storedName); !s)
        return s;
    items_.push_back(Item{storedName, {}, std::move(bytes)});
    return {};
}

ZipStatus ZipWriter::Write(const std::string& zipPath)
{
    if (options_.deflate && (options_.level < 1 || options_.level > 9))
        return Status(ZipErrc::InvalidArgument, "bad compression level");
    if (zipPath.empty() || zipPath.back() == '/')
        return Status(ZipErrc::InvalidArgument, "bad archive path");
    // libzip reads the files only while closing and then names none; check them first.
    for (const Item& item : items_) {
        struct stat st;
        if (item.path.empty())
            continue;
        if (stat(item.path.c_str(), &st) != 0)
            return FromErrno(errno, "cannot archive " + item.path);
        if (!S_ISREG(st.st_mode))
            return Status(ZipErrc::InvalidArgument, "cannot archive " + item.path + ": not a file");
    }

    // The archive is built under a temporary name beside the target, synced, then renamed.
    // Through a link the file it points to is replaced; the link stays. The temporary is held
    // locked while it is written, so a killed save's is removed by the next save of the target.
    const std::string target = vx::SaveTargetPath(zipPath);
    std::string temp;
    Fd held;
    {
        Fd fd(vx::MakeSaveTemporary(target, &temp, &held.fd));
        if (fd.fd < 0)
            return FromErrno(errno, "cannot write " + zipPath);
        if (items_.empty() && !WriteAll(fd.fd, kEmptyZip, sizeof kEmptyZip)) {
            const int err = errno;
            unlink(temp.c_str());
            return FromErrno(err, "cannot write " + zipPath);
        }
    }
    struct Remover {
        std::string path;
        ~Remover()
        {
            if (!path.empty())
                unlink(path.c_str());
        }
    } remover{temp};

    if (!items_.empty()) {
        int zerr = 0;
        zip_t* za = zip_open(temp.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &zerr);
        if (!za) {
            zip_error_t e;
            zip_error_init_with_code(&e, zerr);
            ZipStatus s = FromZipError(&e, "cannot write " + zipPath);
            zip_error_fini(&e);
            return s;
        }
        for (const Item& item : items_) {
            zip_source_t* src = item.path.empty() ? zip_source_buffer(za, item.bytes.data(), item.bytes.size(), 0)
                                                  : zip_source_file(za, item.path.c_str(), 0, -1);
            zip_int64_t index = src ? zip_file_add(za, item.name.c_str(), src, ZIP_FL_ENC_UTF_8) : -1;
            if (index < 0) {
                if (src)
                    zip_source_free(src);
                ZipStatus s = FromZipError(zip_get_error(za), "cannot archive " + Quote(item.name));
                zip_discard(za);
                return s;
            }
            const bool set = options_.deflate
                                 ? zip_set_file_compression(za, zip_uint64_t(index), ZIP_CM_DEFLATE, zip_uint32_t(options_.level)) == 0
                                 : zip_set_file_compression(za, zip_uint64_t(index), ZIP_CM_STORE, 0) == 0;
            if (!set) {
                ZipStatus s = FromZipError(zip_get_error(za), "cannot archive " + Quote(item.name));
                zip_discard(za);
                return s;
            }
        }
        // libzip writes its own temporary file next to ours and renames it over ours; on
        // failure it removes its file and ours stays as the empty placeholder.
        if (zip_close(za) != 0) {
            ZipStatus s = FromZipError(zip_get_error(za), "cannot write " + zipPath);
            zip_discard(za);
            return s;
        }
    }

    struct stat old;
    const mode_t mode = stat(target.c_str(), &old) == 0 ? (old.st_mode & 07777) : NewFileMode();
    {
        Fd fd(::open(temp.c_str(), O_RDWR | O_CLOEXEC | O_NOFOLLOW));
        if (fd.fd < 0 || fchmod(fd.fd, mode) != 0 || fsync(fd.fd) != 0)
            return FromErrno(errno, "cannot write " + zipPath);
        // libzip's file took our name: it is held until the rename as ours was.
        if (!items_.empty())
            held = Fd(::fcntl(fd.fd, F_DUPFD_CLOEXEC, 0));
        if (held.fd >= 0)
            ::flock(held.fd, LOCK_EX | LOCK_NB);
    }
    if (rename(temp.c_str(), target.c_str()) != 0)
        return FromErrno(errno, "cannot write " + zipPath);
    remover.path.clear();
    SyncFolderOf(target);
    return {};
}

// ---- reading ----

struct ZipReader::State {
    zip_t* za = nullptr;
    std::vector<uint8_t> bytes; // the archive itself when opened from memory
    std::vector<bool> nulName;
    ~State()
    {
        if (za)
            zip_discard(za);
    }
};

ZipReader::ZipReader() = default;
ZipReader::~ZipReader() = default;

void ZipReader::Close()
{
    state_.reset();
    members_.clear();
}

bool ZipReader::IsOpen() const { return state_ != nullptr; }

ZipStatus ZipReader::Open(const std::string& zipPath)
{
    Close();
    // Not blocking in the open: a FIFO in place of the archive would wait there for a writer.
    Fd fd(::open(zipPath.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK));
    if (fd.fd < 0)
        return FromErrno(errno, "cannot open " + zipPath);
    struct stat st;
    if (fstat(fd.fd, &st) != 0)
        return FromErrno(errno, "cannot open " + zipPath);
    if (!S_ISREG(st.st_mode))
        return Status(ZipErrc::NotZip, zipPath + " is not a file");
    if (const int fl = fcntl(fd.fd, F_GETFL); fl >= 0)
        fcntl(fd.fd, F_SETFL, fl & ~O_NONBLOCK);
    // libzip takes the descriptor over (and closes it) once it opens the archive; the
    // directory check below reads through a duplicate of it.
    Fd own(fcntl(fd.fd, F_DUPFD_CLOEXEC, 0));
    if (own.fd < 0)
        return FromErrno(errno, "cannot open " + zipPath);
    int zerr = 0;
    zip_t* za = zip_fdopen(fd.fd, 0, &zerr);
    if (!za) {
        zip_error_t e;
        zip_error_init_with_code(&e, zerr);
        ZipStatus s = FromZipError(&e, "cannot open " + zipPath);
        zip_error_fini(&e);
        return s;
    }
    fd.fd = -1;
    auto state = std::make_unique<State>();
    state->za = za;
    const uint64_t size = uint64_t(st.st_size);
    const uint64_t count = uint64_t(std::max<zip_int64_t>(zip_get_num_entries(za, 0), 0));
    if (count > kZipMaxMembers)
        return Status(ZipErrc::TooLarge, zipPath + " holds too many members");
    const int rfd = own.fd;
    const ReadAt read = [rfd](uint64_t off, void* dst, size_t len) {
        uint8_t* p = static_cast<uint8_t*>(dst);
        while (len > 0) {
            const ssize_t n = pread(rfd, p, len, off_t(off));
            if (n < 0 && errno == EINTR)
                continue;
            if (n <= 0)
                return false;
            p += n;
            off += uint64_t(n);
            len -= size_t(n);
        }
        return true;
    };
    if (!FindNulNames(read, size, count, state->nulName))
        return Status(ZipErrc::Corrupt, "the directory of " + zipPath + " cannot be checked");
    state_ = std::move(state);
    ZipStatus s = Index();
    if (!s)
        Close();
    return s;
}

ZipStatus ZipReader::OpenBytes(std::vector<uint8_t> bytes)
{
    Close();
    auto state = std::make_unique<State>();
    state->bytes = std::move(bytes);
    zip_error_t e;
    zip_error_init(&e);
    zip_source_t* src = zip_source_buffer_create(state->bytes.data(), state->bytes.size(), 0, &e);
    if (src)
        state->za = zip_open_from_source(src, ZIP_RDONLY, &e);
    if (!state->za) {
        if (src)
            zip_source_free(src);
        ZipStatus s = FromZipError(&e, "cannot open the archive");
        zip_error_fini(&e);
        return s;
    }
    zip_error_fini(&e);
    const uint64_t count = uint64_t(std::max<zip_int64_t>(zip_get_num_entries(state->za, 0), 0));
    if (count > kZipMaxMembers)
        return Status(ZipErrc::TooLarge, "the archive holds too many members");
    const std::vector<uint8_t>& data = state->bytes;
    const ReadAt read = [&data](uint64_t off, void* dst, size_t len) {
        if (off > data.size() || len > data.size() - off)
            return false;
        std::memcpy(dst, data.data() + off, len);
        return true;
    };
    if (!FindNulNames(read, data.size(), count, state->nulName))
        return Status(ZipErrc::Corrupt, "the archive's directory cannot be checked");
    state_ = std::move(state);
    ZipStatus s = Index();
    if (!s)
        Close();
    return s;
}

ZipStatus ZipReader::Index()
{
    zip_t* za = state_->za;
    const uint64_t count = state_->nulName.size();
    members_.clear();
    members_.reserve(size_t(count));
    for (uint64_t i = 0; i < count; ++i) {
        zip_stat_t st;
        zip_stat_init(&st);
        const char* name = zip_get_name(za, i, ZIP_FL_ENC_GUESS);
        if (!name || zip_stat_index(za, i, 0, &st) != 0)
            return FromZipError(zip_get_error(za), "cannot read the archive's directory");
        ZipMemberInfo m;
        m.name = name;
        m.size = (st.valid & ZIP_STAT_SIZE) ? st.size : 0;
        m.compressedSize = (st.valid & ZIP_STAT_COMP_SIZE) ? st.comp_size : 0;
        m.method = (st.valid & ZIP_STAT_COMP_METHOD) ? st.comp_method : 0;
        m.modified = (st.valid & ZIP_STAT_MTIME) ? int64_t(st.mtime) : 0;
        m.isEncrypted = (st.valid & ZIP_STAT_ENCRYPTION_METHOD) && st.encryption_method != ZIP_EM_NONE;
        m.isDirectory = !m.name.empty() && IsSeparator(m.name.back());
        zip_uint8_t opsys = 0;
        zip_uint32_t attributes = 0;
        if (zip_file_get_external_attributes(za, i, 0, &opsys, &attributes) == 0 && opsys == ZIP_OPSYS_UNIX)
            m.isSymlink = ((attributes >> 16) & S_IFMT) == S_IFLNK;
        members_.push_back(std::move(m));
    }
    // Two members of one name would let one reader take the first copy and another the last;
    // names are compared as libzip looks them up: exactly, after the same encoding guess.
    std::unordered_set<std::string_view> names;
    names.reserve(members_.size());
    for (const ZipMemberInfo& m : members_)
        if (!names.insert(m.name).second)
            return Status(ZipErrc::Corrupt, "the archive holds two members named " + Quote(m.name));
    return {};
}

namespace {

// Streams one member out of the archive, counting what inflates rather than trusting the
// declared size. sink gets each chunk; false from it stops with an I/O error.
ZipStatus Inflate(zip_t* za, uint64_t index, const ZipMemberInfo& m, uint64_t memberCap, uint64_t totalLeft,
                  const std::function<bool(const uint8_t*, size_t)>& sink)
{
    const std::string what = "member " + Quote(m.name);
    if (m.isEncrypted)
        return Status(ZipErrc::Encrypted, what + " is encrypted");
    if (m.size > memberCap || m.size > totalLeft)
        return Status(ZipErrc::TooLarge, what + " is larger than the extraction limit");
    zip_file_t* zf = zip_fopen_index(za, index, 0);
    if (!zf)
        return FromZipError(zip_get_error(za), "cannot read " + what);
    struct Closer {
        zip_file_t* f;
        ~Closer() { zip_fclose(f); }
    } closer{zf};
    std::vector<uint8_t> buf(kChunk);
    uint64_t count = 0;
    for (;;) {
        const zip_int64_t got = zip_fread(zf, buf.data(), buf.size());
        if (got < 0)
            return FromZipError(zip_file_get_error(zf), "cannot read " + what);
        if (got == 0)
            break;
        count += uint64_t(got);
        if (count > memberCap || count > totalLeft)
            return Status(ZipErrc::TooLarge, what + " inflates beyond the extraction limit");
        if (count > m.size)
            return Status(ZipErrc::Corrupt, what + " inflates beyond its declared size");
        if (!sink(buf.data(), size_t(got)))
            return FromErrno(errno ? errno : EIO, "cannot write " + what);
    }
    if (count != m.size)
        return Status(ZipErrc::Corrupt, what + " is shorter than its declared size");
    return {};
}

} // namespace

ZipStatus ZipReader::ReadMember(const std::string& name, uint64_t maxBytes, std::vector<uint8_t>& out)
{
    out.clear();
    if (!state_)
        return Status(ZipErrc::InvalidArgument, "no archive is open");
    const zip_int64_t index = zip_name_locate(state_->za, name.c_str(), ZIP_FL_ENC_GUESS);
    if (index < 0 || uint64_t(index) >= members_.size() || members_[size_t(index)].isDirectory)
        return Status(ZipErrc::NotFound, "no member " + Quote(name));
    const ZipMemberInfo& m = members_[size_t(index)];
    if (state_->nulName[size_t(index)])
        return Status(ZipErrc::UnsafeName, "member " + Quote(name) + " has a NUL in its name");
    if (m.isSymlink)
        return Status(ZipErrc::SymbolicLink, "member " + Quote(name) + " is a symbolic link");
    std::vector<uint8_t> bytes;
    bytes.reserve(size_t(std::min<uint64_t>({m.size, maxBytes, 16u << 20})));
    ZipStatus s = Inflate(state_->za, uint64_t(index), m, maxBytes, UINT64_MAX, [&bytes](const uint8_t* p, size_t n) {
        bytes.insert(bytes.end(), p, p + n);
        return true;
    });
    if (s)
        out = std::move(bytes);
    return s;
}

ZipStatus ZipReader::ExtractMember(const std::string& name, const std::string& folder, const ZipExtractOptions& options)
{
    if (!state_)
        return Status(ZipErrc::InvalidArgument, "no archive is open");
    const zip_int64_t index = zip_name_locate(state_->za, name.c_str(), ZIP_FL_ENC_GUESS);
    if (index < 0 || uint64_t(index) >= members_.size())
        return Status(ZipErrc::NotFound, "no member " + Quote(name));
    return Extract({uint64_t(index)}, folder, options);
}

ZipStatus ZipReader::ExtractMembers(const std::vector<std::string>& names, const std::string& folder,
                                    const ZipExtractOptions& options)
{
    if (!state_)
        return Status(ZipErrc::InvalidArgument, "no archive is open");
    std::vector<uint64_t> indexes;
    indexes.reserve(names.size());
    for (const std::string& name : names) {
        const zip_int64_t index = zip_name_locate(state_->za, name.c_str(), ZIP_FL_ENC_GUESS);
        if (index < 0 || uint64_t(index) >= members_.size())
            return Status(ZipErrc::NotFound, "no member " + Quote(name));
        indexes.push_back(uint64_t(index));
    }
    return Extract(indexes, folder, options);
}

ZipStatus ZipReader::ExtractAll(const std::string& folder, const ZipExtractOptions& options)
{
    if (!state_)
        return Status(ZipErrc::InvalidArgument, "no archive is open");
    std::vector<uint64_t> all(members_.size());
    for (size_t i = 0; i < all.size(); ++i)
        all[i] = i;
    return Extract(all, folder, options);
}

ZipStatus ZipReader::Extract(const std::vector<uint64_t>& indexes, const std::string& folder, const ZipExtractOptions& options)
{
    struct Plan {
        uint64_t index;
        std::vector<std::string> parts;
        bool isDir;
    };
    std::vector<Plan> plans;
    plans.reserve(indexes.size());
    for (uint64_t i : indexes) {
        const ZipMemberInfo& m = members_[size_t(i)];
        Plan p{i, {}, false};
        std::string why;
        if (state_->nulName[size_t(i)])
            return Status(ZipErrc::UnsafeName, "member " + Quote(m.name) + " has a NUL in its name");
        if (!SplitMemberName(m.name, options.plainNamesOnly, p.parts, p.isDir, why))
            return Status(ZipErrc::UnsafeName, "member " + Quote(m.name) + " is refused: " + why);
        if (m.isSymlink)
            return Status(ZipErrc::SymbolicLink, "member " + Quote(m.name) + " is a symbolic link");
        plans.push_back(std::move(p));
    }

    if (folder.empty() || !MakeFolders(folder))
        return FromErrno(folder.empty() ? ENOENT : errno, "cannot create the folder " + folder);
    Fd root(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (root.fd < 0)
        return FromErrno(errno, "cannot open the folder " + folder);

    uint64_t total = 0;
    for (const Plan& p : plans) {
        const ZipMemberInfo& m = members_[size_t(p.index)];
        // Walk down from the target folder one part at a time, never through a link.
        Fd dir;
        int dirfd = root.fd;
        const size_t folders = p.isDir ? p.parts.size() : p.parts.size() - 1;
        for (size_t k = 0; k < folders; ++k) {
            Fd next;
            if (ZipStatus s = OpenSubFolder(dirfd, p.parts[k], m.name, next); !s)
                return s;
            dir = std::move(next);
            dirfd = dir.fd;
        }
        if (p.isDir)
            continue;

        std::string temp;
        Fd out(CreateTempIn(dirfd, temp));
        if (out.fd < 0)
            return FromErrno(errno, "cannot create member " + Quote(m.name));
        const int ofd = out.fd;
        uint64_t written = 0;
        ZipStatus s = Inflate(state_->za, p.index, m, options.maxMemberBytes,
                              options.maxTotalBytes > total ? options.maxTotalBytes - total : 0,
                              [ofd, &written](const uint8_t* data, size_t n) {
                                  written += n;
                                  return WriteAll(ofd, data, n);
                              });
        if (s && m.modified > 0) {
            const struct timespec times[2] = {{m.modified, 0}, {m.modified, 0}};
            futimens(ofd, times);
        }
        if (s && ::close(std::exchange(out.fd, -1)) != 0)
            s = FromErrno(errno, "cannot write member " + Quote(m.name));
        if (s && renameat(dirfd, temp.c_str(), dirfd, p.parts.back().c_str()) != 0)
            s = FromErrno(errno, "cannot create member " + Quote(m.name));
        if (!s) {
            unlinkat(dirfd, temp.c_str(), 0);
            return s;
        }
        total += written;
    }
    return {};
}

} // namespace vx
