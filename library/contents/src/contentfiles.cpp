// Byte columns, files packed into FILEDATA, and the care of the library's own database file:
// opening (and making) it, the old index's offer, the daily backup and the compaction.
#include "vx/contents/contentctl.h"

#include "internal.h"

#include "vx/base/codepage.h"
#include "vx/base/file.h"
#include "vx/base/datetime.h"
#include "vx/base/fsutil.h"
#include "vx/base/profile.h"
#include "vx/contents/helpers.h"
#include "vx/contents/oldcont.h"
#include "vx/data/libraryschema.h"
#include "vx/data/connection.h"
#include "vx/data/error.h"
#include "vx/data/recordset.h"
#include "vx/ui/msgbox.h"

#include <QImage>
#include <QImageReader>
#include <QPainter>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <thread>

namespace vx::contents {

namespace data = vx::data;

namespace {

constexpr std::size_t kTimesSize = 24;
// A packed file larger than the data layer's largest value could never be stored.
constexpr std::int64_t kMaxPackedFile = (std::int64_t(256) << 20) - std::int64_t(kTimesSize);

void PutTime(BYTE* at, const FILETIME& ft)
{
    const std::uint64_t v = std::uint64_t(FileTimeTicks(ft));
    for (int i = 0; i < 8; ++i)
        at[i] = BYTE(v >> (8 * i));
}

FILETIME GetTime(const BYTE* at)
{
    std::uint64_t v = 0;
    for (int i = 7; i >= 0; --i)
        v = (v << 8) | at[i];
    return FileTimeFromTicks(std::int64_t(v));
}

struct timespec TimespecOf(const FILETIME& ft)
{
    struct timespec ts {};
    // A stored time with its top bit set names no time: the file keeps the one it was written at.
    const std::int64_t stored = FileTimeTicks(ft);
    if (stored < 0) {
        ts.tv_nsec = UTIME_OMIT;
        return ts;
    }
    const std::int64_t ticks = stored - FileTimeTicks(FileTimeFromUnix(0));
    std::int64_t sec = ticks / 10000000, rest = ticks % 10000000;
    if (rest < 0) {
        rest += 10000000;
        --sec;
    }
    ts.tv_sec = time_t(sec);
    ts.tv_nsec = long(rest * 100);
    return ts;
}

bool SameFile(const CString& a, const CString& b)
{
    struct stat sa {}, sb {};
    return ::stat(vx::NativePath(a.View()).c_str(), &sa) == 0 && ::stat(vx::NativePath(b.View()).c_str(), &sb) == 0 &&
           sa.st_dev == sb.st_dev && sa.st_ino == sb.st_ino;
}

// The path with text inserted before the last "." of its file name (at the end without one).
CString Inserted(const CString& path, const CString& text)
{
    const int slash = path.ReverseFind(u'/');
    const int dot = path.ReverseFind(u'.');
    return dot > slash ? path.Left(dot) + text + path.Mid(dot) : path + text;
}

} // namespace

bool LoadImageFileBitmap(const CString& path, QImage* out)
{
    QImageReader reader(QString::fromStdU16String(std::u16string(path.View())));
    // Qt's own allocation limit refuses pictures whose stated size is absurd.
    QImage image = reader.read();
    if (image.isNull() || !out)
        return false;
    QImage flat(image.size(), QImage::Format_RGB32);
    flat.fill(Qt::white);
    QPainter painter(&flat);
    painter.drawImage(0, 0, image);
    painter.end();
    *out = flat;
    return true;
}

struct CContentCtl::Backup {
    std::thread worker;
};

int CContentCtl::SetFieldBytes(int index, const BYTE* bytes, size_t length)
{
    Variant v = Variant::Bytes(std::vector<std::uint8_t>(bytes, bytes + length));
    return SetFieldValue(index, v);
}

int CContentCtl::GetFieldBytes(int index, std::vector<BYTE>& bytes)
{
    bytes.clear();
    Variant v;
    if (!GetFieldValue(index, v) || v.vt() != (VT_ARRAY | VT_UI1) || v.AsBytes().empty())
        return 0;
    bytes = v.AsBytes();
    return 1;
}

int CContentCtl::StoreFileData()
{
    const CString path = GetFieldText(data::kContentsFilePath);
    if (path.IsEmpty())
        return 0;
    const int fd = ::open(vx::NativePath(path.View()).c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return 0;
    struct statx sx {};
    int result = 0;
    if (::statx(fd, "", AT_EMPTY_PATH, STATX_BASIC_STATS | STATX_BTIME, &sx) == 0 && S_ISREG(sx.stx_mode) &&
        sx.stx_size > 0 && std::int64_t(sx.stx_size) <= kMaxPackedFile) {
        // The birth time where the file system keeps one, else the write time.
        const struct statx_timestamp& born = (sx.stx_mask & STATX_BTIME) ? sx.stx_btime : sx.stx_mtime;
        std::vector<BYTE> block(kTimesSize + std::size_t(sx.stx_size));
        PutTime(block.data(), FileTimeFromUnix(born.tv_sec, born.tv_nsec));
        PutTime(block.data() + 8, FileTimeFromUnix(sx.stx_atime.tv_sec, sx.stx_atime.tv_nsec));
        PutTime(block.data() + 16, FileTimeFromUnix(sx.stx_mtime.tv_sec, sx.stx_mtime.tv_nsec));
        std::size_t got = 0;
        while (got < std::size_t(sx.stx_size)) {
            const ssize_t n = ::read(fd, block.data() + kTimesSize + got, std::size_t(sx.stx_size) - got);
            if (n <= 0)
                break;
            got += std::size_t(n);
        }
        if (got == std::size_t(sx.stx_size))
            result = SetFieldBytes(data::kContentsFileData, block.data(), block.size());
    }
    ::close(fd);
    return result;
}

int CContentCtl::RestoreFileData(const CString& targetPath)
{
    std::vector<BYTE> block;
    if (!GetFieldBytes(data::kContentsFileData, block) || block.size() < kTimesSize)
        return 0;
    // Written beside the target and renamed over it: a failure leaves the old file.
    const std::string target = vx::NativePath(targetPath.View());
    vx::AtomicFile out;
    if (!out.Open(target) || !out.Write(block.data() + kTimesSize, block.size() - kTimesSize) || !out.Commit())
        return 0;
    // The birth time cannot be set here: the access and write times are.
    const struct timespec times[2] = {TimespecOf(GetTime(block.data() + 8)), TimespecOf(GetTime(block.data() + 16))};
    ::utimensat(AT_FDCWD, target.c_str(), times, 0);
    return 1;
}

bool CContentCtl::OfferBackupFor(const CString& path)
{
    const CString backup = BackupName(path);
    if (!vx::IsExistingPath(backup.View()) || data::CheckLibraryFile(std::u16string(backup.View())) != data::LibraryFileState::Sound) {
        RtlMessageBoxId(kIdpDamagedNoBackup, MB_OK | MB_ICONERROR);
        return false;
    }
    if (RtlMessageBoxId(kIdpDamagedRestore, MB_YESNO | MB_ICONERROR) != IDYES)
        return false;
    // The damaged file is put aside, not deleted: what the backup lacks may still be read from it.
    const std::string native = vx::NativePath(path.View());
    const std::string aside = vx::NativePath(DamagedName(path).View());
    if (::rename(native.c_str(), aside.c_str()) != 0)
        return false;
    if (!data::BackupLibraryFile(std::u16string(backup.View()), std::u16string(path.View()))) {
        ::rename(aside.c_str(), native.c_str());
        return false;
    }
    return true;
}

int CContentCtl::OpenContentsDatabase(const CString& folder)
{
    m_databaseFolder = folder;
    m_foundDamaged = false;
    const CString path = folder + u"/" + DatabaseFileName();
    // A damaged file is told and never used: reading it could go round in circles, and its
    // backup copy would take its damage.
    if (vx::IsExistingPath(path.View()) && data::CheckLibraryFile(std::u16string(path.View())) == data::LibraryFileState::Damaged) {
        m_foundDamaged = true;
        if (!OfferBackupFor(path))
            return 0;
    }
    if (!vx::IsExistingPath(path.View())) {
        std::error_code ec;
        std::filesystem::create_directories(std::filesystem::path(vx::NativePath(folder.View())), ec);
        if (!CreateDatabase(path))
            return 0;
        Close();
    }
    if (!OpenDatabase(path, false))
        return 0;
    if (!IsReadOnly()) {
        // A file made before the read index gets it; a table that is not there is made later.
        for (const char16_t* table : {data::kContentsLibraryTable, data::kContentsTransferTable}) {
            try {
                m_connection->Execute(data::LibraryReadIndexStatement(*data::FindLibraryTable(table)));
            } catch (const data::ComError&) {
            }
        }
    }
    const vx::AppProfile& profile = vx::CurrentProfile();
    if (profile.GetProfileIntW(u"Settings", u"NoMsg10307", 0) == 0) {
        const CString legacy = GetLegacyBaseFolder();
        const CString oldIndex = legacy + u"/library.idx";
        if (!legacy.IsEmpty() && vx::IsExistingPath(oldIndex.View()) && !SameFile(oldIndex, path)) {
            switch (RtlMessageBoxId(kIdpImportOldIndex, MB_YESNOCANCEL)) {
            case IDYES:
                ImportOldIndex();
                profile.WriteProfileInt(u"Settings", u"NoMsg10307", 1);
                break;
            case IDNO:
                profile.WriteProfileInt(u"Settings", u"NoMsg10307", 1);
                break;
            default:
                break; // asked again at the next opening
            }
        }
    }
    BackupDatabaseDaily(path);
    m_databasePath = path;
    return 1;
}

int CContentCtl::ImportOldIndex()
{
    CloseRecordset();
    if (!OpenTable(data::kContentsLibraryTable, false))
        return 0;
    COldCont old;
    const int result = old.Import(m_recordset);
    CloseRecordset();
    return result;
}

CString CContentCtl::BackupName(const CString& path) { return Inserted(path, u"0"); }

CString CContentCtl::DamagedName(const CString& path) { return Inserted(path, u"-damaged"); }

CString CContentCtl::CompactionWorkName(const CString& path)
{
    static const char16_t kDigits[] = u"0123456789abcdefghijklmnopqrstuv";
    for (unsigned counter = 1;; ++counter) {
        CString digits;
        for (unsigned n = counter; n; n /= 32)
            digits.Insert(0, kDigits[n % 32]);
        const CString name = Inserted(path, digits);
        if (!vx::IsExistingPath(name.View()))
            return name;
    }
}

void CContentCtl::BackupDatabaseDaily(const CString& path)
{
    const DATE now = GetCurrentDateTime();
    if (!(now > m_lastBackup + 1.0))
        return;
    WaitForBackup();
    if (!m_backup)
        m_backup = std::make_shared<Backup>();
    const std::u16string source(path.View());
    const std::u16string target(BackupName(path).View());
    // A failed copy is not reported: the next opening after a day tries again.
    m_backup->worker = std::thread([source, target] { data::BackupLibraryFile(source, target); });
    m_lastBackup = now;
}

void CContentCtl::WaitForBackup()
{
    if (m_backup && m_backup->worker.joinable())
        m_backup->worker.join();
}

int CContentCtl::CompactDatabase()
{
    if (m_openDatabasePath.IsEmpty() || !Disconnect())
        return 0;
    const CString path = m_openDatabasePath;
    // Through a link the file it points to is replaced (the work file beside it); the link stays.
    const std::string native = vx::SaveTargetPath(vx::NativePath(path.View()));
    const CString work = CompactionWorkName(CString(vx::WidePath(native)));
    if (!data::CompactLibraryFile(std::u16string(path.View()), std::u16string(work.View())))
        return 0;
    const std::string from = vx::NativePath(work.View());
    if (::rename(from.c_str(), native.c_str()) != 0) {
        ::unlink(from.c_str());
        return 0;
    }
    OpenDatabase(path, false);
    return 1;
}

} // namespace vx::contents
