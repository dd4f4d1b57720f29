// The care of a library file as a whole: a consistent backup copy and a compacted copy.
#include "vx/data/libraryschema.h"

#include "providers.h"

#include "vx/base/codepage.h"
#include "vx/base/file.h"
#include "vx/base/fsutil.h"

#include <sqlite3.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <string>

namespace vx::data {

namespace {

class Db {
public:
    Db(const std::string& path, int flags)
    {
        if (sqlite3_open_v2(path.c_str(), &db_, flags | SQLITE_OPEN_NOMUTEX, nullptr) != SQLITE_OK) {
            sqlite3_close_v2(db_);
            db_ = nullptr;
            return;
        }
        sqlite3_db_config(db_, SQLITE_DBCONFIG_DEFENSIVE, 1, nullptr);
        sqlite3_db_config(db_, SQLITE_DBCONFIG_TRUSTED_SCHEMA, 0, nullptr);
        // Another program may be writing: wait for it rather than fail at once.
        sqlite3_busy_timeout(db_, 10000);
    }
    ~Db() { sqlite3_close_v2(db_); }
    Db(const Db&) = delete;
    Db& operator=(const Db&) = delete;
    sqlite3* get() const { return db_; }

private:
    sqlite3* db_ = nullptr;
};

bool CopyPlainFile(const std::string& from, const std::string& to)
{
    const int in = ::open(from.c_str(), O_RDONLY | O_CLOEXEC);
    if (in < 0)
        return false;
    vx::AtomicFile out;
    bool ok = out.Open(to);
    char buffer[1 << 16];
    while (ok) {
        const ssize_t n = ::read(in, buffer, sizeof buffer);
        if (n < 0)
            ok = false;
        if (n <= 0)
            break;
        ok = out.Write(buffer, std::size_t(n));
    }
    ::close(in);
    return ok && out.Commit();
}

// SQLite's quick check of an open database: every page and record readable, indexes aside.
LibraryFileState QuickCheck(sqlite3* db)
{
    if (!db)
        return LibraryFileState::Unknown;
    sqlite3_stmt* stmt = nullptr;
    int rc = sqlite3_prepare_v2(db, "PRAGMA quick_check(1)", -1, &stmt, nullptr);
    LibraryFileState state = LibraryFileState::Unknown;
    if (rc == SQLITE_OK) {
        rc = sqlite3_step(stmt);
        if (rc == SQLITE_ROW) {
            const unsigned char* text = sqlite3_column_text(stmt, 0);
            state = text && std::string(reinterpret_cast<const char*>(text)) == "ok" ? LibraryFileState::Sound
                                                                                     : LibraryFileState::Damaged;
        }
    }
    const int code = (rc == SQLITE_OK || rc == SQLITE_ROW || rc == SQLITE_DONE) ? sqlite3_extended_errcode(db) : rc;
    if (state == LibraryFileState::Unknown && ((code & 0xFF) == SQLITE_CORRUPT || (code & 0xFF) == SQLITE_NOTADB))
        state = LibraryFileState::Damaged;
    sqlite3_finalize(stmt);
    return state;
}

} // namespace

LibraryFileState CheckLibraryFile(const std::u16string& path)
{
    const std::string file = vx::ToUtf8(path);
    if (!vx::IsExistingFile(file))
        return LibraryFileState::Unknown;
    if (!IsSqliteFile(path)) {
        // An older index is read as it stands; a file of neither kind is no library.
        char header[32] = {};
        std::FILE* f = std::fopen(file.c_str(), "rb");
        if (!f)
            return LibraryFileState::Unknown;
        const std::size_t n = std::fread(header, 1, sizeof header, f);
        std::fclose(f);
        return IsJetHeader(std::string_view(header, n)) ? LibraryFileState::Sound : LibraryFileState::Damaged;
    }
    Db db(file, SQLITE_OPEN_READONLY);
    return QuickCheck(db.get());
}

bool BackupLibraryFile(const std::u16string& source, const std::u16string& target)
{
    const std::string from = vx::ToUtf8(source);
    // Through a link the file it points to is replaced; the link stays.
    const std::string to = vx::SaveTargetPath(vx::ToUtf8(target));
    struct stat st {};
    if (from.empty() || to.empty() || ::stat(from.c_str(), &st) != 0 || !S_ISREG(st.st_mode) || !vx::MayReplaceFile(to))
        return false;
    bool ok = false;
    if (!IsSqliteFile(source)) {
        if (CheckLibraryFile(source) != LibraryFileState::Sound)
            return false;
        // A file this build never writes (an older Jet index) is copied as it stands.
        ok = CopyPlainFile(from, to);
    } else {
        // The online backup copies one consistent state: a write by another connection while it
        // runs starts it again, so a half-written file is never the copy.
        // A hidden temporary held while it is written: a killed copy's goes at the next copy.
        std::string temp;
        int held = -1;
        const int fd = vx::MakeSaveTemporary(to, &temp, &held);
        if (fd < 0)
            return false;
        ::close(fd);
        {
            Db src(from, SQLITE_OPEN_READONLY);
            Db dst(temp, SQLITE_OPEN_READWRITE);
            // The copy is thrown away when anything fails: no journal to leave behind.
            if (dst.get())
                sqlite3_exec(dst.get(), "PRAGMA journal_mode=OFF", nullptr, nullptr, nullptr);
            if (src.get() && dst.get()) {
                sqlite3_backup* b = sqlite3_backup_init(dst.get(), "main", src.get(), "main");
                if (b) {
                    int rc;
                    do {
                        rc = sqlite3_backup_step(b, -1);
                        if (rc == SQLITE_BUSY || rc == SQLITE_LOCKED)
                            sqlite3_sleep(50);
                    } while (rc == SQLITE_OK || rc == SQLITE_BUSY || rc == SQLITE_LOCKED);
                    ok = sqlite3_backup_finish(b) == SQLITE_OK && rc == SQLITE_DONE;
                }
            }
            // A damaged database copies its damage: the good copy already there is kept.
            ok = ok && QuickCheck(dst.get()) == LibraryFileState::Sound;
        }
        if (ok) {
            ::chmod(temp.c_str(), st.st_mode & 07777);
            ok = ::rename(temp.c_str(), to.c_str()) == 0;
        }
        if (!ok)
            ::unlink(temp.c_str());
        ::close(held);
    }
    if (ok) {
        // The copy keeps the database's times.
        const struct timespec times[2] = {st.st_atim, st.st_mtim};
        ::utimensat(AT_FDCWD, to.c_str(), times, 0);
    }
    return ok;
}

bool CompactLibraryFile(const std::u16string& source, const std::u16string& target)
{
    const std::string from = vx::ToUtf8(source);
    const std::string to = vx::ToUtf8(target);
    struct stat st {};
    if (from.empty() || to.empty() || !IsSqliteFile(source) || ::lstat(to.c_str(), &st) == 0)
        return false;
    Db src(from, SQLITE_OPEN_READONLY);
    if (!src.get())
        return false;
    sqlite3_stmt* stmt = nullptr;
    bool ok = sqlite3_prepare_v2(src.get(), "VACUUM INTO ?", -1, &stmt, nullptr) == SQLITE_OK &&
              sqlite3_bind_text(stmt, 1, to.c_str(), int(to.size()), SQLITE_TRANSIENT) == SQLITE_OK &&
              sqlite3_step(stmt) == SQLITE_DONE;
    sqlite3_finalize(stmt);
    if (!ok)
        ::unlink(to.c_str());
    return ok;
}

} // namespace vx::data
